// tolbric: loading a map picture and calibrating it with the mouse under two models,
// storing and loading the calibration, moving and removing calibration points, zooming,
// landmarks, the load errors, and the pixels the map draws.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "demos/common/QYR_demomain.h"
#include "demos/tolbric/graticule.h"
#include "demos/tolbric/mainform.h"
#include "demos/tolbric/samplemaps.h"
#include "geo/QYR_geomap.h"
#include "gui/QYR_Colsel.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumLab.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "tests/demos/driver.h"
#include "tests/support/test_files.h"

using namespace qyr;
using demotest::TDriver;
namespace fs = std::filesystem;

namespace {

// The generated sample map: a 780 x 780 picture whose frame lies 30 pixels inside the
// edges and spans 45.5 .. 49.5 N and 8.5 .. 14.5 E linearly.
constexpr double kLatLow = 45.5, kLatHigh = 49.5, kLongLow = 8.5, kLongHigh = 14.5;
constexpr int kMapSize = 780;
constexpr double kPixPerDegLong = (kMapSize - 60) / (kLongHigh - kLongLow);  // 120
constexpr double kPixPerDegLat = (kMapSize - 60) / (kLatHigh - kLatLow);     // 180
// Half a pixel's worth of degrees.
constexpr double kTolLat = 0.5 / kPixPerDegLat, kTolLong = 0.5 / kPixPerDegLong;

TPoint MapPixel(double Lat, double Long) {
  return TPoint{static_cast<int32_t>(std::lround(30 + (Long - kLongLow) * kPixPerDegLong)),
                static_cast<int32_t>(std::lround(kMapSize - 30 - (Lat - kLatLow) * kPixPerDegLat))};
}

// The graticule crossings in view at magnification 1 from the top-left corner of the
// picture (the control shows 578 x 651 pixels of it).
struct TCrossing {
  double Lat, Long;
};
std::vector<TCrossing> VisibleCrossings() {
  std::vector<TCrossing> v;
  for (double lat : {47.0, 48.0, 49.0})
    for (double lon : {9.0, 10.0, 11.0, 12.0}) v.push_back({lat, lon});
  return v;
}

struct Tolbric : ::testing::Test {
  // The sample set, written once for all tests by the program's own routine.
  static void SetUpTestSuite() {
    gSamples = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(gSamples->isValid());
    tolbric::WriteSampleMaps(gSamples->path().toStdString());
  }
  static void TearDownTestSuite() { gSamples.reset(); }
  void SetUp() override {
    form = new tolbric::TFrmMap(nullptr);
    d = std::make_unique<TDriver>(form);
    gm = form->GM;
  }
  void TearDown() override {
    d.reset();
    SetClockOverride(nullptr);
  }
  // A file of the sample set.
  static std::string Sample(const std::string& Name) {
    return (fs::path(gSamples->path().toStdString()) / Name).string();
  }
  // A file in the test's own folder.
  std::string File(const std::string& Name) const { return d->TempFile(Name); }

  // The control position of a map-image pixel, from the view's top-left pixel and
  // magnification.
  TPoint Ctl(TPoint MapPix) const {
    return TPoint{static_cast<int32_t>(std::lround((MapPix.X - gm->TopLeft().X) * gm->Magnification())),
                  static_cast<int32_t>(std::lround((MapPix.Y - gm->TopLeft().Y) * gm->Magnification()))};
  }
  TPoint CtlOf(double Lat, double Long) const { return Ctl(MapPixel(Lat, Long)); }

