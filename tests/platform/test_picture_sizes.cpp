// Sizes read from picture headers: top-down BMP pictures (a negative height) have a size
// before decoding, so the size limit applies and ReadPictureSize reports it; an SVG view
// box beyond the integer range is refused; a picture file loads at its pixel size whatever
// its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"

using namespace qyr;

namespace {

void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit BMP of Width x |Height| pixels (Height < 0: top-down) whose first row in the
// file is red and whose other rows are blue.  Pixel data may be left out.
std::string Bmp(int32_t Width, int32_t Height, bool WithPixels = true) {
  const uint32_t rowBytes = (static_cast<uint32_t>(Width) * 3 + 3) & ~3u;
  const uint32_t rows = static_cast<uint32_t>(Height < 0 ? -Height : Height);
  const uint32_t pixelBytes = WithPixels ? rowBytes * rows : 0;
  std::string s = "BM";
  Put(s, 54 + pixelBytes, 4);
  Put(s, 0, 4);
  Put(s, 54, 4);
  Put(s, 40, 4);
  Put(s, static_cast<uint32_t>(Width), 4);
  Put(s, static_cast<uint32_t>(Height), 4);
  Put(s, 1, 2);
  Put(s, 24, 2);
  Put(s, 0, 4);
  Put(s, pixelBytes, 4);
  Put(s, 3780, 4);
  Put(s, 3780, 4);
  Put(s, 0, 4);
  Put(s, 0, 4);
  for (uint32_t r = 0; WithPixels && r < rows; ++r) {
    std::string row;
    for (int32_t x = 0; x < Width; ++x) row += r == 0 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
    row.resize(rowBytes, '\0');
    s += row;
  }
  return s;
}

}  // namespace

TEST(PictureSizes, TopDownSizeIsReadFromTheHeader) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qyr_topdown_" + std::to_string(::getpid()) + ".bmp")).string();
  struct Case {
    int32_t w, h;
  };
  for (const Case& c : {Case{3, -2}, Case{3, 2}, Case{5, -7}}) {
    WriteFileAtomically(path, Bmp(c.w, c.h));
    const TSize s = ReadPictureSize(path);
    EXPECT_EQ(s.cx, c.w) << c.h;
    EXPECT_EQ(s.cy, std::abs(c.h)) << c.h;
  }
  std::filesystem::remove(path);

  // Decoded the right way up: the first row of a top-down file is the top row.
  TBitmap b;
  b.LoadFromBytes(Bmp(3, -2));
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(2, 1), clBlue);
}

