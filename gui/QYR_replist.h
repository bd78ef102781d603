// Report list data: a table of short texts with named columns, column formats, check-mark
// columns, row and column attribute bytes and a two-key sort through an index.  The report
// list document is described in docs/replist-xml.md.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/QYR_dstruct.h"
#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Grids.h"
#include "platform/Export.h"
#include "platform/TextFile.h"


QYR_PUBLIC_BEGIN
namespace qyr {

// Texts of at most 50 (names) and 80 (formats) bytes; longer texts are cut at a character
// boundary when they are stored.
using TNameStrType = std::string;
using TColFmtString = std::string;
using ShortString = std::string;
constexpr std::size_t kRLNameLen = 50;
constexpr std::size_t kRLFormatLen = 80;
constexpr std::size_t kRLCellLen = 255;
// The greatest digit count or password length a column format may ask for ("rix", "$pwd$").
constexpr int32_t kRLMaxDefaultLen = 255;

enum class TCheckMode { cmNone, cmBox, cmRadio };
enum class TFilterMode { fmSimple, fmBoolean, fmGrep };
enum class TRepListXmlTag {
  xmlNumCols, xmlNumRows, xmlColName, xmlCheckedColumn, xmlCommonHd, xmlColumnFormat, xmlCell, xmlComment,
  xmlEndReplist, xmlInvalid
};

using TBeforeHTMLExportEvent = std::function<void(TObject* Sender, std::string& Text, int32_t Col, int32_t Row)>;

class EQYRRLDataError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

class TRLData : public TComponent {
 public:
  explicit TRLData(TComponent* AOwner);
  ~TRLData() override;

  // Sizes.
  int32_t NrOfColumns() const { return FNrOfCols; }
  void SetNrCols(int32_t n);
  void SetNrOfColumns(int32_t n) { SetNrCols(n); }
  int32_t NrOfRows() const { return FNrOfRows; }
  void SetNrRows(int32_t n);
  void SetNrOfRows(int32_t n) { SetNrRows(n); }

