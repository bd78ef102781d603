// Stream routines and the XML tag reader.
#include "base/QYR_streams.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/QYR_stringl.h"
#include "base/internal/QYR_stringl_tagcore.h"
#include "internal/QYR_xmldoc.h"
#include "platform/NumberText.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Reads a stream through a buffer.  Blocks start small and grow, so that short reads
// (one line, one number) stay cheap and long ones take few calls.  Release() puts the
// stream back right behind the last byte handed out.
class TStreamReader : public detail::TTagByteSource {
 public:
  explicit TStreamReader(TStream* s) : FStream(s) {}
  ~TStreamReader() override {
    try {
      // Runs on every exit, including an early return or an exception, so a dropped reader still
      // leaves the stream right behind the last byte it handed out.
      Release();
    } catch (...) {  // a destructor cannot report a failed seek back
    }
  }
  TStreamReader(const TStreamReader&) = delete;
  TStreamReader& operator=(const TStreamReader&) = delete;
  void Release() {
    // Seeks back over bytes read ahead but not handed out. Example: a 256-byte block of which 10
    // were taken seeks back 246.
    if (FEnd > FCur) FStream->Seek(-static_cast<int64_t>(FEnd - FCur), TSeekOrigin::soCurrent);
    // FCur = FEnd makes a second Release do nothing, since no read-ahead remains.
    FCur = FEnd;
  }
  // Bytes handed out since the start.
  int64_t Consumed() const { return FBefore + (FCur ? FCur - FBuf.get() : 0); }

 protected:
  bool Fill() override {
    // The finished block is counted before it is replaced, so Consumed stays exact across refills.
    if (FCur) FBefore += FCur - FBuf.get();
    // Reallocates only when the block has outgrown the buffer. Blocks grow 256, 1024, 4096, 16384,
    // 65536 and then stay at 65536.
    if (FBlock > FCap) {
      FBuf.reset(new uint8_t[static_cast<std::size_t>(FBlock)]);  // left uninitialised
      FCap = FBlock;
    }
    int64_t n = FStream->Read(FBuf.get(), FBlock);
    if (FBlock < kMaxBlock) FBlock *= 4;
    FCur = FBuf.get();
    // A negative Read result counts as zero bytes, so FEnd never lies before FCur.
    FEnd = FCur + std::max<int64_t>(n, 0);
    // A read of nothing signals the end of input to the byte source.
    return n > 0;
  }

 private:
  static constexpr int64_t kMaxBlock = 65536;
  TStream* FStream;
  std::unique_ptr<uint8_t[]> FBuf;
  int64_t FCap = 0;
  int64_t FBlock = 256;
  int64_t FBefore = 0;
};

// Hands out the characters of an open text file one at a time, so that the file stays
// positioned right behind what was read.
// Reads from the text file's own buffer; the bytes taken are consumed from the file when
// the buffer is refilled and when the reader ends, so the file stands right behind the
// last byte read.
class TTextFileReader : public detail::TTagByteSource {
 public:
  explicit TTextFileReader(TTextFile& f) : FFile(f) {}
  ~TTextFileReader() override { Release(); }
  TTextFileReader(const TTextFileReader&) = delete;
  TTextFileReader& operator=(const TTextFileReader&) = delete;
  void Release() {
    // Consumes exactly the bytes handed out. A null FStart means no view is held, so calling
    // Release twice is harmless.
    if (FStart) FFile.Consume(static_cast<std::size_t>(FCur - FStart));
    FStart = FCur = FEnd = nullptr;
  }

 protected:
  bool Fill() override {
    // The part of the old view already taken is consumed before a new view of the file's buffer is
    // requested.
    Release();
    std::string_view v = FFile.Buffered();
    // An empty view signals the end of input.
    if (v.empty()) return false;
    FStart = FCur = reinterpret_cast<const uint8_t*>(v.data());
    FEnd = FStart + v.size();
    return true;
  }

 private:
  TTextFile& FFile;
  const uint8_t* FStart = nullptr;
};

// A missing stream is a caller's error: raise instead of losing data silently.
bool CheckStream(const void* Stream, const char* routine) {
  // Throws EStreamError with the calling routine's name, which each caller supplies through
  // __func__.
  if (!Stream) throw EStreamError(std::string(routine) + ": no stream given");
  return true;
}

}  // namespace

// ---------------------------------------------------------------- writing

void WriteStringStream(TStream* Stream, const std::string& s) {
  // An empty string causes no write at all.
  if (!CheckStream(Stream, __func__) || s.empty()) return;
  Stream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void WriteLnStream(TStream* Stream, const std::string& s) {
  if (!CheckStream(Stream, __func__)) return;
  std::string t;
  // Joins the text and its CR LF in one buffer, so the stream receives a single write.
  t.reserve(s.size() + 2);
  t.append(s);
  t.append("\r\n");
  Stream->WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
}

void WriteExtendedToStream(TStream* Stream, long double Value) {
  if (!CheckStream(Stream, __func__)) return;
  uint8_t b[16] = {};
  // Copies at most 16 bytes into a zeroed buffer and writes the first 10, the size of an 80-bit
  // extended value. A shorter long double is padded with zeros.
  std::memcpy(b, &Value, std::min(sizeof Value, sizeof b));
  Stream->WriteBuffer(b, 10);
}

void WriteLongintToStream(TStream* Stream, int32_t Value) {
  if (!CheckStream(Stream, __func__)) return;
  // Little-endian on every host. Example: 0x01020304 is written as 04 03 02 01.
  uint32_t u = static_cast<uint32_t>(Value);
  uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                  static_cast<uint8_t>(u >> 24)};
  Stream->WriteBuffer(b, 4);
}

// ---------------------------------------------------------------- reading

