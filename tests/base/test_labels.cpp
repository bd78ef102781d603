// The text label's settings and its XML element.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/QYR_qyrbase.h"
#include "base/QYR_streams.h"
#include "platform/Graphics.h"
#include "platform/TextFile.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// A label with every stored value away from its default.
void Fill(TCustomTextLabel& l) {
  // Each of the sixteen setters here gets a value unlike its default. DefaultsAndSetters counts
  // one change per call, so adding or dropping a setter changes that count.
  l.SetTxtLblPosX(-0.25);
  l.SetTxtLblPosY(12345.678);
  l.SetTxtLblLayer(7);
  l.SetTxtLblScreenPos(TTxtLblAttachMode::tlamYOnly);
  l.SetTxtLblColorBkg(0x123456);
  l.SetTxtLblColorBrd(0xABCDEF);
  l.SetTxtLblColorShadow(0x010203);
  l.SetTxtLblShadowDx(-3);
  l.SetTxtLblShadowDy(4);
  l.SetTxtLblTranspar(true);
  l.SetTxtLblAlignment(TAlignment::taRightJustify);
  l.SetTxtLblVertAlignment(TVerticalAlignment::vaTop);
  // The font is local and dies when Fill returns, yet the checks after Fill read its name and size
  // from the label. They rely on the label keeping its own font rather than the pointer.
  TFont f;
  f.SetName("DejaVu Serif");
  f.SetSize(17);
  f.SetColor(0x00FF00);
  f.SetStyle(TFontStyles{TFontStyle::fsBold, TFontStyle::fsStrikeOut});
  l.SetTxtLblFont(&f);
  l.SetTxtLblMode(TTxtLblMode::tlShadow);
  l.SetTxtLblCaption("Peak A");
  l.SetTxtLblVisible(false);
}

// The values the element carries back.
void ExpectSameStored(const TCustomTextLabel& a, const TCustomTextLabel& b) {
  // Positions are compared within 0.05 % of the expected value, because the element writes four
  // significant digits. For example, 12345.678 comes back as 1.235E+0004, that is 12350, off by
  // about 0.0026 %. An expected 0 demands an exact match. Attachment, mode and font are left out
  // because reading does not restore them.
  EXPECT_NEAR(a.PosX(), b.PosX(), std::abs(b.PosX()) * 5e-4);
  EXPECT_NEAR(a.PosY(), b.PosY(), std::abs(b.PosY()) * 5e-4);
  EXPECT_EQ(a.Layer(), b.Layer());
  EXPECT_EQ(a.ColorBkg(), b.ColorBkg());
  EXPECT_EQ(a.ColorBorder(), b.ColorBorder());
  EXPECT_EQ(a.ColorShadow(), b.ColorShadow());
  EXPECT_EQ(a.ShadowDx(), b.ShadowDx());
  EXPECT_EQ(a.ShadowDy(), b.ShadowDy());
  EXPECT_EQ(a.Transparent(), b.Transparent());
  EXPECT_EQ(a.Visible(), b.Visible());
  EXPECT_EQ(a.Alignment(), b.Alignment());
  EXPECT_EQ(a.VerticalAlignment(), b.VerticalAlignment());
  EXPECT_EQ(a.Caption(), b.Caption());
}

// Rewrite starts the file empty and body writes the whole text. The file is then closed, so
// ReadAll and Read see everything written.
void Write(const std::string& name, const std::function<void(TTextFile&)>& body) {
  TTextFile f(name);
  f.Rewrite();
  body(f);
  f.CloseFile();
}

// Each call opens the file anew with Reset, so the search always starts from its beginning. The
// result of ReadFromOpenXMLFile passes straight through.
bool Read(const std::string& name, TCustomTextLabel& l, const std::string& id) {
  TTextFile f(name);
  f.Reset();
  const bool ok = l.ReadFromOpenXMLFile(f, id);
  f.CloseFile();
  return ok;
}

}  // namespace

