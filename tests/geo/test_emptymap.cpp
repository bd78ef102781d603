// Generated empty maps: frame, graticule rows, label formats, calibration quads, the
// files of a generated map and the refusals.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "geo/QYR_geomap.h"
#include "math/QYR_math1.h"
#include "tests/support/ink.h"
#include "tests/support/exception_message.h"

using namespace qyr;

namespace {

TColor Px(const TGeoMap& m, int x, int y) { return m.MapBitmap()->Canvas()->Pixels(x, y); }

// Whether row y holds a pixel of colour c between the columns x1 (included) and x2.
bool RowHas(const TGeoMap& m, int y, int x1, int x2, TColor c) {
  for (int x = x1; x < x2; ++x)
    if (Px(m, x, y) == c) return true;
  return false;
}

// The width of a label as the map writes it.
int LabelWidth(const std::string& s) {
  TBitmap b(10, 10);
  return b.Canvas()->TextWidth(s);
}

int gCalls = 0;
double gArgs[4];
int gSize[2];
void DrawData(TObject*, TCanvas* c, double LatLow, double LongLow, double LatHigh, double LongHigh, int32_t Wid,
              int32_t Hgt) {
  ++gCalls;
  gArgs[0] = LatLow;
  gArgs[1] = LongLow;
  gArgs[2] = LatHigh;
  gArgs[3] = LongHigh;
  gSize[0] = Wid;
  gSize[1] = Hgt;
  c->SetPixels(Wid / 2, Hgt / 2, clRed);
}

}  // namespace

TEST(EmptyMap, FrameAndParallels) {
  TGeoMap m(nullptr);
  const int W = 300, H = 400;
  // No meridian falls inside: the first is at 0 degrees, left of the frame.
  m.CreateEmptyMapInMemory(50, 10, 40, 20, 1, 100, W, H, true, nullptr);
  EXPECT_EQ(m.MapImgFile(), "$unknown$");
  EXPECT_EQ(m.MapImgWidth(), W);
  // The solid outline at 30 and the dotted one at 26 (rows between the parallels).
  for (int y : {110, 180, 250}) {
    EXPECT_EQ(Px(m, 30, y), clBlack);
    EXPECT_EQ(Px(m, W - 30, y), clBlack);
  }
  int black = 0, white = 0;
  for (int x = 40; x < W - 40; ++x) (Px(m, x, 26) == clBlack ? black : white)++;
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
  EXPECT_EQ(Px(m, 100, 28), clWhite);
  // Parallels 41..49 at the rows of the formula; 40 lies on the frame row.
  for (int phi = 41; phi <= 49; ++phi) {
    const int y = H - int(std::nearbyint((phi - 40) / 10.0 * (H - 60))) - 30;
    EXPECT_TRUE(RowHas(m, y, 100, W - 100, clSilver)) << phi;
    EXPECT_FALSE(RowHas(m, y + 1, 100, W - 100, clSilver)) << phi;
  }
  EXPECT_FALSE(RowHas(m, H - 31, 31, W - 31, clSilver));
  EXPECT_EQ(Px(m, 150, H - 30), clBlack);
}

