// tolbric's main form.
#include "demos/tolbric/mainform.h"

#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "base/QYR_filesys.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_demomain.h"
#include "demos/common/QYR_glyphs.h"
#include "demos/tolbric/graticule.h"
#include "demos/tolbric/samplemaps.h"
#include "geo/QYR_geomap.h"
#include "gui/QYR_Colsel.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumLab.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace qyr::tolbric {

namespace {

// The models of the model list, in its order.
constexpr std::array<TCalibModel, 4> kListedModels = {TCalibModel::cmParabolicIp, TCalibModel::cmBiquadraticPn,
                                                     TCalibModel::cmConicConformal,
                                                     TCalibModel::cmMillerCylindrical};
// The mouse actions of the mouse action list, in its order.
constexpr std::array<TMouseActMode, 6> kMouseActions = {TMouseActMode::maNone,      TMouseActMode::maPan,
                                                       TMouseActMode::maZoomWind,  TMouseActMode::maZoomDrag,
                                                       TMouseActMode::maPanHoriz, TMouseActMode::maPanVert};
// One step of the zoom buttons: four steps double the magnification.
const double kZoomStep = std::pow(2.0, 0.25);

// Owned by the form f but placed on Parent, which for this form is Panel2 throughout.
TLabel* MakeLabel(TFrmMap* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W,
                  const std::string& Text) {
  auto* l = demos::Place<TLabel>(f, Parent, Name, X, Y, W, 16);
  l->SetCaption(Text);
  return l;
}

// Worked example for the trim below: NLabLat is 164 wide with LeftSpace 76, so a number box of 88
// or more pixels is cut to 164 - 76 - 1 = 87.
TNumLab* MakeNumLab(TFrmMap* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W,
                    int32_t LeftSpace, const std::string& LeftText, TDisplay Display, int32_t Decimals) {
  auto* n = demos::Place<TNumLab>(f, Parent, Name, X, Y, W, 22);
  n->SetLeftText(LeftText);
  n->SetLeftSpace(LeftSpace);
  // A box wider than the room beside the text ends on the last column, frame and all.
  if (LeftSpace + n->LabelWidth() >= W) n->SetLabWidth(W - LeftSpace - 1);
  n->SetDisplayType(Display);
  n->SetPrecision(Decimals);
  return n;
}

// Every button made here is 27 high and carries one of the shared glyphs.
TBitBtn* MakeBitBtn(TFrmMap* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W,
                    const std::string& Text, demos::TGlyphKind Glyph) {
  auto* b = demos::Place<TBitBtn>(f, Parent, Name, X, Y, W, 27);
  b->SetCaption(Text);
  b->SetGlyph(demos::MakeGlyph(Glyph).get());
  return b;
}

// Group 0 gives a plain button; any other group makes the button stay down when clicked and
// exclude the other buttons of its group, while AllowAllUp lets all of them be up, so the five
// tools of group 99 have at most one down at a time.
TSpeedButton* MakeSpeedBtn(TFrmMap* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W,
                           const std::string& Text, int32_t Group) {
  auto* b = demos::Place<TSpeedButton>(f, Parent, Name, X, Y, W, 25);
  b->SetCaption(Text);
  if (Group != 0) {
    b->SetGroupIndex(Group);
    b->SetAllowAllUp(true);
  }
  return b;
}

// The parameters go in the order position, minimum, maximum.
TScrollBar* MakeBar(TFrmMap* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W, int32_t Min,
                    int32_t Max, int32_t Pos) {
  auto* s = demos::Place<TScrollBar>(f, Parent, Name, X, Y, W, 17);
  s->SetParams(Pos, Min, Max);
  return s;
}

// A colour selector offering 20 colours, starting at Color.
TColSel* MakeColSel(TFrmMap* f, TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W, TColor Color) {
  auto* c = demos::Place<TColSel>(f, Parent, Name, X, Y, W, 22);
  c->SetNumColors(20);
  c->SetSelColor(Color);
  return c;
}

// The text of an error for a message.
std::string Reason(const std::exception& e) { return std::string(" (") + e.what() + ")"; }

}  // namespace

// A linear search of kListedModels; a model the list does not hold, such as cmUndefined, gives -1,
// which ShowCalibModel passes to the list so that it shows no item.
int32_t CalibModelItem(TCalibModel Model) {
  for (std::size_t i = 0; i < kListedModels.size(); ++i)
    if (kListedModels[i] == Model) return static_cast<int32_t>(i);
  return -1;
}

