// ASC files of the data table: the reader against small fixtures, every result code,
// the events after an import, and the round trip of the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "platform/Classes.h"
#include "platform/Clipbrd.h"
#include "test_datatable_util.h"

using namespace qyr;
using namespace qyr::dttest;

namespace {

std::string Fixture(const std::string& name) { return QYR_TEST_DATA_DIR "/math/datatable/" + name; }

}  // namespace

TEST(DataTableASC, LayoutDoesNotMatterForTheValues) {
  for (const char* f : {"basic.asc", "spread.asc", "oneline.asc"}) {
    TDataTable t(nullptr);
    ASSERT_EQ(t.ImportASC(Fixture(f)), 0) << f;
    ASSERT_EQ(t.NrOfColumns(), 3) << f;
    ASSERT_EQ(t.NrOfRows(), 2) << f;
    EXPECT_EQ(t.Comment(), "three by two");
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(t.GetElem(c, r), 3 * (r - 1) + c) << f;
        EXPECT_EQ(t.GetCellState(c, r), 0) << f;
      }
    EXPECT_EQ(t.GetColName(3), "C-3");
    EXPECT_EQ(t.GetRowName(2), "R-2");
    EXPECT_EQ(t.GetMScaleType(2), TMScaleType::stInterval);
  }
}

TEST(DataTableASC, NamesAttributesAndMissingValues) {
  TDataTable t(nullptr);
  ASSERT_EQ(t.ImportASC(Fixture("names.asc")), 0);
  EXPECT_EQ(t.GetColName(1), "first col");
  EXPECT_EQ(t.GetColName(2), "");
  EXPECT_EQ(t.GetColName(3), "plain\"quote");
  // Attributes are rounded half to even.
  EXPECT_EQ(t.GetRowAttrib(1), 2);
  EXPECT_EQ(t.GetRowAttrib(2), 4);
  EXPECT_EQ(t.GetRowAttrib(3), -2);
  EXPECT_EQ(t.GetRowName(1), "alpha");
  EXPECT_EQ(t.GetRowName(2), "two words");
  EXPECT_EQ(t.GetRowName(3), "");
  EXPECT_EQ(t.GetElem(1, 1), 1.5);
  EXPECT_EQ(t.GetElem(2, 1), 0.0);
  EXPECT_EQ(t.GetCellState(2, 1), csUndefined);
  EXPECT_EQ(t.GetElem(3, 1), -2000.0);
  EXPECT_EQ(t.GetElem(1, 2), 0.0);
  EXPECT_EQ(t.GetCellState(1, 2), csEmpty);
  EXPECT_EQ(t.GetElem(2, 2), 0.25);
  EXPECT_EQ(t.GetElem(3, 2), 7.0);
  EXPECT_EQ(t.GetCellState(3, 2), 0);
  EXPECT_EQ(t.GetElem(3, 3), 3.0);
}

TEST(DataTableASC, VariableTypeBlock) {
  TDataTable t(nullptr);
  EventLog log;
  log.Bind(t);
  ASSERT_EQ(t.ImportASC(Fixture("vartypes.asc")), 0);
  EXPECT_EQ(t.GetColName(2), "b");
  EXPECT_EQ(t.GetMScaleType(1), TMScaleType::stRatio);
  EXPECT_EQ(t.GetMScaleType(2), TMScaleType::stInterval);
  EXPECT_EQ(t.GetMScaleType(3), TMScaleType::stNominal);
  EXPECT_EQ(t.GetNominalID(3, 1), "red");
  EXPECT_EQ(t.GetNominalID(3, 2), "green");
  EXPECT_EQ(t.GetNominalID(3, 3), "");
  EXPECT_EQ(t.GetElemNominal(3, 2), "green");
  // The declarations fire their setup events before the closing notifications.
  const std::vector<std::string> tail = {"Change", "CellState", "Attrib", "Names", "Setup", "Resize"};
  ASSERT_GE(log.ev.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(log.ev.end() - 6, log.ev.end()), tail);
}

