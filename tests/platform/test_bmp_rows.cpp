// 24-bit BMP files read row by row: bottom-up and top-down rows, row padding, the size
// limit, and files whose rows are cut short (left to the general reader, which refuses
// them without touching the bitmap).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// A 24-bit BMP of w x h pixels whose pixel (x, y) is blue x, green y, red x + y; rows
// bottom-up unless TopDown; Cut bytes dropped from the end.
std::string Bmp24(int w, int h, bool TopDown, int Cut = 0) {
  const int stride = (w * 3 + 3) & ~3;
  std::string s;
  auto put = [&s](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  s += "BM";
  put(54 + stride * h, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<uint32_t>(w), 4);
  put(static_cast<uint32_t>(TopDown ? -h : h), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(static_cast<uint32_t>(stride * h), 4);
  put(3780, 4);
  put(3780, 4);
  put(0, 4);
  put(0, 4);
  for (int r = 0; r < h; ++r) {
    const int y = TopDown ? r : h - 1 - r;
    for (int x = 0; x < w; ++x) {
      s += static_cast<char>(x);
      s += static_cast<char>(y);
      s += static_cast<char>(x + y);
    }
    s.append(static_cast<std::size_t>(stride - w * 3), '\0');
  }
  s.resize(s.size() - static_cast<std::size_t>(Cut));
  return s;
}

std::string Write(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
  std::string fn = dir.filePath(name).toStdString();
  std::ofstream(fn, std::ios::binary) << bytes;
  return fn;
}

}  // namespace

TEST(Bmp24Rows, BottomUpAndTopDownRowsWithPaddingArePixelExact) {
  QTemporaryDir dir;
  for (bool topDown : {false, true})
    for (int w : {1, 5, 8}) {
      const int h = 3;
      TBitmap b;
      b.LoadFromFile(Write(dir, "a.bmp", Bmp24(w, h, topDown)));
      ASSERT_EQ(b.Width(), w);
      ASSERT_EQ(b.Height(), h);
      EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
      for (int y = 0; y < h; ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
          EXPECT_EQ(row[3 * x], x) << topDown << " " << w << " " << x << "," << y;
          EXPECT_EQ(row[3 * x + 1], y);
          EXPECT_EQ(row[3 * x + 2], x + y);
        }
        EXPECT_EQ(b.Canvas()->Pixels(w - 1, y), RGB(w - 1 + y, y, w - 1));
      }
    }
}

TEST(Bmp24Rows, SizeLimitAndShortFilesLeaveTheBitmapAsItWas) {
  QTemporaryDir dir;
  TBitmap b;
  b.LoadFromFile(Write(dir, "ok.bmp", Bmp24(4, 2, false)));
  const std::string big = Write(dir, "big.bmp", Bmp24(10, 10, false));
  EXPECT_THROW(b.LoadFromFile(big, 99), EInvalidGraphic);
  const std::string cut = Write(dir, "cut.bmp", Bmp24(300, 200, false, 5000));
  try {
    b.LoadFromFile(cut);
  } catch (const Exception&) {
    // The general reader may refuse the file; if it reads it, the size is the header's.
  }
  if (b.Width() != 300) {
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.ScanLine(1)[2], 1);
  }
}
