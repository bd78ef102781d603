// Editing a data table: inserting, removing, exchanging and mirroring rows and columns,
// clearing, copying, sorting, serializing, filling and the checksum strings.
#include <algorithm>
#include <cmath>

#include "base/QYR_guards.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"

namespace qyr {

namespace {

// True for nominal and ordinal, the two scales whose identifier lists are copied along with a
// column.
bool IsCat(TMScaleType t) { return t == TMScaleType::stNominal || t == TMScaleType::stOrdinal; }

}  // namespace

// ---------------------------------------------------------------- rows and columns

// Every edit below stops at once when a handler frees the table (a setter's answer or
// op.Gone()), and goes on when one throws: the first exception then goes on at the end.

void TDataTable::InsertRow(int32_t ix) {
  // ix may be FNrOfRows + 1, which appends a row. The table first grows by one row, the rows from
  // ix on then shift down, and finally row ix is cleared.
  if (ix < 1 || ix > FNrOfRows + 1) return;
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    SetNrRows(FNrOfRows + 1);
    if (op.Gone()) return;
    // Runs from the bottom up, so each row is read before it is overwritten. With 3 rows and ix =
    // 2, the new row 4 gets row 3, row 3 gets row 2, and then row 2 is reset to attribute 0, an
    // empty name, value 0 and state 0.
    for (int32_t r = FNrOfRows; r > ix; --r) {
      if (!PutRowAttrib(r, GetRowAttrib(r - 1)) || !PutRowName(r, GetRowName(r - 1))) return;
      for (int32_t c = 1; c <= FNrOfCols; ++c) {
        RawSet(c, r, RawVal(c, r - 1));
        if (!PutCellState(c, r, GetCellState(c, r - 1))) return;
      }
    }
    if (!PutRowAttrib(ix, 0) || !PutRowName(ix, "")) return;
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      RawSet(c, ix, 0.0);
      if (!PutCellState(c, ix, 0)) return;
    }
  }
  // ChangedSetup fires only after the matrix edit scope has closed, and only if the table still
  // exists.
  if (op.Gone()) return;
  ChangedSetup();
}

void TDataTable::RemoveRow(int32_t ix) {
  // Never removes the last remaining row. The rows after ix shift up one at a time, and then the
  // shrink drops the now duplicated last row.
  if (ix < 1 || ix > FNrOfRows || FNrOfRows < 2) return;
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t r = ix; r < FNrOfRows; ++r) {
      if (!PutRowAttrib(r, GetRowAttrib(r + 1)) || !PutRowName(r, GetRowName(r + 1))) return;
      for (int32_t c = 1; c <= FNrOfCols; ++c) {
        RawSet(c, r, RawVal(c, r + 1));
        if (!PutCellState(c, r, GetCellState(c, r + 1))) return;
      }
    }
    SetNrRows(FNrOfRows - 1);
  }
  if (op.Gone()) return;
  ChangedSetup();
}

// Works like InsertRow. Also shifts the scale and all identifier slots of each moving column.
void TDataTable::InsertColumn(int32_t ix) {
  if (ix < 1 || ix > FNrOfCols + 1) return;
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    SetNrCols(FNrOfCols + 1);
    if (op.Gone()) return;
    for (int32_t c = FNrOfCols; c > ix; --c) {
      if (!PutColAttrib(c, GetColAttrib(c - 1)) || !PutColName(c, GetColName(c - 1)) ||
          !PutMScaleType(c, GetMScaleType(c - 1)))
        return;
      for (int32_t k = 1; k <= MaxNominalIDs; ++k)
        if (!PutNominalID(c, k, GetNominalID(c - 1, k))) return;
      for (int32_t r = 1; r <= FNrOfRows; ++r) {
        RawSet(c, r, RawVal(c - 1, r));
        if (!PutCellState(c, r, GetCellState(c - 1, r))) return;
      }
    }
    // A new column gets attribute 0, an empty name, the interval scale, empty identifiers, and
    // values and states of 0.
    if (!PutColAttrib(ix, 0) || !PutColName(ix, "") || !PutMScaleType(ix, TMScaleType::stInterval)) return;
    for (int32_t k = 1; k <= MaxNominalIDs; ++k)
      if (!PutNominalID(ix, k, "")) return;
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      RawSet(ix, r, 0.0);
      if (!PutCellState(ix, r, 0)) return;
    }
  }
  if (op.Gone()) return;
  ChangedSetup();
}

