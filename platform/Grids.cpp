// The grid control: geometry, painting, selection, keys, mouse and scroll bars.  The
// in-place editors are in Grids_editors.cpp, the string grid in Grids_strings.cpp.
#include "platform/Grids.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <new>

#include "platform/Forms.h"
#include "platform/QtControls.h"
#include "platform/QtGraphics.h"

namespace qyr {

namespace {
// The thickness of the scroll bars.
constexpr int32_t kScrollBarSize = 16;
// How near (in pixels) to a grid line the mouse sizes a column or row.
constexpr int32_t kSizingZone = 2;

// Throws EInvalidGridOperation for a bad column or row index. Being noreturn, callers can use it
// as a guard with nothing after it.
[[noreturn]] void IndexOutOfRange() { throw EInvalidGridOperation("Grid index out of range"); }

// Gives lo for v below lo and hi for v above hi, so it expects lo <= hi. For example, Clamp(7, 1,
// 4) is 4. Callers that could pass a hi below lo wrap it in std::max with lo first, as KeyDown and
// UpdateScrollBars do.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Both edges are inclusive: Right and Bottom are the last column and row inside, so a one-cell
// rect has Left == Right and Top == Bottom.
bool InRect(const TGridRect& R, int32_t C, int32_t Rw) {
  return C >= R.Left && C <= R.Right && Rw >= R.Top && Rw <= R.Bottom;
}

// Moves the element at From to To, shifting those between.
void MoveElement(std::vector<int32_t>& V, int32_t From, int32_t To) {
  // An empty vector means every size is the default (see ColWidths), so there is nothing to move.
  // Otherwise From and To must index V; callers check them against the counts, and ChangeSize
  // keeps a non-empty vector as long as its count. Example, forward: V = {10, 20, 30, 40}, From 1,
  // To 3 gives {10, 30, 40, 20}. Backward: From 3, To 1 gives {10, 40, 20, 30}.
  if (V.empty() || From == To) return;
  int32_t x = V[From];
  if (From < To) std::copy(V.begin() + From + 1, V.begin() + To + 1, V.begin() + From);
  else std::copy_backward(V.begin() + To, V.begin() + From, V.begin() + From + 1);
  V[To] = x;
}

// Where index I goes when the element at From moves to To.
int32_t MovedIndex(int32_t I, int32_t From, int32_t To) {
  // Mirrors MoveElement for a single index, so the current cell and the anchor follow the cells
  // they were on. With From 1 and To 3, index 1 becomes 3, indexes 2 and 3 become 1 and 2, and 0
  // stays 0.
  if (I == From) return To;
  if (From < To && I > From && I <= To) return I - 1;
  if (From > To && I >= To && I < From) return I + 1;
  return I;
}
}  // namespace

// ---------------------------------------------------------------- construction

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // The grid captures the mouse while a button is down, paints its whole area itself, and receives
  // double clicks.
  SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csOpaque, TControlStyleItem::csDoubleClicks});
  SetColor(clWindow);
  SetTabStop(true);
  FVertBar = new QScrollBar(Qt::Vertical, Widget());
  FHorzBar = new QScrollBar(Qt::Horizontal, Widget());
  for (QScrollBar* b : {FVertBar, FHorzBar}) {
    b->setFocusPolicy(Qt::NoFocus);
    // Without tracking, a bar reports its value only when the thumb is let go. SetOptions turns
    // tracking on for goThumbTracking.
    b->setTracking(false);
    b->hide();
    bool horz = b == FHorzBar;
    // Each bar's valueChanged turns into ScrollBarMoved for its own direction. It is ignored while
    // UpdateScrollBars is setting ranges and values, so that pass cannot start a second scroll.
    QObject::connect(b, &QScrollBar::valueChanged, [this, horz](int v) {
      if (FUpdatingBars) return;
      CallFromQt(this, [&] { ScrollBarMoved(horz, v); });
    });
  }
  TWinControl::SetBorderStyle(TBorderStyle::bsSingle);
  // Top-left, current cell and anchor all start at the first cell that is not fixed.
  FTopLeft = {FFixedCols, FFixedRows};
  FCurrent = FTopLeft;
  FAnchor = FCurrent;
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

// ---------------------------------------------------------------- sizes

void TCustomGrid::ChangeSize(int32_t NewColCount, int32_t NewRowCount) {
  // A grid has at least one column and one row. Setting a count below one gives one.
  NewColCount = std::max(1, NewColCount);
  NewRowCount = std::max(1, NewRowCount);
  int32_t oldCols = FColCount, oldRows = FRowCount;
  // Unchanged counts return here, before the editor is hidden or anything repaints.
  if (oldCols == NewColCount && oldRows == NewRowCount) return;
  // Allocate first, so that a grid too large for memory stays as it was.
  std::vector<int32_t> widths, heights;
  try {
    // Only vectors that already hold sizes are copied. Added cells take the default size, and
    // cells past the new count are dropped. An empty vector stays empty, so every cell on that
    // axis keeps the default.
    if (!FColWidths.empty()) {
      widths = FColWidths;
      widths.resize(static_cast<size_t>(NewColCount), FDefaultColWidth);
    }
    if (!FRowHeights.empty()) {
      heights = FRowHeights;
      heights.resize(static_cast<size_t>(NewRowCount), FDefaultRowHeight);
    }
  } catch (const std::bad_alloc&) {
    // A failed allocation leaves every field as it was and surfaces as a grid error instead of
    // std::bad_alloc.
    throw EInvalidGridOperation("Grid too large for operation");
  }
  // The editor is hidden while the old counts still hold. Its pending text is then stored into its
  // cell, which UpdateText checks against FColCount and FRowCount.
  HideEditor();
  // Swapping in vectors built above commits the new sizes without any step that can throw.
  FColWidths.swap(widths);
  FRowHeights.swap(heights);
  FColCount = NewColCount;
  FRowCount = NewRowCount;
  // The hook gets the old counts. The current cell, anchor and top-left are clamped into the new
  // counts only after it has run.
  SizeChanged(oldCols, oldRows);
  ClampCurrent();
  UpdateScrollBars();
  InvalidateGrid();
}

// Only upper bounds are enforced on the current cell and the anchor, since shrinking can only push
// them past the end. Top-left is held within the scrolling cells.
void TCustomGrid::ClampCurrent() {
  auto fix = [&](TGridCoord& c) {
    if (c.X >= FColCount) c.X = FColCount - 1;
    if (c.Y >= FRowCount) c.Y = FRowCount - 1;
  };
  fix(FCurrent);
  fix(FAnchor);
  if (FOptions.Contains(TGridOption::goRowSelect)) FAnchor.X = FColCount - 1;
  FTopLeft.X = Clamp(FTopLeft.X, FFixedCols, FColCount - 1);
  FTopLeft.Y = Clamp(FTopLeft.Y, FFixedRows, FRowCount - 1);
}

void TCustomGrid::SetColCount(int32_t Value) {
  if (Value < 1) Value = 1;
  if (Value == FColCount) return;
  // The number of fixed columns must stay below the column count. It is lowered first, while the
  // old, larger count still passes SetFixedCols' check. Example: 3 fixed columns and a new count
  // of 2 gives 1 fixed column.
  if (Value <= FFixedCols) SetFixedCols(Value - 1);
  ChangeSize(Value, FRowCount);
  if (FOptions.Contains(TGridOption::goRowSelect)) FAnchor.X = FColCount - 1;
}

void TCustomGrid::SetRowCount(int32_t Value) {
  if (Value < 1) Value = 1;
  if (Value == FRowCount) return;
  if (Value <= FFixedRows) SetFixedRows(Value - 1);
  ChangeSize(FColCount, Value);
}

void TCustomGrid::SetFixedCols(int32_t Value) {
  if (Value == FFixedCols) return;
  // A negative count is an index error. A count not below the column count throws a grid error, so
  // at least one scrolling column always remains.
  if (Value < 0) IndexOutOfRange();
  if (Value >= FColCount) throw EInvalidGridOperation("Fixed column count must be less than column count");
  HideEditor();
  FFixedCols = Value;
  // Changing the fixed part resets scrolling and selection to the first scrolling cell instead of
  // trying to keep the old position.
  FTopLeft = {FFixedCols, FFixedRows};
  FCurrent = FTopLeft;
  FAnchor = FCurrent;
  if (FOptions.Contains(TGridOption::goRowSelect)) FAnchor.X = FColCount - 1;
  UpdateScrollBars();
  InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int32_t Value) {
  if (Value == FFixedRows) return;
  if (Value < 0) IndexOutOfRange();
  if (Value >= FRowCount) throw EInvalidGridOperation("Fixed row count must be less than row count");
  HideEditor();
  FFixedRows = Value;
  FTopLeft = {FFixedCols, FFixedRows};
  FCurrent = FTopLeft;
  FAnchor = FCurrent;
  if (FOptions.Contains(TGridOption::goRowSelect)) FAnchor.X = FColCount - 1;
  UpdateScrollBars();
  InvalidateGrid();
}

