// The canvas against the floor of the same drawing on one QPainter held open by hand:
// 10^5 short lines, 10^4 marks (small rectangles and ellipses) and 10^4 text outputs on a
// 1000 x 700 32-bit image.  The canvas draws with its own pixel rules (lines leave out their
// end pixel, boxes their right and bottom edges), so the work is the same figures, not the
// same pixels.  Marks and texts are drawn in a batch, as components draw them in Paint;
// the unbatched figures are printed beside them.  The same figures, the polygons of a
// surface plot's cells, fills, single pixels and copies are also drawn on pictures of 1.5,
// 2 and 3 pixels per unit (a high-resolution screen's), each time against the same drawing
// at one pixel per unit.  Medians of interleaved repetitions.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/pixel_ratios.h"
#include "platform/Graphics.h"
#include "platform/QtGraphics.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

constexpr int kW = 1000, kH = 700;

struct Data {
  std::vector<TPoint> lineEnds;  // 10^5 short lines: from each point to the next
  std::vector<TPoint> marks;     // 10^4 mark centres
  std::vector<std::string> texts;
  Data() {
    SetRandSeed(7);
    TPoint p(500, 350);
    lineEnds.push_back(p);
    for (int i = 0; i < 100000; ++i) {
      p.X = std::clamp<int32_t>(p.X + Random(13) - 6, 0, kW - 1);
      p.Y = std::clamp<int32_t>(p.Y + Random(13) - 6, 0, kH - 1);
      lineEnds.push_back(p);
    }
    for (int i = 0; i < 10000; ++i) marks.emplace_back(5 + Random(kW - 10), 5 + Random(kH - 10));
    for (int i = 0; i < 10000; ++i) texts.push_back(std::to_string(Random(100000) / 100) + "." + std::to_string(Random(10)));
  }
};
const Data& D() {
  static Data d;
  return d;
}

std::unique_ptr<TBitmap> Target() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->SetSize(kW, kH);
  return b;
}

QImage QtTarget() {
  QImage img(kW, kH, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

void BM_CanvasLines(benchmark::State& state) {
  auto b = Target();
  TCanvas* c = b->Canvas();
  const auto& e = D().lineEnds;
  for (auto _ : state) {
    c->MoveTo(e[0].X, e[0].Y);
    for (size_t i = 1; i < e.size(); ++i) c->LineTo(e[i].X, e[i].Y);
  }
}
void BM_PainterLines(benchmark::State& state) {
  QImage img = QtTarget();
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
  const auto& e = D().lineEnds;
  for (auto _ : state)
    for (size_t i = 1; i < e.size(); ++i) p.drawLine(e[i - 1].X, e[i - 1].Y, e[i].X, e[i].Y);
}

// The marks of the benchmarks: squares and circles in turn, 7 units across.
void DrawMarks(TCanvas* c) {
  int k = 0;
  for (const TPoint& m : D().marks) {
    if (++k & 1)
      c->Rectangle(m.X - 3, m.Y - 3, m.X + 4, m.Y + 4);
    else
      c->Ellipse(m.X - 3, m.Y - 3, m.X + 4, m.Y + 4);
  }
}

template <bool Batched>
void CanvasMarks(benchmark::State& state) {
  auto b = Target();
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clYellow);
  for (auto _ : state) {
    TCanvasBatch batch(Batched ? c : nullptr);
    DrawMarks(c);
  }
}
void BM_CanvasMarks(benchmark::State& state) { CanvasMarks<true>(state); }
void BM_CanvasMarksUnbatched(benchmark::State& state) { CanvasMarks<false>(state); }
void BM_PainterMarks(benchmark::State& state) {
  QImage img = QtTarget();
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::yellow);
  for (auto _ : state) {
    int k = 0;
    for (const TPoint& m : D().marks) {
      if (++k & 1)
        p.drawRect(m.X - 3, m.Y - 3, 6, 6);
      else
        p.drawEllipse(m.X - 3, m.Y - 3, 6, 6);
    }
  }
}