void TDataTable::RemoveColumn(int32_t ix) {
  // Like RemoveRow, this never removes the only column.
  if (ix < 1 || ix > FNrOfCols || FNrOfCols < 2) return;
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t c = ix; c < FNrOfCols; ++c) {
      if (!PutColAttrib(c, GetColAttrib(c + 1)) || !PutColName(c, GetColName(c + 1))) return;
      const TMScaleType t = GetMScaleType(c + 1);
      if (!PutMScaleType(c, t)) return;
      // Identifiers move into column c only when the moving column is nominal or ordinal.
      if (IsCat(t))
        for (int32_t k = 1; k <= MaxNominalIDs; ++k)
          if (!PutNominalID(c, k, GetNominalID(c + 1, k))) return;
      for (int32_t r = 1; r <= FNrOfRows; ++r) {
        RawSet(c, r, RawVal(c + 1, r));
        if (!PutCellState(c, r, GetCellState(c + 1, r))) return;
      }
    }
    SetNrCols(FNrOfCols - 1);
  }
  if (op.Gone()) return;
  ChangedSetup();
}

// Both names and both attributes are read before any setter runs, so each Put writes the other
// row's old value. NamesFirst only decides whether the names move before or after the attributes.
// The result is false as soon as a setter answers false.
bool TDataTable::SwapRowHeaders(int32_t r1, int32_t r2, bool NamesFirst) {
  const TDTNameStr n1 = GetRowName(r1), n2 = GetRowName(r2);
  const int32_t a1 = GetRowAttrib(r1), a2 = GetRowAttrib(r2);
  auto names = [&] { return PutRowName(r1, n2) && PutRowName(r2, n1); };
  if (NamesFirst && !names()) return false;
  if (!PutRowAttrib(r1, a2) || !PutRowAttrib(r2, a1)) return false;
  return NamesFirst || names();
}

bool TDataTable::SwapColHeaders(int32_t c1, int32_t c2, bool NamesFirst) {
  const TDTNameStr n1 = GetColName(c1), n2 = GetColName(c2);
  const int32_t a1 = GetColAttrib(c1), a2 = GetColAttrib(c2);
  auto names = [&] { return PutColName(c1, n2) && PutColName(c2, n1); };
  if (NamesFirst && !names()) return false;
  if (!PutColAttrib(c1, a2) || !PutColAttrib(c2, a1)) return false;
  // The scale and all 150 identifier slots, also those a non-nominal column keeps hidden.
  std::swap(VType(c1), VType(c2));
  return NamesFirst || names();
}

// Values is false when the matrix has already exchanged the values itself (ExchangeRows, sorting).
// The states always move, through PutCellState.
bool TDataTable::SwapRowCells(int32_t r1, int32_t r2, int32_t LowCol, int32_t HighCol, bool Values) {
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    if (Values) {
      const double v = RawVal(c, r1);
      RawSet(c, r1, RawVal(c, r2));
      RawSet(c, r2, v);
    }
    const uint8_t s1 = GetCellState(c, r1), s2 = GetCellState(c, r2);
    if (!PutCellState(c, r1, s2) || !PutCellState(c, r2, s1)) return false;
  }
  return true;
}

