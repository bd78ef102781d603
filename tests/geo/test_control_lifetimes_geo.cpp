// The map view and the atlas freed from each of their own handlers, as the program or Qt
// raises the event (see tests/support/free_from_handler.h): the routine that raised it
// stops there.  These cases show a fault only in the sanitizer build.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

#include "geo/QYR_geoatlas.h"
#include "geo/QYR_geomap.h"
#include "platform/StdCtrls.h"
#include "tests/support/free_from_handler.h"
#include "tests/support/test_files.h"

using namespace qyr;
using namespace qyr::test;

namespace {

// A calibrated empty map of 500 x 400 pixels over 40..41 N, 10..11 E with one landmark
// in its middle, shown at magnification 1.
TControl* MakeMap(TWinControl* p) {
  // The empty map is built in memory over the 1 x 1 degree range, with a graticule spacing of 1
  // degree, a 500 x 400 picture, no grid and no drawing callback.
  auto* m = As<TGeoMap>(Place<TGeoMap>(p, 500, 400));
  m->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 500, 400, false, nullptr);
  // The landmark sits at the centre of the range in class 0, so the landmark-drawing cases have
  // something to draw and the remove cases have something to remove.
  m->AddLandMark(40.5, 10.5, 0);
  return m;
}

// The mouse mode is set after the map exists, so a case's pointer events act in that mode from the
// first press.
TControl* MakeMapWith(TWinControl* p, TMouseActMode Mode) {
  auto* m = As<TGeoMap>(MakeMap(p));
  m->SetMouseAction(Mode);
  return m;
}

// The handler of the case that a routine takes as an argument (it has no event slot).
TFreeIt gArgumentHandler;

