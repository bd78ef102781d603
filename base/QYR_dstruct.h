// Data-structure unit of the base library: small containers (run-length coder, byte
// matrix, string accumulator, bit field, byte queue), the string table TStringArray, the
// associative array, combinatorics, nearest-value search, and the checksums and
// encodings (CRC-16, CRC-32, container fingerprints, ASCII85, SHA-1).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/TextFile.h"
#include "platform/Variants.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The exception class of the data-structure unit.
class EQYRDStructError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

enum class TLogicOp { loAND, loOR, loXOR, loANDNot, loORNot, loXORNot };
enum class TDecodeSt { rlData, rlLeadin, rlCnt };

// ---------------------------------------------------------------- run-length coder

// Packs bytes into literals and runs "165, count, value" and unpacks them again.  Results
// are handed out in blocks of BufLeng bytes.  The working buffer grows when a caller feeds
// more than it holds, so no input is ever lost.
class TRLEncoder : public TComponent {
 public:
  explicit TRLEncoder(TComponent* AOwner);

  int32_t BufLeng() const { return FBufLeng; }
  // Values below 1 raise EQYRDStructError; bytes waiting are kept.
  void SetBufLeng(int32_t Value);
  uint8_t LeadInByte() const { return FLeadInByte; }
  // Number of bytes waiting to be handed out.
  int32_t BytesWaiting() const { return FBufPoi; }

  void Reset();
  // Feeds the first NumBytes bytes of InBuf; true when at least BufLeng bytes wait.
  bool Encode(std::span<const uint8_t> InBuf, int32_t NumBytes);
  // Feeds one packed byte; true when at least BufLeng bytes wait.
  bool Decode(uint8_t InByte);
  // Hands out BufLeng waiting bytes (OutBuf must hold them) when there are so many.
  void GetResult(std::span<uint8_t> OutBuf);
  // Closes encoding with the pending run (once) and hands out up to BufLeng bytes; call
  // again while it returns BufLeng.
  int32_t Finish(std::span<uint8_t> OutBuf);
  // Hands out up to BufLeng waiting bytes without adding anything (the tail of decoded
  // data); returns their number.
  int32_t GetRemainder(std::span<uint8_t> OutBuf);

 private:
  void Append(uint8_t b);
  void AppendRun(uint8_t count, uint8_t value);
  void EnsureRoom(std::size_t extra);
  int32_t HandOut(std::span<uint8_t> OutBuf, int32_t n);
  [[noreturn]] void Fail(const std::string& reason) const;

  int32_t FBufLeng = 256;
  std::vector<uint8_t> FBuffer;
  int32_t FBufPoi = 0;
  uint8_t FLeadInByte = 165;
  TDecodeSt FDecodeSt = TDecodeSt::rlData;
  uint8_t FCount = 0;
  uint8_t FLastB = 0;
  bool FClosed = false;  // Finish has added the closing run
};

// ---------------------------------------------------------------- byte matrix

// A matrix of bytes, cell (col, row) 1-based, with access to single bits (0 = least
// significant).
class TByteMatrix : public TComponent {
 public:
  explicit TByteMatrix(TComponent* AOwner);

  int32_t NrOfColumns() const { return FNrCols; }
  int32_t NrOfRows() const { return FNrRows; }
  void SetNrCols(int32_t Value);
  void SetNrRows(int32_t Value);
  bool Resize(int32_t NrColumns, int32_t NrRows);
  void Changed();
  void Fill(uint8_t value);
  uint8_t GetByte(int32_t ix, int32_t iy) const;
  void SetByte(int32_t ix, int32_t iy, uint8_t value);
  bool GetBit(int32_t ix, int32_t iy, int32_t ixBit) const;
  void SetBit(int32_t ix, int32_t iy, int32_t ixBit, bool value);
  bool Bit(int32_t ix, int32_t iy, int32_t ixBit) const { return GetBit(ix, iy, ixBit); }
  void ToggleBit(int32_t col, int32_t row, int32_t ixBit);
  void MirrorColumns();
  void MirrorRows();
  void CombineWith(const TByteMatrix* SecondByteMatrix, TLogicOp Operation);
  void Assign(const TPersistent* Source) override;

