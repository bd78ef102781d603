/*
 * Checks the colour selector on a shown form: its default twenty entries and the counts it
 * refuses, selecting by colour with a renaming hook, the palette loaders, how one item is
 * owner-drawn, and when a click opens the colour dialog. Draw points the control's canvas at a
 * separate picture for a single item. MoveTo tells the inner combo box where the pointer is before
 * a drop-down. The modal hook is cleared in TearDown.
 */
#include <QComboBox>
#include <functional>

#include "base/QYR_qyrcolors.h"
#include "gui/QYR_Colsel.h"
#include "platform/Dialogs.h"
#include "tests/gui/calsel_support.h"
#include "tests/support/ink.h"

using namespace qyr;
using calsel::FormFixture;

namespace {

struct ColSelTest : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    cs = Add<TColSel>(10, 10, 160, 24);
  }
  void TearDown() override {
    // A hook set by a test captures that test's locals, so it is cleared before the next test can
    // raise a dialog.
    SetModalHook(nullptr);
    FormFixture::TearDown();
  }
  // Draws item Index into a 150 x 18 cell and returns the picture.
  QImage Draw(int32_t Index) {
    QImage img(150, 18, QImage::Format_RGB32);
    // Magenta marks pixels the item leaves unpainted; the canvas is set back to nullptr afterwards
    // so that later paints reach the control again.
    img.fill(Qt::magenta);
    cs->Canvas()->SetImage(&img);
    cs->DrawItem(Index, TRect(0, 0, 150, 18), TOwnerDrawState());
    cs->Canvas()->SetImage(nullptr);
    return img;
  }
  static TColor At(const QImage& img, int x, int y) { return FromQRgb(img.pixel(x, y)); }
  // A move over the combo box's own widget at (x, y).
  void MoveTo(int x, int y) {
    // ASSERT_NE in a void helper only returns from MoveTo, so no move is sent when the inner combo
    // box is absent.
    auto* w = cs->Widget()->findChild<QComboBox*>();
    ASSERT_NE(w, nullptr);
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  TColSel* cs = nullptr;
};

}  // namespace

TEST_F(ColSelTest, NewControlOffersTwentyColoursAndRefusesOtherCounts) {
  EXPECT_EQ(cs->NumColors(), 20);
  EXPECT_EQ(cs->Items()->Count(), 20);
  EXPECT_EQ(cs->ItemIndex(), 0);
  EXPECT_EQ(cs->SelColor(), PredefinedColors[0]);
  EXPECT_EQ(cs->SelColorID(), ColorToString(PredefinedColors[0]));
  EXPECT_EQ(cs->Items()->Strings(4), ColorToString(PredefinedColors[4]));
  // Each of 48, 0 and -1 is refused, so the count stays 20.
  for (int v : {48, 0, -1}) cs->SetNumColors(v);
  EXPECT_EQ(cs->NumColors(), 20);
  cs->SetNumColors(5);
  EXPECT_EQ(cs->Items()->Count(), 5);
  // Accessors outside 1..NumColors.
  EXPECT_EQ(cs->GetArrayColor(6), 0);
  EXPECT_EQ(cs->GetArrayColorName(0), "");
  EXPECT_FALSE(cs->GetArrayAllowEdit(6));
  // With five entries, entry 6 is out of range and red is dropped; growing back to 20 gives entry
  // 6 its predefined colour.
  cs->SetArrayColor(6, clRed);
  cs->SetNumColors(20);
  EXPECT_EQ(cs->GetArrayColor(6), PredefinedColors[5]);
  cs->SetArrayColorName(3, "Sky");
  EXPECT_EQ(cs->GetArrayColorName(3), "Sky");
  EXPECT_EQ(cs->Items()->Strings(2), "Sky");
}

TEST_F(ColSelTest, SelColorPicksAnEqualEntryOrOverwritesTheSelectedOne) {
  int renamed = 0;
  cs->OnColorNameChange = [&](TObject*, std::string& n) {
    ++renamed;
    n = "my" + n;
  };
  // An equal colour selects item 4; the hook renames it once, adding "my".
  cs->SetSelColor(ColorToRGB(PredefinedColors[4]));
  EXPECT_EQ(cs->ItemIndex(), 4);
  EXPECT_EQ(cs->SelColorID(), "my" + ColorToString(PredefinedColors[4]));
  EXPECT_EQ(renamed, 1);
  // An unknown colour overwrites the selected item 4 (entry 5) in place, so the count stays at 20.
  cs->SetSelColor(TColor(0x123456));
  EXPECT_EQ(cs->ItemIndex(), 4);
  EXPECT_EQ(cs->Items()->Count(), 20);
  EXPECT_EQ(cs->GetArrayColor(5), TColor(0x123456));
  EXPECT_EQ(cs->SelColorID(), "my$00123456");
  cs->LoadWindowsSystemPalette();
  EXPECT_EQ(cs->NumColors(), 27);
  EXPECT_EQ(cs->Items()->Count(), 27);
  EXPECT_EQ(cs->GetArrayColor(1), PredefinedColors[20]);
  EXPECT_EQ(cs->ItemIndex(), 0);
  // Two renames come from the selections above, and the system palette adds one per entry, 27 in
  // all.
  EXPECT_EQ(renamed, 2 + 27);
  struct Case {
    std::function<void()> load;
    int n;
  } cases[] = {{[&] { cs->LoadBasicVGAPalette(); }, 16},
               {[&] { cs->LoadExtendedPalette(); }, 20},
               {[&] { cs->LoadStandardPalette(); }, 47}};
  for (const auto& c : cases) {
    c.load();
    EXPECT_EQ(cs->Items()->Count(), c.n);
    // For each loader the last entry n holds PredefinedColors[n - 1], for example entry 47 holds
    // index 46.
    EXPECT_EQ(cs->GetArrayColor(c.n), PredefinedColors[static_cast<size_t>(c.n - 1)]);
  }
  cs->OnColorNameChange = nullptr;  // paints after the test must not reach `renamed`
}

