// The controls watch the objects they hand to the program (font, size constraints, glyphs,
// item lists) apart from the objects' OnChange: a program that assigns one of those events
// still sees the control react, after the control has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>

#include "base/QYR_guards.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"

using namespace qyr;

namespace {

struct TProbe {
  TChangeNotifier* Object;
  std::function<void()> Change;
  // Whether the control has taken the change in.
  std::function<bool()> Reacted;
};

struct TRow {
  const char* Name;
  std::function<TProbe(TForm* Form)> Make;
};

template <class T>
T* Add(TForm* Form, int W, int H) {
  auto* c = new T(Form);
  c->SetParent(Form);
  c->SetBounds(10, 10, W, H);
  return c;
}

// A 12 x 12 red glyph; its bottom left pixel, the transparent colour, is white.
QImage RedGlyph() {
  QImage img(12, 12, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 0));
  img.setPixel(0, 11, qRgb(255, 255, 255));
  return img;
}

// Paints the control if it was invalidated and counts its red pixels.
int RedPixelsAfterUpdate(TControl* C) {
  C->Update();
  const QImage& img = C->BackingImage();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += FromQRgb(img.pixel(x, y)) == clRed;
  return n;
}

// A button, painted once, whose glyph becomes red.
template <class TButtonClass>
TProbe GlyphProbe(TButtonClass* B) {
  B->Repaint();
  TBitmap* g = B->Glyph();
  return TProbe{g, [g] { g->SetImage(RedGlyph()); }, [B] { return RedPixelsAfterUpdate(B) >= 100; }};
}

const TRow kRows[] = {
    {"control font",
     [](TForm* f) {
       auto* c = Add<TLabel>(f, 80, 20);
       c->SetParentFont(true);
       TFont* font = c->Font();
       return TProbe{font, [font] { font->SetSize(font->Size() + 3); }, [c] { return !c->ParentFont(); }};
     }},
    {"size constraints",
     [](TForm* f) {
       auto* c = Add<TPanel>(f, 120, 60);
       TSizeConstraints* k = c->Constraints();
       return TProbe{k, [k] { k->SetMaxWidth(50); }, [c] { return c->Width() == 50; }};
     }},
    {"bit button glyph", [](TForm* f) { return GlyphProbe(Add<TBitBtn>(f, 60, 30)); }},
    {"speed button glyph", [](TForm* f) { return GlyphProbe(Add<TSpeedButton>(f, 30, 30)); }},
    {"combo box items",
     [](TForm* f) {
       auto* c = Add<TComboBox>(f, 120, 24);
       TStrings* items = c->Items();
       return TProbe{items, [items] { items->Add("one"); },
                     [c] {
                       auto* q = qobject_cast<QComboBox*>(c->Widget()->focusProxy());
                       return q && q->count() == 1 && q->itemText(0) == "one";
                     }};
     }},
    {"radio group items",
     [](TForm* f) {
       auto* g = Add<TRadioGroup>(f, 150, 100);
       TStrings* items = g->Items();
       return TProbe{items, [items] { items->Add("first"); },
                     [g] { return g->Items()->Count() == 1 && g->Buttons(0)->Caption() == "first"; }};
     }},
};

struct Watched : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override { delete form; }
  TForm* form = nullptr;
};

}  // namespace

TEST_F(Watched, ControlsReactWhateverTheProgramAssigns) {
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    const TProbe probe = row.Make(form);
    int heard = 0;
    bool reactedFirst = false;
    probe.Object->OnChange = [&](TObject* Sender) {
      EXPECT_EQ(dynamic_cast<TChangeNotifier*>(Sender), probe.Object);
      ++heard;
      reactedFirst = probe.Reacted();
    };
    ASSERT_FALSE(probe.Reacted());
    probe.Change();
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(reactedFirst);
    EXPECT_TRUE(probe.Reacted());
  }
}

// Bulk work on a list is heard once at its end; a copy of a list takes none of its watchers.
TEST_F(Watched, ListsAreHeardOnceAfterBulkWorkAndCopiesAreNotWatched) {
  auto* g = Add<TRadioGroup>(form, 150, 200);
  TStringList* items = static_cast<TStringList*>(g->Items());
  int watched = 0, heard = 0;
  items->ChangeWatchers.Watch(&watched, [&](TObject*) { ++watched; });
  items->OnChange = [&](TObject*) { ++heard; };
  items->BeginUpdate();
  for (int i = 0; i < 40; ++i) items->Add("item " + std::to_string(i));
  EXPECT_EQ(watched, 0);
  items->EndUpdate();
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(g->Buttons(39)->Caption(), "item 39");

  TStringList other;
  for (const char* s : {"a", "b", "c"}) other.Add(s);
  items->Assign(&other);
  EXPECT_EQ(watched, 2);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(g->Buttons(2)->Caption(), "c");
  EXPECT_THROW(g->Buttons(3), EListError);

  {
    const TChangeMute quiet(*items);
    items->Add("d");
    items->Delete(0);
  }
  EXPECT_EQ(watched, 2);
  EXPECT_EQ(heard, 2);

  TStringList copy(*items);
  copy.Add("e");
  EXPECT_EQ(watched, 2);
  EXPECT_FALSE(copy.ChangeWatchers.Watched(&watched));
  items->ChangeWatchers.Unwatch(&watched);
}
