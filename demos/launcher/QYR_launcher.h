// The launcher of the demonstration programs: a row per program, a button with its name
// beside what it shows; a click starts the program from the launcher's own folder.
#pragma once

#include <array>
#include <string>

#include "platform/Forms.h"

namespace qyr {
class TButton;
class TLabel;
}  // namespace qyr

namespace qyr::demos::launcher {

struct TDemoEntry {
  const char* Name;
  const char* Text;
};

constexpr int kDemoCount = 16;
// The programs, in the order the launcher lists them.
extern const std::array<TDemoEntry, kDemoCount> kDemos;

class TLauncherForm : public TForm {
 public:
  // ProgramDir: the folder the programs are started from.
  TLauncherForm(TComponent* AOwner, std::string ProgramDir);

  std::array<TButton*, kDemoCount> Buttons{};
  std::array<TLabel*, kDemoCount> Labels{};

  const std::string& ProgramDir() const { return FProgramDir; }
  // Starts program Index (0-based) beside the launcher; a program that is missing or
  // cannot be started is reported in a message.  True when it started.
  bool StartDemo(int Index);

 private:
  std::string FProgramDir;
};

}  // namespace qyr::demos::launcher
