// Checksums and encodings: CRC-16, CRC-32 (carry-less multiplication where the processor
// has it, else table driven with sixteen bytes per step), container
// fingerprints, ASCII85 and SHA-1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "internal/QYR_cpudispatch.h"
#include "base/QYR_dstruct.h"

namespace qyr {

namespace {

// ---------------------------------------------------------------- tables

struct TCRC16Table {
  // CRC-16 table for polynomial 0x1021, most significant bit first. Entry i is the register after
  // shifting byte i through eight steps, so CalcNextCRC16 needs one lookup per byte.
  uint16_t t[256];
  constexpr TCRC16Table() : t{} {
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t c = static_cast<uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
      t[i] = c;
    }
  }
};
// Being constexpr, the table is built at compile time, so no run-time initialization order
// applies.
constexpr TCRC16Table kCRC16;

// Table k gives the register contribution of a byte that is followed by k further bytes.
struct TCRC32Tables {
  // t[0] is the byte table for the reflected polynomial 0xEDB88320, least significant bit first.
  // Each further table pushes the previous entry through one more zero byte. This lets UpdateCRC32
  // combine 16 bytes with 16 independent lookups.
  uint32_t t[16][256];
  constexpr TCRC32Tables() : t{} {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 16; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};
constexpr TCRC32Tables kCRC32;

// Assembling the value from single bytes reads little-endian order at any alignment and on any
// host byte order.
inline uint32_t Load32LE(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

#if QYR_X86_KERNELS
// CRC-32 by folding with carry-less multiplication: the register plus the data so far is
// kept as 128-bit lanes; a lane D bytes before the current position is folded forward
// by multiplying its halves with x^(8D+32) and x^(8D-32) mod P (bit-reflected, the
// constants below), then a Barrett reduction gives the 32-bit register.  c is the
// register as the table steps keep it.
//
// The 128-bit code is written once (Fold128Body, 64 bytes per step) and compiled twice:
// for SSE4.1 and for AVX, whose VEX encoding avoids the penalty of legacy SSE code next
// to AVX code on some processors.  Processors with AVX-512 and wide carry-less
// multiplication fold 256 bytes per step in four 512-bit registers.
#define QYR_CLMUL_SSE QYR_TARGET("pclmul,sse4.1")
QYR_CLMUL_SSE inline __m128i ClmulLoad(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
// One fold step: the two 64-bit halves of x are multiplied carry-lessly by the matching halves of
// k, and both products are XORed into the next 16 data bytes.
QYR_CLMUL_SSE inline __m128i ClmulFold(__m128i x, __m128i k, __m128i data) {
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), data);
}

// Folds the 16-byte blocks of p (len a multiple of 16) into x1, then reduces to 32 bits.
QYR_CLMUL_SSE __attribute__((always_inline)) inline uint32_t Fold128Tail(__m128i x1, const uint8_t* p, std::size_t len) {
  const __m128i k3k4 = _mm_set_epi64x(0x00000000ccaa009eLL, 0x00000001751997d0LL);  // D = 16
  const __m128i k5 = _mm_set_epi64x(0, 0x0000000163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x00000001F7011641LL, 0x00000001DB710641LL);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  // Each remaining 16-byte block is folded in with the D = 16 pair.
  while (len >= 16) {
    x1 = ClmulFold(x1, k3k4, ClmulLoad(p));
    p += 16;
    len -= 16;
  }
  // 128 -> 64 bits, then 64 -> 32 bits.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k3k4, x1, 0x01));
  __m128i x2b = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), x2b);
  // Barrett reduction.
  x2b = x1;
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  // After the Barrett steps the 32-bit register sits in dword 1.
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// Len is at least 64 and a multiple of 16.
QYR_CLMUL_SSE __attribute__((always_inline)) inline uint32_t Fold128Body(uint32_t c, const uint8_t* p, std::size_t len) {
  const __m128i k1k2 = _mm_set_epi64x(0x00000001c6e41596LL, 0x0000000154442bd4LL);  // D = 64
  const __m128i k3k4 = _mm_set_epi64x(0x00000000ccaa009eLL, 0x00000001751997d0LL);  // D = 16
  // The running register enters by XOR into the first four data bytes, as the table code does with
  // Load32LE(p) ^ c. Four accumulators keep four independent multiplications in flight.
  __m128i x1 = _mm_xor_si128(ClmulLoad(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = ClmulLoad(p + 16), x3 = ClmulLoad(p + 32), x4 = ClmulLoad(p + 48);
  p += 64;
  len -= 64;
  while (len >= 64) {
    x1 = ClmulFold(x1, k1k2, ClmulLoad(p));
    x2 = ClmulFold(x2, k1k2, ClmulLoad(p + 16));
    x3 = ClmulFold(x3, k1k2, ClmulLoad(p + 32));
    x4 = ClmulFold(x4, k1k2, ClmulLoad(p + 48));
    p += 64;
    len -= 64;
  }
  // x2, x3 and x4 lie 16, 32 and 48 bytes after x1. Folding them in one by one with the D = 16
  // pair leaves a single lane for Fold128Tail.
  x1 = ClmulFold(x1, k3k4, x2);
  x1 = ClmulFold(x1, k3k4, x3);
  x1 = ClmulFold(x1, k3k4, x4);
  return Fold128Tail(x1, p, len);
}

// Both entry points share one body. UpdateCRC32 picks the AVX one when the processor reports AVX.
QYR_CLMUL_SSE uint32_t FoldCRC32SSE(uint32_t c, const uint8_t* p, std::size_t len) { return Fold128Body(c, p, len); }
QYR_TARGET("pclmul,avx") uint32_t FoldCRC32AVX(uint32_t c, const uint8_t* p, std::size_t len) {
  return Fold128Body(c, p, len);
}

#define QYR_CLMUL_512 QYR_TARGET("vpclmulqdq,avx512f,avx512bw,avx512vl,pclmul,sse4.1")
QYR_CLMUL_512 inline __m512i Fold512(__m512i x, __m512i k, __m512i data) {
  const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
  const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
  return _mm512_ternarylogic_epi64(lo, hi, data, 0x96);  // lo ^ hi ^ data
}

// Len is at least 256 and a multiple of 16.
QYR_CLMUL_512 uint32_t FoldCRC32x512(uint32_t c, const uint8_t* p, std::size_t len) {
  // The same pair of constants in every lane: D = 256 and D = 64 (D = 512 below).
  const __m512i k256 = _mm512_set_epi64(0x00000001322d1430LL, 0x000000011542778aLL, 0x00000001322d1430LL,
                                        0x000000011542778aLL, 0x00000001322d1430LL, 0x000000011542778aLL,
                                        0x00000001322d1430LL, 0x000000011542778aLL);
  const __m512i k64 = _mm512_set_epi64(0x00000001c6e41596LL, 0x0000000154442bd4LL, 0x00000001c6e41596LL,
                                       0x0000000154442bd4LL, 0x00000001c6e41596LL, 0x0000000154442bd4LL,
                                       0x00000001c6e41596LL, 0x0000000154442bd4LL);
  // As in Fold128Body, c is XORed into the first four bytes. Each 512-bit register holds four
  // 128-bit lanes of consecutive data.
  __m512i x0 = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c))));
  __m512i x1 = _mm512_loadu_si512(p + 64), x2 = _mm512_loadu_si512(p + 128), x3 = _mm512_loadu_si512(p + 192);
  p += 256;
  len -= 256;
  if (len >= 256) {
    // Long data: eight registers, 512 bytes per step (more independent multiplications in
    // flight), folded to four at the end.
    const __m512i k512 = _mm512_set_epi64(0x00000001d741f35cLL, 0x000000001072db28LL, 0x00000001d741f35cLL,
                                          0x000000001072db28LL, 0x00000001d741f35cLL, 0x000000001072db28LL,
                                          0x00000001d741f35cLL, 0x000000001072db28LL);
    __m512i x4 = _mm512_loadu_si512(p), x5 = _mm512_loadu_si512(p + 64), x6 = _mm512_loadu_si512(p + 128),
            x7 = _mm512_loadu_si512(p + 192);
    p += 256;
    len -= 256;
    while (len >= 512) {
      x0 = Fold512(x0, k512, _mm512_loadu_si512(p));
      x1 = Fold512(x1, k512, _mm512_loadu_si512(p + 64));
      x2 = Fold512(x2, k512, _mm512_loadu_si512(p + 128));
      x3 = Fold512(x3, k512, _mm512_loadu_si512(p + 192));
      x4 = Fold512(x4, k512, _mm512_loadu_si512(p + 256));
      x5 = Fold512(x5, k512, _mm512_loadu_si512(p + 320));
      x6 = Fold512(x6, k512, _mm512_loadu_si512(p + 384));
      x7 = Fold512(x7, k512, _mm512_loadu_si512(p + 448));
      p += 512;
      len -= 512;
    }
    x0 = Fold512(x0, k256, x4);
    x1 = Fold512(x1, k256, x5);
    x2 = Fold512(x2, k256, x6);
    x3 = Fold512(x3, k256, x7);
  }
  while (len >= 256) {
    x0 = Fold512(x0, k256, _mm512_loadu_si512(p));
    x1 = Fold512(x1, k256, _mm512_loadu_si512(p + 64));
    x2 = Fold512(x2, k256, _mm512_loadu_si512(p + 128));
    x3 = Fold512(x3, k256, _mm512_loadu_si512(p + 192));
    p += 256;
    len -= 256;
  }
  // The four registers lie 64 bytes apart, so the D = 64 pair merges them into x0. Whole 64-byte
  // chunks that remain then fold into x0 directly.
  x0 = Fold512(x0, k64, x1);
  x0 = Fold512(x0, k64, x2);
  x0 = Fold512(x0, k64, x3);
  while (len >= 64) {
    x0 = Fold512(x0, k64, _mm512_loadu_si512(p));
    p += 64;
    len -= 64;
  }
  // The four lanes to one: lanes 0, 1, 2 lie 48, 32 and 16 bytes before lane 3.
  const __m512i kLanes = _mm512_set_epi64(0, 0, 0x00000000ccaa009eLL, 0x00000001751997d0LL, 0x000000015a546366LL,
                                          0x00000000f1da05aaLL, 0x0000000174359406LL, 0x000000003db1ecdcLL);
  // Lanes 0 to 2 are multiplied by their own distance constants and XORed with lane 3. This gives
  // one 128-bit value, and Fold128Tail folds the last 0 to 48 bytes into it.
  const __m512i t = _mm512_xor_si512(_mm512_clmulepi64_epi128(x0, kLanes, 0x00), _mm512_clmulepi64_epi128(x0, kLanes, 0x11));
  __m128i x = _mm_xor_si128(_mm512_maskz_extracti32x4_epi32(0xF, t, 0), _mm512_maskz_extracti32x4_epi32(0xF, t, 1));
  x = _mm_xor_si128(x, _mm512_maskz_extracti32x4_epi32(0xF, t, 2));
  x = _mm_xor_si128(x, _mm512_maskz_extracti32x4_epi32(0xF, x0, 3));
  return Fold128Tail(x, p, len);
}

