// Grids: the self-drawn grid control with two real scroll bars and a real edit field as
// its in-place editor (TCustomGrid, TCustomDrawGrid, TDrawGrid, TStringGrid).
//
// Cost: painting, scrolling, hit testing and moving the current cell walk only the rows
// and columns that show, so their cost follows the visible cells, never RowCount.  The
// vertical scroll bar counts rows (its position is TopRow).  A grid keeps no per-row data
// until a program sets a row height (then one table of heights) or, for TStringGrid,
// writes a cell of that row.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/StdCtrls.h"
#include "platform/Export.h"

class QScrollBar;
class QListWidget;

QYR_PUBLIC_BEGIN
namespace qyr {

QYR_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

struct TGridCoord {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TGridCoord&) const = default;
};
// A block of cells: Left/Top is the first column/row, Right/Bottom the last (inclusive).
using TGridRect = TRect;

enum class TGridOption {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
  goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = Set<TGridOption>;
enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Set<TGridDrawStateItem>;
enum class TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };
enum class TEditStyle { esSimple, esEllipsis, esPickList };
enum class TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };

using TDrawCellEvent = std::function<void(TObject* Sender, int32_t ACol, int32_t ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int32_t ACol, int32_t ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, int32_t ACol, int32_t ARow, std::string& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int32_t ACol, int32_t ARow, const std::string& Value)>;
using TMovedEvent = std::function<void(TObject* Sender, int32_t FromIndex, int32_t ToIndex)>;
using TOnGetPickListItems = std::function<void(int32_t ACol, int32_t ARow, TStrings* Items)>;

class TCustomGrid;

// ---------------------------------------------------------------- in-place editors

// The edit field a grid places over its current cell.  Up, Down, Page Up, Page Down and
// Escape go to the grid (and Tab with goTabs; Left, Right, Home and End at the ends of
// the text with goAlwaysShowEditor); every typed character reaches the grid's KeyPress
// first.
class TInplaceEdit : public TCustomEdit {
 public:
  explicit TInplaceEdit(TComponent* AOwner);
  TCustomGrid* Grid() const { return FGrid; }
  // The mask of the field, in the classic notation ("!99/99/0000;1;_"): 0 a digit,
  // 9 an optional digit, L/l a letter, A/a a letter or digit, C/c any character, # a
  // digit or sign, > and < fold case, \ quotes the next character; the second field 0
  // leaves the literal characters out of EditText, the third is the blank character.
  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& Value);
  // The text with the literals of the mask left out when the mask says so.
  std::string EditText() const;
  void Deselect();
  // Places the field over the cell rectangle R (grid client coordinates) and shows it.
  void Move(const TRect& R);
  bool PosEqual(const TRect& R) const;
  void UpdateLoc(const TRect& R);
  // Reads the text, limit and mask of the grid's current cell.
  virtual void UpdateContents();
  uint32_t GetDlgCode() const override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;

 protected:
  friend class TCustomGrid;
  void DoExit() override;
  virtual void BoundsChanged();
  TCustomGrid* FGrid = nullptr;
  std::string FEditMask;
  bool FSwallowChar = false;
};

// The in-place editor with a button: esEllipsis raises OnEditButtonClick (button click or
// Ctrl+Enter); esPickList drops a list (button click, Alt+Down or F4) filled by
// OnGetPickListItems, in which Up and Down move, Enter takes the item and Escape closes.
class TInplaceEditList : public TInplaceEdit {
 public:
  explicit TInplaceEditList(TComponent* AOwner);
  ~TInplaceEditList() override;
  TEditStyle EditStyle() const { return FEditStyle; }
  void SetEditStyle(TEditStyle Value);
  int32_t ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int32_t Value);
  int32_t DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int32_t Value) { FDropDownRows = Value < 1 ? 1 : Value; }
  TStrings* PickList() const { return FPickList.get(); }
  bool ListVisible() const { return FListVisible; }
  // The item chosen in the open list (-1: none).
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t Value);
  void DropDown();
  void CloseUp(bool Accept);
  void UpdateContents() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  TNotifyEvent OnEditButtonClick;
  TOnGetPickListItems OnGetPickListItems;

 protected:
  virtual void DoEditButtonClick();
  virtual void DoGetPickListItems();
  TRect ClientInsets() const override;
  void PaintNonClient(QPainter& P) override;
  void DoExit() override;

 private:
  TEditStyle FEditStyle = TEditStyle::esSimple;
  int32_t FButtonWidth = 16;
  int32_t FDropDownRows = 8;
  std::unique_ptr<TStringList> FPickList;
  QListWidget* FList = nullptr;
  bool FListVisible = false;
};

