// The standard controls driven through simulated mouse and keys: values, events and
// their order, disabled behaviour, and pixels of the self-drawn faces.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"
#include "tests/support/settings_guards.h"
#include "tests/support/values.h"

using namespace qyr;

namespace {

using qyrtest::L;

struct Widgets : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  }
  void TearDown() override { delete form; }
  template <class T>
  T* Add(int l, int t, int w, int h) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(l, t, w, h);
    return c;
  }
  TForm* form = nullptr;
};

}  // namespace

TEST_F(Widgets, CheckBoxCyclesItsStatesAndRaisesOnClick) {
  auto* cb = Add<TCheckBox>(10, 10, 120, 17);
  int clicks = 0;
  cb->OnClick = [&](TObject*) { ++clicks; };
  struct Case {
    bool AllowGrayed;
    std::vector<TCheckBoxState> States;
  } cases[] = {
      {false, {TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked, TCheckBoxState::cbChecked}},
      {true, {TCheckBoxState::cbUnchecked, TCheckBoxState::cbGrayed, TCheckBoxState::cbChecked}},
  };
  for (const auto& c : cases) {
    cb->SetAllowGrayed(c.AllowGrayed);
    for (auto want : c.States) {
      int before = clicks;
      QTest::mouseClick(cb->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
      EXPECT_EQ(cb->State(), want);
      EXPECT_EQ(clicks, before + 1);
    }
  }
  // A program's change raises OnClick too; a disabled box ignores the mouse.
  cb->SetChecked(false);
  int before = clicks;
  cb->SetChecked(true);
  EXPECT_EQ(clicks, before + 1);
  cb->SetEnabled(false);
  QTest::mouseClick(cb->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
  EXPECT_TRUE(cb->Checked());
  // The tick is drawn in the box: its middle column is window text, the corner is window.
  cb->SetEnabled(true);
  cb->Repaint();
  int by = (17 - 13) / 2;
  const QImage& img = cb->BackingImage();
  EXPECT_EQ(FromQRgb(img.pixel(3 + 2, by + 5 + 2)), ColorToRGB(clWindowText));
  EXPECT_EQ(FromQRgb(img.pixel(3, by + 3)), ColorToRGB(clWindow));
  EXPECT_EQ(FromQRgb(img.pixel(0, by)), ColorToRGB(clBtnShadow));
}

TEST_F(Widgets, RadioButtonsOfOneParentExcludeEachOther) {
  TRadioButton* r[3];
  for (int i = 0; i < 3; ++i) r[i] = Add<TRadioButton>(10, 10 + 20 * i, 100, 17);
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) r[i]->OnClick = [&log, i](TObject*) { log.push_back("click " + std::to_string(i)); };
  QTest::mouseClick(r[1]->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
  EXPECT_TRUE(r[1]->Checked());
  QTest::mouseClick(r[1]->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));  // stays checked
  QTest::mouseClick(r[2]->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
  EXPECT_FALSE(r[1]->Checked());
  EXPECT_TRUE(r[2]->Checked());
  EXPECT_EQ(log, L({"click 1", "click 2"}));
  // The arrow keys move the focus among them and check the one they reach.
  r[2]->SetFocus();
  QTest::qWait(5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QTest::qWait(5);
  EXPECT_TRUE(r[1]->Focused());
  EXPECT_TRUE(r[1]->Checked());
  EXPECT_FALSE(r[2]->Checked());
  // A radio group reports the item chosen.
  auto* g = Add<TRadioGroup>(150, 10, 200, 100);
  for (const char* s : {"a", "b", "c"}) g->Items()->Add(s);
  int clicks = 0;
  g->OnClick = [&](TObject*) { ++clicks; };
  QTest::mouseClick(g->Buttons(2)->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  g->SetItemIndex(0);
  EXPECT_TRUE(g->Buttons(0)->Checked());
  EXPECT_FALSE(g->Buttons(2)->Checked());
  EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, SpeedButtonGroups) {
  TSpeedButton* b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = Add<TSpeedButton>(10 + 30 * i, 10, 25, 25);
    b[i]->SetGroupIndex(1);
  }
  auto click = [&](int i) { QTest::mouseClick(b[i]->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10)); };
  struct Case {
    bool AllowAllUp;
    int Click;
    int Down;  // the button down afterwards (-1: none)
  } cases[] = {{false, 0, 0}, {false, 1, 1}, {false, 1, 1}, {true, 1, -1}, {true, 2, 2}};
  for (const auto& c : cases) {
    b[0]->SetAllowAllUp(c.AllowAllUp);
    click(c.Click);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i]->Down(), i == c.Down) << c.Click << " " << i;
  }
  // A button down shows its pressed frame: shadow at the top-left corner.
  b[2]->Repaint();
  b[0]->Repaint();
  EXPECT_EQ(FromQRgb(b[2]->BackingImage().pixel(0, 0)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(FromQRgb(b[0]->BackingImage().pixel(0, 0)), ColorToRGB(clBtnHighlight));
  // It is sunken two lines deep and its face is dithered, also when flat; a button that is
  // up has a plain face.
  for (bool flat : {false, true}) {
    b[2]->SetFlat(flat);
    b[2]->Repaint();
    const QImage& img = b[2]->BackingImage();
    const int w = img.width(), h = img.height();
    EXPECT_EQ(FromQRgb(img.pixel(1, 1)), ColorToRGB(cl3DDkShadow)) << flat;
    EXPECT_EQ(FromQRgb(img.pixel(w - 1, h - 1)), ColorToRGB(clBtnHighlight)) << flat;
    EXPECT_EQ(FromQRgb(img.pixel(w - 2, h - 2)), ColorToRGB(cl3DLight)) << flat;
    for (int y = 2; y < h - 2; ++y)
      for (int x = 2; x < w - 2; ++x)
        ASSERT_EQ(FromQRgb(img.pixel(x, y)), ColorToRGB((x + y) % 2 ? clBtnShadow : clBtnHighlight)) << x << "," << y;
  }
  for (int y = 2; y < 23; y += 5)
    for (int x = 2; x < 23; x += 5) EXPECT_EQ(FromQRgb(b[0]->BackingImage().pixel(x, y)), ColorToRGB(clBtnFace));
}

TEST_F(Widgets, EditFieldEventsKeysAndLimits) {
  auto* e = Add<TEdit>(10, 10, 150, 21);
  std::vector<std::string> log;
  e->OnChange = [&](TObject*) { log.push_back("change " + e->Text()); };
  e->OnKeyPress = [&](TObject*, char& Key) {
    if (Key == 'x') Key = 0;  // swallowed
    if (Key == 'a') Key = 'A';
  };
  e->SetFocus();
  QTest::qWait(5);
  QTest::keyClicks(QApplication::focusWidget(), "axb");
  EXPECT_EQ(e->Text(), "Ab");
  EXPECT_EQ(log, L({"change A", "change Ab"}));
  e->SetText("hello");
  EXPECT_EQ(log.back(), "change hello");
  // Positions count bytes of the UTF-8 text.
  e->SetText("\xC3\xA4" "bc");  // a-umlaut takes two bytes
  e->SetSelStart(2);
  e->SetSelLength(1);
  EXPECT_EQ(e->SelText(), "b");
  EXPECT_EQ(e->SelStart(), 2);
  EXPECT_EQ(e->SelLength(), 1);
  // MaxLength, ReadOnly.
  e->OnKeyPress = nullptr;
  e->SetText("");
  e->SetMaxLength(3);
  QTest::keyClicks(QApplication::focusWidget(), "abcdef");
  EXPECT_EQ(e->Text(), "abc");
  e->SetReadOnly(true);
  QTest::keyClicks(QApplication::focusWidget(), "z");
  EXPECT_EQ(e->Text(), "abc");
  // A form's KeyPreview sees the keys first and may swallow them.
  e->SetReadOnly(false);
  e->SetMaxLength(0);
  form->SetKeyPreview(true);
  form->OnKeyPress = [](TObject*, char& Key) {
    if (Key == 'q') Key = 0;
  };
  QTest::keyClicks(QApplication::focusWidget(), "qr");
  EXPECT_EQ(e->Text(), "abcr");
}

TEST_F(Widgets, ComboBoxChoiceAndOwnerDraw) {
  auto* c = Add<TComboBox>(10, 10, 150, 24);
  for (const char* s : {"one", "two", "three"}) c->Items()->Add(s);
  std::vector<std::string> log;
  c->OnClick = [&](TObject*) { log.push_back("click"); };
  c->OnChange = [&](TObject*) { log.push_back("change " + c->Text()); };
  c->SetItemIndex(1);
  EXPECT_EQ(c->Text(), "two");
  EXPECT_TRUE(log.empty());  // a program's choice raises nothing
  auto* q = static_cast<QComboBox*>(QApplication::focusWidget() ? c->Widget()->focusProxy() : c->Widget()->focusProxy());
  ASSERT_NE(q, nullptr);
  q->setCurrentIndex(2);
  emit q->activated(2);  // the user's choice
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(log, L({"click", "change three"}));
  log.clear();
  c->OnSelect = [&](TObject*) { log.push_back("select"); };
  emit q->activated(0);
  EXPECT_EQ(log, L({"click", "select"}));
  // Owner-drawn items: DrawItem paints the edit part.
  c->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
  int drawn = 0;
  c->OnDrawItem = [&](TWinControl*, int32_t Index, TRect R, TOwnerDrawState State) {
    ++drawn;
    EXPECT_TRUE(State.Contains(TOwnerDrawStateItem::odComboBoxEdit));
    c->Canvas()->Brush()->SetColor(Index == 1 ? clRed : clBlue);
    c->Canvas()->FillRect(R);
  };
  c->SetItemIndex(1);
  QImage shot = c->Widget()->grab().toImage();
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(FromQRgb(shot.pixel(10, 12)), clRed);
}

// The Qt box takes in a change of the items by that change alone (its model is not filled
// anew), and ends as a box filled anew from the same items would: the same items, item
// index (kept by number) and text, in both the drop-down and the editable style.
TEST_F(Widgets, ComboBoxTakesInEachChangeOfItsItemsAlone) {
  TObject marker;
  struct Case {
    const char* Name;
    std::function<void(TStrings*)> Change;
    int Fills;  // times the box is filled anew (a batch, a sort)
  } cases[] = {
      {"add", [](TStrings* s) { s->Add("epsilon"); }, 0},
      {"insert first", [](TStrings* s) { s->Insert(0, "zero"); }, 0},
      {"insert inside", [](TStrings* s) { s->Insert(3, "x"); }, 0},
      {"delete the chosen", [](TStrings* s) { s->Delete(2); }, 0},
      {"delete first", [](TStrings* s) { s->Delete(0); }, 0},
      {"delete last", [](TStrings* s) { s->Delete(3); }, 0},
      {"replace the chosen", [](TStrings* s) { s->Put(2, "GAMMA"); }, 0},
      {"move down", [](TStrings* s) { s->Move(0, 3); }, 0},
      {"move up", [](TStrings* s) { s->Move(3, 1); }, 0},
      {"exchange", [](TStrings* s) { s->Exchange(1, 2); }, 0},
      {"object", [&](TStrings* s) { s->PutObject(1, &marker); }, 0},
      {"clear", [](TStrings* s) { s->Clear(); }, 1},
      {"batch of one",
       [](TStrings* s) {
         s->BeginUpdate();
         s->Add("one");
         s->EndUpdate();
       },
       0},
      {"batch",
       [](TStrings* s) {
         s->BeginUpdate();
         s->Delete(0);
         s->Add("two");
         s->EndUpdate();
       },
       1},
      {"sort, then add in order",
       [](TStrings* s) {
         static_cast<TStringList*>(s)->SetSorted(true);
         s->Add("beta2");
       },
       1},
      {"a change heard by the list's owner changes again",
       [](TStrings* s) {
         s->OnChange = [s](TObject*) {
           s->OnChange = nullptr;
           s->Insert(1, "again");
         };
         s->Delete(1);
       },
       0},
  };
  const auto qbox = [](TComboBox* c) { return qobject_cast<QComboBox*>(c->Widget()->focusProxy()); };
  const auto make = [&](TComboBoxStyle Style) {
    auto* c = Add<TComboBox>(10, 10, 150, 24);
    c->SetStyle(Style);
    c->Items()->SetCommaText("alpha,beta,gamma,delta");
    c->SetItemIndex(2);
    return c;
  };
  for (const TComboBoxStyle style : {TComboBoxStyle::csDropDownList, TComboBoxStyle::csDropDown})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.Name) + (style == TComboBoxStyle::csDropDown ? ", editable" : ", drop-down list"));
      TComboBox* a = make(style);
      TComboBox* b = make(style);
      int fills = 0;
      // Filling anew empties the box first.
      QAbstractItemModel* model = qbox(a)->model();
      QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { fills += model->rowCount() == 0; });
      QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++fills; });
      k.Change(a->Items());
      // The same change and one more (an item in and out again) unheard, then a notice:
      // the box is filled anew.
      b->Items()->MuteChanges();
      k.Change(b->Items());
      b->Items()->Delete(b->Items()->Add("~"));
      b->Items()->UnmuteChanges();
      b->Items()->BeginUpdate();
      b->Items()->EndUpdate();
      EXPECT_EQ(fills, k.Fills);
      ASSERT_EQ(qbox(a)->count(), a->Items()->Count());
      ASSERT_EQ(qbox(a)->count(), qbox(b)->count());
      for (int i = 0; i < qbox(a)->count(); ++i) {
        EXPECT_EQ(qbox(a)->itemText(i), ToQString(a->Items()->Get(i)));
        EXPECT_EQ(qbox(a)->itemText(i), qbox(b)->itemText(i));
      }
      EXPECT_EQ(a->ItemIndex(), b->ItemIndex());
      EXPECT_EQ(a->Text(), b->Text());
      EXPECT_EQ(qbox(a)->currentIndex(), qbox(b)->currentIndex());
      delete a;
      delete b;
    }
}

