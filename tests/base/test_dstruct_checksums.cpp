// CRC-16, CRC-32, container fingerprints, ASCII85 and SHA-1 against independent values.
//
// Reference values: CRC-32 from Python's zlib.crc32, CRC-16 from binascii.crc_hqx (start
// 0 and FFFF), SHA-1 from the sha1sum command, ASCII85 of whole groups from Python's
// base64.a85encode; fingerprints from zlib.crc32 of every E-th byte of the packed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "internal/QYR_cpudispatch.h"
#include "base/QYR_dstruct.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {
TBytes Bytes(const std::string& s) { return TBytes(s.begin(), s.end()); }
std::string Hex8(int32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08X", static_cast<uint32_t>(v));
  return b;
}
TBytes Repeated256(int times) {
  TBytes b;
  for (int t = 0; t < times; ++t)
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}
}  // namespace

TEST(Checksums, CRC16Variants) {
  const TBytes digits = Bytes("123456789");
  EXPECT_EQ(CRC16ofBuffer(digits, 9, TCRC16Mode::crcZModem), 0x31C3);
  EXPECT_EQ(CRC16ofBuffer(digits, 9, TCRC16Mode::crcCCITT), 0x29B1);
  EXPECT_EQ(CRC16ofBuffer(digits, 0, TCRC16Mode::crcZModem), 0x0000);
  EXPECT_EQ(CRC16ofBuffer(digits, 0, TCRC16Mode::crcCCITT), 0xFFFF);
  EXPECT_EQ(CRC16ofBuffer(digits, 100, TCRC16Mode::crcCCITT), 0x29B1);  // clamped to the buffer
  EXPECT_EQ(CalcNextCRC16(1, 0), 0x1021);  // table entry 1
}

class ChecksumModes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { FOld = dispatch::SetPortableOnly(!GetParam()); }
  void TearDown() override { dispatch::SetPortableOnly(FOld); }
  bool FOld = false;
};
INSTANTIATE_TEST_SUITE_P(Checksums, ChecksumModes, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Processor" : "Portable"; });

TEST_P(ChecksumModes, CRC32AgainstZlib) {
  EXPECT_EQ(Hex8(CRC32ofBuffer(Bytes("123456789"), 9)), "CBF43926");
  EXPECT_EQ(CRC32ofBuffer(Bytes("123456789"), 0), 0);
  EXPECT_EQ(Hex8(CRC32ofBuffer(Repeated256(5), 1280)), "1E7A6D24");
  const std::string a(1000000, 'a');
  EXPECT_EQ(Hex8(CRC32ofBuffer(a.data(), static_cast<int64_t>(a.size()))), "DC25BFBC");
  EXPECT_EQ(static_cast<uint32_t>(CalcNextCRC32(1, 0)), 0x77073096u);  // table entry 1
  // The eight-byte steps agree with the byte-wise register for every length and alignment.
  const TBytes data = Repeated256(1);
  for (int off = 0; off < 8; ++off)
    for (int len = 0; len <= 40; ++len) {
      int32_t reg = -1;
      for (int i = 0; i < len; ++i) reg = CalcNextCRC32(data[static_cast<std::size_t>(off + i)], reg);
      EXPECT_EQ(CRC32ofBuffer(data.data() + off, len), ~reg) << off << "/" << len;
    }
}

TEST_P(ChecksumModes, CRC32LongBlocksAgreeWithTheRegister) {
  // Lengths and alignments around the sizes where the block methods take over, and
  // around the steps of the widest one (256, 64 and 16 bytes; offset 13 plus 4111 bytes
  // needs more than 4096).
  TBytes data = Repeated256(17);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(data[i] * 31u + i / 256u);
  for (int off : {0, 1, 3, 8, 13})
    for (int len : {63, 64, 65, 127, 128, 129, 143, 144, 191, 192, 255, 256, 257, 271, 272, 319, 320, 511, 512, 513,
                    1000, 2047, 4111}) {
      int32_t reg = -1;
      for (int i = 0; i < len; ++i) reg = CalcNextCRC32(data[static_cast<std::size_t>(off + i)], reg);
      EXPECT_EQ(CRC32ofBuffer(data.data() + off, len), ~reg) << off << "/" << len;
    }
  // A register carried over from one block into the next.
  uint32_t r = UpdateCRC32(0xFFFFFFFFu, data.data(), 700);
  r = UpdateCRC32(r, data.data() + 700, 1300);
  EXPECT_EQ(static_cast<int32_t>(~r), CRC32ofBuffer(data.data(), 2000));
}

TEST(Checksums, CRC32ofFile) {
  const std::string name = qyrtest::TempPath("file.bin");
  const TBytes b = Repeated256(5);
  WriteFileAtomically(name, std::string(b.begin(), b.end()));
  EXPECT_EQ(Hex8(CalcCRC32ofFile(name)), "1E7A6D24");
  std::filesystem::remove(name);
  EXPECT_EQ(CalcCRC32ofFile(name), 0);
  EXPECT_EQ(CalcCRC32ofFile(std::filesystem::temp_directory_path().string()), 0);  // a folder
}

TEST_P(ChecksumModes, ContainerFingerprints) {
  const std::vector<double> d = {1.0, 2.0, -0.5, 3.141592653589793};
  const std::string digits = CRCofData(d.data(), 4, 8);
  EXPECT_EQ(digits, "3228474A649B836950F55A954D424AF10B2BF4886D2DCF42808082F3EC1749CC");
  EXPECT_EQ(digits.size(), 64u);
  const std::vector<int32_t> n = {1, -1, 256, 65536, INT32_MIN};
  EXPECT_EQ(CRCofData(n.data(), 5, 4), "2547D85C19E59BDB013CC0ADF59F72CC");
  // Lane i is the CRC-32 of every 8th byte from byte i; element by element gives the same.
  std::vector<double> many(1001);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i) * 1.7 - 300.25;
  TCRCLanes lanes(8);
  for (const double& x : many) lanes.Add(&x);
  EXPECT_EQ(lanes.Digits(), CRCofData(many.data(), 1001, 8));
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(many.data());
  for (int lane = 0; lane < 8; ++lane) {
    TBytes every;
    for (std::size_t k = 0; k < many.size(); ++k) every.push_back(raw[k * 8 + static_cast<std::size_t>(lane)]);
    EXPECT_EQ(lanes.Lane(lane), static_cast<uint32_t>(CRC32ofBuffer(every, static_cast<int32_t>(every.size()))));
  }
  TCRCLanes three(3);
  const uint8_t tri[6] = {'1', '2', '3', '4', '5', '6'};
  three.AddBlock(tri, 2);
  EXPECT_EQ(three.Lane(0), static_cast<uint32_t>(CRC32ofBuffer(Bytes("14"), 2)));
}

