// File and directory utilities: names and paths, copying with progress and abort,
// deleting, folder tests, mount points, searches, system folders, file-type programs
// and pronounceable passwords.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/QYR_filesys.h"
#include "platform/Desktop.h"

extern char** environ;

namespace qyr {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- helpers

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Position just behind the last separator (0 when there is none).
std::size_t NameStart(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsSep(path[i - 1])) return i;
  return 0;
}

std::string WithTrailingSep(const std::string& dir) {
  if (dir.empty() || IsSep(dir.back())) return dir;
  return dir + "/";
}

// The folder without trailing separators ("/" stays "/").
std::string WithoutTrailingSep(std::string dir) {
  while (dir.size() > 1 && IsSep(dir.back())) dir.pop_back();
  return dir;
}

std::string ErrnoText(int err) { return std::strerror(err); }

char FoldAZ(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard comparison ("*" any run, "?" one byte) ignoring the case of A-Z; "*.*"
// stands for every name, as masks written for DOS expect.
bool MaskMatches(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || FoldAZ(mask[m]) == FoldAZ(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// A mask split into the folder to list (with its separator as written, possibly empty)
// and the name pattern.
struct TMask {
  std::string Prefix;   // folder part as written, ending with a separator, or empty
  std::string Dir;      // folder to list ("." for an empty prefix)
  std::string Pattern;  // name mask ("*" when empty)
};

TMask SplitMask(const std::string& FileMask) {
  TMask m;
  std::size_t ns = NameStart(FileMask);
  m.Prefix = FileMask.substr(0, ns);
  m.Pattern = FileMask.substr(ns);
  if (m.Pattern.empty()) m.Pattern = "*";
  m.Dir = m.Prefix.empty() ? "." : WithoutTrailingSep(m.Prefix);
  return m;
}

struct TEntry {
  std::string Name;
  bool IsLink = false;
  bool IsDir = false;     // a real folder (not a link to one)
  bool LinksToDir = false;
};

// The entries of a folder in listing order, without "." and ".."; empty when the folder
// cannot be read.
std::vector<TEntry> ListDir(const std::string& dir) {
  std::vector<TEntry> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    TEntry t;
    t.Name = name;
    std::string full = WithTrailingSep(dir) + name;
    struct stat st {};
    if (lstat(full.c_str(), &st) == 0) {
      t.IsLink = S_ISLNK(st.st_mode);
      t.IsDir = S_ISDIR(st.st_mode);
      if (t.IsLink) {
        struct stat target {};
        t.LinksToDir = stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
      }
    }
    out.push_back(std::move(t));
  }
  closedir(d);
  return out;
}

std::string RandomHex(int digits) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < digits; ++i) s += hex[SystemRandom(16)];
  return s;
}

// ---------------------------------------------------------------- copying

std::atomic<bool> gAbortCopy{false};

