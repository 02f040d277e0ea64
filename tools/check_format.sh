#!/usr/bin/env bash
# Fails when a program source holds UTF-8 text in a string the program takes
# as Windows-1252 (check_ansi_text.py), or when a C++ source differs from the
# project's .clang-format. The layout half is skipped (exit 77) until the
# marker file .clang-format-enforced exists at the root, i.e. until the whole
# tree has been formatted once.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
python3 "$root/tools/check_ansi_text.py" "$root"
if [ ! -e .clang-format-enforced ]; then
  echo "format check off: no .clang-format-enforced at $root"
  exit 77
fi
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
  echo "$formatter not found" >&2
  exit 1
fi
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.c')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print)
fi
[ ${#files[@]} -eq 0 ] && exit 0
"$formatter" --style=file --dry-run -Werror "${files[@]}"
