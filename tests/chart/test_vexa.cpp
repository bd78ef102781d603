// The 2-D chart: settings objects, geometry and mapping, ranges and joint layers, the
// display list, the renderer's pixels, the background, the grid, text labels, cross-hairs
// and the clipboard copy.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "chart/QYR_vexa.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "tests/support/ink.h"
#include "tests/support/values.h"

using namespace qyr;
namespace fs = std::filesystem;

namespace {

using qyrtest::kNaN;

using qyrtest::Pix;

struct Chart : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 600, 450);
    v = new TVexa(form);
    v->SetName("Chart1");
    v->SetParent(form);
    v->SetBounds(0, 0, 280, 200);
    form->Show();
  }
  void TearDown() override { delete form; }
  // Pixel of the chart-area bitmap at control pixel (x, y).
  TColor At(int x, int y) const { return Pix(v->ChartBitmap(), x - v->MarginLeft(), y - v->MarginTop()); }
  TPoint Map(double x, double y, int layer = 1) const {
    int32_t px, py;
    v->WorldToPixel(layer, x, y, px, py);
    return TPoint(px, py);
  }
  // Non-white pixels of the chart-area bitmap inside the frame.
  std::set<std::pair<int, int>> Ink(TColor background = clWhite) const {
    std::set<std::pair<int, int>> s;
    const TBitmap* b = v->ChartBitmap();
    for (int y = 1; y < b->Height() - 1; ++y)
      for (int x = 1; x < b->Width() - 1; ++x)
        if (Pix(b, x, y) != background) s.insert({x, y});
    return s;
  }
  TForm* form = nullptr;
  TVexa* v = nullptr;
};

bool SameImage(const TBitmap* a, const TBitmap* b) {
  if (a->Width() != b->Width() || a->Height() != b->Height()) return false;
  for (int y = 0; y < a->Height(); ++y)
    for (int x = 0; x < a->Width(); ++x)
      if (Pix(a, x, y) != Pix(b, x, y)) return false;
  return true;
}

// The pixels a mark code lights, relative to its centre.
std::vector<std::pair<int, int>> MarkFootprint(uint8_t code) {
  TBitmap b(40, 40);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 40, 40));
  b.Canvas()->Pen()->SetColor(clBlack);
  DrawMarkOnCanvas(b.Canvas(), code, 20, 20);
  std::vector<std::pair<int, int>> r;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (Pix(&b, x, y) != clWhite) r.push_back({x - 20, y - 20});
  return r;
}

}  // namespace

// ---------------------------------------------------------------- settings objects

TEST(ScaleProps, SetterRules) {
  TScalePropsHoriz p;
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.SetRangeHigh(5.00000000001);
  p.SetRangeLow(5);
  EXPECT_EQ(p.RangeLow(), 5);
  EXPECT_EQ(p.RangeHigh(), 5 + 1e-10);
  p.StoreRange(0, 1);
  changes = 0;
  p.SetMinRange(10);
  EXPECT_DOUBLE_EQ(p.RangeLow(), -4.5);
  EXPECT_DOUBLE_EQ(p.RangeHigh(), 5.5);
  EXPECT_EQ(changes, 1);
  p.SetMinRange(1e-10);
  p.StoreRange(0, 1);
  changes = 0;
  p.SetMinRange(0.5);
  EXPECT_EQ(p.MinRange(), 0.5);
  EXPECT_EQ(p.RangeLow(), 0);
  EXPECT_EQ(changes, 0);
  p.SetMinRange(0);  // ignored
  EXPECT_EQ(p.MinRange(), 0.5);
  // Not finite: ignored, but still a change notice.
  p.SetRangeLow(kNaN);
  EXPECT_EQ(p.RangeLow(), 0);
  // Logarithmic with RangeLow 0: stored while loading, ignored afterwards.
  p.SetLogarithmic(true);
  EXPECT_TRUE(p.Logarithmic());
  p.SetLogarithmic(false);
  p.SetLoadingFlag(false);
  p.SetLogarithmic(true);
  EXPECT_FALSE(p.Logarithmic());
  p.SetLabelType(TFigType::ftTime);
  EXPECT_EQ(p.DecPlaces(), 4);
  p.SetDecPlaces(20);
  EXPECT_EQ(p.DecPlaces(), 12);
  p.SetDecPlaces(-9);
  EXPECT_EQ(p.DecPlaces(), -3);
  // Location and position.
  p.SetScaleLocation(TScaleLocationHoriz::slTop);
  EXPECT_EQ(p.ScaleType(), TScaleType::sctXB);
  p.SetScalePos(30);
  p.SetScaleType(TScaleType::sctYL);
  EXPECT_EQ(p.ScalePos(), 0);
  p.SetScaleType(TScaleType::sctXT);
  EXPECT_EQ(p.ScalePos(), 30);
  TScalePropsVert y;
  y.SetScaleLocation(TScaleLocationVert::slRight);
  EXPECT_EQ(y.ScaleType(), TScaleType::sctYL);
  // A copy carries every value but not the change binding.
  TScalePropsHoriz q;
  int qchanges = 0;
  q.OnChange = [&](TObject*) { ++qchanges; };
  q.Assign(&p);
  EXPECT_EQ(q.DecPlaces(), -3);
  EXPECT_EQ(q.ScalePos(), 30);
  EXPECT_EQ(qchanges, 0);
  q.SetVisible(true);
  EXPECT_EQ(qchanges, 1);
}

TEST(ClipCoords, LimitsBothCoordinates) {
  struct {
    int32_t x, y, ex, ey;
  } cases[] = {{-45000, 31000, -30000, 30000}, {120, 80, 120, 80}, {INT32_MAX, INT32_MIN, 30000, -30000}};
  for (auto c : cases) {
    int32_t x = c.x, y = c.y;
    ClipCoords(x, y);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
  }
}

TEST(ItemText, KeepsWholeCharacters) {
  TItemText t;
  t.Assign("abcdefghijklmnopqrst", 15);
  EXPECT_EQ(t.Str(), "abcdefghijklmno");
  // "ä" is two bytes: a cut inside it drops the whole character.
  t.Assign("abcdefghijklmn\xC3\xA4xyz", 15);
  EXPECT_EQ(t.Str(), "abcdefghijklmn");
  t.Assign("short");
  EXPECT_EQ(t.Str(), "short");
}

// ---------------------------------------------------------------- geometry and mapping

TEST_F(Chart, NewChartGeometryAndMapping) {
  EXPECT_FALSE(v->SuppressPaint());
  EXPECT_EQ(v->Width(), 280);
  EXPECT_EQ(v->Height(), 200);
  EXPECT_EQ(v->MarginLeft(), 50);
  EXPECT_EQ(v->MarginRight(), 20);
  EXPECT_EQ(v->MarginTop(), 20);
  EXPECT_EQ(v->MarginBottom(), 40);
  EXPECT_EQ(v->ChartBitmap()->Width(), 211);
  EXPECT_EQ(v->ChartBitmap()->Height(), 141);
  struct {
    double x, y;
    int px, py;
  } cases[] = {{0, 0, 50, 160}, {1, 1, 260, 20}, {0.5, 0.5, 155, 90}, {kNaN, kNaN, 0, 0}, {1e300, -1e300, 2147483647, 2147483647}};
  for (auto c : cases) {
    const TPoint p = Map(c.x, c.y);
    EXPECT_EQ(p.X, c.px) << c.x;
    EXPECT_EQ(p.Y, c.py) << c.y;
  }
  double x, y;
  v->PixelToWorld(1, 155, 90, x, y);
  EXPECT_DOUBLE_EQ(x, 0.5);
  EXPECT_DOUBLE_EQ(y, 0.5);
  // Defaults of the layers: layer 1 axes visible, colours of the basic table.
  EXPECT_TRUE(v->Scale1X()->Visible());
  EXPECT_TRUE(v->Scale1Y()->Visible());
  EXPECT_FALSE(v->Scale2X()->Visible());
  EXPECT_EQ(v->GetScalePropsX(10)->ColorScale(), 0x0000FF);
  EXPECT_EQ(v->GetScalePropsX(99), v->Scale1X());
  EXPECT_TRUE(v->MouseAffectsLayer(1));
  EXPECT_FALSE(v->MouseAffectsLayer(2));
}

