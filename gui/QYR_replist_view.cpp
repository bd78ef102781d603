// The report list view: sizes, properties, selection, mouse and keyboard, in-place
// editing, column widths and the filter.
#include <algorithm>
#include <new>

#include "base/QYR_guards.h"
#include "base/QYR_stringl.h"
#include "gui/QYR_replist.h"
#include "internal/QYR_liveguards.h"
#include "platform/Forms.h"

namespace qyr {

namespace {

// The same bit values the drawing code tests.
constexpr uint8_t kViewRowSelected = 128;
constexpr uint8_t kViewRowDisabled = 64;
constexpr uint8_t kViewColSelected = 128;

}  // namespace

// ---------------------------------------------------------------- construction

TReportListView::TReportListView(TComponent* AOwner) : TCustomDrawGrid(AOwner) {
  // Painting stays suppressed until CreateWnd, when the grid has a window.
  FSuppressPaint = true;
  try {
    // The view owns its store and deletes it in the destructor.
    FRLData = new TRLData(nullptr);
    FRLData->SetNrCols(ColCount());
    // Data rows are the grid's rows minus the one header row set below.
    FRLData->SetNrRows(RowCount() - 1);
    ResizeColumnArrays(ColCount());
  } catch (const std::bad_alloc&) {
    // If a later step ran out of memory, the store is freed before the list's own error is thrown.
    delete FRLData;
    FRLData = nullptr;
    throw EQYRRepListError("Component \"" + Name() + "\": failed to initialize table editor (out of memory)");
  }
  SetFixedCols(0);
  SetFixedRows(1);
  SetDefaultDrawing(false);
  // The grid's fixed colour follows the column-header colour, as in SetColorColumnHd.
  TCustomGrid::SetFixedColor(FColHdColor);
  SetOptions(TGridOptions{TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine, TGridOption::goColSizing,
                          TGridOption::goRowSelect, TGridOption::goThumbTracking});
  // Grid row 1 is the first data row below the single header row.
  TCustomGrid::SetTopRow(1);
  SetDoubleBuffered(true);
  BindData();
  SetHeaderHeights();
}

TReportListView::~TReportListView() {
  delete FRLData;
  FRLData = nullptr;
}

void TReportListView::BindData() {
  // Every change of the store reaches StringsHasChanged, which repaints and raises OnChange. The
  // other hooks forward progress, sort and export events to the view's events.
  FRLData->Strings->ChangeWatchers.Watch(this, [this](TObject* s) { StringsHasChanged(s); });
  FRLData->Strings->OnPercentDone = [this](TObject* s, int32_t p) { RepListPercDone(s, p); };
  FRLData->OnPercentDone = [this](TObject* s, int32_t p) { RepListPercDone(s, p); };
  FRLData->Strings->OnBeforeSortExchange = [this](TObject* s, const std::string& in, std::string& out) {
    BeforeSortExchange(s, in, out);
  };
  FRLData->OnBeforeHTMLExport = [this](TObject* s, std::string& t, int32_t c, int32_t r) {
    BeforeHTMLExport(s, t, c, r);
  };
}

void TReportListView::CreateWnd() {
  TCustomDrawGrid::CreateWnd();
  // With a window, painting is turned on.
  FSuppressPaint = false;
}

void TReportListView::ResizeColumnArrays(int32_t n) {
  try {
    // Resizing keeps existing entries. New columns are left-aligned, not editable and not masked.
    FColAlignment.resize(static_cast<std::size_t>(n), TAlignment::taLeftJustify);
    FColumnEditable.resize(static_cast<std::size_t>(n), false);
    FColumnIsPwd.resize(static_cast<std::size_t>(n), false);
    FColOrder.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    throw EQYRRepListError("Component \"" + Name() + "\": not enough memory on heap");
  }
  // The order is reset to identity on every resize: grid column i shows data column i + 1.
  for (int32_t i = 0; i < n; ++i) FColOrder[static_cast<std::size_t>(i)] = i;
}

// ---------------------------------------------------------------- notification

// The events may free the view: each answers false then, and the caller returns at once.
bool TReportListView::Changed() { return RaiseEvent(this, OnChange, this); }

// Layout, colours and sizes raise OnChangeSetup; cell content, header texts and column settings
// raise OnChange.
bool TReportListView::ChangedSetup() { return RaiseEvent(this, OnChangeSetup, this); }

bool TReportListView::ChangedSelection() { return RaiseEvent(this, OnSelectedChange, this); }

// The view repaints first and tells the program last: its handler may free the view.
void TReportListView::StringsHasChanged(TObject*) {
  // Only invalidates; the actual painting comes later.
  PaintNow();
  (void)Changed();
}

// The hooks of the data go on to the view's events.  What the data does after them it
// decides itself: it notices when the view, and with it the data, was freed.
void TReportListView::RepListPercDone(TObject*, int32_t Percent) {
  (void)RaiseEvent(this, OnPercentDone, this, Percent);
}

void TReportListView::BeforeSortExchange(TObject*, const std::string& InString, std::string& OutString) {
  (void)RaiseEvent(this, OnBeforeSortExchange, this, InString, OutString);
}

void TReportListView::BeforeHTMLExport(TObject*, std::string& Text, int32_t Col, int32_t Row) {
  (void)RaiseEvent(this, OnBeforeHTMLExport, this, Text, Col, Row);
}

void TReportListView::PaintNow() {
  // Invalidate only queues a repaint, and while painting is suppressed nothing is queued.
  if (!FSuppressPaint) Invalidate();
}

void TReportListView::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  // Lifting the suppression repaints at once; setting it repaints nothing.
  if (!Value) Invalidate();
}

// Runs Body with painting suppressed and puts back the earlier flag when the block ends. Only when
// the flag was off before does one Invalidate follow, so nested calls repaint once at the
// outermost level. False means the view was freed.
bool TReportListView::Quiet(const std::function<void()>& Body) {
  const TAlive alive(this);
  bool old;
  {
    const detail::TOwnedRollback<bool> restore(this, FSuppressPaint, true);
    old = restore.Old();
    Body();
  }
  if (alive.Gone()) return false;
  if (!old) Invalidate();
  return true;
}

// ---------------------------------------------------------------- sizes

void TReportListView::RecountRows() {
  // The grid always keeps at least one non-fixed row: two header rows and no data give 3 grid
  // rows.
  const int32_t h = CountHeadRows();
  const int32_t rows = std::max(h + NrOfRows(), h + 1);
  if (h == 0) {
    // Fixed rows must stay below the row count. Growing sets the count first, shrinking sets the
    // fixed rows first.
    SetFixedRows(0);
    SetRowCount(rows);
  } else if (rows > FixedRows()) {
    SetRowCount(rows);
    SetFixedRows(h);
  } else {
    SetFixedRows(h);
    SetRowCount(rows);
  }
  SetHeaderHeights();
}

void TReportListView::SetHeaderHeights() {
  // Header rows get their header's height, data rows the default height, whatever the
  // number of rows.
  const int32_t dh = DefaultRowHeight();
  // With both headers, row 0 is the common band and row 1 the column headers.
  if (FComHdVis && FColHdVis) {
    SetRowHeights(0, FComHdHgt);
    SetRowHeights(1, FColHdHgt);
  } else if (FComHdVis) {
    SetRowHeights(0, FComHdHgt);
    // Row 1 is then the first data row and takes the default height.
    if (RowCount() > 1) SetRowHeights(1, dh);
  } else if (FColHdVis) {
    SetRowHeights(0, FColHdHgt);
    if (RowCount() > 1) SetRowHeights(1, dh);
  } else {
    SetRowHeights(0, dh);
    if (RowCount() > 1) SetRowHeights(1, dh);
  }
}

void TReportListView::SetNrOfRows(int32_t n) {
  const TAlive alive(this);
  HideEditor();  // a cell being edited is stored, and heard
  if (alive.Gone()) return;
  FRLData->SetNrRows(n);
  if (alive.Gone()) return;
  // The selection goes back to cell (0, 0) so the current cell is not left past the new end.
  SetSelection(TGridRect{0, 0, 0, 0});
  RecountRows();
  PaintNow();
  (void)ChangedSetup();
}

