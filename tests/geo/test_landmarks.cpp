// Landmarks of the map control and their document; the symbol repository.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geo/QYR_geomap.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// Lists the Tag of each landmark in list order, numbering from 1 as the map does, so a test can
// see which landmarks a removal left and where the others moved.
std::vector<int> Tags(const TGeoMap& m) {
  std::vector<int> r;
  for (int i = 1; i <= m.NumLandMarks(); ++i) r.push_back(m.GetLandMarkData(i).Tag);
  return r;
}

// Landmarks tagged 1..n at latitude = tag, longitude 0, class = tag mod 4.
void AddTagged(TGeoMap& m, int n) {
  // Tag i has class i % 4, so tags 1 and 5 share class 1, and tags 4 and 8 share class 0; the
  // tests below rely on these pairings.
  for (int i = 1; i <= n; ++i)
    m.AddLandMark(i, 0.0, 0.0, TLandMarkElement::lmCircle, uint8_t(i % 4), "", 0.0, i, clRed, clWhite, 5, false, 0,
                  10);
}

}  // namespace

TEST(LandMarks, AddingDefaultsAndCapacity) {
  TGeoMap m(nullptr);
  EXPECT_EQ(m.LandMarkCapacity(), 1000);
  m.AddLandMark(1.0, 2.0, 3.0, "a-very-long-identifier", 45000.5, std::string(100, 'c'), 12, clGreen);
  TLandMark l = m.GetLandMarkData(1);
  // The identifier keeps its first 15 characters and the caption text its first 80; the caption's
  // size and colour come from the call.
  EXPECT_EQ(l.Identifier, "a-very-long-ide");
  EXPECT_EQ(l.Caption.Text, std::string(80, 'c'));
  EXPECT_EQ(l.Caption.Size, 12);
  EXPECT_EQ(l.Caption.FGColor, clGreen);
  // Everything else comes from the default landmark.
  EXPECT_EQ(l.SymbolProps, (TSymbolProperties{TLandMarkElement::lmCross, 7, 0xFF0000, 0xFFFFFF, false, 0, 10}));
  EXPECT_EQ(l.Caption.FontName, "MS Sans Serif");
  EXPECT_EQ(l.Caption.dy, 8);
  EXPECT_TRUE(l.Caption.Transparent);
  EXPECT_EQ(l.Caption.HAlignment, TAlignment::taCenter);
  // Numbers outside the list give the default landmark.
  EXPECT_EQ(m.GetLandMarkData(0), m.LandMarkDefault());
  EXPECT_EQ(m.GetLandMarkData(2), m.LandMarkDefault());

  m.SetSuppressPaint(true);
  // Landmarks 2 to 1000 fill the capacity exactly; the 1001st raises it to 2000, and 1000 more
  // (2001 in all) raise it to 3000, so it grows in steps of 1000.
  for (int i = 2; i <= 1000; ++i) m.AddLandMark(0, 0, 0);
  EXPECT_EQ(m.LandMarkCapacity(), 1000);
  m.AddLandMark(0, 0, 0);
  EXPECT_EQ(m.LandMarkCapacity(), 2000);
  for (int i = 1002; i <= 2001; ++i) m.AddLandMark(0, 0, 0);
  EXPECT_EQ(m.LandMarkCapacity(), 3000);
  // Assign keeps the landmarks in order and the smallest fitting capacity.
  for (int i = 0; i < 1001; ++i) m.RemoveLastLandMark();
  TGeoMap c(nullptr);
  c.Assign(&m);
  EXPECT_EQ(c.NumLandMarks(), 1000);
  EXPECT_EQ(c.LandMarkCapacity(), 1000);
  EXPECT_EQ(c.GetLandMarkData(1).Identifier, "a-very-long-ide");
  m.RemoveAllLandMarks();
  EXPECT_EQ(m.NumLandMarks(), 0);
  EXPECT_EQ(m.LandMarkCapacity(), 1000);
}

