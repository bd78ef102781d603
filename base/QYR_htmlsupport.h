// HTML template producer and the small HTML and URL helpers of the base package.
//
// THtmlProducer copies a template and hands every special tag ("<#name params>") to its
// OnHTMLTag handler, which supplies the replacement text.  Beside it: a word counter
// that skips markup, the path part of an HTTP address, percent-encoding of URL text and
// the entity helpers.  Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Called for every special tag; Replacement starts as the whole tag text.
using TOnHTMLTagEvent = std::function<void(TObject* Sender, const std::string& TagName, const std::string& Params,
                                           std::string& Replacement)>;

class THtmlProducer : public TComponent {
 public:
  explicit THtmlProducer(TComponent* AOwner);
  ~THtmlProducer() override;

  const std::string& Template() const { return FTemplate; }
  void SetTemplate(const std::string& s);
  // The result of the last Convert.
  const std::string& ConvertedHTML() const { return FConvertedHTML; }

  // The template becomes the lines of the file, each followed by CR LF.  Raises
  // EInOutError when the file cannot be read.
  void ReadTemplateFromFile(const std::string& FName);
  // The stream is rewound and all of its bytes become the template.
  void ReadTemplateFromStream(TStream* InStream);
  // Copies the template into ConvertedHTML, replacing the special tags, and returns it.
  std::string Convert();
  // A string stream holding ConvertedHTML, positioned at 0.  The producer owns it and
  // destroys it at the next call or when it is destroyed itself.
  TStream* ConvertedHTMLAsStream();
  // Creates or replaces the file with ConvertedHTML (never half-written); raises
  // EInOutError on failure.
  void WriteConvertedHTMLToFile(const std::string& FName);

  TOnHTMLTagEvent OnHTMLTag;

 private:
  std::string FTemplate;
  std::string FConvertedHTML;
  std::unique_ptr<TStringStream> FStream;
};

// Counts the words of s outside HTML tags.  InTag carries the state between calls for a
// text that arrives in parts: "<" sets it, ">" clears it.  A run of at least two
// non-separator characters followed by a separator is one word; with IgnoreNumbers a
// run that starts with a digit is not counted.
int32_t CountWordsHTML(const std::string& s, bool IgnoreNumbers, bool& InTag);

// The folder part of an address: "http://" and everything before it removed, then
// everything after the last "/" (the result ends with "/").  When no "/" is left only
// the first character of what remains is kept; an empty URL stays empty.
std::string ExtractHTTPPath(const std::string& URL);

// Percent-encodes the reserved characters ! * ' ( ) ; : & = + $ , / ? % # [ ] @, the
// blank and every byte of a non-ASCII character ("%20", "%2F", "%C3%A9").
std::string URLEncode(const std::string& s);
// Replaces each "%" followed by two hexadecimal digits by that byte, in one pass: a
// doubly encoded "%252F" gives "%2F".  A "%" without two digits and "+" are kept.  A
// result that is not valid UTF-8 is read as Windows-1252.
std::string URLDecode(const std::string& s);

// The HTML form of one character (a Unicode code point): "&amp;", "&lt;", "&gt;",
// "&quot;", the Latin-1 entity for 160..255, a numeric reference "&#NNNN;" above 255,
// and the character itself otherwise.
std::string AnsiToHTMLEntity(char32_t c);
// Every character of s in its HTML form; the result is plain ASCII.
std::string MakeStringHTMLCompatible(const std::string& s);
// The character (UTF-8) that one entity stands for: a name with or without "&" and ";"
// ("eacute", "&amp;") or a numeric reference ("&#233;", "&#xE9;"); empty when unknown.
std::string HTMLEntityToAnsi(const std::string& Entity);
// Replaces every known entity of s by its character; unknown ones are kept as they are.
std::string ResolveHTMLEntities(const std::string& s);
// The start of a page up to and including the opening body tag, with the given title.
std::string DefaultHTMLHead(const std::string& Title = "");
// The end of a page: the closing body and html tags.
std::string DefaultHTMLFoot();
// The text between the opening and the closing body tag (letter case ignored); the whole
// text when it has no body tag.
std::string ExtractHTMLBody(const std::string& HTML);
// The body as plain text: tags removed (script and style with their content), block
// tags and <br> turned into line breaks (CR LF), entities resolved, runs of blanks and
// line breaks in the source collapsed into one blank.
std::string ConvertHTMLBodyToText(const std::string& HTML);

}  // namespace qyr
QYR_PUBLIC_END
