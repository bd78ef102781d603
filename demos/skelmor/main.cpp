// skelmor: individual Daubechies wavelets.
#include "demos/common/QYR_demomain.h"
#include "demos/skelmor/mainfrm.h"
#include "platform/StdCtrls.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "skelmor";
  p.CreateForms = [] { return new skelmor::TForm1(nullptr); };
  // The gallery shows the wavelet of order 4 at coefficient 40.
  p.GallerySteps = [](TForm* f) {
    auto* form = static_cast<skelmor::TForm1*>(f);
    form->SBarOrder->SetPosition(4);
    form->SBarCoeff->SetPosition(40);
    demos::SettleEvents();
  };
  return demos::DemoMain(argc, argv, p);
}
