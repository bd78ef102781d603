// The XML document of the data table: exact round trips through files, streams, strings
// and open text files, selection by identifier, and refusal of invalid documents.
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
#include "platform/TextFile.h"
#include "test_datatable_util.h"
#include "tests/support/xml_documents.h"

using namespace qyr;
using namespace qyr::dttest;

namespace {



// Builds a 4x3 table full of content that XML must escape or keep exactly: markup characters, an
// empty and a blank-padded column name, a tab in a row name, non-ASCII bytes in the comment, and
// negative and large attributes.
void AwkwardXmlTable(TDataTable& t) {
  t.Resize(4, 3);
  t.SetComment("xml <test> & \"quotes\" \xC3\xA4");
  t.SetColName(1, "a<b>&c");
  t.SetColName(2, "");
  t.SetColName(3, "  blanks  ");
  t.SetRowName(2, "tab\there");
  t.SetColAttrib(4, -7);
  t.SetRowAttrib(3, 123456789);
  // The six values cycle through the 12 cells in column order (k % 6), so cell (4,3) is k = 11 and
  // gets v[5] = 2/3. The values include negative zero, a subnormal, infinity and NaN, which only a
  // bit-exact round trip preserves.
  const double v[] = {0.1, -0.0, 1e-310, std::numeric_limits<double>::infinity(), std::nan(""), 2.0 / 3.0};
  int k = 0;
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 3; ++r) {
      t.SetElem(c, r, v[k % 6]);
      // Cell states are (k * 37) % 256, so column 1 gets 0, 37 and 74. The damaged-document test
      // searches for exactly that state list.
      t.SetCellState(c, r, static_cast<uint8_t>((k * 37) % 256));
      ++k;
    }
  t.SetMScaleType(1, TMScaleType::stUnknown);
  t.SetMScaleType(2, TMScaleType::stOrdinal);
  t.SetNominalID(2, 1, "x>y");
  t.SetNominalID(2, 150, "&amp;");
  t.SetMScaleType(3, TMScaleType::stNominal);
  // Column 3 gets a nominal ID and is then switched to interval. The file test shows the ID
  // survives the round trip and reappears once the column is made nominal again.
  t.SetNominalID(3, 4, "hidden");
  t.SetMScaleType(3, TMScaleType::stInterval);
}

// The setup agrees and every value keeps its bits.
void ExpectIdentical(const TDataTable& a, const TDataTable& b) {
  ExpectSameSetup(a, b);
  // ExpectSameSetup stops at its first failed size assertion. The cell loop below would then index
  // tables of different sizes, so it is skipped after any fatal failure.
  if (::testing::Test::HasFatalFailure()) return;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) {
      const double x = a.NumericData->GetVal(c, r), y = b.NumericData->GetVal(c, r);
      // NaNs may differ in their payload bits, so any two NaNs count as equal. Every other value
      // must match bit for bit, which also tells -0.0 from 0.0.
      EXPECT_TRUE(SameBits(x, y) || (std::isnan(x) && std::isnan(y))) << c << "," << r;
    }
}

}  // namespace

TEST(DataTableXML, FileRoundTripIsExact) {
  TDataTable a(nullptr);
  AwkwardXmlTable(a);
  const std::string f = TempFile("t.xml");
  // This is written with 0 as the third argument, unlike the 3 used for open text files, where
  // values come back rounded. The exact comparison below relies on that difference.
  a.SaveAsXMLFile(f, 0, "first");
  const std::string text = ReadWholeFile(f);
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  TDataTable b(nullptr);
  std::vector<std::string> ev;
  b.OnChange = [&](TObject*) { ev.push_back("Change"); };
  b.OnChangeSetup = [&](TObject*) { ev.push_back("Setup"); };
  b.OnResize = [&](TObject*, int32_t, int32_t, int32_t nc, int32_t nr) {
    ev.push_back("Resize " + std::to_string(nc) + "x" + std::to_string(nr));
  };
  // Saved under "first" and found by "FIRST", so identifiers are matched without regard to case.
  ASSERT_TRUE(b.LoadFromXMLFile(f, "FIRST")) << text;
  ExpectIdentical(a, b);
  // A successful load fires each event once, in this order, and the resize reports the new size
  // 4x3.
  EXPECT_EQ(ev, (std::vector<std::string>{"Change", "Setup", "Resize 4x3"}));
  b.SetMScaleType(3, TMScaleType::stNominal);
  EXPECT_EQ(b.GetNominalID(3, 4), "hidden");
  // A non-matching identifier and a file that does not exist both give false.
  EXPECT_FALSE(b.LoadFromXMLFile(f, "other"));
  EXPECT_FALSE(b.LoadFromXMLFile(TempFile("missing.xml"), ""));
}

