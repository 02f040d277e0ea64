#!/usr/bin/env python3
"""Writes CATALOGO.FLR: the 256-byte sort translation table of the demo
catalogue. Letters sort without regard to case or accents (Windows-1252)."""
import sys

table = bytearray(range(256))
for c in range(ord('a'), ord('z') + 1):
    table[c] = c - 32
folds = {
    'A': 'ÀÁÂÃÄÅàáâãäå', 'C': 'Çç', 'E': 'ÈÉÊËèéêë', 'I': 'ÌÍÎÏìíîï',
    'N': 'Ññ', 'O': 'ÒÓÔÕÖØòóôõöø', 'U': 'ÙÚÛÜùúûü', 'Y': 'Ýýÿ',
}
for base, letters in folds.items():
    for letter in letters:
        table[letter.encode('cp1252')[0]] = ord(base)
out = sys.argv[1] if len(sys.argv) > 1 else 'CATALOGO.FLR'
with open(out, 'wb') as f:
    f.write(bytes(table))
