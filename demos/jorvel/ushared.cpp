// jorvel's main form.
#include "demos/jorvel/ushared.h"
#include "demos/common/QYR_demoform.h"

#include <cmath>

#include "chart/QYR_vexa.h"
#include "demos/common/QYR_glyphs.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace qyr::jorvel {

namespace {

// Puts a cross-hair on layer 1 as a vertical line at world x = X; all four overview cross-hairs
// are set up through this.
void SetVerticalCrossHair(TCrossHair* C, double X, TColor Color) {
  C->SetCrossHLayer(1);
  C->SetCrossHColor(Color);
  C->SetCrossHPosX(X);
  C->SetCrossHMode(TCrossHMode::chVert);
}

// A detail chart: panned horizontally by the mouse, the signal's y range -2 .. 10 with a
// grid line every 2 units.
void SetUpDetailChart(TVexa* V, TColor ChartColor) {
  V->SetAutoRedraw(true);
  V->SetGridStyle(GridStyleType::gsHorizDotLines);
  V->SetGridDy(2);
  V->SetChartColor(ChartColor);
  V->SetMouseAction(TMouseActMode::maPanHoriz);
  // Layer 1 starts at x 0 .. 1000; Vexa1CrossHairMove replaces the x range once the form is shown.
  V->SetRange(1, 0, -2, 1000, 10);
}

}  // namespace

double CleanSignal(int32_t i) {
  // The Gaussian terms fall to 1/e of their height 100 steps from x = 350 (0.01 × 100 = 1) and
  // about 48 steps from x = 700 (0.021 × 48 ≈ 1).
  const double a = 0.01 * (i - 350), b = 0.021 * (i - 700);
  return std::cos(0.081 * i) * std::sin(0.06 * i) + 5 * std::exp(-a * a) + 7 * std::exp(-b * b);
}

TFrmShared::TFrmShared(TComponent* AOwner) : TForm(AOwner) {
  SetName("FrmShared");
  SetCaption("Demo showing the data sharing capabilities of Vexa");
  SetWidth(749);
  SetHeight(640);

  PanelControls = new TPanel(this);
  PanelControls->SetName("PanelControls");
  PanelControls->SetParent(this);
  PanelControls->SetAlign(TAlign::alBottom);
  PanelControls->SetHeight(44);
  PanelControls->SetCaption("");

  Exit = new TBitBtn(this);
  Exit->SetName("Exit");
  Exit->SetParent(PanelControls);
  Exit->SetBounds(10, 8, 90, 28);
  Exit->SetCaption("Exit");
  Exit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  LblNoise = new TLabel(this);
  LblNoise->SetName("LblNoise");
  LblNoise->SetParent(PanelControls);
  LblNoise->SetBounds(140, 14, 80, 16);
  LblNoise->SetCaption("Noise Level");

  SBNoise = new TScrollBar(this);
  SBNoise->SetName("SBNoise");
  SBNoise->SetParent(PanelControls);
  SBNoise->SetBounds(224, 13, 300, 17);
  // GenerateSignal multiplies this position by 0.02 for the noise amplitude, so a position of 100
  // gives 2 and 300 gives 6.
  SBNoise->SetParams(100, 0, 300);
  SBNoise->SetLargeChange(10);

  PanelTop = new TPanel(this);
  PanelTop->SetName("PanelTop");
  PanelTop->SetParent(this);
  PanelTop->SetAlign(TAlign::alTop);
  PanelTop->SetHeight(224);
  PanelTop->SetCaption("");

  Vexa1 = new TVexa(this);
  Vexa1->SetName("Vexa1");
  Vexa1->SetParent(PanelTop);
  Vexa1->SetAlign(TAlign::alClient);
  Vexa1->SetAutoRedraw(true);
  Vexa1->SetCaption("Move the cross hairs by dragging them with the mouse");
  Vexa1->SetGridStyle(GridStyleType::gsNone);
  Vexa1->SetMouseAction(TMouseActMode::maDragCrossH);
  Vexa1->SetRange(1, 0, 0, 1000, 10);
  Vexa1->Scale1Y()->SetVisible(false);
  Vexa1->SetMarginLeft(20);
  // The first pair (200, 400) brackets the peak at x = 350 and sets Vexa2's window; the second
  // pair (650, 800) brackets the peak at 700 and sets Vexa3's.
  SetVerticalCrossHair(Vexa1->CrossHair1(), 200, 0x4456BF);
  SetVerticalCrossHair(Vexa1->CrossHair2(), 400, 0x4456BF);
  SetVerticalCrossHair(Vexa1->CrossHair3(), 650, 0x5F7B44);
  SetVerticalCrossHair(Vexa1->CrossHair4(), 800, 0x5F7B44);

  PanelBottom = new TPanel(this);
  PanelBottom->SetName("PanelBottom");
  PanelBottom->SetParent(this);
  PanelBottom->SetAlign(TAlign::alClient);
  PanelBottom->SetCaption("");

  Vexa2 = new TVexa(this);
  Vexa2->SetName("Vexa2");
  Vexa2->SetParent(PanelBottom);
  Vexa2->SetAlign(TAlign::alLeft);
  Vexa2->SetWidth(360);
  SetUpDetailChart(Vexa2, 0xDFE2F4);
  Vexa2->Scale1Y()->SetVisible(false);
  Vexa2->SetMarginLeft(20);

  Splitter1 = new TSplitter(this);
  Splitter1->SetName("Splitter1");
  Splitter1->SetParent(PanelBottom);
  Splitter1->SetAlign(TAlign::alLeft);
  // Left 360 matches Vexa2's width, so the splitter sits at Vexa2's right edge.
  Splitter1->SetLeft(360);

  Vexa3 = new TVexa(this);
  Vexa3->SetName("Vexa3");
  Vexa3->SetParent(PanelBottom);
  Vexa3->SetAlign(TAlign::alClient);
  Vexa3->SetCaption("Pan the view by dragging with the mouse");
  SetUpDetailChart(Vexa3, 0xDEE8D5);

  // Closures, not member-function pointers, are stored in the events.
  Exit->OnClick = [this](TObject* o) { ExitClick(o); };
  SBNoise->OnChange = [this](TObject* o) { SBNoiseChange(o); };
  // Moving any cross-hair updates both detail charts, whichever one it was.
  Vexa1->OnCrossHairMove = [this](TObject* s, TCrossHair* c) { Vexa1CrossHairMove(s, c); };
  Vexa2->OnZoomPan = [this](TObject* s) { Vexa2ZoomPan(s); };
  Vexa3->OnZoomPan = [this](TObject* s) { Vexa3ZoomPan(s); };
  // The strip of controls whole, the detail charts side by side with some room for the
  // right one, under the overview.
  demos::SetSmallestSize(
      this, std::max(demos::ContentExtent(PanelControls).cx, Vexa2->Width() + Splitter1->Width() + demos::kChartRoom),
      PanelControls->Height() + PanelTop->Height() + demos::kChartRoom);
  OnShow = [this](TObject* o) { FormShow(o); };
  LoadedAll(this);
}