// ---------------------------------------------------------------- TCustomGrid

// The grid: ColCount x RowCount cells, the first FixedCols columns and FixedRows rows
// fixed (they do not scroll).  Each cell is drawn through DrawCell with its rectangle
// (without the grid lines, which lie right of and below every cell) and its state.
class TCustomGrid : public TCustomControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arTable; }
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  int32_t ColCount() const { return FColCount; }
  void SetColCount(int32_t Value);
  int32_t RowCount() const { return FRowCount; }
  void SetRowCount(int32_t Value);
  int32_t FixedCols() const { return FFixedCols; }
  // Raises EInvalidGridOperation unless Value is below ColCount.
  void SetFixedCols(int32_t Value);
  int32_t FixedRows() const { return FFixedRows; }
  void SetFixedRows(int32_t Value);
  int32_t DefaultColWidth() const { return FDefaultColWidth; }
  // Every column takes the new width.
  void SetDefaultColWidth(int32_t Value);
  int32_t DefaultRowHeight() const { return FDefaultRowHeight; }
  // Every row takes the new height.
  void SetDefaultRowHeight(int32_t Value);
  int32_t ColWidths(int32_t Index) const;
  void SetColWidths(int32_t Index, int32_t Value);
  int32_t RowHeights(int32_t Index) const;
  void SetRowHeights(int32_t Index, int32_t Value);
  int32_t GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int32_t Value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool Value);
  TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TGridDrawingStyle Value);
  TColor GradientStartColor() const { return FGradientStartColor; }
  void SetGradientStartColor(TColor Value);
  TColor GradientEndColor() const { return FGradientEndColor; }
  void SetGradientEndColor(TColor Value);

  // The current cell.  Setting it asks SelectCell and scrolls the cell into view.
  int32_t Col() const { return FCurrent.X; }
  void SetCol(int32_t Value);
  int32_t Row() const { return FCurrent.Y; }
  void SetRow(int32_t Value);
  // The selected block (the current cell alone without goRangeSelect; whole rows with
  // goRowSelect).
  TGridRect Selection() const;
  void SetSelection(const TGridRect& Value);
  int32_t TopRow() const { return FTopLeft.Y; }
  void SetTopRow(int32_t Value);
  int32_t LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(int32_t Value);
  // Rows and columns that show completely below and right of the fixed ones (at least 1).
  int32_t VisibleColCount() const;
  int32_t VisibleRowCount() const;
  // The extent of the cells that show, lines included, at most the client size.
  int32_t GridWidth() const;
  int32_t GridHeight() const;

  // The rectangle of a cell in client coordinates (empty when the cell does not show).
  TRect CellRect(int32_t ACol, int32_t ARow) const;
  // The cell under a client point; -1, -1 outside the cells.
  TGridCoord MouseCoord(int32_t X, int32_t Y) const;
  void MouseToCell(int32_t X, int32_t Y, int32_t& ACol, int32_t& ARow) const;

  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool Value);
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

  // Moves a column or row with its width or height (and the cells of a string grid).
  void MoveColumn(int32_t FromIndex, int32_t ToIndex);
  void MoveRow(int32_t FromIndex, int32_t ToIndex);

  void InvalidateCell(int32_t ACol, int32_t ARow);
  void InvalidateCol(int32_t ACol);
  void InvalidateRow(int32_t ARow);
  void InvalidateGrid();

  TGridState GridState() const { return FGridState; }
  uint32_t GetDlgCode() const override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // A wheel step moves the current row by one.
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void SetBorderStyle(TBorderStyle Value) override;

 protected:
  friend class TInplaceEdit;
  friend class TInplaceEditList;
  // Draws one cell; the canvas has the control's font and the cell's brush.
  virtual void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) = 0;
  // Asked before a cell becomes the current one; false keeps the old one.
  virtual bool SelectCell(int32_t ACol, int32_t ARow);
  virtual bool CanEditShow() const;
  virtual bool CanEditAcceptKey(char Key) const;
  virtual bool CanEditModify() const;
  virtual bool CanGridAcceptKey(Word Key, TShiftState Shift) const;
  virtual std::string GetEditText(int32_t ACol, int32_t ARow);
  virtual void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value);
  virtual std::string GetEditMask(int32_t ACol, int32_t ARow);
  // The most bytes the editor takes (0: no limit).
  virtual int32_t GetEditLimit();
  virtual TEditStyle GetEditStyle(int32_t ACol, int32_t ARow);
  virtual TInplaceEdit* CreateEditor();
  virtual void TopLeftChanged();
  virtual void ColumnMoved(int32_t FromIndex, int32_t ToIndex);
  virtual void RowMoved(int32_t FromIndex, int32_t ToIndex);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void SizeChanged(int32_t OldColCount, int32_t OldRowCount);
  void Paint() override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  void CreateWnd() override;
  TRect ClientInsets() const override;
  void PaintNonClient(QPainter& P) override;
  void ColorChanged() override;
  void FontChanged() override;

  // Makes ACol, ARow the current cell (asking SelectCell); the anchor of the selection
  // stays unless MoveAnchor.  Raises OnClick as a click on the cell would.
  void FocusCell(int32_t ACol, int32_t ARow, bool MoveAnchor);
  void MoveCurrent(int32_t ACol, int32_t ARow, bool MoveAnchor, bool Show);
  void MoveTopLeft(int32_t ALeft, int32_t ATop);
  void ClampInView(TGridCoord Coord);
  void ShowEditor();
  void HideEditor();
  // Ends editing without storing the text.
  void CancelEditor();
  // Hands the editor's text to SetEditText when it was changed.
  void UpdateText();
  void UpdateEdit();
  void InvalidateEditor();

  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridCoord FTopLeft{1, 1};
  TInplaceEdit* FInplaceEdit = nullptr;
  bool FEditorMode = false;

 private:
  struct Axis {
    int32_t LineWidth = 0;        // effective line width
    int32_t FixedCount = 0;       // fixed cells
    int32_t FixedBoundary = 0;    // end of the fixed cells (lines included)
    int32_t First = 0;            // first scrolled cell shown
    int32_t Count = 0;            // all cells
    int32_t Extent = 0;           // client extent
    int32_t GridBoundary = 0;     // end of the last cell shown (at most Extent)
    int32_t LastFullVisible = 0;  // last cell that shows completely
    int32_t LastVisible = 0;      // last cell that shows at all
  };
  Axis CalcAxis(bool Horz, int32_t Extent, int32_t First) const;
  Axis HorzAxis() const;
  Axis VertAxis() const;
  int32_t Size(bool Horz, int32_t Index) const { return Horz ? ColWidths(Index) : RowHeights(Index); }
  // The cell at a position of one axis (-1 outside the cells).
  int32_t CellAt(const Axis& A, bool Horz, int32_t Pos) const;
  // The start of a cell on one axis (-1 when it does not show).
  int32_t CellStart(const Axis& A, bool Horz, int32_t Index) const;
  // The largest first scrolled cell that still fills the client area.
  int32_t MaxFirst(bool Horz, int32_t Extent) const;
  TGridCoord MaxTopLeft() const;
  void ChangeSize(int32_t NewColCount, int32_t NewRowCount);
  void ClampCurrent();
  void SelectionMoved(const TGridRect& OldSel);
  void UpdateScrollBars();
  void LayoutScrollBars();
  void ScrollBarMoved(bool Horz, int32_t Value);
  bool SizingHit(int32_t X, int32_t Y, bool& Horz, int32_t& Index, int32_t& LineStart) const;
  void DrawCells(const Axis& H, const Axis& V);
  void DrawLines(const Axis& H, const Axis& V);
  void ShowEditorChar(char Ch);

  int32_t FColCount = 5, FRowCount = 5;
  int32_t FFixedCols = 1, FFixedRows = 1;
  int32_t FDefaultColWidth = 64, FDefaultRowHeight = 24;
  int32_t FGridLineWidth = 1;
  std::vector<int32_t> FColWidths;   // empty: every column DefaultColWidth
  std::vector<int32_t> FRowHeights;  // empty: every row DefaultRowHeight
  TColor FFixedColor = clBtnFace;
  TGridOptions FOptions{TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine, TGridOption::goVertLine,
                        TGridOption::goHorzLine, TGridOption::goRangeSelect};
  TScrollStyle FScrollBars = TScrollStyle::ssBoth;
  bool FDefaultDrawing = true;
  TGridDrawingStyle FDrawingStyle = TGridDrawingStyle::gdsThemed;
  TColor FGradientStartColor = clWhite;
  TColor FGradientEndColor = clBtnFace;
  TGridState FGridState = TGridState::gsNormal;
  // Sizing and moving with the mouse.
  int32_t FSizingIndex = -1, FSizingStart = 0;
  int32_t FMoveIndex = -1, FMovePos = -1;
  QScrollBar* FHorzBar = nullptr;
  QScrollBar* FVertBar = nullptr;
  bool FHorzVisible = false, FVertVisible = false;
  bool FUpdatingBars = false;
  // The cell the editor was opened on, the text it started with, and UTF-8 bytes typed
  // before the editor showed.
  TGridCoord FEditCell{-1, -1};
  std::string FEditStart;
  std::string FPendingChars;
};

