// Numeric entry: the input formats of the numeric fields and the conversion of their texts.
#pragma once

#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Input format of a numeric field.
enum class TInFormat { itExp, itFloat, itFixPoint, itInt, itHex, itOct, itBin, itDynamic };

// Converts the text of a numeric field by its input format and accepted decimal separator
// (dsSystem: the comma when the system separator is the comma, else the point).  True
// when the whole text is a number of that format.  An empty text gives False and leaves
// Value unchanged; otherwise Value is first set to 0 and then holds what the scanner read,
// also when the text is rejected.  A text of blanks only gives True and 0; a blank after
// the first non-blank character gives False.  itDynamic chooses the format by the first
// character: "$" hexadecimal, "%" binary, "&" octal, else decimal with exponent.
bool ConvertNumText(const std::string& Instring, TInFormat Format, TDecPSep DecPSep, double& Value);

}  // namespace qyr
QYR_PUBLIC_END
