// Writing ASC files, and CSV files, of the data table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "platform/Classes.h"
#include "test_datatable_util.h"

using namespace qyr;
using namespace qyr::dttest;

TEST(DataTableASCWriter, WritesTheDocumentedLayout) {
  TDataTable t(nullptr);
  t.Resize(3, 2);
  t.SetComment("title");
  t.SetColName(1, "two words");
  t.SetColName(2, "");
  t.SetColName(3, "a\"b c");
  t.SetRowName(1, "\"");
  t.SetRowAttrib(2, -3);
  t.SetColAttrib(3, 9);
  t.SetElem(1, 1, 0.1);
  t.SetElem(2, 1, -2.5e-7);
  t.SetElem(3, 1, 1e21);
  t.SetCellState(1, 2, csUndefined);
  t.SetCellState(2, 2, csEmpty | csMarkA);
  t.SetCellState(3, 2, csImputed);
  t.SetElem(3, 2, std::numeric_limits<double>::quiet_NaN());
  t.SetMScaleType(1, TMScaleType::stNominal);
  t.SetNominalID(1, 1, "red");
  t.SetNominalID(1, 3, "a>b");
  t.SetMScaleType(2, TMScaleType::stUnknown);
  const std::string f = TempFile("layout.asc");
  const std::string text = t.ExportAsASC(f, 0);
  EXPECT_EQ(text, ReadWholeFile(f));
  EXPECT_EQ(text,
            "title\r\n"
            "3\t;nr. of columns\r\n"
            "2\t;nr. of rows\r\n"
            "TRUE TRUE TRUE TRUE\t;row attributes, column names, row names, variable types\r\n"
            "\"two words\" (.;#;.) a\"\"b\" c\"\r\n"
            "0 \"\" 0.1 -2.5e-07 1e+21\r\n"
            "-3 R-2 NAN ### NAN\r\n"
            "<VARTYPES>\r\n"
            "1 Nominal <1=red>\r\n"
            "2 Unknown\r\n"
            "3 Interval\r\n"
            "</VARTYPES>\r\n"
            "<TABLEEXTRAS>\r\n"
            "STATE 2 2 66\r\n"
            "STATE 3 2 33\r\n"
            "ID 1 3 a>b\r\n"
            "UNKNOWN 2\r\n"
            "COLATTRIB 3 9\r\n"
            "</TABLEEXTRAS>\r\n");
  TMemoryStream ms;
  EXPECT_EQ(t.ExportAsASC(&ms, 0), text);
  EXPECT_EQ(std::string(ms.Bytes().begin(), ms.Bytes().end()), text);
}

