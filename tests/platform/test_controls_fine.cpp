// The platform's self-drawn controls on a screen of two pixels per unit: captions come out
// at the screen's resolution, in the places they have on an ordinary screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <tuple>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "tests/support/fine_screen.h"

using namespace qyr;

namespace {

struct TCaptionedForm {
  TForm Form{nullptr};
  // Each control with the units at its left that are not its caption's: the mark of a
  // check box or radio button has pixels of its own.
  std::vector<std::tuple<std::string, TControl*, int>> Controls;

  template <class T>
  T* Add(const std::string& Name, int32_t L, int32_t T_, int32_t W, int32_t H, int Mark = 0) {
    auto* c = new T(&Form);
    c->SetParent(&Form);
    c->SetBounds(L, T_, W, H);
    Controls.emplace_back(Name, c, Mark);
    return c;
  }
  std::vector<qyrtest::TFineArea> Areas() {
    std::vector<qyrtest::TFineArea> a;
    for (auto& [name, c, mark] : Controls)
      a.push_back({name, qyrtest::AreaIn(Form.Widget(), c->Widget()).adjusted(mark, 0, 0, 0)});
    return a;
  }

  TCaptionedForm() {
    Form.SetBounds(0, 0, 420, 250);
    Add<TLabel>("label", 10, 10, 120, 20)->SetCaption("Label: Ag 42");
    Add<TButton>("button", 10, 40, 120, 28)->SetCaption("&Button gy");
    Add<TCheckBox>("check box", 10, 80, 140, 20, 17)->SetCaption("Check box Qj");
    Add<TRadioButton>("radio button", 10, 110, 140, 20, 17)->SetCaption("Radio button Wg");
    Add<TPanel>("panel", 10, 140, 140, 40)->SetCaption("Panel pq");
    Add<TSpeedButton>("speed button", 10, 195, 120, 28)->SetCaption("Speed yg");
    Add<TGroupBox>("group box", 180, 10, 220, 120)->SetCaption("Group box Jy");
    Add<TBitBtn>("bit button", 180, 150, 140, 30)->SetKind(TBitBtnKind::bkOK);
    Form.Show();
    QCoreApplication::processEvents();
  }
};

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(ControlsFine, ShowOnTheFineScreen) { qyrtest::SaveFineForm<TCaptionedForm>(); }

// A caption's strokes end inside units, and its finer edges blend otherwise than the plain
// ones; the caption, marks, frames and faces lie where they lie on an ordinary screen.
TEST(ControlsFine, OnAScreenOfTwoPixelsPerUnitCaptionsAreDrawnFiner) {
  qyrtest::ExpectFineForm<TCaptionedForm>("ControlsFine.ShowOnTheFineScreen");
}