TEST(DataTableASC, ResultCodes) {
  struct Case {
    const char* file;
    int code, cols, rows;
  } cases[] = {
      {"badcols.asc", -1, 1, 1},    {"badrows.asc", -2, 1, 1},    {"badflag.asc", -3, 1, 1},
      {"badattrib.asc", -5, 2, 2},  {"lowernan.asc", -6, 2, 2},   {"comma.asc", -6, 2, 2},
      {"short.asc", -6, 2, 8},      {"hugecounts.asc", -1, 1, 1}, {"hugerows.asc", -6, 2, 3},
      {"overflow.asc", -6, 2, 2},   {"no such file.asc", -8, 1, 1},
  };
  for (const Case& c : cases) {
    TDataTable t(nullptr);
    t.SetElem(1, 1, 42);
    EXPECT_EQ(t.ImportASC(Fixture(c.file)), c.code) << c.file;
    EXPECT_EQ(t.NrOfColumns(), c.cols) << c.file;
    EXPECT_EQ(t.NrOfRows(), c.rows) << c.file;
    EXPECT_EQ(t.NumericData->NrOfRows(), c.rows) << c.file;
    if (c.code > -5 || c.code == -8) {
      EXPECT_EQ(t.GetElem(1, 1), 42.0) << c.file;  // untouched
    }
  }
  TDataTable t(nullptr);
  // The failing row is kept with the values read before the error and zeros behind.
  ASSERT_EQ(t.ImportASC(Fixture("lowernan.asc")), -6);
  EXPECT_EQ(t.GetElem(1, 2), 3.0);
  EXPECT_EQ(t.GetElem(2, 2), 0.0);
  ASSERT_EQ(t.ImportASC(Fixture("badattrib.asc")), -5);
  EXPECT_EQ(t.GetElem(2, 1), 11.0);
  EXPECT_EQ(t.GetElem(1, 2), 0.0);
  EXPECT_EQ(t.GetRowName(2), "R-2");
  ASSERT_EQ(t.ImportASC(Fixture("short.asc")), -6);
  EXPECT_EQ(t.GetElem(1, 7), 7.5);
  EXPECT_EQ(t.GetElem(2, 7), 7.0);
  EXPECT_EQ(t.GetElem(1, 8), 0.0);
  EXPECT_EQ(t.GetRowName(8), "R-8");
  ASSERT_EQ(t.ImportASC(Fixture("hugerows.asc")), -6);
  EXPECT_EQ(t.GetElem(1, 3), 5.0);
  // A value beyond the double range is no number; one below it reads as zero with its sign.
  ASSERT_EQ(t.ImportASC(Fixture("overflow.asc")), -6);
  EXPECT_TRUE(SameBits(t.GetElem(1, 1), 0.0));
  EXPECT_TRUE(SameBits(t.GetElem(2, 1), -0.0));
  EXPECT_EQ(t.GetCellState(2, 1), 0);
  EXPECT_EQ(t.GetElem(1, 2), 3.0);
  EXPECT_EQ(t.GetElem(2, 2), 0.0);
}

TEST(DataTableASC, EventsAfterAnImport) {
  TDataTable t(nullptr);
  t.Resize(2, 5);
  EventLog log;
  log.Bind(t);
  // A missing file: nothing at all.
  EXPECT_EQ(t.ImportASC(Fixture("missing.asc")), -8);
  EXPECT_TRUE(log.ev.empty());
  ASSERT_EQ(t.ImportASC(Fixture("basic.asc")), 0);
  EXPECT_EQ(log.ev, (std::vector<std::string>{"Change", "CellState", "Attrib", "Names", "Setup", "Resize"}));
  EXPECT_EQ(log.resizes, (std::vector<std::vector<int>>{{2, 5, 3, 2}}));
  // A bad header leaves the content, fires the notifications and reports equal sizes.
  log.ev.clear();
  log.resizes.clear();
  t.SetComment("kept");
  log.ev.clear();
  EXPECT_EQ(t.ImportASC(Fixture("badflag.asc")), -3);
  EXPECT_EQ(log.ev, (std::vector<std::string>{"Change", "CellState", "Attrib", "Names", "Setup", "Resize"}));
  EXPECT_EQ(log.resizes, (std::vector<std::vector<int>>{{3, 2, 3, 2}}));
  EXPECT_EQ(t.Comment(), "kept");
  EXPECT_EQ(t.GetElem(3, 2), 6.0);
  // The matrix is attached again: its changes reach the table.
  log.ev.clear();
  t.SetElem(1, 1, 9);
  EXPECT_EQ(log.ev, std::vector<std::string>{"Change"});
  // A bad value: the same notifications, the size of the rows kept.
  log.ev.clear();
  log.resizes.clear();
  EXPECT_EQ(t.ImportASC(Fixture("short.asc")), -6);
  EXPECT_EQ(log.ev, (std::vector<std::string>{"Change", "CellState", "Attrib", "Names", "Setup", "Resize"}));
  EXPECT_EQ(log.resizes, (std::vector<std::vector<int>>{{3, 2, 2, 8}}));
}

