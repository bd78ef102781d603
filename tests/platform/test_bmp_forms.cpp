// BMP files in every header form and bit depth, read the same way from a file, from bytes
// and from a stream: the pixel format and pixels their header gives, one refusal for
// header sizes the decoder does not know and for files cut short, and 16-bit pictures
// saved and read back in their own bit depth; run-length pictures show colour 0 where
// their rows give no pixel.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

void Put(std::string& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The colour of pixel (x, y) in the test pictures: the eight colours of components 0 and
// 255 (black and white only in 1-bit pictures), so that every bit depth holds them exactly.
TColor Colour(int x, int y, int Bits) {
  if (Bits == 1) return (x + y) % 2 ? clWhite : clBlack;
  const int k = (x + 3 * y) % 8;
  return RGB(k & 1 ? 255 : 0, k & 2 ? 255 : 0, k & 4 ? 255 : 0);
}

struct TBmpForm {
  uint32_t InfoSize;  // 12, 40, 64, 108, 124
  int Bits;           // 1, 4, 8, 16, 24, 32
  bool Rgb565;        // 16 bits as 5-6-5 with colour masks (BI_BITFIELDS)
};

// A bottom-up BMP of w x h pixels of Colour in the given form: indexed depths with a palette
// of the eight colours (two in 1-bit pictures), 16 bits as 5-5-5 or 5-6-5.
std::string MakeBmp(const TBmpForm& F, int w, int h) {
  const bool core = F.InfoSize == 12;
  const bool masksBehind = F.Rgb565 && F.InfoSize < 108;
  std::vector<TColor> palette;
  if (F.Bits <= 8)
    for (int k = 0; k < (F.Bits == 1 ? 2 : 8); ++k) palette.push_back(F.Bits == 1 ? Colour(k, 0, 1) : Colour(k, 0, 8));
  // The oldest form has no colour count: its palette has every entry of the depth.
  const std::size_t used = palette.size();
  if (core && F.Bits <= 8) palette.resize(std::size_t{1} << F.Bits, clBlack);
  const uint32_t paletteBytes = static_cast<uint32_t>(palette.size()) * (core ? 3 : 4);
  const uint32_t stride = (static_cast<uint32_t>(w * F.Bits) + 31) / 32 * 4;
  const uint32_t offBits = 14 + F.InfoSize + (masksBehind ? 12 : 0) + paletteBytes;
  std::string s = "BM";
  Put(s, offBits + stride * static_cast<uint32_t>(h), 4);
  Put(s, 0, 4);
  Put(s, offBits, 4);
  Put(s, F.InfoSize, 4);
  if (core) {
    Put(s, static_cast<uint32_t>(w), 2);
    Put(s, static_cast<uint32_t>(h), 2);
    Put(s, 1, 2);
    Put(s, static_cast<uint32_t>(F.Bits), 2);
  } else {
    Put(s, static_cast<uint32_t>(w), 4);
    Put(s, static_cast<uint32_t>(h), 4);
    Put(s, 1, 2);
    Put(s, static_cast<uint32_t>(F.Bits), 2);
    Put(s, F.Rgb565 ? 3 : 0, 4);
    Put(s, stride * static_cast<uint32_t>(h), 4);
    Put(s, 3780, 4);
    Put(s, 3780, 4);
    Put(s, static_cast<uint32_t>(used), 4);
    Put(s, 0, 4);
    // The rest of a larger header: the colour masks first, then zeros.
    std::string rest;
    if (F.Rgb565) {
      Put(rest, 0xF800, 4);
      Put(rest, 0x07E0, 4);
      Put(rest, 0x001F, 4);
    }
    if (!masksBehind) rest.resize(F.InfoSize - 40, '\0');
    s += rest;
  }
  for (TColor c : palette) {
    s += static_cast<char>(GetBValue(c));
    s += static_cast<char>(GetGValue(c));
    s += static_cast<char>(GetRValue(c));
    if (!core) s += '\0';
  }
  for (int y = h - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < w; ++x) {
      const TColor c = Colour(x, y, F.Bits);
      const uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      uint32_t index = 0;
      while (index < used && palette[index] != c) ++index;
      switch (F.Bits) {
        case 1: row[x / 8] = static_cast<char>(row[x / 8] | (index << (7 - x % 8))); break;
        case 4: row[x / 2] = static_cast<char>(row[x / 2] | (index << (x % 2 ? 0 : 4))); break;
        case 8: row[x] = static_cast<char>(index); break;
        case 16: {
          const uint32_t v = F.Rgb565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
          row[2 * x] = static_cast<char>(v & 0xFF);
          row[2 * x + 1] = static_cast<char>(v >> 8);
          break;
        }
        default: {
          const int n = F.Bits / 8;
          row[n * x] = static_cast<char>(b);
          row[n * x + 1] = static_cast<char>(g);
          row[n * x + 2] = static_cast<char>(r);
        }
      }
    }
    s += row;
  }
  EXPECT_EQ(s.size(), offBits + stride * static_cast<uint32_t>(h));
  return s;
}

