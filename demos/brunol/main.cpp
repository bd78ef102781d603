// brunol: the Smith chart demonstration.
#include "demos/brunol/mainfrm.h"
#include "demos/common/QYR_demomain.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "brunol";
  p.CreateForms = [] { return new brunol::TForm1(nullptr); };
  // The gallery shows the program as started.
  p.GallerySteps = [](TForm*) {};
  return demos::DemoMain(argc, argv, p);
}