void TCustomGrid::SetDefaultColWidth(int32_t Value) {
  // Clearing the vector makes every column take the new default, dropping widths set one by one or
  // by dragging.
  FColWidths.clear();
  FDefaultColWidth = std::max(0, Value);
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int32_t Value) {
  FRowHeights.clear();
  FDefaultRowHeight = std::max(0, Value);
  RowHeightsChanged();
}

int32_t TCustomGrid::ColWidths(int32_t Index) const {
  // Indexes outside the grid get the default width instead of an error. Painting and hit tests
  // call this for any index.
  if (FColWidths.empty() || Index < 0 || Index >= FColCount) return FDefaultColWidth;
  return FColWidths[static_cast<size_t>(Index)];
}

int32_t TCustomGrid::RowHeights(int32_t Index) const {
  if (FRowHeights.empty() || Index < 0 || Index >= FRowCount) return FDefaultRowHeight;
  return FRowHeights[static_cast<size_t>(Index)];
}

void TCustomGrid::SetColWidths(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= FColCount) IndexOutOfRange();
  Value = std::max(0, Value);
  if (ColWidths(Index) == Value) return;
  // Per-column widths exist only once one differs from the default. The whole vector is filled
  // with the default before this one entry is set. A value equal to the current width returns
  // early and does not repaint.
  if (FColWidths.empty()) FColWidths.assign(static_cast<size_t>(FColCount), FDefaultColWidth);
  FColWidths[static_cast<size_t>(Index)] = Value;
  ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= FRowCount) IndexOutOfRange();
  Value = std::max(0, Value);
  if (RowHeights(Index) == Value) return;
  if (FRowHeights.empty()) {
    try {
      // The same lazy fill as for columns. Here an allocation failure for a very tall grid becomes
      // a grid error.
      FRowHeights.assign(static_cast<size_t>(FRowCount), FDefaultRowHeight);
    } catch (const std::bad_alloc&) {
      throw EInvalidGridOperation("Grid too large for operation");
    }
  }
  FRowHeights[static_cast<size_t>(Index)] = Value;
  RowHeightsChanged();
}

void TCustomGrid::ColWidthsChanged() {
  UpdateScrollBars();
  InvalidateEditor();
  InvalidateGrid();
}

void TCustomGrid::RowHeightsChanged() {
  UpdateScrollBars();
  InvalidateEditor();
  InvalidateGrid();
}

// Empty here. Descendants get the old column and row counts after the new ones are in place.
void TCustomGrid::SizeChanged(int32_t, int32_t) {}

void TCustomGrid::SetGridLineWidth(int32_t Value) {
  Value = std::max(0, Value);
  if (Value == FGridLineWidth) return;
  FGridLineWidth = Value;
  // The line width counts on both axes. ColWidthsChanged does the same steps as RowHeightsChanged
  // (bars, editor place, repaint), so one call covers both.
  ColWidthsChanged();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  if (Value == FFixedColor) return;
  FFixedColor = Value;
  InvalidateGrid();
}

void TCustomGrid::SetOptions(TGridOptions Value) {
  if (Value == FOptions) return;
  TGridOptions old = FOptions;
  // Row selection and an always-shown editor exclude one another; row selection wins. The equality
  // test above compares the options as given, before this removal.
  if (Value.Contains(TGridOption::goRowSelect)) Value -= TGridOption::goAlwaysShowEditor;
  FOptions = Value;
  if (!Value.Contains(TGridOption::goEditing)) HideEditor();
  // On entering row selection the current cell goes to the first scrolling column and the anchor
  // to the last column. The selected block then spans the whole row.
  if (Value.Contains(TGridOption::goRowSelect) && !old.Contains(TGridOption::goRowSelect)) {
    HideEditor();
    FCurrent.X = FFixedCols;
    FAnchor = {FColCount - 1, FCurrent.Y};
  }
  // With editing on and the editor always shown, editor mode starts at once. UpdateEdit still
  // shows nothing until CanEditShow allows it.
  if (Value.Contains(TGridOption::goAlwaysShowEditor) && Value.Contains(TGridOption::goEditing)) {
    FEditorMode = true;
    UpdateEdit();
  }
  if (FVertBar) {
    FVertBar->setTracking(Value.Contains(TGridOption::goThumbTracking));
    FHorzBar->setTracking(Value.Contains(TGridOption::goThumbTracking));
  }
  UpdateScrollBars();
  InvalidateEditor();
  InvalidateGrid();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  UpdateScrollBars();
}

void TCustomGrid::SetDefaultDrawing(bool Value) {
  if (Value == FDefaultDrawing) return;
  FDefaultDrawing = Value;
  InvalidateGrid();
}

void TCustomGrid::SetDrawingStyle(TGridDrawingStyle Value) {
  if (Value == FDrawingStyle) return;
  FDrawingStyle = Value;
  InvalidateGrid();
}

void TCustomGrid::SetGradientStartColor(TColor Value) {
  FGradientStartColor = Value;
  InvalidateGrid();
}

void TCustomGrid::SetGradientEndColor(TColor Value) {
  FGradientEndColor = Value;
  InvalidateGrid();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
  TCustomControl::SetBorderStyle(Value);
  UpdateScrollBars();
  LayoutScrollBars();
}

void TCustomGrid::ColorChanged() {
  TCustomControl::ColorChanged();
  InvalidateGrid();
}

void TCustomGrid::FontChanged() {
  TCustomControl::FontChanged();
  InvalidateGrid();
}

// ---------------------------------------------------------------- geometry

TCustomGrid::Axis TCustomGrid::CalcAxis(bool Horz, int32_t Extent, int32_t First) const {
  Axis a;
  // Vertical lines separate columns, so on the horizontal axis the vertical-line option sets the
  // line width, and the other way round.
  if (Horz) a.LineWidth = FOptions.Contains(TGridOption::goVertLine) ? FGridLineWidth : 0;
  else a.LineWidth = FOptions.Contains(TGridOption::goHorzLine) ? FGridLineWidth : 0;
  a.FixedCount = Horz ? FFixedCols : FFixedRows;
  a.Count = Horz ? FColCount : FRowCount;
  a.Extent = Extent;
  a.First = First;
  int64_t pos = 0;
  // Example: extent 100, one fixed column of width 20, line width 1. FixedBoundary is 21. With
  // columns of width 30 from First: the first ends at 52 and the second at 83, both fully visible.
  // The third reaches 114, so it is LastVisible, LastFullVisible stays one before it, and
  // GridBoundary is capped at 100. The sums are 64-bit so large sizes cannot overflow.
  for (int32_t i = 0; i < a.FixedCount && pos < Extent; ++i) pos += Size(Horz, i) + a.LineWidth;
  a.FixedBoundary = static_cast<int32_t>(std::min<int64_t>(pos, INT32_MAX));
  a.LastFullVisible = First;
  // If the fixed part already fills the extent, no scrolling cell is visible (LastVisible is First
  // - 1). LastFullVisible still names First, so VisibleColCount and VisibleRowCount give at least
  // one.
  a.LastVisible = First - 1;
  for (int32_t i = First; i < a.Count && pos < Extent; ++i) {
    pos += Size(Horz, i) + a.LineWidth;
    a.LastVisible = i;
    if (pos <= Extent) a.LastFullVisible = i;
  }
  a.GridBoundary = static_cast<int32_t>(std::min<int64_t>(pos, Extent));
  return a;
}

TCustomGrid::Axis TCustomGrid::HorzAxis() const { return CalcAxis(true, ClientWidth(), FTopLeft.X); }
TCustomGrid::Axis TCustomGrid::VertAxis() const { return CalcAxis(false, ClientHeight(), FTopLeft.Y); }

int32_t TCustomGrid::CellAt(const Axis& A, bool Horz, int32_t Pos) const {
  // Each cell's span includes the line after it, so a point on a line belongs to the cell before
  // it. With the example above, position 20 is fixed column 0 and 21 is the first scrolling
  // column. Positions past LastVisible give -1.
  if (Pos < 0 || Pos >= A.Extent) return -1;
  int64_t p = 0;
  for (int32_t i = 0; i < A.FixedCount && p < A.Extent; ++i) {
    p += Size(Horz, i) + A.LineWidth;
    if (Pos < p) return i;
  }
  for (int32_t i = A.First; i <= A.LastVisible; ++i) {
    p += Size(Horz, i) + A.LineWidth;
    if (Pos < p) return i;
  }
  return -1;
}

