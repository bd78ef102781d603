// The 4-D matrix file: whole loads, element reads, layer reads and the header.
#include "fuzz/fuzz_support.h"
#include "math/QYR_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const uint8_t a = fuzz::TakeByte(Data, Size), b = fuzz::TakeByte(Data, Size);
  const std::string& name = fuzz::InputFile(Data, Size, ".m4d");
  TMat4D m(nullptr);
  m.Resize(2, 2, 2, 2);
  const int32_t s = static_cast<int8_t>(a), e = static_cast<int8_t>(b);
  switch (mode % 5) {
    case 0: QYR_FUZZ_GUARD(m.LoadBinary(name, s, e)); break;
    case 1: {
      int64_t seen = 0;
      m.OnReadElement = [&](TObject*, int32_t, int32_t, int32_t, int32_t, double) { ++seen; };
      QYR_FUZZ_GUARD(m.ReadBinary(name, s, e));
      break;
    }
    case 2: QYR_FUZZ_GUARD(m.ReadLayer(name, s, e)); break;
    case 3: {
      TDouble2DArray d;
      QYR_FUZZ_GUARD(m.ReadLayer(name, s, e, d));
      break;
    }
    default: {
      int32_t nc, nr, nl, nt;
      std::string id;
      QYR_FUZZ_GUARD(m.ReadBinaryHeader(name, nc, nr, nl, nt, id));
      break;
    }
  }
  return 0;
}