TFrmMap::TFrmMap(TComponent* AOwner) : TForm(AOwner) {
  SetName("FrmMap");
  SetCaption("Geographical Maps");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(923);
  SetClientHeight(651);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-13);

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(TAlign::alRight);
  Panel2->SetWidth(345);
  Panel2->SetCaption("");

  GM = new TGeoMap(this);
  GM->SetName("GM");
  GM->SetParent(this);
  GM->SetAlign(TAlign::alClient);
  // Painting is suppressed while the map's many properties are set and allowed again once all are,
  // so the map is not painted with a half-made setup.
  GM->SetSuppressPaint(true);
  GM->SetCursor(crHandPoint);
  GM->SetAllowPan(true);
  GM->SetAntiAlias(true);
  GM->SetCalibModel(TCalibModel::cmParabolicIp);
  GM->SetCacheMagLimit(2.0 / 3.0);
  GM->SetColorBackGnd(clSilver);
  GM->SetColorGraticule(clAqua);
  GM->SetColorCalibPoints(clRed);
  GM->SetColorFrame(clBlack);
  GM->SetConfinePanToMapImage(true);
  GM->SetEmptyMsg("no map loaded, please click \"Load Map\"");
  GM->SetFrameStyle(TFrameStyle::fsLowered);
  GM->SetUTMGridDist(0);
  GM->SetUTMZone(0);
  GM->SetUTMHemisphere(THemisphere::hemiNorth);
  // Panning matches item 1 of CBoxMouseAct and kMouseActions[1], which the list selects below.
  GM->SetMouseAction(TMouseActMode::maPan);
  GM->SetShowGraticule(TShowGrat::sgPointsAndLines);
  GM->SetSuppressPaint(false);

  TWinControl* p = Panel2;
  NLabLat = MakeNumLab(this, p, "NLabLat", 8, 8, 164, 76, "Latitude", TDisplay::dtFixP, 5);
  NLabX = MakeNumLab(this, p, "NLabX", 180, 8, 156, 70, "X (Pixel)", TDisplay::dtFixP, 0);
  NLabLong = MakeNumLab(this, p, "NLabLong", 8, 34, 164, 76, "Longitude", TDisplay::dtFixP, 5);
  NLabY = MakeNumLab(this, p, "NLabY", 180, 34, 156, 70, "Y (Pixel)", TDisplay::dtFixP, 0);
  // The four read-outs stay empty until the mouse moves over the map.
  for (TNumLab* n : {NLabLat, NLabLong, NLabX, NLabY}) n->SetEmpty(true);

  LblMouseAct = MakeLabel(this, p, "LblMouseAct", 8, 68, 96, "Mouse Action");
  CBoxMouseAct = new TComboBox(this);
  CBoxMouseAct->SetName("CBoxMouseAct");
  CBoxMouseAct->SetParent(p);
  CBoxMouseAct->SetBounds(110, 64, 226, 24);
  CBoxMouseAct->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* s : {"maNone", "maPan", "maZoomWind", "maZoomDrag", "maPanHoriz", "maPanVert"})
    CBoxMouseAct->Items()->Add(s);
  CBoxMouseAct->SetItemIndex(1);

  BButLoadMapImg = MakeBitBtn(this, p, "BButLoadMapImg", 8, 96, 160, "Load Map Image", demos::TGlyphKind::gkOpen);
  BButLoadMap = MakeBitBtn(this, p, "BButLoadMap", 176, 96, 160, "Load Map", demos::TGlyphKind::gkOpen);
  BButClearMap = MakeBitBtn(this, p, "BButClearMap", 8, 127, 160, "Clear Map", demos::TGlyphKind::gkReset);
  BButStoreMap = MakeBitBtn(this, p, "BButStoreMap", 176, 127, 160, "Store Map", demos::TGlyphKind::gkSave);
  // Clearing waits for a calibrated map to be loaded; storing is enabled by adding, removing or
  // moving calibration points.
  BButClearMap->SetEnabled(false);
  BButStoreMap->SetEnabled(false);

  LblCalibModel = MakeLabel(this, p, "LblCalibModel", 8, 166, 120, "Calibration Model");
  CBoxCalibModel = new TComboBox(this);
  CBoxCalibModel->SetName("CBoxCalibModel");
  CBoxCalibModel->SetParent(p);
  CBoxCalibModel->SetBounds(136, 162, 200, 24);
  CBoxCalibModel->SetStyle(TComboBoxStyle::csDropDownList);
  // CBoxCalibModelChange uses the item index to pick from kListedModels, so these names must keep
  // that array's order.
  for (const char* s : {"parabol. interpolation", "biquad. polynomial", "conic conformal", "Miller cylindrical"})
    CBoxCalibModel->Items()->Add(s);

  RGShowGrat = new TRadioGroup(this);
  RGShowGrat->SetName("RGShowGrat");
  RGShowGrat->SetParent(p);
  RGShowGrat->SetBounds(8, 192, 160, 110);
  RGShowGrat->SetCaption(" Show Graticule ");
  // RGShowGratClick casts the index straight to TShowGrat, so the four items must follow that
  // enum's order; item 3 matches sgPointsAndLines set on the map above.
  for (const char* s : {"no graticule", "points only", "lines only ", "points and lines"}) RGShowGrat->Items()->Add(s);
  RGShowGrat->SetItemIndex(3);
  // The group stays disabled until LoadMapFile enables it.
  RGShowGrat->SetEnabled(false);

  // The three calibration tools share group 99 with the two landmark tools; SBOops, group 0, is a
  // plain button.
  SBAddCalib = MakeSpeedBtn(this, p, "SBAddCalib", 176, 196, 160, "Add Calibration Point", 99);
  SBRemoveCalib = MakeSpeedBtn(this, p, "SBRemoveCalib", 176, 223, 160, "Remove Calib. Point", 99);
  SBMoveCalibPoint = MakeSpeedBtn(this, p, "SBMoveCalibPoint", 176, 250, 160, "Move Calib. Point", 99);
  SBOops = MakeSpeedBtn(this, p, "SBOops", 176, 277, 160, "Oops", 0);
  // Loading a map image or a calibrated map enables the three tools; SBOops only after a
  // calibration point has been removed.
  for (TSpeedButton* b : {SBAddCalib, SBRemoveCalib, SBMoveCalibPoint, SBOops}) b->SetEnabled(false);

  LblMag = MakeLabel(this, p, "LblMag", 8, 316, 96, "Magnification");
  SBZoomOut = MakeSpeedBtn(this, p, "SBZoomOut", 176, 312, 26, "-", 0);
  // No left text and LeftSpace 0; the value starts at 1, and clicking the box sets the
  // magnification back to 1 through NLabMagClick.
  NLabMag = MakeNumLab(this, p, "NLabMag", 206, 312, 96, 0, "", TDisplay::dtFixP, 3);
  NLabMag->SetFrameStyle(TFrameStyle::fsRaised);
  NLabMag->SetLabValue(1);
  SBZoomIn = MakeSpeedBtn(this, p, "SBZoomIn", 306, 312, 26, "+", 0);

  LblLandmarks = MakeLabel(this, p, "LblLandmarks", 8, 348, 160, "Landmarks");
  LblLandmarks->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  SBAddLandmark = MakeSpeedBtn(this, p, "SBAddLandmark", 8, 368, 160, "Add Landmark", 99);
  SBRemoveLM = MakeSpeedBtn(this, p, "SBRemoveLM", 176, 368, 160, "Remove Landmark", 99);
  SBAddLandmark->SetEnabled(false);
  SBRemoveLM->SetEnabled(false);
  BButLoadLM = MakeBitBtn(this, p, "BButLoadLM", 8, 397, 160, "Load Landmarks", demos::TGlyphKind::gkOpen);
  BButSaveLM = MakeBitBtn(this, p, "BButSaveLM", 176, 397, 160, "Save Landmarks", demos::TGlyphKind::gkSave);
  BButLoadLM->SetEnabled(false);
  BButSaveLM->SetEnabled(false);

  RGLMType = new TRadioGroup(this);
  RGLMType->SetName("RGLMType");
  RGLMType->SetParent(p);
  RGLMType->SetBounds(8, 430, 160, 136);
  RGLMType->SetCaption(" Landmark Type ");
  for (const char* s : {"Cross", "Square", "Triangle", "Circle", "Arrow From", "Arrow To"}) RGLMType->Items()->Add(s);
  RGLMType->SetItemIndex(0);

  // Each bar's start position is also written into its label, since the change events that keep
  // them equal are attached only later: size 1 to 70 from 20, arrow length 0 to 80 from 40, angle
  // 0 to 360 from 0.
  NLabLMSize = MakeNumLab(this, p, "NLabLMSize", 176, 432, 160, 104, "Landmark Size", TDisplay::dtInt, 0);
  NLabLMSize->SetLabValue(20);
  SBarSize = MakeBar(this, p, "SBarSize", 176, 456, 160, 1, 70, 20);
  NLabHeadSize = MakeNumLab(this, p, "NLabHeadSize", 176, 480, 160, 104, "Arrow Length", TDisplay::dtInt, 0);
  NLabHeadSize->SetLabValue(40);
  SBarHead = MakeBar(this, p, "SBarHead", 176, 504, 160, 0, 80, 40);
  NLabAngle = MakeNumLab(this, p, "NLabAngle", 176, 528, 160, 104, "Angle", TDisplay::dtInt, 0);
  NLabAngle->SetLabValue(0);
  SBarAngle = MakeBar(this, p, "SBarAngle", 176, 552, 160, 0, 360, 0);
  // Disabled because the first landmark type, Cross, uses no angle; RGLMTypeClick enables it for
  // the triangle and the two arrows.
  NLabAngle->SetEnabled(false);
  SBarAngle->SetEnabled(false);

  CBoxTransp = new TCheckBox(this);
  CBoxTransp->SetName("CBoxTransp");
  CBoxTransp->SetParent(p);
  CBoxTransp->SetBounds(8, 574, 200, 18);
  CBoxTransp->SetCaption("Transparent Landmark");
  CBoxTransp->SetChecked(false);

  // The two colour selectors take a column each, wide enough for the longest name of
  // their 20 colours; the exit button beside the check box above them.
  LblForegnd = MakeLabel(this, p, "LblForegnd", 8, 604, 160, "Foreground Color");
  CSelForegnd = MakeColSel(this, p, "CSelForegnd", 8, 622, 160, clRed);
  LblBackGnd = MakeLabel(this, p, "LblBackGnd", 176, 604, 160, "Background Color");
  CSelBackGnd = MakeColSel(this, p, "CSelBackGnd", 176, 622, 160, clWhite);
  BButExit = MakeBitBtn(this, p, "BButExit", 256, 572, 80, "Exit", demos::TGlyphKind::gkExit);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  // Both file dialogs open in the sample folder.
  OpenDialog1->SetInitialDir(demos::SampleDir("tolbric"));
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->SetInitialDir(demos::SampleDir("tolbric"));

  // One dialog, owned by this form, made once and reused for every calibration point.
  FrmGratPoint = new TFrmGratPoint(this);

  // Closures, not member-function pointers, are stored in the events.
  BButExit->OnClick = [this](TObject* o) { BButExitClick(o); };
  BButLoadMapImg->OnClick = [this](TObject* o) { BButLoadMapImgClick(o); };
  BButLoadMap->OnClick = [this](TObject* o) { ButLoadMapClick(o); };
  BButStoreMap->OnClick = [this](TObject* o) { ButStoreMapClick(o); };
  BButClearMap->OnClick = [this](TObject* o) { BButClearMapClick(o); };
  BButSaveLM->OnClick = [this](TObject* o) { BButSaveLMClick(o); };
  BButLoadLM->OnClick = [this](TObject* o) { BButLoadLMClick(o); };
  RGShowGrat->OnClick = [this](TObject* o) { RGShowGratClick(o); };
  CBoxCalibModel->OnChange = [this](TObject* o) { CBoxCalibModelChange(o); };
  CBoxMouseAct->OnChange = [this](TObject* o) { CBoxMouseActChange(o); };
  SBAddCalib->OnClick = [this](TObject* o) { SBAddCalibClick(o); };
  SBRemoveCalib->OnClick = [this](TObject* o) { SBRemoveCalibClick(o); };
  SBMoveCalibPoint->OnClick = [this](TObject* o) { SBMoveCalibPointClick(o); };
  SBOops->OnClick = [this](TObject* o) { SBOopsClick(o); };
  SBAddLandmark->OnClick = [this](TObject* o) { SBAddLandmarkClick(o); };
  RGLMType->OnClick = [this](TObject* o) { RGLMTypeClick(o); };
  SBarSize->OnChange = [this](TObject* o) { SBarSizeChange(o); };
  SBarHead->OnChange = [this](TObject* o) { SBarHeadChange(o); };
  SBarAngle->OnChange = [this](TObject* o) { SBarAngleChange(o); };
  SBZoomIn->OnClick = [this](TObject* o) { SBZoomInClick(o); };
  SBZoomOut->OnClick = [this](TObject* o) { SBZoomOutClick(o); };
  NLabMag->OnClick = [this](TObject* o) { NLabMagClick(o); };
  GM->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
    GMMouseDown(s, b, sh, x, y);
  };
  GM->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
    GMMouseUp(s, b, sh, x, y);
  };
  GM->OnMouseMove = [this](TObject* s, TShiftState sh, int32_t x, int32_t y) { GMMouseMove(s, sh, x, y); };
  GM->OnZoomPan = [this](TObject* s) { GMZoomPan(s); };
  LoadedAll(this);
  // The list starts at "biquad. polynomial", and the map calibrates with what the list shows.
  CBoxCalibModel->SetItemIndex(1);
  // Called directly, this switches the map from the cmParabolicIp set above to cmBiquadraticPn,
  // kListedModels[1].
  CBoxCalibModelChange(CBoxCalibModel);
}

