// The atlas: registering maps, zooming from map to map by resolution, the buttons, the
// outlines of the other maps and unregistering.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "geo/QYR_geoatlas.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

// Centre of every test map; each map's extent is built symmetrically around it, so all three
// registered maps contain this point.
constexpr double kLat = 47.0, kLong = 15.0;

// Writes a map of 400 x 300 pixels of Res metres per pixel centred on (kLat, kLong):
// its image and its calibration document "<name>.xml" in Dir.
std::string MakeMap(const std::string& Dir, const std::string& Name, double Res) {
  // Half-extents in degrees: half the height (150 px) or half the width (200 px) times Res metres,
  // divided by about 111320 m per degree, and for longitude also by cos(latitude) because
  // meridians converge. For Res 10, dLat = 1500 / 111320 ≈ 0.01347°.
  const double dLat = 150.0 * Res / 111320.0, dLong = 200.0 * Res / (111320.0 * std::cos(kLat * M_PI / 180.0));
  TGeoMap m(nullptr);
  // The corners span exactly 400 x 300 pixels of Res metres, so the atlas can derive back the
  // resolution that the registration test checks to within 1%.
  m.CreateEmptyMapInMemory(kLat - dLat, kLong - dLong, kLat + dLat, kLong + dLong, 1, 1, 400, 300, false, nullptr);
  m.SetMapCaption(Name);
  m.SaveMap(Dir + "/" + Name + ".xml", "");
  // The returned calibration path is what RegisterMap is given and what GetMapDef reports as
  // MapFName.
  return Dir + "/" + Name + ".xml";
}

// Registers the maps coarse to fine, so indices 1, 2 and 3 hold the 10 m, 5 m and 2 m maps; index
// 0 holds no map.
struct AtlasFixture : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    d = dir.path().toStdString();
    for (auto [name, res] : {std::pair{"Coarse10", 10.0}, {"Middle5", 5.0}, {"Fine2", 2.0}})
      docs.push_back(MakeMap(d, name, res));
    form = new TForm(nullptr);
    form->SetBounds(30, 30, 500, 360);
    atlas = new TGeoAtlas(form);
    atlas->SetParent(form);
    atlas->SetBounds(0, 0, 480, 320);
    // The form is shown and exposed before registration, so the layout and pixel checks below act
    // on a window that is on screen.
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    for (const std::string& f : docs) ASSERT_TRUE(atlas->RegisterMap(f));
  }
  // Only the form is deleted; the atlas was constructed with the form as its owner.
  void TearDown() override { delete form; }
  // Map indices start at 1, matching the fixture's registration order.
  double Res(int i) const { return atlas->GetMapDef(i).Resolution; }
  QTemporaryDir dir;
  std::string d;
  std::vector<std::string> docs;
  TForm* form = nullptr;
  TGeoAtlas* atlas = nullptr;
};

}  // namespace

TEST_F(AtlasFixture, ConstructionAndRegistration) {
  EXPECT_EQ(atlas->CurrentMap()->EmptyMsg(), "TGeoAtlas: Empty");
  // The command panel takes the top 33 px and the current map fills the rest: 320 - 33 = 287.
  EXPECT_EQ(atlas->CmdPanel()->Height(), 33);
  EXPECT_EQ(atlas->CurrentMap()->Top(), 33);
  EXPECT_EQ(atlas->CurrentMap()->Height(), 320 - 33);
  EXPECT_EQ(atlas->ZoomButton()->Left(), 32);
  EXPECT_EQ(atlas->MapSelector()->Left(), 68);
  EXPECT_TRUE(atlas->PointerButton()->Down());
  // Both custom cursors are in place as soon as the atlas has been constructed.
  EXPECT_TRUE(Screen()->HasCursor(crGeoZoom));
  EXPECT_TRUE(Screen()->HasCursor(crGeoHand));
  ASSERT_EQ(atlas->NumRegMaps(), 3);
  // Each tolerance is 1% of the resolution derived from the corners.
  EXPECT_NEAR(Res(1), 10.0, 0.1);
  EXPECT_NEAR(Res(2), 5.0, 0.05);
  EXPECT_NEAR(Res(3), 2.0, 0.02);
  EXPECT_EQ(atlas->GetMapDef(2).Caption, "Middle5");
  EXPECT_EQ(atlas->MapSelector()->Items()->Count(), 3);
  EXPECT_EQ(atlas->MapSelector()->Items()->Strings(0), "Coarse10");
  // The same document by another name (a dotted path, a link) is refreshed, not added;
  // names keep their case.
  EXPECT_TRUE(atlas->RegisterMap(d + "/./Middle5.xml"));
  std::filesystem::create_symlink(docs[0], d + "/link.xml");
  EXPECT_TRUE(atlas->RegisterMap(d + "/link.xml"));
  EXPECT_EQ(atlas->NumRegMaps(), 3);
  EXPECT_EQ(atlas->GetMapDef(2).MapFName, d + "/./Middle5.xml");
  // The path differs only in case; on a case-sensitive file system that file does not exist, so
  // registration fails.
  EXPECT_FALSE(atlas->RegisterMap(d + "/middle5.xml"));  // another file on Linux
  EXPECT_FALSE(atlas->RegisterMap(d + "/missing.xml"));
  EXPECT_EQ(atlas->NumRegMaps(), 3);
  // Index 0 and indices past the registered maps give an empty definition: no file name and
  // resolution 0.
  EXPECT_EQ(atlas->GetMapDef(0).MapFName, "");
  EXPECT_EQ(atlas->GetMapDef(201).Resolution, 0.0);
}

