// The 2-D chart's rendering against a plotting library drawing the same data into an
// 800 x 600 picture (and long line series, after a pan step, into 1000 x 700), and the
// display list and the canvas against plain containers and single drawing calls.
//
// Marks on fine screens: a pan step of an 800 x 600 chart with 10^5 marks of each kind
// (every drawn mark code, also after a clear brush where that changes its pixels, which no
// code's does today, and a character mark) on screens of 1, 1.25, 1.5, 2 and 3 pixels per
// unit, the offscreen platform's screens side by side; the time at each ratio against the
// time at 1 (the pixels grow with the ratio squared), and at 2 against the plotting
// library's scatter graph of the same points with its nearest symbol, drawn at the same
// ratio.  What the first drawing at a ratio costs (making the marks' stamps) is printed
// apart, and so is a pan step of 10^4 items of each other kind at the same ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "bench/bench_main.h"
#include "bench/pixel_ratios.h"
#include "chart/QYR_vexa.h"
#include "internal/QYR_markstamp.h"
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

// Pan steps of the peer's plot, each drawn into Img (W x H units) on white.
void PeerPanSteps(benchmark::State& state, QCustomPlot& Plot, QImage& Img, int W, int H) {
  int64_t it = 0;
  for (auto _ : state) {
    const double d = PanShift(++it);
    Plot.xAxis->setRange(d, 10 + d);
    Img.fill(Qt::white);
    QCPPainter p(&Img);
    Plot.toPainter(&p, W, H);
  }
  benchmark::DoNotOptimize(Img.pixel(Img.width() / 2, Img.height() / 2));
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
  PeerPanSteps(state, plot, img, kSeriesW, kSeriesH);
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


// ---------------------------------------------------------------- marks on fine screens

// The ratios measured: those of every screen.
constexpr auto& kRatios = qyr::screens::kRatios;
constexpr int kPanMarks = 100000;

std::string RatioTag(double Ratio) { return "r" + std::to_string(static_cast<int>(std::lround(Ratio * 100))); }

// A kind of mark: its code, the brush it meets, and the peer's nearest symbol.
struct TMarkKind {
  uint8_t Code;
  bool Solid;
  std::string Name;
#ifdef QYR_HAVE_QCUSTOMPLOT
  QCPScatterStyle::ScatterShape Shape;
  bool Filled;
  double Size;
#endif
};

// True when mark Code gives other pixels after a clear brush than after a solid one.
bool BrushShows(uint8_t Code) {
  QImage pictures[2];
  for (int solid = 0; solid < 2; ++solid) {
    TBitmap b(40, 40);
    b.SetPixelFormat(TPixelFormat::pf32bit);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 40));
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clRed);
    c->Brush()->SetStyle(solid ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
    DrawMarkOnCanvas(c, Code, 20, 20);
    pictures[solid] = b.Image();
  }
  return pictures[0] != pictures[1];
}

