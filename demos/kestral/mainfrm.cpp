// kestral's main form.
#include "demos/kestral/mainfrm.h"

#include <cmath>
#include <vector>

#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace qyr::kestral {

namespace {

// Builds a two-column radio group on Parent with the given items and selects the first, so the
// form starts with panning and the polygon below the chart.
TRadioGroup* MakeGroup(TForm1* f, TWinControl* Parent, const char* Name, const char* Caption, TRect R,
                       std::initializer_list<const char*> Items) {
  auto* g = demos::Place<TRadioGroup>(f, Parent, Name, R);
  g->SetCaption(Caption);
  g->SetColumns(2);
  for (const char* s : Items) g->Items()->Add(s);
  g->SetItemIndex(0);
  return g;
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Example to draw filled polygons in Vexa");
  SetWidth(567);
  SetHeight(522);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetHeight(56);
  Panel1->SetCaption("");
  TWinControl* p = Panel1;
  RadioGroup1 = MakeGroup(this, p, "RadioGroup1", " Mouse Action ", TRect(8, 4, 160, 50), {"Pan", "Zoom"});
  RGzPos = MakeGroup(this, p, "RGzPos", "z-Position of Polygon ", TRect(168, 4, 430, 50),
                     {"Below Chart", "On Top of Chart"});
  BButExit = new TBitBtn(this);
  BButExit->SetName("BButExit");
  BButExit->SetParent(p);
  BButExit->SetBounds(470, 14, 84, 30);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  Vexa1 = new TVexa(this);
  Vexa1->SetName("Vexa1");
  Vexa1->SetParent(this);
  // Gives the chart a starting rectangle under the panel; client alignment then fits it to the
  // rest of the form.
  Vexa1->SetBounds(0, Panel1->Height(), ClientWidth(), ClientHeight() - Panel1->Height());
  Vexa1->SetAlign(TAlign::alClient);
  Vexa1->SetAutoRedraw(true);
  Vexa1->SetGridStyle(GridStyleType::gsDotLines);
  Vexa1->SetGridColor(clSilver);
  Vexa1->SetGridDx(5);
  Vexa1->SetGridDy(5);
  Vexa1->SetMarginRight(20);
  Vexa1->SetMarginTop(20);
  Vexa1->SetMarginBottom(40);
  Vexa1->SetMouseAction(TMouseActMode::maPan);
  Vexa1->Scale1X()->SetVisible(true);
  Vexa1->Scale1Y()->SetVisible(true);
  Vexa1->Scale2X()->SetVisible(false);
  Vexa1->Scale2Y()->SetVisible(false);
  // Layer 1 spans -10 .. 10 on both axes; every corner of the polygon lies within it.
  Vexa1->SetRange(1, -10, -10, 10, 10);

  Vexa1->OnBeforeRenderData = [this](TObject* s, TCanvas* c, int32_t t, int32_t l) { Vexa1BeforeRenderData(s, c, t, l); };
  Vexa1->OnDataRendered = [this](TObject* s, TCanvas* c, int32_t t, int32_t l) { Vexa1DataRendered(s, c, t, l); };
  RadioGroup1->OnClick = [this](TObject* o) { RadioGroup1Click(o); };
  RGzPos->OnClick = [this](TObject* o) { RGzPosClick(o); };
  BButExit->OnClick = [this](TObject* o) { BButExitClick(o); };
  // The settings whole above a chart of some room.
  demos::SetSmallestSize(this, std::max(demos::ContentExtent(Panel1).cx, demos::kChartRoom),
                         Panel1->Height() + demos::kChartRoom);
  OnShow = [this](TObject* o) { FormShow(o); };
  LoadedAll(this);
}

void TForm1::FormShow(TObject*) {
  Vexa1->SetDataColor(clBlue);
  Vexa1->AddMoveTo(-10, 0);
  // A chirp: x runs from -9.98 to 9.98 in steps of 0.02, the phase i²/10000 grows ever faster and
  // the amplitude (1000 - i)/200 falls from about 5 to 0.005; at i = 500, x = 0 and the amplitude
  // is 2.5.
  for (int i = 1; i <= 999; ++i) Vexa1->AddLineTo(i / 50.0 - 10, std::sin(i * i / 10000.0) * (1000 - i) / 200.0);
  Vexa1->Redraw();
}

void TForm1::DrawPolygon(TCanvas* Canvas, int32_t Top, int32_t Left) {
  std::vector<TPoint> pts;
  pts.reserve(PolygonCorners.size());
  for (const TCorner& c : PolygonCorners) {
    int32_t px, py;
    // Corners are converted on every render, so the polygon follows pans and zooms of layer 1.
    Vexa1->WorldToPixel(1, c.X, c.Y, px, py);
    // Shifted by the Left and Top the event passes, so the points are relative to the canvas
    // handed over.
    pts.emplace_back(px - Left, py - Top);
  }
  Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->Brush()->SetColor(0x00FFFF);
  Canvas->Pen()->SetStyle(TPenStyle::psSolid);
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Polygon(pts);
}

void TForm1::Vexa1BeforeRenderData(TObject*, TCanvas* Canvas, int32_t Top, int32_t Left) {
  // Drawn before the data, so the curve is painted over the polygon.
  if (RGzPos->ItemIndex() == 0) DrawPolygon(Canvas, Top, Left);
}

void TForm1::Vexa1DataRendered(TObject*, TCanvas* Canvas, int32_t Top, int32_t Left) {
  // Drawn after the data, so the polygon covers the curve; with two items, only one of these two
  // handlers draws it.
  if (RGzPos->ItemIndex() == 1) DrawPolygon(Canvas, Top, Left);
}

void TForm1::RadioGroup1Click(TObject*) {
  // Item 1 (Zoom) selects zoom dragging; any other index pans.
  Vexa1->SetMouseAction(RadioGroup1->ItemIndex() == 1 ? TMouseActMode::maZoomDrag : TMouseActMode::maPan);
}

// The polygon exists only as paint from the render events, so a full redraw is needed to move it
// above or below the data.
void TForm1::RGzPosClick(TObject*) { Vexa1->Redraw(); }

void TForm1::BButExitClick(TObject*) { Close(); }

}  // namespace qyr::kestral
