// The data table: storage, sizes, names, attributes, scales, identifiers, values and
// cell states.
#include "math/QYR_datatable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "base/QYR_guards.h"
#include "base/QYR_stringl.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_hugepages.h"
#include "platform/NumberText.h"

namespace qyr {

const std::array<std::string_view, 5> MScaleTypeNames = {"Unknown", "Nominal", "Ordinal", "Interval", "Ratio"};
const std::array<char, 5> CSVDelimiters = {',', ':', ';', '\t', '\0'};

namespace {

// Nominal and ordinal columns count as categorial: their values read rounded, and only they expose
// their identifier slots.
bool IsCategorial(TMScaleType t) { return t == TMScaleType::stNominal || t == TMScaleType::stOrdinal; }

// "C-k" or "R-k", made in place: a table of a million rows makes a million of them.
std::string DefaultName(char prefix, int32_t k) {
  // Sixteen bytes hold the prefix, the dash and the longest int32_t text, "-2147483648" with 11
  // characters; e.g. ('R', 42) yields "R-42".
  char buf[16] = {prefix, '-'};
  const std::to_chars_result r = std::to_chars(buf + 2, buf + sizeof buf, k);
  // r.ptr marks the end of the written digits, so the string takes exactly those bytes and needs
  // no terminator.
  return std::string(buf, r.ptr);
}

// Blanks stripped at both ends and a..z upper-cased.
std::string NameKey(std::string_view s) {
  // Only the space character is stripped, so "  age " and "Age" give the same key, while a tab
  // keeps names apart.
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return UpperCase(s.substr(b, e - b));
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string TDataTable::CompName() const { return "Component \"" + Name() + "\": "; }

// Every out-of-memory failure of the table surfaces as this error, prefixed with the component's
// name.
void TDataTable::RaiseNoMemory() const { throw EQYRDataTableError(CompName() + "not enough memory on heap"); }

std::string TDataTable::CutChars(std::string_view s, std::size_t n) {
  // Keeps the first n characters of UTF-8 text: bytes of the form 10xxxxxx continue a character
  // and are not counted, so no multi-byte character is split; e.g. "aéb" with n = 2 stops at the
  // byte of "b" and gives "aé", three bytes.
  std::size_t count = 0, i = 0;
  while (i < s.size()) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) break;
      ++count;
    }
    ++i;
  }
  return std::string(s.substr(0, i));
}

// Only interval and ratio columns count as numeric scales; unknown ones do not.
bool TDataTable::IsNumScale(int32_t c) const {
  TMScaleType t = VType(c).MScaleType;
  return t == TMScaleType::stInterval || t == TMScaleType::stRatio;
}

double TDataTable::RawVal(int32_t c, int32_t r) const { return NumericData->GetVal(c, r); }
void TDataTable::RawSet(int32_t c, int32_t r, double v) { NumericData->SetVal(c, r, v); }

// The table watches its matrix apart from the matrix's OnChange, which stays the program's.
void TDataTable::BindMatrix() {
  // The watch is keyed by this, which is what ReleaseMatrix hands to Unwatch; OnSortExchange is
  // assigned, replacing any handler the matrix had.
  NumericData->ChangeWatchers.Watch(this, [this](TObject* Sender) { DataHasChanged(Sender); });
  NumericData->OnSortExchange = [this](TObject* Sender, uint8_t w, int32_t i1, int32_t i2, int32_t f, int32_t l) {
    ExchangeDuringSort(Sender, w, i1, i2, f, l);
  };
}

// ---------------------------------------------------------------- number texts of the files

// The strict number conversion of the readers: optional sign, digits with at most one
// decimal point (at least one digit), optional exponent "E" or "e" with optional sign and
// digits.  The whole text must be used.
bool TDataTable::ScanNumberWord(std::string_view w, double& v) {
  // Underflow reads as zero (with its sign); overflow is not a number of the table.
  return TryStrToFloat(w, v, frFiniteOnly | frUnderflowToZero);
}

// Shortest text that reads back as the same double, or Precision significant digits.
std::string TDataTable::NumberText(double v, int32_t Precision) {
  char buf[64];
  std::to_chars_result r;
  // Precision outside 1..17 falls back to the shortest round-trip form; 17 significant digits
  // suffice for any double, and 64 bytes hold either form.
  if (Precision >= 1 && Precision <= 17)
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, Precision);
  else
    r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// ---------------------------------------------------------------- construction

TDataTable::TDataTable(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // The table starts as one column and one row, zero-valued, with state 0 and names "C-1" and
    // "R-1"; each header vector has one entry per column, row or cell.
    NumericData = new TMatrix(nullptr);
    NumericData->Resize(1, 1);
    NumericData->Fill(0.0);
    FNrOfCols = 1;
    FNrOfRows = 1;
    FCState.assign(1, 0);
    FColName = {"C-1"};
    FRowName = {"R-1"};
    FColAtt.assign(1, 0);
    FRowAtt.assign(1, 0);
    FVType.assign(1, TVTypeSpec{});
  } catch (...) {  // any failure while making the first cell is reported as this table's error
    // A matrix made before the failure is freed here, since a constructor that throws runs no
    // destructor.
    delete NumericData;
    NumericData = nullptr;
    throw EQYRDataTableError(CompName() + "failed to initialize (out of memory)");
  }
  BindMatrix();
}

