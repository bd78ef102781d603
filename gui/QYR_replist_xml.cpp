// Report list data: the XML document, the line import, the HTML export and the document check.
#include <algorithm>
#include <array>

#include "internal/QYR_readlimits.h"
#include "internal/QYR_xmldoc.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "gui/QYR_replist.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Element names by TRepListXmlTag; the last entry stands for everything else.
const std::vector<std::string>& TagNames() {
  // Indexed by the numeric value of TRepListXmlTag, so the order must match that enumeration;
  // ReadContent also hands this list to the child reader and casts the index it returns back to
  // the tag.
  static const std::vector<std::string> names = {"numcols", "numrows", "colname", "checkedcol", "commonhd",
                                                 "colformat", "cell", "comment", "/replist", "?"};
  return names;
}

std::string TagName(TRepListXmlTag t) { return TagNames()[static_cast<std::size_t>(t)]; }

// Columns a document may announce without paying for them: more than a view shows side
// by side on any screen.  Beyond them every column must be paid for by the bytes of a
// column name element, which the writer writes for every column, so a large column count
// in a short document is refused before anything is built.
constexpr int64_t kFreeColumns = 4096;
constexpr int64_t kColumnBytes = 16;

// Counts up to kFreeColumns always pass, as does the -1 ReadContent passes while the column count
// is unread; 5000 columns need at least (5000 - 4096) * 16 = 14464 bytes. Dividing the byte count
// keeps the test free of multiplication overflow.
bool ColumnsJustified(int64_t Columns, int64_t DocumentBytes) {
  return Columns <= kFreeColumns || Columns - kFreeColumns <= DocumentBytes / kColumnBytes;
}

// Only the text is escaped, so attribs must already be well formed, as the " c=N r=N" strings
// built by ComposeXML are.
std::string Element(TRepListXmlTag t, const std::string& attribs, const std::string& text) {
  const std::string n = TagName(t);
  return "  <" + n + attribs + ">" + XmlEscape(text) + "</" + n + ">";
}

}  // namespace

// ---------------------------------------------------------------- document

std::string TRLData::XMLText(bool CreateHeader, const std::string& DataID) {
  // Returns whatever ComposeXML produced even when it stopped early: then only the optional header
  // and the root's opening line, since element lines reach out only after every cell was visited.
  std::string out;
  ComposeXML(CreateHeader, DataID, out);
  return out;
}

// Collects element lines first, so the cell list can be rebuilt with empty cells before anything
// reaches out. Counts come first, then each column's name and its format and check mode when set,
// then the common header, comment and cells; ReadContent refuses column and cell elements that
// precede both counts.
bool TRLData::ComposeXML(bool CreateHeader, const std::string& DataID, std::string& out) {
  using T = TRepListXmlTag;
  if (CreateHeader) out += "<?xml version=\"1.0\"?>\n";
  out += "<replist sig=\"Korvantix\" vers=\"1.0\" id=\"" + XmlEscape(DataID) + "\">\n";
  std::vector<std::string> lines;
  lines.push_back(Element(T::xmlNumCols, "", std::to_string(FNrOfCols)));
  lines.push_back(Element(T::xmlNumRows, "", std::to_string(FNrOfRows)));
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    const std::string a = " c=" + std::to_string(c);
    lines.push_back(Element(T::xmlColName, a, GetColName(c)));
    // A column without format or check mode gets no element for it; the reader then leaves the
    // format empty and the mode cmNone.
    if (!GetColumnFormat(c).empty()) lines.push_back(Element(T::xmlColumnFormat, a, GetColumnFormat(c)));
    if (GetColCheckMode(c) != TCheckMode::cmNone)
      lines.push_back(Element(T::xmlCheckedColumn, a, GetColCheckMode(c) == TCheckMode::cmBox ? "box" : "radio"));
  }
  lines.push_back(Element(T::xmlCommonHd, "", FCommonHeader));
  lines.push_back(Element(T::xmlComment, "", FComment));
  // Empty cells are left out unless the table's size would then not be justified by the
  // document's text (the reader refuses such sizes).
  const std::size_t head = lines.size();
  // The progress handler may free the table: the text then ends unfinished, and false.
  const auto cells = [&](bool all) {
    // Drops the cell lines of an earlier pass, so the pass with all set does not duplicate them.
    lines.resize(head);
    int64_t done = 0;
    // Rows start at 1 while columns start at 0, so column 0 is written too; the reader accepts c=0
    // for cells but not for column elements.
    for (int32_t r = 1; r <= FNrOfRows; ++r)
      for (int32_t c = 0; c <= FNrOfCols; ++c) {
        const std::string s = Raw(c, r);
        if (!s.empty() || all)
          lines.push_back(Element(T::xmlCell, " c=" + std::to_string(c) + " r=" + std::to_string(r), s));
        // done counts every visited cell, written or not, and restarts at zero in the second pass,
        // so the handler may see the count run twice up to (columns + 1) * rows.
        if (!Progress(++done)) return false;
      }
    return true;
  };
  if (!cells(false)) return false;
  int64_t bytes = 0;
  // Each line counts with its newline; the header and root lines are not counted, so the estimate
  // never exceeds the written text.
  for (const std::string& l : lines) bytes += static_cast<int64_t>(l.size()) + 1;
  // The same cell count ReadContent tests: the columns plus column 0, times the rows, with zero
  // rows counted as one; 3 columns and 0 rows give 4 cells.
  const int64_t n = readlimits::Product({int64_t{FNrOfCols} + 1, std::max(FNrOfRows, 1)});
  // Only when the sparse text is too short for that count is every cell written, empty ones
  // included; a stop during that pass also returns false.
  if (!readlimits::CellsJustified(n, bytes) && !cells(true)) return false;
  for (const std::string& l : lines) out += l + "\n";
  out += "</replist>\n";
  return true;
}

