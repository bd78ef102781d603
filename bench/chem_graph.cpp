// The structure drawing control: a repaint of a 63-atom structure (eleven fused rings with
// aromatic, alternating and saturated parts, single, double, triple and aromatic bonds,
// charges, every atom labelled) in a 300 x 200 control, against the floor of the same
// picture: one QPainter held on an image fills it, draws the frame, the same bond lines
// (the same end points, dashed where the control dashes) and the same label texts at the
// same places in the same font, and copies the image once, as the control copies its
// off-screen picture.  Then the time of a full layout search (OptimizeMolShape, 6300
// steps, every change repainted) beside the same search with painting suppressed.
// Medians of interleaved repetitions; the ratio (control / floor, time) comes last.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "chem/QYR_CData.h"
#include "chem/QYR_ChemGrph.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// Eleven fused hexagons in a row (46 atoms), substituents on the top atoms (=O, NH3+,
// C#N, OH in turn) and halogens on three bottom atoms: 63 atoms.
void LoadSheet(TCTab* t) {
  t->Clear();
  const double k = 40 * std::sqrt(3.0) / 2;
  auto add = [&](const char* el, double x, double y) {
    CTElem e;
    e.AtNum = static_cast<uint8_t>(AtomicNumber(el));
    e.AtWeight = static_cast<uint16_t>(IntAtWeight(e.AtNum));
    e.Coords[1] = static_cast<float>(x);
    e.Coords[2] = static_cast<float>(y);
    t->AddAtom(e);
    return t->NAtoms();
  };
  const int rings = 11;
  const double y0 = 200;
  // Ring i: top, upper right, lower right, bottom; ring 0 also its left edge.
  std::vector<int> top(rings), ur(rings), lr(rings), bottom(rings);
  const int ul0 = add("C", 100 - k, y0 - 20), ll0 = add("C", 100 - k, y0 + 20);
  for (int i = 0; i < rings; ++i) {
    const double cx = 100 + 2 * k * i;
    const char* het = i >= 8 ? (i == 8 ? "N" : i == 9 ? "O" : "S") : "C";
    top[i] = add("C", cx, y0 - 40);
    ur[i] = add("C", cx + k, y0 - 20);
    lr[i] = add("C", cx + k, y0 + 20);
    bottom[i] = add(het, cx, y0 + 40);
  }
  auto type = [&](int ring, int n) { return ring < 4 ? 4 : ring < 8 ? (n % 2 ? 2 : 1) : 1; };
  for (int i = 0; i < rings; ++i) {
    const int ul = i == 0 ? ul0 : ur[i - 1], ll = i == 0 ? ll0 : lr[i - 1];
    if (i == 0) t->MakeConnection(ul, ll, static_cast<uint8_t>(type(i, 1)));
    t->MakeConnection(ul, top[i], static_cast<uint8_t>(type(i, 0)));
    t->MakeConnection(top[i], ur[i], static_cast<uint8_t>(type(i, 1)));
    t->MakeConnection(ur[i], lr[i], static_cast<uint8_t>(type(i, 0)));
    t->MakeConnection(lr[i], bottom[i], static_cast<uint8_t>(type(i, 1)));
    t->MakeConnection(bottom[i], ll, static_cast<uint8_t>(type(i, 0)));
  }
  for (int i = 0; i < rings; ++i) {
    const double x = t->GetCoords(top[i], 1), y = t->GetCoords(top[i], 2) - 40;
    switch (i % 4) {
      case 0: t->MakeConnection(top[i], add("O", x, y), 2); break;
      case 1: {
        const int n = add("N", x, y);
        t->MakeConnection(top[i], n, 1);
        t->SetCharge(n, 1);
        break;
      }
      case 2: {
        const int c = add("C", x, y);
        t->MakeConnection(top[i], c, 1);
        t->MakeConnection(c, add("N", x, y - 40), 3);
        break;
      }
      default: t->MakeConnection(top[i], add("O", x, y), 1); break;
    }
  }
  const char* hal[] = {"Cl", "Br", "F"};
  for (int i = 0; i < 3; ++i)
    t->MakeConnection(bottom[i], add(hal[i], t->GetCoords(bottom[i], 1), t->GetCoords(bottom[i], 2) + 40), 1);
  if (t->NAtoms() != 63) std::fprintf(stderr, "sheet has %d atoms\n", t->NAtoms());
}

