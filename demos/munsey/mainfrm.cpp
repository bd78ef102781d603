// munsey's main form.
#include "demos/munsey/mainfrm.h"

#include <algorithm>
#include <string>

#include "chart/QYR_boxplot.h"
#include "chart/QYR_urllab.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "demos/munsey/syselect.h"
#include "gui/QYR_Colsel.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_marksel.h"
#include "gui/QYR_ntabed.h"
#include "math/QYR_datatable.h"
#include "math/QYR_math1.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace qyr::munsey {

namespace {

// Body colours of columns 1 .. 5 (blue-green-red order).
constexpr TColor kBodyColors[5] = {0x0000FF, 0x55EEEE, 0x00FF00, 0x00FFFF, 0x55EEDD};

// Creates a colour selector through demos::Place with a fixed height of 22, offers 20 colours and
// preselects Color. The caller wires its OnChange handler afterwards.
TColSel* MakeColSel(TForm1* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W, TColor Color) {
  auto* c = demos::Place<TColSel>(f, Parent, Name, X, Y, W, 22);
  c->SetNumColors(20);
  c->SetSelColor(Color);
  return c;
}

// Creates a check box 18 high. Its OnClick is wired only at the end of the constructor, so setting
// the initial state here reaches no handler.
TCheckBox* MakeCheck(TForm1* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W,
                     const std::string& Text, bool On) {
  auto* c = demos::Place<TCheckBox>(f, Parent, Name, X, Y, W, 18);
  c->SetCaption(Text);
  c->SetChecked(On);
  return c;
}

// Creates an unnamed label 16 high. Callers that need the label later (LblBoxWid, LblBodyColor)
// give it a name themselves.
TLabel* MakeLabel(TForm1* f, TWinControl* Parent, int32_t X, int32_t Y, int32_t W, const std::string& Text) {
  auto* l = demos::Place<TLabel>(f, Parent, "", X, Y, W, 16);
  l->SetCaption(Text);
  return l;
}

// Creates an 80 by 24 symbol button; FormShow sets its glyph from the plot's current symbol.
TBitBtn* MakeSymbolButton(TForm1* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y) {
  auto* b = demos::Place<TBitBtn>(f, Parent, Name, X, Y, 80, 24);
  b->SetCaption("Symbol");
  return b;
}

}  // namespace

// Clamping keeps the index in 0 .. 4 for any column number: column 7 clamps to 5 and reads
// kBodyColors[4], and column 0 clamps to 1 and reads kBodyColors[0].
TColor IndividualBodyColor(int32_t Column) { return kBodyColors[std::clamp(Column, 1, 5) - 1]; }