void TRLData::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) {
  std::string s;
  // An aborted composition writes nothing to the stream.
  if (!ComposeXML(CreateHeader, DataID, s)) return;
  OutStream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void TRLData::WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, const std::string& DataID) {
  std::string s;
  if (!ComposeXML(CreateHeader, DataID, s)) return;
  OutFile.Write(s);
}

void TRLData::SaveAsXMLFile(const std::string& FileName, const std::string& DataID) {
  std::string s;
  if (!ComposeXML(true, DataID, s)) return;
  TFileStream f(FileName, fmCreate);  // replaces the file only when complete
  f.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
  f.Commit();
}

// Works in two phases: every element is checked and collected into locals first, and only a fully
// valid document changes the table, so any false return before Batch leaves the table as it was.
bool TRLData::ReadContent(const std::string& Content, const std::string& Id) {
  using T = TRepListXmlTag;
  struct TCellText {
    int32_t c, r;
    std::string text;
  };
  // -1 marks a count not read yet; the column and cell branch refuses elements while either is
  // still -1.
  int32_t nc = -1, nr = -1;
  std::vector<std::pair<int32_t, std::string>> names, formats;
  std::vector<std::pair<int32_t, TCheckMode>> modes;
  std::vector<TCellText> cells;
  // The common header defaults to the current one, so a document without that element keeps it,
  // while a missing comment clears the comment.
  std::string common = FCommonHeader, comment;
  xmldoc::TChildren children(Content);
  xmldoc::TChild child;
  int32_t t = 0;
  while (children.NextText(child, TagNames(), t)) {
    const T tag = static_cast<T>(t);
    const std::string text = XmlUnescape(child.Content);
    if (tag == T::xmlNumCols || tag == T::xmlNumRows) {
      int32_t& n = tag == T::xmlNumCols ? nc : nr;
      // A second numcols or numrows element rejects the document instead of overriding the first.
      if (n != -1) return false;  // the size is given once
      // Columns must be at least 1 and rows at least 0.
      if (!xmldoc::IntText(text, n) || (tag == T::xmlNumCols && n < 1) || n < 0) return false;
      // Checked as each count arrives, so an oversized count is refused before later elements are
      // read; the cell test waits until both counts are known, in either order.
      if (!ColumnsJustified(nc, static_cast<int64_t>(Content.size()))) return false;
      // Cells left out are empty: the size must be justified by the document's text.
      if (nc > 0 && nr >= 0 &&
          !readlimits::CellsJustified(readlimits::Product({int64_t{nc} + 1, std::max(nr, 1)}),
                                      static_cast<int64_t>(Content.size())))
        return false;
      continue;
    }
    if (tag == T::xmlCommonHd) { common = text; continue; }
    if (tag == T::xmlComment) { comment = text; continue; }
    // Column and cell elements follow the size.
    int32_t c = -1;
    // A column or cell element before both counts, or without an integer c attribute, rejects the
    // whole document.
    if (nc < 1 || nr < 0 || !xmldoc::IntAttrib(child.Attribs, "c", c)) return false;
    if (tag == T::xmlCell) {
      int32_t r = -1;
      // Cells may sit in column 0, which the writer emits, but rows start at 1.
      if (!xmldoc::IntAttrib(child.Attribs, "r", r) || c < 0 || c > nc || r < 1 || r > nr) return false;
      cells.push_back({c, r, text});
      continue;
    }
    // Column elements accept only columns 1 to nc; duplicates are kept in order, so the last one
    // wins when they are applied.
    if (c < 1 || c > nc) return false;
    if (tag == T::xmlColName) names.emplace_back(c, text);
    else if (tag == T::xmlColumnFormat) formats.emplace_back(c, text);
    else {
      // Matching ignores case and surrounding spaces, so " Box " selects cmBox; any other text
      // rejects the document.
      const std::string m = LowerCase(Trim(text));
      if (m != "box" && m != "radio") return false;
      modes.emplace_back(c, m == "box" ? TCheckMode::cmBox : TCheckMode::cmRadio);
    }
  }
  // A parse problem the child reader noticed rejects the document even after all its elements were
  // accepted.
  if (children.Damaged()) return false;
  if (nc < 1 || nr < 0) return false;
  // The document is valid: the table takes it.  The progress handler may free the table.
  return Batch([&] {
    SetNrCols(nc);
    SetNrRows(nr);
    // The cell store is emptied after resizing, so cells the document leaves out end up empty.
    Strings->Clear();
    for (int32_t c = 1; c <= nc; ++c) {
      // Every column first gets the name C-n, an empty format and no check mode, so columns the
      // document leaves out keep nothing from the previous table.
      FColName[static_cast<std::size_t>(c)] = "C-" + std::to_string(c);
      FColumnFormat[static_cast<std::size_t>(c)].clear();
      FColButMode[static_cast<std::size_t>(c)] = TCheckMode::cmNone;
    }
    for (const auto& [c, s] : names) SetColName(c, s);
    for (const auto& [c, s] : formats) SetColumnFormat(c, s);
    for (const auto& [c, m] : modes) FColButMode[static_cast<std::size_t>(c)] = m;
    int64_t done = 0;
    FSortColumn = FSortColumnSec = -1;
    FCommonHeader = common;
    FComment = comment;
    FDataID = Id;
    for (const TCellText& cell : cells) {
      // Empty texts are skipped, so a later empty duplicate never clears an earlier cell; longer
      // texts are cut to kRLCellLen.
      if (!cell.text.empty()) Strings->SetString(cell.c, cell.r, Utf8Truncate(cell.text, kRLCellLen));
      // Stopping here leaves the table resized and only partly filled.
      if (!Progress(++done)) return;
    }
  });
}