// ---------------------------------------------------------------- draw grids

class TCustomDrawGrid : public TCustomGrid {
 public:
  using TCustomGrid::TCustomGrid;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;
  TDrawCellEvent OnDrawCell;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TSelectCellEvent OnSelectCell;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;

 protected:
  // Raises OnDrawCell.
  void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(int32_t ACol, int32_t ARow) override;
  std::string GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) override;
  std::string GetEditMask(int32_t ACol, int32_t ARow) override;
  void TopLeftChanged() override;
  void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
  void RowMoved(int32_t FromIndex, int32_t ToIndex) override;
};

class TDrawGrid : public TCustomDrawGrid {
 public:
  using TCustomDrawGrid::TCustomDrawGrid;
};

class TStringGrid;

// One column or one row of a string grid as a list of strings.  It has as many items as
// the grid has rows (or columns); items cannot be inserted or deleted, Add fills the
// first empty item.
class TStringGridStrings : public TStrings {
 public:
  TStringGridStrings(TStringGrid* Grid, int32_t Index, bool IsCol) : FGrid(Grid), FIndex(Index), FIsCol(IsCol) {}
  int32_t Count() const override;
  std::string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::string& S) override;
  TObject* GetObject(int32_t Index) const override;
  void PutObject(int32_t Index, TObject* AObject) override;
  void Insert(int32_t Index, const std::string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  int32_t Add(const std::string& S) override;
  void Assign(const TPersistent* Source) override;

 private:
  TStringGrid* FGrid;
  int32_t FIndex;
  bool FIsCol;
};

