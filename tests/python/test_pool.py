# The process-pool example of docs/python.md (python/examples/pool_jsonl.py) over the corpus:
# every deck gives one JSON line, either the deck or the ppt97 exception that kept it from
# being read; and a deck that ends its worker process costs that deck only.
import json
import os
import subprocess
import sys

import pytest

import ppt97
from conftest import EXAMPLES, corpus_dir

sys.path.insert(0, EXAMPLES)
import pool_jsonl  # noqa: E402  (the example, from its directory)

ERRORS = {name for name in dir(ppt97)
          if isinstance(getattr(ppt97, name), type) and issubclass(getattr(ppt97, name), ppt97.Error)}


def test_every_corpus_deck_gives_a_deck_or_an_exception():
    corpus = corpus_dir()
    out = subprocess.run([sys.executable, os.path.join(EXAMPLES, "pool_jsonl.py"), str(corpus),
                          "--jobs", "4"], capture_output=True, text=True, timeout=900)
    assert out.returncode == 0, out.stderr
    records = [json.loads(line) for line in out.stdout.splitlines()]
    files = [r["file"] for r in records]
    assert sorted(files) == pool_jsonl.decks_under(str(corpus)), "one line per deck"
    for r in records:
        if "error" in r:
            assert r["kind"] in ERRORS, r
        else:
            assert isinstance(r["pages"], list) and isinstance(r["markdown"], str), r["file"]
    by_name = {os.path.basename(r["file"]): r for r in records}
    assert by_name["Password_Protected-hello.ppt"]["kind"] == "EncryptedError"
    assert by_name["SampleShow.ppt"]["pages"][0]["title"] == "Title of the first slide"
    assert sum("error" not in r for r in records) > len(records) // 2


def reader_that_aborts(path):
    """Reads a deck, but ends its process abruptly on one of them, as a library that aborts."""
    if path.endswith("aborts.ppt"):
        os.abort()
    return {"file": path, "read": True}


def test_a_deck_that_ends_its_worker_costs_that_deck_only():
    paths = [f"/decks/{n}.ppt" for n in ("a", "b", "aborts", "c", "d", "e")]
    records = {r["file"]: r for r in pool_jsonl.read_all(paths, 2, reader=reader_that_aborts)}
    assert sorted(records) == sorted(paths)
    assert records["/decks/aborts.ppt"]["kind"] == "crash"
    assert all(records[p].get("read") for p in paths if "aborts" not in p)
