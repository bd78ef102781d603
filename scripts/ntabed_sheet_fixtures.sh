#!/usr/bin/env bash
# Spreadsheet exchange fixtures of the table editor tests, made once with LibreOffice's
# headless converter (apt-get install libreoffice-calc-nogui; only this script needs it).
#
# 1. tests/data/gui/ntabed_copy.txt is the editor's Copy of the table built in the test
#    Cmd.SpreadsheetExchange (the test checks it byte for byte).  The sheet program reads it
#    as tab-separated text; ntabed_copy_read.txt lists what each cell became: "f:" and the
#    number for a number, "s:" and the text for a text, "e:" for an empty cell.
# 2. tests/data/gui/ntabed_sheet_src.csv (semicolons, decimal commas) is read into a sheet
#    with German settings and written as tab-separated text as shown: ntabed_sheet.txt
#    (LF line ends, an empty cell, decimal commas).
set -euo pipefail
cd "$(dirname "$0")/.."
data=tests/data/gui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"

cp "$data/ntabed_copy.txt" "$work/copy.csv"
soffice --headless --infilter="Text - txt - csv (StarCalc):9,34,76,1,,1033" \
  --convert-to fods --outdir "$work" "$work/copy.csv" >/dev/null
python3 - "$work/copy.fods" "$data/ntabed_copy_read.txt" <<'PY'
import sys
import xml.etree.ElementTree as ET
ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
      "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
      "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
q = lambda p, n: "{%s}%s" % (ns[p], n)
rows = []
for row in ET.parse(sys.argv[1]).getroot().iter(q("table", "table-row")):
    cells = []
    for cell in row.findall("table:table-cell", ns):
        n = int(cell.get(q("table", "number-columns-repeated"), "1"))
        kind = cell.get(q("office", "value-type"))
        if kind == "float":
            v = "f:" + cell.get(q("office", "value"))
        elif kind == "string":
            v = "s:" + "".join(p.text or "" for p in cell.findall("text:p", ns))
        else:
            v = "e:"
        cells += [v] * min(n, 64)
    while cells and cells[-1] == "e:":
        cells.pop()
    if cells:
        rows.append("\t".join(cells))
open(sys.argv[2], "w").write("\n".join(rows) + "\n")
PY

cp "$data/ntabed_sheet_src.csv" "$work/sheet.csv"
LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 soffice --headless \
  --infilter="Text - txt - csv (StarCalc):59,34,76,1,,1031" \
  --convert-to 'txt:Text - txt - csv (StarCalc):9,34,76,1,,1031,false,false,true' \
  --outdir "$work" "$work/sheet.csv" >/dev/null
cp "$work/sheet.txt" "$data/ntabed_sheet.txt"
echo "wrote $data/ntabed_copy_read.txt and $data/ntabed_sheet.txt"
