// Controls freed from their own handlers, as Qt delivers the events.  A scene is a shown
// form with one control on it; a handler made by Freer() frees the control (or the whole
// form) the first time it runs, and the scene sends the Qt event that raises it (a press,
// a move, a wheel turn, a key ...).  The routines that raised the event must return without
// touching what was freed: the sanitizer build reports any read or write.
//
//   qyrtest::TFreeScene s([](TForm* f) -> TControl* { return new TButton(f); });
//   s.Control()->OnMouseDown = s.Freer();
//   s.Press(TPoint(5, 5));
//   EXPECT_TRUE(s.Freed());
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace qyrtest {

// What a scene's handler frees.
enum class TFrees { Control, Form };

class TFreeScene {
 public:
  using TMaker = std::function<qyr::TControl*(qyr::TForm*)>;

  // A form of 400 x 300 at (50, 50), shown and active, with the control Make creates (the
  // form owns it; the scene makes the form its parent) at Bounds.
  explicit TFreeScene(const TMaker& Make, qyr::TRect Bounds = qyr::Bounds(20, 20, 160, 100),
                      TFrees What = TFrees::Control)
      : FForm(new qyr::TForm(nullptr)), FWhat(What) {
    // No click to complete to a double click.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    FForm->SetBounds(50, 50, 400, 300);
    FControl = Make(FForm);
    if (FControl != FForm) {
      if (!FControl->Parent()) FControl->SetParent(FForm);
      FControl->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    }
    FForm->Show();
    FForm->Widget()->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(FForm->Widget()));
    if (auto* w = dynamic_cast<qyr::TWinControl*>(FControl); w && w != FForm && w->CanFocus()) w->SetFocus();
    QCoreApplication::processEvents();
  }
  TFreeScene(const TFreeScene&) = delete;
  TFreeScene& operator=(const TFreeScene&) = delete;
  // Frees what is left, then lets Qt delete the widgets it was handed for deletion, so that
  // a widget that outlived its control is seen going too.
  ~TFreeScene() {
    ReleaseHeld();
    delete FForm;
    Flush();
  }

  qyr::TForm* Form() const { return FForm; }
  // The control, nullptr once freed.
  qyr::TControl* Control() const { return FControl; }
  template <class T>
  T* As() const {
    return dynamic_cast<T*>(FControl);
  }
  // The widget that gets the control's mouse and keys: the native widget of a control that
  // wraps one (its focus proxy), else the control's own widget.
  QWidget* Target() const {
    QWidget* w = FControl->Widget();
    return w->focusProxy() ? w->focusProxy() : w;
  }

  // A handler for any event of any signature: frees the control (or the form) the first
  // time it runs and counts its calls.
  auto Freer() {
    return [this](auto&&...) { Free(); };
  }
  void Free() {
    ++FCalls;
    if (Freed()) return;
    if (FWhat == TFrees::Form || FControl == FForm) {
      qyr::TForm* f = FForm;
      FForm = nullptr;
      FControl = nullptr;
      delete f;
    } else {
      qyr::TControl* c = FControl;
      FControl = nullptr;
      delete c;
    }
  }
  bool Freed() const { return FControl == nullptr; }
  int Calls() const { return FCalls; }

  // Qt events at a point of the control's client area; nothing is sent once it is freed.
  void Press(qyr::TPoint At, Qt::MouseButton Button = Qt::LeftButton) {
    if (Freed()) return;
    FHeld |= Button;
    QTest::mousePress(Target(), Button, Qt::NoModifier, Local(At));
  }
  void Release(qyr::TPoint At, Qt::MouseButton Button = Qt::LeftButton) {
    if (Freed()) return ReleaseHeld();
    FHeld &= ~Qt::MouseButtons(Button);
    QTest::mouseRelease(Target(), Button, Qt::NoModifier, Local(At));
  }
  void Click(qyr::TPoint At, Qt::MouseButton Button = Qt::LeftButton) {
    Press(At, Button);
    Release(At, Button);
  }
  void DoubleClick(qyr::TPoint At) {
    Click(At);
    if (Freed()) return;
    FHeld |= Qt::LeftButton;
    QTest::mouseDClick(Target(), Qt::LeftButton, Qt::NoModifier, Local(At));
    Release(At);
  }
  // A move with Held buttons down.
  void Move(qyr::TPoint At, Qt::MouseButtons Held = Qt::NoButton) {
    if (Freed()) return;
    QWidget* w = Target();
    const QPointF p = Local(At);
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  // A wheel turn of Delta (WHEEL_DELTA a step; negative towards the user).
  void Wheel(qyr::TPoint At, int Delta) {
    if (Freed()) return;
    QWidget* w = Target();
    const QPointF p = Local(At);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(w, &e);
  }
  // A key pressed and released on the focused widget (the control's, when it has none),
  // with the character it types, if any.
  void Key(Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    if (Freed()) return;
    QPointer<QWidget> w = KeyTarget();
    QTest::keyEvent(QTest::Press, w, K, Mods);
    if (w && !Freed()) QTest::keyEvent(QTest::Release, w, K, Mods);
  }
  // A character typed (its key pressed and released).
  void Type(char Ch) {
    if (Freed()) return;
    QPointer<QWidget> w = KeyTarget();
    QTest::keyEvent(QTest::Press, w, Ch);
    if (w && !Freed()) QTest::keyEvent(QTest::Release, w, Ch);
  }
  // Qt paints the control (a paint event, after it was marked out of date).
  void Paint() {
    if (Freed()) return;
    FControl->Invalidate();
    FControl->Widget()->repaint();
  }
  // The window system resizes the form (a resize event of its window).
  void ResizeForm(int W, int H) {
    if (!FForm) return;
    FForm->Widget()->resize(W, H);
    QCoreApplication::processEvents();
  }
  // Runs the events Qt has queued, then deletes the widgets handed to it for deletion.
  static void Flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  QPoint Local(qyr::TPoint At) const {
    const qyr::TPoint o = FControl->ClientOrigin();
    const QPoint inHost(At.X + o.X, At.Y + o.Y);
    QWidget* t = Target();
    return t == FControl->Widget() ? inHost : t->mapFrom(FControl->Widget(), inHost);
  }
  QWidget* KeyTarget() const {
    QWidget* f = QApplication::focusWidget();
    return f && f->window() == FForm->Widget() ? f : Target();
  }
  // The buttons pressed on a control that a handler freed are released elsewhere: the
  // application counts them as held until a release comes (in the next scene's keys too).
  void ReleaseHeld() {
    static QWidget* const sink = new QWidget;  // lives until the process ends
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
      if (FHeld & b) QTest::mouseRelease(sink, b, Qt::NoModifier, QPoint(1, 1));
    FHeld = Qt::NoButton;
  }

  qyr::TForm* FForm;
  qyr::TControl* FControl = nullptr;
  TFrees FWhat;
  int FCalls = 0;
  Qt::MouseButtons FHeld;  // pressed and not yet released
};

}  // namespace qyrtest
