// Editing a data table: inserting, removing, exchanging and mirroring rows and columns,
// clearing, copying, sorting, serializing, filling and the checksum strings.
#include <algorithm>
#include <cmath>

#include "base/QYR_guards.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"

namespace qyr {

namespace {

bool IsCat(TMScaleType t) { return t == TMScaleType::stNominal || t == TMScaleType::stOrdinal; }

}  // namespace

// ---------------------------------------------------------------- rows and columns

void TDataTable::InsertRow(int32_t ix) {
  if (ix < 1 || ix > FNrOfRows + 1) return;
  {
    const TMatrixEdit quietMatrix(*this);
    SetNrRows(FNrOfRows + 1);
    for (int32_t r = FNrOfRows; r > ix; --r) {
      SetRowAttrib(r, GetRowAttrib(r - 1));
      SetRowName(r, GetRowName(r - 1));
      for (int32_t c = 1; c <= FNrOfCols; ++c) {
        RawSet(c, r, RawVal(c, r - 1));
        SetCellState(c, r, GetCellState(c, r - 1));
      }
    }
    SetRowAttrib(ix, 0);
    SetRowName(ix, "");
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      RawSet(c, ix, 0.0);
      SetCellState(c, ix, 0);
    }
  }
  ChangedSetup();
}

void TDataTable::RemoveRow(int32_t ix) {
  if (ix < 1 || ix > FNrOfRows || FNrOfRows < 2) return;
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t r = ix; r < FNrOfRows; ++r) {
      SetRowAttrib(r, GetRowAttrib(r + 1));
      SetRowName(r, GetRowName(r + 1));
      for (int32_t c = 1; c <= FNrOfCols; ++c) {
        RawSet(c, r, RawVal(c, r + 1));
        SetCellState(c, r, GetCellState(c, r + 1));
      }
    }
    SetNrRows(FNrOfRows - 1);
  }
  ChangedSetup();
}

void TDataTable::InsertColumn(int32_t ix) {
  if (ix < 1 || ix > FNrOfCols + 1) return;
  {
    const TMatrixEdit quietMatrix(*this);
    SetNrCols(FNrOfCols + 1);
    for (int32_t c = FNrOfCols; c > ix; --c) {
      SetColAttrib(c, GetColAttrib(c - 1));
      SetColName(c, GetColName(c - 1));
      SetMScaleType(c, GetMScaleType(c - 1));
      for (int32_t k = 1; k <= MaxNominalIDs; ++k) SetNominalID(c, k, GetNominalID(c - 1, k));
      for (int32_t r = 1; r <= FNrOfRows; ++r) {
        RawSet(c, r, RawVal(c - 1, r));
        SetCellState(c, r, GetCellState(c - 1, r));
      }
    }
    SetColAttrib(ix, 0);
    SetColName(ix, "");
    SetMScaleType(ix, TMScaleType::stInterval);
    for (int32_t k = 1; k <= MaxNominalIDs; ++k) SetNominalID(ix, k, "");
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      RawSet(ix, r, 0.0);
      SetCellState(ix, r, 0);
    }
  }
  ChangedSetup();
}

void TDataTable::RemoveColumn(int32_t ix) {
  if (ix < 1 || ix > FNrOfCols || FNrOfCols < 2) return;
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t c = ix; c < FNrOfCols; ++c) {
      SetColAttrib(c, GetColAttrib(c + 1));
      SetColName(c, GetColName(c + 1));
      const TMScaleType t = GetMScaleType(c + 1);
      SetMScaleType(c, t);
      if (IsCat(t))
        for (int32_t k = 1; k <= MaxNominalIDs; ++k) SetNominalID(c, k, GetNominalID(c + 1, k));
      for (int32_t r = 1; r <= FNrOfRows; ++r) {
        RawSet(c, r, RawVal(c + 1, r));
        SetCellState(c, r, GetCellState(c + 1, r));
      }
    }
    SetNrCols(FNrOfCols - 1);
  }
  ChangedSetup();
}

