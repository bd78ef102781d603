/*
 * Shows a data table in a grid and edits it. Column 0 holds the row names and row 0 the column
 * names; when attributes are shown, one more fixed column and row hold them (FColOffset and
 * FRowOffset become 1), so table cell (c, r) sits at grid cell (c + FColOffset, r + FRowOffset).
 * The editor either owns its table or shows an external one. It watches the table's change and
 * notice events, refits the grid and the per-column decimals (FDecP) on resizes, and raises its
 * own events after repainting. Commands that change the table go through EditTable, which mutes
 * the table's change events and announces one change at the end. Because handlers may free the
 * editor or the table, each step that can raise a handler is followed by a TAlive check.
 */
#include "gui/QYR_ntabed.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "base/QYR_guards.h"
#include "base/QYR_stringl.h"
#include "math/QYR_math1.h"
#include "math/QYR_matrix.h"
#include "platform/NumberText.h"

namespace qyr {

namespace {

constexpr int8_t kDefaultDecimals = 3;

// Decimals are kept within -1..10, so -5 becomes -1 and 12 becomes 10.
int8_t ClampDec(int32_t Dp) { return static_cast<int8_t>(Dp < 0 ? -1 : (Dp > 10 ? 10 : Dp)); }

// A rounded value as an integer; NaN and values beyond the integer range give a value
// outside every identifier slot.
int64_t RoundToInt(double v) {
  // INT32_MIN lies below 1, so callers treat it as no identifier and print the raw value instead;
  // the ±1e15 bound keeps the cast to int64 in range.
  if (!std::isfinite(v) || v > 1e15 || v < -1e15) return INT32_MIN;
  return static_cast<int64_t>(std::nearbyint(v));
}

}  // namespace

// ---------------------------------------------------------------- construction

TNTabEd::TNTabEd(TComponent* AOwner) : TCustomGrid(AOwner) {
  // Painting is held off while the grid is set up and released at the end of the constructor.
  FInternSuppPaint = true;
  // Two fixed columns, the row names plus column 1, which takes the attribute column width.
  SetFixedCols(2);
  TCustomGrid::SetColWidths(0, 80);
  TCustomGrid::SetColWidths(1, FClassColWidth);
  FColPickList = std::make_unique<TStringList>();
  FDataCopy = std::make_unique<TDataTable>(nullptr);
  auto own = std::make_unique<TDataTable>(nullptr);
  // The owned table starts with as many columns and rows as the grid has non-fixed ones, so the
  // grid and the table agree before the hooks are set.
  own->Resize(ColCount() - 2, RowCount() - 1);
  try {
    // One decimals entry per column, 3 each.
    FDecP.assign(static_cast<std::size_t>(own->NrOfColumns()), kDefaultDecimals);
  } catch (const std::bad_alloc&) {
    throw EQYRNTabedError("Component \"" + Name() + "\": failed to initialize table editor (out of memory)");
  }
  // From here on Data is a raw pointer; the destructor and AssignAnotherDataMatrix delete it only
  // while FExtMatAssigned is false.
  Data = own.release();
  HookTable(Data);
  Data->NumericData->Fill(0);
  // The name edit and the comment memo belong to the editor and stay hidden until used.
  FNameEd = new TEdit(this);
  FNameEd->SetVisible(false);
  FNameEd->SetParent(this);
  FNameEd->OnKeyPress = [this](TObject* s, char& k) { NameEdKeyPress(s, k); };
  FCommentMM = new TMemo(this);
  FCommentMM->SetVisible(false);
  FCommentMM->SetParent(this);
  FCommentMM->OnKeyPress = [this](TObject* s, char& k) { CommentMemoKeyPress(s, k); };
  BuildMenus();
  SetColor(FColorBkgnd);
  SetFixedColor(FColorFixed);
  FInternSuppPaint = false;
}

TNTabEd::~TNTabEd() {
  // FDestroying makes Notification drop a removed table without building a replacement.
  FDestroying = true;
  *FAlive = false;
  if (Data) {
    // Unhooking first means no later change of the table reaches this editor.
    UnhookTable(Data);
    // An external table is only unsubscribed from; only an owned table is deleted.
    if (FExtMatAssigned)
      Data->RemoveFreeNotification(this);
    else
      delete Data;
    Data = nullptr;
  }
}

void TNTabEd::HookTable(TDataTable* T) {
  // Both watchers are keyed by this editor, which is how UnhookTable removes them.
  T->ChangeWatchers.Watch(this, [this](TObject* s) { DataHasChanged(s); });
  T->NoticeWatchers.Watch(this, [this](TObject* s, const TDataTableNotice& n) { TableNotice(s, n); });
}

void TNTabEd::UnhookTable(TDataTable* T) {
  T->ChangeWatchers.Unwatch(this);
  T->NoticeWatchers.Unwatch(this);
}

void TNTabEd::TableNotice(TObject* Sender, const TDataTableNotice& N) {
  // Notice kinds not listed here are ignored.
  switch (N.Kind) {
    case TDataTableNoticeKind::dtnSetup: SetupHasChanged(Sender); break;
    case TDataTableNoticeKind::dtnResize:
      DataHasBeenResized(Sender, N.OldColumns, N.OldRows, N.NewColumns, N.NewRows);
      break;
    case TDataTableNoticeKind::dtnSortExchange:
      ExchangeDuringSort(Sender, N.ExchgWhat, N.Index1, N.Index2, N.First, N.Last);
      break;
    case TDataTableNoticeKind::dtnPercentDone: NTPercDone(Sender, N.PercentDone); break;
    default: break;
  }
}

// A 1 by 1 owned table, used when an external table goes away.
void TNTabEd::MakeOwnTable() {
  auto own = std::make_unique<TDataTable>(nullptr);
  own->Resize(1, 1);
  Data = own.release();
  FExtMatAssigned = false;
  HookTable(Data);
}

void TNTabEd::AssignAnotherDataMatrix(TDataTable* NewDTab) {
  // Null and the table already shown are ignored.
  if (!NewDTab || NewDTab == Data) return;
  const TAlive alive(this);
  // The editor's text goes to the table it came from first.
  HideEditor();
  // The editor's commit may run handlers that free the editor or make NewDTab the current table,
  // so both are checked again.
  if (alive.Gone() || NewDTab == Data) return;
  UnhookTable(Data);
  // The old table is released by the same rule as in the destructor.
  if (FExtMatAssigned)
    Data->RemoveFreeNotification(this);
  else
    delete Data;
  Data = NewDTab;
  FExtMatAssigned = true;
  // Registering for a free notification lets Notification learn when the external table is
  // destroyed.
  Data->FreeNotification(this);
  HookTable(Data);
  {
    // Painting stays held off during the refit; THold restores the flag at the end of the block,
    // but only if the editor still exists.
    const THold rebuild(this, FInternSuppPaint, true);
    // With the decimals cleared and an old count of 0, every column of the new table starts at 3.
    FDecP.clear();
    // A false return means a handler freed the editor during the refit.
    if (!FitGridToTable(0, Data->NrOfColumns(), kDefaultDecimals)) return;
  }
  // The repaint comes before ChangedSetup because that event's handler may free the editor.
  PaintNow();
  ChangedSetup();
}

void TNTabEd::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGrid::Notification(AComponent, Operation);
  // Only the removal of the external table matters here; the base grid handles every other
  // notification.
  if (Operation == TOperation::opRemove && FExtMatAssigned && AComponent == Data) {
    // The attached table is going away, and its watchers with it: drop it and go on with
    // a table of our own.
    Data = nullptr;
    FExtMatAssigned = false;
    // During destruction no replacement table is needed.
    if (FDestroying) return;
    {
      const THold rebuild(this, FInternSuppPaint, true);
      FDecP.clear();
      MakeOwnTable();
      if (!FitGridToTable(0, Data->NrOfColumns(), kDefaultDecimals)) return;
    }
    PaintNow();
    ChangedSetup();
  }
}