TPixelFormat FormatOf(const TBmpForm& F) {
  switch (F.Bits) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16: return F.Rgb565 ? TPixelFormat::pf16bit : TPixelFormat::pf15bit;
    case 24: return TPixelFormat::pf24bit;
    default: return TPixelFormat::pf32bit;
  }
}

// A run-length BMP (BI_RLE8 or BI_RLE4) of w x h pixels with the run-length Data and the
// palette entries Entry(i) (0x00RRGGBB) for Colours indices (0: every index of the depth);
// FileSize, when not 0, is written as the file-size field instead of the file's length.
std::string MakeRle(int Bits, int w, int h, const std::string& Data, const std::function<uint32_t(uint32_t)>& Entry,
                    uint32_t FileSize = 0, uint32_t Colours = 0) {
  const uint32_t colours = Colours ? Colours : 1u << Bits, off = 14 + 40 + colours * 4;
  std::string s = "BM";
  Put(s, FileSize ? FileSize : off + static_cast<uint32_t>(Data.size()), 4);
  Put(s, 0, 4);
  Put(s, off, 4);
  Put(s, 40, 4);
  Put(s, static_cast<uint32_t>(w), 4);
  Put(s, static_cast<uint32_t>(h), 4);
  Put(s, 1, 2);
  Put(s, static_cast<uint32_t>(Bits), 2);
  Put(s, Bits == 8 ? 1 : 2, 4);  // BI_RLE8, BI_RLE4
  Put(s, static_cast<uint32_t>(Data.size()), 4);
  Put(s, 3780, 4);
  Put(s, 3780, 4);
  Put(s, colours, 4);
  Put(s, 0, 4);
  for (uint32_t i = 0; i < colours; ++i) Put(s, Entry(i), 4);
  return s + Data;
}

// Palettes of the run-length tests: green at index 0, blue at 9, red elsewhere; and the
// eight colours of Colour (index 0 black).
uint32_t GreenBlueRed(uint32_t i) { return i == 0 ? 0x00FF00 : i == 9 ? 0x0000FF : 0xFF0000; }
uint32_t EightColours(uint32_t i) {
  const TColor c = Colour(static_cast<int>(i), 0, 8);
  return uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c);
}

// The three ways of reading the same bytes.
struct TWay {
  const char* Name;
  std::function<void(TBitmap&, const std::string&)> Load;
};

std::vector<TWay> Ways(const QTemporaryDir& Dir) {
  const std::string fn = Dir.filePath("pic.bmp").toStdString();
  return {{"file",
           [fn](TBitmap& b, const std::string& bytes) {
             std::ofstream(fn, std::ios::binary | std::ios::trunc) << bytes;
             b.LoadFromFile(fn);
           }},
          {"bytes", [](TBitmap& b, const std::string& bytes) { b.LoadFromBytes(bytes); }},
          {"stream", [](TBitmap& b, const std::string& bytes) {
             TMemoryStream ms;
             ms.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
             ms.SetPosition(0);
             b.LoadFromStream(&ms);
           }}};
}

// A bitmap of 4 x 2 pixels whose top-left pixel is green, to see that a refused file
// leaves it as it was.
void ExpectUntouched(const TBitmap& b) {
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clLime);
}

}  // namespace

