// The plain Savitzky-Golay loop built for the machine it runs on (see savgol_loop.h).
#include "bench/peers/savgol_loop.h"

namespace qyr::bench {

void SavGolLoopNative(benchmark::State& St, const std::vector<double>& x, const int32_t* Row) {
  SavGolLoopRun<kSavGolWidth, kSavGolSamples>(St, x, Row);
}

}  // namespace qyr::bench