// ---------------------------------------------------------------- table handlers

// The editor repaints first and tells the program last: its handler may free the editor.
void TNTabEd::DataHasChanged(TObject*) {
  PaintNow();
  ChangedData();
}

void TNTabEd::SetupHasChanged(TObject*) {
  PaintNow();
  ChangedSetup();
}

void TNTabEd::NTPercDone(TObject*, int32_t PercentDone) { (void)RaiseEvent(this, OnPercentDone, this, PercentDone); }

void TNTabEd::DataHasBeenResized(TObject*, int32_t OldColumns, int32_t, int32_t NewColumns, int32_t) {
  // New columns take the decimals of the last old column, so a table grown from 4 to 6 columns
  // gives columns 5 and 6 the decimals of column 4.
  if (FitGridToTable(OldColumns, NewColumns, DecOfCol(OldColumns))) PaintNow();
}

void TNTabEd::ExchangeDuringSort(TObject*, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t, int32_t) {
  // Only exchanges of kind 1, whose indices are used here as column numbers, move the decimals,
  // and only during a sort that includes the headings.
  if (ExchgWhat != 1 || !FSortIncludeHd) return;
  const auto n = static_cast<int32_t>(FDecP.size());
  // Indices outside 1..FDecP.size() are ignored, so the swap never indexes past the list.
  if (index1 >= 1 && index1 <= n && index2 >= 1 && index2 <= n)
    std::swap(FDecP[static_cast<std::size_t>(index1 - 1)], FDecP[static_cast<std::size_t>(index2 - 1)]);
}

void TNTabEd::FontHasChanged(TObject*) {
  // The canvas takes the new font so that text measurements match it.
  Canvas()->Font()->Assign(Font());
  PaintNow();
}

void TNTabEd::FontChanged() {
  TCustomGrid::FontChanged();
  FontHasChanged(this);
}

// The decimals of column c, or of the last stored column when c lies beyond them; new
// columns of a table that had none take 3.
int8_t TNTabEd::DecOfCol(int32_t c) const {
  // An empty list, or a column before 1, gives the default 3.
  if (FDecP.empty() || c < 1) return kDefaultDecimals;
  // Beyond the stored columns the last stored value is reused, so with decimals {2, 4} column 5
  // gives 4.
  if (c > static_cast<int32_t>(FDecP.size())) return FDecP.back();
  return FDecP[static_cast<std::size_t>(c - 1)];
}

void TNTabEd::ResizeDecimals(int32_t NewCols, int32_t FirstNew, int8_t d) {
  try {
    // Existing entries up to NewCols are kept, and shrinking drops the tail.
    FDecP.resize(static_cast<std::size_t>(std::max(NewCols, 0)), d);
  } catch (const std::bad_alloc&) {
    throw EQYRNTabedError("Component \"" + Name() + "\": not enough memory on heap");
  }
  // Columns from FirstNew on are overwritten with d even when resize kept them; for example,
  // NewCols 5 with FirstNew 4 sets columns 4 and 5.
  for (int32_t c = std::max(FirstNew, 1); c <= NewCols; ++c) FDecP[static_cast<std::size_t>(c - 1)] = d;
}

bool TNTabEd::FitGridToTable(int32_t OldCols, int32_t NewCols, int8_t d) {
  // Resizing the grid puts away the cell editor, whose text goes to the table first: its
  // handlers may free the editor.
  const TAlive alive(this);
  // New grid columns copy the width of the current last column.
  const int32_t w = TCustomGrid::ColWidths(ColCount() - 1);
  const int32_t oldCount = ColCount();
  // The grid holds the row-name column, the optional attribute column and the data columns, so 6
  // data columns with attributes shown give 8 grid columns.
  SetColCount(NewCols + FColOffset + 1);
  if (alive.Gone()) return false;
  // Only the columns this resize adds get the width, and never the fixed ones.
  for (int32_t g = std::max(oldCount, FColOffset + 1); g < ColCount(); ++g) TCustomGrid::SetColWidths(g, w);
  SetRowCount(Data->NrOfRows() + FRowOffset + 1);
  if (alive.Gone()) return false;
  // The decimals are fitted last, once both grid resizes have survived their handlers.
  ResizeDecimals(NewCols, OldCols + 1, d);
  return true;
}

// ---------------------------------------------------------------- notifications

bool TNTabEd::ChangedData() { return Suppressed() || RaiseEvent(this, OnChange, this); }
// Like ChangedData: true when suppressed (no event is raised) or when the handler left the editor
// alive; false tells the caller to touch nothing more.
bool TNTabEd::ChangedHeading() { return Suppressed() || RaiseEvent(this, OnHeadingChanged, this); }
bool TNTabEd::ChangedAttrib() { return Suppressed() || RaiseEvent(this, OnAttributeChanged, this); }
bool TNTabEd::ChangedLayout() { return Suppressed() || RaiseEvent(this, OnLayoutChanged, this); }
bool TNTabEd::ChangedCellStates() { return Suppressed() || RaiseEvent(this, OnCellStateChanged, this); }
bool TNTabEd::ChangedSelection() { return Suppressed() || RaiseEvent(this, OnSelectionChanged, this); }
bool TNTabEd::ChangedSetup() { return Suppressed() || RaiseEvent(this, OnChangeSetup, this); }

void TNTabEd::BeforeRenderCell(TObject* Sender, int32_t colix, int32_t rowix, std::string& Text, TColor& ColorText,
                               TColor& ColorBakg, TFontStyles& FontStyles) {
  (void)RaiseEvent(this, OnBeforeRenderCell, Sender, colix, rowix, Text, ColorText, ColorBakg, FontStyles);
}

void TNTabEd::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  // Ending the suppression repaints at once, so changes made while suppressed show up.
  if (!Value) PaintNow();
}

void TNTabEd::PaintNow() {
  // While suppressed nothing is invalidated; SetSuppressPaint(false) catches up.
  if (!Suppressed()) Invalidate();
}

// Sets the flag for the lifetime of the THold and remembers the old value.
TNTabEd::THold::THold(const TNTabEd* Editor, bool& Flag, bool Value) : FAlive(Editor), FFlag(Flag), FOld(Flag) {
  Flag = Value;
}

TNTabEd::THold::~THold() {
  // The flag is a member of the editor, so it is restored only while the editor exists.
  if (!FAlive.Gone()) FFlag = FOld;
}

