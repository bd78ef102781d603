// The tag readers (string, stream, text file), the XML attribute scanner and the stream
// readers of lines, numbers and binary values.
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"

namespace {
// The one tag list handed to every tag reader in modes 0 to 3, so all four readers are driven with
// the same names.
const std::vector<std::string> kTags = {"matrix", "cell", "size", "?", "!--", "a", "entry"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  // mode % 8 picks the reader and the higher bits carry the options of modes 5 and 7; an empty
  // input gives mode 0 and empty text.
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string text(fuzz::AsText(Data, Size));
  switch (mode % 8) {
    case 0: {
      int32_t ix = 1;
      std::string att, con;
      // Positions count from 1, so the walk runs while ix is at most the text's length, for at
      // most 64 tags.
      for (int i = 0; i < 64 && ix <= static_cast<int32_t>(text.size()); ++i) {
        const int32_t before = ix;
        QYR_FUZZ_GUARD(ReadNextTagInString(text, ix, kTags, att, con));
        // A call that throws or finds nothing may leave ix unmoved, and asking again would only
        // repeat the same call, so the walk stops there.
        if (ix <= before) break;
      }
      break;
    }
    case 1: {
      int32_t ix = 1, pos = 0;
      std::string att;
      bool isEnd = false;
      for (int i = 0; i < 64 && ix <= static_cast<int32_t>(text.size()); ++i) {
        const int32_t before = ix;
        QYR_FUZZ_GUARD(DetectNextTagInString(text, ix, pos, kTags, att, isEnd));
        if (ix <= before) break;
      }
      break;
    }
    case 2: {
      TStringStream s(text);
      std::string att, con;
      for (int i = 0; i < 64 && s.Position() < s.Size(); ++i) {
        const int64_t before = s.Position();
        QYR_FUZZ_GUARD(ReadNextTagInStream(&s, kTags, att, con));
        if (s.Position() <= before) break;
      }
      // A fresh stream, so the scan for "cell" starts at the beginning wherever the tag loop
      // stopped.
      TStringStream s2(text);
      QYR_FUZZ_GUARD(ScanStreamForXMLTag(&s2, "cell", att, con));
      break;
    }
    case 3: {
      // TakeByte already moved Data past the mode byte, so the file holds the same bytes as text.
      const std::string& name = fuzz::InputFile(Data, Size, ".xml");
      TTextFile f(name);
      std::string att, con;
      QYR_FUZZ_GUARD(f.Reset(); for (int i = 0; i < 64 && !f.Eof(); ++i) ReadNextTagInTextFile(f, kTags, att, con);
                     f.CloseFile());
      break;
    }
    case 4: {
      // The first line is the name and everything after the first newline is the attribute text;
      // without a newline the attribute text is empty.
      const std::size_t cut = text.find('\n');
      const std::string name = cut == std::string::npos ? text : text.substr(0, cut);
      const std::string att = cut == std::string::npos ? std::string() : text.substr(cut + 1);
      QYR_FUZZ_GUARD(ScanForXMLAttrib(att, name));
      QYR_FUZZ_GUARD(XmlUnescape(att));
      break;
    }
    case 5: {
      TStringStream s(text);
      bool end = false;
      // Bits 3 and 4 of the mode byte give the stream reader's option and bits 5 and 6 the string
      // reader's: mode 77 gives 77 / 8 % 4 = 1 and 77 / 32 % 4 = 2.
      for (int i = 0; i < 1000 && !end; ++i) QYR_FUZZ_GUARD(ReadLnStream(&s, end, mode / 8 % 4));
      int32_t ix = 1;
      end = false;
      for (int i = 0; i < 1000 && !end; ++i) QYR_FUZZ_GUARD(ReadLnString(text, ix, end, mode / 32 % 4));
      break;
    }
    case 6: {
      TStringStream s(text);
      bool failed = false;
      while (!failed && s.Position() < s.Size()) {
        QYR_FUZZ_GUARD(ReadExtendedFromStream(&s, failed));
        QYR_FUZZ_GUARD(ReadDoubleFromStream(&s, failed));
        QYR_FUZZ_GUARD(ReadLongintFromStream(&s, failed));
      }
      break;
    }
    default: {
      TStringStream s(text);
      for (int i = 0; i < 64 && s.Position() < s.Size(); ++i) {
        const int64_t before = s.Position();
        QYR_FUZZ_GUARD(ScanStreamDecimal(&s));
        // Bit 3 is passed as the flag and bit 4 chooses 2 over 1: mode 15 gives true and 1, mode
        // 31 gives true and 2.
        QYR_FUZZ_GUARD(ScanStreamFPNum(&s, (mode & 8) != 0, (mode & 16) ? 2 : 1));
        if (s.Position() <= before) break;
      }
      break;
    }
  }
  return 0;
}
