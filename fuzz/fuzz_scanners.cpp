// The number, angle and date scanners of strings.
#include "base/QYR_stringl.h"
#include "fuzz/fuzz_support.h"
#include "math/QYR_math1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string text(fuzz::AsText(Data, Size));
  // Bits 8 and 16 give a start position from 1 to 4; for example mode 26 gives 26 / 8 % 4 = 3, so
  // start is 4, and 26 % 8 = 2 picks ScanFPNum with its flag off and a third argument of 1.
  const int32_t start = 1 + mode / 8 % 4;
  int32_t ix = start, err = 0;
  switch (mode % 8) {
    case 0: QYR_FUZZ_GUARD(ScanDecimal(text, ix)); break;
    case 1: QYR_FUZZ_GUARD(ScanHex(text, ix)); break;
    // Bit 64 sets the boolean argument, and bit 128 turns the third argument from 1 into 2.
    case 2: QYR_FUZZ_GUARD(ScanFPNum(text, (mode & 64) != 0, (mode & 128) ? 2 : 1, ix)); break;
    case 3: QYR_FUZZ_GUARD(ScanDegrees(text, ix, (mode & 64) != 0, err)); break;
    case 4: QYR_FUZZ_GUARD(ScanBin(text, ix)); break;
    case 5: QYR_FUZZ_GUARD(ScanOctal(text, ix)); break;
    default: {
      // The format and the text are separated by the first line end.
      const std::size_t cut = text.find('\n');
      const std::string fmt = cut == std::string::npos ? text : text.substr(0, cut);
      const std::string in = cut == std::string::npos ? std::string() : text.substr(cut + 1);
      // The language uses mode / 8 % 5, so it shares bits with the start position, which this case
      // does not use.
      QYR_FUZZ_GUARD(ScanDateTime(in, fmt, static_cast<TLanguage>(mode / 8 % 5), err));
      break;
    }
  }
  return 0;
}
