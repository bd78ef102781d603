// The string array's XML element.
#include "base/QYR_dstruct.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string& name = fuzz::InputFile(Data, Size, ".xml");
  TStringArray a(nullptr);
  QYR_FUZZ_GUARD(a.LoadFromXMLFile(name, (mode & 1) ? "s1" : ""));
  return 0;
}
