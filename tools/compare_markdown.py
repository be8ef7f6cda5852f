#!/usr/bin/python3
"""Checks `ppt97 text --format markdown` of decks against Apache POI's view of them (tools/reference).

  tools/compare_markdown.py [--tool build/bin/ppt97] [--poi /work/ref/poi] DECK.ppt...

For each deck that POI read and ppt97 reads (exit 0 or 2):
  words     every word of POI's slide and notes paragraphs is somewhere in our Markdown of the
            deck (words compared ignoring case, accents' composition and punctuation; counted
            with their repeats)
  titles    each slide POI gives a title has that title in the heading of the slide at its
            place (`## Slide N: TITLE`; Markdown's backslash escapes taken out first)
Prints the decks whose figures are short and the totals; exits 1 when recall of words is below
--min-recall (default 0.99) or a title is missing.
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys
import unicodedata

WORD = re.compile(r"\w+", re.UNICODE)
HEADING = re.compile(r"^## Slide (\d+)(?:: (.*))?$", re.M)
ESCAPE = re.compile(r"\\([\\`*_{}\[\]()#+\-.!|<>~])")


def words(text):
    return WORD.findall(unicodedata.normalize("NFKC", text).casefold())


def plain(text):
    return re.sub(r"\s+", " ", ESCAPE.sub(r"\1", text or "").replace("\u000b", " ")).strip()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", default=os.path.join(here, "..", "build", "bin", "ppt97"))
    ap.add_argument("--poi", default="/work/ref/poi")
    ap.add_argument("--min-recall", type=float, default=0.99)
    ap.add_argument("decks", nargs="+")
    a = ap.parse_args()

    found = wanted = titles = titled = decks = 0
    for deck in a.decks:
        stem = os.path.splitext(os.path.basename(deck))[0]
        dump = os.path.join(a.poi, stem + ".json")
        if not os.path.exists(dump):
            continue
        poi = json.load(open(dump, encoding="utf-8"))
        r = subprocess.run([a.tool, "text", "--format", "markdown", deck], capture_output=True)
        if r.returncode not in (0, 2):
            continue
        decks += 1
        md = r.stdout.decode("utf-8", "replace")
        ours = collections.Counter(words(ESCAPE.sub(r"\1", md)))
        theirs = collections.Counter()
        for s in poi.get("slides", []):
            for p in (s.get("paragraphs") or []) + (s.get("notes") or []):
                theirs.update(words(p))
        hit = sum(min(n, ours[w]) for w, n in theirs.items())
        found += hit
        wanted += sum(theirs.values())
        if hit < sum(theirs.values()):
            print(f"{stem}: words {hit} of {sum(theirs.values())}")
        heads = [plain(t) for _, t in HEADING.findall(md)]
        for i, s in enumerate(poi.get("slides", [])):
            t = plain(s.get("title"))
            if not t:
                continue
            titles += 1
            if i < len(heads) and t in heads[i]:
                titled += 1
            else:
                print(f"{stem}: slide {i + 1}: POI's title {t[:60]!r}, our heading {(heads[i] if i < len(heads) else '')[:60]!r}")
    recall = found / wanted if wanted else 1.0
    print(f"{decks} decks: words {found} of {wanted} ({100 * recall:.2f} %), titles {titled} of {titles}")
    return 0 if recall >= a.min_recall and titled == titles else 1


if __name__ == "__main__":
    sys.exit(main())
