// The object model (TObject, TPersistent, TComponent), byte streams and string lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Export.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"
#include "platform/Watchers.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

QYR_DECLARE_EXCEPTION(EComponentError, Exception);

// ---------------------------------------------------------------- objects

class TObject {
 public:
  TObject() = default;
  // A copy is a new object: the checks made on the source stay with the source.
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
  // The class name without namespace, e.g. "TMatrix".
  std::string ClassName() const;

 private:
  friend class TAlive;
  mutable TLifeline FLifeline;
};

// Every routine of an object that calls out (an event handler, a watcher, a virtual
// method a program may override, anything that may raise either) and then goes on puts a
// TAlive of itself on its stack first, and stops when it answers Gone() afterwards: a
// handler may free the object whose event it is, or the control that shows it.  Several
// objects, several TAlive.  Nothing is allocated; the object's destructor marks every
// check made on it.
//
//   const TAlive alive(this);
//   Click();
//   if (alive.Gone()) return;
class TAlive {
 public:
  explicit TAlive(const TObject* Object) : FCheck(Object->FLifeline) {}
  TAlive(const TAlive&) = delete;
  TAlive& operator=(const TAlive&) = delete;
  bool Gone() const { return FCheck.Gone(); }
  explicit operator bool() const { return !FCheck.Gone(); }

 private:
  TLifeline::TCheck FCheck;
};

// Raises an event of Self: calls the handler (when set) through a copy of it, so that it
// may replace itself or free Self.  False when the handler freed Self: the caller returns
// at once and touches nothing of it.  The one way the library calls a handler.
template <class Handler, class... Args>
[[nodiscard]] bool RaiseEvent(const TObject* Self, const Handler& Event, Args&&... A) {
  if (!Event) return true;
  const TAlive alive(Self);
  const Handler h = Event;
  h(std::forward<Args>(A)...);
  return !alive.Gone();
}

// Distinct pointers in the order they were added, removed in constant time on average
// wherever they stand: programs free thousands of components that share one owner, one
// parent or one component they watch, in the order they made them or the reverse.  A
// removed entry leaves a hole, which reading by position closes first; a long list keeps
// an index of the places.
template <class T>
class TPointerList {
 public:
  TPointerList() = default;
  TPointerList(const TPointerList&) = delete;
  TPointerList& operator=(const TPointerList&) = delete;

  std::size_t Count() const { return FItems.size() - FHoles; }
  bool Empty() const { return Count() == 0; }
  bool Contains(const T* P) const { return Find(P) != kNone; }
  // The pointers in order.
  const std::vector<T*>& Items() const {
    Close();
    return FItems;
  }
  T* operator[](std::size_t Index) const { return Items()[Index]; }
  // The last pointer (the list is not empty).
  T* Back() const { return FItems.back(); }
  // The position of P, or -1.
  std::ptrdiff_t IndexOf(const T* P) const {
    Close();
    const std::size_t i = Find(P);
    return i == kNone ? -1 : static_cast<std::ptrdiff_t>(i);
  }
  // A null pointer is never in the list: adding one does nothing.
  void Add(T* P) {
    if (!P) return;
    FItems.push_back(P);
    if (FIndex) (*FIndex)[P] = FItems.size() - 1;
    else if (FItems.size() > kIndexFrom) Close(true);
  }
  // Puts P at Index (0 .. Count()).
  void Insert(std::size_t Index, T* P) {
    if (!P) return;
    Close();
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(std::min(Index, FItems.size())), P);
    if (FIndex) Close(true);
  }
  // False when P is not in the list.
  bool Remove(const T* P) {
    const std::size_t i = Find(P);
    if (i == kNone) return false;
    FItems[i] = nullptr;
    ++FHoles;
    if (FIndex) FIndex->erase(P);
    while (!FItems.empty() && !FItems.back()) {
      FItems.pop_back();
      --FHoles;
    }
    if (FHoles > kIndexFrom && 2 * FHoles > FItems.size()) Close();
    return true;
  }
  void Clear() {
    FItems.clear();
    FHoles = 0;
    FIndex.reset();
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t kIndexFrom = 16;
  std::size_t Find(const T* P) const {
    if (!P) return kNone;  // a hole, never an entry
    if (FIndex) {
      const auto it = FIndex->find(P);
      return it == FIndex->end() ? kNone : it->second;
    }
    // Short: from the back, where the latest additions stand.
    for (std::size_t i = FItems.size(); i-- > 0;)
      if (FItems[i] == P) return i;
    return kNone;
  }
  // Closes the holes; Reindex makes the index anew even without holes.
  void Close(bool Reindex = false) const {
    if (FHoles > 0) {
      FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
      FHoles = 0;
      Reindex = true;
    }
    if (!Reindex) return;
    if (FItems.size() <= kIndexFrom) {
      FIndex.reset();
      return;
    }
    if (!FIndex) FIndex = std::make_unique<std::unordered_map<const T*, std::size_t>>();
    FIndex->clear();
    FIndex->reserve(FItems.size());
    for (std::size_t i = 0; i < FItems.size(); ++i) (*FIndex)[FItems[i]] = i;
  }

  mutable std::vector<T*> FItems;  // nullptr: a hole
  mutable std::size_t FHoles = 0;
  mutable std::unique_ptr<std::unordered_map<const T*, std::size_t>> FIndex;
};