TEST_F(Chart, LogarithmicAndDegenerateMapping) {
  v->SetBounds(0, 0, 270, 200);  // chart area 200 pixels wide from 50
  v->SetRange(1, 1, 0, 100, 1);
  v->Scale1X()->SetLogarithmic(true);
  EXPECT_EQ(Map(10, 0.5).X, 150);
  EXPECT_EQ(Map(0, 0.5).X, 0);
  EXPECT_EQ(Map(kNaN, 0.5).X, 0);
  v->SetRange(1, 100, 0, 1, 1);  // reversed
  EXPECT_EQ(Map(0, 0.5).X, 270);
  EXPECT_EQ(Map(10, 0.5).X, 150);
  v->Scale1X()->SetLogarithmic(false);
  // No chart width: every X maps to the middle of the control, and back to the range's centre.
  v->SetRange(1, 0, 0, 1, 1);
  v->SetBounds(0, 0, 150, 200);
  v->SetMarginRight(120);
  EXPECT_EQ(Map(0, 0.5).X, 75);
  EXPECT_EQ(Map(1e6, 0.5).X, 75);
  double x, y;
  v->PixelToWorld(1, 10, 90, x, y);
  EXPECT_DOUBLE_EQ(x, 0.5);
  // The minimum size.
  v->SetMarginRight(20);
  v->SetBounds(0, 0, 300, 10);
  EXPECT_EQ(v->Height(), 80);
}

TEST_F(Chart, RangesLogWideningJoinedLayersAndHistory) {
  v->SetRange(1, 1, 0, 10, 1);
  v->Scale1X()->SetLogarithmic(true);
  v->SetRange(1, 2, 0, 2, 1);
  EXPECT_DOUBLE_EQ(v->Scale1X()->RangeLow(), 2 / 1.1);
  EXPECT_DOUBLE_EQ(v->Scale1X()->RangeHigh(), 2 * 1.1);
  EXPECT_EQ(v->Scale1Y()->RangeLow(), 0);
  EXPECT_EQ(v->Scale1Y()->RangeHigh(), 1);
  // Non-finite bounds change nothing; a layer beyond 16 is ignored.
  v->SetRange(1, kNaN, 0, 5, 1);
  EXPECT_DOUBLE_EQ(v->Scale1X()->RangeLow(), 2 / 1.1);
  v->SetRange(17, 0, 0, 5, 5);
  // Joined layers follow their controller on that axis only.
  v->GetScalePropsY(3)->SetRangeHigh(7);
  v->JointLayers()->SetXControlledBy(3, 2);
  v->SetRange(2, 10, 20, 30, 40);
  EXPECT_EQ(v->GetScalePropsX(3)->RangeLow(), 10);
  EXPECT_EQ(v->GetScalePropsX(3)->RangeHigh(), 30);
  EXPECT_EQ(v->GetScalePropsY(3)->RangeHigh(), 7);
  // The history records changed ranges when asked to.
  const int before = v->ZoomHistoryCount();
  v->SetLayerRange(4, true, false, 0, 0, 2, 2);
  EXPECT_EQ(v->ZoomHistoryCount(), before + 1);
  v->SetLayerRange(4, true, false, 0, 0, 2, 2);  // unchanged: nothing recorded
  EXPECT_EQ(v->ZoomHistoryCount(), before + 1);
  for (int i = 0; i < 40; ++i) v->SetLayerRange(4, true, false, 0, 0, 3 + i, 2);
  EXPECT_EQ(v->ZoomHistoryCount(), ZoomHistorySize);
}

TEST_F(Chart, JointLayerErrors) {
  TJointLayers* j = v->JointLayers();
  j->SetXControlledBy(5, 1);
  j->SetYControlledBy(2, 4);
  j->SetYControlledBy(7, 4);
  struct {
    bool x;
    int layer, dest;
    const char* msg;
  } cases[] = {{true, 3, 17, "Destination layer 17 is out of range"},
               {true, 3, 0, "Destination layer 0 is out of range"},
               {true, 3, 5, "Destination layer 5 is already joined"},
               {false, 4, 1, "Layer 4 is joined by other layers (2, 7)"}};
  for (auto c : cases) {
    try {
      if (c.x)
        j->SetXControlledBy(c.layer, c.dest);
      else
        j->SetYControlledBy(c.layer, c.dest);
      ADD_FAILURE() << c.msg;
    } catch (const EQYRVexaError& e) {
      EXPECT_EQ(e.Message(), c.msg);
    }
  }
  EXPECT_EQ(j->GetXControlledBy(3), 3);
  EXPECT_EQ(j->GetYControlledBy(4), 4);
  j->SetXControlledBy(5, 5);  // always succeeds: unjoins
  EXPECT_EQ(j->GetXControlledBy(5), 5);
}

TEST_F(Chart, LogAxisAtZeroRaisesAndRangesRefuse) {
  v->SetRange(1, 0, 0, 10, 1);
  EXPECT_THROW(v->Scale1X()->SetLogarithmic(true), EQYRVexaError);
  EXPECT_FALSE(v->SuppressPaint());  // painting state restored after the error
  v->Scale1X()->SetLogarithmic(false);
  EXPECT_NO_THROW(v->Paint());
}

TEST_F(Chart, SuppressPaintRepaintsOnceWhenReleased) {
  int paints = 0;
  v->OnScalesRendered = [&](TObject*, TCanvas*, int32_t, int32_t) { ++paints; };
  v->SetSuppressPaint(true);
  v->SetChartColor(clYellow);
  EXPECT_EQ(paints, 0);
  v->SetSuppressPaint(true);
  v->SetSuppressPaint(false);
  EXPECT_EQ(paints, 1);
  v->SetSuppressPaint(false);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(At(100, 100), clYellow);
}

