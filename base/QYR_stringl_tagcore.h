// The tag reader shared by the string, stream and text-file forms (internal to the base
// package).  A byte source hands out bytes from a buffer and refills it on demand, so the
// reader runs in one pass over the input.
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

// Reads the next tag: skips to "<", skips comments and declarations ("<!"), reads the
// content of non-empty elements up to the matching closing tag.  Returns the index of the
// name in TagList, the last index for other names and for the end of the input.
int32_t ReadNextTagCore(TTagByteSource& Src, const std::vector<std::string>& TagList, std::string& Attribs,
                        std::string& Content);

// Converts a collected number text (sign, digits, point, fraction, E, exponent) to a
// double clamped to +-uc_MaxDouble; out-of-range magnitudes clamp or become 0.
double ConvertNumberText(std::string t);

}  // namespace qyr::detail
