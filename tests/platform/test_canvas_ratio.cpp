// Canvases on images of several pixels per unit (pictures for a high-resolution screen):
// coordinates stay units, figures and text come out at the image's resolution.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "platform/Graphics.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

// The same drawing on a bitmap of Ratio pixels per unit, 60 x 40 units.
std::unique_ptr<TBitmap> RatioScene(double Ratio) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->SetPixelRatio(Ratio);
  b->SetSize(60, 40);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(TRect(2, 3, 12, 8));
  c->Pen()->SetColor(clBlack);
  c->MoveTo(20, 5);
  c->LineTo(50, 5);
  c->MoveTo(5, 38);
  c->LineTo(55, 12);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Rectangle(10, 25, 20, 35);
  c->Ellipse(30, 14, 58, 38);
  c->Font()->SetSize(9);
  c->TextOut(22, 16, "Ag");
  return b;
}

bool UnitIs(const QImage& Img, int X, int Y, QRgb C) {
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      if ((Img.pixel(2 * X + dx, 2 * Y + dy) & 0xFFFFFFu) != (C & 0xFFFFFFu)) return false;
  return true;
}

}  // namespace

TEST(CanvasRatio, UnitsStayUnitsAndFiguresComeOutFiner) {
  auto one = RatioScene(1.0);
  auto two = RatioScene(2.0);
  ASSERT_EQ(two->Width(), 60);
  ASSERT_EQ(two->Height(), 40);
  ASSERT_EQ(two->Canvas()->DeviceWidth(), 60);
  const QImage& img = two->Image();
  ASSERT_EQ(img.size(), QSize(120, 80));

  // Every unit covers its 2 x 2 pixels, as every pixel of the plain picture is covered:
  // the fill, the one-unit line without its end, the rectangle's outline.
  const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0);
  for (int y = 3; y < 8; ++y)
    for (int x = 2; x < 12; ++x) EXPECT_TRUE(UnitIs(img, x, y, red)) << x << "," << y;
  EXPECT_FALSE(UnitIs(img, 12, 5, red));
  EXPECT_FALSE(UnitIs(img, 5, 8, red));
  for (int x = 20; x < 50; ++x) EXPECT_TRUE(UnitIs(img, x, 5, black)) << x;
  EXPECT_FALSE(UnitIs(img, 50, 5, black));
  EXPECT_NE(img.pixel(40, 9) & 0xFFFFFFu, 0u);
  EXPECT_NE(img.pixel(40, 12) & 0xFFFFFFu, 0u);
  for (int x = 10; x < 20; ++x) {
    EXPECT_TRUE(UnitIs(img, x, 25, black)) << x;
    EXPECT_TRUE(UnitIs(img, x, 34, black)) << x;
  }
  for (int y = 25; y < 35; ++y) {
    EXPECT_TRUE(UnitIs(img, 10, y, black)) << y;
    EXPECT_TRUE(UnitIs(img, 19, y, black)) << y;
  }
  EXPECT_FALSE(UnitIs(img, 11, 30, black));
  // Pixels reads and writes units.
  EXPECT_EQ(two->Canvas()->Pixels(25, 5), clBlack);
  EXPECT_EQ(two->Canvas()->Pixels(4, 4), clRed);
  EXPECT_EQ(two->Canvas()->Pixels(60, 5), -1);
  two->Canvas()->SetPixels(1, 1, clBlue);
  EXPECT_TRUE(UnitIs(img, 1, 1, qRgb(0, 0, 255)));
  EXPECT_EQ(two->Canvas()->Pixels(1, 1), clBlue);

  // Not the plain picture enlarged: the slanted line, the ellipse and the text have steps
  // and strokes of single pixels, so that some 2 x 2 blocks hold two colours.
  const QImage& plain = one->Image();
  EXPECT_NE(img.convertToFormat(QImage::Format_RGB32),
            plain.scaled(120, 80, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32));
  int mixed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const QRgb p = img.pixel(2 * x, 2 * y);
      if (img.pixel(2 * x + 1, 2 * y) != p || img.pixel(2 * x, 2 * y + 1) != p || img.pixel(2 * x + 1, 2 * y + 1) != p)
        ++mixed;
    }
  EXPECT_GT(mixed, 40);
}

TEST(CanvasRatio, FloodFillAndCopiesWorkInUnits) {
  auto two = RatioScene(2.0);
  TCanvas* c = two->Canvas();
  // The inside of the rectangle above the slanted line, bounded by black.
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(clLime);
  c->FloodFill(15, 27, clBlack, TFillStyle::fsBorder);
  const QImage& img = two->Image();
  for (int y = 26; y < 30; ++y)
    for (int x = 11; x < 19; ++x) EXPECT_TRUE(UnitIs(img, x, y, qRgb(0, 255, 0))) << x << "," << y;
  EXPECT_TRUE(UnitIs(img, 10, 27, qRgb(0, 0, 0)));
  EXPECT_FALSE(UnitIs(img, 8, 27, qRgb(0, 255, 0)));
  EXPECT_FALSE(UnitIs(img, 17, 33, qRgb(0, 255, 0)));

  // A part copied onto a plain bitmap lands at the units asked for, at the plain size.
  TBitmap plain;
  plain.SetPixelFormat(TPixelFormat::pf32bit);
  plain.SetSize(20, 20);
  plain.Canvas()->CopyRect(TRect(0, 0, 10, 5), c, TRect(2, 3, 12, 8));
  EXPECT_EQ(plain.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(plain.Canvas()->Pixels(9, 4), clRed);
  EXPECT_EQ(plain.Canvas()->Pixels(10, 2), clWhite);
  // Drawn onto another picture of two pixels per unit, every pixel is kept.
  TBitmap fine;
  fine.SetPixelFormat(TPixelFormat::pf32bit);
  fine.SetPixelRatio(2.0);
  fine.SetSize(60, 40);
  fine.Canvas()->Draw(0, 0, two.get());
  EXPECT_EQ(fine.Image().convertToFormat(QImage::Format_RGB32), img.convertToFormat(QImage::Format_RGB32));
  // Rows are not handed out: they would count pixels, not units.
  EXPECT_THROW(two->ScanLine(0), EInvalidGraphicOperation);
}

// Fractional ratios (a screen at 125 % or 150 %) keep the size in units exactly, and the
// image has at least as many pixels as the ratio asks.
TEST(CanvasRatio, SizesInUnitsHoldAtFractionalRatios) {
  for (double r : {1.25, 1.5, 1.75, 2.0, 3.0})
    for (int w : {1, 3, 7, 10, 101, 333}) {
      TBitmap b;
      b.SetPixelRatio(r);
      b.SetSize(w, w + 1);
      EXPECT_EQ(b.Width(), w) << r;
      EXPECT_EQ(b.Height(), w + 1) << r;
      EXPECT_GE(b.Image().width(), w * r) << r;
      EXPECT_EQ(b.Canvas()->DeviceWidth(), w) << r;
    }
  TBitmap b;
  EXPECT_THROW(b.SetPixelRatio(0), EInvalidGraphicOperation);
}
