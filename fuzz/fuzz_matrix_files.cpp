// The matrix files: text (with a header or bare values), binary file and stream record,
// and the sparse file of the integer matrix (into a dense and a sparse matrix).
#include "fuzz/fuzz_support.h"
#include "math/QYR_matrix.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  // Bit 16 gives the adjust argument to both text loaders and both stream loaders.
  const bool adjust = (mode & 16) != 0;
  TMatrix m(nullptr);
  TIntMatrix im(nullptr);
  m.Resize(3, 3);
  im.Resize(3, 3);
  // With bit 32 the integer matrix is switched to sparse storage before any reader runs, so every
  // integer reader also meets the sparse form.
  if (mode & 32) im.ArrayToSparse(4);
  // The lambda copies the whole input into the stream and rewinds it to position 0; otherwise the
  // loader would start reading at the stream's end.
  const auto stream = [&](TMemoryStream& s) {
    s.WriteBuffer(Data, static_cast<int64_t>(Size));
    s.SetPosition(0);
  };
  // mode % 8 picks one of eight readers; for example mode 83 gives 83 % 8 = 3, the integer binary
  // loader, with adjust set (83 & 16) but unused there.
  switch (mode % 8) {
    // Bit 64 is the third argument of the real matrix's text loader.
    case 0: QYR_FUZZ_GUARD(m.LoadFromFile(fuzz::InputFile(Data, Size, ".txt"), adjust, (mode & 64) != 0)); break;
    case 1: QYR_FUZZ_GUARD(im.LoadFromFile(fuzz::InputFile(Data, Size, ".txt"), adjust)); break;
    case 2: QYR_FUZZ_GUARD(m.LoadBinary(fuzz::InputFile(Data, Size, ".bin"))); break;
    case 3: QYR_FUZZ_GUARD(im.LoadBinary(fuzz::InputFile(Data, Size, ".bin"))); break;
    case 4: {
      TMemoryStream s;
      stream(s);
      QYR_FUZZ_GUARD(m.LoadFromStream(&s, adjust));
      break;
    }
    case 5: {
      TMemoryStream s;
      stream(s);
      QYR_FUZZ_GUARD(im.LoadFromStream(&s, adjust));
      break;
    }
    case 6: {
      int32_t nc, nr;
      std::string id;
      const std::string& name = fuzz::InputFile(Data, Size, ".bin");
      // Both matrix types read the same file's header into the same nc, nr and id.
      QYR_FUZZ_GUARD(m.ReadBinaryHeader(name, nc, nr, id));
      QYR_FUZZ_GUARD(im.ReadBinaryHeader(name, nc, nr, id));
      break;
    }
    default: QYR_FUZZ_GUARD(im.LoadSparseMat(fuzz::InputFile(Data, Size, ".txt"))); break;
  }
  return 0;
}
