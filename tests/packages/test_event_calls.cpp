// Every event of the libraries is raised through RaiseEvent(Self, ...) (platform/Classes.h),
// which tells the raising routine whether its object survived the handler.  This check
// reads the sources of the libraries and names every place that still calls a handler the
// old way: the former RaiseEventUnguarded, an event member called directly (`if (OnX)
// OnX(this, ...)`, `FOnX(...)`, `C.OnChange(&C)`), or a copy of an event called (`auto h =
// OnX; h(...)`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace eventcalls {

// Files that still raise events the old way, until the work on their folder converts them.
// A file on this list passes; a file off it fails at its first old call; a file on it
// that has none left fails too, so that the list only shrinks.
const std::set<std::string> kPendingConversion = {
    "base/QYR_dstruct.cpp",
    "base/QYR_filesys_savedlg.cpp",
    "base/QYR_htmlsupport.cpp",
    "geo/QYR_GeoDB_files.cpp",
};

// The change notices' own machinery calls the program's OnChange under its own check
// (TChangeNotifier::NotifyChange answers whether the object survived).
const std::set<std::string> kMechanism = {"platform/Watchers.h"};

struct TSource {
  std::string Rel;   // the path in the tree, e.g. "gui/QYR_Meter.cpp"
  std::string Code;  // the text with comments and literals blanked (line breaks kept)
};

std::string ReadText(const std::filesystem::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Comments, string and character literals become blanks, so that only code is matched;
// line breaks stay, so that offsets keep their line numbers.
std::string CodeOnly(const std::string& T) {
  std::string out = T;
  enum { kCode, kLine, kBlock, kString, kChar, kRaw } state = kCode;
  std::string rawEnd;
  for (std::size_t i = 0; i < T.size(); ++i) {
    const char c = T[i], n = i + 1 < T.size() ? T[i + 1] : '\0';
    auto blank = [&](std::size_t k) {
      if (T[k] != '\n') out[k] = ' ';
    };
    switch (state) {
      case kCode:
        if (c == '/' && n == '/') {
          state = kLine;
          blank(i);
        } else if (c == '/' && n == '*') {
          state = kBlock;
          blank(i);
          blank(++i);
        } else if (c == 'R' && n == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(T[i - 1])) || T[i - 1] == '_'))) {
          const std::size_t open = T.find('(', i + 2);
          rawEnd = ")" + T.substr(i + 2, open - (i + 2)) + "\"";
          state = kRaw;
          for (std::size_t k = i; k <= open && k < T.size(); ++k) blank(k);
          i = open;
        } else if (c == '"') {
          state = kString;
        } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(T[i - 1])))) {
          state = kChar;  // a digit separator (1'000) is no literal
        }
        break;
      case kLine:
        if (c == '\n')
          state = kCode;
        else
          blank(i);
        break;
      case kBlock:
        blank(i);
        if (c == '*' && n == '/') {
          blank(++i);
          state = kCode;
        }
        break;
      case kString:
      case kChar:
        if (c == '\\') {
          blank(i);
          blank(++i);
        } else if (c == (state == kString ? '"' : '\'')) {
          state = kCode;
        } else {
          blank(i);
        }
        break;
      case kRaw:
        if (T.compare(i, rawEnd.size(), rawEnd) == 0) {
          for (std::size_t k = i; k + 1 < i + rawEnd.size(); ++k) blank(k);
          i += rawEnd.size() - 1;
          state = kCode;
        } else {
          blank(i);
        }
        break;
    }
  }
  return out;
}

std::vector<TSource> LibrarySources() {
  namespace fs = std::filesystem;
  std::vector<TSource> out;
  for (const char* folder : {"platform", "base", "math", "gui", "chart", "plot3d", "geo", "chem"}) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(QYR_SOURCE_DIR) / folder, ec)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
      out.push_back({fs::relative(e.path(), QYR_SOURCE_DIR).generic_string(), CodeOnly(ReadText(e.path()))});
    }
  }
  std::sort(out.begin(), out.end(), [](const TSource& a, const TSource& b) { return a.Rel < b.Rel; });
  return out;
}

// A token of the code: a name, or a punctuation mark ("::" and "->" as one).
struct TToken {
  std::string Text;
  std::size_t At;
};