// The whole form is built in code: the table on the right, the button panel on top, and the plot
// with its settings in the client panel. The event handlers are wired only after every control
// exists.
TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Box and Whisker Plot");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(881);
  SetClientHeight(666);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-13);

  NTabEd1 = new TNTabEd(this);
  NTabEd1->SetName("NTabEd1");
  NTabEd1->SetParent(this);
  NTabEd1->SetAlign(TAlign::alRight);
  NTabEd1->SetWidth(440);
  // Five columns of 20 rows, the same bounds that FormShow's filling loops use.
  NTabEd1->Redimension(5, 20);
  NTabEd1->SetAutoAdvance(true);
  NTabEd1->SetRowAttVis(false);
  NTabEd1->SetColAttVis(false);
  // Adds editing and range selection to the grid's current options and keeps the rest of them.
  NTabEd1->SetOptions(NTabEd1->Options().Include(TGridOption::goEditing).Include(TGridOption::goRangeSelect));

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetHeight(41);
  Panel1->SetCaption("");

  BButExit = new TBitBtn(this);
  BButExit->SetName("BButExit");
  BButExit->SetParent(Panel1);
  BButExit->SetBounds(8, 8, 80, 26);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  NLabCursor = new TNumLab(this);
  NLabCursor->SetName("NLabCursor");
  NLabCursor->SetParent(Panel1);
  NLabCursor->SetBounds(104, 10, 140, 22);
  NLabCursor->SetLeftText("Cursor");
  NLabCursor->SetLeftSpace(60);
  NLabCursor->SetLabWidth(79);  // the frame's right edge on the last column
  NLabCursor->SetDisplayType(TDisplay::dtFixP);
  NLabCursor->SetPrecision(2);
  NLabCursor->SetLabValue(0);

  UrlLab1 = new TUrlLab(this);
  UrlLab1->SetName("UrlLab1");
  UrlLab1->SetParent(Panel1);
  UrlLab1->SetBounds(600, 13, 260, 16);
  UrlLab1->SetCaption("background information on box plots");
  UrlLab1->Font()->SetColor(clNavy);
  UrlLab1->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  {
    // The hover font starts as a copy of the label's navy bold font, so it differs only in its
    // blue colour and the added underline.
    TFont active;
    active.Assign(UrlLab1->Font());
    active.SetColor(clBlue);
    active.SetStyle(TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline});
    UrlLab1->SetFontActive(&active);
  }
  UrlLab1->SetURL(kBoxPlotInfoURL);

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(TAlign::alClient);
  Panel2->SetCaption("");

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  // Each entry names the member that receives its item, so one loop creates, names and stores all
  // seven items and appends them to the popup menu in array order.
  const struct {
    TMenuItem** Item;
    const char* Name;
    const char* Caption;
  } items[] = {{&Zoom111, "Zoom111", "Zoom 1:1"},
               {&ZoomWindow1, "ZoomWindow1", "Zoom Window"},
               {&Pan1, "Pan1", "Pan"},
               {&PanData1, "PanData1", "Pan Data Axis"},
               {&MoveCrosshair1, "MoveCrosshair1", "Move Crosshair"},
               {&MoveLabels1, "MoveLabels1", "Move Labels"},
               {&CopytoClipboard1, "CopytoClipboard1", "Copy to Clipboard"}};
  for (const auto& it : items) {
    auto* m = new TMenuItem(this);
    m->SetName(it.Name);
    m->SetCaption(it.Caption);
    PopupMenu1->Items()->Add(m);
    *it.Item = m;
  }
  // Closures, not member-function pointers, are stored in the events.
  Zoom111->OnClick = [this](TObject* o) { Zoom111Click(o); };
  ZoomWindow1->OnClick = [this](TObject* o) { ZoomWindow1Click(o); };
  Pan1->OnClick = [this](TObject* o) { Pan1Click(o); };
  PanData1->OnClick = [this](TObject* o) { PanData1Click(o); };
  MoveCrosshair1->OnClick = [this](TObject* o) { MoveCrosshair1Click(o); };
  MoveLabels1->OnClick = [this](TObject* o) { MoveLabels1Click(o); };
  CopytoClipboard1->OnClick = [this](TObject* o) { CopytoClipboard1Click(o); };

  BoxPlot1 = new TBoxPlot(this);
  BoxPlot1->SetName("BoxPlot1");
  BoxPlot1->SetParent(Panel2);
  BoxPlot1->SetBounds(4, 4, 433, 298);
  BoxPlot1->SetCaption("Box Plots of Data Matrix Columns");
  // These colours, show flags, the box width and the orientation match the initial states of the
  // selectors, check boxes, scroll bar and radio groups built below, so the controls show the
  // plot's state at start.
  BoxPlot1->SetColorBody(0xE9E9E9);
  BoxPlot1->SetColorLines(clBlack);
  BoxPlot1->SetColorMedian(clBlack);
  BoxPlot1->SetColorMean(clBlue);
  BoxPlot1->SetColor90Perc(clBlue);
  BoxPlot1->SetColorMinMax(clBlack);
  BoxPlot1->SetShow90Perc(false);
  BoxPlot1->SetShowMean(true);
  BoxPlot1->SetShowMedian(true);
  BoxPlot1->SetShowMinMax(true);
  // Matches the scroll bar's start position of 40, which SBarBoxWidChange divides by 100.
  BoxPlot1->SetBoxWidth(0.4);
  BoxPlot1->SetGridColor(0xE3E3E3);
  BoxPlot1->SetGridStyle(TBoxPlotGridStyle::bpgsDotLines);
  BoxPlot1->SetMarginLeft(35);
  BoxPlot1->SetMarginRight(20);
  BoxPlot1->SetMarginTop(20);
  BoxPlot1->SetMarginBottom(24);
  BoxPlot1->SetOrientation(TBoxPlotOrientation::bpltVertical);
  // Minimum and maximum start with the same symbol, and BButSymbMinMaxClick always sets the two
  // together.
  BoxPlot1->SetSymbolMin(26);
  BoxPlot1->SetSymbolMax(26);
  BoxPlot1->SetSymbolMean(5);
  BoxPlot1->SetSymbolMedian(0);
  BoxPlot1->SetSymbol90Perc(0);
  {
    TCrossHair* ch = BoxPlot1->CrossHair1();
    ch->SetCrossHColor(clMaroon);
    ch->SetCrossHLineType(TPenStyle::psDash);
    ch->SetCrossHLineWid(1);
    // The crosshair stays off in the starting label-drag mode; only MoveCrosshair1Click turns it
    // on.
    ch->SetCrossHMode(TCrossHMode::chOff);
  }
  BoxPlot1->SetMouseAction(TMouseActMode::maDragLabel);
  // Data scale -5 .. 5, the (hidden) column scale 0 .. 2.
  BoxPlot1->SetRange(1, 0, -5, 2, 5);
  {
    // Label settings are changed on a copy taken with Assign and handed back through SetLabels,
    // the same pattern that CBoxLabelsClick uses.
    TBoxPlotLabel l;
    l.Assign(BoxPlot1->Labels());
    l.SetTxtLblMode(TTxtLblMode::tlShadow);
    l.SetTxtLblVisible(true);
    BoxPlot1->SetLabels(&l);
  }
  BoxPlot1->SetPopupMenu(PopupMenu1);
  // Called for each column before its box is drawn. All six colours are passed by reference so the
  // handler can change them for that column.
  BoxPlot1->OnBeforeBoxDraw = [this](TObject* s, int32_t c, TColor& l, TColor& b, TColor& mm, TColor& p90,
                                     TColor& mean, TColor& med) { BoxPlot1BeforeBoxDraw(s, c, l, b, mm, p90, mean, med); };
  // The handler receives the mouse position in plot coordinates and shows only the data-axis
  // coordinate.
  BoxPlot1->OnMouseMoveInChart = [this](TObject* s, bool in, TShiftState sh, double x, double y) {
    BoxPlot1MouseMoveInChart(s, in, sh, x, y);
  };

  // The settings below the plot.
  TWinControl* p = Panel2;
  LblBoxWid = MakeLabel(this, p, 8, 310, 70, "Box Width");
  LblBoxWid->SetName("LblBoxWid");
  SBarBoxWid = new TScrollBar(this);
  SBarBoxWid->SetName("SBarBoxWid");
  SBarBoxWid->SetParent(p);
  SBarBoxWid->SetBounds(80, 308, 200, 17);
  // Position 40 in the range 0 .. 100; dividing by 100 gives box widths from 0 to 1.
  SBarBoxWid->SetParams(40, 0, 100);

  RGOrient = new TRadioGroup(this);
  RGOrient->SetName("RGOrient");
  RGOrient->SetParent(p);
  RGOrient->SetBounds(8, 332, 130, 62);
  RGOrient->SetCaption(" Orientation ");
  RGOrient->Items()->Add("horizontal");
  RGOrient->Items()->Add("vertical");
  // Index 1 is vertical, matching the plot. RGOrientClick treats index 0 as horizontal and any
  // other index as vertical.
  RGOrient->SetItemIndex(1);

  RGGrid = new TRadioGroup(this);
  RGGrid->SetName("RGGrid");
  RGGrid->SetParent(p);
  RGGrid->SetBounds(146, 332, 130, 80);
  RGGrid->SetCaption(" Grid Type ");
  RGGrid->Items()->Add("None");
  RGGrid->Items()->Add("Lines");
  RGGrid->Items()->Add("Dotted Lines");
  // Index 2 is dotted lines, the plot's starting grid style.
  RGGrid->SetItemIndex(2);

  CBoxShortTicks = MakeCheck(this, p, "CBoxShortTicks", 282, 340, 158, "Show Short Tickmarks", true);
  CBoxLabels = MakeCheck(this, p, "CBoxLabels", 282, 364, 158, "Show Labels", true);

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(p);
  GroupBox1->SetBounds(8, 416, 425, 200);
  // The doubled ampersand shows one literal ampersand instead of marking an accelerator key.
  GroupBox1->SetCaption(" Box Plot Colors && Symbols ");
  TWinControl* g = GroupBox1;
  // Each colour selector is wide enough for the longest name of its 20 colours (and for
  // the hexadecimal names of colours outside them), its label on its left; each element's
  // check box, symbol button and colour selector on one line.
  MakeLabel(this, g, 8, 20, 56, "Frame");
  CSelFrame = MakeColSel(this, g, "CSelFrame", 66, 16, 142, clBlack);
  // Kept as a member because CBoxIndivColorsClick enables and disables it together with CSelBody.
  LblBodyColor = MakeLabel(this, g, 216, 20, 56, "Box Body");
  LblBodyColor->SetName("LblBodyColor");
  CSelBody = MakeColSel(this, g, "CSelBody", 274, 16, 142, 0xE9E9E9);
  MakeLabel(this, g, 8, 46, 56, "Backgnd");
  CSelBkg = MakeColSel(this, g, "CSelBkg", 66, 42, 142, clWhite);
  MakeLabel(this, g, 216, 46, 56, "Grid");
  CSelGrid = MakeColSel(this, g, "CSelGrid", 274, 42, 142, 0xE3E3E3);
  // Starts unchecked, so every box starts with the common body colour.
  CBoxIndivColors = MakeCheck(this, g, "CBoxIndivColors", 8, 68, 250, "Use Individual Body Colors", false);
  CBoxPerc90 = MakeCheck(this, g, "CBoxPerc90", 8, 92, 160, "show 90-percentiles", false);
  CboxMean = MakeCheck(this, g, "CboxMean", 8, 119, 160, "show mean", true);
  CBoxMedian = MakeCheck(this, g, "CBoxMedian", 8, 146, 160, "show median", true);
  CBoxMinMax = MakeCheck(this, g, "CBoxMinMax", 8, 173, 160, "show min/max", true);
  BButSymb90Perc = MakeSymbolButton(this, g, "BButSymb90Perc", 176, 89);
  BButSymbMean = MakeSymbolButton(this, g, "BButSymbMean", 176, 116);
  BButSymbMedian = MakeSymbolButton(this, g, "BButSymbMedian", 176, 143);
  BButSymbMinMax = MakeSymbolButton(this, g, "BButSymbMinMax", 176, 170);
  CSel90Perc = MakeColSel(this, g, "CSel90Perc", 274, 90, 142, clBlue);
  CSelMean = MakeColSel(this, g, "CSelMean", 274, 117, 142, clBlue);
  CSelMedian = MakeColSel(this, g, "CSelMedian", 274, 144, 142, clBlack);
  CSelMinMax = MakeColSel(this, g, "CSelMinMax", 274, 171, 142, clBlack);

  // Owned by this form and shown only modally from ChooseSymbol.
  FrmSySelect = new TFrmSySelect(this);

  // All handlers are wired here, after every control they read exists, and after the initial
  // setter calls above, so those calls trigger none of them.
  BButExit->OnClick = [this](TObject* o) { BButExitClick(o); };
  SBarBoxWid->OnChange = [this](TObject* o) { SBarBoxWidChange(o); };
  RGOrient->OnClick = [this](TObject* o) { RGOrientClick(o); };
  RGGrid->OnClick = [this](TObject* o) { RGGridClick(o); };
  CBoxPerc90->OnClick = [this](TObject* o) { CBoxPerc90Click(o); };
  CboxMean->OnClick = [this](TObject* o) { CboxMeanClick(o); };
  CBoxMedian->OnClick = [this](TObject* o) { CBoxMedianClick(o); };
  CBoxMinMax->OnClick = [this](TObject* o) { CBoxMinMaxClick(o); };
  CSel90Perc->OnChange = [this](TObject* o) { CSel90PercChange(o); };
  CSelMean->OnChange = [this](TObject* o) { CSelMeanChange(o); };
  CSelMedian->OnChange = [this](TObject* o) { CSelMedianChange(o); };
  CSelMinMax->OnChange = [this](TObject* o) { CSelMinMaxChange(o); };
  CSelBody->OnChange = [this](TObject* o) { CSelBodyChange(o); };
  CSelFrame->OnChange = [this](TObject* o) { CSelFrameChange(o); };
  CSelGrid->OnChange = [this](TObject* o) { CSelGridChange(o); };
  CSelBkg->OnChange = [this](TObject* o) { CSelBkgChange(o); };
  CBoxShortTicks->OnClick = [this](TObject* o) { CBoxShortTicksClick(o); };
  CBoxLabels->OnClick = [this](TObject* o) { CBoxLabelsClick(o); };
  CBoxIndivColors->OnClick = [this](TObject* o) { CBoxIndivColorsClick(o); };
  BButSymb90Perc->OnClick = [this](TObject* o) { BButSymb90PercClick(o); };
  BButSymbMean->OnClick = [this](TObject* o) { BButSymbMeanClick(o); };
  BButSymbMedian->OnClick = [this](TObject* o) { BButSymbMedianClick(o); };
  BButSymbMinMax->OnClick = [this](TObject* o) { BButSymbMinMaxClick(o); };
  OnShow = [this](TObject* o) { FormShow(o); };
  LoadedAll(this);
}

