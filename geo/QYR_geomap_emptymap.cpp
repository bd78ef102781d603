// Generated empty maps: a blank picture with an optional frame and labelled graticule,
// calibrated by nine points.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/QYR_filesys.h"
#include "base/QYR_stringl.h"
#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_geomap_docs.h"
#include "geo/internal/QYR_geomap_fit.h"
#include "internal/QYR_scansep.h"
#include "math/QYR_math1.h"

namespace qyr {

namespace {

std::string Quoted(const TComponent* c) { return "Component \"" + c->Name() + "\": "; }

bool FitsInt32(double v) { return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0; }

// The label format for a graticule spacing.
TDegreeFormat LabelFormat(double Spacing) {
  if (Spacing <= 0.06) return TDegreeFormat::dfDegMinSec;
  if (Spacing != std::trunc(Spacing)) return TDegreeFormat::dfDegMin;
  return TDegreeFormat::dfDeg;
}

struct TRange {
  double LatLow, LongLow, LatHigh, LongHigh, dLat, dLong;
  int32_t Wid, Hgt;
};

std::string TooNarrow(const TComponent* Owner, bool Latitude) {
  return Quoted(Owner) + "cannot create a map of a " + (Latitude ? "latitude" : "longitude") +
         " range too narrow to tell its pixels apart";
}

// Whether the numbers of a range from Low to High across Span pixels tell its pixels apart
// with room to spare: a pixel's step of at least 16 units in the last place of the numbers
// of the picture's positions (the range and, beyond the frame, less than as much again),
// and at least 16 times the smallest normal number.  The conversions' rounding then moves a
// position by well below half a pixel.
bool PixelsApart(double Low, double High, int32_t Span) {
  const double range = High - Low;
  const double largest = std::max(std::fabs(Low), std::fabs(High)) + range;
  return range / Span >= 16.0 * std::max(std::numeric_limits<double>::epsilon() * largest,
                                         std::numeric_limits<double>::min());
}

// Orders the ranges, makes the spacings and the size usable and refuses what cannot be
// drawn or converted (Framed: the range fills the frame 30 pixels inside the edges).
TRange Normalise(const TComponent* Owner, double LatLow, double LongLow, double LatHigh, double LongHigh, double dLat,
                 double dLong, int32_t Wid, int32_t Hgt, bool Quadratic, bool Framed) {
  for (double v : {LatLow, LongLow, LatHigh, LongHigh, dLat, dLong})
    if (!std::isfinite(v)) throw EQYRGeoMapError(Quoted(Owner) + "the ranges and spacings of a map must be finite numbers");
  if (LatHigh < LatLow) std::swap(LatLow, LatHigh);
  if (LongHigh < LongLow) std::swap(LongLow, LongHigh);
  if (LatLow == LatHigh) throw EQYRGeoMapError(Quoted(Owner) + "cannot create a map of an empty latitude range");
  if (LongLow == LongHigh) throw EQYRGeoMapError(Quoted(Owner) + "cannot create a map of an empty longitude range");
  // A range wider than the largest number cannot be divided into pixels.
  if (!std::isfinite(LatHigh - LatLow) || !std::isfinite(LongHigh - LongLow))
    throw EQYRGeoMapError(Quoted(Owner) + "the ranges and spacings of a map must be finite numbers");
  // The calibration's polynomials take the positions of the picture, beyond the frame up to
  // 2.5 times the range's numbers, and the quadratic model (made with a picture file) their
  // squares and products: a range whose numbers overflow there would give a calibration
  // that converts no position.
  const double largest = std::max({std::fabs(LatLow), std::fabs(LatHigh), std::fabs(LongLow), std::fabs(LongHigh),
                                   LatHigh - LatLow, LongHigh - LongLow});
  constexpr double kFitLimit = std::numeric_limits<double>::max() / 64.0;
  if (largest > (Quadratic ? std::sqrt(kFitLimit) : kFitLimit))
    throw EQYRGeoMapError(Quoted(Owner) + "the ranges and spacings of a map must be finite numbers");
  if (dLat <= 0.0) dLat = 1.0;
  if (dLong <= 0.0) dLong = 1.0;
  Wid = std::max(Wid, 100);
  Hgt = std::max(Hgt, 100);
  if (static_cast<int64_t>(Wid) * Hgt > MaxMapImagePixels)
    throw EQYRGeoMapError(Quoted(Owner) + "Cannot use map image, maximum of 38000000 pixels exceeded (size of map is " +
                          std::to_string(Wid) + " x " + std::to_string(Hgt) + ")");
  const int32_t frame = Framed ? 60 : 0;
  if (!PixelsApart(LatLow, LatHigh, Hgt - frame)) throw EQYRGeoMapError(TooNarrow(Owner, true));
  if (!PixelsApart(LongLow, LongHigh, Wid - frame)) throw EQYRGeoMapError(TooNarrow(Owner, false));
  return TRange{LatLow, LongLow, LatHigh, LongHigh, dLat, dLong, Wid, Hgt};
}

// A position as the calibration document keeps it and reads it back: with five decimals.
double AsInDocument(double v) {
  int32_t ix = 1;
  return ScanFPNum(geodoc::Fixed(v, 5), false, ssPoint, ix);
}

// Refuses a map made with a file whose document cannot hold its range: the calibration of
// the record's points as the document keeps them (the quadratic model, as the map loads
// it) must take every pixel of the picture's edges and middle lines to its position and
// back to within 3/8 of a pixel of itself, which leaves an eighth of a pixel for the
// rounding of the numbers (PixelsApart).  Five decimals move a position by up to 0.000005
// degrees, which a narrow range cannot take; the error grows from the frame's middle
// outwards, so that the edges show the largest.
void CheckDocumentHolds(const TComponent* Owner, TCalibData Rec, int32_t Wid, int32_t Hgt) {
  for (int32_t i = 1; i <= Rec.NumCalQuads; ++i) {
    Rec.CalQuads[i].Latitude = AsInDocument(Rec.CalQuads[i].Latitude);
    Rec.CalQuads[i].Longitude = AsInDocument(Rec.CalQuads[i].Longitude);
  }
  std::array<detail::TMapPolynomial<6>, 2> toGeo, toPix;
  detail::FitMapPolynomials(Rec, toGeo, toPix);  // a row that cannot be fitted is 0 and misses
  const auto check = [&](int32_t x, int32_t y) {
    const double lat = detail::PolynomialAt(toGeo[0], x, y), lon = detail::PolynomialAt(toGeo[1], x, y);
    constexpr double kSlack = 0.375;
    if (!(std::fabs(detail::PolynomialAt(toPix[1], lat, lon) - y) < kSlack))
      throw EQYRGeoMapError(TooNarrow(Owner, true));
    if (!(std::fabs(detail::PolynomialAt(toPix[0], lat, lon) - x) < kSlack))
      throw EQYRGeoMapError(TooNarrow(Owner, false));
  };
  for (int32_t x = 0; x < Wid; ++x)
    for (int32_t y : {0, Hgt / 2, Hgt - 1}) check(x, y);
  for (int32_t y = 0; y < Hgt; ++y)
    for (int32_t x : {0, Wid / 2, Wid - 1}) check(x, y);
}

struct TGratLine {
  double Value;
  int32_t Pos;
};

// The graticule lines of one family inside a frame of Extent pixels (the picture's height
// for parallels, its width for meridians): the values Int(Low / Step) * Step, and Step
// after Step below High, each at the pixel p = Round((value - Low) / (High - Low) *
// (Extent - 60)) from the frame, drawn when it falls inside (0 < p < Extent - 60).  Only
// values that may fall inside are visited, and no pixel takes two lines: when the lines
// lie closer than a pixel, every pixel inside takes the one nearest to its middle, so the
// work never exceeds the pixels, however fine the spacing or wide the range.
std::vector<TGratLine> GraticuleLines(double Low, double High, double Step, int32_t Extent) {
  std::vector<TGratLine> lines;
  const int32_t span = Extent - 60;
  if (span < 2) return lines;
  const double range = High - Low;
  const double first = std::trunc(Low / Step) * Step;
  const auto pixel = [&](double v, int64_t& p) {
    const double r = (v - Low) / range * span;
    if (!FitsInt32(r)) return false;
    p = Round32(r);
    return p > 0 && p < span;
  };
  if (Step / range * span >= 1.0) {
    // At least a pixel apart: every value from the first below High, at most a pixel's
    // worth of them (and two more).
    const double count = std::floor((High - first) / Step) + 2.0;
    const int64_t last = std::isfinite(count) ? static_cast<int64_t>(std::min<double>(count, span + 2.0)) : span + 2;
    int64_t prev = -1;
    for (int64_t k = 0; k <= last; ++k) {
      const double v = first + static_cast<double>(k) * Step;
      if (!(v < High)) break;
      int64_t p = 0;
      if (!pixel(v, p) || p == prev) continue;
      lines.push_back({v, static_cast<int32_t>(p)});
      prev = p;
    }
    return lines;
  }
  // Closer than a pixel: each pixel inside holds lines; it takes the value nearest to its
  // middle (the middle itself where the spacing is below what a number there can tell).
  lines.reserve(static_cast<std::size_t>(span - 1));
  for (int32_t p = 1; p < span; ++p) {
    const double mid = Low + range * (static_cast<double>(p) / span);
    const double k = std::nearbyint((mid - first) / Step);
    double v = first + k * Step;
    int64_t q = 0;
    if (!std::isfinite(v) || !pixel(v, q) || q != p) v = mid;
    if (v < first || !(v < High)) continue;
    lines.push_back({v, p});
  }
  return lines;
}

// Draws one family of graticule lines with the canvas's pen on a new picture (neither
// clipped nor of several pixels per unit): the rows (Horizontal) or columns at Across, each
// from From up to To (To not drawn), as MoveTo and LineTo draw them.  Where a line's pixels
// do not depend on what lies under it (a solid brush fills the dash gaps and the pen copies
// its colour), every line is the first one moved to its row (column): the first is drawn,
// the others are copies of its pixels, byte for byte.  So a line on every row costs one line
// and a copy of the rows' pixels, and the picture is that of the lines drawn one by one.
void DrawGratFamily(TBitmap& Bmp, const std::vector<int32_t>& Across, bool Horizontal, int32_t From, int32_t To) {
  if (Across.empty()) return;
  TCanvas& C = *Bmp.Canvas();
  const auto line = [&](int32_t At) {
    Horizontal ? C.MoveTo(From, At) : C.MoveTo(At, From);
    Horizontal ? C.LineTo(To, At) : C.LineTo(At, To);
  };
  line(Across.front());
  std::size_t bpp = 0;  // bytes per pixel of the rows; 0 where they cannot be reached
  switch (Bmp.PixelFormat()) {
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: bpp = 2; break;
    case TPixelFormat::pf24bit: bpp = 3; break;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice: bpp = 4; break;
    default: break;
  }
  const int32_t W = Bmp.Width(), H = Bmp.Height();
  const auto inside = [&](int32_t At, int32_t Extent) { return At >= 0 && At < Extent; };
  const bool copies =
      Across.size() > 1 && From < To && bpp > 0 && W > 0 && H > 0 && Bmp.PixelRatio() == 1.0 && !C.Clipping() &&
      !C.Mapped() && C.Pen()->Width() <= 1 && C.Pen()->Mode() == TPenMode::pmCopy &&
      C.Pen()->Style() != TPenStyle::psClear && C.Brush()->Style() == TBrushStyle::bsSolid && From >= 0 &&
      To <= (Horizontal ? W : H) &&
      std::all_of(Across.begin(), Across.end(), [&](int32_t a) { return inside(a, Horizontal ? H : W); });
  if (copies) {
    const int32_t first = Across.front();
    if (Horizontal) {
      const uint8_t* src = Bmp.ScanLine(first) + From * bpp;
      const std::size_t bytes = static_cast<std::size_t>(To - From) * bpp;
      for (std::size_t k = 1; k < Across.size(); ++k)
        if (Across[k] != first) std::memmove(Bmp.ScanLine(Across[k]) + From * bpp, src, bytes);
    } else {
      // The columns in runs of neighbours, each run filled by doubling copies.
      std::vector<int32_t> cols(Across.begin() + 1, Across.end());
      std::sort(cols.begin(), cols.end());
      std::vector<std::pair<int32_t, int32_t>> runs;  // first column, count
      for (int32_t c : cols) {
        if (c == first) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == c)
          ++runs.back().second;
        else
          runs.push_back({c, 1});
      }
      for (int32_t y = From; y < To; ++y) {
        uint8_t* row = Bmp.ScanLine(y);
        const uint8_t* src = row + first * bpp;
        for (const auto& [at, count] : runs) {
          uint8_t* dst = row + at * bpp;
          std::memcpy(dst, src, bpp);
          for (std::size_t done = 1, n; done < static_cast<std::size_t>(count); done += n) {
            n = std::min(done, static_cast<std::size_t>(count) - done);
            std::memcpy(dst + done * bpp, dst, n * bpp);
          }
        }
      }
    }
  }
  if (!copies)
    for (std::size_t k = 1; k < Across.size(); ++k) line(Across[k]);
  // The pen is where the last line ended.
  Horizontal ? C.MoveTo(To, Across.back()) : C.MoveTo(Across.back(), To);
}

}  // namespace

