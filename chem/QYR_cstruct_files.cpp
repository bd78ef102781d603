// Readers and writers of structure files: the MDL connection table, molfile and SD file,
// the clear-text blocks "CONTAB" and "CTABG", and the MOLCONN input file.
//
// Every reader works on a table of its own and hands the content over only when it has
// read its part of the file, so that input it cannot read leaves the table as it was.
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/QYR_streams.h"
#include "chem/QYR_CData.h"
#include "chem/QYR_cstruct.h"
#include "platform/NumberText.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

const std::array<std::string_view, 20> SDItemNames = {"MELTP", "BOILP", "DENSI", "REFRX", "LGKOC", "ACCOF", "WAALA",
                                                      "WAALB", "WSOLU", "DHF0",  "DFF0",  "LOGKF", "ENTR0", "LOGHY",
                                                      "DIPOL", "HEATV", "MOLVL", "RETIX", "CRITT", "POLAR"};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A line of nothing but blanks (or nothing).
bool Blank(std::string_view s) { return Trim(s).empty(); }

// Columns c1..c2 (1-based, inclusive) of a line, as far as the line reaches.
std::string_view Columns(const std::string& line, std::size_t c1, std::size_t c2) {
  if (line.size() < c1) return {};
  return std::string_view(line).substr(c1 - 1, c2 - c1 + 1);
}

// A whole text as a decimal integer (32 bits); false for anything else.
bool ParseInt(std::string_view t, int64_t& v) {
  return TryStrToDecimal(Trim(t), v, INT32_MIN, INT32_MAX);
}

// A whole text as a finite real that a Single can hold; false for anything else.
bool ParseReal(std::string_view t, double& v) {
  return TryStrToFloat(t, v, frBlanksAround | frFiniteOnly | frSingleRange);
}

// Fixed-column fields: a field that is no number reads 0.
int64_t FieldInt(const std::string& line, std::size_t c1, std::size_t c2) {
  int64_t v = 0;
  return ParseInt(Columns(line, c1, c2), v) ? v : 0;
}

double FieldReal(const std::string& line, std::size_t c1, std::size_t c2) {
  double v = 0.0;
  return ParseReal(Columns(line, c1, c2), v) ? v : 0.0;
}

[[noreturn]] void BadNumber(std::string_view token, const std::string& where) {
  throw EInOutError("Invalid numeric input \"" + std::string(token) + "\" " + where);
}

// Where a line of a file lies: a text such as " in record 2, line 17 of file "x.sdf"",
// or empty when it cannot be told.
using TPlaceOfLine = std::function<std::string()>;

// Free-format reading of one line: numbers separated by blanks.  A text where a number
// belongs raises EInOutError naming the text, where the line lies (when Place tells it) and
// the line's content.
class TLineScanner {
 public:
  explicit TLineScanner(const std::string& line, TPlaceOfLine place = {}) : FLine(line), FPlace(std::move(place)) {}
  std::string_view Token() {
    while (FPos < FLine.size() && (FLine[FPos] == ' ' || FLine[FPos] == '\t')) ++FPos;
    const std::size_t b = FPos;
    while (FPos < FLine.size() && FLine[FPos] != ' ' && FLine[FPos] != '\t') ++FPos;
    return std::string_view(FLine).substr(b, FPos - b);
  }
  double Real() {
    std::string_view t = Token();
    double v = 0.0;
    if (!ParseReal(t, v)) Bad(t);
    return v;
  }
  int64_t Int() {
    std::string_view t = Token();
    int64_t v = 0;
    if (!ParseInt(t, v)) Bad(t);
    return v;
  }
  // The next n characters as they are.
  std::string_view Chars(std::size_t n) {
    const std::size_t b = std::min(FPos, FLine.size());
    const std::size_t e = std::min(b + n, FLine.size());
    FPos = e;
    return std::string_view(FLine).substr(b, e - b);
  }

 private:
  [[noreturn]] void Bad(std::string_view t) const {
    const std::string place = FPlace ? FPlace() : std::string();
    BadNumber(t, place.empty() ? "in line \"" + FLine + "\"" : place.substr(1) + ": \"" + FLine + "\"");
  }
  const std::string& FLine;
  TPlaceOfLine FPlace;
  std::size_t FPos = 0;
};

