// Copies of an XML document the library wrote, for the tests of its readers: damaged ones
// (cut short at places that matter, one ">" lost), which a reader answers with false,
// leaving its object as it was, and one with its names and signature in upper case, which
// reads as the document does, in any locale.
#pragma once

#include <clocale>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qyrtest {

struct TDamagedDocument {
  std::string What;
  std::string Text;
};

// Doc holds one element Root (lower case, as the writers write it) with children inside.
inline std::vector<TDamagedDocument> DamagedCopies(const std::string& Doc, const std::string& Root) {
  std::vector<TDamagedDocument> out;
  const std::size_t open = Doc.find("<" + Root);
  const std::size_t openEnd = Doc.find('>', open);
  const std::size_t close = Doc.rfind("</" + Root + ">");
  const std::size_t line = Doc.find('\n', openEnd);
  const auto cut = [&](const char* what, std::size_t n) { out.push_back({what, Doc.substr(0, n)}); };
  const auto lose = [&](const char* what, std::size_t at) {
    std::string t = Doc;
    t.erase(at, 1);
    out.push_back({what, t});
  };
  cut("empty", 0);
  if (Doc.rfind("<?xml", 0) == 0) cut("declaration alone", Doc.find('\n') + 1);
  cut("the root's opening tag alone", line + 1);
  cut("cut at a third", Doc.size() / 3);
  cut("cut in the middle", Doc.size() / 2);
  cut("cut just before the closing tag", close);
  cut("cut inside the closing tag", close + 2 + Root.size());
  lose("the root's opening tag without its '>'", openEnd);
  lose("the closing tag without its '>'", close + 2 + Root.size());
  // A child's tags in the middle of the document.
  const std::size_t mid = Doc.find("</", Doc.size() / 2);
  if (mid != std::string::npos && mid < close) {
    lose("a closing tag in the middle without its '>'", Doc.find('>', mid));
    std::size_t start = Doc.rfind('<', mid - 1);
    while (start != std::string::npos && start > 0 && Doc[start + 1] == '/') start = Doc.rfind('<', start - 1);
    if (start != std::string::npos && start > open) lose("an opening tag in the middle without its '>'", Doc.find('>', start));
  }
  return out;
}

// The document with every name of its tags and attributes in upper case (the values as
// they are) and the signature written KORVANTIX.
inline std::string UpperCaseMarkup(const std::string& Doc) {
  std::string t = Doc;
  bool tag = false, quoted = false;
  for (char& c : t) {
    if (c == '<') tag = true;
    else if (c == '>' && !quoted) tag = false;
    else if (c == '"' && tag) quoted = !quoted;
    else if (tag && !quoted && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  for (std::size_t p = t.find("\"Korvantix\""); p != std::string::npos; p = t.find("\"Korvantix\"", p))
    t.replace(p, 11, "\"KORVANTIX\"");
  return t;
}

// Runs Check in the C locale and, where the machine has one, in a Turkish locale (whose
// lower case of "I" is a dotless i); the locale is restored afterwards.
inline void InEveryLocale(const std::function<void(const std::string& Locale)>& Check) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  Check("C");
  for (const char* name : {"tr_TR.UTF-8", "tr_TR.utf8", "tr_TR.ISO-8859-9", "tr_TR"})
    if (std::setlocale(LC_ALL, name)) {
      Check(name);
      break;
    }
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace qyrtest