  void LoadImage(const std::string& FileName) {
    TModalRequest seen;
    d->ExpectFile(TModalKind::mkOpenFile, FileName, &seen);
    d->Click(form->BButLoadMapImg);
    EXPECT_EQ(seen.Filter, "Map Images|*.bmp;*.jpg");
  }
  void LoadMap(const std::string& FileName) {
    TModalRequest seen;
    d->ExpectFile(TModalKind::mkOpenFile, FileName, &seen);
    d->Click(form->BButLoadMap);
    EXPECT_EQ(seen.Filter, "Calibrated Maps|*.xml");
  }
  // Chooses item Index of a drop-down list with the keyboard, as a user does.
  void Choose(TComboBox* Box, int Index) {
    QWidget* host = Box->Widget();
    QWidget* combo = qobject_cast<QComboBox*>(host) ? host : host->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // The map takes a model only when the choice changes: a list already showing the item
    // (the model list starts at "biquad. polynomial", the map at its own model) is moved
    // away and back, as a user does.
    if (Box->ItemIndex() == Index) QTest::keyClick(combo, Index > 0 ? Qt::Key_Up : Qt::Key_Down);
    while (Box->ItemIndex() > Index) QTest::keyClick(combo, Qt::Key_Up);
    while (Box->ItemIndex() < Index) QTest::keyClick(combo, Qt::Key_Down);
    TDriver::Wait(0);
    ASSERT_EQ(Box->ItemIndex(), Index);
  }
  // The dialog of the next click: a latitude and longitude (point models).
  void ExpectLatLong(double Lat, double Long) {
    d->Expect(TModalKind::mkForm, [this, Lat, Long](TModalRequest& R) {
      auto* f = dynamic_cast<tolbric::TFrmGratPoint*>(R.Form);
      EXPECT_EQ(f, form->FrmGratPoint);
      if (!f) return mrCancel;
      EXPECT_TRUE(f->NIOLat->Visible());
      EXPECT_TRUE(f->LblLatit->Visible());
      EXPECT_FALSE(f->RGGratType->Visible());
      EXPECT_EQ(f->LblLongLat->Caption(), "Longitude");
      // Typing starts in the first field, whichever field was used last.
      EXPECT_EQ(f->ActiveControl(), f->NIOLat);
      f->NIOLat->SetValue(Lat);
      f->NIOVal->SetValue(Long);
      return mrOk;
    });
  }
  // The dialog of the next click: a graticule line (parabolic interpolation).
  void ExpectLine(TGratLineKind Kind, double Value) {
    d->Expect(TModalKind::mkForm, [this, Kind, Value](TModalRequest& R) {
      auto* f = dynamic_cast<tolbric::TFrmGratPoint*>(R.Form);
      EXPECT_EQ(f, form->FrmGratPoint);
      if (!f) return mrCancel;
      EXPECT_FALSE(f->NIOLat->Visible());
      EXPECT_FALSE(f->LblLatit->Visible());
      EXPECT_TRUE(f->RGGratType->Visible());
      EXPECT_EQ(f->ActiveControl(), f->NIOVal);
      f->RGGratType->SetItemIndex(Kind == TGratLineKind::gtlParallel ? 1 : 0);
      f->NIOVal->SetValue(Value);
      return mrOk;
    });
  }
  // The labels under the mouse at every visible crossing read its position.
  void ExpectReadings(const char* What) {
    SCOPED_TRACE(What);
    for (const TCrossing& c : VisibleCrossings()) {
      SCOPED_TRACE(std::to_string(c.Lat) + " " + std::to_string(c.Long));
      const TPoint p = MapPixel(c.Lat, c.Long);
      d->Move(gm, Ctl(p));
      ASSERT_FALSE(form->NLabLat->Empty());
      ASSERT_FALSE(form->NLabLong->Empty());
      EXPECT_NEAR(form->NLabLat->Value(), c.Lat, kTolLat);
      EXPECT_NEAR(form->NLabLong->Value(), c.Long, kTolLong);
      EXPECT_EQ(form->NLabX->Value(), p.X);
      EXPECT_EQ(form->NLabY->Value(), p.Y);
    }
  }
  // The blank picture calibrated by hand with the biquadratic model at six crossings.
  void CalibrateBiquadratic() {
    LoadImage(Sample(tolbric::kSampleBlankImage));
    Choose(form->CBoxCalibModel, 1);
    EXPECT_EQ(gm->CalibModel(), TCalibModel::cmBiquadraticPn);
    d->Click(form->SBAddCalib);
    ASSERT_TRUE(form->SBAddCalib->Down());
    const TCrossing picked[] = {{49, 9}, {49, 11}, {48, 10}, {48, 12}, {47, 9}, {47, 11}, {47, 12}};
    for (const TCrossing& c : picked) {
      ExpectLatLong(c.Lat, c.Long);
      d->ClickAt(gm, CtlOf(c.Lat, c.Long));
    }
    ASSERT_EQ(d->Pending(), 0u);
    ASSERT_EQ(gm->CalibData().NumCalQuads, 7);
  }

  tolbric::TFrmMap* form = nullptr;
  TGeoMap* gm = nullptr;
  std::unique_ptr<TDriver> d;
  static std::unique_ptr<QTemporaryDir> gSamples;
};

std::unique_ptr<QTemporaryDir> Tolbric::gSamples;

}  // namespace

TEST_F(Tolbric, StartsWithOnlyTheLoadZoomAndExitControlsActing) {
  EXPECT_EQ(form->Caption(), "Geographical Maps");
  EXPECT_EQ(form->ClientWidth(), 923);
  EXPECT_EQ(form->ClientHeight(), 651);
  EXPECT_EQ(form->Panel2->Width(), 345);
  EXPECT_EQ(gm->Width(), 923 - 345);
  const struct {
    TControl* Control;
    bool Acts;
  } controls[] = {{form->BButLoadMap, true},     {form->BButLoadMapImg, true},  {form->SBZoomIn, true},
                  {form->SBZoomOut, true},       {form->NLabMag, true},         {form->BButExit, true},
                  {form->BButClearMap, false},   {form->BButStoreMap, false},   {form->RGShowGrat, false},
                  {form->SBAddCalib, false},     {form->SBRemoveCalib, false},  {form->SBMoveCalibPoint, false},
                  {form->SBOops, false},         {form->SBAddLandmark, false},  {form->SBRemoveLM, false},
                  {form->BButLoadLM, false},     {form->BButSaveLM, false},     {form->SBarAngle, false}};
  for (const auto& c : controls) EXPECT_EQ(c.Control->Enabled(), c.Acts) << c.Control->Name();
  // The model list starts at "biquad. polynomial", and the map calibrates with it.
  EXPECT_EQ(gm->CalibModel(), TCalibModel::cmBiquadraticPn);
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), 1);
  EXPECT_EQ(form->CBoxCalibModel->Text(), "biquad. polynomial");
  EXPECT_EQ(form->CBoxMouseAct->Text(), "maPan");
  EXPECT_EQ(gm->MouseAction(), TMouseActMode::maPan);
  EXPECT_EQ(gm->ShowGraticule(), TShowGrat::sgPointsAndLines);
  EXPECT_EQ(gm->ColorGraticule(), clAqua);
  EXPECT_EQ(gm->ColorCalibPoints(), clRed);
  EXPECT_EQ(form->CSelForegnd->SelColor(), clRed);
  EXPECT_EQ(form->CSelBackGnd->SelColor(), clWhite);
  EXPECT_EQ(form->SBarSize->Position(), 20);
  EXPECT_EQ(form->SBarHead->Position(), 40);
  // The five tool buttons of group 99: at most one down, all up allowed.
  TSpeedButton* group[] = {form->SBAddCalib, form->SBRemoveCalib, form->SBMoveCalibPoint, form->SBAddLandmark,
                           form->SBRemoveLM};
  for (TSpeedButton* b : group) {
    EXPECT_EQ(b->GroupIndex(), 99) << b->Name();
    EXPECT_TRUE(b->AllowAllUp()) << b->Name();
  }
  EXPECT_EQ(form->SBOops->GroupIndex(), 0);
  // Models the list lacks show no item.
  const struct {
    TCalibModel Model;
    int Item;
  } items[] = {{TCalibModel::cmParabolicIp, 0},       {TCalibModel::cmBiquadraticPn, 1},
               {TCalibModel::cmConicConformal, 2},    {TCalibModel::cmMillerCylindrical, 3},
               {TCalibModel::cmEquiRect, -1},         {TCalibModel::cmUTM, -1},
               {TCalibModel::cmUndefined, -1}};
  for (const auto& c : items) EXPECT_EQ(tolbric::CalibModelItem(c.Model), c.Item) << static_cast<int>(c.Model);
}