  TNotifyEvent OnChange;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  bool Valid(int32_t ix, int32_t iy) const { return ix >= 1 && ix <= FNrCols && iy >= 1 && iy <= FNrRows; }
  std::size_t Idx(int32_t ix, int32_t iy) const {
    return static_cast<std::size_t>(ix - 1) * static_cast<std::size_t>(FNrRows) + static_cast<std::size_t>(iy - 1);
  }
  int32_t FNrCols = 1;
  int32_t FNrRows = 1;
  std::vector<uint8_t> FByteMat;  // column after column
};

// ---------------------------------------------------------------- string accumulator

// Distinct strings (case-sensitive) in insertion order with their occurrence counts.
class TStringAccu : public TComponent {
 public:
  explicit TStringAccu(TComponent* AOwner);

  int32_t Size() const { return FSize; }
  void Clear();
  void Add(const std::string& AString);
  std::string GetString(int32_t ix) const;
  int32_t GetCount(int32_t ix) const;
  std::string Elem(int32_t ix) const { return GetString(ix); }
  int32_t Count(int32_t ix) const { return GetCount(ix); }

 private:
  int32_t FSize = 0;
  std::vector<std::string> FStrArray;
  std::vector<int32_t> FCntArray;
  std::unordered_map<std::string, int32_t> FIndex;  // string -> 0-based position
};

// ---------------------------------------------------------------- bit field

// Bits 0..Size (Size + 1 addressable bits), bit i in byte i div 8 at position i mod 8.
class TBitFld : public TComponent {
 public:
  explicit TBitFld(TComponent* AOwner);

  int32_t Size() const { return FSize; }
  void SetSize(int32_t size);
  bool GetBit(int32_t ix) const;
  void SetBit(int32_t ix, bool value);
  bool Bit(int32_t ix) const { return GetBit(ix); }
  void ToggleBit(int32_t ix);
  void Clear();
  void Clone(const TBitFld* Source);
  void Assign(const TPersistent* Source) override;
  int32_t CountTrueBits() const;
  int32_t FirstTrueBit() const;
  void MakeListOfBits(TIntArray& BitList, bool State) const;
  void Invert();
  void CombineWith(const TBitFld* SecondBArray, TLogicOp Operation);
  // Sets a random choice of Percent % of the Size + 1 addressable bits (the others clear).
  void RandomFill(double Percent);
  // Sets exactly NBits randomly chosen bits (NBits clamped to 0..Size + 1).
  void RandomFill(int32_t NBits);
  void SetRandBitsIntern(int32_t n);
  // The bytes of the field (Size div 8 + 2 of them).
  const std::vector<uint8_t>& Bytes() const { return FBitArray; }

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  void ClearBeyondSize();
  int32_t FSize = 1000;
  std::vector<uint8_t> FBitArray;
};

// ---------------------------------------------------------------- byte queue

// A ring buffer of Size bytes holding at most Size - 1 of them.
class TFifo : public TComponent {
 public:
  explicit TFifo(TComponent* AOwner);

  int32_t Size() const { return FLength; }
  // Changes the capacity; the queued bytes are kept in order (as many as fit, oldest first).
  void SetSize(int32_t length);
  void Clear();
  bool PutByte(uint8_t InByte);
  bool ForceByte(uint8_t InByte);
  // Pushes a byte back at the read end; false (nothing changed) when the queue is full.
  bool LoadBack(uint8_t InByte);
  bool GetByte(uint8_t& OutByte);
  bool SenseByte(int32_t ix, uint8_t& OutByte) const;
  int32_t CountBytes() const;

 private:
  int32_t FInPoi = 0;
  int32_t FOutPoi = 0;
  int32_t FLength = 256;
  std::vector<uint8_t> FData;
};

// ---------------------------------------------------------------- string array

