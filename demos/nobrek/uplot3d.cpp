// nobrek's main form.
#include "demos/nobrek/uplot3d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "gui/QYR_Colsel.h"
#include "math/QYR_matrix.h"
#include "gui/QYR_NumLab.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/Rollback.h"
#include "platform/StdCtrls.h"
#include "plot3d/QYR_plot3d.h"

namespace qyr::nobrek {

namespace {

// Builds an unnamed bar 17 pixels high. SetParams takes the position before the range, so callers
// pass Min, Max, Pos and the bar starts at Pos. The constructor names every bar later through its
// names table.
TScrollBar* MakeBar(TForm1* f, TWinControl* Parent, int32_t X, int32_t Y, int32_t W, int32_t Min, int32_t Max,
                    int32_t Pos) {
  auto* b = demos::Place<TScrollBar>(f, Parent, "", X, Y, W, 17);
  b->SetParams(Pos, Min, Max);
  return b;
}

// Builds an unnamed fixed-point read-out showing Value with Decimals places. The caption text
// takes all but the last 70 pixels of W.
TNumLab* MakeNumLab(TForm1* f, TWinControl* Parent, int32_t X, int32_t Y, int32_t W, const std::string& Text,
                    int32_t Decimals, double Value) {
  auto* l = demos::Place<TNumLab>(f, Parent, "", X, Y, W, 22);
  l->SetLeftText(Text);
  // For W = 135 the caption gets 65 pixels and the value frame 69, which leaves one pixel spare at
  // the right.
  l->SetLeftSpace(W - 70);
  l->SetLabWidth(69);  // the frame's right edge on the last column
  l->SetDisplayType(TDisplay::dtFixP);
  l->SetPrecision(Decimals);
  l->SetLabValue(Value);
  return l;
}

TLabel* MakeLabel(TForm1* f, TWinControl* Parent, int32_t X, int32_t Y, const std::string& Text) {
  auto* l = demos::Place<TLabel>(f, Parent, "", X, Y, 120, 16);
  l->SetCaption(Text);
  return l;
}

// Each selector offers 20 colours and starts on Color. Callers read SelColor back in their change
// handlers.
TColSel* MakeColSel(TForm1* f, TWinControl* Parent, int32_t X, int32_t Y, int32_t W, TColor Color) {
  auto* c = demos::Place<TColSel>(f, Parent, "", X, Y, W, 22);
  c->SetNumColors(20);
  c->SetSelColor(Color);
  return c;
}

TCheckBox* MakeCheck(TForm1* f, TWinControl* Parent, int32_t X, int32_t Y, const std::string& Text, bool On) {
  auto* c = demos::Place<TCheckBox>(f, Parent, "", X, Y, 130, 18);
  c->SetCaption(Text);
  c->SetChecked(On);
  return c;
}

}  // namespace

// The surface is built from several terms: a peak of height 13 centred on node (20, 20), a
// sine/cosine ripple, a saddle term 0.01·di·dj, a second peak of height 10 centred on (13, 24),
// and a shift of −1. At (20, 20) the terms are 13, sin(10)·cos(3) ≈ 0.54, 0, and 10·exp(−1.3) ≈
// 2.73, so the value is about 15.26.
double TForm1::SurfaceValue(int32_t i, int32_t j) {
  const double di = i - 20.0, dj = j - 20.0;
  return 13.0 * std::exp(-0.04 * (di * di + dj * dj)) + std::sin(0.5 * i) * std::cos(0.15 * j) +
         0.01 * di * dj + 10.0 * std::exp(-0.02 * ((i - 13.0) * (i - 13.0) + (j - 24.0) * (j - 24.0))) - 1.0;
}

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Plot3D Sample Application");
  SetBounds(0, 0, 1012, 645);
  SetPosition(TPosition::poScreenCenter);

  // The panel holds every setting control. It stays 295 pixels wide at the form's right edge.
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetWidth(295);
  Panel1->SetAlign(TAlign::alRight);
  Panel1->SetCaption("");