TEST(DataTableXML, StreamsStringsAndOpenFilesHoldSeveralTables) {
  TDataTable a(nullptr), s(nullptr);
  AwkwardXmlTable(a);
  s.Resize(2, 1);
  s.SetElem(2, 1, 5);
  TMemoryStream ms;
  // Two tables go into one stream, the second written with false. Reading "small" finds the second
  // table, and an empty identifier takes the first.
  a.WriteToXMLStream(&ms, true, 0, "big");
  s.WriteToXMLStream(&ms, false, 0, "small");
  ms.SetPosition(0);
  TDataTable b(nullptr);
  ASSERT_TRUE(b.ReadFromXMLStream(&ms, "small"));
  EXPECT_EQ(b.NrOfColumns(), 2);
  EXPECT_EQ(b.GetElem(2, 1), 5.0);
  ms.SetPosition(0);
  ASSERT_TRUE(b.ReadFromXMLStream(&ms, ""));
  ExpectIdentical(a, b);
  const std::string all(ms.Bytes().begin(), ms.Bytes().end());
  // The string position starts at 1. Each successful read moves at past the table it took, so the
  // next call continues there and fails after the last table.
  int32_t at = 1;
  TDataTable c(nullptr);
  ASSERT_TRUE(c.ReadFromXMLString(all, at, "big"));
  ExpectIdentical(a, c);
  ASSERT_TRUE(c.ReadFromXMLString(all, at, ""));  // continues with the next table
  EXPECT_EQ(c.NrOfColumns(), 2);
  EXPECT_FALSE(c.ReadFromXMLString(all, at, ""));
  // Open text files.
  const std::string f = TempFile("two.xml");
  {
    TTextFile out(f);
    out.Rewrite();
    s.WriteToOpenXMLFile(out, true, 0, "small");
    a.WriteToOpenXMLFile(out, false, 3, "big");
    out.CloseFile();
  }
  TTextFile in(f);
  in.Reset();
  TDataTable d(nullptr);
  ASSERT_TRUE(d.ReadFromOpenXMLFile(in, "big"));
  in.CloseFile();
  // Written with 3, the value 2/3 comes back as 0.667.
  EXPECT_EQ(d.GetElem(4, 3), 0.667);  // three significant digits
}

TEST(DataTableXML, InvalidDocumentsLeaveTheTableAlone) {
  // Each document is invalid in one way: no size, a non-numeric row count, an oversized table, too
  // many values for the rows, a comma as decimal mark, an unknown variable type, too many
  // attributes, or a column index beyond the size.
  const char* bad[] = {
      "<datatable><comment>no size</comment></datatable>",
      "<datatable><size columns=\"2\" rows=\"x\" /></datatable>",
      "<datatable><size columns=\"100000\" rows=\"100000\" /></datatable>",
      "<datatable><size columns=\"2\" rows=\"1\" /><datacells><cell col=\"1\" st=\"0\">1 2</cell></datacells>"
      "</datatable>",
      "<datatable><size columns=\"1\" rows=\"1\" /><datacells><cell col=\"1\" st=\"0\">1,5</cell></datacells>"
      "</datatable>",
      "<datatable><size columns=\"1\" rows=\"1\" /><vartype col=\"1\">Metric</vartype></datatable>",
      "<datatable><size columns=\"1\" rows=\"1\" /><colattrib>1 2</colattrib></datatable>",
      "<datatable><size columns=\"1\" rows=\"1\" /><colnames><colid ix=\"2\">x</colid></colnames></datatable>",
  };
  for (const char* doc : bad) {
    TDataTable t(nullptr);
    // The value 42 and the event counter prove that a refused document changes nothing and fires
    // nothing. The reader must therefore reject before touching the table.
    t.SetElem(1, 1, 42);
    int events = 0;
    t.OnChange = [&](TObject*) { ++events; };
    int32_t at = 1;
    EXPECT_FALSE(t.ReadFromXMLString(doc, at, "")) << doc;
    EXPECT_EQ(t.GetElem(1, 1), 42.0) << doc;
    EXPECT_EQ(events, 0) << doc;
  }
  // A minimal document with unknown elements inside.
  TDataTable t(nullptr);
  int32_t at = 1;
  // Unknown elements are skipped and zero rows are accepted. Columns without a name read back with
  // the default "C-2" style name.
  ASSERT_TRUE(t.ReadFromXMLString("<datatable id=\"x\"><size columns=\"2\" rows=\"0\" /><future>1</future>"
                                  "</datatable>",
                                  at, "X"));
  EXPECT_EQ(t.NrOfColumns(), 2);
  EXPECT_EQ(t.NrOfRows(), 0);
  EXPECT_EQ(t.GetColName(2), "C-2");
}