TCalibData TGeoMap::EmptyMapRecord(double LatLow, double LongLow, double LatHigh, double LongHigh, int32_t Wid,
                                   int32_t Hgt, bool Framed) const {
  TCalibData r;
  r.Caption = "Map generated by TGeoMap";
  r.Corners[TCorners::gcoTopLeft] = TCoords{LatHigh, LongLow};
  r.Corners[TCorners::gcoBottomLeft] = TCoords{LatLow, LongLow};
  r.Corners[TCorners::gcoBottomRight] = TCoords{LatLow, LongHigh};
  r.Corners[TCorners::gcoTopRight] = TCoords{LatHigh, LongHigh};
  r.Resolution = 0.0;
  r.NumCalLines = 0;
  r.Ellipsoid = TGeoEllipsoid::gelWGS84;
  // The zone and hemisphere are those the cleared calibration has.
  r.UTMZone = FCalibData.UTMZone;
  r.UTMSouth = FCalibData.UTMSouth;
  r.NumCalQuads = 9;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      TCalQuad& q = r.CalQuads[3 * (i - 1) + j];
      // Half the width first: twice a width near the largest number would overflow.
      q.Longitude = LongLow + (LongHigh - LongLow) / 2.0 * (j - 1);
      q.Latitude = LatLow + (LatHigh - LatLow) / 2.0 * (i - 1);
      if (Framed) {
        q.MapX = Round32((j - 1) * (Wid - 60) / 2.0 + 30.0);
        q.MapY = Round32(Hgt - 30.0 - (Hgt - 60) * (i - 1) / 2.0);
      } else {
        q.MapX = Round32((j - 1) * Wid / 2.0);
        q.MapY = Round32(Hgt - Hgt * (i - 1) / 2.0);
      }
    }
  return r;
}

