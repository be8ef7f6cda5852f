#!/usr/bin/python3
"""Checks our text, hyperlinks and pictures of a deck against Apache POI's (tools/reference).

Inputs:
  OURS.json   `ppt97 text --format json` output:
                {"file": PATH, "pages": [{"kind": "slide", "number": 1,
                                          "paragraphs": ["Title", "First point"],
                                          "hyperlinks": [{"text": "here", "address": "http://..."}]},
                                         {"kind": "notes", "number": 1, "slide": 2, "paragraphs": [...]}, ...]}
              ("hyperlinks" is optional; a page without it has none)
  POI.json    tools/reference's dump of the same deck (poi/<stem>.json)
  --pictures DIR   the files `ppt97 pictures -o DIR` wrote (picture-001.jpg, picture-002.png, ...)

Checks:
  text        per slide: every word of POI's paragraphs appears in our slide of the same number
              (words compared ignoring case, accents' composition and punctuation)
  notes       the same for notes pages (by the slide they name), against POI's notes of that slide
  hyperlinks  per slide: every link POI reports (address, and its text when POI gives one) is
              among ours on that slide
  pictures    every JPEG/PNG of POI's picture store has a file of ours with the same md5;
              picture-NNN is expected to be POI's picture NNN (reported when it is not)
A slide passes a check when nothing of POI's is missing from ours; the share of passing slides is
printed per check.

Usage:
  compare_text.py OURS.json POI.json [--pictures DIR] [--json] [--show N]
Exit status: 0 everything passed, 1 something is missing, 2 bad arguments or unreadable input.
Plain Python 3, no extra packages.
"""

import argparse
import hashlib
import json
import os
import re
import sys
import unicodedata

WORD = re.compile(r"\w+", re.UNICODE)
PICTURE_NAME = re.compile(r"^picture-(\d+)\.(jpe?g|png)$", re.IGNORECASE)


def words(texts):
    """The words of a list of strings: NFKC-normalised, case-folded, punctuation dropped."""
    out = []
    for t in texts or []:
        if not isinstance(t, str):
            continue
        out.extend(WORD.findall(unicodedata.normalize("NFKC", t).casefold()))
    return out


def norm_text(t):
    return " ".join(words([t or ""]))


def norm_address(a):
    return (a or "").strip()


def pages_of(ours, kind):
    """Our pages of one kind by number (a notes page by the slide it names, when it names one);
    a number given twice keeps both pages' content."""
    by = {}
    for p in ours.get("pages") or []:
        if not isinstance(p, dict) or p.get("kind") != kind or not isinstance(p.get("number"), int):
            continue
        key = p["slide"] if kind == "notes" and isinstance(p.get("slide"), int) else p["number"]
        e = by.setdefault(key, {"paragraphs": [], "hyperlinks": []})
        e["paragraphs"].extend(p.get("paragraphs") or [])
        e["hyperlinks"].extend(p.get("hyperlinks") or [])
    return by


def check_words(theirs_texts, ours_page):
    want = words(theirs_texts)
    if ours_page is None:
        return {"pass": not want, "missing": sorted(set(want)), "words": len(set(want)), "page": "absent"}
    have = set(words(ours_page["paragraphs"]))
    missing = sorted(set(w for w in want if w not in have))
    return {"pass": not missing, "missing": missing, "words": len(set(want))}


def check_links(theirs_links, ours_page):
    ours_links = (ours_page or {}).get("hyperlinks") or []
    have = [(norm_address(l.get("address")), norm_text(l.get("text"))) for l in ours_links if isinstance(l, dict)]
    missing = []
    for l in theirs_links or []:
        # POI gives no address for a link that has only a friendly name; such a link targets
        # its name, which POI gives as the label.
        address = l.get("address") if l.get("address") is not None else l.get("label")
        addr, text = norm_address(address), norm_text(l.get("text"))
        ok = any(a == addr and (not text or t == text) for a, t in have)
        if not ok:
            missing.append({"address": address, "text": l.get("text")})
    return {"pass": not missing, "missing": missing, "links": len(theirs_links or [])}


def check_pictures(poi, pic_dir):
    ours = {}
    for name in sorted(os.listdir(pic_dir)):
        m = PICTURE_NAME.match(name)
        if m:
            with open(os.path.join(pic_dir, name), "rb") as f:
                ours[name] = (int(m.group(1)), hashlib.md5(f.read()).hexdigest())
    by_md5 = {}
    for name, (n, md5) in ours.items():
        by_md5.setdefault(md5, []).append((n, name))
    results = []
    matched = set()
    for p in poi.get("pictures") or []:
        if p.get("type") not in ("jpeg", "png") or not p.get("md5"):
            continue
        hits = by_md5.get(p["md5"], [])
        r = {"index": p.get("index"), "type": p["type"], "size": p.get("size"), "pass": bool(hits)}
        if hits:
            r["ours"] = [name for _, name in hits]
            matched.update(r["ours"])
            if all(n != p.get("index") for n, _ in hits):
                r["note"] = "same data under another number"
        results.append(r)
    extra = sorted(n for n in ours if n not in matched)
    return results, extra


