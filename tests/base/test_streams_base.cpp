// Stream routines, number scanners over streams and the XML tag reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/QYR_streams.h"
#include "platform/TextFile.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {
// Every code point U+0000..U+00FF as UTF-8.
std::string CodePoints0To255() {
  // Builds 384 bytes: codes 0..127 as single bytes, then 128..255 as two-byte sequences whose lead
  // byte is 0xC2 or 0xC3.
  std::string s;
  for (int c = 0; c < 256; ++c) {
    if (c < 128) {
      s.push_back(static_cast<char>(c));
    } else {
      // Lead byte carries the top two bits; for c = 233 (0xE9) this gives 0xC3 and then 0xA9.
      s.push_back(static_cast<char>(0xC0 | (c >> 6)));
      s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return s;
}
}  // namespace

TEST(Streams, StringsAndLinesRoundTrip) {
  const std::string all = CodePoints0To255();
  TMemoryStream ms;
  WriteLnStream(&ms, all);
  WriteStringStream(&ms, "end");
  // 2 bytes for the CR LF that WriteLnStream appends and 3 for "end", so WriteStringStream adds no
  // line end.
  EXPECT_EQ(ms.Size(), static_cast<int64_t>(all.size() + 2 + 3));
  ms.SetPosition(0);
  EXPECT_EQ(StreamAsString(&ms), all + "\r\nend");
  // StreamAsString reads from the current position and leaves the stream at its end.
  EXPECT_EQ(ms.Position(), ms.Size());
  // Positioned at the line end, the remaining text is "\r\nend", for which one line is expected.
  ms.SetPosition(static_cast<int64_t>(all.size()));
  EXPECT_EQ(CountLinesInStream(&ms), 1);
}

TEST(Streams, MissingStreamIsAnError) {
  bool eos = false;
  EXPECT_THROW(WriteLnStream(nullptr, "x"), EStreamError);
  EXPECT_THROW(ReadLnStream(nullptr, eos, 0), EStreamError);
  try {
    ReadDoubleFromStream(nullptr, eos);
    FAIL();
  } catch (const EStreamError& e) {
    // The message names the routine, so the null check happens before any read.
    EXPECT_EQ(e.Message(), "ReadDoubleFromStream: no stream given");
  }
}

TEST(Streams, ReadLnStreamModes) {
  // The expected lines show that mode 2 yields an empty entry between ab and cd, and that modes 3
  // and 9 ignore the line end and return "abcd" in one piece.
  struct Case { int mode; std::vector<std::string> lines; } cases[] = {
      {4, {"ab", "cd"}}, {2, {"ab", "", "cd"}}, {0, {"ab", "cd"}}, {1, {"ab", "cd"}}, {3, {"abcd"}}, {9, {"abcd"}},
  };
  for (const auto& c : cases) {
    TStringStream ss("ab\r\ncd");
    std::vector<std::string> got;
    bool eos = false;
    while (!eos) got.push_back(ReadLnStream(&ss, eos, c.mode));
    EXPECT_EQ(got, c.lines) << "mode " << c.mode;
  }
  // The stream is left right behind the line end; tabs stay, other control bytes go.
  TStringStream ss("a\tb\x01" "c\r\nrest");
  bool eos = true;
  EXPECT_EQ(ReadLnStream(&ss, eos, 4), "a\tbc");
  EXPECT_FALSE(eos);
  // 7 is the length of "a\tb\x01c\r\n": the read consumed the CR LF but not "rest".
  EXPECT_EQ(ss.Position(), 7);
  // Bytes that are not UTF-8 are read as Windows-1252.
  TStringStream legacy("caf\xe9 \x80\n");
  // 0xE9 and 0x80 are é and € in Windows-1252; the single LF also ends the line.
  EXPECT_EQ(ReadLnStream(&legacy, eos, 0), "café €");
}

TEST(Streams, RawNumbers) {
  TMemoryStream ms;
  WriteExtendedToStream(&ms, -1.25L);
  WriteLongintToStream(&ms, -2);
  double d = 6.5;
  ms.WriteBuffer(&d, 8);
  // 10 bytes of extended, 4 of longint and 8 of double.
  EXPECT_EQ(ms.Size(), 22);
  // The extended value is the x87 80-bit format: sign and exponent in bytes 8 and 9.
  EXPECT_EQ(ms.Memory()[9], 0xBF);
  // -1.25 has the biased exponent 0x3FFF with the sign bit set, stored little-endian as FF BF; its
  // mantissa 1.01b puts 0xA0 in the top byte 7.
  EXPECT_EQ(ms.Memory()[8], 0xFF);
  EXPECT_EQ(ms.Memory()[7], 0xA0);
  // Bytes 10..13 hold -2 as a little-endian 32-bit value: FE FF FF FF.
  EXPECT_EQ(ms.Memory()[10], 0xFE);
  EXPECT_EQ(ms.Memory()[13], 0xFF);
  ms.SetPosition(0);
  bool failed = true;
  EXPECT_EQ(ReadExtendedFromStream(&ms, failed), -1.25L);
  EXPECT_FALSE(failed);
  EXPECT_EQ(ReadLongintFromStream(&ms, failed), -2);
  EXPECT_FALSE(failed);
  EXPECT_EQ(ReadDoubleFromStream(&ms, failed), 6.5);
  EXPECT_FALSE(failed);
  // At the end of the stream a read returns 0 and sets failed.
  EXPECT_EQ(ReadLongintFromStream(&ms, failed), 0);
  EXPECT_TRUE(failed);
  // From 15 only 7 of the 8 needed bytes remain.
  ms.SetPosition(15);
  EXPECT_EQ(ReadDoubleFromStream(&ms, failed), 0.0);
  EXPECT_TRUE(failed);
  // From 14 only 8 of the 10 needed bytes remain.
  ms.SetPosition(14);
  EXPECT_EQ(ReadExtendedFromStream(&ms, failed), 0.0L);
  EXPECT_TRUE(failed);
}

TEST(Streams, FindAndReadUntil) {
  TStringStream ss("abc;def;");
  EXPECT_TRUE(FindInStream(&ss, ';'));
  // The search leaves the stream just past the found character.
  EXPECT_EQ(ss.Position(), 4);
  EXPECT_TRUE(FindInStream(&ss, ';'));
  EXPECT_FALSE(FindInStream(&ss, ';'));
  EXPECT_EQ(ss.Position(), 8);

  int32_t status = 5;
  TStringStream s2("xxHello WORLD yy");
  // The delimiter is matched without regard to case and is part of the result.
  EXPECT_EQ(ReadStreamUntil(&s2, "world", status), "xxHello WORLD");
  EXPECT_EQ(status, 0);
  // 13 is the length of "xxHello WORLD".
  EXPECT_EQ(s2.Position(), 13);
  // Without a match the rest is returned, status becomes -1 and the stream is at its end.
  EXPECT_EQ(ReadStreamUntil(&s2, "zz", status), " yy");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(s2.Position(), s2.Size());

  // A delimiter that straddles the reader's blocks is found, far into a large stream.
  std::string big(300000, 'a');
  // "<END/>" covers offsets 4094..4099, so the result ends at 4100 and spans offset 4096.
  big.replace(4094, 6, "<END/>");
  big.replace(250000, 5, "<STOP");
  TStringStream s3(big);
  EXPECT_EQ(ReadStreamUntil(&s3, "<end/>", status).size(), 4100u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s3.Position(), 4100);
  // "<STOP" ends at 250005, and only the text after the first match is returned.
  EXPECT_EQ(ReadStreamUntil(&s3, "<stop", status).size(), 250005u - 4100u);
  EXPECT_EQ(s3.Position(), 250005);
}

TEST(Streams, NumberScanners) {
  TStringStream s1("  \r\n-42,rest 7");
  EXPECT_EQ(ScanStreamDecimal(&s1), -42);
  // Two spaces, CR, LF, "-42" and the comma make 8 bytes.
  EXPECT_EQ(s1.Position(), 8);  // the comma is consumed
  // A non-digit gives 0 and consumes only that one byte, here the r at offset 8.
  EXPECT_EQ(ScanStreamDecimal(&s1), 0);
  EXPECT_EQ(s1.Position(), 9);
  TStringStream s2("13");
  // A number that ends at the end of the stream is still returned.
  EXPECT_EQ(ScanStreamDecimal(&s2), 13);

  struct Case { const char* text; bool exp; int sep; double want; int64_t pos; } cases[] = {
      {"\t\r\n 1,5e3;x", true, 3, 1500, 10},
      {"-.5 ", true, 1, -0.5, 4},
      {"1e+x", true, 1, 0, 4},   // after the exponent sign only digits may follow
      {"1e x", true, 1, 0, 3},
      {"1E", true, 1, 0, 2},     // an exponent cut off by the end fails (a string reads 1)
      {"- 5", true, 1, 0, 2},
      {"2.5E-3", true, 1, 0.0025, 6},
      {"7E3", false, 1, 7, 2},
      {"1e9999 ", true, 1, 1.7e308, 7},
      {"", true, 1, 0, 0},
  };
  for (const auto& c : cases) {
    TStringStream ss(c.text);
    EXPECT_DOUBLE_EQ(ScanStreamFPNum(&ss, c.exp, c.sep), c.want) << c.text;
    EXPECT_EQ(ss.Position(), c.pos) << c.text;
  }
}

TEST(Streams, ScanForXMLAttrib) {
  const std::string a = "x= 1.000E+0002 y=-5";
  // Names are compared without regard to case, and spaces after "=" are skipped.
  EXPECT_EQ(ScanForXMLAttrib(a, "X"), "1.000E+0002");
  EXPECT_EQ(ScanForXMLAttrib(a, "y"), "-5");
  EXPECT_EQ(ScanForXMLAttrib(a, "z"), "");
  // Quoted values may hold spaces and "="; the quotes are not returned.
  const std::string b = "Name = \"Two Words = x\" Style=\"\" size=10";
  EXPECT_EQ(ScanForXMLAttrib(b, "name"), "Two Words = x");
  EXPECT_EQ(ScanForXMLAttrib(b, "style"), "");
  EXPECT_EQ(ScanForXMLAttrib(b, "SIZE"), "10");
  // Malformed input yields "" for every name, not just for the broken attribute.
  EXPECT_EQ(ScanForXMLAttrib("a==1 b=2", "b"), "");    // "=" after "=" is an error
  EXPECT_EQ(ScanForXMLAttrib("a=1=2 b=2", "b"), "");   // "=" in an unquoted value
  EXPECT_EQ(ScanForXMLAttrib("\"a=1 b=2", "b"), "");   // quote in a name
  EXPECT_EQ(ScanForXMLAttrib("a=1\r\n  b=2", "b"), "2");
  // A quote that is never closed takes the rest of the text.
  EXPECT_EQ(ScanForXMLAttrib("a=\"open b=2", "a"), "open b=2");
}

TEST(Streams, ReadNextTagInStream) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\r\n"
      "<!-- TCustomTextLabel > QYR -->\r\n"
      "<posxy x= 1.000E+0002 y=-5 />\r\n"
      "<!DOCTYPE x>"
      "<CAPTION>Hello <b>w\xf6rld</b></Caption>\r\n"
      "<dummy/><other a=1>text</other>";
  const std::vector<std::string> tags = {"posxy", "caption", "dummy"};
  TStringStream ss(doc);
  std::string att, content;
  // The expectations give 2 for the header, for <dummy/>, for <other> and at the end of input; the
  // comment, though it holds ">", and the DOCTYPE are never returned.
  EXPECT_EQ(ReadNextTagInStream(&ss, tags, att, content), 2);  // the XML header comes first
  EXPECT_EQ(att, "version=\"1.0\"?");
  EXPECT_EQ(ReadNextTagInStream(&ss, tags, att, content), 0);
  EXPECT_EQ(att, "x= 1.000E+0002 y=-5");
  EXPECT_EQ(content, "");
  // After a self-closing tag the stream is just past "/>".
  EXPECT_EQ(ss.Position(), static_cast<int64_t>(doc.find("/>\r\n") + 2));
  EXPECT_EQ(ReadNextTagInStream(&ss, tags, att, content), 1);
  EXPECT_EQ(att, "");
  // The closing tag is matched without regard to case; the content is kept raw, with 0xF6 read as
  // Windows-1252 ö.
  EXPECT_EQ(content, "Hello <b>wörld</b>");
  EXPECT_EQ(ReadNextTagInStream(&ss, tags, att, content), 2);
  EXPECT_EQ(ReadNextTagInStream(&ss, tags, att, content), 2);
  EXPECT_EQ(att, "a=1");
  EXPECT_EQ(content, "text");
  EXPECT_EQ(ReadNextTagInStream(&ss, tags, att, content), 2);  // end of the input
  EXPECT_EQ(att, "");
  EXPECT_EQ(content, "");
  // An element whose closing tag never comes takes the rest of the input.
  TStringStream open("<caption>abc");
  EXPECT_EQ(ReadNextTagInStream(&open, tags, att, content), 1);
  EXPECT_EQ(content, "abc");
}