// Runs Work with the table's change events muted and the editor's painting held off, then has the
// table announce one change. Work returns whether anything changed. Exceptions from Work or from
// the announcement are held and rethrown after the table is unmuted. The result is false when the
// editor is gone.
bool TNTabEd::EditTable(const std::function<bool()>& Work) {
  const TAlive alive(this);
  // The table is captured first because Work or its handlers may replace or free Data.
  TDataTable* const table = Data;
  const TAlive tableAlive(table);
  THandlerErrors errors;
  bool changed = true;
  {
    const THold hold(this, FInternSuppPaint, true);
    table->MuteChanges();
    errors.Call([&] { changed = Work(); });
    // The table may have been freed inside Work; only a live table is unmuted.
    if (!tableAlive.Gone()) table->UnmuteChanges();
  }
  if (alive.Gone()) {
    errors.Rethrow();
    // With the editor gone, only the held exception is left to report.
    return false;
  }
  // The table tells everyone once, this editor too (which repaints and raises OnChange).
  if (changed && !tableAlive.Gone()) errors.Call([table] { table->ChangedData(); });
  // The repaint follows the table's announcement, whose handlers may free the editor.
  if (!alive.Gone()) PaintNow();
  errors.Rethrow();
  return !alive.Gone();
}

// ---------------------------------------------------------------- size

int32_t TNTabEd::GetNrCols() const { return Data ? Data->NrOfColumns() : 0; }
// Without a table, both sizes read 0.
int32_t TNTabEd::GetNrRows() const { return Data ? Data->NrOfRows() : 0; }

void TNTabEd::SetNrCols(int32_t Value) { Redimension(Value, GetNrRows()); }
void TNTabEd::SetNrRows(int32_t Value) { Redimension(GetNrCols(), Value); }

// The table's OnResize fits the grid and the decimals.
void TNTabEd::Redimension(int32_t NrCols, int32_t NrRows) {
  // The sizes are taken before the change so the resize can be told apart from a no-op.
  const int32_t oc = GetNrCols(), orr = GetNrRows();
  const TAlive alive(this);
  if (!EditTable([&] {
        Data->Resize(NrCols, NrRows);
        // A resize to the same size counts as no change, so nothing is announced; a freed editor
        // counts as changed, so the table still announces the change.
        return alive.Gone() || GetNrCols() != oc || GetNrRows() != orr;
      }))
    return;
  // The grid was already refitted by the table's resize notice during Data->Resize.
  ChangedSetup();
}

// The table commands below tell the table's change once, at the end (see EditTable); a
// handler of the table that frees the editor ends them at once.

void TNTabEd::InsertRow(int32_t ix) {
  // Accepts positions 1 to rows+1; other positions are ignored.
  if (ix < 1 || ix > GetNrRows() + 1) return;
  EditTable([&] {
    Data->InsertRow(ix);
    return true;
  });
}

void TNTabEd::InsertColumn(int32_t ix) {
  if (ix < 1 || ix > GetNrCols() + 1) return;
  // The decimals move with the columns while the editor and the table it showed live.
  const TAlive alive(this), shown(Data);
  EditTable([&] {
    // The new column takes the decimals of the one it is inserted before.
    const int8_t d = DecOfCol(ix);
    Data->InsertColumn(ix);
    // When the resize notice has grown FDecP to the new column count, the appended entry is
    // dropped and the saved value is inserted at ix, so {1, 2, 3} with ix = 2 becomes {1, 2, 2,
    // 3}.
    if (!alive.Gone() && !shown.Gone() && static_cast<int32_t>(FDecP.size()) == GetNrCols()) {
      FDecP.erase(FDecP.end() - 1);
      FDecP.insert(FDecP.begin() + (ix - 1), d);
    }
    return true;
  });
}

void TNTabEd::RemoveRow(int32_t ix) {
  // The table keeps at least one row; the range is checked again after HideEditor because its
  // commit may change the table.
  if (ix < 1 || ix > GetNrRows() || GetNrRows() < 2) return;
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone() || ix > GetNrRows() || GetNrRows() < 2) return;
  EditTable([&] {
    Data->RemoveRow(ix);
    return true;
  });
}

void TNTabEd::RemoveColumn(int32_t ix) {
  if (ix < 1 || ix > GetNrCols() || GetNrCols() < 2) return;
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone() || ix > GetNrCols() || GetNrCols() < 2) return;
  const TAlive shown(Data);
  EditTable([&] {
    // A copy is taken before the removal because the resize notice trims FDecP from the end:
    // removing column 1 from {1, 2, 3} gives {2, 3}, while the notice alone would leave {1, 2}.
    std::vector<int8_t> dec = FDecP;
    Data->RemoveColumn(ix);
    if (!alive.Gone() && !shown.Gone() && static_cast<int32_t>(dec.size()) >= ix) {
      dec.erase(dec.begin() + (ix - 1));
      // Pads with 3, or trims, to match the table's real column count.
      dec.resize(static_cast<std::size_t>(GetNrCols()), kDefaultDecimals);
      FDecP = dec;
    }
    return true;
  });
}

void TNTabEd::MirrorColumns() {
  EditTable([&] {
    Data->MirrorColumns();
    return true;
  });
}

void TNTabEd::MirrorRows() {
  EditTable([&] {
    Data->MirrorRows();
    return true;
  });
}

// The table's Clear names the columns "C-n" and the rows "R-n".
void TNTabEd::Clear() {
  const TAlive alive(this);
  EditTable([&] {
    Data->Clear();
    // Every column goes back to 3 decimals.
    if (!alive.Gone()) std::fill(FDecP.begin(), FDecP.end(), kDefaultDecimals);
    return true;
  });
}

// ---------------------------------------------------------------- cells

double TNTabEd::GetElem(int32_t ACol, int32_t ARow) const { return Data->GetElem(ACol, ARow); }

void TNTabEd::SetElem(int32_t ACol, int32_t ARow, double Value) { Data->SetElem(ACol, ARow, Value); }

uint8_t TNTabEd::GetCellState(int32_t ACol, int32_t ARow) const { return Data->GetCellState(ACol, ARow); }

void TNTabEd::SetCellState(int32_t ACol, int32_t ARow, uint8_t Value) {
  // Out-of-range cells and unchanged states do nothing and raise no events.
  if (ACol < 1 || ACol > GetNrCols() || ARow < 1 || ARow > GetNrRows()) return;
  if (Data->GetCellState(ACol, ARow) == Value) return;
  const TAlive alive(this);
  Data->SetCellState(ACol, ARow, Value);
  if (alive.Gone()) return;
  PaintNow();
  ChangedCellStates();
}

bool TNTabEd::GetIsNumber(int32_t ACol, int32_t ARow) const {
  // A cell counts as a number when neither the undefined bit nor the empty bit is set.
  return (GetCellState(ACol, ARow) & (csUndefined | csEmpty)) == 0;
}

bool TNTabEd::GetIsEmpty(int32_t ACol, int32_t ARow) const { return (GetCellState(ACol, ARow) & csEmpty) != 0; }

void TNTabEd::SetIsEmpty(int32_t ACol, int32_t ARow, bool Value) {
  if (GetIsEmpty(ACol, ARow) == Value) return;
  const TAlive alive(this);
  Data->SetIsEmpty(ACol, ARow, Value);
  if (alive.Gone()) return;
  PaintNow();
  ChangedCellStates();
}

bool TNTabEd::GetElemMarkedA(int32_t ACol, int32_t ARow) const { return (GetCellState(ACol, ARow) & csMarkA) != 0; }
bool TNTabEd::GetElemMarkedB(int32_t ACol, int32_t ARow) const { return (GetCellState(ACol, ARow) & csMarkB) != 0; }

void TNTabEd::SetElemMarkedA(int32_t ACol, int32_t ARow, bool Value) {
  RestateCells(ACol, ARow, ACol, ARow, [Value](uint8_t s) { return Value ? (s | csMarkA) : (s & ~csMarkA); });
}

