// A variant value: empty, null, integer, floating-point, currency, text, Boolean or date.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/Export.h"
#include "platform/SysUtils.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TVarType { varEmpty, varNull, varInteger, varInt64, varDouble, varCurrency, varString, varBoolean, varDate };

class Variant {
 public:
  Variant() = default;
  // Both integer widths are stored as int64_t; only the tag tells them apart.
  Variant(int32_t v) : FType(TVarType::varInteger), FValue(static_cast<int64_t>(v)) {}
  Variant(int64_t v) : FType(TVarType::varInt64), FValue(v) {}
  Variant(double v) : FType(TVarType::varDouble), FValue(v) {}
  Variant(bool v) : FType(TVarType::varBoolean), FValue(v) {}
  Variant(const std::string& v) : FType(TVarType::varString), FValue(v) {}
  Variant(std::string&& v) : FType(TVarType::varString), FValue(std::move(v)) {}
  Variant(const char* v) : FType(TVarType::varString), FValue(std::string(v)) {}

  // Null, date and currency share storage with empty and double, so these factories first build
  // that value and then overwrite the tag.
  static Variant Null() { Variant v; v.FType = TVarType::varNull; return v; }
  static Variant FromDate(TDateTime d) { Variant v(d); v.FType = TVarType::varDate; return v; }
  static Variant FromCurrency(double c) { Variant v(c); v.FType = TVarType::varCurrency; return v; }

  TVarType VarType() const { return FType; }
  bool IsEmpty() const { return FType == TVarType::varEmpty; }
  bool IsNull() const { return FType == TVarType::varNull; }
  bool IsNumeric() const;

  // Conversions raise EVariantError when the value cannot be converted.
  std::string AsString() const;
  double AsDouble() const;
  int64_t AsInt64() const;
  bool AsBoolean() const;

  bool operator==(const Variant& o) const;

 private:
  TVarType FType = TVarType::varEmpty;
  // The alternative follows FType: monostate for empty and null, int64_t for both integer tags,
  // double for double, currency and date, then bool and string. The conversions read it with
  // std::get, so a tag that disagrees with the alternative makes std::get throw
  // std::bad_variant_access.
  std::variant<std::monostate, int64_t, double, bool, std::string> FValue;
};

// Text of a variant; empty for empty and null values.
std::string VarToStr(const Variant& v);

}  // namespace qyr
QYR_PUBLIC_END