TEST(Streams, TagReaderOnLargeDocuments) {
  // 200000 elements and one element of 8 MB: one pass over the input each.
  std::string doc = "<root>\r\n";
  const int n = 200000;
  for (int i = 0; i < n; ++i) doc += "<item v=" + std::to_string(i) + " />\r\n";
  doc += "<big>" + std::string(8 << 20, 'x') + "</BIG>\r\n</root>";
  TStringStream ss(doc);
  const std::vector<std::string> tags = {"item", "big", "?"};
  std::string att, content;
  // The root's content holds everything; read it, then parse the content again.
  ASSERT_EQ(ReadNextTagInStream(&ss, {"root", "?"}, att, content), 0);
  TStringStream inner(content);
  int items = 0;
  int64_t sum = 0;
  int32_t r;
  // 0 counts items and anything else but 2 must be the big element, so the loop ends only at the
  // end of input.
  while ((r = ReadNextTagInStream(&inner, tags, att, content)) != 2) {
    if (r == 0) {
      ++items;
      sum += std::stoll(ScanForXMLAttrib(att, "v"));
    } else {
      EXPECT_EQ(content.size(), static_cast<std::size_t>(8 << 20));
    }
  }
  EXPECT_EQ(items, n);
  // Values 0..n-1 sum to n (n - 1) / 2 = 19999900000.
  EXPECT_EQ(sum, static_cast<int64_t>(n) * (n - 1) / 2);
  // ReadStreamUntil over the same document.
  ss.SetPosition(0);
  int32_t status = -1;
  // "</root>" closes the document, so the whole text is returned.
  EXPECT_EQ(ReadStreamUntil(&ss, "</root>", status).size(), doc.size());
  EXPECT_EQ(status, 0);
}