// The place of the line of an SD file that was read last, which ended at the file's
// position: its record (1-based, counted by the "$$$$" lines before it) and its line
// (1-based), found by reading the file again up to there.  Empty when the file cannot be
// read again, also when its name has come to stand for something other than a regular
// file meanwhile (a pipe would hold the reader).
std::string PlaceInSDFile(const TTextFile& f, int64_t end) {
  if (end < 0) return {};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(nullptr, &std::fclose);
  try {
    in.reset(OpenStdioFileForReading(f.FileName()));
  } catch (const EInOutError&) {
    return {};
  }
  int64_t line = 1, record = 1, read = 0;
  std::string current;  // the line so far, as far as "$$$$" needs
  bool afterCR = false, lineEnded = false;
  char buf[1 << 14];
  while (read < end) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(sizeof buf, end - read));
    const std::size_t got = std::fread(buf, 1, want, in.get());
    if (got == 0) return {};
    for (std::size_t k = 0; k < got; ++k) {
      const char c = buf[k];
      if (c == '\n' && afterCR) {  // the LF of a CR LF
        afterCR = false;
        continue;
      }
      afterCR = c == '\r';
      if (lineEnded) {  // a byte after a line end starts the next line
        ++line;
        lineEnded = false;
      }
      if (c == '\r' || c == '\n') {
        if (current == "$$$$") ++record;
        current.clear();
        lineEnded = true;
      } else if (current.size() < 5) {
        current += c;
      }
    }
    read += static_cast<int64_t>(got);
  }
  return " in record " + std::to_string(record) + ", line " + std::to_string(line) + " of file \"" + f.FileName() +
         "\"";
}

int32_t ClampTo(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, lo), hi));
}

// The charge of an MDL charge code: 1..7 stand for +3..-3; other codes are stored as they
// are, kept within the field.
int32_t ChargeOfCode(int64_t code) {
  return code >= 1 && code <= 7 ? static_cast<int32_t>(4 - code) : ClampTo(code, -128, 127);
}

// The mass number of an atom: the element's plus the file's difference, kept in range.
uint16_t MassOf(int32_t z, int64_t diff) { return static_cast<uint16_t>(ClampTo(IntAtWeight(z) + diff, 0, 65535)); }

// Enters a bond read from a file on both sides.  Bonds to atoms outside 1..NAtoms, to the
// atom itself, or into a full list are skipped and reported false; types outside 1..4 are
// entered as single bonds and reported false.
bool EnterFileBond(TCTab& t, int64_t a, int64_t b, int64_t type) {
  if (a < 1 || b < 1 || a > t.NAtoms() || b > t.NAtoms() || a == b) return false;
  const auto ai = static_cast<int32_t>(a), bi = static_cast<int32_t>(b);
  auto hasRoom = [&](int32_t x, int32_t y) { return t.CheckConnect(x, y) != 0 || t.GetNBonds(x) < MaxConn; };
  if (!hasRoom(ai, bi) || !hasRoom(bi, ai)) return false;
  const bool ok = type >= 1 && type <= 4;
  const auto tt = static_cast<uint8_t>(ok ? type : 1);
  t.EnterConn(ai, bi, tt);
  t.EnterConn(bi, ai, tt);
  return ok;
}

// MDL coordinates to the table's scale: the larger axis range becomes 800 (x) or 600 (y)
// units, no coordinate above 32767, rounded to whole numbers, minimum 0 on each axis.
void RescaleMDLCoords(TCTab& t, const std::vector<std::array<double, 3>>& xyz) {
  double mn[3] = {1e10, 1e10, 1e10}, mx[3] = {-1e10, -1e10, -1e10};
  for (const auto& c : xyz)
    for (int d = 0; d < 3; ++d) {
      mn[d] = std::min(mn[d], c[static_cast<std::size_t>(d)]);
      mx[d] = std::max(mx[d], c[static_cast<std::size_t>(d)]);
    }
  const double rx = mx[0] - mn[0], ry = mx[1] - mn[1];
  const double fx = std::isfinite(rx) && rx > 1e-6 ? 800.0 / rx : 0.0;
  const double fy = std::isfinite(ry) && ry > 1e-6 ? 600.0 / ry : 0.0;
  double f = std::max(fx, fy);
  for (const auto& c : xyz)
    for (int d = 0; d < 3; ++d) {
      const double dv = c[static_cast<std::size_t>(d)] - mn[d];
      if (std::isfinite(dv) && dv * f > 32767.0) f = 32767.0 / dv;
    }
  for (std::size_t i = 0; i < xyz.size(); ++i)
    for (int d = 0; d < 3; ++d) {
      const double v = (xyz[i][static_cast<std::size_t>(d)] - mn[d]) * f;
      t.SetCoords(static_cast<int32_t>(i) + 1, d + 1, std::isfinite(v) ? static_cast<float>(std::nearbyint(v)) : 0.0f);
    }
}

