#include "platform/Classes.h"
#include "platform/internal/FolderSync.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <filesystem>
#include <typeinfo>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qyr {

// ---------------------------------------------------------------- TObject

std::string TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  std::size_t p = name.rfind("::");
  return p == std::string::npos ? name : name.substr(p + 2);
}

// ---------------------------------------------------------------- TPersistent

void TPersistent::Assign(const TPersistent* Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  std::string src = Source ? Source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + src + " to a " + ClassName());
}

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell everyone who asked that this component goes away.
  while (!FFreeNotifies.Empty()) {
    TComponent* peer = FFreeNotifies.Back();
    FFreeNotifies.Remove(peer);
    peer->FFreeNotifies.Remove(this);
    peer->Notification(this, TOperation::opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[static_cast<std::size_t>(Index)];
}

int32_t TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  return static_cast<int32_t>(FOwner->FComponents.IndexOf(this));
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents.Items())
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  if (!NewName.empty()) {
    bool valid = IsAsciiLetter(NewName[0]) || NewName[0] == '_';
    for (char c : NewName) valid = valid && (IsAsciiLetterOrDigit(c) || c == '_');
    if (!valid) throw EComponentError("'" + NewName + "' is not a valid component name");
    if (FOwner) {
      TComponent* other = FOwner->FindComponent(NewName);
      if (other && other != this)
        throw EComponentError("A component named " + NewName + " already exists");
    }
  }
  FName = NewName;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
    throw EComponentError("A component named " + AComponent->FName + " already exists");
  FComponents.Add(AComponent);
  AComponent->FOwner = this;
  if (IsDesigning()) AComponent->SetDesigning(true);
  Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  Notification(AComponent, TOperation::opRemove);
  FComponents.Remove(AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  // Children are destroyed last-created first; each removes itself from the list.
  while (!FComponents.Empty()) {
    TComponent* c = FComponents.Back();
    c->Destroying();
    delete c;
    // A child whose destructor failed to unlink would loop for ever: unlink it here.
    FComponents.Remove(c);
  }
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value) FComponentState.Include(TComponentStateItem::csDesigning);
  else FComponentState.Exclude(TComponentStateItem::csDesigning);
  if (SetChildren)
    for (TComponent* c : FComponents.Items()) c->SetDesigning(Value, true);
}

void TComponent::Loaded() { FComponentState.Exclude(TComponentStateItem::csLoading); }

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (!FFreeNotifies.Contains(AComponent)) FFreeNotifies.Add(AComponent);
  if (!AComponent->FFreeNotifies.Contains(this)) AComponent->FFreeNotifies.Add(this);
}

void TComponent::RemoveNotificationLink(TComponent* AComponent) { FFreeNotifies.Remove(AComponent); }

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotificationLink(AComponent);
  AComponent->RemoveNotificationLink(this);
}

// Only the owner and the components that asked (FreeNotification) hear of a component:
// passing every notice on to every owned component would make freeing thousands of
// components that share an owner cost time in proportion to their number squared.
void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == TOperation::opRemove && AComponent) RemoveFreeNotification(AComponent);
}

void BeginLoadingAll(TComponent* Root) {
  if (!Root) return;
  Root->BeginLoading();
  for (int32_t i = 0; i < Root->ComponentCount(); ++i) BeginLoadingAll(Root->Components(i));
}

void LoadedAll(TComponent* Root) {
  if (!Root) return;
  for (int32_t i = 0; i < Root->ComponentCount(); ++i) LoadedAll(Root->Components(i));
  Root->Loaded();
}

// ---------------------------------------------------------------- TStream

namespace {
std::string ErrnoText(int e) { return std::strerror(e); }

// Where a seek by Offset from Base lands.  A sum beyond the range of positions raises
// EInOutError "Cannot seek in <Where()>. Value too large for defined data type": a file
// stream and a memory stream refuse it alike.
template <class WhereFn>
int64_t SeekTarget(int64_t Base, int64_t Offset, const WhereFn& Where) {
  int64_t target = 0;
  if (__builtin_add_overflow(Base, Offset, &target))
    throw EInOutError("Cannot seek in " + Where() + ". " + ErrnoText(EOVERFLOW));
  return target;
}

// The block in which streams are copied and the read buffer of a stream opened with
// fmOpenRead; reads of this size and more go straight into the caller's memory.
constexpr int64_t kReadBlock = 65536;
}  // namespace

