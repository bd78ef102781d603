// ASC header reader and text-file routines of the file-system unit.
#include "base/QYR_filesys.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"

namespace qyr {

namespace {

// A count as the header writes it: an optional sign and decimal digits, nothing else.
// Refuses negative counts and counts above ascMaxCount.
bool ParseCount(const std::string& token, int32_t& value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) neg = token[i++] == '-';
  if (i >= token.size()) return false;
  int64_t v = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    v = v * 10 + (token[i] - '0');
    if (v > ascMaxCount) return false;
  }
  if (neg && v != 0) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Reads the next token of a text file: characters up to 32 (blanks, tabs, line ends) are
// skipped, then characters above 32 are collected; the one that ends the token stays.
std::string ReadToken(TTextFile& f) {
  int c;
  while ((c = f.Peek()) >= 0 && c <= 32) {
    char ch;
    f.Read(ch);
  }
  std::string t;
  while ((c = f.Peek()) > 32) {
    char ch;
    f.Read(ch);
    t.push_back(ch);
  }
  return t;
}

// Reads the switch line: the first three words must be TRUE or FALSE, the fourth is true
// only when it reads TRUE.  Returns 0 or -3.
int32_t ReadSwitches(std::string line, bool& RowAttribs, bool& ColNames, bool& RowNames, bool& VarTypes) {
  RowAttribs = ColNames = RowNames = VarTypes = false;
  line = StripLTBlanks(UpperCase(line));
  bool* sw[3] = {&RowAttribs, &ColNames, &RowNames};
  for (bool* s : sw) {
    if (line.rfind("TRUE", 0) == 0) {
      *s = true;
      line.erase(0, 4);
    } else if (line.rfind("FALSE", 0) == 0) {
      line.erase(0, 5);
    } else {
      return ascBadSwitches;
    }
    line = StripLeadingChars(' ', line);
  }
  VarTypes = line.rfind("TRUE", 0) == 0;
  return ascOK;
}

// Reads a count from a stream: blanks, tabs, CR and LF are skipped, then an optional sign
// and digits; the byte that ends the number must be a blank, tab, line end or the end of
// the stream.  The rest of the line is read too.
bool ReadStreamCount(TStream* s, int32_t& value) {
  uint8_t b = 0;
  auto get = [&]() { return s->Read(&b, 1) == 1; };
  bool have = get();
  while (have && (b == ' ' || b == '\t' || b == '\r' || b == '\n')) have = get();
  std::string token;
  while (have && b > 32) {
    token.push_back(static_cast<char>(b));
    have = get();
  }
  if (have && b != '\n') {
    bool eos = false;
    ReadLnStream(s, eos, 0);  // the comment behind the number
  }
  return ParseCount(token, value);
}

}  // namespace

// ---------------------------------------------------------------- ASC header

int32_t ReadHeaderOfASC(const std::string& FName, std::string& Title, int32_t& NCols, int32_t& NRows,
                        bool& RowAttribs, bool& ColNames, bool& RowNames, bool& VarTypes) {
  TTextFile f(FName);
  f.Reset();
  std::string title;
  f.ReadLn(title);
  Title = title;
  int32_t r = Title.find('\n') != std::string::npos ? ascBadTitle : ascOK;
  int32_t v = 0;
  if (ParseCount(ReadToken(f), v)) {
    NCols = v;
  } else {
    r = ascBadColumnCount;
  }
  if (!f.Eof()) f.ReadLn();
  if (r == ascOK) {
    if (ParseCount(ReadToken(f), v) && static_cast<int64_t>(v) * NCols <= ascMaxCells) {
      NRows = v;
    } else {
      r = ascBadRowCount;
    }
    if (!f.Eof()) f.ReadLn();
  }
  if (r == ascOK) {
    std::string line;
    if (!f.Eof()) f.ReadLn(line);
    r = ReadSwitches(ReplaceCharInString(line, '\t', ' '), RowAttribs, ColNames, RowNames, VarTypes);
  }
  f.CloseFile();
  return r;
}