// Reads the property block behind the bond lines, up to and including "M  END".  The
// charge and isotope lines ("M  CHG", "M  ISO") give the charge and the mass number of
// every atom they list, whatever the atom block says (programs that write these lines
// leave 0 in the atom block); atoms they do not list keep the atom block's values.
// Alias and group abbreviation lines ("A  ", "G  ", each followed by one line of text)
// and atom value lines ("V  ") are passed over.  Reading stops before a line of any other
// kind (a line that starts with none of these letters is left unread).
void ReadPropertyLines(TLineSource& src, TCTab& work) {
  std::string line;
  for (;;) {
    const int c = src.Peek();
    if ((c != 'M' && c != 'A' && c != 'G' && c != 'V') || !src.ReadLine(line)) return;
    if (line.compare(0, 3, "A  ") == 0 || line.compare(0, 3, "G  ") == 0) {
      // The line of text that belongs to it; the end of an SD record is never taken as one.
      std::string text;
      if (src.ReadLine(text) && text == "$$$$") {
        src.Unread(std::move(text));
        return;
      }
      continue;
    }
    if (line.compare(0, 3, "V  ") == 0) continue;
    if (line.compare(0, 3, "M  ") != 0) {
      src.Unread(std::move(line));
      return;
    }
    if (line.compare(0, 6, "M  END") == 0) return;
    const bool chg = line.compare(0, 6, "M  CHG") == 0, iso = line.compare(0, 6, "M  ISO") == 0;
    if (!chg && !iso) continue;
    // "M  CHGnn8 aaa vvv ...": the entry count, then pairs of atom number and value (the
    // charge, or the mass number); a field that is no number ends the line.
    const std::string rest = line.substr(6);
    TLineScanner sc(rest);
    int64_t n = 0;
    if (!ParseInt(sc.Token(), n)) continue;
    for (int64_t k = 0; k < n; ++k) {
      int64_t a = 0, v = 0;
      if (!ParseInt(sc.Token(), a) || !ParseInt(sc.Token(), v)) break;
      if (a < 1 || a > work.NAtoms()) continue;
      const auto ai = static_cast<int32_t>(a);
      CTElem e = work.GetAtomEntries(ai);
      if (chg) e.Charge = static_cast<int8_t>(ClampTo(v, -128, 127));
      if (iso) e.AtWeight = static_cast<uint16_t>(ClampTo(v, 0, 65535));
      work.SetAtomEntries(ai, e);
    }
  }
}

// Reads an MDL connection table from its counts line on into Work.  -1: the atom count
// is not 1..63 (only the counts line was read); 1: read completely and soundly; 0: read
// with faults, or the input ended before all atom and bond lines.
int ReadMDLTable(TLineSource& src, TCTab& work, bool freeFormat, bool* recordEnded = nullptr,
                 const TPlaceOfLine& place = {}) {
  const std::string counts = src.Next();
  const int64_t nAtoms = FieldInt(counts, 1, 3);
  const int64_t nBonds = FieldInt(counts, 4, 6);
  if (nAtoms < 1 || nAtoms > MaxAtoms) return -1;
  work.SetNAtoms(static_cast<int32_t>(nAtoms));
  std::vector<std::array<double, 3>> xyz(static_cast<std::size_t>(nAtoms), {0.0, 0.0, 0.0});
  int32_t read = 0;
  // An SD record that ends before its atom and bond lines ends the table there.
  auto endsRecord = [&](const std::string& line) {
    if (!freeFormat || line != "$$$$") return false;
    if (recordEnded) *recordEnded = true;
    return true;
  };
  while (read < nAtoms && !src.AtEnd()) {
    const std::string line = src.Next();
    if (endsRecord(line)) return 0;
    auto& c = xyz[static_cast<std::size_t>(read)];
    ++read;
    std::string sym;
    int64_t diff = 0, code = 0;
    if (freeFormat) {
      TLineScanner sc(line, place);
      c[0] = sc.Real();
      c[1] = sc.Real();
      c[2] = sc.Real();
      sym = std::string(Trim(sc.Chars(3)));
      diff = sc.Int();
      code = sc.Int();
    } else {
      c[0] = FieldReal(line, 1, 10);
      c[1] = FieldReal(line, 11, 20);
      c[2] = FieldReal(line, 21, 30);
      sym = std::string(Trim(Columns(line, 32, 34)));
      diff = FieldInt(line, 35, 36);
      code = FieldInt(line, 37, 39);
    }
    CTElem e = work.GetAtomEntries(read);
    e.AtNum = static_cast<uint8_t>(AtomicNumber(sym));
    e.AtWeight = MassOf(e.AtNum, diff);
    e.Charge = static_cast<int8_t>(ChargeOfCode(code));
    work.SetAtomEntries(read, e);
  }
  if (read < nAtoms) return 0;
  bool ok = true;
  int64_t bonds = 0;
  while (bonds < nBonds && !src.AtEnd()) {
    const std::string line = src.Next();
    if (endsRecord(line)) return 0;
    ++bonds;
    int64_t a = 0, b = 0, type = 0;
    if (freeFormat) {
      TLineScanner sc(line, place);
      a = sc.Int();
      b = sc.Int();
      type = sc.Int();
    } else {
      a = FieldInt(line, 1, 3);
      b = FieldInt(line, 4, 6);
      type = FieldInt(line, 7, 9);
    }
    if (!EnterFileBond(work, a, b, type)) ok = false;
  }
  if (bonds < nBonds) return 0;
  ReadPropertyLines(src, work);
  work.MakeSymmetricConnections();
  RescaleMDLCoords(work, xyz);
  return ok ? 1 : 0;
}

}  // namespace

