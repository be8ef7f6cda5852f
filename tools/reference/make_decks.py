#!/usr/bin/python3
"""Writes decks for drawing checks with another program: LibreOffice Impress, driven through UNO,
saves them as PowerPoint 97 (.ppt, filter "MS PowerPoint 97"). Then make_reference.py renders them
with LibreOffice and dumps them with POI like the corpus, and each shape of the POI dump gets the
description of what was asked for ("made_as"), so one can see which shape type LibreOffice wrote.

  lo_presets.ppt     every preset shape that LibreOffice writes as one of the format's shape types,
                     8 a slide, each with its own solid fill and line colour
  lo_gallery.ppt     the same presets one a slide, large, on a box wider than tall (every fifth
                     taller than wide), some with moved handles, turned 30 degrees or flipped
  lo_transforms.ppt  rotations (30, 45, 90 degrees), horizontal and vertical flips, both, rotated
                     and flipped together; groups, a nested group, a rotated group
  lo_freeforms.ppt   polygon, polyline, open and closed Bezier, a polygon with a hole, two polygons
                     in one shape
  lo_pens.ppt        line widths, dashes, arrowheads, gradient fills, hatches, transparency
                     (LibreOffice writes a hatch-filled shape as a WMF picture, shape type 75)
  lo_text.ppt        two-level bullets, centred title, right-aligned paragraph, tabs, vertical text,
                     a rotated text box, a bottom-anchored frame, a long wrapping paragraph
  <stem>.made.json   per slide, in drawing order, what each shape was made as
  <stem>.intended.pdf, <stem>.intended/slide-NNN.png
                     the deck as LibreOffice draws it before saving (96 dpi), to tell what was
                     meant from LibreOffice's reading of its own .ppt
  roundtrip.txt      the pages where those two differ

Usage:
  tools/reference/make_decks.py [-o OUT] [--deck NAME]... [--no-reference]
    OUT defaults to /work/ref; decks go to OUT/decks/, their reference data to OUT/lo and OUT/poi.
Needs (Debian): libreoffice-impress-nogui python3-uno; run with /usr/bin/python3 (the one python3-uno
belongs to).
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.awt import Point, Size
except ImportError as e:  # pragma: no cover - depends on the machine
    sys.exit("make_decks.py needs LibreOffice's Python UNO (apt-get install python3-uno; run with "
             "/usr/bin/python3): %s" % e)

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_W, PAGE_H = 25400, 19050          # 10 x 7.5 inches in 1/100 mm
BLANK_LAYOUT = 20                      # AUTOLAYOUT_NONE
TITLE_LAYOUT = 0                       # title and subtitle
CONTENT_LAYOUT = 1                     # title and outline (bullets)

# Preset shapes by the format's shape type number: LibreOffice's name for the preset, where it has
# one; the others it knows as "mso-spt<number>". Left out: connectors (32-40), text effects (24-31,
# 136-175), the picture frame (75), the host control (201) and the text box (202), which are no
# shapes to fill. Found by saving each name and reading back the type written.
NAMED = {
    1: "rectangle", 2: "round-rectangle", 3: "ellipse", 4: "diamond", 5: "isosceles-triangle",
    6: "right-triangle", 7: "parallelogram", 8: "trapezoid", 9: "hexagon", 10: "octagon",
    11: "cross", 12: "star5", 13: "right-arrow", 15: "pentagon-right", 16: "cube", 22: "can",
    23: "ring", 47: "line-callout-1", 48: "line-callout-2", 55: "chevron", 56: "pentagon",
    57: "forbidden", 58: "star8", 61: "rectangular-callout", 62: "round-rectangular-callout",
    63: "round-callout", 65: "paper", 66: "left-arrow", 67: "down-arrow", 68: "up-arrow",
    69: "left-right-arrow", 70: "up-down-arrow", 72: "bang", 73: "lightning", 74: "heart",
    76: "quad-arrow", 77: "left-arrow-callout", 78: "right-arrow-callout", 79: "up-arrow-callout",
    80: "down-arrow-callout", 81: "left-right-arrow-callout", 82: "up-down-arrow-callout",
    83: "quad-arrow-callout", 84: "quad-bevel", 85: "left-bracket", 86: "right-bracket",
    87: "left-brace", 88: "right-brace", 92: "star24", 93: "striped-right-arrow",
    94: "notched-right-arrow", 95: "block-arc", 96: "smiley", 97: "vertical-scroll",
    98: "horizontal-scroll", 99: "circular-arrow", 106: "cloud-callout", 109: "flowchart-process",
    110: "flowchart-decision", 111: "flowchart-data", 112: "flowchart-predefined-process",
    113: "flowchart-internal-storage", 114: "flowchart-document", 115: "flowchart-multidocument",
    116: "flowchart-terminator", 117: "flowchart-preparation", 118: "flowchart-manual-input",
    119: "flowchart-manual-operation", 120: "flowchart-connector", 121: "flowchart-card",
    122: "flowchart-punched-tape", 123: "flowchart-summing-junction", 124: "flowchart-or",
    125: "flowchart-collate", 126: "flowchart-sort", 127: "flowchart-extract", 128: "flowchart-merge",
    130: "flowchart-stored-data", 131: "flowchart-sequential-access", 132: "flowchart-magnetic-disk",
    133: "flowchart-direct-access-storage", 134: "flowchart-display", 135: "flowchart-delay",
    176: "flowchart-alternate-process", 177: "flowchart-off-page-connector", 181: "line-callout-3",
    183: "sun", 184: "moon", 185: "bracket-pair", 186: "brace-pair", 187: "star4",
}
LEFT_OUT = set(range(24, 41)) | set(range(136, 176)) | {75, 201, 202}
PRESETS = [(n, NAMED.get(n, "mso-spt%d" % n)) for n in range(1, 203) if n not in LEFT_OUT]

FILLS = [0xE8A33D, 0x4F81BD, 0x9BBB59, 0xC0504D, 0x8064A2, 0x4BACC6, 0xF79646, 0x7F7F7F]
LINES = [0x1F3864, 0x7B2C00, 0x0B5345, 0x4A235A, 0x000000, 0x8B0000, 0x00509E, 0x2E4600]


def pv(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def enum(type_name, value):
    return uno.Enum(type_name, value)


def struct(type_name, **fields):
    s = uno.createUnoStruct(type_name)
    for k, v in fields.items():
        setattr(s, k, v)
    return s


class Office:
    """A LibreOffice of our own, listening on a pipe, with a throwaway profile. With
    own_group False it stays in our process group, so that whoever kills the group on a
    time limit kills it too."""

    def __init__(self, own_group=True):
        self.dir = tempfile.mkdtemp(prefix="ppt97-decks-")
        self.pipe = "ppt97decks%d" % os.getpid()
        self.proc = subprocess.Popen(
            ["soffice", "-env:UserInstallation=file://" + os.path.join(self.dir, "profile"),
             "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "--accept=pipe,name=%s;urp;" % self.pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=own_group)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + 60
        while True:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                break
            except Exception:
                if time.time() > deadline or self.proc.poll() is not None:
                    self.close()
                    sys.exit("could not reach LibreOffice over its pipe")
                time.sleep(0.3)
        self.ctx = ctx
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

    def close(self):
        try:
            if self.proc.poll() is None and hasattr(self, "desktop"):
                self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            if os.getpgid(self.proc.pid) == self.proc.pid:
                os.killpg(self.proc.pid, signal.SIGKILL)
            else:
                self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Deck:
    """An Impress document being built: slides of 10 x 7.5 inches and a record of what was made."""

    def __init__(self, office, stem):
        self.stem = stem
        self.doc = office.desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0,
                                                       (pv("Hidden", True),))
        self.made = []
        self.page = None
        first = self.doc.DrawPages.getByIndex(0)
        first.Width, first.Height = PAGE_W, PAGE_H
        self.fresh = True

    def slide(self, title, layout=BLANK_LAYOUT):
        pages = self.doc.DrawPages
        if self.fresh:
            self.page = pages.getByIndex(0)
            self.fresh = False
        else:
            self.page = pages.insertNewByIndex(pages.Count - 1)
            self.page = pages.getByIndex(pages.Count - 1)
        self.page.Layout = layout
        self.made.append({"slide": len(self.made) + 1, "title": title, "shapes": []})
        return self.page

    def note(self, **what):
        self.made[-1]["shapes"].append(what)

    def add(self, service, x, y, w, h, what=None):
        s = self.doc.createInstance("com.sun.star.drawing." + service)
        self.page.add(s)
        s.Position = Point(x, y)
        s.Size = Size(w, h)
        if what is not None:
            self.note(**what)
        return s

    def custom(self, name, x, y, w, h, fill=None, line=None, width=53, geometry=(), what=None):
        s = self.add("CustomShape", x, y, w, h)
        props = (pv("Type", name),) + tuple(pv(k, v) for k, v in geometry)
        uno.invoke(s, "setPropertyValue",
                   ("CustomShapeGeometry", uno.Any("[]com.sun.star.beans.PropertyValue", props)))
        if fill is not None:
            s.FillStyle = enum("com.sun.star.drawing.FillStyle", "SOLID")
            s.FillColor = fill
        if line is not None:
            s.LineStyle = enum("com.sun.star.drawing.LineStyle", "SOLID")
            s.LineColor = line
            s.LineWidth = width
        d = {"made": "preset", "preset": name}
        d.update(what or {})
        self.note(**d)
        return s

    def save(self, out_dir):
        # The deck as LibreOffice itself draws it before any saving: tells LibreOffice's own
        # reading of the saved .ppt apart from what was meant.
        pdf = os.path.join(out_dir, self.stem + ".intended.pdf")
        self.doc.storeToURL(uno.systemPathToFileUrl(pdf), (pv("FilterName", "impress_pdf_Export"),))
        pages = os.path.join(out_dir, self.stem + ".intended")
        shutil.rmtree(pages, ignore_errors=True)
        os.makedirs(pages)
        subprocess.run(["pdftoppm", "-r", "96", "-png", pdf, os.path.join(pages, "page")], check=True)
        for p in os.listdir(pages):
            n = int(p[len("page-"):-len(".png")])
            os.rename(os.path.join(pages, p), os.path.join(pages, "slide-%03d.png" % n))
        path = os.path.join(out_dir, self.stem + ".ppt")
        self.doc.storeToURL(uno.systemPathToFileUrl(path), (pv("FilterName", "MS PowerPoint 97"),))
        self.doc.close(True)
        with open(os.path.join(out_dir, self.stem + ".made.json"), "w", encoding="utf-8") as f:
            json.dump({"deck": self.stem + ".ppt", "slides": self.made}, f, indent=1)
        return path


def grid(i, cols=4, rows=2, margin=900, w=None, h=None):
    """Cell i of a cols x rows grid on the page: (x, y, w, h) of a shape inside it."""
    cw, ch = (PAGE_W - 2 * margin) // cols, (PAGE_H - 2 * margin) // rows
    sw, sh = w or int(cw * 0.7), h or int(ch * 0.6)
    c, r = i % cols, (i // cols) % rows
    return margin + c * cw + (cw - sw) // 2, margin + r * ch + (ch - sh) // 2, sw, sh


def deck_presets(office, out_dir):
    d = Deck(office, "lo_presets")
    per = 8
    for k, (number, name) in enumerate(PRESETS):
        if k % per == 0:
            d.slide("preset shapes %d-%d" % (k + 1, min(k + per, len(PRESETS))))
        x, y, w, h = grid(k % per)
        d.custom(name, x, y, w, h, fill=FILLS[k % len(FILLS)], line=LINES[(k // 3) % len(LINES)],
                 width=53 + 18 * (k % 3), what={"expected_type": number})
    return d.save(out_dir)


# Presets whose first handle is an angle (in degrees): moved by a factor of itself, not about the
# box's centre.
ANGLE_HANDLE = {19, 95, 99}


def moved_adjustments(shape, number, factor):
    """Moves the preset's handles from their default positions and returns the defaults: each
    coordinate toward the box's centre (10800 of 21600) to factor of its distance, an angle to
    factor of itself. LibreOffice fills the defaults in when the type is set, so the moved handles
    stay where the preset's own handles could put them."""
    geometry, moved = [], []
    for p in shape.CustomShapeGeometry:
        if p.Name == "AdjustmentValues":
            values = []
            for i, a in enumerate(p.Value):
                v = a.Value
                if isinstance(v, (int, float)) and not isinstance(v, bool):
                    moved.append(v)
                    m = v * factor if (i == 0 and number in ANGLE_HANDLE) else 10800 + (v - 10800) * factor
                    a.Value = uno.Any("long", int(round(m))) if isinstance(v, int) else float(m)
                values.append(a)
            p = pv(p.Name, uno.Any("[]com.sun.star.drawing.EnhancedCustomShapeAdjustmentValue", tuple(values)))
        geometry.append(p)
    if moved:
        uno.invoke(shape, "setPropertyValue",
                   ("CustomShapeGeometry", uno.Any("[]com.sun.star.beans.PropertyValue", tuple(geometry))))
    return moved


