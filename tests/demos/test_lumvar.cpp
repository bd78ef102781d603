// lumvar: the presets and the bars give the inverse transform of their coefficients,
// drawn once over two periods; "Reset" draws a flat line; a drag zooms the chart.
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <complex>
#include <vector>

#include "chart/QYR_vexa.h"
#include "demos/lumvar/umainfrm.h"
#include "math/QYR_fourier.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"
#include "tests/support/values.h"

using namespace qyr;
using demotest::TDriver;

namespace {

constexpr int M = 256;  // the transform's size, one period
using qyrtest::kPiL;

// The coefficients as the program stores them: X_(k-1) for k = 1 .. 8, real part
// -cos bar k / 100 * 256, imaginary part (k >= 2) -sine bar k / 100 * 256.
std::vector<std::complex<long double>> Coefficients(const std::array<int32_t, 8>& Cos,
                                                    const std::array<int32_t, 7>& Sin) {
  std::vector<std::complex<long double>> X(M);
  for (int k = 1; k <= 8; ++k) X[k - 1].real(-Cos[k - 1] / 100.0L * M);
  for (int k = 2; k <= 8; ++k) X[k - 1].imag(-Sin[k - 2] / 100.0L * M);
  return X;
}

// x_n = 1/M sum_k X_k exp(-2 pi i n k / M), the inverse of docs/transforms.md; real parts.
std::vector<double> InverseReal(const std::vector<std::complex<long double>>& X) {
  std::vector<double> x(M);
  for (int n = 0; n < M; ++n) {
    std::complex<long double> s = 0;
    for (int k = 0; k < M; ++k) {
      const long double a = -2 * kPiL * ((static_cast<long>(n) * k) % M) / M;
      s += X[k] * std::complex<long double>(std::cos(a), std::sin(a));
    }
    x[n] = static_cast<double>(s.real() / M);
  }
  return x;
}

struct Lumvar : ::testing::Test {
  void SetUp() override {
    form = new lumvar::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    chart = form->Vexa1;
    chart->OnDataRendered = [this](TObject*, TCanvas*, int32_t, int32_t) { ++renders; };
  }
  void TearDown() override {
    d->Close();
    EXPECT_FALSE(form->Visible());
    d.reset();
  }
  TChartItem Item(int i) const {
    TChartItem it;
    chart->GetItem(i, it);
    return it;
  }
  std::array<int32_t, 8> CosPositions() const {
    std::array<int32_t, 8> p{};
    for (int k = 0; k < 8; ++k) p[k] = form->CosineBars()[k]->Position();
    return p;
  }
  std::array<int32_t, 7> SinPositions() const {
    std::array<int32_t, 7> p{};
    for (int k = 0; k < 7; ++k) p[k] = form->SineBars()[k]->Position();
    return p;
  }
  // The chart holds the 256 samples of the bars' coefficients twice over x 1 .. 512.
  void ExpectSynthesis() const {
    const auto x = InverseReal(Coefficients(CosPositions(), SinPositions()));
    ASSERT_EQ(chart->NumItems(), 2 * M + 1);
    EXPECT_EQ(Item(0).Kind, 8);
    EXPECT_EQ(Item(0).X, 1);
    EXPECT_NEAR(Item(0).Y, x[0], 1e-12);
    for (int i = 1; i <= 2 * M; ++i) {
      const TChartItem it = Item(i);
      EXPECT_EQ(it.Kind, 3);
      EXPECT_EQ(it.X, i);
      EXPECT_EQ(it.Color, clNavy);
      EXPECT_NEAR(it.Y, x[(i - 1) % M], 1e-12) << i;
      if (i > M) {
        EXPECT_EQ(it.Y, Item(i - M).Y) << i;
      }
    }
  }
  lumvar::TForm1* form = nullptr;
  TVexa* chart = nullptr;
  int renders = 0;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Lumvar, StartsWithCentredBarsAndNothingDrawn) {
  EXPECT_EQ(form->Caption(), "Fourier Synthesis by Inverse QUIBA");
  EXPECT_EQ(form->ClientWidth(), 656);
  EXPECT_EQ(form->ClientHeight(), 445);
  EXPECT_EQ(form->FindComponent("ScrollBar9"), nullptr);
  for (TScrollBar* b : form->CosineBars()) {
    EXPECT_EQ(b->Position(), 0);
    EXPECT_EQ(b->Min(), -100);
    EXPECT_EQ(b->Max(), 100);
  }
  for (TScrollBar* b : form->SineBars()) EXPECT_EQ(b->Position(), 0);
  EXPECT_EQ(form->FastFourier1->SpectrumSize(), M);
  EXPECT_EQ(chart->NumItems(), 0);
  EXPECT_EQ(chart->Scale1X()->RangeHigh(), 500);
  EXPECT_EQ(chart->Scale1Y()->RangeLow(), -5);
  EXPECT_EQ(chart->MouseAction(), TMouseActMode::maZoomDrag);
  // Each bar of the second row stands under its name beside the first row's bar.
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(form->SineBars()[k]->Left(), form->CosineBars()[k + 1]->Left());
    EXPECT_GT(form->SineBars()[k]->Top(), form->CosineBars()[k + 1]->Top() + form->CosineBars()[k + 1]->Height());
  }
}

