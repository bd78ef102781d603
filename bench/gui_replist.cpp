// The report list view against a QTableView over a QStandardItemModel holding the same
// texts (N rows x 6 columns, 800 x 600 pixels, offscreen).  Work: filling every cell,
// scrolling to the middle and rendering, paging down and rendering, and sorting by a text
// column (QStandardItemModel::sort).  Both render into an image of the same size.
// Medians of interleaved repetitions, wall and process CPU time; the ratios are printed at
// the end, with the growth from 10^3 (10^4 for sorting) to 10^5 rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "gui/QYR_replist.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

constexpr int kCols = 6, kW = 800, kH = 600;
// The pages a page-down run steps through before it returns to the top.
constexpr int kPages = 20;

// The texts of row r (0-based): a key, a random word, numbers and a fixed text.
const std::vector<std::string>& Texts(int N) {
  static std::map<int, std::vector<std::string>> all;
  auto it = all.find(N);
  if (it != all.end()) return it->second;
  std::vector<std::string> t(static_cast<std::size_t>(N) * kCols);
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> letter('a', 'z'), len(4, 12), num(0, 999999);
  for (int r = 0; r < N; ++r) {
    std::string w;
    for (int k = len(rng); k > 0; --k) w += static_cast<char>(letter(rng));
    const std::size_t b = static_cast<std::size_t>(r) * kCols;
    t[b] = "row " + std::to_string(r + 1);
    t[b + 1] = w;
    t[b + 2] = std::to_string(num(rng));
    t[b + 3] = std::to_string(num(rng) / 1000.0);
    t[b + 4] = "sample text " + std::to_string(r % 97);
    t[b + 5] = w.substr(0, 3) + "-" + std::to_string(r % 1000);
  }
  return all.emplace(N, std::move(t)).first->second;
}

// ---------------------------------------------------------------- the control

struct ViewSetup {
  TForm* form = nullptr;
  TReportListView* v = nullptr;
  explicit ViewSetup(int N) {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, kW, kH);
    v = new TReportListView(form);
    v->SetParent(form);
    v->SetBounds(0, 0, kW, kH);
    Fill(N);
    form->Show();
    QApplication::processEvents();
    v->Repaint();
  }
  void Fill(int N) {
    v->SetNrOfColumns(kCols);
    v->SetNrOfRows(N);
    const auto& t = Texts(N);
    for (int r = 1; r <= N; ++r)
      for (int c = 1; c <= kCols; ++c)
        v->SetElem(c, r, t[static_cast<std::size_t>(r - 1) * kCols + static_cast<std::size_t>(c - 1)]);
  }
  ~ViewSetup() { delete form; }
};

std::map<int, std::unique_ptr<ViewSetup>>& Views() {
  static std::map<int, std::unique_ptr<ViewSetup>> m;
  return m;
}
ViewSetup& View(int N) {
  auto& p = Views()[N];
  if (!p) p = std::make_unique<ViewSetup>(N);
  return *p;
}

// ---------------------------------------------------------------- the peer

struct PeerSetup {
  std::unique_ptr<QStandardItemModel> model;
  QTableView view;
  QImage target{kW, kH, QImage::Format_RGB32};
  explicit PeerSetup(int N) {
    model = Build(N);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(24);
    view.verticalHeader()->hide();
    view.setModel(model.get());
    view.resize(kW, kH);
    view.show();
    QApplication::processEvents();
    Render();
  }
  static std::unique_ptr<QStandardItemModel> Build(int N) {
    auto m = std::make_unique<QStandardItemModel>(N, kCols);
    const auto& t = Texts(N);
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < kCols; ++c)
        m->setItem(r, c, new QStandardItem(QString::fromStdString(t[static_cast<std::size_t>(r) * kCols + c])));
    return m;
  }
  void Render() { view.render(&target); }
};

std::map<int, std::unique_ptr<PeerSetup>>& Peers() {
  static std::map<int, std::unique_ptr<PeerSetup>> m;
  return m;
}
PeerSetup& Peer(int N) {
  auto& p = Peers()[N];
  if (!p) p = std::make_unique<PeerSetup>(N);
  return *p;
}

// ---------------------------------------------------------------- work

void BM_RepListFill(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  auto& s = View(N);
  for (auto _ : state) {
    state.PauseTiming();
    s.v->Clear();
    s.v->SetNrOfRows(0);
    state.ResumeTiming();
    s.Fill(N);
  }
}

void BM_TableViewFill(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto m = PeerSetup::Build(N);
    benchmark::DoNotOptimize(m.get());
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
}

void BM_RepListScrollMiddle(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  auto& s = View(N);
  bool odd = false;
  for (auto _ : state) {
    s.v->SetTopRow(odd ? N / 2 : N / 2 + 40);
    s.v->Repaint();
    odd = !odd;
  }
}

