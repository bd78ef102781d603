#include <functional>
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "gui/QYR_RasterLab.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

// Exposes the timer tick so that tests scroll step by step.
class TTickLab : public TRasterLab {
 public:
  using TRasterLab::TRasterLab;
  void Tick() { TimerFired(1); }
};

struct RasterFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 500, 200);
    lab = new TTickLab(form);
    lab->SetName("lab");
    lab->SetParent(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override {
    delete form;
    SetWindowTimerLimit(-1);
  }
  TColor At(int x, int y) {
    lab->Repaint();
    return FromQRgb(lab->BackingImage().pixel(x, y));
  }
  TForm* form = nullptr;
  TTickLab* lab = nullptr;
};

// Whether dot (col, row) of a character drawn at (x, y) is lit: all of its 3 x 3 pixels
// green, or all of them not green.
bool DotLit(RasterFixture& f, int x, int y, int col, int row, bool& uniform) {
  int green = 0;
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx) green += f.At(x + 4 * col + dx, y + 4 * row + dy) == TColor(0x00FF00);
  uniform = green == 0 || green == 9;
  return green == 9;
}

}  // namespace

TEST(RasterFont, BuiltInEntriesAgreeWithTheirDots) {
  const TRDCharMatrix m = CreateBitFont(nullptr);
  EXPECT_EQ(m.FontWidth, 7);
  EXPECT_EQ(m.FontHeight, 12);
  const uint32_t A[12] = {0, 8, 8, 20, 20, 34, 62, 34, 34, 119, 0, 0};
  const uint32_t g[12] = {0, 0, 0, 0, 126, 33, 33, 33, 62, 32, 32, 30};
  for (int r = 0; r < 12; ++r) {
    EXPECT_EQ(m.BitData['A'][r], A[r]) << r;
    EXPECT_EQ(m.BitData['g'][r], g[r]) << r;
  }
  EXPECT_EQ(m.LeftMostBit['A'], 0);
  EXPECT_EQ(m.RightMostBit['A'], 6);
  EXPECT_EQ(m.LeftMostBit[' '], 0);
  EXPECT_EQ(m.RightMostBit[' '], 6);
  for (int code : {'.', '|'}) {
    EXPECT_EQ(m.LeftMostBit[code], 3) << code;
    EXPECT_EQ(m.RightMostBit[code], 3) << code;
  }
  int capitalsOutsideRows = 0;
  for (int code = 0; code < 256; ++code) {
    uint32_t used = 0;
    for (int r = 0; r < 32; ++r) used |= m.BitData[code][r];
    for (int r = 12; r < 32; ++r) EXPECT_EQ(m.BitData[code][r], 0u);
    EXPECT_EQ(used >> 7, 0u) << code;
    if (code == ' ') continue;
    if (used == 0) {
      // No dots: the space's columns of a built font, never a backwards range.
      EXPECT_EQ(m.LeftMostBit[code], 0) << code;
      EXPECT_EQ(m.RightMostBit[code], 3) << code;
      EXPECT_TRUE(code < 32 || code == 127 || code == 129 || code == 141 || code == 143 || code == 144 ||
                  code == 157 || code == 160)
          << code;
    } else {
      EXPECT_TRUE(used >> m.LeftMostBit[code] & 1u) << code;
      EXPECT_TRUE(used >> m.RightMostBit[code] & 1u) << code;
      EXPECT_EQ(used & ((1u << m.LeftMostBit[code]) - 1), 0u) << code;
      EXPECT_EQ(used >> (m.RightMostBit[code] + 1), 0u) << code;
    }
    // Capitals and digits stand on rows 1..9.
    if ((code >= 'B' && code <= 'Z') || (code >= '0' && code <= '9'))
      capitalsOutsideRows += m.BitData[code][0] != 0 || m.BitData[code][10] != 0 || m.BitData[code][11] != 0;
  }
  EXPECT_LE(capitalsOutsideRows, 2);  // Q's tail and J may reach below
}