int64_t TStream::Size() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // All of Source: read from its start until a read gives nothing, so that a file that
  // shrank or grew since its size was taken is copied as it is now.
  const bool whole = Count == 0;
  if (whole) {
    // A seek from the end makes a reading file stream take its size anew and drop what it
    // kept of a file that was cut shorter since.
    Source->Seek(0, TSeekOrigin::soEnd);
    Source->SetPosition(0);
  }
  const int64_t block = whole ? kReadBlock : std::min(Count, kReadBlock);
  if (block <= 0) return 0;
  const auto buf = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(block));
  int64_t done = 0;
  while (whole || done < Count) {
    int64_t n = whole ? block : std::min(Count - done, block);
    if (!whole) Source->ReadBuffer(buf.get(), n);
    else if ((n = Source->Read(buf.get(), n)) <= 0) break;
    WriteBuffer(buf.get(), n);
    done += n;
  }
  return done;
}

// ---------------------------------------------------------------- TMemoryStream

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition >= Size()) return 0;
  int64_t n = std::min(Count, Size() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  int64_t end = 0;
  // Nothing is written behind the last position there can be.
  if (Count <= 0 || __builtin_add_overflow(FPosition, Count, &end)) return 0;
  if (end > Size()) {
    if (static_cast<std::size_t>(end) > FData.capacity())
      FData.reserve(std::max<std::size_t>(static_cast<std::size_t>(end), FData.capacity() * 2));
    FData.resize(static_cast<std::size_t>(end));
  }
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPosition : Size();
  FPosition = std::max<int64_t>(SeekTarget(base, Offset, [] { return std::string("memory stream"); }), 0);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  FData.resize(static_cast<std::size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  TMemoryStream loaded;
  // The size the stream gives is room made at once, not a limit: a file is read as it is.
  const int64_t expected = Stream->Size();
  if (expected > 0) loaded.FData.reserve(static_cast<std::size_t>(expected));
  loaded.CopyFrom(Stream, 0);
  FData.swap(loaded.FData);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) { Stream->WriteBuffer(FData.data(), Size()); }

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  std::string s = ReadWholeFile(FileName);
  FData.assign(s.begin(), s.end());
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  WriteFileAtomically(FileName, std::string_view(reinterpret_cast<const char*>(FData.data()), FData.size()));
}

TStringStream::TStringStream(std::string_view AString) {
  FData.assign(AString.begin(), AString.end());
}

std::string TStringStream::ReadString(int64_t Count) {
  std::string s;
  if (Count <= 0) return s;
  int64_t n = std::min(Count, Size() - FPosition);
  if (n <= 0) return s;
  s.assign(reinterpret_cast<const char*>(FData.data() + FPosition), static_cast<std::size_t>(n));
  FPosition += n;
  return s;
}

// ---------------------------------------------------------------- TFileStream

namespace {
// A unique temporary file next to Target, opened for reading and writing.
std::FILE* CreateTempBeside(const std::string& Target, std::string& TempName) {
  int fd = CreateTempFileBeside(Target, TempName);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "w+b");
  if (!f) {
    int e = errno;
    ::close(fd);
    ::unlink(TempName.c_str());
    errno = e;
  }
  return f;
}
}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  if (Mode == fmCreate || (Mode & 0xFF00) == fmCreate) {
    FTarget = SaveTargetOf(FileName);
    FFile = CreateTempBeside(FTarget, FTempName);
    if (!FFile) throw EInOutError("Cannot create file \"" + FileName + "\". " + ErrnoText(errno));
    return;
  }
  if ((Mode & 0x3) != fmOpenWrite && (Mode & 0x3) != fmOpenReadWrite) {
    FFile = OpenStdioFileForReading(FileName);
    // The stream's own buffer (ReadOnlyRead) takes the place of the C library's, whose
    // every seek asks the system for the position again.
    std::setvbuf(FFile, nullptr, _IONBF, 0);
    FReadOnly = true;
    return;
  }
  // Opened for writing as well: a device or a pipe may be written to, as before.
  FFile = std::fopen(FileName.c_str(), "r+b");
  if (!FFile) throw EInOutError("Cannot open file \"" + FileName + "\". " + ErrnoText(errno));
  struct stat st {};
  if (fstat(fileno(FFile), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(FFile);
    FFile = nullptr;
    throw EInOutError("Cannot open file \"" + FileName + "\". Is a directory");
  }
}

TFileStream::~TFileStream() {
  if (!FTempName.empty()) {
    if (std::uncaught_exceptions() > 0) {
      Discard();
    } else {
      try {
        Commit();
      } catch (...) {  // a destructor cannot report a failed commit: the target stays as it was
        Discard();
      }
    }
  }
  Close();
}

