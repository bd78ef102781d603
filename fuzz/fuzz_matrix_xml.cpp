// The XML elements of the matrices (the integer matrix dense and sparse), from a stream,
// an open text file and a file.
#include "fuzz/fuzz_support.h"
#include "math/QYR_matrix.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string_view text = fuzz::AsText(Data, Size);
  const std::string id = (mode & 8) ? "m1" : "";
  switch (mode % 6) {
    case 0: {
      TMatrix m(nullptr);
      TStringStream s(text);
      QYR_FUZZ_GUARD(m.ReadFromXMLStream(&s, id));
      break;
    }
    case 1: {
      TMatrix m(nullptr);
      TTextFile f(fuzz::InputFile(Data, Size, ".xml"));
      QYR_FUZZ_GUARD(f.Reset(); m.ReadFromOpenXMLFile(f, id); f.CloseFile());
      break;
    }
    case 2: {
      TIntMatrix m(nullptr);
      TStringStream s(text);
      QYR_FUZZ_GUARD(m.ReadFromXMLStream(&s, id));
      break;
    }
    case 3: {
      TIntMatrix m(nullptr);
      m.ArrayToSparse(8);
      TStringStream s(text);
      QYR_FUZZ_GUARD(m.ReadFromXMLStream(&s, id));
      break;
    }
    case 4: {
      TMat3D m(nullptr);
      TStringStream s(text);
      QYR_FUZZ_GUARD(m.ReadFromXMLStream(&s, id));
      break;
    }
    default: {
      TMat4D m(nullptr);
      QYR_FUZZ_GUARD(m.LoadFromXMLFile(fuzz::InputFile(Data, Size, ".xml"), id));
      break;
    }
  }
  return 0;
}
