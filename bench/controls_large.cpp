// Controls holding large data, at 10^3 to 10^6 items: what one more item, or one action over
// all of them, costs as the data grows.  Each case is timed at every size it runs at; the
// table at the end prints the CPU time per item at each size and how it grows from one size
// to the next (flat is 1.00).
//
//   combo box: items added one at a time (outside BeginUpdate), and inserted at the front;
//     beside them the floors: a plain string list, and a plain QComboBox, doing the same
//   memo: lines added one at a time, beside a plain QPlainTextEdit appending lines
//   tree view: top-level nodes added one at a time; FullExpand and FullCollapse of a tree of
//     ten children a node; Clear of top-level nodes
//   chart: a repaint zoomed in on 100 of n text items, and zooming in and back out
//   thumbnails: n slides selected one after another (SetSelectedSlide), the first rows shown
//   folder tree: opening a folder of n subfolders, beside reading the folder alone (the file
//     system's part: listing it and looking into each subfolder for one of its own),
//     reading and sorting it as the tree does, sorting the names alone and making the nodes
//     alone
//   floor: n heap blocks of a tree node's size with a short text each, made and kept (what
//     fresh memory costs as it grows)
//
// The controls sit on a form shown off the screen; the events Qt queued while the data was
// made are handled before the timed part, as a program's event loop would have.  Sizes can be
// picked with a filter ending in the size (--benchmark_filter='BM_Combo.*/10000$').
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "bench/bench_main.h"
#include "chart/QYR_vexa.h"
#include "gui/QYR_FolderTree.h"
#include "gui/QYR_Thumbnails.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TreeView.h"

using namespace qyr;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<TForm> ShownForm() {
  auto f = std::make_unique<TForm>(nullptr);
  f->SetBounds(0, 0, 900, 700);
  f->Show();
  QApplication::processEvents();
  return f;
}

template <class T>
T* On(TForm* Form, int W, int H) {
  auto* c = new T(Form);
  c->SetParent(Form);
  c->SetBounds(10, 10, W, H);
  return c;
}

