// String unit of the base library: number formatting and scanning, the small string
// routines the whole library uses, and the per-character quoted-name parser.
//
// Strings are UTF-8 std::string.  Positions and lengths count bytes and are 1-based where
// a routine takes or returns a position.  Routines that look at "characters" by code
// (character classes, WordSeps, the set tests) look at single bytes; multi-byte UTF-8
// characters are never split by the routines that cut or reverse texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"
#include "platform/Types.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The exception class of the string unit.
class EQYRStringlError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// ---------------------------------------------------------------- types

using TOpenStringArray = std::vector<std::string>;
using TCharArr256 = std::array<char, 256>;
enum class TQuotedStrState { vsStart, vs1stQuote, vsQuote, vsNormal, vsEnd };

// Word-separating byte values: 0, LF, CR, blank, the double quote, #, %, the apostrophe,
// ( ) * + , - . /, : ; < = >, [ \ ], { and }.  The tab is not a separator.
// A set of byte values (Pascal's "set of char" over the codes 0..255).
class TCharSet {
 public:
  constexpr TCharSet() = default;
  constexpr bool Contains(uint8_t c) const { return (FBits[c >> 6] >> (c & 63)) & 1u; }
  constexpr bool Contains(char c) const { return Contains(static_cast<uint8_t>(c)); }
  constexpr TCharSet& Include(uint8_t c) {
    FBits[c >> 6] |= uint64_t{1} << (c & 63);
    return *this;
  }
  constexpr TCharSet& Exclude(uint8_t c) {
    FBits[c >> 6] &= ~(uint64_t{1} << (c & 63));
    return *this;
  }

 private:
  uint64_t FBits[4] = {0, 0, 0, 0};
};
extern const TCharSet WordSeps;

// ---------------------------------------------------------------- number texts

// Fixed form with Decimals >= 0, exponent form with four exponent digits for other
// negative values, and a two-digit exponent for Decimals = -2 (all "*" when the exponent
// needs three digits).  A negative Width pads with zeros instead of blanks.
std::string strff(long double x, int32_t Width, int32_t Decimals);
// strff with a "+" in front of values >= 0.
std::string strffForcePlus(long double x, int32_t Width, int32_t Decimals);
// Fixed form while nine digits suffice for Decimals 0..8, else strff(x, Width+6, -2).
std::string FormatData(double x, int32_t Width, int32_t Decimals);
// x with NSig significant digits, fixed or exponent form.
std::string SigDigStr(double x, int32_t Width, int32_t NSig);
std::string SigDigStr(double x, int32_t Width, int32_t NSig, bool Strip);
// x with NSig (2..16) significant digits, fixed form without padding where it fits.
std::string AutoFormatData(double x, int32_t NSig);
// "T"/"F" (1), ".T."/".F." (2), "1"/"0" (3), "-1"/"0" (4), "FF"/"00" (5), "YES"/"NO" (6),
// "GOOD"/"BAD" (7), else "TRUE"/"FALSE".
std::string BoolToStr(bool b, int32_t Style);
std::string BinString(bool b, const std::string& TrueText, const std::string& FalseText);
// Elapsed seconds as a clock text; Format 0..5 (see the implementation), else empty.
std::string TimeString(double Seconds, uint8_t Format);
// Exactly NDigits (1..8) upper-case hexadecimal digits of Value.
std::string Hex(uint32_t Value, uint8_t NDigits);

// Scanners: read a number from position ix (1-based) of Instring and leave ix on the
// first character not used.
int32_t ScanDecimal(const std::string& Instring, int32_t& ix);
int32_t ScanHex(const std::string& Instring, int32_t& ix);
// DecPSep: 0 no decimal separator, 1 ".", 2 ",", 3 either.  The result is clamped to
// +-uc_MaxDouble; a text that is not a number gives 0.
double ScanFPNum(const std::string& Instring, bool AllowExp, int32_t DecPSep, int32_t& ix);

// ---------------------------------------------------------------- searching and counting

