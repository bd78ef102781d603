// The strict reading of the library's XML documents, shared by the readers of every
// package (the base library defines it and exports it, QYR_API, for the others).
//
// A document's element counts only when its closing tag came and every child in it is
// whole.  The root element is found with the tag readers below, which also tell whether
// the element they read was closed; its content is then walked child by child with
// TChildren, which stops at the first damage instead of reading past it.  Damage is:
// - text other than blanks and line ends between children;
// - a tag the content ends inside of, a tag that holds a "<" (its ">" was lost, so that it
//   runs into the next tag) or a quoted value left open;
// - a closing tag that closes no element or another one, an element never closed;
// - in a value or a name (IsText), any tag at all; free text that older writers wrote
//   unescaped is read to its closing tag instead (TChildren's Verbatim).
// A "<" counts as the start of a tag when a letter, "_", ":", "/", "!" or "?" follows it;
// otherwise it is text (older documents hold such text unescaped).  Comments ("<!-- -->"),
// declarations ("<!...>") and processing instructions ("<?...?>") between children are
// skipped.  Names are compared without regard to the case of the letters A to Z only, so
// that reading does not depend on the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/QYR_streams.h"
#include "platform/Export.h"

namespace qyr::xmldoc {

// The tag readers of the streams and strings units (ReadNextTagInStream,
// ReadNextTagInTextFile, ReadNextTagInString), which also tell in Closed whether the tag
// was read whole and, for an element with content, whether its closing tag came before
// the end of the input.
QYR_API int32_t ReadNextTag(TStream* Stream, const std::vector<std::string>& TagList, std::string& Attribs,
                            std::string& Content, bool& Closed);
QYR_API int32_t ReadNextTag(TTextFile& F, const std::vector<std::string>& TagList, std::string& Attribs,
                            std::string& Content, bool& Closed);
QYR_API int32_t ReadNextTag(const std::string& s, int32_t& ix, const std::vector<std::string>& TagList,
                            std::string& Attribs, std::string& Content, bool& Closed);

// What ReadRoot found.
enum class TRootRead {
  rrNone,     // no such element up to the end of the input
  rrDamaged,  // the element, damaged: its opening tag is not whole or it is never closed
  rrWhole     // the element, read up to its closing tag
};
// Reads up to the next element named Root (lower case) at the top of a document whose
// attribute sig is "Korvantix" (when Signed; any case) and, when Id is not empty, whose
// attribute id, decoded, equals Id without regard to the case of the letters A to Z; other
// elements are read past.  Attribs and Content receive the element's attribute text and
// content.  The stream is left behind the element, the string position ix (1-based)
// likewise.
QYR_API TRootRead ReadRoot(TStream* Stream, std::string_view Root, bool Signed, const std::string& Id,
                           std::string& Attribs, std::string& Content);
QYR_API TRootRead ReadRoot(TTextFile& F, std::string_view Root, bool Signed, const std::string& Id,
                           std::string& Attribs, std::string& Content);
// In a string the content is a view into it.
QYR_API TRootRead ReadRoot(const std::string& s, int32_t& ix, std::string_view Root, bool Signed,
                           const std::string& Id, std::string& Attribs, std::string_view& Content);

// FindDocumentRoot of QYR_streams.h, which also tells in Closed whether the root's tag
// ends on its line (its ">" came).
QYR_API bool FindDocumentRoot(TLineSource& Src, std::string_view Tag, const std::string& Id, std::string& Attribs,
                              bool& Closed);

// Reads the content of element Name, whose opening tag has just been read (a document
// root found line by line), from the stream or text file up to its closing tag, which is
// cut off: true when the closing tag came, false when the input ended first.
QYR_API bool ReadContent(TStream* Stream, std::string_view Name, std::string& Content);
QYR_API bool ReadContent(TTextFile& F, std::string_view Name, std::string& Content);

// The position of the first closing tag </Name> (Name in lower case; the tag in any case)
// at or after From, at its "<"; npos when there is none.
QYR_API std::size_t FindClosingTag(std::string_view Text, std::string_view Name, std::size_t From);

// True when the attribute text of an opening tag is whole: it holds no "<" and no quoted
// value left open.
QYR_API bool SoundTag(std::string_view Attribs);

// True when the content of an element holds no tag: a value or a name.
QYR_API bool IsText(std::string_view Content);

// Attribute Name (lower case) of an attribute text: true with its value when present
// (an empty value too), false when absent.
QYR_API bool Attrib(std::string_view Attribs, std::string_view Name, std::string_view& Value);

// Attribute Name (lower case) as a decimal integer of 32 bits, its whole value: false when
// it is absent or is not such a number.
QYR_API bool IntAttrib(std::string_view Attribs, std::string_view Name, int32_t& Value);
// A text that is one decimal integer of 32 bits, with blanks and line ends around it.
QYR_API bool IntText(std::string_view Text, int32_t& Value);

// The index of Name in TagList, the last index when it is not there.
inline int32_t TagIndex(const std::vector<std::string>& TagList, const std::string& Name) {
  for (std::size_t k = 0; k + 1 < TagList.size(); ++k)
    if (TagList[k] == Name) return static_cast<int32_t>(k);
  return static_cast<int32_t>(TagList.size()) - 1;
}

// A child element, as views into the content walked.
struct TChild {
  std::string Name;          // lower case
  std::string_view Attribs;  // stripped of blanks, without "/" of an empty element
  std::string_view Content;  // everything between its tags; empty for <name ... />
};

// The children of an element's content, one at a time.  Each child handed out is whole:
// its content is text or well-formed elements (IsText tells which).  Children named in
// Verbatim (lower-case names) hold free text that older writers wrote unescaped: their
// content runs to the first closing tag of their name, whatever it holds, "<" followed by
// a letter included.
class TChildren {
 public:
  explicit TChildren(std::string_view Content, std::vector<std::string_view> Verbatim = {})
      : FText(Content), FVerbatim(std::move(Verbatim)) {}
  // The next child: true; false at the end of the content or at damage.
  QYR_API bool Next(TChild& Child);
  // The next child named in TagList (lower-case names; the last entry stands for every
  // other name, whose elements are skipped), with its index in Tag: true; false at the end
  // of the content or at damage, which is here also a child whose content holds a tag.
  bool NextText(TChild& Child, const std::vector<std::string>& TagList, int32_t& Tag) {
    const int32_t other = static_cast<int32_t>(TagList.size()) - 1;
    while (Next(Child)) {
      Tag = TagIndex(TagList, Child.Name);
      if (Tag == other) continue;
      if (IsText(Child.Content)) return true;
      FDamaged = true;
      return false;
    }
    return false;
  }
  // True when Next or NextText stopped at damage.
  bool Damaged() const { return FDamaged; }

 private:
  std::string_view FText;
  std::vector<std::string_view> FVerbatim;
  std::size_t FPos = 0;
  bool FDamaged = false;
  std::vector<std::string_view> FOpen;  // names of the elements open inside a child
};

}  // namespace qyr::xmldoc
