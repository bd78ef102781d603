// Helpers shared by the implementation files of the geographic database (not part of
// its interface): the byte forms of the records, a small file handle that reports
// errors with the file name, and the order of the index keys.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geo/QYR_GeoDB.h"
#include "platform/Export.h"

namespace qyr::gdbimpl {

// ---------------------------------------------------------------- little-endian fields

inline void PutI32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}
inline int32_t GetI32(const uint8_t* p) {
  const uint32_t u = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  return static_cast<int32_t>(u);
}
inline void PutF32(uint8_t* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  PutI32(p, static_cast<int32_t>(u));
}
inline float GetF32(const uint8_t* p) {
  const uint32_t u = static_cast<uint32_t>(GetI32(p));
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
inline void PutF64(uint8_t* p, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline double GetF64(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// A short string of the given capacity: one length byte and Capacity character bytes.
// The text is cut at a character boundary; the unused bytes get Fill.
void PutShortString(uint8_t* p, std::string_view s, int32_t Capacity, uint8_t Fill);
// A length byte above the capacity is cut to it; bytes that are not UTF-8 are read as
// Windows-1252.
std::string GetShortString(const uint8_t* p, int32_t Capacity);

void EncodeSumRec(const TgdbData& D, uint8_t* p);
void DecodeSumRec(const uint8_t* p, TgdbData& D);
void EncodeSysRec(const TgdbSystemData& S, uint8_t* p);
void DecodeSysRec(const uint8_t* p, TgdbSystemData& S);
void EncodeMetaInfo(const TMetaInfo& M, uint8_t* p);
void DecodeMetaInfo(const uint8_t* p, TMetaInfo& M);

// ---------------------------------------------------------------- files

// An open file; every failure raises EInOutError with the file's name.
class TRawFile {
 public:
  // fmCreate: a new, empty file; one of that name is removed first.  fmCreateNew: a new,
  // empty file, refused when the name exists.  Either gets the permission bits of the
  // file named by the constructor's LikeFile when that exists.
  enum TMode { fmRead, fmReadWrite, fmCreate, fmCreateNew };
  TRawFile(const std::string& FileName, TMode Mode, const std::string& LikeFile = std::string());
  // Takes over a handle open for reading and writing (closing it when that fails).
  TRawFile(int Handle, const std::string& FileName);
  ~TRawFile();
  TRawFile(const TRawFile&) = delete;
  TRawFile& operator=(const TRawFile&) = delete;

  // The size as of opening plus this handle's own writes.
  int64_t Size() const { return FSize; }
  // Reads exactly Count bytes at Offset.
  void ReadAt(int64_t Offset, void* Buffer, int64_t Count);
  void WriteAt(int64_t Offset, const void* Buffer, int64_t Count);
  void Truncate(int64_t NewSize);
  // Returns once the file's content and size are on the disk.
  void Sync();
  // True when both handles refer to the same file.
  bool SameFile(TRawFile& Other);
  // Closes the file, reporting a failed close (for files that were written).
  void Close();

 private:
  [[noreturn]] void Fail(const char* What) const;
  std::string FName;
  int FHandle = -1;
  // Taken when the file is opened and kept up to date by this handle's own writes.
  int64_t FSize = 0;
  uint64_t FDevice = 0, FInode = 0;
};

// Small reads of the data file come from blocks kept in memory: a direct-mapped cache of
// 256 blocks of 16 KiB.  Large reads go to the file.
class TBlockCache {
 public:
  static constexpr int64_t BlockSize = 16384;
  static constexpr int32_t Slots = 256;
  // Count bytes at Offset of a file of FileSize bytes; EInOutError past its end.
  void Read(TRawFile& F, int64_t FileSize, int64_t Offset, void* Buffer, int64_t Count);
  // Forgets the blocks that hold bytes From..To - 1.
  void Invalidate(int64_t From, int64_t To);
  void Clear();

 private:
  struct TSlot {
    int64_t Block = -1;
    std::vector<uint8_t> Data;
  };
  std::vector<TSlot> FSlots;
};

// True when the name exists (as anything).
bool PathExists(const std::string& FileName);
// Creates an empty file unless the name exists already.
void CreateEmptyFile(const std::string& FileName);
// Replaces the file's content through a temporary file renamed over it.
void ReplaceFile(const std::string& FileName, const void* Data, int64_t Count);
// The modification time of a file as local date and time.
TDateTime FileModificationTime(const std::string& FileName);
// Returns once the entries of the folder holding FileName (new names, renames, removals)
// are on the disk.
void SyncFolderOf(const std::string& FileName);

// ---------------------------------------------------------------- interrupted changes

// A change that rewrites more than one place of the files (a deletion, a garbage
// collection) first writes a journal, B.qyrgdj, telling what the files it changes hold
// before and after, and how to finish it from what is on the disk; it removes the journal
// when the change is complete.  FinishInterruptedChange, called before a database is
// opened, completes a change whose journal is still there (a crash or a failure stopped
// it), once it has found every file to be one the journal was written for; it raises
// EInOutError, naming the journal and the file that disagrees and changing nothing, when
// they are not, when the journal's file is no journal, and when the files cannot be written.
std::string JournalName(const std::string& Base);
// The files a garbage collection writes before it renames them over the data and the
// summary file.
std::string NewDataName(const std::string& Base);
std::string NewSummaryName(const std::string& Base);

// The summary's fingerprint, by which a deletion's journal knows the summary file it was
// written for: the sum (modulo 2^64) of RecordPrint over its records.  A record's print
// mixes its number (1-based) with the CRC-32 of its 120 bytes, so that a changed, moved,
// added or missing record changes the sum.
uint64_t RecordPrint(int64_t k, const uint8_t* Record);
// The prints of Count records from p on, the first of which is record First.
uint64_t RecordsPrint(const uint8_t* p, int64_t Count, int64_t First);

// A file as a garbage collection's journal records it: its size and its CRC-32.
struct TFileId {
  int64_t Size = 0;
  uint32_t Crc = 0;
  bool operator==(const TFileId&) const = default;
};
// The size and CRC-32 of a whole file.
TFileId FileIdOf(TRawFile& F);

// The journal of deleting item k of n.  Others is the fingerprint of the summary's
// records other than k and n; Deleted and Last are records k and n (the same record when
// k = n): the deletion writes Last over record k and cuts the file by one record.  The
// numbers are written with ten digits, so that every deletion's journal has one length
// and a kept journal (TKeptJournal) is written over the one before in one write.
std::string DeleteJournal(int32_t k, int32_t n, uint64_t Others, const uint8_t* Deleted, const uint8_t* Last);
// The journal of a garbage collection that renames the new data file and summary
// (NewData, NewSum) over the data file and the summary (Data, Sum).
std::string PackJournal(TFileId Data, TFileId Sum, TFileId NewData, TFileId NewSum);
// Writes the journal; the change is decided from then on.  Durable: the journal is
// brought to the disk first, so that it outlives a power loss.  A file of that name that
// is there already is left alone and the change refused.
void WriteJournal(const std::string& Base, std::string_view Content, bool Durable);
// Raises the error WriteJournal raises when something is at the journal's name already, so
// that a change can be refused before it changes anything.
void RefuseJournalInTheWay(const std::string& Base);
void RemoveJournal(const std::string& Base, bool Durable);
// The rest of a deletion once its journal is written, in the summary file Gds open for
// writing: the last of its n records (Last) over record k, the file cut by one record, and
// the journal removed.  Durable: the summary reaches the disk after each of its two
// writes, and the journal's removal before this returns.
void FinishDeletion(const std::string& Base, TRawFile& Gds, int32_t k, int32_t n, const uint8_t* Last, bool Durable);
// The summary's part of it alone (the file stays open and the journal stays).
void MoveLastRecord(TRawFile& Gds, int32_t k, int32_t n, const uint8_t* Last, bool Durable);
// The rest of a garbage collection once its journal is on the disk: the new data file and
// the new summary take the places of the old ones, and the journal goes.  A new file no
// longer there has taken its place already (opening completes a change only once it has
// checked that).
void FinishPack(const std::string& Base);
// True when it changed the files (it completed a change or removed a journal).  A journal
// that a running program keeps (JournalHeldByRunningProgram) is left alone: the caller
// holds the database's lock, so that program's last change is complete.
bool FinishInterruptedChange(const std::string& Base);

// ---------------------------------------------------------------- two programs

// The lock of a database, B.qyrgdl.  Every change of the files runs while its program holds
// the lock alone, and opening reads the files while holding it, so that no program reads or
// changes files that another is in the middle of changing, and opening never takes the
// journal of a running change for one that a crash stopped.  The file holds a stamp (64
// bits) that every change raises while it holds the lock: a component that finds another
// stamp than the one it read or wrote last knows that another program changed the files.
// A lock file that cannot be made (a folder without write access) leaves the database to be
// read without a lock; a change then needs the lock file and is refused.  The lock file
// must stay while programs have the database open: one that is removed, replaced or cut
// loses what the programs that opened it before know of each other's changes, and such a
// program's next change is refused (see TLockFile::StampLost).
class TLockFile {
 public:
  // Opens the lock file of the database Base, creating it (with the permission bits of
  // LikeFile, when that exists) unless Writable is false or creating fails; afterwards
  // Usable tells whether there is one.  A symbolic link at the name is never followed: it
  // counts as no lock file, as a folder there does.  With MustWrite it raises EInOutError,
  // naming the lock file and saying what is there, when it cannot be opened for writing.
  TLockFile(const std::string& Base, const std::string& LikeFile, bool MustWrite);
  ~TLockFile();
  TLockFile(const TLockFile&) = delete;
  TLockFile& operator=(const TLockFile&) = delete;
  bool Usable() const { return FHandle >= 0; }
  bool Writable() const { return FWritable; }
  const std::string& Name() const { return FName; }
  // Takes the lock (alone, or shared with other readers), waiting while another program
  // holds it for at most LockWait milliseconds; false when it still holds it then.  A file
  // system without locks takes every lock at once.  When the file at the name is no longer
  // the one opened (removed or replaced from outside), the lock is taken on the one there
  // now, made anew when it is gone; EInOutError when that cannot be opened as the old one
  // was (a pipe, a socket, a folder or a symbolic link at the name, or no write access).
  bool Lock(bool Exclusive);
  void Unlock() noexcept;
  // What the file holds (read while the lock is held): the stamp, and whether a program
  // keeps a deletion's journal (TKeptJournal), which any other change must remove first.
  // A file too short to hold a stamp is given one (when it can be written) that no earlier
  // file of that name held, as far as chance goes.
  struct TState {
    uint64_t Stamp = 0;
    bool KeptJournal = false;
  };
  TState State();
  void SetStamp(uint64_t Value);
  void SetKeptJournal(bool Value);
  // True once the stamp read before was lost from outside: the file was cut below it,
  // removed or replaced.  What other programs changed meanwhile cannot be told any more.
  bool StampLost() const { return FStampLost; }
  // Takes over that the stamp is lost from the lock file this one replaces.
  void LoseStamp() { FStampLost = true; }

 private:
  static constexpr int StateBytes = 16;
  void Open(bool Create);
  void Close() noexcept;
  bool SameFileAtName() const;
  [[noreturn]] void Refuse(const char* What) const;
  void Put(const uint8_t* Bytes, int Count, int At);
  std::string FName, FLike;
  std::string FWhy;  // why it could not be opened for writing
  uint64_t FDevice = 0, FInode = 0;
  int FHandle = -1;
  bool FWritable = false;
  bool FLocked = false;
  bool FStampSeen = false;
  bool FStampLost = false;
};

// For tests only: how long a program waits for another's change before it gives up
// (milliseconds; 10000 unless a test says otherwise).
QYR_API void SetLockWait(int32_t Milliseconds);
extern int32_t LockWait;

// True when a running program holds the journal of Base: the journal a deletion keeps
// while LazyWrite is set (TKeptJournal), whose change is complete whenever that program
// does not hold the database's lock.
bool JournalHeldByRunningProgram(const std::string& Base);

// While LazyWrite is set a deletion does not create and remove its journal: one journal
// file stays through the span, each deletion writes its journal over the one before, and
// the file goes when the span ends.  Between deletions it holds the journal of the last,
// which is complete (opening completes it again without a change when the program was
// killed there), or nothing once another change made it void.  The program holds a shared
// lock on it, which tells other programs that it is not left by a crash.
class TKeptJournal {
 public:
  // Creates the journal file of Base; a file of that name is left alone and the creation
  // refused.
  explicit TKeptJournal(const std::string& Base);
  ~TKeptJournal();
  TKeptJournal(const TKeptJournal&) = delete;
  TKeptJournal& operator=(const TKeptJournal&) = delete;
  // True while the journal's name still names this file (no other program took it over).
  bool StillThere() const;
  // Writes the journal over the one before; a write that fails removes the file, which
  // then decides nothing, and raises.
  void Write(std::string_view Content);
  // Makes the journal void (empty) before a change of another kind.
  void Clear();
  // Removes the file, when its name still names it (then true); Durable: the removal
  // reaches the disk.
  bool Remove(bool Durable);
  bool Open() const { return FHandle >= 0; }

 private:
  void Close() noexcept;
  std::string FName;
  int FHandle = -1;
  int64_t FSize = 0;
  uint64_t FDevice = 0, FInode = 0;
};

// For tests only: the writers call the hook, when one is set, with a short description of
// each step they have just taken whose effect a crash could make the last one on the disk,
// so that a test can stop a child process there and look at the files; also, with a text
// ending in "brought to the disk", after each wait for the disk they ask for.
using TStepHook = void (*)(const char* Step);
QYR_API void SetStepHook(TStepHook Hook);
extern TStepHook StepHook;
inline void StepDone(const char* Step) {
  if (StepHook) StepHook(Step);
}
// For tests only: Off lets the writers go on without waiting for the disk, which only a
// stopped computer, not a stopped process, would show.  On unless a test says otherwise.
QYR_API void SetSyncToDisk(bool On);
extern bool SyncToDisk;

// ---------------------------------------------------------------- index order

// Keys are ordered as numbers with every NaN after all numbers (and NaNs equal among
// themselves), so that a NaN never breaks the order of an index.
inline bool KeyLess(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

// Payload size in bytes of a summary record, -1 when it has none.
inline int64_t PayloadBytes(const TgdbData& D) {
  switch (D.ItemKind) {
    case TgdbItem::gitBorder:
    case TgdbItem::gitCity:
    case TgdbItem::gitLake:
    case TgdbItem::gitRiver:
    case TgdbItem::gitRoad:
    case TgdbItem::gitRoute:
      return D.NumPoints < 0 ? -1 : int64_t(D.NumPoints) * 8;
    case TgdbItem::gitBLOB:
      return D.NumPoints < 0 ? -1 : int64_t(D.NumPoints) + gdbMetaInfoSize;
    default:
      return -1;
  }
}

inline bool IsPolygonKind(TgdbItem k) {
  return k == TgdbItem::gitBorder || k == TgdbItem::gitCity || k == TgdbItem::gitLake || k == TgdbItem::gitRiver ||
         k == TgdbItem::gitRoad || k == TgdbItem::gitRoute;
}

// Kinds whose items have a payload in the data file: the polygons and the BLOB.
inline bool HasPayloadKind(TgdbItem k) { return k == TgdbItem::gitBLOB || IsPolygonKind(k); }

// The largest byte offset the 32-bit BlobOffset field can hold, and so the largest size of
// the data file.
constexpr int64_t MaxDataFileSize = 2147483647;
constexpr int32_t CopyBlockSize = 16384;

// ---------------------------------------------------------------- name index

// The item numbers under each name, the names compared without regard to ASCII case as
// the searches by name compare them; each list ascends.  Built when a database opens and
// kept up to date by every change of a name or an item number; the files hold no such
// index.  Looking up and removing allocate nothing and cannot fail; a failed Add leaves
// the index as it was.
class TNameIndex {
 public:
  void Clear() { FLists.clear(); }
  void Build(const std::vector<TgdbData>& Items);
  // Item k (1-based) now carries Name, or no longer does.
  void Add(std::string_view Name, int32_t k);
  void Remove(std::string_view Name, int32_t k) noexcept;
  // The ascending item numbers filed under Name without regard to ASCII case; empty when
  // there are none.
  const std::vector<int32_t>& Items(std::string_view Name) const;

 private:
  struct TFoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
  };
  struct TFoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  std::unordered_map<std::string, std::vector<int32_t>, TFoldedHash, TFoldedEqual> FLists;
};

}  // namespace qyr::gdbimpl
