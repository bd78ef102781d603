// ASC header reader (file and stream forms) and the text-file routines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/QYR_filesys.h"
#include "base/QYR_streams.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// Collects every output of ReadHeaderOfASC. The defaults (code 99, title "unset", counts -77) are
// values the reader never produces in these cases, so a test can see which outputs a failing read
// left untouched; for example, cols stays -77 when the columns line is refused.
struct Header {
  int32_t code = 99;
  std::string title = "unset";
  int32_t cols = -77, rows = -77;
  bool sw[4] = {false, false, false, false};
};

// Runs the file form. The text is written to a scratch file, read by name, and the file is removed
// again, so each call starts without a leftover file.
Header FromFile(const std::string& text) {
  const std::string name = qyrtest::TempPath("hdr.asc");
  WriteFileAtomically(name, text);
  Header h;
  h.code = ReadHeaderOfASC(name, h.title, h.cols, h.rows, h.sw[0], h.sw[1], h.sw[2], h.sw[3]);
  std::filesystem::remove(name);
  return h;
}

// Runs the stream form on the same text held in memory, so the two forms can be compared case by
// case.
Header FromStream(const std::string& text) {
  TStringStream ss(text);
  Header h;
  h.code = ReadHeaderOfASC(&ss, h.title, h.cols, h.rows, h.sw[0], h.sw[1], h.sw[2], h.sw[3]);
  return h;
}

}  // namespace