int32_t TCustomGrid::CellStart(const Axis& A, bool Horz, int32_t Index) const {
  if (Index < 0 || Index >= A.Count) return -1;
  int64_t p = 0;
  // A fixed cell's start is summed from zero. A fixed cell that begins beyond the extent gives -1.
  if (Index < A.FixedCount) {
    for (int32_t i = 0; i < Index && p < A.Extent; ++i) p += Size(Horz, i) + A.LineWidth;
    return p < A.Extent ? static_cast<int32_t>(p) : -1;
  }
  // A scrolled-off cell, before First or past LastVisible, has no start.
  if (Index < A.First || Index > A.LastVisible) return -1;
  p = A.FixedBoundary;
  for (int32_t i = A.First; i < Index; ++i) p += Size(Horz, i) + A.LineWidth;
  return static_cast<int32_t>(p);
}

int32_t TCustomGrid::MaxFirst(bool Horz, int32_t Extent) const {
  // The axis is laid out as if scrolled fully back, only to get FixedBoundary. The walk below goes
  // from the last cell backwards.
  Axis a = CalcAxis(Horz, Extent, Horz ? FFixedCols : FFixedRows);
  int64_t avail = static_cast<int64_t>(Extent) - a.FixedBoundary;
  int64_t used = 0;
  int32_t i = a.Count - 1;
  for (; i >= a.FixedCount; --i) {
    used += Size(Horz, i) + a.LineWidth;
    if (used > avail) break;
  }
  return Clamp(i + 1, a.FixedCount, std::max(a.FixedCount, a.Count - 1));
}

TGridCoord TCustomGrid::MaxTopLeft() const {
  return {MaxFirst(true, ClientWidth()), MaxFirst(false, ClientHeight())};
}

int32_t TCustomGrid::VisibleColCount() const {
  Axis h = HorzAxis();
  // The count is never below one, so page steps and paging keys always move.
  return std::max(1, h.LastFullVisible - FTopLeft.X + 1);
}

int32_t TCustomGrid::VisibleRowCount() const {
  Axis v = VertAxis();
  return std::max(1, v.LastFullVisible - FTopLeft.Y + 1);
}

int32_t TCustomGrid::GridWidth() const { return HorzAxis().GridBoundary; }
int32_t TCustomGrid::GridHeight() const { return VertAxis().GridBoundary; }

// A cell not on screen gives an empty rect. The rect holds the cell without its line and is not
// cut at the client edge.
TRect TCustomGrid::CellRect(int32_t ACol, int32_t ARow) const {
  Axis h = HorzAxis(), v = VertAxis();
  int32_t x = CellStart(h, true, ACol), y = CellStart(v, false, ARow);
  if (x < 0 || y < 0) return TRect();
  return TRect(x, y, x + ColWidths(ACol), y + RowHeights(ARow));
}

TGridCoord TCustomGrid::MouseCoord(int32_t X, int32_t Y) const {
  Axis h = HorzAxis(), v = VertAxis();
  TGridCoord c{CellAt(h, true, X), CellAt(v, false, Y)};
  // A point outside either axis gives {-1, -1}, so callers test one field only for both.
  if (c.X < 0 || c.Y < 0) return {-1, -1};
  return c;
}