TEST(Streams, FileStreamsArePutBackBehindWhatWasRead) {
  const std::string name = qyrtest::TempPath("fs.txt");
  std::string doc = "line one\r\n<a k=1>x</a><b/>";
  doc += std::string(70000, ' ') + "\r\n42 tail";
  WriteFileAtomically(name, doc);
  {
    TFileStream fs(name, fmOpenRead);
    bool eos = false;
    EXPECT_EQ(ReadLnStream(&fs, eos, 4), "line one");
    // 10 = "line one" and CR LF, even if the reader buffered more of the file.
    EXPECT_EQ(fs.Position(), 10);
    std::string att, content;
    EXPECT_EQ(ReadNextTagInStream(&fs, {"a", "b", "?"}, att, content), 0);
    EXPECT_EQ(content, "x");
    // 22 = 10 + the 12 bytes of "<a k=1>x</a>".
    EXPECT_EQ(fs.Position(), 22);
    EXPECT_EQ(ReadNextTagInStream(&fs, {"a", "b", "?"}, att, content), 1);
    // The 70000 spaces and CR LF after <b/> are skipped; the space after 42 is consumed, leaving
    // "tail".
    EXPECT_EQ(ScanStreamDecimal(&fs), 42);
    EXPECT_EQ(StreamAsString(&fs), "tail");
  }
  std::filesystem::remove(name);
}