TEST(BmpForms, EveryHeaderFormAndBitDepthReadsItsFormatAndPixels) {
  QTemporaryDir dir;
  std::vector<TBmpForm> forms;
  for (int bits : {1, 4, 8, 24}) forms.push_back({12, bits, false});
  for (uint32_t info : {40u, 64u, 108u, 124u})
    for (int bits : {1, 4, 8, 16, 24, 32}) forms.push_back({info, bits, false});
  for (uint32_t info : {40u, 108u, 124u}) forms.push_back({info, 16, true});
  for (const TBmpForm& f : forms)
    for (const TWay& way : Ways(dir)) {
      SCOPED_TRACE(testing::Message() << "header " << f.InfoSize << ", " << f.Bits << " bits"
                                      << (f.Rgb565 ? " 5-6-5" : "") << ", " << way.Name);
      const int w = 5, h = 3;  // odd width: rows are padded in every depth
      TBitmap b;
      way.Load(b, MakeBmp(f, w, h));
      ASSERT_EQ(b.Width(), w);
      ASSERT_EQ(b.Height(), h);
      EXPECT_EQ(b.PixelFormat(), FormatOf(f));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(b.Canvas()->Pixels(x, y), Colour(x, y, f.Bits)) << x << "," << y;
    }
}

TEST(BmpForms, FilesCutShortAreRefusedByEveryWay) {
  QTemporaryDir dir;
  struct TCut {
    TBmpForm Form;
    int Cut;             // bytes dropped from the end
    int64_t OffBitsAdd;  // added to the offset of the pixel data
  };
  const TCut cuts[] = {
      {{40, 24, false}, 1, 0},   {{40, 24, false}, 16, 0}, {{12, 24, false}, 1, 0}, {{40, 8, false}, 1, 0},
      {{124, 32, false}, 9, 0},  {{40, 16, true}, 2, 0},   {{12, 1, false}, 1, 0},  {{40, 24, false}, 0, 1},
      {{40, 24, false}, 0, 400}, {{40, 4, false}, 0, 0x7FFFFFFF},
  };
  for (const TCut& c : cuts) {
    std::string bytes = MakeBmp(c.Form, 7, 4);
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.Cut));
    const uint32_t off = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8;
    const auto moved = static_cast<uint32_t>(off + c.OffBitsAdd);
    for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<char>((moved >> (8 * i)) & 0xFF);
    for (const TWay& way : Ways(dir)) {
      SCOPED_TRACE(testing::Message() << "header " << c.Form.InfoSize << ", " << c.Form.Bits << " bits, cut "
                                      << c.Cut << ", offset +" << c.OffBitsAdd << ", " << way.Name);
      TBitmap b(4, 2);
      b.Canvas()->SetPixels(0, 0, clLime);
      EXPECT_THROW(way.Load(b, bytes), EInvalidGraphic);
      ExpectUntouched(b);
    }
  }
}

TEST(BmpForms, HeaderSizesTheDecoderDoesNotKnowAreRefusedByEveryWay) {
  QTemporaryDir dir;
  const std::string fn = dir.filePath("odd.bmp").toStdString();
  for (uint32_t info : {0u, 11u, 39u, 41u, 52u, 56u, 100u, 200u, 0xFFFFFFF2u, 0xFFFFFFFFu}) {
    // A complete 24-bit picture behind a header of that size.
    std::string bytes = MakeBmp({40, 24, false}, 3, 2);
    for (int i = 0; i < 4; ++i) bytes[14 + i] = static_cast<char>((info >> (8 * i)) & 0xFF);
    for (const TWay& way : Ways(dir)) {
      SCOPED_TRACE(testing::Message() << "header " << info << ", " << way.Name);
      TBitmap b(4, 2);
      b.Canvas()->SetPixels(0, 0, clLime);
      EXPECT_THROW(way.Load(b, bytes), EInvalidGraphic);
      ExpectUntouched(b);
    }
    std::ofstream(fn, std::ios::binary | std::ios::trunc) << bytes;
    const TSize s = ReadPictureSize(fn);
    EXPECT_EQ(s.cx, 0) << info;
    EXPECT_EQ(s.cy, 0) << info;
  }
}

