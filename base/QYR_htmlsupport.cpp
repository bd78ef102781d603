// HTML template producer, word counter, URL and entity helpers.
#include "base/QYR_htmlsupport.h"

#include <array>
#include <cstring>

#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "platform/TextFile.h"

namespace qyr {

namespace {

// ---------------------------------------------------------------- UTF-8 helpers

// Decodes the character at s[i] and moves i behind it; an invalid byte is taken as its
// Windows-1252 character.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : 0;
  if (len > 0 && i + static_cast<std::size_t>(len) <= s.size() && IsValidUtf8(s.substr(i, static_cast<std::size_t>(len)))) {
    // The lead byte keeps 5, 4 or 3 payload bits and each continuation byte adds 6. Example: C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(len);
    return c;
  }
  // An invalid byte advances by one. Its Windows-1252 text is decoded again, and the raw byte
  // value is returned when that text is empty.
  ++i;
  std::string u = Cp1252ToUtf8(b0);
  std::size_t j = 0;
  return u.empty() ? b0 : NextCodePoint(u, j);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Entities beyond the Latin-1 table that pages commonly use.
struct NamedEntity {
  std::string_view Name;
  char32_t Code;
};
// This table is searched before the Latin-1 table, so these names never reach it.
constexpr NamedEntity kExtraEntities[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
    {"euro", 0x20AC},   {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"bull", 0x2022},
    {"hellip", 0x2026}, {"trade", 0x2122},
};

// The code point of an entity name (without "&" and ";"), or -1.
int64_t EntityCode(std::string_view name) {
  if (name.empty()) return -1;
  if (name[0] == '#') {
    // Example: "#x41" and "#65" both give 65; "#x" with no digits gives -1.
    bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    std::size_t i = hex ? 2 : 1;
    if (i >= name.size()) return -1;
    int64_t v = 0;
    for (; i < name.size(); ++i) {
      int d = hex ? HexValue(name[i]) : (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : -1);
      if (d < 0) return -1;
      v = v * (hex ? 16 : 10) + d;
      // The range check inside the loop stops long digit strings before v can overflow.
      if (v > 0x10FFFF) return -1;
    }
    // Surrogates and the null character are no characters.
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return -1;
    return v;
  }
  for (const auto& e : kExtraEntities)
    if (e.Name == name) return e.Code;
  // The table is indexed by code point and holds "&name;", so only the part between "&" and ";" is
  // compared.
  for (int code = 160; code <= 255; ++code) {
    std::string_view ent = HTMLLat1Entities[code];  // "&name;"
    if (ent.size() == name.size() + 2 && ent.substr(1, name.size()) == name) return code;
  }
  return -1;
}

bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Position of needle in hay at or after from, ignoring ASCII case; npos when absent.
std::size_t FindNoCase(const std::string& hay, std::string_view needle, std::size_t from = 0) {
  if (needle.size() > hay.size()) return std::string::npos;
  // Only the haystack is lowercased, so the needle must already be lowercase.
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && LowerCase(std::string_view(&hay[i + k], 1))[0] == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string::npos;
}

// Position of an opening tag "<name" (followed by a blank, "/" or ">"), or npos.
std::size_t FindOpeningTag(const std::string& html, std::string_view name, std::size_t from = 0) {
  std::string pat = "<" + std::string(name);
  for (std::size_t p = FindNoCase(html, pat, from); p != std::string::npos; p = FindNoCase(html, pat, p + 1)) {
    std::size_t q = p + pat.size();
    // The check on the next byte keeps "<b" from matching "<body"; a pattern at the very end of
    // the text also counts as a match.
    if (q >= html.size() || IsSpaceByte(html[q]) || html[q] == '>' || html[q] == '/') return p;
  }
  return std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- THtmlProducer

THtmlProducer::THtmlProducer(TComponent* AOwner) : TComponent(AOwner) {}

THtmlProducer::~THtmlProducer() = default;

void THtmlProducer::SetTemplate(const std::string& s) { FTemplate = s; }

// Each line read gets "\r\n" appended, the last one included, so the template always uses CRLF
// line ends whatever the file had.
void THtmlProducer::ReadTemplateFromFile(const std::string& FileName) {
  TTextFile f(FileName);
  f.Reset();
  std::string t;
  std::string line;
  while (!f.Eof()) {
    f.ReadLn(line);
    t += line;
    t += "\r\n";
  }
  f.CloseFile();
  FTemplate = std::move(t);
}

void THtmlProducer::ReadTemplateFromStream(TStream* InStream) {
  if (!InStream) {
    FTemplate.clear();
    return;
  }
  // Rewinding first makes the template the whole stream, not just what follows the current
  // position.
  InStream->SetPosition(0);
  FTemplate = StreamAsString(InStream);
}

// Scans for tags of the form "<#name params>" and hands each to OnHTMLTag; without a handler every
// tag stays as written, so the output equals the template. The result is also kept in
// FConvertedHTML, which ConvertedHTMLAsStream and WriteConvertedHTMLToFile read, so Convert must
// run before them.
std::string THtmlProducer::Convert() {
  const std::string& t = FTemplate;
  std::string out;
  out.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '<' || i + 1 >= t.size() || t[i + 1] != '#') {
      // Copy the plain run up to the next "<" at once.
      std::size_t next = t.find('<', i + 1);
      if (next == std::string::npos) next = t.size();
      out.append(t, i, next - i);
      i = next;
      continue;
    }
    // A tag with no ">" runs to the end of the template.
    std::size_t close = t.find('>', i + 2);
    std::size_t end = close == std::string::npos ? t.size() : close + 1;
    std::string tag = t.substr(i, end - i);
    std::size_t innerEnd = close == std::string::npos ? t.size() : close;
    std::string inner = t.substr(i + 2, innerEnd - (i + 2));
    std::size_t blank = inner.find(' ');
    // Example: "<#Date  fmt >" gives name "date" (lowercased) and params "fmt", with the spaces
    // around the parameters trimmed.
    std::string name = LowerCase(inner.substr(0, blank));
    std::string params;
    if (blank != std::string::npos) {
      std::size_t a = inner.find_first_not_of(' ', blank);
      std::size_t b = inner.find_last_not_of(' ');
      if (a != std::string::npos) params = inner.substr(a, b - a + 1);
    }
    std::string replacement = tag;
    if (OnHTMLTag) OnHTMLTag(this, name, params, replacement);
    out += replacement;
    i = end;
  }
  FConvertedHTML = std::move(out);
  return FConvertedHTML;
}

TStream* THtmlProducer::ConvertedHTMLAsStream() {
  // The stream is owned by the producer, so the pointer returned by an earlier call is no longer
  // valid after this call.
  FStream.reset();
  FStream = std::make_unique<TStringStream>(FConvertedHTML);
  FStream->SetPosition(0);
  return FStream.get();
}

void THtmlProducer::WriteConvertedHTMLToFile(const std::string& FileName) { WriteFileAtomically(FileName, FConvertedHTML); }

// ---------------------------------------------------------------- words and URLs

int32_t CountWordsHTML(const std::string& s, bool IgnoreNumbers, bool& InTag) {
  // InTag is read and written, so a tag that begins in one chunk and ends in the next is still
  // skipped.
  int32_t words = 0;
  int run = 0;            // characters in the current run
  bool runIsNumber = false;
  auto endRun = [&] {
    // A run counts as a word only with at least two characters. Example: "ab<br>7<br>" counts "ab"
    // when the "<" ends it, but not the single "7".
    if (run >= 2 && !(IgnoreNumbers && runIsNumber)) ++words;
    run = 0;
  };
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (InTag) {
      if (c == '>') {
        InTag = false;
        endRun();  // the closing bracket separates like any separator
      }
      continue;
    }
    if (c == '<') {
      InTag = true;
      endRun();
      continue;
    }
    if (WordSeps.Contains(c)) {
      endRun();
      continue;
    }
    // A UTF-8 continuation byte belongs to the character before it.
    if (c >= 0x80 && c < 0xC0 && run > 0) continue;
    // Only the first character decides whether a run is a number, so "4th" is ignored as well when
    // IgnoreNumbers is set.
    if (run == 0) runIsNumber = c >= '0' && c <= '9';
    ++run;
  }
  return words;
}

