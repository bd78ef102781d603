// The map's picture: empty view, image through the cache, calibration markers,
// graticule and UTM grid, landmark symbols and captions, thinning, the highlight, and
// the copies of the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "internal/QYR_cpudispatch.h"
#include "geo/QYR_geomap.h"
#include "math/QYR_math1.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/QtGraphics.h"
#include "tests/support/exception_message.h"
#include "tests/support/ink.h"
#include "tests/support/print_system.h"

using namespace qyr;

namespace {

// A colour as a 15-bit picture keeps it: 5 bits a channel, widened again as read.
TColor Reduced(TColor c) {
  auto ch = [](int v) {
    int f = (v >> 3) & 0x1F;
    return (f << 3) | (f >> 2);
  };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

struct MapFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(30, 30, 520, 420);
    map = new TGeoMap(form);
    map->SetParent(form);
    map->SetBounds(0, 0, 500, 400);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  TColor Aux(int x, int y) const { return map->AuxBitmap()->Canvas()->Pixels(x, y); }
  TColor Screen(int x, int y) const { return FromQRgb(map->BackingImage().pixel(x, y)); }
  // A plain white map image of w x h.
  void WhiteImage(int w, int h) {
    TBitmap b(w, h);
    b.SetPixelFormat(TPixelFormat::pf24bit);
    map->SetMapBitMap(&b);
  }
  TForm* form = nullptr;
  TGeoMap* map = nullptr;
};

}  // namespace

TEST_F(MapFixture, EmptyViewShowsBackgroundMessageAndBlackFrame) {
  map->SetColorFrame(clRed);  // colours the message, not the simple frame
  map->SetColorBackGnd(clSilver);
  const TColor bg = Reduced(clSilver);
  EXPECT_NE(bg, TColor(clSilver));
  for (TGeoMap* m : {map}) {
    for (auto [x, y] : {std::pair{0, 0}, {499, 0}, {0, 399}, {499, 399}, {250, 0}, {0, 200}, {499, 200}, {250, 399}})
      EXPECT_EQ(Aux(x, y), TColor(clBlack)) << x << "," << y;
    EXPECT_EQ(Aux(5, 5), bg);
    EXPECT_EQ(Aux(250, 200), bg);
    // The message: red glyph pixels inside its cell at (10, 10), none left of or above it.
    TBitmap probe(10, 10);
    const int tw = probe.Canvas()->TextWidth(m->EmptyMsg()), th = probe.Canvas()->TextHeight(m->EmptyMsg());
    int red = 0;
    for (int y = 1; y < 60; ++y)
      for (int x = 1; x < 300; ++x)
        if (qyrtest::IsInk(Aux(x, y), TColor(clRed))) {
          ++red;
          EXPECT_TRUE(x >= 10 && x < 10 + tw && y >= 10 && y < 10 + th) << x << "," << y;
        }
    EXPECT_GT(red, 20);
  }
  // The screen shows the same picture.
  EXPECT_EQ(Screen(0, 0), TColor(clBlack));
  EXPECT_EQ(Screen(5, 5), bg);
  // Hidden, the empty view is still composed.
  map->SetVisible(false);
  map->SetColorBackGnd(clYellow);
  EXPECT_EQ(Aux(5, 5), TColor(clYellow));
}

TEST_F(MapFixture, ImageIsShiftedAndScaledAndCachedBelowTheLimit) {
  // A picture with a known pattern: column x has red x mod 256, row y blue y mod 256.
  TBitmap b(800, 600);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  for (int y = 0; y < 600; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < 800; ++x) {
      row[3 * x] = static_cast<uint8_t>(y);
      row[3 * x + 1] = 0;
      row[3 * x + 2] = static_cast<uint8_t>(x);
    }
  }
  map->SetSuppressPaint(true);
  map->SetMapBitMap(&b);
  map->SetAntiAlias(false);
  map->SetTopLeft(TPoint{40, 80});
  map->SetSuppressPaint(false);
  auto expect = [](int x, int y) { return Reduced(RGB(x & 0xFF, 0, y & 0xFF)); };
  EXPECT_EQ(Aux(100, 100), expect(140, 180));
  EXPECT_EQ(Aux(10, 300), expect(50, 380));
  map->SetMagnification(2.0);
  EXPECT_EQ(Aux(100, 100), expect(90, 130));
  EXPECT_EQ(Aux(101, 101), expect(90, 130));
  // Beyond the image's right edge the background shows.
  map->SetTopLeft(TPoint{700, 0});
  EXPECT_EQ(Aux(250, 50), Reduced(clSilver));
  EXPECT_EQ(Aux(100, 50), expect(750, 25));
  // Half size comes from the cache; panning keeps copying from it.
  map->SetTopLeft(TPoint{0, 0});
  map->SetMagnification(0.5);
  EXPECT_EQ(Aux(100, 100), expect(200, 200));
  map->SetTopLeft(TPoint{100, 40});
  EXPECT_EQ(Aux(100, 100), expect(300, 240));
  EXPECT_EQ(Aux(450, 100), Reduced(clSilver));  // the cache is 400 wide
  map->SetAntiAlias(true);                      // rebuilt smoothly: neighbours average
  const TColor c = Aux(100, 100);
  EXPECT_NEAR(GetRValue(c), 300 & 0xFF, 9);
}

