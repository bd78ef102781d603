// Ranges whose span is no double (from near the most negative double to near the largest):
// pans and zoom drags with the mouse, zoom windows, the equal-scale option and AutoRange act
// on them as on ordinary ranges; a bound that would leave the doubles is refused (the axis
// keeps its range), a widened range stops at their ends.  The expectations are worked out
// in long double, whose exponent reaches beyond the doubles'.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "tests/support/mouse_drags.h"

using namespace qyr;

namespace {

using LD = long double;

// The ranges of the tables: an ordinary one, symmetric ones whose span overflows, lopsided
// ones, one near the top of the doubles (its span a double), and a reversed one.
struct TWideRange {
  double Low, High;
};
constexpr TWideRange kWideRanges[] = {
    {0, 10},          {-1e308, 1e308},  {-1.7e308, 1.7e308}, {-DBL_MAX, DBL_MAX},
    {-1.7e308, 1e308}, {1e307, 1.7e308}, {1e308, -1e308},
};

bool IsDouble(LD V) { return std::fabs(V) <= static_cast<LD>(DBL_MAX); }

// Low..High of an axis near the wanted one: within 1e-12 of its span.
void ExpectRange(const TScaleProps* P, LD Low, LD High) {
  const LD tol = 1e-12L * std::fabs(High - Low);
  EXPECT_LE(std::fabs(static_cast<LD>(P->RangeLow()) - Low), tol)
      << "low " << P->RangeLow() << ", wanted " << static_cast<double>(Low);
  EXPECT_LE(std::fabs(static_cast<LD>(P->RangeHigh()) - High), tol)
      << "high " << P->RangeHigh() << ", wanted " << static_cast<double>(High);
}

struct WideRange : ::testing::Test {
  void SetUp() override {
    if (std::numeric_limits<LD>::max_exponent <= std::numeric_limits<double>::max_exponent)
      GTEST_SKIP() << "long double reaches no further than double here: the expectations need it";
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    v = new TVexa(form);
    v->SetParent(form);
    v->SetBounds(0, 0, 270, 160);
    form->Show();
  }
  void TearDown() override { delete form; }
  int ChartW() const { return v->Width() - v->MarginLeft() - v->MarginRight() - v->ShadowWidth(); }
  int ChartH() const { return v->Height() - v->MarginTop() - v->MarginBottom() - v->ShadowWidth(); }
  // The range R on both axes, taken as it is.
  void Show(const TWideRange& R) {
    v->SetRange(1, R.Low, R.Low, R.High, R.High);
    ASSERT_EQ(v->GetScalePropsX(1)->RangeLow(), R.Low);
    ASSERT_EQ(v->GetScalePropsX(1)->RangeHigh(), R.High);
    ASSERT_EQ(v->GetScalePropsY(1)->RangeHigh(), R.High);
  }
  TForm* form = nullptr;
  TVexa* v = nullptr;
};

}  // namespace

TEST_F(WideRange, PansAndZoomDragsMoveItAsAnOrdinaryRange) {
  // A drag from the chart area's middle by (DX, DY): the mouse goes half way, then to the
  // end; each step works from the range at the drag's start, and a step that takes a bound
  // beyond the doubles is refused (the axis keeps what the step before left).
  struct TDrag {
    TMouseActMode Action;
    int DX, DY;
  } drags[] = {
      {TMouseActMode::maPan, 24, 14},      {TMouseActMode::maPan, -24, -14},   {TMouseActMode::maPan, 6, -4},
      {TMouseActMode::maZoomDrag, 30, -20}, {TMouseActMode::maZoomDrag, -40, 30}, {TMouseActMode::maZoomDrag, -4, 2},
  };
  const int x0 = v->MarginLeft() + ChartW() / 2, y0 = v->MarginTop() + ChartH() / 2;
  for (const TWideRange& r : kWideRanges)
    for (const TDrag& d : drags) {
      SCOPED_TRACE(testing::Message() << "range " << r.Low << " .. " << r.High << ", action "
                                      << static_cast<int>(d.Action) << " by " << d.DX << ", " << d.DY);
      Show(r);
      v->SetMouseAction(d.Action);
      v->MouseMove({}, x0, y0);  // no button: a drag still in progress ends
      // The wanted ranges, step by step.
      const LD lo = r.Low, hi = r.High, span = hi - lo;
      LD xlo = lo, xhi = hi, ylo = lo, yhi = hi;
      for (const auto& [px, py] : {std::pair{(2 * x0 + d.DX) / 2, (2 * y0 + d.DY) / 2}, std::pair{x0 + d.DX, y0 + d.DY}}) {
        LD nxlo, nxhi, nylo, nyhi;
        if (d.Action == TMouseActMode::maPan) {
          const LD sx = span * (px - x0) / ChartW(), sy = span * (py - y0) / ChartH();
          nxlo = lo - sx;
          nxhi = hi - sx;
          nylo = lo + sy;
          nyhi = hi + sy;
        } else {
          const LD gx = 1 - static_cast<LD>(px - x0) / v->Width(), gy = 1 + static_cast<LD>(py - y0) / v->Height();
          const LD c = (lo + hi) / 2;
          nxlo = c - span * gx / 2;
          nxhi = c + span * gx / 2;
          nylo = c - span * gy / 2;
          nyhi = c + span * gy / 2;
        }
        if (IsDouble(nxlo) && IsDouble(nxhi)) xlo = nxlo, xhi = nxhi;
        if (IsDouble(nylo) && IsDouble(nyhi)) ylo = nylo, yhi = nyhi;
      }
      qyrtest::DragLeftButton(v->Widget(), x0, y0, x0 + d.DX, y0 + d.DY);
      ExpectRange(v->GetScalePropsX(1), xlo, xhi);
      ExpectRange(v->GetScalePropsY(1), ylo, yhi);
    }
}

