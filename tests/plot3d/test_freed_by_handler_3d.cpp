// The 3-D plots freed from their own handlers: the surface plot's mouse actions and
// resizes, the point display's moves, resizes and render events (from a copy of its
// picture).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "plot3d/QYR_Rot3D.h"
#include "plot3d/QYR_plot3d.h"
#include "tests/support/freed_by_handler.h"

using namespace qyr;
using qyrtest::Drag;
using qyrtest::FreeAt;
using qyrtest::MoveTo;
using qyrtest::Press;
using qyrtest::Release;
using qyrtest::TFreedCase;

namespace {

using TFree3D = std::function<void()>;

// Unchecked cast: it is valid only because every case that calls it builds its control with
// NewSurfacePlot or NewPaintedPlot, and TPaintedPlot3D derives from TPlot3D.
TPlot3D* AsPlot(TControl* C) { return static_cast<TPlot3D*>(C); }

// The form owns the plot, and SetParent places it in the form's window. The 400 x 300 bounds keep
// every point the cases use inside the plot: (100,100) for the presses and (200,200) to (150,100)
// for the drags.
TControl* NewSurfacePlot(TForm* F) {
  auto* p = new TPlot3D(F);
  p->SetParent(F);
  p->SetBounds(0, 0, 400, 300);
  return p;
}

// A surface plot whose painting a derived control may run itself, as the platform runs it
// for the window; it shows a 3 x 3 grid with its scales.
struct TPaintedPlot3D : TPlot3D {
  using TPlot3D::Paint;
  using TPlot3D::TPlot3D;
};

// Builds the plot the paint cases need: a 3 x 3 grid filled with 1.0, which gives
// OnBeforeRenderPolygon at least three cells to report, so a third call exists.
TControl* NewPaintedPlot(TForm* F) {
  auto* p = new TPaintedPlot3D(F);
  p->SetParent(F);
  p->SetBounds(0, 0, 400, 300);
  // Painting is turned off only while the grid is resized and filled, and turned back on before
  // the plot is returned.
  p->SetSuppressPaint(true);
  p->GridMat()->Resize(3, 3);
  p->GridMat()->Fill(1.0);
  p->SetSuppressPaint(false);
  return p;
}

// Valid only for controls made by NewPaintedPlot, which every paint case pairs it with. It calls
// Paint directly through the using-declaration in TPaintedPlot3D.
void PaintPlot(TControl* C, QWidget*, const bool&) { static_cast<TPaintedPlot3D*>(C)->Paint(); }

// Adds two points before PrepareDisplay. The OnLblRequest case stops at the second label request,
// so it needs at least two points to reach that count.
TControl* NewPointDisplay(TForm* F) {
  auto* r = new TRot3D(F);
  r->SetParent(F);
  r->SetBounds(0, 0, 400, 300);
  r->AddPoint(3, 1, 2, 3);
  r->AddPoint(5, -1, 0, 2);
  r->PrepareDisplay();
  return r;
}

// One drag from (200,200) to (150,100), inside the 400 x 300 bounds, shared by every mouse-action
// case and the point display's rotation case.
void DragAcross(TControl*, QWidget* W, const bool& G) { Drag(W, G, QPoint(200, 200), QPoint(150, 100)); }

}  // namespace