int32_t ReadHeaderOfASC(TStream* InStream, std::string& Title, int32_t& NCols, int32_t& NRows, bool& RowAttribs,
                        bool& ColNames, bool& RowNames, bool& VarTypes) {
  if (!InStream) throw EQYRFileSysError("ReadHeaderOfASC: no stream given");
  bool eos = false;
  Title = ReadLnStream(InStream, eos, 0);
  int32_t r = Title.find('\n') != std::string::npos ? ascBadTitle : ascOK;
  int32_t v = 0;
  if (ReadStreamCount(InStream, v)) {
    NCols = v;
  } else {
    r = ascBadColumnCount;
  }
  if (r == ascOK) {
    if (ReadStreamCount(InStream, v) && static_cast<int64_t>(v) * NCols <= ascMaxCells) {
      NRows = v;
    } else {
      r = ascBadRowCount;
    }
  }
  if (r == ascOK) {
    // Tabs are not blanks here: the switch words must be separated by blanks.
    r = ReadSwitches(ReadLnStream(InStream, eos, 0), RowAttribs, ColNames, RowNames, VarTypes);
  }
  return r;
}

// ---------------------------------------------------------------- text files

TTextfileType CheckTextFileType(const std::string& FName) {
  uint8_t b[4] = {0, 0, 0, 0};
  {
    TFileStream fs(FName, fmOpenRead | fmShareDenyNone);
    fs.Read(b, 4);
  }
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return TTextfileType::tftUTF8;
  if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) return TTextfileType::tftUnicode4_le;
  if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return TTextfileType::tftUnicode4_be;
  if (b[0] == 0xFF && b[1] == 0xFE) return TTextfileType::tftUnicode_le;
  if (b[0] == 0xFE && b[1] == 0xFF) return TTextfileType::tftUnicode_be;
  if (b[0] == '{' && b[1] == '\\' && b[2] == 'r') return TTextfileType::tftRTF;
  return TTextfileType::tftUnknown;
}

