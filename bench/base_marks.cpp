// Data-point marks: 100,000 marks, codes cycling 0..51, at pseudo-random points of a
// 1000 x 700 bitmap through DrawMarkOnCanvas, against one open QPainter drawing the same
// figures with Qt's own primitives (aliased, one-pixel pen, the usual way to draw many
// small figures with Qt).  The same marks written from their stamps (as the chart and the
// rotating point display draw them) on pictures of 1, 1.25, 1.5, 2 and 3 pixels per unit,
// against the time at 1 (the pixels grow with the ratio squared) and against
// DrawMarkOnCanvas at the same ratio.  Runs are repeated and interleaved; the tables at the
// end hold the medians and the ratios.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "base/QYR_qyrbase.h"
#include "internal/QYR_markstamp.h"
#include "platform/Graphics.h"

using namespace qyr;

namespace {

// Every mark's x lies in [0, 1000) and y in [0, 700). 100,000 marks are drawn per iteration.
constexpr int kWidth = 1000, kHeight = 700, kMarks = 100000;
// The QPainter benchmark builds its colour from these same three bytes in reverse order.
constexpr TColor kInk = 0x2040C0;

// code lies in 0..51.
struct MarkAt {
  int x, y;
  uint8_t code;
};

// Made once. x takes the state from bit 33 up and y from bit 13 up, each reduced modulo the size.
// The codes cycle with i, so, for example, mark 53 has code 1.
const std::vector<MarkAt>& Marks() {
  static const std::vector<MarkAt> v = [] {
    std::vector<MarkAt> r;
    r.reserve(kMarks);
    uint64_t s = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < kMarks; ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      const int x = static_cast<int>((s >> 33) % kWidth);
      const int y = static_cast<int>((s >> 13) % kHeight);
      r.push_back({x, y, static_cast<uint8_t>(i % 52)});
    }
    return r;
  }();
  return v;
}

// ---- the same figures through one open QPainter

const uint8_t kGlyphs[7][7] = {
    {0x00, 0x00, 0x08, 0x1C, 0x08, 0x00, 0x00}, {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00},
    {0x08, 0x08, 0x08, 0x7F, 0x08, 0x08, 0x08}, {0x00, 0x00, 0x14, 0x08, 0x14, 0x00, 0x00},
    {0x00, 0x22, 0x14, 0x08, 0x14, 0x22, 0x00}, {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41},
    {0x55, 0x2A, 0x55, 0x2A, 0x55, 0x2A, 0x55}};

// pts holds up to 49 points, one per cell of a 7x7 glyph. The painter is borrowed, and ink is used
// only for brushes.
struct QtMarks {
  QPainter& p;
  QColor ink;
  QPoint pts[49];

  // Bit j of row r lands at (x + 3 - j, y + r - 3), so bit 0 is the rightmost column and the glyph
  // is centred on (x, y). For example, glyph 0 row 3 (0x1C, bits 2 to 4) gives x+1, x and x-1 at
  // y.
  void Glyph(int g, int x, int y) {
    int n = 0;
    for (int r = 0; r < 7; ++r)
      for (int j = 0; j < 7; ++j)
        if (kGlyphs[g][r] & (1 << j)) pts[n++] = QPoint(x + 3 - j, y + r - 3);
    p.drawPoints(pts, n);
  }
  void Line(int x0, int y0, int x1, int y1) { p.drawLine(x0, y0, x1, y1); }
  // The brush is set on each call because filled and outline polygons alternate. The outline comes
  // from the pen either way.
  void Poly(std::initializer_list<QPoint> q, bool filled) {
    p.setBrush(filled ? QBrush(ink) : QBrush(Qt::NoBrush));
    p.drawPolygon(q.begin(), static_cast<int>(q.size()));
  }
  // The aliased outline spans one pixel more than the QRect width, so a width of r-l-1 covers
  // columns l through r-1. Ell(x-3, .., x+4, ..) therefore spans 7 pixels.
  void Ell(int l, int t, int r, int b, bool filled) {
    p.setBrush(filled ? QBrush(ink) : QBrush(Qt::NoBrush));
    p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
  }
  // Filled boxes use fillRect with width r-l, covering l..r-1, and leave the brush untouched.
  // Outlines use r-l-1 for the reason given for Ell.
  void Box(int l, int t, int r, int b, bool filled) {
    if (filled) {
      p.fillRect(QRect(l, t, r - l, b - t), ink);
    } else {
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    }
  }

