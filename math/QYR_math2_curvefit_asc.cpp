// TCurveFit: import of the points from an ASC data file.
#include <string>
#include <vector>

#include "base/QYR_filesys.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_scansep.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "platform/Classes.h"

namespace qyr {

namespace {

// A cursor over the bytes of the file.
struct TAscCursor {
  // The cursor keeps only a reference, so the string it reads (ImportASC's local copy of the file)
  // must outlive it.
  const std::string& text;
  std::size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  // Moves past the rest of the current line and one line end, which may be CR, LF or CR LF; at the
  // end of the text it simply stops.
  void SkipLine() {
    while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') ++pos;
    if (pos < text.size() && text[pos] == '\r') {
      ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    } else if (pos < text.size() && text[pos] == '\n') {
      ++pos;
    }
  }
  // The next blank-separated number; false when there is none or the word is no number.
  bool ReadNumber(double& v) {
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= 32) ++pos;
    // Bytes of value 32 or below count as blanks, so tabs and line ends separate words too.
    std::size_t start = pos;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) > 32) ++pos;
    if (pos == start) return false;
    std::string word = text.substr(start, pos - start);
    // A word without any digit is refused before ScanFPNum is asked to read it.
    bool digit = false;
    for (char c : word) digit = digit || (c >= '0' && c <= '9');
    if (!digit) return false;
    // ix is 1-based: the word counts as a number only when the scan ends one past its last
    // character, so a word such as 1.5x fails.
    int32_t ix = 1;
    v = ScanFPNum(word, true, ssPoint, ix);
    return ix == static_cast<int32_t>(word.size()) + 1;
  }
};

}  // namespace

int32_t TCurveFit::ImportASC(const std::string& FileName) {
  std::string title;
  int32_t ncols = 0, nrows = 0;
  bool rowAttribs = false, colNames = false, rowNames = false, varTypes = false;
  int32_t r = ReadHeaderOfASC(FileName, title, ncols, nrows, rowAttribs, colNames, rowNames, varTypes);
  // A header that declares variable types is refused even though it was read without error.
  if (r == ascOK && varTypes) r = ascVarTypes;
  std::vector<double> xs, ys;
  if (r == 0) {
    if (ncols != 2)
      throw EQYRMath2Error("TCurveFit.ImportASC: number of columns must be 2 (is actually " + std::to_string(ncols) +
                           ").");
    std::string text = ReadWholeFile(FileName);
    TAscCursor cur{text};
    // Skips the four header lines that ExportAsASC writes: title, column count, row count and
    // flags.
    for (int k = 0; k < 4; ++k) cur.SkipLine();
    // Feeds characters one at a time to ParseQuotedName until it reports a complete quoted name,
    // which stays in FVNName.
    auto readName = [&]() {
      FVNState = TQuotedStrState::vsStart;
      FVNName.clear();
      while (!cur.AtEnd())
        if (ParseQuotedName(text[cur.pos++], '"', FVNName, FVNState)) break;
    };
    if (colNames)
      for (int32_t c = 0; c < ncols; ++c) readName();
    // The points are collected apart, so that a failing row leaves the object as it was.
    for (int32_t i = 1; i <= nrows && r == 0; ++i) {
      double v;
      // Each row attribute must be a number; its value is read and then ignored.
      if (rowAttribs && !cur.ReadNumber(v)) r = ascBadRowAttribute;
      if (r == 0 && rowNames) readName();
      if (r != 0) break;
      double x = 0.0, y = 0.0;
      for (int32_t c = 1; c <= ncols; ++c) {
        if (!cur.ReadNumber(v)) {
          r = ascBadValue;
          break;
        }
        if (c == 1) x = v;
        if (c == 2) y = v;
      }
      if (r == 0) {
        xs.push_back(x);
        ys.push_back(y);
      }
    }
  }
  if (r == 0) {
    // Init resets the object, so the spline smoothing is saved before it and restored after it.
    double keepSmooth = FPSplineSmooth;
    Init();
    FPSplineSmooth = keepSmooth;
    // Each row that did not fail added one point, so xs holds exactly nrows values here.
    FData->Resize(2, nrows);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      FData->SetVal(1, static_cast<int32_t>(i + 1), xs[i]);
      FData->SetVal(2, static_cast<int32_t>(i + 1), ys[i]);
      AdjustSums(xs[i], ys[i]);
    }
    FNumData = nrows;
  }
  InvalidateCaches();
  return r;
}

}  // namespace qyr
