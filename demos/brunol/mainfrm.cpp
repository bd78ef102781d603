// brunol's main form.
#include "demos/brunol/mainfrm.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/QYR_stringl.h"
#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "gui/QYR_NumLab.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

namespace qyr::brunol {

namespace {

// A bold label is used for each section heading of the side panel.
TLabel* MakeLabel(TForm1* f, TWinControl* Parent, int32_t X, int32_t Y, int32_t W, const std::string& Text, bool Bold) {
  auto* l = demos::Place<TLabel>(f, Parent, "", X, Y, W, 16);
  l->SetCaption(Text);
  if (Bold) l->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  return l;
}

TNumLab* MakeNumLab(TForm1* f, TWinControl* Parent, const char* Name, int32_t Y, const std::string& Text) {
  // Each read-out shows its value in fixed-point notation with two decimals.
  auto* n = demos::Place<TNumLab>(f, Parent, Name, 8, Y, 176, 22);
  n->SetLeftText(Text);
  n->SetLeftSpace(80);
  n->SetLabWidth(90);
  n->SetDisplayType(TDisplay::dtFixP);
  n->SetPrecision(2);
  return n;
}

TButton* MakeButton(TForm1* f, TWinControl* Parent, const char* Name, int32_t Y, const std::string& Text) {
  auto* b = demos::Place<TButton>(f, Parent, Name, 8, Y, 176, 25);
  b->SetCaption(Text);
  return b;
}

// 10^(dB / 20), with the natural logarithm of 10.
double FromDecibel(double dB) { return std::exp(dB / 20 * std::numbers::ln10); }

}  // namespace

// Builds the form in code: a right-aligned panel holds the read-outs and commands, and the
// client-aligned panel fills the rest with the Smith chart. The event handlers are connected last,
// once every control they use exists.
TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Application of TSmithChart");
  SetWidth(720);
  SetHeight(642);
  Constraints()->SetMinWidth(520);
  Constraints()->SetMinHeight(642);
  SetPosition(TPosition::poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  // The read-out and the commands on the right.
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(TAlign::alRight);
  Panel2->SetWidth(192);
  Panel2->SetCaption("");
  TWinControl* p = Panel2;
  Label1 = MakeLabel(this, p, 8, 10, 176, "Crosshair Coordinates", true);
  Label2 = MakeLabel(this, p, 8, 38, 176, "Reflection Coefficient", false);
  NLabX = MakeNumLab(this, p, "NLabX", 56, "re(Gamma)");
  NLabY = MakeNumLab(this, p, "NLabY", 82, "im(Gamma)");
  Label3 = MakeLabel(this, p, 8, 116, 176, "Normalized Impedance", false);
  NLabR = MakeNumLab(this, p, "NLabR", 134, "Resistance");
  NLabImag = MakeNumLab(this, p, "NLabImag", 160, "Reactance");
  ButAddLabel = MakeButton(this, p, "ButAddLabel", 204, "Add Text Label");
  EdLabel = new TEdit(this);
  EdLabel->SetName("EdLabel");
  EdLabel->SetParent(p);
  EdLabel->SetBounds(8, 232, 176, 22);
  EdLabel->SetText("Text Label 1");
  ButRemoveItem = MakeButton(this, p, "ButRemoveItem", 266, "Remove Last Item");
  RGMouse = new TRadioGroup(this);
  RGMouse->SetName("RGMouse");
  RGMouse->SetParent(p);
  RGMouse->SetBounds(8, 306, 176, 100);
  RGMouse->SetCaption(" Mouse Action");
  for (const char* s : {"Zoom", "Pan", "Drag Text Label", "Drag Crosshair"}) RGMouse->Items()->Add(s);
  // Item 1 is "Pan", matching the chart's start mode set further down; RGMouseClick relies on this
  // item order.
  RGMouse->SetItemIndex(1);
  Label4 = MakeLabel(this, p, 8, 418, 176, "Zoom", true);
  SBarZoom = new TScrollBar(this);
  SBarZoom->SetName("SBarZoom");
  SBarZoom->SetParent(p);
  SBarZoom->SetBounds(8, 436, 176, 17);
  // SBarZoomChange divides the bar's position by 100 to get the half span of the x range.
  SBarZoom->SetParams(100, 20, 400);
  ButZoom11 = MakeButton(this, p, "ButZoom11", 464, "Zoom 1:1");

  PopMenSc = new TPopupMenu(this);
  PopMenSc->SetName("PopMenSc");
  CopyToClipboard1 = new TMenuItem(this);
  CopyToClipboard1->SetName("CopyToClipboard1");
  CopyToClipboard1->SetCaption("Copy To Clipboard");
  PopMenSc->Items()->Add(CopyToClipboard1);

  // The chart fills the left panel.
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  // The bounds are set before the client alignment and match the space the right panel leaves
  // free.
  Panel1->SetBounds(0, 0, ClientWidth() - Panel2->Width(), ClientHeight());
  Panel1->SetAlign(TAlign::alClient);
  Panel1->SetCaption("");
  MySc = new TSmithChart(this);
  MySc->SetName("MySc");
  MySc->SetParent(Panel1);
  MySc->SetBounds(0, 0, Panel1->ClientWidth(), Panel1->ClientHeight());
  MySc->SetAlign(TAlign::alClient);
  MySc->SetCaption("S11 Parameter");
  MySc->SetMarginLeft(20);
  MySc->SetMarginRight(20);
  MySc->SetMarginTop(20);
  MySc->SetMarginBottom(20);
  MySc->SetAllocSize(1000);
  MySc->SetAutoRedraw(true);
  MySc->SetGridColorLight(14408667);
  MySc->SetGridColorDark(10987431);
  MySc->SetDiagramColor(16312552);
  {
    TCrossHair* ch = MySc->CrossHair1();
    // The crosshair starts at reflection coefficient -0.5 + 0.5i.
    ch->SetPos(-0.5, 0.5);
    ch->SetCrossHColor(clTeal);
    ch->SetCrossHLineType(TPenStyle::psDot);
    ch->SetCrossHMode(TCrossHMode::chBoth);
  }
  MySc->SetShadowStyle(TShadowStyle::ssFlying);
  MySc->SetShadowWidth(5);
  MySc->SetRangeXLow(-1.2);
  MySc->SetRangeXHigh(1.2);
  MySc->SetMouseAction(TMouseActMode::maPan);

  // Each handler captures this, so it calls the member of this form.
  MySc->OnCrossHairMove = [this](TObject* s, TCrossHair* c) { MyScCrossHairMove(s, c); };
  MySc->OnDataRendered = [this](TObject* s, TCanvas* c, int32_t t, int32_t l) { MyScDataRendered(s, c, t, l); };
  ButAddLabel->OnClick = [this](TObject* o) { ButAddLabelClick(o); };
  ButRemoveItem->OnClick = [this](TObject* o) { ButRemoveItemClick(o); };
  RGMouse->OnClick = [this](TObject* o) { RGMouseClick(o); };
  SBarZoom->OnChange = [this](TObject* o) { SBarZoomChange(o); };
  ButZoom11->OnClick = [this](TObject* o) { ButZoom11Click(o); };
  CopyToClipboard1->OnClick = [this](TObject* o) { CopyToClipboard1Click(o); };
  OnShow = [this](TObject* o) { FormShow(o); };
  LoadedAll(this);
}

void TForm1::FormShow(TObject*) {
  // Each row's magnitude in dB becomes a linear factor, and the phase, used directly by cos and
  // sin, gives the point re + i·im. A row of 0 dB with phase 0 lands at (1, 0).
  MySc->CrossHair1()->SetCrossHMode(TCrossHMode::chBoth);
  MySc->SetPopupMenu(PopMenSc);
  MySc->SetTextAlignment(TAlignment::taLeftJustify);
  for (size_t i = 0; i < S11Data.size(); ++i) {
    const TS11Row& r = S11Data[i];
    const double m = FromDecibel(r.Magnitude);
    const double re = m * std::cos(r.Phase), im = m * std::sin(r.Phase);
    // The mark colour is set again for every point, because each frequency label switches the
    // colour to maroon.
    MySc->SetDataColor(clRed);
    MySc->AddMark(re, im, 24);
    // Every fifth point (i = 4, 9, ...) also gets a text with its frequency in MHz.
    if ((i + 1) % 5 == 0) {
      MySc->SetDataColor(clMaroon);
      MySc->AddText(re, im, 8, " ----" + strff(r.Frequency / 1e6, 1, 2) + "MHz");
    }
  }
  MySc->Redraw();
}

void TForm1::MyScCrossHairMove(TObject*, TCrossHair* WhichCrossHair) {
  // The crosshair position is the reflection coefficient; the chart turns it into the normalized
  // resistance and reactance.
  const double x = WhichCrossHair->PosX(), y = WhichCrossHair->PosY();
  NLabX->SetLabValue(x);
  NLabY->SetLabValue(y);
  NLabImag->SetLabValue(MySc->NormReactance(x, y));
  NLabR->SetLabValue(MySc->NormResistance(x, y));
}

void TForm1::MyScDataRendered(TObject*, TCanvas* Canvas, int32_t Top, int32_t Left) {
  Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->Brush()->SetColor(0xC0DCC0);
  Canvas->Font()->SetColor(clBlue);
  Canvas->TextOut(50, 30, "Any text drawn in the OnDataRendered event");
  int32_t px, py;
  MySc->WorldToPixel(0.8, 0.4, px, py);
  // The text starts at the point; where it would run past the chart's right edge, it ends
  // there instead, so that all of it shows.
  const std::string sticky = "This text sticks to the chart";
  // WorldToPixel gives chart coordinates; subtracting Left and Top puts the text on this canvas.
  // With a chart bitmap 500 wide, a text 100 wide at x = 450 would end at 550, so it is moved to x
  // = 350.
  int32_t x = px - Left;
  const int32_t w = Canvas->TextWidth(sticky);
  if (x + w > MySc->ChartBitmap()->Width()) x -= w;
  Canvas->TextOut(x, py - Top, sticky);
}

void TForm1::ButAddLabelClick(TObject*) {
  // One repaint for the new label and its settings.
  const bool suppressed = MySc->SuppressPaint();
  MySc->SetSuppressPaint(true);
  // A result of 0 means no label was added; then the label settings are skipped and a message is
  // shown.
  const int32_t n = MySc->AddTextLabel(0, 0, clBlue, EdLabel->Text(), 0);
  if (n != 0) {
    TTextLabel* l = MySc->TextLabel(n);
    l->SetTxtLblMode(TTxtLblMode::tlBox);
    l->SetTxtLblColorBkg(0x00FFFF);
    l->SetTxtLblPosX(-0.5);
  }
  // The saved state is restored rather than set to false, so a caller that had already suppressed
  // painting keeps it suppressed.
  MySc->SetSuppressPaint(suppressed);
  if (n == 0) ShowMessage(kNoFreeLabel);
}

void TForm1::ButRemoveItemClick(TObject*) {
  MySc->RemoveLastItem();
  MySc->Redraw();
}

void TForm1::RGMouseClick(TObject*) {
  // The cases follow the order of the items added in the constructor.
  switch (RGMouse->ItemIndex()) {
    case 0:
      MySc->SetMouseAction(TMouseActMode::maZoomWindPos);
      break;
    case 1:
      MySc->SetMouseAction(TMouseActMode::maPan);
      break;
    case 2:
      MySc->SetMouseAction(TMouseActMode::maDragLabel);
      break;
    case 3:
      MySc->SetMouseAction(TMouseActMode::maDragCrossH);
      break;
    default:
      break;
  }
}

double TForm1::AreaProportion() const {
  // Height over width of the area the diagram is drawn in, after margins and shadow; the +1 counts
  // pixels inclusively. With cw = 483 and ch = 383 it is 384/484 ≈ 0.79.
  const double cw = MySc->Width() - MySc->MarginLeft() - MySc->MarginRight() - MySc->ShadowWidth();
  const double ch = MySc->Height() - MySc->MarginTop() - MySc->MarginBottom() - MySc->ShadowWidth();
  return (ch + 1) / (cw + 1);
}

void TForm1::SBarZoomChange(TObject*) {
  // Half spans: w from the bar, h in the proportions of the chart area (the area the
  // diagram is drawn in, so that it stays round).
  const double w = SBarZoom->Position() / 100.0;
  const double h = w * AreaProportion();
  // The zoom keeps the current centre. At position 200 with a proportion of 0.5, and centre (0,
  // 0), the range becomes -2..2 by -1..1.
  const double xc = (MySc->RangeXLow() + MySc->RangeXHigh()) / 2;
  const double yc = (MySc->RangeYLow() + MySc->RangeYHigh()) / 2;
  MySc->SetRange(xc - w, yc - h, xc + w, yc + h);
}

void TForm1::ButZoom11Click(TObject*) {
  // The whole diagram, -1.1 .. 1.1 both ways.  The chart keeps it round by the x range,
  // so in an area wider than high the x range grows until the y range spans -1.1 .. 1.1.
  const double hx = 1.1 * std::max(1.0, 1.0 / AreaProportion());
  MySc->SetRange(-hx, -1.1, hx, 1.1);
  MySc->CenterOrigin();
}

void TForm1::CopyToClipboard1Click(TObject*) { MySc->CopyToClipboard(false); }

}  // namespace qyr::brunol