TEST_F(MapFixture, SmoothStretchInterpolatesWhenEnlargingAndAveragesWhenReducing) {
  // Red grows by 1 per column, blue by 1 per row: a smooth stretch keeps the ramps.
  TBitmap b(600, 500);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  for (int y = 0; y < 500; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < 600; ++x) {
      row[3 * x] = static_cast<uint8_t>(y / 2);
      row[3 * x + 1] = 0;
      row[3 * x + 2] = static_cast<uint8_t>(x / 3);
    }
  }
  map->SetSuppressPaint(true);
  map->SetMapBitMap(&b);
  map->SetAntiAlias(true);
  map->SetTopLeft(TPoint{30, 40});
  map->SetMagnification(4.0);
  map->SetSuppressPaint(false);
  // Picture pixel (X, Y) shows the image at 30 + (X + 0.5) / 4 - 0.5, 40 + (Y + 0.5) / 4 - 0.5.
  struct TCase {
    double Mag;
    int X, Y;
  };
  for (const TCase& c : {TCase{4.0, 101, 37}, TCase{4.0, 402, 299}, TCase{0.7, 100, 100}, TCase{0.7, 333, 211}}) {
    map->SetMagnification(c.Mag);
    const double sx = 30 + (c.X + 0.5) / c.Mag - 0.5, sy = 40 + (c.Y + 0.5) / c.Mag - 0.5;
    const TColor px = Aux(c.X, c.Y);
    // 5 bits a channel: within 8 of the exact ramp plus the ramp's own steps.
    EXPECT_NEAR(GetRValue(px), sx / 3.0, 9.0) << c.Mag << " " << c.X;
    EXPECT_NEAR(GetBValue(px), sy / 2.0, 9.0) << c.Mag << " " << c.Y;
    EXPECT_EQ(GetGValue(px), 0);
    EXPECT_EQ(Screen(c.X, c.Y), px);
  }
  // The background beside the image at 0.7: the image ends at (600 - 30) * 0.7 = 399.
  map->SetMagnification(0.7);
  EXPECT_EQ(Aux(450, 100), Reduced(clSilver));
  EXPECT_NE(Aux(395, 100), Reduced(clSilver));
}

TEST_F(MapFixture, VectorAndPortableRowCodeComposeTheSamePicture) {
  // Odd sizes, detail in every channel, and views running over the image's edges.
  map->SetBounds(0, 0, 333, 217);
  TBitmap src(301, 233);
  src.SetPixelFormat(TPixelFormat::pf24bit);
  uint32_t s = 11;
  for (int y = 0; y < src.Height(); ++y) {
    uint8_t* row = src.ScanLine(y);
    for (int x = 0; x < 3 * src.Width(); ++x) {
      s = s * 1664525u + 1013904223u;
      row[x] = static_cast<uint8_t>(x * 3 + y * 5 + (s >> 28));
    }
  }
  struct TPicture {
    std::vector<uint16_t> Aux;
    std::vector<QRgb> Screen;
    bool operator==(const TPicture&) const = default;
  };
  auto compose = [&](bool Portable, double Mag, bool AA, TPoint TopLeft) {
    const bool was = dispatch::SetPortableOnly(Portable);
    map->SetSuppressPaint(true);
    map->SetMapBitMap(&src);  // a fresh image: the cache is built anew
    map->SetMagnification(Mag);
    map->SetAntiAlias(AA);
    map->SetTopLeft(TopLeft);
    map->SetSuppressPaint(false);
    dispatch::SetPortableOnly(was);
    TPicture p;
    for (int y = 0; y < 217; ++y) {
      const auto* a = reinterpret_cast<const uint16_t*>(map->AuxBitmap()->ScanLine(y));
      p.Aux.insert(p.Aux.end(), a, a + 333);
      const auto* q = reinterpret_cast<const QRgb*>(map->BackingImage().constScanLine(y));
      p.Screen.insert(p.Screen.end(), q, q + 333);
    }
    return p;
  };
  for (TPixelFormat f : {TPixelFormat::pf24bit, TPixelFormat::pf32bit, TPixelFormat::pf15bit}) {
    src.SetPixelFormat(f);
    for (double mag : {0.37, 0.5, 0.7, 1.0, 1.3, 4.0, 7.5})
      for (bool aa : {false, true})
        for (TPoint tl : {TPoint{0, 0}, TPoint{-20, -13}, TPoint{250, 190}}) {
          const TPicture plain = compose(true, mag, aa, tl);
          EXPECT_TRUE(compose(false, mag, aa, tl) == plain) << "format " << static_cast<int>(f) << " magnification "
                                                            << mag << " aa " << aa << " at " << tl.X << "," << tl.Y;
        }
  }
}

