// Canvases on images of several pixels per unit (pictures for a high-resolution screen):
// coordinates stay units, figures and text come out at the image's resolution.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "platform/Graphics.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"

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

// Units of a picture of two pixels per unit whose four pixels are not all alike: steps,
// strokes and colours finer than a unit.
int MixedUnits(const QImage& Img) {
  int mixed = 0;
  for (int y = 0; y + 1 < Img.height(); y += 2)
    for (int x = 0; x + 1 < Img.width(); x += 2) {
      const QRgb p = Img.pixel(x, y);
      if (Img.pixel(x + 1, y) != p || Img.pixel(x, y + 1) != p || Img.pixel(x + 1, y + 1) != p) ++mixed;
    }
  return mixed;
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
  EXPECT_GT(MixedUnits(img), 40);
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

// The pieces controls draw their pictures with on a screen of two pixels per unit: a
// caption's layer, a buffer made for the canvas, a stretched picture, the steps of a
// gradient and a picture drawn through a mask all keep the screen's pixels; a picture
// drawn at its own size is enlarged as before.
TEST(CanvasRatio, ControlPicturesKeepTheFinePixels) {
  TBitmap screen(80, 30, 2.0);
  ASSERT_EQ(screen.PixelRatio(), 2.0);
  ASSERT_EQ(screen.Image().size(), QSize(160, 60));
  TCanvas* c = screen.Canvas();

  // A caption.
  TRect r(2, 2, 78, 28);
  DrawTextOnCanvas(c, "Caption gy", r, DT_SINGLELINE | DT_VCENTER);
  EXPECT_GT(MixedUnits(screen.Image()), 20);

  // A buffer made with the canvas's ratio, drawn onto it: the same pixels.
  TBitmap buffer(80, 30, c->Ratio());
  TRect br(2, 2, 78, 28);
  DrawTextOnCanvas(buffer.Canvas(), "Caption gy", br, DT_SINGLELINE | DT_VCENTER);
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, 80, 30));
  c->Draw(0, 0, &buffer);
  EXPECT_EQ(screen.Image().convertToFormat(QImage::Format_RGB32), buffer.Image().convertToFormat(QImage::Format_RGB32));

  // A plain picture of 2 x 1 pixels, black and white: at its own size each pixel becomes a
  // unit; stretched over 5 units the edge falls inside a unit of the picture of the screen.
  TBitmap two(2, 1);
  two.SetPixelFormat(TPixelFormat::pf32bit);
  two.Canvas()->SetPixels(0, 0, clBlack);
  two.Canvas()->SetPixels(1, 0, clWhite);
  c->Draw(0, 0, &two);
  EXPECT_EQ(screen.Image().pixel(0, 0) & 0xFFFFFFu, 0u);
  EXPECT_EQ(screen.Image().pixel(3, 1) & 0xFFFFFFu, 0xFFFFFFu);
  c->SetStretchBltMode(TStretchMode::smColorOnColor);
  c->StretchDraw(TRect(0, 10, 5, 11), &two);
  EXPECT_EQ(screen.Image().pixel(4, 20) & 0xFFFFFFu, 0u);
  EXPECT_EQ(screen.Image().pixel(5, 20) & 0xFFFFFFu, 0xFFFFFFu);  // the second half of unit 2

  // A gradient a step per pixel, in the image's pixels; units again afterwards.
  {
    const TDevicePixels px(c);
    EXPECT_EQ(px.Ratio(), 2.0);
    EXPECT_EQ(px.ToPixels(7), 14);
    for (int32_t x = 0; x < px.ToPixels(10); ++x) {
      c->Brush()->SetColor(RGB(static_cast<uint8_t>(10 * x), 0, 0));
      c->FillRect(TRect(x, px.ToPixels(20), x + 1, px.ToPixels(22)));
    }
  }
  for (int x = 0; x < 20; ++x) EXPECT_EQ(qRed(screen.Image().pixel(x, 41)), 10 * x) << x;
  EXPECT_FALSE(c->Mapped());
  c->Brush()->SetColor(clBlue);
  c->FillRect(TRect(0, 25, 1, 26));
  EXPECT_EQ(screen.Image().pixel(1, 51) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_NE(screen.Image().pixel(2, 51) & 0xFFFFFFu, 0x0000FFu);
  // On a plain picture nothing changes.
  TBitmap plain(10, 10);
  const TDevicePixels none(plain.Canvas());
  EXPECT_EQ(none.Ratio(), 1.0);
  EXPECT_EQ(none.ToPixels(7), 7);
  EXPECT_FALSE(plain.Canvas()->Mapped());

  // Through a mask: the caption's pixels of a fine picture stay fine.
  TBitmap picture(80, 30, 2.0), mask(80, 30, 2.0);
  picture.Canvas()->Brush()->SetColor(clBlack);
  picture.Canvas()->FillRect(TRect(0, 0, 80, 30));
  picture.Canvas()->Font()->SetColor(clWhite);
  mask.Canvas()->Font()->SetColor(clBlack);
  for (TBitmap* b : {&picture, &mask}) {
    TRect mr(2, 2, 78, 28);
    DrawTextOnCanvas(b->Canvas(), "Masked gy", mr, DT_SINGLELINE | DT_VCENTER);
  }
  TBitmap under(80, 30, 2.0);
  under.Canvas()->Brush()->SetColor(clRed);
  under.Canvas()->FillRect(TRect(0, 0, 80, 30));
  under.Canvas()->DrawMasked(0, 0, picture, mask);
  EXPECT_GT(MixedUnits(under.Image()), 20);
  EXPECT_EQ(under.Image().pixel(1, 1) & 0xFFFFFFu, 0xFF0000u);  // the mask is white there
}
