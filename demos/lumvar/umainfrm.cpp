// lumvar's main form.
#include "demos/lumvar/umainfrm.h"

#include <string>

#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "math/QYR_fourier.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace qyr::lumvar {

namespace {

// The text above the cosine bars; each bar stands under its name.
const char* const kBarNames = "x0    x1    x2   x3   x4    x5   x6    x7";

constexpr int32_t kBarWidth = 17;
// Bars are 17 pixels wide and 150 high; the first row ends at 30 + 150 = 180, so the second row's
// top of 196 leaves a 16-pixel gap.
constexpr int32_t kBarHeight = 150;
constexpr int32_t kLabelLeft = 12;
constexpr int32_t kRow1Top = 30;
constexpr int32_t kRow2Top = 196;

TScrollBar* MakeBar(TForm1* f, const std::string& Name, int32_t CentreX, int32_t Y) {
  auto* b = new TScrollBar(f);
  b->SetName(Name);
  b->SetParent(f);
  b->SetKind(TScrollBarKind::sbVertical);
  // Centred on CentreX: a centre of 40 gives a left edge of 40 - 8 = 32, since 17 / 2 is 8 in
  // integer division.
  b->SetBounds(CentreX - kBarWidth / 2, Y, kBarWidth, kBarHeight);
  // Positions run from -100 to 100 and start at 0; ScrollBar8Change divides by 100, so a bar
  // covers coefficients of -1 .. 1 times the spectrum size.
  b->SetParams(0, -100, 100);
  return b;
}

TBitBtn* MakeButton(TForm1* f, const char* Name, const char* Caption, int32_t X, int32_t Y) {
  auto* b = demos::Place<TBitBtn>(f, f, Name, X, Y, 100, 28);
  b->SetCaption(Caption);
  return b;
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Fourier Synthesis by Inverse QUIBA");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(656);
  SetClientHeight(445);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-13);

  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetBounds(kLabelLeft, 10, 220, 16);
  Label1->SetCaption(kBarNames);

  // The centre of each name "xk" in the label: the bars of index k stand under it.
  TBitmap measure(1, 1);
  // A 1 × 1 bitmap serves only for its canvas, set to the label's font so widths measure as the
  // label draws them.
  measure.Canvas()->Font()->Assign(Label1->Font());
  const std::string names = kBarNames;
  std::array<int32_t, 8> centre{};
  for (int32_t k = 0; k < 8; ++k) {
    const std::string name = "x" + std::to_string(k);
    const auto at = names.find(name);
    // Centre = label left + width of the text before "xk" + half the width of "xk"; for x0 the
    // prefix is empty, giving 12 + half the width of "x0".
    centre[static_cast<std::size_t>(k)] = kLabelLeft + measure.Canvas()->TextWidth(names.substr(0, at)) +
                                          measure.Canvas()->TextWidth(name) / 2;
  }
  // Pointers to the member fields, so the loop below stores each new bar in ScrollBar1 ..
  // ScrollBar8 in order.
  TScrollBar** cosine[8] = {&ScrollBar1, &ScrollBar2, &ScrollBar3, &ScrollBar4,
                            &ScrollBar5, &ScrollBar6, &ScrollBar7, &ScrollBar8};
  for (int32_t k = 0; k < 8; ++k)
    *cosine[k] = MakeBar(this, "ScrollBar" + std::to_string(k + 1), centre[static_cast<std::size_t>(k)], kRow1Top);
  // The sine parts start at index 2 (x1): the form has no ninth bar.
  TScrollBar** sine[7] = {&ScrollBar10, &ScrollBar11, &ScrollBar12, &ScrollBar13,
                          &ScrollBar14, &ScrollBar15, &ScrollBar16};
  for (int32_t k = 0; k < 7; ++k)
    *sine[k] = MakeBar(this, "ScrollBar" + std::to_string(k + 10), centre[static_cast<std::size_t>(k + 1)], kRow2Top);

