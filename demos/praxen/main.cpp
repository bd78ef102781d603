// praxen: the contour plot demonstration.
#include "demos/common/QYR_demomain.h"
#include "demos/praxen/mainfrm.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "praxen";
  p.CreateForms = [] { return new praxen::TForm1(nullptr); };
  // The gallery shows the program as started.
  p.GallerySteps = [](TForm*) {};
  return demos::DemoMain(argc, argv, p);
}
