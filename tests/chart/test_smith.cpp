// Smith chart: the impedance read-out, the diagram's pixels (circles, gaps, labels by
// size) and the circular ranges.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <complex>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "tests/support/ink.h"

using namespace qyr;

namespace {

struct Smith : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 700, 600);
    sc = new TSmithChart(form);
    sc->SetName("Smith1");
    sc->SetParent(form);
    sc->SetBounds(0, 0, 330, 320);
    sc->SetGridColor(clLime);  // the grid's dots apart from the diagram's ink
    form->Show();
    sc->Redraw();
  }
  void TearDown() override { delete form; }
  TColor At(int x, int y) const {
    return sc->ChartBitmap()->Canvas()->Pixels(x - sc->MarginLeft(), y - sc->MarginTop());
  }
  TPoint Map(double x, double y) const {
    int32_t px, py;
    sc->WorldToPixel(x, y, px, py);
    return TPoint(px, py);
  }
  // Whether a pixel of colour C lies within one pixel of world point (x, y).
  bool NearColour(double x, double y, TColor C) const {
    const TPoint p = Map(x, y);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(p.X + dx, p.Y + dy) == C) return true;
    return false;
  }
  // Black (text) pixels within 8 pixels of world point (x, y).
  int TextInk(double x, double y) const {
    const TPoint p = Map(x, y);
    int n = 0;
    for (int dy = -8; dy <= 8; ++dy)
      for (int dx = -8; dx <= 8; ++dx) n += qyrtest::IsInk(At(p.X + dx, p.Y + dy), clBlack);
    return n;
  }
  TForm* form = nullptr;
  TSmithChart* sc = nullptr;
};

}  // namespace

TEST(SmithReadout, ImpedanceOfReflectionCoefficient) {
  TSmithChart c(nullptr);
  for (double re = -0.95; re < 1; re += 0.05)
    for (double im = -0.95; im < 1; im += 0.05) {
      if (re * re + im * im >= 1) continue;
      const std::complex<double> g(re, im), z = (1.0 + g) / (1.0 - g);
      ASSERT_NEAR(c.NormResistance(re, im), z.real(), 1e-9 * (1 + std::abs(z))) << re << " " << im;
      ASSERT_NEAR(c.NormReactance(re, im), z.imag(), 1e-9 * (1 + std::abs(z))) << re << " " << im;
    }
  EXPECT_EQ(c.NormResistance(1, 0), 1.7e38);
  EXPECT_EQ(c.NormReactance(1, 0), 1.7e38);
  EXPECT_EQ(c.NormResistance(0, 0), 1);
  EXPECT_EQ(c.NormReactance(0, 0), 0);
  EXPECT_DOUBLE_EQ(c.NormReactance(0, 0.5), 0.8);
}

TEST(SmithReadout, ImpedanceFarOutsideTheUnitCircle) {
  // Where the squares of the coefficient are no doubles the impedance is what the formula
  // gives in long double (whose exponent reaches further): r near -1, x near 0.
  if (std::numeric_limits<long double>::max_exponent <= std::numeric_limits<double>::max_exponent)
    GTEST_SKIP() << "long double reaches no further than double here: the expectations need it";
  TSmithChart c(nullptr);
  const double points[][2] = {{1e200, 0},    {0, 1e200},      {-1e200, 3e199}, {1.7e308, -1.7e308},
                              {-1e155, 1e155}, {2e154, 1}, {1e160, 1e160}, {-DBL_MAX, DBL_MAX}};
  for (const auto& [re, im] : points) {
    const long double a = 1.0L - re, d = a * a + static_cast<long double>(im) * im;
    const long double r = (1.0L - static_cast<long double>(re) * re - static_cast<long double>(im) * im) / d,
                      x = 2.0L * im / d;
    EXPECT_LE(std::fabs(c.NormResistance(re, im) - r), 1e-12L * std::fabs(r)) << re << " " << im;
    EXPECT_LE(std::fabs(c.NormReactance(re, im) - x), 1e-12L * std::fabs(x)) << re << " " << im;
  }
}