GALLERY_W, GALLERY_H = 13000, 8000     # wider than tall, so that a shape measured on the wrong side shows


def deck_gallery(office, out_dir):
    """One preset a slide, large, on a box wider than tall (every fifth one taller than wide);
    every third one with its handles moved, every fourth turned 30 degrees, every seventh flipped
    horizontally and every eleventh vertically."""
    d = Deck(office, "lo_gallery")
    for k, (number, name) in enumerate(PRESETS):
        d.slide("%d %s" % (number, name))
        w, h = (GALLERY_H, GALLERY_W) if k % 5 == 4 else (GALLERY_W, GALLERY_H)
        x, y = (PAGE_W - w) // 2, (PAGE_H - h) // 2
        geo, what = [], {"expected_type": number}
        if k % 7 == 6:
            geo.append(("MirroredX", True))
            what["flip_h"] = True
        if k % 11 == 10:
            geo.append(("MirroredY", True))
            what["flip_v"] = True
        s = d.custom(name, x, y, w, h, fill=FILLS[k % len(FILLS)], line=LINES[k % len(LINES)],
                     width=71, geometry=geo, what=what)
        if k % 3 == 2:
            moved = moved_adjustments(s, number, 0.85)
            if moved:
                d.made[-1]["shapes"][-1]["adjust_from"] = moved
                d.made[-1]["shapes"][-1]["adjust_factor"] = 0.85
        if k % 4 == 3:
            s.RotateAngle = 3000
            d.made[-1]["shapes"][-1]["rotation"] = 30
    return d.save(out_dir)


