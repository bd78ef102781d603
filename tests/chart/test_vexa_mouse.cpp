// The chart's mouse, driven by simulated mouse events: panning, grid panning, zoom windows,
// zoom drags, bands and their erasure, double clicks, cross-hair and label drags, the world
// position under the mouse, the screen cursor and the keys the chart claims.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <vector>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "tests/support/freed_by_handler.h"

using namespace qyr;

namespace {

// A chart whose area is 200 x 100 pixels (margins 50, 20, 20, 40) showing 0..10 on both
// axes: control pixel x is world X = (x - 50) / 20, pixel y is world Y = 10 - (y - 20) / 10.
struct Mouse : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(20, 20, 400, 300);
    v = new TVexa(form);
    v->SetParent(form);
    v->SetBounds(0, 0, 270, 160);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    v->SetRange(1, 0, 0, 10, 10);
    v->OnZoomPan = [this](TObject*) { ++zoomPans; };
    v->OnScalesRendered = [this](TObject*, TCanvas*, int32_t, int32_t) { ++paints; };
  }
  void TearDown() override { delete form; }
  static double WX(int x) { return (x - 50) / 20.0; }
  static double WY(int y) { return 10 - (y - 20) / 10.0; }
  QWidget* W() const { return v->Widget(); }
  void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(W(), b, {}, QPoint(x, y)); }
  void Release(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(W(), b, {}, QPoint(x, y)); }
  void Move(int x, int y) { QTest::mouseMove(W(), QPoint(x, y)); }
  // A left-button drag: press, the move that anchors it, the move to the end.
  void Drag(int x0, int y0, int x1, int y1) {
    v->MouseMove({}, x0, y0);  // no button: a drag still in progress ends
    Press(x0, y0);
    Move(x0, y0);
    Move(x1, y1);
  }
  QImage Shot() const { return v->BackingImage().copy(); }
  void ExpectX(double lo, double hi, int layer = 1) const {
    EXPECT_NEAR(v->GetScalePropsX(layer)->RangeLow(), lo, 1e-9);
    EXPECT_NEAR(v->GetScalePropsX(layer)->RangeHigh(), hi, 1e-9);
  }
  void ExpectY(double lo, double hi, int layer = 1) const {
    EXPECT_NEAR(v->GetScalePropsY(layer)->RangeLow(), lo, 1e-9);
    EXPECT_NEAR(v->GetScalePropsY(layer)->RangeHigh(), hi, 1e-9);
  }
  TForm* form = nullptr;
  TVexa* v = nullptr;
  int zoomPans = 0;
  int paints = 0;
};

}  // namespace

TEST_F(Mouse, PanningShiftsTheRangesByTheDragAndPaintsOncePerStep) {
  v->SetMouseAction(TMouseActMode::maPan);
  const int history = v->ZoomHistoryCount();
  Drag(100, 60, 120, 60);  // 20 pixels right of 200: one tenth of the span
  ExpectX(-1, 9);
  ExpectY(0, 10);
  EXPECT_EQ(zoomPans, 1);
  paints = 0;
  Move(120, 80);  // 20 pixels down of 100: a fifth of the span, from the start
  ExpectX(-1, 9);
  ExpectY(2, 12);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(zoomPans, 2);
  Release(120, 80);
  EXPECT_EQ(v->ZoomHistoryCount(), history);  // pans save no history
  // Only the affected layers move; horizontal and vertical panning keep the other axis.
  v->SetRange(2, 0, 0, 10, 10);
  v->SetMouseAffectsLayer(2, true);
  v->SetRange(1, 0, 0, 10, 10);
  v->SetMouseAffectsLayer(1, false);
  v->SetMouseAction(TMouseActMode::maPanHoriz);
  Drag(100, 60, 140, 80);
  ExpectX(0, 10);
  ExpectX(-2, 8, 2);
  ExpectY(0, 10, 2);
  Release(140, 80);
  v->SetMouseAction(TMouseActMode::maPanVert);
  Drag(100, 60, 140, 50);
  ExpectX(-2, 8, 2);
  ExpectY(-1, 9, 2);
  Release(140, 50);
}

