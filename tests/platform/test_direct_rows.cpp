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
