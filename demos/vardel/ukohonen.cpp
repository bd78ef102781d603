// vardel's main form.
#include "demos/vardel/ukohonen.h"

#include <cmath>
#include <memory>

#include "base/QYR_filesys.h"
#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_demomain.h"
#include "demos/common/QYR_glyphs.h"
#include "demos/vardel/Uprogres.h"
#include "gui/QYR_Meter.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_ntabed.h"
#include "math/QYR_datatable.h"
#include "math/QYR_kohonen.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace qyr::vardel {

// The steps bar runs from 1 to 19, so entry 0 is never chosen by it; the bar's start position 11
// gives 500, the value NLSteps first shows.
const std::array<int32_t, 20> StepTable = {0,    10,   15,   20,   30,   50,   75,   100,  150,  200,
                                           300,  500,  750,  1000, 1500, 2000, 3000, 5000, 7500, 10000};

// Blue-green-red order: red, blue, lime, yellow, fuchsia, black, maroon, green, olive,
// navy, purple, teal, gray, silver, aqua, white.
const std::array<TColor, 16> ClassColors = {0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFF00FF, 0x000000,
                                            0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                            0x808080, 0xC0C0C0, 0xFFFF00, 0xFFFFFF};

// The second modulo keeps negative attributes in range: -1 % 16 is -1, plus 16 is 15, so it takes
// the last entry; the generated classes 1 and 2 take entries 1 and 2.
TColor ClassColor(int32_t Attrib) { return ClassColors[static_cast<std::size_t>(((Attrib % 16) + 16) % 16)]; }

namespace {

TBitBtn* MakeButton(TFrmSOM* f, const char* Name, const std::string& Caption, int32_t X, int32_t Y, demos::TGlyphKind G) {
  auto* b = demos::Place<TBitBtn>(f, f->Panel1, Name, X, Y, 120, 28);
  b->SetCaption(Caption);
  b->SetGlyph(demos::MakeGlyph(G).get());
  return b;
}

// The field's own range is made practically unlimited and its beep is off; the map settings are
// checked by ReadCount only when training starts.
TNumIO* MakeField(TFrmSOM* f, const char* Name, const std::string& Label, int32_t X, int32_t Y) {
  // The label, its field and the bars beside them side by side, none over another.
  // The field is wide enough for the six digits of the largest map side.
  auto* l = demos::Place<TLabel>(f, f->Panel1, "", X, Y + 3, 74, 16);
  l->SetCaption(Label);
  auto* n = demos::Place<TNumIO>(f, f->Panel1, Name, X + 76, Y, 54, 22);
  n->SetInputFormat(TInFormat::itInt);
  n->SetDecPSep(TDecPSep::dsDot);
  n->SetRangeLow(-1.7e308);
  n->SetRangeHigh(1.7e308);
  n->SetBeep(false);
  return n;
}

TScrollBar* MakeBar(TFrmSOM* f, const char* Name, int32_t X, int32_t Y, int32_t Min, int32_t Max, int32_t Pos) {
  auto* b = demos::Place<TScrollBar>(f, f->Panel1, Name, X, Y, 120, 17);
  // SetParams takes the position first, then the minimum and the maximum.
  b->SetParams(Pos, Min, Max);
  return b;
}

TNumLab* MakeLab(TFrmSOM* f, const char* Name, const std::string& Text, int32_t X, int32_t Y, TDisplay Kind,
                 int32_t Decimals, double Value) {
  auto* l = demos::Place<TNumLab>(f, f->Panel1, Name, X, Y, 120, 22);
  l->SetLeftText(Text);
  l->SetLeftSpace(50);
  l->SetLabWidth(69);  // the frame's right edge on the last column
  l->SetDisplayType(Kind);
  l->SetPrecision(Decimals);
  l->SetLabValue(Value);
  return l;
}

// What an ASC import's result code means.
std::string AscErrorText(int32_t Code) {
  // Called only for a result other than ascOK; any code not listed here, including an unknown one,
  // is reported as not a data file.
  switch (Code) {
    case ascBadColumnCount: return "bad number of columns";
    case ascBadRowCount: return "bad number of rows";
    case ascBadSwitches: return "a flag word that is neither \"TRUE\" nor \"FALSE\"";
    case ascBadTitle: return "a line feed inside the title";
    case ascBadRowAttribute: return "a row attribute could not be read as a number";
    case ascBadValue: return "a value is neither \"NAN\", \"###\" nor a number";
    case ascNoFile: return "the file does not exist";
    default: return "the file is not a data file";
  }
}

}  // namespace

