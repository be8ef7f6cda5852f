#!/usr/bin/python3
"""Tolerant comparison of rendered pages: ours (`ppt97 render`) against another reader's (LibreOffice).

Two pages are brought to the same size (ours is resized to theirs) and compared three ways:
  ink     inked pixels (those that differ from the page's background colour) of each page that
          lie within --shift px of an inked pixel of the other page, over all inked pixels of
          both: 1.0 when every mark has a counterpart nearby, 0.0 when none has
  edges   the same measure on outlines (edge maps of the grey levels)
  colour  mean absolute colour difference, 0.0 (same) .. 1.0, after a 4x4 box blur
  tile    the same difference in the worst of 12 x 9 tiles of the page: catches a wrong fill of
          one shape that the page's mean hides
  score   (ink + edges) / 2; a page is flagged when score < --threshold, colour > --max-colour
          or tile > --max-tile

Usage:
  compare_pages.py OURS.png THEIRS.png              one page
  compare_pages.py OURS_DIR THEIRS_DIR              every slide-NNN.png / notes-NNN.png of either
                                                    directory; a page missing on one side is flagged
  options:
    --html DIR        write DIR/index.html: ours | theirs | difference per page (red: ink only in
                      ours, blue: ink only in theirs, grey: both)
    --text-mask POI.json
                      blank the boxes of shapes carrying text (top-level shapes of each slide, from
                      tools/reference's POI dump) on both pages before comparing, to judge drawing
                      without text layout; slide pages only (the slide number comes from the
                      file name slide-NNN.png, theirs or ours). For pages drawn with no text at
                      all, tools/reference's lo/<stem>/notext/ pages (LibreOffice's drawing with
                      every text invisible) are the closer reference; this mask is coarser
    --json            print the results as JSON instead of a table
    --shift N         tolerated displacement in px (default 2)
    --threshold T     flag pages scoring below T (default 0.8)
    --max-colour C    flag pages whose colour difference exceeds C (default 0.1)
    --max-tile C      flag pages whose worst tile's colour difference exceeds C (default 0.25)

Exit status: 0 no page flagged, 1 some page flagged, 2 bad arguments or unreadable images.
Needs numpy and Pillow (Debian: python3-numpy python3-pil; run with /usr/bin/python3).
"""

import argparse
import html
import json
import os
import re
import sys

try:
    import numpy as np
    from PIL import Image
except ImportError as e:  # pragma: no cover - depends on the machine
    sys.exit("compare_pages.py needs numpy and Pillow (apt-get install python3-numpy python3-pil; "
             "run with /usr/bin/python3): %s" % e)

PAGE_NAME = re.compile(r"^(slide|notes)-(\d+)\.png$")
INK_LEVEL = 40      # a pixel is ink when a channel differs this much from the background
EDGE_LEVEL = 48     # gradient magnitude that makes an outline pixel


def load_rgb(path):
    img = Image.open(path)
    img.load()
    if img.mode in ("RGBA", "LA", "P"):
        img = img.convert("RGBA")
        white = Image.new("RGBA", img.size, (255, 255, 255, 255))
        img = Image.alpha_composite(white, img)
    return img.convert("RGB")


def dilate(mask, r):
    """Binary dilation by a (2r+1) square, done as two passes of a 1-D maximum."""
    if r <= 0:
        return mask
    out = mask.copy()
    for axis in (0, 1):
        src = out
        acc = src.copy()
        n = src.shape[axis]
        for d in range(1, r + 1):
            if d >= n:
                break
            sl_a = [slice(None)] * 2
            sl_b = [slice(None)] * 2
            sl_a[axis], sl_b[axis] = slice(d, None), slice(None, -d)
            acc[tuple(sl_a)] |= src[tuple(sl_b)]
            acc[tuple(sl_b)] |= src[tuple(sl_a)]
        out = acc
    return out