// Each show refills the table. Column c gets 20 values GRandom() + c - r, with one Random() value
// r per column; for c = 3 and r = 0.25, every value is GRandom() + 2.75.
void TForm1::FormShow(TObject*) {
  Randomize();
  TDataTable* t = NTabEd1->Data;
  for (int32_t c = 1; c <= 5; ++c) {
    const double r = Random();
    for (int32_t j = 1; j <= 20; ++j) t->SetElem(c, j, GRandom() + c - r);
  }
  NTabEd1->Invalidate();
  // The plot gets the table and fits its range to the data before the baseline below is taken.
  BoxPlot1->SetData(t);
  BoxPlot1->AutoRange(10);
  // The plot hears the table first (it was hooked first), this form after it.
  t->MinMaxOfNumCells(1, 1, t->NrOfColumns(), t->NrOfRows(), FDataLow, FDataHigh);
  // FWatching keeps a second show from registering the watcher twice; the destructor unwatches
  // only if it is set.
  if (!FWatching) t->ChangeWatchers.Watch(this, [this](TObject*) { TableChanged(); });
  FWatching = true;
  // Each symbol button shows the plot's current symbol; minimum and maximum share one button.
  SetSymbolGlyph(BButSymb90Perc, BoxPlot1->Symbol90Perc());
  SetSymbolGlyph(BButSymbMean, BoxPlot1->SymbolMean());
  SetSymbolGlyph(BButSymbMedian, BoxPlot1->SymbolMedian());
  SetSymbolGlyph(BButSymbMinMax, BoxPlot1->SymbolMin());
  SetSymbolGlyph(BButSymbMinMax, BoxPlot1->SymbolMax());
}

