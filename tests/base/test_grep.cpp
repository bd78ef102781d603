// The regular-expression component TGrep: compilation, error numbers, matching positions.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "base/QYR_stringl.h"
#include "platform/Classes.h"

using namespace qyr;

namespace {

struct MatchCase {
  const char* Pattern;
  std::string Subject;
  bool Found;
  int Start, End;
  // Positions are 1-based and inclusive, so "abc" found in "abc" gives Start 1 and End 3. An empty
  // match ends one before it starts, as "x*" on "abc" gives 1 and 0. SearchStart is also 1-based.
  int SearchStart = 1;
  bool IgnoreCase = false;
};

}  // namespace

TEST(Grep, MatchTable) {
  const MatchCase cases[] = {
      {"ab*c", "ac", true, 1, 2},
      {"ab*c", "abc", true, 1, 3},
      {"ab*c", "abbbc", true, 1, 5},
      {"ab*c", "xxabbc", true, 3, 6},
      {"ab*c", "abd", false, 0, 0},
      {"[a-c]+x", "zzbcax", true, 3, 6},
      {"(ab)+", "xababy", true, 2, 5},
      {"^abc", "xabc", false, 0, 0},
      {"^abc", "abcd", true, 1, 3},
      {"abc$", "xabc", true, 2, 4},
      {"abc$", "abcx", false, 0, 0},
      {"a.c", "xxabcx", true, 3, 5},
      {"[^0-9]+", "123abc456", true, 4, 6},
      {"colou?r", "color", true, 1, 5},
      {"colou?r", "colour", true, 1, 6},
      {"ab?", "xa", true, 2, 2},
      {"ab?", "xab", true, 2, 3},
      {"a+b", "caaab", true, 2, 5},
      {"a+", "baaac", true, 2, 4},
      {"ba*", "cbaaa", true, 2, 5},
      {".*x", "abxcx", true, 1, 3},  // repetitions are tried shortest first
      {".+", "abc", true, 1, 3},
      {"a[bc]*d$", "xabcbd", true, 2, 6},
      {"a\\.b", "axb a.b", true, 5, 7},
      {"\\#41B", "xAB", true, 2, 3},
      {"[a-]", "x-", true, 2, 2},
      {"[z-a]+", "1mno2", true, 2, 4},  // a reversed range
      {"[\\]]", "a]", true, 2, 2},
      {"[a", "xa", true, 2, 2},        // an unclosed set ends the expression
      {"[^a", "aab", true, 3, 3},      // ... and keeps its negation
      {"a[", "ab", false, 0, 0},       // ... or has no members and matches nothing
      {"[^]+", "abc", true, 1, 3},     // a negated set without members: every character
      {"x[^]z", "xyz", true, 1, 3},
      {"(a$b)", "xa$b", true, 2, 4},   // a group is literal text
      {"(ab)*(cd)", "xcd", true, 2, 3},
      {"(ab)*(cd)", "ababcd", true, 1, 6},
      {"(ab)(cd)", "xabcd", true, 2, 5},
      {"(ab)(cd)+", "abcdcd", true, 1, 4},  // consecutive groups are one group
      {"(ab)(cd)+", "abcdabcd", true, 1, 8},
      {"x(ab)?y", "xaby xy", true, 1, 4},
      {"ab", "abab", true, 3, 4, 2},
      {"^ab", "abab", false, 0, 0, 2},
      {"HeLLo", "say hello", true, 5, 9, 1, true},
      {"[A-C]+", "xxbca", true, 3, 5, 1, true},
      {"hello", "HELLO", false, 0, 0},
      {"\\#41b", "xAB", true, 2, 3, 1, true},  // an escaped upper-case letter also ignores case
      // A single zero-or-more token reports where its run of repetitions really ends.
      {"x*", "abc", true, 1, 0},
      {"b*", "bbc", true, 1, 2},
      {"b*", "abbc", true, 2, 3, 2},
      {"x*", "", true, 1, 0},
      {"x*", "abc", false, 0, 0, 4},
      {".*", "abc", true, 1, 3},
      {"abc", "", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh component, so the IgnoreCase and SearchStartPos of one row cannot
    // carry over to the next.
    TGrep g(nullptr);
    g.SetIgnoreCase(c.IgnoreCase);
    g.SetRegExp(c.Pattern);
    g.SetSearchStartPos(c.SearchStart);
    // Starting at -1 makes a position the call never wrote stand out.
    int pos = -1;
    bool found = g.MatchString(c.Subject, pos);
    EXPECT_EQ(found, c.Found) << c.Pattern << " on \"" << c.Subject << "\"";
    // Positions are compared only when both sides found a match, so a wrong found flag gives one
    // failure, not three.
    if (found && c.Found) {
      EXPECT_EQ(pos, c.Start) << c.Pattern << " on \"" << c.Subject << "\"";
      EXPECT_EQ(g.MatchStartPos(), c.Start) << c.Pattern << " on \"" << c.Subject << "\"";
      EXPECT_EQ(g.MatchEndPos(), c.End) << c.Pattern << " on \"" << c.Subject << "\"";
    }
  }
}

// Error 0 means the pattern compiled. The length rows mark the limits: 64 any-character tokens
// compile and 65 give 10, while a 255-character literal compiles and 256 give 11, also inside a
// group.
TEST(Grep, CompileErrors) {
  const struct {
    std::string Pattern;
    int Error;
  } cases[] = {
      {"*a", 1},        {"+a", 1},      {"?a", 1},      {"$a", 1},       {"a**", 9},
      {"^*", 9},        {"a*?", 9},     {"()*", 9},     {"[]", 4},       {"[]a]", 4},
      {"a)", 8},        {"a]", 6},      {"[a^b]", 5},   {"[a-^]", 5},    {"a^", 2},
      {"(a^b)", 2},     {"abc$d", 3},   {"a$$", 3},     {"[-a]", 7},     {"[^-a]", 7},
      {"[a]-b", 7},     {std::string(65, '.'), 10},     {std::string(256, 'a'), 11},
      {"(" + std::string(256, 'a') + ")", 11},
      {"ab*c", 0},      {"^a.b[c-d]?(ef)+$", 0},          {"(ab", 0},      {"a-b", 0},
      {"[^]", 0},       {"a[", 0},      {"[ab", 0},
      {std::string(64, '.'), 0},      {std::string(255, 'a'), 0},
  };
  for (const auto& c : cases) {
    TGrep g(nullptr);
    // With StopOnError off, a bad pattern only sets LastError; the next test shows that the
    // default raises instead.
    g.SetStopOnError(false);
    g.SetRegExp(c.Pattern);
    EXPECT_EQ(g.LastError(), c.Error) << c.Pattern;
    // CompileRegExp returns the same number that SetRegExp left in LastError.
    EXPECT_EQ(g.CompileRegExp(c.Pattern), c.Error) << c.Pattern;
    if (c.Error != 0) {
      int pos = 0;
      // The subject holds the pattern's own text, so a rejected expression must match nothing, not
      // even literally.
      EXPECT_FALSE(g.MatchString("a" + c.Pattern + "abcdef", pos)) << c.Pattern;
    }
  }
}

TEST(Grep, StopOnErrorRaisesWithTheComponentName) {
  TGrep g(nullptr);
  g.SetName("Grep1");
  EXPECT_TRUE(g.StopOnError());
  try {
    g.SetRegExp("[]");
    FAIL() << "no exception";
  } catch (const EQYRStringlError& e) {
    // The message carries the component's name and the wording of error 4.
    EXPECT_EQ(e.Message(), "Component \"Grep1\": error in regular expression - empty set");
  }
  // The rejected text is kept as RegExp even though the setter raised.
  EXPECT_EQ(g.RegExp(), "[]");
  EXPECT_EQ(g.LastError(), 4);
  g.SetStopOnError(false);
  EXPECT_NO_THROW(g.SetRegExp("a**"));
  EXPECT_EQ(g.LastError(), 9);
  EXPECT_NO_THROW(g.SetRegExp("ab"));
  EXPECT_EQ(g.LastError(), 0);
}

TEST(Grep, Tokens) {
  TGrep g(nullptr);
  EXPECT_EQ(g.SearchStartPos(), 1);
  EXPECT_FALSE(g.IgnoreCase());
  EXPECT_EQ(g.NrOfRegExpTokens(), 0);

  g.SetRegExp("ab*c");
  // "ab*c" compiles to three tokens, with the repeated 'b' split from the literal 'a' before it;
  // Params[1] holds the first character of a token.
  ASSERT_EQ(g.NrOfRegExpTokens(), 3);
  TGrepToken t1 = g.GetRegExpToken(1), t2 = g.GetRegExpToken(2), t3 = g.GetRegExpToken(3);
  EXPECT_EQ(t1.Action, TGrepTokenAct::taNormal);
  EXPECT_EQ(t1.NumChars, 1);
  EXPECT_EQ(t1.Params[1], 'a');
  EXPECT_EQ(t2.Action, TGrepTokenAct::taMult0);
  EXPECT_EQ(t2.NumChars, 1);
  EXPECT_EQ(t2.Params[1], 'b');
  EXPECT_EQ(t3.Action, TGrepTokenAct::taNormal);
  EXPECT_EQ(t3.Params[1], 'c');
  // Indices are clamped to the tokens there are.
  EXPECT_EQ(g.GetRegExpToken(0).Params[1], 'a');
  EXPECT_EQ(g.GetRegExpToken(99).Params[1], 'c');

  int pos = 0;
  ASSERT_TRUE(g.MatchString("xxabbc", pos));
  // After a match on "xxabbc", ValidFrom gives where each token matched: 'a' at 3, the run of 'b'
  // from 4, and 'c' at 6.
  EXPECT_EQ(g.GetRegExpToken(1).ValidFrom, 3);
  EXPECT_EQ(g.GetRegExpToken(2).ValidFrom, 4);
  EXPECT_EQ(g.GetRegExpToken(3).ValidFrom, 6);

  // A longer literal gives its last character to the operator.
  g.SetRegExp("abc+");
  // "abc+" keeps "ab" as one literal token of two characters, and the '+' applies to 'c' alone.
  ASSERT_EQ(g.NrOfRegExpTokens(), 2);
  EXPECT_EQ(g.GetRegExpToken(1).NumChars, 2);
  EXPECT_EQ(g.GetRegExpToken(2).Action, TGrepTokenAct::taMult1);
  EXPECT_EQ(g.GetRegExpToken(2).NumChars, 1);

  // For a set, NumChars is -1 and Params is indexed by character, with '*' marking a member ('b')
  // and ' ' a non-member ('d'). Any-character has NumChars 0, and a group counts its three
  // characters.
  g.SetRegExp("[a-c]?.*(xyz)+");
  ASSERT_EQ(g.NrOfRegExpTokens(), 3);
  TGrepToken s = g.GetRegExpToken(1);
  EXPECT_EQ(s.Action, TGrepTokenAct::taOpti);
  EXPECT_EQ(s.NumChars, -1);
  EXPECT_EQ(s.Params['b'], '*');
  EXPECT_EQ(s.Params['d'], ' ');
  EXPECT_EQ(g.GetRegExpToken(2).Action, TGrepTokenAct::taMult0);
  EXPECT_EQ(g.GetRegExpToken(2).NumChars, 0);
  EXPECT_EQ(g.GetRegExpToken(3).NumChars, 3);

  // Consecutive groups are one group.
  g.SetRegExp("(ab)(cd)");
  // The two adjacent groups merge into a single four-character token.
  EXPECT_EQ(g.NrOfRegExpTokens(), 1);
  EXPECT_EQ(g.GetRegExpToken(1).NumChars, 4);

  // Changing IgnoreCase compiles again: the expression is lower-cased.
  g.SetRegExp("AB");
  // Switching IgnoreCase after SetRegExp recompiles, so the stored literal becomes 'a' and the
  // match on "xAb" starts at 2.
  g.SetIgnoreCase(true);
  EXPECT_EQ(g.GetRegExpToken(1).Params[1], 'a');
  ASSERT_TRUE(g.MatchString("xAb", pos));
  EXPECT_EQ(pos, 2);
}

TEST(Grep, PrintRegExpListsTheTokens) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string name = dir.path().toStdString() + "/grep.txt";
  TGrep g(nullptr);
  // PrintRegExp writes one line per token: the action name right-aligned to nine characters, then
  // the operand, with its kind in parentheses for repetitions. It ends with the error text, every
  // line ending in CR LF.
  g.SetRegExp("^ab*[xy].(cd)?[0-1]+.*$");
  g.PrintRegExp(name);
  EXPECT_EQ(ReadWholeFile(name),
            "    taBol: \r\n"
            " taNormal: a\r\n"
            "  taMult0: (string) b\r\n"
            "    taSet: xy\r\n"
            "taAnyByte: \r\n"
            "   taOpti: (string) cd\r\n"
            "  taMult1: (set) 01\r\n"
            "  taMult0: (anychar) \r\n"
            "    taEol: \r\n"
            "no errors\r\n");

  g.SetStopOnError(false);
  g.SetRegExp("a)");
  g.PrintRegExp(name);
  // Only tokens compiled before the error are listed, followed by the error's wording.
  EXPECT_EQ(ReadWholeFile(name), " taNormal: a\r\nmismatch of group brackets\r\n");
  // A file in a directory that does not exist raises EInOutError instead of failing quietly.
  EXPECT_THROW(g.PrintRegExp(dir.path().toStdString() + "/missing/grep.txt"), EInOutError);
}

TEST(Grep, NestedRepetitionsStayFast) {
  // Without remembering failed positions this search would try every split of the run
  // among the eight repetitions.
  TGrep g(nullptr);
  g.SetRegExp("a*a*a*a*a*a*a*a*b");
  int pos = 0;
  // 400 'a' characters with no 'b' must be rejected in reasonable time.
  EXPECT_FALSE(g.MatchString(std::string(400, 'a'), pos));
  EXPECT_TRUE(g.MatchString(std::string(400, 'a') + "b", pos));
  EXPECT_EQ(pos, 1);
  // The match covers the whole subject, 1 through 401.
  EXPECT_EQ(g.MatchEndPos(), 401);
}
