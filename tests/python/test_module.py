# The Python module against the ppt97 tool: the same decks read through both give the same
# properties, pages, pictures, Markdown and drawn pages; failures are exceptions of their kind
# with the tool's messages; threads reading at once give what one thread gives.
import concurrent.futures
import json
import pathlib
import re
import shutil
import struct
import subprocess
import xml.etree.ElementTree as ElementTree
import zlib

import pytest

import ppt97
from conftest import TOOL, compared_decks, corpus_deck, run_tool, tool_json, tool_message


def without_size(page):
    d = page.as_dict()
    del d["size"]
    return d


def png_size(data):
    """Width and height from a PNG's header chunk, after checking the signature."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    assert data[12:16] == b"IHDR"
    return struct.unpack(">II", data[16:24])


def cut_stream(data):
    """The deck with its presentation stream's directory entry claiming two sectors more than
    its chain holds, as in a file cut inside that stream."""
    data = bytearray(data)
    name = "PowerPoint Document".encode("utf-16-le")
    at = data.find(name)
    while at % 128:
        at = data.find(name, at + 1)
    size = struct.unpack_from("<I", data, at + 120)[0]
    assert size >= 4096, "the stream must lie in the big sectors"
    struct.pack_into("<I", data, at + 120, (size + 511) // 512 * 512 + 1024)
    return bytes(data)


@pytest.mark.parametrize("path", compared_decks())
def test_path_and_bytes_read_alike(path):
    data = path.read_bytes()
    decks = [ppt97.open(str(path)), ppt97.open(path), ppt97.open(data), ppt97.open(bytearray(data)),
             ppt97.open(memoryview(data))]
    first = decks[0]
    assert first.file == str(path) and decks[2].file == "<bytes>"
    for deck in decks[1:]:
        assert deck.properties == first.properties
        assert [p.as_dict() for p in deck.pages] == [p.as_dict() for p in first.pages]
        assert [(p.kind, p.bytes) for p in deck.pictures] == [(p.kind, p.bytes) for p in first.pictures]
        assert deck.markdown() == first.markdown()


@pytest.mark.parametrize("path", compared_decks())
def test_pages_are_those_of_text_json(path):
    deck = ppt97.open(path)
    tool = tool_json("text", "--format", "json", path)
    assert [without_size(p) for p in deck.pages] == tool["pages"]
    for page, expected in zip(deck.pages, tool["pages"]):
        assert (page.kind, page.number, page.title, page.blocks, page.paragraphs) == (
            expected["kind"], expected["number"], expected["title"], expected["blocks"],
            expected["paragraphs"])
        assert page.slide == expected.get("slide")
        assert page.hyperlinks == expected.get("hyperlinks", [])
        assert page.tables == expected.get("tables", [])


@pytest.mark.parametrize("path", compared_decks())
def test_properties_and_page_sizes_are_those_of_info(path):
    deck = ppt97.open(path)
    info = tool_json("info", path)
    assert deck.properties == info["properties"]
    assert len(deck.pages) == len(info["pages"])
    for page, section in zip(deck.pages, info["pages"]):
        assert page.kind == ("notes" if section["notes"] else "slide")
        b, u = section["bounds"], section["units"]
        assert page.size == ((b["right"] - b["left"]) * 72 / u["x"], (b["bottom"] - b["top"]) * 72 / u["y"])


def test_a_deck_reads_as_its_author_wrote_it():
    deck = ppt97.open(corpus_deck("SampleShow.ppt"))
    assert deck.properties["title"] == "SlideShow Sample"
    assert deck.properties["author"] == "Nick Burch"
    assert [(p.kind, p.number, p.slide) for p in deck.pages] == [
        ("slide", 1, None), ("slide", 2, None), ("notes", 1, 1), ("notes", 2, 2)]
    first = deck.pages[0]
    assert first.size == (720.0, 540.0) and deck.pages[2].size == (540.0, 720.0)
    assert first.title == "Title of the first slide"
    assert first.blocks[0]["placeholder"] == "title"
    assert first.blocks[0]["runs"][0]["text"] == "Title of the first slide"
    bullets = [b for b in deck.pages[1].blocks if b["placeholder"] == "body"]
    assert bullets and all(b["bullet"] == "symbol" for b in bullets)
    assert deck.pages[2].paragraphs[0] == "I am the notes of the first slide"


@pytest.mark.parametrize("path", compared_decks())
def test_pictures_are_the_files_of_the_pictures_command(path, tmp_path):
    deck = ppt97.open(path)
    lines = run_tool("pictures", "-o", tmp_path, path).stdout.splitlines()
    written = [json.loads(line) for line in lines]
    assert [(p.number, p.kind, p.used) for p in deck.pictures] == [
        (w["picture"], w["kind"], w["used"]) for w in written]
    for picture, w in zip(deck.pictures, written):
        expected = pathlib.Path(w["path"]).read_bytes() if w["path"] else b""
        assert picture.bytes == expected, f"picture {picture.number}"


def test_a_deck_with_pictures_of_every_kind():
    deck = ppt97.open(corpus_deck("pictures.ppt"))
    kinds = [p.kind for p in deck.pictures]
    assert kinds == ["jpeg", "png", "wmf", "pict", "emf"]
    jpeg, png = deck.pictures[0].bytes, deck.pictures[1].bytes
    assert jpeg[:3] == b"\xff\xd8\xff" and png[:8] == b"\x89PNG\r\n\x1a\n"
    assert [p.extension for p in deck.pictures] == ["jpg", "png", "wmf", "pict", "emf"]


@pytest.mark.parametrize("path", compared_decks())
def test_markdown_is_that_of_text_markdown(path):
    assert ppt97.open(path).markdown() == run_tool("text", "--format", "markdown", path).stdout


@pytest.mark.parametrize("format", ["png", "svg"])
def test_a_page_renders_as_the_tool_renders_it(sample, format):
    if not TOOL:
        pytest.skip("PPT97_TOOL is not set")
    deck = ppt97.open(sample)
    drawn = deck.pages[0].render(format)
    tool = subprocess.run([TOOL, "render", "--format", format, "--pages", "1",
                           "-o", "-", str(sample)], capture_output=True, timeout=300)
    assert tool.returncode == 0, tool.stderr
    if format == "svg":
        # Cairo numbers the surfaces and glyphs of an SVG file by counters of the process.
        drawn, expected = (re.sub(rb'(id="|#)([A-Za-z_-]+)[0-9][0-9-]*', rb"\1\2N", s)
                           for s in (drawn, tool.stdout))
        assert drawn == expected
    else:
        assert drawn == tool.stdout


def test_rendered_pages_parse(sample):
    deck = ppt97.open(sample)
    slide = deck.pages[0]
    width, height = slide.size
    # PNG: the page's points at the resolution asked, or the width asked.
    assert png_size(slide.render()) == (round(width * 96 / 72), round(height * 96 / 72))
    assert png_size(slide.render("png", dpi=48)) == (round(width * 48 / 72), round(height * 48 / 72))
    assert png_size(slide.render(width=200))[0] == 200
    root = ElementTree.fromstring(slide.render("svg"))
    assert root.tag == "{http://www.w3.org/2000/svg}svg"
    assert root.get("width").startswith(f"{width:g}")
    pdf = slide.render("pdf")
    assert pdf.startswith(b"%PDF-") and pdf.rstrip().endswith(b"%%EOF")
    if shutil.which("pdfinfo"):
        info = subprocess.run(["pdfinfo", "-"], input=pdf, capture_output=True, timeout=60)
        assert re.search(rb"^Pages: +1$", info.stdout, re.M), info.stdout


def test_a_notes_page_renders_on_its_own_size():
    deck = ppt97.open(corpus_deck("SampleShow.ppt"))
    notes = deck.pages[2]
    assert notes.kind == "notes"
    width, height = notes.size
    assert png_size(notes.render()) == (round(width * 96 / 72), round(height * 96 / 72))
    pdf = notes.render("pdf")
    assert pdf.startswith(b"%PDF-")
    # The notes page, not its slide: it is taller than wide.
    assert height > width


@pytest.mark.parametrize("kwargs", [{"format": "gif"}, {"dpi": 0}, {"dpi": 5000},
                                    {"format": "svg", "width": 100}, {"width": 0},
                                    {"height": 20000}])
def test_render_refuses_what_the_tool_refuses(sample, kwargs):
    with pytest.raises(ValueError):
        ppt97.open(sample).pages[0].render(**kwargs)


def test_failures_are_exceptions_of_their_kind_with_the_tools_message(sample, tmp_path):
    text = tmp_path / "notes.ppt"
    text.write_text("not a presentation\n")
    missing = tmp_path / "missing.ppt"
    cut = tmp_path / "cut.ppt"
    cut.write_bytes(cut_stream(sample.read_bytes()))
    cases = [
        (text, ppt97.UnreadableError, ppt97.UnreadableError),
        (missing, ppt97.NotFoundError, FileNotFoundError),
        (cut, ppt97.DamagedError, ppt97.DamagedError),
    ]
    try:
        cases.append((corpus_deck("Password_Protected-hello.ppt"), ppt97.EncryptedError,
                      ppt97.RefusedError))
    except pytest.skip.Exception:
        pass
    for path, kind, also in cases:
        with pytest.raises(kind) as caught:
            ppt97.open(path)
        assert isinstance(caught.value, also) and isinstance(caught.value, ppt97.Error)
        assert str(caught.value) == tool_message("text", path)


def test_a_damaged_deck_keeps_what_was_read(sample):
    with pytest.raises(ppt97.DamagedError) as caught:
        ppt97.open(cut_stream(sample.read_bytes()))
    assert str(caught.value).startswith('damaged: the stream "PowerPoint Document" ends early')
    deck = caught.value.deck
    assert isinstance(deck, ppt97.Deck) and deck.file == "<bytes>"
    assert deck.pages, "the pages before the damage"


def test_bytes_that_are_no_deck(tmp_path):
    for data in [b"", b"not a deck", zlib.compress(b"x" * 1000)]:
        with pytest.raises(ppt97.UnreadableError) as caught:
            ppt97.open(data)
        assert str(caught.value).startswith("cannot be read as a compound document: ")
    with pytest.raises(TypeError):
        ppt97.open(42)
    with pytest.raises(ValueError):
        ppt97.open(str(tmp_path / "deck.ppt") + "\0.txt")


def deck_summary(path):
    deck = ppt97.open(path)
    return ([p.as_dict() for p in deck.pages], deck.markdown(), deck.pages[0].render(dpi=24))


def test_threads_read_and_draw_as_one_thread_does():
    paths = [p.values[0] for p in compared_decks()] * 3
    alone = {path: deck_summary(path) for path in set(paths)}
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        together = list(pool.map(deck_summary, paths))
    for path, result in zip(paths, together):
        assert result == alone[path], path
