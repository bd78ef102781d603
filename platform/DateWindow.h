// The two-digit-year century window of the run-time library: a two-digit year is placed
// in the hundred years that end TwoDigitYearCenturyWindow years after the current year
// (with the initial 50 in 2026: 1976..2075).  0 places two-digit years in the current
// century.  Programs and tests may change it.
#pragma once

#include <cstdint>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

extern uint16_t TwoDigitYearCenturyWindow;

}  // namespace qyr
QYR_PUBLIC_END