TEST(SmithReadout, Defaults) {
  TSmithChart c(nullptr);
  EXPECT_EQ(c.GridColorLight(), TColor(14408667));
  EXPECT_EQ(c.GridColorDark(), TColor(10987431));
  EXPECT_EQ(c.DiagramColor(), TColor(16312552));
  EXPECT_TRUE(c.Isometric());
  EXPECT_EQ(c.GridStyle(), GridStyleType::gsPoints);
  EXPECT_EQ(c.GridDx(), 0);
  EXPECT_EQ(c.PanGridDx(), 1.0);
  EXPECT_DOUBLE_EQ(c.RangeXLow(), -1.2);
  EXPECT_DOUBLE_EQ(c.RangeXHigh(), 1.2);
  EXPECT_NEAR((c.RangeYLow() + c.RangeYHigh()) / 2, 0, 1e-12);
  for (int n = 1; n <= MaxLayers; ++n) {
    EXPECT_FALSE(c.GetScalePropsX(n)->Visible());
    EXPECT_FALSE(c.GetScalePropsY(n)->Visible());
  }
  TSmithChart d(nullptr);
  c.SetGridColorDark(clRed);
  c.SetDiagramColor(clYellow);
  d.Assign(&c);
  EXPECT_EQ(d.GridColorDark(), clRed);
  EXPECT_EQ(d.DiagramColor(), clYellow);
}

TEST_F(Smith, DiagramPixels) {
  const TColor dark = sc->GridColorDark();
  // the unit circle
  for (double a : {0.0, M_PI / 2, -M_PI / 2, M_PI - 0.2, M_PI + 0.2})
    EXPECT_TRUE(NearColour(std::cos(a), std::sin(a), dark)) << a;
  // every resistance circle at its top point, in its own colour: the circles of table
  // index 0, 2, 5, 10, 13, 18 and 19 dark, the others light (the two colours made distinct
  // from every other ink)
  sc->SetGridColorDark(clRed);
  sc->SetGridColorLight(clBlue);
  sc->Redraw();
  const struct {
    double r;
    bool dark;
  } circles[] = {{0, true},    {0.1, false}, {0.2, true},  {0.3, false}, {0.4, false}, {0.5, true},  {0.6, false},
                 {0.7, false}, {0.8, false}, {0.9, false}, {1, true},    {1.2, false}, {1.5, false}, {2, true},
                 {2.5, false}, {3, false},   {4, false},   {7, false},   {10, true},   {5, true}};
  for (const auto& c : circles)
    EXPECT_TRUE(NearColour(c.r / (c.r + 1), 1 / (c.r + 1), c.dark ? clRed : clBlue)) << c.r;
  sc->SetGridColorDark(dark);
  // the circle of r = 0.5 (dark) leaves out 0.42 radians around (1, 0)
  form->SetBounds(0, 0, 1000, 950);
  sc->SetBounds(0, 0, 900, 860);
  sc->SetGridColorDark(clRed);
  auto onHalf = [](double a, double& x, double& y) {
    x = 1.0 / 3 + 2.0 / 3 * std::cos(a);
    y = 2.0 / 3 * std::sin(a);
  };
  double x, y;
  onHalf(0.35, x, y);  // clear of the unit circle and the other dark lines by 4 pixels
  EXPECT_FALSE(NearColour(x, y, clRed));
  EXPECT_FALSE(NearColour(x, -y, clRed));
  onHalf(0.5, x, y);
  EXPECT_TRUE(NearColour(x, y, clRed));
  EXPECT_TRUE(NearColour(x, -y, clRed));
  // circles with a gap of 3.142 are closed: r = 10 and r = 5 all round
  for (double r : {10.0, 5.0})
    for (double a : {0.0, 0.5, -0.5, 2.5, -2.5})
      EXPECT_TRUE(NearColour(r / (r + 1) + std::cos(a) / (r + 1), std::sin(a) / (r + 1), clRed)) << r << " " << a;
  // the reactance arc of x = 1 (dark) runs inside the circle from (0, 1) towards (1, 0)
  EXPECT_TRUE(NearColour(1 - std::cos(M_PI / 4), 1 - std::sin(M_PI / 4), clRed));
  EXPECT_TRUE(NearColour(1 - std::cos(M_PI / 4), -1 + std::sin(M_PI / 4), clRed));
}

