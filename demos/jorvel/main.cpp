// jorvel: three charts showing one item list.
#include "demos/common/QYR_demomain.h"
#include "demos/jorvel/ushared.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "jorvel";
  p.CreateForms = [] { return new jorvel::TFrmShared(nullptr); };
  // The gallery shows the program as started.
  p.GallerySteps = [](TForm*) {};
  return demos::DemoMain(argc, argv, p);
}