#endif

}  // namespace

// ---------------------------------------------------------------- CRC-16

uint16_t CalcNextCRC16(uint8_t b, uint16_t crc) {
  // One MSB-first step: the top register byte XORed with b selects the table entry. No start value
  // or final XOR is applied here.
  return static_cast<uint16_t>(kCRC16.t[((crc >> 8) ^ b) & 0xFF] ^ (crc << 8));
}

// crcCCITT starts from 0xFFFF and every other mode from 0, with no final XOR. NumBytes is clamped
// to the buffer size; a value of 0 or less returns the start value.
uint16_t CRC16ofBuffer(const TBytes& Buffer, int32_t NumBytes, TCRC16Mode Mode) {
  uint16_t crc = Mode == TCRC16Mode::crcCCITT ? 0xFFFF : 0;
  const std::size_t n = NumBytes <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(NumBytes), Buffer.size());
  for (std::size_t i = 0; i < n; ++i) crc = CalcNextCRC16(Buffer[i], crc);
  return crc;
}

// ---------------------------------------------------------------- CRC-32

int32_t CalcNextCRC32(uint8_t b, int32_t crc) {
  // One reflected byte step without pre- or post-inversion. CRC32ofBuffer shows the convention:
  // start from 0xFFFFFFFF and complement at the end.
  uint32_t c = static_cast<uint32_t>(crc);
  return static_cast<int32_t>(kCRC32.t[0][(c ^ b) & 0xFF] ^ (c >> 8));
}

