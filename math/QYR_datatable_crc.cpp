// The checksum strings of the data table: eight CRC-32 lanes over the names, attributes
// and variable types, and over the cell states.
#include <array>

#include "base/QYR_dstruct.h"
#include "math/QYR_datatable.h"

namespace qyr {

// ---------------------------------------------------------------- checksums

namespace {

// Holds eight CRC-32 running values, each seeded with all ones. Bytes are spread over the lanes by
// position, and Result inverts each lane and prints the lanes in order, lane 0 first, as one
// 64-character hex string.
struct TLaneCRC {
  std::array<uint32_t, 8> lane;
  TLaneCRC() { lane.fill(0xFFFFFFFFu); }
  // Feeds a sequence; byte at 1-based position p goes into lane p mod 8.
  template <class It>
  void Feed(It b, It e) {
    // The position restarts at 1 on every call, so the first byte of each fed sequence always
    // lands in lane 1. A 3-byte name feeds lanes 1, 2 and 3, whatever was fed before it.
    std::size_t p = 1;
    for (; b != e; ++b, ++p) {
      uint32_t& l = lane[p % 8];
      l = static_cast<uint32_t>(CalcNextCRC32(static_cast<uint8_t>(*b), static_cast<int32_t>(l)));
    }
  }
  // The caller picks the position: p = 8 and p = 16 both feed lane 0, and p = 1 and p = 9 both
  // feed lane 1.
  void FeedAt(std::size_t p, uint8_t byte) {
    uint32_t& l = lane[p % 8];
    l = static_cast<uint32_t>(CalcNextCRC32(byte, static_cast<int32_t>(l)));
  }
  std::string Result() const {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    s.reserve(64);
    for (uint32_t l : lane) {
      // A lane that never received a byte is still all ones, so its inverted value prints as eight
      // zeros.
      const uint32_t v = ~l;
      // k runs from 7 down to 0, so the most significant nibble comes first: 0x1A2B3C4D prints as
      // "1A2B3C4D".
      for (int k = 7; k >= 0; --k) s += hex[(v >> (4 * k)) & 15];
    }
    return s;
  }
};

// The single-byte form of a name: its characters in the Windows-1252 code page.
std::string NameBytes(const std::string& s) { return Utf8ToCp1252(s); }

// The low byte of each UTF-16 code unit of a text.
std::vector<uint8_t> LowBytesUtf16(const std::string& s) {
  // Decodes UTF-8 by hand. A lead byte whose continuation bytes would run past the end, or any
  // byte that is not a valid lead, counts as one code point with its own value. Continuation bytes
  // are not checked.
  std::vector<uint8_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    std::size_t len;
    if (b0 < 0x80) {
      cp = b0;
      len = 1;
    } else if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size()) {
      cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((b0 & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((b0 & 0xF8) == 0xF0 && i + 3 < s.size()) {
      cp = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      len = 4;
    } else {
      cp = b0;
      len = 1;
    }
    // Example: U+1F600 becomes 0xF600 after the subtraction. The high unit is 0xD800 + 0x3D =
    // 0xD83D, which gives 0x3D. The low unit is 0xDC00 + 0x200 = 0xDE00, which gives 0x00.
    if (cp >= 0x10000) {  // a surrogate pair
      cp -= 0x10000;
      out.push_back(static_cast<uint8_t>((0xD800 + (cp >> 10)) & 0xFF));
      out.push_back(static_cast<uint8_t>((0xDC00 + (cp & 0x3FF)) & 0xFF));
    } else {
      out.push_back(static_cast<uint8_t>(cp & 0xFF));
    }
    i += len;
  }
  return out;
}

}  // namespace

// Feeds, in this order, the comment, the column names, the column attributes, the row names, the
// row attributes, the scale types and the non-empty identifiers. Each name restarts at lane 1.
std::string TDataTable::CRCofNamesAndAttributes() const {
  TLaneCRC crc;
  const auto comment = LowBytesUtf16(FComment);
  crc.Feed(comment.begin(), comment.end());
  for (const auto& n : FColName) {
    const std::string b = NameBytes(n);
    crc.Feed(b.begin(), b.end());
  }
  // Only the low byte of an attribute counts, so 1 and 257 in the same column give the same
  // checksum.
  for (std::size_t c = 0; c < FColAtt.size(); ++c) crc.FeedAt(c + 1, static_cast<uint8_t>(FColAtt[c] & 0xFF));
  for (const auto& n : FRowName) {
    const std::string b = NameBytes(n);
    crc.Feed(b.begin(), b.end());
  }
  for (std::size_t r = 0; r < FRowAtt.size(); ++r) crc.FeedAt(r + 1, static_cast<uint8_t>(FRowAtt[r] & 0xFF));
  for (std::size_t c = 0; c < FVType.size(); ++c) crc.FeedAt(c + 1, static_cast<uint8_t>(FVType[c].MScaleType));
  // Only an identifier's text is fed, not its slot number, so the same identifier in another slot
  // gives the same lanes.
  for (const auto& v : FVType)
    for (const auto& id : v.IDs)
      if (!id.empty()) {
        const std::string b = NameBytes(id);
        crc.Feed(b.begin(), b.end());
      }
  return crc.Result();
}

// Each column is fed as its own sequence, so the state of row r always goes to lane r mod 8,
// whatever its column.
std::string TDataTable::CRCofCellStates() const {
  TLaneCRC crc;
  const std::size_t nr = static_cast<std::size_t>(FNrOfRows);
  for (std::size_t c = 0; c < static_cast<std::size_t>(FNrOfCols); ++c)
    crc.Feed(FCState.begin() + static_cast<std::ptrdiff_t>(c * nr),
             FCState.begin() + static_cast<std::ptrdiff_t>((c + 1) * nr));
  return crc.Result();
}

}  // namespace qyr