TEST(TextLabel, DefaultsAndSetters) {
  TCustomTextLabel l;
  EXPECT_EQ(l.PosX(), 100.0);
  EXPECT_EQ(l.PosY(), 10.0);
  EXPECT_EQ(l.Layer(), 1);
  EXPECT_EQ(l.AttachToData(), TTxtLblAttachMode::tlamNone);
  EXPECT_EQ(l.ColorBkg(), 0xC0C0C0);
  EXPECT_EQ(l.ColorBorder(), 0);
  EXPECT_EQ(l.ColorShadow(), 0x808080);
  EXPECT_EQ(l.ShadowDx(), 0);
  EXPECT_EQ(l.ShadowDy(), 0);
  EXPECT_FALSE(l.Transparent());
  EXPECT_EQ(l.Alignment(), TAlignment::taCenter);
  EXPECT_EQ(l.VerticalAlignment(), TVerticalAlignment::vaBottom);
  EXPECT_EQ(l.Mode(), TTxtLblMode::tlsimple);
  EXPECT_EQ(l.Caption(), "");
  EXPECT_TRUE(l.Visible());
  TFont plain;
  EXPECT_EQ(l.Font()->Name(), plain.Name());
  EXPECT_EQ(l.Font()->Size(), plain.Size());

  int changes = 0;
  l.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &l);
    ++changes;
  };
  Fill(l);
  // Each of Fill's calls changes its value from the default, so none of them is silent.
  EXPECT_EQ(changes, 16);  // every setter announces itself once
  EXPECT_EQ(l.Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(l.Font()->Size(), 17);

  // Layers outside 1..16 change nothing and announce nothing.
  struct Case { int32_t set, want; int fired; } layers[] = {{17, 7, 0}, {0, 7, 0}, {-1, 7, 0}, {16, 16, 1}, {1, 1, 1}};
  // The cases run in order on the same label, which Fill left at layer 7. The values 17, 0 and -1
  // leave 7 and fire nothing. After that, 16 and then 1 are each taken and fire once.
  for (auto c : layers) {
    changes = 0;
    l.SetTxtLblLayer(c.set);
    EXPECT_EQ(l.Layer(), c.want) << c.set;
    EXPECT_EQ(changes, c.fired) << c.set;
  }
  // Tab, carriage return and byte 1 each become a blank, while the newline stays.
  l.SetTxtLblCaption("a\tb\nc\rd\x01");
  EXPECT_EQ(l.Caption(), "a b\nc d ");
  l.SetTxtLblCaption("Grüße");  // bytes above 127 are kept
  EXPECT_EQ(l.Caption(), "Grüße");
}