void BM_TableViewScrollMiddle(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  auto& p = Peer(N);
  bool odd = false;
  for (auto _ : state) {
    p.view.scrollTo(p.model->index(odd ? N / 2 : N / 2 + 40, 0), QAbstractItemView::PositionAtTop);
    p.Render();
    odd = !odd;
  }
}

void BM_RepListPageDown(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  auto& s = View(N);
  s.v->SetTopRow(1);
  s.v->SetRow(1);
  // Back to the top after kPages pages, in the small table as in the large one: every step
  // scrolls, and both sizes show the same rows, so that the growth shows what the row
  // count costs and not how Qt's text caches fare with more distinct texts.
  const int pages = std::min(kPages, std::max(1, N / (2 * s.v->VisibleRowCount())));
  int steps = 0;
  for (auto _ : state) {
    if (++steps > pages) {
      state.PauseTiming();
      s.v->SetTopRow(1);
      s.v->SetRow(1);
      steps = 0;
      state.ResumeTiming();
    }
    Word k = VK_NEXT;
    s.v->KeyDown(k, TShiftState{});
    s.v->Repaint();
  }
}

void BM_TableViewPageDown(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  auto& p = Peer(N);
  p.view.scrollToTop();
  const int pages = std::min(kPages, std::max(1, N / (2 * std::max(1, p.view.verticalScrollBar()->pageStep()))));
  int steps = 0;
  for (auto _ : state) {
    if (++steps > pages) {
      state.PauseTiming();
      p.view.scrollToTop();
      steps = 0;
      state.ResumeTiming();
    }
    p.view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    p.Render();
  }
}

void BM_RepListSort(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  auto& s = View(N);
  bool up = true;
  for (auto _ : state) {
    state.PauseTiming();
    s.v->UnSort();
    state.ResumeTiming();
    s.v->Sort(2, -1, up);
    up = !up;
  }
}

void BM_TableViewSort(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  auto& p = Peer(N);
  bool up = true;
  for (auto _ : state) {
    state.PauseTiming();
    p.model->sort(0, Qt::AscendingOrder);  // back to the order of the keys
    state.ResumeTiming();
    p.model->sort(1, up ? Qt::AscendingOrder : Qt::DescendingOrder);
    up = !up;
  }
}

}  // namespace

BENCHMARK(BM_RepListFill)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TableViewFill)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RepListScrollMiddle)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TableViewScrollMiddle)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RepListPageDown)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TableViewPageDown)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RepListSort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TableViewSort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const std::vector<qyr::bench::TRatio> peer = {
      {"fill 10^5 x 6 cells", "BM_RepListFill/100000", "BM_TableViewFill/100000"},
      {"scroll to the middle, 10^3 rows", "BM_RepListScrollMiddle/1000", "BM_TableViewScrollMiddle/1000"},
      {"scroll to the middle, 10^5 rows", "BM_RepListScrollMiddle/100000", "BM_TableViewScrollMiddle/100000"},
      {"page down, 10^3 rows", "BM_RepListPageDown/1000", "BM_TableViewPageDown/1000"},
      {"page down, 10^5 rows", "BM_RepListPageDown/100000", "BM_TableViewPageDown/100000"},
      {"sort a text column, 10^4 rows", "BM_RepListSort/10000", "BM_TableViewSort/10000"},
      {"sort a text column, 10^5 rows", "BM_RepListSort/100000", "BM_TableViewSort/100000"}};
  const std::vector<qyr::bench::TRatio> growth = {
      {"scroll to the middle, 10^5 / 10^3", "BM_RepListScrollMiddle/100000", "BM_RepListScrollMiddle/1000"},
      {"page down, 10^5 / 10^3", "BM_RepListPageDown/100000", "BM_RepListPageDown/1000"},
      {"sort, 10^5 / 10^4", "BM_RepListSort/100000", "BM_RepListSort/10000"}};
  qyr::bench::PrintRatios(rep, "TReportListView / QTableView, wall-clock time (medians):", peer);
  qyr::bench::PrintRatios(rep, "TReportListView / QTableView, process CPU time (medians):", peer,
                          qyr::bench::TClock::Cpu);
  qyr::bench::PrintRatios(rep, "Growth of the report list (larger / smaller table), process CPU time:", growth,
                          qyr::bench::TClock::Cpu);
  benchmark::Shutdown();
  Views().clear();
  // A QStandardItemModel of 600 000 items that was sorted takes minutes to free (each item
  // looks up its index as it goes); the process ends here anyway.
  for (auto& p : Peers()) {
    p.second->view.setModel(nullptr);
    (void)p.second->model.release();
  }
  Peers().clear();
  return 0;
}