TEST(EmptyMap, LabelFormatsBySpacing) {
  // A label's opaque cell hides the line under it: the cell of the expected label holds
  // no silver, the stretch a longer label would cover does.
  struct Case {
    double LatLow, LatHigh, dLat, Phi;
    TDegreeFormat Format, Longer;
  } cases[] = {
      {40, 50, 1, 45, TDegreeFormat::dfDeg, TDegreeFormat::dfDegMin},
      {40, 50, 0.5, 45, TDegreeFormat::dfDegMin, TDegreeFormat::dfDegMinSec},
  };
  const int W = 600, H = 400;
  for (const Case& c : cases) {
    TGeoMap m(nullptr);
    m.CreateEmptyMapInMemory(c.LatLow, 10, c.LatHigh, 20, c.dLat, 100, W, H, true, nullptr);
    const int y = H - int(std::nearbyint((c.Phi - c.LatLow) / (c.LatHigh - c.LatLow) * (H - 60))) - 30;
    const int w = LabelWidth(" " + DegreeToStr(c.Phi, c.Format, 0) + " N ");
    const int wl = LabelWidth(" " + DegreeToStr(c.Phi, c.Longer, 0) + " N ");
    ASSERT_GT(wl - w, 10);
    EXPECT_FALSE(RowHas(m, y, W - w - 36, W - 36, clSilver)) << c.dLat;
    EXPECT_FALSE(RowHas(m, y, 36, 36 + w, clSilver)) << c.dLat;
    EXPECT_TRUE(RowHas(m, y, W - wl - 36, W - w - 36, clSilver)) << c.dLat;
    EXPECT_TRUE(RowHas(m, y, 36 + w, 36 + wl, clSilver)) << c.dLat;
  }
  // Seconds for spacings of at most 0.06; west longitudes by their absolute value.
  TGeoMap m(nullptr);
  m.CreateEmptyMapInMemory(40, -20.1, 40.1, -20, 0.05, 0.05, W, H, true, nullptr);
  const int y = H - int(std::nearbyint((40.05 - 40) / 0.1 * (H - 60))) - 30;
  const int w = LabelWidth(" " + DegreeToStr(40.05, TDegreeFormat::dfDegMinSec, 0) + " N ");
  EXPECT_FALSE(RowHas(m, y, W - w - 36, W - 36, clSilver));
  const int x = int(std::nearbyint((-20.05 + 20.1) / 0.1 * (W - 60))) + 30;
  const std::string lab = " " + DegreeToStr(20.05, TDegreeFormat::dfDegMinSec, 0) + " W ";
  const int wm = LabelWidth(lab);
  // The meridian's top label sits right above the frame, centred on the line.
  bool ink = false;
  for (int xx = x - wm / 2; xx < x + wm / 2; ++xx)
    for (int yy = 0; yy < 24; ++yy) ink = ink || qyrtest::IsInk(Px(m, xx, yy), clBlack);
  EXPECT_TRUE(ink);
  EXPECT_TRUE(RowHas(m, 100, x, x + 1, clSilver) || RowHas(m, 101, x, x + 1, clSilver) ||
              RowHas(m, 102, x, x + 1, clSilver));
}

TEST(EmptyMap, QuadsAndCalibration) {
  struct Case {
    bool Grid;
    int X[3], Y[3];
  } cases[] = {{true, {30, 150, 270}, {370, 200, 30}}, {false, {0, 150, 300}, {400, 200, 0}}};
  for (const Case& c : cases) {
    TGeoMap m(nullptr);
    gCalls = 0;
    m.CreateEmptyMapInMemory(-10, 30, 10, 60, 0, -1, 300, 400, c.Grid, DrawData);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(Px(m, 150, 200), clRed);
    EXPECT_EQ(m.CalibModel(), TCalibModel::cmEquiRect);
    const TCalibData& d = m.CalibData();
    EXPECT_EQ(d.Caption, "Map generated by TGeoMap");
    EXPECT_EQ(d.MapFName, "$unknown$");
    EXPECT_EQ(d.UTMZone, -1);
    ASSERT_EQ(d.NumCalQuads, 9);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        const TCalQuad& q = d.CalQuads[3 * (i - 1) + j];
        EXPECT_EQ(q.Latitude, -10 + (i - 1) * 10.0);
        EXPECT_EQ(q.Longitude, 30 + (j - 1) * 15.0);
        EXPECT_EQ(q.MapX, c.X[j - 1]);
        EXPECT_EQ(q.MapY, c.Y[i - 1]);
        int32_t x = 0, y = 0;
        ASSERT_TRUE(m.CalcPixelCoords(q.Latitude, q.Longitude, x, y));
        EXPECT_EQ(x, q.MapX);
        EXPECT_EQ(y, q.MapY);
      }
    if (!c.Grid) {
      EXPECT_FALSE(RowHas(m, 30, 0, 300, clBlack));
    }
  }
  // Normalisation: swapped ranges, spacings of 0 and a small width.
  TGeoMap n(nullptr);
  n.CreateEmptyMapInMemory(50, 20, 40, 10, 0, 0, 60, 50, false, DrawData);
  EXPECT_EQ((std::vector<double>{gArgs[0], gArgs[1], gArgs[2], gArgs[3]}), (std::vector<double>{40, 10, 50, 20}));
  EXPECT_EQ(gSize[0], 100);
  EXPECT_EQ(gSize[1], 100);
}