TEST(TextLabel, AssignCopiesSilentlyWithTheBinding) {
  TCustomTextLabel a, b;
  int fromA = 0, fromB = 0;
  a.OnChange = [&](TObject*) { ++fromA; };
  b.OnChange = [&](TObject*) { ++fromB; };
  Fill(a);
  // Fill fired a's handler. Resetting the count lets the next check show that Assign itself fires
  // neither handler.
  fromA = 0;
  b.Assign(&a);
  EXPECT_EQ(fromA + fromB, 0);
  ExpectSameStored(b, a);
  // Exact equality is used here, since no text lies between the two labels as it does in the file
  // tests.
  EXPECT_EQ(b.PosX(), a.PosX());
  EXPECT_EQ(b.AttachToData(), a.AttachToData());
  EXPECT_EQ(b.Mode(), a.Mode());
  EXPECT_EQ(b.Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(b.Font()->Style(), (TFontStyles{TFontStyle::fsBold, TFontStyle::fsStrikeOut}));
  EXPECT_NE(b.Font(), a.Font());  // its own font
  // Visible goes from Fill's false to true, so exactly one change is announced.
  b.SetTxtLblVisible(true);
  EXPECT_EQ(fromA, 1);  // b now calls a's handler
  EXPECT_EQ(fromB, 0);
  TCrossHair other;
  // A cross-hair is not a text label, so Assign throws instead of copying.
  EXPECT_THROW(b.Assign(&other), EConvertError);
}

TEST(TextLabel, WrittenElementLineByLine) {
  QTemporaryDir dir;
  const std::string name = dir.filePath("lbl.xml").toStdString();
  TCustomTextLabel l;
  Fill(l);
  l.SetTxtLblPosX(100.0);
  l.SetTxtLblColorShadow(clBtnFace);  // a system colour: its low 24 bits
  // This writes with the declaration, the id Chart1 and an indent of 2.
  Write(name, [&](TTextFile& f) { l.WriteToOpenXMLFile(f, true, "Chart1", 2); });
  // Numbers take a four-digit mantissa and a signed four-digit exponent, with a blank standing
  // where a minus would go. Colours are six hex digits after $. Each line ends in CR LF.
  const std::string want =
      "  <?xml version=\"1.0\"?>\r\n"
      "\r\n"
      "  <!-- TCustomTextLabel / QYR Component Suite -->\r\n"
      "  <custtextlbl sig=\"Korvantix\" vers=\"1.0\" id=\"Chart1\">\r\n"
      "    <posxy x= 1.000E+0002 y= 1.235E+0004 />\r\n"
      "    <caption>Peak A</caption>\r\n"
      "    <colors brd=$ABCDEF bg=$123456 shdw=$00000F />\r\n"
      "    <shadowofs dx=-3 dy=4 />\r\n"
      "    <layer val=7 />\r\n"
      "    <transparent val=1 />\r\n"
      "    <visible val=0 />\r\n"
      "    <alignment horiz=taRightJustify vert=vaTop />\r\n"
      "    <attachmode val=tlamYOnly />\r\n"
      "    <font name=\"DejaVu Serif\" size=17 color=$00FF00 style=\"fsBold fsStrikeOut\" />\r\n"
      "    <style val=tlShadow />\r\n"
      "  </custtextlbl>\r\n";
  EXPECT_EQ(qyrtest::ReadAll(name), want);

  // Indent 0 still gives one blank; no style gives an empty style text; negative numbers.
  l.Font()->SetStyle(TFontStyles{});
  l.SetTxtLblPosX(-0.25);
  Write(name, [&](TTextFile& f) { l.WriteToOpenXMLFile(f, false, "", 0); });
  const std::string text = qyrtest::ReadAll(name);
  // Even without the declaration, the blank line that follows it is written, so the text opens
  // with CR LF.
  EXPECT_EQ(text.substr(0, 2), "\r\n");
  std::istringstream lines(text.substr(2));
  std::string line;
  int n = 0;
  // getline splits on LF only. Each line keeps its trailing CR, which the prefix check does not
  // look at.
  while (std::getline(lines, line)) {
    ++n;
    // The element's own lines start with one blank, the lines inside it with three.
    const bool outer = n == 1 || n == 2 || n == 14;
    EXPECT_EQ(line.substr(0, outer ? 2 : 4), outer ? " <" : "   <") << line;
  }
  // The comment, the opening tag, eleven inner elements and the closing tag make 14 lines.
  EXPECT_EQ(n, 14);
  // A minus takes the place of the leading blank: -0.25 becomes -2.500E-0001.
  EXPECT_NE(text.find(" <posxy x=-2.500E-0001 y="), std::string::npos);
  EXPECT_NE(text.find("style=\"\" />"), std::string::npos);
}

TEST(TextLabel, HandWrittenElementReads) {
  QTemporaryDir dir;
  const std::string name = dir.filePath("hand.xml").toStdString();
  // The first element has another id and must be skipped. The wanted one has upper-case tag and
  // signature text, blanks around its id, an unknown element, and values out of range or in
  // unusual forms.
  qyrtest::WriteText(name,
             "<?xml version=\"1.0\"?>\r\n"
             "<!-- another element first -->\r\n"
             "<custtextlbl sig=\"Korvantix\" vers=\"1.0\" id=\"other\">\r\n"
             "  <posxy x= 9.000E+0000 y= 9.000E+0000 />\r\n"
             "</custtextlbl>\r\n"
             "\r\n"
             " <!-- TCustomTextLabel / QYR Component Suite -->\r\n"
             " <CUSTTEXTLBL sig=\"KORVANTIX\" vers=\"1.0\" id=\"  Main Label \">\r\n"
             "   <posxy x= 1.500E+0001 y=-2,5E-0001 />\r\n"
             "   <caption>Peak & trough</caption>\r\n"
             "   <colors brd=$0000FF bg=FF00 shdw=$808080 />\r\n"
             "   <shadowofs dx=2 dy=-1 />\r\n"
             "   <unknown val=3 />\r\n"
             "   <layer val=20 />\r\n"
             "   <transparent val=1 />\r\n"
             "   <visible val=7 />\r\n"
             "   <alignment horiz=taLeftJustify vert=vacenter />\r\n"
             "   <attachmode val=tlamBoth />\r\n"
             "   <font name=\"Courier New\" size=30 color=$0000FF style=\"fsItalic\" />\r\n"
             "   <style val=tlBox />\r\n"
             " </custtextlbl>\r\n");
  TCustomTextLabel l;
  l.SetTxtLblScreenPos(TTxtLblAttachMode::tlamXOnly);
  l.SetTxtLblMode(TTxtLblMode::tlUnderline);
  int changes = 0;
  l.OnChange = [&](TObject*) { ++changes; };
  // Ids match without regard to case or surrounding blanks: "main LABEL" finds "  Main Label ".
  ASSERT_TRUE(Read(name, l, "main LABEL"));
  // The whole read announces one change, not one per field it stores.
  EXPECT_EQ(changes, 1);
  EXPECT_DOUBLE_EQ(l.PosX(), 15.0);
  EXPECT_DOUBLE_EQ(l.PosY(), -0.25);  // a comma is a decimal separator too
  EXPECT_EQ(l.Caption(), "Peak & trough");  // a bare "&" reads as itself
  EXPECT_EQ(l.ColorBorder(), 0x0000FF);
  // "bg=FF00" without a $ still reads as hex.
  EXPECT_EQ(l.ColorBkg(), 0xFF00);
  EXPECT_EQ(l.ColorShadow(), 0x808080);
  EXPECT_EQ(l.ShadowDx(), 2);
  EXPECT_EQ(l.ShadowDy(), -1);
  EXPECT_EQ(l.Layer(), 20);  // stored as read
  EXPECT_TRUE(l.Transparent());
  EXPECT_FALSE(l.Visible());  // only 1 is true
  EXPECT_EQ(l.Alignment(), TAlignment::taLeftJustify);
  EXPECT_EQ(l.VerticalAlignment(), TVerticalAlignment::vaBottom);  // "vacenter" is no exact name
  // Attachment, font and mode are not read.
  EXPECT_EQ(l.AttachToData(), TTxtLblAttachMode::tlamXOnly);
  EXPECT_EQ(l.Mode(), TTxtLblMode::tlUnderline);
  // The file's font size of 30 is not taken.
  EXPECT_NE(l.Font()->Size(), 30);

  // An empty ID takes the first element, whatever its id.
  TCustomTextLabel first;
  ASSERT_TRUE(Read(name, first, ""));
  EXPECT_DOUBLE_EQ(first.PosX(), 9.0);
  // An id that is not there: false, nothing changed.
  TCustomTextLabel none;
  changes = 0;
  none.OnChange = [&](TObject*) { ++changes; };
  // "main" is only the start of "Main Label", and a prefix does not match.
  EXPECT_FALSE(Read(name, none, "main"));
  EXPECT_EQ(none.PosX(), 100.0);
  EXPECT_EQ(changes, 0);
}

TEST(TextLabel, RoundTripsWithEntitiesIndentsAndIds) {
  QTemporaryDir dir;
  const std::string name = dir.filePath("two.xml").toStdString();
  TCustomTextLabel a, b;
  Fill(a);
  // The caption holds markup, a closing caption tag, a bare ampersand, an entity's text and a
  // newline. All of these must survive writing and reading.
  a.SetTxtLblCaption("x < y > z </caption> & &amp; \"q\"\nsecond line");
  Fill(b);
  b.SetTxtLblPosX(3.25e-7);
  b.SetTxtLblPosY(-9.5e12);
  b.SetTxtLblCaption("<>");
  b.SetTxtLblColorBkg(clWindow);  // system colour $FF000005
  Write(name, [&](TTextFile& f) {
    a.WriteToOpenXMLFile(f, true, "First", 0);
    b.WriteToOpenXMLFile(f, false, "Second", 4);
  });
  const std::string text = qyrtest::ReadAll(name);
  EXPECT_NE(text.find("    <custtextlbl sig=\"Korvantix\" vers=\"1.0\" id=\"Second\">"), std::string::npos);
  // Markup in the caption is written as entities. Inner lines sit two blanks deeper than the
  // element's own indent of 4.
  EXPECT_NE(text.find("      <caption>&lt;&gt;</caption>"), std::string::npos);

  TCustomTextLabel ra, rb;
  // The second element is read first. Each Read reopens the file, so the order of the searches
  // does not matter.
  ASSERT_TRUE(Read(name, rb, "SECOND"));
  ASSERT_TRUE(Read(name, ra, "first"));
  ExpectSameStored(ra, a);
  // clWindow is written by its low 24 bits, so it is compared as the ordinary colour it reads back
  // as.
  b.SetTxtLblColorBkg(0x000005);  // read back as an ordinary colour
  ExpectSameStored(rb, b);
  // The "&amp;" in the caption must itself be escaped on writing, or it would read back as a bare
  // "&".
  EXPECT_EQ(ra.Caption(), "x < y > z </caption> & &amp; \"q\"\nsecond line");

  // Identifiers with quotes, markup or attribute text find their own element.
  const std::string ids[] = {"a \"b\" id=\"c\"", "<x> & y ", "id=\"First\""};
  // Only the first of the three elements carries the declaration. PosX is set to each element's
  // index so the test can tell which element a search found.
  Write(name, [&](TTextFile& f) {
    for (std::size_t i = 0; i < 3; ++i) {
      a.SetTxtLblPosX(static_cast<double>(i));
      a.WriteToOpenXMLFile(f, i == 0, ids[i], 0);
    }
  });
  for (std::size_t i = 0; i < 3; ++i) {
    TCustomTextLabel r;
    // An id that looks like markup or like another attribute must find its own element and never
    // one whose text merely contains it.
    ASSERT_TRUE(Read(name, r, ids[i])) << ids[i];
    EXPECT_EQ(r.PosX(), static_cast<double>(i)) << ids[i];
  }
}

TEST(TextLabel, EveryTextItWritesReadsBackWithoutTouchingTheOtherFields) {
  // Each text the element carries (the caption, the id, the font's name) holds markup,
  // quotes and controls in turn; the font name must not rewrite the caption, nor the
  // caption another field.
  QTemporaryDir dir;
  const std::string name = dir.filePath("texts.xml").toStdString();
  // These texts carry markup, entities, quotes, attribute-like text, control bytes and a closing
  // tag of the element.
  const std::string texts[] = {"x/><caption>EVIL</caption", "a & b", "<b>", "a > b", "\"q\" 'a'",
                               "x\" size=99 caption=\"y", "tab\tand\x01", "</custtextlbl>"};
  enum class TSlot { Caption, Id, FontName };
  for (TSlot slot : {TSlot::Caption, TSlot::Id, TSlot::FontName})
    for (const std::string& t : texts) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(slot) << " " << t);
      TCustomTextLabel a;
      Fill(a);
      // The caption holds markup of its own. When the id or font name is under test,
      // ExpectSameStored then shows the caption was not overwritten.
      a.SetTxtLblCaption("cap & <tion>");
      std::string id = "L1";
      if (slot == TSlot::Caption) a.SetTxtLblCaption(t);
      if (slot == TSlot::Id) id = t;
      if (slot == TSlot::FontName) a.Font()->SetName(t);
      Write(name, [&](TTextFile& f) { a.WriteToOpenXMLFile(f, true, id, 2); });
      const std::string text = qyrtest::ReadAll(name);
      TCustomTextLabel r;
      ASSERT_TRUE(Read(name, r, id));
      ExpectSameStored(r, a);
      // The font's name stands escaped in its attribute and reads back from it.
      const std::size_t at = text.find("<font name=\"");
      ASSERT_NE(at, std::string::npos);
      // The prefix <font name=" is 12 characters long. The value runs from there to the next
      // quote, so the escaped value must hold no bare quote.
      const std::size_t from = at + 12, to = text.find('"', from);
      EXPECT_EQ(XmlUnescape(text.substr(from, to - from)), a.Font()->Name());
      // If "EVIL</caption>" appeared, the text would have broken out of its attribute or element.
      EXPECT_EQ(text.find("EVIL</caption>"), std::string::npos);
    }
}