void TCTab::TakeContent(const TCTab& Work) {
  FNumValidAtoms = Work.FNumValidAtoms;
  FStrucName = Work.FStrucName;
  FCASNr = Work.FCASNr;
  FCoordUnit = Work.FCoordUnit;
  for (int32_t i = 1; i <= MaxAtoms; ++i) {
    const int32_t keep = FAtomEntries[i].AtDispAtb;
    FAtomEntries[i] = Work.FAtomEntries[i];
    FAtomEntries[i].AtDispAtb = keep;
  }
}

// ---------------------------------------------------------------- MDL readers

bool TCTab::ReadFromMDLCTabFile(TTextFile& f) {
  TLineSource src(f);
  TCTab work(nullptr);
  const int r = ReadMDLTable(src, work, false);
  if (r < 0) return false;
  Clear();
  TakeContent(work);
  return r > 0;
}

bool TCTab::ReadFromMDLCTabStream(TStream* InStream) {
  if (!InStream) return false;
  TLineSource src(InStream);
  TCTab work(nullptr);
  const int r = ReadMDLTable(src, work, false);
  if (r < 0) return false;
  Clear();
  TakeContent(work);
  return r > 0;
}

namespace {

int ReadMolFile(TLineSource& src, TCTab& work, std::string& name) {
  name = src.Next();
  src.Next();
  src.Next();
  return ReadMDLTable(src, work, false);
}

}  // namespace

bool TCTab::ReadFromMDLMolFile(TTextFile& f) {
  TLineSource src(f);
  TCTab work(nullptr);
  std::string name;
  const int r = ReadMolFile(src, work, name);
  if (r >= 0) {
    Clear();
    TakeContent(work);
  }
  FStrucName = name;
  return r > 0;
}

bool TCTab::ReadFromMDLMolStream(TStream* InStream) {
  if (!InStream) return false;
  TLineSource src(InStream);
  TCTab work(nullptr);
  std::string name;
  const int r = ReadMolFile(src, work, name);
  if (r >= 0) {
    Clear();
    TakeContent(work);
  }
  FStrucName = name;
  return r > 0;
}

bool TCTab::ReadFromMDLSDFile(TTextFile& f, TProps& Props) {
  TLineSource src(f);
  auto skipRecord = [&] {
    std::string line;
    while (src.ReadLine(line))
      if (line == "$$$$") break;
  };
  TCTab work(nullptr);
  const std::string name = src.Next();
  src.Next();
  src.Next();
  int r = -1;
  bool ended = false;
  // Every line read so far has come from the file (none is held back) when a number is
  // missed, so the line lies just before the file's position.
  const TPlaceOfLine place = [&f] { return PlaceInSDFile(f, f.Position()); };
  try {
    r = ReadMDLTable(src, work, true, &ended, place);
  } catch (const EInOutError&) {
    skipRecord();  // the next call reads the next record
    throw;
  }
  TProps props = Props;
  for (int32_t i = 1; i <= MaxProps; ++i) props[i].ID.clear();
  // The record's CAS number counts whether or not its table was read; each valid one
  // replaces the one before, as SetCASNr would.
  std::optional<int64_t> cas;
  // The data items: each runs from its header line (starting with ">") to the blank line
  // that ends it, to the next header line or to the record's end "$$$$".  Its value is
  // taken when it ends; an item the file ends inside is cut off, which makes the record a
  // damaged one.
  bool inItem = false, cut = false;
  std::optional<int64_t> itemCas;
  std::optional<std::pair<std::string, double>> itemValue;
  auto endItem = [&] {
    if (itemCas) cas = itemCas;
    if (itemValue)
      for (int32_t i = 1; i <= MaxProps; ++i)
        if (props[i].ID.empty()) {
          props[i].ID = itemValue->first;
          props[i].Par = itemValue->second;
          break;
        }
    inItem = false;
    itemCas.reset();
    itemValue.reset();
  };
  std::string line;
  while (!ended) {
    if (!src.ReadLine(line)) {
      cut = inItem;
      break;
    }
    if (line == "$$$$") {
      endItem();
      break;
    }
    const bool header = !line.empty() && line[0] == '>';
    if (inItem && (header || Blank(line))) endItem();
    if (!header) continue;
    inItem = true;
    const bool casItem = line == "> <CAS_RN>" || line == "> <CASREGNR>";
    std::string_view item;
    if (!casItem && line.size() >= 4 && line.compare(0, 3, "> <") == 0 && line.back() == '>') {
      item = std::string_view(line).substr(3, line.size() - 4);
      bool known = false;
      for (std::string_view n : SDItemNames) known = known || n == item;
      if (!known) item = {};
    }
    if (!casItem && item.empty()) continue;
    // The value line.
    std::string valueLine;
    if (!src.ReadLine(valueLine)) {
      cut = true;
      break;
    }
    if (casItem) {
      if (valueLine == "$$$$") {
        endItem();
        break;
      }
      int64_t nr = 0;
      if (ConvertStrToCASNr(valueLine, nr)) itemCas = nr;
      if (Blank(valueLine)) endItem();
      continue;
    }
    TLineScanner sc(valueLine);
    std::string_view tok = sc.Token();
    double v = 0.0;
    if (!ParseReal(tok, v)) {
      const std::string where = place();
      if (valueLine != "$$$$") skipRecord();
      BadNumber(tok, "for the data item \"" + std::string(item) + "\"" + where + ": \"" + valueLine + "\"");
    }
    itemValue.emplace(std::string(item), v);
  }
  Props = props;
  if (r >= 0) {
    Clear();
    TakeContent(work);
    FStrucName = name;
  }
  if (cas) FCASNr = *cas;
  Changed();
  return r > 0 && !cut;
}

