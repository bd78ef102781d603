// The axis scale and the colour scale drawn through the library against one QPainter that
// draws the same lines and texts with one font.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "chart/QYR_ColorScale.h"
#include "chart/QYR_Scale.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

// 0..100 on a 400-pixel sctXB scale, MinTicks 10: ticks every 2, labels every 10.
void BM_ScaleForcePaint(benchmark::State& state) {
  // The scale has no owner and draws into this 400 x 80 bitmap instead of a window:
  // SetTargetCanvas puts its drawing on bmp's canvas at offset 0, 0.
  TBitmap bmp(400, 80);
  TScale s(nullptr);
  s.SetBounds(0, 0, 400, 80);
  s.SetMinTicks(10);
  s.SetCaption("distance [km]");
  s.SetTransparent(true);
  s.SetTargetCanvas(bmp.Canvas(), 0, 0);
  s.SetEmbedded(true);
  for (auto _ : state) s.ForcePaint();
  // Pixel 20, 59 lies on the axis line that BM_ScalePainter draws at row 59 from x 20; reading it
  // keeps the drawing from being dropped.
  benchmark::DoNotOptimize(bmp.Canvas()->Pixels(20, 59));
}

void BM_ScalePainter(benchmark::State& state) {
  QImage img(400, 80, QImage::Format_RGB32);
  img.fill(Qt::white);
  TFont f;
  // Row 59, the axis line: 20 pixels above the image's bottom edge.
  const int base = 80 - 20 - 1;
  // Maps 0..100 onto pixels 20..379 (20 + 100 * 3.59), the same 360 columns the axis line covers.
  auto px = [](double v) { return static_cast<int>(std::nearbyint(20 + v * 3.59)); };
  for (auto _ : state) {
    // Each iteration opens its own painter, so its setup and end are part of the measured time.
    QPainter p(&img);
    p.setFont(ToQFont(f, &img));
    p.setPen(Qt::black);
    const QFontMetrics fm(p.font(), &img);
    const int h = fm.height(), asc = fm.ascent();
    // 51 minor ticks, one every 2 units, each 4 pixels tall and ending on the axis row.
    for (int k = 0; k <= 50; ++k) p.fillRect(px(2.0 * k), base - 3, 1, 4, Qt::black);
    for (int k = 0; k <= 10; ++k) {
      const int x = px(10.0 * k);
      p.fillRect(x, base - 6, 1, 7, Qt::black);
      const QString t = QString::number(10 * k);
      const int w = fm.horizontalAdvance(t);
      // Centred on its tick by half the advance width; the baseline is base - h - 7 + asc, so the
      // label's top sits h + 7 pixels above the axis.
      p.drawText(x - w / 2, base - h - 7 + asc, t);
    }
    const QString cap = QStringLiteral("distance [km]");
    // The caption's top is 4 pixels below the axis row.
    p.drawText(20 + 4, base + 4 + asc, cap);
    p.fillRect(20, base, 360, 1, Qt::black);
  }
  benchmark::DoNotOptimize(img.pixel(20, 59));
}

struct ColourFixture {
  TForm form{nullptr};
  TColorScale* cs;
  ColourFixture() {
    form.SetBounds(0, 0, 320, 100);
    cs = new TColorScale(&form);
    cs->SetParent(&form);
    cs->SetBounds(0, 0, 300, 75);
    cs->SetColorLow(-10);
    cs->SetColorHigh(10);
    form.Show();
  }
};

void BM_ColorScaleRepaint(benchmark::State& state) {
  // Built inside the benchmark function, so each run makes and shows a new form.
  ColourFixture fx;
  for (auto _ : state) fx.cs->Repaint();
  benchmark::DoNotOptimize(fx.cs->BackingImage().pixel(100, 30));
}

void BM_ColorScalePainter(benchmark::State& state) {
  QImage bar(300, 75, QImage::Format_RGB32), screen(300, 75, QImage::Format_RGB32);
  std::vector<QColor> pal(1000);
  TColorArray ca(nullptr);
  // Converted once, outside the timing: palette entries 1..1000 into pal[0..999].
  for (int i = 0; i < 1000; ++i) pal[static_cast<std::size_t>(i)] = ToQColor(ca.GetColorElem(i + 1));
  TFont f;
  for (auto _ : state) {
    QPainter p(&bar);
    p.fillRect(0, 0, 300, 75, QColor(192, 192, 192));
    // Columns 16..283, one fill each: x 16 gives index 0, clamped to 1; x 283 gives 1000. Each
    // fill is 45 pixels tall (75 - 22 - 8), rows 8..52.
    for (int x = 16; x <= 283; ++x) {
      const int idx = std::clamp(static_cast<int>(std::nearbyint((x - 16) / 267.0 * 1000)), 1, 1000);
      p.fillRect(x, 8, 1, 75 - 22 - 8, pal[static_cast<std::size_t>(idx - 1)]);
    }
    p.setPen(Qt::black);
    p.drawRect(16, 8, 300 - 32 - 1, 75 - 22 - 8);
    p.setFont(ToQFont(f, &bar));
    const QFontMetrics fm(p.font(), &bar);
    const int base = 53, asc = fm.ascent();
    // 21 minor ticks 13.35 pixels apart (267 / 20) and 5 labelled ticks 66.75 apart (267 / 4),
    // labelled -10.0 to 10.0 with one decimal.
    for (int k = 0; k <= 20; ++k) p.fillRect(16 + static_cast<int>(k * 13.35), base, 1, 4, Qt::black);
    for (int k = 0; k <= 4; ++k) {
      const int x = 16 + static_cast<int>(k * 66.75);
      p.fillRect(x, base, 1, 7, Qt::black);
      const QString t = QString::number(-10 + 5 * k, 'f', 1);
      p.drawText(x - fm.horizontalAdvance(t) / 2, base + 7 + asc, t);
    }
    p.fillRect(16, base, 268, 1, Qt::black);
    p.setPen(QPen(Qt::red, 1, Qt::DotLine));
    p.drawLine(150, 9, 150, 53);
    p.setPen(Qt::gray);
    p.drawLine(0, 0, 299, 0);
    p.drawLine(0, 0, 0, 74);
    p.setPen(Qt::white);
    p.drawLine(299, 0, 299, 74);
    p.drawLine(0, 74, 299, 74);
    // The painter on bar ends before bar is copied whole into screen, so every iteration also pays
    // for one full-image copy.
    p.end();
    QPainter q(&screen);
    q.drawImage(0, 0, bar);
  }
  benchmark::DoNotOptimize(screen.pixel(100, 30));
}

}  // namespace

BENCHMARK(BM_ScaleForcePaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScalePainter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColorScaleRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColorScalePainter)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // Set before QApplication is built, since the platform is chosen then; a platform already named
  // in the environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(rep, "Library time / one-painter time (medians):",
                          {{"400-pixel scale, ForcePaint / one QPainter", "BM_ScaleForcePaint", "BM_ScalePainter"},
                           {"300 x 75 colour scale / one QPainter", "BM_ColorScaleRepaint", "BM_ColorScalePainter"}});
  benchmark::Shutdown();
  return 0;
}
