// A numeric field, a chart and a drawing control in a Qt main window's layout beside a
// Qt push button, as an ordinary Qt program builds its window; the roles screen readers
// see.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <typeinfo>

#include "chart/QYR_vexa.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumIO_2.h"
#include "gui/QYR_onoffbut.h"
#include "gui/QYR_replist.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

// A drawing control: a yellow band across the top half of a blue field, whatever its
// size.
class TBand : public TCustomControl {
 public:
  explicit TBand(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 200, 60); }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clBlue);
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(clYellow);
    Canvas()->FillRect(Rect(0, 0, ClientWidth(), ClientHeight() / 2));
  }
};

TColor PixelOf(TControl* C, int X, int Y) { return FromQRgb(C->Widget()->grab().toImage().pixel(X, Y)); }

}  // namespace

TEST(QtWindow, FieldChartAndDrawingLiveInAQtLayout) {
  QMainWindow win;
  auto* central = new QWidget;
  auto* lay = new QVBoxLayout(central);
  auto* push = new QPushButton("Compute");
  lay->addWidget(push);
  auto* field = new TNumIO(nullptr);
  field->SetName("Field1");
  field->SetValue(2.5);
  lay->addWidget(field->Widget());
  auto* chart = new TVexa(nullptr);
  chart->SetChartColor(clLime);
  chart->SetGridStyle(GridStyleType::gsNone);
  lay->addWidget(chart->Widget());
  auto* band = new TBand(nullptr);
  lay->addWidget(band->Widget());
  int chartResizes = 0;
  chart->OnResize = [&](TObject*) { ++chartResizes; };
  win.setCentralWidget(central);
  win.resize(520, 600);
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  win.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
  EXPECT_EQ(win.findChild<QWidget*>("Field1"), field->Widget());

  for (QSize size : {QSize(520, 600), QSize(700, 760)}) {
    SCOPED_TRACE(size.width());
    win.resize(size);
    QApplication::processEvents();
    for (TControl* c : {static_cast<TControl*>(field), static_cast<TControl*>(chart), static_cast<TControl*>(band)}) {
      EXPECT_EQ(c->Width(), c->Widget()->width());
      EXPECT_EQ(c->Height(), c->Widget()->height());
      EXPECT_EQ(c->Width(), central->width() - lay->contentsMargins().left() - lay->contentsMargins().right());
    }
    // The field keeps its one-line height; the chart and the drawing share the rest.
    EXPECT_EQ(field->Height(), 21);
    EXPECT_GT(chart->Height(), 100);
    EXPECT_GT(band->Height(), 60);
    EXPECT_EQ(PixelOf(chart, chart->MarginLeft() + 4, chart->MarginTop() + 4), clLime);
    EXPECT_EQ(PixelOf(band, band->Width() - 2, 2), clYellow);
    EXPECT_EQ(PixelOf(band, 2, band->Height() - 2), clBlue);
  }
  EXPECT_GE(chartResizes, 2);
  EXPECT_EQ(field->Value(), 2.5);

  push->setFocus();
  QTest::keyClick(push, Qt::Key_Tab);
  EXPECT_TRUE(field->Focused());
  // The keys typed then go to the field.
  std::string typed;
  field->OnKeyPress = [&](TObject*, char& Key) { typed += Key; };
  QTest::keyClicks(QApplication::focusWidget(), "7");
  EXPECT_EQ(typed, "7");
  // A chart the program makes a tab stop: Tab goes on to it, it shows the focus and
  // passes Tab on (it kept it); Shift+Tab comes back.
  chart->SetTabStop(true);
  const TRect frame = chart->FocusFrame();
  const TColor unfocused = PixelOf(chart, frame.Left, frame.Top + 10);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(chart->Focused());
  EXPECT_EQ(PixelOf(chart, frame.Left, frame.Top + 10), TColor(0xFFFFFF ^ unfocused));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(push->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(chart->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(field->Focused());
  EXPECT_EQ(PixelOf(chart, frame.Left, frame.Top + 10), unfocused);

  delete field;
  delete chart;
  delete band;
}

TEST(QtWindow, ScreenReadersSeeWhatEachControlIs) {
  TForm form(nullptr);
  struct Case {
    TControl* Control;
    QAccessible::Role Role;
  };
  auto put = [&](TControl* c) {
    c->SetParent(&form);
    return c;
  };
  const Case cases[] = {
      {put(new TNumIO(&form)), QAccessible::EditableText}, {put(new TNumIO2(&form)), QAccessible::EditableText},
      {put(new TReportListView(&form)), QAccessible::List}, {put(new TOnOffBut(&form)), QAccessible::Button},
      {put(new TVexa(&form)), QAccessible::Graphic},
  };
  for (const Case& k : cases) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(k.Control->Widget());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), k.Role) << typeid(*k.Control).name();
  }
}