void TCustomGrid::MouseToCell(int32_t X, int32_t Y, int32_t& ACol, int32_t& ARow) const {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

// ---------------------------------------------------------------- scroll bars

TRect TCustomGrid::ClientInsets() const {
  TRect r = TCustomControl::ClientInsets();
  // Shown bars come out of the client area, so ClientWidth and ClientHeight, and with them every
  // axis, exclude them.
  if (FVertVisible) r.Right += kScrollBarSize;
  if (FHorzVisible) r.Bottom += kScrollBarSize;
  return r;
}

void TCustomGrid::PaintNonClient(QPainter& P) {
  TCustomControl::PaintNonClient(P);
  // When both bars show, the square between them, at the inner corner of the border, is filled
  // with the button face colour.
  if (FVertVisible && FHorzVisible) {
    TRect b = TCustomControl::ClientInsets();
    P.fillRect(QRect(FWidth - b.Right - kScrollBarSize, FHeight - b.Bottom - kScrollBarSize, kScrollBarSize,
                     kScrollBarSize),
               ToQColor(clBtnFace));
  }
}

void TCustomGrid::LayoutScrollBars() {
  if (!FVertBar) return;
  // The base insets are used, without the bars, so the bars sit just inside the border. When both
  // show, each is shortened by the other's thickness.
  TRect b = TCustomControl::ClientInsets();
  int32_t w = std::max(0, FWidth - b.Left - b.Right), h = std::max(0, FHeight - b.Top - b.Bottom);
  if (FVertVisible) {
    FVertBar->setGeometry(b.Left + w - kScrollBarSize, b.Top, kScrollBarSize,
                          std::max(0, h - (FHorzVisible ? kScrollBarSize : 0)));
    FVertBar->show();
  } else {
    FVertBar->hide();
  }
  if (FHorzVisible) {
    FHorzBar->setGeometry(b.Left, b.Top + h - kScrollBarSize, std::max(0, w - (FVertVisible ? kScrollBarSize : 0)),
                          kScrollBarSize);
    FHorzBar->show();
  } else {
    FHorzBar->hide();
  }
}

void TCustomGrid::UpdateScrollBars() {
  // FUpdatingBars stops the re-entry that ResizeBacking, Widget updates or MoveTopLeft could cause
  // while bars are recomputed.
  if (!FVertBar || FUpdatingBars) return;
  FUpdatingBars = true;
  TRect b = TCustomControl::ClientInsets();
  int32_t w = std::max(0, FWidth - b.Left - b.Right), h = std::max(0, FHeight - b.Top - b.Bottom);
  bool allowV = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
  bool allowH = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
  bool v = false, hz = false;
  // A bar takes room from the other direction: settle in a few rounds.
  for (int k = 0; k < 3; ++k) {
    int32_t cw = std::max(0, w - (v ? kScrollBarSize : 0)), ch = std::max(0, h - (hz ? kScrollBarSize : 0));
    bool nv = allowV && MaxFirst(false, ch) > FFixedRows;
    bool nh = allowH && MaxFirst(true, cw) > FFixedCols;
    if (nv == v && nh == hz) break;
    v = nv;
    hz = nh;
  }
  bool changed = v != FVertVisible || hz != FHorzVisible;
  FVertVisible = v;
  FHorzVisible = hz;
  if (changed) {
    // A bar coming or going changes the client size, so the backing store is resized and the whole
    // control repainted.
    ResizeBacking();
    FNeedsPaint = true;
    if (Widget()) Widget()->update();
  }
  LayoutScrollBars();
  // This must come after FVertVisible and FHorzVisible are set: MaxTopLeft measures ClientWidth
  // and ClientHeight, which depend on the bars through ClientInsets.
  TGridCoord mx = MaxTopLeft();
  // Scrolled further than the new size needs: come back.
  TGridCoord tl{std::min(FTopLeft.X, std::max(mx.X, FFixedCols)), std::min(FTopLeft.Y, std::max(mx.Y, FFixedRows))};
  {
    // Setting range and value with signals blocked keeps these changes from coming back as
    // ScrollBarMoved.
    QSignalBlocker bv(FVertBar), bh(FHorzBar);
    FVertBar->setRange(FFixedRows, std::max(FFixedRows, mx.Y));
    // One page is as many rows or columns as fit fully.
    FVertBar->setPageStep(std::max(1, VisibleRowCount()));
    FVertBar->setSingleStep(1);
    FHorzBar->setRange(FFixedCols, std::max(FFixedCols, mx.X));
    FHorzBar->setPageStep(std::max(1, VisibleColCount()));
    FHorzBar->setSingleStep(1);
    FVertBar->setValue(tl.Y);
    FHorzBar->setValue(tl.X);
  }
  // The flag is cleared before the final scroll, so MoveTopLeft runs in full and TopLeftChanged is
  // raised.
  FUpdatingBars = false;
  if (tl.X != FTopLeft.X || tl.Y != FTopLeft.Y) MoveTopLeft(tl.X, tl.Y);
}

void TCustomGrid::ScrollBarMoved(bool Horz, int32_t Value) {
  // The bar's range is built from MaxTopLeft, so its value needs no clamping here.
  if (Horz) MoveTopLeft(Value, FTopLeft.Y);
  else MoveTopLeft(FTopLeft.X, Value);
}

void TCustomGrid::Resize() {
  // New size first gives new bars and top-left, then the editor is placed on the cell's new rect.
  UpdateScrollBars();
  InvalidateEditor();
  TCustomControl::Resize();
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // The bars' visibility and ranges depend on the now real client size.
  UpdateScrollBars();
  // An editor that is always shown appears with the window.
  if (FEditorMode) UpdateEdit();
}

// ---------------------------------------------------------------- scrolling

void TCustomGrid::SetTopRow(int32_t Value) {
  // The new top is kept among the scrolling rows but not limited to MaxTopLeft. It can go up to
  // the last row, leaving space below.
  Value = Clamp(Value, FFixedRows, FRowCount - 1);
  if (Value != FTopLeft.Y) MoveTopLeft(FTopLeft.X, Value);
}

void TCustomGrid::SetLeftCol(int32_t Value) {
  Value = Clamp(Value, FFixedCols, FColCount - 1);
  if (Value != FTopLeft.X) MoveTopLeft(Value, FTopLeft.Y);
}

void TCustomGrid::MoveTopLeft(int32_t ALeft, int32_t ATop) {
  // No clamping is done here. Callers pass checked values.
  if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
  FTopLeft = {ALeft, ATop};
  // Outside UpdateScrollBars the bars are moved to match, with signals blocked so they do not call
  // back in.
  if (FVertBar && !FUpdatingBars) {
    QSignalBlocker bv(FVertBar), bh(FHorzBar);
    FVertBar->setValue(ATop);
    FHorzBar->setValue(ALeft);
  }
  InvalidateGrid();
  TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {
  // The editor follows its cell as the grid scrolls. A cell scrolled out of view gives an empty
  // rect.
  if (FEditorMode && FInplaceEdit) FInplaceEdit->UpdateLoc(CellRect(FCurrent.X, FCurrent.Y));
}

void TCustomGrid::ClampInView(TGridCoord Coord) {
  // Coordinates outside the grid are ignored without an error.
  if (Coord.X < 0 || Coord.Y < 0 || Coord.X >= FColCount || Coord.Y >= FRowCount) return;
  Axis h = HorzAxis(), v = VertAxis();
  // Like MaxFirst, but the walk ends at `last` instead of the final cell. The result is the
  // smallest first cell that still lets `last` show whole at the far edge, and never past `last`
  // itself.
  auto firstFor = [&](const Axis& a, bool horz, int32_t last) {
    // The first cell that lets `last` show completely at the far edge.
    int64_t avail = static_cast<int64_t>(a.Extent) - a.FixedBoundary;
    int64_t used = 0;
    int32_t i = last;
    for (; i >= a.FixedCount; --i) {
      used += Size(horz, i) + a.LineWidth;
      if (used > avail) break;
    }
    return std::min(last, std::max(a.FixedCount, i + 1));
  };
  int32_t l = FTopLeft.X, t = FTopLeft.Y;
  // Whole rows selected: the columns stay where the user scrolled them.
  if (Coord.X >= FFixedCols && !FOptions.Contains(TGridOption::goRowSelect)) {
    // A cell left of the view becomes the first column. One past the last fully shown column
    // scrolls just far enough to show it whole. Fixed cells and cells already in full view leave
    // the top-left as it is.
    if (Coord.X < l) l = Coord.X;
    else if (Coord.X > h.LastFullVisible) l = firstFor(h, true, Coord.X);
  }
  // The row test takes no account of row selection; in row selection only the columns are left
  // alone.
  if (Coord.Y >= FFixedRows) {
    if (Coord.Y < t) t = Coord.Y;
    else if (Coord.Y > v.LastFullVisible) t = firstFor(v, false, Coord.Y);
  }
  MoveTopLeft(l, t);
}

// ---------------------------------------------------------------- selection

TGridRect TCustomGrid::Selection() const {
  // The anchor and the current cell may lie either way of one another. The block is ordered so
  // Left <= Right and Top <= Bottom.
  TGridRect r(std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y), std::max(FAnchor.X, FCurrent.X),
              std::max(FAnchor.Y, FCurrent.Y));
  if (FOptions.Contains(TGridOption::goRowSelect)) {
    r.Left = FFixedCols;
    r.Right = FColCount - 1;
  }
  return r;
}

void TCustomGrid::SetSelection(const TGridRect& Value) {
  TGridRect old = Selection();
  // The anchor takes the top-left corner and the current cell the bottom-right. The corners are
  // not checked and SelectCell is not consulted.
  FAnchor = {Value.Left, Value.Top};
  FCurrent = {Value.Right, Value.Bottom};
  SelectionMoved(old);
}

void TCustomGrid::SelectionMoved(const TGridRect&) {
  // The current cell moved even when the block did not: the focus frame moves with it.
  InvalidateGrid();
}

// The default lets every cell be chosen. Descendants veto a move by returning false.
bool TCustomGrid::SelectCell(int32_t, int32_t) { return true; }

void TCustomGrid::SetCol(int32_t Value) {
  // The anchor moves with the cell, so setting Col or Row collapses any block to one cell.
  if (Value != FCurrent.X) FocusCell(Value, FCurrent.Y, true);
}

void TCustomGrid::SetRow(int32_t Value) {
  if (Value != FCurrent.Y) FocusCell(FCurrent.X, Value, true);
}

void TCustomGrid::FocusCell(int32_t ACol, int32_t ARow, bool MoveAnchor) {
  // The editor is placed only after the move, and Click comes last, when the new cell is current.
  MoveCurrent(ACol, ARow, MoveAnchor, true);
  UpdateEdit();
  Click();
}

void TCustomGrid::MoveCurrent(int32_t ACol, int32_t ARow, bool MoveAnchor, bool Show) {
  // Indexes are checked before SelectCell is asked. A veto returns with current cell, anchor and
  // view unchanged.
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) IndexOutOfRange();
  if (!SelectCell(ACol, ARow)) return;
  TGridRect old = Selection();
  // The editor is hidden before the current cell changes, so its text is stored into the cell it
  // was editing.
  if (!FOptions.Contains(TGridOption::goAlwaysShowEditor)) HideEditor();
  FCurrent = {ACol, ARow};
  // The anchor stays put only when extending is asked for and range selection is on, as with Shift
  // and the arrow keys.
  if (MoveAnchor || !FOptions.Contains(TGridOption::goRangeSelect)) FAnchor = FCurrent;
  // In row selection the current cell sits on the first scrolling column and the anchor on the
  // last, so Selection spans the row.
  if (FOptions.Contains(TGridOption::goRowSelect)) {
    FCurrent.X = FFixedCols;
    FAnchor.X = FColCount - 1;
  }
  if (Show) ClampInView(FCurrent);
  SelectionMoved(old);
}

void TCustomGrid::MoveColumn(int32_t FromIndex, int32_t ToIndex) {
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FColCount || ToIndex >= FColCount) IndexOutOfRange();
  if (FromIndex == ToIndex) return;
  HideEditor();
  // Only widths move here. Cell contents are for ColumnMoved in descendants, which runs after the
  // current cell and anchor are moved.
  MoveElement(FColWidths, FromIndex, ToIndex);
  FCurrent.X = MovedIndex(FCurrent.X, FromIndex, ToIndex);
  // In row selection the anchor stays on the last column.
  if (!FOptions.Contains(TGridOption::goRowSelect)) FAnchor.X = MovedIndex(FAnchor.X, FromIndex, ToIndex);
  ColumnMoved(FromIndex, ToIndex);
  InvalidateGrid();
}

void TCustomGrid::MoveRow(int32_t FromIndex, int32_t ToIndex) {
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FRowCount || ToIndex >= FRowCount) IndexOutOfRange();
  if (FromIndex == ToIndex) return;
  HideEditor();
  MoveElement(FRowHeights, FromIndex, ToIndex);
  FCurrent.Y = MovedIndex(FCurrent.Y, FromIndex, ToIndex);
  FAnchor.Y = MovedIndex(FAnchor.Y, FromIndex, ToIndex);
  RowMoved(FromIndex, ToIndex);
  InvalidateGrid();
}

void TCustomGrid::ColumnMoved(int32_t, int32_t) {}
void TCustomGrid::RowMoved(int32_t, int32_t) {}

// ---------------------------------------------------------------- invalidation