TEST(DataTableASC, ConversionErrorInTheTypeBlockRestoresTheTable) {
  TDataTable t(nullptr);
  t.SetElem(1, 1, 42);
  EventLog log;
  log.Bind(t);
  EXPECT_THROW(t.ImportASC(Fixture("badvartype.asc")), EConvertError);
  // The table keeps its content, the handlers are back and the matrix is bound.
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.GetElem(1, 1), 42.0);
  ASSERT_FALSE(log.resizes.empty());
  EXPECT_EQ(log.resizes.back(), (std::vector<int>{1, 1, 1, 1}));
  log.ev.clear();
  t.SetElem(1, 1, 5);
  EXPECT_EQ(log.ev, std::vector<std::string>{"Change"});
  log.resizes.clear();
  EXPECT_EQ(t.ImportASC(Fixture("basic.asc")), 0);
  EXPECT_EQ(log.resizes.size(), 1u);
}

namespace {

// A table with everything the ASC writer has to carry.
void Awkward(TDataTable& t) {
  t.Resize(5, 4);
  t.SetComment("  round trip: \"quotes\", blanks & Umlaute \xC3\xA4\xC3\xB6");
  const char* colNames[] = {"plain", "two words", "", " lead and trail ", "a\"b c\"\"d"};
  for (int c = 0; c < 5; ++c) {
    t.SetColName(c + 1, colNames[c]);
    t.SetColAttrib(c + 1, c * 1000 - 2);
  }
  const std::string rowNames[] = {"\"", std::string(50, 'n'), "x\"", "\"quoted\" start"};
  for (int r = 0; r < 4; ++r) t.SetRowName(r + 1, rowNames[r]);
  t.SetRowAttrib(1, -2147483647 - 1);
  t.SetRowAttrib(2, 2147483647);
  t.SetRowAttrib(3, 0);
  t.SetRowAttrib(4, 255);
  const double vals[] = {3.141592653589793, 1e-300, -0.0, 1.7976931348623157e308, 0.1, -2.5e-7, 123456789012345678.0};
  int k = 0;
  for (int c = 1; c <= 5; ++c)
    for (int r = 1; r <= 4; ++r) t.SetElem(c, r, vals[k++ % 7]);
  const uint8_t states[] = {0, 1, 2, 3, 4, 32, 64, 128, 255, 66, 129, 0};
  k = 0;
  for (int c = 1; c <= 5; ++c)
    for (int r = 1; r <= 4; ++r) t.SetCellState(c, r, states[k++ % 12]);
  t.SetCellState(5, 4, 64);
  t.SetElem(5, 4, std::numeric_limits<double>::infinity());  // marked number cell without a finite value
  t.SetMScaleType(1, TMScaleType::stUnknown);
  t.SetMScaleType(2, TMScaleType::stNominal);
  t.SetNominalID(2, 1, "red");
  t.SetNominalID(2, 2, " blank");
  t.SetNominalID(2, 7, "a=b");
  t.SetNominalID(2, 150, "x>y");
  t.SetMScaleType(3, TMScaleType::stOrdinal);
  t.SetNominalID(3, 3, "<low>");
  t.SetMScaleType(4, TMScaleType::stNominal);
  t.SetNominalID(4, 1, "hidden");
  t.SetMScaleType(4, TMScaleType::stRatio);  // the identifier stays in its slot
}

// The setup agrees, number cells keep their bits and the other cells read back as 0.
void ExpectSameTable(const TDataTable& a, const TDataTable& b) {
  ExpectSameSetup(a, b);
  if (::testing::Test::HasFatalFailure()) return;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) {
      if (a.GetIsNumber(c, r) && std::isfinite(a.NumericData->GetVal(c, r)))
        EXPECT_TRUE(SameBits(a.NumericData->GetVal(c, r), b.NumericData->GetVal(c, r))) << c << "," << r;
      else
        EXPECT_EQ(b.NumericData->GetVal(c, r), 0.0) << c << "," << r;
    }
}

}  // namespace

