// vardel: the steps and alpha bars, the generated table, training and the map, aborting
// and continuing, storing and loading networks, loading data, and the checks that keep a
// table and a network of different widths apart.
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QWidget>
#include <QFile>
#include <QMetaObject>

#include <cmath>
#include <filesystem>
#include <set>

#include "chart/QYR_vexa.h"
#include "demos/common/QYR_demomain.h"
#include "demos/vardel/Uprogres.h"
#include "demos/vardel/ukohonen.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_ntabed.h"
#include "math/QYR_datatable.h"
#include "math/QYR_kohonen.h"
#include "math/QYR_matrix.h"
#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

struct Vardel : ::testing::Test {
  void SetUp() override {
    form = new vardel::TFrmSOM(nullptr);
    d = std::make_unique<TDriver>(form);
    chart = form->VXVardel;
  }
  void TearDown() override { d.reset(); }
  // Generated data and a Size x Size map trained for the steps at bar position Pos.
  void Train(int32_t Size, int32_t Pos) {
    d->Click(form->BButGenerate);
    form->NIOxsize->SetValue(Size);
    form->NIOysize->SetValue(Size);
    form->SBSteps->SetPosition(Pos);
    d->Click(form->BButTrainIt);
  }
  // A network of this many inputs and training steps in a file of the test's folder.
  std::string NetFile(const std::string& Name, int32_t Inputs, int32_t Steps) {
    TKohonen k(nullptr);
    k.SetNrOfInSens(Inputs);
    k.SetSizeX(3);
    k.SetSizeY(2);
    k.SetNrOfTrnSteps(Steps);
    k.SetInitialAlpha(0.37);
    k.SetInitialNeighbors(1);
    const std::string f = d->TempFile(Name);
    k.SaveAsXMLFile(f, "");
    return f;
  }
  std::vector<double> Weights() const {
    const TMat3D* m = form->Vardel1->KohMat();
    std::vector<double> w;
    for (int32_t x = 1; x <= m->NrOfColumns(); ++x)
      for (int32_t y = 1; y <= m->NrOfRows(); ++y)
        for (int32_t z = 1; z <= m->NrOfLayers(); ++z) w.push_back(m->GetVal(x, y, z));
    return w;
  }
  vardel::TFrmSOM* form = nullptr;
  TVexa* chart = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Vardel, BarsAndLabelsAtStartAndAtTheirEnds) {
  EXPECT_EQ(form->NLSteps->Value(), 500);
  EXPECT_EQ(form->NLAlpha->Value(), 1.0);
  EXPECT_EQ(form->NoteBk->ActivePageIndex(), 1);
  EXPECT_FALSE(form->BButTrainIt->Enabled());
  EXPECT_FALSE(form->BButContTrain->Enabled());
  EXPECT_FALSE(form->BButStoreNet->Enabled());
  const struct {
    int32_t Pos, Steps;
  } steps[] = {{1, 10}, {19, 10000}, {11, 500}, {9, 200}};
  for (const auto& c : steps) {
    form->SBSteps->SetPosition(c.Pos);
    EXPECT_EQ(form->NLSteps->Value(), c.Steps) << c.Pos;
  }
  form->SBAlpha->SetPosition(37);
  EXPECT_DOUBLE_EQ(form->NLAlpha->Value(), 0.37);
}

// The size fields hold the six digits of the largest map side, beside their labels and
// left of the bars; the attribute column is as wide as its heading.
TEST_F(Vardel, SizeFieldsAndAttributeHeadingShowWhole) {
  for (TNumIO* f : {form->NIOxsize, form->NIOysize, form->NIONeighb}) {
    SCOPED_TRACE(f->Name());
    f->SetValue(KohonenMaxMapSide);
    EXPECT_EQ(f->Text(), std::to_string(KohonenMaxMapSide));
    // The text, the frame and the edit's margins on both sides.
    const int32_t text = QFontMetrics(f->Widget()->font()).horizontalAdvance(QString::fromStdString(f->Text()));
    EXPECT_GE(f->Width(), text + 8);
    EXPECT_LT(f->Left() + f->Width(), form->SBSteps->Left());
  }
  TNTabEd* te = form->TEData;
  te->Canvas()->Font()->Assign(te->Font());
  EXPECT_GE(te->GetColWidths(-1), te->Canvas()->TextWidth("Attrib") + 4);
}

TEST_F(Vardel, ClassColoursWrapBothWays) {
  const struct {
    int32_t Attrib;
    TColor Color;
  } cases[] = {{0, 0x0000FF}, {1, 0xFF0000}, {2, 0x00FF00}, {17, 0xFF0000}, {-3, 0xC0C0C0}, {-16, 0x0000FF}, {15, clWhite}};
  for (const auto& c : cases) EXPECT_EQ(vardel::ClassColor(c.Attrib), c.Color) << c.Attrib;
}

