// Long line series: the chart draws a curve of many points per pixel column from a few of
// them; its picture must be the one every point gives, drawn by the canvas itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "tests/support/values.h"

using namespace qyr;

namespace {

using qyrtest::kNaN;
constexpr TColor kInk = RGB(12, 34, 56);

struct TSeries {
  std::vector<double> X, Y;  // a NaN Y breaks the curve
};

TSeries RandomWalk(int n, double step, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> d(0, step);
  TSeries s;
  double v = 0;
  for (int i = 0; i < n; ++i) {
    v = std::clamp(v + d(rng), -1.45, 1.45);
    s.X.push_back(10.0 * i / n);
    s.Y.push_back(v);
  }
  return s;
}

// Teeth of full height, several to a pixel column, and teeth whose tips wander.
TSeries SawTeeth(int n) {
  TSeries s;
  for (int i = 0; i < n; ++i) {
    s.X.push_back(10.0 * i / n);
    s.Y.push_back(i % 2 ? 1.4 - 0.002 * (i % 97) : -1.4 + 0.003 * (i % 89));
  }
  return s;
}

// Flat runs, jumps and steep ramps in turn, some of them ending on a column's edge.
TSeries StepsAndRamps(int n) {
  TSeries s;
  double v = 0;
  for (int i = 0; i < n; ++i) {
    const int phase = (i / 53) % 4;
    if (phase == 0) v = 0.5;                      // flat
    if (phase == 1) v = (i % 2) ? -1.3 : 1.3;     // jumping
    if (phase == 2) v = -1.4 + 0.05 * (i % 53);   // steep ramp
    if (phase == 3) v = 0.2 + 0.0001 * (i % 53);  // nearly flat
    s.X.push_back(10.0 * i / n);
    s.Y.push_back(v);
  }
  return s;
}

TSeries WithGaps(TSeries s, int every) {
  for (size_t i = 5; i < s.Y.size(); i += static_cast<size_t>(every)) s.Y[i] = kNaN;
  s.Y[s.Y.size() - 2] = kNaN;  // a lone point at the end
  return s;
}

// Beyond the range on both axes: the curve leaves the image and comes back.
TSeries BeyondTheEdges(int n) {
  TSeries s = RandomWalk(n, 0.05, 5);
  for (size_t i = 0; i < s.Y.size(); ++i) {
    s.X[i] = -1 + 12.0 * static_cast<double>(i) / static_cast<double>(n);
    s.Y[i] *= 2.2;
  }
  return s;
}

// Runs that each stay in one pixel column and end on the column's extreme, reached once
// before: the end pixel is lit by the path's earlier visit.
TSeries EndsOnAnExtreme() {
  TSeries s;
  for (int k = 0; k < 40; ++k) {
    const double x = 0.25 * k, mid = k % 2 ? 0.5 : -0.5, out = k % 4 < 2 ? 0.6 : -0.6;
    for (double y : {mid, mid + out, mid - out, mid + out, kNaN}) {
      s.X.push_back(x);
      s.Y.push_back(y);
    }
  }
  return s;
}

// Points on the halves between pixels and a hair's breadth off them, where the rounding of
// the mapped positions decides the pixel.
TSeries OnPixelHalves(const TVexa* v) {
  double x0, y0, x1, y1;
  v->WorldToPixelF(1, 0, 0, x0, y0);
  v->WorldToPixelF(1, 1, 1, x1, y1);
  TSeries s;
  for (int k = 0; k < 3000; ++k) {
    const double col = v->MarginLeft() + 0.5 + (k % 199), row = v->MarginTop() + 0.5 + (k * 7 % 139);
    const double nudge = (k % 3 - 1) * 1e-11;
    s.X.push_back((col + nudge - x0) / (x1 - x0));
    s.Y.push_back((row + nudge - y0) / (y1 - y0));
  }
  return s;
}

// Points far outside the range and beyond the pixel limits, with runs inside between them.
TSeries FarBeyond() {
  TSeries s = RandomWalk(6000, 0.05, 9);
  for (size_t i = 40; i < s.Y.size(); i += 97) s.Y[i] = (i % 2 ? 1e7 : -3e3);
  for (size_t i = 70; i < s.X.size(); i += 211) s.X[i] = 1e12;
  s.X[3000] = std::numeric_limits<double>::infinity();
  return s;
}

struct Series : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 600, 450);
    v = new TVexa(form);
    v->SetParent(form);
    v->SetBounds(0, 0, 300, 220);
    v->SetGridStyle(GridStyleType::gsNone);
    form->Show();
  }
  void TearDown() override { delete form; }

  // The differing pixels of two pictures inside the frame of the chart area, which is
  // drawn over the curve; Inked counts the ink of Want.
  int Differ(const std::vector<bool>& Got, const std::vector<bool>& Want, int* Inked = nullptr,
             int* First = nullptr) const {
    const int w = v->ChartBitmap()->Width(), h = v->ChartBitmap()->Height();
    int differ = 0;
    if (Inked) *Inked = 0;
    for (size_t i = 0; i < Want.size() && i < Got.size(); ++i) {
      const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
      if (x < 1 || y < 1 || x >= w - 1 || y >= h - 1) continue;
      if (Inked) *Inked += Want[i];
      if (Got[i] == Want[i]) continue;
      if (First && differ == 0) *First = static_cast<int>(i);
      ++differ;
    }
    return differ + static_cast<int>(Got.size() != Want.size());
  }

  // The chart's picture of its items drawn one by one: neighbours in different classes
  // are never drawn as one run.
  std::vector<bool> DrawnItemByItem() {
    for (int32_t i = 0; i < v->NumItems(); ++i) {
      TChartItem it;
      v->GetItem(i, it);
      it.ItemClass = static_cast<uint8_t>(i % 2);
      v->SetItem(i, it);
    }
    v->Redraw();
    return InkOf(v->ChartBitmap());
  }

  // The chart's picture of the series: which bitmap pixels carry the ink.
  std::vector<bool> Drawn(const TSeries& s) {
    v->ClearItems();
    v->SetDataColor(kInk);
    v->SetFillColor(clWhite);
    v->AddMoveTo(s.X[0], s.Y[0]);
    for (size_t i = 1; i < s.X.size(); ++i) v->AddLineTo(s.X[i], s.Y[i]);
    v->Redraw();
    return InkOf(v->ChartBitmap());
  }

  // The picture every point gives: the canvas's polylines through all mapped points, each
  // of at most 200 points and each starting at the last point of the one before, broken
  // where a point is NaN.
  std::vector<bool> Reference(const TSeries& s, int32_t width, TPenStyle style) const {
    const TBitmap* chart = v->ChartBitmap();
    TBitmap b(chart->Width(), chart->Height());
    b.SetPixelFormat(TPixelFormat::pf32bit);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(Rect(0, 0, b.Width(), b.Height()));
    c->Pen()->SetColor(kInk);
    c->Pen()->SetWidth(width);
    c->Pen()->SetStyle(style);
    std::vector<TPoint> run;
    auto draw = [&] {
      if (run.size() >= 2) c->Polyline(run);
      run.clear();
    };
    for (size_t i = 0; i < s.X.size(); ++i) {
      if (std::isnan(s.Y[i])) {
        draw();
        continue;
      }
      double px, py;
      v->WorldToPixelF(1, s.X[i], s.Y[i], px, py);
      const TPoint p(static_cast<int32_t>(std::nearbyint(px)) - v->MarginLeft(),
                     static_cast<int32_t>(std::nearbyint(py)) - v->MarginTop());
      run.push_back(p);
      if (run.size() == 200) {
        c->Polyline(run);
        run.assign(1, p);
      }
    }
    draw();
    return InkOf(&b);
  }

  static std::vector<bool> InkOf(const TBitmap* b) {
    std::vector<bool> ink;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) ink.push_back(b->Canvas()->Pixels(x, y) == kInk);
    return ink;
  }

  TForm* form = nullptr;
  TVexa* v = nullptr;
};

}  // namespace