const std::vector<TMarkKind>& MarkKinds() {
  static const std::vector<TMarkKind> kinds = [] {
    std::vector<TMarkKind> r;
#ifdef QYR_HAVE_QCUSTOMPLOT
    using S = QCPScatterStyle;
    // The peer's symbol nearest to each code: shape, filled, size in units.
    struct TPeerOf {
      S::ScatterShape Shape;
      bool Filled;
      double Size;
    };
    auto peer = [](int code) -> TPeerOf {
      switch (code) {
        case 0: return {S::ssDot, false, 1};
        case 1: case 2: case 3: return {S::ssPlus, false, 2.0 * code + 1};
        case 4: case 5: case 6: return {S::ssCross, false, 2.0 * (code - 3) + 1};
        case 7: case 8: case 9: return {S::ssSquare, true, 2.0 * (code - 6) + 1};
        case 10: case 11: case 12: return {S::ssSquare, false, 2.0 * (code - 9) + 1};
        case 13: case 19: return {S::ssDiamond, false, 7};
        case 14: case 15: return {S::ssDiamond, true, 2.0 * (code - 12) + 1};
        case 16: case 17: return {S::ssCircle, false, 2.0 * (code - 14) + 1};
        case 18: return {S::ssSquare, true, 7};
        case 20: case 21: case 22: case 23: return {S::ssCross, false, 7};
        case 24: return {S::ssDisc, false, 7};
        case 25: case 50: return {S::ssStar, false, 9};
        case 26: return {S::ssDisc, false, 5};
        case 27: return {S::ssCircle, false, 4};
        case 28: return {S::ssDisc, false, 4};
        case 29: case 30: return {S::ssTriangleInverted, true, 2.0 * (code - 27) + 1};
        case 31: case 32: return {S::ssTriangleInverted, false, 2.0 * (code - 29) + 1};
        case 33: return {S::ssTriangleInverted, false, 9};
        case 34: return {S::ssTriangleInverted, true, 9};
        case 35: return {S::ssTriangle, false, 9};
        case 36: return {S::ssTriangle, true, 9};
        case 37: case 38: return {S::ssPlus, false, 8};
        case 39: case 51: return {S::ssPlusCircle, false, 9};
        case 48: case 49: return {S::ssPlusSquare, false, 9};
        default: return {S::ssTriangle, code % 2 == 1, code < 44 ? 7.0 : 8.0};  // 40..47
      }
    };
#endif
    for (int code = 0; code <= MarkCount; ++code) {
      // The last kind is a character mark ('A').
      const auto c = static_cast<uint8_t>(code < MarkCount ? code : 65);
      const std::string name = code < MarkCount ? "code " + std::to_string(code) : "character 'A'";
      for (bool solid : {true, false}) {
        if (!solid && (code == MarkCount || !BrushShows(c))) continue;
#ifdef QYR_HAVE_QCUSTOMPLOT
        const TPeerOf p = code < MarkCount ? peer(code) : TPeerOf{S::ssNone, false, 0};
        r.push_back({c, solid, solid ? name : name + " (clear brush)", p.Shape, p.Filled, p.Size});
#else
        r.push_back({c, solid, solid ? name : name + " (clear brush)"});
#endif
      }
    }
    return r;
  }();
  return kinds;
}

// Kind kNoMarks: the chart without marks (its frame, scales and copies), for context.
constexpr size_t kNoMarks = SIZE_MAX;

std::string MarkPanName(double Ratio, size_t Kind) {
  return "BM_MarkPan/" + RatioTag(Ratio) + "/" + (Kind == kNoMarks ? std::string("none") : std::to_string(Kind));
}

// Pan steps of an 800 x 600 chart on the screen of a ratio, Fill giving it its items after
// it is shown.
void PanSteps(benchmark::State& state, double Ratio, const std::function<void(TVexa*)>& Fill) {
  QScreen* screen = qyr::screens::ScreenOf(Ratio);
  if (!screen) {
    state.SkipWithError("no screen of this ratio (run on the offscreen platform)");
    return;
  }
  TForm form{nullptr};
  form.Widget()->setScreen(screen);
  const QRect g = screen->geometry();
  form.SetBounds(g.x() + 10, g.y() + 10, kW + 20, kH + 20);
  TVexa* v = new TVexa(&form);
  v->SetParent(&form);
  v->SetBounds(0, 0, kW, kH);
  v->SetRange(1, 0, -1.5, 10, 1.5);
  form.Show();
  Fill(v);
  v->Paint();
  if (v->WholeBitmap()->PixelRatio() != Ratio) {
    state.SkipWithError(("the chart drew at " + std::to_string(v->WholeBitmap()->PixelRatio()) + " pixels per unit").c_str());
    return;
  }
  int64_t it = 0;
  for (auto _ : state) {
    const double d = PanShift(++it);
    v->SetSuppressPaint(true);
    v->SetRange(1, d, -1.5, 10 + d, 1.5);
    v->SetSuppressPaint(false);
  }
  benchmark::DoNotOptimize(v->WholeBitmap()->Canvas()->Pixels(400, 300));
}

// A pan step of 10^5 marks of one kind on the screen of a ratio: a rectangle first leaves the
// brush solid or clear.
void MarkPan(benchmark::State& state, double Ratio, size_t Kind) {
  const TMarkKind& k = MarkKinds()[Kind == kNoMarks ? 0 : Kind];
  PanSteps(state, Ratio, [&](TVexa* v) {
    v->SetTransparentItems(!k.Solid);
    v->AddRect(0, -1.5, 0.01, -1.49);
    if (Kind != kNoMarks)
      for (int i = 0; i < kPanMarks; ++i) v->AddMark(D().x2[i], D().y2[i], k.Code);
  });
}