// State of the running tree copy, for the adapter that forwards the progress of the
// single files.
struct TTreeCopyState {
  TTreeCopyFeedBack FeedBack = nullptr;
  std::string CurrentDest;
  int32_t FileCount = 0;
  int64_t LastBytes = 0;
  int64_t LastSize = 0;
} gTree;

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Reads up to n bytes (fewer only at the end of the file); -1 on error.
ssize_t ReadBlock(int fd, char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// The copy of one file shared by FileCopyFeedBk and CopyFileTree (which leaves the abort
// flag alone).  ThroughLink: a link as the target passes the copy on to the file it
// points to (a tree copy never writes through a link).
int32_t CopyOneFile(const std::string& SourceName, std::string DestName, bool CopyAttributes,
                    const std::function<void(int64_t, int64_t)>& FeedBack, bool ThroughLink) {
  // The size step opens the source for reading, once for the copy too: a source that is
  // missing, is no regular file or cannot be read is an error.
  int in = -1;
  try {
    in = OpenFileForReading(SourceName);
  } catch (const EInOutError& e) {
    throw EInOutError("FileCopyFeedBk: " + e.Message());
  }
  const struct TCloseSource {
    int Fd;
    ~TCloseSource() { close(Fd); }
  } closeSource{in};
  struct stat src {};
  if (fstat(in, &src) != 0)
    throw EInOutError("FileCopyFeedBk: cannot open \"" + SourceName + "\": " + ErrnoText(errno));

  struct stat dst {};
  if (!DestName.empty() && stat(DestName.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode))
    DestName = WithTrailingSep(DestName) + SourceName.substr(NameStart(SourceName));
  // A link as the target: the file it points to receives the copy, and the link stays;
  // as for every writer, not another user's link in a shared folder (the copy then makes
  // nothing and changes nothing).
  std::error_code ec;
  bool linkRefused = false;
  if (ThroughLink && fs::is_symlink(DestName, ec) && fs::exists(DestName, ec)) {
    try {
      DestName = SaveTargetOf(DestName);
    } catch (const EInOutError&) {
      linkRefused = true;
    }
  }

  bool destExists = stat(DestName.c_str(), &dst) == 0;
  // Copying a file onto itself (under any of its names) would destroy it.
  if (!linkRefused && destExists && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return fcSameFile;

  const int64_t size = static_cast<int64_t>(src.st_size);
  if (FeedBack) FeedBack(0, size);

  int64_t copied = 0;
  int32_t result = fcOK;
  if (linkRefused || DestName.empty() || (destExists && (S_ISDIR(dst.st_mode) || access(DestName.c_str(), W_OK) != 0)))
    result = fcDestNotCreated;

  // The target is written under a temporary name beside it and renamed when complete.
  std::string temp;
  int out = -1;
  if (result == fcOK) {
    const std::size_t ns = NameStart(DestName);
    const std::string folder = DestName.substr(0, ns);
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
      // A part of the name keeps the temporary name readable and within the name limit.
      temp = folder + "." + Utf8Truncate(DestName.substr(ns), 100) + "." + RandomHex(8) + ".part";
      out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) result = fcDestNotCreated;
  }

  bool complete = false;
  if (result == fcOK) {
    constexpr std::size_t kBlock = 8192;
    std::vector<char> buf(kBlock);
    for (;;) {
      ssize_t n = ReadBlock(in, buf.data(), kBlock);
      if (n < 0) {
        result = fcReadError;
        break;
      }
      if (FeedBack) FeedBack(copied, size);
      if (!WriteAll(out, buf.data(), static_cast<std::size_t>(n))) {
        result = fcWriteError;
        break;
      }
      copied += n;
      if (static_cast<std::size_t>(n) < kBlock) {
        complete = true;
        break;
      }
      if (gAbortCopy.load()) {
        result = fcAborted;
        break;
      }
    }
  }
  if (result == fcOK && complete) {
    // The attributes of the source, or those of the target that is replaced.
    if (CopyAttributes)
      fchmod(out, (src.st_mode & 07777) | S_IWUSR);
    else if (destExists)
      fchmod(out, dst.st_mode & 07777);
    const timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
    futimens(out, times);
  }
  if (out >= 0 && close(out) != 0 && result == fcOK) result = fcWriteError;
  if (out >= 0) {
    if (result == fcOK && rename(temp.c_str(), DestName.c_str()) != 0) result = fcDestNotCreated;
    if (result != fcOK) unlink(temp.c_str());
  }
  if (FeedBack) FeedBack(copied, size);
  return result;
}

void TreeFileFeedBack(int64_t BytesCopied, int64_t SizeOfFile) {
  gTree.LastBytes = BytesCopied;
  gTree.LastSize = SizeOfFile;
  if (gTree.FeedBack) gTree.FeedBack(BytesCopied, SizeOfFile, gTree.CurrentDest, gTree.FileCount);
}

void CopyTreeWalk(const std::string& src, const std::string& dst, bool CopyAttributes) {
  std::error_code ec;
  fs::create_directories(dst, ec);
  for (const TEntry& e : ListDir(src)) {
    if (gAbortCopy.load()) return;
    const std::string from = WithTrailingSep(src) + e.Name;
    const std::string to = WithTrailingSep(dst) + e.Name;
    if (e.IsLink) {
      // Links are recreated as links, never followed.
      ++gTree.FileCount;
      gTree.CurrentDest = to;
      fs::copy_symlink(from, to, ec);
      gTree.LastBytes = gTree.LastSize = 0;
      if (gTree.FeedBack) gTree.FeedBack(0, 0, to, gTree.FileCount);
    } else if (e.IsDir) {
      CopyTreeWalk(from, to, CopyAttributes);
    } else {
      struct stat st {};
      if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // sockets, pipes, devices
      ++gTree.FileCount;
      gTree.CurrentDest = to;
      CopyOneFile(from, to, CopyAttributes, TreeFileFeedBack, false);
      if (gTree.FeedBack) gTree.FeedBack(gTree.LastBytes, gTree.LastSize, gTree.CurrentDest, gTree.FileCount);
    }
  }
}

// ---------------------------------------------------------------- deleting

bool SameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// home: the home folder's node, or nullptr when it is unknown.
std::string DelTreeRec(const std::string& dir, dev_t device, const struct stat* home) {
  for (const TEntry& e : ListDir(dir)) {
    const std::string full = WithTrailingSep(dir) + e.Name;
    if (e.IsDir) {
      struct stat st {};
      if (lstat(full.c_str(), &st) != 0) return full;
      // Another file system mounted inside the tree is left alone, and so is the home
      // folder when the tree holds it.
      if (st.st_dev != device || (home && SameNode(st, *home))) return full + "/";
      std::string r = DelTreeRec(full, device, home);
      if (!r.empty()) return r;
    } else if (unlink(full.c_str()) != 0) {
      return full;
    }
  }
  if (rmdir(dir.c_str()) != 0) return WithTrailingSep(dir);
  return {};
}

// ---------------------------------------------------------------- scanning

void ScanWalk(const std::string& prefix, const std::string& dir, const std::string& pattern, bool recursive,
              TStringList* List, int32_t& count, TScanFilesFeedback FeedBack) {
  if (FeedBack) FeedBack(prefix, count);
  std::vector<TEntry> entries = ListDir(dir);
  for (const TEntry& e : entries) {
    if (e.IsDir || e.LinksToDir || !MaskMatches(e.Name, pattern)) continue;
    if (List) List->Add(prefix + e.Name);
    ++count;
  }
  if (!recursive) return;
  for (const TEntry& e : entries)
    if (e.IsDir) ScanWalk(prefix + e.Name + "/", WithTrailingSep(dir) + e.Name, pattern, true, List, count, FeedBack);
}

std::string DetectWalk(const std::string& prefix, const std::string& dir, const std::string& pattern) {
  std::vector<TEntry> entries = ListDir(dir);
  for (const TEntry& e : entries)
    if (!e.IsDir && !e.LinksToDir && MaskMatches(e.Name, pattern)) return prefix + e.Name;
  for (const TEntry& e : entries)
    if (e.IsDir) {
      std::string r = DetectWalk(prefix + e.Name + "/", WithTrailingSep(dir) + e.Name, pattern);
      if (!r.empty()) return r;
    }
  return {};
}

// Files selected by DeleteFiles and MoveToRecycleBin: matching, not a folder, not a name
// starting with a dot.
std::vector<std::string> SelectFiles(const std::string& FileMask) {
  TMask m = SplitMask(FileMask);
  std::vector<std::string> out;
  const std::string base = fs::absolute(m.Dir).lexically_normal().string();
  for (const TEntry& e : ListDir(m.Dir)) {
    if (e.IsDir || e.LinksToDir || e.Name[0] == '.' || !MaskMatches(e.Name, m.Pattern)) continue;
    out.push_back(WithTrailingSep(base) + e.Name);
  }
  return out;
}

// ---------------------------------------------------------------- drives

std::string DriveRoot(uint8_t Drive) {
  const std::vector<TVolumeInfo> v = MountedVolumes();
  return Drive < v.size() ? v[Drive].RootPath : std::string();
}

// Creates, closes and erases a file of a new name in dir.  0: all three succeeded;
// 1: the file could not be created; 2: closing or erasing failed.
int ProbeCreate(const std::string& dir, std::string& probeName) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    probeName = WithTrailingSep(dir) + "$%$LO%$" + RandomHex(8) + ".$$$";
    int fd = open(probeName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return 1;
    }
    bool closed = close(fd) == 0;
    bool erased = unlink(probeName.c_str()) == 0;
    return closed && erased ? 0 : 2;
  }
  return 1;
}

