// The Kohonen network's XML document: layout, round trip, identifiers, every reader
// failure, the size limits and escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "math/QYR_kohonen.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "tests/support/bounded_memory.h"
#include "tests/support/test_files.h"
#include "tests/support/xml_documents.h"

using namespace qyr;

namespace {

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = s.find("\r\n", b);
    if (e == std::string::npos) {
      if (b < s.size()) lines.push_back(s.substr(b));
      break;
    }
    lines.push_back(s.substr(b, e - b));
    b = e + 2;
  }
  return lines;
}

// A 2 x 3 map of 4 inputs with distinct values everywhere.
void Fill(TKohonen& k) {
  k.SetNumInsens(4);
  k.SetSizeX(2);
  k.SetSizeY(3);
  k.SetComment("  first map");
  k.SetInitialNeighbors(3);
  k.SetNrOfTrnSteps(150);
  k.SetInitialAlpha(0.5);
  k.SetCyclic(true);
  for (int32_t x = 1; x <= 2; ++x)
    for (int32_t y = 1; y <= 3; ++y)
      for (int32_t z = 1; z <= 4; ++z) k.KohMat()->SetVal(x, y, z, (Random() - 0.5) * 1e-3 * x + y - z);
  for (int32_t z = 1; z <= 4; ++z) {
    k.MeanVec()->SetVal(z, 100.0 * z - 0.125);
    k.StdDevVec()->SetVal(z, 1.0 / (3.0 * z));
  }
}

std::string Document(const TKohonen& k, bool header, const std::string& id) {
  TStringStream s;
  k.WriteToXMLStream(&s, header, id);
  return s.DataString();
}

bool ReadDoc(TKohonen& k, const std::string& doc, const std::string& id) {
  TStringStream s(doc);
  s.SetPosition(0);
  return k.ReadFromXMLStream(&s, id);
}

// A minimal valid document with the given body lines.
std::string Doc(const std::string& root, const std::vector<std::string>& body) {
  std::string d = "\r\n<!-- TKohonen / QYR Component Suite -->\r\n" + root + "\r\n";
  for (const auto& b : body) d += b + "\r\n";
  return d;
}

const char* kRoot = "<kohonen sig=\"Korvantix\" vers=\"6.0\" id=\"net\">";

}  // namespace

TEST(KohonenXml, DocumentLayout) {
  TKohonen k(nullptr);
  Fill(k);
  const std::vector<std::string> L = SplitLines(Document(k, true, "Map A"));
  ASSERT_EQ(L.size(), 1u + 1 + 1 + 1 + 9 + 4 + 24 + 1);
  EXPECT_EQ(L[0], "<?xml version=\"1.0\"?>");
  EXPECT_EQ(L[1], "");
  EXPECT_EQ(L[2], "<!-- TKohonen / QYR Component Suite -->");
  EXPECT_EQ(L[3], "<kohonen sig=\"Korvantix\" vers=\"6.0\" id=\"Map A\">");
  EXPECT_EQ(L[4], "<comment>  first map</comment>");
  EXPECT_EQ(L[5], "<sizex>2</sizex>");
  EXPECT_EQ(L[6], "<sizey>3</sizey>");
  EXPECT_EQ(L[7], "<nrinsens>4</nrinsens>");
  EXPECT_EQ(L[8], "<maxneighb>3</maxneighb>");
  EXPECT_EQ(L[9], "<maxsteps>150</maxsteps>");
  EXPECT_EQ(L[10], "<maxalpha> 5.00000000000000E-0001</maxalpha>");
  EXPECT_EQ(L[11], "<currentstep>0</currentstep>");
  EXPECT_EQ(L[12], "<cyclic>TRUE</cyclic>");
  EXPECT_EQ(L[13], "<meanstddev ix=\"1\"> 9.98750000000000E+0001  3.33333333333333E-0001</meanstddev>");
  EXPECT_EQ(L[16].substr(0, 20), "<meanstddev ix=\"4\"> ");
  // Cells by ix, then iy, then is.
  std::size_t n = 17;
  for (int32_t x = 1; x <= 2; ++x)
    for (int32_t y = 1; y <= 3; ++y)
      for (int32_t z = 1; z <= 4; ++z, ++n) {
        const std::string head =
            "<cell ix=\"" + IntToStr(x) + "\" iy=\"" + IntToStr(y) + "\" is=\"" + IntToStr(z) + "\">";
        ASSERT_EQ(L[n].substr(0, head.size()), head);
        EXPECT_EQ(L[n].size(), head.size() + 23 + 7);
      }
  EXPECT_EQ(L[n], "</kohonen>");
  // Without the header the document begins with the empty line.
  const std::vector<std::string> M = SplitLines(Document(k, false, "x"));
  EXPECT_EQ(M[0], "");
  EXPECT_EQ(M[1], "<!-- TKohonen / QYR Component Suite -->");
  EXPECT_EQ(M.size(), L.size() - 1);
  // A negative double and one written as 1.
  k.SetInitialAlpha(-1.0);
  EXPECT_EQ(SplitLines(Document(k, false, ""))[9], "<maxalpha>-1.00000000000000E+0000</maxalpha>");
}

