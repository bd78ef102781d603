// HTML template producer, word counter, URL and entity helpers.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "base/QYR_htmlsupport.h"
#include "platform/Classes.h"

using namespace qyr;

namespace {

// Records the last tag name and parameters the handler saw, and how often it was called.
struct TagLog {
  std::string Name, Params;
  int Calls = 0;
};

// The caller owns the returned producer. The handler refers to log by reference, so log must
// outlive the producer; in the tests it is declared first and so is destroyed last.
THtmlProducer* MakeProducer(TagLog& log) {
  auto* p = new THtmlProducer(nullptr);
  p->OnHTMLTag = [&log](TObject*, const std::string& name, const std::string& params, std::string& repl) {
    ++log.Calls;
    log.Name = name;
    log.Params = params;
    // Only "date" is replaced; for other names repl is left as it came, and such a tag stays in
    // the output unchanged.
    if (name == "date") repl = "X";
  };
  return p;
}

}  // namespace

TEST(HtmlProducer, ReplacesSpecialTagsThroughTheHandler) {
  TagLog log;
  std::unique_ptr<THtmlProducer> p(MakeProducer(log));
  p->SetTemplate("a<#date>b");
  EXPECT_EQ(p->Convert(), "aXb");
  EXPECT_EQ(log.Name, "date");
  EXPECT_EQ(log.Params, "");

  // The tag name reaches the handler lower-cased, and the parameters arrive with their surrounding
  // spaces trimmed.
  p->SetTemplate("a<#DATE  fmt=long >b");
  EXPECT_EQ(p->Convert(), "aXb");
  EXPECT_EQ(log.Name, "date");
  EXPECT_EQ(log.Params, "fmt=long");
  EXPECT_EQ(p->ConvertedHTML(), "aXb");

  // An unknown tag keeps the whole tag text; a tag without ">" runs to the end.
  p->SetTemplate("<p><#other x y>|<#date");
  // Two tags here, on top of the two calls before, make four calls.
  EXPECT_EQ(p->Convert(), "<p><#other x y>|X");
  EXPECT_EQ(log.Calls, 4);

  // Convert calls the handler anew each time.
  p->Convert();
  // A second Convert of the same template adds two more calls.
  EXPECT_EQ(log.Calls, 6);
}

TEST(HtmlProducer, WithoutHandlerTheTemplateIsCopied) {
  THtmlProducer p(nullptr);
  // Without a handler, even malformed or unterminated tags pass through as they are.
  for (std::string t : {"a<#date>b", "a<b", "a<", "<", "<#", "", "x<#a b c>y<#z>"}) {
    p.SetTemplate(t);
    EXPECT_EQ(p.Convert(), t);
  }
}

TEST(HtmlProducer, StreamsAndFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string base = dir.path().toStdString();

  // A template file with LF lines and a Windows-1252 line reads as UTF-8 lines with CR LF.
  WriteFileAtomically(base + "/t.html", "<h1><#date></h1>\nZ\xFCrich\n");
  TagLog log;
  std::unique_ptr<THtmlProducer> p(MakeProducer(log));
  p->ReadTemplateFromFile(base + "/t.html");
  // The 0xFC byte is read as Windows-1252 'ü', and each LF becomes CR LF.
  EXPECT_EQ(p->Template(), "<h1><#date></h1>\r\nZürich\r\n");
  EXPECT_EQ(p->Convert(), "<h1>X</h1>\r\nZürich\r\n");

  p->WriteConvertedHTMLToFile(base + "/out.html");
  EXPECT_EQ(ReadWholeFile(base + "/out.html"), "<h1>X</h1>\r\nZürich\r\n");
  EXPECT_THROW(p->ReadTemplateFromFile(base + "/missing.html"), EInOutError);
  EXPECT_THROW(p->WriteConvertedHTMLToFile(base + "/no/such/dir/out.html"), EInOutError);

  TStream* s1 = p->ConvertedHTMLAsStream();
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->Position(), 0);
  // The stream is rewound and holds exactly the bytes of ConvertedHTML.
  EXPECT_EQ(s1->Size(), static_cast<int64_t>(p->ConvertedHTML().size()));

  // Reading a template from a stream rewinds it first.
  TStringStream in("a<#date>b");
  in.SetPosition(5);
  // The stream was moved to position 5, yet the whole template is read.
  p->ReadTemplateFromStream(&in);
  EXPECT_EQ(p->Template(), "a<#date>b");
  EXPECT_EQ(p->Convert(), "aXb");
  TStream* s2 = p->ConvertedHTMLAsStream();
  std::string back(static_cast<std::size_t>(s2->Size()), '\0');
  s2->ReadBuffer(back.data(), s2->Size());
  EXPECT_EQ(back, "aXb");
}

TEST(HtmlWords, CountsWordsOutsideTags) {
  struct Case {
    std::string s;
    bool ignoreNumbers, inTagBefore;
    int words;
    bool inTagAfter;
  } cases[] = {
      {"<p>Hello world</p>", false, false, 2, false},
      {"Hello <b", false, false, 1, true},
      {"old> new text ", false, true, 2, false},   // "old" lies inside the tag of the call before
      {"<a href=\"x y z\">", false, false, 0, false},
      {"12 apples, 7 pears.", false, false, 3, false},  // "7" is a one-character run
      {"12 apples, 345 pears.", true, false, 2, false},
      {"12 apples, 345 pears.", false, false, 4, false},
      {"Grüße aus Köln.", false, false, 3, false},
      {"trailing", false, false, 0, false},
  };
  for (const auto& c : cases) {
    // inTag is both read and written, so a tag opened at the end of one call is still open at the
    // start of the next.
    bool inTag = c.inTagBefore;
    EXPECT_EQ(CountWordsHTML(c.s, c.ignoreNumbers, inTag), c.words) << c.s;
    EXPECT_EQ(inTag, c.inTagAfter) << c.s;
  }
}

