// Elementary numeric routines of the math package: scalar functions, clamping and range
// tests, plane geometry, polynomials and interpolation tables, bits and bytes, sorting and
// selection of plain arrays, array statistics, random numbers, compensated summation,
// primes, axis scale parameters, number and angle texts, and the text validators and
// scanners of the numeric entry fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/QYR_qyrbase.h"
#include "base/QYR_stringl.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The unit's exception class.
class EQYRMath1Error : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// ================================================================ scalar functions

// Decimal and binary logarithm; x <= 0 raises EMathError "logarithm: invalid argument".
double lg(double x);
double ld(double x);
// Hyperbolic functions.
double sinh(double x);
double cosh(double x);
double tgh(double x);
// Tangent and cotangent; a zero denominator raises EMathError.
double tg(double x);
double cot(double x);
// n! in extended precision for 0 <= n <= 1000.
long double Factorial(int32_t n);
// The smaller / larger value; on equality the first argument.
double Min(double a, double b);
double Max(double a, double b);
// -1 for x < 0, otherwise +1.
int32_t Signum(double x);
// Smallest integer not below x / largest integer not above x.
int32_t IntPos(double x);
int32_t IntNeg(double x);

// ================================================================ ranges and plane geometry

bool WithinBounds(double x, double bound1, double bound2);
double ConfineValue(double x, double bound1, double bound2);
float ConfineValue(float x, float bound1, float bound2);
int32_t ConfineValue(int32_t x, int32_t bound1, int32_t bound2);
bool WithinRect(TPointDouble point, const TRectDouble& rect);
// Moves the point into the rectangle; true when a coordinate was changed.
bool ConfinePointToRect(TPointDouble& point, const TRectDouble& rect);
// Pixel distance of a point from a rectangle, 0 inside.
int32_t DistFromRect(TPoint point, const TRect& rect);
double EuclideanDistance(TPointDouble p1, TPointDouble p2);
double EuclideanDistance(double x1, double y1, double x2, double y2);
// Direction of the vector (dx, dy) in radians, 0 <= angle < 2 pi.
double AngleToXAxis(double dx, double dy);
double CanonicalAngleRadians(double x);
double CanonicalAngleDegrees(double x);

// ================================================================ polynomials and interpolation

double Polynomial(std::span<const double> coefficients, int32_t order, double x);
double CenteredPolynomial(std::span<const double> coefficients, int32_t order, double centre, double x);
// table[0]: ascending x pivots, table[1]: y values.
double InterpolXYTable(double x, const TDouble2DArray& table);
// Samples at equidistant positions, table[0] at firstX and the last one at lastX.
double InterpolTable(double x, double firstX, double lastX, const TDoubleArray& table);
double InterpolTable(double x, double firstX, double lastX, const TIntArray& table);
double InterpolZofXYRect(double z1, double z2, double z3, double z4, double u, double v);

// ================================================================ bits and bytes

bool CheckPowerOfTwo(Cardinal x);
Byte BitReversal(Byte b);
Byte DecodeBit(int32_t k);
int32_t DecodeLong(int32_t k);
int32_t EncodeLong(int32_t x);
int32_t CountBits(Byte b);
Word GrayCode(Word w);
double ConvertEndian(double x);
float ConvertEndian(float x);
Word ConvertEndian(Word x);
int32_t ConvertEndian(int32_t x);

// Exchange two variables.  The untyped form exchanges n bytes of two memory areas.
void ExChange(void* a, void* b, Word n);
void ExChange(int32_t& a, int32_t& b);
void ExChange(Byte& a, Byte& b);
void ExChange(float& a, float& b);
void ExChange(double& a, double& b);
void ExChange(long double& a, long double& b);
void ExChange(std::string& a, std::string& b);
void ExChange(bool& a, bool& b);
void ExChange(char& a, char& b);
void ExChange(Word& a, Word& b);
void ExChange(int8_t& a, int8_t& b);
void ExChange(Cardinal& a, Cardinal& b);
void ExChange(Int64& a, Int64& b);

