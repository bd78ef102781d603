// The map view on screens of 1, 1.25, 1.5, 2 and 3 pixels per unit.  Its image comes out
// as the painter draws it: filled with the background colour, the map's part stretched over
// it, then widened onto the screen.  A landmark symbol seen before is stamped where the
// canvas would draw it figure by figure, and the picture is every pixel the one the figures
// give (drawn here with DrawLandMarkSymbolOnCanvas over the same map without its
// landmarks).  Pans and zoom drags of the mouse at 2, 2.5 and 3 pixels per unit give the
// pictures fast drawing off gives, and those of a view made afresh.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geo/QYR_geomap.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "tests/support/mouse_drags.h"
#include "tests/support/ratio_screens.h"

using namespace qyr;

namespace {

constexpr int32_t kMapW = 300, kMapH = 220;

// A map picture of distinct colours, so that a stamp that leaves pixels of its scratch
// picture, or misses some, shows.
const TBitmap& SpeckledMap() {
  static TBitmap* b = [] {
    auto* bmp = new TBitmap();
    bmp->SetPixelFormat(TPixelFormat::pf24bit);
    bmp->SetSize(1000, 1000);
    QImage& img = bmp->Image();
    uint32_t s = 5;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        s = s * 1664525u + 1013904223u;
        img.setPixel(x, y, 0xFF000000u | (s >> 8));
      }
    return bmp;
  }();
  return *b;
}

// A map of 1000 x 1000 pixels over 40..41 N, 10..11 E, seen from its top left corner at
// magnification 1 in a view of W x H units, on a form on the screen of pixel ratio Ratio.
struct TRatioMap {
  TForm Form{nullptr};
  TGeoMap* Map = new TGeoMap(&Form);
  explicit TRatioMap(double Ratio, int32_t W = kMapW, int32_t H = kMapH) {
    Form.SetBounds(qyrtest::RatioScreenLeft(Ratio), 0, W + 20, H + 20);
    Map->SetParent(&Form);
    Map->SetBounds(10, 10, W, H);
    Map->SetSuppressPaint(true);
    Map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 1000, 1000, false, nullptr);
    Map->SetMapBitMap(&SpeckledMap());
    Map->SetTopLeft(TPoint{0, 0});
    Map->SetSuppressPaint(false);
  }
};

struct TSymbolCase {
  TLandMarkElement Element;
  TColor FG, BG;
  int32_t Size, Direction, Length;
  bool Transparent;
};

// Every element, opaque and transparent, in colours the map's 15-bit picture keeps as they
// are, at several sizes and directions; each many times over the map, at even and odd units.
std::vector<TSymbolCase> SymbolCases() {
  const TColor colours[] = {
      clRed, clBlue, clLime, clBlack, clWhite, clYellow, clFuchsia, clAqua, RGB(0x84, 0x84, 0x84)};
  std::vector<TSymbolCase> cases;
  int k = 0;
  for (int e = 0; e <= static_cast<int>(TLandMarkElement::lmUserDef); ++e)
    for (bool transparent : {false, true})
      for (int32_t size : {3, 6, 9}) {
        ++k;
        cases.push_back({static_cast<TLandMarkElement>(e), colours[k % 9], colours[(k + 4) % 9], size, (k * 37) % 360,
                         8 + k % 13, transparent});
      }
  return cases;
}

}  // namespace

