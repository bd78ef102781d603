// The decimal separators the number scanners accept (the DecPSep argument of ScanFPNum
// and ScanStreamFPNum, an int32_t in their interface).
#pragma once

#include <cstdint>

namespace qyr {

enum TScanSeparator : int32_t {
  ssNone = 0,    // no decimal separator: the number ends at its integer digits
  ssPoint = 1,   // "."
  ssComma = 2,   // ","
  ssEither = 3,  // "." or ","
};

}  // namespace qyr