TEST(BmpForms, SixteenBitPicturesReadBackInTheirOwnDepth) {
  QTemporaryDir dir;
  const std::string fn = dir.filePath("w.bmp").toStdString();
  for (TPixelFormat pf : {TPixelFormat::pf15bit, TPixelFormat::pf16bit}) {
    // Every 16-bit word once: 256 x 256 pixels.
    TBitmap b;
    b.SetPixelFormat(pf);
    b.SetSize(256, 256);
    for (int y = 0; y < 256; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(b.ScanLine(y));
      for (int x = 0; x < 256; ++x) row[x] = static_cast<uint16_t>(y << 8 | x);
    }
    const std::vector<std::pair<const char*, std::function<void(TBitmap&)>>> trips = {
        {"stream",
         [&](TBitmap& r) {
           TMemoryStream ms;
           b.SaveToStream(&ms);
           ms.SetPosition(0);
           r.LoadFromStream(&ms);
         }},
        {"bytes", [&](TBitmap& r) { r.LoadFromBytes(b.SaveToBytes("bmp")); }},
        {"file",
         [&](TBitmap& r) {
           b.SaveToFile(fn);
           r.LoadFromFile(fn);
         }},
    };
    for (const auto& [name, trip] : trips) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(pf) << " " << name);
      TBitmap r;
      trip(r);
      ASSERT_EQ(r.PixelFormat(), pf);
      ASSERT_EQ(r.Width(), 256);
      ASSERT_EQ(r.Height(), 256);
      // 5-5-5 words keep 15 bits (the top bit is not stored).
      const uint16_t keep = pf == TPixelFormat::pf15bit ? 0x7FFF : 0xFFFF;
      for (int y = 0; y < 256; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(r.ScanLine(y));
        for (int x = 0; x < 256; ++x) ASSERT_EQ(row[x], (y << 8 | x) & keep) << x << "," << y;
      }
    }
  }
  // The pixel of the report: green 4 keeps its lowest green bit in a 16-bit bitmap.
  TBitmap g;
  g.SetPixelFormat(TPixelFormat::pf16bit);
  g.SetSize(1, 1);
  g.Canvas()->SetPixels(0, 0, 0x000400);
  TBitmap r;
  r.LoadFromBytes(g.SaveToBytes("bmp"));
  EXPECT_EQ(r.Canvas()->Pixels(0, 0), g.Canvas()->Pixels(0, 0));
  EXPECT_NE(r.Canvas()->Pixels(0, 0), clBlack);
}

TEST(BmpForms, CompressedRowsGiveColourZeroWherePixelsAreSkippedOrMissing) {
  // 8-bit run-length pictures of 8 x 4 pixels whose palette has green at index 0, blue at
  // index 9 and red everywhere else: a pixel the rows skip (end of line, a move, the end
  // of the picture or of the file) shows green, never what memory held.
  QTemporaryDir dir;
  const std::string run(std::string("\x02\x09", 2));  // two pixels of index 9
  const std::string eol("\x00\x00", 2), end("\x00\x01", 2), move("\x00\x02\x03\x01", 4);
  struct TCase {
    const char* What;
    std::string Data;
    std::vector<std::pair<int, int>> Blue;  // the pixels written, (x, y) from the top
  };
  const TCase cases[] = {
      {"end of line, then the end", run + eol + run + end, {{0, 3}, {1, 3}, {0, 2}, {1, 2}}},
      {"a move", run + move + run + end, {{0, 3}, {1, 3}, {5, 2}, {6, 2}}},
      {"the file ends", run, {{0, 3}, {1, 3}}},
  };
  for (const TCase& c : cases)
    for (const TWay& way : Ways(dir)) {
      SCOPED_TRACE(testing::Message() << c.What << ", " << way.Name);
      TBitmap b;
      way.Load(b, MakeRle(8, 8, 4, c.Data, GreenBlueRed));
      ASSERT_EQ(b.Width(), 8);
      ASSERT_EQ(b.Height(), 4);
      EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
          const bool blue = std::find(c.Blue.begin(), c.Blue.end(), std::make_pair(x, y)) != c.Blue.end();
          EXPECT_EQ(b.Canvas()->Pixels(x, y), blue ? clBlue : clLime) << x << "," << y;
        }
    }
}