  const std::string& CommonHeader() const { return FCommonHeader; }
  void SetCommonHeader(const std::string& Value);
  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& Value) { FComment = Value; }
  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }
  int32_t LastSortColumn() const { return FSortColumn; }
  int32_t LastSortColumnSec() const { return FSortColumnSec; }
  bool LastSortOrder() const { return FSortOrder; }
  // Sets the recorded sort columns (-1: none) without sorting.
  void SetLastSortColumns(int32_t Col, int32_t ColSec) {
    FSortColumn = Col;
    FSortColumnSec = ColSec;
  }
  // Direction toggle of the view's header-click sort.
  bool SortToggle() const { return FSortToggle; }
  void SetSortToggle(bool Value) { FSortToggle = Value; }
  int32_t FeedbkNumCells() const { return FFeedbkNumCells; }
  int32_t FeedbkStep() const { return FFeedbkStep; }

  // Columns 1..NrOfColumns; outside, getters give empty values and setters do nothing.
  TNameStrType GetColName(int32_t ColNr) const;
  void SetColName(int32_t ColNr, const TNameStrType& HLine);
  TColFmtString GetColumnFormat(int32_t ColNr) const;
  void SetColumnFormat(int32_t ColNr, const TColFmtString& DefValue);
  TCheckMode GetColCheckMode(int32_t ColNr) const;
  void SetColCheckMode(int32_t ColNr, TCheckMode Value);
  bool GetCheckedCol(int32_t ColNr) const;
  void SetCheckedCol(int32_t ColNr, bool Value);

  // Cells: columns 0..NrOfColumns (column 0 is hidden), rows 1..NrOfRows.
  ShortString GetElem(int32_t ACol, int32_t ARow) const;
  void SetElem(int32_t ACol, int32_t ARow, const ShortString& Value);
  bool GetElemChecked(int32_t ACol, int32_t ARow) const;
  void SetElemChecked(int32_t ACol, int32_t ARow, bool Value);
  double GetAsNumber(int32_t ACol, int32_t ARow) const;
  std::string GetCellDefaultValue(int32_t ACol, int32_t ARow) const;

  void Assign(const TPersistent* Source) override;

  int32_t ColumnIndex(const std::string& Head, bool PartialMatch) const;
  void SetAllCheckmarksOfCol(int32_t Column, bool Checked);
  void InvertAllCheckmarksOfCol(int32_t Column);
  int32_t CountCheckedElemsInCol(int32_t Column) const;
  int32_t CountCheckedElemsInRow(int32_t Row) const;
  int32_t FirstCheckedElemInCol(int32_t ColNr) const;
  int32_t FirstCheckedElemInRow(int32_t RowNr) const;

  void RemoveRow(int32_t r);
  void RemoveEmptyRows();
  void CopyRow(int32_t Source, int32_t Target);
  void Fill(const ShortString& s);
  void Clear();
  void Sort(int32_t Col, int32_t ColSec, bool Ascending);
  void UnSort();

  // The text CopyToClipBoard puts on the clipboard.
  std::string ClipboardText(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                            bool UseTabs) const;
  std::string ClipboardText(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                            const std::string& Separator) const;
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       bool UseTabs) const;
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       const std::string& Separator) const;

  // The report list document (docs/replist-xml.md).  Readers return false and leave the
  // table unchanged when no valid document with the data identifier is found.
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);
  bool ReadFromXMLString(const std::string& InString, const std::string& DataID);
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  bool ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID);
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID);
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID);
  void WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, const std::string& DataID);
  // The document as a text (what the writers write).
  std::string XMLText(bool CreateHeader, const std::string& DataID);
  // Fills column Column from row FirstRow on with the lines of a text file; returns the
  // number of lines stored.
  int32_t LoadLinesFromFile(int32_t Column, int32_t FirstRow, const std::string& FName);
  void ExportHTMLTable(const std::string& FName, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR,
                       const std::vector<int32_t>& ColumnSelection, int32_t Border, int32_t CellSpacing,
                       int32_t Cellpadding, bool IncludeHeader, const std::string& HeadClass,
                       const std::string& CellClass, const std::string& TableClass);

  // Forwarders of the store's and the exporter's events; false when the handler freed
  // the table.
  bool BeforeSortExchange(TObject* Sender, const std::string& InString, std::string& OutString);
  bool BeforeHTMLExport(std::string& Text, int32_t Col, int32_t Row);

  TBeforeSortExchgEvent OnBeforeSortExchange;
  TBeforeHTMLExportEvent OnBeforeHTMLExport;
  TOnPercentDoneEvent OnPercentDone;

  // The cell store: columns 0..NrOfColumns, at least one row.  Owned by the TRLData.  The
  // report list view watches its ChangeWatchers; its OnChange is the program's.
  TStringArray* Strings = nullptr;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  // The view moves rows of the store inside the table's batches.
  friend class TReportListView;
  bool IsCheckCol(int32_t c) const { return c >= 1 && c <= FNrOfCols && FColButMode[c] != TCheckMode::cmNone; }
  std::string Raw(int32_t c, int32_t r) const { return Strings->GetString(c, r); }
  // Stores a cell's raw text; false (and no notice) when the cell holds it already.
  bool StoreRaw(int32_t c, int32_t r, const std::string& s);
  void UpdateFeedback(int32_t rows);
  // The routines below answer false when a handler freed the table: the caller returns
  // at once and touches nothing of it.
  bool Notify();
  void BindStore();
  // Runs Body with the store's change notice muted; tells of the change once after.
  bool Batch(const std::function<void()>& Body, bool NotifyAfter = true);
  bool ReadContent(const std::string& Content, const std::string& Id);
  bool Progress(int64_t Done);
  bool ComposeXML(bool CreateHeader, const std::string& DataID, std::string& Out);

  std::string FComment;
  std::vector<TNameStrType> FColName;      // index 1..FNrOfCols
  std::vector<TColFmtString> FColumnFormat;
  std::string FCommonHeader;
  std::vector<TCheckMode> FColButMode;
  int32_t FNrOfCols = 1;
  int32_t FNrOfRows = 0;
  int32_t FSortColumn = -1;
  int32_t FSortColumnSec = -1;
  bool FSortOrder = true;
  std::string FDataID;
  bool FSortToggle = true;
  int32_t FFeedbkNumCells = 1;
  int32_t FFeedbkStep = 1;
};

