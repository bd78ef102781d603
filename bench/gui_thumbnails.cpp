// The thumbnail strip against a QListView in icon mode showing the same 200 JPEG pictures
// (1600 x 1200, made once by this program).  Both hosts decode a picture when it is first
// asked for, at slide size (QImageReader::setScaledSize), and keep it.  Work: the first
// paint (every visible picture decoded), scrolling one row (one row decoded) and a warm
// repaint; both render offscreen into an image of the same size.  Medians of interleaved
// repetitions, wall and process CPU time; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>

#include <memory>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "gui/QYR_Thumbnails.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

constexpr int kCount = 200, kSlide = 120, kW = 700, kH = 560;

// The pictures, made once into a folder under the temporary directory.
const std::vector<QString>& Files() {
  static std::vector<QString> files = [] {
    const QString dir = QDir::tempPath() + "/qyr_bench_thumbnails";
    QDir().mkpath(dir);
    std::vector<QString> f;
    QImage img(1600, 1200, QImage::Format_RGB32);
    for (int i = 0; i < kCount; ++i) {
      const QString name = dir + QString("/slide%1.jpg").arg(i + 1, 3, 10, QChar('0'));
      f.push_back(name);
      if (QImageReader(name).size() == QSize(1600, 1200)) continue;
      for (int y = 0; y < 1200; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < 1600; ++x)
          row[x] = qRgb((x * 255 / 1600 + i * 37) & 255, (y * 255 / 1200 + i * 11) & 255, ((x ^ y) >> 3) & 255);
      }
      img.save(name, "JPEG", 85);
    }
    return f;
  }();
  return files;
}

// Decodes a picture at slide size, keeping its aspect.
QImage Decode(int index) {
  QImageReader r(Files()[index]);
  const QSize full = r.size();
  r.setScaledSize(full.scaled(kSlide, kSlide, Qt::KeepAspectRatio));
  return r.read();
}

// ---------------------------------------------------------------- the control

struct ThumbHost {
  std::map<int, std::unique_ptr<TBitmap>> cache;
  int requests = 0;
  void Request(int32_t id, TImageRequestProcessing& how, TBitmap*& buf) {
    ++requests;
    auto it = cache.find(id);
    if (it == cache.end()) {
      auto b = std::make_unique<TBitmap>();
      b->SetImage(Decode(id - 1));
      it = cache.emplace(id, std::move(b)).first;
    }
    buf = it->second.get();
    how = TImageRequestProcessing::irpShowSlide;
  }
};

struct ThumbSetup {
  TForm* form = nullptr;
  TThumbnails* th = nullptr;
  ThumbHost host;
  ThumbSetup() {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, kW, kH);
    th = new TThumbnails(form);
    th->SetParent(form);
    th->SetBounds(0, 0, kW, kH);
    th->SetMax(kCount);
    th->OnImageRequest = [this](TObject*, int32_t id, TImageRequestProcessing& how, int32_t&, TBitmap*& buf) {
      host.Request(id, how, buf);
    };
    form->Show();
    QApplication::processEvents();
    th->Repaint();
  }
  ~ThumbSetup() { delete form; }
};

// The setups live until main() ends them, before the application object goes.
std::unique_ptr<struct ThumbSetup>& ThumbsPtr() {
  static std::unique_ptr<ThumbSetup> s;
  return s;
}
ThumbSetup& Thumbs() {
  if (!ThumbsPtr()) ThumbsPtr() = std::make_unique<ThumbSetup>();
  return *ThumbsPtr();
}

// ---------------------------------------------------------------- the peer

class SlideModel : public QAbstractListModel {
 public:
  mutable std::map<int, QPixmap> cache;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kCount; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DecorationRole) return {};
    auto it = cache.find(index.row());
    if (it == cache.end()) it = cache.emplace(index.row(), QPixmap::fromImage(Decode(index.row()))).first;
    return it->second;
  }
  void Clear() { cache.clear(); }
};