TEST(LandMarks, FindAndRemove) {
  TGeoMap m(nullptr);
  AddTagged(m, 5);
  // Classes out of range search all; the first of equally near landmarks wins.
  EXPECT_EQ(m.FindLandMark(2.5, 0, 300), 2);
  EXPECT_EQ(m.FindLandMark(2.5, 0, 3), 3);
  EXPECT_EQ(m.FindLandMark(2.5, 0, 0), 4);

  // Removing 2 and 4 by radius leaves 1, 5, 3.
  m.SetHighLM(5);
  EXPECT_EQ(m.HighLightLandMark(), 5);
  TGeoMap a(nullptr);
  a.Assign(&m);
  // The copy's handler refuses only tag 3; a radius of 1.01 around latitude 3 reaches tags 2, 3
  // and 4, so two are removed.
  a.OnLandMarkAction = [](TObject*, bool& Allowed, TLandMarkAction, const TLandMark& L) { Allowed = L.Tag != 3; };
  EXPECT_EQ(a.RemoveLandMark(3.0, 0.0, -1, 1.01), 2);
  // A removed landmark's slot takes the last one: removing tag 2 from 1..5 gives 1, 5, 3, 4, and
  // removing tag 4, now last, gives 1, 5, 3.
  EXPECT_EQ(Tags(a), (std::vector<int>{1, 5, 3}));
  // The same removal on the map itself, split by class: class 2 takes tag 2 and class 0 takes tag
  // 4.
  EXPECT_EQ(m.RemoveLandMark(3.0, 0.0, 2, 1.01) + m.RemoveLandMark(3.0, 0.0, 0, 1.01), 2);
  EXPECT_EQ(Tags(m), (std::vector<int>{1, 5, 3}));
  // The highlight, set on number 5, answers 0 once only three landmarks remain.
  EXPECT_EQ(m.HighLightLandMark(), 0);

  // The rectangle is open: a landmark on its edge stays.
  TGeoMap r(nullptr);
  AddTagged(r, 5);
  // Latitude runs from Bottom 2 to Top 4.5; tags 3 and 4 lie inside, tag 2 on the edge stays, and
  // the last-into-slot rule turns 1..5 into 1, 2, 5.
  TRectDouble rect{};
  rect.Left = -1;
  rect.Right = 1;
  rect.Bottom = 2;
  rect.Top = 4.5;
  EXPECT_EQ(r.RemoveLandMark(rect, -1), 2);
  EXPECT_EQ(Tags(r), (std::vector<int>{1, 2, 5}));
  // With Left at 0, the landmarks' longitude of 0 lies on the edge, so nothing is removed.
  rect.Left = 0;
  EXPECT_EQ(r.RemoveLandMark(rect, -1), 0);

  // Single removals answer the removed number.
  TGeoMap s(nullptr);
  AddTagged(s, 4);
  // Without a radius, the nearest landmark (tag 2, number 2) is removed and its number answered;
  // tag 4 takes its slot.
  EXPECT_EQ(s.RemoveLandMark(2.1, 0.0, -1), 2);
  EXPECT_EQ(Tags(s), (std::vector<int>{1, 4, 3}));
  // No class 2 landmark is left, and numbers 0 and 4 lie outside the three, so each of these
  // answers 0; removing number 1 moves tag 3 into it.
  EXPECT_EQ(s.RemoveLandMark(2.1, 0.0, 2), 0);
  EXPECT_EQ(s.RemoveLandMark(0), 0);
  EXPECT_EQ(s.RemoveLandMark(4), 0);
  EXPECT_EQ(s.RemoveLandMark(1), 1);
  EXPECT_EQ(Tags(s), (std::vector<int>{3, 4}));

  // Classes: only class 3 goes; RemoveAllLandMarks without a class asks nobody.
  TGeoMap k(nullptr);
  AddTagged(k, 8);
  int asked = 0;
  // This handler never sets Allowed, yet the removals still happen; it only counts the questions.
  k.OnLandMarkAction = [&](TObject*, bool&, TLandMarkAction, const TLandMark&) { ++asked; };
  // Class 3 holds tags 3 and 7: removing tag 3 moves tag 8 into its slot, and tag 7 is then last,
  // which leaves 1, 2, 8, 4, 5, 6 after two questions.
  k.RemoveAllLandMarks(uint8_t(3));
  EXPECT_EQ(Tags(k), (std::vector<int>{1, 2, 8, 4, 5, 6}));
  EXPECT_EQ(asked, 2);
  k.RemoveAllLandMarks();
  EXPECT_EQ(k.NumLandMarks(), 0);
  EXPECT_EQ(asked, 2);
}

