#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLocale>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>
#include <vector>

#include "base/QYR_univconst.h"
#include "gui/QYR_NumIO.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "tests/support/settings_guards.h"

using namespace qyr;

namespace {

// A shown form with one focused field; beeps and accepted changes are counted.
struct NumIOFixture : testing::Test {
  void SetUp() override {
    SetBeepHook([this](uint32_t) { ++beeps; });
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 240, 80);
    io = new TNumIO(form);
    io->SetParent(form);
    io->SetBounds(10, 10, 150, 24);
    io->OnChange = [this](TObject*) { ++changes; };
    form->Show();
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    io->SetFocus();
    QTest::qWait(5);
    ASSERT_TRUE(io->Focused());
  }
  void TearDown() override {
    delete form;
    SetBeepHook(nullptr);
  }
  // Types at the caret position Caret (the end when negative).
  void Type(const char* Keys, int32_t Caret = -1) {
    io->SetSelStart(Caret < 0 ? static_cast<int32_t>(io->Text().size()) : Caret);
    QTest::keyClicks(QApplication::focusWidget(), Keys);
  }
  void Key(Qt::Key K, int32_t Caret) {
    io->SetSelStart(Caret);
    QTest::keyClick(QApplication::focusWidget(), K);
  }
  void Reset() { beeps = changes = 0; }
  TForm* form = nullptr;
  TNumIO* io = nullptr;
  int beeps = 0;
  int changes = 0;
};

// German number settings for the length of a test: Qt's default locale, and the system
// decimal separator that programs take from the user's locale; both come back after.
struct GermanNumbers {
  QLocale saved;
  qyrtest::SeparatorGuard separator{QLocale(QLocale::German).decimalPoint().at(0).toLatin1()};
  GermanNumbers() { QLocale::setDefault(QLocale(QLocale::German)); }
  ~GermanNumbers() { QLocale::setDefault(saved); }
  GermanNumbers(const GermanNumbers&) = delete;
  GermanNumbers& operator=(const GermanNumbers&) = delete;
};

}  // namespace

TEST(NumIO, DefaultsAndTheRangeOfFieldsMadeAtRunTimeAndInTheDesigner) {
  TNumIO run(nullptr);
  EXPECT_EQ(run.InputFormat(), TInFormat::itDynamic);
  EXPECT_EQ(run.FixPointDecPlaces(), 2);
  EXPECT_FALSE(run.Beep());
  EXPECT_EQ(run.DecPlaceSep(), TDecPSep::dsSystem);
  EXPECT_EQ(run.Text(), "");
  EXPECT_EQ(run.RangeLow(), 0);
  EXPECT_EQ(run.RangeHigh(), 0);
  TForm designed(nullptr);
  designed.SetDesigning(true);
  auto* d = new TNumIO(&designed);
  EXPECT_EQ(d->RangeLow(), -static_cast<double>(uc_MaxDouble));
  EXPECT_EQ(d->RangeHigh(), static_cast<double>(uc_MaxDouble));
  // The designer's field takes any text: nothing is checked there.
  d->SetInputFormat(TInFormat::itInt);
  d->SetText("abc");
  EXPECT_EQ(d->Text(), "abc");
}

TEST(NumIO, RangeEndsAreExchangedAndDecimalsClamped) {
  TNumIO io(nullptr);
  io.SetRangeHigh(10);
  io.SetRangeLow(20);  // beyond the upper end: 10..20
  EXPECT_EQ(io.RangeLow(), 10);
  EXPECT_EQ(io.RangeHigh(), 20);
  io.SetRangeHigh(5);  // below the lower end: 5..10
  EXPECT_EQ(io.RangeLow(), 5);
  EXPECT_EQ(io.RangeHigh(), 10);
  // At run time the range starts at 0..0: the upper end first, then the lower end.
  TNumIO other(nullptr);
  other.SetRangeHigh(10);
  other.SetRangeLow(1);
  EXPECT_EQ(other.RangeLow(), 1);
  EXPECT_EQ(other.RangeHigh(), 10);
  struct Case { int32_t set, stored; } cases[] = {{0, 1}, {-3, 1}, {12, 8}, {5, 5}};
  for (const auto& c : cases) {
    io.SetFixPDecPl(c.set);
    EXPECT_EQ(io.FixPointDecPlaces(), c.stored) << c.set;
  }
}

