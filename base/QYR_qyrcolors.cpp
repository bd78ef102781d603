/*
 * Mixes, converts and compares colours packed as TColor, with red in the low byte, green in the
 * next and blue in the third, and keeps a palette component built on them. The free routines split
 * a colour into channels with Chan, compute in doubles and rebuild it through FromChannels.
 * Wherever a double can leave 0..255 or be NaN, ChannelOf clamps it first. TColorArray holds its
 * elements 1-based in FColors, and the constructor, Resize and Assign keep FSize equal to the
 * vector's length. Most mutating methods end by calling Changed, which raises NotifyChange.
 * Palettes are stored as text: a line "first last", then one 8-digit hexadecimal line per element.
 */
#include "base/QYR_qyrcolors.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "internal/QYR_readlimits.h"
#include "base/QYR_stringl.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Shifts the wanted byte down and masks it; shifts 0, 8 and 16 give red, green and blue, so the
// high byte of a TColor is never read.
int32_t Chan(TColor c, int shift) { return static_cast<int32_t>((static_cast<uint32_t>(c) >> shift) & 0xFFu); }
int32_t RedOf(TColor c) { return Chan(c, 0); }
int32_t GreenOf(TColor c) { return Chan(c, 8); }
int32_t BlueOf(TColor c) { return Chan(c, 16); }

// The casts to uint8_t wrap modulo 256 (256 would become 0), so callers must pass channels already
// within 0..255.
TColor FromChannels(int32_t r, int32_t g, int32_t b) {
  return RGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

// A NaN passes through unchanged because both comparisons are false; callers that may see NaN wrap
// the value in NumOrZero first or test it beforehand.
double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
double NumOrZero(double v) { return std::isnan(v) ? 0.0 : v; }

// A channel value 0..255 from a double that may lie outside or be no number at all.
int32_t ChannelOf(double v) {
  // Any comparison with NaN is false, so this one test catches negatives, zero and NaN together.
  if (!(v > 0.0)) return 0;  // NaN too
  if (v >= 255.0) return 255;
  // Reached only for 0 < v < 255, so the rounded result stays within 0..255.
  return static_cast<int32_t>(Round(v));
}

}  // namespace

// ---------------------------------------------------------------- routines

TColor InterpolateColor(TColor Color1, TColor Color2, double Frac) {
  // Handled before Clamp01, which would let NaN through; NaN therefore yields Color2.
  if (std::isnan(Frac)) Frac = 1.0;
  Frac = Clamp01(Frac);
  // Example: c1 = 10, c2 = 20, Frac = 0.55 gives 10 + 5.5 = 15.5, which truncates to 15.
  auto mix = [Frac](int32_t c1, int32_t c2) {
    // c1 + (c2 - c1) * Frac stays within 0..255, so the truncation is safe.
    return static_cast<int32_t>(std::trunc(c1 + (c2 - c1) * Frac));
  };
  return FromChannels(mix(RedOf(Color1), RedOf(Color2)), mix(GreenOf(Color1), GreenOf(Color2)),
                      mix(BlueOf(Color1), BlueOf(Color2)));
}

TColor Interpolate3Colors(TColor Color1, TColor Color2, TColor Color3, double Frac) {
  if (std::isnan(Frac)) Frac = 1.0;
  Frac = Clamp01(Frac);
  // The half-range is stretched back to 0..1: Frac 0.25 mixes Color1 and Color2 at 0.5, and Frac
  // 0.75 mixes Color2 and Color3 at 0.5. An exact 0.5 takes this branch and yields Color2.
  if (Frac <= 0.5) return InterpolateColor(Color1, Color2, 2.0 * Frac);
  return InterpolateColor(Color2, Color3, 2.0 * (Frac - 0.5));
}

// Because of truncation, the mean of channels 0 and 255 is 127 (127.5 truncated).
TColor MeanColor(TColor Color1, TColor Color2) { return InterpolateColor(Color1, Color2, 0.5); }

// Passing blue as the first channel and red as the third swaps their bytes; green stays where it
// is.
TColor ReverseRGBColor(TColor Color) { return FromChannels(BlueOf(Color), GreenOf(Color), RedOf(Color)); }

TColor InvertColor(TColor Color) {
  return FromChannels(255 - RedOf(Color), 255 - GreenOf(Color), 255 - BlueOf(Color));
}

