// lumvar: Fourier synthesis by the inverse transform.
#include "demos/common/QYR_demomain.h"
#include "demos/lumvar/umainfrm.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "lumvar";
  p.CreateForms = [] { return new lumvar::TForm1(nullptr); };
  // The gallery shows the square wave preset.
  p.GallerySteps = [](TForm* f) {
    static_cast<lumvar::TForm1*>(f)->BButSquareClick(f);
    demos::SettleEvents();
  };
  return demos::DemoMain(argc, argv, p);
}
