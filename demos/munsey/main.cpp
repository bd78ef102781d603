// munsey: the box plot demonstration.
#include "demos/common/QYR_demomain.h"
#include "demos/munsey/mainfrm.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "munsey";
  // The main form creates the symbol dialog, which it owns.
  p.CreateForms = [] { return new munsey::TForm1(nullptr); };
  // The gallery shows the program as started.
  p.GallerySteps = [](TForm*) {};
  return demos::DemoMain(argc, argv, p);
}