TEST_F(Chart, PublishedSetterRules) {
  v->SetAllocSize(0);
  EXPECT_EQ(v->AllocSize(), 1000);
  v->SetAllocSize(1000001);
  EXPECT_EQ(v->AllocSize(), 1000);
  v->SetMinDupMarkDist(0);
  EXPECT_EQ(v->MinDupMarkDist(), 1);
  v->SetMinDupMarkDist(7);
  EXPECT_EQ(v->MinDupMarkDist(), 3);
  v->SetClassDefault(9);
  v->SetClassDefault(255);
  EXPECT_EQ(v->ClassDefault(), 9);
  v->SetGridDx(-4);
  EXPECT_EQ(v->GridDx(), 0);
  v->SetGridDx(-3);
  EXPECT_EQ(v->GridDx(), -3);
  v->SetGridDy(kNaN);
  EXPECT_EQ(v->GridDy(), 0);
  v->SetActiveLayer(17);
  EXPECT_EQ(v->ActiveLayer(), 1);
  v->SetStandardLayout(TvxLayout::vxl_X1Bottom_Y4Left);
  EXPECT_EQ(v->MarginLeft(), 200);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_TRUE(v->GetScalePropsY(n)->Visible());
    EXPECT_EQ(v->GetScalePropsY(n)->ScalePos(), 50 * (n - 1));
  }
  EXPECT_EQ(v->StandardLayout(), TvxLayout::vxl_X1Bottom_Y1Left);
  EXPECT_THROW(v->TextLabel(31), EQYRVexaError);
  try {
    v->TextLabel(0);
  } catch (const EQYRVexaError& e) {
    EXPECT_EQ(e.Message(), "Component \"Chart1\": invalid index into TextLabel array");
  }
}

// ---------------------------------------------------------------- display list

TEST_F(Chart, ItemListOperations) {
  for (int i = 0; i < 1000; ++i) v->AddLineTo(i, i);
  EXPECT_EQ(v->Capacity(), 1000);
  v->AddMark(5, 6, 3);
  EXPECT_EQ(v->Capacity(), 2000);
  EXPECT_EQ(v->NumItems(), 1001);
  EXPECT_EQ(v->KindCount(3), 1000);
  EXPECT_EQ(v->KindCount(1), 1);
  TChartItem it;
  v->GetItem(999, it);
  EXPECT_EQ(it.X, 999);
  EXPECT_EQ(it.Kind, 3);
  v->GetItem(1001, it);
  EXPECT_EQ(it.Kind, 0);
  it.Kind = 4;
  v->SetItem(5000, it);  // ignored
  v->SetItem(0, it);
  EXPECT_EQ(v->KindCount(3), 1000);  // counters unchanged by writing
  v->ClearItems();
  EXPECT_EQ(v->NumItems(), 0);
  EXPECT_EQ(v->Capacity(), 0);
  v->RemoveLastItem();  // empty: nothing
  EXPECT_EQ(v->NumItems(), 0);
  v->SetDataColor(clRed);
  v->SetTextAlignment(TAlignment::taRightJustify);
  v->SetItemTag(42);
  v->AddText(1, 2, 12, "abcdefghijklmnopqrst");
  v->GetItem(0, it);
  EXPECT_EQ(it.Text.Str(), "abcdefghijklmno");
  EXPECT_EQ(it.Param1, 12);
  EXPECT_EQ(it.Mark, 1);
  EXPECT_EQ(it.Color, clRed);
  EXPECT_EQ(it.Tag, 42);
  v->RemoveLastItem();
  EXPECT_EQ(v->Capacity(), 0);
  EXPECT_EQ(v->KindCount(7), 0);
  // Nearest item.
  v->AddMoveTo(0.5, 0.5);
  v->AddMark(0.52, 0.5, 1);
  v->AddMark(0.9, 0.9, 1);
  double dist;
  EXPECT_EQ(v->FindClosestItem(0.5, 0.5, 0, 255, dist), -1);
  EXPECT_EQ(v->FindClosestItem(0.5, 0.5, 10, 255, dist), 0);
  EXPECT_EQ(dist, 0);
  EXPECT_EQ(v->FindClosestItem(0.5, 0.5, 11, 255, dist), 1);
  EXPECT_NEAR(dist, 0.02 * 210, 1.0);
  EXPECT_EQ(v->FindClosestItem(0.5, 0.5, 11, 7, dist), -1);
  EXPECT_GT(dist, 1e150);
}

TEST_F(Chart, AddTextLabelTakesTheFirstFreeLabel) {
  v->TextLabel(1)->SetTxtLblMode(TTxtLblMode::tlBox);
  v->TextLabel(1)->SetTxtLblShadowDx(7);
  EXPECT_EQ(v->AddTextLabel(0.5, 0.5, clRed, "hello", 1), 2);
  EXPECT_EQ(v->TextLabel(2)->Mode(), TTxtLblMode::tlBox);
  EXPECT_EQ(v->TextLabel(2)->ShadowDx(), 7);
  EXPECT_EQ(v->TextLabel(2)->Font()->Color(), clRed);
  EXPECT_TRUE(v->TextLabel(2)->Visible());
  EXPECT_EQ(v->AddTextLabel(0.5, 0.5, clRed, "x", 0), 3);
  EXPECT_EQ(v->TextLabel(3)->Mode(), TTxtLblMode::tlsimple);
  EXPECT_EQ(v->TextLabel(3)->ColorBkg(), v->ChartColor());
  for (int i = 4; i <= 30; ++i) EXPECT_EQ(v->AddTextLabel(0, 0, clBlack, "x", 0), i);
  EXPECT_EQ(v->AddTextLabel(0, 0, clBlack, "full", 0), 0);
}

// ---------------------------------------------------------------- rendering

TEST_F(Chart, EmptyListDrawsFrameOnly) {
  v->Paint();
  EXPECT_TRUE(Ink().empty());
  const TBitmap* b = v->ChartBitmap();
  EXPECT_EQ(Pix(b, 0, 0), clBlack);
  EXPECT_EQ(Pix(b, 210, 140), clBlack);
  EXPECT_EQ(Pix(b, 105, 0), clBlack);
}

TEST_F(Chart, MarksOnTheRangeLimitsAndErrorBars) {
  const auto fp = MarkFootprint(3);  // a 7 x 7 cross: part of it lies inside the frame
  ASSERT_FALSE(fp.empty());
  auto drawnAt = [&](double x, double y) {
    const TPoint p = Map(x, y);
    int hits = 0;
    for (auto [dx, dy] : fp)
      if (At(p.X + dx, p.Y + dy) == clBlue) ++hits;
    return hits;
  };
  v->SetDataColor(clBlue);
  struct {
    double x, y;
    bool drawn;
  } cases[] = {{0.5, 0.0, true}, {0.5, 1.0, true}, {0.0, 0.5, true}, {1.0001, 0.5, false}, {0.5, -0.0001, false}};
  for (auto c : cases) {
    v->ClearItems();
    v->AddMark(c.x, c.y, 3);
    v->Paint();
    EXPECT_EQ(drawnAt(c.x, c.y) > 0, c.drawn) << c.x << "," << c.y;
  }
  // A reversed range is the same interval.
  v->SetRange(1, 1, 0, 0, 1);
  v->ClearItems();
  v->AddMark(0.0, 0.5, 3);
  v->AddMark(-0.01, 0.3, 3);
  v->Paint();
  EXPECT_GT(drawnAt(0.0, 0.5), 0);
  EXPECT_EQ(drawnAt(-0.01, 0.3), 0);
  v->SetRange(1, 0, 0, 1, 1);
  // An error bar whose centre is above the range but whose bar reaches into it.
  v->ClearItems();
  v->AddMark(0.5, 1.2, 0);
  TChartItem it;
  v->GetItem(0, it);
  it.Kind = 17;
  it.X2 = 0.5;  // down to 0.7
  it.Y2 = 0.1;
  v->SetItem(0, it);
  v->Paint();
  const TPoint lo = Map(0.5, 0.7);
  EXPECT_EQ(At(lo.X, lo.Y - 1), clBlue);  // the bar's lower end with its tick
  EXPECT_EQ(At(lo.X - 3, lo.Y), clBlue);
  EXPECT_EQ(At(lo.X + 3, lo.Y), clBlue);
  EXPECT_EQ(At(lo.X, Map(0.5, 0.9).Y), clBlue);
  // Hiding class 0 hides everything appended with the default class.
  v->SetClassVisible(0, false);
  v->Paint();
  EXPECT_TRUE(Ink().empty());
}