std::string ReadFirstLine(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// ---------------------------------------------------------------- desktop files

std::string Trimmed(std::string s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The value of Key in Section of a desktop-style key file; empty when absent.
std::string KeyFileValue(const std::string& file, const std::string& section, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inSection = line == "[" + section + "]";
      continue;
    }
    if (!inSection) continue;
    std::size_t eq = line.find('=');
    if (eq != std::string::npos && Trimmed(line.substr(0, eq)) == key) return Trimmed(line.substr(eq + 1));
  }
  return {};
}

// Whether a file or folder of that name exists (a link counts by what it points to).
bool Exists(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0;
}

// The Exec line of a desktop entry id ("org.app.Viewer.desktop"), looked up in the
// applications folders; an id with dashes may name a file in a subfolder.
std::string DesktopExec(const std::string& id, const std::vector<std::string>& appDirs) {
  if (id.empty() || id.find("..") != std::string::npos || id.find('/') != std::string::npos) return {};
  for (const std::string& dir : appDirs) {
    std::vector<std::string> candidates = {WithTrailingSep(dir) + id};
    std::string sub = id;
    for (std::size_t p = sub.find('-'); p != std::string::npos; p = sub.find('-', p + 1)) {
      std::string c = sub;
      c[p] = '/';
      candidates.push_back(WithTrailingSep(dir) + c);
    }
    for (const std::string& f : candidates) {
      if (!Exists(f)) continue;
      std::string exec = KeyFileValue(f, "Desktop Entry", "Exec");
      if (!exec.empty()) return exec;
    }
  }
  return {};
}

