#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

using namespace qyr;

namespace {

// The number of pixels of the edit field in the selection's highlight colour.
int HighlightPixels(TEdit* e) {
  QWidget* w = e->Widget();
  QImage img = w->grab().toImage();
  QLineEdit* le = w->findChild<QLineEdit*>();
  const QRgb hl = le->palette().color(QPalette::Active, QPalette::Highlight).rgb();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (hl & 0xFFFFFF)) ++n;
  return n;
}

}  // namespace

TEST(EditSelection, HideSelectionDecidesWhetherAnUnfocusedFieldShowsItsSelection) {
  TForm form(nullptr);
  form.SetBounds(80, 80, 240, 100);
  auto* a = new TEdit(&form);
  a->SetParent(&form);
  a->SetBounds(10, 10, 200, 24);
  a->SetText("selected text");
  auto* b = new TEdit(&form);
  b->SetParent(&form);
  b->SetBounds(10, 50, 200, 24);
  form.Show();
  form.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  EXPECT_TRUE(a->HideSelection());
  int exits = 0;
  a->OnExit = [&](TObject*) { ++exits; };
  for (bool hide : {true, false}) {
    a->SetHideSelection(hide);
    a->SetFocus();
    QTest::qWait(5);
    a->SetSelStart(2);
    a->SetSelLength(6);
    ASSERT_EQ(a->SelText(), "lected");
    ASSERT_GT(HighlightPixels(a), 0);
    b->SetFocus();
    QTest::qWait(5);
    ASSERT_TRUE(b->Focused());
    EXPECT_EQ(a->SelLength(), hide ? 0 : 6) << hide;
    EXPECT_EQ(HighlightPixels(a) > 0, !hide) << hide;
  }
  EXPECT_EQ(exits, 2);  // the focus left once per round, and OnExit came once each time
  // Back to hiding: the next focus change drops the selection again.
  a->SetHideSelection(true);
  a->SetFocus();
  QTest::qWait(5);
  a->SelectAll();
  b->SetFocus();
  QTest::qWait(5);
  EXPECT_EQ(a->SelLength(), 0);
}
