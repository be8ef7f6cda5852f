#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build; the same tests
# under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, where any report fails
# the test it happens in (in the test process and in the ppt97 processes the tests start); and
# a short run of the fuzz target over its seeds (clang, build-fuzz/).
#   ./test.sh            release, sanitizer and fuzz smoke run
#   ./test.sh --quick    release build only
set -euo pipefail
cd "$(dirname "$0")"
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  '') ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac
if [ "$quick" = 1 ]; then scripts/deps.sh; else scripts/deps.sh clang libclang-rt-dev; fi
: "${PPT97_CORPUS:=$(cd .. && pwd)/shared/corpus/poi}"
export PPT97_CORPUS
jobs=$(nproc 2>/dev/null || echo 2)
started=$SECONDS
step() { echo "== $1 ($((SECONDS - started)) s so far)" >&2; }

step "release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "$quick" = 0 ]; then
  step "sanitizer build (address, leaks, undefined behaviour)"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDZ_SANITIZE=ON \
    -DDZ_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan
  # The tests set these themselves (tests/CMakeLists.txt); set here too for anything else.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:${LSAN_OPTIONS:-}"
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

  step "fuzz smoke run"
  fuzz/run.sh --smoke
  fuzz/run.sh --render --smoke
fi
step "done"
