// Guards that change a setting of the whole process for one test and put it back.
#pragma once

#include <clocale>
#include <initializer_list>
#include <string>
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

// The C library's locale set to the first of Names the machine has while the guard lives;
// Name() is nullptr when it has none of them (the locale is then left as it was).
struct CLocaleGuard {
  std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* name = nullptr;
  explicit CLocaleGuard(std::initializer_list<const char*> Names) {
    for (const char* n : Names)
      if (std::setlocale(LC_ALL, n)) {
        name = n;
        break;
      }
  }
  ~CLocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
  const char* Name() const { return name; }
  CLocaleGuard(const CLocaleGuard&) = delete;
  CLocaleGuard& operator=(const CLocaleGuard&) = delete;
};

}  // namespace qyrtest
