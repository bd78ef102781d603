// The Kohonen network's XML document, from a stream and from a file.
#include "fuzz/fuzz_support.h"
#include "math/QYR_kohonen.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  TKohonen k(nullptr);
  if (mode & 1) {
    TStringStream s(fuzz::AsText(Data, Size));
    QYR_FUZZ_GUARD(k.ReadFromXMLStream(&s, ""));
  } else {
    const std::string& name = fuzz::InputFile(Data, Size, ".xml");
    QYR_FUZZ_GUARD(k.LoadFromXMLFile(name, (mode & 2) ? "net2" : ""));
  }
  return 0;
}