  popMenMouse = new TPopupMenu(this);
  popMenMouse->SetName("popMenMouse");
  const struct {
    TMenuItem** Item;
    const char* Name;
    const char* Caption;
    TMouseActMode Mode;
  } items[] = {{&Rotate1, "Rotate1", "Rotate", TMouseActMode::maRotate},
               {&Pan1, "Pan1", "Pan", TMouseActMode::maPan},
               {&Zoom1, "Zoom1", "Zoom", TMouseActMode::maZoom},
               {&RotateandZoom1, "RotateandZoom1", "Rotate and Zoom", TMouseActMode::maRotAndZoom},
               {&RotXOnly1, "RotXOnly1", "Rot X Only", TMouseActMode::maRotXOnly},
               {&RotZOnly1, "RotZOnly1", "Rot Z Only", TMouseActMode::maRotZOnly}};
  // Each menu item captures its mode by value. It reaches Plot3D1 through this only when clicked,
  // so the plot can be created after the menu.
  for (const auto& it : items) {
    auto* m = new TMenuItem(this);
    m->SetName(it.Name);
    m->SetCaption(it.Caption);
    const TMouseActMode mode = it.Mode;
    m->OnClick = [this, mode](TObject*) { Plot3D1->SetMouseAction(mode); };
    popMenMouse->Items()->Add(m);
    *it.Item = m;
  }

  // The plot fills the client area left beside the right-aligned panel. Its right-click menu
  // switches the mouse action.
  Plot3D1 = new TPlot3D(this);
  Plot3D1->SetName("Plot3D1");
  Plot3D1->SetParent(this);
  Plot3D1->SetAlign(TAlign::alClient);
  Plot3D1->SetCursor(crHandPoint);
  Plot3D1->SetPopupMenu(popMenMouse);
  Plot3D1->SetAutoCenter(true);
  Plot3D1->SetBoundBoxStyle(TBoundingBox::bbFaces);
  Plot3D1->SetCaptionX("X");
  Plot3D1->SetCaptionY("Y");
  Plot3D1->SetCaptionZ("Z");
  Plot3D1->SetColorBakGnd(clNavy);
  Plot3D1->SetColorFrame(clGray);
  Plot3D1->SetColorCubeFrame(0x404040);
  Plot3D1->SetColorCubeHidLin(0xB0B0B0);
  Plot3D1->SetColorCubeFaceLow(clSilver);
  Plot3D1->SetColorCubeFaceHigh(0xFEEEEE);
  Plot3D1->SetColorXCoords(clWhite);
  Plot3D1->SetColorYCoords(clYellow);
  Plot3D1->SetColorZCoords(clFuchsia);
  Plot3D1->SetColorMesh(clMaroon);
  Plot3D1->SetColorHigh(clYellow);
  Plot3D1->SetColorMid(clWhite);
  Plot3D1->SetColorLow(clFuchsia);
  // The colour band from −1 to 14 is 15 units wide. It matches ScrBarColorHigh's starting position
  // of 140, which gives a high of 14.0 and a low of −1.0.
  Plot3D1->SetColorScaleHigh(14);
  Plot3D1->SetColorScaleLow(-1);
  Plot3D1->SetColorCodingMode(TColorCodingMode::ccmTwoColors);
  Plot3D1->SetColorCodeAvg(false);
  Plot3D1->SetColorScheme(TColorScheme::csBWG);
  Plot3D1->SetDecPlaceX(1);
  Plot3D1->SetDecPlaceY(0);
  Plot3D1->SetDecPlaceZ(2);
  Plot3D1->SetFrameStyle(TFrameStyle::fsLowered);
  Plot3D1->SetLabDistX(40);
  Plot3D1->SetLabDistY(40);
  Plot3D1->SetLabDistZ(20);
  Plot3D1->SetMeshVisible(true);
  Plot3D1->SetMeshKind(TMeshKind::mkMesh);
  Plot3D1->SetMagnification(1);
  Plot3D1->SetMouseAction(TMouseActMode::maRotate);
  Plot3D1->SetMinTickX(3);
  Plot3D1->SetMinTickY(3);
  Plot3D1->SetMinTickZ(3);
  // The X and Y range sides are set explicitly here, and Z spans −7 .. 15. ShowCellCursorAtCentre
  // scales heights from that Z range.
  Plot3D1->SetRangeXLow(-1.2);
  Plot3D1->SetRangeXHigh(1.2);
  Plot3D1->SetRangeYLow(-1);
  Plot3D1->SetRangeYHigh(120);
  Plot3D1->SetRangeZLow(-7);
  Plot3D1->SetRangeZHigh(15);
  Plot3D1->SetScaleFactX(1);
  Plot3D1->SetScaleFactY(1);
  Plot3D1->SetScaleFactZ(1);
  // These angles, 66 and 135, are the same as the starting positions of ScrBarAngleX and
  // ScrBarAngleZ.
  Plot3D1->SetViewAngleX(66);
  Plot3D1->SetViewAngleZ(135);
  Plot3D1->SetVisibleXCoords(true);
  Plot3D1->SetVisibleYCoords(true);
  Plot3D1->SetVisibleZCoords(true);
  // The four plot events forward to the form's methods: drawing text after the render, following
  // the mouse view, colouring the cell cursor and tracking the cell under the mouse.
  Plot3D1->OnDataRendered = [this](TObject* s, TCanvas* c) { Plot3D1DataRendered(s, c); };
  Plot3D1->OnMouseAction = [this](TObject* s, int32_t& cx, int32_t& cy, double& rx, double& rz, double& mag,
                                  TShiftState sh) { Plot3D1MouseAction(s, cx, cy, rx, rz, mag, sh); };
  Plot3D1->OnBeforeRenderPolygon = [this](TObject* s, TCanvas* c, bool& h, int32_t x, int32_t y, TQuad q,
                                          TColor& col) { Plot3D1BeforeRenderPolygon(s, c, h, x, y, q, col); };
  Plot3D1->OnMouseMoveOverPlot = [this](TObject* s, bool over, TShiftState sh, int32_t x, int32_t y) {
    Plot3D1MouseMoveOverPlot(s, over, sh, x, y);
  };

