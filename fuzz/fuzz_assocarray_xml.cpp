// The associative array's XML element and its attribute reader.  An array that was read
// refuses its own element cut short and keeps its entries.
#include "base/QYR_dstruct.h"
#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  TAssocArray a(nullptr);
  if (mode & 1) {
    QYR_FUZZ_GUARD(a.AddXMLAttributes(std::string(fuzz::AsText(Data, Size))));
    return 0;
  }
  TStringStream in(fuzz::AsText(Data, Size));
  bool ok = false;
  QYR_FUZZ_GUARD(ok = a.ReadFromXMLStream(&in, (mode & 2) ? "a1" : ""));
  if (!ok) return 0;
  fuzz::CheckStreamCutsRefused(
      "associative array", "assocarray", [&](TStream* s) { return a.ReadFromXMLStream(s, ""); },
      [&](TStream* s) { a.WriteToXMLStream(s, true, ""); });
  return 0;
}