// Receives a text that the sort is about to compare; the handler may change OutString
// (which arrives holding InString), and the sort compares that.
using TBeforeSortExchgEvent = std::function<void(TObject* Sender, const std::string& InString, std::string& OutString)>;

// A block of the string array's text storage: texts stored as a length byte and that many
// bytes.
using TStringPool = std::array<uint8_t, 32768>;

// A table of short texts (at most 255 bytes each, cut at a character boundary) with
// columns 0..NrOfColumns and rows 1..NrOfRows, row and column attribute bytes and a sort
// index that maps logical rows to physical rows.  Texts live in pools of 32768 bytes.
// Every change raises the change notice (see TChangeNotifier): the control that shows it
// watches its ChangeWatchers, OnChange is the program's.
class TStringArray : public TComponent, public TChangeNotifier {
 public:
  static constexpr int32_t kPoolSize = 32768;
  explicit TStringArray(TComponent* AOwner);

  int32_t NrOfColumns() const { return FNCol; }
  int32_t NrOfRows() const { return FNRow; }
  void SetNrCols(int32_t Nc);
  void SetNrRows(int32_t Nr);
  int32_t AllocRowsBy() const { return FAllocRowsBy; }
  // Values below 1 raise EQYRDStructError.
  void SetAllocRowsBy(int32_t value);
  int32_t NumBuffers() const { return FNumPoolAddr; }
  // The 1-based first free position of pool j (1..NumBuffers); 0 outside.
  int32_t PoolFirstFree(int32_t j) const;

  std::string GetString(int32_t c, int32_t r) const;
  void SetString(int32_t c, int32_t r, const std::string& s);
  std::string Elem(int32_t c, int32_t r) const { return GetString(c, r); }
  void SetElem(int32_t c, int32_t r, const std::string& s) { SetString(c, r, s); }
  double GetAsNumber(int32_t c, int32_t r) const;
  int32_t GetAsInteger(int32_t c, int32_t r) const;
  double AsNumber(int32_t c, int32_t r) const { return GetAsNumber(c, r); }
  int32_t AsInteger(int32_t c, int32_t r) const { return GetAsInteger(c, r); }
  uint8_t GetRowAttrib(int32_t r) const;
  void SetRowAttrib(int32_t r, uint8_t b);
  // Sets (Value true) or clears Bits in the attribute of every row except ExceptRow (0: no
  // exception), in one pass over the stored attributes.  True when an attribute changed.
  // Sends no change notification: the caller sends one when it is done.
  bool ChangeRowAttribBits(uint8_t Bits, bool Value, int32_t ExceptRow = 0);
  uint8_t GetColAttrib(int32_t c) const;
  void SetColAttrib(int32_t c, uint8_t b);
  int32_t GetSortOrder(int32_t ix) const;
  void SetSortOrder(int32_t ix, int32_t position);
  uint8_t RowAttrib(int32_t r) const { return GetRowAttrib(r); }
  uint8_t ColAttrib(int32_t c) const { return GetColAttrib(c); }
  int32_t SortOrder(int32_t ix) const { return GetSortOrder(ix); }

  // The size, the rows and the content change whole, and then tell their change once: a
  // handler may free the array or throw, and finds it whole.
  bool Resize(int32_t Nc, int32_t Nr);
  int32_t AddRow();
  void InsertRow(int32_t r);
  void RemoveRow(int32_t r);
  void CopyRow(int32_t Source, int32_t Target);
  void Clear();
  void Fill(const std::string& s);
  bool ColumnEmpty(int32_t ACol) const;
  bool RowEmpty(int32_t ARow) const;
  bool FindCell(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh, int32_t RowLow,
                int32_t RowHigh, int32_t& Col, int32_t& Row) const;
  bool FindCellExact(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh, int32_t RowLow,
                     int32_t RowHigh, int32_t& Col, int32_t& Row) const;
  bool FindCellIntern(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh, int32_t RowLow,
                      int32_t RowHigh, int32_t& Col, int32_t& Row, bool Exact) const;
  // Binary search in a column that Sort ordered (ascending or descending); finds the first
  // of a run of equal texts.
  bool FindCellInSortedColumn(const std::string& FindStr, bool MatchCase, int32_t ColIx, int32_t RowLow,
                              int32_t RowHigh, bool ColIsAscending, int32_t& Row);
  void Sort(int32_t Col, int32_t ColSec, bool Ascending);
  // Hands the text to OnBeforeSortExchange; false when the handler freed the array.
  bool BeforeSortExchange(const std::string& InString, std::string& OutString);
  void CommitSorting();
  void UnSort();
  void GarbageCollection();
  // Raises the change notice; false when a handler freed the array.
  bool Changed();