TEST_F(Series, PictureIsTheOneEveryPointGives) {
  const struct {
    std::string name;
    std::function<TSeries()> make;
    bool reversedX, reversedY;
    uint8_t width;
    TPenStyle style;
  } cases[] = {
      {"random walk", [] { return RandomWalk(40000, 0.02, 1); }, false, false, 1, TPenStyle::psSolid},
      {"rough random walk", [] { return RandomWalk(30000, 0.2, 2); }, false, false, 1, TPenStyle::psSolid},
      {"saw teeth", [] { return SawTeeth(20000); }, false, false, 1, TPenStyle::psSolid},
      {"steps and ramps", [] { return StepsAndRamps(30000); }, false, false, 1, TPenStyle::psSolid},
      {"NaN gaps", [] { return WithGaps(RandomWalk(20000, 0.05, 3), 331); }, false, false, 1, TPenStyle::psSolid},
      {"reversed axes", [] { return RandomWalk(20000, 0.05, 4); }, true, true, 1, TPenStyle::psSolid},
      {"reversed saw teeth", [] { return SawTeeth(9000); }, true, false, 1, TPenStyle::psSolid},
      {"beyond the edges", [] { return BeyondTheEdges(30000); }, false, false, 1, TPenStyle::psSolid},
      {"few points a column", [] { return RandomWalk(700, 0.3, 6); }, false, false, 1, TPenStyle::psSolid},
      {"ends on an extreme", [] { return EndsOnAnExtreme(); }, false, false, 1, TPenStyle::psSolid},
      {"on pixel halves", [this] { return OnPixelHalves(v); }, false, false, 1, TPenStyle::psSolid},
      {"reversed on pixel halves", [this] { return OnPixelHalves(v); }, true, true, 1, TPenStyle::psSolid},
      // pens whose pixels depend on every point
      {"dashed", [] { return SawTeeth(6000); }, false, false, 1, TPenStyle::psDash},
      {"dotted walk", [] { return RandomWalk(8000, 0.1, 7); }, false, false, 1, TPenStyle::psDot},
      {"wide", [] { return RandomWalk(6000, 0.1, 8); }, false, false, 2, TPenStyle::psSolid},
  };
  for (const auto& c : cases) {
    v->SetRange(1, c.reversedX ? 10 : 0, c.reversedY ? 1.5 : -1.5, c.reversedX ? 0 : 10, c.reversedY ? -1.5 : 1.5);
    v->SetLineWidth(c.width);
    v->SetPenStyle(c.style);
    const TSeries s = c.make();
    const std::vector<bool> drawn = Drawn(s), want = Reference(s, c.width, c.style);
    ASSERT_EQ(drawn.size(), want.size());
    const int w = v->ChartBitmap()->Width();
    int first = -1, inked = 0;
    EXPECT_EQ(Differ(drawn, want, &inked, &first), 0)
        << c.name << ": first at (" << first % w << ", " << first / w << ")";
    EXPECT_GT(inked, 500) << c.name;  // the curve is there
  }
}

