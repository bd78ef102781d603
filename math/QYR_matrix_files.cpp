// Text, binary, stream and XML files of the matrices (formats in docs/matrix-files.md).
// Numbers are written in the shortest form that reads back to the same double, and read
// without regard to the locale; every reader checks the whole input before it changes
// the matrix.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>

#include "base/QYR_guards.h"
#include "internal/QYR_readlimits.h"
#include "internal/QYR_xmldoc.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_access.h"
#include "math/internal/QYR_matrix_impl.h"
#include "platform/NumberText.h"

namespace qyr {

using namespace matimpl;

namespace {

// ---------------------------------------------------------------- numbers

void AppendNum(std::string& s, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}
void AppendNum(std::string& s, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// A cursor over a text that reads blank-separated numbers.
struct TNumReader {
  std::string_view t;
  std::size_t p = 0;
  void SkipBlanks() {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  }
  bool AtLineEnd() {
    SkipBlanks();
    return p >= t.size() || t[p] == '\r' || t[p] == '\n';
  }
  void NextLine() {
    while (p < t.size() && t[p] != '\r' && t[p] != '\n') ++p;
    if (p < t.size() && t[p] == '\r') ++p;
    if (p < t.size() && t[p] == '\n') ++p;
  }
  bool Eof() const { return p >= t.size(); }
  // A number ends at a blank, a separator or the line end; one separator after it is
  // taken along.
  template <class T>
  bool Read(T& v) {
    SkipBlanks();
    const std::size_t e = std::min(t.find_first_of(" \t\r\n,;", p), t.size());
    const std::string_view word = t.substr(p, e - p);
    if constexpr (std::is_same_v<T, double>) {
      // Infinities and NaNs are values of a matrix file.
      if (!TryStrToFloat(word, v)) return false;
    } else {
      int64_t n = 0;
      if (!TryStrToDecimal(word, n, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())) return false;
      v = static_cast<T>(n);
    }
    p = e;
    if (p < t.size() && (t[p] == ',' || t[p] == ';')) ++p;
    return true;
  }
  bool Word(std::string_view w) {
    SkipBlanks();
    if (t.substr(p, w.size()) != w) return false;
    p += w.size();
    return p >= t.size() || t[p] == ' ' || t[p] == '\t' || t[p] == '\r' || t[p] == '\n';
  }
};

// Room for the values a header announces, at most as many as the text can hold (every
// value takes at least two characters), so that a lying header cannot exhaust memory.
std::size_t ReserveFor(int32_t nc, int32_t nr, std::size_t TextSize) {
  return std::min(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr), TextSize / 2 + 1);
}

// The counts of a text header: none below 0, and 0 x 0 for an empty matrix (the writers
// never give one count 0 alone; such a header would let the other count alone decide how
// much is allocated and how long the reader loops over an empty tail).
bool TextCountsSound(int32_t nc, int32_t nr) { return nc >= 0 && nr >= 0 && (nc == 0) == (nr == 0); }

// The cells a matrix of these counts occupies in memory (a count of 0 takes one).
int64_t StorageCells(std::initializer_list<int32_t> Counts) {
  int64_t p = 1;
  for (int32_t c : Counts) {
    p = readlimits::Product({p, std::max<int64_t>(c, 1)});
    if (p < 0) return -1;
  }
  return p;
}

// ---------------------------------------------------------------- binary records

constexpr std::string_view SigDouble = "QYRMATD1";
constexpr std::string_view SigInt = "QYRMATI1";

void PutI32(std::string& s, int32_t v) {
  uint8_t b[4];
  matimpl::PutI32(b, v);
  s.append(reinterpret_cast<const char*>(b), 4);
}
void PutF64(std::string& s, double v) {
  uint8_t b[8];
  matimpl::PutF64(b, v);
  s.append(reinterpret_cast<const char*>(b), 8);
}

// The record header: signature, columns, rows, identification.
std::string RecordHeader(std::string_view Sig, int32_t nc, int32_t nr, const std::string& id) {
  std::string s(Sig);
  PutI32(s, nc);
  PutI32(s, nr);
  const std::string t = Utf8Truncate(id, 255);
  s.push_back(static_cast<char>(t.size()));
  s += t;
  return s;
}

struct TRecordHead {
  int32_t nc = 0, nr = 0;
  std::string id;
};

// Reads a record header from a stream; false (stream position undefined) when the stream
// does not hold one of the signature Sig.
bool ReadRecordHead(TStream* s, std::string_view Sig, TRecordHead& h) {
  uint8_t b[17];
  if (s->Read(b, 17) != 17) return false;
  if (std::memcmp(b, Sig.data(), 8) != 0) return false;
  h.nc = GetI32(b + 8);
  h.nr = GetI32(b + 12);
  if (h.nc < 0 || h.nr < 0) return false;
  // The writers give an empty matrix as 0 x 0; a record with one count 0 holds no value
  // that could justify the other.
  if ((h.nc == 0) != (h.nr == 0)) return false;
  std::string id(b[16], '\0');
  if (b[16] && s->Read(id.data(), b[16]) != b[16]) return false;
  h.id = DecodeLegacyText(id);
  return true;
}

bool ReadFileRecordHead(const std::string& FileName, std::string_view Sig, int32_t& NrColumns, int32_t& NrRows,
                        std::string& DataID) {
  TFileStream f(FileName, fmOpenRead);
  TRecordHead h;
  if (!ReadRecordHead(&f, Sig, h)) return false;
  NrColumns = h.nc;
  NrRows = h.nr;
  DataID = h.id;
  return true;
}

// The cells of a binary record: doubles of 8 bytes or integers of 4.
template <class M>
struct TRecordCells;
template <>
struct TRecordCells<TMatrix> {
  using T = double;
  static constexpr std::string_view Sig = SigDouble;
  static constexpr int64_t Bytes = 8;
  static void Put(std::string& s, double v) { PutF64(s, v); }
  static double Get(const uint8_t* p) { return GetF64(p); }
};
template <>
struct TRecordCells<TIntMatrix> {
  using T = int32_t;
  static constexpr std::string_view Sig = SigInt;
  static constexpr int64_t Bytes = 4;
  static void Put(std::string& s, int32_t v) { PutI32(s, v); }
  static int32_t Get(const uint8_t* p) { return GetI32(p); }
};

// The record of the block LoC..HiC x LoR..HiR (made valid), column after column.
template <class M>
std::string BinaryRecord(const M& m, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) {
  using Cells = TRecordCells<M>;
  m.MakeValidColRange(LoC, HiC);
  m.MakeValidRowRange(LoR, HiR);
  const bool any = m.NrOfColumns() > 0 && m.NrOfRows() > 0;
  const int32_t nc = any ? HiC - LoC + 1 : 0, nr = any ? HiR - LoR + 1 : 0;
  std::string s = RecordHeader(Cells::Sig, nc, nr, m.DataID());
  s.reserve(s.size() + static_cast<std::size_t>(nc) * nr * Cells::Bytes);
  for (int32_t c = 0; c < nc; ++c)
    for (int32_t r = 0; r < nr; ++r) Cells::Put(s, m.GetVal(LoC + c, LoR + r));
  return s;
}

// Reads a record into a column-major buffer; false for a missing or short one.
template <class M>
bool ReadBinaryRecord(TStream* s, TRecordHead& h, std::vector<typename TRecordCells<M>::T>& v) {
  using Cells = TRecordCells<M>;
  if (!s || !ReadRecordHead(s, Cells::Sig, h)) return false;
  const int64_t n = static_cast<int64_t>(h.nc) * h.nr;
  if (n > (s->Size() - s->Position()) / Cells::Bytes) return false;
  std::vector<uint8_t> b(static_cast<std::size_t>(n * Cells::Bytes));
  if (n && s->Read(b.data(), n * Cells::Bytes) != n * Cells::Bytes) return false;
  v.resize(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = Cells::Get(b.data() + i * Cells::Bytes);
  return true;
}

// Takes a record's cells, identification and (with Adjust) size into m, with one change
// event.  A sparse integer matrix stores no zero where it holds none.
template <class M, class T>
void ApplyRecord(M& m, const TRecordHead& h, const std::vector<T>& v, bool Adjust) {
  if (Adjust) {
    // A handler of the resize may free the matrix: nothing more is written then.
    const TAlive alive(&m);
    m.Resize(h.nc, h.nr);
    if (alive.Gone()) return;
  }
  {
    const TChangeMute mute(m);
    for (int32_t c = 0; c < h.nc; ++c)
      for (int32_t r = 0; r < h.nr; ++r) {
        const T x = v[static_cast<std::size_t>(c) * h.nr + r];
        if constexpr (std::is_same_v<M, TIntMatrix>)
          if (m.IsSparse() && x == 0 && m.GetVal(c + 1, r + 1) == 0) continue;
        m.SetVal(c + 1, r + 1, x);
      }
  }
  m.SetDataID(h.id);
  m.Changed();
}

// A record read from a stream into m; false, m unchanged, when the stream holds none or m
// is too small for it without Adjust.
template <class M>
bool LoadRecordStream(M& m, TStream* s, bool Adjust) {
  TRecordHead h;
  std::vector<typename TRecordCells<M>::T> v;
  try {
    if (!ReadBinaryRecord<M>(s, h, v)) return false;
  } catch (const EStreamError&) {
    return false;
  }
  if (!Adjust && (m.NrOfColumns() < h.nc || m.NrOfRows() < h.nr)) return false;
  ApplyRecord(m, h, v, Adjust);
  return true;
}

// ---------------------------------------------------------------- XML

const std::vector<std::string> kXmlTags = {"numcols", "numrows", "numplanes", "numtimeslots",
                                           "cell",    "matrix",  "/matrix",   "invalidtag"};

std::string XmlOpen(bool CreateHeader, const char* Type, const std::string& id) {
  std::string s;
  if (CreateHeader) s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  s += "<matrix type=\"";
  s += Type;
  s += "\" id=\"";
  s += XmlEscape(id);
  s += "\">\r\n";
  return s;
}

// The element from its opening tag and its content.  Zero cells are left out unless the
// element's size would then not be justified by its text (see SizeJustified below): a
// large matrix of zeros is written with every cell, so that it reads back.
template <class Body>
std::string XmlElement(const std::string& Head, int64_t Cells, const Body& body) {
  std::string b = body(false);
  if (!readlimits::CellsJustified(Cells, static_cast<int64_t>(b.size()))) b = body(true);
  return Head + b + "</matrix>\r\n";
}

void XmlCount(std::string& s, const char* tag, int64_t v) {
  s += "  <";
  s += tag;
  s += ">";
  AppendNum(s, v);
  s += "</";
  s += tag;
  s += ">\r\n";
}

// The type word and the number of indices per cell of each class's element.
const char* XmlType(const TMatrix*) { return "TMatrix"; }
const char* XmlType(const TIntMatrix*) { return "TIntMatrix"; }
const char* XmlType(const TMat3D*) { return "TMat3D"; }
const char* XmlType(const TMat4D*) { return "TMat4D"; }
int XmlDims(const TMatrix*) { return 2; }
int XmlDims(const TIntMatrix*) { return 2; }
int XmlDims(const TMat3D*) { return 3; }
int XmlDims(const TMat4D*) { return 4; }

// The cells left out of an element are zero, so its size must be justified by its text
// (the writers write the zero cells too when it would not be).  A sparse integer matrix
// stores only the cells given; the 3-D and 4-D arrays have at least one element along
// every dimension.
bool SizeJustified(const int32_t* Counts, int Dims, int64_t TextBytes) {
  int64_t cells = 1;
  for (int d = 0; d < Dims; ++d) cells = readlimits::Product({cells, std::max<int64_t>(Counts[d], 1)});
  return readlimits::CellsJustified(cells, TextBytes);
}
bool XmlAccept(const TMatrix*, const int32_t* n, int64_t Bytes) { return SizeJustified(n, 2, Bytes); }
bool XmlAccept(const TIntMatrix* m, const int32_t* n, int64_t Bytes) {
  return m->IsSparse() || SizeJustified(n, 2, Bytes);
}
bool XmlAccept(const TMat3D*, const int32_t* n, int64_t Bytes) {
  return n[0] >= 1 && n[1] >= 1 && n[2] >= 1 && SizeJustified(n, 3, Bytes);
}
bool XmlAccept(const TMat4D*, const int32_t* n, int64_t Bytes) {
  return n[0] >= 1 && n[1] >= 1 && n[2] >= 1 && n[3] >= 1 && SizeJustified(n, 4, Bytes);
}

// A zero matrix of m's class (sparse for a sparse integer matrix) of the given counts.
std::unique_ptr<TMatrix> XmlScratch(const TMatrix&, const int32_t* n) {
  auto s = std::make_unique<TMatrix>(nullptr);
  s->Resize(n[0], n[1]);
  return s;
}
std::unique_ptr<TIntMatrix> XmlScratch(const TIntMatrix& m, const int32_t* n) {
  std::unique_ptr<TIntMatrix> s(m.IsSparse() ? TIntMatrix::CreateSparse(nullptr, 1) : new TIntMatrix(nullptr));
  s->Resize(n[0], n[1]);
  return s;
}
std::unique_ptr<TMat3D> XmlScratch(const TMat3D&, const int32_t* n) {
  auto s = std::make_unique<TMat3D>(nullptr);
  s->Resize(n[0], n[1], n[2]);
  return s;
}
std::unique_ptr<TMat4D> XmlScratch(const TMat4D&, const int32_t* n) {
  auto s = std::make_unique<TMat4D>(nullptr);
  s->Resize(n[0], n[1], n[2], n[3]);
  return s;
}

// Stores a cell read at the indices p (one per dimension); false for a value the class
// cannot hold (an integer matrix holds integers of 32 bits).
bool XmlCell(TMatrix& s, const int32_t* p, double v) {
  s.SetVal(p[0], p[1], v);
  return true;
}
bool XmlCell(TIntMatrix& s, const int32_t* p, double v) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != static_cast<double>(static_cast<int64_t>(v))) return false;
  s.SetVal(p[0], p[1], static_cast<int32_t>(v));
  return true;
}
bool XmlCell(TMat3D& s, const int32_t* p, double v) {
  s.SetVal(p[0], p[1], p[2], v);
  return true;
}
bool XmlCell(TMat4D& s, const int32_t* p, double v) {
  s.SetVal(p[0], p[1], p[2], p[3], v);
  return true;
}

// Reads the content of a matrix element of m's class into a new matrix; null when the
// content is damaged or invalid (docs/matrix-files.md).  The counts may stand before,
// between or after the cells.  The new matrix is made at the first cell that follows all
// the counts the class needs (or at the end), and a count given again after that must
// keep its value.  Cells that come before the counts are kept aside, compactly (their
// indices and value, fewer bytes than their text), and stored once the matrix is made; in
// the order the writers use, counts first, every cell goes straight into the matrix.
template <class M>
std::unique_ptr<M> ReadXmlContent(const M& m, std::string_view Content) {
  const int dims = XmlDims(&m);
  const auto bytes = static_cast<int64_t>(Content.size());
  int32_t counts[4] = {-1, -1, -1, -1};  // columns, rows, layers, time slots
  std::unique_ptr<M> s;
  std::vector<int32_t> earlyAt;  // dims indices per cell kept aside
  std::vector<double> earlyVal;
  const auto counted = [&] {
    for (int d = 0; d < dims; ++d)
      if (counts[d] < 0) return false;
    return true;
  };
  const auto store = [&](const int32_t* p, double v) {
    for (int d = 0; d < dims; ++d)
      if (p[d] < 1 || p[d] > counts[d]) return false;
    return XmlCell(*s, p, v);
  };
  const auto make = [&] {
    if (!counted() || !XmlAccept(&m, counts, bytes)) return false;
    s = XmlScratch(m, counts);
    for (std::size_t k = 0; k < earlyVal.size(); ++k)
      if (!store(&earlyAt[k * static_cast<std::size_t>(dims)], earlyVal[k])) return false;
    std::vector<int32_t>().swap(earlyAt);
    std::vector<double>().swap(earlyVal);
    return true;
  };
  // Nothing but blanks and line ends after the numbers of an element.
  const auto rest = [](const TNumReader& r) {
    for (std::size_t i = r.p; i < r.t.size(); ++i)
      if (static_cast<uint8_t>(r.t[i]) > 32) return false;
    return true;
  };
  xmldoc::TChildren children(Content);
  xmldoc::TChild child;
  while (children.Next(child)) {
    const int32_t t = xmldoc::TagIndex(kXmlTags, child.Name);
    if (t > 4) continue;  // other elements are skipped
    if (!xmldoc::IsText(child.Content)) return nullptr;
    TNumReader r{child.Content};
    if (t < 4) {
      int32_t v;
      if (!r.Read(v) || !rest(r) || v < 0 || (s && t < dims && v != counts[t])) return nullptr;
      counts[t] = v;
      continue;
    }
    int32_t p[4] = {1, 1, 1, 1};
    for (int d = 0; d < dims; ++d)
      if (!r.Read(p[d])) return nullptr;
    double v;
    if (!r.Read(v) || !rest(r)) return nullptr;
    if (!s && counted() && !make()) return nullptr;
    if (!s) {
      earlyAt.insert(earlyAt.end(), p, p + dims);
      earlyVal.push_back(v);
    } else if (!store(p, v)) {
      return nullptr;
    }
  }
  if (children.Damaged() || (!s && !make())) return nullptr;
  return s;
}

// Looks through a text from position ix (1-based) for the first matrix element, at any
// depth, of m's type (and identification, when DataID is not empty, compared without
// regard to ASCII case) and reads it into a new matrix, with its identification in Id;
// null when there is none or it is damaged or invalid.  ix is left behind the element.
template <class M>
std::unique_ptr<M> FindXmlMatrix(const std::string& s, int32_t& ix, const M& m, const std::string& DataID,
                                 std::string& Id) {
  const std::vector<std::string> tags = {"matrix", "invalidtag"};
  for (;;) {
    int32_t tagPos = 0;
    std::string att;
    bool isEnd = false;
    const int32_t t = DetectNextTagInString(s, ix, tagPos, tags, att, isEnd);
    if (tagPos == 0) return nullptr;
    if (t != 0 || isEnd) continue;
    if (!SameText(XmlUnescape(ScanForXMLAttrib(att, "type")), XmlType(&m))) continue;
    Id = XmlUnescape(ScanForXMLAttrib(att, "id"));
    if (!DataID.empty() && !SameText(Id, DataID)) continue;
    // The element found: its opening tag must be whole, and it holds the counts.
    const auto open = static_cast<std::size_t>(ix - 1);  // behind its ">"
    if (!xmldoc::SoundTag(att) || s[open - 2] == '/') return nullptr;
    const std::size_t close = xmldoc::FindClosingTag(s, "matrix", open);
    if (close == std::string::npos) {
      ix = static_cast<int32_t>(s.size()) + 1;
      return nullptr;
    }
    ix = static_cast<int32_t>(s.find('>', close)) + 2;
    return ReadXmlContent(m, std::string_view(s).substr(open, close - open));
  }
}

template <class M>
std::unique_ptr<M> FindXmlMatrix(const std::string& s, const M& m, const std::string& DataID, std::string& Id) {
  int32_t ix = 1;
  return FindXmlMatrix(s, ix, m, DataID, Id);
}

// A stream: its remaining bytes are searched, and the stream is left behind the element.
template <class M>
std::unique_ptr<M> FindXmlMatrix(TStream* st, const M& m, const std::string& DataID, std::string& Id) {
  const int64_t start = st->Position();
  const std::string s = StreamAsString(st);
  int32_t ix = 1;
  std::unique_ptr<M> r = FindXmlMatrix(s, ix, m, DataID, Id);
  st->SetPosition(start + std::min<int64_t>(ix - 1, static_cast<int64_t>(s.size())));
  return r;
}

// An open text file: its remaining lines are searched.
template <class M>
std::unique_ptr<M> FindXmlMatrix(TTextFile& f, const M& m, const std::string& DataID, std::string& Id) {
  std::string s;
  while (!f.Eof()) {
    s += f.ReadLine();
    s += "\r\n";
  }
  return FindXmlMatrix(s, m, DataID, Id);
}

// Reads the matrix element of m's class and identification from a text, a stream or an
// open text file into m; false, m unchanged, when there is none, it is damaged or
// invalid or its size cannot be allocated.  The element is read into a new matrix, whose
// store m takes once the element was read whole.
template <class M, class Source>
bool ReadXmlElement(M& m, Source&& Src, const std::string& DataID) {
  try {
    std::string id;
    const std::unique_ptr<M> s = FindXmlMatrix(Src, m, DataID, id);
    if (!s) return false;
    TMatrixAccess::SwapStore(m, *s);
    m.SetDataID(id);
  } catch (const Exception&) {
    return false;  // a size beyond memory fails in the new matrix, before m changes
  }
  m.Changed();
  return true;
}

template <class M>
bool LoadXmlFile(M& m, const std::string& FName, const std::string& DataID) {
  std::string text;
  try {
    text = ReadWholeFile(FName);
  } catch (const Exception&) {
    return false;
  }
  return ReadXmlElement(m, text, DataID);
}

void WriteText(TStream* OutStream, const std::string& s) {
  if (OutStream) OutStream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

}  // namespace

// ====================================================================== TMatrix

std::string TMatrix::MatrixText(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  std::string s = "TMatrix ";
  const bool any = Block(LoC, LoR, HiC, HiR);
  AppendNum(s, static_cast<int64_t>(any ? HiC - LoC + 1 : 0));
  s += ' ';
  AppendNum(s, static_cast<int64_t>(any ? HiR - LoR + 1 : 0));
  s += "\r\n";
  if (any)
    for (int32_t r = LoR; r <= HiR; ++r) {
      for (int32_t c = LoC; c <= HiC; ++c) {
        if (c > LoC) s += ' ';
        AppendNum(s, FMat[Idx(c, r)]);
      }
      s += "\r\n";
    }
  return s;
}

bool TMatrix::StoreOnFile(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR, const std::string& FileName) const {
  try {
    WriteFileAtomically(FileName, MatrixText(LoC, LoR, HiC, HiR));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TMatrix::ReadMatrixText(std::string_view Text, bool AdjustMatrixSize, bool AutoDetect) {
  TNumReader rd{Text};
  int32_t nc = 0, nr = 0;
  std::vector<double> vals;
  if (rd.Word("TMatrix")) {
    if (!rd.Read(nc) || !rd.Read(nr) || !rd.AtLineEnd() || !TextCountsSound(nc, nr)) return false;
    rd.NextLine();
    vals.reserve(ReserveFor(nc, nr, Text.size()));
    for (int32_t r = 0; r < nr; ++r) {
      for (int32_t c = 0; c < nc; ++c) {
        double v;
        if (!rd.Read(v)) return false;
        vals.push_back(v);
      }
      if (!rd.AtLineEnd()) return false;
      rd.NextLine();
    }
  } else {
    if (!AutoDetect) return false;
    // Bare values: one row per line that holds numbers, as many columns as the longest.
    rd.p = 0;
    std::vector<std::vector<double>> rows;
    while (!rd.Eof()) {
      std::vector<double> row;
      while (!rd.AtLineEnd()) {
        double v;
        if (!rd.Read(v)) return false;
        row.push_back(v);
      }
      if (!row.empty()) {
        nc = std::max(nc, static_cast<int32_t>(row.size()));
        rows.push_back(std::move(row));
      }
      rd.NextLine();
    }
    nr = static_cast<int32_t>(rows.size());
    // Short rows are filled up with zeros: a long row and many short ones must not make
    // the table far larger than the text.
    if (!readlimits::CellsJustified(StorageCells({nc, nr}), static_cast<int64_t>(Text.size()))) return false;
    for (auto& row : rows) {
      row.resize(static_cast<std::size_t>(nc), 0.0);
      vals.insert(vals.end(), row.begin(), row.end());
    }
  }
  const TAlive alive(this);
  if (AdjustMatrixSize)
    Resize(nc, nr);
  else if (FNCol < nc || FNRow < nr)
    return false;
  if (alive.Gone()) return false;
  for (int32_t r = 0; r < nr; ++r)
    for (int32_t c = 0; c < nc; ++c) FMat[Idx(c + 1, r + 1)] = vals[static_cast<std::size_t>(r) * nc + c];
  Changed();
  return true;
}

bool TMatrix::LoadFromFile(const std::string& FileName, bool AdjustMatrixSize) {
  return LoadFromFile(FileName, AdjustMatrixSize, false);
}

bool TMatrix::LoadFromFile(const std::string& FileName, bool AdjustMatrixSize, bool AutoDetect) {
  std::string text;
  try {
    text = ReadWholeFile(FileName);
  } catch (const Exception&) {
    return false;
  }
  return ReadMatrixText(text, AdjustMatrixSize, AutoDetect);
}

void TMatrix::SaveToStream(TMemoryStream*& OutStream, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  if (!OutStream) OutStream = new TMemoryStream();
  WriteText(OutStream, BinaryRecord(*this, LoC, LoR, HiC, HiR));
}

void TMatrix::SaveToStream(TFileStream*& OutStream, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  if (!OutStream) Fail("SaveToStream: no stream given");
  WriteText(OutStream, BinaryRecord(*this, LoC, LoR, HiC, HiR));
}

bool TMatrix::LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize) {
  return LoadRecordStream(*this, InStream, AdjustMatrixSize);
}

bool TMatrix::LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize) {
  return LoadRecordStream(*this, InStream, AdjustMatrixSize);
}

void TMatrix::SaveBinary(const std::string& FileName) const {
  WriteFileAtomically(FileName, BinaryRecord(*this, 0, 0, 0, 0));
}

void TMatrix::LoadBinary(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  TRecordHead h;
  std::vector<double> v;
  if (!ReadBinaryRecord<TMatrix>(&f, h, v) || f.Position() != f.Size())
    Fail("LoadBinary: not a matrix file of the expected size");
  const TAlive alive(this);
  Resize(h.nc, h.nr);
  if (alive.Gone()) return;
  for (int32_t c = 0; c < h.nc; ++c)
    std::copy(v.begin() + static_cast<std::ptrdiff_t>(c) * h.nr, v.begin() + static_cast<std::ptrdiff_t>(c + 1) * h.nr,
              ColPtr(c + 1));
  FDataID = h.id;
  Changed();
}

bool TMatrix::ReadBinaryHeader(const std::string& FileName, int32_t& NrColumns, int32_t& NrRows,
                               std::string& DataID) const {
  return ReadFileRecordHead(FileName, SigDouble, NrColumns, NrRows, DataID);
}

std::string TMatrix::XMLText(bool CreateHeader, const std::string& DataID) const {
  const auto body = [&](bool AllCells) {
    std::string s;
    XmlCount(s, "numcols", FNCol);
    XmlCount(s, "numrows", FNRow);
    for (int32_t c = 1; c <= FNCol; ++c)
      for (int32_t r = 1; r <= FNRow; ++r) {
        const double v = FMat[Idx(c, r)];
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        if (bits == 0 && !AllCells) continue;  // +0.0 is what a new matrix holds
        s += "  <cell>";
        AppendNum(s, static_cast<int64_t>(c));
        s += ' ';
        AppendNum(s, static_cast<int64_t>(r));
        s += ' ';
        AppendNum(s, v);
        s += "</cell>\r\n";
      }
    return s;
  };
  return XmlElement(XmlOpen(CreateHeader, "TMatrix", DataID.empty() ? FDataID : DataID),
                    StorageCells({FNCol, FNRow}), body);
}

bool TMatrix::ReadXMLText(std::string_view Text, const std::string& DataID) {
  return ReadXmlElement(*this, std::string(Text), DataID);
}

// ====================================================================== TIntMatrix

std::string TIntMatrix::MatrixText(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  std::string s = "TIntMatrix ";
  const bool any = Block(LoC, LoR, HiC, HiR);
  AppendNum(s, static_cast<int64_t>(any ? HiC - LoC + 1 : 0));
  s += ' ';
  AppendNum(s, static_cast<int64_t>(any ? HiR - LoR + 1 : 0));
  s += "\r\n";
  if (any)
    for (int32_t r = LoR; r <= HiR; ++r) {
      for (int32_t c = LoC; c <= HiC; ++c) {
        if (c > LoC) s += ' ';
        AppendNum(s, static_cast<int64_t>(GetVal(c, r)));
      }
      s += "\r\n";
    }
  return s;
}

bool TIntMatrix::StoreOnFile(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR, const std::string& FileName) const {
  try {
    WriteFileAtomically(FileName, MatrixText(LoC, LoR, HiC, HiR));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TIntMatrix::ReadMatrixText(std::string_view Text, bool AdjustMatrixSize) {
  TNumReader rd{Text};
  int32_t nc = 0, nr = 0;
  if (!rd.Word("TIntMatrix") || !rd.Read(nc) || !rd.Read(nr) || !rd.AtLineEnd() || !TextCountsSound(nc, nr))
    return false;
  rd.NextLine();
  std::vector<int32_t> vals;
  vals.reserve(ReserveFor(nc, nr, Text.size()));
  for (int32_t r = 0; r < nr; ++r) {
    for (int32_t c = 0; c < nc; ++c) {
      int32_t v;
      if (!rd.Read(v)) return false;
      vals.push_back(v);
    }
    if (!rd.AtLineEnd()) return false;
    rd.NextLine();
  }
  const TAlive alive(this);
  if (AdjustMatrixSize)
    Resize(nc, nr);
  else if (FNCol < nc || FNRow < nr)
    return false;
  if (alive.Gone()) return false;
  for (int32_t r = 0; r < nr; ++r)
    for (int32_t c = 0; c < nc; ++c) {
      const int32_t v = vals[static_cast<std::size_t>(r) * nc + c];
      if (!FIsSparse) {
        FMat[Idx(c + 1, r + 1)] = v;
      } else if (v != 0 || GetVal(c + 1, r + 1) != 0) {
        SetVal(c + 1, r + 1, v);
        if (alive.Gone()) return false;
      }
    }
  Changed();
  return !alive.Gone();
}

bool TIntMatrix::LoadFromFile(const std::string& FileName, bool AdjustMatrixSize) {
  std::string text;
  try {
    text = ReadWholeFile(FileName);
  } catch (const Exception&) {
    return false;
  }
  return ReadMatrixText(text, AdjustMatrixSize);
}

void TIntMatrix::SaveToStream(TMemoryStream*& OutStream, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  if (!OutStream) OutStream = new TMemoryStream();
  WriteText(OutStream, BinaryRecord(*this, LoC, LoR, HiC, HiR));
}

void TIntMatrix::SaveToStream(TFileStream*& OutStream, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const {
  if (!OutStream) Fail("SaveToStream: no stream given");
  WriteText(OutStream, BinaryRecord(*this, LoC, LoR, HiC, HiR));
}

bool TIntMatrix::LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize) {
  return LoadRecordStream(*this, InStream, AdjustMatrixSize);
}

bool TIntMatrix::LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize) {
  return LoadRecordStream(*this, InStream, AdjustMatrixSize);
}

void TIntMatrix::SaveBinary(const std::string& FileName) const {
  WriteFileAtomically(FileName, BinaryRecord(*this, 0, 0, 0, 0));
}

void TIntMatrix::LoadBinary(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  TRecordHead h;
  std::vector<int32_t> v;
  if (!ReadBinaryRecord<TIntMatrix>(&f, h, v) || f.Position() != f.Size())
    Fail("LoadBinary: not a matrix file of the expected size");
  if (FIsSparse) Fill(0);
  ApplyRecord(*this, h, v, true);
}

bool TIntMatrix::ReadBinaryHeader(const std::string& FileName, int32_t& NrColumns, int32_t& NrRows,
                                  std::string& DataID) const {
  return ReadFileRecordHead(FileName, SigInt, NrColumns, NrRows, DataID);
}

bool TIntMatrix::StoreSparseMat(const std::string& FileName) const {
  std::string s = "TIntMatrix sparse ";
  AppendNum(s, static_cast<int64_t>(FNCol));
  s += ' ';
  AppendNum(s, static_cast<int64_t>(FNRow));
  s += ' ';
  const auto emit = [&](int32_t c, int32_t r, int32_t v) {
    AppendNum(s, static_cast<int64_t>(c));
    s += ' ';
    AppendNum(s, static_cast<int64_t>(r));
    s += ' ';
    AppendNum(s, static_cast<int64_t>(v));
    s += "\r\n";
  };
  if (FIsSparse) {
    AppendNum(s, static_cast<int64_t>(FSpMat.size()));
    s += "\r\n";
    for (const auto& e : FSpMat) emit(e.colidx, e.rowidx, e.value);
  } else {
    int64_t n = 0;
    for (int32_t v : FMat) n += v != 0;
    if (FNCol == 0 || FNRow == 0) n = 0;
    AppendNum(s, n);
    s += "\r\n";
    for (int32_t c = 1; c <= FNCol; ++c)
      for (int32_t r = 1; r <= FNRow; ++r)
        if (FMat[Idx(c, r)] != 0) emit(c, r, FMat[Idx(c, r)]);
  }
  try {
    WriteFileAtomically(FileName, s);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TIntMatrix::LoadSparseMat(const std::string& FileName) {
  std::string text;
  try {
    text = ReadWholeFile(FileName);
  } catch (const Exception&) {
    return false;
  }
  TNumReader rd{text};
  int32_t nc, nr, n;
  if (!rd.Word("TIntMatrix") || !rd.Word("sparse") || !rd.Read(nc) || !rd.Read(nr) || !rd.Read(n) ||
      !rd.AtLineEnd() || nc < 0 || nr < 0 || n < 0)
    return false;
  // Cells not listed are zero: a dense matrix may take only a size its text justifies (a
  // sparse one stores the listed cells alone), and every listed cell takes a line.
  if (!FIsSparse && !readlimits::CellsJustified(StorageCells({nc, nr}), static_cast<int64_t>(text.size())))
    return false;
  if (!readlimits::Fits(n, static_cast<int64_t>(text.size() - rd.p) + 1, 6)) return false;
  rd.NextLine();
  std::vector<TSpMatElemInt> list;
  for (int32_t i = 0; i < n; ++i) {
    TSpMatElemInt e;
    if (!rd.Read(e.colidx) || !rd.Read(e.rowidx) || !rd.Read(e.value) || !rd.AtLineEnd()) return false;
    if (e.colidx < 1 || e.colidx > nc || e.rowidx < 1 || e.rowidx > nr) return false;
    list.push_back(e);
    rd.NextLine();
  }
  {
    const TChangeMute mute(*this);
    if (!FIsSparse) {
      Resize(nc, nr);
      Fill(0);
    } else {
      Fill(0);
      Resize(nc, nr);
    }
    for (const auto& e : list) SetVal(e.colidx, e.rowidx, e.value);
  }
  Changed();
  return true;
}

std::string TIntMatrix::XMLText(bool CreateHeader, const std::string& DataID) const {
  const auto body = [&](bool AllCells) {
    std::string s;
    XmlCount(s, "numcols", FNCol);
    XmlCount(s, "numrows", FNRow);
    const auto cell = [&](int32_t c, int32_t r, int32_t v) {
      s += "  <cell>";
      AppendNum(s, static_cast<int64_t>(c));
      s += ' ';
      AppendNum(s, static_cast<int64_t>(r));
      s += ' ';
      AppendNum(s, static_cast<int64_t>(v));
      s += "</cell>\r\n";
    };
    if (FIsSparse) {
      for (const auto& e : FSpMat) cell(e.colidx, e.rowidx, e.value);
    } else {
      for (int32_t c = 1; c <= FNCol; ++c)
        for (int32_t r = 1; r <= FNRow; ++r)
          if (FMat[Idx(c, r)] != 0 || AllCells) cell(c, r, FMat[Idx(c, r)]);
    }
    return s;
  };
  // A sparse matrix is read back into a sparse one cell by cell; only a dense one needs its
  // size justified.
  return XmlElement(XmlOpen(CreateHeader, "TIntMatrix", DataID.empty() ? FDataID : DataID),
                    FIsSparse ? 0 : StorageCells({FNCol, FNRow}), body);
}

bool TIntMatrix::ReadXMLText(std::string_view Text, const std::string& DataID) {
  return ReadXmlElement(*this, std::string(Text), DataID);
}

// ====================================================================== TMat3D

std::string TMat3D::XMLText(bool CreateHeader, const std::string& DataID) const {
  const auto body = [&](bool AllCells) {
    std::string s;
    XmlCount(s, "numcols", FNCol);
    XmlCount(s, "numrows", FNRow);
    XmlCount(s, "numplanes", FNumZ);
    for (int32_t x = 1; x <= FNCol; ++x)
      for (int32_t y = 1; y <= FNRow; ++y)
        for (int32_t z = 1; z <= FNumZ; ++z) {
          const double v = FMat[Idx(x, y, z)];
          uint64_t bits;
          std::memcpy(&bits, &v, 8);
          if (bits == 0 && !AllCells) continue;
          s += "  <cell>";
          for (int32_t i : {x, y, z}) {
            AppendNum(s, static_cast<int64_t>(i));
            s += ' ';
          }
          AppendNum(s, v);
          s += "</cell>\r\n";
        }
    return s;
  };
  return XmlElement(XmlOpen(CreateHeader, "TMat3D", DataID.empty() ? FDataID : DataID),
                    StorageCells({FNCol, FNRow, FNumZ}), body);
}

bool TMat3D::ReadXMLText(std::string_view Text, const std::string& DataID) {
  return ReadXmlElement(*this, std::string(Text), DataID);
}

// ====================================================================== TMat4D

std::string TMat4D::XMLText(bool CreateHeader, const std::string& DataID) const {
  const auto body = [&](bool AllCells) {
    std::string s;
    XmlCount(s, "numcols", FNCol);
    XmlCount(s, "numrows", FNRow);
    XmlCount(s, "numplanes", FNumZ);
    XmlCount(s, "numtimeslots", FNumT);
    for (int32_t t = 1; t <= FNumT; ++t)
      for (int32_t z = 1; z <= FNumZ; ++z)
        for (int32_t y = 1; y <= FNRow; ++y)
          for (int32_t x = 1; x <= FNCol; ++x) {
            const double v = FMat[Idx(x, y, z, t)];
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            if (bits == 0 && !AllCells) continue;
            s += "  <cell>";
            for (int32_t i : {x, y, z, t}) {
              AppendNum(s, static_cast<int64_t>(i));
              s += ' ';
            }
            AppendNum(s, v);
            s += "</cell>\r\n";
          }
    return s;
  };
  return XmlElement(XmlOpen(CreateHeader, "TMat4D", DataID.empty() ? FDataID : DataID),
                    StorageCells({FNCol, FNRow, FNumZ, FNumT}), body);
}

bool TMat4D::ReadXMLText(std::string_view Text, const std::string& DataID) {
  return ReadXmlElement(*this, std::string(Text), DataID);
}

// ====================================================================== shared members

template <class D>
void TMatrixTemplate<D>::Fail(std::string_view Text) const {
  throw EQYRMatrixError(ComponentMessage(Name(), Text));
}

template <class D>
void TMatrixTemplate<D>::MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const {
  NormRange(LowCol, HighCol, FNCol);
}

template <class D>
void TMatrixTemplate<D>::MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const {
  NormRange(LowRow, HighRow, FNRow);
}

template <class D>
void TMatrixTemplate<D>::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const {
  WriteText(OutStream, Self().XMLText(CreateHeader, DataID));
}

template <class D>
void TMatrixTemplate<D>::WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, const std::string& DataID) const {
  OutFile.Write(Self().XMLText(CreateHeader, DataID));
}

template <class D>
void TMatrixTemplate<D>::SaveAsXMLFile(const std::string& FileName, const std::string& DataID) const {
  WriteFileAtomically(FileName, Self().XMLText(true, DataID));
}

template <class D>
bool TMatrixTemplate<D>::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  return InStream && ReadXmlElement(Self(), InStream, DataID);
}

template <class D>
bool TMatrixTemplate<D>::ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID) {
  return ReadXmlElement(Self(), InFile, DataID);
}

template <class D>
bool TMatrixTemplate<D>::LoadFromXMLFile(const std::string& FileName, const std::string& DataID) {
  return LoadXmlFile(Self(), FileName, DataID);
}

template class TMatrixTemplate<TMatrix>;
template class TMatrixTemplate<TIntMatrix>;
template class TMatrixTemplate<TMat3D>;
template class TMatrixTemplate<TMat4D>;

}  // namespace qyr