TEST(PictureSizes, TopDownPictureBeyondTheLimitIsRefusedBeforeDecoding) {
  // The header alone announces 30000 x 30000 pixels.
  for (int32_t h : {-30000, 30000}) {
    TBitmap b(2, 2);
    try {
      b.LoadFromBytes(Bmp(30000, h, false), 1000000);
      FAIL() << "no exception for height " << h;
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(e.Message().find("too large: 30000 x 30000 pixels"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(b.Width(), 2);
  }
  // A header whose width reads as negative is held to the limit by its magnitude, top-down
  // or not.
  const int32_t negWidth = static_cast<int32_t>(0x8000077fu);
  for (int32_t h : {-3000, 3000, -1}) {
    TBitmap b(2, 2);
    try {
      b.LoadFromBytes(Bmp(negWidth, h, false).substr(0, 31), 1000000);
      FAIL() << "no exception for height " << h;
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(e.Message().find("too large: 2147481729 x " + std::to_string(std::abs(h))), std::string::npos)
          << e.Message();
    }
    EXPECT_EQ(b.Width(), 2);
  }
}

TEST(PictureSizes, SvgViewBoxBeyondTheIntegerRangeIsRefused) {
  const auto svg = [](const std::string& box) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + box + "\"><rect width=\"1\" height=\"1\"/></svg>";
  };
  struct Case {
    const char* box;
    bool ok;
    int32_t w, h;
  };
  for (const Case& c : {Case{"20 10", true, 20, 10}, Case{"1e19 5", false, 0, 0}, Case{"4 3e10", false, 0, 0}}) {
    TMetafile m;
    m.SetWidth(7);
    m.SetHeight(6);
    TStringStream s(svg(c.box));
    if (c.ok) {
      m.LoadFromStream(&s);
      EXPECT_EQ(m.Width(), c.w);
      EXPECT_EQ(m.Height(), c.h);
    } else {
      EXPECT_THROW(m.LoadFromStream(&s), EInvalidGraphic) << c.box;
      EXPECT_EQ(m.Width(), 7) << c.box;
    }
  }
}

// A picture too large for a bitmap is refused before anything changes: the bitmap keeps
// its picture, pixel format and pixel ratio (it was emptied first and stayed empty); one
// of a size it can take still comes in.
TEST(PictureSizes, PictureTooLargeForABitmapLeavesItAsItWas) {
  const auto svg = [](const std::string& box) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + box +
           "\"><rect x=\"0\" y=\"0\" width=\"1000\" height=\"1000\" fill=\"#0000ff\"/></svg>";
  };
  const auto lime = [] {
    auto b = std::make_unique<TBitmap>(4, 2);
    b->SetPixelFormat(TPixelFormat::pf32bit);
    b->Canvas()->SetPixels(0, 0, clLime);
    return b;
  };
  const auto expectKept = [](const TBitmap& b) {
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(b.PixelRatio(), 1.0);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clLime);
  };
  TMetafile huge;
  TStringStream hs(svg("1000000 1000000"));
  huge.LoadFromStream(&hs);
  ASSERT_EQ(huge.Width(), 1000000);
  {
    auto b = lime();
    EXPECT_THROW(b->Assign(&huge), EOutOfMemory);
    expectKept(*b);
    TPicture p;
    p.SetGraphic(&huge);
    EXPECT_THROW(p.Bitmap(), EOutOfMemory);
    EXPECT_NE(dynamic_cast<const TMetafile*>(p.Graphic()), nullptr);
    EXPECT_THROW(b->Assign(&p), EOutOfMemory);
    expectKept(*b);
  }
  {
    // A pixel ratio that would make the picture too large.
    auto b = lime();
    EXPECT_THROW(b->SetPixelRatio(100000.0), EOutOfMemory);
    expectKept(*b);
  }
  TMetafile small;
  TStringStream ss(svg("6 5"));
  small.LoadFromStream(&ss);
  auto b = lime();
  b->Assign(&small);
  EXPECT_EQ(b->Width(), 6);
  EXPECT_EQ(b->Height(), 5);
  EXPECT_EQ(b->PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(b->Canvas()->Pixels(5, 4), clBlue);
}

TEST(PictureSizes, PictureFilesLoadAtTheirPixelSizeWhateverTheirName) {
  // Qt's reader gives a file named "x@2x.png" a pixel ratio of 2; the library's pictures
  // take every file at its pixel size.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qyr_ratio_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TBitmap src(40, 30);
  src.SetPixelFormat(TPixelFormat::pf32bit);
  src.Canvas()->SetPixels(39, 29, clRed);
  // Qt's reader takes a file named "*.dib" for a BMP without its file header: the
  // library tells a picture by its content.
  for (const char* name : {"logo@2x.png", "logo@3x.bmp", "logo@2x.jpg", "logo.dib", "logo@2x.dib"}) {
    SCOPED_TRACE(name);
    const std::string fn = (dir / name).string();
    src.SaveToFile(fn);
    const bool jpeg = std::string(name).ends_with(".jpg");
    std::vector<std::unique_ptr<TBitmap>> bitmaps;
    bitmaps.push_back(std::make_unique<TBitmap>());
    bitmaps.back()->LoadFromFile(fn);
    if (jpeg) {
      bitmaps.push_back(std::make_unique<TBitmap>());
      bitmaps.back()->LoadFromJPEGFile(fn);
    }
    // A bitmap of another ratio takes the file's as well.
    bitmaps.push_back(std::make_unique<TBitmap>());
    bitmaps.back()->SetPixelRatio(2.0);
    bitmaps.back()->LoadFromFile(fn);
    for (const auto& b : bitmaps) {
      EXPECT_EQ(b->Width(), 40);
      EXPECT_EQ(b->Height(), 30);
      EXPECT_EQ(b->PixelRatio(), 1.0);
      EXPECT_NO_THROW(b->ScanLine(29));
      if (!jpeg) {
        EXPECT_EQ(b->Canvas()->Pixels(39, 29), clRed);
      }
    }
    TPicture p;
    p.LoadFromFile(fn);
    ASSERT_NE(p.Graphic(), nullptr);
    EXPECT_EQ(p.Graphic()->Width(), 40);
    EXPECT_EQ(p.Graphic()->Height(), 30);
    EXPECT_EQ(ReadPictureSize(fn).cx, 40);
    EXPECT_EQ(ReadPictureSize(fn).cy, 30);
    if (jpeg) {
      TJPEGImage j;
      j.LoadFromFile(fn);
      EXPECT_EQ(j.Width(), 40);
      EXPECT_EQ(j.Height(), 30);
      EXPECT_EQ(j.Image().devicePixelRatio(), 1.0);
    }
  }
  // A PNG file whose name says otherwise.
  const std::string png = (dir / "png.dib").string();
  std::ofstream(png, std::ios::binary) << src.SaveToBytes("png");
  TBitmap b;
  b.LoadFromFile(png);
  EXPECT_EQ(b.Width(), 40);
  EXPECT_EQ(b.Height(), 30);
  EXPECT_EQ(b.Canvas()->Pixels(39, 29), clRed);
  EXPECT_EQ(ReadPictureSize(png).cx, 40);
  std::filesystem::remove_all(dir);
}
