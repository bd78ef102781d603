// The forms of every program, for the tests that walk all of them: each maker builds a
// program's main form (orsival's with its information window) or the launcher's form.
#pragma once

#include <functional>
#include <vector>

#include "platform/Forms.h"

namespace demotest {

// The sixteen programs in the order of their parts, then the launcher.
const std::vector<std::function<qyr::TForm*()>>& ProgramForms();

}  // namespace demotest