void TDataTable::SwapRowHeaders(int32_t r1, int32_t r2, bool NamesFirst) {
  const TDTNameStr n1 = GetRowName(r1), n2 = GetRowName(r2);
  const int32_t a1 = GetRowAttrib(r1), a2 = GetRowAttrib(r2);
  if (NamesFirst) {
    SetRowName(r1, n2);
    SetRowName(r2, n1);
  }
  SetRowAttrib(r1, a2);
  SetRowAttrib(r2, a1);
  if (!NamesFirst) {
    SetRowName(r1, n2);
    SetRowName(r2, n1);
  }
}

void TDataTable::SwapColHeaders(int32_t c1, int32_t c2, bool NamesFirst) {
  const TDTNameStr n1 = GetColName(c1), n2 = GetColName(c2);
  const int32_t a1 = GetColAttrib(c1), a2 = GetColAttrib(c2);
  if (NamesFirst) {
    SetColName(c1, n2);
    SetColName(c2, n1);
  }
  SetColAttrib(c1, a2);
  SetColAttrib(c2, a1);
  // The scale and all 150 identifier slots, also those a non-nominal column keeps hidden.
  std::swap(VType(c1), VType(c2));
  if (!NamesFirst) {
    SetColName(c1, n2);
    SetColName(c2, n1);
  }
}

void TDataTable::SwapRowCells(int32_t r1, int32_t r2, int32_t LowCol, int32_t HighCol, bool Values) {
  for (int32_t c = LowCol; c <= HighCol; ++c) {
    if (Values) {
      const double v = RawVal(c, r1);
      RawSet(c, r1, RawVal(c, r2));
      RawSet(c, r2, v);
    }
    const uint8_t s1 = GetCellState(c, r1), s2 = GetCellState(c, r2);
    SetCellState(c, r1, s2);
    SetCellState(c, r2, s1);
  }
}

void TDataTable::SwapColCells(int32_t c1, int32_t c2, int32_t LowRow, int32_t HighRow, bool Values) {
  for (int32_t r = LowRow; r <= HighRow; ++r) {
    if (Values) {
      const double v = RawVal(c1, r);
      RawSet(c1, r, RawVal(c2, r));
      RawSet(c2, r, v);
    }
    const uint8_t s1 = GetCellState(c1, r), s2 = GetCellState(c2, r);
    SetCellState(c1, r, s2);
    SetCellState(c2, r, s1);
  }
}

// The exchanges and mirrors move names, attributes and cell states through their setters,
// whose events fire as the elements move; the matrix's change notification stays detached
// while the values move.  The five change events follow once at the end.
namespace {
void FireExchangeEvents(TDataTable* t) {
  t->ChangedData();
  t->ChangedCellStates();
  t->ChangedAttrib();
  t->ChangedNames();
  t->ChangedSetup();
}
}  // namespace

void TDataTable::ExchangeRows(int32_t r1, int32_t r2) {
  if (r1 < 1 || r1 > FNrOfRows || r2 < 1 || r2 > FNrOfRows)
    throw EQYRDataTableError(CompName() + "row index out of range (" + IntToStr(r1) + ", " + IntToStr(r2) +
                             "; 1.." + IntToStr(FNrOfRows) + ")");
  {
    const TMatrixEdit quietMatrix(*this);
    if (r1 != r2) {
      NumericData->ExchangeRows(r1, r2);
      SwapRowHeaders(r1, r2, false);
      SwapRowCells(r1, r2, 1, FNrOfCols, false);
    }
  }
  FireExchangeEvents(this);
}

void TDataTable::ExchangeColumns(int32_t c1, int32_t c2) {
  if (c1 < 1 || c1 > FNrOfCols || c2 < 1 || c2 > FNrOfCols)
    throw EQYRDataTableError(CompName() + "column index out of range (" + IntToStr(c1) + ", " + IntToStr(c2) +
                             "; 1.." + IntToStr(FNrOfCols) + ")");
  {
    const TMatrixEdit quietMatrix(*this);
    if (c1 != c2) {
      NumericData->ExchangeColumns(c1, c2);
      SwapColHeaders(c1, c2, false);
      SwapColCells(c1, c2, 1, FNrOfRows, false);
    }
  }
  FireExchangeEvents(this);
}

