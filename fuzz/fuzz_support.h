// Helpers shared by the fuzz harnesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qyr::fuzz {

// The input as text.
inline std::string_view AsText(const uint8_t* Data, std::size_t Size) {
  return {reinterpret_cast<const char*>(Data), Size};
}

// The folder of this process for its files (those of InputFile and whatever a target
// writes), made when first asked for and removed with everything in it when the process
// ends normally.
const std::string& ProcessFolder();

// A file of this process holding the input; its name stays the same for every input, so
// that readers that take a file name can be fed.  The file is rewritten on each call; it lies
// in ProcessFolder().
const std::string& InputFile(const uint8_t* Data, std::size_t Size, const char* Ext = ".dat");

// Makes sure a headless GUI application exists (pictures, the clipboard and controls need one).
void EnsureGuiApp();

// Ends the run as a finding that no sanitizer sees (a round trip that does not come back,
// a refused input that changed the object): "<What>: <Detail>" on standard error, then abort.
[[noreturn]] void Finding(const std::string& What, const std::string& Detail);

// Splits the first byte off the input to select options of a reader.
inline uint8_t TakeByte(const uint8_t*& Data, std::size_t& Size) {
  if (Size == 0) return 0;
  --Size;
  return *Data++;
}

// The cut-short round trip of the XML readers: Doc, a document the object's writer wrote
// after a read, holding the element Root; Read reads a text into the object (false for a
// refusal) and Write gives the object's document.  Every copy of Doc cut before the end
// of its closing tag (spread over it and around that tag) must be refused and leave the
// object as it was; otherwise a finding.
inline void CheckCutsRefused(const std::string& What, const std::string& Doc, const std::string& Root,
                             const std::function<bool(const std::string&)>& Read,
                             const std::function<std::string()>& Write) {
  const std::size_t close = Doc.rfind("</" + Root);
  if (close == std::string::npos) Finding(What, "no closing tag in the written document");
  for (const std::size_t n : {std::size_t{0}, close / 3, close / 2, close - close / 4, close, close + 1,
                              close + 2 + Root.size()}) {
    if (Read(Doc.substr(0, n))) Finding(What, "a document cut after " + std::to_string(n) + " bytes was read");
    if (Write() != Doc) Finding(What, "a document cut short changed the object");
  }
}

}  // namespace qyr::fuzz

namespace qyr {
class TStream;
}  // namespace qyr

namespace qyr::fuzz {

// CheckCutsRefused for an object whose reader and writer take a stream: Read reads the
// stream into the object, Write writes the object's document.
void CheckStreamCutsRefused(const std::string& What, const std::string& Root,
                            const std::function<bool(TStream*)>& Read, const std::function<void(TStream*)>& Write);

}  // namespace qyr::fuzz

// Runs a reader and lets only the library's own exceptions pass: they are how a reader
// refuses bad input.  Anything else (std::bad_alloc, std::length_error, a crash) is a
// finding.
#define QYR_FUZZ_GUARD(...)           \
  try {                               \
    __VA_ARGS__;                      \
  } catch (const qyr::Exception&) {   \
  }
