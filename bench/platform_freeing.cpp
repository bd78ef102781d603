// Freeing many objects that share one other, in the orders programs free them (the first
// made first, the last made first, and an order of their own, taken at random): labels on
// one form (which owns them and holds them, and whose font they follow), the form with all
// of them, labels without owner or parent that share one popup menu, controls without owner
// or parent that each watch one font, components that asked one component to tell them
// when it goes, and data tables showing one matrix.  At 1 000, 10 000 and 100 000 objects
// each should grow linearly: the table prints the time per object at each size relative to
// the time per object at 1 000 (flat is 1), beside the floor: freeing as many small objects
// held in a hash set, in the same order (what the memory costs once the objects outgrow the
// caches).  The peer: as many plain Qt labels on one plain Qt widget, freed the same ways
// (what Qt itself costs for a parent of that many children).  Only the freeing is timed;
// the events Qt queued while the objects were made are handled first, as a program's event
// loop would have, but for one case that shows what it costs when they are not.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_main.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

namespace {

using namespace qyr;

enum TOrder { kFirstMadeFirst = 0, kLastMadeFirst = 1, kRandomOrder = 2 };
constexpr TOrder kOrders[] = {kFirstMadeFirst, kLastMadeFirst, kRandomOrder};

const char* OrderName(int Order) {
  return Order == kFirstMadeFirst  ? ", first made first"
         : Order == kLastMadeFirst ? ", last made first"
                                   : ", random order";
}

// The objects in the order they are freed (the random order the same at every run).
template <class T>
void PutInOrder(std::vector<T*>& Objects, int Order) {
  if (Order == kLastMadeFirst) std::reverse(Objects.begin(), Objects.end());
  if (Order == kRandomOrder) std::shuffle(Objects.begin(), Objects.end(), std::mt19937(12345));
}

template <class T>
void FreeAll(std::vector<T*>& Objects) {
  for (T* o : Objects) delete o;
  Objects.clear();
}

std::vector<TLabel*> LabelsOn(TForm* Form, int N) {
  std::vector<TLabel*> labels;
  labels.reserve(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    auto* l = new TLabel(Form);
    l->SetParent(Form);
    labels.push_back(l);
  }
  QCoreApplication::processEvents();
  return labels;
}

// The peer's labels: plain Qt labels, children of a plain Qt widget.
std::vector<QLabel*> LabelsOn(QWidget* Parent, int N) {
  std::vector<QLabel*> labels;
  labels.reserve(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) labels.push_back(new QLabel(Parent));
  QCoreApplication::processEvents();
  return labels;
}

// Labels on one parent made by MakeParent (a form, or the peer's plain widget), freed one by
// one in the order the benchmark's second argument gives, or with their parent.
template <class MakeParent>
void FreeLabelsOnOneParent(benchmark::State& state, const MakeParent& makeParent) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto parent = makeParent();
    auto labels = LabelsOn(parent.get(), n);
    PutInOrder(labels, static_cast<int>(state.range(1)));
    state.ResumeTiming();
    FreeAll(labels);
    state.PauseTiming();
    parent.reset();
    state.ResumeTiming();
  }
}

template <class MakeParent>
void FreeParentWithLabels(benchmark::State& state, const MakeParent& makeParent) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto parent = makeParent();
    LabelsOn(parent.get(), n);
    state.ResumeTiming();
    parent.reset();
  }
}

auto MakeForm() { return std::make_unique<TForm>(nullptr); }

void BM_FreeLabelsOnOneForm(benchmark::State& state) { FreeLabelsOnOneParent(state, MakeForm); }
void BM_FreeFormWithLabels(benchmark::State& state) { FreeParentWithLabels(state, MakeForm); }

void BM_FreeLabelsSharingOneMenu(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TPopupMenu menu(nullptr);
    std::vector<TLabel*> labels;
    labels.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      labels.push_back(new TLabel(nullptr));
      labels.back()->SetPopupMenu(&menu);
    }
    QCoreApplication::processEvents();
    PutInOrder(labels, static_cast<int>(state.range(1)));
    state.ResumeTiming();
    FreeAll(labels);
  }
}

