// Disk faults for the tests.  While a TDiskFaults lives, the calls that change files inside
// its folder are counted: opening a file for writing, write, fsync and fdatasync, close,
// rename and link (on a folder as well: fsync of the folder, a rename into it).  The call
// of a chosen number fails with a chosen error, as a full disk, a failing device or a
// refused rename makes it fail, or writes only part of its bytes.  The calls are caught in
// the test program itself, whose definitions come before the C library's for every
// library it loads, so the code under test runs unchanged.  Calls the C library makes
// inside itself (the writes of a buffered C stream) are not seen.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qyrtest {

struct TDiskCall {
  std::string What;  // "open", "write", "fsync", "close", "rename", "link"
  std::string Path;  // the file or folder; for rename and link the new name
  std::string Text() const { return What + " " + Path; }
};

class TDiskFaults {
 public:
  // Counts the calls on Folder and on what lies inside it (an absolute path).
  explicit TDiskFaults(const std::string& Folder);
  ~TDiskFaults();
  TDiskFaults(const TDiskFaults&) = delete;
  TDiskFaults& operator=(const TDiskFaults&) = delete;

  // The call of number N (from 1, counted from the start) fails with Error and does
  // nothing (a close still releases its descriptor).  May be given for several calls.
  void FailCall(int N, int Error);
  // Every call of one kind ("link", ...) fails with Error, as on a file system that does
  // not have it.
  void FailEvery(const std::string& What, int Error);
  // The call of number N, a write, writes only half its bytes (at least one).
  void ShortenCall(int N);
  // Action runs just before the call of number N (as another program would act between
  // two calls); the calls it makes itself are not counted and do not fail.
  void BeforeCall(int N, std::function<void()> Action);
  // Every call counted so far.
  const std::vector<TDiskCall>& Calls() const;
  // Whether a call chosen by its number to fail or be shortened has come.
  bool Failed() const;

  struct TState;

 private:
  TState* FState;
};

}  // namespace qyrtest