TEST_F(Tolbric, BlankPictureCalibratedWithTheBiquadraticModel) {
  LoadImage(Sample(tolbric::kSampleBlankImage));
  EXPECT_EQ(gm->MapImgWidth(), kMapSize);
  EXPECT_EQ(gm->MapImgHeight(), kMapSize);
  for (TControl* c : std::initializer_list<TControl*>{form->SBAddCalib, form->SBRemoveCalib, form->SBMoveCalibPoint})
    EXPECT_TRUE(c->Enabled()) << c->Name();
  // Uncalibrated: no readings, no landmarks.
  for (const TCrossing& c : VisibleCrossings()) {
    d->Move(gm, CtlOf(c.Lat, c.Long));
    EXPECT_TRUE(form->NLabLat->Empty());
    EXPECT_TRUE(form->NLabLong->Empty());
    EXPECT_FALSE(form->SBAddLandmark->Enabled());
    EXPECT_FALSE(form->SBRemoveLM->Enabled());
  }
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), 1);
  CalibrateBiquadratic();
  EXPECT_TRUE(form->BButStoreMap->Enabled());
  ExpectReadings("biquadratic");
  EXPECT_TRUE(form->SBAddLandmark->Enabled());
  // The dialog cancelled adds nothing.
  d->Expect(TModalKind::mkForm, [](TModalRequest&) { return mrCancel; });
  d->ClickAt(gm, CtlOf(48, 9));
  EXPECT_EQ(gm->CalibData().NumCalQuads, 7);
}

TEST_F(Tolbric, BlankPictureCalibratedByParabolicInterpolation) {
  LoadImage(Sample(tolbric::kSampleBlankImage));
  Choose(form->CBoxCalibModel, 0);
  ASSERT_EQ(gm->CalibModel(), TCalibModel::cmParabolicIp);
  d->Click(form->SBAddCalib);
  // Three points on each of two meridians and two parallels, away from the crossings.
  for (double lon : {9.0, 12.0})
    for (double lat : {48.8, 47.6, 46.6}) {
      ExpectLine(TGratLineKind::gtlMeridian, lon);
      d->ClickAt(gm, CtlOf(lat, lon));
    }
  for (double lat : {49.0, 47.0})
    for (double lon : {8.8, 10.3, 12.6}) {
      ExpectLine(TGratLineKind::gtlParallel, lat);
      d->ClickAt(gm, CtlOf(lat, lon));
    }
  ASSERT_EQ(d->Pending(), 0u);
  ASSERT_EQ(gm->CalibData().NumCalLines, 4);
  ExpectReadings("parabolic interpolation");
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), 0);
}

TEST_F(Tolbric, StoredCalibrationLoadsBackWithItsModel) {
  CalibrateBiquadratic();
  TModalRequest seen;
  d->ExpectFile(TModalKind::mkSaveFile, File("cal.v2.xml"), &seen);
  d->Click(form->BButStoreMap);
  EXPECT_EQ(seen.Filter, "Calibrated Maps|*.xml");
  // The name is cut at its first dot.
  EXPECT_FALSE(fs::exists(File("cal.v2.xml")));
  ASSERT_TRUE(fs::exists(File("cal.xml")));
  const std::string doc = qyrtest::ReadAll(File("cal.xml"));
  EXPECT_NE(doc.find("id=\"myDataID\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("model=\"biquadraticpn\""), std::string::npos) << doc;

  // Loading a calibrated map enables "Clear Map" (loading a picture does not).
  EXPECT_FALSE(form->BButClearMap->Enabled());
  LoadMap(File("cal.xml"));
  ASSERT_TRUE(form->BButClearMap->Enabled());
  // "Clear Map" with the read-outs showing a position and a zoom: they do not stay.
  d->Move(gm, CtlOf(48, 10));
  ASSERT_FALSE(form->NLabLat->Empty());
  d->Click(form->SBZoomIn);
  ASSERT_NE(form->NLabMag->Value(), 1.0);
  d->Click(form->BButClearMap);
  // The list keeps its choice, which the cleared map takes, also after a new image.
  EXPECT_EQ(gm->CalibModel(), TCalibModel::cmBiquadraticPn);
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), 1);
  for (TNumLab* n : {form->NLabLat, form->NLabLong, form->NLabX, form->NLabY}) EXPECT_TRUE(n->Empty()) << n->Name();
  EXPECT_EQ(form->NLabMag->Value(), gm->Magnification());
  for (TControl* c : std::initializer_list<TControl*>{form->SBRemoveLM, form->SBAddLandmark, form->SBRemoveCalib,
                                                      form->SBAddCalib, form->BButStoreMap, form->BButLoadLM,
                                                      form->BButSaveLM, form->SBMoveCalibPoint, form->SBOops})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  LoadImage(Sample(tolbric::kSampleBlankImage));
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), 1);
  EXPECT_EQ(form->CBoxCalibModel->Text(), "biquad. polynomial");
  d->Move(gm, CtlOf(48, 10));
  EXPECT_TRUE(form->NLabLat->Empty());

  LoadMap(File("cal.xml"));
  EXPECT_EQ(gm->MapImgWidth(), kMapSize);
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), 1);
  EXPECT_EQ(form->CBoxCalibModel->Text(), "biquad. polynomial");
  for (TControl* c : std::initializer_list<TControl*>{form->BButClearMap, form->BButLoadLM, form->BButSaveLM,
                                                      form->SBAddLandmark, form->SBAddCalib, form->SBRemoveCalib,
                                                      form->RGShowGrat, form->SBMoveCalibPoint})
    EXPECT_TRUE(c->Enabled()) << c->Name();
  ExpectReadings("reloaded");

  // A document of the parabolic model brings that model back into the list.
  Choose(form->CBoxCalibModel, 3);
  EXPECT_EQ(gm->CalibModel(), TCalibModel::cmMillerCylindrical);
  {
    TGeoMap m(nullptr);
    m.SetCalibModel(TCalibModel::cmParabolicIp);
    m.SaveCalDataAsXML(File("para.xml"), "");
  }
  LoadMap(File("para.xml"));
  EXPECT_EQ(gm->CalibModel(), TCalibModel::cmParabolicIp);
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), 0);
}

