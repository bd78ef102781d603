// The geographic database's files: record forms, the journals of changes that a crash
// stopped, opening and closing, the five indexes and their searches, garbage collection
// and the diagnostic listing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/QYR_dstruct.h"
#include "base/QYR_filesys.h"
#include "internal/QYR_writewhole.h"
#include "geo/QYR_GeoDB.h"
#include "geo/internal/QYR_GeoDB_impl.h"

namespace qyr {

namespace gdbimpl {

// ---------------------------------------------------------------- record forms

void PutShortString(uint8_t* p, std::string_view s, int32_t Capacity, uint8_t Fill) {
  const std::string t = Utf8Truncate(s, static_cast<std::size_t>(Capacity));
  p[0] = static_cast<uint8_t>(t.size());
  std::memset(p + 1, Fill, static_cast<std::size_t>(Capacity));
  std::memcpy(p + 1, t.data(), t.size());
}

// Text that is not UTF-8 is Windows-1252, whose UTF-8 form may be longer than the field:
// it is cut to the field as it is read, so that it reads back the same once written again.
std::string GetShortString(const uint8_t* p, int32_t Capacity) {
  const int32_t n = std::min<int32_t>(p[0], Capacity);
  return Utf8Truncate(
      DecodeLegacyText(std::string_view(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(n))),
      static_cast<std::size_t>(Capacity));
}

void EncodeSumRec(const TgdbData& D, uint8_t* p) {
  std::memset(p, 0, gdbSumRecSize);
  PutI32(p + 0, D.ItemId);
  PutShortString(p + 4, D.Name, gdbNameCapacity, ' ');
  PutF32(p + 64, D.Altitude);
  p[68] = D.ClassFlag;
  PutI32(p + 72, D.Tag);
  PutI32(p + 76, D.BlobOffset);
  PutF64(p + 80, D.Date);
  PutI32(p + 88, D.StateFlag);
  PutF32(p + 92, D.LatLow);
  PutF32(p + 96, D.LatHigh);
  PutF32(p + 100, D.LongLow);
  PutF32(p + 104, D.LongHigh);
  p[108] = static_cast<uint8_t>(D.ItemKind);
  PutI32(p + 112, D.NumPoints);
  p[116] = D.Closed ? 1 : 0;
}

namespace {
// Why the summary record p (decoded into D) cannot have been written by any writer of the
// file: its kind is unknown, or disagrees with its payload offset or its closed flag.
// Null for a sound record.
const char* SumRecDamage(const uint8_t* p, const TgdbData& D) {
  if (p[108] > static_cast<uint8_t>(TgdbItem::gitUndefined)) return "holds an unknown item kind";
  // Every writer gives an item a payload offset exactly when its kind has a payload, and
  // marks only polygons as closed.
  if (HasPayloadKind(D.ItemKind) != (D.BlobOffset >= 0) || (D.Closed && !IsPolygonKind(D.ItemKind)))
    return "holds an item kind that disagrees with its payload";
  return nullptr;
}
}  // namespace

void DecodeSumRec(const uint8_t* p, TgdbData& D) {
  D.ItemId = GetI32(p + 0);
  D.Name = GetShortString(p + 4, gdbNameCapacity);
  D.Altitude = GetF32(p + 64);
  D.ClassFlag = p[68];
  D.Tag = GetI32(p + 72);
  D.BlobOffset = GetI32(p + 76);
  D.Date = GetF64(p + 80);
  D.StateFlag = GetI32(p + 88);
  D.LatLow = GetF32(p + 92);
  D.LatHigh = GetF32(p + 96);
  D.LongLow = GetF32(p + 100);
  D.LongHigh = GetF32(p + 104);
  // A kind byte this unit does not know reads as an undefined item.
  D.ItemKind = p[108] <= static_cast<uint8_t>(TgdbItem::gitUndefined) ? static_cast<TgdbItem>(p[108])
                                                                       : TgdbItem::gitUndefined;
  D.NumPoints = GetI32(p + 112);
  D.Closed = p[116] != 0;
}

void EncodeSysRec(const TgdbSystemData& S, uint8_t* p) {
  std::memset(p, 0, gdbSysRecSize);
  PutI32(p + 0, S.HighestID);
  PutI32(p + 4, S.DBVersion);
  PutShortString(p + 8, S.Description, 63, 0);
  PutI32(p + 72, S.Revision);
}

void DecodeSysRec(const uint8_t* p, TgdbSystemData& S) {
  S.HighestID = GetI32(p + 0);
  S.DBVersion = GetI32(p + 4);
  S.Description = GetShortString(p + 8, 63);
  S.Revision = GetI32(p + 72);
}

void EncodeMetaInfo(const TMetaInfo& M, uint8_t* p) {
  std::memset(p, 0, gdbMetaInfoSize);
  PutShortString(p + 0, M.Keywords, 255, 0);
  PutShortString(p + 256, M.Caption, 127, 0);
  PutShortString(p + 384, M.FilePath, 127, 0);
  PutShortString(p + 512, M.Descriptor, 255, 0);
  PutShortString(p + 768, M.Comment, 255, 0);
}

void DecodeMetaInfo(const uint8_t* p, TMetaInfo& M) {
  M.Keywords = GetShortString(p + 0, 255);
  M.Caption = GetShortString(p + 256, 127);
  M.FilePath = GetShortString(p + 384, 127);
  M.Descriptor = GetShortString(p + 512, 255);
  M.Comment = GetShortString(p + 768, 255);
}

// ---------------------------------------------------------------- files

namespace {
std::string ErrText(int e) { return std::generic_category().message(e); }

[[noreturn]] void FileError(const char* What, const std::string& FileName, int e) {
  throw EInOutError(std::string(What) + " \"" + FileName + "\". " + ErrText(e));
}
}  // namespace

TRawFile::TRawFile(const std::string& FileName, TMode Mode, const std::string& LikeFile) : FName(FileName) {
  if (Mode == fmCreate || Mode == fmCreateNew) {
    struct stat like {};
    const mode_t bits = !LikeFile.empty() && ::stat(LikeFile.c_str(), &like) == 0 ? (like.st_mode & 0777) : 0666;
    if (Mode == fmCreate && ::unlink(FileName.c_str()) != 0 && errno != ENOENT) Fail("Cannot create file");
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, bits);
    if (FHandle < 0) Fail("Cannot create file");
  } else {
    // A name that is no regular file is refused at once; opening a pipe for reading
    // alone would otherwise wait for a writer.
    FHandle = Mode == fmRead ? OpenFileForReading(FileName) : ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
    if (FHandle < 0) Fail("Cannot open file");
  }
  struct stat st {};
  if (fstat(FHandle, &st) != 0) Fail("Cannot open file");
  if (!S_ISREG(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EInOutError("Cannot open file \"" + FileName + "\". Not a regular file");
  }
  FSize = static_cast<int64_t>(st.st_size);
  FDevice = static_cast<uint64_t>(st.st_dev);
  FInode = static_cast<uint64_t>(st.st_ino);
}

TRawFile::TRawFile(int Handle, const std::string& FileName) : FName(FileName), FHandle(Handle) {
  struct stat st {};
  if (fstat(FHandle, &st) != 0) {
    const int e = errno;
    ::close(FHandle);
    FHandle = -1;
    FileError("Cannot open file", FileName, e);
  }
  FSize = static_cast<int64_t>(st.st_size);
  FDevice = static_cast<uint64_t>(st.st_dev);
  FInode = static_cast<uint64_t>(st.st_ino);
}

TRawFile::~TRawFile() {
  if (FHandle >= 0) ::close(FHandle);
}

void TRawFile::Fail(const char* What) const { FileError(What, FName, errno); }

void TRawFile::ReadAt(int64_t Offset, void* Buffer, int64_t Count) {
  auto* b = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const ssize_t n = ::pread(FHandle, b, static_cast<std::size_t>(Count), static_cast<off_t>(Offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file");
    }
    if (n == 0) throw EInOutError("Cannot read file \"" + FName + "\". Unexpected end of file");
    b += n;
    Offset += n;
    Count -= n;
  }
}

void TRawFile::WriteAt(int64_t Offset, const void* Buffer, int64_t Count) {
  const auto* b = static_cast<const uint8_t*>(Buffer);
  while (Count > 0) {
    const ssize_t n = ::pwrite(FHandle, b, static_cast<std::size_t>(Count), static_cast<off_t>(Offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file");
    }
    b += n;
    Offset += n;
    Count -= n;
    FSize = std::max(FSize, Offset);
  }
}

void TRawFile::Truncate(int64_t NewSize) {
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) Fail("Cannot write file");
  FSize = NewSize;
}

namespace {
// A file system that cannot bring a file or folder to the disk on request (EINVAL) keeps
// nothing to bring there.
bool SyncFailed(int Handle, bool Folder) {
  return (Folder ? ::fsync(Handle) : ::fdatasync(Handle)) != 0 && errno != EINVAL && errno != EROFS;
}
}  // namespace

void TRawFile::Sync() {
  if (SyncToDisk && SyncFailed(FHandle, false)) Fail("Cannot write file");
  StepDone("file brought to the disk");
}

bool TRawFile::SameFile(TRawFile& Other) { return FDevice == Other.FDevice && FInode == Other.FInode; }

void TRawFile::Close() {
  if (FHandle < 0) return;
  const int h = FHandle;
  FHandle = -1;
  if (::close(h) != 0) FileError("Cannot write file", FName, errno);
}

void TBlockCache::Read(TRawFile& F, int64_t FileSize, int64_t Offset, void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  if (Count > 2 * BlockSize) {
    F.ReadAt(Offset, Buffer, Count);
    return;
  }
  if (FSlots.empty()) FSlots.resize(Slots);
  auto* out = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t block = Offset / BlockSize;
    TSlot& s = FSlots[static_cast<std::size_t>(block % Slots)];
    if (s.Block != block) {
      const int64_t len = std::min(BlockSize, FileSize - block * BlockSize);
      if (len <= 0) {
        F.ReadAt(Offset, out, Count);  // past the end: the file reports it
        return;
      }
      s.Block = -1;
      s.Data.resize(static_cast<std::size_t>(len));
      F.ReadAt(block * BlockSize, s.Data.data(), len);
      s.Block = block;
    }
    const int64_t at = Offset - block * BlockSize;
    const int64_t m = std::min(Count, static_cast<int64_t>(s.Data.size()) - at);
    if (m <= 0) {
      F.ReadAt(Offset, out, Count);  // past the end: the file reports it
      return;
    }
    std::memcpy(out, s.Data.data() + at, static_cast<std::size_t>(m));
    out += m;
    Offset += m;
    Count -= m;
  }
}

void TBlockCache::Invalidate(int64_t From, int64_t To) {
  for (TSlot& s : FSlots)
    if (s.Block >= 0 && s.Block * BlockSize < To && (s.Block + 1) * BlockSize > From) s.Block = -1;
}

void TBlockCache::Clear() { FSlots.clear(); }

bool PathExists(const std::string& FileName) {
  struct stat st {};
  return ::stat(FileName.c_str(), &st) == 0;
}

void CreateEmptyFile(const std::string& FileName) {
  const int h = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (h < 0) {
    if (errno == EEXIST) return;
    FileError("Cannot create file", FileName, errno);
  }
  if (::close(h) != 0) FileError("Cannot create file", FileName, errno);
}

void ReplaceFile(const std::string& FileName, const void* Data, int64_t Count) {
  std::string temp;
  const int h = CreateTempFileBeside(FileName, temp);
  if (h < 0) FileError("Cannot create file", FileName, errno);
  int e = detail::WriteWhole(h, Data, static_cast<std::size_t>(Count));
  if (::close(h) != 0 && e == 0) e = errno;
  if (e == 0 && std::rename(temp.c_str(), FileName.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(temp.c_str());
    FileError("Cannot write file", FileName, e);
  }
}

TDateTime FileModificationTime(const std::string& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0) FileError("Cannot open file", FileName, errno);
  std::tm lt {};
  const std::time_t t = st.st_mtim.tv_sec;
  if (!localtime_r(&t, &lt)) return 0.0;
  TDateTime d = 0.0;
  if (!TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, d)) return 0.0;
  const double secs = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + std::min(lt.tm_sec, 59) + st.st_mtim.tv_nsec * 1e-9;
  return d + secs / SecsPerDay;
}