bool TDataTable::SwapColCells(int32_t c1, int32_t c2, int32_t LowRow, int32_t HighRow, bool Values) {
  for (int32_t r = LowRow; r <= HighRow; ++r) {
    if (Values) {
      const double v = RawVal(c1, r);
      RawSet(c1, r, RawVal(c2, r));
      RawSet(c2, r, v);
    }
    const uint8_t s1 = GetCellState(c1, r), s2 = GetCellState(c2, r);
    if (!PutCellState(c1, r, s2) || !PutCellState(c2, r, s1)) return false;
  }
  return true;
}

// The exchanges and mirrors move names, attributes and cell states through their setters,
// whose events fire as the elements move; the matrix's change notification stays detached
// while the values move.  The five change events follow once at the end.
bool TDataTable::ExchangeEvents() {
  // && stops the chain at the first event whose answer is false.
  return ChangedData() && ChangedCellStates() && ChangedAttrib() && ChangedNames() && ChangedSetup();
}

void TDataTable::ExchangeRows(int32_t r1, int32_t r2) {
  // Bad indices throw before anything changes. r1 == r2 moves nothing but still fires the five
  // events.
  if (r1 < 1 || r1 > FNrOfRows || r2 < 1 || r2 > FNrOfRows)
    throw EQYRDataTableError(CompName() + "row index out of range (" + IntToStr(r1) + ", " + IntToStr(r2) +
                             "; 1.." + IntToStr(FNrOfRows) + ")");
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    if (r1 != r2) {
      // The matrix moves the values, so SwapRowCells below moves only the states (Values false).
      NumericData->ExchangeRows(r1, r2);
      if (!SwapRowHeaders(r1, r2, false) || !SwapRowCells(r1, r2, 1, FNrOfCols, false)) return;
    }
  }
  if (op.Gone()) return;
  ExchangeEvents();
}

void TDataTable::ExchangeColumns(int32_t c1, int32_t c2) {
  if (c1 < 1 || c1 > FNrOfCols || c2 < 1 || c2 > FNrOfCols)
    throw EQYRDataTableError(CompName() + "column index out of range (" + IntToStr(c1) + ", " + IntToStr(c2) +
                             "; 1.." + IntToStr(FNrOfCols) + ")");
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    if (c1 != c2) {
      NumericData->ExchangeColumns(c1, c2);
      if (!SwapColHeaders(c1, c2, false) || !SwapColCells(c1, c2, 1, FNrOfRows, false)) return;
    }
  }
  if (op.Gone()) return;
  ExchangeEvents();
}

void TDataTable::MirrorRows() {
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    // lo and hi meet in the middle. With 5 rows the pairs are (1,5) and (2,4), and row 3 stays.
    // With 0 or 1 row nothing moves, but the events still fire.
    for (int32_t lo = 1, hi = FNrOfRows; lo < hi; ++lo, --hi) {
      NumericData->ExchangeRows(lo, hi);
      if (!SwapRowHeaders(lo, hi, false) || !SwapRowCells(lo, hi, 1, FNrOfCols, false)) return;
    }
  }
  if (op.Gone()) return;
  ExchangeEvents();
}

void TDataTable::MirrorColumns() {
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t lo = 1, hi = FNrOfCols; lo < hi; ++lo, --hi) {
      NumericData->ExchangeColumns(lo, hi);
      if (!SwapColHeaders(lo, hi, false) || !SwapColCells(lo, hi, 1, FNrOfRows, false)) return;
    }
  }
  if (op.Gone()) return;
  ExchangeEvents();
}

// Writes the fields directly, with no setters or events, and keeps the sizes. The names go back to
// "C-k" and "R-k", the same defaults ReadBody gives. The caller must announce the change, as Clear
// does.
void TDataTable::ClearHeaders() {
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    FColName[static_cast<std::size_t>(c - 1)] = "C-" + IntToStr(c);
    VType(c) = TVTypeSpec{};
  }
  for (int32_t r = 1; r <= FNrOfRows; ++r) FRowName[static_cast<std::size_t>(r - 1)] = "R-" + IntToStr(r);
  std::fill(FColAtt.begin(), FColAtt.end(), 0);
  std::fill(FRowAtt.begin(), FRowAtt.end(), 0);
  FComment.clear();
}