def deck_transforms(office, out_dir):
    d = Deck(office, "lo_transforms")
    # Asymmetric shapes, so that a wrong turn or mirror shows.
    shapes = [("right-triangle", 6), ("right-arrow", 13), ("pentagon-right", 15), ("round-rectangular-callout", 62)]
    for title, angle, mx, my in (("rotated 30 degrees", 30, False, False), ("rotated 45 degrees", 45, False, False),
                                 ("rotated 90 degrees", 90, False, False), ("flipped horizontally", 0, True, False),
                                 ("flipped vertically", 0, False, True), ("flipped both ways", 0, True, True),
                                 ("rotated 30 degrees and flipped horizontally", 30, True, False),
                                 ("rotated 45 degrees and flipped vertically", 45, False, True)):
        d.slide(title)
        for i, (name, number) in enumerate(shapes):
            x, y, w, h = grid(i, cols=2, rows=2)
            # The unturned outline in light grey underneath, to see where the shape came from.
            ghost = d.custom(name, x, y, w, h, fill=0xEEEEEE, line=0xBBBBBB, width=18,
                             what={"expected_type": number, "role": "unturned outline"})
            ghost.LineStyle = enum("com.sun.star.drawing.LineStyle", "DASH")
            geo = []
            if mx:
                geo.append(("MirroredX", True))
            if my:
                geo.append(("MirroredY", True))
            s = d.custom(name, x, y, w, h, fill=FILLS[i], line=LINES[i], width=71, geometry=geo,
                         what={"expected_type": number, "rotation": angle, "flip_h": mx, "flip_v": my})
            if angle:
                s.RotateAngle = angle * 100

    def group(shapes):
        c = office.ctx.ServiceManager.createInstanceWithContext("com.sun.star.drawing.ShapeCollection", office.ctx)
        for s in shapes:
            c.add(s)
        return d.page.group(c)

    d.slide("groups")
    a = d.custom("ellipse", 2000, 2000, 3000, 2000, fill=FILLS[0], line=LINES[0], what={"in_group": 1})
    b = d.custom("rectangle", 4000, 3500, 3000, 2500, fill=FILLS[1], line=LINES[1], what={"in_group": 1})
    c = d.custom("star5", 2500, 5000, 2000, 2000, fill=FILLS[2], line=LINES[2], what={"in_group": 1})
    group([a, b, c])
    d.note(made="group", members=3, group=1)
    # A group within a group.
    e = d.custom("right-arrow", 13000, 2000, 4000, 2000, fill=FILLS[3], line=LINES[3], what={"in_group": 2})
    f = d.custom("hexagon", 13000, 4500, 2500, 2000, fill=FILLS[4], line=LINES[4], what={"in_group": 2})
    inner = group([e, f])
    g = d.custom("moon", 18000, 3000, 2000, 3000, fill=FILLS[5], line=LINES[5], what={"in_group": 3})
    group([inner, g])
    d.note(made="group", members=2, group=3, nested_group=2)
    # A rotated group: the group turned as a whole after grouping.
    h_ = d.custom("isosceles-triangle", 4000, 11000, 3000, 2500, fill=FILLS[6], line=LINES[6], what={"in_group": 4})
    i_ = d.custom("flowchart-process", 7500, 11500, 3500, 2000, fill=FILLS[7], line=LINES[7], what={"in_group": 4})
    rg = group([h_, i_])
    rg.RotateAngle = 3000
    d.note(made="group", members=2, group=4, rotation=30)
    return d.save(out_dir)


