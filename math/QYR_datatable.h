// The data table: a rectangle of typed variables addressed as (column, row), both 1-based.
// Values live in a TMatrix; every cell carries a state byte, every column and row a name
// and an integer attribute, every column a measurement scale with up to 150 nominal
// identifiers, and the table a free comment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/TextFile.h"
#include "platform/Watchers.h"

// Defined and used by the implementation only (befriended below), so declared before
// the export region: it stays inside the library.
namespace qyr {
struct TDataTableAccess;
}  // namespace qyr

QYR_PUBLIC_BEGIN
namespace qyr {

class TMatrix;
class TVector;
class TClipboard;

// Measurement scale of a column.
enum class TMScaleType { stUnknown, stNominal, stOrdinal, stInterval, stRatio };

// Delimiters of the CSV members.
enum class TCSVDelimiters { csvComma, csvColon, csvSemicolon, csvTab, csvUnknown };

// Element kinds of the table's XML document.
enum class TDTxmlTags {
  xmlDataTableId, xmlDataTableEndId, xmlComment, xmlSize, xmlColNames, xmlRowNames, xmlColAttrib,
  xmlRowAttrib, xmlColId, xmlRowId, xmlDataCells, xmlCellID, xmlVarType, xmlVarIdentifier, xmlInvalid
};

// A nominal identifier: at most 10 characters (longer input is cut).
using TNominalIDStr = std::string;
// A column or row name: at most 50 characters (longer input is cut).
using TDTNameStr = std::string;

constexpr int32_t MaxNominalIDs = 150;
constexpr std::size_t NominalIDLength = 10;
constexpr std::size_t DTNameLength = 50;

// The 150 identifier slots of a column (indices 0..149; an empty slot is an empty text).
// Most columns never get an identifier: their slots take no memory until one is written,
// so that a table of many columns costs little.
class TNominalIDSlots {
 public:
  using TSlots = std::array<TNominalIDStr, MaxNominalIDs>;
  TNominalIDSlots() = default;
  TNominalIDSlots(const TNominalIDSlots& o) : FSlots(o.FSlots ? std::make_unique<TSlots>(*o.FSlots) : nullptr) {}
  TNominalIDSlots(TNominalIDSlots&&) noexcept = default;
  TNominalIDSlots& operator=(const TNominalIDSlots& o) {
    if (this != &o) FSlots = o.FSlots ? std::make_unique<TSlots>(*o.FSlots) : nullptr;
    return *this;
  }
  TNominalIDSlots& operator=(TNominalIDSlots&&) noexcept = default;
  const TNominalIDStr& operator[](std::size_t i) const { return Read()[i]; }
  TNominalIDStr& operator[](std::size_t i) { return Write()[i]; }
  TSlots::const_iterator begin() const { return Read().begin(); }
  TSlots::const_iterator end() const { return Read().end(); }
  TSlots::iterator begin() { return Write().begin(); }
  TSlots::iterator end() { return Write().end(); }
  std::size_t size() const { return MaxNominalIDs; }