// Run by the test below on the screens of several pixel ratios.
TEST(GeoMapRatio, StampedSymbolsOnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  const std::vector<TSymbolCase> cases = SymbolCases();
  for (double r : qyrtest::ScreenRatios()) {
    SCOPED_TRACE("pixel ratio " + std::to_string(r));
    ASSERT_GE(qyrtest::RatioScreenLeft(r), 0);
    TRatioMap marked(r), bare(r);
    // Each symbol at six places, away from the frame: map pixel (x, y) is at
    // 41 - y / 1000 degrees latitude and 10 + x / 1000 longitude.
    marked.Map->SetSuppressPaint(true);
    std::vector<TSymbolCase> drawn;
    int n = 0;
    for (int rep = 0; rep < 6; ++rep)
      for (const TSymbolCase& c : cases) {
        ++n;
        const int32_t x = 32 + (n * 53) % (kMapW - 64), y = 32 + (n * 31 + rep) % (kMapH - 64);
        marked.Map->AddLandMark(41.0 - (y + 0.5) / 1000.0, 10.0 + (x + 0.5) / 1000.0, 0, c.Element, 0, "", 0, 0, c.FG,
                                c.BG, c.Size, c.Transparent, c.Direction, c.Length);
        drawn.push_back(c);
      }
    marked.Map->SetSuppressPaint(false);
    marked.Form.Show();
    bare.Form.Show();
    QCoreApplication::processEvents();
    ASSERT_EQ(marked.Map->PixelRatio(), r);
    // Where the map puts each landmark (one paint that only asks).
    std::vector<TPoint> at;
    marked.Map->OnDrawLandmark = [&at](TObject*, bool&, TCanvas*, TPoint P, const TLandMark&) { at.push_back(P); };
    marked.Map->Repaint();
    marked.Map->OnDrawLandmark = nullptr;
    ASSERT_EQ(at.size(), drawn.size());
    marked.Map->Repaint();
    bare.Map->Repaint();

    // The figures drawn one by one over the bare map, with the settings the map's picture
    // has when its landmarks come.
    const QImage& shown = marked.Map->BackingImage();
    TBitmap expected(kMapW, kMapH, r);
    expected.SetPixelFormat(TPixelFormat::pf32bit);
    ASSERT_EQ(expected.Image().size(), bare.Map->BackingImage().size());
    expected.Image() = bare.Map->BackingImage().copy();
    TCanvas* c = expected.Canvas();
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetMode(TPenMode::pmCopy);
    c->Pen()->SetWidth(1);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(bare.Map->ColorBackGnd());
    for (size_t i = 0; i < drawn.size(); ++i) {
      const TSymbolCase& s = drawn[i];
      DrawLandMarkSymbolOnCanvas(c, at[i].X, at[i].Y, s.Element, s.FG, s.BG, s.Size, s.Direction, s.Length,
                                 s.Transparent);
    }
    const QImage want = expected.Image().convertToFormat(QImage::Format_RGB32);
    const QImage got = shown.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(got.size(), want.size());
    int differing = 0;
    for (int y = 0; y < got.height(); ++y)
      for (int x = 0; x < got.width(); ++x)
        if (got.pixel(x, y) != want.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    // The symbols did draw: the picture is not the bare map's.
    EXPECT_NE(got, bare.Map->BackingImage().convertToFormat(QImage::Format_RGB32));
  }
}

TEST(GeoMapRatio, SymbolsAreThePixelsOfTheirFiguresAtEveryRatio) {
  qyrtest::RunOnRatioScreens("GeoMapRatio.StampedSymbolsOnEachScreen");
}

// Run by the test below on the screens of several pixel ratios.
TEST(GeoMapRatio, MapImageOnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  for (double r : qyrtest::ScreenRatios())
    for (bool smooth : {false, true})
      // Inside the map, and with the map's corner in view (background beside it, at units
      // that fall on pixel edges at some ratios and not at others).
      for (TPoint topLeft : {TPoint{100, 200}, TPoint{-13, -7}}) {
        SCOPED_TRACE("pixel ratio " + std::to_string(r) + (smooth ? ", anti-aliased" : "") + ", from " +
                     std::to_string(topLeft.X) + ", " + std::to_string(topLeft.Y));
        ASSERT_GE(qyrtest::RatioScreenLeft(r), 0);
        TRatioMap m(r);
        m.Map->SetSuppressPaint(true);
        m.Map->SetAntiAlias(smooth);
        m.Map->SetTopLeft(topLeft);
        m.Map->SetSuppressPaint(false);
        m.Form.Show();
        QCoreApplication::processEvents();
        m.Map->Repaint();
        ASSERT_EQ(m.Map->PixelRatio(), r);

        // The painter's picture: a canvas clipped around the whole picture draws through
        // the painter.
        const int32_t dl = std::max(0, -topLeft.X), dt = std::max(0, -topLeft.Y);
        const int32_t sl = std::max(0, topLeft.X), st = std::max(0, topLeft.Y);
        TBitmap picture(kMapW, kMapH, r);
        picture.SetPixelFormat(TPixelFormat::pf15bit);
        TCanvas* c = picture.Canvas();
        c->SetClipRect(TRect(-1, -1, kMapW + 1, kMapH + 1));
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(m.Map->ColorBackGnd());
        c->FillRect(TRect(0, 0, kMapW, kMapH));
        c->SetStretchBltMode(smooth ? TStretchMode::smHalftone : TStretchMode::smColorOnColor);
        c->CopyRect(TRect(dl, dt, kMapW, kMapH), SpeckledMap().Canvas(),
                    TRect(sl, st, sl + kMapW - dl, st + kMapH - dt));
        TBitmap screen(kMapW, kMapH, r);
        screen.SetPixelFormat(TPixelFormat::pf32bit);
        screen.Canvas()->SetClipRect(TRect(-1, -1, kMapW + 1, kMapH + 1));
        screen.Canvas()->CopyRect(TRect(0, 0, kMapW, kMapH), c, TRect(0, 0, kMapW, kMapH));

        // Inside the frame's band of two units along the edges.
        const QImage want = screen.Image().convertToFormat(QImage::Format_RGB32);
        const QImage got = m.Map->BackingImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), want.size());
        const int from = static_cast<int>(std::ceil(3 * r));
        int differing = 0, compared = 0;
        for (int y = from; y < got.height() - from; ++y)
          for (int x = from; x < got.width() - from; ++x, ++compared)
            if (got.pixel(x, y) != want.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
        EXPECT_GT(compared, kMapW * kMapH / 2);
      }
}

