// tolbric: calibrating a geographic map and placing landmarks.
#include "demos/common/QYR_demomain.h"
#include "demos/tolbric/mainform.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "tolbric";
  // The main form creates the calibration point dialog, which it owns.
  p.CreateForms = [] { return new tolbric::TFrmMap(nullptr); };
  p.GallerySteps = [](TForm* f) { tolbric::LoadSample(static_cast<tolbric::TFrmMap*>(f), demos::SampleDir("tolbric")); };
  return demos::DemoMain(argc, argv, p);
}