// The control measured for Paint, and a second one for the layout search.
struct Scene {
  std::unique_ptr<TForm> form;
  TChemGraph* graph = nullptr;
  TChemGraph* search = nullptr;
  Scene() {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 640, 220);
    for (TChemGraph** g : {&graph, &search}) {
      *g = new TChemGraph(form.get());
      (*g)->SetParent(form.get());
      (*g)->SetDisplayMode(TCGDispMode::dmAllAtoms);
    }
    search->SetLeft(320);
    form->Show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    LoadSheet(graph->Structure);
  }
};
Scene& S() {
  static Scene s;
  return s;
}

// The floor's picture: every line (with its pen style) and every label with its place,
// size and colour, worked out once from the structure by the control's rules.
struct Floor {
  struct Line {
    int x1, y1, x2, y2;
    bool dashed;
  };
  struct Label {
    QString text;
    int x, y;
  };
  std::vector<Line> lines;
  std::vector<Label> labels;
  QFont font;
  int ascent = 0;
};

const Floor& F() {
  static Floor f = [] {
    Floor fl;
    const TCTab& t = *S().graph->Structure;
    double minX, minY, maxX, maxY, cx, cy;
    const double b = t.CalcMolExtents(minX, minY, maxX, maxY, cx, cy);
    double s = std::min((300 - 16) / (maxX - minX), (200 - 16) / (maxY - minY));
    s = std::min(s, 30 / b);
    const int t5 = static_cast<int>(std::nearbyint(s * b / 5));
    const int size = std::min(t5 >= 4 ? t5 + 4 : 8, 20);
    const double ox = 150 - s * (minX + maxX) / 2, oy = 100 - s * (minY + maxY) / 2;
    TFont font;
    font.Assign(S().graph->Font());
    font.SetSize(size);
    QImage probe(10, 10, QImage::Format_RGB32);
    fl.font = ToQFont(font, &probe);
    const QFontMetrics fm(fl.font, &probe);
    fl.ascent = fm.ascent();
    const int u = size / 2 + 1;
    auto px = [&](int a, int d) { return static_cast<int>(std::nearbyint(t.GetCoords(a, d) * s + (d == 1 ? ox : oy))); };
    std::string lab;
    auto len = [&](int a) { return S().graph->ConstructElemSymb(a, lab); };
    auto cut = [&](int& X, int& Y, double dx, double dy, int hw, int hh) {
      if (dx == 0) Y += dy > 0 ? hh : -hh;
      else if (dy == 0) X += dx > 0 ? hw : -hw;
      else if (std::fabs(dy) * hw > std::fabs(dx) * hh) {
        X += static_cast<int>(std::nearbyint(dx * hh / std::fabs(dy)));
        Y += dy > 0 ? hh : -hh;
      } else {
        X += dx > 0 ? hw : -hw;
        Y += static_cast<int>(std::nearbyint(dy * hw / std::fabs(dx)));
      }
    };
    for (int a = 1; a <= t.NAtoms(); ++a) {
      for (int c = 1; c <= MaxConn; ++c) {
        const int bb = t.GetConnTo(a, c);
        if (bb <= a) continue;
        int xa = px(a, 1), ya = px(a, 2), xb = px(bb, 1), yb = px(bb, 2);
        const double dx = xb - xa, dy = yb - ya;
        if (dx != 0 || dy != 0) {
          cut(xa, ya, dx, dy, len(a) * u, u);
          cut(xb, yb, -dx, -dy, len(bb) * u, u);
        }
        const double ex = xb - xa, ey = yb - ya, l = std::hypot(ex, ey);
        auto off = [&](double d, int& ox2, int& oy2) {
          ox2 = l > 0 ? static_cast<int>(std::nearbyint(-ey / l * d)) : 0;
          oy2 = l > 0 ? static_cast<int>(std::nearbyint(ex / l * d)) : 0;
        };
        int o1, o2;
        switch (t.GetTypConn(a, c)) {
          case 1: fl.lines.push_back({xa, ya, xb, yb, false}); break;
          case 2:
            off(1.65, o1, o2);
            fl.lines.push_back({xa + o1, ya + o2, xb + o1, yb + o2, false});
            fl.lines.push_back({xa - o1, ya - o2, xb - o1, yb - o2, false});
            break;
          case 3:
            off(3, o1, o2);
            fl.lines.push_back({xa, ya, xb, yb, false});
            fl.lines.push_back({xa + o1, ya + o2, xb + o1, yb + o2, false});
            fl.lines.push_back({xa - o1, ya - o2, xb - o1, yb - o2, false});
            break;
          case 4: fl.lines.push_back({xa, ya, xb, yb, true}); break;
          default: break;
        }
      }
      S().graph->ConstructElemSymb(a, lab);
      const QString text = QString::fromStdString(lab);
      fl.labels.push_back({text, px(a, 1) - fm.horizontalAdvance(text) / 2, px(a, 2) - fm.height() / 2});
    }
    return fl;
  }();
  return f;
}