// Cases in cases.Now are raised directly by the trigger, and those in cases.ThroughPlatform by a
// platform paint. Each entry holds the kind, the case name, the maker, an installer that points
// one handler at the freeing call f, and the trigger.
void AddMapCases(TCases& cases) {
  auto& v = cases.Now;
  const std::string k = "map view";
  const TMake band = [](TWinControl* p) { return MakeMapWith(p, TMouseActMode::maRubberBand); };
  // The installer takes a pointer to any of the three rubber-band event members, so one lambda
  // serves all of them. The handler ignores its arguments and only calls f.
  auto rubber = [](TOnRubberBandActionEvent TGeoMap::*event) {
    return [event](TControl* c, const TFreeIt& f) { As<TGeoMap>(c)->*event = [f](TObject*, TPoint) { f(); }; };
  };
  // In maRubberBand mode a single press is enough to begin the band.
  v.push_back({k, "OnBeginRubberBand by a press", band, rubber(&TGeoMap::OnBeginRubberBand),
               [](TControl*, QWidget* w) { Press(w, QPoint(100, 100)); }});
  // The click and move start a band. A press with Ctrl held then continues it instead of ending
  // it.
  v.push_back({k, "OnContinueRubberBand by a press with Ctrl", band, rubber(&TGeoMap::OnContinueRubberBand),
               [](TControl*, QWidget* w) {
                 Click(w, QPoint(100, 100));
                 Move(w, QPoint(150, 120));
                 Press(w, QPoint(150, 120), Qt::ControlModifier);
               }});
  // The same sequence as above but without Ctrl, so the second press ends the band.
  v.push_back(
      {k, "OnEndRubberBand by the second press", band, rubber(&TGeoMap::OnEndRubberBand), [](TControl*, QWidget* w) {
         Click(w, QPoint(100, 100));
         Move(w, QPoint(150, 120));
         Press(w, QPoint(150, 120));
       }});
  // maSelectRect also begins with a rubber band, so OnBeginRubberBand is checked in this mode as
  // well.
  const TMake select = [](TWinControl* p) { return MakeMapWith(p, TMouseActMode::maSelectRect); };
  v.push_back({k, "OnBeginRubberBand by a press for a selection", select, rubber(&TGeoMap::OnBeginRubberBand),
               [](TControl*, QWidget* w) { Press(w, QPoint(100, 100)); }});
  // The rectangle is reported on the release that ends the drag, so the trigger must end with
  // Release.
  v.push_back({k, "OnSelectRect by the release of a selection", select,
               [](TControl* c, const TFreeIt& f) {
                 As<TGeoMap>(c)->OnSelectRect = [f](TObject*, int32_t, double, double, double, double) { f(); };
               },
               [](TControl*, QWidget* w) {
                 Drag(w, QPoint(100, 100), QPoint(200, 180));
                 Release(w, QPoint(200, 180));
               }});
  // One installer is shared by the pan, zoom-drag and zoom-window cases, since all three report
  // through OnZoomPan.
  auto zoomPan = [](TControl* c, const TFreeIt& f) { As<TGeoMap>(c)->OnZoomPan = [f](TObject*) { f(); }; };
  v.push_back({k, "OnZoomPan by a pan", [](TWinControl* p) { return MakeMapWith(p, TMouseActMode::maPan); }, zoomPan,
               [](TControl*, QWidget* w) { Drag(w, QPoint(200, 200), QPoint(150, 170)); }});
  v.push_back({k, "OnZoomPan by a zoom drag", [](TWinControl* p) { return MakeMapWith(p, TMouseActMode::maZoomDrag); },
               zoomPan, [](TControl*, QWidget* w) { Drag(w, QPoint(200, 200), QPoint(150, 170)); }});
  // A zoom window completes only on the release, so the drag is followed by Release at its end
  // point.
  v.push_back({k, "OnZoomPan by a zoom window",
               [](TWinControl* p) { return MakeMapWith(p, TMouseActMode::maZoomWind); }, zoomPan,
               [](TControl*, QWidget* w) {
                 Drag(w, QPoint(100, 100), QPoint(300, 250));
                 Release(w, QPoint(300, 250));
               }});
  // One handler covers adding and removing, since both report through OnLandMarkAction.
  auto landMark = [](TControl* c, const TFreeIt& f) {
    As<TGeoMap>(c)->OnLandMarkAction = [f](TObject*, bool&, TLandMarkAction, const TLandMark&) { f(); };
  };
  v.push_back({k, "OnLandMarkAction by AddLandMark", MakeMap, landMark,
               [](TControl* c, QWidget*) { As<TGeoMap>(c)->AddLandMark(40.2, 10.2, 0); }});
  v.push_back({k, "OnLandMarkAction by RemoveLandMark", MakeMap, landMark,
               [](TControl* c, QWidget*) { As<TGeoMap>(c)->RemoveLandMark(1); }});
  // Class 0 is the class of MakeMap's landmark, so at least one landmark matches.
  v.push_back({k, "OnLandMarkAction by RemoveAllLandMarks of a class", MakeMap, landMark,
               [](TControl* c, QWidget*) { As<TGeoMap>(c)->RemoveAllLandMarks(uint8_t{0}); }});
  // no_map.bmp is never written, so the map must ask for its image through OnMapImageRequest.
  v.push_back(
      {k, "OnMapImageRequest by SetMapImgName", MakeMap,
       [](TControl* c, const TFreeIt& f) { As<TGeoMap>(c)->OnMapImageRequest = [f](TObject*, std::string&) { f(); }; },
       [](TControl* c, QWidget*) { As<TGeoMap>(c)->SetMapImgName(qyrtest::TempPath("no_map.bmp")); }});
  // CreateEmptyMapInMemory takes its drawing callback as an argument rather than from an event
  // slot. The installer therefore keeps f in gArgumentHandler, and the callback is a capture-less
  // lambda that calls it from there. Grid is true here, unlike in MakeMap.
  v.push_back({k, "OnDrawMapData by CreateEmptyMapInMemory", MakeMap,
               [](TControl*, const TFreeIt& f) { gArgumentHandler = f; },
               [](TControl* c, QWidget*) {
                 As<TGeoMap>(c)->CreateEmptyMapInMemory(
                     40.0, 10.0, 41.0, 11.0, 1, 1, 300, 200, true,
                     [](TObject*, TCanvas*, double, double, double, double, int32_t, int32_t) { gArgumentHandler(); });
               }});
  // A picture composed for the program (not the screen): its drawing handlers.
  v.push_back({k, "OnDrawLandmark by CopyToBMP", MakeMap,
               [](TControl* c, const TFreeIt& f) {
                 As<TGeoMap>(c)->OnDrawLandmark = [f](TObject*, bool&, TCanvas*, TPoint, const TLandMark&) { f(); };
               },
               [](TControl* c, QWidget*) {
                 // CopyToBMP draws into a local bitmap instead of the screen, so its drawing
                 // handlers run without a paint event.
                 TBitmap bmp;
                 As<TGeoMap>(c)->CopyToBMP(&bmp, TPoint{0, 0}, 1.0, 0, 0, 500, 400);
               }});
  v.push_back(
      {k, "OnBeforeRenderData by CopyToBMP", MakeMap,
       [](TControl* c, const TFreeIt& f) { As<TGeoMap>(c)->OnBeforeRenderData = [f](TObject*, TCanvas*) { f(); }; },
       [](TControl* c, QWidget*) {
         TBitmap bmp;
         As<TGeoMap>(c)->CopyToBMP(&bmp, TPoint{0, 0}, 1.0, 0, 0, 500, 400);
       }});
  // The kind's shared cases, made with the plain map as a windowed control.
  AddCommonCases(cases, k, MakeMap, TKindOf::Windowed);

  // The drawing handlers of the picture on the screen: through the platform's paint.
  auto paint = [](TControl* c, QWidget* w) {
    // Invalidate comes before the paint event so that the event redraws the map and runs its
    // drawing handlers.
    c->Invalidate();
    PaintEvent(w);
  };
  // Cases whose handlers only run inside a platform paint go to this list.
  auto& later = cases.ThroughPlatform;
  later.push_back(
      {k, "OnBeforeRenderData by a paint event", MakeMap,
       [](TControl* c, const TFreeIt& f) { As<TGeoMap>(c)->OnBeforeRenderData = [f](TObject*, TCanvas*) { f(); }; },
       paint});
  later.push_back(
      {k, "OnDataRendered by a paint event", MakeMap,
       [](TControl* c, const TFreeIt& f) { As<TGeoMap>(c)->OnDataRendered = [f](TObject*, TCanvas*) { f(); }; },
       paint});
  later.push_back({k, "OnDrawLandmark by a paint event", MakeMap,
                   [](TControl* c, const TFreeIt& f) {
                     As<TGeoMap>(c)->OnDrawLandmark = [f](TObject*, bool&, TCanvas*, TPoint, const TLandMark&) { f(); };
                   },
                   paint});
  // The pan drag moves the view, and the resulting repaint raises OnDataRendered.
  later.push_back(
      {k, "OnDataRendered by the repaint of a pan", [](TWinControl* p) { return MakeMapWith(p, TMouseActMode::maPan); },
       [](TControl* c, const TFreeIt& f) { As<TGeoMap>(c)->OnDataRendered = [f](TObject*, TCanvas*) { f(); }; },
       [](TControl*, QWidget* w) { Drag(w, QPoint(200, 200), QPoint(150, 170)); }});
  AddRepaintTwins(later);
}