// "Store Map" into another folder than the map's image: the document finds its image again
// (the sample names it by its bare name); a document whose image cannot be found says so.
TEST_F(Tolbric, AMapStoredElsewhereLoadsItsImage) {
  LoadMap(Sample(tolbric::kSampleMapDoc));
  ASSERT_EQ(gm->MapImgWidth(), kMapSize);
  const std::string stored = File("elsewhere.xml");
  ASSERT_NE(fs::path(stored).parent_path(), fs::path(Sample(tolbric::kSampleMapDoc)).parent_path());
  d->Click(form->SBMoveCalibPoint);  // which enables "Store Map"
  d->Click(form->SBMoveCalibPoint);
  ASSERT_TRUE(form->BButStoreMap->Enabled());
  d->ExpectFile(TModalKind::mkSaveFile, stored);
  d->Click(form->BButStoreMap);
  ASSERT_EQ(d->Pending(), 0u);
  d->Click(form->BButClearMap);
  ASSERT_EQ(gm->MapImgWidth(), 0);
  LoadMap(stored);  // no message
  EXPECT_EQ(gm->MapImgWidth(), kMapSize);
  ExpectReadings("stored elsewhere");

  // The same document naming an image that is not there.
  std::string doc = qyrtest::ReadAll(stored);
  const std::size_t at = doc.find("graticule-map.jpg\"");
  ASSERT_NE(at, std::string::npos) << doc;
  doc.replace(at, std::string("graticule-map.jpg").size(), "no-such-map.jpg");
  const std::string lost = File("lost.xml");
  std::ofstream(lost, std::ios::binary) << doc;
  std::string text;
  d->ExpectFile(TModalKind::mkOpenFile, lost);
  d->ExpectMessage(mrOk, &text);
  d->Click(form->BButLoadMap);
  EXPECT_NE(text.find("no-such-map.jpg"), std::string::npos) << text;
  EXPECT_NE(text.find("\"" + lost + "\""), std::string::npos) << text;
  EXPECT_EQ(d->Pending(), 0u);
}

// After "Clear Map" the map calibrates with the model the list shows: points are taken,
// the dialog asks for what that model needs, and the magnification read-out follows the map.
TEST_F(Tolbric, AfterClearMapPointsAreAddedWithTheListedModel) {
  LoadMap(Sample(tolbric::kSampleMapDoc));
  d->Click(form->SBZoomIn);
  d->Click(form->BButClearMap);
  EXPECT_EQ(form->NLabMag->Value(), gm->Magnification());
  LoadImage(Sample(tolbric::kSampleBlankImage));
  EXPECT_EQ(form->NLabMag->Value(), gm->Magnification());
  ASSERT_EQ(form->CBoxCalibModel->Text(), "biquad. polynomial");
  EXPECT_EQ(gm->CalibModel(), TCalibModel::cmBiquadraticPn);
  d->Click(form->SBAddCalib);
  ExpectLatLong(48, 10);
  d->ClickAt(gm, CtlOf(48, 10));
  ASSERT_EQ(d->Pending(), 0u);
  EXPECT_EQ(gm->CalibData().NumCalQuads, 1);
  EXPECT_TRUE(form->BButStoreMap->Enabled());
}

// "Clear Map" with landmarks on the map and a tool pressed: the landmarks go with the map,
// and no button stays pressed under its grey.
TEST_F(Tolbric, ClearMapTakesTheLandmarksAndReleasesTheTools) {
  const std::string samples = demos::SampleDir("tolbric");
  ASSERT_FALSE(samples.empty());
  LoadMap((fs::path(samples) / tolbric::kSampleMapDoc).string());
  d->ExpectFile(TModalKind::mkOpenFile, (fs::path(samples) / tolbric::kSampleLandmarks).string());
  d->Click(form->BButLoadLM);
  ASSERT_EQ(gm->NumLandMarks(), 6);
  d->Click(form->SBAddCalib);
  ASSERT_TRUE(form->SBAddCalib->Down());
  d->Click(form->BButClearMap);
  EXPECT_EQ(gm->NumLandMarks(), 0);
  for (TSpeedButton* b : {form->SBAddCalib, form->SBRemoveCalib, form->SBMoveCalibPoint, form->SBAddLandmark,
                          form->SBRemoveLM})
    EXPECT_FALSE(b->Down()) << b->Name();
  EXPECT_EQ(gm->Cursor(), crDefault);
}