// The fixture's 3 maps plus 197 copies reach the limit of 200.
TEST_F(AtlasFixture, TwoHundredMapsAtMost) {
  std::ifstream in(docs[2]);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i = 0; i < 197; ++i) {
    const std::string f = d + "/copy" + std::to_string(i) + ".xml";
    std::ofstream(f) << text;
    ASSERT_TRUE(atlas->RegisterMap(f)) << i;
  }
  EXPECT_EQ(atlas->NumRegMaps(), 200);
  std::ofstream(d + "/one-more.xml") << text;
  EXPECT_FALSE(atlas->RegisterMap(d + "/one-more.xml"));
  EXPECT_EQ(atlas->NumRegMaps(), 200);
  // At the limit a new document is refused, but a registered one is refreshed in place.
  EXPECT_TRUE(atlas->RegisterMap(docs[0]));  // a known one is still refreshed
}

TEST_F(AtlasFixture, ZoomingInAndOutByResolution) {
  ASSERT_TRUE(atlas->SelectMap(1));
  EXPECT_EQ(atlas->CurrentMap()->MapImgWidth(), 400);  // found beside its document
  // The selector's items are numbered from 0, so map 1 is item 0.
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), 0);
  // Each ZoomIn moves from the given resolution to the next finer map containing the point: 10 m
  // to 5 m, then to 2 m; nothing is finer than 2 m, so the third call fails and the map stays.
  EXPECT_TRUE(atlas->ZoomIn(kLat, kLong, Res(1)));
  EXPECT_EQ(atlas->CurrentMapIndex(), 2);
  EXPECT_TRUE(atlas->ZoomIn(kLat, kLong, Res(2)));
  EXPECT_EQ(atlas->CurrentMapIndex(), 3);
  EXPECT_FALSE(atlas->ZoomIn(kLat, kLong, Res(3)));
  EXPECT_EQ(atlas->CurrentMapIndex(), 3);
  EXPECT_TRUE(atlas->ZoomOut(kLat, kLong, Res(3)));
  EXPECT_EQ(atlas->CurrentMapIndex(), 2);
  EXPECT_TRUE(atlas->ZoomOut(kLat, kLong, Res(2)));
  EXPECT_EQ(atlas->CurrentMapIndex(), 1);
  EXPECT_FALSE(atlas->ZoomOut(kLat, kLong, Res(1)));
  // Less than MinResDiff finer is not finer.
  atlas->SetMinResDiff(60);
  EXPECT_TRUE(atlas->ZoomIn(kLat, kLong, Res(1)));
  EXPECT_EQ(atlas->CurrentMapIndex(), 3);
  atlas->SetMinResDiff(10);
  // A position on the edge of the 5 m map is not in it (nor in the 2 m map).
  const TCornerArray& k = atlas->GetMapDef(2).Corners;
  const double edgeLat = k[TCorners::gcoTopLeft].Latit;
  const double edgeLong = (k[TCorners::gcoTopLeft].Longit + k[TCorners::gcoTopRight].Longit) / 2;
  // The midpoint of the 5 m map's top edge counts as outside it, and the smaller 2 m map does not
  // reach it, so there is nothing to zoom to.
  EXPECT_FALSE(atlas->ZoomIn(edgeLat, edgeLong, Res(1)));
}

