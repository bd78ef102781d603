// The Kohonen network's XML document, from a stream and from a file.  A network that was
// read refuses its own document cut short and keeps its content.
#include "fuzz/fuzz_support.h"
#include "math/QYR_kohonen.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  TKohonen k(nullptr);
  bool ok = false;
  if (mode & 1) {
    TStringStream s(fuzz::AsText(Data, Size));
    QYR_FUZZ_GUARD(ok = k.ReadFromXMLStream(&s, ""));
  } else {
    const std::string& name = fuzz::InputFile(Data, Size, ".xml");
    QYR_FUZZ_GUARD(ok = k.LoadFromXMLFile(name, (mode & 2) ? "net2" : ""));
  }
  if (!ok) return 0;
  fuzz::CheckStreamCutsRefused(
      "Kohonen network", "kohonen", [&](TStream* s) { return k.ReadFromXMLStream(s, ""); },
      [&](TStream* s) { k.WriteToXMLStream(s, true, ""); });
  return 0;
}