TEST(BmpForms, OldestHeaderTakesExtentsUpTo65535) {
  // Its width and height are unsigned 16-bit fields: 32768 and more are sizes like any.
  QTemporaryDir dir;
  const std::pair<int, int> sizes[] = {{65535, 1}, {1, 65535}, {40000, 2}};
  for (int bits : {1, 4, 8, 24})
    for (auto [w, h] : sizes) {
      const std::string bytes = MakeBmp({12, bits, false}, w, h);
      for (const TWay& way : Ways(dir)) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << w << " x " << h << ", " << way.Name);
        TBitmap b;
        way.Load(b, bytes);
        ASSERT_EQ(b.Width(), w);
        ASSERT_EQ(b.Height(), h);
        EXPECT_EQ(b.PixelFormat(), FormatOf({12, bits, false}));
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
          EXPECT_EQ(b.Canvas()->Pixels(x, y), Colour(x, y, bits)) << x << "," << y;
      }
      const std::string fn = dir.filePath("size.bmp").toStdString();
      std::ofstream(fn, std::ios::binary | std::ios::trunc) << bytes;
      EXPECT_EQ(ReadPictureSize(fn).cx, w);
      EXPECT_EQ(ReadPictureSize(fn).cy, h);
    }
}

TEST(BmpForms, CompressedRowsEndingInsideARecordReadTheMissingBytesAsZero) {
  // 8 x 4 run-length pictures, 8 and 4 bits, with green at index 0 and blue at index 9:
  // a record the file cuts short is read as if zero bytes followed, the same way from a
  // file, from bytes and from a stream.
  QTemporaryDir dir;
  struct TCase {
    int Bits;
    const char* What;
    std::string Data;
    std::vector<std::pair<int, int>> Blue;  // the pixels written, (x, y) from the top
  };
  const std::string run8("\x02\x09", 2), run4("\x02\x99", 2);
  const TCase cases[] = {
      {8, "pixels as they are", run8 + std::string("\x00\x05\x09\x09", 4), {{0, 3}, {1, 3}, {2, 3}, {3, 3}}},
      {4, "pixels as they are", run4 + std::string("\x00\x05\x99", 3), {{0, 3}, {1, 3}, {2, 3}, {3, 3}}},
      {4, "pixels as they are, none given", run4 + std::string("\x00\x07", 2), {{0, 3}, {1, 3}}},
      {8, "a run without its colour", run8 + std::string("\x03", 1), {{0, 3}, {1, 3}}},
      {4, "a move without its steps", run4 + std::string("\x00\x02\x01", 3), {{0, 3}, {1, 3}}},
  };
  for (const TCase& c : cases)
    for (const TWay& way : Ways(dir)) {
      SCOPED_TRACE(testing::Message() << c.Bits << " bits, " << c.What << ", " << way.Name);
      TBitmap b;
      way.Load(b, MakeRle(c.Bits, 8, 4, c.Data, GreenBlueRed));
      ASSERT_EQ(b.Width(), 8);
      ASSERT_EQ(b.Height(), 4);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
          const bool blue = std::find(c.Blue.begin(), c.Blue.end(), std::make_pair(x, y)) != c.Blue.end();
          EXPECT_EQ(b.Canvas()->Pixels(x, y), blue ? clBlue : clLime) << x << "," << y;
        }
    }
}

TEST(BmpForms, AStreamOfSmallPicturesGivesThemOneAfterTheOther) {
  // Pictures shorter than the header the stream reader looks at first: each ends where
  // its header says, and the next one starts there.
  const std::string first = MakeBmp({12, 24, false}, 1, 1), second = MakeBmp({40, 1, false}, 3, 1);
  TMemoryStream ms;
  ms.WriteBuffer(first.data(), static_cast<int64_t>(first.size()));
  ms.WriteBuffer(second.data(), static_cast<int64_t>(second.size()));
  ms.WriteBuffer("tail", 4);
  ms.SetPosition(0);
  TBitmap a, b;
  a.LoadFromStream(&ms);
  EXPECT_EQ(ms.Position(), static_cast<int64_t>(first.size()));
  b.LoadFromStream(&ms);
  EXPECT_EQ(ms.Position(), static_cast<int64_t>(first.size() + second.size()));
  EXPECT_EQ(a.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf1bit);
  EXPECT_EQ(a.Canvas()->Pixels(0, 0), Colour(0, 0, 24));
  EXPECT_EQ(b.Canvas()->Pixels(2, 0), Colour(2, 0, 1));
}