def share(items):
    if not items:
        return None
    return sum(1 for i in items if i["pass"]) / float(len(items))


def main():
    ap = argparse.ArgumentParser(description="Compare our text/hyperlinks/pictures of a deck with POI's.",
                                 epilog="See the header of this script for the input formats.")
    ap.add_argument("ours", help="ppt97 text --format json output")
    ap.add_argument("poi", help="POI dump of the same deck (tools/reference)")
    ap.add_argument("--pictures", metavar="DIR", help="directory written by ppt97 pictures -o DIR")
    ap.add_argument("--json", action="store_true", help="print the full results as JSON")
    ap.add_argument("--show", type=int, default=8, metavar="N", help="missing words shown per slide (default 8)")
    args = ap.parse_args()

    docs = []
    for path in (args.ours, args.poi):
        try:
            with open(path, encoding="utf-8") as f:
                docs.append(json.load(f))
        except (OSError, ValueError) as e:
            print("compare_text.py: cannot read %s: %s" % (path, e), file=sys.stderr)
            sys.exit(2)
    ours, poi = docs
    if not isinstance(ours, dict) or not isinstance(ours.get("pages"), list):
        print("compare_text.py: %s has no \"pages\" list" % args.ours, file=sys.stderr)
        sys.exit(2)
    if not isinstance(poi, dict) or "slides" not in poi:
        reason = poi.get("error", "no slides") if isinstance(poi, dict) else "not an object"
        print("compare_text.py: POI could not read this deck (%s)" % reason, file=sys.stderr)
        sys.exit(2)
    if args.pictures and not os.path.isdir(args.pictures):
        print("compare_text.py: not a directory: %s" % args.pictures, file=sys.stderr)
        sys.exit(2)

    slides, notes = pages_of(ours, "slide"), pages_of(ours, "notes")
    result = {"text": [], "notes": [], "hyperlinks": []}
    for i, s in enumerate(poi.get("slides") or [], 1):
        n = s.get("index", i)
        t = check_words(s.get("paragraphs"), slides.get(n))
        t["slide"] = n
        result["text"].append(t)
        if s.get("notes"):
            t = check_words(s.get("notes"), notes.get(n))
            t["slide"] = n
            result["notes"].append(t)
        if s.get("hyperlinks"):
            t = check_links(s.get("hyperlinks"), slides.get(n))
            t["slide"] = n
            result["hyperlinks"].append(t)
    extra_slides = sorted(set(slides) - set(r["slide"] for r in result["text"]))
    if extra_slides:
        result["extra_slides"] = extra_slides
    if args.pictures:
        result["pictures"], result["extra_pictures"] = check_pictures(poi, args.pictures)

    ok = all(r["pass"] for k in ("text", "notes", "hyperlinks", "pictures") for r in result.get(k, []))
    result["pass"] = ok
    if args.json:
        print(json.dumps(result, indent=1, ensure_ascii=False))
        sys.exit(0 if ok else 1)

    for key, label in (("text", "slide"), ("notes", "notes")):
        for r in result[key]:
            if not r["pass"]:
                miss = r["missing"]
                more = " ... (%d more)" % (len(miss) - args.show) if len(miss) > args.show else ""
                print("%s %d: %s%d of %d distinct words missing: %s%s" % (
                    label, r["slide"], "page absent in ours; " if r.get("page") else "",
                    len(miss), r["words"],
                    " ".join(miss[:args.show]), more))
    for r in result["hyperlinks"]:
        for l in r["missing"]:
            print("slide %d: hyperlink missing: %r -> %s" % (r["slide"], l.get("text"), l.get("address")))
    for r in result.get("pictures", []):
        if not r["pass"]:
            print("picture %s (%s, %s bytes): no file of ours has its md5" % (r["index"], r["type"], r["size"]))
        elif r.get("note"):
            print("picture %s: %s (%s)" % (r["index"], r["note"], ", ".join(r["ours"])))
    if extra_slides:
        print("slides of ours POI does not have: %s" % " ".join(map(str, extra_slides)))
    if result.get("extra_pictures"):
        print("pictures of ours POI does not have (or not as JPEG/PNG): %s" % " ".join(result["extra_pictures"]))
    for key in ("text", "notes", "hyperlinks", "pictures"):
        if key not in result:
            continue
        items = result[key]
        sh = share(items)
        print("%-10s %3d/%-3d %s" % (key, sum(1 for i in items if i["pass"]), len(items),
                                     "pass" if sh is None else "%.0f%% pass" % (100 * sh)))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