TEST(GeoMapRatio, MapImageIsThePaintersAtEveryRatio) { qyrtest::RunOnRatioScreens("GeoMapRatio.MapImageOnEachScreen"); }

namespace {
// Screens on which the map's picture of 15 bits is enlarged by a pixel row and column onto
// the screen: its units cover the last pixels only partly.
constexpr double kEnlargingRatios[] = {1.5, 1.75, 2.5};
}  // namespace

// Run by the test below on screens of the ratios above.
TEST(GeoMapRatio, OddMapOnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  constexpr int32_t w = 301, h = 221;
  for (double r : kEnlargingRatios) {
    SCOPED_TRACE("pixel ratio " + std::to_string(r));
    ASSERT_GE(qyrtest::RatioScreenLeft(r), 0);
    TRatioMap m(r, w, h);
    m.Map->SetTopLeft(TPoint{100, 200});
    m.Form.Show();
    QCoreApplication::processEvents();
    m.Map->Repaint();
    ASSERT_EQ(m.Map->PixelRatio(), r);
    const QImage got = m.Map->BackingImage().convertToFormat(QImage::Format_RGB32);

    // With Qt alone: the map's part drawn onto a picture of 15 bits at the ratio, the
    // pixels its units wholly cover enlarged by Qt over the screen's pixels of those units.
    QImage picture(got.size(), QImage::Format_RGB555);
    picture.setDevicePixelRatio(r);
    {
      QPainter p(&picture);
      p.drawImage(QPoint(0, 0), SpeckledMap().Image().copy(100, 200, w, h));
    }
    QImage shown = picture.copy(0, 0, static_cast<int>(std::floor(w * r)), static_cast<int>(std::floor(h * r)));
    const int sw = static_cast<int>(std::lround(w * r)), sh = static_cast<int>(std::lround(h * r));
    ASSERT_NE(shown.height(), sh);  // the case this is about
    shown = shown.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    shown.setDevicePixelRatio(r);
    QImage want(got.size(), QImage::Format_RGB32);
    want.setDevicePixelRatio(r);
    want.fill(Qt::black);
    {
      QPainter p(&want);
      p.drawImage(QPoint(0, 0), shown);
    }

    // Inside the frame's band of two units along the edges.
    const int from = static_cast<int>(std::ceil(3 * r));
    int differing = 0, compared = 0;
    std::string rows;
    for (int y = from; y < got.height() - from; ++y) {
      int inRow = 0;
      for (int x = from; x < got.width() - from; ++x, ++compared) inRow += got.pixel(x, y) != want.pixel(x, y);
      if (inRow > 0 && rows.size() < 60) rows += " " + std::to_string(y);
      differing += inRow;
    }
    EXPECT_EQ(differing, 0) << "in the rows" << rows;
    EXPECT_GT(compared, w * h);
  }
}