TEST(LandMarks, ActionHandlerMayRefuse) {
  TGeoMap m(nullptr);
  AddTagged(m, 3);
  std::vector<std::pair<TLandMarkAction, int>> seen;
  m.OnLandMarkAction = [&](TObject*, bool& Allowed, TLandMarkAction Action, const TLandMark& L) {
    seen.emplace_back(Action, L.Tag);
    // Every add is refused, and so is every action on tag 2.
    Allowed = L.Tag != 2 && Action != TLandMarkAction::lmaAdd;
  };
  m.AddLandMark(9, 9, 9);
  EXPECT_EQ(m.NumLandMarks(), 3);
  // A radius of 10 reaches all three landmarks; tag 2 is refused, so two are removed.
  EXPECT_EQ(m.RemoveLandMark(2.0, 0.0, -1, 10.0), 2);
  EXPECT_EQ(Tags(m), (std::vector<int>{2}));
  EXPECT_EQ(m.RemoveLandMark(1), 0);
  m.RemoveLastLandMark();
  EXPECT_EQ(m.NumLandMarks(), 1);
  // There are six questions: the refused add, three for the radius removal, one for number 1
  // (which is now tag 2), and one for the last landmark, also tag 2.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].first, TLandMarkAction::lmaAdd);
  EXPECT_EQ(seen[5], (std::pair{TLandMarkAction::lmaRemove, 2}));
}

TEST(LandMarks, PropertiesAndClasses) {
  TGeoMap m(nullptr);
  AddTagged(m, 3);
  struct Case {
    int Set, Expect;
  } hl[] = {{2, 2}, {-1, 0}, {4, 0}, {3, 3}};
  for (const Case& c : hl) {
    // Numbers outside 1..3, here -1 and 4, leave the highlight at 0.
    m.SetHighLM(c.Set);
    EXPECT_EQ(m.HighLightLandMark(), c.Expect) << c.Set;
  }
  // A limit of 1000 gives a threshold of 20000, while 1001 is taken as it is.
  m.SetRandSampleLimit(1000);
  EXPECT_EQ(m.LMRandomDisplayThreshold(), 20000);
  m.SetRandSampleLimit(1001);
  EXPECT_EQ(m.LMRandomDisplayThreshold(), 1001);
  EXPECT_TRUE(m.GetClassVisibility(255));
  m.SetClassVisibility(7, false);
  EXPECT_FALSE(m.GetClassVisibility(7));
  m.SetHighLightProperties(clRed, clLime, true);
  EXPECT_EQ(m.HighLightColorFG(), clRed);
  EXPECT_EQ(m.HighLightColorBG(), clLime);
  EXPECT_TRUE(m.HighLightTransparent());
  TLandMark l = m.GetLandMarkData(1);
  l.Identifier = std::string(20, 'z');
  m.SetLandMarkData(1, l);
  // Number 4 lies beyond the three landmarks, so this call adds nothing; the identifier written to
  // number 1 is cut to 15 characters.
  m.SetLandMarkData(4, l);
  EXPECT_EQ(m.GetLandMarkData(1).Identifier, std::string(15, 'z'));
  EXPECT_EQ(m.NumLandMarks(), 3);
}

