// The structure drawing on a screen of two pixels per unit: bonds and atom labels come out
// at the screen's resolution, in the places they have on an ordinary screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <vector>

#include "chem/QYR_ChemGrph.h"
#include "chem_build.h"
#include "platform/Forms.h"
#include "tests/support/fine_screen.h"

using namespace qyr;

namespace {

struct TStructureForm {
  TForm Form{nullptr};
  TChemGraph* Empty = new TChemGraph(&Form);
  TChemGraph* Drawn = new TChemGraph(&Form);

  TStructureForm() {
    Form.SetBounds(0, 0, 560, 240);
    Empty->SetParent(&Form);
    Empty->SetBounds(10, 10, 260, 200);
    Drawn->SetParent(&Form);
    Drawn->SetBounds(290, 10, 260, 200);
    Drawn->SetSuppressPaint(true);
    Drawn->SetDisplayMode(TCGDispMode::dmAllAtoms);
    // N-C-C(=O)-O, zig-zag.
    chemtest::Build(*Drawn->Structure, {"N", "C", "C", "O", "O"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {3, 5, 1}});
    const float xy[5][2] = {{0, 0}, {40, 20}, {80, 0}, {80, -40}, {120, 20}};
    for (int i = 1; i <= 5; ++i) {
      Drawn->Structure->SetCoords(i, 1, xy[i - 1][0]);
      Drawn->Structure->SetCoords(i, 2, xy[i - 1][1]);
    }
    Drawn->SetSuppressPaint(false);
    Form.Show();
    QCoreApplication::processEvents();
  }

  // Inside the frames: the message, or the bonds and labels.
  std::vector<qyrtest::TFineArea> Areas() {
    QWidget* w = Form.Widget();
    return {{"no structure", qyrtest::AreaIn(w, Empty->Widget()).adjusted(3, 3, -3, -3), 20, 80},
            {"structure", qyrtest::AreaIn(w, Drawn->Widget()).adjusted(3, 3, -3, -3), 20, 80}};
  }
};

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(ChemGraphFine, ShowOnTheFineScreen) { qyrtest::SaveFineForm<TStructureForm>(); }

TEST(ChemGraphFine, OnAScreenOfTwoPixelsPerUnitTheStructureIsDrawnFiner) {
  qyrtest::ExpectFineForm<TStructureForm>("ChemGraphFine.ShowOnTheFineScreen");
}