// Whether the file or the stream (from its position on) holds a report list document with
// the data identifier (any when empty).
bool CheckIfValidReplist(const std::string& FName, const std::string& DataID);
bool CheckIfValidReplist(TStream* InStream, const std::string& DataID);

// ================================================================ the report list view

class EQYRRepListError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

using TCheckStateChangeEvent = std::function<void(TObject* Sender, bool& State, int32_t Col, int32_t Row)>;
using TRequestEditFormatEvent = std::function<void(TObject* Sender, int32_t Col, int32_t Row, std::string& Format)>;
using TBeforeFilterEvent =
    std::function<void(TObject* Sender, int32_t Row, bool& Found, TLogicOp& CombineWithInternalSearch)>;
using TRenderCellEvent = std::function<void(TObject* Sender, int32_t ACol, int32_t ARow, TColor& PenColor,
                                            TColor& BrushColor, TColor& FontColor, TFontStyles& FontStyles,
                                            std::string& Text)>;

class TSpeedButton;

// A report-style grid over a TRLData: a common header line, one header cell per column,
// bands of row colours, row and column selection, disabled rows, check boxes and radio
// buttons, password columns, a highlighted row or column, sorting by a header click, a
// column order of its own, in-place editing and a modal row editor (EditRowEntries).
// Data rows are 1..NrOfRows, data columns 1..NrOfColumns; the grid's first
// CountHeadRows() rows are the headers.
class TReportListView : public TCustomDrawGrid {
 public:
  // A list of rows to screen readers.
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arList; }
  explicit TReportListView(TComponent* AOwner);
  ~TReportListView() override;

  void Assign(const TPersistent* Source) override;

  // Sizes and texts, forwarded to the data.
  int32_t NrOfColumns() const { return FRLData->NrOfColumns(); }
  void SetNrOfColumns(int32_t n);
  int32_t NrOfRows() const { return FRLData->NrOfRows(); }
  void SetNrOfRows(int32_t n);
  const std::string& CommonHeader() const { return FRLData->CommonHeader(); }
  void SetCommonHeader(const std::string& Value);
  const std::string& Comment() const { return FRLData->Comment(); }
  void SetComment(const std::string& Value) { FRLData->SetComment(Value); }
  const std::string& DataID() const { return FRLData->DataID(); }
  void SetDataID(const std::string& Value) { FRLData->SetDataID(Value); }
  int32_t LastSortColumn() const { return FRLData->LastSortColumn(); }
  bool LastSortOrder() const { return FRLData->LastSortOrder(); }
  int32_t SecondarySortColumn() const { return FRLData->LastSortColumnSec(); }
  void SetSecondarySortColumn(int32_t Value);

  // Colours and looks.
  TColor ColorText() const { return FColorNormal; }
  void SetColorText(TColor Value);
  TColor ColorBkgdNormal() const { return FRColorNormal; }
  void SetColorBkgdNormal(TColor Value);
  TColor ColorBkgdShaded() const { return FRColorShaded; }
  void SetColorBkgdShaded(TColor Value);
  TColor ColorHigh() const { return FHiLgtColor; }
  void SetColorHigh(TColor Value);
  TColor ColorHighText() const { return FHiLgtTextColor; }
  void SetColorHighText(TColor Value);
  TColor ColorSelectedRow() const { return FSelRowColor; }
  void SetColorSelectedRow(TColor Value);
  TColor ColorSelectedRowText() const { return FSelRowTextColor; }
  void SetColorSelectedRowText(TColor Value);
  TColor ColorSelectedCol() const { return FSelColColor; }
  void SetColorSelectedCol(TColor Value);
  TColor ColorSelectedColText() const { return FSelColTextColor; }
  void SetColorSelectedColText(TColor Value);
  TColor ColorSelectedBoth() const { return FSelBothColor; }
  void SetColorSelectedBoth(TColor Value);
  TColor ColorSelectedBothText() const { return FSelBothTextColor; }
  void SetColorSelectedBothText(TColor Value);
  TColor ColorDisabledBkgd() const { return FDisabledBkgdColor; }
  void SetColorDisabledBkgd(TColor Value);
  TColor ColorDisabledText() const { return FDisabledTextColor; }
  void SetColorDisabledText(TColor Value);
  TColor ColorColumnHd() const { return FColHdColor; }
  void SetColorColumnHd(TColor Value);
  void SetFixedColor(TColor Value) { SetColorColumnHd(Value); }
  TColor ColorColumnHdText() const { return FColHdTxtColor; }
  void SetColorColumnHdText(TColor Value);
  TColor ColorCommonHd() const { return FComHdColor; }
  void SetColorCommonHd(TColor Value);
  TColor ColorCommonHdText() const { return FComHdTxtColor; }
  void SetColorCommonHdText(TColor Value);
  TColor InterRowIndicatorColor() const { return FInterRowColor; }
  void SetInterRowIndicatorColor(TColor Value);
  int32_t InterRowIndicatorWidth() const { return FInterRowWidth; }
  void SetInterRowIndicatorWidth(int32_t Value);
  int32_t InterRowIndicatorPos() const { return FInterRowIndi; }
  void SetInterRowIndicatorPos(int32_t Value);
  int32_t HighLightRow() const { return FHiLgtRow; }
  void SetHighLightRow(int32_t Value);
  int32_t HighLightColumn() const { return FHiLgtColumn; }
  void SetHighLightColumn(int32_t Value);
  bool HighLightBold() const { return FHiLgtBold; }
  void SetHighLightBold(bool Value);
  int32_t RowColPattern() const { return FRowColPattern; }
  void SetRowColPattern(int32_t Value);
  TColor ColorEmptyMsg() const { return FColorEmptyMsg; }
  void SetColorEmptyMsg(TColor Value);
  const std::string& EmptyMessage() const { return FEmptyMsg; }
  void SetEmptyMessage(const std::string& Value);
  TAlignment CommonHeaderAlignment() const { return FHeaderAlignment; }
  void SetCommonHeaderAlignment(TAlignment Value);
  bool CommonHeaderVisible() const { return FComHdVis; }
  void SetCommonHeaderVisible(bool Value);
  bool ColumnHeadersVisible() const { return FColHdVis; }
  void SetColumnHeadersVisible(bool Value);
  int32_t CommonHeaderHeight() const { return FComHdHgt; }
  void SetCommonHeaderHeight(int32_t Value);
  int32_t ColumnHeadersHeight() const { return FColHdHgt; }
  void SetColumnHeadersHeight(int32_t Value);
  void SetDefaultColWidth(int32_t Value);
  void SetDefaultRowHeight(int32_t Value);
  bool FixedFirstColumn() const { return FFixedColOne; }
  void SetFixedFirstColumn(bool Value);
  int32_t RowSelectMode() const { return FRowSelectMode; }
  void SetRowSelectMode(int32_t Value);
  // Scrolling in data numbering.
  int32_t LeftCol() const { return TCustomGrid::LeftCol() + 1; }
  void SetLeftCol(int32_t Value);
  int32_t TopRow() const { return TCustomGrid::TopRow() - CountHeadRows() + 1; }
  void SetTopRow(int32_t Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) override;
  bool AutoAdvance() const { return FAutoAdvance; }
  void SetAutoAdvance(bool Value) { FAutoAdvance = Value; }
  bool SortEnabled() const { return FSortEnabled; }
  void SetSortEnabled(bool Value) { FSortEnabled = Value; }
  bool UseCtrlForMultiSel() const { return FCtrlForMultiSel; }
  void SetUseCtrlForMultiSel(bool Value) { FCtrlForMultiSel = Value; }
  bool ShowEmptyCheckBoxes() const { return FShowEmptyCBx; }
  void SetShowEmptyCheckBoxes(bool Value);
  bool CheckMarksReadOnly() const { return FROCheckMarks; }
  void SetCheckMarksReadOnly(bool Value);
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);

  // Columns (data numbering).
  TNameStrType GetColName(int32_t ColNr) const { return FRLData->GetColName(ColNr); }
  void SetColName(int32_t ColNr, const TNameStrType& Value);
  TColFmtString GetColumnFormat(int32_t ColNr) const { return FRLData->GetColumnFormat(ColNr); }
  void SetColumnFormat(int32_t ColNr, const TColFmtString& Value);
  bool GetCheckedCol(int32_t ColNr) const { return FRLData->GetCheckedCol(ColNr); }
  void SetCheckedCol(int32_t ColNr, bool Value);
  TCheckMode GetColCheckMode(int32_t ColNr) const { return FRLData->GetColCheckMode(ColNr); }
  void SetColCheckMode(int32_t ColNr, TCheckMode Value);
  TAlignment GetColAlignment(int32_t ColNr) const;
  void SetColAlignment(int32_t ColNr, TAlignment Value);
  bool GetColumnEditable(int32_t ColNr) const;
  void SetColumnEditable(int32_t ColNr, bool Value);
  bool GetColumnIsPwd(int32_t ColNr) const;
  void SetColumnIsPwd(int32_t ColNr, bool Value);
  int32_t GetColOrder(int32_t ColNr) const;
  int32_t GetColWidths(int32_t Index) const;
  void SetColWidths(int32_t Index, int32_t Value);

  // Cells.
  ShortString GetElem(int32_t ACol, int32_t ARow) const { return FRLData->GetElem(ACol, ARow); }
  void SetElem(int32_t ACol, int32_t ARow, const ShortString& Value) { FRLData->SetElem(ACol, ARow, Value); }
  double GetAsNumber(int32_t ACol, int32_t ARow) const { return FRLData->GetAsNumber(ACol, ARow); }
  std::string GetCellDefaultValue(int32_t ACol, int32_t ARow) const {
    return FRLData->GetCellDefaultValue(ACol, ARow);
  }
  bool GetElemChecked(int32_t ACol, int32_t ARow) const { return FRLData->GetElemChecked(ACol, ARow); }
  void SetElemChecked(int32_t ACol, int32_t ARow, bool Value) { FRLData->SetElemChecked(ACol, ARow, Value); }
  bool GetRowSelect(int32_t r) const;
  void SetRowSelect(int32_t r, bool Value);
  bool GetRowEnabled(int32_t r) const;
  void SetRowEnabled(int32_t r, bool Value);
  bool GetColSelect(int32_t c) const;
  void SetColSelect(int32_t c, bool Value);

  // Rows and columns.
  int32_t AddRow();
  int32_t InsertRow(int32_t r);
  void RemoveRow(int32_t r);
  void RemoveEmptyRows();
  void Fill(const ShortString& s);
  void Clear();
  void Sort(int32_t Col, int32_t ColSec, bool Ascending);
  void UnSort();
  bool SetColumnOrder(const std::vector<int32_t>& ColList);
  int32_t ColumnIndex(const std::string& Head, bool PartialMatch) const {
    return FRLData->ColumnIndex(Head, PartialMatch);
  }
  int32_t CountHeadRows() const { return (FComHdVis ? 1 : 0) + (FColHdVis ? 1 : 0); }
  // The column (grid column + 1, 0 outside) and the row (data row, -1 column header,
  // -2 common header, 0 outside) under a client point.
  TGridCoord MouseCell(int32_t X, int32_t Y) const;
  void CenterScrollAndSelect(int32_t Row);

  // Selection.
  int32_t FirstSelectedRow() const;
  int32_t FirstSelectedColumn() const;
  int32_t NumSelectedRows() const;
  int32_t NumSelectedColumns() const;
  int32_t NumEnabledRows() const;
  void SelectAllRows();
  void DeselectAllRows();
  void SelectAllColumns();
  void DeselectAllColumns();
  void EnableAllRows();
  void DisableAllRows();

  // Check marks.
  void SetAllCheckmarksOfCol(int32_t Column, bool Checked);
  void InvertAllCheckmarksOfCol(int32_t Column);
  int32_t CountCheckedElemsInCol(int32_t Column) const;
  int32_t CountCheckedElemsInRow(int32_t Row) const { return FRLData->CountCheckedElemsInRow(Row); }
  int32_t FirstCheckedElemInCol(int32_t ColNr) const { return FRLData->FirstCheckedElemInCol(ColNr); }
  int32_t FirstCheckedElemInRow(int32_t RowNr) const { return FRLData->FirstCheckedElemInRow(RowNr); }

  // Column widths.
  void AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon);
  void AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon, int32_t MaxWidth);
  int32_t DetermineMaxColWidth(int32_t ColNr, bool IncludeHeader);
  void ExpandColWidth(int32_t ColIx, int32_t RightMargin);
  void FitAllColWidths(int32_t ExpandColumn, bool IncludeHeader, int32_t Addon, int32_t MaxWidth,
                       int32_t RightMargin);

  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       bool UseTabs) const {
    FRLData->CopyToClipBoard(LeftCol, TopRow, RightCol, BottomRow, AddHeader, UseTabs);
  }
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       const std::string& Separator) const {
    FRLData->CopyToClipBoard(LeftCol, TopRow, RightCol, BottomRow, AddHeader, Separator);
  }

  // Filters the rows by FilterExp in the listed columns (all when the list is empty):
  // matching rows move to the front, sorted by SortColumn, and alone are selected.
  void FilterAndSort(const std::string& FilterExp, const std::vector<int32_t>& FilterColumns, bool IgnoreCase,
                     TFilterMode FilterMode, int32_t SortColumn, bool Ascending);

  // The row editor: a modal form with one field per column (see docs/replist-xml.md).
  int32_t EditRowEntries(int32_t Row, int32_t PosLeft, int32_t PosTop);
  int32_t EditRowEntries(int32_t Row, int32_t PosLeft, int32_t PosTop, const std::string& FormCaption,
                         const std::string& ButOKCaption, const std::string& ButCancelCaption);
  int32_t EditRowEntries(int32_t Row, TForm* ContainerForm, int32_t PosLeft, int32_t PosTop);
  void EdRowOKClick(TObject* Sender);
  void EdRowCancelClick(TObject* Sender);
  void EdRowKeyPress(TObject* Sender, char& Key);

  // Document and file routines, forwarded to the data.
  void ExportHTMLTable(const std::string& FName, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR,
                       const std::vector<int32_t>& ColumnSelection, int32_t Border, int32_t CellSpacing,
                       int32_t Cellpadding, bool IncludeHeader, const std::string& HeadClass,
                       const std::string& CellClass, const std::string& TableClass);
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);
  int32_t LoadLinesFromFile(int32_t Column, int32_t FirstRow, const std::string& FName);
  bool ReadFromXMLString(const std::string& InString, const std::string& DataID);
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  bool ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID);
  void SaveAsXMLFile(const std::string& FileName, const std::string& DataID) { FRLData->SaveAsXMLFile(FileName, DataID); }
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) {
    FRLData->WriteToXMLStream(OutStream, CreateHeader, DataID);
  }
  void WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, const std::string& DataID) {
    FRLData->WriteToOpenXMLFile(OutFile, CreateHeader, DataID);
  }

  // Raise OnChange, OnChangeSetup and OnSelectedChange; false when the handler freed the
  // view.
  bool Changed();
  bool ChangedSetup();
  bool ChangedSelection();

  TNotifyEvent OnChange;
  TNotifyEvent OnChangeSetup;
  TNotifyEvent OnSelectedChange;
  TCheckStateChangeEvent OnCheckedChange;
  TCheckStateChangeEvent OnBeforeCheckedChange;
  TBeforeFilterEvent OnBeforeFilter;
  TRequestEditFormatEvent OnRequestEditFormat;
  TRenderCellEvent OnBeforeRenderCell;
  TBeforeSortExchgEvent OnBeforeSortExchange;
  TBeforeHTMLExportEvent OnBeforeHTMLExport;
  TOnPercentDoneEvent OnPercentDone;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;

  // The data, created and owned by the view.
  TRLData* FRLData = nullptr;

  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void CreateWnd() override;
  void Paint() override;
  void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(int32_t ACol, int32_t ARow) override;
  std::string GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) override;
  void DblClick() override;
  void TopLeftChanged() override;

 private:
  void StringsHasChanged(TObject* Sender);
  void RepListPercDone(TObject* Sender, int32_t Percent);
  void BeforeSortExchange(TObject* Sender, const std::string& InString, std::string& OutString);
  void BeforeHTMLExport(TObject* Sender, std::string& Text, int32_t Col, int32_t Row);
  void BindData();
  void PaintNow();
  // Grid rows max(H + NrOfRows, H + 1) with H fixed rows, then the header heights.
  void RecountRows();
  void SetHeaderHeights();
  // Runs Body with painting suppressed; restores the previous state (repainting when it
  // was off).  False when a handler reached from Body freed the view.
  bool Quiet(const std::function<void()>& Body);
  // The data column (1-based) a grid column shows.
  int32_t DataCol(int32_t GridCol) const;
  // The row and column marks go through the store, whose notice is heard: false when a
  // handler freed the view.
  bool SetRowBit(int32_t r, uint8_t Bit, bool Value);
  bool SetAllRowBits(uint8_t Bit, bool Value);
  bool SelectOnly(int32_t r);
  void SetAllColumnBits(bool Value);
  // A column setting changed: repaint, then OnChange.
  void ColumnChanged();
  void ResizeColumnArrays(int32_t n);
  // False when OnBeforeRenderCell freed the view.
  bool DrawDataCell(int32_t c, int32_t r, const TRect& R, bool FixedCell);
  void DrawHeaderCell(int32_t ACol, int32_t ARow, const TRect& R);
  void RaisedFrame(const TRect& R, int32_t RightX);
  int32_t EditRowEntriesIntern(int32_t Row, TForm* Form, bool OwnForm, int32_t PosLeft, int32_t PosTop,
                               const std::string& FormCaption, const std::string& ButOKCaption,
                               const std::string& ButCancelCaption);

  bool FAutoAdvance = false;
  int32_t FLastMousePosX = 0, FLastMousePosY = 0;
  std::vector<TAlignment> FColAlignment;
  TAlignment FHeaderAlignment = TAlignment::taCenter;
  std::string FEmptyMsg;
  std::vector<bool> FColumnEditable;
  std::vector<bool> FColumnIsPwd;
  std::vector<int32_t> FColOrder;
  bool FComHdVis = false;
  TColor FComHdColor = clBtnFace, FComHdTxtColor = clBlack;
  int32_t FComHdHgt = 20;
  bool FColHdVis = true;
  TColor FColHdColor = clBtnFace, FColHdTxtColor = clBlack;
  int32_t FColHdHgt = 20;
  TColor FColorEmptyMsg = 0;
  TColor FDisabledTextColor = 0xC0C0C0, FDisabledBkgdColor = 0xF0F0F0;
  bool FEnabled = true;
  int32_t FSelectAnchor = 1;
  int32_t FRowSelectMode = 1;
  bool FCtrlForMultiSel = true;
  bool FSortEnabled = true;
  TColor FSelRowColor = 0x94BAED, FSelRowTextColor = 0x800000;
  TColor FSelColColor = 0, FSelColTextColor = 0, FSelBothColor = 0, FSelBothTextColor = 0;
  bool FShowEmptyCBx = true;
  bool FROCheckMarks = false;
  TColor FHiLgtColor = 0xCC9966, FHiLgtTextColor = 0xFFFFFF;
  bool FHiLgtBold = false;
  int32_t FHiLgtRow = 0, FHiLgtColumn = 0;
  bool FSuppressPaint = true;
  TColor FColorNormal = 0x002000;
  TColor FRColorNormal = 0xFFFFFF, FRColorShaded = 0xF0EFE8;
  int32_t FRowColPattern = 1;
  int32_t FInterRowIndi = 0;
  TColor FInterRowColor = clRed;
  int32_t FInterRowWidth = 3;
  bool FFixedColOne = false;
  TForm* FContainerForm = nullptr;
  TSpeedButton* FSBERCancel = nullptr;
};

}  // namespace qyr
QYR_PUBLIC_END
