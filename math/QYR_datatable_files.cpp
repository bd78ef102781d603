// Writing ASC data files, and CSV files, of the data table (formats:
// docs/datatable-files.md).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "base/QYR_filesys.h"
#include "base/QYR_guards.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_readlimits.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

constexpr std::string_view kFilesEmptyName = "(.;#;.)";

bool TableFileExists(const std::string& FName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(FName), ec);
}

// Control characters cannot be carried by the line-based parts of the file: blanks.
std::string Blanked(std::string s) {
  for (char& ch : s)
    if (static_cast<unsigned char>(ch) < 32) ch = ' ';
  return s;
}

// ---------------------------------------------------------------- names

// Writes a name so that the quoted-name parser reads it back: blanks are protected by
// double quotes, a double quote is written twice outside quotes.  Control characters
// cannot be carried and are written as blanks; the empty name is "(.;#;.)".
std::string EncodeName(const std::string& name) {
  const std::string s = Blanked(name);
  if (s.empty()) return std::string(kFilesEmptyName);
  const bool hasQuote = s.find('"') != std::string::npos;
  const bool hasBlank = s.find(' ') != std::string::npos;
  if (!hasQuote) return hasBlank ? "\"" + s + "\"" : s;
  enum { Start, Normal, Quoted } st = Start;
  std::string out;
  for (char ch : s) {
    if (ch == '"') {
      if (st == Quoted) out += '"';  // close the quoted part
      out += "\"\"";
      st = Normal;
    } else if (ch == ' ') {
      if (st != Quoted) out += '"';
      out += ' ';
      st = Quoted;
    } else {
      out += ch;
      if (st == Start) st = Normal;
    }
  }
  if (st == Quoted) out += '"';
  return out;
}

}  // namespace

// ---------------------------------------------------------------- ExportAsASC

std::string TDataTable::BuildASCText(int32_t Precision) const {
  std::string out;
  out += Blanked(FComment) + "\r\n";
  out += IntToStr(FNrOfCols) + "\t;nr. of columns\r\n";
  out += IntToStr(FNrOfRows) + "\t;nr. of rows\r\n";
  out += "TRUE TRUE TRUE TRUE\t;row attributes, column names, row names, variable types\r\n";
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    if (c > 1) out += ' ';
    out += EncodeName(FColName[static_cast<std::size_t>(c - 1)]);
  }
  out += "\r\n";
  std::vector<std::string> extras;
  for (int32_t r = 1; r <= FNrOfRows; ++r) {
    out += IntToStr(FRowAtt[static_cast<std::size_t>(r - 1)]);
    out += ' ';
    out += EncodeName(FRowName[static_cast<std::size_t>(r - 1)]);
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      out += ' ';
      const uint8_t st = FCState[CellIx(c, r)];
      const double v = RawVal(c, r);
      uint8_t implied;
      if (st & csUndefined) {
        out += "NAN";
        implied = csUndefined;
      } else if (st & csEmpty) {
        out += "###";
        implied = csEmpty;
      } else if (!std::isfinite(v)) {
        // No text of the file stands for an infinity or a NaN: the cell becomes undefined.
        out += "NAN";
        implied = csUndefined;
      } else {
        out += TDataTable::NumberText(v, Precision);
        implied = 0;
      }
      const uint8_t want = std::isfinite(v) || (st & 3) ? st : static_cast<uint8_t>(st | csUndefined);
      if (want != implied)
        extras.push_back("STATE " + IntToStr(c) + " " + IntToStr(r) + " " + IntToStr(want));
    }
    out += "\r\n";
  }
  out += "<VARTYPES>\r\n";
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    const TVTypeSpec& vt = VType(c);
    out += IntToStr(c) + " " + std::string(MScaleTypeNames[static_cast<std::size_t>(vt.MScaleType)]);
    const bool cat = vt.MScaleType == TMScaleType::stNominal || vt.MScaleType == TMScaleType::stOrdinal;
    if (vt.MScaleType == TMScaleType::stUnknown) extras.push_back("UNKNOWN " + IntToStr(c));
    if (FColAtt[static_cast<std::size_t>(c - 1)] != 0)
      extras.push_back("COLATTRIB " + IntToStr(c) + " " + IntToStr(FColAtt[static_cast<std::size_t>(c - 1)]));
    std::string items;
    for (int32_t k = 1; k <= MaxNominalIDs; ++k) {
      const std::string& id = vt.IDs[static_cast<std::size_t>(k - 1)];
      if (id.empty()) continue;
      const std::string item = "<" + IntToStr(k) + "=" + id + ">";
      // An item must not end its line early nor read as the end of the block.
      bool plain = cat && id.find('>') == std::string::npos && UpperCase(item).find("</VARTYPES>") == std::string::npos;
      for (char ch : id)
        if (static_cast<unsigned char>(ch) < 32) plain = false;
      if (plain)
        items += item;
      else
        extras.push_back("ID " + IntToStr(c) + " " + IntToStr(k) + " " + Blanked(id));
    }
    if (!items.empty()) out += " " + items;
    out += "\r\n";
  }
  out += "</VARTYPES>\r\n";
  if (!extras.empty()) {
    out += "<TABLEEXTRAS>\r\n";
    for (const auto& e : extras) out += e + "\r\n";
    out += "</TABLEEXTRAS>\r\n";
  }
  return out;
}