TEST(RasterFont, PlatformFontGivesForwardColumnsForCodesWithoutDots) {
  TFont font;
  font.SetName("DejaVu Sans Mono");
  font.SetSize(10);
  const TRDCharMatrix m = CreateBitFont(&font);
  EXPECT_GT(m.FontWidth, 3);
  EXPECT_GT(m.FontHeight, 5);
  EXPECT_LE(m.FontWidth, 32);
  int empty = 0;
  for (int code = 0; code < 256; ++code) {
    EXPECT_LE(m.LeftMostBit[code], m.RightMostBit[code]) << code;
    bool any = false;
    for (uint32_t row : m.BitData[code]) any = any || row != 0;
    if (!any) {
      // The space and every other code without dots take the space's columns.
      ++empty;
      EXPECT_EQ(m.LeftMostBit[code], 0) << code;
      EXPECT_EQ(m.RightMostBit[code], m.FontWidth / 2) << code;
    }
  }
  EXPECT_GE(empty, 33);  // codes 0..31 and the space at least
  EXPECT_NE(m.BitData['M'][m.FontHeight / 2], 0u);
}

TEST_F(RasterFixture, DefaultsAndTheRowsOfA) {
  EXPECT_EQ(lab->Width(), 400);
  EXPECT_EQ(lab->Height(), 68);
  EXPECT_EQ(lab->Text(), "Text");
  EXPECT_EQ(lab->Font()->Name(), "default");
  lab->SetText("A");
  bool uniform = true;
  // Row 6 is the crossbar: columns 1..5 lit at (PosX + 4c, PosY + 24).
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(DotLit(*this, 1, 1, c, 6, uniform), c >= 1 && c <= 5) << c;
    EXPECT_TRUE(uniform);
  }
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(At(1 + 4 * c, 1 + 24), TColor(0x00FF00));
  // Row 9 holds the serifs: 119 = columns 0, 1, 2, 4, 5, 6.  (Column 0 at PosX 1 lies
  // under the frame's inner line, so the text moves right by one dot.)
  lab->SetPosX(5);
  for (int c = 0; c < 7; ++c) EXPECT_EQ(DotLit(*this, 5, 1, c, 9, uniform), c != 3) << c;
  // Between the dots lies the background raster, an unlit dot is ColorDotOff.
  EXPECT_EQ(At(1 + 3, 1 + 24), TColor(0x000000));
  EXPECT_EQ(At(1 + 4 * 3, 2), TColor(0x404040));
}

TEST_F(RasterFixture, TextIsUtf8AndDrawnThroughWindows1252) {
  lab->SetText("\xC3\x84");  // A with diaeresis, code 196
  lab->SetPosX(5);
  lab->SetPosY(5);
  const TRDCharMatrix& m = lab->CharMatrix();
  const int l = m.LeftMostBit[196];
  bool uniform = true;
  for (int r = 0; r < 12; ++r)
    for (int c = l; c <= m.RightMostBit[196]; ++c)
      EXPECT_EQ(DotLit(*this, 5, 5, c - l, r, uniform), (m.BitData[196][r] >> c & 1u) != 0) << r << "," << c;
  EXPECT_EQ(lab->CalcTextBitLength("\xC3\x84"), (m.RightMostBit[196] - l + 2) * 4);
}