// A drop-down list given a text that is no item shows it as its text, in the colour an
// item's text has, not greyed like a disabled box.
TEST_F(Widgets, DropDownListShowsATextThatIsNoItemLikeAnItem) {
  auto* c = Add<TComboBox>(10, 10, 150, 24);
  c->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* s : {"Rectangle", "None of these"}) c->Items()->Add(s);
  // The darkest pixel left of the arrow: the text's ink.
  const auto darkest = [&] {
    const QImage shot = c->Widget()->grab().toImage();
    int best = 255;
    for (int y = 2; y < shot.height() - 2; ++y)
      for (int x = 4; x < shot.width() - 24; ++x) best = std::min(best, qGray(shot.pixel(x, y)));
    return best;
  };
  c->SetItemIndex(1);
  const int item = darkest();
  c->SetText("None");
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(c->Text(), "None");
  EXPECT_LE(darkest(), item + 16);
}

TEST_F(Widgets, ScrollBarRangeAndEvents) {
  auto* s = Add<TScrollBar>(10, 10, 200, 17);
  s->SetParams(0, 0, 100);
  s->SetPageSize(10);
  std::vector<std::string> log;
  s->OnChange = [&](TObject*) { log.push_back("change " + std::to_string(s->Position())); };
  s->OnScroll = [&](TObject*, TScrollCode Code, int32_t& Pos) {
    log.push_back("scroll " + std::to_string(static_cast<int>(Code)) + " " + std::to_string(Pos));
    if (Pos > 50) Pos = 50;  // the handler may limit the position
  };
  struct Case {
    int32_t Set;
    int32_t Want;
  } cases[] = {{20, 20}, {95, 91}, {-5, 0}};  // the top is Max - PageSize + 1
  for (const auto& c : cases) {
    s->SetPosition(c.Set);
    EXPECT_EQ(s->Position(), c.Want);
  }
  EXPECT_THROW(s->SetParams(0, 10, 5), EInvalidOperation);
  log.clear();
  s->SetFocus();
  QTest::qWait(5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);  // claimed by the scroll bar
  EXPECT_EQ(s->Position(), 10);
  EXPECT_EQ(log, L({"scroll 3 10", "change 10"}));
}