int N(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

std::string ItemText(int i) { return "item " + std::to_string(i); }

// Each run: Reset, untimed (the events Qt queued meanwhile handled, as a program's event
// loop would), then Work, timed.
template <class TReset, class TWork>
void EachRun(benchmark::State& state, const TReset& Reset, const TWork& Work) {
  for (auto _ : state) {
    state.PauseTiming();
    Reset();
    QApplication::processEvents();
    state.ResumeTiming();
    Work();
  }
}

// Each run: Reset, then Item(i) for every i below the size.
template <class TReset, class TItem>
void PerItem(benchmark::State& state, const TReset& Reset, const TItem& Item) {
  EachRun(state, Reset, [&] {
    for (int i = 0; i < N(state); ++i) Item(i);
  });
}

QString ItemQString(int i) { return QString::fromStdString(ItemText(i)); }

// ---------------------------------------------------------------- combo box and memo

// A shown QComboBox, editable as the library's default combo box is.
struct QtCombo {
  std::unique_ptr<TForm> form = ShownForm();
  QComboBox box{form->Widget()};
  QtCombo() {
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.show();
  }
};

void BM_StringListAdd(benchmark::State& state) {
  TStringList l;
  PerItem(
      state, [&] { l.Clear(); }, [&](int i) { l.Add(ItemText(i)); });
}

void BM_StringListInsertFirst(benchmark::State& state) {
  TStringList l;
  PerItem(
      state, [&] { l.Clear(); }, [&](int i) { l.Insert(0, ItemText(i)); });
}

void BM_QtComboAdd(benchmark::State& state) {
  QtCombo c;
  PerItem(
      state, [&] { c.box.clear(); }, [&](int i) { c.box.addItem(ItemQString(i)); });
}

void BM_QtComboInsertFirst(benchmark::State& state) {
  QtCombo c;
  PerItem(
      state, [&] { c.box.clear(); }, [&](int i) { c.box.insertItem(0, ItemQString(i)); });
}

void BM_QtPlainTextAppend(benchmark::State& state) {
  auto form = ShownForm();
  QPlainTextEdit e(form->Widget());
  e.show();
  PerItem(
      state, [&] { e.clear(); }, [&](int i) { e.appendPlainText(ItemQString(i)); });
}

void BM_ComboAdd(benchmark::State& state) {
  auto form = ShownForm();
  auto* c = On<TComboBox>(form.get(), 200, 24);
  PerItem(
      state, [&] { c->Items()->Clear(); }, [&](int i) { c->Items()->Add(ItemText(i)); });
}

void BM_ComboInsertFirst(benchmark::State& state) {
  auto form = ShownForm();
  auto* c = On<TComboBox>(form.get(), 200, 24);
  PerItem(
      state, [&] { c->Items()->Clear(); }, [&](int i) { c->Items()->Insert(0, ItemText(i)); });
}

void BM_MemoAdd(benchmark::State& state) {
  auto form = ShownForm();
  auto* m = On<TMemo>(form.get(), 300, 200);
  PerItem(
      state, [&] { m->Lines()->Clear(); }, [&](int i) { m->Lines()->Add(ItemText(i)); });
}

// ---------------------------------------------------------------- tree view

// n nodes, ten children a node, made breadth first.
void FillTree(TTreeView* T, int Count) {
  T->Items()->BeginUpdate();
  std::vector<TTreeNode*> nodes;
  nodes.reserve(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    TTreeNode* parent = i < 10 ? nullptr : nodes[static_cast<size_t>(i / 10 - 1)];
    nodes.push_back(T->Items()->AddChild(parent, ItemText(i)));
  }
  T->Items()->EndUpdate();
}

// A tree of n nodes on a shown form.
struct TreeOf {
  std::unique_ptr<TForm> form = ShownForm();
  TTreeView* t = On<TTreeView>(form.get(), 300, 400);
  explicit TreeOf(int Count) { FillTree(t, Count); }
};

void BM_TreeAdd(benchmark::State& state) {
  TreeOf tree(0);
  TTreeNodes* items = tree.t->Items();
  PerItem(
      state, [&] { items->Clear(); }, [&](int i) { items->Add(nullptr, ItemText(i)); });
}

void BM_TreeFullExpand(benchmark::State& state) {
  TreeOf tree(N(state));
  EachRun(
      state, [&] { tree.t->FullCollapse(); }, [&] { tree.t->FullExpand(); });
}

void BM_TreeFullCollapse(benchmark::State& state) {
  TreeOf tree(N(state));
  EachRun(
      state, [&] { tree.t->FullExpand(); }, [&] { tree.t->FullCollapse(); });
}

void BM_TreeClear(benchmark::State& state) {
  TreeOf tree(0);
  TTreeNodes* items = tree.t->Items();
  EachRun(
      state,
      [&] {
        items->BeginUpdate();
        for (int i = 0; i < N(state); ++i) items->Add(nullptr, ItemText(i));
        items->EndUpdate();
      },
      [&] { items->Clear(); });
}

// ---------------------------------------------------------------- chart text items

// n text items along x = 0 .. n - 1, zoomed in on 100 of them in the middle.
struct TextChart {
  std::unique_ptr<TForm> form = ShownForm();
  TVexa* v;
  int n;
  explicit TextChart(int Count) : n(Count) {
    v = On<TVexa>(form.get(), 800, 600);
    v->SetRange(1, 0, 0, n, 10);
    for (int i = 0; i < n; ++i) v->AddText(i, (i * 7) % 10 + 0.5, 0, std::to_string(i));
    QApplication::processEvents();
    v->Repaint();
  }
  void ZoomIn() { v->SetRange(1, n / 2.0, 0, n / 2.0 + 100, 10); }
  void ZoomOut() { v->SetRange(1, 0, 0, n, 10); }
};

int gChartPaints = 0;

void BM_ChartZoomedPaint(benchmark::State& state) {
  TextChart c(N(state));
  c.ZoomIn();
  for (auto _ : state) c.v->Repaint();
}

void BM_ChartZoomInAndOut(benchmark::State& state) {
  TextChart c(N(state));
  c.v->OnScalesRendered = [](TObject*, TCanvas*, int32_t, int32_t) { ++gChartPaints; };
  for (auto _ : state) {
    c.ZoomIn();
    c.ZoomOut();
  }
  c.v->OnScalesRendered = nullptr;
}

// ---------------------------------------------------------------- thumbnails

void BM_ThumbsSelect(benchmark::State& state) {
  auto form = ShownForm();
  auto* th = On<TThumbnails>(form.get(), 700, 560);
  th->SetSlideSelectMode(TSlideSelectMode::ssmMultiple);
  th->SetMax(N(state));
  th->OnImageRequest = [](TObject*, int32_t, TImageRequestProcessing& How, int32_t&, TBitmap*&) {
    How = TImageRequestProcessing::irpShowEmpty;
  };
  th->Repaint();
  PerItem(
      state, [&] { th->ResetAllSelections(); }, [&](int i) { th->SetSelectedSlide(i + 1, true); });
}

// ---------------------------------------------------------------- folder tree

// A folder of n empty subfolders, made once (and removed when the program ends).
std::string FolderBase() { return QDir::tempPath().toStdString() + "/qyr_bench_folders_" + std::to_string(getpid()); }

std::string FolderOf(int Count) {
  const std::string dir = FolderBase() + "/n" + std::to_string(Count);
  std::error_code ec;
  if (!fs::exists(dir + "/Folder0", ec)) {
    fs::create_directories(dir, ec);
    // Names in an order of their own, so that the sort has work to do.
    for (int i = 0; i < Count; ++i) {
      const int k = static_cast<int>((static_cast<int64_t>(i) * 7919) % Count);
      fs::create_directory(dir + "/" + (k % 2 ? "folder" : "Folder") + std::to_string(k), ec);
    }
  }
  return dir + "/";
}

struct FolderProbe : TFolderTree {
  using TFolderTree::LoadDirNamesAndSort;
  using TFolderTree::TFolderTree;
};

// The file system's part: the entries of the folder, and for each subfolder whether it has
// a subfolder of its own (as the tree asks to show an expand button).
void BM_FolderRead(benchmark::State& state) {
  const std::string dir = FolderOf(N(state));
  for (auto _ : state) {
    size_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      if (!it->is_directory(e2)) continue;
      std::error_code e3;
      for (fs::directory_iterator sub(it->path(), e3), send; !e3 && sub != send; sub.increment(e3)) break;
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
}

// The names sorted as the tree sorts them (stable, by the lower-cased name).
void BM_FolderSort(benchmark::State& state) {
  const auto names = FolderProbe::LoadDirNamesAndSort(FolderOf(N(state)));
  auto list = names;
  EachRun(
      state, [&] { list.assign(names.rbegin(), names.rend()); },
      [&] {
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return LowerCase(a.first) < LowerCase(b.first); });
      });
}

