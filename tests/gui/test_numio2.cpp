/*
 * Tests drive a TNumIO2 numeric field through simulated Qt key and mouse events and check its
 * text, value, selection, change counts, exceptions and painted pixels. Each TEST_F starts from
 * NioFixture, which puts the field on a shown TForm, counts its OnChange calls and gives it the
 * focus, so typed keys land in a live, focused field. Pixel checks read the field's own backing
 * image through At, while the focus-frame test compares that image with a screen grab. Coordinates
 * come from the layout the tests assume: a text box from x = 35 that is 80 pixels wide in a
 * 28-pixel-high field.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <limits>
#include <vector>

#include "gui/QYR_NumIO.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"
#include "tests/support/ink.h"

using namespace qyr;

namespace {

// Fixture shared by every TEST_F; the form owns the field, so deleting the form in TearDown also
// frees the field and any extra controls a test adds to it.
struct NioFixture : testing::Test {
  // The ASSERT stops the test before any event is sent if the window never appears, because clicks
  // and keys on an unexposed widget would not be processed.
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 300, 120);
    nio = new TNumIO2(form);
    nio->SetName("nio");
    nio->SetParent(form);
    // Counts every OnChange the field raises; tests reset the count just before the step they
    // measure.
    nio->OnChange = [this](TObject*) { ++changes; };
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    // The focus comes last, once the window is exposed, so the caret timer and key handling start
    // in the focused state.
    nio->SetFocus();
  }
  void TearDown() override {
    // Undoes the timer cap that RefusedTimerAtConstruction sets, even when that test stops at a
    // failed assertion, before the form and its fields are destroyed.
    SetWindowTimerLimit(-1);
    delete form;
  }
  TColor At(int x, int y) {
    // Repaint first so the backing image shows the state set by the preceding calls, not the last
    // painted frame.
    nio->Repaint();
    return FromQRgb(nio->BackingImage().pixel(x, y));
  }
  // Types a sequence: characters are digit, letter and sign keys, "$" "%" "&" come with
  // Shift, "<" is Backspace, ">" Delete, "[" Home, "]" End, "{" Left, "}" Right.
  void Type(const std::string& keys) {
    // Keys go straight to the field's widget, so they bypass normal focus routing but still pass
    // the field's own key handling.
    QWidget* w = nio->Widget();
    for (char k : keys) {
      switch (k) {
        case '$': QTest::keyClick(w, Qt::Key_4, Qt::ShiftModifier); break;
        case '%': QTest::keyClick(w, Qt::Key_5, Qt::ShiftModifier); break;
        case '&': QTest::keyClick(w, Qt::Key_6, Qt::ShiftModifier); break;
        case '<': QTest::keyClick(w, Qt::Key_Backspace); break;
        case '>': QTest::keyClick(w, Qt::Key_Delete); break;
        case '[': QTest::keyClick(w, Qt::Key_Home); break;
        case ']': QTest::keyClick(w, Qt::Key_End); break;
        case '{': QTest::keyClick(w, Qt::Key_Left); break;
        case '}': QTest::keyClick(w, Qt::Key_Right); break;
        case '+': QTest::keyClick(w, Qt::Key_Plus); break;
        case '-': QTest::keyClick(w, Qt::Key_Minus); break;
        case '.': QTest::keyClick(w, Qt::Key_Period); break;
        case ',': QTest::keyClick(w, Qt::Key_Comma); break;
        // Digits and letters are sent as plain characters with no modifier.
        default: QTest::keyClick(w, k); break;
      }
    }
  }
  // The x of the caret in front of character n for the centred default, from the text
  // widths of the control's font.
  int CaretX(int n) {
    // Example with made-up widths: text "888" 24 pixels wide and n = 1 with a prefix 8 wide gives
    // 8 + 35 + (80 - 24) / 2 + 2 = 73.
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(nio->Font());
    const std::string t = nio->Text();
    const int w = probe.Canvas()->TextWidth(t);
    return probe.Canvas()->TextWidth(t.substr(0, n)) + 35 + (80 - w) / 2 + 2;
  }
  TForm* form = nullptr;
  TNumIO2* nio = nullptr;
  int changes = 0;
};

}  // namespace

// Each case sets a format and separator, fills the field, types a key string and compares the
// text. For example "1.2.3" keeps only the first separator. In "[}}}9" the caret goes Home and
// three steps right to just after "12.", then the 9 replaces the 3, because fixed-point decimals
// are typed over, not inserted.
TEST_F(NioFixture, KeyStrokesAreCheckedAgainstTheFormat) {
  struct Case {
    TInFormat format;
    TDecPSep sep;
    const char* start;  // text set before typing ("" leaves the field empty)
    double startValue;  // used when start is null
    const char* keys;
    const char* want;
  } cases[] = {
      {TInFormat::itFloat, TDecPSep::dsBoth, "", 0, "-", "-"},  // a sign alone stays
      {TInFormat::itFloat, TDecPSep::dsBoth, "", 0, "+", "+"},
      {TInFormat::itFloat, TDecPSep::dsBoth, "", 0, "12.5", "12.5"},
      {TInFormat::itFloat, TDecPSep::dsBoth, "", 0, "1.2.3", "1.23"},
      {TInFormat::itFloat, TDecPSep::dsBoth, "", 0, "A", ""},
      {TInFormat::itFloat, TDecPSep::dsBoth, "", 0, "-1+", "-1"},
      {TInFormat::itFloat, TDecPSep::dsDot, "", 0, "1,5", "15"},
      {TInFormat::itFloat, TDecPSep::dsComma, nullptr, 1.5, "]7", "1,507"},
      {TInFormat::itFixPoint, TDecPSep::dsBoth, nullptr, 12.34, "]5", "12.34"},  // no digit at the end
      {TInFormat::itFixPoint, TDecPSep::dsBoth, nullptr, 12.34, "[}}}9", "12.94"},  // overwrites decimals
      {TInFormat::itFixPoint, TDecPSep::dsBoth, nullptr, 12.34, "[}}}98", "12.98"},
      {TInFormat::itFixPoint, TDecPSep::dsBoth, nullptr, 12.34, "[7", "712.34"},
      {TInFormat::itFixPoint, TDecPSep::dsComma, nullptr, 12.34, "[}}}9", "12,94"},
      {TInFormat::itFixPoint, TDecPSep::dsComma, nullptr, 12.34, "[5", "512,34"},
      {TInFormat::itInt, TDecPSep::dsBoth, "", 0, "-12.", "-12"},
      {TInFormat::itInt, TDecPSep::dsBoth, "", 0, "1-2", "12"},
      {TInFormat::itHex, TDecPSep::dsBoth, "", 0, "AF1$", "AF1"},
      {TInFormat::itOct, TDecPSep::dsBoth, "", 0, "1789", "17"},
      {TInFormat::itBin, TDecPSep::dsBoth, "", 0, "1021", "101"},
      {TInFormat::itDynamic, TDecPSep::dsBoth, "", 0, "$FFG", "$FF"},
      {TInFormat::itDynamic, TDecPSep::dsBoth, "", 0, "%102", "%10"},
      {TInFormat::itDynamic, TDecPSep::dsBoth, "", 0, "&78", "&7"},
      {TInFormat::itDynamic, TDecPSep::dsBoth, "", 0, "$$", "$"},
      {TInFormat::itDynamic, TDecPSep::dsBoth, "", 0, "1$", "1"},
      {TInFormat::itExp, TDecPSep::dsBoth, "", 0, "1.5E-3", "1.5E-3"},
      {TInFormat::itFloat, TDecPSep::dsBoth, "123", 0, "]<<", "1"},
      {TInFormat::itFloat, TDecPSep::dsBoth, "123", 0, "[>", "23"},
      {TInFormat::itFloat, TDecPSep::dsBoth, "123", 0, "[}<", "23"},
      {TInFormat::itFloat, TDecPSep::dsBoth, "", 0, "3A1", "31"},  // a refused key keeps the caret
      {TInFormat::itInt, TDecPSep::dsBoth, "12", 0, "}.5", "152"},
      {TInFormat::itFloat, TDecPSep::dsBoth, "8", 0, "]<4", "4"},  // emptied by Backspace
  };
  // Emptying the field first keeps the previous case's text from meeting the next format and
  // separator.
  for (const auto& c : cases) {
    nio->SetText("");
    nio->SetInputFormat(c.format);
    nio->SetDecPlaceSep(c.sep);
    if (c.start) nio->SetText(c.start);
    else nio->SetValue(c.startValue);
    Type(c.keys);
    // The message names the format number and key string, so a failure points to its row.
    EXPECT_EQ(nio->Text(), c.want) << static_cast<int>(c.format) << " " << c.keys;
  }
  nio->SetInputFormat(TInFormat::itFloat);
  nio->SetText("");
  Type("-");
  // A lone sign is accepted as text and reads as the value 0.
  EXPECT_EQ(nio->Value(), 0);
  nio->SetInputFormat(TInFormat::itDynamic);
  // In the dynamic format the $ prefix makes the digits hexadecimal, so "$FF" reads as 255.
  nio->SetText("$FF");
  EXPECT_EQ(nio->Value(), 255);
}

TEST_F(NioFixture, OnChangeOnlyForChangedTextAndOnKeyDownComesFirst) {
  // The next check shows that this format switch leaves "0", so the field is emptied before
  // typing.
  nio->SetInputFormat(TInFormat::itInt);  // writes the value 0
  EXPECT_EQ(nio->Text(), "0");
  nio->SetText("");
  changes = 0;
  Type("12");
  // Both accepted digits changed the text, one OnChange each.
  EXPECT_EQ(changes, 2);
  Type("A[{");  // refused, then caret moves only
  EXPECT_EQ(changes, 2);

  std::vector<Word> seen;
  nio->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    seen.push_back(key);
    if (key == '7') key = 0;  // swallowed
  };
  // The caret is at 0 after "[{" above. The 7 is swallowed by the handler, and the 3 goes in front
  // of "12", giving "312".
  Type("73");
  EXPECT_EQ(nio->Text(), "312");
  // The handler sees the swallowed key too, so it runs before the field decides whether to take a
  // key.
  EXPECT_EQ(seen, (std::vector<Word>{'7', '3'}));
  // A read-only field takes no key.
  nio->SetReadOnly(true);
  Type("9");
  EXPECT_EQ(nio->Text(), "312");
}

TEST_F(NioFixture, ClipboardCopyCutAndPaste) {
  nio->SetText("123.45");
  // Selection [1, 3) of "123.45" covers "23".
  nio->SetSelBegin(1);
  nio->SetSelEnd(3);
  EXPECT_EQ(nio->SelBegin(), 1);
  EXPECT_EQ(nio->SelEnd(), 3);
  QWidget* w = nio->Widget();
  QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard()->AsText(), "23");
  EXPECT_EQ(nio->Text(), "123.45");
  EXPECT_EQ(nio->SelBegin(), nio->SelEnd());  // every key ends the selection
  nio->SetSelBegin(1);
  nio->SetSelEnd(3);
  QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
  // Cut removes "23" and leaves the caret where the removed range began.
  EXPECT_EQ(nio->Text(), "1.45");
  EXPECT_EQ(nio->CaretPos(), 1);
  Clipboard()->SetAsText("9");
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  // The pasted "9" goes in at caret 1 of "1.45".
  EXPECT_EQ(nio->Text(), "19.45");
  // Pasting text that breaks the format is undone.
  Clipboard()->SetAsText("x");
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(nio->Text(), "19.45");
  // A read-only field still copies.
  nio->SetReadOnly(true);
  nio->SetSelBegin(0);
  nio->SetSelEnd(2);
  QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard()->AsText(), "19");
  // Cut on a read-only field leaves the text unchanged.
  QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(nio->Text(), "19.45");
}

TEST_F(NioFixture, GaugeClicksSetTheValueAndSnapToPivots) {
  nio->SetGaugeVisible(true);
  nio->SetValue(0);
  double reported = -1;
  nio->OnGaugeChange = [&](TObject*, TShiftState, double v) { reported = v; };
  // Gauge from x = 35 over 82 pixels, below the text row: y from 28 - 12 + 3.
  const QPoint middle(35 + 41, 28 - 12 + 3 + 4);
  changes = 0;
  QTest::mouseClick(nio->Widget(), Qt::LeftButton, {}, middle);
  // Halfway along the gauge gives 500, which is half the 0 to 1000 range the tests use.
  EXPECT_DOUBLE_EQ(nio->Value(), 500);
  EXPECT_EQ(changes, 1);  // once, at the release
  nio->ButtonPivots = {0, 250, 750};
  // With pivots the same click no longer gives 500. Since 500 is midway between 250 and 750, this
  // checks that it lands on 250.
  QTest::mouseClick(nio->Widget(), Qt::LeftButton, {}, middle);
  EXPECT_DOUBLE_EQ(nio->Value(), 250);
  // Dragging along the gauge follows the mouse and reports each value.
  nio->ButtonPivots.clear();
  QTest::mousePress(nio->Widget(), Qt::LeftButton, {}, QPoint(35, middle.y()));
  EXPECT_DOUBLE_EQ(nio->Value(), 0);
  QTest::mouseMove(nio->Widget(), QPoint(35 + 82, middle.y()));
  // The drag value is reported through OnGaugeChange, so the test waits up to two seconds for the
  // right-hand end, 1000, to arrive.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reported == 1000; }, 2000));
  QTest::mouseRelease(nio->Widget(), Qt::LeftButton, {}, QPoint(35 + 82, middle.y()));
  EXPECT_DOUBLE_EQ(nio->Value(), 1000);
  // The bar: Round(82 * 1) pixels in the gauge colour.
  EXPECT_EQ(At(35 + 40, middle.y()), clNavy);
  nio->SetValue(0);
  EXPECT_EQ(At(35 + 40, middle.y()), clSilver);
}

TEST_F(NioFixture, SpinButtonsStepPlainlyOrAlongPivots) {
  nio->SetButVisible(true);
  // Buttons from x = 35 + 80 + 3 over 18 pixels; the upper half steps up.
  const QPoint up(35 + 80 + 3 + 9, 5), down(35 + 80 + 3 + 9, 20);
  nio->SetValue(999.5);
  changes = 0;
  QTest::mouseClick(nio->Widget(), Qt::LeftButton, {}, up);
  // A plain step of 1 from 999.5 would pass 1000, so the value stops at the upper bound.
  EXPECT_DOUBLE_EQ(nio->Value(), 1000);  // clamped to RangeHigh
  QTest::mouseClick(nio->Widget(), Qt::LeftButton, {}, up);
  EXPECT_DOUBLE_EQ(nio->Value(), 1000);
  QTest::mouseClick(nio->Widget(), Qt::LeftButton, {}, down);
  EXPECT_DOUBLE_EQ(nio->Value(), 999);
  // The count covers all three clicks, including the one held at 1000.
  EXPECT_EQ(changes, 3);

  nio->ButtonPivots = {1, 2, 5};
  // With pivots, up moves to the next pivot above the value and down to the next one below. 1.5
  // goes up to 2 and 3 goes up to 5, while 5 up and 1 down stay at the outer pivots.
  struct Case { double from; bool up; double to; } cases[] = {
      {2, true, 5}, {2, false, 1}, {1.5, false, 1}, {5, true, 5}, {1, false, 1}, {1.5, true, 2}, {3, true, 5},
  };
  for (const auto& c : cases) {
    nio->SetValue(c.from);
    QTest::mouseClick(nio->Widget(), Qt::LeftButton, {}, c.up ? up : down);
    EXPECT_DOUBLE_EQ(nio->Value(), c.to) << c.from << (c.up ? " up" : " down");
  }
  // Hex fields step through the 32-bit two's complement texts.
  nio->ButtonPivots.clear();
  // A negative lower bound lets the down step go below 0, so the hex text can wrap.
  nio->SetRangeLow(-10);
  nio->SetInputFormat(TInFormat::itHex);
  nio->SetValue(0);
  EXPECT_EQ(nio->Text(), "00000000");
  QTest::mouseClick(nio->Widget(), Qt::LeftButton, {}, down);
  // One step down from 0 gives -1, shown as all 32 bits set.
  EXPECT_EQ(nio->Text(), "FFFFFFFF");
  EXPECT_EQ(nio->Value(), -1);
}

TEST_F(NioFixture, CaretAndInvertedSelectionPixels) {
  nio->SetText("888");
  nio->SetSelBegin(0);  // caret at 0, no selection
  const int x0 = CaretX(0), x3 = CaretX(3);
  nio->SetFocus();  // caret shown, its blink period starts anew
  EXPECT_EQ(At(x0, 10), clBlack);
  // The caret is drawn from y = 3 downward, so y = 2 above it is still the white box.
  EXPECT_EQ(At(x0, 2), clWhite);  // the caret runs from y = 3
  EXPECT_EQ(At(x0 - 2, 10), clWhite);
  // SetSelBegin places the caret and drops the selection, as the call at the top shows, so the end
  // is set again after the begin.
  nio->SetSelEnd(3);
  nio->SetSelBegin(0);
  nio->SetSelEnd(3);
  // The selection inverts the box between the two positions; the caret is at the end.
  EXPECT_EQ(At(x0 + 1, 4), clBlack);
  EXPECT_EQ(At(x3 - 1, 4), clBlack);
  EXPECT_EQ(At(x0 - 2, 4), clWhite);
  EXPECT_EQ(At(x3 + 2, 4), clWhite);
  // Hidden while another control has the focus, unless HideSelection is off.
  auto* other = new TNumIO2(form);
  other->SetParent(form);
  other->SetTop(60);
  other->SetFocus();
  // With the focus on another field the selection is hidden, and the box is white again.
  EXPECT_EQ(At(x0 + 1, 4), clWhite);
  nio->SetHideSelection(false);
  EXPECT_EQ(At(x0 + 1, 4), clBlack);
}

TEST_F(NioFixture, OutOfRangeValuesShowTheWarningColours) {
  nio->SetValue(500);
  EXPECT_FALSE(nio->OutOfRange());
  EXPECT_EQ(At(35 + 5, 5), clWhite);
  nio->SetValue(2000);
  EXPECT_TRUE(nio->OutOfRange());
  // A value above the upper bound turns the box background to this warning colour.
  EXPECT_EQ(At(35 + 5, 5), RGB(240, 255, 136));
  // Red digits in the box.
  nio->Repaint();
  const QImage& img = nio->BackingImage();
  int red = 0;
  // Counts pixels that IsInk takes as red inside the text box, which shows the digits are drawn in
  // red.
  for (int y = 3; y < 25; ++y)
    for (int x = 38; x < 114; ++x) red += qyrtest::IsInk(FromQRgb(img.pixel(x, y)), clRed);
  EXPECT_GT(red, 0);
  nio->SetEnabled(false);
  // A disabled field shows silver, even though its value is still out of range.
  EXPECT_EQ(At(35 + 5, 5), clSilver);
}

TEST_F(NioFixture, RefusedTimerAtConstruction) {
  // Capping the limit at the current timer count makes the next timer request fail.
  SetWindowTimerLimit(ActiveWindowTimerCount());
  try {
    new TNumIO2(form);
    FAIL() << "no exception";
  } catch (const EQYRNumIO2Error& e) {
    // The field has no name yet, so the message shows empty quotes.
    EXPECT_STREQ(e.what(), "Component \"\": no timer available");
  }
  // Only the fixture's field is left, so the field whose constructor threw did not stay registered
  // with the form.
  EXPECT_EQ(form->ComponentCount(), 1);  // the failed field left its owner again
  SetWindowTimerLimit(-1);
  nio->SetReadOnly(true);
  SetWindowTimerLimit(ActiveWindowTimerCount());
  try {
    // Leaving read-only asks for a timer, so it fails under the cap, and this message names the
    // field.
    nio->SetReadOnly(false);
    FAIL() << "no exception";
  } catch (const EQYRNumIO2Error& e) {
    EXPECT_STREQ(e.what(), "Component \"nio\": no timer available");
  }
}

TEST_F(NioFixture, ValuesTextsAndIntegerReads) {
  nio->SetInputFormat(TInFormat::itDynamic);
  nio->SetValue(2.6);
  // The dynamic format shows 2.6 rounded to the whole number 3.
  EXPECT_EQ(nio->Text(), "3");
  nio->SetInputFormat(TInFormat::itExp);
  nio->SetValue(3e9);
  EXPECT_DOUBLE_EQ(nio->Value(), 3e9);
  try {
    (void)nio->IntegerValue();
    FAIL() << "no exception";
  } catch (const EQYRNumIO2Error& e) {
    EXPECT_STREQ(e.what(), "Component \"nio\": integer overflow");
  }
  nio->SetInputFormat(TInFormat::itFloat);
  nio->SetValue(1e300);
  EXPECT_THROW((void)nio->IntegerValue(), EQYRNumIO2Error);
  nio->SetValue(2147483647.4);
  // 2147483647.4 rounds to the largest 32-bit value, so no overflow is raised.
  EXPECT_EQ(nio->IntegerValue(), 2147483647);
  nio->SetValue(-2147483648.0);
  EXPECT_EQ(nio->IntegerValue(), -2147483647 - 1);

  // Every 32-bit integer comes back from its text in the radix formats.
  for (TInFormat f : {TInFormat::itHex, TInFormat::itOct, TInFormat::itBin, TInFormat::itInt}) {
    nio->SetInputFormat(f);
    for (double v : {0.0, 1.0, -1.0, 12345.0, 2147483647.0, -2147483648.0}) {
      nio->SetValue(v);
      // A round trip through the text gives each value back, including both 32-bit limits.
      EXPECT_EQ(nio->Value(), v) << static_cast<int>(f) << " " << nio->Text();
    }
  }
  nio->SetInputFormat(TInFormat::itHex);
  nio->SetValue(4294967296.0 + 5);  // the low 32 bits
  // Only the low 32 bits are written in hex, so 2^32 + 5 shows as 5 padded to eight digits.
  EXPECT_EQ(nio->Text(), "00000005");
  nio->SetInputFormat(TInFormat::itOct);
  nio->SetValue(-1);
  // -1 as 32 set bits in octal takes eleven digits.
  EXPECT_EQ(nio->Text(), "37777777777");
  // NaN and values beyond 64 bits keep the text of the integer formats.
  for (TInFormat f : {TInFormat::itInt, TInFormat::itHex, TInFormat::itBin, TInFormat::itDynamic}) {
    nio->SetInputFormat(f);
    nio->SetValue(7);
    const std::string before = nio->Text();
    nio->SetValue(std::numeric_limits<double>::quiet_NaN());
    nio->SetValue(1e300);
    nio->SetValue(-1e19);
    // NaN, 1e300 and -1e19 are each refused by these formats, so the text of 7 remains.
    EXPECT_EQ(nio->Text(), before) << static_cast<int>(f);
  }
  nio->SetInputFormat(TInFormat::itFloat);
  nio->SetValue(7);
  nio->SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(nio->Text(), "7.00");
  nio->SetInputFormat(TInFormat::itInt);
  nio->SetText("99999999999");
  // Integer text beyond the 32-bit range reads as the nearest limit.
  EXPECT_EQ(nio->Value(), 2147483647);
  nio->SetText("-99999999999");
  EXPECT_EQ(nio->Value(), -2147483648.0);

  // Text: valid or empty texts only.
  nio->SetInputFormat(TInFormat::itFloat);
  nio->SetText("1.5");
  nio->SetText("abc");
  // Invalid text is refused, and the previous text stays.
  EXPECT_EQ(nio->Text(), "1.5");
  nio->SetText("");
  EXPECT_EQ(nio->Text(), "");
  // Switching the separator converts the text; dsBoth leaves it.
  nio->SetDecPlaceSep(TDecPSep::dsDot);
  nio->SetText("1.5");
  nio->SetDecPlaceSep(TDecPSep::dsComma);
  // Changing from dsDot to dsComma rewrites the separator in the text.
  EXPECT_EQ(nio->Text(), "1,5");
  nio->SetDecPlaceSep(TDecPSep::dsBoth);
  EXPECT_EQ(nio->Text(), "1,5");
  EXPECT_DOUBLE_EQ(nio->Value(), 1.5);
  // Decimals rewrite the value.
  nio->SetFixPointDecPlaces(4);
  // Setting the number of decimals rewrites the current value with four places.
  EXPECT_EQ(nio->Text(), "1.5000");
  nio->SetFixPointDecPlaces(40);
  // Requests above 15 decimals are cut down to 15.
  EXPECT_EQ(nio->FixPointDecPlaces(), 15);
}

TEST_F(NioFixture, SettersClampAndAssignCopies) {
  nio->SetButWidth(2);
  // Button width is held between 8 and 50.
  EXPECT_EQ(nio->ButWidth(), 8);
  nio->SetButWidth(80);
  EXPECT_EQ(nio->ButWidth(), 50);
  nio->SetButHeight(100);
  // Button height is held between 18 and the field height of 28.
  EXPECT_EQ(nio->ButHeight(), 28);
  nio->SetButHeight(3);
  EXPECT_EQ(nio->ButHeight(), 18);
  nio->SetButSpace(-1);
  EXPECT_EQ(nio->ButSpace(), 0);
  nio->SetGaugeHeight(50);
  // The gauge height is limited to what is left of 28 after the 3 and the 18.
  EXPECT_EQ(nio->GaugeHeight(), 28 - 3 - 18);
  nio->SetGaugeWidth(1000);
  EXPECT_EQ(nio->GaugeWidth(), 160 - 35);
  nio->SetGaugeLeftMargin(1000);
  // The margin is limited so that margin plus the 125-pixel gauge width stays within 160.
  EXPECT_EQ(nio->GaugeLeftMargin(), 160 - 125);
  nio->SetHeight(5);
  EXPECT_EQ(nio->Height(), 18);
  // A field height below 18 is raised to 18, and the button height stays within it.
  EXPECT_EQ(nio->ButHeight(), 18);
  nio->SetLeftSpace(-3);
  EXPECT_EQ(nio->LeftSpace(), 35);
  nio->SetLeftSpace(500);
  EXPECT_EQ(nio->LeftSpace(), 160);
  nio->SetRangeLow(2000);
  // Setting the lower bound above the upper one moves the upper bound to match; the next step
  // checks the opposite direction.
  EXPECT_EQ(nio->RangeHigh(), 2000);
  nio->SetRangeHigh(-1);
  EXPECT_EQ(nio->RangeLow(), -1);

  auto* copy = new TNumIO2(form);
  nio->SetInputFormat(TInFormat::itHex);
  nio->SetText("FF");
  nio->SetLeftText("x =");
  nio->SetButVisible(true);
  copy->Assign(nio);
  EXPECT_EQ(copy->InputFormat(), TInFormat::itHex);
  EXPECT_EQ(copy->Text(), "FF");
  EXPECT_EQ(copy->LeftText(), "x =");
  EXPECT_EQ(copy->RangeLow(), -1);
  // Assign copies format, text, left text and range, but leaves the button visibility as it was.
  EXPECT_FALSE(copy->ButVisible());  // the buttons are not copied
}

TEST_F(NioFixture, MouseSelectsCharacters) {
  nio->SetText("1234");
  const int y = 10;
  // Pressing one pixel right of the boundary before character 1 puts the caret at 1.
  QTest::mousePress(nio->Widget(), Qt::LeftButton, {}, QPoint(CaretX(1) + 1, y));
  EXPECT_EQ(nio->CaretPos(), 1);
  QTest::mouseMove(nio->Widget(), QPoint(CaretX(3), y));
  // The drag reaches SelEnd through the event loop, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return nio->SelEnd() == 3; }, 2000));
  QTest::mouseRelease(nio->Widget(), Qt::LeftButton, {}, QPoint(CaretX(3), y));
  EXPECT_EQ(nio->SelBegin(), 1);
  Type("9");
  // The typed 9 replaces the selected "23".
  EXPECT_EQ(nio->Text(), "194");
  // Area codes: left text, text box, right of it.
  QTest::mouseMove(nio->Widget(), QPoint(10, y));
  // MouseAreaCode reports 0 over the left text and 2 to the right of the box; each is awaited
  // because it updates on mouse moves.
  ASSERT_TRUE(QTest::qWaitFor([&] { return nio->MouseAreaCode() == 0; }, 2000));
  QTest::mouseMove(nio->Widget(), QPoint(150, y));
  ASSERT_TRUE(QTest::qWaitFor([&] { return nio->MouseAreaCode() == 2; }, 2000));
}

TEST_F(NioFixture, CaretBlinksWhileFocusedAndTabMovesOn) {
  ASSERT_TRUE(nio->Focused());
  EXPECT_TRUE(nio->CaretVisible());
  // The caret goes off and then on again within a few seconds, so it is blinking rather than
  // fixed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !nio->CaretVisible(); }, 3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return nio->CaretVisible(); }, 3000));
  auto* other = new TNumIO2(form);
  other->SetParent(form);
  other->SetTop(60);
  other->SetTabStop(true);
  QTest::keyClick(nio->Widget(), Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->Focused(); }, 2000));
  // Without the focus the next tick stops the caret.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !nio->CaretVisible(); }, 3000));
  QTest::qWait(600);
  EXPECT_FALSE(nio->CaretVisible());
}

TEST_F(NioFixture, ASelectionOfTheWholeTextCanBeDeletedOrTypedOver) {
  struct Case {
    TInFormat format;
    const char* afterFour;  // "4" typed into the emptied field
    const char* afterFive;  // "5" typed over the whole text
  } cases[] = {
      {TInFormat::itFloat, "4", "5"},
      {TInFormat::itInt, "4", "5"},
      {TInFormat::itDynamic, "4", "5"},
      {TInFormat::itFixPoint, "4.00", "5.00"},  // the decimals come with the first digit
  };
  for (const auto& c : cases) {
    nio->SetInputFormat(c.format);
    nio->SetDecPlaceSep(TDecPSep::dsDot);
    nio->SetValue(8);
    changes = 0;
    nio->SetSelBegin(0);
    nio->SetSelEnd(static_cast<int32_t>(nio->Text().size()));
    Type(">");
    // Delete on a selection of the whole text leaves the field empty with value 0 and exactly one
    // OnChange.
    EXPECT_EQ(nio->Text(), "") << static_cast<int>(c.format);
    EXPECT_EQ(nio->Value(), 0);
    EXPECT_EQ(changes, 1);
    Type("4");
    EXPECT_EQ(nio->Text(), c.afterFour) << static_cast<int>(c.format);
    // In fixed point the decimals come with the first digit, but the caret stays right after that
    // digit.
    EXPECT_EQ(nio->CaretPos(), 1);
    nio->SetValue(8);
    nio->SetSelBegin(0);
    nio->SetSelEnd(static_cast<int32_t>(nio->Text().size()));
    Type("5");
    EXPECT_EQ(nio->Text(), c.afterFive) << static_cast<int>(c.format);
    EXPECT_EQ(nio->Value(), 5);
  }
  // An emptied fixed-point field takes a sign and then digits.
  nio->SetSelBegin(0);
  nio->SetSelEnd(static_cast<int32_t>(nio->Text().size()));
  Type(">-7");
  EXPECT_EQ(nio->Text(), "-7.00");
}

TEST(NumIO2Focus, TabAndShiftTabReachAndLeaveTheFieldInAQtWindow) {
  QWidget win;
  auto* lay = new QVBoxLayout(&win);
  auto* before = new QLineEdit;
  lay->addWidget(before);
  // Built without an owner and placed in a plain Qt layout, so the test deletes the field itself
  // at the end.
  auto* nio = new TNumIO2(nullptr);
  lay->addWidget(nio->Widget());
  auto* after = new QLineEdit;
  lay->addWidget(after);
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  win.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);  // the field was passed by
  EXPECT_TRUE(nio->Focused());
  QTest::keyClick(nio->Widget(), Qt::Key_Tab);  // and held the focus once it had it
  EXPECT_TRUE(after->hasFocus());
  // Shift with Backtab goes back from the line edit after the field to the field.
  QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(nio->Focused());
  QTest::keyClick(nio->Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(before->hasFocus());
  // Backtab as a test tool may send it, without Shift.
  nio->SetFocus();
  QTest::keyClick(nio->Widget(), Qt::Key_Backtab);
  EXPECT_TRUE(before->hasFocus());
  delete nio;
}

TEST_F(NioFixture, ShiftTabGoesBackAlongTheFormsTabOrder) {
  auto* first = new TEdit(form);
  first->SetParent(form);
  // Tab order 0 puts this edit before the fixture's field, and the edit created next comes after
  // it.
  first->SetTabOrder(0);
  auto* last = new TEdit(form);
  last->SetParent(form);
  last->SetTop(60);
  form->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  nio->SetFocus();
  ASSERT_TRUE(nio->Focused());
  // Shift+Tab from the field lands on the edit at tab order 0.
  QTest::keyClick(nio->Widget(), Qt::Key_Backtab, Qt::ShiftModifier);  // went forward
  EXPECT_TRUE(first->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(nio->Focused());
  QTest::keyClick(nio->Widget(), Qt::Key_Tab);
  EXPECT_TRUE(last->Focused());
}

TEST_F(NioFixture, TheFocusShowsAsADottedFrameInTheTextBox) {
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetTop(60);
  form->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  nio->SetFocus();
  ASSERT_TRUE(nio->Focused());
  // The frame lies inside the box's 3-D edge, on the white box fill.
  const int x0 = 35 + 2, y0 = 2, x1 = 35 + 80 - 1, y1 = 28 - 4;
  EXPECT_EQ(nio->FocusFrame(), Rect(x0, y0, x1 + 1, y1 + 1));
  auto screen = [&](int x, int y) { return FromQRgb(nio->Widget()->grab().toImage().pixel(x, y)); };
  EXPECT_EQ(At(x0, y0), clWhite);  // the control's own picture has no frame
  // The grab shows the frame that the backing image lacks. The frame is dotted, so x0 + 1 on the
  // top edge is white.
  for (TPoint p : {TPoint(x0, y0), TPoint(x0 + 4, y1), TPoint(x0, y0 + 4)}) EXPECT_EQ(screen(p.X, p.Y), clBlack);
  EXPECT_EQ(screen(x0 + 1, y0), clWhite);
  other->SetFocus();
  ASSERT_TRUE(other->Focused());
  // Once the focus moves to the other edit, the frame is no longer drawn.
  EXPECT_EQ(screen(x0, y0), clWhite);
}

TEST_F(NioFixture, TheMinimumSizeKeepsTheBoxButtonsAndRightText) {
  nio->SetButVis(true);
  nio->SetRightText("volts");
  TBitmap probe(1, 1);
  probe.Canvas()->Font()->Assign(nio->Font());
  const QSize m = nio->Widget()->minimumSizeHint();
  // The minimum width must fit the box start, the box, the gap, the button and the right text.
  EXPECT_GE(m.width(), 35 + 80 + 3 + 18 + probe.Canvas()->TextWidth("volts"));
  EXPECT_GE(m.height(), probe.Canvas()->TextHeight("E0"));
  EXPECT_GE(m.height(), nio->ButHeight());  // both buttons stay whole
  nio->SetRightText("");  // the default field fits its default size
  nio->SetButVis(false);
  // With the right text and buttons removed, the minimum size fits within the field's current
  // size.
  EXPECT_LE(nio->Widget()->minimumSizeHint().width(), nio->Width());
  EXPECT_LE(nio->Widget()->minimumSizeHint().height(), nio->Height());
}