TEST_F(Chart, LineToItemsEqualOnePolyline) {
  // The reference: the same chart without items, with one polyline drawn afterwards.
  std::vector<TPoint> pts;
  v->AddMoveTo(0.1, 0.5);
  pts.push_back(Map(0.1, 0.5));
  for (int i = 1; i <= 500; ++i) {
    const double x = 0.1 + 0.8 * i / 500.0, y = 0.5 + 0.35 * std::sin(i * 0.05);
    v->AddLineTo(x, y);
    pts.push_back(Map(x, y));
  }
  v->Paint();
  TBitmap items;
  items.Assign(v->ChartBitmap());
  v->ClearItems();
  v->Paint();
  TBitmap ref;
  ref.Assign(v->ChartBitmap());
  for (auto& p : pts) p = TPoint(p.X - 50, p.Y - 20);
  ref.Canvas()->Pen()->SetColor(clBlack);
  ref.Canvas()->Pen()->SetWidth(1);
  ref.Canvas()->Polyline(pts);
  EXPECT_TRUE(SameImage(&items, &ref));
  EXPECT_FALSE(SameImage(&items, v->ChartBitmap()));
}

TEST_F(Chart, RunsBreakAtColourChangesNaNAndRelativeMoves) {
  v->AddMoveTo(0.1, 0.5);
  v->AddLineTo(0.3, 0.5);
  v->SetDataColor(clRed);
  v->AddLineTo(0.5, 0.5);  // starts at the previous point: the curve stays connected
  v->AddLineTo(kNaN, 0.5);  // breaks the curve
  v->AddLineTo(0.7, 0.2);   // starts anew here
  v->AddLineTo(0.9, 0.2);
  TChartItem rel;
  v->AddMoveTo(0, 0);
  v->GetItem(v->NumItems() - 1, rel);
  rel.Kind = 13;  // a relative line: 0 right, 10 pixels down from the last point
  rel.X = 0;
  rel.Y = 10;
  rel.Color = clGreen;
  v->SetItem(v->NumItems() - 1, rel);
  v->Paint();
  const TPoint a = Map(0.1, 0.5), b = Map(0.3, 0.5), c = Map(0.5, 0.5), d = Map(0.7, 0.2), e = Map(0.9, 0.2);
  EXPECT_EQ(At(a.X + 5, a.Y), clBlack);
  EXPECT_EQ(At(b.X + 5, b.Y), clRed);
  EXPECT_EQ(At(b.X, b.Y), clRed);
  EXPECT_EQ(At((c.X + d.X) / 2, (c.Y + d.Y) / 2), clWhite);
  EXPECT_EQ(At(d.X + 5, d.Y), clRed);
  // The relative line starts at the last line-to point, which is the pen position.
  EXPECT_EQ(At(e.X, e.Y + 5), clGreen);
  EXPECT_EQ(At(e.X, e.Y + 10), clGreen);
}

TEST_F(Chart, FarLineIsClippedAlongItsTrueSlope) {
  // A line from inside the chart to a point far beyond the 30000-pixel limit.
  const double x0 = 0.1, y0 = 0.1, x1 = 4000, y1 = 2600;  // the start maps to whole pixels
  v->AddLine(x0, y0, x1, y1);
  v->Paint();
  double fx0, fy0, fx1, fy1;
  v->WorldToPixelF(1, x0, y0, fx0, fy0);
  v->WorldToPixelF(1, x1, y1, fx1, fy1);
  const double nx = -(fy1 - fy0), ny = fx1 - fx0, len = std::hypot(nx, ny);
  const auto ink = Ink();
  EXPECT_GT(ink.size(), 100u);
  for (auto [x, y] : ink) {
    const double dist = std::fabs(((x + 50) - fx0) * nx + ((y + 20) - fy0) * ny) / len;
    ASSERT_LE(dist, 1.0) << x << "," << y;
  }
  // NaN items are skipped.
  v->ClearItems();
  v->AddLine(0.1, 0.1, kNaN, 0.5);
  v->AddRect(kNaN, 0.1, 0.5, 0.5);
  v->AddMark(0.5, kNaN, 0);
  v->Paint();
  EXPECT_TRUE(Ink().empty());
}

TEST_F(Chart, BoxesPixelsAndArrowWings) {
  v->SetDataColor(clBlue);
  v->AddRect(0.5, 0.5, 0.5001, 0.5);  // both corners on one pixel
  v->Paint();
  const TPoint p = Map(0.5, 0.5);
  EXPECT_EQ(At(p.X, p.Y), clBlue);
  EXPECT_EQ(Ink().size(), 1u);
  // Rectangles cover both corner pixels.
  v->ClearItems();
  v->SetFillColor(clYellow);
  v->AddRect(0.2, 0.2, 0.4, 0.4);
  v->Paint();
  const TPoint r0 = Map(0.2, 0.2), r1 = Map(0.4, 0.4);
  EXPECT_EQ(At(r0.X, r0.Y), clBlue);
  EXPECT_EQ(At(r1.X, r1.Y), clBlue);
  EXPECT_EQ(At(r1.X + 1, r1.Y), clWhite);
  EXPECT_EQ(At((r0.X + r1.X) / 2, (r0.Y + r1.Y) / 2), clYellow);
  // Arrows with head length 10: right and straight up.
  struct {
    double x1, y1, x2, y2;
    int w1x, w1y, w2x, w2y;
  } arrows[] = {{0.2, 0.5, 0.8, 0.5, -9, -3, -9, 3}, {0.5, 0.2, 0.5, 0.8, -3, 9, 3, 9}};
  for (auto a : arrows) {
    v->ClearItems();
    v->AddLine(a.x1, a.y1, a.x2, a.y2);
    TChartItem it;
    v->GetItem(0, it);
    it.Kind = 14;
    it.Param1 = 10;
    v->SetItem(0, it);
    v->Paint();
    const TPoint tip = Map(a.x2, a.y2);
    EXPECT_EQ(At(tip.X + a.w1x, tip.Y + a.w1y), clBlue);
    EXPECT_EQ(At(tip.X + a.w2x, tip.Y + a.w2y), clBlue);
    EXPECT_EQ(At(tip.X + a.w1x - 1, tip.Y + a.w1y + (a.w1y == 9 ? 1 : -1)), clWhite);
  }
}

TEST_F(Chart, DuplicateMarksAreSkipped) {
  const double step = 1.0 / 210;  // one pixel
  auto render = [&](std::vector<std::pair<double, uint8_t>> marks) {
    v->ClearItems();
    for (auto [x, code] : marks) v->AddMark(x, 0.5, code);
    v->Paint();
    auto b = std::make_unique<TBitmap>();
    b->Assign(v->ChartBitmap());
    return b;
  };
  v->SetAvoidDuplicateMarks(true);
  v->SetMinDupMarkDist(2);
  auto one = render({{0.5, 1}});
  auto two = render({{0.5, 1}, {0.5 + step, 1}});
  EXPECT_TRUE(SameImage(one.get(), two.get()));
  auto other = render({{0.5, 1}, {0.5 + step, 2}});
  EXPECT_FALSE(SameImage(one.get(), other.get()));
  v->SetAvoidDuplicateMarks(false);
  auto both = render({{0.5, 1}, {0.5 + step, 1}});
  EXPECT_FALSE(SameImage(one.get(), both.get()));
}

