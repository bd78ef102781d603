/*
 * Converts a Variant's stored value to text, double, 64-bit integer or Boolean by switching on the
 * type tag and reading the matching alternative of the held std::variant. Both integer kinds are
 * held as int64_t, and double, currency and date are held as double. AsInt64 and AsBoolean fall
 * back on AsDouble, so its rules for empty, null, Boolean and text values carry over to them.
 * Values that cannot be converted raise EVariantError through CantConvert.
 */
#include "platform/Variants.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/NumberText.h"

namespace qyr {

namespace {
std::string DoubleText(double d) {
  // Shortest text that reads back to the same double, with "." as separator.
  char buf[64];
  // With no format argument, to_chars writes the shortest round-trip form, so 0.1 becomes "0.1".
  // The buffer is far larger than any double's text needs.
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}
[[noreturn]] void CantConvert(const char* what) {
  throw EVariantError(std::string("Could not convert variant to ") + what);
}
}  // namespace

bool Variant::IsNumeric() const {
  switch (FType) {
    case TVarType::varInteger: case TVarType::varInt64: case TVarType::varDouble: case TVarType::varCurrency:
      return true;
    default:
      return false;
  }
}

std::string Variant::AsString() const {
  switch (FType) {
    case TVarType::varEmpty: case TVarType::varNull: return {};
    case TVarType::varInteger: case TVarType::varInt64: return std::to_string(std::get<int64_t>(FValue));
    case TVarType::varDouble: case TVarType::varCurrency: return DoubleText(std::get<double>(FValue));
    case TVarType::varDate: return FormatDateTime("yyyy-mm-dd hh:nn:ss", std::get<double>(FValue));
    case TVarType::varBoolean: return std::get<bool>(FValue) ? "True" : "False";
    case TVarType::varString: return std::get<std::string>(FValue);
  }
  return {};
}

double Variant::AsDouble() const {
  switch (FType) {
    case TVarType::varEmpty: return 0.0;
    case TVarType::varNull: CantConvert("double");
    case TVarType::varInteger: case TVarType::varInt64: return static_cast<double>(std::get<int64_t>(FValue));
    case TVarType::varDouble: case TVarType::varCurrency: case TVarType::varDate: return std::get<double>(FValue);
    // True reads as -1.0, so AsInt64 of true gives -1, and AsBoolean sends every nonzero number
    // back to true.
    case TVarType::varBoolean: return std::get<bool>(FValue) ? -1.0 : 0.0;
    case TVarType::varString: {
      double d = 0;
      // Text that does not parse as a number raises EVariantError rather than returning 0.
      if (!TryStrToFloat(std::get<std::string>(FValue), d, frBlanksAround)) CantConvert("double");
      return d;
    }
  }
  return 0.0;
}

int64_t Variant::AsInt64() const {
  switch (FType) {
    case TVarType::varInteger: case TVarType::varInt64: return std::get<int64_t>(FValue);
    case TVarType::varString: {
      // Integer text is read exactly first, which keeps digits beyond double's 53-bit precision.
      // If that fails, the text goes down the double path below.
      try {
        return StrToInt64(std::get<std::string>(FValue));
      } catch (const EConvertError&) {
      }
      [[fallthrough]];  // a number text with a fraction or an exponent is rounded
    }
    default: {
      double d = AsDouble();
      // The bound keeps Round inside int64_t, whose maximum is about 9.22e18. For example "1e19"
      // raises EVariantError, and an empty value gives 0 through AsDouble.
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) CantConvert("integer");
      // Halves go to the even neighbour, so "2.5" gives 2 and "3.5" gives 4.
      return Round(d);
    }
  }
}

bool Variant::AsBoolean() const {
  switch (FType) {
    case TVarType::varBoolean: return std::get<bool>(FValue);
    case TVarType::varString: {
      const std::string& s = std::get<std::string>(FValue);
      if (SameText(s, "true")) return true;
      if (SameText(s, "false")) return false;
      // Other text must parse as a number: "0" is false, "2" is true, and "yes" raises
      // EVariantError.
      return AsDouble() != 0.0;
    }
    default: return AsDouble() != 0.0;
  }
}

// Both the tag and the value must match, so a date and a double holding the same number are
// unequal, as are Variant(int32_t 1) and Variant(int64_t 1).
bool Variant::operator==(const Variant& o) const { return FType == o.FType && FValue == o.FValue; }

std::string VarToStr(const Variant& v) { return v.AsString(); }

}  // namespace qyr