void TNTabEd::SetElemMarkedB(int32_t ACol, int32_t ARow, bool Value) {
  RestateCells(ACol, ARow, ACol, ARow, [Value](uint8_t s) { return Value ? (s | csMarkB) : (s & ~csMarkB); });
}

bool TNTabEd::IfRowMarked(int32_t row) const {
  if (row < 1 || row > GetNrRows()) return false;
  uint8_t acc = 0;
  for (int32_t c = 1; c <= GetNrCols(); ++c) acc |= Data->GetCellState(c, row);
  // A row counts as marked when the OR of its cell states exceeds 63, that is, when any cell has a
  // bit from 64 upward set.
  return acc > 63;
}

bool TNTabEd::IfColumnMarked(int32_t col) const {
  if (col < 1 || col > GetNrCols()) return false;
  uint8_t acc = 0;
  for (int32_t r = 1; r <= GetNrRows(); ++r) acc |= Data->GetCellState(col, r);
  return acc > 63;
}

// Uses IfRowMarked's rule, one row at a time.
bool TNTabEd::IfAnyMarked() const {
  for (int32_t r = 1; r <= GetNrRows(); ++r)
    if (IfRowMarked(r)) return true;
  return false;
}

int32_t TNTabEd::NrOfMarkedDataA() const {
  int32_t n = 0;
  for (int32_t c = 1; c <= GetNrCols(); ++c)
    for (int32_t r = 1; r <= GetNrRows(); ++r)
      if (Data->GetCellState(c, r) & csMarkA) ++n;
  return n;
}

int32_t TNTabEd::NrOfMarkedDataB() const {
  int32_t n = 0;
  for (int32_t c = 1; c <= GetNrCols(); ++c)
    for (int32_t r = 1; r <= GetNrRows(); ++r)
      if (Data->GetCellState(c, r) & csMarkB) ++n;
  return n;
}

void TNTabEd::SetMarkBit(uint8_t Bit, bool Value, bool All) {
  // With All set, both mark bits are set or cleared and Bit is ignored, which is why
  // UnMarkAllElems passes 0.
  const uint8_t mask = All ? static_cast<uint8_t>(csMarkA | csMarkB) : Bit;
  RestateCells(1, 1, GetNrCols(), GetNrRows(), [=](uint8_t s) { return Value ? (s | mask) : (s & ~mask); });
}

// Every state goes through the table's setter (its cell state event for each that
// changes, which a handler may use to free the editor or the table).
void TNTabEd::RestateCells(int32_t c0, int32_t r0, int32_t c1, int32_t r1,
                           const std::function<uint8_t(uint8_t)>& New) {
  const TAlive alive(this);
  bool changed = false;
  {
    const THold hold(this, FInternSuppPaint, true);
    // The start corners are clamped to 1; the ends are clamped to the current size on each pass,
    // since a handler may shrink the table.
    c0 = std::max(c0, 1);
    r0 = std::max(r0, 1);
    for (int32_t c = c0; c <= std::min(c1, GetNrCols()); ++c)
      for (int32_t r = r0; r <= std::min(r1, GetNrRows()); ++r) {
        const uint8_t s = Data->GetCellState(c, r), n = New(s);
        // Unchanged cells are skipped, so their setter and its event never run.
        if (n == s) continue;
        changed = true;
        Data->SetCellState(c, r, n);
        // A freed editor ends the loop, and THold then leaves its flag alone.
        if (alive.Gone()) return;
      }
  }
  // Nothing changed, nothing to tell.
  if (!changed) return;
  PaintNow();
  ChangedCellStates();
}

void TNTabEd::UnMarkAllElems() { SetMarkBit(0, false, true); }
void TNTabEd::MarkAllElemsA() { SetMarkBit(csMarkA, true, false); }
void TNTabEd::MarkAllElemsB() { SetMarkBit(csMarkB, true, false); }

// Fills through NumericData directly; this editor raises no event of its own here.
void TNTabEd::Fill(double value) { Data->NumericData->Fill(value); }

int32_t TNTabEd::FillMarkedCells(double value, uint8_t Statemask) {
  int32_t n = 0;
  EditTable([&] {
    n = Data->FillMarkedCells(value, Statemask);
    // Zero filled cells counts as no change, so the table announces nothing.
    return n > 0;
  });
  return n;
}

void TNTabEd::InvertCellStates(uint8_t StateMask) {
  const TAlive alive(this);
  // The table applies the inversion; the editor repaints and raises its event only if it survived
  // the table's handlers.
  Data->InvertCellStates(StateMask);
  if (alive.Gone()) return;
  PaintNow();
  ChangedCellStates();
}

void TNTabEd::ExchangeMarkings() {
  const TAlive alive(this);
  Data->ExchangeMarkings();
  if (alive.Gone()) return;
  PaintNow();
  ChangedCellStates();
}

// ---------------------------------------------------------------- headings

TDTNameStr TNTabEd::GetColName(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= GetNrCols() ? Data->GetColName(ColNr) : TDTNameStr();
}
TDTNameStr TNTabEd::GetRowName(int32_t RowNr) const {
  return RowNr >= 1 && RowNr <= GetNrRows() ? Data->GetRowName(RowNr) : TDTNameStr();
}

void TNTabEd::SetColName(int32_t ColNr, const TDTNameStr& HLine) {
  // The name is cut to DTNameLength before the comparison, so a longer name whose prefix equals
  // the current name changes nothing.
  if (ColNr < 1 || ColNr > GetNrCols() || Data->GetColName(ColNr) == HLine.substr(0, DTNameLength)) return;
  const TAlive alive(this);
  Data->SetColName(ColNr, HLine.substr(0, DTNameLength));
  // The repaint follows the heading event only if that handler left the editor alive.
  if (alive.Gone() || !ChangedHeading()) return;
  PaintNow();
}

void TNTabEd::SetRowName(int32_t RowNr, const TDTNameStr& HLine) {
  if (RowNr < 1 || RowNr > GetNrRows() || Data->GetRowName(RowNr) == HLine.substr(0, DTNameLength)) return;
  const TAlive alive(this);
  Data->SetRowName(RowNr, HLine.substr(0, DTNameLength));
  if (alive.Gone() || !ChangedHeading()) return;
  PaintNow();
}

uint8_t TNTabEd::GetColAttrib(int32_t ColNr) const {
  // Out-of-range columns read attribute 0.
  return ColNr >= 1 && ColNr <= GetNrCols() ? static_cast<uint8_t>(Data->GetColAttrib(ColNr)) : 0;
}
uint8_t TNTabEd::GetRowAttrib(int32_t RowNr) const {
  return RowNr >= 1 && RowNr <= GetNrRows() ? static_cast<uint8_t>(Data->GetRowAttrib(RowNr)) : 0;
}

void TNTabEd::SetColAttrib(int32_t ColNr, uint8_t Attrib) {
  if (ColNr < 1 || ColNr > GetNrCols() || Data->GetColAttrib(ColNr) == Attrib) return;
  const TAlive alive(this);
  Data->SetColAttrib(ColNr, Attrib);
  if (alive.Gone()) return;
  PaintNow();
  ChangedAttrib();
}

