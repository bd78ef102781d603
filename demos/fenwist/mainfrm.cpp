// fenwist's main form.
#include "demos/fenwist/mainfrm.h"

#include <cmath>

#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace qyr::fenwist {

namespace {

// A radio group placed in R, holding Items in their order, with the first item selected.
TRadioGroup* MakeGroup(TForm1* f, TWinControl* Parent, const char* Name, const char* Caption, TRect R,
                       std::initializer_list<const char*> Items) {
  auto* g = demos::Place<TRadioGroup>(f, Parent, Name, R);
  g->SetCaption(Caption);
  for (const char* s : Items) g->Items()->Add(s);
  g->SetItemIndex(0);
  return g;
}

// A check box in the panel's left column at height Y, checked when On is true.
TCheckBox* MakeCheck(TForm1* f, TWinControl* Parent, const char* Name, int32_t Y, const char* Text, bool On) {
  auto* c = demos::Place<TCheckBox>(f, Parent, Name, 8, Y, 190, 18);
  c->SetCaption(Text);
  c->SetChecked(On);
  return c;
}

// The layer's axes: range and colour, visible.
void SetupLayer(TVexa* V, int32_t Layer, double XLow, double XHigh, double YLow, double YHigh, TColor Color) {
  TScaleProps* x = V->GetScalePropsX(Layer);
  TScaleProps* y = V->GetScalePropsY(Layer);
  x->SetColorScale(Color);
  y->SetColorScale(Color);
  x->SetVisible(true);
  y->SetVisible(true);
  // SetRange takes both lows before both highs, unlike this function's parameter order.
  V->SetRange(Layer, XLow, YLow, XHigh, YHigh);
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Dual Vexa Layers");
  SetWidth(773);
  SetHeight(730);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetHeight(112);
  Panel1->SetCaption("");
  TWinControl* p = Panel1;
  CBoxMouseAffectsLayer1 = MakeCheck(this, p, "CBoxMouseAffectsLayer1", 10, "Mouse affects layer 1", true);
  CBoxMouseAffectsLayer2 = MakeCheck(this, p, "CBoxMouseAffectsLayer2", 32, "Mouse affects layer 2", false);
  BButZoom11 = new TBitBtn(this);
  BButZoom11->SetName("BButZoom11");
  BButZoom11->SetParent(p);
  BButZoom11->SetBounds(8, 70, 100, 30);
  BButZoom11->SetCaption("Reset Zoom");
  BButZoom11->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkReset).get());
  BButExit = new TBitBtn(this);
  BButExit->SetName("BButExit");
  BButExit->SetParent(p);
  BButExit->SetBounds(114, 70, 80, 30);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());
  // The item order here must match the cases in RGLayoutClick.
  RGLayout = MakeGroup(this, p, "RGLayout", " Layout of Axes ", TRect(204, 4, 552, 104),
                       {"Both axes left and bottom", "Y axes left and right, X1 axis bottom, X2 axis invisible",
                        "Y axes left and right, X axes top and bottom"});
  // Item 1 (Zoom) selects window zoom, and any other index selects pan.
  RGMouseAction = MakeGroup(this, p, "RGMouseAction", " Mouse Action ", TRect(558, 4, 766, 44), {"Pan", "Zoom"});
  RGMouseAction->SetColumns(2);
  RGGrid = MakeGroup(this, p, "RGGrid", " Grid ", TRect(558, 48, 766, 104), {"None", "Layer 1", "Layer 2"});
  RGGrid->SetColumns(3);

  VX1 = new TVexa(this);
  VX1->SetName("VX1");
  VX1->SetParent(this);
  VX1->SetBounds(0, Panel1->Height(), ClientWidth(), ClientHeight() - Panel1->Height());
  VX1->SetAlign(TAlign::alClient);
  VX1->SetAutoRedraw(true);
  VX1->SetMarginLeft(100);
  VX1->SetMarginRight(20);
  VX1->SetMarginTop(24);
  VX1->SetMarginBottom(70);
  VX1->SetGridStyle(GridStyleType::gsNone);
  VX1->SetMouseAction(TMouseActMode::maPan);
  // Layer 1 spans x 0 to 100 and y -100 to 100. Layer 2 spans ±1.5 on both axes, which suits the
  // unit-sized curve drawn on it.
  SetupLayer(VX1, 1, 0, 100, -100, 100, clNavy);
  SetupLayer(VX1, 2, -1.5, 1.5, -1.5, 1.5, 0x0000E1);
  // This matches RGLayout's first item, which MakeGroup selects.
  VX1->SetStandardLayout(TvxLayout::vxl_X2Bottom_Y2Left);

  CBoxMouseAffectsLayer1->OnClick = [this](TObject* o) { CBoxMouseAffectsLayer1Click(o); };
  CBoxMouseAffectsLayer2->OnClick = [this](TObject* o) { CBoxMouseAffectsLayer2Click(o); };
  RGLayout->OnClick = [this](TObject* o) { RGLayoutClick(o); };
  RGMouseAction->OnClick = [this](TObject* o) { RGMouseActionClick(o); };
  RGGrid->OnClick = [this](TObject* o) { RGGridClick(o); };
  BButZoom11->OnClick = [this](TObject* o) { BButZoom11Click(o); };
  BButExit->OnClick = [this](TObject* o) { BButExitClick(o); };
  // The settings whole above a chart of some room.
  demos::SetSmallestSize(this, std::max(demos::ContentExtent(Panel1).cx, demos::kChartRoom),
                         Panel1->Height() + demos::kChartRoom);
  OnShow = [this](TObject* o) { FormShow(o); };
  LoadedAll(this);
}

