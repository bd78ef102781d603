// The stamps of the map's landmark symbols kept from paint to paint: every picture is the
// one the symbols' figures give, after pans that reuse stamps of earlier paints (among the
// symbols, triangles and arrows whose corners round to other units at other places) and
// with more distinct symbols than the stamps hold, and the stamps stay within their bound.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_geomap_symbolstamps.h"
#include "platform/Forms.h"
#include "tests/support/test_files.h"

using namespace qyr;
using detail::TSymbolLook;
using detail::TSymbolStampCache;

namespace {

// Every element, opaque and transparent, at several sizes and directions, in colours that
// a 15-bit picture keeps as they are; and symbols alike but for their direction or length
// (which shape the arrows and the triangle, and no other symbol).
std::vector<TSymbolLook> StampLooks() {
  const TColor colours[] = {
      clRed, clBlue, clLime, clBlack, clWhite, clYellow, clFuchsia, clAqua, RGB(0x84, 0x84, 0x84)};
  std::vector<TSymbolLook> looks;
  int k = 0;
  for (int e = 0; e <= static_cast<int>(TLandMarkElement::lmUserDef); ++e) {
    for (bool transparent : {false, true})
      for (int32_t size : {3, 7}) {
        ++k;
        looks.push_back({static_cast<TLandMarkElement>(e), colours[k % 9], colours[(k + 4) % 9], size, (k * 37) % 360,
                         8 + k % 13, transparent});
      }
    for (int32_t direction : {0, 90, 200})
      for (int32_t length : {9, 14})
        looks.push_back({static_cast<TLandMarkElement>(e), clBlue, clYellow, 5, direction, length, e % 2 == 0});
  }
  return looks;
}

// A picture of distinct colours (the same for every seed), so that a stamp that leaves
// pixels of its scratch picture, or misses some, shows.
void SpeckleStampPicture(TBitmap& B, uint32_t Seed) {
  QImage& img = B.Image();
  uint32_t s = Seed;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      s = s * 1664525u + 1013904223u;
      img.setPixel(x, y, 0xFF000000u | (s >> 8));
    }
}

// The canvas settings the map's picture has when its landmarks come.
void PrepareStampCanvas(TCanvas* C) {
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetMode(TPenMode::pmCopy);
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(clSilver);
}

int StampPixelsApart(const QImage& A, const QImage& B) {
  const QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// One paint of Looks at Places through the stamps and figure by figure onto two pictures
// alike; the number of pixels where they differ.  HeldAtStart (when given) receives the
// number of stamps held when the paint has begun.
int PaintBothWays(TSymbolStampCache& Stamps, TBitmap& Stamped, TBitmap& Drawn, const std::vector<TSymbolLook>& Looks,
                  const std::vector<TPoint>& Places, std::size_t* HeldAtStart = nullptr) {
  SpeckleStampPicture(Stamped, 9);
  SpeckleStampPicture(Drawn, 9);
  PrepareStampCanvas(Stamped.Canvas());
  PrepareStampCanvas(Drawn.Canvas());
  Stamps.BeginPaint();
  if (HeldAtStart) *HeldAtStart = Stamps.Count();
  for (size_t i = 0; i < Places.size(); ++i) {
    const TSymbolLook& s = Looks[i % Looks.size()];
    Stamps.Draw(Stamped.Canvas(), Places[i].X, Places[i].Y, s);
    DrawLandMarkSymbolOnCanvas(Drawn.Canvas(), Places[i].X, Places[i].Y, s.Element, s.FGColor, s.BGColor, s.Size,
                               s.Direction, s.Length, s.Transparent);
  }
  return StampPixelsApart(Stamped.Image(), Drawn.Image());
}

}  // namespace

