// Text helpers shared by the map unit's three documents (calibration, landmarks, symbols);
// internal to the geo package.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "platform/SysUtils.h"

namespace qyr::geodoc {

// An attribute value of a root line, whose reader strips blanks at both ends: escaped,
// with those blanks as character references, so that they read back.
inline std::string EscapeRootValue(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  std::string r;
  for (std::size_t i = 0; i < b; ++i) r += "&#32;";
  r += XmlEscape(s.substr(b, e - b));
  for (std::size_t i = e; i < s.size(); ++i) r += "&#32;";
  return r;
}

inline std::string Unescape(std::string_view s) {
  return s.find('&') == std::string_view::npos ? std::string(s) : XmlUnescape(s);
}

// The shortest general form with up to 15 significant digits ("1.5", "1E-7", "2.5E20"),
// with the decimal separator of the format settings.
inline std::string GeneralFloat(double v) {
  if (!std::isfinite(v)) return v != v ? "NAN" : (v > 0 ? "INF" : "-INF");
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  std::size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    std::size_t k = (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ? 1 : 0;
    while (k + 1 < ex.size() && ex[k] == '0') ++k;
    s = mant + "E" + (neg ? "-" : "") + ex.substr(k);
  }
  const char sep = FormatSettings().DecimalSeparator;
  if (sep != '.')
    for (char& c : s)
      if (c == '.') c = sep;
  return s;
}

// Fixed point with Decimals decimals and a point; no minus sign on a value that shows as 0.
inline std::string Fixed(double v, int Decimals) {
  if (!std::isfinite(v)) return GeneralFloat(v);
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, Decimals);
  std::string s(buf, res.ptr);
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// At most n characters of a UTF-8 text, cut at a character boundary.
inline std::string CutChars(const std::string& s, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) {
      if (chars == n) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

// The attributes of a tag split once into (name, value) views of the attribute text, as
// SplitXMLAttribs splits them: names without regard to case; the first of equal names
// counts.  The text must outlive the object.
class TAttribs {
 public:
  explicit TAttribs(const std::string& Text) : FItems(SplitXMLAttribs(Text)) {}
  // The value of the attribute with the lower-case name Name; empty when absent.
  std::string Get(std::string_view Name) const {
    bool found;
    return Get(Name, found);
  }
  std::string Get(std::string_view Name, bool& Found) const {
    for (const auto& [n, v] : FItems) {
      if (n.size() != Name.size()) continue;
      std::size_t k = 0;
      while (k < n.size() && LoCase(n[k]) == Name[k]) ++k;
      if (k == n.size()) {
        Found = true;
        return std::string(v);
      }
    }
    Found = false;
    return {};
  }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> FItems;
};

inline std::string BoolText(bool b) { return b ? "TRUE" : "FALSE"; }

// An attribute written as ` name="value"`.
inline std::string Attr(const char* Name, const std::string& Value) { return std::string(" ") + Name + "=\"" + Value + "\""; }

}  // namespace qyr::geodoc