TFrmSOM::TFrmSOM(TComponent* AOwner) : TForm(AOwner) {
  SetName("FrmSOM");
  SetCaption("FrmSOM");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(524);
  SetClientHeight(562);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-13);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetHeight(137);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetCaption("");

  BButExit = MakeButton(this, "BButExit", "Exit", 396, 100, demos::TGlyphKind::gkExit);
  BButLoad = MakeButton(this, "BButLoad", "Load Data", 8, 8, demos::TGlyphKind::gkOpen);
  BButGenerate = MakeButton(this, "BButGenerate", "Generate  Data", 8, 40, demos::TGlyphKind::gkRun);
  BButLoadNet = MakeButton(this, "BButLoadNet", "Load Network", 396, 8, demos::TGlyphKind::gkOpen);
  BButStoreNet = MakeButton(this, "BButStoreNet", "Store Network", 396, 40, demos::TGlyphKind::gkSave);
  BButContTrain = MakeButton(this, "BButContTrain", "Continue Trng", 8, 100, demos::TGlyphKind::gkRun);
  BButTrainIt = MakeButton(this, "BButTrainIt", "Start Training", 8, 72, demos::TGlyphKind::gkRun);
  // The left column is a little wider, so that "Generate  Data" stays clear of the focus
  // frame.
  for (TBitBtn* b : {BButLoad, BButGenerate, BButContTrain, BButTrainIt}) b->SetWidth(124);
  // Start Training waits for a loaded or generated table, and Continue Trng is enabled only after
  // a network has been loaded.
  BButStoreNet->SetEnabled(false);
  BButContTrain->SetEnabled(false);
  BButTrainIt->SetEnabled(false);
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  BButLoad->OnClick = [this](TObject* s) { BButLoadClick(s); };
  BButGenerate->OnClick = [this](TObject* s) { BButGenerateClick(s); };
  BButLoadNet->OnClick = [this](TObject* s) { BButLoadNetClick(s); };
  BButStoreNet->OnClick = [this](TObject* s) { BButStoreNetClick(s); };
  BButContTrain->OnClick = [this](TObject* s) { BButContTrainClick(s); };
  BButTrainIt->OnClick = [this](TObject* s) { BButTrainItClick(s); };

  NIOxsize = MakeField(this, "NIOxsize", "x size:", 136, 8);
  NIOysize = MakeField(this, "NIOysize", "y size:", 136, 36);
  NIONeighb = MakeField(this, "NIONeighb", "# neighbors:", 136, 64);
  // The defaults are a 4 x 4 map with 2 neighbours.
  NIOxsize->SetValue(4);
  NIOysize->SetValue(4);
  NIONeighb->SetValue(2);

  // Alpha is the bar's position divided by 100, so 0..100 gives 0.00..1.00; the start position 100
  // matches the label's 1.
  SBAlpha = MakeBar(this, "SBAlpha", 270, 96, 0, 100, 100);
  NLAlpha = MakeLab(this, "NLAlpha", "alpha:", 270, 72, TDisplay::dtFixP, 2, 1);
  SBSteps = MakeBar(this, "SBSteps", 270, 32, 1, 19, 11);
  NLSteps = MakeLab(this, "NLSteps", "steps:", 270, 8, TDisplay::dtInt, 0, 500);
  SBAlpha->OnChange = [this](TObject* s) { SBAlphaChange(s); };
  SBSteps->OnChange = [this](TObject* s) { SBStepsChange(s); };

  NoteBk = new TPageControl(this);
  NoteBk->SetName("NoteBk");
  NoteBk->SetParent(this);
  NoteBk->SetAlign(TAlign::alClient);
  PageData = new TTabSheet(this);
  PageData->SetName("PageData");
  PageData->SetPageControl(NoteBk);
  PageData->SetCaption("Data Matrix");
  PageMap = new TTabSheet(this);
  PageMap->SetName("PageMap");
  PageMap->SetPageControl(NoteBk);
  PageMap->SetCaption("Kohonen Map");

  TEData = new TNTabEd(this);
  TEData->SetName("TEData");
  TEData->SetParent(PageData);
  TEData->SetAlign(TAlign::alClient);
  TEData->SetAttribRowVisible(true);
  TEData->SetAttribColVisible(false);
  // Resize takes columns first, then rows (as in BButGenerateClick), so the empty table starts
  // with 3 columns and 4 rows.
  TEData->Data->Resize(3, 4);
  // The attribute column as wide as its heading in the form's font.
  TEData->AutoColWidth(-1, true, 0);

  VXVardel = new TVexa(this);
  VXVardel->SetName("VXVardel");
  VXVardel->SetParent(PageMap);
  VXVardel->SetAlign(TAlign::alClient);
  VXVardel->SetAllocSize(1000);
  VXVardel->SetAutoRedraw(true);
  VXVardel->SetGridStyle(GridStyleType::gsNone);
  VXVardel->SetMouseAction(TMouseActMode::maNone);
  VXVardel->SetMarginRight(20);
  VXVardel->SetMarginTop(20);
  VXVardel->SetMarginBottom(40);
  for (TScaleProps* p : {static_cast<TScaleProps*>(VXVardel->Scale1X()), static_cast<TScaleProps*>(VXVardel->Scale1Y())}) {
    p->SetMinTicks(3);
    p->SetDecPlaces(-2);
  }
  VXVardel->Scale2X()->SetVisible(false);
  VXVardel->Scale2Y()->SetVisible(false);
  // This range stays in place only until the first map drawing sets it from the network's size.
  VXVardel->SetRange(1, 0, 0, 10, 10);
  NoteBk->SetActivePageIndex(1);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->SetInitialDir(demos::SampleDir("vardel"));
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->SetInitialDir(demos::SampleDir("vardel"));

  Vardel1 = new TKohonen(this);
  Vardel1->SetName("Vardel1");
  Vardel1->SetCyclic(false);
  Vardel1->SetInitialAlpha(1);
  Vardel1->SetInitialNeighbors(2);
  // One input until training or loading sets the real shape; DrawKohonenMap refuses tables whose
  // column count differs from this.
  Vardel1->SetNrOfInSens(1);
  Vardel1->SetNrOfTrnSteps(200);
  Vardel1->SetSizeX(1);
  Vardel1->SetSizeY(1);
  // The feedback during training moves the progress meter and pumps events.
  Vardel1->OnFeedback = [this](TObject* s, int32_t p) { Vardel1Feedback(s, p); };

  RowVect = new TVector(this);
  RowVect->SetName("RowVect");
  RowVect->Resize(1);

  FrmProgress = new TFrmProgress(this, this);
}

