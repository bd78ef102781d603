// Painting of the map control, on a generated 6000 x 6000 map with detail shown in a
// 1000 x 700 control:
//  - repaint after a pan at magnification 1 and 4 (AntiAlias on and off), at 0.7 (above
//    CacheMagLimit: about 1430 x 1000 source pixels) and at 0.5 (copied from the cache),
//    each against QPainter::drawImage of the same scaled region between RGB32 images;
//  - the cache build at 0.5 against QImage::scaled of the whole image;
//  - 50000 landmarks (30000 in view, threshold 20000) against one QPainter drawing the
//    same symbol lines over the same image floor;
//  - loading the map from JPEG and BMP files against QImageReader::read;
//  - memory: peak resident bytes per map pixel while loading and resident bytes after;
//  - the repaint at magnification 1 and the paint of the landmarks on screens of 1.5, 2
//    and 3 pixels per unit, against the same at 1;
//  - a pan step and a drag step of a map with 10^4 landmarks of varied symbols at 1, 1.25,
//    1.5 and 2 pixels per unit: the view as it draws, beside its symbols' stamps kept for
//    one paint only, its symbols drawn figure by figure, and the view as it was at 6b78138
//    (built from that commit's sources, bench/peers/former_geomap.h); then the pictures of
//    each path compared.
// Repetitions are interleaved; the medians of the process's CPU time (all threads, since
// Qt may scale on several) are compared at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/peers/former_geomap.h"
#include "bench/pixel_ratios.h"
#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_geomap_symbolstamps.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

constexpr int kMap = 6000, kW = 1000, kH = 700;

std::string TempName(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Resident and peak resident memory of the process in bytes.
int64_t StatusBytes(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key)) * 1024;
  return -1;
}

// The map picture: a colour gradient, a fine grid of roads and speckles (detail in every
// region, so that scaling has work to do).
QImage& MapImage() {
  static QImage img = [] {
    QImage im(kMap, kMap, QImage::Format_RGB32);
    uint32_t s = 1;
    for (int y = 0; y < kMap; ++y) {
      auto* row = reinterpret_cast<QRgb*>(im.scanLine(y));
      for (int x = 0; x < kMap; ++x) {
        s = s * 1664525u + 1013904223u;
        int r = (x * 255) / kMap, g = (y * 255) / kMap, b = 128 + static_cast<int>((s >> 28) & 7) * 8;
        if (x % 37 == 0 || y % 41 == 0) r = g = b = 40;
        row[x] = qRgb(r, g, b);
      }
    }
    return im;
  }();
  return img;
}

TBitmap& MapBitmap() {
  static TBitmap* b = [] {
    auto* bmp = new TBitmap();
    bmp->SetImage(MapImage());
    bmp->SetPixelFormat(TPixelFormat::pf24bit);
    return bmp;
  }();
  return *b;
}

struct TView {
  TForm* Form = nullptr;
  TGeoMap* Map = nullptr;
};

// The control on the screen of pixel ratio Ratio.
TView& View(double Ratio = 1.0) {
  static std::map<int, TView> views;
  TView& v = views[qyr::bench::RatioArg(Ratio)];
  if (!v.Map) {
    TView& t = v;
    t.Form = new TForm(nullptr);
    t.Form->SetBounds(qyr::bench::ScreenLeft(Ratio), 0, kW + 20, kH + 20);
    t.Map = new TGeoMap(t.Form);
    t.Map->SetParent(t.Form);
    t.Map->SetBounds(0, 0, kW, kH);
    t.Form->Show();
    t.Map->SetMapBitMap(&MapBitmap());
  }
  return v;
}

// Repaints after panning by a few pixels each time, at magnification Mag.
void RepaintBench(benchmark::State& st, double Mag, bool AA, double Ratio = 1.0) {
  TGeoMap* m = View(Ratio).Map;
  m->SetSuppressPaint(true);
  m->SetMagnification(Mag);
  m->SetAntiAlias(AA);
  m->SetTopLeft(TPoint{1000, 1000});
  m->SetSuppressPaint(false);
  int i = 0;
  for (auto _ : st) {
    ++i;
    m->SetTopLeft(TPoint{1000 + (i % 50) * 3, 1000 + (i % 30) * 2});
  }
}