std::vector<TToken> Tokens(const std::string& Code) {
  std::vector<TToken> out;
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t i = 0; i < Code.size();) {
    const char c = Code[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (word(c)) {
      std::size_t e = i;
      while (e < Code.size() && word(Code[e])) ++e;
      out.push_back({Code.substr(i, e - i), i});
      i = e;
    } else if ((c == ':' || c == '-') && i + 1 < Code.size() && Code[i + 1] == (c == ':' ? ':' : '>')) {
      out.push_back({Code.substr(i, 2), i});
      i += 2;
    } else {
      out.push_back({std::string(1, c), i});
      ++i;
    }
  }
  return out;
}

bool IsName(const std::string& T) {
  return !T.empty() && (std::isalpha(static_cast<unsigned char>(T[0])) || T[0] == '_');
}

// An event's name: On or FOn and a capital.
bool IsEventLike(const std::string& T) {
  const std::size_t o = T.rfind("On", 1);
  return (o == 0 || (o == 1 && T[0] == 'F')) && T.size() > o + 2 && std::isupper(static_cast<unsigned char>(T[o + 2]));
}

int LineOf(const std::string& Code, std::size_t At) {
  return 1 + static_cast<int>(std::count(Code.begin(), Code.begin() + static_cast<std::ptrdiff_t>(At), '\n'));
}

const std::set<std::string>& CallKeywords() {
  static const std::set<std::string> k = {"return", "else", "do", "co_return", "throw", "case"};
  return k;
}

// The names of the events: members called On... or FOn... declared with a type
// (`TNotifyEvent OnClick;`, `std::function<void(TObject*)> FOnRepeatClick = nullptr;`).
std::set<std::string> EventNames(const std::vector<TSource>& Sources) {
  std::set<std::string> names;
  for (const TSource& s : Sources) {
    const std::vector<TToken> t = Tokens(s.Code);
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
      if (!IsEventLike(t[i].Text)) continue;
      const std::string& next = t[i + 1].Text;
      const std::string& prev = t[i - 1].Text;
      const bool typed = prev == ">" || (IsName(prev) && !CallKeywords().count(prev));
      if (typed && (next == ";" || next == "=" || next == "{")) names.insert(t[i].Text);
    }
  }
  return names;
}

// How a name followed by "(" is used: a call, a declaration or definition of a function of
// that name, or a member initialiser.
enum class TUse { Call, Declaration, Initialiser };

TUse UseOf(const std::vector<TToken>& T, std::size_t I) {
  if (I == 0) return TUse::Call;
  const std::string& p = T[I - 1].Text;
  if (IsName(p)) return CallKeywords().count(p) ? TUse::Call : TUse::Declaration;  // `void OnX(` declares
  if (p == "::") return TUse::Declaration;
  if (p == ":") return TUse::Initialiser;
  if (p != ",") return TUse::Call;
  // After a comma: an argument of a call, or the next member of an initialiser list.
  int depth = 0;
  for (std::size_t k = I - 1; k-- > 0;) {
    const std::string& c = T[k].Text;
    if (c == ")" || c == "]" || c == "}") {
      ++depth;
    } else if (c == "(" || c == "[" || c == "{") {
      if (depth == 0) return TUse::Call;
      --depth;
    } else if (depth == 0 && c == ";") {
      return TUse::Call;
    } else if (depth == 0 && c == ":") {
      return TUse::Initialiser;
    }
  }
  return TUse::Call;
}

struct TFinding {
  std::string Where;
  std::string What;
};