void TDataTable::MirrorRows() {
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t lo = 1, hi = FNrOfRows; lo < hi; ++lo, --hi) {
      NumericData->ExchangeRows(lo, hi);
      SwapRowHeaders(lo, hi, false);
      SwapRowCells(lo, hi, 1, FNrOfCols, false);
    }
  }
  FireExchangeEvents(this);
}

void TDataTable::MirrorColumns() {
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t lo = 1, hi = FNrOfCols; lo < hi; ++lo, --hi) {
      NumericData->ExchangeColumns(lo, hi);
      SwapColHeaders(lo, hi, false);
      SwapColCells(lo, hi, 1, FNrOfRows, false);
    }
  }
  FireExchangeEvents(this);
}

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

void TDataTable::Clear() {
  ClearHeaders();
  std::fill(FCState.begin(), FCState.end(), 0);
  NumericData->Fill(0.0);
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
  ChangedSetup();
}

// ---------------------------------------------------------------- copying

void TDataTable::CopyContentsFrom(const TDataTable* ExtTab) {
  if (!ExtTab || ExtTab == this) return;
  const int32_t oc = FNrOfCols, orr = FNrOfRows;
  {
    const TQuietTable quiet(*this);
    const TMatrixEdit quietMatrix(*this);
    Resize(ExtTab->NrOfColumns(), ExtTab->NrOfRows());
    FComment = ExtTab->Comment();
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      SetColName(c, ExtTab->GetColName(c));
      SetColAttrib(c, ExtTab->GetColAttrib(c));
      SetMScaleType(c, ExtTab->GetMScaleType(c));
      for (int32_t k = 1; k <= MaxNominalIDs; ++k) SetNominalID(c, k, ExtTab->GetNominalID(c, k));
      for (int32_t r = 1; r <= FNrOfRows; ++r) RawSet(c, r, ExtTab->RawVal(c, r));
    }
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      SetRowName(r, ExtTab->GetRowName(r));
      SetRowAttrib(r, ExtTab->GetRowAttrib(r));
    }
    FCState = ExtTab->FCState;
  }
  ChangedData();
  ChangedCellStates();
  ChangedSetup();
  ChangedNames();
  ChangedAttrib();
  Resized(oc, orr);
}

bool TDataTable::CopyCellStatesFrom(const TDataTable* ExtTab) {
  if (!ExtTab || ExtTab->NrOfColumns() != FNrOfCols || ExtTab->NrOfRows() != FNrOfRows) return false;
  if (ExtTab != this) FCState = ExtTab->FCState;
  ChangedCellStates();
  return true;
}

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
  {
    const TQuietTable quiet(*this);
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
    for (int64_t c = SourceColLo; c <= SourceColHi; ++c)
      for (int64_t r = SourceRowLo; r <= SourceRowHi; ++r, ++i) {
        const int64_t tc = c + DestCol - SourceColLo, tr = r + DestRow - SourceRowLo;
        if (tc < 1 || tc > FNrOfCols || tr < 1 || tr > FNrOfRows) continue;
        RawSet(static_cast<int32_t>(tc), static_cast<int32_t>(tr), buf[i].v);
        FCState[CellIx(static_cast<int32_t>(tc), static_cast<int32_t>(tr))] = buf[i].s;
      }
  }
  ChangedData();
  ChangedCellStates();
}

// ---------------------------------------------------------------- sorting

