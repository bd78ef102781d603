// The 2-D chart's rendering against a plotting library drawing the same data into an
// 800 x 600 picture, and the display list and the canvas against plain containers and
// single drawing calls.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLine>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"

#ifdef QYR_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

using namespace qyr;

namespace {

constexpr int kW = 800, kH = 600;
constexpr int kN = 1000000;

struct Data {
  std::vector<double> x, y, x2, y2;
  Data() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    x.resize(kN);
    y.resize(kN);
    x2.resize(kN);
    y2.resize(kN);
    for (int i = 0; i < kN; ++i) {
      x[i] = 10.0 * i / kN;
      y[i] = std::sin(x[i] * 3) + 0.3 * u(rng);
      x2[i] = 10 * u(rng);
      y2[i] = 2.6 * u(rng) - 1.3;
    }
  }
};
const Data& D() {
  static Data d;
  return d;
}

// A chart of 800 x 600 on a shown form, range 0..10 x -1.5..1.5.
struct VexaFixture {
  TForm form{nullptr};
  TVexa* v;
  VexaFixture() {
    form.SetBounds(0, 0, kW + 20, kH + 20);
    v = new TVexa(&form);
    v->SetParent(&form);
    v->SetBounds(0, 0, kW, kH);
    form.Show();
    v->SetRange(1, 0, -1.5, 10, 1.5);
  }
};

void BM_VexaLineTo(benchmark::State& state) {
  VexaFixture f;
  f.v->AddMoveTo(D().x[0], D().y[0]);
  for (int i = 1; i < kN; ++i) f.v->AddLineTo(D().x[i], D().y[i]);
  for (auto _ : state) f.v->Paint();
  benchmark::DoNotOptimize(f.v->WholeBitmap()->Canvas()->Pixels(400, 300));
}

void VexaMarks(benchmark::State& state, uint8_t code) {
  VexaFixture f;
  for (int i = 0; i < kN; ++i) f.v->AddMark(D().x2[i], D().y2[i], code);
  for (auto _ : state) f.v->Paint();
  benchmark::DoNotOptimize(f.v->WholeBitmap()->Canvas()->Pixels(400, 300));
}
void BM_VexaMarks6(benchmark::State& state) { VexaMarks(state, 6); }
void BM_VexaMarks17(benchmark::State& state) { VexaMarks(state, 17); }

void BM_VexaLines(benchmark::State& state) {
  VexaFixture f;
  for (int i = 0; i < kN; ++i) f.v->AddLine(D().x2[i], D().y2[i], D().x2[i] + 0.05, D().y2[i] + 0.02);
  for (auto _ : state) f.v->Paint();
  benchmark::DoNotOptimize(f.v->WholeBitmap()->Canvas()->Pixels(400, 300));
}

// The same segments as one drawLines call of precomputed pixel lines.
void BM_PainterDrawLines(benchmark::State& state) {
  VexaFixture f;
  std::vector<QLine> lines(kN);
  for (int i = 0; i < kN; ++i) {
    int32_t x1, y1, x2, y2;
    f.v->WorldToPixel(1, D().x2[i], D().y2[i], x1, y1);
    f.v->WorldToPixel(1, D().x2[i] + 0.05, D().y2[i] + 0.02, x2, y2);
    lines[static_cast<size_t>(i)] = QLine(x1, y1, x2, y2);
  }
  QImage img(kW, kH, QImage::Format_RGB32);
  for (auto _ : state) {
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
  }
  benchmark::DoNotOptimize(img.pixel(400, 300));
}