TEST(KohonenXml, RoundTripKeepsEveryMember) {
  TKohonen a(nullptr);
  Fill(a);
  const std::string doc = Document(a, true, "net");
  TKohonen b(nullptr);
  ASSERT_TRUE(ReadDoc(b, doc, "net"));
  EXPECT_EQ(b.Comment(), "  first map");
  EXPECT_EQ(b.SizeX(), 2);
  EXPECT_EQ(b.SizeY(), 3);
  EXPECT_EQ(b.NrOfInSens(), 4);
  EXPECT_EQ(b.InitialNeighbors(), 3);
  EXPECT_EQ(b.NrOfTrnSteps(), 150);
  EXPECT_EQ(b.InitialAlpha(), 0.5);
  EXPECT_EQ(b.CurrentStep(), 0);
  EXPECT_TRUE(b.Cyclic());
  EXPECT_EQ(b.KohMat()->NrOfColumns(), 2);
  EXPECT_EQ(b.KohMat()->NrOfRows(), 3);
  EXPECT_EQ(b.KohMat()->NrOfLayers(), 4);
  // Numbers travel with 15 significant digits.
  for (int32_t x = 1; x <= 2; ++x)
    for (int32_t y = 1; y <= 3; ++y)
      for (int32_t z = 1; z <= 4; ++z) {
        const double v = a.KohMat()->GetVal(x, y, z);
        EXPECT_NEAR(b.KohMat()->GetVal(x, y, z), v, 1e-14 * std::max(1.0, std::fabs(v)));
      }
  for (int32_t z = 1; z <= 4; ++z) {
    EXPECT_NEAR(b.MeanVec()->GetVal(z), a.MeanVec()->GetVal(z), 1e-12);
    EXPECT_NEAR(b.StdDevVec()->GetVal(z), a.StdDevVec()->GetVal(z), 1e-15);
  }
  // Written again, the document is the same text.
  EXPECT_EQ(Document(b, true, "net"), doc);
}

