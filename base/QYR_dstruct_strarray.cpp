// TStringArray: a table of short texts kept in shared string pools, with a sort index.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "base/QYR_dstruct.h"
#include "base/QYR_guards.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_readlimits.h"
#include "internal/QYR_xmldoc.h"
#include "platform/NumberText.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

constexpr int32_t kPool = TStringArray::kPoolSize;
const char* const kClass = "Class TStringArray: ";


std::string StrArrayLowerAscii(std::string s) {
  for (char& c : s) c = LoCase(c);
  return s;
}

// A short text: at most 255 bytes, cut at a UTF-8 character boundary.
std::string ShortText(const std::string& s) { return s.size() <= 255 ? s : Utf8Truncate(s, 255); }

}  // namespace

TStringArray::TStringArray(TComponent* AOwner) : TComponent(AOwner) {
  try {
    FPoiArray.assign(static_cast<std::size_t>(FNCol + 1) * static_cast<std::size_t>(FRAllocated), 0);
    FSortIx.resize(static_cast<std::size_t>(FRAllocated));
    for (int32_t i = 0; i < FRAllocated; ++i) FSortIx[static_cast<std::size_t>(i)] = i + 1;
    FRowAttrib.assign(static_cast<std::size_t>(FRAllocated), 0);
    FColAttrib.assign(static_cast<std::size_t>(FNCol), 0);
    ResetPools();
  } catch (const std::bad_alloc&) {
    throw EQYRDStructError(std::string(kClass) + "failed to initialize (out of memory)");
  }
}

void TStringArray::ResetPools() {
  FStgPool.clear();
  FStgPool.push_back(std::make_unique<TStringPool>());
  FFirstFree.assign(1, 1);
  FNumPoolAddr = 1;
}

int32_t TStringArray::PoolFirstFree(int32_t j) const {
  return j >= 1 && j <= FNumPoolAddr ? FFirstFree[static_cast<std::size_t>(j - 1)] : 0;
}

bool TStringArray::Changed() { return NotifyChange(this); }

// ---------------------------------------------------------------- cells

