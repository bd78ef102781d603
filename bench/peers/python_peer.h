// Peers that live in Python (NumPy, SciPy): a script run in a fresh python3 process for
// each repetition.  The script imports what it needs, times only the work itself and
// prints its numbers on one line; the benchmark reports the seconds as manual time, so
// that the interpreter's start is never counted.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qyr::bench {

// Runs `/usr/bin/python3 -c Script Args...` (the system's Python, which has Debian's
// packages) and reads the whitespace-separated numbers it prints (at least Count of
// them).  Arguments are passed in single quotes and must hold none.
inline bool RunPythonPeer(const std::string& Script, const std::vector<std::string>& Args, std::size_t Count,
                          std::vector<double>& Out) {
  std::string cmd = "/usr/bin/python3 -c \"" + Script + "\"";
  for (const std::string& a : Args) cmd += " '" + a + "'";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return false;
  Out.clear();
  double v;
  while (std::fscanf(p, "%lf", &v) == 1) Out.push_back(v);
  return pclose(p) == 0 && Out.size() >= Count;
}

// The loop of a Python peer's benchmark: Out[0] of each run is its seconds; the last run's
// numbers stay in Last.
inline void PythonPeerLoop(benchmark::State& St, const std::string& Script, const std::vector<std::string>& Args,
                           std::size_t Count, std::vector<double>& Last) {
  for (auto _ : St) {
    if (!RunPythonPeer(Script, Args, Count, Last)) {
      St.SkipWithError("python3 with the peer's package is not available");
      break;
    }
    St.SetIterationTime(Last[0]);
  }
}

}  // namespace qyr::bench
