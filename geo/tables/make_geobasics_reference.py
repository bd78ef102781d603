#!/usr/bin/env python3
"""Writes tests/geo/geobasics_reference.inc: expected values for the geodesy tests,
computed once with GeographicLib's command-line tools (CartConvert, GeoConvert,
TransverseMercatorProj) and PROJ (projinfo, cct).

Run by hand from the repository root after geo/tables/make_geobasics_tables.py; it needs
the Debian packages geographiclib-tools, proj-bin and proj-data.  The tests never need
these tools.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, 'tests', 'geo', 'geobasics_reference.inc')
ENV = dict(os.environ, PROJ_DATA='/usr/share/proj')


def run(cmd, text):
    r = subprocess.run(cmd, input=text, capture_output=True, text=True, env=ENV)
    if r.returncode != 0:
        sys.exit('%s failed: %s' % (cmd[0], r.stderr))
    return [l.split() for l in r.stdout.strip().splitlines()]


def ellipsoids():
    src = open(os.path.join(ROOT, 'geo', 'QYR_geobasics.cpp'), encoding='utf-8').read()
    return {m[3]: (float(m[0]), float(m[1])) for m in re.findall(r'\{([0-9.]+), ([0-9.]+)\},\s*// (\d+) (gel\w+)', src)}


def datum_rows():
    inc = open(os.path.join(ROOT, 'geo', 'tables', 'geobasics_tables.inc'), encoding='utf-8').read()
    rows = []
    for m in re.finditer(r'TGeoEllipsoid::(\w+), (true|false), ([^}]*)\},  // (\d+) (\S+)', inc):
        rows.append((int(m.group(4)), m.group(1), m.group(2) == 'true', [float(v) for v in m.group(3).split(',')],
                     m.group(5)))
    return rows


def flat(a, b):
    return '%r' % (1.0 - b / a) if a != b else '0'


def cartesian(ells):
    pts = [(0.0, 0.0, 0.0), (47.5, 8.25, 450.0), (-33.9, 151.2, 30.0), (89.999, 120.0, 0.0),
           (-60.0, -150.0, 2500.0), (12.0, -179.5, -50.0)]
    lines = []
    for ident in ('gelWGS84', 'gelInt24', 'gelClrk80IGN', 'gelSphere', 'gelKrass40'):
        a, b = ells[ident]
        res = run(['CartConvert', '-e', repr(a), flat(a, b), '-p', '9'], ''.join('%r %r %r\n' % p for p in pts))
        for p, r in zip(pts, res):
            lines.append('    {TGeoEllipsoid::%s, %r, %r, %r, %s, %s, %s},' % ((ident,) + p + tuple(r)))
    return lines


def transverse_mercator(ells):
    pts = [(0.0, 0.5), (10.0, 3.0), (47.0, 1.0), (47.0, 3.0), (-35.0, -2.0), (60.0, 2.5), (80.0, 3.0),
           (47.0, 6.0), (30.0, 9.0)]
    lines = []
    for ident in ('gelWGS84', 'gelBess41', 'gelClrk66'):
        a, b = ells[ident]
        res = run(['TransverseMercatorProj', '-t', '-k', '1', '-l', '0', '-e', repr(a), flat(a, b), '-p', '9'],
                  ''.join('%r %r\n' % p for p in pts))
        for p, r in zip(pts, res):
            lines.append('    {TGeoEllipsoid::%s, %r, %r, %s, %s},' % ((ident,) + p + (r[0], r[1])))
    return lines


def utm_ups():
    pts = [(47.0, 8.0), (-33.9, 18.4), (0.0, -78.5), (64.1, -21.9), (-54.8, -68.3), (35.7, 139.7), (51.5, -0.1)]
    lines = []
    res = run(['GeoConvert', '-u', '-p', '6', '-s'], ''.join('%r %r\n' % p for p in pts))
    for p, r in zip(pts, res):
        zone = int(r[0][:-1])
        lines.append('    {%r, %r, %d, %s, %s, %s},' % (p[0], p[1], zone, 'true' if r[0][-1] == 's' else 'false', r[1], r[2]))
    ups_pts = [(90.0, 0.0), (85.0, 30.0), (87.5, -120.0), (-85.0, 45.0), (-88.0, 170.0), (-90.0, 0.0)]
    ups = []
    res = run(['GeoConvert', '-u', '-p', '6'], ''.join('%r %r\n' % p for p in ups_pts))
    for p, r in zip(ups_pts, res):
        ups.append('    {%r, %r, %s, %s, %s},' % (p[0], p[1], 'true' if r[0] == 's' else 'false', r[1], r[2]))
    return lines, ups


def datum_checks(ells):
    import sqlite3
    con = sqlite3.connect('/usr/share/proj/proj.db')
    lines = []
    aw, bw = ells['gelWGS84']
    for n, ell, known, vals, src in datum_rows():
        if not known:
            lines.append('    {%d, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},' % n)
            continue
        if src.startswith('EPSG:'):
            code = src[5:]
            e = con.execute('''select (e.south_lat + e.north_lat) / 2, e.west_lon, e.east_lon from usage u
                               join extent e on e.auth_name = u.extent_auth_name and e.code = u.extent_code
                               where u.object_table_name = 'helmert_transformation' and u.object_code = ?''',
                            (code,)).fetchone()
            lon = (e[1] + e[2]) / 2 if e[1] <= e[2] else ((e[1] + e[2] + 360) / 2 + 180) % 360 - 180
            lat = e[0]
            pipe = run(['projinfo', '-k', 'operation', 'EPSG:' + code, '-o', 'PROJ', '-q', '--single-line'], '')
            pipe = ' '.join(pipe[0])
            # The 2D operation keeps the height aside; drop that to compare the 3D result.
            pipe = pipe.replace('+step +proj=push +v_3 ', '').replace('+step +proj=pop +v_3 ', '')
            fwd = run(['cct', '-d', '10'] + pipe.split(), '%r %r 100\n' % (lat, lon))[0]
        else:
            lat, lon = 50.0, 10.0
            a, b = ells[ell]
            dx, dy, dz, s, rx, ry, rz = vals
            pipe = ('+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg +xy_out=rad '
                    '+step +proj=cart +a=%r +b=%r +step +proj=helmert +x=%r +y=%r +z=%r +s=%r +rx=%r +ry=%r +rz=%r '
                    '+convention=position_vector +step +inv +proj=cart +a=%r +b=%r +step +proj=unitconvert '
                    '+xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1' % (a, b, dx, dy, dz, s, rx, ry, rz, aw, bw))
            fwd = run(['cct', '-d', '10'] + pipe.split(), '%r %r 100\n' % (lat, lon))[0]
        # Back leg: WGS 84 to the datum with the negated parameters, our convention.
        a, b = ells[ell]
        dx, dy, dz, s, rx, ry, rz = vals
        back = ('+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg +xy_out=rad '
                '+step +proj=cart +a=%r +b=%r +step +proj=helmert +x=%r +y=%r +z=%r +s=%r +rx=%r +ry=%r +rz=%r '
                '+convention=position_vector +step +inv +proj=cart +a=%r +b=%r +step +proj=unitconvert '
                '+xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1' % (aw, bw, -dx, -dy, -dz, -s, -rx, -ry, -rz, a, b))
        bk = run(['cct', '-d', '10'] + back.split(), '%r %r 100\n' % (lat, lon))[0]
        lines.append('    {%d, true, %r, %r, %s, %s, %s, %s, %s, %s, 100},' % (
            n, lat, lon, fwd[0], fwd[1], fwd[2], bk[0], bk[1], bk[2]))
    return lines


def main():
    ells = ellipsoids()
    utm, ups = utm_ups()
    out = ['// Written by geo/tables/make_geobasics_reference.py with GeographicLib and PROJ; do not edit.',
           '// Geocentric: ellipsoid, latitude, longitude, height; X, Y, Z (CartConvert).',
           'const CartRef kCartRef[] = {'] + cartesian(ells) + ['};',
           '// Transverse Mercator, scale 1, central meridian 0: ellipsoid, latitude, longitude;',
           '// x, y (TransverseMercatorProj, exact).',
           'const TMRef kTMRef[] = {'] + transverse_mercator(ells) + ['};',
           '// UTM on WGS 84: latitude, longitude; zone, southern, easting, northing (GeoConvert).',
           'const UTMRef kUTMRef[] = {'] + utm + ['};',
           '// UPS on WGS 84: latitude, longitude; southern, easting, northing (GeoConvert).',
           'const UPSRef kUPSRef[] = {'] + ups + ['};',
           '// Datum rows: row, shift known, latitude, longitude of a point of its area; the',
           '// position in WGS 84 (cct with the EPSG operation, or our parameters for the given',
           '// rows); the position reached from the input read as WGS 84 with the negated',
           '// parameters; all at height 100 m.',
           'const DatumRef kDatumRef[] = {'] + datum_checks(ells) + ['};', '']
    with open(OUT, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