// Far from zero the chart's map of a value into pixels cancels large terms: points a few
// units in the last place off the halves between pixels still take the pixels the chart's
// own map gives them.
TEST_F(Series, PixelHalvesFarFromZero) {
  const double base = 1e6;
  v->SetRange(1, base, base, base + 10, base + 3);
  double x0, y0, x1, y1;
  v->WorldToPixelF(1, base, base, x0, y0);
  v->WorldToPixelF(1, base + 10, base + 3, x1, y1);
  TSeries s;
  for (int k = 0; k < 4000; ++k) {
    const double col = v->MarginLeft() + 0.5 + (k % 199), row = v->MarginTop() + 0.5 + (k * 7 % 139);
    double x = base + (col - x0) * 10 / (x1 - x0), y = base + (row - y0) * 3 / (y1 - y0);
    for (int u = 0; u < k % 7; ++u) {  // up to three units in the last place either way
      x = std::nextafter(x, k % 2 ? 0.0 : 1e300);
      y = std::nextafter(y, k % 3 ? 0.0 : 1e300);
    }
    x = k % 7 < 4 ? x : std::nextafter(x, 1e300);
    s.X.push_back(x);
    s.Y.push_back(y);
    // The same row a quarter pixel to the right ends a pixel column that first reaches a
    // quarter of a pixel (or five and a quarter) above and below it.
    const double spread = (k % 2 ? 5.25 : 0.25) * 3 / (y1 - y0), quarter = 0.25 * 10 / (x1 - x0);
    for (double yy : {y - spread, y + spread, y}) {
      s.X.push_back(x + quarter);
      s.Y.push_back(yy);
    }
  }
  int inked = 0;
  EXPECT_EQ(Differ(Drawn(s), Reference(s, 1, TPenStyle::psSolid), &inked), 0);
  EXPECT_GT(inked, 500);
}

// Far beyond the range and the pixel limits the chart cuts the segments at its limits, as
// it does item by item.
TEST_F(Series, FarBeyondTheEdges) {
  v->SetRange(1, 0, -1.5, 10, 1.5);
  const TSeries s = FarBeyond();
  const std::vector<bool> drawn = Drawn(s);
  int inked = 0;
  EXPECT_EQ(Differ(drawn, DrawnItemByItem(), &inked), 0);
  EXPECT_GT(inked, 500);
}