def background(a):
    """The most frequent colour, quantised to 16 levels a channel."""
    q = (a >> 4).astype(np.int32)
    key = (q[..., 0] << 8) | (q[..., 1] << 4) | q[..., 2]
    counts = np.bincount(key.ravel(), minlength=4096)
    k = int(np.argmax(counts))
    sel = key == k
    return a[sel].mean(axis=0)


def ink_mask(a):
    bg = background(a)
    return (np.abs(a.astype(np.int16) - bg.astype(np.int16)).max(axis=2) > INK_LEVEL)


def edge_mask(a):
    g = a.astype(np.float32) @ np.array([0.299, 0.587, 0.114], dtype=np.float32)
    gx = np.zeros_like(g)
    gy = np.zeros_like(g)
    gx[:, 1:-1] = g[:, 2:] - g[:, :-2]
    gy[1:-1, :] = g[2:, :] - g[:-2, :]
    return np.hypot(gx, gy) > EDGE_LEVEL


def tolerant_overlap(a, b, r):
    """Share of marked pixels of either mask with a marked pixel of the other within r px."""
    na, nb = int(a.sum()), int(b.sum())
    if na + nb == 0:
        return 1.0
    hit_a = int((a & dilate(b, r)).sum())
    hit_b = int((b & dilate(a, r)).sum())
    return (hit_a + hit_b) / float(na + nb)


