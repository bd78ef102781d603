// Pieces shared by the string and stream units (internal to the base package): the tag
// reader of the string, stream and text-file forms, the number-text conversion of the
// floating-point scanners and the UTF-8 writer of a character code.  A byte source hands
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

// Appends the UTF-8 form of the character code cp.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace qyr::detail