// Each closure queued by GMMouseUp holds its own copy of FAlive, so clearing the flag here makes a
// call still queued after the form is gone skip GMClick.
TFrmMap::~TFrmMap() { *FAlive = false; }

// The list shows the map's model, and no item for a model it lacks.  A map left without
// a model (cleared) takes the one the list shows: the list never names a model the map
// does not calibrate with.
void TFrmMap::ShowCalibModel() {
  // A cleared map reports cmUndefined; any other model goes to the list, as -1 when the list lacks
  // it.
  if (GM->CalibModel() == TCalibModel::cmUndefined)
    CBoxCalibModelChange(CBoxCalibModel);
  else
    CBoxCalibModel->SetItemIndex(CalibModelItem(GM->CalibModel()));
}

// ---------------------------------------------------------------- one-statement handlers

void TFrmMap::BButExitClick(TObject*) { Close(); }

void TFrmMap::RGShowGratClick(TObject*) {
  const int32_t i = RGShowGrat->ItemIndex();
  // Indices outside 0 to 3, such as -1 with nothing selected, leave the map's setting as it is.
  if (i >= 0 && i <= 3) GM->SetShowGraticule(static_cast<TShowGrat>(i));
}

void TFrmMap::CBoxCalibModelChange(TObject*) {
  const int32_t i = CBoxCalibModel->ItemIndex();
  // The same guard for the model list: -1 changes nothing.
  if (i >= 0 && i < static_cast<int32_t>(kListedModels.size())) GM->SetCalibModel(kListedModels[static_cast<std::size_t>(i)]);
}

