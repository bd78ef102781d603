// Basic value types of the platform layer: integer widths, sets of enumeration values,
// integer points and rectangles, and the rounding helpers every unit shares.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

using Byte = uint8_t;
using Word = uint16_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using TDateTime = double;  // days since 1899-12-30, fraction = time of day
// A colour: $00BBGGRR for RGB values; system colours have the high byte $FF.
using TColor = int32_t;

// A set of values of an enumeration (Pascal's "set of E").  N is the number of
// possible ordinals; 64 covers every enumeration of the library, 256 a set of bytes.
template <class E, std::size_t N = 64>
class Set {
  static_assert(std::is_enum_v<E> || std::is_integral_v<E>, "Set<E> needs an enumeration");

 public:
  constexpr Set() = default;
  Set(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }

  bool Contains(E e) const { return InRange(e) && FBits.test(Ord(e)); }
  Set& Include(E e) {
    if (InRange(e)) FBits.set(Ord(e));
    return *this;
  }
  Set& Exclude(E e) {
    if (InRange(e)) FBits.reset(Ord(e));
    return *this;
  }
  bool Empty() const { return FBits.none(); }
  std::size_t Count() const { return FBits.count(); }
  void Clear() { FBits.reset(); }

  Set operator+(const Set& o) const { Set r(*this); r.FBits |= o.FBits; return r; }
  Set operator-(const Set& o) const { Set r(*this); r.FBits &= ~o.FBits; return r; }
  Set operator*(const Set& o) const { Set r(*this); r.FBits &= o.FBits; return r; }
  Set operator+(E e) const { Set r(*this); r.Include(e); return r; }
  Set operator-(E e) const { Set r(*this); r.Exclude(e); return r; }
  Set& operator+=(const Set& o) { FBits |= o.FBits; return *this; }
  Set& operator-=(const Set& o) { FBits &= ~o.FBits; return *this; }
  Set& operator*=(const Set& o) { FBits &= o.FBits; return *this; }
  Set& operator+=(E e) { return Include(e); }
  Set& operator-=(E e) { return Exclude(e); }
  bool operator==(const Set& o) const { return FBits == o.FBits; }
  // a <= b: every member of a is in b.
  bool operator<=(const Set& o) const { return (FBits & ~o.FBits).none(); }

 private:
  static std::size_t Ord(E e) { return static_cast<std::size_t>(e); }
  static bool InRange(E e) {
    if constexpr (std::is_signed_v<std::underlying_type_t<E>>) {
      if (static_cast<long long>(e) < 0) return false;
    }
    return Ord(e) < N;
  }
  std::bitset<N> FBits;
};

// Integer screen point and rectangle.  Rectangles exclude their right and bottom edges.
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int32_t x, int32_t y) : X(x), Y(y) {}
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int32_t l, int32_t t, int32_t r, int32_t b) : Left(l), Top(t), Right(r), Bottom(b) {}
  constexpr TRect(TPoint tl, TPoint br) : Left(tl.X), Top(tl.Y), Right(br.X), Bottom(br.Y) {}
  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool Contains(TPoint p) const {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  bool operator==(const TRect&) const = default;
};

inline constexpr TPoint Point(int32_t x, int32_t y) { return {x, y}; }
inline constexpr TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
inline constexpr TRect Bounds(int32_t l, int32_t t, int32_t w, int32_t h) { return {l, t, l + w, t + h}; }

// Rounding as the library expects it.  Round sends halves to the even neighbour, Trunc cuts
// toward zero; both raise EInvalidOp for NaN, infinities and values outside Int64.
int64_t Round(double x);
int64_t Trunc(double x);
// Round/Trunc into a 32-bit integer; values outside int32_t raise EInvalidOp.
int32_t Round32(double x);
int32_t Trunc32(double x);
// Fractional part, keeping the sign of x (Frac(-1.25) = -0.25).
double Frac(double x);
// Integer part as a double (Int(-1.75) = -1.0).
double Int(double x);

// Pascal's div and mod truncate toward zero, as C++ does; these only exist to name it.
inline constexpr int32_t Div(int32_t a, int32_t b) { return a / b; }
inline constexpr int32_t Mod(int32_t a, int32_t b) { return a % b; }

// 32-bit arithmetic that is meant to wrap goes through uint32_t.
inline constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline constexpr int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace qyr
QYR_PUBLIC_END