TDataTable::~TDataTable() {
  // NumericData is null only when Notification could not make a replacement matrix.
  if (NumericData) ReleaseMatrix();
  NumericData = nullptr;
}

// An attached matrix stays its owner's and only loses our bindings; our own is freed.
void TDataTable::ReleaseMatrix() {
  // Unwatching, clearing OnSortExchange and dropping the free notification undo both BindMatrix
  // and the FreeNotification call of AssignAnotherDataMatrix.
  if (FExtMatAssigned) {
    NumericData->ChangeWatchers.Unwatch(this);
    NumericData->OnSortExchange = nullptr;
    NumericData->RemoveFreeNotification(this);
  } else {
    delete NumericData;
  }
}

void TDataTable::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // An attached matrix that its owner destroys is replaced by a fresh one of our own,
  // so the table never points at freed memory.
  if (Operation == TOperation::opRemove && FExtMatAssigned && AComponent == NumericData) {
    // The pointer and flag are cleared before allocating, so if the new matrix cannot be made the
    // destructor's null check skips ReleaseMatrix instead of reaching the removed matrix.
    NumericData = nullptr;
    FExtMatAssigned = false;
    auto* m = new TMatrix(nullptr);
    // The replacement matches the table's size, so names, attributes and cell states stay in step;
    // the values are lost and read as zero, and with FExtMatAssigned false the destructor frees
    // it.
    m->Resize(FNrOfCols, FNrOfRows);
    m->Fill(0.0);
    NumericData = m;
    BindMatrix();
  }
}

// ---------------------------------------------------------------- size

void TDataTable::ResizeHeaders(int32_t NrCols, int32_t NrRows) {
  const auto nc = static_cast<std::size_t>(NrCols), nr = static_cast<std::size_t>(NrRows);
  const auto oc = static_cast<std::size_t>(FNrOfCols), orr = static_cast<std::size_t>(FNrOfRows);
  // Build everything first and swap it in, so a failure leaves the old headers intact.
  std::vector<uint8_t> st;
  // Cell states are stored column by column, nr per column, so each kept column copies its first
  // rr states from stride orr to stride nr; e.g. 2x3 to 3x2 moves column 2 from offset 3 to offset
  // 2 and zero-fills column 3.
  detail::AssignAdvised(st, nc * nr, uint8_t{0});
  const std::size_t cc = std::min(nc, oc), rr = std::min(nr, orr);
  for (std::size_t c = 0; c < cc; ++c)
    std::copy_n(FCState.begin() + static_cast<std::ptrdiff_t>(c * orr), rr,
                st.begin() + static_cast<std::ptrdiff_t>(c * nr));
  // The names are reserved at their final size: growing a million of them by doubling
  // would hold the old and the new array at once.
  std::vector<TDTNameStr> cn;
  cn.reserve(nc);
  // Kept names are copied unchanged; new columns get "C-k" with k their 1-based number, so growing
  // from 2 to 4 columns adds "C-3" and "C-4".
  cn.assign(FColName.begin(), FColName.begin() + static_cast<std::ptrdiff_t>(cc));
  for (std::size_t k = cc; k < nc; ++k) cn.push_back(DefaultName('C', static_cast<int32_t>(k + 1)));
  std::vector<TDTNameStr> rn;
  rn.reserve(nr);
  detail::AdviseHugePages(rn.data(), nr * sizeof(TDTNameStr));
  rn.assign(FRowName.begin(), FRowName.begin() + static_cast<std::ptrdiff_t>(rr));
  for (std::size_t k = rr; k < nr; ++k) rn.push_back(DefaultName('R', static_cast<int32_t>(k + 1)));
  TIntArray ca(FColAtt.begin(), FColAtt.begin() + static_cast<std::ptrdiff_t>(cc));
  ca.resize(nc, 0);
  TIntArray ra;
  detail::AssignAdvised(ra, nr, 0);
  std::copy_n(FRowAtt.begin(), rr, ra.begin());
  std::vector<TVTypeSpec> vt;
  vt.reserve(nc);
  vt.assign(FVType.begin(), FVType.begin() + static_cast<std::ptrdiff_t>(cc));
  // New columns get a default TVTypeSpec.
  vt.resize(nc);
  // Vector swaps only exchange buffers and cannot throw, so once this point is reached all six
  // header vectors change together.
  FCState.swap(st);
  FColName.swap(cn);
  FRowName.swap(rn);
  FColAtt.swap(ca);
  FRowAtt.swap(ra);
  FVType.swap(vt);
}

