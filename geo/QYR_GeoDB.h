// The geographic database: borders, towns, cities, lakes, rivers, roads, routes and
// binary large objects (BLOBs) kept in a set of binary files that share one base name.
//
//   B.qyrgds  summary records of 120 bytes, one per item (record k is item k + 1)
//   B.qyrgdd  the 260-byte system record, then the payloads (polygons and BLOBs)
//   B.qyrgi0  identifier index, 8-byte records ascending by identifier
//   B.qyrgi1..B.qyrgi4  coordinate indexes, ascending by the southern, northern,
//             western and eastern edge of the items' bounding boxes
//
// docs/geodb.md describes the files byte by byte and the operations this unit defines
// beyond the plain adds, replaces and retrieves.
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

QYR_PUBLIC_BEGIN
namespace qyr {

namespace gdbimpl {
class TRawFile;
class TBlockCache;
class TNameIndex;
class TLockFile;
class TKeptJournal;
}

// The exception class of the geographic database.
class EQYRGeoDBError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// ---------------------------------------------------------------- records

// The kind of an item; the ordinal is the byte stored in the summary file.
enum class TgdbItem : uint8_t { gitBorder, gitTown, gitCity, gitLake, gitRiver, gitRoad, gitRoute, gitBLOB, gitUndefined };
// Display names of the kinds, indexed by their ordinals.
extern const std::array<std::string_view, 9> GDB_ITEMNAMES;

// An item name; at most 59 bytes are stored (cut at a character boundary).
using TgdbName = std::string;

// A position in degrees, as stored in polygons (two singles).
struct TSCoords {
  float Latit = 0.0f;
  float Longit = 0.0f;
  bool operator==(const TSCoords&) const = default;
};
using TgdbPolygon = std::vector<TSCoords>;

struct TPositionData {
  double Latit = 0.0;
  double Longit = 0.0;
  double Height = 0.0;
};

// One summary record.  NumPoints holds the number of polygon points, or for a BLOB the
// number of data bytes (Size).
struct TgdbData {
  int32_t ItemId = 0;
  TgdbName Name;
  float Altitude = 0.0f;
  uint8_t ClassFlag = 0;
  int32_t Tag = 0;
  int32_t BlobOffset = -1;
  TDateTime Date = 0.0;
  int32_t StateFlag = 0;
  float LatLow = 0.0f;
  float LatHigh = 0.0f;
  float LongLow = 0.0f;
  float LongHigh = 0.0f;
  TgdbItem ItemKind = TgdbItem::gitUndefined;
  int32_t NumPoints = 0;
  bool Closed = false;

  int32_t Size() const { return NumPoints; }
  void SetSize(int32_t Value) { NumPoints = Value; }
};

// The system record at the start of the data file.
struct TgdbSystemData {
  int32_t HighestID = 0;
  int32_t DBVersion = 4;
  std::string Description;  // at most 63 bytes stored
  int32_t Revision = 0;
};

// The 1024-byte meta information in front of a BLOB's data.
enum class TMetaItem { miKwd, miCaption, miFilePath, miDescriptor, miComment };
struct TMetaInfo {
  std::string Keywords;    // at most 255 bytes stored
  std::string Caption;     // 127
  std::string FilePath;    // 127
  std::string Descriptor;  // 255
  std::string Comment;     // 255
  bool operator==(const TMetaInfo&) const = default;
};

// Index records.  In the index files and in the component's index arrays, index is the
// 0-based summary record number (item number - 1); the records that IxItemID, IxLatLow,
// IxLatHigh, IxLongLow and IxLongHigh return carry the 1-based item number instead, as
// SumData and every other routine that takes an item number count.
struct TIxItemIDRec {
  int32_t ItemID = 0;
  int32_t index = 0;
};
struct TIxLLRec {
  float LLValue = 0.0f;
  int32_t index = 0;
};
using TIxItemIDRecArray = std::vector<TIxItemIDRec>;
using TIxLLRecArray = std::vector<TIxLLRec>;

// Sizes of the file records.
constexpr int32_t gdbSumRecSize = 120;
constexpr int32_t gdbSysRecSize = 260;
constexpr int32_t gdbMetaInfoSize = 1024;
constexpr int32_t gdbIxRecSize = 8;
constexpr int32_t gdbNameCapacity = 59;
constexpr int32_t gdbDescriptionMax = 60;
constexpr int32_t gdbCurrentVersion = 4;

// ---------------------------------------------------------------- unit routines

// Name empty (stored as blanks), BlobOffset -1, identifier, class, tag, state, box and
// altitude 0, kind undefined, not closed, Date the current date and time; NumPoints
// stays as it is.
void ClearGdbData(TgdbData& Data);
void ClearMetaInfo(TMetaInfo& MetaInfo);
// The position of a town: (LatLow, LongLow).
TSCoords ExtractLocation(const TgdbData& Data);
// The latitude limited to -90..90 as DegreeToStr of its absolute value followed by " S"
// or " N"; the longitude limited to -180..180 followed by " W" or " E".
std::string GeoLatitude(double Latitude, TDegreeFormat Format, int32_t NDecimals);
std::string GeoLongitude(double Longitude, TDegreeFormat Format, int32_t NDecimals);

// ---------------------------------------------------------------- the database

class TGeoDB : public TComponent {
 public:
  explicit TGeoDB(TComponent* AOwner);
  // Saves the indexes when LazyWrite is set.
  ~TGeoDB() override;