TEST_F(Mouse, LogarithmicPanMultipliesTheBounds) {
  v->SetRange(1, 1, 0, 100, 10);
  v->Scale1X()->SetLogarithmic(true);
  v->SetMouseAction(TMouseActMode::maPan);
  Drag(100, 60, 200, 60);  // half the area to the right: a factor 10 down
  ExpectX(0.1, 10);
}

TEST_F(Mouse, GridPanningSnapsTheLowBoundsAndKeepsTheSpans) {
  v->SetMouseAction(TMouseActMode::maPanGrid);
  struct Case {
    int dx;
    double lo, hi;
  } cases[] = {{28, -1, 9}, {-28, 1, 11}, {50, -2, 8}};  // unsnapped -1.4, 1.4, -2.5
  for (const Case& c : cases) {
    v->SetRange(1, 0, 0, 10, 10);
    Drag(100, 60, 100 + c.dx, 60);
    ExpectX(c.lo, c.hi);
    ExpectY(0, 10);
    Release(100 + c.dx, 60);
  }
  // Logarithmic layers do not take part.
  v->SetRange(1, 0, 0, 10, 10);
  v->SetRange(1, 0, 1, 10, 100);
  v->Scale1Y()->SetLogarithmic(true);
  Drag(100, 60, 128, 60);
  ExpectX(0, 10);
}

TEST_F(Mouse, ZoomWindowsKeepOrReverseTheDirectionOfTheDrag) {
  const int history = v->ZoomHistoryCount();
  for (auto act : {TMouseActMode::maZoomWind, TMouseActMode::maZoomWindPos}) {
    SCOPED_TRACE(static_cast<int>(act));
    v->SetRange(1, 0, 0, 10, 10);
    v->SetMouseAction(act);
    zoomPans = 0;
    Press(220, 110);  // bottom right
    Move(170, 80);
    Move(120, 40);  // top left
    Release(120, 40);
    EXPECT_EQ(zoomPans, 1);
    if (act == TMouseActMode::maZoomWind) {
      ExpectX(WX(220), WX(120));  // reversed
      ExpectY(WY(110), WY(40));
    } else {
      ExpectX(WX(120), WX(220));
      ExpectY(WY(110), WY(40));
    }
  }
  EXPECT_EQ(v->ZoomHistoryCount(), history);
  // A window without width or height changes and fires nothing and leaves no trace.
  v->SetRange(1, 0, 0, 10, 10);
  v->SetMouseAction(TMouseActMode::maZoomWind);
  zoomPans = 0;
  for (auto end : {QPoint(100, 90), QPoint(180, 50)}) {
    const QImage before = Shot();
    Press(100, 50);
    Move(end.x(), end.y());
    EXPECT_NE(Shot(), before);
    Release(end.x(), end.y());
    EXPECT_EQ(Shot(), before);
    ExpectX(0, 10);
    ExpectY(0, 10);
    EXPECT_EQ(zoomPans, 0);
  }
  // A press outside the chart area starts no window.
  Press(10, 10);
  Move(100, 100);
  Release(100, 100);
  ExpectX(0, 10);
}

TEST_F(Mouse, IsometricZoomWindowStaysSquare) {
  v->SetIsometric(true);
  v->SetMouseAction(TMouseActMode::maZoomWind);
  const QImage before = Shot();
  Press(100, 40);
  Move(160, 50);  // 60 to the right, 10 down: the band is 60 x 60
  const QImage band = Shot();
  EXPECT_NE(band.pixel(130, 100), before.pixel(130, 100));
  EXPECT_EQ(band.pixel(130, 50), before.pixel(130, 50));
  Release(160, 50);
  const double sx = v->Scale1X()->RangeHigh() - v->Scale1X()->RangeLow();
  const double sy = v->Scale1Y()->RangeHigh() - v->Scale1Y()->RangeLow();
  EXPECT_NEAR(sx, 60 / 20.0, 1e-9);
  EXPECT_LT(sy, 0);  // drawn downwards: the Y axis is reversed
}