std::string ExtractHTTPPath(const std::string& URL) {
  if (URL.empty()) return {};
  std::string s = URL;
  std::size_t p = LowerCase(s).find("http://");
  if (p != std::string::npos) s.erase(0, p + 7);
  std::size_t slash = s.rfind('/');
  if (slash == std::string::npos) return s.substr(0, 1);
  return s.substr(0, slash + 1);
}

std::string URLEncode(const std::string& s) {
  static constexpr std::string_view reserved = "!*'();:&=+$,/?%#[]@ ";
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    // Non-ASCII bytes are encoded one by one with uppercase hex, so "é" (C3 A9) becomes "%C3%A9"
    // and a blank becomes "%20".
    if (c >= 0x80 || reserved.find(ch) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string URLDecode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "%" is decoded only when two hex digits follow it; otherwise it is copied unchanged. A "+"
    // stays a "+".
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  // If the decoded bytes are not valid UTF-8, DecodeLegacyText converts them instead.
  return IsValidUtf8(out) ? out : DecodeLegacyText(out);
}

// ---------------------------------------------------------------- entities

std::string AnsiToHTMLEntity(char32_t c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: break;
  }
  // Characters 160 to 255 use the named Latin-1 entity. The C1 range and everything above 255 fall
  // through to a decimal reference, so 0x20AC gives "&#8364;".
  if (c >= 160 && c <= 255) return std::string(HTMLLat1Entities[static_cast<int>(c)]);
  // Characters above 255 and the C1 controls as numeric references.
  if (c >= 128) return "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
  // What is left is ASCII other than the four special characters, written as itself.
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::string MakeStringHTMLCompatible(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) out += AnsiToHTMLEntity(NextCodePoint(s, i));
  return out;
}

