// Escaping of text in the library's XML documents.
#include <gtest/gtest.h>

#include <string>

#include "base/QYR_streams.h"

using namespace qyr;

TEST(XmlText, EscapeAndUnescapeRoundTrip) {
  for (std::string s : {"plain", "a<b>&c", "say \"hi\" & 'bye'", "line\nbreak\ttab", "\xC3\xA9t\xC3\xA9", ""})
    EXPECT_EQ(XmlUnescape(XmlEscape(s)), s) << s;
  EXPECT_EQ(XmlEscape("<a & \"b\">"), "&lt;a &amp; &quot;b&quot;&gt;");
  EXPECT_EQ(XmlEscape("x\ny"), "x&#10;y");
}

TEST(XmlText, UnescapeNumericReferencesAndLeavesStrayAmpersands) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"&#65;&#x42;&#x63;", "ABc"},
      {"&#233;", "\xC3\xA9"},           // a character reference becomes UTF-8
      {"fish & chips", "fish & chips"}, // a bare ampersand of an older document stays
      {"&unknown;", "&unknown;"},
      {"&#xD800;", "&#xD800;"},         // a surrogate is no character
      {"&amp;lt;", "&lt;"},             // decoded once only
      {"tail &", "tail &"},
  };
  for (auto c : cases) EXPECT_EQ(XmlUnescape(c.in), c.out) << c.in;
}