TEST(GeoMapRatio, OddMapOntoTheScreenIsQtsEnlargement) {
  qyrtest::RunOnRatioScreens("GeoMapRatio.OddMapOnEachScreen", kEnlargingRatios);
}

namespace {

// The ratios of the mouse sequences: from 2 on, fast drawing gives the painter's pictures.
constexpr double kSequenceRatios[] = {2.0, 2.5, 3.0};

// A map of TRatioMap with grey landmarks of every kind over it, at Magnification.
struct TMouseMap : TRatioMap {
  TMouseMap(double Ratio, double Magnification) : TRatioMap(Ratio) {
    Map->SetSuppressPaint(true);
    for (int i = 0; i < 60; ++i) {
      // Map pixel (x, y) is at 41 - y / 1000 degrees latitude and 10 + x / 1000 longitude.
      const int32_t x = 20 + (i * 137) % 600, y = 20 + (i * 71) % 400;
      Map->AddLandMark(41.0 - (y + 0.5) / 1000.0, 10.0 + (x + 0.5) / 1000.0, 0, static_cast<TLandMarkElement>(i % 9), 0,
                       "", 0, 0, clGray, clSilver, 3 + i % 5, i % 2 == 0, (i * 37) % 360, 8 + i % 13);
    }
    Map->SetMagnification(Magnification);
    Map->SetSuppressPaint(false);
    Form.Show();
  }
  // A drag of the left button from (X0, Y0) to (X1, Y1) in Action.
  void Drag(TMouseActMode Action, int X0, int Y0, int X1, int Y1) {
    Map->SetMouseAction(Action);
    Map->MouseMove({}, X0, Y0);  // no button: a drag still in progress ends
    qyrtest::DragLeftButton(Map->Widget(), X0, Y0, X1, Y1);
  }
  QImage Shown() const { return Map->BackingImage().convertToFormat(QImage::Format_RGB32); }
};

}  // namespace

// Run by the test below on the screens of several pixel ratios.
TEST(GeoMapRatio, MouseSequencesOnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  // Below the magnification of the stretched map's cache (the view shows a part of the map
  // stretched once) and above it, each with seeded pans and zoom drags.
  for (double r : kSequenceRatios)
    for (const double mag : {0.55, 1.7}) {
      SCOPED_TRACE("pixel ratio " + std::to_string(r) + ", magnification " + std::to_string(mag));
      ASSERT_GE(qyrtest::RatioScreenLeft(r), 0);
      SetFastDrawing(true);
      TMouseMap fast(r, mag);
      SetFastDrawing(false);
      TMouseMap painter(r, mag);
      ASSERT_EQ(fast.Map->PixelRatio(), r);
      SetRandSeed(static_cast<int64_t>(r * 100 + mag * 10));
      for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        const TMouseActMode act = Random(4) == 0 ? TMouseActMode::maZoomDrag : TMouseActMode::maPan;
        const int x0 = 3 + Random(kMapW - 6), y0 = 3 + Random(kMapH - 6);
        const int x1 = 3 + Random(kMapW - 6), y1 = 3 + Random(kMapH - 6);
        SetFastDrawing(true);
        fast.Drag(act, x0, y0, x1, y1);
        SetFastDrawing(false);
        painter.Drag(act, x0, y0, x1, y1);
        ASSERT_TRUE(fast.Shown() == painter.Shown());
      }
      SetFastDrawing(true);
      EXPECT_FALSE((fast.Map->TopLeft() == TPoint{0, 0}));
      TMouseMap fresh(r, fast.Map->Magnification());
      fresh.Map->SetTopLeft(fast.Map->TopLeft());
      EXPECT_TRUE(fast.Shown() == fresh.Shown());
    }
  SetFastDrawing(true);
}

TEST(GeoMapRatio, MouseSequencesGiveThePaintersPicturesAndThoseOfAFreshView) {
  qyrtest::RunOnRatioScreens("GeoMapRatio.MouseSequencesOnEachScreen", kSequenceRatios);
}
