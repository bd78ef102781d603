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

  // Forwarders of the store's and the exporter's events.
  void BeforeSortExchange(TObject* Sender, const std::string& InString, std::string& OutString);
  void BeforeHTMLExport(std::string& Text, int32_t Col, int32_t Row);

  TBeforeSortExchgEvent OnBeforeSortExchange;
  TBeforeHTMLExportEvent OnBeforeHTMLExport;
  TOnPercentDoneEvent OnPercentDone;

  // The cell store: columns 0..NrOfColumns, at least one row.  Owned by the TRLData.
  TStringArray* Strings = nullptr;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  bool IsCheckCol(int32_t c) const { return c >= 1 && c <= FNrOfCols && FColButMode[c] != TCheckMode::cmNone; }
  std::string Raw(int32_t c, int32_t r) const { return Strings->GetString(c, r); }
  void StoreRaw(int32_t c, int32_t r, const std::string& s);
  void UpdateFeedback(int32_t rows);
  void Notify();
  void BindStore();
  // Runs Body with the store's change notifications detached; raises OnChange once after.
  void Batch(const std::function<void()>& Body, bool NotifyAfter = true);
  bool ReadContent(const std::string& Content, const std::string& Id);
  void Progress(int64_t Done);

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
  int32_t FBatchDepth = 0;
};

// Whether the file or the stream (from its position on) holds a report list document with
// the data identifier (any when empty).
bool CheckIfValidReplist(const std::string& FName, const std::string& DataID);
bool CheckIfValidReplist(TStream* InStream, const std::string& DataID);

}  // namespace qyr
QYR_PUBLIC_END
