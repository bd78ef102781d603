// The map's mouse: panning, zoom rectangle, zoom drag, rubber band, selection rectangle
// and the modal mouse box, driven by simulated mouse events.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

#include "geo/QYR_geomap.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

struct MouseFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(30, 30, 520, 420);
    map = new TGeoMap(form);
    map->SetParent(form);
    map->SetBounds(0, 0, 500, 400);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    TBitmap b(2000, 2000);
    b.SetPixelFormat(TPixelFormat::pf24bit);
    b.Canvas()->Brush()->SetColor(clGreen);
    b.Canvas()->FillRect(TRect(0, 0, 2000, 2000));
    map->SetMapBitMap(&b);
    map->OnZoomPan = [this](TObject*) { ++zoomPans; };
  }
  void TearDown() override { delete form; }
  QWidget* W() const { return map->Widget(); }
  void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    QTest::mousePress(W(), b, m, QPoint(x, y));
  }
  void Release(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(W(), b, {}, QPoint(x, y)); }
  void Move(int x, int y) { QTest::mouseMove(W(), QPoint(x, y)); }
  QImage Shot() const { return map->BackingImage().copy(); }
  TForm* form = nullptr;
  TGeoMap* map = nullptr;
  int zoomPans = 0;
};

}  // namespace

TEST_F(MouseFixture, PanningMovesTheViewByTheDragOverTheMagnification) {
  map->SetMagnification(2.0);
  map->SetTopLeft(TPoint{100, 100});
  Press(200, 200);
  Move(200, 200);  // the first move with the button down anchors the drag
  Move(160, 200);
  EXPECT_EQ(map->TopLeft(), (TPoint{120, 100}));
  EXPECT_EQ(zoomPans, 1);
  Release(160, 200);
  // The release stores the view in the zoom history.
  EXPECT_EQ(map->GetZoomStackEntry(0).Left, 120);
  EXPECT_EQ(map->LastClickPosX(), 100 + 100);
  EXPECT_EQ(map->LastMousePosX(), 80 + 100);
  // Confined to the image: the right edge cannot be dragged into the window.
  map->SetTopLeft(TPoint{1700, 100});
  Move(300, 200);  // no button: the drag ends
  Press(300, 200);
  Move(300, 200);
  Move(100, 200);
  EXPECT_EQ(map->TopLeft().X, 2000 - 250);
  Release(100, 200);
  // Horizontal panning leaves the rows alone.
  map->SetMouseAction(TMouseActMode::maPanHoriz);
  map->SetTopLeft(TPoint{1000, 100});
  Move(100, 100);
  Press(100, 100);
  Move(100, 100);
  Move(80, 60);
  EXPECT_EQ(map->TopLeft(), (TPoint{1010, 100}));
  Release(80, 60);
}

TEST_F(MouseFixture, ClickWithoutMoveStoresTheUnchangedView) {
  map->SetTopLeft(TPoint{10, 20});
  Press(50, 50);
  Release(50, 50);
  const TgmZoomStackEntry e = map->GetZoomStackEntry(0);
  EXPECT_EQ(e.Left, 10);
  EXPECT_EQ(e.Top, 20);
  EXPECT_DOUBLE_EQ(e.MagF, 1.0);
  EXPECT_EQ(zoomPans, 0);
}

TEST_F(MouseFixture, ZoomRectangleAndItsCancellation) {
  map->SetMouseAction(TMouseActMode::maZoomWind);
  const QImage before = Shot();
  // Drawn and cancelled with the right button: the picture is as before.
  Press(100, 100);
  EXPECT_EQ(map->ZoomState(), TZoomState::zsDrawWin);
  Move(300, 200);
  EXPECT_NE(Shot(), before);
  Press(300, 200, Qt::RightButton);
  Release(300, 200, Qt::RightButton);
  EXPECT_EQ(map->ZoomState(), TZoomState::zsNormal);
  EXPECT_EQ(Shot(), before);
  Release(300, 200);
  EXPECT_DOUBLE_EQ(map->Magnification(), 1.0);
  // 200 x 100 pixels in 500 x 400: the width decides.
  Press(100, 100);
  Move(300, 200);
  Release(300, 200);
  EXPECT_DOUBLE_EQ(map->Magnification(), 2.5);
  EXPECT_EQ(map->TopLeft(), (TPoint{100, 70}));
  EXPECT_EQ(zoomPans, 1);
  // A rectangle without width changes nothing and leaves no trace.
  const QImage now = Shot();
  Press(50, 50);
  Move(50, 150);
  Release(50, 150);
  EXPECT_DOUBLE_EQ(map->Magnification(), 2.5);
  EXPECT_EQ(Shot(), now);
}