class TPersistent : public TObject {
 public:
  // Copies the settings of Source.  The default hands the work to Source->AssignTo and
  // so raises EConvertError when neither class knows the other.
  virtual void Assign(const TPersistent* Source);

 protected:
  // Raises EConvertError "Cannot assign a <source class> to a <target class>".
  virtual void AssignTo(TPersistent* Dest) const;
  [[noreturn]] void AssignError(const TPersistent* Source) const;
  friend class TPersistentAccess;
};

enum class TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
                                 csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance };
using TComponentState = Set<TComponentStateItem>;
enum class TOperation { opInsert, opRemove };
// Horizontal alignment of a text.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A component belongs to its owner, which destroys it.  Create components that have an
// owner with new; deleting one directly is allowed and removes it from its owner.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& NewName);
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t v) { FTag = v; }

  int32_t ComponentCount() const { return static_cast<int32_t>(FComponents.Count()); }
  TComponent* Components(int32_t Index) const;
  int32_t ComponentIndex() const;
  TComponent* FindComponent(std::string_view AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  TComponentState ComponentState() const { return FComponentState; }
  bool IsDesigning() const { return FComponentState.Contains(TComponentStateItem::csDesigning); }
  bool IsLoading() const { return FComponentState.Contains(TComponentStateItem::csLoading); }
  bool IsDestroying() const { return FComponentState.Contains(TComponentStateItem::csDestroying); }
  // Design mode, as a form designer would set it; used by tests.
  void SetDesigning(bool Value, bool SetChildren = true);
  // Form streaming stand-in: BeginLoading marks the component as being loaded;
  // Loaded() finishes its set-up and clears the mark.
  void BeginLoading() { FComponentState.Include(TComponentStateItem::csLoading); }
  virtual void Loaded();

  // Asks to be told (Notification with opRemove) when AComponent is destroyed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

 protected:
  // Called when AComponent is inserted into or removed from the owner, or when a
  // component this one asked FreeNotification of is destroyed.  Drop every pointer to
  // AComponent here.  The default passes the notification to the owned components.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void Destroying() { FComponentState.Include(TComponentStateItem::csDestroying); }

 private:
  void RemoveNotificationLink(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  int32_t FTag = 0;
  TComponentState FComponentState;
  TPointerList<TComponent> FComponents;
  TPointerList<TComponent> FFreeNotifies;
};

// Calls BeginLoading on Root and everything it owns (recursively).
void BeginLoadingAll(TComponent* Root);
// Calls Loaded() on everything Root owns (children before their owner), then on Root:
// the stand-in for form streaming after a form's constructor has set design values.
void LoadedAll(TComponent* Root);

// ---------------------------------------------------------------- streams

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // Reads up to Count bytes; returns the number read (0 at the end).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize) = 0;
  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
  // Read or write exactly Count bytes, raising EReadError / EWriteError otherwise.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source, raising EReadError when it has fewer.  Count 0 copies
  // all of Source, from its start up to where its reads end (a file that shrank or grew
  // since its size was taken, as it is now).  Returns the number of bytes copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t NewSize) override;
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }
  void Clear();
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  void LoadFromFile(const std::string& FileName);
  // Writes the whole content; the target is replaced only when the write succeeded.
  void SaveToFile(const std::string& FileName);

 protected:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

