// Each runtime package loads with every symbol resolved and exports its interface.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {
void* Load(const char* lib) {
  std::string path = std::string(QYR_LIB_DIR) + "/lib" + lib + ".so";
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(h, nullptr) << lib << ": " << dlerror();
  return h;
}

// True when the source folder of a package holds units (.cpp files).
bool FolderHasUnits(const char* folder) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(QYR_TEST_DATA_DIR).parent_path().parent_path() / folder;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".cpp") return true;
  return false;
}
}  // namespace

TEST(Packages, EachLoadsWithRtldNowAndExportsItsSymbols) {
  struct Package {
    const char* lib;
    const char* folder;
    std::array<const char*, 2> symbols;  // linker names of exported variables or functions
  } packages[] = {
      {"tarnel_rt", "base", {"_ZN3qyr8ProcStatE", "_ZN3qyr14uc_LnFactorialE"}},
      {"ferrix_rt", "math", {"_ZN3qyr11CpxNearZeroE", nullptr}},
      {"vostel_rt", "gui", {nullptr, nullptr}},
      {"lumbra_rt", "geo", {nullptr, nullptr}},
      {"pellow_rt", "chem", {nullptr, nullptr}},
  };
  for (const auto& p : packages) {
    SCOPED_TRACE(p.lib);
    void* h = Load(p.lib);
    if (!h) continue;
    for (const char* s : p.symbols)
      if (s) {
        EXPECT_NE(dlsym(h, s), nullptr) << s;
      }
    // A package without units yet still exports its marker.
    if (!FolderHasUnits(p.folder)) {
      std::string marker = std::string(p.lib) + "_package_name";
      auto* name = reinterpret_cast<const char* (*)()>(dlsym(h, marker.c_str()));
      ASSERT_NE(name, nullptr) << marker;
      EXPECT_EQ(std::string_view(name()), p.lib);
    }
    dlclose(h);
  }
}

TEST(Packages, BasePackageStartsWithClearedProgressHooks) {
  void* h = Load("tarnel_rt");
  ASSERT_NE(h, nullptr);
  // qyr::ProcStat, qyr::LastProcStat, qyr::AbortMathProc and qyr::MathFeedBackProc, by
  // their linker names: this program does not link the package, so the values are those
  // of its start-up.
  auto* procStat = static_cast<std::atomic<double>*>(dlsym(h, "_ZN3qyr8ProcStatE"));
  auto* lastProcStat = static_cast<std::atomic<double>*>(dlsym(h, "_ZN3qyr12LastProcStatE"));
  auto* abortFlag = static_cast<std::atomic<bool>*>(dlsym(h, "_ZN3qyr13AbortMathProcE"));
  auto* hook = static_cast<std::atomic<void (*)(double)>*>(dlsym(h, "_ZN3qyr16MathFeedBackProcE"));
  ASSERT_NE(procStat, nullptr);
  ASSERT_NE(lastProcStat, nullptr);
  ASSERT_NE(abortFlag, nullptr);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(procStat->load(), 0.0);
  EXPECT_EQ(lastProcStat->load(), 0.0);
  EXPECT_FALSE(abortFlag->load());
  EXPECT_EQ(hook->load(), nullptr);
  for (const char* table : {"_ZN3qyr10MonthShortE", "_ZN3qyr10xmlVarKindE", "_ZN3qyr16HTMLLat1EntitiesE"})
    EXPECT_NE(dlsym(h, table), nullptr) << table;
  dlclose(h);
}

// ---------------------------------------------------------------- interface of the packages

namespace {

const char* const kFolders[] = {"platform", "base", "math", "gui", "geo", "chem"};

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The public headers of every package (the .h files directly in a package folder).
std::vector<std::filesystem::path> PublicHeaders() {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  for (const char* folder : kFolders) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(QYR_SOURCE_DIR) / folder, ec))
      if (e.path().extension() == ".h") out.push_back(e.path());
  }
  return out;
}

// The helpers the packages share among themselves (internal/ at the top of the tree): one
// package exports them for the others, though they are never installed.
std::vector<std::filesystem::path> SharedHelperHeaders() {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(QYR_SOURCE_DIR) / "internal", ec))
    if (e.path().extension() == ".h") out.push_back(e.path());
  return out;
}

