// quiba: the synthetic signal and its spectra, the noise and frequency bars, the seven
// spectrum types and eight weighting windows, the logarithmic axis and what a second
// activation keeps.
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <cmath>
#include <complex>
#include <vector>

#include "chart/QYR_vexa.h"
#include "demos/quiba/frmquiba.h"
#include "math/QYR_fourier.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"
#include "tests/support/values.h"

using namespace qyr;
using demotest::TDriver;

namespace {

using cplx = std::complex<long double>;
// Number of samples on the signal chart. The spectrum lines are spaced 1000 / N Hz apart, about
// 1.953 Hz.
constexpr int N = 512;
using qyrtest::kPiL;

// X_k = sum_n x_(n+1) exp(+2 pi i n k / N), k = 0 .. N - 1 (x holds the samples 1 .. N).
std::vector<cplx> Dft(const std::vector<double>& x) {
  std::vector<cplx> w(N), X(N);
  // Precomputes the N roots exp(+2 pi i m / N). Reducing n * k modulo N lets this one table serve
  // every product.
  for (int m = 0; m < N; ++m) w[m] = cplx(std::cos(2 * kPiL * m / N), std::sin(2 * kPiL * m / N));
  for (int k = 0; k < N; ++k) {
    cplx s = 0;
    // Sums in long double so the reference stays well within the 1e-9 relative tolerance used
    // against the chart.
    for (int n = 0; n < N; ++n) s += static_cast<long double>(x[n]) * w[(static_cast<long>(n) * k) % N];
    X[k] = s;
  }
  return X;
}

// The value of line j (1 .. N/2) of spectrum type Item, from the transform X.
double Expected(const std::vector<cplx>& X, int Item, int j) {
  // b is the mirror line N - j. For real samples it is the conjugate of a, so case 0 gives 2|X_j|
  // / N and case 1 gives 2|X_j|^2 / N. At j = N/2 the index is 256 again, so a and b are the same
  // line.
  const cplx a = X[j], b = X[(N - j) % N];
  switch (Item) {
    case 0: return static_cast<double>(std::abs(a + std::conj(b)) / N);
    case 1: return static_cast<double>((std::norm(a) + std::norm(b)) / N);
    // atan of imag over real stays within plus or minus pi/2, which fits the -2..2 axis of the
    // phase type.
    case 2: return static_cast<double>(std::atan(a.imag() / a.real()));
    // For real input, cases 3 and 4 are 2 Re X_j / N and 2 Im X_j / N. Cases 5 and 6 are left
    // unnormalised, hence their -2000..2000 range.
    case 3: return static_cast<double>((a.real() + b.real()) / N);
    case 4: return static_cast<double>((a.imag() - b.imag()) / N);
    case 5: return static_cast<double>(a.real());
    default: return static_cast<double>(a.imag());
  }
}

// Two fixed waves of 0.075 and 0.5 radians per sample, plus one whose rate is 0.01 * F. With F = 0
// that wave is sin 0, so it vanishes.
double CleanSignal(int i, int F) { return 10 * (std::sin(0.01 * F * i) + std::sin(0.075 * i) + std::cos(0.5 * i)); }

struct Quiba : ::testing::Test {
  void SetUp() override {
    form = new quiba::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    signal = form->Vexa1;
    spectrum = form->Vexa2;
  }
  // Closes the form through the driver and checks that it is hidden before the driver is released.
  void TearDown() override {
    d->Close();
    EXPECT_FALSE(form->Visible());
    d.reset();
  }
  // GetItem fills the item through its reference argument. Index 0 is the leading Kind 8 item, and
  // the data items follow from 1.
  TChartItem Item(TVexa* c, int i) const {
    TChartItem it;
    c->GetItem(i, it);
    return it;
  }
  // The samples drawn (items 1 .. 512 of the signal chart).
  std::vector<double> Samples() const {
    std::vector<double> x;
    for (int i = 1; i <= N; ++i) x.push_back(Item(signal, i).Y);
    return x;
  }
  // The spectrum drawn equals type Item of the transform of the drawn samples.
  void ExpectSpectrum(int Type, const std::vector<cplx>& X) const {
    ASSERT_EQ(spectrum->NumItems(), N / 2 + 1);
    double scale = 0;
    // scale, the largest expected magnitude, sets the absolute part of the tolerance. Lines near
    // zero are therefore judged against the size of the whole spectrum, not their own tiny value.
    for (int j = 1; j <= N / 2; ++j) scale = std::max(scale, std::fabs(Expected(X, Type, j)));
    for (int j = 1; j <= N / 2; ++j) {
      const TChartItem it = Item(spectrum, j);
      const double want = Expected(X, Type, j);
      EXPECT_EQ(it.Kind, 3);
      EXPECT_DOUBLE_EQ(it.X, j * 1000.0 / N) << j;
      EXPECT_NEAR(it.Y, want, 1e-9 * std::fabs(want) + 1e-12 * scale) << "type " << Type << " line " << j;
    }
  }
  void ChooseWindowByKey() {
    QWidget* host = form->CBoxWind->Widget();
    // The combo box is either the host widget itself or a child of it.
    QWidget* combo = qobject_cast<QComboBox*>(host) ? host : host->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // Each Down press selects the next entry. From ItemIndex -1 the first press gives "Rectangle"
    // and the fifth gives "Hamming" (index 4).
    QTest::keyClick(combo, Qt::Key_Down);
    TDriver::Wait(0);
  }
  void Activation(bool On) {
    // Sends a Qt activate or deactivate event straight to the form's widget, imitating a switch
    // away from and back to the window.
    QEvent e(On ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(form->Widget(), &e);
    TDriver::Wait(0);
  }
  TPoint Map(TVexa* c, double x, double y) const {
    int32_t px, py;
    // Uses layer 1 of the chart for the world-to-pixel mapping.
    c->WorldToPixel(1, x, y, px, py);
    return TPoint(px, py);
  }
  quiba::TForm1* form = nullptr;
  TVexa* signal = nullptr;
  TVexa* spectrum = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Quiba, StartsWithTheCleanSignalAndItsMagnitudeSpectrum) {
  EXPECT_EQ(form->Caption(), "QUIBA");
  EXPECT_EQ(form->ClientWidth(), 601);
  EXPECT_EQ(form->ClientHeight(), 498);
  // "None" shows with no window chosen; the transform keeps its rectangle.
  EXPECT_EQ(form->CBoxWind->ItemIndex(), -1);
  // The box shows "None" with no index chosen, while the transform itself still uses the rectangle
  // window.
  EXPECT_EQ(form->CBoxWind->Text(), "None");
  EXPECT_EQ(form->QUIBA1->WeightingWindow(), TFastFourierWgtWin::fwRectangle);
  EXPECT_EQ(form->QUIBA1->SpectrumSize(), N);
  EXPECT_EQ(form->RGSpecType->ItemIndex(), 0);
  EXPECT_FALSE(form->CBLogY->Checked());
  EXPECT_EQ(signal->Caption(), "Signal to be analyzed");
  EXPECT_EQ(spectrum->Caption(), "Magnitude spectrum of signal above");
  EXPECT_EQ(signal->Scale1Y()->RangeLow(), -40);
  EXPECT_EQ(signal->Scale1Y()->RangeHigh(), 40);
  EXPECT_EQ(spectrum->Scale1X()->RangeHigh(), 200);
  EXPECT_EQ(spectrum->Scale1Y()->RangeHigh(), 10);

  // Item 0 is a Kind 8 item at the origin, followed by N samples of Kind 3 at x = 1 .. 512.
  ASSERT_EQ(signal->NumItems(), N + 1);
  EXPECT_EQ(Item(signal, 0).Kind, 8);
  EXPECT_EQ(Item(signal, 0).X, 0);
  EXPECT_EQ(Item(signal, 0).Y, 0);
  for (int i = 1; i <= N; ++i) {
    const TChartItem it = Item(signal, i);
    EXPECT_EQ(it.Kind, 3);
    EXPECT_EQ(it.X, i);
    EXPECT_NEAR(it.Y, CleanSignal(i, 0), 1e-12) << i;
    EXPECT_EQ(it.Color, clBlue);
  }
  const auto X = Dft(Samples());
  ExpectSpectrum(0, X);
  EXPECT_EQ(Item(spectrum, 0).Kind, 8);
  EXPECT_DOUBLE_EQ(Item(spectrum, 0).X, 1000.0 / N);
  EXPECT_EQ(Item(spectrum, 0).Y, 0);
  EXPECT_EQ(Item(spectrum, 1).Color, clRed);
  // The peaks of the two waves: line 6 (0.075 / 2 pi kHz, 11.9 Hz) and line 41 (79.6 Hz).
  auto peakIn = [&](int from, int to) {
    int best = from;
    for (int j = from; j <= to; ++j)
      if (Item(spectrum, j).Y > Item(spectrum, best).Y) best = j;
    return best;
  };
  EXPECT_EQ(peakIn(1, 20), 6);
  EXPECT_EQ(peakIn(21, N / 2), 41);
  // The tolerance allows the peak to sit up to one line spacing away from the exact frequency.
  EXPECT_NEAR(Item(spectrum, 6).X, 75 / (2 * kPiL), 1000.0 / N);
  EXPECT_NEAR(Item(spectrum, 41).X, 500 / (2 * kPiL), 1000.0 / N);
}

TEST_F(Quiba, NoiseAndFrequencyBarsChangeTheSignal) {
  const struct {
    int NoisePos, FreqPos;
  } cases[] = {{0, 100}, {100, 50}, {60, 0}, {100, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "noise " << c.NoisePos << " freq " << c.FreqPos);
    form->ScrollBar1->SetPosition(c.NoisePos);
    form->SBFreq1->SetPosition(c.FreqPos);
    // Both bars read reversed: position 0 gives noise 100, and position 100 gives F = 0.
    const int noise = 100 - c.NoisePos, F = 100 - c.FreqPos;
    const auto x = Samples();
    bool varied = false;
    for (int i = 1; i <= N; ++i) {
      // The noise is 0.6 (r - N/2) with r a whole number in 0 .. N - 1.
      const double r = (x[i - 1] - CleanSignal(i, F)) / 0.6 + 0.5 * noise;
      EXPECT_NEAR(r, std::round(r), 1e-6) << i;
      EXPECT_GE(std::round(r), 0) << i;
      EXPECT_LE(std::round(r), std::max(0, noise - 1)) << i;
      // Compared with sample 1's r. With noise 0 or 1, r can only be 0, so no sample may differ.
      // In these cases that holds for positions 100 and 0; positions 60 and 0 give noise 40 and
      // 100.
      varied |= std::round(r) != std::round((x[0] - CleanSignal(1, F)) / 0.6 + 0.5 * noise);
    }
    EXPECT_EQ(varied, noise > 1);
    if (noise == 100) {
      for (int i = 1; i <= N; ++i) {
        EXPECT_GE(x[i - 1] - CleanSignal(i, F), -30 - 1e-9);
        EXPECT_LE(x[i - 1] - CleanSignal(i, F), 29.4 + 1e-9);
      }
    }
    ExpectSpectrum(0, Dft(x));
  }
}

TEST_F(Quiba, SpectrumTypesSetRangeCaptionAndValues) {
  const struct {
    int Item;
    double Low, High;
    const char* Caption;
  } cases[] = {{1, 0, 50000, "Power Spectrum"},
               {2, -2, 2, "Phase Angle"},
               {3, -10, 10, "Cosine Terms"},
               {4, -10, 10, "Sine Terms"},
               {5, -2000, 2000, "Real Part of Complex Spectrum"},
               {6, -2000, 2000, "Imaginary Part of Complex Spectrum"},
               {0, 0, 10, "Magnitude Spectrum"}};
  // Position 70 gives noise 30.
  form->ScrollBar1->SetPosition(70);  // some noise
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    d->Click(form->RGSpecType->Buttons(c.Item));
    EXPECT_EQ(form->RGSpecType->ItemIndex(), c.Item);
    // The log box is enabled only for Magnitude (0) and Power (1).
    EXPECT_EQ(form->CBLogY->Enabled(), c.Item <= 1);
    EXPECT_FALSE(spectrum->Scale1Y()->Logarithmic());
    EXPECT_EQ(spectrum->Scale1Y()->RangeLow(), c.Low);
    EXPECT_EQ(spectrum->Scale1Y()->RangeHigh(), c.High);
    EXPECT_EQ(spectrum->Scale1X()->RangeLow(), 0);
    EXPECT_EQ(spectrum->Scale1X()->RangeHigh(), 200);
    EXPECT_EQ(spectrum->Caption(), c.Caption);
    ExpectSpectrum(c.Item, Dft(Samples()));
  }
}

TEST_F(Quiba, WindowsWeightTheSamples) {
  const struct {
    const char* Text;
    TFastFourierWgtWin Window;
  } cases[] = {{"Rectangle", TFastFourierWgtWin::fwRectangle}, {"Triangle", TFastFourierWgtWin::fwTriangle},
               {"Cos2", TFastFourierWgtWin::fwCos2},           {"Gauss", TFastFourierWgtWin::fwGauss},
               {"Hamming", TFastFourierWgtWin::fwHamming},     {"Blackman", TFastFourierWgtWin::fwBlackman},
               {"Blackman-Harris", TFastFourierWgtWin::fwBlkmHarris},
               {"Blackman-Nuttall", TFastFourierWgtWin::fwBlkmNuttall}};
  // An independent transform fed the same samples and window. Its magnitudes must match the chart
  // exactly.
  TFastFourier ref(nullptr);
  ref.SetSpectrumSize(N);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ChooseWindowByKey();
    EXPECT_EQ(form->CBoxWind->Text(), c.Text);
    EXPECT_EQ(form->QUIBA1->WeightingWindow(), c.Window);
    // The same samples transformed with the same window give the lines drawn.
    const auto x = Samples();
    ref.Clear();
    // SetRealVal takes 1-based indices, like the chart items.
    for (int i = 1; i <= N; ++i) ref.SetRealVal(i, x[i - 1]);
    ref.SetWeightingWindow(c.Window);
    ref.Transform();
    for (int j = 1; j <= N / 2; ++j) EXPECT_DOUBLE_EQ(Item(spectrum, j).Y, ref.GetMagnitude(j)) << j;
    // Only the rectangle leaves the samples as they are: its lines are the plain transform.
    const auto X = Dft(x);
    const double plain = Expected(X, 0, 20);
    if (c.Window == TFastFourierWgtWin::fwRectangle)
      EXPECT_NEAR(Item(spectrum, 20).Y, plain, 1e-9 * plain);
    else
      EXPECT_GT(std::fabs(Item(spectrum, 20).Y - plain), 1e-6 * plain);
  }
}