std::string TDataTable::ExportAsASC(const std::string& FileName, int32_t Precision) {
  std::string text = BuildASCText(Precision);
  WriteFileAtomically(FileName, text);
  return text;
}

std::string TDataTable::ExportAsASC(TStream* OutStream, int32_t Precision) {
  std::string text = BuildASCText(Precision);
  if (OutStream) OutStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

std::string TDataTable::ExportAsASC(TTextFile& OutFile, int32_t Precision) {
  std::string text = BuildASCText(Precision);
  OutFile.Write(text);
  return text;
}

// ---------------------------------------------------------------- CSV

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A field as the reader takes it back: quoted when it holds a delimiter (any of the four,
// so that the reader's guess of the delimiter finds the one used), a double quote, a line
// end, blanks at either end, or when it starts with U+FEFF (which the reader would take
// for a byte-order mark at the start of the file).
std::string CSVField(const std::string& s) {
  const bool quote = s.find_first_of(",:;\t\"\r\n") != std::string::npos ||
                     (!s.empty() && (s.front() == ' ' || s.back() == ' ')) || s.starts_with(kUtf8Mark);
  if (!quote) return s;
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// Appends a record of the given fields and its line end.  A record of one empty field is
// written as "" (an empty line is no record to the reader).
void PutCSVRecord(std::string& out, const std::vector<std::string>& fields, char delim) {
  if (fields.size() == 1 && fields[0].empty()) {
    out += "\"\"";
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out += delim;
      out += CSVField(fields[i]);
    }
  }
  out += "\r\n";
}

// Walks CSV text in place (quotes as in RFC 4180; CR LF, LF or CR end a record outside
// quotes; empty lines are no records).  Field(view) is called for each field of a record,
// in order, and EndRecord() after its last; Field returns false to stop the walk.  A field
// without quotes is a view into the text; a quoted one is unescaped into a scratch buffer.
template <class FieldF, class RecordF>
void WalkCSV(std::string_view s, char delim, FieldF Field, RecordF EndRecord) {
  std::string scratch;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // One field: from i up to a delimiter or a line end outside quotes.
    const std::size_t start = i;
    bool quoted = false, inQuotes = false;
    for (; i < n; ++i) {
      const char ch = s[i];
      if (inQuotes) {
        if (ch == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            scratch += '"';
            ++i;
          } else {
            inQuotes = false;
          }
        } else {
          scratch += ch;
        }
        continue;
      }
      if (ch == delim || ch == '\r' || ch == '\n') break;
      if (ch == '"') {
        if (!quoted) scratch.assign(s.data() + start, i - start);
        quoted = inQuotes = true;
      } else if (quoted) {
        scratch += ch;
      }
    }
    const std::string_view field = quoted ? std::string_view(scratch) : s.substr(start, i - start);
    if (i < n && s[i] == delim) {
      if (!Field(field)) return;
      ++i;
      // A delimiter at the end of the text or of a line leaves one more, empty, field.
      if (i == n || s[i] == '\r' || s[i] == '\n') {
        if (!Field(std::string_view())) return;
        EndRecord();
      }
    } else if (!field.empty() || quoted) {
      if (!Field(field)) return;
      EndRecord();
    }
    // Past the line end; the empty lines after it are no records.
    while (i < n && (s[i] == '\r' || s[i] == '\n')) ++i;
  }
}