  // ---- properties
  // Assigning a name opens the database (creating missing files); an empty name closes
  // it.  The name read back is the base name with its path.  Opening first completes a
  // deletion or garbage collection that a crash stopped, and refuses damaged files with
  // EInOutError naming the file.  It waits a while for another program's change that is
  // running (then refuses), and never takes that change's journal for a crashed one.
  // Every change is refused with EInOutError, changing nothing, when another program
  // changed the database since this component read it (docs/geodb.md, Two programs).
  std::string DBName() const { return GetGDBName(); }
  void SetDBName(const std::string& Value) { SetGDBName(Value); }
  std::string GetGDBName() const;
  void SetGDBName(const std::string& Value);
  // While set, the index files are written only when it is switched off, the database
  // is closed or the component is destroyed, and deletions do not wait for the disk (they
  // keep one journal file through the span): switching it off, closing and destroying
  // bring the files to the disk once and remove that journal.
  bool LazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool Value);
  int32_t NumEntries() const { return FNumSumItems; }
  TOnPercentDoneEvent OnPercentDone;
  bool OnPercDoneEnabled() const { return FOnPercDoneEnabled; }
  void SetOnPercDoneEnabled(bool Value) { FOnPercDoneEnabled = Value; }
  std::string Description() const { return GetDescription(); }
  std::string GetDescription() const { return FSystemData.Description; }
  void SetDescription(const std::string& Value);
  int32_t Revision() const { return GetRevision(); }
  int32_t GetRevision() const { return FSystemData.Revision; }
  void SetRevision(int32_t Value);
  int32_t DBVersion() const { return GetDBVersion(); }
  int32_t GetDBVersion() const { return FSystemData.DBVersion; }
  // The last identifier handed out.
  int32_t HighestID() const { return FSystemData.HighestID; }

  // Indexed access, ix clamped to 1..NumEntries; with no item, a cleared record.  For the
  // indexes ix is the 1-based position in key order (as GetClosest...Ix answer it), and
  // the record's index is the 1-based item number, to be given to SumData.
  TgdbData SumData(int32_t ix) const { return GetSumdata(ix); }
  TIxItemIDRec IxItemID(int32_t ix) { return GetIxItemID(ix); }
  TIxLLRec IxLatLow(int32_t ix) { return GetIxLatLow(ix); }
  TIxLLRec IxLatHigh(int32_t ix) { return GetIxLatHigh(ix); }
  TIxLLRec IxLongLow(int32_t ix) { return GetIxLongLow(ix); }
  TIxLLRec IxLongHigh(int32_t ix) { return GetIxLongHigh(ix); }