  // The table as an XML element "stringarray" (docs/stringarray-xml.md).
  bool ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID);
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);
  void WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, const std::string& DataID);
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID);

  TBeforeSortExchgEvent OnBeforeSortExchange;
  TOnPercentDoneEvent OnPercentDone;

 private:
  uint32_t& Addr(int32_t c, int32_t p) {
    return FPoiArray[static_cast<std::size_t>(c) * static_cast<std::size_t>(FRAllocated) + static_cast<std::size_t>(p - 1)];
  }
  uint32_t Addr(int32_t c, int32_t p) const {
    return FPoiArray[static_cast<std::size_t>(c) * static_cast<std::size_t>(FRAllocated) + static_cast<std::size_t>(p - 1)];
  }
  std::string TextAt(uint32_t a) const;
  std::string PhysString(int32_t c, int32_t p) const { return TextAt(Addr(c, p)); }
  void StoreText(int32_t c, int32_t p, const std::string& s);
  int32_t Phys(int32_t r) const { return FSortIx[static_cast<std::size_t>(r - 1)]; }
  bool Reallocate(int32_t Nc, int32_t R, int32_t keepRows);
  double NumberAt(int32_t c, int32_t r) const;
  void ResetPools();
  // Exchanges the cells, attributes, sort order and sizes with Other (not the settings or
  // the events), telling no one.
  void SwapContent(TStringArray& Other) noexcept;

  int32_t FNCol = 1;
  int32_t FNRow = 1;
  int32_t FAllocRowsBy = 10;
  int32_t FRAllocated = 10;
  int32_t FNumPoolAddr = 1;
  std::vector<int32_t> FFirstFree;
  std::vector<uint32_t> FPoiArray;  // (FNCol + 1) columns of FRAllocated addresses
  std::vector<int32_t> FSortIx;     // FRAllocated entries
  std::vector<std::unique_ptr<TStringPool>> FStgPool;
  std::vector<uint8_t> FRowAttrib;  // per physical row
  std::vector<uint8_t> FColAttrib;  // per data column 1..FNCol
};

// ---------------------------------------------------------------- associative array

// Text keys mapped to variant values; keys may be compared without regard to the case of
// the ASCII letters.
class TAssocArray : public TComponent {
 public:
  explicit TAssocArray(TComponent* AOwner);

  int32_t NumEntries() const { return FNEntries; }
  int32_t Granularity() const { return FGranularity; }
  void SetGranularity(int32_t Value) { FGranularity = Value; }
  bool IgnoreCase() const { return FIgnoreCase; }
  void SetIgnoreCase(bool Value) { FIgnoreCase = Value; }
  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }

  void Add(const std::string& Key, const Variant& Value);
  Variant Resolve(const std::string& Key) const;
  std::string ResolveAsString(const std::string& Key) const;
  double ResolveAsNumber(const std::string& Key) const;
  bool Remove(const std::string& Key);
  void Clear();
  std::string GetKeys(int32_t ix) const;
  void SetKeys(int32_t ix, const std::string& v);
  Variant GetValues(int32_t ix) const;
  void SetValues(int32_t ix, const Variant& v);
  std::string Keys(int32_t ix) const { return GetKeys(ix); }
  Variant Values(int32_t ix) const { return GetValues(ix); }

  // Adds every attribute of an XML attribute text (name=value or name="value") as a text
  // entry; returns the number of attributes added.
  int32_t AddXMLAttributes(const std::string& Attributes);
  // The array as an XML element "assocarray" (docs/assocarray-xml.md).
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID);

 private:
  int32_t Find(const std::string& Key) const;  // 0-based, -1 when absent

  int32_t FNEntries = 0;
  std::vector<Variant> FDataArray;
  std::vector<std::string> FKeyArray;
  int32_t FGranularity = 1024;
  bool FIgnoreCase = true;
  std::string FDataID;
};