void TFrmMap::CBoxMouseActChange(TObject*) {
  const int32_t i = CBoxMouseAct->ItemIndex();
  if (i >= 0 && i < static_cast<int32_t>(kMouseActions.size())) GM->SetMouseAction(kMouseActions[static_cast<std::size_t>(i)]);
}

// Removing a landmark becomes possible once adding has been chosen; GMMouseMove sets both buttons
// again on the next move.
void TFrmMap::SBAddLandmarkClick(TObject*) { SBRemoveLM->SetEnabled(true); }

void TFrmMap::SBAddCalibClick(TObject*) {
  // While adding points the graticule is forced to points and lines: the index is set and then
  // applied to the map by calling RGShowGratClick directly.
  if (SBAddCalib->Down()) {
    GM->SetCursor(crCross);
    RGShowGrat->SetItemIndex(3);
    RGShowGratClick(RGShowGrat);
  } else {
    // Raising the button gives the default cursor back.
    GM->SetCursor(crDefault);
  }
}

void TFrmMap::SBRemoveCalibClick(TObject*) { GM->SetCursor(crDefault); }

void TFrmMap::SBOopsClick(TObject*) {
  // One restore per removal: each removal in GMClick enables the button again.
  GM->RestoreLastDeletedCalPoint();
  SBOops->SetEnabled(false);
}