TEST_F(Quiba, LogarithmicAxisOnlyWhileTheBoxIsEnabledAndChecked) {
  TScalePropsVert* y = spectrum->Scale1Y();
  d->Click(form->CBLogY);
  EXPECT_TRUE(form->CBLogY->Checked());
  EXPECT_TRUE(y->Logarithmic());
  // The log axis starts at 1e-4 for magnitude and at 1e-6 for power.
  EXPECT_EQ(y->RangeLow(), 0.0001);
  EXPECT_EQ(y->RangeHigh(), 10);

  d->Click(form->RGSpecType->Buttons(2));  // "Phase Angle"
  EXPECT_FALSE(form->CBLogY->Enabled());
  // The box stays checked while disabled, but the axis turns linear. Going back to a magnitude
  // type puts the log axis back.
  EXPECT_TRUE(form->CBLogY->Checked());
  EXPECT_FALSE(y->Logarithmic());
  EXPECT_EQ(y->RangeLow(), -2);
  EXPECT_EQ(y->RangeHigh(), 2);
  // The most negative angle within 0 .. 200 Hz is placed below the middle of the axis,
  // and drawn there.
  int neg = 1;
  // Takes lines below 200 Hz, which is j up to 102 (102 * 1.953 = 199.2 Hz).
  for (int j = 1; j * 1000.0 / N < 200; ++j)
    if (Item(spectrum, j).Y < Item(spectrum, neg).Y) neg = j;
  ASSERT_LT(Item(spectrum, neg).Y, -0.1);
  const TPoint p = Map(spectrum, Item(spectrum, neg).X, Item(spectrum, neg).Y);
  // Pixel y grows downward, so a negative angle must map below the zero line.
  EXPECT_GT(p.Y, Map(spectrum, 0, 0).Y);
  EXPECT_EQ(d->Pixel(spectrum, p.X, p.Y), clRed);

  d->Click(form->RGSpecType->Buttons(0));  // back to "Magnitude", the box still checked
  EXPECT_TRUE(form->CBLogY->Enabled());
  EXPECT_TRUE(y->Logarithmic());
  EXPECT_EQ(y->RangeLow(), 0.0001);
  EXPECT_EQ(y->RangeHigh(), 10);

  d->Click(form->RGSpecType->Buttons(1));  // "Power Spectrum"
  EXPECT_TRUE(y->Logarithmic());
  EXPECT_EQ(y->RangeLow(), 1e-6);
  EXPECT_EQ(y->RangeHigh(), 50000);

  d->Click(form->CBLogY);
  EXPECT_FALSE(y->Logarithmic());
  d->Click(form->RGSpecType->Buttons(4));  // "Sine Terms" on a linear axis
  EXPECT_FALSE(y->Logarithmic());
  EXPECT_EQ(y->RangeLow(), -10);
  EXPECT_EQ(y->RangeHigh(), 10);
}

