// dorwin's main form.
#include "demos/dorwin/mainfrm.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "gui/QYR_NumLab.h"
#include "math/QYR_dorwin.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace qyr::dorwin {

namespace {

// TColor holds red in its lowest byte, so 0xFF0000 is blue and 0x0000FF is red.
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGrey = 0x808080;

const char* const kMemoLines[] = {"This sample application shows ",
                                  "how to use the class TDorwin to ",
                                  "perform various calculations with ",
                                  "lines.",
                                  "",
                                  "You can move the control points ",
                                  "P1 to P4 by the mouse and you ",
                                  "can control the angle of the red ",
                                  "line by the scrollbar above.",
                                  "",
                                  "The blue lines are perpenticular ",
                                  "to each other."};

// A fixed-point read-out with three decimals, labelled Left, 180 pixels wide, in the panel's left
// column.
TNumLab* MakeNumLab(TForm1* f, TWinControl* Parent, const char* Name, int32_t Y, const std::string& Left) {
  auto* n = demos::Place<TNumLab>(f, Parent, Name, 16, Y, 180, 22);
  n->SetLeftText(Left);
  n->SetLeftSpace(24);
  n->SetLabWidth(110);
  n->SetDisplayType(TDisplay::dtFixP);
  n->SetPrecision(3);
  return n;
}

// The scroll bar counts thousandths of a radian. For example, position 1000 gives 1.0 rad, and the
// limits ±3142 give about ±π.
double AngleOf(int32_t Position) { return Position / 1000.0; }

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Using TDorwin to calculate the intersections of lines");
  // A dialog frame together with KeepSize keeps the window at exactly this client size.
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(863);
  SetClientHeight(617);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alRight);
  Panel1->SetWidth(216);
  Panel1->SetCaption("");

  LblCoords = new TLabel(this);
  LblCoords->SetName("LblCoords");
  LblCoords->SetParent(Panel1);
  LblCoords->SetBounds(16, 16, 180, 16);
  LblCoords->SetCaption("Coordinates of I1");
  LblCoords->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  NLabX = MakeNumLab(this, Panel1, "NLabX", 38, "X");
  NLabY = MakeNumLab(this, Panel1, "NLabY", 64, "Y");

  LblDirection = new TLabel(this);
  LblDirection->SetName("LblDirection");
  LblDirection->SetParent(Panel1);
  LblDirection->SetBounds(16, 110, 180, 16);
  LblDirection->SetCaption("Direction of red line");

  SBarAngle = new TScrollBar(this);
  SBarAngle->SetName("SBarAngle");
  SBarAngle->SetParent(Panel1);
  SBarAngle->SetBounds(16, 130, 184, 17);
  // Starts at position 1000, which is 1 rad. The range -3142 to 3142 is roughly -180° to 180°.
  SBarAngle->SetParams(1000, -3142, 3142);
  SBarAngle->SetLargeChange(100);

  NLabDist = new TNumLab(this);
  NLabDist->SetName("NLabDist");
  NLabDist->SetParent(Panel1);
  NLabDist->SetBounds(16, 156, 184, 22);
  NLabDist->SetLeftText("Angle");
  NLabDist->SetRightText("deg");
  NLabDist->SetLeftSpace(44);
  NLabDist->SetLabWidth(100);
  NLabDist->SetDisplayType(TDisplay::dtFixP);
  NLabDist->SetPrecision(2);
  NLabDist->SetColorLabText(clYellow);
  NLabDist->SetColorLabBakG(clBackground);
  // The start value shown is 1000 / 1000 / π × 180 ≈ 57.30 deg.
  NLabDist->SetLabValue(AngleOf(SBarAngle->Position()) / std::numbers::pi * 180);

  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(Panel1);
  Memo1->SetBounds(8, 196, 200, 172);
  Memo1->SetColor(clInfoBk);
  Memo1->SetWordWrap(false);
  Memo1->Font()->SetHeight(-11);
  Memo1->SetReadOnly(true);
  {
    // Set as one text: the memo's empty lines stay where they are.
    std::string text;
    // Every line, the empty ones included, ends with CR LF before the joined text goes to the
    // memo.
    for (const char* line : kMemoLines) text += std::string(line) + "\r\n";
    Memo1->SetText(text);
  }

  BButExit = new TBitBtn(this);
  BButExit->SetName("BButExit");
  BButExit->SetParent(Panel1);
  BButExit->SetBounds(16, 572, 100, 28);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  VX1 = new TVexa(this);
  VX1->SetName("VX1");
  VX1->SetParent(this);
  VX1->SetAlign(TAlign::alClient);
  VX1->SetAutoRedraw(true);
  VX1->SetGridStyle(GridStyleType::gsNone);
  VX1->SetMouseAction(TMouseActMode::maNone);
  VX1->SetTextAlignment(TAlignment::taLeftJustify);
  // Layer 1 spans x from -1 to 1 and y from -0.81 to 1.12. Isometric keeps a unit the same length
  // on both axes.
  VX1->SetRange(1, -1, -0.81, 1, 1.12);
  VX1->SetIsometric(true);

  for (TDorwin** l : {&L1, &L2, &L3}) {
    *l = new TDorwin(this);
    (*l)->SetParB(1);
    (*l)->SetSubstituteInf(true);
  }
  L1->SetName("L1");
  L2->SetName("L2");
  L3->SetName("L3");

  // Closures, not member-function pointers, are stored in the events.
  SBarAngle->OnChange = [this](TObject* o) { SBarAngleChange(o); };
  VX1->OnMouseMoveInChart = [this](TObject* s, bool in, TShiftState sh, double x, double y) {
    VX1MouseMoveInChart(s, in, sh, x, y);
  };
  BButExit->OnClick = [this](TObject* o) { BButExitClick(o); };
  OnShow = [this](TObject* o) { FormShow(o); };
  LoadedAll(this);
}