void TNTabEd::SetRowAttrib(int32_t RowNr, uint8_t Attrib) {
  if (RowNr < 1 || RowNr > GetNrRows() || Data->GetRowAttrib(RowNr) == Attrib) return;
  const TAlive alive(this);
  Data->SetRowAttrib(RowNr, Attrib);
  if (alive.Gone()) return;
  PaintNow();
  ChangedAttrib();
}

std::string TNTabEd::GetComment() const { return Data->Comment(); }

void TNTabEd::SetComment(const std::string& s) {
  // Control characters are stripped before the comparison, so text that differs only in them
  // changes nothing.
  const std::string comment = RemoveControlChars(s);
  if (comment == Data->Comment()) return;
  const TAlive alive(this);
  Data->SetComment(comment);
  if (!alive.Gone()) ChangedData();
}

// ---------------------------------------------------------------- layout

int8_t TNTabEd::GetDecPlaces(int32_t ColNr) const {
  // Columns with no stored entry read 0, not the default 3.
  if (ColNr < 1 || ColNr > GetNrCols() || ColNr > static_cast<int32_t>(FDecP.size())) return 0;
  return FDecP[static_cast<std::size_t>(ColNr - 1)];
}

void TNTabEd::SetDecPlaces(int32_t ColNr, int32_t Dp) {
  if (ColNr < 1 || ColNr > GetNrCols() || ColNr > static_cast<int32_t>(FDecP.size())) return;
  int8_t& d = FDecP[static_cast<std::size_t>(ColNr - 1)];
  // The comparison uses the clamped value, so setting 15 on a column already at 10 does nothing.
  if (d == ClampDec(Dp)) return;
  d = ClampDec(Dp);
  PaintNow();
  ChangedLayout();
}

void TNTabEd::SetLeftCol(int32_t Value) {
  const int32_t hi = FColOffset + std::max(GetNrCols(), 1);
  // Value counts data columns from 1; it is shifted to grid columns and kept within the data
  // columns, so 0 becomes the first data column.
  TCustomGrid::SetLeftCol(std::clamp(Value + FColOffset, FColOffset + 1, hi));
}

void TNTabEd::SetTopRow(int32_t Value) {
  const int32_t hi = FRowOffset + std::max(GetNrRows(), 1);
  const TAlive alive(this);
  TCustomGrid::SetTopRow(std::clamp(Value + FRowOffset, FRowOffset + 1, hi));
  if (!alive.Gone()) Invalidate();
}

int32_t TNTabEd::GetColWidths(int32_t Index) const {
  // Index 1 and up are data columns, 0 is the row-name column, and a negative index means the
  // attribute column, which reads 0 wide while hidden.
  if (Index >= 1) return Index + FColOffset < ColCount() ? TCustomGrid::ColWidths(Index + FColOffset) : 0;
  if (Index == 0) return TCustomGrid::ColWidths(0);
  return FColOffset == 1 ? TCustomGrid::ColWidths(1) : 0;
}

void TNTabEd::SetColWidths(int32_t Index, int32_t Value) {
  if (GetColWidths(Index) == Value) return;
  if (Index >= 1) {
    if (Index + FColOffset < ColCount()) TCustomGrid::SetColWidths(Index + FColOffset, Value);
  } else if (Index == 0) {
    TCustomGrid::SetColWidths(0, Value);
  } else if (FColOffset == 1) {
    TCustomGrid::SetColWidths(1, Value);
    // Remembered so the attribute column gets this width back when it is shown again or after
    // SetDefColWidth.
    FClassColWidth = Value;
  }
  ChangedLayout();
}

// Uses the same index scheme as SetColWidths, applied to rows, and raises no layout event.
void TNTabEd::SetRowHeight(int32_t Index, int32_t Value) {
  if (Index >= 1) {
    if (Index <= GetNrRows()) SetRowHeights(Index + FRowOffset, Value);
  } else if (Index == 0) {
    SetRowHeights(0, Value);
  } else if (FRowOffset == 1) {
    SetRowHeights(1, Value);
  }
}

int32_t TNTabEd::AutoRowHeight(int32_t RowNr, int32_t Addon) {
  Canvas()->Font()->Assign(Font());
  // The height of a fixed sample string plus Addon and 2 pixels, never below 8.
  const int32_t h = std::max(Canvas()->TextHeight("9GMg\xC3\x9C$\xC2\xA7[{|") + Addon + 2, 8);
  SetRowHeight(RowNr, h);
  return h;
}

int32_t TNTabEd::AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon) {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  int32_t w = 0;
  // -1 sizes the attribute column; 0 sizes the row names; 1 and up size a data column from its
  // heading, its attribute and every formatted value.
  if (ColNr == -1) {
    w = c->TextWidth(IncludeHeader ? "Attrib" : "255");
  } else if (ColNr == 0) {
    w = c->TextWidth("999:9999");
    // The row-name width is the widest of a sample position text and every row name.
    for (int32_t r = 1; r <= GetNrRows(); ++r) w = std::max(w, c->TextWidth(Data->GetRowName(r)));
  } else if (ColNr >= 1 && ColNr <= GetNrCols()) {
    if (IncludeHeader) w = c->TextWidth(Data->GetColName(ColNr));
    w = std::max(w, c->TextWidth(std::to_string(GetColAttrib(ColNr))));
    for (int32_t r = 1; r <= GetNrRows(); ++r)
      w = std::max(w, c->TextWidth(FormatData(Data->GetElem(ColNr, r), FNumWidth, GetDecPlaces(ColNr))));
  } else {
    w = 0;
  }
  // Adds 8 pixels of padding plus Addon, with at least 4 in total.
  const int32_t res = std::max(w + Addon + 8, 4);
  SetColWidths(ColNr, res);
  return res;
}

void TNTabEd::SetDefColWidth(int32_t Value) {
  SetDefaultColWidth(Value);
  // The fixed columns keep their own widths: 80 for the row names and FClassColWidth for the
  // attributes.
  TCustomGrid::SetColWidths(0, 80);
  if (FColOffset == 1) TCustomGrid::SetColWidths(1, FClassColWidth);
  ChangedLayout();
}

// A refused width is told too; the width held already is not.
void TNTabEd::SetNumWidth(int32_t Value) {
  if (Value == FNumWidth) return;
  if (Value >= 1 && Value <= 20) {
    FNumWidth = Value;
    PaintNow();
  }
  ChangedLayout();
}

void TNTabEd::SetRowAttVis(bool Value) {
  // Attributes are shown exactly when FColOffset is 1.
  if (Value == (FColOffset == 1)) return;
  // The cell editor's text goes to the table before the grid changes.
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone()) return;
  if (Value) {
    // When showing, the grid gains a column and the widths shift right from the end down, which
    // frees column 1 for the attribute width.
    SetColCount(GetNrCols() + 2);
    for (int32_t i = ColCount() - 1; i >= 2; --i) TCustomGrid::SetColWidths(i, TCustomGrid::ColWidths(i - 1));
    TCustomGrid::SetColWidths(1, FClassColWidth);
    FColOffset = 1;
    SetFixedCols(2);
  } else {
    // When hiding, the fixed columns drop first so column 1 can become a data column; then the
    // widths shift left and the last column goes.
    SetFixedCols(1);
    FColOffset = 0;
    for (int32_t i = 1; i <= ColCount() - 2; ++i) TCustomGrid::SetColWidths(i, TCustomGrid::ColWidths(i + 1));
    SetColCount(GetNrCols() + 1);
  }
  // Repaints only if the layout handler left the editor alive.
  if (ChangedLayout()) PaintNow();
}