std::string ReadLnStream(TStream* Stream, bool& EndOfStream, int32_t LineEndMode) {
  EndOfStream = false;
  std::string line;
  if (!CheckStream(Stream, __func__)) {
    EndOfStream = true;
    return line;
  }
  TStreamReader rd(Stream);
  // prev holds the byte before b, printable or not, so EndsLine can judge pairs of line-end bytes
  // according to LineEndMode.
  int prev = -1;
  for (;;) {
    int b = rd.Get();
    if (b < 0) {
      EndOfStream = true;
      break;
    }
    // Printable bytes and tab go into the line. Every other control byte is left out, whether or
    // not it ends the line.
    if (b >= 32 || b == 9) {
      line.push_back(static_cast<char>(b));
      prev = b;
      continue;
    }
    const bool ends = detail::EndsLine(LineEndMode, b, prev);
    prev = b;
    if (ends) break;
  }
  // Gives back the read-ahead, so the stream stands right behind the line end.
  rd.Release();
  return DecodeLegacyText(line);
}

namespace {
template <std::size_t N>
bool ReadRaw(TStream* Stream, uint8_t (&b)[N], std::size_t count, bool& Failed, const char* routine) {
  // Failed is set on a short read as well; callers then return 0 whatever bytes did arrive.
  Failed = !CheckStream(Stream, routine) || Stream->Read(b, static_cast<int64_t>(count)) != static_cast<int64_t>(count);
  return !Failed;
}
}  // namespace

long double ReadExtendedFromStream(TStream* Stream, bool& Failed) {
  uint8_t b[16] = {};
  // Ten bytes go into a 16-byte zeroed buffer, mirroring WriteExtendedToStream.
  if (!ReadRaw(Stream, b, 10, Failed, __func__)) return 0.0L;
  long double v = 0.0L;
  std::memcpy(&v, b, std::min(sizeof v, sizeof b));
  return v;
}

double ReadDoubleFromStream(TStream* Stream, bool& Failed) {
  uint8_t b[8] = {};
  if (!ReadRaw(Stream, b, 8, Failed, __func__)) return 0.0;
  double v = 0.0;
  std::memcpy(&v, b, 8);
  return v;
}

