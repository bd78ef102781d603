// The regular-expression compiler and matcher: the expression is the input up to its first
// line end, the rest is searched.
#include "base/QYR_stringl.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string text(fuzz::AsText(Data, Size));
  const std::size_t cut = text.find('\n');
  const std::string expr = cut == std::string::npos ? text : text.substr(0, cut);
  const std::string subject = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  TGrep g(nullptr);
  g.SetStopOnError(false);
  QYR_FUZZ_GUARD(g.SetIgnoreCase((mode & 1) != 0); g.SetRegExp(expr); int32_t pos = 0;
                 g.SetSearchStartPos(1 + mode / 2 % 8); g.MatchString(subject, pos));
  return 0;
}