void TFrmMap::SBMoveCalibPointClick(TObject*) {
  // Raising the button leaves the mouse action at none; another one must be picked in the list.
  if (!SBMoveCalibPoint->Down()) return;
  // List and map are both set to no mouse action, so a left drag moves a calibration point in
  // GMMouseMove instead of panning or zooming the map.
  CBoxMouseAct->SetItemIndex(0);
  GM->SetMouseAction(TMouseActMode::maNone);
  // Moving points changes the calibration, so it can be stored from now on.
  BButStoreMap->SetEnabled(true);
}

void TFrmMap::RGLMTypeClick(TObject*) {
  const int32_t i = RGLMType->ItemIndex();
  // Items 4 and 5 are the arrows, which use head length and angle; item 2, the triangle, uses the
  // angle only; the rest use neither.
  const bool arrow = i == 4 || i == 5;
  SBarHead->SetEnabled(arrow);
  NLabHeadSize->SetEnabled(arrow);
  SBarAngle->SetEnabled(arrow || i == 2);
  NLabAngle->SetEnabled(arrow || i == 2);
}

// Each label follows its bar; GMClick reads the values from the bars themselves when a landmark is
// added.
void TFrmMap::SBarSizeChange(TObject*) { NLabLMSize->SetLabValue(SBarSize->Position()); }
void TFrmMap::SBarHeadChange(TObject*) { NLabHeadSize->SetLabValue(SBarHead->Position()); }
void TFrmMap::SBarAngleChange(TObject*) { NLabAngle->SetLabValue(SBarAngle->Position()); }

// Keeps the magnification box in step when the map's own mouse actions zoom or pan.
void TFrmMap::GMZoomPan(TObject*) { NLabMag->SetLabValue(GM->Magnification()); }

// ---------------------------------------------------------------- loading and storing

void TFrmMap::BButLoadMapImgClick(TObject*) {
  OpenDialog1->SetFilter("Map Images|*.bmp;*.jpg");
  // A cancelled dialog changes nothing.
  if (!OpenDialog1->Execute()) return;
  const std::string name = OpenDialog1->FileName();
  try {
    GM->SetMapImgFile(name);
  } catch (const std::exception& e) {
    ShowMessage("The map image \"" + name + "\" could not be loaded" + Reason(e) + ".");
    // On failure the old image and calibration stay as they were.
    return;
  }
  // The calibration is cleared only after the new image has loaded.
  GM->ClearCalibData();
  NLabMag->SetLabValue(GM->Magnification());
  // The three calibration tools become usable; the landmark and store buttons keep waiting.
  SBAddCalib->SetEnabled(true);
  SBRemoveCalib->SetEnabled(true);
  SBMoveCalibPoint->SetEnabled(true);
}

