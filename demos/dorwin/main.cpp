// dorwin: intersections of straight lines through points dragged with the mouse.
#include "demos/common/QYR_demomain.h"
#include "demos/dorwin/mainfrm.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "dorwin";
  p.CreateForms = [] { return new dorwin::TForm1(nullptr); };
  // The gallery shows the program as started.
  p.GallerySteps = [](TForm*) {};
  return demos::DemoMain(argc, argv, p);
}