TEST(NumIO, ConvertNumStringUsesTheFieldsFormatAndSeparator) {
  TNumIO io(nullptr);
  double v = 0;
  EXPECT_TRUE(io.ConvertNumString("$1f", v));  // itDynamic
  EXPECT_EQ(v, 31);
  io.SetInputFormat(TInFormat::itFloat);
  io.SetDecPSep(TDecPSep::dsComma);
  EXPECT_TRUE(io.ConvertNumString("-2,25", v));
  EXPECT_EQ(v, -2.25);
  EXPECT_FALSE(io.ConvertNumString("2.25", v));
  io.SetDecPSep(TDecPSep::dsSystem);
  {
    qyrtest::SeparatorGuard g(',');
    EXPECT_TRUE(io.ConvertNumString("0,5", v));
    EXPECT_EQ(v, 0.5);
  }
  {
    qyrtest::SeparatorGuard g('\'');  // any other separator resolves to the point
    EXPECT_TRUE(io.ConvertNumString("0.5", v));
    EXPECT_FALSE(io.ConvertNumString("0'5", v));
  }
}

TEST(NumIO, ValueReadsTheCommaAsThePointWithEverySeparatorChoice) {
  TForm designed(nullptr);
  designed.SetDesigning(true);  // texts go in unchecked
  auto* io = new TNumIO(&designed);
  struct Case { TInFormat f; TDecPSep sep; const char* text; double v; } cases[] = {
      {TInFormat::itFloat, TDecPSep::dsDot, "3,5", 3.5},
      {TInFormat::itFloat, TDecPSep::dsComma, "3,5", 3.5},  // read 0 before the mend
      {TInFormat::itFloat, TDecPSep::dsBoth, "3,5", 3.5},
      {TInFormat::itFixPoint, TDecPSep::dsComma, "-0,25", -0.25},
      {TInFormat::itFloat, TDecPSep::dsDot, "12.", 12},
      {TInFormat::itExp, TDecPSep::dsDot, "1,5e2", 150},
      {TInFormat::itFloat, TDecPSep::dsDot, "1,2,3", 0},  // does not convert
      {TInFormat::itInt, TDecPSep::dsDot, "x", 0},
      {TInFormat::itHex, TDecPSep::dsDot, "$ff", 255},
  };
  for (const auto& c : cases) {
    io->SetInputFormat(c.f);
    io->SetDecPSep(c.sep);
    io->SetText(c.text);
    EXPECT_EQ(io->Value(), c.v) << c.text << " " << static_cast<int>(c.sep);
  }
}

TEST(NumIO, SetLabValueWritesByTheInputFormat) {
  TNumIO io(nullptr);  // range 0..0: written texts are not checked
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { TInFormat f; double x; const char* text; } cases[] = {
      {TInFormat::itHex, 255, "000000FF"},
      {TInFormat::itBin, 255, "11111111"},
      {TInFormat::itOct, 8, "00000010"},
      {TInFormat::itHex, -1, "FFFFFFFF"},
      {TInFormat::itHex, 4294967301.0, "00000005"},  // the low 32 bits
      {TInFormat::itHex, 2.5, "00000002"},           // halves to even
      {TInFormat::itHex, 3.5, "00000004"},
      {TInFormat::itHex, 1e19, "00000004"},          // beyond 64 bits: the text stays
      {TInFormat::itBin, nan, "00000100"},           // NaN: the text stays
      {TInFormat::itBin, 4, "00000100"},
      {TInFormat::itFixPoint, 3.14159, "3.14"},
      {TInFormat::itFloat, 0.5, "0.50000000"},
      {TInFormat::itInt, -7, "-7"},
  };
  for (const auto& c : cases) {
    io.SetInputFormat(c.f);
    if (c.f == TInFormat::itHex && c.x == 1e19) io.SetLabValue(4);
    if (c.f == TInFormat::itBin && std::isnan(c.x)) io.SetLabValue(4);
    io.SetLabValue(c.x);
    EXPECT_EQ(io.Text(), c.text) << c.x;
  }
  // Exponent notation in itExp and itDynamic; it reads back as the value.
  for (TInFormat f : {TInFormat::itExp, TInFormat::itDynamic}) {
    io.SetInputFormat(f);
    io.SetLabValue(255);
    EXPECT_NE(io.Text().find("E+02"), std::string::npos) << io.Text();
    EXPECT_EQ(io.Value(), 255);
  }
}

