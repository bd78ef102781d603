// Values the tests use everywhere.
#pragma once

#include <initializer_list>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace qyrtest {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = std::numbers::pi;
inline constexpr long double kPiL = std::numbers::pi_v<long double>;

// A list of strings written as L({"a", "b"}).
inline std::vector<std::string> L(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

}  // namespace qyrtest
