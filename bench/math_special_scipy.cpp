// The special functions and distributions of the statistics unit against SciPy's
// scipy.special (C code per element of a NumPy array), per call, on two sets of arguments
// for each routine: spread over the whole range it accepts (shapes and degrees of freedom
// from 1e-3 or 1 to 1e15 or 2^31 - 1, arguments near the mean and far out, tails down to
// 1e-300), and everyday ones (|x| < 10, degrees of freedom 1 to 1000, p from 1e-10 to
// 1 - 1e-10).  The library runs over the arguments in this process; SciPy gets the same
// doubles in a file and runs its vectorised function over them in a fresh python3
// process for each repetition (bench/peers/python_peer.h), timing only that call (the
// median of 15 passes after one that is not counted).  The time of each first call is
// printed beside: the library's in this process before anything else ran, SciPy's on one
// element right after its import.  After the benchmarks the ratios library / SciPy
// (wall-clock medians of interleaved repetitions, single-threaded) are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/peers/python_peer.h"
#include "math/QYR_math1.h"
#include "math/QYR_statis.h"

namespace {

constexpr int kArgs = 2048;  // arguments in each set

// One routine: its name, SciPy's expression for it (over the columns c0, c1, c2 of the
// arguments; the columns are prepared before the timing), and the library's call.
struct TRoutine {
  std::string Name, Peer;
  int Columns;
  double (*Call)(const double*);                  // one call, on its arguments
  void (*Make)(std::mt19937_64&, bool, double*);  // one call's arguments (spread or everyday)
};

double Uniform(std::mt19937_64& g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
double LogUniform(std::mt19937_64& g, double lo, double hi) { return std::pow(10.0, Uniform(g, lo, hi)); }
double Df(std::mt19937_64& g, double maxExp) { return std::floor(LogUniform(g, 0.0, maxExp)); }
double EverydayDf(std::mt19937_64& g) { return std::floor(Uniform(g, 1.0, 1001.0)); }
// A probability: p from 1e-lo..1e-hi in either tail or uniform in between.
double Prob(std::mt19937_64& g, double minExp) {
  const double u = Uniform(g, 0.0, 3.0);
  if (u < 1.0) return LogUniform(g, minExp, -1.0);
  if (u < 2.0) return 1.0 - LogUniform(g, std::max(minExp, -16.0), -1.0);
  return Uniform(g, 0.1, 0.9);
}
// A point z standard deviations from the mean, or anywhere over a wide range.
double Z(std::mt19937_64& g) { return Uniform(g, -10.0, 10.0); }
constexpr double kMaxDf = 9.33;  // log10(2^31 - 1)

std::vector<TRoutine> Routines() {
  std::vector<TRoutine> r;
  r.push_back(
      {"IncompleteGamma", "sc.gammainc(c1, c0)", 2, [](const double* a) { return qyr::IncompleteGamma(a[0], a[1]); },
       [](std::mt19937_64& g, bool spread, double* a) {
         if (spread) {
           const double s = LogUniform(g, -3.0, 15.0);
           a[1] = s;
           a[0] = Uniform(g, 0.0, 1.0) < 0.5 ? std::max(1e-300, s + std::sqrt(s) * Z(g)) : s * LogUniform(g, -2.0, 2.0);
         } else {
           a[1] = 0.5 * EverydayDf(g);
           a[0] = a[1] * Uniform(g, 0.2, 2.0);
         }
       }});
  r.push_back({"chi2DistriIntegral", "sc.chdtr(c1, c0)", 2,
               [](const double* a) { return qyr::chi2DistriIntegral(a[0], static_cast<int32_t>(a[1])); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[1] = spread ? Df(g, kMaxDf) : EverydayDf(g);
                 a[0] = spread ? std::max(1e-300, a[1] + std::sqrt(2.0 * a[1]) * Z(g)) : Uniform(g, 0.0, 2.0 * a[1]);
               }});
  r.push_back({"FDistriIntegral", "sc.fdtr(c1, c2, c0)", 3,
               [](const double* a) {
                 return qyr::FDistriIntegral(a[0], static_cast<int32_t>(a[1]), static_cast<int32_t>(a[2]));
               },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[1] = spread ? Df(g, kMaxDf) : EverydayDf(g);
                 a[2] = spread ? Df(g, kMaxDf) : EverydayDf(g);
                 a[0] = spread ? std::exp(Z(g) * std::sqrt(2.0 / a[1] + 2.0 / a[2])) : Uniform(g, 0.0, 10.0);
               }});
  r.push_back({"Factorial", "sc.factorial(c0)", 1,
               [](const double* a) { return static_cast<double>(qyr::Factorial(static_cast<int32_t>(a[0]))); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[0] = std::floor(Uniform(g, 0.0, spread ? 1001.0 : 171.0));
               }});
  r.push_back({"FDistriQuantile", "sc.fdtri(c1, c2, c0)", 3,
               [](const double* a) {
                 return qyr::FDistriQuantile(a[0], static_cast<int32_t>(a[1]), static_cast<int32_t>(a[2]));
               },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[1] = spread ? Df(g, kMaxDf) : EverydayDf(g);
                 a[2] = spread ? Df(g, kMaxDf) : EverydayDf(g);
                 a[0] = Prob(g, spread ? -300.0 : -10.0);
               }});
  r.push_back({"IncompleteBeta", "sc.betainc(c1, c2, c0)", 3,
               [](const double* a) { return qyr::IncompleteBeta(a[0], a[1], a[2]); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 if (spread) {
                   a[1] = LogUniform(g, -3.0, 15.0);
                   a[2] = LogUniform(g, -3.0, 15.0);
                   const double c = a[1] + a[2], x0 = a[1] / c, sd = std::sqrt(x0 * (1.0 - x0) / (c + 1.0));
                   a[0] = Uniform(g, 0.0, 1.0) < 0.5 ? std::clamp(x0 + sd * Z(g), 0.0, 1.0) : Uniform(g, 0.0, 1.0);
                 } else {
                   a[1] = 0.5 * EverydayDf(g);
                   a[2] = 0.5 * EverydayDf(g);
                   a[0] = Uniform(g, 0.0, 1.0);
                 }
               }});
  r.push_back({"nDistriIntegral", "sc.ndtr(c0)", 1, [](const double* a) { return qyr::nDistriIntegral(a[0]); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[0] = spread && Uniform(g, 0.0, 1.0) < 0.5 ? std::copysign(LogUniform(g, -300.0, 300.0), Z(g)) : Z(g);
               }});
  r.push_back({"Erf", "sc.erf(c0)", 1, [](const double* a) { return qyr::Erf(a[0]); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[0] = spread && Uniform(g, 0.0, 1.0) < 0.5 ? std::copysign(LogUniform(g, -300.0, 300.0), Z(g)) : Z(g);
               }});
  r.push_back({"nDistriQuantile", "sc.ndtri(c0)", 1, [](const double* a) { return qyr::nDistriQuantile(a[0]); },
               [](std::mt19937_64& g, bool spread, double* a) { a[0] = Prob(g, spread ? -300.0 : -10.0); }});
  r.push_back({"chi2DistriQuantile", "sc.chdtri(c1, c2)", 3,
               [](const double* a) { return qyr::chi2DistriQuantile(a[0], static_cast<int32_t>(a[1])); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[1] = spread ? Df(g, kMaxDf) : EverydayDf(g);
                 a[0] = Prob(g, spread ? -300.0 : -10.0);
                 a[2] = 1.0 - a[0];  // SciPy's inverse takes the upper tail
               }});
  r.push_back({"tDistriIntegral", "sc.stdtr(c1, c0)", 2,
               [](const double* a) { return qyr::tDistriIntegral(a[0], static_cast<int32_t>(a[1])); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[1] = spread ? Df(g, kMaxDf) : EverydayDf(g);
                 a[0] = spread && Uniform(g, 0.0, 1.0) < 0.3 ? std::copysign(LogUniform(g, 1.0, 150.0), Z(g)) : Z(g);
               }});
  r.push_back({"tDistriQuantile", "sc.stdtrit(c1, c0)", 2,
               [](const double* a) { return qyr::tDistriQuantile(a[0], static_cast<int32_t>(a[1])); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[1] = spread ? Df(g, kMaxDf) : EverydayDf(g);
                 a[0] = Prob(g, spread ? -300.0 : -10.0);
               }});
  r.push_back({"LnGamma", "sc.gammaln(c0)", 1, [](const double* a) { return qyr::LnGamma(a[0]); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[0] = spread ? LogUniform(g, -300.0, 300.0) : Uniform(g, 0.0, 1000.0);
               }});
  r.push_back({"LnBeta", "sc.betaln(c0, c1)", 2, [](const double* a) { return qyr::LnBeta(a[0], a[1]); },
               [](std::mt19937_64& g, bool spread, double* a) {
                 a[0] = spread ? LogUniform(g, -300.0, 300.0) : Uniform(g, 0.0, 1000.0);
                 a[1] = spread ? LogUniform(g, -300.0, 300.0) : Uniform(g, 0.0, 1000.0);
               }});
  return r;
}