void TReportListView::SetNrOfColumns(int32_t n) {
  // The grid needs at least one column.
  n = std::max(n, 1);
  const TAlive alive(this);
  HideEditor();  // a cell being edited is stored, and heard
  if (alive.Gone()) return;
  const int32_t oldCount = ColCount();
  // New columns copy the width of the old last column.
  const int32_t w = TCustomGrid::ColWidths(oldCount - 1);
  // The view's own column arrays first: the data's notice reaches the view.
  ResizeColumnArrays(n);
  FRLData->SetNrCols(n);
  if (alive.Gone()) return;
  // Fixed columns must stay below the column count: the fixed column goes before the count drops
  // below 2 and comes back after it grows.
  if (FFixedColOne && n < 2) SetFixedCols(0);
  SetColCount(n);
  if (FFixedColOne && n >= 2) SetFixedCols(1);
  // Starting at oldCount - 1 rewrites the old last column with its own width before copying it to
  // the new ones.
  for (int32_t i = oldCount - 1; i < n; ++i) TCustomGrid::SetColWidths(i, w);
  // Scrolls back to the first data row.
  TCustomGrid::SetTopRow(FixedRows());
  PaintNow();
  (void)ChangedSetup();
}

void TReportListView::SetCommonHeader(const std::string& Value) {
  // Compares with the text the store holds, not with a copy in the view.
  if (Value == FRLData->CommonHeader()) return;
  FRLData->SetCommonHeader(Value);
  PaintNow();
  (void)Changed();
}

void TReportListView::SetSecondarySortColumn(int32_t Value) {
  // -1 means no secondary column; 0 to NrOfColumns() are accepted.
  if (Value < -1 || Value > NrOfColumns()) return;
  FRLData->SetLastSortColumns(FRLData->LastSortColumn(), Value);
  (void)ChangedSetup();
}

// ---------------------------------------------------------------- plain properties

// A setting given the value it holds tells nobody (a handler that sets it does not hear
// itself without end).
#define QYR_RL_SETUP_SETTER(Setter, Field, Type) \
  void TReportListView::Setter(Type Value) {     \
    if (Field == Value) return;                  \
    Field = Value;                               \
    PaintNow();                                  \
    (void)ChangedSetup();                        \
  }
// Each of these setters compares, stores, invalidates and raises OnChangeSetup. Only painting
// reads these fields, so no grid update is needed.
QYR_RL_SETUP_SETTER(SetColorText, FColorNormal, TColor)
QYR_RL_SETUP_SETTER(SetColorBkgdNormal, FRColorNormal, TColor)
QYR_RL_SETUP_SETTER(SetColorBkgdShaded, FRColorShaded, TColor)
QYR_RL_SETUP_SETTER(SetColorHigh, FHiLgtColor, TColor)
QYR_RL_SETUP_SETTER(SetColorHighText, FHiLgtTextColor, TColor)
QYR_RL_SETUP_SETTER(SetColorSelectedRow, FSelRowColor, TColor)
QYR_RL_SETUP_SETTER(SetColorSelectedRowText, FSelRowTextColor, TColor)
QYR_RL_SETUP_SETTER(SetColorSelectedCol, FSelColColor, TColor)
QYR_RL_SETUP_SETTER(SetColorSelectedColText, FSelColTextColor, TColor)
QYR_RL_SETUP_SETTER(SetColorSelectedBoth, FSelBothColor, TColor)
QYR_RL_SETUP_SETTER(SetColorSelectedBothText, FSelBothTextColor, TColor)
QYR_RL_SETUP_SETTER(SetColorDisabledBkgd, FDisabledBkgdColor, TColor)
QYR_RL_SETUP_SETTER(SetColorDisabledText, FDisabledTextColor, TColor)
QYR_RL_SETUP_SETTER(SetColorColumnHdText, FColHdTxtColor, TColor)
QYR_RL_SETUP_SETTER(SetColorCommonHd, FComHdColor, TColor)
QYR_RL_SETUP_SETTER(SetColorCommonHdText, FComHdTxtColor, TColor)
QYR_RL_SETUP_SETTER(SetInterRowIndicatorColor, FInterRowColor, TColor)
QYR_RL_SETUP_SETTER(SetInterRowIndicatorWidth, FInterRowWidth, int32_t)
QYR_RL_SETUP_SETTER(SetHighLightRow, FHiLgtRow, int32_t)
QYR_RL_SETUP_SETTER(SetHighLightColumn, FHiLgtColumn, int32_t)
QYR_RL_SETUP_SETTER(SetHighLightBold, FHiLgtBold, bool)
QYR_RL_SETUP_SETTER(SetRowColPattern, FRowColPattern, int32_t)
#undef QYR_RL_SETUP_SETTER

void TReportListView::SetColorColumnHd(TColor Value) {
  if (Value == FColHdColor) return;
  FColHdColor = Value;
  // The grid's fixed cells share the column-header colour.
  TCustomGrid::SetFixedColor(Value);
  PaintNow();
  (void)ChangedSetup();
}

void TReportListView::SetColorEmptyMsg(TColor Value) {
  if (Value == FColorEmptyMsg) return;
  FColorEmptyMsg = Value;
  PaintNow();
  (void)ChangedSetup();
}

void TReportListView::SetEmptyMessage(const std::string& Value) {
  if (Value == FEmptyMsg) return;
  FEmptyMsg = Value;
  PaintNow();
  (void)ChangedSetup();
}

// The setters below show the change first and tell of it last: OnChange may free the view.
void TReportListView::SetCommonHeaderAlignment(TAlignment Value) {
  if (Value == FHeaderAlignment) return;
  FHeaderAlignment = Value;
  PaintNow();
  (void)Changed();
}

void TReportListView::SetCommonHeaderVisible(bool Value) {
  if (Value == FComHdVis) return;
  FComHdVis = Value;
  // The header's visibility changes the number of fixed rows, so the rows are recounted before
  // repainting.
  RecountRows();
  PaintNow();
  (void)Changed();
}

void TReportListView::SetColumnHeadersVisible(bool Value) {
  if (Value == FColHdVis) return;
  FColHdVis = Value;
  RecountRows();
  PaintNow();
  (void)Changed();
}

void TReportListView::SetCommonHeaderHeight(int32_t Value) {
  // Heights are held to 8..127 pixels: 200 becomes 127. A clamped value equal to the current one
  // raises no notice.
  Value = std::clamp(Value, 8, 127);
  if (Value == FComHdHgt) return;
  FComHdHgt = Value;
  SetHeaderHeights();
  PaintNow();
  (void)Changed();
}

void TReportListView::SetColumnHeadersHeight(int32_t Value) {
  Value = std::clamp(Value, 8, 127);
  if (Value == FColHdHgt) return;
  FColHdHgt = Value;
  SetHeaderHeights();
  PaintNow();
  (void)Changed();
}

void TReportListView::SetDefaultColWidth(int32_t Value) {
  TCustomGrid::SetDefaultColWidth(Value);
  PaintNow();
  (void)ChangedSetup();
}

void TReportListView::SetDefaultRowHeight(int32_t Value) {
  // Header heights are rewritten, since row 1 may be a data row that must follow the new default
  // height.
  TCustomGrid::SetDefaultRowHeight(Value);
  SetHeaderHeights();
  PaintNow();
  (void)ChangedSetup();
}

void TReportListView::SetFixedFirstColumn(bool Value) {
  if (Value == FFixedColOne) return;
  const TAlive alive(this);
  FFixedColOne = Value;
  SetFixedCols(Value && ColCount() > 1 ? 1 : 0);  // a cell being edited is stored, and heard
  if (alive.Gone()) return;
  PaintNow();
  (void)Changed();
}

void TReportListView::SetLeftCol(int32_t Value) {
  // Value is a 1-based data column and the grid index is Value - 1. With one fixed column and 5
  // columns, 0 becomes 2 and grid column 1 scrolls to the left edge.
  const int32_t c = std::clamp(Value, FixedCols() + 1, std::max(FixedCols() + 1, NrOfColumns()));
  TCustomGrid::SetLeftCol(c - 1);
}

