// The structure drawing freed from each of its own handlers, as Qt raises the event (see
// tests/support/free_from_handler.h): the routine that raised it stops there.  These cases
// show a fault only in the sanitizer build.
#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "chem/QYR_ChemGrph.h"
#include "tests/chem/chem_build.h"
#include "tests/support/free_from_handler.h"

using namespace qyr;
using namespace qyr::test;

namespace {

// A drawing of ethanol, fitted into the control.
TControl* MakeDrawing(TWinControl* p) {
  auto* g = As<TChemGraph>(Place<TChemGraph>(p, 300, 200));
  g->SetSuppressPaint(true);
  chemtest::Build(*g->Structure, {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}});
  const float xy[3][2] = {{0, 0}, {1.5f, 0.8f}, {3, 0}};
  for (int i = 0; i < 3; ++i) {
    g->Structure->SetCoords(i + 1, 1, xy[i][0]);
    g->Structure->SetCoords(i + 1, 2, xy[i][1]);
  }
  g->SetSuppressPaint(false);
  return g;
}

TCases ChemCases() {
  TCases cases;
  cases.Now.push_back({"structure drawing", "OnMoveOverStruct by a move", MakeDrawing,
                       [](TControl* c, const TFreeIt& f) {
                         As<TChemGraph>(c)->OnMoveOverStruct = [f](TObject*, int32_t, double, TShiftState, double,
                                                                   double) { f(); };
                       },
                       [](TControl*, QWidget* w) { Move(w, QPoint(150, 100)); }});
  AddCommonCases(cases, "structure drawing", MakeDrawing, TKindOf::Graphic);
  return cases;
}

}  // namespace

QYR_FREE_FROM_HANDLER_TESTS(ChemControlFreedFromHandler, ChemCases());
