// The data table's XML element, from a string and from a stream.
#include "fuzz/fuzz_support.h"
#include "math/QYR_datatable.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string text(fuzz::AsText(Data, Size));
  TDataTable t(nullptr);
  if (mode & 1) {
    int32_t at = 1;
    QYR_FUZZ_GUARD(t.ReadFromXMLString(text, at, (mode & 2) ? "t1" : ""));
  } else {
    TStringStream s(text);
    QYR_FUZZ_GUARD(t.ReadFromXMLStream(&s, ""));
  }
  return 0;
}
