// skelmor: the wavelet of each order and coefficient, its labels, and the y range that
// follows the curve while x stays.
#include <algorithm>
#include <cmath>
#include <vector>

#include "chart/QYR_vexa.h"
#include "demos/skelmor/mainfrm.h"
#include "gui/QYR_NumLab.h"
#include "math/QYR_wavelet.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

// The curve has 1024 = 32² samples, so a flat curve of unit energy has the value 1/sqrt(1024) =
// 1/32 at every sample. The checks in the first two tests rely on this.
constexpr int kSize = 1024;

// Each test builds a new form and wraps it in a driver. chart points at the form's VX1 so that the
// tests can read its items directly.
struct Skelmor : ::testing::Test {
  void SetUp() override {
    form = new skelmor::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    chart = form->VX1;
  }
  void TearDown() override {
    // The form is closed through the driver before the driver is reset, so the visibility check
    // below still runs against a live form.
    d->Close();
    EXPECT_FALSE(form->Visible());
    d.reset();
  }
  // GetItem fills a default-built item by reference. Index 0 holds the leading item, and the curve
  // points are indices 1 to kSize.
  TChartItem Item(int i) const {
    TChartItem it;
    chart->GetItem(i, it);
    return it;
  }
  // Item 0 is skipped, so element i of the result is item i+1.
  std::vector<double> Curve() const {
    std::vector<double> y;
    for (int i = 1; i <= kSize; ++i) y.push_back(Item(i).Y);
    return y;
  }
  skelmor::TForm1* form = nullptr;
  TVexa* chart = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Skelmor, StartsWithTheHaarWaveletOfCoefficientTwo) {
  EXPECT_EQ(form->Caption(), "Individual Daubechies Wavelets");
  EXPECT_EQ(form->ClientWidth(), 618);
  EXPECT_EQ(form->ClientHeight(), 538);
  EXPECT_EQ(form->SBarOrder->Position(), 1);
  EXPECT_EQ(form->SBarCoeff->Position(), 2);
  EXPECT_EQ(form->NLabOrder->Value(), 1);
  EXPECT_EQ(form->NLabCoeff->Value(), 2);
  EXPECT_EQ(form->DWT1->Size(), kSize);
  EXPECT_EQ(form->DWT1->SignalExtMode(), TWLSigExtMode::wseWrap);
  // There is one leading item of kind 8 at X=1, then one kind-3 item for each sample.
  ASSERT_EQ(chart->NumItems(), kSize + 1);
  EXPECT_EQ(Item(0).Kind, 8);
  EXPECT_EQ(Item(0).X, 1);
  int plus = 0, minus = 0;
  for (int i = 1; i <= kSize; ++i) {
    EXPECT_EQ(Item(i).Kind, 3);
    EXPECT_EQ(Item(i).X, i);
    // The Haar wavelet of coefficient 2 is +1/32 on half the samples and -1/32 on the other half.
    // The energy is 1024 × 1/1024 = 1.
    plus += std::fabs(Item(i).Y - 1.0 / 32) < 1e-12;
    minus += std::fabs(Item(i).Y + 1.0 / 32) < 1e-12;
  }
  EXPECT_EQ(plus, 512);
  EXPECT_EQ(minus, 512);
}

TEST_F(Skelmor, EveryOrderAndCoefficientGivesAUnitWaveletInAFittedRange) {
  for (int order = 1; order <= 30; ++order) {
    for (int coeff : {1, 2, 3, 7, 40, 513, 1024}) {
      SCOPED_TRACE(testing::Message() << "order " << order << " coefficient " << coeff);
      form->SBarOrder->SetPosition(order);
      form->SBarCoeff->SetPosition(coeff);
      EXPECT_EQ(form->NLabOrder->Value(), order);
      EXPECT_EQ(form->NLabCoeff->Value(), coeff);
      EXPECT_EQ(form->DWT1->Order(), order);
      ASSERT_EQ(chart->NumItems(), kSize + 1);
      const auto y = Curve();
      // The wrapped transform is orthogonal: a single unit coefficient has unit energy.
      double energy = 0;
      for (double v : y) energy += v * v;
      EXPECT_NEAR(energy, 1, 1e-9);
      // Coefficient 1, the coarsest scaling function, is the constant 1/sqrt(1024).
      if (coeff == 1) {
        for (int i = 0; i < kSize; ++i) EXPECT_NEAR(y[i], 1.0 / 32, 1e-12) << i;
      }
      const double lo = *std::min_element(y.begin(), y.end());
      const double hi = *std::max_element(y.begin(), y.end());
      const TScalePropsVert* sy = chart->Scale1Y();
      // A non-flat curve gets 5% of its span added on each side. For example, lo=-0.1 and hi=0.3
      // give a span of 0.4 and a range of -0.12 to 0.32.
      if (coeff != 1) {
        EXPECT_NEAR(sy->RangeLow(), lo - 0.05 * (hi - lo), 1e-12);
        EXPECT_NEAR(sy->RangeHigh(), hi + 0.05 * (hi - lo), 1e-12);
      } else {
        // A flat curve, whatever its rounding, gets the range of a zero span: value -1 .. +1.
        EXPECT_NEAR(sy->RangeLow(), lo - 1, 1e-12);
        EXPECT_NEAR(sy->RangeHigh(), hi + 1, 1e-12);
      }
      // Only y follows the curve; x stays at 0 to kSize whatever the order or coefficient.
      EXPECT_EQ(chart->Scale1X()->RangeLow(), 0);
      EXPECT_EQ(chart->Scale1X()->RangeHigh(), kSize);
    }
  }
}

TEST_F(Skelmor, CurveIsDrawnAtItsPoints) {
  form->SBarOrder->SetPosition(4);
  form->SBarCoeff->SetPosition(40);
  for (int i : {50, 130, 160, 600}) {
    int32_t px, py;
    // The item's X and Y on layer 1 are mapped to control pixels. The pixel there must be black.
    chart->WorldToPixel(1, i, Item(i).Y, px, py);
    EXPECT_EQ(d->Pixel(chart, px, py), clBlack) << i;
  }
}

TEST_F(Skelmor, ExitClosesTheForm) {
  d->Click(form->BButExit);
  EXPECT_FALSE(form->Visible());
}