TEST_F(Vardel, GeneratedTableHasTwoClasses) {
  d->Click(form->BButGenerate);
  const TDataTable* t = form->TEData->Data;
  ASSERT_EQ(t->NrOfColumns(), 10);
  ASSERT_EQ(t->NrOfRows(), 200);
  EXPECT_TRUE(form->BButTrainIt->Enabled());
  EXPECT_EQ(form->NoteBk->ActivePageIndex(), 0);
  std::set<int32_t> seen;
  for (int32_t r = 1; r <= 200; ++r) {
    const int32_t a = t->GetRowAttrib(r);
    seen.insert(a);
    ASSERT_TRUE(a == 1 || a == 2) << r;
    if (a != 1) continue;
    double lo = 1e9, hi = -1e9;
    for (int32_t c = 1; c <= 10; ++c) {
      lo = std::min(lo, t->GetElem(c, r));
      hi = std::max(hi, t->GetElem(c, r));
    }
    EXPECT_GT(lo, 0.75) << r;
    EXPECT_LT(hi - lo, 0.1) << r;
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Vardel, TrainingPlacesEveryRowOnItsCell) {
  Train(4, 5);  // 50 steps
  EXPECT_EQ(form->Vardel1->NrOfTrnSteps(), 50);
  EXPECT_EQ(form->Vardel1->SizeX(), 4);
  EXPECT_EQ(form->NoteBk->ActivePageIndex(), 1);
  EXPECT_TRUE(form->SBSteps->Enabled());
  EXPECT_FALSE(form->FrmProgress->Visible());
  ASSERT_EQ(chart->NumItems(), 200);
  const TDataTable* t = form->TEData->Data;
  for (int32_t i = 0; i < 200; ++i) {
    TChartItem it;
    chart->GetItem(i, it);
    const double cx = std::round(it.X), cy = std::round(it.Y);
    EXPECT_TRUE(cx >= 1 && cx <= 4 && cy >= 1 && cy <= 4) << i;
    EXPECT_LE(std::abs(it.X - cx), 0.3);
    EXPECT_LE(std::abs(it.Y - cy), 0.3);
    EXPECT_EQ(it.Color, t->GetRowAttrib(i + 1) == 1 ? clBlue : clLime) << i;
  }
  EXPECT_EQ(chart->Scale1X()->RangeLow(), 0);
  EXPECT_EQ(chart->Scale1X()->RangeHigh(), 5);
  EXPECT_EQ(chart->Scale1Y()->RangeLow(), 0);
  EXPECT_EQ(chart->Scale1Y()->RangeHigh(), 5);
  // A negative attribute is drawn in the colour of its class modulo 16.
  form->TEData->Data->SetRowAttrib(1, -3);
  d->Click(form->BButTrainIt);
  TChartItem first;
  chart->GetItem(0, first);
  EXPECT_EQ(first.Color, clSilver);
}

// Driven by the keyboard: Enter on "Start Training" trains, and once the form is active
// again the focus is back on that button, so that a second Enter trains again instead of
// reaching "Exit" and closing the program with its trained map.
TEST_F(Vardel, EnterTrainsAndLeavesTheFocusOnStartTraining) {
  d->Click(form->BButGenerate);
  form->NIOxsize->SetValue(4);
  form->NIOysize->SetValue(4);
  form->SBSteps->SetPosition(5);
  // As the window system does when the program starts and when the progress form goes.
  auto activate = [this] {
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    TDriver::Wait(20);
  };
  activate();
  form->BButTrainIt->SetFocus();
  TDriver::Wait(20);
  ASSERT_TRUE(form->BButTrainIt->Focused());
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const std::vector<double> before = Weights();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    TDriver::Wait(20);
    ASSERT_TRUE(form->Visible());
    EXPECT_FALSE(form->FrmProgress->Visible());
    EXPECT_NE(Weights(), before);
    activate();
    const TWinControl* now = form->ActiveControl();
    ASSERT_TRUE(form->BButTrainIt->Focused()) << (now ? now->Name() : "no control") << " has the focus";
  }
}

TEST_F(Vardel, AbortThenContinueEndsLikeAnUnbrokenRun) {
  SetRandSeed(77);
  Train(4, 5);
  const std::vector<double> unbroken = Weights();

  SetRandSeed(77);
  d->Click(form->BButGenerate);
  form->NIOxsize->SetValue(4);
  form->NIOysize->SetValue(4);
  form->SBSteps->SetPosition(5);
  QMetaObject::invokeMethod(
      qApp, [this] { d->Click(form->FrmProgress->BButAbort); }, Qt::QueuedConnection);
  d->Click(form->BButTrainIt);
  EXPECT_LT(form->Vardel1->CurrentStep(), 49);
  EXPECT_TRUE(form->BButContTrain->Enabled());
  EXPECT_TRUE(form->BButStoreNet->Enabled());
  EXPECT_NE(Weights(), unbroken);
  d->Click(form->BButContTrain);
  EXPECT_EQ(Weights(), unbroken);
  EXPECT_EQ(chart->NumItems(), 200);
}