void SyncFolderOf(const std::string& FileName) {
  if (SyncToDisk) {
    const std::filesystem::path p(FileName);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    const int h = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (h < 0) FileError("Cannot write file", FileName, errno);
    const int e = SyncFailed(h, true) ? errno : 0;
    ::close(h);
    if (e != 0) FileError("Cannot write file", FileName, e);
  }
  StepDone("folder brought to the disk");
}

// ---------------------------------------------------------------- interrupted changes

TStepHook StepHook = nullptr;
bool SyncToDisk = true;

void SetStepHook(TStepHook Hook) { StepHook = Hook; }
void SetSyncToDisk(bool On) { SyncToDisk = On; }

std::string JournalName(const std::string& Base) { return Base + ".qyrgdj"; }
std::string NewDataName(const std::string& Base) { return Base + ".qyrgdd.new"; }
std::string NewSummaryName(const std::string& Base) { return Base + ".qyrgds.new"; }

uint64_t RecordPrint(int64_t k, const uint8_t* Record) {
  // The number and the CRC side by side, mixed (a bijection) so that the sum of the prints
  // of different records does not cancel out as plain numbers would.
  uint64_t x = (static_cast<uint64_t>(k) << 32) | static_cast<uint32_t>(CRC32ofBuffer(Record, gdbSumRecSize));
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

uint64_t RecordsPrint(const uint8_t* p, int64_t Count, int64_t First) {
  uint64_t sum = 0;
  for (int64_t j = 0; j < Count; ++j) sum += RecordPrint(First + j, p + j * gdbSumRecSize);
  return sum;
}

TFileId FileIdOf(TRawFile& F) {
  std::vector<uint8_t> block(65536);
  uint32_t c = 0xFFFFFFFFu;
  for (int64_t at = 0; at < F.Size();) {
    const int64_t m = std::min<int64_t>(F.Size() - at, static_cast<int64_t>(block.size()));
    F.ReadAt(at, block.data(), m);
    c = UpdateCRC32(c, block.data(), m);
    at += m;
  }
  return {F.Size(), ~c};
}

namespace {

// A journal is a short text of a fixed form: its first line names it, its last line is
// "end", and every field has a fixed place and a bounded length, so that one that was not
// written in full (which can only be one whose change had not begun) is a beginning of
// the form and tells itself apart from a file of another program.  In the forms '#'
// stands for a decimal number of 1 to 18 digits and '%' for a lower-case hexadecimal
// digit; every other character stands for itself.  The earlier version of this library
// wrote the journals of the first head, which record nothing about the files.
constexpr std::string_view JournalHead = "qyr geographic database journal 2\n";
constexpr std::string_view EarlierJournalHead = "qyr geographic database journal\n";
constexpr int MaxDigits = 18;

std::string HexForm(int Digits) { return std::string(static_cast<std::size_t>(Digits), '%'); }

const std::string& DeleteForm() {
  static const std::string f = std::string(JournalHead) + "delete # of #\nothers " + HexForm(16) + "\ndeleted " +
                               HexForm(2 * gdbSumRecSize) + "\nlast " + HexForm(2 * gdbSumRecSize) + "\nend\n";
  return f;
}
const std::string& PackForm() {
  static const std::string f = std::string(JournalHead) + "pack\ndata # " + HexForm(8) + "\nsummary # " + HexForm(8) +
                               "\nnew data # " + HexForm(8) + "\nnew summary # " + HexForm(8) + "\nend\n";
  return f;
}
const std::string& EarlierDeleteForm() {
  static const std::string f = std::string(EarlierJournalHead) + "delete # # " + HexForm(2 * gdbSumRecSize) + "\nend\n";
  return f;
}
const std::string& EarlierPackForm() {
  static const std::string f = std::string(EarlierJournalHead) + "pack\nend\n";
  return f;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class TFit { None, Beginning, Whole };

// How Text fits Form; for a whole fit, Fields receives its numbers and hexadecimal runs in
// order.
TFit FitForm(std::string_view Text, std::string_view Form, std::vector<std::string_view>& Fields) {
  Fields.clear();
  std::size_t t = 0;
  for (std::size_t f = 0; f < Form.size(); ++f) {
    if (t == Text.size()) return TFit::Beginning;
    const std::size_t from = t;
    if (Form[f] == '#') {
      while (t < Text.size() && t - from < MaxDigits && IsDigit(Text[t])) ++t;
      if (t == from) return TFit::None;
      Fields.push_back(Text.substr(from, t - from));
      continue;
    }
    if (Form[f] != '%') {
      if (Text[t] != Form[f]) return TFit::None;
      ++t;
      continue;
    }
    std::size_t end = f;
    while (end < Form.size() && Form[end] == '%') ++end;
    for (; f < end; ++f, ++t) {
      if (t == Text.size()) return TFit::Beginning;
      if (HexDigit(Text[t]) < 0) return TFit::None;
    }
    --f;
    Fields.push_back(Text.substr(from, t - from));
  }
  return t == Text.size() ? TFit::Whole : TFit::None;
}

template <class T>
bool ParseNumber(std::string_view s, T Max, T& v) {
  int64_t x = 0;
  for (const char c : s) x = x * 10 + (c - '0');  // at most 18 digits: no overflow
  v = static_cast<T>(x);
  return x <= static_cast<int64_t>(Max);
}

uint64_t ParseHex(std::string_view s) {
  uint64_t v = 0;
  for (const char c : s) v = v * 16 + static_cast<uint64_t>(HexDigit(c));
  return v;
}

void ParseBytes(std::string_view s, uint8_t* p) {
  for (std::size_t i = 0; i < s.size() / 2; ++i)
    p[i] = static_cast<uint8_t>(HexDigit(s[2 * i]) * 16 + HexDigit(s[2 * i + 1]));
}

void PutHex(std::string& s, uint64_t v, int Digits) {
  for (int i = Digits - 1; i >= 0; --i) s += "0123456789abcdef"[(v >> (4 * i)) & 15];
}

void PutBytes(std::string& s, const uint8_t* p, int Count) {
  for (int i = 0; i < Count; ++i) PutHex(s, p[i], 2);
}

void PutFileId(std::string& s, const char* Name, TFileId Id) {
  s += Name;
  s += ' ' + std::to_string(Id.Size) + ' ';
  PutHex(s, Id.Crc, 8);
  s += '\n';
}

bool SameRecord(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, gdbSumRecSize) == 0; }

}  // namespace

std::string DeleteJournal(int32_t k, int32_t n, uint64_t Others, const uint8_t* Deleted, const uint8_t* Last) {
  const auto ten = [](int32_t v) {
    std::string t = std::to_string(v);
    return std::string(t.size() < 10 ? 10 - t.size() : 0, '0') + t;
  };
  std::string s(JournalHead);
  s += "delete " + ten(k) + " of " + ten(n) + "\nothers ";
  PutHex(s, Others, 16);
  s += "\ndeleted ";
  PutBytes(s, Deleted, gdbSumRecSize);
  s += "\nlast ";
  PutBytes(s, Last, gdbSumRecSize);
  s += "\nend\n";
  return s;
}

std::string PackJournal(TFileId Data, TFileId Sum, TFileId NewData, TFileId NewSum) {
  std::string s(JournalHead);
  s += "pack\n";
  PutFileId(s, "data", Data);
  PutFileId(s, "summary", Sum);
  PutFileId(s, "new data", NewData);
  PutFileId(s, "new summary", NewSum);
  s += "end\n";
  return s;
}

namespace {
// Creates the journal file for writing; a file of that name is left alone and the creation
// refused.
int CreateJournalFile(const std::string& Name) {
  const int h = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (h < 0) FileError("Cannot create file", Name, errno);
  return h;
}
}  // namespace

void WriteJournal(const std::string& Base, std::string_view Content, bool Durable) {
  const std::string name = JournalName(Base);
  const int h = CreateJournalFile(name);
  // A journal not written in full when this fails decides nothing: it goes.
  struct TRemoveUnlessDone {
    const std::string& Name;
    bool Done = false;
    ~TRemoveUnlessDone() {
      if (!Done) ::unlink(Name.c_str());
    }
  } guard{name};
  TRawFile f(h, name);
  f.WriteAt(0, Content.data(), static_cast<int64_t>(Content.size()));
  if (Durable) f.Sync();
  f.Close();
  if (Durable) SyncFolderOf(name);
  guard.Done = true;
}

void RefuseJournalInTheWay(const std::string& Base) {
  const std::string name = JournalName(Base);
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0) FileError("Cannot create file", name, EEXIST);
}

void RemoveJournal(const std::string& Base, bool Durable) {
  const std::string name = JournalName(Base);
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) FileError("Cannot write file", name, errno);
  // Once gone for good, so that it is not taken up again after later changes.
  if (Durable) SyncFolderOf(name);
}

void MoveLastRecord(TRawFile& Gds, int32_t k, int32_t n, const uint8_t* Last, bool Durable) {
  if (k < n) {
    Gds.WriteAt(int64_t(k - 1) * gdbSumRecSize, Last, gdbSumRecSize);
    StepDone("delete: last record moved");
    // On the disk before the cut: a cut that reached it alone would lose the last record.
    if (Durable) Gds.Sync();
  }
  Gds.Truncate(int64_t(n - 1) * gdbSumRecSize);
  StepDone("delete: summary cut");
  if (Durable) Gds.Sync();
}