// A grid that keeps a text and an object for every cell and draws the texts.  The grid
// stores only the rows that hold something.
class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;
  std::string Cells(int32_t ACol, int32_t ARow) const;
  void SetCells(int32_t ACol, int32_t ARow, const std::string& Value);
  TObject* Objects(int32_t ACol, int32_t ARow) const;
  void SetObjects(int32_t ACol, int32_t ARow, TObject* Value);
  TStrings* Cols(int32_t Index);
  void SetCols(int32_t Index, const TStrings* Value);
  TStrings* Rows(int32_t Index);
  void SetRows(int32_t Index, const TStrings* Value);

 protected:
  // Draws the text 2 pixels right of and below the cell's corner, then raises OnDrawCell.
  void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) override;
  std::string GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) override;
  void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
  void RowMoved(int32_t FromIndex, int32_t ToIndex) override;
  void SizeChanged(int32_t OldColCount, int32_t OldRowCount) override;

 private:
  struct Cell {
    std::string Text;
    TObject* Object = nullptr;
  };
  const Cell* Find(int32_t ACol, int32_t ARow) const;
  Cell& Ensure(int32_t ACol, int32_t ARow);
  void CheckCell(int32_t ACol, int32_t ARow) const;
  std::unordered_map<int32_t, std::vector<Cell>> FData;  // row -> cells
  std::map<int32_t, std::unique_ptr<TStringGridStrings>> FColLists, FRowLists;
};

}  // namespace qyr
QYR_PUBLIC_END
