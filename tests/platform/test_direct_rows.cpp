// Pixel rows reached directly: whole 32-bit rows written into an image canvas, and JPEG
// files read straight into 24-bit rows (the picture a JPEG image assigned to a bitmap
// gives, for every row width and for grey pictures) with their errors.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// A JPEG file of w x h pixels with colour (or grey) ramps and speckles.
std::string WriteJpeg(const QTemporaryDir& dir, const char* name, int w, int h, bool Grey) {
  QImage img(w, h, QImage::Format_RGB32);
  uint32_t s = 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      const int n = static_cast<int>(s >> 27);
      img.setPixel(x, y, qRgb((x * 7 + n) & 0xFF, (y * 5 + n) & 0xFF, (x + y + 3 * n) & 0xFF));
    }
  if (Grey) img = img.convertToFormat(QImage::Format_Grayscale8);
  const std::string fn = dir.filePath(name).toStdString();
  EXPECT_TRUE(img.save(QString::fromStdString(fn), "JPG", 85));
  return fn;
}

// What loading through a JPEG image and assigning it gives.
void LoadThroughJpegImage(TBitmap& b, const std::string& File) {
  TJPEGImage j;
  j.LoadFromFile(File);
  b.Assign(&j);
}

bool SameRows(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.Width()) * 3) != 0) return false;
  return true;
}

}  // namespace

TEST(JpegRows, EveryRowWidthAndGreyPicturesGiveWhatTheJpegImageGives) {
  QTemporaryDir dir;
  struct TCase {
    int W, H;
    bool Grey;
  };
  // Widths 1 to 5 narrow rows that overlap their own 32-bit form; 37 and 101 need row
  // padding; the tall case has rows both overlapping and clear.
  for (const TCase& c : {TCase{1, 9, false}, TCase{2, 5, false}, TCase{3, 4, false}, TCase{5, 3, false},
                         TCase{37, 21, false}, TCase{101, 40, false}, TCase{64, 64, false}, TCase{37, 21, true}}) {
    const std::string fn = WriteJpeg(dir, "a.jpg", c.W, c.H, c.Grey);
    TBitmap direct, through;
    direct.LoadFromJPEGFile(fn);
    LoadThroughJpegImage(through, fn);
    EXPECT_EQ(direct.PixelFormat(), TPixelFormat::pf24bit) << c.W;
    EXPECT_TRUE(SameRows(direct, through)) << c.W << " x " << c.H << (c.Grey ? " grey" : "");
    // The rows are the bitmap's own: drawing on it and copying it work as on any bitmap.
    direct.Canvas()->SetPixels(0, 0, clRed);
    EXPECT_EQ(direct.Canvas()->Pixels(0, 0), TColor(clRed));
    TBitmap copy;
    copy.Assign(&direct);
    EXPECT_EQ(copy.Canvas()->Pixels(c.W - 1, c.H - 1), through.Canvas()->Pixels(c.W - 1, c.H - 1));
  }
}

TEST(JpegRows, RefusedFilesLeaveTheBitmapAsItWas) {
  QTemporaryDir dir;
  const std::string good = WriteJpeg(dir, "good.jpg", 40, 30, false);
  const std::string cut = dir.filePath("cut.jpg").toStdString();
  {
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 200);
  }
  const std::string notJpeg = dir.filePath("x.jpg").toStdString();
  std::ofstream(notJpeg) << "not a picture";
  TBitmap b(7, 5);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  b.Canvas()->SetPixels(3, 2, clBlue);
  auto unchanged = [&b] {
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.Height(), 5);
    EXPECT_EQ(b.Canvas()->Pixels(3, 2), TColor(clBlue));
  };
  EXPECT_THROW(b.LoadFromJPEGFile(dir.filePath("missing.jpg").toStdString()), EInOutError);
  unchanged();
  EXPECT_THROW(b.LoadFromJPEGFile(good, 40 * 30 - 1), EInvalidGraphic);
  unchanged();
  EXPECT_THROW(b.LoadFromJPEGFile(notJpeg), EInvalidGraphic);
  unchanged();
  // A file cut short: whatever the decoder makes of it, never a crash; refused or loaded whole.
  try {
    b.LoadFromJPEGFile(cut);
    EXPECT_EQ(b.Width(), 40);
  } catch (const EInvalidGraphic&) {
    unchanged();
  }
  b.LoadFromJPEGFile(good, 40 * 30);
  EXPECT_EQ(b.Width(), 40);
}

TEST(WriteRows32, WritesWholeRowsOnlyWhereThePixelsAreDirectlyReachable) {
  TBitmap b(20, 10);
  b.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = b.Canvas();
  c->SetPixels(8, 5, clGreen);
  c->SetPixels(2, 2, clGreen);
  int changing = 0, changed = 0;
  c->OnChanging = [&](TObject*) { ++changing; };
  c->OnChange = [&](TObject*) { ++changed; };
  std::string rows;
  EXPECT_TRUE(c->WriteRows32(TRect(3, 2, 8, 6), [&](int32_t Y, uint32_t* Row) {
    rows += std::to_string(Y);
    for (int x = 0; x < 5; ++x) Row[x] = 0xFF000000u | static_cast<uint32_t>(0x10 * x + Y);
  }));
  EXPECT_EQ(rows, "2345");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(c->Pixels(3, 2), RGB(0, 0, 2));  // the row's values are 0xFFRRGGBB
  EXPECT_EQ(c->Pixels(7, 5), RGB(0, 0, 0x45));
  EXPECT_EQ(c->Pixels(8, 5), TColor(clGreen));
  EXPECT_EQ(c->Pixels(2, 2), TColor(clGreen));
  // Beyond the image, empty, clipped or on another format: nothing is written.
  auto never = [](int32_t, uint32_t*) { ADD_FAILURE() << "row written"; };
  EXPECT_FALSE(c->WriteRows32(TRect(15, 0, 21, 3), never));
  EXPECT_FALSE(c->WriteRows32(TRect(5, 5, 5, 8), never));
  c->SetClipRect(TRect(0, 0, 10, 10));
  EXPECT_FALSE(c->WriteRows32(TRect(0, 0, 5, 5), never));
  c->ResetClip();
  TBitmap b24(20, 10);
  b24.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_FALSE(b24.Canvas()->WriteRows32(TRect(0, 0, 5, 5), never));
  EXPECT_EQ(changing, 1);
}