// ================================================================ sorting, selection, array statistics

// Comb sort of a whole array; one progress step per pass.
void SortArray(std::span<double> data, bool ascending);
void SortArray(std::span<int32_t> data, bool ascending);
void SortArray(std::span<float> data, bool ascending);
// Untyped form: count elements of the given kind at data (1-based in the library's terms).
void SortArray(void* data, int32_t count, TVarKind kind, bool ascending);

// Inserts value into an already sorted array of fixed length (the last element drops out).
// Typed forms return the 0-based position or -1, the untyped form 1-based or 0.
int32_t SortIntoArray(std::span<double> data, double value, bool ascending, bool allowDuplicates);
int32_t SortIntoArray(std::span<float> data, float value, bool ascending, bool allowDuplicates);
int32_t SortIntoArray(std::span<int32_t> data, int32_t value, bool ascending, bool allowDuplicates);
int32_t SortIntoArray(void* data, int32_t count, TVarKind kind, const void* value, bool ascending,
                      bool allowDuplicates);

// Stores value at index, the following elements moving up by one (the last drops out).
void InsertIntoArray(std::span<double> data, double value, int32_t index);
void InsertIntoArray(std::span<float> data, float value, int32_t index);
void InsertIntoArray(std::span<int32_t> data, int32_t value, int32_t index);
void InsertIntoArray(void* data, int32_t count, TVarKind kind, const void* value, int32_t index);

// The value that would stand at index k if data[lo..hi] were sorted ascending; NaN (the
// range unchanged) when a value of the range is NaN.
double QuickSelect(std::span<double> data, int32_t k, int32_t lo, int32_t hi);

// Status 0 on success, -1 for an index outside the array.
int32_t MinMaxOfArray(const TDoubleArray& data, int32_t lowIx, int32_t highIx, double& minimum, double& maximum,
                      int32_t& minIx, int32_t& maxIx);
int32_t MinMaxOfArray(const TDouble2DArray& data, int32_t outerLow, int32_t innerLow, int32_t outerHigh,
                      int32_t innerHigh, double& minimum, double& maximum, int32_t& minOuter, int32_t& minInner,
                      int32_t& maxOuter, int32_t& maxInner);
int32_t MeanVarOfArray(const TDoubleArray& data, int32_t lowIx, int32_t highIx, double& mean, double& variance);
int32_t MeanVarOfArray(const TDouble2DArray& data, int32_t outerLow, int32_t innerLow, int32_t outerHigh,
                       int32_t innerHigh, double& mean, double& variance);

// ================================================================ random numbers, sums, primes

// True with the given probability (always true for probability >= 1, drawing nothing).
bool BRandom(double probability);
// A Cauchy deviate.
double CRandom(double location, double scale);
// A standard normal deviate (polar Box-Muller; every second call returns the cached value).
double GRandom();
// The long-period generator: a non-zero seed re-seeds it, 0 continues the sequence.
double LongRand(int32_t seed);

// Compensated summation (W. Kahan, 1965): Add carries the rounding error of each addition
// into the next one, so the error of Sum stays near one rounding whatever the number of
// terms, instead of growing with it.  Each Add costs four additions.
class TKahanSum : public TComponent {
 public:
  explicit TKahanSum(TComponent* AOwner);
  ~TKahanSum() override;
  // Sets Sum and the carried error to 0.
  void Reset();
  void Add(double value);
  double Sum = 0.0;  // the sum of the values added since the last Reset

 private:
  double FCompensation = 0.0;  // the low-order part lost by the last addition
};

// The i-th prime for i = 1..4792 (2 .. 46337), 0 otherwise.
int32_t ListOfPrimes(int32_t i);
bool IsPrime(int32_t x);
TIntArray FindPrimeFactors(int32_t x);
void CancelFraction(int32_t& numerator, int32_t& denominator);

