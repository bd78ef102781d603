// haldric: the convex hull of random points and its area.
#include "demos/common/QYR_demomain.h"
#include "demos/haldric/frmmain.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "haldric";
  p.CreateForms = [] { return new haldric::TForm1(nullptr); };
  // The gallery shows the program as started.
  p.GallerySteps = [](TForm*) {};
  return demos::DemoMain(argc, argv, p);
}
