// Every program's tab order walked with the Tab key, as a user without a mouse does: each
// control the focus reaches looks different with the focus than without it (it shows a
// focus mark), and the walk comes back to where it started (no control keeps the focus).
// pentrix is not walked: its only control, the plot, takes no focus.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demos/brunol/mainfrm.h"
#include "demos/dorwin/mainfrm.h"
#include "demos/fenwist/mainfrm.h"
#include "demos/haldric/frmmain.h"
#include "demos/jorvel/ushared.h"
#include "demos/kestral/mainfrm.h"
#include "demos/lumvar/umainfrm.h"
#include "demos/munsey/mainfrm.h"
#include "demos/nobrek/uplot3d.h"
#include "demos/orsival/Rot3data.h"
#include "demos/praxen/mainfrm.h"
#include "demos/quiba/frmquiba.h"
#include "demos/skelmor/mainfrm.h"
#include "demos/tolbric/mainform.h"
#include "demos/vardel/ukohonen.h"
#include "platform/Grids.h"
#include "tests/demos/driver.h"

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
  TWinControl* first = F->FindNextControl(nullptr, true, true, false);
  if (!first) return "no control takes the focus\n";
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
  const std::vector<std::function<TForm*()>> programs = {
      [] { return new vardel::TFrmSOM(nullptr); },   [] { return new munsey::TForm1(nullptr); },
      [] { return new tolbric::TFrmMap(nullptr); },  [] { return new praxen::TForm1(nullptr); },
      [] { return new quiba::TForm1(nullptr); },     [] { return new dorwin::TForm1(nullptr); },
      [] { return new skelmor::TForm1(nullptr); },   [] { return new brunol::TForm1(nullptr); },
      [] { return new fenwist::TForm1(nullptr); },   [] { return new haldric::TForm1(nullptr); },
      [] { return new jorvel::TFrmShared(nullptr); }, [] { return new kestral::TForm1(nullptr); },
      [] { return new lumvar::TForm1(nullptr); },    [] { return new nobrek::TForm1(nullptr); },
      [] { return new orsival::TForm1(nullptr); },
  };
  // The carets stand still, so that a caret that shows the focus is in the picture.
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  std::string all;
  for (const auto& make : programs) {
    demotest::TDriver d(make());
    const std::string found = WalkTabOrder(d.Form());
    if (!found.empty()) all += d.Form()->Name() + ":\n" + found;
  }
  QApplication::setCursorFlashTime(flash);
  EXPECT_TRUE(all.empty()) << all;
}