// ---------------------------------------------------------------- passwords

constexpr char kVowels[] = "aeiouy";
constexpr char kConsonants[] = "bcdfghjklmnpqrstvwxz";
constexpr char kSpecials[] = "_!$%#=";

}  // namespace

// ================================================================ names and paths

std::string StripExtension(const std::string& FileName) {
  std::size_t ns = NameStart(FileName);
  std::size_t from = ns < FileName.size() && FileName[ns] == '.' ? ns + 1 : ns;
  std::size_t dot = FileName.find('.', from);
  return dot == std::string::npos ? FileName : FileName.substr(0, dot);
}

std::string StripPath(const std::string& FileName) { return FileName.substr(NameStart(FileName)); }

std::string ParentDir(const std::string& Path) {
  std::string s = Path;
  if (!s.empty() && IsSep(s.back())) s.pop_back();
  std::size_t ns = NameStart(s);
  return ns == 0 ? std::string() : s.substr(0, ns);
}

bool IsRootDir(const std::string& Path) {
  std::string s = LowerCase(Trim(Path));
  if (!s.empty() && s.find_first_not_of('/') == std::string::npos) return true;
  return s.size() == 3 && s[1] == ':' && IsSep(s[2]);
}

int32_t ExtractDrive(const std::string& Path) {
  if (Path.size() < 2 || Path[1] != ':') return -1;
  char c = FoldAZ(Path[0]);
  return c >= 'a' && c <= 'z' ? c - 'a' : 0;
}

