// The shared driver of the demonstration programs' tests: shows a program's form, answers
// every modal request from a script (an unexpected one fails the test), clicks and drags
// on named controls with real mouse events, chooses pop-up menu items, reads pixels, and
// closes the form at the end.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <string>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/QtGraphics.h"

namespace demotest {

using qyr::TColor;
using qyr::TControl;
using qyr::TForm;
using qyr::TModalKind;
using qyr::TModalRequest;
using qyr::TModalResult;

class TDriver {
 public:
  using TAnswer = std::function<TModalResult(TModalRequest& R)>;

  // Takes the form (and frees it at the end), installs the script's hook and shows it.
  explicit TDriver(TForm* Form, bool ShowNow = true);
  ~TDriver();
  TDriver(const TDriver&) = delete;
  TDriver& operator=(const TDriver&) = delete;

  TForm* Form() const { return FForm; }
  void Show();
  // Closes the form as its window's close button does.
  void Close();

  // The named component of the form (the test fails when there is none of that type).
  template <class T>
  T* Find(const std::string& Name) const {
    auto* c = dynamic_cast<T*>(FForm->FindComponent(Name));
    EXPECT_NE(c, nullptr) << "no component " << Name;
    return c;
  }

  // The script: the next modal request must be of this kind; the answer fills it in.
  void Expect(TModalKind Kind, TAnswer Answer);
  // Expect a message box and answer it with Result; its text goes to *Text when given.
  void ExpectMessage(TModalResult Result, std::string* Text = nullptr);
  // Expect a save or open dialog and answer with this file (mrOk).
  void ExpectFile(TModalKind Kind, const std::string& FileName, TModalRequest* Seen = nullptr);
  std::size_t Pending() const { return FScript.size(); }

  // Mouse on a control (positions in the control's client coordinates).
  void Click(TControl* C, Qt::MouseButton Button = Qt::LeftButton);
  void Click(const std::string& Name, Qt::MouseButton Button = Qt::LeftButton);
  void ClickAt(TControl* C, qyr::TPoint P, Qt::MouseButton Button = Qt::LeftButton);
  void Move(TControl* C, qyr::TPoint P);
  void Press(TControl* C, qyr::TPoint P, Qt::MouseButton Button = Qt::LeftButton);
  void Release(TControl* C, qyr::TPoint P, Qt::MouseButton Button = Qt::LeftButton);
  void Drag(TControl* C, qyr::TPoint From, qyr::TPoint To, Qt::MouseButton Button = Qt::LeftButton);
  // Right-clicks the control and chooses the pop-up item with this caption path
  // ("copy/To BMP File").
  void PopupChoice(TControl* C, const std::string& Path, qyr::TPoint At = {5, 5});

  // A pixel of a self-drawn control's picture.
  TColor Pixel(TControl* C, int X, int Y) const;
  // Lets timers and paint events run for about Ms milliseconds.
  static void Wait(int Ms);

  // A file name in the test's own temporary folder.
  std::string TempFile(const std::string& Name) const;

 private:
  struct TStep {
    TModalKind Kind;
    TAnswer Answer;
  };
  TModalResult Answer(TModalRequest& R);

  TForm* FForm;
  std::deque<TStep> FScript;
  qyr::TModalHook FOldHook;
  QTemporaryDir FTemp;
};

// The menu item with this caption path below Root, or nullptr.
qyr::TMenuItem* FindMenuItem(qyr::TMenuItem* Root, const std::string& Path);

}  // namespace demotest
