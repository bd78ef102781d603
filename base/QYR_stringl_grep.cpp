// The regular-expression component TGrep: compiler into at most 64 tokens and a
// backtracking matcher that tries repetitions shortest first.
#include <algorithm>

#include "base/QYR_stringl.h"
#include "platform/TextFile.h"

namespace qyr {

namespace {

// Literal text sits in Params[1..NumChars], with slot 0 unused; appendLiteral refuses any text
// that would push NumChars past this count.
constexpr int32_t kMaxLiteral = 255;

// Returns the value 0..15 of a hexadecimal digit, or -1 for any other character, so callers test
// for >= 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Replaces each "\#hh" escape by the character with code hh.  A backslash pair is copied
// as it is, so "\\#41" stays a backslash escape followed by the text "#41".
std::string ReplaceHexEscapes(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // An escape needs four characters (backslash, '#', two hex digits), and the check i + 3 < size
    // keeps s[i + 3] in range; for example "\#4a" gives the character with code 4 * 16 + 10 = 74.
    if (i + 3 < s.size() && s[i + 1] == '#' && HexDigit(s[i + 2]) >= 0 && HexDigit(s[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
      // Skips '#' and both digits; the loop's ++i then moves past the second digit.
      i += 3;
    } else {
      out += s[i];
      // The escaped character is copied with its backslash, so a doubled backslash is never read
      // as the start of a hex escape. A lone backslash at the end is copied by itself.
      if (i + 1 < s.size()) out += s[++i];
    }
  }
  return out;
}

// Only repetitions backtrack in Test; MatchString uses this to decide whether failed positions
// need remembering.
bool IsOperator(TGrepTokenAct a) {
  return a == TGrepTokenAct::taMult0 || a == TGrepTokenAct::taMult1 || a == TGrepTokenAct::taOpti;
}

std::string LiteralText(const TGrepToken& t) {
  std::string s;
  // The i < 256 bound keeps the reads inside Params whatever NumChars holds.
  for (int32_t i = 1; i <= t.NumChars && i < 256; ++i) s += t.Params[static_cast<std::size_t>(i)];
  return s;
}

// Set membership is a '*' at the index of the byte code, and ' ' otherwise, so the members come
// out in ascending code order.
std::string SetMembers(const TGrepToken& t) {
  std::string s;
  for (int c = 0; c < 256; ++c)
    if (t.Params[static_cast<std::size_t>(c)] == '*') s += static_cast<char>(c);
  return s;
}

}  // namespace

// Codes not listed give a text that carries the number.
std::string GrepErrorText(int32_t ErrorNumber) {
  switch (ErrorNumber) {
    case grepErrNone: return "no errors";
    case grepErrBadStart: return "reg.exp. must not start with $, *, ?, or +";
    case grepErrCircumflex: return "circumflex not allowed here";
    case grepErrAfterEol: return "no character allowed after end of line";
    case grepErrEmptySet: return "empty set";
    case grepErrCircumflexInSet: return "circumflex has to be quoted in set";
    case grepErrSetBrackets: return "mismatch of set brackets";
    case grepErrMinus: return "minus not allowed here";
    case grepErrGroupBrackets: return "mismatch of group brackets";
    case grepErrOperator: return "*, ?, + have to be applied to groups or sets only";
    case grepErrTooManyTokens: return "reg.exp. too long (more than 64 tokens)";
    case grepErrLiteralTooLong: return "text or group too long (more than 255 characters)";
    default: return "unknown error " + std::to_string(ErrorNumber);
  }
}

TGrep::TGrep(TComponent* AOwner) : TComponent(AOwner) {}

TGrep::~TGrep() = default;

// The source is kept even when it fails to compile. The error stays in FLastError, which makes
// MatchString return false; it is thrown only when FStopOnError is set.
void TGrep::SetRegExp(const std::string& s) {
  FRegExp = s;
  int32_t err = CompileRegExp(s);
  if (err != grepErrNone && FStopOnError)
    throw EQYRStringlError("Component \"" + Name() + "\": error in regular expression - " + GrepErrorText(err));
}

// Case folding is applied while compiling, so the expression is compiled again; an error here is
// only recorded, never thrown.
void TGrep::SetIgnoreCase(bool Value) {
  FIgnoreCase = Value;
  CompileRegExp(FRegExp);
}

// Builds the tokens left to right in one pass and stops at the first error. Tokens made before the
// error stay counted in FNrOfRegExpTokens, and the code is also stored in FLastError.
int32_t TGrep::CompileRegExp(const std::string& src) {
  using A = TGrepTokenAct;
  // Under IgnoreCase the expression is lower-cased, including the characters written
  // as hexadecimal escapes, which would otherwise never meet the lower-cased subject.
  const std::string hexed = ReplaceHexEscapes(src);
  const std::string e = FIgnoreCase ? LowerCase(hexed) : hexed;
  const std::size_t m = e.size();

  FTokens = TRegExp{};
  FNrOfRegExpTokens = 0;

  // What the last element of the expression was: an operator needs to know what it
  // repeats, and a group directly after a group continues it.
  enum class Last { None, Bol, Char, Group, EmptyGroup, Any, Set, Operator, Eol } last = Last::None;
  int32_t lastLen = 0;  // length of the last literal element (character or group)
  int32_t err = grepErrNone;

  // Valid only after newToken has succeeded at least once.
  auto cur = [&]() -> TGrepToken& { return FTokens[static_cast<std::size_t>(FNrOfRegExpTokens - 1)]; };
  // Adds a token with empty literal text, or fails with grepErrTooManyTokens once GrepMaxTokens
  // tokens exist.
  auto newToken = [&](A action, int32_t numChars) -> bool {
    if (FNrOfRegExpTokens >= GrepMaxTokens) {
      err = grepErrTooManyTokens;
      return false;
    }
    ++FNrOfRegExpTokens;
    cur().Action = action;
    cur().NumChars = numChars;
    return true;
  };
  auto appendLiteral = [&](std::string_view text) -> bool {
    TGrepToken& t = cur();
    // The length is checked before any byte is copied, so text that is too long adds nothing.
    if (t.NumChars + static_cast<int32_t>(text.size()) > kMaxLiteral) {
      err = grepErrLiteralTooLong;
      return false;
    }
    // Pre-increment writes from index 1 on, matching the literal layout.
    for (char c : text) t.Params[static_cast<std::size_t>(++t.NumChars)] = c;
    return true;
  };
  auto addChar = [&](char c) {
    // Consecutive characters, and characters after a group, extend one taNormal token. After an
    // operator the current action is no longer taNormal, so a new token starts; "ab*" first builds
    // "ab", and the '*' then splits "b" off.
    bool inProgress = (last == Last::Char || last == Last::Group) && cur().Action == A::taNormal;
    if (!inProgress && !newToken(A::taNormal, 0)) return;
    if (appendLiteral(std::string_view(&c, 1))) {
      last = Last::Char;
      lastLen = 1;
    }
  };

  for (std::size_t i = 0; i < m && err == grepErrNone; ++i) {
    const char c = e[i];
    // '$' must be the last character of the expression.
    if (last == Last::Eol) {
      err = grepErrAfterEol;
      break;
    }
    switch (c) {
      case '\\':
        // The escaped character is taken literally; a backslash at the very end stands for itself.
        addChar(i + 1 < m ? e[++i] : '\\');
        break;
      case '.':
        if (newToken(A::taAnyByte, 0)) last = Last::Any;
        break;
      case '[': {
        // NumChars -1 marks a set, 0 any character, and > 0 a literal; RepeatMatches and
        // PrintRegExp branch on this sign.
        if (!newToken(A::taSet, -1)) break;
        TGrepToken& t = cur();
        t.Params.fill(' ');
        bool negate = false;
        bool haveRemembered = false;
        unsigned char remembered = 0;
        ++i;
        // "[]" is an error because a ']' directly after '[' cannot be a member.
        if (i < m && e[i] == ']') {
          err = grepErrEmptySet;
          break;
        }
        if (i < m && e[i] == '^') {
          negate = true;
          ++i;
        }
        // A range needs a lower bound, so a set cannot open with '-'.
        if (i < m && e[i] == '-') {
          err = grepErrMinus;
          break;
        }
        bool closed = false;
        for (; i < m; ++i) {
          char d = e[i];
          if (d == ']') {
            closed = true;
            break;
          }
          if (d == '^') {
            err = grepErrCircumflexInSet;
            break;
          }
          // A '-' just before ']' or at the end of the expression is an ordinary member: "[a-]"
          // holds 'a' and '-'.
          if (d == '-' && i + 1 < m && e[i + 1] != ']') {
            if (!haveRemembered) {
              err = grepErrMinus;
              break;
            }
            char hiChar = e[++i];
            if (hiChar == '^') {
              err = grepErrCircumflexInSet;
              break;
            }
            if (hiChar == '\\' && i + 1 < m) hiChar = e[++i];
            auto lo = remembered;
            auto hi = static_cast<unsigned char>(hiChar);
            // Reversed bounds are accepted: "[z-a]" equals "[a-z]".
            if (lo > hi) std::swap(lo, hi);
            for (int k = lo; k <= hi; ++k) t.Params[static_cast<std::size_t>(k)] = '*';
            // The upper bound, as written, becomes the next lower bound, so "[a-c-e]" marks a
            // through e.
            remembered = static_cast<unsigned char>(hiChar);
            continue;
          }
          // An escape admits ']', '^' or '-' as a plain member.
          if (d == '\\' && i + 1 < m) d = e[++i];
          remembered = static_cast<unsigned char>(d);
          haveRemembered = true;
          t.Params[remembered] = '*';
        }
        if (err != grepErrNone) break;
        // An unclosed set ends the expression with the members collected so far; "[^]"
        // closes a set without members, which the negation turns into every character.
        if (negate)
          for (char& p : t.Params) p = p == '*' ? ' ' : '*';
        last = Last::Set;
        if (!closed) i = m;
        break;
      }
      case ']':
        // A ']' outside a set has no opening bracket.
        err = grepErrSetBrackets;
        break;
      case '(': {
        // The group text runs to ')' with escapes resolved; a '(' inside it is plain text.
        std::string text;
        ++i;
        for (; i < m && e[i] != ')'; ++i) {
          char d = e[i];
          if (d == '\\') {
            d = i + 1 < m ? e[++i] : '\\';
          } else if (d == '^') {
            err = grepErrCircumflex;
            break;
          }
          text += d;
        }
        if (err != grepErrNone) break;
        // "()" adds no token. EmptyGroup makes a following operator fail, but after a group the
        // state stays Group, so in "(ab)()(cd)" the third group still joins the first.
        if (text.empty()) {
          if (last != Last::Group) last = Last::EmptyGroup;
          break;
        }
        // A group right after a group's closing bracket continues that group; after an
        // operator it starts a token of its own.
        if (last == Last::Group && cur().Action == A::taNormal) {
          // lastLen grows over joined groups, so in "(ab)(cd)*" the operator repeats all four
          // characters "abcd".
          if (appendLiteral(text)) lastLen += static_cast<int32_t>(text.size());
        } else if (newToken(A::taNormal, 0) && appendLiteral(text)) {
          lastLen = static_cast<int32_t>(text.size());
        }
        if (err == grepErrNone) last = Last::Group;
        break;
      }
      case ')':
        err = grepErrGroupBrackets;
        break;
      case '^':
        // '^' is valid only as the first character and becomes its own token.
        if (i == 0) {
          if (newToken(A::taBol, 0)) last = Last::Bol;
        } else {
          err = grepErrCircumflex;
        }
        break;
      case '$':
        if (i == 0) {
          err = grepErrBadStart;
        } else if (newToken(A::taEol, 0)) {
          last = Last::Eol;
        }
        break;
      case '*':
      case '+':
      case '?': {
        // An operator at the start has nothing to repeat.
        if (i == 0) {
          err = grepErrBadStart;
          break;
        }
        const A op = c == '*' ? A::taMult0 : c == '+' ? A::taMult1 : A::taOpti;
        // A '.' or a set is one token already, so it simply changes its action.
        if (last == Last::Any || last == Last::Set) {
          cur().Action = op;  // NumChars stays 0 (any character) or -1 (set)
        } else if (last == Last::Char || last == Last::Group) {
          TGrepToken& t = cur();
          // When the last element fills the whole token, as in "(ab)*", the token itself becomes
          // the repetition.
          if (t.NumChars == lastLen) {
            t.Action = op;
          } else {
            // The operator takes the last character or group of the literal.
            std::string tail = LiteralText(t).substr(static_cast<std::size_t>(t.NumChars - lastLen));
            // In "abc*" the literal shrinks to "ab" and a new token repeats "c".
            t.NumChars -= lastLen;
            if (!newToken(op, 0) || !appendLiteral(tail)) break;
          }
        } else {
          // Reached after '^', an empty group or another operator, so "a**" fails.
          err = grepErrOperator;
          break;
        }
        // Marking the state as Operator makes the next character open a new token and a second
        // operator fail.
        last = Last::Operator;
        break;
      }
      case '-':
        // A minus right after a set's closing bracket is not allowed.
        if (last == Last::Set) {
          err = grepErrMinus;
          break;
        }
        addChar(c);
        break;
      default:
        addChar(c);
        break;
    }
  }
  // Tokens and error are kept for MatchString, PrintRegExp and GetRegExpToken.
  FLastError = err;
  return err;
}

// ---------------------------------------------------------------- matching

int32_t TGrep::RepeatLen(const TGrepToken& t) const { return t.NumChars > 0 ? t.NumChars : 1; }

// p is 1-based. A literal must match all NumChars bytes from p, any-character matches any byte,
// and a set matches on membership; a position past the end never matches.
bool TGrep::RepeatMatches(const TGrepToken& t, int32_t p) const {
  const auto n = static_cast<int32_t>(FSubject.size());
  if (t.NumChars > 0) {
    // The literal fits only when its last byte p + NumChars - 1 lies within n; with n = 5, "ab" at
    // p = 5 gives 6 > 5 and fails.
    if (p + t.NumChars - 1 > n) return false;
    return std::equal(t.Params.begin() + 1, t.Params.begin() + 1 + t.NumChars, FSubject.begin() + (p - 1));
  }
  if (p > n) return false;
  if (t.NumChars == 0) return true;
  return t.Params[static_cast<unsigned char>(FSubject[static_cast<std::size_t>(p - 1)])] == '*';
}

// Steps in whole repetitions while they match and returns the position of the last byte covered,
// or p - 1 for none; "ab" from p = 1 in "ababx" stops at q = 5 and returns 4.
int32_t TGrep::LongestRunEnd(const TGrepToken& t, int32_t p) const {
  const int32_t len = RepeatLen(t);
  int32_t q = p;
  while (RepeatMatches(t, q)) q += len;
  return q - 1;
}

// Returns whether tokens k through the last match from position p. The last token sets
// FMatchEndPos, and each succeeding token records its start in ValidFrom.
bool TGrep::Test(int32_t k, int32_t p) {
  using A = TGrepTokenAct;
  std::size_t memoIx = 0;
  if (!FFailed.empty()) {
    // Rows are tokens and columns are positions 0..n+1, with one bit per pair; a set bit means a
    // failure already seen.
    memoIx = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(FMemoStride) + static_cast<std::size_t>(p);
    if (FFailed[memoIx >> 6] & (uint64_t{1} << (memoIx & 63))) return false;
  }
  TGrepToken& t = FTokens[static_cast<std::size_t>(k - 1)];
  const bool last = k == FNrOfRegExpTokens;
  const auto n = static_cast<int32_t>(FSubject.size());
  bool ok = false;
  switch (t.Action) {
    case A::taNormal:
    case A::taAnyByte:
    case A::taSet:
      if (RepeatMatches(t, p)) {
        // Any-character and a set consume one byte; a literal consumes all its characters.
        const int32_t len = t.Action == A::taNormal ? t.NumChars : 1;
        if (last) {
          ok = true;
          FMatchEndPos = p + len - 1;
        } else {
          ok = Test(k + 1, p + len);
        }
      }
      break;
    case A::taBol:
      // '^' matches only at the first byte of the subject.
      if (p == 1) {
        if (last) {
          ok = true;
          FMatchEndPos = 1;
        } else {
          ok = Test(k + 1, 1);
        }
      }
      break;
    case A::taEol:
      // '$' matches just past the last byte; compiling leaves it as the final token.
      if (p == n + 1) {
        ok = true;
        FMatchEndPos = n;
      }
      break;
    case A::taMult0:
    case A::taMult1: {
      int32_t q = p;
      // '+' needs one repetition before the rest is tried.
      if (t.Action == A::taMult1) {
        if (!RepeatMatches(t, p)) break;
        q = p + RepeatLen(t);
      }
      // As the final token, the repetition takes the longest run, unlike the shortest-first search
      // used between tokens.
      if (last) {
        ok = true;
        FMatchEndPos = LongestRunEnd(t, p);
        break;
      }
      // Shortest first: the rest is tried after 0, 1, 2 ... further repetitions.
      const int32_t len = RepeatLen(t);
      // For "a*b" on "aab", the rest fails at positions 1 and 2 and succeeds at 3 after two
      // repetitions; the loop ends once a repetition no longer matches.
      for (;;) {
        if (Test(k + 1, q)) {
          ok = true;
          break;
        }
        if (!RepeatMatches(t, q)) break;
        q += len;
      }
      break;
    }
    case A::taOpti: {
      const bool x = RepeatMatches(t, p);
      if (last) {
        ok = true;
        // The match ends after one repetition if it fits, otherwise just before p (an empty
        // optional part).
        FMatchEndPos = x ? p + RepeatLen(t) - 1 : p - 1;
      } else {
        // Skipping the optional part is tried before taking it.
        ok = Test(k + 1, p) || (x && Test(k + 1, p + RepeatLen(t)));
      }
      break;
    }
  }
  if (ok) {
    t.ValidFrom = p;
  } else if (!FFailed.empty()) {
    // Only failures are remembered; successes are computed again when reached.
    FFailed[memoIx >> 6] |= uint64_t{1} << (memoIx & 63);
  }
  return ok;
}

// Positions are 1-based. MatchPos is written only on success, and FMatchStartPos and FMatchEndPos
// are 0 after a failure.
bool TGrep::MatchString(const std::string& Instring, int32_t& MatchPos) {
  FMatchStartPos = 0;
  FMatchEndPos = 0;
  // A failed compile or an empty expression never matches.
  if (FLastError != grepErrNone || FNrOfRegExpTokens == 0) return false;

  // lowered must outlive the view FSubject, which is cleared before this function returns.
  const std::string lowered = FIgnoreCase ? LowerCase(Instring) : std::string();
  FSubject = FIgnoreCase ? std::string_view(lowered) : std::string_view(Instring);
  const auto n = static_cast<int32_t>(FSubject.size());
  // A start position below 1 counts as 1.
  const int32_t start = std::max<int32_t>(1, FSearchStartPos);

  // A repetition that is followed by further tokens may be retried from many positions;
  // remembering the (token, position) pairs that failed keeps the search polynomial.
  bool backtracks = false;
  // The final token is excluded because a repetition there takes its longest run and never loops.
  for (int32_t k = 1; k < FNrOfRegExpTokens; ++k)
    if (IsOperator(FTokens[static_cast<std::size_t>(k - 1)].Action)) backtracks = true;
  FFailed.clear();
  if (backtracks) {
    // Positions reach n + 1 (just past the end), so each row holds n + 2 entries.
    FMemoStride = n + 2;
    // Rounded up to whole 64-bit words: 3 tokens with n = 10 need 36 bits, which is one word.
    FFailed.assign((static_cast<std::size_t>(FNrOfRegExpTokens) * static_cast<std::size_t>(FMemoStride) + 63) / 64, 0);
  }

  bool found = false;
  if (FNrOfRegExpTokens == 1 && FTokens[0].Action == TGrepTokenAct::taMult0) {
    // A single zero-or-more token matches every subject, at the first position tried;
    // the match ends where the run of repetitions ends.
    if (n == 0 || start <= n) found = Test(1, n == 0 ? 1 : start);
  } else {
    const TGrepToken& t0 = FTokens[0];
    const bool anchored = t0.Action == TGrepTokenAct::taBol;
    // Positions at which the first token cannot match are skipped without a test: a
    // literal (or a repeated literal) starts with a known byte, a set with a member.
    const bool literalStart =
        (t0.Action == TGrepTokenAct::taNormal || t0.Action == TGrepTokenAct::taMult1) && t0.NumChars > 0;
    const bool setStart = (t0.Action == TGrepTokenAct::taSet || t0.Action == TGrepTokenAct::taMult1) && t0.NumChars < 0;
    // An empty subject enters no iteration, so in this branch it never matches.
    for (int32_t p = start; p <= n && !found; ++p) {
      if (literalStart) {
        // Jumps to the next occurrence of the first literal byte; when there is none, no later
        // start can match.
        const std::size_t at = FSubject.find(t0.Params[1], static_cast<std::size_t>(p - 1));
        if (at == std::string_view::npos) break;
        p = static_cast<int32_t>(at) + 1;
      } else if (setStart) {
        while (p <= n && t0.Params[static_cast<unsigned char>(FSubject[static_cast<std::size_t>(p - 1)])] != '*') ++p;
        if (p > n) break;
      }
      found = Test(1, p);
      // An anchored expression is tried at one start only, and it succeeds only if that start is
      // 1.
      if (anchored) break;
    }
  }
  // Drops the view before lowered is destroyed, and frees the failure bits.
  FSubject = {};
  FFailed.clear();
  FFailed.shrink_to_fit();
  if (!found) {
    FMatchEndPos = 0;
    return false;
  }
  // Token 1's ValidFrom holds the start of the successful attempt.
  FMatchStartPos = FTokens[0].ValidFrom;
  MatchPos = FMatchStartPos;
  return true;
}

// An index out of range is clamped, so 0 gives token 1 and a large index the last token.
TGrepToken TGrep::GetRegExpToken(int32_t ix) const {
  ix = std::clamp(ix, 1, std::max<int32_t>(1, FNrOfRegExpTokens));
  return FTokens[static_cast<std::size_t>(ix - 1)];
}

// Rewrites the file with one line per token, then the text of the last compile error.
void TGrep::PrintRegExp(const std::string& FileName) const {
  using A = TGrepTokenAct;
  TTextFile f(FileName);
  f.Rewrite();
  for (int32_t k = 1; k <= FNrOfRegExpTokens; ++k) {
    const TGrepToken& t = FTokens[static_cast<std::size_t>(k - 1)];
    std::string line;
    switch (t.Action) {
      case A::taNormal: line = " taNormal: " + LiteralText(t); break;
      case A::taAnyByte: line = "taAnyByte: "; break;
      case A::taEol: line = "    taEol: "; break;
      case A::taBol: line = "    taBol: "; break;
      case A::taSet: line = "    taSet: " + SetMembers(t); break;
      case A::taMult0:
      case A::taMult1:
      case A::taOpti:
        line = t.Action == A::taMult0 ? "  taMult0: " : t.Action == A::taMult1 ? "  taMult1: " : "   taOpti: ";
        // The sign of NumChars shows whether the repetition applies to a set, a literal or any
        // character.
        if (t.NumChars < 0)
          line += "(set) " + SetMembers(t);
        else if (t.NumChars > 0)
          line += "(string) " + LiteralText(t);
        else
          line += "(anychar) ";
        break;
    }
    f.WriteLn(line);
  }
  f.WriteLn(GrepErrorText(FLastError));
  f.CloseFile();
}

}  // namespace qyr