TEST(EmptyMap, GeneratedFilesAndRefusals) {
  QTemporaryDir dir;
  const std::filesystem::path root = dir.path().toStdString();
  std::filesystem::create_directories(root / "maps");
  TGeoMap m(nullptr);
  m.SetName("Map1");
  m.CreateAndLoadEmptyMap((root / "maps" / "area.dat").string(), 40, 10, 50, 20, 1, 1, 320, 240, nullptr);
  EXPECT_TRUE(std::filesystem::is_regular_file(root / "maps" / "area.bmp"));
  EXPECT_TRUE(std::filesystem::is_regular_file(root / "maps" / "area.xml"));
  EXPECT_EQ(m.CalibModel(), TCalibModel::cmBiquadraticPn);
  EXPECT_EQ(m.MapImgFile(), "area.bmp");
  EXPECT_EQ(m.MapImgWidth(), 320);
  EXPECT_EQ(m.MapImgHeight(), 240);
  EXPECT_EQ(m.CalibData().NumCalQuads, 9);
  EXPECT_EQ(m.Caption(), "Map generated by TGeoMap");
  int32_t x = 0, y = 0;
  ASSERT_TRUE(m.CalcPixelCoords(45, 15, x, y));
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 120);
  EXPECT_EQ(Px(m, 30, 100), clBlack);
  TCalibData parsed;
  TCalibModel model;
  ASSERT_TRUE(ParseCalibData((root / "maps" / "area.xml").string(), "QYR_geomap_caldata", parsed, model));
  EXPECT_EQ(parsed.MapFName, "area.bmp");

  struct Case {
    double LatLow, LatHigh, LongLow, LongHigh;
    int W, H;
    std::string Msg;
  } cases[] = {
      {40, 40, 10, 20, 200, 200, "cannot create a map of an empty latitude range"},
      {40, 50, 10, 10, 200, 200, "cannot create a map of an empty longitude range"},
      {40, 50, 10, 20, 7000, 6000,
       "Cannot use map image, maximum of 38000000 pixels exceeded (size of map is 7000 x 6000)"},
      {40, NAN, 10, 20, 200, 200, "the ranges and spacings of a map must be finite numbers"},
  };
  for (const Case& c : cases) {
    const std::string name = (root / "bad.dat").string();
    EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] {
                m.CreateAndLoadEmptyMap(name, c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, 1, 1, c.W, c.H, nullptr);
              }),
              "Component \"Map1\": " + c.Msg);
    EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] {
                m.CreateEmptyMapInMemory(c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, 1, 1, c.W, c.H, true, nullptr);
              }),
              "Component \"Map1\": " + c.Msg);
    EXPECT_FALSE(std::filesystem::exists(root / "bad.bmp"));
  }
  EXPECT_EQ(m.MapImgFile(), "area.bmp");
}

namespace {
// Rows (columns) of the middle of a map that are mostly silver: each holds a graticule line.
int SilverRows(const TGeoMap& m, int W, int H) {
  int rows = 0;
  for (int y = 31; y < H - 30; ++y) {
    int silver = 0;
    for (int x = W / 2 - 20; x < W / 2 + 20; ++x) silver += Px(m, x, y) == clSilver;
    rows += silver >= 20;
  }
  return rows;
}
int SilverColumns(const TGeoMap& m, int W, int H) {
  int columns = 0;
  for (int x = W / 2 - 60; x < W / 2 + 60; ++x) {
    int silver = 0;
    for (int y = H / 2 - 40; y < H / 2 + 40; ++y) silver += Px(m, x, y) == clSilver;
    columns += silver >= 40;
  }
  return columns;
}
}  // namespace