  // The panel, top to bottom.
  TWinControl* p = Panel1;
  // Each bar sits beside its read-out. The angle bars run 0 .. 360. The magnification bar runs 0
  // .. 200 in hundredths, so its starting position of 100 shows 1.000.
  ScrBarAngleX = MakeBar(this, p, 150, 14, 135, 0, 360, 66);
  NLabX = MakeNumLab(this, p, 8, 10, 135, "Angle X:", 2, 66);
  ScrBarAngleZ = MakeBar(this, p, 150, 40, 135, 0, 360, 135);
  NLabZ = MakeNumLab(this, p, 8, 36, 135, "Angle Z:", 2, 135);
  ScrBarMagnif = MakeBar(this, p, 150, 66, 135, 0, 200, 100);
  NLabMag = MakeNumLab(this, p, 8, 62, 135, "Magnif.", 3, 1);
  MakeLabel(this, p, 8, 92, "Scale X, Y, Z");
  // The scale bars run 20 .. 200 in hundredths, which gives factors from 0.2 to 2.0. Position 100
  // is factor 1.
  ScrBarSclX = MakeBar(this, p, 8, 110, 88, 20, 200, 100);
  ScrBarSclY = MakeBar(this, p, 102, 110, 88, 20, 200, 100);
  ScrBarSclZ = MakeBar(this, p, 196, 110, 88, 20, 200, 100);

  RGFrameMode = new TRadioGroup(this);
  RGFrameMode->SetParent(p);
  RGFrameMode->SetBounds(8, 136, 135, 82);
  RGFrameMode->SetCaption(" Frame Mode ");
  RGFrameMode->Items()->Add("No Frame");
  RGFrameMode->Items()->Add("Wire Frame");
  RGFrameMode->Items()->Add("Cube Faces");
  // Item 2, "Cube Faces", matches the bbFaces style the plot was given above.
  RGFrameMode->SetItemIndex(2);

  // The cell read-outs show whole numbers. Plot3D1MouseMoveOverPlot fills or blanks them.
  CBoxGridCursor = MakeCheck(this, p, 152, 140, "Cell Cursor", false);
  NLabCellX = MakeNumLab(this, p, 152, 162, 132, "Cell X", 0, 0);
  NLabCellY = MakeNumLab(this, p, 152, 188, 132, "Cell Y", 0, 0);