TEST(DataTableASC, ExportReadsBackExactly) {
  TDataTable a(nullptr);
  Awkward(a);
  const std::string f = TempFile("roundtrip.asc");
  const std::string text = a.ExportAsASC(f, 0);
  EXPECT_EQ(text, ReadWholeFile(f));
  TDataTable b(nullptr);
  ASSERT_EQ(b.ImportASC(f), 0) << text;
  // The infinite value cannot be written: the cell comes back undefined, with its mark.
  a.SetCellState(5, 4, 64 | csUndefined);
  ExpectSameTable(a, b);
  EXPECT_EQ(b.GetNominalID(4, 1), "");
  b.SetMScaleType(4, TMScaleType::stNominal);
  EXPECT_EQ(b.GetNominalID(4, 1), "hidden");
  // Export of the re-read table gives the same text.
  a.SetMScaleType(4, TMScaleType::stRatio);
  b.SetMScaleType(4, TMScaleType::stRatio);
  EXPECT_EQ(b.ExportAsASC(TempFile("again.asc"), 0), a.ExportAsASC(TempFile("first.asc"), 0));
}

namespace {

// A table of other content that an import replaces (or keeps).
void Other(TDataTable& t) {
  t.Resize(2, 3);
  t.SetComment("other");
  t.SetColName(2, "kept");
  t.SetMScaleType(1, TMScaleType::stNominal);
  t.SetNominalID(1, 1, "x");
  t.SetElem(2, 3, -7.5);
  t.SetCellState(2, 2, csMarkA);
}

// Everything a table holds, as one text.
std::string Fingerprint(const TDataTable& t) {
  return std::to_string(t.NrOfColumns()) + "x" + std::to_string(t.NrOfRows()) + " " + t.Comment() + " " +
         t.CRCofNamesAndAttributes() + " " + t.CRCofCellStates() + " " + t.NumericData->CRCofData();
}

}  // namespace

