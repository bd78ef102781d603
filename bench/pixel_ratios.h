// Benchmarks of one drawing at several pixel ratios (image pixels per unit, as on screens
// of high resolution) in one process, so that the ratios' repetitions interleave:
//
//   int main(int argc, char** argv) {
//     qyr::bench::UseRatioScreens();   // before the application object
//     QApplication app(argc, argv);
//     ...  a form placed at ScreenLeft(r) is shown on a screen of ratio r
//     qyr::bench::PrintPixelRatios(rep, "...", {{"surface repaint", "BM_Repaint"}});
//   }
//
// Benchmarks run per ratio take it as their argument in hundredths ("BM_Repaint/150").
// The table compares each ratio's time with the time at ratio 1, next to the ratio
// squared: the pixels to be drawn grow by that much.
#pragma once

#include <QScreen>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "tests/support/ratio_screen_layout.h"

namespace qyr::bench {

// The pixel ratios measured (each that of a screen of UseRatioScreens).
inline const std::vector<double>& PixelRatios() {
  static const std::vector<double> r{1.0, 1.5, 2.0, 3.0};
  return r;
}

// The argument of a benchmark run at ratio R (hundredths) and back.
inline int RatioArg(double R) { return static_cast<int>(std::lround(R * 100)); }
inline double ArgRatio(int64_t Arg) { return static_cast<double>(Arg) / 100.0; }

// Gives the benchmark one run per pixel ratio.
inline void RatioArgs(benchmark::internal::Benchmark* B) {
  for (double r : PixelRatios()) B->Arg(RatioArg(r));
}

// Unless the caller chose a platform: the offscreen platform with one screen per pixel
// ratio (tests/support/ratio_screen_layout.h), side by side.  Call before the application
// object; the configuration's file goes when the program ends.
inline void UseRatioScreens() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) != "offscreen") return;
  static const std::string file =
      (std::filesystem::temp_directory_path() / ("qyr_bench_screens_" + std::to_string(getpid()) + ".json")).string();
  setenv("QT_QPA_PLATFORM", qyr::screens::WriteConfig(file).c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  });
}

// The left edge of the screen of pixel ratio R: a form placed there draws at that ratio.
// Aborts when there is no such screen (the platform was chosen by the caller).
inline int ScreenLeft(double R) {
  if (const QScreen* s = qyr::screens::ScreenOf(R)) return s->geometry().left();
  std::fprintf(stderr, "no screen of pixel ratio %g (run with QT_QPA_PLATFORM unset)\n", R);
  std::abort();
}

// One row of the table: its label and the benchmark run per ratio.
struct TRatioRow {
  std::string Label, Benchmark;
};

// For every row whose runs all ran: each ratio's time (median), that time over the time
// at ratio 1, and the ratio squared.
inline void PrintPixelRatios(const TMedianReporter& R, const char* Title, const std::vector<TRatioRow>& Rows,
                             TClock Clock = TClock::Real) {
  std::printf("\n%s\n", Title);
  std::printf("  %-52s %6s %12s %10s %6s\n", "", "ratio", "ms", "/ ratio 1", "r^2");
  auto time = [&](const std::string& Name) { return Clock == TClock::Real ? R.Real(Name) : R.Cpu(Name); };
  for (const TRatioRow& row : Rows) {
    const std::string one = row.Benchmark + "/" + std::to_string(RatioArg(1.0));
    if (!R.Has(one) || time(one) <= 0) continue;
    for (double r : PixelRatios()) {
      const std::string name = row.Benchmark + "/" + std::to_string(RatioArg(r));
      if (!R.Has(name)) continue;
      std::printf("  %-52s %6.2f %12.3f %10.2f %6.2f\n", r == 1.0 ? row.Label.c_str() : "", r, time(name),
                  time(name) / time(one), r * r);
    }
  }
  std::fflush(stdout);
}

}  // namespace qyr::bench