// Event order: names, attributes, cell states, then setup. Each event is sent only if the one
// before it answered true.
void TDataTable::Clear() {
  const TWork op(*this);
  ClearHeaders();
  std::fill(FCState.begin(), FCState.end(), 0);
  // The matrix tells of its values (the table hears it as its own change).
  Collect([this] { NumericData->Fill(0.0); });
  if (op.Gone() || !ChangedNames() || !ChangedAttrib() || !ChangedCellStates()) return;
  ChangedSetup();
}

// ---------------------------------------------------------------- copying

// The parts are copied whole, at the cost of copying their memory: what the setters would
// do one by one comes to the same (the identifier list comes along with a nominal or
// ordinal column only), and nobody would hear them meanwhile.
void TDataTable::CopyContentsFrom(const TDataTable* ExtTab) {
  // A null source, or the table itself, changes nothing and sends no event.
  if (!ExtTab || ExtTab == this) return;
  const int32_t oc = FNrOfCols, orr = FNrOfRows;
  const TWork op(*this);
  {
    // Everything is built first, so that a failure leaves the table as it was.
    std::vector<TDTNameStr> cn, rn;
    TIntArray ca, ra;
    std::vector<TVTypeSpec> vt;
    std::vector<uint8_t> st;
    std::string comment;
    try {
      cn = ExtTab->FColName;
      rn = ExtTab->FRowName;
      ca = ExtTab->FColAtt;
      ra = ExtTab->FRowAtt;
      st = ExtTab->FCState;
      comment = ExtTab->FComment;
      vt.reserve(ExtTab->FVType.size());
      // Nominal and ordinal columns copy their identifiers. Other columns keep only their scale,
      // with an empty list.
      for (const TVTypeSpec& v : ExtTab->FVType) {
        if (IsCat(v.MScaleType))
          vt.push_back(v);
        else
          vt.push_back(TVTypeSpec{v.MScaleType, {}});
      }
    } catch (const std::bad_alloc&) {
      RaiseNoMemory();
    }
    // The matrix is muted only after every copy is built. An allocation failure is raised before
    // the matrix is touched.
    const TMatrixEdit quietMatrix(*this);
    // Muted, the matrix copies the source's columns at once.
    NumericData->Clone(ExtTab->NumericData);
    FColName.swap(cn);
    FRowName.swap(rn);
    FColAtt.swap(ca);
    FRowAtt.swap(ra);
    FVType.swap(vt);
    FCState.swap(st);
    FComment.swap(comment);
    FNrOfCols = ExtTab->FNrOfCols;
    FNrOfRows = ExtTab->FNrOfRows;
  }
  // Resized gets the old sizes, and only after all five events have answered true.
  if (op.Gone() || !ChangedData() || !ChangedCellStates() || !ChangedSetup() || !ChangedNames() || !ChangedAttrib())
    return;
  Resized(oc, orr);
}

// Only a table of the same size qualifies; otherwise the result is false and nothing changes.
// Copying from itself still sends ChangedCellStates.
bool TDataTable::CopyCellStatesFrom(const TDataTable* ExtTab) {
  if (!ExtTab || ExtTab->NrOfColumns() != FNrOfCols || ExtTab->NrOfRows() != FNrOfRows) return false;
  if (ExtTab != this) FCState = ExtTab->FCState;
  ChangedCellStates();
  return true;
}

