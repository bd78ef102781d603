// Checksums and number texts side by side with well-known implementations:
//   CRC-32 (processor code and the portable tables) against zlib's crc32 and ISA-L's
//   crc32_gzip_refl (its fastest, folding with the widest carry-less multiplication the
//   processor has), SHA-1 against OpenSSL (SHA instructions where present) and Qt's
//   QCryptographicHash (same 64 MiB buffer), both also right after AVX code that leaves the
//   upper register halves dirty (an SSE-encoded kernel would slow down there on some
//   processors), the container fingerprint (8 lanes) against plain CRC-32, and strff
//   against snprintf and std::to_chars.  The ratios (ours / theirs, CPU-time medians of
//   interleaved repetitions) are printed at the end.
#include <benchmark/benchmark.h>

#include <QByteArrayView>
#include <QCryptographicHash>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifdef QYR_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef QYR_HAVE_ISAL
#include <isa-l/crc.h>
#endif
#ifdef QYR_HAVE_LIBCRYPTO
#include <openssl/evp.h>
#endif

#include "bench/bench_main.h"
#include "internal/QYR_cpudispatch.h"
#include "base/QYR_dstruct.h"
#include "base/QYR_stringl.h"

using namespace qyr;

namespace {

// 64 MiB, a multiple of 8, so the 8-byte fill in Buffer() ends exactly at the end of the string
// and never writes past it.
constexpr std::size_t kBufSize = 64u << 20;

// Built once on first use. main calls it before any benchmark runs, so filling 64 MiB is never
// part of a timed run. Every benchmark and check reads these same bytes.
const std::string& Buffer() {
  static const std::string buf = [] {
    std::string b(kBufSize, '\0');
    uint64_t s = 0x9E3779B97F4A7C15ull;
    // Each pass does one xorshift step on the 64-bit state and copies all 8 state bytes into the
    // buffer, so the content is fixed from run to run.
    for (std::size_t i = 0; i < b.size(); i += 8) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      std::memcpy(&b[i], &s, 8);
    }
    return b;
  }();
  return buf;
}

// 1024 doubles, made once by a 64-bit linear congruential step. The text benchmarks all convert
// exactly these values, so their item counts and inputs match.
const std::vector<double>& Values() {
  static const std::vector<double> v = [] {
    std::vector<double> r;
    uint64_t s = 12345;
    for (int i = 0; i < 1024; ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      double m = static_cast<double>(s >> 11) / 9007199254740992.0;  // [0,1)
      // s % 13 lies in 0..12, so the power of ten runs from 10^-4 to 10^8, and the magnitude stays
      // below 0.5 * 10^8. For example, a remainder of 0 gives a value in [-5e-5, 5e-5), which
      // prints as 0.0000 or -0.0000 at 4 decimals.
      r.push_back((m - 0.5) * std::pow(10.0, static_cast<int>(s % 13) - 4));
    }
    return r;
  }();
  return v;
}

void BM_CRC32_qyr(benchmark::State& st) {
  const std::string& b = Buffer();
  // DoNotOptimize keeps each result alive, so the whole CRC is computed on every iteration. The
  // byte count set below turns the median into a throughput figure.
  for (auto _ : st) benchmark::DoNotOptimize(CRC32ofBuffer(b.data(), static_cast<int64_t>(b.size())));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_CRC32_qyr)->Unit(benchmark::kMillisecond);

void BM_CRC32_qyr_portable(benchmark::State& st) {
  const std::string& b = Buffer();
  // SetPortableOnly returns the previous setting, which is restored after the loop. Without the
  // restore, every benchmark run after this one in the random interleaving would also take the
  // portable path.
  const bool old = dispatch::SetPortableOnly(true);
  for (auto _ : st) benchmark::DoNotOptimize(CRC32ofBuffer(b.data(), static_cast<int64_t>(b.size())));
  dispatch::SetPortableOnly(old);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_CRC32_qyr_portable)->Unit(benchmark::kMillisecond);