namespace {

// The document of a table as its stream writer writes it.
std::string XmlOfTable(TDataTable& t, const std::string& Id) {
  // Serialises with the same arguments for every call, so two results compare equal exactly when
  // the tables' content is equal.
  TStringStream s;
  t.WriteToXMLStream(&s, true, 0, Id);
  return s.DataString();
}

// Reads Doc through one of the four entry points.
bool ReadTableXml(TDataTable& t, const std::string& Doc, int EntryPoint) {
  // Entry points: 0 is a string from position 1, 1 is a stream, 2 loads a file by name, and 3
  // reads an already opened text file.
  switch (EntryPoint) {
    case 0: {
      int32_t at = 1;
      return t.ReadFromXMLString(Doc, at, "");
    }
    case 1: {
      TStringStream s(Doc);
      return t.ReadFromXMLStream(&s, "");
    }
    default: {
      const std::string f = TempFile("damaged.xml");
      WriteFileAtomically(f, Doc);
      if (EntryPoint == 2) return t.LoadFromXMLFile(f, "");
      TTextFile in(f);
      in.Reset();
      const bool ok = t.ReadFromOpenXMLFile(in, "");
      in.CloseFile();
      return ok;
    }
  }
}

}  // namespace

// A document cut short, with a lost ">" or a digit turned into a letter is refused by all
// four readers, and the table holding other content keeps it and hears nothing; the
// document whole, or without the line end after its closing tag, reads.
TEST(DataTableXML, DamagedDocumentsLeaveTheTableAlone) {
  TDataTable src(nullptr);
  AwkwardXmlTable(src);
  const std::string doc = XmlOfTable(src, "");
  std::vector<qyrtest::TDamagedDocument> cases = qyrtest::DamagedCopies(doc, "datatable");
  const auto flip = [&](const char* what, const std::string& from, const std::string& to) {
    std::string t = doc;
    const std::size_t at = t.find(from);
    // ASSERT_NE returns only from the lambda. A pattern the writer no longer produces records a
    // failure and adds no case.
    ASSERT_NE(at, std::string::npos) << from;
    t.replace(at, from.size(), to);
    cases.push_back({what, t});
  };
  flip("a letter in a state attribute", "st=\"0 37 74\"", "st=\"0 3x 74\"");
  flip("a letter in a row index", "<rowid ix=\"2\">", "<rowid ix=\"x\">");
  flip("a row name swallowing a tag", "<rowid ix=\"2\">tab", "<rowid ix=\"2\"><b>tab");
  for (int entry = 0; entry < 4; ++entry) {
    for (const auto& c : cases) {
      TDataTable t(nullptr);
      t.Resize(2, 2);
      t.SetColName(1, "kept");
      t.SetElem(2, 2, 42);
      // The table's own document, taken before the read, catches any change in setup or values
      // after a refused read.
      const std::string before = XmlOfTable(t, "");
      EventLog log;
      log.Bind(t);
      EXPECT_FALSE(ReadTableXml(t, c.Text, entry)) << c.What << ", entry point " << entry;
      EXPECT_EQ(XmlOfTable(t, ""), before) << c.What << ", entry point " << entry;
      EXPECT_TRUE(log.ev.empty()) << c.What << ", entry point " << entry;
    }
    // Both the full document and the one shortened by two characters must read and match the
    // source bit for bit, through all four entry points.
    for (const std::string& whole : {doc, doc.substr(0, doc.size() - 2)}) {
      TDataTable t(nullptr);
      ASSERT_TRUE(ReadTableXml(t, whole, entry)) << entry;
      ExpectIdentical(src, t);
    }
  }
}