// The whole 32-bit value is passed, so a colour with a non-zero high byte keeps it in the text.
std::string ColorToHexStr(TColor Color) { return Hex(static_cast<uint32_t>(Color), 8); }

TColor HexStrToColor(const std::string& s) {
  std::string t = StripLTBlanks(s);
  if (t.empty()) return 0;
  // Only one leading "$" is removed; the remaining text goes to ScanHex unchanged.
  if (t[0] == '$') t.erase(0, 1);
  // ScanHex takes a 1-based position, so the scan starts at the first character of t.
  int32_t ix = 1;
  return ScanHex(t, ix);
}

void HSItoRGB(double Hue, double Sat, double Intens, int32_t& R, int32_t& G, int32_t& B) {
  Hue = NumOrZero(Hue);
  Sat = Clamp01(NumOrZero(Sat));
  Intens = Clamp01(NumOrZero(Intens));
  // A hue at or past 360 falls back to 0 instead of wrapping, so 370 gives red rather than the hue
  // of 10; this also keeps sector within 0..5.
  if (Hue < 0.0 || Hue >= 360.0) Hue = 0.0;
  const double v = Intens * 255.0;
  // Without saturation all three channels equal the intensity, whatever the hue.
  if (Sat == 0.0) {
    R = G = B = ChannelOf(v);
    return;
  }
  // Example: Hue 90, Sat 1, Intens 1 gives h = 1.5, sector 1, f = 0.5, p = 0 and q = t = 127.5.
  // Sector 1 then sets r = 127.5, g = 255 and b = 0 before rounding.
  const double h = Hue / 60.0;
  const int sector = static_cast<int>(std::trunc(h));  // 0..5, as Hue < 360
  const double f = h - sector;
  const double p = Intens * (1.0 - Sat) * 255.0;
  const double q = Intens * (1.0 - f * Sat) * 255.0;
  const double t = Intens * (1.0 - (1.0 - f) * Sat) * 255.0;
  double r = v, g = v, b = v;
  switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    // Covers sector 5, hues from 300 up to just below 360.
    default: r = v; g = p; b = q; break;
  }
  R = ChannelOf(r);
  G = ChannelOf(g);
  B = ChannelOf(b);
}

void RGBtoHSI(int32_t R, int32_t G, int32_t B, double& Hue, double& Sat, double& Intens) {
  const int32_t mx = std::max({R, G, B});
  const int32_t mn = std::min({R, G, B});
  // Intensity is the largest channel over 255, not the mean of the three.
  Intens = mx / 255.0;
  // Black would make the division by mx below divide by zero, so it gets hue 0 and saturation 0
  // here.
  if (mx == 0) {
    Sat = 0.0;
    Hue = 0.0;
    return;
  }
  // Example: channels 255, 128, 0 give (255 - 0) / 255 = 1.
  Sat = static_cast<double>(mx - mn) / mx;
  if (Sat == 0.0) {
    Hue = -1.0;  // a gray has no hue
    return;
  }
  const double d = mx - mn;
  // The first of equal maxima in the order R, G, B decides the sector.
  if (R == mx) Hue = (G - B) / d;
  else if (G == mx) Hue = 2.0 + (B - R) / d;
  else Hue = 4.0 + (R - G) / d;
  Hue *= 60.0;
  if (Hue < 0.0) Hue += 360.0;
}

void CMYtoRGB(double C, double M, double Y, uint8_t& R, uint8_t& G, uint8_t& B) {
  // Each channel is the complement of its ink. Example: C 0.25 gives 0.75 * 255 = 191.25, which
  // rounds to 191.
  R = static_cast<uint8_t>(ChannelOf((1.0 - Clamp01(NumOrZero(C))) * 255.0));
  G = static_cast<uint8_t>(ChannelOf((1.0 - Clamp01(NumOrZero(M))) * 255.0));
  B = static_cast<uint8_t>(ChannelOf((1.0 - Clamp01(NumOrZero(Y))) * 255.0));
}

void RGBtoCMY(uint8_t R, uint8_t G, uint8_t B, double& C, double& M, double& Y) {
  // R 0 gives C 1 and R 255 gives C 0; the results are not clamped because a uint8_t cannot leave
  // 0..255.
  C = 1.0 - R / 255.0;
  M = 1.0 - G / 255.0;
  Y = 1.0 - B / 255.0;
}