std::string TStringArray::TextAt(uint32_t a) const {
  if (a == 0) return {};
  const uint32_t pool = a >> 16, pos = a & 0xFFFF;
  const uint8_t* p = FStgPool[pool - 1]->data() + (pos - 1);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void TStringArray::StoreText(int32_t c, int32_t p, const std::string& s0) {
  const std::string s = ShortText(s0);
  const int32_t len = static_cast<int32_t>(s.size());
  uint32_t& a = Addr(c, p);
  if (a != 0) {
    uint8_t* slot = FStgPool[(a >> 16) - 1]->data() + ((a & 0xFFFF) - 1);
    if (slot[0] >= len) {  // the new text fits into the old slot
      slot[0] = static_cast<uint8_t>(len);
      std::memcpy(slot + 1, s.data(), s.size());
      return;
    }
  }
  int32_t j = 0;
  while (j < FNumPoolAddr - 1 && FFirstFree[static_cast<std::size_t>(j)] + len > kPool - 1) ++j;
  int32_t q = FFirstFree[static_cast<std::size_t>(j)];
  if (q + len > kPool - 1) {
    FStgPool.push_back(std::make_unique<TStringPool>());
    FFirstFree.push_back(1);
    j = FNumPoolAddr++;
    q = 1;
  }
  uint8_t* dst = FStgPool[static_cast<std::size_t>(j)]->data() + (q - 1);
  dst[0] = static_cast<uint8_t>(len);
  std::memcpy(dst + 1, s.data(), s.size());
  a = static_cast<uint32_t>(j + 1) * 65536u + static_cast<uint32_t>(q);
  FFirstFree[static_cast<std::size_t>(j)] = q + len + 1;
}

std::string TStringArray::GetString(int32_t c, int32_t r) const {
  if (c < 0 || c > FNCol || r < 1 || r > FNRow) return {};
  return PhysString(c, Phys(r));
}

void TStringArray::SetString(int32_t c, int32_t r, const std::string& s) {
  if (c < 0 || c > FNCol || r < 1 || r > FNRow) return;
  StoreText(c, Phys(r), s);
  Changed();
}

double TStringArray::NumberAt(int32_t c, int32_t r) const {
  const std::string stored = GetString(c, r);
  // Blanks around the number and a decimal comma are allowed; nothing beyond a double's
  // range, no infinity and no NaN.
  const std::string t = StripLTBlanks(stored);
  if (t.empty()) return 0.0;
  double v = 0.0;
  const bool ok = TryStrToFloat(t, v, frDecimalComma | frFiniteOnly);
  if (!ok)
    throw EQYRDStructError(std::string(kClass) + "invalid numeric string: [" + std::to_string(c) + "," +
                           std::to_string(r) + "]: " + stored);
  return v;
}

double TStringArray::GetAsNumber(int32_t c, int32_t r) const { return NumberAt(c, r); }

int32_t TStringArray::GetAsInteger(int32_t c, int32_t r) const {
  const double v = NumberAt(c, r);
  if (v < -2147483647.0) return -2147483647;
  if (v > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(Round(v));
}

uint8_t TStringArray::GetRowAttrib(int32_t r) const {
  if (r < 1 || r > FNRow) return 0;
  return FRowAttrib[static_cast<std::size_t>(Phys(r) - 1)];
}

void TStringArray::SetRowAttrib(int32_t r, uint8_t b) {
  if (r < 1 || r > FNRow) return;
  FRowAttrib[static_cast<std::size_t>(Phys(r) - 1)] = b;
  Changed();
}

bool TStringArray::ChangeRowAttribBits(uint8_t Bits, bool Value, int32_t ExceptRow) {
  // The order of the rows does not matter here, so the physical attributes are walked
  // straight through; the exception is skipped by splitting the walk around it.
  const std::size_t n = static_cast<std::size_t>(std::max(FNRow, 0));
  const std::size_t skip = ExceptRow >= 1 && ExceptRow <= FNRow ? static_cast<std::size_t>(Phys(ExceptRow) - 1) : n;
  uint8_t* a = FRowAttrib.data();
  uint8_t diff = 0;
  auto pass = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const uint8_t old = a[i];
      const uint8_t nw = Value ? static_cast<uint8_t>(old | Bits) : static_cast<uint8_t>(old & ~Bits);
      diff |= static_cast<uint8_t>(old ^ nw);
      a[i] = nw;
    }
  };
  pass(0, std::min(skip, n));
  if (skip < n) pass(skip + 1, n);
  return diff != 0;
}

uint8_t TStringArray::GetColAttrib(int32_t c) const {
  if (c < 1 || c > FNCol) return 0;
  return FColAttrib[static_cast<std::size_t>(c - 1)];
}

void TStringArray::SetColAttrib(int32_t c, uint8_t b) {
  if (c < 1 || c > FNCol) return;
  FColAttrib[static_cast<std::size_t>(c - 1)] = b;
  Changed();
}

int32_t TStringArray::GetSortOrder(int32_t ix) const {
  if (ix < 1 || ix > FNRow) return -1;
  return FSortIx[static_cast<std::size_t>(ix - 1)];
}

void TStringArray::SetSortOrder(int32_t ix, int32_t position) {
  if (ix < 1 || ix > FNRow || position < 1 || position > FNRow) return;
  FSortIx[static_cast<std::size_t>(ix - 1)] = position;
}

// ---------------------------------------------------------------- size

void TStringArray::SetNrCols(int32_t Nc) { Resize(Nc, FNRow); }
void TStringArray::SetNrRows(int32_t Nr) { Resize(FNCol, Nr); }

void TStringArray::SetAllocRowsBy(int32_t value) {
  if (value < 1)
    throw EQYRDStructError(std::string(kClass) + "AllocRowsBy must be at least 1 (not " + std::to_string(value) + ")");
  FAllocRowsBy = value;
}