TEST(KohonenXml, FilesAndSeveralNetworksInOneFile) {
  const std::string path = qyrtest::TempPath("two.xml");
  TKohonen a(nullptr), b(nullptr);
  Fill(a);
  b.SetSizeX(3);
  b.SetComment("second");
  {
    TTextFile f(path);
    f.Rewrite();
    a.WriteToOpenXMLFile(f, true, "first");
    b.WriteToOpenXMLFile(f, false, "Second");
    f.CloseFile();
  }
  TKohonen c(nullptr);
  // Identifier compared without regard to case; the earlier network is skipped.
  ASSERT_TRUE(c.LoadFromXMLFile(path, "SECOND"));
  EXPECT_EQ(c.Comment(), "second");
  EXPECT_EQ(c.SizeX(), 3);
  // An empty identifier takes the first network.
  ASSERT_TRUE(c.LoadFromXMLFile(path, ""));
  EXPECT_EQ(c.Comment(), "  first map");
  EXPECT_EQ(c.SizeX(), 2);
  // Both read in turn from one open file.
  {
    TTextFile f(path);
    f.Reset();
    TKohonen d(nullptr), e(nullptr);
    EXPECT_TRUE(d.ReadFromOpenXMLFile(f, "first"));
    EXPECT_TRUE(e.ReadFromOpenXMLFile(f, "second"));
    EXPECT_EQ(e.SizeX(), 3);
    f.CloseFile();
  }
  EXPECT_FALSE(c.LoadFromXMLFile(path, "third"));
  // SaveAsXMLFile writes the header.
  a.SaveAsXMLFile(path, "solo");
  std::string text = ReadWholeFile(path);
  EXPECT_EQ(text.substr(0, 21), "<?xml version=\"1.0\"?>");
  EXPECT_EQ(text, Document(a, true, "solo"));
  std::filesystem::remove(path);
  // Missing file: false, no exception; an impossible target raises the I/O exception.
  EXPECT_FALSE(c.LoadFromXMLFile(qyrtest::TempPath("does_not_exist.xml"), ""));
  EXPECT_FALSE(c.LoadFromXMLFile(std::filesystem::temp_directory_path().string(), ""));  // not a file
  EXPECT_THROW(a.SaveAsXMLFile("/nonexistent-dir/qyr/k.xml", "x"), EInOutError);
}

TEST(KohonenXml, LegacyFixtureWithTwoNetworks) {
  // Written by hand in the older style: LF line ends, upper-case element names, a comma
  // as decimal separator, blanks around the stored id, elements out of order.
  const std::string path = std::string(QYR_TEST_DATA_DIR) + "/math/kohonen_two_networks.xml";
  TKohonen k(nullptr);
  ASSERT_TRUE(k.LoadFromXMLFile(path, "Iris"));
  EXPECT_EQ(k.Comment(), "petal & sepal");
  EXPECT_EQ(k.SizeX(), 2);
  EXPECT_EQ(k.SizeY(), 1);
  EXPECT_EQ(k.NrOfInSens(), 2);
  EXPECT_EQ(k.InitialAlpha(), 0.75);
  EXPECT_EQ(k.NrOfTrnSteps(), 100);
  EXPECT_EQ(k.CurrentStep(), 100);
  EXPECT_FALSE(k.Cyclic());
  EXPECT_EQ(k.KohMat()->GetVal(1, 1, 1), -1.5);
  EXPECT_EQ(k.KohMat()->GetVal(2, 1, 2), 0.25);
  EXPECT_EQ(k.MeanVec()->GetVal(2), 3.5);
  EXPECT_EQ(k.StdDevVec()->GetVal(2), 0.5);
  ASSERT_TRUE(k.LoadFromXMLFile(path, "other"));
  EXPECT_EQ(k.SizeX(), 1);
  EXPECT_TRUE(k.Cyclic());
}

TEST(KohonenXml, IdentifiersAndSignature) {
  TKohonen a(nullptr);
  Fill(a);
  std::string two = Document(a, false, "alpha");
  a.SetComment("beta net");
  two += Document(a, false, "  Beta ");
  TKohonen k(nullptr);
  ASSERT_TRUE(ReadDoc(k, two, "BETA"));
  EXPECT_EQ(k.Comment(), "beta net");
  ASSERT_TRUE(ReadDoc(k, two, "alpha"));
  EXPECT_EQ(k.Comment(), "  first map");
  // No id attribute, or an unterminated one, never matches a non-empty identifier.
  EXPECT_FALSE(ReadDoc(k, Doc("<kohonen sig=\"Korvantix\">", {"</kohonen>"}), "x"));
  EXPECT_FALSE(ReadDoc(k, Doc("<kohonen sig=\"Korvantix\" id=\"x", {"</kohonen>"}), "x"));
  EXPECT_TRUE(ReadDoc(k, Doc("<kohonen sig=\"Korvantix\">", {"</kohonen>"}), ""));
  // Without the signature the root is never found and the network stays as it was.
  TKohonen u(nullptr);
  u.SetComment("keep");
  EXPECT_FALSE(ReadDoc(u, Doc("<kohonen vers=\"6.0\" id=\"net\">", {"<comment>x</comment>", "</kohonen>"}), "net"));
  EXPECT_EQ(u.Comment(), "keep");
  EXPECT_FALSE(ReadDoc(u, "", ""));
  // The root may be the last line of the input (then the end of the input follows).
  EXPECT_FALSE(ReadDoc(u, std::string(kRoot), "net"));
}

