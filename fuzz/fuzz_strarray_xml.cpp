// The string array's XML element.  An array that was read refuses its own element cut
// short and keeps its content.
#include "base/QYR_dstruct.h"
#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string& name = fuzz::InputFile(Data, Size, ".xml");
  TStringArray a(nullptr);
  bool ok = false;
  QYR_FUZZ_GUARD(ok = a.LoadFromXMLFile(name, (mode & 1) ? "s1" : ""));
  if (!ok) return 0;
  const std::string out = name + ".out";
  const auto write = [&] {
    a.SaveAsXMLFile(out, "");
    return ReadWholeFile(out);
  };
  fuzz::CheckCutsRefused(
      "string array", write(), "stringarray",
      [&](const std::string& doc) {
        return a.LoadFromXMLFile(fuzz::InputFile(reinterpret_cast<const uint8_t*>(doc.data()), doc.size(), ".xml"), "");
      },
      write);
  return 0;
}
