#!/usr/bin/env python3
"""Checks that the pens and brushes the filter selects carry the colours another reader of the
format finds in the document: every shape that Apache POI reads with a solid fill and a line
(WordArt aside, which draws with a null pen and a hollow brush) must be drawn by some selection
of the deck's trace whose brush is solid in the fill colour and whose pen, not switched off,
has the line colour.
    shape_colours.py [--ppt97 PATH] DECK...
Needs java, javac and Debian's libapache-poi-java. Prints the shapes not found; exit 1 if any."""
import argparse
import collections
import glob
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def classpath(extra):
    jars = [j for j in glob.glob("/usr/share/java/*.jar")
            if os.path.basename(j).startswith(("poi-4", "poi-scratchpad-4", "commons-"))]
    return ":".join(jars + [extra])


def poi_shapes(cp, deck):
    r = subprocess.run(["java", "-cp", cp, "ShapeColours", deck], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        return None
    out = []
    for line in r.stdout.splitlines():
        _slide, shape, fill, pen, wordart = line.split("\t")
        if fill != "-" and pen != "-" and wordart == "0":
            out.append((shape, int(fill, 16), int(pen, 16)))
    return out


def selections(ppt97, deck):
    r = subprocess.run([ppt97, "trace", deck], capture_output=True, text=True, timeout=120)
    seen = collections.Counter()
    pen = None
    for line in r.stdout.splitlines():
        if '"code":257,' in line:
            pen = json.loads(line)["p"]
        elif '"code":258,' in line:
            brush = json.loads(line)["p"]
            if brush[0] == 0 and pen is not None and pen[0] & 0xFF != 5:
                seen[(brush[1], pen[3])] += 1
    return seen


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--ppt97", default=os.path.join(HERE, "../../build/bin/ppt97"))
    ap.add_argument("decks", nargs="+")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as classes:
        cp = classpath(classes)
        subprocess.run(["javac", "-d", classes, "-cp", cp, os.path.join(HERE, "ShapeColours.java")], check=True)
        total = missing = 0
        for deck in args.decks:
            shapes = poi_shapes(cp, deck)
            if shapes is None:
                print(f"{deck}: not read by POI, skipped")
                continue
            seen = selections(args.ppt97, deck)
            for shape, fill, pen in shapes:
                total += 1
                if seen[(fill, pen)] == 0:
                    missing += 1
                    print(f"{deck}: shape {shape}: no solid brush {fill:06x} with pen {pen:06x}")
        print(f"{total} shapes with a solid fill and a line, {missing} not found")
        return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