 private:
  const TSlots& Read() const {
    static const TSlots none{};
    return FSlots ? *FSlots : none;
  }
  TSlots& Write() {
    if (!FSlots) FSlots = std::make_unique<TSlots>();
    return *FSlots;
  }
  std::unique_ptr<TSlots> FSlots;
};

// The variable type of one column: its scale and 150 identifier slots (1..150).
struct TVTypeSpec {
  TMScaleType MScaleType = TMScaleType::stInterval;
  TNominalIDSlots IDs;
};

using TDataTableResizeEvent =
    std::function<void(TObject* Sender, int32_t OldColumns, int32_t OldRows, int32_t NewColumns, int32_t NewRows)>;

QYR_DECLARE_EXCEPTION(EQYRDataTableError, EQYRError);

// What a table tells the watchers of its NoticeWatchers: every event but the change of
// values (heard through ChangeWatchers), with the arguments of the event.
enum class TDataTableNoticeKind {
  dtnSetup,
  dtnNames,
  dtnCellState,
  dtnAttrib,
  dtnResize,
  dtnSortExchange,
  dtnPercentDone
};
struct TDataTableNotice {
  TDataTableNoticeKind Kind;
  // dtnResize: the sizes before and after.
  int32_t OldColumns = 0, OldRows = 0, NewColumns = 0, NewRows = 0;
  // dtnSortExchange: what was exchanged (1 columns, 2 rows), the two indices and the range.
  uint8_t ExchgWhat = 0;
  int32_t Index1 = 0, Index2 = 0, First = 0, Last = 0;
  // dtnPercentDone.
  int32_t PercentDone = 0;
};

// Display names of the scales ("Unknown", "Nominal", "Ordinal", "Interval", "Ratio").
extern const std::array<std::string_view, 5> MScaleTypeNames;
// Delimiter characters of the CSV members (comma, colon, semicolon, tab, and #0 for csvUnknown).
extern const std::array<char, 5> CSVDelimiters;

// Cell state bits.
constexpr uint8_t csUndefined = 1;
constexpr uint8_t csEmpty = 2;
constexpr uint8_t csImputed = 32;
constexpr uint8_t csMarkA = 64;
constexpr uint8_t csMarkB = 128;

// The events of a table are the program's: the controls that show a table (box plot, table
// editor) watch it instead, through ChangeWatchers (values changed, with OnChange) and
// NoticeWatchers (every other event).  The watchers hear an event before the program's
// handler; see platform/Watchers.h.
// - A handler may free the table: the routine that raised the event stops at once and
//   touches the table no more.
// - A handler that throws does not stop a change half-way: the table sets its own state
//   before it tells anyone, so it is whole; the routine goes on, every event it raises is
//   still heard, and then the first exception goes on to the caller, once.
// - A setter given the value the table holds changes nothing and tells no one (a NaN
//   written over a NaN included), so a handler may write back what it reads.
class TDataTable : public TComponent, public TChangeNotifier {
 public:
  explicit TDataTable(TComponent* AOwner);
  ~TDataTable() override;

  // ------------------------------------------------------------ events
  // OnChange (values changed) and ChangeWatchers come from TChangeNotifier.
  TWatchers<TObject*, const TDataTableNotice&> NoticeWatchers;
  TNotifyEvent OnChangeSetup;      // structure, scales, identifiers or comment changed
  TNotifyEvent OnChangeNames;      // a column or row name changed
  TNotifyEvent OnChangeCellState;  // a cell state changed
  TNotifyEvent OnChangeAttrib;     // a column or row attribute changed
  TOnPercentDoneEvent OnPercentDone;
  TDataTableResizeEvent OnResize;
  TSortExchgEvent OnSortExchange;

  // The values, NrOfColumns x NrOfRows, column c and row r at NumericData->Elem(c, r)
  // (1-based).  Never null while the table exists.  The table creates and owns its own
  // matrix; after AssignAnotherDataMatrix(M) it points at M, which stays its owner's: the
  // table then neither frees M nor outlives it (when M is destroyed first the table
  // switches to a fresh zero-filled matrix of its own, of the same size).  Read and write
  // the elements through it freely (changes fire the table's OnChange: the table watches
  // the matrix's ChangeWatchers, so the matrix's own OnChange is the program's); to replace the
  // matrix use AssignAnotherDataMatrix, never assign this pointer, and resize through the
  // table (Resize, SetNrCols, SetNrRows), not through the matrix, so that names,
  // attributes and cell states keep the matrix's size.
  // The matrix's watchers and its OnChange hear every change of its values, also one made
  // through the table: an edit of the table that changes many values (an insertion, a
  // sort, a resize) is heard once by the matrix, when the edit is done; the table's own
  // events follow as each routine tells.
  TMatrix* NumericData = nullptr;

  // ------------------------------------------------------------ size
  int32_t NrOfColumns() const { return FNrOfCols; }
  int32_t NrOfRows() const { return FNrOfRows; }
  void SetNrCols(int32_t Nc);
  void SetNrRows(int32_t Nr);
  void Resize(int32_t NrCols, int32_t NrRows);
  // Makes NewDMat (not owned; null is ignored) the table's data: the table takes its size
  // (names, attributes and states of new columns and rows get their defaults), frees its
  // own matrix if it had one, sets every column's scale type to stInterval and fires
  // OnResize, OnChange and OnChangeSetup once each.  See NumericData.
  void AssignAnotherDataMatrix(TMatrix* NewDMat);