// A model that refuses the point: a message, and the calibration stays as it was.
TEST_F(Tolbric, APointTheModelRefusesIsReported) {
  // A document of a model the list lacks: the list shows no item, and the model takes its
  // points in another form than the dialog asks for.
  {
    TGeoMap m(nullptr);
    m.SetCalibModel(TCalibModel::cmUTM);
    m.SaveCalDataAsXML(File("utm.xml"), "");
  }
  LoadImage(Sample(tolbric::kSampleBlankImage));
  LoadMap(File("utm.xml"));
  ASSERT_EQ(gm->CalibModel(), TCalibModel::cmUTM);
  EXPECT_EQ(form->CBoxCalibModel->ItemIndex(), -1);
  d->Click(form->SBAddCalib);
  ExpectLatLong(48, 10);
  std::string text;
  d->ExpectMessage(mrOk, &text);
  d->ClickAt(gm, CtlOf(48, 10));
  EXPECT_NE(text.find("could not be added"), std::string::npos) << text;
  EXPECT_EQ(gm->CalibData().NumCalQuads, 0);
  EXPECT_EQ(gm->CalibData().NumCalLines, 0);
  EXPECT_FALSE(form->BButStoreMap->Enabled());
}

// The press that opens the dialog would otherwise start a zoom window the map never
// finishes: the dialog comes once, after the release, and no band stays on the picture.
TEST_F(Tolbric, TheDialogOpensAfterTheClickHasEnded) {
  LoadImage(Sample(tolbric::kSampleBlankImage));
  Choose(form->CBoxCalibModel, 1);
  Choose(form->CBoxMouseAct, 2);
  ASSERT_EQ(gm->MouseAction(), TMouseActMode::maZoomWind);
  d->Click(form->SBAddCalib);
  const QImage before = gm->BackingImage().copy();
  const TPoint p = CtlOf(48, 10);
  bool released = false;
  int dialogs = 0;
  d->Expect(TModalKind::mkForm, [&](TModalRequest& R) {
    ++dialogs;
    EXPECT_TRUE(released) << "the dialog came before the release";
    auto* f = static_cast<tolbric::TFrmGratPoint*>(R.Form);
    f->NIOLat->SetValue(48);
    f->NIOVal->SetValue(10);
    return mrOk;
  });
  d->Move(gm, p);
  d->Press(gm, p);
  TDriver::Wait(0);
  d->Release(gm, p);
  released = true;
  TDriver::Wait(20);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(gm->ZoomState(), TZoomState::zsNormal);
  EXPECT_DOUBLE_EQ(gm->Magnification(), 1.0);
  ASSERT_EQ(gm->CalibData().NumCalQuads, 1);
  EXPECT_EQ(gm->CalibData().CalQuads[1].MapX, MapPixel(48, 10).X);
  EXPECT_EQ(gm->CalibData().CalQuads[1].MapY, MapPixel(48, 10).Y);
  // The picture differs only by the marker (10 pixels around the point).
  const QImage after = gm->BackingImage();
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y)) {
        ++changed;
        EXPECT_LE(std::abs(x - p.X), 10) << x << "," << y;
        EXPECT_LE(std::abs(y - p.Y), 10) << x << "," << y;
      }
  EXPECT_GT(changed, 0);
  // Moving on draws no band.
  const QImage settled = gm->BackingImage().copy();
  d->Move(gm, TPoint{p.X + 40, p.Y + 30});
  TDriver::Wait(0);
  EXPECT_EQ(gm->BackingImage(), settled);
}

TEST_F(Tolbric, MovedPointFollowsTheMouseAndRemovedPointComesBack) {
  LoadMap(Sample(tolbric::kSampleMapDoc));
  ASSERT_EQ(gm->CalibData().NumCalQuads, 9);
  d->Click(form->SBMoveCalibPoint);
  ASSERT_TRUE(form->SBMoveCalibPoint->Down());
  EXPECT_EQ(form->CBoxMouseAct->ItemIndex(), 0);
  EXPECT_EQ(gm->MouseAction(), TMouseActMode::maNone);
  EXPECT_TRUE(form->BButStoreMap->Enabled());
  // The quad of 47.5 N 11.5 E lies at (390, 390); the drag starts a few pixels off it.
  const TPoint quad = MapPixel(47.5, 11.5);
  ASSERT_EQ(gm->CalibData().CalQuads[5].MapX, quad.X);
  bool valid = false;
  const TPoint probe = MapPixel(48, 10);
  const double latBefore = gm->CalcLatitude(probe, valid);
  ASSERT_TRUE(valid);
  const TPoint to{quad.X + 40, quad.Y + 60};
  d->Drag(gm, Ctl(TPoint{quad.X + 3, quad.Y - 2}), Ctl(to));
  const TCalibData& cal = gm->CalibData();
  EXPECT_EQ(cal.CalQuads[5].MapX, to.X);
  EXPECT_EQ(cal.CalQuads[5].MapY, to.Y);
  EXPECT_DOUBLE_EQ(cal.CalQuads[5].Latitude, 47.5);
  // The others stay.
  EXPECT_EQ(cal.CalQuads[4].MapX, MapPixel(47.5, 8.5).X);
  EXPECT_EQ(cal.CalQuads[2].MapY, MapPixel(45.5, 11.5).Y);
  // The view did not pan, and the readings follow the new fit at once.
  EXPECT_EQ(gm->TopLeft().X, 0);
  EXPECT_EQ(gm->TopLeft().Y, 0);
  const double latAfter = gm->CalcLatitude(probe, valid);
  EXPECT_GT(std::fabs(latAfter - latBefore), kTolLat);
  d->Move(gm, Ctl(probe));
  EXPECT_NEAR(form->NLabLat->Value(), latAfter, 1e-9);

  // Remove the point at 49.5 N 8.5 E, then restore it.
  d->Click(form->SBRemoveCalib);
  ASSERT_TRUE(form->SBRemoveCalib->Down());
  EXPECT_FALSE(form->SBMoveCalibPoint->Down());
  const TPoint corner = MapPixel(49.5, 8.5);
  d->ClickAt(gm, Ctl(TPoint{corner.X + 4, corner.Y + 3}));
  ASSERT_EQ(gm->CalibData().NumCalQuads, 8);
  for (int i = 1; i <= 8; ++i) EXPECT_FALSE(gm->CalibData().CalQuads[i].MapX == corner.X && gm->CalibData().CalQuads[i].MapY == corner.Y);
  EXPECT_TRUE(form->SBOops->Enabled());
  d->Click(form->SBOops);
  EXPECT_FALSE(form->SBOops->Enabled());
  ASSERT_EQ(gm->CalibData().NumCalQuads, 9);
  const TCalQuad& back = gm->CalibData().CalQuads[9];
  EXPECT_EQ(back.MapX, corner.X);
  EXPECT_EQ(back.MapY, corner.Y);
  EXPECT_DOUBLE_EQ(back.Latitude, 49.5);
  EXPECT_DOUBLE_EQ(back.Longitude, 8.5);
}