// Advances a raw register c over the bytes, so chained calls over consecutive pieces give the same
// register as one call over the whole. The caller owns the start value and final complement. A
// null buffer or a non-positive count returns c unchanged.
uint32_t UpdateCRC32(uint32_t c, const void* Buffer, int64_t NumBytes) {
  const uint8_t* p = static_cast<const uint8_t*>(Buffer);
  if (NumBytes <= 0 || !p) return c;
  std::size_t n = static_cast<std::size_t>(NumBytes);
  const auto& t = kCRC32.t;
#if QYR_X86_KERNELS
  // The 128-byte minimum makes bulk, rounded down to a multiple of 16, at least 64, as Fold128Body
  // requires. The wide kernel's 256-byte minimum is checked separately.
  if (n >= 128 && dispatch::Has(dispatch::TCpuFeature::cfCLMUL)) {
    // Example: a p whose low address bits are 40 takes 24 table steps before the boundary, and an
    // aligned p takes none thanks to the final & 63. The 1024-byte guard leaves at least 961 bytes
    // after the head.
    if (n >= 1024 && dispatch::Has(dispatch::TCpuFeature::cfCLMUL512)) {
      // The wide kernel loads whole cache lines: the bytes before the next 64-byte
      // boundary go through the table first.
      for (std::size_t head = (64 - (reinterpret_cast<std::uintptr_t>(p) & 63)) & 63; head > 0; --head, --n)
        c = kCRC32.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    }
    // After the fold, fewer than 16 bytes remain for the table loops below.
    const std::size_t bulk = n & ~static_cast<std::size_t>(15);
    if (bulk >= 256 && dispatch::Has(dispatch::TCpuFeature::cfCLMUL512))
      c = FoldCRC32x512(c, p, bulk);
    else if (dispatch::Has(dispatch::TCpuFeature::cfAVX))
      c = FoldCRC32AVX(c, p, bulk);
    else
      c = FoldCRC32SSE(c, p, bulk);
    p += bulk;
    n -= bulk;
  }
#endif
  // Sixteen bytes per step through sixteen tables.
  while (n >= 16) {
    // The register enters through the first four bytes. The byte at offset 0 has fifteen bytes
    // after it in the group and so uses t[15]; the byte at offset 15 uses t[0].
    const uint32_t a = Load32LE(p) ^ c, b = Load32LE(p + 4), d = Load32LE(p + 8), e = Load32LE(p + 12);
    c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
        t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
        t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
        t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
    p += 16;
    n -= 16;
  }
  // The same scheme for eight bytes, with single byte steps for the rest.
  while (n >= 8) {
    uint32_t lo = Load32LE(p) ^ c;
    uint32_t hi = Load32LE(p + 4);
    c = kCRC32.t[7][lo & 0xFF] ^ kCRC32.t[6][(lo >> 8) & 0xFF] ^ kCRC32.t[5][(lo >> 16) & 0xFF] ^
        kCRC32.t[4][lo >> 24] ^ kCRC32.t[3][hi & 0xFF] ^ kCRC32.t[2][(hi >> 8) & 0xFF] ^
        kCRC32.t[1][(hi >> 16) & 0xFF] ^ kCRC32.t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) c = kCRC32.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

// Start 0xFFFFFFFF and complement at the end, giving the usual CRC-32: "123456789" gives
// 0xCBF43926, returned as the bits of an int32_t.
int32_t CRC32ofBuffer(const void* Buffer, int64_t NumBytes) {
  return static_cast<int32_t>(~UpdateCRC32(0xFFFFFFFFu, Buffer, NumBytes));
}

// NumBytes is clamped to Buffer.size(). A count of 0 or less hashes nothing and gives 0, the
// complement of 0xFFFFFFFF.
int32_t CRC32ofBuffer(const TBytes& Buffer, int32_t NumBytes) {
  const int64_t n = NumBytes <= 0 ? 0 : std::min<int64_t>(NumBytes, static_cast<int64_t>(Buffer.size()));
  return CRC32ofBuffer(Buffer.data(), n);
}

// Returns 0 when the file cannot be opened, a read fails or closing fails, so 0 also stands for
// every failure.
int32_t CalcCRC32ofFile(const std::string& FName) {
  std::FILE* f = nullptr;
  try {
    f = OpenStdioFileForReading(FName);
  } catch (const EInOutError&) {  // not opened: 0, as for any error
  }
  if (!f) return 0;
  uint32_t c = 0xFFFFFFFFu;
  std::vector<uint8_t> buf(65536);
  bool ok = true;
  for (;;) {
    // A read shorter than the buffer marks the end, and ferror tells an error apart. When the file
    // size is a multiple of 65536, one extra read returns 0 bytes, which UpdateCRC32 ignores.
    std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
    c = UpdateCRC32(c, buf.data(), static_cast<int64_t>(n));
    if (n < buf.size()) {
      ok = !std::ferror(f);
      break;
    }
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok) return 0;
  return static_cast<int32_t>(~c);
}

// ---------------------------------------------------------------- container fingerprints

TCRCLanes::TCRCLanes(int32_t ElemSize) : FElemSize(ElemSize < 1 ? 1 : ElemSize) {
  // One CRC-32 register per byte position of an element, each starting at 0xFFFFFFFF. An ElemSize
  // below 1 is taken as 1.
  FReg.assign(static_cast<std::size_t>(FElemSize), 0xFFFFFFFFu);
}

void TCRCLanes::Add(const void* Element) { AddBlock(Element, 1); }

// Byte i of every element goes to lane i: with ElemSize 4, lane 0 sees bytes 0, 4, 8 and so on.
// Each lane is a plain CRC over its own bytes, so elements added one by one or in blocks give the
// same registers.
void TCRCLanes::AddBlock(const void* Elements, int64_t NumElements) {
  const uint8_t* p = static_cast<const uint8_t*>(Elements);
  if (!p || NumElements <= 0) return;
  const std::size_t E = static_cast<std::size_t>(FElemSize);
  // For runs of at least 256 elements of at most 64 bytes, the bytes of up to 4096 elements are
  // copied lane by lane into contiguous scratch. This lets UpdateCRC32's wide paths work on them;
  // the scratch is at most 64 × 4096 bytes.
  if (NumElements >= 256 && E <= 64) {
    // Long runs: gather each lane's bytes of a chunk of elements, then run the block CRC
    // over every lane.
    constexpr std::size_t kChunk = 4096;
    std::vector<uint8_t> lanes(E * kChunk);
    while (NumElements > 0) {
      const std::size_t n = std::min<std::size_t>(kChunk, static_cast<std::size_t>(NumElements));
      for (std::size_t i = 0; i < E; ++i) {
        uint8_t* dst = lanes.data() + i * kChunk;
        const uint8_t* src = p + i;
        for (std::size_t k = 0; k < n; ++k) dst[k] = src[k * E];
      }
      for (std::size_t i = 0; i < E; ++i) FReg[i] = UpdateCRC32(FReg[i], lanes.data() + i * kChunk, static_cast<int64_t>(n));
      p += n * E;
      NumElements -= static_cast<int64_t>(n);
    }
    return;
  }
  const auto& t = kCRC32.t[0];
  for (int64_t k = 0; k < NumElements; ++k, p += E)
    for (std::size_t i = 0; i < E; ++i) FReg[i] = t[(FReg[i] ^ p[i]) & 0xFF] ^ (FReg[i] >> 8);
}

// Complements lane i without changing the register, so elements can still be added afterwards. An
// index outside 0..ElemSize-1 gives 0.
uint32_t TCRCLanes::Lane(int32_t i) const {
  if (i < 0 || i >= FElemSize) return 0;
  return ~FReg[static_cast<std::size_t>(i)];
}

// Eight upper-case hex digits per lane, lane 0 first, so the text has 8 × ElemSize characters.
std::string TCRCLanes::Digits() const {
  std::string s;
  s.reserve(FReg.size() * 8);
  char buf[9];
  for (uint32_t r : FReg) {
    std::snprintf(buf, sizeof buf, "%08X", ~r);
    s.append(buf, 8);
  }
  return s;
}

// Gives the fingerprint of NumElements elements of ElemSize bytes each in a single call.
std::string CRCofData(const void* Data, int64_t NumElements, int32_t ElemSize) {
  TCRCLanes lanes(ElemSize);
  lanes.AddBlock(Data, NumElements);
  return lanes.Digits();
}

// ---------------------------------------------------------------- ASCII85

namespace {

// Reads a stream through a buffer and puts back what was not used.
class TBlockReader {
 public:
  // Reads ahead in 64 KiB blocks; FBuf[FPos..FEnd) is the part not yet handed out.
  explicit TBlockReader(TStream* s) : FStream(s), FBuf(65536) {}
  // Seeks back over the read-ahead bytes that Get did not hand out, so the stream is left just
  // after the last byte consumed.
  ~TBlockReader() {
    try {
      if (FEnd > FPos) FStream->Seek(-static_cast<int64_t>(FEnd - FPos), TSeekOrigin::soCurrent);
    } catch (...) {  // a destructor cannot report a failed seek back
    }
  }
  TBlockReader(const TBlockReader&) = delete;
  TBlockReader& operator=(const TBlockReader&) = delete;
  // Returns the next byte as 0..255, or -1 once Read gives nothing.
  int Get() {
    if (FPos == FEnd) {
      int64_t n = FStream->Read(FBuf.data(), static_cast<int64_t>(FBuf.size()));
      if (n <= 0) return -1;
      FPos = 0;
      FEnd = static_cast<std::size_t>(n);
    }
    return FBuf[FPos++];
  }

 private:
  TStream* FStream;
  std::vector<uint8_t> FBuf;
  std::size_t FPos = 0, FEnd = 0;
};

// Collects output in 64 KiB blocks. It has no flushing destructor, so the last bytes reach the
// stream only through Flush.
class TBlockWriter {
 public:
  explicit TBlockWriter(TStream* s) : FStream(s) { FBuf.reserve(65536); }
  void Put(char c) {
    FBuf.push_back(c);
    if (FBuf.size() >= 65536) Flush();
  }
  void Flush() {
    if (!FBuf.empty()) FStream->WriteBuffer(FBuf.data(), static_cast<int64_t>(FBuf.size()));
    FBuf.clear();
  }

 private:
  TStream* FStream;
  std::string FBuf;
};

}  // namespace

// Four input bytes become five characters in '!'..'u', most significant base-85 digit first, and a
// full group of zero bytes becomes 'z'. A final short group of n bytes is taken as an n-byte
// number and written as n+1 digits; the single byte 65 gives "!b". Output ends with "~>".
void EncodeASCII85(TStream* InStream, TStream* OutStream) {
  if (!InStream || !OutStream) throw EQYRDStructError("EncodeASCII85: no stream given");
  TBlockReader in(InStream);
  TBlockWriter out(OutStream);
  for (;;) {
    uint8_t b[4];
    int n = 0;
    for (; n < 4; ++n) {
      int c = in.Get();
      if (c < 0) break;
      b[n] = static_cast<uint8_t>(c);
    }
    if (n == 0) break;
    if (n == 4 && b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) {
      out.Put('z');
      continue;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
    char d[5];
    // For n = 4, v is below 2^32, which is less than 85^5, so five digits hold it.
    for (int i = n; i >= 0; --i) {
      d[i] = static_cast<char>(v % 85 + 33);
      v /= 85;
    }
    for (int i = 0; i <= n; ++i) out.Put(d[i]);
    if (n < 4) break;
  }
  out.Put('~');
  out.Put('>');
  out.Flush();
}

// Returns 0, -1 after a character outside '!'..'u' inside a group, or -2 after a 'z' inside a
// group. The last such character sets the code, and decoding goes on past it. CR and LF are
// skipped everywhere.
int32_t DecodeASCII85(TStream* InStream, TStream* OutStream) {
  if (!InStream || !OutStream) throw EQYRDStructError("DecodeASCII85: no stream given");
  TBlockReader in(InStream);
  TBlockWriter out(OutStream);
  int32_t r = 0;
  auto next = [&in]() {
    int c;
    do c = in.Get();
    while (c == 13 || c == 10);
    return c;
  };
  for (;;) {
    int c = next();
    if (c < 0) break;
    // 'z' expands to four zero bytes only at the start of a group.
    if (c == 'z') {
      for (int i = 0; i < 4; ++i) out.Put('\0');
      continue;
    }
    int group[5];
    int m = 0;
    bool last = false;
    group[m++] = c;
    while (m < 5) {
      c = next();
      if (c < 0) {
        last = true;
        break;
      }
      group[m++] = c;
    }
    // A '~' cuts the group short and ends decoding; the character after it is not checked.
    for (int i = 0; i < m; ++i) {
      if (group[i] == '~') {
        m = i;
        last = true;
        break;
      }
    }
    uint64_t v = 0;
    for (int i = 0; i < m; ++i) {
      int ch = group[i];
      if (ch == 'z') {
        r = -2;
      } else if (ch < '!' || ch > 'u') {
        r = -1;
      }
      v = v * 85 + static_cast<uint64_t>(ch - 33) % 256;
    }
    // m characters give m-1 bytes, the low bytes of v, most significant first. Five characters
    // give four bytes, and "!b" gives v = 65 and the single byte 65, undoing the encoder's short
    // group. An m of 0 or 1 writes nothing.
    for (int i = m - 2; i >= 0; --i) out.Put(static_cast<char>((v >> (8 * i)) & 0xFF));
    if (last) break;
  }
  out.Flush();
  return r;
}

// ---------------------------------------------------------------- SHA-1

namespace {

#if QYR_X86_KERNELS
// SHA-1 with the processor's SHA instructions: four rounds per instruction; the message
// schedule W(j) = msg2(msg1(W(j-4), W(j-3)) ^ W(j-2), W(j-1)) for groups of four words.
QYR_TARGET("sha,sse4.1,ssse3") void ShaNiBlocks(uint32_t* state, const uint8_t* p, std::size_t blocks) {
  // kSwap reverses the bytes of each 32-bit word, since SHA-1 reads message words big-endian.
  const __m128i kSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // The instructions keep A in the top dword, so the state words are reversed on load and reversed
  // back on store. E lives in the top dword of e0.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; blocks > 0; --blocks, p += 64) {
    const __m128i abcdSave = abcd, eSave = e0;
    __m128i w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), kSwap);
    __m128i prev = abcd;
    // The first four rounds take W0 + E directly. Each later group derives its E input from the
    // earlier abcd with sha1nexte.
    abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, w[0]), 0);
