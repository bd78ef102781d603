// Export control of the shared libraries.  The libraries are built with hidden symbol
// visibility, so a symbol leaves its library only when it is declared inside the public
// region of a public header:
//
//   #include "platform/Export.h"
//
//   QYR_PUBLIC_BEGIN
//   namespace qyr {
//   class TThing { ... };       // exported: type information, members defined in .cpp
//   double ThingArea(...);      // exported
//   }  // namespace qyr
//   QYR_PUBLIC_END
//
// Functions and classes declared only in a .cpp file or in a package's internal/ headers
// stay inside their library.  QYR_API exports a single declaration outside such a region.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define QYR_API __attribute__((visibility("default")))
#define QYR_PUBLIC_BEGIN _Pragma("GCC visibility push(default)")
#define QYR_PUBLIC_END _Pragma("GCC visibility pop")
#else
#define QYR_API
#define QYR_PUBLIC_BEGIN
#define QYR_PUBLIC_END
#endif