// ---------------------------------------------------------------- the atlas

// Three map documents of the atlas (written once, in a folder of this process).
const std::vector<std::string>& AtlasMaps() {
  // Both statics live until the process exits, so the folder and its files outlast every case that
  // loads them.
  static QTemporaryDir dir;
  static std::vector<std::string> docs;
  // Only the first call writes the files; later calls return the same three paths.
  if (docs.empty()) {
    // Each res is metres per pixel for a 400 x 300 picture centred on 47 N, 15 E. The half-height
    // in degrees is 150 * res / 111320. The half-width divides by cos 47 as well, because a degree
    // of longitude shrinks by that factor. For res 10 this gives 47 ± about 0.0135 degrees of
    // latitude and 15 ± about 0.0263 degrees of longitude.
    for (double res : {10.0, 5.0, 2.0}) {
      const double dLat = 150.0 * res / 111320.0, dLong = 200.0 * res / (111320.0 * std::cos(47.0 * M_PI / 180.0));
      TGeoMap m(nullptr);
      m.CreateEmptyMapInMemory(47.0 - dLat, 15.0 - dLong, 47.0 + dLat, 15.0 + dLong, 1, 1, 400, 300, false, nullptr);
      // The files are named map10.xml, map5.xml and map2.xml, after the integer part of res.
      const std::string doc = dir.path().toStdString() + "/map" + std::to_string(static_cast<int>(res)) + ".xml";
      m.SaveMap(doc, "");
      docs.push_back(doc);
    }
  }
  return docs;
}

