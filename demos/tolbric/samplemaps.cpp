// tolbric's sample maps.
#include "demos/tolbric/samplemaps.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "geo/QYR_geomap.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

namespace qyr::tolbric {

namespace {

// The picture's pixel of a position, in the generated map's frame 30 pixels inside the edges.
TPoint PixelOf(double Lat, double Long, double LatLow, double LongLow, double LatHigh, double LongHigh, int32_t Wid,
               int32_t Hgt) {
  const double x = 30.0 + (Long - LongLow) / (LongHigh - LongLow) * (Wid - 60);
  const double y = Hgt - 30.0 - (Lat - LatLow) / (LatHigh - LatLow) * (Hgt - 60);
  return TPoint{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

// The shapes of the sample region: a lake, a river running into it, a forest, two towns
// joined by a road; and at every crossing of the graticule its latitude and longitude.
void DrawSampleData(TObject*, TCanvas* C, double LatLow, double LongLow, double LatHigh, double LongHigh, int32_t Wid,
                    int32_t Hgt) {
  auto at = [&](double Lat, double Long) { return PixelOf(Lat, Long, LatLow, LongLow, LatHigh, LongHigh, Wid, Hgt); };
  // Forest.
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetColor(clGreen);
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(TBrushStyle::bsDiagCross);
  C->Brush()->SetColor(clGreen);
  C->Polygon({at(48.9, 9.2), at(49.2, 10.1), at(48.8, 11.2), at(48.35, 10.7), at(48.45, 9.6)});
  // Lake and river.
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(clBlue);
  C->Pen()->SetColor(clNavy);
  const TPoint a = at(47.45, 12.2), b = at(47.05, 13.1);
  C->Ellipse(a.X, a.Y, b.X, b.Y);
  C->Pen()->SetColor(clBlue);
  C->Pen()->SetWidth(3);
  C->Polyline({at(49.3, 14.2), at(48.9, 13.8), at(48.6, 13.95), at(48.1, 13.3), at(47.7, 13.2), at(47.35, 12.9)});
  // Road between two towns.
  C->Pen()->SetColor(clMaroon);
  C->Pen()->SetWidth(2);
  const TPoint t1 = at(46.25, 9.35), t2 = at(46.7, 12.3);
  C->Polyline({t1, at(46.1, 10.4), at(46.55, 11.25), t2});
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clMaroon);
  for (const TPoint& t : {t1, t2}) C->Rectangle(t.X - 6, t.Y - 6, t.X + 7, t.Y + 7);
  // Crossing labels below each crossing: right of it, left of it on the easternmost
  // meridian (clear of the frame's labels).
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  C->Font()->SetColor(clBlack);
  C->Font()->SetName("Arial");
  C->Font()->SetSize(7);
  for (double lat = std::ceil(LatLow); lat < LatHigh; lat += 1.0)
    for (double lon = std::ceil(LongLow); lon < LongHigh; lon += 1.0) {
      const TPoint p = at(lat, lon);
      const std::string s = std::to_string(static_cast<int>(lat)) + "N " + std::to_string(static_cast<int>(lon)) + "E";
      C->TextOut(lon + 1.0 < LongHigh ? p.X + 3 : p.X - 3 - C->TextWidth(s), p.Y + 2, s);
    }
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
}

}  // namespace

void WriteSampleMaps(const std::string& Folder) {
  namespace fs = std::filesystem;
  const fs::path dir(Folder);
  const std::string doc = (dir / kSampleMapDoc).string();
  TGeoMap m(nullptr);
  m.SetName("SampleMap");
  // The generated picture (BMP) and its document; the map keeps both loaded.
  m.CreateAndLoadEmptyMap(doc, kSampleLatLow, kSampleLongLow, kSampleLatHigh, kSampleLongHigh, 1.0, 1.0,
                          kSampleWidth, kSampleHeight, &DrawSampleData);
  m.SetMapCaption("Sample region 45.5 N .. 49.5 N, 8.5 E .. 14.5 E");
  // The picture again as JPEG, with the document naming it.
  m.SaveMap(doc, "graticule-map");
  std::error_code ec;
  fs::remove(dir / "graticule-map.bmp", ec);
  fs::copy_file(dir / kSampleMapImage, dir / kSampleBlankImage, fs::copy_options::overwrite_existing);

  // Landmarks of the program's kinds, as "Add Landmark" places them.
  const TDateTime when = EncodeDate(2026, 5, 4) + EncodeTime(10, 30, 0, 0);
  const struct {
    double Lat, Long;
    TLandMarkElement Kind;
    TColor FG, BG;
    int32_t Size, Direction, Length;
    bool Transparent;
  } marks[] = {
      {46.25, 9.35, TLandMarkElement::lmSquare, clRed, clWhite, 10, 0, 40, false},
      {46.7, 12.3, TLandMarkElement::lmCircle, clRed, clYellow, 12, 0, 40, false},
      {47.25, 12.65, TLandMarkElement::lmTriangle, clNavy, clAqua, 14, 180, 40, false},
      {48.6, 13.95, TLandMarkElement::lmArrowTo, clFuchsia, clWhite, 8, 225, 50, false},
      {48.8, 10.2, TLandMarkElement::lmPlus, clRed, clWhite, 20, 0, 40, true},
      {47.5, 10.0, TLandMarkElement::lmArrowFrom, clBlack, clLime, 10, 60, 45, false},
  };
  for (const auto& k : marks)
    m.AddLandMark(k.Lat, k.Long, 0, k.Kind, 0, "TEST", when, 0, k.FG, k.BG, k.Size, k.Transparent, k.Direction,
                  k.Length);
  m.SaveLandmarks((dir / kSampleLandmarks).string(), "");
}

}  // namespace qyr::tolbric
