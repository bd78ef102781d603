// What the three example programs share: the command line, and running the main form.
// With "--screenshot FILE" a program shows its form once, saves the form's picture as a
// PNG and ends, so that a script (or a test without a screen, QT_QPA_PLATFORM=offscreen)
// can check that it starts and draws.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Forms.h"

namespace examples {

struct TCommandLine {
  bool Valid = true;
  std::string Screenshot;          // --screenshot FILE
  std::vector<std::string> Files;  // the other arguments
};

inline TCommandLine ParseCommandLine(int argc, char** argv) {
  TCommandLine c;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screenshot") {
      if (i + 1 == argc) c.Valid = false;
      else c.Screenshot = argv[++i];
    } else if (arg.starts_with("-")) {
      c.Valid = false;
    } else {
      c.Files.push_back(arg);
    }
  }
  return c;
}

// Runs Form as the program's main form, or saves its picture when Screenshot is given.
// The caller keeps ownership of the form and deletes it after this returns (before the
// QApplication goes).
inline int RunForm(qyr::TForm* Form, const std::string& Screenshot) {
  qyr::Application()->SetMainForm(Form);
  if (Screenshot.empty()) {
    qyr::Application()->Run();  // returns when the main form closes
    return 0;
  }
  Form->Show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QImage picture = Form->Widget()->grab().toImage();
  if (picture.isNull() || !picture.save(QString::fromStdString(Screenshot), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", Screenshot.c_str());
    return 1;
  }
  Form->Close();
  return 0;
}

}  // namespace examples