void TFileStream::Close() {
  if (FFile) {
    std::fclose(FFile);
    FFile = nullptr;
  }
}

void TFileStream::Fail(const std::string& what) const {
  throw EInOutError(what + " \"" + FFileName + "\". " + ErrnoText(errno));
}

void TFileStream::Commit() {
  if (FTempName.empty()) return;
  if (std::fflush(FFile) != 0 || fsync(fileno(FFile)) != 0) Fail("Cannot write file");
  if (std::rename(FTempName.c_str(), FTarget.c_str()) != 0) Fail("Cannot write file");
  FTempName.clear();
  detail::SyncFolderOf(FTarget);
  // The stream stays usable: it now refers to the renamed file.
}

void TFileStream::Discard() {
  if (FTempName.empty()) return;
  Close();
  ::unlink(FTempName.c_str());
  FTempName.clear();
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (FReadOnly && Count > 0 && Count <= FReadLen - FReadPos && FKnownSize >= 0) {
    // All of it among the kept bytes, below the size kept: what ReadOnlyRead does then,
    // without its loop, for readers that read a few bytes at a time.
    FReadFrom = ReadOnlyPosition();
    if (Count == 1) *static_cast<char*>(Buffer) = FReadBuf[static_cast<std::size_t>(FReadPos)];
    else std::memcpy(Buffer, FReadBuf.get() + FReadPos, static_cast<std::size_t>(Count));
    FReadPos += Count;
    FReadEnd = FReadFrom + Count;
    if (FReadEnd >= FKnownSize) FKnownSize = -1;
    return Count;
  }
  if (!FFile || Count <= 0) return 0;
  if (FReadOnly) return ReadOnlyRead(static_cast<char*>(Buffer), Count);
  if (FLastOp == LastOp::Write) std::fseek(FFile, 0, SEEK_CUR);
  FLastOp = LastOp::Read;
  std::size_t n = std::fread(Buffer, 1, static_cast<std::size_t>(Count), FFile);
  if (n < static_cast<std::size_t>(Count) && std::ferror(FFile)) Fail("Cannot read file");
  return static_cast<int64_t>(n);
}

int64_t TFileStream::ReadOnlyRead(char* Buffer, int64_t Count) {
  // Kept bytes are handed out only up to the file's size as last taken.
  if (FKnownSize < 0 && FReadPos < FReadLen) TakeSize();
  FReadFrom = ReadOnlyPosition();
  int64_t done = 0;
  bool ended = false;
  while (done < Count) {
    if (FReadPos == FReadLen) {
      if (ended) break;
      const bool direct = Count - done >= kReadBlock;
      if (!direct && !FReadBuf) FReadBuf = std::make_unique<char[]>(static_cast<std::size_t>(kReadBlock));
      char* to = direct ? Buffer + done : FReadBuf.get();
      const int64_t want = direct ? Count - done : kReadBlock;
      std::clearerr(FFile);  // the end of the file is asked anew: the file may have grown
      const auto n = static_cast<int64_t>(std::fread(to, 1, static_cast<std::size_t>(want), FFile));
      ended = n < want;
      if (ended) {
        if (std::ferror(FFile)) Fail("Cannot read file");
        // The end of the file, met where this read stopped: that is its size now.  A read
        // that gave nothing tells less (the file may have been cut before here), and the
        // size is taken anew when it is next needed.
        FKnownSize = n > 0 ? FFilePos + n : -1;
      }
      if (n == 0) break;  // the kept bytes stay for a step back
      FFilePos += n;
      if (direct) {
        FReadPos = FReadLen = 0;
        done += n;
        continue;
      }
      FReadPos = 0;
      FReadLen = n;
    }
    const int64_t n = std::min(Count - done, FReadLen - FReadPos);
    std::memcpy(Buffer + done, FReadBuf.get() + FReadPos, static_cast<std::size_t>(n));
    FReadPos += n;
    done += n;
  }
  FReadEnd = FReadFrom + done;
  if (FReadEnd >= FKnownSize) FKnownSize = -1;  // come to the size: it is not kept (TakeSize)
  return done;
}

