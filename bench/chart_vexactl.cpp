// The chart as a control on 10^6 items: the data range of a layer against a plain loop over
// the same records, one pan step of the mouse against one Paint, and appending to a list
// three charts share against appending to a list of one chart.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

constexpr int kN = 1000000;

// A chart of 800 x 600 on a shown form, range 0..10 x -1.5..1.5, panning with the mouse.
struct Fixture {
  TForm form{nullptr};
  TVexa* v;
  explicit Fixture(int Items) {
    form.SetBounds(0, 0, 900, 700);
    v = new TVexa(&form);
    v->SetParent(&form);
    v->SetBounds(0, 0, 800, 600);
    form.Show();
    v->SetRange(1, 0, -1.5, 10, 1.5);
    v->SetMouseAction(TMouseActMode::maPan);
    v->AddMoveTo(0, 0);
    for (int i = 1; i < Items; ++i) {
      const double x = 10.0 * i / Items;
      v->AddLineTo(x, std::sin(3 * x));
    }
  }
};

void BM_DataRange(benchmark::State& state) {
  Fixture f(kN);
  double xl, yl, xh, yh;
  for (auto _ : state) {
    f.v->DataRange(1, 0, 0, xl, yl, xh, yh);
    benchmark::DoNotOptimize(xl + yl + xh + yh);
  }
}

// The same extremes from the same records with the plainest loop.
void BM_PlainLoopRange(benchmark::State& state) {
  Fixture f(kN);
  std::vector<TChartItem> items(static_cast<size_t>(f.v->NumItems()));
  for (int i = 0; i < f.v->NumItems(); ++i) f.v->GetItem(i, items[static_cast<size_t>(i)]);
  for (auto _ : state) {
    double xl = 1.7e308, yl = 1.7e308, xh = -1.7e308, yh = -1.7e308;
    for (const TChartItem& it : items) {
      if (it.Layer != 1) continue;
      xl = std::min(xl, it.X);
      xh = std::max(xh, it.X);
      yl = std::min(yl, it.Y);
      yh = std::max(yh, it.Y);
    }
    benchmark::DoNotOptimize(xl + yl + xh + yh);
  }
}

int gPaints = 0;
int gSteps = 0;

// One step of a pan drag: the mouse moves with the left button down.
void BM_PanStep(benchmark::State& state) {
  Fixture f(kN);
  f.v->OnScalesRendered = [](TObject*, TCanvas*, int32_t, int32_t) { ++gPaints; };
  TShiftState left{TShiftStateItem::ssLeft};
  f.v->MouseMove(left, 400, 300);  // anchors the drag
  gPaints = gSteps = 0;
  int x = 401;
  for (auto _ : state) {
    f.v->MouseMove(left, x, 300);
    x = x == 401 ? 402 : 401;
    ++gSteps;
  }
}

void BM_Paint(benchmark::State& state) {
  Fixture f(kN);
  for (auto _ : state) f.v->Paint();
}

void Append(benchmark::State& state, bool Shared) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      TForm form(nullptr);
      form.SetBounds(0, 0, 900, 300);
      std::vector<TVexa*> c;
      for (int i = 0; i < 3; ++i) {
        c.push_back(new TVexa(&form));
        c.back()->SetParent(&form);
        c.back()->SetBounds(10 + 290 * i, 10, 280, 200);
      }
      if (Shared) {
        c[1]->SetUseDataOf(c[0]);
        c[2]->SetUseDataOf(c[0]);
      }
      state.ResumeTiming();
      TVexa* v = Shared ? c[1] : c[0];  // appends through a user when shared
      for (int i = 0; i < kN; ++i) v->AddLineTo(i, i);
      benchmark::DoNotOptimize(c[0]->NumItems());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
void BM_AppendAlone(benchmark::State& state) { Append(state, false); }
void BM_AppendShared(benchmark::State& state) { Append(state, true); }

}  // namespace

BENCHMARK(BM_DataRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendShared)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(
      rep, "Library CPU time / reference CPU time (medians; all single-threaded):",
      {{"DataRange of 10^6 items / plain loop (target <= 1.5)", "BM_DataRange", "BM_PlainLoopRange"},
       {"one pan step over 10^6 line-to items / one Paint (target 1)", "BM_PanStep", "BM_Paint"},
       {"10^6 appends, three charts sharing / one chart (target 1)", "BM_AppendShared", "BM_AppendAlone"}},
      qyr::bench::TClock::Cpu);
  if (gSteps > 0) std::printf("  paints per pan step (last run): %.3f\n", static_cast<double>(gPaints) / gSteps);
  benchmark::Shutdown();
  return 0;
}