// ---------------------------------------------------------------- clear-text readers

namespace {

// Searches a slash followed by a word holding Keyword; true when found before the end.
bool FindKeyword(TTextFile& f, std::string_view keyword) {
  for (;;) {
    int c = f.Peek();
    while (c >= 0 && c != '/') {
      char ch;
      f.Read(ch);
      c = f.Peek();
    }
    if (c < 0) return false;
    char ch;
    f.Read(ch);  // the slash
    std::string word;
    for (;;) {
      c = f.Peek();
      if (c < 0 || c == '\r' || c == '\n') break;
      f.Read(ch);
      if (ch == ' ' || ch == '\t') break;
      if (word.size() < 8) word += ch;
    }
    if (word.find(keyword) != std::string::npos) return true;
    if (c < 0) return false;
  }
}

// Tokens of a clear-text block: false at the end of the file.
bool ReadIntTok(TTextFile& f, int64_t& v) {
  if (f.SeekEof()) return false;
  int32_t i = 0;
  f.Read(i);
  v = i;
  return true;
}

bool ReadRealTok(TTextFile& f, double& v) {
  if (f.SeekEof()) return false;
  f.Read(v);
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);  // the same digits in every locale
    BadNumber(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), "in file " + f.FileName());
  }
  return true;
}

// The name lines of a block: the first character of each is skipped.
std::string ReadNameLines(TTextFile& f, int64_t count) {
  std::string name;
  for (int64_t i = 0; i < count && !f.Eof(); ++i) {
    const std::string line = f.ReadLine();
    if (line.size() > 1) name += line.substr(1);
  }
  return name;
}

// Stores v into a field of range lo..hi; false (field 0) when it does not fit.
template <class T>
bool StoreField(T& field, int64_t v, int64_t lo, int64_t hi) {
  if (v < lo || v > hi) {
    field = 0;
    return false;
  }
  field = static_cast<T>(v);
  return true;
}

}  // namespace

bool TCTab::ReadConnTabBody(TTextFile& f) {
  int64_t lineCount = 0, atomCount = 0;
  if (!ReadIntTok(f, lineCount) || !ReadIntTok(f, atomCount)) return false;
  f.ReadLn();
  if (lineCount <= 0) {
    Changed();
    return false;
  }
  bool ok = true;
  if (atomCount < 0) {
    ok = false;
    atomCount = 0;
  }
  TCTab work(nullptr);
  work.FStrucName = ReadNameLines(f, lineCount - 2 * atomCount);
  for (int64_t k = 0; k < atomCount; ++k) {
    CTElem rec;
    int64_t idx = 0, z = 0, wgt = 0, atb = 0, chg = 0, n = 0;
    double xyz[3] = {0, 0, 0};
    if (!ReadIntTok(f, idx) || !ReadIntTok(f, z) || !ReadIntTok(f, wgt) || !ReadIntTok(f, atb) ||
        !ReadIntTok(f, chg) || !ReadRealTok(f, xyz[0]) || !ReadRealTok(f, xyz[1]) || !ReadRealTok(f, xyz[2]) ||
        !ReadIntTok(f, n)) {
      ok = false;
      break;
    }
    ok &= StoreField(rec.AtNum, z, 0, 255);
    ok &= StoreField(rec.AtWeight, wgt, 0, 65535);
    ok &= StoreField(rec.Attrib, atb, 0, 255);
    ok &= StoreField(rec.Charge, chg, -128, 127);
    for (int d = 0; d < 3; ++d) rec.Coords[d + 1] = static_cast<float>(xyz[d]);
    if (n < 0 || n > MaxConn) ok = false;
    std::vector<int64_t> conn, typ;
    bool complete = true;
    for (int64_t j = 0; j < n && complete; ++j) {
      int64_t v = 0;
      complete = ReadIntTok(f, v);
      conn.push_back(v);
    }
    for (int64_t j = 0; j < n && complete; ++j) {
      int64_t v = 0;
      complete = ReadIntTok(f, v);
      typ.push_back(v);
    }
    if (!complete) {
      ok = false;
      break;
    }
    int32_t w = 0;
    for (std::size_t j = 0; j < conn.size(); ++j) {
      const int64_t b = conn[j];
      if (b < 1 || b > atomCount || b == k + 1 || w >= MaxConn || typ[j] < 0 || typ[j] > 255) {
        ok = false;
        continue;
      }
      ++w;
      rec.ConnTo[w] = static_cast<uint8_t>(std::min<int64_t>(b, 255));
      rec.TypConn[w] = static_cast<uint8_t>(typ[j]);
    }
    if (!work.AddAtom(rec)) ok = false;
  }
  if (work.FNumValidAtoms < atomCount) ok = false;
  Clear();
  TakeContent(work);
  Changed();
  return ok;
}