TEST_F(Tolbric, ZoomButtonsKeepTheCentre) {
  LoadMap(Sample(tolbric::kSampleMapDoc));
  const TPoint centre{gm->Width() / 2, gm->Height() / 2};
  auto mapAtCentre = [&] {
    return TPoint{static_cast<int32_t>(std::lround(centre.X / gm->Magnification())) + gm->TopLeft().X,
                  static_cast<int32_t>(std::lround(centre.Y / gm->Magnification())) + gm->TopLeft().Y};
  };
  const TPoint c0 = mapAtCentre();
  for (int i = 0; i < 4; ++i) d->Click(form->SBZoomIn);
  EXPECT_NEAR(gm->Magnification(), 2.0, 1e-12);
  EXPECT_NEAR(form->NLabMag->Value(), 2.0, 1e-12);
  const TPoint c1 = mapAtCentre();
  EXPECT_EQ(c1.X, c0.X);
  EXPECT_EQ(c1.Y, c0.Y);
  d->Click(form->SBZoomOut);
  EXPECT_NEAR(gm->Magnification(), std::pow(2.0, 0.75), 1e-12);
  d->Click(form->NLabMag);
  EXPECT_DOUBLE_EQ(gm->Magnification(), 1.0);
  EXPECT_DOUBLE_EQ(form->NLabMag->Value(), 1.0);
  // A pan reports the magnification too.
  Choose(form->CBoxMouseAct, 3);
  ASSERT_EQ(gm->MouseAction(), TMouseActMode::maZoomDrag);
  d->Drag(gm, TPoint{200, 300}, TPoint{200, 200});
  EXPECT_GT(gm->Magnification(), 1.0);
  EXPECT_DOUBLE_EQ(form->NLabMag->Value(), gm->Magnification());
}

// The committed sample holds quads only: read directly, it loads the image and calibrates
// the map, and the answer is False, as it is for every document without a graticule.
TEST_F(Tolbric, TheSampleOfQuadsLoadsAndAnswersFalse) {
  const std::string doc = (fs::path(demos::SampleDir("tolbric")) / tolbric::kSampleMapDoc).string();
  EXPECT_FALSE(gm->LoadCalDataFromXML(doc, ""));
  EXPECT_EQ(gm->CalibData().NumCalLines, 0);
  EXPECT_EQ(gm->CalibData().NumCalQuads, 9);
  EXPECT_EQ(gm->CalibModel(), TCalibModel::cmBiquadraticPn);
  EXPECT_EQ(gm->MapImgWidth(), kMapSize);
  ExpectReadings("sample read directly");
}