TEST_F(MouseFixture, ZoomDragUpwardsEnlarges) {
  map->SetMouseAction(TMouseActMode::maZoomDrag);
  Press(250, 300);
  Move(250, 300);
  Move(250, 200);
  EXPECT_DOUBLE_EQ(map->Magnification(), 1.25);
  // The centre stays: 250 - Round(250 / 1.25) = 50, 200 - Round(200 / 1.25) = 40.
  EXPECT_EQ(map->TopLeft(), (TPoint{50, 40}));
  Move(250, 0);  // 300 up from the anchor again: x 1.75, but never beyond 10
  EXPECT_DOUBLE_EQ(map->Magnification(), 1.25 * 1.75);
  for (int i = 0; i < 10; ++i) Move(250, 0);
  EXPECT_DOUBLE_EQ(map->Magnification(), 10.0);
  Release(250, 0);
}

TEST_F(MouseFixture, SelectionReportsPixelsUncalibratedAndPositionsCalibrated) {
  map->SetMouseAction(TMouseActMode::maSelectRect);
  std::vector<std::vector<double>> reports;
  std::vector<TPoint> begins;
  map->OnSelectRect = [&](TObject*, int32_t Layer, double LoX, double LoY, double HiX, double HiY) {
    reports.push_back({static_cast<double>(Layer), LoX, LoY, HiX, HiY});
  };
  map->OnBeginRubberBand = [&](TObject*, TPoint P) { begins.push_back(P); };
  const QImage before = Shot();
  Press(150, 160);
  Move(50, 60);
  EXPECT_NE(Shot(), before);
  Release(50, 60);
  EXPECT_EQ(Shot(), before);
  ASSERT_EQ(reports.size(), 1u);
  // Not sorted: anchor first.
  EXPECT_EQ(reports[0], (std::vector<double>{0, 150, 160, 50, 60}));
  EXPECT_EQ(begins, (std::vector<TPoint>{{150, 160}}));
  // On a calibrated map the corners are positions.
  map->CreateEmptyMapInMemory(40.0, 10.0, 41.0, 11.0, 1, 1, 500, 400, false, nullptr);
  Press(100, 100);
  Move(300, 200);
  Release(300, 200);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1][0], 1.0);
  EXPECT_NEAR(reports[1][1], 10.0 + 100 / 500.0, 1e-9);
  EXPECT_NEAR(reports[1][2], 41.0 - 100 / 400.0, 1e-9);
  EXPECT_NEAR(reports[1][3], 10.0 + 300 / 500.0, 1e-9);
  EXPECT_NEAR(reports[1][4], 41.0 - 200 / 400.0, 1e-9);
}

TEST_F(MouseFixture, RubberBandBeginsEndsAndContinues) {
  map->SetMouseAction(TMouseActMode::maRubberBand);
  std::vector<std::string> ev;
  auto rec = [&](const char* what) {
    return [&ev, what](TObject*, TPoint P) { ev.push_back(what + std::to_string(P.X)); };
  };
  map->OnBeginRubberBand = rec("begin");
  map->OnContinueRubberBand = rec("cont");
  map->OnEndRubberBand = rec("end");
  const QImage before = Shot();
  Press(10, 10);
  Release(10, 10);
  Move(100, 50);
  EXPECT_NE(Shot(), before);
  Press(100, 50);  // ends: the line goes
  Release(100, 50);
  EXPECT_EQ(Shot(), before);
  Press(20, 20);
  Release(20, 20);
  Move(60, 20);
  Press(60, 20, Qt::LeftButton, Qt::ControlModifier);  // continues from (60, 20)
  QTest::mouseRelease(W(), Qt::LeftButton, Qt::ControlModifier, QPoint(60, 20));
  Move(60, 80);
  const QImage two = Shot();
  // The first piece stays, the second runs from the new anchor.
  EXPECT_NE(two.pixel(40, 20), before.pixel(40, 20));
  EXPECT_NE(two.pixel(60, 50), before.pixel(60, 50));
  EXPECT_EQ(ev, (std::vector<std::string>{"begin10", "end100", "begin20", "cont60"}));
}