// Spacings far below a pixel and ranges far beyond the earth's: the map is made (no line
// per spacing step is visited; at most one per pixel is drawn), the graticule fills the
// frame with one line on each row or column inside it where the lines lie closer than a
// pixel, and the calibration is the range's.  A range wider than the largest number is
// refused.
TEST(EmptyMap, ExtremeSpacingsAndRangesGiveAMapWithALineAPixelAtMost) {
  const double inf = HUGE_VAL;
  const struct {
    const char* What;
    double LatLow, LongLow, LatHigh, LongHigh, dLat, dLong;
    bool DenseRows, DenseColumns;  // a line on every row (column) inside the frame
  } cases[] = {
      {"spacing 1e-12", 40, 10, 50, 20, 1e-12, 1e-12, true, true},
      {"spacing 1e-300", 40, 10, 50, 20, 1e-300, 1e-300, true, true},
      {"the smallest spacing", -50, -20, -40, -10, 5e-324, 5e-324, true, true},
      {"latitudes -1e20..1e20 at 1", -1e20, 10, 1e20, 20, 1, 1, true, false},
      {"longitudes -1e300..1e300 at 1e-300", 40, -1e300, 50, 1e300, 1, 1e-300, false, true},
      {"a range far from zero, spacings finer than its numbers", 1e20, 1e20, 3e20, 3e20, 1e-3, 1e-3, true, true},
      {"a spacing wider than the range", 40, 10, 50, 20, 1e300, 1e300, false, false},
  };
  const int W = 600, H = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TGeoMap m(nullptr);
    m.CreateEmptyMapInMemory(c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, c.dLat, c.dLong, W, H, true, nullptr);
    EXPECT_EQ(m.MapImgWidth(), W);
    EXPECT_EQ(m.MapImgHeight(), H);
    EXPECT_EQ(m.CalibData().CalQuads[1].Latitude, c.LatLow);
    EXPECT_EQ(m.CalibData().CalQuads[9].Longitude, c.LongHigh);
    bool valid = false;
    EXPECT_TRUE(std::isfinite(m.CalcLatitude(W / 2, H / 2, valid)));
    const int rows = SilverRows(m, W, H), columns = SilverColumns(m, W, H);
    // The meridians are drawn last: where they lie on every column, their dashes decide.
    if (c.DenseColumns) {
      EXPECT_EQ(columns, 120);
    } else if (c.DenseRows) {
      EXPECT_EQ(rows, H - 61);
    } else {
      EXPECT_EQ(rows, 0);
      EXPECT_EQ(columns, 0);
    }
  }
  // The map generated to files takes the same bounds.
  QTemporaryDir dir;
  TGeoMap f(nullptr);
  f.CreateAndLoadEmptyMap(dir.path().toStdString() + "/fine.dat", 40, 10, 50, 20, 1e-300, 1e-12, W, H, nullptr);
  EXPECT_EQ(f.MapImgWidth(), W);
  EXPECT_EQ(SilverColumns(f, W, H), 120);

  TGeoMap r(nullptr);
  r.SetName("Map1");
  EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] {
              r.CreateEmptyMapInMemory(-1.5e308, 10, 1.5e308, 20, 1, 1, W, H, true, nullptr);
            }),
            "Component \"Map1\": the ranges and spacings of a map must be finite numbers");
  EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] {
              r.CreateEmptyMapInMemory(40, 10, 50, inf, 1, 1, W, H, true, nullptr);
            }),
            "Component \"Map1\": the ranges and spacings of a map must be finite numbers");
}

