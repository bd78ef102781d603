// Identification of the processor the program runs on: vendor, signature, feature bits,
// brand text, the floating-point division test and the clock speed measured with the
// time-stamp counter.  The identification instruction exists only on x86 processors; on
// others CPU_IDSupport is false and every routine that needs the instruction raises
// EQYRCpuIdError.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRCpuIdError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// The 32 bits of the standard feature set (EDX of leaf 1), in bit order.
enum class TCPUFeatures {
  cpuft_fpu, cpuft_vme, cpuft_de, cpuft_pse, cpuft_tsc, cpuft_msr, cpuft_pae, cpuft_mce,
  cpuft_cx8, cpuft_apic, cpuft_sepamd, cpuft_sep, cpuft_mtrr, cpuft_pge, cpuft_mca, cpuft_cmov,
  cpuft_pat, cpuft_pse36, cpuft_serial, cpuft_clflush, cpuft_reserved1, cpuft_dts, cpuft_acpi, cpuft_mmx,
  cpuft_xsr, cpuft_simd, cpuft_simd2, cpuft_ss, cpuft_reserved2, cpuft_tm, cpuft_ia64, cpuft_3dnow
};

// One description per feature bit, indexed by the ordinal of TCPUFeatures.
extern const std::array<std::string_view, 32> CPUFeatureNames;

// True when the processor has the identification instruction.
bool CPU_IDSupport();
// Number of processors the system has online.
int32_t CPU_Count();
// The 12-character vendor text of leaf 0 ("GenuineIntel", "AuthenticAMD"); "Unknown" when
// it is shorter.
std::string CPU_VendorString();
// EAX of leaf 1.
uint32_t CPU_Signature();
// EDX of leaf 1: the bits named by TCPUFeatures.
uint32_t CPU_FeatureSet();
// EDX of leaf $80000001.
uint32_t CPU_ExtendedFeatureSet();
// The low byte of EBX of leaf 1.
int32_t CPU_BrandID();
// Fields of the signature (0 when the signature is 0).
int32_t CPU_Type();        // bits 12-13
bool CPU_OverDrive();      // type = 1
int32_t CPU_Family();      // bits 8-11
int32_t CPU_ExFamily();    // bits 20-27
int32_t CPU_Model();       // bits 4-7
int32_t CPU_ExModel();     // bits 16-19
int32_t CPU_Stepping();    // bits 0-3
// The classic division test: 4195835 / 3145727 multiplied back must give the dividend.
bool CPU_FDIVBugPresent();
// EAX, EDX and ECX of leaf 1, each as 8 upper-case hexadecimal digits (24 digits).
std::string CPU_SerialNumber();
// The 48-character brand text of the leaves $80000002..$80000004 without leading and
// trailing blanks and control characters; "unknown" when a control character remains.
std::string CPU_MarketName();
// The clock of the time-stamp counter in MHz, measured over DelayMs milliseconds by busy
// waiting at the thread's normal priority.  A delay of 0 raises EQYRCpuIdError, as does a
// processor without identification instruction or time-stamp counter.
float CPU_Speed(uint32_t DelayMs);

namespace cpuid_detail {
struct TCpuIdRegs {
  uint32_t EAX = 0, EBX = 0, ECX = 0, EDX = 0;
};
// Runs the identification instruction for Leaf after checking that the processor has
// it and that Leaf does not exceed the highest standard or extended leaf; raises
// EQYRCpuIdError otherwise.
TCpuIdRegs QueryLeaf(uint32_t Leaf);
}  // namespace cpuid_detail

}  // namespace qyr
QYR_PUBLIC_END
