// Processor identification, checked against what the kernel reports in /proc/cpuinfo.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/QYR_cpuid.h"

using namespace qyr;

namespace {

// The fields of the first processor of /proc/cpuinfo, and the number of processors.
struct ProcCpuInfo {
  std::map<std::string, std::string> Fields;
  int Processors = 0;
  bool Ok = false;
};

ProcCpuInfo ReadProcCpuInfo() {
  ProcCpuInfo info;
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    if (key == "processor") ++info.Processors;
    if (info.Processors == 1 && !info.Fields.count(key)) info.Fields[key] = value;
  }
  info.Ok = info.Processors > 0;
  return info;
}

std::set<std::string> Words(const std::string& s) {
  std::set<std::string> w;
  std::istringstream in(s);
  for (std::string t; in >> t;) w.insert(t);
  return w;
}

}  // namespace

TEST(CpuId, FeatureNameTable) {
  EXPECT_EQ(CPUFeatureNames.size(), 32u);
  EXPECT_EQ(CPUFeatureNames[static_cast<int>(TCPUFeatures::cpuft_fpu)], "Floating Point Unit");
  EXPECT_EQ(CPUFeatureNames[static_cast<int>(TCPUFeatures::cpuft_sepamd)], "Fast system calls (AMD only)");
  EXPECT_EQ(CPUFeatureNames[static_cast<int>(TCPUFeatures::cpuft_reserved2)], "reserved");
  EXPECT_EQ(CPUFeatureNames[static_cast<int>(TCPUFeatures::cpuft_3dnow)], "3DNow! instructions available");
  EXPECT_EQ(static_cast<int>(TCPUFeatures::cpuft_simd2), 26);
}

TEST(CpuId, FloatingPointDivisionIsCorrect) { EXPECT_FALSE(CPU_FDIVBugPresent()); }

TEST(CpuId, CountAgreesWithTheSystem) {
  ProcCpuInfo info = ReadProcCpuInfo();
  if (!info.Ok) GTEST_SKIP() << "/proc/cpuinfo is not readable";
  EXPECT_EQ(CPU_Count(), info.Processors);
}

#if defined(__i386__) || defined(__x86_64__)