// Pans of a picture of symbols: each paint moves every symbol by a unit or two, so that
// the stamps recorded in the paints before serve at new places and phases.  Every paint is
// the figures' picture, and the stamps are still there when the next paint begins.
TEST(SymbolStampCache, PansGiveTheFiguresPixels) {
  const std::vector<TSymbolLook> looks = StampLooks();
  const TPoint pans[] = {{0, 0}, {1, 0}, {1, 1}, {3, 2}, {2, 2}, {-3, 5}, {0, 0}};
  for (double r : {1.25, 1.5, 1.75, 2.0, 3.0})
    for (TPixelFormat format : {TPixelFormat::pf15bit, TPixelFormat::pf32bit}) {
      SCOPED_TRACE("pixel ratio " + std::to_string(r) + (format == TPixelFormat::pf15bit ? ", 15" : ", 32") + " bits");
      TBitmap stamped(240, 180, r), drawn(240, 180, r);
      stamped.SetPixelFormat(format);
      drawn.SetPixelFormat(format);
      TSymbolStampCache stamps;
      for (const TPoint& pan : pans) {
        // Each look at four places of the picture, some beside its edges.
        std::vector<TPoint> places;
        for (size_t i = 0; i < 4 * looks.size(); ++i)
          places.push_back(TPoint{static_cast<int32_t>(2 + (i * 53) % 236) + pan.X,
                                  static_cast<int32_t>(2 + (i * 31 + i / looks.size()) % 176) + pan.Y});
        const std::size_t before = stamps.Count();
        std::size_t held = 0;
        EXPECT_EQ(PaintBothWays(stamps, stamped, drawn, looks, places, &held), 0);
        EXPECT_EQ(held, before) << "the stamps are kept from paint to paint";
      }
      // The stamps drew: a symbol met again has one (those alike but for a direction or
      // length that gives the same shape share theirs).
      EXPECT_GE(stamps.Count(), looks.size() / 2);
    }
}

// More distinct symbols than the stamps hold: small arrows of every direction in many
// colours (the count binds) and large filled squares at two pixels per unit (the memory
// binds).  Each paint draws every symbol twice (the second time from its stamp, where
// there is room); the stamps stay within the bound throughout, reach it, and still give
// the figures' pixels.  After the symbols change, the stamps of those no longer drawn
// make room for the new ones.
TEST(SymbolStampCache, StaysWithinItsBound) {
  struct TBoundCase {
    const char* Name;
    double Ratio;
    std::function<TSymbolLook(int)> Look;
    int Symbols;
    bool CountBinds;
  };
  const TBoundCase cases[] = {
      {"arrows", 1.25,
       [](int i) {
         return TSymbolLook{TLandMarkElement::lmArrowTo, RGB(8 * (i / 360), 0, 0), clBlue, 4, i % 360, 10, false};
       },
       static_cast<int>(TSymbolStampCache::kMaxStamps) + 1000, true},
      {"squares", 2.0,
       [](int i) {
         return TSymbolLook{
             TLandMarkElement::lmSquare, RGB(8 * (i % 32), 8 * (i / 32 % 32), 0), clWhite, 40 + i % 20, 0, 0, false};
       },
       280, false},
  };
  for (const TBoundCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap stamped(300, 300, c.Ratio), drawn(300, 300, c.Ratio);
    stamped.SetPixelFormat(TPixelFormat::pf15bit);
    drawn.SetPixelFormat(TPixelFormat::pf15bit);
    std::vector<TSymbolLook> looks;
    std::vector<TPoint> places;
    for (int i = 0; i < c.Symbols; ++i) looks.push_back(c.Look(i));
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < c.Symbols; ++i) places.push_back(TPoint{70 + (i * 7 + k) % 160, 70 + (i * 13 + 2 * k) % 160});
    TSymbolStampCache stamps;
    std::size_t most = 0, mostBytes = 0;
    for (int paint = 0; paint < 2; ++paint) {
      EXPECT_EQ(PaintBothWays(stamps, stamped, drawn, looks, places), 0);
      EXPECT_LE(stamps.Count(), TSymbolStampCache::kMaxStamps);
      EXPECT_LE(stamps.Bytes(), TSymbolStampCache::kMaxBytes);
      most = std::max(most, stamps.Count());
      mostBytes = std::max(mostBytes, stamps.Bytes());
    }
    if (c.CountBinds) {
      EXPECT_EQ(most, TSymbolStampCache::kMaxStamps);
    } else {
      EXPECT_GT(mostBytes, TSymbolStampCache::kMaxBytes * 9 / 10);
    }

    // Other symbols, larger: once the old ones have gone unused for a few paints, the
    // stamps hold the new ones (which take more memory each).
    const std::size_t bytesBefore = stamps.Bytes();
    std::vector<TSymbolLook> others;
    for (int i = 0; i < 120; ++i)
      others.push_back({TLandMarkElement::lmCircle, clBlack, RGB(2 * i, 100, 50), 20 + i % 30, 0, 0, false});
    std::vector<TPoint> otherPlaces(places.begin(), places.begin() + 240);
    for (uint32_t paint = 0; paint < TSymbolStampCache::kKeptPaints + 2; ++paint) {
      EXPECT_EQ(PaintBothWays(stamps, stamped, drawn, others, otherPlaces), 0);
      EXPECT_LE(stamps.Count(), TSymbolStampCache::kMaxStamps);
      EXPECT_LE(stamps.Bytes(), TSymbolStampCache::kMaxBytes);
    }
    if (c.CountBinds) {
      EXPECT_GT(stamps.Bytes(), bytesBefore);
    }
  }
}