TEST_F(Chart, BackgroundAreaAndGrid) {
  v->SetBounds(0, 0, 270, 200);  // 200 pixels of chart width
  v->SetRange(1, 0, 0, 10, 1);
  v->BackGroundImg()->SetAreaColor(clLime);
  v->BackGroundImg()->SetAreaLeft(2);
  v->BackGroundImg()->SetAreaRight(4);
  v->BackGroundImg()->SetAreaMode(TBGAreaMode::bamVStripe);
  const TBitmap* b = v->ChartBitmap();
  EXPECT_EQ(Pix(b, 39, 50), clWhite);
  EXPECT_EQ(Pix(b, 40, 50), clLime);
  EXPECT_EQ(Pix(b, 79, 50), clLime);
  EXPECT_EQ(Pix(b, 80, 50), clWhite);
  v->BackGroundImg()->SetAreaMode(TBGAreaMode::bamNone);
  // Vertical grid lines: the x pixels of the grid colour in one row.
  auto gridColumns = [&]() {
    std::vector<int> xs;
    for (int x = 0; x < b->Width(); ++x)
      if (Pix(b, x, 70) == clRed) xs.push_back(x + 50);
    return xs;
  };
  v->SetGridColor(clRed);
  v->SetGridStyle(GridStyleType::gsVertLines);
  v->SetRange(1, 0, 0, 1, 1);
  v->SetGridDx(0.3);
  // 0 lies on the frame; 0.3, 0.6 and 0.9 are lines; 1.2 ends the walk.
  EXPECT_EQ(gridColumns(), (std::vector<int>{Map(0.3, 0).X, Map(0.6, 0).X, Map(0.9, 0).X}));
  v->SetRange(1, 2, 0, 5000, 1);
  v->Scale1X()->SetLogarithmic(true);
  v->SetGridDx(-1);
  EXPECT_EQ(gridColumns(), (std::vector<int>{Map(10, 0).X, Map(100, 0).X, Map(1000, 0).X}));
  // The 1-2-5 walk and the end of a logarithmic walk at values <= 0.
  double g = 2;
  std::vector<double> walk;
  while (g < 100) {
    walk.push_back(g);
    g = v->NextGridValue(true, 0, false, -2, g);
  }
  EXPECT_EQ(walk, (std::vector<double>{2, 5, 10, 20, 50}));
  EXPECT_TRUE(std::isinf(v->NextGridValue(true, 0, false, -2, 0)));
  v->Scale1X()->SetLogarithmic(false);
  // A step too small to move on ends the walk instead of looping.
  v->SetRange(1, 1e17, 0, 1e17 + 1e4, 1);
  v->SetGridDx(1e-3);
  EXPECT_LE(gridColumns().size(), 1000u);
}

// The grid lines at the scale's ticks stay when the range runs downwards (a zoom window
// drawn from bottom to top gives RangeLow > RangeHigh), horizontal and vertical alike.
TEST_F(Chart, GridAtTheTicksOfAReversedRange) {
  v->SetBounds(0, 0, 270, 200);
  v->SetGridColor(clRed);
  v->SetGridStyle(GridStyleType::gsLines);
  const TBitmap* b = v->ChartBitmap();
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "upwards");
    if (reversed)
      v->SetRange(1, 10, 10, 0, 0);
    else
      v->SetRange(1, 0, 0, 10, 10);
    v->Paint();
    for (const bool isY : {false, true}) {
      const TScale* s = isY ? v->ScaleY(1) : v->ScaleX(1);
      std::set<int> expected, found;
      for (int32_t i = 1; i <= s->NumTicks(); ++i) {
        const double t = s->GetTickPos(i);
        const TPoint p = isY ? Map(5.3, t) : Map(t, 5.3);
        const int at = isY ? p.Y - v->MarginTop() : p.X - v->MarginLeft();
        if (t < 10 && at > 0 && at < (isY ? b->Height() : b->Width()) - 1) expected.insert(at);
      }
      const int across = isY ? Map(5.3, 0).X - v->MarginLeft() : Map(0, 5.3).Y - v->MarginTop();
      for (int at = 1; at < (isY ? b->Height() : b->Width()) - 1; ++at)
        if (Pix(b, isY ? across : at, isY ? at : across) == clRed) found.insert(at);
      EXPECT_GE(expected.size(), 3u);
      EXPECT_EQ(found, expected) << (isY ? "rows" : "columns");
    }
  }
}

TEST_F(Chart, BackgroundPictureFile) {
  const fs::path dir = fs::temp_directory_path() / ("qyr_vexa_bg_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](TColor c) {
    TBitmap pic(8, 8);
    pic.Canvas()->Brush()->SetColor(c);
    pic.Canvas()->FillRect(Rect(0, 0, 8, 8));
    pic.SaveToFile((dir / "bg.png").string());
  };
  write(clAqua);
  int paints = 0;
  v->OnScalesRendered = [&](TObject*, TCanvas*, int32_t, int32_t) { ++paints; };
  v->BackGroundImg()->SetIncludePath(true);
  v->BackGroundImg()->SetName((dir / "bg.png").string());
  EXPECT_EQ(At(100, 100), clAqua);
  // A changed file is decoded again.
  write(clFuchsia);
  fs::last_write_time(dir / "bg.png", fs::last_write_time(dir / "bg.png") + std::chrono::seconds(5));
  v->Paint();
  EXPECT_EQ(At(100, 100), clFuchsia);
  // A relative name is sought in the current folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  v->BackGroundImg()->SetIncludePath(false);
  v->BackGroundImg()->SetName("bg.png");
  EXPECT_EQ(v->BackGroundImg()->Name(), "bg.png");
  EXPECT_EQ(At(100, 100), clFuchsia);
  fs::current_path(cwd);
  // A missing file: the plain chart colour, the name cleared, one paint only.
  paints = 0;
  v->BackGroundImg()->SetName("/no/such/folder/none.png");
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(v->BackGroundImg()->Name(), "");
  EXPECT_EQ(At(100, 100), clWhite);
  fs::remove_all(dir);
}

TEST_F(Chart, TextItemsStartFromTheChartFont) {
  v->AddText(0.5, 0.5, 0, "Hg");
  v->Paint();
  const auto plain = Ink();
  ASSERT_FALSE(plain.empty());
  TTextLabel* l = v->TextLabel(1);
  TFont big;
  big.SetSize(30);
  l->SetTxtLblFont(&big);
  l->SetTxtLblScreenPos(TTxtLblAttachMode::tlamNone);
  l->SetTxtLblPosX(60);
  l->SetTxtLblPosY(80);
  l->SetTxtLblCaption("W");
  l->SetTxtLblTranspar(true);
  l->SetTxtLblMode(TTxtLblMode::tlsimple);
  l->SetTxtLblVisible(true);
  v->Paint();
  v->Paint();
  // The text item's pixels (right of the label) are those drawn without the label.
  std::set<std::pair<int, int>> item;
  for (auto p : Ink())
    if (p.first > 60) item.insert(p);
  EXPECT_EQ(item, plain);
}