void FinishDeletion(const std::string& Base, TRawFile& Gds, int32_t k, int32_t n, const uint8_t* Last, bool Durable) {
  MoveLastRecord(Gds, k, n, Last, Durable);
  Gds.Close();
  RemoveJournal(Base, Durable);
  StepDone("delete: journal removed");
}

void FinishPack(const std::string& Base) {
  const std::string gds = Base + ".qyrgds", gdd = Base + ".qyrgdd";
  for (const auto& [from, to] : {std::pair{NewDataName(Base), gdd}, std::pair{NewSummaryName(Base), gds}}) {
    if (!PathExists(from)) continue;
    if (std::rename(from.c_str(), to.c_str()) != 0) FileError("Cannot write file", to, errno);
    StepDone(to == gdd ? "pack: data file renamed" : "pack: summary renamed");
  }
  SyncFolderOf(gds);
  RemoveJournal(Base, true);
  StepDone("pack: journal removed");
}

// ---------------------------------------------------------------- two programs

int32_t LockWait = 10000;

void SetLockWait(int32_t Milliseconds) { LockWait = Milliseconds; }

namespace {
// What a name that is no regular file holds, for the message that refuses it.
std::string NotAFile(mode_t Mode) {
  if (S_ISFIFO(Mode)) return "It is a FIFO (a named pipe), not a file";
  if (S_ISSOCK(Mode)) return "It is a socket, not a file";
  if (S_ISDIR(Mode)) return "It is a folder, not a file";
  if (S_ISLNK(Mode)) return "It is a symbolic link, not a file";
  if (S_ISCHR(Mode) || S_ISBLK(Mode)) return "It is a device, not a file";
  return "It is not a regular file";
}
}  // namespace

TLockFile::TLockFile(const std::string& Base, const std::string& LikeFile, bool MustWrite)
    : FName(Base + ".qyrgdl"), FLike(LikeFile) {
  Open(true);
  if (MustWrite && !FWritable) Refuse(FHandle >= 0 ? "Cannot write file" : "Cannot create file");
}

TLockFile::~TLockFile() { Close(); }

void TLockFile::Close() noexcept {
  if (FHandle >= 0) ::close(FHandle);  // which also lets the lock go
  FHandle = -1;
  FLocked = false;
}

void TLockFile::Refuse(const char* What) const { throw EInOutError(std::string(What) + " \"" + FName + "\". " + FWhy); }

void TLockFile::Open(bool Create) {
  struct stat like {};
  const mode_t bits = !FLike.empty() && ::stat(FLike.c_str(), &like) == 0 ? (like.st_mode & 0666) : 0666;
  // Never waits for a writer, as a pipe at the name would make it.  A link at the name is
  // not followed: the stamp would be written into whatever file it points to (someone
  // else's, say), and a link to nowhere would make a file there.
  FHandle = ::open(FName.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (Create ? O_CREAT : 0), bits);
  FWritable = FHandle >= 0;
  FWhy = FWritable ? std::string() : ErrText(errno);
  if (FHandle < 0) FHandle = ::open(FName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (FHandle >= 0 && fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode)) {
    FDevice = static_cast<uint64_t>(st.st_dev);
    FInode = static_cast<uint64_t>(st.st_ino);
    return;
  }
  // Something at the name that is no file is named for what it is (a socket cannot even be
  // opened, which would tell only why opening failed).
  const bool seen = FHandle >= 0 ? fstat(FHandle, &st) == 0 : ::lstat(FName.c_str(), &st) == 0;
  if (seen && !S_ISREG(st.st_mode)) FWhy = NotAFile(st.st_mode);
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  FWritable = false;
}