TEST(KohonenXml, ElementValues) {
  struct Case {
    std::string body;
    bool cyclic;
    double alpha;
    std::string comment;
  };
  const Case cases[] = {
      {"<cyclic>True</cyclic>", true, 1.0, ""},
      {"<cyclic> TRUE</cyclic>", false, 1.0, ""},
      {"<cyclic>yes</cyclic>", false, 1.0, ""},
      {"<maxalpha>0,25</maxalpha>", false, 0.25, ""},
      {"<maxalpha> 2.5E-0001</maxalpha>", false, 0.25, ""},
      {"<comment>   three blanks</comment>", false, 1.0, "   three blanks"},
      {"<comment>a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos;</comment>", false, 1.0, "a <b> & \"c\" 'd'"},
  };
  for (const Case& c : cases) {
    TKohonen k(nullptr);
    k.SetCyclic(!c.cyclic);
    ASSERT_TRUE(ReadDoc(k, Doc(kRoot, {c.body, "</kohonen>"}), "net")) << c.body;
    if (c.body.find("cyclic") != std::string::npos) {
      EXPECT_EQ(k.Cyclic(), c.cyclic) << c.body;
    }
    EXPECT_EQ(k.InitialAlpha(), c.alpha) << c.body;
    EXPECT_EQ(k.Comment(), c.comment) << c.body;
  }
}

TEST(KohonenXml, EscapingKeepsTheDocumentIntact) {
  TKohonen a(nullptr);
  a.SetComment("x</comment><sizex>9</sizex> & \"q\" 'a' <b>");
  const std::string id = "id\"><kohonen sig=\"Korvantix";
  const std::string doc = Document(a, false, id);
  EXPECT_NE(doc.find("<comment>x&lt;/comment&gt;&lt;sizex&gt;9&lt;/sizex&gt; &amp; &quot;q&quot; &apos;a&apos; "
                     "&lt;b&gt;</comment>"),
            std::string::npos);
  EXPECT_NE(doc.find("id=\"id&quot;&gt;&lt;kohonen sig=&quot;Korvantix\">"), std::string::npos);
  TKohonen b(nullptr);
  ASSERT_TRUE(ReadDoc(b, doc, id));
  EXPECT_EQ(b.Comment(), a.Comment());
  EXPECT_EQ(b.SizeX(), 1);
  // Line breaks and other control characters in the comment stay inside its line.
  a.SetComment("two\r\nlines\tand a tab");
  const std::string doc2 = Document(a, false, "n");
  EXPECT_EQ(SplitLines(doc2).size(), SplitLines(doc).size());
  EXPECT_NE(doc2.find("<comment>two&#13;&#10;lines&#9;and a tab</comment>\r\n"), std::string::npos);
  ASSERT_TRUE(ReadDoc(b, doc2, "n"));
  EXPECT_EQ(b.Comment(), a.Comment());
}

