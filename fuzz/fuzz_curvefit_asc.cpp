// The curve fit's ASC import.
#include "fuzz/fuzz_support.h"
#include "math/QYR_math2.h"

// Has a new curve fit import, under QYR_FUZZ_GUARD, the file that fuzz::InputFile gives for the
// input with the ending ".asc".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const std::string& name = fuzz::InputFile(Data, Size, ".asc");
  TCurveFit f(nullptr);
  QYR_FUZZ_GUARD(f.ImportASC(name));
  return 0;
}
