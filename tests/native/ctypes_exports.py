#!/usr/bin/env python3
"""Loads libkeyfmt32.so and libkitlib32.so with dlopen from Python (ctypes)
and checks that their exports behave as callers in another language expect.

Usage: ctypes_exports.py <libkeyfmt32.so> <libkitlib32.so>
"""

import ctypes
import os
import re
import subprocess
import sys
import tempfile
import unittest

KEYFMT, KITLIB = sys.argv[1], sys.argv[2]


def load_kitlib():
    lib = ctypes.CDLL(KITLIB)
    lib.CRC.restype = ctypes.c_uint16
    lib.CRC.argtypes = [ctypes.c_char_p, ctypes.c_int16, ctypes.c_uint16]
    lib.RegistryReadKeyValue.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p,
                                         ctypes.POINTER(ctypes.c_int32)]
    lib.RegistryWriteKeyValue.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                          ctypes.c_int32, ctypes.c_int32]
    return lib


class KeyFormat(unittest.TestCase):
    def setUp(self):
        self.lib = ctypes.CDLL(KEYFMT)
        self.identity = (ctypes.c_ubyte * 256)(*range(256))

    def test_key_sort_and_masks(self):
        cases = [
            # text, flags, expected
            (b"A1B", 0x04, b"A" + b" " * 11 + b"1B"),
            (b"\\Il \\\\nome", 0x22, b"NOME"),
            (b"AbC", 0x03, b"abc"),
        ]
        for text, flags, expected in cases:
            buf = ctypes.create_string_buffer(text, 100)
            self.lib.Key_Sort(buf, flags, self.identity, 99)
            self.assertEqual(buf.value, expected, text)
        buf = ctypes.create_string_buffer(b"pre\\D\\S\\post", 40)
        self.lib.Mask_Display(buf)
        self.assertEqual(buf.value, b"preDpost")


class KitLib(unittest.TestCase):
    def setUp(self):
        self.lib = load_kitlib()
        root = os.environ.get("KORA_TEST_TMP") or tempfile.gettempdir()
        os.makedirs(root, exist_ok=True)
        self.tmp = tempfile.TemporaryDirectory(dir=root)
        os.environ["KORA62_WINDIR"] = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_str_tok_continued_before_any_text(self):
        # A fresh process: the tokenizer has never been given a text.
        script = "import ctypes,sys\nlib=ctypes.CDLL(sys.argv[1])\nprint(lib.StrTok(None, b';'))\n"
        out = subprocess.run([sys.executable, "-c", script, KITLIB], capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.split(), ["0"])

    def test_crc_check_values(self):
        for start, expected in [(0, 0xBB3D), (0xFFFF, 0x4B37)]:
            self.assertEqual(self.lib.CRC(b"123456789", 9, start), expected)

    def test_split_path(self):
        parts = [ctypes.create_string_buffer(256) for _ in range(4)]
        self.lib.SplitPath(b"C:\\DATI\\ARCHIVIO.MDB", *parts)
        self.assertEqual([p.value for p in parts], [b"C:", b"\\DATI\\", b"ARCHIVIO", b".MDB"])

    def test_guid_text(self):
        text = ctypes.create_string_buffer(37)
        self.assertEqual(self.lib.GuidString(text), 0)
        self.assertRegex(text.value.decode(), r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")

    def test_registry_value_read_by_next_process(self):
        key = b"HKEY_CURRENT_USER\\Software\\Kora62"
        self.assertEqual(self.lib.RegistryWriteKeyValue(key, b"Banco", b"PRESTITI\0", 1, 9), 0)
        reader = (
            "import ctypes,sys\n"
            "lib=ctypes.CDLL(sys.argv[1])\n"
            "buf=ctypes.create_string_buffer(4096); t=ctypes.c_int32()\n"
            "rc=lib.RegistryReadKeyValue(b'hkey_current_user\\\\software\\\\KORA62', b'BANCO', buf, ctypes.byref(t))\n"
            "print(rc, t.value, buf.value.decode())\n")
        out = subprocess.run([sys.executable, "-c", reader, KITLIB], capture_output=True, text=True, check=True)
        self.assertEqual(out.stdout.split(), ["0", "1", "PRESTITI"])

    def test_std_out_writes_text_literally(self):
        script = "import ctypes,sys\nlib=ctypes.CDLL(sys.argv[1])\nsys.exit(lib.StdOut(b'100% sicuro %s\\n'))\n"
        out = subprocess.run([sys.executable, "-c", script, KITLIB], capture_output=True)
        self.assertEqual(out.returncode, 0)
        self.assertEqual(out.stdout, b"100% sicuro %s\n")

    def test_cabinet_round_trip(self):
        folder = self.tmp.name + "/"
        names = [b"A.TXT", b"B.TXT"]
        for i, name in enumerate(names):
            with open(folder + name.decode(), "wb") as f:
                f.write(b"contenuto %d\n" % i * 50)
        file_list = b"".join(folder.encode() + n + b"\0" for n in names) + b"\0"
        self.assertEqual(self.lib.CABCreate(file_list, folder.encode(), b"PY", 100000), 0)
        self.assertEqual(self.lib.CABCount(), 0)
        listing = subprocess.run(["cabextract", "-l", folder + "PY1.CAB"], capture_output=True, text=True)
        self.assertEqual(listing.returncode, 0, listing.stdout + listing.stderr)
        self.assertTrue(all(n.decode() in listing.stdout for n in names))
        room = ctypes.c_int32(0)
        self.assertEqual(self.lib.CABInfo((folder + "PY1.CAB").encode(), None, ctypes.byref(room), 0), 0)
        self.assertEqual(room.value, 12)
        buf = ctypes.create_string_buffer(room.value)
        self.assertEqual(self.lib.CABInfo((folder + "PY1.CAB").encode(), buf, ctypes.byref(room), 0), 0)
        self.assertEqual(buf.raw, b"A.TXT\0B.TXT\0")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])  # exits non-zero on any failure
