// TCurveFit: ASC import (every result code, round trip with the export).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "math/QYR_math2.h"
#include "platform/Classes.h"

using namespace qyr;

namespace {
struct TempDir {
  std::filesystem::path dir;
  TempDir() {
    // one folder per test and process: CTest runs the tests in parallel
    dir = std::filesystem::temp_directory_path() /
          ("qyr_stat_asc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~TempDir() { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::string f = (dir / name).string();
    WriteFileAtomically(f, text);
    return f;
  }
};

void Fill(TCurveFit& c) {
  c.EnterStatValue(10, 20);
  c.EnterStatValue(11, 19);
  c.EnterStatValue(-3, 4);
  c.EnterStatValue(7, 0.5);
}

// The object still holds what Fill entered.
void ExpectFilled(const TCurveFit& c) {
  EXPECT_EQ(c.NumData(), 4);
  EXPECT_EQ(c.DataX(2), 11.0);
  EXPECT_EQ(c.DataY(4), 0.5);
  EXPECT_EQ(c.sumx, 25.0L);
  EXPECT_EQ(c.MinX(), -3.0);
  EXPECT_EQ(c.MaxY(), 20.0);
}
}  // namespace

TEST(CurveFitAsc, ImportReadsBackTheExport) {
  TempDir t;
  TCurveFit src(nullptr);
  src.EnterStatValue(1.234, -5.678);
  src.EnterStatValue(2.5, 3.25);
  src.EnterStatValue(-0.004, 8.0);
  std::string f = (t.dir / "rt.asc").string();
  ASSERT_EQ(src.ExportAsASC(f, "round trip", 2), "");
  TCurveFit dst(nullptr);
  Fill(dst);
  double p;
  dst.KendallsTau(p);  // fills the rank cache
  ASSERT_EQ(dst.ImportASC(f), 0);
  EXPECT_EQ(dst.NumData(), 3);
  TCurveFit want(nullptr);  // the points as written, rounded to two decimals
  want.EnterStatValue(1.23, -5.68);
  want.EnterStatValue(2.5, 3.25);
  want.EnterStatValue(-0.0, 8.0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(dst.DataX(i), want.DataX(i));
    EXPECT_DOUBLE_EQ(dst.DataY(i), want.DataY(i));
  }
  EXPECT_DOUBLE_EQ(static_cast<double>(dst.sumx), static_cast<double>(want.sumx));
  EXPECT_DOUBLE_EQ(static_cast<double>(dst.sumxy), static_cast<double>(want.sumxy));
  EXPECT_EQ(dst.MinX(), -0.0);
  EXPECT_EQ(dst.MaxY(), 8.0);
  EXPECT_EQ(dst.KruskalGamma(), want.KruskalGamma());  // the cache was dropped
  // the imported points keep growing as usual
  EXPECT_EQ(dst.EnterStatValue(4, 4), 4);
  EXPECT_EQ(dst.DataX(4), 4.0);
}

TEST(CurveFitAsc, ImportNamesAttributesAndCodes) {
  TempDir t;
  TCurveFit c(nullptr);
  // row attributes, quoted column names and row names
  std::string f = t.Write("full.asc",
                          "Full layout\r\n2 ;nr. of columns\r\n3\r\nTRUE TRUE TRUE FALSE\r\n"
                          "\"x value\" \"y\"\r\n"
                          "1 \"row one\" 1.5 2.5\r\n2 second -1 4e2\r\n3 \"r 3\" 0 0\r\n");
  ASSERT_EQ(c.ImportASC(f), 0);
  EXPECT_EQ(c.NumData(), 3);
  EXPECT_EQ(c.DataX(1), 1.5);
  EXPECT_EQ(c.DataY(2), 400.0);
  EXPECT_EQ(c.DataX(3), 0.0);

  struct Case { const char* name; std::string text; int32_t code; } cases[] = {
      {"cols.asc", "t\r\nx\r\n3\r\nFALSE FALSE FALSE\r\n1 2\r\n", -1},
      {"rows.asc", "t\r\n2\r\nmany\r\nFALSE FALSE FALSE\r\n1 2\r\n", -2},
      {"switch.asc", "t\r\n2\r\n1\r\nFALSE MAYBE FALSE\r\n1 2\r\n", -3},
      {"attr.asc", "t\r\n2\r\n2\r\nTRUE FALSE FALSE\r\n1 1 2\r\nabc 3 4\r\n", -5},
      {"value.asc", "t\r\n2\r\n2\r\nFALSE FALSE FALSE\r\n1 2\r\n3 four\r\n", -6},
      {"short.asc", "t\r\n2\r\n3\r\nFALSE FALSE FALSE\r\n1 2\r\n3 4\r\n", -6},
      {"types.asc", "t\r\n2\r\n1\r\nFALSE FALSE FALSE TRUE\r\n1 2\r\n", -7},
  };
  for (const auto& k : cases) {
    TCurveFit d(nullptr);
    Fill(d);
    EXPECT_EQ(d.ImportASC(t.Write(k.name, k.text)), k.code) << k.name;
    ExpectFilled(d);  // a failed import leaves the object as it was
  }
  // (-4, a title holding a line feed, cannot come from a file: the line reader ends a
  // line at every CR, LF or CR LF.)
  // three columns: the message, and the object unchanged
  TCurveFit d(nullptr);
  Fill(d);
  try {
    d.ImportASC(t.Write("three.asc", "t\r\n3\r\n1\r\nFALSE FALSE FALSE\r\n1 2 3\r\n"));
    ADD_FAILURE();
  } catch (const EQYRMath2Error& e) {
    EXPECT_EQ(e.Message(), "TCurveFit.ImportASC: number of columns must be 2 (is actually 3).");
  }
  ExpectFilled(d);
  EXPECT_THROW(d.ImportASC((t.dir / "missing.asc").string()), EInOutError);
  ExpectFilled(d);
}