  // The colour selectors are wide enough for the longest name of their 20 colours: the
  // surface and mesh selectors under their headings, each heading with its check box
  // beside it; the coordinate selectors with their check boxes beside them.
  MakeLabel(this, p, 8, 228, "Surface Colors");
  CBox3colmod = MakeCheck(this, p, 152, 226, "3 Color Model", false);
  MakeLabel(this, p, 8, 250, "high");
  CSelHigh = MakeColSel(this, p, 40, 246, 132, clYellow);
  LblColMid = MakeLabel(this, p, 8, 276, "mid");
  CselMid = MakeColSel(this, p, 40, 272, 132, clWhite);
  MakeLabel(this, p, 8, 302, "low");
  CSelLow = MakeColSel(this, p, 40, 298, 132, clFuchsia);
  MakeLabel(this, p, 8, 328, "Mesh Color");
  CBoxMesh = MakeCheck(this, p, 152, 326, "Mesh Visible", true);
  CSelGrid = MakeColSel(this, p, 40, 346, 132, clMaroon);
  MakeLabel(this, p, 8, 378, "Color Range");
  // The bar runs 0 .. 200 in tenths. Its starting position of 140 is the high bound of 14.0 set on
  // the plot above.
  ScrBarColorHigh = MakeBar(this, p, 8, 396, 276, 0, 200, 140);

  MakeLabel(this, p, 8, 424, "Colors of Coordinates");
  MakeLabel(this, p, 8, 446, "X");
  ColSelX = MakeColSel(this, p, 24, 442, 132, clWhite);
  MakeLabel(this, p, 8, 472, "Y");
  ColSelY = MakeColSel(this, p, 24, 468, 132, clYellow);
  MakeLabel(this, p, 8, 498, "Z");
  ColSelZ = MakeColSel(this, p, 24, 494, 132, clFuchsia);
  CBoxXCoords = MakeCheck(this, p, 164, 446, "X-Coords Visible", true);
  CBoxYCoords = MakeCheck(this, p, 164, 472, "Y-Coords Visible", true);
  CBoxZcoords = MakeCheck(this, p, 164, 498, "Z-Coords Visible", true);
  // The coordinate check boxes are narrowed from the helper's 130 pixels to 120.
  for (TCheckBox* c : {CBoxXCoords, CBoxYCoords, CBoxZcoords}) c->SetWidth(120);