void TFileStream::NoteStepBack(int64_t Target) {
  if (Target == FReadFrom && FReadFrom < FReadEnd) {
    // All of the last read given back, as a reader that looked one read ahead does: the
    // kept bytes serve the next reads as they stand, and Size asks the system again.
    FSizeAskedAgain = true;
  } else if (!(FReadFrom < Target && Target <= FReadEnd)) {
    // Moved back further than the last read began: the size is taken again (the file may
    // have grown or shrunk since), and so are the kept bytes' bounds.
    FKnownSize = -1;
    FReadFrom = FReadEnd = 0;
  }
}

void TFileStream::ReadOnlySeekTo(int64_t Target) {
  if (Target < ReadOnlyPosition()) NoteStepBack(Target);
  // Inside the buffer: no call to the system.
  if (Target >= FFilePos - FReadLen && Target <= FFilePos) {
    FReadPos = Target - (FFilePos - FReadLen);
    return;
  }
  if (fseeko(FFile, static_cast<off_t>(Target), SEEK_SET) != 0) Fail("Cannot seek in file");
  FFilePos = Target;
  FReadPos = FReadLen = 0;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (!FFile || Count <= 0) return 0;
  if (FReadOnly) {
    errno = EBADF;
    Fail("Cannot write file");
  }
  if (FLastOp == LastOp::Read) std::fseek(FFile, 0, SEEK_CUR);
  FLastOp = LastOp::Write;
  std::size_t n = std::fwrite(Buffer, 1, static_cast<std::size_t>(Count), FFile);
  if (n < static_cast<std::size_t>(Count)) Fail("Cannot write file");
  return static_cast<int64_t>(n);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (FReadOnly && Origin == TSeekOrigin::soCurrent && Offset < 0 && Offset >= -FReadPos) {
    // A step back inside the buffer: what ReadOnlySeekTo does then, for readers that give
    // back a few bytes at a time.
    const int64_t target = ReadOnlyPosition() + Offset;
    NoteStepBack(target);
    FReadPos += Offset;
    return target;
  }
  if (!FFile) return 0;
  int64_t base = 0;
  if (Origin == TSeekOrigin::soCurrent) {
    base = FReadOnly ? ReadOnlyPosition() : static_cast<int64_t>(ftello(FFile));
    if (Offset == 0) return base;
  } else if (Origin == TSeekOrigin::soEnd) {
    base = TakeSize();
  }
  const int64_t target = SeekTarget(base, Offset, [this] { return "file \"" + FFileName + "\""; });
  if (FReadOnly) {
    ReadOnlySeekTo(target);
  } else {
    if (fseeko(FFile, static_cast<off_t>(target), SEEK_SET) != 0) Fail("Cannot seek in file");
    FLastOp = LastOp::None;
  }
  return target;
}

int64_t TFileStream::Size() {
  if (!FFile) return 0;
  // Readers ask for the size before every element: a stream that only reads answers the
  // size it kept while it stands below it (the class tells when it is taken anew).
  if (FReadOnly && !FSizeAskedAgain && ReadOnlyPosition() < FKnownSize) return FKnownSize;
  return TakeSize();
}

int64_t TFileStream::TakeSize() {
  // Only bytes written and still in the buffer need to reach the file first: flushing a
  // stream that reads throws its read buffer away.
  if (FLastOp == LastOp::Write && std::fflush(FFile) != 0) Fail("Cannot write file");
  struct stat st {};
  if (fstat(fileno(FFile), &st) != 0) Fail("Cannot read file");
  const auto size = static_cast<int64_t>(st.st_size);
  if (!FReadOnly) return size;
  FSizeAskedAgain = false;
  // Kept bytes beyond the file's end are dropped: a file cut shorter is read as it is.
  const int64_t cur = ReadOnlyPosition();
  if (FFilePos > size) {
    const int64_t end = std::max(size, cur);
    if (fseeko(FFile, static_cast<off_t>(end), SEEK_SET) != 0) Fail("Cannot seek in file");
    FReadLen = cur < size ? size - (FFilePos - FReadLen) : 0;
    FReadPos = cur < size ? FReadPos : 0;
    FFilePos = end;
  }
  // A size the stream stands at or behind is not kept: the next question, or a step back
  // after the file grew, takes it anew.
  FKnownSize = cur < size ? size : -1;
  return size;
}

void TFileStream::SetSize(int64_t NewSize) {
  if (!FFile) return;
  std::fflush(FFile);
  if (ftruncate(fileno(FFile), static_cast<off_t>(NewSize)) != 0) Fail("Cannot write file");
  if (Position() > NewSize) Seek(NewSize, TSeekOrigin::soBeginning);
}

