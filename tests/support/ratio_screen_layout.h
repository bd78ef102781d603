// Screens of several pixel ratios side by side on the offscreen platform, for the tests and
// the benchmarks that draw at every ratio in one process: the platform's configuration of
// the screens and the screen of each ratio.  Needs nothing but Qt.
#pragma once

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cstddef>
#include <fstream>
#include <span>
#include <string>

namespace qyr::screens {

// The pixel ratios of the screens: an ordinary screen, the usual scales of laptop and 4K
// screens, and a phone-like one.
inline constexpr std::array<double, 5> kRatios{1.0, 1.25, 1.5, 2.0, 3.0};
// Screens of the scales between those, for the tests that go through them as well (placed
// after the others, so that the screens above keep their places).
inline constexpr std::array<double, 2> kMoreRatios{1.75, 2.5};

// Each screen is kWidth x kHeight units, the next one starting where it ends.
inline constexpr int kWidth = 4000, kHeight = 3000;

// Every screen: those of kRatios, then those of kMoreRatios.
inline constexpr std::array<double, kRatios.size() + kMoreRatios.size()> kAllRatios{
    kRatios[0], kRatios[1], kRatios[2], kRatios[3], kRatios[4], kMoreRatios[0], kMoreRatios[1]};

// Writes the offscreen platform's configuration of one screen per ratio (all of them unless
// given), left to right, to File; returns the platform to ask for (QT_QPA_PLATFORM) to have
// them.
inline std::string WriteConfig(const std::string& File, std::span<const double> Ratios = kAllRatios) {
  std::ofstream out(File);
  out << "{\"screens\": [";
  for (size_t k = 0; k < Ratios.size(); ++k)
    out << (k ? ", " : "") << "{\"name\": \"r" << k << "\", \"x\": " << kWidth * static_cast<int>(k)
        << ", \"y\": 0, \"width\": " << kWidth << ", \"height\": " << kHeight
        << ", \"logicalDpi\": 96, \"dpr\": " << Ratios[k] << "}";
  out << "]}\n";
  return "offscreen:configfile=" + File;
}

// The screen of pixel ratio R (a form placed on it draws at that ratio), or null when there
// is none.
inline QScreen* ScreenOf(double R) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->devicePixelRatio() == R) return s;
  return nullptr;
}

}  // namespace qyr::screens