#ifdef QYR_HAVE_QCUSTOMPLOT
std::string PeerKey(const TMarkKind& k) {
  return std::to_string(static_cast<int>(k.Shape)) + (k.Filled ? "f" : "o") + std::to_string(static_cast<int>(k.Size));
}
std::string PeerPanName(double Ratio, const TMarkKind& k) { return "BM_PeerScatterPan/" + RatioTag(Ratio) + "/" + PeerKey(k); }

// The peer's scatter graph of the same 10^5 points (sorted by X, as it keeps them) with the
// symbol, at its defaults (adaptive sampling on) with antialiasing off, drawn after each
// pan step into an 800 x 600 picture of the ratio's pixels.
void PeerScatterPan(benchmark::State& state, double Ratio, TMarkKind Kind) {
  QCustomPlot plot;
  plot.resize(kW, kH);
  plot.setNotAntialiasedElements(QCP::aeAll);
  plot.yAxis->setRange(-1.5, 1.5);
  QCPGraph* g = plot.addGraph();
  std::vector<std::pair<double, double>> pts(kPanMarks);
  for (int i = 0; i < kPanMarks; ++i) pts[static_cast<size_t>(i)] = {D().x2[i], D().y2[i]};
  std::sort(pts.begin(), pts.end());
  QVector<double> xs(kPanMarks), ys(kPanMarks);
  for (int i = 0; i < kPanMarks; ++i) {
    xs[i] = pts[static_cast<size_t>(i)].first;
    ys[i] = pts[static_cast<size_t>(i)].second;
  }
  g->setData(xs, ys, true);
  g->setLineStyle(QCPGraph::lsNone);
  const QPen pen(Qt::black, 1);
  g->setScatterStyle(QCPScatterStyle(Kind.Shape, pen, Kind.Filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush), Kind.Size));
  QImage img(static_cast<int>(std::ceil(kW * Ratio)), static_cast<int>(std::ceil(kH * Ratio)), QImage::Format_RGB32);
  img.setDevicePixelRatio(Ratio);
  PeerPanSteps(state, plot, img, kW, kH);
}
#endif