void TDataTable::SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow, bool IncludeHeaders) {
  FSortIncludeHd = IncludeHeaders;
  if (SortRowIx < 1 || SortRowIx > FNrOfRows || FNrOfCols < 1) return;
  NumericData->SortCols(SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  if (IncludeHeaders) {
    ChangedNames();
    ChangedAttrib();
  }
}

void TDataTable::SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                          int32_t HighRow, bool IncludeHeaders) {
  FSortIncludeHd = IncludeHeaders;
  if (SortColIx < 1 || SortColIx > FNrOfCols || FNrOfRows < 1) return;
  NumericData->SortRows(SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  if (IncludeHeaders) {
    ChangedNames();
    ChangedAttrib();
  }
}

// Headers (with FSortIncludeHd) and cell states move through their setters, so their events
// fire before the exchange is passed on.
void TDataTable::ExchangeDuringSort(TObject*, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                                    int32_t last) {
  if (ExchgWhat == 1) {
    if (index1 >= 1 && index1 <= FNrOfCols && index2 >= 1 && index2 <= FNrOfCols) {
      if (FSortIncludeHd) SwapColHeaders(index1, index2, false);
      SwapColCells(index1, index2, std::max(first, 1), std::min(last, FNrOfRows), false);
    }
  } else {
    if (index1 >= 1 && index1 <= FNrOfRows && index2 >= 1 && index2 <= FNrOfRows) {
      if (FSortIncludeHd) SwapRowHeaders(index1, index2, false);
      SwapRowCells(index1, index2, std::max(first, 1), std::min(last, FNrOfCols), false);
    }
  }
  SortExchanged(ExchgWhat, index1, index2, first, last);
}

namespace {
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
  const TIntArray& att = Rows ? FRowAtt : FColAtt;
  const std::vector<TDTNameStr>& names = Rows ? FRowName : FColName;
  {
    const TMatrixEdit quietMatrix(*this);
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
        if (Ascending ? cmp <= 0 : cmp >= 0) continue;
        if (Rows) {
          SwapRowHeaders(i, j, true);
          SwapRowCells(i, j, XLo, XHi, true);
        } else {
          SwapColHeaders(i, j, true);
          SwapColCells(i, j, XLo, XHi, true);
        }
        exchanged = true;
        SortExchanged(Rows ? 2 : 1, i, j, XLo, XHi);
      }
    } while (gap > 1 || exchanged);
  }
  ChangedData();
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
  int32_t n = 0;
  {
    const TMatrixEdit quietMatrix(*this);
    for (int32_t c = 1; c <= FNrOfCols; ++c)
      for (int32_t r = 1; r <= FNrOfRows; ++r)
        if (FCState[CellIx(c, r)] & StateMask) {
          RawSet(c, r, Value);
          ++n;
        }
  }
  if (n > 0) ChangedData();
  return n;
}

void TDataTable::Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers) {
  const int32_t m = FNrOfCols, n = FNrOfRows;
  const int64_t total = static_cast<int64_t>(m) * n;
  if (total > INT32_MAX) throw EQYRDataTableError(CompName() + "table too large to serialize");
  {
    const TMatrixEdit quietMatrix(*this);
    const TChangeMute muteChange(*this);
    const TMScaleType level = FindHighestMLevel(0, 0);
    TDataTable src(nullptr);
    src.CopyContentsFrom(this);
    // Raw states of the source: CopyContentsFrom copies them all.
    int32_t q = ColHeadsAsVar ? 2 : 1;
    if (IncludeColRowNumbers) q += 2;
    Resize(q, static_cast<int32_t>(total));
    if (ColHeadsAsVar) {
      ClearNominalIDs(1);
      // Column 1 holds the source column number; the first 150 columns get identifiers.
      for (int32_t c = 1; c <= std::min(m, MaxNominalIDs); ++c)
        AddNominalID(1, CutChars(IntToStr(c) + ":" + src.GetColName(c), NominalIDLength));
      SetMScaleType(1, TMScaleType::stNominal);
      SetColName(1, "(column)");
    }
    if (IncludeColRowNumbers) {
      SetColName(q - 2, "(col. index)");
      SetColName(q - 1, "(row index)");
    }
    SetColName(q, "(data)");
    SetMScaleType(q, level);
    for (int32_t c = 1; c <= m; ++c)
      for (int32_t r = 1; r <= n; ++r) {
        const int32_t t = (c - 1) * n + r;
        if (ColHeadsAsVar) RawSet(1, t, c);
        if (IncludeColRowNumbers) {
          RawSet(q - 2, t, c);
          RawSet(q - 1, t, r);
        }
        RawSet(q, t, src.GetElem(c, r));
        SetRowName(t, src.GetRowName(r));
        SetRowAttrib(t, src.GetRowAttrib(r));
        SetCellState(q, t, src.GetCellState(c, r));
      }
  }
  ChangedData();
}

}  // namespace qyr
