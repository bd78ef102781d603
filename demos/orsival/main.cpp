// orsival: the rotating point cloud demonstration.
#include "demos/common/QYR_demomain.h"
#include "demos/orsival/Rot3data.h"
#include "demos/orsival/uinfo.h"
#include "platform/StdCtrls.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "orsival";
  // The information window is created right after the main form, with the main form as owner, and
  // stored in the global FrmInfo, which stays null until this factory runs.
  p.CreateForms = [] {
    auto* main = new orsival::TForm1(nullptr);
    orsival::FrmInfo = new orsival::TFrmInfo(main);
    return main;
  };
  // "Draw Planes" on.
  p.GallerySteps = [](TForm* f) { static_cast<orsival::TForm1*>(f)->CboxEvents->SetChecked(true); };
  return demos::DemoMain(argc, argv, p);
}