std::string AbridgeFilePath(const std::string& Path, int32_t MaxLength) {
  std::string s = Path;
  const char sep = s.find('\\') != std::string::npos ? '\\' : '/';
  std::size_t p = s.find(sep);
  if (p == std::string::npos) return s;
  while (static_cast<int64_t>(s.size()) >= MaxLength) {
    std::size_t q = s.find(sep, p + 1);
    if (q == std::string::npos || q == s.size() - 1) break;
    if (q > p + 1) s.replace(p + 1, q - p - 1, "..");
    p = s.find(sep, p + 1);
  }
  return s;
}

std::string InsertBeforeFileExt(const std::string& Insertion, const std::string& FileName) {
  std::size_t ns = NameStart(FileName);
  std::size_t from = ns < FileName.size() && FileName[ns] == '.' ? ns + 1 : ns;
  std::size_t dot = FileName.find('.', from);
  if (dot == std::string::npos) return FileName + Insertion;
  return FileName.substr(0, dot) + Insertion + FileName.substr(dot);
}

std::string EnsureDefaultFileExt(const std::string& FileName, const std::string& DefaultExt) {
  if (DefaultExt.empty()) return FileName;
  std::size_t ns = NameStart(FileName);
  std::size_t from = ns < FileName.size() && FileName[ns] == '.' ? ns + 1 : ns;
  if (FileName.find('.', from) != std::string::npos) return FileName;
  return FileName + (DefaultExt[0] == '.' ? "" : ".") + DefaultExt;
}

bool IsDOS83Path(const std::string& Path) {
  static constexpr std::string_view allowed = "!#$%&'()-.:\\/^_`{}~@";
  for (char c : Path) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              allowed.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  std::size_t i = 0;
  while (i < Path.size()) {
    std::size_t end = Path.size();
    for (std::size_t k = i; k < Path.size(); ++k)
      if (IsSep(Path[k])) {
        end = k + 1;
        break;
      }
    if (end == Path.size()) {
      std::size_t dot = Path.find('.', i);
      if (dot != std::string::npos) end = dot + 1;
    }
    if (end - i >= 10) return false;
    i = end;
  }
  return true;
}

std::string DOSToWinPath(const std::string& Path) {
  if (Path.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(Path), ec);
  if (ec) return Path;
  std::string s = p.lexically_normal().string();
  return s.size() > 1 ? WithoutTrailingSep(s) : s;
}

// ================================================================ copying

void AbortAnyFileCopying() { gAbortCopy.store(true); }

int32_t FileCopyFeedBk(const std::string& SourceName, const std::string& DestName, bool CopyAttributes,
                       TFileCopyFeedBack FeedBack) {
  gAbortCopy.store(false);
  std::function<void(int64_t, int64_t)> fb;
  if (FeedBack) fb = FeedBack;
  return CopyOneFile(SourceName, DestName, CopyAttributes, fb, true);
}

void CopyFileTree(const std::string& SourceDir, const std::string& DestDir, bool CopyAttributes,
                  TTreeCopyFeedBack FeedBack) {
  gAbortCopy.store(false);
  gTree = TTreeCopyState{};
  gTree.FeedBack = FeedBack;
  const std::string src = WithoutTrailingSep(SourceDir);
  const std::string dst = WithoutTrailingSep(DestDir);
  std::error_code ec;
  if (src.empty() || !fs::is_directory(src, ec))
    throw EQYRFileSysError("CopyFileTree: the source folder \"" + SourceDir + "\" does not exist");
  if (dst.empty()) throw EQYRFileSysError("CopyFileTree: no destination folder");
  const fs::path srcCanon = fs::canonical(src, ec);
  const fs::path dstCanon = fs::weakly_canonical(dst, ec);
  // The same folder under another name: nothing to do.
  if (srcCanon == dstCanon || fs::equivalent(src, dst, ec)) return;
  // A destination inside the source would be copied into itself without end.
  const std::string s = WithTrailingSep(srcCanon.string());
  const std::string d = WithTrailingSep(dstCanon.string());
  if (d.compare(0, s.size(), s) == 0)
    throw EQYRFileSysError("CopyFileTree: the destination folder \"" + DestDir + "\" lies inside the source folder \"" +
                           SourceDir + "\"");
  CopyTreeWalk(src, dst, CopyAttributes);
}