// Fixed cases for mouse handlers and resizes come first; the loop below then appends cases for
// each mouse action, followed by the paint cases and a two-button case.
TEST(FreedByHandler3D, SurfacePlots) {
  std::vector<TFreedCase> cases = {
      {"surface plot: press (OnMouseDown)", NewSurfacePlot,
       [](TControl* C, const TFree3D& F) { FreeAt(C->OnMouseDown, 1, F); },
       [](TControl*, QWidget* W, const bool& G) { Press(W, G, QPoint(100, 100)); }},
      {"surface plot: move (OnMouseMove)", NewSurfacePlot,
       [](TControl* C, const TFree3D& F) { FreeAt(C->OnMouseMove, 1, F); },
       [](TControl*, QWidget* W, const bool& G) { MoveTo(W, G, QPoint(100, 100)); }},
      {"surface plot: release (OnMouseUp)", NewSurfacePlot,
       [](TControl* C, const TFree3D& F) { FreeAt(C->OnMouseUp, 1, F); },
       [](TControl*, QWidget* W, const bool& G) {
         Press(W, G, QPoint(100, 100));
         Release(W, G, QPoint(100, 100));
       }},
      {"surface plot: SetBounds (OnResize)", NewSurfacePlot,
       [](TControl* C, const TFree3D& F) { FreeAt(C->OnResize, 1, F); },
       [](TControl* C, QWidget*, const bool&) { C->SetBounds(0, 0, 420, 310); }},
      {"surface plot: parent's alignment (OnResize)", NewSurfacePlot,
       [](TControl* C, const TFree3D& F) {
         // alClient is set before the handler is armed, so the parent's SetBounds to 480 x 380
         // resizes the plot only through alignment, not through a direct call.
         C->SetAlign(TAlign::alClient);
         FreeAt(C->OnResize, 1, F);
       },
       [](TControl* C, QWidget*, const bool&) { C->Parent()->SetBounds(20, 20, 480, 380); }},
  };
  // Every mouse action: the action's event at the first step (and OnZoomPan where the
  // action zooms or pans), and the cell under the mouse reported after the step.
  using M = TMouseActMode;
  // Only maZoom and maPan set zooms to true, so only they get an OnZoomPan case here. The zoom of
  // maRotAndZoom is covered by the both-buttons case further down.
  for (const auto& [m, name, zooms] : {std::tuple<M, std::string, bool>{M::maRotate, "rotation", false},
                                       {M::maRotXOnly, "rotation about X", false},
                                       {M::maRotZOnly, "rotation about Z", false},
                                       {M::maZoom, "zoom", true},
                                       {M::maPan, "pan", true},
                                       {M::maRotAndZoom, "rotation and zoom", false}}) {
    cases.push_back({"surface plot: " + name + " (OnMouseAction)", NewSurfacePlot,
                     [m](TControl* C, const TFree3D& F) {
                       AsPlot(C)->SetMouseAction(m);
                       FreeAt(AsPlot(C)->OnMouseAction, 1, F);
                     },
                     DragAcross});
    cases.push_back({"surface plot: " + name + " step (OnMouseMoveOverPlot)", NewSurfacePlot,
                     [m](TControl* C, const TFree3D& F) {
                       AsPlot(C)->SetMouseAction(m);
                       // The count is 2 here, not 1, so the plot is freed at the second report of
                       // the cell under the mouse, after one step of the drag has already run.
                       FreeAt(AsPlot(C)->OnMouseMoveOverPlot, 2, F);
                     },
                     DragAcross});
    if (zooms)
      cases.push_back({"surface plot: " + name + " (OnZoomPan)", NewSurfacePlot,
                       [m](TControl* C, const TFree3D& F) {
                         AsPlot(C)->SetMouseAction(m);
                         FreeAt(AsPlot(C)->OnZoomPan, 1, F);
                       },
                       DragAcross});
  }
  // The paint: a cell, a tick label of a scale, the end.
  cases.push_back({"surface plot: paint, third cell (OnBeforeRenderPolygon)", NewPaintedPlot,
                   [](TControl* C, const TFree3D& F) { FreeAt(AsPlot(C)->OnBeforeRenderPolygon, 3, F); }, PaintPlot});
  // The number passed to FreeAt follows each label: 2 stops at the second tick label, 3 at the
  // third cell.
  cases.push_back({"surface plot: paint, second tick label (OnBeforeDrawScaleLabel)", NewPaintedPlot,
                   [](TControl* C, const TFree3D& F) { FreeAt(AsPlot(C)->OnBeforeDrawScaleLabel, 2, F); }, PaintPlot});
  cases.push_back({"surface plot: paint (OnDataRendered)", NewPaintedPlot,
                   [](TControl* C, const TFree3D& F) { FreeAt(AsPlot(C)->OnDataRendered, 1, F); }, PaintPlot});
  // Rotation and zoom with both buttons: the rotation paints, the zoom's OnZoomPan frees.
  cases.push_back({"surface plot: rotation and zoom, both buttons (OnZoomPan)", NewSurfacePlot,
                   [](TControl* C, const TFree3D& F) {
                     AsPlot(C)->SetMouseAction(M::maRotAndZoom);
                     FreeAt(AsPlot(C)->OnZoomPan, 1, F);
                   },
                   [](TControl*, QWidget* W, const bool& G) {
                     // Both buttons go down at the same point before any move, so the single move
                     // to (150,100) happens with both buttons held.
                     Press(W, G, QPoint(200, 200));
                     Press(W, G, QPoint(200, 200), Qt::RightButton);
                     MoveTo(W, G, QPoint(150, 100));
                   }});
  // Runs every case collected above, the fixed ones and those added per mouse action alike.
  qyrtest::RunFreedCases(cases);
}

TEST(FreedByHandler3D, PointDisplays) {
  // Copy cases reach the render events through CopyToClipboard instead of a paint call.
  auto copy = [](TControl* C, QWidget*, const bool&) { static_cast<TRot3D*>(C)->CopyToClipboard(true); };
  // Unchecked cast: every case in this test creates its control with NewPointDisplay.
  auto rot = [](TControl* C) { return static_cast<TRot3D*>(C); };
  qyrtest::RunFreedCases({
      {"point display: rotation step (OnMouseMove)", NewPointDisplay,
       [rot](TControl* C, const TFree3D& F) {
         // Sets maRotate so the drag's move after the press is a rotation step, which is what the
         // count of 2 on OnMouseMove stops at.
         rot(C)->SetMouseAction(TMouseActMode::maRotate);
         FreeAt(C->OnMouseMove, 2, F);
       },
       DragAcross},
      {"point display: SetBounds (OnResize)", NewPointDisplay,
       [](TControl* C, const TFree3D& F) { FreeAt(C->OnResize, 1, F); },
       [](TControl* C, QWidget*, const bool&) { C->SetBounds(0, 0, 420, 310); }},
      {"point display: copy (OnBeforeRenderData)", NewPointDisplay,
       [rot](TControl* C, const TFree3D& F) { FreeAt(rot(C)->OnBeforeRenderData, 1, F); }, copy},
      {"point display: copy, second point (OnLblRequest)", NewPointDisplay,
       [rot](TControl* C, const TFree3D& F) { FreeAt(rot(C)->OnLblRequest, 2, F); }, copy},
      {"point display: copy (OnDataRendered)", NewPointDisplay,
       [rot](TControl* C, const TFree3D& F) { FreeAt(rot(C)->OnDataRendered, 1, F); }, copy},
  });
}
