// vardel: the self-organising map at work.
#include "demos/common/QYR_demomain.h"
#include "demos/vardel/ukohonen.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "vardel";
  // CreateForms makes the main form with no owner; GallerySteps casts the TForm it receives to
  // TFrmSOM, so it expects that same form.
  p.CreateForms = [] { return new vardel::TFrmSOM(nullptr); };
  p.GallerySteps = [](TForm* f) { vardel::GenerateAndTrain(static_cast<vardel::TFrmSOM*>(f)); };
  return demos::DemoMain(argc, argv, p);
}