// The floor: the same source region drawn scaled into a 1000 x 700 RGB32 image.
void DrawImageFloor(benchmark::State& st, double Mag, bool Smooth, const QImage& Src, double Scale) {
  QImage dst(kW, kH, QImage::Format_RGB32);
  dst.fill(0);  // its pages in place before the timing, as the control's picture is
  int i = 0;
  for (auto _ : st) {
    ++i;
    const double x0 = (1000 + (i % 50) * 3) * Scale, y0 = (1000 + (i % 30) * 2) * Scale;
    QPainter p(&dst);
    p.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
    p.drawImage(QRectF(0, 0, kW, kH), Src, QRectF(x0, y0, kW / Mag * Scale, kH / Mag * Scale));
  }
  benchmark::DoNotOptimize(dst.bits());
}

void BM_Repaint1_AA(benchmark::State& st) { RepaintBench(st, 1.0, true); }
void BM_Repaint1_noAA(benchmark::State& st) { RepaintBench(st, 1.0, false); }
void BM_Repaint4_AA(benchmark::State& st) { RepaintBench(st, 4.0, true); }
void BM_Repaint4_noAA(benchmark::State& st) { RepaintBench(st, 4.0, false); }
void BM_Repaint07_AA(benchmark::State& st) { RepaintBench(st, 0.7, true); }
void BM_Repaint05_cache(benchmark::State& st) { RepaintBench(st, 0.5, true); }
void BM_RatioRepaint1_AA(benchmark::State& st) { RepaintBench(st, 1.0, true, qyr::bench::ArgRatio(st.range(0))); }
void BM_RatioRepaint1_noAA(benchmark::State& st) { RepaintBench(st, 1.0, false, qyr::bench::ArgRatio(st.range(0))); }
void BM_Floor1_smooth(benchmark::State& st) { DrawImageFloor(st, 1.0, true, MapImage(), 1.0); }
void BM_Floor1_fast(benchmark::State& st) { DrawImageFloor(st, 1.0, false, MapImage(), 1.0); }
void BM_Floor4_smooth(benchmark::State& st) { DrawImageFloor(st, 4.0, true, MapImage(), 1.0); }
void BM_Floor4_fast(benchmark::State& st) { DrawImageFloor(st, 4.0, false, MapImage(), 1.0); }
void BM_Floor07_smooth(benchmark::State& st) { DrawImageFloor(st, 0.7, true, MapImage(), 1.0); }
void BM_Floor05_cache(benchmark::State& st) {
  static const QImage half = MapImage().scaled(kMap / 2, kMap / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  DrawImageFloor(st, 1.0, false, half, 0.5);
}

void BM_CacheBuild(benchmark::State& st) {
  TGeoMap* m = View().Map;
  m->SetSuppressPaint(true);
  m->SetAntiAlias(true);
  m->SetTopLeft(TPoint{0, 0});
  int i = 0;
  for (auto _ : st) {
    ++i;
    // Another magnification each time: the cache is built anew (3000 x 3000 either way).
    m->SetMagnification(i % 2 ? 0.5 : 0.50001);
    m->SetSuppressPaint(false);
    m->SetSuppressPaint(true);
  }
  m->SetSuppressPaint(false);
}

void BM_CacheFloor(benchmark::State& st) {
  for (auto _ : st) {
    QImage s = MapImage().scaled(kMap / 2, kMap / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(s.bits());
  }
}

// ---------------------------------------------------------------- landmarks

struct TLandmarkSet {
  TForm* Form = nullptr;
  TGeoMap* Map = nullptr;
  std::vector<QPoint> Drawn;  // the centres the control draws (one thinned paint)
};

// The landmarks in a control on the screen of pixel ratio Ratio.
TLandmarkSet& Landmarks(double Ratio = 1.0) {
  static std::map<int, TLandmarkSet> sets;
  TLandmarkSet& s = sets[qyr::bench::RatioArg(Ratio)];
  if (!s.Map) {
    TLandmarkSet& t = s;
    t.Form = new TForm(nullptr);
    t.Form->SetBounds(qyr::bench::ScreenLeft(Ratio), 0, kW + 20, kH + 20);
    t.Map = new TGeoMap(t.Form);
    t.Map->SetParent(t.Form);
    t.Map->SetBounds(0, 0, kW, kH);
    t.Form->Show();
    t.Map->SetSuppressPaint(true);
    t.Map->SetMapBitMap(&MapBitmap());
    // 6000 x 6000 pixels over 40..46 N, 10..16 E: a degree is 1000 pixels.
    t.Map->CreateEmptyMapInMemory(40, 10, 46, 16, 1, 1, kMap, kMap, false, nullptr);
    t.Map->SetMapBitMap(&MapBitmap());
    t.Map->SetTopLeft(TPoint{2000, 2000});
    uint64_t r = 5;
    auto uni = [&r](double lo, double hi) {
      r = r * 6364136223846793005ull + 1442695040888963407ull;
      return lo + (hi - lo) * static_cast<double>(r >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 50000; ++i) {
      // 30000 in the view (map pixels 2000..3000 x 2000..2700), the rest anywhere.
      if (i < 30000)
        t.Map->AddLandMark(46 - uni(2.0, 2.7), 10 + uni(2.0, 3.0), 0);
      else
        t.Map->AddLandMark(uni(40, 46), uni(10, 16), 0);
    }
    t.Map->SetLMRandomDisplayThreshold(20000);
    t.Map->OnDrawLandmark = [&t](TObject*, bool&, TCanvas*, TPoint P, const TLandMark&) {
      if (P.X > 0 && P.X < kW && P.Y > 0 && P.Y < kH) t.Drawn.emplace_back(P.X, P.Y);
    };
    t.Map->SetSuppressPaint(false);
    t.Map->OnDrawLandmark = nullptr;
  }
  return s;
}

void LandmarksBench(benchmark::State& st, double Ratio) {
  TGeoMap* m = Landmarks(Ratio).Map;
  int i = 0;
  for (auto _ : st) {
    ++i;
    m->SetTopLeft(TPoint{2000 + (i % 2), 2000});
  }
  st.counters["drawn"] = static_cast<double>(Landmarks(Ratio).Drawn.size());
}
void BM_Landmarks(benchmark::State& st) { LandmarksBench(st, 1.0); }
void BM_RatioLandmarks(benchmark::State& st) { LandmarksBench(st, qyr::bench::ArgRatio(st.range(0))); }

// The same image, then the lines of the default symbol (a cross of size 7 on a 3 x 3
// halo) at every centre drawn, with one painter.
void BM_LandmarksFloor(benchmark::State& st) {
  const std::vector<QPoint>& pts = Landmarks().Drawn;
  QImage dst(kW, kH, QImage::Format_RGB32);
  dst.fill(0);
  const int S = 7;
  for (auto _ : st) {
    QPainter p(&dst);
    p.drawImage(QRectF(0, 0, kW, kH), MapImage(), QRectF(2000, 2000, kW, kH));
    p.setPen(QColor(255, 255, 255));
    for (const QPoint& c : pts) {
      const int x = c.x(), y = c.y();
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          p.drawLine(x + S + dx, y + dy - S, x - S + dx - 1, y + dy + S + 1);
          p.drawLine(x - S + dx, y + dy - S, x + S + dx + 1, y + dy + S + 1);
        }
      p.setPen(QColor(0, 0, 255));
      p.drawLine(x - S, y - S, x + S + 1, y + S + 1);
      p.drawLine(x - S, y + S, x + S + 1, y - S - 1);
      p.setPen(QColor(255, 255, 255));
    }
  }
  benchmark::DoNotOptimize(dst.bits());
}

// ---------------------------------------------------------------- pan steps with 10^4 landmarks

// A pan step of a map with 10^4 landmarks in view, of every symbol kind in colours of its
// kind, the triangles and arrows in varied directions (whole degrees), at pixel ratios 1,
// 1.25, 1.5 and 2.  Each step moves the view by one unit and back, as a drag of the map
// does.  Paths: the view as it draws (its symbols' stamps kept from paint to paint),
// stamps kept for one paint (the view before they were kept), every symbol figure by
// figure, and the view as it was at 6b78138 (bench/peers/former_geomap.h) when the build
// has it.  Each (ratio, path) has a control of its own; the path's way is set before its
// steps, and a few steps untimed come first.

constexpr int kPanLandmarks = 10000;
const double kPanRatios[] = {1.0, 1.25, 1.5, 2.0};
enum TPanPath : int { ppKept, ppOnePaint, ppFigures, ppFormer };
// The views of the drags are others than those of the pan steps.
constexpr int kDragViews = 10;

const std::vector<qyr::bench::former::TLandmarkSpec>& PanLandmarks() {
  static const std::vector<qyr::bench::former::TLandmarkSpec> v = [] {
    std::vector<qyr::bench::former::TLandmarkSpec> l;
    const TColor fg[] = {clRed, clBlue, clBlack, clNavy, clMaroon, clGreen, clPurple, clTeal, clWhite};
    const TColor bg[] = {clYellow, clWhite, clAqua, clSilver, clLime, clWhite, clYellow, clFuchsia, clBlack};
    uint64_t r = 11;
    auto uni = [&r](double lo, double hi) {
      r = r * 6364136223846793005ull + 1442695040888963407ull;
      return lo + (hi - lo) * static_cast<double>(r >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < kPanLandmarks; ++i) {
      const int k = i % 9;  // lmPlus .. lmCross
      qyr::bench::former::TLandmarkSpec s;
      // Map pixels 2000..3000 x 2000..2700, the view at its place: a degree is 1000 pixels.
      s.Lat = 46 - uni(2.01, 2.69);
      s.Long = 10 + uni(2.01, 2.99);
      s.Element = k;
      s.FG = static_cast<uint32_t>(fg[k]);
      s.BG = static_cast<uint32_t>(bg[k]);
      s.Size = 6;
      s.Direction = static_cast<int32_t>(uni(0, 360));
      s.Length = 14;
      s.Transparent = k % 4 == 3;
      l.push_back(s);
    }
    return l;
  }();
  return v;
}

struct TPanView {
  TForm* Form = nullptr;
  TGeoMap* Map = nullptr;
  qyr::bench::former::TFormerMapView* Former = nullptr;
};

TPanView& PanView(double Ratio, int Path) {
  static std::map<std::pair<int, int>, TPanView> views;
  TPanView& v = views[{qyr::bench::RatioArg(Ratio), Path}];
  if (v.Map || v.Former) return v;
#ifdef QYR_HAVE_FORMER_GEOMAP
  if (Path % kDragViews == ppFormer) {
    v.Former = qyr::bench::former::ShowMapView(qyr::bench::ScreenLeft(Ratio), kW, kH, MapImage(), 40, 10, 46, 16,
                                               PanLandmarks(), 2000, 2000);
    return v;
  }
#endif
  v.Form = new TForm(nullptr);
  v.Form->SetBounds(qyr::bench::ScreenLeft(Ratio), 0, kW + 20, kH + 20);
  v.Map = new TGeoMap(v.Form);
  v.Map->SetParent(v.Form);
  v.Map->SetBounds(0, 0, kW, kH);
  v.Form->Show();
  v.Map->SetSuppressPaint(true);
  v.Map->CreateEmptyMapInMemory(40, 10, 46, 16, 1, 1, kMap, kMap, false, nullptr);
  v.Map->SetMapBitMap(&MapBitmap());
  v.Map->SetTopLeft(TPoint{2000, 2000});
  for (const auto& s : PanLandmarks())
    v.Map->AddLandMark(s.Lat, s.Long, 0, static_cast<TLandMarkElement>(s.Element), 0, "", 0, 0,
                       static_cast<TColor>(s.FG), static_cast<TColor>(s.BG), s.Size, s.Transparent, s.Direction,
                       s.Length);
  v.Map->SetSuppressPaint(false);
  return v;
}

void PanTo(TPanView& V, TPoint P) {
#ifdef QYR_HAVE_FORMER_GEOMAP
  if (V.Former) return qyr::bench::former::PanTo(V.Former, P.X, P.Y);
#endif
  V.Map->SetTopLeft(P);
}

void BM_LandmarkPan(benchmark::State& st) {
  const double ratio = qyr::bench::ArgRatio(st.range(0));
  const int path = static_cast<int>(st.range(1));
#ifndef QYR_HAVE_FORMER_GEOMAP
  if (path == ppFormer) return st.SkipWithError("built without the view of 6b78138");
#endif
  using qyr::detail::TSymbolStamping;
  qyr::detail::SetSymbolStamping(path == ppOnePaint  ? TSymbolStamping::ssOnePaint
                                 : path == ppFigures ? TSymbolStamping::ssFigures
                                                     : TSymbolStamping::ssKept);
  TPanView& v = PanView(ratio, path);
  int i = 0;
  for (; i < 4; ++i) PanTo(v, TPoint{2000 + (i % 2), 2000});
  for (auto _ : st) {
    ++i;
    PanTo(v, TPoint{2000 + (i % 2), 2000});
  }
  qyr::detail::SetSymbolStamping(TSymbolStamping::ssKept);
}

// A drag over eight steps of three units across and two down, then back to its start: the
// symbols come at every phase of a pixel, more stamps than are kept at 1.25.
void BM_LandmarkDrag(benchmark::State& st) {
  const double ratio = qyr::bench::ArgRatio(st.range(0));
  const int path = static_cast<int>(st.range(1));
#ifndef QYR_HAVE_FORMER_GEOMAP
  if (path == ppFormer) return st.SkipWithError("built without the view of 6b78138");
#endif
  using qyr::detail::TSymbolStamping;
  qyr::detail::SetSymbolStamping(path == ppFigures ? TSymbolStamping::ssFigures : TSymbolStamping::ssKept);
  TPanView& v = PanView(ratio, path + kDragViews);
  int i = 0;
  for (; i < 8; ++i) PanTo(v, TPoint{2000 + 3 * (i % 8), 2000 + 2 * (i % 8)});
  for (auto _ : st) {
    ++i;
    PanTo(v, TPoint{2000 + 3 * (i % 8), 2000 + 2 * (i % 8)});
  }
  qyr::detail::SetSymbolStamping(TSymbolStamping::ssKept);
}

// The pictures of the pan step's views at one place, each path's against the kept stamps'
// (those that ran): the number of pixels that differ.
void CheckPanPictures() {
  using qyr::detail::TSymbolStamping;
  std::printf("\nPictures of the pan step against those of the kept stamps (differing pixels):\n");
  for (double r : kPanRatios) {
    auto picture = [r](int Path) -> QImage {
      TPanView& v = PanView(r, Path);
      qyr::detail::SetSymbolStamping(Path == ppOnePaint  ? TSymbolStamping::ssOnePaint
                                     : Path == ppFigures ? TSymbolStamping::ssFigures
                                                         : TSymbolStamping::ssKept);
      for (int i = 0; i < 3; ++i) PanTo(v, TPoint{2000 + (i % 2), 2000});
      qyr::detail::SetSymbolStamping(TSymbolStamping::ssKept);
#ifdef QYR_HAVE_FORMER_GEOMAP
      if (v.Former) return qyr::bench::former::Picture(v.Former).convertToFormat(QImage::Format_RGB32);
#endif
      return v.Map->BackingImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage kept = picture(ppKept);
    std::printf("  %5.2f", r);
    for (int p : {ppOnePaint, ppFigures, ppFormer}) {
#ifndef QYR_HAVE_FORMER_GEOMAP
      if (p == ppFormer) continue;
#endif
      const QImage other = picture(p);
      long n = other.size() == kept.size() ? 0 : -1;
      for (int y = 0; n >= 0 && y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) n += kept.pixel(x, y) != other.pixel(x, y);
      std::printf("   %s %ld", p == ppOnePaint ? "one paint" : p == ppFigures ? "figures" : "6b78138", n);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

void PanArgs(benchmark::internal::Benchmark* B) {
  for (double r : kPanRatios)
    for (int p : {ppKept, ppOnePaint, ppFigures, ppFormer}) {
#ifndef QYR_HAVE_FORMER_GEOMAP
      if (p == ppFormer) continue;
#endif
      B->Args({qyr::bench::RatioArg(r), p});
    }
}

void DragArgs(benchmark::internal::Benchmark* B) {
  for (double r : kPanRatios)
    for (int p : {ppKept, ppFigures, ppFormer}) {
#ifndef QYR_HAVE_FORMER_GEOMAP
      if (p == ppFormer) continue;
#endif
      B->Args({qyr::bench::RatioArg(r), p});
    }
}

// The medians of the pan steps side by side, with the kept stamps' time against each
// other path's and against its own at ratio 1.
void PrintPanSteps(const qyr::bench::TMedianReporter& R) {
  for (const char* bench : {"BM_LandmarkPan", "BM_LandmarkDrag"}) {
    auto time = [&R, bench](double Ratio, int Path) {
      return R.Cpu(std::string(bench) + "/" + std::to_string(qyr::bench::RatioArg(Ratio)) + "/" + std::to_string(Path));
    };
    const double one = time(1.0, ppKept);
    if (one <= 0) continue;
    std::printf("\n%s of a map with %d landmarks (process CPU time, medians of interleaved repetitions, ms):\n",
                bench == std::string("BM_LandmarkPan") ? "Pan step (a unit and back)" : "Drag step (3 across, 2 down)",
                kPanLandmarks);
    std::printf("  %5s %9s %9s %9s %9s   %9s %9s %9s   %9s %5s\n", "ratio", "kept", "one paint", "figures", "6b78138",
                "/1 paint", "/figures", "/6b78138", "/ratio 1", "r^2");
    for (double r : kPanRatios) {
      const double k = time(r, ppKept), o = time(r, ppOnePaint), f = time(r, ppFigures), b = time(r, ppFormer);
      auto text = [](double v, const char* format) {
        char buf[32] = "-";
        if (v > 0 && std::isfinite(v)) std::snprintf(buf, sizeof buf, format, v);
        return std::string(buf);
      };
      auto cell = [&text](double t) { return text(t, "%.2f"); };
      auto ratio = [&text, k](double t) { return text(t > 0 ? k / t : 0, "%.3f"); };
      std::printf("  %5.2f %9s %9s %9s %9s   %9s %9s %9s   %9.2f %5.2f\n", r, cell(k).c_str(), cell(o).c_str(),
                  cell(f).c_str(), cell(b).c_str(), ratio(o).c_str(), ratio(f).c_str(), ratio(b).c_str(), k / one,
                  r * r);
    }
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------- loading

const std::string& JpegFile() {
  static const std::string f = [] {
    std::string n = TempName("qyr_bench_map.jpg");
    MapImage().save(QString::fromStdString(n), "JPG", 90);
    return n;
  }();
  return f;
}

const std::string& BmpFile() {
  static const std::string f = [] {
    std::string n = TempName("qyr_bench_map.bmp");
    MapBitmap().SaveToFile(n);
    return n;
  }();
  return f;
}

void LoadBench(benchmark::State& st, const std::string& File) {
  for (auto _ : st) {
    TGeoMap m(nullptr);
    m.SetMapImgFile(File);
    benchmark::DoNotOptimize(m.MapImgWidth());
  }
}

void ReadFloor(benchmark::State& st, const std::string& File) {
  for (auto _ : st) {
    QImageReader r(QString::fromStdString(File));
    r.setAllocationLimit(0);
    QImage img = r.read();
    benchmark::DoNotOptimize(img.bits());
  }
}

void BM_LoadJPEG(benchmark::State& st) { LoadBench(st, JpegFile()); }
void BM_LoadBMP(benchmark::State& st) { LoadBench(st, BmpFile()); }
void BM_ReadJPEG_floor(benchmark::State& st) { ReadFloor(st, JpegFile()); }
void BM_ReadBMP_floor(benchmark::State& st) { ReadFloor(st, BmpFile()); }

}  // namespace

BENCHMARK(BM_Repaint1_AA)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Floor1_smooth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Repaint1_noAA)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Floor1_fast)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Repaint4_AA)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Floor4_smooth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Repaint4_noAA)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Floor4_fast)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Repaint07_AA)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Floor07_smooth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Repaint05_cache)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_Floor05_cache)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(10);
BENCHMARK(BM_CacheBuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(2);
BENCHMARK(BM_CacheFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(2);
BENCHMARK(BM_Landmarks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(4);
BENCHMARK(BM_LandmarksFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(4);
BENCHMARK(BM_RatioRepaint1_AA)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(9)
    ->Iterations(10)
    ->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioRepaint1_noAA)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(9)
    ->Iterations(10)
    ->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_RatioLandmarks)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(9)
    ->Iterations(4)
    ->Apply(qyr::bench::RatioArgs);
BENCHMARK(BM_LandmarkPan)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(15)
    ->Iterations(8)
    ->Apply(PanArgs);
BENCHMARK(BM_LandmarkDrag)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(15)
    ->Iterations(8)
    ->Apply(DragArgs);
BENCHMARK(BM_LoadJPEG)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(1);
BENCHMARK(BM_ReadJPEG_floor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(1);
BENCHMARK(BM_LoadBMP)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(1);
BENCHMARK(BM_ReadBMP_floor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(9)->Iterations(1);

int main(int argc, char** argv) {
  qyr::bench::UseRatioScreens();
  int qargc = 1;
  QApplication app(qargc, argv);
  // Memory first, in a clean process: the files are written and the generated picture
  // dropped from the accounting by measuring differences.
  JpegFile();
  BmpFile();
  const double pixels = static_cast<double>(kMap) * kMap;
  for (const std::string& f : {JpegFile(), BmpFile()}) {
    // Writing 5 to clear_refs sets the peak resident size back to the current one, so that
    // each load's peak is its own.
    std::ofstream("/proc/self/clear_refs") << "5";
    const int64_t rss0 = StatusBytes("VmRSS:");
    TGeoMap* m = new TGeoMap(nullptr);
    m->SetMapImgFile(f);
    const int64_t rss1 = StatusBytes("VmRSS:"), hwm1 = StatusBytes("VmHWM:");
    std::printf("%s: resident after loading %.2f bytes/pixel; peak while loading %.2f bytes/pixel\n",
                std::filesystem::path(f).extension().c_str(), (rss1 - rss0) / pixels, (hwm1 - rss0) / pixels);
    delete m;
  }
  for (double r : qyr::bench::PixelRatios()) {
    View(r);
    Landmarks(r);
  }
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Qt may scale smoothly and decode on several threads: the ratios compare the CPU time of
  // the whole process (summed over its threads), not the wall-clock time.
  qyr::bench::PrintRatios(rep,
                          "Library / floor, CPU time of the process summed over its threads (Qt's smooth scaling may "
                          "run on several);\nmedians of interleaved repetitions; target in brackets:",
                          {{"repaint, magnification 1, anti-aliased (2)", "BM_Repaint1_AA", "BM_Floor1_smooth"},
                           {"repaint, magnification 1 (2)", "BM_Repaint1_noAA", "BM_Floor1_fast"},
                           {"repaint, magnification 4, anti-aliased (2)", "BM_Repaint4_AA", "BM_Floor4_smooth"},
                           {"repaint, magnification 4 (2)", "BM_Repaint4_noAA", "BM_Floor4_fast"},
                           {"repaint, magnification 0.7, anti-aliased (2)", "BM_Repaint07_AA", "BM_Floor07_smooth"},
                           {"repaint, magnification 0.5 from the cache (2)", "BM_Repaint05_cache", "BM_Floor05_cache"},
                           {"cache build (1.5)", "BM_CacheBuild", "BM_CacheFloor"},
                           {"50 000 landmarks (3)", "BM_Landmarks", "BM_LandmarksFloor"},
                           {"load JPEG (1.3)", "BM_LoadJPEG", "BM_ReadJPEG_floor"},
                           {"load BMP (1.3)", "BM_LoadBMP", "BM_ReadBMP_floor"}},
                          qyr::bench::TClock::Cpu);
  qyr::bench::PrintPixelRatios(rep,
                               "The same paint at 1.5, 2 and 3 pixels per unit / at 1 (process CPU time, medians):",
                               {{"repaint, magnification 1, anti-aliased", "BM_RatioRepaint1_AA"},
                                {"repaint, magnification 1", "BM_RatioRepaint1_noAA"},
                                {"50 000 landmarks", "BM_RatioLandmarks"}},
                               qyr::bench::TClock::Cpu);
  PrintPanSteps(rep);
  if (rep.Has("BM_LandmarkPan/100/0")) CheckPanPictures();
  benchmark::Shutdown();
  std::remove(JpegFile().c_str());
  std::remove(BmpFile().c_str());
  return 0;
}
