// The table editor: a grid that shows and edits a TDataTable, one grid cell per table
// cell, with heading columns and rows for the row and column names and attributes.
//
// Grid geometry: grid column 0 holds the row names, grid column 1 the row attributes
// while they show (ColOffset 1); grid row 0 the column names, grid row 1 the column
// attributes while they show (RowOffset 1).  Data column c is grid column c + ColOffset,
// data row r grid row r + RowOffset.  Every indexed member below takes data coordinates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "math/QYR_datatable.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/Graphics.h"
#include "platform/Grids.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

QYR_PUBLIC_BEGIN
namespace qyr {

QYR_DECLARE_EXCEPTION(EQYRNTabedError, EQYRError);

using TBeforeRenderCellEvent = std::function<void(TObject* Sender, int32_t colix, int32_t rowix, std::string& Text,
                                                  TColor& ColorText, TColor& ColorBakg, TFontStyles& FontStyles)>;

using TBeforePopupEvent = std::function<void(TObject* Sender, TPopupMenu* PMenu)>;

class TNTabEd : public TCustomGrid {
 public:
  explicit TNTabEd(TComponent* AOwner);
  ~TNTabEd() override;

  // The table shown and edited.  Owned by the editor unless an external table was
  // attached with AssignAnotherDataMatrix.  The editor watches the table (its
  // ChangeWatchers and NoticeWatchers): the table's events stay the program's, before
  // and after the table is attached.
  TDataTable* Data = nullptr;

  // ------------------------------------------------------------ events
  TNotifyEvent OnChange;
  TNotifyEvent OnHeadingChanged;
  TNotifyEvent OnAttributeChanged;
  TNotifyEvent OnLayoutChanged;
  TNotifyEvent OnCellStateChanged;
  TNotifyEvent OnSelectionChanged;
  TNotifyEvent OnChangeSetup;
  TNotifyEvent OnTopLeftChanged;
  TNotifyEvent OnPaste;
  TBeforeRenderCellEvent OnBeforeRenderCell;
  TOnPercentDoneEvent OnPercentDone;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  // Raised with the data or heading menu just before it opens.
  TBeforePopupEvent OnBeforePopup;

  // ------------------------------------------------------------ settings
  bool AutoAdvance() const { return FAutoAdvance; }
  void SetAutoAdvance(bool Value) { FAutoAdvance = Value; }
  TOrientation AutoAdvanceDir() const { return FAutoAdvDir; }
  void SetAutoAdvanceDir(TOrientation Value) { FAutoAdvDir = Value; }
  bool AttribRowVisible() const { return GetRowAttVis(); }
  bool GetRowAttVis() const { return FColOffset == 1; }
  void SetRowAttVis(bool Value);
  void SetAttribRowVisible(bool Value) { SetRowAttVis(Value); }
  bool AttribColVisible() const { return GetColAttVis(); }
  bool GetColAttVis() const { return FRowOffset == 1; }
  void SetColAttVis(bool Value);
  void SetAttribColVisible(bool Value) { SetColAttVis(Value); }
  bool BlockInternalPopup() const { return FBlockIntPopup; }
  void SetBlockInternalPopup(bool Value) { FBlockIntPopup = Value; }
  bool CommentEditingAllowed() const { return FCommEdAllowed; }
  void SetCommentEditingAllowed(bool Value) { FCommEdAllowed = Value; }
  std::string GetComment() const;
  std::string Comment() const { return GetComment(); }
  void SetComment(const std::string& s);