TEST_F(WideRange, ZoomWindowsTakeTheWorldPointsOfTheirCorners) {
  v->SetMouseAction(TMouseActMode::maZoomWind);
  const int l = v->MarginLeft(), t = v->MarginTop();
  for (const TWideRange& r : kWideRanges) {
    SCOPED_TRACE(testing::Message() << "range " << r.Low << " .. " << r.High);
    Show(r);
    const int x1 = l + ChartW() / 5, y1 = t + ChartH() / 4, x2 = l + ChartW() * 3 / 5, y2 = t + ChartH() * 2 / 3;
    // Where the pixels lie in the range: the chart maps Low..High onto the area's edges.
    const auto at = [](LD Lo, LD Hi, LD From, LD To, LD Pixel) { return Lo + (Hi - Lo) * (Pixel - From) / (To - From); };
    const LD left = l, right = l + ChartW(), top = t, bottom = t + ChartH();
    v->MouseMove({}, x1, y1);
    qyrtest::DragLeftButton(v->Widget(), x1, y1, x2, y2);
    const LD tol = 1.0L / ChartW();  // a pixel's part of the span, at most
    const TScaleProps* px = v->GetScalePropsX(1);
    const TScaleProps* py = v->GetScalePropsY(1);
    const LD span = static_cast<LD>(r.High) - r.Low;
    EXPECT_LE(std::fabs((px->RangeLow() - at(r.Low, r.High, left, right, x1)) / span), tol) << px->RangeLow();
    EXPECT_LE(std::fabs((px->RangeHigh() - at(r.Low, r.High, left, right, x2)) / span), tol) << px->RangeHigh();
    // The window as drawn: downwards it reverses the Y axis.
    EXPECT_LE(std::fabs((py->RangeLow() - at(r.Low, r.High, bottom, top, y1)) / span), tol) << py->RangeLow();
    EXPECT_LE(std::fabs((py->RangeHigh() - at(r.Low, r.High, bottom, top, y2)) / span), tol) << py->RangeHigh();
  }
}

TEST_F(WideRange, EqualScalesFitTheYRangeToTheXRange) {
  // The Y range keeps its middle and takes the span that shows a unit as many pixels high
  // as wide: (XHigh - XLow) (ChartHeight + 1) / (ChartWidth + 1); a Y range that would leave
  // the doubles is refused.  Then SetRange halves the X range, and the Y range follows.
  const LD ratio = static_cast<LD>(ChartH() + 1) / (ChartW() + 1);
  for (const TWideRange& r : kWideRanges)
    for (const double yMiddle : {0.0, 1e308}) {
      const LD half = (static_cast<LD>(r.High) - r.Low) * ratio / 2;
      if (yMiddle != 0 && std::fabs(half) < 1e300) continue;  // a middle no such span moves
      SCOPED_TRACE(testing::Message() << "X " << r.Low << " .. " << r.High << ", Y around " << yMiddle);
      v->SetIsometric(false);
      v->SetRange(1, r.Low, yMiddle - 1e307, r.High, yMiddle + 1e307);
      v->SetIsometric(true);
      ExpectRange(v->GetScalePropsX(1), r.Low, r.High);
      LD ylo = yMiddle - 1e307, yhi = yMiddle + 1e307;
      if (IsDouble(yMiddle - half) && IsDouble(yMiddle + half)) ylo = yMiddle - half, yhi = yMiddle + half;
      ExpectRange(v->GetScalePropsY(1), ylo, yhi);
      v->SetRange(1, r.Low / 2, 0, r.High / 2, 0);
      ExpectRange(v->GetScalePropsX(1), r.Low / 2, r.High / 2);
      if (IsDouble(yMiddle - half / 2) && IsDouble(yMiddle + half / 2)) ylo = yMiddle - half / 2, yhi = yMiddle + half / 2;
      ExpectRange(v->GetScalePropsY(1), ylo, yhi);
    }
  v->SetIsometric(false);
}

TEST_F(WideRange, AutoRangeWidensUpToTheEndsOfTheDoubles) {
  struct TCase {
    double Low, High, Margin;
  } cases[] = {{0, 100, 10}, {-1e308, 1e308, 10}, {-1.5e308, 1.5e308, 10}, {-1.7e308, 1e300, 20}, {1e308, 1.7e308, 50}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Low << " .. " << c.High << ", margin " << c.Margin);
    v->ClearItems();
    v->AddMark(c.Low, c.Low, 1);
    v->AddMark(c.High, c.High, 1);
    v->AutoRange(1, c.Margin);
    const LD d = (static_cast<LD>(c.High) - c.Low) * c.Margin / 100;
    const LD lo = std::max<LD>(c.Low - d, -DBL_MAX), hi = std::min<LD>(c.High + d, DBL_MAX);
    ExpectRange(v->GetScalePropsX(1), lo, hi);
    ExpectRange(v->GetScalePropsY(1), lo, hi);
  }
}

TEST_F(WideRange, AMarkNearTheLargestDoubleHasARangeOfItsOwn) {
  // The scan of the items starts from no value at all: a single mark beyond 1.7e308 is
  // both ends of the data range.
  v->AddMark(1.75e308, -1.75e308, 1);
  double xl, yl, xh, yh;
  v->DataRange(1, 0, 0, xl, yl, xh, yh);
  EXPECT_EQ(xl, 1.75e308);
  EXPECT_EQ(xh, 1.75e308);
  EXPECT_EQ(yl, -1.75e308);
  EXPECT_EQ(yh, -1.75e308);
}