struct PeerSetup {
  SlideModel model;
  QListView view;
  QImage target{kW, kH, QImage::Format_RGB32};
  PeerSetup() {
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    view.setMovement(QListView::Static);
    view.setResizeMode(QListView::Adjust);
    view.setIconSize(QSize(kSlide, kSlide));
    view.setGridSize(QSize(136, 136));
    view.setModel(&model);
    view.resize(kW, kH);
    view.show();
    QApplication::processEvents();
    Render();
  }
  void Render() { view.render(&target); }
};

std::unique_ptr<struct PeerSetup>& PeerPtr() {
  static std::unique_ptr<PeerSetup> s;
  return s;
}
PeerSetup& Peer() {
  if (!PeerPtr()) PeerPtr() = std::make_unique<PeerSetup>();
  return *PeerPtr();
}

void BM_ThumbnailsFirstPaint(benchmark::State& state) {
  auto& s = Thumbs();
  for (auto _ : state) {
    state.PauseTiming();
    s.host.cache.clear();
    s.th->SetFirstThumbIdx(1);
    s.host.requests = 0;
    state.ResumeTiming();
    s.th->Repaint();
  }
  state.counters["requests"] = s.host.requests;
}

void BM_ListViewFirstPaint(benchmark::State& state) {
  auto& p = Peer();
  for (auto _ : state) {
    state.PauseTiming();
    p.model.Clear();
    p.view.verticalScrollBar()->setValue(0);
    state.ResumeTiming();
    p.Render();
  }
}

void BM_ThumbnailsScrollRow(benchmark::State& state) {
  auto& s = Thumbs();
  for (auto _ : state) {
    state.PauseTiming();
    s.host.cache.clear();
    s.th->SetFirstThumbIdx(1);  // paints the top rows: they are cached, the next row is not
    const int n = s.th->NumSlidesHoriz();
    state.ResumeTiming();
    s.th->SetFirstThumbIdx(1 + n);  // scrolls one row and paints
  }
}

void BM_ListViewScrollRow(benchmark::State& state) {
  auto& p = Peer();
  for (auto _ : state) {
    state.PauseTiming();
    p.model.Clear();
    p.view.verticalScrollBar()->setValue(0);
    p.Render();
    state.ResumeTiming();
    p.view.verticalScrollBar()->setValue(136);
    p.Render();
  }
}

void BM_ThumbnailsWarm(benchmark::State& state) {
  auto& s = Thumbs();
  s.th->SetFirstThumbIdx(1);
  for (auto _ : state) s.th->Repaint();
}

void BM_ListViewWarm(benchmark::State& state) {
  auto& p = Peer();
  p.view.verticalScrollBar()->setValue(0);
  p.Render();
  for (auto _ : state) p.Render();
}

}  // namespace

BENCHMARK(BM_ThumbnailsFirstPaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ListViewFirstPaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ThumbnailsScrollRow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ListViewScrollRow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ThumbnailsWarm)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ListViewWarm)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  Files();
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // The slides a first paint asked for, against those on screen.
  auto& s = Thumbs();
  s.th->SetFirstThumbIdx(1);
  s.host.requests = 0;
  s.th->Repaint();
  const int cell = 136, perRow = s.th->NumSlidesHoriz();
  const int rowsOnScreen = (kH - 10 - 12 + cell - 1) / cell;
  std::printf("\nSlides requested by one paint: %d (rows started on screen x slides per row: %d)\n", s.host.requests,
              rowsOnScreen * perRow);
  const std::initializer_list<qyr::bench::TRatio> rows = {
      {"first paint", "BM_ThumbnailsFirstPaint", "BM_ListViewFirstPaint"},
      {"scroll one row", "BM_ThumbnailsScrollRow", "BM_ListViewScrollRow"},
      {"warm repaint", "BM_ThumbnailsWarm", "BM_ListViewWarm"}};
  qyr::bench::PrintRatios(rep, "TThumbnails / QListView, wall-clock time (medians):", rows);
  qyr::bench::PrintRatios(rep, "TThumbnails / QListView, process CPU time (medians):", rows, qyr::bench::TClock::Cpu);
  benchmark::Shutdown();
  ThumbsPtr().reset();
  PeerPtr().reset();
  return 0;
}
