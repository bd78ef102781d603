#!/usr/bin/env python3
"""Writes geo/tables/geobasics_tables.inc: the datum table (shifts to WGS 1984) and the
country reference table of QYR_geobasics, from public Debian data.

Run by hand from the repository root (CI never runs it); it needs the Debian packages
proj-data, iso-codes, libgweather-4-common and marble-qt-data.  The hand-made inputs are
geo/tables/datum-sources.csv and geo/tables/country-sources.csv (see docs/geo-data.md).
"""
import csv
import json
import math
import os
import re
import sqlite3
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLES = os.path.join(ROOT, 'geo', 'tables')
PROJ_DB = '/usr/share/proj/proj.db'
ISO_3166_1 = '/usr/share/iso-codes/json/iso_3166-1.json'
ISO_3166_3 = '/usr/share/iso-codes/json/iso_3166-3.json'
LOCATIONS = '/usr/share/libgweather-4/Locations.xml'
BOUNDARIES = '/usr/share/marble/data/placemarks/boundaryplacemarks.cache'
CITIES = '/usr/share/marble/data/placemarks/cityplacemarks.cache'
PACKAGES = ['proj-data', 'iso-codes', 'libgweather-4-common', 'marble-qt-data']

# Rows whose values are those of the published table and stay as they are.
GIVEN_DATUMS = {
    1: ('gelWarOffice', -199.0, 32.0, 322.0, 0.0, 0.0, 0.0, 0.0),
    13: ('gelBess41', 565.0, 49.9, 465.8, 4.08, -0.409, 0.36, -1.869),
    183: ('gelAiry30', 446.448, -125.157, 542.06, -20.49, 0.15, 0.247, 0.8421),
    268: ('gelWGS72', 0.0, 0.0, 4.5, 0.219, 0.0, 0.0, 0.554),
    269: ('gelWGS84', 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0),
}
GIVEN_COUNTRIES = {
    'Afghanistan': ('af', 'af', 'afg', 33.0, 65.0, 'Kabul', 34.5309, 69.1368, 1807),
    'Antarctica': ('ay', 'aq', 'ata', -90.0, 0.0, '', -90.0, 0.0, 0),
    'Burkina Faso': ('uv', 'bf', 'bfa', 13.0, -2.0, 'Ouagadougou', 12.364, -1.5283, 305),
    'United Kingdom': ('uk', 'gb', 'gbr', 54.0, -2.0, 'London', 51.5275, -0.119, 14),
    'United States': ('us', 'us', 'usa', 38.0, -97.0, 'Washington, DC', 38.9051, -77.0162, 2),
}
# Units of the parameters that occur in the Helmert table, to metres, arc seconds and ppm.
ARCSEC = {'9104': 1.0, '9101': 180.0 / math.pi * 3600.0, '9109': 1e-6 * 180.0 / math.pi * 3600.0,
          '9113': 0.324, '1031': 1e-3}
PPM = {'9202': 1.0, '1028': 1e-3}
METRE = {'9001': 1.0, '1025': 1e-3}


def fail(msg):
    sys.exit('make_geobasics_tables: ' + msg)


def package_versions():
    out = []
    for p in PACKAGES:
        v = subprocess.run(['dpkg-query', '-W', '-f=${Version}', p], capture_output=True, text=True)
        if v.returncode != 0:
            fail('package %s is not installed' % p)
        out.append('%s %s' % (p, v.stdout.strip()))
    return out


def our_ellipsoids():
    """(id, a, b) of the 61 ellipsoids, read from the unit's own table."""
    src = open(os.path.join(ROOT, 'geo', 'QYR_geobasics.cpp'), encoding='utf-8').read()
    rows = re.findall(r'\{([0-9.]+), ([0-9.]+)\},\s*// (\d+) (gel\w+)', src)
    if len(rows) != 61:
        fail('expected 61 ellipsoid rows in QYR_geobasics.cpp, found %d' % len(rows))
    return [(r[3], float(r[0]), float(r[1])) for r in rows]


def match_ellipsoid(ells, a, b):
    for ident, ea, eb in ells:
        if abs(ea - a) <= 0.001 and abs(eb - b) <= 0.001:
            return ident
    return None