TForm1::~TForm1() {
  if (FWatching) NTabEd1->Data->ChangeWatchers.Unwatch(this);
}

// Runs on each table change.
void TForm1::TableChanged() {
  TDataTable* t = NTabEd1->Data;
  double lo = 0, hi = 0;
  // When MinMaxOfNumCells returns zero or less, the method returns before the stored baseline is
  // touched.
  if (t->MinMaxOfNumCells(1, 1, t->NrOfColumns(), t->NrOfRows(), lo, hi) <= 0) return;
  // The baseline is always updated, but only a value beyond the previous extremes goes on to the
  // range test, so a shrinking data range never refits.
  const bool beyond = lo < FDataLow || hi > FDataHigh;
  FDataLow = lo;
  FDataHigh = hi;
  if (!beyond) return;
  // The data axis is Y in vertical orientation and X in horizontal orientation.
  const TScaleProps* axis = BoxPlot1->Orientation() == TBoxPlotOrientation::bpltVertical
                                ? static_cast<const TScaleProps*>(BoxPlot1->Scale1Y())
                                : static_cast<const TScaleProps*>(BoxPlot1->Scale1X());
  // Ordering the two ends makes the test work whether the axis runs up or down. For an axis of -1
  // .. 5, a new high of 4.5 keeps the range, while a high of 6 refits it.
  const double a = std::min(axis->RangeLow(), axis->RangeHigh()), b = std::max(axis->RangeLow(), axis->RangeHigh());
  if (lo < a || hi > b) BoxPlot1->AutoRange(10);
}