TEST(CpuId, AgreesWithProcCpuInfo) {
  ASSERT_TRUE(CPU_IDSupport());
  ProcCpuInfo info = ReadProcCpuInfo();
  if (!info.Ok) GTEST_SKIP() << "/proc/cpuinfo is not readable";

  std::string vendor = CPU_VendorString();
  EXPECT_EQ(vendor.size(), 12u);
  EXPECT_EQ(vendor, info.Fields["vendor_id"]);

  // The kernel shows the displayed family and model, which fold in the extended fields.
  uint32_t sig = CPU_Signature();
  EXPECT_EQ(CPU_Family(), static_cast<int>((sig >> 8) & 0xF));
  EXPECT_EQ(CPU_Stepping(), static_cast<int>(sig & 0xF));
  int family = CPU_Family() == 0xF ? CPU_Family() + CPU_ExFamily() : CPU_Family();
  int model = family >= 6 ? CPU_Model() + (CPU_ExModel() << 4) : CPU_Model();
  EXPECT_EQ(std::to_string(family), info.Fields["cpu family"]);
  EXPECT_EQ(std::to_string(model), info.Fields["model"]);
  EXPECT_EQ(std::to_string(CPU_Stepping()), info.Fields["stepping"]);
  EXPECT_EQ(CPU_OverDrive(), CPU_Type() == 1);

  std::string serial = CPU_SerialNumber();
  ASSERT_EQ(serial.size(), 24u);
  EXPECT_EQ(serial.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(std::stoul(serial.substr(0, 8), nullptr, 16), sig);
  EXPECT_EQ(std::stoul(serial.substr(8, 8), nullptr, 16), CPU_FeatureSet());
  EXPECT_EQ(CPU_BrandID(), static_cast<int>(cpuid_detail::QueryLeaf(1).EBX & 0xFF));
}

namespace {

// Under a hypervisor (leaf 1, ECX bit 31; the kernel shows it as "hypervisor") the kernel
// hides feature flags the host does not let it use, and the hypervisor may name the model.
bool UnderHypervisor(const std::set<std::string>& flags) {
  return (cpuid_detail::QueryLeaf(1).ECX >> 31) != 0 || flags.count("hypervisor") != 0;
}

// Runs of blanks as one blank, none at the ends.
std::string Squeezed(const std::string& s) {
  std::string o;
  std::istringstream in(s);
  for (std::string t; in >> t;) o += (o.empty() ? "" : " ") + t;
  return o;
}

}  // namespace

TEST(CpuId, FeatureBitsAgreeWithTheKernel) {
  ProcCpuInfo info = ReadProcCpuInfo();
  if (!info.Ok) GTEST_SKIP() << "/proc/cpuinfo is not readable";
  // The kernel's names of the standard feature bits (empty: the kernel shows none).
  static const char* const kLinuxName[32] = {
      "fpu",  "vme",  "de",   "pse",     "tsc",  "msr", "pae",  "mce", "cx8",  "apic", "",
      "sep",  "mtrr", "pge",  "mca",     "cmov", "pat", "pse36", "pn", "clflush", "",  "dts",
      "acpi", "mmx",  "fxsr", "sse",     "sse2", "ss",  "ht",   "tm",  "ia64", "pbe"};
  const std::set<std::string> flags = Words(info.Fields["flags"]);
  const uint32_t fs = CPU_FeatureSet();
  // The kernel never shows a flag the processor lacks, but it may hide one it has: it
  // disables some itself, and under a hypervisor more are hidden.  The basic ones that
  // every x86 processor running this kernel has must agree both ways.
  static const std::set<std::string> kAlwaysShown = {"fpu", "tsc", "cx8", "cmov", "mmx", "fxsr", "sse", "sse2"};
  for (int bit = 0; bit < 32; ++bit) {
    if (!*kLinuxName[bit]) continue;
    const bool cpu = ((fs >> bit) & 1u) != 0, kernel = flags.count(kLinuxName[bit]) != 0;
    if (kernel) {
      EXPECT_TRUE(cpu) << "bit " << bit << " (" << kLinuxName[bit] << ") shown by the kernel but not set";
    }
    if (kAlwaysShown.count(kLinuxName[bit])) {
      EXPECT_EQ(cpu, kernel) << kLinuxName[bit];
    }
  }
  // Leaf $80000001: the long-mode bit of a 64-bit processor.
  if (flags.count("lm")) {
    EXPECT_TRUE(CPU_ExtendedFeatureSet() & (1u << 29));
  }
}

TEST(CpuId, MarketNameAgreesWithTheKernel) {
  ProcCpuInfo info = ReadProcCpuInfo();
  if (!info.Ok) GTEST_SKIP() << "/proc/cpuinfo is not readable";
  const std::string name = CPU_MarketName();
  if (name == "unknown") GTEST_SKIP() << "the processor gives no market name";
  const std::string kernelName = info.Fields["model name"];
  if (Squeezed(name) != Squeezed(kernelName) && UnderHypervisor(Words(info.Fields["flags"])))
    GTEST_SKIP() << "under a hypervisor the kernel shows \"" << kernelName << "\", the processor says \"" << name
                 << "\"";
  EXPECT_EQ(Squeezed(name), Squeezed(kernelName));
}

TEST(CpuId, LeavesAboveTheHighestAreRefused) {
  uint32_t highest = cpuid_detail::QueryLeaf(0).EAX;
  try {
    cpuid_detail::QueryLeaf(highest + 1);
    FAIL() << "no exception";
  } catch (const EQYRCpuIdError& e) {
    EXPECT_STREQ(e.what(), "CPUID: execution level not supported");
  }
  uint32_t highestExt = cpuid_detail::QueryLeaf(0x80000000u).EAX;
  EXPECT_THROW(cpuid_detail::QueryLeaf(highestExt + 1), EQYRCpuIdError);
}

TEST(CpuId, SpeedNeedsNoPrivilegesAndIsConsistent) {
  EXPECT_THROW(CPU_Speed(0), EQYRCpuIdError);
  // The time-stamp counter runs at a fixed rate: two measuring spans agree closely.
  float a = CPU_Speed(100);
  float b = CPU_Speed(200);
  EXPECT_GT(a, 100.0f);
  EXPECT_LT(a, 10000.0f);
  EXPECT_NEAR(a / b, 1.0f, 0.05f);
}

#else

TEST(CpuId, ReportsMissingInstruction) {
  EXPECT_FALSE(CPU_IDSupport());
  try {
    CPU_VendorString();
    FAIL() << "no exception";
  } catch (const EQYRCpuIdError& e) {
    EXPECT_STREQ(e.what(), "Cannot acquire CPU information (CPUID not supported)");
  }
  EXPECT_THROW(CPU_Speed(10), EQYRCpuIdError);
}

#endif
