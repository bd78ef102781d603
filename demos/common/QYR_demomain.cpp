// The demonstration programs' main block.
#include "demos/common/QYR_demomain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "platform/Forms.h"

namespace qyr::demos {

void SettleEvents() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool SaveFormPicture(TForm* Form, const std::string& FileName) {
  SettleEvents();
  const QImage img = Form->Widget()->grab().toImage();
  return !img.isNull() && img.save(QString::fromStdString(FileName), "PNG");
}

std::string SampleDir(const std::string& Name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::path(QCoreApplication::applicationDirPath().toStdString());
  const fs::path installed = exe.parent_path() / "share" / "qyr" / "demos" / Name;
  if (fs::is_directory(installed, ec)) return installed.string();
#ifdef QYR_DEMO_SOURCE_DIR
  const fs::path source = fs::path(QYR_DEMO_SOURCE_DIR) / Name / "samples";
  if (fs::is_directory(source, ec)) return source.string();
#endif
  return {};
}

int DemoMain(int argc, char** argv, const TDemoProgram& Program) {
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screenshot" && i + 1 < argc) {
      screenshot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--screenshot FILE]\n", Program.Name.c_str());
      return 2;
    }
  }
  QApplication app(argc, argv);
  Application()->SetTitle(Program.Name);
  try {
    // The main form owns the program's other forms; all go before the application object.
    std::unique_ptr<TForm> main(Program.CreateForms());
    Application()->SetMainForm(main.get());
    if (screenshot.empty()) {
      Application()->Run();
      return 0;
    }
    main->Show();
    // The picture shows the focus as a user sees it: once the window is active (a virtual
    // X server without a window manager makes it so a moment after it is shown).
    main->Widget()->activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!main->Widget()->isActiveWindow() && waited.elapsed() < 2000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    SettleEvents();
    if (Program.GallerySteps) Program.GallerySteps(main.get());
    if (!SaveFormPicture(main.get(), screenshot)) {
      std::fprintf(stderr, "%s: cannot write %s\n", Program.Name.c_str(), screenshot.c_str());
      return 1;
    }
    main->Close();
    SettleEvents();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", Program.Name.c_str(), e.what());
    return 1;
  }
}

}  // namespace qyr::demos