void TForm1::SetSymbolGlyph(TBitBtn* Button, uint8_t Mark) {
  Button->SetGlyph(CreateMarkAsBitmap(Mark, clBlack, clBtnFace, 1).get());
}

void TForm1::BButExitClick(TObject*) { Close(); }

// Position 40 gives a width of 0.40 and position 100 gives 1.0.
void TForm1::SBarBoxWidChange(TObject*) { BoxPlot1->SetBoxWidth(SBarBoxWid->Position() / 100.0); }

void TForm1::RGOrientClick(TObject*) {
  const bool horiz = RGOrient->ItemIndex() == 0;
  BoxPlot1->SetOrientation(horiz ? TBoxPlotOrientation::bpltHorizontal : TBoxPlotOrientation::bpltVertical);
  // When a data-axis pan is active, it is switched to the pan along the data axis of the new
  // orientation, with the same mapping as PanData1Click. Any other mouse action is kept.
  const TMouseActMode m = BoxPlot1->MouseAction();
  if (m == TMouseActMode::maPanHoriz || m == TMouseActMode::maPanVert)
    BoxPlot1->SetMouseAction(horiz ? TMouseActMode::maPanHoriz : TMouseActMode::maPanVert);
}

void TForm1::RGGridClick(TObject*) {
  switch (RGGrid->ItemIndex()) {
    case 0:
      BoxPlot1->SetGridStyle(TBoxPlotGridStyle::bpgsNone);
      break;
    case 1:
      BoxPlot1->SetGridStyle(TBoxPlotGridStyle::bpgsLines);
      break;
    case 2:
      BoxPlot1->SetGridStyle(TBoxPlotGridStyle::bpgsDotLines);
      break;
    // Any other index, such as -1 with no item selected, leaves the grid style unchanged.
    default:
      break;
  }
}

