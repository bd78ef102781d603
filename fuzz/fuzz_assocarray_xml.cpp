// The associative array's XML element and its attribute reader.
#include "base/QYR_dstruct.h"
#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  TAssocArray a(nullptr);
  if (mode & 1) {
    QYR_FUZZ_GUARD(a.AddXMLAttributes(std::string(fuzz::AsText(Data, Size))));
  } else {
    TStringStream s(fuzz::AsText(Data, Size));
    QYR_FUZZ_GUARD(a.ReadFromXMLStream(&s, (mode & 2) ? "a1" : ""));
  }
  return 0;
}
