#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as an integrator and a user would:
# a C program built against the installed header through pkg-config loads the installed filter
# from the pkg-config filterdir; the installed ppt97 finds the installed filter by itself,
# reads the sample deck to the end and prints the project version; the installed Python module
# does the same.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION SAMPLE_DECK [EXTRA_CFLAGS...]
set -euo pipefail
build=$1 source=$2 version=$3 sample=$4
shift 4
extra_cflags=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/dz-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

for f in include/dozud_iz97.h lib/dozud_iz97/dozud_iz97.so lib/dozud_iz97/libkv_ut.so \
         bin/ppt97 lib/pkgconfig/dozud_iz97.pc share/man/man1/ppt97.1.gz \
         share/bash-completion/completions/ppt97 share/doc/dozud-iz97/README.md \
         share/doc/dozud-iz97/docs/trace-format.md; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# Every page of the documentation the README links to.
for f in "$source"/docs/*.md; do
  [ -f "$prefix/share/doc/dozud-iz97/docs/$(basename "$f")" ] || fail "not installed: docs/$(basename "$f")"
done

# Nothing may come from the build tree or the environment's library path.
unset LD_LIBRARY_PATH
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cflags=$(pkg-config --cflags dozud_iz97) || fail "pkg-config does not know dozud_iz97"
filterdir=$(pkg-config --variable=filterdir dozud_iz97)
libs=$(pkg-config --libs dozud_iz97)
[ "$filterdir" = "$prefix/lib/dozud_iz97" ] || fail "filterdir is '$filterdir'"
[ -z "$libs" ] || fail "pkg-config gives link flags '$libs'; engines load the filter with dlopen"
[ "$(pkg-config --modversion dozud_iz97)" = "$version" ] ||
  fail "pkg-config version is $(pkg-config --modversion dozud_iz97), not $version"

# shellcheck disable=SC2086  # cflags is a list of flags
cc -std=c11 -Wall -Wextra -Werror -pedantic $cflags "${extra_cflags[@]}" \
  "$source/tests/install/abi_check.c" -o "$work/abi_check" -ldl ||
  fail "the C program does not build against the installed header"
"$work/abi_check" "$filterdir/dozud_iz97.so" || fail "the installed filter does not fit its header"

ppt97=$prefix/bin/ppt97
out=$("$ppt97" --version) || fail "ppt97 --version failed"
[ "$out" = "ppt97 (dozud_iz97) $version" ] || fail "ppt97 --version says '$out'"

status=0
out=$("$ppt97" info "$sample") || status=$?
[ "$status" -eq 0 ] || fail "installed ppt97 info exits with $status on the sample deck"
case $out in
  *'"open":0,"sections":'[1-9]*) ;;
  *) fail "installed ppt97 info: $out" ;;
esac
case $out in *'"error"'*) fail "installed ppt97 info reports an error: $out" ;; esac

# Reading needs none of the drawing libraries; `ppt97 render` runs the installed renderer,
# which finds the installed filter too, and takes a deck on standard input.
[ -x "$prefix/lib/dozud_iz97/ppt97-render" ] || fail "not installed: lib/dozud_iz97/ppt97-render"
if command -v readelf >/dev/null; then
  needed=$(readelf -d "$ppt97" | grep NEEDED || true)
  case $needed in *cairo*|*pango*|*rsvg*|*wmf*|*emf2svg*)
    fail "ppt97 links a drawing library: $needed" ;; esac
fi
status=0
"$ppt97" render --format pdf -o "$work/pages" - <"$sample" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "installed ppt97 render exits with $status: $(cat "$work/err")"
[ -s "$work/pages/stdin.pdf" ] && [ -s "$work/pages/index.html" ] ||
  fail "installed ppt97 render wrote no PDF and index page"

# The Python module, when the build made it (DZ_PYTHON_MODULE_PYTHON names the Python it is
# for): imported from the prefix alone, it finds the installed filter and reads the sample deck.
pydir=$prefix/lib/python3/dist-packages
sample_path=$(realpath "$sample")
# Run from the scratch directory, so that nothing of the build directory can be imported.
python_module() {
  (cd "$work" && PYTHONPATH=$pydir "$DZ_PYTHON_MODULE_PYTHON" -c '
import sys, ppt97
try:
    deck = ppt97.open(sys.argv[1])
except ppt97.Error as e:
    print("error:", e)
else:
    print(ppt97.__file__, len(deck.pages), ppt97.__version__)' "$sample_path")
}
if [ -n "${DZ_PYTHON_MODULE_PYTHON:-}" ]; then
  compgen -G "$pydir/ppt97.*.so" >/dev/null || fail "not installed: $pydir/ppt97.*.so"
  out=$(python_module) || fail "python3 -c 'import ppt97' fails from the prefix"
  case $out in
    "$pydir"/ppt97.*" "[1-9]*" $version") ;;
    *) fail "the installed Python module says: $out" ;;
  esac
fi

# The filter it read with was the installed one: without it, ppt97 finds none.
mv "$prefix/lib/dozud_iz97" "$prefix/lib/moved"
if [ -n "${DZ_PYTHON_MODULE_PYTHON:-}" ]; then
  out=$(python_module) || fail "the Python module without a filter fails: $out"
  case $out in "error: cannot load the filter "*) ;; *) fail "the Python module without a filter says: $out" ;; esac
fi
status=0
"$ppt97" info "$sample" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "ppt97 without an installed filter exits with $status, not 1"
grep -q "cannot load the filter" "$work/err" || fail "ppt97 without a filter says: $(cat "$work/err")"
# ... and --filter still names any other.
"$ppt97" info --filter "$prefix/lib/moved/dozud_iz97.so" "$sample" >/dev/null ||
  fail "ppt97 --filter does not load a filter elsewhere"
echo "install_test: installed under $prefix and used from there"