TEST(LandMarkDocument, RoundTripOfEveryField) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("lm.xml").toStdString();
  TGeoMap m(nullptr);
  TLandMark l;
  l.Latitude = -33.856784;
  l.Longitude = 151.215297;
  l.Altitude = 1.5e-7;
  l.ClassFlag = 200;
  l.Tag = -42;
  l.SymbolProps = TSymbolProperties{TLandMarkElement::lmArrowTo, 11, 0x123456, 0x00ABCDEF, true, 135, 33};
  l.Caption.Text = "Opera \"House\" <Sydney> & Co";
  l.Caption.Size = 14;
  l.Caption.FontName = "Courier & New";
  l.Caption.FontStyles = TFontStyles{TFontStyle::fsItalic, TFontStyle::fsStrikeOut};
  l.Caption.FGColor = 0x0000FF;
  l.Caption.BGColor = 0x00FF00;
  l.Caption.Transparent = false;
  l.Caption.dx = -3;
  l.Caption.dy = 12;
  l.Caption.Direction = 45;
  l.Caption.HAlignment = TAlignment::taRightJustify;
  l.Caption.VAlignment = TVerticalAlignment::vaBottom;
  l.Identifier = "<id> \"7\"";
  l.Time = EncodeDate(2024, 1, 31) + EncodeTime(15, 30, 45, 0);
  m.AddLandMark(0, 0, 0);
  m.SetLandMarkData(1, l);
  m.AddLandMark(1, 2, 3, TLandMarkElement::lmPlus, 1, "p", 0, 0, 0, 0, 1, false, 0, 0);
  m.AddLandMark(1, 2, 3, TLandMarkElement::lmUserDef, 1, "u", 0, 0, 0, 0, 1, false, 0, 0);
  // The comma is the separator only for the save, which writes numbers with it; it is put back
  // before the load, which still reads those numbers.
  const char old = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = ',';
  m.SaveLandmarks(path, "Sites");
  FormatSettings().DecimalSeparator = old;
  const std::string text = qyrtest::ReadAll(path);
  // Altitude is written in exponent form, and the time as digits from the year down to the second.
  // Font styles are written one character each with bold first, so italic and strikeout give 0101.
  EXPECT_NE(text.find("lat=\"-33,856784\""), std::string::npos);
  EXPECT_NE(text.find("alti=\"1,5E-7\""), std::string::npos);
  EXPECT_NE(text.find("date=\"20240131153045\""), std::string::npos);
  EXPECT_NE(text.find("capfst=\"0101\""), std::string::npos);
  EXPECT_NE(text.find("colorbg=\"00ABCDEF\""), std::string::npos);
  // The user-defined element is written by name, yet, like the plus, it reads back as a cross.
  EXPECT_NE(text.find("element=\"User-Defined\""), std::string::npos);
  // The document must start with exactly this header, with lines ended by CR LF and the first
  // landmark right after the opening element.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\r\n\r\n<!-- TGeoMap Landmarks / QYR Component Suite -->\r\n"
                       "<gmlandmarks sig=\"Korvantix\" vers=\"1.0\" id=\"Sites\">\r\n<landmark lat=",
                       0),
            0u);

  TGeoMap r(nullptr);
  // The load replaces this landmark rather than adding to it, and it finds "Sites" when asked for
  // it in lower case.
  r.AddLandMark(5, 5, 5);
  ASSERT_TRUE(r.LoadLandMarks(path, "sites"));
  ASSERT_EQ(r.NumLandMarks(), 3);
  EXPECT_EQ(r.GetLandMarkData(1), l);
  EXPECT_EQ(r.GetLandMarkData(2).SymbolProps.Kind, TLandMarkElement::lmCross);
  EXPECT_EQ(r.GetLandMarkData(3).SymbolProps.Kind, TLandMarkElement::lmCross);
  // Another identifier keeps the landmarks.
  EXPECT_FALSE(r.LoadLandMarks(path, "roads"));
  EXPECT_EQ(r.NumLandMarks(), 3);
  EXPECT_FALSE(r.LoadLandMarks(dir.filePath("none.xml").toStdString(), ""));
  // An identifier with quotes and blanks at its ends finds its document again.
  m.SaveLandmarks(path, " \"Sites\" & more ");
  TGeoMap q(nullptr);
  ASSERT_TRUE(q.LoadLandMarks(path, " \"Sites\" & more "));
  EXPECT_EQ(q.NumLandMarks(), 3);
}