#ifdef QYR_HAVE_ZLIB
void BM_CRC32_zlib(benchmark::State& st) {
  const std::string& b = Buffer();
  for (auto _ : st)
    benchmark::DoNotOptimize(crc32(0L, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_CRC32_zlib)->Unit(benchmark::kMillisecond);
#endif

#ifdef QYR_HAVE_ISAL
void BM_CRC32_isal(benchmark::State& st) {
  const std::string& b = Buffer();
  for (auto _ : st)
    benchmark::DoNotOptimize(crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(b.data()), b.size()));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_CRC32_isal)->Unit(benchmark::kMillisecond);
#endif

// Leaves values in the upper halves of the 256-bit registers, as AVX code without a
// closing vzeroupper does (nothing on processors without AVX).
void DirtyUpperHalves() {
#if defined(__x86_64__)
  // Comparing a register with itself sets every byte of ymm15 to all ones, so its upper half is
  // left non-zero. The clobber tells the compiler that xmm15 is overwritten. The feature test runs
  // on each call.
  if (__builtin_cpu_supports("avx")) asm volatile("vpcmpeqb %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
#endif
}

void BM_CRC32_qyr_afterAVX(benchmark::State& st) {
  const std::string& b = Buffer();
  for (auto _ : st) {
    // Runs inside the timed loop, so every CRC pass starts from dirty upper halves rather than
    // only the first one.
    DirtyUpperHalves();
    benchmark::DoNotOptimize(CRC32ofBuffer(b.data(), static_cast<int64_t>(b.size())));
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_CRC32_qyr_afterAVX)->Unit(benchmark::kMillisecond);

void BM_CRCofData8Lanes_qyr(benchmark::State& st) {
  const std::string& b = Buffer();
  // Passes the buffer as b.size()/8 items with 8 as the third argument. The byte count still
  // covers all 64 MiB, so it can be set against BM_CRC32_qyr in the ratio table.
  for (auto _ : st) benchmark::DoNotOptimize(CRCofData(b.data(), static_cast<int64_t>(b.size() / 8), 8));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_CRCofData8Lanes_qyr)->Unit(benchmark::kMillisecond);

void BM_SHA1_qyr(benchmark::State& st) {
  const std::string& b = Buffer();
  for (auto _ : st) benchmark::DoNotOptimize(SHA1FromString(b));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_SHA1_qyr)->Unit(benchmark::kMillisecond);

void BM_SHA1_qyr_portable(benchmark::State& st) {
  const std::string& b = Buffer();
  const bool old = dispatch::SetPortableOnly(true);
  for (auto _ : st) benchmark::DoNotOptimize(SHA1FromString(b));
  dispatch::SetPortableOnly(old);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_SHA1_qyr_portable)->Unit(benchmark::kMillisecond);

void BM_SHA1_qyr_afterAVX(benchmark::State& st) {
  const std::string& b = Buffer();
  for (auto _ : st) {
    DirtyUpperHalves();
    benchmark::DoNotOptimize(SHA1FromString(b));
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_SHA1_qyr_afterAVX)->Unit(benchmark::kMillisecond);

#ifdef QYR_HAVE_LIBCRYPTO
// One-shot SHA-1 through OpenSSL's EVP interface into a 20-byte digest. The array starts zeroed
// and the call's return value and length are not checked, so a failed call yields zeros, which the
// check in main would then report as a mismatch.
std::array<unsigned char, 20> OpenSSLSHA1(const void* p, std::size_t n) {
  std::array<unsigned char, 20> md{};
  unsigned int len = 0;
  EVP_Digest(p, n, md.data(), &len, EVP_sha1(), nullptr);
  return md;
}

void BM_SHA1_openssl(benchmark::State& st) {
  const std::string& b = Buffer();
  for (auto _ : st) benchmark::DoNotOptimize(OpenSSLSHA1(b.data(), b.size()));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_SHA1_openssl)->Unit(benchmark::kMillisecond);
#endif

void BM_SHA1_qt(benchmark::State& st) {
  const std::string& b = Buffer();
  for (auto _ : st)
    benchmark::DoNotOptimize(QCryptographicHash::hash(QByteArrayView(b.data(), static_cast<qsizetype>(b.size())),
                                                      QCryptographicHash::Sha1));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_SHA1_qt)->Unit(benchmark::kMillisecond);

// Fixed form, 12 characters, 4 decimals.
void BM_FixedText_strff(benchmark::State& st) {
  // Items are counted per value, so each iteration adds 1024 conversions.
  const auto& v = Values();
  for (auto _ : st)
    for (double x : v) benchmark::DoNotOptimize(strff(x, 12, 4));
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_FixedText_strff);

void BM_FixedText_snprintf(benchmark::State& st) {
  const auto& v = Values();
  char buf[64];
  for (auto _ : st)
    for (double x : v) {
      // Right-aligned in at least 12 characters with 4 decimals, the same shape as the strff call.
      // Building a std::string means this peer also yields a string object for each value.
      std::snprintf(buf, sizeof buf, "%12.4f", x);
      benchmark::DoNotOptimize(std::string(buf));
    }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_FixedText_snprintf);

void BM_FixedText_to_chars(benchmark::State& st) {
  const auto& v = Values();
  char buf[64];
  for (auto _ : st)
    for (double x : v) {
      // Precision 4 with the fixed format gives 4 decimals without padding. For example, 3.14159
      // gives "3.1416" (6 characters), and the next line prepends 6 spaces. Texts already 12 or
      // longer, such as -12345678.1234 (14), are left as they are, as %12.4f would also widen.
      auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 4);
      std::string t(buf, r.ptr);
      if (t.size() < 12) t.insert(0, 12 - t.size(), ' ');
      benchmark::DoNotOptimize(t);
    }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_FixedText_to_chars);

// Exponent form with 4 significant digits (" 1.235E+0003", 12 characters).
void BM_ExpText_strff(benchmark::State& st) {
  const auto& v = Values();
  for (auto _ : st)
    for (double x : v) benchmark::DoNotOptimize(strff(x, 12, -1));
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_ExpText_strff);

void BM_ExpText_snprintf(benchmark::State& st) {
  const auto& v = Values();
  char buf[64];
  for (auto _ : st)
    for (double x : v) {
      // %.3E gives one digit before the point and 3 after, so 4 significant digits. printf writes
      // at least two exponent digits, so its text can be shorter than the 12-character form above.
      std::snprintf(buf, sizeof buf, "%12.3E", x);
      benchmark::DoNotOptimize(std::string(buf));
    }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_ExpText_snprintf);

void BM_ExpText_to_chars(benchmark::State& st) {
  const auto& v = Values();
  char buf[64];
  for (auto _ : st)
    for (double x : v) {
      // Precision 3 in scientific form gives 4 significant digits with a lowercase e and no
      // padding to 12.
      auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 3);
      benchmark::DoNotOptimize(std::string(buf, r.ptr));
    }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_ExpText_to_chars);

}  // namespace

// Each mismatch exits with status 1 before any benchmark runs. The checks compare the default
// dispatch path only.
int main(int argc, char** argv) {
  // The implementations must agree before their speed is compared.
  const std::string& b = Buffer();
#ifdef QYR_HAVE_ZLIB
  // The result is compared as uint32_t against zlib's uLong value over the same 64 MiB.
  if (static_cast<uint32_t>(CRC32ofBuffer(b.data(), static_cast<int64_t>(b.size()))) !=
      crc32(0L, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size()))) {
    std::fprintf(stderr, "CRC-32 differs from zlib\n");
    return 1;
  }
#endif
#ifdef QYR_HAVE_ISAL
  if (static_cast<uint32_t>(CRC32ofBuffer(b.data(), static_cast<int64_t>(b.size()))) !=
      crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(b.data()), b.size())) {
    std::fprintf(stderr, "CRC-32 differs from ISA-L\n");
    return 1;
  }