template <bool Batched>
void CanvasTexts(benchmark::State& state) {
  auto b = Target();
  TCanvas* c = b->Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(9);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  for (auto _ : state) {
    TCanvasBatch batch(Batched ? c : nullptr);
    size_t i = 0;
    for (const TPoint& m : D().marks) c->TextOut(m.X, m.Y, D().texts[i++]);
  }
}
void BM_CanvasTexts(benchmark::State& state) { CanvasTexts<true>(state); }
void BM_CanvasTextsUnbatched(benchmark::State& state) { CanvasTexts<false>(state); }
void BM_PainterTexts(benchmark::State& state) {
  QImage img = QtTarget();
  TFont f;
  f.SetName("Arial");
  f.SetSize(9);
  QPainter p(&img);
  p.setFont(ToQFont(f, &img));
  p.setPen(Qt::black);
  const int ascent = QFontMetrics(p.font(), &img).ascent();
  for (auto _ : state) {
    size_t i = 0;
    for (const TPoint& m : D().marks) p.drawText(m.X, m.Y + ascent, QString::fromUtf8(D().texts[i++].c_str()));
  }
}

// ---------------------------------------------------------------- pixel ratios

// A 1000 x 700 unit picture of Ratio pixels per unit.
std::unique_ptr<TBitmap> RatioTarget(double Ratio) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(TPixelFormat::pf32bit);
  b->SetPixelRatio(Ratio);
  b->SetSize(kW, kH);
  return b;
}

// Draw(canvas) repeated on a picture of the benchmark's ratio, in a batch as a control's
// paint draws.
template <class F>
void AtRatio(benchmark::State& state, F Draw) {
  auto b = RatioTarget(qyr::bench::ArgRatio(state.range(0)));
  TCanvas* c = b->Canvas();
  for (auto _ : state) {
    TCanvasBatch batch(c);
    Draw(c);
  }
  benchmark::DoNotOptimize(c->Pixels(400, 300));
}

void BM_RatioLines(benchmark::State& state) {
  AtRatio(state, [](TCanvas* c) {
    const auto& e = D().lineEnds;
    c->MoveTo(e[0].X, e[0].Y);
    for (size_t i = 1; i < e.size(); ++i) c->LineTo(e[i].X, e[i].Y);
  });
}
void BM_RatioPolyline(benchmark::State& state) {
  AtRatio(state, [](TCanvas* c) { c->Polyline(D().lineEnds); });
}
void BM_RatioMarks(benchmark::State& state) {
  AtRatio(state, [](TCanvas* c) {
    c->Brush()->SetColor(clYellow);
    DrawMarks(c);
  });
}
// Outlined quadrilaterals of a few units, as the cells of a surface plot.
void BM_RatioPolygons(benchmark::State& state) {
  AtRatio(state, [](TCanvas* c) {
    c->Brush()->SetColor(clYellow);
    std::vector<TPoint> q(4);
    for (const TPoint& m : D().marks) {
      q[0] = TPoint(m.X - 3, m.Y - 2);
      q[1] = TPoint(m.X + 4, m.Y - 3);
      q[2] = TPoint(m.X + 3, m.Y + 4);
      q[3] = TPoint(m.X - 4, m.Y + 2);
      c->Polygon(q);
    }
  });
}
void BM_RatioTexts(benchmark::State& state) {
  AtRatio(state, [](TCanvas* c) {
    c->Font()->SetName("Arial");
    c->Font()->SetSize(9);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    size_t i = 0;
    for (const TPoint& m : D().marks) c->TextOut(m.X, m.Y, D().texts[i++]);
  });
}
void BM_RatioPixels(benchmark::State& state) {
  AtRatio(state, [](TCanvas* c) {
    for (const TPoint& m : D().marks) c->SetPixels(m.X, m.Y, clRed);
  });
}
void BM_RatioFill(benchmark::State& state) {
  AtRatio(state, [](TCanvas* c) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clSkyBlue);
    c->FillRect(TRect(0, 0, kW, kH));
  });
}
// A control's picture of the same ratio copied whole, as onto the screen.
void BM_RatioCopy(benchmark::State& state) {
  auto src = RatioTarget(qyr::bench::ArgRatio(state.range(0)));
  AtRatio(state, [&](TCanvas* c) { c->CopyRect(TRect(0, 0, kW, kH), src->Canvas(), TRect(0, 0, kW, kH)); });
}
// A 15-bit picture of the same ratio copied whole onto 32 bits (a map's picture onto the
// screen).
void BM_RatioCopy15(benchmark::State& state) {
  auto src = RatioTarget(qyr::bench::ArgRatio(state.range(0)));
  src->SetPixelFormat(TPixelFormat::pf15bit);
  AtRatio(state, [&](TCanvas* c) { c->CopyRect(TRect(0, 0, kW, kH), src->Canvas(), TRect(0, 0, kW, kH)); });
}
// A picture of one pixel per unit drawn whole, enlarged to the ratio.
void BM_RatioDrawPlain(benchmark::State& state) {
  auto src = RatioTarget(1.0);
  AtRatio(state, [&](TCanvas* c) { c->Draw(0, 0, src.get()); });
}