// ================================================================ deleting and folders

std::string DelDirTree(const std::string& Dir) {
  if (Dir.empty()) return {};
  const std::string d = WithoutTrailingSep(Dir);
  const std::string refused = WithTrailingSep(d);
  struct stat st {};
  if (lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return refused;  // missing, a file or a link
  // A file-system root or mount point and the home folder are never deleted.
  struct stat parent {};
  const std::string up = refused + "..";
  if (stat(up.c_str(), &parent) != 0 || parent.st_dev != st.st_dev || SameNode(parent, st)) return refused;
  struct stat home {};
  const std::string homePath = HomeFolder();
  const bool haveHome = !homePath.empty() && stat(homePath.c_str(), &home) == 0;
  if (haveHome && SameNode(home, st)) return refused;
  return DelTreeRec(d, st.st_dev, haveHome ? &home : nullptr);
}

int32_t DeleteFiles(const std::string& FileMask) {
  int32_t n = 0;
  for (const std::string& f : SelectFiles(FileMask))
    if (unlink(f.c_str()) == 0) ++n;
  return n;
}

int32_t MoveToRecycleBin(const std::string& FileMask) {
  // The trash lives in the user's data folder; when that folder is missing the move
  // would set up a trash folder in the current directory instead.
  ForceFolders(WritableDesktopFolder(TDesktopFolder::dfGenericData));
  int32_t n = 0;
  for (const std::string& f : SelectFiles(FileMask))
    if (MoveToTrash(f)) ++n;
  return n;
}

void SetAllFilenameCase(const std::string& FileMask, bool ToUpper) {
  TMask m = SplitMask(FileMask);
  for (const TEntry& e : ListDir(m.Dir)) {
    if (!MaskMatches(e.Name, m.Pattern)) continue;
    const std::string newName = ToUpper ? UpperCase(e.Name) : LowerCase(e.Name);
    const std::string from = WithTrailingSep(m.Dir) + e.Name;
    const std::string to = WithTrailingSep(m.Dir) + newName;
    if (newName != e.Name) {
      // Never replace another entry whose name differs only in case.
      if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        int err = errno;
        struct stat a {}, b {};
        bool sameEntry = lstat(from.c_str(), &a) == 0 && lstat(to.c_str(), &b) == 0 && SameNode(a, b);
        bool renamed = false;
        if (sameEntry) {
          // A file system that ignores case: the new name already names this entry.
          renamed = rename(from.c_str(), to.c_str()) == 0;
        } else if (err == EINVAL && lstat(to.c_str(), &b) != 0) {
          renamed = rename(from.c_str(), to.c_str()) == 0;  // no exclusive rename here
        }
        if (!renamed)
          throw EInOutError("SetAllFilenameCase: cannot rename \"" + from + "\" to \"" + newName + "\": " +
                            (err == EEXIST ? std::string("an entry of that name exists") : ErrnoText(err)));
      }
    }
    if (e.IsDir) SetAllFilenameCase(WithTrailingSep(to) + m.Pattern, ToUpper);
  }
}