bool TCTab::ReadFromClearTextFile(TTextFile& f) {
  if (!FindKeyword(f, "CONTAB")) {
    Changed();
    return false;
  }
  return ReadConnTabBody(f);
}

bool TCTab::ReadFromClearTextFileCTABG(TTextFile& f) {
  int64_t lineCount = 0, atomCount = 0;
  if (!FindKeyword(f, "CTABG") || !ReadIntTok(f, lineCount) || !ReadIntTok(f, atomCount)) {
    Changed();
    return false;
  }
  f.ReadLn();
  if (lineCount <= 0) {
    Changed();
    return false;
  }
  bool ok = true;
  if (atomCount < 0) {
    ok = false;
    atomCount = 0;
  }
  TCTab work(nullptr);
  work.FStrucName = ReadNameLines(f, lineCount - atomCount);
  for (int64_t k = 0; k < atomCount; ++k) {
    CTElem rec;
    int64_t z = 0, wgt = 0, atb = 0, chg = 0;
    double x = 0, y = 0;
    std::array<int64_t, 16> c{};
    bool complete = ReadIntTok(f, z) && ReadIntTok(f, wgt) && ReadIntTok(f, atb) && ReadIntTok(f, chg) &&
                    ReadRealTok(f, x) && ReadRealTok(f, y);
    for (std::size_t j = 0; j < 16 && complete; ++j) complete = ReadIntTok(f, c[j]);
    if (!complete) {
      ok = false;
      break;
    }
    ok &= StoreField(rec.AtNum, z, 0, 255);
    ok &= StoreField(rec.AtWeight, wgt, 0, 65535);
    ok &= StoreField(rec.Attrib, atb, 0, 255);
    ok &= StoreField(rec.Charge, chg, -128, 127);
    rec.Coords[1] = static_cast<float>(x);
    rec.Coords[2] = static_cast<float>(y);
    int32_t w = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      const int64_t b = c[j], t = c[j + 8];
      if (b == 0) continue;
      if (b < 1 || b > atomCount || b == k + 1 || t < 0 || t > 255) {
        ok = false;
        continue;
      }
      ++w;
      rec.ConnTo[w] = static_cast<uint8_t>(std::min<int64_t>(b, 255));
      rec.TypConn[w] = static_cast<uint8_t>(t);
    }
    if (!work.AddAtom(rec)) ok = false;
  }
  if (work.FNumValidAtoms < atomCount) ok = false;
  Clear();
  TakeContent(work);
  Changed();
  return ok;
}

// ---------------------------------------------------------------- writers

namespace {

std::string RightJustify(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string LeftJustify(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string Int3(int64_t v) { return RightJustify(std::to_string(v), 3); }

// A coordinate in the 10 columns of an MDL atom line (four decimals).
std::string MDLCoord(float v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 4);
  std::string s(buf, ec == std::errc() ? end : buf);
  if (s == "-0.0000") s = "0.0000";
  if (ec != std::errc() || s.size() > 10)
    throw EQYRCStructError("Coordinate " + s + " does not fit the 10 columns of an MDL atom line");
  return RightJustify(s, 10);
}

// The shortest text that reads back as exactly the same value.
std::string ExactReal(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ec == std::errc() ? end : buf);
}

// Cuts a text to at most n bytes without splitting a UTF-8 character; line ends become
// blanks (the formats hold the text on one line).
std::string OneLine(const std::string& s, std::size_t n) {
  std::string r = s;
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  if (r.size() > n) {
    std::size_t cut = n;
    while (cut > 0 && (static_cast<unsigned char>(r[cut]) & 0xC0) == 0x80) --cut;
    r.resize(cut);
  }
  return r;
}

void WriteLines(TTextFile& f, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) f.WriteLn(l);
}

void WriteLines(TStream* s, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) WriteLnStream(s, l);
}

}  // namespace