// Each case runs through both forms, which must give the same code and outputs. The code names the
// first line refused: -1 for the columns, -2 for the rows, -3 for a switch word. Outputs read
// before that line keep their values, and later ones stay at the defaults; "absurd rows" gives -2
// with cols 3 and rows -77.
TEST(AscHeader, BothFormsAgree) {
  struct Case {
    const char* name;
    std::string text;
    int32_t code, cols, rows;
    bool sw[4];
  } cases[] = {
      {"as written", "Title\r\n3\t;nr. of columns\r\n5\t;nr. of rows\r\nFALSE TRUE FALSE\t;row attributes\r\n1 2 3\r\n",
       0, 3, 5, {false, true, false, false}},
      {"lower case, blanks", "T\r\n2\r\n4\r\ntrue   false true\r\n", 0, 2, 4, {true, false, true, false}},
      {"four switches", "T\r\n2\r\n4\r\n TRUE FALSE TRUE TRUE \r\n", 0, 2, 4, {true, false, true, true}},
      {"three words only", "T\r\n2\r\n4\r\nTRUE FALSE TRUE\r\n", 0, 2, 4, {true, false, true, false}},
      {"line feeds only", "T\n3\n5\nFALSE TRUE FALSE\n", 0, 3, 5, {false, true, false, false}},
      {"zero rows", "T\r\n3\r\n0\r\nFALSE FALSE FALSE\r\n", 0, 3, 0, {false, false, false, false}},
      {"bad switch", "T\r\n2\r\n4\r\nYES FALSE TRUE\r\n", -3, 2, 4, {false, false, false, false}},
      {"second switch bad", "T\r\n2\r\n4\r\nTRUE maybe TRUE\r\n", -3, 2, 4, {true, false, false, false}},
      {"columns not a number", "T\r\nabc\r\n4\r\nTRUE TRUE TRUE\r\n", -1, -77, -77, {false, false, false, false}},
      {"columns with a point", "T\r\n2.0\r\n4\r\nTRUE TRUE TRUE\r\n", -1, -77, -77, {false, false, false, false}},
      {"columns glued to text", "T\r\n5;x\r\n4\r\nTRUE TRUE TRUE\r\n", -1, -77, -77, {false, false, false, false}},
      {"rows not an integer", "T\r\n2\r\n1.5\r\nTRUE TRUE TRUE\r\n", -2, 2, -77, {false, false, false, false}},
      {"rows missing", "T\r\n2\r\n", -2, 2, -77, {false, false, false, false}},
      // Counts that cannot be a size are refused, never handed on.
      {"negative columns", "T\r\n-3\r\n4\r\nTRUE TRUE TRUE\r\n", -1, -77, -77, {false, false, false, false}},
      {"negative rows", "T\r\n3\r\n-4\r\nTRUE TRUE TRUE\r\n", -2, 3, -77, {false, false, false, false}},
      {"columns beyond 32 bits", "T\r\n4294967299\r\n4\r\nTRUE TRUE TRUE\r\n", -1, -77, -77, {false, false, false, false}},
      {"absurd rows", "T\r\n3\r\n999999999\r\nTRUE TRUE TRUE\r\n", -2, 3, -77, {false, false, false, false}},
      {"too many cells", "T\r\n100000\r\n100000\r\nTRUE TRUE TRUE\r\n", -2, 100000, -77, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    for (int form = 0; form < 2; ++form) {
      Header h = form == 0 ? FromFile(c.text) : FromStream(c.text);
      const char* fn = form == 0 ? " (file)" : " (stream)";
      EXPECT_EQ(h.code, c.code) << c.name << fn;
      // Only the first case's text starts with "Title"; every other title is "T", so the expected
      // title is built from that prefix test.
      EXPECT_EQ(h.title, "T" + std::string(c.text.rfind("Title", 0) == 0 ? "itle" : "")) << c.name << fn;
      EXPECT_EQ(h.cols, c.cols) << c.name << fn;
      EXPECT_EQ(h.rows, c.rows) << c.name << fn;
      // The fourth switch is true only when a fourth word is given; three words leave it false.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(h.sw[k], c.sw[k]) << c.name << fn << " switch " << k;
    }
  }
}

// The file form takes tabs between the switch words and reads the first and third as true, while
// the stream form refuses the same text.
TEST(AscHeader, TabsBetweenSwitchWords) {
  const std::string text = "T\r\n2\r\n4\r\nTRUE\tFALSE\tTRUE\r\n";
  Header f = FromFile(text);
  EXPECT_EQ(f.code, 0);
  EXPECT_TRUE(f.sw[0]);
  EXPECT_TRUE(f.sw[2]);
  EXPECT_EQ(FromStream(text).code, -3);  // the stream form wants blanks between the words
}

// Reads a shipped sample file by name, then the same bytes through a memory stream. A missing file
// raises EInOutError rather than returning a negative code.
TEST(AscHeader, FixtureAndStreamPosition) {
  const std::string name = std::string(QYR_TEST_DATA_DIR) + "/base/sample.asc";
  Header h;
  EXPECT_EQ(ReadHeaderOfASC(name, h.title, h.cols, h.rows, h.sw[0], h.sw[1], h.sw[2], h.sw[3]), 0);
  EXPECT_EQ(h.title, "Sample data été (ASC layout)");  // the 8-bit title is read as Windows-1252
  EXPECT_EQ(h.cols, 3);
  EXPECT_EQ(h.rows, 4);
  EXPECT_TRUE(h.sw[1]);
  // The stream is left at the line after the header.
  TMemoryStream ms;
  ms.LoadFromFile(name);
  EXPECT_EQ(ReadHeaderOfASC(&ms, h.title, h.cols, h.rows, h.sw[0], h.sw[1], h.sw[2], h.sw[3]), 0);
  bool eos = false;
  // The line after the header is the first data line, with its quotes kept as written.
  EXPECT_EQ(ReadLnStream(&ms, eos, 4), "x y \"z value\"");
  EXPECT_THROW(ReadHeaderOfASC(name + ".missing", h.title, h.cols, h.rows, h.sw[0], h.sw[1], h.sw[2], h.sw[3]),
               EInOutError);
}

// The marks are told apart by their bytes: FF FE followed by two zero bytes is four-byte
// little-endian, while FF FE followed by 41 00 is two-byte little-endian. Strings holding zero
// bytes are built with an explicit length of 4, since a plain literal would end at the first zero.
TEST(TextFiles, CheckTextFileType) {
  struct Case { std::string bytes; TTextfileType want; } cases[] = {
      {"\xEF\xBB\xBFhi", TTextfileType::tftUTF8},
      {std::string("\xFF\xFE\0\0", 4), TTextfileType::tftUnicode4_le},
      {std::string("\0\0\xFE\xFF", 4), TTextfileType::tftUnicode4_be},
      {std::string("\xFF\xFE\x41\0", 4), TTextfileType::tftUnicode_le},
      {"\xFE\xFF", TTextfileType::tftUnicode_be},
      {"{\\rtf1", TTextfileType::tftRTF},
      {"", TTextfileType::tftUnknown},
      {"ab", TTextfileType::tftUnknown},
  };
  const std::string name = qyrtest::TempPath("bom.txt");
  for (const auto& c : cases) {
    WriteFileAtomically(name, c.bytes);
    // The size labels a failure, as the bytes themselves may not print.
    EXPECT_EQ(CheckTextFileType(name), c.want) << c.bytes.size();
  }
  std::filesystem::remove(name);
  EXPECT_THROW(CheckTextFileType(name), EInOutError);
}

// Both append forms end each line with CR LF. Counting lines on an open TTextFile does not move
// it, so ReadLine still gives "first"; words are then split at blanks and tabs across line ends.
TEST(TextFiles, AppendCountAndWords) {
  const std::string name = qyrtest::TempPath("lines.txt");
  std::filesystem::remove(name);
  AppendToTextFile(name, "first");
  TStringList more;
  more.Add("second word");
  more.Add("  third\tline");
  AppendToTextFile(name, more);
  EXPECT_EQ(ReadWholeFile(name), "first\r\nsecond word\r\n  third\tline\r\n");
  EXPECT_EQ(CountLinesInTextFile(name), 3);
  TTextFile f(name);
  EXPECT_EQ(CountLinesInTextFile(f), 3);
  EXPECT_TRUE(f.IsOpenForReading());
  EXPECT_EQ(f.ReadLine(), "first");  // left at the start
  std::vector<std::string> words;
  // The loop ends at the first empty word, which the reader gives at the end of the file.
  for (std::string w; !(w = ReadNextWordInTextFile(f)).empty();) words.push_back(w);
  EXPECT_EQ(words, (std::vector<std::string>{"second", "word", "third", "line"}));
  f.CloseFile();

  // The rewritten file has no line end after its last word and holds the single byte E9, which
  // comes back as é once Reset reopens the file.
  WriteFileAtomically(name, "alpha  caf\xe9");  // no final line end, an 8-bit character
  f.Reset();
  EXPECT_EQ(ReadNextWordInTextFile(f), "alpha");
  EXPECT_EQ(ReadNextWordInTextFile(f), "café");
  EXPECT_EQ(ReadNextWordInTextFile(f), "");
  f.CloseFile();
  // A last line without its end still counts as one line, and an empty file counts as none.
  EXPECT_EQ(CountLinesInTextFile(name), 1);
  WriteFileAtomically(name, "");
  EXPECT_EQ(CountLinesInTextFile(name), 0);
  std::filesystem::remove(name);
  EXPECT_THROW(CountLinesInTextFile(name), EInOutError);
}

// DetectStringInFile adds the lengths of the lines before the match, line ends left out, to the
// match's 1-based place in its line, or gives 0 if there is none; true ignores case. The last
// argument caps that value, so the match at 6 is found with a cap of 6 but not 5. Matched with
// case, "needle" is only on the fourth line: 3 + 8 + 16 + 1.
TEST(TextFiles, Searching) {
  const std::string name = qyrtest::TempPath("search.txt");
  WriteFileAtomically(name, "abc\r\nxyNEEDLE\r\nkein \xc3\x84rger hier\r\nneedle\r\n");
  EXPECT_EQ(DetectStringInFile(name, "needle", true, 100), 6);  // 3 + 3: lines without their ends
  EXPECT_EQ(DetectStringInFile(name, "needle", true, 6), 6);
  EXPECT_EQ(DetectStringInFile(name, "needle", true, 5), 0);
  EXPECT_EQ(DetectStringInFile(name, "needle", false, 1000), 3 + 8 + 16 + 1);  // bytes of UTF-8 text
  EXPECT_EQ(DetectStringInFile(name, "missing", false, 1000), 0);
  std::string line = "x";
  // FindFirstMatchInTextFile returns the match's 1-based place within the first matching line and
  // hands that line back, e.g. 6 for "ärger" in "kein Ärger hier". Ignoring case folds Ä to ä as
  // well; with no match it gives 0 and empties the line.
  EXPECT_EQ(FindFirstMatchInTextFile(name, "ärger", true, line), 6);
  EXPECT_EQ(line, "kein Ärger hier");
  EXPECT_EQ(FindFirstMatchInTextFile(name, "ärger", false, line), 0);
  EXPECT_EQ(line, "");
  EXPECT_EQ(FindFirstMatchInTextFile(name, "NEEDLE", false, line), 3);
  EXPECT_EQ(line, "xyNEEDLE");
  std::filesystem::remove(name);
  // A missing file raises EInOutError from both searches.
  EXPECT_THROW(DetectStringInFile(name, "x", false, 10), EInOutError);
  EXPECT_THROW(FindFirstMatchInTextFile(name, "x", false, line), EInOutError);
}