TEST(LandMarkDocument, HandWrittenDocuments) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("hand.xml").toStdString();
  // The first block, with another identifier, is passed over. The signature matches in any case, "
  // Roads " matches "roads", and the longitude uses a comma.
  qyrtest::WriteText(path,
            "<gmlandmarks sig=\"korvantix\" id=\"other\">\n<landmark lat=\"9\" />\n</gmlandmarks>\n"
            "<gmlandmarks sig=\"KORVANTIX\" vers=\"1.0\" id=\" Roads \">\n"
            "<landmark lat=\"47.5\" long=\"8,25\" captext=\"Salt & Pepper's\" capfst=\"1\" class=\"513\" "
            "date=\"20240131153045\" id=\"0123456789abcdefgh\" />\n"
            "<landmark element=\"SPADE\" transp=\"xTRUEx\" />\n"
            "</gmlandmarks>\n");
  TGeoMap m(nullptr);
  ASSERT_TRUE(m.LoadLandMarks(path, "roads"));
  ASSERT_EQ(m.NumLandMarks(), 2);
  TLandMark a = m.GetLandMarkData(1);
  EXPECT_EQ(a.Latitude, 47.5);
  EXPECT_EQ(a.Longitude, 8.25);
  EXPECT_EQ(a.Caption.Text, "Salt & Pepper's");
  // A capfst of "1" gives bold alone, class 513 is stored as 1 (513 mod 256), and the 18-character
  // identifier keeps 15 characters.
  EXPECT_EQ(a.Caption.FontStyles, TFontStyles{TFontStyle::fsBold});
  EXPECT_EQ(a.ClassFlag, 1);
  EXPECT_EQ(a.Identifier, "0123456789abcde");
  int y, mo, d, h, mi, s, ms;
  DecodeDate(a.Time, y, mo, d);
  DecodeTime(a.Time, h, mi, s, ms);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{2024, 1, 31, 15, 30, 45}));
  // Absent attributes give zero, black, false and empty fields.
  TLandMark b = m.GetLandMarkData(2);
  EXPECT_EQ(b.SymbolProps.Kind, TLandMarkElement::lmSpade);
  EXPECT_TRUE(b.SymbolProps.Transparent);
  EXPECT_EQ(b.SymbolProps.Size, 0);
  EXPECT_EQ(b.Caption.FontName, "");
  EXPECT_TRUE(b.Caption.FontStyles.Empty());
  EXPECT_EQ(b.Time, 0.0);
}

