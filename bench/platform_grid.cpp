// The grid against QTableView over a model of the same size: 10^6 rows x 20 columns in an
// 800 x 600 view, each cell showing a short text made on demand.  One step is a page
// scroll (the top row moves by a page and the view paints), or a thumb jump to a random
// row (the scroll bar's value set, then a paint).  Both paint into an image: the grid
// into its backing image (Repaint), the table view's viewport through render().  The
// same page scroll in a 100-row grid shows that the cost follows the visible cells, not
// RowCount.  Medians of interleaved repetitions.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/qt_table_peer.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

constexpr int kCols = 20;
constexpr int kW = 800, kH = 600;

std::string CellText(int c, int r) { return std::to_string(r) + ":" + std::to_string(c); }

// The grid on a shown form, drawing its cells from the same text function.
struct GridSetup {
  std::unique_ptr<TForm> Form;
  TDrawGrid* Grid = nullptr;
  explicit GridSetup(int Rows) {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, kW + 20, kH + 20);
    Grid = new TDrawGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, kW, kH);
    Grid->SetColCount(kCols + 1);
    Grid->SetRowCount(Rows + 1);
    Grid->SetDefaultRowHeight(24);
    Grid->SetDefaultColWidth(64);
    Grid->SetDefaultDrawing(true);
    Grid->OnDrawCell = [this](TObject*, int32_t c, int32_t r, TRect R, TGridDrawState) {
      Grid->Canvas()->TextRect(R, R.Left + 2, R.Top + 2, CellText(c, r));
    };
    Form->Show();
    QApplication::processEvents();
  }
};

struct Model : QAbstractTableModel {
  int Rows;
  explicit Model(int R) : Rows(R) {}
  int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : Rows; }
  int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : kCols; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QString::fromStdString(CellText(i.column() + 1, i.row() + 1));
  }
};

struct TableSetup {
  Model M;
  QTableView View;
  QImage Img;
  explicit TableSetup(int Rows) : M(Rows), Img(kW, kH, QImage::Format_RGB32) {
    qyr::bench::ShowFixedCellTable(View, &M, kW, kH);
  }
  void Paint() { View.viewport()->render(&Img); }
};

void PageGrid(benchmark::State& st, int Rows) {
  GridSetup g(Rows);
  int page = g.Grid->VisibleRowCount();
  for (auto _ : st) {
    int t = g.Grid->TopRow() + page;
    if (t > Rows - page) t = 1;
    g.Grid->SetTopRow(t);
    g.Grid->Repaint();
  }
}
void BM_GridPage(benchmark::State& st) { PageGrid(st, 1000000); }
void BM_GridPage100(benchmark::State& st) { PageGrid(st, 100); }

void BM_TablePage(benchmark::State& st) {
  TableSetup t(1000000);
  QScrollBar* bar = t.View.verticalScrollBar();
  for (auto _ : st) {
    int v = bar->value() + bar->pageStep();
    if (v > bar->maximum()) v = 0;
    bar->setValue(v);
    t.Paint();
  }
}

void BM_GridThumb(benchmark::State& st) {
  GridSetup g(1000000);
  SetRandSeed(3);
  for (auto _ : st) {
    g.Grid->SetTopRow(1 + Random(1000000 - 30));
    g.Grid->Repaint();
  }
}

void BM_TableThumb(benchmark::State& st) {
  TableSetup t(1000000);
  QScrollBar* bar = t.View.verticalScrollBar();
  SetRandSeed(3);
  for (auto _ : st) {
    bar->setValue(Random(bar->maximum()));
    t.Paint();
  }
}

}  // namespace

BENCHMARK(BM_GridPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridPage100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TablePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridThumb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableThumb)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(rep, "Grid / peer (medians):",
                          {{"page scroll, 10^6 x 20: grid / QTableView", "BM_GridPage", "BM_TablePage"},
                           {"thumb jump, 10^6 x 20: grid / QTableView", "BM_GridThumb", "BM_TableThumb"},
                           {"grid page scroll: 10^6 rows / 100 rows", "BM_GridPage", "BM_GridPage100"}});
  benchmark::Shutdown();
  return 0;
}