void CMYKtoCMY(double& C, double& M, double& Y, double K) {
  // The sum can exceed 1 and is clamped. Example: C 0.5 with K 0.7 gives 1.2, clamped to 1.
  C = Clamp01(C + K);
  M = Clamp01(M + K);
  Y = Clamp01(Y + K);
}

void CMYtoCMYK(double& C, double& M, double& Y, double& K) {
  C = Clamp01(C);
  M = Clamp01(M);
  Y = Clamp01(Y);
  // K takes the part the three inks share. Example: C 0.8, M 0.5, Y 0.3 gives K 0.3 and leaves
  // 0.5, 0.2 and 0; the smallest of the three always becomes 0.
  K = std::min({C, M, Y});
  C -= K;
  M -= K;
  Y -= K;
}

// The weights add up to 1, so channels in 0..255 give a level in 0..255. Example: pure red gives
// 76.5 before rounding.
int32_t RGBtoGray(int32_t R, int32_t G, int32_t B) { return Round32(0.3 * R + 0.59 * G + 0.11 * B); }

TColor RGBtoGrayColor(int32_t R, int32_t G, int32_t B) {
  // The mask keeps the level to one byte even when R, G or B lie outside 0..255.
  const int32_t g = RGBtoGray(R, G, B) & 0xFF;
  return FromChannels(g, g, g);
}

int32_t ColorToGray(TColor Color) { return RGBtoGray(RedOf(Color), GreenOf(Color), BlueOf(Color)); }

TColor ColorToGrayColor(TColor Color) { return RGBtoGrayColor(RedOf(Color), GreenOf(Color), BlueOf(Color)); }

double RGBColorDistance(TColor Color1, TColor Color2) {
  const double dr = RedOf(Color1) - RedOf(Color2);
  const double dg = GreenOf(Color1) - GreenOf(Color2);
  const double db = BlueOf(Color1) - BlueOf(Color2);
  // 195075 is 3 * 255 * 255, the squared distance from black to white, so the result runs from 0
  // to 1.
  return std::sqrt((dr * dr + dg * dg + db * db) / 195075.0);
}

TColor RandomColor() {
  // Drawn as separate locals in a fixed order (blue, green, red), so a seeded generator repeats
  // the same colours.
  const int32_t b = Random(256);
  const int32_t g = Random(256);
  const int32_t r = Random(256);
  return FromChannels(r, g, b);
}

TColor RandomColor(uint8_t RLow, uint8_t RHigh, uint8_t GLow, uint8_t GHigh, uint8_t BLow, uint8_t BHigh) {
  // Example: BLow 250, BHigh 255 gives 250 + Random(6), which lies within 250..255; the mask keeps
  // any sum within one byte.
  const int32_t b = (BLow + Random(BHigh - BLow + 1)) & 0xFF;
  const int32_t g = (GLow + Random(GHigh - GLow + 1)) & 0xFF;
  const int32_t r = (RLow + Random(RHigh - RLow + 1)) & 0xFF;
  return FromChannels(r, g, b);
}

TColor WavelengthToColor(int32_t Wavelength, double Gamma) {
  const double w = Wavelength;
  double r = 0.0, g = 0.0, b = 0.0;
  // Piecewise-linear shares. Example: 470 nm falls in 440..490 and gives g = 30 / 50 = 0.6 and b =
  // 1; wavelengths outside 380..779 keep all three shares at 0.
  if (Wavelength >= 380 && Wavelength < 440) {
    r = (440.0 - w) / 60.0;
    b = 1.0;
  } else if (Wavelength >= 440 && Wavelength < 490) {
    g = (w - 440.0) / 50.0;
    b = 1.0;
  } else if (Wavelength >= 490 && Wavelength < 510) {
    g = 1.0;
    b = (510.0 - w) / 20.0;
  } else if (Wavelength >= 510 && Wavelength < 580) {
    r = (w - 510.0) / 70.0;
    g = 1.0;
  } else if (Wavelength >= 580 && Wavelength < 645) {
    r = 1.0;
    g = (645.0 - w) / 65.0;
  } else if (Wavelength >= 645 && Wavelength < 780) {
    r = 1.0;
  }
  double factor;
  // Dims the edges of the spectrum. Example: at 750 nm the factor is 0.3 + 0.7 * 30 / 80 = 0.5625;
  // below 420 it rises from 0.3 at 380.
  if (Wavelength > 700) factor = 0.3 + 0.7 * (780.0 - w) / 80.0;
  else if (Wavelength >= 420) factor = 1.0;
  else factor = 0.3 + 0.7 * (w - 380.0) / 40.0;
  // Far past 780 the formula turns negative, and the log below must never receive a negative
  // argument.
  if (factor < 0.0) factor = 0.0;
  auto channel = [&](double share) {
    // Returns before log(0) is taken, so a zero share or a zero factor gives channel 0.
    if (share == 0.0 || factor == 0.0) return 0;
    // A Gamma below 0 lifts the value above 255 and a Gamma that is no number gives no
    // number: both are kept within the channel.
    return ChannelOf(255.0 * std::exp(Gamma * std::log(share * factor)));
  };
  return FromChannels(channel(r), channel(g), channel(b));
}

