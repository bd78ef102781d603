// The calls of tests/support/disk_faults.h, caught in the test program.  Linked into a test
// program only when a test there uses TDiskFaults: the test library's object is taken
// into the link for that class, and its C functions with it.

// The C library's checked inline forms of these calls would stand in the way of the
// definitions below.
#undef _FORTIFY_SOURCE
#include "tests/support/disk_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

namespace qyrtest {

// Shared by the intercepted calls and the TDiskFaults methods; every field is read and changed
// only under gLock. Calls grows by one entry per counted call, and its size is the call number
// that FailAt, ShortAt and Before are keyed by. Failed is set only by a numbered fault or
// shortening, never by FailEvery.
struct TDiskFaults::TState {
  std::string Folder;
  std::vector<TDiskCall> Calls;
  std::map<int, int> FailAt;            // call number -> error
  std::map<std::string, int> FailEvery;  // kind -> error
  // Zero means no call is shortened, since call numbers start at 1.
  int ShortAt = 0;
  std::map<int, std::function<void()>> Before;  // call number -> action
  bool Failed = false;
};

namespace {

std::mutex gLock;
TDiskFaults::TState* gState = nullptr;  // under gLock
// Lets each intercepted call return at once, without taking gLock, while no TDiskFaults exists.
std::atomic<bool> gWatching{false};     // a first look without the lock
// Also set while a Before action runs, so the action's own file calls bypass Judge instead of
// being counted or failed, and do not try to take gLock again.
thread_local bool gInside = false;  // a call made while one is being judged is not counted

// RTLD_NEXT finds the next definition after this program's, here the C library's, so the wrappers
// below can forward to the real call.
template <class Fn>
Fn Real(const char* Name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, Name));
}