void TCustomGrid::InvalidateGrid() { Invalidate(); }
// Each of these repaints the whole control, whatever cell, column or row it is given.
void TCustomGrid::InvalidateCell(int32_t, int32_t) { Invalidate(); }
void TCustomGrid::InvalidateCol(int32_t) { Invalidate(); }
void TCustomGrid::InvalidateRow(int32_t) { Invalidate(); }

void TCustomGrid::InvalidateEditor() {
  // A hidden editor is not moved. UpdateEdit places it when it shows again.
  if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) FInplaceEdit->UpdateLoc(CellRect(FCurrent.X, FCurrent.Y));
}

// ---------------------------------------------------------------- painting

void TCustomGrid::Paint() {
  Axis h = HorzAxis(), v = VertAxis();
  TCanvas* c = Canvas();
  // Lines fill only the gaps after each cell and cells fill only their own rects, so the two
  // passes do not overlap.
  DrawLines(h, v);
  DrawCells(h, v);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(Color());
  // The space right of and below the last cell shown takes the control's colour.
  if (h.GridBoundary < h.Extent) c->FillRect(TRect(h.GridBoundary, 0, h.Extent, v.GridBoundary));
  if (v.GridBoundary < v.Extent) c->FillRect(TRect(0, v.GridBoundary, h.Extent, v.Extent));
  bool active = Focused() || (FInplaceEdit && FInplaceEdit->Focused());
  // In row selection the focus frame goes round the whole selected block as seen, not round one
  // cell (DrawCells leaves that out). It is drawn only while the grid or its editor has the focus.
  if (FDefaultDrawing && active && FOptions.Contains(TGridOption::goRowSelect)) {
    TGridRect s = Selection();
    // The block is cut to the rows and columns on screen, so CellStart below finds each corner. In
    // row selection the left edge becomes the first scrolled column.
    int32_t top = std::max(s.Top, FTopLeft.Y), bottom = std::min(s.Bottom, v.LastVisible);
    int32_t left = std::max(s.Left, FTopLeft.X), right = std::min(s.Right, h.LastVisible);
    if (top <= bottom && left <= right) {
      int32_t x0 = CellStart(h, true, left), y0 = CellStart(v, false, top);
      int32_t x1 = CellStart(h, true, right) + ColWidths(right), y1 = CellStart(v, false, bottom) + RowHeights(bottom);
      c->DrawFocusRect(TRect(x0, y0, x1, y1));
    }
  }
}

void TCustomGrid::DrawLines(const Axis& H, const Axis& V) {
  TCanvas* c = Canvas();
  TBrush* b = c->Brush();
  b->SetStyle(TBrushStyle::bsSolid);
  bool fixedV = FOptions.Contains(TGridOption::goFixedVertLine), fixedH = FOptions.Contains(TGridOption::goFixedHorzLine);
  // Fixed lines are black when their option is on and otherwise take the fixed colour, which hides
  // them against fixed cells. Lines between scrolling cells are silver.
  const TColor fixedOn = clBlack, lineOn = clSilver;
  // Vertical lines right of every column that shows, in the fixed-row band and below it.
  if (H.LineWidth > 0) {
    auto column = [&](int32_t i, int32_t x) {
      // The line lies right after the cell, at its start plus its width, as CalcAxis counts it.
      int32_t lx = x + ColWidths(i);
      bool fixedCol = i < FFixedCols;
      if (V.FixedBoundary > 0) {
        b->SetColor(fixedV ? fixedOn : FFixedColor);
        c->FillRect(TRect(lx, 0, lx + H.LineWidth, V.FixedBoundary));
      }
      if (V.GridBoundary > V.FixedBoundary) {
        if (fixedCol) b->SetColor(fixedV ? fixedOn : FFixedColor);
        else b->SetColor(lineOn);
        c->FillRect(TRect(lx, V.FixedBoundary, lx + H.LineWidth, V.GridBoundary));
      }
    };
    int32_t x = 0;
    // Same walk as CalcAxis: fixed columns until the extent is reached, then First to LastVisible.
    for (int32_t i = 0; i < FFixedCols && x < H.Extent; ++i) {
      column(i, x);
      x += ColWidths(i) + H.LineWidth;
    }
    for (int32_t i = H.First; i <= H.LastVisible; ++i) {
      column(i, x);
      x += ColWidths(i) + H.LineWidth;
    }
  }
  if (V.LineWidth > 0) {
    auto row = [&](int32_t i, int32_t y) {
      int32_t ly = y + RowHeights(i);
      bool fixedRow = i < FFixedRows;
      if (H.FixedBoundary > 0) {
        b->SetColor(fixedH ? fixedOn : FFixedColor);
        c->FillRect(TRect(0, ly, H.FixedBoundary, ly + V.LineWidth));
      }
      if (H.GridBoundary > H.FixedBoundary) {
        if (fixedRow) b->SetColor(fixedH ? fixedOn : FFixedColor);
        else b->SetColor(lineOn);
        c->FillRect(TRect(H.FixedBoundary, ly, H.GridBoundary, ly + V.LineWidth));
      }
    };
    int32_t y = 0;
    for (int32_t i = 0; i < FFixedRows && y < V.Extent; ++i) {
      row(i, y);
      y += RowHeights(i) + V.LineWidth;
    }
    for (int32_t i = V.First; i <= V.LastVisible; ++i) {
      row(i, y);
      y += RowHeights(i) + V.LineWidth;
    }
  }
}

void TCustomGrid::DrawCells(const Axis& H, const Axis& V) {
  // Start and Size of a span leave out the line after the cell, so each cell's rect excludes its
  // grid line.
  struct Span {
    int32_t Index, Start, Size;
  };
  auto spans = [&](const Axis& a, bool horz) {
    std::vector<Span> out;
    int32_t p = 0;
    for (int32_t i = 0; i < a.FixedCount && p < a.Extent; ++i) {
      int32_t s = Size(horz, i);
      out.push_back({i, p, s});
      p += s + a.LineWidth;
    }
    for (int32_t i = a.First; i <= a.LastVisible; ++i) {
      int32_t s = Size(horz, i);
      out.push_back({i, p, s});
      p += s + a.LineWidth;
    }
    return out;
  };
  std::vector<Span> cols = spans(H, true), rows = spans(V, false);
  TCanvas* c = Canvas();
  bool active = Focused() || (FInplaceEdit && FInplaceEdit->Focused());
  TGridRect sel = Selection();
  bool editorShows = FEditorMode && FOptions.Contains(TGridOption::goEditing) && FInplaceEdit && FInplaceEdit->Visible();
  bool frame3D = Ctl3D() && (FOptions.Contains(TGridOption::goFixedVertLine) || FOptions.Contains(TGridOption::goFixedHorzLine));
  for (const Span& r : rows) {
    for (const Span& cl : cols) {
      TRect where(cl.Start, r.Start, cl.Start + cl.Size, r.Start + r.Size);
      TGridDrawState state;
      bool fixed = cl.Index < FFixedCols || r.Index < FFixedRows;
      // Fixed cells carry only gdFixed. Focus and selection are marked on scrolling cells only,
      // and focus only while the grid or its editor has the focus.
      if (fixed) {
        state += TGridDrawStateItem::gdFixed;
      } else {
        if (active && r.Index == FCurrent.Y && cl.Index == FCurrent.X) state += TGridDrawStateItem::gdFocused;
        if (InRect(sel, cl.Index, r.Index)) state += TGridDrawStateItem::gdSelected;
      }
      c->SetFont(Font());
      TBrush* b = c->Brush();
      b->SetStyle(TBrushStyle::bsSolid);
      if (fixed) {
        b->SetColor(FFixedColor);
        if (FDefaultDrawing) {
          // The gradient is filled one pixel row at a time. Example, a 3-pixel header: row 0 takes
          // the start colour, row 1 the midpoint, row 2 the end. std::max(1, n - 1) avoids a
          // division by zero for a one-pixel cell.
          if (FDrawingStyle == TGridDrawingStyle::gdsGradient && where.Height() > 0) {
            // System colours are resolved to RGB before their channels are split.
            TColor s = ColorToRGB(FGradientStartColor), e = ColorToRGB(FGradientEndColor);
            int32_t n = where.Height();
            for (int32_t k = 0; k < n; ++k) {
              auto mix = [&](int32_t a, int32_t z) { return a + (z - a) * k / std::max(1, n - 1); };
              b->SetColor(RGB(static_cast<uint8_t>(mix(GetRValue(s), GetRValue(e))),
                              static_cast<uint8_t>(mix(GetGValue(s), GetGValue(e))),
                              static_cast<uint8_t>(mix(GetBValue(s), GetBValue(e)))));
              c->FillRect(TRect(where.Left, where.Top + k, where.Right, where.Top + k + 1));
            }
            // The brush is left clear, not the solid fixed colour, for DrawCell.
            b->SetStyle(TBrushStyle::bsClear);
          } else {
            c->FillRect(where);
          }
        }
      } else if (FDefaultDrawing && state.Contains(TGridDrawStateItem::gdSelected) &&
                 (!state.Contains(TGridDrawStateItem::gdFocused) || FOptions.Contains(TGridOption::goDrawFocusSelected) ||
                  FOptions.Contains(TGridOption::goRowSelect))) {
        b->SetColor(clHighlight);
        c->Font()->SetColor(clHighlightText);
        c->FillRect(where);
      } else {
        b->SetColor(Color());
        if (FDefaultDrawing) c->FillRect(where);
      }
      // While the editor shows over the focused cell, that cell's content is not drawn beneath it.
      if (!(state.Contains(TGridDrawStateItem::gdFocused) && editorShows)) DrawCell(cl.Index, r.Index, where, state);
      // The bevel is one pixel: shadow along the right and bottom, highlight along the left and
      // top, each only for the line kinds switched on.
      if (FDefaultDrawing && fixed && frame3D && where.Width() > 0 && where.Height() > 0) {
        bool v = FOptions.Contains(TGridOption::goFixedVertLine), hz = FOptions.Contains(TGridOption::goFixedHorzLine);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(clBtnShadow);
        if (v) c->FillRect(TRect(where.Right - 1, where.Top, where.Right, where.Bottom));
        if (hz) c->FillRect(TRect(where.Left, where.Bottom - 1, where.Right, where.Bottom));
        c->Brush()->SetColor(clBtnHighlight);
        if (v) c->FillRect(TRect(where.Left, where.Top, where.Left + 1, where.Bottom));
        if (hz) c->FillRect(TRect(where.Left, where.Top, where.Right, where.Top + 1));
      }
      // No frame is drawn round the focused cell when the editor always shows or in row selection,
      // where Paint frames the whole block.
      if (FDefaultDrawing && state.Contains(TGridDrawStateItem::gdFocused) &&
          !(FOptions.Contains(TGridOption::goEditing) && FOptions.Contains(TGridOption::goAlwaysShowEditor)) &&
          !FOptions.Contains(TGridOption::goRowSelect))
        c->DrawFocusRect(where);
    }
  }
}

