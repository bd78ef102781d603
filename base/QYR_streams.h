// Stream unit of the base library: strings, lines and raw numbers on byte streams, number
// scanners over streams, and the simple XML tag reader the library's XML readers use.
//
// Strings are written as their UTF-8 bytes and read back byte for byte; readers that
// return text (lines, tags) decode byte sequences that are not valid UTF-8 as
// Windows-1252, so files from the 8-bit world still read.  Lines are written with CR LF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/TextFile.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// ---------------------------------------------------------------- writing

void WriteStringStream(TStream* Stream, const std::string& s);
// The string and then CR LF.
void WriteLnStream(TStream* Stream, const std::string& s);
// The 10 bytes of the 80-bit extended value, little-endian.
void WriteExtendedToStream(TStream* Stream, long double Value);
void WriteLongintToStream(TStream* Stream, int32_t Value);

// ---------------------------------------------------------------- reading

// One line; LineEndMode 0 LF, 1 CR, 2 either, 3 CR after LF, 4 LF after CR (CR LF files),
// any other: the rest of the stream.  Bytes below 32 other than the tab are dropped.
std::string ReadLnStream(TStream* Stream, bool& EndOfStream, int32_t LineEndMode);
// Raw values; Failed is true (and the result 0) when the stream cannot deliver them.
long double ReadExtendedFromStream(TStream* Stream, bool& Failed);
double ReadDoubleFromStream(TStream* Stream, bool& Failed);
int32_t ReadLongintFromStream(TStream* Stream, bool& Failed);
// Reads up to and including the next byte b: true; false at the end of the stream.
bool FindInStream(TStream* Stream, uint8_t b);
// Every byte from the current position to the end, unchanged.
std::string StreamAsString(TStream* Stream);
// Reads up to and including Delimiter (compared without regard to case): Status 0 and the
// stream right behind it.  When the delimiter does not come, Status is -1, the result is
// everything up to the end and the stream is left at its end.
std::string ReadStreamUntil(TStream* Stream, const std::string& Delimiter, int32_t& Status);
// Number of line-feed bytes from the current position to the end.
int32_t CountLinesInStream(TStream* Stream);
// Decimal integer after blanks and line ends; the byte that ends it is consumed.
int32_t ScanStreamDecimal(TStream* Stream);
// Floating-point number (see ScanFPNum); the byte that ends it is consumed; failure gives 0.
double ScanStreamFPNum(TStream* Stream, bool AllowExp, int32_t DecPSep);

// ---------------------------------------------------------------- XML tags

// The attributes of an attribute text in their order, as (name, value) views of it: a
// name is everything up to "=", stripped of blanks; a quoted value runs up to the next
// double quote, an unquoted one up to the next blank.  A malformed name or value (a quote in
// a name, "=" where a value starts) ends the list.  The views point into Attribs.
std::vector<std::pair<std::string_view, std::string_view>> SplitXMLAttribs(std::string_view Attribs);
// The value of attribute AttName (any case) in an attribute text; empty when absent.  The
// first of equal names counts.
std::string ScanForXMLAttrib(const std::string& Attribs, const std::string& AttName);
// Text made safe for an attribute value or element content of the library's documents and
// of the tables they export as HTML: "&", "<", ">", the quotes and control characters
// become entities, so that a value never ends its quotes, its element or its line.  The one
// escaper of the library; XmlUnescape reads every text it writes back.
std::string XmlEscape(std::string_view s);
// The inverse of XmlEscape: the five named entities and numeric character references
// ("&#10;", "&#x41;") become text again; anything else, a bare "&" included, stays.
std::string XmlUnescape(std::string_view s);
// The next tag as an index into TagList (lower-case names; the last entry stands for other
// names and for the end of the input), with its attribute text and raw content.
int32_t ReadNextTagInStream(TStream* Stream, const std::vector<std::string>& TagList, std::string& Attribs,
                            std::string& Content);
int32_t ReadNextTagInTextFile(TTextFile& F, const std::vector<std::string>& TagList, std::string& Attribs,
                              std::string& Content);
// Skips ahead to the next element named TagName (at any depth) and reads it: true with
// its attributes and content, false when the stream ends first.
bool ScanStreamForXMLTag(TStream* Stream, const std::string& TagName, std::string& Attribs, std::string& Content);
// Reads up to the next tag whose name (lower case, "/name" for closing tags) is in
// TagList and leaves the stream on its "<": returns the text before it and TagIx the index
// of the name.  At the end of the stream TagIx is -1 and the result all text read.
std::string ReadStreamUntilTagList(TStream* Stream, const std::vector<std::string>& TagList, int32_t& TagIx);

// ---------------------------------------------------------------- documents line by line

// The lines of an open text file or of a stream (read with ReadLnStream, line-end mode 0),
// one at a time.  A line handed back with Unread is the next one read.  The file or
// stream must outlive the source.
class TLineSource {
 public:
  explicit TLineSource(TTextFile& File) : FFile(&File) {}
  explicit TLineSource(TStream* Stream) : FStream(Stream) {}
  // True when no line is left.
  bool AtEnd();
  // The next line: true, or false (and Line empty) at the end of the input.
  bool ReadLine(std::string& Line);
  // The next line; empty at the end of the input.
  std::string Next();
  void Unread(std::string Line);
  // The first byte of the next line without reading it (a line-end byte for an empty
  // line); -1 at the end of the input.
  int Peek();
  // The next tag of the file or stream, as ReadNextTagInTextFile and ReadNextTagInStream
  // read it (lines handed back with Unread are not seen).
  int32_t NextTag(const std::vector<std::string>& TagList, std::string& Attribs, std::string& Content);

 private:
  TTextFile* FFile = nullptr;
  TStream* FStream = nullptr;
  bool FStreamEnded = false;
  std::vector<std::string> FUnread;
};

// Searches the root line of one of the library's documents: a line that holds "<" + Tag
// and the signature "Korvantix" (both without regard to case) and, when Id is not empty,
// whose attribute id, decoded and stripped of blanks, equals Id without regard to case.
// Attributes are told apart by their boundaries, outside quoted values, so a value that
// holds text like ` id="x"` is one value, and a value left open names no identifier.
// Reads up to and including that line: true with the attribute text of the tag (for
// ScanForXMLAttrib); false at the end of the input.
bool FindDocumentRoot(TLineSource& Src, std::string_view Tag, const std::string& Id, std::string& Attribs);

// ---------------------------------------------------------------- extracting and replacing

// Copies every line of InStream (from its current position) that contains one of the
// strings of List (without regard to case) to OutStream, each ended by CR LF; returns
// the number of lines copied.
int32_t ExtractFromStream(TStream* InStream, TMemoryStream& OutStream, const TStrings& List);

// Receives the text found and the replacement (set to the replacement text); the
// handler may change the replacement.
using TSearchReplaceEvent = std::function<void(const std::string& FoundText, std::string& Replacement)>;
// Writes the whole of InStream to OutStream (which is cleared first) with the occurrences
// of SearchStr at or after byte offset StartPos replaced by ReplaceStr, at most MaxCount
// of them (no limit when MaxCount <= 0); replacing stops at the first occurrence of
// StopStr after StartPos (when not empty).  Both streams are left at their start.
// Returns the number of replacements.
int32_t SearchAndReplace(TMemoryStream& InStream, TMemoryStream& OutStream, const std::string& SearchStr,
                         const std::string& ReplaceStr, bool IgnoreCase, int32_t StartPos, int32_t MaxCount,
                         const std::string& StopStr, const TSearchReplaceEvent& OnReplace);

}  // namespace qyr
QYR_PUBLIC_END