// The nodes of the folder's names made under a node, as opening it makes them.
void BM_FolderNodes(benchmark::State& state) {
  const auto names = FolderProbe::LoadDirNamesAndSort(FolderOf(N(state)));
  TreeOf tree(0);
  TTreeNodes* items = tree.t->Items();
  TTreeNode* node = nullptr;
  EachRun(
      state,
      [&] {
        items->Clear();
        node = items->Add(nullptr, "n");
        items->AddChild(node, TFolderTree::PlaceholderText);
      },
      [&] {
        items->BeginUpdate();
        node->DeleteChildren();
        for (const auto& [name, hasSub] : names) {
          TTreeNode* child = items->AddChild(node, name);
          if (hasSub) items->AddChild(child, TFolderTree::PlaceholderText);
        }
        items->EndUpdate();
        node->Expand(false);
      });
}

void BM_FolderReadAndSort(benchmark::State& state) {
  const std::string dir = FolderOf(N(state));
  for (auto _ : state) benchmark::DoNotOptimize(FolderProbe::LoadDirNamesAndSort(dir).size());
}

// Opening the folder's node in the tree: reading, sorting and making the nodes.
void BM_FolderOpen(benchmark::State& state) {
  const std::string dir = FolderOf(N(state));
  const std::string parent = dir.substr(0, dir.size() - 1 - std::to_string(N(state)).size() - 1);
  auto form = ShownForm();
  auto* t = On<FolderProbe>(form.get(), 300, 400);
  TTreeNode* node = nullptr;
  EachRun(
      state,
      [&] {
        t->SelectPath(parent);
        node = nullptr;
        for (int32_t i = 0; i < t->Selected()->Count() && !node; ++i)
          if (t->Selected()->Item(i)->Text() == "n" + std::to_string(N(state))) node = t->Selected()->Item(i);
      },
      [&] { node->Expand(false); });
  if (!node || node->Count() != N(state)) state.SkipWithError("the folder's nodes are missing");
}

// ---------------------------------------------------------------- the floor of memory

struct TBlock {
  std::string Text;
  void* Links[16];
};

void BM_FloorHeapBlocks(benchmark::State& state) {
  std::vector<std::unique_ptr<TBlock>> blocks;
  PerItem(
      state,
      [&] {
        blocks.clear();
        blocks.shrink_to_fit();
      },
      [&](int i) {
        blocks.push_back(std::make_unique<TBlock>());
        blocks.back()->Text = ItemText(i);
      });
}