// The floor of the whole-picture steps: the picture's pixels copied from another image of
// the same size with memcpy (as many pixels as the ratio asks for, each way).
void BM_RatioFloorCopy(benchmark::State& state) {
  const double r = qyr::bench::ArgRatio(state.range(0));
  QImage a(static_cast<int>(std::ceil(kW * r)), static_cast<int>(std::ceil(kH * r)), QImage::Format_RGB32);
  a.fill(Qt::white);
  QImage b = a.copy();
  for (auto _ : state) {
    std::memcpy(b.bits(), a.constBits(), static_cast<size_t>(a.sizeInBytes()));
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_CanvasLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasMarksUnbatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasTextsUnbatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioLines)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioPolyline)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioMarks)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioPolygons)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioTexts)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioPixels)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioFill)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioCopy)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioCopy15)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioDrawPlain)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioFloorCopy)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(
      rep, "Canvas time / held-painter time (medians):",
      {{"10^5 short lines: LineTo / held QPainter", "BM_CanvasLines", "BM_PainterLines"},
       {"10^4 marks in a batch / held QPainter", "BM_CanvasMarks", "BM_PainterMarks"},
       {"10^4 marks without a batch / held QPainter", "BM_CanvasMarksUnbatched", "BM_PainterMarks"},
       {"10^4 TextOut in a batch / held QPainter", "BM_CanvasTexts", "BM_PainterTexts"},
       {"10^4 TextOut without a batch / held QPainter", "BM_CanvasTextsUnbatched", "BM_PainterTexts"}});
  qyr::bench::PrintPixelRatios(rep, "The same drawing at 1.5, 2 and 3 pixels per unit / at 1 (medians, in a batch):",
                               {{"10^5 short lines (LineTo)", "BM_RatioLines"},
                                {"one polyline of 10^5 short segments", "BM_RatioPolyline"},
                                {"10^4 marks (Rectangle, Ellipse)", "BM_RatioMarks"},
                                {"10^4 outlined quadrilaterals (Polygon)", "BM_RatioPolygons"},
                                {"10^4 TextOut", "BM_RatioTexts"},
                                {"10^4 SetPixels", "BM_RatioPixels"},
                                {"FillRect of the picture", "BM_RatioFill"},
                                {"CopyRect of a picture of the same ratio", "BM_RatioCopy"},
                                {"CopyRect of a 15-bit picture of the same ratio", "BM_RatioCopy15"},
                                {"Draw of a picture of ratio 1, enlarged", "BM_RatioDrawPlain"},
                                {"floor: memcpy of the picture's pixels", "BM_RatioFloorCopy"}});
  benchmark::Shutdown();
  return 0;
}
