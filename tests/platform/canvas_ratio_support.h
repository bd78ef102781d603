// What the tests of drawing on pictures of several pixels per unit share: speckled pictures,
// and the same drawing done straight into the rows and through the painter.  The painter's
// own result is had with fast drawing switched off (SetFastDrawing).
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Graphics.h"

namespace qyr::test {

// The ratios of the screens users have: whole, multiples of 1/64 (whose pixel edges fall on
// whole and half units every few units) and others.
inline constexpr double kRowRatios[] = {1.0, 1.1, 1.25, 4.0 / 3.0, 1.5, 1.75, 2.0, 2.5, 3.0};

// Fast drawing switched off for as long as it lives: the painter draws everything.
class TPainterOnly {
 public:
  TPainterOnly() { SetFastDrawing(false); }
  ~TPainterOnly() { SetFastDrawing(FWas); }
  TPainterOnly(const TPainterOnly&) = delete;
  TPainterOnly& operator=(const TPainterOnly&) = delete;

 private:
  bool FWas = FastDrawing();
};

// A picture of W x H units at Ratio, of pixel format Format, full of distinct colours (so
// that a pixel taken from the wrong place shows).
inline std::unique_ptr<TBitmap> Speckled(int32_t W, int32_t H, double Ratio, TPixelFormat Format, uint32_t Seed) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->SetPixelRatio(Ratio);
  b->SetSize(W, H);
  QImage& img = b->Image();
  uint32_t s = Seed;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      s = s * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | (s >> 8);
    }
  }
  b->SetPixelFormat(Format);
  return b;
}

inline std::string RowsBitsOf(TPixelFormat Format) {
  return Format == TPixelFormat::pf15bit ? "15" : Format == TPixelFormat::pf24bit ? "24" : "32";
}

struct TOutcome {
  QImage Image;
  int Changes = 0;
};

// Draw on a fresh target of Ratio and Format, as the canvas draws (the rows where they
// can) or through the painter alone.
inline TOutcome DrawOnTarget(double Ratio, TPixelFormat Format, bool ThroughPainter,
                             const std::function<void(TCanvas*)>& Draw, TPoint Size) {
  std::optional<TPainterOnly> painter;
  if (ThroughPainter) painter.emplace();
  auto t = Speckled(Size.X, Size.Y, Ratio, Format, 99);
  TCanvas* c = t->Canvas();
  TOutcome o;
  c->OnChange = [&o](TObject*) { ++o.Changes; };
  Draw(c);
  c->OnChange = nullptr;
  o.Image = t->Image().copy();
  return o;
}

// How many pixels of two pictures of one size differ, and the first of them.
inline std::string DifferingPixels(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return "pictures of different sizes";
  int n = 0;
  std::string first;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if (A.pixel(x, y) != B.pixel(x, y) && n++ == 0)
        first = " (the first at " + std::to_string(x) + ", " + std::to_string(y) + ": " +
                std::to_string(A.pixel(x, y) & 0xFFFFFF) + " against " + std::to_string(B.pixel(x, y) & 0xFFFFFF) + ")";
  return std::to_string(n) + " pixels differ" + first;
}

// Draw on a target of Size units (40 x 30 unless given) through the rows and through the
// painter: the same pixels, the same notices.  True when they are.
inline bool ExpectSameAsPainter(double Ratio, TPixelFormat Format, const std::string& What,
                                const std::function<void(TCanvas*)>& Draw, TPoint Size = TPoint(40, 30)) {
  SCOPED_TRACE(What + " at ratio " + std::to_string(Ratio));
  const TOutcome rows = DrawOnTarget(Ratio, Format, false, Draw, Size);
  const TOutcome painter = DrawOnTarget(Ratio, Format, true, Draw, Size);
  EXPECT_EQ(rows.Image.size(), painter.Image.size());
  EXPECT_TRUE(rows.Image == painter.Image) << DifferingPixels(rows.Image, painter.Image);
  EXPECT_EQ(rows.Changes, painter.Changes);
  return rows.Image == painter.Image && rows.Changes == painter.Changes;
}

}  // namespace qyr::test