// Any Number other than 1, 2 or 3 gives P4. The callers pass 1 to 4.
TPointDouble& TForm1::ControlPoint(int32_t Number) {
  switch (Number) {
    case 1: return P1;
    case 2: return P2;
    case 3: return P3;
    default: return P4;
  }
}

// L1 must be computed first, because L2 is built as the normal to L1.
void TForm1::ComputeLines() {
  L1->LineFrom2Points(P1.X, P1.Y, P2.X, P2.Y);
  L2->NormalLine(P3.X, P3.Y, L1);
  L3->LineThroughPoint(P4.X, P4.Y, AngleOf(SBarAngle->Position()));
}

// The control points are reset each time the form is shown. The lines are computed before they are
// drawn.
void TForm1::FormShow(TObject*) {
  P1 = {-0.5, -0.5};
  P2 = {0.5, -0.3};
  P3 = {0.3, 0.1};
  P4 = {0, 0};
  ComputeLines();
  DrawLines();
}

// Only L3 depends on the angle, so L1 and L2 keep their values here.
void TForm1::SBarAngleChange(TObject*) {
  const double angle = AngleOf(SBarAngle->Position());
  L3->LineThroughPoint(P4.X, P4.Y, angle);
  NLabDist->SetLabValue(angle / std::numbers::pi * 180);
  DrawLines();
}

// A drag moves the closest item of kControlPointClass, either a mark or its text, to the mouse.
// Its tag names the point that is moved. Every line is then recomputed and the whole chart is
// redrawn.
void TForm1::VX1MouseMoveInChart(TObject*, bool, TShiftState Shift, double, double) {
  if (!Shift.Contains(TShiftStateItem::ssLeft)) return;
  const double mx = VX1->GetMousePosX(), my = VX1->GetMousePosY();
  double dist = 0;
  const int32_t ix = VX1->FindClosestItem(mx, my, 1, kControlPointClass, dist);
  // When no control point item is found, nothing changes.
  if (ix < 0) return;
  TChartItem item;
  VX1->GetItem(ix, item);
  item.X = mx;
  item.Y = my;
  VX1->SetItem(ix, item);
  // Only the control points carry tags 1 to 4. Every other item is drawn with tag 0.
  if (item.Tag >= 1 && item.Tag <= 4) ControlPoint(item.Tag) = {mx, my};
  ComputeLines();
  DrawLines();
}

void TForm1::BButExitClick(TObject*) { Close(); }

void TForm1::DrawLines() {
  // Painting is held back while the items are rebuilt and is released at the end. This way a
  // half-built chart is never shown.
  VX1->SetSuppressPaint(true);
  VX1->ClearItems();
  // Lines and intersections get class 0 and tag 0, so a drag search never finds them.
  VX1->SetClassDefault(0);
  VX1->SetItemTag(0);

  // The visible piece of each line.  A line that misses the chart area adds nothing; one
  // that only touches a corner gives a piece of length 0 there.
  const double xlo = VX1->Scale1X()->RangeLow(), xhi = VX1->Scale1X()->RangeHigh();
  const double ylo = VX1->Scale1Y()->RangeLow(), yhi = VX1->Scale1Y()->RangeHigh();
  const struct {
    TDorwin* Line;
    TColor Color;
  } lines[] = {{L1, kBlue}, {L2, kBlue}, {L3, kRed}};
  for (const auto& l : lines) {
    // Both ends start as NaN so that an end which ClipBox leaves unset can be detected. It is then
    // replaced by the first end.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    double x1 = none, y1 = none, x2 = none, y2 = none;
    if (!l.Line->ClipBox(xlo, ylo, xhi, yhi, x1, y1, x2, y2)) continue;
    if (std::isnan(x2) || std::isnan(y2)) {
      x2 = x1;
      y2 = y1;
    }
    VX1->SetDataColor(l.Color);
    VX1->AddMoveTo(x1, y1);
    VX1->AddLineTo(x2, y2);
  }

  // The intersections; parallel lines have none.
  VX1->SetDataColor(kGrey);
  double x = 0, y = 0;
  // The I1 read-outs change only when L1 and L2 intersect. Otherwise they keep their last values.
  if (L1->InterSection(L2, x, y)) {
    NLabX->SetLabValue(x);
    NLabY->SetLabValue(y);
    VX1->AddMark(x, y, 12);
    VX1->AddText(x, y, 10, "  I1");
  }
  // L1 with L3 is labelled I3, and L2 with L3 below is labelled I2.
  if (L1->InterSection(L3, x, y)) {
    VX1->AddMark(x, y, 12);
    VX1->AddText(x, y, 10, "  I3");
  }
  if (L2->InterSection(L3, x, y)) {
    VX1->AddMark(x, y, 12);
    VX1->AddText(x, y, 10, "  I2");
  }

  // The control points, found again by their class and told apart by their tags.
  VX1->SetTextAlignment(TAlignment::taLeftJustify);
  VX1->SetClassDefault(kControlPointClass);
  for (int32_t k = 1; k <= 4; ++k) {
    const TPointDouble& p = ControlPoint(k);
    VX1->SetItemTag(k);
    // P1 to P3 are blue like L1 and L2, which they define. P4 is red like L3.
    VX1->SetDataColor(k <= 3 ? kBlue : kRed);
    VX1->AddMark(p.X, p.Y, 9);
    VX1->AddText(p.X, p.Y, 10, "  P" + std::to_string(k));
  }
  // Class and tag go back to 0, so items added later are not taken for control points.
  VX1->SetClassDefault(0);
  VX1->SetItemTag(0);
  VX1->SetSuppressPaint(false);
}

}  // namespace qyr::dorwin