#endif
  // Only the first 1 MiB is hashed, which keeps the checks short. substr copies those bytes into a
  // temporary string.
  const TSHACode ours = SHA1FromString(b.substr(0, 1 << 20));
#ifdef QYR_HAVE_LIBCRYPTO
  // Compares all 20 digest bytes.
  if (std::memcmp(ours.data(), OpenSSLSHA1(b.data(), 1 << 20).data(), 20) != 0) {
    std::fprintf(stderr, "SHA-1 differs from OpenSSL\n");
    return 1;
  }
#endif
  // Not conditional, so the QCryptographicHash comparison runs in every build.
  const QByteArray theirs = QCryptographicHash::hash(QByteArrayView(b.data(), 1 << 20), QCryptographicHash::Sha1);
  if (std::memcmp(ours.data(), theirs.constData(), 20) != 0) {
    std::fprintf(stderr, "SHA-1 differs from QCryptographicHash\n");
    return 1;
  }
  // Called only after the checks pass. It adds the repetition, interleaving and aggregates-only
  // flags unless the command line already gives them.
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // A row whose benchmark was not built, for example with zlib, ISA-L or OpenSSL absent, has no
  // result and is skipped. The ratios use CPU time.
  qyr::bench::PrintRatios(rep, "Library / peer (medians; below 1 the library is faster):",
                          {{"CRC-32 / ISA-L", "BM_CRC32_qyr", "BM_CRC32_isal"},
                           {"CRC-32 after AVX code / ISA-L", "BM_CRC32_qyr_afterAVX", "BM_CRC32_isal"},
                           {"CRC-32 / zlib", "BM_CRC32_qyr", "BM_CRC32_zlib"},
                           {"CRC-32 portable path / zlib", "BM_CRC32_qyr_portable", "BM_CRC32_zlib"},
                           {"CRCofData, 8 lanes / CRC-32", "BM_CRCofData8Lanes_qyr", "BM_CRC32_qyr"},
                           {"SHA-1 / OpenSSL", "BM_SHA1_qyr", "BM_SHA1_openssl"},
                           {"SHA-1 after AVX code / OpenSSL", "BM_SHA1_qyr_afterAVX", "BM_SHA1_openssl"},
                           {"SHA-1 / QCryptographicHash", "BM_SHA1_qyr", "BM_SHA1_qt"},
                           {"SHA-1 portable path / QCryptographicHash", "BM_SHA1_qyr_portable", "BM_SHA1_qt"},
                           {"fixed-point text / snprintf", "BM_FixedText_strff", "BM_FixedText_snprintf"},
                           {"fixed-point text / std::to_chars", "BM_FixedText_strff", "BM_FixedText_to_chars"},
                           {"exponent text / snprintf", "BM_ExpText_strff", "BM_ExpText_snprintf"},
                           {"exponent text / std::to_chars", "BM_ExpText_strff", "BM_ExpText_to_chars"}},
                          qyr::bench::TClock::Cpu);
  benchmark::Shutdown();
  return 0;
}