  // ---- adding items: the new item number, or -1 when no database is open
  int32_t AddBorder(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TDateTime Date, int32_t StateFlag,
                    float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                    int32_t UserTag);
  int32_t AddCity(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TDateTime Date, int32_t StateFlag,
                  float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                  int32_t UserTag);
  int32_t AddLake(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  int32_t AddRiver(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag, float LatLow,
                   float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  int32_t AddRoad(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  int32_t AddRoute(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag, float LatLow,
                   float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  int32_t AddTown(const TgdbName& Name, TDateTime Date, int32_t StateFlag, TSCoords Location, float Altitude,
                  uint8_t ClassNumber, int32_t UserTag);
  // BLOB data from memory.
  int32_t AddBLOB(const std::string& Name, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                  float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                  const void* PBLOBData, int32_t SizeOfBLOBData);
  // The whole content of the stream.
  int32_t AddBLOB(const std::string& Name, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                  float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                  const TMemoryStream& Data);
  // The content of a file, named after the file (or FNameInDB) without its path; the
  // meta information's FilePath becomes FileName (or OrgFilePath), the date the file's
  // modification time.  A file that cannot be read raises EInOutError and changes nothing.
  int32_t AddBLOB(const std::string& FileName, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                  float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                  const TMetaInfo& MInfo);
  int32_t AddBLOB(const std::string& FileName, const std::string& FNameInDB, TDateTime Date, int32_t StateFlag,
                  float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                  int32_t UserTag, const TMetaInfo& MInfo);
  int32_t AddBLOB(const std::string& FileName, const std::string& FNameInDB, const std::string& OrgFilePath,
                  TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                  float Altitude, uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo);
  // The routine behind every adder.  With FromFile the BLOB data come from the file
  // named by MInfo.FilePath.
  int32_t AddData(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TgdbItem ItemKind,
                  uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                  float LongHigh, float Altitude, int32_t UserTag, const TMetaInfo& MInfo, const void* PBLOBData,
                  int32_t SizeOfBLOBData, bool FromFile);

  // ---- replacing items (ignored for item numbers outside 1..NumEntries)
  void ReplaceBorder(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TDateTime Date,
                     int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                     uint8_t ClassNumber, int32_t UserTag);
  void ReplaceCity(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TDateTime Date,
                   int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                   uint8_t ClassNumber, int32_t UserTag);
  void ReplaceLake(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                   int32_t UserTag);
  void ReplaceRiver(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                    int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                    uint8_t ClassNumber, int32_t UserTag);
  void ReplaceRoad(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                   int32_t UserTag);
  void ReplaceRoute(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                    int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                    uint8_t ClassNumber, int32_t UserTag);
  void ReplaceTown(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag, TSCoords Location,
                   float Altitude, uint8_t ClassNumber, int32_t UserTag);
  void ReplaceBLOB(int32_t DBEntry, const std::string& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                   float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                   const TMetaInfo& MInfo, const void* PBLOBData, int32_t SizeOfBLOBData);
  void ReplaceBLOB(int32_t DBEntry, const std::string& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                   float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                   const TMetaInfo& MInfo, const TMemoryStream& Data);
  void ReplaceBLOB(int32_t DBEntry, const std::string& FileName, TDateTime Date, int32_t StateFlag, float LatLow,
                   float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                   const TMetaInfo& MInfo);
  void ReplaceData(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                   TgdbItem ItemKind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow,
                   float LatHigh, float LongLow, float LongHigh, float Altitude, int32_t UserTag,
                   const TMetaInfo& MInfo, const void* PBLOBData, int32_t SizeOfBLOBData, bool FromFile);

  // ---- other item operations
  // Removes the item; the former last item takes its number.  A deletion that a crash
  // stops is completed when the database is opened again.
  void DeleteData(int32_t DbEntry);
  // Rewrites name, altitude, class, tag, date, state and (for towns) the position of an
  // item, keeping its identifier, kind and payload.
  void UpdateBasicData(int32_t DbEntry, const TgdbData& GdbData);
  // Reads a polygon item's points (DBEntry below 1 reads item 1); False for other kinds,
  // numbers above NumEntries, payloads that do not lie inside the data file and points
  // that do not give the item's box back (the box is computed from them when stored).
  bool RetrievePolygon(int32_t DBEntry, TgdbPolygon& Polygon);
  // Writes a BLOB's data to a file; a path that is empty or ends with a separator gets the
  // item's name (reduced to characters allowed in 8.3 names) appended.
  bool RetrieveBLOB(int32_t DBEntry, const std::string& Filepath, TMetaInfo& MetaInfo);
  // Copies a BLOB's data into a buffer of SizeOfBLOBData bytes.
  bool RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, void* PBLOBData, int32_t SizeOfBLOBData);
  // Makes the stream hold exactly the BLOB's data, written from its start.
  bool RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, TMemoryStream& BlobStream);
  // The meta information of a BLOB item (False for other items).
  bool GetMetaInfo(int32_t DBEntry, TMetaInfo& MetaInfo);
  bool UpdateMetaInfo(int32_t DBEntry, const TMetaInfo& MetaInfo);
  // The first item whose name equals Name without regard to ASCII case; 0 when none.
  int32_t SearchData(const TgdbName& Name);
  // The same from item StartSearchAt on, also requiring kind and class.
  int32_t SearchData(const TgdbName& Name, TgdbItem ItemType, int32_t StartSearchAt, uint8_t ClassNumber);
  // Writes a new data file with only the referenced payloads and a summary with their new
  // offsets, and renames both over the old files; one that a crash stops after both new
  // files were complete is completed when the database is opened again.
  void GarbageCollection();
  // A readable listing of the system record, the items and the indexes.
  void ExportDataDebug(const std::string& FName);

  // ---- indexes
  // Rebuilds the five indexes from the summary records and saves them.
  void RecalcIndexes();
  // The system record of the database named FileName, which need not be open; raises
  // EInOutError when it cannot be read.
  static TgdbSystemData ReadSystemInformation(const std::string& FileName);
  // Rewrites index file n (0..4) from memory; nothing when no database is open.
  void SaveIndex(int32_t n);
  // Ordered insertion into an array whose last element is a free slot.
  static void SortIxInto(TIxLLRecArray& Index, TIxLLRec IxRec);
  static void SortIxItemIDInto(TIxItemIDRecArray& Index, TIxItemIDRec IxRec);
  // Adds item k (1-based) to all five indexes, each of which has a free last slot.
  void InsertIntoIndex(int32_t k, const TgdbData& D);
  // Removes item k from all five indexes; their last slots become free.  The summary
  // record of item k must still hold the keys it was filed under.
  void RemoveIndexEntries(int32_t k);
  // The 1-based position at which the key would be inserted.
  int32_t GetClosestItemIDIx(int32_t ItemID);
  int32_t GetClosestLatLowIx(double Latit);
  int32_t GetClosestLatHighIx(double Latit);
  int32_t GetClosestLongLowIx(double Longit);
  int32_t GetClosestLongHighIx(double Longit);
  // The item number of the identifier, 0 when absent.
  int32_t SearchForItemID(int32_t ItemID);

 private:
  TgdbData GetSumdata(int32_t ix) const;
  TIxItemIDRec GetIxItemID(int32_t ix);
  TIxLLRec GetIxLatLow(int32_t ix);
  TIxLLRec GetIxLatHigh(int32_t ix);
  TIxLLRec GetIxLongLow(int32_t ix);
  TIxLLRec GetIxLongHigh(int32_t ix);
  TIxLLRec GetIxLL(int32_t n, int32_t ix);

  int32_t StoreItem(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                    TgdbItem ItemKind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow,
                    float LatHigh, float LongLow, float LongHigh, float Altitude, int32_t UserTag, TMetaInfo MInfo,
                    const void* PBLOBData, int32_t SizeOfBLOBData, const std::string& SourceFile);
  int32_t AddBLOBFile(const std::string& FileName, const std::string& NameInDB, TDateTime Date, int32_t StateFlag,
                      float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                      uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo);
  // What a change writes, for TChangeHold::Writing.
  enum class TWriteKind { Deletion, Pack, Other };
  // Held while a change of the files runs: the database's lock, taken (waiting a while for
  // another program's change to end) when it is made.  Strict, it refuses the change with
  // EInOutError when another program changed the files since this component read or wrote
  // them; otherwise Current tells.  Holds nest.
  class TChangeHold {
   public:
    explicit TChangeHold(TGeoDB& DB, bool Strict = true);
    ~TChangeHold() { Release(); }
    TChangeHold(const TChangeHold&) = delete;
    TChangeHold& operator=(const TChangeHold&) = delete;
    bool Current() const { return FCurrent; }
    // Before the first write of the change: the stamp is raised, so that other programs
    // see it, and a kept journal is made void (by a change of another kind than a
    // deletion).
    void Writing(TWriteKind Kind);
    // Lets the lock go before the hold ends.
    void Release() noexcept;

   private:
    TGeoDB& FDB;
    bool FHeld = false;
    bool FCurrent = true;
  };
  friend class TChangeHold;

  void Report(int32_t Percent);
  [[noreturn]] void Fail(std::string_view Text) const;
  bool IsOpen() const { return !FNameGDS.empty(); }
  // Empties the component as closing does, without writing anything.
  void ForgetDatabase();
  // Runs the part of a change that follows its journal; when it fails, the database is
  // closed (the next opening completes the change) and the error goes on.
  void CompleteChange(const std::function<void()>& Work);
  // Rewrites index file n; the callers hold the lock (SaveIndex takes it).
  void WriteIndex(int32_t n);
  void SaveAllIndexes();
  void SaveIndexesUnlessLazy();
  // Switching LazyWrite off, and closing while it is set: the indexes saved (unless another
  // program changed the files meanwhile, whose indexes they are then), the files brought to
  // the disk and the kept journal removed.
  void EndLazySpan();
  // Returns once the summary, the data file and the folder's entries are on the disk: the
  // changes made while LazyWrite was set, which did not wait for it.
  void BringFilesToDisk();
  void WriteSystemRecord(const char* Routine);
  bool BlobRange(int32_t DBEntry, TgdbData& D);
  // The data file opened for reading, kept open between reads; FDataSize is its size.
  gdbimpl::TRawFile& DataReader();
  void DropDataReader();
  // Reads through the block cache; writers tell it which bytes they changed.
  void ReadData(int64_t Offset, void* Buffer, int64_t Count);
  void DataWritten(int64_t From, int64_t To);
  // Closes the data and summary files kept open while LazyWrite is set; Report: a failed
  // close raises EInOutError.
  void ReleaseHeldFiles(bool Report);
  // The in-memory coordinate index n (1..4).
  TIxLLRecArray& IxLL(int32_t n);
  float KeyOf(const TgdbData& D, int32_t n) const;
  // The position of item Ix's (0-based) record among the first Lim records of index n,
  // found through the key its summary record holds; Lim (or less) when it is not there.
  std::size_t IndexRecordOf(int32_t n, std::size_t Lim, int32_t Ix);
  // Brings the records taken unsorted while LazyWrite was set into order.
  void EnsureSorted(int32_t n);
  void EnsureAllSorted();
  bool IndexMatches(int32_t n) const;
  void BuildIndexes();
  // The first item from StartAt on whose name matches Name and that Fits; 0 when none.
  template <class TFits>
  int32_t FirstNamed(const TgdbName& Name, int32_t StartAt, TFits Fits) const;

  std::string FNameGDS;
  std::string FNameGDD;
  std::array<std::string, 5> FNameIX;
  std::vector<TgdbData> FSumData;
  // The fingerprint of the summary file as this component read and wrote it (see
  // gdbimpl::RecordPrint), which a deletion's journal records.
  uint64_t FSumPrint = 0;
  int32_t FNumSumItems = 0;
  TIxItemIDRecArray FIx0ItemId;
  TIxLLRecArray FIx1LatLo;
  TIxLLRecArray FIx2LatHi;
  TIxLLRecArray FIx3LongLo;
  TIxLLRecArray FIx4LongHi;
  // Number of leading records of each index known to be in order.
  std::array<int32_t, 5> FIxSorted{};
  TgdbSystemData FSystemData;
  bool FLazyWrite = false;
  bool FOnPercDoneEnabled = true;
  std::unique_ptr<gdbimpl::TRawFile> FDataReader;
  int64_t FDataSize = 0;
  std::unique_ptr<gdbimpl::TBlockCache> FDataCache;
  std::unique_ptr<gdbimpl::TRawFile> FHeldData;
  std::unique_ptr<gdbimpl::TRawFile> FHeldSum;
  std::unique_ptr<gdbimpl::TNameIndex> FNameIndex;
  // The database's lock file, and the stamp it held when this component last read or
  // wrote the files.
  std::unique_ptr<gdbimpl::TLockFile> FLock;
  uint64_t FStamp = 0;
  int32_t FChangeDepth = 0;
  bool FHoldCurrent = true;
  bool FStampRaised = false;
  // The lock file said that a program keeps a deletion's journal.
  bool FKeptFlag = false;
  // The journal deletions keep while LazyWrite is set.
  std::unique_ptr<gdbimpl::TKeptJournal> FKeptJournal;
};

}  // namespace qyr
QYR_PUBLIC_END
