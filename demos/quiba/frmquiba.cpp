// quiba's main form.
#include "demos/quiba/frmquiba.h"

#include <cmath>

#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "math/QYR_fourier.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace qyr::quiba {

namespace {

// Places a label 16 pixels high directly on the form, which both owns and parents it, and sets its
// caption from Text.
TLabel* MakeLabel(TForm1* f, const char* Name, int32_t X, int32_t Y, int32_t W, const std::string& Text) {
  auto* l = demos::Place<TLabel>(f, f, Name, X, Y, W, 16);
  l->SetCaption(Text);
  return l;
}

// A vertical bar 17 by 150 whose position starts at 100, its maximum; ShowSignalAndSpectrum reads
// 100 minus the position, so a new bar gives 0: no noise and no variable-frequency wave until it
// is moved.
TScrollBar* MakeBar(TForm1* f, const char* Name, int32_t X, int32_t Y) {
  auto* b = new TScrollBar(f);
  b->SetName(Name);
  b->SetParent(f);
  b->SetKind(TScrollBarKind::sbVertical);
  b->SetBounds(X, Y, 17, 150);
  b->SetParams(100, 0, 100);
  return b;
}

// The two charts share their layout: a dotted silver grid and the same margins.
TVexa* MakeChart(TForm1* f, const char* Name, int32_t Y, const std::string& Caption) {
  // Each chart is 448 by 249 pixels at the left edge, so the two charts at Y 0 and Y 249 fill
  // exactly the form's 498-pixel client height.
  auto* v = demos::Place<TVexa>(f, f, Name, 0, Y, 448, 249);
  v->SetGridStyle(GridStyleType::gsDotLines);
  v->SetGridColor(clSilver);
  v->SetMarginLeft(60);
  v->SetMarginRight(20);
  v->SetMarginTop(20);
  v->SetMarginBottom(40);
  v->SetMouseAction(TMouseActMode::maNone);
  v->SetCaption(Caption);
  return v;
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("QUIBA");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(601);
  SetClientHeight(498);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-13);

  Vexa1 = MakeChart(this, "Vexa1", 0, "Signal to be analyzed");
  // The arguments are the scale, x low, y low, x high and y high, in the order RGSpecTypeClick
  // also passes them: here x runs from 0 to 500 and y from -40 to 40.
  Vexa1->SetRange(1, 0, -40, 500, 40);
  Vexa1->SetAutoRedraw(true);
  Vexa2 = MakeChart(this, "Vexa2", 249, "Magnitude spectrum of signal above");
  // The spectrum starts on x 0 to 200 and y 0 to 10, the y range kSpectrumKinds gives the
  // magnitude, which is item 0 and the item RGSpecType selects at start.
  Vexa2->SetRange(1, 0, 0, 200, 10);
  Vexa2->SetAutoRedraw(false);

  LblNoise = MakeLabel(this, "LblNoise", 458, 8, 50, "Noise");
  ScrollBar1 = MakeBar(this, "ScrollBar1", 464, 28);
  LblFreq = MakeLabel(this, "LblFreq", 526, 8, 50, "Freq.");
  SBFreq1 = MakeBar(this, "SBFreq1", 530, 28);

  CBLogY = new TCheckBox(this);
  CBLogY->SetName("CBLogY");
  CBLogY->SetParent(this);
  CBLogY->SetBounds(456, 188, 140, 18);
  CBLogY->SetCaption("Log. Y Axis");
  CBLogY->SetChecked(false);

  LblWind = MakeLabel(this, "LblWind", 456, 214, 140, "Weighting Window");
  CBoxWind = new TComboBox(this);
  CBoxWind->SetName("CBoxWind");
  CBoxWind->SetParent(this);
  CBoxWind->SetStyle(TComboBoxStyle::csDropDownList);
  CBoxWind->SetBounds(456, 232, 140, 24);
  // CBoxWindChange casts the item index straight to TFastFourierWgtWin, so these eight names must
  // stay in the order of that enum, from fwRectangle at 0 up to fwBlkmNuttall.
  for (const char* w : {"Rectangle", "Triangle", "Cos2", "Gauss", "Hamming", "Blackman", "Blackman-Harris",
                        "Blackman-Nuttall"})
    CBoxWind->Items()->Add(w);

  RGSpecType = new TRadioGroup(this);
  RGSpecType->SetName("RGSpecType");
  RGSpecType->SetParent(this);
  RGSpecType->SetBounds(456, 264, 140, 186);
  RGSpecType->SetCaption(" Spectrum Type ");
  // The seven item indices 0 to 6 are also the indices of kSpectrumKinds and the cases of
  // SpectrumValue; adding or moving an item means changing all three.
  for (const char* t : {"Magnitude", "Power Spectrum", "Phase Angle", "Cosine Terms", "Sine Terms", "Real Spec",
                        "Imag Spec"})
    RGSpecType->Items()->Add(t);
  RGSpecType->SetItemIndex(0);

  BButExit = new TBitBtn(this);
  BButExit->SetName("BButExit");
  BButExit->SetParent(this);
  BButExit->SetBounds(496, 460, 100, 30);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  QUIBA1 = new TFastFourier(this);
  QUIBA1->SetName("QUIBA1");
  // ShowSignalAndSpectrum generates exactly SpectrumSize() samples, so the signal length follows
  // this value, kSamples (512).
  QUIBA1->SetSpectrumSize(kSamples);
  QUIBA1->SetWeightingWindow(TFastFourierWgtWin::fwRectangle);