// A control of a program's own that follows one font, watching it as the library's
// controls watch theirs (keyed by the control, unwatched as it goes).
class TFontWatcher : public TCustomControl {
 public:
  TFontWatcher(TFont* Shared) : TCustomControl(nullptr), FShared(Shared) {
    FShared->ChangeWatchers.Watch(this, [this](TObject*) { Invalidate(); });
  }
  ~TFontWatcher() override { FShared->ChangeWatchers.Unwatch(this); }

 private:
  TFont* FShared;
};

// Events Handled: whether the event loop ran between making and freeing, as it does in a
// program.  Until it has run, every new Qt widget has a polish request waiting in Qt's
// queue of posted events, and Qt takes the requests of each widget it frees out of that
// queue by walking all of it: freeing grows with the square of the widgets made since the
// loop last ran, for plain Qt widgets (the peer below) as for controls.
template <bool EventsHandled>
void BM_FreeControlsWatchingOneFont(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TFont font;
    std::vector<TFontWatcher*> controls;
    controls.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) controls.push_back(new TFontWatcher(&font));
    if (EventsHandled) QCoreApplication::processEvents();
    PutInOrder(controls, static_cast<int>(state.range(1)));
    state.ResumeTiming();
    FreeAll(controls);
  }
}

// The peer of the case before the event loop ran: as many plain Qt widgets without parent.
void BM_FreeQtWidgetsBeforeTheEventLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<QWidget*> widgets;
    widgets.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) widgets.push_back(new QWidget());
    PutInOrder(widgets, static_cast<int>(state.range(1)));
    state.ResumeTiming();
    FreeAll(widgets);
  }
}

void BM_FreeWatchersOfOneComponent(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TComponent shared(nullptr);
    std::vector<TComponent*> watchers;
    watchers.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      watchers.push_back(new TComponent(nullptr));
      shared.FreeNotification(watchers.back());
    }
    PutInOrder(watchers, static_cast<int>(state.range(1)));
    state.ResumeTiming();
    FreeAll(watchers);
  }
}

void BM_FreeTablesOnOneMatrix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TMatrix matrix(nullptr);
    matrix.Resize(2, 2);
    std::vector<TDataTable*> tables;
    tables.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      tables.push_back(new TDataTable(nullptr));
      tables.back()->AssignAnotherDataMatrix(&matrix);
    }
    PutInOrder(tables, static_cast<int>(state.range(1)));
    state.ResumeTiming();
    FreeAll(tables);
  }
}

// The peer of the two form cases: plain Qt labels, children of one plain Qt widget.
auto MakeWidget() { return std::make_unique<QWidget>(); }

void BM_FreeQtLabelsOnOneWidget(benchmark::State& state) { FreeLabelsOnOneParent(state, MakeWidget); }
void BM_FreeQtWidgetWithLabels(benchmark::State& state) { FreeParentWithLabels(state, MakeWidget); }

// The floor: small objects, each taken out of a hash set of them and freed.
void BM_FreeFromHashSet(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TObject*> objects;
    std::unordered_set<TObject*> set;
    objects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      objects.push_back(new TObject());
      set.insert(objects.back());
    }
    PutInOrder(objects, static_cast<int>(state.range(1)));
    state.ResumeTiming();
    for (TObject* o : objects) {
      set.erase(o);
      delete o;
    }
  }
}

constexpr int kSizes[] = {1000, 10000, 100000};

void SizesAndOrders(benchmark::internal::Benchmark* b) {
  for (int order : kOrders)
    for (int n : kSizes) b->Args({n, order});
}

void SmallSizes(benchmark::internal::Benchmark* b) {
  for (int order : kOrders)
    for (int n : {1000, 10000}) b->Args({n, order});
}

// The form frees its labels itself.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) b->Args({n, kFirstMadeFirst});
}

