// The contour plot's paint of a 1000 x 700 pixel chart area from 1000 x 700 pivots (the
// handler reads precomputed z values) against a plain loop that writes the value colour of
// the same z values into every pixel of a 1000 x 700 32-bit image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_main.h"
#include "bench/pixel_ratios.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

constexpr int kW = 1000, kH = 700;

#if defined(__x86_64__) || defined(__i386__)
// Marks the upper halves of the vector registers clean.  Qt's painting in the plot's
// benchmarks leaves them in use; legacy SSE code that follows then waits on every
// register it writes (several times slower).  The floor must not pay for what another
// benchmark left behind.
__attribute__((target("avx"))) void ZeroUpperAvx() { _mm256_zeroupper(); }
void CleanVectorState() {
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) ZeroUpperAvx();
}
#else
void CleanVectorState() {}
#endif

const std::vector<double>& Z() {
  static std::vector<double> z = [] {
    std::vector<double> v(static_cast<size_t>(kW) * kH);
    for (int i = 0; i < kW; ++i)
      for (int j = 0; j < kH; ++j) {
        const double x = -5.2 + 10.4 * i / (kW - 1), y = -5.2 + 10.4 * j / (kH - 1);
        v[static_cast<size_t>(i) * kH + j] = std::sin(x) * std::cos(y * 0.7) + 0.05 * x;
      }
    return v;
  }();
  return z;
}

struct PlotFixture {
  TForm form{nullptr};
  TContourPlot* p;
  explicit PlotFixture(TContourPlotMode Mode, bool Masked, double Ratio = 1.0) {
    form.SetBounds(qyr::bench::ScreenLeft(Ratio), 0, kW + 120, kH + 100);
    p = new TContourPlot(&form);
    p->SetParent(&form);
    p->SetBounds(0, 0, kW + 70, kH + 60);  // margins 50, 20, 20, 40
    form.Show();
    p->SetNumPivotsX(kW);
    p->SetNumPivotsY(kH);
    p->SetPlotMode(Mode);
    const double* z = Z().data();
    const uint8_t mask = Masked ? 5 : 0;
    p->OnEstimateZVal = [z, mask](TObject*, double, double, int32_t i, int32_t j, double& v, uint8_t& m) {
      v = z[static_cast<size_t>(i - 1) * kH + static_cast<size_t>(j - 1)];
      m = mask;
    };
    p->Recalculate();
  }
};

// One plot per case, built once: the benchmark calls its function several times.
std::map<std::tuple<int, bool, int>, std::unique_ptr<PlotFixture>>& Fixtures() {
  static std::map<std::tuple<int, bool, int>, std::unique_ptr<PlotFixture>> m;
  return m;
}
PlotFixture& FixtureOf(TContourPlotMode Mode, bool Masked, double Ratio = 1.0) {
  auto& f = Fixtures()[{static_cast<int>(Mode), Masked, qyr::bench::RatioArg(Ratio)}];
  if (!f) f = std::make_unique<PlotFixture>(Mode, Masked, Ratio);
  return *f;
}

