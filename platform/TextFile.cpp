/*
 * Reads and writes text files in the manner of a Pascal Text file. AssignFile names the file, and
 * one of Reset, Rewrite or Append must open it before any Read or Write, which CheckOpen enforces
 * through the shared FFile and FWriting. Reading goes through a 64 KiB buffer that Fill refills
 * and that Peek, the Seek functions and Read scan. Rewrite writes to a temporary file beside the
 * save target, and CloseFile flushes it, syncs it to disk, renames it over the target and syncs
 * the folder; Append writes to the file itself. Failures raise EInOutError with the file name and
 * the errno reason.
 */
#include "platform/TextFile.h"

#include "platform/Classes.h"
#include "platform/NumberText.h"
#include "platform/internal/FolderSync.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>

#include <unistd.h>

namespace qyr {

namespace {
constexpr std::size_t kBufSize = 1 << 16;
}

TTextFile::~TTextFile() {
  if (!FFile) return;
  // During unwinding, a file opened by Rewrite is dropped and its target keeps its old bytes.
  // Otherwise CloseFile commits the file, and its errors are swallowed.
  if (FWriting && !FTempName.empty() && std::uncaught_exceptions() > 0) {
    // Unwinding: leave the target as it was.
    std::fclose(FFile);
    FFile = nullptr;
    ::unlink(FTempName.c_str());
    return;
  }
  try {
    CloseFile();
  } catch (...) {  // a destructor cannot report a failed close; CloseFile reports it when called
  }
}

void TTextFile::Fail(const std::string& what) const {
  // errno is captured before building the message. A zero errno leaves out the reason, which is
  // why some callers clear it first.
  int e = errno;
  throw EInOutError(what + " \"" + FFileName + "\"" + (e ? std::string(". ") + std::strerror(e) : std::string()));
}

void TTextFile::AssignFile(const std::string& FileName) {
  if (FFile) CloseFile();
  FFileName = FileName;
}

void TTextFile::CheckOpen(bool forWriting) const {
  // Clears errno so that the open-state errors below carry no stale system reason.
  errno = 0;
  if (!FFile) Fail("File not open:");
  if (forWriting != FWriting) Fail(forWriting ? "File not open for output:" : "File not open for input:");
}

void TTextFile::Reset() {
  if (FFile) CloseFile();
  FFile = OpenStdioFileForReading(FFileName);
  FWriting = false;
  FBuf.resize(kBufSize);
  // Discards any buffered bytes from an earlier opening.
  FPos = FLen = 0;
}

void TTextFile::Rewrite() {
  if (FFile) CloseFile();
  std::string name;
  FTarget = SaveTargetOf(FFileName);
  int fd = CreateTempFileBeside(FTarget, name);
  if (fd < 0) Fail("Cannot create file");
  FFile = fdopen(fd, "wb");
  if (!FFile) {
    // Keeps fdopen's errno across close and unlink so that Fail reports the real cause, and
    // removes the temporary file that would otherwise be left behind.
    int e = errno;
    ::close(fd);
    ::unlink(name.c_str());
    errno = e;
    Fail("Cannot create file");
  }
  FTempName = name;
  FWriting = true;
}

void TTextFile::Append() {
  if (FFile) CloseFile();
  FFile = std::fopen(FFileName.c_str(), "ab");
  if (!FFile) Fail("Cannot open file");
  FWriting = true;
  FTempName.clear();
}

void TTextFile::CloseFile() {
  if (!FFile) return;
  std::FILE* f = FFile;
  FFile = nullptr;
  // A file that replaces its target reaches the disk before the rename, so that the
  // target is never left holding a file whose bytes are not there yet.
  int e = 0;
  // Falls back to EIO when a failing call left errno at 0, so a failure is never reported without
  // a reason.
  const auto failed = [] { return errno != 0 ? errno : EIO; };
  if (FWriting && std::fflush(f) != 0) e = failed();
  // Only a Rewrite file (one with a temporary name) is synced to disk; Append is flushed but not
  // synced.
  if (e == 0 && !FTempName.empty() && ::fsync(fileno(f)) != 0) e = failed();
  // fclose runs even after an earlier failure so that the handle is released, but the first error
  // is the one reported.
  if (std::fclose(f) != 0 && e == 0) e = failed();
  const bool ok = e == 0;
  if (!ok) {
    if (!FTempName.empty()) ::unlink(FTempName.c_str());
    FTempName.clear();
    errno = e;
    Fail("Cannot write file");
  }
  if (!FTempName.empty()) {
    std::string tmp = FTempName;
    FTempName.clear();
    // The rename replaces the target in one step, and a failed rename removes the temporary file
    // and leaves the target untouched.
    if (std::rename(tmp.c_str(), FTarget.c_str()) != 0) {
      int e2 = errno;
      ::unlink(tmp.c_str());
      errno = e2;
      Fail("Cannot write file");
    }
    detail::SyncFolderOf(FTarget);
  }
}

bool TTextFile::Fill() {
  if (FPos < FLen) return true;
  // Refills only once every buffered byte is consumed. A short read with no error simply means end
  // of file.
  FLen = std::fread(FBuf.data(), 1, FBuf.size(), FFile);
  FPos = 0;
  if (FLen == 0 && std::ferror(FFile)) Fail("Cannot read file");
  return FLen > 0;
}

int TTextFile::Peek() {
  CheckOpen(false);
  if (!Fill()) return -1;
  return static_cast<unsigned char>(FBuf[FPos]);
}

bool TTextFile::Eof() {
  CheckOpen(false);
  return !Fill();
}

std::string_view TTextFile::Buffered() {
  CheckOpen(false);
  if (!Fill()) return {};
  return std::string_view(FBuf.data() + FPos, FLen - FPos);
}

// Clamped so that consuming more than is buffered stops at the buffer's end.
void TTextFile::Consume(std::size_t n) { FPos = std::min(FLen, FPos + n); }

int64_t TTextFile::Position() const {
  if (!FFile || FWriting) return -1;
  const off_t end = ftello(FFile);  // the end of what the buffer holds
  if (end < 0) return -1;
  // ftello stands after the whole buffered block, so the unread bytes are subtracted: after one
  // 65536-byte fill with 10 bytes consumed, this gives 65536 - 65526 = 10.
  return static_cast<int64_t>(end) - static_cast<int64_t>(FLen - FPos);
}

bool TTextFile::Eoln() {
  int c = Peek();
  return c < 0 || c == '\r' || c == '\n';
}

bool TTextFile::SeekEof() {
  for (;;) {
    int c = Peek();
    if (c < 0) return true;
    // Skips every byte <= ' ', line ends included, whereas SeekEoln stops at a line end.
    if (c > ' ') return false;
    ++FPos;
  }
}

bool TTextFile::SeekEoln() {
  for (;;) {
    int c = Peek();
    if (c < 0 || c == '\r' || c == '\n') return true;
    if (c > ' ') return false;
    ++FPos;
  }
}

void TTextFile::Read(std::string& s) {
  CheckOpen(false);
  std::string raw;
  // Collects bytes up to the line end across refills and leaves the CR or LF unread for ReadLn.
  // The whole line is decoded at once, so a UTF-8 character split between buffers stays whole.
  while (Fill()) {
    char* b = FBuf.data() + FPos;
    std::size_t avail = FLen - FPos;
    std::size_t k = 0;
    while (k < avail && b[k] != '\r' && b[k] != '\n') ++k;
    raw.append(b, k);
    FPos += k;
    if (k < avail) break;
  }
  s = DecodeLegacyText(raw);
}

void TTextFile::ReadLn(std::string& Line) {
  Read(Line);
  // Skip one line end: CR LF, LF or CR.
  int c = Peek();
  // CR LF counts as one line end, and a CR alone also ends the line.
  if (c == '\r') {
    ++FPos;
    if (Peek() == '\n') ++FPos;
  } else if (c == '\n') {
    ++FPos;
  }
}

void TTextFile::ReadLn() {
  std::string dummy;
  ReadLn(dummy);
}

void TTextFile::Read(char& c) {
  int v = Peek();
  // At end of file, c becomes 26 and nothing is consumed.
  if (v < 0) {
    c = 26;
    return;
  }
  c = static_cast<char>(v);
  ++FPos;
}

std::string TTextFile::ReadToken() {
  // Skips blanks and line ends, then takes bytes up to the next one <= ' '.
  SeekEof();
  std::string t;
  for (;;) {
    int c = Peek();
    if (c < 0 || c <= ' ') break;
    t += static_cast<char>(c);
    ++FPos;
  }
  return t;
}

void TTextFile::Read(double& v) {
  CheckOpen(false);
  std::string t = ReadToken();
  // An empty token, which occurs at end of file, yields 0 without an error.
  if (t.empty()) {
    v = 0;
    return;
  }
  // Independent of the C locale, which a GUI application may change.
  if (!TryStrToFloat(t, v)) {
    errno = 0;
    Fail("Invalid numeric input \"" + t + "\" in file");
  }
}

void TTextFile::Read(int32_t& v) {
  CheckOpen(false);
  std::string t = ReadToken();
  if (t.empty()) {
    v = 0;
    return;
  }
  if (!TryStrToInt(t, v)) {
    errno = 0;
    Fail("Invalid numeric input \"" + t + "\" in file");
  }
}

void TTextFile::Write(std::string_view s) {
  CheckOpen(true);
  // A short write raises; an empty text makes no call.
  if (!s.empty() && std::fwrite(s.data(), 1, s.size(), FFile) != s.size()) Fail("Cannot write file");
}

void TTextFile::WriteLn(std::string_view s) {
  Write(s);
  Write(LineBreak);
}

}  // namespace qyr