int32_t NumberedPos(const std::string& SubStr, const std::string& s, int32_t StartAt, int32_t Occurrence,
                    bool IgnoreCase);
int32_t PosLast(const std::string& SubStr, const std::string& s);
int32_t StringIx(const std::string& s, const std::vector<std::string>& List);
int32_t StringIx(const std::string& s, bool CaseSensitive, const std::vector<std::string>& List);
int32_t CountStringInString(const std::string& SubStr, const std::string& s, bool CaseSensitive);
int32_t CountCharInString(char c, const std::string& s, bool CaseSensitive);
int32_t CountWords(const std::string& s);
int32_t FindFirstNonBlank(const std::string& s);
bool TestAllChar(const std::string& s, char c);
bool IsAbbreviation(const std::string& s);
// CharSet may hold the class tokens "//dig", "//lc", "//uc", "//31dwn" and "//128up".
bool StringContains(const std::string& s, const std::string& CharSet);
bool StringContainsOtherThan(const std::string& s, const std::string& CharSet);
// Equality ignoring letter case by Unicode rules.
bool EqualAnsiStrings(const std::string& s1, const std::string& s2);

// ---------------------------------------------------------------- character classes

bool IsDigit(char c);
bool IsLetter(char c);
bool IsDigitLetter(char c);
bool IsHexChar(char c);
// One of ä ö ü Ä Ö Ü ß (a code point, or one UTF-8 character).
bool IsUmlaut(char32_t c);
bool IsUmlaut(std::string_view ch);

// ---------------------------------------------------------------- changing and reducing

std::string ReplaceCharInString(const std::string& s, char OldChar, char NewChar);
std::string ReplaceStringInString(const std::string& s, const std::string& OldStr, const std::string& NewStr,
                                  bool IgnoreCase);
std::string RemoveCharInString(const std::string& s, char c);
std::string RemoveControlChars(const std::string& s);
std::string StripLTBlanks(const std::string& s);
std::string StripLeadingBlanks(const std::string& s);
std::string StripTrailingBlanks(const std::string& s);
std::string StripLeadingChars(char c, const std::string& s);
std::string StripTrailingChars(char c, const std::string& s);
std::string EnsureTrailingBkSlash(const std::string& s);
std::string EnsureTrailingChar(char c, const std::string& s);
std::string EnsureLeadingChar(char c, const std::string& s);
std::string MultiChar(char c, int32_t n);
// Fixed widths count bytes; a UTF-8 character is never cut in two.
std::string LeftString(const std::string& s, uint8_t Len);
std::string RightString(const std::string& s, uint8_t Len);
std::string CenterString(const std::string& s, uint8_t Len);
std::string AbbrevString(const std::string& s, int32_t MaxLen);
std::string ReverseString(const std::string& s);
std::string ChangeCase(const std::string& s);
std::string CapitalizeString(const std::string& s);
std::string ReduceStringToAZ09(const std::string& s);
std::string ReduceStringToFN83CompliantChars(const std::string& s);
std::string ExpandDiphthongs(const std::string& s);
std::string ProcessHexChars(const std::string& s);

// ---------------------------------------------------------------- extracting and splitting

std::string ExtractWordFromString(const std::string& s, int32_t Pos);
std::string ExtractWordFromString(const std::string& s, int32_t Pos, int32_t& First, int32_t& Last);
std::string ExtractSubString(const std::string& s, int32_t Index, const std::string& Delimiter);
int32_t Tokenize(const std::string& s, const std::string& Delimiter, TOpenStringArray& Tokens);
int32_t Tokenize(const std::string& s, const std::string& Delimiter, char Escape, TOpenStringArray& Tokens);
// LineEndMode: 0 LF, 1 CR, 2 either, 3 CR after LF, 4 LF after CR, else none.
std::string ReadLnString(const std::string& s, int32_t& ix, bool& EndOfString, int32_t LineEndMode);
// Parameter number Index (1-based) of a text whose parameters are separated by Delimiter;
// a parameter may be enclosed in QuoteChar (which may then hold the delimiter; a doubled
// QuoteChar stands for one).  Default when there is no such parameter.
std::string ExtractParam(const std::string& s, int32_t Index, char Delimiter, char QuoteChar,
                         const std::string& Default);
