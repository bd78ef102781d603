#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "gui/QYR_Thumbnails.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

// Defaults: cell = 120 + 2 + 2 * 7 = 136, a slide is 134 pixels square.
constexpr int kCell = 136, kSide = 134;

struct ThumbFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 500, 450);
    th = new TThumbnails(form);
    th->SetParent(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  TColor At(int x, int y) { return FromQRgb(th->BackingImage().pixel(x, y)); }
  // The top-left corner of the slide in column c, row r (1-based) with no scrolling.
  static QPoint Slide(int c, int r) { return QPoint((c - 1) * kCell + 10, (r - 1) * kCell + 2 + 10); }
  void Click(QPoint p) { QTest::mouseClick(th->Widget(), Qt::LeftButton, Qt::NoModifier, p); }
  TForm* form = nullptr;
  TThumbnails* th = nullptr;
};

}  // namespace

TEST_F(ThumbFixture, DefaultsShowOneSlidePerRowAndRequestOnlyVisibleSlides) {
  std::vector<int> requested;
  int first = 0, last = 0;
  th->OnImageRequest = [&](TObject*, int32_t id, TImageRequestProcessing&, int32_t&, TBitmap*&) {
    requested.push_back(id);
  };
  th->OnFirstImageRequest = [&](TObject*) { ++first; };
  th->OnLastImageRequest = [&](TObject*) { ++last; };
  th->Repaint();
  EXPECT_EQ(th->NumSlidesHoriz(), 1);  // (260 + 2 - 20) div 136
  EXPECT_EQ(th->NumSlidesVert(), 400 / kCell + 1);
  EXPECT_EQ(requested, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  // An empty slide: cover colour, white box with the number.
  const QPoint s = Slide(1, 1);
  EXPECT_EQ(At(s.x() + 3, s.y() + 3), TColor(0xC0C0C0));
  EXPECT_EQ(At(s.x() + 7 + 1, s.y() + 7 + 21), clWhite);
  EXPECT_EQ(At(s.x() + 7, s.y() + 7 + 20), clBlack);
  // The strips along the top and the bottom stay background.
  EXPECT_EQ(At(100, 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(At(100, 400 - 5), ColorToRGB(clBtnFace));
  // Wider: more slides per row and every one of them on screen is asked for.
  th->SetBounds(0, 0, 430, 300);
  requested.clear();
  th->Repaint();
  EXPECT_EQ(th->NumSlidesHoriz(), 3);
  EXPECT_EQ(requested.size(), 9u);
  // 560 high: the fifth row would start at y = 4 * 136 + 12 = 556, inside the bottom strip.
  th->SetBounds(0, 0, 700, 560);
  requested.clear();
  th->Repaint();
  EXPECT_EQ(th->NumSlidesVert(), 5);
  EXPECT_EQ(requested.size(), 4u * 5u);
  // Scrolled by half a row, the top row still shows and five rows are asked for.
  th->SetFirstThumbIdx(1.5);
  requested.clear();
  th->Repaint();
  EXPECT_EQ(requested.size(), 5u * 5u);
  EXPECT_EQ(requested.front(), 1);
}

TEST_F(ThumbFixture, ScrollPositionIsNormalisedWithoutDrift) {
  th->SetBounds(0, 0, 300, 400);
  th->Repaint();
  ASSERT_EQ(th->NumSlidesHoriz(), 2);
  th->SetFirstThumbIdx(6);
  EXPECT_DOUBLE_EQ(th->FirstThumbIdx(), 5.5);
  // Writing back what was read moves nothing, however often.
  for (int i = 0; i < 3; ++i) th->SetFirstThumbIdx(th->FirstThumbIdx());
  EXPECT_DOUBLE_EQ(th->FirstThumbIdx(), 5.5);
  th->SetFirstThumbIdx(5.25);
  EXPECT_DOUBLE_EQ(th->FirstThumbIdx(), 5.25);
  th->SetFirstThumbIdx(1000);
  EXPECT_DOUBLE_EQ(th->FirstThumbIdx(), 99.5);  // held to Max (100): row 99, half scrolled
  th->SetFirstThumbIdx(6);
  // A new row length keeps the slide the position stands for: 5.5 of 2 per row is slide
  // 6, which with 3 per row lies in the row from 4, two thirds in.
  th->SetBounds(0, 0, 430, 400);
  th->Repaint();
  ASSERT_EQ(th->NumSlidesHoriz(), 3);
  EXPECT_DOUBLE_EQ(th->FirstThumbIdx(), 4.0 + 2.0 / 3.0);
  th->Repaint();
  EXPECT_DOUBLE_EQ(th->FirstThumbIdx(), 4.0 + 2.0 / 3.0);
  // Assign copies the value itself.
  auto* copy = new TThumbnails(form);
  copy->Assign(th);
  EXPECT_DOUBLE_EQ(copy->FirstThumbIdx(), th->FirstThumbIdx());
  EXPECT_EQ(copy->NumSlidesHoriz(), 3);
}

TEST_F(ThumbFixture, SlideIndexOfPoints) {
  th->SetBounds(0, 0, 300, 400);
  th->Repaint();
  struct Case { double first; int x, y, slide; } cases[] = {
      {1.0, 50, 50, 1},
      {1.0, Slide(2, 1).x() + 5, 50, 2},
      {1.0, Slide(1, 1).x() + kSide + 1, 50, 0},  // between columns
      {1.0, 50, Slide(1, 2).y() - 1, 0},          // between rows
      {1.0, 50, Slide(1, 2).y(), 3},
      {1.0, 50, 5, 0},                            // top strip
      {1.0, 5, 50, 0},                            // left of the first column
      {1.0, 295, 50, 0},                          // right edge
      {5.5, 50, 20, 5},                           // half a row scrolled out: row from slide 5
      {5.5, 50, 12 - 68 + kCell + 1, 7},
      {99.5, 50, 100, 0},                         // slide 101 does not exist
  };
  for (const auto& c : cases) {
    th->SetFirstThumbIdx(c.first);
    EXPECT_EQ(th->CalcSlideIndex(c.x, c.y), c.slide) << c.first << " " << c.x << "," << c.y;
  }
  int x = 0, y = 0;
  th->SetFirstThumbIdx(5.5);
  th->CalcSlidePos(8, x, y);
  EXPECT_EQ(x, kCell + 10);
  EXPECT_EQ(y, kCell + 2 - 68 + 10);
}

TEST_F(ThumbFixture, ShowNothingWithAMarkDrawsOnlyTheMark) {
  th->SetColorMark(clRed);
  th->OnImageRequest = [&](TObject*, int32_t id, TImageRequestProcessing& how, int32_t& mark, TBitmap*&) {
    if (id == 1) {
      how = TImageRequestProcessing::irpShowNothing;
      mark = 3;
    }
  };
  th->Repaint();
  const QPoint s = Slide(1, 1);
  const TColor face = ColorToRGB(clBtnFace);
  int marks = 0;
  for (int y = s.y(); y <= s.y() + kSide; ++y)
    for (int x = s.x(); x <= s.x() + kSide; ++x) {
      const TColor p = At(x, y);
      ASSERT_TRUE(p == face || p == clRed) << x << "," << y;
      marks += p == clRed;
    }
  EXPECT_GT(marks, 4);
  // Slide 2 is drawn as usual.
  EXPECT_EQ(At(Slide(1, 2).x() + 3, Slide(1, 2).y() + 3), TColor(0xC0C0C0));
}

TEST_F(ThumbFixture, ImagesFromTheHostOrTheControlBufferAreScaledIntoTheSlide) {
  TBitmap host(200, 100);
  host.Canvas()->Brush()->SetColor(clRed);
  host.Canvas()->FillRect(Rect(0, 0, 200, 100));
  std::vector<std::pair<int, QPoint>> rendered;
  TBitmap* firstBuffer = nullptr;
  th->OnImageRequest = [&](TObject*, int32_t id, TImageRequestProcessing& how, int32_t&, TBitmap*& buf) {
    if (!firstBuffer) firstBuffer = buf;
    // Every request gets the control's own buffer, also after the host handed back its own.
    EXPECT_EQ(buf, firstBuffer);
    how = TImageRequestProcessing::irpShowSlide;
    if (id == 1) buf = &host;  // landscape, from the host
    if (id == 2) {             // portrait, drawn into the control's buffer
      buf->SetSize(50, 100);
      buf->Canvas()->Brush()->SetColor(clBlue);
      buf->Canvas()->FillRect(Rect(0, 0, 50, 100));
    }
  };
  th->OnSlideRendered = [&](TObject*, TCanvas*, int32_t x, int32_t y, int32_t id) { rendered.push_back({id, QPoint(x, y)}); };
  th->Repaint();
  th->Repaint();
  ASSERT_EQ(host.Width(), 200);  // the host's bitmap is read, never freed
  const QPoint s1 = Slide(1, 1), s2 = Slide(1, 2);
  // Landscape 200 x 100 -> 120 x 60, centred vertically.
  EXPECT_EQ(At(s1.x() + 7 + 60, s1.y() + 7 + 60), clRed);
  EXPECT_EQ(At(s1.x() + 7 + 60, s1.y() + 7 + 20), TColor(0xC0C0C0));
  // Portrait 50 x 100 -> 60 x 120, centred horizontally.
  EXPECT_EQ(At(s2.x() + 7 + 60, s2.y() + 7 + 60), clBlue);
  EXPECT_EQ(At(s2.x() + 7 + 20, s2.y() + 7 + 60), TColor(0xC0C0C0));
  ASSERT_GE(rendered.size(), 2u);
  EXPECT_EQ(rendered[0].first, 1);
  EXPECT_EQ(rendered[0].second, s1);
}

TEST_F(ThumbFixture, ClicksSelectSlides) {
  th->SetBounds(0, 0, 300, 400);
  th->Repaint();
  std::vector<int> clicked;
  th->OnImageClick = [&](TObject*, int32_t, int32_t, int32_t id) { clicked.push_back(id); };
  const QPoint in2 = Slide(2, 1) + QPoint(30, 30), in3 = Slide(1, 2) + QPoint(30, 30);
  Click(in2);
  EXPECT_TRUE(th->SelectedSlide(2));
  EXPECT_EQ(th->NumSlidesSelected(), 1);
  EXPECT_EQ(th->LastClickedSlide(), 2);
  EXPECT_EQ(At(Slide(2, 1).x() + 3, Slide(2, 1).y() + 3), clNavy);
  Click(in3);
  EXPECT_EQ(th->FirstSelectedSlide(), 3);
  EXPECT_EQ(th->NumSlidesSelected(), 1);
  Click(QPoint(Slide(2, 1).x() - 1, 50));  // between two slides
  EXPECT_EQ(th->NumSlidesSelected(), 0);
  EXPECT_EQ(th->FirstSelectedSlide(), 0);  // Min - 1
  EXPECT_EQ(clicked, (std::vector<int>{2, 3, 0}));

  th->SetSlideSelectMode(TSlideSelectMode::ssmMultiple);
  Click(in2);
  Click(in3);
  EXPECT_EQ(th->NumSlidesSelected(), 2);
  Click(in2);  // toggles
  EXPECT_FALSE(th->SelectedSlide(2));
  EXPECT_TRUE(th->SelectedSlide(3));
  th->SetSlideSelectMode(TSlideSelectMode::ssmDisabled);
  EXPECT_EQ(th->NumSlidesSelected(), 0);
  Click(in2);
  EXPECT_EQ(th->NumSlidesSelected(), 0);
  EXPECT_EQ(clicked.back(), 2);

  std::vector<int> dbl;
  th->OnImageDblClick = [&](TObject*, int32_t, int32_t, int32_t id) { dbl.push_back(id); };
  QTest::mouseDClick(th->Widget(), Qt::LeftButton, Qt::NoModifier, in3);
  // A double click ends with the button let go; Qt's test click leaves it held.
  QTest::mouseRelease(th->Widget(), Qt::LeftButton, Qt::NoModifier, in3);
  EXPECT_EQ(dbl, (std::vector<int>{3}));
}

TEST_F(ThumbFixture, FocusFrameFollowsTheMouse) {
  th->Repaint();
  int changes = 0;
  th->OnFocusChange = [&](TObject*) { ++changes; };
  const QPoint s = Slide(1, 1);
  QTest::mouseMove(th->Widget(), s + QPoint(40, 40));
  EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 2000));
  EXPECT_EQ(th->FocusedSlide(), 1);
  EXPECT_EQ(At(s.x() + 2, s.y() + 2), clBlue);
  EXPECT_EQ(At(s.x() + 2 * 7 + 120 - 2, s.y() + 40), clBlue);
  th->SetFocusLinewidth(3);
  QTest::mouseMove(th->Widget(), QPoint(5, 200));
  EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 1; }, 2000));
  EXPECT_EQ(th->FocusedSlide(), 0);
  EXPECT_EQ(At(s.x() + 2, s.y() + 2), TColor(0xC0C0C0));
}