TEST_F(Chart, TextLabelHangsBelowItsAnchorWithVaTop) {
  TTextLabel* l = v->TextLabel(1);
  l->SetTxtLblScreenPos(TTxtLblAttachMode::tlamNone);
  l->SetTxtLblPosX(150);
  l->SetTxtLblPosY(60);
  l->SetTxtLblAlignment(TAlignment::taLeftJustify);
  l->SetTxtLblVertAlignment(TVerticalAlignment::vaTop);
  l->SetTxtLblCaption("ab\ncd");
  l->SetTxtLblMode(TTxtLblMode::tlBox);
  l->SetTxtLblVisible(true);
  // The box's top edge is two pixels above the anchor; nothing is drawn higher.
  EXPECT_EQ(At(150, 58), clBlack);
  EXPECT_EQ(At(146, 58), clBlack);
  for (int y = 21; y < 58; ++y) ASSERT_EQ(At(155, y), clWhite) << y;
  int textRows = 0;
  for (int y = 60; y < 100; ++y)
    for (int x = 151; x < 158; ++x)
      if (At(x, y) != clWhite) {
        ++textRows;
        break;
      }
  EXPECT_GT(textRows, 10);
  // A hidden layer hides its labels.
  v->SetLayerVisible(1, false);
  v->Paint();
  EXPECT_EQ(At(150, 58), clWhite);
}

TEST_F(Chart, CrossHairsInsideOnTheEdgeAndOutside) {
  TCrossHair* ch = v->CrossHair1();
  ch->SetCrossHColor(clRed);
  ch->SetCrossHMode(TCrossHMode::chBoth);
  ch->SetPos(0.5, 0.5);
  const TBitmap* w = v->WholeBitmap();
  EXPECT_EQ(Pix(w, 100, 90), clRed);
  EXPECT_EQ(Pix(w, 155, 50), clRed);
  EXPECT_EQ(Pix(w, 51, 90), clRed);  // one pixel in from the frame
  EXPECT_EQ(Pix(w, 50, 90), clBlack);
  auto anyRed = [&]() {
    for (int y = 0; y < w->Height(); ++y)
      for (int x = 0; x < w->Width(); ++x)
        if (Pix(w, x, y) == clRed) return true;
    return false;
  };
  ch->SetPos(2, 2);
  EXPECT_FALSE(anyRed());
  ch->SetPos(0, 0);  // on the frame line
  EXPECT_FALSE(anyRed());
}

TEST_F(Chart, AssignCopiesRenderIdenticallyAndNotifyOnlyTheirOwnChart) {
  v->SetGridStyle(GridStyleType::gsLines);
  v->SetGridDx(0.25);
  v->SetGridDy(0.25);
  v->SetCaption("copy me");
  v->SetDataColor(clRed);
  v->AddMoveTo(0.1, 0.1);
  v->AddLineTo(0.9, 0.8);
  v->AddMark(0.3, 0.6, 5);
  v->AddTextLabel(0.5, 0.2, clBlue, "label", 0);
  v->CrossHair2()->SetCrossHMode(TCrossHMode::chBox);
  v->CrossHair2()->SetPos(0.6, 0.6);
  std::map<TObject*, int> paints;
  v->OnScalesRendered = [&](TObject* s, TCanvas*, int32_t, int32_t) { ++paints[s]; };
  auto* w = new TVexa(form);
  w->SetParent(form);
  w->SetBounds(300, 0, 280, 200);
  w->Assign(v);
  v->Paint();
  w->Paint();
  EXPECT_TRUE(SameImage(v->WholeBitmap(), w->WholeBitmap()));
  EXPECT_EQ(w->NumItems(), 3);
  // After the copy every sub-object of w notifies w only.
  paints.clear();
  w->CrossHair1()->SetCrossHMode(TCrossHMode::chBoth);
  w->TextLabel(1)->SetTxtLblCaption("other");
  w->BackGroundImg()->SetAreaMode(TBGAreaMode::bamLeft);
  w->Scale2X()->SetVisible(true);
  EXPECT_EQ(paints[v], 0);
  EXPECT_GT(paints[w], 0);
  // ... also once the source is gone.
  TCrossHair ch(16);
  ch.Assign(v->CrossHair1());
  delete v;
  v = nullptr;
  w->SetCrossHair1(&ch);
  w->JointLayers()->SetXControlledBy(2, 1);
  w->Scale1X()->SetCaption("still alive");
  EXPECT_EQ(w->CrossHair1()->Mode(), TCrossHMode::chOff);
  v = w;
}

TEST_F(Chart, BlackAndWhiteClipboardCopy) {
  v->SetDataColor(clRed);
  v->AddLine(0.1, 0.2, 0.9, 0.2);
  v->SetDataColor(clBlue);
  v->SetFillColor(clYellow);
  v->AddRect(0.3, 0.4, 0.6, 0.8);
  v->TextLabel(1)->Font()->SetColor(clRed);
  v->TextLabel(1)->SetTxtLblCaption("W");
  v->TextLabel(1)->SetTxtLblScreenPos(TTxtLblAttachMode::tlamNone);
  v->TextLabel(1)->SetTxtLblPosX(230);
  v->TextLabel(1)->SetTxtLblPosY(150);
  v->TextLabel(1)->SetTxtLblMode(TTxtLblMode::tlsimple);
  v->TextLabel(1)->SetTxtLblVisible(true);
  v->Scale1X()->SetColorScale(clGreen);
  v->CopyToClipboard(true);
  TBitmap clip;
  clip.Assign(Clipboard());
  ASSERT_EQ(clip.Width(), 280);
  EXPECT_TRUE(SameImage(&clip, v->WholeBitmap()));
  const TPoint l = Map(0.5, 0.2), r0 = Map(0.3, 0.4), r1 = Map(0.6, 0.8);
  EXPECT_EQ(Pix(&clip, l.X, l.Y), clBlack);
  EXPECT_EQ(Pix(&clip, r0.X, r0.Y), clBlack);
  EXPECT_EQ(Pix(&clip, (r0.X + r1.X) / 2, (r0.Y + r1.Y) / 2), clSilver);
  EXPECT_EQ(Pix(&clip, 5, 5), clWhite);  // window colour white
  bool red = false;
  for (int y = 120; y < 160 && !red; ++y)
    for (int x = 220; x < 250 && !red; ++x) red = qyrtest::IsInk(Pix(&clip, x, y), clRed);
  EXPECT_TRUE(red);  // labels keep their colours
  // Everything is back.
  EXPECT_EQ(v->WindColor(), clBtnFace);
  EXPECT_EQ(v->Scale1X()->ColorScale(), clGreen);
  EXPECT_FALSE(v->SuppressPaint());
  // A copy that raises changes no colour either.
  v->SetSuppressPaint(true);
  v->Scale1X()->StoreRange(0, 1);
  v->Scale1X()->SetLoadingFlag(true);
  try {
    v->Scale1X()->SetLogarithmic(true);
  } catch (const EQYRVexaError&) {
  }
  EXPECT_THROW(v->CopyToClipboard(true, true), EQYRVexaError);
  EXPECT_EQ(v->WindColor(), clBtnFace);
  EXPECT_EQ(v->ChartFrameColor(), clBlack);
  EXPECT_EQ(v->Scale1X()->ColorScale(), clGreen);
  EXPECT_EQ(v->Font()->Color(), clWindowText);
  EXPECT_TRUE(v->SuppressPaint());
  v->Scale1X()->SetLogarithmic(false);
  v->SetSuppressPaint(false);
}