std::string TCTab::MDLCTabText() const {
  std::vector<std::string> lines;
  // Bonds once each, from the lower-numbered atom's list when it names the other.
  struct Bond {
    int32_t A, B, Type;
  };
  std::vector<Bond> bonds;
  std::array<std::array<bool, MaxAtoms + 1>, MaxAtoms + 1> seen{};
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    for (int32_t j = 1; j <= MaxConn && FAtomEntries[i].ConnTo[j] != 0; ++j) {
      const int32_t b = FAtomEntries[i].ConnTo[j];
      if (!ValidAtom(b) || b == i) continue;
      const int32_t lo = std::min(i, b), hi = std::max(i, b);
      if (seen[static_cast<std::size_t>(lo)][static_cast<std::size_t>(hi)]) continue;
      seen[static_cast<std::size_t>(lo)][static_cast<std::size_t>(hi)] = true;
      const int32_t type = CheckConnect(lo, hi) != 0 ? CheckConnect(lo, hi) : CheckConnect(hi, lo);
      bonds.push_back({lo, hi, type});
    }
  std::string text = Int3(FNumValidAtoms) + Int3(static_cast<int64_t>(bonds.size())) +
                     "  0  0  0  0  0  0  0  0999 V2000";
  lines.push_back(text);
  // Charges and mass numbers for the charge and isotope lines: every charge and every
  // mass difference, written only when one of them is beyond what the atom block's codes
  // hold (-3..+3, -3..+4).  A program that reads these lines takes no charge (or mass
  // difference) from the atom block, so they list all of them; the atom block keeps the
  // codes of the values it holds for readers that read only the atom block.
  std::vector<std::pair<int32_t, int32_t>> chg, iso;
  bool chgBeyond = false, isoBeyond = false;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& a = FAtomEntries[i];
    std::string sym = a.AtNum >= 1 && a.AtNum <= MaxAtomicNumber ? CElemSymb(a.AtNum) : std::string("*");
    int32_t diff = 0;
    if (a.AtWeight != 0) {
      const int32_t d = a.AtWeight - IntAtWeight(a.AtNum);
      if (d != 0) iso.emplace_back(i, a.AtWeight);
      if (d >= -3 && d <= 4)
        diff = d;
      else
        isoBeyond = true;
    }
    int32_t code = 0;
    if (a.Charge != 0) chg.emplace_back(i, a.Charge);
    if (a.Charge >= -3 && a.Charge <= 3) {
      code = a.Charge == 0 ? 0 : 4 - a.Charge;
    } else {
      chgBeyond = true;
    }
    std::string l = MDLCoord(a.Coords[1]) + MDLCoord(a.Coords[2]) + MDLCoord(a.Coords[3]) + " " +
                    LeftJustify(sym, 3) + RightJustify(std::to_string(diff), 2) + Int3(code);
    for (int k = 0; k < 10; ++k) l += "  0";
    lines.push_back(l);
  }
  if (!chgBeyond) chg.clear();
  if (!isoBeyond) iso.clear();
  for (const Bond& b : bonds) lines.push_back(Int3(b.A) + Int3(b.B) + Int3(b.Type) + "  0  0  0  0");
  // Eight entries to a line.
  auto props = [&](const char* tag, const std::vector<std::pair<int32_t, int32_t>>& v) {
    for (std::size_t k = 0; k < v.size(); k += 8) {
      const std::size_t n = std::min<std::size_t>(8, v.size() - k);
      std::string l = std::string("M  ") + tag + Int3(static_cast<int64_t>(n));
      for (std::size_t j = k; j < k + n; ++j)
        l += " " + RightJustify(std::to_string(v[j].first), 3) + " " + RightJustify(std::to_string(v[j].second), 3);
      lines.push_back(l);
    }
  };
  props("CHG", chg);
  props("ISO", iso);
  lines.push_back("M  END");
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

std::string TCTab::MDLHeaderText(std::string& User, const std::string& ProgName, int32_t Regnum,
                                 const std::string& comment) const {
  User = OneLine(User, 2);
  char date[16] = "";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&now, &tm)) std::strftime(date, sizeof date, "%m%d%y%H%M", &tm);
  bool threeD = false;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) threeD = threeD || FAtomEntries[i].Coords[3] != 0.0f;
  std::string line2 = LeftJustify(User, 2) + LeftJustify(OneLine(ProgName, 8), 8) + LeftJustify(date, 10) +
                      (threeD ? "3D" : "2D") + std::string(24, ' ') +
                      (Regnum >= 0 && Regnum <= 999999 ? RightJustify(std::to_string(Regnum), 6) : std::string(6, ' '));
  return OneLine(FStrucName, 80) + "\n" + line2 + "\n" + OneLine(comment, 80) + "\n";
}

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  for (std::size_t e = text.find('\n'); e != std::string::npos; b = e + 1, e = text.find('\n', b))
    lines.push_back(text.substr(b, e - b));
  return lines;
}

}  // namespace