void TDataTable::Resize(int32_t NrCols, int32_t NrRows) {
  // Negative sizes count as zero; an unchanged size returns without any notice.
  NrCols = std::max(NrCols, 0);
  NrRows = std::max(NrRows, 0);
  if (NrCols == FNrOfCols && NrRows == FNrOfRows) return;
  const int32_t oc = FNrOfCols, orr = FNrOfRows;
  // op is made before quiet, so it outlives the edit and collects the errors of handlers run when
  // quiet ends.
  const TWork op(*this);
  {
    // The matrix tells of no change while it is resized, and the table has its new size
    // before the matrix tells anyone.
    const TMatrixEdit quiet(*this);
    // The matrix is resized before the headers; if only the headers fail, the matrix is sized back
    // to oc by orr before the memory error is raised.
    NumericData->Resize(NrCols, NrRows);
    try {
      ResizeHeaders(NrCols, NrRows);
    } catch (const std::bad_alloc&) {
      try {
        NumericData->Resize(oc, orr);
      } catch (...) {  // a second failure while undoing the first: the first one is reported
      }
      RaiseNoMemory();
    }
    // The counts are set only after both resizes succeeded, and still inside the block, so quiet's
    // destructor already sees the new size.
    FNrOfCols = NrCols;
    FNrOfRows = NrRows;
  }
  // A handler run as quiet ended may have destroyed the table; then no member may be touched.
  if (op.Gone()) return;
  // Resized passes old and new sizes, e.g. 3x5 to 4x5 tells OldCols 3 and NewCols 4.
  Resized(oc, orr);
}

void TDataTable::SetNrCols(int32_t Nc) { Resize(Nc, FNrOfRows); }
void TDataTable::SetNrRows(int32_t Nr) { Resize(FNrOfCols, Nr); }

void TDataTable::AssignAnotherDataMatrix(TMatrix* NewDMat) {
  // A null matrix is ignored; passing the matrix already held rebinds it and marks it attached.
  if (!NewDMat) return;
  const int32_t oc = FNrOfCols, orr = FNrOfRows;
  const TWork op(*this);
  {
    // The resize is told once, below, with the sizes before and after.
    const TQuietTable quiet(*this, true);
    // Resize brings the headers to the new matrix's size through the current matrix, before the
    // swap, so every header vector fits the new data.
    Resize(NewDMat->NrOfColumns(), NewDMat->NrOfRows());
    if (op.Gone()) return;
    if (NewDMat != NumericData) {
      // The held matrix is let go before the pointer changes: our own is freed, an attached one
      // only unbound.
      ReleaseMatrix();
      NumericData = NewDMat;
      // FreeNotification makes the matrix's destruction arrive in Notification, which then
      // replaces it.
      NumericData->FreeNotification(this);
    }
    BindMatrix();
    // Every column of an attached matrix is set to the interval scale, so its values read
    // unrounded and no identifiers show.
    for (auto& v : FVType) v.MScaleType = TMScaleType::stInterval;
    FExtMatAssigned = true;
  }
  // The notices run in order and stop at the first one that returns false, as ChangedData does
  // when a handler destroyed the table.
  if (!Resized(oc, orr) || !ChangedData() || !ChangedSetup() || !ChangedNames() || !ChangedAttrib()) return;
  ChangedCellStates();
}

void TDataTable::SetFComment(const std::string& Value) {
  // Control characters are removed before comparing, so a value differing only in them sends no
  // notice.
  std::string comment = RemoveControlChars(Value);
  if (comment == FComment) return;
  FComment = std::move(comment);
  ChangedSetup();
}

// ---------------------------------------------------------------- ranges

namespace {
void TableValidRange(int32_t& Low, int32_t& High, int32_t N) {
  // Examples with N = 10: (0, 0) gives 1..10, (0, 5) gives 1..5, (12, 3) clamps to (10, 3) and
  // swaps to 3..10; with N = 0 every call gives the empty range 1..0.
  if (N <= 0) {  // an empty dimension gives an empty range
    Low = 1;
    High = 0;
    return;
  }
  if (Low == 0 && High == 0) {
    Low = 1;
    High = N;
    return;
  }
  Low = std::clamp(Low, 1, N);
  High = std::clamp(High, 1, N);
  if (High < Low) std::swap(Low, High);
}
}  // namespace

void TDataTable::MakeValidColRange(int32_t& Low, int32_t& High) const { TableValidRange(Low, High, FNrOfCols); }
void TDataTable::MakeValidRowRange(int32_t& Low, int32_t& High) const { TableValidRange(Low, High, FNrOfRows); }

// ---------------------------------------------------------------- names

