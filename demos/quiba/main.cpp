// quiba: the spectrum of a synthetic signal.
#include "demos/common/QYR_demomain.h"
#include "demos/quiba/frmquiba.h"
#include "platform/StdCtrls.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "quiba";
  p.CreateForms = [] { return new quiba::TForm1(nullptr); };
  // The gallery shows the signal with half the noise.
  p.GallerySteps = [](TForm* f) {
    static_cast<quiba::TForm1*>(f)->ScrollBar1->SetPosition(50);
    demos::SettleEvents();
  };
  return demos::DemoMain(argc, argv, p);
}