std::vector<TFinding> OldEventCalls(const TSource& S, const std::set<std::string>& Events) {
  std::vector<TFinding> out;
  const std::vector<TToken> t = Tokens(S.Code);
  auto add = [&](std::size_t At, const std::string& What) {
    out.push_back({S.Rel + ":" + std::to_string(LineOf(S.Code, At)), What});
  };
  auto opens = [&](std::size_t i) { return i + 2 < t.size() && t[i + 1].Text == "(" && t[i + 2].Text != ")"; };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string& name = t[i].Text;
    // RaiseEventUnguarded called (its definition is no call).
    if (name == "RaiseEventUnguarded" && i + 1 < t.size() && t[i + 1].Text == "(" &&
        (i == 0 || t[i - 1].Text != "void"))
      add(t[i].At, "RaiseEventUnguarded");
    if (!Events.count(name)) continue;
    // An event member called: its name, "(", and at least one argument.
    if (opens(i) && UseOf(t, i) == TUse::Call) add(t[i].At, name + "(...)");
    // A copy of an event called a little further on: `auto h = OnX;` ... `h(`.
    if (i + 1 < t.size() && t[i + 1].Text == ";") {
      std::size_t k = i;
      while (k >= 2 && (t[k - 1].Text == "->" || t[k - 1].Text == ".") && IsName(t[k - 2].Text)) k -= 2;
      if (k >= 3 && t[k - 1].Text == "=" && IsName(t[k - 2].Text) &&
          (IsName(t[k - 3].Text) || t[k - 3].Text == ">" || t[k - 3].Text == "&")) {
        const std::string& copy = t[k - 2].Text;
        for (std::size_t j = i + 2; j < t.size() && j < i + 120; ++j)
          if (t[j].Text == copy && opens(j) && UseOf(t, j) == TUse::Call) {
            add(t[j].At, name + " copied and called");
            break;
          }
      }
    }
  }
  return out;
}

}  // namespace eventcalls

// New handlers stay on the one mechanism: no RaiseEventUnguarded, no event member called
// directly, outside the files whose folders are still being converted.
TEST(Packages, EventsAreRaisedThroughRaiseEvent) {
  namespace ec = eventcalls;
  const std::vector<ec::TSource> sources = ec::LibrarySources();
  ASSERT_GT(sources.size(), 100u);
  const std::set<std::string> events = ec::EventNames(sources);
  // The declarations are found: the common events of the controls and of the objects.
  for (const char* e : {"OnClick", "OnMouseWheel", "OnResize", "OnChange", "OnPaint", "FOnRepeatClick"})
    EXPECT_TRUE(events.count(e)) << e;
  std::string found, stale;
  std::set<std::string> withOldCalls;
  for (const ec::TSource& s : sources) {
    if (ec::kMechanism.count(s.Rel)) continue;
    const auto calls = ec::OldEventCalls(s, events);
    if (!calls.empty()) withOldCalls.insert(s.Rel);
    if (ec::kPendingConversion.count(s.Rel)) continue;
    for (const ec::TFinding& f : calls) found += "\n  " + f.Where + ": " + f.What;
  }
  for (const std::string& f : ec::kPendingConversion)
    if (!withOldCalls.count(f)) stale += "\n  " + f;
  EXPECT_TRUE(found.empty()) << "events raised without RaiseEvent(Self, ...):" << found;
  EXPECT_TRUE(stale.empty()) << "converted already, take them off the pending list:" << stale;
}

// The reader of the sources tells calls from declarations, initialisers, comments and texts.
TEST(Packages, EventCallCheckSeesCallsOnly) {
  namespace ec = eventcalls;
  const std::set<std::string> events = {"OnClick", "FOnClick", "OnChange"};
  struct {
    const char* Code;
    int Calls;
  } cases[] = {
      {"void f() { if (OnClick) OnClick(this); }", 1},
      {"void f() { FOnClick(this, 1); }", 1},
      {"void f(T& C) { if (C.OnChange) C.OnChange(&C); }", 1},
      {"void f() { g(1, OnClick(this)); }", 1},
      {"void f() { auto h = OnClick;\n  h(this); }", 1},
      {"void f() { RaiseEventUnguarded(OnClick, this); }", 1},
      {"void f() { if (!RaiseEvent(this, OnClick, this)) return; }", 0},
      {"T::T(const T& S) : OnChange(S.OnChange), FOnClick(S.FOnClick) {}", 0},
      {"TNotifyEvent OnClick;\nvoid OnChange(TObject* Sender);", 0},
      {"void T::OnChange(TObject* S) {}", 0},
      {"// if (OnClick) OnClick(this);\nconst char* s = \"OnClick(this)\";", 0},
      {"template <class H> void RaiseEventUnguarded(const H& h) {}", 0},
      {"OnClick = [](TObject*) {};\nbool b = OnClick();", 0},
  };
  for (const auto& c : cases) {
    const ec::TSource s{"x.cpp", ec::CodeOnly(c.Code)};
    EXPECT_EQ(static_cast<int>(ec::OldEventCalls(s, events).size()), c.Calls) << c.Code;
  }
}