def helmert_row(con, ells, code):
    cur = con.execute(
        '''select h.method_code, h.tx, h.ty, h.tz, h.translation_uom_code, h.rx, h.ry, h.rz,
                  h.rotation_uom_code, h.scale_difference, h.scale_difference_uom_code,
                  h.target_crs_auth_name, h.target_crs_code, h.source_crs_auth_name, h.source_crs_code
           from helmert_transformation_table h where h.auth_name = 'EPSG' and h.code = ?''', (code,))
    r = cur.fetchone()
    if r is None:
        fail('EPSG:%s is no Helmert transformation' % code)
    (method, tx, ty, tz, tu, rx, ry, rz, ru, sc, su, tauth, tcode, sauth, scode) = r
    if (tauth, str(tcode)) != ('EPSG', '4326'):
        fail('EPSG:%s does not lead to EPSG:4326' % code)
    method, tu, ru, su = (str(x) if x is not None else None for x in (method, tu, ru, su))
    if method not in ('9603', '9606', '9607'):
        fail('EPSG:%s uses method %s, which the table cannot hold' % (code, method))
    m = METRE[tu]
    vals = [tx * m, ty * m, tz * m, 0.0, 0.0, 0.0, 0.0]
    if method in ('9606', '9607'):
        ra = ARCSEC[ru]
        rot = [rx * ra, ry * ra, rz * ra]
        if method == '9607':  # coordinate frame rotation: the other sign convention
            rot = [-v for v in rot]
        vals = [tx * m, ty * m, tz * m, sc * PPM[su]] + rot
    e = con.execute(
        '''select e.semi_major_axis, e.inv_flattening, e.semi_minor_axis, u.conv_factor
           from geodetic_crs g
           join geodetic_datum d on d.auth_name = g.datum_auth_name and d.code = g.datum_code
           join ellipsoid e on e.auth_name = d.ellipsoid_auth_name and e.code = d.ellipsoid_code
           join unit_of_measure u on u.auth_name = e.uom_auth_name and u.code = e.uom_code
           where g.auth_name = ? and g.code = ?''', (sauth, scode)).fetchone()
    a = e[0] * e[3]
    b = e[2] * e[3] if e[2] is not None else (a if not e[1] else a * (1.0 - 1.0 / e[1]))
    ident = match_ellipsoid(ells, a, b)
    if ident is None:
        return None, 'EPSG:%s: its ellipsoid a=%.4f b=%.4f is not in the table' % (code, a, b), method
    return ident, vals, method