// ---------------------------------------------------------------- editing

bool TCustomGrid::CanEditShow() const {
  // Editing needs goEditing, no row selection, editor mode, a window handle and a scrolling
  // current cell. It also needs the editor always shown or the focus on the grid or the editor.
  if (!FOptions.Contains(TGridOption::goEditing) || FOptions.Contains(TGridOption::goRowSelect)) return false;
  if (!FEditorMode || !HandleAllocated()) return false;
  if (FCurrent.X < FFixedCols || FCurrent.Y < FFixedRows || FCurrent.X >= FColCount || FCurrent.Y >= FRowCount)
    return false;
  return FOptions.Contains(TGridOption::goAlwaysShowEditor) || Focused() || (FInplaceEdit && FInplaceEdit->Focused());
}

bool TCustomGrid::CanEditAcceptKey(char) const { return true; }
bool TCustomGrid::CanEditModify() const { return true; }
bool TCustomGrid::CanGridAcceptKey(Word, TShiftState) const { return true; }
std::string TCustomGrid::GetEditText(int32_t, int32_t) { return std::string(); }
void TCustomGrid::SetEditText(int32_t, int32_t, const std::string&) {}
std::string TCustomGrid::GetEditMask(int32_t, int32_t) { return std::string(); }
int32_t TCustomGrid::GetEditLimit() { return 0; }
TEditStyle TCustomGrid::GetEditStyle(int32_t, int32_t) { return TEditStyle::esSimple; }
// Editors made here are set up by UpdateEdit: grid pointer, hidden, then parented to the grid.
TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEditList(this); }

void TCustomGrid::SetEditorMode(bool Value) {
  if (!Value) {
    HideEditor();
  } else {
    ShowEditor();
    // Entering edit mode on demand puts the caret in without selecting the whole text.
    if (FInplaceEdit) FInplaceEdit->Deselect();
  }
}

void TCustomGrid::ShowEditor() {
  FEditorMode = true;
  UpdateEdit();
}

void TCustomGrid::UpdateEdit() {
  if (!CanEditShow()) return;
  // The editor is made on first need, hidden until Move places it.
  if (!FInplaceEdit) {
    TInplaceEdit* e = CreateEditor();
    e->FGrid = this;
    e->SetVisible(false);
    e->SetParent(this);
    FInplaceEdit = e;
  }
  bool shows = FInplaceEdit->Visible();
  // On a fresh show or a new cell, the old cell's text is stored first and the new contents
  // loaded. FEditStart records them for UpdateText and CancelEditor.
  if (!shows || !(FEditCell == FCurrent)) {
    if (shows) UpdateText();
    FEditCell = FCurrent;
    FInplaceEdit->UpdateContents();
    FEditStart = FInplaceEdit->EditText();
    FInplaceEdit->SetModified(false);
  }
  bool focus = Focused() || FInplaceEdit->Focused();
  FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
  // Focus moves into the editor only when the grid or editor already had it, and only once the
  // editor shows.
  if (focus && FInplaceEdit->Visible()) {
    FInplaceEdit->SetFocus();
    FInplaceEdit->SelectAll();
  }
  InvalidateGrid();
}

void TCustomGrid::UpdateText() {
  // Text for a cell that no longer exists, after the grid shrank, is dropped.
  if (!FInplaceEdit || FEditCell.X < 0 || FEditCell.Y < 0) return;
  if (FEditCell.X >= FColCount || FEditCell.Y >= FRowCount) return;
  std::string t = FInplaceEdit->EditText();
  // Nothing is written unless the text differs from what was loaded or the editor reports a
  // change.
  if (t == FEditStart && !FInplaceEdit->Modified()) return;
  FEditStart = t;
  FInplaceEdit->SetModified(false);
  SetEditText(FEditCell.X, FEditCell.Y, t);
}

void TCustomGrid::HideEditor() {
  // Editor mode is left even when no editor is shown. FEditCell set to -1 marks that no cell is
  // being edited.
  FEditorMode = false;
  if (!FInplaceEdit || !FInplaceEdit->Visible()) {
    FEditCell = {-1, -1};
    return;
  }
  bool hadFocus = FInplaceEdit->Focused();
  UpdateText();
  FEditCell = {-1, -1};
  // If the editor had the focus it goes back to the grid before the editor is hidden.
  if (hadFocus) SetFocus();
  FInplaceEdit->SetVisible(false);
  InvalidateGrid();
}

void TCustomGrid::CancelEditor() {
  if (!FInplaceEdit || !FInplaceEdit->Visible()) return;
  // The loaded text is put back and marked unmodified. The UpdateText run by HideEditor below then
  // finds nothing to store.
  FInplaceEdit->SetText(FEditStart);
  FInplaceEdit->SetModified(false);
  // An editor that always shows stays up, with its restored text selected.
  if (FOptions.Contains(TGridOption::goAlwaysShowEditor)) {
    FInplaceEdit->SelectAll();
    return;
  }
  HideEditor();
}

void TCustomGrid::DoEnter() {
  TCustomControl::DoEnter();
  // The current cell shows the focus.
  InvalidateGrid();
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  // Focus that moved into the grid's own editor does not end editing.
  if (FInplaceEdit && FInplaceEdit->Focused()) return;
  if (!FOptions.Contains(TGridOption::goAlwaysShowEditor)) HideEditor();
  InvalidateGrid();
}

// ---------------------------------------------------------------- keys

uint32_t TCustomGrid::GetDlgCode() const {
  // Row selection wants arrow keys only, so Tab and typed characters go to the form.
  uint32_t r = DLGC_WANTARROWS;
  if (FOptions.Contains(TGridOption::goRowSelect)) return r;
  if (FOptions.Contains(TGridOption::goTabs)) r |= DLGC_WANTTAB;
  if (FOptions.Contains(TGridOption::goEditing)) r |= DLGC_WANTCHARS;
  return r;
}

