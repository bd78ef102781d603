#include "platform/DateWindow.h"

namespace qyr {

uint16_t TwoDigitYearCenturyWindow = 50;

}  // namespace qyr
