#!/usr/bin/env python3
"""Fails when an include runs against the floors of the tree.

Floors, from the bottom:

    platform < native < common < data
      < the subsystems' logic: circulation/engine, exchange (the stored
        procedures and their filters)
          < printing, the catalogue's logic (catalogue/editor, catalogue/lists),
            the legacy formats (maintenance/formats)
          < import and merge (exchange/import, exchange/merge), maintenance,
            lendwork
      < the subsystems' windows (every subsystem's windows/ folder, the desk)
      < shell < app (the program: main and the wiring)

A file may include its own floor and the floors below it. Besides:
  - a logic file (any folder above platform that is not a windows folder)
    includes no window header and no Qt header; the windows folders are
    platform/forms, common/windows, every subsystem's windows/,
    circulation/desk, shell and app;
  - nothing outside app includes the program;
  - no two folders include each other, not even on one floor.
What a lower floor needs from a higher one is a kora::Hook that the higher
floor installs. Tests, benchmarks, tools and examples may include anything.

Usage: check_layers.py [root]   (default: the repository holding this script)
"""

import os
import pathlib
import re
import sys

# Folder -> floor; a folder not named here has the floor of the nearest
# folder above it that is. A folder named windows below a subsystem is on
# the windows floor (WINDOWS_FLOOR).
FLOORS = {
    "platform": 0,
    "native": 1,
    "common": 2,
    "data": 3,
    "circulation": 4,
    "exchange": 4,
    "printing": 5,
    "catalogue": 5,
    "maintenance/formats": 5,
    "exchange/import": 6,
    "exchange/merge": 6,
    "maintenance": 6,
    "lendwork": 6,
    "shell": 8,
    "app": 9,
}
WINDOWS_FLOOR = 7
PROGRAM = "app"

# Folders whose code is window code (Qt allowed) besides every windows/:
# the loans desk is the circulation's window.
WINDOW_FOLDERS = ("platform/forms", "circulation/desk", "shell", "app")
# Floors whose windows/ folders stay on their own floor (common's windows
# serve every floor above common).
OWN_FLOOR_WINDOWS = ("common", "shell", "app")

# Known crossings waiting to be moved, as (including file, included folder).
# Each entry must be removed as soon as its file has moved.
ALLOWED: set = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".c")
QT_HEADER = re.compile(r"^Q[A-Za-z]")
SKIPPED = ("build", ".git", "tests", "bench", "tools", "examples")


def _top(path: str) -> str:
    return path.split("/", 1)[0]


def _under(path: str, prefix: str) -> bool:
    return path == prefix or path.startswith(prefix + "/")


def is_window_code(path: str) -> bool:
    """True for a path inside a windows folder."""
    folder = path.rsplit("/", 1)[0] if "/" in path else ""
    if any(_under(folder, f) for f in WINDOW_FOLDERS):
        return True
    return "windows" in folder.split("/")[1:]


def _named_folder(path: str):
    """The deepest folder of FLOORS that holds the path, or None."""
    held = [folder for folder in FLOORS if _under(path, folder)]
    return max(held, key=len) if held else None


def floor_of(path: str):
    """The floor of a path of the tree, or None for a path outside it."""
    top = _top(path)
    folder = _named_folder(path)
    if folder is None:
        return None
    if is_window_code(path) and top not in OWN_FLOOR_WINDOWS and not _under(path, "platform"):
        return WINDOWS_FLOOR
    return FLOORS[folder]


def folder_of(path: str) -> str:
    return path.rsplit("/", 1)[0] if "/" in path else ""


def _sources(root: pathlib.Path):
    # The skipped folders are never entered: the suite makes and removes
    # folders inside the build while this runs.
    found = []
    for folder, subfolders, files in os.walk(root):
        base = pathlib.Path(folder)
        if base == root:
            subfolders[:] = [d for d in subfolders if not d.startswith(SKIPPED)]
        for name in files:
            path = base / name
            relative = path.relative_to(root).as_posix()
            if path.suffix in SOURCES and not relative.startswith(SKIPPED):
                found.append((relative, path))
    for relative, path in sorted(found):
        if floor_of(relative) is None:
            continue
        yield relative, path.read_text(encoding="utf-8", errors="replace")


def violations(root: pathlib.Path):
    """Messages, one per include against the floors, in path order."""
    edges = {}  # (including folder, included folder) -> first "file:line"
    for relative, text in _sources(root):
        own = floor_of(relative)
        # The platform layers stand in for the system and keep their own
        # windows and Qt; the other rules hold for them too.
        window = is_window_code(relative) or _top(relative) == "platform"
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, target = match.groups()
            where = f"{relative}:{number}"
            if quote == "<":
                if QT_HEADER.match(target) and not window:
                    yield f"{where}: includes Qt header <{target}> in logic code"
                continue
            if "/" not in target:
                continue  # a header beside the file
            wanted = floor_of(target)
            if wanted is None:
                continue
            if (relative, folder_of(target)) in ALLOWED:
                continue
            if _top(target) == PROGRAM and _top(relative) != PROGRAM:
                yield f"{where}: includes {target} of the program"
            elif wanted > own:
                yield f"{where}: includes {target} of a higher floor"
            elif is_window_code(target) and not window:
                yield f"{where}: includes window header {target} in logic code"
            edge = (folder_of(relative), folder_of(target))
            if edge[0] != edge[1]:
                edges.setdefault(edge, where)
    for (including, included), where in sorted(edges.items()):
        back = edges.get((included, including))
        if back and including < included:
            yield f"{where}: {including} and {included} include each other (also {back})"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(violations(root.resolve()))
    for message in found:
        print(message)
    if found:
        print(f"{len(found)} include(s) against the floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
