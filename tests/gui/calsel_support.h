// Shared helpers of the tests of the calendar, the selectors and the small controls.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

namespace calsel {

// Each test gets its own shown 520 x 420 form, and SetUp asserts that the window is exposed before
// the test body runs, so pixel reads see a painted control.
struct FormFixture : testing::Test {
  void SetUp() override {
    form = new qyr::TForm(nullptr);
    form->SetBounds(60, 60, 520, 420);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  template <class C>
  C* Add(int x, int y, int w, int h) {
    // The form is both the control's owner and its parent; the one-millisecond wait lets the event
    // loop handle the new geometry before the control is returned.
    auto* c = new C(form);
    c->SetParent(form);
    c->SetBounds(x, y, w, h);
    QTest::qWait(1);
    return c;
  }
  qyr::TForm* form = nullptr;
};

// A mouse event at client coordinates of a control (Inset: its border width).
inline void Mouse(qyr::TControl* c, QEvent::Type t, int x, int y, Qt::MouseButton b = Qt::LeftButton, int Inset = 0) {
  QPoint p(x + Inset, y + Inset);
  // A release reports no held buttons, and a move with NoButton holds nothing; a move's own button
  // is always NoButton, as Qt expects for moves.
  Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
  if (t == QEvent::MouseMove && b == Qt::NoButton) held = Qt::NoButton;
  QMouseEvent e(t, p, c->Widget()->mapToGlobal(p), t == QEvent::MouseMove ? Qt::NoButton : b, held, Qt::NoModifier);
  QApplication::sendEvent(c->Widget(), &e);
}

inline void Click(qyr::TControl* c, int x, int y, Qt::MouseButton b = Qt::LeftButton, int Inset = 0) {
  Mouse(c, QEvent::MouseButtonPress, x, y, b, Inset);
  Mouse(c, QEvent::MouseButtonRelease, x, y, b, Inset);
}

inline qyr::TColor Pixel(qyr::TControl* c, int x, int y) { return qyr::FromQRgb(c->BackingImage().pixel(x, y)); }

}  // namespace calsel