void RegisterMarkPans() {
  const auto& kinds = MarkKinds();
  for (double r : kRatios)
    benchmark::RegisterBenchmark(MarkPanName(r, kNoMarks).c_str(), [r](benchmark::State& s) { MarkPan(s, r, kNoMarks); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.05);
  for (double r : kRatios)
    for (size_t k = 0; k < kinds.size(); ++k)
      benchmark::RegisterBenchmark(MarkPanName(r, k).c_str(), [r, k](benchmark::State& s) { MarkPan(s, r, k); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.05);
#ifdef QYR_HAVE_QCUSTOMPLOT
  std::map<std::string, bool> done;
  for (double r : {1.0, 2.0})
    for (const TMarkKind& k : kinds) {
      if (k.Code >= MarkCount || done[PeerPanName(r, k)]) continue;
      done[PeerPanName(r, k)] = true;
      benchmark::RegisterBenchmark(PeerPanName(r, k).c_str(), [r, k](benchmark::State& s) { PeerScatterPan(s, r, k); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.05);
    }
#endif
}

// ---- the other items at every ratio: 10^4 small items of each kind, a pan step

constexpr int kPanItems = 10000;

struct TItemKind {
  std::string Name;
  std::function<void(TVexa*, double, double)> Add;
};

// Adds an item of Kind through a rectangle changed in place.
void AddKindItem(TVexa* V, uint8_t Kind, double X, double Y, double X2, double Y2, bool Hollow = false,
                 int32_t Param1 = 0, int32_t Param2 = 0) {
  V->AddRect(X, Y, X2, Y2);
  TChartItem it;
  V->GetItem(V->NumItems() - 1, it);
  it.Kind = Kind;
  it.Hollow = Hollow;
  it.Param1 = Param1;
  it.Param2 = Param2;
  it.FrameStyle = TFrameStyle::fsRaised;
  it.Mark = 17;
  V->SetItem(V->NumItems() - 1, it);
}

const std::vector<TItemKind>& ItemKinds() {
  static const std::vector<TItemKind> kinds = {
      {"line", [](TVexa* v, double x, double y) { v->AddLine(x, y, x + 0.05, y + 0.02); }},
      {"rectangle", [](TVexa* v, double x, double y) { AddKindItem(v, ikRectangle, x, y, x + 0.06, y + 0.03); }},
      {"hollow rectangle",
       [](TVexa* v, double x, double y) { AddKindItem(v, ikRectangle, x, y, x + 0.06, y + 0.03, true); }},
      {"ellipse", [](TVexa* v, double x, double y) { AddKindItem(v, ikEllipse, x, y, 0.04, 0.02); }},
      {"hollow ellipse", [](TVexa* v, double x, double y) { AddKindItem(v, ikEllipse, x, y, 0.04, 0.02, true); }},
      {"text", [](TVexa* v, double x, double y) { v->AddText(x, y, 0, "Ab1"); }},
      {"arrow", [](TVexa* v, double x, double y) { AddKindItem(v, ikArrow, x, y, x + 0.1, y + 0.05, false, 5); }},
      {"hollow arrow",
       [](TVexa* v, double x, double y) { AddKindItem(v, ikArrow, x, y, x + 0.1, y + 0.05, true, 5); }},
      {"bevelled rectangle",
       [](TVexa* v, double x, double y) { AddKindItem(v, ikBevelRect, x, y, x + 0.06, y + 0.03); }},
      {"3-D bar", [](TVexa* v, double x, double y) { AddKindItem(v, ikBar3D, x, y, x + 0.06, y + 0.05, false, 45, 3); }},
      {"pixel rectangle", [](TVexa* v, double x, double y) { AddKindItem(v, ikPixelRect, x, y, 3, 2); }},
      {"error bar", [](TVexa* v, double x, double y) { AddKindItem(v, ikErrorBar, x, y, 0.05, 0.05); }},
  };
  return kinds;
}

std::string ItemPanName(double Ratio, size_t Kind) { return "BM_ItemPan/" + RatioTag(Ratio) + "/" + std::to_string(Kind); }

void ItemPan(benchmark::State& state, double Ratio, size_t Kind) {
  PanSteps(state, Ratio, [&](TVexa* v) {
    for (int i = 0; i < kPanItems; ++i) ItemKinds()[Kind].Add(v, D().x2[i], D().y2[i]);
  });
}

void RegisterItemPans() {
  for (double r : kRatios)
    for (size_t k = 0; k < ItemKinds().size(); ++k)
      benchmark::RegisterBenchmark(ItemPanName(r, k).c_str(), [r, k](benchmark::State& s) { ItemPan(s, r, k); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.05);
}

// The table of the items' pan steps, as the marks' table: each kind's time at ratio 1 and
// its times at the other ratios against it (limit: the ratio squared).
void PrintItemPans(const qyr::bench::TMedianReporter& R) {
  if (!R.Has(ItemPanName(1, 0))) return;
  std::printf("\nPan step of 10^4 items of each other kind, CPU time medians: time at each ratio / time at ratio 1\n"
              "(limit: the ratio squared; the chart without items for context):\n");
  std::printf("  %-28s %9s", "kind", "1 (ms)");
  for (double r : kRatios)
    if (r != 1) std::printf(" %7g", r);
  std::printf("\n  %-28s %9s", "limit", "");
  for (double r : kRatios)
    if (r != 1) std::printf(" %7.2f", r * r);
  std::printf("\n");
  double worst[std::size(kRatios)] = {};
  const auto row = [&](const char* Name, const std::function<std::string(double)>& Bench, bool Counts) {
    const double base = R.Cpu(Bench(1));
    if (base <= 0) return;
    std::printf("  %-28s %9.2f", Name, base);
    for (size_t i = 1; i < std::size(kRatios); ++i) {
      const double q = R.Cpu(Bench(kRatios[i])) / base;
      if (Counts) worst[i] = std::max(worst[i], q / (kRatios[i] * kRatios[i]));
      std::printf(" %7.2f", q);
    }
    std::printf("\n");
  };
  for (size_t k = 0; k < ItemKinds().size(); ++k)
    row(ItemKinds()[k].Name.c_str(), [k](double r) { return ItemPanName(r, k); }, true);
  row("no items (context)", [](double r) { return MarkPanName(r, kNoMarks); }, false);
  std::printf("  %-28s %9s", "worst / limit", "");
  for (size_t i = 1; i < std::size(kRatios); ++i) std::printf(" %7.2f", worst[i]);
  std::printf("\n");
  std::fflush(stdout);
}

// What the first marks at a ratio cost: every drawn mark, brush solid and clear, at every
// position within a pixel, drawn once (making its stamp) and once more (from the stamp).
void PrintStampCosts() {
  std::printf("\nFirst drawing at a ratio: every drawn mark code, both brushes, all phases (makes the stamps):\n");
  for (double r : kRatios) {
    TBitmap b(120, 120, r);
    b.SetPixelFormat(TPixelFormat::pf32bit);
    detail::TMarkStamper stamper(b.Canvas());
    double ms[2];
    int stamped = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int code = 0; code < MarkCount; ++code)
        for (bool solid : {true, false})
          for (int p = 0; p < 64; ++p) {
            b.Canvas()->Brush()->SetStyle(solid ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
            stamped += stamper.Draw(static_cast<uint8_t>(code), 40 + p % 8, 40 + p / 8);
          }
      ms[pass] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    std::printf("  ratio %-5g first %8.2f ms, again %6.2f ms (%d of %d marks from stamps)\n", r, ms[0], ms[1], stamped,
                2 * MarkCount * 2 * 64);
  }
  std::fflush(stdout);
}

// The table of the pan steps: each kind's time at ratio 1, its times at the other ratios
// against it (limit: the ratio squared), and at ratio 2 against the peer at 2 (limit 1.5).
void PrintMarkPans(const qyr::bench::TMedianReporter& R) {
  const auto& kinds = MarkKinds();
  if (!R.Has(MarkPanName(1, 0))) return;
  std::printf("\nPan step of 10^5 marks of each kind, CPU time medians: time at each ratio / time at ratio 1\n"
              "(limit: the ratio squared), and at ratio 2 / the peer's scatter graph at ratio 2 (limit 1.5):\n");
  std::printf("  %-28s %9s", "kind", "1 (ms)");
  for (double r : kRatios)
    if (r != 1) std::printf(" %7g", r);
  std::printf(" %10s %9s %7s\n", "peer@2 ms", "2 (ms)", "2/peer");
  std::printf("  %-28s %9s", "limit", "");
  for (double r : kRatios)
    if (r != 1) std::printf(" %7.2f", r * r);
  std::printf(" %10s %9s %7.2f\n", "", "", 1.5);
  double worstRatio[std::size(kRatios)] = {}, worstPeer = 0;
  for (size_t k = 0; k < kinds.size(); ++k) {
    const double base = R.Cpu(MarkPanName(1, k));
    if (base <= 0) continue;
    std::printf("  %-28s %9.2f", kinds[k].Name.c_str(), base);
    for (size_t i = 1; i < std::size(kRatios); ++i) {
      const double q = R.Cpu(MarkPanName(kRatios[i], k)) / base;
      worstRatio[i] = std::max(worstRatio[i], q / (kRatios[i] * kRatios[i]));
      std::printf(" %7.2f", q);
    }
    const double two = R.Cpu(MarkPanName(2, k));
#ifdef QYR_HAVE_QCUSTOMPLOT
    const double peer = kinds[k].Code < MarkCount ? R.Cpu(PeerPanName(2, kinds[k])) : 0;
#else
    const double peer = 0;
#endif
    if (peer > 0) {
      worstPeer = std::max(worstPeer, two / peer);
      std::printf(" %10.2f %9.2f %7.2f\n", peer, two, two / peer);
    } else {
      std::printf(" %10s %9.2f %7s\n", "-", two, "-");
    }
  }
  if (const double base = R.Cpu(MarkPanName(1, kNoMarks)); base > 0) {
    std::printf("  %-28s %9.2f", "no marks (context)", base);
    for (size_t i = 1; i < std::size(kRatios); ++i) std::printf(" %7.2f", R.Cpu(MarkPanName(kRatios[i], kNoMarks)) / base);
    std::printf(" %10s %9.2f %7s\n", "-", R.Cpu(MarkPanName(2, kNoMarks)), "-");
  }
  std::printf("  %-28s %9s", "worst / limit", "");
  for (size_t i = 1; i < std::size(kRatios); ++i) std::printf(" %7.2f", worstRatio[i]);
  std::printf(" %10s %9s %7.2f\n", "", "", worstPeer / 1.5);
  std::fflush(stdout);
}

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
  // The offscreen platform with a screen for each pixel ratio of the mark benchmarks.
  qyr::bench::UseRatioScreens();
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  RegisterMarkPans();
  RegisterItemPans();
  PrintStampCosts();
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
  PrintMarkPans(rep);
  PrintItemPans(rep);
  benchmark::Shutdown();
  return 0;
}
