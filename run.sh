#!/usr/bin/env bash
# Installs what is missing, builds in release mode and runs the main job: the trace of the
# files given, or, when none is given, the built-in sample deck drawn into out/.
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
  status=0
  build/bin/ppt97 render --notes -o out "$sample" || status=$?
  echo "The sample deck's pages are in out/: open out/index.html, or out/slide-001.png ..." >&2
  exit $status
fi
status=0
for f in "$@"; do
  build/bin/ppt97 trace "$f" || status=$?
done
exit $status
