// haldric's main form.
#include "demos/haldric/frmmain.h"
#include "demos/common/QYR_demoform.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "base/QYR_qyrbase.h"
#include "chart/QYR_vexa.h"
#include "demos/common/QYR_glyphs.h"
#include "gui/QYR_NumLab.h"
#include "math/QYR_math2.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace qyr::haldric {

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Calculating the convex hull and its area...");
  SetWidth(620);
  SetHeight(490);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetHeight(48);
  Panel1->SetCaption("");

  ButNewPoints = new TButton(this);
  ButNewPoints->SetName("ButNewPoints");
  ButNewPoints->SetParent(Panel1);
  ButNewPoints->SetBounds(10, 11, 90, 26);
  ButNewPoints->SetCaption("New Points");

  NLabPoints = new TNumLab(this);
  NLabPoints->SetName("NLabPoints");
  NLabPoints->SetParent(Panel1);
  NLabPoints->SetBounds(112, 4, 150, 20);
  NLabPoints->SetLeftText("No. of Points");
  NLabPoints->SetLeftSpace(90);
  NLabPoints->SetLabWidth(50);
  NLabPoints->SetDisplayType(TDisplay::dtInt);
  NLabPoints->SetLabValue(15);

  SBarNPoints = new TScrollBar(this);
  SBarNPoints->SetName("SBarNPoints");
  SBarNPoints->SetParent(Panel1);
  SBarNPoints->SetBounds(112, 27, 150, 17);
  // The bar sets the number of points; its starting value matches the 15 shown in NLabPoints, and
  // SBarNPointsChange keeps the label in step after that.
  SBarNPoints->SetParams(15, 3, 100);

  NLabArea = new TNumLab(this);
  NLabArea->SetName("NLabArea");
  NLabArea->SetParent(Panel1);
  NLabArea->SetBounds(290, 8, 220, 32);
  NLabArea->SetLeftText("Area");
  NLabArea->SetLeftSpace(60);
  NLabArea->SetLabWidth(140);
  NLabArea->SetDisplayType(TDisplay::dtFixP);
  NLabArea->SetPrecision(2);
  NLabArea->SetColorLabText(clWhite);
  NLabArea->SetColorLabBakG(clGray);
  NLabArea->Font()->SetSize(14);
  NLabArea->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});

  BButExit = new TBitBtn(this);
  BButExit->SetName("BButExit");
  BButExit->SetParent(Panel1);
  BButExit->SetBounds(526, 9, 80, 30);
  BButExit->SetAnchors(TAnchors{TAnchorKind::akTop, TAnchorKind::akRight});
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  Vexa1 = new TVexa(this);
  Vexa1->SetName("Vexa1");
  Vexa1->SetParent(this);
  Vexa1->SetAlign(TAlign::alClient);
  Vexa1->SetAutoRedraw(true);
  Vexa1->SetGridStyle(GridStyleType::gsDotLines);
  Vexa1->SetGridColor(clSilver);
  Vexa1->SetGridDx(2);
  Vexa1->SetGridDy(2);
  Vexa1->SetMarginRight(20);
  Vexa1->SetMarginTop(20);
  Vexa1->SetMarginBottom(40);
  Vexa1->SetMouseAction(TMouseActMode::maNone);
  // Layer 1 spans x and y from -1 to 11, one unit beyond the 0 .. 10 square the points are drawn
  // in, so corner numbers pushed outward stay inside the chart.
  Vexa1->SetRange(1, -1, -1, 11, 11);

  // Closures, not member-function pointers, are stored in the events.
  ButNewPoints->OnClick = [this](TObject* o) { ButNewPointsClick(o); };
  BButExit->OnClick = [this](TObject* o) { BButExitClick(o); };
  SBarNPoints->OnChange = [this](TObject* o) { SBarNPointsChange(o); };
  // The settings whole above a chart of some room.
  demos::SetSmallestSize(this, std::max(demos::ContentExtent(Panel1).cx, demos::kChartRoom),
                         Panel1->Height() + demos::kChartRoom);
  OnShow = [this](TObject* o) { FormShow(o); };
  LoadedAll(this);
}

// The first set of points is drawn when the form appears, through the same path the button uses.
void TForm1::FormShow(TObject*) { ButNewPointsClick(this); }

void TForm1::SBarNPointsChange(TObject*) {
  NLabPoints->SetLabValue(SBarNPoints->Position());
  // Moving the bar draws a fresh set of points at once, after the label shows the new count.
  ButNewPointsClick(this);
}

void TForm1::ButNewPointsClick(TObject*) {
  // The generator is reseeded on each call, so each click gives a different scatter.
  Randomize();
  const int32_t n = SBarNPoints->Position();
  TPDblArray points(static_cast<std::size_t>(n));
  // The chart's items are cleared before the new marks, outline and numbers are added, so only the
  // current set is shown.
  Vexa1->ClearItems();
  Vexa1->SetDataColor(0xFF0000);
  for (TPointDouble& p : points) {
    p.X = 10 * Random();
    p.Y = 10 * Random();
    Vexa1->AddMark(p.X, p.Y, 9);
  }
  // The hull's corners come back as their own array; the code below walks them in that order for
  // both the outline and the numbering.
  const TPDblArray hull = Convex2DHull(points);

  // The closed outline of the hull.
  Vexa1->SetDataColor(0x00FF00);
  // The path starts at the first corner, visits each corner including the first again, then
  // returns to the first so the outline is closed.
  Vexa1->AddMoveTo(hull.front().X, hull.front().Y);
  for (const TPointDouble& c : hull) Vexa1->AddLineTo(c.X, c.Y);
  Vexa1->AddLineTo(hull.front().X, hull.front().Y);

  // The corners' numbers, 8 percent further out from the centre (5, 5) than the corner.
  Vexa1->SetDataColor(0x0000FF);
  for (std::size_t k = 0; k < hull.size(); ++k) {
    const TPointDouble& c = hull[k];
    // Example: a corner at (9, 5) gets its number at (9.32, 5), and one at (1, 1) gets it at
    // (0.68, 0.68); the numbers start at 1.
    Vexa1->AddText(c.X + (c.X - 5) * 0.08, c.Y + (c.Y - 5) * 0.08, 10, std::to_string(k + 1));
  }
  Vexa1->Redraw();
  // The absolute value is taken so the area shown does not depend on which way round the hull's
  // corners run.
  NLabArea->SetLabValue(std::fabs(PolygonArea(hull)));
}

void TForm1::BButExitClick(TObject*) { Close(); }

}  // namespace qyr::haldric