BENCHMARK(BM_FreeLabelsOnOneForm)->Apply(SizesAndOrders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeFormWithLabels)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeLabelsSharingOneMenu)->Apply(SizesAndOrders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeControlsWatchingOneFont<true>)->Apply(SizesAndOrders)->Iterations(1)->Unit(benchmark::kMillisecond);
// Before the event loop ran the freeing grows with the square (see above): up to 10 000.
BENCHMARK(BM_FreeControlsWatchingOneFont<false>)->Apply(SmallSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeQtWidgetsBeforeTheEventLoop)->Apply(SmallSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeWatchersOfOneComponent)->Apply(SizesAndOrders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTablesOnOneMatrix)->Apply(SizesAndOrders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeFromHashSet)->Apply(SizesAndOrders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeQtLabelsOnOneWidget)->Apply(SizesAndOrders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeQtWidgetWithLabels)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qyr::bench::Initialize(argc, argv, 3);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nTime per object relative to 1 000 objects (medians; flat growth is 1.00):\n");
  std::printf("  %-52s %10s %10s %10s\n", "", "1 000", "10 000", "100 000");
  const char* names[] = {"BM_FreeLabelsOnOneForm",
                         "BM_FreeFormWithLabels",
                         "BM_FreeLabelsSharingOneMenu",
                         "BM_FreeControlsWatchingOneFont<true>",
                         "BM_FreeControlsWatchingOneFont<false>",
                         "BM_FreeQtWidgetsBeforeTheEventLoop",
                         "BM_FreeWatchersOfOneComponent",
                         "BM_FreeTablesOnOneMatrix",
                         "BM_FreeFromHashSet",
                         "BM_FreeQtLabelsOnOneWidget",
                         "BM_FreeQtWidgetWithLabels"};
  for (const char* name : names)
    for (int order : kOrders) {
      auto key = [&](int n) { return std::string(name) + "/" + std::to_string(n) + "/" + std::to_string(order); };
      if (!rep.Has(key(kSizes[0])) || rep.Real(key(kSizes[0])) <= 0) continue;
      const double perBase = rep.Real(key(kSizes[0])) / kSizes[0];
      const std::string label = std::string(name) + ((std::string(name) == "BM_FreeFormWithLabels" ||
                                                      std::string(name) == "BM_FreeQtWidgetWithLabels")
                                                         ? ""
                                                         : OrderName(order));
      std::printf("  %-52s", label.c_str());
      for (int n : kSizes) {
        if (rep.Has(key(n)))
          std::printf(" %10.2f", rep.Real(key(n)) / n / perBase);
        else
          std::printf(" %10s", "-");
      }
      std::printf("\n");
    }
  // The forms against plain Qt widgets doing the same.
  std::printf("\nLibrary / plain Qt widgets (medians):\n");
  std::printf("  %-52s %10s %10s %10s\n", "", "1 000", "10 000", "100 000");
  const std::pair<const char*, const char*> pairs[] = {
      {"BM_FreeLabelsOnOneForm", "BM_FreeQtLabelsOnOneWidget"},
      {"BM_FreeFormWithLabels", "BM_FreeQtWidgetWithLabels"},
      {"BM_FreeControlsWatchingOneFont<false>", "BM_FreeQtWidgetsBeforeTheEventLoop"}};
  for (const auto& [lib, peer] : pairs)
    for (int order : kOrders) {
      auto key = [&](const char* name, int n) {
        return std::string(name) + "/" + std::to_string(n) + "/" + std::to_string(order);
      };
      if (!rep.Has(key(lib, kSizes[0])) || !rep.Has(key(peer, kSizes[0]))) continue;
      const std::string label =
          std::string(lib) + (std::string(lib) == "BM_FreeFormWithLabels" ? "" : OrderName(order));
      std::printf("  %-52s", label.c_str());
      for (int n : kSizes) {
        if (rep.Has(key(lib, n)) && rep.Has(key(peer, n)) && rep.Real(key(peer, n)) > 0)
          std::printf(" %10.2f", rep.Real(key(lib, n)) / rep.Real(key(peer, n)));
        else
          std::printf(" %10s", "-");
      }
      std::printf("\n");
    }
  std::fflush(stdout);
  benchmark::Shutdown();
}
