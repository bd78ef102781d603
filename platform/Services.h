// Services of the desktop: opening an address with the desktop's handler and starting a
// program (the message beep is MessageBeep in Forms.h).  Opening and starting go through the modal hook (kinds
// mkOpenURL and mkStartProgram), so that tests and scripts see what would be opened or
// started and nothing is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Opens URL with the handler the desktop has for its scheme ("http", "mailto", "file" ...).
// True when a handler took it.
bool OpenURL(const std::string& URL);

// Starts Program with Arguments, each handed to the program as one argument: no shell
// reads them, so no text becomes a command.  A program name without "/" is sought along
// PATH.  True when the program started; otherwise false with Error set to the system's
// error number (ENOENT for a missing program, EACCES for one that is not an executable
// file ...).
bool StartProgram(const std::string& Program, const std::vector<std::string>& Arguments, int32_t& Error);

// Splits a command line into arguments as a program's parameters are written: blanks
// separate, double quotes group (a quote inside a group is written as three quotes).  No
// shell reads the text: "$(...)", ";" and the like stay literal characters.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);

// What RunModal does for mkOpenURL and mkStartProgram when no hook answers.
TModalResult RunServiceRequest(TModalRequest& Request);

}  // namespace qyr
QYR_PUBLIC_END
