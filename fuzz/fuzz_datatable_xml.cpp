// The data table's XML element, from a string and from a stream.  A table that was read
// refuses its own document cut short and keeps its content.
#include "base/QYR_streams.h"
#include "fuzz/fuzz_support.h"
#include "math/QYR_datatable.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string text(fuzz::AsText(Data, Size));
  TDataTable t(nullptr);
  bool ok = false;
  if (mode & 1) {
    int32_t at = 1;
    QYR_FUZZ_GUARD(ok = t.ReadFromXMLString(text, at, (mode & 2) ? "t1" : ""));
  } else {
    TStringStream s(text);
    QYR_FUZZ_GUARD(ok = t.ReadFromXMLStream(&s, ""));
  }
  if (!ok) return 0;
  fuzz::CheckStreamCutsRefused(
      "data table", "datatable",
      [&](TStream* s) {
        if (!(mode & 1)) return t.ReadFromXMLStream(s, "");
        int32_t at = 1;
        return t.ReadFromXMLString(StreamAsString(s), at, "");
      },
      [&](TStream* s) { t.WriteToXMLStream(s, true, 0, ""); });
  return 0;
}