// Hands the text of the file to Piece in pieces of about 1 MiB, each ending behind a line
// end outside quotes (or at the end of the file), so that no record is split between two
// pieces and the whole text is never held at once.  One buffer serves every piece; it
// grows only for a record longer than a piece.  Returns the number of bytes read.
template <class PieceF>
int64_t ForEachPiece(TFileStream& fs, PieceF Piece) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  fs.Seek(0, TSeekOrigin::soBeginning);
  std::unique_ptr<char[]> buf;
  std::size_t cap = 0, len = 0;
  std::size_t scanned = 0, cut = 0;  // bytes whose quote state is known; end of the last record
  bool inQuotes = false;
  int64_t total = 0;
  for (;;) {
    if (cap - len < kChunk) {
      const std::size_t grown = std::max(cap * 2, len + kChunk);
      auto wider = std::make_unique_for_overwrite<char[]>(grown);
      if (len > 0) std::memcpy(wider.get(), buf.get(), len);
      buf = std::move(wider);
      cap = grown;
    }
    const int64_t got = fs.Read(buf.get() + len, static_cast<int64_t>(kChunk));
    if (got > 0) {
      len += static_cast<std::size_t>(got);
      total += got;
    }
    // From quote to quote: the last line end outside quotes is where the piece may end.
    for (std::size_t i = scanned; i < len;) {
      const auto* q = static_cast<const char*>(std::memchr(buf.get() + i, '"', len - i));
      const std::size_t stop = q ? static_cast<std::size_t>(q - buf.get()) : len;
      if (!inQuotes)
        for (std::size_t k = stop; k > i; --k)
          if (buf[k - 1] == '\n' || buf[k - 1] == '\r') {
            cut = k;
            break;
          }
      if (!q) break;
      inQuotes = !inQuotes;
      i = stop + 1;
    }
    scanned = len;
    if (got <= 0) {
      if (len > 0) Piece(std::string_view(buf.get(), len));
      return total;
    }
    if (cut > 0) {
      if (!Piece(std::string_view(buf.get(), cut))) return total;
      std::memmove(buf.get(), buf.get() + cut, len - cut);
      len -= cut;
      scanned = len;
      cut = 0;
    }
  }
}

// The records of CSV text as WalkCSV finds them, counted without looking at the fields: a
// record is a line (ended by CR or LF outside quotes) that holds anything, and it has one
// field more than it has delimiters outside quotes.  Record(fields) is called for each.
// Returns whether the text holds only ASCII bytes.
template <class RecordF>
bool CountCSV(std::string_view s, char delim, RecordF Record) {
  bool inQuotes = false;
  std::size_t delims = 0, lineStart = 0;
  unsigned char high = 0;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char ch = s[i];
    high |= static_cast<unsigned char>(ch);
    if (ch == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      if (ch == delim) {
        ++delims;
      } else if (ch == '\n' || ch == '\r') {
        if (i > lineStart) Record(delims + 1);
        delims = 0;
        lineStart = i + 1;
      }
    }
  }
  if (n > lineStart) Record(delims + 1);
  return high < 0x80;
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The one of semicolon, tab, comma and colon found most often outside quotes in the first
// record (which ends at the first line end outside quotes; the empty lines before it are
// no records); comma when none is.  '\0' when the text holds no record yet (only line
// ends), so that the guess waits for the next piece of the file.
char DetectDelimiter(std::string_view s) {
  const std::size_t start = s.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return '\0';
  s.remove_prefix(start);
  std::size_t counts[4] = {};
  constexpr char kCandidates[4] = {';', '\t', ',', ':'};
  bool q = false;
  for (char ch : s) {
    if (ch == '"') q = !q;
    if (q) continue;
    if (ch == '\r' || ch == '\n') break;
    for (int k = 0; k < 4; ++k) counts[k] += ch == kCandidates[k];
  }
  char best = ',';
  std::size_t bestCount = 0;
  for (int k = 0; k < 4; ++k) {
    if (counts[k] > bestCount) {
      best = kCandidates[k];
      bestCount = counts[k];
    }
  }
  return best;
}