bool TRLData::ReadFromXMLString(const std::string& InString, const std::string& DataID) {
  TStringStream s(InString);
  return ReadFromXMLStream(&s, DataID);
}

bool TRLData::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (!InStream) return false;
  std::string att, content;
  // Anything but a whole root element is refused; the table's id comes from the root's id
  // attribute, not from DataID.
  if (xmldoc::ReadRoot(InStream, "replist", true, DataID, att, content) != xmldoc::TRootRead::rrWhole) return false;
  return ReadContent(content, XmlUnescape(ScanForXMLAttrib(att, "id")));
}

bool TRLData::ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID) {
  std::string att, content;
  if (xmldoc::ReadRoot(InFile, "replist", true, DataID, att, content) != xmldoc::TRootRead::rrWhole) return false;
  return ReadContent(content, XmlUnescape(ScanForXMLAttrib(att, "id")));
}

// Only EInOutError becomes false; other exceptions propagate.
bool TRLData::LoadFromXMLFile(const std::string& FileName, const std::string& DataID) {
  try {
    TTextFile f(FileName);
    f.Reset();
    const bool ok = ReadFromOpenXMLFile(f, DataID);
    f.CloseFile();
    return ok;
  } catch (const EInOutError&) {
    return false;
  }
}

// ---------------------------------------------------------------- lines and HTML

