// The data table's CSV import with every delimiter and header choice; what was read is
// written with the same choices and must read back to the same size, names and cells.
#include <cstring>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "math/QYR_datatable.h"

namespace {

// The table as text: size, the names the headers carry, the cells' states and bits.
std::string CSVImage(const qyr::TDataTable& t, bool ColNames, bool RowNames) {
  std::string out = std::to_string(t.NrOfColumns()) + "x" + std::to_string(t.NrOfRows()) + "\n";
  if (ColNames)
    for (int32_t c = 1; c <= t.NrOfColumns(); ++c) out += t.GetColName(c) + "\n";
  if (RowNames)
    for (int32_t r = 1; r <= t.NrOfRows(); ++r) out += t.GetRowName(r) + "\n";
  for (int32_t r = 1; r <= t.NrOfRows(); ++r) {
    for (int32_t c = 1; c <= t.NrOfColumns(); ++c) {
      const double v = t.GetElem(c, r);
      char bits[sizeof v];
      std::memcpy(bits, &v, sizeof v);
      out += std::to_string(t.GetCellState(c, r)) + ":" + std::string(bits, sizeof bits) + " ";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string& name = fuzz::InputFile(Data, Size, ".csv");
  TDataTable t(nullptr);
  const auto delim = static_cast<TCSVDelimiters>(mode % 5);
  const bool colNames = (mode & 8) != 0, rowNames = (mode & 16) != 0;
  int32_t code = -1;
  QYR_FUZZ_GUARD(code = t.ImportFromCSV(name, delim, colNames, rowNames));
  if (code != 0 && code != -6) return 0;
  // A table without cells keeps its other dimension only in the names that the headers
  // carry; the round trip is asked of every other table.
  if (t.NrOfColumns() == 0 && !rowNames) return 0;
  if (t.NrOfRows() == 0 && !colNames) return 0;
  const auto writeAs = delim == TCSVDelimiters::csvUnknown ? TCSVDelimiters::csvComma : delim;
  const std::string again = name + ".again.csv";
  const std::string text = t.ExportAsCSV(again, 0, writeAs, colNames, rowNames);
  TDataTable back(nullptr);
  if (back.ImportFromCSV(again, delim, colNames, rowNames) != 0) fuzz::Finding("CSV round trip refused", text);
  if (CSVImage(back, colNames, rowNames) != CSVImage(t, colNames, rowNames))
    fuzz::Finding("CSV round trip changed the table", text);
  if ((mode & 32) && !colNames) {
    // With the comment: its record stands where a header would, so a reader that takes
    // the first record for the header reads every row.
    const std::string withComment = t.ExportAsCSV(again, 0, writeAs, false, rowNames, false, true);
    TDataTable c(nullptr);
    if (c.ImportFromCSV(again, writeAs, true, rowNames) != 0) fuzz::Finding("CSV comment round trip refused", withComment);
    if (CSVImage(c, false, rowNames) != CSVImage(t, false, rowNames))
      fuzz::Finding("CSV comment round trip changed the table", withComment);
  }
  std::error_code ec;
  std::filesystem::remove(again, ec);
  return 0;
}
