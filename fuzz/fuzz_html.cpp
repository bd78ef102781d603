// The HTML producer's templates, URL decoding and the HTML helpers.
#include "base/QYR_htmlsupport.h"
#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"

// The option byte picks one of three groups of HTML helpers by mode % 3, and its bits 8 and 16
// also set the word counter's two flags in the last group.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string text(fuzz::AsText(Data, Size));
  switch (mode % 3) {
    case 0: {
      THtmlProducer p(nullptr);
      p.OnHTMLTag = [](TObject*, const std::string& Tag, const std::string& Params, std::string& Replacement) {
        // Tags shorter than 8 characters are replaced by their parameters and longer ones by an
        // empty string, so the converter gets both non-empty and empty replacements.
        Replacement = Tag.size() < 8 ? Params : std::string();
      };
      TStringStream s(text);
      QYR_FUZZ_GUARD(p.ReadTemplateFromStream(&s); p.Convert());
      break;
    }
    case 1: {
      QYR_FUZZ_GUARD(URLDecode(text));
      QYR_FUZZ_GUARD(URLEncode(text));
      QYR_FUZZ_GUARD(ExtractHTTPPath(text));
      break;
    }
    default: {
      // inTag starts from bit 8 of the option byte.
      bool inTag = (mode & 8) != 0;
      QYR_FUZZ_GUARD(CountWordsHTML(text, (mode & 16) != 0, inTag));
      break;
    }
  }
  return 0;
}