// The arguments of one set, column by column (column j of call i at [j * kArgs + i]).
std::vector<double> Arguments(const TRoutine& R, bool spread) {
  std::mt19937_64 g(spread ? 20261 : 1017);
  std::vector<double> cols(static_cast<std::size_t>(R.Columns) * kArgs), one(3);
  for (int i = 0; i < kArgs; ++i) {
    R.Make(g, spread, one.data());
    for (int j = 0; j < R.Columns; ++j)
      cols[static_cast<std::size_t>(j) * kArgs + i] = one[static_cast<std::size_t>(j)];
  }
  return cols;
}

// The library's first call of each routine, in microseconds, taken before the benchmarks.
std::map<std::string, double> gFirstCall, gPeerFirstCall;

void QyrRun(benchmark::State& st, const TRoutine& R, bool spread) {
  const std::vector<double> cols = Arguments(R, spread);
  std::vector<double> rows(cols.size());  // call-major, so each call reads its arguments together
  for (int i = 0; i < kArgs; ++i)
    for (int j = 0; j < R.Columns; ++j)
      rows[static_cast<std::size_t>(i) * R.Columns + j] = cols[static_cast<std::size_t>(j) * kArgs + i];
  double s = 0.0;
  for (auto _ : st) {
    for (int i = 0; i < kArgs; ++i) s += R.Call(&rows[static_cast<std::size_t>(i) * R.Columns]);
    benchmark::DoNotOptimize(s);
  }
  st.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(kArgs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PeerRun(benchmark::State& st, const TRoutine& R, bool spread) {
  const std::vector<double> cols = Arguments(R, spread);
  const std::string f =
      (std::filesystem::temp_directory_path() / ("qyr_bench_special_" + R.Name + (spread ? "_s" : "_e") + ".bin"))
          .string();
  {
    std::FILE* out = std::fopen(f.c_str(), "wb");
    if (out == nullptr || std::fwrite(cols.data(), sizeof(double), cols.size(), out) != cols.size()) std::abort();
    std::fclose(out);
  }
  std::string names;
  for (int j = 0; j < R.Columns; ++j) names += "c" + std::to_string(j) + ", ";
  const std::string script =
      "import sys, time, numpy as np, scipy.special as sc, warnings\n"
      "warnings.simplefilter('ignore')\n"
      "np.seterr(all='ignore')\n"
      "a = np.fromfile(sys.argv[1]).reshape(" +
      std::to_string(R.Columns) + ", -1)\n" + names +
      "= [np.ascontiguousarray(x) for x in a]\n"
      "first = [x[:1].copy() for x in a]\n"
      "t = time.perf_counter(); " +
      [&] {
        std::string e = R.Peer;  // the same expression on the one-element columns
        for (int j = 0; j < R.Columns; ++j) {
          const std::string c = "c" + std::to_string(j);
          for (std::size_t p = e.find(c); p != std::string::npos; p = e.find(c, p + 9))
            e.replace(p, c.size(), "first[" + std::to_string(j) + "]");
        }
        return e;
      }() +
      "; first_t = time.perf_counter() - t\n"
      "r = " +
      R.Peer +
      "\n"
      "ts = []\n"
      "for i in range(15):\n"
      "    t = time.perf_counter(); r = " +
      R.Peer +
      "; ts.append(time.perf_counter() - t)\n"
      "print(float(np.median(ts)), first_t)";
  std::vector<double> last;
  qyr::bench::PythonPeerLoop(st, script, {f}, 2, last);
  if (last.size() >= 2) gPeerFirstCall[R.Name] = last[1] * 1e6;
  std::remove(f.c_str());
  st.counters["ns_per_call"] = last.empty() ? 0.0 : last[0] * 1e9 / kArgs;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<TRoutine> routines = Routines();
  // First calls, before anything else of the library ran in this process.
  for (const TRoutine& R : routines) {
    const std::vector<double> cols = Arguments(R, false);
    double one[3];
    for (int j = 0; j < R.Columns; ++j) one[j] = cols[static_cast<std::size_t>(j) * kArgs];
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(R.Call(one));
    gFirstCall[R.Name] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }
  for (const TRoutine& R : routines)
    for (bool spread : {true, false}) {
      const std::string set = spread ? "/range" : "/everyday";
      benchmark::RegisterBenchmark(("Qyr_" + R.Name + set).c_str(), [&R, spread](benchmark::State& st) {
        QyrRun(st, R, spread);
      })->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("SciPy_" + R.Name + set).c_str(),
                                   [&R, spread](benchmark::State& st) { PeerRun(st, R, spread); })
          ->Unit(benchmark::kMicrosecond)
          ->UseManualTime()
          ->Iterations(1);
    }
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  std::vector<qyr::bench::TRatio> rows;
  for (const TRoutine& R : routines)
    for (const char* set : {"/range", "/everyday"})
      rows.push_back({R.Name + " (" + R.Peer.substr(3, R.Peer.find('(') - 3) + ")" + set, "Qyr_" + R.Name + set,
                      "SciPy_" + R.Name + set});
  qyr::bench::PrintRatios(rep, "Library / SciPy per call (wall-clock medians, single-threaded; target <= 1.5):", rows);
  std::printf("\nFirst call (us): library in this process, SciPy on one element after its import\n");
  for (const TRoutine& R : routines)
    std::printf("  %-58s %12.2f %12.2f\n", R.Name.c_str(), gFirstCall[R.Name],
                gPeerFirstCall.count(R.Name) ? gPeerFirstCall[R.Name] : 0.0);
  return 0;
}
