// fenwist: two curves on two layers of one chart.
#include "demos/common/QYR_demomain.h"
#include "demos/fenwist/mainfrm.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "fenwist";
  p.CreateForms = [] { return new fenwist::TForm1(nullptr); };
  // The gallery shows the program as started.
  p.GallerySteps = [](TForm*) {};
  return demos::DemoMain(argc, argv, p);
}
