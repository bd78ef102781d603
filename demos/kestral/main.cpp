// kestral: a filled polygon drawn from the chart's render events.
#include "demos/common/QYR_demomain.h"
#include "demos/kestral/mainfrm.h"
#include "platform/ExtCtrls.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "kestral";
  p.CreateForms = [] { return new kestral::TForm1(nullptr); };
  // The gallery shows the polygon on top of the chart.
  p.GallerySteps = [](TForm* f) {
    auto* form = static_cast<kestral::TForm1*>(f);
    form->RGzPos->SetItemIndex(1);
    form->RGzPosClick(form->RGzPos);
  };
  return demos::DemoMain(argc, argv, p);
}
