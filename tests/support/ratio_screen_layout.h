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

// Each screen is kWidth x kHeight units, the next one starting where it ends.
inline constexpr int kWidth = 4000, kHeight = 3000;

// Writes the offscreen platform's configuration of one screen per ratio (those of kRatios
// unless given), left to right, to File; returns the platform to ask for (QT_QPA_PLATFORM)
// to have them.
inline std::string WriteConfig(const std::string& File, std::span<const double> Ratios = kRatios) {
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