namespace {

// The folder that holds the entry Path names ("." for a bare name).
std::string FolderHolding(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : Path.substr(0, slash + 1);
}

// Whether a link the process follows itself may be followed, by the rule the kernel
// applies to the links it follows when opening a file (protected symbolic links): in a
// folder every user may write to and that has the sticky bit, as the shared temporary
// folders do, only a link of the process's own user (effective) or of the folder's owner.
// Another user may make any name there, but cannot remove or change a name that is not
// theirs, so a link that passes stays as it was seen.
bool MayFollowLink(const std::string& Link, const struct stat& LinkStat, int& Error) {
  Error = 0;
  if (LinkStat.st_uid == ::geteuid()) return true;
  struct stat folder {};
  if (::stat(FolderHolding(Link).c_str(), &folder) != 0) {
    Error = errno;
    return false;
  }
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return LinkStat.st_uid == folder.st_uid;
}

}  // namespace

std::string SaveTargetOf(const std::string& FileName) {
  // The links are followed here rather than by the system, so that a link whose file is
  // missing still tells where the file goes; each of them under the system's rule for
  // links in shared folders, which a rename through the name found would go around.  The
  // folders on the way are left to the system, which applies its own rule to the links
  // among them: a link's text is read relative to the folder that holds the link.
  const std::string failed = "Cannot write file \"" + FileName + "\". ";
  std::string path = FileName;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hops == 40) throw EInOutError(failed + ErrnoText(ELOOP));
    int error = 0;
    if (!MayFollowLink(path, st, error))
      throw EInOutError(failed + (error != 0 ? ErrnoText(error)
                                             : "The link \"" + path +
                                                   "\" belongs to another user in a shared folder and is not followed"));
    std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<std::size_t>(n) >= text.size()) {
      if (n < 0 && errno == EINVAL) return path;  // no longer a link
      throw EInOutError(failed + ErrnoText(n < 0 ? errno : ENAMETOOLONG));
    }
    text.resize(static_cast<std::size_t>(n));
    if (text.empty()) throw EInOutError(failed + ErrnoText(ENOENT));
    if (text[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) text = path.substr(0, slash + 1) + text;
    }
    path = std::move(text);
  }
}

namespace {

// A short name of its own beside Target: ".qyr" and six letters.
std::string ShortNameBeside(const std::string& Target) {
  static std::atomic<uint64_t> counter{0};
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t r = 0;
  if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
    r = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(getpid()) << 32);
  r += counter.fetch_add(0x9E3779B97F4A7C15ULL, std::memory_order_relaxed);
  const std::size_t slash = Target.rfind('/');
  std::string name = slash == std::string::npos ? std::string("./") : Target.substr(0, slash + 1);
  name += ".qyr";
  for (int i = 0; i < 6; ++i, r /= 62) name += kChars[r % 62];
  return name;
}

// Gives the file of Fd the owner and group of Target where the process may: only root may
// give a file away, and a member of Target's group may still set that.
void KeepOwnerOf(int Fd, const struct stat& Target) {
  struct stat mine {};
  if (::fstat(Fd, &mine) != 0 || (mine.st_uid == Target.st_uid && mine.st_gid == Target.st_gid)) return;
  if (::fchown(Fd, Target.st_uid, Target.st_gid) != 0 && mine.st_gid != Target.st_gid)
    (void)::fchown(Fd, static_cast<uid_t>(-1), Target.st_gid);
}

}  // namespace

int CreateFileLike(const std::string& Target, const std::string& Name) {
  // The rights are left to the system: the file is created with those of a new file (or
  // no more than the target's), which the kernel narrows by the process's umask, so that
  // the umask is never changed to learn it (another thread may create a file meanwhile).
  // A target that exists passes its rights on exactly, and its owner and group where the
  // process may set them (first: a change of owner clears the set-id bits).
  struct stat st {};
  const bool keep = stat(Target.c_str(), &st) == 0;
  const int fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, keep ? (st.st_mode & 0777) : 0666);
  if (fd >= 0 && keep) {
    KeepOwnerOf(fd, st);
    fchmod(fd, st.st_mode & 07777);
  }
  return fd;
}