TEST(NumIO, AssignCopiesFormatBeepRangeAndSeparator) {
  TNumIO a(nullptr), b(nullptr);
  a.SetInputFormat(TInFormat::itFixPoint);
  a.SetBeep(true);
  a.SetRangeHigh(30);
  a.SetRangeLow(20);
  a.SetDecPSep(TDecPSep::dsBoth);
  a.SetFixPDecPl(5);
  b.Assign(&a);
  EXPECT_EQ(b.InputFormat(), TInFormat::itFixPoint);
  EXPECT_TRUE(b.Beep());
  EXPECT_EQ(b.RangeLow(), 20);  // both ends as they are, not exchanged one by one
  EXPECT_EQ(b.RangeHigh(), 30);
  EXPECT_EQ(b.DecPlaceSep(), TDecPSep::dsBoth);
  EXPECT_EQ(b.FixPointDecPlaces(), 2);
  TEdit e(nullptr);
  EXPECT_THROW(b.Assign(&e), EConvertError);
}

TEST_F(NumIOFixture, TypingInARangeKeepsValidTextsAndRestoresTheRest) {
  io->SetInputFormat(TInFormat::itInt);
  io->SetRangeHigh(10);
  io->SetRangeLow(1);
  io->SetBeep(true);
  Reset();
  Type("5");
  EXPECT_EQ(io->Text(), "5");
  EXPECT_EQ(changes, 1);
  Type("0");  // 50 is out of range: 5 comes back, the caret one to the left
  EXPECT_EQ(io->Text(), "5");
  EXPECT_EQ(io->SelStart(), 1);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(changes, 1);
  io->SelectAll();
  QTest::keyClicks(QApplication::focusWidget(), "0");  // 0 is accepted whatever the range
  EXPECT_EQ(io->Text(), "0");
  EXPECT_EQ(changes, 2);
  Type("x", 0);  // not a number
  EXPECT_EQ(io->Text(), "0");
  EXPECT_EQ(io->SelStart(), 0);
  EXPECT_EQ(beeps, 2);
  // Without Beep a rejected change is silent.
  io->SetBeep(false);
  io->SelectAll();
  QTest::keyClicks(QApplication::focusWidget(), "7");
  Type("7");
  EXPECT_EQ(io->Text(), "7");
  EXPECT_EQ(beeps, 2);
}

TEST_F(NumIOFixture, AFieldMadeAtRunTimeTakesOnlyZero) {
  io->SetInputFormat(TInFormat::itFloat);
  Reset();
  Type("3");
  EXPECT_EQ(io->Text(), "");  // nothing accepted yet: the field empties
  Type("-");
  EXPECT_EQ(io->Text(), "-");  // a lone sign reads 0
  Type("0");
  EXPECT_EQ(io->Text(), "-0");
  Type(".5");
  EXPECT_EQ(io->Text(), "-0.");
  EXPECT_EQ(changes, 3);
}