TEST_F(Mouse, BandsEndedWithoutActionLeaveNoTrace) {
  v->SetMouseAction(TMouseActMode::maRubberBand);
  int bands = 0;
  v->OnRubberBand = [&](TObject*, int32_t, double, double, double, double) { ++bands; };
  for (auto act : {TMouseActMode::maRubberBand, TMouseActMode::maZoomWind, TMouseActMode::maSelectRect}) {
    v->SetMouseAction(act);
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(act) << " button " << b);
      const QImage before = Shot();
      Press(80, 40);
      Move(150, 90);
      Move(200, 100);
      EXPECT_NE(Shot(), before);
      Press(200, 100, b);
      Release(200, 100, b);
      EXPECT_EQ(Shot(), before);
      Release(200, 100);  // the band has ended already
      EXPECT_EQ(Shot(), before);
    }
  }
  EXPECT_EQ(bands, 0);
  EXPECT_EQ(zoomPans, 0);
  ExpectX(0, 10);
  // With painting suppressed, a finished rubber band is erased all the same.
  v->SetMouseAction(TMouseActMode::maRubberBand);
  v->SetSuppressPaint(true);
  const QImage before = Shot();
  Press(80, 40);
  Move(200, 100);
  Release(200, 100);
  EXPECT_EQ(bands, 1);
  EXPECT_EQ(Shot(), before);
  v->SetSuppressPaint(false);
}

// The chart painted anew while a band is shown (a program adding data as the user drags, a
// repaint of the window): the band stays on the new picture, follows the mouse and goes
// without a trace, whichever way the band ends.
TEST_F(Mouse, BandsOutlastPaintsDuringTheDrag) {
  enum class TPaintKind { Repaint, Redraw, EventLoop };
  // How each band ends: with the release (a band without area for the zoom window, which
  // zooms nothing) or with another button.
  for (auto act : {TMouseActMode::maRubberBand, TMouseActMode::maZoomWind, TMouseActMode::maSelectRect})
    for (TPaintKind kind : {TPaintKind::Repaint, TPaintKind::Redraw, TPaintKind::EventLoop})
      for (bool cancel : {false, true}) {
        SCOPED_TRACE(testing::Message() << "action " << static_cast<int>(act) << " paint " << static_cast<int>(kind)
                                        << (cancel ? " cancelled" : " released"));
        v->SetMouseAction(act);
        v->SetAutoRedraw(kind == TPaintKind::Redraw);
        v->MouseMove({}, 80, 40);
        Press(80, 40);
        Move(80, 40);
        Move(150, 90);
        v->SetDataColor(clRed);
        v->AddMark(2 + zoomPans % 5, 5, 4);  // a new picture under the band
        switch (kind) {
          case TPaintKind::Repaint: v->Repaint(); break;
          case TPaintKind::Redraw: v->Redraw(); break;
          case TPaintKind::EventLoop:
            v->Invalidate();
            QApplication::processEvents();
            break;
        }
        const int endY = act == TMouseActMode::maZoomWind && !cancel ? 40 : 100;
        Move(200, endY);
        const QImage during = Shot();
        if (cancel) {
          Press(200, endY, Qt::RightButton);
          Release(200, endY, Qt::RightButton);
        }
        Release(200, endY);
        const QImage after = Shot();
        v->Repaint();
        EXPECT_NE(during, Shot());  // the band was on the picture
        EXPECT_EQ(after, Shot());   // and nothing of it is left
      }
  ExpectX(0, 10);
  ExpectY(0, 10);
}

