// Controls freed from their own handlers: each case builds a control, assigns one of its
// events a handler that frees the control, and drives the event as Qt delivers it (or
// through the program's call that raises it).  The routine that raised the event must
// stop there: the sanitizer build reports any later touch of the freed control, and every
// case checks that its handler ran, and ran once.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Rollback.h"

namespace qyrtest {

struct TFreedCase {
  std::string Name;
  // Makes the control with Form as its owner, and as its parent unless it is to stay
  // without a window (then it paints straight into its own pictures).
  std::function<qyr::TControl*(qyr::TForm* Form)> Make;
  // Assigns the event under test a handler that calls Free.
  std::function<void(qyr::TControl* C, const std::function<void()>& Free)> Arm;
  // Raises the event: Widget is the control's widget, taken before; Freed turns true once
  // the handler ran, and a drive of several steps stops then.
  std::function<void(qyr::TControl* C, QWidget* Widget, const bool& Freed)> Drive;
  // Focuses the control first (keys).
  bool Focused = false;
};

// Releases the buttons a case left held (its control freed before the release): Qt keeps
// the mouse grabbed for the pressed widget until then.
inline void ReleaseHeldButtons(QWidget* Form) {
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
    if (QTestPrivate::qtestMouseButtons & b) QTest::mouseRelease(Form, b, {}, QPoint(455, 355));
}

// Runs every case on one form, shown and active.
inline void RunFreedCases(const std::vector<TFreedCase>& Cases) {
  qyr::TForm form(nullptr);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  form.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  for (const TFreedCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // No button held from a case that ended in a drag, and no press the next one could
    // complete to a double click.
    ReleaseHeldButtons(form.Widget());
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    QCursor::setPos(0, 0);
    form.SetBounds(20, 20, 460, 360);
    // The pointer away from where the case will press or move it (Qt delivers no move to
    // the point it is at).
    QTest::mouseMove(form.Widget(), QPoint(455, 355));
    qyr::TControl* ctrl = c.Make(&form);
    QCoreApplication::processEvents();
    if (c.Focused) {
      if (auto* w = dynamic_cast<qyr::TWinControl*>(ctrl)) w->SetFocus();
      QCoreApplication::processEvents();
    }
    bool freed = false;
    int calls = 0;
    c.Arm(ctrl, [&] {
      ++calls;
      if (freed) return;
      freed = true;
      delete ctrl;
    });
    c.Drive(ctrl, ctrl->Widget(), freed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(freed) << "the handler never ran";
    EXPECT_EQ(calls, freed ? 1 : 0);
    if (!freed) delete ctrl;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ReleaseHeldButtons(form.Widget());
}

// Sets Event to a handler that frees the control at its N-th call (the events before it
// pass).  The count is shared: the control calls its handlers through copies.
template <class TEvent>
void FreeAt(TEvent& Event, int N, const std::function<void()>& Free) {
  Event = [N, Free, n = std::make_shared<int>(0)](auto&&...) {
    if (++*n == N) Free();
  };
}

// Sets Event to a handler that counts its calls and throws std::runtime_error(Message).
template <class TEvent>
void ThrowFrom(TEvent& Event, int& Calls, const char* Message) {
  Event = [&Calls, Message](auto&&...) {
    ++Calls;
    throw std::runtime_error(Message);
  };
}

// Counts the exceptions that reach the application (from a handler that Qt's event called)
// while it lives; each must say Message.
class TReportedErrors {
 public:
  explicit TReportedErrors(std::string Message)
      : FGuard(qyr::Application()->OnException, [this, M = std::move(Message)](qyr::TObject*, const std::exception& E) {
          EXPECT_EQ(E.what(), M);
          ++FCount;
        }) {}
  int Count() const { return FCount; }

 private:
  int FCount = 0;
  qyr::TRollback<qyr::TExceptionEvent> FGuard;
};

// Mouse steps of the drives: each does nothing once the control is freed.
inline void Press(QWidget* W, const bool& Freed, QPoint P, Qt::MouseButton B = Qt::LeftButton) {
  if (!Freed) QTest::mousePress(W, B, {}, P);
}
inline void Release(QWidget* W, const bool& Freed, QPoint P, Qt::MouseButton B = Qt::LeftButton) {
  if (!Freed) QTest::mouseRelease(W, B, {}, P);
}
inline void MoveTo(QWidget* W, const bool& Freed, QPoint P) {
  if (!Freed) QTest::mouseMove(W, P);
}
// A drag with the left button: press, the move that anchors it, two steps, release.
inline void Drag(QWidget* W, const bool& Freed, QPoint From, QPoint To) {
  Press(W, Freed, From);
  MoveTo(W, Freed, From);
  MoveTo(W, Freed, (From + To) / 2);
  MoveTo(W, Freed, To);
  Release(W, Freed, To);
}

}  // namespace qyrtest