TEST_F(Quiba, ComingBackToTheWindowKeepsTheChosenWindow) {
  // Five Down presses from index -1 stop at "Hamming".
  for (int i = 0; i < 5; ++i) ChooseWindowByKey();
  EXPECT_EQ(form->CBoxWind->Text(), "Hamming");
  // Position 0 sets full noise before the deactivate-activate pair. The samples are then compared
  // one by one with those drawn before.
  form->ScrollBar1->SetPosition(0);
  const auto before = Samples();
  Activation(false);
  Activation(true);
  EXPECT_EQ(form->CBoxWind->Text(), "Hamming");
  EXPECT_EQ(form->CBoxWind->ItemIndex(), 4);
  EXPECT_EQ(form->QUIBA1->WeightingWindow(), TFastFourierWgtWin::fwHamming);
  // Nothing was computed again: the noisy samples are those drawn before.
  EXPECT_EQ(Samples(), before);
}

TEST_F(Quiba, LinesAreDrawnInBlueAndRedAtTheirPoints) {
  // Samples spread across the chart, each of which must be drawn blue at its mapped point.
  for (int i : {37, 150, 333, 480}) {
    const TChartItem it = Item(signal, i);
    const TPoint p = Map(signal, it.X, it.Y);
    EXPECT_EQ(d->Pixel(signal, p.X, p.Y), clBlue) << i;
  }
  // The two peak lines and one other line, each of which must be drawn red at its mapped point.
  for (int j : {6, 41, 70}) {
    const TChartItem it = Item(spectrum, j);
    const TPoint p = Map(spectrum, it.X, it.Y);
    EXPECT_EQ(d->Pixel(spectrum, p.X, p.Y), clRed) << j;
  }
}

TEST_F(Quiba, ExitClosesTheForm) {
  d->Click(form->BButExit);
  EXPECT_FALSE(form->Visible());
}
