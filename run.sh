#!/usr/bin/env bash
# Installs what is missing, builds in release mode and runs the main job: the trace of the
# files given, or, when none is given, the built-in sample deck drawn into out/.
#   ./run.sh [FILE ...]
#   ./run.sh --bench [--seconds S]   the benchmark instead (bench/run.sh)
#   ./run.sh --package               the Debian package instead: build/dozud-iz97_*.deb
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--bench" ]; then
  shift
  exec bench/run.sh "$@"
fi
if [ "${1:-}" = "--package" ]; then
  [ $# -eq 1 ] || { echo "usage: ./run.sh --package" >&2; exit 2; }
  # dpkg-shlibdeps (dpkg-dev) computes the package's dependencies from its binaries.
  scripts/deps.sh dpkg-dev file
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build >/dev/null
  rm -f build/dozud-iz97_*.deb
  (cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log >&2; exit 1; }
  ls build/dozud-iz97_*.deb
  exit 0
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