namespace {

[[noreturn]] void AppendFailed(const std::string& What, const std::string& FileName, int Error) {
  throw EInOutError(What + " \"" + FileName + "\". " + std::strerror(Error));
}

// Where the bytes of one append went: runs of the file, in the order written.  Another
// program may append between two writes of a long text.
using TWrittenRuns = std::vector<std::pair<off_t, off_t>>;  // [from, to)

// Writes Text at the end of the file, noting where each write put its bytes: 0 when every
// byte was written, else the error.
int AppendNoting(int Fd, const std::string& Text, TWrittenRuns& Runs) {
  const char* b = Text.data();
  std::size_t left = Text.size();
  while (left > 0) {
    const ssize_t n = ::write(Fd, b, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? EIO : errno;
    // A write in append mode leaves the descriptor at the end of its own bytes.
    const off_t end = ::lseek(Fd, 0, SEEK_CUR);
    if (end >= n) Runs.emplace_back(end - n, end);
    b += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Takes back the runs this append wrote, from the last, while each is still the end of the
// file: bytes another program appended after them are never cut, nor what lies below them.
void TakeBack(int Fd, TWrittenRuns& Runs) {
  while (!Runs.empty()) {
    struct stat st {};
    if (::fstat(Fd, &st) != 0 || st.st_size != Runs.back().second) return;
    if (::ftruncate(Fd, Runs.back().first) != 0) return;
    Runs.pop_back();
  }
}

// Appends Text to the file.  The file is created only when it does not exist; any other
// failure to open it raises, and a failure to write or close it takes back what this call
// appended while that is still the end of the file (a file it created is removed when
// nothing else was written to it), so that the file is left as it was.
void AppendText(const std::string& FileName, const std::string& Text) {
  int fd = -1;
  bool created = false;
  // Open, or create when absent; another program may create or remove it in between.
  for (int attempt = 0; fd < 0; ++attempt) {
    fd = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) break;
    if (errno != ENOENT) AppendFailed("Cannot open file", FileName, errno);
    // A link to a file that does not exist yet is followed when asked again.
    const int excl = attempt < 3 ? O_EXCL : 0;
    fd = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | excl | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = excl != 0;
      break;
    }
    if (errno != EEXIST) AppendFailed("Cannot create file", FileName, errno);
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  TWrittenRuns runs;
  int e = AppendNoting(fd, Text, runs);
  if (e != 0 && regular) TakeBack(fd, runs);
  if (::close(fd) != 0 && e == 0) {
    e = errno;
    // The descriptor is gone: the file is opened again, and only when the name still
    // leads to the same file is anything taken back.
    const int again = regular ? ::open(FileName.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    struct stat now {};
    if (again >= 0 && ::fstat(again, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      TakeBack(again, runs);
    if (again >= 0) ::close(again);
  }
  if (e == 0) return;
  if (created && runs.empty()) {
    // Removed only while it is the file this call made and still empty.
    struct stat now {};
    if (::stat(FileName.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
        now.st_size == 0)
      ::unlink(FileName.c_str());
  }
  AppendFailed("Cannot write file", FileName, e);
}

}  // namespace

void AppendToTextFile(const std::string& FileName, const std::string& Line) { AppendText(FileName, Line + "\r\n"); }

void AppendToTextFile(const std::string& FileName, const TStrings& List) {
  std::string text;
  for (int32_t i = 0; i < List.Count(); ++i) text += List.Get(i) + "\r\n";
  AppendText(FileName, text);
}

int32_t CountLinesInTextFile(TTextFile& F) {
  F.Reset();
  int32_t n = 0;
  while (!F.Eof()) {
    F.ReadLn();
    ++n;
  }
  F.Reset();
  return n;
}

int32_t CountLinesInTextFile(const std::string& FName) {
  TTextFile f(FName);
  int32_t n = CountLinesInTextFile(f);
  f.CloseFile();
  return n;
}

std::string ReadNextWordInTextFile(TTextFile& F) {
  int c;
  char ch;
  while ((c = F.Peek()) >= 0 && c <= 32) F.Read(ch);
  std::string w;
  while ((c = F.Peek()) >= 0) {
    F.Read(ch);
    if (c <= 32) break;  // the character that ends the word is consumed
    w.push_back(ch);
  }
  return DecodeLegacyText(w);
}

int32_t DetectStringInFile(const std::string& FName, const std::string& SearchStr, bool IgnoreCase,
                           int32_t MaxChars) {
  const std::string want = IgnoreCase ? LowerCase(SearchStr) : SearchStr;
  TTextFile f(FName);
  f.Reset();
  int32_t count = 0;
  bool found = false;
  std::string line;
  while (!f.Eof() && !found && count < MaxChars) {
    f.ReadLn(line);
    if (IgnoreCase) line = LowerCase(line);
    const int32_t p = want.empty() ? 0 : Pos(want, line);
    if (p > 0) {
      count += p;
      found = count <= MaxChars;
    } else {
      count += static_cast<int32_t>(line.size());
    }
  }
  f.CloseFile();
  return found ? count : 0;
}

int32_t FindFirstMatchInTextFile(const std::string& FName, const std::string& SearchStr, bool IgnoreCase,
                                 std::string& Line) {
  Line.clear();
  const std::string want = IgnoreCase ? AnsiLowerCase(SearchStr) : SearchStr;
  TTextFile f(FName);
  f.Reset();
  std::string line;
  int32_t result = 0;
  while (!want.empty() && !f.Eof()) {
    f.ReadLn(line);
    const int32_t p = Pos(want, IgnoreCase ? AnsiLowerCase(line) : line);
    if (p > 0) {
      Line = line;
      result = p;
      break;
    }
  }
  f.CloseFile();
  return result;
}

}  // namespace qyr