void AddLineToItems(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TVexa v(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    v.ClearItems();  // frees the list, as the peer's vector is freed
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) v.AddLineTo(i, i);
    benchmark::DoNotOptimize(v.NumItems());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_AddLineTo(benchmark::State& state) { AddLineToItems(state); }

void BM_PushBackRecord(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TChartItem rec;
  rec.Kind = 3;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TChartItem> v;
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      rec.X = i;
      rec.Y = i;
      v.push_back(rec);
    }
    benchmark::DoNotOptimize(v.data());
    state.PauseTiming();
    v = std::vector<TChartItem>();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

std::vector<TPoint> WalkPoints() {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> u(-20, 20);
  std::vector<TPoint> pts(kN + 1);
  int x = 400, y = 300;
  for (auto& p : pts) {
    x = std::clamp(x + u(rng), 0, kW - 1);
    y = std::clamp(y + u(rng), 0, kH - 1);
    p = TPoint(x, y);
  }
  return pts;
}

void BM_CanvasLineTo(benchmark::State& state) {
  const auto pts = WalkPoints();
  TBitmap bmp(kW, kH);
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp.Canvas();
  for (auto _ : state) {
    TCanvasBatch batch(c);
    c->MoveTo(pts[0].X, pts[0].Y);
    for (size_t i = 1; i < pts.size(); ++i) c->LineTo(pts[i].X, pts[i].Y);
  }
  benchmark::DoNotOptimize(c->Pixels(400, 300));
}

void BM_CanvasPolyline(benchmark::State& state) {
  const auto pts = WalkPoints();
  TBitmap bmp(kW, kH);
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp.Canvas();
  for (auto _ : state) {
    TCanvasBatch batch(c);
    c->Polyline(pts);
  }
  benchmark::DoNotOptimize(c->Pixels(400, 300));
}

#ifdef QYR_HAVE_QCUSTOMPLOT
// The peer's graph: adaptive sampling and antialiasing off, pen width 1, drawn with
// toPainter into an 800 x 600 image.
struct PeerFixture {
  QCustomPlot plot;
  QCPGraph* g;
  QImage img{kW, kH, QImage::Format_RGB32};
  PeerFixture() {
    plot.resize(kW, kH);
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.xAxis->setRange(0, 10);
    plot.yAxis->setRange(-1.5, 1.5);
    g = plot.addGraph();
    g->setAdaptiveSampling(false);
    g->setPen(QPen(Qt::black, 1));
  }
  void Draw() {
    img.fill(Qt::white);
    QCPPainter p(&img);
    plot.toPainter(&p, kW, kH);
  }
};

void BM_PeerLine(benchmark::State& state) {
  PeerFixture f;
  f.g->setData(QVector<double>(D().x.begin(), D().x.end()), QVector<double>(D().y.begin(), D().y.end()), true);
  f.g->setLineStyle(QCPGraph::lsLine);
  for (auto _ : state) f.Draw();
  benchmark::DoNotOptimize(f.img.pixel(400, 300));
}

void PeerScatter(benchmark::State& state, QCPScatterStyle::ScatterShape shape) {
  PeerFixture f;
  std::vector<std::pair<double, double>> pts(kN);
  for (int i = 0; i < kN; ++i) pts[static_cast<size_t>(i)] = {D().x2[i], D().y2[i]};
  std::sort(pts.begin(), pts.end());
  QVector<double> xs(kN), ys(kN);
  for (int i = 0; i < kN; ++i) {
    xs[i] = pts[static_cast<size_t>(i)].first;
    ys[i] = pts[static_cast<size_t>(i)].second;
  }
  f.g->setData(xs, ys, true);
  f.g->setLineStyle(QCPGraph::lsNone);
  f.g->setScatterStyle(QCPScatterStyle(shape, 7));
  for (auto _ : state) f.Draw();
  benchmark::DoNotOptimize(f.img.pixel(400, 300));
}
void BM_PeerCross(benchmark::State& state) { PeerScatter(state, QCPScatterStyle::ssCross); }
void BM_PeerCircle(benchmark::State& state) { PeerScatter(state, QCPScatterStyle::ssCircle); }
#endif

}  // namespace

BENCHMARK(BM_VexaLineTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VexaMarks6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VexaMarks17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VexaLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterDrawLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLineTo)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushBackRecord)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasLineTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasPolyline)->Unit(benchmark::kMillisecond);
#ifdef QYR_HAVE_QCUSTOMPLOT
BENCHMARK(BM_PeerLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerCross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerCircle)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(
      rep, "Library CPU time / peer CPU time (medians; all single-threaded):",
      {
#ifdef QYR_HAVE_QCUSTOMPLOT
          {"10^6 line-to items / peer lsLine (target <= 1)", "BM_VexaLineTo", "BM_PeerLine"},
          {"10^6 marks 6 / peer ssCross 7 px (target <= 1)", "BM_VexaMarks6", "BM_PeerCross"},
          {"10^6 marks 17 / peer ssCircle 7 px (target <= 1)", "BM_VexaMarks17", "BM_PeerCircle"},
#endif
          {"10^6 kind-2 lines / one drawLines (target <= 1.5)", "BM_VexaLines", "BM_PainterDrawLines"},
          {"10^4 AddLineTo / push_back (target <= 1.5)", "BM_AddLineTo/10000", "BM_PushBackRecord/10000"},
          {"10^5 AddLineTo / push_back (target <= 1.5)", "BM_AddLineTo/100000", "BM_PushBackRecord/100000"},
          {"10^6 AddLineTo / push_back (target <= 1.5)", "BM_AddLineTo/1000000", "BM_PushBackRecord/1000000"},
          {"10^6 LineTo / one Polyline (target <= 1.5)", "BM_CanvasLineTo", "BM_CanvasPolyline"}},
      qyr::bench::TClock::Cpu);
  benchmark::Shutdown();
  return 0;
}
