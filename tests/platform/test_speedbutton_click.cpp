// A grouped speed button raises OnClick after it went down.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

using namespace qyr;

// Checks that two speed buttons sharing group index 7 act as a radio group, and that OnClick runs
// only after the clicked button went down and its partner came up; each entry is the button index,
// then D or u for the Down state of buttons 0 and 1.
TEST(SpeedButtonClick, OnClickSeesTheNewState) {
  TForm form(nullptr);
  form.SetBounds(40, 40, 200, 100);
  TSpeedButton* b[2];
  for (int i = 0; i < 2; ++i) {
    b[i] = new TSpeedButton(&form);
    b[i]->SetParent(&form);
    b[i]->SetBounds(10 + 30 * i, 10, 25, 25);
    b[i]->SetGroupIndex(7);
  }
  // Button 0 starts down, so the first click must move the down state to button 1.
  b[0]->SetDown(true);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  std::vector<std::string> log;
  for (int i = 0; i < 2; ++i)
    b[i]->OnClick = [&, i](TObject*) {
      log.push_back(std::to_string(i) + (b[0]->Down() ? "D" : "u") + (b[1]->Down() ? "D" : "u"));
    };
  QTest::mouseClick(b[1]->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(b[0]->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  // A press released outside the button is no click.
  QTest::mousePress(b[1]->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  // At x 60 the release lies beyond button 1's 25-pixel width, so the log gains no third entry and
  // button 0 stays down.
  QTest::mouseRelease(b[1]->Widget(), Qt::LeftButton, {}, QPoint(60, 5));
  EXPECT_EQ(log, (std::vector<std::string>{"1uD", "0Du"}));
  EXPECT_TRUE(b[0]->Down());
}