class TStringStream : public TMemoryStream {
 public:
  explicit TStringStream(std::string_view AString = {});
  std::string DataString() const { return std::string(FData.begin(), FData.end()); }
  std::string ReadString(int64_t Count);
  void WriteString(std::string_view s) { WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
};

// File modes; the share flags are accepted and ignored.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

// A buffered file stream.  A file opened with fmCreate is written to a temporary file in
// the same folder and renamed over the target when the stream is committed: by Commit()
// or by the destructor, unless the destructor runs while an exception unwinds, in which
// case the temporary file is removed and the target keeps its old content.  Commit brings
// the file to the disk before the rename, and its folder after it.  Only Commit reports a
// failure to finish the file: the destructor cannot raise, and when the commit it makes
// fails the temporary file is removed and the target keeps its old content unreported.
//
// A file opened with fmOpenRead (a regular file only, see OpenFileForReading) is read
// through a buffer of the stream's own, which seeks inside it and size queries keep:
// readers that look ahead and step back, and ask for the size before every element, read
// it as fast as they read memory, and a step back inside the buffer makes no call to the
// system.  Such a stream answers Size with the size it took last while it reads on below
// it.  It takes the size anew, and drops kept bytes beyond it, once it has come to that
// size or a read has come to the end of the file, when it seeks from the end, and when it
// is moved back before where its last read began.  Moved back to just where its last read
// began (a reader that looked ahead gives back all it read), it reads on from the bytes
// it keeps and takes the size anew when Size is next asked.  Moved back into the bytes
// its last read gave after the first (a reader gives back what it did not use), it keeps
// the size.  So a loop over Position() < Size() ends on a file cut shorter, a stream that
// steps back sees a file that grew, and CopyFrom(Stream, 0) copies the file as it is.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& FileName, uint16_t Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;
  const std::string& FileName() const { return FFileName; }
  // Finishes a created file (flush, to the disk, rename over the target); raises
  // EInOutError on failure, and the target keeps its old content.
  void Commit();
  // Drops a created file: the target keeps its old content.
  void Discard();

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  void Close();
  int64_t ReadOnlyRead(char* Buffer, int64_t Count);
  void ReadOnlySeekTo(int64_t Target);
  // What a move back to Target (before the position) tells of the size kept.
  void NoteStepBack(int64_t Target);
  int64_t ReadOnlyPosition() const { return FFilePos - FReadLen + FReadPos; }
  // The file's size from the system; a stream that only reads keeps it (see above).
  int64_t TakeSize();

  std::string FFileName;
  std::string FTempName;  // set while a created file is pending
  std::string FTarget;    // what a created file replaces: FFileName with its links followed
  std::FILE* FFile = nullptr;
  enum class LastOp { None, Read, Write } FLastOp = LastOp::None;
  // Opened with fmOpenRead: the file is read (unbuffered) into FReadBuf, whose FReadLen
  // bytes end at FFilePos, the file's own position; the stream stands at FReadPos in it.
  bool FReadOnly = false;
  std::unique_ptr<char[]> FReadBuf;
  int64_t FFilePos = 0, FReadPos = 0, FReadLen = 0;
  int64_t FKnownSize = -1;  // the size kept, -1 when it is to be taken anew
  int64_t FReadFrom = 0, FReadEnd = 0;  // where the last read began and ended
  bool FSizeAskedAgain = false;         // Size takes the size anew (the last read was given back)
};

// ---------------------------------------------------------------- string lists

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// What one change did to a list: an item inserted, deleted, replaced or given another
// object at Index, moved from Index to Index2, two items exchanged, the list cleared, or
// anything else (sckAny: a sort, an assignment, a batch of changes).  Before and After
// are the list's change counts around it.
enum class TStringsChangeKind {
  sckAny,
  sckInserted,
  sckDeleted,
  sckPut,
  sckObject,
  sckMoved,
  sckExchanged,
  sckCleared
};
struct TStringsChange {
  TStringsChangeKind Kind = TStringsChangeKind::sckAny;
  int32_t Index = -1, Index2 = -1;
  uint64_t Before = 0, After = 0;
};

// A list of texts.  Every change raises the change notice (see TChangeNotifier) unless an
// update is open: the control that shows a list watches its ChangeWatchers, OnChange is the
// program's.
class TStrings : public TPersistent, public TChangeNotifier {
 public:
  virtual int32_t Count() const = 0;
  virtual std::string Get(int32_t Index) const = 0;
  virtual void Put(int32_t Index, const std::string& S) = 0;
  virtual TObject* GetObject(int32_t Index) const = 0;
  virtual void PutObject(int32_t Index, TObject* AObject) = 0;
  virtual void Insert(int32_t Index, const std::string& S) = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void Clear() = 0;