// Uuencoding of a text: lines of up to 45 bytes, each "length character + groups",
// separated by CR LF, with "`" for the value 0.  UUDecodeStr accepts any line end and
// raises EQYRStringlError for text that is not uuencoded.
std::string UUEncodeStr(const std::string& s);
std::string UUDecodeStr(const std::string& s);
// Line and column (both 1-based, the column counting bytes) of position Pos of Text;
// lines end at LF, CR LF or CR.  Positions beyond the text give the position after it.
void TextLineCoords(const std::string& Text, int32_t Pos, int32_t& Line, int32_t& Column);
// The tag reader of the streams unit run over a string from position ix: returns the
// index of the tag in TagList (the last entry for other names and the end of the text)
// with its attribute text and raw content; ix is left behind what was read.
int32_t ReadNextTagInString(const std::string& s, int32_t& ix, const std::vector<std::string>& TagList,
                            std::string& Attribs, std::string& Content);
// Finds the next opening, closing or empty-element tag from position ix, without reading
// the content: TagPos receives the position of its "<" (0 when there is none), Attribs its
// attribute text and IsEndTag whether it is a closing tag; ix is left behind its ">".
// Returns the index of the tag's name in TagList (the last entry when unknown or none).
int32_t DetectNextTagInString(const std::string& s, int32_t& ix, int32_t& TagPos,
                              const std::vector<std::string>& TagList, std::string& Attribs, bool& IsEndTag);

// ---------------------------------------------------------------- quoted names

// Collects one blank-delimited or quoted name, one character per call; true when ch
// completed the name (State is then vsStart again).
bool ParseQuotedName(char ch, char QuoteChar, std::string& Name, TQuotedStrState& State);

// ---------------------------------------------------------------- room for the regular-
// expression engine (TGrep) and the string scrambler, which live in this unit too.

// ================================================================ regular expressions (TGrep)
//
// A small regular-expression component: literal text, "." (any byte), sets "[a-z]" with
// ranges and negation "[^...]", literal groups "(...)", the anchors "^" and "$", and the
// operators "*", "+" and "?".  A backslash takes the next character literally; "\#hh"
// stands for the character with the hexadecimal code hh.  An expression compiles into at
// most 64 tokens.  Matching works on bytes: positions are 1-based byte positions.

enum class TGrepTokenAct { taNormal, taAnyByte, taEol, taBol, taSet, taMult0, taMult1, taOpti };

struct TGrepToken {
  TGrepTokenAct Action = TGrepTokenAct::taNormal;
  // taNormal: length of the literal text.  Operators: what is repeated (> 0 a literal text
  // of that length, 0 any character, -1 a set).  taSet: -1.
  int32_t NumChars = 0;
  // Literal text in entries 1..NumChars; for sets a table over the codes 0..255 in which
  // "*" marks a member and a blank a non-member.
  TCharArr256 Params{};
  // Position at which the token matched in the last successful test.
  int32_t ValidFrom = 0;
};

constexpr int32_t GrepMaxTokens = 64;
using TRegExp = std::array<TGrepToken, GrepMaxTokens>;  // token ix is element ix-1

// Error numbers of CompileRegExp (LastError).  1..9 are malformed expressions; 10 and 11
// are expressions that do not fit the token model.
constexpr int32_t grepErrNone = 0;
constexpr int32_t grepErrBadStart = 1;         // "reg.exp. must not start with $, *, ?, or +"
constexpr int32_t grepErrCircumflex = 2;       // "circumflex not allowed here"
constexpr int32_t grepErrAfterEol = 3;         // "no character allowed after end of line"
constexpr int32_t grepErrEmptySet = 4;         // "empty set"
constexpr int32_t grepErrCircumflexInSet = 5;  // "circumflex has to be quoted in set"
constexpr int32_t grepErrSetBrackets = 6;      // "mismatch of set brackets"
constexpr int32_t grepErrMinus = 7;            // "minus not allowed here"
constexpr int32_t grepErrGroupBrackets = 8;    // "mismatch of group brackets"
constexpr int32_t grepErrOperator = 9;         // "*, ?, + have to be applied to groups or sets only"
constexpr int32_t grepErrTooManyTokens = 10;   // more than 64 tokens
constexpr int32_t grepErrLiteralTooLong = 11;  // a literal text or group of more than 255 characters