void TNTabEd::SetColAttVis(bool Value) {
  if (Value == (FRowOffset == 1)) return;
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone()) return;
  if (Value) {
    SetRowCount(GetNrRows() + 2);
    for (int32_t i = RowCount() - 1; i >= 2; --i) SetRowHeights(i, RowHeights(i - 1));
    // The new attribute row takes the height of the heading row.
    SetRowHeights(1, RowHeights(0));
    FRowOffset = 1;
    SetFixedRows(2);
  } else {
    SetFixedRows(1);
    FRowOffset = 0;
    for (int32_t i = 1; i <= RowCount() - 2; ++i) SetRowHeights(i, RowHeights(i + 1));
    SetRowCount(GetNrRows() + 1);
  }
  if (ChangedLayout()) PaintNow();
}

void TNTabEd::SetBoldMarks(bool Value) {
  if (Value == FBoldMarks) return;
  FBoldMarks = Value;
  ChangedLayout();
}

void TNTabEd::SetBoldSelHeads(bool Value) {
  if (Value == FBoldSelHeads) return;
  FBoldSelHeads = Value;
  ChangedLayout();
}

void TNTabEd::SetColorBackground(TColor Value) {
  FColorBkgnd = Value;
  SetColor(Value);
}

void TNTabEd::SetColorFixed(TColor Value) {
  FColorFixed = Value;
  SetFixedColor(Value);
}

#define QYR_NTABED_COLOUR_SETTER(Setter, Field) \
  void TNTabEd::Setter(TColor Value) {          \
    if (Field == Value) return;                 \
    Field = Value;                              \
    PaintNow();                                 \
    ChangedLayout();                            \
  }
// Each colour setter ignores an unchanged colour; otherwise it repaints and raises the layout
// event.
QYR_NTABED_COLOUR_SETTER(SetColorNormal, FColorNormal)
QYR_NTABED_COLOUR_SETTER(SetColorSelected, FColorSelected)
QYR_NTABED_COLOUR_SETTER(SetColorMarkedA, FColorMarked1)
QYR_NTABED_COLOUR_SETTER(SetColorMarkedB, FColorMarked2)
QYR_NTABED_COLOUR_SETTER(SetColorMarkedBoth, FColorMarkedBoth)
QYR_NTABED_COLOUR_SETTER(SetFColorRngSelFG, FColorRngSelFG)
QYR_NTABED_COLOUR_SETTER(SetFColorRngSelBG, FColorRngSelBG)
#undef QYR_NTABED_COLOUR_SETTER

void TNTabEd::SetOptRowHeight(bool Value) {
  if (Value == FOptRowHeight) return;
  FOptRowHeight = Value;
  PaintNow();
}

void TNTabEd::SetEditing(bool On) {
  // Editing is the grid's goEditing option; MouseUp turns it back on unless the editor is
  // read-only.
  TGridOptions o = Options();
  if (On)
    o += TGridOption::goEditing;
  else
    o -= TGridOption::goEditing;
  SetOptions(o);
}

void TNTabEd::SetDataReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  if (Value) {
    const TAlive alive(this);
    // Switching to read-only first closes the cell editor, which commits its text.
    HideEditor();
    if (alive.Gone()) return;
  }
  SetEditing(!Value);
}

void TNTabEd::SetDropdownCount(int32_t Value) {
  FDropdownCount = Value;
  // An existing list editor takes the new row count at once; editors made later get it in
  // CreateEditor.
  if (auto* e = dynamic_cast<TInplaceEditList*>(InplaceEditor())) e->SetDropDownRows(Value);
}

// ---------------------------------------------------------------- tables

void TNTabEd::CopyContentsFrom(const TDataTable* ExtTab) {
  // Copying a table onto itself is ignored.
  if (!ExtTab || ExtTab == Data) return;
  const TAlive alive(this);
  {
    const THold restore(this, FInternSuppPaint, true);
    Data->CopyContentsFrom(ExtTab);
  }
  // Each event runs only if the previous handler left the editor alive, and the repaint comes
  // last.
  if (alive.Gone() || !ChangedSetup() || !ChangedData()) return;
  PaintNow();
}

bool TNTabEd::CopyCellStatesFrom(const TDataTable* ExtTab) {
  if (!ExtTab) return false;
  const TAlive alive(this);
  const bool ok = Data->CopyCellStatesFrom(ExtTab);
  if (ok && !alive.Gone()) {
    PaintNow();
    ChangedCellStates();
  }
  return ok;
}

// Sort runs a sort of the table; with Headers set, the decimals of columns the sort
// exchanges go with them.
void TNTabEd::Sort(bool Headers, const std::function<void()>& Run) {
  const TAlive alive(this);
  {
    // ExchangeDuringSort reads FSortIncludeHd for the sort's exchange notices, and the old value
    // is restored afterwards.
    const THold headers(this, FSortIncludeHd, Headers);
    Run();
  }
  if (!alive.Gone()) PaintNow();
}

void TNTabEd::SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                       int32_t HighRow, bool IncludeHeaders) {
  // IncludeHeaders both tells the table to move the headings and lets the decimals follow the
  // exchanged columns.
  Sort(IncludeHeaders, [&] { Data->SortCols(SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow, IncludeHeaders); });
}

void TNTabEd::SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                       int32_t HighRow, bool IncludeHeaders) {
  Sort(IncludeHeaders, [&] { Data->SortRows(SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow, IncludeHeaders); });
}

// Columns sorted by their attributes or names move whole (with their headings), so their
// decimals go with them.
void TNTabEd::SortColAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  Sort(true, [&] { Data->SortColAttributes(Ascending, LowCol, LowRow, HighCol, HighRow); });
}

void TNTabEd::SortRowAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  // Rows sorted by attribute or by name leave the column decimals where they are.
  Sort(false, [&] { Data->SortRowAttributes(Ascending, LowCol, LowRow, HighCol, HighRow); });
}

void TNTabEd::SortColNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  Sort(true, [&] { Data->SortColNames(Ascending, LowCol, LowRow, HighCol, HighRow); });
}

void TNTabEd::SortColNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                           int32_t HighRow) {
  Sort(true, [&] { Data->SortColNames(Ascending, IgnoreCase, LowCol, LowRow, HighCol, HighRow); });
}

void TNTabEd::SortRowNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) {
  Sort(false, [&] { Data->SortRowNames(Ascending, LowCol, LowRow, HighCol, HighRow); });
}

void TNTabEd::SortRowNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                           int32_t HighRow) {
  Sort(false, [&] { Data->SortRowNames(Ascending, IgnoreCase, LowCol, LowRow, HighCol, HighRow); });
}

int32_t TNTabEd::FindColIndex(const TDTNameStr& ColID) const { return Data->FindColIndex(ColID); }
int32_t TNTabEd::FindRowIndex(const TDTNameStr& RowID) const { return Data->FindRowIndex(RowID); }

// ---------------------------------------------------------------- drawing

bool TNTabEd::IsNominalCol(int32_t c) const {
  // Nominal and ordinal columns show and accept identifiers instead of numbers.
  const TMScaleType t = Data->GetMScaleType(c);
  return t == TMScaleType::stNominal || t == TMScaleType::stOrdinal;
}

std::string TNTabEd::NumText(int32_t c, double v) const { return FormatData(v, FNumWidth, GetDecPlaces(c)); }