// With nothing but the frame expected over the image, a paint writes the screen's rows in
// the same pass over the map image as the picture's rows; anything else drawn over the
// image sends it back to widening the whole picture.  Either way the picture and the
// screen are those of the plain road (forced here by a handler that draws nothing), and
// the screen is the picture widened, up to its last row and column.
TEST_F(MapFixture, ScreenRowsWrittenWithTheImageShowThePlainPicture) {
  TBitmap src(301, 233);
  src.SetPixelFormat(TPixelFormat::pf24bit);
  uint32_t s = 7;
  for (int y = 0; y < src.Height(); ++y) {
    uint8_t* row = src.ScanLine(y);
    for (int x = 0; x < 3 * src.Width(); ++x) {
      s = s * 1664525u + 1013904223u;
      row[x] = static_cast<uint8_t>(s >> 24);
    }
  }
  // Map pixel (x, y) lies at 41 - y / 233 degrees latitude and 10 + x / 301 longitude.
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 301, 233, false, nullptr);
  map->SetConfinePan(false);
  auto atPixel = [&](int x, int y) { map->AddLandMark(41.0 - y / 233.0, 10.0 + x / 301.0, 0); };

  enum class TOver { None, Lines, Points, MarkInView, MarkOutside, BeforeRender, DataRendered, Handled, Rows };
  struct TCase {
    int W, H;
    TPixelFormat Format;
    double Mag;
    TPoint TopLeft;
    TFrameStyle Frame;
    TOver Over;
    int RowWrites;  // 2: the screen's rows came with the image; 1: plain
  };
  using enum TPixelFormat;
  using enum TFrameStyle;
  const TCase cases[] = {
      // Odd sizes, the image clipped on every side, each source format and the cache.
      {333, 217, pf24bit, 1.0, {0, 0}, fsSimple, TOver::None, 2},
      {333, 217, pf24bit, 1.0, {-20, -13}, fsSimple, TOver::None, 2},
      {333, 217, pf24bit, 1.0, {250, 190}, fsSimple, TOver::None, 2},
      {333, 217, pf24bit, 1.0, {400, 300}, fsSimple, TOver::None, 1},  // no image in view
      {7, 5, pf24bit, 1.0, {3, 2}, fsSimple, TOver::None, 2},
      {1, 1, pf24bit, 1.0, {3, 2}, fsRaised, TOver::None, 2},
      {65, 3, pf24bit, 1.0, {17, 11}, fsLowered, TOver::None, 2},
      {333, 217, pf32bit, 1.0, {5, 7}, fsSimple, TOver::None, 2},
      {333, 217, pf15bit, 1.0, {5, 7}, fsSimple, TOver::None, 2},
      {200, 100, pf24bit, 0.5, {31, 17}, fsSimple, TOver::None, 2},  // copied from the cache
      {91, 77, pf15bit, 0.37, {-40, 9}, fsSimple, TOver::None, 2},
      {333, 217, pf24bit, 2.0, {5, 7}, fsSimple, TOver::None, 1},  // stretched: plain
      {333, 217, pf24bit, 0.7, {5, 7}, fsSimple, TOver::None, 1},
      {150, 101, pf24bit, 1.0, {8, 4}, fsNone, TOver::None, 2},
      {150, 101, pf24bit, 1.0, {8, 4}, fsEmbossed, TOver::None, 2},
      {150, 101, pf24bit, 1.0, {8, 4}, fsEngraved, TOver::None, 2},
      // Drawing over the image.
      {333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::Lines, 1},
      {333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::Points, 1},
      // (a landmark drawn in the paint before: plain)
      {333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::MarkInView, 1},
      {333, 217, pf24bit, 0.5, {10, 10}, fsSimple, TOver::MarkInView, 1},
      {333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::MarkOutside, 2},
      {333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::BeforeRender, 1},
      {333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::DataRendered, 1},
      {333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::Handled, 1},
      {333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::Rows, 1},
  };

  struct TShot {
    std::vector<uint16_t> Aux;
    std::vector<QRgb> Screen;
    int RowWrites = 0;
  };
  // The picture and the screen after Paint(), which repaints the control.
  auto shoot = [&](int W, int H, const std::function<void()>& Paint) {
    map->BackingImage().fill(qRgb(255, 0, 255));
    TShot shot;
    map->Canvas()->OnChanging = [&shot](TObject*) { ++shot.RowWrites; };
    Paint();
    map->Canvas()->OnChanging = nullptr;
    for (int y = 0; y < H; ++y) {
      const auto* a = reinterpret_cast<const uint16_t*>(map->AuxBitmap()->ScanLine(y));
      shot.Aux.insert(shot.Aux.end(), a, a + W);
      const auto* q = reinterpret_cast<const QRgb*>(map->BackingImage().constScanLine(y));
      shot.Screen.insert(shot.Screen.end(), q, q + W);
    }
    return shot;
  };
  auto paint = [&](const TCase& c, bool Plain) {
    map->SetSuppressPaint(true);
    map->SetBounds(0, 0, c.W, c.H);
    src.SetPixelFormat(c.Format);
    map->SetMapBitMap(&src);  // a fresh image: the cache is built anew
    map->SetMagnification(c.Mag);
    map->SetTopLeft(c.TopLeft);
    map->SetFrameStyle(c.Frame);
    map->SetShowGrat(c.Over == TOver::Lines    ? TShowGrat::sgLines
                     : c.Over == TOver::Points ? TShowGrat::sgPoints
                                               : TShowGrat::sgNone);
    while (map->NumLandMarks() > 0) map->RemoveLastLandMark();
    if (c.Over == TOver::MarkInView || c.Over == TOver::Handled) atPixel(100, 80);
    if (c.Over == TOver::MarkOutside) atPixel(150, 232);  // below the control
    map->OnBeforeRenderData = nullptr;
    map->OnDataRendered = nullptr;
    map->OnDrawLandmark = nullptr;
    if (c.Over == TOver::BeforeRender)
      map->OnBeforeRenderData = [](TObject*, TCanvas* C) { C->FillRect(TRect(20, 30, 60, 35)); };
    if (c.Over == TOver::DataRendered)
      map->OnDataRendered = [](TObject*, TCanvas* C) {
        C->MoveTo(5, 100);
        C->LineTo(300, 120);
      };
    if (c.Over == TOver::Handled)
      map->OnDrawLandmark = [](TObject*, bool& Handled, TCanvas*, TPoint, const TLandMark&) { Handled = true; };
    if (c.Over == TOver::Rows)
      map->OnDataRendered = [this](TObject*, TCanvas*) {
        auto* row = reinterpret_cast<uint16_t*>(map->AuxBitmap()->ScanLine(50));
        for (int x = 10; x < 200; ++x) row[x] = 0x7C00;
      };
    if (Plain) {
      auto own = map->OnBeforeRenderData;
      map->OnBeforeRenderData = [own](TObject* Sender, TCanvas* C) {
        if (own) own(Sender, C);
      };
    }
    return shoot(c.W, c.H, [&] { map->SetSuppressPaint(false); });
  };
  auto widened = [](uint16_t v) {
    auto ch = [](uint32_t c5) { return (c5 << 3) | (c5 >> 2); };
    return qRgb(static_cast<int>(ch((v >> 10) & 0x1F)), static_cast<int>(ch((v >> 5) & 0x1F)),
                static_cast<int>(ch(v & 0x1F)));
  };

  for (const TCase& c : cases) {
    const std::string what = std::to_string(c.W) + "x" + std::to_string(c.H) + " format " +
                             std::to_string(static_cast<int>(c.Format)) + " magnification " + std::to_string(c.Mag) +
                             " at " + std::to_string(c.TopLeft.X) + "," + std::to_string(c.TopLeft.Y) + " frame " +
                             std::to_string(static_cast<int>(c.Frame)) + " over " +
                             std::to_string(static_cast<int>(c.Over));
    const TShot plain = paint(c, true);
    EXPECT_EQ(plain.RowWrites, 1) << what;
    // The portable kernels, the processor's, and AVX2 where the processor has wider ones.
    for (int portable : {1, 0, 2}) {
      const bool narrow = portable == 2;
      if (narrow && !dispatch::Has(dispatch::TCpuFeature::cfAVX512VBMI)) continue;
      const bool was = dispatch::SetPortableOnly(portable == 1);
      if (narrow) dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512VBMI, true);
      const TShot shot = paint(c, false);
      if (narrow) dispatch::SetFeatureOff(dispatch::TCpuFeature::cfAVX512VBMI, false);
      dispatch::SetPortableOnly(was);
      EXPECT_EQ(shot.RowWrites, c.RowWrites) << what << " portable " << portable;
      EXPECT_TRUE(shot.Aux == plain.Aux) << what << " portable " << portable;
      EXPECT_TRUE(shot.Screen == plain.Screen) << what << " portable " << portable;
      std::size_t stale = 0;
      for (std::size_t i = 0; i < shot.Aux.size(); ++i) stale += shot.Screen[i] != widened(shot.Aux[i]);
      EXPECT_EQ(stale, 0u) << what << " portable " << portable;
    }
    // What is drawn over the image shows (a landmark outside the control, or one its
    // handler takes over, does not).
    if (c.Over != TOver::None) {
      TCase none = c;
      none.Over = TOver::None;
      const bool same = paint(none, true).Aux == plain.Aux;
      EXPECT_EQ(same, c.Over == TOver::MarkOutside || c.Over == TOver::Handled) << what;
    }
  }

  // A landmark panned into view: the screen's rows written with the image are abandoned
  // for the whole picture widened, and the next paint takes the plain road at once.
  const TCase below{333, 217, pf24bit, 1.0, {10, 10}, fsSimple, TOver::MarkOutside, 2};
  TCase inView = below;
  inView.TopLeft = TPoint{10, 30};  // the landmark at map pixel (150, 232) shows at (140, 202)
  EXPECT_EQ(paint(below, false).RowWrites, 2);
  const TShot panned = shoot(below.W, below.H, [&] { map->SetTopLeft(inView.TopLeft); });
  const TShot again = shoot(below.W, below.H, [&] { map->SetTopLeft(TPoint{10, 31}); });
  const TShot plain = paint(inView, true);
  EXPECT_EQ(panned.RowWrites, 2);
  EXPECT_TRUE(panned.Aux == plain.Aux);
  EXPECT_TRUE(panned.Screen == plain.Screen);
  EXPECT_EQ(again.RowWrites, 1);
  std::size_t stale = 0;
  for (std::size_t i = 0; i < again.Aux.size(); ++i) stale += again.Screen[i] != widened(again.Aux[i]);
  EXPECT_EQ(stale, 0u);
}