#define QYR_SHA_GROUP(j, f)                                                                                   \
  {                                                                                                           \
    if ((j) >= 4)                                                                                             \
      w[(j) % 4] = _mm_sha1msg2_epu32(                                                                        \
          _mm_xor_si128(_mm_sha1msg1_epu32(w[(j) % 4], w[((j) + 1) % 4]), w[((j) + 2) % 4]), w[((j) + 3) % 4]); \
    const __m128i e = _mm_sha1nexte_epu32(prev, w[(j) % 4]);                                                  \
    prev = abcd;                                                                                              \
    abcd = _mm_sha1rnds4_epu32(abcd, e, f);                                                                   \
  }
    // Twenty groups of four rounds make the 80 rounds, and the second argument picks the round
    // function for each 20 of them. From group 4 on, each group first builds the next four
    // schedule words in place of the oldest.
    QYR_SHA_GROUP(1, 0) QYR_SHA_GROUP(2, 0) QYR_SHA_GROUP(3, 0) QYR_SHA_GROUP(4, 0)
    QYR_SHA_GROUP(5, 1) QYR_SHA_GROUP(6, 1) QYR_SHA_GROUP(7, 1) QYR_SHA_GROUP(8, 1) QYR_SHA_GROUP(9, 1)
    QYR_SHA_GROUP(10, 2) QYR_SHA_GROUP(11, 2) QYR_SHA_GROUP(12, 2) QYR_SHA_GROUP(13, 2) QYR_SHA_GROUP(14, 2)
    QYR_SHA_GROUP(15, 3) QYR_SHA_GROUP(16, 3) QYR_SHA_GROUP(17, 3) QYR_SHA_GROUP(18, 3) QYR_SHA_GROUP(19, 3)
