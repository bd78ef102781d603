// Processor identification through the cpuid instruction (x86 only) and the clock
// speed through the time-stamp counter.
#include "base/QYR_cpuid.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define QYR_HAVE_CPUID 1
#else
#define QYR_HAVE_CPUID 0
#endif

namespace qyr {

const std::array<std::string_view, 32> CPUFeatureNames = {
    "Floating Point Unit",
    "V86 Mode Extensions",
    "Debug Extensions - I/O breakpoints supported",
    "Page Size Extensions (4 MB pages supported)",
    "Time Stamp Counter and RDTSC instruction are available",
    "Model Specific Registers",
    "Physical Address Extensions (36-bit address, 2MB pages)",
    "Machine Check Exception supported",
    "Compare Exchange Eight Byte instruction available",
    "Local APIC present (multiprocessor operation support)",
    "Fast system calls (AMD only)",
    "Fast system calls",
    "Memory Type Range Registers",
    "Page Global Enable",
    "Machine Check Architecture",
    "Conditional MOVe instructions",
    "Page Attribute Table",
    "36 bit Page Size Extensions",
    "Processor Serial Number",
    "Cache Flush",
    "reserved",
    "Debug Trace Store",
    "ACPI support",
    "MultiMedia Extensions",
    "FXSAVE and FXRSTOR instructions",
    "SSE instructions",
    "SSE2 (WNI) instructions",
    "self snoop",
    "reserved",
    "Automatic clock control",
    "IA64 instructions",
    "3DNow! instructions available",
};

namespace {

constexpr const char* kNoCpuId = "Cannot acquire CPU information (CPUID not supported)";
constexpr const char* kLevelNotSupported = "CPUID: execution level not supported";

// On processors without the instruction the registers stay 0, because TCpuIdRegs zero-initializes
// them; public callers go through QueryLeaf, which refuses such processors first.
cpuid_detail::TCpuIdRegs RawCpuId([[maybe_unused]] uint32_t leaf) {
  cpuid_detail::TCpuIdRegs r;
#if QYR_HAVE_CPUID
  __cpuid_count(leaf, 0, r.EAX, r.EBX, r.ECX, r.EDX);
#endif
  return r;
}

void AppendRegister(std::string& s, uint32_t reg) {
  // Bytes are taken low byte first, so 0x44434241 appends 'A', 'B', 'C', 'D'.
  for (int i = 0; i < 4; ++i) s += static_cast<char>((reg >> (8 * i)) & 0xFF);
}

std::string Hex8(uint32_t v) {
  char buf[9];
  // Nine bytes hold the eight digits and the terminating zero.
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

}  // namespace

namespace cpuid_detail {

TCpuIdRegs QueryLeaf(uint32_t Leaf) {
  if (!CPU_IDSupport()) throw EQYRCpuIdError(kNoCpuId);
  // The top bit picks the range: 0 for standard leaves, 0x80000000 for extended ones, and the base
  // leaf of each range reports its highest leaf in EAX. For example, 0x80000004 with a highest
  // extended leaf of 0x80000008 passes.
  const uint32_t base = Leaf & 0x80000000u;
  const uint32_t highest = RawCpuId(base).EAX;
  // An extended range that is not implemented reports a value below its base.
  if (highest < base || Leaf > highest) throw EQYRCpuIdError(kLevelNotSupported);
  return RawCpuId(Leaf);
}

}  // namespace cpuid_detail

using cpuid_detail::QueryLeaf;

bool CPU_IDSupport() {
#if QYR_HAVE_CPUID
  // On 32-bit processors this toggles the ID bit of the flags register; on x86-64 the
  // instruction always exists.
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

int32_t CPU_Count() {
  // sysconf returns -1 on failure; the count then falls back to 1, so callers never get 0 or a
  // negative number.
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int32_t>(n) : 1;
}

std::string CPU_VendorString() {
  auto r = QueryLeaf(0);
  std::string s;
  // The vendor text is spread over EBX, EDX and ECX in that order.
  AppendRegister(s, r.EBX);
  AppendRegister(s, r.EDX);
  AppendRegister(s, r.ECX);
  // The text is cut at the first zero byte, so a vendor text padded with zeros comes out shorter
  // than 12 and becomes "Unknown".
  std::size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s.size() < 12 ? "Unknown" : s;
}

uint32_t CPU_Signature() { return QueryLeaf(1).EAX; }
uint32_t CPU_FeatureSet() { return QueryLeaf(1).EDX; }
uint32_t CPU_ExtendedFeatureSet() { return QueryLeaf(0x80000001u).EDX; }
int32_t CPU_BrandID() { return static_cast<int32_t>(QueryLeaf(1).EBX & 0xFF); }

// Each field getter runs the instruction anew through CPU_Signature, so each one raises
// EQYRCpuIdError where the instruction is unavailable.
int32_t CPU_Type() { return static_cast<int32_t>((CPU_Signature() >> 12) & 0x3); }
bool CPU_OverDrive() { return CPU_Type() == 1; }
int32_t CPU_Family() { return static_cast<int32_t>((CPU_Signature() >> 8) & 0xF); }
int32_t CPU_ExFamily() { return static_cast<int32_t>((CPU_Signature() >> 20) & 0xFF); }
int32_t CPU_Model() { return static_cast<int32_t>((CPU_Signature() >> 4) & 0xF); }
int32_t CPU_ExModel() { return static_cast<int32_t>((CPU_Signature() >> 16) & 0xF); }
int32_t CPU_Stepping() { return static_cast<int32_t>(CPU_Signature() & 0xF); }

bool CPU_FDIVBugPresent() {
  // volatile keeps the compiler from folding the division at compile time.
  volatile double x = 4195835.0;
  volatile double y = 3145727.0;
  double q = x / y;
  double r = y * q - x;
  return r != 0.0;
}

std::string CPU_SerialNumber() {
  auto r = QueryLeaf(1);
  return Hex8(r.EAX) + Hex8(r.EDX) + Hex8(r.ECX);
}

std::string CPU_MarketName() {
  std::string s;
  // Three leaves of 16 bytes each give the 48 brand bytes, in register order EAX, EBX, ECX, EDX.
  for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
    auto r = QueryLeaf(leaf);
    AppendRegister(s, r.EAX);
    AppendRegister(s, r.EBX);
    AppendRegister(s, r.ECX);
    AppendRegister(s, r.EDX);
  }
  // Trimming treats every byte up to 32 as blank, including the zero padding; for "  Foo CPU"
  // followed by zeros, a stops at 'F' and b stops just after 'U'.
  std::size_t a = 0;
  while (a < s.size() && static_cast<unsigned char>(s[a]) <= 32) ++a;
  std::size_t b = s.size();
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32) --b;
  s = s.substr(a, b - a);
  // A control character left inside the trimmed text marks the whole text as unreadable.
  for (char c : s)
    if (static_cast<unsigned char>(c) < 32) return "unknown";
  return s;
}

float CPU_Speed(uint32_t DelayMs) {
  // A delay of 0 could leave the elapsed time at 0, so the rate could not be divided out.
  if (DelayMs == 0) throw EQYRCpuIdError("CPU_Speed: the measuring delay must be at least 1 ms");
  if (!CPU_IDSupport()) throw EQYRCpuIdError(kNoCpuId);
  // The time-stamp counter bit of the standard feature set must be set before __rdtsc may be used.
  if (!(CPU_FeatureSet() & (1u << static_cast<int>(TCPUFeatures::cpuft_tsc))))
    throw EQYRCpuIdError("CPU_Speed: the processor has no time-stamp counter");
#if QYR_HAVE_CPUID
  using Clock = std::chrono::steady_clock;
  // The counter is read right after the clock, so that both mark the same moment; the
  // elapsed time is the clock's own, so a thread that is interrupted while waiting still
  // measures correctly.
  const Clock::time_point t0 = Clock::now();
  const uint64_t c1 = __rdtsc();
  const Clock::time_point target = t0 + std::chrono::milliseconds(DelayMs);
  Clock::time_point t1 = Clock::now();
  while (t1 < target) t1 = Clock::now();
  const uint64_t c2 = __rdtsc();
  const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
  // Cycles per microsecond equal millions of cycles per second: 2,400,000 cycles over 1000 µs give
  // 2400 MHz.
  return static_cast<float>(static_cast<double>(c2 - c1) / us);
#else
  // This line is not reached, because without the instruction the CPU_IDSupport check above has
  // already thrown.
  return 0.0f;
#endif
}

}  // namespace qyr

#undef QYR_HAVE_CPUID
