// The vector files: text (with a header or bare values) and the stream record.
#include "fuzz/fuzz_support.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  // mode % 5 picks the reader, and bit 3 is passed to each reader as adjust; mode 13 gives 13 % 5
  // = 3, the stream records, with adjust set.
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const bool adjust = (mode & 8) != 0;
  TVector v(nullptr);
  TIntVector iv(nullptr);
  // Both vectors hold five elements before the read, so every reader loads into an object that
  // already has data.
  v.Resize(5);
  iv.Resize(5);
  switch (mode % 5) {
    case 0: QYR_FUZZ_GUARD(v.LoadFromFile(fuzz::InputFile(Data, Size, ".txt"), adjust)); break;
    case 1: QYR_FUZZ_GUARD(v.LoadFromFile(fuzz::InputFile(Data, Size, ".txt"), adjust, true)); break;
    case 2: QYR_FUZZ_GUARD(iv.LoadFromFile(fuzz::InputFile(Data, Size, ".txt"), adjust)); break;
    case 3: {
      TMemoryStream s;
      s.WriteBuffer(Data, static_cast<int64_t>(Size));
      s.SetPosition(0);
      while (s.Position() < s.Size()) {
        bool ok = false;
        QYR_FUZZ_GUARD(ok = v.LoadFromStream(&s, adjust));
        // Records are read back to back until the stream is used up or a read returns false or
        // throws, which leaves ok false.
        if (!ok) break;
      }
      break;
    }
    default: {
      TMemoryStream s;
      s.WriteBuffer(Data, static_cast<int64_t>(Size));
      s.SetPosition(0);
      QYR_FUZZ_GUARD(iv.LoadFromStream(&s, adjust));
      break;
    }
  }
  return 0;
}