void Plot(benchmark::State& state, TContourPlotMode Mode, bool Masked) {
  PlotFixture& f = FixtureOf(Mode, Masked);
  for (auto _ : state) f.p->Recalculate();  // estimation, surface, frame and copy
  benchmark::DoNotOptimize(f.p->ChartBitmap()->Canvas()->Pixels(400, 300));
}
// A paint that finds nothing to recompute: frame, scales, the kept surface and the copies.
void BM_PlotRepaint(benchmark::State& state) {
  PlotFixture& f = FixtureOf(TContourPlotMode::cpmColorSurface, false);
  f.p->Paint();
  for (auto _ : state) f.p->Paint();
  benchmark::DoNotOptimize(f.p->ChartBitmap()->Canvas()->Pixels(400, 300));
}
// The paints on the screen of the benchmark's pixel ratio.
void BM_RatioPlotColorSurface(benchmark::State& state) {
  PlotFixture& f = FixtureOf(TContourPlotMode::cpmColorSurface, false, qyr::bench::ArgRatio(state.range(0)));
  for (auto _ : state) f.p->Recalculate();
}
void BM_RatioPlotDots(benchmark::State& state) {
  PlotFixture& f = FixtureOf(TContourPlotMode::cpmDots, false, qyr::bench::ArgRatio(state.range(0)));
  for (auto _ : state) f.p->Recalculate();
}
void BM_RatioPlotRepaint(benchmark::State& state) {
  PlotFixture& f = FixtureOf(TContourPlotMode::cpmColorSurface, false, qyr::bench::ArgRatio(state.range(0)));
  f.p->Paint();
  for (auto _ : state) f.p->Paint();
}
// Where the paint's time goes: the plot's steps on their own, and the handler's calls
// alone (the same handler called once per pivot by a bare loop that stores z and mask).
void BM_EstimateOnly(benchmark::State& state) {
  PlotFixture& f = FixtureOf(TContourPlotMode::cpmColorSurface, false);
  for (auto _ : state) f.p->EstimateGrid();
}
void Surface(benchmark::State& state, TContourPlotMode Mode, bool Masked) {
  PlotFixture& f = FixtureOf(Mode, Masked);
  f.p->Paint();
  for (auto _ : state) f.p->RenderSurface(f.p->ChartBitmap(), 0, 0);
}
void BM_SurfaceColorSurface(benchmark::State& state) { Surface(state, TContourPlotMode::cpmColorSurface, false); }
void BM_SurfaceColorSurfNoIp(benchmark::State& state) { Surface(state, TContourPlotMode::cpmColorSurfNoIp, false); }
void BM_SurfaceAllMasked(benchmark::State& state) { Surface(state, TContourPlotMode::cpmColorSurface, true); }
// Calls Handler once per pivot as the estimation does (the y of every pivot row computed
// once), storing z and mask.
void CallPerPivot(benchmark::State& state, const TEstimateZValEvent& Handler) {
  PlotFixture& f = FixtureOf(TContourPlotMode::cpmColorSurface, false);
  std::vector<double> ys(static_cast<size_t>(kH));
  for (int j = 1; j <= kH; ++j) ys[static_cast<size_t>(j - 1)] = -5.2 + 10.4 * (j - 1) / (kH - 1);
  std::vector<double> z(static_cast<size_t>(kW) * kH);
  std::vector<uint8_t> m(z.size());
  for (auto _ : state) {
    CleanVectorState();
    for (int i = 1; i <= kW; ++i) {
      const double x = -5.2 + 10.4 * (i - 1) / (kW - 1);
      double* zc = z.data() + static_cast<size_t>(i - 1) * kH;
      uint8_t* mc = m.data() + static_cast<size_t>(i - 1) * kH;
      for (int j = 1; j <= kH; ++j) {
        double v = 0;
        uint8_t mask = mc[j - 1];
        Handler(f.p, x, ys[static_cast<size_t>(j - 1)], i, j, v, mask);
        zc[j - 1] = v;
        mc[j - 1] = mask;
      }
    }
    benchmark::ClobberMemory();
  }
}
void BM_HandlerCallsOnly(benchmark::State& state) {
  CallPerPivot(state, FixtureOf(TContourPlotMode::cpmColorSurface, false).p->OnEstimateZVal);
}
// What the event's form alone costs: a handler that only stores a constant.  No paint that
// asks the handler for every pivot can cost less than this plus its surface.
void BM_EmptyHandlerCalls(benchmark::State& state) {
  CallPerPivot(state, [](TObject*, double, double, int32_t, int32_t, double& v, uint8_t&) { v = 0.25; });
}
void BM_PlotColorSurface(benchmark::State& state) { Plot(state, TContourPlotMode::cpmColorSurface, false); }
void BM_PlotColorSurfNoIp(benchmark::State& state) { Plot(state, TContourPlotMode::cpmColorSurfNoIp, false); }
void BM_PlotAllMasked(benchmark::State& state) { Plot(state, TContourPlotMode::cpmColorSurface, true); }
void BM_PlotDots(benchmark::State& state) { Plot(state, TContourPlotMode::cpmDots, false); }