void TCTab::WriteToMDLCTabFile(TTextFile& f) const { WriteLines(f, SplitLines(MDLCTabText())); }

void TCTab::WriteToMDLCTabStream(TStream* OutStream) const {
  if (OutStream) WriteLines(OutStream, SplitLines(MDLCTabText()));
}

void TCTab::WriteToMDLMolFile(TTextFile& f, std::string& User, const std::string& ProgName, int32_t Regnum,
                              const std::string& comment) const {
  const std::string body = MDLCTabText();  // raises before anything is written
  WriteLines(f, SplitLines(MDLHeaderText(User, ProgName, Regnum, comment) + body));
}

void TCTab::WriteToMDLMolStream(TStream* OutStream, std::string& User, const std::string& ProgName, int32_t Regnum,
                                const std::string& comment) const {
  if (!OutStream) return;
  const std::string body = MDLCTabText();
  WriteLines(OutStream, SplitLines(MDLHeaderText(User, ProgName, Regnum, comment) + body));
}

void TCTab::WriteToClearTextFile(TTextFile& f) const {
  std::vector<std::string> nameLines;
  const std::string name = OneLine(FStrucName, FStrucName.size());
  for (std::size_t b = 0; b < name.size();) {
    std::string chunk = OneLine(name.substr(b), 70);
    if (chunk.empty()) chunk = name.substr(b, 1);
    nameLines.push_back(" " + chunk);
    b += chunk.size();
  }
  std::vector<std::string> lines;
  lines.push_back("/CONTAB " + std::to_string(nameLines.size() + 2 * static_cast<std::size_t>(FNumValidAtoms)) + " " +
                  std::to_string(FNumValidAtoms));
  for (const std::string& l : nameLines) lines.push_back(l);
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& a = FAtomEntries[i];
    lines.push_back(std::to_string(i) + " " + std::to_string(a.AtNum) + " " + std::to_string(a.AtWeight) + " " +
                    std::to_string(a.Attrib) + " " + std::to_string(a.Charge) + " " + ExactReal(a.Coords[1]) + " " +
                    ExactReal(a.Coords[2]) + " " + ExactReal(a.Coords[3]));
    std::string conn = std::to_string(GetNBonds(i)), typ;
    for (int32_t j = 1; j <= MaxConn && a.ConnTo[j] != 0; ++j) {
      conn += " " + std::to_string(a.ConnTo[j]);
      typ += " " + std::to_string(a.TypConn[j]);
    }
    lines.push_back(conn + typ);
  }
  WriteLines(f, lines);
}

void TCTab::WriteToMolConnXFile(int32_t CompoundID, TTextFile& f) const {
  // Heavy atoms are numbered anew; hydrogen atoms in the table enter their neighbour's
  // hydrogen count.  The file holds no negative count: the hydrogen that NrHAtoms gives
  // the terminal carbon of an isocyanide and its nitrogen takes back is written on
  // neither, so that the counts still add up to CalcMissingH.
  std::array<int32_t, MaxAtoms + 1> number{}, hydrogens{};
  int32_t heavy = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    if (FAtomEntries[i].AtNum != 1) {
      number[static_cast<std::size_t>(i)] = ++heavy;
      hydrogens[static_cast<std::size_t>(i)] += NrHAtoms(i);
      if (const int32_t c = BalancedIsocyanideCarbon(i); c != 0) {
        ++hydrogens[static_cast<std::size_t>(i)];
        --hydrogens[static_cast<std::size_t>(c)];
      }
    }
  std::vector<std::string> lines;
  lines.push_back(RightJustify(std::to_string(CompoundID), 10) + "  " + OneLine(FStrucName, 68));
  lines.push_back(RightJustify(std::to_string(heavy), 5));
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& a = FAtomEntries[i];
    if (a.AtNum == 1) continue;
    const std::string sym = a.AtNum >= 1 && a.AtNum <= MaxAtomicNumber ? CElemSymb(a.AtNum) : std::string("*");
    std::string l = RightJustify(std::to_string(number[static_cast<std::size_t>(i)]), 5) + " " + LeftJustify(sym, 2) +
                    RightJustify(std::to_string(hydrogens[static_cast<std::size_t>(i)]), 3);
    for (int32_t j = 1; j <= MaxConn && a.ConnTo[j] != 0; ++j) {
      const int32_t b = a.ConnTo[j];
      if (!ValidAtom(b) || FAtomEntries[b].AtNum == 1) continue;
      l += RightJustify(std::to_string(number[static_cast<std::size_t>(b)]), 5) +
           RightJustify(std::to_string(a.TypConn[j]), 2);
    }
    lines.push_back(l);
  }
  WriteLines(f, lines);
}

}  // namespace qyr
