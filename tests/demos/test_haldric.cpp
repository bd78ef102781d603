// haldric: random points, their convex hull with numbered corners, and the hull's area,
// judged from what the chart holds (the points are seeded from the clock).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "demos/haldric/frmmain.h"
#include "gui/QYR_NumLab.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

struct TPt {
  double X, Y;
  bool operator==(const TPt&) const = default;
};

// What the chart shows: the marks, the hull's corners and the corners' numbers.
struct THullPicture {
  std::vector<TPt> Marks;
  std::vector<TPt> Corners;
  std::vector<TChartItem> Numbers;
};

struct Haldric : ::testing::Test {
  void SetUp() override {
    form = new haldric::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    vx = form->Vexa1;
  }
  void TearDown() override { d.reset(); }

  // Reads the chart's items, checking their order, kinds and colours on the way: N blue
  // marks, a lime outline (a move to the first corner, a line to every corner and back to
  // the first) and a red number per corner.
  THullPicture Read(int N) const {
    THullPicture p;
    std::vector<TChartItem> it(static_cast<size_t>(vx->NumItems()));
    for (int i = 0; i < vx->NumItems(); ++i) vx->GetItem(i, it[static_cast<size_t>(i)]);
    EXPECT_GE(it.size(), static_cast<size_t>(N) + 2);
    if (it.size() < static_cast<size_t>(N) + 2) return p;
    size_t i = 0;
    for (; i < static_cast<size_t>(N); ++i) {
      EXPECT_EQ(it[i].Kind, 1);
      EXPECT_EQ(it[i].Mark, 9);
      EXPECT_EQ(it[i].Color, TColor(0xFF0000));
      p.Marks.push_back({it[i].X, it[i].Y});
    }
    EXPECT_EQ(it[i].Kind, 8);
    EXPECT_EQ(it[i].Color, TColor(0x00FF00));
    const TPt first{it[i].X, it[i].Y};
    ++i;
    for (; i < it.size() && it[i].Kind == 3; ++i) {
      EXPECT_EQ(it[i].Color, TColor(0x00FF00));
      p.Corners.push_back({it[i].X, it[i].Y});
    }
    // The outline's last line returns to the first corner.
    EXPECT_GE(p.Corners.size(), 2u);
    if (p.Corners.size() < 2) return p;
    EXPECT_EQ(p.Corners.front(), first);
    EXPECT_EQ(p.Corners.back(), first);
    p.Corners.pop_back();
    for (; i < it.size(); ++i) p.Numbers.push_back(it[i]);
    return p;
  }

  // The checks for a chart of N points.
  THullPicture Check(int N) const {
    SCOPED_TRACE("N = " + std::to_string(N));
    const THullPicture p = Read(N);
    EXPECT_EQ(static_cast<int>(p.Marks.size()), N);
    EXPECT_EQ(form->NLabPoints->Value(), N);
    for (const TPt& m : p.Marks) {
      EXPECT_GE(m.X, 0);
      EXPECT_LT(m.X, 10);
      EXPECT_GE(m.Y, 0);
      EXPECT_LT(m.Y, 10);
    }
    const size_t h = p.Corners.size();
    EXPECT_GE(h, 3u);
    if (h < 3) return p;
    // The corners are points of the set (taken back from the centroid's frame, so within
    // rounding).
    for (const TPt& c : p.Corners)
      EXPECT_TRUE(std::any_of(p.Marks.begin(), p.Marks.end(),
                              [&](const TPt& m) { return std::hypot(m.X - c.X, m.Y - c.Y) < 1e-12; }))
          << c.X << "," << c.Y;
    // Shoelace area; its sign tells the orientation of the outline.
    double s = 0;
    for (size_t k = 0; k < h; ++k) {
      const TPt& a = p.Corners[k];
      const TPt& b = p.Corners[(k + 1) % h];
      s += a.X * b.Y - b.X * a.Y;
    }
    const double area = std::fabs(s) / 2;
    const double sign = s > 0 ? 1 : -1;
    // Every mark lies inside or on the outline: on the inner side of every edge.  The hull
    // keeps one point of directions from the centroid closer than 1e-4 rad, so a point may
    // lie outside by up to 1e-4 of its distance from the centroid (below 1e-3 here).
    for (const TPt& m : p.Marks)
      for (size_t k = 0; k < h; ++k) {
        const TPt& a = p.Corners[k];
        const TPt& b = p.Corners[(k + 1) % h];
        const double side =
            sign * ((b.X - a.X) * (m.Y - a.Y) - (b.Y - a.Y) * (m.X - a.X)) / std::hypot(b.X - a.X, b.Y - a.Y);
        EXPECT_GE(side, -1e-3) << "mark " << m.X << "," << m.Y << " outside edge " << k;
      }
    EXPECT_NEAR(form->NLabArea->Value(), area, 1e-9);
    EXPECT_LE(form->NLabArea->Value(), 100);
    // The numbers 1 .. h, each 8 percent further out from (5, 5) than its corner.
    EXPECT_EQ(p.Numbers.size(), h);
    for (size_t k = 0; k < std::min(h, p.Numbers.size()); ++k) {
      const TChartItem& t = p.Numbers[k];
      const TPt& c = p.Corners[k];
      EXPECT_EQ(t.Kind, 7);
      EXPECT_EQ(t.Color, TColor(0x0000FF));
      EXPECT_EQ(t.Param1, 10);
      EXPECT_EQ(t.Text.Str(), std::to_string(k + 1));
      EXPECT_NEAR(t.X, c.X + 0.08 * (c.X - 5), 1e-12);
      EXPECT_NEAR(t.Y, c.Y + 0.08 * (c.Y - 5), 1e-12);
    }
    return p;
  }

