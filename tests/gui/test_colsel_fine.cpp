// The colour selector's items on a screen of two pixels per unit are drawn at the screen's
// resolution.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include "gui/QYR_Colsel.h"
#include "platform/Forms.h"
#include "tests/support/fine_screen.h"

using namespace qyr;

namespace {

// A form with a colour selector showing its fourth colour; returns what Qt shows of the box.
QImage ShownSelector(bool Save) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 260, 80);
  auto* cs = new TColSel(&form);
  cs->SetParent(&form);
  cs->SetBounds(10, 10, 200, 24);
  cs->SetItemIndex(3);
  form.Show();
  QCoreApplication::processEvents();
  auto* box = cs->Widget()->findChild<QComboBox*>();
  EXPECT_NE(box, nullptr);
  if (!box) return QImage();
  if (Save) {
    EXPECT_TRUE(qyrtest::SaveFinePicture(box));
  }
  return box->grab().toImage();
}

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(ColSelFine, ShowOnTheFineScreen) {
  if (!qyrtest::InFineChild()) GTEST_SKIP() << "runs only as the child of the test below";
  ShownSelector(true);
}

TEST(ColSelFine, OnAScreenOfTwoPixelsPerUnitTheItemIsDrawnFiner) {
  const QImage fine = qyrtest::FinePicture("ColSelFine.ShowOnTheFineScreen");
  const QImage plain = ShownSelector(false);
  ASSERT_FALSE(plain.isNull());
  // Only the part the selector draws itself: the box's own frame and arrow are Qt's.
  qyrtest::ExpectFinerPictureOfTheSame(fine, plain, 20, 85, plain.rect().adjusted(3, 3, -3 - 16, -3));
}