bool TGeoMap::DrawEmptyMap(TBitmap& Bmp, double LatLow, double LongLow, double LatHigh, double LongHigh, double dLat,
                           double dLong, bool Framed, TOnDrawMapDataEvent OnDrawMapData) {
  TCanvas* c = Bmp.Canvas();
  const int32_t W = Bmp.Width(), H = Bmp.Height();
  if (Framed) {
    c->Polyline({TPoint{30, 30}, TPoint{W - 30, 30}, TPoint{W - 30, H - 30}, TPoint{30, H - 30}, TPoint{30, 30}});
    c->Pen()->SetStyle(TPenStyle::psDot);
    c->Polyline({TPoint{26, 26}, TPoint{W - 26, 26}, TPoint{W - 26, H - 26}, TPoint{26, H - 26}, TPoint{26, 26}});
    c->Pen()->SetStyle(TPenStyle::psDash);
    c->Pen()->SetColor(clSilver);
    // The parallels, then the meridians over them.
    std::vector<TGratLine> parallels = GraticuleLines(LatLow, LatHigh, dLat, H);
    std::vector<int32_t> rows;
    for (TGratLine& p : parallels) rows.push_back(p.Pos = H - p.Pos - 30);
    DrawGratFamily(Bmp, rows, true, 30, W - 30);
    std::vector<TGratLine> meridians = GraticuleLines(LongLow, LongHigh, dLong, W);
    std::vector<int32_t> columns;
    for (TGratLine& m : meridians) columns.push_back(m.Pos += 30);
    DrawGratFamily(Bmp, columns, false, 30, H - 30);
    // A label that would cover part of the label written before it on its side (lines
    // closer than a label's height or width) is left out: it could not be read.
    const TDegreeFormat fLat = LabelFormat(dLat), fLong = LabelFormat(dLong);
    const int32_t h = c->TextHeight(" ");  // the font's, whatever the text
    int32_t lastTop = INT32_MAX;           // the top row of the last parallel's labels
    for (const TGratLine& p : parallels) {
      const int32_t top = p.Pos - h / 2;
      if (lastTop != INT32_MAX && top + h > lastTop) continue;  // drawn upwards
      std::string s = " " + DegreeToStr(std::fabs(p.Value), fLat, 0) + (p.Value < 0 ? " S " : " N ");
      const int32_t w = c->TextWidth(s);
      c->TextOut(36, top, s);
      c->TextOut(W - w - 36, top, s);
      lastTop = top;
    }
    int32_t lastEnd = INT32_MIN, lastWidth = 0;  // the column after the last meridian's labels
    for (const TGratLine& m : meridians) {
      if (lastEnd != INT32_MIN && m.Pos - lastWidth / 2 < lastEnd) continue;  // as wide as the last at least
      std::string s = " " + DegreeToStr(std::fabs(m.Value), fLong, 0) + (m.Value < 0 ? " W " : " E ");
      const int32_t w = c->TextWidth(s), left = m.Pos - w / 2;
      if (lastEnd != INT32_MIN && left < lastEnd) continue;
      c->TextOut(left, 24 - h, s);
      c->TextOut(left, H - 24, s);
      lastEnd = left + w;
      lastWidth = w;
    }
  }
  return RaiseEvent(this, OnDrawMapData, this, c, LatLow, LongLow, LatHigh, LongHigh, W, H);
}