TEST_F(MapFixture, CalibrationMarkersWithoutLinesBelowTheQuadMinimum) {
  WhiteImage(500, 400);
  map->SetCalibModel(TCalibModel::cmBiquadraticPn);
  const TPoint q[5] = {{100, 100}, {400, 100}, {100, 300}, {400, 300}, {250, 200}};
  for (const TPoint& p : q) map->AddCalibPoint(48.0 - p.Y * 0.001, 16.0 + p.X * 0.001, p.X, p.Y);
  map->CalcExtentsAndResolution();
  map->SetColorCalibPoints(clRed);
  map->SetColorGraticule(clBlue);
  map->SetShowGrat(TShowGrat::sgPointsAndLines);
  const int x = 250, y = 200;
  for (int dx = -8; dx <= 7; ++dx) EXPECT_EQ(Aux(x + dx, y), TColor(clRed)) << dx;
  for (int dy = -8; dy <= 7; ++dy) EXPECT_EQ(Aux(x, y + dy), TColor(clRed)) << dy;
  for (int k = 1; k < 8; ++k) {
    EXPECT_EQ(Aux(x + k, y - 8 + k), TColor(clRed)) << k;    // diamond 8
    EXPECT_EQ(Aux(x + k, y - 9 + k), TColor(clWhite)) << k;  // diamond 9
    EXPECT_EQ(Aux(x - k, y + 10 - k), TColor(clRed)) << k;   // diamond 10
  }
  EXPECT_EQ(Aux(x + 5, y - 1), TColor(clWhite));  // inside the marker the image shows
  // Five quads are too few for the lines of this model.
  int blue = 0;
  for (int yy = 0; yy < 400; ++yy)
    for (int xx = 0; xx < 500; xx += 3) blue += Aux(xx, yy) == TColor(clBlue);
  EXPECT_EQ(blue, 0);
  // With a sixth quad the lines come.
  map->AddCalibPoint(48.0 - 150 * 0.001, 16.0 + 300 * 0.001, 300, 150);
  map->CalcExtentsAndResolution();
  map->Repaint();
  for (int yy = 0; yy < 400; ++yy)
    for (int xx = 0; xx < 500; xx += 3) blue += Aux(xx, yy) == TColor(clBlue);
  EXPECT_GT(blue, 100);
}

TEST_F(MapFixture, ParallelsEveryTenthOfADegree) {
  map->CreateEmptyMapInMemory(47.0, 15.0, 47.35, 15.5, 1, 1, 500, 400, false, nullptr);
  map->SetColorGraticule(clBlue);
  map->SetShowGrat(TShowGrat::sgLines);
  std::set<int> rows;
  for (int y = 1; y < 399; ++y)
    if (Aux(250, y) == TColor(clBlue)) rows.insert(y);
  // 47.1, 47.2 and 47.3 at 400 - (phi - 47) / 0.35 * 400; 47.0 lies on the bottom edge.
  std::set<int> want;
  for (double phi : {47.1, 47.2, 47.3}) want.insert(static_cast<int>(std::nearbyint(400 - (phi - 47.0) / 0.35 * 400)));
  EXPECT_EQ(rows, want);
  // Meridians every 0.1 degree of the 0.5 degree width: columns 100, 200, 300, 400.
  std::set<int> cols;
  for (int x = 1; x < 499; ++x)
    if (Aux(x, 20) == TColor(clBlue)) cols.insert(x);
  EXPECT_EQ(cols, (std::set<int>{100, 200, 300, 400}));
  // A grid asked for on another model than UTM draws nothing.
  map->SetShowGrat(TShowGrat::sgUTMGrid);
  EXPECT_NE(Aux(250, *want.begin()), TColor(clBlue));
}