namespace {

std::string Hex(std::initializer_list<int> Bytes) {
  std::string s;
  for (int b : Bytes) s += static_cast<char>(b);
  return s;
}

// Expects the pixels of b to be Entry(index) for the palette indices of Rows, one string
// of digits per row from the top.
void ExpectIndices(const TBitmap& b, const std::vector<std::string>& Rows,
                   const std::function<uint32_t(uint32_t)>& Entry) {
  ASSERT_EQ(b.Height(), static_cast<int>(Rows.size()));
  for (int y = 0; y < b.Height(); ++y) {
    ASSERT_EQ(b.Width(), static_cast<int>(Rows[y].size()));
    for (int x = 0; x < b.Width(); ++x) {
      const uint32_t e = Entry(static_cast<uint32_t>(Rows[y][x] - '0'));
      EXPECT_EQ(b.Canvas()->Pixels(x, y), RGB(e >> 16 & 0xFF, e >> 8 & 0xFF, e & 0xFF)) << x << "," << y;
    }
  }
}

uint32_t BlackWhite(uint32_t i) { return i ? 0xFFFFFF : 0; }

}  // namespace

// A literal run longer than the room left in its row: the decoder takes the pixels up to
// the end of the bottom row (pixels past the end of a row go on at the start of the row
// below), reads on behind the bytes it took, and a file that then ends inside a record
// reads as the same file followed by zero bytes and an end-of-bitmap record, from a file,
// from bytes and from a stream.  Each file is loaded into a bitmap that holds another
// picture.
TEST(BmpForms, RunLengthLiteralPassingItsRowThenCutReadsAsIfZeroBytesFollowed) {
  QTemporaryDir dir;
  struct TCase {
    std::string What;
    std::string Bytes;
    std::vector<std::string> Indices;  // the palette index of each pixel, rows from the top
    std::function<uint32_t(uint32_t)> Entry;
  };
  const std::vector<TCase> cases = {
      // 2 x 2, 8 bits, rows of 4 bytes: a literal of 6 gives the bottom row its 2 pixels
      // (1 1); its next bytes are read as an end of line and a literal of 5 in the top row
      // of which the file holds 2 (1 1): its other 3 are 0, and the fifth lands on the
      // bottom row's first pixel.
      {"8 bits, 2 x 2", MakeRle(8, 2, 2, Hex({0, 6, 1, 1, 0, 0, 0, 5, 1, 1}), BlackWhite, 0, 2), {"11", "01"}, BlackWhite},
      // 4 x 2, 4 bits (read into rows of 4 bytes): a literal of 12 gives the bottom row 4
      // pixels (1 1 1 1), then an end of line and a literal of 8 the file gives no byte of:
      // 0 for the top row and, past its end, for the bottom row.
      {"4 bits, 4 x 2", MakeRle(4, 4, 2, Hex({0, 12, 0x11, 0x11, 0, 0, 0, 8}), BlackWhite, 0, 2), {"0000", "0000"},
       BlackWhite},
      // 5 x 3, 8 bits, rows of 8 bytes, whole: a literal of 8 gives the bottom row 5 pixels
      // and its pad byte; its stated bytes 7 and 8 (0 2) and the two behind them (0 1) are a
      // move of 0 across and 1 up from x = 5, held at x = 4; a literal of 3 there (7, then
      // two in the row's padding); an end of line; a run of 5 of index 3; the end.
      {"8 bits, 5 x 3", MakeRle(8, 5, 3, Hex({0, 8, 1, 2, 3, 4, 5, 6, 0, 2, 0, 1, 0, 3, 7, 1, 2, 0, 0, 0, 5, 3, 0, 1}),
                                EightColours),
       {"33333", "00007", "12345"}, EightColours},
      // The same cut inside the literal of 3: 7 and 1 given, the third pixel 0 in the
      // padding; the top row is never reached.
      {"8 bits, 5 x 3, cut", MakeRle(8, 5, 3, Hex({0, 8, 1, 2, 3, 4, 5, 6, 0, 2, 0, 1, 0, 3, 7, 1}), EightColours),
       {"00000", "00007", "12345"}, EightColours},
  };
  for (const TCase& c : cases)
    for (const TWay& way : Ways(dir)) {
      SCOPED_TRACE(testing::Message() << c.What << ", " << way.Name);
      TBitmap b(4, 2);
      b.Canvas()->SetPixels(0, 0, clLime);
      bool loaded = false;
      EXPECT_NO_THROW(way.Load(b, c.Bytes); loaded = true);
      if (loaded) ExpectIndices(b, c.Indices, c.Entry);
    }
  // Every cut of two such files, 8 and 4 bits, reads as the same bytes followed by zero
  // bytes (enough to end every row) and an end-of-bitmap record.
  const std::string overlong8 = Hex({0, 8, 1, 2, 3, 4, 5, 6, 0, 2, 0, 1, 0, 3, 7, 1, 2, 0, 0, 0, 5, 3, 0, 1});
  const std::string overlong4 = Hex({0, 11, 0x12, 0x34, 0x56, 0, 0, 2, 0, 1, 0, 3, 0x45, 0x60, 0, 0, 6, 0x77, 0, 1});
  for (auto [bits, w, data] : {std::tuple{8, 5, overlong8}, std::tuple{4, 6, overlong4}})
    for (std::size_t n = 1; n <= data.size(); ++n) {
      const std::string bytes = MakeRle(bits, w, 3, data.substr(0, n), EightColours);
      TBitmap whole;
      ASSERT_NO_THROW(whole.LoadFromBytes(bytes + std::string(2 * 3 + 600, '\0') + Hex({0, 1})));
      for (const TWay& way : Ways(dir)) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << n << " bytes of pixels, " << way.Name);
        TBitmap b(4, 2);
        bool loaded = false;
        EXPECT_NO_THROW(way.Load(b, bytes); loaded = true);
        if (!loaded) continue;
        EXPECT_EQ(b.PixelFormat(), whole.PixelFormat());
        EXPECT_TRUE(b.Image() == whole.Image());
      }
    }
}

