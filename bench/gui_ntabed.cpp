// The table editor against QTableView over a QStandardItemModel holding the same numbers
// as texts: 10^5 rows x 20 columns in an 800 x 600 view.  One step scrolls one page, jumps
// to the last row, commits one edited cell and renders the view; each of these renders
// into an image of the view's size (the editor into its backing image with Repaint, the
// table view's viewport through render()).  The same step on an editor of 10^3 rows shows
// that the cost follows the visible cells, not the table.  Medians of interleaved
// repetitions.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/qt_table_peer.h"
#include "base/QYR_stringl.h"
#include "gui/QYR_ntabed.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

constexpr int kCols = 20;
constexpr int kW = 800, kH = 600;

double Value(int c, int r) { return r * 0.25 + c * 1000.0; }

// The editor's commit of a typed text, as the in-place editor hands it over.
struct BenchEd : TNTabEd {
  using TNTabEd::TNTabEd;
  void Commit(int32_t ACol, int32_t ARow, const std::string& Text) { SetEditText(ACol, ARow, Text); }
};

struct EdSetup {
  std::unique_ptr<TForm> Form;
  BenchEd* Ed = nullptr;
  explicit EdSetup(int Rows) {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, kW + 20, kH + 20);
    Ed = new BenchEd(Form.get());
    Ed->SetParent(Form.get());
    Ed->SetBounds(0, 0, kW, kH);
    Ed->SetSuppressPaint(true);
    Ed->Redimension(kCols, Rows);
    for (int r = 1; r <= Rows; ++r)
      for (int c = 1; c <= kCols; ++c) Ed->Data->SetElem(c, r, Value(c, r));
    Ed->SetSuppressPaint(false);
    Form->Show();
    QApplication::processEvents();
  }
};

struct TableSetup {
  QStandardItemModel M;
  QTableView View;
  QImage Img;
  explicit TableSetup(int Rows) : M(Rows, kCols), Img(kW, kH, QImage::Format_RGB32) {
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < kCols; ++c)
        M.setItem(r, c, new QStandardItem(QString::fromStdString(FormatData(Value(c + 1, r + 1), 1, 3))));
    qyr::bench::ShowFixedCellTable(View, &M, kW, kH);
  }
  void Paint() { View.viewport()->render(&Img); }
};

void StepEditor(benchmark::State& st, int Rows) {
  EdSetup s(Rows);
  BenchEd* e = s.Ed;
  const int page = e->VisibleRowCount();
  int n = 0;
  for (auto _ : st) {
    int t = e->GetTopRow() + page;
    if (t > Rows - page) t = 1;
    e->SetTopRow(t);  // one page
    e->Repaint();
    e->SetTopRow(Rows);  // the last row
    e->Repaint();
    const int c = 1 + n % kCols;
    e->Commit(c + e->ColOffset(), Rows + e->RowOffset(), std::to_string(++n) + ",5");
    e->Repaint();
  }
}
void BM_EditorStep(benchmark::State& st) { StepEditor(st, 100000); }
void BM_EditorStep1000(benchmark::State& st) { StepEditor(st, 1000); }

void BM_TableViewStep(benchmark::State& st) {
  const int rows = 100000;
  TableSetup t(rows);
  QScrollBar* bar = t.View.verticalScrollBar();
  int n = 0;
  for (auto _ : st) {
    int v = bar->value() + bar->pageStep();
    if (v > bar->maximum()) v = 0;
    bar->setValue(v);
    t.Paint();
    t.View.scrollToBottom();
    t.Paint();
    const int c = n % kCols;
    t.M.setData(t.M.index(rows - 1, c), QString::number(++n) + ".5");
    t.Paint();
  }
}

}  // namespace

BENCHMARK(BM_EditorStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorStep1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableViewStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  qyr::bench::PrintRatios(
      rep, "Table editor / peer (medians):",
      {{"page, last row, commit, 10^5 x 20: editor / QTableView", "BM_EditorStep", "BM_TableViewStep"},
       {"editor step: 10^5 rows / 10^3 rows", "BM_EditorStep", "BM_EditorStep1000"}});
  benchmark::Shutdown();
  return 0;
}
