#!/usr/bin/env bash
# The manual page and the bash completion against the tool itself: every command that
# 'ppt97 --help' lists and every option its 'ppt97 COMMAND --help' lists must be in the manual
# page and be offered by the completion; the manual page must format without warnings.
#   docs_test.sh PPT97 MAN_PAGE COMPLETION
set -euo pipefail
ppt97=$1 manpage=$2 completion=$3
failures=0
fail() { echo "docs_test: $*" >&2; failures=$((failures + 1)); }

# The commands: the lines "  NAME ..." of the Commands: block of the main help.
mapfile -t commands < <("$ppt97" --help |
  awk '/^Commands:/ {on = 1; next} on && /^$/ {exit} on && /^  [a-z]/ {print $1}')
[ ${#commands[@]} -gt 0 ] || { echo "docs_test: ppt97 --help lists no commands" >&2; exit 1; }

# The options of a command: every -x and --name at the start of a line of its Options: block.
options_of() {
  "$ppt97" "$1" --help |
    awk '/^Options:/ {on = 1; next} on && /^$/ {exit} on && /^  -/ {print}' |
    grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,'
}

# Runs the completion function as bash would for the words given, the last being completed.
# The script is sourced inside a function, as bash-completion's loader does on first use, so
# its tables must be global.
complete_words() {
  bash -c '
    load() { source "$1"; }
    load "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    compopt() { :; }  # outside an interactive completion
    _ppt97
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}

offered=$(complete_words ppt97 "")
for c in "${commands[@]}"; do
  grep -q "^\.SS $c\$" "$manpage" || fail "the manual page has no section for the command $c"
  grep -qx "$c" <<<"$offered" || fail "the completion does not offer the command $c"
  offered_options=$(complete_words ppt97 "$c" -)
  for o in $(options_of "$c"); do
    roff=${o//-/\\-}
    grep -qF -- "$roff" "$manpage" || fail "the manual page does not describe $c $o"
    case $o in --*) grep -qx -- "$o" <<<"$offered_options" ||
      fail "the completion does not offer $c $o" ;; esac
  done
done
grep -qF -- '\-\-version' "$manpage" || fail "the manual page does not describe --version"
grep -qx -- "--version" <<<"$offered" || fail "the completion does not offer --version"

# Values and files where the command line expects them.
# Each case: the words up to the cursor, then the values expected, sorted.
while IFS='|' read -r words expected; do
  # shellcheck disable=SC2086  # the words of a case are split on purpose
  got=$(complete_words $words "" | sort | tr '\n' ' ')
  [ "$got" = "$expected " ] || fail "the completion offers '$got' after '$words'"
done <<'CASES'
ppt97 trace --type|0x062D 0x0638 0x0640
ppt97 info --type|0x062D 0x0638 0x0640
ppt97 text --format|json markdown plain
ppt97 render --format|pdf png svg
CASES

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tutf8 -ww -z "$manpage" 2>&1 || true)
[ -z "$warnings" ] || fail "the manual page formats with warnings: $warnings"

[ "$failures" -eq 0 ] || exit 1
echo "docs_test: the manual page and the completion cover ${commands[*]}"