TEST(KohonenXml, ReaderFailuresLeaveTheNetworkAlone) {
  // A misspelt element ends reading with false; nothing read before it is taken.
  TKohonen k(nullptr);
  EXPECT_FALSE(ReadDoc(k,
                       Doc(kRoot, {"<comment>c</comment>", "<sizex>3</sizex>", "<maxstep>5</maxstep>",
                                   "<maxneighb>7</maxneighb>", "</kohonen>"}),
                       "net"));
  EXPECT_EQ(k.Comment(), "");
  EXPECT_EQ(k.SizeX(), 1);
  EXPECT_EQ(k.KohMat()->NrOfColumns(), 1);
  EXPECT_EQ(k.InitialNeighbors(), 2);
  // The input ends before the closing element.
  TKohonen m(nullptr);
  EXPECT_FALSE(ReadDoc(m, Doc(kRoot, {"<comment>d</comment>", "<maxneighb>4</maxneighb>"}), "net"));
  EXPECT_EQ(m.InitialNeighbors(), 2);
  EXPECT_EQ(m.Comment(), "");
  // A document without cells still leaves sizes and storage in agreement.
  TKohonen n(nullptr);
  EXPECT_TRUE(ReadDoc(n, Doc(kRoot, {"<sizex>2</sizex>", "<sizey>2</sizey>", "<nrinsens>3</nrinsens>", "</kohonen>"}),
                      "net"));
  EXPECT_EQ(n.KohMat()->NrOfColumns(), 2);
  EXPECT_EQ(n.KohMat()->NrOfRows(), 2);
  EXPECT_EQ(n.KohMat()->NrOfLayers(), 3);
  EXPECT_EQ(n.MeanVec()->NrOfElem(), 3);
  // Cells and inputs outside the sized storage are ignored.
  TKohonen o(nullptr);
  EXPECT_TRUE(ReadDoc(o,
                      Doc(kRoot, {"<sizex>1</sizex>", "<sizey>1</sizey>", "<nrinsens>1</nrinsens>",
                                  "<cell ix=\"2\" iy=\"1\" is=\"1\">5</cell>", "<cell ix=\"1\" iy=\"1\" is=\"1\">7</cell>",
                                  "<meanstddev ix=\"9\">1 2</meanstddev>", "</kohonen>"}),
                      "net"));
  EXPECT_EQ(o.KohMat()->GetVal(1, 1, 1), 7.0);
  // A cell without one of its indices is not whole.
  EXPECT_FALSE(ReadDoc(o, Doc(kRoot, {"<cell iy=\"1\" is=\"1\">8</cell>", "</kohonen>"}), "net"));
  EXPECT_EQ(o.KohMat()->GetVal(1, 1, 1), 7.0);
}

// A document cut short, with a lost ">", with a letter for a digit of an index, a size or
// a weight's exponent, or with a tag inside a value is refused from a stream and from a
// file, and the network holding other content keeps it; the whole document reads, weights
// that are not finite included.
TEST(KohonenXml, DamagedDocumentsLeaveTheNetworkAlone) {
  TKohonen a(nullptr);
  Fill(a);
  a.KohMat()->SetVal(2, 3, 1, std::nan(""));
  a.KohMat()->SetVal(2, 3, 2, -HUGE_VAL);
  const std::string doc = Document(a, true, "net");
  std::vector<qyrtest::TDamagedDocument> cases = qyrtest::DamagedCopies(doc, "kohonen");
  const std::size_t cell = doc.find("<cell ix=\"1\" iy=\"2\" is=\"3\">");
  const std::size_t exponent = doc.find("</cell>", cell) - 1;
  for (const auto& [what, at, by] : std::vector<std::tuple<std::string, std::size_t, std::string>>{
           {"a letter in a weight's exponent", exponent, "a"},
           {"a letter in a cell's index", cell + 10, "x"},
           {"a letter in a size", doc.find("<sizey>") + 7, "x"},
           {"a letter in a deviation", doc.find("</meanstddev>") - 1, "x"},
           {"a tag in a setting", doc.find("<maxalpha>") + 10, "<b>"}}) {
    std::string t = doc;
    t.replace(at, 1, by);
    cases.push_back({what, t});
  }
  const std::string path = qyrtest::TempPath("damaged_net.xml");
  for (const bool file : {false, true})
    for (const auto& c : cases) {
      TKohonen k(nullptr);
      k.SetSizeX(3);
      k.SetComment("held");
      k.KohMat()->SetVal(3, 1, 1, 0.5);
      const std::string before = Document(k, false, "x");
      bool ok = true;
      if (file) {
        WriteFileAtomically(path, c.Text);
        ok = k.LoadFromXMLFile(path, "");
      } else {
        ok = ReadDoc(k, c.Text, "");
      }
      EXPECT_FALSE(ok) << c.What << (file ? ", file" : ", stream");
      EXPECT_EQ(Document(k, false, "x"), before) << c.What << (file ? ", file" : ", stream");
    }
  std::filesystem::remove(path);
  TKohonen b(nullptr);
  ASSERT_TRUE(ReadDoc(b, doc.substr(0, doc.size() - 2), "net"));
  EXPECT_EQ(Document(b, true, "net"), doc);
  EXPECT_TRUE(std::isnan(b.KohMat()->GetVal(2, 3, 1)));
  EXPECT_EQ(b.KohMat()->GetVal(2, 3, 2), -HUGE_VAL);
}