TEST_F(ColSelTest, ItemsShowTheBarTheEditSignAndTheName) {
  cs->SetArrayColor(2, TColor(0x0000FF));  // red: brightness 127, a white sign
  cs->SetArrayColor(3, TColor(0xFFFFFF));  // white: a black sign
  QImage plain = Draw(1);
  // Bar width 30 at L = 0 puts the outline from x = 3 to 32, so x = 33 and x = 1 show the window
  // colour.
  EXPECT_EQ(At(plain, 3, 2), TColor(0));  // the bar's outline in the pen
  EXPECT_EQ(At(plain, 10, 9), TColor(0x0000FF));
  EXPECT_EQ(At(plain, 31, 14), TColor(0x0000FF));
  EXPECT_EQ(At(plain, 32, 9), TColor(0));   // right edge at L + 3 + w - 1
  EXPECT_EQ(At(plain, 20, 15), TColor(0));  // bottom edge at B - 3
  EXPECT_EQ(At(plain, 33, 9), ColorToRGB(clWindow));
  EXPECT_EQ(At(plain, 1, 9), ColorToRGB(clWindow));
  EXPECT_EQ(At(plain, 5, 8), TColor(0x0000FF));  // no sign
  cs->SetArrayAllowEdit(2, true);
  cs->SetArrayAllowEdit(3, true);
  QImage red = Draw(1), white = Draw(2);
  for (auto p : {TPoint(5, 4), TPoint(5, 10), TPoint(8, 13), TPoint(11, 9), TPoint(7, 4)}) {
    EXPECT_EQ(At(red, p.X, p.Y), TColor(0xFFFFFF)) << p.X << "," << p.Y;
    EXPECT_EQ(At(white, p.X, p.Y), TColor(0)) << p.X << "," << p.Y;
  }
  // Some name ink right of the bar, none left of x = L + w + 6.
  int ink = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 36; x < 150; ++x) ink += qyrtest::IsInk(At(plain, x, y), TColor(0));
  EXPECT_GT(ink, 10);
  // -1 is refused, so the width stays 30; width 0 leaves no bar, and x = 10 shows the window
  // colour.
  cs->SetColorBarWidth(-1);
  EXPECT_EQ(cs->ColorBarWidth(), 30);
  cs->SetColorBarWidth(0);
  QImage names = Draw(1);
  EXPECT_EQ(At(names, 10, 9), ColorToRGB(clWindow));
  cs->SetColorBarWidth(30);
  // When disabled, the outline is gray, the fill is silver and no edit sign is drawn.
  cs->SetEnabled(false);
  QImage off = Draw(1);
  EXPECT_EQ(At(off, 3, 2), ColorToRGB(clGray));
  EXPECT_EQ(At(off, 10, 9), ColorToRGB(clSilver));
  EXPECT_EQ(At(off, 5, 4), ColorToRGB(clSilver));  // no sign when disabled
}

TEST_F(ColSelTest, ClickOnAnEditableBarAsksTheColourDialog) {
  int asked = 0;
  // The hook checks that it is asked for a colour starting at entry 1's colour, then answers
  // 0x00AA55 with mrOk.
  SetModalHook([&](TModalRequest& r) {
    ++asked;
    EXPECT_EQ(r.Kind, TModalKind::mkColor);
    EXPECT_EQ(r.Color, PredefinedColors[0]);
    r.Color = TColor(0x00AA55);
    return mrOk;
  });
  int drops = 0;
  cs->OnDropDown = [&](TObject*) { ++drops; };
  MoveTo(10, 8);
  cs->SetDroppedDown(true);
  cs->SetDroppedDown(false);
  EXPECT_EQ(asked, 0);  // entry 1 is not editable: the list only drops down
  EXPECT_EQ(drops, 1);
  cs->SetArrayAllowEdit(1, true);
  MoveTo(80, 8);  // over the name: no dialog
  cs->SetDroppedDown(true);
  cs->SetDroppedDown(false);
  EXPECT_EQ(asked, 0);
  // Over the bar of an editable entry, the dialog's colour replaces entry 1, and its name becomes
  // the "$" form because no renaming hook is set; the list still counts as dropped, so there are
  // three drops.
  MoveTo(10, 8);
  cs->SetDroppedDown(true);
  cs->SetDroppedDown(false);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(drops, 3);
  EXPECT_EQ(cs->SelColor(), TColor(0x00AA55));
  EXPECT_EQ(cs->SelColorID(), "$0000AA55");
  EXPECT_EQ(cs->Items()->Strings(0), "$0000AA55");
}