void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // A key consumed by the inherited handler, or by an OnKeyDown event set to 0, goes no further.
  if (Key == 0) return;
  if (!CanGridAcceptKey(Key, Shift)) {
    Key = 0;
    return;
  }
  bool rowSel = FOptions.Contains(TGridOption::goRowSelect);
  // Tab past the last cell (Shift+Tab before the first), Tab in row selection and Ctrl+Tab
  // take the focus on to the next (previous) control, as Qt's item views do; a grid with
  // no other control to go to keeps the key.
  auto tabOut = [&](bool Forward) {
    // Only a form that reports no further control keeps the key in the grid. Without a parent form
    // the focus move is still tried.
    if (TForm* f = GetParentForm(this); f && !f->FindNextControl(this, Forward, true, false)) return false;
    Key = 0;
    MoveFocusOn(Forward);
    return true;
  };
  TGridCoord cur = FCurrent, tl = FTopLeft;
  // Paging moves one less than the rows or columns that fit, so one stays in view. With 10 rows
  // visible a page is 9.
  int32_t pageW = std::max(1, VisibleColCount() - 1), pageH = std::max(1, VisibleRowCount() - 1);
  bool handled = true;
  if (Shift.Contains(TShiftStateItem::ssCtrl)) {
    switch (Key) {
      // Ctrl with up or down scrolls the view and leaves the current cell.
      case VK_UP: --tl.Y; break;
      case VK_DOWN: ++tl.Y; break;
      case VK_LEFT:
        if (!rowSel) {
          cur.X -= pageW;
          tl.X -= pageW;
        }
        break;
      case VK_RIGHT:
        if (!rowSel) {
          cur.X += pageW;
          tl.X += pageW;
        }
        break;
      // Ctrl+PgUp goes to the top row shown, Ctrl+PgDn to the last fully shown row.
      case VK_PRIOR: cur.Y = FTopLeft.Y; break;
      case VK_NEXT: cur.Y = FTopLeft.Y + VisibleRowCount() - 1; break;
      case VK_HOME:
        cur = {FFixedCols, FFixedRows};
        break;
      case VK_END:
        cur = {FColCount - 1, FRowCount - 1};
        break;
      case VK_TAB:
        if (!Shift.Contains(TShiftStateItem::ssAlt) && tabOut(!Shift.Contains(TShiftStateItem::ssShift))) return;
        handled = false;
        break;
      default: handled = false;
    }
  } else {
    switch (Key) {
      case VK_UP: --cur.Y; break;
      case VK_DOWN: ++cur.Y; break;
      case VK_LEFT:
        // In row selection left and right scroll the columns, since the current cell spans the
        // row.
        if (rowSel) --tl.X;
        else --cur.X;
        break;
      case VK_RIGHT:
        if (rowSel) ++tl.X;
        else ++cur.X;
        break;
      case VK_NEXT:
        cur.Y += pageH;
        tl.Y += pageH;
        break;
      case VK_PRIOR:
        cur.Y -= pageH;
        tl.Y -= pageH;
        break;
      case VK_HOME:
        if (rowSel) cur.Y = FFixedRows;
        else cur.X = FFixedCols;
        break;
      case VK_END:
        if (rowSel) cur.Y = FRowCount - 1;
        else cur.X = FColCount - 1;
        break;
      case VK_TAB:
        if (!Shift.Contains(TShiftStateItem::ssAlt)) {
          const bool back = Shift.Contains(TShiftStateItem::ssShift);
          if (rowSel) {
            if (tabOut(!back)) return;
            break;
          }
          // Example with 5 columns, 1 fixed: Tab from column 4 of row 2 wraps to column 1 of row
          // 3. Past the last row it leaves the grid if another control can take the focus,
          // otherwise it wraps to the first row.
          cur.X = Clamp(cur.X, FFixedCols, FColCount - 1);
          cur.Y = Clamp(cur.Y, FFixedRows, FRowCount - 1);
          if (back) {
            if (--cur.X < FFixedCols) {
              cur.X = FColCount - 1;
              if (--cur.Y < FFixedRows) {
                if (tabOut(false)) return;
                cur.Y = FRowCount - 1;
              }
            }
          } else if (++cur.X >= FColCount) {
            cur.X = FFixedCols;
            if (++cur.Y >= FRowCount) {
              if (tabOut(true)) return;
              cur.Y = FFixedRows;
            }
          }
          // Shift is cleared so that Shift+Tab moves the anchor with the cell instead of extending
          // the block.
          Shift = TShiftState();
        }
        break;
      // F2 only opens the editor. The current cell and the view are left as they are.
      case VK_F2: SetEditorMode(true); return;
      default: handled = false;
    }
  }
  if (!handled) return;
  // The view is clamped and moved first. FocusCell's ClampInView then works from the new top-left
  // and scrolls only if the cell is still out of view.
  TGridCoord mx = MaxTopLeft();
  tl.X = Clamp(tl.X, FFixedCols, std::max(FFixedCols, mx.X));
  tl.Y = Clamp(tl.Y, FFixedRows, std::max(FFixedRows, mx.Y));
  if (tl.X != FTopLeft.X || tl.Y != FTopLeft.Y) MoveTopLeft(tl.X, tl.Y);
  cur.X = Clamp(cur.X, FFixedCols, FColCount - 1);
  cur.Y = Clamp(cur.Y, FFixedRows, FRowCount - 1);
  // Holding Shift keeps the anchor, so with range selection the block grows.
  if (!(cur == FCurrent)) FocusCell(cur.X, cur.Y, !Shift.Contains(TShiftStateItem::ssShift));
}

void TCustomGrid::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0) return;
  bool always = FOptions.Contains(TGridOption::goAlwaysShowEditor);
  bool editorFocused = FInplaceEdit && FInplaceEdit->Visible() && FInplaceEdit->Focused();
  // Enter toggles the editor and is consumed. With an editor that always shows it stores the text
  // and the key stays for others.
  if (Key == '\r') {
    if (!always) {
      if (FEditorMode) HideEditor();
      else ShowEditor();
      Key = 0;
    } else {
      UpdateText();
    }
    return;
  }
  if (Key == 27) {
    // Escape ends editing without storing; the key stays for the grid's descendants.
    CancelEditor();
    return;
  }
  unsigned char u = static_cast<unsigned char>(Key);
  // Backspace and printable bytes start editing when the editor lacks the focus. They also pass
  // through while a UTF-8 sequence begun here is incomplete, so all its bytes reach
  // ShowEditorChar.
  if (FOptions.Contains(TGridOption::goEditing) && (Key == 8 || u >= 32) && (!editorFocused || !FPendingChars.empty())) {
    ShowEditorChar(Key);
    Key = 0;
  }
}

void TCustomGrid::ShowEditorChar(char Ch) {
  unsigned char u = static_cast<unsigned char>(Ch);
  // Bytes arrive one at a time. A lead or ASCII byte starts a new character and a 10xxxxxx byte
  // continues one.
  bool continuation = (u & 0xC0) == 0x80;
  if (!continuation) {
    FPendingChars.clear();
    ShowEditor();
    if (!FInplaceEdit || !FInplaceEdit->Visible()) return;
    // Only ASCII characters are offered to CanEditAcceptKey. A refusal beeps and leaves the editor
    // as it is.
    if (Ch != 8 && u >= 32 && u < 128 && !CanEditAcceptKey(Ch)) {
      MessageBeep(0);
      return;
    }
    if (!CanEditModify()) return;
    // The whole text is selected, so the first key typed replaces the cell's content, and a
    // backspace empties it.
    FInplaceEdit->SelectAll();
    if (Ch == 8) {
      FInplaceEdit->SetSelText(std::string());
      FInplaceEdit->SetModified(true);
      return;
    }
  } else if (FPendingChars.empty() || !FInplaceEdit || !FInplaceEdit->Visible()) {
    return;
  }
  FPendingChars += Ch;
  // The length of the sequence from its lead byte.
  unsigned char lead = static_cast<unsigned char>(FPendingChars[0]);
  // Example: 'é' comes as 0xC3 then 0xA9. 0xC3 needs 2 bytes and waits. The second byte completes
  // it, and both go in as one insertion.
  size_t need = lead < 0x80 ? 1 : (lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : 2));
  if (FPendingChars.size() >= need) {
    FInplaceEdit->SetSelText(FPendingChars);
    FInplaceEdit->SetModified(true);
    FPendingChars.clear();
  }
}

// ---------------------------------------------------------------- mouse