TEST_F(NumIOFixture, FixPointTypingAndDeleting) {
  io->SetRangeHigh(1000);
  io->SetRangeLow(-1000);
  io->SetInputFormat(TInFormat::itFixPoint);
  io->SetDecPSep(TDecPSep::dsDot);
  io->SetBeep(true);
  Reset();
  Type("1");  // every accepted change gets exactly two decimals
  EXPECT_EQ(io->Text(), "1.00");
  EXPECT_EQ(io->SelStart(), 1);
  QTest::keyClicks(QApplication::focusWidget(), "2");
  EXPECT_EQ(io->Text(), "12.00");
  Type("5", 3);  // 12.500: the third decimal is cut off
  EXPECT_EQ(io->Text(), "12.50");
  EXPECT_EQ(io->SelStart(), 4);
  Type("7");  // 12.507 at the end
  EXPECT_EQ(io->Text(), "12.50");
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(changes, 4);
  Key(Qt::Key_Backspace, 3);  // the point deleted: the text comes back, caret before the point
  EXPECT_EQ(io->Text(), "12.50");
  EXPECT_EQ(io->SelStart(), 2);
  Type(".", 1);  // a second point
  EXPECT_EQ(io->Text(), "12.50");
  EXPECT_EQ(io->SelStart(), 3);
  EXPECT_EQ(beeps, 2);
  Type("5", 0);  // 512.50 is fine, 5512.50 is out of range
  EXPECT_EQ(io->Text(), "512.50");
  Type("5", 0);
  EXPECT_EQ(io->Text(), "512.50");
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(changes, 5);
}

TEST_F(NumIOFixture, ATextWrittenTwiceLeavesTheNextTypedChangeChecked) {
  io->SetInputFormat(TInFormat::itInt);
  io->SetRangeHigh(10);
  io->SetRangeLow(1);
  io->SetLabValue(5);
  io->SetLabValue(5);  // unchanged: no change notification, so nothing may stay marked
  EXPECT_EQ(io->Text(), "5");
  Reset();
  Type("5", 0);  // 55: out of range; the written text comes back (it emptied the field)
  EXPECT_EQ(io->Text(), "5");
  Key(Qt::Key_Backspace, 1);
  EXPECT_EQ(io->Text(), "");
  Type("7");
  EXPECT_EQ(io->Text(), "7");
  io->SetLabValue(7);
  Type("0");
  EXPECT_EQ(io->Text(), "7");
  EXPECT_EQ(changes, 2);  // the emptied field and the 7
}

TEST_F(NumIOFixture, AWrittenNumberReadsBackAndTakesTheNextKeyInAGermanLocale) {
  GermanNumbers german;
  ASSERT_EQ(FormatSettings().DecimalSeparator, ',');
  io->SetRangeLow(-1e6);
  io->SetRangeHigh(1e6);
  std::vector<double> seen;  // Value at every OnChange
  io->OnChange = [&](TObject*) { seen.push_back(io->Value()); };
  using F = TInFormat;
  using D = TDecPSep;
  struct Case {
    F format;
    D sep;
    double x;
    const char* shown;
    const char* typed;
    int32_t caret;  // where it is typed (-1: the end)
    const char* after;
    double value;
  } cases[] = {
      {F::itFloat, D::dsSystem, 3, "3,00000000", "1", -1, "3,000000001", 3.000000001},
      {F::itFloat, D::dsComma, 2.5, "2,50000000", "1", -1, "2,500000001", 2.500000001},
      {F::itFloat, D::dsDot, 2.5, "2.50000000", "1", -1, "2.500000001", 2.500000001},
      {F::itFloat, D::dsBoth, 2.5, "2.50000000", "1", -1, "2.500000001", 2.500000001},
      {F::itFixPoint, D::dsSystem, 3, "3,00", "1", 0, "13,00", 13},
      {F::itFixPoint, D::dsSystem, 3, "3,00", "5", 2, "3,50", 3.5},
      // A key the field refuses brings the written text back, not an empty field.
      {F::itFloat, D::dsSystem, 3, "3,00000000", ".", -1, "3,00000000", 3},
      {F::itFloat, D::dsDot, 3, "3.00000000", ",", -1, "3.00000000", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " + " + c.typed);
    io->SetInputFormat(c.format);
    io->SetDecPSep(c.sep);
    io->SetLabValue(c.x);
    EXPECT_EQ(io->Text(), c.shown);
    EXPECT_DOUBLE_EQ(io->Value(), c.x);
    seen.clear();
    Type(c.typed, c.caret);
    EXPECT_EQ(io->Text(), c.after);
    EXPECT_DOUBLE_EQ(io->Value(), c.value);
    for (double v : seen) EXPECT_DOUBLE_EQ(v, c.value);
  }
  // Exponent notation with the comma, read back and typed into.
  io->SetInputFormat(F::itExp);
  io->SetDecPSep(D::dsSystem);
  io->SetLabValue(3);
  EXPECT_EQ(io->Text().find('.'), std::string::npos) << io->Text();
  EXPECT_NE(io->Text().find(','), std::string::npos) << io->Text();
  EXPECT_DOUBLE_EQ(io->Value(), 3);
  Type("1", static_cast<int32_t>(io->Text().find('3')));  // in front of the digit
  EXPECT_DOUBLE_EQ(io->Value(), 13) << io->Text();
}

