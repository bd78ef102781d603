// skelmor's main form.
#include "demos/skelmor/mainfrm.h"

#include <algorithm>

#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "gui/QYR_NumLab.h"
#include "math/QYR_wavelet.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace qyr::skelmor {

namespace {

// A bold label 260 wide on Panel1 at height 8, above the bar that MakeBar puts 22 pixels lower.
TLabel* MakeBoldLabel(TForm1* f, const char* Name, int32_t X, const char* Text) {
  auto* l = demos::Place<TLabel>(f, f->Panel1, Name, X, 8, 260, 16);
  l->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  l->SetCaption(Text);
  return l;
}

// A horizontal bar 200 wide on Panel1; its minimum is always 1, while the maximum and start
// position come from the caller.
TScrollBar* MakeBar(TForm1* f, const char* Name, int32_t X, int32_t Max, int32_t Pos) {
  auto* b = demos::Place<TScrollBar>(f, f->Panel1, Name, X, 30, 200, 17);
  b->SetParams(Pos, 1, Max);
  return b;
}

// An integer display with no left text space, starting at Value so it matches the bar beside it
// before any change event fires.
TNumLab* MakeNumLab(TForm1* f, const char* Name, int32_t X, double Value) {
  auto* n = demos::Place<TNumLab>(f, f->Panel1, Name, X, 28, 52, 22);
  n->SetLeftSpace(0);
  n->SetLabWidth(51);  // the frame's right edge on the last column
  n->SetDisplayType(TDisplay::dtInt);
  n->SetLabValue(Value);
  return n;
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Individual Daubechies Wavelets");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(618);
  SetClientHeight(538);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-13);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetHeight(60);
  Panel1->SetCaption("");

  Label1 = MakeBoldLabel(this, "Label1", 8, "Order of Daubechies Wavelet");
  // The order runs from 1 to 30 and starts at 1, the same order DWT1 is given below.
  SBarOrder = MakeBar(this, "SBarOrder", 8, 30, 1);
  NLabOrder = MakeNumLab(this, "NLabOrder", 214, 1);
  Label2 = MakeBoldLabel(this, "Label2", 284, "Coefficient");
  // The coefficient index runs from 1 to 1024, the size DWT1 is given below, and starts at 2.
  SBarCoeff = MakeBar(this, "SBarCoeff", 284, 1024, 2);
  NLabCoeff = MakeNumLab(this, "NLabCoeff", 490, 2);

  BButExit = new TBitBtn(this);
  BButExit->SetName("BButExit");
  BButExit->SetParent(Panel1);
  BButExit->SetBounds(552, 16, 58, 28);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  VX1 = new TVexa(this);
  VX1->SetName("VX1");
  VX1->SetParent(this);
  VX1->SetAlign(TAlign::alClient);
  // 1100 is more than the 1025 items ShowWavelet adds: one move and 1024 lines.
  VX1->SetAllocSize(1100);
  VX1->SetGridStyle(GridStyleType::gsNone);
  VX1->SetMouseAction(TMouseActMode::maNone);
  VX1->SetMarginLeft(70);
  // x 0 to 1024 covers all sample indices; y -1 to 1 holds only until ShowWavelet sets it from the
  // curve.
  VX1->SetRange(1, 0, -1, 1024, 1);
  VX1->SetAutoRedraw(true);

  DWT1 = new TWavelet1D(this);
  DWT1->SetName("DWT1");
  DWT1->SetWaveletFamily(TWaveletFamily::wlfDaubechies);
  DWT1->SetOrder(1);
  DWT1->SetSize(1024);
  DWT1->SetSignalExtMode(TWLSigExtMode::wseWrap);

  // Closures, not member-function pointers, are stored in the events.
  SBarOrder->OnChange = [this](TObject* s) { SBarOrderChange(s); };
  SBarCoeff->OnChange = [this](TObject* s) { SBarCoeffChange(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  // The first wavelet is drawn when the form is shown; the constructor draws nothing.
  OnShow = [this](TObject* s) { FormShow(s); };
  LoadedAll(this);
}

void TForm1::FormShow(TObject*) { ShowWavelet(); }
void TForm1::SBarOrderChange(TObject*) { ShowWavelet(); }
void TForm1::SBarCoeffChange(TObject*) { ShowWavelet(); }
void TForm1::BButExitClick(TObject*) { Close(); }

void TForm1::ShowWavelet() {
  NLabCoeff->SetLabValue(SBarCoeff->Position());
  NLabOrder->SetLabValue(SBarOrder->Position());
  // Clear comes first, so only the chosen coefficient is 1 and every other, including the one set
  // last time, is 0 when the inverse transform runs.
  DWT1->Clear();
  // The order is set again on every call, since either bar may have changed.
  DWT1->SetOrder(SBarOrder->Position());
  DWT1->SetDataVal(SBarCoeff->Position(), 1);
  DWT1->InverseTransform(10);
  VX1->ClearItems();
  VX1->AddMoveTo(1, DWT1->GetDataVal(1));
  // lo and hi start from the first sample, so the loop's first comparison leaves them unchanged
  // and they end as the curve's extremes; e.g. values 0.2, -0.7, 0.5 give lo -0.7 and hi 0.5.
  double lo = DWT1->GetDataVal(1), hi = lo;
  for (int32_t i = 1; i <= DWT1->Size(); ++i) {
    const double v = DWT1->GetDataVal(i);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    VX1->AddLineTo(i, v);
  }
  // The y range follows the curve, x stays.  A curve flat but for rounding (the scaling
  // function of coefficient 1) spans less than the axis can show, so the chart would keep
  // its old range: it gets the range of a flat curve, its value -1 .. +1.
  if ((hi - lo) * 1.1 < VX1->Scale1Y()->MinRange())
    VX1->SetRange(1, VX1->Scale1X()->RangeLow(), lo - 1, VX1->Scale1X()->RangeHigh(), hi + 1);
  else
    VX1->AutoRangeY(1, 5);
  VX1->Redraw();
}

}  // namespace qyr::skelmor
