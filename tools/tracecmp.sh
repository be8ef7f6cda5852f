#!/usr/bin/env bash
# Records the traces of every corpus deck in the three reading modes, or compares a build's
# traces with such a record, so that a change meant to keep the output can show that it does.
#
#   tools/tracecmp.sh record PPT97 DIR     write DIR/<deck>.<mode>.jsonl and .rc for every deck
#   tools/tracecmp.sh compare PPT97 DIR    read every deck again and list the decks that differ
#
# Modes: plain, i7 (--interrupt-every 7) and sr (--save-restore). PPT97 is the ppt97 binary (it
# loads the filter beside itself). The decks are those of $PPT97_CORPUS, by default
# ../shared/corpus/poi from the checkout. compare exits 1 when any trace or exit code differs.
set -euo pipefail

usage() {
    sed -n '4,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

[[ $# -eq 3 ]] || usage
verb=$1
ppt97=$2
dir=$3
[[ $verb == record || $verb == compare ]] || usage
[[ -x $ppt97 ]] || { echo "tracecmp: $ppt97 is not an executable" >&2; exit 2; }

here=$(cd "$(dirname "$0")/.." && pwd)
corpus=${PPT97_CORPUS:-$here/../shared/corpus/poi}
[[ -d $corpus ]] || { echo "tracecmp: no corpus at $corpus" >&2; exit 2; }

declare -A modeArgs=([plain]="" [i7]="--interrupt-every 7" [sr]="--save-restore")

if [[ $verb == record ]]; then
    mkdir -p "$dir"
else
    [[ -d $dir ]] || { echo "tracecmp: no recorded traces in $dir" >&2; exit 2; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

decks=0
differ=0
for file in "$corpus"/*.ppt; do
    deck=$(basename "$file" .ppt)
    decks=$((decks + 1))
    for mode in plain i7 sr; do
        if [[ $verb == record ]]; then
            out=$dir/$deck.$mode
        else
            out=$work/$deck.$mode
        fi
        rc=0
        # shellcheck disable=SC2086
        "$ppt97" trace ${modeArgs[$mode]} "$file" >"$out.jsonl" 2>/dev/null || rc=$?
        echo "$rc" >"$out.rc"
        if [[ $verb == compare ]]; then
            if [[ ! -f $dir/$deck.$mode.jsonl ]]; then
                echo "$deck $mode: not recorded"
                differ=$((differ + 1))
            elif ! cmp -s "$out.rc" "$dir/$deck.$mode.rc"; then
                echo "$deck $mode: exit $(cat "$dir/$deck.$mode.rc") before, $rc now"
                differ=$((differ + 1))
            elif ! cmp -s "$out.jsonl" "$dir/$deck.$mode.jsonl"; then
                line=$(cmp "$out.jsonl" "$dir/$deck.$mode.jsonl" 2>/dev/null | sed -n 's/.* line \([0-9]*\)$/\1/p' || true)
                echo "$deck $mode: trace differs from line ${line:-?}"
                differ=$((differ + 1))
            fi
        fi
    done
done

if [[ $verb == record ]]; then
    echo "recorded $decks decks x 3 modes in $dir"
else
    echo "$decks decks x 3 modes compared, $differ differ"
    [[ $differ -eq 0 ]] || exit 1
fi
