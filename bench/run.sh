#!/usr/bin/env bash
# Builds the release build and runs the benchmark: whole documents through the reference host
# with a counting sink, over the corpus and a large generated deck.
#   bench/run.sh [--seconds S] [--corpus DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
: "${PPT97_CORPUS:=$(cd .. && pwd)/shared/corpus/poi}"
export PPT97_CORPUS
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target dz_bench >/dev/null
exec build/bin/dz_bench "$@"