void TForm1::CBoxPerc90Click(TObject*) { BoxPlot1->SetShow90Perc(CBoxPerc90->Checked()); }
void TForm1::CboxMeanClick(TObject*) { BoxPlot1->SetShowMean(CboxMean->Checked()); }
void TForm1::CBoxMedianClick(TObject*) { BoxPlot1->SetShowMedian(CBoxMedian->Checked()); }
void TForm1::CBoxMinMaxClick(TObject*) { BoxPlot1->SetShowMinMax(CBoxMinMax->Checked()); }
void TForm1::CSel90PercChange(TObject*) { BoxPlot1->SetColor90Perc(CSel90Perc->SelColor()); }
void TForm1::CSelMeanChange(TObject*) { BoxPlot1->SetColorMean(CSelMean->SelColor()); }
void TForm1::CSelMedianChange(TObject*) { BoxPlot1->SetColorMedian(CSelMedian->SelColor()); }
void TForm1::CSelMinMaxChange(TObject*) { BoxPlot1->SetColorMinMax(CSelMinMax->SelColor()); }
void TForm1::CSelBodyChange(TObject*) { BoxPlot1->SetColorBody(CSelBody->SelColor()); }
void TForm1::CSelFrameChange(TObject*) { BoxPlot1->SetColorLines(CSelFrame->SelColor()); }
void TForm1::CSelGridChange(TObject*) { BoxPlot1->SetGridColor(CSelGrid->SelColor()); }
void TForm1::CSelBkgChange(TObject*) { BoxPlot1->SetChartColor(CSelBkg->SelColor()); }

// Both scales get the same setting, since the orientation decides which one is the data axis.
void TForm1::CBoxShortTicksClick(TObject*) {
  BoxPlot1->Scale1X()->SetShortTicks(CBoxShortTicks->Checked());
  BoxPlot1->Scale1Y()->SetShortTicks(CBoxShortTicks->Checked());
}

void TForm1::CBoxLabelsClick(TObject*) {
  TBoxPlotLabel l;
  l.Assign(BoxPlot1->Labels());
  l.SetTxtLblVisible(CBoxLabels->Checked());
  BoxPlot1->SetLabels(&l);
}

// Individual colours disable the common body colour selector and its label. Redraw is needed
// because no plot property changes here: BoxPlot1BeforeBoxDraw reads the check box on each draw.
void TForm1::CBoxIndivColorsClick(TObject*) {
  const bool common = !CBoxIndivColors->Checked();
  CSelBody->SetEnabled(common);
  LblBodyColor->SetEnabled(common);
  BoxPlot1->Redraw();
}

// Only the body colour is replaced; every other colour keeps the plot's value.
void TForm1::BoxPlot1BeforeBoxDraw(TObject*, int32_t Column, TColor&, TColor& ColorBody, TColor&, TColor&, TColor&,
                                   TColor&) {
  if (CBoxIndivColors->Checked()) ColorBody = IndividualBodyColor(Column);
}