TDTNameStr TDataTable::GetColName(int32_t ColNr) const {
  // Numbers are 1-based; one outside the table gives an empty name.
  return ColNr >= 1 && ColNr <= FNrOfCols ? FColName[static_cast<std::size_t>(ColNr - 1)] : TDTNameStr();
}
TDTNameStr TDataTable::GetRowName(int32_t RowNr) const {
  return RowNr >= 1 && RowNr <= FNrOfRows ? FRowName[static_cast<std::size_t>(RowNr - 1)] : TDTNameStr();
}
void TDataTable::SetColName(int32_t ColNr, const TDTNameStr& HLine) {
  if (ColNr < 1 || ColNr > FNrOfCols) return;
  // The name is cut to DTNameLength characters before storing; an out-of-range number is ignored.
  PutColName(ColNr, CutChars(HLine, DTNameLength));
}
void TDataTable::SetRowName(int32_t RowNr, const TDTNameStr& HLine) {
  if (RowNr < 1 || RowNr > FNrOfRows) return;
  PutRowName(RowNr, CutChars(HLine, DTNameLength));
}
bool TDataTable::PutColName(int32_t c, TDTNameStr Name) {
  TDTNameStr& n = FColName[static_cast<std::size_t>(c - 1)];
  // An unchanged name sends no notice and returns true; otherwise the result of ChangedNames is
  // passed on.
  if (n == Name) return true;
  n = std::move(Name);
  return ChangedNames();
}
bool TDataTable::PutRowName(int32_t r, TDTNameStr Name) {
  TDTNameStr& n = FRowName[static_cast<std::size_t>(r - 1)];
  if (n == Name) return true;
  n = std::move(Name);
  return ChangedNames();
}
int32_t TDataTable::MaxColNameLength() const {
  std::size_t m = 0;
  // Lengths are as Utf8Length counts them, not bytes.
  for (const auto& n : FColName) m = std::max(m, Utf8Length(n));
  return static_cast<int32_t>(m);
}
int32_t TDataTable::MaxRowNameLength() const {
  std::size_t m = 0;
  for (const auto& n : FRowName) m = std::max(m, Utf8Length(n));
  return static_cast<int32_t>(m);
}
int32_t TDataTable::FindColIndex(const TDTNameStr& ColID) const {
  // The search compares keys, so " c-1" finds "C-1"; the first match wins, 0 means none, and each
  // call rebuilds the key of every name.
  const std::string key = NameKey(ColID);
  for (std::size_t i = 0; i < FColName.size(); ++i)
    if (NameKey(FColName[i]) == key) return static_cast<int32_t>(i + 1);
  return 0;
}
int32_t TDataTable::FindRowIndex(const TDTNameStr& RowID) const {
  const std::string key = NameKey(RowID);
  for (std::size_t i = 0; i < FRowName.size(); ++i)
    if (NameKey(FRowName[i]) == key) return static_cast<int32_t>(i + 1);
  return 0;
}

// ---------------------------------------------------------------- attributes

int32_t TDataTable::GetRowAttrib(int32_t RowNr) const {
  return RowNr >= 1 && RowNr <= FNrOfRows ? FRowAtt[static_cast<std::size_t>(RowNr - 1)] : 0;
}
int32_t TDataTable::GetColAttrib(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= FNrOfCols ? FColAtt[static_cast<std::size_t>(ColNr - 1)] : 0;
}
void TDataTable::SetRowAttrib(int32_t RowNr, int32_t Attrib) {
  if (RowNr < 1 || RowNr > FNrOfRows) return;
  PutRowAttrib(RowNr, Attrib);
}
void TDataTable::SetColAttrib(int32_t ColNr, int32_t Attrib) {
  if (ColNr < 1 || ColNr > FNrOfCols) return;
  PutColAttrib(ColNr, Attrib);
}
bool TDataTable::PutRowAttrib(int32_t r, int32_t Attrib) {
  int32_t& a = FRowAtt[static_cast<std::size_t>(r - 1)];
  if (a == Attrib) return true;
  a = Attrib;
  return ChangedAttrib();
}
bool TDataTable::PutColAttrib(int32_t c, int32_t Attrib) {
  int32_t& a = FColAtt[static_cast<std::size_t>(c - 1)];
  if (a == Attrib) return true;
  a = Attrib;
  return ChangedAttrib();
}
namespace {
int32_t MaskedAttrib(int32_t old, int32_t Attrib, uint32_t Mask) {
  // Bits set in Mask come from Attrib, the others stay; e.g. old 1010b, Attrib 0101b, Mask 0011b
  // give 1001b.
  return static_cast<int32_t>((static_cast<uint32_t>(old) & ~Mask) | (static_cast<uint32_t>(Attrib) & Mask));
}
// Gives every entry the value New makes of it; true when one changed.
template <class T, class F>
bool Rewrite(std::vector<T>& v, F New) {
  bool changed = false;
  for (T& x : v) {
    // Entries already equal are skipped, so a rewrite that changes nothing returns false and
    // callers send no notice; any number of changes gives one.
    const T n = New(x);
    if (n == x) continue;
    x = n;
    changed = true;
  }
  return changed;
}
}  // namespace
void TDataTable::SetRowAttributes(int32_t Attrib) {
  if (Rewrite(FRowAtt, [Attrib](int32_t) { return Attrib; })) ChangedAttrib();
}
void TDataTable::SetColAttributes(int32_t Attrib) {
  if (Rewrite(FColAtt, [Attrib](int32_t) { return Attrib; })) ChangedAttrib();
}
void TDataTable::SetRowAttributes(int32_t Attrib, uint32_t Mask) {
  if (Rewrite(FRowAtt, [&](int32_t a) { return MaskedAttrib(a, Attrib, Mask); })) ChangedAttrib();
}
void TDataTable::SetColAttributes(int32_t Attrib, uint32_t Mask) {
  if (Rewrite(FColAtt, [&](int32_t a) { return MaskedAttrib(a, Attrib, Mask); })) ChangedAttrib();
}

