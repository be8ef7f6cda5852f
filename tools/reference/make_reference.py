#!/usr/bin/python3
"""Regenerates reference data for .ppt decks from two independent readers.

For every deck (default: every *.ppt of the corpus) it writes, under OUT (default /work/ref):
  lo/<stem>.pdf              LibreOffice Impress's PDF export of the deck (hidden slides included)
  lo/<stem>/slide-001.png    that PDF's pages at 96 dpi, named as `ppt97 render` names its pages
  lo/<stem>.notes.pdf, lo/<stem>/notes-001.png   the same for the notes pages (one per slide)
  lo/<stem>.notext.pdf, lo/<stem>/notext/slide-001.png   the slides with all text invisible
                             (lo_notext.py), for pages drawn without their text
  poi/<stem>.json            what Apache POI's HSLF reader sees (PoiDump.java): per slide its
                             paragraphs, notes, hyperlinks, master and shapes; slide size,
                             masters and the picture store with md5s
  poi/<stem>/picture-001.jpg ...   each picture's data as POI returns it
  log/<stem>.lo.txt, log/<stem>.poi.txt   each tool's messages
  manifest.json              per deck: status of each tool, page and slide counts, reason of failure
  README.txt                 what is where and which decks failed in which tool

Each tool runs per deck in its own process with a time limit, so a damaged deck that makes a
reader hang or crash costs only its own entry. The readers are only run, never linked: nothing
in the build or tests needs them.

Needs (Debian): libreoffice-impress-nogui python3-uno poppler-utils libapache-poi-java
default-jdk-headless; run with /usr/bin/python3.

Usage:
  tools/reference/make_reference.py [-o OUT] [--only lo|poi] [-j N] [--timeout S] [DECK.ppt ...]
"""

import argparse
import concurrent.futures
import datetime
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
POI_JARS = "/usr/share/java"
POI_COMPILE_CP = ":".join(os.path.join(POI_JARS, j) for j in ("poi.jar", "poi-scratchpad.jar"))
# The python that has LibreOffice's UNO bindings (python3-uno belongs to Debian's python).
UNO_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
LO_PDF_FILTER = 'pdf:impress_pdf_Export:{"ExportHiddenSlides":{"type":"boolean","value":"true"}}'
LO_NOTES_FILTER = ('pdf:impress_pdf_Export:{"ExportHiddenSlides":{"type":"boolean","value":"true"},'
                   '"ExportNotesPages":{"type":"boolean","value":"true"},'
                   '"ExportOnlyNotesPages":{"type":"boolean","value":"true"}}')


def default_corpus():
    env = os.environ.get("PPT97_CORPUS")
    if env:
        return env
    return os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "corpus", "poi"))


def run_limited(cmd, timeout, log_path, cwd=None, env=None):
    """Runs cmd in its own process group; on timeout the whole group is killed.
    Returns (status, returncode, output) with status 'ok', 'timeout' or 'error'."""
    try:
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                cwd=cwd, env=env, start_new_session=True)
    except OSError as e:
        return "error", None, str(e)
    try:
        out, _ = proc.communicate(timeout=timeout)
        status = "ok"
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        out, _ = proc.communicate()
        status = "timeout"
    text = out.decode("utf-8", "replace")
    with open(log_path, "w", encoding="utf-8") as f:
        f.write("$ " + " ".join(cmd) + "\n" + text + "\nexit: %s (%s)\n" % (proc.returncode, status))
    return status, proc.returncode, text


def last_lines(text, n=3):
    lines = [l for l in text.splitlines()
             if l.strip() and "javaldx" not in l and "log4j" not in l.lower()]
    return " | ".join(lines[-n:])[:400]


