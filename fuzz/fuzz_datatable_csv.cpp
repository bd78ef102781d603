// The data table's CSV import with every delimiter and header choice.
#include "fuzz/fuzz_support.h"
#include "math/QYR_datatable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string& name = fuzz::InputFile(Data, Size, ".csv");
  TDataTable t(nullptr);
  const auto delim = static_cast<TCSVDelimiters>(mode % 5);
  QYR_FUZZ_GUARD(t.ImportFromCSV(name, delim, (mode & 8) != 0, (mode & 16) != 0));
  return 0;
}