void TForm1::BoxPlot1MouseMoveInChart(TObject*, bool, TShiftState, double rMousePosX, double rMousePosY) {
  // Shows X in horizontal orientation and Y in vertical orientation, which is the data-axis
  // coordinate in both cases.
  NLabCursor->SetLabValue(BoxPlot1->Orientation() == TBoxPlotOrientation::bpltHorizontal ? rMousePosX : rMousePosY);
}

// Refits with AutoRange(10), the same call that FormShow and TableChanged use.
void TForm1::Zoom111Click(TObject*) { BoxPlot1->AutoRange(10); }

void TForm1::SetCrossHair1Mode(TCrossHMode Mode) { BoxPlot1->CrossHair1()->SetCrossHMode(Mode); }

// Each mouse-mode item sets the mouse action and the crosshair mode together; only
// MoveCrosshair1Click shows the crosshair.
void TForm1::ZoomWindow1Click(TObject*) {
  BoxPlot1->SetMouseAction(TMouseActMode::maZoomWindPos);
  SetCrossHair1Mode(TCrossHMode::chOff);
}

void TForm1::Pan1Click(TObject*) {
  BoxPlot1->SetMouseAction(TMouseActMode::maPan);
  SetCrossHair1Mode(TCrossHMode::chOff);
}

void TForm1::PanData1Click(TObject*) {
  BoxPlot1->SetMouseAction(BoxPlot1->Orientation() == TBoxPlotOrientation::bpltHorizontal ? TMouseActMode::maPanHoriz
                                                                                           : TMouseActMode::maPanVert);
  SetCrossHair1Mode(TCrossHMode::chOff);
}

void TForm1::MoveCrosshair1Click(TObject*) {
  BoxPlot1->SetMouseAction(TMouseActMode::maDragCrossH);
  SetCrossHair1Mode(TCrossHMode::chBoth);
}

void TForm1::MoveLabels1Click(TObject*) {
  BoxPlot1->SetMouseAction(TMouseActMode::maDragLabel);
  SetCrossHair1Mode(TCrossHMode::chOff);
}

void TForm1::CopytoClipboard1Click(TObject*) { BoxPlot1->CopyToClipboard(false); }

bool TForm1::ChooseSymbol(uint8_t Current, uint8_t& Mark) {
  // A current symbol outside 0 .. MarkCount - 1 preselects nothing (-1).
  FrmSySelect->MarkSel1->SetSelected(Current < MarkCount ? Current : -1);
  // On Cancel, and on OK with no mark selected, the method returns false and leaves Mark
  // untouched.
  if (FrmSySelect->ShowModal() != mrOk) return false;
  const int32_t sel = FrmSySelect->MarkSel1->Selected();
  if (sel < 0) return false;  // OK without a mark chosen keeps the symbol
  Mark = static_cast<uint8_t>(sel);
  return true;
}

// The button glyph and the plot change only when a symbol was chosen; otherwise the placeholder 0
// in m is never used.
void TForm1::BButSymb90PercClick(TObject*) {
  uint8_t m = 0;
  if (!ChooseSymbol(BoxPlot1->Symbol90Perc(), m)) return;
  SetSymbolGlyph(BButSymb90Perc, m);
  BoxPlot1->SetSymbol90Perc(m);
}

void TForm1::BButSymbMeanClick(TObject*) {
  uint8_t m = 0;
  if (!ChooseSymbol(BoxPlot1->SymbolMean(), m)) return;
  SetSymbolGlyph(BButSymbMean, m);
  BoxPlot1->SetSymbolMean(m);
}

void TForm1::BButSymbMedianClick(TObject*) {
  uint8_t m = 0;
  if (!ChooseSymbol(BoxPlot1->SymbolMedian(), m)) return;
  SetSymbolGlyph(BButSymbMedian, m);
  BoxPlot1->SetSymbolMedian(m);
}

void TForm1::BButSymbMinMaxClick(TObject*) {
  uint8_t m = 0;
  if (!ChooseSymbol(BoxPlot1->SymbolMin(), m)) return;
  SetSymbolGlyph(BButSymbMinMax, m);
  // One choice sets both the minimum and the maximum symbol.
  BoxPlot1->SetSymbolMin(m);
  BoxPlot1->SetSymbolMax(m);
}

}  // namespace qyr::munsey