TEST_F(Mouse, RubberBandAndSelectionReportEveryAffectedLayer) {
  v->SetRange(2, 10, 0, 0, 100);  // layer 2 has a reversed X axis
  v->SetMouseAffectsLayer(2, true);
  struct Report {
    int layer;
    double lx, ly, hx, hy;
  };
  std::vector<Report> got;
  auto rec = [&](TObject* s, int32_t l, double a, double b, double c, double d) {
    EXPECT_EQ(s, v);
    got.push_back({l, a, b, c, d});
  };
  v->OnRubberBand = rec;
  v->OnSelectRect = rec;
  v->SetMouseAction(TMouseActMode::maRubberBand);
  Press(210, 100);
  Move(90, 30);
  Release(90, 30);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].layer, 1);
  EXPECT_DOUBLE_EQ(got[0].lx, WX(210));  // in the order drawn
  EXPECT_DOUBLE_EQ(got[0].hx, WX(90));
  EXPECT_DOUBLE_EQ(got[0].ly, WY(100));
  EXPECT_DOUBLE_EQ(got[0].hy, WY(30));
  EXPECT_EQ(zoomPans, 1);
  got.clear();
  v->SetMouseAction(TMouseActMode::maSelectRect);
  Press(210, 100);
  Move(90, 30);
  Release(90, 30);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_LT(got[0].lx, got[0].hx);  // ordered like the axes
  EXPECT_LT(got[0].ly, got[0].hy);
  EXPECT_EQ(got[1].layer, 2);
  EXPECT_GT(got[1].lx, got[1].hx);
  EXPECT_LT(got[1].ly, got[1].hy);
  ExpectX(0, 10);  // nothing zoomed
}

TEST_F(Mouse, DoubleClickStartsNoBand) {
  v->SetMouseAction(TMouseActMode::maZoomWind);
  int dbl = 0, downs = 0;
  v->OnDblClick = [&](TObject*) { ++dbl; };
  v->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
  Press(100, 50);
  Release(100, 50);
  const QImage before = Shot();
  QTest::mouseDClick(W(), Qt::LeftButton, {}, QPoint(100, 50));
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(downs, 1);  // the press of the double click is swallowed
  Move(180, 100);
  EXPECT_EQ(Shot(), before);
  Release(180, 100);
  ExpectX(0, 10);
  EXPECT_EQ(zoomPans, 0);
}

TEST_F(Mouse, ZoomDragScalesTheSpansAroundTheCentre) {
  v->SetMouseAction(TMouseActMode::maZoomDrag);
  Drag(100, 60, 127, 76);  // gx = 1 - 27/270 = 0.9, gy = 1 + 16/160 = 1.1
  ExpectX(0.5, 9.5);
  ExpectY(-0.5, 10.5);
  EXPECT_EQ(zoomPans, 1);
  Release(127, 76);
  v->SetRange(1, 0, 0, 10, 10);
  v->SetIsometric(true);
  const double ylo = v->Scale1Y()->RangeLow(), yhi = v->Scale1Y()->RangeHigh();
  Drag(100, 60, 127, 100);  // isometric: Y follows X
  ExpectX(0.5, 9.5);
  EXPECT_NEAR(v->Scale1Y()->RangeHigh() - v->Scale1Y()->RangeLow(), (yhi - ylo) * 0.9, 1e-9);
}

TEST_F(Mouse, CrossHairDragTakesTheNearestAndDefaultsToTheFirst) {
  v->SetMouseAction(TMouseActMode::maDragCrossH);
  std::vector<TCrossHair*> moved;
  v->OnCrossHairMove = [&](TObject*, TCrossHair* c) { moved.push_back(c); };
  // None visible: number 1 moves to the mouse.
  Drag(100, 60, 150, 70);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], v->CrossHair1());
  EXPECT_DOUBLE_EQ(v->CrossHair1()->PosX(), WX(150));
  EXPECT_DOUBLE_EQ(v->CrossHair1()->PosY(), WY(70));
  Release(150, 70);
  // A horizontal hair near the mouse's y wins over a vertical one far in x.
  v->CrossHair1()->SetCrossHMode(TCrossHMode::chVert);
  v->CrossHair1()->SetPos(1, 1);  // x pixel 70
  v->CrossHair3()->SetCrossHMode(TCrossHMode::chHoriz);
  v->CrossHair3()->SetCrossHLayer(1);
  v->CrossHair3()->SetPos(5, 5);  // y pixel 70
  moved.clear();
  paints = 0;
  Drag(200, 72, 210, 100);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], v->CrossHair3());
  EXPECT_DOUBLE_EQ(v->CrossHair3()->PosY(), WY(100));
  EXPECT_EQ(paints, 1);
  EXPECT_DOUBLE_EQ(v->CrossHair1()->PosX(), 1);
}

