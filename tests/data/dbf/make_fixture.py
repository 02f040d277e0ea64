#!/usr/bin/env python3
"""Writes the hand-made DBF fixtures of the data layer's driver tests, byte by
byte from the public DBF layout. Run it in this folder; its output is committed.

CLIENTI.DBF + CLIENTI.DBT: dBase III table with a memo file.
  Header, 32 bytes:
    0      version 0x83 (dBase III with memo)
    1..3   last update: year-1900, month, day
    4..7   record count, little-endian (4, one of them deleted)
    8..9   header size: 32 + 32 per field + 1 terminator
    10..11 record size: 1 deletion flag + the field lengths
    29     language byte 0x02: code page 850
  Field descriptors, 32 bytes each: name (11 bytes, NUL padded), type,
  4 reserved bytes, length, decimals, 14 reserved bytes. Then 0x0D.
  Records: ' ' live or '*' deleted, then the fields as fixed-width text:
  C left-justified, N right-justified, L T/F/?, D YYYYMMDD, M the memo's
  block number right-justified in 10. The file ends with 0x1A.
  Memo: 512-byte blocks; block 0 holds the next free block (LE32); a memo
  is its text ended by 0x1A 0x1A.

ARTICOLI.DBF + ARTICOLI.FPT: FoxPro 2.x table (version 0xF5), language
  byte 0x03 (Windows ANSI). The .FPT header (512 bytes) holds the next free
  block (big-endian 32 bits) at 0 and the block size (big-endian 16 bits,
  64 here) at 6; each memo starts with its type (1 = text) and its length,
  both big-endian 32 bits.
"""
import struct


def header(version, count, fields, language):
    record_size = 1 + sum(length for _, _, length, _ in fields)
    out = bytearray(32)
    out[0] = version
    out[1:4] = bytes([126, 12, 21])
    out[4:8] = struct.pack('<I', count)
    out[8:10] = struct.pack('<H', 32 + 32 * len(fields) + 1)
    out[10:12] = struct.pack('<H', record_size)
    out[29] = language
    for name, kind, length, decimals in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode('ascii')
        d[11] = ord(kind)
        d[16] = length
        d[17] = decimals
        out += d
    out += b'\x0d'
    return out


def record(flag, values, fields):
    out = bytearray(flag.encode('ascii'))
    for value, (_, kind, length, _) in zip(values, fields):
        if kind in 'NM' and value.strip():
            value = value.rjust(length)
        assert len(value) <= length, value
        out += value.ljust(length, b' ' if isinstance(value, bytes) else ' ').encode('latin-1') \
            if isinstance(value, str) else value.ljust(length, b' ')
    return out


clienti_fields = [('CODICE', 'C', 6, 0), ('NOME', 'C', 20, 0), ('SALDO', 'N', 8, 2),
                  ('ATTIVO', 'L', 1, 0), ('NATO', 'D', 8, 0), ('NOTE', 'M', 10, 0)]
rows = [
    (' ', ['C001', 'Rossi Mario', '123.45', 'T', '19800115', '1']),
    ('*', ['C002', 'Cancellato', '0.00', 'F', '', '']),
    # 0x85 is "à" in code page 850.
    (' ', ['C003', b'Citt\x85 di Castello', '-7.50', '?', '', '']),
    (' ', ['c004', 'bianchi', '', 'N', '20261231', '2']),
]
dbf = header(0x83, len(rows), clienti_fields, 0x02)
for flag, values in rows:
    dbf += record(flag, [v if isinstance(v, bytes) else v for v in values], clienti_fields)
dbf += b'\x1a'
open('CLIENTI.DBF', 'wb').write(dbf)

dbt = bytearray(512)
dbt[0:4] = struct.pack('<I', 3)
for text in [b'Cliente storico\r\ndal 1990', b'Nota breve']:
    block = bytearray(text + b'\x1a\x1a')
    dbt += block + bytes(512 - len(block))
open('CLIENTI.DBT', 'wb').write(dbt)

articoli_fields = [('COD', 'C', 4, 0), ('DESCR', 'M', 10, 0), ('PREZZO', 'N', 10, 3)]
dbf = header(0xF5, 2, articoli_fields, 0x03)
dbf += record(' ', ['A1', '8', '12.500'], articoli_fields)
dbf += record(' ', ['A2', '', '0.125'], articoli_fields)
dbf += b'\x1a'
open('ARTICOLI.DBF', 'wb').write(dbf)

# 0xE8 is "è" in Windows-1252.
memo = b'Descrizione lunga \xe8 completa'
fpt = bytearray(512)
fpt[0:4] = struct.pack('>I', 9)
fpt[6:8] = struct.pack('>H', 64)
entry = struct.pack('>II', 1, len(memo)) + memo
fpt += entry + bytes(64 - len(entry))
open('ARTICOLI.FPT', 'wb').write(fpt)