void TReportListView::SetTopRow(int32_t Value) {
  const int32_t h = CountHeadRows();
  // Data row Value is grid row Value + h - 1, held between the first and last data rows. With h =
  // 2 and 10 rows, 20 gives clamp(21, 2, 11) = 11.
  TCustomGrid::SetTopRow(std::clamp(Value + h - 1, h, std::max(h, h + NrOfRows() - 1)));
}

void TReportListView::SetEnabled(bool Value) {
  // DrawDataCell reads FEnabled; it is set before the base call, which may free the view.
  FEnabled = Value;
  const TAlive alive(this);
  TCustomDrawGrid::SetEnabled(Value);  // a focused control that loses the focus raises OnExit
  if (alive.Gone()) return;
  PaintNow();
}

void TReportListView::SetShowEmptyCheckBoxes(bool Value) {
  if (Value == FShowEmptyCBx) return;
  FShowEmptyCBx = Value;
  // This and the next two settings change only the drawing, so they raise no notice.
  PaintNow();
}

void TReportListView::SetCheckMarksReadOnly(bool Value) {
  if (Value == FROCheckMarks) return;
  FROCheckMarks = Value;
  PaintNow();
}

void TReportListView::SetInterRowIndicatorPos(int32_t Value) {
  if (Value == FInterRowIndi) return;
  FInterRowIndi = Value;
  PaintNow();
}

void TReportListView::SetRowSelectMode(int32_t Value) {
  FRowSelectMode = Value;
  // Only mode 2 keeps row marks; every other mode clears the selected bit on all rows.
  if (Value != 2) {
    // Mode 0 shows no selected row.  The grid's current cell stays inside the grid (a
    // cell outside it would reach the editor and the cell routines); the view draws no
    // selection of the grid's own, so nothing shows it.
    const TAlive alive(this);
    SetAllRowBits(kViewRowSelected, false);
    if (alive.Gone()) return;
    (void)ChangedSelection();
  }
}

// ---------------------------------------------------------------- columns

int32_t TReportListView::DataCol(int32_t GridCol) const {
  // Outside the order array the mapping is the identity: grid column g shows data column g + 1.
  if (GridCol < 0 || GridCol >= static_cast<int32_t>(FColOrder.size())) return GridCol + 1;
  return FColOrder[static_cast<std::size_t>(GridCol)] + 1;
}

// The column setters tell nobody when the column keeps its setting: a handler that sets
// what is there does not hear itself without end.
void TReportListView::SetColName(int32_t ColNr, const TNameStrType& Value) {
  // The value the store holds is compared after writing, because the store may alter or keep it.
  const TNameStrType old = GetColName(ColNr);
  FRLData->SetColName(ColNr, Value);
  if (GetColName(ColNr) != old) ColumnChanged();
}

void TReportListView::SetColumnFormat(int32_t ColNr, const TColFmtString& Value) {
  const TColFmtString old = GetColumnFormat(ColNr);
  FRLData->SetColumnFormat(ColNr, Value);
  if (GetColumnFormat(ColNr) != old) ColumnChanged();
}

void TReportListView::SetCheckedCol(int32_t ColNr, bool Value) {
  // Checked means a check-box column; unchecked means no check mode.
  SetColCheckMode(ColNr, Value ? TCheckMode::cmBox : TCheckMode::cmNone);
}

void TReportListView::SetColCheckMode(int32_t ColNr, TCheckMode Value) {
  const TCheckMode old = GetColCheckMode(ColNr);
  FRLData->SetColCheckMode(ColNr, Value);
  if (GetColCheckMode(ColNr) != old) ColumnChanged();
}

void TReportListView::ColumnChanged() {
  PaintNow();
  (void)Changed();
}

TAlignment TReportListView::GetColAlignment(int32_t ColNr) const {
  // An out-of-range column reads as left-aligned.
  if (ColNr < 1 || ColNr > NrOfColumns()) return TAlignment::taLeftJustify;
  return FColAlignment[static_cast<std::size_t>(ColNr - 1)];
}

void TReportListView::SetColAlignment(int32_t ColNr, TAlignment Value) {
  if (ColNr < 1 || ColNr > NrOfColumns() || FColAlignment[static_cast<std::size_t>(ColNr - 1)] == Value) return;
  FColAlignment[static_cast<std::size_t>(ColNr - 1)] = Value;
  PaintNow();
  (void)Changed();
}

bool TReportListView::GetColumnEditable(int32_t ColNr) const {
  if (ColNr < 1 || ColNr > NrOfColumns()) return false;
  return FColumnEditable[static_cast<std::size_t>(ColNr - 1)];
}

void TReportListView::SetColumnEditable(int32_t ColNr, bool Value) {
  if (ColNr < 1 || ColNr > NrOfColumns()) return;
  // No notice: the flag is read only when a cell is clicked or selected.
  FColumnEditable[static_cast<std::size_t>(ColNr - 1)] = Value;
}

bool TReportListView::GetColumnIsPwd(int32_t ColNr) const {
  if (ColNr < 1 || ColNr > NrOfColumns()) return false;
  return FColumnIsPwd[static_cast<std::size_t>(ColNr - 1)];
}

void TReportListView::SetColumnIsPwd(int32_t ColNr, bool Value) {
  if (ColNr < 1 || ColNr > NrOfColumns() || FColumnIsPwd[static_cast<std::size_t>(ColNr - 1)] == Value) return;
  FColumnIsPwd[static_cast<std::size_t>(ColNr - 1)] = Value;
  PaintNow();
  (void)Changed();
}

int32_t TReportListView::GetColOrder(int32_t ColNr) const {
  if (ColNr < 1 || ColNr > NrOfColumns()) return 0;
  // Gives the 1-based data column shown at this grid position, or 0 out of range.
  return FColOrder[static_cast<std::size_t>(ColNr - 1)] + 1;
}

int32_t TReportListView::GetColWidths(int32_t Index) const {
  if (Index < 1 || Index > NrOfColumns()) return 0;
  // Index - 1 indexes the order array, whose entry is used as the grid column. With the identity
  // order, Index 3 reads grid column 2.
  return TCustomGrid::ColWidths(FColOrder[static_cast<std::size_t>(Index - 1)]);
}

void TReportListView::SetColWidths(int32_t Index, int32_t Value) {
  if (Index >= 1 && Index <= NrOfColumns())
    TCustomGrid::SetColWidths(FColOrder[static_cast<std::size_t>(Index - 1)], Value);
  (void)ChangedSetup();
}

bool TReportListView::SetColumnOrder(const std::vector<int32_t>& ColList) {
  const int32_t n = NrOfColumns();
  // A list of the wrong length changes nothing. Entries out of range make the result false, but
  // the valid ones are still written.
  if (static_cast<int32_t>(ColList.size()) != n) return false;
  bool ok = true;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = ColList[static_cast<std::size_t>(i)];
    if (c < 1 || c > n)
      ok = false;
    else
      FColOrder[static_cast<std::size_t>(i)] = c - 1;
  }
  return ok;
}

// ---------------------------------------------------------------- row and column states

bool TReportListView::GetRowSelect(int32_t r) const {
  if (r < 1 || r > NrOfRows()) return false;
  // A row outside the table reads as not selected, and in the next getter as not enabled.
  return (FRLData->Strings->GetRowAttrib(r) & kViewRowSelected) != 0;
}

bool TReportListView::GetRowEnabled(int32_t r) const {
  if (r < 1 || r > NrOfRows()) return false;
  return (FRLData->Strings->GetRowAttrib(r) & kViewRowDisabled) == 0;
}

bool TReportListView::GetColSelect(int32_t c) const {
  if (c < 1 || c > NrOfColumns()) return false;
  return (FRLData->Strings->GetColAttrib(c) & kViewColSelected) != 0;
}

bool TReportListView::SetRowBit(int32_t r, uint8_t Bit, bool Value) {
  const uint8_t a = FRLData->Strings->GetRowAttrib(r);
  const uint8_t b = Value ? static_cast<uint8_t>(a | Bit) : static_cast<uint8_t>(a & ~Bit);
  // An unchanged byte means no write and no notice, and the answer is true.
  if (a == b) return true;
  const TAlive alive(this);
  // The write notifies the store's watchers, which may free the view: false then.
  FRLData->Strings->SetRowAttrib(r, b);
  return !alive.Gone();
}