TEST_F(Chart, RedrawShowsNewItems) {
  v->Paint();
  v->SetDataColor(clRed);
  v->AddLine(0.1, 0.5, 0.9, 0.5);
  const TPoint p = Map(0.5, 0.5);
  EXPECT_NE(FromQRgb(v->BackingImage().pixel(p.X, p.Y)), clRed);  // item operations never paint
  v->Redraw();
  EXPECT_EQ(FromQRgb(v->BackingImage().pixel(p.X, p.Y)), clRed);
  v->SetAutoRedraw(false);
  v->AddLine(0.1, 0.3, 0.9, 0.3);
  v->Redraw();
  const TPoint q = Map(0.5, 0.3);
  EXPECT_EQ(FromQRgb(v->BackingImage().pixel(q.X, q.Y)), clRed);
}

TEST(VexaCursors, FourCodeDrawnCursors) {
  TVexa chart(nullptr);  // registers the cursors
  for (int i = 1; i <= 4; ++i) {
    int32_t hx = -1, hy = -1;
    auto img = MakeVexaCursorImage(i, hx, hy);
    EXPECT_EQ(img->Width(), 32);
    EXPECT_GE(hx, 0);
    EXPECT_LT(hx, 32);
    int black = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) black += Pix(img.get(), x, y) == clBlack;
    EXPECT_GT(black, 20) << i;
    EXPECT_TRUE(Screen()->HasCursor(i));
  }
}

TEST_F(Chart, PlacedKindsBevelsPixelBoxesAndRelativeMoves) {
  auto place = [&](uint8_t kind, auto&& edit) {
    TChartItem it;
    v->GetItem(v->NumItems() - 1, it);
    it.Kind = kind;
    edit(it);
    v->SetItem(v->NumItems() - 1, it);
  };
  // Kind 16: a box of pixel half-sizes 3 and 2 around the point, both corners covered.
  v->SetDataColor(clBlue);
  v->AddMoveTo(0.5, 0.5);
  place(16, [](TChartItem& it) {
    it.X2 = 3;
    it.Y2 = 2;
    it.Hollow = true;
  });
  // Kind 5: a lowered bevel, the first colour on the left and top edges.
  v->AddMoveTo(0.1, 0.1);
  place(5, [](TChartItem& it) {
    it.X2 = 0.3;
    it.Y2 = 0.3;
    it.FillColor = clSilver;
    it.FrameColor1 = clRed;
    it.FrameColor2 = clLime;
    it.FrameStyle = TFrameStyle::fsLowered;
  });
  // A relative move right after line-to items starts from the last of their points.
  v->AddMoveTo(0.6, 0.8);
  v->AddLineTo(0.8, 0.8);
  v->AddMoveTo(0, 0);
  place(12, [](TChartItem& it) {
    it.X = 0;
    it.Y = 20;
  });
  v->AddMoveTo(0, 0);
  place(13, [](TChartItem& it) {
    it.X = 10;
    it.Y = 0;
    it.Color = clGreen;
  });
  v->Paint();
  const TPoint c = Map(0.5, 0.5);
  EXPECT_EQ(At(c.X - 3, c.Y - 2), clBlue);
  EXPECT_EQ(At(c.X + 3, c.Y + 2), clBlue);
  EXPECT_EQ(At(c.X + 4, c.Y), clWhite);
  EXPECT_EQ(At(c.X, c.Y), clWhite);  // hollow
  const TPoint lo = Map(0.1, 0.1), hi = Map(0.3, 0.3);
  EXPECT_EQ(At(lo.X, (lo.Y + hi.Y) / 2), clRed);
  EXPECT_EQ(At((lo.X + hi.X) / 2, hi.Y), clRed);
  EXPECT_EQ(At(hi.X, (lo.Y + hi.Y) / 2), clLime);
  EXPECT_EQ(At((lo.X + hi.X) / 2, lo.Y), clLime);
  EXPECT_EQ(At((lo.X + hi.X) / 2, (lo.Y + hi.Y) / 2), clSilver);
  const TPoint e = Map(0.8, 0.8);
  EXPECT_EQ(At(e.X + 5, e.Y + 20), clGreen);
  EXPECT_EQ(At(e.X + 5, e.Y), clWhite);
}

TEST_F(Chart, MarksOutsideTheDuplicateGridAreDrawnWithoutTheTest) {
  v->SetAvoidDuplicateMarks(true);
  v->SetDataColor(clBlue);
  v->AddMark(0.5, 0.5, 3);
  v->AddMark(0.5, 0.5, 3);
  // Offsets that put the point far beyond the grid of the control's size.
  TBitmap big(900, 700);
  big.SetPixelFormat(TPixelFormat::pf32bit);
  v->RenderItems(&big, 600, 500, false, true);
  const TPoint p = Map(0.5, 0.5);
  const int x = p.X + 600 - 50, y = p.Y + 500 - 20;
  EXPECT_EQ(Pix(&big, x, y), clBlue);
  EXPECT_EQ(Pix(&big, x + 3, y), clBlue);
}

TEST_F(Chart, DrawnMarksOnThirtyTwoBitBitmapsMatchTheCanvasRoutine) {
  // Every drawn mark code after a clear brush (hollow rectangle) and after a solid one, on a
  // 32-bit bitmap (written from stamps) and on a 24-bit one (drawn by the canvas routine),
  // at each pixel ratio of a screen; marks on the edges partly outside the bitmap.
  v->SetRange(1, 0, 0, 60, 30);
  for (int pass = 0; pass < 2; ++pass) {
    v->SetDataColor(clTeal);
    v->SetFillColor(clYellow);
    v->SetTransparentItems(pass == 0);
    v->AddRect(0.5, 0.5 + 15 * pass, 1, 1 + 15 * pass);
    v->SetDataColor(pass ? clRed : clBlue);
    for (int code = 0; code < MarkCount; ++code)
      v->AddMark(2 + (code % 13) * 4.5, 2 + 15 * pass + (code / 13) * 3.5, static_cast<uint8_t>(code));
  }
  v->AddMark(0, 0, 9);
  v->AddMark(60, 17, 50);
  v->AddMark(31, 30, 25);
  for (const double ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(ratio);
    TBitmap direct(211, 141, ratio), canvas(211, 141, ratio);
    direct.SetPixelFormat(TPixelFormat::pf32bit);
    canvas.SetPixelFormat(TPixelFormat::pf24bit);
    for (TBitmap* b : {&direct, &canvas}) {
      b->Canvas()->Brush()->SetColor(clWhite);
      b->Canvas()->FillRect(Rect(0, 0, 211, 141));
      v->RenderItems(b, 0, 0, false, true);
    }
    const QImage a = direct.Image(), c = canvas.Image().convertToFormat(QImage::Format_RGB32);
    if (ratio == std::floor(ratio)) {
      EXPECT_TRUE(a == c);
      continue;
    }
    // At a fractional ratio the canvas's own picture of a mark can depend on its place by a
    // pixel of its outline where the outline runs through a pixel's middle (the base tests
    // hold every such pixel to that); here a handful at most.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != c.pixel(x, y);
    EXPECT_LE(differing, 8);
  }
}

