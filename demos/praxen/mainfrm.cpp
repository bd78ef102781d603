// praxen's main form.
#include "demos/praxen/mainfrm.h"

#include <array>
#include <cmath>

#include "base/QYR_qyrcolors.h"
#include "chart/QYR_ColorScale.h"
#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_ProgBar.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace qyr::praxen {

namespace {

// The eleven colours of "Rainbow" and "Spectrum".
constexpr std::array<TColor, 11> kRainbow = {0x400020, 0x800060, 0xEF1200, 0xF56E00, 0xFFF400, 0x00FF18,
                                             0x00F6FF, 0x00C1FF, 0x0013FF, 0x00008D, 0x000040};
// Two entries, black to white, interpolated like the eleven-colour palettes.
constexpr std::array<TColor, 2> kGray = {0x000000, 0xFFFFFF};
// Eleven entries, like the other geographic palette and the rainbow.
constexpr std::array<TColor, 11> kGeo1 = {0xDED2BD, 0x639F63, 0x89BA88, 0xA7CFAD, 0xC5E5D2, 0xCBF1F5,
                                          0x96CEEA, 0x6CAED8, 0x3586BD, 0x426594, 0xF0FAFC};
constexpr std::array<TColor, 11> kGeo2 = {0xDFAE7F, 0xDEB68C, 0xE3BE9B, 0xE2C9AD, 0xDCCCBB, 0x90BBAC,
                                          0x99C9C6, 0xA4D7DA, 0xA1C8DA, 0x9AB6C5, 0x96ACC8};

// The pivot resolutions of the "Pivot Resolution" items.
constexpr std::array<int32_t, 8> kResolutions = {10, 20, 50, 100, 200, 500, 1000, 2000};

// The items are added in the order given, so their indices match the switch cases in the click
// handlers. Index then selects one of them.
TRadioGroup* MakeGroup(TForm1* f, TWinControl* Parent, const char* Name, const char* Caption, TRect R,
                       std::initializer_list<const char*> Items, int32_t Index) {
  auto* g = demos::Place<TRadioGroup>(f, Parent, Name, R);
  g->SetCaption(Caption);
  for (const char* s : Items) g->Items()->Add(s);
  g->SetItemIndex(Index);
  return g;
}

// The value area fills the rest of the rectangle. For NLabIsoDist, 358 - 158 = 200 wide with a
// left space of 80 leaves 200 - 80 - 1 = 119.
TNumLab* MakeNumLab(TForm1* f, TWinControl* Parent, const char* Name, const char* Text, TRect R, int32_t LeftSpace,
                    double Value) {
  auto* n = demos::Place<TNumLab>(f, Parent, Name, R);
  n->SetLeftText(Text);
  n->SetLeftSpace(LeftSpace);
  n->SetLabWidth(R.Right - R.Left - LeftSpace - 1);  // the frame's right edge on the last column
  n->SetDisplayType(TDisplay::dtFixP);
  n->SetPrecision(2);
  n->SetFrameStyle(TFrameStyle::fsLowered);
  n->SetLabValue(Value);
  return n;
}

// SetParams takes the position first, then the minimum and maximum.
TScrollBar* MakeBar(TForm1* f, TWinControl* Parent, const char* Name, TRect R, int32_t Pos, int32_t Min, int32_t Max) {
  auto* b = demos::Place<TScrollBar>(f, Parent, Name, R);
  b->SetParams(Pos, Min, Max);
  return b;
}

}  // namespace

// Index follows the order of the RGFunction items. Any other index gives a flat zero surface.
// Worked values: case 1 at the origin gives 10, and at x = y = 5 gives 10*exp(-5), about 0.07.
// Case 3 at (2, 4) gives 8 - 5 = 3.
double FunctionValue(int32_t Index, double x, double y) {
  switch (Index) {
    case 0:
      return x * y;
    case 1:
      return 10 * std::exp(-0.1 * (x * x + y * y));
    case 2:
      return 10 * std::sin(0.85 * x) * std::cos(0.8 * y);
    case 3:
      return x * y - 5 * std::exp(-0.01 * ((x - 2) * (x - 2) + (y - 4) * (y - 4)));
    default:
      return 0;
  }
}