TEST_F(Tolbric, LandmarkAddedSavedRemovedAndLoadedBack) {
  const TDateTime when = EncodeDate(2026, 3, 14) + EncodeTime(9, 26, 53, 0);
  SetClockOverride([when] { return when; });
  // The committed samples: the calibrated map and its landmarks.
  const std::string samples = demos::SampleDir("tolbric");
  ASSERT_FALSE(samples.empty());
  LoadMap((fs::path(samples) / tolbric::kSampleMapDoc).string());
  EXPECT_EQ(gm->MapImgWidth(), kMapSize);
  ExpectReadings("committed sample");
  TModalRequest seen;
  d->ExpectFile(TModalKind::mkOpenFile, (fs::path(samples) / tolbric::kSampleLandmarks).string(), &seen);
  d->Click(form->BButLoadLM);
  EXPECT_EQ(seen.Filter, "Landmark Data|*.xml");
  ASSERT_EQ(gm->NumLandMarks(), 6);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(gm->GetLandMarkData(i).Identifier, "TEST") << i;
  gm->RemoveAllLandMarks();

  // Arrow To, size 33, length 55, direction 120, transparent, navy on yellow.
  d->Click(form->RGLMType->Buttons(5));
  EXPECT_TRUE(form->SBarHead->Enabled());
  EXPECT_TRUE(form->SBarAngle->Enabled());
  form->SBarSize->SetPosition(33);
  form->SBarHead->SetPosition(55);
  form->SBarAngle->SetPosition(120);
  EXPECT_EQ(form->NLabLMSize->Value(), 33);
  EXPECT_EQ(form->NLabHeadSize->Value(), 55);
  EXPECT_EQ(form->NLabAngle->Value(), 120);
  d->Click(form->CBoxTransp);
  form->CSelForegnd->SetSelColor(clNavy);
  form->CSelBackGnd->SetSelColor(clYellow);
  d->Click(form->SBAddLandmark);
  ASSERT_TRUE(form->SBAddLandmark->Down());
  EXPECT_TRUE(form->SBRemoveLM->Enabled());
  d->ClickAt(gm, CtlOf(47.5, 11));
  ASSERT_EQ(gm->NumLandMarks(), 1);
  const TLandMark added = gm->GetLandMarkData(1);
  EXPECT_NEAR(added.Latitude, 47.5, kTolLat);
  EXPECT_NEAR(added.Longitude, 11, kTolLong);
  EXPECT_EQ(added.Altitude, 0);
  EXPECT_EQ(added.SymbolProps.Kind, TLandMarkElement::lmArrowTo);
  EXPECT_EQ(added.SymbolProps.Size, 33);
  EXPECT_EQ(added.SymbolProps.Length, 55);
  EXPECT_EQ(added.SymbolProps.Direction, 120);
  EXPECT_TRUE(added.SymbolProps.Transparent);
  EXPECT_EQ(added.SymbolProps.FGColor, clNavy);
  EXPECT_EQ(added.SymbolProps.BGColor, clYellow);
  EXPECT_EQ(added.ClassFlag, 0);
  EXPECT_EQ(added.Tag, 0);
  EXPECT_EQ(added.Identifier, "TEST");
  EXPECT_DOUBLE_EQ(added.Time, when);

  d->ExpectFile(TModalKind::mkSaveFile, File("marks.v1.xml"), &seen);
  d->Click(form->BButSaveLM);
  EXPECT_EQ(seen.Filter, "Landmark Data|*.xml");
  ASSERT_TRUE(fs::exists(File("marks.xml")));
  EXPECT_FALSE(fs::exists(File("marks.v1.xml")));

  d->Click(form->SBRemoveLM);
  ASSERT_TRUE(form->SBRemoveLM->Down());
  EXPECT_FALSE(form->SBAddLandmark->Down());
  d->ClickAt(gm, CtlOf(47.5, 11));
  EXPECT_EQ(gm->NumLandMarks(), 0);
  EXPECT_FALSE(form->SBRemoveLM->Down());

  d->ExpectFile(TModalKind::mkOpenFile, File("marks.xml"));
  d->Click(form->BButLoadLM);
  ASSERT_EQ(gm->NumLandMarks(), 1);
  const TLandMark back = gm->GetLandMarkData(1);
  EXPECT_NEAR(back.Latitude, added.Latitude, 1e-9);
  EXPECT_NEAR(back.Longitude, added.Longitude, 1e-9);
  TLandMark a = added, b = back;
  a.Latitude = b.Latitude = 0;
  a.Longitude = b.Longitude = 0;
  EXPECT_TRUE(a == b);
}

TEST_F(Tolbric, LandmarkControlsFollowTheType) {
  const struct {
    int Item;
    bool Head, Angle;
  } cases[] = {{1, false, false}, {2, false, true}, {3, false, false},
               {4, true, true},   {5, true, true},   {0, false, false}};
  for (const auto& c : cases) {
    d->Click(form->RGLMType->Buttons(c.Item));
    ASSERT_EQ(form->RGLMType->ItemIndex(), c.Item);
    EXPECT_EQ(form->SBarHead->Enabled(), c.Head) << c.Item;
    EXPECT_EQ(form->NLabHeadSize->Enabled(), c.Head) << c.Item;
    EXPECT_EQ(form->SBarAngle->Enabled(), c.Angle) << c.Item;
    EXPECT_EQ(form->NLabAngle->Enabled(), c.Angle) << c.Item;
  }
  const TMouseActMode actions[] = {TMouseActMode::maNone,     TMouseActMode::maPan,      TMouseActMode::maZoomWind,
                                   TMouseActMode::maZoomDrag, TMouseActMode::maPanHoriz, TMouseActMode::maPanVert};
  for (int i : {5, 0, 3, 2, 4, 1}) {
    Choose(form->CBoxMouseAct, i);
    EXPECT_EQ(gm->MouseAction(), actions[i]) << i;
  }
  LoadMap(Sample(tolbric::kSampleMapDoc));
  const TShowGrat shows[] = {TShowGrat::sgNone, TShowGrat::sgPoints, TShowGrat::sgLines, TShowGrat::sgPointsAndLines};
  for (int i : {0, 2, 1, 3}) {
    d->Click(form->RGShowGrat->Buttons(i));
    EXPECT_EQ(gm->ShowGraticule(), shows[i]) << i;
  }
  // "Add Calibration Point" shows points and lines.
  d->Click(form->RGShowGrat->Buttons(0));
  d->Click(form->SBAddCalib);
  EXPECT_EQ(form->RGShowGrat->ItemIndex(), 3);
  EXPECT_EQ(gm->ShowGraticule(), TShowGrat::sgPointsAndLines);
  EXPECT_EQ(gm->Cursor(), crCross);
  d->Click(form->SBAddCalib);
  EXPECT_EQ(gm->Cursor(), crDefault);
}