void TFrmSOM::BButExitClick(TObject*) { Close(); }

void TFrmSOM::BButLoadClick(TObject*) {
  NoteBk->SetActivePageIndex(0);
  OpenDialog1->SetFilter("Data Files|*.asc");
  // If the import fails, the message says why, and the table keeps whatever was read up to that
  // point.
  if (OpenDialog1->Execute()) {
    const std::string name = OpenDialog1->FileName();
    const int32_t res = TEData->Data->ImportASC(name);
    if (res != ascOK) ShowMessage("The data file \"" + name + "\" could not be read completely: " + AscErrorText(res) + ".");
  }
  BButTrainIt->SetEnabled(true);
}

void TFrmSOM::BButGenerateClick(TObject*) {
  NoteBk->SetActivePageIndex(0);
  // Painting is suppressed so that the 2000 SetElem calls do not each repaint the table; it is
  // switched back on at the end.
  TEData->SetSuppressPaint(true);
  TDataTable* t = TEData->Data;
  t->Resize(10, 200);
  for (int32_t b = 1; b <= 200; ++b) {
    // One random r picks the class and sets the level of all ten values in a row: r = 0.8 gives
    // class 1 with values 1.14 plus 0.1 times noise, while r = 0.25 gives class 2 with values 0.5
    // plus 0.5 times noise.
    const double r = Random();
    if (r > 0.5) {
      TEData->SetRowAttrib(b, 1);
      for (int32_t d = 1; d <= 10; ++d) t->SetElem(d, b, r * r + 0.5 + 0.1 * Random());
    } else {
      TEData->SetRowAttrib(b, 2);
      for (int32_t d = 1; d <= 10; ++d) t->SetElem(d, b, std::sqrt(r) + 0.5 * Random());
    }
  }
  TEData->SetSuppressPaint(false);
  BButTrainIt->SetEnabled(true);
}

bool TFrmSOM::ReadCount(TNumIO* Field, const std::string& What, int32_t Max, int32_t& Value) {
  const double v = Field->Value();
  // Accepts v in [0.5, Max + 0.5) and rounds it to the nearest integer, so 3.6 becomes 4 and 0.4
  // is rejected; NaN and infinities are rejected too, and on failure Value is left unchanged.
  if (!std::isfinite(v) || v < 0.5 || v >= Max + 0.5) {
    ShowMessage("The " + What + " must be a whole number from 1 to " + std::to_string(Max) + ".");
    return false;
  }
  Value = static_cast<int32_t>(std::lround(v));
  return true;
}