int32_t TRLData::LoadLinesFromFile(int32_t Column, int32_t FirstRow, const std::string& FileName) {
  // Returns the number of lines stored, or 0 for an out-of-range column or row, an empty file or
  // rows past INT32_MAX; column 0 is a valid target.
  if (Column < 0 || Column > FNrOfCols || FirstRow < 1) return 0;
  // Every line is read before the table changes; a file that cannot be read raises the
  // platform's input/output error and leaves the table as it was.
  std::vector<std::string> lines;
  {
    TTextFile f(FileName);
    f.Reset();
    while (!f.Eof()) {
      std::string l;
      f.ReadLn(l);
      lines.push_back(Utf8Truncate(l, kRLCellLen));
    }
    f.CloseFile();
  }
  if (lines.empty()) return 0;
  // Computed in 64 bits: FirstRow = INT32_MAX with two lines gives INT32_MAX + 1, which is refused
  // before the table changes.
  const int64_t last = int64_t{FirstRow} + static_cast<int64_t>(lines.size()) - 1;
  if (last > INT32_MAX) return 0;
  Batch([&] {
    // Rows are added when the lines run past the end, never removed.
    if (last > FNrOfRows) SetNrRows(static_cast<int32_t>(last));
    for (std::size_t i = 0; i < lines.size(); ++i) SetElem(Column, FirstRow + static_cast<int32_t>(i), lines[i]);
  });
  return static_cast<int32_t>(lines.size());
}

void TRLData::ExportHTMLTable(const std::string& FileName, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR,
                              const std::vector<int32_t>& ColumnSelection, int32_t Border, int32_t CellSpacing,
                              int32_t Cellpadding, bool IncludeHeader, const std::string& HeadClass,
                              const std::string& CellClass, const std::string& TableClass) {
  // A non-empty selection wins over LoC and HiC and keeps its order and duplicates, dropping
  // columns outside 1..FNrOfCols; the range is clipped to the same bounds, so column 0 is never
  // exported.
  std::vector<int32_t> cols;
  if (!ColumnSelection.empty()) {
    for (int32_t c : ColumnSelection)
      if (c >= 1 && c <= FNrOfCols) cols.push_back(c);
  } else {
    for (int32_t c = std::max(LoC, 1); c <= std::min(HiC, FNrOfCols); ++c) cols.push_back(c);
  }
  // An empty class name gives no class attribute.
  const auto cls = [](const std::string& c) { return c.empty() ? std::string() : " class=\"" + XmlEscape(c) + "\""; };
  std::string out = "<table border=\"" + std::to_string(Border) + "\" cellspacing=\"" + std::to_string(CellSpacing) +
                    "\" cellpadding=\"" + std::to_string(Cellpadding) + "\"" + cls(TableClass) + ">\n";
  if (IncludeHeader) {
    out += "<tr>";
    for (int32_t c : cols) {
      std::string t = XmlEscape(GetColName(c));
      // The hook gets the escaped text, with row 0 for header cells; false stops the export before
      // the file is created, so an existing file stays as it was.
      if (!BeforeHTMLExport(t, c, 0)) return;
      out += "<th" + cls(HeadClass) + ">" + t + "</th>";
    }
    out += "</tr>\n";
  }
  // Rows are clipped to 1..FNrOfRows; an empty range writes a table without data rows.
  const int32_t r0 = std::max(LoR, 1), r1 = std::min(HiR, FNrOfRows);
  int64_t done = 0;
  for (int32_t r = r0; r <= r1; ++r) {
    out += "<tr>";
    for (int32_t c : cols) {
      std::string t = XmlEscape(GetElem(c, r));
      if (!BeforeHTMLExport(t, c, r)) return;
      out += "<td" + cls(CellClass) + ">" + t + "</td>";
      // Only data cells are counted; a stop also writes no file.
      if (!Progress(++done)) return;
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
  // The file is created only after the whole table has been built in memory.
  TFileStream f(FileName, fmCreate);
  f.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  f.Commit();
}

// ---------------------------------------------------------------- document check

bool CheckIfValidReplist(const std::string& FName, const std::string& DataID) {
  // Only the root element is looked for; the content is not checked as ReadContent checks it.
  TTextFile f(FName);
  f.Reset();
  TLineSource lines(f);
  std::string root;
  const bool found = FindDocumentRoot(lines, "replist", DataID, root);
  f.CloseFile();
  return found;
}

bool CheckIfValidReplist(TStream* InStream, const std::string& DataID) {
  if (!InStream) return false;
  TLineSource lines(InStream);
  std::string root;
  return FindDocumentRoot(lines, "replist", DataID, root);
}

}  // namespace qyr