TEST(TextLabel, TruncatedElement) {
  QTemporaryDir dir;
  const std::string name = dir.filePath("cut.xml").toStdString();
  qyrtest::WriteText(name,
             "<custtextlbl sig=\"Korvantix\" vers=\"1.0\" id=\"\">\r\n"
             "  <posxy x= 4.000E+0000 y= 5.000E+0000 />\r\n"
             "  <layer val=3 />\r\n"
             "  <caption>never closed");
  TCustomTextLabel l;
  int changes = 0;
  l.OnChange = [&](TObject*) { ++changes; };
  // The caption is never closed, so the element is incomplete and the read reports false.
  EXPECT_FALSE(Read(name, l, ""));
  // What was read before the end stays.
  EXPECT_DOUBLE_EQ(l.PosX(), 4.0);
  EXPECT_EQ(l.Layer(), 3);
  // Fields read before the break are stored, yet no change is announced.
  EXPECT_EQ(changes, 0);
  // An empty file holds no element, so the read fails again.
  qyrtest::WriteText(name, "");
  EXPECT_FALSE(Read(name, l, ""));
}

// ---------------------------------------------------------------- cross-hair, date-time label

TEST(CrossHair, StartsAtZeroAndClampsItsLayer) {
  TCrossHair ch;
  EXPECT_EQ(ch.PosX(), 0.0);
  EXPECT_EQ(ch.PosY(), 0.0);
  EXPECT_EQ(ch.Color(), 0);
  EXPECT_EQ(ch.Layer(), 0);
  EXPECT_EQ(ch.Mode(), TCrossHMode::chOff);
  EXPECT_EQ(ch.LineType(), TPenStyle::psSolid);
  EXPECT_EQ(ch.LineWid(), 0);
  // The layer is clamped to 1..max. With max 2, both 0 and -7 give 1, while 3 and 100 give 2. Each
  // case fires exactly one change.
  struct Case { int32_t max, set, want; } cases[] = {
      {2, 0, 1}, {2, -7, 1}, {2, 3, 2}, {2, 100, 2}, {2, 2, 2},
      {16, 3, 3}, {16, 16, 16}, {16, 17, 16}, {16, 100, 16}, {16, -7, 1},
  };
  for (auto c : cases) {
    TCrossHair h(c.max);
    int changes = 0;
    h.OnChange = [&](TObject*) { ++changes; };
    h.SetCrossHLayer(c.set);
    EXPECT_EQ(h.Layer(), c.want) << c.max << " " << c.set;
    EXPECT_EQ(changes, 1);
  }
}