TEST_F(Chart, RenderEventsScaleRelaysAndIsometricRanges) {
  std::vector<std::pair<int, int>> seen;
  const TPoint p = Map(0.5, 0.5);
  // A handler draws control point (px, py) at (px - Left, py - Top).
  v->OnDataRendered = [&](TObject* s, TCanvas* c, int32_t top, int32_t left) {
    EXPECT_EQ(s, v);
    seen.push_back({top, left});
    c->SetPixels(p.X - left, p.Y - top, clFuchsia);
  };
  int ticks = 0;
  v->OnScaleTickDrawn = [&](TObject* s, TCanvas*, TScaleType, double, int32_t, int32_t) { ticks += s == v; };
  std::string label;
  v->OnBeforeTickLabel = [&](TObject* s, TScaleType, double, std::string& t) {
    EXPECT_EQ(s, v);
    label = t;
  };
  v->Paint();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), std::make_pair(20, 50));
  EXPECT_EQ(At(p.X, p.Y), clFuchsia);
  EXPECT_GT(ticks, 0);
  EXPECT_FALSE(label.empty());
  // Isometric: the Y span follows the X span times (ch + 1) / (cw + 1), about the Y centre.
  v->SetIsometric(true);
  const double span = 1.0 * 141 / 211;
  EXPECT_NEAR(v->Scale1Y()->RangeLow(), 0.5 - span / 2, 1e-12);
  EXPECT_NEAR(v->Scale1Y()->RangeHigh(), 0.5 + span / 2, 1e-12);
  EXPECT_GE(v->ZoomHistoryCount(), 1);
  v->SetRange(1, 0, 0, 2, 1);
  EXPECT_NEAR(v->Scale1Y()->RangeHigh() - v->Scale1Y()->RangeLow(), 2 * span, 1e-12);
}

// Text items that cannot reach the chart area are not drawn, and nothing else changes: the
// picture of a list holding texts far outside the range between its others is the picture
// of the list without them, drawn with as many drawing calls; texts anchored just outside
// still show their part inside.  Level and turned, on a clear and a solid background,
// ASCII and not, with the font size a text item leaves to the next.
TEST_F(Chart, TextItemsFarOutsideTheRangeAreNotDrawn) {
  struct TItem {
    double X, Y;
    TAlignment Align;
    std::string Text;
    int32_t Size;
    bool Far;
  };
  const std::vector<TItem> items = {
      {5, 5, TAlignment::taCenter, "Hg 42", 0, false},
      {-40, 5, TAlignment::taLeftJustify, "far left", 0, true},
      {-0.1, 7, TAlignment::taLeftJustify, "Wide text", 0, false},  // reaches in from the left
      {1e6, 5, TAlignment::taRightJustify, "far right", 0, true},
      {10.1, 3, TAlignment::taRightJustify, "Wide text", 0, false},  // from the right
      {5, 500, TAlignment::taCenter, "\xCE\xA9mega \xC2\xB5", 0, true},
      {5, -0.15, TAlignment::taCenter, "Up", 0, false},  // turned: from below
      {3, 8, TAlignment::taCenter, "\xCE\xA9mega \xC2\xB5", 0, false},
      {-1e9, -1e9, TAlignment::taCenter, "x", 16, true},   // leaves size 16 ...
      {7, 2, TAlignment::taLeftJustify, "big", 0, false},  // ... to this one
  };
  auto* w = new TVexa(form);
  w->SetParent(form);
  w->SetBounds(300, 0, 280, 200);
  for (const int orientation : {0, 900})
    for (const TTextBkg background : {TTextBkg::tbClear, TTextBkg::tbSolid}) {
      SCOPED_TRACE(std::to_string(orientation) + (background == TTextBkg::tbSolid ? ", solid" : ", clear"));
      int calls[2] = {0, 0};
      TVexa* charts[2] = {v, w};
      for (int k = 0; k < 2; ++k) {
        TVexa* c = charts[k];
        c->ClearItems();
        c->SetRange(1, 0, 0, 10, 10);
        c->Font()->SetOrientation(orientation);
        c->SetTextBkStyle(background);
        c->SetTextBkColor(clAqua);
        bool bigger = false;
        for (const TItem& it : items) {
          if (k == 1 && it.Far) {  // the second chart leaves them out
            bigger = bigger || it.Size > 0;
            continue;
          }
          c->SetTextAlignment(it.Align);
          c->AddText(it.X, it.Y, bigger ? 16 : it.Size, it.Text);
        }
        c->Paint();
        c->ChartBitmap()->Canvas()->OnChange = [&calls, k](TObject*) { ++calls[k]; };
        c->Paint();
        c->ChartBitmap()->Canvas()->OnChange = nullptr;
      }
      EXPECT_EQ(calls[0], calls[1]);
      EXPECT_TRUE(SameImage(v->ChartBitmap(), w->ChartBitmap()));
      // The texts anchored just outside show inside: along the left and the right edge
      // (level), along the bottom edge (turned).
      const TBitmap* b = v->ChartBitmap();
      const auto inkIn = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::max(y0, 1); y < std::min(y1, b->Height() - 1); ++y)
          for (int x = std::max(x0, 1); x < std::min(x1, b->Width() - 1); ++x)
            if (Pix(b, x, y) != clWhite) return true;
        return false;
      };
      const TPoint left = Map(0, 7), right = Map(10, 3), bottom = Map(5, 0);
      const int lx = left.X - v->MarginLeft(), ly = left.Y - v->MarginTop();
      const int rx = right.X - v->MarginLeft(), ry = right.Y - v->MarginTop();
      const int bx = bottom.X - v->MarginLeft(), by = bottom.Y - v->MarginTop();
      if (orientation == 0) {
        EXPECT_TRUE(inkIn(lx, ly - 8, lx + 20, ly + 8));
        EXPECT_TRUE(inkIn(rx - 20, ry - 8, rx, ry + 8));
      } else {
        EXPECT_TRUE(inkIn(bx - 12, by - 20, bx + 12, by));
      }
    }
}

TEST_F(Chart, ThreeDBarsAndOffsetTexts) {
  v->SetDataColor(clBlue);
  v->SetFillColor(clYellow);
  v->AddRect(0.2, 0.2, 0.4, 0.4);
  TChartItem it;
  v->GetItem(0, it);
  it.Kind = 6;
  it.Param1 = 45;  // dx = 7, dy = -7
  it.Param2 = 10;
  v->SetItem(0, it);
  v->AddText(0.7, 0.5, 0, "Hg");
  v->GetItem(1, it);
  it.Kind = 15;
  it.X2 = 40;
  it.Y2 = -30;
  v->SetItem(1, it);
  v->Paint();
  const TPoint a = Map(0.2, 0.4), b = Map(0.4, 0.2);  // top-left and bottom-right of the front
  EXPECT_EQ(At(a.X, b.Y), clBlue);                     // front corner
  EXPECT_EQ(At(a.X + 20, a.Y - 3), clYellow);          // top face
  EXPECT_EQ(At(b.X + 3, (a.Y + b.Y) / 2), clYellow);   // side face
  EXPECT_EQ(At(a.X - 1, a.Y - 3), clWhite);
  // The offset text lies around the moved point, not at the item's own point.
  const TPoint t = Map(0.7, 0.5);
  int near = 0, moved = 0;
  for (int y = -8; y <= 8; ++y)
    for (int x = -12; x <= 12; ++x) {
      near += At(t.X + x, t.Y + y) != clWhite;
      moved += At(t.X + 40 + x, t.Y - 30 + y) != clWhite;
    }
  EXPECT_EQ(near, 0);
  EXPECT_GT(moved, 10);
}