std::string TNTabEd::CellText(int32_t c, int32_t r) const {
  const uint8_t s = Data->GetCellState(c, r);
  // Empty cells show nothing and undefined cells show -nan-; both are checked before the value is
  // read.
  if (s & csEmpty) return std::string();
  if (s & csUndefined) return "-nan-";
  const double v = Data->GetElem(c, r);
  if (IsNominalCol(c)) {
    const int64_t k = RoundToInt(v);
    const std::string scale(MScaleTypeNames[static_cast<std::size_t>(Data->GetMScaleType(c))]);
    // Values that RoundToInt rejects are printed with strff instead.
    const std::string num = k == INT32_MIN ? strff(v, 1, 0) : std::to_string(k);
    // Values outside the identifier slots, and slots with no identifier, show as the scale name, a
    // colon and the number, so 0 shows as the scale name followed by :0.
    if (k < 1 || k > MaxNominalIDs) return scale + ":" + num;
    const std::string id = Data->GetNominalID(c, static_cast<int32_t>(k));
    return id.empty() ? scale + ":" + num : id;
  }
  return NumText(c, v);
}

std::string TNTabEd::CornerText() const {
  const TGridRect s = Selection();
  // The corner shows the selection's top-left cell as data column:row.
  return std::to_string(s.Left - FColOffset) + ":" + std::to_string(s.Top - FRowOffset);
}

void TNTabEd::DrawCorner() { InvalidateCell(0, 0); }

void TNTabEd::Paint() {
  // A suppressed editor skips painting entirely.
  if (Suppressed()) return;
  // The cells' render handlers may free the editor.
  const TAlive alive(this);
  TCustomGrid::Paint();
  if (alive.Gone()) return;
  if (FHeadMark.Width() > 0 && FHeadMark.Height() > 0) InvertHeadMark();
  if (FOptRowHeight) {
    const int32_t h = AutoRowHeight(-1, 2);
    // With optimal row height on, each paint recomputes the height from the font and changes the
    // default only when it differs.
    if (h != DefaultRowHeight()) SetDefaultRowHeight(h);
  }
}

void TNTabEd::DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState) {
  TCanvas* cv = Canvas();
  const TFontStyles baseStyle = Font()->Style();
  const TGridRect sel = Selection();
  if (ACol > FColOffset && ARow > FRowOffset) {
    const int32_t c = ACol - FColOffset, r = ARow - FRowOffset;
    std::string text = CellText(c, r);
    const uint8_t s = Data->GetCellState(c, r);
    // Selection is in grid coordinates, so it is compared with ACol and ARow rather than with c
    // and r.
    const bool selected = ACol >= sel.Left && ACol <= sel.Right && ARow >= sel.Top && ARow <= sel.Bottom;
    TColor fg;
    const uint8_t marks = s & (csMarkA | csMarkB);
    // Marks decide the text colour even in a selected cell; selection changes a marked cell's
    // background only.
    if (marks == 0)
      fg = selected ? FColorRngSelFG : FColorNormal;
    else if (marks == csMarkA)
      fg = FColorMarked1;
    else if (marks == csMarkB)
      fg = FColorMarked2;
    else
      fg = FColorMarkedBoth;
    TFontStyles st = baseStyle;
    if (marks != 0 && FBoldMarks) st += TFontStyle::fsBold;
    TColor bg = selected ? FColorRngSelBG : Color();
    // The handler may change the text, the colours and the style; a false return means it freed
    // the editor, and nothing is drawn.
    if (!RaiseEvent(this, OnBeforeRenderCell, this, c, r, text, fg, bg, st)) return;
    cv->Brush()->SetStyle(TBrushStyle::bsSolid);
    cv->Brush()->SetColor(bg);
    cv->Font()->SetColor(fg);
    cv->Font()->SetStyle(st);
    cv->TextRect(ARect, ARect.Left + 2, ARect.Top + 1, text);
    // The font style is reset for the next cell.
    cv->Font()->SetStyle(baseStyle);
    return;
  }
  if (ACol == 0 && ARow == 0) {
    cv->Brush()->SetStyle(TBrushStyle::bsSolid);
    cv->Font()->SetStyle(TFontStyles());
    // While the comment memo is active, the corner labels it instead of showing the position.
    if (FCommentMMActive) {
      cv->Brush()->SetColor(clTeal);
      cv->Font()->SetColor(clWhite);
      cv->TextRect(ARect, ARect.Left + 3, ARect.Top + 2, "Comment:");
    } else {
      cv->Brush()->SetColor(clWindow);
      cv->Font()->SetColor(FColorNormal);
      cv->TextRect(ARect, ARect.Left + 3, ARect.Top + 2, CornerText());
    }
    cv->Font()->SetStyle(baseStyle);
    return;
  }
  // Heading cells, shrunk by one pixel on each side.
  TRect R = ARect;
  if (R.Height() > 0) {
    ++R.Top;
    --R.Bottom;
  }
  if (R.Width() > 0) {
    ++R.Left;
    --R.Right;
  }
  cv->Brush()->SetStyle(TBrushStyle::bsSolid);
  cv->Brush()->SetColor(FixedColor());
  cv->FillRect(ARect);
  auto headColour = [&](bool current) {
    cv->Font()->SetColor(current ? FColorSelected : FColorNormal);
    TFontStyles st = baseStyle;
    if (current && FBoldSelHeads) st += TFontStyle::fsBold;
    cv->Font()->SetStyle(st);
  };
  std::string text;
  bool draw = true;
  // Column headings: row 0 holds names and row 1 the attribute when shown; the heading of the
  // selection's left column uses the selected colour.
  if (ACol > FColOffset && (ARow == 0 || (FRowOffset == 1 && ARow == 1))) {
    const int32_t c = ACol - FColOffset;
    headColour(ACol == sel.Left);
    // Two more pixels are kept free on the right.
    R.Right -= 2;
    text = ARow == 0 ? Data->GetColName(c) : std::to_string(GetColAttrib(c));
  } else if (ARow > FRowOffset && (ACol == 0 || (FColOffset == 1 && ACol == 1))) {
    const int32_t r = ARow - FRowOffset;
    headColour(ARow == sel.Top);
    R.Right -= 2;
    text = ACol == 0 ? Data->GetRowName(r) : std::to_string(GetRowAttrib(r));
  } else {
    cv->Font()->SetColor(FColorNormal);
    cv->Font()->SetStyle(baseStyle);
    // Where the attribute row meets the row-name column, and where the attribute column meets the
    // heading row, the cell gets a label; where the attribute row and column cross, the cell stays
    // blank.
    if (FRowOffset == 1 && ARow == 1 && ACol == 0)
      text = "Attribute";
    else if (FColOffset == 1 && ACol == 1 && ARow == 0)
      text = "Attrib";
    else
      draw = false;
  }
  // Cells too small after the insets are filled but get no text.
  if (draw && R.Width() > 0 && R.Height() > 0) cv->TextRect(R, R.Left + 2, R.Top + 1, text);
  cv->Font()->SetStyle(baseStyle);
}

// ---------------------------------------------------------------- editing

TInplaceEdit* TNTabEd::CreateEditor() {
  // Every cell editor is a list editor; GetEditStyle decides whether it shows a pick list.
  auto* e = new TInplaceEditList(this);
  e->SetDropDownRows(FDropdownCount);
  e->OnGetPickListItems = [this](int32_t ACol, int32_t, TStrings* Items) { ColumnsGetPickListItems(ACol, Items); };
  return e;
}

