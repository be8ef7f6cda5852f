#!/usr/bin/env bash
# What a user runs, timed on one core: ppt97 text, ppt97 render to PNG and to PDF (with its
# index page and thumbnails, and with --no-index: the PDF alone, as LibreOffice writes it) over
# the corpus decks the filter reads, and LibreOffice converting the same decks to PDF
# (soffice --headless --convert-to pdf, one call for all of them, its profile made before
# the clock starts), one after the other in one run; then both conversions to PDF again over
# the decks that show no picture, where neither program decodes or compresses pictures.
# Prints a Markdown table.
#   bench/compare.sh [--cpu N] [--corpus DIR] [--no-office]
#     --cpu N      the core the commands are pinned to (default: the last one)
#     --corpus DIR the decks (default: $PPT97_CORPUS, else ../shared/corpus/poi)
#     --no-office  leave LibreOffice out
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

: "${PPT97_CORPUS:=$(cd .. && pwd)/shared/corpus/poi}"
corpus=$PPT97_CORPUS
cpu=$(( $(nproc) - 1 ))
office=1
while [ $# -gt 0 ]; do
  case "$1" in
    --cpu) [[ "${2:-}" =~ ^[0-9]+$ ]] || usage; cpu=$2; shift 2 ;;
    --corpus) [ -d "${2:-}" ] || usage; corpus=$2; shift 2 ;;
    --no-office) office=0; shift ;;
    *) usage ;;
  esac
done

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ppt97 dozud_iz97 >/dev/null
tool=$PWD/build/bin/ppt97
pin=(taskset -c "$cpu")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The decks every command gets: those the filter reads to the end.
decks=()
for f in "$corpus"/*.ppt; do
  "$tool" info --jobs 1 "$f" >/dev/null 2>&1 && decks+=("$f")
done
[ ${#decks[@]} -gt 0 ] || { echo "bench/compare.sh: no readable deck in $corpus" >&2; exit 1; }
bytes=$(cat "${decks[@]}" | wc -c)
slides=$("$tool" info --jobs 1 "${decks[@]}" 2>/dev/null |
         sed -n 's/.*"slides":\([0-9]*\).*/\1/p' | awk '{s += $1} END {print s}')

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", b - a}'; }
pdfpages() { local n=0 f p; for f in "$@"; do p=$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Pages: *//p'); n=$((n + ${p:-0})); done; echo $n; }
row() { # name seconds pages [decks]
  awk -v name="$1" -v s="$2" -v pages="$3" -v decks="${4:-${#decks[@]}}" 'BEGIN {
    printf "| %s | %d | %d | %.2f | %.1f | %.1f | %.2f |\n", name, decks, pages, s, decks / s,
           pages / s, 1000 * s / pages }'
}

start=$(now); "${pin[@]}" "$tool" text --jobs 1 "${decks[@]}" >/dev/null 2>&1 || true; end=$(now)
text_s=$(seconds "$start" "$end")
start=$(now)
"${pin[@]}" "$tool" render --jobs 1 --format png -o "$work/png" "${decks[@]}" >/dev/null 2>&1 || true
end=$(now)
png_s=$(seconds "$start" "$end")
png_pages=$(find "$work/png" -name 'slide-*.png' | wc -l)
# ppt97 render to PDF of the decks given into the directory; sets pdf_s and pdf_pages.
ours_pdf() { # output directory, options (one word, or ""), decks...
  local out=$1 options=$2 start end
  shift 2
  start=$(now)
  "${pin[@]}" "$tool" render --jobs 1 --format pdf $options -o "$out" "$@" >/dev/null 2>&1 || true
  end=$(now)
  pdf_s=$(seconds "$start" "$end")
  mapfile -t ours < <(find "$out" -name '*.pdf')
  pdf_pages=$(pdfpages "${ours[@]}")
}
ours_pdf "$work/pdf-alone" --no-index "${decks[@]}"
alone_s=$pdf_s alone_pages=$pdf_pages
ours_pdf "$work/pdf" "" "${decks[@]}"