TEST(HtmlUrls, ExtractHTTPPath) {
  struct Case { std::string url, path; } cases[] = {
      {"http://www.example.org/dir/page.html", "www.example.org/dir/"},
      {"HTTP://Host/a/b/", "Host/a/b/"},
      {"ftp://host/dir/file", "ftp://host/dir/"},
      {"http://host", "h"},  // no "/" left: the first character of what remains
      {"HTTP://Host", "H"},
      {"see http://www.x.org", "w"},
      {"http://", ""},
      {"page.html", "p"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractHTTPPath(c.url), c.path) << c.url;
}

TEST(HtmlUrls, EncodeAndDecode) {
  // Unreserved characters stay as they are, and everything else becomes %XX of its UTF-8 bytes.
  EXPECT_EQ(URLEncode("a b/c"), "a%20b%2Fc");
  EXPECT_EQ(URLEncode("it's"), "it%27s");
  EXPECT_EQ(URLEncode("!*'();:&=+$,/?%#[]@ "), "%21%2A%27%28%29%3B%3A%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%40%20");
  EXPECT_EQ(URLEncode("az-_.~09"), "az-_.~09");
  // Non-ASCII characters are sent as the percent-encoded bytes of their UTF-8 form.
  EXPECT_EQ(URLEncode("café €"), "caf%C3%A9%20%E2%82%AC");

  // One decoding pass only: a doubly encoded sequence keeps its second layer.
  EXPECT_EQ(URLDecode("%41%2541"), "A%41");
  // Each sequence is decoded once, so "%25" yields a '%' that is not decoded again.
  EXPECT_EQ(URLDecode("%252F"), "%2F");
  EXPECT_EQ(URLDecode("100%"), "100%");
  EXPECT_EQ(URLDecode("%4"), "%4");
  EXPECT_EQ(URLDecode("%zz%2f"), "%zz/");
  // '+' stays a plus sign rather than becoming a space, and malformed escapes such as "%4" or
  // "%zz" are kept as text.
  EXPECT_EQ(URLDecode("a+b"), "a+b");
  EXPECT_EQ(URLDecode("caf%C3%A9"), "café");
  EXPECT_EQ(URLDecode("caf%E9"), "café");  // an 8-bit encoder's é reads as Windows-1252

  // Encoding then decoding gives back the original, including '%', non-ASCII text and an
  // escape-like literal.
  for (std::string s : {"", "a b/c?d=e&f=g#h", "100% ok", "Grüße, 東京!", "%41 literal"})
    EXPECT_EQ(URLDecode(URLEncode(s)), s) << s;
}

TEST(HtmlEntities, EncodeResolveAndBody) {
  EXPECT_EQ(AnsiToHTMLEntity(U'&'), "&amp;");
  EXPECT_EQ(AnsiToHTMLEntity(U'<'), "&lt;");
  // Characters with a named entity get that name, and others, such as the euro sign, get a decimal
  // reference.
  EXPECT_EQ(AnsiToHTMLEntity(0xE9), "&eacute;");
  EXPECT_EQ(AnsiToHTMLEntity(0xA0), "&nbsp;");
  EXPECT_EQ(AnsiToHTMLEntity(0x20AC), "&#8364;");
  EXPECT_EQ(AnsiToHTMLEntity(U'a'), "a");
  EXPECT_EQ(MakeStringHTMLCompatible("a<b> & \"Zürich\" €"), "a&lt;b&gt; &amp; &quot;Z&uuml;rich&quot; &#8364;");

  EXPECT_EQ(HTMLEntityToAnsi("&eacute;"), "é");
  // The leading '&' and the trailing ';' are optional; an unknown name or a surrogate code point
  // gives an empty string.
  EXPECT_EQ(HTMLEntityToAnsi("amp"), "&");
  EXPECT_EQ(HTMLEntityToAnsi("&#233;"), "é");
  EXPECT_EQ(HTMLEntityToAnsi("&#xE9;"), "é");
  EXPECT_EQ(HTMLEntityToAnsi("&bogus;"), "");
  EXPECT_EQ(HTMLEntityToAnsi("&#xD800;"), "");
  // Unknown entities and a bare '&' are left as they are, and "&amp;amp;" is resolved only once.
  EXPECT_EQ(ResolveHTMLEntities("a &lt;b&gt; &amp;amp; &euro;5 &nope; & x;"), "a <b> &amp; €5 &nope; & x;");
  for (std::string s : {"plain", "a<b> & \"c\"", "Grüße – 東京"})
    EXPECT_EQ(ResolveHTMLEntities(MakeStringHTMLCompatible(s)), s) << s;

  std::string page = DefaultHTMLHead("A & B") + "<p>One  two</p><script>var x = 1;</script>Line<br>next &amp; last" +
                     DefaultHTMLFoot();
  EXPECT_NE(page.find("<title>A &amp; B</title>"), std::string::npos);
  // The body is the text between the body tags. Its opening tag may carry attributes and either
  // tag may use any case; without body tags the whole text is returned.
  EXPECT_EQ(ExtractHTMLBody(page), "\r\n<p>One  two</p><script>var x = 1;</script>Line<br>next &amp; last");
  EXPECT_EQ(ExtractHTMLBody("<BODY bgcolor=white>x</Body>"), "x");
  EXPECT_EQ(ExtractHTMLBody("no body"), "no body");
  // Script contents are dropped, runs of spaces shrink to one, <br> starts a new line, and
  // entities are resolved.
  EXPECT_EQ(ConvertHTMLBodyToText(page), "One two\r\nLine\r\nnext & last");
}
