// The shared driver of the demonstration programs' tests.
#include "tests/demos/driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <utility>

namespace demotest {

using namespace qyr;

// Installs the script as the modal hook and keeps the previous hook for the destructor; from now
// on every modal request the program makes goes to Answer.
TDriver::TDriver(TForm* Form, bool ShowNow) : FForm(Form) {
  FOldHook = SetModalHook([this](TModalRequest& R) { return Answer(R); });
  if (ShowNow) Show();
}

TDriver::~TDriver() {
  // The form is closed while the script hook is still installed, so modal requests made during
  // closing are still answered by the script; the previous hook comes back only after the form is
  // freed.
  if (FForm->Visible()) Close();
  // Any steps left in the script are requests the program never made.
  EXPECT_EQ(FScript.size(), 0u) << "modal requests the program never made";
  delete FForm;
  SetModalHook(FOldHook);
}

void TDriver::Show() {
  FForm->Show();
  // Waits until the window is exposed, then runs pending events once.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm->Widget()));
  Wait(0);
}

void TDriver::Close() {
  FForm->Widget()->close();
  Wait(0);
}

TModalResult TDriver::Answer(TModalRequest& R) {
  // With no step left, the request fails the test and is cancelled so the program can go on.
  if (FScript.empty()) {
    ADD_FAILURE() << "unexpected modal request of kind " << static_cast<int>(R.Kind) << ": " << R.Caption << " "
                  << R.Text;
    return mrCancel;
  }
  TStep step = std::move(FScript.front());
  FScript.pop_front();
  // A mismatched kind is reported, but the step's answer is still used, so the script moves on by
  // exactly one step per request.
  EXPECT_EQ(static_cast<int>(R.Kind), static_cast<int>(step.Kind)) << R.Text;
  return step.Answer(R);
}

void TDriver::Expect(TModalKind Kind, TAnswer A) { FScript.push_back({Kind, std::move(A)}); }

void TDriver::ExpectMessage(TModalResult Result, std::string* Text) {
  // Text is written only when the message arrives, so the string it points to must live until
  // then.
  Expect(TModalKind::mkMessage, [Result, Text](TModalRequest& R) {
    if (Text) *Text = R.Text;
    return Result;
  });
}

void TDriver::ExpectFile(TModalKind Kind, const std::string& FileName, TModalRequest* Seen) {
  Expect(Kind, [FileName, Seen](TModalRequest& R) {
    // The request is copied into Seen before the file name is filled in, so Seen holds what the
    // program asked for.
    if (Seen) *Seen = R;
    R.FileName = FileName;
    R.Files = {FileName};
    return mrOk;
  });
}

void TDriver::Click(TControl* C, Qt::MouseButton Button) {
  // Clicks at the middle of the control: (50, 20) on a 100 by 40 control.
  ClickAt(C, TPoint(C->Width() / 2, C->Height() / 2), Button);
}

void TDriver::Click(const std::string& Name, Qt::MouseButton Button) {
  // A missing name already fails the test inside Find, and the click is skipped.
  if (auto* c = Find<TControl>(Name)) Click(c, Button);
}

void TDriver::ClickAt(TControl* C, TPoint P, Qt::MouseButton Button) {
  QTest::mouseClick(C->Widget(), Button, Qt::NoModifier, QPoint(P.X, P.Y));
  Wait(0);
}

void TDriver::Move(TControl* C, TPoint P) { QTest::mouseMove(C->Widget(), QPoint(P.X, P.Y)); }

void TDriver::Press(TControl* C, TPoint P, Qt::MouseButton Button) {
  QTest::mousePress(C->Widget(), Button, Qt::NoModifier, QPoint(P.X, P.Y));
}

void TDriver::Release(TControl* C, TPoint P, Qt::MouseButton Button) {
  QTest::mouseRelease(C->Widget(), Button, Qt::NoModifier, QPoint(P.X, P.Y));
}

void TDriver::Drag(TControl* C, TPoint From, TPoint To, Qt::MouseButton Button) {
  Move(C, From);
  Press(C, From, Button);
  // Passing through the midpoint gives the control a move event between press and release.
  Move(C, TPoint((From.X + To.X) / 2, (From.Y + To.Y) / 2));
  Move(C, To);
  Release(C, To, Button);
}

// Matches one caption per path level: for "copy/To BMP File" it looks for "copy" below Root, then
// for "To BMP File" below that item. The first item whose caption matches decides the result;
// later siblings with the same caption are not tried.
TMenuItem* FindMenuItem(TMenuItem* Root, const std::string& Path) {
  const auto slash = Path.find('/');
  const std::string head = Path.substr(0, slash);
  for (int32_t i = 0; i < Root->Count(); ++i) {
    TMenuItem* m = Root->Items(i);
    if (m->Caption() != head) continue;
    return slash == std::string::npos ? m : FindMenuItem(m, Path.substr(slash + 1));
  }
  return nullptr;
}

void TDriver::PopupChoice(TControl* C, const std::string& Path, TPoint At) {
  // The pop-up step goes to the front of the script because the right-click below raises it before
  // any step already queued.
  FScript.push_front({TModalKind::mkPopupMenu, [Path](TModalRequest& R) {
                        auto* menu = dynamic_cast<TMenu*>(R.Sender);
                        R.MenuItem = menu ? FindMenuItem(menu->Items(), Path) : nullptr;
                        EXPECT_NE(R.MenuItem, nullptr) << "no pop-up item " << Path;
                        return R.MenuItem ? mrOk : mrCancel;
                      }});
  ClickAt(C, At, Qt::RightButton);
}

TColor TDriver::Pixel(TControl* C, int X, int Y) const { return FromQRgb(C->BackingImage().pixel(X, Y)); }

void TDriver::Wait(int Ms) {
  QElapsedTimer t;
  t.start();
  do {
    // The do-while runs events at least once, even when Ms is 0, in slices of up to 5 ms.
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (t.elapsed() < Ms);
}

// The path lies inside the driver's QTemporaryDir, which is removed together with the driver.
std::string TDriver::TempFile(const std::string& Name) const { return FTemp.filePath(QString::fromStdString(Name)).toStdString(); }

}  // namespace demotest