TEST_F(RasterFixture, ProportionalTextIsNarrowerAndBlocksSeparateCharacters) {
  EXPECT_LT(lab->CalcTextBitLength("Iil"), (7 + 1) * 4 * 3);
  lab->SetProportional(false);
  EXPECT_EQ(lab->CalcTextBitLength("Iil"), (7 + 1) * 4 * 3);
  // Block mode: the dot column before the first character and after each is background.
  lab->SetProportional(true);
  lab->SetText("88");
  const TRDCharMatrix& m = lab->CharMatrix();
  // The dot column right of the first "8" (an unlit dot at row 5, y = 1 + 20 .. 23).
  const int gap = 1 + (m.RightMostBit['8'] - m.LeftMostBit['8'] + 1) * 4 + 1;
  lab->SetCharBlockMode(TRDBlockMode::rdbmOn);
  EXPECT_EQ(At(gap, 22), TColor(0x000000));  // blanked between the characters
  EXPECT_EQ(At(gap + 4, 22) == TColor(0x00FF00) || At(gap + 4, 22) == TColor(0x404040), true);
  lab->SetCharBlockMode(TRDBlockMode::rdbmRaster);
  EXPECT_EQ(At(gap, 22), TColor(0x404040));
  lab->SetCharBlockMode(TRDBlockMode::rdbmOff);
  EXPECT_EQ(At(gap, 22), TColor(0x000000));
  EXPECT_EQ(At(1 + 4 * 3, 2), TColor(0x000000));
}

TEST_F(RasterFixture, SettersHoldTheirRangesAndAutoSizes) {
  // Each case sets a value through its setter and reads back what the control keeps.
  TRasterLab* l = lab;
  struct Case {
    std::function<void(int32_t)> set;
    std::function<int32_t()> get;
    int32_t in, out;
  };
  const auto dotSize = [l](int32_t v) { l->SetDotSize(v); };
  const auto getDotSize = [l] { return l->DotSize(); };
  const auto dotSpacing = [l](int32_t v) { l->SetDotSpacing(v); };
  const auto getDotSpacing = [l] { return l->DotSpacing(); };
  const auto scrollIv = [l](int32_t v) { l->SetScrollIv(v); };
  const auto getScrollIv = [l] { return l->ScrollInterval(); };
  const auto scrollInc = [l](int32_t v) { l->SetScrollInc(v); };
  const auto getScrollInc = [l] { return l->ScrollIncrement(); };
  const Case cases[] = {
      {dotSize, getDotSize, 0, 1},         {dotSize, getDotSize, 40, 32},      {dotSpacing, getDotSpacing, 5, 3},
      {dotSpacing, getDotSpacing, -1, 0},  {scrollIv, getScrollIv, 5, 10},     {scrollInc, getScrollInc, 0, 1},
      {scrollInc, getScrollInc, -4, 4},
  };
  for (const auto& c : cases) {
    c.set(c.in);
    EXPECT_EQ(c.get(), c.out) << c.in;
  }
  lab->SetDotSize(3);
  lab->SetDotSpacing(1);
  lab->SetFrameStyle(TFrameStyle::fsEmbossed);
  lab->SetAutoHeight(true);
  EXPECT_EQ(lab->Height(), 2 + 4 * 12);
  lab->SetFrameStyle(TFrameStyle::fsNone);
  lab->SetDotSize(4);
  EXPECT_EQ(lab->Height(), 0 + 5 * 12);
  lab->SetText("AB");
  lab->SetAutoCenter(true);
  EXPECT_EQ(lab->PosX(), (400 - lab->CalcTextBitLength("AB")) / 2 + 0 + 1);
  lab->SetAutoCenter(false);
  EXPECT_EQ(lab->PosX(), 1);
}