void BM_ChemGraphPaint(benchmark::State& state) {
  TChemGraph* g = S().graph;
  for (auto _ : state) g->Repaint();
  state.counters["lines"] = static_cast<double>(F().lines.size());
  state.counters["labels"] = static_cast<double>(F().labels.size());
}

void BM_FloorPainter(benchmark::State& state) {
  const Floor& f = F();
  QImage off(300, 200, QImage::Format_RGB32), shown(300, 200, QImage::Format_RGB32);
  const QColor bkg = ToQColor(clBtnFace), ink = ToQColor(TColor(0x000080));
  const QPen solid(ink, 1, Qt::SolidLine, Qt::FlatCap), dashed(ink, 1, Qt::DashLine, Qt::FlatCap);
  for (auto _ : state) {
    {
      QPainter p(&off);
      p.fillRect(0, 0, 300, 200, bkg);
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.drawRect(0, 0, 298, 198);
      p.setPen(Qt::white);
      p.drawLine(1, 197, 1, 1);
      p.drawLine(1, 1, 297, 1);
      p.setPen(Qt::black);
      p.drawLine(1, 199, 298, 199);
      p.drawLine(299, 199, 299, 1);
      for (const Floor::Line& l : f.lines) {
        p.setPen(l.dashed ? dashed : solid);
        p.drawLine(l.x1, l.y1, l.x2, l.y2);
      }
      p.setFont(f.font);
      p.setPen(ink);
      for (const Floor::Label& l : f.labels) p.drawText(l.x, l.y + f.ascent, l.text);
    }
    QPainter q(&shown);
    q.drawImage(0, 0, off);
  }
}

// One full layout search from the same start and seed; the repaints at every change, or
// none.
template <bool Painted>
void LayoutSearch(benchmark::State& state) {
  TChemGraph* g = S().search;
  for (auto _ : state) {
    state.PauseTiming();
    g->SetSuppressPaint(true);
    LoadSheet(g->Structure);
    g->SetSuppressPaint(!Painted);
    SetRandSeed(1);
    state.ResumeTiming();
    g->OptimizeMolShape(40);
  }
}
void BM_OptimizeMolShapePainted(benchmark::State& state) { LayoutSearch<true>(state); }
void BM_OptimizeMolShapeSuppressed(benchmark::State& state) { LayoutSearch<false>(state); }

}  // namespace

BENCHMARK(BM_ChemGraphPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorPainter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OptimizeMolShapePainted)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OptimizeMolShapeSuppressed)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  S();
  F();
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(rep, "Library time / floor (medians):",
                          {{"Paint of 63 atoms, dmAllAtoms / held QPainter floor", "BM_ChemGraphPaint",
                            "BM_FloorPainter"},
                           {"OptimizeMolShape 6300 steps: repainted / SuppressPaint", "BM_OptimizeMolShapePainted",
                            "BM_OptimizeMolShapeSuppressed"}});
  S().form.reset();
  benchmark::Shutdown();
  return 0;
}