// Names and the signature in upper case read as the document does, in any locale.
TEST(KohonenXml, NamesInUpperCase) {
  TKohonen a(nullptr);
  Fill(a);
  const std::string doc = Document(a, true, "Net");
  qyrtest::InEveryLocale([&](const std::string& locale) {
    TKohonen b(nullptr);
    ASSERT_TRUE(ReadDoc(b, qyrtest::UpperCaseMarkup(doc), "NET")) << locale;
    EXPECT_EQ(Document(b, true, "Net"), doc) << locale;
  });
}

TEST(KohonenXml, SizeLimitsAreCheckedBeforeAllocating) {
  const std::vector<std::vector<std::string>> bad = {
      {"<sizex>0</sizex>"},
      {"<sizex>-4</sizex>"},
      {"<sizey>100001</sizey>"},
      {"<nrinsens>2000000000</nrinsens>"},
      {"<sizex>10000</sizex>", "<sizey>10000</sizey>"},  // 10^8 weights
      {"<sizex>100</sizex>", "<sizey>100</sizey>", "<nrinsens>10000</nrinsens>"},
      {"<maxsteps>0</maxsteps>"},
      {"<maxsteps>-3</maxsteps>"},
      // A size that changes after the storage was sized.
      {"<sizex>2</sizex>", "<cell ix=\"1\" iy=\"1\" is=\"1\">1</cell>", "<sizex>3</sizex>"},
  };
  for (const auto& body : bad) {
    TKohonen k(nullptr);
    std::vector<std::string> b = body;
    b.push_back("</kohonen>");
    EXPECT_FALSE(ReadDoc(k, Doc(kRoot, b), "net")) << body[0];
    EXPECT_LE(static_cast<int64_t>(k.SizeX()) * k.SizeY() * k.NrOfInSens(), KohonenMaxWeights);
    EXPECT_EQ(k.KohMat()->NrOfColumns(), k.SizeX());
    EXPECT_EQ(k.KohMat()->NrOfRows(), k.SizeY());
    EXPECT_EQ(k.KohMat()->NrOfLayers(), k.NrOfInSens());
    EXPECT_EQ(k.NrOfTrnSteps(), 200);
  }
}