// The map painted anew while a figure is on screen (a program changing the map as the user
// drags, a repaint of the window): the figure stays on the new picture, follows the mouse
// and goes without a trace when it ends.
TEST_F(MouseFixture, FiguresOutlastPaintsDuringTheDrag) {
  enum class TEnd { Release, RightButton, Click };
  struct TCase {
    TMouseActMode Action;
    TEnd End;
  };
  for (const TCase& c : {TCase{TMouseActMode::maZoomWind, TEnd::RightButton},
                         TCase{TMouseActMode::maZoomWind, TEnd::Release},  // a rectangle without width
                         TCase{TMouseActMode::maSelectRect, TEnd::Release},
                         TCase{TMouseActMode::maRubberBand, TEnd::Click}}) {
    SCOPED_TRACE(static_cast<int>(c.Action));
    map->SetMouseAction(c.Action);
    Press(100, 100);
    if (c.Action == TMouseActMode::maRubberBand) Release(100, 100);
    Move(250, 180);
    map->Repaint();  // a new picture under the figure
    const int x = c.End == TEnd::Release && c.Action == TMouseActMode::maZoomWind ? 100 : 300;
    Move(x, 200);
    const QImage during = Shot();
    switch (c.End) {
      case TEnd::RightButton:
        Press(x, 200, Qt::RightButton);
        Release(x, 200, Qt::RightButton);
        Release(x, 200);
        break;
      case TEnd::Release: Release(x, 200); break;
      case TEnd::Click:
        Press(x, 200);
        Release(x, 200);
        break;
    }
    const QImage after = Shot();
    map->Repaint();
    if (x != 100) EXPECT_NE(during, Shot());  // the figure was on the picture (one without width draws nothing)
    EXPECT_EQ(after, Shot());                 // and nothing of it is left
  }
  EXPECT_DOUBLE_EQ(map->Magnification(), 1.0);
  // The modal mouse box likewise.
  const QImage before = Shot();
  int32_t x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  QTimer::singleShot(0, [this] {
    Press(300, 250);
    Move(200, 150);
    map->Repaint();
    Move(120, 80);
    Release(120, 80);
  });
  EXPECT_TRUE(map->MouseBox(x1, y1, x2, y2));
  EXPECT_EQ(Shot(), before);
}

TEST_F(MouseFixture, MouseBoxFinishedCancelledAbortedAndDestroyed) {
  map->SetMouseAction(TMouseActMode::maPanVert);
  const QImage before = Shot();
  int32_t x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  // The user presses at (300, 250), drags to (120, 80) and releases.
  QTimer::singleShot(0, [this] {
    Press(300, 250);
    Move(200, 150);
    Move(120, 80);
    Release(120, 80);
  });
  EXPECT_TRUE(map->MouseBox(x1, y1, x2, y2));
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{120, 80, 300, 250}));
  EXPECT_EQ(map->MouseAction(), TMouseActMode::maPanVert);
  EXPECT_EQ(map->MouseBoxState(), TMouseBoxState::msNormal);
  EXPECT_EQ(Shot(), before);
  // The right button cancels.
  QTimer::singleShot(0, [this] {
    Press(300, 250);
    Move(200, 150);
    Release(200, 150, Qt::RightButton);
  });
  EXPECT_FALSE(map->MouseBox(x1, y1, x2, y2));
  EXPECT_EQ(map->MouseAction(), TMouseActMode::maPanVert);
  EXPECT_EQ(Shot(), before);
  // MouseBoxAbort while the box is being drawn.
  QTimer::singleShot(0, [this] {
    Press(300, 250);
    Move(200, 150);
    map->MouseBoxAbort();
  });
  EXPECT_FALSE(map->MouseBox(x1, y1, x2, y2));
  EXPECT_EQ(Shot(), before);
  Release(200, 150);
  // The control destroyed while the box waits: False, and nothing of it is touched.
  TGeoMap* doomed = map;
  map = nullptr;
  QTimer::singleShot(0, [doomed] { delete doomed; });
  EXPECT_FALSE(doomed->MouseBox(x1, y1, x2, y2));
}