// The active layer decides which layer receives the added items. Each curve takes the colour of
// its layer's Y scale so that it matches its own axes.
void TForm1::FormShow(TObject*) {
  VX1->ClearItems();
  VX1->SetActiveLayer(1);
  VX1->SetDataColor(VX1->Scale1Y()->ColorScale());
  VX1->AddMoveTo(0, 0);
  // x runs from 0.2 to 98, inside layer 1's range of 0 to 100. The sine grows by exp(i / 100),
  // which reaches about e^4.9 ≈ 134 at i = 490.
  for (int i = 1; i <= 490; ++i) VX1->AddLineTo(0.2 * i, std::sin(0.2 * i) * std::exp(i / 100.0));
  VX1->SetActiveLayer(2);
  VX1->SetDataColor(VX1->Scale2Y()->ColorScale());
  VX1->AddMoveTo(std::cos(0.0), std::sin(0.0));
  // Both coordinates stay within ±1, inside layer 2's ±1.5.
  for (int i = 1; i <= 490; ++i) VX1->AddLineTo(std::cos(0.058 * i), std::sin(0.02 * i));
  VX1->Redraw();
}

void TForm1::CBoxMouseAffectsLayer1Click(TObject*) {
  VX1->SetMouseAffectsLayer(1, CBoxMouseAffectsLayer1->Checked());
}

void TForm1::CBoxMouseAffectsLayer2Click(TObject*) {
  VX1->SetMouseAffectsLayer(2, CBoxMouseAffectsLayer2->Checked());
}

// Any other index leaves the layout unchanged.
void TForm1::RGLayoutClick(TObject*) {
  switch (RGLayout->ItemIndex()) {
    case 0:
      VX1->SetStandardLayout(TvxLayout::vxl_X2Bottom_Y2Left);
      break;
    case 1:
      VX1->SetStandardLayout(TvxLayout::vxl_X1Bottom_Y2Both);
      break;
    case 2:
      VX1->SetStandardLayout(TvxLayout::vxl_X2Both_Y2Both);
      break;
    default:
      break;
  }
}

void TForm1::RGMouseActionClick(TObject*) {
  VX1->SetMouseAction(RGMouseAction->ItemIndex() == 1 ? TMouseActMode::maZoomWindPos : TMouseActMode::maPan);
}

// The grid follows the active layer, so the layer is chosen before redrawing. The None item sets
// the style without a redraw.
void TForm1::RGGridClick(TObject*) {
  switch (RGGrid->ItemIndex()) {
    case 0:
      VX1->SetGridStyle(GridStyleType::gsNone);
      break;
    case 1:
      VX1->SetGridStyle(GridStyleType::gsDotLines);
      VX1->SetActiveLayer(1);
      VX1->Redraw();
      break;
    case 2:
      VX1->SetGridStyle(GridStyleType::gsDotLines);
      VX1->SetActiveLayer(2);
      VX1->Redraw();
      break;
    default:
      break;
  }
}

// Each layer is ranged again on its own, layer 1 and then layer 2.
void TForm1::BButZoom11Click(TObject*) {
  VX1->AutoRange(1, 15);
  VX1->AutoRange(2, 15);
}

void TForm1::BButExitClick(TObject*) { Close(); }

}  // namespace qyr::fenwist