int32_t ReadLongintFromStream(TStream* Stream, bool& Failed) {
  uint8_t b[4] = {};
  if (!ReadRaw(Stream, b, 4, Failed, __func__)) return 0;
  // Reassembles little-endian bytes, the inverse of WriteLongintToStream.
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

bool FindInStream(TStream* Stream, uint8_t b) {
  if (!CheckStream(Stream, __func__)) return false;
  TStreamReader rd(Stream);
  for (int c; (c = rd.Get()) >= 0;)
    if (c == b) {
      // On a match the stream stands right behind the found byte. Without a match the whole rest
      // of the stream is read.
      rd.Release();
      return true;
    }
  return false;
}

std::string StreamAsString(TStream* Stream) {
  std::string s;
  if (!CheckStream(Stream, __func__)) return s;
  // The bytes left, as far as the stream knows them, are made room for at once: growing
  // the text step by step would hold it twice.
  const int64_t left = Stream->Size() - Stream->Position();
  // The reservation is made only when the remaining size is positive and representable.
  if (left > 0 && static_cast<uint64_t>(left) < s.max_size()) s.reserve(static_cast<std::size_t>(left));
  char buf[65536];
  // Reads 64 KiB chunks until Read returns zero or less.
  for (int64_t n; (n = Stream->Read(buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

std::string ReadStreamUntil(TStream* Stream, const std::string& Delimiter, int32_t& Status) {
  Status = -1;
  std::string text;
  if (!CheckStream(Stream, __func__)) return text;
  std::string lowered, delim(Delimiter);
  // The match is case-insensitive: the lowered delimiter is sought in the lowered copy, while text
  // keeps the original bytes.
  for (char& c : delim) c = LoCase(c);
  const std::size_t dl = delim.size();
  std::size_t searchFrom = 0;
  std::vector<char> buf(4096);
  for (;;) {
    int64_t n = Stream->Read(buf.data(), static_cast<int64_t>(buf.size()));
    if (n <= 0) break;
    text.append(buf.data(), static_cast<std::size_t>(n));
    for (int64_t i = 0; i < n; ++i) lowered.push_back(LoCase(buf[static_cast<std::size_t>(i)]));
    // An empty delimiter never matches, so the whole rest is read and Status stays -1.
    if (dl == 0) continue;
    // Only the part not yet searched (plus the overlap a delimiter may straddle) is searched.
    std::size_t p = lowered.find(delim, searchFrom);
    if (p != std::string::npos) {
      std::size_t end = p + dl;
      // Seeks back over bytes read past the delimiter. Example: 5000 bytes read with the match
      // ending at 4100 seeks back 900, and text ends with the delimiter.
      Stream->Seek(-static_cast<int64_t>(text.size() - end), TSeekOrigin::soCurrent);
      text.resize(end);
      Status = 0;
      return text;
    }
    // The next search starts dl - 1 bytes before the end, so a delimiter split across two reads is
    // still found. Example: 4096 bytes and a 4-byte delimiter give a start at 4093.
    searchFrom = lowered.size() >= dl ? lowered.size() - dl + 1 : 0;
    // The read buffer grows from 4096 to 16384 to 65536 bytes.
    if (buf.size() < 65536) buf.resize(buf.size() * 4);
  }
  return text;
}

int32_t CountLinesInStream(TStream* Stream) {
  if (!CheckStream(Stream, __func__)) return 0;
  int32_t n = 0;
  char buf[65536];
  for (int64_t got; (got = Stream->Read(buf, sizeof buf)) > 0;)
    n += static_cast<int32_t>(std::count(buf, buf + got, '\n'));
  return n;
}

int32_t ScanStreamDecimal(TStream* Stream) {
  if (!CheckStream(Stream, __func__)) return 0;
  TStreamReader rd(Stream);
  int b = rd.Get();
  while (b == ' ' || b == '\n' || b == '\r') b = rd.Get();
  bool neg = false;
  if (b == '-' || b == '+') {
    neg = b == '-';
    b = rd.Get();
  }
  uint32_t v = 0;
  while (b >= '0' && b <= '9') {
    // Accumulated in uint32_t, so an overlong number wraps modulo 2^32 instead of causing
    // undefined behaviour. Text without digits gives 0.
    v = v * 10u + static_cast<uint32_t>(b - '0');
    b = rd.Get();
  }
  // The byte that ended the number was already taken, so the stream stands right behind it.
  rd.Release();
  // Negation happens in unsigned arithmetic: "-2147483648" gives v = 2^31, which converts to
  // INT32_MIN.
  return static_cast<int32_t>(neg ? 0u - v : v);
}

double ScanStreamFPNum(TStream* Stream, bool AllowExp, int32_t DecPSep) {
  if (!CheckStream(Stream, __func__)) return 0.0;
  using TScanner = detail::TFPNumScanner;
  TStreamReader rd(Stream);
  TScanner scan(AllowExp, DecPSep, TScanner::TRules::nrStream);
  for (;;) {
    const int b = rd.Get();
    // End of input calls Finish, so a number that runs to the very end is completed. Each byte
    // goes to Step until the scanner reports the end or a failure.
    const TScanner::TState st = b < 0 ? scan.Finish() : scan.Step(static_cast<char>(b));
    if (st == TScanner::TState::nsEnd || st == TScanner::TState::nsFail) break;
  }
  rd.Release();
  return scan.Value();
}

// ---------------------------------------------------------------- XML tags

std::vector<std::pair<std::string_view, std::string_view>> SplitXMLAttribs(std::string_view a) {
  // The views point into a, so the caller's text must outlive the returned pairs.
  std::vector<std::pair<std::string_view, std::string_view>> items;
  const std::size_t len = a.size();
  auto white = [](char c) { return static_cast<uint8_t>(c) <= 32; };
  std::size_t i = 0;
  while (i < len) {
    // The name: everything up to "=", stripped; a double quote in it is an error.
    std::size_t nb = i;
    while (i < len && a[i] != '=') {
      // A quote before "=" stops the split and returns the pairs found so far.
      if (a[i] == '"') return items;
      ++i;
    }
    // Trailing text without "=" is dropped.
    if (i >= len) return items;
    std::size_t ne = i;
    while (nb < ne && white(a[nb])) ++nb;
    while (ne > nb && white(a[ne - 1])) --ne;
    const std::string_view name = a.substr(nb, ne - nb);
    ++i;  // "="
    while (i < len && white(a[i])) ++i;
    // A name followed by "=" at the end of the text gets an empty value.
    std::string_view value;
    if (i < len) {
      // A quoted value runs to the next quote, or to the end if unclosed. Example: a = "x y" b=2
      // gives (a, x y) and (b, 2).
      if (a[i] == '"') {
        const std::size_t q = a.find('"', i + 1);
        const std::size_t e = q == std::string_view::npos ? len : q;
        value = a.substr(i + 1, e - i - 1);
        i = q == std::string_view::npos ? len : q + 1;
      } else if (a[i] == '=') {
        return items;
      } else {
        const std::size_t b = i;
        // An unquoted value ends at a blank or a quote; an "=" inside it ends the whole split.
        while (i < len && !white(a[i]) && a[i] != '"') {
          if (a[i] == '=') return items;
          ++i;
        }
        value = a.substr(b, i - b);
      }
    }
    items.emplace_back(name, value);
  }
  return items;
}

std::string ScanForXMLAttrib(const std::string& Attribs, const std::string& AttName) {
  for (const auto& [name, value] : SplitXMLAttribs(Attribs)) {
    // Names of a different length are skipped before the case-insensitive comparison. The first
    // match wins.
    if (name.size() != AttName.size()) continue;
    std::size_t k = 0;
    while (k < name.size() && LoCase(name[k]) == LoCase(AttName[k])) ++k;
    if (k == name.size()) return std::string(value);
  }
  // A missing attribute and an empty value both give an empty string.
  return {};
}

namespace {
void DecodeTagTexts(std::string& Attribs, std::string& Content) {
  // Both texts are decoded only after the reader has been released.
  Attribs = DecodeLegacyText(Attribs);
  Content = DecodeLegacyText(Content);
}
}  // namespace

int32_t ReadNextTagInStream(TStream* Stream, const std::vector<std::string>& TagList, std::string& Attribs,
                            std::string& Content) {
  if (!CheckStream(Stream, __func__)) {
    Attribs.clear();
    Content.clear();
    return static_cast<int32_t>(TagList.size()) - 1;
  }
  TStreamReader rd(Stream);
  // The reader is released before decoding, so the stream stands right behind what the tag reader
  // took.
  int32_t r = detail::ReadNextTagCore(rd, TagList, Attribs, Content);
  rd.Release();
  DecodeTagTexts(Attribs, Content);
  return r;
}

int32_t ReadNextTagInTextFile(TTextFile& F, const std::vector<std::string>& TagList, std::string& Attribs,
                              std::string& Content) {
  TTextFileReader rd(F);
  // Works from the text file's own buffer; Release consumes what was taken from it.
  int32_t r = detail::ReadNextTagCore(rd, TagList, Attribs, Content);
  rd.Release();
  DecodeTagTexts(Attribs, Content);
  return r;
}

namespace xmldoc {

int32_t ReadNextTag(TStream* Stream, const std::vector<std::string>& TagList, std::string& Attribs,
                    std::string& Content, bool& Closed) {
  // Closed is reset first and is set only by ReadNextTagCore.
  Closed = false;
  if (!CheckStream(Stream, __func__)) return static_cast<int32_t>(TagList.size()) - 1;
  TStreamReader rd(Stream);
  const int32_t r = detail::ReadNextTagCore(rd, TagList, Attribs, Content, &Closed);
  rd.Release();
  DecodeTagTexts(Attribs, Content);
  return r;
}

int32_t ReadNextTag(TTextFile& F, const std::vector<std::string>& TagList, std::string& Attribs,
                    std::string& Content, bool& Closed) {
  TTextFileReader rd(F);
  const int32_t r = detail::ReadNextTagCore(rd, TagList, Attribs, Content, &Closed);
  rd.Release();
  DecodeTagTexts(Attribs, Content);
  return r;
}

namespace {
template <class Reader>
bool ReadContentFrom(Reader& rd, std::string_view Name, std::string& Content) {
  // The name is lowered before the content is sought. The result is whatever ReadTagContent
  // reports.
  const std::string name = LowerCase(Name);
  Content.clear();
  const bool closed = detail::ReadTagContent(rd, name, Content);
  rd.Release();
  Content = DecodeLegacyText(Content);
  return closed;
}
}  // namespace

bool ReadContent(TStream* Stream, std::string_view Name, std::string& Content) {
  if (!CheckStream(Stream, __func__)) return false;
  TStreamReader rd(Stream);
  return ReadContentFrom(rd, Name, Content);
}

bool ReadContent(TTextFile& F, std::string_view Name, std::string& Content) {
  TTextFileReader rd(F);
  return ReadContentFrom(rd, Name, Content);
}

namespace {

// Letters are ASCII only; "_" and ":" may also begin a name.
inline bool NameStartChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }

// Whether the "<" at t[p] starts a tag (see the header); a "<" followed by anything else is text.
inline bool OpensTag(std::string_view t, std::size_t p) {
  // A "<" as the last character is text.
  if (p + 1 >= t.size()) return false;
  const char c = t[p + 1];
  return NameStartChar(c) || c == '/' || c == '!' || c == '?';
}

std::string_view StripBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= 32) ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

enum class TTagKind { tkStart, tkEmpty, tkEnd, tkSkipped, tkDamaged };

// Reads the tag whose "<" is t[p] (OpensTag): its kind, name and attribute text; p is left
// behind it.
TTagKind ReadTagAt(std::string_view t, std::size_t& p, std::string_view& Name, std::string_view& Attribs) {
  const std::size_t b = p + 1;
  // Comments end only at "-->", so a ">" inside a comment does not end it.
  if (t.substr(b, 3) == "!--") {
    const std::size_t e = t.find("-->", b + 3);
    if (e == std::string_view::npos) return TTagKind::tkDamaged;
    p = e + 3;
    return TTagKind::tkSkipped;
  }
  const std::size_t e = t.find('>', b);
  if (e == std::string_view::npos) return TTagKind::tkDamaged;
  const std::string_view inner = t.substr(b, e - b);
  // A "<" before the closing ">" marks a tag that never closed; p stays on its "<".
  if (inner.find('<') != std::string_view::npos) return TTagKind::tkDamaged;
  // p moves behind the ">" before the kind is judged, so even a damaged end tag leaves p behind
  // it.
  p = e + 1;
  // OpensTag guarantees that inner is not empty. Declarations and processing instructions are
  // skipped.
  if (inner[0] == '!' || inner[0] == '?') return TTagKind::tkSkipped;
  if (inner[0] == '/') {
    Name = StripBlanks(inner.substr(1));
    for (char c : Name)
      if (static_cast<uint8_t>(c) <= 32) return TTagKind::tkDamaged;
    return Name.empty() ? TTagKind::tkDamaged : TTagKind::tkEnd;
  }
  // An odd number of quotes means an unclosed value.
  if (std::count(inner.begin(), inner.end(), '"') % 2 != 0) return TTagKind::tkDamaged;
  const bool empty = inner.back() == '/';
  const std::string_view body = empty ? inner.substr(0, inner.size() - 1) : inner;
  std::size_t n = 0;
  // The name runs to the first blank, and a "/", a quote or an "=" inside it marks damage.
  // Example: <item a="1"/> gives the name item, the attributes a="1" and tkEmpty.
  while (n < body.size() && static_cast<uint8_t>(body[n]) > 32) {
    if (body[n] == '/' || body[n] == '"' || body[n] == '=') return TTagKind::tkDamaged;
    ++n;
  }
  Name = body.substr(0, n);
  Attribs = StripBlanks(body.substr(n));
  return empty ? TTagKind::tkEmpty : TTagKind::tkStart;
}

}  // namespace

std::size_t FindClosingTag(std::string_view Text, std::string_view Name, std::size_t From) {
  const std::size_t n = Name.size();
  for (std::size_t p = Text.find("</", From); p != std::string_view::npos; p = Text.find("</", p + 1))
    if (p + n + 2 < Text.size() && Text[p + n + 2] == '>' && SameText(Text.substr(p + 2, n), Name)) return p;
  return std::string_view::npos;
}

bool SoundTag(std::string_view Attribs) {
  // No "<" may appear, and quotes must pair up.
  return Attribs.find('<') == std::string_view::npos && std::count(Attribs.begin(), Attribs.end(), '"') % 2 == 0;
}

bool IsText(std::string_view Content) {
  // A "<" that opens no tag, as in "a < 3", counts as text.
  for (std::size_t p = Content.find('<'); p != std::string_view::npos; p = Content.find('<', p + 1))
    if (OpensTag(Content, p)) return false;
  return true;
}

bool Attrib(std::string_view Attribs, std::string_view Name, std::string_view& Value) {
  for (const auto& [name, value] : SplitXMLAttribs(Attribs))
    if (SameText(name, Name)) {
      // Value is a view into Attribs.
      Value = value;
      return true;
    }
  return false;
}

bool IntText(std::string_view Text, int32_t& Value) {
  int64_t v = 0;
  // Blanks around the number are stripped, and the value must fit into int32_t.
  if (!TryStrToDecimal(StripBlanks(Text), v, INT32_MIN, INT32_MAX)) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

bool IntAttrib(std::string_view Attribs, std::string_view Name, int32_t& Value) {
  std::string_view v;
  int64_t n = 0;
  // The attribute's value is not stripped, unlike in IntText.
  if (!Attrib(Attribs, Name, v) || !TryStrToDecimal(v, n, INT32_MIN, INT32_MAX)) return false;
  Value = static_cast<int32_t>(n);
  return true;
}

namespace {

// Whether a root element's attributes carry the signature (when Signed) and the id Want
// (lower case; any when empty).
bool IsWantedRoot(const std::string& Attribs, bool Signed, const std::string& Want) {
  // The signature is compared case-insensitively. The id is unescaped and lowered before being
  // compared with Want, which FindRoot lowers in advance.
  if (Signed && !SameText(ScanForXMLAttrib(Attribs, "sig"), "Korvantix")) return false;
  return Want.empty() || LowerCase(XmlUnescape(ScanForXMLAttrib(Attribs, "id"))) == Want;
}

// The loop of ReadRoot over any input: Next(TagList, Attribs, Content, Closed) reads the
// next tag, AtEnd tells whether the input is used up.
template <class NextTag, class AtEnd>
TRootRead FindRoot(NextTag&& Next, AtEnd&& Done, std::string_view Root, bool Signed, const std::string& Id,
                   std::string& Attribs, std::string& Content) {
  // Root has index 0 and "?" index 1; only index 0 counts as a hit.
  const std::vector<std::string> tags = {std::string(Root), "?"};
  const std::string want = LowerCase(Id);
  while (!Done()) {
    bool closed = false;
    if (Next(tags, Attribs, Content, closed) != 0) continue;
    if (!IsWantedRoot(Attribs, Signed, want)) continue;
    // The first wanted root decides: an unclosed element or unsound attributes ends the search
    // with rrDamaged, and no later root is looked for.
    return closed && SoundTag(Attribs) ? TRootRead::rrWhole : TRootRead::rrDamaged;
  }
  return TRootRead::rrNone;
}

}  // namespace

TRootRead ReadRoot(TStream* Stream, std::string_view Root, bool Signed, const std::string& Id, std::string& Attribs,
                   std::string& Content) {
  if (!CheckStream(Stream, __func__)) return TRootRead::rrNone;
  int64_t at = -1;
  return FindRoot(
      [&](const std::vector<std::string>& t, std::string& a, std::string& c, bool& closed) {
        // The position before each read is recorded, so a read that takes nothing ends the loop
        // instead of spinning.
        at = Stream->Position();
        return ReadNextTag(Stream, t, a, c, closed);
      },
      // The end of the stream, or a read that took nothing.
      [&] { return Stream->Position() >= Stream->Size() || Stream->Position() == at; }, Root, Signed, Id, Attribs,
      Content);
}

TRootRead ReadRoot(TTextFile& F, std::string_view Root, bool Signed, const std::string& Id, std::string& Attribs,
                   std::string& Content) {
  return FindRoot([&](const std::vector<std::string>& t, std::string& a, std::string& c,
                      bool& closed) { return ReadNextTag(F, t, a, c, closed); },
                  [&] { return F.Eof(); }, Root, Signed, Id, Attribs, Content);
}

TRootRead ReadRoot(const std::string& s, int32_t& ix, std::string_view Root, bool Signed, const std::string& Id,
                   std::string& Attribs, std::string_view& Content) {
  // The tags as the string's tag reader reads them, whose elements it reads past up to
  // their first closing tag, but without copying any content.
  const std::vector<std::string> tags = {std::string(Root), "?"};
  const std::string want = LowerCase(Id);
  // ix is 1-based; smaller values start at the beginning.
  if (ix < 1) ix = 1;
  while (ix <= static_cast<int32_t>(s.size())) {
    int32_t tagPos = 0;
    bool isEnd = false;
    const int32_t k = DetectNextTagInString(s, ix, tagPos, tags, Attribs, isEnd);
    if (tagPos == 0) break;  // no tag left whole
    const auto open = static_cast<std::size_t>(ix - 1);  // behind the tag's ">"
    const std::string_view text = std::string_view(s).substr(static_cast<std::size_t>(tagPos), open - tagPos - 1);
    if (text.empty()) continue;
    // End tags, processing instructions and empty elements have no content to jump over.
    if (isEnd || text[0] == '?' || text.back() == '/') {
      // An empty root element returns with empty content.
      if (k == 0 && !isEnd && text[0] != '?') {
        Content = {};  // an empty root element
        if (!IsWantedRoot(Attribs, Signed, want)) continue;
        return SoundTag(Attribs) ? TRootRead::rrWhole : TRootRead::rrDamaged;
      }
      continue;
    }
    std::size_t n = 0;
    while (n < text.size() && static_cast<uint8_t>(text[n]) > 32) ++n;
    const std::string name = LowerCase(text.substr(0, n));
    const std::size_t close = FindClosingTag(s, name, open);
    // Jumps past the element's first closing tag, so a root-named tag nested inside another
    // element is not found. Example: a close at 100 for "data" gives 100 + 7 = 107 (0-based), so
    // ix = 108.
    ix = close == std::string::npos ? static_cast<int32_t>(s.size()) + 1
                                    : static_cast<int32_t>(close + name.size() + 3) + 1;
    if (k != 0) continue;
    if (!IsWantedRoot(Attribs, Signed, want)) continue;
    // A wanted root without a closing tag is reported damaged.
    if (close == std::string::npos || !SoundTag(Attribs)) return TRootRead::rrDamaged;
    // Content is a view into s, valid only while s lives unchanged.
    Content = std::string_view(s).substr(open, close - open);
    return TRootRead::rrWhole;
  }
  // ix is left past the end, so a further call finds nothing.
  ix = static_cast<int32_t>(s.size()) + 1;
  return TRootRead::rrNone;
}

bool TChildren::Next(TChild& Child) {
  const std::string_view t = FText;
  const auto damaged = [this] {
    // The flag is sticky: after damage, every later call returns false.
    FDamaged = true;
    FPos = FText.size();
    return false;
  };
  if (FDamaged) return false;
  for (;;) {
    while (FPos < t.size() && static_cast<uint8_t>(t[FPos]) <= 32) ++FPos;
    if (FPos >= t.size()) return false;
    // Any text between children marks damage.
    if (t[FPos] != '<' || !OpensTag(t, FPos)) return damaged();  // text between children
    std::string_view name, attribs;
    const TTagKind kind = ReadTagAt(t, FPos, name, attribs);
    // Comments and declarations between children are skipped.
    if (kind == TTagKind::tkSkipped) continue;
    if (kind != TTagKind::tkStart && kind != TTagKind::tkEmpty) return damaged();
    Child.Name.assign(name);
    for (char& c : Child.Name) c = LoCase(c);
    Child.Attribs = attribs;
    Child.Content = {};
    if (kind == TTagKind::tkEmpty) return true;
    const std::size_t begin = FPos;
    // Content of a verbatim element runs unparsed to its first closing tag, so it may contain
    // unbalanced "<".
    if (std::find(FVerbatim.begin(), FVerbatim.end(), std::string_view(Child.Name)) != FVerbatim.end()) {
      const std::size_t close = FindClosingTag(t, Child.Name, begin);
      if (close == std::string_view::npos) return damaged();  // never closed
      Child.Content = t.substr(begin, close - begin);
      FPos = close + Child.Name.size() + 3;
      return true;
    }
    // The content runs to the closing tag that matches, past the elements inside it.
    FOpen.assign(1, name);
    for (;;) {
      const std::size_t q = t.find('<', FPos);
      if (q == std::string_view::npos) return damaged();  // never closed
      FPos = q + 1;
      // A "<" that opens no tag is text inside the content.
      if (!OpensTag(t, q)) continue;
      std::size_t at = q;
      std::string_view inner, innerAttribs;
      switch (ReadTagAt(t, at, inner, innerAttribs)) {
        case TTagKind::tkDamaged: return damaged();
        case TTagKind::tkSkipped:
        case TTagKind::tkEmpty: break;
        case TTagKind::tkStart: FOpen.push_back(inner); break;
        case TTagKind::tkEnd:
          // An end tag must match the innermost open name, compared case-insensitively.
          if (!SameText(inner, FOpen.back())) return damaged();
          FOpen.pop_back();
          if (FOpen.empty()) {
            // Example: for "<a><b/>x</a>", the content is "<b/>x" and FPos ends behind "</a>".
            Child.Content = t.substr(begin, q - begin);
            FPos = at;
            return true;
          }
          break;
      }
      FPos = at;
    }
  }
}

}  // namespace xmldoc

bool ScanStreamForXMLTag(TStream* Stream, const std::string& TagName, std::string& Attribs, std::string& Content) {
  Attribs.clear();
  Content.clear();
  if (!CheckStream(Stream, __func__)) return false;
  std::string want(TagName);
  for (char& c : want) c = LoCase(c);
  TStreamReader rd(Stream);
  std::string text, name, att;
  for (;;) {
    // False when no further tag can be read; the reader's destructor then gives back the
    // read-ahead.
    if (!detail::ReadTagText(rd, text)) return false;
    bool empty = detail::SplitTagText(text, name, att);
    if (name != want) continue;
    Attribs = att;
    // Content is read only for start tags; empty elements, end tags and "?" tags keep it empty.
    if (!empty && !name.empty() && name[0] != '/' && name[0] != '?') detail::ReadTagContent(rd, name, Content);
    rd.Release();
    DecodeTagTexts(Attribs, Content);
    return true;
  }
}

std::string ReadStreamUntilTagList(TStream* Stream, const std::vector<std::string>& TagList, int32_t& TagIx) {
  TagIx = -1;
  std::string out;
  if (!CheckStream(Stream, __func__)) return out;
  const int64_t start = Stream->Position();
  TStreamReader rd(Stream);
  std::string text, name, att;
  int b = rd.Get();
  while (b >= 0) {
    if (b != '<') {
      out.push_back(static_cast<char>(b));
      b = rd.Get();
      continue;
    }
    // The "<" was the last byte handed out, so its offset from start is Consumed() - 1.
    const int64_t ltOffset = rd.Consumed() - 1;
    text.clear();
    int c;
    while ((c = rd.Get()) >= 0) {
      text.push_back(static_cast<char>(c));
      // Collection stops at ">" or at a nested "<".
      if (c == '>' || c == '<') break;
    }
    if (c >= 0 && c == '>') {
      detail::SplitTagText(text, name, att);
      for (std::size_t k = 0; k < TagList.size(); ++k) {
        if (TagList[k] == name) {
          TagIx = static_cast<int32_t>(k);
          rd.Release();
          // The stream is set onto the found tag's "<". Example: start 100 with "<" as the 50th
          // byte gives position 149. The tag itself is not part of the result.
          Stream->SetPosition(start + ltOffset);
          return DecodeLegacyText(out);
        }
      }
    }
    out.push_back('<');
    if (c == '<') {
      // A new tag starts inside: take the text before it and look at the new tag.
      text.pop_back();
      out.append(text);
      b = '<';
      continue;
    }
    out.append(text);
    // After an unmatched tag, reading goes on with the next byte.
    b = c < 0 ? -1 : rd.Get();
  }
  // Without a listed tag, TagIx stays -1 and everything read is returned.
  return DecodeLegacyText(out);
}

// ---------------------------------------------------------------- documents line by line

bool TLineSource::AtEnd() {
  // Lines put back with Unread count as input even at the end of the file or stream.
  if (!FUnread.empty()) return false;
  if (FFile) return FFile->Eof();
  // A missing stream, or one whose ReadLnStream reported the end, counts as used up.
  return FStream == nullptr || FStreamEnded || FStream->Position() >= FStream->Size();
}

bool TLineSource::ReadLine(std::string& Line) {
  if (!FUnread.empty()) {
    // Last in, first out: the line unread last comes back first.
    Line = std::move(FUnread.back());
    FUnread.pop_back();
    return true;
  }
  Line.clear();
  if (AtEnd()) return false;
  if (FFile)
    FFile->ReadLn(Line);
  else
    Line = ReadLnStream(FStream, FStreamEnded, 0);
  return true;
}

std::string TLineSource::Next() {
  std::string s;
  ReadLine(s);
  return s;
}

void TLineSource::Unread(std::string Line) { FUnread.push_back(std::move(Line)); }

int TLineSource::Peek() {
  // An unread empty line peeks as "\n".
  if (!FUnread.empty()) return FUnread.back().empty() ? '\n' : static_cast<uint8_t>(FUnread.back()[0]);
  if (AtEnd()) return -1;
  if (FFile) return FFile->Peek();
  uint8_t b = 0;
  const int64_t at = FStream->Position();
  if (FStream->Read(&b, 1) != 1) return -1;
  // One byte is read and the position restored.
  FStream->SetPosition(at);
  return b;
}

int32_t TLineSource::NextTag(const std::vector<std::string>& TagList, std::string& Attribs, std::string& Content) {
  // Lines put back with Unread are not seen here; tags are read straight from the file or stream.
  return FFile ? ReadNextTagInTextFile(*FFile, TagList, Attribs, Content)
               : ReadNextTagInStream(FStream, TagList, Attribs, Content);
}

namespace {

bool ContainsNoCase(std::string_view Text, std::string_view Lower, std::size_t From = 0) {
  // Lower must already be lower case; only Text is lowered.
  if (Lower.size() > Text.size()) return false;
  for (std::size_t i = From; i + Lower.size() <= Text.size(); ++i) {
    std::size_t k = 0;
    while (k < Lower.size() && LoCase(Text[i + k]) == Lower[k]) ++k;
    if (k == Lower.size()) return true;
  }
  return false;
}

// Where the tag "<" + Tag starts in Line (without regard to case; the name ends at a blank,
// "/", ">" or the line's end), or npos.
std::size_t FindTagOpen(std::string_view Line, std::string_view Tag) {
  // The bound keeps Line[i + 1 + k] inside the line. Example: Tag "root" matches "<Root id=1>" but
  // not "<rootx>".
  for (std::size_t i = 0; i + Tag.size() < Line.size(); ++i) {
    if (Line[i] != '<') continue;
    std::size_t k = 0;
    while (k < Tag.size() && LoCase(Line[i + 1 + k]) == LoCase(Tag[k])) ++k;
    if (k < Tag.size()) continue;
    const std::size_t e = i + 1 + k;
    if (e == Line.size() || static_cast<uint8_t>(Line[e]) <= 32 || Line[e] == '/' || Line[e] == '>') return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool FindDocumentRoot(TLineSource& Src, std::string_view Tag, const std::string& Id, std::string& Attribs) {
  bool closed = false;
  // The wrapper discards Closed.
  return xmldoc::FindDocumentRoot(Src, Tag, Id, Attribs, closed);
}

bool xmldoc::FindDocumentRoot(TLineSource& Src, std::string_view Tag, const std::string& Id, std::string& Attribs,
                              bool& Closed) {
  // Id is stripped and lowered once, before the loop.
  const std::string want = LowerCase(StripLTBlanks(Id));
  std::string line;
  while (Src.ReadLine(line)) {
    const std::size_t open = FindTagOpen(line, Tag);
    // A line qualifies only if it opens Tag and contains the fixed signature somewhere, in any
    // case.
    if (open == std::string::npos || !ContainsNoCase(line, "korvantix")) continue;
    // The attribute text runs to the ">" that ends the tag, outside quoted values.
    const std::size_t b = open + 1 + Tag.size();
    std::size_t e = b;
    bool quoted = false;
    // Quotes toggle quoted, so a ">" inside a value does not end the tag.
    while (e < line.size() && (quoted || line[e] != '>')) {
      if (line[e] == '"') quoted = !quoted;
      ++e;
    }
    std::string attribs = line.substr(b, e - b);
    // The "/" of an empty element is removed.
    if (!attribs.empty() && attribs.back() == '/') attribs.pop_back();
    // A tag whose last value is not closed names no identifier.
    if (!want.empty() && (quoted || LowerCase(StripLTBlanks(XmlUnescape(ScanForXMLAttrib(attribs, "id")))) != want))
      continue;
    Attribs = std::move(attribs);
    // Only one line is examined per tag. A tag continuing onto later lines is accepted with Closed
    // false.
    Closed = e < line.size();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- extracting and replacing

int32_t ExtractFromStream(TStream* InStream, TMemoryStream& OutStream, const TStrings& List) {
  if (!CheckStream(InStream, __func__)) return 0;
  std::vector<std::string> keys;
  for (int32_t i = 0; i < List.Count(); ++i) {
    std::string k = List.Get(i);
    for (char& c : k) c = LoCase(c);
    // Empty keys are dropped, since they would match every line.
    if (!k.empty()) keys.push_back(std::move(k));
  }
  int32_t n = 0;
  bool eos = false;
  std::string lowered;
  while (!eos) {
    std::string line = ReadLnStream(InStream, eos, 0);
    // An empty read at the end of the stream is not a line; a last line without a line end is
    // still tested.
    if (eos && line.empty()) break;
    lowered = line;
    for (char& c : lowered) c = LoCase(c);
    for (const std::string& k : keys) {
      if (lowered.find(k) != std::string::npos) {
        // Each line is written at most once, with CR LF, and n counts the lines written.
        WriteLnStream(&OutStream, line);
        ++n;
        break;
      }
    }
  }
  return n;
}

int32_t SearchAndReplace(TMemoryStream& InStream, TMemoryStream& OutStream, const std::string& SearchStr,
                         const std::string& ReplaceStr, bool IgnoreCase, int32_t StartPos, int32_t MaxCount,
                         const std::string& StopStr, const TSearchReplaceEvent& OnReplace) {
  // The view points into InStream's memory and is read before OutStream is cleared.
  const std::string_view src(reinterpret_cast<const char*>(InStream.Memory()),
                             static_cast<std::size_t>(InStream.Size()));
  auto find = [&](std::string_view what, std::size_t from) -> std::size_t {
    // An empty search text never matches.
    if (what.empty() || from > src.size()) return std::string::npos;
    if (!IgnoreCase) return src.find(what, from);
    for (std::size_t i = from; i + what.size() <= src.size(); ++i) {
      std::size_t k = 0;
      while (k < what.size() && LoCase(src[i + k]) == LoCase(what[k])) ++k;
      if (k == what.size()) return i;
    }
    return std::string::npos;
  };
  // StartPos is clamped to the text, and everything before it is copied unchanged.
  std::size_t from = StartPos < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(StartPos), src.size());
  // A StopStr that is not found puts stop at the end of the text.
  std::size_t stop = StopStr.empty() ? src.size() : std::min(find(StopStr, from), src.size());
  std::string out;
  out.reserve(src.size());
  out.append(src.substr(0, from));
  int32_t count = 0;
  // MaxCount of zero or less means no limit.
  while (MaxCount <= 0 || count < MaxCount) {
    std::size_t p = find(SearchStr, from);
    // A match must end at or before stop.
    if (p == std::string::npos || p + SearchStr.size() > stop) break;
    out.append(src.substr(from, p - from));
    std::string repl = ReplaceStr;
    // OnReplace sees the matched text in its original case and may change repl.
    if (OnReplace) OnReplace(std::string(src.substr(p, SearchStr.size())), repl);
    out.append(repl);
    // Matches never overlap. Example: "aa" in "aaaa" is replaced twice.
    from = p + SearchStr.size();
    ++count;
  }
  out.append(src.substr(from));
  OutStream.Clear();
  if (!out.empty()) OutStream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  // Both streams are left at position 0.
  OutStream.SetPosition(0);
  InStream.SetPosition(0);
  return count;
}

// ---------------------------------------------------------------- XML text

std::string XmlEscape(std::string_view s) {
  std::string r;
  r.reserve(s.size() + s.size() / 8);
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&apos;"; break;
      default:
        // Control bytes become decimal references. Example: a tab becomes "&#9;".
        if (static_cast<uint8_t>(c) < 32) r += "&#" + std::to_string(static_cast<int>(c)) + ";";
        else r.push_back(c);
    }
  }
  return r;
}

namespace {
// The character of a numeric reference body ("#65", "#x41"); false when it is none.
bool NumericReference(std::string_view ent, uint32_t& cp) {
  if (ent.size() < 2 || ent[0] != '#') return false;
  bool hex = ent[1] == 'x' || ent[1] == 'X';
  std::size_t i = hex ? 2 : 1;
  if (i >= ent.size()) return false;
  uint64_t v = 0;
  for (; i < ent.size(); ++i) {
    char c = ent[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Stops past 0x10FFFF, which also keeps v from overflowing.
    if (v > 0x10FFFF) return false;
  }
  // Surrogate values are rejected.
  if (v >= 0xD800 && v <= 0xDFFF) return false;
  cp = static_cast<uint32_t>(v);
  return true;
}
}  // namespace

std::string XmlUnescape(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      r.push_back(s[i]);
      continue;
    }
    std::size_t e = s.find(';', i);
    // A ";" more than 10 bytes away means no entity: the "&" is kept and scanning resumes after
    // it.
    if (e == std::string_view::npos || e - i > 10) {
      r.push_back('&');
      continue;
    }
    std::string_view ent = s.substr(i + 1, e - i - 1);
    uint32_t cp = 0;
    if (ent == "amp") r.push_back('&');
    else if (ent == "lt") r.push_back('<');
    else if (ent == "gt") r.push_back('>');
    else if (ent == "quot") r.push_back('"');
    else if (ent == "apos") r.push_back('\'');
    else if (NumericReference(ent, cp)) AppendUtf8(r, cp);
    else {
      // An unknown entity is kept verbatim. Example: "a&lt;b&foo;" gives "a<b&foo;".
      r.push_back('&');
      continue;
    }
    // Skips to the ";", which the loop then steps past.
    i = e;
  }
  return r;
}

}  // namespace qyr
