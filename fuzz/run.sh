#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/, writes the seed inputs, and fuzzes the filter, or with --render the renderer
# (picture data into the decoders, presentations into the renderer).
#   fuzz/run.sh [--render] SECONDS [WORKERS]  fuzz for SECONDS (WORKERS processes, default 1);
#                                   the corpus grows in build-fuzz/fuzz-corpus/ (renderer:
#                                   build-fuzz/render-corpus/) from run to run
#   fuzz/run.sh [--render] --smoke  a short fixed run over the seeds (what ./test.sh runs)
# An input that crashes, leaks, trips a sanitizer, times out (10 s) or breaks a rule of the
# harness is written to build-fuzz/fuzz-artifacts/ (renderer: build-fuzz/render-artifacts/)
# and the script exits with 1. Keep it as a regression input: copy it to
# tests/regressions/NAME.fuzz (renderer: NAME.render) once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

smoke=0
seconds=0
workers=1
render=0
if [ "${1:-}" = --render ]; then render=1; shift; fi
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
cmake --build "$build" --target dz_fuzz_filter dz_fuzz_render dz_fuzz_seeds

seeds=$build/fuzz-seeds
renderSeeds=$build/render-seeds
rm -rf "$seeds" "$renderSeeds"
sources=()
[ -d "$PPT97_CORPUS" ] && sources+=("$PPT97_CORPUS")
"$build/bin/dz_fuzz_seeds" --render "$renderSeeds" "$seeds" "${sources[@]}" 2>"$build/fuzz-seeds.log" ||
  { cat "$build/fuzz-seeds.log" >&2; exit 1; }
tail -n 2 "$build/fuzz-seeds.log" >&2
# The filter's target takes whole compound files too (the host's reader serves them): the
# corpus decks that fit an input.
if [ -d "$PPT97_CORPUS" ]; then
  find "$PPT97_CORPUS" -maxdepth 1 -name '*.ppt' -size -1024k -exec cp {} "$seeds/" \;
fi

target=dz_fuzz_filter
name=fuzz
if [ "$render" = 1 ]; then
  target=dz_fuzz_render
  name=render
  seeds=$renderSeeds
  # The font and type caches of the system libraries under the renderer live as long as
  # the process.
  export LSAN_OPTIONS="suppressions=$PWD/fuzz/render_leaks.supp:${LSAN_OPTIONS:-}"
fi
artifacts=$build/$name-artifacts
mkdir -p "$artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
options=(-dict=fuzz/ppt.dict -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=1024
         -max_len=1048576 -artifact_prefix="$artifacts/" -print_final_stats=1)

if [ "$smoke" = 1 ]; then
  # The seeds, then a fixed number of mutations from a fixed seed; a fresh corpus each time.
  corpus=$build/$name-smoke-corpus
  rm -rf "$corpus"
  mkdir -p "$corpus"
  log=$build/$name-smoke.log
  status=0
  "$build/bin/$target" "${options[@]}" -seed=1 -runs=2000 "$corpus" "$seeds" >"$log" 2>&1 ||
    status=$?
else
  corpus=$build/$name-corpus
  mkdir -p "$corpus"
  log=$build/$name-$(date +%Y%m%d-%H%M%S).log
  status=0
  if [ "$workers" -gt 1 ]; then
    "$build/bin/$target" "${options[@]}" -max_total_time="$seconds" -fork="$workers" \
      -ignore_crashes=1 "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  else
    "$build/bin/$target" "${options[@]}" -max_total_time="$seconds" "$corpus" "$seeds" \
      >"$log" 2>&1 || status=$?
  fi
fi

# Executions: the final statistics of a single process, or the last status line of a fork run.
execs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
[ -n "$execs" ] || execs=$(sed -n 's/^#\([0-9][0-9]*\):\{0,1\}[[:space:]].*/\1/p' "$log" | tail -n 1)
echo "$name: ${execs:-0} executions; log $log" >&2
if [ "$status" -ne 0 ] || grep -q -E '^(==[0-9]+==ERROR|SUMMARY: |dz_fuzz_filter: |dz_fuzz_render: )' "$log"; then
  grep -E -A 30 '^(==[0-9]+==ERROR|.*runtime error:|dz_fuzz_filter: |dz_fuzz_render: |INFO: a leak)' "$log" | head -n 60 >&2 || true
  grep -E '^(artifact_prefix|Test unit written to)' "$log" >&2 || true
  echo "$name: FAILED (exit $status); inputs in $artifacts" >&2
  exit 1
fi
echo "$name: nothing found" >&2