bool DirExists(const std::string& Dir) {
  if (Dir.empty()) return false;
  struct stat st {};
  return stat(Dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DirEmpty(const std::string& Dir) {
  DIR* d = opendir(Dir.empty() ? "." : Dir.c_str());
  if (!d) return true;
  bool empty = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(d);
  return empty;
}

bool DirIsReadOnly(const std::string& Dir) {
  std::string probe;
  int r = ProbeCreate(Dir.empty() ? "." : Dir, probe);
  if (r == 2) throw EInOutError("DirIsReadOnly: cannot close or erase the probe file \"" + probe + "\"");
  return r == 1;
}

int64_t GetFileSize(const std::string& FileName) {
  struct stat st {};
  if (FileName.empty() || stat(FileName.c_str(), &st) != 0) return -1;
  return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

std::string FileDetect(const std::string& FileName) {
  if (FileName.empty()) return {};
  TMask m = SplitMask(FileName);
  return DetectWalk(m.Prefix, m.Dir, m.Pattern);
}

void ScanFilesToStrList(const std::string& FileMask, bool Recursive, TStringList* List, TScanFilesFeedback FeedBack) {
  if (!List) return;
  TMask m = SplitMask(FileMask);
  int32_t count = 0;
  ScanWalk(m.Prefix, m.Dir, m.Pattern, Recursive, List, count, FeedBack);
}

int32_t CountFiles(const std::string& FileMask, bool Recursive, TScanFilesFeedback FeedBack) {
  TMask m = SplitMask(FileMask);
  int32_t count = 0;
  ScanWalk(m.Prefix, m.Dir, m.Pattern, Recursive, nullptr, count, FeedBack);
  return count;
}

// ================================================================ drives

void BuildDriveList(TStringList* List) {
  if (!List) return;
  List->Clear();
  for (const TVolumeInfo& v : MountedVolumes()) List->Add(v.RootPath);
}

int32_t GetDiskDriveType(uint8_t Drive) {
  if (Drive > 25) return 0;
  const std::string root = DriveRoot(Drive);
  if (root.empty()) return 1;
  TVolumeInfo info;
  if (!VolumeOf(root, info)) return 1;
  const std::string& type = info.FileSystemType;
  static const std::string_view remote[] = {"nfs",  "nfs4", "cifs",       "smb3",      "smbfs", "sshfs",
                                            "fuse.sshfs", "9p", "afs", "ceph", "glusterfs", "davfs", "fuse.davfs2"};
  for (auto r : remote)
    if (type == r) return 4;
  if (type == "iso9660" || type == "udf") return 5;
  if (type == "tmpfs" || type == "ramfs") return 6;
  // A block device whose disk the kernel marks as removable.
  const std::string& device = info.Device;
  if (device.rfind("/dev/", 0) == 0) {
    std::error_code ec;
    fs::path sys = fs::canonical("/sys/class/block/" + device.substr(5), ec);
    if (!ec) {
      if (fs::exists(sys / "partition", ec)) sys = sys.parent_path();
      if (ReadFirstLine((sys / "removable").string()) == "1") return 2;
    }
  }
  return 3;
}

int64_t DiskFreeExtended(uint8_t Drive) {
  const std::string root = DriveRoot(Drive);
  if (root.empty()) return -1;
  TVolumeInfo info;
  if (!VolumeOf(root, info)) return -1;
  return info.BytesFree;
}

bool DiskIsReadOnly(uint8_t Drive) {
  const std::string root = DriveRoot(Drive);
  if (root.empty()) return true;
  std::string probe;
  return ProbeCreate(root, probe) != 0;
}

// ================================================================ system information

std::string GetSystemDir() {
  std::vector<std::string> v = DesktopFolders(TDesktopFolder::dfGenericConfig);
  return v.size() > 1 ? v[1] : std::string("/etc/xdg");
}

std::string GetWindowsDir() {
  std::vector<std::string> v = DesktopFolders(TDesktopFolder::dfGenericData);
  return v.size() > 1 ? v[1] : std::string("/usr/local/share");
}

std::string GetTempDir() {
  const std::string t = WritableDesktopFolder(TDesktopFolder::dfTemp);
  if (t.empty()) return {};
  const std::string canon = CanonicalPath(t);
  return canon.empty() ? t : canon;
}

std::string GetEnviroVar(const std::string& Name) {
  if (Name.empty()) return {};
  if (const char* v = std::getenv(Name.c_str())) return v;
  std::string value;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos && SameText(entry.substr(0, eq), Name)) value = std::string(entry.substr(eq + 1));
  }
  return value;
}

std::string GetProgAssoc(const std::string& Ext) {
  std::string ext = Ext;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.empty() || ext.find('/') != std::string::npos) return {};
  // The type's name, then its aliases.
  const std::vector<std::string> names = FileTypeNames("file." + ext);
  if (names.empty()) return {};
  const std::string& mimeName = names.front();

  // The default application of the desktop: the mimeapps.list files of the user and the
  // system (desktop-specific ones first), then the older defaults.list files.
  std::vector<std::string> desktops;
  if (const char* cur = std::getenv("XDG_CURRENT_DESKTOP")) {
    std::string list = cur;
    for (std::size_t a = 0; a <= list.size();) {
      std::size_t b = list.find(':', a);
      if (b == std::string::npos) b = list.size();
      if (b > a) desktops.push_back(LowerCase(list.substr(a, b - a)));
      a = b + 1;
    }
  }
  const std::vector<std::string> appDirs = DesktopFolders(TDesktopFolder::dfApplications);
  std::vector<std::string> lists;
  auto addLists = [&](const std::vector<std::string>& dirs, const char* baseName) {
    for (const std::string& dir : dirs) {
      for (const std::string& dsk : desktops) lists.push_back(WithTrailingSep(dir) + dsk + "-" + baseName);
      lists.push_back(WithTrailingSep(dir) + baseName);
    }
  };
  addLists(DesktopFolders(TDesktopFolder::dfGenericConfig), "mimeapps.list");
  addLists(appDirs, "mimeapps.list");
  addLists(appDirs, "defaults.list");

  for (const std::string& list : lists) {
    if (!Exists(list)) continue;
    for (const std::string& name : names) {
      const std::string ids = KeyFileValue(list, "Default Applications", name);
      for (std::size_t a = 0; a < ids.size();) {
        std::size_t b = ids.find(';', a);
        if (b == std::string::npos) b = ids.size();
        std::string exec = DesktopExec(Trimmed(ids.substr(a, b - a)), appDirs);
        if (!exec.empty()) return exec;
        a = b + 1;
      }
    }
  }
  return mimeName;
}