  // Codes from 51 up fall to default. For the k cases: 7..9 give a filled square of side 2k+1
  // (code 9 gives 7x7); 16 and 17 give circles of diameter 5 and 7; 29..32 give k = 2, 3, 2, 3,
  // with only 29 and 30 filled.
  void Draw(int m, int x, int y) {
    switch (m) {
      case 0: p.drawPoint(x, y); break;
      case 1: case 2: case 3: case 4: case 5: case 6: Glyph(m - 1, x, y); break;
      case 18: Glyph(6, x, y); break;
      case 7: case 8: case 9: { const int k = m - 6; Box(x - k, y - k, x + k + 1, y + k + 1, true); break; }
      case 10: case 11: case 12: {
        const int k = m - 9;
        // Repeating the first point closes the square.
        const QPoint q[] = {{x - k, y - k}, {x - k, y + k}, {x + k, y + k}, {x + k, y - k}, {x - k, y - k}};
        p.drawPolyline(q, 5);
        break;
      }
      case 13: case 19: {
        const QPoint q[] = {{x - 3, y}, {x, y + 3}, {x + 3, y}, {x, y - 3}, {x - 3, y}};
        p.drawPolyline(q, 5);
        if (m == 13) p.drawPoint(x, y);
        break;
      }
      case 14: case 15: { const int k = m - 12; Poly({{x - k, y}, {x, y + k}, {x + k, y}, {x, y - k}}, true); break; }
      case 16: case 17: { const int k = m - 14; Ell(x - k, y - k, x + k + 1, y + k + 1, false); break; }
      case 20: case 21: { const int k = m - 17; Line(x, y, x - k, y + k); Line(x, y, x + k, y + k); break; }
      case 22: case 23: { const int k = m - 19; Line(x, y, x - k, y - k); Line(x, y, x + k, y - k); break; }
      case 24: Ell(x - 3, y - 3, x + 4, y + 4, true); break;
      case 25:
        Line(x - 3, y - 3, x + 4, y + 4); Line(x - 3, y - 2, x + 3, y + 4); Line(x - 2, y - 3, x + 4, y + 3);
        Line(x - 3, y + 3, x + 4, y - 4); Line(x - 3, y + 2, x + 3, y - 4); Line(x - 2, y + 3, x + 4, y - 3);
        break;
      case 26: Ell(x - 2, y - 2, x + 3, y + 3, true); break;
      case 27: Ell(x - 2, y - 2, x + 2, y + 2, false); break;
      case 28: Ell(x - 2, y - 2, x + 2, y + 2, true); break;
      case 29: case 30: case 31: case 32: {
        const int k = m <= 30 ? m - 27 : m - 29;
        Poly({{x - k, y}, {x, y + k}, {x + k, y}}, m <= 30);
        break;
      }
      case 33: case 34: Poly({{x - 4, y - 3}, {x, y + 4}, {x + 4, y - 3}}, m == 34); break;
      case 35: case 36: Poly({{x - 4, y + 3}, {x, y - 4}, {x + 4, y + 3}}, m == 36); break;
      case 37: Line(x - 3, y, x + 4, y); Line(x, y, x, y - 8); break;
      case 38: Line(x - 3, y - 2, x + 4, y - 2); Line(x - 3, y + 2, x + 4, y + 2); Line(x, y - 2, x, y + 2); break;
      case 39: Ell(x - 3, y - 3, x + 4, y + 4, false); Line(x - 3, y, x + 4, y); Line(x, y - 3, x, y + 4); break;
      case 40: case 41: Poly({{x + 3, y - 2}, {x - 2, y}, {x + 3, y + 2}}, m == 41); break;
      case 42: case 43: Poly({{x + 4, y - 3}, {x - 3, y}, {x + 4, y + 3}}, m == 43); break;
      case 44: case 45: Poly({{x - 3, y - 2}, {x + 2, y}, {x - 3, y + 2}}, m == 45); break;
      case 46: case 47: Poly({{x - 4, y - 3}, {x + 3, y}, {x - 4, y + 3}}, m == 47); break;
      case 48: Box(x - 3, y - 3, x + 4, y + 4, false); Line(x - 3, y, x + 4, y); Line(x, y - 3, x, y + 4); break;
      case 49: Box(x - 2, y - 2, x + 3, y + 3, false); Line(x - 4, y, x + 5, y); Line(x, y - 4, x, y + 5); break;
      case 50:
        Line(x - 4, y, x + 5, y); Line(x, y - 4, x, y + 5); Line(x - 3, y - 3, x + 4, y + 4); Line(x - 3, y + 3, x + 4, y - 4);
        break;
      default:
        Line(x - 4, y, x + 5, y); Line(x, y - 4, x, y + 5); Line(x - 1, y - 3, x + 2, y - 3);
        Line(x - 1, y + 3, x + 2, y + 3); Line(x - 3, y - 1, x - 3, y + 2); Line(x + 3, y - 1, x + 3, y + 2);
        break;
    }
  }
};