TEST(CrossHair, ChangeEventsAndAssign) {
  TCrossHair a(16);
  int changes = 0;
  TObject* sender = nullptr;
  a.OnChange = [&](TObject* s) {
    sender = s;
    ++changes;
  };
  a.SetCrossHPosX(0.0);  // an unchanged value tells no one
  a.SetCrossHPosY(2.5);
  a.SetCrossHColor(clRed);
  a.SetCrossHMode(TCrossHMode::chBox);
  a.SetCrossHLineType(TPenStyle::psDot);
  a.SetCrossHLineWid(3);
  a.SetCrossHLayer(9);
  // Six changes are counted, not seven, because PosX was already 0.
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(sender, &a);
  changes = 0;
  a.SetPos(0.0, 2.5);  // the same position: nothing
  EXPECT_EQ(changes, 0);
  // Moving one coordinate is enough for SetPos to announce a single change, and the next call
  // changes only Y.
  a.SetPos(1.0, 2.5);
  EXPECT_EQ(changes, 1);
  a.SetPos(1.0, -2.5);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(a.PosX(), 1.0);
  EXPECT_EQ(a.PosY(), -2.5);

  TCrossHair b;
  changes = 0;
  // Assign copies every value and the handler without announcing anything.
  b.Assign(&a);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b.PosX(), 1.0);
  EXPECT_EQ(b.PosY(), -2.5);
  EXPECT_EQ(b.Color(), clRed);
  EXPECT_EQ(b.Mode(), TCrossHMode::chBox);
  EXPECT_EQ(b.LineType(), TPenStyle::psDot);
  EXPECT_EQ(b.LineWid(), 3);
  EXPECT_EQ(b.Layer(), 9);
  b.SetCrossHColor(clBlue);  // the handler bound to the source is called
  EXPECT_EQ(changes, 1);
  // The sender is b, even though the handler is the one bound to a.
  EXPECT_EQ(sender, &b);
  TDTLabel other;
  // A date-time label is not a cross-hair, so Assign throws EConvertError.
  EXPECT_THROW(b.Assign(&other), EConvertError);
}

