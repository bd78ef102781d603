// The 3-D plots against the floor of the same work done by hand.
//  - Surface plot: a 200 x 200 surface in a 650 x 500 TPlot3D, turned by 1 degree and
//    redrawn per frame (cube, surface, scales and frame), against a loop that projects the
//    same nodes and fills and outlines the same quadrilaterals in the same order into a
//    QImage with one QPainter.
//  - Rotating point display: PrepareDisplay plus one paint of 10^5 one-pixel marks against
//    a loop that scales and projects the same points and sets the same pixels.
//  - For context only (no target; a different kind of work: lit, depth-buffered triangles
//    on the GPU path): Qt Data Visualization's Q3DSurface with the same data rendered to
//    an image, when the package is installed and an OpenGL context can be had.
//  - The surface plot's frame on screens of 1.5, 2 and 3 pixels per unit against the
//    same at 1.
// Medians of interleaved repetitions; ratios printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#ifdef QYR_HAVE_QTDATAVIS
#include <QOpenGLContext>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#endif

#include "bench/bench_main.h"
#include "bench/pixel_ratios.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/SysUtils.h"
#include "plot3d/QYR_Rot3D.h"
#include "plot3d/QYR_plot3d.h"

using namespace qyr;

namespace {

constexpr int kN = 200, kW = 650, kH = 500;
constexpr int kPoints = 100000;

double Height(int i, int j) {
  const double x = (i - kN / 2.0) / 25.0, y = (j - kN / 2.0) / 25.0;
  return std::sin(x) * std::cos(y) * std::exp(-(x * x + y * y) / 40.0);
}

// The surface plot of the benchmarks on Form, its painting held back until it is shown.
TPlot3D* NewSurfacePlot(TForm& Form) {
  auto* plot = new TPlot3D(&Form);
  plot->SetParent(&Form);
  plot->SetBounds(0, 0, kW, kH);
  plot->SetSuppressPaint(true);
  plot->GridMat()->Resize(kN, kN);
  for (int i = 1; i <= kN; ++i)
    for (int j = 1; j <= kN; ++j) plot->GridMat()->SetVal(i, j, Height(i, j));
  plot->SetColorScaleLow(-1);
  plot->SetColorScaleHigh(1);
  plot->SetViewAngleX(60);
  plot->SetViewAngleZ(15);
  return plot;
}

struct Hosted {
  TForm form{nullptr};
  TPlot3D* plot = nullptr;
  TRot3D* rot = nullptr;
  Hosted() {
    form.SetBounds(0, 0, kW + 20, kH + 20);
    plot = NewSurfacePlot(form);
    rot = new TRot3D(&form);
    rot->SetParent(&form);
    rot->SetBounds(0, 0, kW, kH);
    SetRandSeed(11);
    rot->SetDataColor(clNavy);
    for (int k = 0; k < kPoints; ++k) rot->AddPoint(0, Random(), Random(), Random());
    form.Show();
    plot->SetSuppressPaint(false);
  }
};
std::unique_ptr<Hosted> gHosted;
Hosted& H() {
  if (!gHosted) gHosted = std::make_unique<Hosted>();
  return *gHosted;
}

void TurnFrames(benchmark::State& state, TPlot3D* p) {
  double a = 15;
  for (auto _ : state) {
    a = a >= 359 ? 0 : a + 1;
    p->SetViewAngleZ(a);
  }
}
void BM_Plot3DFrame(benchmark::State& state) { TurnFrames(state, H().plot); }

// The same surface plot alone on the screen of the benchmark's pixel ratio.
struct TRatioPlot {
  TForm form{nullptr};
  TPlot3D* plot = nullptr;
  explicit TRatioPlot(double Ratio) {
    form.SetBounds(qyr::bench::ScreenLeft(Ratio), 0, kW + 20, kH + 20);
    plot = NewSurfacePlot(form);
    form.Show();
    plot->SetSuppressPaint(false);
  }
};
std::map<int, std::unique_ptr<TRatioPlot>> gRatioPlots;
void BM_RatioPlot3DFrame(benchmark::State& state) {
  auto& p = gRatioPlots[static_cast<int>(state.range(0))];
  if (!p) p = std::make_unique<TRatioPlot>(qyr::bench::ArgRatio(state.range(0)));
  TurnFrames(state, p->plot);
}

// The floor: the same projection (rotation, magnification, centre), the same cell order,
// colour and quadrilaterals, one painter held open.
void BM_Plot3DFloorPainter(benchmark::State& state) {
  QImage img(kW, kH, QImage::Format_RGB32);
  std::vector<double> z(kN * kN);
  for (int j = 1; j <= kN; ++j)
    for (int i = 1; i <= kN; ++i) z[(j - 1) * kN + (i - 1)] = Height(i, j);
  std::vector<QPoint> node(kN * kN);
  double a = 15;
  QPainter p(&img);
  for (auto _ : state) {
    a = a >= 359 ? 0 : a + 1;
    img.fill(Qt::white);
    const double A = a * std::numbers::pi / 180, B = 60 * std::numbers::pi / 180;
    const double m[2][3] = {{std::cos(A), -std::sin(A), 0}, {std::cos(B) * std::sin(A), std::cos(B) * std::cos(A), -std::sin(B)}};
    const double d = 300.0 / (kN - 1);
    for (int j = 1; j <= kN; ++j)
      for (int i = 1; i <= kN; ++i) {
        const double x = d * (i - kN / 2.0 - 0.5), y = d * (j - kN / 2.0 - 0.5), zz = z[(j - 1) * kN + (i - 1)] * 150;
        node[(j - 1) * kN + (i - 1)] = QPoint(static_cast<int>(std::nearbyint(m[0][0] * x + m[0][1] * y + m[0][2] * zz + kW / 2)),
                                              static_cast<int>(std::nearbyint(m[1][0] * x + m[1][1] * y + m[1][2] * zz + kH / 2)));
      }
    const bool rowsUp = false != (a < 90 || a > 270), colsUp = false == (a > 180);
    p.setPen(QPen(Qt::black, 1));
    QPoint q[4];
    for (int jj = 0; jj < kN - 1; ++jj) {
      const int j = rowsUp ? jj + 1 : kN - 1 - jj;
      for (int ii = 0; ii < kN - 1; ++ii) {
        const int i = colsUp ? ii + 1 : kN - 1 - ii;
        const int k = (j - 1) * kN + (i - 1);
        q[0] = node[k];
        q[1] = node[k + 1];
        q[2] = node[k + kN + 1];
        q[3] = node[k + kN];
        const double v = std::max(std::max(z[k], z[k + 1]), std::max(z[k + kN], z[k + kN + 1]));
        const double t = std::clamp((v + 1) / 2, 0.0, 1.0);
        p.setBrush(QColor(static_cast<int>(std::nearbyint(255 * t)), static_cast<int>(std::nearbyint(255 * t)), 0));
        p.drawPolygon(q, 4);
      }
    }
    benchmark::DoNotOptimize(img.constBits());
  }
}

void BM_Rot3DPrepareAndPaint(benchmark::State& state) {
  TRot3D* r = H().rot;
  for (auto _ : state) r->PrepareDisplay();
}

// The floor: scale the points into integers, project them with the same integer matrix
// and set their pixels, on a cleared image.
void BM_Rot3DFloorPixels(benchmark::State& state) {
  QImage img(kW, kH, QImage::Format_RGB32);
  SetRandSeed(11);
  std::vector<double> pts(3 * kPoints);
  for (double& v : pts) v = Random();
  TRot3D* r = H().rot;
  int32_t M[2][3];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 3; ++b) M[a][b] = r->RotMat(a + 1, b + 1);
  const int64_t D = r->MagDivisor();
  std::vector<int32_t> s(3 * kPoints);
  for (auto _ : state) {
    img.fill(Qt::white);
    double mn[3] = {1e308, 1e308, 1e308}, mx[3] = {-1e308, -1e308, -1e308}, sum[3] = {0, 0, 0};
    for (int k = 0; k < kPoints; ++k)
      for (int a = 0; a < 3; ++a) {
        const double v = pts[3 * k + a];
        sum[a] += v;
        mn[a] = std::min(mn[a], v);
        mx[a] = std::max(mx[a], v);
      }
    for (int k = 0; k < kPoints; ++k)
      for (int a = 0; a < 3; ++a)
        s[3 * k + a] = static_cast<int32_t>(std::nearbyint((pts[3 * k + a] - sum[a] / kPoints) * 1000 / (mx[a] - mn[a])));
    const QRgb c = qRgb(0, 0, 128);
    for (int k = 0; k < kPoints; ++k) {
      const int64_t x = (M[0][0] * int64_t{s[3 * k]} + M[0][1] * int64_t{s[3 * k + 1]} + M[0][2] * int64_t{s[3 * k + 2]}) / D + kW / 2;
      const int64_t y = (M[1][0] * int64_t{s[3 * k]} + M[1][1] * int64_t{s[3 * k + 1]} + M[1][2] * int64_t{s[3 * k + 2]}) / D + kH / 2;
      if (x >= 0 && x < kW && y >= 0 && y < kH) reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)))[x] = c;
    }
    benchmark::DoNotOptimize(img.constBits());
  }
}