// The bitmap is never cleared, so each iteration draws over the previous marks, the same work each
// time. Reading the canvas after the loop keeps the drawing observable.
void BM_Marks_Qyr(benchmark::State& st) {
  TBitmap bmp;
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  bmp.SetSize(kWidth, kHeight);
  TCanvas* c = bmp.Canvas();
  c->Pen()->SetColor(kInk);
  const auto& marks = Marks();
  for (auto _ : st) {
    for (const auto& m : marks) DrawMarkOnCanvas(c, m.code, m.x, m.y);
    benchmark::DoNotOptimize(c->Pixels(0, 0));
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kMarks);
}
BENCHMARK(BM_Marks_Qyr)->Unit(benchmark::kMillisecond);

// The same inside one batch of the caller, as a chart draws all its marks.
void BM_Marks_Qyr_OneBatch(benchmark::State& st) {
  TBitmap bmp;
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  bmp.SetSize(kWidth, kHeight);
  TCanvas* c = bmp.Canvas();
  c->Pen()->SetColor(kInk);
  const auto& marks = Marks();
  for (auto _ : st) {
    {
      // The inner braces end the batch on every iteration, so closing it is timed along with the
      // marks.
      TCanvasBatch batch(c);
      for (const auto& m : marks) DrawMarkOnCanvas(c, m.code, m.x, m.y);
    }
    benchmark::DoNotOptimize(c->Pixels(0, 0));
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kMarks);
}
BENCHMARK(BM_Marks_Qyr_OneBatch)->Unit(benchmark::kMillisecond);

void BM_Marks_QPainter(benchmark::State& st) {
  // Filled white once. Like the library bitmap, it keeps earlier marks between iterations.
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  const auto& marks = Marks();
  for (auto _ : st) {
    // The painter is opened and ended inside the loop, so those costs are timed like the batch.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0xC0, 0x40, 0x20);
    // Width 0 gives Qt's one-pixel cosmetic pen.
    p.setPen(QPen(ink, 0));
    QtMarks q{p, ink, {}};
    for (const auto& m : marks) q.Draw(m.code, m.x, m.y);
    // Ending the painter finishes the drawing before the pixel is read.
    p.end();
    benchmark::DoNotOptimize(img.pixel(0, 0));
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kMarks);
}
BENCHMARK(BM_Marks_QPainter)->Unit(benchmark::kMillisecond);

// ---- at pixel ratios: stamps against the canvas routine