// The source range is clamped to the source table and put in order. With 3 columns, SourceColLo =
// 5 and SourceColHi = 0 become 3 and 1, then 1..3. The destination never grows: cells falling
// outside this table are skipped.
void TDataTable::CopyFrom(const TDataTable* ExtTab, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                          int32_t SourceRowHi, int32_t DestCol, int32_t DestRow) {
  if (!ExtTab) return;
  const int32_t nc = ExtTab->NrOfColumns(), nr = ExtTab->NrOfRows();
  if (nc < 1 || nr < 1) return;
  SourceColLo = std::clamp(SourceColLo, 1, nc);
  SourceColHi = std::clamp(SourceColHi, 1, nc);
  SourceRowLo = std::clamp(SourceRowLo, 1, nr);
  SourceRowHi = std::clamp(SourceRowHi, 1, nr);
  if (SourceColHi < SourceColLo) std::swap(SourceColLo, SourceColHi);
  if (SourceRowHi < SourceRowLo) std::swap(SourceRowLo, SourceRowHi);
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    // Read the whole block first, so copying a table onto itself with overlap is safe.
    struct Cell {
      double v;
      uint8_t s;
    };
    std::vector<Cell> buf;
    buf.reserve(static_cast<std::size_t>(SourceColHi - SourceColLo + 1) *
                static_cast<std::size_t>(SourceRowHi - SourceRowLo + 1));
    for (int32_t c = SourceColLo; c <= SourceColHi; ++c)
      for (int32_t r = SourceRowLo; r <= SourceRowHi; ++r) buf.push_back({ExtTab->RawVal(c, r), ExtTab->GetCellState(c, r)});
    std::size_t i = 0;
    // 64-bit counters keep c + DestCol - SourceColLo from overflowing when DestCol is near the
    // int32 limits.
    for (int64_t c = SourceColLo; c <= SourceColHi; ++c)
      for (int64_t r = SourceRowLo; r <= SourceRowHi; ++r, ++i) {
        const int64_t tc = c + DestCol - SourceColLo, tr = r + DestRow - SourceRowLo;
        if (tc < 1 || tc > FNrOfCols || tr < 1 || tr > FNrOfRows) continue;
        RawSet(static_cast<int32_t>(tc), static_cast<int32_t>(tr), buf[i].v);
        // States are written straight into FCState with no per-cell events. ChangedData and then
        // ChangedCellStates announce them once.
        FCState[CellIx(static_cast<int32_t>(tc), static_cast<int32_t>(tr))] = buf[i].s;
      }
  }
  if (op.Gone() || !ChangedData()) return;
  ChangedCellStates();
}

// ---------------------------------------------------------------- sorting

// The matrix sorts the values and reports each exchange to ExchangeDuringSort; the
// matrix's own change notice (which the table hears as its change) ends its sort.
void TDataTable::SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow, bool IncludeHeaders) {
  // Set before the checks, because ExchangeDuringSort reads it while the matrix sorts.
  FSortIncludeHd = IncludeHeaders;
  if (SortRowIx < 1 || SortRowIx > FNrOfRows || FNrOfCols < 1) return;
  const TWork op(*this);
  Collect([&] { NumericData->SortCols(SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow); });
  if (op.Gone() || !IncludeHeaders || !ChangedNames()) return;
  ChangedAttrib();
}

void TDataTable::SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow, bool IncludeHeaders) {
  FSortIncludeHd = IncludeHeaders;
  if (SortColIx < 1 || SortColIx > FNrOfCols || FNrOfRows < 1) return;
  const TWork op(*this);
  Collect([&] { NumericData->SortRows(SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow); });
  if (op.Gone() || !IncludeHeaders || !ChangedNames()) return;
  ChangedAttrib();
}

// Headers (with FSortIncludeHd) and cell states move through their setters, so their events
// fire before the exchange is passed on.
void TDataTable::ExchangeDuringSort(TObject*, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                                    int32_t last) {
  // ExchgWhat 1 means columns, and any other value means rows. The first..last range is clipped to
  // the table. Indices outside the table move nothing here, but the exchange is still passed on.
  const TWork op(*this);
  if (ExchgWhat == 1) {
    if (index1 >= 1 && index1 <= FNrOfCols && index2 >= 1 && index2 <= FNrOfCols) {
      if (FSortIncludeHd && !SwapColHeaders(index1, index2, false)) return;
      if (!SwapColCells(index1, index2, std::max(first, 1), std::min(last, FNrOfRows), false)) return;
    }
  } else {
    if (index1 >= 1 && index1 <= FNrOfRows && index2 >= 1 && index2 <= FNrOfRows) {
      if (FSortIncludeHd && !SwapRowHeaders(index1, index2, false)) return;
      if (!SwapRowCells(index1, index2, std::max(first, 1), std::min(last, FNrOfCols), false)) return;
    }
  }
  SortExchanged(ExchgWhat, index1, index2, first, last);
}