TEST_F(MapFixture, UTMGridEveryFiveHundredMetresForFortySixHundred) {
  WhiteImage(400, 400);
  map->SetCalibModel(TCalibModel::cmUTM);
  map->SetUTMZone(33);
  map->SetUTMHemisphere(THemisphere::hemiNorth);
  const double N0 = 5000000.0, E0 = 500000.0;
  ASSERT_TRUE(map->AddCalibPoint(N0 + 4600, E0, 33, THemisphere::hemiNorth, 0, 0));
  ASSERT_TRUE(map->AddCalibPoint(N0, E0, 33, THemisphere::hemiNorth, 0, 400));
  ASSERT_TRUE(map->AddCalibPoint(N0, E0 + 4600, 33, THemisphere::hemiNorth, 400, 400));
  ASSERT_TRUE(map->AddCalibPoint(N0 + 4600, E0 + 4600, 33, THemisphere::hemiNorth, 400, 0));
  map->CalcExtentsAndResolution();
  map->SetColorGraticule(clBlue);
  map->SetShowGrat(TShowGrat::sgUTMGrid);
  std::set<int> rows;
  for (int y = 1; y < 399; ++y)
    if (Aux(195, y) == TColor(clBlue)) rows.insert(y);
  std::set<int> want;
  for (int k = 1; k <= 9; ++k) want.insert(static_cast<int>(std::nearbyint(400 - k * 500.0 / 4600.0 * 400)));
  EXPECT_EQ(rows, want);
  std::set<int> cols;
  for (int x = 1; x < 399; ++x)
    if (Aux(x, 20) == TColor(clBlue)) cols.insert(x);
  std::set<int> wantCols;
  for (int k = 1; k <= 9; ++k) wantCols.insert(static_cast<int>(std::nearbyint(k * 500.0 / 4600.0 * 400)));
  EXPECT_EQ(cols, wantCols);
  // Points with the grid show the markers of the quads.
  map->SetColorCalibPoints(clRed);
  map->SetShowGrat(TShowGrat::sgPointsAndUTMGrid);
  EXPECT_EQ(Aux(395, 395), TColor(clRed));
}

// Each symbol around (100, 100), size 5, FG red on BG lime, on white.
TEST(LandMarkSymbols, EveryElementAtAKnownCentre) {
  const TColor FG = clRed, BG = clLime, W = clWhite;
  struct Probe {
    int x, y;
    TColor c{};
  };
  struct Case {
    TLandMarkElement e;
    bool transparent;
    int direction, length;
    std::vector<Probe> probes;
  } cases[] = {
      {TLandMarkElement::lmPlus, false, 0, 0, {{100, 95}, {100, 105}, {105, 100}, {95, 100}}},
      {TLandMarkElement::lmSquare, false, 0, 0, {{95, 95}, {105, 105}}},
      {TLandMarkElement::lmSquare, true, 0, 0, {{95, 95}, {105, 105}, {100, 100}}},
      {TLandMarkElement::lmTriangle, false, 0, 0, {{100, 95}}},
      {TLandMarkElement::lmCircle, false, 0, 0, {{100, 100}}},
      {TLandMarkElement::lmCircle, true, 0, 0, {{100, 100}}},
      {TLandMarkElement::lmArrowFrom, false, 90, 20, {{110, 100}, {120, 100}}},
      {TLandMarkElement::lmArrowTo, false, 90, 20, {{110, 100}, {100, 100}, {105, 102}, {105, 98}}},
      {TLandMarkElement::lmCrossBox, false, 0, 0, {{95, 95}, {96, 96}, {100, 100}, {102, 98}}},
      {TLandMarkElement::lmSpade, false, 0, 0, {{100, 95}, {105, 100}, {100, 100}}},
      {TLandMarkElement::lmCross, false, 0, 0, {{95, 95}, {100, 100}, {96, 95}, {105, 95}}},
      {TLandMarkElement::lmUserDef, false, 0, 0, {{100, 100}, {95, 95}}},
      {static_cast<TLandMarkElement>(11), false, 0, 0, {{96, 100}, {104, 100}, {100, 96}, {105, 100}}},
  };
  // What each probe must show, in the order of the probes above.
  const std::vector<std::vector<TColor>> want = {
      {FG, FG, FG, FG},
      {BG, BG},
      {FG, FG, W},
      {FG},
      {BG},
      {W},
      {FG, FG},
      {FG, FG, FG, FG},
      {BG, FG, FG, FG},
      {FG, FG, BG},
      {FG, FG, BG, FG},
      {W, W},
      {FG, FG, FG, W},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    TBitmap b(200, 200);
    b.SetPixelFormat(TPixelFormat::pf15bit);
    DrawLandMarkSymbolOnCanvas(b.Canvas(), 100, 100, c.e, FG, BG, 5, c.direction, c.length, c.transparent);
    for (size_t k = 0; k < c.probes.size(); ++k)
      EXPECT_EQ(b.Canvas()->Pixels(c.probes[k].x, c.probes[k].y), want[i][k])
          << "element " << static_cast<int>(c.e) << " probe " << k;
  }
  // The plus in detail: the FG arms reach S on each side, the BG halo one pixel further.
  TBitmap b(200, 200);
  b.SetPixelFormat(TPixelFormat::pf15bit);
  DrawLandMarkSymbolOnCanvas(b.Canvas(), 100, 100, TLandMarkElement::lmPlus, FG, BG, 5, 0, 0, false);
  EXPECT_EQ(b.Canvas()->Pixels(100, 94), BG);
  EXPECT_EQ(b.Canvas()->Pixels(106, 100), BG);
  EXPECT_EQ(b.Canvas()->Pixels(99, 95), BG);
  EXPECT_EQ(b.Canvas()->Pixels(107, 100), W);
}

