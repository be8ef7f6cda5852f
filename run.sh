#!/usr/bin/env bash
# Installs what is missing, builds in release mode and runs the main job: ppt97 on the files
# given, or on the built-in sample deck when none is given.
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
  set -- "$sample"
fi
status=0
for f in "$@"; do
  build/bin/ppt97 trace "$f" || status=$?
done
exit $status