TEST_F(AtlasFixture, ButtonsAndClicksOnTheMap) {
  ASSERT_TRUE(atlas->SelectMap(1));
  int zoomClicks = 0, pointerClicks = 0, atlasDowns = 0;
  atlas->OnZoomButClick = [&](TObject*) { ++zoomClicks; };
  atlas->OnPointerButClick = [&](TObject*) { ++pointerClicks; };
  atlas->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++atlasDowns; };
  // (13, 13) lies inside the button; the click switches the atlas into zoom mode, with the zoom
  // cursor and panning turned off.
  QTest::mouseClick(atlas->ZoomButton()->Widget(), Qt::LeftButton, {}, QPoint(13, 13));
  EXPECT_TRUE(atlas->ZoomButton()->Down());
  EXPECT_FALSE(atlas->PointerButton()->Down());
  EXPECT_EQ(zoomClicks, 1);
  EXPECT_EQ(atlas->Cursor(), crGeoZoom);
  EXPECT_FALSE(atlas->CurrentMap()->AllowPan());
  QWidget* mw = atlas->CurrentMap()->Widget();
  const QPoint centre(atlas->CurrentMap()->Width() / 2, atlas->CurrentMap()->Height() / 2);
  // In zoom mode a left click zooms in (1 to 2) and a right click zooms out (2 to 1); each click
  // on the map also fires the atlas's OnMouseDown.
  QTest::mouseClick(mw, Qt::LeftButton, {}, centre);
  EXPECT_EQ(atlas->CurrentMapIndex(), 2);
  EXPECT_EQ(atlasDowns, 1);
  QTest::mouseClick(mw, Qt::RightButton, {}, centre);
  EXPECT_EQ(atlas->CurrentMapIndex(), 1);
  // Pointer mode: clicks only pan.
  QTest::mouseClick(atlas->PointerButton()->Widget(), Qt::LeftButton, {}, QPoint(13, 13));
  EXPECT_EQ(pointerClicks, 1);
  EXPECT_EQ(atlas->Cursor(), crHandPoint);
  EXPECT_TRUE(atlas->CurrentMap()->AllowPan());
  QTest::mouseClick(mw, Qt::LeftButton, {}, centre);
  EXPECT_EQ(atlas->CurrentMapIndex(), 1);
  // Three map clicks have reached OnMouseDown so far: the left click, the right click and this
  // pointer-mode left click.
  EXPECT_EQ(atlasDowns, 3);
}

TEST_F(AtlasFixture, OutlinesOfTheOtherMapsFollowTheMagnification) {
  ASSERT_TRUE(atlas->SelectMap(1));
  TGeoMap* m = atlas->CurrentMap();
  atlas->SetMapOutlineColor(clRed);
  const TCornerArray& k = atlas->GetMapDef(2).Corners;
  int32_t px, py;
  // The 5 m map spans half the 10 m map's extent around the same centre, so its top-left corner
  // falls a quarter of the way in: 400 / 4 = 100 and 300 / 4 = 75.
  ASSERT_TRUE(m->CalcPixelCoords(k[TCorners::gcoTopLeft].Latit, k[TCorners::gcoTopLeft].Longit, px, py));
  EXPECT_NEAR(px, 100, 1);
  EXPECT_NEAR(py, 75, 1);
  // Reads pixels from the map's auxiliary bitmap, the surface the outlines are checked on.
  auto at = [m](int x, int y) { return m->AuxBitmap()->Canvas()->Pixels(x, y); };
  m->SetTopLeft(TPoint{0, 0});
  EXPECT_EQ(at(px, py), TColor(clRed));
  m->SetMagnification(2.0);
  m->SetTopLeft(TPoint{50, 40});
  // At magnification 2 with the view's top-left at (50, 40), map pixel (100, 75) shows at ((100 -
  // 50) * 2, (75 - 40) * 2) = (100, 70); the unscaled position (50, 35) is not red.
  EXPECT_EQ(at((px - 50) * 2, (py - 40) * 2), TColor(clRed));
  EXPECT_NE(at(px - 50, py - 40), TColor(clRed));
  // The map selected has no outline of its own; hidden outlines are not drawn.
  atlas->SetMapOutlineVisible(false);
  EXPECT_NE(at((px - 50) * 2, (py - 40) * 2), TColor(clRed));
}

TEST_F(AtlasFixture, UnregisteringTheSelectedMapSelectsTheNext) {
  ASSERT_TRUE(atlas->SelectMap(2));
  // Removing selected map 2 moves Fine2 down to index 2 and selects it; in the selector it becomes
  // item 1.
  atlas->UnregisterMap(2);
  EXPECT_EQ(atlas->NumRegMaps(), 2);
  EXPECT_EQ(atlas->CurrentMapIndex(), 2);
  EXPECT_EQ(atlas->CurrentMap()->Caption(), "Fine2");
  EXPECT_EQ(atlas->MapSelector()->ItemIndex(), 1);
  // The last one, selected: nothing follows, the map stays as it is.
  atlas->UnregisterMap(2);
  EXPECT_EQ(atlas->NumRegMaps(), 1);
  EXPECT_EQ(atlas->CurrentMap()->Caption(), "Fine2");
  EXPECT_EQ(atlas->GetMapDef(2).MapFName, "");
  // An index past the registered maps changes nothing.
  atlas->UnregisterMap(5);
  EXPECT_EQ(atlas->NumRegMaps(), 1);
}
