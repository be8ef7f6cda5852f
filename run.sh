#!/usr/bin/env bash
# Installs what is missing, builds in release mode and runs the main job: ppt97 on the files
# given, or on the built-in sample deck when none is given.
#   ./run.sh [FILE ...]
#   ./run.sh --bench [--seconds S]   the benchmark instead (bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--bench" ]; then
  shift
  exec bench/run.sh "$@"
fi
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build >/dev/null

if [ $# -eq 0 ]; then
  sample=build/samples/sample.ppt
  if [ ! -f "$sample" ]; then
    echo "run.sh: the built-in sample deck is not built yet; give a file" >&2
    exit 1
  fi
  set -- "$sample"
fi
status=0
for f in "$@"; do
  build/bin/ppt97 trace "$f" || status=$?
done
exit $status