// The top panel, then the right panel, then the plot are created in turn; the plot's client
// alignment lets it fill whatever the two aligned panels leave.
TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Application of TContourPlot");
  SetWidth(750);
  SetHeight(600);
  Constraints()->SetMinWidth(750);
  Constraints()->SetMinHeight(600);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  // The settings above the plot.
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetHeight(169);
  Panel1->SetCaption("");
  TWinControl* p = Panel1;
  // The item order matches the cases in RGMouseActionClick: pan, zoom to window, zoom by dragging,
  // drag crosshair.
  RGMouseAction = MakeGroup(this, p, "RGMouseAction", "Mouse Action", TRect(6, 4, 152, 110),
                            {"Pan", "Zoom to Window", "Zoom by Dragging", "Drag Crosshair"}, 0);
  SpeedButton1 = new TSpeedButton(this);
  SpeedButton1->SetName("SpeedButton1");
  SpeedButton1->SetParent(p);
  SpeedButton1->SetBounds(6, 116, 146, 24);
  SpeedButton1->SetCaption("Zoom 1:1");
  // Index 2 matches cpmColorSurface, set on the plot below. RadioGroup1Click casts the index
  // straight to TContourPlotMode, so the items must stay in the enum's order.
  RadioGroup1 = MakeGroup(this, p, "RadioGroup1", "Plot Type", TRect(158, 4, 300, 110),
                          {"Dots", "Monochrome Dots", "Color Surface"}, 2);
  RGPivotNum = MakeGroup(this, p, "RGPivotNum", "Pivot Resolution", TRect(306, 4, 480, 110),
                         {"10", "20", "50", "100", "200", "500", "1000", "2000"}, 2);
  RGPivotNum->SetColumns(3);
  // Index 4 is "Spectrum", which RGColorMapClick applies near the end of the constructor.
  RGColorMap = MakeGroup(this, p, "RGColorMap", "Color Map", TRect(486, 4, 574, 110),
                         {"Gray", "Geo 1", "Geo 2", "Rainbow", "Spectrum"}, 4);
  RGFunction = MakeGroup(this, p, "RGFunction", "Function", TRect(578, 4, 742, 110),
                         {"Saddle", "Gaussian Peak", "Sin/Cos Pattern", "Saddle+Gauss"}, 0);
  BButExit = new TBitBtn(this);
  BButExit->SetName("BButExit");
  BButExit->SetParent(p);
  BButExit->SetBounds(662, 113, 80, 28);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());
  // The iso distance controls start hidden because the start plot type is the colour surface, for
  // which RadioGroup1Click hides them too.
  NLabIsoDist = MakeNumLab(this, p, "NLabIsoDist", "Iso Distance", TRect(158, 117, 358, 139), 80, 0.5);
  NLabIsoDist->SetVisible(false);
  // Position 50 over 100 gives the 0.5 shown by the label and set on the plot. The bar's range of
  // 10 to 500 covers distances from 0.1 to 5.
  SBarIsoDist = MakeBar(this, p, "SBarIsoDist", TRect(366, 120, 572, 137), 50, 10, 500);
  SBarIsoDist->SetVisible(false);
  // The range of 0 to 100 matches the percentage that CP1Progress passes in.
  PBar1 = new TProgBar(this);
  PBar1->SetName("PBar1");
  PBar1->SetParent(p);
  PBar1->SetBounds(6, 145, 736, 18);
  PBar1->SetRange(0, 100);
  PBar1->SetPBarValue(10);
  PBar1->SetDirection(TDirection::dirRightward);
  PBar1->SetColorMin(clBlue);
  PBar1->SetColorMax(clRed);
  PBar1->SetColorGrad(true);
  PBar1->SetShowValue(false);
  PBar1->SetOuterFrameStyle(TFrameStyle::fsLowered);
  PBar1->SetMarginLeft(4);
  PBar1->SetMarginRight(4);
  PBar1->SetMarginTop(4);
  PBar1->SetMarginBottom(4);

  // The colour scale with the iso bounds above and below it.
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(TAlign::alRight);
  Panel2->SetWidth(150);
  Panel2->SetCaption("");
  TWinControl* r = Panel2;
  // The lower controls are placed from the panel's height at construction. Their bottom anchors
  // keep them at the panel's foot when the form is resized.
  const int32_t rh = Panel2->ClientHeight();
  NLabHighCol = MakeNumLab(this, r, "NLabHighCol", "Iso High", TRect(4, 6, 146, 28), 56, 10);
  // Position 100 over 10 gives the iso high of 10 set on the plot. The bar's range of -200 to 200
  // covers -20 to 20.
  SBarIsoHigh = MakeBar(this, r, "SBarIsoHigh", TRect(4, 32, 146, 49), 100, -200, 200);
  ColScl = new TColorScale(this);
  ColScl->SetName("ColScl");
  ColScl->SetParent(r);
  // Starting at 54 with height rh - 108 leaves 54 pixels below the scale, where the start bar and
  // the low label sit.
  ColScl->SetBounds(2, 54, 146, rh - 108);
  ColScl->SetAnchors(TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akBottom});
  // The scale's colour and range bounds of -10 and 10 match the plot's iso low and high below.
  ColScl->SetColorLow(-10);
  ColScl->SetColorHigh(10);
  ColScl->SetScaleRangeLow(-10);
  ColScl->SetScaleRangeHigh(10);
  ColScl->SetExtendColors(true);
  ColScl->SetFramedColorScale(true);
  {
    TCrossHair* ch = ColScl->CrossHair();
    ch->SetCrossHColor(clRed);
    ch->SetCrossHLineType(TPenStyle::psDot);
    ch->SetCrossHMode(TCrossHMode::chBoth);
  }
  ColScl->SetMouseAction(TMouseActMode::maNone);
  // Position -100 over 10 gives the iso low of -10 set on the plot.
  SBarIsoStart = MakeBar(this, r, "SBarIsoStart", TRect(4, rh - 50, 146, rh - 33), -100, -200, 200);
  SBarIsoStart->SetAnchors(TAnchors{TAnchorKind::akLeft, TAnchorKind::akBottom});
  NLabLowCol = MakeNumLab(this, r, "NLabLowCol", "Iso Low", TRect(4, rh - 28, 146, rh - 6), 56, -10);
  NLabLowCol->SetAnchors(TAnchors{TAnchorKind::akLeft, TAnchorKind::akBottom});

  // The plot fills the rest; its pivot grid is laid out for this size.
  CP1 = new TContourPlot(this);
  CP1->SetName("CP1");
  CP1->SetParent(this);
  CP1->SetBounds(0, Panel1->Height(), ClientWidth() - Panel2->Width(), ClientHeight() - Panel1->Height());
  CP1->SetAlign(TAlign::alClient);
  CP1->SetCaption("Contour Plot");
  CP1->SetChartColor(clWhite);
  CP1->SetChartFrameColor(clBlack);
  {
    TCrossHair* ch = CP1->CrossHair();
    ch->SetCrossHColor(clSilver);
    ch->SetCrossHLineType(TPenStyle::psDot);
    ch->SetCrossHMode(TCrossHMode::chOff);
  }
  CP1->SetIsoLow(-10);
  CP1->SetIsoHigh(10);
  CP1->SetIsoDist(0.5);
  CP1->SetAttachedColorScale(ColScl);
  CP1->SetMarginLeft(40);
  CP1->SetMarginRight(16);
  CP1->SetMarginTop(25);
  CP1->SetMarginBottom(28);
  CP1->SetMouseAction(TMouseActMode::maPan);
  CP1->SetNumPivotsX(12);
  CP1->SetNumPivotsY(8);
  CP1->SetPivotResolution(60);
  CP1->SetRange(-5.2, -5.2, 20, 5.2);
  CP1->ScaleX()->SetMinTicks(3);
  CP1->ScaleY()->SetMinTicks(3);
  CP1->ScaleX()->SetDecPlaces(-2);
  CP1->ScaleY()->SetDecPlaces(-2);
  CP1->SetWindColor(0xC0DCC0);
  CP1->SetPlotMode(TContourPlotMode::cpmColorSurface);
  CP1->SetShadowStyle(TShadowStyle::ssBox);
  CP1->SetShadowWidth(1);
  // The palette of the design ("Spectrum"), shown by the colour scale as well.
  RGColorMapClick(nullptr);

  // The plot calls this for each point it needs a value for. The handler fills only z and leaves
  // the last argument alone.
  CP1->OnEstimateZVal = [this](TObject* s, double x, double y, int32_t i, int32_t j, double& z, uint8_t& m) {
    CP1EstimateZVal(s, x, y, i, j, z, m);
  };
  CP1->OnProgress = [this](TObject* s, int32_t pc) { CP1Progress(s, pc); };
  RGMouseAction->OnClick = [this](TObject* o) { RGMouseActionClick(o); };
  SpeedButton1->OnClick = [this](TObject* o) { SpeedButton1Click(o); };
  BButExit->OnClick = [this](TObject* o) { BButExitClick(o); };
  RadioGroup1->OnClick = [this](TObject* o) { RadioGroup1Click(o); };
  RGPivotNum->OnClick = [this](TObject* o) { RGPivotNumClick(o); };
  RGColorMap->OnClick = [this](TObject* o) { RGColorMapClick(o); };
  RGFunction->OnClick = [this](TObject* o) { RGFunctionClick(o); };
  SBarIsoDist->OnChange = [this](TObject* o) { SBarIsoDistChange(o); };
  SBarIsoHigh->OnChange = [this](TObject* o) { SBarIsoHighChange(o); };
  SBarIsoStart->OnChange = [this](TObject* o) { SBarIsoStartChange(o); };
  OnShow = [this](TObject* o) { FormShow(o); };
  LoadedAll(this);
}