def cpp_str(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def num(v):
    r = repr(float(v))
    return r


def read_marble(path):
    """Records of a placemark cache: big-endian Qt stream of name, longitude and latitude
    (radians), elevation, role, description, country code, state, area, population."""
    b = open(path, 'rb').read()
    if struct.unpack('>I', b[0:4])[0] != 0x31415926:
        fail('%s is no placemark cache' % path)
    p = 8
    out = []

    def qs():
        nonlocal p
        n = struct.unpack('>I', b[p:p + 4])[0]
        p += 4
        if n == 0xFFFFFFFF:
            return ''
        s = b[p:p + n].decode('utf-16-be')
        p += n
        return s

    def dbl():
        nonlocal p
        v = struct.unpack('>d', b[p:p + 8])[0]
        p += 8
        return v

    while p < len(b):
        name = qs()
        lon, lat, elev = dbl(), dbl(), dbl()
        role = qs()
        qs()  # description
        cc = qs()
        qs()  # state
        dbl()  # area
        p += 8 + 3  # population, three flag bytes
        out.append({'name': name, 'lon': math.degrees(lon), 'lat': math.degrees(lat), 'elev': elev,
                    'role': role, 'cc': cc})
    return out


def datums(ells):
    con = sqlite3.connect(PROJ_DB)
    epsg = dict(con.execute("select key, value from metadata where key like 'EPSG.%'").fetchall())
    rows = list(csv.DictReader(open(os.path.join(TABLES, 'datum-sources.csv'), encoding='utf-8')))
    if [int(r['row']) for r in rows] != list(range(1, 272)):
        fail('datum-sources.csv must hold the rows 1..271 in order')
    lines = []
    for r in rows:
        n = int(r['row'])
        name, region, src = r['name'], r['region'], r['source']
        if len(name) > 33 or len(region) > 35:
            fail('row %d: name or region too long' % n)
        if src == 'given':
            ident, *vals = GIVEN_DATUMS[n]
            known, how = True, 'given'
        elif src == 'none':
            ident, vals, known, how = r['ellipsoid'], [0.0] * 7, False, 'none: ' + r['note']
        elif src.startswith('EPSG:'):
            ident, vals, method = helmert_row(con, ells, src[5:])
            if ident is None:
                print('row %d left without shift: %s' % (n, vals))
                ident, how, vals, known = r['ellipsoid'], 'none: ' + vals, [0.0] * 7, False
            else:
                known, how = True, '%s (method %s), %s' % (src, method, r['note'])
        else:
            fail('row %d: unknown source %r' % (n, src))
        if ident not in [e[0] for e in ells]:
            fail('row %d: unknown ellipsoid %r' % (n, ident))
        lines.append('    {%s, %s, TGeoEllipsoid::%s, %s, %s},  // %d %s' % (
            cpp_str(name), cpp_str(region), ident, 'true' if known else 'false',
            ', '.join(num(v) for v in vals), n, how))
    return lines, epsg


def countries():
    iso1 = {x['alpha_2']: x for x in json.load(open(ISO_3166_1, encoding='utf-8'))['3166-1']}
    iso3 = {}
    for x in json.load(open(ISO_3166_3, encoding='utf-8'))['3166-3']:
        iso3.setdefault(x['alpha_2'], x)  # the later withdrawal of a reused code is listed last
    for x in json.load(open(ISO_3166_3, encoding='utf-8'))['3166-3']:
        iso3[x['alpha_2']] = x
    xml = open(LOCATIONS, encoding='utf-8').read()
    fips = {m.group(1): m.group(2).lower() for m in
            re.finditer(r'<iso-code>(\w\w)</iso-code>\s*<fips-code>(\w\w)</fips-code>', xml)}
    centres = {p['cc']: p for p in read_marble(BOUNDARIES) if p['role'] == 'S'}
    cities = read_marble(CITIES)
    capitals = {}
    for p in cities:
        if p['role'] == 'PPLC':
            capitals.setdefault(p['cc'], p)
    rows = list(csv.DictReader(open(os.path.join(TABLES, 'country-sources.csv'), encoding='utf-8')))
    if len(rows) != 231:
        fail('country-sources.csv must hold 231 rows')
    lines, empty = [], []
    for r in rows:
        name = r['name']
        if len(name) > 40:
            fail('%s: name too long' % name)
        if r['source'] == 'given':
            f, i2, i3, clat, clon, cap, caplat, caplon, capalt = GIVEN_COUNTRIES[name]
            how = 'given'
        else:
            code = r['iso2'].upper()
            entry = iso1.get(code) or iso3.get(code)
            if entry is None:
                fail('%s: ISO code %s unknown' % (name, code))
            i2, i3 = code.lower(), entry['alpha_3'].lower()
            f = fips.get(code, '')
            c = centres.get(code)
            clat, clon = (round(c['lat'], 4), round(c['lon'], 4)) if c else (0.0, 0.0)
            if r['capital']:
                cname, ccode = r['capital'].split('@')
                cp = next((p for p in cities if p['name'] == cname and p['cc'] == ccode), None)
                if cp is None:
                    fail('%s: capital %s not found' % (name, r['capital']))
            else:
                cp = capitals.get(code)
            cap, caplat, caplon, capalt = ((cp['name'], round(cp['lat'], 4), round(cp['lon'], 4),
                                            int(round(cp['elev']))) if cp else ('', 0.0, 0.0, 0))
            missing = [w for w, ok in (('FIPS code', f), ('centre', c), ('capital', cp)) if not ok]
            how = 'iso-codes %s%s' % ('3166-3' if code not in iso1 else '3166-1',
                                      (', left empty: ' + ', '.join(missing)) if missing else '')
            if missing:
                empty.append('%s: %s' % (name, ', '.join(missing)))
        if len(cap.encode('utf-8')) > 31:  # the field holds 31 bytes: cut at a character boundary
            cut = cap.encode('utf-8')[:31].decode('utf-8', 'ignore').rstrip(' -')
            how += ', capital name cut from "%s"' % cap
            cap = cut
        lines.append('    {%s, %s, %s, %s, %s, %s, %s, %s, %s, %d},  // %s' % (
            cpp_str(name), cpp_str(f), cpp_str(i2), cpp_str(i3), num(clat), num(clon), cpp_str(cap),
            num(caplat), num(caplon), capalt, how))
    return lines, empty


def main():
    ells = our_ellipsoids()
    dlines, epsg = datums(ells)
    clines, empty = countries()
    out = ['// Written by geo/tables/make_geobasics_tables.py; do not edit by hand.',
           '// Read: ' + ', '.join(package_versions()) + ' (EPSG %s of %s).' % (
               epsg.get('EPSG.VERSION', '?'), epsg.get('EPSG.DATE', '?')),
           '// Datum rows: name, region, ellipsoid, shift known, dX, dY, dZ (m), scale (ppm),',
           '// rX, rY, rZ (arc seconds, position-vector convention); the comment names the source.',
           'namespace {',
           'const std::array<TGeoDatum, NumGeoDatums> GeoDatumData = {{']
    out += dlines
    out += ['}};', '}  // namespace', '',
            '// Country rows: name, FIPS 10-4, ISO 3166-1 alpha-2 and alpha-3, centre, capital with',
            '// position and altitude; the comment names the source and what the data lack.',
            'const std::array<TCountryData, NumCountries> CountryData = {{']
    out += clines
    out += ['}};', '']
    with open(os.path.join(TABLES, 'geobasics_tables.inc'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))
    for e in empty:
        print('left empty:', e)


if __name__ == '__main__':
    main()