template <class F>
void TFrmSOM::RunWithProgress(F Work) {
  FrmProgress->Meter->SetValue(0);
  FrmProgress->Show();
  // The main form is disabled because the feedback handler pumps events during training; this
  // stops another run or a reload from starting meanwhile, while the progress form stays usable.
  SetEnabled(false);
  FTraining = true;
  struct TRestore {
    TFrmSOM* f;
    // The destructor runs when Work returns and also while an exception unwinds, so the form, the
    // bars and FTraining are reset in both cases.
    ~TRestore() {
      f->FTraining = false;
      f->FrmProgress->Hide();
      f->SetEnabled(true);
      f->Show();
      f->SBAlpha->SetEnabled(true);
      f->SBSteps->SetEnabled(true);
    }
  } restore{this};
  Work();
}

void TFrmSOM::BButTrainItClick(TObject*) {
  const TMatrix* data = TEData->Data->NumericData;
  int32_t sx = 0, sy = 0, nb = 0;
  // Each setting is limited to KohonenMaxMapSide, the number of neighbours included, and the first
  // bad field stops the whole click.
  if (!ReadCount(NIOxsize, "x size", KohonenMaxMapSide, sx) || !ReadCount(NIOysize, "y size", KohonenMaxMapSide, sy) ||
      !ReadCount(NIONeighb, "number of neighbors", KohonenMaxMapSide, nb))
    return;
  // The product is taken in 64 bits so that large sides times many columns cannot overflow before
  // the limit check; a 6 x 6 map on 10 columns needs 360 weights.
  const int64_t weights = int64_t{sx} * sy * data->NrOfColumns();
  if (weights > KohonenMaxWeights) {
    ShowMessage("A map of " + std::to_string(sx) + " x " + std::to_string(sy) + " cells on " +
                std::to_string(data->NrOfColumns()) + " columns needs more than " +
                std::to_string(KohonenMaxWeights) + " weights.");
    return;
  }
  BButContTrain->SetEnabled(false);
  NoteBk->SetActivePageIndex(1);
  SBAlpha->SetEnabled(false);
  SBSteps->SetEnabled(false);
  // The data is handed over before it is standardized, and the sizes, alpha, steps and neighbours
  // are set after it, all before Trainit runs.
  Vardel1->SetDataMat(data);
  Vardel1->StandardizeData();
  Vardel1->SetSizeX(sx);
  Vardel1->SetSizeY(sy);
  Vardel1->SetInitialAlpha(SBAlpha->Position() / 100.0);
  Vardel1->SetNrOfTrnSteps(StepTable[static_cast<std::size_t>(SBSteps->Position())]);
  Vardel1->SetInitialNeighbors(nb);
  RunWithProgress([this] { Vardel1->Trainit(); });
  DrawKohonenMap();
}

void TFrmSOM::BButContTrainClick(TObject*) {
  const TMatrix* data = TEData->Data->NumericData;
  // Continuing needs a table with exactly as many columns as the network has inputs.
  if (data->NrOfColumns() != Vardel1->NrOfInSens()) {
    ShowMessage("The table has " + std::to_string(data->NrOfColumns()) + " columns, the network " +
                std::to_string(Vardel1->NrOfInSens()) + " inputs: the training cannot continue.");
    return;
  }
  // Handing the data over clears the weights: the network's weights are kept and put back.
  TMat3D kept(nullptr);
  kept.Clone(Vardel1->KohMat());
  // The lambda captures kept by reference; Work runs before RunWithProgress returns, while kept
  // still exists. The copy goes back after standardizing and before ContinueTraining.
  RunWithProgress([&] {
    Vardel1->SetDataMat(data);
    Vardel1->StandardizeData();
    Vardel1->KohMat()->Clone(&kept);
    Vardel1->ContinueTraining();
  });
  DrawKohonenMap();
}

void TFrmSOM::BButStoreNetClick(TObject*) {
  SaveDialog1->SetFilter("XML Files|*.xml");
  if (!SaveDialog1->Execute()) return;
  // The file is saved under StripExtension's result with ".xml" appended.
  Vardel1->SaveAsXMLFile(StripExtension(SaveDialog1->FileName()) + ".xml", "");
}

