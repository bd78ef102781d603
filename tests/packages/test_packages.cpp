// Each runtime package loads with every symbol resolved and exports its interface.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace {
void* Load(const char* lib) {
  std::string path = std::string(QYR_LIB_DIR) + "/lib" + lib + ".so";
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(h, nullptr) << lib << ": " << dlerror();
  return h;
}
}  // namespace

TEST(Packages, EachLoadsWithRtldNow) {
  for (const char* lib : {"tarnel_rt", "ferrix_rt", "vostel_rt", "lumbra_rt", "pellow_rt"}) {
    void* h = Load(lib);
    if (h) dlclose(h);
  }
}

TEST(Packages, BasePackageExportsProgressCounter) {
  void* h = Load("tarnel_rt");
  ASSERT_NE(h, nullptr);
  // qyr::ProcStat and qyr::AbortMathProc, by their linker names.
  auto* procStat = static_cast<double*>(dlsym(h, "_ZN3qyr8ProcStatE"));
  auto* abortFlag = static_cast<bool*>(dlsym(h, "_ZN3qyr13AbortMathProcE"));
  ASSERT_NE(procStat, nullptr);
  ASSERT_NE(abortFlag, nullptr);
  EXPECT_EQ(*procStat, 0.0);
  EXPECT_FALSE(*abortFlag);
  EXPECT_NE(dlsym(h, "_ZN3qyr10MonthShortE"), nullptr);
  dlclose(h);
}