constexpr double kStampRatios[] = {1, 1.25, 1.5, 2, 3};

// Ratio * 100 is truncated, so 1.25 gives "BM_Marks_Stamped/125" and 1 gives "/100".
// PrintRatioTable looks results up under these same names.
std::string RatioName(const char* Bench, double Ratio) {
  return std::string(Bench) + "/" + std::to_string(static_cast<int>(Ratio * 100));
}

// The marks on a white picture of the ratio, from their stamps (Stamped) or through
// DrawMarkOnCanvas in one batch.  The stamps are made before the timing starts.
void MarksAtRatio(benchmark::State& st, double Ratio, bool Stamped) {
  TBitmap bmp(kWidth, kHeight, Ratio);
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp.Canvas();
  c->Pen()->SetColor(kInk);
  // Unlike the earlier benchmarks, the brush colour is set as well.
  c->Brush()->SetColor(kInk);
  const auto& marks = Marks();
  detail::TMarkStamper stamper(c);
  // Also leaves the marks on the picture, so the timed passes of both modes draw over them.
  for (const auto& m : marks) stamper.Draw(m.code, m.x, m.y);
  for (auto _ : st) {
    if (Stamped) {
      for (const auto& m : marks) stamper.Draw(m.code, m.x, m.y);
    } else {
      TCanvasBatch batch(c);
      for (const auto& m : marks) DrawMarkOnCanvas(c, m.code, m.x, m.y);
    }
    benchmark::DoNotOptimize(bmp.Image().constBits());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kMarks);
}

// Registers one stamped and one canvas benchmark for each of the 5 ratios, 10 in all. Each lambda
// keeps its own copy of r.
void RegisterRatios() {
  for (double r : kStampRatios) {
    benchmark::RegisterBenchmark(RatioName("BM_Marks_Stamped", r).c_str(),
                                 [r](benchmark::State& s) { MarksAtRatio(s, r, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(RatioName("BM_Marks_Canvas", r).c_str(),
                                 [r](benchmark::State& s) { MarksAtRatio(s, r, false); })
        ->Unit(benchmark::kMillisecond);
  }
}

// Uses real time. If the stamped run at ratio 1 is missing (for example filtered out), nothing is
// printed, since every row is divided by it.
void PrintRatioTable(const qyr::bench::TMedianReporter& R) {
  const double base = R.Real(RatioName("BM_Marks_Stamped", 1));
  if (base <= 0) return;
  std::printf("\n100,000 marks from stamps at each ratio (medians): time / time at ratio 1 (limit: the ratio\n"
              "squared), and / DrawMarkOnCanvas at the same ratio:\n");
  std::printf("  %-6s %12s %12s %10s %8s %12s\n", "ratio", "stamped ms", "canvas ms", "/ ratio 1", "limit", "/ canvas");
  for (double r : kStampRatios) {
    const double a = R.Real(RatioName("BM_Marks_Stamped", r)), b = R.Real(RatioName("BM_Marks_Canvas", r));
    if (a <= 0 || b <= 0) continue;
    // "limit" is r squared. At 1.5 it is 2.25, so a value below it means the time grew less than
    // the pixel count.
    std::printf("  %-6g %12.3f %12.3f %10.2f %8.2f %12.3f\n", r, a, b, a / base, r * r, a / b);
  }
  std::fflush(stdout);
}

}  // namespace

// Registration follows Initialize and precedes the run, so the ratio benchmarks join the
// interleaved repetitions.
int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  RegisterRatios();
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // The default real-time clock is used for these rows.
  qyr::bench::PrintRatios(rep, "100,000 marks, library / QPainter (medians):",
                          {{"DrawMarkOnCanvas, each mark on its own", "BM_Marks_Qyr", "BM_Marks_QPainter"},
                           {"DrawMarkOnCanvas, one batch for all", "BM_Marks_Qyr_OneBatch", "BM_Marks_QPainter"}});
  PrintRatioTable(rep);
  benchmark::Shutdown();
  return 0;
}
