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
// the input ends the content too.
void ReadTagContent(TTagByteSource& Src, const std::string& Name, std::string& Content);

// Reads the next tag: skips to "<", skips comments and declarations ("<!"), reads the
// content of non-empty elements up to the matching closing tag.  Returns the index of the
// name in TagList, the last index for other names and for the end of the input.
int32_t ReadNextTagCore(TTagByteSource& Src, const std::vector<std::string>& TagList, std::string& Attribs,
                        std::string& Content);

// Converts a collected number text (sign, digits, point, fraction, E, exponent) to a
// double clamped to +-uc_MaxDouble; out-of-range magnitudes clamp or become 0.
double ConvertNumberText(std::string t);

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