def bezier(points, flags):
    """A PolyPolygonBezierCoords of one or more subpaths: points as ((x, y), ...) per subpath,
    flags per point: 'n' normal, 'c' control."""
    coords = tuple(tuple(Point(x, y) for x, y in sub) for sub in points)
    fl = tuple(tuple(enum("com.sun.star.drawing.PolygonFlags", "CONTROL" if f == "c" else "NORMAL") for f in sub)
               for sub in flags)
    return struct("com.sun.star.drawing.PolyPolygonBezierCoords", Coordinates=coords, Flags=fl)


def poly(subpaths):
    return uno.Any("[][]com.sun.star.awt.Point", tuple(tuple(Point(x, y) for x, y in sub) for sub in subpaths))


def style(s, fill, line, width=53):
    if fill is None:
        s.FillStyle = enum("com.sun.star.drawing.FillStyle", "NONE")
    else:
        s.FillStyle = enum("com.sun.star.drawing.FillStyle", "SOLID")
        s.FillColor = fill
    s.LineStyle = enum("com.sun.star.drawing.LineStyle", "SOLID")
    s.LineColor = line
    s.LineWidth = width


def deck_freeforms(office, out_dir):
    d = Deck(office, "lo_freeforms")
    d.slide("polygon, polyline, open and closed Bezier")
    s = d.add("PolyPolygonShape", 0, 0, 1, 1, {"made": "polygon (closed, 6 vertices)"})
    uno.invoke(s, "setPropertyValue", ("PolyPolygon", poly([[(1500, 1500), (5500, 1200), (8500, 3500),
                                                              (7000, 7500), (3500, 8000), (1200, 5000)]])))
    style(s, FILLS[0], LINES[0])
    s = d.add("PolyLineShape", 0, 0, 1, 1, {"made": "polyline (open, 5 vertices)"})
    uno.invoke(s, "setPropertyValue", ("PolyPolygon", poly([[(13000, 1500), (15500, 7000), (18000, 2000),
                                                              (20500, 7500), (23500, 1800)]])))
    style(s, None, LINES[1], 71)
    s = d.add("OpenBezierShape", 0, 0, 1, 1, {"made": "open Bezier (two segments)"})
    s.PolyPolygonBezier = bezier([[(1500, 14000), (3000, 9000), (6000, 9000), (7500, 13000),
                                   (9000, 17000), (11000, 17000), (11500, 12000)]], ["nccnccn"])
    style(s, None, LINES[2], 71)
    s = d.add("ClosedBezierShape", 0, 0, 1, 1, {"made": "closed Bezier (a drop)"})
    s.PolyPolygonBezier = bezier([[(18000, 10000), (22500, 11000), (22500, 17500), (18000, 17500),
                                   (13500, 17500), (13500, 11000), (18000, 10000)]], ["nccnccn"])
    style(s, FILLS[3], LINES[3])

    d.slide("a polygon with a hole, two polygons in one shape")
    s = d.add("PolyPolygonShape", 0, 0, 1, 1, {"made": "polygon with a hole (outer square, inner diamond)"})
    uno.invoke(s, "setPropertyValue", ("PolyPolygon", poly([
        [(1500, 3000), (10500, 3000), (10500, 12000), (1500, 12000)],
        [(6000, 4500), (9000, 7500), (6000, 10500), (3000, 7500)]])))
    style(s, FILLS[4], LINES[4])
    s = d.add("PolyPolygonShape", 0, 0, 1, 1, {"made": "two polygons in one shape (triangle and pentagon)"})
    uno.invoke(s, "setPropertyValue", ("PolyPolygon", poly([
        [(13000, 12000), (16000, 3000), (19000, 12000)],
        [(20000, 8000), (22000, 6000), (24000, 8000), (23300, 11500), (20700, 11500)]])))
    style(s, FILLS[5], LINES[5])
    s = d.add("ClosedBezierShape", 0, 0, 1, 1, {"made": "closed Bezier with a hole (ring of curves)"})
    s.PolyPolygonBezier = bezier([
        [(6000, 13000), (9000, 13000), (9000, 18500), (6000, 18500), (3000, 18500), (3000, 13000), (6000, 13000)],
        [(6000, 14500), (7500, 14500), (7500, 17000), (6000, 17000), (4500, 17000), (4500, 14500), (6000, 14500)]],
        ["nccnccn", "nccnccn"])
    style(s, FILLS[6], LINES[6])
    return d.save(out_dir)