  const std::string& Comment() const { return FComment; }
  void SetFComment(const std::string& Value);
  void SetComment(const std::string& Value) { SetFComment(Value); }

  // ------------------------------------------------------------ names
  TDTNameStr GetColName(int32_t ColNr) const;
  TDTNameStr GetRowName(int32_t RowNr) const;
  void SetColName(int32_t ColNr, const TDTNameStr& HLine);
  void SetRowName(int32_t RowNr, const TDTNameStr& HLine);
  int32_t MaxColNameLength() const;
  int32_t MaxRowNameLength() const;
  int32_t FindColIndex(const TDTNameStr& ColID) const;
  int32_t FindRowIndex(const TDTNameStr& RowID) const;

  // ------------------------------------------------------------ attributes
  int32_t GetRowAttrib(int32_t RowNr) const;
  int32_t GetColAttrib(int32_t ColNr) const;
  void SetRowAttrib(int32_t RowNr, int32_t Attrib);
  void SetColAttrib(int32_t ColNr, int32_t Attrib);
  void SetRowAttributes(int32_t Attrib);
  void SetColAttributes(int32_t Attrib);
  void SetRowAttributes(int32_t Attrib, uint32_t Mask);
  void SetColAttributes(int32_t Attrib, uint32_t Mask);

  // ------------------------------------------------------------ scales and identifiers
  TMScaleType GetMScaleType(int32_t ColNr) const;
  void SetMScaleType(int32_t ColNr, TMScaleType MScaleType);
  // 0 for an invalid column or an empty identifier; EQYRDataTableError when all 150 slots
  // are taken.
  int32_t AddNominalID(int32_t Col, const TNominalIDStr& MScaleID);
  void ClearNominalIDs(int32_t Col);
  void SetNominalID(int32_t ColIx, int32_t OrdVal, const TNominalIDStr& MScaleID);
  TNominalIDStr GetNominalID(int32_t ColIx, int32_t OrdVal) const;
  int32_t OrdinalOfNominalID(int32_t Col, const TNominalIDStr& ID, bool IgnoreCase) const;
  TIntArray ListOfCategorialVars() const;
  TMScaleType FindHighestMLevel(int32_t FirstCol, int32_t LastCol) const;
  TMScaleType FindLowestMLevel(int32_t FirstCol, int32_t LastCol) const;

  // ------------------------------------------------------------ values
  double GetElem(int32_t ACol, int32_t ARow) const;
  void SetElem(int32_t ACol, int32_t ARow, double Value);
  TNominalIDStr GetElemNominal(int32_t ACol, int32_t ARow) const;
  void SetElemNominal(int32_t ACol, int32_t ARow, const TNominalIDStr& Value);

  // ------------------------------------------------------------ cell states
  uint8_t GetCellState(int32_t ACol, int32_t ARow) const;
  void SetCellState(int32_t ACol, int32_t ARow, uint8_t Value);
  // False outside the table.
  bool GetIsNumber(int32_t ACol, int32_t ARow) const;
  bool GetIsEmpty(int32_t ACol, int32_t ARow) const;
  void SetIsEmpty(int32_t ACol, int32_t ARow, bool Value);
  bool GetIsImputed(int32_t ACol, int32_t ARow) const;
  void SetIsImputed(int32_t ACol, int32_t ARow, bool Value);
  bool IfRowHasCellState(int32_t row, uint8_t CellState) const;
  bool IfColHasCellState(int32_t col, uint8_t CellState) const;
  int32_t CountMarkedCellsInRow(int32_t Row, uint8_t StateMask) const;
  int32_t CountMarkedCellsInColumn(int32_t Col, uint8_t StateMask) const;
  void SetAllCellStates(uint8_t CellState);
  void UnmarkAllCells();
  void InvertCellStates(uint8_t StateMask);
  void ExchangeMarkings();

  // ------------------------------------------------------------ notifications
  // Each tells the watchers, then the program's event; false when a handler freed the
  // table (the caller then touches it no more).
  bool ChangedData();
  bool ChangedSetup();
  bool ChangedNames();
  bool ChangedAttrib();
  bool ChangedCellStates();
  void DataHasChanged(TObject* Sender);
  void PercDone(TObject* Sender, int32_t PercentDone);