// Files that cannot be read are reported by name; nothing else changes.
TEST_F(Tolbric, LoadErrorsNameTheFile) {
  LoadMap(Sample(tolbric::kSampleMapDoc));
  const std::string none = File("missing.xml"), other = File("other.xml"), broken = File("broken.xml");
  {
    std::ofstream(other) << "<?xml version=\"1.0\"?>\n<nothing/>\n";
    // A calibration document whose quads cannot be read.
    std::ofstream(broken) << "<?xml version=\"1.0\"?>\n<geomap sig=\"Korvantix\" vers=\"1.0\" id=\"x\" "
                             "model=\"biquadraticpn\">\n<calquads npoints=\"2\">\n[45.5,abc,30,750]\n</calquads>\n"
                             "</geomap>\n";
  }
  for (const std::string& f : {none, other, broken}) {
    SCOPED_TRACE(f);
    std::string text;
    d->ExpectFile(TModalKind::mkOpenFile, f);
    d->ExpectMessage(mrOk, &text);
    d->Click(form->BButLoadMap);
    EXPECT_NE(text.find("\"" + f + "\""), std::string::npos) << text;
  }
  for (const std::string& f : {none, other}) {
    SCOPED_TRACE(f);
    std::string text;
    d->ExpectFile(TModalKind::mkOpenFile, f);
    d->ExpectMessage(mrOk, &text);
    d->Click(form->BButLoadLM);
    EXPECT_NE(text.find("\"" + f + "\""), std::string::npos) << text;
  }
  // A picture that is not one.
  {
    std::ofstream(File("fake.jpg")) << "no picture";
    std::string text;
    d->ExpectFile(TModalKind::mkOpenFile, File("fake.jpg"));
    d->ExpectMessage(mrOk, &text);
    d->Click(form->BButLoadMapImg);
    EXPECT_NE(text.find("fake.jpg"), std::string::npos) << text;
  }
}

// The red calibration marker at a stored point and the graticule lines in aqua.
TEST_F(Tolbric, MarkersAndGraticuleInTheirColours) {
  LoadMap(Sample(tolbric::kSampleMapDoc));
  ASSERT_EQ(gm->TopLeft().X, 0);
  ASSERT_EQ(gm->TopLeft().Y, 0);
  ASSERT_DOUBLE_EQ(gm->Magnification(), 1.0);
  const TColor aqua = clAqua, red = clRed;
  // The quad of 49.5 N 11.5 E: a cross 8 pixels each way and a diamond 8 and 10 pixels out.
  const TPoint q = Ctl(MapPixel(49.5, 11.5));
  for (TPoint o : {TPoint{5, 0}, TPoint{-5, 0}, TPoint{0, 5}, TPoint{0, -5}, TPoint{10, 0}, TPoint{0, 10}})
    EXPECT_EQ(d->Pixel(gm, q.X + o.X, q.Y + o.Y), red) << o.X << "," << o.Y;
  // Parallels of 47, 48 and 49 N and meridians of 9 .. 12 E, between the crossings.
  for (double lat : {47.0, 48.0, 49.0}) {
    const TPoint p = CtlOf(lat, 10.5);
    EXPECT_EQ(d->Pixel(gm, p.X, p.Y), aqua) << lat;
  }
  for (double lon : {9.0, 10.0, 11.0, 12.0}) {
    const TPoint p = CtlOf(47.5, lon);
    EXPECT_EQ(d->Pixel(gm, p.X, p.Y), aqua) << lon;
  }
  // Without lines the picture shows there what the map has (not aqua).
  d->Click(form->RGShowGrat->Buttons(1));
  const TPoint p = CtlOf(48.0, 10.5);
  EXPECT_NE(d->Pixel(gm, p.X, p.Y), aqua);
  EXPECT_EQ(d->Pixel(gm, q.X + 5, q.Y), red);
}

TEST(TolbricDialog, LineKindAndEnterKey) {
  auto* host = new TForm(nullptr);
  auto* f = new tolbric::TFrmGratPoint(host);
  TDriver d(host, false);
  EXPECT_EQ(f->Caption(), "Graticule Calibration Point");
  EXPECT_EQ(f->ClientWidth(), 393);
  EXPECT_EQ(f->ClientHeight(), 155);
  f->Show();
  f->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f->Widget()));
  EXPECT_EQ(f->LblLongLat->Caption(), "Longitude");
  d.Click(f->RGGratType->Buttons(1));
  EXPECT_EQ(f->LblLongLat->Caption(), "Latitude");
  d.Click(f->RGGratType->Buttons(0));
  EXPECT_EQ(f->LblLongLat->Caption(), "Longitude");
  // Typed values, a dot as separator; Enter in either field closes with OK.
  for (TNumIO* field : {f->NIOVal, f->NIOLat}) {
    f->NIOLat->SetVisible(true);
    f->SetModalResult(mrNone);
    field->SetFocus();
    TDriver::Wait(5);
    ASSERT_TRUE(field->Focused());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "-12.75");
    EXPECT_DOUBLE_EQ(field->Value(), -12.75);
    // A comma (as the keypad's decimal key of a German keyboard types it) is the point.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "10,25");
    EXPECT_EQ(field->Text(), "10.25");
    EXPECT_DOUBLE_EQ(field->Value(), 10.25);
    EXPECT_EQ(f->ModalResult(), mrNone);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f->ModalResult(), mrOk);
  }
  f->SetModalResult(mrNone);
  d.Click(f->BButCancel);
  EXPECT_EQ(f->ModalResult(), mrCancel);
  f->SetModalResult(mrNone);
  d.Click(f->BButOK);
  EXPECT_EQ(f->ModalResult(), mrOk);
  // Escape cancels from the field and from the line kind (it was ignored before).
  for (TWinControl* c : {static_cast<TWinControl*>(f->NIOVal), static_cast<TWinControl*>(f->RGGratType->Buttons(0))}) {
    f->SetModalResult(mrNone);
    c->SetFocus();
    TDriver::Wait(5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(f->ModalResult(), mrCancel) << c->Name();
  }
  f->Hide();
}
