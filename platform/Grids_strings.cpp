// The string grid: a text and an object per cell, kept only for the rows that hold
// something, and its columns and rows as string lists.
#include <algorithm>

#include "platform/Grids.h"

namespace qyr {

// ---------------------------------------------------------------- TStringGridStrings

int32_t TStringGridStrings::Count() const { return FIsCol ? FGrid->RowCount() : FGrid->ColCount(); }

// Cells are read through FIsCol: a column list (FIsCol true) keeps column FIndex fixed and indexes
// rows, and a row list keeps row FIndex fixed and indexes columns. For example, Cols(2)->Get(5)
// reads Cells(2, 5).
std::string TStringGridStrings::Get(int32_t Index) const {
  // Count() is asked for again on each call, so the bound follows the grid's current size rather
  // than its size when the list was made.
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FIsCol ? FGrid->Cells(FIndex, Index) : FGrid->Cells(Index, FIndex);
}

void TStringGridStrings::Put(int32_t Index, const std::string& S) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  if (FIsCol) FGrid->SetCells(FIndex, Index, S);
  else FGrid->SetCells(Index, FIndex, S);
}

TObject* TStringGridStrings::GetObject(int32_t Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FIsCol ? FGrid->Objects(FIndex, Index) : FGrid->Objects(Index, FIndex);
}

void TStringGridStrings::PutObject(int32_t Index, TObject* AObject) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  if (FIsCol) FGrid->SetObjects(FIndex, Index, AObject);
  else FGrid->SetObjects(Index, FIndex, AObject);
}

// The length of a list is the grid's column or row count, so it cannot grow or shrink here; Insert
// and Delete always throw.
void TStringGridStrings::Insert(int32_t, const std::string&) {
  throw EInvalidGridOperation("Cannot insert or delete rows from grid");
}

void TStringGridStrings::Delete(int32_t) { throw EInvalidGridOperation("Cannot insert or delete rows from grid"); }

// Emptying each cell in place leaves the count as it is; cells with no storage stay that way
// because SetCells and SetObjects return early on empty values.
void TStringGridStrings::Clear() {
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    Put(i, std::string());
    PutObject(i, nullptr);
  }
}

// Fills the first slot whose text is empty (its object is not checked) and returns its index, or
// -1 when every slot holds text. For texts "a", "", "b", Add("x") writes to slot 1.
int32_t TStringGridStrings::Add(const std::string& S) {
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (Get(i).empty()) {
      Put(i, S);
      return i;
    }
  return -1;
}

// Copies text and object for min(own count, source count) slots: extra source lines are dropped,
// and own slots past the source keep their old contents. Anything that is not a TStrings goes to
// the base Assign.
void TStringGridStrings::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TStrings*>(Source)) {
    int32_t n = std::min(Count(), s->Count());
    for (int32_t i = 0; i < n; ++i) {
      Put(i, s->Get(i));
      PutObject(i, s->GetObject(i));
    }
    return;
  }
  TStrings::Assign(Source);
}

// ---------------------------------------------------------------- TStringGrid

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

TStringGrid::~TStringGrid() = default;

// Only the setters call this; the getters go through Find, so reading outside the grid gives an
// empty text and a null object instead of throwing.
void TStringGrid::CheckCell(int32_t ACol, int32_t ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    throw EInvalidGridOperation("Grid index out of range");
}

// FData maps a row number to that row's cells, and a row's vector may be shorter than ColCount. A
// missing row or a column past the vector's end gives null, which callers treat as empty text and
// no object.
const TStringGrid::Cell* TStringGrid::Find(int32_t ACol, int32_t ARow) const {
  auto it = FData.find(ARow);
  if (it == FData.end() || ACol < 0 || ACol >= static_cast<int32_t>(it->second.size())) return nullptr;
  return &it->second[static_cast<size_t>(ACol)];
}

// Creates the row entry if needed and pads the vector with default cells up to ACol + 1. Growing
// the vector may move it, so a Cell pointer taken earlier from Find on this row must not be used
// afterwards.
TStringGrid::Cell& TStringGrid::Ensure(int32_t ACol, int32_t ARow) {
  std::vector<Cell>& row = FData[ARow];
  if (static_cast<int32_t>(row.size()) <= ACol) row.resize(static_cast<size_t>(ACol) + 1);
  return row[static_cast<size_t>(ACol)];
}

std::string TStringGrid::Cells(int32_t ACol, int32_t ARow) const {
  const Cell* c = Find(ACol, ARow);
  return c ? c->Text : std::string();
}

void TStringGrid::SetCells(int32_t ACol, int32_t ARow, const std::string& Value) {
  CheckCell(ACol, ARow);
  const Cell* c = Find(ACol, ARow);
  // Writing empty text to a cell with no storage does nothing, so rows are created only for
  // content. Once stored, a cell stays stored even if its text is set back to empty.
  if (!c && Value.empty()) return;
  Ensure(ACol, ARow).Text = Value;
  // Only text changes repaint the cell; SetObjects does not invalidate because objects are not
  // drawn.
  InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int32_t ACol, int32_t ARow) const {
  const Cell* c = Find(ACol, ARow);
  return c ? c->Object : nullptr;
}

