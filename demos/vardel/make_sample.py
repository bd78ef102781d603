#!/usr/bin/env python3
"""Writes samples/three-classes.asc: 90 rows of three classes (attributes 1..3) over four
named columns, with one undefined ("NAN") and one empty ("###") cell.  Fixed seed, so the
file is the same on every run."""
import os
import random

random.seed(20261214)
centres = {1: (1.0, 4.0, 2.0, 0.5), 2: (3.0, 1.0, 4.5, 2.0), 3: (5.0, 3.0, 1.0, 4.0)}
lines = ["three classes of measurements", "4\t;nr. of columns", "90\t;nr. of rows",
         "TRUE TRUE TRUE FALSE\t;row attributes, column names, row names, variable types",
         "length width height weight"]
for i in range(90):
    cls = i % 3 + 1
    cells = ["%.4f" % (c + random.gauss(0.0, 0.4)) for c in centres[cls]]
    if i == 10:
        cells[1] = "NAN"
    if i == 47:
        cells[3] = "###"
    lines.append("%d s%02d %s" % (cls, i + 1, " ".join(cells)))
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "samples", "three-classes.asc")
with open(out, "w", newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")