void TReportListView::SetRowSelect(int32_t r, bool Value) {
  if (r < 1 || r > NrOfRows()) return;
  if (!SetRowBit(r, kViewRowSelected, Value)) return;
  PaintNow();
  (void)ChangedSelection();
}

void TReportListView::SetRowEnabled(int32_t r, bool Value) {
  if (r < 1 || r > NrOfRows()) return;
  // Enabling clears the disabled bit; disabling sets it.
  if (!SetRowBit(r, kViewRowDisabled, !Value)) return;
  PaintNow();
  (void)ChangedSelection();
}

void TReportListView::SetColSelect(int32_t c, bool Value) {
  if (c < 1 || c > NrOfColumns()) return;
  const uint8_t a = FRLData->Strings->GetColAttrib(c);
  const uint8_t b = Value ? static_cast<uint8_t>(a | kViewColSelected) : static_cast<uint8_t>(a & ~kViewColSelected);
  // OnSelectedChange follows even when the column already had this mark.
  if (a != b) {
    const TAlive alive(this);
    FRLData->Strings->SetColAttrib(c, b);
    if (alive.Gone()) return;
  }
  PaintNow();
  (void)ChangedSelection();
}

// Passes over every row write only the bytes that change, with the store's notification
// detached; the store then notifies once.
bool TReportListView::SetAllRowBits(uint8_t Bit, bool Value) {
  // The store keeps one empty row when the list has none; that row is left alone.
  if (NrOfRows() < 1) return true;
  // ChangeRowAttribBits tells whether any byte changed; only then the one Changed notice is sent.
  TStringArray* st = FRLData->Strings;
  if (!st->ChangeRowAttribBits(Bit, Value)) return true;
  const TAlive alive(this);
  st->Changed();
  return !alive.Gone();
}

// The selected bit is cleared across the rows, then r's bit is set with the store muted. One
// Changed follows only if something changed. An r out of range just clears.
bool TReportListView::SelectOnly(int32_t r) {
  if (NrOfRows() < 1) return true;
  TStringArray* st = FRLData->Strings;
  bool changed = st->ChangeRowAttribBits(kViewRowSelected, false, r);
  if (r >= 1 && r <= NrOfRows()) {
    const uint8_t a = st->GetRowAttrib(r);
    if (!(a & kViewRowSelected)) {
      {
        // The mute ends before Changed, so the single notice is heard.
        const TChangeMute mute(*st);
        st->SetRowAttrib(r, static_cast<uint8_t>(a | kViewRowSelected));
      }
      changed = true;
    }
  }
  if (!changed) return true;
  const TAlive alive(this);
  st->Changed();
  return !alive.Gone();
}

int32_t TReportListView::FirstSelectedRow() const {
  for (int32_t r = 1; r <= NrOfRows(); ++r) {
    const uint8_t a = FRLData->Strings->GetRowAttrib(r);
    // Looks only at the first selected row: if it is disabled the result is 0, even when later
    // rows are selected.
    if (a & kViewRowSelected) return (a & kViewRowDisabled) ? 0 : r;
  }
  return 0;
}

int32_t TReportListView::FirstSelectedColumn() const {
  for (int32_t c = 1; c <= NrOfColumns(); ++c)
    if (GetColSelect(c)) return c;
  return 0;
}

int32_t TReportListView::NumSelectedRows() const {
  int32_t n = 0;
  for (int32_t r = 1; r <= NrOfRows(); ++r)
    if (FRLData->Strings->GetRowAttrib(r) & kViewRowSelected) ++n;
  return n;
}

int32_t TReportListView::NumSelectedColumns() const {
  int32_t n = 0;
  for (int32_t c = 1; c <= NrOfColumns(); ++c)
    if (GetColSelect(c)) ++n;
  return n;
}

int32_t TReportListView::NumEnabledRows() const {
  int32_t n = 0;
  for (int32_t r = 1; r <= NrOfRows(); ++r)
    if (!(FRLData->Strings->GetRowAttrib(r) & kViewRowDisabled)) ++n;
  return n;
}

void TReportListView::SelectAllRows() {
  // Quiet gives one repaint for all rows, then OnSelectedChange follows once.
  if (!Quiet([&] { SetAllRowBits(kViewRowSelected, true); })) return;
  (void)ChangedSelection();
}

void TReportListView::DeselectAllRows() {
  if (!Quiet([&] { SetAllRowBits(kViewRowSelected, false); })) return;
  (void)ChangedSelection();
}

void TReportListView::EnableAllRows() {
  if (!Quiet([&] { SetAllRowBits(kViewRowDisabled, false); })) return;
  (void)ChangedSelection();
}

void TReportListView::DisableAllRows() {
  if (!Quiet([&] { SetAllRowBits(kViewRowDisabled, true); })) return;
  (void)ChangedSelection();
}

// Every column's mark is heard on its own (OnChange), which may free the view.
void TReportListView::SetAllColumnBits(bool Value) {
  const TAlive alive(this);
  // Each column's write notifies on its own, inside one Quiet.
  if (!Quiet([&] {
        for (int32_t c = 1; c <= NrOfColumns(); ++c) {
          const uint8_t a = FRLData->Strings->GetColAttrib(c);
          FRLData->Strings->SetColAttrib(
              c, Value ? static_cast<uint8_t>(a | kViewColSelected) : static_cast<uint8_t>(a & ~kViewColSelected));
          // Returning ends the body; Quiet then answers false and the method stops.
          if (alive.Gone()) return;
        }
      }))
    return;
  (void)ChangedSelection();
}

void TReportListView::SelectAllColumns() { SetAllColumnBits(true); }

void TReportListView::DeselectAllColumns() { SetAllColumnBits(false); }

void TReportListView::CenterScrollAndSelect(int32_t Row) {
  const TAlive alive(this);
  (void)Quiet([&] {
    if (!SelectOnly(Row)) return;
    const int32_t v = VisibleRowCount();
    // Centres Row: with 10 visible rows and 100 rows, Row 50 gives top 45. Row 98 passes 95,
    // giving top 91 so the last row sits at the bottom. Row 3 gives -2, raised to 1.
    int32_t top = Row > NrOfRows() - v / 2 ? NrOfRows() - v + 1 : Row - v / 2;
    top = std::max(top, 1);
    SetTopRow(top);  // OnTopLeftChanged may free the view
    if (alive.Gone()) return;
    // The grid's anchor and current cell are set directly on the row, without going through
    // SelectCell.
    const int32_t gr = Row + CountHeadRows() - 1;
    if (gr >= FixedRows() && gr < RowCount()) {
      FAnchor = {FixedCols(), gr};
      FCurrent = {FixedCols(), gr};
      InvalidateGrid();
    }
  });
}

// ---------------------------------------------------------------- rows

int32_t TReportListView::AddRow() {
  const TAlive alive(this);
  HideEditor();  // a cell being edited is stored, and heard
  if (alive.Gone()) return 0;
  // SetNrOfRows stores an edit, resizes and raises OnChangeSetup.
  SetNrOfRows(NrOfRows() + 1);
  if (alive.Gone()) return 0;
  return NrOfRows();
}

// The store tells of every cell it moves to make room for a row or to close a gap: the
// row is inserted or removed with the store muted, and the list tells of it once, when
// the grid has its new size.
int32_t TReportListView::InsertRow(int32_t r) {
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone()) return r;
  (void)Quiet([&] {
    // A row in range is inserted before it. A row past the end appends one. A row below 1 only
    // clears the sort columns and is returned unchanged.
    if (r >= 1 && r <= NrOfRows()) {
      (void)FRLData->Batch(
          [&] {
            FRLData->Strings->InsertRow(r);
            FRLData->SetNrRows(NrOfRows() + 1);
            // An inserted row breaks the recorded sort, so no sort column is kept.
            FRLData->SetLastSortColumns(-1, -1);
          },
          false);
      RecountRows();
      // Notify sends the batched notice; false means the view was freed.
      if (!FRLData->Notify()) return;
      (void)ChangedSetup();
      return;
    }
    if (r > NrOfRows()) {
      SetNrOfRows(NrOfRows() + 1);
      if (alive.Gone()) return;
      // The new last row is the one returned.
      r = NrOfRows();
    }
    FRLData->SetLastSortColumns(-1, -1);
  });
  return r;
}