def box_blur4(a):
    h, w = (a.shape[0] // 4) * 4, (a.shape[1] // 4) * 4
    if h == 0 or w == 0:
        return a.astype(np.float32)
    return a[:h, :w].astype(np.float32).reshape(h // 4, 4, w // 4, 4, 3).mean(axis=(1, 3))


def worst_tile(diff, cols, rows):
    """Largest mean of diff over a cols x rows division of it."""
    h, w = diff.shape
    worst = 0.0
    for r in range(rows):
        for c in range(cols):
            t = diff[r * h // rows:(r + 1) * h // rows, c * w // cols:(c + 1) * w // cols]
            if t.size:
                worst = max(worst, float(t.mean()))
    return worst


def text_boxes(poi, page_number, size):
    """Pixel boxes of the top-level shapes of slide page_number that carry text (a group counts
    when any shape inside it does)."""
    slides = poi.get("slides") or []
    ss = poi.get("slide_size") or {}
    if not (1 <= page_number <= len(slides)) or not ss.get("width") or not ss.get("height"):
        return []
    sx, sy = size[0] / float(ss["width"]), size[1] / float(ss["height"])

    def has_text(s):
        return bool(s.get("text")) or any(has_text(c) for c in s.get("children") or [])

    boxes = []
    for s in slides[page_number - 1].get("shapes") or []:
        a = s.get("anchor")
        if a and len(a) == 4 and has_text(s):
            x0, y0 = int(a[0] * sx) - 2, int(a[1] * sy) - 2
            x1, y1 = int((a[0] + a[2]) * sx) + 3, int((a[1] + a[3]) * sy) + 3
            boxes.append((max(0, x0), max(0, y0), max(0, x1), max(0, y1)))
    return boxes


def compare(ours_path, theirs_path, shift, boxes_for=None):
    """Returns (metrics dict, ours array, theirs array, ink masks) for one pair of pages."""
    theirs = load_rgb(theirs_path)
    ours = load_rgb(ours_path)
    note = ""
    if ours.size != theirs.size:
        ra, rb = ours.size[0] / ours.size[1], theirs.size[0] / theirs.size[1]
        if abs(ra - rb) > 0.02 * rb:
            note = "aspect differs: ours %dx%d, theirs %dx%d" % (ours.size + theirs.size)
        ours = ours.resize(theirs.size, Image.BILINEAR)
    a = np.asarray(ours, dtype=np.uint8).copy()
    b = np.asarray(theirs, dtype=np.uint8).copy()
    if boxes_for:
        for x0, y0, x1, y1 in boxes_for(theirs.size):
            for arr in (a, b):
                arr[y0:y1, x0:x1] = background(arr)
    ia, ib = ink_mask(a), ink_mask(b)
    ea, eb = edge_mask(a), edge_mask(b)
    ink = tolerant_overlap(ia, ib, shift)
    edges = tolerant_overlap(ea, eb, shift)
    diff = np.abs(box_blur4(a) - box_blur4(b)).mean(axis=2) / 255.0
    colour = float(diff.mean())
    tile = worst_tile(diff, 12, 9)
    m = {"ink": round(ink, 4), "edges": round(edges, 4), "colour": round(colour, 4),
         "tile": round(tile, 4), "score": round((ink + edges) / 2, 4)}
    if note:
        m["note"] = note
    return m, a, b, ia, ib


def diff_image(a, b, ia, ib):
    """Ink only in ours red, only in theirs blue, in both dark grey, over a faded average."""
    base = ((a.astype(np.uint16) + b.astype(np.uint16)) // 2).astype(np.uint8)
    out = (255 - (255 - base) // 4).astype(np.uint8)
    out[ia & ib] = (90, 90, 90)
    out[ia & ~ib] = (220, 30, 30)
    out[ib & ~ia] = (30, 60, 230)
    return Image.fromarray(out, "RGB")


def page_pairs(ours_dir, theirs_dir):
    def pages(d):
        return {n: os.path.join(d, n) for n in os.listdir(d) if PAGE_NAME.match(n)}
    po, pt = pages(ours_dir), pages(theirs_dir)

    def order(n):
        m = PAGE_NAME.match(n)
        return (m.group(1) != "slide", int(m.group(2)))
    return [(n, po.get(n), pt.get(n)) for n in sorted(set(po) | set(pt), key=order)]


def write_html(out_dir, rows):
    lines = ["<!doctype html><meta charset=utf-8><title>page comparison</title>",
             "<style>body{font:14px sans-serif} td{vertical-align:top;padding:4px} "
             "img{width:320px;border:1px solid #ccc} .bad{color:#c00;font-weight:bold}</style>",
             "<table><tr><th>page</th><th>ours</th><th>theirs</th><th>difference</th></tr>"]
    for r in rows:
        def img(p):
            if not p:
                return "<td>(missing)</td>"
            rel = os.path.relpath(p, out_dir)
            return '<td><a href="%s"><img src="%s"></a></td>' % (html.escape(rel), html.escape(rel))
        m = r.get("metrics") or {}
        cls = ' class="bad"' if r["flagged"] else ""
        desc = "<br>".join("%s %s" % (k, m[k]) for k in ("score", "ink", "edges", "colour", "tile", "note") if k in m)
        lines.append("<tr><td%s>%s<br>%s%s</td>%s%s%s</tr>" % (
            cls, html.escape(r["page"]), desc, "<br>" + html.escape(r["problem"]) if r.get("problem") else "",
            img(r["ours"]), img(r["theirs"]), img(r.get("diff"))))
    lines.append("</table>")
    with open(os.path.join(out_dir, "index.html"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    ap = argparse.ArgumentParser(description="Tolerant comparison of page images (ours vs another reader's).",
                                 epilog="See the header of this script for what the scores mean.")
    ap.add_argument("ours", help="our page PNG, or a directory of slide-NNN.png")
    ap.add_argument("theirs", help="their page PNG, or a directory of slide-NNN.png")
    ap.add_argument("--html", metavar="DIR", help="write an HTML side-by-side report into DIR")
    ap.add_argument("--text-mask", metavar="POI_JSON", help="blank the boxes of text-bearing shapes")
    ap.add_argument("--json", action="store_true", help="print results as JSON")
    ap.add_argument("--shift", type=int, default=2, help="tolerated displacement in px (default 2)")
    ap.add_argument("--threshold", type=float, default=0.8, help="flag pages scoring below this (default 0.8)")
    ap.add_argument("--max-colour", type=float, default=0.1, help="flag pages whose colour difference exceeds this")
    ap.add_argument("--max-tile", type=float, default=0.25,
                    help="flag pages whose worst tile's colour difference exceeds this (default 0.25)")
    args = ap.parse_args()
    if args.shift < 0 or args.shift > 50:
        ap.error("--shift must be between 0 and 50")

    if os.path.isdir(args.ours) and os.path.isdir(args.theirs):
        pairs = page_pairs(args.ours, args.theirs)
        if not pairs:
            ap.error("no slide-NNN.png or notes-NNN.png pages in either directory")
    elif os.path.isfile(args.ours) and os.path.isfile(args.theirs):
        # The page's name (and so its slide number for --text-mask) comes from whichever file is
        # named like a page, theirs first.
        names = [os.path.basename(p) for p in (args.theirs, args.ours)]
        pairs = [(next((n for n in names if PAGE_NAME.match(n)), names[1]), args.ours, args.theirs)]
    else:
        ap.error("give two PNG files or two directories")

    poi = None
    if args.text_mask:
        try:
            with open(args.text_mask, encoding="utf-8") as f:
                poi = json.load(f)
        except (OSError, ValueError) as e:
            ap.error("cannot read %s: %s" % (args.text_mask, e))
    if args.html:
        os.makedirs(os.path.join(args.html, "diff"), exist_ok=True)

    rows = []
    failed_read = False
    for name, ours, theirs in pairs:
        row = {"page": name, "ours": ours, "theirs": theirs, "flagged": True}
        if not ours or not theirs:
            row["problem"] = "missing in " + ("ours" if not ours else "theirs")
            rows.append(row)
            continue
        boxes_for = None
        m = PAGE_NAME.match(name)
        if poi is not None and m and m.group(1) == "slide":
            num = int(m.group(2))
            boxes_for = lambda size, num=num: text_boxes(poi, num, size)
        try:
            metrics, a, b, ia, ib = compare(ours, theirs, args.shift, boxes_for)
        except (OSError, ValueError) as e:
            row["problem"] = "unreadable: %s" % e
            failed_read = True
            rows.append(row)
            continue
        row["metrics"] = metrics
        row["flagged"] = (metrics["score"] < args.threshold or metrics["colour"] > args.max_colour
                          or metrics["tile"] > args.max_tile)
        if args.html:
            row["diff"] = os.path.join(args.html, "diff", os.path.splitext(name)[0] + ".png")
            diff_image(a, b, ia, ib).save(row["diff"])
        rows.append(row)

    if args.json:
        print(json.dumps({"threshold": args.threshold, "max_colour": args.max_colour,
                          "max_tile": args.max_tile, "pages": rows}, indent=1))
    else:
        print("%-16s %6s %6s %6s %6s %6s" % ("page", "score", "ink", "edges", "colour", "tile"))
        for r in rows:
            m = r.get("metrics")
            if m:
                print("%-16s %6.3f %6.3f %6.3f %6.3f %6.3f %s%s" % (r["page"], m["score"], m["ink"], m["edges"],
                      m["colour"], m["tile"], "FLAGGED" if r["flagged"] else "",
                      "  " + m["note"] if "note" in m else ""))
            else:
                print("%-16s %s FLAGGED" % (r["page"], r.get("problem", "")))
        flagged = sum(1 for r in rows if r["flagged"])
        print("%d page(s), %d flagged" % (len(rows), flagged))
    if args.html:
        write_html(os.path.abspath(args.html), [dict(r, ours=r["ours"] and os.path.abspath(r["ours"]),
                                                     theirs=r["theirs"] and os.path.abspath(r["theirs"]),
                                                     diff=r.get("diff") and os.path.abspath(r["diff"]))
                                                for r in rows])
    if failed_read:
        sys.exit(2)
    sys.exit(1 if any(r["flagged"] for r in rows) else 0)


if __name__ == "__main__":
    main()