bool TCustomGrid::SizingHit(int32_t X, int32_t Y, bool& Horz, int32_t& Index, int32_t& LineStart) const {
  Axis h = HorzAxis(), v = VertAxis();
  auto hit = [&](const Axis& a, bool horz, int32_t pos, int32_t& idx, int32_t& start) {
    int64_t p = 0;
    auto test = [&](int32_t i) {
      int64_t end = p + Size(horz, i);
      int64_t mid = end + a.LineWidth / 2;
      if (pos >= mid - kSizingZone && pos <= mid + kSizingZone) {
        idx = i;
        start = static_cast<int32_t>(p);
        return true;
      }
      p = end + a.LineWidth;
      return false;
    };
    for (int32_t i = 0; i < a.FixedCount && p < a.Extent; ++i)
      if (test(i)) return true;
    for (int32_t i = a.First; i <= a.LastVisible; ++i)
      if (test(i)) return true;
    return false;
  };
  // Columns are sized only from within the fixed rows and rows only from within the fixed columns.
  // Column sizing is tried first.
  if (FOptions.Contains(TGridOption::goColSizing) && Y >= 0 && Y < v.FixedBoundary && hit(h, true, X, Index, LineStart)) {
    Horz = true;
    return true;
  }
  if (FOptions.Contains(TGridOption::goRowSizing) && X >= 0 && X < h.FixedBoundary && hit(v, false, Y, Index, LineStart)) {
    Horz = false;
    return true;
  }
  return false;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (CanFocus() && !Focused() && !(FInplaceEdit && FInplaceEdit->Focused())) SetFocus();
  // A double click is left alone here, so it does not restart sizing, moving or selection.
  if (Button == TMouseButton::mbLeft && !Shift.Contains(TShiftStateItem::ssDouble)) {
    bool horz = false;
    int32_t idx = -1, start = 0;
    if (SizingHit(X, Y, horz, idx, start)) {
      HideEditor();
      FGridState = horz ? TGridState::gsColSizing : TGridState::gsRowSizing;
      FSizingIndex = idx;
      FSizingStart = start;
    } else {
      TGridCoord cell = MouseCoord(X, Y);
      if (cell.X >= 0 && cell.Y >= 0) {
        // Pressing a scrolling column's header cell in the fixed rows starts a column drag. A
        // scrolling row's header in the fixed columns starts a row drag.
        if (FOptions.Contains(TGridOption::goColMoving) && cell.Y < FFixedRows && cell.X >= FFixedCols) {
          HideEditor();
          FGridState = TGridState::gsColMoving;
          FMoveIndex = cell.X;
        } else if (FOptions.Contains(TGridOption::goRowMoving) && cell.X < FFixedCols && cell.Y >= FFixedRows) {
          HideEditor();
          FGridState = TGridState::gsRowMoving;
          FMoveIndex = cell.Y;
        } else if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
          // Clicking the current cell again opens the editor. Otherwise the cell is selected, with
          // Shift extending the block from the anchor.
          if (FOptions.Contains(TGridOption::goEditing) && cell == FCurrent && !Shift.Contains(TShiftStateItem::ssShift)) {
            ShowEditor();
          } else {
            MoveCurrent(cell.X, cell.Y, !Shift.Contains(TShiftStateItem::ssShift), true);
            UpdateEdit();
          }
          Click();
          FGridState = TGridState::gsSelecting;
        }
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  switch (FGridState) {
    case TGridState::gsSelecting: {
      Axis h = HorzAxis(), v = VertAxis();
      int32_t c = CellAt(h, true, X), r = CellAt(v, false, Y);
      // Past the edges the selection scrolls on by one cell per move.
      if (X >= h.GridBoundary) c = std::min(FColCount - 1, h.LastFullVisible + 1);
      else if (X < h.FixedBoundary) c = std::max(FFixedCols, FTopLeft.X - 1);
      if (Y >= v.GridBoundary) r = std::min(FRowCount - 1, v.LastFullVisible + 1);
      else if (Y < v.FixedBoundary) r = std::max(FFixedRows, FTopLeft.Y - 1);
      // When editing without range or row selection, dragging does not move the current cell.
      if (c >= FFixedCols && r >= FFixedRows && !(TGridCoord{c, r} == FCurrent) &&
          (FOptions.Contains(TGridOption::goRangeSelect) || FOptions.Contains(TGridOption::goRowSelect) ||
           !FOptions.Contains(TGridOption::goEditing)))
        MoveCurrent(c, r, false, true);
      break;
    }
    case TGridState::gsColSizing:
      // The new size is the distance from the cell's start to the mouse. Sizes of one pixel or
      // less are skipped, so dragging keeps a cell at least two pixels wide or high.
      if (X - FSizingStart > 1) SetColWidths(FSizingIndex, X - FSizingStart);
      break;
    case TGridState::gsRowSizing:
      if (Y - FSizingStart > 1) SetRowHeights(FSizingIndex, Y - FSizingStart);
      break;
    case TGridState::gsNormal: {
      bool horz = false;
      int32_t idx, start;
      // Hovering over a sizing zone shows a split cursor, otherwise the control's own.
      if (SizingHit(X, Y, horz, idx, start)) ApplyCursorToWidget(Widget(), horz ? crHSplit : crVSplit);
      else ApplyCursorToWidget(Widget(), Cursor());
      break;
    }
    default: break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TGridState st = FGridState;
  FGridState = TGridState::gsNormal;
  if (Button == TMouseButton::mbLeft && (st == TGridState::gsColMoving || st == TGridState::gsRowMoving)) {
    bool horz = st == TGridState::gsColMoving;
    Axis a = horz ? HorzAxis() : VertAxis();
    int32_t pos = horz ? X : Y;
    // A drop past the last cell goes to the last visible one. A drop inside the fixed part is
    // moved to the first scrolling index. A drop on no cell, such as outside the client area,
    // moves nothing.
    int32_t to = CellAt(a, horz, pos);
    if (pos >= a.GridBoundary) to = a.LastVisible;
    int32_t lo = horz ? FFixedCols : FFixedRows;
    if (to >= 0) {
      to = std::max(lo, to);
      if (to != FMoveIndex) {
        if (horz) MoveColumn(FMoveIndex, to);
        else MoveRow(FMoveIndex, to);
      }
    }
  }
  // The split cursor shown during sizing is replaced by the control's own.
  if (st == TGridState::gsColSizing || st == TGridState::gsRowSizing) ApplyCursorToWidget(Widget(), Cursor());
  FMoveIndex = -1;
  FSizingIndex = -1;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool r = TCustomControl::DoMouseWheelDown(Shift, MousePos);
  // If no handler took the wheel, it moves the current row by one. The wheel counts as handled
  // even on the last row.
  if (!r) {
    if (FCurrent.Y < FRowCount - 1) SetRow(std::max(FFixedRows, FCurrent.Y + 1));
    r = true;
  }
  return r;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool r = TCustomControl::DoMouseWheelUp(Shift, MousePos);
  if (!r) {
    // Wheel up stops at the first scrolling row.
    if (FCurrent.Y > FFixedRows) SetRow(std::min(FRowCount - 1, FCurrent.Y - 1));
    r = true;
  }
  return r;
}

// ---------------------------------------------------------------- TCustomDrawGrid

void TCustomDrawGrid::DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) {
  // All drawing of a cell's content is left to the OnDrawCell handler. The background, states and
  // focus frame are already set by DrawCells.
  RaiseEventUnguarded(OnDrawCell, this, ACol, ARow, ARect, AState);
}

bool TCustomDrawGrid::SelectCell(int32_t ACol, int32_t ARow) {
  // A cell can be chosen unless the OnSelectCell handler sets `can` to false.
  bool can = true;
  RaiseEventUnguarded(OnSelectCell, this, ACol, ARow, can);
  return can;
}

std::string TCustomDrawGrid::GetEditText(int32_t ACol, int32_t ARow) {
  // With no handler the text is empty.
  std::string v;
  RaiseEventUnguarded(OnGetEditText, this, ACol, ARow, v);
  return v;
}

void TCustomDrawGrid::SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
  RaiseEventUnguarded(OnSetEditText, this, ACol, ARow, Value);
}

std::string TCustomDrawGrid::GetEditMask(int32_t ACol, int32_t ARow) {
  std::string v;
  RaiseEventUnguarded(OnGetEditMask, this, ACol, ARow, v);
  return v;
}

void TCustomDrawGrid::TopLeftChanged() {
  // The editor is moved to its cell's new place before OnTopLeftChanged runs.
  TCustomGrid::TopLeftChanged();
  RaiseEventUnguarded(OnTopLeftChanged, this);
}

void TCustomDrawGrid::ColumnMoved(int32_t FromIndex, int32_t ToIndex) {
  // Only the event is raised. The widths and the current cell were already moved by MoveColumn.
  RaiseEventUnguarded(OnColumnMoved, this, FromIndex, ToIndex);
}

void TCustomDrawGrid::RowMoved(int32_t FromIndex, int32_t ToIndex) {
  RaiseEventUnguarded(OnRowMoved, this, FromIndex, ToIndex);
}

}  // namespace qyr