void TReportListView::RemoveRow(int32_t r) {
  if (r < 1 || r > NrOfRows()) return;
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone()) return;
  // With several rows, the row goes in a batch with one notice. The only row goes through the
  // store's own RemoveRow.
  if (NrOfRows() > 1) {
    (void)FRLData->Batch(
        [&] {
          FRLData->Strings->RemoveRow(r);
          FRLData->SetNrRows(NrOfRows() - 1);
        },
        false);
    RecountRows();
    // A false answer from either notice means the view was freed, so nothing is painted.
    if (!FRLData->Notify() || !ChangedSetup()) return;
  } else {
    FRLData->RemoveRow(r);
    if (alive.Gone()) return;
    RecountRows();
  }
  PaintNow();
}

void TReportListView::RemoveEmptyRows() {
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone()) return;
  (void)Quiet([&] {
    // Runs from the last row down, so removals do not shift rows still to be checked.
    for (int32_t r = NrOfRows(); r >= 1; --r) {
      bool empty = true;
      // A row counts as empty only when every column from 0 to NrOfColumns() is empty.
      for (int32_t c = 0; c <= NrOfColumns() && empty; ++c) empty = FRLData->GetElem(c, r).empty();
      if (!empty) continue;
      RemoveRow(r);
      if (alive.Gone()) return;
    }
  });
}

void TReportListView::Fill(const ShortString& s) {
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone()) return;
  (void)Quiet([&] { FRLData->Fill(s); });
}

void TReportListView::Clear() {
  const TAlive alive(this);
  HideEditor();
  if (alive.Gone()) return;
  // The view's column settings first: the data's notice reaches the program.
  const int32_t n = NrOfColumns();
  // Column settings go back to their defaults, and the order to identity.
  FColAlignment.assign(static_cast<std::size_t>(n), TAlignment::taLeftJustify);
  FColumnEditable.assign(static_cast<std::size_t>(n), false);
  FColumnIsPwd.assign(static_cast<std::size_t>(n), false);
  for (int32_t i = 0; i < n; ++i) FColOrder[static_cast<std::size_t>(i)] = i;
  FRLData->Clear();
  if (alive.Gone()) return;
  PaintNow();
}

void TReportListView::Sort(int32_t Col, int32_t ColSec, bool Ascending) {
  const TAlive alive(this);
  FRLData->Sort(Col, ColSec, Ascending);  // the sort hooks and the notice may free the view
  if (alive.Gone()) return;
  PaintNow();
}

void TReportListView::UnSort() {
  const TAlive alive(this);
  FRLData->UnSort();
  if (alive.Gone()) return;
  PaintNow();
}

void TReportListView::SetAllCheckmarksOfCol(int32_t Column, bool Checked) {
  (void)Quiet([&] { FRLData->SetAllCheckmarksOfCol(Column, Checked); });
}

void TReportListView::InvertAllCheckmarksOfCol(int32_t Column) {
  (void)Quiet([&] { FRLData->InvertAllCheckmarksOfCol(Column); });
}

int32_t TReportListView::CountCheckedElemsInCol(int32_t Column) const {
  // A column without check mode counts 0; disabled rows are never counted.
  if (FRLData->GetColCheckMode(Column) == TCheckMode::cmNone) return 0;
  int32_t n = 0;
  for (int32_t r = 1; r <= NrOfRows(); ++r)
    if (GetRowEnabled(r) && FRLData->GetElemChecked(Column, r)) ++n;
  return n;
}

// ---------------------------------------------------------------- column widths

int32_t TReportListView::DetermineMaxColWidth(int32_t ColNr, bool IncludeHeader) {
  // 9 is the margin alone, returned for a column out of range.
  if (ColNr < 1 || ColNr > NrOfColumns()) return 9;
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  const bool italic = Font()->Style().Contains(TFontStyle::fsItalic);
  // Box columns measure GetElem plus 16 pixels for the box; other columns measure the stored
  // string.
  const bool box = FRLData->GetColCheckMode(ColNr) == TCheckMode::cmBox;
  int32_t m = 0;
  for (int32_t r = 1; r <= NrOfRows(); ++r) {
    int32_t w = box ? cv->TextWidth(FRLData->GetElem(ColNr, r)) + 16 : cv->TextWidth(FRLData->Strings->GetString(ColNr, r));
    if (italic) w += 2;
    m = std::max(m, w);
  }
  if (IncludeHeader) {
    int32_t w = cv->TextWidth(FRLData->GetColName(ColNr));
    // The 13 pixels of the sort arrow and the 9 of margin match what the header and cell drawing
    // reserve.
    if (ColNr == LastSortColumn()) w += 13;
    if (italic) w += 2;
    m = std::max(m, w);
  }
  return m + 9;
}

void TReportListView::AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon) {
  if (ColNr < 1 || ColNr > NrOfColumns()) return;
  // At least 4 pixels; Addon may be negative.
  SetColWidths(ColNr, std::max(4, DetermineMaxColWidth(ColNr, IncludeHeader) + Addon));
}

void TReportListView::AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon, int32_t MaxWidth) {
  if (ColNr < 1 || ColNr > NrOfColumns()) return;
  // MaxWidth wins when it is below the minimum of 4.
  SetColWidths(ColNr, std::min(MaxWidth, std::max(4, DetermineMaxColWidth(ColNr, IncludeHeader) + Addon)));
}

void TReportListView::ExpandColWidth(int32_t ColIx, int32_t RightMargin) {
  if (ColIx >= 1 && ColIx <= NrOfColumns()) {
    int32_t others = 0;
    for (int32_t c = 1; c <= NrOfColumns(); ++c)
      if (c != ColIx) others += GetColWidths(c);
    // The column takes what is left of the client width, at least 16 pixels. Client 600, margin 20
    // and others 400 give 180.
    const int32_t w = std::max(16, ClientWidth() - RightMargin - others);
    // The same index mapping as SetColWidths.
    TCustomGrid::SetColWidths(FColOrder[static_cast<std::size_t>(ColIx - 1)], w);
  }
  (void)ChangedSetup();
}

void TReportListView::FitAllColWidths(int32_t ExpandColumn, bool IncludeHeader, int32_t Addon, int32_t MaxWidth,
                                      int32_t RightMargin) {
  const TAlive alive(this);
  (void)Quiet([&] {
    for (int32_t c = 1; c <= NrOfColumns(); ++c) {
      // The expanded column is skipped here and gets the rest once the others are fitted.
      if (c == ExpandColumn) continue;
      AutoColWidth(c, IncludeHeader, Addon, MaxWidth);  // OnChangeSetup may free the view
      if (alive.Gone()) return;
    }
    ExpandColWidth(ExpandColumn, RightMargin);
  });
}

// ---------------------------------------------------------------- mouse

TGridCoord TReportListView::MouseCell(int32_t X, int32_t Y) const {
  // X is the grid column + 1, not mapped through the column order, and 0 left of the cells. Y is a
  // data row from 1, -1 on the column-header row, -2 on the common band, and 0 outside.
  const TGridCoord g = MouseCoord(X, Y);
  TGridCoord res{g.X < 0 ? 0 : g.X + 1, 0};
  if (g.Y < 0) return res;
  const int32_t h = CountHeadRows();
  if (g.Y >= h)
    res.Y = g.Y - h + 1;
  else if (FColHdVis && g.Y == h - 1)
    res.Y = -1;
  else
    res.Y = -2;
  return res;
}

void TReportListView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The last position is kept for DblClick, which receives no coordinates.
  FLastMousePosX = X;
  FLastMousePosY = Y;
  TCustomDrawGrid::MouseMove(Shift, X, Y);
}

