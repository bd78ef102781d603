// The value types of the formula unit: the formula record that connection tables fill,
// the mass-number display mode, and the 1-based fixed arrays of the chemistry records.
// Kept apart from the control so that the connection table needs no control header.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// A fixed array addressed 1..N, as the chemistry records count their slots.
template <class T, int N>
struct TOneBased {
  std::array<T, N> A{};
  static constexpr int Size = N;
  T& operator[](int i) { return A[static_cast<std::size_t>(i - 1)]; }
  const T& operator[](int i) const { return A[static_cast<std::size_t>(i - 1)]; }
  static constexpr bool InRange(int i) { return i >= 1 && i <= N; }
  void Fill(const T& v) { A.fill(v); }
  bool operator==(const TOneBased&) const = default;
};

constexpr int32_t MaxFormulaEntries = 20;

// A molecular formula: FLeng entries used (0..20), entry i = element AtNum[i] of mass
// number AtWgt[i], AtCnt[i] times.  Mass numbers and counts may exceed 255.
struct TFormulaRec {
  int32_t FLeng = 0;
  TOneBased<uint8_t, MaxFormulaEntries> AtNum;
  TOneBased<uint16_t, MaxFormulaEntries> AtWgt;
  TOneBased<uint16_t, MaxFormulaEntries> AtCnt;
  bool operator==(const TFormulaRec&) const = default;
};

// When a mass number is shown in front of a symbol: never, only when it is not the
// element's usual one, always.
enum class TIsotVisib { ivNone, ivSpecial, ivAlways };

}  // namespace qyr
QYR_PUBLIC_END