// A run-length file's file-size field smaller than the file changes nothing: every way of
// reading loads it (a stream reads on to the end of its records, where the next picture
// starts); a file that ends before its pixel data is refused by every way.
TEST(BmpForms, RunLengthFileSizeFieldBelowTheFileReadsTheSameEveryWay) {
  QTemporaryDir dir;
  // 13 x 7, 8 bits: file row y (from the bottom) is a run of index y + 1.
  std::string rows;
  for (int y = 0; y < 7; ++y) rows += Hex({13, y + 1, 0, 0});
  const std::string sound = MakeRle(8, 13, 7, rows + Hex({0, 1}), EightColours);
  const uint32_t off = 14 + 40 + 256 * 4;
  struct TCase {
    std::string What;
    std::string Bytes;
    bool Loads;
  };
  const TCase cases[] = {
      {"whole", sound, true},
      {"file size below its headers", MakeRle(8, 13, 7, rows + Hex({0, 1}), EightColours, 20), true},
      {"file size inside its pixels", MakeRle(8, 13, 7, rows + Hex({0, 1}), EightColours, off + 5), true},
      {"without its end record", sound.substr(0, sound.size() - 2), true},
      {"header alone", sound.substr(0, off), false},
      {"an empty file", "", false},
  };
  for (const TCase& c : cases)
    for (const TWay& way : Ways(dir)) {
      SCOPED_TRACE(testing::Message() << c.What << ", " << way.Name);
      TBitmap b(4, 2);
      b.Canvas()->SetPixels(0, 0, clLime);
      if (!c.Loads) {
        EXPECT_THROW(way.Load(b, c.Bytes), EInvalidGraphic);
        ExpectUntouched(b);
        continue;
      }
      bool loaded = false;
      EXPECT_NO_THROW(way.Load(b, c.Bytes); loaded = true);
      if (!loaded) continue;
      ASSERT_EQ(b.Width(), 13);
      ASSERT_EQ(b.Height(), 7);
      int wrong = 0;
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) wrong += b.Canvas()->Pixels(x, 6 - y) != Colour(y + 1, 0, 8);
      EXPECT_EQ(wrong, 0);
    }
  // A stream of the file whose size field is too small, and a picture behind it: the
  // first ends behind its end record.
  const std::string small = MakeRle(8, 13, 7, rows + Hex({0, 1}), EightColours, 20);
  TMemoryStream ms;
  ms.WriteBuffer(small.data(), static_cast<int64_t>(small.size()));
  ms.WriteBuffer(sound.data(), static_cast<int64_t>(sound.size()));
  ms.SetPosition(0);
  TBitmap first, second;
  EXPECT_NO_THROW(first.LoadFromStream(&ms));
  EXPECT_EQ(ms.Position(), static_cast<int64_t>(small.size()));
  EXPECT_NO_THROW(second.LoadFromStream(&ms));
  EXPECT_TRUE(first.Image() == second.Image());
}

