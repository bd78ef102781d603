// The table editor tests' form: an editor on a shown form, driven by simulated mouse and
// keys, with pixel checks on its backing image.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "gui/QYR_ntabed.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

namespace qyr_test {

using namespace qyr;

struct TabEd : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 600, 400);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    ed = Add();
  }
  void TearDown() override { delete form; }
  TNTabEd* Add() {
    auto* e = new TNTabEd(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 520, 300);
    e->SetFocus();
    QTest::qWait(1);
    return e;
  }
  static void Key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
  static void Type(const char* s) { QTest::keyClicks(QApplication::focusWidget(), s); }
  // Mouse events at client coordinates of the editor (border of 2 pixels).
  static void Mouse(TNTabEd* g, QEvent::Type t, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    QPoint p(x + 2, y + 2);
    Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
    QMouseEvent e(t, p, g->Widget()->mapToGlobal(p), b, held, Qt::NoModifier);
    QApplication::sendEvent(g->Widget(), &e);
  }
  static void ClickCell(TNTabEd* g, int gc, int gr, Qt::MouseButton b = Qt::LeftButton) {
    const TRect r = g->CellRect(gc, gr);
    Mouse(g, QEvent::MouseButtonPress, r.Left + 5, r.Top + 5, b);
    Mouse(g, QEvent::MouseButtonRelease, r.Left + 5, r.Top + 5, b);
  }
  // True when some pixel of the cell (grid coordinates) has colour c.
  static bool CellHasColour(TNTabEd* g, int gc, int gr, TColor c) {
    g->Repaint();
    const QImage& img = g->BackingImage();
    const TRect r = g->CellRect(gc, gr);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (FromQRgb(img.pixel(x + 2, y + 2)) == c) return true;
    return false;
  }
  TForm* form = nullptr;
  TNTabEd* ed = nullptr;
};

}  // namespace qyr_test