int CreateTempFileBeside(const std::string& Target, std::string& TempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ShortNameBeside(Target);
    const int fd = CreateFileLike(Target, name);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    TempName = std::move(name);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

void WriteFileAtomically(const std::string& FileName, std::string_view Data) {
  TFileStream fs(FileName, fmCreate);
  fs.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  fs.Commit();
}

int OpenFileForReading(const std::string& FileName) {
  // Without O_NONBLOCK, opening a pipe that no one writes to waits for a writer; the
  // descriptor is checked before anything is read from it, and blocking reads come back
  // once it is known to be a regular file.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw EInOutError("Cannot open file \"" + FileName + "\". " + ErrnoText(errno));
  struct stat st {};
  int e = 0;
  if (fstat(fd, &st) != 0) e = errno;
  const char* refusal = e == 0 && S_ISDIR(st.st_mode)    ? "Is a directory"
                        : e == 0 && !S_ISREG(st.st_mode) ? "Not a regular file"
                                                         : nullptr;
  if (e == 0 && !refusal) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) e = errno;
  }
  if (e != 0 || refusal) {
    ::close(fd);
    throw EInOutError("Cannot open file \"" + FileName + "\". " + (refusal ? std::string(refusal) : ErrnoText(e)));
  }
  return fd;
}

std::FILE* OpenStdioFileForReading(const std::string& FileName) {
  const int fd = OpenFileForReading(FileName);
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    const int e = errno;
    ::close(fd);
    throw EInOutError("Cannot open file \"" + FileName + "\". " + ErrnoText(e));
  }
  return f;
}

std::string ReadWholeFile(const std::string& FileName) {
  TFileStream fs(FileName, fmOpenRead);
  std::string s;
  s.resize(static_cast<std::size_t>(fs.Size()));
  if (!s.empty()) {
    int64_t n = fs.Read(s.data(), static_cast<int64_t>(s.size()));
    s.resize(static_cast<std::size_t>(n));
  }
  return s;
}

// ---------------------------------------------------------------- TStrings

void TStrings::IndexError(int32_t Index) const {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TStrings::Changed() { Changed(TStringsChangeKind::sckAny); }

void TStrings::Changed(TStringsChangeKind Kind, int32_t Index, int32_t Index2) {
  FLastChange = TStringsChange{Kind, Index, Index2, FChangeCount, FChangeCount + 1};
  ++FChangeCount;
  Notify();
}

void TStrings::Notify() {
  if (FUpdateCount == 0) NotifyChange(this);
}

bool TStrings::Changing() { return FUpdateCount > 0 || RaiseEvent(this, OnChanging, this); }

void TStrings::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Notify();
}

int32_t TStrings::Add(const std::string& S) {
  int32_t i = Count();
  Insert(i, S);
  return i;
}

int32_t TStrings::AddObject(const std::string& S, TObject* AObject) {
  int32_t i = Add(S);
  PutObject(i, AObject);
  return i;
}

void TStrings::AddStrings(const TStrings& Other) {
  BeginUpdate();
  for (int32_t i = 0; i < Other.Count(); ++i) AddObject(Other.Get(i), Other.GetObject(i));
  EndUpdate();
}