def deck_pens(office, out_dir):
    d = Deck(office, "lo_pens")
    LS = "com.sun.star.drawing.LineStyle"
    d.slide("line widths")
    for i, w in enumerate((0, 18, 35, 53, 106, 212, 423, 635)):
        s = d.add("LineShape", 0, 0, 1, 1, {"made": "line", "width_100mm": w})
        s.Position, s.Size = Point(2000, 1500 + i * 2100), Size(10000, 0)
        s.LineColor, s.LineWidth = LINES[i], w
        r = d.add("RectangleShape", 14500, 1200 + i * 2100, 3000 + i * 600, 1200,
                  {"made": "rectangle", "width_100mm": w})
        style(r, 0xFFFFFF, LINES[i], w)

    d.slide("dashes")
    dashes = [("dash", (0, 0, 0, 1, 500, 300)), ("dot", (1, 50, 0, 0, 0, 200)),
              ("dash-dot", (1, 50, 1, 1, 500, 200)), ("dash-dot-dot", (2, 50, 1, 1, 500, 200)),
              ("long dash", (0, 0, 0, 1, 1200, 400)), ("round dots", (1, 0, 0, 0, 0, 250))]
    for i, (name, (dots, dotlen, _, dashes_n, dashlen, dist)) in enumerate(dashes):
        for j, w in enumerate((35, 141)):
            s = d.add("LineShape", 0, 0, 1, 1, {"made": "dashed line", "dash": name, "width_100mm": w})
            s.Position, s.Size = Point(1500 + j * 12000, 1500 + i * 2800), Size(10000, 0)
            s.LineStyle = enum(LS, "DASH")
            s.LineDash = struct("com.sun.star.drawing.LineDash",
                                Style=enum("com.sun.star.drawing.DashStyle", "ROUNDRELATIVE" if name == "round dots" else "RECTRELATIVE"),
                                Dots=dots, DotLen=dotlen, Dashes=dashes_n, DashLen=dashlen, Distance=dist)
            s.LineColor, s.LineWidth = LINES[i], w

    d.slide("arrowheads")
    markers = ["Arrow", "Arrow short", "Triangle", "Circle", "Square 45", "Square", "Line short", "Double Arrow"]
    for i, m in enumerate(markers):
        end = markers[(i + 3) % len(markers)]
        s = d.add("LineShape", 0, 0, 1, 1, {"made": "line with arrowheads", "start": m, "end": end,
                                            "width_100mm": 71 + 35 * (i % 3)})
        s.Position, s.Size = Point(2500 + (i % 2) * 11500, 2000 + (i // 2) * 4000), Size(8500, 1500 * (i % 2))
        s.LineColor, s.LineWidth = LINES[i], 71 + 35 * (i % 3)
        try:
            s.LineStartName, s.LineEndName = m, end
            s.LineStartWidth, s.LineEndWidth = 350 + 150 * (i % 3), 500
        except Exception as e:
            d.made[-1]["shapes"][-1]["error"] = str(e)

    d.slide("gradients")
    GS = "com.sun.star.awt.GradientStyle"
    grads = [("linear 0", "LINEAR", 0, 0), ("linear 45", "LINEAR", 450, 0), ("linear 90", "LINEAR", 900, 0),
             ("axial", "AXIAL", 0, 0), ("radial", "RADIAL", 0, 0), ("ellipsoid", "ELLIPTICAL", 0, 0),
             ("square", "SQUARE", 0, 0), ("rectangular 30", "RECT", 300, 20)]
    for i, (name, st, angle, border) in enumerate(grads):
        x, y, w, h = grid(i)
        s = d.add("RectangleShape", x, y, w, h, {"made": "gradient fill", "gradient": name})
        s.FillStyle = enum("com.sun.star.drawing.FillStyle", "GRADIENT")
        s.FillGradient = struct("com.sun.star.awt.Gradient", Style=enum(GS, st), StartColor=FILLS[i],
                                EndColor=0xFFFFFF if i % 2 else LINES[i], Angle=angle, Border=border,
                                XOffset=50, YOffset=50, StartIntensity=100, EndIntensity=100, StepCount=0)
        s.LineColor = LINES[i]

    d.slide("hatches")
    HS = "com.sun.star.drawing.HatchStyle"
    hatches = [("single 0", "SINGLE", 0, False), ("single 45", "SINGLE", 450, False),
               ("single 90", "SINGLE", 900, True), ("double 0", "DOUBLE", 0, False),
               ("double 45", "DOUBLE", 450, True), ("triple 0", "TRIPLE", 0, False),
               ("triple 30", "TRIPLE", 300, True), ("single 135", "SINGLE", 1350, True)]
    for i, (name, st, angle, bg) in enumerate(hatches):
        x, y, w, h = grid(i)
        s = d.add("EllipseShape" if i % 2 else "RectangleShape", x, y, w, h,
                  {"made": "hatch fill", "hatch": name, "background": bg})
        s.FillStyle = enum("com.sun.star.drawing.FillStyle", "HATCH")
        s.FillHatch = struct("com.sun.star.drawing.Hatch", Style=enum(HS, st), Color=LINES[i],
                             Distance=150 + 50 * (i % 3), Angle=angle)
        s.FillBackground = bg
        if bg:
            s.FillColor = FILLS[i]
        s.LineColor = LINES[i]

    d.slide("transparency")
    base = d.add("RectangleShape", 1500, 3000, 22400, 3000, {"made": "opaque bar under the transparent shapes"})
    style(base, 0x202020, 0x000000)
    for i, t in enumerate((0, 25, 50, 75)):
        s = d.add("EllipseShape", 2000 + i * 5600, 1500, 4500, 6000, {"made": "transparent fill", "transparence": t})
        style(s, FILLS[i], LINES[i], 106)
        s.FillTransparence = t
    for i, t in enumerate((25, 50, 75)):
        s = d.add("LineShape", 0, 0, 1, 1, {"made": "transparent line", "transparence": t})
        s.Position, s.Size = Point(2000, 10500 + i * 2000), Size(20000, 1500)
        s.LineColor, s.LineWidth = LINES[i], 423
        s.LineTransparence = t
    s = d.add("RectangleShape", 2000, 16000, 20000, 2000, {"made": "fill with a transparency gradient"})
    style(s, FILLS[1], LINES[1])
    s.FillTransparenceGradient = struct("com.sun.star.awt.Gradient", Style=enum("com.sun.star.awt.GradientStyle", "LINEAR"),
                                        StartColor=0x000000, EndColor=0xFFFFFF, Angle=900, Border=0,
                                        XOffset=50, YOffset=50, StartIntensity=100, EndIntensity=100, StepCount=0)

    d.slide("no fill, no line")
    s = d.add("RectangleShape", 2000, 2000, 8000, 5000, {"made": "rectangle without fill"})
    style(s, None, LINES[0], 71)
    s = d.add("EllipseShape", 13000, 2000, 8000, 5000, {"made": "ellipse without line"})
    style(s, FILLS[1], LINES[1])
    s.LineStyle = enum(LS, "NONE")
    return d.save(out_dir)


def paragraphs(shape, paras):
    """Fills shape's text with paragraphs: (text, properties) each."""
    text = shape.getText()
    text.setString("\n".join(t for t, _ in paras))
    en = text.createEnumeration()
    for _, props in paras:
        if not en.hasMoreElements():
            break
        para = en.nextElement()
        for k, v in props.items():
            para.setPropertyValue(k, v)


def deck_text(office, out_dir):
    d = Deck(office, "lo_text")
    PA = "com.sun.star.style.ParagraphAdjust"
    page = d.slide("two-level bullets", CONTENT_LAYOUT)
    title, body = page.getByIndex(0), page.getByIndex(1)
    # The layout placed its frames for the default page size; put them on this page.
    title.Position, title.Size = Point(1270, 760), Size(22860, 3180)
    body.Position, body.Size = Point(1270, 4450), Size(22860, 12570)
    title.String = "Two levels of bullets"
    d.note(made="title placeholder")
    paragraphs(body, [("First point", {"NumberingLevel": 0}), ("A detail of the first point", {"NumberingLevel": 1}),
                      ("Another detail", {"NumberingLevel": 1}), ("Second point", {"NumberingLevel": 0}),
                      ("Third point, long enough to wrap onto a second line of the frame", {"NumberingLevel": 0}),
                      ("Its detail", {"NumberingLevel": 1})])
    d.note(made="outline placeholder", paragraphs=6, levels=[0, 1, 1, 0, 0, 1])

    page = d.slide("centred title, right-aligned paragraph, tabs", TITLE_LAYOUT)
    title, sub = page.getByIndex(0), page.getByIndex(1)
    title.Position, title.Size = Point(1270, 1500), Size(22860, 4000)
    title.String = "A centred title"
    paragraphs(title, [("A centred title", {"ParaAdjust": enum(PA, "CENTER")})])
    d.note(made="title placeholder", adjust="center")
    sub.Position, sub.Size = Point(1500, 8500), Size(22400, 2500)
    paragraphs(sub, [("This paragraph is aligned to the right.", {"ParaAdjust": enum(PA, "RIGHT")}),
                     ("So is this one, below it.", {"ParaAdjust": enum(PA, "RIGHT")})])
    d.note(made="subtitle placeholder", adjust="right")
    s = d.add("TextShape", 1500, 12000, 22400, 5000, {"made": "text box with tab stops"})
    s.TextAutoGrowHeight = True
    stops = tuple(struct("com.sun.star.style.TabStop", Position=p,
                         Alignment=enum("com.sun.star.style.TabAlign", a), DecimalChar=".", FillChar=" ")
                  for p, a in ((5000, "LEFT"), (11000, "CENTER"), (17000, "RIGHT")))
    tabs = uno.Any("[]com.sun.star.style.TabStop", stops)
    paragraphs(s, [("Name\tCentre\tRight", {}), ("Apples\t12\t3.50", {}), ("Pears\t7\t12.25", {})])
    cur = s.getText().createTextCursor()
    cur.gotoStart(False)
    cur.gotoEnd(True)
    uno.invoke(cur, "setPropertyValue", ("ParaTabStops", tabs))

    d.slide("vertical, rotated, bottom-anchored and wrapping text")
    s = d.add("TextShape", 1500, 1500, 2500, 9000, {"made": "vertical text box (top to bottom)"})
    s.TextAutoGrowHeight = False
    s.String = "Vertical text"
    try:
        s.TextWritingMode = enum("com.sun.star.text.WritingMode", "TB_RL")
    except Exception as e:
        d.made[-1]["shapes"][-1]["error"] = str(e)
    s = d.add("TextShape", 6000, 2500, 8000, 1500, {"made": "text box rotated 30 degrees"})
    s.String = "Rotated by thirty degrees"
    s.RotateAngle = 3000
    s = d.add("RectangleShape", 16000, 1500, 8000, 6000, {"made": "rectangle, text anchored at the bottom"})
    style(s, 0xDDEEFF, LINES[1])
    s.String = "Anchored at the bottom"
    s.TextVerticalAdjust = enum("com.sun.star.drawing.TextVerticalAdjust", "BOTTOM")
    s = d.add("TextShape", 6000, 10000, 16000, 3000, {"made": "long wrapping paragraph in a fixed-width box"})
    s.TextAutoGrowHeight = True
    s.TextWordWrap = True
    s.String = ("This is a long paragraph that does not fit on one line of its box, so the reader has to "
                "wrap it at word boundaries onto several lines; the box is sixteen centimetres wide and "
                "grows downwards to hold the whole of it, which a reader of the file may or may not do.")
    return d.save(out_dir)


def annotate(out, stems):
    """Adds each shape's "made_as" to the POI dump, matching shapes in drawing order; where the
    counts differ, the slide gets the list as "made" instead."""
    for stem in stems:
        made_path = os.path.join(out, "decks", stem + ".made.json")
        poi_path = os.path.join(out, "poi", stem + ".json")
        if not os.path.exists(poi_path):
            continue
        with open(made_path, encoding="utf-8") as f:
            made = json.load(f)
        with open(poi_path, encoding="utf-8") as f:
            poi = json.load(f)
        for slide, m in zip(poi.get("slides") or [], made["slides"]):
            slide["made_title"] = m["title"]
            flat = []

            def walk(shapes):
                for s in shapes:
                    if s.get("children"):
                        walk(s["children"])
                    flat.append(s)
            walk(slide.get("shapes") or [])
            asked = [w for w in m["shapes"] if w.get("made") != "group"]
            leaves = [s for s in flat if not s.get("children")]
            if len(leaves) == len(asked):
                for s, w in zip(leaves, asked):
                    s["made_as"] = w
            else:
                slide["made"] = m["shapes"]
        with open(poi_path, "w", encoding="utf-8") as f:
            json.dump(poi, f, ensure_ascii=False)


DECKS = [("presets", deck_presets), ("gallery", deck_gallery), ("transforms", deck_transforms),
         ("freeforms", deck_freeforms), ("pens", deck_pens), ("text", deck_text)]


def main():
    ap = argparse.ArgumentParser(description="Write decks with LibreOffice (UNO), saved as PowerPoint 97, "
                                 "for drawing checks.")
    ap.add_argument("-o", "--out", default="/work/ref", help="reference directory (default /work/ref)")
    ap.add_argument("--deck", action="append", choices=[n for n, _ in DECKS],
                    help="write only this deck (may be given more than once; default: all)")
    ap.add_argument("--no-reference", action="store_true",
                    help="only write the decks; do not render or dump them")
    args = ap.parse_args()
    out = os.path.abspath(args.out)
    deck_dir = os.path.join(out, "decks")
    os.makedirs(deck_dir, exist_ok=True)

    office = Office()
    written = []
    try:
        for make in [m for n, m in DECKS if not args.deck or n in args.deck]:
            path = make(office, deck_dir)
            written.append(path)
            print("wrote", path, flush=True)
    finally:
        office.close()
    if args.no_reference:
        return
    r = subprocess.run([sys.executable, os.path.join(HERE, "make_reference.py"), "-o", out] + written)
    if r.returncode != 0:
        sys.exit(r.returncode)
    stems = [os.path.splitext(os.path.basename(p))[0] for p in written]
    annotate(out, stems)
    roundtrip(out, stems)


def roundtrip(out, stems):
    """Compares each deck as meant with LibreOffice's reading of its own .ppt and writes the
    pages that differ to decks/roundtrip.txt: there LibreOffice's pages are no fair reference."""
    lines = ["Pages of the generated decks where LibreOffice's rendering of the saved .ppt differs from",
             "its rendering of the deck before saving (tools/compare_pages.py; one renderer on both sides,",
             "so stricter than its defaults: score below 0.95 or a tile's colour difference over 0.1).",
             "On these pages compare with decks/<stem>.intended/ as well as with lo/<stem>/.", ""]
    for stem in stems:
        r = subprocess.run([sys.executable, os.path.join(HERE, "..", "compare_pages.py"), "--json",
                            "--threshold", "0.95", "--max-tile", "0.1",
                            os.path.join(out, "decks", stem + ".intended"), os.path.join(out, "lo", stem)],
                           stdout=subprocess.PIPE)
        try:
            pages = json.loads(r.stdout.decode("utf-8"))["pages"]
        except (ValueError, KeyError):
            lines.append("%s: comparison failed" % stem)
            continue
        with open(os.path.join(out, "decks", stem + ".made.json"), encoding="utf-8") as f:
            titles = {"slide-%03d.png" % m["slide"]: m["title"] for m in json.load(f)["slides"]}
        for p in pages:
            if p["page"].startswith("notes-"):
                continue
            if p["flagged"]:
                m = p.get("metrics") or {}
                lines.append("%-14s %-14s %-45s score %s, worst tile %s%s" % (
                    stem, p["page"], titles.get(p["page"], ""), m.get("score"), m.get("tile"),
                    " " + p["problem"] if p.get("problem") else ""))
    with open(os.path.join(out, "decks", "roundtrip.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