TEST(DataTableASCWriter, PlainTablesNeedNoExtras) {
  TDataTable a(nullptr);
  a.Resize(2, 2);
  a.SetElem(1, 1, 0.1);
  a.SetElem(2, 2, 2.0 / 3.0);
  a.SetCellState(1, 2, csUndefined);
  a.SetCellState(2, 1, csEmpty);
  const std::string text = a.ExportAsASC(TempFile("plain.asc"), 0);
  EXPECT_EQ(text.find("TABLEEXTRAS"), std::string::npos);
  EXPECT_NE(text.find("0.1 ###\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("NAN 0.6666666666666666\r\n"), std::string::npos) << text;
  // Precision 1..17 gives that many significant digits.
  const std::string short3 = a.ExportAsASC(TempFile("plain3w.asc"), 3);
  EXPECT_NE(short3.find("NAN 0.667\r\n"), std::string::npos) << short3;
}

TEST(DataTableCSV, ExportAndImport) {
  TDataTable a(nullptr);
  a.Resize(3, 2);
  a.SetComment("csv");
  a.SetColName(1, "x;y");
  a.SetColName(2, "say \"hi\"");
  a.SetRowName(2, "second row");
  a.SetRowAttrib(1, 7);
  a.SetElem(1, 1, 1.25);
  a.SetElem(3, 2, -3e-5);
  a.SetCellState(2, 1, csEmpty);
  a.SetCellState(2, 2, csUndefined);
  const std::string f = TempFile("t.csv");
  const std::string text = a.ExportAsCSV(f, 0, TCSVDelimiters::csvSemicolon, true, true, true, true);
  EXPECT_EQ(text, "csv\r\n;(attribute);\"x;y\";\"say \"\"hi\"\"\";C-3\r\nR-1;7;1.25;;0\r\n"
                  "second row;0;0;NAN;-3e-05\r\n");
  const std::string plain = a.ExportAsCSV(f, 0, TCSVDelimiters::csvSemicolon, true, true);
  TDataTable b(nullptr);
  ASSERT_EQ(b.ImportFromCSV(f, TCSVDelimiters::csvUnknown, true, true), 0) << plain;
  ASSERT_EQ(b.NrOfColumns(), 3);
  ASSERT_EQ(b.NrOfRows(), 2);
  EXPECT_EQ(b.GetColName(1), "x;y");
  EXPECT_EQ(b.GetColName(2), "say \"hi\"");
  EXPECT_EQ(b.GetRowName(2), "second row");
  EXPECT_EQ(b.GetElem(1, 1), 1.25);
  EXPECT_EQ(b.GetElem(3, 2), -3e-5);
  EXPECT_EQ(b.GetCellState(2, 1), csEmpty);
  EXPECT_EQ(b.GetCellState(2, 2), csUndefined);
  EXPECT_THROW(a.ExportAsCSV(f, 0, TCSVDelimiters::csvUnknown, true, true), EQYRDataTableError);
  EXPECT_EQ(b.ImportFromCSV(TempFile("none.csv"), TCSVDelimiters::csvComma, true, true), -8);
  WriteFileAtomically(f, "a,b\n1,2\n3,x\n5,6\n");
  EXPECT_EQ(b.ImportFromCSV(f, TCSVDelimiters::csvComma, true, false), -6);
  EXPECT_EQ(b.NrOfRows(), 2);
  EXPECT_EQ(b.GetElem(1, 2), 3.0);
  EXPECT_EQ(b.GetColName(2), "b");
}


// The cells of a table as text: rows split by '|', cells by ' '; "E" an empty cell, "N" an
// undefined one, else the value (with "!" for a value whose state is not 0).
std::string CellDump(const TDataTable& t) {
  std::string out;
  for (int32_t r = 1; r <= t.NrOfRows(); ++r) {
    if (r > 1) out += '|';
    for (int32_t c = 1; c <= t.NrOfColumns(); ++c) {
      if (c > 1) out += ' ';
      const uint8_t st = t.GetCellState(c, r);
      if (st == csEmpty)
        out += 'E';
      else if (st == csUndefined)
        out += 'N';
      else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", t.GetElem(c, r));
        out += buf;
        if (st != 0) out += '!';
      }
    }
  }
  return out;
}

std::string Names(const TDataTable& t, bool Cols) {
  std::string out;
  const int32_t n = Cols ? t.NrOfColumns() : t.NrOfRows();
  for (int32_t i = 1; i <= n; ++i) out += (i > 1 ? "/" : "") + (Cols ? t.GetColName(i) : t.GetRowName(i));
  return out;
}

TEST(DataTableCSV, ImportParsesQuotesLineEndsAndShortRecords) {
  struct TCase {
    const char* text;
    TCSVDelimiters delim;
    bool colHeaders, rowHeaders;
    int32_t code;
    const char* cells;
    const char* colNames;  // nullptr: not checked
    const char* rowNames;
  };
  const TCase cases[] = {
      // Quotes protect delimiters, line ends and doubled quotes; a quote may open mid-field.
      {"\"a,b\",\"c\"\"d\",e\"f,g\"h\r\n1,\"2\",3\r\n", TCSVDelimiters::csvComma, true, false, 0, "1 2 3",
       "a,b/c\"d/ef,gh", nullptr},
      {"\"x\ny\";b\n1;2", TCSVDelimiters::csvSemicolon, true, false, 0, "1 2", "x\ny/b", nullptr},
      // CR, LF and CR LF end records; empty lines are no records.
      {"1;2\r\r\n\n3;4\r", TCSVDelimiters::csvSemicolon, false, false, 0, "1 2|3 4", nullptr, nullptr},
      // Short records are padded with empty cells; a delimiter at the end adds an empty field.
      {"1,2,3\n4\n,5\n", TCSVDelimiters::csvComma, false, false, 0, "1 2 3|4 E E|E 5 E", nullptr, nullptr},
      {"1\t2\t\n3\t4\t", TCSVDelimiters::csvTab, false, false, 0, "1 2 E|3 4 E", nullptr, nullptr},
      // Blanks around numbers are trimmed; NAN and an empty quoted field.
      {" 1.5 :\t-2e3\nNAN:\"\"\n", TCSVDelimiters::csvColon, false, false, 0, "1.5 -2000|N E", nullptr, nullptr},
      // A header shorter than the data names the other columns with the empty name.
      {"a\n1,2\n", TCSVDelimiters::csvComma, true, false, 0, "1 2", "a/", nullptr},
      // Row headers: the first field of each record; the header's first field is skipped.
      {"h,c1,c2\nr1,1,2\n\"r 2\",3\n", TCSVDelimiters::csvComma, true, true, 0, "1 2|3 E", "c1/c2", "r1/r 2"},
      // The delimiter found in the first line.
      {"1;2;3\n4;5;6\n", TCSVDelimiters::csvUnknown, false, false, 0, "1 2 3|4 5 6", nullptr, nullptr},
      // A bad field: the rows up to it stay; its row holds no number from that field on, so
      // that the cells not read count in no statistic.
      {"1,2\n3,x,9\n5,6\n", TCSVDelimiters::csvComma, false, false, -6, "1 2 E|3 N N", nullptr, nullptr},
      {"1,2\n3,1e\n", TCSVDelimiters::csvComma, false, false, -6, "1 2|3 N", nullptr, nullptr},
      {"", TCSVDelimiters::csvComma, true, false, 0, "", "", nullptr},
      // A byte-order mark before the first record is no part of it.
      {"\xEF\xBB\xBF" "1;2\r\n", TCSVDelimiters::csvUnknown, false, false, 0, "1 2", nullptr, nullptr},
      {"\xEF\xBB\xBF" "a\tb\n3\t4\n", TCSVDelimiters::csvUnknown, true, false, 0, "3 4", "a/b", nullptr},
      // The delimiter is guessed from the first record, which may hold quoted line ends.
      {"\"x\ny\";b\n1;2\n", TCSVDelimiters::csvUnknown, true, false, 0, "1 2", "x\ny/b", nullptr},
  };
  const std::string f = TempFile("parse.csv");
  for (const TCase& c : cases) {
    WriteFileAtomically(f, c.text);
    TDataTable t(nullptr);
    t.Resize(2, 9);  // replaced whole
    t.SetRowName(1, "old");
    t.SetElem(1, 1, 77);
    EXPECT_EQ(t.ImportFromCSV(f, c.delim, c.colHeaders, c.rowHeaders), c.code) << c.text;
    EXPECT_EQ(CellDump(t), c.cells) << c.text;
    if (c.colNames) {
      EXPECT_EQ(Names(t, true), c.colNames) << c.text;
    }
    if (c.rowNames) {
      EXPECT_EQ(Names(t, false), c.rowNames) << c.text;
    }
    if (!c.rowHeaders && t.NrOfRows() > 0) {
      EXPECT_EQ(t.GetRowName(1), "R-1") << c.text;
    }
  }
  // Text that is not UTF-8 is read as the legacy code page.
  WriteFileAtomically(f, "caf\xE9,b\n1,2\n");
  TDataTable t(nullptr);
  ASSERT_EQ(t.ImportFromCSV(f, TCSVDelimiters::csvComma, true, false), 0);
  EXPECT_EQ(t.GetColName(1), "caf\xC3\xA9");
}

// The delimiter is guessed from the first record: empty lines before it, of any line end
// and after a byte-order mark too, are no records and do not make the guess a comma.
TEST(DataTableCSV, GuessedDelimiterSkipsLeadingEmptyLines) {
  const std::string mark = "\xEF\xBB\xBF";
  struct TCase {
    std::string text;
    const char* cells;
  };
  const TCase cases[] = {
      {"1;2\r\n3;4", "1 2|3 4"},
      {"\r\n1;2\r\n3;4", "1 2|3 4"},
      {"\n1;2\r\n3;4", "1 2|3 4"},
      {"\r1;2\r\n3;4", "1 2|3 4"},
      {"\r\n\n\r\r\n1;2\r\n3;4", "1 2|3 4"},
      {mark + "\r\n1;2\r\n3;4", "1 2|3 4"},
      {mark + "\n\n1\t2\n3\t4\n", "1 2|3 4"},
      {"\r\n1:2:5\r\n3:4\r\n", "1 2 5|3 4 E"},
      // More empty lines than the first piece of the file read holds.
      {std::string((1 << 20) + 16, '\n').append("1;2\n3;4\n"), "1 2|3 4"},
  };
  const std::string f = TempFile("guess.csv");
  for (const TCase& c : cases) {
    const std::string shown = c.text.substr(0, 24);
    WriteFileAtomically(f, c.text);
    TDataTable t(nullptr);
    EXPECT_EQ(t.ImportFromCSV(f, TCSVDelimiters::csvUnknown, false, false), 0) << shown;
    EXPECT_EQ(CellDump(t), c.cells) << shown;
  }
}

// A CSV file has no count and no end marker: a written file cut short reads as a shorter
// file, into a table holding other content; a field cut into no number is -6.
TEST(DataTableCSV, CutFilesReadAsShorterFiles) {
  TDataTable a(nullptr);
  a.Resize(3, 2);
  a.SetElem(1, 1, 1.5);
  a.SetElem(2, 1, -2);
  a.SetElem(3, 1, 0.25);
  a.SetElem(1, 2, 4);
  a.SetCellState(2, 2, csUndefined);
  a.SetElem(3, 2, 6);
  const std::string f = TempFile("cut.csv");
  const std::string text = a.ExportAsCSV(f, 0, TCSVDelimiters::csvComma, true, false);
  ASSERT_EQ(text, "C-1,C-2,C-3\r\n1.5,-2,0.25\r\n4,NAN,6\r\n");
  const std::size_t lastRecord = text.rfind("4,");
  struct TCase {
    std::size_t Length;
    int32_t Code, Cols;
    const char* Cells;
  };
  const TCase cases[] = {
      {text.size(), 0, 3, "1.5 -2 0.25|4 N 6"},
      {text.size() - 1, 0, 3, "1.5 -2 0.25|4 N 6"},
      {text.size() - 2, 0, 3, "1.5 -2 0.25|4 N 6"},
      {lastRecord + 2, 0, 3, "1.5 -2 0.25|4 E E"},   // after the delimiter: an empty field
      {lastRecord + 3, -6, 3, "1.5 -2 0.25|4 N N"},  // "N" is no number
      {lastRecord, 0, 3, "1.5 -2 0.25"},
      {text.find("\r\n") + 2, 0, 3, ""},  // the header alone: columns without rows
      {0, 0, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("cut at " + std::to_string(c.Length));
    WriteFileAtomically(f, text.substr(0, c.Length));
    TDataTable t(nullptr);
    t.Resize(5, 5);
    t.SetElem(1, 1, 77);
    t.SetColName(1, "old");
    EXPECT_EQ(t.ImportFromCSV(f, TCSVDelimiters::csvComma, true, false), c.Code);
    EXPECT_EQ(t.NrOfColumns(), c.Cols);
    EXPECT_EQ(CellDump(t), c.Cells);
    if (c.Cols == 3) {
      EXPECT_EQ(Names(t, true), "C-1/C-2/C-3");
    }
  }
}

// A file of several MiB is read in pieces: records whose quoted row names hold line ends
// and quotes, with CR LF line ends, must come through whole wherever a piece ends, and
// so must a legacy byte far from the start.
TEST(DataTableCSV, ImportOfLargeFilesKeepsEveryRecord) {
  const int rows = 150000;
  for (bool legacy : {false, true}) {
    std::string text = legacy ? "name,\xE9,b\r\n" : "name,a,b\r\n";
    for (int r = 1; r <= rows; ++r)
      text += "\"r\n\"\"" + std::to_string(r) + "\"," + std::to_string(r) + "," + std::to_string(r) + ".5\r\n";
    const std::string f = TempFile("large.csv");
    WriteFileAtomically(f, text);
    TDataTable t(nullptr);
    ASSERT_EQ(t.ImportFromCSV(f, TCSVDelimiters::csvUnknown, true, true), 0);
    ASSERT_EQ(t.NrOfColumns(), 2);
    ASSERT_EQ(t.NrOfRows(), rows);
    EXPECT_EQ(t.GetColName(1), legacy ? "\xC3\xA9" : "a");
    int bad = 0;
    for (int r = 1; r <= rows; ++r)
      if (t.GetRowName(r) != "r\n\"" + std::to_string(r) || t.GetElem(1, r) != r || t.GetElem(2, r) != r + 0.5)
        ++bad;
    EXPECT_EQ(bad, 0);
  }
}

// What the writer writes, the reader reads back to the same size, names and cells, with
// every delimiter (also when the reader has to find it) and every choice of headers.
// Tables with one column are the hard ones: an empty cell or an empty name is the whole
// record.
TEST(DataTableCSV, WhatIsWrittenReadsBack) {
  struct TCase {
    const char* what;
    int32_t cols, rows;
    std::vector<std::string> colNames, rowNames;
    std::vector<std::string> cells;  // column by column: a number, "E" empty, "N" undefined
  };
  const TCase cases[] = {
      {"one column, an empty cell in the middle", 1, 3, {"v"}, {"a", "b", "c"}, {"1", "E", "3"}},
      {"one column without name", 1, 2, {""}, {"r1", ""}, {"5", "E"}},
      {"one column, empty first cell and name", 1, 2, {""}, {"", ""}, {"E", "E"}},
      {"names holding delimiters, quotes, blanks and line ends",
       3,
       2,
       {"a,b", "c;d:e", "\t\"q\" "},
       {" lead", "x\r\ny"},
       {"-0", "N", "1e-300", "E", "0.1", "-2.5e+300"}},
      {"one row of empty cells", 2, 1, {"", ""}, {""}, {"E", "E"}},
      // U+FEFF at the start of the file is a byte-order mark, in a name it is text.
      {"names starting with U+FEFF",
       2,
       2,
       {"\xEF\xBB\xBF" "a", "\xEF\xBB\xBF"},
       {"\xEF\xBB\xBF" "r", "\xEF\xBB\xBF\xEF\xBB\xBF"},
       {"1", "2", "3", "4"}},
  };
  const std::string f = TempFile("roundtrip.csv");
  for (const TCase& c : cases) {
    TDataTable a(nullptr);
    a.Resize(c.cols, c.rows);
    for (int32_t k = 1; k <= c.cols; ++k) a.SetColName(k, c.colNames[static_cast<std::size_t>(k - 1)]);
    for (int32_t r = 1; r <= c.rows; ++r) a.SetRowName(r, c.rowNames[static_cast<std::size_t>(r - 1)]);
    for (int32_t k = 1; k <= c.cols; ++k) {
      for (int32_t r = 1; r <= c.rows; ++r) {
        const std::string& v = c.cells[static_cast<std::size_t>((k - 1) * c.rows + r - 1)];
        if (v == "E")
          a.SetCellState(k, r, csEmpty);
        else if (v == "N")
          a.SetCellState(k, r, csUndefined);
        else
          a.SetElem(k, r, std::stod(v));
      }
    }
    for (const TCSVDelimiters d : {TCSVDelimiters::csvComma, TCSVDelimiters::csvColon, TCSVDelimiters::csvSemicolon,
                                   TCSVDelimiters::csvTab}) {
      for (int flags = 0; flags < 4; ++flags) {
        const bool colHeaders = (flags & 1) != 0, rowHeaders = (flags & 2) != 0;
        const std::string text = a.ExportAsCSV(f, 0, d, colHeaders, rowHeaders);
        for (const TCSVDelimiters rd : {d, TCSVDelimiters::csvUnknown}) {
          const std::string where = std::string(c.what) + ", written as\n" + text;
          TDataTable b(nullptr);
          ASSERT_EQ(b.ImportFromCSV(f, rd, colHeaders, rowHeaders), 0) << where;
          ASSERT_EQ(b.NrOfColumns(), a.NrOfColumns()) << where;
          ASSERT_EQ(b.NrOfRows(), a.NrOfRows()) << where;
          if (colHeaders) {
            EXPECT_EQ(Names(b, true), Names(a, true)) << where;
          }
          if (rowHeaders) {
            EXPECT_EQ(Names(b, false), Names(a, false)) << where;
          }
          EXPECT_EQ(CellDump(b), CellDump(a)) << where;
          for (int32_t k = 1; k <= c.cols; ++k)
            for (int32_t r = 1; r <= c.rows; ++r)
              EXPECT_TRUE(SameBits(b.GetElem(k, r), a.GetElem(k, r))) << where << " cell " << k << "," << r;
        }
      }
    }
  }
}

// The comment is a record of one field, "" when it is empty: a reader that takes the first
// record for a header (or skips it) finds every data row behind it.
TEST(DataTableCSV, TheCommentIsARecordOfItsOwn) {
  const std::string f = TempFile("comment.csv");
  for (const std::string comment : {"", "note", "a;b", "\xEF\xBB\xBF" "marked", "two\r\nlines"}) {
    TDataTable a(nullptr);
    a.Resize(2, 3);
    a.SetComment(comment);
    for (int32_t r = 1; r <= 3; ++r) {
      a.SetRowName(r, "r" + std::to_string(r));
      for (int32_t c = 1; c <= 2; ++c) a.SetElem(c, r, 10 * r + c);
    }
    for (const bool rowHeaders : {false, true}) {
      const std::string text = a.ExportAsCSV(f, 0, TCSVDelimiters::csvSemicolon, false, rowHeaders, false, true);
      const std::string where = "comment \"" + comment + "\", written as\n" + text;
      if (comment.empty()) {
        EXPECT_EQ(text.substr(0, 4), "\"\"\r\n") << where;
      }
      TDataTable b(nullptr);
      ASSERT_EQ(b.ImportFromCSV(f, TCSVDelimiters::csvSemicolon, true, rowHeaders), 0) << where;
      ASSERT_EQ(b.NrOfRows(), 3) << where;
      ASSERT_EQ(b.NrOfColumns(), 2) << where;
      EXPECT_EQ(CellDump(b), CellDump(a)) << where;
      if (rowHeaders) {
        EXPECT_EQ(Names(b, false), "r1/r2/r3") << where;
      } else {
        EXPECT_EQ(b.GetColName(1), a.Comment()) << where;
      }
    }
  }
}

// The encoding is decided once for the whole file: a legacy byte far behind the first MiB
// makes the whole file Windows-1252, also the names before it that would pass for UTF-8.
TEST(DataTableCSV, LegacyTextIsDecodedAlikeThroughoutTheFile) {
  std::string text = "\xC3\xA9,1\r\n";  // UTF-8 for one character, two in Windows-1252
  while (text.size() < (std::size_t{3} << 20)) text += "row,2\r\n";
  text += "\xE9,3\r\n";
  const std::string f = TempFile("legacy.csv");
  WriteFileAtomically(f, text);
  TDataTable t(nullptr);
  ASSERT_EQ(t.ImportFromCSV(f, TCSVDelimiters::csvComma, false, true), 0);
  ASSERT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.GetRowName(1), "\xC3\x83\xC2\xA9");
  EXPECT_EQ(t.GetRowName(t.NrOfRows()), "\xC3\xA9");
  EXPECT_EQ(t.GetElem(1, t.NrOfRows()), 3.0);
}

// A file still being written (a logger appending records) or cut back meanwhile: the
// import reads whole records of one state of the file, or refuses with the table as it
// was.
TEST(DataTableCSV, ImportOfAChangingFileReadsOneStateOfItOrRefuses) {
  const std::string f = TempFile("growing.csv");
  std::string text;
  for (int r = 0; r < 5000; ++r) text += "1,2\r\n";
  WriteFileAtomically(f, text);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    if (std::FILE* out = std::fopen(f.c_str(), "ab")) {
      std::string chunk;
      for (int r = 0; r < 200; ++r) chunk += "1,2\r\n";
      // About 1 MB more in small steps while the reader reads, now and then cut back.
      for (int k = 1; k <= 2000; ++k) {
        std::fwrite(chunk.data(), 1, chunk.size(), out);
        std::fflush(out);
        if (k % 100 == 0) {
          std::error_code ec;
          std::filesystem::resize_file(f, text.size(), ec);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      std::fclose(out);
    }
    done = true;
  });
  int refused = 0, read = 0;
  for (int k = 0; k < 60 && !done.load(); ++k) {
    TDataTable t(nullptr);
    t.Resize(3, 7);
    t.SetElem(3, 7, 42.0);
    t.SetColName(1, "before");
    try {
      EXPECT_EQ(t.ImportFromCSV(f, TCSVDelimiters::csvComma, false, false), 0);
      ++read;
    } catch (const EQYRDataTableError&) {
      ++refused;
      ASSERT_EQ(t.NrOfColumns(), 3);
      ASSERT_EQ(t.NrOfRows(), 7);
      EXPECT_EQ(t.GetElem(3, 7), 42.0);
      EXPECT_EQ(t.GetColName(1), "before");
      continue;
    }
    ASSERT_EQ(t.NrOfColumns(), 2);
    ASSERT_GE(t.NrOfRows(), 5000);
    // Only the last record may have been cut by the writer's progress.
    int bad = 0;
    for (int32_t r = 1; r < t.NrOfRows(); ++r)
      bad += t.GetElem(1, r) != 1.0 || t.GetElem(2, r) != 2.0 || t.GetCellState(1, r) != 0 ||
             t.GetCellState(2, r) != 0;
    EXPECT_EQ(bad, 0);
  }
  writer.join();
  EXPECT_GT(read + refused, 0);
}
