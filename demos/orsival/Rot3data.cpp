// orsival's main form.
#include "demos/orsival/Rot3data.h"

#include <string>

#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "demos/orsival/uinfo.h"
#include "gui/QYR_NumLab.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "plot3d/QYR_Rot3D.h"

namespace qyr::orsival {

namespace {

// Steps of the automatic rotation, in degrees per tick, and the tick.
constexpr double kStepX = 0.97;
// The two angles advance at different rates: after 100 ticks X has gained 97° and Y 67°.
constexpr double kStepY = 0.67;
constexpr uint32_t kAutoRotInterval = 20;

// Builds an unnamed bar on the form itself, 17 pixels high. Its position is passed before its
// range.
TScrollBar* MakeBar(TForm1* f, int32_t X, int32_t Y, int32_t W, int32_t Min, int32_t Max, int32_t Pos) {
  auto* b = demos::Place<TScrollBar>(f, f, "", X, Y, W, 17);
  b->SetParams(Pos, Min, Max);
  return b;
}

// Zero decimals switches the read-out to integer display. Any other count is fixed-point. The
// caption gets W − 60 pixels.
TNumLab* MakeNumLab(TForm1* f, int32_t X, int32_t Y, int32_t W, const std::string& Text, int32_t Decimals,
                    double Value) {
  auto* l = demos::Place<TNumLab>(f, f, "", X, Y, W, 22);
  l->SetLeftText(Text);
  l->SetLeftSpace(W - 60);
  l->SetLabWidth(59);  // the frame's right edge on the last column
  l->SetDisplayType(Decimals == 0 ? TDisplay::dtInt : TDisplay::dtFixP);
  l->SetPrecision(Decimals);
  l->SetLabValue(Value);
  return l;
}

TCheckBox* MakeCheck(TForm1* f, int32_t X, int32_t Y, const std::string& Text, bool On) {
  auto* c = demos::Place<TCheckBox>(f, f, "", X, Y, 166, 18);
  c->SetCaption(Text);
  c->SetChecked(On);
  return c;
}

// Subtracts 360 only once and only above 360: 360.47 becomes 0.47, while exactly 360 and negative
// values stay as they are.
double Wrap360(double A) { return A > 360.0 ? A - 360.0 : A; }

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("3D Rotation of Data");
  // The dialog border and KeepSize fix the 666 × 502 client area, which the absolute positions
  // below rely on.
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(666);
  SetClientHeight(502);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);