TEST_F(Mouse, LabelDragFollowsTheAttachment) {
  v->SetMouseAction(TMouseActMode::maDragLabel);
  const int a = v->AddTextLabel(2, 2, clBlack, "data", 0);  // attached to data: pixel (90, 100)
  const int b = v->AddTextLabel(200, 40, clBlack, "screen", 0);
  v->TextLabel(b)->SetTxtLblScreenPos(TTxtLblAttachMode::tlamNone);
  TTextLabel* got = nullptr;
  v->OnTextLabelMove = [&](TObject*, TTextLabel* l) { got = l; };
  Drag(195, 45, 180, 50);
  EXPECT_EQ(got, v->TextLabel(b));
  EXPECT_EQ(v->TextLabel(b)->PosX(), 180);
  EXPECT_EQ(v->TextLabel(b)->PosY(), 50);
  Release(180, 50);
  Drag(95, 95, 110, 80);
  EXPECT_EQ(got, v->TextLabel(a));
  EXPECT_DOUBLE_EQ(v->TextLabel(a)->PosX(), WX(110));
  EXPECT_DOUBLE_EQ(v->TextLabel(a)->PosY(), WY(80));
}

TEST_F(Mouse, MousePositionInWorldUnitsAndItsEvent) {
  struct Seen {
    bool in;
    double x, y;
  };
  std::vector<Seen> seen;
  v->OnMouseMoveInChart = [&](TObject*, bool in, TShiftState, double x, double y) { seen.push_back({in, x, y}); };
  v->SetActiveLayer(2);
  v->SetRange(2, 100, 0, 300, 1);
  Press(150, 70);
  Move(150, 70);
  Move(10, 10);  // outside the chart area
  Release(10, 10);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(seen[0].in);
  EXPECT_DOUBLE_EQ(seen[0].x, 100 + (150 - 50) * 1.0);
  EXPECT_DOUBLE_EQ(seen[0].y, 0.5);
  EXPECT_FALSE(seen[1].in);
  EXPECT_DOUBLE_EQ(v->GetMousePosX(), 200);  // kept from the last move inside
  EXPECT_DOUBLE_EQ(v->GetMousePosY(), 0.5);
}

TEST_F(Mouse, CursorFollowsTheActionAndIsGivenBackOnLeaving) {
  // Fixed (the default): the default cursor whatever the action.
  v->SetMouseAction(TMouseActMode::maPan);
  v->MouseMove({}, 100, 60);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  v->SetMouseCursorFixed(false);
  struct Case {
    TMouseActMode act;
    TCursor cursor;
  } cases[] = {{TMouseActMode::maNone, crCross},        {TMouseActMode::maPan, crVexaHand},
               {TMouseActMode::maPanGrid, crVexaHand},  {TMouseActMode::maZoomWind, crVexaZoomWin},
               {TMouseActMode::maZoomDrag, crVexaZoomDrag}, {TMouseActMode::maZoomWindPos, crVexaZoomPos},
               {TMouseActMode::maSelectRect, crDefault}};
  for (const Case& c : cases) {
    v->SetMouseAction(c.act);
    v->MouseMove({}, 100, 60);
    EXPECT_EQ(Screen()->Cursor(), c.cursor) << static_cast<int>(c.act);
  }
  v->SetMouseAction(TMouseActMode::maPan);
  v->MouseMove({}, 100, 60);
  v->MouseMove({}, 10, 10);  // outside the chart area
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  // Leaving the control gives the screen its default cursor back.
  v->MouseMove({}, 100, 60);
  ASSERT_EQ(Screen()->Cursor(), crVexaHand);
  int leaves = 0;
  v->OnMouseLeave = [&](TObject*) { ++leaves; };
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(W(), &leave);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  EXPECT_EQ(leaves, 1);
  // ... and so does destroying it.
  v->MouseMove({}, 100, 60);
  ASSERT_EQ(Screen()->Cursor(), crVexaHand);
  delete v;
  v = nullptr;
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  // A cursor the program set meanwhile stays.
  v = new TVexa(form);
  v->SetParent(form);
  v->SetBounds(0, 0, 270, 160);
  v->SetMouseCursorFixed(false);
  v->SetMouseAction(TMouseActMode::maZoomWind);
  v->MouseMove({}, 100, 60);
  Screen()->SetCursor(crHourGlass);
  v->MouseLeave();
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  Screen()->SetCursor(crDefault);
}

