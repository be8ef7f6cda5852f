#!/usr/bin/env python3
"""Reads every .ppt deck under a directory with the ppt97 module, one deck per task in a
process pool, and writes one JSON line per deck to standard output: its properties, pages,
pictures and Markdown, or the error that kept it from being read.

    python3 pool_jsonl.py DIR [--jobs N] > decks.jsonl

Each deck is read in a worker process, so a picture library that aborts on a hostile file
costs that deck, not the batch: a deck whose worker ended is read once more, alone, and
reported with "error" and "kind": "crash" when it ends its worker again.
"""
import argparse
import concurrent.futures
import json
import os
import sys
from concurrent.futures.process import BrokenProcessPool

import ppt97


def deck_record(path, deck):
    """The JSON-ready form of a deck that was read."""
    return {
        "file": path,
        "properties": deck.properties,
        "pages": [page.as_dict() for page in deck.pages],
        "pictures": [{"number": p.number, "kind": p.kind, "bytes": len(p.bytes)}
                     for p in deck.pictures],
        "markdown": deck.markdown(),
    }


def read_deck(path):
    """One deck as a dict; a deck that cannot be read gives its error and the error's kind.
    A damaged deck also gives what was read before the damage."""
    try:
        return deck_record(path, ppt97.open(path))
    except ppt97.Error as e:
        record = {"file": path, "error": str(e), "kind": type(e).__name__}
        if getattr(e, "deck", None) is not None:
            record.update(deck_record(path, e.deck))
        return record


def decks_under(directory):
    """The .ppt files under directory, in name order."""
    found = []
    for root, _dirs, files in os.walk(directory):
        found += [os.path.join(root, f) for f in files if f.lower().endswith(".ppt")]
    return sorted(found)


def read_all(paths, jobs, reader=read_deck):
    """Yields the record reader gives for every path, in the order they are done."""
    crashed = []
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        futures = {pool.submit(reader, p): p for p in paths}
        for future in concurrent.futures.as_completed(futures):
            try:
                yield future.result()
            except BrokenProcessPool:
                # A worker ended: every deck not yet done in this pool fails with it.
                crashed.append(futures[future])
    # Read again, each alone in a fresh worker: the one that ends it again is the culprit.
    for path in sorted(crashed):
        with concurrent.futures.ProcessPoolExecutor(1) as alone:
            try:
                yield alone.submit(reader, path).result()
            except BrokenProcessPool:
                yield {"file": path, "kind": "crash",
                       "error": "reading it ended the worker process"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("directory")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1,
                        help="worker processes (default: the machine's cores)")
    args = parser.parse_args()
    if args.jobs < 1:
        parser.error("--jobs needs 1 or more")
    if not os.path.isdir(args.directory):
        parser.error(f"{args.directory} is not a directory")
    for record in read_all(decks_under(args.directory), args.jobs):
        sys.stdout.write(json.dumps(record, ensure_ascii=False) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