void TReportListView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FLastMousePosX = X;
  FLastMousePosY = Y;
  // Every handler reached from here (the grid's, the list's, the program's through the
  // list's notices) may free the view: the press ends there.
  const TAlive alive(this);
  TCustomDrawGrid::MouseDown(Button, Shift, X, Y);
  if (alive.Gone()) return;
  // Right or middle clicks, and presses past the cells, end here.
  if (Button != TMouseButton::mbLeft || X >= GridWidth() || Y >= GridHeight()) return;
  const TGridCoord g = MouseCoord(X, Y);
  if (g.X < 0 || g.Y < 0) return;
  const int32_t h = CountHeadRows();
  const int32_t c = DataCol(g.X);
  const TRect cr = CellRect(g.X, g.Y);
  if (g.Y < h) {
    // A click on the column-header row, more than 4 pixels from either edge (left for resizing),
    // sorts when sorting is enabled.
    if (FColHdVis && g.Y == h - 1 && FSortEnabled && X > cr.Left + 4 && X < cr.Right - 4) {
      const TCursor oldCursor = Screen()->Cursor();
      Screen()->SetCursor(crHourGlass);
      const struct TRestore {
        TCursor Cursor;
        // The hourglass is restored however the block ends.
        ~TRestore() { Screen()->SetCursor(Cursor); }
      } restore{oldCursor};
      // The current row's physical record is found again after the sort through the sort order.
      const int32_t curData = TCustomGrid::Row() - h + 1;
      const int32_t rec =
          curData >= 1 && curData <= NrOfRows() ? FRLData->Strings->GetSortOrder(curData) : 0;
      // Each header click flips the direction.
      FRLData->SetSortToggle(!FRLData->SortToggle());
      Sort(c, SecondarySortColumn(), FRLData->SortToggle());
      if (alive.Gone()) return;
      if (rec > 0) {
        for (int32_t d = 1; d <= NrOfRows(); ++d)
          if (FRLData->Strings->GetSortOrder(d) == rec) {
            // The current cell follows the record to its new row.
            MoveCurrent(TCustomGrid::Col(), d + h - 1, true, true);
            break;
          }
      }
    }
    return;
  }
  const int32_t r = g.Y - h + 1;
  // The placeholder row below the last data row takes no clicks.
  if (r > NrOfRows()) return;
  (void)Quiet([&] {
    TGridOptions o = Options();
    // Editing is allowed only for an editable column and an enabled row, set before the grid could
    // open the editor.
    if (GetColumnEditable(c) && GetRowEnabled(r))
      o.Include(TGridOption::goEditing);
    else
      o.Exclude(TGridOption::goEditing);
    SetOptions(o);  // a cell being edited is stored, and heard
    if (alive.Gone()) return;
    const TCheckMode mode = FRLData->GetColCheckMode(c);
    // A check click lands within 18 pixels of the left edge, with marks not read-only, an enabled
    // row and a visible box, as DrawDataCell draws it.
    if (mode != TCheckMode::cmNone && X < cr.Left + 18 && !FROCheckMarks && GetRowEnabled(r) &&
        (FRLData->Strings->GetString(c, r).size() > 1 || FShowEmptyCBx)) {
      bool state = !FRLData->GetElemChecked(c, r);
      if (!RaiseEvent(this, OnBeforeCheckedChange, this, state, c, r)) return;
      if (mode == TCheckMode::cmRadio) {
        // A box writes 'X' or ' ' into the first character; an empty cell becomes the mark alone.
        FRLData->SetElemChecked(c, r, true);
      } else {
        std::string s = FRLData->Strings->GetString(c, r);
        if (s.empty())
          s = state ? "X" : " ";
        else
          s[0] = state ? 'X' : ' ';
        FRLData->Strings->SetString(c, r, s);
      }
      if (alive.Gone()) return;
      // Handlers rely on receiving the inverse of the new state.
      bool s = !state;
      if (!RaiseEvent(this, OnCheckedChange, this, s, c, r)) return;
    }
    const int32_t cur = TCustomGrid::Row() - h + 1;
    if (cur >= 1 && cur <= NrOfRows()) {
      // Mode 1 selects only the current row; mode 2 allows several.
      if (FRowSelectMode == 1) {
        if (!SelectOnly(cur)) return;
        (void)ChangedSelection();
      } else if (FRowSelectMode == 2) {
        if (Shift.Contains(TShiftStateItem::ssShift)) {
          // Shift copies the anchor row's whole attribute byte to every row between anchor and
          // current. Anchor 3 selected and a shift-click on row 7 select rows 3 to 7.
          const int32_t a = std::clamp(FSelectAnchor, 1, NrOfRows());
          const uint8_t b = FRLData->Strings->GetRowAttrib(a);
          for (int32_t i = std::min(a, cur); i <= std::max(a, cur); ++i) {
            if (FRLData->Strings->GetRowAttrib(i) == b) continue;
            FRLData->Strings->SetRowAttrib(i, b);
            if (alive.Gone()) return;
          }
        } else {
          FSelectAnchor = cur;
          // Ctrl, or FCtrlForMultiSel off, toggles the clicked row; otherwise the click selects it
          // alone.
          const bool done = Shift.Contains(TShiftStateItem::ssCtrl) || !FCtrlForMultiSel
                                ? SetRowBit(cur, kViewRowSelected, !GetRowSelect(cur))
                                : SelectOnly(cur);
          if (!done) return;
        }
        (void)ChangedSelection();
      }
    }
  });
}

void TReportListView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomDrawGrid::MouseUp(Button, Shift, X, Y);
  if (alive.Gone()) return;
  // In mode 2, a release right of the cells, or a left release below them, clears every selected
  // row.
  if (FRowSelectMode == 2 && (X >= GridWidth() || (Y >= GridHeight() && Button == TMouseButton::mbLeft))) {
    if (!Quiet([&] { SetAllRowBits(kViewRowSelected, false); })) return;
    (void)ChangedSelection();
  }
}

void TReportListView::DblClick() {
  const int32_t X = FLastMousePosX, Y = FLastMousePosY;
  const TGridCoord g = MouseCoord(X, Y);
  const int32_t h = CountHeadRows();
  if (FColHdVis && g.Y == h - 1 && g.X >= 0) {
    const TRect cr = CellRect(g.X, g.Y);
    // A double click within 5 pixels of a column-header border auto-sizes the column left of that
    // border.
    const bool nearLeft = X - cr.Left < 5, nearRight = cr.Right - X < 5;
    if (nearLeft || nearRight) {
      // In the right half the border belongs to this column, in the left half to the previous one.
      // Zero-width columns are skipped going left.
      int32_t gc = X > (cr.Left + cr.Right) / 2 ? g.X : g.X - 1;
      while (gc > 1 && TCustomGrid::ColWidths(gc) < 1) --gc;
      if (gc >= 0) AutoColWidth(DataCol(gc), true, 0);
    }
    // Any other double click on the column headers does nothing.
    return;
  }
  TCustomDrawGrid::DblClick();
}

bool TReportListView::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // An empty table does not scroll; false reports the wheel as unhandled.
  if (NrOfRows() < 1) return false;
  return TCustomDrawGrid::DoMouseWheelDown(Shift, MousePos);
}

bool TReportListView::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (NrOfRows() < 1) return false;
  return TCustomDrawGrid::DoMouseWheelUp(Shift, MousePos);
}

// ---------------------------------------------------------------- keyboard

void TReportListView::KeyDown(Word& Key, TShiftState Shift) {
  const TAlive alive(this);
  TCustomDrawGrid::KeyDown(Key, Shift);  // OnKeyDown and the grid's moves may free the view
  if (alive.Gone()) return;
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT: {
      // After the grid moved, the current row becomes the only selected one. A key the base
      // cleared to 0 selects nothing.
      const int32_t cur = TCustomGrid::Row() - CountHeadRows() + 1;
      if (!SelectOnly(cur)) return;
      (void)ChangedSelection();
      break;
    }
    default:
      break;
  }
}

void TReportListView::KeyPress(char& Key) {
  const TAlive alive(this);
  TCustomDrawGrid::KeyPress(Key);  // OnKeyPress and the cell editor may free the view
  if (alive.Gone()) return;
  // Enter, or a key the base cleared to 0, moves down as VK_DOWN would and selects that row.
  if (FAutoAdvance && (Key == '\r' || Key == 0)) {
    Word k = VK_DOWN;
    KeyDown(k, TShiftState{});
  }
}

// ---------------------------------------------------------------- in-place editing

// A cell a handler freed the view from is not selected: the grid stops there.
bool TReportListView::SelectCell(int32_t ACol, int32_t ARow) {
  const TAlive alive(this);
  TGridOptions o = Options();
  // Header row 0 is never editable.
  if (ARow != 0 && GetColumnEditable(DataCol(ACol)))
    o.Include(TGridOption::goEditing);
  else
    o.Exclude(TGridOption::goEditing);
  SetOptions(o);  // a cell being edited is stored, and heard
  if (alive.Gone()) return false;
  const bool can = TCustomDrawGrid::SelectCell(ACol, ARow);
  // True only when the grid allows the cell and the view still exists.
  return can && !alive.Gone();
}