bool TFrmMap::LoadMapFile(const std::string& FileName) {
  // The reader's result tells whether graticule lines were read, not whether the file
  // held a calibration document: that is found out first.  A file without one is left
  // to the reader all the same, which then changes nothing.
  bool ok = false;
  std::string why, image;
  try {
    auto scratch = std::make_unique<TCalibData>();
    TCalibModel model = TCalibModel::cmUndefined;
    // ok comes from parsing the document into a scratch copy, which also yields the image file
    // name that the check below compares with what the map ends up with.
    ok = ParseCalibData(FileName, "", *scratch, model);
    image = scratch->MapFName;
    // Any exception from parsing or loading lands in the handler, which sets ok false and keeps
    // the reason for the message.
    GM->LoadCalDataFromXML(FileName, "");
  } catch (const std::exception& e) {
    ok = false;
    why = Reason(e);
  }
  // The list follows the loaded model, or, when the map is left without one, gives the map the
  // list's model.
  ShowCalibModel();
  NLabMag->SetLabValue(GM->Magnification());
  // These controls are enabled whether or not the load succeeded.
  for (TControl* c : std::initializer_list<TControl*>{BButClearMap, BButLoadLM, BButSaveLM, SBAddLandmark, SBAddCalib,
                                                     SBRemoveCalib, RGShowGrat, SBMoveCalibPoint})
    c->SetEnabled(true);
  if (!ok) {
    ShowMessage("The calibrated map \"" + FileName + "\" could not be loaded" + why + ".");
  } else if (!image.empty() && GM->MapImgFile().empty()) {
    // The calibration is loaded, but the map would stay empty without a word.
    ShowMessage("The map image \"" + image + "\" of the calibrated map \"" + FileName + "\" was not found.");
    // Worked case: the document parses and names an image, but the map holds no image file
    // afterwards, so the user is told and the result is false even though the calibration did
    // load.
    ok = false;
  }
  return ok;
}

void TFrmMap::ButLoadMapClick(TObject*) {
  OpenDialog1->SetFilter("Calibrated Maps|*.xml");
  // The result is not needed here; LoadMapFile has already shown any message.
  if (OpenDialog1->Execute()) LoadMapFile(OpenDialog1->FileName());
}

void TFrmMap::ButStoreMapClick(TObject*) {
  SaveDialog1->SetFilter("Calibrated Maps|*.xml");
  if (!SaveDialog1->Execute()) return;
  // Whatever name the dialog returns, the file written ends in ".xml".
  const std::string name = StripExtension(SaveDialog1->FileName()) + ".xml";
  try {
    GM->SaveCalDataAsXML(name, "myDataID");
  } catch (const std::exception& e) {
    // A failure only shows a message; the map and its calibration are untouched.
    ShowMessage("The calibration could not be stored as \"" + name + "\"" + Reason(e) + ".");
  }
}

void TFrmMap::BButSaveLMClick(TObject*) {
  SaveDialog1->SetFilter("Landmark Data|*.xml");
  if (!SaveDialog1->Execute()) return;
  // The same naming as for the map: the landmark file always ends in ".xml".
  const std::string name = StripExtension(SaveDialog1->FileName()) + ".xml";
  try {
    GM->SaveLandmarks(name, "");
  } catch (const std::exception& e) {
    ShowMessage("The landmarks could not be saved as \"" + name + "\"" + Reason(e) + ".");
  }
}

bool TFrmMap::LoadLandmarkFile(const std::string& FileName) {
  bool ok = false;
  std::string why;
  try {
    // ok is false both when the reader returns false and when it throws; only the exception adds a
    // reason to the message.
    ok = GM->LoadLandMarks(FileName, "");
  } catch (const std::exception& e) {
    why = Reason(e);
  }
  if (!ok) ShowMessage("The landmark file \"" + FileName + "\" could not be loaded" + why + ".");
  return ok;
}

void TFrmMap::BButLoadLMClick(TObject*) {
  OpenDialog1->SetFilter("Landmark Data|*.xml");
  if (OpenDialog1->Execute()) LoadLandmarkFile(OpenDialog1->FileName());
}

void TFrmMap::BButClearMapClick(TObject*) {
  GM->Clear();
  // The list keeps its choice, which the cleared map takes; the read-outs of the old map go.
  ShowCalibModel();
  for (TNumLab* n : {NLabLat, NLabLong, NLabX, NLabY}) n->SetEmpty(true);
  NLabMag->SetLabValue(GM->Magnification());
  // The map keeps its landmarks; a cleared map has none, so neither a new one nor the
  // landmark file gets those of the old map.
  GM->RemoveAllLandMarks();
  // No tool stays pressed under a greyed button: the map takes the mouse as it did at start.
  for (TSpeedButton* b : {SBAddCalib, SBRemoveCalib, SBMoveCalibPoint, SBAddLandmark, SBRemoveLM}) b->SetDown(false);
  // With every tool raised the cross cursor of the add tool goes too.
  GM->SetCursor(crDefault);
  // What needs a calibrated map waits for the next one, as at start.
  for (TControl* c : std::initializer_list<TControl*>{SBRemoveLM, SBAddLandmark, SBRemoveCalib, SBAddCalib, BButStoreMap,
                                                     BButLoadLM, BButSaveLM, SBMoveCalibPoint, SBOops})
    c->SetEnabled(false);
}

// ---------------------------------------------------------------- the mouse on the map