TEST_F(Vardel, ClosingTheProgressFormAborts) {
  d->Click(form->BButGenerate);
  form->SBSteps->SetPosition(19);
  QMetaObject::invokeMethod(qApp, [this] { form->FrmProgress->Close(); }, Qt::QueuedConnection);
  d->Click(form->BButTrainIt);
  EXPECT_LT(form->Vardel1->CurrentStep(), 9999);
  EXPECT_TRUE(form->BButContTrain->Enabled());
}

TEST_F(Vardel, StoreCutsTheNameAtItsFirstDotAndLoadSetsTheControls) {
  Train(3, 1);
  form->BButStoreNet->SetEnabled(true);
  TModalRequest seen;
  d->ExpectFile(TModalKind::mkSaveFile, d->TempFile("net.v1.txt"), &seen);
  d->Click(form->BButStoreNet);
  EXPECT_EQ(seen.Filter, "XML Files|*.xml");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(d->TempFile("net.xml"))));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(d->TempFile("net.v1.txt"))));

  // Networks fitting the 10 columns: the steps bar takes the next table entry.
  const struct {
    int32_t Steps, Pos;
  } cases[] = {{400, 11}, {20000, 19}, {10, 1}, {501, 12}};
  for (const auto& c : cases) {
    d->ExpectFile(TModalKind::mkOpenFile, NetFile("n" + std::to_string(c.Steps) + ".xml", 10, c.Steps), &seen);
    d->Click(form->BButLoadNet);
    EXPECT_EQ(seen.Filter, "XML Files|*.xml");
    // The first dialog opens on the samples, the others where the last network came from.
    EXPECT_EQ(seen.InitialDir, &c == cases ? demos::SampleDir("vardel")
                                           : std::filesystem::path(d->TempFile("n.xml")).parent_path().string());
    EXPECT_EQ(form->SBSteps->Position(), c.Pos) << c.Steps;
    EXPECT_EQ(form->NLSteps->Value(), vardel::StepTable[static_cast<std::size_t>(c.Pos)]);
    EXPECT_EQ(form->NIOxsize->Value(), 3);
    EXPECT_EQ(form->NIOysize->Value(), 2);
    EXPECT_EQ(form->NIONeighb->Value(), 1);
    EXPECT_EQ(form->SBAlpha->Position(), 37);
    EXPECT_EQ(chart->NumItems(), 200);
    EXPECT_TRUE(form->BButContTrain->Enabled());
  }
}

TEST_F(Vardel, ContinuingAFinishedRunOrALoadedNetworkKeepsItsWeights) {
  Train(3, 1);  // 10 steps: the run is complete, continuing adds none
  const std::vector<double> trained = Weights();
  ASSERT_EQ(trained.size(), 3u * 3u * 10u);
  // A run that ends normally leaves both buttons as they were (disabled).
  EXPECT_FALSE(form->BButContTrain->Enabled());
  EXPECT_FALSE(form->BButStoreNet->Enabled());
  form->BButContTrain->SetEnabled(true);
  form->BButStoreNet->SetEnabled(true);
  d->Click(form->BButContTrain);
  EXPECT_EQ(Weights(), trained);
  EXPECT_EQ(chart->NumItems(), 200);

  d->ExpectFile(TModalKind::mkSaveFile, d->TempFile("trained.xml"));
  d->Click(form->BButStoreNet);
  form->NIOxsize->SetValue(2);
  d->Click(form->BButTrainIt);
  ASSERT_NE(Weights().size(), trained.size());
  d->ExpectFile(TModalKind::mkOpenFile, d->TempFile("trained.xml"));
  d->Click(form->BButLoadNet);
  const std::vector<double> loaded = Weights();
  ASSERT_EQ(loaded.size(), trained.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) EXPECT_NEAR(loaded[i], trained[i], 1e-9);
  d->Click(form->BButContTrain);
  EXPECT_EQ(Weights(), loaded);
}