std::string TReportListView::GetEditText(int32_t ACol, int32_t ARow) {
  // The grid row is mapped to a 1-based data row; the event gets the grid column but the data row.
  const int32_t c = DataCol(ACol), r = ARow - CountHeadRows() + 1;
  std::string v = FRLData->GetElem(c, r);
  (void)RaiseEvent(this, OnGetEditText, this, ACol, r, v);
  return v;
}

void TReportListView::SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
  const int32_t c = DataCol(ACol), r = ARow - CountHeadRows() + 1;
  const TAlive alive(this);
  FRLData->SetElem(c, r, Value);  // heard by the program (OnChange)
  if (alive.Gone()) return;
  // The base step runs after the store has the value.
  TCustomGrid::SetEditText(ACol, ARow, Value);
  (void)RaiseEvent(this, OnSetEditText, this, ACol, r, Value);
}

void TReportListView::TopLeftChanged() {
  // The whole grid repaints on a scroll, since the empty message and the inter-row line depend on
  // the top row.
  InvalidateGrid();
  TCustomDrawGrid::TopLeftChanged();
}

void TReportListView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const TAlive alive(this);
  TCustomDrawGrid::SetBounds(ALeft, ATop, AWidth, AHeight);  // OnResize may free the view
  if (alive.Gone()) return;
  PaintNow();
}

// ---------------------------------------------------------------- copying

void TReportListView::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TReportListView*>(Dest)) {
    // Copying to another view is done by that view's Assign.
    d->Assign(this);
    return;
  }
  TCustomDrawGrid::AssignTo(Dest);
}

void TReportListView::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TReportListView*>(Source);
  if (!s) {
    TCustomDrawGrid::Assign(Source);
    return;
  }
  // Assigning a view to itself does nothing.
  if (s == this) return;
  std::vector<TAlignment> al;
  std::vector<bool> ed, pw;
  std::vector<int32_t> order;
  // Copies are made before anything changes, so running out of memory leaves this view as it was.
  try {
    al = s->FColAlignment;
    ed = s->FColumnEditable;
    pw = s->FColumnIsPwd;
    order = s->FColOrder;
  } catch (const std::bad_alloc&) {
    throw EQYRRepListError("Component \"" + Name() + "\": not enough memory on heap");
  }
  const TAlive alive(this);
  HideEditor();  // a cell being edited is stored, and heard
  if (alive.Gone()) return;
  FAutoAdvance = s->FAutoAdvance;
  FLastMousePosX = s->FLastMousePosX;
  FLastMousePosY = s->FLastMousePosY;
  // Handlers are copied, so both views raise the same handlers.
  OnChange = s->OnChange;
  OnChangeSetup = s->OnChangeSetup;
  OnSelectedChange = s->OnSelectedChange;
  OnCheckedChange = s->OnCheckedChange;
  OnBeforeCheckedChange = s->OnBeforeCheckedChange;
  OnGetEditText = s->OnGetEditText;
  OnSetEditText = s->OnSetEditText;
  OnRequestEditFormat = s->OnRequestEditFormat;
  OnPercentDone = s->OnPercentDone;
  OnBeforeRenderCell = s->OnBeforeRenderCell;
  OnBeforeSortExchange = s->OnBeforeSortExchange;
  OnBeforeHTMLExport = s->OnBeforeHTMLExport;
  OnBeforeFilter = s->OnBeforeFilter;
  FSelectAnchor = s->FSelectAnchor;
  FRowSelectMode = s->FRowSelectMode;
  FSortEnabled = s->FSortEnabled;
  FEnabled = s->FEnabled;
  FSelRowColor = s->FSelRowColor;
  FSelRowTextColor = s->FSelRowTextColor;
  FSelColColor = s->FSelColColor;
  FSelColTextColor = s->FSelColTextColor;
  FSelBothColor = s->FSelBothColor;
  FSelBothTextColor = s->FSelBothTextColor;
  FHiLgtColor = s->FHiLgtColor;
  FHiLgtTextColor = s->FHiLgtTextColor;
  FHiLgtBold = s->FHiLgtBold;
  FHiLgtRow = s->FHiLgtRow;
  FHiLgtColumn = s->FHiLgtColumn;
  // A view without a window keeps its painting suppressed until it has one: that is no
  // setting to take over.
  if (s->HandleAllocated()) FSuppressPaint = s->FSuppressPaint;
  FColorNormal = s->FColorNormal;
  FRColorNormal = s->FRColorNormal;
  FRColorShaded = s->FRColorShaded;
  FRowColPattern = s->FRowColPattern;
  FHeaderAlignment = s->FHeaderAlignment;
  FComHdVis = s->FComHdVis;
  FComHdColor = s->FComHdColor;
  FComHdTxtColor = s->FComHdTxtColor;
  FColHdVis = s->FColHdVis;
  FColHdColor = s->FColHdColor;
  FColHdTxtColor = s->FColHdTxtColor;
  FShowEmptyCBx = s->FShowEmptyCBx;
  FInterRowIndi = s->FInterRowIndi;
  FInterRowColor = s->FInterRowColor;
  FInterRowWidth = s->FInterRowWidth;
  FFixedColOne = s->FFixedColOne;
  const bool old = FSuppressPaint;
  // Painting stays off while the store and the grid are rebuilt.
  FSuppressPaint = true;
  FRLData->Assign(s->FRLData);
  // The store's hooks are bound to this view again after it took the source's settings.
  BindData();
  SetColCount(s->ColCount());
  // One fixed column only when at least two columns exist.
  SetFixedCols(FFixedColOne && ColCount() > 1 ? 1 : 0);
  RecountRows();
  FColAlignment = std::move(al);
  FColumnEditable = std::move(ed);
  FColumnIsPwd = std::move(pw);
  FColOrder = std::move(order);
  // The earlier flag is restored, then one repaint follows.
  FSuppressPaint = old;
  PaintNow();
}

// ---------------------------------------------------------------- forwarded file routines

void TReportListView::ExportHTMLTable(const std::string& FileName, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR,
                                      const std::vector<int32_t>& ColumnSelection, int32_t Border,
                                      int32_t CellSpacing, int32_t Cellpadding, bool IncludeHeader,
                                      const std::string& HeadClass, const std::string& CellClass,
                                      const std::string& TableClass) {
  // Forwards every argument to the store unchanged.
  FRLData->ExportHTMLTable(FileName, LoC, LoR, HiC, HiR, ColumnSelection, Border, CellSpacing, Cellpadding,
                           IncludeHeader, HeadClass, CellClass, TableClass);
}

// After a document or lines were read the grid takes the table's new size.  The reading
// is heard (and its progress): a handler may free the view, which then stops.
#define QYR_RL_READER(Call)              \
  const TAlive alive(this);              \
  HideEditor();                          \
  if (alive.Gone()) return {};           \
  const int32_t oldCols = NrOfColumns(); \
  auto res = Call;                       \
  if (alive.Gone()) return res;          \
  if (NrOfColumns() != oldCols) {        \
    ResizeColumnArrays(NrOfColumns());   \
    SetColCount(NrOfColumns());          \
  }                                      \
  RecountRows();                         \
  PaintNow();                            \
  return res;

bool TReportListView::LoadFromXMLFile(const std::string& FileName, const std::string& DataID) {
  // When a read changes the column count, the column arrays are resized (and the order reset)
  // before the grid takes the count. A view freed before reading returns {}.
  QYR_RL_READER(FRLData->LoadFromXMLFile(FileName, DataID))
}
int32_t TReportListView::LoadLinesFromFile(int32_t Column, int32_t FirstRow, const std::string& FileName) {
  QYR_RL_READER(FRLData->LoadLinesFromFile(Column, FirstRow, FileName))
}
bool TReportListView::ReadFromXMLString(const std::string& InString, const std::string& DataID) {
  QYR_RL_READER(FRLData->ReadFromXMLString(InString, DataID))
}
bool TReportListView::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  QYR_RL_READER(FRLData->ReadFromXMLStream(InStream, DataID))
}
bool TReportListView::ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID) {
  QYR_RL_READER(FRLData->ReadFromOpenXMLFile(InFile, DataID))
}
#undef QYR_RL_READER