  const char* captions[] = {"left click and drag the mouse cursor in the image below",
                            "right click into image below to change mouse options"};
  TLabel** heads[] = {&Label1, &Label2};
  // The two bold navy headings stack 17 pixels apart above the display.
  for (int k = 0; k < 2; ++k) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetBounds(8, 4 + 17 * k, 457, 16);
    l->Font()->SetColor(clNavy);
    l->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
    l->SetCaption(captions[k]);
    *heads[k] = l;
  }

  PopupMenu1 = new TPopupMenu(this);
  // With a null Click the item keeps no OnClick handler. The "copy" item only holds its three
  // sub-items.
  auto item = [this](TMenuItem* Parent, const char* Caption, std::function<void(TObject*)> Click) {
    auto* m = new TMenuItem(this);
    m->SetCaption(Caption);
    if (Click) m->OnClick = std::move(Click);
    Parent->Add(m);
    return m;
  };
  Rotate1 = item(PopupMenu1->Items(), "Rotate", [this](TObject* s) { Rotate1Click(s); });
  Zoom1 = item(PopupMenu1->Items(), "Zoom", [this](TObject* s) { Zoom1Click(s); });
  Pan1 = item(PopupMenu1->Items(), "Pan", [this](TObject* s) { Pan1Click(s); });
  copy1 = item(PopupMenu1->Items(), "copy", nullptr);
  ToClipboard1 = item(copy1, "To Clipboard", [this](TObject* s) { ToClipboard1Click(s); });
  ToBMPFile1 = item(copy1, "To BMP File", [this](TObject* s) { ToBMPFile1Click(s); });
  ToClipBdWMF = item(copy1, "To WMF", [this](TObject* s) { ToClipBdWMFClick(s); });
  Info1 = item(PopupMenu1->Items(), "Info", [this](TObject* s) { Info1Click(s); });

  Rot3D1 = new TRot3D(this);
  Rot3D1->SetParent(this);
  // The display takes the left part of the form. The controls below and to the right are placed
  // around its 457 × 361 box.
  Rot3D1->SetBounds(8, 40, 457, 361);
  Rot3D1->SetPopupMenu(PopupMenu1);
  Rot3D1->Font()->SetColor(clRed);
  Rot3D1->Font()->SetHeight(-13);
  Rot3D1->Font()->SetName("Arial");
  Rot3D1->SetAllocSize(1000);
  Rot3D1->SetCentX(240);
  Rot3D1->SetCentY(170);
  Rot3D1->SetColorFrame(clOlive);
  Rot3D1->SetColorChart(0xFFF8E0);
  Rot3D1->SetColorScheme(TColorScheme::csBWG);
  Rot3D1->SetColorCubeFrame(clMaroon);
  Rot3D1->SetColorCubeHidLin(0xDADADA);
  Rot3D1->SetColorCubeFaceLow(0xEEEEFF);
  Rot3D1->SetColorCubeFaceHigh(0xFCFCFF);
  Rot3D1->SetIsoMetric(false);
  Rot3D1->SetAutoOrigin(true);
  Rot3D1->SetAutoScale(true);
  Rot3D1->SetFrameStyle(TFrameStyle::fsEmbossed);
  Rot3D1->SetMagnification(0.8);
  // The mouse starts in rotation mode. Picking points with Rot3D1MouseDown works only after "Info"
  // switches the action to maNone.
  Rot3D1->SetMouseAction(TMouseActMode::maRotate);
  Rot3D1->SetMouseRot3Axes(true);
  Rot3D1->SetBoundBoxStyle(TBoundingBox::bbFaces);
  Rot3D1->SetBoundBoxSize(700);
  Rot3D1->SetAxDir(TAxDir::adLeftHanded);
  Rot3D1->SetAxSize(700);
  Rot3D1->SetAxNameX("F1");
  Rot3D1->SetAxNameY("F2");
  Rot3D1->SetAxNameZ("F3");
  Rot3D1->SetShowAxes(true);
  Rot3D1->SetTextFontStyle(TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline});
  Rot3D1->SetTextMarkSize(10);
  Rot3D1->SetViewAngles(180, 150, 210);
  Rot3D1->SetOriginX(5);
  Rot3D1->SetOriginY(5);
  Rot3D1->SetOriginZ(1);
  // Mouse events feed the auto-rotation start angles and the point picking. The render events are
  // attached only in FormShow.
  Rot3D1->OnMouseMove = [this](TObject* s, TShiftState sh, int32_t x, int32_t y) { Rot3D1MouseMove(s, sh, x, y); };
  Rot3D1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
    Rot3D1MouseDown(s, b, sh, x, y);
  };
  Rot3D1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
    Rot3D1MouseUp(s, b, sh, x, y);
  };

  // Below the display: the three angles.
  SBAngX = MakeBar(this, 120, 414, 345, 0, 360, 170);
  // The read-outs start at the same angles as their bars (170, 350 and 15) and show whole degrees.
  NLabAlpha = MakeNumLab(this, 8, 410, 100, "X:", 0, 170);
  SBAngY = MakeBar(this, 120, 440, 345, 0, 360, 350);
  NLabBeta = MakeNumLab(this, 8, 436, 100, "Y:", 0, 350);
  SBAngZ = MakeBar(this, 120, 466, 345, 0, 360, 15);
  NLabGamma = MakeNumLab(this, 8, 462, 100, "Z:", 0, 15);
  // Beside it: the magnification.
  ScrollBar4 = new TScrollBar(this);
  ScrollBar4->SetParent(this);
  ScrollBar4->SetKind(TScrollBarKind::sbVertical);
  // The vertical bar stands beside the display at its full height.
  ScrollBar4->SetBounds(468, 40, 17, 361);
  // The bar runs 0 .. 100 with position 20. ScrollBar4Change maps this to 1 − 20/100 = 0.8, the
  // magnification set on the display.
  ScrollBar4->SetParams(20, 0, 100);
  NumLab4 = MakeNumLab(this, 492, 410, 166, "Magnf.", 2, 0.8);

  // Right column.
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(492, 36, 166, 86);
  GroupBox1->SetCaption(" Bounding Box ");
  const char* boxes[] = {"No Bounding Box", "Wire Frame", "Transparent Cube"};
  TRadioButton** radios[] = {&RadioButton1, &RadioButton2, &RadioButton3};
  for (int k = 0; k < 3; ++k) {
    auto* r = new TRadioButton(this);
    r->SetParent(GroupBox1);
    r->SetBounds(8, 18 + 21 * k, 150, 18);
    r->SetCaption(boxes[k]);
    *radios[k] = r;
  }
  // The third button, "Transparent Cube", matches the bbFaces style given to the display.
  RadioButton3->SetChecked(true);
  SBBBSize = MakeBar(this, 492, 128, 166, 0, 1000, 400);
  CheckBox1 = MakeCheck(this, 492, 152, "Axes Visible", true);
  CBIsoMetric = MakeCheck(this, 492, 174, "Isometric Axes", false);
  // Position 700 matches the display's axis size of 700.
  SBAxSize = MakeBar(this, 492, 198, 166, 0, 1000, 700);
  RGCoordSystem = new TRadioGroup(this);
  RGCoordSystem->SetParent(this);
  RGCoordSystem->SetBounds(492, 222, 166, 64);
  RGCoordSystem->SetCaption(" Coordinate System ");
  RGCoordSystem->Items()->Add("Left Handed");
  RGCoordSystem->Items()->Add("Right Handed");
  // Item 0, "Left Handed", matches adLeftHanded on the display.
  RGCoordSystem->SetItemIndex(0);
  CboxEvents = MakeCheck(this, 492, 294, "Draw Planes", false);
  // As the only button in group 99 with AllowAllUp, each click toggles Down. SBAutoRotClick, the
  // timer and FormClose all read or clear that state.
  SBAutoRot = new TSpeedButton(this);
  SBAutoRot->SetParent(this);
  SBAutoRot->SetBounds(492, 320, 166, 28);
  SBAutoRot->SetCaption("Auto Rotation");
  SBAutoRot->SetGroupIndex(99);
  SBAutoRot->SetAllowAllUp(true);
  SBAutoRot->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkRotate).get());
  BButPrintit = new TBitBtn(this);
  BButPrintit->SetParent(this);
  BButPrintit->SetBounds(492, 360, 80, 30);
  BButPrintit->SetCaption("Print It");
  BButPrintit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkPrint).get());
  BButExit = new TBitBtn(this);
  BButExit->SetParent(this);
  BButExit->SetBounds(578, 360, 80, 30);
  BButExit->SetCaption("Exit");
  BButExit->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkExit).get());

  SaveDialog1 = new TSaveDialog(this);
  PrintDialog1 = new TPrintDialog(this);
  // The print dialog offers printing to a file.
  PrintDialog1->SetOptions(TPrintDialogOptions{TPrintDialogOption::poPrintToFile});
  TimerAutoRot = new TTimer(this);
  // The timer starts off. Only a pressed "Auto Rotation" button turns it on.
  TimerAutoRot->SetEnabled(false);
  TimerAutoRot->SetInterval(kAutoRotInterval);
  TimerAutoRot->OnTimer = [this](TObject* s) { TimerAutoRotTimer(s); };

  const struct {
    TComponent* C;
    const char* Name;
  } names[] = {{Label1, "Label1"}, {Label2, "Label2"}, {Rot3D1, "Rot3D1"}, {SBAngX, "SBAngX"},
               {NLabAlpha, "NLabAlpha"}, {SBAngY, "SBAngY"}, {NLabBeta, "NLabBeta"}, {SBAngZ, "SBAngZ"},
               {NLabGamma, "NLabGamma"}, {ScrollBar4, "ScrollBar4"}, {NumLab4, "NumLab4"},
               {GroupBox1, "GroupBox1"}, {RadioButton1, "RadioButton1"}, {RadioButton2, "RadioButton2"},
               {RadioButton3, "RadioButton3"}, {SBBBSize, "SBBBSize"}, {CheckBox1, "CheckBox1"},
               {CBIsoMetric, "CBIsoMetric"}, {SBAxSize, "SBAxSize"}, {RGCoordSystem, "RGCoordSystem"},
               {CboxEvents, "CboxEvents"}, {SBAutoRot, "SBAutoRot"}, {BButPrintit, "BButPrintit"},
               {BButExit, "BButExit"}, {SaveDialog1, "SaveDialog1"}, {PrintDialog1, "PrintDialog1"},
               {PopupMenu1, "PopupMenu1"}, {Rotate1, "Rotate1"}, {Zoom1, "Zoom1"}, {Pan1, "Pan1"},
               {copy1, "copy1"}, {ToClipboard1, "ToClipboard1"}, {ToBMPFile1, "ToBMPFile1"},
               {ToClipBdWMF, "ToClipBdWMF"}, {Info1, "Info1"}, {TimerAutoRot, "TimerAutoRot"}};
  // Names are set after construction because the helpers and loops create every control unnamed.
  for (const auto& n : names) n.C->SetName(n.Name);

  // Handlers are attached after every starting value is set, so the setup itself triggers none of
  // them.
  SBAngX->OnChange = [this](TObject* s) { SBAngXChange(s); };
  SBAngY->OnChange = [this](TObject* s) { SBAngYChange(s); };
  SBAngZ->OnChange = [this](TObject* s) { SBAngZChange(s); };
  ScrollBar4->OnChange = [this](TObject* s) { ScrollBar4Change(s); };
  RadioButton1->OnClick = [this](TObject* s) { RadioButton1Click(s); };
  RadioButton2->OnClick = [this](TObject* s) { RadioButton2Click(s); };
  RadioButton3->OnClick = [this](TObject* s) { RadioButton3Click(s); };
  SBBBSize->OnChange = [this](TObject* s) { SBBBSizeChange(s); };
  SBAxSize->OnChange = [this](TObject* s) { SBAxSizeChange(s); };
  CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
  CBIsoMetric->OnClick = [this](TObject* s) { CBIsoMetricClick(s); };
  RGCoordSystem->OnClick = [this](TObject* s) { RGCoordSystemClick(s); };
  CboxEvents->OnClick = [this](TObject* s) { CboxEventsClick(s); };
  SBAutoRot->OnClick = [this](TObject* s) { SBAutoRotClick(s); };
  BButPrintit->OnClick = [this](TObject* s) { BButPrintitClick(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  LoadedAll(this);
}

TForm1::~TForm1() {
  // No tick may reach the form while it is taken apart.
  TimerAutoRot->SetEnabled(false);
  TimerAutoRot->OnTimer = nullptr;
}

void TForm1::FormShow(TObject*) {
  // Each showing of the form rebuilds the data with new random values. Each SetDataColor applies
  // to the points added after it.
  Rot3D1->ClearData();
  Rot3D1->SetDataColor(0xFF0000);
  for (int k = 0; k < 100; ++k) {
    const double a = 200.0 * Random();
    const double b = 0.1 * (a + 50.0 * Random());
    const double e = 30.0 * Random();
    // These 100 points of size 16 scatter around z = (a + b)² / 1400. With every Random at 0.5: a
    // = 100, b = 12.5, z = 12656.25 / 1400 + 15 ≈ 24.04.
    Rot3D1->AddPoint(16, a, b, (a + b) * (a + b) / 1400.0 + e);
  }
  Rot3D1->SetDataColor(0x008000);
  for (int k = 0; k < 50; ++k) {
    const double x = 2.0 + 7.0 * Random();
    const double y = 10.0 + 3.0 * Random();
    const double z = 120.0 + 30.0 * Random();
    // A second group of 50 points of size 12 fills a small box near x 2–9, y 10–13, z 120–150.
    Rot3D1->AddPoint(12, x, y, z);
  }
  // PrepareDisplay runs once after all the points are added. FPickedItem goes to −1 so a mouse
  // release before any pick restores nothing.
  Rot3D1->PrepareDisplay();
  FPickedItem = -1;
  Rot3D1->OnDataRendered = [this](TObject* s, TCanvas* c) { Rot3D1DataRendered(s, c); };
  Rot3D1->OnBeforeRenderData = [this](TObject* s, TCanvas* c) { Rot3D1BeforeDataRender(s, c); };
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  // Closing by the window's frame ends a running rotation as "Exit" does.
  SBAutoRot->SetDown(false);
  StopAutoRotation();
}

void TForm1::SBAngXChange(TObject*) {
  // The angle bars write straight to the view. StopAutoRotation reads them back to restore the
  // view after a rotation.
  Rot3D1->SetViewAngleX(SBAngX->Position());
  NLabAlpha->SetLabValue(SBAngX->Position());
}

void TForm1::SBAngYChange(TObject*) {
  Rot3D1->SetViewAngleY(SBAngY->Position());
  NLabBeta->SetLabValue(SBAngY->Position());
}

void TForm1::SBAngZChange(TObject*) {
  Rot3D1->SetViewAngleZ(SBAngZ->Position());
  NLabGamma->SetLabValue(SBAngZ->Position());
}

void TForm1::ScrollBar4Change(TObject*) {
  // The mapping is inverted: position 0 gives 1.0 and 100 gives 0.0. The read-out shows the
  // display's own value read back, so any change the display makes to the value is shown.
  Rot3D1->SetMagnification(1.0 - ScrollBar4->Position() / 100.0);
  NumLab4->SetLabValue(Rot3D1->Magnification());
}

void TForm1::RadioButton1Click(TObject*) { Rot3D1->SetBoundBoxStyle(TBoundingBox::bbNone); }
void TForm1::RadioButton2Click(TObject*) { Rot3D1->SetBoundBoxStyle(TBoundingBox::bbFrame); }
void TForm1::RadioButton3Click(TObject*) { Rot3D1->SetBoundBoxStyle(TBoundingBox::bbFaces); }
void TForm1::SBBBSizeChange(TObject*) { Rot3D1->SetBoundBoxSize(SBBBSize->Position()); }
void TForm1::SBAxSizeChange(TObject*) { Rot3D1->SetAxSize(SBAxSize->Position()); }
void TForm1::CheckBox1Click(TObject*) { Rot3D1->SetShowAxes(CheckBox1->Checked()); }
void TForm1::CBIsoMetricClick(TObject*) { Rot3D1->SetIsoMetric(CBIsoMetric->Checked()); }

void TForm1::RGCoordSystemClick(TObject*) {
  // Only item 1 selects right-handed axes. Index 0, or no selection, selects left-handed.
  Rot3D1->SetAxDir(RGCoordSystem->ItemIndex() == 1 ? TAxDir::adRightHanded : TAxDir::adLeftHanded);
}

// The planes are drawn by the render events, which check the box. A repaint shows or removes them
// at once.
void TForm1::CboxEventsClick(TObject*) { Rot3D1->Repaint(); }
void TForm1::Rotate1Click(TObject*) { Rot3D1->SetMouseAction(TMouseActMode::maRotate); }
void TForm1::Zoom1Click(TObject*) { Rot3D1->SetMouseAction(TMouseActMode::maZoom); }
void TForm1::Pan1Click(TObject*) { Rot3D1->SetMouseAction(TMouseActMode::maPan); }
// Info clears the mouse action. Rot3D1MouseDown picks points only in that state.
void TForm1::Info1Click(TObject*) { Rot3D1->SetMouseAction(TMouseActMode::maNone); }
void TForm1::ToClipboard1Click(TObject*) { Rot3D1->CopyToClipboard(false); }

void TForm1::ToBMPFile1Click(TObject*) {
  // The mask as the name lists the bitmaps; left as it is, it chooses no file.
  SaveDialog1->SetFilter("Bitmap Files|*.bmp");
  SaveDialog1->SetFilterIndex(1);
  SaveDialog1->SetDefaultExt("bmp");
  SaveDialog1->SetFileName("*.bmp");
  // A cancelled dialog writes nothing.
  if (SaveDialog1->Execute()) Rot3D1->CopyToBMP(SaveDialog1->FileName(), false);
}

void TForm1::ToClipBdWMFClick(TObject*) {
  // The vector picture is an SVG file.
  SaveDialog1->SetFilter("SVG Files|*.svg");
  SaveDialog1->SetFilterIndex(1);
  SaveDialog1->SetDefaultExt("svg");
  SaveDialog1->SetFileName("*.svg");
  if (SaveDialog1->Execute()) Rot3D1->CopyToWMF(SaveDialog1->FileName(), false);
}

void TForm1::BButPrintitClick(TObject*) {
  // The print runs only if the dialog is confirmed.
  if (PrintDialog1->Execute()) Rot3D1->PrintIt(false, false, 1.0);
}

void TForm1::BButExitClick(TObject*) {
  // The button is released before stopping, so a tick still pending finds it up and does not
  // restart anything.
  SBAutoRot->SetDown(false);
  StopAutoRotation();
  Close();
}

void TForm1::SBAutoRotClick(TObject*) {
  if (SBAutoRot->Down()) {
    // The steps are reset on each start. The angles continue from FAutoAngleX and FAutoAngleY, the
    // last auto or mouse-dragged view.
    FStepX = kStepX;
    FStepY = kStepY;
    TimerAutoRot->SetEnabled(true);
  } else {
    StopAutoRotation();
  }
}

void TForm1::StopAutoRotation() {
  // The bar angles are restored only if the timer was running, so a stop while idle leaves the
  // view alone.
  const bool running = TimerAutoRot->Enabled();
  TimerAutoRot->SetEnabled(false);
  if (running) Rot3D1->SetViewAngles(SBAngX->Position(), SBAngY->Position(), SBAngZ->Position());
}

void TForm1::TimerAutoRotTimer(TObject*) {
  // A tick that finds the button released stops the rotation and restores the bar angles.
  if (!SBAutoRot->Down()) {
    StopAutoRotation();
    return;
  }
  FAutoAngleX = Wrap360(FAutoAngleX + FStepX);
  FAutoAngleY = Wrap360(FAutoAngleY + FStepY);
  // The Z angle is held at 90 for the whole auto rotation. The bar's Z angle comes back only
  // through StopAutoRotation.
  Rot3D1->SetViewAngles(FAutoAngleX, FAutoAngleY, 90);
}

void TForm1::Rot3D1MouseMove(TObject*, TShiftState Shift, int32_t, int32_t) {
  // While the left button drags, the current view is recorded, so the next auto rotation starts
  // from where the mouse left it.
  if (Shift.Contains(TShiftStateItem::ssLeft)) {
    FAutoAngleX = Rot3D1->ViewAngleX();
    FAutoAngleY = Rot3D1->ViewAngleY();
  }
}

void TForm1::Rot3D1MouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  // Picking happens only in Info mode (maNone) and only with the left button. An index of −1 means
  // no item lies within 5 of the click.
  if (Rot3D1->MouseAction() != TMouseActMode::maNone || Button != TMouseButton::mbLeft) return;
  double dist = 0;
  const int32_t index = Rot3D1->FindClosestItem(X, Y, 5, dist);
  if (index == -1) return;
  FPickedItem = index;
  TRot3DItem it;
  Rot3D1->GetDataItem(index, it);
  // The item's own colour is saved before it is recoloured, so Rot3D1MouseUp can put it back.
  FPickedColor = it.Color;
  it.Color = 0x0000FF;
  Rot3D1->SetDataItem(index, it);
  Rot3D1->PrepareDisplay();
  // The info form is optional. When present it is placed 30 to the right of and below the click
  // and shows the item's coordinates.
  if (FrmInfo) {
    FrmInfo->SetLeft(Left() + X + 30);
    FrmInfo->SetTop(Top() + Y + 30);
    FrmInfo->NLXCoord->SetLabValue(it.X);
    FrmInfo->NLYCoord->SetLabValue(it.Y);
    FrmInfo->NLZCoord->SetLabValue(it.Z);
    FrmInfo->Show();
  }
}