  haldric::TForm1* form = nullptr;
  TVexa* vx = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Haldric, StartsWithFifteenPointsAndTheirHull) {
  EXPECT_EQ(form->Caption(), "Calculating the convex hull and its area...");
  EXPECT_EQ(form->Width(), 620);
  EXPECT_EQ(form->Height(), 490);
  EXPECT_EQ(form->SBarNPoints->Min(), 3);
  EXPECT_EQ(form->SBarNPoints->Max(), 100);
  EXPECT_EQ(form->SBarNPoints->Position(), 15);
  EXPECT_EQ(vx->Scale1X()->RangeLow(), -1);
  EXPECT_EQ(vx->Scale1X()->RangeHigh(), 11);
  EXPECT_EQ(vx->Scale1Y()->RangeLow(), -1);
  EXPECT_EQ(vx->Scale1Y()->RangeHigh(), 11);
  const THullPicture p = Check(15);
  ASSERT_GE(p.Corners.size(), 3u);

  // Pixels: the middle of the longest hull edge is lime, a mark's centre blue.
  size_t longest = 0;
  double len = 0;
  const size_t h = p.Corners.size();
  for (size_t k = 0; k < h; ++k) {
    const TPt& a = p.Corners[k];
    const TPt& b = p.Corners[(k + 1) % h];
    if (std::hypot(b.X - a.X, b.Y - a.Y) > len) len = std::hypot(b.X - a.X, b.Y - a.Y), longest = k;
  }
  const TPt& a = p.Corners[longest];
  const TPt& b = p.Corners[(longest + 1) % h];
  int32_t px, py;
  vx->WorldToPixel(1, (a.X + b.X) / 2, (a.Y + b.Y) / 2, px, py);
  bool lime = false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      lime = lime || vx->ChartBitmap()->Canvas()->Pixels(px + dx - vx->MarginLeft(), py + dy - vx->MarginTop()) ==
                         TColor(0x00FF00);
  EXPECT_TRUE(lime);
}

TEST_F(Haldric, EveryPressGivesANewSet) {
  std::vector<TPt> before = Read(15).Marks;
  for (int i = 0; i < 4; ++i) {
    d->Click(form->ButNewPoints);
    const std::vector<TPt> now = Check(15).Marks;
    EXPECT_NE(now, before);
    before = now;
  }
}

TEST_F(Haldric, TheBarSetsTheNumberOfPoints) {
  // Three points: the hull is their triangle.
  form->SBarNPoints->SetPosition(3);
  const THullPicture p = Check(3);
  ASSERT_EQ(p.Marks.size(), 3u);
  const TPt& a = p.Marks[0];
  const TPt& b = p.Marks[1];
  const TPt& c = p.Marks[2];
  EXPECT_EQ(p.Corners.size(), 3u);
  EXPECT_NEAR(form->NLabArea->Value(), std::fabs((b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y)) / 2, 1e-9);
  for (int n : {100, 4, 57}) {
    form->SBarNPoints->SetPosition(n);
    Check(n);
  }
}

TEST_F(Haldric, ExitClosesTheForm) {
  d->Click(form->BButExit);
  EXPECT_FALSE(form->Visible());
}