// A landmark document may give any integer: sizes, lengths, directions and positions at
// the ends of the range draw without overflow, and a filled symbol larger than the canvas
// covers it.
TEST(LandMarkSymbols, ExtentsAtTheEndsOfTheIntegerRange) {
  const int32_t hi = std::numeric_limits<int32_t>::max(), lo = std::numeric_limits<int32_t>::min();
  const TColor FG = clRed, BG = clLime;
  for (int e = 0; e <= static_cast<int>(TLandMarkElement::lmUserDef); ++e)
    for (bool transparent : {false, true})
      for (int32_t v : {hi, lo}) {
        TBitmap b(40, 40);
        DrawLandMarkSymbolOnCanvas(b.Canvas(), 20, 20, TLandMarkElement(e), FG, BG, v, v, v, transparent);
        DrawLandMarkSymbolOnCanvas(b.Canvas(), v, -v - 1, TLandMarkElement(e), FG, BG, 5, 0, v, transparent);
      }
  for (TLandMarkElement e : {TLandMarkElement::lmSquare, TLandMarkElement::lmCircle, TLandMarkElement::lmSpade}) {
    TBitmap b(200, 200);
    b.SetPixelFormat(TPixelFormat::pf15bit);
    DrawLandMarkSymbolOnCanvas(b.Canvas(), 100, 100, e, FG, BG, hi, 0, 0, false);
    for (TPoint p : {TPoint{0, 0}, TPoint{199, 0}, TPoint{0, 199}, TPoint{199, 199}, TPoint{60, 140}})
      EXPECT_EQ(b.Canvas()->Pixels(p.X, p.Y), BG) << "element " << static_cast<int>(e) << " at " << p.X << "," << p.Y;
  }
}

TEST_F(MapFixture, LandMarkDocumentWithExtremeExtentsDraws) {
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 500, 400, false, nullptr);
  QTemporaryDir dir;
  const std::string doc = dir.filePath("lm.xml").toStdString();
  std::ofstream(doc) << "<gmlandmarks sig=\"Korvantix\" vers=\"1.0\" id=\"\">\n"
                        "<landmark lat=\"40.5\" long=\"10.5\" colorfg=\"000000FF\" colorbg=\"0000FF00\" "
                        "size=\"2147483647\" element=\"Square\" dir=\"-2147483648\" leng=\"2147483647\" "
                        "captext=\"Far\" capsize=\"10\" capdir=\"2147483647\" capdx=\"2147483647\" />\n"
                        "<landmark lat=\"40.6\" long=\"10.4\" size=\"-2147483648\" element=\"ArrowFrom\" "
                        "dir=\"2147483647\" leng=\"-2147483648\" />\n"
                        "</gmlandmarks>\n";
  ASSERT_TRUE(map->LoadLandMarks(doc, ""));
  EXPECT_EQ(map->NumLandMarks(), 2);
  map->SetHighLightLandMark(2);
  // The first square covers the whole view with its background.
  EXPECT_EQ(Aux(100, 100), TColor(clLime));
  EXPECT_EQ(Aux(400, 300), TColor(clLime));
}

TEST_F(MapFixture, LandMarksAtTheirControlPositionWithCaptionsAndTheHighlight) {
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 1000, 1000, false, nullptr);
  map->SetSuppressPaint(true);
  map->SetMagnification(2.0);
  map->SetTopLeft(TPoint{100, 200});
  // Map pixel (x, y) is at 41 - y / 1000 degrees latitude and 10 + x / 1000 longitude.
  auto add = [&](int x, int y, TLandMarkElement e, const std::string& caption) {
    map->AddLandMark(41.0 - y / 1000.0, 10.0 + x / 1000.0, 0, e, 0, "", 0, 0, clRed, clLime, 4, false, 0, 0);
    TLandMark L = map->GetLandMarkData(map->NumLandMarks());
    L.Caption.Text = caption;
    L.Caption.FontName = "Arial";
    L.Caption.Size = 10;
    L.Caption.FGColor = clBlack;
    L.Caption.BGColor = clYellow;
    L.Caption.Transparent = false;
    L.Caption.HAlignment = TAlignment::taCenter;
    L.Caption.VAlignment = TVerticalAlignment::vaTop;
    L.Caption.dx = 0;
    L.Caption.dy = 8;
    map->SetLandMarkData(map->NumLandMarks(), L);
  };
  add(200, 300, TLandMarkElement::lmSquare, "");          // control (200, 200)
  add(250, 250, TLandMarkElement::lmUserDef, "Caption");  // control (300, 100)
  add(100, 300, TLandMarkElement::lmSquare, "Edge");      // control (0, 200): on the left edge
  std::vector<TPoint> seen;
  map->OnDrawLandmark = [&](TObject*, bool&, TCanvas* C, TPoint P, const TLandMark&) {
    EXPECT_EQ(C, map->AuxBitmap()->Canvas());
    seen.push_back(P);
  };
  map->SetSuppressPaint(false);
  EXPECT_EQ(seen, (std::vector<TPoint>{{200, 200}, {300, 100}, {0, 200}}));
  EXPECT_EQ(Aux(196, 196), TColor(clLime));  // square of size 4: BG outline, FG rectangle inside
  EXPECT_EQ(Aux(197, 197), TColor(clRed));
  EXPECT_EQ(Aux(200, 200), TColor(clLime));
  // The caption's cell starts at (P.x - hw, P.y + 8).
  TBitmap probe(10, 10);
  probe.Canvas()->Font()->SetName("Arial");
  probe.Canvas()->Font()->SetSize(10);
  const int hw = probe.Canvas()->TextWidth("Caption") / 2;
  int minX = 1000, minY = 1000, maxX = -1;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 500; ++x)
      if (Aux(x, y) == TColor(clYellow)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
      }
  EXPECT_EQ(minX, 300 - hw);
  EXPECT_EQ(minY, 108);
  EXPECT_LT(maxX, 300 + hw + 2);  // the landmark on the edge has no caption
  // A handler that takes over draws instead.
  map->OnDrawLandmark = [&](TObject*, bool& Handled, TCanvas*, TPoint, const TLandMark&) { Handled = true; };
  map->Repaint();
  EXPECT_NE(Aux(197, 197), TColor(clRed));
  // The highlight: its own element and size, the highlight colours, no caption.
  map->OnDrawLandmark = nullptr;
  map->SetHighLightProperties(clBlue, clFuchsia, false);
  map->SetHighLightLandMark(1);
  EXPECT_EQ(Aux(197, 197), TColor(clBlue));
  EXPECT_EQ(Aux(200, 200), TColor(clFuchsia));
}