// Every identifier of the public headers and of the shared helpers.
std::set<std::string> PublicWords() {
  std::set<std::string> words;
  std::vector<std::filesystem::path> headers = PublicHeaders();
  for (const auto& h : SharedHelperHeaders()) headers.push_back(h);
  for (const auto& h : headers) {
    const std::string text = ReadAll(h);
    std::string w;
    for (char c : text + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        w.push_back(c);
      } else if (!w.empty()) {
        words.insert(w);
        w.clear();
      }
    }
  }
  return words;
}

// The names inside namespace qyr of a mangled symbol ("_ZN3qyr7TMatrix6ResizeEii" gives
// TMatrix and Resize; vtables, type information, guard variables, thunks and local
// entities are reduced to the entity they belong to).  Empty for symbols outside qyr.
std::vector<std::string> QyrNames(std::string_view s) {
  for (std::string_view pre : {"_ZTV", "_ZTI", "_ZTS", "_ZGV", "_Z"})
    if (s.starts_with(pre)) {
      s.remove_prefix(pre.size());
      break;
    }
  if (s.starts_with("Th") || s.starts_with("Tv")) {  // thunk: skip the offsets up to '_'
    const std::size_t u = s.find('_');
    if (u == std::string_view::npos) return {};
    s.remove_prefix(u + 1);
  }
  if (s.starts_with("Z")) s.remove_prefix(1);  // local entity: its function's name follows
  if (s.starts_with("N")) s.remove_prefix(1);
  while (!s.empty() && (s[0] == 'K' || s[0] == 'V' || s[0] == 'r')) s.remove_prefix(1);
  if (!s.starts_with("3qyr")) return {};
  s.remove_prefix(4);
  std::vector<std::string> names;
  while (!s.empty() && std::isdigit(static_cast<unsigned char>(s[0]))) {
    std::size_t len = 0, i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) len = len * 10 + (s[i++] - '0');
    if (i + len > s.size()) break;
    names.emplace_back(s.substr(i, len));
    s.remove_prefix(i + len);
  }
  return names;
}

// The defined dynamic symbols of a shared library, listed by nm.
std::vector<std::string> ExportedSymbols(const std::string& lib, std::string& error) {
  std::vector<std::string> out;
  const std::string cmd = "nm -D --defined-only '" + lib + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    error = "cannot run nm";
    return out;
  }
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string addr, kind, name;
    if (in >> addr >> kind >> name) out.push_back(name);
  }
  if (pclose(p) != 0) error = "nm failed on " + lib + " (binutils needed)";
  return out;
}

}  // namespace

TEST(Packages, ExportOnlyWhatTheirPublicHeadersDeclare) {
  const std::set<std::string> words = PublicWords();
  ASSERT_GT(words.count("TMatrix"), 0u);
  // Helpers of the implementation that no program may link against.
  const std::set<std::string> internals = {"matimpl", "FindNearestInSortedColumn", "ReadNextTagCore",
                                           "ConvertNumberText", "TTagByteSource"};
  struct Lib {
    const char* path;
    const char* mustExport;  // a public symbol, to show that the listing works
  } libs[] = {
      {QYR_PLATFORM_LIB, "_ZN3qyr10DecodeDateEdRiS0_S0_"},
      {QYR_LIB_DIR "/libtarnel_rt.so", "_ZN3qyr8ProcStatE"},
      {QYR_LIB_DIR "/libferrix_rt.so", "_ZN3qyr11CpxNearZeroE"},
  };
  for (const Lib& lib : libs) {
    SCOPED_TRACE(lib.path);
    std::string error;
    const std::vector<std::string> symbols = ExportedSymbols(lib.path, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), std::string(lib.mustExport)), symbols.end());
    for (const std::string& sym : symbols)
      for (const std::string& name : QyrNames(sym)) {
        EXPECT_EQ(internals.count(name), 0u) << sym << " exports the internal " << name;
        EXPECT_GT(words.count(name), 0u) << sym << ": " << name << " is declared in no public header";
      }
  }
}