# The decks that show no picture: ppt97 pictures marks each stored picture a page uses.
plain=()
for f in "${decks[@]}"; do
  rm -rf "$work/pics"
  # The whole listing is read before it is searched: grep -q would stop at the first match and
  # let ppt97 die of SIGPIPE, which pipefail takes for no match.
  listing=$("$tool" pictures --jobs 1 -o "$work/pics" "$f" 2>/dev/null || true)
  [[ "$listing" == *'"used":true'* ]] || plain+=("$f")
done
[ ${#plain[@]} -gt 0 ] || { echo "bench/compare.sh: every deck in $corpus shows pictures" >&2; exit 1; }
all_pdf_s=$pdf_s all_pdf_pages=$pdf_pages
ours_pdf "$work/pdf-plain" "" "${plain[@]}"
plain_s=$pdf_s plain_pages=$pdf_pages
pdf_s=$all_pdf_s pdf_pages=$all_pdf_pages

office_convert() { # output directory, decks...
  local out=$1
  shift
  timeout 3600 "${pin[@]}" soffice "-env:UserInstallation=$profile" --headless --norestore \
    --convert-to pdf --outdir "$out" "$@" >/dev/null 2>&1 || true
}
if [ "$office" = 1 ]; then
  profile="file://$work/office-profile"
  # The profile is made once, before the clock starts, as on a user's machine.
  mkdir -p "$work/warm"
  timeout 300 soffice "-env:UserInstallation=$profile" --headless --norestore --convert-to pdf \
    --outdir "$work/warm" "${decks[0]}" >/dev/null 2>&1 || true
  start=$(now); office_convert "$work/office" "${decks[@]}"; end=$(now)
  office_s=$(seconds "$start" "$end")
  mapfile -t theirs < <(find "$work/office" -name '*.pdf')
  office_pages=$(pdfpages "${theirs[@]}")
  start=$(now); office_convert "$work/office-plain" "${plain[@]}"; end=$(now)
  office_plain_s=$(seconds "$start" "$end")
  mapfile -t theirs < <(find "$work/office-plain" -name '*.pdf')
  office_plain_pages=$(pdfpages "${theirs[@]}")
fi

echo "Decks: ${#decks[@]} of $corpus ($bytes bytes, $slides slides); one core (cpu $cpu);" \
     "$(date -u +%Y-%m-%d)"
echo
echo "| Command | decks | pages | s | decks/s | pages/s | ms/page |"
echo "|---|---|---|---|---|---|---|"
row "ppt97 text" "$text_s" "$slides"
row "ppt97 render --format png (96 dpi)" "$png_s" "$png_pages"
row "ppt97 render --format pdf" "$pdf_s" "$pdf_pages"
row "ppt97 render --format pdf --no-index" "$alone_s" "$alone_pages"
if [ "$office" = 1 ]; then
  row "soffice --headless --convert-to pdf" "$office_s" "$office_pages"
fi
row "ppt97 render --format pdf, decks without pictures" "$plain_s" "$plain_pages" "${#plain[@]}"
if [ "$office" = 1 ]; then
  row "soffice --headless --convert-to pdf, decks without pictures" "$office_plain_s" \
    "$office_plain_pages" "${#plain[@]}"
  awk -v a="$office_s" -v ap="$office_pages" -v b="$pdf_s" -v bp="$pdf_pages" -v c="$png_s" -v cp="$png_pages" \
      -v d="$office_plain_s" -v dp="$office_plain_pages" -v e="$plain_s" -v ep="$plain_pages" \
      -v f="$alone_s" -v fp="$alone_pages" 'BEGIN {
    printf "\nPer page, LibreOffice to PDF takes %.1f times as long as ppt97 render to PDF and %.1f times as long as ppt97 render to PNG; on the decks without pictures, %.1f times as long as ppt97 render to PDF.\n",
           (a / ap) / (b / bp), (a / ap) / (c / cp), (d / dp) / (e / ep)
    printf "\n| Per page, beside LibreOffice to PDF | times as fast | goal |\n|---|---|---|\n"
    printf "| ppt97 render --format pdf | %.1f | 10 |\n| ppt97 render --format pdf --no-index | %.1f | 10 |\n",
           (a / ap) / (b / bp), (a / ap) / (f / fp)
    printf "| ppt97 render --format png | %.1f | 3 |\n", (a / ap) / (c / cp) }'
fi