// ---------------------------------------------------------------- sizes and the table

constexpr int kSizes[] = {1000, 10000, 100000, 1000000};

void UpTo(benchmark::internal::Benchmark* b, int Largest) {
  for (int n : kSizes)
    if (n <= Largest) b->Arg(n);
}

#define QYR_LARGE(Name, Largest)                                           \
  BENCHMARK(Name)                                                          \
      ->Apply([](benchmark::internal::Benchmark* b) { UpTo(b, Largest); }) \
      ->Iterations(1)                                                      \
      ->Unit(benchmark::kMillisecond)

QYR_LARGE(BM_ComboAdd, 1000000);
QYR_LARGE(BM_StringListAdd, 1000000);
QYR_LARGE(BM_QtComboAdd, 1000000);
QYR_LARGE(BM_ComboInsertFirst, 100000);
QYR_LARGE(BM_StringListInsertFirst, 100000);
QYR_LARGE(BM_QtComboInsertFirst, 100000);
QYR_LARGE(BM_MemoAdd, 100000);
QYR_LARGE(BM_QtPlainTextAppend, 100000);
QYR_LARGE(BM_TreeAdd, 1000000);
QYR_LARGE(BM_TreeFullExpand, 1000000);
QYR_LARGE(BM_TreeFullCollapse, 1000000);
QYR_LARGE(BM_TreeClear, 1000000);
QYR_LARGE(BM_ChartZoomedPaint, 1000000);
QYR_LARGE(BM_ChartZoomInAndOut, 100000);
QYR_LARGE(BM_ThumbsSelect, 1000000);
QYR_LARGE(BM_FolderRead, 100000);
QYR_LARGE(BM_FolderReadAndSort, 100000);
QYR_LARGE(BM_FolderSort, 100000);
QYR_LARGE(BM_FolderNodes, 100000);
QYR_LARGE(BM_FolderOpen, 100000);
QYR_LARGE(BM_FloorHeapBlocks, 1000000);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv, 3);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nCPU time per item (medians), and its growth from each size to the next (flat is 1.00):\n");
  std::printf("  %-24s %9s %9s %9s %9s   %8s %8s %8s\n", "us per item", "1 000", "10 000", "100 000", "10^6",
              "10^4/10^3", "10^5/10^4", "10^6/10^5");
  const char* names[] = {"BM_ComboAdd",
                         "BM_StringListAdd",
                         "BM_QtComboAdd",
                         "BM_ComboInsertFirst",
                         "BM_StringListInsertFirst",
                         "BM_QtComboInsertFirst",
                         "BM_MemoAdd",
                         "BM_QtPlainTextAppend",
                         "BM_TreeAdd",
                         "BM_TreeFullExpand",
                         "BM_TreeFullCollapse",
                         "BM_TreeClear",
                         "BM_ChartZoomedPaint",
                         "BM_ChartZoomInAndOut",
                         "BM_ThumbsSelect",
                         "BM_FolderRead",
                         "BM_FolderReadAndSort",
                         "BM_FolderSort",
                         "BM_FolderNodes",
                         "BM_FolderOpen",
                         "BM_FloorHeapBlocks"};
  for (const char* name : names) {
    auto per = [&](int n) {
      const std::string key = std::string(name) + "/" + std::to_string(n);
      return rep.Has(key) ? rep.Cpu(key) * 1e3 / n : -1.0;
    };
    bool any = false;
    for (int n : kSizes) any = any || per(n) > 0;
    if (!any) continue;
    std::printf("  %-24s", name + 3);
    for (int n : kSizes) {
      if (per(n) > 0)
        std::printf(" %9.3g", per(n));
      else
        std::printf(" %9s", "-");
    }
    std::printf("  ");
    for (size_t k = 1; k < std::size(kSizes); ++k) {
      if (per(kSizes[k]) > 0 && per(kSizes[k - 1]) > 0)
        std::printf(" %8.2f", per(kSizes[k]) / per(kSizes[k - 1]));
      else
        std::printf(" %8s", "-");
    }
    std::printf("\n");
  }
  if (gChartPaints > 0) std::printf("  (the chart paints as it zooms: %d paints counted)\n", gChartPaints);
  std::fflush(stdout);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(FolderBase(), ec);
  return 0;
}