// ---------------------------------------------------------------- the map view on screens

namespace {

constexpr int32_t kStampMapW = 300, kStampMapH = 220;
// The screens of the child process: whole and fractional ratios, among them those whose
// phases repeat after four units.
constexpr double kStampRatios[] = {1.0, 1.25, 1.5, 1.75, 2.0};
constexpr int kStampScreenW = 2000, kStampScreenH = 1500;

bool InStampScreensChild() { return std::getenv("QYR_STAMP_SCREENS") != nullptr; }

int StampScreenLeft(double R) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->devicePixelRatio() == R) return s->geometry().left();
  return -1;
}

// Runs the child test Name of this program on the offscreen platform with one screen per
// ratio of kStampRatios, side by side.
void RunOnStampScreens(const std::string& Name) {
  const std::string config = qyrtest::TempPath("stamp_screens.json");
  {
    std::ofstream out(config);
    out << "{\"screens\": [";
    int k = 0;
    for (double r : kStampRatios) {
      out << (k ? ", " : "") << "{\"name\": \"s" << k << "\", \"x\": " << kStampScreenW * k
          << ", \"y\": 0, \"width\": " << kStampScreenW << ", \"height\": " << kStampScreenH
          << ", \"logicalDpi\": 96, \"dpr\": " << r << "}";
      ++k;
    }
    out << "]}\n";
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config));
  env.remove("QT_SCALE_FACTOR");
  env.insert("QYR_STAMP_SCREENS", "1");
  for (const char* v : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"}) env.remove(v);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--gtest_filter=" + Name)});
  const bool done = child.waitForFinished(300000);
  const std::string output = child.readAll().toStdString();
  EXPECT_TRUE(done && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
  std::filesystem::remove(config);
}

const TBitmap& StampMapPicture() {
  static TBitmap* b = [] {
    auto* bmp = new TBitmap();
    bmp->SetPixelFormat(TPixelFormat::pf24bit);
    bmp->SetSize(1000, 1000);
    SpeckleStampPicture(*bmp, 5);
    return bmp;
  }();
  return *b;
}

// A map of 1000 x 1000 pixels over 40..41 N, 10..11 E at magnification 1, on a form on
// the screen of pixel ratio Ratio, with Looks each at several places (or none).
struct TStampMap {
  TForm Form{nullptr};
  TGeoMap* Map = new TGeoMap(&Form);
  TStampMap(double Ratio, const std::vector<TSymbolLook>& Looks, TPoint TopLeft) {
    Form.SetBounds(StampScreenLeft(Ratio), 0, kStampMapW + 20, kStampMapH + 20);
    Map->SetParent(&Form);
    Map->SetBounds(10, 10, kStampMapW, kStampMapH);
    Map->SetSuppressPaint(true);
    Map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 1000, 1000, false, nullptr);
    Map->SetMapBitMap(&StampMapPicture());
    Map->SetTopLeft(TopLeft);
    // Map pixel (x, y) is at 41 - y / 1000 degrees latitude and 10 + x / 1000 longitude.
    int n = 0;
    for (int rep = 0; rep < 5; ++rep)
      for (const TSymbolLook& s : Looks) {
        ++n;
        const int32_t x = 40 + (n * 53) % (kStampMapW - 60), y = 40 + (n * 31 + rep) % (kStampMapH - 60);
        Map->AddLandMark(41.0 - (y + 0.5) / 1000.0, 10.0 + (x + 0.5) / 1000.0, 0, s.Element, 0, "", 0, 0, s.FGColor,
                         s.BGColor, s.Size, s.Transparent, s.Direction, s.Length);
      }
    Map->SetSuppressPaint(false);
    Form.Show();
    QCoreApplication::processEvents();
  }
};

}  // namespace

