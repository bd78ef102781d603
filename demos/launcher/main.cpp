// qyr-demos: the launcher of the demonstration programs.
#include <QCoreApplication>

#include "demos/common/QYR_demomain.h"
#include "demos/launcher/QYR_launcher.h"

int main(int argc, char** argv) {
  using namespace qyr;
  demos::TDemoProgram p;
  p.Name = "qyr-demos";
  p.CreateForms = [] {
    // Qt's folder of the running executable, so the demos are started from beside the launcher.
    return new demos::launcher::TLauncherForm(nullptr, QCoreApplication::applicationDirPath().toStdString());
  };
  return demos::DemoMain(argc, argv, p);
}