// Earlier versions wrote the comment as it was, "<" before a letter included, and the
// reader took every integer setting with ScanDecimal (its leading number: "2.0" is 2).
// Such documents read; a comment with any text goes through a file and back unchanged.
TEST(KohonenXml, DocumentsOfEarlierVersionsRead) {
  struct Case {
    std::vector<std::string> body;
    std::string comment;
    int32_t sx, sy, ns, neighb, steps, step;
  };
  const Case cases[] = {
      {{"<comment>T<Tmax</comment>"}, "T<Tmax", 1, 1, 1, 2, 200, 0},
      {{"<comment>a <b>bold</b> & c<d</comment>", "<sizex>2</sizex>"}, "a <b>bold</b> & c<d", 2, 1, 1, 2, 200, 0},
      {{"<comment><sizex>9</sizex> <!-- </comment>", "<sizey>3</sizey>"}, "<sizex>9</sizex> <!-- ", 1, 3, 1, 2, 200, 0},
      {{"<comment>x &lt; y</comment>"}, "x < y", 1, 1, 1, 2, 200, 0},
      {{"<sizex>2.0</sizex>", "<sizey> 3.70</sizey>", "<nrinsens>+2</nrinsens>"}, "held", 2, 3, 2, 2, 200, 0},
      {{"<maxneighb>-1.5</maxneighb>", "<maxsteps>150.0</maxsteps>", "<currentstep>\r\n  7 steps\r\n</currentstep>"},
       "held", 1, 1, 1, -1, 150, 7},
  };
  for (const Case& c : cases) {
    std::vector<std::string> body = c.body;
    body.push_back("<cell ix=\"1\" iy=\"1\" is=\"1\">0,5</cell>");
    body.push_back("</kohonen>");
    TKohonen k(nullptr);
    k.SetComment("held");
    ASSERT_TRUE(ReadDoc(k, Doc(kRoot, body), "net")) << c.body[0];
    EXPECT_EQ(k.Comment(), c.comment) << c.body[0];
    EXPECT_EQ(std::make_tuple(k.SizeX(), k.SizeY(), k.NrOfInSens()), std::make_tuple(c.sx, c.sy, c.ns)) << c.body[0];
    EXPECT_EQ(k.KohMat()->NrOfColumns() * k.KohMat()->NrOfRows() * k.KohMat()->NrOfLayers(), c.sx * c.sy * c.ns);
    EXPECT_EQ(std::make_tuple(k.InitialNeighbors(), k.NrOfTrnSteps(), k.CurrentStep()),
              std::make_tuple(c.neighb, c.steps, c.step))
        << c.body[0];
    EXPECT_EQ(k.KohMat()->GetVal(1, 1, 1), 0.5) << c.body[0];
  }
  // A setting without a leading number, or one beyond 32 bits, is still refused.
  for (const char* bad : {"<sizex>x</sizex>", "<sizex>.5</sizex>", "<sizex></sizex>", "<maxsteps>- 3</maxsteps>",
                          "<currentstep>4294967297</currentstep>", "<comment>never closed"}) {
    TKohonen k(nullptr);
    k.SetComment("held");
    EXPECT_FALSE(ReadDoc(k, Doc(kRoot, {bad, "</kohonen>"}), "net")) << bad;
    EXPECT_EQ(k.Comment(), "held") << bad;
  }
  // Saved and loaded, and as an earlier version wrote it (the comment as it is), a
  // network with such a comment is the network saved.
  TKohonen a(nullptr);
  Fill(a);
  a.SetComment("T<Tmax, a<b and <i>x</i> & y");
  const std::string path = qyrtest::TempPath("comment_net.xml");
  a.SaveAsXMLFile(path, "net");
  const std::string saved = ReadWholeFile(path);
  std::string earlier = saved;
  const std::size_t from = earlier.find("<comment>") + 9;
  earlier.replace(from, earlier.find("</comment>") - from, a.Comment());
  ASSERT_NE(earlier, saved);
  for (const std::string& text : {saved, earlier}) {
    WriteFileAtomically(path, text);
    TKohonen b(nullptr);
    ASSERT_TRUE(b.LoadFromXMLFile(path, "net"));
    EXPECT_EQ(b.Comment(), a.Comment());
    EXPECT_EQ(Document(b, true, "net"), saved);
  }
  std::filesystem::remove(path);
}