int32_t TStrings::IndexOf(std::string_view S) const {
  for (int32_t i = 0; i < Count(); ++i) {
    std::string v = Get(i);
    if (CaseSensitiveCompare() ? v == S : SameText(v, S)) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(const TObject* AObject) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::Exchange(int32_t Index1, int32_t Index2) {
  if (Index1 < 0 || Index1 >= Count()) IndexError(Index1);
  if (Index2 < 0 || Index2 >= Count()) IndexError(Index2);
  BeginUpdate();
  const uint64_t before = FChangeCount;
  std::string s1 = Get(Index1);
  TObject* o1 = GetObject(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s1);
  PutObject(Index2, o1);
  FLastChange = TStringsChange{TStringsChangeKind::sckExchanged, Index1, Index2, before, FChangeCount};
  EndUpdate();
}

void TStrings::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  // Both positions are checked before the item is taken out, so that a bad target never
  // loses it.
  if (CurIndex < 0 || CurIndex >= Count()) IndexError(CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
  BeginUpdate();
  const uint64_t before = FChangeCount;
  std::string s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  Delete(CurIndex);
  Insert(NewIndex, s);
  PutObject(NewIndex, o);
  FLastChange = TStringsChange{TStringsChangeKind::sckMoved, CurIndex, NewIndex, before, FChangeCount};
  EndUpdate();
}

std::string TStrings::Text() const {
  std::string r;
  for (int32_t i = 0; i < Count(); ++i) {
    r += Get(i);
    r += LineBreak;
  }
  return r;
}

void TStrings::SetText(std::string_view Value) {
  BeginUpdate();
  Clear();
  std::size_t i = 0, start = 0;
  while (i < Value.size()) {
    char c = Value[i];
    if (c == '\r' || c == '\n') {
      Add(std::string(Value.substr(start, i - start)));
      if (c == '\r' && i + 1 < Value.size() && Value[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  if (start < Value.size()) Add(std::string(Value.substr(start)));
  EndUpdate();
}

std::string TStrings::DelimitedText() const {
  std::string r;
  for (int32_t i = 0; i < Count(); ++i) {
    std::string s = Get(i);
    // Quoted when the reader would otherwise split it: at a blank or control character,
    // the delimiter or the quote character.
    bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == Delimiter || c == QuoteChar;
    });
    if (i > 0) r += Delimiter;
    if (quote) {
      r += QuoteChar;
      for (char c : s) {
        if (c == QuoteChar) r += QuoteChar;
        r += c;
      }
      r += QuoteChar;
    } else {
      r += s;
    }
  }
  return r;
}

void TStrings::SetDelimitedText(std::string_view v) {
  BeginUpdate();
  Clear();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < v.size() && static_cast<unsigned char>(v[i]) <= ' ' && v[i] != Delimiter) ++i;
  };
  skipBlanks();
  while (i < v.size()) {
    std::string item;
    if (v[i] == QuoteChar) {
      ++i;
      while (i < v.size()) {
        if (v[i] == QuoteChar) {
          if (i + 1 < v.size() && v[i + 1] == QuoteChar) {
            item += QuoteChar;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += v[i++];
      }
    } else {
      while (i < v.size() && v[i] != Delimiter && static_cast<unsigned char>(v[i]) > ' ') item += v[i++];
    }
    Add(item);
    skipBlanks();
    if (i < v.size() && v[i] == Delimiter) {
      ++i;
      skipBlanks();
      if (i >= v.size()) Add("");
    }
  }
  EndUpdate();
}

std::string TStrings::CommaText() const {
  return DelimitedText();
}

void TStrings::SetCommaText(std::string_view Value) { SetDelimitedText(Value); }

std::string TStrings::Names(int32_t Index) const {
  std::string s = Get(Index);
  std::size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int32_t Index) const {
  std::string s = Get(Index);
  std::size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int32_t TStrings::IndexOfName(std::string_view Name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    std::string s = Get(i);
    std::size_t p = s.find('=');
    if (p != std::string::npos && SameText(std::string_view(s).substr(0, p), Name)) return i;
  }
  return -1;
}

std::string TStrings::Values(std::string_view Name) const {
  int32_t i = IndexOfName(Name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view Name, const std::string& Value) {
  int32_t i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(Name) + "=" + Value;
  if (i < 0) Add(line);
  else Put(i, line);
}

void TStrings::LoadFromStream(TStream* Stream) {
  int64_t n = Stream->Size() - Stream->Position();
  std::string s(static_cast<std::size_t>(std::max<int64_t>(n, 0)), '\0');
  if (n > 0) s.resize(static_cast<std::size_t>(Stream->Read(s.data(), n)));
  if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
  if (IsValidUtf8(s)) {
    SetText(s);
    return;
  }
  // Each line is decoded on its own, as the text file reader does, so that one line in
  // Windows-1252 leaves the UTF-8 lines around it as they are.
  std::string text;
  text.reserve(s.size() + s.size() / 8);
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find_first_of("\r\n", start);
    if (end == std::string::npos) end = s.size();
    text += DecodeLegacyText(std::string_view(s).substr(start, end - start));
    std::size_t next = s.find_first_not_of("\r\n", end);
    if (next == std::string::npos) next = s.size();
    text.append(s, end, next - end);
    start = next;
  }
  SetText(text);
}

namespace {
// The text as a file holds it: a text that starts with U+FEFF gets a byte-order mark in
// front, since the reader takes one mark at the start of a file for the file's own.
std::string FileText(std::string t) {
  if (t.starts_with("\xEF\xBB\xBF")) t.insert(0, "\xEF\xBB\xBF");
  return t;
}
}  // namespace

void TStrings::SaveToStream(TStream* Stream) const {
  std::string t = FileText(Text());
  Stream->WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream fs(FileName, fmOpenRead);
  LoadFromStream(&fs);
}

void TStrings::SaveToFile(const std::string& FileName) const { WriteFileAtomically(FileName, FileText(Text())); }

void TStrings::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TStrings*>(Source)) {
    if (s == this) return;
    BeginUpdate();
    Clear();
    AddStrings(*s);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- TStringList

TStringList::TStringList(const TStringList& o)
    : TStrings(), Duplicates(o.Duplicates), FItems(o.FItems), FSorted(o.FSorted), FCaseSensitive(o.FCaseSensitive) {
  Delimiter = o.Delimiter;
  QuoteChar = o.QuoteChar;
  LineBreak = o.LineBreak;
}

TStringList::~TStringList() {
  if (OwnsObjects)
    for (auto& it : FItems) delete it.Obj;
}

TStringList& TStringList::operator=(const TStringList& o) {
  if (this != &o) {
    // The objects this list owned go; the copied pointers stay the source's, so this
    // list owns nothing afterwards (two owners would free them twice).
    if (OwnsObjects)
      for (auto& it : FItems) delete it.Obj;
    OwnsObjects = false;
    FItems = o.FItems;
    FSorted = o.FSorted;
    FCaseSensitive = o.FCaseSensitive;
    Duplicates = o.Duplicates;
    Changed();
  }
  return *this;
}

int TStringList::Compare(std::string_view a, std::string_view b) const {
  if (FCaseSensitive) return a < b ? -1 : a == b ? 0 : 1;
  return CompareText(a, b);
}

std::string TStringList::Get(int32_t Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<std::size_t>(Index)].S;
}

void TStringList::Put(int32_t Index, const std::string& S) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  if (Index < 0 || Index >= Count()) IndexError(Index);
  if (!Changing()) return;
  FItems[static_cast<std::size_t>(Index)].S = S;
  Changed(TStringsChangeKind::sckPut, Index);
}

TObject* TStringList::GetObject(int32_t Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<std::size_t>(Index)].Obj;
}

void TStringList::PutObject(int32_t Index, TObject* AObject) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  if (!Changing()) return;
  FItems[static_cast<std::size_t>(Index)].Obj = AObject;
  Changed(TStringsChangeKind::sckObject, Index);
}

