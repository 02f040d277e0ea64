#!/usr/bin/env python3
"""Fails when a source file includes a header of a later layer.

Layer order: platform <- native <- common <- data <- the subsystems (shell,
catalogue, circulation, printing, exchange, maintenance, lendwork). A file may
include its own layer and those before it. Tests, benchmarks, tools and examples may include anything.

Usage: check_layers.py [root]   (default: the repository holding this script)
"""

import pathlib
import re
import sys

LAYERS = {
    "platform": 0,
    "native": 1,
    "common": 2,
    "data": 3,
    "shell": 4,
    "catalogue": 4,
    "circulation": 4,
    "printing": 4,
    "exchange": 4,
    "maintenance": 4,
    "lendwork": 4,
}

# Known crossings waiting to be moved, as (including file, included folder).
# Each entry must be removed as soon as its file has moved.
ALLOWED: set = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".c")


def layer_of(relative: str):
    top = relative.split("/", 1)[0]
    return LAYERS.get(top)


def violations(root: pathlib.Path):
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        if relative.startswith(("build", ".git")):
            continue
        own = layer_of(relative)
        if own is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if "/" not in target:
                continue  # a header beside the file
            wanted = layer_of(target)
            if wanted is None:
                continue
            folder = "/".join(target.split("/")[:2])
            if (relative, folder) in ALLOWED:
                continue
            if wanted > own:
                yield f"{relative}:{number}: includes {target} of a later layer"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(violations(root.resolve()))
    for message in found:
        print(message)
    if found:
        print(f"{len(found)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