#ifdef QYR_HAVE_QTDATAVIS
std::unique_ptr<Q3DSurface> graph;
void BM_Q3DSurfaceContext(benchmark::State& state) {
  static bool tried = false, ok = false;
  if (!tried) {
    tried = true;
    // Without an OpenGL context (the offscreen platform) the surface cannot be made.
    QOpenGLContext probe;
    if (QGuiApplication::platformName() == "offscreen" || !probe.create()) {
      state.SkipWithError("no OpenGL context for Q3DSurface (run under Xvfb with QT_QPA_PLATFORM=xcb)");
      return;
    }
    graph = std::make_unique<Q3DSurface>();
    auto* arr = new QSurfaceDataArray;
    arr->reserve(kN);
    for (int j = 1; j <= kN; ++j) {
      auto* row = new QSurfaceDataRow(kN);
      for (int i = 1; i <= kN; ++i) (*row)[i - 1].setPosition(QVector3D(i, Height(i, j), j));
      arr->append(row);
    }
    auto* series = new QSurface3DSeries;
    series->dataProxy()->resetArray(arr);
    graph->addSeries(series);
    graph->resize(kW, kH);
    ok = !graph->renderToImage(0, QSize(kW, kH)).isNull();
  }
  if (!ok) {
    state.SkipWithError("no OpenGL context for Q3DSurface");
    return;
  }
  float a = 15;
  for (auto _ : state) {
    a = a >= 359 ? 0 : a + 1;
    graph->scene()->activeCamera()->setXRotation(a);
    benchmark::DoNotOptimize(graph->renderToImage(0, QSize(kW, kH)));
  }
}
#endif

}  // namespace

