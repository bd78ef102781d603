// Every program's tab order walked with the Tab key, as a user without a mouse does: each
// control the focus reaches looks different with the focus than without it (it shows a
// focus mark), and the walk comes back to where it started (no control keeps the focus).
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Grids.h"
#include "tests/demos/driver.h"
#include "tests/demos/programs.h"

using namespace qyr;

namespace {

QImage Picture(TWinControl* C) { return C->Widget()->grab().toImage(); }

std::string NameOf(TControl* C) { return C ? (C->Name().empty() ? "(unnamed)" : C->Name()) : "(none)"; }

// Walks the tab order of the shown form F from its first control: before each Tab the
// next control's picture, after it the picture of the control that got the focus.  Returns
// the findings, one a line.
std::string WalkTabOrder(TForm* F) {
  std::string found;
  F->Widget()->activateWindow();
  if (!QTest::qWaitForWindowActive(F->Widget())) return "the form did not become active\n";
  // A form whose controls take no focus (pentrix's plot) has no tab order to walk.
  TWinControl* first = F->FindNextControl(nullptr, true, true, false);
  if (!first) return "";
  first->SetFocus();
  demotest::TDriver::Wait(0);
  std::set<TWinControl*> seen{first};
  TWinControl* cur = F->ActiveControl();
  for (int step = 0; step < 200 && cur; ++step) {
    TWinControl* next = F->FindNextControl(cur, true, true, false);
    if (!next) break;
    const QImage before = Picture(next);
    // A grid moves from cell to cell with Tab: Ctrl+Tab leaves it at once.
    const bool grid = dynamic_cast<TCustomGrid*>(cur) != nullptr;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, grid ? Qt::ControlModifier : Qt::NoModifier);
    demotest::TDriver::Wait(0);
    TWinControl* now = F->ActiveControl();
    if (now != next) {
      found += "Tab from " + NameOf(cur) + " went to " + NameOf(now) + ", not to " + NameOf(next) + "\n";
      if (now == cur) break;
    } else if (Picture(now) == before) {
      found += NameOf(now) + " shows no focus mark\n";
    }
    if (!now || !seen.insert(now).second) break;
    cur = now;
  }
  if (F->ActiveControl() != first) found += "the walk did not come back to " + NameOf(first) + "\n";
  return found;
}

}  // namespace

TEST(FocusMarks, EveryControlOnTheTabOrderShowsTheFocus) {
  // The carets stand still, so that a caret that shows the focus is in the picture.
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  std::string all;
  for (const auto& make : demotest::ProgramForms()) {
    demotest::TDriver d(make());
    const std::string found = WalkTabOrder(d.Form());
    if (!found.empty()) all += d.Form()->Name() + ":\n" + found;
  }
  QApplication::setCursorFlashTime(flash);
  EXPECT_TRUE(all.empty()) << all;
}
