#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test in three stages: the release build; the
# same tests under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, where any
# report fails the test it happens in (in the test process and in the ppt97 processes the tests
# start); and a short run of both fuzz targets over their seeds (clang, build-fuzz/). Every stage
# runs even when an earlier one fails; a summary line per stage ends the run, and the exit code
# is the worst of them.
#   ./test.sh            release, sanitizer and fuzz smoke run
#   ./test.sh --quick    release build only
#
# The corpus tests read the decks of $PPT97_CORPUS (they fail when it names a directory that is
# not there), else of ../shared/corpus/poi beside the checkout; with neither they are skipped.
set -uo pipefail
cd "$(dirname "$0")"
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  '') ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac
if [ "$quick" = 1 ]; then scripts/deps.sh || exit 1; else scripts/deps.sh clang libclang-rt-dev || exit 1; fi

default_corpus="$(cd .. && pwd)/shared/corpus/poi"
if [ -n "${PPT97_CORPUS:-}" ]; then
  export PPT97_CORPUS
  corpus_note="corpus: $PPT97_CORPUS"
elif [ -d "$default_corpus" ]; then
  export PPT97_CORPUS="$default_corpus"
  corpus_note="corpus: $PPT97_CORPUS"
else
  unset PPT97_CORPUS
  corpus_note="corpus: none; the corpus tests were skipped"
  cat >&2 <<MSG
== no corpus: the tests that read real decks are skipped. They look in \$PPT97_CORPUS, else in
   $default_corpus. To run them, point PPT97_CORPUS at a directory of .ppt decks
   (Apache POI's slideshow test files are one such set), e.g.
     PPT97_CORPUS=/path/to/decks ./test.sh
MSG
fi

jobs=$(nproc 2>/dev/null || echo 2)
started=$SECONDS
step() { echo "== $1 ($((SECONDS - started)) s so far)" >&2; }
names=()
results=()
times=()
worst=0
# stage NAME COMMAND...: runs a stage in a subshell that stops at its first failing command.
stage() {
  local name=$1 began=$SECONDS rc=0
  shift
  step "$name"
  # Not part of an && or || list, so that set -e holds inside the stage.
  ( set -e; "$@" )
  rc=$?
  names+=("$name")
  results+=("$rc")
  times+=("$((SECONDS - began))")
  [ "$rc" -gt "$worst" ] && worst=$rc
  return 0
}

release() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build
  ctest --test-dir build --output-on-failure -j "$jobs"
}

sanitizer() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDZ_SANITIZE=ON \
    -DDZ_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan
  # The tests set these themselves (tests/CMakeLists.txt); set here too for anything else.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:${LSAN_OPTIONS:-}"
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

fuzz_smoke() {
  fuzz/run.sh --smoke
  fuzz/run.sh --render --smoke
}

stage "release build and tests" release
if [ "$quick" = 0 ]; then
  stage "sanitizer build and tests (address, leaks, undefined behaviour)" sanitizer
  stage "fuzz smoke run" fuzz_smoke
fi

echo "== summary ($((SECONDS - started)) s; $corpus_note)" >&2
for i in "${!names[@]}"; do
  if [ "${results[$i]}" = 0 ]; then verdict="passed"; else verdict="FAILED (exit ${results[$i]})"; fi
  printf '   %-66s %s in %s s\n' "${names[$i]}" "$verdict" "${times[$i]}" >&2
done
exit "$worst"