void TGeoMap::CreateAndLoadEmptyMap(const std::string& FileName, double LatLow, double LongLow, double LatHigh,
                                    double LongHigh, double dLat, double dLong, int32_t Wid, int32_t Hgt,
                                    TOnDrawMapDataEvent OnDrawMapData) {
  const TRange r = Normalise(this, LatLow, LongLow, LatHigh, LongHigh, dLat, dLong, Wid, Hgt, true, true);
  CheckDocumentHolds(this, EmptyMapRecord(r.LatLow, r.LongLow, r.LatHigh, r.LongHigh, r.Wid, r.Hgt, true), r.Wid,
                     r.Hgt);
  const std::string calName = StripExtension(FileName) + ".xml";
  const std::string imgName = StripExtension(calName) + ".bmp";
  {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf4bit);
    bmp.SetSize(r.Wid, r.Hgt);
    if (!DrawEmptyMap(bmp, r.LatLow, r.LongLow, r.LatHigh, r.LongHigh, r.dLat, r.dLong, true, OnDrawMapData)) return;
    bmp.SaveToFile(imgName);
  }
  // The document names the picture beside it by its bare name.
  TCalibData rec = EmptyMapRecord(r.LatLow, r.LongLow, r.LatHigh, r.LongHigh, r.Wid, r.Hgt, true);
  rec.UTMZone = -1;
  rec.UTMSouth = false;
  rec.MapFName = StripPath(imgName);
  {
    TTextFile f(calName);
    f.Rewrite();
    WriteRawCalDataToOpenXMLFile(f, true, "QYR_geomap_caldata", rec, TCalibModel::cmBiquadraticPn);
    f.CloseFile();
  }
  // Each step repaints, and a drawing handler may free the control.
  const TAlive alive(this);
  ClearCalibData();
  if (alive.Gone()) return;
  LoadCalDataFromXML(calName, "QYR_geomap_caldata");
  if (alive.Gone()) return;
  DoPaint();
}

void TGeoMap::CreateEmptyMapInMemory(double LatLow, double LongLow, double LatHigh, double LongHigh, double dLat,
                                     double dLong, int32_t Wid, int32_t Hgt, bool ShowGrid,
                                     TOnDrawMapDataEvent OnDrawMapData) {
  const TRange r = Normalise(this, LatLow, LongLow, LatHigh, LongHigh, dLat, dLong, Wid, Hgt, false, ShowGrid);
  const TAlive alive(this);
  {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(r.Wid, r.Hgt);
    if (!DrawEmptyMap(bmp, r.LatLow, r.LongLow, r.LatHigh, r.LongHigh, r.dLat, r.dLong, ShowGrid, OnDrawMapData))
      return;
    SetMapBitMap(&bmp);  // repaints: a drawing handler may free the control
  }
  if (alive.Gone()) return;
  ClearCalibData();
  if (alive.Gone()) return;
  TCalibData rec = EmptyMapRecord(r.LatLow, r.LongLow, r.LatHigh, r.LongHigh, r.Wid, r.Hgt, ShowGrid);
  rec.MapFName = "$unknown$";
  FCalibData = rec;
  FCalibModel = TCalibModel::cmEquiRect;
  RecalcCalibration();
}

}  // namespace qyr
