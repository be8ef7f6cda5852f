#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
#   ./test.sh            release and sanitizer builds
#   ./test.sh --quick    release build only
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
: "${PPT97_CORPUS:=$(cd .. && pwd)/shared/corpus/poi}"
export PPT97_CORPUS
jobs=$(nproc 2>/dev/null || echo 2)

echo "== release build" >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${1:-}" != "--quick" ]; then
  echo "== sanitizer build (address, undefined behaviour, leaks)" >&2
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDZ_SANITIZE=ON \
    -DDZ_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