TEST_F(NumIOFixture, TypedCommaWithTheCommaSeparator) {
  io->SetInputFormat(TInFormat::itFloat);
  io->SetDecPSep(TDecPSep::dsComma);
  io->SetRangeHigh(10);
  io->SetRangeLow(-10);
  Type("3,5");
  EXPECT_EQ(io->Text(), "3,5");
  EXPECT_EQ(io->Value(), 3.5);
  Type(".");  // the decimal key types a second comma, which is refused
  EXPECT_EQ(io->Text(), "3,5");
}

// The decimal key of the other convention types the field's own separator, from the key
// board (the keypad's comma of a German keyboard too) and from an input method; a pasted
// text is checked as it is and refused.  No number becomes a hundred times larger.
TEST_F(NumIOFixture, TheOtherDecimalKeyTypesTheFieldsSeparator) {
  io->SetRangeLow(-1e6);
  io->SetRangeHigh(1e6);
  using F = TInFormat;
  using D = TDecPSep;
  struct Case {
    F format;
    D sep;
    const char* typed;
    const char* want;
    double value;
  } cases[] = {
      {F::itFloat, D::dsDot, "10,25", "10.25", 10.25},   {F::itExp, D::dsDot, "-1,5e3", "-1.5e3", -1500},
      {F::itDynamic, D::dsDot, "0,5", "0.5", 0.5},        {F::itFloat, D::dsComma, "10.25", "10,25", 10.25},
      {F::itFloat, D::dsBoth, "10,25", "10,25", 10.25},   {F::itFloat, D::dsDot, "1,2,5", "1.25", 1.25},
      {F::itFixPoint, D::dsDot, "3,5", "3.50", 3.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    io->SetInputFormat(c.format);
    io->SetDecPSep(c.sep);
    io->SetText("");
    Type(c.typed);
    EXPECT_EQ(io->Text(), c.want);
    EXPECT_DOUBLE_EQ(io->Value(), c.value);
  }
  // The keypad's decimal key, which types a comma on a German keyboard, in a dot field;
  // in front of the digits, and in place of a selected digit.
  io->SetInputFormat(F::itFloat);
  io->SetDecPSep(D::dsDot);
  io->SetText("125");
  io->SetSelStart(1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::KeypadModifier);
  EXPECT_EQ(io->Text(), "1.25");
  EXPECT_EQ(io->SelStart(), 2);
  io->SetText("125");
  io->SetSelStart(1);
  io->SetSelLength(1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma);
  EXPECT_EQ(io->Text(), "1.5");
  // The comma in a German session's own field, committed by an input method.
  {
    GermanNumbers german;
    io->SetDecPSep(D::dsSystem);
    io->SetText("7");
    io->SetSelStart(1);
    QInputMethodEvent e;
    e.setCommitString(".");
    QApplication::sendEvent(QApplication::focusWidget(), &e);
    EXPECT_EQ(io->Text(), "7,");
    Type("5");
    EXPECT_DOUBLE_EQ(io->Value(), 7.5);
  }
  // A pasted number with the other separator is refused: the field keeps its text.
  io->SetDecPSep(D::dsDot);
  io->SetText("7");
  io->SelectAll();
  QApplication::clipboard()->setText("10,25");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(io->Text(), "7");
  EXPECT_DOUBLE_EQ(io->Value(), 7);
}

TEST_F(NumIOFixture, AReadOnlyFieldKeepsItsText) {
  io->SetInputFormat(TInFormat::itInt);
  io->SetRangeHigh(100);
  io->SetText("42");
  io->SetReadOnly(true);
  Reset();
  Type("1");
  Key(Qt::Key_Backspace, 2);
  EXPECT_EQ(io->Text(), "42");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(io->Value(), 42);
}

TEST_F(NumIOFixture, ARejectedKeyLeavesTextAndCaretAsTheyWere) {
  struct Case {
    TInFormat format;
    const char* start;  // accepted text before typing
    int32_t caret;      // caret before typing
    const char* keys;   // typed one after the other, the caret left where the field put it
    const char* want;
    int32_t wantCaret;
  } cases[] = {
      {TInFormat::itDynamic, "", 0, "3x1", "31", 2},
      {TInFormat::itInt, "", 0, "1x0", "10", 2},
      {TInFormat::itInt, "12", 1, "x5", "152", 2},  // rejected in the middle
      {TInFormat::itInt, "12", 0, "xx7", "712", 1},
      {TInFormat::itFloat, "", 0, "1.2.5", "1.25", 4},
      {TInFormat::itInt, "", 0, "5000", "500", 3},  // 5000 is out of range
  };
  io->SetRangeHigh(1000);
  io->SetRangeLow(-1000);
  for (const auto& c : cases) {
    io->SetInputFormat(c.format);
    io->SetText(c.start);
    Type("", c.caret);
    QTest::keyClicks(QApplication::focusWidget(), c.keys);
    EXPECT_EQ(io->Text(), c.want) << c.keys;
    EXPECT_EQ(io->SelStart(), c.wantCaret) << c.keys;
  }
  // The same when the characters come from an input method, as under a desktop's X server.
  auto commit = [](const char* Text) {
    QInputMethodEvent e;
    e.setCommitString(QString::fromUtf8(Text));
    QApplication::sendEvent(QApplication::focusWidget(), &e);
  };
  io->SetInputFormat(TInFormat::itInt);
  io->SetText("");
  for (const char* k : {"3", "x", "1"}) commit(k);
  EXPECT_EQ(io->Text(), "31");
  EXPECT_EQ(io->SelStart(), 2);
  Type("", 1);
  for (const char* k : {"x", "5"}) commit(k);
  EXPECT_EQ(io->Text(), "351");
}

TEST_F(NumIOFixture, TheUserMayEmptyTheField) {
  io->SetInputFormat(TInFormat::itInt);
  io->SetRangeHigh(10);
  io->SetRangeLow(1);
  io->SetBeep(true);
  Type("8");
  Reset();
  io->SelectAll();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_EQ(io->Text(), "");
  EXPECT_EQ(io->Value(), 0);
  EXPECT_EQ(changes, 1);  // the empty text is an accepted change
  Type("4");
  EXPECT_EQ(io->Text(), "4");
  Key(Qt::Key_Backspace, 1);  // the last digit
  EXPECT_EQ(io->Text(), "");
  EXPECT_EQ(changes, 3);
  Type("50");  // 5 is accepted, 50 is not: the accepted 5 comes back
  EXPECT_EQ(io->Text(), "5");
  EXPECT_EQ(beeps, 1);
  // With the fixed point the field empties as well and the next digit starts afresh.
  io->SetRangeLow(-100);
  io->SetInputFormat(TInFormat::itFixPoint);
  io->SetDecPSep(TDecPSep::dsDot);
  io->SetText("");
  Type("7");
  EXPECT_EQ(io->Text(), "7.00");
  io->SelectAll();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(io->Text(), "");
  Type("3");
  EXPECT_EQ(io->Text(), "3.00");
  EXPECT_EQ(beeps, 1);
}