namespace {
std::string Encode85(const std::string& data) {
  TStringStream in(data), out;
  EncodeASCII85(&in, &out);
  return out.DataString();
}
int32_t Decode85(const std::string& text, std::string& data) {
  TStringStream in(text), out;
  int32_t r = DecodeASCII85(&in, &out);
  data = out.DataString();
  return r;
}
}  // namespace

TEST(Checksums, ASCII85) {
  EXPECT_EQ(Encode85(""), "~>");
  EXPECT_EQ(Encode85(std::string(4, '\0')), "z~>");
  EXPECT_EQ(Encode85(std::string(5, '\0')), "z!!~>");
  EXPECT_EQ(Encode85("A"), "!b~>");  // a short last group is encoded unpadded
  EXPECT_EQ(Encode85("Man is distinguished, by his rea"), "9jqo^BlbD-BleB1DJ+*+F(f,q/0JDI+D>J1+ED%%~>");
  EXPECT_EQ(Encode85(std::string("\0\0\0\0\x01\x02\x03\x04\xff\xff\xff\xff", 12)), "z!<N?+s8W-!~>");

  std::string back;
  for (int len = 0; len <= 41; ++len) {
    std::string data;
    for (int i = 0; i < len; ++i) data.push_back(static_cast<char>((i * 97 + len * 31) & 0xFF));
    if (len % 7 == 3) data.replace(0, std::min(4, len), std::string(static_cast<std::size_t>(std::min(4, len)), '\0'));
    std::string text = Encode85(data);
    EXPECT_EQ(Decode85(text, back), 0);
    EXPECT_EQ(back, data) << len;
    // Line breaks inside the text are ignored.
    std::string broken;
    for (std::size_t i = 0; i < text.size(); ++i) broken += text.substr(i, 1) + (i % 3 == 2 ? "\r\n" : "");
    EXPECT_EQ(Decode85(broken, back), 0);
    EXPECT_EQ(back, data) << len;
  }
  // Invalid characters are reported and decoding goes on; a text without "~>" ends with it.
  EXPECT_EQ(Decode85("9jqo^ Blb~>", back), -1);
  EXPECT_EQ(Decode85("9jqzo^~>", back), -2);
  EXPECT_EQ(Decode85("9jqo^", back), 0);
  EXPECT_EQ(back, "Man ");
  // The stream is left behind "~>" when more follows.
  TStringStream in("!b~>rest"), out;
  EXPECT_EQ(DecodeASCII85(&in, &out), 0);
  EXPECT_EQ(out.DataString(), "A");
}

TEST_P(ChecksumModes, SHA1AgainstSha1sum) {
  struct Case { std::string text; const char* hex; } cases[] = {
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"123456789", "F7C3BC1D808E04732ADF679965CCC34CA7AE3441"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {"Grüße", "F649751D6E1BB46F8C86A8E0300237C33DF07074"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SHA1DigestToHex(SHA1FromString(c.text)), c.hex) << c.text.size();
    TStringStream ss(c.text);
    EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(&ss)), c.hex);
  }
  // Lengths around the padding boundary (one or two final blocks).
  struct LCase { std::size_t n; const char* hex; } lengths[] = {
      {55, "7B271259BF2D2D3311F75D398745F5309FF76E09"}, {56, "CC30D5BC02BD26F3DA6C5801880078DAD9A63032"},
      {63, "0807F7F930492F9E95070290AEAC189E3721BF07"}, {64, "CE2798652A5CBBA06C6F736DDECA9724E479E5B7"},
      {119, "C69516277E59324C6533CAED0D3F7974CBC86061"}, {120, "B265D110F022092352C9471F056C857B31AD79D8"},
  };
  for (const auto& c : lengths) EXPECT_EQ(SHA1DigestToHex(SHA1FromString(std::string(c.n, 'q'))), c.hex) << c.n;
  // A stream read from its current position.
  TStringStream empty("xyz");
  empty.SetPosition(3);
  EXPECT_EQ(SHA1DigestToHex(SHA1FromStream(&empty)), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  const std::string name = qyrtest::TempPath("sha.bin");
  const TBytes b = Repeated256(5);
  WriteFileAtomically(name, std::string(b.begin(), b.end()));
  EXPECT_EQ(SHA1DigestToHex(SHA1FromFile(name)), "E37A04CB2353309F5CFF4EE036CFB91A5E31CEFD");
  std::filesystem::remove(name);
  EXPECT_THROW(SHA1FromFile(name), EInOutError);
}
