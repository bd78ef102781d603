// ASCII85 decoding.
#include "base/QYR_dstruct.h"
#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"

// Writes the whole input into a memory stream and rewinds it so decoding starts at byte 0, then
// decodes it as ASCII85 into another memory stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  TMemoryStream in, out;
  in.WriteBuffer(Data, static_cast<int64_t>(Size));
  in.SetPosition(0);
  QYR_FUZZ_GUARD(DecodeASCII85(&in, &out));
  return 0;
}
