// Reading ASC data files into the data table (format: docs/datatable-files.md).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <new>
#include <system_error>

#include "base/QYR_filesys.h"
#include "base/QYR_guards.h"
#include "base/QYR_stringl.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "platform/Clipbrd.h"

namespace qyr {

// Where a block of lines lies in the lines after the data part.
struct TASCBlock {
  std::size_t Begin = 0, End = 0;  // its lines, markers excluded
  bool Found = false, Ended = false;
};

namespace {

constexpr std::string_view kEmptyName = "(.;#;.)";

// ---------------------------------------------------------------- reading the data part

class TDataReader {
 public:
  explicit TDataReader(std::string_view s) : S(s) {}
  bool AtEnd() const { return P >= S.size(); }
  // The next run of characters above the blank; empty at the end.
  std::string_view Word() {
    while (P < S.size() && static_cast<unsigned char>(S[P]) <= 32) ++P;
    const std::size_t b = P;
    while (P < S.size() && static_cast<unsigned char>(S[P]) > 32) ++P;
    const std::string_view w = S.substr(b, P - b);
    if (P < S.size()) ++P;  // the terminating character is consumed
    return w;
  }
  // One name, fed character by character to the quoted-name parser.
  std::string Name() {
    std::string name;
    TQuotedStrState st = TQuotedStrState::vsStart;
    while (P < S.size())
      if (ParseQuotedName(S[P++], '"', name, st)) break;
    return name;
  }
  // The rest of the input, split into lines (CR LF, LF or CR).
  std::vector<std::string_view> Lines() {
    std::vector<std::string_view> out;
    while (P < S.size()) {
      std::size_t e = P;
      while (e < S.size() && S[e] != '\r' && S[e] != '\n') ++e;
      out.push_back(S.substr(P, e - P));
      P = e;
      if (P < S.size()) {
        if (S[P] == '\r' && P + 1 < S.size() && S[P + 1] == '\n') ++P;
        ++P;
      }
    }
    return out;
  }
  std::size_t Pos() const { return P; }