std::string InventPassword(int32_t Len) {
  Len = std::clamp(Len, 4, 14);
  std::string word;
  if (Len % 2 == 1) word += kVowels[SystemRandom(6)];
  for (int32_t i = 0; i < Len / 2 - 1; ++i) {
    word += kConsonants[SystemRandom(20)];
    word += kVowels[SystemRandom(6)];
  }
  const uint32_t num = SystemRandom(100);
  const std::string digits{static_cast<char>('0' + num / 10), static_cast<char>('0' + num % 10)};
  if (word.size() > 6)
    word.insert(6, digits);
  else
    word += digits;
  return word;
}

std::string InventPassword(int32_t Len, bool MixedCase, bool SpecialChars) {
  std::string s = InventPassword(Len);
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(std::max(Len, 0)));
  if (MixedCase)
    for (std::size_t i = 0; i < n; ++i)
      if (s[i] >= 'a' && s[i] <= 'z' && SystemRandom(2) == 1) s[i] = static_cast<char>(s[i] - 'a' + 'A');
  if (SpecialChars)
    for (std::size_t i = 0; i < n; ++i)
      if (SystemRandom(5) == 0) {
        const uint32_t k = SystemRandom(16);
        s[i] = k <= 5 ? kSpecials[k] : static_cast<char>('0' + (k - 6));
      }
  return s;
}

}  // namespace qyr
