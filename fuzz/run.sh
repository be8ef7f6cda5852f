#!/usr/bin/env bash
# Builds the libFuzzer target (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/, writes the seed inputs, and fuzzes the filter.
#   fuzz/run.sh SECONDS [WORKERS]   fuzz for SECONDS (WORKERS processes, default 1); the
#                                   corpus grows in build-fuzz/fuzz-corpus/ from run to run
#   fuzz/run.sh --smoke             a short fixed run over the seeds (what ./test.sh runs)
# An input that crashes, leaks, trips a sanitizer, times out (10 s) or breaks a rule of the
# harness is written to build-fuzz/fuzz-artifacts/ and the script exits with 1. Keep it as a
# regression input: copy it to tests/regressions/NAME.fuzz once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

smoke=0
seconds=0
workers=1
case "${1:-}" in
  --smoke) smoke=1 ;;
  ''|-h|--help) usage ;;
  *) [[ "$1" =~ ^[0-9]+$ && "$1" -gt 0 ]] || usage; seconds=$1
     if [ -n "${2:-}" ]; then [[ "$2" =~ ^[0-9]+$ && "$2" -gt 0 ]] || usage; workers=$2; fi ;;
esac

scripts/deps.sh clang libclang-rt-dev
: "${PPT97_CORPUS:=$(cd .. && pwd)/shared/corpus/poi}"

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDZ_BUILD_FUZZ=ON -DDZ_SANITIZE=ON -DDZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target dz_fuzz_filter dz_fuzz_seeds

seeds=$build/fuzz-seeds
rm -rf "$seeds"
sources=()
[ -d "$PPT97_CORPUS" ] && sources+=("$PPT97_CORPUS")
"$build/bin/dz_fuzz_seeds" "$seeds" "${sources[@]}" 2>"$build/fuzz-seeds.log" ||
  { cat "$build/fuzz-seeds.log" >&2; exit 1; }
tail -n 1 "$build/fuzz-seeds.log" >&2

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
options=(-dict=fuzz/ppt.dict -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=1024
         -max_len=1048576 -artifact_prefix="$artifacts/" -print_final_stats=1)

if [ "$smoke" = 1 ]; then
  # The seeds, then a fixed number of mutations from a fixed seed; a fresh corpus each time.
  corpus=$build/fuzz-smoke-corpus
  rm -rf "$corpus"
  mkdir -p "$corpus"
  log=$build/fuzz-smoke.log
  status=0
  "$build/bin/dz_fuzz_filter" "${options[@]}" -seed=1 -runs=2000 "$corpus" "$seeds" >"$log" 2>&1 ||
    status=$?
else
  corpus=$build/fuzz-corpus
  mkdir -p "$corpus"
  log=$build/fuzz-$(date +%Y%m%d-%H%M%S).log
  status=0
  if [ "$workers" -gt 1 ]; then
    "$build/bin/dz_fuzz_filter" "${options[@]}" -max_total_time="$seconds" -fork="$workers" \
      -ignore_crashes=1 "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  else
    "$build/bin/dz_fuzz_filter" "${options[@]}" -max_total_time="$seconds" "$corpus" "$seeds" \
      >"$log" 2>&1 || status=$?
  fi
fi

# Executions: the final statistics of a single process, or the last status line of a fork run.
execs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
[ -n "$execs" ] || execs=$(sed -n 's/^#\([0-9][0-9]*\):\{0,1\}[[:space:]].*/\1/p' "$log" | tail -n 1)
echo "fuzz: ${execs:-0} executions; log $log" >&2
if [ "$status" -ne 0 ] || grep -q -E '^(==[0-9]+==ERROR|SUMMARY: |dz_fuzz_filter: )' "$log"; then
  grep -E -A 30 '^(==[0-9]+==ERROR|.*runtime error:|dz_fuzz_filter: |INFO: a leak)' "$log" | head -n 60 >&2 || true
  grep -E '^(artifact_prefix|Test unit written to)' "$log" >&2 || true
  echo "fuzz: FAILED (exit $status); inputs in $artifacts" >&2
  exit 1
fi
echo "fuzz: nothing found" >&2
