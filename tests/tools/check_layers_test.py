#!/usr/bin/env python3
"""The floor check on small made-up trees: each case is a set of files and
the complaints expected of it (none for a tree that keeps the floors)."""

import importlib.util
import pathlib
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
_spec = importlib.util.spec_from_file_location("check_layers", ROOT / "tools" / "check_layers.py")
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)


def inc(*targets):
    return "".join(f'#include "{t}"\n' for t in targets)


# (name, {path: text}, complaints as (path, words) pairs; [] means clean)
CASES = [
    ("every floor may include the floors below it",
     {"app/Main.cpp": inc("shell/windows/MainWindow.h", "catalogue/windows/RecGrid.h"),
      "shell/windows/MainWindow.cpp": inc("catalogue/windows/TList.h", "circulation/engine/Loans.h"),
      "catalogue/windows/TList.cpp": inc("catalogue/lists/ListEngine.h", "printing/windows/ParmsFrm.h",
                                         "common/windows/ChildWindows.h", "platform/forms/Form.h"),
      "catalogue/lists/ListEngine.cpp": inc("catalogue/editor/SegnaGuide.h", "data/access/DbObj.h"),
      "maintenance/Dump.cpp": inc("catalogue/lists/TablePlan.h", "printing/CardLayout.h", "exchange/ProcParms.h"),
      "printing/Card.cpp": inc("circulation/engine/ReminderLetter.h", "common/Hook.h"),
      "common/Hook.cpp": inc("platform/vb/Strings.h", "native/keyfmt32/KeyFmt.h")},
     []),
    ("a lower floor including a higher one",
     {"catalogue/windows/TList.cpp": inc("shell/windows/MainWindow.h"),
      "circulation/engine/Loans.cpp": inc("printing/CardLayout.h"),
      "printing/Card.cpp": inc("maintenance/Dump.h"),
      "data/access/DbObj.cpp": inc("circulation/engine/Loans.h"),
      "common/Strings.cpp": inc("data/access/DbObj.h"),
      "platform/vb/Strings.cpp": inc("native/keyfmt32/KeyFmt.h")},
     [("catalogue/windows/TList.cpp", "higher floor"),
      ("circulation/engine/Loans.cpp", "higher floor"),
      ("common/Strings.cpp", "higher floor"),
      ("data/access/DbObj.cpp", "higher floor"),
      ("platform/vb/Strings.cpp", "higher floor"),
      ("printing/Card.cpp", "higher floor")]),
    ("logic including a window header or Qt",
     {"catalogue/editor/Grid.cpp": inc("catalogue/windows/RecGrid.h"),
      "printing/Card.cpp": inc("common/windows/ChildWindows.h"),
      "circulation/engine/Loans.cpp": inc("platform/forms/Form.h") + "#include <QWidget>\n",
      "common/Dialogs.cpp": inc("common/windows/MsgForm.h"),
      "platform/print/Printer.cpp": "#include <QPrinter>\n" + inc("platform/forms/Form.h"),
      "printing/windows/Frm.cpp": "#include <QWidget>\n"},
     [("catalogue/editor/Grid.cpp", "higher floor"),
      ("circulation/engine/Loans.cpp", "window header"),
      ("circulation/engine/Loans.cpp", "Qt header <QWidget>"),
      ("common/Dialogs.cpp", "window header"),
      ("printing/Card.cpp", "window header")]),
    ("nothing includes the program",
     {"shell/windows/MainWindow.cpp": inc("app/Wiring.h"),
      "app/Main.cpp": inc("app/Wiring.h")},
     [("shell/windows/MainWindow.cpp", "of the program")]),
    ("two folders of one floor including each other",
     {"catalogue/editor/Grid.cpp": inc("catalogue/lists/ListResults.h"),
      "catalogue/lists/ListDeletion.cpp": inc("catalogue/editor/SegnaGuide.h"),
      "printing/windows/Frm.cpp": inc("circulation/windows/Disp.h"),
      "circulation/windows/Disp.cpp": inc("printing/windows/Frm.h"),
      "exchange/Procs.cpp": inc("common/Hook.h")},
     [("catalogue/editor/Grid.cpp", "catalogue/editor and catalogue/lists include each other"),
      ("circulation/windows/Disp.cpp", "circulation/windows and printing/windows include each other")]),
    ("tests, benchmarks, tools and headers beside a file are free",
     {"tests/catalogue/windows/RecGridTest.cpp": inc("app/RecGridRegistration.h", "shell/Station.h"),
      "bench/ListBench.cpp": inc("catalogue/windows/TList.h"),
      "common/Paths.cpp": inc("Paths.h") + "#include <string>\n"},
     []),
]


class LayerRules(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                for path, text in files.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text)
                found = list(check_layers.violations(root))
                got = sorted(message.split(":", 1)[0] for message in found)
                self.assertEqual(got, sorted(path for path, _ in expected), "\n".join(found))
                for path, words in expected:
                    self.assertTrue(
                        any(m.startswith(path + ":") and words in m for m in found),
                        f"{path}: no complaint with '{words}' in\n" + "\n".join(found))

    def test_floors_of_the_folders(self):
        cases = [
            ("platform/forms/Form.h", 0), ("native/kitlib32/Kit.h", 1),
            ("common/Hook.h", 2), ("common/windows/ChildWindows.h", 2),
            ("data/access/DbObj.h", 3), ("circulation/engine/Loans.h", 4),
            ("exchange/ProcParms.h", 4), ("printing/CardLayout.h", 5),
            ("catalogue/editor/SegnaGuide.h", 5), ("catalogue/lists/TablePlan.h", 5),
            ("maintenance/formats/Dump30.h", 5), ("maintenance/JobFrame.h", 6),
            ("exchange/import/RecordLoader.h", 6), ("exchange/merge/MergeRun.h", 6), ("circulation/windows/GenericDisp.h", 7),
            ("printing/windows/ParmsFrm.h", 7), ("circulation/desk/Desk.h", 7), ("catalogue/windows/RecGrid.h", 7),
            ("maintenance/windows/Console.h", 7), ("shell/Station.h", 8),
            ("shell/windows/MainWindow.h", 8), ("app/Kora62.cpp", 9), ("tests/x.cpp", None),
        ]
        for path, floor in cases:
            with self.subTest(path):
                self.assertEqual(check_layers.floor_of(path), floor)


if __name__ == "__main__":
    unittest.main()