void TForm1::FormShow(TObject*) {
  ColScl->SetOrientation(TColScaleOrientation::csoVertical);
  ColScl->SetMarginBottom(16);
  ColScl->SetMarginTop(16);
  ColScl->SetMarginRight(105);
  ColScl->SetMarginLeft(16);
}

// The function index is read on each call, so changing the selected function only shows after a
// recalculation, which RGFunctionClick starts.
void TForm1::CP1EstimateZVal(TObject*, double x, double y, int32_t, int32_t, double& z, uint8_t&) {
  z = FunctionValue(RGFunction->ItemIndex(), x, y);
}

void TForm1::CP1Progress(TObject*, int32_t PercentDone) { PBar1->SetPBarValue(PercentDone); }

// Only indices 0 to 2 are acted on. Index 0 (dots) shows both the iso distance controls and the
// scale, index 1 (monochrome dots) shows the iso controls and hides the scale, and index 2 (colour
// surface) shows only the scale.
void TForm1::RadioGroup1Click(TObject*) {
  const int32_t k = RadioGroup1->ItemIndex();
  if (k < 0 || k > 2) return;
  CP1->SetPlotMode(static_cast<TContourPlotMode>(k));
  const bool isoVisible = k != 2;  // dots of either kind show iso levels
  const bool scaleVisible = k != 1;
  SBarIsoDist->SetVisible(isoVisible);
  NLabIsoDist->SetVisible(isoVisible);
  ColScl->SetVisible(scaleVisible);
}