#undef QYR_SHA_GROUP
    e0 = _mm_sha1nexte_epu32(prev, eSave);
    // A to D add their values saved at the block start; E was added by the sha1nexte just above.
    abcd = _mm_add_epi32(abcd, abcdSave);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}
#endif

class TSHA1 {
 public:
  // FLength counts bits. Input first tops up a partial block, whole 64-byte blocks are then
  // compressed straight from p, and the remaining bytes, under 64, stay in FBlock.
  void Update(const uint8_t* p, std::size_t n) {
    FLength += static_cast<uint64_t>(n) * 8;
    if (FFill > 0) {
      std::size_t take = std::min(n, 64 - FFill);
      std::memcpy(FBlock + FFill, p, take);
      FFill += take;
      p += take;
      n -= take;
      if (FFill < 64) return;
      Compress(FBlock);
      FFill = 0;
    }
    if (n >= 64) {
      CompressBlocks(p, n / 64);
      p += n / 64 * 64;
      n %= 64;
    }
    std::memcpy(FBlock, p, n);
    FFill = n;
  }
  // Padding is a 0x80 byte, zeros, then the bit length big-endian in the last eight bytes. A
  // 55-byte message fits in one final block; a 56-byte one puts the 0x80 at byte 56, past the
  // limit, and needs two. After Final the state is zero rather than the starting values, so each
  // TSHA1 hashes one message.
  TSHACode Final() {
    const uint64_t len = FLength;
    FBlock[FFill++] = 0x80;
    if (FFill > 56) {
      std::memset(FBlock + FFill, 0, 64 - FFill);
      Compress(FBlock);
      FFill = 0;
    }
    std::memset(FBlock + FFill, 0, 56 - FFill);
    for (int i = 0; i < 8; ++i) FBlock[56 + i] = static_cast<uint8_t>(len >> (56 - 8 * i));
    Compress(FBlock);
    TSHACode d{};
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 4; ++k) d[static_cast<std::size_t>(i * 4 + k)] = static_cast<uint8_t>(FH[i] >> (24 - 8 * k));
    // The context is cleared after use.
    std::memset(FBlock, 0, sizeof FBlock);
    std::fill(std::begin(FH), std::end(FH), 0u);
    FLength = 0;
    FFill = 0;
    return d;
  }

 private:
  // k is 1, 5 or 30 in every use here, so neither shift reaches 32.
  static inline uint32_t Rol(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  void Compress(const uint8_t* p) { CompressBlocks(p, 1); }
  // With SHA instructions every block goes through ShaNiBlocks in one call; otherwise
  // CompressPortable handles each block. Both update FH the same way.
  void CompressBlocks(const uint8_t* p, std::size_t blocks) {
#if QYR_X86_KERNELS
    if (dispatch::Has(dispatch::TCpuFeature::cfSHA)) {
      dispatch::BeforeLegacySSE();  // the SHA instructions exist only in the SSE encoding
      ShaNiBlocks(FH, p, blocks);
      return;
    }
#endif
    for (std::size_t k = 0; k < blocks; ++k) CompressPortable(p + 64 * k);
  }
  void CompressPortable(const uint8_t* p) {
    // Message words are read big-endian. Later words follow W[i] = rol(W[i-3] ^ W[i-8] ^ W[i-14] ^
    // W[i-16], 1): modulo 16, i+13, i+8 and i+2 are i-3, i-8 and i-14, and slot i still holds
    // W[i-16] before it is overwritten.
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 | uint32_t{p[4 * i + 2]} << 8 | p[4 * i + 3];
    uint32_t a = FH[0], b = FH[1], c = FH[2], d = FH[3], e = FH[4];
    // The message schedule is kept in a ring of 16 words; the rounds are unrolled in
    // groups of five so that the variables rotate by renaming instead of moving.
#define QYR_SHA_W(i) (w[(i) & 15] = Rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
// One round: u, in the E position, becomes the new A, and x, the old B, is rotated by 30.
// QYR_SHA_5 renames the five variables so they are back in place after five rounds.
#define QYR_SHA_R(v, x, y, z, u, f, k, wi) \
  u += Rol(v, 5) + (f) + (k) + (wi);       \
  x = Rol(x, 30);
// F1 picks y or z bit by bit under x, F2 is parity and F3 is majority. F1 serves rounds 0-19, F2
// rounds 20-39 and 60-79, and F3 rounds 40-59.
#define QYR_SHA_F1(x, y, z) (z ^ (x & (y ^ z)))
#define QYR_SHA_F2(x, y, z) (x ^ y ^ z)
#define QYR_SHA_F3(x, y, z) (((x | y) & z) | (x & y))
#define QYR_SHA_5(F, K, W0, W1, W2, W3, W4)                 \
  QYR_SHA_R(a, b, c, d, e, F(b, c, d), K, W0)              \
  QYR_SHA_R(e, a, b, c, d, F(a, b, c), K, W1)              \
  QYR_SHA_R(d, e, a, b, c, F(e, a, b), K, W2)              \
  QYR_SHA_R(c, d, e, a, b, F(d, e, a), K, W3)              \
  QYR_SHA_R(b, c, d, e, a, F(c, d, e), K, W4)
    QYR_SHA_5(QYR_SHA_F1, 0x5A827999u, w[0], w[1], w[2], w[3], w[4])
    QYR_SHA_5(QYR_SHA_F1, 0x5A827999u, w[5], w[6], w[7], w[8], w[9])
    QYR_SHA_5(QYR_SHA_F1, 0x5A827999u, w[10], w[11], w[12], w[13], w[14])
    QYR_SHA_5(QYR_SHA_F1, 0x5A827999u, w[15], QYR_SHA_W(16), QYR_SHA_W(17), QYR_SHA_W(18), QYR_SHA_W(19))
    for (int i = 20; i < 40; i += 5) {
      QYR_SHA_5(QYR_SHA_F2, 0x6ED9EBA1u, QYR_SHA_W(i), QYR_SHA_W(i + 1), QYR_SHA_W(i + 2), QYR_SHA_W(i + 3),
                QYR_SHA_W(i + 4))
    }
    for (int i = 40; i < 60; i += 5) {
      QYR_SHA_5(QYR_SHA_F3, 0x8F1BBCDCu, QYR_SHA_W(i), QYR_SHA_W(i + 1), QYR_SHA_W(i + 2), QYR_SHA_W(i + 3),
                QYR_SHA_W(i + 4))
    }
    for (int i = 60; i < 80; i += 5) {
      QYR_SHA_5(QYR_SHA_F2, 0xCA62C1D6u, QYR_SHA_W(i), QYR_SHA_W(i + 1), QYR_SHA_W(i + 2), QYR_SHA_W(i + 3),
                QYR_SHA_W(i + 4))
    }
#undef QYR_SHA_5
#undef QYR_SHA_F3
#undef QYR_SHA_F2
#undef QYR_SHA_F1
#undef QYR_SHA_R
#undef QYR_SHA_W
    // The block result is added to the chaining value word by word, modulo 2^32.
    FH[0] += a;
    FH[1] += b;
    FH[2] += c;
    FH[3] += d;
    FH[4] += e;
  }

  // SHA-1 starting chaining values. FLength is the message length in bits, and FFill counts the
  // bytes waiting in FBlock.
  uint32_t FH[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  uint64_t FLength = 0;
  uint8_t FBlock[64] = {};
  std::size_t FFill = 0;
};

}  // namespace

