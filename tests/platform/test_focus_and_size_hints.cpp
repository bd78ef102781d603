// Controls in a window Qt builds: the tab order a program sets with QWidget::setTabOrder,
// the focus frame of self-drawn controls, and minimum size hints that keep texts readable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"

using namespace qyr;

namespace {

void ShowActive(QWidget* Window) {
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
}

// A self-drawn field that takes the focus and leaves showing it to the platform.
class TFramedField : public TCustomControl {
 public:
  explicit TFramedField(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 120, 40);
    SetTabStop(true);
  }
  TRect FocusFrame() const override { return Rect(3, 4, 60, 20); }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clYellow);
    Canvas()->FillRect(ClientRect());
  }
};

// The text's extent in a control's font, as the control draws it.
TSize TextIn(const TControl* C, const std::string& Text) {
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(C->Font());
  return TSize{probe.Canvas()->TextWidth(Text), probe.Canvas()->TextHeight(Text)};
}

}  // namespace

TEST(FocusOrder, SetTabOrderWithTheControlsWidgetsOrdersThem) {
  // Title, a tab page and then the two fields, joined in that order; the program asks
  // for Title, Amplitude, Points.  The order was ignored for the fields' widgets.
  QWidget win;
  auto* lay = new QVBoxLayout(&win);
  auto* title = new QLineEdit;
  lay->addWidget(title);
  auto* points = new TEdit(nullptr);
  lay->addWidget(points->Widget());
  auto* tabs = new QTabWidget;
  tabs->addTab(new QWidget, "Surface");
  tabs->addTab(new QWidget, "Table");
  lay->addWidget(tabs);
  auto* amplitude = new TEdit(nullptr);
  lay->addWidget(amplitude->Widget());
  QWidget::setTabOrder(title, amplitude->Widget());
  QWidget::setTabOrder(amplitude->Widget(), points->Widget());
  ShowActive(&win);
  title->setFocus();
  QTest::keyClick(title, Qt::Key_Tab);
  EXPECT_TRUE(amplitude->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(points->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_TRUE(amplitude->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_TRUE(title->hasFocus());
  // A control's own tab stop still decides: without one Tab passes it by.
  amplitude->SetTabStop(false);
  QTest::keyClick(title, Qt::Key_Tab);
  EXPECT_FALSE(amplitude->Focused());
  delete points;
  delete amplitude;
}

TEST(FocusOrder, ASelfDrawnControlShowsTheFocusInItsFrame) {
  QWidget win;
  auto* lay = new QVBoxLayout(&win);
  auto* before = new QLineEdit;
  lay->addWidget(before);
  auto* field = new TFramedField(nullptr);
  lay->addWidget(field->Widget());
  ShowActive(&win);
  const TRect f = field->FocusFrame();
  auto pixel = [&](int x, int y) { return FromQRgb(field->Widget()->grab().toImage().pixel(x, y)); };
  before->setFocus();
  EXPECT_EQ(pixel(f.Left, f.Top), clYellow);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(field->Focused());
  // Every other pixel of the frame is inverted: yellow becomes blue.
  for (TPoint p : {TPoint(f.Left, f.Top), TPoint(f.Left + 2, f.Top), TPoint(f.Left, f.Top + 2),
                   TPoint(f.Left + 2, f.Bottom - 1), TPoint(f.Right - 1 - (f.Width() - 1) % 2, f.Top)})
    EXPECT_EQ(pixel(p.X, p.Y), clBlue) << p.X << "," << p.Y;
  EXPECT_EQ(pixel(f.Left + 1, f.Top), clYellow);
  EXPECT_EQ(pixel(f.Left + 5, f.Top + 5), clYellow);  // inside the frame
  EXPECT_EQ(pixel(f.Right + 1, f.Top), clYellow);     // outside it
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  ASSERT_TRUE(before->hasFocus());
  EXPECT_EQ(pixel(f.Left, f.Top), clYellow);
  delete field;
}

TEST(SizeHints, ControlsThatShowTextKeepItReadableInASqueezedLayout) {
  TForm owner(nullptr);
  auto* button = new TButton(&owner);
  button->SetCaption("&Cancel");
  auto* bitBtn = new TBitBtn(&owner);
  bitBtn->SetKind(TBitBtnKind::bkCancel);
  auto* check = new TCheckBox(&owner);
  check->SetCaption("Show the grid");
  auto* radio = new TRadioButton(&owner);
  radio->SetCaption("Meridian");
  auto* label = new TLabel(&owner);
  label->SetCaption("Amplitude:");
  auto* wrapped = new TLabel(&owner);
  wrapped->SetWordWrap(true);
  wrapped->SetCaption("short longest words");
  auto* group = new TGroupBox(&owner);
  group->SetCaption("Type of line");
  auto* edit = new TEdit(&owner);
  edit->SetText("12.5");
  auto* panel = new TPanel(&owner);
  panel->SetCaption("Settings of the plot");
  auto* speed = new TSpeedButton(&owner);
  speed->SetCaption("Zoom 1:1");
  struct Case {
    TControl* c;
    std::string text;  // the text that must stay readable
  } cases[] = {{button, "Cancel"},   {bitBtn, "Cancel"},   {check, "Show the grid"}, {radio, "Meridian"},
               {label, "Amplitude:"}, {wrapped, "longest"}, {group, "Type of line"},  {edit, "0"},
               {panel, "Settings of the plot"}, {speed, "Zoom 1:1"}};
  QWidget win;
  auto* lay = new QHBoxLayout(&win);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  for (const auto& k : cases) lay->addWidget(k.c->Widget());
  ShowActive(&win);
  win.resize(1, 1);  // the layout squeezes every control to its minimum
  QApplication::processEvents();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.c->ClassName() + " " + k.text);
    const TSize t = TextIn(k.c, k.text);
    const QSize m = k.c->Widget()->minimumSizeHint();
    EXPECT_GE(m.width(), t.cx);
    EXPECT_GE(m.height(), t.cy);
    EXPECT_GE(k.c->Width(), t.cx);
    EXPECT_GE(k.c->Height(), t.cy);
  }
  // Room for the bevels and the focus frame around a button's caption, and for the mark
  // beside a check box's.
  EXPECT_GE(button->Widget()->minimumSizeHint().width(), TextIn(button, "Cancel").cx + 8);
  EXPECT_GE(bitBtn->Widget()->minimumSizeHint().width(), TextIn(bitBtn, "Cancel").cx + 18 + 8);
  EXPECT_GE(check->Widget()->minimumSizeHint().width(), TextIn(check, "Show the grid").cx + 13);
  // A control without text keeps no minimum, and the constraints still count.
  auto* plain = new TPanel(&owner);
  EXPECT_EQ(plain->Widget()->minimumSizeHint(), QSize(0, 0));
  button->Constraints()->SetMinWidth(300);
  EXPECT_EQ(button->Widget()->minimumSizeHint().width(), 300);
}

// A sizeable form's window takes its Constraints as its smallest and largest size, so that
// a window manager keeps the user from shrinking it below them (a resize from outside is
// refused as the manager would refuse it); a fixed frame keeps the form's size.
TEST(SizeHints, ASizeableFormsWindowKeepsToItsConstraints) {
  TForm f(nullptr);
  f.SetBounds(20, 20, 500, 400);
  f.Constraints()->SetMinWidth(420);
  f.Constraints()->SetMinHeight(310);
  f.Constraints()->SetMaxWidth(900);
  ShowActive(f.Widget());
  EXPECT_EQ(f.Widget()->minimumSize(), QSize(420, 310));
  EXPECT_EQ(f.Widget()->maximumSize(), QSize(900, QWIDGETSIZE_MAX));
  f.Widget()->resize(200, 100);
  QTest::qWait(1);
  EXPECT_EQ(f.Widget()->size(), QSize(420, 310));
  EXPECT_EQ(f.Width(), 420);
  EXPECT_EQ(f.Height(), 310);
  f.Widget()->resize(1200, 500);
  QTest::qWait(1);
  EXPECT_EQ(f.Width(), 900);
  EXPECT_EQ(f.Height(), 500);
  // A fixed frame keeps the form's size; a sizeable one takes the constraints again.
  f.SetBorderStyle(TFormBorderStyle::bsDialog);
  EXPECT_EQ(f.Widget()->minimumSize(), QSize(900, 500));
  EXPECT_EQ(f.Widget()->maximumSize(), QSize(900, 500));
  f.SetBorderStyle(TFormBorderStyle::bsSizeable);
  EXPECT_EQ(f.Widget()->minimumSize(), QSize(420, 310));
}