TEST_F(Lumvar, PresetsSynthesiseTheirCoefficientsInOneDrawing) {
  const struct {
    const char* Button;
    lumvar::TPreset Preset;
  } cases[] = {{"BButSquare", {{0, -100, 0, 33, 0, -20, 0, 16}, {0, 0, 0, 0, 0, 0, 0}}},
               {"BButSaw", {{0, 0, 0, 0, 0, 0, 0, 0}, {-64, -32, -21, -16, -13, -11, -9}}},
               {"BButHalfSine", {{-32, -50, -21, 0, 4, 0, -2, 0}, {0, 0, 0, 0, 0, 0, 0}}},
               {"BButTriangle", {{0, 0, 0, 0, 0, 0, 0, 0}, {-81, 0, 9, 0, -3, 0, 2}}},
               {"BButReset", {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Button);
    renders = 0;
    d->Click(c.Button);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(CosPositions(), c.Preset.Cosine);
    EXPECT_EQ(SinPositions(), c.Preset.Sine);
    ExpectSynthesis();
  }
  // "Reset": a flat line at 0.
  for (int i = 0; i <= 2 * M; ++i) EXPECT_EQ(Item(i).Y, 0) << i;
  // The square wave: about +0.7 over the first half period, -0.7 over the second.
  d->Click("BButSquare");
  EXPECT_GT(Item(1).Y, 0.6);
  EXPECT_LT(Item(1 + M / 2).Y, -0.6);
  EXPECT_GT(Item(1 + M).Y, 0.6);
}

TEST_F(Lumvar, OneBarStoresItsCoefficientAndRedraws) {
  d->Click("BButReset");
  renders = 0;
  form->ScrollBar13->SetPosition(-40);  // the sine part of index 5 (x4)
  EXPECT_EQ(renders, 1);
  ExpectSynthesis();
  // 0.4 sin(2 pi 4 n / 256): its peak at n = 16.
  EXPECT_NEAR(Item(17).Y, 0.4, 1e-12);

  // The bar's down arrow, clicked with the mouse, moves it by one step.
  renders = 0;
  TScrollBar* bar = form->ScrollBar3;
  QWidget* host = bar->Widget();
  QWidget* native = qobject_cast<QScrollBar*>(host) ? host : host->findChild<QScrollBar*>();
  ASSERT_NE(native, nullptr);
  QTest::mouseClick(native, Qt::LeftButton, Qt::NoModifier, QPoint(native->width() / 2, native->height() - 4));
  TDriver::Wait(0);
  EXPECT_EQ(bar->Position(), 1);
  EXPECT_EQ(renders, 1);
  ExpectSynthesis();
}

TEST_F(Lumvar, ADragZoomsTheChart) {
  d->Click("BButTriangle");
  const double w = chart->Width();
  // The zoom starts at the first move with the button down.
  const TPoint from(150, 150), start(151, 150), to(250, 150);
  d->Move(chart, from);
  d->Press(chart, from);
  d->Move(chart, start);
  d->Move(chart, to);
  d->Release(chart, to);
  TDriver::Wait(0);
  const double span = 500 * (1 - (to.X - start.X) / w);
  EXPECT_NEAR(chart->Scale1X()->RangeHigh() - chart->Scale1X()->RangeLow(), span, 1e-9);
  EXPECT_NEAR(chart->Scale1X()->RangeHigh() + chart->Scale1X()->RangeLow(), 500, 1e-9);
  EXPECT_EQ(chart->Scale1Y()->RangeLow(), -5);
  EXPECT_EQ(chart->Scale1Y()->RangeHigh(), 5);
}

TEST_F(Lumvar, LineIsDrawnInNavyAtItsPoints) {
  d->Click("BButHalfSine");
  for (int i : {10, 128, 300, 450}) {
    int32_t px, py;
    chart->WorldToPixel(1, i, Item(i).Y, px, py);
    EXPECT_EQ(d->Pixel(chart, px, py), clNavy) << i;
  }
}

TEST_F(Lumvar, ExitClosesTheForm) {
  d->Click("BButExit");
  EXPECT_FALSE(form->Visible());
}