void TFrmShared::FormShow(TObject*) {
  // The overview is set to y -2 .. 10, the same y range the detail charts use.
  Vexa1->SetRange(1, 0, -2, 1000, 10);
  // Both detail charts are pointed at the overview's item list before the signal is drawn into it.
  Vexa2->SetUseDataOf(Vexa1);
  Vexa3->SetUseDataOf(Vexa1);
  GenerateSignal();
  // Applies the starting cross-hair positions, giving Vexa2 x 200 .. 400 and Vexa3 x 650 .. 800.
  Vexa1CrossHairMove(Vexa1, Vexa1->CrossHair1());
}

void TFrmShared::SBNoiseChange(TObject*) { GenerateSignal(); }

void TFrmShared::GenerateSignal() {
  const double amp = 0.02 * SBNoise->Position();
  // The whole list is rebuilt on each call: a move to x = 1, then a line to each x from 2 to
  // kNumPoints, each point with its own random noise.
  Vexa1->ClearItems();
  Vexa1->AddMoveTo(1, std::cos(0.081) * std::sin(0.06) + 0.001 + amp * Random());
  for (int32_t i = 2; i <= kNumPoints; ++i) Vexa1->AddLineTo(i, CleanSignal(i) + amp * Random());
  Vexa1->Redraw();
}

void TFrmShared::Vexa1CrossHairMove(TObject*, TCrossHair*) {
  const TScalePropsVert* y2 = Vexa2->Scale1Y();
  // Each detail chart keeps its current y range and takes its x range from a cross-hair pair;
  // example: cross-hairs at 200 and 400 give Vexa2 x 200 .. 400.
  Vexa2->SetRange(1, Vexa1->CrossHair1()->PosX(), y2->RangeLow(), Vexa1->CrossHair2()->PosX(), y2->RangeHigh());
  const TScalePropsVert* y3 = Vexa3->Scale1Y();
  Vexa3->SetRange(1, Vexa1->CrossHair3()->PosX(), y3->RangeLow(), Vexa1->CrossHair4()->PosX(), y3->RangeHigh());
}

void TFrmShared::Vexa2ZoomPan(TObject*) {
  // The reverse link: after Vexa2 is panned, its new x range moves cross-hairs 1 and 2 so the
  // overview marks the window shown.
  Vexa1->CrossHair1()->SetCrossHPosX(Vexa2->Scale1X()->RangeLow());
  Vexa1->CrossHair2()->SetCrossHPosX(Vexa2->Scale1X()->RangeHigh());
}

void TFrmShared::Vexa3ZoomPan(TObject*) {
  // The same for Vexa3 and cross-hairs 3 and 4.
  Vexa1->CrossHair3()->SetCrossHPosX(Vexa3->Scale1X()->RangeLow());
  Vexa1->CrossHair4()->SetCrossHPosX(Vexa3->Scale1X()->RangeHigh());
}

void TFrmShared::ExitClick(TObject*) { Close(); }

}  // namespace qyr::jorvel