// Hashes every byte of S, zero bytes included.
TSHACode SHA1FromString(const std::string& S) {
  TSHA1 h;
  h.Update(reinterpret_cast<const uint8_t*>(S.data()), S.size());
  return h.Final();
}

// A null stream throws. Otherwise it hashes from the stream's current position until Read returns
// 0 or less.
TSHACode SHA1FromStream(TStream* InStream) {
  if (!InStream) throw EQYRDStructError("SHA1FromStream: no stream given");
  TSHA1 h;
  std::vector<uint8_t> buf(65536);
  for (int64_t n; (n = InStream->Read(buf.data(), static_cast<int64_t>(buf.size()))) > 0;)
    h.Update(buf.data(), static_cast<std::size_t>(n));
  return h.Final();
}

// Opens FName with fmOpenRead | fmShareDenyWrite and hashes its contents through SHA1FromStream.
TSHACode SHA1FromFile(const std::string& FName) {
  TFileStream fs(FName, fmOpenRead | fmShareDenyWrite);
  return SHA1FromStream(&fs);
}

// 40 upper-case hex characters, two per digest byte in order, high nibble first.
std::string SHA1DigestToHex(const TSHACode& Digest) {
  static const char hex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(40);
  for (uint8_t b : Digest) {
    s.push_back(hex[b >> 4]);
    s.push_back(hex[b & 15]);
  }
  return s;
}

}  // namespace qyr

#undef QYR_CLMUL_SSE
#undef QYR_CLMUL_512