TEST_F(Widgets, PageControlAsksBeforeChangingPages) {
  auto* pc = Add<TPageControl>(10, 10, 300, 200);
  TTabSheet* ts[3];
  for (int i = 0; i < 3; ++i) {
    ts[i] = new TTabSheet(form);
    ts[i]->SetPageControl(pc);
    ts[i]->SetCaption("Page " + std::to_string(i));
  }
  EXPECT_EQ(pc->ActivePage(), ts[0]);
  EXPECT_TRUE(ts[0]->Visible());
  EXPECT_FALSE(ts[1]->Visible());
  std::vector<std::string> log;
  bool allow = true;
  pc->OnChanging = [&](TObject*, bool& Allow) {
    log.push_back("changing");
    Allow = allow;
  };
  pc->OnChange = [&](TObject*) { log.push_back("change"); };
  auto* bar = static_cast<QTabBar*>(pc->Widget()->focusProxy());
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
  EXPECT_EQ(pc->ActivePage(), ts[2]);
  EXPECT_EQ(log, L({"changing", "change"}));
  allow = false;
  log.clear();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
  EXPECT_EQ(pc->ActivePage(), ts[2]);
  EXPECT_EQ(bar->currentIndex(), 2);
  EXPECT_EQ(log, L({"changing"}));
  // Hidden tabs are skipped; removing the active sheet activates the next.
  allow = true;
  ts[0]->SetTabVisible(false);
  EXPECT_EQ(ts[2]->TabIndex(), 1);
  pc->SelectNextPage(true);
  EXPECT_EQ(pc->ActivePage(), ts[1]);
  delete ts[1];
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->ActivePage(), ts[2]);
  // The sheets fill the client area.
  EXPECT_EQ(ts[2]->BoundsRect(), pc->ClientRect());
}