// ---------------------------------------------------------------- scales and identifiers

TMScaleType TDataTable::GetMScaleType(int32_t ColNr) const {
  // A column outside the table gives stUnknown.
  return ColNr >= 1 && ColNr <= FNrOfCols ? VType(ColNr).MScaleType : TMScaleType::stUnknown;
}

void TDataTable::SetMScaleType(int32_t ColNr, TMScaleType MScaleType) {
  if (ColNr < 1 || ColNr > FNrOfCols) return;
  PutMScaleType(ColNr, MScaleType);
}
bool TDataTable::PutMScaleType(int32_t c, TMScaleType MScaleType) {
  TMScaleType& t = VType(c).MScaleType;
  if (t == MScaleType) return true;
  t = MScaleType;
  return ChangedSetup();
}

int32_t TDataTable::AddNominalID(int32_t Col, const TNominalIDStr& MScaleID) {
  if (Col < 1 || Col > FNrOfCols) return 0;
  // The identifier is cut to NominalIDLength characters first, so a longer text that matches a
  // held one after cutting returns that one's ordinal.
  const TNominalIDStr id = CutChars(MScaleID, NominalIDLength);
  if (id.empty()) return 0;  // an empty text is no identifier
  // An existing identifier, matched regardless of case, is returned instead of being stored twice;
  // this lookup finds nothing in a column that is neither nominal nor ordinal.
  const int32_t found = OrdinalOfNominalID(Col, id, true);
  if (found > 0) return found;
  auto& slots = VType(Col).IDs;
  for (int32_t k = 0; k < MaxNominalIDs; ++k)
    if (slots[static_cast<std::size_t>(k)].empty()) {
      slots[static_cast<std::size_t>(k)] = id;
      // Filling the first empty slot also makes the column nominal, an ordinal one included, and
      // the returned ordinal is that slot's 1-based number.
      VType(Col).MScaleType = TMScaleType::stNominal;
      ChangedSetup();
      return k + 1;
    }
  throw EQYRDataTableError(CompName() + "number of available nominal values exceeded");
}

void TDataTable::ClearNominalIDs(int32_t Col) {
  if (Col < 1 || Col > FNrOfCols) return;
  const TNominalIDSlots& slots = VType(Col).IDs;
  // Only a column holding some identifier is cleared and told.
  if (std::all_of(slots.begin(), slots.end(), [](const TNominalIDStr& s) { return s.empty(); })) return;
  for (auto& s : VType(Col).IDs) s.clear();
  ChangedSetup();
}

void TDataTable::SetNominalID(int32_t ColIx, int32_t OrdVal, const TNominalIDStr& MScaleID) {
  if (ColIx < 1 || ColIx > FNrOfCols || OrdVal < 1 || OrdVal > MaxNominalIDs) return;
  PutNominalID(ColIx, OrdVal, MScaleID);
}

// An identifier other than the empty one is refused by a column that is neither nominal
// nor ordinal: nothing changes then, but the refusal is told.  The identifier held
// already is not.
bool TDataTable::PutNominalID(int32_t c, int32_t OrdVal, const TNominalIDStr& MScaleID) {
  TVTypeSpec& vt = VType(c);
  // An empty MScaleID is accepted on any column and clears the slot.
  if (!MScaleID.empty() && !IsCategorial(vt.MScaleType)) return ChangedSetup();
  const auto k = static_cast<std::size_t>(OrdVal - 1);
  TNominalIDStr id = CutChars(MScaleID, NominalIDLength);
  // Comparing after cutting means a text equal to the held one up to NominalIDLength characters
  // sends no notice.
  if (std::as_const(vt.IDs)[k] == id) return true;
  vt.IDs[k] = std::move(id);
  return ChangedSetup();
}

TNominalIDStr TDataTable::GetNominalID(int32_t ColIx, int32_t OrdVal) const {
  if (ColIx < 1 || ColIx > FNrOfCols || OrdVal < 1 || OrdVal > MaxNominalIDs) return {};
  const TVTypeSpec& vt = VType(ColIx);
  // Slots of a column on another scale keep their text but read as empty.
  return IsCategorial(vt.MScaleType) ? vt.IDs[static_cast<std::size_t>(OrdVal - 1)] : TNominalIDStr();
}

int32_t TDataTable::OrdinalOfNominalID(int32_t Col, const TNominalIDStr& ID, bool IgnoreCase) const {
  if (Col < 1 || Col > FNrOfCols || ID.empty()) return 0;
  const TVTypeSpec& vt = VType(Col);
  if (!IsCategorial(vt.MScaleType)) return 0;
  // ID is cut like the stored identifiers, so a longer text can match.
  std::string key = CutChars(ID, NominalIDLength);
  if (IgnoreCase) key = LowerCase(key);
  for (int32_t k = 0; k < MaxNominalIDs; ++k) {
    const std::string& s = vt.IDs[static_cast<std::size_t>(k)];
    // Slots whose byte length differs are skipped before any case folding.
    if (s.empty() || s.size() != key.size()) continue;
    // The first matching slot wins and its 1-based number is returned.
    if (IgnoreCase ? LowerCase(s) == key : s == key) return k + 1;
  }
  return 0;
}