std::string HTMLEntityToAnsi(const std::string& Entity) {
  std::string_view name = Entity;
  // The "&" and the ";" are both optional; an unknown name gives an empty string.
  if (!name.empty() && name.front() == '&') name.remove_prefix(1);
  if (!name.empty() && name.back() == ';') name.remove_suffix(1);
  int64_t code = EntityCode(name);
  std::string out;
  if (code >= 0) AppendUtf8(out, static_cast<char32_t>(code));
  return out;
}

std::string ResolveHTMLEntities(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '&') {
      // An entity is at most 32 characters long and ends with ";".
      std::size_t semi = s.find(';', i + 1);
      // The span from "&" to ";" may be at most 32 characters. An unknown or overlong entity is
      // copied a byte at a time. A single pass makes "&amp;lt;" give "&lt;" and not "<".
      if (semi != std::string::npos && semi - i <= 32) {
        int64_t code = EntityCode(std::string_view(s).substr(i + 1, semi - i - 1));
        if (code >= 0) {
          AppendUtf8(out, static_cast<char32_t>(code));
          i = semi + 1;
          continue;
        }
      }
    }
    out += s[i++];
  }
  return out;
}

std::string DefaultHTMLHead(const std::string& Title) {
  // The title is escaped, so a "<" or "&" in it cannot open markup.
  return "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" + MakeStringHTMLCompatible(Title) +
         "</title>\r\n</head>\r\n<body>\r\n";
}

std::string DefaultHTMLFoot() { return "</body>\r\n</html>\r\n"; }

std::string ExtractHTMLBody(const std::string& HTML) {
  std::size_t open = FindOpeningTag(HTML, "body");
  // Without a body tag the whole input counts as the body. A body tag with no ">" gives an empty
  // string, and a missing closing tag lets the body run to the end.
  if (open == std::string::npos) return HTML;
  std::size_t start = HTML.find('>', open);
  if (start == std::string::npos) return {};
  ++start;
  std::size_t close = FindNoCase(HTML, "</body", start);
  if (close == std::string::npos) close = HTML.size();
  return HTML.substr(start, close - start);
}

std::string ConvertHTMLBodyToText(const std::string& HTML) {
  // Both opening and closing forms of these tags break the line, but only when the text is not
  // already at a line start.
  static constexpr std::string_view blockTags[] = {"p",  "div", "li", "tr", "h1", "h2",    "h3",         "h4",  "h5",
                                                   "h6", "ul",  "ol", "table", "hr", "pre", "blockquote", "dt", "dd"};
  const std::string body = ExtractHTMLBody(HTML);
  std::string text;
  text.reserve(body.size());
  // Spaces before a line end are dropped, so no line ends with a blank.
  auto lineBreak = [&] {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += "\r\n";
  };
  auto atLineStart = [&] { return text.empty() || text.back() == '\n'; };
  std::size_t i = 0;
  while (i < body.size()) {
    char c = body[i];
    if (c == '<') {
      if (body.compare(i, 4, "<!--") == 0) {
        std::size_t e = body.find("-->", i + 4);
        i = e == std::string::npos ? body.size() : e + 3;
        continue;
      }
      std::size_t e = body.find('>', i + 1);
      if (e == std::string::npos) e = body.size();
      // The name ends at a blank or "/", so "<br/>" and "<BR>" both give "br".
      std::string inner = LowerCase(std::string_view(body).substr(i + 1, e - i - 1));
      bool closing = !inner.empty() && inner[0] == '/';
      std::size_t a = closing ? 1 : 0;
      std::size_t b = a;
      while (b < inner.size() && !IsSpaceByte(inner[b]) && inner[b] != '/') ++b;
      std::string name = inner.substr(a, b - a);
      i = e < body.size() ? e + 1 : e;
      // Script and style content is skipped up to the matching end tag; if there is none, the rest
      // of the body is skipped.
      if (!closing && (name == "script" || name == "style")) {
        std::size_t endTag = FindNoCase(body, "</" + name, i);
        if (endTag == std::string::npos) {
          i = body.size();
        } else {
          std::size_t gt = body.find('>', endTag);
          i = gt == std::string::npos ? body.size() : gt + 1;
        }
        continue;
      }
      // Unlike the block tags, "br" always breaks, so "<br><br>" leaves an empty line.
      if (name == "br") {
        lineBreak();
      } else {
        for (auto t : blockTags)
          if (name == t) {
            if (!atLineStart()) lineBreak();
            break;
          }
      }
      continue;
    }
    if (IsSpaceByte(c)) {
      // Runs of whitespace collapse to one blank, and none is kept at the start of a line.
      if (!atLineStart() && text.back() != ' ') text += ' ';
      ++i;
      continue;
    }
    text += c;
    ++i;
  }
  while (!text.empty() && (text.back() == ' ')) text.pop_back();
  // Entities are resolved only after the tags are gone, so "&lt;p&gt;" ends up as the text "<p>"
  // and not as a tag.
  return ResolveHTMLEntities(text);
}

}  // namespace qyr