void TFrmMap::GMMouseMove(TObject*, TShiftState Shift, int32_t X, int32_t Y) {
  // The read-outs are in map image pixels, not control pixels, so they stay right after zooming or
  // panning.
  const TPoint P = GM->ControlToMapImage(TPoint{X, Y});
  NLabX->SetEmpty(false);
  // X and Y are shown for every position; latitude and longitude only where the calibration gives
  // a valid value.
  NLabX->SetLabValue(P.X);
  NLabY->SetEmpty(false);
  NLabY->SetLabValue(P.Y);
  bool valid = false;
  const double lat = GM->CalcLatitude(P, valid);
  NLabLat->SetEmpty(!valid);
  if (valid) NLabLat->SetLabValue(lat);
  const double lon = GM->CalcLongitude(P, valid);
  NLabLong->SetEmpty(!valid);
  if (valid) NLabLong->SetLabValue(lon);
  // valid here is the longitude's result, since CalcLongitude wrote into the same flag after
  // CalcLatitude.
  SBAddLandmark->SetEnabled(valid);
  SBRemoveLM->SetEnabled(valid);

  // A drag with the left button held moves a point only while the move tool is down.
  if (!Shift.Contains(TShiftStateItem::ssLeft) || !SBMoveCalibPoint->Down()) return;
  // The calibration point nearest to the mouse follows it.
  auto cal = std::make_unique<TCalibData>(GM->CalibData());
  // The squared distance is enough to find the nearest point and needs no square root.
  auto dist = [&P](const TPoint& Q) {
    const double dx = static_cast<double>(Q.X) - P.X, dy = static_cast<double>(Q.Y) - P.Y;
    return dx * dx + dy * dy;
  };
  // A start value near the largest double, so the first point compared always becomes the nearest.
  double best = 1.7e308;
  TPoint* nearest = nullptr;
  TCalQuad* nearestQuad = nullptr;
  switch (GM->CalibModel()) {
    // With parabolic interpolation the points lie on graticule lines, lines and points each
    // numbered from 1.
    case TCalibModel::cmParabolicIp:
      for (int32_t i = 1; i <= cal->NumCalLines; ++i)
        for (int32_t k = 1; k <= cal->CalLines[i].NumPoints; ++k) {
          TPoint& q = cal->CalLines[i].CalPoints[k];
          if (dist(q) < best) {
            best = dist(q);
            nearest = &q;
          }
        }
      break;
    // The three other models keep their points as quads, compared by their map position.
    case TCalibModel::cmBiquadraticPn:
    case TCalibModel::cmConicConformal:
    case TCalibModel::cmMillerCylindrical:
      for (int32_t i = 1; i <= cal->NumCalQuads; ++i) {
        TCalQuad& q = cal->CalQuads[i];
        const double d = dist(TPoint{q.MapX, q.MapY});
        if (d < best) {
          best = d;
          nearestQuad = &q;
        }
      }
      break;
    // An undefined model finds no point, and the calibration data is left as it was.
    default: break;
  }
  // nearest points into the copy cal, so writing P there and handing the copy back with
  // SetCalibData is what moves the point.
  if (nearest) {
    *nearest = P;
    GM->SetCalibData(*cal);
  } else if (nearestQuad) {
    nearestQuad->MapX = P.X;
    nearestQuad->MapY = P.Y;
    GM->SetCalibData(*cal);
  }
  // The calibration is recalculated after every drag step, also when no point was found.
  GM->RecalcCalibration();
}

void TFrmMap::GMMouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
  // The click is handled once the map has seen the release: a dialog opened now would
  // keep the release from the map, which then goes on with a zoom window or a pan.
  FClickPending = true;
  // The position is taken from the map's last click rather than from the event's arguments.
  FClickX = GM->LastClickPosX();
  FClickY = GM->LastClickPosY();
}

void TFrmMap::GMMouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
  // A release with no press on the map before it is ignored, and each press is handled only once.
  if (!FClickPending) return;
  FClickPending = false;
  // The flag is copied so the closure holds its own reference, which outlives the form; the
  // coordinates are copied too, as a later press overwrites FClickX and FClickY.
  const std::shared_ptr<bool> alive = FAlive;
  const int32_t x = FClickX, y = FClickY;
  QueueCall([this, alive, x, y] {
    if (*alive) GMClick(x, y);
  });
}

