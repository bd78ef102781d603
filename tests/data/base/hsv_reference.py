#!/usr/bin/env python3
"""Reference values of the RGB to hue/saturation/intensity test (tests/base/test_qyrcolors.cpp).

Python's colorsys.rgb_to_hsv on channels scaled to 0..1 gives h in [0, 1), s and v; the
library's RGBtoHSI gives the hue in degrees (h * 360), s and v.  Grays (s = 0) are left
out: colorsys gives them the hue 0, the library -1.  Run it to print the table; the test
holds the printed values.
"""
import colorsys
import random

random.seed(17)
cases = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255),
         (1, 0, 0), (255, 254, 254), (12, 200, 100), (200, 12, 100), (100, 12, 200), (254, 255, 253)]
while len(cases) < 24:
    c = tuple(random.randrange(256) for _ in range(3))
    if len(set(c)) > 1:
        cases.append(c)
for r, g, b in cases:
    h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
    print("      {%d, %d, %d, %.17g, %.17g, %.17g}," % (r, g, b, h * 360, s, v))