// A written file cut at a few places, read into a table holding other content (and placed
// into a larger one): a cut in the header or in a block after the data changes nothing; a
// cut in the data keeps the rows up to the one it falls in.
TEST(DataTableASC, CutFilesAreRefusedOrKeepWhatWasRead) {
  TDataTable a(nullptr);
  Awkward(a);
  TMemoryStream ms;
  const std::string text = a.ExportAsASC(&ms, 0);
  a.SetCellState(5, 4, 64 | csUndefined);  // the infinite value reads back undefined
  const std::size_t types = text.find("<VARTYPES>"), typesEnd = text.find("</VARTYPES>");
  const std::size_t extras = text.find("<TABLEEXTRAS>"), extrasEnd = text.find("</TABLEEXTRAS>");
  ASSERT_TRUE(types != std::string::npos && extras != std::string::npos);
  ASSERT_EQ(text.substr(types - 5, 5), "NAN\r\n");  // the last value of the data
  // The position after line n.
  auto afterLine = [&](int n) {
    std::size_t p = 0;
    for (int k = 0; k < n; ++k) p = text.find("\r\n", p) + 2;
    return p;
  };
  struct TCase {
    std::size_t Length;
    int Code, Rows;  // Rows: of the table after a -5 or -6
  };
  const TCase cases[] = {
      {text.size(), 0, 0},     {text.size() - 1, 0, 0},
      {text.size() - 2, 0, 0}, {extrasEnd + 5, -9, 0},
      {extras + 15, -9, 0},    {extras + 4, -9, 0},
      {typesEnd + 5, -9, 0},   {types + 20, -9, 0},
      {types + 12, -9, 0},     {types, -9, 0},
      {types - 3, -6, 4},     // the last value, NAN, cut to NA
      {afterLine(6), -5, 2},  // after the names and row 1: the attribute of row 2 is missing
      {afterLine(4), -1, 0},  // the header alone announces columns the file does not hold
      {afterLine(1), -1, 0},   {0, -1, 0},
  };
  const std::string f = TempFile("cut.asc");
  for (const TCase& c : cases) {
    SCOPED_TRACE("cut at " + std::to_string(c.Length) + " of " + std::to_string(text.size()));
    WriteFileAtomically(f, text.substr(0, c.Length));
    TDataTable t(nullptr);
    Other(t);
    const std::string before = Fingerprint(t);
    EXPECT_EQ(t.ImportASC(f), c.Code);
    if (c.Code == 0) {
      ExpectSameTable(a, t);
    } else if (c.Code == -5 || c.Code == -6) {
      EXPECT_EQ(t.NrOfRows(), c.Rows);
    } else {
      EXPECT_EQ(Fingerprint(t), before);
    }
    // Placed into a larger table: nothing is placed from a refused file.
    TDataTable big(nullptr);
    big.Resize(8, 8);
    big.SetElem(3, 3, 1.25);
    const std::string bigBefore = Fingerprint(big);
    EXPECT_EQ(big.ReadFromASC(f, 2, 2, true), c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(big.GetMScaleType(3), TMScaleType::stNominal);
    } else if (c.Code != -5 && c.Code != -6) {
      EXPECT_EQ(Fingerprint(big), bigBefore);
    }
  }
  // The closing marker without its "/": the block does not end, nothing changes.
  std::string unclosed = text;
  unclosed.erase(typesEnd + 1, 1);
  WriteFileAtomically(f, unclosed);
  TDataTable t(nullptr);
  Other(t);
  const std::string before = Fingerprint(t);
  EXPECT_EQ(t.ImportASC(f), -9);
  EXPECT_EQ(Fingerprint(t), before);
}

TEST(DataTableASC, IdentifiersCannotBreakTheTypeBlock) {
  // An identifier with a line end must not turn its tail into a line of its own, nor one
  // that reads as the closing marker end the block.
  TDataTable a(nullptr);
  a.Resize(2, 1);
  a.SetMScaleType(2, TMScaleType::stNominal);
  a.SetNominalID(2, 1, "\nUNKNOWN 1");
  a.SetNominalID(2, 2, "x\r\nSTATE 1");
  a.SetNominalID(2, 3, "</VarTypes");  // as an item it would close the block
  a.SetNominalID(2, 4, "red");
  TMemoryStream ms;
  a.ExportAsASC(&ms, 0);
  ms.SetPosition(0);
  TDataTable b(nullptr);
  ASSERT_EQ(b.ImportASC(&ms), 0);
  EXPECT_EQ(b.GetMScaleType(1), TMScaleType::stInterval);
  EXPECT_EQ(b.GetNominalID(2, 1), " UNKNOWN 1");
  EXPECT_EQ(b.GetNominalID(2, 2), "x  STATE 1");
  EXPECT_EQ(b.GetNominalID(2, 3), "</VarTypes");
  EXPECT_EQ(b.GetNominalID(2, 4), "red");
}

