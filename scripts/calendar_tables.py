#!/usr/bin/env python3
"""Reference tables of the calendar tests, made once and committed.

tests/data/gui/easter.txt: "year month day" of western Easter Sunday, 1583..9999, from
python3-dateutil (easter.EASTER_WESTERN).
tests/data/gui/isoweeks.txt: "year month day week" of ISO 8601 weeks, from
datetime.date.isocalendar, for 28 December .. 4 January around every new year of
1900..2100.
"""
import datetime
import os

from dateutil import easter

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "gui")
os.makedirs(here, exist_ok=True)

with open(os.path.join(here, "easter.txt"), "w") as f:
    for y in range(1583, 10000):
        e = easter.easter(y, easter.EASTER_WESTERN)
        f.write(f"{y} {e.month} {e.day}\n")

with open(os.path.join(here, "isoweeks.txt"), "w") as f:
    for y in range(1900, 2101):
        start = datetime.date(y - 1, 12, 28) if y > 1900 else datetime.date(1900, 1, 1)
        d = start
        while d <= datetime.date(y, 1, 4):
            f.write(f"{d.year} {d.month} {d.day} {d.isocalendar()[1]}\n")
            d += datetime.timedelta(days=1)