TEST_F(MapFixture, ThinningKeepsAboutTheThresholdAndAlwaysTheHighlight) {
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 500, 400, false, nullptr);
  map->SetSuppressPaint(true);
  SetRandSeed(12345);
  // 25000 in view (the map's own area) and 25000 east of it.
  for (int i = 0; i < 50000; ++i) {
    const double lat = 40.05 + (i % 250) * 0.0036, lon = 10.02 + ((i / 250) % 100) * 0.0096 + (i < 25000 ? 0 : 2.0);
    map->AddLandMark(lat, lon, 0, TLandMarkElement::lmUserDef, 0, "", 0, 0, clRed, clLime, 4, false, 0, 0);
  }
  ASSERT_EQ(map->NumLandMarks(), 50000);
  map->SetHighLightLandMark(30000);  // out of view: still handed to the handler
  int calls = 0, afterRendered = 0;
  bool rendered = false;
  map->OnDataRendered = [&](TObject*, TCanvas*) { rendered = true; };
  map->OnDrawLandmark = [&](TObject*, bool&, TCanvas*, TPoint, const TLandMark&) {
    ++calls;
    if (rendered) ++afterRendered;
  };
  map->SetSuppressPaint(false);
  EXPECT_NEAR(calls - afterRendered, 40000, 600);
  EXPECT_EQ(afterRendered, 1);
  // Below the threshold every landmark is drawn.
  calls = 0;
  rendered = false;
  map->SetLMRandomDisplayThreshold(60000);
  EXPECT_EQ(calls, 50001);
}

TEST_F(MapFixture, CopiesOfThePicture) {
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 0.25, 0.25, 700, 600, true, nullptr);
  map->AddLandMark(40.5, 10.5, 0);
  map->SetTopLeft(TPoint{50, 60});
  map->SetMagnification(1.5);
  TBitmap copy;
  copy.SetPixelFormat(TPixelFormat::pf24bit);
  map->CopyToBMP(&copy, map->TopLeft(), map->Magnification(), 0, 0, 500, 400);
  ASSERT_EQ(copy.Width(), 500);
  int differ = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 500; ++x) differ += copy.Canvas()->Pixels(x, y) != Aux(x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(map->TopLeft(), (TPoint{50, 60}));
  // Another view into a larger bitmap at an offset; the control's view stays.
  map->CopyToBMP(&copy, TPoint{0, 0}, 1.0, 600, 10, 100, 80);
  EXPECT_EQ(copy.Width(), 700);
  EXPECT_EQ(copy.Canvas()->Pixels(600, 10), TColor(clBlack));  // its frame
  EXPECT_DOUBLE_EQ(map->Magnification(), 1.5);
  // The clipboard copy: the picture inside a black outline at (1, 1).
  map->CopyToClipboard();
  TBitmap clip;
  clip.Assign(Clipboard());
  ASSERT_EQ(clip.Width(), 500);
  EXPECT_EQ(clip.Canvas()->Pixels(1, 1), TColor(clBlack));
  EXPECT_EQ(clip.Canvas()->Pixels(498, 398), TColor(clBlack));
  EXPECT_EQ(clip.Canvas()->Pixels(100, 100), Aux(100, 100));
  map->CopyEntireMapToClipboard();
  clip.Assign(Clipboard());
  EXPECT_EQ(clip.Width(), 700);
  EXPECT_EQ(clip.Height(), 600);
}

TEST_F(MapFixture, PrintingWritesOnePage) {
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 0.25, 0.25, 700, 600, true, nullptr);
  QTemporaryDir dir;
  const std::string pdf = dir.filePath("map.pdf").toStdString();
  Printer()->SetOutputFileName(pdf);
  map->PrintIt(0);
  Printer()->SetOutputFileName("");
  std::ifstream f(pdf, std::ios::binary);
  ASSERT_TRUE(f.good());
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t pages = 0;
  for (size_t p = bytes.find("/Type /Page"); p != std::string::npos; p = bytes.find("/Type /Page", p + 1))
    if (bytes.compare(p, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 1u);
  // Without an open document nothing is printed and the caller hears of it.
  int32_t x = 0, y = 0;
  EXPECT_THROW(map->CopyToOpenPrinter(x, y, 1.0), EQYRGeoMapError);
  // The printed extent of a window: a map pixel at 100 % is a screen pixel (1/96 inch).
  int32_t w, h;
  map->CalcExtentsOfPrint(TRect(0, 0, 96, 48), 100, w, h);
  EXPECT_EQ(w, Printer()->PixelsPerInchX());
  EXPECT_EQ(h, Printer()->PixelsPerInchY() / 2);
  map->CalcExtentsOfPrint(TRect(0, 0, 96, 48), 50, w, h);
  EXPECT_EQ(w, Printer()->PixelsPerInchX() / 2);
}

