#!/usr/bin/python3
"""Tests of tools/compare_pages.py and tools/compare_text.py, run through their command lines on
small pages and documents made here. The page tests need numpy and Pillow and are skipped
without them.

    /usr/bin/python3 -m unittest tests/tools/test_compare_tools.py
"""

import hashlib
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

try:
    import numpy  # noqa: F401
    from PIL import Image, ImageDraw
    HAVE_IMAGING = True
except ImportError:
    HAVE_IMAGING = False


def run(tool, *args):
    r = subprocess.run([sys.executable, os.path.join(TOOLS, tool)] + [str(a) for a in args],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


def page(path, shapes, size=(480, 360), background="white"):
    """A page with filled rectangles: (x0, y0, x1, y1, fill) in a 480 x 360 frame, scaled to size."""
    img = Image.new("RGB", size, background)
    d = ImageDraw.Draw(img)
    sx, sy = size[0] / 480.0, size[1] / 360.0
    for x0, y0, x1, y1, fill in shapes:
        d.rectangle([x0 * sx, y0 * sy, x1 * sx, y1 * sy], fill=fill, outline="black", width=max(1, int(2 * sx)))
    img.save(path)
    return path


SCENE = [(40, 40, 200, 150, (200, 60, 40)), (260, 60, 440, 300, (40, 90, 200)), (60, 200, 140, 330, (30, 160, 60))]


@unittest.skipUnless(HAVE_IMAGING, "numpy and Pillow are needed (python3-numpy python3-pil)")
class ComparePages(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def compare(self, ours, theirs, *opts):
        rc, out, err = run("compare_pages.py", "--json", ours, theirs, *opts)
        self.assertIn(rc, (0, 1), err)
        return rc, json.loads(out)["pages"]

    def p(self, name, shapes, **kw):
        return page(os.path.join(self.d, name), shapes, **kw)

    def test_scores_of_page_pairs(self):
        # (case, ours' shapes, ours' size, options, expect flagged, bound checked)
        moved = [(x0 + 2, y0 + 1, x1 + 2, y1 + 1, f) for x0, y0, x1, y1, f in SCENE]
        elsewhere = [(x0, y0 + 170, x1, y1 + 170, f) for x0, y0, x1, y1, f in SCENE[:1]] + SCENE[1:2]
        recoloured = SCENE[:2] + [SCENE[2][:4] + ((230, 200, 20),)]
        cases = [
            ("same page", SCENE, (480, 360), [], False, lambda m: m["score"] == 1.0),
            ("shifted 2 px", moved, (480, 360), [], False, lambda m: m["ink"] > 0.97 and m["edges"] > 0.97),
            ("shifted 2 px, no tolerance", moved, (480, 360), ["--shift", "0"], True, lambda m: m["score"] < 0.8),
            ("ours at twice the size", SCENE, (960, 720), [], False, lambda m: m["score"] > 0.95),
            ("a shape elsewhere", elsewhere, (480, 360), [], True, lambda m: m["score"] < 0.8),
            # Same outlines, one fill wrong: only the worst tile sees it.
            ("one fill wrong", recoloured, (480, 360), [], True,
             lambda m: m["score"] > 0.95 and m["colour"] < 0.1 and m["tile"] > 0.25),
        ]
        theirs = self.p("theirs.png", SCENE)
        for name, shapes, size, opts, flagged, check in cases:
            with self.subTest(name):
                ours = self.p("ours.png", shapes, size=size)
                rc, pages = self.compare(ours, theirs, *opts)
                self.assertEqual(pages[0]["flagged"], flagged, pages[0])
                self.assertEqual(rc, 1 if flagged else 0)
                self.assertTrue(check(pages[0]["metrics"]), pages[0]["metrics"])

    def test_blank_pages_agree_and_background_colour_is_not_ink(self):
        ours = self.p("ours.png", [], background=(20, 40, 90))
        theirs = self.p("theirs.png", [], background=(20, 40, 90))
        rc, pages = self.compare(ours, theirs)
        self.assertEqual((rc, pages[0]["metrics"]["ink"]), (0, 1.0))

    def test_directories_pair_pages_by_name_and_report_missing_ones(self):
        ours, theirs, report = (os.path.join(self.d, n) for n in ("ours", "theirs", "report"))
        for d in (ours, theirs):
            os.mkdir(d)
        page(os.path.join(ours, "slide-001.png"), SCENE)
        page(os.path.join(theirs, "slide-001.png"), SCENE)
        page(os.path.join(ours, "slide-002.png"), SCENE)
        page(os.path.join(theirs, "notes-001.png"), SCENE)
        page(os.path.join(ours, "unrelated.png"), SCENE)
        rc, pages = self.compare(ours, theirs, "--html", report)
        self.assertEqual(rc, 1)
        self.assertEqual([(p["page"], p["flagged"], p.get("problem")) for p in pages],
                         [("slide-001.png", False, None), ("slide-002.png", True, "missing in theirs"),
                          ("notes-001.png", True, "missing in ours")])
        with open(os.path.join(report, "index.html"), encoding="utf-8") as f:
            html = f.read()
        self.assertIn("diff/slide-001.png", html)
        self.assertTrue(os.path.exists(os.path.join(report, "diff", "slide-001.png")))

    def test_text_mask_blanks_the_boxes_of_shapes_with_text(self):
        # The pages differ only inside the first shape, which POI says carries text.
        theirs = self.p("slide-001.png", SCENE)
        ours = self.p("ours.png", [SCENE[0][:4] + ((250, 250, 250),)] + SCENE[1:])
        poi = os.path.join(self.d, "poi.json")
        with open(poi, "w") as f:
            # 480 x 360 px at 96 dpi is 360 x 270 points.
            json.dump({"slide_size": {"width": 360, "height": 270},
                       "slides": [{"index": 1, "shapes": [
                           {"anchor": [30, 30, 120, 82.5], "text": "Title"},
                           {"anchor": [195, 45, 135, 180]}]}]}, f)
        _, plain = self.compare(ours, theirs)
        _, masked = self.compare(ours, theirs, "--text-mask", poi)
        self.assertTrue(plain[0]["flagged"])
        self.assertFalse(masked[0]["flagged"], masked[0])

    def test_unreadable_image_is_an_error(self):
        bad = os.path.join(self.d, "bad.png")
        with open(bad, "wb") as f:
            f.write(b"not a png")
        rc, _, _ = run("compare_pages.py", bad, self.p("theirs.png", SCENE))
        self.assertEqual(rc, 2)
        rc, _, err = run("compare_pages.py", os.path.join(self.d, "nothing.png"), bad)
        self.assertEqual(rc, 2)


class CompareText(unittest.TestCase):
    POI = {
        "slide_size": {"width": 720, "height": 540},
        "slides": [
            {"index": 1, "paragraphs": ["Café prices", "They’re up (10%)"], "notes": ["", "Say it twice"],
             "hyperlinks": [{"text": "the site\n", "address": "http://example.org/"}]},
            {"index": 2, "paragraphs": ["Second slide"], "notes": None, "hyperlinks": []},
        ],
        "pictures": [
            {"index": 1, "type": "jpeg", "md5": hashlib.md5(b"jpeg one").hexdigest(), "size": 8},
            {"index": 2, "type": "png", "md5": hashlib.md5(b"png two").hexdigest(), "size": 7},
            {"index": 3, "type": "wmf", "md5": "0" * 32, "size": 100},
        ],
    }
    GOOD = [{"kind": "slide", "number": 1, "paragraphs": ["CAFE\u0301 PRICES!", "theyre... no: they’re UP 10"],
             "hyperlinks": [{"text": "The site", "address": " http://example.org/"}]},
            {"kind": "notes", "number": 1, "paragraphs": ["say it", "twice."]},
            {"kind": "slide", "number": 2, "paragraphs": ["second", "slide"]}]

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name
        self.poi = self.write("poi.json", self.POI)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, data):
        path = os.path.join(self.d, name)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False)
        return path

    def compare(self, pages, *opts):
        ours = self.write("ours.json", {"file": "x.ppt", "pages": pages})
        rc, out, err = run("compare_text.py", "--json", ours, self.poi, *opts)
        self.assertIn(rc, (0, 1), err)
        return rc, json.loads(out)

    def test_words_match_ignoring_case_composition_and_punctuation(self):
        rc, r = self.compare(self.GOOD)
        self.assertEqual(rc, 0, r)
        self.assertTrue(all(x["pass"] for k in ("text", "notes", "hyperlinks") for x in r[k]))

    def test_what_is_missing_is_reported_per_slide(self):
        cases = [
            ("a word missing", 0, {"paragraphs": ["Café", "They’re up 10"]}, "text", ["prices"]),
            ("the notes page missing", 1, None, "notes", ["it", "say", "twice"]),
            ("link text differs", 0, {"hyperlinks": [{"text": "a site", "address": "http://example.org/"}]},
             "hyperlinks", [{"address": "http://example.org/", "text": "the site\n"}]),
            ("link address differs", 0, {"hyperlinks": [{"text": "the site", "address": "http://example.com/"}]},
             "hyperlinks", [{"address": "http://example.org/", "text": "the site\n"}]),
        ]
        for name, index, change, check, missing in cases:
            with self.subTest(name):
                pages = json.loads(json.dumps(self.GOOD))
                if change is None:
                    del pages[index]
                else:
                    pages[index].update(change)
                rc, r = self.compare(pages)
                self.assertEqual(rc, 1)
                first = r[check][0]
                self.assertFalse(first["pass"])
                self.assertEqual(first["missing"], missing)
                self.assertTrue(all(x["pass"] for x in r["text"][1:]))

    def test_a_link_without_address_targets_its_label(self):
        # POI gives no address for a link of only a friendly name; ours targets that name.
        poi = json.loads(json.dumps(self.POI))
        poi["slides"][0]["hyperlinks"] = [{"text": "mail us", "address": None, "label": "mailto:a@b.org"}]
        self.poi = self.write("poi.json", poi)
        for address, rc_wanted in (("mailto:a@b.org", 0), ("http://example.org/", 1)):
            with self.subTest(address):
                pages = json.loads(json.dumps(self.GOOD))
                pages[0]["hyperlinks"] = [{"text": "mail us", "address": address}]
                rc, _ = self.compare(pages)
                self.assertEqual(rc, rc_wanted)

    def test_pictures_are_matched_by_md5(self):
        pics = os.path.join(self.d, "pictures")
        os.mkdir(pics)
        for name, data in (("picture-001.jpg", b"jpeg one"), ("picture-005.png", b"png two"),
                           ("picture-006.png", b"extra")):
            with open(os.path.join(pics, name), "wb") as f:
                f.write(data)
        rc, r = self.compare(self.GOOD, "--pictures", pics)
        self.assertEqual(rc, 0)
        self.assertEqual([(p["index"], p["pass"], p.get("note")) for p in r["pictures"]],
                         [(1, True, None), (2, True, "same data under another number")])
        self.assertEqual(r["extra_pictures"], ["picture-006.png"])
        os.remove(os.path.join(pics, "picture-005.png"))
        rc, r = self.compare(self.GOOD, "--pictures", pics)
        self.assertEqual((rc, r["pictures"][1]["pass"]), (1, False))

    def test_unusable_inputs_are_errors(self):
        ours = self.write("ours.json", {"file": "x.ppt", "pages": self.GOOD})
        failed = self.write("failed.json", {"file": "x.ppt", "error": "EncryptedPowerPointFileException"})
        broken = os.path.join(self.d, "broken.json")
        with open(broken, "w") as f:
            f.write("{")
        for name, args in (("POI could not read the deck", [ours, failed]), ("not JSON", [broken, self.poi]),
                           ("no pages", [self.poi, self.poi]),
                           ("no picture directory", [ours, self.poi, "--pictures", os.path.join(self.d, "none")])):
            with self.subTest(name):
                rc, _, err = run("compare_text.py", *args)
                self.assertEqual(rc, 2)
                self.assertTrue(err.startswith("compare_text.py: "), err)


if __name__ == "__main__":
    unittest.main()
