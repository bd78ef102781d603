// One-pixel lines straight into 15-bit images, and waiting for the next event.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "platform/Forms.h"
#include "platform/Graphics.h"

using namespace qyr;

namespace {

// 5 bits of an 8-bit channel, widened as a 15-bit image is read.
int Widen5(int v) {
  const int f = (v >> 3) & 0x1F;
  return (f << 3) | (f >> 2);
}
TColor Reduce(TColor c) { return RGB(Widen5(GetRValue(c)), Widen5(GetGValue(c)), Widen5(GetBValue(c))); }

// The same figures on a canvas: solid, dashed and slanted lines, a closed polyline.
void Figures(TCanvas* c, TPenMode mode, TColor pen) {
  c->Pen()->SetMode(mode);
  c->Pen()->SetColor(pen);
  c->Brush()->SetColor(0x3070B0);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->MoveTo(3, 5);
  c->LineTo(90, 5);
  c->MoveTo(7, 2);
  c->LineTo(7, 70);
  c->MoveTo(10, 10);
  c->LineTo(85, 61);
  c->Polyline({TPoint{20, 40}, TPoint{60, 20}, TPoint{75, 55}, TPoint{20, 40}});
  // Runs reaching over the edges, and runs beside the image.
  c->MoveTo(-5, 78);
  c->LineTo(120, 78);
  c->MoveTo(98, 90);
  c->LineTo(98, -4);
  c->MoveTo(10, -2);
  c->LineTo(50, -2);
  c->MoveTo(150, 3);
  c->LineTo(150, 50);
  c->Pen()->SetStyle(TPenStyle::psDash);
  c->MoveTo(0, 66);
  c->LineTo(99, 30);
  c->Pen()->SetStyle(TPenStyle::psSolid);
}

}  // namespace

TEST(Canvas15, OnePixelLinesGiveWhatA32BitImageGivesAfterReduction) {
  for (bool clipped : {true, false})
    for (TPenMode mode : {TPenMode::pmCopy, TPenMode::pmXor, TPenMode::pmNotXor, TPenMode::pmMerge}) {
      TBitmap b15(100, 80), b32(100, 80);
      b15.SetPixelFormat(TPixelFormat::pf15bit);
      b32.SetPixelFormat(TPixelFormat::pf32bit);
      // A background that 15 bits hold exactly, on both.
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
          const TColor bg = Reduce(RGB(x * 2, y * 3, (x + y) & 0xFF));
          b15.Canvas()->SetPixels(x, y, bg);
          b32.Canvas()->SetPixels(x, y, bg);
        }
      if (clipped) {
        b15.Canvas()->SetClipRect(TRect(0, 0, 95, 75));
        b32.Canvas()->SetClipRect(TRect(0, 0, 95, 75));
      }
      Figures(b15.Canvas(), mode, 0x2468AC);
      Figures(b32.Canvas(), mode, 0x2468AC);
      int differ = 0, changed = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
          const TColor want = Reduce(b32.Canvas()->Pixels(x, y));
          differ += b15.Canvas()->Pixels(x, y) != want;
          changed += want != Reduce(RGB(x * 2, y * 3, (x + y) & 0xFF));
        }
      EXPECT_EQ(differ, 0) << static_cast<int>(mode) << " clipped " << clipped;
      EXPECT_GT(changed, 200) << static_cast<int>(mode) << " clipped " << clipped;
    }
  // Exclusive-or twice restores every word.
  TBitmap b(60, 60);
  b.SetPixelFormat(TPixelFormat::pf15bit);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) b.Canvas()->SetPixels(x, y, RGB(x * 4, y * 4, 77));
  std::vector<TColor> before;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) before.push_back(b.Canvas()->Pixels(x, y));
  for (int k = 0; k < 2; ++k) Figures(b.Canvas(), TPenMode::pmXor, clWhite);
  size_t i = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) EXPECT_EQ(b.Canvas()->Pixels(x, y), before[i++]);
}

TEST(Application, HandleMessageWaitsForTheNextEvent) {
  bool fired = false;
  QTimer::singleShot(30, [&] { fired = true; });
  QElapsedTimer clock;
  clock.start();
  int rounds = 0;
  while (!fired && rounds < 1000) {
    Application()->HandleMessage();
    ++rounds;
  }
  EXPECT_TRUE(fired);
  EXPECT_GE(clock.elapsed(), 25);
  // Waiting, not spinning: a handful of rounds for 30 ms.
  EXPECT_LT(rounds, 20);
}