namespace {
// IgnoreCase compares lowercased copies. The sign follows std::string::compare.
int CompareNames(const std::string& a, const std::string& b, bool IgnoreCase) {
  return IgnoreCase ? LowerCase(a).compare(LowerCase(b)) : a.compare(b);
}
}  // namespace

// Comb sort of the rows (Rows) or the columns by their attribute (Key 0) or name (Key 1);
// an exchange moves names, attributes (and the variable types of columns), and the values
// and states over the other dimension's range.  Names, attributes and states move through
// their setters and raise their events during the sort; the values move with the matrix's
// change notification detached, and OnChange follows once at the end.
void TDataTable::SortByKey(bool Rows, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                           int32_t HighRow, int Key, bool IgnoreCase) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  const int32_t Lo = Rows ? LowRow : LowCol, Hi = Rows ? HighRow : HighCol;
  const int32_t XLo = Rows ? LowCol : LowRow, XHi = Rows ? HighCol : HighRow;
  if (Hi - Lo <= 0) return;
  // References to the live fields, so every comparison sees the exchanges already made.
  const TIntArray& att = Rows ? FRowAtt : FColAtt;
  const std::vector<TDTNameStr>& names = Rows ? FRowName : FColName;
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    // The gap shrinks by a factor of 1.3, truncated, and never below 1. For Lo = 1 and Hi = 10 the
    // gaps are 6, 4, 3, 2 and 1. Passes at gap 1 repeat until one makes no exchange.
    int32_t gap = Hi - Lo;
    bool exchanged;
    do {
      gap = std::max(1, static_cast<int32_t>(std::trunc(gap / 1.3)));
      exchanged = false;
      for (int32_t i = Lo; i + gap <= Hi; ++i) {
        const int32_t j = i + gap;
        const auto a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(j - 1);
        const int cmp = Key == 0 ? (att[a] < att[b] ? -1 : (att[a] > att[b] ? 1 : 0))
                                 : CompareNames(names[a], names[b], IgnoreCase);
        // Equal keys are never exchanged. An exchange happens only when a pair is strictly out of
        // order.
        if (Ascending ? cmp <= 0 : cmp >= 0) continue;
        const bool moved = Rows ? SwapRowHeaders(i, j, true) && SwapRowCells(i, j, XLo, XHi, true)
                                : SwapColHeaders(i, j, true) && SwapColCells(i, j, XLo, XHi, true);
        // A false answer from a setter or from SortExchanged ends the sort at once, leaving the
        // range partly sorted.
        if (!moved || !SortExchanged(Rows ? 2 : 1, i, j, XLo, XHi)) return;
        exchanged = true;
      }
    } while (gap > 1 || exchanged);
  }
  // ChangedData first, then ChangedAttrib or ChangedNames depending on the key that was sorted.
  if (op.Gone() || !ChangedData()) return;
  if (Key == 0)
    ChangedAttrib();
  else
    ChangedNames();
}

void TDataTable::SortRowAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                                   int32_t HighRow) {
  SortByKey(true, Ascending, LowCol, LowRow, HighCol, HighRow, 0, false);
}
void TDataTable::SortRowNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  SortByKey(true, Ascending, LowCol, LowRow, HighCol, HighRow, 1, false);
}
void TDataTable::SortRowNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                              int32_t HighRow) {
  SortByKey(true, Ascending, LowCol, LowRow, HighCol, HighRow, 1, IgnoreCase);
}
void TDataTable::SortColAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                                   int32_t HighRow) {
  SortByKey(false, Ascending, LowCol, LowRow, HighCol, HighRow, 0, false);
}
void TDataTable::SortColNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  SortByKey(false, Ascending, LowCol, LowRow, HighCol, HighRow, 1, false);
}
void TDataTable::SortColNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                              int32_t HighRow) {
  SortByKey(false, Ascending, LowCol, LowRow, HighCol, HighRow, 1, IgnoreCase);
}