  TColor ColorBackground() const { return FColorBkgnd; }
  void SetColorBackground(TColor Value);
  TColor ColorFixed() const { return FColorFixed; }
  void SetColorFixed(TColor Value);
  TColor ColorNormal() const { return FColorNormal; }
  void SetColorNormal(TColor Value);
  TColor ColorSelected() const { return FColorSelected; }
  void SetColorSelected(TColor Value);
  TColor ColorMarkedA() const { return FColorMarked1; }
  void SetColorMarkedA(TColor Value);
  TColor ColorMarkedB() const { return FColorMarked2; }
  void SetColorMarkedB(TColor Value);
  TColor ColorMarkedBoth() const { return FColorMarkedBoth; }
  void SetColorMarkedBoth(TColor Value);
  TColor ColorRangeSelFG() const { return FColorRngSelFG; }
  void SetFColorRngSelFG(TColor Value);
  void SetColorRangeSelFG(TColor Value) { SetFColorRngSelFG(Value); }
  TColor ColorRangeSelBG() const { return FColorRngSelBG; }
  void SetFColorRngSelBG(TColor Value);
  void SetColorRangeSelBG(TColor Value) { SetFColorRngSelBG(Value); }
  bool BoldMarks() const { return FBoldMarks; }
  void SetBoldMarks(bool Value);
  bool BoldSelHeads() const { return FBoldSelHeads; }
  void SetBoldSelHeads(bool Value);
  bool ClipboardUseFullPrec() const { return FClipUseFullPrec; }
  void SetClipboardUseFullPrec(bool Value) { FClipUseFullPrec = Value; }
  int32_t NomEditDropDownCount() const { return FDropdownCount; }
  void SetDropdownCount(int32_t Value);
  void SetNomEditDropDownCount(int32_t Value) { SetDropdownCount(Value); }
  int32_t NumWidth() const { return FNumWidth; }
  void SetNumWidth(int32_t Value);
  bool DataReadOnly() const { return FReadOnly; }
  void SetDataReadOnly(bool Value);
  bool OptimizeRowHeight() const { return FOptRowHeight; }
  void SetOptRowHeight(bool Value);
  void SetOptimizeRowHeight(bool Value) { SetOptRowHeight(Value); }
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);
  int32_t GetDefColWidth() const { return DefaultColWidth(); }
  void SetDefColWidth(int32_t Value);
  // Kept for the program; the editor draws in one style.
  TGridDrawingStyle DrawingStyle() const { return FDrawingStyleStored; }
  void SetDrawingStyle(TGridDrawingStyle Value) { FDrawingStyleStored = Value; }
  TColor GradientStartColor() const { return FGradientStart; }
  void SetGradientStartColor(TColor Value) { FGradientStart = Value; }
  TColor GradientEndColor() const { return FGradientEnd; }
  void SetGradientEndColor(TColor Value) { FGradientEnd = Value; }
  uint32_t StyleElements() const { return FStyleElements; }
  void SetStyleElements(uint32_t Value) { FStyleElements = Value; }

  // First data column and row that show (data coordinates).
  int32_t GetLeftCol() const { return LeftCol() - FColOffset; }
  void SetLeftCol(int32_t Value);
  int32_t GetTopRow() const { return TopRow() - FRowOffset; }
  void SetTopRow(int32_t Value);

  // ------------------------------------------------------------ size
  int32_t GetNrCols() const;
  int32_t GetNrRows() const;
  int32_t NrOfColumns() const { return GetNrCols(); }
  int32_t NrOfRows() const { return GetNrRows(); }
  // Resize the table (keeping the other dimension) and raise OnChangeSetup once.
  void SetNrCols(int32_t Value);
  void SetNrRows(int32_t Value);
  void Redimension(int32_t NrCols, int32_t NrRows);
  void InsertRow(int32_t ix);
  void InsertColumn(int32_t ix);
  void RemoveRow(int32_t ix);
  void RemoveColumn(int32_t ix);
  void MirrorColumns();
  void MirrorRows();
  // Empties the table, names columns "C-n" and rows "R-n", decimals back to 3.
  void Clear();