TEST(SymbolRepository, EntriesBackupAndDocument) {
  TSymbolRepository rep(nullptr);
  EXPECT_EQ(rep.NumEntries(), 0);
  // An empty repository answers the default record for any number.
  EXPECT_EQ(rep.Symbols(1), DefaultSymbolRecord());
  EXPECT_EQ(DefaultSymbolRecord().Properties,
            (TSymbolProperties{TLandMarkElement::lmCross, 8, 0, 255, false, 90, 40}));
  rep.SetNEntries(3);
  // Entries made by SetNEntries are empty symbols, not the default record; a negative count is
  // ignored.
  EXPECT_EQ(rep.Symbols(2), TSymbol{});
  rep.SetNEntries(-1);
  EXPECT_EQ(rep.NumEntries(), 3);
  // Clear keeps the count of 3 and makes every entry the default record.
  rep.Clear();
  EXPECT_EQ(rep.Symbols(3), DefaultSymbolRecord());
  TSymbol s;
  s.Properties = TSymbolProperties{TLandMarkElement::lmPlus, 4, 0x10, 0x20, true, 7, 8};
  s.Name = std::string(50, 'n');
  s.Category = 9;
  // Numbers 0 and 4 lie outside the three entries and change nothing; the name stored at number 1
  // keeps 40 of its 50 characters.
  rep.SetSymbols(0, s);
  rep.SetSymbols(4, s);
  EXPECT_EQ(rep.NumEntries(), 3);
  rep.SetSymbols(1, s);
  EXPECT_EQ(rep.Symbols(1).Name, std::string(40, 'n'));
  // Restore brings back the count and the entries saved by Backup.
  rep.Backup();
  rep.SetNEntries(1);
  rep.SetSymbols(1, DefaultSymbolRecord());
  rep.Restore();
  EXPECT_EQ(rep.NumEntries(), 3);
  EXPECT_EQ(rep.Symbols(1).Category, 9);
  TSymbolRepository copy(nullptr);
  copy.Assign(&rep);
  EXPECT_EQ(copy.Symbols(1), rep.Symbols(1));

  QTemporaryDir dir;
  const std::string path = dir.filePath("sym.xml").toStdString();
  TSymbolRepository big(nullptr);
  big.SetNEntries(1500);
  for (int i = 1; i <= 1500; ++i) {
    TSymbol t;
    t.Properties = TSymbolProperties{static_cast<TLandMarkElement>(i % 10), i % 30, i, 0xFFFFFF - i, i % 2 == 0,
                                     i % 360, i % 50};
    t.Name = "Sym \"" + std::to_string(i) + "\" <&>";
    t.Category = i;
    big.SetSymbols(i, t);
  }
  big.StoreOnFile(path, "Big");
  TSymbolRepository r(nullptr);
  // The identifier matches in any case; after loading 1500 entries, the capacity is 2001.
  ASSERT_TRUE(r.LoadFromFile(path, "BIG"));
  ASSERT_EQ(r.NumEntries(), 1500);
  EXPECT_EQ(r.Capacity(), 2001);
  for (int i = 1; i <= 1500; ++i) {
    TSymbol want = big.Symbols(i);
    if (want.Properties.Kind == TLandMarkElement::lmPlus || want.Properties.Kind == TLandMarkElement::lmUserDef)
      want.Properties.Kind = TLandMarkElement::lmCross;
    ASSERT_EQ(r.Symbols(i), want) << i;
  }
  EXPECT_FALSE(r.LoadFromFile(path, "small"));
  EXPECT_EQ(r.NumEntries(), 1500);
  big.StoreOnFile(path, "  <Big> \"1\" ");
  TSymbolRepository q(nullptr);
  ASSERT_TRUE(q.LoadFromFile(path, "  <Big> \"1\" "));
  EXPECT_EQ(q.NumEntries(), 1500);

  // Of the two blocks, only the one with identifier b is loaded, and it replaces the 1500 entries.
  qyrtest::WriteText(path, "<lmsymbols sig=\"Korvantix\" id=\"a\">\r\n<symbol name=\"first\" />\r\n</lmsymbols>\r\n"
                  "<lmsymbols sig=\"Korvantix\" id=\"b\">\r\n<symbol element=\"circle\" name=\"" +
                      std::string(50, 'x') + "\" category=\"12abc\" />\r\n</lmsymbols>\r\n");
  ASSERT_TRUE(r.LoadFromFile(path, "b"));
  ASSERT_EQ(r.NumEntries(), 1);
  EXPECT_EQ(r.Symbols(1).Name, std::string(40, 'x'));
  // The category "12abc" reads as its leading digits, 12; an absent size reads as 0.
  EXPECT_EQ(r.Symbols(1).Category, 12);
  EXPECT_EQ(r.Symbols(1).Properties.Size, 0);
  EXPECT_EQ(r.Symbols(1).Properties.Kind, TLandMarkElement::lmCircle);
}