// A file that is no network, or a network cut short, is reported; whatever the load left,
// "Continue Trng" is enabled as after any loaded network.
TEST_F(Vardel, ABadNetworkFileStillEnablesContinuing) {
  d->Click(form->BButGenerate);
  const std::string whole = ReadWholeFile(NetFile("whole.xml", 10, 200));
  const struct {
    const char* Name;
    std::string Content;
  } bads[] = {{"garbage.xml", "this is no network\n"}, {"cut.xml", whole.substr(0, whole.size() / 2)}};
  for (const auto& b : bads) {
    SCOPED_TRACE(b.Name);
    const std::string name = d->TempFile(b.Name);
    WriteFileAtomically(name, b.Content);
    form->BButContTrain->SetEnabled(false);
    std::vector<std::string> messages;
    const TModalHook driver = SetModalHook([&](TModalRequest& R) {
      if (R.Kind == TModalKind::mkOpenFile) {
        R.FileName = name;
        R.Files = {name};
        return mrOk;
      }
      EXPECT_EQ(R.Kind, TModalKind::mkMessage);
      messages.push_back(R.Text);
      return mrOk;
    });
    d->Click(form->BButLoadNet);
    SetModalHook(driver);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find(name), std::string::npos) << messages[0];
    EXPECT_TRUE(form->BButContTrain->Enabled());
  }
}

TEST_F(Vardel, ANetworkOfOtherWidthIsNotMappedNorTrained) {
  d->Click(form->BButGenerate);
  std::string text;
  d->ExpectFile(TModalKind::mkOpenFile, NetFile("five.xml", 5, 200));
  d->ExpectMessage(mrOk, &text);
  d->Click(form->BButLoadNet);
  EXPECT_NE(text.find("10 columns"), std::string::npos) << text;
  EXPECT_EQ(chart->NumItems(), 0);
  const std::vector<double> before = Weights();
  d->ExpectMessage(mrOk, &text);
  d->Click(form->BButContTrain);
  EXPECT_NE(text.find("5 inputs"), std::string::npos) << text;
  EXPECT_EQ(Weights(), before);
  EXPECT_EQ(d->Pending(), 0u);
}

TEST_F(Vardel, TheSampleLoadsAndABadFileIsReported) {
  TModalRequest seen;
  const std::string sample = demos::SampleDir("vardel") + "/three-classes.asc";
  d->ExpectFile(TModalKind::mkOpenFile, sample, &seen);
  d->Click(form->BButLoad);
  EXPECT_EQ(seen.Filter, "Data Files|*.asc");
  EXPECT_EQ(seen.InitialDir, demos::SampleDir("vardel"));
  const TDataTable* t = form->TEData->Data;
  EXPECT_EQ(t->NrOfColumns(), 4);
  EXPECT_EQ(t->NrOfRows(), 90);
  EXPECT_EQ(t->GetRowAttrib(3), 3);
  EXPECT_TRUE(form->BButTrainIt->Enabled());
  Train(3, 1);

  // A file that cannot be read is reported with what is wrong in words, not a code.
  const struct {
    const char* Name;
    const char* Content;  // nullptr: no such file
    const char* Says;
  } bads[] = {{"rows.asc", "title\r\n2\r\nthree\r\n", "bad number of rows"},
              {"cols.asc", "title\r\nmany\r\n3\r\n", "bad number of columns"},
              {"missing.asc", nullptr, "the file does not exist"}};
  for (const auto& b : bads) {
    const std::string bad = d->TempFile(b.Name);
    if (b.Content) {
      QFile f(QString::fromStdString(bad));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(b.Content);
    }
    std::string text;
    d->ExpectFile(TModalKind::mkOpenFile, bad);
    d->ExpectMessage(mrOk, &text);
    d->Click(form->BButLoad);
    EXPECT_NE(text.find(bad), std::string::npos) << text;
    EXPECT_NE(text.find(b.Says), std::string::npos) << text;
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
  }

  // A cancelled dialog still enables training.
  form->BButTrainIt->SetEnabled(false);
  d->Expect(TModalKind::mkOpenFile, [](TModalRequest&) -> TModalResult { return mrCancel; });
  d->Click(form->BButLoad);
  EXPECT_TRUE(form->BButTrainIt->Enabled());
}

TEST_F(Vardel, MapSizesOutsideTheLimitsAreRefused) {
  d->Click(form->BButGenerate);
  const struct {
    double X, Y, Neighb;
  } cases[] = {{0, 4, 2}, {-3, 4, 2}, {4, 1e300, 2}, {4, 4, -1.7e308}, {4, 4, 0}, {3000, 3000, 2}, {200000, 1, 2}};
  for (const auto& c : cases) {
    form->NIOxsize->SetValue(c.X);
    form->NIOysize->SetValue(c.Y);
    form->NIONeighb->SetValue(c.Neighb);
    std::string text;
    d->ExpectMessage(mrOk, &text);
    d->Click(form->BButTrainIt);
    EXPECT_EQ(d->Pending(), 0u) << c.X << " " << c.Y << " " << c.Neighb;
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(chart->NumItems(), 0);
    EXPECT_EQ(form->Vardel1->SizeX(), 1);
  }
}
