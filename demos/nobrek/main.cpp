// nobrek: the surface plot demonstration.
#include "demos/common/QYR_demomain.h"
#include "demos/nobrek/uplot3d.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "nobrek";
  p.CreateForms = [] { return new nobrek::TForm1(nullptr); };
  // "Cell Cursor" with the mouse over the centre cell.
  p.GallerySteps = [](TForm* f) { nobrek::ShowCellCursorAtCentre(static_cast<nobrek::TForm1*>(f)); };
  return demos::DemoMain(argc, argv, p);
}
