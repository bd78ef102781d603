/*
 * Tests TRLData, the table behind a report listview: cell access with range checks, check-mark
 * columns, default values from column formats, clipboard and HTML export, sorting with undo, and
 * XML documents. In a check column each stored string starts with one mark character, ' ' or 'X',
 * which GetElem hides and Strings->GetString shows. Column 0 is a key column that the document and
 * row tests write, while Fill and Column below touch only columns 1 and up. FillForDocument and
 * ReadReplist feed the document tests the same text both as a string and through a temporary file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "gui/QYR_replist.h"
#include "platform/Classes.h"
#include "platform/Clipbrd.h"
#include "platform/SysUtils.h"
#include "tests/support/test_files.h"
#include "tests/support/xml_documents.h"

using namespace qyr;

namespace {

// A table of Nc columns and Nr rows with the cells given row by row.
void Fill(TRLData& d, int32_t Nc, int32_t Nr, const std::vector<std::string>& cells) {
  // Columns are set before rows. Each cell i then goes to column i % Nc + 1 and row i / Nc + 1, so
  // with Nc = 3 the fifth cell (i = 4) lands at column 2, row 2.
  d.SetNrCols(Nc);
  d.SetNrRows(Nr);
  for (std::size_t i = 0; i < cells.size(); ++i)
    d.SetElem(static_cast<int32_t>(i % Nc) + 1, static_cast<int32_t>(i / Nc) + 1, cells[i]);
}

// Reads through GetElem, so check marks are already stripped from the returned texts.
std::vector<std::string> Column(const TRLData& d, int32_t c) {
  std::vector<std::string> v;
  for (int32_t r = 1; r <= d.NrOfRows(); ++r) v.push_back(d.GetElem(c, r));
  return v;
}

}  // namespace

TEST(RLData, Defaults) {
  TRLData d(nullptr);
  EXPECT_EQ(d.NrOfColumns(), 1);
  EXPECT_EQ(d.NrOfRows(), 0);
  // The underlying string grid already reports one row while the table reports none.
  EXPECT_EQ(d.Strings->NrOfRows(), 1);
  EXPECT_EQ(d.GetColName(1), "C-1");
  EXPECT_EQ(d.CommonHeader(), "QYR Report Listview");
  EXPECT_EQ(d.LastSortColumn(), -1);
  EXPECT_TRUE(d.LastSortOrder());
  EXPECT_TRUE(d.SortToggle());
  EXPECT_EQ(d.Strings->AllocRowsBy(), 10);
  EXPECT_EQ(d.FeedbkNumCells(), 1);
  // A column count of 0 is raised to 1.
  d.SetNrCols(0);
  EXPECT_EQ(d.NrOfColumns(), 1);
  d.SetNrCols(3);
  d.SetNrRows(250);
  EXPECT_EQ(d.GetColName(3), "C-3");
  EXPECT_EQ(d.FeedbkNumCells(), 1000);
  EXPECT_EQ(d.FeedbkStep(), 11);
  // Out-of-range access is ignored.
  d.SetElem(4, 1, "x");
  d.SetElem(1, 251, "x");
  d.SetColName(0, "x");
  EXPECT_EQ(d.GetElem(4, 1), "");
  EXPECT_EQ(d.GetColName(0), "");
  EXPECT_EQ(d.GetColCheckMode(9), TCheckMode::cmNone);
  // Names and formats are cut, at a character boundary.
  d.SetColName(1, std::string(49, 'a') + "\xC3\xA4");
  EXPECT_EQ(d.GetColName(1), std::string(49, 'a'));
  d.SetColumnFormat(1, std::string(90, 'f'));
  EXPECT_EQ(d.GetColumnFormat(1).size(), 80u);
}

// Each case fills the column, switches to the starting mode, writes the raw texts again so the
// cells hold exactly `before`, and only then switches to the target mode.
TEST(RLData, CheckModeChanges) {
  struct Case {
    TCheckMode from, to;
    std::vector<std::string> before, after;
  };
  const std::vector<Case> cases = {
      {TCheckMode::cmNone, TCheckMode::cmBox, {"a", ""}, {" a", ""}},
      {TCheckMode::cmNone, TCheckMode::cmRadio, {"a", ""}, {" a", ""}},
      {TCheckMode::cmBox, TCheckMode::cmNone, {"Xa", " b", ""}, {"a", "b", ""}},
      {TCheckMode::cmBox, TCheckMode::cmRadio, {"Xa", " b", "", "Yc"}, {" a", " b", " ", " c"}},
      {TCheckMode::cmRadio, TCheckMode::cmBox, {"Xa", " b", ""}, {"Xa", " b", ""}},
  };
  for (const Case& k : cases) {
    TRLData d(nullptr);
    int changes = 0;
    d.SetNrRows(static_cast<int32_t>(k.before.size()));
    for (std::size_t i = 0; i < k.before.size(); ++i) d.Strings->SetString(1, static_cast<int32_t>(i) + 1, k.before[i]);
    d.SetColCheckMode(1, k.from);
    // The first switch may have added marks, so the raw texts are written a second time.
    for (std::size_t i = 0; i < k.before.size(); ++i) d.Strings->SetString(1, static_cast<int32_t>(i) + 1, k.before[i]);
    // The handler is installed after the setup, so the expected count of 0 shows that a mode
    // change fires no OnChange.
    d.Strings->OnChange = [&](TObject*) { ++changes; };
    d.SetColCheckMode(1, k.to);
    for (std::size_t i = 0; i < k.after.size(); ++i)
      EXPECT_EQ(d.Strings->GetString(1, static_cast<int32_t>(i) + 1), k.after[i]) << int(k.from) << "->" << int(k.to);
    EXPECT_EQ(changes, 0);
  }
  // The visible text stays; setting cmNone again gives the cell back.
  TRLData d(nullptr);
  d.SetNrRows(2);
  d.SetElem(1, 1, "a");
  d.SetColCheckMode(1, TCheckMode::cmBox);
  EXPECT_EQ(d.GetElem(1, 1), "a");
  EXPECT_TRUE(d.GetCheckedCol(1));
  d.SetElem(1, 2, "b");  // an empty cell gets an unchecked mark
  EXPECT_EQ(d.Strings->GetString(1, 2), " b");
  d.SetCheckedCol(1, false);
  EXPECT_EQ(d.GetElem(1, 1), "a");
  EXPECT_EQ(d.GetElem(1, 2), "b");
}

TEST(RLData, MarksAndCounts) {
  TRLData d(nullptr);
  Fill(d, 3, 4, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
  d.SetColCheckMode(1, TCheckMode::cmRadio);
  d.SetColCheckMode(2, TCheckMode::cmBox);
  // A radio column holds one mark, so checking rows 1, 3 and 2 in turn leaves only row 2 marked.
  for (int32_t r : {1, 3, 2}) d.SetElemChecked(1, r, true);
  int32_t marked = 0;
  for (int32_t r = 1; r <= 4; ++r) marked += d.Strings->GetString(1, r)[0] == 'X';
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(d.FirstCheckedElemInCol(1), 2);
  EXPECT_EQ(d.GetElem(1, 2), "d");
  d.SetElemChecked(3, 1, true);  // not a check column
  EXPECT_EQ(d.Strings->GetString(3, 1), "c");
  d.SetElemChecked(2, 2, true);
  d.SetElemChecked(2, 4, true);
  EXPECT_EQ(d.CountCheckedElemsInCol(2), 2);
  EXPECT_EQ(d.CountCheckedElemsInCol(3), 0);
  // Row 2 has the radio mark in column 1 and a box mark in column 2. Row 5 lies past the 4 rows,
  // so the lookup gives 0.
  EXPECT_EQ(d.CountCheckedElemsInRow(2), 2);
  EXPECT_EQ(d.FirstCheckedElemInRow(2), 1);
  EXPECT_EQ(d.FirstCheckedElemInRow(4), 2);
  EXPECT_EQ(d.FirstCheckedElemInRow(5), 0);
  // Rows 2 and 4 were checked, so inverting leaves rows 1 and 3 checked: the count stays 2 and the
  // first checked row becomes 1.
  d.InvertAllCheckmarksOfCol(2);
  EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"b", "e", "h", "k"}));
  EXPECT_EQ(d.FirstCheckedElemInCol(2), 1);
  EXPECT_EQ(d.CountCheckedElemsInCol(2), 2);
  d.InvertAllCheckmarksOfCol(1);  // radio columns are left alone
  EXPECT_EQ(d.CountCheckedElemsInCol(1), 1);
  d.SetAllCheckmarksOfCol(2, true);
  EXPECT_EQ(d.CountCheckedElemsInCol(2), 4);
  // Fill keeps every cell's check state and leaves column 0 alone.
  d.SetElem(0, 1, "key");
  // In check columns Fill writes behind the existing mark: row 2 of the radio column keeps 'X' and
  // row 1 keeps ' '.
  d.Fill("z");
  EXPECT_EQ(d.Strings->GetString(1, 2), "Xz");
  EXPECT_EQ(d.Strings->GetString(1, 1), " z");
  EXPECT_EQ(d.Strings->GetString(3, 4), "z");
  EXPECT_EQ(d.GetElem(0, 1), "key");

  TRLData empty(nullptr);
  empty.SetColCheckMode(1, TCheckMode::cmBox);
  // A table with no rows reports 0 for the first checked row.
  EXPECT_EQ(empty.FirstCheckedElemInCol(1), 0);
}

TEST(RLData, ColumnIndex) {
  TRLData d(nullptr);
  d.SetNrCols(2);
  // With the flag set, "c-" matches both "C-1" and "C-2" regardless of case, and 2 is expected.
  // Without the flag only a full name such as "C-1" is found.
  EXPECT_EQ(d.ColumnIndex("c-", true), 2);
  EXPECT_EQ(d.ColumnIndex("x", false), -1);
  EXPECT_EQ(d.ColumnIndex("C-1", false), 1);
  EXPECT_EQ(d.ColumnIndex("c-", false), -1);
}

TEST(RLData, FormatDefaults) {
  struct Case {
    std::string fmt;
    int32_t row;
    std::string want;
  };
  // rix followed by a number pads the row number to that many digits: row 7 with rix4 gives
  // "0007", [h] gives hex (31 -> "1F"), and [f] with rix2 gives two decimals (3 -> "3.00"). [l]
  // yields the first list item. [#s], [x], a bare [s] and text without a type give "".
  const std::vector<Case> cases = {
      {"[i][80]rix4", 7, "0007"},  {"[h]rix2", 31, "1F"},     {"[l]red|green", 1, "red"},
      {"[c][50]blue", 1, "blue"},  {"[#s]abc", 1, ""},        {"[d][90]2020-01-02", 1, "2020-01-02"},
      {"[f][60]rix2", 3, "3.00"},  {"[i][60]12", 3, "12"},    {"[s]", 1, ""},
      {"[x]abc", 1, ""},           {"abc", 1, ""},            {"[s][20]plain", 1, "plain"},
  };
  TRLData d(nullptr);
  d.SetNrRows(40);
  for (const Case& k : cases) {
    d.SetColumnFormat(1, k.fmt);
    EXPECT_EQ(d.GetCellDefaultValue(1, k.row), k.want) << k.fmt;
  }
  // $pwd$8 produces 8 characters, and two calls give different texts.
  d.SetColumnFormat(1, "[s][100]$pwd$8");
  const std::string p1 = d.GetCellDefaultValue(1, 1), p2 = d.GetCellDefaultValue(1, 1);
  EXPECT_EQ(p1.size(), 8u);
  EXPECT_EQ(p2.size(), 8u);
  EXPECT_NE(p1, p2);
  // Counts read from a format are bounded: no gigabyte texts.
  d.SetColumnFormat(1, "[e]rix999999999");
  EXPECT_LE(d.GetCellDefaultValue(1, 1).size(), 260u);
  d.SetColumnFormat(1, "[i]rix999999999");
  EXPECT_EQ(d.GetCellDefaultValue(1, 12).size(), 255u);
  d.SetColumnFormat(1, "[s]$pwd$999999999");
  EXPECT_LE(d.GetCellDefaultValue(1, 1).size(), 255u);
}

TEST(RLData, ClipboardText) {
  TRLData d(nullptr);
  Fill(d, 2, 2, {"1", "2", "3", "4"});
  d.SetColName(1, "A");
  d.SetColName(2, "B");
  // With the header flag set the output starts with the column names and a blank line. The last
  // argument true separates fields with tabs.
  EXPECT_EQ(d.ClipboardText(1, 1, 2, 2, true, true), "A\tB\n\n1\t2\n3\t4\n");
  d.CopyToClipBoard(1, 1, 2, 2, true, true);
  EXPECT_EQ(Clipboard()->AsText(), "A\tB\n\n1\t2\n3\t4\n");
  // Padded fields: widths 3 and 1 give fields of 4 and 2 characters.
  d.SetElem(1, 1, "abc");
  d.SetColName(1, "");
  d.SetColName(2, "");
  // Without tabs each field is padded to the column's widest stored text plus one: "abc" gives 4
  // characters and "2" gives 2.
  EXPECT_EQ(d.ClipboardText(1, 1, 2, 2, false, false), "abc 2 \n3   4 \n");
  // Marks count for the width but are not copied.
  d.SetColCheckMode(2, TCheckMode::cmBox);
  d.SetElemChecked(2, 1, true);
  // The stored " 2" / "X2" is two characters long, so the field grows to 3 ("2  "), yet only "2"
  // is copied.
  EXPECT_EQ(d.ClipboardText(1, 1, 2, 1, false, false), "abc 2  \n");
  // Columns 0..3 make four fields and three ';' separators. The empty names give ";;;", and column
  // 3, past the 2 columns, adds an empty last field.
  EXPECT_EQ(d.ClipboardText(0, 1, 3, 1, true, std::string(";")), ";;;\n\n;abc;2;\n");
}

TEST(RLData, RemoveRowsAndSizes) {
  TRLData d(nullptr);
  Fill(d, 1, 4, {"c", "a", "d", "b"});
  // Sorted order is a, b, c, d, so removing row 2 drops "b". After the removal UnSort keeps the
  // current order and resets the sort column to -1.
  d.Sort(1, 0, true);
  d.RemoveRow(2);
  EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"a", "c", "d"}));
  d.UnSort();
  EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(d.LastSortColumn(), -1);

  TRLData one(nullptr);
  Fill(one, 2, 1, {"x", "y"});
  one.SetElem(0, 1, "k");
  // Removing the only row leaves 0 rows. Rows brought back afterwards start empty, key column
  // included.
  one.RemoveRow(1);
  EXPECT_EQ(one.NrOfRows(), 0);
  one.SetNrRows(1);
  EXPECT_EQ(one.GetElem(0, 1), "");
  EXPECT_EQ(one.GetElem(2, 1), "");

  // Rows brought back after NrOfRows was 0 are empty.
  TRLData z(nullptr);
  Fill(z, 2, 3, {"a", "b", "c", "d", "e", "f"});
  z.Strings->SetRowAttrib(1, 128);
  z.SetNrRows(0);
  z.SetNrRows(3);
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 0; c <= 2; ++c) EXPECT_EQ(z.GetElem(c, r), "") << c << "," << r;
  EXPECT_EQ(z.Strings->GetRowAttrib(1), 0);

  TRLData e(nullptr);
  // The rows are (a,""), ("",""), ("",b), ("","") with the key in column 0, and ("",""). The two
  // empty rows go, the keyed row survives as row 3, and 3 rows remain.
  Fill(e, 2, 5, {"a", "", "", "", "", "b", "", "", "", ""});
  e.SetElem(0, 4, "key");  // the hidden column counts
  e.RemoveEmptyRows();
  EXPECT_EQ(e.NrOfRows(), 3);
  EXPECT_EQ(e.GetElem(0, 3), "key");
  e.Strings->SetRowAttrib(1, 64);
  // CopyRow copies the visible cells and the row attribute but leaves the target's key column
  // empty.
  e.CopyRow(1, 3);
  EXPECT_EQ(e.GetElem(1, 3), "a");
  EXPECT_EQ(e.GetElem(0, 3), "");
  EXPECT_EQ(e.Strings->GetRowAttrib(3), 64);
  // Clear empties the cells but keeps the row count.
  e.Clear();
  EXPECT_EQ(e.NrOfRows(), 3);
  EXPECT_EQ(e.GetElem(1, 1), "");
}

// Each bulk operation raises OnChange exactly once, however many cells it touches.
TEST(RLData, BulkOperationsNotifyOnce) {
  TRLData d(nullptr);
  Fill(d, 3, 50, {});
  d.SetColCheckMode(2, TCheckMode::cmBox);
  int changes = 0;
  d.Strings->OnChange = [&](TObject*) { ++changes; };
  d.Fill("v");
  EXPECT_EQ(changes, 1);
  d.SetAllCheckmarksOfCol(2, true);
  EXPECT_EQ(changes, 2);
  d.Sort(1, 0, false);
  EXPECT_EQ(changes, 3);
  d.Clear();
  EXPECT_EQ(changes, 4);
}

TEST(RLData, RandomSortsOrderKeysAndTies) {
  // A fixed seed keeps the random tables the same on every run.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    TRLData d(nullptr);
    const int32_t n = 1 + static_cast<int32_t>(rng() % 60);
    d.SetNrCols(2);
    d.SetNrRows(n);
    for (int32_t r = 1; r <= n; ++r) {
      d.SetElem(1, r, std::string(1, static_cast<char>('a' + rng() % 4)) + (rng() % 2 ? "B" : "b"));
      d.SetElem(2, r, std::to_string(rng() % 10));
    }
    const bool asc = round % 2 == 0;
    d.Sort(1, 2, asc);
    EXPECT_EQ(d.LastSortColumn(), 1);
    EXPECT_EQ(d.LastSortOrder(), asc);
    for (int32_t r = 2; r <= n; ++r) {
      // The primary key is compared case-insensitively, so "aB" and "ab" tie. Ties must then be
      // ordered by the second column, in the same direction.
      const std::string a = LowerCase(d.GetElem(1, r - 1)), b = LowerCase(d.GetElem(1, r));
      if (asc) ASSERT_LE(a, b);
      else ASSERT_GE(a, b);
      if (a == b) {
        if (asc) ASSERT_LE(d.GetElem(2, r - 1), d.GetElem(2, r));
        else ASSERT_GE(d.GetElem(2, r - 1), d.GetElem(2, r));
      }
    }
  }
  // The handler's keys decide: numbers padded to compare as numbers.
  TRLData d(nullptr);
  Fill(d, 1, 3, {"10", "9", "100"});
  // The handler replaces each sort key: padding to 8 digits turns "9" into "00000009", which sorts
  // before "00000010".
  d.OnBeforeSortExchange = [](TObject*, const std::string& in, std::string& out) {
    out = std::string(8 - in.size(), '0') + in;
  };
  d.Sort(1, 0, true);
  EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"9", "10", "100"}));
}

TEST(RLData, AssignKeepsOrderAndAttributes) {
  TRLData a(nullptr), b(nullptr);
  Fill(a, 2, 3, {"c", "1", "a", "2", "b", "3"});
  a.SetElem(0, 2, "k");
  a.SetColCheckMode(2, TCheckMode::cmBox);
  a.SetColName(1, "Name");
  a.SetColumnFormat(2, "[i][40]");
  a.Strings->SetRowAttrib(1, 128);
  a.Strings->SetColAttrib(2, 128);
  a.SetComment("note");
  a.Sort(1, 0, true);
  // Assign copies the sorted order together with what UnSort needs. Row 1 ("c") moved to row 3
  // with its attribute, and UnSort on the copy gives back c, a, b.
  b.Assign(&a);
  EXPECT_EQ(Column(b, 1), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(b.GetElem(0, 1), "k");
  EXPECT_EQ(b.Strings->GetRowAttrib(3), 128);
  EXPECT_EQ(b.Strings->GetColAttrib(2), 128);
  EXPECT_EQ(b.GetColCheckMode(2), TCheckMode::cmBox);
  EXPECT_EQ(b.GetColName(1), "Name");
  EXPECT_EQ(b.GetColumnFormat(2), "[i][40]");
  EXPECT_EQ(b.Comment(), "note");
  EXPECT_EQ(b.LastSortColumn(), 1);
  b.UnSort();
  EXPECT_EQ(Column(b, 1), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(RLData, CheckIfValidReplist) {
  const std::string doc = "<?xml version=\"1.0\"?>\n<replist sig=\"Korvantix\" vers=\"1.0\" id=\"abc\">\n</replist>\n";
  const std::string name = qyrtest::TempPath("check.xml");
  qyrtest::WriteText(name, doc);
  struct Case {
    std::string id;
    bool ok;
  };
  // The id is compared without regard to case, an empty id accepts any document, and another id is
  // refused.
  for (const Case& k : std::vector<Case>{{"ABC", true}, {"", true}, {"abd", false}}) {
    EXPECT_EQ(CheckIfValidReplist(name, k.id), k.ok) << k.id;
    TStringStream s(doc);
    EXPECT_EQ(CheckIfValidReplist(&s, k.id), k.ok) << k.id;
  }
  TStringStream other("<stringarray sig=\"Korvantix\" id=\"abc\">\n");
  // A root other than replist is refused even with a matching signature.
  EXPECT_FALSE(CheckIfValidReplist(&other, ""));
  std::filesystem::remove(name);
  // For a missing file this check throws EInOutError rather than returning false.
  EXPECT_THROW(CheckIfValidReplist(name, ""), EInOutError);
}

TEST(RLData, DocumentRoundTrip) {
  std::mt19937 rng(3);
  TRLData a(nullptr);
  Fill(a, 3, 6, {});
  for (int32_t r = 1; r <= 6; ++r)
    for (int32_t c = 0; c <= 3; ++c) {
      std::string s;
      static const char* pieces[] = {"a", "b", "<", "&", "\"", "'", " ", "\xC3\xA4", "z"};
      // Cell (1,2) draws only from the first seven pieces, each one byte, so it is exactly 255
      // bytes long. Other cells may include the two-byte character. The markup characters exercise
      // escaping.
      const int len = (r == 2 && c == 1) ? 255 : static_cast<int>(rng() % 12);
      for (int i = 0; i < len; ++i) s += pieces[(r == 2 && c == 1) ? rng() % 7 : rng() % 9];
      a.SetElem(c, r, s);
    }
  a.SetColCheckMode(2, TCheckMode::cmBox);
  a.SetColCheckMode(3, TCheckMode::cmRadio);
  a.SetElemChecked(2, 4, true);
  a.SetElemChecked(3, 5, true);
  a.SetColName(1, "Name <1>");
  a.SetColumnFormat(1, "[l:3][90]a|b");
  a.SetCommonHeader("line 1\nline & 2");
  a.SetComment("a comment");
  const std::string name = qyrtest::TempPath("round.xml");
  a.SaveAsXMLFile(name, "Set1");
  EXPECT_TRUE(CheckIfValidReplist(name, "set1"));

  for (int how = 0; how < 3; ++how) {
    TRLData b(nullptr);
    bool ok = false;
    if (how == 0) ok = b.LoadFromXMLFile(name, "SET1");
    if (how == 1) ok = b.ReadFromXMLString(qyrtest::ReadAll(name), "");
    if (how == 2) {
      // The stream first holds a replist with another id, so reading must pass over it to the
      // document with id "set1".
      TStringStream s(std::string("<replist sig=\"Korvantix\" id=\"other\"></replist>\n") + qyrtest::ReadAll(name));
      ok = b.ReadFromXMLStream(&s, "set1");
    }
    ASSERT_TRUE(ok) << how;
    EXPECT_EQ(b.NrOfColumns(), 3);
    EXPECT_EQ(b.NrOfRows(), 6);
    // The id keeps the case it was written with, whatever case was used to read it.
    EXPECT_EQ(b.DataID(), "Set1");
    for (int32_t r = 1; r <= 6; ++r)
      for (int32_t c = 0; c <= 3; ++c) EXPECT_EQ(b.Strings->GetString(c, r), a.Strings->GetString(c, r)) << c << r;
    EXPECT_EQ(b.Strings->GetString(1, 2).size(), 255u);
    EXPECT_EQ(b.GetColCheckMode(2), TCheckMode::cmBox);
    EXPECT_EQ(b.GetColCheckMode(3), TCheckMode::cmRadio);
    EXPECT_EQ(b.FirstCheckedElemInCol(3), 5);
    EXPECT_EQ(b.GetColName(1), "Name <1>");
    // A column never renamed reads back with its default name.
    EXPECT_EQ(b.GetColName(2), "C-2");
    EXPECT_EQ(b.GetColumnFormat(1), "[l:3][90]a|b");
    EXPECT_EQ(b.CommonHeader(), "line 1\nline & 2");
    EXPECT_EQ(b.Comment(), "a comment");
  }
  // The sorted order is written; a later UnSort shows it.
  a.Sort(0, 0, true);
  TRLData c(nullptr);
  ASSERT_TRUE(c.ReadFromXMLString(a.XMLText(false, ""), ""));
  for (int32_t r = 1; r <= 6; ++r) EXPECT_EQ(c.GetElem(0, r), a.GetElem(0, r));

  TRLData empty(nullptr);
  // A table with no rows writes a document that reads back as 0 rows and 1 column.
  ASSERT_TRUE(c.ReadFromXMLString(empty.XMLText(true, "e"), "e"));
  EXPECT_EQ(c.NrOfRows(), 0);
  EXPECT_EQ(c.NrOfColumns(), 1);
  std::filesystem::remove(name);
}

namespace {

// A table whose document exercises every element kind.
void FillForDocument(TRLData& d) {
  Fill(d, 3, 4, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
  d.SetElem(0, 2, "key");
  d.SetColName(1, "First");
  d.SetColumnFormat(2, "[i][80]rix4");
  d.SetColCheckMode(3, TCheckMode::cmBox);
  d.SetElemChecked(3, 2, true);
  d.SetComment("comment");
}

// Reads from the string directly, or writes it to a temporary file and loads that file.
bool ReadReplist(TRLData& d, const std::string& Doc, bool File, const std::string& Id = "") {
  if (!File) return d.ReadFromXMLString(Doc, Id);
  const std::string name = qyrtest::TempPath("replist_in.xml");
  qyrtest::WriteText(name, Doc);
  const bool ok = d.LoadFromXMLFile(name, Id);
  std::filesystem::remove(name);
  return ok;
}

}  // namespace

// A document cut short, with a lost ">", with a letter for a digit of an attribute or
// with a tag inside a cell's text is refused from a string and from a file, and the table
// holding other content keeps it; the whole document reads.
TEST(RLData, DamagedDocumentsLeaveTheTableAlone) {
  TRLData src(nullptr);
  FillForDocument(src);
  const std::string doc = src.XMLText(true, "set");
  // Besides the support library's damaged copies, three edits add a letter for an attribute digit,
  // a letter for the row count, and a tag inside a column name.
  std::vector<qyrtest::TDamagedDocument> cases = qyrtest::DamagedCopies(doc, "replist");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"<cell c=2 r=3>", "<cell c=x r=3>"}, {"<numrows>4<", "<numrows>x<"},
           {"<colname c=1>First", "<colname c=1><b>First"}}) {
    std::string t = doc;
    ASSERT_NE(t.find(from), std::string::npos) << from;
    t.replace(t.find(from), from.size(), to);
    cases.push_back({to, t});
  }
  for (const bool file : {false, true})
    for (const auto& c : cases) {
      TRLData d(nullptr);
      Fill(d, 2, 1, {"kept", "too"});
      // The whole document of the target table is compared before and after, so any partial change
      // would show.
      const std::string before = d.XMLText(true, "x");
      EXPECT_FALSE(ReadReplist(d, c.Text, file)) << c.What << (file ? ", file" : ", string");
      EXPECT_EQ(d.XMLText(true, "x"), before) << c.What << (file ? ", file" : ", string");
    }
  for (const bool file : {false, true}) {
    TRLData back(nullptr);
    // The document without its final character still reads, and writing it again gives the
    // original text byte for byte.
    ASSERT_TRUE(ReadReplist(back, doc.substr(0, doc.size() - 1), file));
    EXPECT_EQ(back.XMLText(true, "set"), doc);
  }
}

// Names and the signature in upper case read as the document does, in any locale.
TEST(RLData, DocumentNamesInUpperCase) {
  TRLData src(nullptr);
  FillForDocument(src);
  const std::string doc = src.XMLText(true, "Set");
  // Repeating the test in each locale shows that case folding of names and signature does not
  // depend on the locale.
  qyrtest::InEveryLocale([&](const std::string& locale) {
    for (const bool file : {false, true}) {
      TRLData back(nullptr);
      ASSERT_TRUE(ReadReplist(back, qyrtest::UpperCaseMarkup(doc), file, "SET")) << locale;
      EXPECT_EQ(back.XMLText(true, "Set"), doc) << locale;
    }
  });
}

TEST(RLData, BadDocumentsLeaveTheTableAlone) {
  const std::string head = "<replist sig=\"Korvantix\" vers=\"1.0\" id=\"\">\n";
  // The bodies hold oversized, zero, negative or non-numeric counts, cells and names outside the
  // grid, a cell before the sizes, an unknown check value, a missing column count, a column count
  // shrunk after a cell, and column counts far beyond what the text names.
  const std::vector<std::string> bodies = {
      "<numcols>2000000000</numcols><numrows>2000000000</numrows>",
      "<numcols>3</numcols><numrows>100000000</numrows>",
      "<numcols>0</numcols><numrows>1</numrows>",
      "<numcols>2</numcols><numrows>-1</numrows>",
      "<numcols>x</numcols><numrows>1</numrows>",
      "<numcols>2</numcols><numrows>2</numrows><cell c=3 r=1>x</cell>",
      "<numcols>2</numcols><numrows>2</numrows><cell c=1 r=3>x</cell>",
      "<numcols>2</numcols><numrows>2</numrows><cell c=-1 r=1>x</cell>",
      "<cell c=1 r=1>x</cell><numcols>2</numcols><numrows>2</numrows>",
      "<numcols>2</numcols><numrows>2</numrows><colname c=5>x</colname>",
      "<numcols>2</numcols><numrows>2</numrows><checkedcol c=1>maybe</checkedcol>",
      "<numrows>2</numrows>",
      "<numcols>3</numcols><numrows>2</numrows><cell c=3 r=1>x</cell><numcols>2</numcols>",
      // Within the cell grant, but far more columns than the document's text names.
      "<numcols>262143</numcols><numrows>0</numrows>",
      "<numrows>0</numrows><numcols>100000</numcols>",
  };
  for (const std::string& b : bodies) {
    TRLData d(nullptr);
    Fill(d, 2, 2, {"a", "b", "c", "d"});
    d.SetComment("keep");
    int changes = 0;
    d.Strings->OnChange = [&](TObject*) { ++changes; };
    EXPECT_FALSE(d.ReadFromXMLString(head + b + "\n</replist>\n", "")) << b;
    EXPECT_EQ(d.NrOfColumns(), 2);
    EXPECT_EQ(d.NrOfRows(), 2);
    EXPECT_EQ(d.GetElem(2, 2), "d");
    EXPECT_EQ(d.Comment(), "keep");
    // A refused document leaves cells, comment and change count as they were.
    EXPECT_EQ(changes, 0);
  }
  TRLData d(nullptr);
  EXPECT_FALSE(d.ReadFromXMLString("<replist sig=\"other\"><numcols>1</numcols><numrows>1</numrows></replist>", ""));
  // Loading a missing file returns false instead of throwing.
  EXPECT_FALSE(d.LoadFromXMLFile(qyrtest::TempPath("missing.xml"), ""));
}

// A table with more columns than a document gets without paying for them still reads
// back: the writer names every column.
TEST(RLData, WrittenTableWithManyColumnsReadsBack) {
  TRLData a(nullptr);
  // 5000 columns exceed what a document gets without paying for them. Because the writer names
  // every column, the read still succeeds.
  a.SetNrCols(5000);
  a.SetNrRows(1);
  a.SetElem(5000, 1, "last");
  TRLData b(nullptr);
  ASSERT_TRUE(b.ReadFromXMLString(a.XMLText(false, ""), ""));
  EXPECT_EQ(b.NrOfColumns(), 5000);
  EXPECT_EQ(b.GetElem(5000, 1), "last");
}

TEST(RLData, LoadLinesFromFile) {
  const std::string name = qyrtest::TempPath("lines.txt");
  std::string longLine = std::string(254, 'x') + "\xC3\xA4" + "tail";
  qyrtest::WriteText(name, "one\ntwo\n" + longLine + "\n");
  TRLData d(nullptr);
  d.SetNrCols(2);
  d.SetNrRows(2);
  d.SetColCheckMode(2, TCheckMode::cmBox);
  // Lines go to column 2 from row 2, so 3 lines grow the table to rows 2..4. Each stored line in
  // the check column gets an unchecked mark.
  EXPECT_EQ(d.LoadLinesFromFile(2, 2, name), 3);
  EXPECT_EQ(d.NrOfRows(), 4);
  // 254 bytes plus the two-byte character would pass 255, so the line is cut before that character
  // and loses its tail.
  EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"", "one", "two", std::string(254, 'x')}));
  EXPECT_EQ(d.Strings->GetString(2, 2), " one");
  EXPECT_EQ(d.LoadLinesFromFile(1, 1, name), 3);
  EXPECT_EQ(d.GetElem(1, 3), std::string(254, 'x'));
  // Column 3 lies past the 2 columns, so nothing is read.
  EXPECT_EQ(d.LoadLinesFromFile(3, 1, name), 0);
  std::filesystem::remove(name);
  EXPECT_THROW(d.LoadLinesFromFile(1, 1, name), EInOutError);
  // A missing file throws and leaves the row count unchanged.
  EXPECT_EQ(d.NrOfRows(), 4);
}

TEST(RLData, ExportHTMLTable) {
  TRLData d(nullptr);
  Fill(d, 3, 2, {"a<b", "x", "1", "c&d", "y", "2"});
  d.SetColName(1, "N\"1");
  std::vector<std::string> seen;
  // The handler gets the escaped text, may replace it, and its replacement is written without
  // escaping.
  d.OnBeforeHTMLExport = [&](TObject* s, std::string& t, int32_t c, int32_t r) {
    EXPECT_EQ(s, &d);
    seen.push_back(t);
    if (c == 3 && r == 2) t = "<b>2</b>";
  };
  const std::string name = qyrtest::TempPath("export.html");
  // The arguments are the range, an empty column list, border 1, spacing 2 and padding 3, header
  // on, and the header, cell and table classes.
  d.ExportHTMLTable(name, 1, 1, 3, 2, {}, 1, 2, 3, true, "hd", "", "tb");
  const std::string html = qyrtest::ReadAll(name);
  EXPECT_EQ(html,
            "<table border=\"1\" cellspacing=\"2\" cellpadding=\"3\" class=\"tb\">\n"
            "<tr><th class=\"hd\">N&quot;1</th><th class=\"hd\">C-2</th><th class=\"hd\">C-3</th></tr>\n"
            "<tr><td>a&lt;b</td><td>x</td><td>1</td></tr>\n"
            "<tr><td>c&amp;d</td><td>y</td><td><b>2</b></td></tr>\n"
            "</table>\n");
  // The handler also sees the three header cells, so the first data cell is its fourth call.
  EXPECT_EQ(seen[3], "a&lt;b");
  d.OnBeforeHTMLExport = nullptr;
  // The column list {3, 1} picks columns 3 and 1 of row 2. An empty table class leaves out the
  // class attribute, and the cell class goes on each td.
  d.ExportHTMLTable(name, 0, 2, 0, 2, {3, 1}, 0, 0, 0, false, "", "c", "");
  EXPECT_EQ(qyrtest::ReadAll(name),
            "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n"
            "<tr><td class=\"c\">2</td><td class=\"c\">c&amp;d</td></tr>\n"
            "</table>\n");
  std::filesystem::remove(name);
}