// ================================================================ axis scale parameters

// Tick marks of an axis from low to high (either order): tickDist is a step of the
// 1-2-5 series (1, 2, 5 times a power of ten; negative when high < low) that divides the
// span into about |intervals| parts, firstTick the first multiple of the step at or
// beyond low in the direction of high, and subDivs the number of minor intervals between
// two ticks (5 for a step of 1 or 5, 4 for 2).  intervals = 0 asks for the step 1 with 5
// subdivisions (1 subdivision for a span above 10).  The step is never below two units in
// the last place of the larger bound, so ticks always advance.  Equal bounds or bounds
// that are not finite give tickDist = 0, firstTick = low and subDivs = 1.  Raises nothing.
void CalcScalePars(int32_t intervals, long double low, long double high, long double& firstTick,
                   long double& tickDist, Word& subDivs);
// x rounded to the nearest value of the 1-2-5 series with x's sign (mantissas below 1.5
// go to 1, below 3 to 2, below 8 to 5, else to 10); 0 stays 0.
double Round125(double x);
// The series value at or above x (RoundPos125) or at or below x (RoundNeg125).
double RoundPos125(double x);
double RoundNeg125(double x);

// ================================================================ number and angle texts

std::string Decimal(int32_t value, Byte digits);
std::string Octal(int32_t value, Byte digits);
std::string Bin(int32_t value, Byte digits);
std::string EEngStr(double value, int32_t digits);
std::string MakeEFormat(double value, int32_t width, int32_t digits);
std::string strf(double value, int32_t width, int32_t decimals);
std::string Roman(int32_t value);
int32_t StrToIntDefault(const std::string& text, int32_t def);
std::string FPNumToHex(double value);
std::string FPNumToHex(long double value);
std::string FPNumToHex(float value);
double HexToDouble(const std::string& text);
long double HexToExtended(const std::string& text);
float HexToSingle(const std::string& text);
std::string DegreeToStr(double angle, TDegreeFormat format, int32_t decimals);
void ConvertDegrees(double& degrees, double& minutes, double& seconds, TDegreeFormat source, TDegreeFormat target);
void RoundDegrees(int32_t& degrees, int32_t& minutes, int32_t& seconds, bool up);
// Reads an angle written as DegreeToStr writes it (decimal degrees, or degrees with
// minutes and seconds marked by the degree sign, "'" and a double quote) from the 1-based
// position Pos, which is left behind the text read.  AllowComma accepts "," as decimal
// separator besides ".".  ErrCode: 0 success, -1 no number where one was expected,
// -2 minutes or seconds outside 0..60.  The result is the angle in decimal degrees
// (0 on error).
double ScanDegrees(const std::string& Instring, int32_t& Pos, bool AllowComma, int32_t& ErrCode);

// ================================================================ validators and scanners of numeric texts
//
// The unit offers the base library's Hex, ScanDecimal, ScanHex and ScanFPNum as well
// (declared in base/QYR_stringl.h, which this header includes).

int32_t ScanBin(const std::string& Instring, int32_t& Pos);
int32_t ScanOctal(const std::string& Instring, int32_t& Pos);
bool IsValidBin(const std::string& s);
bool IsValidOct(const std::string& s);
bool IsValidHex(const std::string& s);
bool IsValidDecInt(const std::string& s);
bool IsValidDouble(const std::string& s, bool AllowExp, TDecPSep DecPSep);
bool IsValidFPNum(const std::string& s, TDecPSep DecPSep);

// Reads a date and time from Instring by a format of field letters and literal text.
// ErrCode: 0 success, -1 literal text not found, -2 invalid field letter group, -3 invalid
// field text; the result is 0 on error.
double ScanDateTime(const std::string& Instring, const std::string& Format, TLanguage Language, int32_t& ErrCode);

}  // namespace qyr
QYR_PUBLIC_END