TEST_F(Series, LogarithmicAxes) {
  TSeries s = RandomWalk(20000, 0.05, 10);
  for (size_t i = 0; i < s.X.size(); ++i) {
    s.X[i] = 0.01 + s.X[i] * 10;  // 0.01 .. 100
    s.Y[i] = std::exp(s.Y[i] * 3);
  }
  s.X[500] = 0;  // no logarithm: the chart's edge
  s.Y[900] = -1;
  v->SetRange(1, 0.01, 0.01, 100, 100);
  v->GetScalePropsX(1)->SetLogarithmic(true);
  v->GetScalePropsY(1)->SetLogarithmic(true);
  v->SetRange(1, 0.01, 0.01, 100, 100);
  int inked = 0;
  EXPECT_EQ(Differ(Drawn(s), Reference(s, 1, TPenStyle::psSolid), &inked), 0);
  EXPECT_GT(inked, 500);
}

// The chart keeps the line-to positions beside its items for drawing; after every kind of
// change of the items its picture is the one the same items give drawn one by one.
TEST_F(Series, KeptPositionsFollowEveryChange) {
  v->SetRange(1, 0, -1.5, 10, 1.5);
  TVexa* fresh = new TVexa(form);
  fresh->SetParent(form);
  fresh->SetBounds(300, 0, 300, 220);
  fresh->SetGridStyle(GridStyleType::gsNone);
  fresh->SetRange(1, 0, -1.5, 10, 1.5);
  auto same = [&](const std::string& step) {
    v->Redraw();
    fresh->ClearItems();
    for (int32_t i = 0; i < v->NumItems(); ++i) {
      TChartItem it;
      v->GetItem(i, it);
      it.ItemClass = static_cast<uint8_t>(i % 2);  // drawn item by item
      fresh->AddMoveTo(0, 0);
      fresh->SetItem(i, it);
    }
    fresh->Redraw();
    const TBitmap* a = v->ChartBitmap();
    const TBitmap* b = fresh->ChartBitmap();
    int differ = 0;
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x) differ += a->Canvas()->Pixels(x, y) != b->Canvas()->Pixels(x, y);
    EXPECT_EQ(differ, 0) << step;
  };
  const TSeries s = RandomWalk(3000, 0.1, 11);
  v->SetDataColor(kInk);
  v->AddMoveTo(s.X[0], s.Y[0]);
  for (size_t i = 1; i < 2000; ++i) v->AddLineTo(s.X[i], s.Y[i]);
  same("drawn");
  for (size_t i = 2000; i < 2500; ++i) v->AddLineTo(s.X[i], s.Y[i]);
  same("points appended after a drawing");
  TChartItem it;
  v->GetItem(1000, it);
  it.Y = -it.Y;
  v->SetItem(1000, it);
  same("a point moved");
  it.Color = clRed;
  v->SetItem(1200, it);
  same("a point in another colour");
  it.Kind = ikMark;
  v->SetItem(1400, it);
  same("a point made a mark");
  v->GetItem(300, it);
  it.Y = kNaN;
  v->SetItem(300, it);
  same("a gap made");
  for (int k = 0; k < 700; ++k) v->RemoveLastItem();
  same("points removed");
  v->SetDataColor(clBlue);
  for (size_t i = 1800; i < 3000; ++i) v->AddLineTo(s.X[i], -s.Y[i]);
  same("points appended after removal, another colour");
  v->ClearItems();
  v->SetDataColor(kInk);
  v->AddMoveTo(s.X[0], 0);
  for (size_t i = 1; i < 1500; ++i) v->AddLineTo(s.X[i], s.Y[i] / 2);
  same("a new series after clearing");
  while (v->NumItems() > 0) v->RemoveLastItem();
  for (size_t i = 0; i < 1000; ++i) v->AddLineTo(s.X[i], s.Y[i]);
  same("a new series after removing every item");
}

// A chart that shows another's items draws what that one appends.
TEST_F(Series, SharedItemsFollowAppending) {
  TVexa* user = new TVexa(form);
  user->SetParent(form);
  user->SetBounds(300, 0, 300, 220);
  user->SetGridStyle(GridStyleType::gsNone);
  user->SetUseDataOf(v);
  const TSeries s = RandomWalk(4000, 0.1, 12);
  v->SetDataColor(kInk);
  v->SetFillColor(clWhite);
  v->AddMoveTo(s.X[0], s.Y[0]);
  for (size_t i = 1; i < 2000; ++i) v->AddLineTo(s.X[i], s.Y[i]);
  v->Redraw();
  user->Redraw();
  for (size_t i = 2000; i < s.X.size(); ++i) v->AddLineTo(s.X[i], s.Y[i]);
  user->SetRange(1, 0, -1.5, 10, 1.5);
  v->SetRange(1, 0, -1.5, 10, 1.5);
  user->Redraw();
  EXPECT_EQ(Differ(InkOf(user->ChartBitmap()), Reference(s, 1, TPenStyle::psSolid)), 0);
}