// Run by the test below on the screens of several pixel ratios.
TEST(GeoMapSymbolStamps, PansOnEachScreen) {
  if (!InStampScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  const std::vector<TSymbolLook> looks = StampLooks();
  const TPoint last{7, 4};
  for (double r : kStampRatios) {
    SCOPED_TRACE("pixel ratio " + std::to_string(r));
    ASSERT_GE(StampScreenLeft(r), 0);
    // A map panned a unit or two at a time, each pan painted: its stamps come from the
    // paints before.
    TStampMap panned(r, looks, TPoint{0, 0});
    ASSERT_EQ(panned.Map->PixelRatio(), r);
    for (TPoint p : {TPoint{1, 0}, TPoint{1, 1}, TPoint{3, 2}, TPoint{2, 2}, TPoint{5, 5}, TPoint{6, 4}, last}) {
      panned.Map->SetTopLeft(p);
      panned.Map->Repaint();
    }
    panned.Map->Repaint();
    const QImage twice = panned.Map->BackingImage().copy();
    panned.Map->Repaint();
    const QImage& shown = panned.Map->BackingImage();
    EXPECT_EQ(StampPixelsApart(shown, twice), 0);

    // A map shown there at once, in its first paint.
    TStampMap fresh(r, looks, last);
    fresh.Map->Repaint();
    EXPECT_EQ(StampPixelsApart(shown, fresh.Map->BackingImage()), 0);

    // The figures drawn one by one over the same map without landmarks, where the map puts
    // its landmarks (one paint that only asks).
    TStampMap bare(r, {}, last);
    bare.Map->Repaint();
    std::vector<std::pair<TPoint, TLandMark>> at;
    panned.Map->OnDrawLandmark = [&at](TObject*, bool&, TCanvas*, TPoint P, const TLandMark& L) {
      at.emplace_back(P, L);
    };
    panned.Map->Repaint();
    panned.Map->OnDrawLandmark = nullptr;
    ASSERT_EQ(at.size(), 5 * looks.size());
    TBitmap expected(kStampMapW, kStampMapH, r);
    expected.SetPixelFormat(TPixelFormat::pf32bit);
    ASSERT_EQ(expected.Image().size(), bare.Map->BackingImage().size());
    expected.Image() = bare.Map->BackingImage().copy();
    TCanvas* c = expected.Canvas();
    PrepareStampCanvas(c);
    c->Brush()->SetColor(bare.Map->ColorBackGnd());
    for (const auto& [p, l] : at) {
      if (!(p.X > 0 && p.X < kStampMapW && p.Y > 0 && p.Y < kStampMapH)) continue;
      const TSymbolProperties& s = l.SymbolProps;
      DrawLandMarkSymbolOnCanvas(c, p.X, p.Y, s.Kind, s.FGColor, s.BGColor, s.Size, s.Direction, s.Length,
                                 s.Transparent);
    }
    panned.Map->Repaint();
    EXPECT_EQ(StampPixelsApart(panned.Map->BackingImage(), expected.Image()), 0);
    EXPECT_NE(StampPixelsApart(panned.Map->BackingImage(), bare.Map->BackingImage()), 0);
  }
}

TEST(GeoMapSymbolStamps, PansGiveTheFiguresPixelsAtEveryRatio) {
  RunOnStampScreens("GeoMapSymbolStamps.PansOnEachScreen");
}