TEST(DTLabel, StartsAtZeroAndAnnouncesChanges) {
  TDTLabel d;
  EXPECT_EQ(d.TimeFormat(), TTimeFormat::tfHHMMSS);
  EXPECT_EQ(d.DateSeparator(), '\0');
  EXPECT_EQ(d.TimeSeparator(), '\0');
  EXPECT_EQ(d.YearLength(), TYearLength::ylNone);
  EXPECT_FALSE(d.MonthName());
  EXPECT_EQ(d.DateOrder(), TDateOrder::doMMDDYY);
  EXPECT_EQ(d.DateForTime(), TDateForTime::dtNone);
  int changes = 0;
  d.OnChange = [&](TObject*) { ++changes; };
  // Setting a current value stays silent.
  struct Case { std::function<void()> set; int fired; } cases[] = {
      {[&] { d.SetDateSeparator('\0'); }, 0},
      {[&] { d.SetTimeSeparator('\0'); }, 0},
      {[&] { d.SetYearLength(TYearLength::ylNone); }, 0},
      {[&] { d.SetMonthName(false); }, 0},
      {[&] { d.SetDateForTime(TDateForTime::dtNone); }, 0},
      {[&] { d.SetTimeFormat(TTimeFormat::tfHHMMSS); }, 0},
      {[&] { d.SetDAteOrder(TDateOrder::doMMDDYY); }, 0},
      {[&] { d.SetDateSeparator('-'); }, 1},
      {[&] { d.SetTimeSeparator(':'); }, 1},
      {[&] { d.SetYearLength(TYearLength::ylYYYY); }, 1},
      {[&] { d.SetMonthName(true); }, 1},
      {[&] { d.SetDateForTime(TDateForTime::dtOnePerDay); }, 1},
      {[&] { d.SetDAteOrder(TDateOrder::doDDMMYY); }, 1},
      {[&] { d.SetTimeFormat(TTimeFormat::tfAMPM); }, 1},
  };
  // The cases share one label and run in order. The first seven set the defaults and stay silent,
  // and each later one moves a value once.
  int i = 0;
  for (auto& c : cases) {
    changes = 0;
    c.set();
    EXPECT_EQ(changes, c.fired) << "case " << i++;
  }
  TDTLabel e;
  changes = 0;
  // Assign copies silently. e has no handler of its own, so any change counted afterwards comes
  // through the handler copied from d.
  e.Assign(&d);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(e.TimeFormat(), TTimeFormat::tfAMPM);
  EXPECT_EQ(e.DateSeparator(), '-');
  EXPECT_EQ(e.TimeSeparator(), ':');
  EXPECT_EQ(e.YearLength(), TYearLength::ylYYYY);
  EXPECT_TRUE(e.MonthName());
  EXPECT_EQ(e.DateOrder(), TDateOrder::doDDMMYY);
  EXPECT_EQ(e.DateForTime(), TDateForTime::dtOnePerDay);
  // doYYMMDD differs from the copied doDDMMYY, so e calls d's handler once.
  e.SetDAteOrder(TDateOrder::doYYMMDD);
  EXPECT_EQ(changes, 1);
}
