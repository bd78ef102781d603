// The ASC data file: its header reader and the data table's imports (whole table and
// placed into an existing one), from a stream and from a file.
#include "base/QYR_filesys.h"
#include "fuzz/fuzz_support.h"
#include "math/QYR_datatable.h"
#include "platform/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string_view text = fuzz::AsText(Data, Size);
  switch (mode % 5) {
    case 0: {
      TStringStream s(text);
      std::string title;
      int32_t nc, nr;
      bool ra, cn, rn, vt;
      QYR_FUZZ_GUARD(ReadHeaderOfASC(&s, title, nc, nr, ra, cn, rn, vt));
      break;
    }
    case 1: {
      const std::string& name = fuzz::InputFile(Data, Size, ".asc");
      std::string title;
      int32_t nc, nr;
      bool ra, cn, rn, vt;
      QYR_FUZZ_GUARD(ReadHeaderOfASC(name, title, nc, nr, ra, cn, rn, vt));
      break;
    }
    case 2: {
      TStringStream s(text);
      TDataTable t(nullptr);
      QYR_FUZZ_GUARD(t.ImportASC(&s));
      break;
    }
    case 3: {
      const std::string& name = fuzz::InputFile(Data, Size, ".asc");
      TDataTable t(nullptr);
      t.Resize(3, 4);
      QYR_FUZZ_GUARD(t.ImportASC(name));
      break;
    }
    default: {
      TStringStream s(text);
      TDataTable t(nullptr);
      t.Resize(2, 2);
      QYR_FUZZ_GUARD(t.ReadFromASC(&s, 1 + mode / 5 % 3, 1 + mode / 15 % 3, (mode & 0x80) != 0));
      break;
    }
  }
  return 0;
}