// Graticule lines on neighbouring rows and columns (a pixel apart, or one on each where
// they lie closer): the picture, outside the labels, is that of the frame and of every line
// drawn one by one with the dashed silver pen.  Lines two pixels apart are checked the same
// way.
TEST(EmptyMap, NeighbouringGraticuleLinesGiveThePictureOfTheLinesOneByOne) {
  const int W = 400, H = 220, spanX = W - 60, spanY = H - 60;
  const struct {
    const char* What;
    double LatLow, LatHigh, dLat, LongLow, LongHigh, dLong;
    int Step;  // pixels between the lines
  } cases[] = {
      {"one on every row and column (spacing 1e-300)", 40, 50, 1e-300, 10, 20, 1e-300, 1},
      {"a pixel apart", 0, 10, 10.0 / spanY, 0, 34, 34.0 / spanX, 1},
      {"two pixels apart", 0, 10, 20.0 / spanY, 0, 34, 68.0 / spanX, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (bool inMemory : {true, false}) {
      TGeoMap m(nullptr);
      QTemporaryDir dir;
      if (inMemory)
        m.CreateEmptyMapInMemory(c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, c.dLat, c.dLong, W, H, true, nullptr);
      else
        m.CreateAndLoadEmptyMap(dir.path().toStdString() + "/grid.dat", c.LatLow, c.LongLow, c.LatHigh, c.LongHigh,
                                c.dLat, c.dLong, W, H, nullptr);
      TBitmap ref;
      ref.SetPixelFormat(inMemory ? TPixelFormat::pf24bit : TPixelFormat::pf4bit);
      ref.SetSize(W, H);
      TCanvas* r = ref.Canvas();
      r->Polyline({TPoint{30, 30}, TPoint{W - 30, 30}, TPoint{W - 30, H - 30}, TPoint{30, H - 30}, TPoint{30, 30}});
      r->Pen()->SetStyle(TPenStyle::psDot);
      r->Polyline({TPoint{26, 26}, TPoint{W - 26, 26}, TPoint{W - 26, H - 26}, TPoint{26, H - 26}, TPoint{26, 26}});
      r->Pen()->SetStyle(TPenStyle::psDash);
      r->Pen()->SetColor(clSilver);
      for (int p = c.Step; p < spanY; p += c.Step) {
        r->MoveTo(30, H - p - 30);
        r->LineTo(W - 30, H - p - 30);
      }
      for (int p = c.Step; p < spanX; p += c.Step) {
        r->MoveTo(p + 30, 30);
        r->LineTo(p + 30, H - 30);
      }
      if (!inMemory) {  // as the map reads its picture back from the file
        const std::string f = dir.path().toStdString() + "/ref.bmp";
        ref.SaveToFile(f);
        ref.LoadFromFile(f);
      }
      // Left of the parallels' labels, and between them (the meridians' labels lie outside
      // the dotted frame).
      int differ = 0;
      for (int y = 24; y < H - 24; ++y)
        for (int x = 0; x < W; x += (x == 35 ? 125 : 1)) {
          if (x >= W - 120) break;
          differ += Px(m, x, y) != ref.Canvas()->Pixels(x, y);
        }
      EXPECT_EQ(differ, 0);
    }
  }
}

// Ranges up to the largest numbers, of latitude and of longitude: a map is made only with
// finite calibration points that convert to positions at the nine points' pixels (the
// picture's corners, edge middles and centre); a range whose numbers the calibration cannot
// take is refused before anything changes, with the error of ranges that are no finite
// numbers.  The map made with a picture file fits a quadratic model, which takes the
// squares of the numbers.  The points' positions convert back to their pixels.
TEST(EmptyMap, HugeRangesGiveAMapThatConvertsOrAreRefused) {
  const double big = 1.5e308;
  const struct {
    const char* What;
    double LatLow, LongLow, LatHigh, LongHigh;
    bool InMemory, ToFile;  // made (else refused)
  } cases[] = {
      {"longitudes 0..1.5e308", 40, 0, 50, big, false, false},
      {"latitudes 0..1.5e308", 0, 10, big, 20, false, false},
      {"longitudes -1.5e308..0", 40, -big, 50, 0, false, false},
      {"latitudes -8e307..8e307 (wider than the largest number)", -8e307, 10, 8e307, 20, false, false},
      {"both 1e306..2e306", 1e306, 1e306, 2e306, 2e306, true, false},
      {"longitudes 0..1e300", 40, 0, 50, 1e300, true, false},
      {"both -1e150..1e150", -1e150, -1e150, 1e150, 1e150, true, true},
      {"latitudes 0..1e200", 0, 10, 1e200, 20, true, false},
      {"both 0..1e20", 0, 0, 1e20, 1e20, true, true},
      {"both 0..1e10", 0, 0, 1e10, 1e10, true, true},
      {"both 0..1e6", 0, 0, 1e6, 1e6, true, true},
      {"both 0..1000", 0, 0, 1000, 1000, true, true},
      {"an ordinary range", 40, 10, 50, 20, true, true},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    for (bool inMemory : {true, false}) {
      SCOPED_TRACE(std::string(c.What) + (inMemory ? " in memory" : " to a file"));
      TGeoMap m(nullptr);
      m.SetName("Map1");
      const std::string file = dir.path().toStdString() + "/huge.dat";
      const auto make = [&] {
        if (inMemory)
          m.CreateEmptyMapInMemory(c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, 1, 1, 300, 200, true, nullptr);
        else
          m.CreateAndLoadEmptyMap(file, c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, 1, 1, 300, 200, nullptr);
      };
      if (!(inMemory ? c.InMemory : c.ToFile)) {
        EXPECT_EQ(MessageOf<EQYRGeoMapError>(make),
                  "Component \"Map1\": the ranges and spacings of a map must be finite numbers");
        EXPECT_EQ(m.MapImgWidth(), 0);
        EXPECT_FALSE(std::filesystem::exists(dir.path().toStdString() + "/huge.bmp"));
        continue;
      }
      make();
      const TCalibData& d = m.CalibData();
      ASSERT_EQ(d.NumCalQuads, 9);
      const double dLat = c.LatHigh - c.LatLow, dLong = c.LongHigh - c.LongLow;
      for (int k = 1; k <= 9; ++k) {
        const TCalQuad& q = d.CalQuads[k];
        SCOPED_TRACE(k);
        ASSERT_TRUE(std::isfinite(q.Latitude) && std::isfinite(q.Longitude));
        EXPECT_NEAR(q.Latitude, c.LatLow + dLat / 2 * ((k - 1) / 3), dLat * 1e-12);
        EXPECT_NEAR(q.Longitude, c.LongLow + dLong / 2 * ((k - 1) % 3), dLong * 1e-12);
        int32_t x = -1, y = -1;
        EXPECT_TRUE(m.CalcPixelCoords(q.Latitude, q.Longitude, x, y));
        EXPECT_EQ(x, q.MapX);
        EXPECT_EQ(y, q.MapY);
        bool vLat = false, vLong = false;
        EXPECT_NEAR(m.CalcLatitude(q.MapX, q.MapY, vLat), q.Latitude, dLat * 1e-6);
        EXPECT_NEAR(m.CalcLongitude(q.MapX, q.MapY, vLong), q.Longitude, dLong * 1e-6);
        EXPECT_TRUE(vLat && vLong);
      }
      std::filesystem::remove(dir.path().toStdString() + "/huge.bmp");
    }
  }
}

// A map made of any range that it takes converts both ways: every pixel of the picture to
// a position that converts back to that pixel, and every position of the picture's area to
// a pixel less than a pixel's step from it.  The pixels' positions are those of the range
// across the frame (or the picture), for the map made with a file the range's ends as its
// document keeps them, with five decimals.  A range whose pixels the numbers at its distance
// from zero cannot tell apart is refused before anything changes, and so, for the map made
// with a file, is one that five decimals cannot hold.
TEST(EmptyMap, EveryRangeItTakesConvertsBothWays) {
  const std::string made, narrowLat = "cannot create a map of a latitude range too narrow to tell its pixels apart",
                          narrowLong = "cannot create a map of a longitude range too narrow to tell its pixels apart",
                          huge = "the ranges and spacings of a map must be finite numbers";
  const struct {
    const char* What;
    double LatLow, LongLow, LatHigh, LongHigh;
    const std::string &InMemory, &ToFile;  // the refusal, or empty for a map made
  } cases[] = {
      {"an ordinary range", 40, 10, 50, 20, made, made},
      {"southern and western", -50.5, -120.25, -40.75, -100, made, made},
      {"1e-3 degrees in five decimals", 45, 9, 45.001, 9.001, made, made},
      {"1e-3 degrees beyond five decimals", 45.000003, 9.000007, 45.001003, 9.001007, made, made},
      {"0.1 degrees", 45.123456, 9.654321, 45.223456, 9.754321, made, made},
      {"1e-6 degrees", 45, 9, 45 + 1e-6, 9 + 1e-6, made, narrowLat},
      {"1e-6 degrees of longitude", 40, 9, 50, 9 + 1e-6, made, narrowLong},
      {"1e-9 degrees", 45, 9, 45 + 1e-9, 9 + 1e-9, made, narrowLat},
      {"1e-300 degrees", 0, 0, 1e-300, 1e-300, made, narrowLat},
      {"1e-306 degrees", 0, 0, 1e-306, 1e-306, narrowLat, narrowLat},
      {"1e3 degrees", 0, -500, 1000, 500, made, made},
      {"1e8 degrees", 0, -5e7, 1e8, 5e7, made, made},
      {"1e20 degrees", 0, 0, 1e20, 1e20, made, made},
      {"1e20 degrees across zero", -1e20, -3e20, 1e20, 1e20, made, made},
      {"1e20 degrees from 1e20", 1e20, 1e20, 2e20, 3e20, made, made},
      {"1e150 degrees", -1e150, -1e150, 1e150, 1e150, made, made},
      {"1e300 degrees", 0, 10, 1e300, 20, made, huge},
      {"1 degree from 1e6", 1e6, -1e6, 1e6 + 1, -1e6 + 1, made, made},
      {"1e-6 degrees from 1e3", 1000, -1000, 1000 + 1e-6, -1000 + 1e-6, made, narrowLat},
      {"1e-6 degrees from 1e6", 1e6, 10, 1e6 + 1e-6, 11, made, narrowLat},
      {"1e-7 degrees from 1e6", 1e6, 10, 1e6 + 1e-7, 11, narrowLat, narrowLat},
      {"1e6 degrees from 1e20", 1e20, 10, 1e20 + 1e6, 20, narrowLat, narrowLat},
      {"0.1 degrees of longitude from 1e14", 40, 1e14, 50, 1e14 + 0.1, narrowLong, narrowLong},
  };
  const struct {
    int W, H;
  } sizes[] = {{300, 200}, {101, 157}};  // even spans, and odd ones on the smallest picture
  // A number with five decimals, read back.
  const auto fiveDecimals = [](double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    return std::strtod(buf, nullptr);
  };
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/range.dat";
  enum { kInMemory, kInMemoryNoGrid, kToFile };
  for (const auto& c : cases)
    for (const auto& s : sizes)
      for (int how : {kInMemory, kInMemoryNoGrid, kToFile}) {
        SCOPED_TRACE(std::string(c.What) + " on " + std::to_string(s.W) + " x " + std::to_string(s.H) +
                     (how == kToFile ? " with a file" : how == kInMemory ? " in memory" : " in memory, no grid"));
        TGeoMap m(nullptr);
        m.SetName("Map1");
        // A graticule spacing wider than any range: at most the line at zero is drawn.
        const auto make = [&] {
          if (how == kToFile)
            m.CreateAndLoadEmptyMap(file, c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, 1e307, 1e307, s.W, s.H, nullptr);
          else
            m.CreateEmptyMapInMemory(c.LatLow, c.LongLow, c.LatHigh, c.LongHigh, 1e307, 1e307, s.W, s.H,
                                     how == kInMemory, nullptr);
        };
        const std::string& refusal = how == kToFile ? c.ToFile : c.InMemory;
        if (!refusal.empty()) {
          EXPECT_EQ(MessageOf<EQYRGeoMapError>(make), "Component \"Map1\": " + refusal);
          EXPECT_EQ(m.MapImgWidth(), 0);
          EXPECT_EQ(m.CalibData().NumCalQuads, 0);
          EXPECT_FALSE(std::filesystem::exists(dir.path().toStdString() + "/range.bmp"));
          EXPECT_FALSE(std::filesystem::exists(dir.path().toStdString() + "/range.xml"));
          continue;
        }
        make();
        ASSERT_EQ(m.MapImgWidth(), s.W);
        std::filesystem::remove(dir.path().toStdString() + "/range.bmp");
        std::filesystem::remove(dir.path().toStdString() + "/range.xml");
        // The range across the frame (30 pixels inside the edges) or the whole picture: the
        // positions of the pixels' middles, and a pixel's step.
        const bool framed = how != kInMemoryNoGrid;
        const int spanX = framed ? s.W - 60 : s.W, spanY = framed ? s.H - 60 : s.H;
        const double rLat = c.LatHigh - c.LatLow, rLong = c.LongHigh - c.LongLow;
        const double dLat = rLat / spanY, dLong = rLong / spanX;
        const auto latOf = [&](double y) { return c.LatLow + (framed ? s.H - 30 - y : s.H - y) / spanY * rLat; };
        const auto longOf = [&](double x) { return c.LongLow + (framed ? x - 30 : x) / spanX * rLong; };
        int pixelsOff = 0, positionsOff = 0;
        const auto next = [](int v, int n) { return v + 5 < n ? v + 5 : v + 1; };
        for (int y = 0; y < s.H; y = next(y, s.H))
          for (int x = 0; x < s.W; x = next(x, s.W)) {
            bool vLat = false, vLong = false;
            const double lat = m.CalcLatitude(x, y, vLat), lon = m.CalcLongitude(x, y, vLong);
            int32_t bx = -1, by = -1;
            if (!(vLat && vLong && m.CalcPixelCoords(lat, lon, bx, by) && bx == x && by == y) && ++pixelsOff <= 3)
              ADD_FAILURE() << "pixel (" << x << ", " << y << ") comes back as (" << bx << ", " << by << ")";
          }
        // Positions from the picture's bottom-left corner to its top-right one.
        for (int i = 0; i <= 30; ++i)
          for (int j = 0; j <= 30; ++j) {
            const double lat = latOf(s.H - 0.5 - (s.H - 1.0) * i / 30.0), lon = longOf(-0.5 + (s.W - 1.0) * j / 30.0);
            int32_t x = 0, y = 0;
            bool vLat = false, vLong = false;
            const bool ok = m.CalcPixelCoords(lat, lon, x, y);
            const double bLat = m.CalcLatitude(x, y, vLat), bLong = m.CalcLongitude(x, y, vLong);
            if (!(ok && vLat && vLong && std::fabs(bLat - lat) < dLat && std::fabs(bLong - lon) < dLong) &&
                ++positionsOff <= 3)
              ADD_FAILURE() << "position " << lat << ", " << lon << " goes to (" << x << ", " << y << ") at " << bLat
                            << ", " << bLong << ": " << (bLat - lat) / dLat << ", " << (bLong - lon) / dLong
                            << " pixels off";
          }
        EXPECT_EQ(pixelsOff, 0);
        EXPECT_EQ(positionsOff, 0);
        // The frame's corners (or the picture's) lie at the range's ends (with a file where
        // the five decimals put them), within a quarter of a pixel: where a span is odd, the
        // points in its middle lie half a pixel off.
        const int left = framed ? 30 : 0, right = framed ? s.W - 30 : s.W;
        const int top = framed ? 30 : 0, bottom = framed ? s.H - 30 : s.H;
        const double latLow = how == kToFile ? fiveDecimals(c.LatLow) : c.LatLow;
        const double latHigh = how == kToFile ? fiveDecimals(c.LatHigh) : c.LatHigh;
        const double longLow = how == kToFile ? fiveDecimals(c.LongLow) : c.LongLow;
        const double longHigh = how == kToFile ? fiveDecimals(c.LongHigh) : c.LongHigh;
        bool v = false;
        EXPECT_NEAR(m.CalcLatitude(left, bottom, v), latLow, dLat / 4);
        EXPECT_NEAR(m.CalcLatitude(right, top, v), latHigh, dLat / 4);
        EXPECT_NEAR(m.CalcLongitude(left, bottom, v), longLow, dLong / 4);
        EXPECT_NEAR(m.CalcLongitude(right, top, v), longHigh, dLong / 4);
      }
}