class LibreOffice:
    """One LibreOffice user profile per worker thread, so conversions can run side by side."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.local = threading.local()
        self.count = 0
        self.lock = threading.Lock()

    def profile(self):
        if not hasattr(self.local, "dir"):
            with self.lock:
                self.count += 1
                self.local.dir = os.path.join(self.workdir, "profile-%d" % self.count)
        return "file://" + self.local.dir

    def export(self, src, tmp, filt, timeout, log):
        """One PDF export of src into tmp; returns (status, reason, pdf path)."""
        for f in glob.glob(os.path.join(tmp, "*.pdf")):
            os.remove(f)
        cmd = ["soffice", "-env:UserInstallation=" + self.profile(), "--headless", "--norestore",
               "--convert-to", filt, "--outdir", tmp, src]
        status, rc, text = run_limited(cmd, timeout, log, cwd=tmp)
        pdf = os.path.splitext(src)[0] + ".pdf"
        if status == "timeout":
            return "timeout", "timed out after %ds" % timeout, None
        if status != "ok" or not os.path.exists(pdf):
            return "error", "no PDF written: " + last_lines(text), None
        return "ok", None, pdf

    def notext(self, src, stem, out, png_dir, timeout):
        """The slides once more with their text made invisible (lo_notext.py, through UNO)."""
        pdf = os.path.join(out, "lo", stem + ".notext.pdf")
        pages_dir = os.path.join(png_dir, "notext")
        status, rc, text = run_limited([UNO_PYTHON, os.path.join(HERE, "lo_notext.py"), src, pdf], timeout,
                                       os.path.join(out, "log", stem + ".lo.notext.txt"))
        if status != "ok" or rc != 0 or not os.path.exists(pdf):
            if os.path.exists(pdf):
                os.remove(pdf)
            return {"notext_status": "timeout" if status == "timeout" else "error",
                    "notext_reason": "timed out after %ds" % timeout if status == "timeout" else last_lines(text, 1)}
        os.makedirs(pages_dir)
        prefix = os.path.join(pages_dir, "page")
        pstatus, prc, ptext = run_limited(["pdftoppm", "-r", "96", "-png", pdf, prefix], timeout,
                                          os.path.join(out, "log", stem + ".pdftoppm.notext.txt"))
        pages = sorted(glob.glob(prefix + "-*.png"), key=lambda p: int(p.rsplit("-", 1)[1][:-4]))
        for i, p in enumerate(pages, 1):
            os.rename(p, os.path.join(pages_dir, "slide-%03d.png" % i))
        if pstatus != "ok" or prc != 0:
            return {"notext_status": "error", "notext_reason": "pdftoppm failed: " + last_lines(ptext)}
        return {"notext_status": "ok", "notext_pages": len(pages)}

    def convert(self, deck, stem, out, timeout):
        lo_dir = os.path.join(out, "lo")
        png_dir = os.path.join(lo_dir, stem)
        for old in (os.path.join(lo_dir, stem + ".pdf"), os.path.join(lo_dir, stem + ".notes.pdf"),
                    os.path.join(lo_dir, stem + ".notext.pdf")):
            if os.path.exists(old):
                os.remove(old)
        shutil.rmtree(png_dir, ignore_errors=True)
        tmp = tempfile.mkdtemp(prefix="conv-", dir=self.workdir)
        try:
            # LibreOffice names its output after the input's base name; convert a copy with the
            # stem as name so that odd file names cannot change where the result lands.
            src = os.path.join(tmp, stem + ".ppt")
            shutil.copyfile(deck, src)
            result = {}
            for kind, filt, suffix in (("slide", LO_PDF_FILTER, ".pdf"), ("notes", LO_NOTES_FILTER, ".notes.pdf")):
                status, reason, pdf_tmp = self.export(src, tmp, filt, timeout,
                                                      os.path.join(out, "log", stem + ".lo%s.txt" % suffix[:-4]))
                key = "status" if kind == "slide" else "notes_status"
                result[key] = status
                if status != "ok":
                    result["reason" if kind == "slide" else "notes_reason"] = reason
                    if kind == "slide":
                        return result
                    continue
                pdf = os.path.join(lo_dir, stem + suffix)
                shutil.move(pdf_tmp, pdf)
                os.makedirs(png_dir, exist_ok=True)
                prefix = os.path.join(png_dir, "page")
                pstatus, prc, ptext = run_limited(["pdftoppm", "-r", "96", "-png", pdf, prefix], timeout,
                                                  os.path.join(out, "log", stem + ".pdftoppm%s.txt" % suffix[:-4]))
                pages = sorted(glob.glob(prefix + "-*.png"), key=lambda p: int(p.rsplit("-", 1)[1][:-4]))
                for i, p in enumerate(pages, 1):
                    os.rename(p, os.path.join(png_dir, "%s-%03d.png" % (kind, i)))
                result["pages" if kind == "slide" else "notes_pages"] = len(pages)
                if pstatus != "ok" or prc != 0:
                    result[key] = "error"
                    result["reason" if kind == "slide" else "notes_reason"] = "pdftoppm failed: " + last_lines(ptext)
            result.update(self.notext(src, stem, out, png_dir, timeout))
            return result
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


def build_poi(workdir):
    classes = os.path.join(workdir, "poi-classes")
    os.makedirs(classes, exist_ok=True)
    cmd = ["javac", "-nowarn", "-d", classes, "-cp", POI_COMPILE_CP, os.path.join(HERE, "PoiDump.java")]
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.exit("javac failed:\n" + r.stdout.decode("utf-8", "replace"))
    return classes


def poi_dump(classes, deck, stem, out, timeout):
    dest = os.path.join(out, "poi", stem + ".json")
    tmp = dest + ".part"
    log = os.path.join(out, "log", stem + ".poi.txt")
    pic_dir = os.path.join(out, "poi", stem)
    shutil.rmtree(pic_dir, ignore_errors=True)
    cmd = ["java", "-Xmx1g", "-Djava.awt.headless=true", "-cp", classes + ":" + POI_JARS + "/*",
           "PoiDump", deck, tmp, pic_dir]
    status, rc, text = run_limited(cmd, timeout, log)
    if os.path.exists(dest):
        os.remove(dest)
    if status != "ok" or rc != 0 or not os.path.exists(tmp):
        if os.path.exists(tmp):
            os.remove(tmp)
        reason = "timed out after %ds" % timeout if status == "timeout" else last_lines(text)
        return {"status": "timeout" if status == "timeout" else "error", "reason": reason}
    os.rename(tmp, dest)
    with open(dest, encoding="utf-8") as f:
        data = json.load(f)
    result = {"status": "ok", "slides": len(data.get("slides", [])),
              "pictures": len(data.get("pictures", []))}
    if "error" in data:
        result["status"] = "error"
        result["reason"] = data["error"][:400]
    elif data.get("errors"):
        result["status"] = "partial"
        result["reason"] = "; ".join(data["errors"])[:400]
    return result


README_HEAD = """Reference data from independent readers of .ppt decks
=====================================================