  // ------------------------------------------------------------ cells
  double GetElem(int32_t ACol, int32_t ARow) const;
  void SetElem(int32_t ACol, int32_t ARow, double Value);
  double Elem(int32_t ACol, int32_t ARow) const { return GetElem(ACol, ARow); }
  uint8_t GetCellState(int32_t ACol, int32_t ARow) const;
  uint8_t CellState(int32_t ACol, int32_t ARow) const { return GetCellState(ACol, ARow); }
  // Stores the whole state byte (ignored outside the table), then repaints and raises
  // OnCellStateChanged.
  void SetCellState(int32_t ACol, int32_t ARow, uint8_t Value);
  bool GetIsNumber(int32_t ACol, int32_t ARow) const;
  bool IsNumber(int32_t ACol, int32_t ARow) const { return GetIsNumber(ACol, ARow); }
  bool GetIsEmpty(int32_t ACol, int32_t ARow) const;
  bool IsEmpty(int32_t ACol, int32_t ARow) const { return GetIsEmpty(ACol, ARow); }
  void SetIsEmpty(int32_t ACol, int32_t ARow, bool Value);
  bool GetElemMarkedA(int32_t ACol, int32_t ARow) const;
  bool GetElemMarkedB(int32_t ACol, int32_t ARow) const;
  bool ElemMarkedA(int32_t ACol, int32_t ARow) const { return GetElemMarkedA(ACol, ARow); }
  bool ElemMarkedB(int32_t ACol, int32_t ARow) const { return GetElemMarkedB(ACol, ARow); }
  void SetElemMarkedA(int32_t ACol, int32_t ARow, bool Value);
  void SetElemMarkedB(int32_t ACol, int32_t ARow, bool Value);
  bool IfRowMarked(int32_t row) const;
  bool IfColumnMarked(int32_t col) const;
  bool IfAnyMarked() const;
  int32_t NrOfMarkedDataA() const;
  int32_t NrOfMarkedDataB() const;
  void UnMarkAllElems();
  void MarkAllElemsA();
  void MarkAllElemsB();
  void Fill(double value);
  int32_t FillMarkedCells(double value, uint8_t Statemask);
  void InvertCellStates(uint8_t StateMask);
  void ExchangeMarkings();

  // ------------------------------------------------------------ headings
  TDTNameStr GetColName(int32_t ColNr) const;
  TDTNameStr GetRowName(int32_t RowNr) const;
  TDTNameStr ColName(int32_t ColNr) const { return GetColName(ColNr); }
  TDTNameStr RowName(int32_t RowNr) const { return GetRowName(RowNr); }
  void SetColName(int32_t ColNr, const TDTNameStr& HLine);
  void SetRowName(int32_t RowNr, const TDTNameStr& HLine);
  uint8_t GetColAttrib(int32_t ColNr) const;
  uint8_t GetRowAttrib(int32_t RowNr) const;
  uint8_t ColAttrib(int32_t ColNr) const { return GetColAttrib(ColNr); }
  uint8_t RowAttrib(int32_t RowNr) const { return GetRowAttrib(RowNr); }
  void SetColAttrib(int32_t ColNr, uint8_t Attrib);
  void SetRowAttrib(int32_t RowNr, uint8_t Attrib);