// The fixed text of a compile error number ("no errors" for 0).
std::string GrepErrorText(int32_t ErrorNumber);

class TGrep : public TComponent {
 public:
  explicit TGrep(TComponent* AOwner);
  ~TGrep() override;

  const std::string& RegExp() const { return FRegExp; }
  // Stores and compiles the expression; with StopOnError a compile error raises
  // EQYRStringlError.
  void SetRegExp(const std::string& s);
  bool IgnoreCase() const { return FIgnoreCase; }
  // Stores the flag and compiles the expression again.
  void SetIgnoreCase(bool Value);
  int32_t SearchStartPos() const { return FSearchStartPos; }
  void SetSearchStartPos(int32_t Value) { FSearchStartPos = Value; }
  bool StopOnError() const { return FStopOnError; }
  void SetStopOnError(bool Value) { FStopOnError = Value; }

  int32_t MatchStartPos() const { return FMatchStartPos; }
  int32_t MatchEndPos() const { return FMatchEndPos; }
  int32_t NrOfRegExpTokens() const { return FNrOfRegExpTokens; }
  int32_t LastError() const { return FLastError; }

  // Compiles s into the tokens; returns the error number (0 when s is valid) and keeps it
  // in LastError.
  int32_t CompileRegExp(const std::string& s);
  // Searches Instring from SearchStartPos for the leftmost match; on success MatchPos,
  // MatchStartPos and MatchEndPos give its first and last position.  An expression that
  // did not compile, and an empty one, match nothing.
  bool MatchString(const std::string& Instring, int32_t& MatchPos);
  // A copy of token ix, ix clamped to 1..NrOfRegExpTokens.
  TGrepToken GetRegExpToken(int32_t ix) const;
  // Writes a listing of the tokens and the compile result to a new text file; raises
  // EInOutError when it cannot be written.
  void PrintRegExp(const std::string& FName) const;

 private:
  bool Test(int32_t k, int32_t p);
  int32_t RepeatLen(const TGrepToken& t) const;
  bool RepeatMatches(const TGrepToken& t, int32_t p) const;
  int32_t LongestRunEnd(const TGrepToken& t, int32_t p) const;

  std::string FRegExp;
  bool FIgnoreCase = false;
  int32_t FSearchStartPos = 1;
  bool FStopOnError = true;
  int32_t FMatchStartPos = 0;
  int32_t FMatchEndPos = 0;
  int32_t FNrOfRegExpTokens = 0;
  int32_t FLastError = 0;
  TRegExp FTokens{};
  // State of one search.
  std::string_view FSubject;
  std::vector<uint64_t> FFailed;  // (token, position) pairs known to fail
  int32_t FMemoStride = 0;
};

// ================================================================ string scrambler
//
// A reversible substitution of the byte codes 1..255 through a random permutation, for
// hiding short texts from casual reading; it is no cipher.  Code 0 stays 0.  The result
// of Scramble is a byte string and in general not valid UTF-8.

// The seed with which the package's start-up builds the tables.
constexpr int32_t ScrambleSeed = 0x51A7E3C9 & 0x7FFFFFFF;

// Seeds the platform's generator with Seed and rebuilds the tables from it (for every
// user of the unit).
void InitScramble(int32_t Seed);
// Every byte c becomes F[c].
std::string Scramble(const std::string& s);
// Every byte c becomes G[c], the inverse of Scramble.
std::string DeScramble(const std::string& s);

}  // namespace qyr
QYR_PUBLIC_END