void TStringGrid::SetObjects(int32_t ACol, int32_t ARow, TObject* Value) {
  CheckCell(ACol, ARow);
  if (!Find(ACol, ARow) && !Value) return;
  Ensure(ACol, ARow).Object = Value;
}

// Each column list is made on first use and kept in FColLists, so repeated calls return the same
// pointer. The list holds only an index and reads the grid's cells on every access.
TStrings* TStringGrid::Cols(int32_t Index) {
  if (Index < 0 || Index >= ColCount()) throw EInvalidGridOperation("Grid index out of range");
  auto& p = FColLists[Index];
  if (!p) p = std::make_unique<TStringGridStrings>(this, Index, true);
  return p.get();
}

TStrings* TStringGrid::Rows(int32_t Index) {
  if (Index < 0 || Index >= RowCount()) throw EInvalidGridOperation("Grid index out of range");
  auto& p = FRowLists[Index];
  if (!p) p = std::make_unique<TStringGridStrings>(this, Index, false);
  return p.get();
}

// Copies the source into the existing line list through Assign, with its truncation rules; the
// grid never keeps Value itself.
void TStringGrid::SetCols(int32_t Index, const TStrings* Value) { Cols(Index)->Assign(Value); }
void TStringGrid::SetRows(int32_t Index, const TStrings* Value) { Rows(Index)->Assign(Value); }

void TStringGrid::DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) {
  // With default drawing, the cell's text is drawn 2 pixels in from the top-left corner and
  // clipped to ARect; the base DrawCell runs afterwards in either case.
  if (DefaultDrawing()) {
    const Cell* c = Find(ACol, ARow);
    Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, c ? c->Text : std::string());
  }
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

std::string TStringGrid::GetEditText(int32_t ACol, int32_t ARow) {
  // The stored text is passed to OnGetEditText, and whatever v holds afterwards is returned; the
  // event's result is ignored.
  std::string v = Cells(ACol, ARow);
  (void)RaiseEvent(this, OnGetEditText, this, ACol, ARow, v);
  return v;
}

void TStringGrid::SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
  // Text that is unchanged is not written, so an edit that changes nothing neither stores a cell
  // nor repaints.
  if (Value != Cells(ACol, ARow)) SetCells(ACol, ARow, Value);
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

void TStringGrid::ColumnMoved(int32_t FromIndex, int32_t ToIndex) {
  // Rotates every stored row so the cell at FromIndex lands at ToIndex and the cells between shift
  // one step toward FromIndex. With From 1, To 3, a row a b c d becomes a c d b.
  size_t need = static_cast<size_t>(std::max(FromIndex, ToIndex)) + 1;
  for (auto& [row, cells] : FData) {
    // A row that ends at or before the lower index holds only empty cells in the moved range, so
    // it is left alone; shorter rows are padded so that both indexes exist.
    if (cells.size() <= static_cast<size_t>(std::min(FromIndex, ToIndex))) continue;
    if (cells.size() < need) cells.resize(need);
    Cell x = std::move(cells[static_cast<size_t>(FromIndex)]);
    if (FromIndex < ToIndex)
      std::move(cells.begin() + FromIndex + 1, cells.begin() + ToIndex + 1, cells.begin() + FromIndex);
    else
      std::move_backward(cells.begin() + ToIndex, cells.begin() + FromIndex, cells.begin() + FromIndex + 1);
    cells[static_cast<size_t>(ToIndex)] = std::move(x);
  }
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

// Every stored row from lo to hi is given a new key; rows outside that range keep theirs.
void TStringGrid::RowMoved(int32_t FromIndex, int32_t ToIndex) {
  // Re-key the stored rows between the two positions.
  std::unordered_map<int32_t, std::vector<Cell>> moved;
  int32_t lo = std::min(FromIndex, ToIndex), hi = std::max(FromIndex, ToIndex);
  for (auto it = FData.begin(); it != FData.end();) {
    int32_t r = it->first;
    if (r < lo || r > hi) {
      ++it;
      continue;
    }
    // Row FromIndex becomes ToIndex, and the rows between shift one step toward FromIndex. With
    // From 2, To 5: 2→5, 3→2, 4→3, 5→4.
    int32_t to = r == FromIndex ? ToIndex : (FromIndex < ToIndex ? r - 1 : r + 1);
    // Moved rows are gathered apart from FData, so a new key cannot clash with an entry the loop
    // has not reached yet; erase returns the next iterator, so the loop stays valid.
    moved.emplace(to, std::move(it->second));
    it = FData.erase(it);
  }
  for (auto& [r, cells] : moved) FData.emplace(r, std::move(cells));
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::SizeChanged(int32_t OldColCount, int32_t OldRowCount) {
  if (RowCount() < OldRowCount)
    for (auto it = FData.begin(); it != FData.end();) it = it->first >= RowCount() ? FData.erase(it) : std::next(it);
  if (ColCount() < OldColCount)
    for (auto& [r, cells] : FData)
      if (static_cast<int32_t>(cells.size()) > ColCount()) cells.resize(static_cast<size_t>(ColCount()));
  TDrawGrid::SizeChanged(OldColCount, OldRowCount);
}

}  // namespace qyr