// The descriptor's file name is read from its /proc link. An empty string (unreadable link) never
// lies inside a folder, so such calls run uncounted.
std::string PathOfDescriptor(int Fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Relative names are joined to the current folder so they compare with the absolute folder. A null
// path gives an empty string.
std::string Absolute(const char* Path) {
  if (!Path) return {};
  if (Path[0] == '/') return Path;
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + Path : std::string(Path);
}

// Path must equal Folder or continue it with a slash: for Folder "/a/b", "/a/b/c" is inside,
// "/a/bc" is not.
bool Inside(const std::string& Folder, const std::string& Path) {
  return Path == Folder || (Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 &&
                            Path[Folder.size()] == '/');
}

enum class TVerdict { Run, Fail, Shorten };

// Counts a call on Path (when it lies in the folder) and tells what to do with it.
TVerdict Judge(const char* What, const std::string& Path, int& Error) {
  std::lock_guard<std::mutex> lock(gLock);
  TDiskFaults::TState* s = gState;
  if (!s || !Inside(s->Folder, Path)) return TVerdict::Run;
  s->Calls.push_back({What, Path});
  const int n = static_cast<int>(s->Calls.size());
  // The action runs before the verdict is chosen, with gLock held.
  if (const auto it = s->Before.find(n); it != s->Before.end()) it->second();
  // Numbered faults are checked first: a call both numbered and of a FailEvery kind reports the
  // numbered error and sets Failed.
  if (const auto it = s->FailAt.find(n); it != s->FailAt.end()) {
    s->Failed = true;
    Error = it->second;
    return TVerdict::Fail;
  }
  if (const auto it = s->FailEvery.find(What); it != s->FailEvery.end()) {
    Error = it->second;
    return TVerdict::Fail;
  }
  if (n == s->ShortAt) {
    s->Failed = true;
    return TVerdict::Shorten;
  }
  return TVerdict::Run;
}

bool Watching() { return gWatching.load(std::memory_order_acquire); }

// Judges a call on the file of a descriptor.
TVerdict JudgeDescriptor(const char* What, int Fd, int& Error) {
  if (gInside || !Watching()) return TVerdict::Run;
  gInside = true;
  const TVerdict v = Judge(What, PathOfDescriptor(Fd), Error);
  gInside = false;
  return v;
}

TVerdict JudgePath(const char* What, const char* Path, int& Error) {
  if (gInside || !Watching()) return TVerdict::Run;
  gInside = true;
  const TVerdict v = Judge(What, Absolute(Path), Error);
  gInside = false;
  return v;
}

// Any of these flags makes an opening count as one for writing; read-only openings are never
// judged.
bool Writes(int Flags) { return (Flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

}  // namespace

TDiskFaults::TDiskFaults(const std::string& Folder) : FState(new TState) {
  FState->Folder = Folder;
  while (FState->Folder.size() > 1 && FState->Folder.back() == '/') FState->Folder.pop_back();
  std::lock_guard<std::mutex> lock(gLock);
  gState = FState;
  gWatching = true;
}

TDiskFaults::~TDiskFaults() {
  {
    std::lock_guard<std::mutex> lock(gLock);
    gState = nullptr;
    gWatching = false;
  }
  // FState is deleted only after gState is cleared under the lock, so no intercepted call can
  // reach it afterwards.
  delete FState;
}

void TDiskFaults::FailCall(int N, int Error) {
  std::lock_guard<std::mutex> lock(gLock);
  FState->FailAt[N] = Error;
}

void TDiskFaults::FailEvery(const std::string& What, int Error) {
  std::lock_guard<std::mutex> lock(gLock);
  FState->FailEvery[What] = Error;
}

void TDiskFaults::ShortenCall(int N) {
  std::lock_guard<std::mutex> lock(gLock);
  FState->ShortAt = N;
}

void TDiskFaults::BeforeCall(int N, std::function<void()> Action) {
  std::lock_guard<std::mutex> lock(gLock);
  FState->Before[N] = std::move(Action);
}

const std::vector<TDiskCall>& TDiskFaults::Calls() const { return FState->Calls; }

bool TDiskFaults::Failed() const {
  std::lock_guard<std::mutex> lock(gLock);
  return FState->Failed;
}

}  // namespace qyrtest

using qyrtest::TVerdict;

namespace {

using TOpen = int (*)(const char*, int, ...);
using TOpenAt = int (*)(int, const char*, int, ...);

// The mode argument is present only with O_CREAT or O_TMPFILE. O_TMPFILE includes the O_DIRECTORY
// bit, so all its bits are compared. The mode is read as int because variadic arguments are
// promoted.
mode_t ModeOf(int Flags, va_list& Args) {
  return (Flags & O_CREAT) || (Flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(Args, int)) : 0;
}

// Whether an opening for writing is to fail (errno set).  Names relative to another
// folder than the current one are not judged.
bool OpeningFails(int Dir, const char* Path, int Flags) {
  // Absolute resolves names against the current folder, so a relative name under another
  // descriptor cannot be placed and is left unjudged.
  if (!qyrtest::Writes(Flags) || (Dir != AT_FDCWD && Path && Path[0] != '/')) return false;
  int e = 0;
  if (qyrtest::JudgePath("open", Path, e) != TVerdict::Fail) return false;
  errno = e;
  return true;
}

}  // namespace

extern "C" {

int open(const char* Path, int Flags, ...) {
  // Resolved once, on the first call, by the function-local static.
  static const auto real = qyrtest::Real<TOpen>("open");
  va_list a;
  va_start(a, Flags);
  const mode_t m = ModeOf(Flags, a);
  va_end(a);
  return OpeningFails(AT_FDCWD, Path, Flags) ? -1 : real(Path, Flags, m);
}

int open64(const char* Path, int Flags, ...) {
  static const auto real = qyrtest::Real<TOpen>("open64");
  va_list a;
  va_start(a, Flags);
  const mode_t m = ModeOf(Flags, a);
  va_end(a);
  return OpeningFails(AT_FDCWD, Path, Flags) ? -1 : real(Path, Flags, m);
}

int openat(int Dir, const char* Path, int Flags, ...) {
  static const auto real = qyrtest::Real<TOpenAt>("openat");
  va_list a;
  va_start(a, Flags);
  const mode_t m = ModeOf(Flags, a);
  va_end(a);
  return OpeningFails(Dir, Path, Flags) ? -1 : real(Dir, Path, Flags, m);
}

int openat64(int Dir, const char* Path, int Flags, ...) {
  static const auto real = qyrtest::Real<TOpenAt>("openat64");
  va_list a;
  va_start(a, Flags);
  const mode_t m = ModeOf(Flags, a);
  va_end(a);
  return OpeningFails(Dir, Path, Flags) ? -1 : real(Dir, Path, Flags, m);
}

ssize_t write(int Fd, const void* Buffer, size_t Count) {
  static const auto real = qyrtest::Real<ssize_t (*)(int, const void*, size_t)>("write");
  int e = 0;
  switch (qyrtest::JudgeDescriptor("write", Fd, e)) {
    case TVerdict::Fail:
      errno = e;
      return -1;
    case TVerdict::Shorten:
      // Half the bytes, rounded down: a write of 10 bytes writes 5, one of 1 byte still writes 1.
      return real(Fd, Buffer, Count > 1 ? Count / 2 : Count);
    case TVerdict::Run:
      break;
  }
  return real(Fd, Buffer, Count);
}

int fsync(int Fd) {
  static const auto real = qyrtest::Real<int (*)(int)>("fsync");
  int e = 0;
  if (qyrtest::JudgeDescriptor("fsync", Fd, e) == TVerdict::Fail) {
    errno = e;
    return -1;
  }
  return real(Fd);
}

int fdatasync(int Fd) {
  static const auto real = qyrtest::Real<int (*)(int)>("fdatasync");
  int e = 0;
  // fdatasync is counted under the kind "fsync", so FailEvery("fsync") fails both calls.
  if (qyrtest::JudgeDescriptor("fsync", Fd, e) == TVerdict::Fail) {
    errno = e;
    return -1;
  }
  return real(Fd);
}

int close(int Fd) {
  static const auto real = qyrtest::Real<int (*)(int)>("close");
  int e = 0;
  // The verdict is taken before the real close, because the descriptor's path can be read only
  // while it is open. The real close then runs in every case, so a failed close still releases the
  // descriptor.
  const TVerdict v = qyrtest::JudgeDescriptor("close", Fd, e);
  const int r = real(Fd);
  if (v == TVerdict::Fail) {
    errno = e;
    return -1;
  }
  return r;
}

int rename(const char* From, const char* To) __THROW {
  static const auto real = qyrtest::Real<int (*)(const char*, const char*)>("rename");
  int e = 0;
  // Only the new name is judged, so a rename into the folder is counted and one out of it is not.
  if (qyrtest::JudgePath("rename", To, e) == TVerdict::Fail) {
    errno = e;
    return -1;
  }
  return real(From, To);
}

int link(const char* From, const char* To) __THROW {
  static const auto real = qyrtest::Real<int (*)(const char*, const char*)>("link");
  int e = 0;
  if (qyrtest::JudgePath("link", To, e) == TVerdict::Fail) {
    errno = e;
    return -1;
  }
  return real(From, To);
}

}  // extern "C"