TEST(DataTableASC, PrecisionOfTheWrittenValues) {
  TDataTable a(nullptr);
  a.Resize(2, 2);
  a.SetElem(2, 2, 2.0 / 3.0);
  a.ExportAsASC(TempFile("plain3.asc"), 3);
  TDataTable b(nullptr);
  ASSERT_EQ(b.ImportASC(TempFile("plain3.asc")), 0);
  EXPECT_EQ(b.GetElem(2, 2), 0.667);
  a.ExportAsASC(TempFile("plain0.asc"), 0);
  ASSERT_EQ(b.ImportASC(TempFile("plain0.asc")), 0);
  EXPECT_EQ(b.GetElem(2, 2), 2.0 / 3.0);
}

TEST(DataTableASC, StreamsCarryTheSameText) {
  TDataTable a(nullptr);
  Awkward(a);
  TMemoryStream ms;
  const std::string text = a.ExportAsASC(&ms, 0);
  EXPECT_EQ(ms.Size(), static_cast<int64_t>(text.size()));
  ms.SetPosition(0);
  TDataTable b(nullptr);
  ASSERT_EQ(b.ImportASC(&ms), 0);
  a.SetCellState(5, 4, 64 | csUndefined);
  ExpectSameTable(a, b);
}

TEST(DataTableASC, ReadFromASCPlacesTheCells) {
  TDataTable t(nullptr);
  t.Resize(4, 3);
  t.SetColName(4, "mine");
  EXPECT_EQ(t.ReadFromASC(Fixture("basic.asc"), 2, 2, false), 0);
  EXPECT_EQ(t.NrOfColumns(), 4);
  EXPECT_EQ(t.GetElem(2, 2), 1.0);
  EXPECT_EQ(t.GetElem(4, 3), 6.0);
  EXPECT_EQ(t.GetElem(1, 1), 0.0);
  EXPECT_EQ(t.GetColName(4), "mine");
  EXPECT_EQ(t.ReadFromASC(Fixture("vartypes.asc"), 2, 1, true), 0);
  EXPECT_EQ(t.GetColName(4), "c");
  EXPECT_EQ(t.GetMScaleType(4), TMScaleType::stNominal);
  EXPECT_EQ(t.GetNominalID(4, 2), "green");
  EXPECT_EQ(t.GetColName(1), "C-1");
  EXPECT_EQ(t.ReadFromASC(Fixture("missing.asc"), 1, 1, true), -8);
}

TEST(DataTableASC, ClipboardText) {
  TDataTable a(nullptr);
  Awkward(a);
  Clipboard()->SetAsText(a.ExportAsASC(TempFile("clip.asc"), 0));
  TDataTable b(nullptr);
  ASSERT_EQ(b.ImportASC(Clipboard()), 0);
  a.SetCellState(5, 4, 64 | csUndefined);
  ExpectSameTable(a, b);
  TDataTable c(nullptr);
  c.Resize(2, 2);
  EXPECT_EQ(c.ReadFromASC(Clipboard(), 2, 2, false), 0);
  EXPECT_TRUE(SameBits(c.GetElem(2, 2), 3.141592653589793));
  EXPECT_EQ(c.ImportASC(static_cast<TClipboard*>(nullptr)), -8);
}

TEST(DataTableASC, ImportKeepsAnAttachedMatrix) {
  // The caller's matrix is not freed by an import: it takes the file's values.
  auto* m = new TMatrix(nullptr);
  {
    TDataTable t(nullptr);
    t.AssignAnotherDataMatrix(m);
    ASSERT_EQ(t.ImportASC(Fixture("basic.asc")), 0);
    EXPECT_EQ(t.NumericData, m);
    EXPECT_EQ(m->NrOfColumns(), 3);
    EXPECT_EQ(m->GetVal(2, 2), 5.0);
    int changes = 0;
    t.OnChange = [&](TObject*) { ++changes; };
    m->SetVal(1, 1, 0.5);
    EXPECT_EQ(changes, 1);
  }
  EXPECT_EQ(m->GetVal(1, 1), 0.5);
  delete m;
}

TEST(DataTableASC, FailedExportLeavesNoFile) {
  TDataTable t(nullptr);
  const std::string f = TempFile("no_such_dir/sub/t.asc");
  EXPECT_THROW(t.ExportAsASC(f, 0), EInOutError);
  EXPECT_FALSE(std::filesystem::exists(f));
}