// On a system printer the map is a job; a printer that refuses jobs raises the printer
// error naming it, and no job is made.
TEST_F(MapFixture, PrintingToASystemPrinterIsAJobOrThePrinterError) {
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 0.25, 0.25, 700, 600, true, nullptr);
  qyrtest::TStandInPrintSystem ps({"maps"}, "maps");
  Printer()->SetOutputFileName("");
  map->PrintIt(0);
  ASSERT_EQ(ps.Jobs.size(), 1u);
  EXPECT_EQ(ps.Jobs[0].Queue, "maps");
  ps.Refusing.insert("maps");
  EXPECT_NE(MessageOf<EPrinter>([&] { map->PrintIt(0); }).find("Printer \"maps\" did not accept the job"),
            std::string::npos);
  EXPECT_EQ(ps.Jobs.size(), 1u);
  EXPECT_FALSE(Printer()->Printing());
}

TEST_F(MapFixture, ParabolicLinesNeedThreePointsAndShowTheirPoints) {
  WhiteImage(500, 400);
  map->SetCalibModel(TCalibModel::cmParabolicIp);
  map->SetColorCalibPoints(clRed);
  map->SetColorGraticule(clBlue);
  // A parallel of two points has no parabola: it is left out, its points are marked.
  ASSERT_TRUE(map->AddCalibPoint(TGratLineKind::gtlParallel, 47.0, 100, 100));
  ASSERT_TRUE(map->AddCalibPoint(TGratLineKind::gtlParallel, 47.0, 300, 100));
  EXPECT_NO_THROW(map->SetShowGrat(TShowGrat::sgPointsAndLines));
  EXPECT_EQ(Aux(300, 100), TColor(clRed));
  EXPECT_EQ(Aux(200, 100), TColor(clWhite));
  // With a third point the parabola through them is drawn across the view.
  ASSERT_TRUE(map->AddCalibPoint(TGratLineKind::gtlParallel, 47.0, 200, 120));
  map->Repaint();
  EXPECT_EQ(Aux(250, 115), TColor(clBlue));  // y = 100 + 0.002 (x - 100)(300 - x)... at 250: 115
  EXPECT_EQ(Aux(200, 120), TColor(clRed));   // the marker of the middle point
}

// Directions: a symbol's Direction turns it clockwise from up (an arrow of 90 points right,
// 180 down); a caption's Direction turns its text counter-clockwise (90: the text runs
// upwards from the landmark, its lines stacked to the right).
TEST_F(MapFixture, SymbolsTurnClockwiseCaptionsCounterClockwise) {
  struct Arrow {
    int Direction;
    TPoint Tip, Opposite;
  } arrows[] = {{0, {100, 75}, {100, 125}},
                {90, {125, 100}, {75, 100}},
                {180, {100, 125}, {100, 75}},
                {270, {75, 100}, {125, 100}}};
  for (const Arrow& a : arrows) {
    TBitmap b(200, 200);
    b.SetPixelFormat(TPixelFormat::pf24bit);
    DrawLandMarkSymbolOnCanvas(b.Canvas(), 100, 100, TLandMarkElement::lmArrowFrom, clRed, clLime, 5, a.Direction, 30,
                               true);
    EXPECT_EQ(b.Canvas()->Pixels(a.Tip.X, a.Tip.Y), TColor(clRed)) << a.Direction;
    EXPECT_EQ(b.Canvas()->Pixels(a.Opposite.X, a.Opposite.Y), TColor(clWhite)) << a.Direction;
  }

  // A caption at control (250, 200) on a map whose pixel (x, y) is at 41 - y / 1000
  // degrees latitude and 10 + x / 1000 longitude.
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 1000, 1000, false, nullptr);
  map->SetSuppressPaint(true);
  map->AddLandMark(41.0 - 200 / 1000.0, 10.0 + 250 / 1000.0, 0, TLandMarkElement::lmUserDef, 0, "", 0, 0, clRed, clLime,
                   4, true, 0, 0);
  TLandMark L = map->GetLandMarkData(1);
  L.Caption.Text = "Northward";
  L.Caption.FontName = "Arial";
  L.Caption.Size = 12;
  L.Caption.FGColor = clBlack;
  L.Caption.BGColor = clYellow;
  L.Caption.Transparent = false;
  L.Caption.HAlignment = TAlignment::taLeftJustify;
  L.Caption.VAlignment = TVerticalAlignment::vaTop;
  L.Caption.dx = 0;
  L.Caption.dy = 0;
  TBitmap probe(10, 10);
  probe.Canvas()->Font()->SetName("Arial");
  probe.Canvas()->Font()->SetSize(12);
  const int w = probe.Canvas()->TextWidth(L.Caption.Text), h = probe.Canvas()->TextHeight(L.Caption.Text);
  ASSERT_GT(w, 2 * h);
  struct Box {
    int MinX = 1000, MinY = 1000, MaxX = -1, MaxY = -1;
  };
  auto cell = [&](int direction) {
    L.Caption.Direction = direction;
    map->SetLandMarkData(1, L);
    map->SetSuppressPaint(false);
    map->SetSuppressPaint(true);
    Box b;
    for (int y = 50; y < 350; ++y)
      for (int x = 150; x < 450; ++x)
        if (Aux(x, y) == TColor(clYellow)) {
          b.MinX = std::min(b.MinX, x);
          b.MaxX = std::max(b.MaxX, x);
          b.MinY = std::min(b.MinY, y);
          b.MaxY = std::max(b.MaxY, y);
        }
    return b;
  };
  const Box flat = cell(0);
  EXPECT_EQ(flat.MinX, 250);
  EXPECT_EQ(flat.MinY, 200);
  EXPECT_NEAR(flat.MaxX - flat.MinX + 1, w, 1);
  EXPECT_NEAR(flat.MaxY - flat.MinY + 1, h, 1);
  const Box up = cell(90);
  EXPECT_NEAR(up.MinX, 250, 1);
  EXPECT_NEAR(up.MaxY, 200, 1);
  EXPECT_NEAR(up.MaxY - up.MinY + 1, w, 2);
  EXPECT_NEAR(up.MaxX - up.MinX + 1, h, 2);
}