// Every weight of a map beyond 2^18 must be paid for by a byte of the network's element, as
// every document the writer writes pays (more than forty bytes a weight): a small document
// announcing a large map is refused before the map is allocated, the network unchanged.
TEST(KohonenXmlDeathTest, SizesTheDocumentCannotFillAreRefused) {
  const std::string cells = "<cell ix=\"1\" iy=\"1\" is=\"1\">1</cell>\r\n<cell ix=\"2\" iy=\"1\" is=\"2\">2</cell>";
  const auto sizes = [](int x, int y, int s) {
    return "<sizex>" + std::to_string(x) + "</sizex>\r\n<sizey>" + std::to_string(y) + "</sizey>\r\n<nrinsens>" +
           std::to_string(s) + "</nrinsens>";
  };
  struct Case {
    const char* what;
    std::vector<std::string> body;
    bool ok;
  };
  const Case cases[] = {
      {"a 4096 x 4096 map of two inputs in two cells", {sizes(4096, 4096, 2), cells}, false},
      {"2^18 weights without a cell", {sizes(512, 512, 1)}, true},
      {"2^18 weights and 512 more", {sizes(513, 512, 1)}, false},
      {"2^18 weights and 512 more, with a comment that pays", {sizes(513, 512, 1), "<comment>" + std::string(600, 'c') + "</comment>"}, true},
      {"a million inputs in a mean", {sizes(1, 1, 1000000), "<meanstddev ix=\"1\">1 2</meanstddev>"}, false},
  };
  for (const Case& c : cases) {
    TKohonen k(nullptr);
    Fill(k);
    const std::string before = Document(k, false, "x");
    std::vector<std::string> body = c.body;
    body.push_back("</kohonen>");
    EXPECT_EQ(ReadDoc(k, Doc(kRoot, body), "net"), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(k.KohMat()->NrOfColumns(), k.SizeX()) << c.what;
      EXPECT_EQ(k.KohMat()->NrOfRows(), 512) << c.what;
    } else if (k.SizeX() == 2 && k.SizeY() == 3 && k.NrOfInSens() == 4) {  // else not written out
      EXPECT_EQ(Document(k, false, "x"), before) << c.what;
    } else {
      ADD_FAILURE() << c.what << ": the sizes changed";
    }
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  // The 256 MB of the large map are never asked for: the read does with 32 MB.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string large = Doc(kRoot, {sizes(4096, 4096, 2), cells, "</kohonen>"});
  EXPECT_EXIT(
      {
        qyrtest::LimitAddressSpace(32u << 20);
        TKohonen k(nullptr);
        std::exit(!ReadDoc(k, large, "net") && k.SizeX() == 1 ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(KohonenXml, LoadedNetworkNeedsNewDataBeforeTraining) {
  TKohonen a(nullptr);
  Fill(a);
  const std::string doc = Document(a, false, "net");
  TKohonen k(nullptr);
  k.SetName("Koh");
  ASSERT_TRUE(ReadDoc(k, doc, "net"));
  const double w = k.KohMat()->GetVal(2, 3, 4);
  for (int pass = 0; pass < 2; ++pass) {
    try {
      if (pass == 0)
        k.ContinueTraining();
      else
        k.Trainit();
      FAIL();
    } catch (const EQYRKohonenError& e) {
      EXPECT_EQ(e.Message(),
                "Component \"Koh\": no training data: the network was loaded from a file; set new training data first");
    }
    EXPECT_EQ(k.KohMat()->GetVal(2, 3, 4), w);  // the loaded weights are kept
  }
  // ApplyIt works on the loaded network.
  int32_t bx = 0, by = 0;
  double d = 0;
  TVector in(nullptr);
  in.Resize(4);
  k.ApplyIt(&in, bx, by, d);
  EXPECT_GE(bx, 1);
  // With new data the network trains again.
  TMatrix m(nullptr);
  m.ResizeAndClear(4, 3);
  m.Fill(1.0);
  k.SetDataMat(&m);
  k.SetNrOfTrnSteps(3);
  k.Trainit();
  EXPECT_EQ(k.CurrentStep(), 3);
}
