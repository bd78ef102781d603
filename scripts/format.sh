#!/usr/bin/env bash
# Formats the C++ sources with clang-format and the checked-in .clang-format.
#   scripts/format.sh            rewrite every source file in place
#   scripts/format.sh --check    list the files that differ from the style, exit 1 if any
#   scripts/format.sh FILE...    format only the files given
set -euo pipefail
cd "$(dirname "$0")/.."
FMT=${CLANG_FORMAT:-clang-format}
command -v "$FMT" >/dev/null || { echo "clang-format not found (apt-get install clang-format)" >&2; exit 2; }
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.h' '*.cpp' | grep -v '^build/')
fi
if [ $check = 1 ]; then
  bad=0
  for f in "${files[@]}"; do
    if ! "$FMT" --style=file "$f" | cmp -s - "$f"; then echo "$f"; bad=1; fi
  done
  exit $bad
fi
"$FMT" --style=file -i "${files[@]}"