  // Range rule: 0 and 0 select the whole dimension; other bounds are clamped to 1..N and
  // reversed bounds exchanged.
  void MakeValidColRange(int32_t& Low, int32_t& High) const;
  void MakeValidRowRange(int32_t& Low, int32_t& High) const;

  // ------------------------------------------------------------ statistics
  int32_t CountNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  int32_t CountValidCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  int32_t CountEmptyCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  int32_t CountImputedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  double SumOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, int32_t& NumData) const;
  double SumOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                          int32_t& NumData) const;
  int32_t MeanVarOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
                            double& Variance) const;
  int32_t MeanVarOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                               double& Mean, double& Variance) const;
  double GeometricMeanOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                 int32_t& NumData) const;
  double HarmonicMeanOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                int32_t& NumData) const;
  int32_t MinMaxOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum,
                           double& Maximum) const;
  int32_t MinMaxOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                              double& Minimum, double& Maximum) const;
  int32_t MinMaxOfValidCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum,
                             double& Maximum) const;
  // Quartiles at the positions (n + 1) / 4, (n + 1) / 2, 3 (n + 1) / 4 of the sorted
  // numbers; percentiles interpolated at (n - 1) prob / 100, so that Q1 is not the 25th
  // percentile.  NaN when a cell's number is NaN.
  bool QuartilesOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                           double& Q3, int32_t& NumData) const;
  double PercentileOfNumCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                              int32_t& NumData) const;
  double PercentileOfMarkedCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                 uint8_t CellState, int32_t& NumData) const;
  int32_t CopyCellsToVector(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                            TVector* DestVect) const;
  bool CheckDichotomousColumn(int32_t col, double& v1, double& v2) const;
  bool IsConstantColumn(int32_t ColIx) const;
  int32_t MaxRowAttrib(int32_t FirstRow, int32_t LastRow, int32_t& Row) const;
  int32_t MinRowAttrib(int32_t FirstRow, int32_t LastRow, int32_t& Row) const;
  int32_t MaxColAttrib(int32_t FirstCol, int32_t LastCol, int32_t& Col) const;
  int32_t MinColAttrib(int32_t FirstCol, int32_t LastCol, int32_t& Col) const;
  int32_t RowAttribLevels() const;
  int32_t ColAttribLevels() const;
  // The block LoC..HiC x LoR..HiR is cut to the table (no range rule otherwise); false for
  // no matrix, an empty block, a result matrix smaller than the block, or an abort.
  bool CalcCovar(TMatrix* CovarMat, int32_t LoC, int32_t HiC, int32_t LoR, int32_t HiR, int32_t Mode) const;
  void StandardizeNumCellColumns(TVector* Means, TVector* StdDevs);
  void StandardizeNumCellRows(TVector* Means, TVector* StdDevs);
  void MeanCenterNumCellColumns(TVector* Means);
  void MeanCenterNumCellRows(TVector* Means);

  // ------------------------------------------------------------ editing
  void InsertRow(int32_t ix);
  void RemoveRow(int32_t ix);
  void InsertColumn(int32_t ix);
  void RemoveColumn(int32_t ix);
  // Both indices must lie in the table, else EQYRDataTableError (nothing changes).
  // The exchanges, mirrors and sorts move names, attributes and cell states through their
  // setters, so those events fire while the elements move; the final events follow.
  void ExchangeRows(int32_t r1, int32_t r2);
  void ExchangeColumns(int32_t c1, int32_t c2);
  void MirrorRows();
  void MirrorColumns();
  void Clear();
  void CopyContentsFrom(const TDataTable* ExtTab);
  bool CopyCellStatesFrom(const TDataTable* ExtTab);
  void CopyFrom(const TDataTable* ExtTab, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t DestCol, int32_t DestRow);

  // ------------------------------------------------------------ sorting
  void SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                bool IncludeHeaders);
  void SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                bool IncludeHeaders);
  void ExchangeDuringSort(TObject* Sender, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                          int32_t last);
  void SortRowAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortRowNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortRowNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                    int32_t HighRow);
  void SortColAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortColNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortColNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                    int32_t HighRow);

  // ------------------------------------------------------------ other edits
  int32_t FillMarkedCells(double Value, uint8_t StateMask);
  void Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers);

  // ------------------------------------------------------------ checksums
  std::string CRCofNamesAndAttributes() const;
  std::string CRCofCellStates() const;

  // ------------------------------------------------------------ ASC files (docs/datatable-files.md)
  // Result codes (base/QYR_filesys.h): ascOK (0) read completely; ascBadColumnCount,
  // ascBadRowCount, ascBadSwitches, ascBadTitle (-1..-4) header errors; ascBadRowAttribute
  // (-5); ascBadValue (-6); ascNoFile (-8) the file does not exist; ascBadBlock (-9) the
  // variable-type or extras block is missing or does not end (the file was cut).  The table
  // keeps its content on header errors, -8 and -9.
  int32_t ImportASC(const std::string& FName);
  int32_t ImportASC(TStream* InStream);
  // Reads the clipboard's text as an ASC file (-8 for no clipboard).
  int32_t ImportASC(TClipboard* ClipBd);
  // Writes the table as an ASC file that ImportASC reads back; returns the text written.
  // Precision 1..17 gives that many significant digits, any other value the shortest
  // text that reads back as the same double.
  std::string ExportAsASC(const std::string& FName, int32_t Precision);
  std::string ExportAsASC(TStream* OutStream, int32_t Precision);
  std::string ExportAsASC(TTextFile& OutFile, int32_t Precision);
  // Reads an ASC file and places its cells with their top-left corner at (PosX, PosY) of
  // this table (cells falling outside are dropped); with ReplaceIDs the names, attributes
  // and variable types of the covered columns and rows are taken from the file as well.
  int32_t ReadFromASC(const std::string& FName, int32_t PosX, int32_t PosY, bool ReplaceIDs);
  int32_t ReadFromASC(TStream* InStream, int32_t PosX, int32_t PosY, bool ReplaceIDs);
  int32_t ReadFromASC(TClipboard* ClipBd, int32_t PosX, int32_t PosY, bool ReplaceIDs);

  // ------------------------------------------------------------ CSV files
  std::string ExportAsCSV(const std::string& FName, int32_t Precision, TCSVDelimiters Delimiter,
                          bool IncludeColHeaders, bool IncludeRowHeaders);
  std::string ExportAsCSV(const std::string& FName, int32_t Precision, TCSVDelimiters Delimiter,
                          bool IncludeColHeaders, bool IncludeRowHeaders, bool IncludeRowAttributes);
  std::string ExportAsCSV(const std::string& FName, int32_t Precision, TCSVDelimiters Delimiter,
                          bool IncludeColHeaders, bool IncludeRowHeaders, bool IncludeRowAttributes,
                          bool IncludeComment);
  int32_t ImportFromCSV(const std::string& FName, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                        bool IncludeRowHeaders);

  // ------------------------------------------------------------ XML documents (docs/datatable-files.md)
  // The readers look for the first "datatable" element whose id equals DataID (any case;
  // an empty DataID takes the first element) and replace the table's content with it;
  // false when none was found or the element is invalid (the table is then unchanged).
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);
  bool ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID);
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  // Reads from position StartAt (1-based) of InString and leaves StartAt behind the element.
  bool ReadFromXMLString(const std::string& InString, int32_t& StartAt, const std::string& DataID);
  // Precision 1..17: significant digits of the values; any other value the shortest text
  // that reads back as the same double.
  void SaveAsXMLFile(const std::string& FName, int32_t Precision, const std::string& DataID);
  void WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, int32_t Precision, const std::string& DataID);
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, int32_t Precision, const std::string& DataID);
  // Applies one element of a table document (its attribute text and raw content) to this
  // table; Level is 1 for the children of the table element and 2 inside the containers
  // "colnames", "rownames" and "datacells".  False when the element is invalid.
  bool ProcessXmlTag(TDTxmlTags XmlTag, const std::string& Attr, const std::string& Content,
                     const std::string& DataID, int32_t Level);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend struct TDataTableAccess;  // internal helpers of the implementation files

  std::size_t CellIx(int32_t c, int32_t r) const {
    return static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(FNrOfRows) + static_cast<std::size_t>(r - 1);
  }
  bool InTable(int32_t c, int32_t r) const { return c >= 1 && c <= FNrOfCols && r >= 1 && r <= FNrOfRows; }
  bool IsNumScale(int32_t c) const;
  std::string CompName() const;
  static std::string CutChars(std::string_view s, std::size_t n);
  // The strict number word of the readers and the number text of the writers.
  static bool ScanNumberWord(std::string_view w, double& v);
  static std::string NumberText(double v, int32_t Precision);
  TVTypeSpec& VType(int32_t c) { return FVType[static_cast<std::size_t>(c - 1)]; }
  const TVTypeSpec& VType(int32_t c) const { return FVType[static_cast<std::size_t>(c - 1)]; }
  [[noreturn]] void RaiseNoMemory() const;
  // Tells NoticeWatchers, then the program's Event, unless the kind is held back
  // (TQuietTable).  False when a handler freed the table.  Inside an operation the
  // handlers' exceptions are collected (TWork), else the first goes on at the end.
  template <class TEvent, class... A>
  bool Tell(const TDataTableNotice& N, const TEvent& Event, A... a) {
    if (FQuietCount > 0 && N.Kind <= TDataTableNoticeKind::dtnAttrib) return true;
    if (FSizeQuietCount > 0 && N.Kind == TDataTableNoticeKind::dtnResize) return true;
    const TAlive alive(this);
    THandlerErrors own;
    THandlerErrors& errors = FErrors ? *FErrors : own;
    if (NoticeWatchers.Notify(errors, this, N) && Event)
      errors.Call([&] { (void)RaiseEvent(this, Event, this, a...); });
    own.Rethrow();
    return !alive.Gone();
  }
  // Runs Work, which may raise events: its exception is collected when an operation is
  // under way, else it goes on.
  template <class F>
  void Collect(F&& Work) {
    if (THandlerErrors* errors = FErrors)
      errors->Call(Work);
    else
      Work();
  }
  bool Resized(int32_t OldCols, int32_t OldRows);
  bool SortExchanged(uint8_t ExchgWhat, int32_t Index1, int32_t Index2, int32_t First, int32_t Last);
  // One routine of the table that calls out and goes on (a bulk edit, a read, a sort):
  // meanwhile the exceptions of the handlers are collected, so that a throwing handler
  // neither stops the change half-way nor keeps the others from hearing it; the first one
  // goes on to the caller when the outermost operation ends.  Gone() tells whether a
  // handler freed the table: the routine then returns at once, and the exception
  // collected so far goes on.
  class TWork {
   public:
    explicit TWork(TDataTable& T);
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;
    ~TWork() noexcept(false);
    bool Gone() const { return FAlive.Gone(); }

   private:
    TDataTable& FTable;
    const TAlive FAlive;
    THandlerErrors FErrors;
    bool FOuter;
    int FExceptions;
  };
  // An edit of many values made through the table: the matrix is muted meanwhile, and when
  // the outermost edit ends its watchers (the table aside) and its OnChange hear the change
  // once (its exception collected by the TWork under way).  An edit ended by an
  // exception is not heard.  A handler may free the table meanwhile (and with it its own
  // matrix): the edit then only gives an attached matrix back its voice.
  class TMatrixEdit {
   public:
    explicit TMatrixEdit(TDataTable& T);
    TMatrixEdit(const TMatrixEdit&) = delete;
    TMatrixEdit& operator=(const TMatrixEdit&) = delete;
    ~TMatrixEdit() noexcept(false);

   private:
    TDataTable& FTable;
    TMatrix* FMatrix;
    const TAlive FTableAlive;
    const TAlive FMatrixAlive;
    THandlerErrors* FErrors;
    int FExceptions;
  };
  // Holds back the table's change, setup, names, cell state and attribute notices (its
  // watchers and its events) for a scope, with Resizes also its resize notices.
  class TQuietTable {
   public:
    explicit TQuietTable(TDataTable& T, bool Resizes = false);
    TQuietTable(const TQuietTable&) = delete;
    TQuietTable& operator=(const TQuietTable&) = delete;
    ~TQuietTable();

   private:
    TDataTable& FTable;
    const TAlive FAlive;
    bool FResizes;
  };
  // The setters' work on a valid index: store, and tell when the value differs.  False
  // when a handler freed the table.
  bool PutColName(int32_t c, TDTNameStr Name);
  bool PutRowName(int32_t r, TDTNameStr Name);
  bool PutColAttrib(int32_t c, int32_t Attrib);
  bool PutRowAttrib(int32_t r, int32_t Attrib);
  bool PutMScaleType(int32_t c, TMScaleType MScaleType);
  bool PutNominalID(int32_t c, int32_t OrdVal, const TNominalIDStr& MScaleID);
  bool PutCellState(int32_t c, int32_t r, uint8_t Value);
  void SetStateBit(int32_t ACol, int32_t ARow, uint8_t Bit, bool Value);
  bool PutResult(TVector* v, int32_t i, double x);
  void BindMatrix();
  void ReleaseMatrix();
  void ResizeHeaders(int32_t NrCols, int32_t NrRows);
  // The names, variable types, attributes and comment of Clear, without the cells.
  void ClearHeaders();
  double RawVal(int32_t c, int32_t r) const;
  void RawSet(int32_t c, int32_t r, double v);
  // Element moves of the exchanges and sorts.  Names and attributes go through their
  // setters (an event for each that changes), cell states through SetCellState (an event
  // for every cell whose state changes); the variable types of columns travel whole.
  // NamesFirst moves the names before the attributes.  Values move only with Values set,
  // straight in the matrix.  False when a handler freed the table.
  bool SwapRowHeaders(int32_t r1, int32_t r2, bool NamesFirst);
  bool SwapColHeaders(int32_t c1, int32_t c2, bool NamesFirst);
  bool SwapRowCells(int32_t r1, int32_t r2, int32_t LowCol, int32_t HighCol, bool Values);
  bool SwapColCells(int32_t c1, int32_t c2, int32_t LowRow, int32_t HighRow, bool Values);
  // The closing events of the exchanges and mirrors.
  bool ExchangeEvents();
  void SortByKey(bool Rows, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                 int Key, bool IgnoreCase);
  template <class Pred>
  int32_t MinMaxOfCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, Pred pred,
                        bool RoundCategorial, double& Minimum, double& Maximum) const;
  template <class Pred>
  std::vector<double> CollectCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, Pred pred) const;
  template <class Pred, class Put>
  void VisitCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, Pred pred, Put put) const;
  std::string BuildASCText(int32_t Precision) const;
  std::string BuildXMLText(bool CreateHeader, int32_t Precision, const std::string& DataID) const;
  bool ReadXMLElement(std::string_view Content, const std::string& DataID);
  // ProcessXmlTag on views into the document.
  bool ProcessXmlElement(TDTxmlTags XmlTag, std::string_view Attr, std::string_view Content, const std::string& DataID,
                         int32_t Level);
  void TakeContentFrom(TDataTable& Src);
  // The notifications after the whole content was replaced by a reader: OnChange,
  // OnChangeCellState, OnChangeAttrib, OnChangeNames, OnChangeSetup, then OnResize with
  // the sizes before and after.  False when a handler freed the table.
  bool ContentReplaced(int32_t OldCols, int32_t OldRows);

  std::string FComment;
  TIntArray FRowAtt;
  TIntArray FColAtt;
  std::vector<TVTypeSpec> FVType;
  std::vector<uint8_t> FCState;  // column-major: (c, r) at (c-1)*rows + (r-1)
  std::vector<TDTNameStr> FColName;
  std::vector<TDTNameStr> FRowName;
  int32_t FNrOfCols = 0;
  int32_t FNrOfRows = 0;
  bool FSortIncludeHd = false;
  bool FExtMatAssigned = false;
  int FQuietCount = 0;      // TQuietTable scopes
  int FSizeQuietCount = 0;  // TQuietTable scopes that hold back resizes too
  int FDeafCount = 0;       // the table does not hear its matrix while it raises the matrix's change
  THandlerErrors* FErrors = nullptr;  // the collector of the outermost TWork under way
};

}  // namespace qyr
QYR_PUBLIC_END