void TStringList::Insert(int32_t Index, const std::string& S) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) IndexError(Index);
  if (!Changing()) return;
  FItems.insert(FItems.begin() + Index, Item{S, nullptr});
  Changed(TStringsChangeKind::sckInserted, Index);
}

int32_t TStringList::Add(const std::string& S) {
  if (!FSorted) {
    int32_t i = Count();
    Insert(i, S);
    return i;
  }
  int32_t idx;
  if (Find(S, idx)) {
    if (Duplicates == TDuplicates::dupIgnore) return idx;
    if (Duplicates == TDuplicates::dupError) throw EListError("String list does not allow duplicates");
  }
  if (!Changing()) return idx;
  FItems.insert(FItems.begin() + idx, Item{S, nullptr});
  Changed(TStringsChangeKind::sckInserted, idx);
  return idx;
}

void TStringList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  if (!Changing()) return;
  if (OwnsObjects) delete FItems[static_cast<std::size_t>(Index)].Obj;
  FItems.erase(FItems.begin() + Index);
  Changed(TStringsChangeKind::sckDeleted, Index);
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  if (!Changing()) return;
  if (OwnsObjects)
    for (auto& it : FItems) delete it.Obj;
  FItems.clear();
  Changed(TStringsChangeKind::sckCleared);
}

int32_t TStringList::IndexOf(std::string_view S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int32_t i;
  return Find(S, i) ? i : -1;
}

bool TStringList::Find(std::string_view S, int32_t& Index) const {
  int32_t lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = Compare(FItems[static_cast<std::size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (Duplicates != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

void TStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count()) IndexError(CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  // The item moves with its object; an owned object is not freed on the way.
  if (!Changing()) return;
  auto cur = FItems.begin() + CurIndex, target = FItems.begin() + NewIndex;
  if (CurIndex < NewIndex)
    std::rotate(cur, cur + 1, target + 1);
  else
    std::rotate(target, cur, cur + 1);
  Changed(TStringsChangeKind::sckMoved, CurIndex, NewIndex);
}

void TStringList::Sort() {
  if (!Changing()) return;
  std::stable_sort(FItems.begin(), FItems.end(), [this](const Item& a, const Item& b) { return Compare(a.S, b.S) < 0; });
  Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int32_t, int32_t)>& Cmp) {
  // Sort a permutation so that the comparison sees the list's current indices.
  std::vector<int32_t> order(FItems.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return Cmp(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FItems.size());
  for (int32_t i : order) sorted.push_back(FItems[static_cast<std::size_t>(i)]);
  if (!Changing()) return;
  FItems.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  const TAlive alive(this);
  if (Value) Sort();  // its notice may free the list
  if (alive.Gone()) return;
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  if (FSorted) Sort();
}

}  // namespace qyr