// "Rainbow" and "Spectrum" share kRainbow and differ only in the first argument, 10 against 0. An
// index outside 0 to 4 leaves the palette as it was.
void TForm1::RGColorMapClick(TObject*) {
  TColorArray* a = CP1->ColorArray();
  switch (RGColorMap->ItemIndex()) {
    case 0:
      a->FillByInterpolation(10, kGray);
      break;
    case 1:
      a->FillByInterpolation(10, kGeo1);
      break;
    case 2:
      a->FillByInterpolation(10, kGeo2);
      break;
    case 3:
      a->FillByInterpolation(10, kRainbow);
      break;
    case 4:
      a->FillByInterpolation(0, kRainbow);
      break;
    default:
      break;
  }
}

void TForm1::RGPivotNumClick(TObject*) {
  const int32_t k = RGPivotNum->ItemIndex();
  // The index picks from kResolutions, so index 2 gives 50. An index outside 0 to 7, such as -1
  // with nothing selected, falls back to 10.
  CP1->SetPivotResolution(k >= 0 && k < static_cast<int32_t>(kResolutions.size()) ? kResolutions[k] : 10);
}

// Only the plot needs refreshing here, because CP1EstimateZVal reads the current function index
// itself.
void TForm1::RGFunctionClick(TObject*) { CP1->Recalculate(); }

// Both labels are read back from the plot, so they show the values it holds rather than the raw
// bar positions.
void TForm1::ShowIsoBounds() {
  NLabLowCol->SetLabValue(CP1->IsoLow());
  NLabHighCol->SetLabValue(CP1->IsoHigh());
}

// Positions are tenths, so -100 becomes an iso low of -10.0.
void TForm1::SBarIsoStartChange(TObject*) {
  CP1->SetIsoLow(SBarIsoStart->Position() / 10.0);
  ShowIsoBounds();
}

void TForm1::SBarIsoHighChange(TObject*) {
  CP1->SetIsoHigh(SBarIsoHigh->Position() / 10.0);
  ShowIsoBounds();
}

// Positions are hundredths, so 50 becomes 0.5. The label shows the value read back from the plot.
void TForm1::SBarIsoDistChange(TObject*) {
  CP1->SetIsoDist(SBarIsoDist->Position() / 100.0);
  NLabIsoDist->SetLabValue(CP1->IsoDist());
}

// "Zoom 1:1" resets the view to -5 to 5 on both axes.
void TForm1::SpeedButton1Click(TObject*) { CP1->SetRange(-5, -5, 5, 5); }

void TForm1::BButExitClick(TObject*) { Close(); }

void TForm1::RGMouseActionClick(TObject*) {
  // The crosshair is switched off first, so only the "Drag Crosshair" case leaves it on. An
  // unknown index leaves the mouse action unchanged but still turns the crosshair off.
  CP1->CrossHair()->SetCrossHMode(TCrossHMode::chOff);
  switch (RGMouseAction->ItemIndex()) {
    case 0:
      CP1->SetMouseAction(TMouseActMode::maPan);
      break;
    case 1:
      CP1->SetMouseAction(TMouseActMode::maZoomWindPos);
      break;
    case 2:
      CP1->SetMouseAction(TMouseActMode::maZoomDrag);
      break;
    case 3:
      CP1->CrossHair()->SetCrossHMode(TCrossHMode::chBoth);
      CP1->SetMouseAction(TMouseActMode::maDragCrossH);
      break;
    default:
      break;
  }
}

}  // namespace qyr::praxen
