// pentrix: a surface with a hole.
#include "demos/common/QYR_demomain.h"
#include "demos/pentrix/mainfrm.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "pentrix";
  p.CreateForms = [] { return new pentrix::TForm1(nullptr); };
  return demos::DemoMain(argc, argv, p);
}
