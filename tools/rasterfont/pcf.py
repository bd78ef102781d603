"""A small reader of X11 PCF bitmap fonts (the format of the xfonts packages)."""
import gzip
import struct

PCF_PROPERTIES = 1
PCF_ACCELERATORS = 2
PCF_METRICS = 4
PCF_BITMAPS = 8
PCF_BDF_ENCODINGS = 32
PCF_BDF_ACCELERATORS = 256


class Glyph:
    def __init__(self, lsb, rsb, width, ascent, descent, rows):
        self.lsb, self.rsb, self.width = lsb, rsb, width
        self.ascent, self.descent = ascent, descent
        self.rows = rows  # list of lists of 0/1, ascent + descent rows, rsb - lsb columns


class PcfFont:
    def __init__(self, path):
        data = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
        if data[:4] != b'\x01fcp':
            raise ValueError('not a PCF font: %s' % path)
        (count,) = struct.unpack_from('<i', data, 4)
        self.tables = {}
        for i in range(count):
            t, fmt, size, off = struct.unpack_from('<iiii', data, 8 + 16 * i)
            self.tables[t] = (fmt, size, off)
        self.data = data
        self._read_accel()
        self._read_metrics()
        self._read_bitmaps()
        self._read_encodings()

    def _fmt(self, t):
        fmt, size, off = self.tables[t]
        (fmt2,) = struct.unpack_from('<i', self.data, off)
        bo = '>' if fmt2 & 4 else '<'
        return fmt2, bo, off + 4

    def _read_accel(self):
        t = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        fmt, bo, p = self._fmt(t)
        self.font_ascent, self.font_descent = struct.unpack_from(bo + 'ii', self.data, p + 8)

    def _read_metrics(self):
        fmt, bo, p = self._fmt(PCF_METRICS)
        self.metrics = []
        if fmt & 0x100:
            (n,) = struct.unpack_from(bo + 'h', self.data, p)
            p += 2
            for i in range(n):
                v = [b - 0x80 for b in self.data[p:p + 5]]
                p += 5
                self.metrics.append(tuple(v))
        else:
            (n,) = struct.unpack_from(bo + 'i', self.data, p)
            p += 4
            for i in range(n):
                v = struct.unpack_from(bo + 'hhhhhH', self.data, p)
                p += 12
                self.metrics.append(tuple(v[:5]))

    def _read_bitmaps(self):
        fmt, bo, p = self._fmt(PCF_BITMAPS)
        (n,) = struct.unpack_from(bo + 'i', self.data, p)
        p += 4
        offsets = struct.unpack_from(bo + '%di' % n, self.data, p)
        p += 4 * n
        sizes = struct.unpack_from(bo + '4i', self.data, p)
        p += 16
        pad = 1 << (fmt & 3)
        msbit = bool(fmt & 8)
        self.glyphs = []
        for i in range(n):
            lsb, rsb, width, asc, desc = self.metrics[i]
            w = rsb - lsb
            h = asc + desc
            stride = ((w + 7) // 8 + pad - 1) // pad * pad
            rows = []
            for y in range(h):
                row = []
                base = p + offsets[i] + y * stride
                for x in range(w):
                    byte = self.data[base + x // 8]
                    bit = (byte >> (7 - x % 8)) & 1 if msbit else (byte >> (x % 8)) & 1
                    row.append(bit)
                rows.append(row)
            self.glyphs.append(Glyph(lsb, rsb, width, asc, desc, rows))

    def _read_encodings(self):
        fmt, bo, p = self._fmt(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(bo + '5h', self.data, p)
        p += 10
        n = (max2 - min2 + 1) * (max1 - min1 + 1)
        idx = struct.unpack_from(bo + '%dH' % n, self.data, p)
        self.encoding = {}
        cols = max2 - min2 + 1
        for k, g in enumerate(idx):
            if g != 0xFFFF:
                b1 = k // cols + min1
                b2 = k % cols + min2
                self.encoding[(b1 << 8) | b2] = g

    def cell(self, codepoint, cell_width):
        """The glyph of a code point as rows of the font's cell (ascent + descent rows,
        cell_width columns), or None when the font has no glyph for it."""
        g = self.encoding.get(codepoint)
        if g is None:
            return None
        gl = self.glyphs[g]
        h = self.font_ascent + self.font_descent
        out = [[0] * cell_width for _ in range(h)]
        for y, row in enumerate(gl.rows):
            cy = self.font_ascent - gl.ascent + y
            for x, bit in enumerate(row):
                cx = gl.lsb + x
                if bit and 0 <= cy < h and 0 <= cx < cell_width:
                    out[cy][cx] = 1
        return out