TEST_F(RasterFixture, ScrollingMovesByTheIncrementAndRestartsFromTheOppositeEdge) {
  int restarts = 0, ticks = 0;
  lab->OnScrollLoopRestart = [&](TObject*) { ++restarts; };
  lab->SetOnScrollTimer([&](TObject*) { ++ticks; });
  lab->SetScrollIncrement(7);
  lab->SetScrollMode(TRDScrollMode::rdsmRight);
  lab->Repaint();
  const int len = lab->TextBitLength();
  ASSERT_GT(len, 0);
  int expect = 0;
  while (expect + 7 <= 400) {
    lab->Tick();
    expect += 7;
    ASSERT_EQ(lab->ScrollPosX(), expect);
  }
  EXPECT_EQ(restarts, 0);
  lab->Tick();  // passes the width
  EXPECT_EQ(lab->ScrollPosX(), -len);
  EXPECT_EQ(restarts, 1);
  // The dots moved with the offset: the first lit dot of "T" (row 1) sits at PosX + offset.
  lab->Tick();
  EXPECT_EQ(lab->ScrollPosX(), -len + 7);

  struct Case { TRDScrollMode mode; int dx, dy; } cases[] = {
      {TRDScrollMode::rdsmLeft, -7, 0}, {TRDScrollMode::rdsmDown, 0, 7}, {TRDScrollMode::rdsmUp, 0, -7}};
  for (const auto& c : cases) {
    lab->SetScrollMode(TRDScrollMode::rdsmOff);
    EXPECT_EQ(lab->ScrollPosX(), 0);
    EXPECT_EQ(lab->ScrollPosY(), 0);
    lab->SetScrollMode(c.mode);
    restarts = 0;
    lab->Tick();
    EXPECT_EQ(lab->ScrollPosX(), c.dx);
    EXPECT_EQ(lab->ScrollPosY(), c.dy);
    for (int i = 0; i < 200 && restarts == 0; ++i) lab->Tick();
    EXPECT_EQ(restarts, 1) << static_cast<int>(c.mode);
    const int textH = 12 * 4;
    if (c.dx < 0) {
      EXPECT_EQ(lab->ScrollPosX(), 400);
    } else if (c.dy > 0) {
      EXPECT_EQ(lab->ScrollPosY(), -textH);
    } else {
      EXPECT_EQ(lab->ScrollPosY(), 68);
    }
  }
  EXPECT_GT(ticks, 50);
  // Without the loop the text keeps going.
  lab->SetScrollMode(TRDScrollMode::rdsmOff);
  lab->SetScrollLoop(false);
  lab->SetScrollMode(TRDScrollMode::rdsmRight);
  restarts = 0;
  for (int i = 0; i < 100; ++i) lab->Tick();
  EXPECT_EQ(lab->ScrollPosX(), 700);
  EXPECT_EQ(restarts, 0);
}

TEST_F(RasterFixture, ScrollTimerRunsAndARefusedTimerIsReported) {
  int ticks = 0;
  lab->SetOnScrollTimer([&](TObject*) { ++ticks; });
  lab->SetScrollInterval(10);
  lab->SetScrollMode(TRDScrollMode::rdsmRight);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
  EXPECT_GE(ticks, 2);
  EXPECT_GT(lab->ScrollPosX(), 0);
  lab->SetScrollMode(TRDScrollMode::rdsmOff);
  SetWindowTimerLimit(0);
  try {
    lab->SetScrollMode(TRDScrollMode::rdsmLeft);
    FAIL() << "no exception";
  } catch (const EQYRRasterLabError& e) {
    EXPECT_EQ(e.Message(), "Component \"lab\": no timer available");
  }
}

TEST_F(RasterFixture, PlatformFontDrawsThroughTheSameMatrix) {
  lab->Font()->SetName("DejaVu Sans Mono");
  lab->Font()->SetSize(9);
  const TRDCharMatrix& m = lab->CharMatrix();
  EXPECT_NE(m.FontHeight, 12);
  EXPECT_EQ(m.BitData['l'], CreateBitFont(lab->Font()).BitData['l']);
  lab->SetText("l");
  lab->SetPosX(5);
  lab->SetPosY(5);
  // The lit dots of the drawn "l" are exactly those of its matrix.
  const int l = m.LeftMostBit['l'];
  bool uniform = true;
  int lit = 0;
  for (int r = 0; r < m.FontHeight; ++r)
    for (int c = l; c <= m.RightMostBit['l']; ++c) {
      const bool want = (m.BitData['l'][r] >> c & 1u) != 0;
      lit += want;
      EXPECT_EQ(DotLit(*this, 5, 5, c - l, r, uniform), want);
    }
  EXPECT_GT(lit, 3);
  lab->Font()->SetName("Default");
  EXPECT_EQ(lab->CharMatrix().FontWidth, 7);
}