  SBReset = new TSpeedButton(this);
  SBReset->SetParent(p);
  SBReset->SetBounds(8, 560, 100, 30);
  SBReset->SetCaption("Reset");
  SBReset->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkReset).get());
  BButExit = new TBitBtn(this);
  BButExit->SetParent(p);
  BButExit->SetBounds(184, 560, 100, 30);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  const struct {
    TComponent* C;
    const char* Name;
  } names[] = {{ScrBarAngleX, "ScrBarAngleX"}, {NLabX, "NLabX"}, {ScrBarAngleZ, "ScrBarAngleZ"}, {NLabZ, "NLabZ"},
               {ScrBarMagnif, "ScrBarMagnif"}, {NLabMag, "NLabMag"}, {ScrBarSclX, "ScrBarSclX"},
               {ScrBarSclY, "ScrBarSclY"}, {ScrBarSclZ, "ScrBarSclZ"}, {RGFrameMode, "RGFrameMode"},
               {CBoxGridCursor, "CBoxGridCursor"}, {NLabCellX, "NLabCellX"}, {NLabCellY, "NLabCellY"},
               {CSelHigh, "CSelHigh"}, {CselMid, "CselMid"}, {LblColMid, "LblColMid"}, {CSelLow, "CSelLow"},
               {CSelGrid, "CSelGrid"}, {CBoxMesh, "CBoxMesh"}, {CBox3colmod, "CBox3colmod"},
               {ScrBarColorHigh, "ScrBarColorHigh"}, {ColSelX, "ColSelX"}, {ColSelY, "ColSelY"},
               {ColSelZ, "ColSelZ"}, {CBoxXCoords, "CBoxXCoords"}, {CBoxYCoords, "CBoxYCoords"},
               {CBoxZcoords, "CBoxZcoords"}, {SBReset, "SBReset"}, {BButExit, "BButExit"}};
  // Names are set after construction because the helpers create every control unnamed.
  for (const auto& n : names) n.C->SetName(n.Name);

  // The "mid" selector and its label start disabled, the selector in the button face.
  LblColMid->SetEnabled(false);
  CselMid->SetEnabled(false);
  CselMid->SetColor(clBtnFace);

  // Handlers are attached only after every bar, selector and box has its starting value. Setting
  // those values above therefore never reaches the plot through these methods.
  ScrBarAngleX->OnChange = [this](TObject* s) { ScrBarAngleXChange(s); };
  ScrBarAngleZ->OnChange = [this](TObject* s) { ScrBarAngleZChange(s); };
  ScrBarMagnif->OnChange = [this](TObject* s) { ScrBarMagnifChange(s); };
  ScrBarSclX->OnChange = [this](TObject* s) { ScrBarSclXChange(s); };
  ScrBarSclY->OnChange = [this](TObject* s) { ScrBarSclYChange(s); };
  ScrBarSclZ->OnChange = [this](TObject* s) { ScrBarSclZChange(s); };
  ScrBarColorHigh->OnChange = [this](TObject* s) { ScrBarColorHighChange(s); };
  CSelHigh->OnChange = [this](TObject* s) { CSelHighChange(s); };
  CSelLow->OnChange = [this](TObject* s) { CSelLowChange(s); };
  CselMid->OnChange = [this](TObject* s) { CselMidChange(s); };
  CSelGrid->OnChange = [this](TObject* s) { CSelGridChange(s); };
  ColSelX->OnChange = [this](TObject* s) { ColSelXChange(s); };
  ColSelY->OnChange = [this](TObject* s) { ColSelYChange(s); };
  ColSelZ->OnChange = [this](TObject* s) { ColSelZChange(s); };
  CBoxMesh->OnClick = [this](TObject* s) { CBoxMeshClick(s); };
  // All three coordinate boxes share one handler. It re-reads all three, so any click pushes the
  // full set of visibilities to the plot.
  CBoxXCoords->OnClick = [this](TObject* s) { CBoxZcoordsClick(s); };
  CBoxYCoords->OnClick = [this](TObject* s) { CBoxZcoordsClick(s); };
  CBoxZcoords->OnClick = [this](TObject* s) { CBoxZcoordsClick(s); };
  CBox3colmod->OnClick = [this](TObject* s) { CBox3colmodClick(s); };
  RGFrameMode->OnClick = [this](TObject* s) { RGFrameModeClick(s); };
  SBReset->OnClick = [this](TObject* s) { SBResetClick(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  // The panel whole beside a plot of some room.
  demos::SetSmallestSize(this, Panel1->Width() + demos::kChartRoom,
                         std::max(demos::ContentExtent(Panel1).cy, demos::kChartRoom));
  OnShow = [this](TObject* s) { FormShow(s); };
  LoadedAll(this);
}

void TForm1::FormShow(TObject*) {
  // The matrix is indexed from 1. Each showing of the form rewrites all 1600 nodes from
  // SurfaceValue.
  Plot3D1->GridMat()->Resize(40, 40);
  for (int32_t i = 1; i <= 40; ++i)
    for (int32_t j = 1; j <= 40; ++j) Plot3D1->GridMat()->SetVal(i, j, SurfaceValue(i, j));
  // No repaint here: the surface is drawn at the form's first paint.
}

void TForm1::ScrBarAngleXChange(TObject*) {
  // The guard is set while ShowView or Reset moves the bar to follow the plot. Without it, a
  // mouse-set angle of 66.4 would come back as the bar's rounded 66 and the view would snap.
  if (FFollowingPlot) return;
  Plot3D1->SetViewAngleX(ScrBarAngleX->Position());
  NLabX->SetLabValue(ScrBarAngleX->Position());
}

void TForm1::ScrBarAngleZChange(TObject*) {
  if (FFollowingPlot) return;
  Plot3D1->SetViewAngleZ(ScrBarAngleZ->Position());
  NLabZ->SetLabValue(ScrBarAngleZ->Position());
}

void TForm1::ScrBarMagnifChange(TObject*) {
  // The label shows the value asked for; the plot clamps it to 0.1 .. 5.
  if (FFollowingPlot) return;
  // Position 250 cannot occur because the bar ends at 200, which gives 2.0. Position 5 gives 0.05.
  Plot3D1->SetMagnification(ScrBarMagnif->Position() / 100.0);
  NLabMag->SetLabValue(ScrBarMagnif->Position() / 100.0);
}

void TForm1::ScrBarSclXChange(TObject*) {
  // Position 20 gives a factor of 0.2 and position 200 gives 2.0. Like the angle bars, these skip
  // the plot while following it.
  if (!FFollowingPlot) Plot3D1->SetScaleFactX(ScrBarSclX->Position() / 100.0);
}
void TForm1::ScrBarSclYChange(TObject*) {
  if (!FFollowingPlot) Plot3D1->SetScaleFactY(ScrBarSclY->Position() / 100.0);
}
void TForm1::ScrBarSclZChange(TObject*) {
  if (!FFollowingPlot) Plot3D1->SetScaleFactZ(ScrBarSclZ->Position() / 100.0);
}

void TForm1::ScrBarColorHighChange(TObject*) {
  // A band 15 units wide ending at position / 10.  The plot refuses a high bound that is
  // not above its low bound (and a low one not below the high one), so the bound that
  // stays valid against the other's current value is written first.
  const double high = ScrBarColorHigh->Position() / 10.0;
  const double low = high - 15.0;
  // From position 140 to 50: the new high of 5 is above the current low of −1, so high is written
  // first and the low then drops to −10. From 200 to 0: the new high of 0 is not above the current
  // low of 5, so the low goes to −15 first, below the current high of 20, and the high then drops
  // to 0.
  if (high > Plot3D1->ColorScaleLow()) {
    Plot3D1->SetColorScaleHigh(high);
    Plot3D1->SetColorScaleLow(low);
  } else {
    Plot3D1->SetColorScaleLow(low);
    Plot3D1->SetColorScaleHigh(high);
  }
}

// Each colour selector writes its choice straight to the matching plot colour. No guard is needed,
// because nothing moves the selectors from code.
void TForm1::CSelHighChange(TObject*) { Plot3D1->SetColorHigh(CSelHigh->SelColor()); }
void TForm1::CSelLowChange(TObject*) { Plot3D1->SetColorLow(CSelLow->SelColor()); }
void TForm1::CselMidChange(TObject*) { Plot3D1->SetColorMid(CselMid->SelColor()); }
void TForm1::CSelGridChange(TObject*) { Plot3D1->SetColorMesh(CSelGrid->SelColor()); }
void TForm1::ColSelXChange(TObject*) { Plot3D1->SetColorXCoords(ColSelX->SelColor()); }
void TForm1::ColSelYChange(TObject*) { Plot3D1->SetColorYCoords(ColSelY->SelColor()); }
void TForm1::ColSelZChange(TObject*) { Plot3D1->SetColorZCoords(ColSelZ->SelColor()); }
void TForm1::CBoxMeshClick(TObject*) { Plot3D1->SetMeshVisible(CBoxMesh->Checked()); }

// All three visibilities are re-read on every click, whichever box the click came from.
void TForm1::CBoxZcoordsClick(TObject*) {
  Plot3D1->SetVisibleXCoords(CBoxXCoords->Checked());
  Plot3D1->SetVisibleYCoords(CBoxYCoords->Checked());
  Plot3D1->SetVisibleZCoords(CBoxZcoords->Checked());
}

void TForm1::CBox3colmodClick(TObject*) {
  // Three-colour mode enables the mid selector and label and turns the selector's background
  // white. Leaving the mode disables them and shows the button face again. The selected mid colour
  // itself is not changed.
  if (CBox3colmod->Checked()) {
    Plot3D1->SetColorCodingMode(TColorCodingMode::ccmThreeColors);
    LblColMid->SetEnabled(true);
    CselMid->SetColor(clWhite);
    CselMid->SetEnabled(true);
  } else {
    Plot3D1->SetColorCodingMode(TColorCodingMode::ccmTwoColors);
    LblColMid->SetEnabled(false);
    CselMid->SetColor(clBtnFace);
    CselMid->SetEnabled(false);
  }
}

void TForm1::RGFrameModeClick(TObject*) {
  // Painting is held off while up to three plot properties change, and is allowed again once they
  // are all set. An item index outside 0 .. 2 changes nothing.
  Plot3D1->SetSuppressPaint(true);
  switch (RGFrameMode->ItemIndex()) {
    case 0:
      Plot3D1->SetBoundBoxStyle(TBoundingBox::bbNone);
      break;
    case 1:
      // The wire frame uses a light frame colour with darker hidden lines. The faces case below
      // uses the reverse, which matches the constructor's settings.
      Plot3D1->SetColorCubeFrame(0xE0E0E0);
      Plot3D1->SetColorCubeHidLin(0x505050);
      Plot3D1->SetBoundBoxStyle(TBoundingBox::bbFrame);
      break;
    case 2:
      Plot3D1->SetColorCubeFrame(0x404040);
      Plot3D1->SetColorCubeHidLin(0xB0B0B0);
      Plot3D1->SetBoundBoxStyle(TBoundingBox::bbFaces);
      break;
    default:
      break;
  }
  Plot3D1->SetSuppressPaint(false);
}

void TForm1::SBResetClick(TObject*) {
  // After the reset the read-outs and angle and magnification bars are synced through ShowView.
  // The scale bars are then moved to the plot's factors, rounded to hundredths.
  Plot3D1->ResetView();
  ShowView(Plot3D1->ViewAngleX(), Plot3D1->ViewAngleZ(), Plot3D1->Magnification());
  // FFollowingPlot is held true for the rest of this method, so the three scale-bar handlers skip
  // writing the rounded values back to the plot.
  const TRollback following(FFollowingPlot, true);
  ScrBarSclX->SetPosition(static_cast<int32_t>(std::lround(Plot3D1->ScaleFactX() * 100)));
  ScrBarSclY->SetPosition(static_cast<int32_t>(std::lround(Plot3D1->ScaleFactY() * 100)));
  ScrBarSclZ->SetPosition(static_cast<int32_t>(std::lround(Plot3D1->ScaleFactZ() * 100)));
}

void TForm1::ShowView(double AngleX, double AngleZ, double Magnification) {
  NLabX->SetLabValue(AngleX);
  NLabZ->SetLabValue(AngleZ);
  NLabMag->SetLabValue(Magnification);
  // The bars stand at the whole degrees and hundredths nearest to the view; moving them
  // here leaves the plot as it is.
  const TRollback following(FFollowingPlot, true);
  auto place = [](TScrollBar* Bar, double Value) {
    // Non-finite values leave the bar where it is. Finite values are clamped to the bar's range
    // and rounded: an angle of 66.6 goes to 67, −10 goes to 0, and a magnification of 2.5 (250)
    // goes to 200.
    if (std::isfinite(Value))
      Bar->SetPosition(static_cast<int32_t>(std::lround(std::clamp(Value, double(Bar->Min()), double(Bar->Max())))));
  };
  place(ScrBarAngleX, AngleX);
  place(ScrBarAngleZ, AngleZ);
  place(ScrBarMagnif, Magnification * 100);
}

void TForm1::BButExitClick(TObject*) { Close(); }

void TForm1::Plot3D1MouseAction(TObject*, int32_t&, int32_t&, double& RotXAngle, double& RotZAngle,
                                double& Magnification, TShiftState) {
  // The plot passes the view as it stands after the mouse step. The references are only read here,
  // never changed.
  ShowView(RotXAngle, RotZAngle, Magnification);
}

void TForm1::Plot3D1MouseMoveOverPlot(TObject*, bool OverPlot, TShiftState, int32_t MouseCellX,
                                      int32_t MouseCellY) {
  // The last reported cell is kept even when the mouse leaves the plot, because
  // Plot3D1BeforeRenderPolygon compares every polygon against it.
  FCellX = MouseCellX;
  FCellY = MouseCellY;
  if (OverPlot) {
    NLabCellX->SetEmpty(false);
    NLabCellY->SetEmpty(false);
    NLabCellX->SetLabValue(MouseCellX);
    NLabCellY->SetLabValue(MouseCellY);
  } else {
    NLabCellX->SetEmpty(true);
    NLabCellY->SetEmpty(true);
  }
  // The repaint makes the cell cursor follow the mouse at once when "Cell Cursor" is checked.
  Plot3D1->Repaint();
}

void TForm1::Plot3D1BeforeRenderPolygon(TObject*, TCanvas*, bool&, int32_t CellX, int32_t CellY, TQuad,
                                        TColor& color) {
  // This runs before each polygon is drawn. Every cell sharing the mouse cell's column or row is
  // drawn blue, so the cursor is a cross: over cell (20, 20), every cell with X = 20 or Y = 20
  // turns blue.
  if (CBoxGridCursor->Checked() && (CellX == FCellX || CellY == FCellY)) color = clBlue;
}

void TForm1::Plot3D1DataRendered(TObject*, TCanvas* Canvas) {
  // A clear brush keeps the plot visible behind the text.
  Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
  Canvas->Font()->SetColor(clWhite);
  Canvas->TextOut(50, 50, "This is a text drawn in the OnDataRendered event");
}

void ShowCellCursorAtCentre(TForm1* Form) {
  // The box is checked before any other step, so it stays checked even when the grid is too small
  // below.
  Form->CBoxGridCursor->SetChecked(true);
  TPlot3D* plot = Form->Plot3D1;
  const TMatrix* m = plot->GridMat();
  const int32_t nc = m->NrOfColumns(), nr = m->NrOfRows();
  // Corners 20 and 21 must exist in both directions. A smaller grid leaves the mouse where it is.
  if (nc < 21 || nr < 21) return;
  // The screen position of the centre of cell (20, 20): the mean of its four corners,
  // projected as the plot projects them.
  const double dx = 300.0 / (nc - 1), dy = 300.0 / (nr - 1);
  // Heights map the Z range onto −150 .. 150. For −7 .. 15, zf = 300 / 22 ≈ 13.64 and zo ≈ −54.5,
  // so −7 maps to −150 and 15 to 150.
  const double zf = 300.0 / (plot->RangeZHigh() - plot->RangeZLow()), zo = -150.0 - plot->RangeZLow() * zf;
  double sx = 0, sy = 0;
  for (const auto& [i, j] : {std::pair{20, 20}, {21, 20}, {21, 21}, {20, 21}}) {
    // Indices are centred on the grid. For nc = 40, i = 20 gives −0.5·dx and i = 21 gives +0.5·dx,
    // so the four corners surround the middle.
    const double x = dx * (i - nc / 2.0 - 0.5) * plot->ScaleFactX();
    const double y = dy * (j - nr / 2.0 - 0.5) * plot->ScaleFactY();
    const double z = (m->Elem(i, j) * zf + zo) * plot->ScaleFactZ();
    // Only the first two rows of the rotation matrix are used, because only the screen x and y are
    // needed. Depth is dropped.
    sx += (plot->RotMat(1, 1) * x + plot->RotMat(1, 2) * y + plot->RotMat(1, 3) * z) * plot->ViewScale();
    sy += (plot->RotMat(2, 1) * x + plot->RotMat(2, 2) * y + plot->RotMat(2, 3) * z) * plot->ViewScale();
  }
  // The sums are divided by 4 to get the mean of the corners, then offset by the plot's centre.
  // The synthetic MouseMove makes the plot report the cell just as a real mouse move would.
  plot->MouseMove(TShiftState(), static_cast<int32_t>(std::lround(sx / 4 + plot->CentX())),
                  static_cast<int32_t>(std::lround(sy / 4 + plot->CentY())));
}

}  // namespace qyr::nobrek