void TFrmMap::GMClick(int32_t PixX, int32_t PixY) {
  // The checks below are separate ifs, but the tools share one group, so normally only one applies
  // to a click.
  if (SBAddCalib->Down()) {
    const TCalibModel model = GM->CalibModel();
    // Parabolic interpolation takes a graticule line's kind and one value; the other models take a
    // latitude and a longitude.
    const bool lines = model == TCalibModel::cmParabolicIp;
    FrmGratPoint->NIOLat->SetVisible(!lines);
    FrmGratPoint->LblLatit->SetVisible(!lines);
    FrmGratPoint->RGGratType->SetVisible(lines);
    // The dialog's caption follows its kept line type; for the other models the value field is
    // always the longitude.
    if (lines)
      FrmGratPoint->RGGratTypeClick(FrmGratPoint->RGGratType);
    else
      FrmGratPoint->LblLongLat->SetCaption("Longitude");
    // Each time the dialog opens, typing starts in its first number field.
    FrmGratPoint->SetActiveControl(lines ? FrmGratPoint->NIOVal : FrmGratPoint->NIOLat);
    // ShowModal waits until OK, Enter in a number field, Cancel or Escape sets the result; only
    // mrOk adds a point.
    if (FrmGratPoint->ShowModal() == mrOk) {
      bool stored = false;
      try {
        if (lines)
          stored = GM->AddCalibPoint(FrmGratPoint->RGGratType->ItemIndex() == 1 ? TGratLineKind::gtlParallel
                                                                               : TGratLineKind::gtlMeridian,
                                     FrmGratPoint->NIOVal->Value(), PixX, PixY);
        else
          stored = GM->AddCalibPoint(FrmGratPoint->NIOLat->Value(), FrmGratPoint->NIOVal->Value(), PixX, PixY);
      } catch (const std::exception& e) {
        ShowMessage("The calibration point could not be added" + Reason(e) + ".");
        return;
      }
      // Neither a failed nor a refused point enables storing.
      if (!stored) {
        ShowMessage("The calibration point could not be added: the map holds as many points as it can.");
        return;
      }
      BButStoreMap->SetEnabled(true);
    }
  }
  if (SBRemoveCalib->Down()) {
    // Store and Oops both become available after every removal click, whether or not a point lay
    // near the click.
    GM->RemoveCalibPoint(PixX, PixY);
    BButStoreMap->SetEnabled(true);
    SBOops->SetEnabled(true);
  }
  if (SBAddLandmark->Down() || SBRemoveLM->Down()) {
    bool valid = false;
    const double lat = GM->CalcLatitude(PixX, PixY, valid);
    double lon = 0.0;
    // The longitude is only calculated when the latitude was valid, and the click is dropped
    // unless both are.
    if (valid) lon = GM->CalcLongitude(PixX, PixY, valid);
    if (!valid) return;
    if (SBAddLandmark->Down()) {
      // The landmark type is the RGLMType index cast to TLandMarkElement, so that group's order
      // must follow the enum; size, transparency, angle and arrow length come from the controls at
      // the time of the click.
      GM->AddLandMark(lat, lon, 0, static_cast<TLandMarkElement>(RGLMType->ItemIndex()), 0, "TEST", Now(), 0,
                      CSelForegnd->SelColor(), CSelBackGnd->SelColor(), SBarSize->Position(), CBoxTransp->Checked(),
                      SBarAngle->Position(), SBarHead->Position());
    } else {
      GM->RemoveLandMark(lat, lon, -1);
      // Once no landmark is left, the remove tool pops up.
      if (GM->NumLandMarks() == 0) SBRemoveLM->SetDown(false);
    }
  }
}

// ---------------------------------------------------------------- zoom

void TFrmMap::ZoomTo(double Mag) {
  // The image pixel under the control's centre is found before zooming and brought back to the
  // centre after it.
  const TPoint centre{GM->Width() / 2, GM->Height() / 2};
  const TPoint c = GM->ControlToMapImage(centre);
  // Painting waits until magnification, centring and any correction are done, so only the final
  // view is painted.
  GM->SetSuppressPaint(true);
  GM->SetMagnification(Mag);
  GM->BringMapPixelToCenter(c);
  // The map centres on half the control's size, the centre pixel is taken at its whole
  // half: with an odd size the two may round apart by a pixel, which would add up over
  // repeated steps.  The view is moved back by that pixel (within the picture).
  const TPoint now = GM->ControlToMapImage(centre);
  if (now.X != c.X || now.Y != c.Y) {
    GM->SetTopLeft(TPoint{GM->TopLeft().X + c.X - now.X, GM->TopLeft().Y + c.Y - now.Y});
    // The view moved by hand may show area outside the picture, so it is pushed back when panning
    // is confined to the image.
    if (GM->ConfinePanToMapImage()) GM->PanMapToFillWindow();
  }
  GM->SetSuppressPaint(false);
  NLabMag->SetLabValue(GM->Magnification());
}

// kZoomStep is 2 to the power 0.25, about 1.189: four clicks on + take magnification 1 to 2, and
// four on - take it back.
void TFrmMap::SBZoomInClick(TObject*) { ZoomTo(GM->Magnification() * kZoomStep); }
void TFrmMap::SBZoomOutClick(TObject*) { ZoomTo(GM->Magnification() / kZoomStep); }
void TFrmMap::NLabMagClick(TObject*) { ZoomTo(1.0); }

// ---------------------------------------------------------------- gallery

void LoadSample(TFrmMap* Form, const std::string& Folder) {
  namespace fs = std::filesystem;
  // The calibrated map is loaded before its landmarks; each loader shows its own message on
  // failure, and the results are not checked here.
  Form->LoadMapFile((fs::path(Folder) / kSampleMapDoc).string());
  Form->LoadLandmarkFile((fs::path(Folder) / kSampleLandmarks).string());
}

}  // namespace qyr::tolbric