// ---------------------------------------------------------------- filter

namespace {

// The boolean expression's match: terms joined by AND, OR and NOT, left to right.
bool BooleanMatch(const std::string& Text, const std::string& Expr, bool IgnoreCase) {
  // Words split on spaces; AND, OR and NOT are operators in any case, and each other word is a
  // substring test. After a term the join goes back to AND, so "a b" means a AND b. NOT flips only
  // the next term. No precedence: "a OR b AND c" is (a or b) and c. No terms gives false.
  const std::string hay = IgnoreCase ? LowerCase(Text) : Text;
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < Expr.size()) {
    while (i < Expr.size() && Expr[i] == ' ') ++i;
    std::size_t j = i;
    while (j < Expr.size() && Expr[j] != ' ') ++j;
    if (j > i) words.push_back(Expr.substr(i, j - i));
    i = j;
  }
  bool result = false, first = true;
  enum { kAnd, kOr } op = kOr;
  bool negate = false;
  for (const std::string& w : words) {
    const std::string u = UpperCase(w);
    if (u == "AND") {
      op = kAnd;
      continue;
    }
    if (u == "OR") {
      op = kOr;
      continue;
    }
    if (u == "NOT") {
      negate = !negate;
      continue;
    }
    const std::string term = IgnoreCase ? LowerCase(w) : w;
    bool m = hay.find(term) != std::string::npos;
    if (negate) m = !m;
    if (first) {
      result = m;
      first = false;
    } else {
      result = op == kAnd ? (result && m) : (result || m);
    }
    op = kAnd;
    negate = false;
  }
  return result;
}

// a is the handler's verdict and b the filter's. The Not forms negate b: loANDNot gives a && !b.
bool Combine(bool a, bool b, TLogicOp op) {
  switch (op) {
    case TLogicOp::loAND: return a && b;
    case TLogicOp::loOR: return a || b;
    case TLogicOp::loXOR: return a != b;
    case TLogicOp::loANDNot: return a && !b;
    case TLogicOp::loORNot: return a || !b;
    case TLogicOp::loXORNot: return a == b;
  }
  return a;
}

}  // namespace

void TReportListView::FilterAndSort(const std::string& FilterExp, const std::vector<int32_t>& FilterColumns,
                                    bool IgnoreCase, TFilterMode FilterMode, int32_t SortColumn, bool Ascending) {
  const TAlive alive(this);
  HideEditor();  // a cell being edited is stored, and heard
  if (alive.Gone()) return;
  std::vector<int32_t> cols;
  // Columns out of range are dropped. An empty list means all columns; a list of only invalid
  // columns leaves none, so no row matches by text.
  for (int32_t c : FilterColumns)
    if (c >= 1 && c <= NrOfColumns()) cols.push_back(c);
  if (FilterColumns.empty())
    for (int32_t c = 1; c <= NrOfColumns(); ++c) cols.push_back(c);
  TGrep grep(nullptr);
  // The regular expression is set once for all cells.
  if (FilterMode == TFilterMode::fmGrep) {
    grep.SetStopOnError(false);
    grep.SetIgnoreCase(IgnoreCase);
    grep.SetRegExp(FilterExp);
  }
  const std::string needle = IgnoreCase ? LowerCase(FilterExp) : FilterExp;
  const int32_t n = NrOfRows();
  std::vector<char> found(static_cast<std::size_t>(n) + 1, 0);
  for (int32_t r = 1; r <= n; ++r) {
    bool m = false;
    // A row matches when any of its columns matches.
    for (int32_t c : cols) {
      const std::string t = FRLData->GetElem(c, r);
      switch (FilterMode) {
        case TFilterMode::fmSimple:
          m = (IgnoreCase ? LowerCase(t) : t).find(needle) != std::string::npos;
          break;
        case TFilterMode::fmBoolean:
          m = BooleanMatch(t, FilterExp, IgnoreCase);
          break;
        case TFilterMode::fmGrep: {
          int32_t pos = 0;
          // Each cell is searched from position 1.
          grep.SetSearchStartPos(1);
          m = grep.MatchString(t, pos);
          break;
        }
      }
      if (m) break;
    }
    // The handler gives its own verdict and an operator. The defaults (false and OR) leave the
    // text match as it is.
    if (OnBeforeFilter) {
      bool hf = false;
      TLogicOp op = TLogicOp::loOR;
      // A false answer means the view was freed.
      if (!RaiseEvent(this, OnBeforeFilter, this, r, hf, op)) return;
      m = Combine(hf, m, op);
    }
    found[static_cast<std::size_t>(r)] = m ? 1 : 0;
  }
  const bool shown = Quiet([&] {
    TStringArray* st = FRLData->Strings;
    {
      // The sort hook may free the view (and the store with it): the mute is lifted
      // while the store exists.
      const detail::TLiveMute mute(*st);
      // Matching rows to the front (in their order), then the others; sort the front part.
      std::vector<int32_t> phys(static_cast<std::size_t>(n));
      int32_t k = 0;
      for (int32_t r = 1; r <= n; ++r)
        if (found[static_cast<std::size_t>(r)]) phys[static_cast<std::size_t>(k++)] = st->GetSortOrder(r);
      const int32_t nFound = k;
      for (int32_t r = 1; r <= n; ++r)
        if (!found[static_cast<std::size_t>(r)]) phys[static_cast<std::size_t>(k++)] = st->GetSortOrder(r);
      // Column 0 is a valid sort key; with fewer than two matches there is nothing to sort.
      if (SortColumn >= 0 && SortColumn <= NrOfColumns() && nFound > 1) {
        std::vector<std::string> keys(static_cast<std::size_t>(nFound));
        // Keys by physical row: the index is the identity while they are read.
        st->UnSort();
        for (int32_t i = 0; i < nFound; ++i) {
          // Keys compare lower-cased. The exchange handler may replace each one, and a freed view
          // ends the body.
          std::string key = LowerCase(st->GetString(SortColumn, phys[static_cast<std::size_t>(i)]));
          std::string out = key;
          if (!RaiseEvent(this, OnBeforeSortExchange, this, key, out)) return;
          keys[static_cast<std::size_t>(i)] = out;
        }
        std::vector<int32_t> idx(static_cast<std::size_t>(nFound));
        for (int32_t i = 0; i < nFound; ++i) idx[static_cast<std::size_t>(i)] = i;
        // A stable sort keeps matching rows with equal keys in their earlier order; keys compare
        // byte by byte.
        std::stable_sort(idx.begin(), idx.end(), [&](int32_t a, int32_t b) {
          const auto& ka = keys[static_cast<std::size_t>(a)];
          const auto& kb = keys[static_cast<std::size_t>(b)];
          return Ascending ? ka < kb : kb < ka;
        });
        std::vector<int32_t> front(static_cast<std::size_t>(nFound));
        for (int32_t i = 0; i < nFound; ++i)
          front[static_cast<std::size_t>(i)] = phys[static_cast<std::size_t>(idx[static_cast<std::size_t>(i)])];
        std::copy(front.begin(), front.end(), phys.begin());
      }
      // Row r of the view now shows physical row phys[r - 1]: matches first, then the rest.
      for (int32_t r = 1; r <= n; ++r) st->SetSortOrder(r, phys[static_cast<std::size_t>(r - 1)]);
      for (int32_t r = 1; r <= n; ++r) {
        const uint8_t a = st->GetRowAttrib(r);
        // Exactly the first nFound rows end up selected.
        const uint8_t b = r <= nFound ? static_cast<uint8_t>(a | kViewRowSelected) : static_cast<uint8_t>(a & ~kViewRowSelected);
        if (a != b) st->SetRowAttrib(r, b);
      }
      // The sort column is recorded without a secondary one.
      FRLData->SetLastSortColumns(SortColumn, -1);
    }
    // The mute is lifted by now, so this single notice is heard.
    st->Changed();
  });
  if (!shown) return;
  (void)ChangedSelection();
}

}  // namespace qyr
