// Each runtime package loads with every symbol resolved and exports its interface.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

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
  auto* procStat = static_cast<double*>(dlsym(h, "_ZN3qyr8ProcStatE"));
  auto* lastProcStat = static_cast<double*>(dlsym(h, "_ZN3qyr12LastProcStatE"));
  auto* abortFlag = static_cast<bool*>(dlsym(h, "_ZN3qyr13AbortMathProcE"));
  auto* hook = static_cast<void (**)(double)>(dlsym(h, "_ZN3qyr16MathFeedBackProcE"));
  ASSERT_NE(procStat, nullptr);
  ASSERT_NE(lastProcStat, nullptr);
  ASSERT_NE(abortFlag, nullptr);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(*procStat, 0.0);
  EXPECT_EQ(*lastProcStat, 0.0);
  EXPECT_FALSE(*abortFlag);
  EXPECT_EQ(*hook, nullptr);
  for (const char* table : {"_ZN3qyr10MonthShortE", "_ZN3qyr10xmlVarKindE", "_ZN3qyr16HTMLLat1EntitiesE"})
    EXPECT_NE(dlsym(h, table), nullptr) << table;
  dlclose(h);
}