// ---------------------------------------------------------------- TColorArray

namespace {

// Raises the component's own error type with its name in the message, so memory failures surface
// as EQYRColArrayError.
[[noreturn]] void NoMemory(const TColorArray* a, const char* what) {
  throw EQYRColArrayError("Component \"" + a->Name() + "\": " + what);
}

}  // namespace

TColorArray::TColorArray(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // If this allocation fails, the constructor throws before FSize is set.
    FColors.assign(1000, clBlack);
  } catch (const std::bad_alloc&) {
    NoMemory(this, "not enough memory on heap");
  }
  FSize = 1000;
  // DiscreteLevels 0 means a smooth gradient, with no flat bands.
  FillByInterpolation(0, ColorArray_Rainbow);
}

TColorArray::~TColorArray() = default;

void TColorArray::SetSize(int32_t Value) {
  // Zero, negative and unchanged sizes are ignored and raise no notice.
  if (Value > 0 && Value != FSize) Resize(Value);
}

TColor TColorArray::GetColorElem(int32_t ix) const {
  if (FColors.empty()) return 0;
  // Out-of-range indices read the nearest end: 0 reads element 1 and FSize + 5 reads element
  // FSize.
  ix = std::clamp(ix, 1, FSize);
  return FColors[static_cast<std::size_t>(ix - 1)];
}

void TColorArray::SetColorElem(int32_t ix, TColor Value) {
  // Out-of-range writes are dropped without a notice; an unchanged value also raises none.
  if (ix < 1 || ix > FSize) return;
  TColor& c = FColors[static_cast<std::size_t>(ix - 1)];
  if (c == Value) return;
  c = Value;
  Changed();
}

bool TColorArray::Resize(int32_t n) {
  // Returning before Changed means an equal size raises no notice.
  if (n == FSize) return true;
  if (n < 1) return false;
  try {
    // Shrinking drops elements from the end; growing appends black ones and keeps the old ones.
    FColors.resize(static_cast<std::size_t>(n), clBlack);
  } catch (const std::bad_alloc&) {
    NoMemory(this, "not enough memory");
  } catch (const std::length_error&) {
    // length_error comes from an n beyond the vector's max_size and is reported the same way as a
    // failed allocation.
    NoMemory(this, "not enough memory");
  }
  // FSize is updated only after the resize succeeded, so it always matches FColors.size().
  FSize = n;
  Changed();
  return true;
}

void TColorArray::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TColorArray*>(Source)) {
    // Self-assignment returns at once. No change notice is raised on this path.
    if (src == this) return;
    try {
      FColors = src->FColors;
    } catch (const std::bad_alloc&) {
      NoMemory(this, "not enough memory");
    }
    FSize = src->FSize;
    return;
  }
  // Sources of any other type go to the base class.
  TComponent::Assign(Source);
}

