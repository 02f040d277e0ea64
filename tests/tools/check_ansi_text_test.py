#!/usr/bin/env python3
"""The check for UTF-8 text in program strings, on made-up sources: each
case is a source text and the literals it must refuse."""

import importlib.util
import pathlib
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
_spec = importlib.util.spec_from_file_location("check_ansi_text", ROOT / "tools" / "check_ansi_text.py")
check = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check)

# (name, source, refused literals by their first words)
CASES = [
    ("a message shown as it is written is refused",
     'void F() { ShowMessage("La soglia non può essere minore di 1.", mb::Exclamation); }\n',
     ["La soglia non pu"]),
    ("a text raised or joined is refused as well",
     'void F() {\n    vb::Raise(5, "RsSeek",\n              "Ricerca con più valori: " + n);\n}\n',
     ["Ricerca con pi"]),
    ("a literal converted on its way in passes",
     'void F() {\n    ShowMessage(vb::Ansi("Non è stato specificato."), 0);\n'
     '    Raise(A("Applicazione già in esecuzione"));\n'
     '    Use(vb::Ansi(std::string("il ") + "più"));\n}\n',
     []),
    ("escapes, comments and plain ASCII pass",
     '// già: a comment\nconst char* t = "Ambiguit\\xE0 di legame"; /* più */\nchar c = \'"\';\n',
     []),
    ("a table named as UTF-8 passes, its neighbour does not",
     'const char* const DayNamesUtf8[] = {"lunedì", "martedì"};\n'
     'const char* const Days[] = {"mercoledì"};\n'
     'static const char* TextUtf8(int n) {\n    switch (n) {\n    case 1:\n'
     '        return "Modalità non valida";\n    }\n}\n'
     'int G() { return Show("giovedì"); }\n',
     ["mercoled", "gioved"]),
    ("Qt's and the terminal's UTF-8 sides pass",
     'void F() {\n    label->setText(QString::fromUtf8("Città"));\n'
     '    std::fprintf(stderr, "non può partire: %s\\n", why);\n}\n',
     []),
]


class CheckAnsiText(unittest.TestCase):
    def test_cases(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, source, refused in CASES:
                with self.subTest(name):
                    path = pathlib.Path(tmp) / "maintenance" / "Sample.cpp"
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.write_text(source, encoding="utf-8")
                    found = check.problems(str(path))
                    self.assertEqual(len(found), len(refused), found)
                    for line, words in zip(found, refused):
                        self.assertIn(words, line)
                    # The whole-tree run answers the same.
                    self.assertEqual(check.main(["check", tmp]) != 0, bool(refused))


if __name__ == "__main__":
    unittest.main()