// Windows-1252 bytes in UTF-8, every byte above 127 converted.
std::string FromCp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    if (static_cast<unsigned char>(ch) < 0x80)
      out += ch;
    else
      out += Cp1252ToUtf8(static_cast<uint8_t>(ch));
  }
  return out;
}

}  // namespace

std::string TDataTable::ExportAsCSV(const std::string& FileName, int32_t Precision, TCSVDelimiters Delimiter,
                                    bool IncludeColHeaders, bool IncludeRowHeaders) {
  return ExportAsCSV(FileName, Precision, Delimiter, IncludeColHeaders, IncludeRowHeaders, false, false);
}

std::string TDataTable::ExportAsCSV(const std::string& FileName, int32_t Precision, TCSVDelimiters Delimiter,
                                    bool IncludeColHeaders, bool IncludeRowHeaders, bool IncludeRowAttributes) {
  return ExportAsCSV(FileName, Precision, Delimiter, IncludeColHeaders, IncludeRowHeaders, IncludeRowAttributes, false);
}

std::string TDataTable::ExportAsCSV(const std::string& FileName, int32_t Precision, TCSVDelimiters Delimiter,
                                    bool IncludeColHeaders, bool IncludeRowHeaders, bool IncludeRowAttributes,
                                    bool IncludeComment) {
  if (Delimiter == TCSVDelimiters::csvUnknown)
    throw EQYRDataTableError(CompName() + "no delimiter given for the CSV file");
  const char d = CSVDelimiters[static_cast<std::size_t>(Delimiter)];
  std::string out;
  std::vector<std::string> f;
  if (IncludeComment) PutCSVRecord(out, {FComment}, d);
  if (IncludeColHeaders) {
    if (IncludeRowHeaders) f.emplace_back();
    if (IncludeRowAttributes) f.emplace_back("(attribute)");
    for (const auto& n : FColName) f.push_back(n);
    PutCSVRecord(out, f, d);
  }
  for (int32_t r = 1; r <= FNrOfRows; ++r) {
    f.clear();
    if (IncludeRowHeaders) f.push_back(FRowName[static_cast<std::size_t>(r - 1)]);
    if (IncludeRowAttributes) f.push_back(IntToStr(FRowAtt[static_cast<std::size_t>(r - 1)]));
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      const uint8_t st = FCState[CellIx(c, r)];
      const double v = RawVal(c, r);
      if (st & csUndefined)
        f.emplace_back("NAN");
      else if (st & csEmpty)
        f.emplace_back();
      else if (!std::isfinite(v))
        f.emplace_back("NAN");
      else
        f.push_back(TDataTable::NumberText(v, Precision));
    }
    if (f.empty()) continue;
    PutCSVRecord(out, f, d);
  }
  WriteFileAtomically(FileName, out);
  return out;
}