TIntArray TDataTable::ListOfCategorialVars() const {
  TIntArray r;
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    if (IsCategorial(VType(c).MScaleType)) r.push_back(c);
  return r;
}

TMScaleType TDataTable::FindHighestMLevel(int32_t FirstCol, int32_t LastCol) const {
  MakeValidColRange(FirstCol, LastCol);
  // The search starts from stNominal, so the result is never below it, and a table without columns
  // yields it unchanged.
  TMScaleType m = TMScaleType::stNominal;
  for (int32_t c = FirstCol; c <= LastCol; ++c)
    if (VType(c).MScaleType > m) m = VType(c).MScaleType;
  return m;
}

TMScaleType TDataTable::FindLowestMLevel(int32_t FirstCol, int32_t LastCol) const {
  MakeValidColRange(FirstCol, LastCol);
  // The search starts from stRatio; a table without columns yields it unchanged.
  TMScaleType m = TMScaleType::stRatio;
  for (int32_t c = FirstCol; c <= LastCol; ++c)
    if (VType(c).MScaleType < m) m = VType(c).MScaleType;
  return m;
}

// ---------------------------------------------------------------- values

double TDataTable::GetElem(int32_t ACol, int32_t ARow) const {
  if (!InTable(ACol, ARow)) return 0.0;
  const double v = RawVal(ACol, ARow);
  // Categorial values read rounded with std::nearbyint, which in the default mode rounds to
  // nearest with ties to even, so 2.5 reads as 2 and 2.6 as 3; others read as stored.
  return IsCategorial(VType(ACol).MScaleType) ? std::nearbyint(v) : v;
}

void TDataTable::SetElem(int32_t ACol, int32_t ARow, double Value) {
  if (!InTable(ACol, ARow)) return;
  // The value is stored unrounded even in a categorial column; only reading rounds it.
  RawSet(ACol, ARow, Value);
}

TNominalIDStr TDataTable::GetElemNominal(int32_t ACol, int32_t ARow) const {
  if (!InTable(ACol, ARow) || !IsCategorial(VType(ACol).MScaleType)) return {};
  // The stored value is rounded as in GetElem; NaN and infinities give an empty text.
  const double k = std::nearbyint(RawVal(ACol, ARow));
  if (!std::isfinite(k)) return {};
  // An ordinal inside 1..MaxNominalIDs gives its slot, which may be empty.
  if (k >= 1.0 && k <= MaxNominalIDs) return VType(ACol).IDs[static_cast<std::size_t>(k) - 1];
  std::string t;
  // Other values become their integer text: below 9.0e18 in magnitude the int64_t conversion
  // cannot overflow, beyond it %.0f prints every digit, which 400 bytes hold for any double; e.g.
  // 0 gives "0" and -3 gives "-3".
  if (std::fabs(k) < 9.0e18) {
    t = IntToStr(static_cast<int64_t>(k));
  } else {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", k);
    t = buf;
  }
  // The text is cut to NominalIDLength bytes; digits and the sign are single bytes.
  return t.substr(0, NominalIDLength);
}

void TDataTable::SetElemNominal(int32_t ACol, int32_t ARow, const TNominalIDStr& Value) {
  if (!InTable(ACol, ARow)) return;
  const TNominalIDStr id = CutChars(Value, NominalIDLength);
  // A known identifier, matched regardless of case, reuses its ordinal; a new one takes the first
  // empty slot, and the column's scale is left as it is.
  int32_t k = OrdinalOfNominalID(ACol, id, true);
  if (k == 0) {
    auto& slots = VType(ACol).IDs;
    for (int32_t i = 0; i < MaxNominalIDs && k == 0; ++i)
      if (slots[static_cast<std::size_t>(i)].empty()) k = i + 1;
    if (k == 0) throw EQYRDataTableError(CompName() + "number of available nominal values exceeded");
    slots[static_cast<std::size_t>(k - 1)] = id;
  }
  // The cell stores the ordinal k as a double.
  RawSet(ACol, ARow, k);
}

// ---------------------------------------------------------------- cell states

uint8_t TDataTable::GetCellState(int32_t ACol, int32_t ARow) const {
  // Cells outside the table read state 0.
  return InTable(ACol, ARow) ? FCState[CellIx(ACol, ARow)] : 0;
}

void TDataTable::SetCellState(int32_t ACol, int32_t ARow, uint8_t Value) {
  if (!InTable(ACol, ARow)) return;
  PutCellState(ACol, ARow, Value);
}

bool TDataTable::PutCellState(int32_t c, int32_t r, uint8_t Value) {
  uint8_t& s = FCState[CellIx(c, r)];
  if (s == Value) return true;
  s = Value;
  return ChangedCellStates();
}

