#include <vector>

#include "gui/QYR_marksel.h"
#include "tests/gui/calsel_support.h"

using namespace qyr;
using calsel::FormFixture;
using calsel::Mouse;
using calsel::Pixel;

namespace {

// 8 x 6 cells of 30 x 30 pixels: mark k of the shown ones at (15 + 30 (k mod 8), 15 + 30 (k div 8)).
struct MarkSelTest : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    m = Add<TMarkSel>(10, 10, 244, 184);
    m->OnMarkClick = [this](TObject*, int32_t X, int32_t Y, int32_t Mark) { clicks.push_back({X, Y, Mark}); };
    m->Repaint();
  }
  // A pixel inside the highlighted cell of a mark at (x, y), clear of the mark and the cross.
  TColor HiliteCorner(int x, int y) { return Pixel(m, x - 10, y + 5); }
  struct Hit {
    int x, y, mark;
  };
  TMarkSel* m = nullptr;
  std::vector<Hit> clicks;
};

}  // namespace

TEST_F(MarkSelTest, PropertiesRefuseValuesOutsideTheirRanges) {
  auto* d = new TMarkSel(form);
  EXPECT_EQ(d->Width(), 236);
  EXPECT_EQ(d->Height(), 178);
  EXPECT_EQ(d->Selected(), -1);
  EXPECT_EQ(d->FrameStyle(), TFrameStyle::fsEngraved);
  for (int v : {0, 52, -1}) {
    d->SetNrOfColumns(v);
    d->SetNrOfRows(v);
  }
  EXPECT_EQ(d->NrOfColumns(), 8);
  EXPECT_EQ(d->NrOfRows(), 6);
  d->SetSelected(12);
  for (int v : {52, -2}) d->SetSelected(v);
  EXPECT_EQ(d->Selected(), 12);
  d->SetSelected(-1);
  EXPECT_EQ(d->Selected(), -1);
  d->SetVis(0, false);
  EXPECT_TRUE(d->GetVis(0));
  d->SetVis(7, false);
  EXPECT_FALSE(d->GetVis(7));
  EXPECT_TRUE(d->GetVis(99));  // reads mark 0
}

TEST_F(MarkSelTest, HighlightFollowsTheNearestMarkTiesToTheLowerNumber) {
  EXPECT_EQ(m->MarkCoords(9), TPoint(45, 45));
  struct Case {
    int x, y, mark;
  } cases[] = {{44, 46, 9}, {30, 15, 0}, {31, 15, 1}, {45, 30, 1}, {45, 31, 9}, {230, 170, 47}, {5, 5, 0}};
  for (const auto& c : cases) {
    Mouse(m, QEvent::MouseMove, c.x, c.y, Qt::NoButton);
    EXPECT_EQ(m->HighLighted(), c.mark) << c.x << "," << c.y;
    TPoint p = m->MarkCoords(c.mark);
    EXPECT_EQ(HiliteCorner(p.X, p.Y), clRed) << c.mark;
  }
  // The cell left behind is plain again.
  Mouse(m, QEvent::MouseMove, 45, 45, Qt::NoButton);
  EXPECT_EQ(HiliteCorner(15, 15), ColorToRGB(clBtnFace));
}

TEST_F(MarkSelTest, ReleaseSelectsTheNearestMarkEvenBelowTheControl) {
  calsel::Click(m, 74, 16);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].mark, 2);
  EXPECT_EQ(clicks[0].x, 74);
  EXPECT_EQ(m->Selected(), 2);
  // Mark 48 stands at y = 195, below the 184 pixels; a release at the bottom edge is nearer.
  calsel::Click(m, 15, 183);
  EXPECT_EQ(m->Selected(), 48);
  // The selected cell shows its background once the highlight has moved on.
  m->SetSelected(2);
  Mouse(m, QEvent::MouseMove, 200, 100, Qt::NoButton);
  EXPECT_EQ(Pixel(m, 75 - 15 + 6, 15 - 15 + 6), clWhite);
  EXPECT_EQ(Pixel(m, 75 - 15 + 3, 15 - 15 + 10), clNavy);  // its outline
}

TEST_F(MarkSelTest, HiddenMarksMoveUpAndZeroIsACross) {
  m->HideAllMarks();
  calsel::Click(m, 200, 150);
  EXPECT_EQ(m->Selected(), 0);
  m->SetSelected(-1);
  m->SetVis(5, true);
  EXPECT_EQ(m->MarkCoords(5), TPoint(45, 15));
  m->Repaint();
  // The cross: a diagonal from (4, 4) to (w + 1, h + 1).
  for (int i : {4, 10, 20, 30}) EXPECT_EQ(Pixel(m, i, i), clBlack) << i;
  m->SetEnabled(false);
  m->Repaint();
  EXPECT_EQ(Pixel(m, 10, 10), clGray);
  EXPECT_EQ(Pixel(m, 100, 100), clSilver);
}
