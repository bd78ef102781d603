// Qt side of the controls, for the platform layer's own sources and for controls that wrap
// a native Qt widget: the typed host, key and mouse conversions, and the guard through
// which Qt's signals reach the library's handlers.
#pragma once

#include <QWidget>

#include <optional>
#include <utility>

#include "platform/Controls.h"
#include "platform/Export.h"
#include "platform/Rollback.h"

QYR_PUBLIC_BEGIN
class QKeyEvent;

namespace qyr {

TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons);
bool ButtonOf(Qt::MouseButton B, TMouseButton& Out);
// The virtual-key code of a Qt key (0 when there is none).
Word VirtualKeyOf(int Key, Qt::KeyboardModifiers Mods);
// The Qt key of a virtual-key code (0 when there is none).
int QtKeyOf(Word Key);

// The control whose hosting widget is Widget or holds it (nullptr for foreign widgets).
TControl* ControlOfWidget(const QWidget* Widget);

// Depth of library handlers running inside Qt's event delivery.  While it is above zero a
// destroyed control hands its widget to Qt for deletion, since Qt may still be inside
// one of that widget's functions.
int32_t& QtDispatchDepth();
// True while the arrow keys move the focus (radio buttons get checked then).
bool& FocusMovedByArrow();
// True while Tab (Shift+Tab) moves the focus on to the next (previous) control of a form.
bool& FocusMovedByTab();

// Runs a library handler where nothing above it could take an exception (an event or signal
// from Qt, a timer, a destruction): an exception goes to the application object.
void ReportQtHandlerException(TObject* Sender);
// A handler may free Sender before it throws: the application then hears of no sender
// (OnException gets nullptr, never the freed object).
template <class F>
void CallReported(TObject* Sender, F&& f) {
  std::optional<TAlive> alive;
  if (Sender) alive.emplace(Sender);
  try {
    f();
  } catch (...) {  // any exception at all: it must not unwind through Qt, the application shows it
    ReportQtHandlerException(alive && alive->Gone() ? nullptr : Sender);
  }
}

// Runs a library handler from a Qt event or signal: counts the dispatch depth and reports
// exceptions as CallReported does.
template <class F>
void CallFromQt(TObject* Sender, F&& f) {
  const TRollback depth(QtDispatchDepth(), QtDispatchDepth() + 1);
  CallReported(Sender, std::forward<F>(f));
}

// Hosts a native Qt widget of class W inside a windowed control: the widget fills the
// client area, takes the control's focus, follows its font, colour, Enabled and Visible,
// and its mouse, key, focus and wheel events pass through the control's handlers first
// (a form's KeyPreview sees keys before the control, and a key set to 0 never reaches
// the widget).  The control owns the widget.
template <class W>
class TNativeHost {
 public:
  template <class... A>
  explicit TNativeHost(TWinControl* Control, A&&... Args) : FWidget(new W(std::forward<A>(Args)...)) {
    Attach(Control, FWidget);
  }
  TNativeHost(const TNativeHost&) = delete;
  TNativeHost& operator=(const TNativeHost&) = delete;
  W* get() const { return FWidget; }
  W* operator->() const { return FWidget; }

 private:
  static void Attach(TWinControl* Control, QWidget* Widget);
  W* FWidget;
};

template <class W>
void TNativeHost<W>::Attach(TWinControl* Control, QWidget* Widget) {
  Control->AttachNative(Widget);
}

}  // namespace qyr
QYR_PUBLIC_END
