# What the tests of the Python module share: the ppt97 tool to compare with, the sample deck
# the build makes, and the corpus of real decks (PPT97_CORPUS; its tests are skipped without it).
import json
import os
import pathlib
import subprocess

import pytest

TOOL = os.environ.get("PPT97_TOOL")
SAMPLE = os.environ.get("PPT97_SAMPLE")
CORPUS = os.environ.get("PPT97_CORPUS")
EXAMPLES = os.environ.get("PPT97_EXAMPLES",
                          str(pathlib.Path(__file__).resolve().parents[2] / "python" / "examples"))

# Corpus decks with titles, lists, tables, links, notes, pictures, other scripts.
CORPUS_DECKS = ["SampleShow.ppt", "WithLinks.ppt", "table_test.ppt", "bullets.ppt", "numbers.ppt",
                "pictures.ppt", "54880_chinese.ppt", "backgrounds.ppt"]


def corpus_dir():
    if not CORPUS:
        pytest.skip("PPT97_CORPUS is not set")
    path = pathlib.Path(CORPUS)
    if not path.is_dir():
        pytest.fail(f"PPT97_CORPUS names {CORPUS}, which is not a directory")
    return path


def corpus_deck(name):
    return corpus_dir() / name


def compared_decks():
    """The sample deck, and the corpus decks when there is a corpus."""
    decks = [pytest.param(pathlib.Path(SAMPLE), id="sample")] if SAMPLE else []
    if CORPUS:
        decks += [pytest.param(pathlib.Path(CORPUS) / n, id=n) for n in CORPUS_DECKS]
    return decks


def run_tool(*args):
    """Runs ppt97 with args; the completed process (text output)."""
    if not TOOL:
        pytest.skip("PPT97_TOOL is not set")
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=300)


def tool_json(*args):
    """The one JSON line ppt97 prints for args."""
    out = run_tool(*args)
    return json.loads(out.stdout)


def tool_message(*args):
    """ppt97's message about the file: its first line of standard error, without "ppt97: "."""
    first = run_tool(*args).stderr.splitlines()[0]
    assert first.startswith("ppt97: ")
    return first[len("ppt97: "):]


@pytest.fixture
def sample():
    if not SAMPLE:
        pytest.skip("PPT97_SAMPLE is not set")
    return pathlib.Path(SAMPLE)