  std::string Strings(int32_t Index) const { return Get(Index); }
  std::string operator[](int32_t Index) const { return Get(Index); }
  TObject* Objects(int32_t Index) const { return GetObject(Index); }
  virtual int32_t Add(const std::string& S);
  int32_t AddObject(const std::string& S, TObject* AObject);
  void AddStrings(const TStrings& Other);
  virtual int32_t IndexOf(std::string_view S) const;
  int32_t IndexOfObject(const TObject* AObject) const;
  void Exchange(int32_t Index1, int32_t Index2);
  virtual void Move(int32_t CurIndex, int32_t NewIndex);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  // Lines joined with the line break (CR LF when written, any line end when read).
  std::string Text() const;
  void SetText(std::string_view Value);
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);
  char Delimiter = ',';
  char QuoteChar = '"';
  std::string LineBreak = "\r\n";
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view Value);
  // "name=value" access.
  std::string Names(int32_t Index) const;
  std::string ValueFromIndex(int32_t Index) const;
  std::string Values(std::string_view Name) const;
  void SetValues(std::string_view Name, const std::string& Value);
  int32_t IndexOfName(std::string_view Name) const;

  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  void Assign(const TPersistent* Source) override;

  TNotifyEvent OnChanging;

  // The number of changes the list has had, and the last of them.  A control that shows the
  // list item by item and has taken in the changes up to LastChange().Before takes in that
  // one alone when it is the last (After is ChangeCount()) and of a kind it knows; after any
  // other gap it reads the whole list again.
  uint64_t ChangeCount() const { return FChangeCount; }
  const TStringsChange& LastChange() const { return FLastChange; }

 protected:
  // A change of any kind (Changed()) or of a known kind; the notice follows unless an
  // update is open.
  void Changed();
  void Changed(TStringsChangeKind Kind, int32_t Index = -1, int32_t Index2 = -1);
  // Raises OnChanging (unless updates are pending): false when the handler freed the list.
  [[nodiscard]] bool Changing();
  [[noreturn]] void IndexError(int32_t Index) const;
  virtual bool CaseSensitiveCompare() const { return false; }
  int32_t FUpdateCount = 0;

 private:
  void Notify();
  uint64_t FChangeCount = 0;
  TStringsChange FLastChange;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  // Frees the objects of the list when it owns them.
  ~TStringList() override;
  TStringList(const TStringList& o);
  TStringList& operator=(const TStringList& o);

  int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
  std::string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::string& S) override;
  TObject* GetObject(int32_t Index) const override;
  void PutObject(int32_t Index, TObject* AObject) override;
  void Insert(int32_t Index, const std::string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  int32_t Add(const std::string& S) override;
  int32_t IndexOf(std::string_view S) const override;
  void Move(int32_t CurIndex, int32_t NewIndex) override;

  // Binary search in a sorted list; Index receives the match or the insertion point.
  bool Find(std::string_view S, int32_t& Index) const;
  void Sort();
  void CustomSort(const std::function<int(const TStringList&, int32_t, int32_t)>& Compare);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  TDuplicates Duplicates = TDuplicates::dupIgnore;
  // When set, the list frees its objects as they are deleted; a copy made with = never
  // owns the objects it copied.
  bool OwnsObjects = false;

 protected:
  bool CaseSensitiveCompare() const override { return FCaseSensitive; }

 private:
  int Compare(std::string_view a, std::string_view b) const;
  struct Item {
    std::string S;
    TObject* Obj = nullptr;
  };
  std::vector<Item> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
};

// Writes Data to FileName through a temporary file in the same folder and renames it over
// the target, so that a failure never leaves a half-written file.  Raises EInOutError.
void WriteFileAtomically(const std::string& FileName, std::string_view Data);
// Reads a whole file; raises EInOutError with the file name.
std::string ReadWholeFile(const std::string& FileName);
// Opens FileName for reading and returns its descriptor (closed on exec; the caller closes
// it).  Only a regular file, or a link to one, is opened: a folder, a pipe, a socket or a
// device raises EInOutError naming the file, at once, so that no reader waits for a writer
// that never comes or reads on without end.  Every reader that opens a file by name opens
// it here.
int OpenFileForReading(const std::string& FileName);
// The same as a C stream opened "rb" (the caller closes it).
std::FILE* OpenStdioFileForReading(const std::string& FileName);
// Where a writer that replaces FileName puts the new file: FileName with its symbolic
// links followed, each read relative to the folder that holds it, to the file they lead to
// (to where that file would be when it is missing), so that a save through a link changes
// the file the link points to and the link stays a link.  A name that is no link is given
// back as it is.  A link in a folder every user may write to and that has the sticky bit
// (a shared temporary folder) is followed only when it belongs to the process's user or
// to the folder's owner, as the system follows links there.  Raises EInOutError naming
// FileName when the links go round in a circle, and naming the link as well when a link
// is not followed.
std::string SaveTargetOf(const std::string& FileName);
// Creates a new, uniquely named file beside Target (same folder, created exclusively) with
// the permission bits of Target when it exists, and its owner and group where the process
// may set them, else those of a new file; returns its open descriptor and sets TempName,
// or returns -1 with errno set.  The name is a short one of its own (".qyr" and six
// letters), so that it fits beside a target of any name the file system takes.  The
// writers that replace a file by renaming a finished temporary file over it start here,
// with the target SaveTargetOf gives, which the temporary file is renamed over.
int CreateTempFileBeside(const std::string& Target, std::string& TempName);
// Creates the file Name exclusively, with the permission bits, owner and group that
// CreateTempFileBeside gives a new file beside Target; returns its open descriptor, or -1
// with errno set.
int CreateFileLike(const std::string& Target, const std::string& Name);

}  // namespace qyr
QYR_PUBLIC_END