Made by tools/reference/make_reference.py (and the generated decks by
tools/reference/make_decks.py); regenerate rather than edit. Not under version control.

  lo/<stem>.pdf             LibreOffice {lo} PDF export (impress_pdf_Export, hidden slides included)
  lo/<stem>/slide-NNN.png   its pages at 96 dpi (pdftoppm), named as `ppt97 render` names pages
  lo/<stem>.notes.pdf       the notes pages (LibreOffice writes one for every slide, with or
  lo/<stem>/notes-NNN.png   without notes), and their pages at 96 dpi
  lo/<stem>/notext/slide-NNN.png   the slides with every text invisible (characters transparent,
                            bullets off, frames unchanged): compare pages drawn without text here
  poi/<stem>.json           Apache POI HSLF {poi} (tools/reference/PoiDump.java):
                              slide_size (points), masters {{slide, title}}, slides[]: index (slide
                              order), number, hidden, master {{kind, index}}, title (of the title
                              placeholder, null: none), paragraphs (text shapes
                              walked in z-order, groups and table cells included), notes (null: no
                              notes page), hyperlinks [{{on, text, address, label}}], shapes [{{id,
                              type (shape type number), anchor (points), rotation, flips, text,
                              children}}]; pictures[]: index (1-based, the store's order), type
                              (jpeg/png/dib/wmf/emf/pict), size and md5 of the data POI returns
                              (wmf/emf/pict: decompressed; POI puts a placeable header before a wmf
                              and 512 zero bytes before a pict)
  poi/<stem>/picture-NNN.ext  that data, one file per picture of the store (jpg png dib wmf emf pict)
  decks/<stem>.ppt          decks written by LibreOffice through UNO and saved as PowerPoint 97,
                            for drawing checks; they are dumped and rendered like the corpus, and
                            in their poi/<stem>.json each shape has "made_as" (what was asked for;
                            "expected_type" for presets) and each slide "made_title"
  decks/<stem>.made.json    what each shape of those decks was made as, per slide in drawing order
  decks/<stem>.intended/    those decks as LibreOffice drew them before saving (slide-NNN.png)
  decks/roundtrip.txt       pages where LibreOffice's reading of its own .ppt differs from that
  log/                      each tool's messages per deck
  manifest.json             per deck: status of each tool, page/slide counts, reason

Status per deck: ok; partial (POI read the deck but some part threw; see "errors" in the json);
error (the tool could not read the deck); timeout (killed after the time limit). LibreOffice
gives no reason beyond "source file could not be loaded". A deck without slides still gives
LibreOffice one blank page.
"""


def write_readme(out, manifest):
    def version(cmd):
        try:
            r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
            return r.stdout.decode("utf-8", "replace").strip().splitlines()[0]
        except Exception:
            return "?"
    lo = version(["soffice", "--version"]).replace("LibreOffice ", "")
    lo = lo.split(" ")[0] if lo else "?"
    poi = "?"
    for m in manifest.values():
        if m.get("poi_reader"):
            poi = m["poi_reader"].replace("Apache POI HSLF ", "")
            break
    lines = [README_HEAD.format(lo=lo, poi=poi)]
    lines.append("Decks: %d; generated %s UTC\n" % (len(manifest),
                 datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M")))
    for tool in ("lo", "poi"):
        bad = [(s, m[tool]) for s, m in sorted(manifest.items())
               if tool in m and m[tool]["status"] != "ok"]
        name = {"lo": "LibreOffice", "poi": "POI"}[tool]
        lines.append("%s: %d ok, %d not ok" % (name, sum(1 for m in manifest.values()
                     if tool in m and m[tool]["status"] == "ok"), len(bad)))
        for s, r in bad:
            lines.append("  %-40s %-8s %s" % (s, r["status"], r.get("reason", "")))
        if tool == "lo":
            for s, m in sorted(manifest.items()):
                r = m.get("lo", {})
                if r.get("status") == "ok" and r.get("notes_status", "ok") != "ok":
                    lines.append("  %-40s notes pages: %s %s" % (s, r.get("notes_status"), r.get("notes_reason", "")))
                if r.get("status") == "ok" and r.get("notext_status", "ok") != "ok":
                    lines.append("  %-40s pages without text: %s %s" % (s, r.get("notext_status"),
                                                                      r.get("notext_reason", "")))
        lines.append("")
    mism = [(s, m["lo"].get("pages"), m["poi"].get("slides")) for s, m in sorted(manifest.items())
            if "lo" in m and "poi" in m and m["lo"]["status"] == "ok"
            and m["poi"]["status"] in ("ok", "partial") and m["lo"].get("pages") != m["poi"].get("slides")]
    lines.append("Decks where LibreOffice's page count differs from POI's slide count: %d" % len(mism))
    for s, p, n in mism:
        lines.append("  %-40s LibreOffice %s pages, POI %s slides" % (s, p, n))
    with open(os.path.join(out, "README.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    ap = argparse.ArgumentParser(description="Regenerate LibreOffice and POI reference data for .ppt decks.")
    ap.add_argument("decks", nargs="*", help="decks to process (default: every *.ppt of the corpus, "
                    "$PPT97_CORPUS or ../shared/corpus/poi)")
    ap.add_argument("-o", "--out", default="/work/ref", help="output directory (default /work/ref)")
    ap.add_argument("--only", choices=("lo", "poi"), help="run one tool only")
    ap.add_argument("-j", "--jobs", type=int, default=4, help="decks processed at once (default 4, at most 6)")
    ap.add_argument("--timeout", type=int, default=120, help="seconds per deck and tool (default 120)")
    args = ap.parse_args()

    decks = args.decks or sorted(glob.glob(os.path.join(default_corpus(), "*.ppt")))
    if not decks:
        sys.exit("no decks found (corpus: %s)" % default_corpus())
    missing = [d for d in decks if not os.path.isfile(d)]
    if missing:
        sys.exit("not a file: " + ", ".join(missing))
    stems = {}
    for d in decks:
        stem = os.path.splitext(os.path.basename(d))[0]
        if stem in stems:
            sys.exit("two decks share the name %s: %s and %s" % (stem, stems[stem], d))
        stems[stem] = os.path.abspath(d)
    tools = [args.only] if args.only else ["lo", "poi"]
    for t, exe in (("lo", "soffice"), ("lo", "pdftoppm"), ("poi", "java"), ("poi", "javac")):
        if t in tools and not shutil.which(exe):
            sys.exit("%s not found; install libreoffice-impress-nogui poppler-utils "
                     "libapache-poi-java default-jdk-headless" % exe)

    out = os.path.abspath(args.out)
    for sub in ("lo", "poi", "log"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    manifest_path = os.path.join(out, "manifest.json")
    manifest = {}
    if os.path.exists(manifest_path):
        with open(manifest_path, encoding="utf-8") as f:
            manifest = json.load(f)

    workdir = tempfile.mkdtemp(prefix="ppt97-ref-")
    try:
        classes = build_poi(workdir) if "poi" in tools else None
        lo = LibreOffice(workdir)

        def one(stem):
            deck = stems[stem]
            entry = {"deck": deck}
            if "lo" in tools:
                entry["lo"] = lo.convert(deck, stem, out, args.timeout)
            if "poi" in tools:
                entry["poi"] = poi_dump(classes, deck, stem, out, args.timeout)
                try:
                    with open(os.path.join(out, "poi", stem + ".json"), encoding="utf-8") as f:
                        entry["poi_reader"] = json.load(f).get("reader")
                except (OSError, ValueError):
                    pass
            return stem, entry

        jobs = max(1, min(args.jobs, 6))
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for stem, entry in pool.map(one, sorted(stems)):
                old = manifest.get(stem, {})
                old.update(entry)
                manifest[stem] = old
                print("%-45s %s" % (stem[:45], "  ".join("%s=%s" % (t, entry[t]["status"]) for t in tools)),
                      flush=True)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    with open(manifest_path, "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
    write_readme(out, manifest)
    print("wrote %s" % out)


if __name__ == "__main__":
    main()