  // Closures, not member-function pointers, are stored in the events.
  ScrollBar1->OnChange = [this](TObject* s) { ScrollBar1Change(s); };
  SBFreq1->OnChange = [this](TObject* s) { SBFreq1Change(s); };
  CBLogY->OnClick = [this](TObject* s) { CBLogYClick(s); };
  CBoxWind->OnChange = [this](TObject* s) { CBoxWindChange(s); };
  RGSpecType->OnClick = [this](TObject* s) { RGSpecTypeClick(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  // Nothing is drawn in the constructor; the first signal and spectrum appear when FormActivate
  // runs.
  OnActivate = [this](TObject* s) { FormActivate(s); };
  LoadedAll(this);
}

// Only the first activation starts the program: coming back to the window keeps the
// chosen window and what the charts show.
void TForm1::FormActivate(TObject*) {
  if (FActivated) return;
  FActivated = true;
  CBoxWind->SetText("None");
  ShowSignalAndSpectrum();
}

// Each move of the noise bar, like one of the frequency bar below, builds a whole new signal, so
// the random noise changes even when only the frequency was moved.
void TForm1::ScrollBar1Change(TObject*) { ShowSignalAndSpectrum(); }

void TForm1::SBFreq1Change(TObject*) { ShowSignalAndSpectrum(); }

void TForm1::CBoxWindChange(TObject*) {
  const int32_t ix = CBoxWind->ItemIndex();
  // An index outside the enum's range, such as -1 with nothing selected, keeps the current window
  // but still redraws.
  if (ix >= 0 && ix <= static_cast<int32_t>(TFastFourierWgtWin::fwBlkmNuttall))
    QUIBA1->SetWeightingWindow(static_cast<TFastFourierWgtWin>(ix));
  ShowSignalAndSpectrum();
}

void TForm1::ApplyLogYRule() {
  TScalePropsVert* y = Vexa2->Scale1Y();
  if (CBLogY->Enabled() && CBLogY->Checked()) {
    // The lower limit is set before the axis turns logarithmic, so a log axis never starts at 0;
    // since only items 0 and 1 leave the box enabled, kLogLowOther (1e-6) is in effect used for
    // the power spectrum only.
    y->SetRangeLow(RGSpecType->ItemIndex() == 0 ? kLogLowMagnitude : kLogLowOther);
    y->SetLogarithmic(true);
  } else {
    y->SetLogarithmic(false);
  }
}

void TForm1::RGSpecTypeClick(TObject*) {
  const int32_t ix = RGSpecType->ItemIndex();
  if (ix < 0 || ix > 6) return;
  // Only Magnitude and Power Spectrum, whose table ranges start at 0, allow a logarithmic axis;
  // the five other types have negative lower limits.
  CBLogY->SetEnabled(ix <= 1);
  // A logarithmic axis keeps its lower limit when the type's range starts at 0 or below.
  ApplyLogYRule();
  const TSpectrumKind& k = kSpectrumKinds[ix];
  // The x range is kept as the chart has it; only y follows the table, e.g. item 2 gives -2 to 2.
  Vexa2->SetRange(1, Vexa2->Scale1X()->RangeLow(), k.YLow, Vexa2->Scale1X()->RangeHigh(), k.YHigh);
  Vexa2->SetCaption(k.Caption);
  ShowSignalAndSpectrum();
}

void TForm1::CBLogYClick(TObject*) {
  ApplyLogYRule();
  ShowSignalAndSpectrum();
}

void TForm1::BButExitClick(TObject*) { Close(); }

double TForm1::SpectrumValue(int32_t j) const {
  switch (RGSpecType->ItemIndex()) {
    case 1: return QUIBA1->GetPowerSpec(j);
    case 2: return QUIBA1->GetPhase(j);
    case 3: return QUIBA1->GetFSerCos(j);
    case 4: return QUIBA1->GetFSerSin(j);
    case 5: return QUIBA1->GetRealVal(j + 1);
    case 6: return QUIBA1->GetImagVal(j + 1);
    default: return QUIBA1->GetMagnitude(j);
  }
}

void TForm1::ShowSignalAndSpectrum() {
  Vexa1->ClearItems();
  Vexa1->SetDataColor(clBlue);
  // The signal curve starts at (0, 0), so its first segment runs from there to sample 1.
  Vexa1->AddMoveTo(0, 0);
  // Only real values are written below; the imaginary ones are cleared first for each new signal.
  QUIBA1->ClearImag();
  const int32_t n = QUIBA1->SpectrumSize();
  // Both bars are read upside down: a bar at position 30 gives noise 70 or freq 70, and at 100 the
  // value is 0.
  const int32_t noise = 100 - ScrollBar1->Position();
  const int32_t freq = 100 - SBFreq1->Position();
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t r = Random(noise);  // 0 when there is no noise
    // Subtracting half of noise centres the random term around 0, so with noise 100 it spans about
    // -3 to +3 before the factor 10, next to three waves that add up to at most ±3; the first
    // wave's frequency grows with freq and the wave vanishes at freq 0.
    const double x =
        10 * ((r - 0.5 * noise) * 0.06 + std::sin(0.01 * freq * i) + std::sin(0.075 * i) + std::cos(0.5 * i));
    // Samples are numbered 1 to n, both in the transform and on the chart's x axis.
    QUIBA1->SetRealVal(i, x);
    Vexa1->AddLineTo(i, x);
  }
  Vexa1->Redraw();
  // The transform runs once, after all n samples have been set.
  QUIBA1->Transform();

  Vexa2->ClearItems();
  Vexa2->SetDataColor(clRed);
  Vexa2->AddMoveTo(QUIBA1->FreqOfLine(1, kSampleTime), 0);
  for (int32_t j = 1; j <= n / 2; ++j) Vexa2->AddLineTo(QUIBA1->FreqOfLine(j, kSampleTime), SpectrumValue(j));
  Vexa2->Redraw();
}

}  // namespace qyr::quiba