  BButSquare = MakeButton(this, "BButSquare", "Square", 12, 360);
  BButSaw = MakeButton(this, "BButSaw", "Saw Tooth", 12, 394);
  BButHalfSine = MakeButton(this, "BButHalfSine", "Half Sine", 122, 360);
  BButTriangle = MakeButton(this, "BButTriangle", "Triangle", 122, 394);
  BButReset = MakeButton(this, "BButReset", "Reset", 232, 360);
  BButReset->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkReset).get());
  BButExit = MakeButton(this, "BButExit", "Exit", 232, 394);
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  Vexa1 = new TVexa(this);
  Vexa1->SetName("Vexa1");
  Vexa1->SetParent(this);
  Vexa1->SetBounds(240, 0, 416, 352);
  Vexa1->SetGridStyle(GridStyleType::gsDotLines);
  Vexa1->SetGridColor(clSilver);
  Vexa1->SetMarginRight(20);
  Vexa1->SetMarginTop(20);
  Vexa1->SetMarginBottom(40);
  Vexa1->SetRange(1, 0, -5, 500, 5);
  Vexa1->SetAutoRedraw(true);
  Vexa1->SetMouseAction(TMouseActMode::maZoomDrag);

  FastFourier1 = new TFastFourier(this);
  FastFourier1->SetName("FastFourier1");
  // 256 samples per period; the coefficients are scaled by this size, and the plot repeats the
  // samples with this period.
  FastFourier1->SetSpectrumSize(256);
  FastFourier1->SetWeightingWindow(TFastFourierWgtWin::fwRectangle);

  // Closures, not member-function pointers, are stored in the events.
  for (TScrollBar* b : CosineBars()) b->OnChange = [this](TObject* s) { ScrollBar8Change(s); };
  // Every bar, cosine or sine, goes to the same handler, which rebuilds the whole spectrum from
  // all fifteen positions.
  for (TScrollBar* b : SineBars()) b->OnChange = [this](TObject* s) { ScrollBar8Change(s); };
  BButSquare->OnClick = [this](TObject* s) { BButSquareClick(s); };
  BButSaw->OnClick = [this](TObject* s) { BButSawClick(s); };
  BButHalfSine->OnClick = [this](TObject* s) { BButHalfSineClick(s); };
  BButTriangle->OnClick = [this](TObject* s) { BButTriangleClick(s); };
  BButReset->OnClick = [this](TObject* s) { BButResetClick(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  LoadedAll(this);
}

std::array<TScrollBar*, 8> TForm1::CosineBars() const {
  return {ScrollBar1, ScrollBar2, ScrollBar3, ScrollBar4, ScrollBar5, ScrollBar6, ScrollBar7, ScrollBar8};
}

std::array<TScrollBar*, 7> TForm1::SineBars() const {
  return {ScrollBar10, ScrollBar11, ScrollBar12, ScrollBar13, ScrollBar14, ScrollBar15, ScrollBar16};
}

// Set here, and cleared only inside ApplyPreset while it moves the bars.
void TForm1::FormCreate(TObject*) { FRedrawFlag = true; }

void TForm1::ScrollBar8Change(TObject*) {
  FastFourier1->Clear();
  const double n = FastFourier1->SpectrumSize();
  const auto cosine = CosineBars();
  const auto sine = SineBars();
  // Moving a thumb up (a negative position) gives a positive coefficient.
  for (int32_t k = 1; k <= 8; ++k)
    FastFourier1->SetRealVal(k, -cosine[static_cast<std::size_t>(k - 1)]->Position() / 100.0 * n);
  for (int32_t k = 2; k <= 8; ++k)
    FastFourier1->SetImagVal(k, -sine[static_cast<std::size_t>(k - 2)]->Position() / 100.0 * n);
  // While a preset moves the bars, only the coefficients are stored; no transform or drawing
  // happens until the flag is set again.
  if (!FRedrawFlag) return;
  FastFourier1->InverseTransform();
  const int32_t period = FastFourier1->SpectrumSize();
  Vexa1->ClearItems();
  Vexa1->SetDataColor(clNavy);
  Vexa1->AddMoveTo(1, FastFourier1->GetRealVal(1));
  // The samples drawn twice in a row.
  for (int32_t i = 1; i <= 2 * period; ++i) Vexa1->AddLineTo(i, FastFourier1->GetRealVal(((i - 1) % period) + 1));
  Vexa1->Redraw();
}

void TForm1::ApplyPreset(const TPreset& Preset) {
  // Cleared while the fifteen positions change, so the spectrum is not transformed and drawn
  // part-way through a preset.
  FRedrawFlag = false;
  const auto cosine = CosineBars();
  const auto sine = SineBars();
  for (std::size_t k = 0; k < cosine.size(); ++k) cosine[k]->SetPosition(Preset.Cosine[k]);
  for (std::size_t k = 0; k < sine.size(); ++k) sine[k]->SetPosition(Preset.Sine[k]);
  FRedrawFlag = true;
  // Called directly once the flag is set, so the finished preset is transformed and drawn exactly
  // once here.
  ScrollBar8Change(this);
}

// Each preset button passes its table of cosine and sine positions to ApplyPreset.
void TForm1::BButSquareClick(TObject*) { ApplyPreset(kSquare); }
void TForm1::BButSawClick(TObject*) { ApplyPreset(kSawTooth); }
void TForm1::BButHalfSineClick(TObject*) { ApplyPreset(kHalfSine); }
void TForm1::BButTriangleClick(TObject*) { ApplyPreset(kTriangle); }
void TForm1::BButResetClick(TObject*) { ApplyPreset(kReset); }
void TForm1::BButExitClick(TObject*) { Close(); }

}  // namespace qyr::lumvar
