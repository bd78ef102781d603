// The calendar, the selectors and the small controls of the GUI package.
#include "gui/QYR_Colsel.h"
#include "gui/QYR_FolderTree.h"
#include "gui/QYR_MiniCal.h"
#include "gui/QYR_RotLab.h"
#include "gui/QYR_marksel.h"
#include "gui/QYR_repsbut.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

namespace {

// Registers the key "20-gui-calsel"; each of the seven g.Form calls below builds one form, lets
// its lambda place the controls and asks for one picture, in the order written.
gallery::Section s("20-gui-calsel", [](gallery::Shots& g) {
  g.Form({"minical.png", "TMiniCal",
          "May 2024 with 9 May (Ascension Day) selected: holidays on their own background, the "
          "selected holiday in the mean of both colours, ISO week numbers on the left."},
         310, 190, [](TForm* f) {
           auto* cal = new TMiniCal(f);
           cal->SetParent(f);
           cal->SetBounds(5, 5, 300, 180);
           cal->SetMarkToday(false);
           // The date is fixed at 9 May 2024 and today's marking is switched off first, so the
           // month shown does not depend on the day the gallery runs.
           cal->SetDate(EncodeDate(2024, 5, 9));
         });
  g.Form({"minical_sunday.png", "TMiniCal, weeks from Sunday",
          "December 2020 in German with the weeks beginning on Sunday and long month names; each row "
          "carries the ISO week of its Thursday."},
         310, 190, [](TForm* f) {
           auto* cal = new TMiniCal(f);
           cal->SetParent(f);
           cal->SetBounds(5, 5, 300, 180);
           cal->SetMarkToday(false);
           cal->SetLanguage(TLanguage::lgGerman);
           cal->SetShowMonthShort(false);
           // Language, month-name length and first day of the week are all set before SetDate, so
           // the date is shown with these settings in place; 24 December 2020 selects the month.
           cal->SetFirstDayOfWeek(TDayOfWeek::dwSun);
           cal->SetDate(EncodeDate(2020, 12, 24));
         });
  g.Form({"marksel.png", "TMarkSel",
          "The 52 marks in 8 x 6 cells (the last four lie below the control); mark 0 as a cross, mark 13 "
          "selected."},
         250, 190, [](TForm* f) {
           auto* m = new TMarkSel(f);
           m->SetParent(f);
           // The control is 236 x 178 at (5, 5), which leaves 9 pixels on the right and 7 below
           // inside the 250 x 190 form.
           m->SetBounds(5, 5, 236, 178);
           m->SetSelected(13);
         });
  g.Form({"colsel.png", "TColSel",
          "Colour selectors: the extended palette with the third entry selected, and one with an editable "
          "entry (the pen sign on its bar)."},
         360, 60, [](TForm* f) {
           auto* a = new TColSel(f);
           a->SetParent(f);
           a->SetBounds(8, 16, 160, 24);
           // SetSelColor takes a colour, not an index, so the entry at index 3 is selected by
           // reading its colour with GetArrayColor(3).
           a->SetSelColor(a->GetArrayColor(3));
           auto* b = new TColSel(f);
           b->SetParent(f);
           b->SetBounds(184, 16, 160, 24);
           // Entry 1 is made editable before its colour is set to 0x3080F0.
           b->SetArrayAllowEdit(1, true);
           b->SetArrayColor(1, TColor(0x3080F0));
         });
  g.Form({"rotlab.png", "TRotLab",
          "Rotated labels: 0, 30 and 90 degrees centred on their anchors, and a disabled one engraved."},
         420, 140, [](TForm* f) {
           // Four labels but only three distinct angles: the fourth (i == 3) repeats 0 degrees and
           // is the disabled one.
           const int angles[] = {0, 30, 90, 0};
           for (int i = 0; i < 4; ++i) {
             auto* l = new TRotLab(f);
             l->SetParent(f);
             // Left edges are 5, 108, 211 and 314; each label is 100 wide, so there are 3-pixel
             // gaps and the last ends at 414 in the 420-wide form.
             l->SetBounds(5 + i * 103, 5, 100, 130);
             l->SetCaption(i == 3 ? "Disabled" : "Rotated");
             l->SetTextAngle(angles[i]);
             l->SetTransparent(false);
             if (i == 3) l->SetEnabled(false);
           }
         });
  g.Form({"repsbut.png", "TRepSpeedButton",
          "Repeating speed buttons: held with the left button they repeat OnRepeatClick."},
         120, 40, [](TForm* f) {
           const char* caps[] = {"-", "+"};
           for (int i = 0; i < 2; ++i) {
             auto* b = new TRepSpeedButton(f);
             b->SetParent(f);
             // The "-" button sits at x = 8 and the "+" button at x = 64, each 48 wide.
             b->SetBounds(8 + i * 56, 6, 48, 28);
             b->SetCaption(caps[i]);
           }
         });
  g.Form({"foldertree.png", "TFolderTree", "The folder tree opened at /usr."}, 260, 300, [](TForm* f) {
    auto* t = new TFolderTree(f);
    t->SetParent(f);
    t->SetBounds(5, 5, 250, 290);
    // The form is shown here inside Fill, and SelectPath runs only after that; Form shows the form
    // again once Fill returns.
    f->Show();
    t->SelectPath("/usr");
  });
});

}  // namespace