TEST(Streams, ReadNextTagInTextFile) {
  const std::string name = qyrtest::TempPath("tags.xml");
  WriteFileAtomically(name, "<?xml version=\"1.0\"?>\r\n<a k=\"v w\">x\xe9y</a>\r\n<b/>tail");
  TTextFile f(name);
  f.Reset();
  std::string att, content;
  const std::vector<std::string> tags = {"a", "b", "?"};
  EXPECT_EQ(ReadNextTagInTextFile(f, tags, att, content), 2);
  EXPECT_EQ(ReadNextTagInTextFile(f, tags, att, content), 0);
  EXPECT_EQ(ScanForXMLAttrib(att, "k"), "v w");
  EXPECT_EQ(content, "xéy");
  EXPECT_EQ(ReadNextTagInTextFile(f, tags, att, content), 1);
  // The file stays right behind the tag.
  std::string rest;
  f.ReadLn(rest);
  EXPECT_EQ(rest, "tail");
  EXPECT_EQ(ReadNextTagInTextFile(f, tags, att, content), 2);
  f.CloseFile();
  std::filesystem::remove(name);
  TTextFile closed(name);
  // A file that was never opened, and no longer exists, raises EInOutError.
  EXPECT_THROW(ReadNextTagInTextFile(closed, tags, att, content), EInOutError);
}

