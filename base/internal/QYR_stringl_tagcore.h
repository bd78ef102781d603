// Pieces shared by the string and stream units (internal to the base package): the tag
// reader of the string, stream and text-file forms, the number-text conversion of the
// floating-point scanners, the UTF-8 writer of a character code and the line-end test of
// the line readers.  A byte source hands
// out bytes from a buffer and refills it on demand, so the reader runs in one pass over
// the input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/QYR_scansep.h"

namespace qyr::detail {

class TTagByteSource {
 public:
  virtual ~TTagByteSource() = default;
  // The next byte, or -1 at the end of the input.
  int Get() {
    if (FCur == FEnd && !Fill()) return -1;
    return *FCur++;
  }

 protected:
  // Makes FCur..FEnd hold further bytes; false at the end of the input.
  virtual bool Fill() = 0;
  const uint8_t* FCur = nullptr;
  const uint8_t* FEnd = nullptr;
};

// Splits the text of a tag (everything after "<", up to and including ">") into its
// lower-cased name and its attribute text (stripped of blanks, without "/>" or ">").
// Returns true for an empty element ("/>").
bool SplitTagText(const std::string& TagText, std::string& Name, std::string& Attribs);

// Skips to the next tag that is not a comment or declaration ("<!") and reads its text:
// every byte after "<" up to and including ">".  False at the end of the input (also for
// a tag cut off by it).
bool ReadTagText(TTagByteSource& Src, std::string& Text);

// Reads the content of element Name (lower case) up to its closing tag, compared without
// regard to case, which is cut off; nested elements stay in it as raw text.  The end of
// the input ends the content too: the result tells whether the closing tag came.
bool ReadTagContent(TTagByteSource& Src, const std::string& Name, std::string& Content);

// Reads the next tag: skips to "<", skips comments and declarations ("<!"), reads the
// content of non-empty elements up to the matching closing tag.  Returns the index of the
// name in TagList, the last index for other names and for the end of the input.  Closed
// (when given) tells whether a tag was read whole and, for an element with content, its
// closing tag came before the end of the input.
int32_t ReadNextTagCore(TTagByteSource& Src, const std::vector<std::string>& TagList, std::string& Attribs,
                        std::string& Content, bool* Closed = nullptr);

// Converts a collected number text (sign, digits, point, fraction, E, exponent) to a
// double clamped to +-uc_MaxDouble; out-of-range magnitudes clamp or become 0.
double ConvertNumberText(std::string t);

// The floating-point number scanner of ScanFPNum (strings) and ScanStreamFPNum (streams):
// a state machine fed one character at a time that collects the number text for
// ConvertNumberText.  The two callers differ where a stream cannot look back: in the start
// state a stream also skips tabs and line breaks, and after "E" or the exponent's sign a
// stream accepts only digits (anything else, the end of the input included, is a failure),
// while in a string a separator, a blank, another "E" (and after the exponent's sign a
// second sign) fail and any other character ends the number there ("1E" reads as 1).
class TFPNumScanner {
 public:
  enum class TState {
    nsStart,       // before the number; blanks are skipped
    nsSign,        // after the sign of the mantissa
    nsIntDigits,   // in the integer digits
    nsPoint,       // right after the decimal separator
    nsFracDigits,  // in the fraction digits
    nsExpMark,     // after "E"
    nsExpSign,     // after the sign of the exponent
    nsExpDigits,   // in the exponent digits
    nsEnd,         // the character fed ends a complete number and is not part of it
    nsFail         // no number
  };
  enum class TRules { nrString, nrStream };

  // DecPSep: one of TScanSeparator.
  TFPNumScanner(bool AllowExp, int32_t DecPSep, TRules Rules) : FAllowExp(AllowExp), FDecPSep(DecPSep), FRules(Rules) {}