 private:
  std::string_view S;
  std::size_t P = 0;
};

// Skips n lines of a text; returns the position after them.
std::size_t SkipLines(std::string_view s, int n) {
  std::size_t p = 0;
  for (int k = 0; k < n && p < s.size(); ++k) {
    while (p < s.size() && s[p] != '\r' && s[p] != '\n') ++p;
    if (p < s.size()) {
      if (s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n') ++p;
      ++p;
    }
  }
  return p;
}

bool ContainsNoCase(std::string_view line, std::string_view upperKey) {
  return UpperCase(line).find(upperKey) != std::string::npos;
}

// True when the line, without regard to case, is the beginning of a marker (and not empty).
bool StartsMarker(std::string_view line, std::string_view upperMarker) {
  return !line.empty() && line.size() < upperMarker.size() && UpperCase(line) == upperMarker.substr(0, line.size());
}

// The lines strictly between a line holding the marker Begin and the next one holding End
// (markers in any letter case), the first searched from line From on.
TASCBlock FindBlock(const std::vector<std::string_view>& lines, std::size_t From, std::string_view Begin,
                    std::string_view End) {
  TASCBlock b;
  std::size_t i = From;
  while (i < lines.size() && !ContainsNoCase(lines[i], Begin)) ++i;
  if (i >= lines.size()) return b;
  b.Found = true;
  b.Begin = ++i;
  while (i < lines.size() && !ContainsNoCase(lines[i], End)) ++i;
  b.End = i;
  b.Ended = i < lines.size();
  return b;
}

}  // namespace

// ---------------------------------------------------------------- ImportASC

// The content of an ASC file as it is read, before it replaces the table's content.
struct TASCContent {
  int32_t NCols = 0, NRows = 0;
  std::vector<double> Values;  // column-major
  std::vector<uint8_t> States;
  std::vector<std::string> ColNames, RowNames;
  TIntArray ColAtt, RowAtt;
};

// The four header lines.
struct TASCHeader {
  std::string Title;
  int32_t NCols = 0, NRows = 0;
  bool RowAttribs = false, ColNames = false, RowNames = false, VarTypes = false;
};

struct TDataTableAccess {
  // Checks the header's counts against the data part Data (the file after its four header
  // lines), then reads it into a new content and puts that, with the title as comment,
  // into the table.  Returns 0, -1, -2 (counts the data part cannot hold: nothing
  // changes), -5, -6 or -9 (a block after the data does not end: nothing changes).
  static int32_t ReadBody(TDataTable& t, const TASCHeader& h, std::string_view Data);
  static void ReadVarTypes(std::vector<TVTypeSpec>& vt, const std::vector<std::string_view>& lines,
                           const TASCBlock& block);
  static void ApplyExtras(const std::vector<std::string_view>& lines, int32_t NCols, int32_t NRows,
                          std::vector<uint8_t>& States, TIntArray& ColAtt, std::vector<TVTypeSpec>& vt);
  static void FinishImport(TDataTable& t, int32_t OldCols, int32_t OldRows);
  // The frame of every import: the header, then (when it is sound) the text that holds the
  // data part after its first SkipHeaderLines lines.  The table's notices are held back
  // while reading, and the closing notifications fire on every way out, also when an
  // exception leaves.
  static int32_t Import(TDataTable& t, const std::function<int32_t(TASCHeader&)>& ReadHeader,
                        const std::function<std::string()>& ReadText, int SkipHeaderLines);
  static int32_t CheckCounts(std::size_t DataBytes, int32_t& NCols, int32_t& NRows, bool RowAttribs, bool ColNames,
                             bool RowNames);
  static int32_t PlaceImported(TDataTable& t, TDataTable& tmp, int32_t code, int32_t PosX, int32_t PosY,
                               bool ReplaceIDs);
};

int32_t TDataTableAccess::CheckCounts(std::size_t DataBytes, int32_t& NCols, int32_t& NRows, bool RowAttribs,
                                      bool /*ColNames*/, bool RowNames) {
  if (NCols < 0) return ascBadColumnCount;
  if (NRows < 0) return ascBadRowCount;
  const auto B = static_cast<int64_t>(DataBytes);
  // Every column needs at least one character of the data part (a name, a value, or at
  // least the blank before the next): a file cannot announce more than it holds, also
  // when it announces no rows and no names.
  if (NCols > B) return ascBadColumnCount;
  const int64_t perRow = static_cast<int64_t>(NCols) + (RowAttribs ? 1 : 0) + (RowNames ? 1 : 0);
  if (perRow == 0) {
    if (NRows > B) return ascBadRowCount;
  } else {
    // Reading stops at the latest in row B / perRow + 1, and the table keeps the rows up
    // to the failing one: allocating more rows than that would only be cut away again.
    const int64_t cap = B / perRow + 1;
    if (NRows > cap) NRows = static_cast<int32_t>(cap);
  }
  return 0;
}

int32_t TDataTableAccess::ReadBody(TDataTable& t, const TASCHeader& h, std::string_view Data) {
  const bool RowAttribs = h.RowAttribs, ColNames = h.ColNames, RowNames = h.RowNames;
  int32_t NCols = h.NCols, NRows = h.NRows;
  const int32_t announcedRows = NRows;
  const int32_t code0 = CheckCounts(Data.size(), NCols, NRows, RowAttribs, ColNames, RowNames);
  if (code0 != 0) return code0;
  const bool capped = NRows < announcedRows;
  TASCContent c;
  try {
    c.NCols = NCols;
    c.NRows = NRows;
    const std::size_t cells = static_cast<std::size_t>(NCols) * static_cast<std::size_t>(NRows);
    c.Values.assign(cells, 0.0);
    c.States.assign(cells, 0);
    c.ColNames.reserve(static_cast<std::size_t>(NCols));
    for (int32_t k = 1; k <= NCols; ++k) c.ColNames.push_back("C-" + IntToStr(k));
    c.RowNames.reserve(static_cast<std::size_t>(NRows));
    for (int32_t k = 1; k <= NRows; ++k) c.RowNames.push_back("R-" + IntToStr(k));
    c.ColAtt.assign(static_cast<std::size_t>(NCols), 0);
    c.RowAtt.assign(static_cast<std::size_t>(NRows), 0);
  } catch (const std::bad_alloc&) {
    t.RaiseNoMemory();
  }
  TDataReader rd(Data);
  if (ColNames)
    for (int32_t k = 0; k < NCols; ++k) {
      const std::string n = rd.Name();
      c.ColNames[static_cast<std::size_t>(k)] = n == kEmptyName ? std::string() : TDataTable::CutChars(n, DTNameLength);
    }
  int32_t code = 0, failRow = 0;
  for (int32_t r = 1; r <= NRows && code == 0; ++r) {
    if (RowAttribs) {
      double a = 0.0;
      const std::string_view w = rd.Word();
      bool ok = TDataTable::ScanNumberWord(w, a);
      if (ok) {
        a = std::nearbyint(a);  // halves to the even neighbour
        ok = a >= -2147483648.0 && a <= 2147483647.0;
      }
      if (!ok) {
        code = ascBadRowAttribute;
        failRow = r;
        break;
      }
      c.RowAtt[static_cast<std::size_t>(r - 1)] = static_cast<int32_t>(a);
    }
    if (RowNames) {
      const std::string n = rd.Name();
      c.RowNames[static_cast<std::size_t>(r - 1)] = n == kEmptyName ? std::string() : TDataTable::CutChars(n, DTNameLength);
    }
    for (int32_t col = 1; col <= NCols; ++col) {
      const std::string_view w = rd.Word();
      const std::size_t ix = static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(NRows) +
                             static_cast<std::size_t>(r - 1);
      double v = 0.0;
      if (w == "NAN") {
        c.States[ix] = csUndefined;
      } else if (w == "###") {
        c.States[ix] = csEmpty;
      } else if (TDataTable::ScanNumberWord(w, v)) {
        c.Values[ix] = v;
      } else {
        code = ascBadValue;
        failRow = r;
        break;
      }
    }
  }
  // A capped row count only matters when reading did not fail; it always does (see
  // CheckCounts), but keep the table consistent in any case.
  if (capped && code == ascOK) code = ascBadValue, failRow = NRows;
  const int32_t keepRows = (code != 0 && failRow < announcedRows) ? failRow : NRows;

  // The blocks after the data are read before the table changes: a block that does not end
  // (the file was cut) and a declaration that does not read leave the table as it was.
  std::vector<TVTypeSpec> vt;
  std::vector<std::string_view> lines, extras;
  try {
    vt.resize(static_cast<std::size_t>(NCols));
  } catch (const std::bad_alloc&) {
    t.RaiseNoMemory();
  }
  if (h.VarTypes) {
    // The last line is cut when the text does not end with a line end.
    const bool lastCut = !Data.empty() && Data.back() != '\r' && Data.back() != '\n';
    lines = rd.Lines();
    const TASCBlock types = FindBlock(lines, 0, "<VARTYPES>", "</VARTYPES>");
    const TASCBlock more =
        types.Ended ? FindBlock(lines, types.End + 1, "<TABLEEXTRAS>", "</TABLEEXTRAS>") : TASCBlock();
    // A last line that is the beginning of the extras' marker is a marker cut off.
    const bool markerCut = types.Ended && !more.Found && lastCut && types.End + 1 < lines.size() &&
                           StartsMarker(lines.back(), "<TABLEEXTRAS>");
    if (!types.Ended || (more.Found && !more.Ended) || markerCut) {
      if (code == ascOK) return ascBadBlock;
    } else {
      ReadVarTypes(vt, lines, types);
      if (more.Found)
        extras.assign(lines.begin() + static_cast<std::ptrdiff_t>(more.Begin),
                      lines.begin() + static_cast<std::ptrdiff_t>(more.End));
    }
  }

  // Put the content into the table.  Its notices wait for the end of the import, which
  // tells of the whole new content at once.
  const TDataTable::TWork op(t);
  const TDataTable::TQuietTable quiet(t);
  {
    const TDataTable::TMatrixEdit quietMatrix(t);
    try {
      // Everything that can fail comes before the matrix is resized, so a failure leaves
      // the matrix and the headers at the same old size.
      const std::size_t nr = static_cast<std::size_t>(NRows), kr = static_cast<std::size_t>(keepRows);
      std::vector<uint8_t> st(static_cast<std::size_t>(NCols) * kr);
      for (std::size_t col = 0; col < static_cast<std::size_t>(NCols); ++col)
        std::copy_n(c.States.begin() + static_cast<std::ptrdiff_t>(col * nr), kr,
                    st.begin() + static_cast<std::ptrdiff_t>(col * kr));
      c.RowNames.resize(kr);
      c.RowAtt.resize(kr);
      ApplyExtras(extras, NCols, keepRows, st, c.ColAtt, vt);
      std::string comment = h.Title;
      t.NumericData->Resize(NCols, keepRows);
      for (int32_t col = 1; col <= NCols; ++col)
        for (int32_t r = 1; r <= keepRows; ++r)
          t.RawSet(col, r, c.Values[static_cast<std::size_t>(col - 1) * nr + static_cast<std::size_t>(r - 1)]);
      t.FComment.swap(comment);
      t.FCState.swap(st);
      t.FColName.swap(c.ColNames);
      t.FRowName.swap(c.RowNames);
      t.FColAtt.swap(c.ColAtt);
      t.FRowAtt.swap(c.RowAtt);
      t.FVType.swap(vt);
      t.FNrOfCols = NCols;
      t.FNrOfRows = keepRows;
    } catch (const std::bad_alloc&) {
      t.RaiseNoMemory();
    }
  }
  return code;
}

// The declarations of the variable-type block, each "<column> <scale> <items>", applied as
// SetMScaleType and SetNominalID apply them to a table.  A column number or ordinal that is
// not an integer raises EConvertError.
void TDataTableAccess::ReadVarTypes(std::vector<TVTypeSpec>& vt, const std::vector<std::string_view>& lines,
                                    const TASCBlock& block) {
  const auto nc = static_cast<int32_t>(vt.size());
  for (std::size_t i = block.Begin; i < block.End; ++i) {
    const std::string_view line = lines[i];
    if (Trim(line).empty()) continue;
    const std::size_t b1 = line.find(' ');
    const int32_t col = StrToInt(line.substr(0, b1 == std::string_view::npos ? line.size() : b1));
    if (b1 == std::string_view::npos) continue;
    const std::size_t b2 = line.find(' ', b1 + 1);
    const std::string_view scale = line.substr(b1 + 1, (b2 == std::string_view::npos ? line.size() : b2) - b1 - 1);
    TMScaleType st;
    if (SameText(scale, MScaleTypeNames[1]))
      st = TMScaleType::stNominal;
    else if (SameText(scale, MScaleTypeNames[2]))
      st = TMScaleType::stOrdinal;
    else if (SameText(scale, MScaleTypeNames[4]))
      st = TMScaleType::stRatio;
    else
      continue;
    const bool inTable = col >= 1 && col <= nc;
    if (inTable) vt[static_cast<std::size_t>(col - 1)].MScaleType = st;
    if (b2 == std::string_view::npos) continue;
    std::string_view rest = line.substr(b2 + 1);
    while (!rest.empty()) {
      const std::size_t gt = rest.find('>');
      if (gt == std::string_view::npos) break;
      const std::string_view item = rest.substr(0, gt);
      rest.remove_prefix(gt + 1);
      const std::size_t eq = item.find('=');
      if (eq == std::string_view::npos || item.empty()) continue;
      const int32_t ord = StrToInt(item.substr(1, eq - 1));
      if (!inTable || ord < 1 || ord > MaxNominalIDs) continue;
      // An identifier other than the empty one is kept only by a nominal or ordinal column.
      TVTypeSpec& spec = vt[static_cast<std::size_t>(col - 1)];
      const std::string_view id = item.substr(eq + 1);
      if (!id.empty() && spec.MScaleType != TMScaleType::stNominal && spec.MScaleType != TMScaleType::stOrdinal)
        continue;
      spec.IDs[static_cast<std::size_t>(ord - 1)] = TDataTable::CutChars(id, NominalIDLength);
    }
  }
}

// The block <TABLEEXTRAS> after the variable types carries what the other parts of the
// file cannot: exact cell states, column attributes, the scale "Unknown" and identifier
// slots that the variable-type lines cannot hold.  Lines that do not fit are ignored.
void TDataTableAccess::ApplyExtras(const std::vector<std::string_view>& lines, int32_t NCols, int32_t NRows,
                                   std::vector<uint8_t>& States, TIntArray& ColAtt, std::vector<TVTypeSpec>& vt) {
  for (const std::string_view line : lines) {
    TDataReader rd(line);
    const std::string kind = UpperCase(rd.Word());
    int32_t a = 0, b = 0, s = 0;
    const auto col = [&] { return static_cast<std::size_t>(a - 1); };
    if (kind == "STATE") {
      if (TryStrToInt(rd.Word(), a) && TryStrToInt(rd.Word(), b) && TryStrToInt(rd.Word(), s) && s >= 0 && s <= 255 &&
          a >= 1 && a <= NCols && b >= 1 && b <= NRows) {
        States[col() * static_cast<std::size_t>(NRows) + static_cast<std::size_t>(b - 1)] = static_cast<uint8_t>(s);
      }
    } else if (kind == "COLATTRIB") {
      if (TryStrToInt(rd.Word(), a) && TryStrToInt(rd.Word(), b) && a >= 1 && a <= NCols) ColAtt[col()] = b;
    } else if (kind == "UNKNOWN") {
      if (TryStrToInt(rd.Word(), a) && a >= 1 && a <= NCols) vt[col()].MScaleType = TMScaleType::stUnknown;
    } else if (kind == "ID") {
      // ID <column> <slot> <identifier to the end of the line>
      if (TryStrToInt(rd.Word(), a) && TryStrToInt(rd.Word(), b) && a >= 1 && a <= NCols && b >= 1 &&
          b <= MaxNominalIDs) {
        const std::size_t p = rd.Pos();
        vt[col()].IDs[static_cast<std::size_t>(b - 1)] =
            TDataTable::CutChars(p < line.size() ? line.substr(p) : std::string_view(), NominalIDLength);
      }
    }
  }
}

void TDataTableAccess::FinishImport(TDataTable& t, int32_t OldCols, int32_t OldRows) {
  t.BindMatrix();
  t.ContentReplaced(OldCols, OldRows);
}

int32_t TDataTableAccess::Import(TDataTable& t, const std::function<int32_t(TASCHeader&)>& ReadHeader,
                                 const std::function<std::string()>& ReadText, int SkipHeaderLines) {
  const int32_t oc = t.FNrOfCols, orr = t.FNrOfRows;
  const TDataTable::TWork op(t);
  int32_t code;
  try {
    TASCHeader h;
    code = ReadHeader(h);
    if (code == 0) {
      const std::string text = ReadText();
      const std::string_view data = std::string_view(text).substr(SkipLines(text, SkipHeaderLines));
      code = ReadBody(t, h, data);
    }
  } catch (...) {  // any failure of the import: the table is left as it was, then it goes on
    if (!op.Gone()) FinishImport(t, oc, orr);
    throw;
  }
  if (!op.Gone()) FinishImport(t, oc, orr);
  return code;
}

namespace {
bool FileExists(const std::string& FName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(FName), ec);
}
}  // namespace

int32_t TDataTable::ImportASC(const std::string& FileName) {
  if (!FileExists(FileName)) return ascNoFile;
  return TDataTableAccess::Import(
      *this,
      [&](TASCHeader& h) {
        return ReadHeaderOfASC(FileName, h.Title, h.NCols, h.NRows, h.RowAttribs, h.ColNames, h.RowNames, h.VarTypes);
      },
      [&] { return DecodeLegacyText(ReadWholeFile(FileName)); }, 4);
}

int32_t TDataTable::ImportASC(TStream* InStream) {
  if (!InStream) return ascNoFile;
  return TDataTableAccess::Import(
      *this,
      [&](TASCHeader& h) {
        return ReadHeaderOfASC(InStream, h.Title, h.NCols, h.NRows, h.RowAttribs, h.ColNames, h.RowNames,
                               h.VarTypes);
      },
      [&] {
        std::string raw;
        char buf[65536];
        for (int64_t got; (got = InStream->Read(buf, sizeof buf)) > 0;)
          raw.append(buf, static_cast<std::size_t>(got));
        return DecodeLegacyText(raw);
      },
      0);
}

int32_t TDataTable::ImportASC(TClipboard* ClipBd) {
  if (!ClipBd) return ascNoFile;
  TStringStream ss(ClipBd->AsText());
  return ImportASC(&ss);
}

// ---------------------------------------------------------------- ReadFromASC

// The cells of tmp go to (PosX, PosY) of t; with ReplaceIDs the names, attributes and
// variable types of the covered columns and rows too, told once at the end.
int32_t TDataTableAccess::PlaceImported(TDataTable& t, TDataTable& tmp, int32_t code, int32_t PosX, int32_t PosY,
                                        bool ReplaceIDs) {
  if (code != ascOK && code != ascBadRowAttribute && code != ascBadValue) return code;
  const TDataTable::TWork op(t);
  t.CopyFrom(&tmp, 1, 1, tmp.NrOfColumns(), tmp.NrOfRows(), PosX, PosY);
  if (op.Gone() || !ReplaceIDs) return code;
  {
    const TDataTable::TQuietTable quiet(t);
    for (int32_t c = 1; c <= tmp.NrOfColumns(); ++c) {
      const int64_t tc = static_cast<int64_t>(c) + PosX - 1;
      if (tc < 1 || tc > t.NrOfColumns()) continue;
      const auto k = static_cast<int32_t>(tc);
      t.SetColName(k, tmp.GetColName(c));
      t.SetColAttrib(k, tmp.GetColAttrib(c));
      t.SetMScaleType(k, tmp.GetMScaleType(c));
      for (int32_t s2 = 1; s2 <= MaxNominalIDs; ++s2) t.SetNominalID(k, s2, tmp.GetNominalID(c, s2));
    }
    for (int32_t r = 1; r <= tmp.NrOfRows(); ++r) {
      const int64_t tr = static_cast<int64_t>(r) + PosY - 1;
      if (tr < 1 || tr > t.NrOfRows()) continue;
      t.SetRowName(static_cast<int32_t>(tr), tmp.GetRowName(r));
      t.SetRowAttrib(static_cast<int32_t>(tr), tmp.GetRowAttrib(r));
    }
  }
  if (t.ChangedNames() && t.ChangedAttrib()) t.ChangedSetup();
  return code;
}

int32_t TDataTable::ReadFromASC(const std::string& FileName, int32_t PosX, int32_t PosY, bool ReplaceIDs) {
  TDataTable tmp(nullptr);
  const int32_t code = tmp.ImportASC(FileName);
  return TDataTableAccess::PlaceImported(*this, tmp, code, PosX, PosY, ReplaceIDs);
}

int32_t TDataTable::ReadFromASC(TStream* InStream, int32_t PosX, int32_t PosY, bool ReplaceIDs) {
  TDataTable tmp(nullptr);
  const int32_t code = tmp.ImportASC(InStream);
  return TDataTableAccess::PlaceImported(*this, tmp, code, PosX, PosY, ReplaceIDs);
}

int32_t TDataTable::ReadFromASC(TClipboard* ClipBd, int32_t PosX, int32_t PosY, bool ReplaceIDs) {
  TDataTable tmp(nullptr);
  const int32_t code = tmp.ImportASC(ClipBd);
  return TDataTableAccess::PlaceImported(*this, tmp, code, PosX, PosY, ReplaceIDs);
}

}  // namespace qyr