// A cell outside the table holds no number.
bool TDataTable::GetIsNumber(int32_t ACol, int32_t ARow) const {
  // Only the two lowest state bits decide: a cell inside the table with neither of them set holds
  // a number.
  return InTable(ACol, ARow) && (FCState[CellIx(ACol, ARow)] & 3) == 0;
}

bool TDataTable::GetIsEmpty(int32_t ACol, int32_t ARow) const { return (GetCellState(ACol, ARow) & csEmpty) != 0; }
bool TDataTable::GetIsImputed(int32_t ACol, int32_t ARow) const {
  return (GetCellState(ACol, ARow) & csImputed) != 0;
}

void TDataTable::SetIsEmpty(int32_t ACol, int32_t ARow, bool Value) { SetStateBit(ACol, ARow, csEmpty, Value); }

void TDataTable::SetIsImputed(int32_t ACol, int32_t ARow, bool Value) { SetStateBit(ACol, ARow, csImputed, Value); }

// The state bit is told as a cell state and as a change of the data.
void TDataTable::SetStateBit(int32_t ACol, int32_t ARow, uint8_t Bit, bool Value) {
  if (!InTable(ACol, ARow)) return;
  const uint8_t s = GetCellState(ACol, ARow);
  // E.g. state 0 with Value true gives Bit; when the bit already has the wanted value nothing is
  // told.
  const auto n = static_cast<uint8_t>(Value ? s | Bit : s & ~Bit);
  if (n == s) return;
  const TWork op(*this);
  // The data notice follows only if the state notice returned true, and op gathers the errors of
  // both handler runs.
  if (PutCellState(ACol, ARow, n)) ChangedData();
}

bool TDataTable::IfRowHasCellState(int32_t row, uint8_t CellState) const {
  return CountMarkedCellsInRow(row, CellState) > 0;
}

bool TDataTable::IfColHasCellState(int32_t col, uint8_t CellState) const {
  if (col < 1 || col > FNrOfCols) return false;
  // A column's states lie together, starting at CellIx(col, 1), so the loop walks them directly.
  const std::size_t b = CellIx(col, 1);
  for (std::size_t i = 0; i < static_cast<std::size_t>(FNrOfRows); ++i)
    if (FCState[b + i] & CellState) return true;
  return false;
}

int32_t TDataTable::CountMarkedCellsInRow(int32_t Row, uint8_t StateMask) const {
  if (Row < 1 || Row > FNrOfRows) return 0;
  int32_t n = 0;
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    if (FCState[CellIx(c, Row)] & StateMask) ++n;
  return n;
}

int32_t TDataTable::CountMarkedCellsInColumn(int32_t Col, uint8_t StateMask) const {
  if (Col < 1 || Col > FNrOfCols) return 0;
  int32_t n = 0;
  const std::size_t b = CellIx(Col, 1);
  for (std::size_t i = 0; i < static_cast<std::size_t>(FNrOfRows); ++i)
    if (FCState[b + i] & StateMask) ++n;
  return n;
}

void TDataTable::SetAllCellStates(uint8_t CellState) {
  // At most one notice, and only if some cell differs.
  if (Rewrite(FCState, [CellState](uint8_t) { return CellState; })) ChangedCellStates();
}

void TDataTable::UnmarkAllCells() {
  // Keeps the six lowest bits of every state, clearing the two highest.
  if (Rewrite(FCState, [](uint8_t s) { return static_cast<uint8_t>(s & 63); })) ChangedCellStates();
}

void TDataTable::InvertCellStates(uint8_t StateMask) {
  if (Rewrite(FCState, [StateMask](uint8_t s) { return static_cast<uint8_t>(s ^ StateMask); })) ChangedCellStates();
}

void TDataTable::ExchangeMarkings() {
  if (Rewrite(FCState, [](uint8_t s) {
        // Rebuilds each state from its six lowest bits, adding 128 when csMarkA was set and 64
        // when csMarkB was set.
        return static_cast<uint8_t>((s & 63) + ((s & csMarkA) ? 128 : 0) + ((s & csMarkB) ? 64 : 0));
      }))
    ChangedCellStates();
}

// ---------------------------------------------------------------- notifications