// A file and a stream give the same lines; a line handed back is read again first.
TEST(Streams, LineSourceOverFilesAndStreams) {
  const std::string text = "one\r\n\r\nthree\nlast";
  const std::string name = qyrtest::TempPath("lines.txt");
  WriteFileAtomically(name, text);
  TTextFile f(name);
  f.Reset();
  TStringStream ss(text);
  TLineSource fromFile(f), fromStream(&ss);
  for (TLineSource* src : {&fromFile, &fromStream}) {
    std::vector<std::string> got;
    std::string l;
    // Peek returns the next byte as an int, without consuming it.
    EXPECT_EQ(src->Peek(), 'o');
    ASSERT_TRUE(src->ReadLine(l));
    // After "one" and its CR LF the next byte is the CR of the empty line.
    EXPECT_EQ(src->Peek(), '\r');  // the empty second line
    // The handed-back line comes out before the stream continues, so "one" is still the first
    // entry collected.
    src->Unread(l);
    EXPECT_EQ(src->Peek(), 'o');
    EXPECT_FALSE(src->AtEnd());
    while (src->ReadLine(l)) got.push_back(l);
    // CR LF and a lone LF both end lines, and the last line needs no line end.
    EXPECT_EQ(got, (std::vector<std::string>{"one", "", "three", "last"}));
    EXPECT_TRUE(src->AtEnd());
    // At the end Peek gives -1 and Next gives "".
    EXPECT_EQ(src->Peek(), -1);
    EXPECT_EQ(src->Next(), "");
    src->Unread("again");
    EXPECT_EQ(src->Next(), "again");
  }
  f.CloseFile();
  std::filesystem::remove(name);
}

// The root line: the tag and the signature in one line, the identifier as the value of
// the id attribute only, decoded, trimmed and compared without regard to case.
TEST(Streams, FindDocumentRoot) {
  struct Case {
    std::string Line, Id;
    bool Found;
    std::string Map;  // the map attribute of the root found
  } cases[] = {
      {"<doc sig=\"Korvantix\" id=\"A\" map=\"m\">", "", true, "m"},
      {"<DOC SIG=\"KORVANTIX\" ID=\" a \" map=\"m\">", "A", true, "m"},
      {"<doc sig=\"Korvantix\" id=\"b\" map=\"m\">", "a", false, ""},
      {"<doc sig=\"other\" id=\"a\">", "a", false, ""},
      {"<docs sig=\"Korvantix\" id=\"a\">", "", false, ""},
      {"<other sig=\"Korvantix\" id=\"a\"> <doc>", "a", false, ""},
      {"<other sig=\"Korvantix\" id=\"a\"> <doc>", "", true, ""},
      // Attribute text inside another value is no attribute.
      {"<doc sig=\"Korvantix\" map=\" id=\" id=\"b\">", "b", true, " id="},
      {"<doc sig=\"Korvantix\" map=\"x id=\" id=\"b\">", "x id=", false, ""},
      {"<doc sig=\"Korvantix\" xid=\"a\" id=\"b\">", "a", false, ""},
      {"<doc sig=\"Korvantix\" id=\"&quot;q&quot; &amp; &lt;r&gt;\">", "\"Q\" & <r>", true, ""},
      {"<doc sig=\"Korvantix\" id=\"&#32;x&#32;\" map=\">\">", "x", true, ">"},
      {"<doc sig=\"Korvantix\">", "a", false, ""},
      {"<doc sig=\"Korvantix\" id=\"a", "a", false, ""},
      {"<doc sig=\"Korvantix\" id=\"a", "", true, ""},
  };
  for (const Case& c : cases) {
    // The header and the comment lines come before the root line, and <next/> follows it.
    TStringStream ss("<?xml version=\"1.0\"?>\n<!-- doc -->\n" + c.Line + "\n<next/>\n");
    TLineSource src(&ss);
    std::string att;
    // An empty Id accepts any identifier, as the first case and the two Id-less "<other" cases
    // show.
    ASSERT_EQ(FindDocumentRoot(src, "doc", c.Id, att), c.Found) << c.Line;
    if (!c.Found) continue;
    EXPECT_EQ(ScanForXMLAttrib(att, "map"), c.Map) << c.Line;
    // A found root consumes exactly its line, so the next line read is <next/>.
    EXPECT_EQ(src.Next(), "<next/>") << c.Line;
  }
}