void TForm1::Rot3D1MouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
  if (FPickedItem == -1) return;
  // The picked index stays: every later release restores the same point again.
  TRot3DItem it;
  Rot3D1->GetDataItem(FPickedItem, it);
  it.Color = FPickedColor;
  Rot3D1->SetDataItem(FPickedItem, it);
  // The restored colour needs PrepareDisplay before it shows, as the recolouring in
  // Rot3D1MouseDown did.
  Rot3D1->PrepareDisplay();
  if (FrmInfo) FrmInfo->Hide();
}

void TForm1::Rot3D1BeforeDataRender(TObject*, TCanvas* Canvas) {
  // This runs before the data is drawn, so the rectangle lies behind the points.
  if (!CboxEvents->Checked()) return;
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Brush()->SetColor(0xBBBBBB);
  Canvas->Rectangle(100, 100, 250, 250);
  Canvas->Font()->SetColor(clNavy);
  Canvas->TextOut(108, 106, "Back Plane");
}

void TForm1::Rot3D1DataRendered(TObject*, TCanvas* Canvas) {
  // This runs after the data is drawn, so the rectangle covers points. It overlaps the back plane,
  // offset by 50.
  if (!CboxEvents->Checked()) return;
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Brush()->SetColor(0xDDDDDD);
  Canvas->Rectangle(150, 150, 300, 300);
  Canvas->Font()->SetColor(clNavy);
  Canvas->TextOut(158, 156, "Top Plane");
}

}  // namespace qyr::orsival