void TNTabEd::ColumnsGetPickListItems(int32_t ACol, TStrings* Items) {
  // The list is rebuilt on every call from the column's identifiers 1..MaxNominalIDs, skipping
  // empty ones.
  FColPickList->Clear();
  const int32_t c = ACol - FColOffset;
  if (c >= 1 && c <= GetNrCols())
    for (int32_t k = 1; k <= MaxNominalIDs; ++k) {
      const std::string id = Data->GetNominalID(c, k);
      if (!id.empty()) FColPickList->Add(id);
    }
  if (Items) Items->Assign(FColPickList.get());
}

TEditStyle TNTabEd::GetEditStyle(int32_t ACol, int32_t ARow) {
  const int32_t c = ACol - FColOffset;
  if (ARow > FRowOffset && c >= 1 && c <= GetNrCols() && IsNominalCol(c)) return TEditStyle::esPickList;
  return TEditStyle::esSimple;
}

std::string TNTabEd::GetEditText(int32_t ACol, int32_t ARow) {
  // Grid coordinates are shifted to table coordinates; cells outside the data give empty text
  // before OnGetEditText runs.
  const int32_t c = ACol - FColOffset, r = ARow - FRowOffset;
  std::string text;
  if (c >= 1 && c <= GetNrCols() && r >= 1 && r <= GetNrRows()) {
    const double v = Data->GetElem(c, r);
    if (IsNominalCol(c)) {
      const int64_t k = RoundToInt(v);
      std::string id;
      if (k >= 1 && k <= MaxNominalIDs) id = Data->GetNominalID(c, static_cast<int32_t>(k));
      // Shows the identifier when there is one; otherwise it shows the rounded number, as CellText
      // does but without the scale prefix.
      text = !id.empty() ? id : (k == INT32_MIN ? strff(v, 1, 0) : std::to_string(k));
    } else {
      text = NumText(c, v);
    }
  }
  (void)RaiseEvent(this, OnGetEditText, this, ACol, ARow, text);
  return text;
}

// The value and the state go through the table's setters, whose handlers may free the
// editor (the commit then ends there) or throw (the commit goes on, the cell shows the new
// value, and the first exception goes on at the end).
void TNTabEd::SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
  const TAlive alive(this);
  THandlerErrors errors;
  auto gone = [&] {
    if (!alive.Gone()) return false;
    errors.Rethrow();
    return true;
  };
  const int32_t c = ACol - FColOffset, r = ARow - FRowOffset;
  if (c >= 1 && c <= GetNrCols() && r >= 1 && r <= GetNrRows()) {
    // Only the first 255 characters are parsed.
    const std::string text = Value.substr(0, 255);
    double v = 0;
    bool number;
    if (IsNominalCol(c)) {
      // An identifier gives its ordinal; otherwise a plain decimal integer is taken as the value
      // itself, so 7 stores 7 even with no identifier.
      const int32_t p = Data->OrdinalOfNominalID(c, text, true);
      v = p;
      number = p > 0 || (IsValidDecInt(text) && TryStrToFloat(StripLTBlanks(text), v, frFiniteOnly));
    } else {
      // A comma reads as the decimal point whatever the locale.
      number = TryStrToFloat(StripLTBlanks(ReplaceCharInString(text, ',', '.')), v, frFiniteOnly);
    }
    // Text that does not parse keeps the old value and marks the cell undefined; valid text sets
    // the state to 0, which clears the mark bits too.
    if (number) {
      errors.Call([&] { Data->SetElem(c, r, v); });
      if (gone()) return;
    }
    errors.Call([&] { Data->SetCellState(c, r, number ? 0 : csUndefined); });
    if (gone()) return;
    PaintNow();  // the drawing events may free the editor too
    if (gone()) return;
  }
  // The base grid and OnSetEditText get the raw Value, including for cells outside the data.
  errors.Call([&] { TCustomGrid::SetEditText(ACol, ARow, Value); });
  if (gone()) return;
  errors.Call([&] { (void)RaiseEvent(this, OnSetEditText, this, ACol, ARow, Value); });
  errors.Rethrow();
}

// Asking for Tab keeps it in the grid instead of letting it move the focus.
uint32_t TNTabEd::GetDlgCode() const { return TCustomGrid::GetDlgCode() | DLGC_WANTTAB; }

// The grid's handling of a key, a wheel turn or a mouse event may raise handlers (a typed
// cell goes to the table, the program's own key and mouse events) that free the editor:
// each routine below stops there.

void TNTabEd::KeyPress(char& Key) {
  const TAlive alive(this);
  const char k = Key;
  TCustomGrid::KeyPress(Key);
  if (alive.Gone()) return;
  // With auto advance, Enter moves down or right by simulating the arrow key after the base
  // handling.
  if (FAutoAdvance && k == '\r') {
    Word down = FAutoAdvDir == TOrientation::orVert ? VK_DOWN : VK_RIGHT;
    KeyDown(down, TShiftState());
    if (alive.Gone()) return;
  }
  // Escape with a cell editor open switches editing off; MouseUp switches it back on.
  if (k == 27 && InplaceEditor()) {
    SetEditing(false);
    HideEditor();
  }
}

void TNTabEd::KeyDown(Word& Key, TShiftState Shift) {
  const TAlive alive(this);
  TCustomGrid::KeyDown(Key, Shift);
  if (alive.Gone()) return;
  SelectionShown();
}

bool TNTabEd::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  const TAlive alive(this);
  const bool r = TCustomGrid::DoMouseWheelDown(Shift, MousePos);
  // The base scroll may move the selection, so the corner and the selection event follow.
  if (!alive.Gone()) SelectionShown();
  return r;
}

bool TNTabEd::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  const TAlive alive(this);
  const bool r = TCustomGrid::DoMouseWheelUp(Shift, MousePos);
  if (!alive.Gone()) SelectionShown();
  return r;
}

// After a key or a wheel turn: the corner shows the selection, the program hears of it.
void TNTabEd::SelectionShown() {
  DrawCorner();
  // The grid is redrawn only if the handler left the editor alive.
  if (ChangedSelection()) InvalidateGrid();
}

// Tells the program when the selection moved since it was last told; false when its
// handler freed the editor.
bool TNTabEd::TellSelectionMoved() {
  const TGridRect s = Selection();
  // FOldSel keeps the event from firing on every mouse move within one selection.
  if (s == FOldSel) return true;
  FOldSel = s;
  return ChangedSelection();
}

void TNTabEd::TopLeftChanged() {
  const TAlive alive(this);
  TCustomGrid::TopLeftChanged();
  // OnTopLeftChanged follows the selection event only if the editor survived it.
  if (alive.Gone() || !TellSelectionMoved()) return;
  (void)RaiseEvent(this, OnTopLeftChanged, this);
}

void TNTabEd::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomGrid::MouseMove(Shift, X, Y);
  // A selection dragged with the mouse is reported once for each change of the selection.
  if (!alive.Gone()) TellSelectionMoved();
}

void TNTabEd::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomGrid::MouseUp(Button, Shift, X, Y);
  // Every mouse release turns editing back on unless the editor is read-only, undoing the
  // switch-off from Escape.
  if (!alive.Gone()) SetEditing(!FReadOnly);
}

}  // namespace qyr