bool TDataTable::ChangedData() {
  // While a TQuietTable is alive, data changes are not told and true is returned.
  if (FQuietCount > 0) return true;
  const TAlive alive(this);
  // NotifyChange runs through Collect, and the TAlive guard reports whether a handler destroyed
  // the table.
  Collect([this] { NotifyChange(this); });
  return !alive.Gone();
}
bool TDataTable::ChangedSetup() { return Tell({TDataTableNoticeKind::dtnSetup}, OnChangeSetup); }
bool TDataTable::ChangedNames() { return Tell({TDataTableNoticeKind::dtnNames}, OnChangeNames); }
bool TDataTable::ChangedAttrib() { return Tell({TDataTableNoticeKind::dtnAttrib}, OnChangeAttrib); }
bool TDataTable::ChangedCellStates() { return Tell({TDataTableNoticeKind::dtnCellState}, OnChangeCellState); }
bool TDataTable::Resized(int32_t OldCols, int32_t OldRows) {
  TDataTableNotice n{TDataTableNoticeKind::dtnResize};
  n.OldColumns = OldCols;
  n.OldRows = OldRows;
  n.NewColumns = FNrOfCols;
  n.NewRows = FNrOfRows;
  // The notice carries old and new sizes both in the structure and as handler arguments.
  return Tell(n, OnResize, OldCols, OldRows, FNrOfCols, FNrOfRows);
}
bool TDataTable::SortExchanged(uint8_t ExchgWhat, int32_t Index1, int32_t Index2, int32_t First, int32_t Last) {
  TDataTableNotice n{TDataTableNoticeKind::dtnSortExchange};
  n.ExchgWhat = ExchgWhat;
  n.Index1 = Index1;
  n.Index2 = Index2;
  n.First = First;
  n.Last = Last;
  return Tell(n, OnSortExchange, ExchgWhat, Index1, Index2, First, Last);
}
void TDataTable::DataHasChanged(TObject*) {
  // FDeafCount is raised while TMatrixEdit tells the matrix's own change, so the table does not
  // answer its own edit as a data change.
  if (FDeafCount == 0) ChangedData();
}
bool TDataTable::ContentReplaced(int32_t OldCols, int32_t OldRows) {
  const TWork op(*this);
  // Stops at the first notice that returns false; op gathers handler errors and rethrows them when
  // it ends.
  return ChangedData() && ChangedCellStates() && ChangedAttrib() && ChangedNames() && ChangedSetup() &&
         Resized(OldCols, OldRows);
}
void TDataTable::PercDone(TObject*, int32_t PercentDone) {
  TDataTableNotice n{TDataTableNoticeKind::dtnPercentDone};
  n.PercentDone = PercentDone;
  Tell(n, OnPercentDone, PercentDone);
}

TDataTable::TWork::TWork(TDataTable& T)
    : FTable(T), FAlive(&T), FOuter(T.FErrors == nullptr), FExceptions(std::uncaught_exceptions()) {
  // Only the outermost TWork installs its collection; nested ones find FErrors set and do nothing,
  // so errors from nested calls gather in one place.
  if (FOuter) T.FErrors = &FErrors;
}

TDataTable::TWork::~TWork() noexcept(false) {
  if (!FOuter) return;
  // If a handler destroyed the table, its pointer is not touched.
  if (!FAlive.Gone()) FTable.FErrors = nullptr;
  // An exception of the routine itself goes on in place of the handlers' ones.
  if (std::uncaught_exceptions() == FExceptions) FErrors.Rethrow();
}

TDataTable::TMatrixEdit::TMatrixEdit(TDataTable& T)
    : FTable(T),
      FMatrix(T.NumericData),
      FTableAlive(&T),
      FMatrixAlive(T.NumericData),
      FErrors(T.FErrors),
      FExceptions(std::uncaught_exceptions()) {
  // Muting here pairs with UnmuteChanges in the destructor; FErrors is taken now, so errors go to
  // the TWork active when the edit began.
  FMatrix->MuteChanges();
}

TDataTable::TMatrixEdit::~TMatrixEdit() noexcept(false) {
  // The table's own matrix goes with the table: nobody is left to tell.
  if (FMatrixAlive.Gone()) return;
  FMatrix->UnmuteChanges();
  // A matrix still muted after one unmute has an outer muting active, and nothing is told here;
  // nor while an exception that began after construction is unwinding.
  if (FMatrix->ChangesMuted() || std::uncaught_exceptions() > FExceptions) return;
  // The table tells its own events as each edit describes; it does not hear this one.  An
  // attached matrix whose table was freed meanwhile still tells its own listeners.
  const bool table = !FTableAlive.Gone();
  if (table) {
    // If the table has meanwhile switched matrices, the old one's change no longer concerns it.
    if (FTable.NumericData != FMatrix) return;
    ++FTable.FDeafCount;
  }
  THandlerErrors own;
  // Without an active TWork the errors gather locally and are rethrown at the end of this
  // destructor.
  THandlerErrors& errors = FErrors ? *FErrors : own;
  errors.Call([this] { FMatrix->Changed(); });
  // The count is lowered only if the table survived the handlers.
  if (table && !FTableAlive.Gone()) --FTable.FDeafCount;
  own.Rethrow();
}

TDataTable::TQuietTable::TQuietTable(TDataTable& T, bool Resizes) : FTable(T), FAlive(&T), FResizes(Resizes) {
  // Counts nest, so quiet lasts until the last guard ends; FSizeQuietCount rises only for guards
  // made with Resizes.
  ++FTable.FQuietCount;
  if (FResizes) ++FTable.FSizeQuietCount;
}
TDataTable::TQuietTable::~TQuietTable() {
  // A table destroyed meanwhile has no counters left to lower.
  if (FAlive.Gone()) return;
  --FTable.FQuietCount;
  if (FResizes) --FTable.FSizeQuietCount;
}

}  // namespace qyr