// Labels by size: below 300 pixels of diagram only level 1 (0.5 yes, 0.7 no).
TEST_F(Smith, LabelLevelsFollowTheDiagramsSize) {
  ASSERT_LT(Map(1, 0).X - Map(-1, 0).X, 300);
  EXPECT_GT(TextInk(-1.0 / 3, 0), 0);               // "0.5"
  EXPECT_EQ(TextInk((0.7 - 1) / 1.7, 0), 0);        // "0.7", level 2
  sc->SetBounds(0, 0, 620, 560);
  sc->Redraw();
  ASSERT_GT(Map(1, 0).X - Map(-1, 0).X, 300);
  ASSERT_LT(Map(1, 0).X - Map(-1, 0).X, 500);
  EXPECT_GT(TextInk(-1.0 / 3, 0), 0);
  EXPECT_GT(TextInk((0.7 - 1) / 1.7, 0), 0);
  EXPECT_EQ(TextInk((0.3 - 1) / 1.3, 0), 0);        // "0.3", level 3
}

// Writing a bound keeps the diagram circular.
TEST_F(Smith, RangesStayIsometric) {
  // The Y span follows the X span in the proportion of the chart area, centred on the
  // middle of the Y range as it was before the change.
  const double areaW = sc->Width() - sc->MarginLeft() - sc->MarginRight() - sc->ShadowWidth() + 1;
  const double areaH = sc->Height() - sc->MarginTop() - sc->MarginBottom() - sc->ShadowWidth() + 1;
  auto expectYAround = [&](double centre) {
    const double span = (sc->RangeXHigh() - sc->RangeXLow()) * areaH / areaW;
    EXPECT_NEAR(sc->RangeYLow(), centre - span / 2, 1e-9);
    EXPECT_NEAR(sc->RangeYHigh(), centre + span / 2, 1e-9);
  };
  sc->SetRangeXHigh(2.0);
  EXPECT_DOUBLE_EQ(sc->RangeXHigh(), 2.0);
  expectYAround(0);
  sc->Redraw();
  const int w = Map(1, 0).X - Map(-1, 0).X, h = Map(0, -1).Y - Map(0, 1).Y;
  EXPECT_NEAR(w, h, 1);
  const double yHigh = sc->RangeYHigh();
  sc->SetRangeYLow(-3);
  expectYAround((-3 + yHigh) / 2);
  const int w2 = Map(1, 0).X - Map(-1, 0).X, h2 = Map(0, -1).Y - Map(0, 1).Y;
  EXPECT_NEAR(w2, h2, 1);
  sc->CenterOrigin();
  EXPECT_NEAR(sc->RangeXLow(), -sc->RangeXHigh(), 1e-12);
  EXPECT_NEAR(sc->RangeYLow(), -sc->RangeYHigh(), 1e-12);
}

// Ranges whose span is no double: the Y range follows, the origin goes to the middle.
TEST_F(Smith, WideRangesStayIsometricAndCentre) {
  const long double ratio = static_cast<long double>(sc->Height() - sc->MarginTop() - sc->MarginBottom() -
                                                     sc->ShadowWidth() + 1) /
                            (sc->Width() - sc->MarginLeft() - sc->MarginRight() - sc->ShadowWidth() + 1);
  sc->SetRangeXLow(-1e308);
  sc->SetRangeXHigh(1.7e308);
  ASSERT_EQ(sc->RangeXLow(), -1e308);
  ASSERT_EQ(sc->RangeXHigh(), 1.7e308);
  const long double span = 2.7e308L * ratio;
  EXPECT_LE(std::fabs(static_cast<long double>(sc->RangeYHigh()) - sc->RangeYLow() - span), 1e-12L * span);
  sc->CenterOrigin();
  EXPECT_EQ(sc->RangeXLow(), -1.35e308);
  EXPECT_EQ(sc->RangeXHigh(), 1.35e308);
  EXPECT_EQ(sc->RangeYLow(), -sc->RangeYHigh());
  EXPECT_LE(std::fabs(2.0L * sc->RangeYHigh() - span), 1e-12L * span);
}
