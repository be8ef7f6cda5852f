#!/usr/bin/env python3
"""Counts the slides and notes pages of presentations and reads their slide and notes sizes, straight from
the records of the "PowerPoint Document" stream (extracted with `gsf cat`), independently of the
filter. It prints the table the corpus sweep compares the filter's sections with:
    file <TAB> slides <TAB> notes <TAB> width <TAB> height <TAB> notes width <TAB> notes height
A deck whose stream cannot be read this way is listed with '-' fields."""
import struct
import subprocess
import sys
from pathlib import Path


def stream(path, name):
    r = subprocess.run(["gsf", "cat", str(path), name], capture_output=True)
    return r.stdout if r.returncode == 0 else None


def records(data, start, end):
    pos = start
    while pos + 8 <= end:
        verinst, rtype, length = struct.unpack_from("<HHI", data, pos)
        yield verinst & 0xF, verinst >> 4, rtype, pos + 8, length
        if length > end - pos - 8:
            return
        pos += 8 + length


def read_block(doc, dir_off, directory, override):
    length = struct.unpack_from("<I", doc, dir_off + 4)[0]
    pos, end = dir_off + 8, min(len(doc), dir_off + 8 + length)
    while pos + 4 <= end:
        word = struct.unpack_from("<I", doc, pos)[0]
        first, n = word & 0xFFFFF, word >> 20
        pos += 4
        for i in range(n):
            if pos + 4 > len(doc):
                break
            value = struct.unpack_from("<I", doc, pos)[0]
            if first + i < 65535:
                if override:
                    directory[first + i] = value
                else:
                    directory.setdefault(first + i, value)
            pos += 4


def record_type(doc, off):
    if off is None or off + 8 > len(doc):
        return None
    return struct.unpack_from("<H", doc, off + 2)[0]


def persist_directory(doc, user):
    """The directory the edit chain gives, rebuilt from the stream's own directory blocks when
    the chain is damaged; and the offset of the Document container."""
    edit = struct.unpack_from("<I", user, 16)[0] if user is not None and len(user) >= 20 else None
    directory, seen, whole = {}, set(), False
    doc_ref = None
    if edit is not None and record_type(doc, edit) == 4085 and edit + 28 <= len(doc):
        doc_ref = struct.unpack_from("<I", doc, edit + 24)[0]
    while edit is not None and edit not in seen and record_type(doc, edit) == 4085 \
            and edit + 24 <= len(doc):
        seen.add(edit)
        prev, dir_off = struct.unpack_from("<II", doc, edit + 16)
        if record_type(doc, dir_off) != 6002:
            break
        read_block(doc, dir_off, directory, False)
        if prev == 0:
            whole = True
            break
        edit = prev
    if whole and record_type(doc, directory.get(1)) == 1000:
        return directory, directory[1]
    # Damaged: every directory block of the top-level records, later ones overriding.
    directory, first_doc = {}, None
    for _, _, rtype, body, _ in records(doc, 0, len(doc)):
        if rtype == 6002:
            read_block(doc, body - 8, directory, True)
        if rtype == 1000 and first_doc is None:
            first_doc = body - 8
    for ref in (1, doc_ref):
        if ref and record_type(doc, directory.get(ref)) == 1000:
            return directory, directory[ref]
    return directory, first_doc


def pages(path):
    # The dual 95/97 layout keeps the 97 streams in the storage "PP97_DUALSTORAGE".
    listing = subprocess.run(["gsf", "list", str(path)], capture_output=True, text=True).stdout
    prefix = "PP97_DUALSTORAGE/" if " PP97_DUALSTORAGE\n" in listing else ""
    doc = stream(path, prefix + "PowerPoint Document")
    user = stream(path, prefix + "Current User")
    if doc is None:
        return None
    directory, off = persist_directory(doc, user)
    if off is None or off + 8 > len(doc):
        return None
    v, inst, rtype, body, length = next(records(doc, off, off + 8))
    if rtype != 1000:
        return None
    slides = notes = 0
    width = height = notes_width = notes_height = 0
    end = min(len(doc), body + length)
    for v, inst, rtype, b, ln in records(doc, body, end):
        if rtype == 1001 and b + 16 <= len(doc):
            width, height, notes_width, notes_height = struct.unpack_from("<iiii", doc, b)
        if rtype == 4080 and inst in (0, 2):
            for _, _, t, ab, al in records(doc, b, min(len(doc), b + ln)):
                if t != 1011 or ab + 16 > len(doc):
                    continue
                ref, _, _, slide_id = struct.unpack_from("<IIII", doc, ab)
                target = directory.get(ref)
                if target is None or target + 8 > len(doc):
                    continue
                kind = struct.unpack_from("<H", doc, target + 2)[0]
                if kind == 1006 and inst == 0 and not slide_id & 0x80000000:
                    slides += 1
                elif kind == 1008 and inst == 2 and not slide_id & 0x80000000:
                    notes += 1
    return slides, notes, width, height, notes_width, notes_height


def main(paths):
    for p in sorted(Path(x) for x in paths):
        r = pages(p)
        print(p.name, *(r if r else ("-",) * 6), sep="\t")


if __name__ == "__main__":
    main(sys.argv[1:])