TEST(Streams, ScanForTagAndReadUntilTagList) {
  const std::string doc = "<doc><label a=1><caption>first</caption></label><Caption x=2>second</caption></doc>";
  TStringStream ss(doc);
  std::string att, content;
  // The tag is found inside <label> and matched without regard to case.
  EXPECT_TRUE(ScanStreamForXMLTag(&ss, "CAPTION", att, content));  // found inside another element
  EXPECT_EQ(content, "first");
  EXPECT_TRUE(ScanStreamForXMLTag(&ss, "caption", att, content));
  EXPECT_EQ(att, "x=2");
  EXPECT_EQ(content, "second");
  // After the last caption the scan reports false.
  EXPECT_FALSE(ScanStreamForXMLTag(&ss, "caption", att, content));

  TStringStream s2("text a < b <x>more<Label k=1>rest");
  int32_t ix = 9;
  // "a < b" and <x> do not stop the read, and the stream stops before "<Label", which is not
  // consumed; ix is its index in the list.
  EXPECT_EQ(ReadStreamUntilTagList(&s2, {"label", "/doc"}, ix), "text a < b <x>more");
  EXPECT_EQ(ix, 0);
  EXPECT_EQ(s2.Position(), 18);
  EXPECT_EQ(ReadStreamUntilTagList(&s2, {"/doc"}, ix), "<Label k=1>rest");
  // Without a match the rest is returned and ix becomes -1.
  EXPECT_EQ(ix, -1);
}

TEST(Streams, ExtractAndReplace) {
  TStringStream in("alpha one\r\nbeta\r\nGamma ONE\r\nlast one");
  TMemoryStream out;
  TStringList keys;
  keys.Add("one");
  // Lines holding a key, compared without regard to case, are copied and counted.
  EXPECT_EQ(ExtractFromStream(&in, out, keys), 3);
  // Each copied line gets CR LF, the last one too.
  EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), "alpha one\r\nGamma ONE\r\nlast one\r\n");

  TStringStream src("a-x-X-x-STOP-x");
  TMemoryStream dst;
  int calls = 0;
  auto onRepl = [&](const std::string& found, std::string& repl) {
    ++calls;
    if (found == "X") repl = "[big]";
  };
  // Matching "x" ignores case up to "STOP"; the callback runs once per match and may replace its
  // replacement text, as it does for "X".
  EXPECT_EQ(SearchAndReplace(src, dst, "x", "y", true, 0, 0, "stop", onRepl), 3);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(StreamAsString(&dst), "a-y-[big]-y-STOP-x");
  // The whole text is written again, so each call rereads src from its start and rewrites dst;
  // this time only the lowercase x at offset 6 is replaced.
  EXPECT_EQ(SearchAndReplace(src, dst, "x", "y", false, 3, 1, "", nullptr), 1);
  EXPECT_EQ(StreamAsString(&dst), "a-x-X-y-STOP-x");
}
