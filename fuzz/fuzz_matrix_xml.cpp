// The XML elements of the matrices (the integer matrix dense and sparse), from a stream,
// an open text file and a file.  A matrix that was read refuses its own element cut short
// and keeps its content.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "math/QYR_matrix.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"

namespace {

using namespace qyr;

template <class M>
void CheckCuts(M& m, bool ok) {
  if (!ok) return;
  fuzz::CheckStreamCutsRefused(
      "matrix element", "matrix", [&](TStream* s) { return m.ReadFromXMLStream(s, ""); },
      [&](TStream* s) { m.WriteToXMLStream(s, true, ""); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string_view text = fuzz::AsText(Data, Size);
  const std::string id = (mode & 8) ? "m1" : "";
  bool ok = false;
  switch (mode % 6) {
    case 0: {
      TMatrix m(nullptr);
      TStringStream s(text);
      QYR_FUZZ_GUARD(ok = m.ReadFromXMLStream(&s, id));
      CheckCuts(m, ok);
      break;
    }
    case 1: {
      TMatrix m(nullptr);
      TTextFile f(fuzz::InputFile(Data, Size, ".xml"));
      QYR_FUZZ_GUARD(f.Reset(); ok = m.ReadFromOpenXMLFile(f, id); f.CloseFile());
      CheckCuts(m, ok);
      break;
    }
    case 2: {
      TIntMatrix m(nullptr);
      TStringStream s(text);
      QYR_FUZZ_GUARD(ok = m.ReadFromXMLStream(&s, id));
      CheckCuts(m, ok);
      break;
    }
    case 3: {
      TIntMatrix m(nullptr);
      m.ArrayToSparse(8);
      TStringStream s(text);
      QYR_FUZZ_GUARD(ok = m.ReadFromXMLStream(&s, id));
      CheckCuts(m, ok);
      break;
    }
    case 4: {
      TMat3D m(nullptr);
      TStringStream s(text);
      QYR_FUZZ_GUARD(ok = m.ReadFromXMLStream(&s, id));
      CheckCuts(m, ok);
      break;
    }
    default: {
      TMat4D m(nullptr);
      QYR_FUZZ_GUARD(ok = m.LoadFromXMLFile(fuzz::InputFile(Data, Size, ".xml"), id));
      CheckCuts(m, ok);
      break;
    }
  }
  return 0;
}