  // Feeds the next character; returns the state after it (nsEnd or nsFail stop the scan).
  TState Step(char ch) {
    const char c = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    const bool sep = (FDecPSep == ssPoint && c == '.') || (FDecPSep == ssComma && c == ',') ||
                     (FDecPSep == ssEither && (c == '.' || c == ','));
    const bool blank = c == ' ' || (FRules == TRules::nrStream && FState == TState::nsStart &&
                                    (c == '\t' || c == '\n' || c == '\r'));
    const bool sign = c == '+' || c == '-', digit = c >= '0' && c <= '9', e = c == 'E' && FAllowExp;
    const bool stream = FRules == TRules::nrStream;
    TState next = TState::nsFail;
    switch (FState) {
      case TState::nsStart:
        next = sep     ? TState::nsPoint
               : blank ? TState::nsStart
               : sign  ? TState::nsSign
               : digit ? TState::nsIntDigits
                       : TState::nsFail;
        break;
      case TState::nsSign: next = sep ? TState::nsPoint : digit ? TState::nsIntDigits : TState::nsFail; break;
      case TState::nsIntDigits:
        next = sep ? TState::nsPoint : digit ? TState::nsIntDigits : e ? TState::nsExpMark : TState::nsEnd;
        break;
      case TState::nsPoint:
      case TState::nsFracDigits:
        next = sep ? TState::nsFail : digit ? TState::nsFracDigits : e ? TState::nsExpMark : TState::nsEnd;
        break;
      case TState::nsExpMark:
        if (sign) next = TState::nsExpSign;
        else if (digit) next = TState::nsExpDigits;
        else if (stream || sep || blank || c == 'E') next = TState::nsFail;
        else next = TState::nsEnd;
        break;
      case TState::nsExpSign:
        if (digit) next = TState::nsExpDigits;
        else if (stream || sep || blank || sign || c == 'E') next = TState::nsFail;
        else next = TState::nsEnd;
        break;
      case TState::nsExpDigits: next = digit ? TState::nsExpDigits : TState::nsEnd; break;
      case TState::nsEnd:
      case TState::nsFail: return FState;
    }
    if (next == TState::nsExpDigits) {
      // Exponent digits beyond a magnitude that overflows anyway are dropped.
      if (FExpVal <= 4200) {
        FExpVal = FExpVal * 10 + (c - '0');
        FText.push_back(c);
      }
    } else if (next != TState::nsStart && next != TState::nsEnd && next != TState::nsFail) {
      FText.push_back(sep ? '.' : c);  // never a blank or control character
    }
    FState = next;
    return next;
  }

  // The end of the input: completes the number where it may end (nsEnd) or fails.
  TState Finish() {
    if (FState == TState::nsEnd || FState == TState::nsFail) return FState;
    const bool incomplete = FState == TState::nsStart || FState == TState::nsSign ||
                            (FRules == TRules::nrStream && (FState == TState::nsExpMark || FState == TState::nsExpSign));
    FState = incomplete ? TState::nsFail : TState::nsEnd;
    return FState;
  }

  // The value of a complete number (clamped to +-uc_MaxDouble), 0 after a failure.
  double Value() const { return FState == TState::nsEnd ? ConvertNumberText(FText) : 0.0; }

 private:
  bool FAllowExp;
  int32_t FDecPSep;
  TRules FRules;
  TState FState = TState::nsStart;
  int32_t FExpVal = 0;
  std::string FText;
};

// Whether control byte b ends a line read in LineEndMode (0 LF, 1 CR, 2 either, 3 CR after
// LF, 4 LF after CR, any other never); prev is the byte read before it (-1 at the start).
inline bool EndsLine(int32_t LineEndMode, int b, int prev) {
  switch (LineEndMode) {
    case 0: return b == 10;
    case 1: return b == 13;
    case 2: return b == 10 || b == 13;
    case 3: return b == 13 && prev == 10;
    case 4: return b == 10 && prev == 13;
    default: return false;
  }
}

}  // namespace qyr::detail
