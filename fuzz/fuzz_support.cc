#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

#include "platform/Classes.h"

namespace qyr::fuzz {

const std::string& ProcessFolder() {
  // Never destroyed, so that the clean-up at exit can still name it.
  static const std::string* dir = [] {
    const char* t = std::getenv("TMPDIR");
    auto* d = new std::string(std::string(t && *t ? t : "/tmp") + "/qyr_fuzz_" + std::to_string(getpid()));
    std::error_code ec;
    std::filesystem::remove_all(*d, ec);  // left by a process of this number that did not end
    std::filesystem::create_directories(*d);
    static const pid_t owner = getpid();
    std::atexit([] {
      if (getpid() != owner) return;  // a forked child leaves the folder to its parent
      std::error_code e;
      std::filesystem::remove_all(ProcessFolder(), e);
    });
    return d;
  }();
  return *dir;
}

const std::string& InputFile(const uint8_t* Data, std::size_t Size, const char* Ext) {
  static std::map<std::string, std::string> names;
  std::string& name = names[Ext];
  if (name.empty()) name = ProcessFolder() + "/input" + Ext;
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + name);
  if (Size && std::fwrite(Data, 1, Size, f) != Size) {
    std::fclose(f);
    throw std::runtime_error("cannot write " + name);
  }
  std::fclose(f);
  return name;
}

void EnsureGuiApp() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char arg0[] = "qyr_fuzz";
  static char* argv[] = {arg0, nullptr};
  // The widget application: pictures and the clipboard need a GUI application, controls
  // this one.
  new QApplication(argc, argv);
}

void CheckStreamCutsRefused(const std::string& What, const std::string& Root,
                            const std::function<bool(TStream*)>& Read, const std::function<void(TStream*)>& Write) {
  const auto write = [&] {
    TStringStream s;
    Write(&s);
    return s.DataString();
  };
  CheckCutsRefused(
      What, write(), Root,
      [&](const std::string& Doc) {
        TStringStream s(Doc);
        return Read(&s);
      },
      write);
}

void Finding(const std::string& What, const std::string& Detail) {
  std::fprintf(stderr, "%s: %s\n", What.c_str(), Detail.c_str());
  std::abort();
}

}  // namespace qyr::fuzz