TEST_F(ThumbFixture, SettersHoldTheirRanges) {
  th->SetSlideSize(30);
  EXPECT_EQ(th->SlideSize(), 50);
  th->SetSlideSize(1000);
  EXPECT_EQ(th->SlideSize(), 260);
  th->SetSlideDistance(-4);
  EXPECT_EQ(th->SlideDistance(), 0);
  th->SetSlideMargin(500);
  EXPECT_EQ(th->SlideMargin(), 100);
  th->SetFocusLinewidth(11);
  EXPECT_EQ(th->FocusLinewidth(), 10);
  th->SetMax(0);
  EXPECT_EQ(th->Max(), 1);
  th->SetSelectedSlide(1, true);
  EXPECT_EQ(th->NumSlidesSelected(), 1);
  th->SetSelectedSlide(2, true);  // outside Min..Max
  EXPECT_EQ(th->NumSlidesSelected(), 1);
  th->ResetAllSelections();
  EXPECT_EQ(th->NumSlidesSelected(), 0);
}

// Selecting a slide paints that slide again, and nothing else: the host is asked for it
// alone, between the first and the last request, and the picture is the one a whole
// paint gives.  A slide that does not show, or keeps its state, is not painted; with no
// distance between the slides (which then overlap) the whole control is painted.
TEST_F(ThumbFixture, SelectingASlidePaintsThatSlideAsAWholePaintWould) {
  th->SetBounds(0, 0, 430, 300);  // 3 slides a row, 3 rows
  th->SetSlideSelectMode(TSlideSelectMode::ssmMultiple);
  th->SetColorMark(clRed);
  TBitmap picture(40, 30);
  picture.Canvas()->Brush()->SetColor(clGreen);
  picture.Canvas()->FillRect(Rect(0, 0, 40, 30));
  std::vector<int> asked;
  int firsts = 0, lasts = 0;
  th->OnFirstImageRequest = [&](TObject*) { ++firsts; };
  th->OnLastImageRequest = [&](TObject*) { ++lasts; };
  th->OnImageRequest = [&](TObject*, int32_t id, TImageRequestProcessing& how, int32_t& mark, TBitmap*& buf) {
    asked.push_back(id);
    if (id % 3 == 0) how = TImageRequestProcessing::irpShowSlide, buf = &picture;
    if (id == 4) how = TImageRequestProcessing::irpShowNothing, mark = 3;
  };
  // The host marks the selected slides inside them.
  th->OnSlideRendered = [&](TObject*, TCanvas* c, int32_t x, int32_t y, int32_t id) {
    if (!th->SelectedSlide(id)) return;
    c->Brush()->SetColor(clYellow);
    c->FillRect(Rect(x + 2, y + 2, x + 8, y + 8));
  };
  th->SetFirstThumbIdx(1.5);  // half a row scrolled: the top row lies partly under the strip
  th->Repaint();
  struct Case {
    int Slide;
    bool Select;
    int Asked;  // requests the change makes
  } cases[] = {{5, true, 1},  {1, true, 1}, {8, true, 1},  {4, true, 1},  {6, true, 1},
               {12, true, 0}, {5, true, 0}, {5, false, 1}, {1, false, 1}, {100, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Slide) + (c.Select ? " selected" : " not selected"));
    asked.clear();
    firsts = lasts = 0;
    th->SetSelectedSlide(c.Slide, c.Select);
    EXPECT_EQ(th->SelectedSlide(c.Slide), c.Select);
    EXPECT_EQ(asked, c.Asked ? std::vector<int>{c.Slide} : std::vector<int>{});
    EXPECT_EQ(firsts, c.Asked);
    EXPECT_EQ(lasts, c.Asked);
    const QImage after = th->BackingImage().copy();
    th->Repaint();
    EXPECT_TRUE(after == th->BackingImage());
  }
  th->SetSlideDistance(0);
  th->Repaint();
  asked.clear();
  th->SetSelectedSlide(2, true);
  EXPECT_EQ(asked.size(), 9u);
  const QImage after = th->BackingImage().copy();
  th->Repaint();
  EXPECT_TRUE(after == th->BackingImage());
}
