// The 4-D matrix file: whole loads, element reads, layer reads and the header.  A matrix
// that loads is saved again, and the saved file cut short or with one byte taken out is
// refused, leaving the matrix it was read into as it was.
#include "fuzz/fuzz_support.h"
#include "math/QYR_matrix.h"
#include "platform/Classes.h"

namespace {

void DamagedCopyIsRefused(const std::string& Bytes) {
  using namespace qyr;
  const std::string& name = fuzz::InputFile(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), ".cut.m4d");
  TMat4D t(nullptr);
  t.Resize(1, 2, 1, 1);
  t.SetVal(1, 2, 1, 1, 5);
  t.SetDataID("keep");
  bool loaded = false;
  QYR_FUZZ_GUARD(t.LoadBinary(name, 0, 0); loaded = true);
  if (loaded) fuzz::Finding("damaged 4-D file", "loaded");
  if (t.NrOfColumns() != 1 || t.NrOfRows() != 2 || t.GetVal(1, 2, 1, 1) != 5 || t.DataID() != "keep")
    fuzz::Finding("damaged 4-D file", "the matrix changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const uint8_t a = fuzz::TakeByte(Data, Size), b = fuzz::TakeByte(Data, Size);
  const std::string& name = fuzz::InputFile(Data, Size, ".m4d");
  TMat4D m(nullptr);
  m.Resize(2, 2, 2, 2);
  const int32_t s = static_cast<int8_t>(a), e = static_cast<int8_t>(b);
  switch (mode % 5) {
    case 0: {
      bool loaded = false;
      QYR_FUZZ_GUARD(m.LoadBinary(name, s, e); loaded = true);
      if (!loaded) break;
      const std::string& saved = fuzz::InputFile(nullptr, 0, ".saved.m4d");
      m.SaveBinary(saved, 0, 0);
      const std::string bytes = ReadWholeFile(saved);
      DamagedCopyIsRefused(bytes.substr(0, bytes.size() - 1 - a % bytes.size()));
      const std::size_t at = b * bytes.size() / 256;
      DamagedCopyIsRefused(bytes.substr(0, at) + bytes.substr(at + 1));
      break;
    }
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