void TFrmSOM::BButLoadNetClick(TObject*) {
  OpenDialog1->SetFilter("XML Files|*.xml");
  if (!OpenDialog1->Execute()) return;
  NoteBk->SetActivePageIndex(1);
  const std::string name = OpenDialog1->FileName();
  // The fields and bars below are refreshed from the network even when loading fails.
  if (!Vardel1->LoadFromXMLFile(name, ""))
    ShowMessage("The network file \"" + name + "\" could not be read.");
  NIOxsize->SetValue(Vardel1->SizeX());
  NIOysize->SetValue(Vardel1->SizeY());
  NIONeighb->SetValue(Vardel1->InitialNeighbors());
  const double a = Vardel1->InitialAlpha() * 100;
  // A non-finite or huge alpha would make lround meaningless, so the bar goes to 0 in that case.
  SBAlpha->SetPosition(std::isfinite(a) && a > -1e9 && a < 1e9 ? static_cast<int32_t>(std::lround(a)) : 0);
  NLAlpha->SetLabValue(SBAlpha->Position() / 100.0);
  int32_t pos = 19;
  // The bar takes the first table entry not below the network's steps: 200 gives position 9, 400
  // gives 11 (shown as 500), and anything above 7500 gives 19.
  for (int32_t i = 1; i <= 19; ++i)
    if (StepTable[static_cast<std::size_t>(i)] >= Vardel1->NrOfTrnSteps()) {
      pos = i;
      break;
    }
  SBSteps->SetPosition(pos);
  NLSteps->SetLabValue(StepTable[static_cast<std::size_t>(pos)]);
  DrawKohonenMap();
  BButContTrain->SetEnabled(true);
}

void TFrmSOM::SBAlphaChange(TObject*) { NLAlpha->SetLabValue(SBAlpha->Position() / 100.0); }

void TFrmSOM::SBStepsChange(TObject*) {
  NLSteps->SetLabValue(StepTable[static_cast<std::size_t>(SBSteps->Position())]);
}

void TFrmSOM::Vardel1Feedback(TObject*, int32_t PercentDone) {
  FrmProgress->Meter->SetValue(PercentDone);
  if (FrmProgress->CBShowTraining->Checked()) DrawKohonenMap();
  // Pumping events here lets the progress form's abort button and check box respond while training
  // runs.
  Application()->ProcessMessages();
}

void TFrmSOM::DrawKohonenMap() {
  // The map is rebuilt from nothing on every call, including each feedback call when Show Training
  // is checked.
  VXVardel->ClearItems();
  const TDataTable* t = TEData->Data;
  const int32_t cols = t->NrOfColumns();
  // A table that does not fit the network is not mapped: ApplyIt would drop columns or
  // read zeros.
  if (cols != Vardel1->NrOfInSens()) {
    ShowMessage("The table has " + std::to_string(cols) + " columns, the network " +
                std::to_string(Vardel1->NrOfInSens()) + " inputs: the rows are not mapped.");
  } else {
    // CopyRowToVec fills columns 1..cols of row i into RowVect, which is resized to match the
    // table on every drawing.
    RowVect->Resize(cols);
    for (int32_t i = 1; i <= t->NrOfRows(); ++i) {
      t->NumericData->CopyRowToVec(RowVect, i, 1, cols);
      int32_t bx = 0, by = 0;
      double dist = 0;
      // ApplyIt returns the winning cell of the row in bx and by, along with its distance, which
      // is not used here.
      Vardel1->ApplyIt(RowVect, bx, by, dist);
      VXVardel->SetDataColor(ClassColor(t->GetRowAttrib(i)));
      const double r1 = Random();
      const double r2 = Random();
      // Each mark is shifted by 0.6 times a random number minus 0.3 on each axis, so rows that map
      // to the same cell spread around it instead of covering one another.
      VXVardel->AddMark(bx + 0.6 * r1 - 0.3, by + 0.6 * r2 - 0.3, 11);
    }
  }
  // The range is set even when the rows were not mapped, running from 0 to one past the map's size
  // on each axis.
  VXVardel->SetRange(1, 0, 0, Vardel1->SizeX() + 1, Vardel1->SizeY() + 1);
  VXVardel->Redraw();
}

void GenerateAndTrain(TFrmSOM* Form) {
  // The fixed seed makes the generated table and the marks' scatter repeat from run to run.
  SetRandSeed(1);
  Form->BButGenerateClick(Form);
  Form->NIOxsize->SetValue(6);
  Form->NIOysize->SetValue(6);
  // Position 9 selects StepTable[9]; the handler is then called directly with the form as its
  // sender.
  Form->SBSteps->SetPosition(9);  // 200 steps
  Form->BButTrainItClick(Form);
  demos::SettleEvents();
}

}  // namespace qyr::vardel