// The floor: the value colour of every z straight into its pixel, at its best: in the
// order the z values lie in memory (column after column), rounding without a library
// call, from a clean vector state.
void BM_FloorValueColours(benchmark::State& state) {
  TColorArray pal(nullptr);
  std::vector<uint32_t> px(static_cast<size_t>(pal.Size()) + 1);
  for (int k = 0; k <= pal.Size(); ++k) {
    const uint32_t c = static_cast<uint32_t>(ColorToRGB(pal.GetColorElem(k)));
    px[static_cast<size_t>(k)] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }
  const double lo = -1, hi = 1;
  const double n = pal.Size();
  QImage img(kW, kH, QImage::Format_RGB32);
  const double* z = Z().data();
  uchar* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  for (auto _ : state) {
    CleanVectorState();
    for (int c = 0; c < kW; ++c) {
      const double* zc = z + static_cast<size_t>(c) * kH;
      uchar* bottom = bits + (kH - 1) * stride + 4 * static_cast<qsizetype>(c);
      for (int j = 0; j < kH; ++j) {
        const double v = zc[j];
        double q = (v - lo) / (hi - lo) * n;
        q = q < n ? q : n;
        q = (q + 4503599627370496.0) - 4503599627370496.0;  // nearest, ties to even
        q = q > 1.0 ? q : 1.0;
        q = v > lo ? q : 1.0;
        *reinterpret_cast<uint32_t*>(bottom - j * stride) = px[static_cast<size_t>(q)];
      }
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(img.pixel(400, 300));
}

}  // namespace

BENCHMARK(BM_FloorValueColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotColorSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotColorSurfNoIp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotAllMasked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotDots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioPlotColorSurface)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioPlotDots)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioPlotRepaint)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_EstimateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceColorSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceColorSurfNoIp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceAllMasked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlerCallsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyHandlerCalls)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qyr::bench::UseRatioScreens();
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(
      rep, "Plot CPU time / floor CPU time (medians; all single-threaded):",
      {{"paint cpmColorSurface / floor (target <= 2)", "BM_PlotColorSurface", "BM_FloorValueColours"},
       {"paint cpmColorSurfNoIp / floor (target <= 2)", "BM_PlotColorSurfNoIp", "BM_FloorValueColours"},
       {"paint, every pivot masked / floor (target <= 2)", "BM_PlotAllMasked", "BM_FloorValueColours"},
       {"paint cpmDots / floor (no target)", "BM_PlotDots", "BM_FloorValueColours"},
       {"paint without recomputation / floor (no target)", "BM_PlotRepaint", "BM_FloorValueColours"},
       {"  of which: estimation alone / floor", "BM_EstimateOnly", "BM_FloorValueColours"},
       {"  of which: the handler's calls alone / floor", "BM_HandlerCallsOnly", "BM_FloorValueColours"},
       {"  calls of a handler that only stores a constant / floor", "BM_EmptyHandlerCalls", "BM_FloorValueColours"},
       {"  of which: surface cpmColorSurface / floor", "BM_SurfaceColorSurface", "BM_FloorValueColours"},
       {"  of which: surface cpmColorSurfNoIp / floor", "BM_SurfaceColorSurfNoIp", "BM_FloorValueColours"},
       {"  of which: surface, every pivot masked / floor", "BM_SurfaceAllMasked", "BM_FloorValueColours"}},
      qyr::bench::TClock::Cpu);
  qyr::bench::PrintPixelRatios(rep, "The same paint at 1.5, 2 and 3 pixels per unit / at 1 (CPU time, medians):",
                               {{"paint cpmColorSurface", "BM_RatioPlotColorSurface"},
                                {"paint cpmDots", "BM_RatioPlotDots"},
                                {"paint without recomputation", "BM_RatioPlotRepaint"}},
                               qyr::bench::TClock::Cpu);
  Fixtures().clear();
  benchmark::Shutdown();
  return 0;
}
