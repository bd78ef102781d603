// The 2-D chart's rendering against a plotting library drawing the same data into an
// 800 x 600 picture (and long line series, after a pan step, into 1000 x 700), and the
// display list and the canvas against plain containers and single drawing calls.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLine>
#include <QPainter>

#include <algorithm>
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

// A line series of n points over 0..10: a random walk kept inside -1.4..1.4.
struct Series {
  std::vector<double> x, y;
};
const Series& SeriesOf(int n) {
  static std::map<int, Series> cache;
  Series& s = cache[n];
  if (!s.x.empty()) return s;
  std::mt19937 rng(23);
  std::normal_distribution<double> step(0, 0.02);
  s.x.resize(static_cast<size_t>(n));
  s.y.resize(static_cast<size_t>(n));
  double v = 0;
  for (int i = 0; i < n; ++i) {
    v = std::clamp(v + step(rng), -1.4, 1.4);
    s.x[static_cast<size_t>(i)] = 10.0 * i / n;
    s.y[static_cast<size_t>(i)] = v;
  }
  return s;
}

// The X range of a pan step: every drawing follows a change of range, so that no kept
// picture can stand in for it.
double PanShift(int64_t Iteration) { return Iteration % 2 ? 0.01 : 0.0; }

constexpr int kSeriesW = 1000, kSeriesH = 700;

// The series as line-to items after a move-to, 1-pixel pen, in a 1000 x 700 chart.
void BM_VexaSeries(benchmark::State& state) {
  const Series& s = SeriesOf(static_cast<int>(state.range(0)));
  TForm form{nullptr};
  form.SetBounds(0, 0, kSeriesW + 20, kSeriesH + 20);
  TVexa* v = new TVexa(&form);
  v->SetParent(&form);
  v->SetBounds(0, 0, kSeriesW, kSeriesH);
  form.Show();
  v->AddMoveTo(s.x[0], s.y[0]);
  for (size_t i = 1; i < s.x.size(); ++i) v->AddLineTo(s.x[i], s.y[i]);
  int64_t renders = 0, it = 0;
  v->OnDataRendered = [&](TObject*, TCanvas*, int32_t, int32_t) { ++renders; };
  for (auto _ : state) {
    const double d = PanShift(++it);
    v->SetSuppressPaint(true);
    v->SetRange(1, d, -1.5, 10 + d, 1.5);
    v->SetSuppressPaint(false);  // paints once, as a pan step of the mouse does
  }
  if (renders != it)
    state.SkipWithError(("a change of range did not draw the chart once: " + std::to_string(renders) + " drawings, " + std::to_string(it) + " steps").c_str());
  benchmark::DoNotOptimize(v->WholeBitmap()->Canvas()->Pixels(500, 350));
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

// The peer's graph of the same series with its default adaptive sampling, antialiasing
// off, drawn into a 1000 x 700 image after each pan step.
void BM_PeerSeries(benchmark::State& state) {
  const Series& s = SeriesOf(static_cast<int>(state.range(0)));
  QCustomPlot plot;
  plot.resize(kSeriesW, kSeriesH);
  plot.setNotAntialiasedElements(QCP::aeAll);
  plot.yAxis->setRange(-1.5, 1.5);
  QCPGraph* g = plot.addGraph();
  g->setPen(QPen(Qt::black, 1));
  g->setLineStyle(QCPGraph::lsLine);
  g->setData(QVector<double>(s.x.begin(), s.x.end()), QVector<double>(s.y.begin(), s.y.end()), true);
  QImage img(kSeriesW, kSeriesH, QImage::Format_RGB32);
  int64_t it = 0;
  for (auto _ : state) {
    const double d = PanShift(++it);
    plot.xAxis->setRange(d, 10 + d);
    img.fill(Qt::white);
    QCPPainter p(&img);
    plot.toPainter(&p, kSeriesW, kSeriesH);
  }
  benchmark::DoNotOptimize(img.pixel(500, 350));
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
BENCHMARK(BM_VexaSeries)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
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
BENCHMARK(BM_PeerSeries)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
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
          {"10^5 series after a pan step / peer adaptive sampling (target <= 1.5)", "BM_VexaSeries/100000",
           "BM_PeerSeries/100000"},
          {"10^6 series after a pan step / peer adaptive sampling (target <= 1.5)", "BM_VexaSeries/1000000",
           "BM_PeerSeries/1000000"},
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