bool TLockFile::SameFileAtName() const {
  // A link at the name, even one to this very file, is not it.
  struct stat st {};
  return ::lstat(FName.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == FDevice &&
         static_cast<uint64_t>(st.st_ino) == FInode;
}

bool TLockFile::Lock(bool Exclusive) {
  std::chrono::steady_clock::time_point deadline;
  bool told = false;
  while (FHandle >= 0) {
    if (::flock(FHandle, (Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
      FLocked = true;
      // Programs keep each other out only while they lock one file: when someone took the
      // lock file away or put another in its place, the one at the name is locked instead.
      // What the old one said no longer counts: other programs may have changed the
      // database without it.
      if (SameFileAtName()) return true;
      const bool wasWritable = FWritable;
      Close();
      FStampLost = FStampLost || FStampSeen;
      Open(true);
      if (FHandle < 0) Refuse("Cannot open file");
      if (wasWritable && !FWritable) Refuse("Cannot write file");
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;  // a file system without locks
    if (!told) {
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWait);
      StepDone("waiting for another program's change");
    }
    told = true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void TLockFile::Unlock() noexcept {
  if (FLocked && FHandle >= 0) ::flock(FHandle, LOCK_UN);
  FLocked = false;
}

// The state: the stamp (8 bytes, little-endian), the kept journal's mark (1 byte) and 7
// bytes of nothing.  It is read and written with single calls at its place in the file,
// whatever length anyone has cut the file to meanwhile.
TLockFile::TState TLockFile::State() {
  TState r;
  if (FHandle < 0) return r;
  uint8_t b[StateBytes] = {};
  ssize_t n;
  do n = ::pread(FHandle, b, StateBytes, 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) FileError("Cannot read file", FName, errno);
  if (n < 8) {
    // Cut below the stamp (or new): the stamp read before is gone.
    FStampLost = FStampLost || FStampSeen;
    std::memset(b, 0, StateBytes);
    // A program whose stamp is lost changes nothing, the lock file included: the next
    // program that opens the database gives the file a stamp.
    if (FWritable && !FStampLost) {
      // A new stamp starts from a value that no earlier file of that name is likely to
      // have reached, so that a program that read the files before it was made sees the
      // change.
      const auto now = std::chrono::system_clock::now().time_since_epoch().count();
      uint64_t stamp = static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(::getpid()) << 40);
      stamp = (stamp ^ (stamp >> 30)) * 0xbf58476d1ce4e5b9ull;
      stamp = (stamp ^ (stamp >> 27)) * 0x94d049bb133111ebull;
      stamp ^= stamp >> 31;
      for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(stamp >> (8 * i));
      Put(b, StateBytes, 0);
    }
  } else if (n < StateBytes && FWritable && !FStampLost) {
    Put(b + n, static_cast<int>(StateBytes - n), static_cast<int>(n));
  }
  for (int i = 0; i < 8; ++i) r.Stamp |= uint64_t(b[i]) << (8 * i);
  r.KeptJournal = b[8] != 0;
  FStampSeen = true;
  return r;
}

void TLockFile::Put(const uint8_t* Bytes, int Count, int At) {
  if (FHandle < 0) return;
  ssize_t n;
  do n = ::pwrite(FHandle, Bytes, static_cast<std::size_t>(Count), At);
  while (n < 0 && errno == EINTR);
  if (n != Count) FileError("Cannot write file", FName, n < 0 ? errno : EIO);
}

void TLockFile::SetStamp(uint64_t Value) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(Value >> (8 * i));
  Put(b, 8, 0);
}

void TLockFile::SetKeptJournal(bool Value) {
  const uint8_t b = Value ? 1 : 0;
  Put(&b, 1, 8);
}

bool JournalHeldByRunningProgram(const std::string& Base) {
  const int h = ::open(JournalName(Base).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (h < 0) return false;
  int r;
  do r = ::flock(h, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  const bool held = r != 0 && errno == EWOULDBLOCK;
  ::close(h);
  return held;
}

TKeptJournal::TKeptJournal(const std::string& Base) : FName(JournalName(Base)) {
  FHandle = CreateJournalFile(FName);
  struct stat st {};
  if (fstat(FHandle, &st) != 0) {
    const int e = errno;
    Close();
    ::unlink(FName.c_str());
    FileError("Cannot create file", FName, e);
  }
  FDevice = static_cast<uint64_t>(st.st_dev);
  FInode = static_cast<uint64_t>(st.st_ino);
  // Held while the program runs, as other programs see (a file system without locks
  // cannot show it).
  ::flock(FHandle, LOCK_SH | LOCK_NB);
}

TKeptJournal::~TKeptJournal() { Close(); }

void TKeptJournal::Close() noexcept {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

bool TKeptJournal::StillThere() const {
  struct stat st {};
  return FHandle >= 0 && ::stat(FName.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == FDevice &&
         static_cast<uint64_t>(st.st_ino) == FInode;
}

void TKeptJournal::Write(std::string_view Content) {
  // Written over one of the same length in one write, so that a killed program leaves the
  // one or the other; one of another length goes first.
  if (FSize != 0 && FSize != static_cast<int64_t>(Content.size())) Clear();
  const char* b = Content.data();
  int64_t at = 0, left = static_cast<int64_t>(Content.size());
  while (left > 0) {
    const ssize_t n = ::pwrite(FHandle, b + at, static_cast<std::size_t>(left), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Not written in full, it decides nothing: it goes.
      const int e = n < 0 ? errno : EIO;
      Close();
      ::unlink(FName.c_str());
      FileError("Cannot write file", FName, e);
    }
    at += n;
    left -= n;
  }
  FSize = std::max<int64_t>(FSize, static_cast<int64_t>(Content.size()));
}

void TKeptJournal::Clear() {
  if (FSize == 0 || FHandle < 0) return;
  if (::ftruncate(FHandle, 0) == 0) {
    FSize = 0;
    return;
  }
  // The journal of a complete change may as well go.
  Remove(false);
}

bool TKeptJournal::Remove(bool Durable) {
  if (FHandle < 0) return false;
  const bool ours = StillThere();
  Close();
  if (ours && ::unlink(FName.c_str()) != 0 && errno != ENOENT) FileError("Cannot write file", FName, errno);
  if (Durable) SyncFolderOf(FName);
  return ours;
}

namespace {

// The checks of an unfinished change against the files, each of which refuses the
// opening with the journal and the file that disagrees named, before anything changes.
class TJournalCheck {
 public:
  explicit TJournalCheck(const std::string& Base)
      : FBase(Base), FJournal(JournalName(Base)), FGds(Base + ".qyrgds"), FGdd(Base + ".qyrgdd") {}

  void Run();

 private:
  [[noreturn]] void Refuse(const std::string& File, const std::string& Why) const {
    throw EInOutError("Cannot read file \"" + File + "\". " + Why + "; the database cannot be opened while \"" +
                      FJournal + "\" is there");
  }
  [[noreturn]] void NotAJournal() const {
    Refuse(FJournal, "It is not the journal of an unfinished change of the database");
  }
  // What cannot be written while finishing says so.
  template <class TWork>
  void Finishing(TWork&& Work) const {
    try {
      Work();
    } catch (const EInOutError& e) {
      throw EInOutError(e.Message() + ". The unfinished change that \"" + FJournal +
                        "\" records must be completed before the database opens");
    }
  }
  void Delete(int32_t k, int32_t n, uint64_t Others, const uint8_t* Deleted, const uint8_t* Last);
  void Pack(TFileId Data, TFileId Sum, TFileId NewData, TFileId NewSum);
  void EarlierDelete(int32_t k, int32_t n, const uint8_t* Last);
  void EarlierPack();
  // The summary's records, refused unless it holds n or n - 1 of them.
  std::vector<uint8_t> SummaryOfDeletion(int32_t n, const std::string& Deletion);

  std::string FBase, FJournal, FGds, FGdd;
};

void TJournalCheck::Run() {
  std::string text;
  {
    TRawFile f(FJournal, TRawFile::fmRead);
    // A journal is a few hundred bytes; a longer file is none, and is left alone.
    if (f.Size() > 4096) NotAJournal();
    text.resize(static_cast<std::size_t>(f.Size()));
    if (!text.empty()) f.ReadAt(0, text.data(), static_cast<int64_t>(text.size()));
  }
  std::vector<std::string_view> v;
  bool beginning = false;
  const auto fits = [&](const std::string& Form) {
    const TFit fit = FitForm(text, Form, v);
    beginning |= fit == TFit::Beginning;
    return fit == TFit::Whole;
  };
  if (fits(DeleteForm())) {
    int32_t k = 0, n = 0;
    uint8_t deleted[gdbSumRecSize], last[gdbSumRecSize];
    ParseBytes(v[3], deleted);
    ParseBytes(v[4], last);
    if (!ParseNumber(v[0], INT32_MAX, k) || !ParseNumber(v[1], INT32_MAX, n) || k < 1 || k > n ||
        (k == n && !SameRecord(deleted, last)))
      NotAJournal();
    Delete(k, n, ParseHex(v[2]), deleted, last);
  } else if (fits(PackForm())) {
    TFileId id[4];
    for (int i = 0; i < 4; ++i) {
      if (!ParseNumber(v[2 * i], INT64_MAX, id[i].Size)) NotAJournal();
      id[i].Crc = static_cast<uint32_t>(ParseHex(v[2 * i + 1]));
    }
    Pack(id[0], id[1], id[2], id[3]);
  } else if (fits(EarlierDeleteForm())) {
    int32_t k = 0, n = 0;
    uint8_t last[gdbSumRecSize];
    ParseBytes(v[2], last);
    if (!ParseNumber(v[0], INT32_MAX, k) || !ParseNumber(v[1], INT32_MAX, n) || k < 1 || k > n) NotAJournal();
    EarlierDelete(k, n, last);
  } else if (fits(EarlierPackForm())) {
    EarlierPack();
  } else if (beginning) {
    // Not written in full (a crash while it was written): the change it announces had not
    // begun, as a change begins only once its journal is complete.
    RemoveJournal(FBase, true);
  } else {
    NotAJournal();
  }
}

std::vector<uint8_t> TJournalCheck::SummaryOfDeletion(int32_t n, const std::string& Deletion) {
  if (!PathExists(FGds))
    Refuse(FGds, "It is not there, where the unfinished " + Deletion + " left the summary file of " + IntToStr(n) +
                     " or " + IntToStr(n - 1) + " records");
  TRawFile f(FGds, TRawFile::fmRead);
  if (f.Size() != int64_t(n) * gdbSumRecSize && f.Size() != int64_t(n - 1) * gdbSumRecSize)
    Refuse(FGds, "It holds " + IntToStr(f.Size()) + " bytes, where the summary file of the unfinished " + Deletion +
                     " holds " + IntToStr(n) + " or " + IntToStr(n - 1) + " records");
  std::vector<uint8_t> sum(static_cast<std::size_t>(f.Size()));
  if (!sum.empty()) f.ReadAt(0, sum.data(), f.Size());
  return sum;
}

// The deletion writes Last over record k, then cuts the file by one record.  A killed
// program leaves the summary before the first write, between the two or after both; one
// stopped by a power loss while the first write was under way may hold record k partly
// old and partly new, as the second write reaches the disk only after the first.  The
// other records are those of the summary the deletion was written for.
void TJournalCheck::Delete(int32_t k, int32_t n, uint64_t Others, const uint8_t* Deleted, const uint8_t* Last) {
  const std::string deletion =
      "deletion of item " + IntToStr(k) + " of " + IntToStr(n) + " that \"" + FJournal + "\" records";
  const std::vector<uint8_t> sum = SummaryOfDeletion(n, deletion);
  const int64_t m = static_cast<int64_t>(sum.size()) / gdbSumRecSize;
  const auto record = [&](int64_t j) { return sum.data() + (j - 1) * gdbSumRecSize; };
  uint64_t others = RecordsPrint(sum.data(), m, 1);
  if (k < n) others -= RecordPrint(k, record(k));
  if (m == n) others -= RecordPrint(n, record(n));
  const auto refuse = [&](const std::string& Why) {
    Refuse(FGds, "It is not the summary file of the unfinished " + deletion + ": " + Why);
  };
  if (others != Others)
    refuse("its records other than " + (k < n ? IntToStr(k) + " and " : std::string()) + IntToStr(n) + " differ");
  if (m == n && !SameRecord(record(n), Last)) refuse("its last record differs");
  if (k < n) {
    const uint8_t* r = record(k);
    bool mixed = true;
    for (int i = 0; i < gdbSumRecSize && mixed; ++i) mixed = r[i] == Deleted[i] || r[i] == Last[i];
    if (m == n && !mixed) refuse("record " + IntToStr(k) + " is neither the deleted record nor the last one");
    if (m < n && !SameRecord(r, Last)) refuse("record " + IntToStr(k) + " is not the former last record");
  }
  Finishing([&] {
    TRawFile f(FGds, TRawFile::fmReadWrite);
    FinishDeletion(FBase, f, k, n, Last, true);
  });
}

// The garbage collection renames the new data file, then the new summary, over the old
// ones: each of the two is the old file with the new one beside it, or the new file in
// its place, and the summary is renamed only after the data file.
void TJournalCheck::Pack(TFileId Data, TFileId Sum, TFileId NewData, TFileId NewSum) {
  const std::string pack = "unfinished garbage collection that \"" + FJournal + "\" records";
  // True when the file is the new one in place; refused unless it is that or the old
  // one (or none, as where a failure to rename took it away) with the new one beside it.
  const auto state = [&](const std::string& Name, const std::string& NewName, TFileId Old, TFileId New,
                         const char* What) {
    const auto idOf = [](const std::string& File) -> std::optional<TFileId> {
      if (!PathExists(File)) return std::nullopt;
      TRawFile f(File, TRawFile::fmRead);
      return FileIdOf(f);
    };
    const std::optional<TFileId> now = idOf(Name), beside = idOf(NewName);
    if (beside) {
      if (*beside != New) Refuse(NewName, std::string("It is not the new ") + What + " that the " + pack + " wrote");
      if (now && *now != Old)
        Refuse(Name, std::string("It is not the ") + What + " that the " + pack + " started from");
      return false;
    }
    if (!now) Refuse(Name, "It is not there, nor is \"" + NewName + "\", which the " + pack + " renames over it");
    if (*now != New)
      Refuse(Name, std::string("It is not the new ") + What + " that the " + pack + " wrote, and \"" + NewName +
                       "\" is not there");
    return true;
  };
  const bool dataRenamed = state(FGdd, NewDataName(FBase), Data, NewData, "data file");
  const bool sumRenamed = state(FGds, NewSummaryName(FBase), Sum, NewSum, "summary file");
  if (sumRenamed && !dataRenamed)
    Refuse(NewDataName(FBase), "The " + pack +
                                   " renames it over the data file before the new summary file, "
                                   "which is in place already");
  Finishing([&] { FinishPack(FBase); });
}

// A deletion journal of the earlier version holds the last record alone, which tells
// nothing about the other records: it is taken up only where the summary shows how far
// the deletion went without a doubt, and never writes a record.  The last record twice,
// at k and at n: only the cut is missing.  The last record at k of n - 1 records: done.
// n records ending with it and without it at k, or n - 1 records after deleting the
// last item: the summary is one in which the deletion had not begun, or one it finished,
// as it stands; the journal goes.
void TJournalCheck::EarlierDelete(int32_t k, int32_t n, const uint8_t* Last) {
  const std::string deletion = "deletion of item " + IntToStr(k) + " of " + IntToStr(n) + " that \"" + FJournal +
                               "\" records (written by an earlier version of this library)";
  const std::vector<uint8_t> sum = SummaryOfDeletion(n, deletion);
  const int64_t m = static_cast<int64_t>(sum.size()) / gdbSumRecSize;
  const auto record = [&](int64_t j) { return sum.data() + (j - 1) * gdbSumRecSize; };
  const bool lastAtK = k < n && SameRecord(record(k), Last);
  if (m == n && !SameRecord(record(n), Last))
    Refuse(FGds, "It is not the summary file of the unfinished " + deletion + ": its last record differs");
  if (m == n && lastAtK) {
    Finishing([&] {
      TRawFile f(FGds, TRawFile::fmReadWrite);
      FinishDeletion(FBase, f, k, n, Last, true);
    });
    return;
  }
  if (m < n && k < n && !lastAtK)
    Refuse(FGds, "It does not show how far the unfinished " + deletion + " went: record " + IntToStr(k) +
                     " is not the former last record");
  Finishing([&] { RemoveJournal(FBase, true); });
}

// A garbage collection journal of the earlier version records nothing about the files.
// With both new files beside the old ones nothing was renamed yet, and the old files are
// kept; with neither, the files in place are taken as they are.  With the new summary
// alone beside them, nothing shows that the data file in place is the new one.
void TJournalCheck::EarlierPack() {
  const bool data = PathExists(NewDataName(FBase)), sum = PathExists(NewSummaryName(FBase));
  const std::string pack = "the unfinished garbage collection that \"" + FJournal +
                           "\" records (written by an earlier version of this library)";
  if (sum && !data) Refuse(FGdd, "Nothing shows that it is the new data file of " + pack);
  if (data && !sum) Refuse(FGds, "Nothing shows that it is the new summary file of " + pack);
  Finishing([&] { RemoveJournal(FBase, true); });
}

}  // namespace

bool FinishInterruptedChange(const std::string& Base) {
  const std::string journal = JournalName(Base);
  if (!PathExists(journal) || JournalHeldByRunningProgram(Base)) return false;
  try {
    TJournalCheck(Base).Run();
  } catch (const EInOutError& e) {
    // A file that cannot be read is named with the journal too.
    if (e.Message().find("\"" + journal + "\"") != std::string::npos) throw;
    throw EInOutError(e.Message() + "; the database cannot be opened while \"" + journal + "\" is there");
  }
  return true;
}

}  // namespace gdbimpl

using namespace gdbimpl;

namespace {

const char* const IxExt[5] = {".qyrgi0", ".qyrgi1", ".qyrgi2", ".qyrgi3", ".qyrgi4"};

template <class Rec, class Key>
void SortRecords(std::vector<Rec>& a, std::size_t from, std::size_t to, Key key) {
  auto less = [&](const Rec& x, const Rec& y) { return KeyLess(key(x), key(y)); };
  std::sort(a.begin() + static_cast<std::ptrdiff_t>(from), a.begin() + static_cast<std::ptrdiff_t>(to), less);
  std::inplace_merge(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(from), a.begin() + static_cast<std::ptrdiff_t>(to),
                     less);
}

// The binary search shared by the ordered insertion and the closest-position searches:
// over a[0..n-1], the position where the search stopped.
template <class Rec, class Key>
int32_t SearchStop(const std::vector<Rec>& a, int32_t n, double key, Key keyOf) {
  int32_t lo = 0, hi = n - 1, c = 0;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    c = mid;
    const double v = keyOf(a[static_cast<std::size_t>(mid)]);
    if (KeyLess(v, key))
      lo = mid + 1;
    else if (KeyLess(key, v))
      hi = mid - 1;
    else
      break;
  }
  return c;
}

template <class Rec, class Key>
void InsertSorted(std::vector<Rec>& a, Rec r, Key keyOf) {
  if (a.empty()) return;
  const int32_t last = static_cast<int32_t>(a.size()) - 1;
  const double key = keyOf(r);
  int32_t c = 0;
  if (last > 0) {
    c = SearchStop(a, last, key, keyOf);
    if (KeyLess(keyOf(a[static_cast<std::size_t>(c)]), key)) ++c;
  }
  std::move_backward(a.begin() + c, a.begin() + last, a.begin() + last + 1);
  a[static_cast<std::size_t>(c)] = r;
}

template <class Rec, class Key>
int32_t ClosestPos(const std::vector<Rec>& a, int32_t n, double key, Key keyOf) {
  if (n <= 0) return 1;
  int32_t c = SearchStop(a, n, key, keyOf);
  if (KeyLess(keyOf(a[static_cast<std::size_t>(c)]), key)) ++c;
  return c + 1;
}

auto IdKey = [](const TIxItemIDRec& r) { return static_cast<double>(r.ItemID); };
auto LLKey = [](const TIxLLRec& r) { return static_cast<double>(r.LLValue); };

bool SameKey(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b;
}

// What the summary records claim must hold for every database a writer of this unit left,
// whenever it stopped: identifiers are unique, and the payloads lie inside the data file
// behind its system record without sharing a byte.  A data file that lost bytes, a record
// whose offset or size changed, or a deletion stopped between its two writes would
// otherwise be read as items that are not there.  A payload offset inside the system record
// and a negative size are left to the readers, which answer False for them.
void CheckClaims(const std::vector<TgdbData>& Sum, const std::string& Gds, const std::string& Gdd, int64_t DataSize) {
  std::vector<std::pair<int32_t, int32_t>> ids;  // identifier, item number
  std::vector<std::pair<int64_t, int32_t>> payloads;  // offset, item number
  ids.reserve(Sum.size());
  for (std::size_t k = 0; k < Sum.size(); ++k) {
    const TgdbData& d = Sum[k];
    const int32_t item = static_cast<int32_t>(k + 1);
    ids.emplace_back(d.ItemId, item);
    const int64_t bytes = PayloadBytes(d);
    if (bytes <= 0 || d.BlobOffset < gdbSysRecSize) continue;
    if (d.BlobOffset + bytes > DataSize)
      throw EInOutError("Cannot read file \"" + Gdd + "\". The file ends before the payload of item " +
                        IntToStr(item) + " does");
    payloads.emplace_back(d.BlobOffset, item);
  }
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 1; i < ids.size(); ++i)
    if (ids[i].first == ids[i - 1].first)
      throw EInOutError("Cannot read file \"" + Gds + "\". Items " + IntToStr(ids[i - 1].second) + " and " +
                        IntToStr(ids[i].second) + " have the same identifier " + IntToStr(ids[i].first));
  std::sort(payloads.begin(), payloads.end());
  for (std::size_t i = 1; i < payloads.size(); ++i) {
    const auto [at, item] = payloads[i - 1];
    if (at + PayloadBytes(Sum[static_cast<std::size_t>(item - 1)]) > payloads[i].first)
      throw EInOutError("Cannot read file \"" + Gds + "\". The payloads of items " + IntToStr(item) + " and " +
                        IntToStr(payloads[i].second) + " overlap");
  }
}

}  // namespace

// ---------------------------------------------------------------- component basics

TGeoDB::TGeoDB(TComponent* AOwner) : TComponent(AOwner), FNameIndex(std::make_unique<TNameIndex>()) {}

TRawFile& TGeoDB::DataReader() {
  if (!FDataReader) {
    auto f = std::make_unique<TRawFile>(FNameGDD, TRawFile::fmRead);
    FDataSize = f->Size();
    FDataReader = std::move(f);
  }
  return *FDataReader;
}

void TGeoDB::DropDataReader() {
  FDataReader.reset();
  FDataSize = 0;
  if (FDataCache) FDataCache->Clear();
}

void TGeoDB::ReleaseHeldFiles(bool Report) {
  auto data = std::move(FHeldData);
  auto sum = std::move(FHeldSum);
  if (!Report) return;
  if (data) data->Close();
  if (sum) sum->Close();
}

void TGeoDB::ReadData(int64_t Offset, void* Buffer, int64_t Count) {
  TRawFile& f = DataReader();
  if (!FDataCache) FDataCache = std::make_unique<TBlockCache>();
  FDataCache->Read(f, FDataSize, Offset, Buffer, Count);
}

void TGeoDB::DataWritten(int64_t From, int64_t To) {
  if (FDataCache) FDataCache->Invalidate(From, To);
}

TGeoDB::~TGeoDB() {
  Destroying();
  if (FLazyWrite && IsOpen()) {
    try {
      EndLazySpan();
    } catch (...) {  // A destructor cannot report it; the next opening rebuilds a stale index.
    }
  }
}

void TGeoDB::BringFilesToDisk() {
  // A file that another program took away holds nothing to bring there.
  for (const std::string* name : {&FNameGDS, &FNameGDD}) {
    if (!PathExists(*name)) continue;
    TRawFile f(*name, TRawFile::fmRead);
    f.Sync();
  }
  // The journal the deletions kept goes once the summary is on the disk (unless another
  // program took it away, as its changes do).
  if (FKeptJournal) {
    auto j = std::move(FKeptJournal);
    if (j->Remove(false) && FLock && FLock->Writable()) FLock->SetKeptJournal(false);
    StepDone("delete: journal removed");
  }
  // Also the journals that deletions created and removed.
  SyncFolderOf(FNameGDS);
}

void TGeoDB::EndLazySpan() {
  TChangeHold hold(*this, false);
  if (hold.Current()) SaveAllIndexes();
  BringFilesToDisk();
}

// ---------------------------------------------------------------- two programs

namespace {
[[noreturn]] void AnotherProgramIsChanging(const char* What, const std::string& Base, const TLockFile& Lock) {
  throw EInOutError(std::string("Cannot ") + What + " the database \"" + Base +
                    "\": another program is changing it (it holds \"" + Lock.Name() + "\")");
}
}  // namespace

TGeoDB::TChangeHold::TChangeHold(TGeoDB& DB, bool Strict) : FDB(DB) {
  if (DB.FChangeDepth > 0) {
    ++DB.FChangeDepth;
    FHeld = true;
    FCurrent = DB.FHoldCurrent;
    return;
  }
  if (!DB.FLock || !DB.FLock->Writable()) {
    // Opened where no lock file could be made, or the lock file was lost since (something
    // that is no file was put at its name): a change needs one.
    std::unique_ptr<TLockFile> l;
    if (Strict) {
      l = std::make_unique<TLockFile>(DB.GetGDBName(), DB.FNameGDS, true);
    } else {
      try {
        l = std::make_unique<TLockFile>(DB.GetGDBName(), DB.FNameGDS, false);
      } catch (const EInOutError&) {  // nothing to lock: nothing is checked either
      }
    }
    if (l && l->Usable()) {
      // A view that lost its lock stays without it until it is opened again: the file at the
      // name now, even the old one put back, does not tell what other programs did meanwhile.
      if (DB.FLock && DB.FLock->StampLost()) l->LoseStamp();
      DB.FLock = std::move(l);
    }
  }
  TLockFile* lock = DB.FLock.get();
  if (!lock || !lock->Usable()) {
    // Without a lock file nothing is checked, except that a view that lost the one it had
    // is no longer current (its indexes are not saved).
    FCurrent = !(lock && lock->StampLost());
    return;
  }
  bool locked;
  try {
    locked = lock->Lock(true);
  } catch (const EInOutError&) {
    // Something that is no lock file was put at its name.  A change is refused with what it
    // is; the rest (saving indexes) keeps to what holds without a lock: nothing is saved.
    if (Strict) throw;
    FCurrent = false;
    return;
  }
  if (!locked) AnotherProgramIsChanging("change", DB.GetGDBName(), *lock);
  ++DB.FChangeDepth;
  FHeld = true;
  DB.FStampRaised = false;
  {
    // A failure to read the lock file's state lets the lock go with it (a constructor that
    // throws runs no destructor).
    struct TReleaseUnlessRead {
      TChangeHold* Hold;
      ~TReleaseUnlessRead() {
        if (Hold) Hold->Release();
      }
    } unlessRead{this};
    const TLockFile::TState state = lock->State();
    FCurrent = state.Stamp == DB.FStamp && !lock->StampLost();
    DB.FKeptFlag = state.KeptJournal;
    unlessRead.Hold = nullptr;
  }
  DB.FHoldCurrent = FCurrent;
  if (Strict && !FCurrent) {
    Release();
    if (lock->StampLost())
      throw EInOutError("Cannot change the database \"" + DB.GetGDBName() + "\": its lock file \"" + lock->Name() +
                        "\" was cut, removed or replaced since the database was read here, so changes of other "
                        "programs cannot be told. Nothing was changed; open the database again");
    throw EInOutError("Cannot change the database \"" + DB.GetGDBName() +
                      "\": another program changed it since it was read here. Nothing was changed; open the "
                      "database again to see that program's changes");
  }
}

void TGeoDB::TChangeHold::Release() noexcept {
  if (!FHeld) return;
  FHeld = false;
  if (--FDB.FChangeDepth == 0 && FDB.FLock) FDB.FLock->Unlock();
}

void TGeoDB::TChangeHold::Writing(TWriteKind Kind) {
  TLockFile* lock = FDB.FLock.get();
  if (!lock || !lock->Usable()) return;
  if (!FDB.FStampRaised) {
    lock->SetStamp(FDB.FStamp + 1);
    ++FDB.FStamp;
    FDB.FStampRaised = true;
  }
  if (Kind == TWriteKind::Deletion && FDB.FKeptJournal) return;
  if (FDB.FKeptJournal) {
    // The journal of this component's last deletion: void before a change of another kind,
    // gone before a garbage collection (which writes its own).
    if (Kind == TWriteKind::Other) {
      FDB.FKeptJournal->Clear();
      if (FDB.FKeptJournal->Open()) return;
    }
    auto j = std::move(FDB.FKeptJournal);
    j->Remove(false);
  } else if (FDB.FKeptFlag) {
    // Another program keeps the journal of its last deletion, which is complete: it would
    // not fit the files once they change, and goes first.
    RemoveJournal(FDB.GetGDBName(), false);
  } else {
    return;
  }
  lock->SetKeptJournal(false);
  FDB.FKeptFlag = false;
}

void TGeoDB::Fail(std::string_view Text) const {
  throw EQYRGeoDBError("Component \"" + Name() + "\": " + std::string(Text));
}

void TGeoDB::Report(int32_t Percent) {
  if (OnPercentDone && FOnPercDoneEnabled) OnPercentDone(this, Percent);
}

std::string TGeoDB::GetGDBName() const {
  if (FNameGDS.empty()) return {};
  return FNameGDS.substr(0, FNameGDS.size() - 7);
}

// ---------------------------------------------------------------- opening and closing

void TGeoDB::ForgetDatabase() {
  DropDataReader();
  ReleaseHeldFiles(false);
  // A journal kept for a deletion stays for the next opening, which completes its change.
  FKeptJournal.reset();
  FLock.reset();
  FStamp = 0;
  FLazyWrite = false;
  FSystemData = TgdbSystemData();
  FNameGDS.clear();
  FNameGDD.clear();
  for (auto& n : FNameIX) n.clear();
  FNumSumItems = 0;
  FSumData.clear();
  FSumPrint = 0;
  FNameIndex->Clear();
  FIx0ItemId.clear();
  FIx1LatLo.clear();
  FIx2LatHi.clear();
  FIx3LongLo.clear();
  FIx4LongHi.clear();
  FIxSorted.fill(0);
}

void TGeoDB::CompleteChange(const std::function<void()>& Work) {
  try {
    Work();
  } catch (const Exception& e) {
    // The files are between the old and the new state, which the journal knows and memory
    // does not: the component lets the database go, and the next opening completes it.
    const std::string journal = JournalName(GetGDBName());
    ForgetDatabase();
    throw EInOutError(e.Message() + ". The database is closed; opening it again completes the change that \"" +
                      journal + "\" records");
  }
}

void TGeoDB::SetGDBName(const std::string& Value) {
  ReleaseHeldFiles(true);
  // The database open now keeps what a bulk load has not saved yet, and what was changed
  // without waiting for the disk reaches it.
  if (FLazyWrite && IsOpen()) EndLazySpan();
  if (Value.empty()) {
    ForgetDatabase();
    return;
  }

  const std::string base = StripExtension(Value);
  const std::string gds = base + ".qyrgds", gdd = base + ".qyrgdd";
  std::array<std::string, 5> ix;
  for (int i = 0; i < 5; ++i) ix[static_cast<std::size_t>(i)] = base + IxExt[i];

  // The files are read while holding the database's lock, so that no other program is in
  // the middle of a change; while one is, opening waits for it a while.  Without a lock
  // file (a folder without write access) they are read as they are.
  auto lock = std::make_unique<TLockFile>(base, gds, false);
  if (!lock->Lock(lock->Writable())) AnotherProgramIsChanging("open", base, *lock);
  struct TUnlock {
    TLockFile& Lock;
    ~TUnlock() { Lock.Unlock(); }
  } unlock{*lock};

  // A deletion or garbage collection that a crash stopped is completed first.
  bool changed = FinishInterruptedChange(base);
  // A program that kept a deletion's journal and was stopped leaves the lock file saying so.
  if (lock->Writable() && !PathExists(JournalName(base)) && lock->State().KeptJournal) lock->SetKeptJournal(false);

  // Missing files are created in the order 1..4, 0, summary, data.  An existing file that
  // cannot be read is reported, never replaced by an empty one.
  for (int i : {1, 2, 3, 4, 0}) CreateEmptyFile(ix[static_cast<std::size_t>(i)]);
  TgdbSystemData sys;
  if (!PathExists(gds)) {
    CreateEmptyFile(gds);
    changed = true;
  }

  // Summary records: a file that is not a whole number of them has lost or gained bytes,
  // and every record behind the place would be read shifted; a record whose kind is not
  // one of the nine, or disagrees with its payload, is damaged.  Either is refused.
  std::vector<TgdbData> sum;
  uint64_t sumPrint = 0;
  {
    TRawFile f(gds, TRawFile::fmRead);
    const auto damaged = [&](const std::string& Why) { throw EInOutError("Cannot read file \"" + gds + "\". " + Why); };
    if (f.Size() % gdbSumRecSize != 0) damaged("Its length is not a whole number of 120-byte records");
    const int64_t n = std::min<int64_t>(f.Size() / gdbSumRecSize, INT32_MAX - 1);
    sum.resize(static_cast<std::size_t>(n));
    std::vector<uint8_t> buf(static_cast<std::size_t>(std::min<int64_t>(n, 4096) * gdbSumRecSize));
    for (int64_t k = 0; k < n;) {
      const int64_t m = std::min<int64_t>(n - k, 4096);
      f.ReadAt(k * gdbSumRecSize, buf.data(), m * gdbSumRecSize);
      sumPrint += RecordsPrint(buf.data(), m, k + 1);
      for (int64_t j = 0; j < m; ++j) {
        const uint8_t* p = buf.data() + j * gdbSumRecSize;
        TgdbData& d = sum[static_cast<std::size_t>(k + j)];
        DecodeSumRec(p, d);
        if (const char* why = SumRecDamage(p, d)) damaged("Record " + IntToStr(k + j + 1) + " " + why);
      }
      k += m;
    }
  }

  // The system record; a data file too short to hold it is damaged.
  // The data file stays open for reading: payloads are read from the file the summary was
  // read with, also after another program replaced it (by a garbage collection).
  const bool haveData = PathExists(gdd);
  int64_t dataSize = gdbSysRecSize;
  std::unique_ptr<TRawFile> reader;
  if (haveData) {
    reader = std::make_unique<TRawFile>(gdd, TRawFile::fmRead);
    dataSize = reader->Size();
    if (dataSize < gdbSysRecSize)
      throw EInOutError("Cannot read file \"" + gdd + "\". The file is shorter than its system record");
    uint8_t rec[gdbSysRecSize];
    reader->ReadAt(0, rec, gdbSysRecSize);
    DecodeSysRec(rec, sys);
  }
  CheckClaims(sum, gds, gdd, dataSize);
  if (!haveData) {
    uint8_t rec[gdbSysRecSize];
    EncodeSysRec(sys, rec);
    ReplaceFile(gdd, rec, gdbSysRecSize);
    changed = true;
  }
  // What this component reads from here on is the files as they are now.
  uint64_t stamp = lock->State().Stamp;
  if (changed && lock->Writable()) lock->SetStamp(++stamp);
  // Identifiers stay unique even when the system record lags behind the summary.
  for (const auto& d : sum) sys.HighestID = std::max(sys.HighestID, d.ItemId);

  // Index files: read when their length matches the summary.
  const int64_t n = static_cast<int64_t>(sum.size());
  TIxItemIDRecArray i0;
  std::array<TIxLLRecArray, 4> ill;
  bool valid = true;
  for (int i = 0; i < 5 && valid; ++i) {
    TRawFile f(ix[static_cast<std::size_t>(i)], TRawFile::fmRead);
    if (f.Size() != n * gdbIxRecSize) {
      valid = false;
      break;
    }
    std::vector<uint8_t> buf(static_cast<std::size_t>(n * gdbIxRecSize));
    if (n > 0) f.ReadAt(0, buf.data(), n * gdbIxRecSize);
    if (i == 0) {
      i0.resize(static_cast<std::size_t>(n));
      for (int64_t k = 0; k < n; ++k) i0[k] = {GetI32(&buf[k * 8]), GetI32(&buf[k * 8 + 4])};
    } else {
      auto& a = ill[static_cast<std::size_t>(i - 1)];
      a.resize(static_cast<std::size_t>(n));
      for (int64_t k = 0; k < n; ++k) a[k] = {GetF32(&buf[k * 8]), GetI32(&buf[k * 8 + 4])};
    }
  }

  // Everything is read: take it over.
  FKeptJournal.reset();
  FLock = std::move(lock);
  FStamp = stamp;
  DropDataReader();
  if (reader) {
    FDataSize = reader->Size();
    FDataReader = std::move(reader);
  }
  FNameGDS = gds;
  FNameGDD = gdd;
  FNameIX = ix;
  FNameIndex->Build(sum);
  FSumData = std::move(sum);
  FSumPrint = sumPrint;
  FNumSumItems = static_cast<int32_t>(n);
  FSystemData = sys;
  FIx0ItemId = std::move(i0);
  FIx1LatLo = std::move(ill[0]);
  FIx2LatHi = std::move(ill[1]);
  FIx3LongLo = std::move(ill[2]);
  FIx4LongHi = std::move(ill[3]);
  FIxSorted.fill(FNumSumItems);
  if (!valid || !IndexMatches(0) || !IndexMatches(1) || !IndexMatches(2) || !IndexMatches(3) || !IndexMatches(4)) {
    BuildIndexes();
    try {
      SaveAllIndexes();
    } catch (const EInOutError&) {
      // A database on read-only media still opens; the indexes in memory are sound.
    }
  }
}

// True when index n holds every item exactly once under its key, in ascending order.
bool TGeoDB::IndexMatches(int32_t n) const {
  const std::size_t cnt = static_cast<std::size_t>(FNumSumItems);
  std::vector<bool> seen(cnt, false);
  auto check = [&](auto& a, auto key, auto same) {
    if (a.size() != cnt) return false;
    for (std::size_t k = 0; k < cnt; ++k) {
      const int32_t ix = a[k].index;
      if (ix < 0 || static_cast<std::size_t>(ix) >= cnt || seen[static_cast<std::size_t>(ix)]) return false;
      seen[static_cast<std::size_t>(ix)] = true;
      if (!same(a[k], FSumData[static_cast<std::size_t>(ix)])) return false;
      if (k > 0 && KeyLess(key(a[k]), key(a[k - 1]))) return false;
    }
    return true;
  };
  if (n == 0)
    return check(FIx0ItemId, IdKey, [](const TIxItemIDRec& r, const TgdbData& d) { return r.ItemID == d.ItemId; });
  const auto& a = n == 1 ? FIx1LatLo : n == 2 ? FIx2LatHi : n == 3 ? FIx3LongLo : FIx4LongHi;
  return check(a, LLKey, [&](const TIxLLRec& r, const TgdbData& d) { return SameKey(r.LLValue, KeyOf(d, n)); });
}

float TGeoDB::KeyOf(const TgdbData& D, int32_t n) const {
  switch (n) {
    case 1: return D.LatLow;
    case 2: return D.LatHigh;
    case 3: return D.LongLow;
    default: return D.LongHigh;
  }
}

TIxLLRecArray& TGeoDB::IxLL(int32_t n) {
  switch (n) {
    case 1: return FIx1LatLo;
    case 2: return FIx2LatHi;
    case 3: return FIx3LongLo;
    default: return FIx4LongHi;
  }
}

void TGeoDB::BuildIndexes() {
  const std::size_t n = FSumData.size();
  FIx0ItemId.resize(n);
  for (int32_t i = 1; i <= 4; ++i) IxLL(i).resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const auto& d = FSumData[k];
    const int32_t ix = static_cast<int32_t>(k);
    FIx0ItemId[k] = {d.ItemId, ix};
    for (int32_t i = 1; i <= 4; ++i) IxLL(i)[k] = {KeyOf(d, i), ix};
  }
  std::sort(FIx0ItemId.begin(), FIx0ItemId.end(),
            [](const TIxItemIDRec& a, const TIxItemIDRec& b) { return a.ItemID < b.ItemID; });
  for (int32_t i = 1; i <= 4; ++i)
    std::sort(IxLL(i).begin(), IxLL(i).end(),
              [](const TIxLLRec& a, const TIxLLRec& b) { return KeyLess(a.LLValue, b.LLValue); });
  FIxSorted.fill(static_cast<int32_t>(n));
}

void TGeoDB::RecalcIndexes() {
  BuildIndexes();
  if (!IsOpen()) return;
  TChangeHold hold(*this);
  SaveAllIndexes();
}

TgdbSystemData TGeoDB::ReadSystemInformation(const std::string& FileName) {
  const std::string gdd = StripExtension(FileName) + ".qyrgdd";
  TRawFile f(gdd, TRawFile::fmRead);
  if (f.Size() < gdbSysRecSize)
    throw EInOutError("Cannot read file \"" + gdd + "\". The file is shorter than its system record");
  uint8_t rec[gdbSysRecSize];
  f.ReadAt(0, rec, gdbSysRecSize);
  TgdbSystemData s;
  DecodeSysRec(rec, s);
  return s;
}

// ---------------------------------------------------------------- lazy writing

void TGeoDB::SetLazyWrite(bool Value) {
  if (Value == FLazyWrite) return;
  if (!Value) ReleaseHeldFiles(true);
  // The changes made without waiting for the disk reach it, once for all of them.
  if (!Value && IsOpen()) EndLazySpan();
  FLazyWrite = Value;
}

void TGeoDB::SaveIndex(int32_t n) {
  if (FNameIX[0].empty() || n < 0 || n > 4) return;
  TChangeHold hold(*this);
  WriteIndex(n);
}

void TGeoDB::WriteIndex(int32_t n) {
  if (FNameIX[0].empty() || n < 0 || n > 4) return;
  EnsureSorted(n);
  const std::size_t cnt = static_cast<std::size_t>(FNumSumItems);
  std::vector<uint8_t> buf(cnt * gdbIxRecSize);
  if (n == 0) {
    for (std::size_t k = 0; k < cnt; ++k) {
      PutI32(&buf[k * 8], FIx0ItemId[k].ItemID);
      PutI32(&buf[k * 8 + 4], FIx0ItemId[k].index);
    }
  } else {
    const auto& a = IxLL(n);
    for (std::size_t k = 0; k < cnt; ++k) {
      PutF32(&buf[k * 8], a[k].LLValue);
      PutI32(&buf[k * 8 + 4], a[k].index);
    }
  }
  // Written in place: an index holds nothing the summary does not, and one that a failure
  // leaves damaged is rebuilt when the database is opened.  Replacing it through a renamed
  // file would make some file systems flush it to the disk on every change.
  const std::string& name = FNameIX[static_cast<std::size_t>(n)];
  CreateEmptyFile(name);
  TRawFile f(name, TRawFile::fmReadWrite);
  f.WriteAt(0, buf.data(), static_cast<int64_t>(buf.size()));
  f.Truncate(static_cast<int64_t>(buf.size()));
  f.Close();
  StepDone("index saved");
}

void TGeoDB::SaveAllIndexes() {
  for (int32_t i = 0; i < 5; ++i) WriteIndex(i);
}

void TGeoDB::SaveIndexesUnlessLazy() {
  if (!FLazyWrite) SaveAllIndexes();
}

void TGeoDB::EnsureSorted(int32_t n) {
  const std::size_t cnt = static_cast<std::size_t>(FNumSumItems);
  const std::size_t from = static_cast<std::size_t>(FIxSorted[static_cast<std::size_t>(n)]);
  if (from >= cnt) return;
  if (n == 0)
    SortRecords(FIx0ItemId, from, cnt, IdKey);
  else
    SortRecords(IxLL(n), from, cnt, LLKey);
  FIxSorted[static_cast<std::size_t>(n)] = FNumSumItems;
}

void TGeoDB::EnsureAllSorted() {
  for (int32_t i = 0; i < 5; ++i) EnsureSorted(i);
}

// ---------------------------------------------------------------- index maintenance

void TGeoDB::SortIxInto(TIxLLRecArray& Index, TIxLLRec IxRec) { InsertSorted(Index, IxRec, LLKey); }

void TGeoDB::SortIxItemIDInto(TIxItemIDRecArray& Index, TIxItemIDRec IxRec) { InsertSorted(Index, IxRec, IdKey); }

void TGeoDB::InsertIntoIndex(int32_t k, const TgdbData& D) {
  const int32_t ix = k - 1;
  auto place = [&](auto& a, int32_t n, auto rec, auto keyOf, auto sortInto) {
    if (a.empty()) return;
    const std::size_t last = a.size() - 1;
    int32_t& sorted = FIxSorted[static_cast<std::size_t>(n)];
    if (!FLazyWrite) {
      // Brought into order first when records were taken unsorted before.
      if (static_cast<std::size_t>(sorted) < last) {
        a[last] = rec;
        sorted = static_cast<int32_t>(std::min<std::size_t>(sorted, last));
        if (n == 0)
          SortRecords(FIx0ItemId, static_cast<std::size_t>(sorted), last + 1, IdKey);
        else
          SortRecords(IxLL(n), static_cast<std::size_t>(sorted), last + 1, LLKey);
        sorted = static_cast<int32_t>(last + 1);
        return;
      }
      sortInto(a, rec);
      sorted = static_cast<int32_t>(last + 1);
      return;
    }
    // Lazy: the record takes the free slot; it extends the ordered part when it belongs
    // at its end.
    a[last] = rec;
    if (static_cast<std::size_t>(sorted) == last && (last == 0 || !KeyLess(keyOf(rec), keyOf(a[last - 1]))))
      sorted = static_cast<int32_t>(last + 1);
  };
  place(FIx0ItemId, 0, TIxItemIDRec{D.ItemId, ix}, IdKey, [](auto& a, auto r) { SortIxItemIDInto(a, r); });
  for (int32_t i = 1; i <= 4; ++i)
    place(IxLL(i), i, TIxLLRec{KeyOf(D, i), ix}, LLKey, [](auto& a, auto r) { SortIxInto(a, r); });
}

namespace {
// The position of the record of item Ix among the first Lim records of index A, whose first
// Sorted records are in order; Lim when there is none.  The item's key (Key) leads a binary
// search to the records of that key in the ordered part, the rest is looked through; a record
// filed under another key (which no change leaves) is still found, by looking at every one.
template <class Rec, class KeyOfRec>
std::size_t FindRecordOf(const std::vector<Rec>& A, std::size_t Lim, std::size_t Sorted, int32_t Ix, double Key,
                         KeyOfRec KeyOf) {
  Sorted = std::min(Sorted, Lim);
  const auto first = A.begin(), ordered = A.begin() + static_cast<std::ptrdiff_t>(Sorted);
  for (auto p = std::lower_bound(first, ordered, Key, [&](const Rec& r, double k) { return KeyLess(KeyOf(r), k); });
       p != ordered && !KeyLess(Key, KeyOf(*p)); ++p)
    if (p->index == Ix) return static_cast<std::size_t>(p - first);
  for (std::size_t p = Sorted; p < Lim; ++p)
    if (A[p].index == Ix) return p;
  for (std::size_t p = 0; p < Sorted; ++p)
    if (A[p].index == Ix) return p;
  return Lim;
}
}  // namespace

std::size_t TGeoDB::IndexRecordOf(int32_t n, std::size_t Lim, int32_t Ix) {
  const std::size_t sorted = static_cast<std::size_t>(FIxSorted[static_cast<std::size_t>(n)]);
  const TgdbData& d = FSumData[static_cast<std::size_t>(Ix)];
  if (n == 0) return FindRecordOf(FIx0ItemId, std::min(Lim, FIx0ItemId.size()), sorted, Ix, d.ItemId, IdKey);
  const TIxLLRecArray& a = IxLL(n);
  return FindRecordOf(a, std::min(Lim, a.size()), sorted, Ix, static_cast<double>(KeyOf(d, n)), LLKey);
}

// Item k's record is found through its key (the summary record still holds the item), the
// records behind it move down by one.
void TGeoDB::RemoveIndexEntries(int32_t k) {
  const int32_t ix = k - 1;
  const std::size_t cnt = static_cast<std::size_t>(FNumSumItems);
  auto remove = [&](auto& a, int32_t n) {
    const std::size_t lim = std::min(cnt, a.size());
    const std::size_t p = IndexRecordOf(n, lim, ix);
    if (p >= lim) return;
    std::move(a.begin() + static_cast<std::ptrdiff_t>(p) + 1, a.begin() + static_cast<std::ptrdiff_t>(lim),
              a.begin() + static_cast<std::ptrdiff_t>(p));
    int32_t& sorted = FIxSorted[static_cast<std::size_t>(n)];
    if (p < static_cast<std::size_t>(sorted)) --sorted;
    sorted = std::min<int32_t>(sorted, static_cast<int32_t>(lim) - 1);
  };
  remove(FIx0ItemId, 0);
  for (int32_t i = 1; i <= 4; ++i) remove(IxLL(i), i);
}

// ---------------------------------------------------------------- searches

int32_t TGeoDB::GetClosestItemIDIx(int32_t ItemID) {
  EnsureSorted(0);
  return ClosestPos(FIx0ItemId, FNumSumItems, ItemID, IdKey);
}

int32_t TGeoDB::GetClosestLatLowIx(double Latit) {
  EnsureSorted(1);
  return ClosestPos(FIx1LatLo, FNumSumItems, Latit, LLKey);
}

int32_t TGeoDB::GetClosestLatHighIx(double Latit) {
  EnsureSorted(2);
  return ClosestPos(FIx2LatHi, FNumSumItems, Latit, LLKey);
}

int32_t TGeoDB::GetClosestLongLowIx(double Longit) {
  EnsureSorted(3);
  return ClosestPos(FIx3LongLo, FNumSumItems, Longit, LLKey);
}

int32_t TGeoDB::GetClosestLongHighIx(double Longit) {
  EnsureSorted(4);
  return ClosestPos(FIx4LongHi, FNumSumItems, Longit, LLKey);
}

int32_t TGeoDB::SearchForItemID(int32_t ItemID) {
  const int32_t p = GetClosestItemIDIx(ItemID);
  if (p < 1 || p > FNumSumItems) return 0;
  const auto& r = FIx0ItemId[static_cast<std::size_t>(p - 1)];
  return r.ItemID == ItemID ? r.index + 1 : 0;
}

// ---------------------------------------------------------------- indexed reads

TgdbData TGeoDB::GetSumdata(int32_t ix) const {
  if (FNumSumItems <= 0) {
    TgdbData none;
    ClearGdbData(none);
    return none;
  }
  ix = std::clamp(ix, 1, FNumSumItems);
  return FSumData[static_cast<std::size_t>(ix - 1)];
}

TIxItemIDRec TGeoDB::GetIxItemID(int32_t ix) {
  if (FNumSumItems <= 0) return {};
  EnsureSorted(0);
  ix = std::clamp(ix, 1, FNumSumItems);
  TIxItemIDRec r = FIx0ItemId[static_cast<std::size_t>(ix - 1)];
  ++r.index;
  return r;
}

TIxLLRec TGeoDB::GetIxLL(int32_t n, int32_t ix) {
  if (FNumSumItems <= 0) return {};
  EnsureSorted(n);
  ix = std::clamp(ix, 1, FNumSumItems);
  TIxLLRec r = IxLL(n)[static_cast<std::size_t>(ix - 1)];
  ++r.index;
  return r;
}

TIxLLRec TGeoDB::GetIxLatLow(int32_t ix) { return GetIxLL(1, ix); }
TIxLLRec TGeoDB::GetIxLatHigh(int32_t ix) { return GetIxLL(2, ix); }
TIxLLRec TGeoDB::GetIxLongLow(int32_t ix) { return GetIxLL(3, ix); }
TIxLLRec TGeoDB::GetIxLongHigh(int32_t ix) { return GetIxLL(4, ix); }

// ---------------------------------------------------------------- garbage collection

// The new data file and the new summary are written beside the old ones and brought to the
// disk; then the journal decides the change, and the two files are renamed over the old
// ones.  A crash before the journal leaves the old files, one after it is completed by the
// next opening, so that the summary and the data file always belong together.
void TGeoDB::GarbageCollection() {
  if (!IsOpen()) return;
  TChangeHold hold(*this);
  ReleaseHeldFiles(true);
  Report(0);
  TRawFile src(FNameGDD, TRawFile::fmRead);
  const int64_t srcSize = src.Size();
  const std::size_t n = FSumData.size();
  const std::string base = GetGDBName();
  const std::string dataNew = NewDataName(base), sumNew = NewSummaryName(base);
  // Its journal needs the name free, unless deletions keep their journal there (which goes
  // first).
  if (!FKeptJournal && !FKeptFlag) RefuseJournalInTheWay(base);

  // Every payload's new place, and what refuses the collection, before any file changes.
  // An item whose kind has a payload keeps an offset even when its size is damaged (nothing
  // is copied then), so that the summary still opens.
  std::vector<int32_t> newOffset(n, -1);
  int64_t newSize = gdbSysRecSize;
  for (std::size_t k = 0; k < n; ++k) {
    const TgdbData& d = FSumData[k];
    const int64_t bytes = PayloadBytes(d);
    if (HasPayloadKind(d.ItemKind)) newOffset[k] = static_cast<int32_t>(newSize);
    if (bytes < 0 || d.BlobOffset < 0) continue;
    if (d.BlobOffset < gdbSysRecSize || d.BlobOffset + bytes > srcSize)
      throw EInOutError("Cannot read file \"" + FNameGDD + "\". The payload of item " + IntToStr(int64_t(k) + 1) +
                        " lies outside the file");
    if (newSize + bytes > MaxDataFileSize) Fail("GarbageCollection: data file would grow beyond 2147483647 bytes.");
    newOffset[k] = static_cast<int32_t>(newSize);
    newSize += bytes;
  }

  uint64_t newPrint = 0;
  try {
    // The journal names the files before and after, so that a later opening completes the
    // change only on these files.
    const TFileId dataId = FileIdOf(src);
    TFileId sumId;
    {
      TRawFile old(FNameGDS, TRawFile::fmRead);
      sumId = FileIdOf(old);
    }
    TRawFile dst(dataNew, TRawFile::fmCreate, FNameGDD);
    uint8_t rec[gdbSysRecSize];
    EncodeSysRec(FSystemData, rec);
    dst.WriteAt(0, rec, gdbSysRecSize);
    uint32_t crc = UpdateCRC32(0xFFFFFFFFu, rec, gdbSysRecSize);
    std::vector<uint8_t> block(CopyBlockSize);
    for (std::size_t k = 0; k < n; ++k) {
      const TgdbData& d = FSumData[k];
      const int64_t bytes = PayloadBytes(d);
      if (bytes >= 0 && d.BlobOffset >= 0) {
        for (int64_t done = 0; done < bytes;) {
          const int64_t m = std::min<int64_t>(bytes - done, CopyBlockSize);
          src.ReadAt(d.BlobOffset + done, block.data(), m);
          dst.WriteAt(newOffset[k] + done, block.data(), m);
          crc = UpdateCRC32(crc, block.data(), m);
          done += m;
        }
      }
      Report(static_cast<int32_t>(std::nearbyint(double(k + 1) * 100.0 / double(n))));
    }
    dst.Sync();
    dst.Close();
    StepDone("pack: new data file written");

    // The summary with the new offsets.
    std::vector<uint8_t> sum(n * gdbSumRecSize);
    for (std::size_t k = 0; k < n; ++k) {
      TgdbData d = FSumData[k];
      d.BlobOffset = newOffset[k];
      EncodeSumRec(d, &sum[k * gdbSumRecSize]);
    }
    TRawFile s(sumNew, TRawFile::fmCreate, FNameGDS);
    const int64_t sumBytes = static_cast<int64_t>(sum.size());
    if (!sum.empty()) s.WriteAt(0, sum.data(), sumBytes);
    s.Sync();
    s.Close();
    StepDone("pack: new summary written");
    newPrint = RecordsPrint(sum.data(), static_cast<int64_t>(n), 1);
    // The database's files change from here on: the stamp is raised, and a journal that
    // deletions kept goes (the collection writes its own).  Until here a failure leaves them
    // as they were.
    hold.Writing(TWriteKind::Pack);
    WriteJournal(base,
                 PackJournal(dataId, sumId, {newSize, ~crc},
                             {sumBytes, static_cast<uint32_t>(CRC32ofBuffer(sum.data(), sumBytes))}),
                 true);
  } catch (...) {  // any failure before the journal: the new files go, the old ones stay, then it goes on
    ::unlink(dataNew.c_str());
    ::unlink(sumNew.c_str());
    throw;
  }
  StepDone("pack: journal written");
  CompleteChange([&] { FinishPack(base); });
  // The new data file is read from now on (opened while no other program can replace it).
  DropDataReader();
  try {
    DataReader();
  } catch (const EInOutError&) {  // opened again at the next read
  }
  for (std::size_t k = 0; k < n; ++k) FSumData[k].BlobOffset = newOffset[k];
  FSumPrint = newPrint;
  Report(100);
}

// ---------------------------------------------------------------- diagnostic listing

namespace {
// Shortest decimal form of a single, independent of the locale.
std::string Num(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace

void TGeoDB::ExportDataDebug(const std::string& FileName) {
  EnsureAllSorted();
  std::string s;
  auto line = [&](const std::string& t) {
    s += t;
    s += '\n';
  };
  line("Geographic database \"" + GetGDBName() + "\"");
  line("NumEntries: " + IntToStr(FNumSumItems));
  line("HighestID: " + IntToStr(FSystemData.HighestID));
  line("DBVersion: " + IntToStr(FSystemData.DBVersion));
  line("Revision: " + IntToStr(FSystemData.Revision));
  line("Description: " + FSystemData.Description);
  line("LazyWrite: " + std::string(FLazyWrite ? "TRUE" : "FALSE"));
  line("");
  line("Items: number; ItemId; kind; name; class; tag; state; date; altitude; LatLow; LatHigh; LongLow; LongHigh; "
       "BlobOffset; NumPoints/Size; closed");
  for (int32_t k = 1; k <= FNumSumItems; ++k) {
    const TgdbData& d = FSumData[static_cast<std::size_t>(k - 1)];
    line(IntToStr(k) + "; " + IntToStr(d.ItemId) + "; " +
         std::string(GDB_ITEMNAMES[static_cast<std::size_t>(d.ItemKind)]) + "; \"" + d.Name + "\"; " +
         IntToStr(d.ClassFlag) + "; " + IntToStr(d.Tag) + "; " + IntToStr(d.StateFlag) + "; " +
         FormatDateTime("yyyy-mm-dd hh:nn:ss", d.Date) + "; " + Num(d.Altitude) + "; " + Num(d.LatLow) + "; " +
         Num(d.LatHigh) + "; " + Num(d.LongLow) + "; " + Num(d.LongHigh) + "; " + IntToStr(d.BlobOffset) + "; " +
         IntToStr(d.NumPoints) + "; " + (d.Closed ? "closed" : "open"));
  }
  const char* names[5] = {"ItemID", "LatLow", "LatHigh", "LongLow", "LongHigh"};
  for (int32_t i = 0; i < 5; ++i) {
    line("");
    line("Index " + IntToStr(i) + " (" + names[i] + "): position; key; item number");
    for (int32_t p = 0; p < FNumSumItems; ++p) {
      if (i == 0)
        line(IntToStr(p + 1) + "; " + IntToStr(FIx0ItemId[static_cast<std::size_t>(p)].ItemID) + "; " +
             IntToStr(FIx0ItemId[static_cast<std::size_t>(p)].index + 1));
      else
        line(IntToStr(p + 1) + "; " + Num(IxLL(i)[static_cast<std::size_t>(p)].LLValue) + "; " +
             IntToStr(IxLL(i)[static_cast<std::size_t>(p)].index + 1));
    }
  }
  WriteFileAtomically(FileName, s);
}

}  // namespace qyr
