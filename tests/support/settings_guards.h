// Guards that change a setting of the whole process for one test and put it back.
#pragma once

#include <utility>

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace qyrtest {

// Modal dialogs answered by Hook while the guard lives.
struct ScopedHook {
  explicit ScopedHook(qyr::TModalHook h) : old(qyr::SetModalHook(std::move(h))) {}
  ~ScopedHook() { qyr::SetModalHook(old); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
  qyr::TModalHook old;
};

// Numbers written and read with the decimal separator C while the guard lives.
struct SeparatorGuard {
  char saved = qyr::FormatSettings().DecimalSeparator;
  explicit SeparatorGuard(char c) { qyr::FormatSettings().DecimalSeparator = c; }
  ~SeparatorGuard() { qyr::FormatSettings().DecimalSeparator = saved; }
  SeparatorGuard(const SeparatorGuard&) = delete;
  SeparatorGuard& operator=(const SeparatorGuard&) = delete;
};

}  // namespace qyrtest