// ---------------------------------------------------------------- combinatorics

// Byte 0: the number of elements k (or n); bytes 1..k: the elements.
using TCombination = std::array<uint8_t, 256>;

// The next k-combination of 1..MaxVal in lexicographic order; false (unchanged) after the
// last one or for an array that does not hold an ascending combination of 1..MaxVal.
bool NextCombination(TCombination& Combination, int32_t MaxVal);
// The next permutation of 1..n; false (unchanged) after the last one or for an array that
// does not hold a permutation of 1..n.
bool NextPermutation(TCombination& Permutation);
// 0-based index of the element nearest to x (the first of equally near ones); -1 when empty.
int32_t IndexOfNearestArrayValue(double x, const std::vector<double>& Arr);
int32_t IndexOfNearestArrayValue(int32_t x, const std::vector<int32_t>& Arr);

// ---------------------------------------------------------------- checksums and encodings

enum class TCRC16Mode { crcZModem, crcCCITT };
using TSHACode = std::array<uint8_t, 20>;

uint16_t CalcNextCRC16(uint8_t b, uint16_t crc);
// NumBytes is clamped to the buffer's length.
uint16_t CRC16ofBuffer(const TBytes& Buffer, int32_t NumBytes, TCRC16Mode Mode);
// One step of the reflected CRC-32 register (no start value, no final complement).
int32_t CalcNextCRC32(uint8_t b, int32_t crc);
// The standard CRC-32 (IEEE 802.3, zlib) of the first NumBytes bytes.
int32_t CRC32ofBuffer(const TBytes& Buffer, int32_t NumBytes);
int32_t CRC32ofBuffer(const void* Buffer, int64_t NumBytes);
// Continues a CRC-32 register over a block (the register as CalcNextCRC32 keeps it).
uint32_t UpdateCRC32(uint32_t Register, const void* Buffer, int64_t NumBytes);
// The standard CRC-32 of a whole file; 0 when it cannot be opened or read.
int32_t CalcCRC32ofFile(const std::string& FName);

// Container fingerprint: one CRC-32 register per byte of an element of ElemSize bytes;
// byte i of every element goes into register i.  Digits() gives every complemented
// register as 8 upper-case hexadecimal digits, register 0 first.
class TCRCLanes {
 public:
  explicit TCRCLanes(int32_t ElemSize);
  void Add(const void* Element);
  // NumElements elements stored one after the other.
  void AddBlock(const void* Elements, int64_t NumElements);
  std::string Digits() const;
  uint32_t Lane(int32_t i) const;  // the complemented register i

 private:
  int32_t FElemSize;
  std::vector<uint32_t> FReg;
};
// The fingerprint of NumElements contiguous elements of ElemSize bytes.
std::string CRCofData(const void* Data, int64_t NumElements, int32_t ElemSize);

// ASCII85 from the current position of InStream to its end, closed by "~>".
void EncodeASCII85(TStream* InStream, TStream* OutStream);
// 0 when every character was valid, -1 for a character outside "!".."u", -2 for a "z"
// inside a group (the last such character decides); the output is written all the same.
int32_t DecodeASCII85(TStream* InStream, TStream* OutStream);

// SHA-1 of the UTF-8 bytes of S.
TSHACode SHA1FromString(const std::string& S);
// SHA-1 from the current position of the stream to its end.
TSHACode SHA1FromStream(TStream* InStream);
// SHA-1 of a file; EInOutError when it cannot be opened.
TSHACode SHA1FromFile(const std::string& FName);
std::string SHA1DigestToHex(const TSHACode& Digest);

}  // namespace qyr
QYR_PUBLIC_END
