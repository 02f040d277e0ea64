#!/usr/bin/env python3
"""Refuses UTF-8 text where the program means Windows-1252.

Text inside the program is 8-bit Windows-1252; a source file is UTF-8. A
string literal with accented letters is therefore right only where it is
converted on its way in (vb::Ansi, A, Utf8ToAnsi), where it is UTF-8 on
purpose (Qt's QString side, the terminal) or when it is spelled with \\x
escapes. Every other literal holding bytes above 127 would reach the
program's text as mojibake ("non puÃ² essere minore di 1.").

Usage: check_ansi_text.py ROOT [FILE...]; exit 1 with the places found.
"""
import os
import re
import subprocess
import sys

# Calls whose arguments may hold UTF-8 text.
CONVERTERS = {
    "Ansi", "A", "Utf8ToAnsi", "fromUtf8", "QStringLiteral", "tr", "QString",
    "QByteArray", "fprintf", "printf", "puts", "perror",
}
# Folders of program sources (tests compare with the program's text on
# their own terms and may hold UTF-8 fixtures).
PROGRAM_DIRS = ("app", "catalogue", "circulation", "common", "data", "exchange",
                "lendwork", "maintenance", "native", "platform", "printing", "shell")
SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
# A declaration that says its texts are UTF-8 by name.
UTF8_NAME = re.compile(r"[A-Za-z_]\w*Utf8\w*")


def literals(text):
    """Yields (offset, literal body, enclosing callees, declaration context)."""
    i = 0
    n = len(text)
    stack = []  # names of the calls whose parenthesis is open
    blocks = []  # per open brace: its header, and whether it is an initializer
    statement = 0
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "R" and text.startswith('R"', i) and not (i and (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                end = n if end < 0 else end
                yield i, text[i:end], list(stack), headers(blocks, text, statement, i)
                i = end + len(m.group(1)) + 2
                continue
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            yield i, text[i + 1:j], list(stack), headers(blocks, text, statement, i)
            i = j + 1
            continue
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c == "(":
            m = re.search(r"([A-Za-z_]\w*)\s*$", text[max(0, i - 80):i])
            stack.append(m.group(1) if m else "")
        elif c == ")":
            if stack:
                stack.pop()
        elif c == "{":
            before = text[statement:i].rstrip()
            initializer = bool(stack) or before.endswith(("=", ",", "{", "(", "return"))
            blocks.append((text[statement:i], initializer))
            if not initializer:
                statement = i + 1
        elif c == "}":
            initializer = blocks.pop()[1] if blocks else False
            if not initializer:
                statement = i + 1
        elif c == ";" and not stack:
            statement = i + 1
        i += 1


def headers(blocks, text, statement, offset):
    """The statement so far and the headers of the blocks around it."""
    return " ".join([b[0] for b in blocks] + [text[statement:offset]])


def problems(path):
    with open(path, "rb") as f:
        raw = f.read()
    if not re.search(rb"[\x80-\xff]", raw):
        return []
    text = raw.decode("utf-8", errors="replace")
    found = []
    for offset, body, callees, context in literals(text):
        if all(ord(ch) < 128 for ch in body):
            continue
        if any(name in CONVERTERS for name in callees):
            continue
        if UTF8_NAME.search(context):
            continue
        line = text.count("\n", 0, offset) + 1
        found.append("%s:%d: UTF-8 text in a program string: \"%s\"" % (path, line, body[:60]))
    return found


def sources(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "--"] + list(PROGRAM_DIRS),
                             capture_output=True, text=True, check=True).stdout.split()
        files = [os.path.join(root, f) for f in out]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for d in PROGRAM_DIRS:
            for base, _, names in os.walk(os.path.join(root, d)):
                files += [os.path.join(base, name) for name in names]
    return [f for f in files if f.endswith(SUFFIXES) and os.path.isfile(f)]


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = argv[2:] or sources(root)
    found = []
    for path in sorted(files):
        found += problems(path)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