TEST(Packages, SymbolNamesInsideQyrAreFoundInTheMangledForm) {
  const struct {
    const char* symbol;
    std::vector<std::string> names;
  } cases[] = {
      {"_ZN3qyr7TMatrix6ResizeEii", {"TMatrix", "Resize"}},
      {"_ZNK3qyr7TMatrix11DeterminantEv", {"TMatrix", "Determinant"}},
      {"_ZTVN3qyr7TMatrixE", {"TMatrix"}},
      {"_ZThn16_N3qyr5TFormD1Ev", {"TForm"}},
      {"_ZGVZN3qyr4BodyEvE5cache", {"Body"}},
      {"_ZN3qyr7matimpl4SwapEv", {"matimpl", "Swap"}},
      {"_ZNSt6vectorIdSaIdEE9push_backERKd", {}},
      {"tarnel_rt_package_name", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(QyrNames(c.symbol), c.names) << c.symbol;
}

TEST(Packages, PublicHeadersOpenTheExportRegionAndIncludeNoInternalHeader) {
  const auto headers = PublicHeaders();
  ASSERT_FALSE(headers.empty());
  for (const auto& h : headers) {
    if (h.filename() == "Export.h") continue;
    const std::string text = ReadAll(h);
    EXPECT_NE(text.find("QYR_PUBLIC_BEGIN"), std::string::npos) << h;
    EXPECT_NE(text.find("QYR_PUBLIC_END"), std::string::npos) << h;
    EXPECT_EQ(text.find("/internal/"), std::string::npos) << h << " includes an internal header";
    EXPECT_EQ(text.find("\"internal/"), std::string::npos) << h << " includes a helper shared by the packages";
  }
}

namespace {

// The sources of the libraries (every folder of them, their internal/ folders included).
std::vector<std::filesystem::path> LibrarySources() {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  for (const char* folder : {"platform", "base", "math", "gui", "geo", "chem", "chart", "plot3d", "internal"}) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(QYR_SOURCE_DIR) / folder, ec)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".inc")) out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string_view TrimmedLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Each concept has one home: text becomes a number in one place, Qt is reached only
// through the platform layer, and every catch of any exception says why it must be one.
TEST(Packages, OneHomeForNumbersQtAndCatchingEverything) {
  const auto sources = LibrarySources();
  ASSERT_GT(sources.size(), 100u);
  std::vector<std::string> numberReaders, qtOutsidePlatform, catchesWithoutReason;
  int catchAll = 0;
  for (const auto& f : sources) {
    const std::string text = ReadAll(f);
    const std::string rel = std::filesystem::relative(f, QYR_SOURCE_DIR).generic_string();
    if (text.find("from_chars(") != std::string::npos) numberReaders.push_back(rel);
    std::vector<std::string_view> lines;
    for (std::size_t b = 0; b <= text.size();) {
      const std::size_t e = std::min(text.find('\n', b), text.size());
      lines.push_back(std::string_view(text).substr(b, e - b));
      b = e + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = TrimmedLine(lines[i]);
      if (line.starts_with("#include <Q") && !rel.starts_with("platform/")) qtOutsidePlatform.push_back(rel);
      const std::size_t at = line.find("catch (...)");
      if (at == std::string_view::npos || line.starts_with("//")) continue;
      ++catchAll;
      const bool reasonHere = line.find("//", at) != std::string_view::npos;
      const bool reasonBelow = i + 1 < lines.size() && TrimmedLine(lines[i + 1]).starts_with("//");
      if (!reasonHere && !reasonBelow) catchesWithoutReason.push_back(rel + ":" + std::to_string(i + 1));
    }
  }
  const auto list = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += "\n  " + x;
    return s;
  };
  EXPECT_LE(numberReaders.size(), 2u) << "std::from_chars called in" << list(numberReaders);
  EXPECT_TRUE(qtOutsidePlatform.empty()) << "Qt included outside platform/ in" << list(qtOutsidePlatform);
  EXPECT_LE(catchAll, 25) << "catch (...) blocks in the libraries";
  EXPECT_TRUE(catchesWithoutReason.empty())
      << "catch (...) without a comment saying why:" << list(catchesWithoutReason);
  // The change notices have one home, platform/Watchers.h.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(QYR_SOURCE_DIR) / "base" / "QYR_watchers.h"));
}
