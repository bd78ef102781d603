// A Pascal-like text file for the routines that pass an open text file around.
// Reading accepts CR LF, LF and CR line ends and decodes lines that are not valid UTF-8
// as Windows-1252; writing uses CR LF unless told otherwise.  A file opened with Rewrite
// is written to a temporary file beside the target, brought to the disk and renamed over
// it by CloseFile (the folder is then brought to the disk as well), so a failure never
// leaves a half-written file.  All errors raise EInOutError with the name.
//
// Only CloseFile reports a failure to finish the file.  A file still open when it is
// destroyed is closed by the destructor, which cannot raise: a file opened with Rewrite
// is then put in place when its last bytes reach the disk and otherwise dropped (the
// target keeps its old content, and so it does when the destructor runs while an
// exception unwinds), and a failure of a file opened with Append goes unreported.  Call
// CloseFile to learn of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Export.h"
#include "platform/SysUtils.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TTextFile {
 public:
  TTextFile() = default;
  explicit TTextFile(const std::string& FileName) { AssignFile(FileName); }
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  void AssignFile(const std::string& FileName);
  const std::string& FileName() const { return FFileName; }
  void Reset();    // open for reading
  void Rewrite();  // create or replace, for writing
  void Append();   // open for writing at the end
  void CloseFile();
  bool IsOpen() const { return FFile != nullptr; }
  bool IsOpenForReading() const { return FFile != nullptr && !FWriting; }
  bool IsOpenForWriting() const { return FFile != nullptr && FWriting; }

  // Reading.
  bool Eof();
  bool Eoln();        // at a line end or at the end of the file
  bool SeekEof();     // skips blanks and line ends, then Eof
  bool SeekEoln();    // skips blanks, then Eoln
  // Reads up to the next line end and skips it.
  void ReadLn(std::string& Line);
  void ReadLn();
  std::string ReadLine() { std::string s; ReadLn(s); return s; }
  // Reads one byte; at the end of the file gives ^Z (26) as Pascal does.
  void Read(char& c);
  // Reads the rest of the current line without skipping its end.
  void Read(std::string& s);
  // Reads a number after skipping blanks and line ends; raises EInOutError when the
  // text there is not a number.
  void Read(double& v);
  void Read(int32_t& v);
  // The byte that Read(char) would give next, without consuming it; -1 at the end.
  int Peek();
  // The bytes already read from the file and not yet consumed (refilled when none are
  // left; empty at the end), for readers that scan many bytes at once; Consume(n) then
  // takes n of them (at most the size of that view).
  std::string_view Buffered();
  void Consume(std::size_t n);
  // The offset from the start of the file of the byte Read(char) would give next; -1
  // when the file is not open for reading or its position cannot be told (a pipe).
  int64_t Position() const;

  // Writing.
  void Write(std::string_view s);
  void Write(char c) { Write(std::string_view(&c, 1)); }
  void WriteLn(std::string_view s = {});
  std::string LineBreak = "\r\n";

 private:
  void CheckOpen(bool forWriting) const;
  [[noreturn]] void Fail(const std::string& what) const;
  bool Fill();  // refills the read buffer; false at the end
  std::string ReadToken();

  std::string FFileName;
  std::string FTempName;
  std::string FTarget;  // what Rewrite's file replaces: the file name with its links followed
  std::FILE* FFile = nullptr;
  bool FWriting = false;
  std::vector<char> FBuf;
  std::size_t FPos = 0;
  std::size_t FLen = 0;
};

}  // namespace qyr
QYR_PUBLIC_END