// A run-length file in a stream ends at the size its header gives, also when its records
// run on behind it (cut short, or without the record that ends them): what follows in the
// stream is never read as records, the picture is the one the file's own bytes give, and
// the stream is left at the file's end, where the next picture starts.  A size that leaves
// no room for pixel data (0) is none: the file then ends where its records stop; records
// that end right at the end of the stream are the file's, whatever its size says.
TEST(BmpForms, RunLengthFileCutShortInAStreamTakesNothingThatFollowsIt) {
  const std::string next = MakeBmp({40, 24, false}, 1, 1);
  // The file's pixels, read from its bytes alone.
  const auto alone = [](const std::string& File) {
    TBitmap b;
    b.LoadFromBytes(File);
    return b.Image();
  };
  struct TCase {
    std::string What;
    std::string File;
    std::string Behind;  // what the stream holds behind the file
  };
  std::string sizeless = MakeRle(8, 2, 2, Hex({2, 1, 0, 0, 2, 9, 0, 1}), GreenBlueRed);
  for (int i = 2; i < 6; ++i) sizeless[static_cast<std::size_t>(i)] = '\0';
  const std::vector<TCase> cases = {
      // The bottom row, an end of line, and nothing for the top row.
      {"no end record, a text behind", MakeRle(8, 2, 2, Hex({2, 1, 0, 0}), GreenBlueRed), "tail"},
      {"no end record, zeros behind", MakeRle(8, 2, 2, Hex({2, 1, 0, 0}), GreenBlueRed), std::string(8, '\0')},
      {"no end record, a picture behind", MakeRle(8, 2, 2, Hex({2, 1, 0, 0}), GreenBlueRed), next},
      {"cut inside a literal run, a picture behind", MakeRle(8, 4, 2, Hex({0, 4, 9, 9}), GreenBlueRed), next},
      {"cut inside a move, a text behind", MakeRle(4, 4, 2, Hex({2, 0x99, 0, 2, 1}), GreenBlueRed), "tail"},
      {"size 0, whole, a picture behind", sizeless, next},
      // A size inside the pixels and records that end right at the stream's end: the
      // stream holds nothing but this file, which is whole.
      {"size inside its pixels, no end record, nothing behind",
       MakeRle(8, 2, 2, Hex({2, 1, 0, 0, 2, 9, 0, 0}), GreenBlueRed, 14 + 40 + 256 * 4 + 2), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TMemoryStream ms;
    ms.WriteBuffer(c.File.data(), static_cast<int64_t>(c.File.size()));
    ms.WriteBuffer(c.Behind.data(), static_cast<int64_t>(c.Behind.size()));
    ms.SetPosition(0);
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromStream(&ms));
    EXPECT_EQ(ms.Position(), static_cast<int64_t>(c.File.size()));
    EXPECT_TRUE(b.Image() == alone(c.File));
    if (c.Behind != next) continue;
    TBitmap n;
    ASSERT_NO_THROW(n.LoadFromStream(&ms));
    EXPECT_EQ(n.Canvas()->Pixels(0, 0), Colour(0, 0, 24));
    EXPECT_EQ(ms.Position(), ms.Size());
  }
}
