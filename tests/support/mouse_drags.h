// A drag of the left button with Qt's simulated mouse, as a user makes it: for the tests
// that drive a control's pans, zooms and bands through real events.
#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace qyrtest {

// The press at (X0, Y0), a move there (the one that anchors a drag), a move half way, the
// move to (X1, Y1) and the release there, on W.
inline void DragLeftButton(QWidget* W, int X0, int Y0, int X1, int Y1) {
  QTest::mousePress(W, Qt::LeftButton, {}, QPoint(X0, Y0));
  QTest::mouseMove(W, QPoint(X0, Y0));
  QTest::mouseMove(W, QPoint((X0 + X1) / 2, (Y0 + Y1) / 2));
  QTest::mouseMove(W, QPoint(X1, Y1));
  QTest::mouseRelease(W, Qt::LeftButton, {}, QPoint(X1, Y1));
}

// A drag of the left button from (X0, Y0) to (X1, Y1) on W in Moves even moves after the
// one that anchors it, the events of each move (the paints it asks for) handled before the
// next, as a user's slow drag gives them.
inline void DragLeftButtonSlowly(QWidget* W, int X0, int Y0, int X1, int Y1, int Moves) {
  QTest::mousePress(W, Qt::LeftButton, {}, QPoint(X0, Y0));
  QTest::mouseMove(W, QPoint(X0, Y0));
  for (int k = 1; k <= Moves; ++k) {
    QTest::mouseMove(W, QPoint(X0 + (X1 - X0) * k / Moves, Y0 + (Y1 - Y0) * k / Moves));
    QCoreApplication::processEvents();
  }
  QTest::mouseRelease(W, Qt::LeftButton, {}, QPoint(X1, Y1));
}

}  // namespace qyrtest