bool TStringArray::Reallocate(int32_t Nc, int32_t R, int32_t keepRows) {
  try {
    std::vector<uint32_t> poi((static_cast<std::size_t>(Nc) + 1) * static_cast<std::size_t>(R), 0);
    std::vector<int32_t> six(static_cast<std::size_t>(R));
    std::vector<uint8_t> rat(static_cast<std::size_t>(R), 0);
    std::vector<uint8_t> cat(static_cast<std::size_t>(Nc), 0);
    const int32_t cc = std::min(Nc, FNCol), rr = std::min({keepRows, R, FRAllocated});
    for (int32_t c = 0; c <= cc; ++c)
      std::copy_n(FPoiArray.begin() + static_cast<std::ptrdiff_t>(c) * FRAllocated, rr,
                  poi.begin() + static_cast<std::ptrdiff_t>(c) * R);
    std::copy_n(FRowAttrib.begin(), rr, rat.begin());
    std::copy_n(FColAttrib.begin(), std::min(Nc, FNCol), cat.begin());
    FPoiArray.swap(poi);
    FSortIx.swap(six);
    FRowAttrib.swap(rat);
    FColAttrib.swap(cat);
    FRAllocated = R;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool TStringArray::Resize(int32_t Nc, int32_t Nr) {
  if (Nc == FNCol && Nr == FNRow) return true;
  if (Nc <= 0 || Nr <= 0) return false;
  if (Nc != FNCol || Nr > FRAllocated) {
    const int64_t R64 = static_cast<int64_t>(FAllocRowsBy) * ((Nr - 1) / FAllocRowsBy + 1);
    if (R64 > INT32_MAX) return false;
    // The cells of rows beyond the old row count are empty (they may hold old addresses
    // when the allocation is kept).
    if (!Reallocate(Nc, static_cast<int32_t>(R64), std::min(FNRow, Nr))) return false;
  } else {
    const int32_t lo = std::min(FNRow, Nr) + 1, hi = std::max(FNRow, Nr);
    for (int32_t p = lo; p <= hi; ++p) {
      for (int32_t c = 0; c <= Nc; ++c) Addr(c, p) = 0;
      FRowAttrib[static_cast<std::size_t>(p - 1)] = 0;
    }
  }
  for (int32_t i = 0; i < FRAllocated; ++i) FSortIx[static_cast<std::size_t>(i)] = i + 1;
  FNCol = Nc;
  FNRow = Nr;
  Changed();
  return true;
}

// The count is taken before the notice, whose handler may free the array.
int32_t TStringArray::AddRow() {
  const int32_t n = FNRow;
  return Resize(FNCol, n + 1) ? n + 1 : n;
}

// The inserts, removals and copies of rows tell their change once, when the array holds
// the result: a handler may free the array or throw, and finds it whole.
void TStringArray::InsertRow(int32_t r) {
  if (r < 1 || r > FNRow) return;
  const int32_t p = Phys(r);
  const int32_t oldN = FNRow;
  std::vector<int32_t> order(FSortIx.begin(), FSortIx.begin() + oldN);
  if (oldN + 1 > FRAllocated) {
    const int64_t R64 = static_cast<int64_t>(FAllocRowsBy) * (oldN / FAllocRowsBy + 1);
    if (R64 > INT32_MAX || !Reallocate(FNCol, static_cast<int32_t>(R64), oldN))
      throw EQYRDStructError(std::string(kClass) + "failed to insert a row (out of memory)");
  }
  FNRow = oldN + 1;
  // Physical rows p..oldN move down by one; row p becomes empty.
  for (int32_t q = oldN; q >= p; --q) {
    for (int32_t c = 0; c <= FNCol; ++c) Addr(c, q + 1) = Addr(c, q);
    FRowAttrib[static_cast<std::size_t>(q)] = FRowAttrib[static_cast<std::size_t>(q - 1)];
  }
  for (int32_t c = 0; c <= FNCol; ++c) Addr(c, p) = 0;
  FRowAttrib[static_cast<std::size_t>(p - 1)] = 0;
  // The sort index: entries at p or above move with their rows; the new row shows at r.
  for (int32_t& e : order)
    if (e >= p) ++e;
  order.insert(order.begin() + (r - 1), p);
  std::copy(order.begin(), order.end(), FSortIx.begin());
  Changed();
}

void TStringArray::RemoveRow(int32_t r) {
  if (r < 1 || r > FNRow) return;
  if (FNRow == 1) {
    for (int32_t c = 0; c <= FNCol; ++c) StoreText(c, Phys(1), std::string());
    FRowAttrib[static_cast<std::size_t>(Phys(1) - 1)] = 0;
    Changed();
    return;
  }
  const int32_t p = Phys(r);
  for (int32_t q = p; q < FNRow; ++q) {
    for (int32_t c = 0; c <= FNCol; ++c) Addr(c, q) = Addr(c, q + 1);
    FRowAttrib[static_cast<std::size_t>(q - 1)] = FRowAttrib[static_cast<std::size_t>(q)];
  }
  FSortIx.erase(FSortIx.begin() + (r - 1));
  FSortIx.push_back(0);
  for (int32_t i = 0; i < FNRow - 1; ++i)
    if (FSortIx[static_cast<std::size_t>(i)] > p) --FSortIx[static_cast<std::size_t>(i)];
  for (int32_t c = 0; c <= FNCol; ++c) Addr(c, FNRow) = 0;
  FRowAttrib[static_cast<std::size_t>(FNRow - 1)] = 0;
  --FNRow;
  // Entries beyond the rows in use are kept as the identity.
  for (int32_t i = FNRow; i < FRAllocated; ++i) FSortIx[static_cast<std::size_t>(i)] = i + 1;
  Changed();
}

void TStringArray::CopyRow(int32_t Source, int32_t Target) {
  if (Source < 1 || Source > FNRow || Target < 1 || Target > FNRow) return;
  const int32_t ps = Phys(Source), pt = Phys(Target);
  for (int32_t c = 0; c <= FNCol; ++c) StoreText(c, pt, PhysString(c, ps));
  FRowAttrib[static_cast<std::size_t>(pt - 1)] = FRowAttrib[static_cast<std::size_t>(ps - 1)];
  Changed();
}

void TStringArray::Clear() {
  std::fill(FPoiArray.begin(), FPoiArray.end(), 0u);
  for (int32_t i = 0; i < FRAllocated; ++i) FSortIx[static_cast<std::size_t>(i)] = i + 1;
  std::fill(FRowAttrib.begin(), FRowAttrib.end(), 0);
  std::fill(FColAttrib.begin(), FColAttrib.end(), 0);
  ResetPools();
  Changed();
}

void TStringArray::Fill(const std::string& s) {
  if (s.empty()) {
    Clear();
    return;
  }
  for (int32_t p = 1; p <= FNRow; ++p)
    for (int32_t c = 0; c <= FNCol; ++c) StoreText(c, p, s);
  Changed();
}

bool TStringArray::ColumnEmpty(int32_t ACol) const {
  if (ACol < 0 || ACol > FNCol) return true;
  for (int32_t r = 1; r <= FNRow; ++r) {
    const std::string t = GetString(ACol, r);
    if (t.find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}

bool TStringArray::RowEmpty(int32_t ARow) const {
  if (ARow < 1 || ARow > FNRow) return true;
  for (int32_t c = 1; c <= FNCol; ++c) {
    const std::string t = GetString(c, ARow);
    if (t.find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}

// ---------------------------------------------------------------- searching

bool TStringArray::FindCellIntern(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh,
                                  int32_t RowLow, int32_t RowHigh, int32_t& Col, int32_t& Row, bool Exact) const {
  const std::string want = MatchCase ? FindStr : StrArrayLowerAscii(FindStr);
  if (!Exact && want.empty()) return false;
  if (ColLow == -1 || ColHigh == -1) {
    ColLow = 0;
    ColHigh = FNCol;
  }
  if (RowLow == -1 && RowHigh == -1) {
    RowLow = 1;
    RowHigh = FNRow;
  }
  ColLow = std::clamp(ColLow, 0, FNCol);
  ColHigh = std::clamp(ColHigh, 0, FNCol);
  RowLow = std::clamp(RowLow, 1, FNRow);
  RowHigh = std::clamp(RowHigh, 1, FNRow);
  if (ColLow > ColHigh) std::swap(ColLow, ColHigh);
  if (RowLow > RowHigh) std::swap(RowLow, RowHigh);
  for (int32_t r = RowLow; r <= RowHigh; ++r) {
    for (int32_t c = ColLow; c <= ColHigh; ++c) {
      std::string t = GetString(c, r);
      if (!MatchCase) t = StrArrayLowerAscii(std::move(t));
      if (Exact ? t == want : t.find(want) != std::string::npos) {
        Col = c;
        Row = r;
        return true;
      }
    }
  }
  return false;
}

bool TStringArray::FindCell(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh,
                            int32_t RowLow, int32_t RowHigh, int32_t& Col, int32_t& Row) const {
  return FindCellIntern(FindStr, MatchCase, ColLow, ColHigh, RowLow, RowHigh, Col, Row, false);
}

bool TStringArray::FindCellExact(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh,
                                 int32_t RowLow, int32_t RowHigh, int32_t& Col, int32_t& Row) const {
  return FindCellIntern(FindStr, MatchCase, ColLow, ColHigh, RowLow, RowHigh, Col, Row, true);
}

bool TStringArray::FindCellInSortedColumn(const std::string& FindStr, bool MatchCase, int32_t ColIx, int32_t RowLow,
                                          int32_t RowHigh, bool ColIsAscending, int32_t& Row) {
  if (RowLow == -1 && RowHigh == -1) {
    RowLow = 1;
    RowHigh = FNRow;
  }
  ColIx = std::clamp(ColIx, 0, FNCol);
  RowLow = std::clamp(RowLow, 1, FNRow);
  RowHigh = std::clamp(RowHigh, 1, FNRow);
  if (RowLow > RowHigh) std::swap(RowLow, RowHigh);
  // The rows are ordered as Sort orders them: by the lower-cased texts that the
  // OnBeforeSortExchange hook hands back.  The search navigates by that key and then
  // judges a match on the texts themselves (exactly, or without regard to case).
  // The hook may free the array: the search then ends (and answers false) at once.
  const TAlive alive(this);
  auto key = [this](const std::string& t) {
    std::string out;
    if (!BeforeSortExchange(t, out)) return std::string();
    return StrArrayLowerAscii(std::move(out));
  };
  auto matches = [&](const std::string& t) { return MatchCase ? t == FindStr : StrArrayLowerAscii(t) == StrArrayLowerAscii(FindStr); };
  const std::string k = key(FindStr);
  if (alive.Gone()) return false;
  // The first row of the range whose key does not come before k in the column's order.
  int32_t lo = RowLow, hi = RowHigh + 1;
  while (lo < hi) {
    const int32_t m = lo + (hi - lo) / 2;
    Row = m;
    const std::string km = key(GetString(ColIx, m));
    if (alive.Gone()) return false;
    const bool before = ColIsAscending ? km < k : km > k;
    if (before) {
      lo = m + 1;
    } else {
      hi = m;
    }
  }
  // Every row of the run with an equal key is a candidate.
  for (int32_t r = lo; r <= RowHigh; ++r) {
    const std::string t = GetString(ColIx, r);
    Row = r;
    const std::string kt = key(t);
    if (alive.Gone()) return false;
    if (kt != k) break;
    if (matches(t)) {
      while (Row > 1 && matches(GetString(ColIx, Row - 1))) --Row;
      return true;
    }
  }
  if (lo > RowHigh) Row = RowHigh;
  return false;
}

// ---------------------------------------------------------------- sorting

bool TStringArray::BeforeSortExchange(const std::string& InString, std::string& OutString) {
  OutString = InString;
  return RaiseEvent(this, OnBeforeSortExchange, this, InString, OutString);
}

void TStringArray::Sort(int32_t Col, int32_t ColSec, bool Ascending) {
  // The hooks may free the array: the sort then ends at once.
  if (!RaiseEvent(this, OnPercentDone, this, 0)) return;
  const int32_t N = FNRow;
  if (N > 1) {
    // A column outside the table reads as empty texts, as GetString gives them.
    const bool colValid = Col >= 0 && Col <= FNCol;
    const bool useSec = ColSec > 0 && ColSec <= FNCol;
    // The compared texts of every physical row, computed once: the hook's text, lowered.
    std::vector<std::string> k1(static_cast<std::size_t>(FRAllocated) + 1), k2;
    std::string tmp;
    for (int32_t p = 1; p <= N; ++p) {
      if (!BeforeSortExchange(colValid ? PhysString(Col, p) : std::string(), tmp)) return;
      k1[static_cast<std::size_t>(p)] = StrArrayLowerAscii(tmp);
    }
    if (useSec) {
      k2.resize(static_cast<std::size_t>(FRAllocated) + 1);
      for (int32_t p = 1; p <= N; ++p) {
        if (!BeforeSortExchange(PhysString(ColSec, p), tmp)) return;
        k2[static_cast<std::size_t>(p)] = StrArrayLowerAscii(tmp);
      }
    }
    // The comb sort permutes records of the first eight bytes of the key (big-endian, so
    // that they compare as the texts do) and the physical row: most comparisons end on the
    // prefix, and both streams of a pass run through one small array instead of jumping
    // between the texts.  Equal prefixes fall back to the whole texts.
    struct TSortRec {
      uint64_t Prefix;
      int32_t Row;
    };
    auto prefix = [](const std::string& t) {
      uint64_t v = 0;
      const std::size_t n = std::min<std::size_t>(t.size(), 8);
      for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? static_cast<uint8_t>(t[i]) : 0u);
      return v;
    };
    std::vector<TSortRec> rec(static_cast<std::size_t>(N));
    for (int32_t d = 0; d < N; ++d) {
      const int32_t p = FSortIx[static_cast<std::size_t>(d)];
      rec[static_cast<std::size_t>(d)] = {prefix(k1[static_cast<std::size_t>(p)]), p};
    }
    auto compare = [&](const TSortRec& a, const TSortRec& b) {
      if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix ? -1 : 1;
      const auto ia = static_cast<std::size_t>(a.Row), ib = static_cast<std::size_t>(b.Row);
      const int cmp = k1[ia].compare(k1[ib]);
      if (cmp != 0 || !useSec) return cmp;
      return k2[ia].compare(k2[ib]);
    };
    // X: the comparisons of the passes down to the first gap of 1.
    double X = N;
    for (int32_t g = N; g > 1;) {
      g = std::max(1, static_cast<int32_t>(g / 1.3));
      X += N - g;
    }
    int64_t count = 0;
    int32_t gap = N;
    bool exchanged = true;
    while (gap > 1 || exchanged) {
      gap = std::max(1, static_cast<int32_t>(gap / 1.3));
      exchanged = false;
      for (int32_t d = 0; d + gap < N; ++d) {
        TSortRec& a = rec[static_cast<std::size_t>(d)];
        TSortRec& b = rec[static_cast<std::size_t>(d + gap)];
        const int cmp = compare(a, b);
        if (Ascending ? cmp > 0 : cmp < 0) {
          std::swap(a, b);
          exchanged = true;
        }
      }
      count += N - gap;
      if (!RaiseEvent(this, OnPercentDone, this, static_cast<int32_t>(Round(static_cast<double>(count) / X * 100.0))))
        return;
    }
    for (int32_t d = 0; d < N; ++d) FSortIx[static_cast<std::size_t>(d)] = rec[static_cast<std::size_t>(d)].Row;
    if (!Changed()) return;
  }
  (void)RaiseEvent(this, OnPercentDone, this, 100);
}

void TStringArray::CommitSorting() {
  const std::size_t R = static_cast<std::size_t>(FRAllocated);
  std::vector<uint32_t> poi(FPoiArray.size(), 0);
  std::vector<uint8_t> rat(FRowAttrib.size(), 0);
  for (int32_t r = 1; r <= FNRow; ++r) {
    const int32_t p = Phys(r);
    for (int32_t c = 0; c <= FNCol; ++c)
      poi[static_cast<std::size_t>(c) * R + static_cast<std::size_t>(r - 1)] = Addr(c, p);
    rat[static_cast<std::size_t>(r - 1)] = FRowAttrib[static_cast<std::size_t>(p - 1)];
  }
  FPoiArray.swap(poi);
  FRowAttrib.swap(rat);
  for (int32_t i = 0; i < FRAllocated; ++i) FSortIx[static_cast<std::size_t>(i)] = i + 1;
}

void TStringArray::UnSort() {
  for (int32_t i = 0; i < FRAllocated; ++i) FSortIx[static_cast<std::size_t>(i)] = i + 1;
  Changed();
}

void TStringArray::GarbageCollection() {
  auto block = std::make_unique<TStringPool>();
  for (int32_t j = 1; j <= FNumPoolAddr; ++j) {
    int32_t q = 1;
    for (int32_t c = 0; c <= FNCol; ++c) {
      for (int32_t p = 1; p <= FNRow; ++p) {
        uint32_t& a = Addr(c, p);
        if (a == 0 || static_cast<int32_t>(a >> 16) != j) continue;
        const uint8_t* src = FStgPool[static_cast<std::size_t>(j - 1)]->data() + ((a & 0xFFFF) - 1);
        std::memcpy(block->data() + (q - 1), src, static_cast<std::size_t>(src[0]) + 1);
        a = static_cast<uint32_t>(j) * 65536u + static_cast<uint32_t>(q);
        q += src[0] + 1;
      }
    }
    std::swap(block, FStgPool[static_cast<std::size_t>(j - 1)]);
    FFirstFree[static_cast<std::size_t>(j - 1)] = q;
  }
}

// ---------------------------------------------------------------- XML

namespace {

// The cells of an array of Nc columns and Nr rows, with the column of row headers.
int64_t ArrayCells(int32_t Nc, int32_t Nr) { return readlimits::Product({int64_t{Nc} + 1, Nr}); }

}  // namespace

void TStringArray::WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, const std::string& DataID) {
  if (CreateHeader) OutFile.WriteLn("<?xml version=\"1.0\"?>");
  OutFile.WriteLn("");
  OutFile.WriteLn("<!-- TStringArray / QYR Component Suite -->");
  OutFile.WriteLn("<stringarray sig=\"Korvantix\" vers=\"1.0\" id=\"" + XmlEscape(DataID) + "\">");
  // Empty cells are left out, unless the array's size would then not be justified by the
  // element's text (the reader refuses such sizes): a large, mostly empty array is written
  // with every cell, so that it reads back.
  const auto body = [&](bool AllCells) {
    std::vector<std::string> lines;
    lines.push_back("  <size cols=" + std::to_string(FNCol) + " rows=" + std::to_string(FNRow) + " />");
    for (int32_t c = 1; c <= FNCol; ++c)
      if (GetColAttrib(c) != 0)
        lines.push_back("  <colattr c=" + std::to_string(c) + " val=" + std::to_string(GetColAttrib(c)) + " />");
    for (int32_t r = 1; r <= FNRow; ++r) {
      if (GetRowAttrib(r) != 0)
        lines.push_back("  <rowattr r=" + std::to_string(r) + " val=" + std::to_string(GetRowAttrib(r)) + " />");
      for (int32_t c = 0; c <= FNCol; ++c) {
        const uint32_t a = Addr(c, Phys(r));
        if (a == 0 && !AllCells) continue;
        lines.push_back("  <cell c=" + std::to_string(c) + " r=" + std::to_string(r) + ">" +
                        (a ? XmlEscape(TextAt(a)) : std::string()) + "</cell>");
      }
    }
    return lines;
  };
  std::vector<std::string> lines = body(false);
  int64_t bytes = 0;
  for (const std::string& l : lines) bytes += static_cast<int64_t>(l.size()) + 1;
  if (!readlimits::CellsJustified(ArrayCells(FNCol, FNRow), bytes)) lines = body(true);
  for (const std::string& l : lines) OutFile.WriteLn(l);
  OutFile.WriteLn("</stringarray>");
}

void TStringArray::SaveAsXMLFile(const std::string& FileName, const std::string& DataID) {
  TTextFile f(FileName);
  f.Rewrite();
  WriteToOpenXMLFile(f, true, DataID);
  f.CloseFile();
}

void TStringArray::SwapContent(TStringArray& Other) noexcept {
  std::swap(FNCol, Other.FNCol);
  std::swap(FNRow, Other.FNRow);
  std::swap(FRAllocated, Other.FRAllocated);
  std::swap(FNumPoolAddr, Other.FNumPoolAddr);
  FFirstFree.swap(Other.FFirstFree);
  FPoiArray.swap(Other.FPoiArray);
  FSortIx.swap(Other.FSortIx);
  FStgPool.swap(Other.FStgPool);
  FRowAttrib.swap(Other.FRowAttrib);
  FColAttrib.swap(Other.FColAttrib);
}

bool TStringArray::ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID) {
  std::string att, content;
  if (xmldoc::ReadRoot(InFile, "stringarray", true, DataID, att, content) != xmldoc::TRootRead::rrWhole) return false;
  // The element is read into an array of its own, which the array takes when the whole
  // element was read: the size first, then attributes and cells.
  TStringArray fresh(nullptr);
  fresh.FAllocRowsBy = FAllocRowsBy;
  const std::vector<std::string> tags = {"size", "colattr", "rowattr", "cell", "?"};
  int32_t nc = 0, nr = 0;
  xmldoc::TChildren children(content);
  xmldoc::TChild child;
  int32_t t = 0;
  while (children.NextText(child, tags, t)) {
    if (t == 0) {
      if (nc != 0) return false;  // one size only
      // Cells left out are empty: the size must be justified by the element's text.
      if (!xmldoc::IntAttrib(child.Attribs, "cols", nc) || !xmldoc::IntAttrib(child.Attribs, "rows", nr) || nc < 1 ||
          nr < 1 || !readlimits::CellsJustified(ArrayCells(nc, nr), static_cast<int64_t>(content.size())) ||
          !fresh.Resize(nc, nr))
        return false;
      continue;
    }
    if (nc < 1) return false;  // the size comes first
    if (t == 1 || t == 2) {
      int32_t ix = 0, v = 0;
      if (!xmldoc::IntAttrib(child.Attribs, t == 1 ? "c" : "r", ix) || !xmldoc::IntAttrib(child.Attribs, "val", v) ||
          ix < 1 || ix > (t == 1 ? nc : nr) || v < 0 || v > 255)
        return false;
      (t == 1 ? fresh.FColAttrib : fresh.FRowAttrib)[static_cast<std::size_t>(ix - 1)] = static_cast<uint8_t>(v);
    } else {
      int32_t c = 0, r = 0;
      if (!xmldoc::IntAttrib(child.Attribs, "c", c) || !xmldoc::IntAttrib(child.Attribs, "r", r) || c < 0 ||
          c > nc || r < 1 || r > nr)
        return false;
      // An empty cell takes no storage (the writer writes empty cells of large arrays).
      const std::string text = XmlUnescape(child.Content);
      if (!text.empty() || fresh.Addr(c, r) != 0) fresh.StoreText(c, r, text);
    }
  }
  if (children.Damaged() || nc < 1) return false;
  SwapContent(fresh);
  Changed();
  return true;
}

bool TStringArray::LoadFromXMLFile(const std::string& FileName, const std::string& DataID) {
  try {
    TTextFile f(FileName);
    f.Reset();
    bool ok = ReadFromOpenXMLFile(f, DataID);
    f.CloseFile();
    return ok;
  } catch (const EInOutError&) {
    return false;
  }
}

}  // namespace qyr