TEST_F(Widgets, LabelSizesItselfAndFocusesItsControl) {
  auto* l = Add<TLabel>(10, 10, 10, 10);
  l->SetCaption("&Name");
  EXPECT_GT(l->Width(), 20);
  int w = l->Width();
  l->SetCaption("&Name and more");
  EXPECT_GT(l->Width(), w);
  // Right aligned: the right edge stays.
  l->SetAlignment(TAlignment::taRightJustify);
  int right = l->Left() + l->Width();
  l->SetCaption("x");
  EXPECT_EQ(l->Left() + l->Width(), right);
  auto* e = Add<TEdit>(100, 10, 100, 21);
  auto* other = Add<TEdit>(100, 40, 100, 21);
  l->SetCaption("&Name");
  l->SetFocusControl(e);
  other->SetFocus();
  QTest::qWait(5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
  QTest::qWait(5);
  EXPECT_TRUE(e->Focused());
  // Text pixels lie inside the label; a transparent label leaves the rest transparent.
  l->SetTransparent(true);
  l->Repaint();
  const QImage& img = l->BackingImage();
  bool ink = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ink |= qAlpha(img.pixel(x, y)) != 0;
  EXPECT_TRUE(ink);
  EXPECT_EQ(qAlpha(img.pixel(img.width() - 1, 0)), 0);
}

// An accelerator letter matches its key whatever the C library's locale: under a Turkish
// one the C library has no one-byte upper case of 'i'.
TEST_F(Widgets, AcceleratorsMatchTheirKeyInEveryLocale) {
  const qyrtest::CLocaleGuard locale({"tr_TR.UTF-8", "tr_TR.utf8", "tr_TR"});
  if (!locale.Name()) GTEST_SKIP() << "no Turkish locale is installed on this machine";
  auto* l = Add<TLabel>(10, 10, 10, 10);
  auto* e = Add<TEdit>(100, 10, 100, 21);
  auto* b = Add<TButton>(10, 50, 75, 25);
  l->SetCaption("F&ile");
  l->SetFocusControl(e);
  b->SetCaption("L&ist");
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  auto* other = Add<TEdit>(100, 90, 100, 21);
  other->SetFocus();
  QTest::qWait(5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
  QTest::qWait(5);
  EXPECT_TRUE(e->Focused());  // the label comes first in the form
  l->SetCaption("File");
  other->SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
  QTest::qWait(5);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ButtonSetsTheModalResultAndAnswersEnterAndEscape) {
  auto* ok = Add<TButton>(10, 10, 75, 25);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  auto* cancel = Add<TButton>(100, 10, 75, 25);
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  auto* e = Add<TEdit>(10, 50, 100, 21);
  std::vector<std::string> log;
  ok->OnClick = [&](TObject*) { log.push_back("ok"); };
  cancel->OnClick = [&](TObject*) { log.push_back("cancel"); };
  e->SetFocus();
  QTest::qWait(5);
  struct Case {
    Qt::Key Key;
    const char* Clicked;
    TModalResult Result;
  } cases[] = {{Qt::Key_Return, "ok", mrOk}, {Qt::Key_Escape, "cancel", mrCancel}};
  for (const auto& c : cases) {
    log.clear();
    form->SetModalResult(mrNone);
    QTest::keyClick(QApplication::focusWidget(), c.Key);
    EXPECT_EQ(log, std::vector<std::string>{c.Clicked});
    EXPECT_EQ(form->ModalResult(), c.Result);
  }
  // The focused button takes Enter; Space clicks it too; a disabled one does nothing.
  log.clear();
  cancel->SetFocus();
  QTest::qWait(5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(log, L({"cancel", "cancel"}));
  ok->SetEnabled(false);
  log.clear();
  QTest::mouseClick(ok->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(log.empty());
  // The default button's face has a dark outline.
  ok->SetEnabled(true);
  ok->Repaint();
  EXPECT_EQ(FromQRgb(ok->BackingImage().pixel(0, 0)), ColorToRGB(clWindowFrame));
}

TEST_F(Widgets, DateTimePickerValuesAndFormats) {
  auto* d = Add<TDateTimePicker>(10, 10, 180, 24);
  TDateTime v = EncodeDate(2024, 2, 29) + 0.75;
  d->SetDateTime(v);
  EXPECT_DOUBLE_EQ(d->Date(), EncodeDate(2024, 2, 29));
  EXPECT_NEAR(d->Time(), 0.75, 1e-9);
  int changes = 0;
  d->OnChange = [&](TObject*) { ++changes; };
  d->SetDate(EncodeDate(2025, 1, 1));
  EXPECT_EQ(changes, 1);
  EXPECT_NEAR(d->Time(), 0.75, 1e-9);
  struct Case {
    const char* Picker;
    const char* Qt;
  } cases[] = {{"dd/MM/yyyy", "dd/MM/yyyy"}, {"d MMMM yy", "d MMMM yy"}, {"hh:mm tt", "hh:mm AP"},
               {"HH:mm:ss", "HH:mm:ss"}, {"'Day' d", "'Day' d"}};
  for (const auto& c : cases) EXPECT_EQ(TDateTimePicker::QtFormatOf(c.Picker), c.Qt);
  EXPECT_THROW(d->SetDateTime(std::nan("")), EConvertError);
  d->SetMaxDate(EncodeDate(2025, 6, 1));
  d->SetDateTime(EncodeDate(2030, 1, 1));
  EXPECT_DOUBLE_EQ(d->Date(), EncodeDate(2025, 6, 1));
}

TEST_F(Widgets, NativeWidgetsFollowTheControlAndReportItsEvents) {
  form->Font()->SetName("DejaVu Serif");
  form->Font()->SetSize(13);
  auto* e = Add<TEdit>(20, 30, 150, 24);
  auto* q = static_cast<QLineEdit*>(e->Widget()->focusProxy());
  ASSERT_NE(q, nullptr);
  // The parent's font, the colour, the bounds (inside the 2-pixel frame), Enabled, Visible.
  EXPECT_EQ(q->font().family(), "DejaVu Serif");
  EXPECT_EQ(q->font().pixelSize(), 17);  // 13 points at 96 pixels per inch
  form->Font()->SetSize(9);
  EXPECT_EQ(q->font().pixelSize(), 12);
  e->SetColor(clYellow);
  EXPECT_EQ(FromQColor(q->palette().color(QPalette::Base)), clYellow);
  EXPECT_EQ(q->geometry(), QRect(2, 2, 146, 20));
  e->SetBounds(20, 30, 200, 30);
  EXPECT_EQ(q->geometry(), QRect(2, 2, 196, 26));
  e->SetEnabled(false);
  EXPECT_FALSE(q->isEnabled());
  e->SetEnabled(true);
  e->Hide();
  EXPECT_FALSE(q->isVisible());
  e->Show();
  EXPECT_TRUE(q->isVisible());
  // Mouse events arrive in client coordinates; a double click gives DblClick, then a
  // press with ssDouble.
  std::vector<std::string> log;
  e->OnMouseDown = [&](TObject*, TMouseButton, TShiftState S, int32_t X, int32_t Y) {
    log.push_back("down " + std::to_string(X) + "," + std::to_string(Y) + (S.Contains(TShiftStateItem::ssDouble) ? " double" : ""));
  };
  e->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    log.push_back("up " + std::to_string(X) + "," + std::to_string(Y));
  };
  e->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  QTest::mouseClick(q, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  QTest::mouseDClick(q, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  QTest::mouseRelease(q, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  EXPECT_EQ(log, L({"down 10,5", "up 10,5", "dblclick", "down 10,5 double", "up 10,5"}));
  // Focus events of the native widget are the control's OnEnter and OnExit.
  auto* other = Add<TEdit>(20, 100, 100, 24);
  other->SetFocus();
  QTest::qWait(5);
  log.clear();
  e->OnEnter = [&](TObject*) { log.push_back("enter"); };
  e->OnExit = [&](TObject*) { log.push_back("exit"); };
  e->SetFocus();
  QTest::qWait(5);
  other->SetFocus();
  QTest::qWait(5);
  EXPECT_EQ(log, L({"enter", "exit"}));
  // A handler may free the control from inside one of the widget's own events.
  e->OnKeyDown = [&](TObject* S, Word&, TShiftState) { delete static_cast<TEdit*>(S); };
  e->SetFocus();
  QTest::qWait(5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
  EXPECT_EQ(form->ControlCount(), 1);
  QTest::qWait(10);
}

TEST_F(Widgets, MemoLinesAndTheKeysItClaims) {
  auto* m = Add<TMemo>(10, 10, 200, 100);
  auto* next = Add<TEdit>(10, 150, 100, 21);
  m->Lines()->Add("one");
  m->Lines()->Add("two");
  m->Lines()->Insert(1, "between");
  EXPECT_EQ(m->Lines()->Count(), 3);
  EXPECT_EQ(m->Text(), "one\r\nbetween\r\ntwo");
  m->Lines()->Delete(0);
  EXPECT_EQ(m->Lines()->Get(0), "between");
  EXPECT_THROW(m->Lines()->Get(5), EListError);
  int changes = 0;
  m->OnChange = [&](TObject*) { ++changes; };
  m->SetText("a\r\nb");
  EXPECT_EQ(m->Lines()->Count(), 2);
  EXPECT_EQ(changes, 1);
  // Empty lines are lines too, the last one included.
  m->Lines()->Clear();
  for (const char* l : {"a", "", "b", ""}) m->Lines()->Add(l);
  ASSERT_EQ(m->Lines()->Count(), 4);
  EXPECT_EQ(m->Lines()->Get(3), "");
  m->Lines()->Add("c");
  EXPECT_EQ(m->Text(), "a\r\n\r\nb\r\n\r\nc");
  m->Lines()->Clear();
  m->Lines()->Add("");
  EXPECT_EQ(m->Lines()->Count(), 1);
  // Enter breaks the line with WantReturns; without it Enter goes to the form.  Tab moves
  // the focus unless WantTabs.
  struct Case {
    bool WantReturns, WantTabs;
    Qt::Key Key;
    int Lines;       // lines afterwards (the key went in before "x")
    bool FocusMoves;
  } cases[] = {{true, false, Qt::Key_Return, 2, false},
               {false, false, Qt::Key_Return, 1, false},
               {true, false, Qt::Key_Tab, 1, true},
               {true, true, Qt::Key_Tab, 1, false}};
  for (const auto& c : cases) {
    m->SetText("x");
    m->SetWantReturns(c.WantReturns);
    m->SetWantTabs(c.WantTabs);
    m->SetFocus();
    QTest::qWait(5);
    m->SetSelStart(0);
    QTest::keyClick(QApplication::focusWidget(), c.Key);
    QTest::qWait(5);
    EXPECT_EQ(m->Lines()->Count(), c.Lines) << c.Key;
    EXPECT_EQ(next->Focused(), c.FocusMoves) << c.Key;
    if (c.WantTabs) {
      EXPECT_EQ(m->Text(), "\tx");
    }
  }
}

// A change of one line of a memo changes that line of the widget's document alone, and the
// memo ends as setting its whole text would leave it: the same lines and text, one
// OnChange, nothing to undo, the caret at the start.  A line that holds a line break, and
// a text with a line separator inside a line (which it shows as a line break), take the
// whole text.
TEST_F(Widgets, MemoLinesChangeOneLineOfTheDocumentAlone) {
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back("line " + std::to_string(i));
  const std::vector<std::string> endsEmpty = {"a", "b", ""}, twoEmpty = {"a", "", ""}, one = {"only"}, none = {};
  struct Case {
    const char* Name;
    std::vector<std::string> Start;
    std::function<void(TStrings*)> Change;
    bool OneLine;  // the document changes by one line
  } cases[] = {
      {"add", forty, [](TStrings* l) { l->Add("new"); }, true},
      {"add an empty line", forty, [](TStrings* l) { l->Add(""); }, true},
      {"add after an empty last line", endsEmpty, [](TStrings* l) { l->Add("c"); }, true},
      {"add to no lines", none, [](TStrings* l) { l->Add("first"); }, true},
      {"add an empty line to no lines", none, [](TStrings* l) { l->Add(""); }, true},
      {"insert first", forty, [](TStrings* l) { l->Insert(0, "first"); }, true},
      {"insert inside", forty, [](TStrings* l) { l->Insert(20, "middle"); }, true},
      {"delete first", forty, [](TStrings* l) { l->Delete(0); }, true},
      {"delete inside", forty, [](TStrings* l) { l->Delete(20); }, true},
      {"delete last", forty, [](TStrings* l) { l->Delete(39); }, true},
      {"delete the empty last line", endsEmpty, [](TStrings* l) { l->Delete(2); }, true},
      {"delete after an empty line", twoEmpty, [](TStrings* l) { l->Delete(2); }, true},
      {"delete the only line", one, [](TStrings* l) { l->Delete(0); }, true},
      {"replace inside", forty, [](TStrings* l) { l->Put(5, "five"); }, true},
      {"replace the last by an empty line", forty, [](TStrings* l) { l->Put(39, ""); }, true},
      {"replace the empty last line", endsEmpty, [](TStrings* l) { l->Put(2, "c"); }, true},
      {"replace an empty line by itself", twoEmpty, [](TStrings* l) { l->Put(1, ""); }, false},
      {"move", forty, [](TStrings* l) { l->Move(3, 30); }, false},
      {"a line with a line break", forty, [](TStrings* l) { l->Add("two\nlines"); }, false},
      {"a line separator inside a line",
       {"a\xE2\x80\xA8"
        "b",
        "c"},
       [](TStrings* l) { l->Add("d"); },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto* m = Add<TMemo>(10, 10, 200, 100);
    auto* e = m->Widget()->findChild<QPlainTextEdit*>();
    ASSERT_NE(e, nullptr);
    std::string start;
    for (size_t i = 0; i < k.Start.size(); ++i) start += (i ? "\r\n" : "") + k.Start[i];
    if (!k.Start.empty() && k.Start.back().empty()) start += "\r\n";
    m->SetText(start);
    TStringList want;
    for (int32_t i = 0; i < m->Lines()->Count(); ++i) want.Add(m->Lines()->Get(i));
    k.Change(&want);
    m->SetSelStart(2);
    int changes = 0, widest = 0;
    m->OnChange = [&](TObject*) { ++changes; };
    QObject::connect(e->document(), &QTextDocument::contentsChange, [&](int, int removed, int added) {
      widest = std::max({widest, removed, added});
    });
    k.Change(m->Lines());
    // The text: the lines joined by line breaks, one more after an empty last line; the
    // lines read back: the text's lines (a line break inside a line starts another).
    std::string text;
    for (int32_t i = 0; i < want.Count(); ++i) {
      std::string line = want.Get(i);
      for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 2))
        line.replace(at, 1, "\r\n");
      text += (i ? "\r\n" : "") + line;
    }
    if (want.Count() > 0 && want.Get(want.Count() - 1).empty()) text += "\r\n";
    EXPECT_EQ(m->Text(), text);
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size();) {
      const size_t at = std::min(text.find("\r\n", from), text.size());
      lines.push_back(text.substr(from, at - from));
      from = at + 2;
    }
    ASSERT_EQ(m->Lines()->Count(), static_cast<int32_t>(lines.size()));
    for (int32_t i = 0; i < m->Lines()->Count(); ++i) EXPECT_EQ(m->Lines()->Get(i), lines[i]) << i;
    EXPECT_EQ(changes, k.Name == std::string("move") ? 2 : 1);  // a move is a deletion and an insertion
    EXPECT_EQ(m->SelStart(), 0);
    EXPECT_FALSE(e->document()->isUndoAvailable());
    if (k.OneLine) {
      EXPECT_LE(widest, 12);
    }
    delete m;
  }
}

TEST_F(Widgets, SplitterResizesTheControlBeforeIt) {
  form->SetBounds(100, 100, 400, 200);
  auto* left = new TPanel(form);
  left->SetWidth(100);
  left->SetAlign(TAlign::alLeft);
  left->SetParent(form);
  auto* split = new TSplitter(form);
  split->SetParent(form);
  split->SetLeft(150);
  split->SetResizeStyle(TResizeStyle::rsUpdate);
  auto* rest = new TPanel(form);
  rest->SetAlign(TAlign::alClient);
  rest->SetParent(form);
  ASSERT_EQ(split->Left(), 100);
  EXPECT_EQ(split->FindControl(), left);
  int moved = 0;
  split->OnMoved = [&](TObject*) { ++moved; };
  struct Case {
    int DragBy;
    int Width;  // of the left panel afterwards
  } cases[] = {{50, 150},  {-40, 60},
               {-75, 30},  // below MinSize (30) the size stops there,
               {-90, 0},   // and below half of it the control snaps shut
               {500, 400 - 3 - 30}};  // the rest keeps MinSize
  for (const auto& c : cases) {
    QWidget* w = split->Widget();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(1 + c.DragBy, 50), w->mapToGlobal(QPointF(1 + c.DragBy, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(1 + c.DragBy, 50));
    EXPECT_EQ(left->Width(), c.Width) << c.DragBy;
    EXPECT_EQ(split->Left(), c.Width);
    left->SetWidth(100);  // back to the start
  }
  EXPECT_EQ(moved, 5);
  // OnCanResize may refuse.
  split->OnCanResize = [](TObject*, int32_t&, bool& Accept) { Accept = false; };
  QWidget* w = split->Widget();
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
  QMouseEvent move(QEvent::MouseMove, QPointF(41, 50), w->mapToGlobal(QPointF(41, 50)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(41, 50));
  EXPECT_EQ(left->Width(), 100);
}

TEST_F(Widgets, PanelBevelsAndBorderWidth) {
  auto* p = Add<TPanel>(10, 10, 100, 60);
  p->SetCaption("");
  struct Case {
    TBevelCut Outer, Inner;
    int32_t BorderWidth;
    // colour expected along the top edge at depths 0..4
    std::vector<TColor> Top;
  } cases[] = {
      {TBevelCut::bvRaised, TBevelCut::bvNone, 0, {clBtnHighlight, clBtnFace, clBtnFace, clBtnFace, clBtnFace}},
      {TBevelCut::bvLowered, TBevelCut::bvNone, 0, {clBtnShadow, clBtnFace, clBtnFace, clBtnFace, clBtnFace}},
      {TBevelCut::bvRaised, TBevelCut::bvLowered, 2, {clBtnHighlight, clBtnFace, clBtnFace, clBtnShadow, clBtnFace}},
  };
  for (const auto& c : cases) {
    p->SetBevelOuter(c.Outer);
    p->SetBevelInner(c.Inner);
    p->SetBorderWidth(c.BorderWidth);
    p->Repaint();
    const QImage& img = p->BackingImage();
    ASSERT_EQ(img.width(), 100);  // the bevels lie inside the client area
    for (int d = 0; d < 5; ++d) EXPECT_EQ(FromQRgb(img.pixel(50, d)), ColorToRGB(c.Top[static_cast<size_t>(d)])) << d;
    // The bottom edge of a raised outer bevel is the shadow.
    if (c.Outer == TBevelCut::bvRaised) {
      EXPECT_EQ(FromQRgb(img.pixel(50, 59)), ColorToRGB(clBtnShadow));
    }
    // Aligned children fill the area inside the bevels and the border.
    TRect r = p->ClientRect();
    p->AdjustClientRect(r);
    int32_t d = c.BorderWidth + (c.Outer != TBevelCut::bvNone) + (c.Inner != TBevelCut::bvNone);
    EXPECT_EQ(r, Rect(d, d, 100 - d, 60 - d));
  }
}
