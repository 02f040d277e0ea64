#!/usr/bin/env python3
"""Writes the search-key index pairs of the demo's legacy archive
(archivio/DEMO_I.nnn and DEMO_L.nnn), one for each search key the merge
procedure offers as an identity criterion, from the archive's own records.

A pair: "_I" holds the entry count (32 bits), the key flags (16 bits) and,
per entry in key order, the 1-based position of the entry in "_L"; "_L"
holds per entry the key's length (16 bits), the key (OEM) and its postings
(a 32-bit count, then the record numbers). Keys are upper case and filed
with flags 0x21 (masked groups resolved, upper case), so the merge finds
them whatever the case the catalogue writes.

Usage: make_indexes.py [folder]   (default: archivio beside this script)
"""
import os
import re
import struct
import sys

FLAGS = 0x21
# Tags, index number, single words: the legacy archive's search keys.
SEARCH_KEYS = [
    ("5,8,9", 2, False), ("5,8,9", 1, True), ("112", 12, False), ("112", 3, True),
    ("17,19,21,64,68,72", 6, False), ("23,24,25,76,77,78", 7, False),
    ("23,24,25,76,77,78", 14, True), ("26", 8, False), ("79,80,81", 9, True),
    ("28", 10, False), ("3", 15, False), ("1", 999, False), ("13", 4, False),
]


def records(base):
    dbi = open(base + ".DBI", "rb").read()
    dbr = open(base + ".DBR", "rb").read()
    for number in range(1, len(dbi) // 4):
        (position,) = struct.unpack_from("<i", dbi, 4 * number)
        if position == 0:
            continue
        at = position - 1
        (count,) = struct.unpack_from("<h", dbr, at)
        at += 2
        tags = []
        for _ in range(count):
            tag, length = struct.unpack_from("<hh", dbr, at)
            at += 4
            tags.append((tag, dbr[at:at + length]))
            at += length
        yield number, tags


def upper(key):
    """The key routine's case mapping (the system code page's) on OEM bytes."""
    out = bytearray()
    for b in key:
        if 0x61 <= b <= 0x7A or (0xE0 <= b <= 0xFE and b != 0xF7):
            b -= 0x20
        elif b in (0x9A, 0x9C, 0x9E):
            b -= 0x10
        elif b == 0xFF:
            b = 0x9F
        out.append(b)
    return bytes(out)


def words(text):
    return [w for w in re.split(rb"[\s,.;:'()/\-]+", text) if w]


def write_pair(base, number, keys):
    entries = sorted(keys.items())
    i = struct.pack("<ih", len(entries), FLAGS)
    l = b""
    for key, postings in entries:
        i += struct.pack("<i", len(l) + 1)
        l += struct.pack("<h", len(key)) + key + struct.pack("<i", len(postings))
        l += b"".join(struct.pack("<i", p) for p in sorted(postings))
    suffix = ".%03d" % number
    open(base + "_I" + suffix, "wb").write(i)
    open(base + "_L" + suffix, "wb").write(l)


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "archivio")
    base = os.path.join(folder, "DEMO")
    archive = list(records(base))
    for tags, number, single in SEARCH_KEYS:
        wanted = {int(t) for t in tags.split(",")}
        keys = {}
        for record, fields in archive:
            for tag, text in fields:
                if tag not in wanted or not text.strip():
                    continue
                for key in (words(text) if single else [text.strip()]):
                    keys.setdefault(upper(key), set()).add(record)
        write_pair(base, number, keys)


if __name__ == "__main__":
    main(sys.argv)