// ---------------------------------------------------------------- other edits

int32_t TDataTable::FillMarkedCells(double Value, uint8_t StateMask) {
  // A cell qualifies when its state shares any bit with StateMask, so a mask of 0 matches nothing.
  // The states stay as they are, and the result counts the filled cells.
  int32_t n = 0;
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t c = 1; c <= FNrOfCols; ++c)
      for (int32_t r = 1; r <= FNrOfRows; ++r)
        if (FCState[CellIx(c, r)] & StateMask) {
          RawSet(c, r, Value);
          ++n;
        }
  }
  if (n > 0 && !op.Gone()) ChangedData();
  return n;
}

// Turns an m by n table into m*n rows in column-major order, with row t = (c-1)*n + r. With 4
// rows, cell (2,3) goes to row 7. The data column is always the last one, q. With ColHeadsAsVar,
// column 1 holds the source column number. With IncludeColRowNumbers, columns q-2 and q-1 hold the
// column and row indices.
void TDataTable::Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers) {
  const int32_t m = FNrOfCols, n = FNrOfRows;
  const int64_t total = static_cast<int64_t>(m) * n;
  // Checked before anything changes, since row numbers are int32.
  if (total > INT32_MAX) throw EQYRDataTableError(CompName() + "table too large to serialize");
  const TWork op(*this);
  {
    const TMatrixEdit quietMatrix(*this);
    // The scale for the data column is taken before the resize overwrites the columns.
    const TMScaleType level = FindHighestMLevel(0, 0);
    // A private copy of the content, because the Resize below replaces this table's own content.
    TDataTable src(nullptr);
    src.CopyContentsFrom(this);
    // Raw states of the source: CopyContentsFrom copies them all.
    int32_t q = ColHeadsAsVar ? 2 : 1;
    if (IncludeColRowNumbers) q += 2;
    Resize(q, static_cast<int32_t>(total));
    if (op.Gone()) return;
    if (ColHeadsAsVar) {
      ClearNominalIDs(1);
      if (op.Gone()) return;
      // Column 1 holds the source column number; the first 150 columns get identifiers.
      for (int32_t c = 1; c <= std::min(m, MaxNominalIDs); ++c) {
        AddNominalID(1, CutChars(IntToStr(c) + ":" + src.GetColName(c), NominalIDLength));
        if (op.Gone()) return;
      }
      if (!PutMScaleType(1, TMScaleType::stNominal) || !PutColName(1, "(column)")) return;
    }
    if (IncludeColRowNumbers && (!PutColName(q - 2, "(col. index)") || !PutColName(q - 1, "(row index)"))) return;
    if (!PutColName(q, "(data)") || !PutMScaleType(q, level)) return;
    for (int32_t c = 1; c <= m; ++c)
      for (int32_t r = 1; r <= n; ++r) {
        const int32_t t = (c - 1) * n + r;
        if (ColHeadsAsVar) RawSet(1, t, c);
        if (IncludeColRowNumbers) {
          RawSet(q - 2, t, c);
          RawSet(q - 1, t, r);
        }
        RawSet(q, t, src.GetElem(c, r));
        // Each source row's name and attribute repeat in every column's block of rows.
        if (!PutRowName(t, src.GetRowName(r)) || !PutRowAttrib(t, src.GetRowAttrib(r)) ||
            !PutCellState(q, t, src.GetCellState(c, r)))
          return;
      }
  }
  if (op.Gone()) return;
  ChangedData();
}

}  // namespace qyr