TControl* MakeAtlas(TWinControl* p) {
  auto* a = As<TGeoAtlas>(Place<TGeoAtlas>(p, 480, 320));
  // All three documents are registered before SelectMap, so the index passed to it refers to one
  // of them.
  for (const std::string& doc : AtlasMaps()) a->RegisterMap(doc);
  a->SelectMap(1);
  return a;
}

void AddAtlasCases(TCases& cases) {
  auto& v = cases.Now;
  const std::string k = "atlas";
  // The getter is a pointer to a const member function, read when the trigger runs, so the click
  // lands on the button of the atlas that was just made.
  auto button = [](TSpeedButton* (TGeoAtlas::*which)() const) {
    return [which](TControl* c, QWidget*) { Click(((*As<TGeoAtlas>(c)).*which)()->Widget(), QPoint(13, 13)); };
  };
  v.push_back({k, "OnZoomButClick by a click on the zoom button", MakeAtlas,
               [](TControl* c, const TFreeIt& f) { As<TGeoAtlas>(c)->OnZoomButClick = [f](TObject*) { f(); }; },
               button(&TGeoAtlas::ZoomButton)});
  // The same click, but watched through the generic OnClick slot of the atlas control.
  v.push_back({k, "OnClick by a click on the zoom button", MakeAtlas,
               [](TControl* c, const TFreeIt& f) { c->OnClick = [f](TObject*) { f(); }; },
               button(&TGeoAtlas::ZoomButton)});
  v.push_back({k, "OnPointerButClick by a click on the pointer button", MakeAtlas,
               [](TControl* c, const TFreeIt& f) { As<TGeoAtlas>(c)->OnPointerButClick = [f](TObject*) { f(); }; },
               button(&TGeoAtlas::PointerButton)});
  v.push_back({k, "OnMouseDown by a press on the map", MakeAtlas,
               [](TControl* c, const TFreeIt& f) {
                 c->OnMouseDown = [f](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { f(); };
               },
               [](TControl* c, QWidget*) {
                 // The press goes to the current map's own widget at its centre, where the atlas's
                 // OnMouseDown must report it.
                 TGeoMap* map = As<TGeoAtlas>(c)->CurrentMap();
                 Press(map->Widget(), QPoint(map->Width() / 2, map->Height() / 2));
               }});
  v.push_back({k, "OnCBoxMapsChange by choosing a map", MakeAtlas,
               [](TControl* c, const TFreeIt& f) { As<TGeoAtlas>(c)->OnCBoxMapsChange = [f](TObject*) { f(); }; },
               [](TControl* c, QWidget*) {
                 // The key is sent to whichever widget holds focus after SetFocus, which makes the
                 // selector step to another map.
                 As<TGeoAtlas>(c)->MapSelector()->SetFocus();
                 Key(QApplication::focusWidget(), Qt::Key_Down);
               }});
  AddCommonCases(cases, k, MakeAtlas, TKindOf::Windowed);
}

// The map cases and the atlas cases are combined into one set for the registration below.
TCases GeoCases() {
  TCases cases;
  AddMapCases(cases);
  AddAtlasCases(cases);
  return cases;
}

}  // namespace

// Registers the free-from-handler tests for the combined cases under this suite name.
QYR_FREE_FROM_HANDLER_TESTS(GeoControlFreedFromHandler, GeoCases());