BENCHMARK(BM_Plot3DFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plot3DFloorPainter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioPlot3DFrame)->Unit(benchmark::kMillisecond)->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_Rot3DPrepareAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rot3DFloorPixels)->Unit(benchmark::kMillisecond);
#ifdef QYR_HAVE_QTDATAVIS
BENCHMARK(BM_Q3DSurfaceContext)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) {
  qyr::bench::UseRatioScreens();
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(
      rep, "Library time / floor (medians):",
      {{"200 x 200 surface frame / QPainter loop (target 1.5)", "BM_Plot3DFrame", "BM_Plot3DFloorPainter"},
       {"10^5 points prepared and painted / pixel loop (target 2)", "BM_Rot3DPrepareAndPaint", "BM_Rot3DFloorPixels"},
       {"Q3DSurface renderToImage / surface frame (context only)", "BM_Q3DSurfaceContext", "BM_Plot3DFrame"}});
  qyr::bench::PrintPixelRatios(rep, "The same frame at 1.5, 2 and 3 pixels per unit / at 1 (medians):",
                               {{"200 x 200 surface frame", "BM_RatioPlot3DFrame"}});
  gHosted.reset();
  gRatioPlots.clear();
#ifdef QYR_HAVE_QTDATAVIS
  graph.reset();
#endif
  benchmark::Shutdown();
  return 0;
}