void TColorArray::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TColorArray*>(Dest)) {
    // Delegates to Assign, so both directions share one copy path.
    d->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

bool TColorArray::IsEqual(const TColorArray* Other) const {
  // Compares the size and every element; a null Other counts as unequal.
  return Other != nullptr && Other->FSize == FSize && Other->FColors == FColors;
}

void TColorArray::Fill(TColor Color) {
  std::fill(FColors.begin(), FColors.end(), Color);
  Changed();
}

void TColorArray::FillByInterpolation(int32_t DiscreteLevels, std::span<const TColor> Colors) {
  // An empty list leaves the palette as it is, without a notice; one colour fills it flat.
  if (Colors.empty()) return;
  if (Colors.size() == 1) {
    Fill(Colors[0]);
    return;
  }
  // n is the number of gaps between the given colours; each gap covers about FSize / n elements.
  const int64_t n = static_cast<int64_t>(Colors.size()) - 1;
  const double size = FSize;
  for (int32_t i = 1; i <= FSize; ++i) {
    double b = i;
    // Example: FSize 10, three colours, two levels. i = 2 gives Round(0.4) = 0, so b = 0; i = 3
    // gives Round(0.6) = 1, so b = 5; i = 8 gives Round(1.6) = 2, so b = 10. The palette then
    // shows only the colours at b 0, 5 and 10.
    if (DiscreteLevels > 0)
      b = static_cast<double>(Round(static_cast<double>(Round(i / size * DiscreteLevels)) * (size / DiscreteLevels)));
    // With more colours than elements b = 0 would point before the first colour.
    const int64_t index = std::clamp<int64_t>(Trunc(n * (b - 1.0) / size), 0, n - 1);
    // Example without levels: FSize 10, three colours, i = 5 gives index Trunc(0.8) = 0 and a
    // fraction of 2 * 5 / 10 - 0 = 1, so the result is exactly the middle colour.
    FColors[static_cast<std::size_t>(i - 1)] =
        InterpolateColor(Colors[static_cast<std::size_t>(index)], Colors[static_cast<std::size_t>(index + 1)],
                         n * b / size - static_cast<double>(index));
  }
  Changed();
}

void TColorArray::MirrorColors() {
  std::reverse(FColors.begin(), FColors.end());
  Changed();
}

void TColorArray::InvertColors() {
  for (auto& c : FColors) c = InvertColor(c);
  Changed();
}

int32_t TColorArray::ColorToIndex(TColor cl, double& distance) const {
  // Starts at 1.0 with a strict comparison, so a colour as far as black is from white reports
  // element 1 with distance 1. Of equally near elements, the lowest index wins.
  distance = 1.0;
  int32_t result = 1;
  for (int32_t i = 1; i <= FSize; ++i) {
    const double d = RGBColorDistance(cl, FColors[static_cast<std::size_t>(i - 1)]);
    if (d < distance) {
      distance = d;
      result = i;
    }
  }
  return result;
}

void TColorArray::CopyFrom(const TColorArray* ColArraySource, int32_t SourceElemLo, int32_t SourceElemHi,
                           int32_t DestElem) {
  if (!ColArraySource) return;
  const int32_t srcSize = ColArraySource->FSize;
  // Using max(srcSize, 1) as the upper bound keeps it at or above the lower bound of 1, which
  // std::clamp requires, even when the source is empty.
  int32_t lo = std::clamp(SourceElemLo, 1, std::max(srcSize, 1));
  int32_t hi = std::clamp(SourceElemHi, 1, std::max(srcSize, 1));
  // Reversed bounds are swapped, so 5..2 copies elements 2..5.
  if (lo > hi) std::swap(lo, hi);
  // Copied through a buffer, so that a copy within one array reads the old colours.
  std::vector<TColor> slice;
  // For an empty source the slice stays empty; nothing is copied, but Changed still runs.
  if (srcSize > 0)
    slice.assign(ColArraySource->FColors.begin() + (lo - 1), ColArraySource->FColors.begin() + hi);
  for (std::size_t k = 0; k < slice.size(); ++k) {
    // Computed in 64 bits, so DestElem + k cannot overflow. Each target outside 1..FSize is
    // skipped on its own, which clips the copy at both ends.
    const int64_t d = static_cast<int64_t>(DestElem) + static_cast<int64_t>(k);
    if (d >= 1 && d <= FSize) FColors[static_cast<std::size_t>(d - 1)] = slice[k];
  }
  Changed();
}

namespace {

// Reads one integer of the first line; false when there is no digit.
bool ScanLineInt(const std::string& s, int32_t& ix, int64_t& v) {
  const int32_t len = static_cast<int32_t>(s.size());
  while (ix <= len && (s[ix - 1] == ' ' || s[ix - 1] == '\t')) ++ix;
  bool neg = false;
  if (ix <= len && (s[ix - 1] == '-' || s[ix - 1] == '+')) {
    neg = s[ix - 1] == '-';
    ++ix;
  }
  const int32_t start = ix;
  int64_t r = 0;
  while (ix <= len && s[ix - 1] >= '0' && s[ix - 1] <= '9') {
    r = r * 10 + (s[ix - 1] - '0');
    // Stops once the magnitude exceeds 2^31, the magnitude of INT32_MIN, which keeps r far from
    // int64 overflow.
    if (r > 0x7FFFFFFFLL + 1) return false;
    ++ix;
  }
  if (ix == start) return false;
  v = neg ? -r : r;
  // "-2147483648" passes and "+2147483648" fails.
  return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

bool TColorArray::ReadFromOpenTextFile(TTextFile& TextFile, bool AdjustSize) {
  int64_t first = 0, last = 0, bytes = 0;
  std::vector<std::string> lines;
  try {
    if (TextFile.Eof()) return false;
    const std::string head = TextFile.ReadLine();
    // The +1 counts each line end, so bytes approximates what the file has actually supplied so
    // far.
    bytes = static_cast<int64_t>(head.size()) + 1;
    int32_t ix = 1;
    // Both numbers must stand on the first line; a missing one fails before anything changes.
    if (!ScanLineInt(head, ix, first) || !ScanLineInt(head, ix, last)) return false;
    // The element lines are read up to the end of the file, never more than the range
    // holds, so a damaged first line costs neither time nor memory.
    const int64_t wanted = last >= first ? last - first + 1 : 0;
    while (static_cast<int64_t>(lines.size()) < wanted && !TextFile.Eof()) {
      lines.push_back(TextFile.ReadLine());
      bytes += static_cast<int64_t>(lines.back().size()) + 1;
    }
    // With AdjustSize, a file shorter than its range fails before the palette is touched.
    if (AdjustSize && static_cast<int64_t>(lines.size()) < wanted) return false;
  } catch (const EInOutError&) {
    return false;
  }
  // A palette grows to the last number only as far as the file pays for it: a short range
  // far out ("2000000000 2000000000") must not allocate gigabytes of black elements.
  if (AdjustSize && last > FSize && !readlimits::CellsJustified(last, bytes)) return false;
  // last fits into int32_t because ScanLineInt checked it. A last below 1 makes Resize return
  // false, which is ignored here.
  if (AdjustSize) Resize(static_cast<int32_t>(last));
  // Raises a notice and fails before any element is written, when the palette is smaller than
  // last.
  if (FSize < last) {
    Changed();
    return false;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int64_t elem = first + static_cast<int64_t>(k);
    // Line k belongs to element first + k; elements below 1 or past FSize are skipped, so a first
    // of 0 or less drops the leading lines.
    if (elem < 1 || elem > FSize) continue;
    int32_t ix = 1;
    // Each line is read from its first character; ScanHex does the scanning.
    FColors[static_cast<std::size_t>(elem - 1)] = ScanHex(lines[k], ix);
  }
  Changed();
  return true;
}

bool TColorArray::LoadFromFile(const std::string& FileName, bool AdjustSize) {
  try {
    // Any platform Exception from opening, reading or closing turns into false; CloseFile is
    // reached only when none was raised.
    TTextFile f(FileName);
    f.Reset();
    const bool ok = ReadFromOpenTextFile(f, AdjustSize);
    f.CloseFile();
    return ok;
  } catch (const Exception&) {
    return false;
  }
}

bool TColorArray::WriteToOpenTextFile(TTextFile& TextFile, int32_t FirstElem, int32_t LastElem) const {
  // Bounds are swapped if reversed and clipped to 1..FSize, and the header states the clipped
  // range. Example: 0..2000 on a 1000-element palette writes "1 1000" and 1000 lines, so the file
  // reads back consistently.
  if (FirstElem > LastElem) std::swap(FirstElem, LastElem);
  FirstElem = std::max(FirstElem, 1);
  LastElem = std::min(LastElem, FSize);
  TextFile.WriteLn(std::to_string(FirstElem) + " " + std::to_string(LastElem));
  for (int32_t i = FirstElem; i <= LastElem; ++i)
    TextFile.WriteLn(Hex(static_cast<uint32_t>(FColors[static_cast<std::size_t>(i - 1)]), 8));
  return true;
}

bool TColorArray::StoreOnFile(int32_t FirstElem, int32_t LastElem, const std::string& FileName) const {
  try {
    TTextFile f(FileName);
    // Rewrite comes before writing; any Exception on the way yields false.
    f.Rewrite();
    WriteToOpenTextFile(f, FirstElem, LastElem);
    f.CloseFile();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The single place that raises the change notice, with this palette as its sender.
void TColorArray::Changed() { NotifyChange(this); }

}  // namespace qyr