  // ------------------------------------------------------------ layout
  // Decimals of a column, -1..10 (-1 and 9, 10 show exponent notation).
  int8_t GetDecPlaces(int32_t ColNr) const;
  int8_t DecPlaces(int32_t ColNr) const { return GetDecPlaces(ColNr); }
  void SetDecPlaces(int32_t ColNr, int32_t Dp);
  // Index >= 1 a data column, 0 the row-name column, negative the attribute column.
  int32_t GetColWidths(int32_t Index) const;
  void SetColWidths(int32_t Index, int32_t Value);
  // Index >= 1 a data row, 0 the column-name row, negative the attribute row.
  void SetRowHeight(int32_t Index, int32_t Value);
  int32_t AutoRowHeight(int32_t RowNr, int32_t Addon);
  int32_t AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon);

  // ------------------------------------------------------------ tables
  // Shows an external table (owned by the caller); the editor's own table is freed.
  // When the external table is destroyed, the editor goes on with a new table of its own.
  void AssignAnotherDataMatrix(TDataTable* NewDTab);
  void CopyContentsFrom(const TDataTable* ExtTab);
  bool CopyCellStatesFrom(const TDataTable* ExtTab);
  void SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                bool IncludeHeaders);
  void SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                bool IncludeHeaders);
  void SortColAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortRowAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortColNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortColNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortRowNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortRowNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  int32_t FindColIndex(const TDTNameStr& ColID) const;
  int32_t FindRowIndex(const TDTNameStr& RowID) const;

  // ------------------------------------------------------------ notifications
  // Each raises its event unless painting is suppressed; false when the handler freed the
  // editor (the caller then touches it no more).
  bool ChangedData();
  bool ChangedHeading();
  bool ChangedAttrib();
  bool ChangedLayout();
  bool ChangedCellStates();
  bool ChangedSelection();
  bool ChangedSetup();
  void BeforeRenderCell(TObject* Sender, int32_t colix, int32_t rowix, std::string& Text, TColor& ColorText,
                        TColor& ColorBakg, TFontStyles& FontStyles);

  // ------------------------------------------------------------ popup menus
  // Item i (1..12) of the data menu, (1..5) of the heading menu, is enabled exactly when
  // bit i-1 of the mask is set.
  int32_t PopupDMask() const { return FPopupDMask; }
  void SetPopupDMask(int32_t Value);
  int32_t PopupHMask() const { return FPopupHMask; }
  void SetPopupHMask(int32_t Value);
  // Captions of the data items (1..12), heading items (1..5), and of the items (1..4)
  // of both mark and both unmark submenus; other indices are ignored (read empty).
  void SetPopupDCaption(int32_t ix, const TDTNameStr& text);
  void SetPopupHCaption(int32_t ix, const TDTNameStr& text);
  void SetPopupMCaption(int32_t ix, const TDTNameStr& text);
  void SetPopupUCaption(int32_t ix, const TDTNameStr& text);
  TDTNameStr GetPopupDCaption(int32_t ix) const;
  TDTNameStr GetPopupHCaption(int32_t ix) const;
  TDTNameStr GetPopupMCaption(int32_t ix) const;
  TDTNameStr GetPopupUCaption(int32_t ix) const;
  // The block Extract from Clipboard writes: columns of the widest line, rows from the
  // first to the last line holding a number.  False (1 x 1) without text or numbers.
  bool GetClipMatrixSize(int32_t& NCols, int32_t& NRows) const;

  // ------------------------------------------------------------ commands
  // The handlers of the built-in menus; programs may attach them to menus of their own.
  // Each works on the selection or on the cell of the last mouse press.
  void PopupMenuDLoadPopup(TObject* Sender);
  void PopupMenuClickMarkARange(TObject* Sender);
  void PopupMenuClickMarkAColumn(TObject* Sender);
  void PopupMenuClickMarkARow(TObject* Sender);
  void PopupMenuClickMarkAAll(TObject* Sender);
  void PopupMenuClickMarkBRange(TObject* Sender);
  void PopupMenuClickMarkBColumn(TObject* Sender);
  void PopupMenuClickMarkBRow(TObject* Sender);
  void PopupMenuClickMarkBAll(TObject* Sender);
  void PopupMenuClickUnMarkARange(TObject* Sender);
  void PopupMenuClickUnMarkAColumn(TObject* Sender);
  void PopupMenuClickUnMarkARow(TObject* Sender);
  void PopupMenuClickUnMarkAAll(TObject* Sender);
  void PopupMenuClickUnMarkBRange(TObject* Sender);
  void PopupMenuClickUnMarkBColumn(TObject* Sender);
  void PopupMenuClickUnMarkBRow(TObject* Sender);
  void PopupMenuClickUnMarkBAll(TObject* Sender);
  void PopupMenuClickUnMarkAll(TObject* Sender);
  void PopupMenuClickClear(TObject* Sender);
  void PopupMenuClickEmptyCells(TObject* Sender);
  void PopupMenuClickCopy(TObject* Sender);
  void PopupMenuClickPaste(TObject* Sender);
  void PopupMenuClickExtClip(TObject* Sender);
  void PopupMenuClickEdit(TObject* Sender);
  void PopupMenuClickSelAll(TObject* Sender);
  void PopupMenuClickSelectCol(TObject* Sender);
  void PopupMenuClickSelectRow(TObject* Sender);
  void PopupMenuClickInsertCol(TObject* Sender);
  void PopupMenuClickInsertRow(TObject* Sender);
  void PopupMenuClickDeleteCol(TObject* Sender);
  void PopupMenuClickDeleteRow(TObject* Sender);
  void PopupMenuClickPrecision(TObject* Sender);
  void PopupMenuClickChangeID(TObject* Sender);
  // Key handlers of the heading editor and the comment editor: Enter applies, Escape
  // cancels, other keys go to the field.
  void NameEdKeyPress(TObject* Sender, char& Key);
  void CommentMemoKeyPress(TObject* Sender, char& Key);
  bool NameEdActive() const { return FNameEdActive; }
  bool CommentEdActive() const { return FCommentMMActive; }

  // ------------------------------------------------------------ grid
  uint32_t GetDlgCode() const override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  // Answers the pick list of a nominal or ordinal column: its identifiers in order.
  void ColumnsGetPickListItems(int32_t ACol, TStrings* Items);
  int32_t ColOffset() const { return FColOffset; }
  int32_t RowOffset() const { return FRowOffset; }
  // The grid cell of the last mouse press and of the press before it.
  TGridCoord PressedCell() const { return FPressedCell; }
  TGridCoord PreviousCell() const { return FPrevCell; }

 protected:
  void Paint() override;
  TInplaceEdit* CreateEditor() override;
  void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) override;
  void TopLeftChanged() override;
  std::string GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) override;
  TEditStyle GetEditStyle(int32_t ACol, int32_t ARow) override;
  void FontChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool Suppressed() const { return FSuppressPaint || FInternSuppPaint; }
  // Repaints unless painting is suppressed.
  void PaintNow();
  bool IsNominalCol(int32_t c) const;
  std::string CellText(int32_t c, int32_t r) const;
  std::string NumText(int32_t c, double v) const;
  // The editor watches the table it shows, with itself as key.
  void HookTable(TDataTable* T);
  void UnhookTable(TDataTable* T);
  void MakeOwnTable();
  // Fits the grid and the decimals to the table's size (new columns take d).  False when a
  // handler freed the editor meanwhile.
  bool FitGridToTable(int32_t OldCols, int32_t NewCols, int8_t d);
  void ResizeDecimals(int32_t NewCols, int32_t FirstNew, int8_t d);
  int8_t DecOfCol(int32_t c) const;
  std::string CornerText() const;
  void DrawCorner();
  void SetMarkBit(uint8_t Bit, bool Value, bool All);
  // Gives every cell of the block the state New makes of its state, then repaints and
  // raises OnCellStateChanged.
  void RestateCells(int32_t c0, int32_t r0, int32_t c1, int32_t r1, const std::function<uint8_t(uint8_t)>& New);
  void DataHasChanged(TObject* Sender);
  void SetupHasChanged(TObject* Sender);
  void NTPercDone(TObject* Sender, int32_t PercentDone);
  void DataHasBeenResized(TObject* Sender, int32_t OldColumns, int32_t OldRows, int32_t NewColumns, int32_t NewRows);
  void ExchangeDuringSort(TObject* Sender, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                          int32_t last);
  void FontHasChanged(TObject* Sender);
  void TableNotice(TObject* Sender, const TDataTableNotice& N);
  // Sets a flag of the editor for a scope and gives it back its former value when the
  // scope ends, however it ends, unless a handler freed the editor meanwhile.
  class THold {
   public:
    THold(const TNTabEd* Editor, bool& Flag, bool Value);
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
    ~THold();

   private:
    const TAlive FAlive;
    bool& FFlag;
    bool FOld;
  };
  // A command that changes the table: Work runs with the table's change notice held back
  // and the editor's painting and notices suppressed; then, when Work answers true, the
  // table tells its change once (to its watchers, this editor and the box plot among them,
  // and to its OnChange), also when Work ended by an exception, which then goes on.
  // False when a handler freed the editor.
  bool EditTable(const std::function<bool()>& Work);
  void Sort(bool Headers, const std::function<void()>& Run);
  void SelectionShown();
  void SelectBlock(const TGridRect& Block);
  bool TellSelectionMoved();
  void SetEditing(bool On);
  // Commands
  void BuildMenus();
  enum class TMarkScope { msRange, msColumn, msRow, msAll };
  void MarkCells(uint8_t Bit, bool Value, TMarkScope Scope);
  TGridRect DataSelection() const;
  void OpenHeadMenu(bool Notify);
  void InvertHeadMark();
  void QueueHeadMenu();
  void CloseCommentEditor(bool Apply);
  void OpenCommentEditor();

  bool FAutoAdvance = true;
  TOrientation FAutoAdvDir = TOrientation::orVert;
  TGridRect FOldSel{-1, -1, -1, -1};
  int32_t FClassColWidth = 32;
  bool FOptRowHeight = false;
  int32_t FColOffset = 1;
  int32_t FRowOffset = 0;
  std::vector<int8_t> FDecP;
  bool FClipUseFullPrec = true;
  std::unique_ptr<TDataTable> FDataCopy;
  bool FDataCopyAvail = false;
  bool FExtMatAssigned = false;
  int32_t FNumWidth = 1;
  bool FSortIncludeHd = false;
  bool FSuppressPaint = false;
  bool FInternSuppPaint = false;
  bool FBlockIntPopup = false;
  bool FCommEdAllowed = true;
  bool FReadOnly = false;
  TColor FColorBkgnd = clWindow;
  TColor FColorFixed = clBtnFace;
  TColor FColorNormal = TColor(0x002000);
  TColor FColorMarked1 = clRed;
  TColor FColorMarked2 = clBlue;
  TColor FColorMarkedBoth = TColor(0xCC00BB);
  TColor FColorSelected = TColor(0x404040);
  TColor FColorRngSelFG = TColor(0x80552C);
  TColor FColorRngSelBG = TColor(0xF8E8E0);
  bool FBoldSelHeads = true;
  bool FBoldMarks = true;
  bool FCommentMMActive = false;
  bool FNameEdActive = false;
  TEdit* FNameEd = nullptr;
  TMemo* FCommentMM = nullptr;
  TGridCoord FNameEdCell{0, 0};
  TPopupMenu* FPopupD = nullptr;
  TPopupMenu* FPopupH = nullptr;
  int32_t FPopupDMask = INT32_MAX;
  int32_t FPopupHMask = INT32_MAX;
  int32_t FPopupMMask = INT32_MAX;
  int32_t FPopupUMask = INT32_MAX;
  // The inverted frame around the heading cell whose menu is open (empty: none); Paint
  // draws it again when it repaints meanwhile, so inverting it back restores the picture.
  TRect FHeadMark{0, 0, 0, 0};
  bool FHeadMenuQueued = false;
  // Cleared when the editor goes; queued calls check it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  int32_t FDropdownCount = 8;
  std::unique_ptr<TStringList> FColPickList;
  TGridDrawingStyle FDrawingStyleStored = TGridDrawingStyle::gdsThemed;
  TColor FGradientStart = clWhite;
  TColor FGradientEnd = clBtnFace;
  uint32_t FStyleElements = 7;
  // The presses of this editor: the cell of the last press, the one before, and the
  // client position of the last press inside the cells.
  TGridCoord FPressedCell{0, 0};
  TGridCoord FPrevCell{0, 0};
  TPoint FLastPress{0, 0};
  bool FDestroying = false;
};

}  // namespace qyr
QYR_PUBLIC_END
