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

using namespace qyr;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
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
    // Inside the frame of the chart area, which is drawn over the curve.
    const int w = v->ChartBitmap()->Width();
    int differ = 0, first = -1, inked = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
      if (x < 1 || y < 1 || x >= w - 1 || y >= v->ChartBitmap()->Height() - 1) continue;
      inked += want[i];
      if (drawn[i] == want[i]) continue;
      if (first < 0) first = static_cast<int>(i);
      ++differ;
    }
    EXPECT_EQ(differ, 0) << c.name << ": first at (" << first % w << ", " << first / w << ")";
    EXPECT_GT(inked, 500) << c.name;  // the curve is there
  }
}