TEST_F(Mouse, FocusedChartGetsArrowsAndTab) {
  auto* other = new TButton(form);
  other->SetParent(form);
  other->SetBounds(300, 10, 60, 24);
  other->SetTabStop(true);
  v->SetTabStop(true);
  form->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  v->SetFocus();
  QTest::qWait(5);
  ASSERT_TRUE(v->Focused());
  std::vector<Word> keys;
  bool keepTab = true;
  v->OnKeyDown = [&](TObject*, Word& k, TShiftState) {
    keys.push_back(k);
    if (k == VK_TAB && keepTab) k = 0;
  };
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab}) {
    QTest::keyClick(QApplication::focusWidget(), k);
    QTest::qWait(5);
  }
  EXPECT_EQ(keys, (std::vector<Word>{VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_TAB}));
  EXPECT_TRUE(v->Focused());  // the handler kept the Tab
  EXPECT_EQ(v->GetDlgCode(), 3u);
  // A Tab the handler leaves moves the focus on, Shift+Tab back (the chart held it).
  keepTab = false;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(other->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(v->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(other->Focused());
}

// A zoom window whose OnZoomPan throws: the chart takes the new ranges and shows them (a
// line at Y = 5 moves to the row the new range puts it on), and the exception reaches the
// application once.
TEST_F(Mouse, ThrowingZoomPanLeavesTheNewPicture) {
  v->SetDataColor(clRed);
  v->AddLine(0, 5, 10, 5);
  v->Redraw();
  // Y = 5 on a range lo..hi lies on row 20 + (hi - 5) / (hi - lo) * 100.
  auto row = [](double lo, double hi) { return static_cast<int>(std::lround(20 + (hi - 5) / (hi - lo) * 100)); };
  const int x = 150;
  ASSERT_EQ(Shot().pixelColor(x, row(0, 10)), QColor(Qt::red));
  const qyrtest::TReportedErrors reported("zoom refused");
  qyrtest::ThrowFrom(v->OnZoomPan, zoomPans, "zoom refused");
  v->SetMouseAction(TMouseActMode::maZoomWindPos);
  // A window from (70, 40) to (230, 90): Y from 8 down to 3.
  Press(70, 40);
  Move(150, 60);
  Move(230, 90);
  Release(230, 90);
  EXPECT_EQ(zoomPans, 1);
  EXPECT_EQ(reported.Count(), 1);
  ExpectY(3, 8);
  EXPECT_EQ(Shot().pixelColor(x, row(3, 8)), QColor(Qt::red));
  EXPECT_NE(Shot().pixelColor(x, row(0, 10)), QColor(Qt::red));
  // The chart goes on working: the next window paints as well.
  v->OnZoomPan = nullptr;
  Press(60, 30);
  Move(150, 60);
  Move(240, 110);
  Release(240, 110);
  EXPECT_EQ(reported.Count(), 1);
  ExpectY(3.5, 7.5);
}