// Result codes: 0 read completely, -6 a field is neither empty, "NAN" nor a number (the
// rows up to the failing one are kept, its cells from that field on undefined), -8 the
// file does not exist.
int32_t TDataTable::ImportFromCSV(const std::string& FileName, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                                  bool IncludeRowHeaders) {
  if (!TableFileExists(FileName)) return ascNoFile;
  // The file is read twice, piece by piece, and each piece parsed in place: first to size
  // the table and to learn whether the whole file is UTF-8 (else all of it is read as the
  // legacy code page), then to fill it.  The second walk keeps within the size the first
  // one found; a file that changed in between is refused and the table keeps its content.
  TFileStream fs(FileName, fmOpenRead);
  const std::size_t skip = IncludeRowHeaders ? 1 : 0;
  char d = Delimiter == TCSVDelimiters::csvUnknown ? '\0' : CSVDelimiters[static_cast<std::size_t>(Delimiter)];
  bool utf8 = true;
  std::size_t nrec = 0, nc = 0;
  // Hands the pieces of the file to Walk without the byte-order mark.
  auto eachPiece = [&](auto Walk) {
    bool firstPiece = true;
    return ForEachPiece(fs, [&](std::string_view piece) {
      if (firstPiece && piece.starts_with(kUtf8Mark)) piece.remove_prefix(kUtf8Mark.size());
      firstPiece = false;
      return Walk(piece);
    });
  };
  const int64_t bytes = eachPiece([&](std::string_view piece) {
    if (d == '\0') d = DetectDelimiter(piece);
    const bool ascii = CountCSV(piece, d, [&](std::size_t nfields) {
      if (nfields > skip) nc = std::max(nc, nfields - skip);
      ++nrec;
    });
    utf8 = utf8 && (ascii || IsValidUtf8(piece));
    return true;
  });
  if (d == '\0') d = ',';
  const std::size_t first = IncludeColHeaders && nrec > 0 ? 1 : 0;
  const std::size_t nr = nrec - first;
  if (nc > INT32_MAX || nr > INT32_MAX) throw EQYRDataTableError(CompName() + "CSV file too large");
  // Short records are filled up with empty cells: a few long records among many short ones
  // must not make the table far larger than the file.
  if (!readlimits::CellsJustified(readlimits::Product({static_cast<int64_t>(nc), static_cast<int64_t>(nr)}), bytes))
    throw EQYRDataTableError(CompName() + "CSV file too large: its records are too uneven");
  // The second walk fills a new table; the content goes over only when the file was read
  // whole, so a refused file costs nothing of the table's content and leaves it as it was.
  TDataTable fresh(nullptr);
  fresh.Resize(static_cast<int32_t>(nc), static_cast<int32_t>(nr));
  int32_t code = 0;
  {
    // Second walk: each field straight into its cell.
    std::size_t rec = 0, col = 0, keepRows = nr;
    bool changed = false;
    // Each value and state is written once, straight into the new table's stores (which
    // nobody watches yet).
    double* const values = fresh.NumericData->ColPtr(1);
    const std::size_t ld = static_cast<std::size_t>(fresh.NumericData->FLd);
    uint8_t* const states = fresh.FCState.data();
    auto put = [&](std::size_t c, std::size_t r, double v, uint8_t st) {
      values[c * ld + r] = v;
      states[c * nr + r] = st;
    };
    auto walk = [&](std::string_view text) {
      WalkCSV(
          text, d,
          [&](std::string_view f) {
            const std::size_t fi = col++;
            // More records or fields than the first walk found: the file grew.
            if (rec >= nrec || (fi >= skip && fi - skip >= nc)) {
              changed = true;
              return false;
            }
            if (rec < first) {
              if (fi >= skip) fresh.FColName[fi - skip] = CutChars(f, DTNameLength);
              return true;
            }
            const std::size_t r = rec - first;
            if (fi < skip) {
              fresh.FRowName[r] = CutChars(f, DTNameLength);
              return true;
            }
            const std::size_t c = fi - skip;
            const std::string_view t = TrimView(f);
            double v = 0.0;
            if (t.empty()) {
              put(c, r, 0.0, csEmpty);
            } else if (t == "NAN") {
              put(c, r, 0.0, csUndefined);
            } else if (TDataTable::ScanNumberWord(t, v)) {
              put(c, r, v, 0);
            } else {
              // The failing row is kept; from the failing field on it holds no number.
              for (std::size_t k = c; k < nc; ++k) put(k, r, 0.0, csUndefined);
              code = ascBadValue;
              keepRows = r + 1;
              return false;
            }
            return true;
          },
          [&] {
            // The fields a short record lacks: empty cells, or empty names in the header.
            for (std::size_t k = std::max(col, skip) - skip; k < nc; ++k) {
              if (rec < first)
                fresh.FColName[k].clear();
              else
                put(k, rec - first, 0.0, csEmpty);
            }
            ++rec;
            col = 0;
          });
      return code == 0 && !changed;
    };
    const int64_t again =
        eachPiece([&](std::string_view piece) { return utf8 ? walk(piece) : walk(FromCp1252(piece)); });
    // Fewer records or bytes than the first walk found: the file shrank or was rewritten.
    if (code == 0 && (rec != nrec || again != bytes)) changed = true;
    if (changed) throw EQYRDataTableError(CompName() + "the CSV file \"" + FileName + "\" changed while it was read");
    if (keepRows < nr) fresh.Resize(static_cast<int32_t>(nc), static_cast<int32_t>(keepRows));
  }
  const int32_t oc = FNrOfCols, orr = FNrOfRows;
  const TWork op(*this);
  TakeContentFrom(fresh);
  if (op.Gone()) return code;
  ContentReplaced(oc, orr);
  return code;
}

}  // namespace qyr
