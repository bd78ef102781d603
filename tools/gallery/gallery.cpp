// Renders each control into a PNG file of the gallery and writes the gallery's index page.
// Usage: qyr_gallery <output folder>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/gallery/gallery.h"

#include "chem/QYR_cform.h"
#include "gui/QYR_gradfl.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "base/QYR_qyrbase.h"
#ifdef QYR_GALLERY_CHART
#include "chart/QYR_ColorScale.h"
#include "chart/QYR_Scale.h"
#include "platform/SysUtils.h"
#endif

#include "geo/QYR_geomap.h"

using namespace qyr;

namespace {

// The application's data on a generated map: a few marked towns.
void DrawTowns(TObject*, TCanvas* c, double LatLow, double LongLow, double LatHigh, double LongHigh, int32_t W,
               int32_t H) {
  // Each row is a latitude and then a longitude in degrees: DrawTowns reads t[0] against
  // LatLow..LatHigh and t[1] against LongLow..LongHigh.
  const double towns[][2] = {{48.2, 16.37}, {47.07, 15.44}, {47.8, 13.04}, {47.27, 11.39}};
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetColor(clMaroon);
  c->Brush()->SetColor(clRed);
  for (const auto& t : towns) {
    // Maps longitude linearly onto the width, leaving 30 pixels on each side, so LongLow lands at
    // 30 and LongHigh at W - 30. For example, with W = 560 over 9.5..17.5, a longitude of 13.5
    // gives 4 / 8 * 500 + 30 = 280.
    int x = static_cast<int>((t[1] - LongLow) / (LongHigh - LongLow) * (W - 60)) + 30;
    // The same mapping for latitude, but turned over because screen y grows downward: LatHigh
    // lands at 30 and LatLow at H - 30. For example, with H = 330 over 46.5..49, a latitude of
    // 47.75 gives 330 - 0.5 * 270 - 30 = 165.
    int y = H - static_cast<int>((t[0] - LatLow) / (LatHigh - LatLow) * (H - 60)) - 30;
    // A small dot spanning x - 4 to x + 5 and y - 4 to y + 5 around the town's point, outlined
    // with the maroon pen and filled with the red brush set above.
    c->Ellipse(x - 4, y - 4, x + 5, y + 5);
  }
}

using gallery::Entry;

// The sections registered by the other files of the gallery, by key.
std::map<std::string, std::function<void(gallery::Shots&)>>& Sections() {
  // A function-local static is built on its first call. Section constructors that run during
  // static initialisation in other files can therefore register before main, whatever the order in
  // which those files are initialised. Being a std::map, it also hands the sections to main sorted
  // by key.
  static std::map<std::string, std::function<void(gallery::Shots&)>> s;
  return s;
}

// Builds a form of the given client size, lets Fill put controls on it, shows it and
// saves the grab of the form.
bool Shoot(const std::string& Dir, const Entry& E, int W, int H, const std::function<void(TForm*)>& Fill) {
  // The form and the controls Fill puts on it live only for this one shot, because the form goes
  // out of scope when Shoot returns.
  TForm form(nullptr);
  form.SetBounds(0, 0, W, H);
  form.SetColor(clBtnFace);
  Fill(&form);
  form.Show();
  // Several rounds of event processing let the pending show, layout and paint events reach the
  // widgets. Without them the grab could catch the form before it is laid out and painted.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // grab renders the form's widget with its children into a pixmap, which is converted to an image
  // for saving.
  QImage img = form.Widget()->grab().toImage();
  // With no format given, QImage::save picks the format from the file's suffix. It returns false
  // when the file cannot be written, for example when the output folder does not exist; no folder
  // is created here.
  return img.save(QString::fromStdString(Dir + "/" + E.File));
}

// The Shots interface handed to the registered sections. It writes each picture into the output
// folder, appends the entry of each picture that was written to main's list for the index page,
// and remembers whether any write failed.
class FormShots : public gallery::Shots {
 public:
  // Done is held by reference, so the vector must outlive this object; main's done does, since
  // both are locals of main and done is declared first.
  FormShots(std::string Dir, std::vector<Entry>& Done) : FDir(std::move(Dir)), FDone(Done) {}
  bool Form(const Entry& E, int W, int H, const std::function<void(TForm*)>& Fill) override {
    return Note(E, Shoot(FDir, E, W, H, Fill));
  }
  // For sections that render their picture themselves instead of grabbing a form; the image is
  // saved under the entry's file name in the output folder.
  bool Image(const Entry& E, const QImage& Img) override {
    return Note(E, Img.save(QString::fromStdString(FDir + "/" + E.File)));
  }
  const std::string& Dir() const override { return FDir; }
  bool Ok() const { return FOk; }

 private:
  // The one place where the outcome of a write is handled, for both Form and Image. It returns
  // Saved unchanged so that callers can pass the result on.
  bool Note(const Entry& E, bool Saved) {
    if (Saved)
      FDone.push_back(E);
    else
      std::fprintf(stderr, "cannot write %s\n", E.File.c_str());
    // Combining with &= makes a failure stick: once one write has failed, Ok stays false for the
    // rest of the run.
    FOk &= Saved;
    return Saved;
  }
  std::string FDir;
  std::vector<Entry>& FDone;
  bool FOk = true;
};

}  // namespace

// Registers Run under Key. Because operator[] assigns, a second section registered with the same
// key replaces the first rather than running beside it.
gallery::Section::Section(std::string Key, std::function<void(Shots&)> Run) { Sections()[std::move(Key)] = std::move(Run); }

int main(int argc, char** argv) {
  // Without an output folder the program stops with 2, which keeps a usage error apart from 1
  // (some picture or the index page failed) and 0 (everything written).
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // The application object must exist before any form or widget is built below.
  QApplication app(argc, argv);
  std::string dir = argv[1];
  // Entries are appended only for pictures actually written, in the order they were written, which
  // is the order the index page lists them.
  std::vector<Entry> done;
  // Shoots one form and records its entry only on success. On failure it reports the file and
  // returns false, so ok &= marks the run as failed while the remaining pictures are still made.
  auto add = [&](Entry e, int w, int h, const std::function<void(TForm*)>& fill) {
    if (!Shoot(dir, e, w, h, fill)) {
      std::fprintf(stderr, "cannot write %s\n", e.File.c_str());
      return false;
    }
    done.push_back(e);
    return true;
  };
  // Stays true only while every picture so far has been written; together with the state of the
  // index page it decides the exit code.
  bool ok = true;

  ok &= add({"labels.png", "TLabel", "Alignments, layouts, word wrap, a transparent label over a coloured panel, an accelerator and a disabled label."},
            360, 150, [](TForm* f) {
              const char* caps[] = {"Left aligned", "Centred", "Right aligned"};
              for (int i = 0; i < 3; ++i) {
                auto* l = new TLabel(f);
                l->SetParent(f);
                l->SetAutoSize(false);
                l->SetBounds(10, 10 + i * 22, 160, 20);
                l->SetColor(clWhite);
                // Maps i = 0, 1, 2 to the enum values 0, 2, 1 in turn; the captions in caps are
                // listed in that order.
                l->SetAlignment(static_cast<TAlignment>(i == 0 ? 0 : i == 1 ? 2 : 1));
                l->SetCaption(caps[i]);
              }
              auto* wrap = new TLabel(f);
              wrap->SetParent(f);
              wrap->SetAutoSize(false);
              wrap->SetWordWrap(true);
              wrap->SetLayout(TTextLayout::tlCenter);
              wrap->SetColor(clInfoBk);
              wrap->SetBounds(180, 10, 170, 64);
              wrap->SetCaption("A long caption that wraps onto several lines, centred vertically.");
              auto* panel = new TPanel(f);
              panel->SetParent(f);
              panel->SetBounds(10, 84, 160, 56);
              panel->SetColor(clSkyBlue);
              panel->SetCaption("");
              auto* glass = new TLabel(f);
              // Owned by the form but parented to the panel, so the left and top set next place it
              // on the coloured panel it shows through.
              glass->SetParent(panel);
              glass->SetTransparent(true);
              glass->SetLeft(10);
              glass->SetTop(18);
              glass->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
              glass->SetCaption("Transparent");
              auto* acc = new TLabel(f);
              acc->SetParent(f);
              acc->SetBounds(180, 90, 100, 20);
              acc->SetCaption("&File name:");
              auto* off = new TLabel(f);
              off->SetParent(f);
              off->SetBounds(180, 115, 100, 20);
              off->SetCaption("Disabled");
              off->SetEnabled(false);
            });

  ok &= add({"panels.png", "TPanel", "Raised, lowered and double bevels, a border width, a single border style and aligned children."},
            360, 150, [](TForm* f) {
              struct P {
                TBevelCut Outer, Inner;
                int BorderWidth;
                const char* Caption;
              } ps[] = {{TBevelCut::bvRaised, TBevelCut::bvNone, 0, "Raised"},
                        {TBevelCut::bvLowered, TBevelCut::bvNone, 0, "Lowered"},
                        {TBevelCut::bvRaised, TBevelCut::bvLowered, 3, "Raised, lowered, border 3"}};
              for (int i = 0; i < 3; ++i) {
                auto* p = new TPanel(f);
                p->SetParent(f);
                // Lays the three panels out two to a row: i % 2 picks the column and i / 2 the
                // row. So i = 0, 1, 2 land at (10, 10), (185, 10) and (10, 80), leaving the slot
                // at (185, 80) for the host below.
                p->SetBounds(10 + (i % 2) * 175, 10 + (i / 2) * 70, i == 2 ? 165 : 165, 60);
                p->SetBevelOuter(ps[i].Outer);
                p->SetBevelInner(ps[i].Inner);
                p->SetBorderWidth(ps[i].BorderWidth);
                p->SetCaption(ps[i].Caption);
              }
              auto* host = new TPanel(f);
              host->SetParent(f);
              host->SetBounds(185, 80, 165, 60);
              host->SetBorderStyle(TBorderStyle::bsSingle);
              host->SetCaption("");
              auto* top = new TPanel(f);
              top->SetParent(host);
              // The top child keeps the height given here, and the client child fills whatever of
              // the host is left below it.
              top->SetHeight(20);
              top->SetAlign(TAlign::alTop);
              top->SetColor(clMoneyGreen);
              top->SetCaption("alTop");
              auto* client = new TPanel(f);
              client->SetParent(host);
              client->SetAlign(TAlign::alClient);
              client->SetColor(clCream);
              client->SetCaption("alClient");
            });

  ok &= add({"buttons.png", "TButton, TBitBtn, TSpeedButton", "Push buttons (default, disabled), bit buttons of the standard kinds, and speed buttons: a group with one down, flat ones."},
            360, 150, [](TForm* f) {
              auto* b1 = new TButton(f);
              b1->SetParent(f);
              b1->SetBounds(10, 10, 80, 25);
              b1->SetCaption("&Default");
              b1->SetDefault(true);
              auto* b2 = new TButton(f);
              b2->SetParent(f);
              b2->SetBounds(100, 10, 80, 25);
              b2->SetCaption("Disabled");
              b2->SetEnabled(false);
              TBitBtnKind kinds[] = {TBitBtnKind::bkOK, TBitBtnKind::bkCancel, TBitBtnKind::bkHelp, TBitBtnKind::bkRetry};
              for (int i = 0; i < 4; ++i) {
                auto* bb = new TBitBtn(f);
                bb->SetParent(f);
                // Bit buttons 82 wide, placed 87 apart, start at 10, 97, 184 and 271; the last
                // ends at 353, inside the 360-wide form.
                bb->SetBounds(10 + i * 87, 45, 82, 28);
                bb->SetKind(kinds[i]);
              }
              for (int i = 0; i < 4; ++i) {
                auto* sb = new TSpeedButton(f);
                sb->SetParent(f);
                sb->SetBounds(10 + i * 26, 85, 25, 25);
                // The four buttons lettered A to D share group index 1, and the second one, B, is
                // set down.
                sb->SetGroupIndex(1);
                sb->SetCaption(std::string(1, static_cast<char>('A' + i)));
                if (i == 1) sb->SetDown(true);
              }
              for (int i = 0; i < 3; ++i) {
                auto* sb = new TSpeedButton(f);
                sb->SetParent(f);
                sb->SetBounds(130 + i * 26, 85, 25, 25);
                sb->SetFlat(true);
                // Captions x, y and z, from 'x' + i.
                sb->SetCaption(std::string(1, static_cast<char>('x' + i)));
              }
              auto* g = new TSpeedButton(f);
              g->SetParent(f);
              g->SetBounds(230, 85, 100, 25);
              TBitmap glyph;
              StandardGlyph(TBitBtnKind::bkOK, glyph);
              g->SetGlyph(&glyph);
              g->SetCaption("Glyph");
            });

  ok &= add({"checks.png", "TCheckBox, TRadioButton, TGroupBox, TRadioGroup", "Check boxes in the three states and disabled, radio buttons, a group box and a radio group in two columns."},
            360, 170, [](TForm* f) {
              TCheckBoxState st[] = {TCheckBoxState::cbUnchecked, TCheckBoxState::cbChecked, TCheckBoxState::cbGrayed};
              const char* caps[] = {"Unchecked", "Checked", "Grayed"};
              for (int i = 0; i < 3; ++i) {
                auto* c = new TCheckBox(f);
                c->SetParent(f);
                c->SetBounds(10, 10 + i * 22, 110, 17);
                // AllowGrayed is turned on for every box, since the third one is given cbGrayed.
                c->SetAllowGrayed(true);
                c->SetState(st[i]);
                c->SetCaption(caps[i]);
              }
              auto* dis = new TCheckBox(f);
              dis->SetParent(f);
              dis->SetBounds(10, 76, 110, 17);
              dis->SetChecked(true);
              dis->SetEnabled(false);
              dis->SetCaption("Disabled");
              auto* gb = new TGroupBox(f);
              gb->SetParent(f);
              gb->SetBounds(10, 100, 150, 62);
              gb->SetCaption("Group box");
              for (int i = 0; i < 2; ++i) {
                auto* r = new TRadioButton(f);
                // Parented to the group box, so their bounds are inside it; only the second button
                // is checked.
                r->SetParent(gb);
                r->SetBounds(10, 18 + i * 20, 120, 17);
                r->SetCaption(i == 0 ? "First" : "Second");
                r->SetChecked(i == 1);
              }
              auto* rg = new TRadioGroup(f);
              rg->SetParent(f);
              rg->SetBounds(170, 10, 180, 100);
              rg->SetCaption("Radio group");
              // With two columns the five items run over three rows. ItemIndex 2 is the third
              // item, "Three", counting from zero as the owner-drawn combo's Index does.
              rg->SetColumns(2);
              for (const char* s : {"One", "Two", "Three", "Four", "Five"}) rg->Items()->Add(s);
              rg->SetItemIndex(2);
            });

  ok &= add({"edits.png", "TEdit, TMemo, TComboBox, TScrollBar, TDateTimePicker", "Native widgets behind the library's events: an edit field, a password field, a memo, combo boxes (an owner-drawn one), scroll bars and date and time pickers."},
            360, 220, [](TForm* f) {
              auto* e = new TEdit(f);
              e->SetParent(f);
              e->SetBounds(10, 10, 160, 21);
              e->SetText("Edit field");
              auto* pw = new TEdit(f);
              pw->SetParent(f);
              pw->SetBounds(10, 38, 160, 21);
              pw->SetPasswordChar('*');
              pw->SetText("secret");
              auto* m = new TMemo(f);
              m->SetParent(f);
              m->SetBounds(10, 66, 160, 70);
              m->SetScrollBars(TScrollStyle::ssVertical);
              for (const char* s : {"First line", "Second line", "Third line"}) m->Lines()->Add(s);
              auto* cb = new TComboBox(f);
              cb->SetParent(f);
              cb->SetBounds(185, 10, 165, 24);
              for (const char* s : {"Alpha", "Beta", "Gamma"}) cb->Items()->Add(s);
              cb->SetItemIndex(1);
              auto* od = new TComboBox(f);
              od->SetParent(f);
              od->SetBounds(185, 40, 165, 24);
              od->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
              for (const char* s : {"Red", "Green", "Blue"}) od->Items()->Add(s);
              // Paints one row of the list. It clears R with the window colour, draws a swatch
              // inset by 2 pixels and ending 30 from the left, then writes the item's text at 36.
              // Index % 3 keeps the lookup inside the three colours.
              od->OnDrawItem = [od](TWinControl*, int32_t Index, TRect R, TOwnerDrawState) {
                TColor cols[] = {clRed, clGreen, clBlue};
                TCanvas* c = od->Canvas();
                c->Brush()->SetColor(clWindow);
                c->FillRect(R);
                c->Brush()->SetColor(cols[Index % 3]);
                c->FillRect(TRect(R.Left + 2, R.Top + 2, R.Left + 30, R.Bottom - 2));
                // A clear brush keeps TextOut from filling a background behind the text over the
                // row just painted.
                c->Brush()->SetStyle(TBrushStyle::bsClear);
                c->TextOut(R.Left + 36, R.Top + 2, od->Items()->Get(Index));
              };
              od->SetItemIndex(2);
              auto* sb = new TScrollBar(f);
              sb->SetParent(f);
              sb->SetBounds(185, 72, 165, 17);
              sb->SetPageSize(20);
              sb->SetPosition(30);
              auto* vs = new TScrollBar(f);
              vs->SetParent(f);
              vs->SetKind(TScrollBarKind::sbVertical);
              // 17 wide from a left of 333, so it ends at 350, 10 pixels short of the form's edge,
              // like the controls to its left.
              vs->SetBounds(333, 96, 17, 80);
              auto* d = new TDateTimePicker(f);
              d->SetParent(f);
              d->SetBounds(185, 100, 140, 24);
              d->SetFormat("dd MMM yyyy");
              d->SetDateTime(EncodeDate(2026, 12, 13));
              auto* t = new TDateTimePicker(f);
              t->SetParent(f);
              t->SetBounds(185, 130, 140, 24);
              t->SetKind(TDateTimeKind::dtkTime);
              // Adds a fraction of a day to the date: (13 * 60 + 45) / 1440 = 825 / 1440 ≈ 0.573
              // of a day, which is 13:45.
              t->SetDateTime(EncodeDate(2026, 12, 13) + (13 * 60.0 + 45) / 1440.0);
              auto* dis = new TEdit(f);
              dis->SetParent(f);
              dis->SetBounds(10, 145, 160, 21);
              dis->SetText("Read only");
              dis->SetReadOnly(true);
              dis->SetColor(clBtnFace);
            });

  ok &= add({"pages.png", "TPageControl, TTabSheet, TSplitter, TMainMenu", "A form with a menu bar, a page control with three sheets and a splitter between a list panel and the pages."},
            360, 200, [](TForm* f) {
              // Each of the three top-level items gets one sub-item, "Item", so that every menu
              // has something under it.
              auto* menu = new TMainMenu(f);
              for (const char* s : {"&File", "&Edit", "&Help"}) {
                auto* it = new TMenuItem(menu);
                it->SetCaption(s);
                auto* sub = new TMenuItem(menu);
                sub->SetCaption("Item");
                it->Add(sub);
                menu->Items()->Add(it);
              }
              f->SetMenu(menu);
              auto* left = new TPanel(f);
              left->SetParent(f);
              left->SetWidth(90);
              left->SetAlign(TAlign::alLeft);
              left->SetCaption("Left panel");
              auto* split = new TSplitter(f);
              split->SetParent(f);
              split->SetLeft(95);
              split->SetBeveled(true);
              auto* pc = new TPageControl(f);
              pc->SetParent(f);
              pc->SetAlign(TAlign::alClient);
              const char* caps[] = {"General", "Options", "About"};
              for (int i = 0; i < 3; ++i) {
                // Each sheet joins the page control through SetPageControl instead of SetParent,
                // and its label is parented to the sheet, so each label shows only on its own
                // page.
                auto* ts = new TTabSheet(f);
                ts->SetPageControl(pc);
                ts->SetCaption(caps[i]);
                auto* l = new TLabel(f);
                l->SetParent(ts);
                l->SetBounds(10, 10, 100, 17);
                l->SetCaption(std::string("Page ") + caps[i]);
              }
              // Page 1, counting from zero, is "Options", so the shot shows a sheet other than the
              // first.
              pc->SetActivePageIndex(1);
            });

  ok &= add({"molform.png", "TMolForm", "Molecular formulas with subscripted counts: a mass number where it is not the usual one, deuterium, the three alignments, formula text shown as it is, and a transparent one over a coloured panel."},
            320, 150, [](TForm* f) {
              // One TMolForm per row: the formula text, its alignment, and whether the formula is
              // shown as plain text.
              struct Row {
                const char* formula;
                TAlignment align;
                bool asText;
              } rows[] = {{"C6H12O6", TAlignment::taLeftJustify, false},
                          {"13C O2", TAlignment::taCenter, false},
                          {"2H2 O", TAlignment::taRightJustify, false},
                          {"(C H3)3 C Cl", TAlignment::taLeftJustify, true}};
              int y = 8;
              for (const Row& r : rows) {
                auto* m = new TMolForm(f);
                m->SetParent(f);
                m->SetBounds(10, y, 180, 28);
                m->SetColorBkg(clWhite);
                m->SetAlignment(r.align);
                m->SetMolFormula(r.formula);
                m->SetShowAsText(r.asText);
                // The height is read back after the formula is set, so the next row starts 8
                // pixels below the height the control ends up with rather than the 28 that was
                // asked for.
                y += m->Height() + 8;
              }
              auto* panel = new TPanel(f);
              panel->SetParent(f);
              panel->SetBounds(200, 8, 110, 60);
              panel->SetColor(0x80C0FF);
              panel->SetCaption("");
              auto* t = new TMolForm(f);
              t->SetParent(panel);
              t->SetBounds(4, 14, 100, 28);
              t->SetTransparent(true);
              t->SetColorTxt(0x800000);
              t->SetMolFormula("C O2");
            });

  // A generated empty map (its picture; the map's own painting comes with the map view).
  {
    Entry e{"geomap_empty.png", "TGeoMap: generated empty map",
            "CreateEmptyMapInMemory over 46.5..49 N, 9.5..17.5 E with a graticule every 0.5 by 1 degree: the solid "
            "and the dotted frame, the dashed graticule, labels in degrees and minutes for the parallels and in "
            "degrees for the meridians, and towns drawn by the data callback."};
    TGeoMap map(nullptr);
    // Arguments in the order of the entry's text: the lower latitude and longitude, then the upper
    // ones, then the graticule steps of 0.5 and 1 degree, a 560 by 330 picture and DrawTowns as
    // the data callback. The map's own bitmap is saved instead of a grab of a form.
    map.CreateEmptyMapInMemory(46.5, 9.5, 49, 17.5, 0.5, 1, 560, 330, true, DrawTowns);
    // A failed save only clears ok; unlike add, nothing is printed.
    if (map.MapBitmap()->Image().save(QString::fromStdString(dir + "/" + e.File)))
      done.push_back(e);
    else
      ok = false;
  }

#ifdef QYR_GALLERY_CHART
  // Built only when QYR_GALLERY_CHART is defined, together with the chart headers at the top of
  // the file.
  ok &= add({"scales.png", "TScale", "The four scale types (sctXB, sctXT at the top and bottom, sctYL and sctYR at the sides) and the label kinds: numbers with a caption and a unit, elapsed time, dates and times with date lines, texts of the user, a logarithmic axis."},
            660, 400, [](TForm* f) {
              // Makes each scale on the form with its type and bounds and a white background, so
              // the six scales differ only in what follows.
              auto mk = [f](TScaleType t, int x, int y, int w, int h) {
                auto* s = new TScale(f);
                s->SetParent(f);
                s->SetBounds(x, y, w, h);
                s->SetScaleType(t);
                s->SetColorBackGnd(clWhite);
                return s;
              };
              auto* a = mk(TScaleType::sctXB, 10, 10, 400, 70);
              a->SetCaption("distance [km]");
              a->SetCaptionAnchor(TScaleUnitAnchor::uaSclCenter);
              a->SetCaptionPosY(-45);
              a->SetScaleInscript("& km");
              auto* b = mk(TScaleType::sctXT, 10, 90, 400, 70);
              b->SetLabelType(TFigType::ftTime);
              b->SetRangeHigh(3600);
              auto* c = mk(TScaleType::sctXB, 10, 170, 400, 80);
              c->SetLabelType(TFigType::ftDateTime);
              // A range from 06:00 on 1 March 2024 (0.25 of a day) to 12:00 on 2 March (0.5 of a
              // day), which is 30 hours and crosses midnight once.
              c->SetRangeLow(EncodeDate(2024, 3, 1) + 0.25);
              c->SetRangeHigh(EncodeDate(2024, 3, 2) + 0.5);
              c->SetMinTicks(4);
              auto* d = mk(TScaleType::sctXT, 10, 260, 400, 60);
              d->SetLabelType(TFigType::ftUserText);
              d->SetRangeHigh(4);
              // Five texts separated by "|".
              d->SetUserTickText("Mon|Tue|Wed|Thu|Fri");
              d->SetMinTicks(4);
              d->SetShortTicks(false);
              auto* e = mk(TScaleType::sctYL, 420, 10, 110, 310);
              e->SetRangeLow(1);
              e->SetRangeHigh(10000);
              // A logarithmic axis from 1 to 10000, which spans four decades.
              e->SetLogarithmic(true);
              e->SetMinTicks(5);
              auto* g = mk(TScaleType::sctYR, 540, 10, 110, 310);
              g->SetRangeLow(-1);
              g->SetRangeHigh(1);
              g->SetMinTicks(8);
              g->SetCaption("U [V]");
              g->SetCaptionPosX(-60);
              g->SetCaptionPosY(-16);
              g->SetFrameStyle(TFrameStyle::fsRaised);
            });

  ok &= add({"colorscales.png", "TColorScale", "A horizontal and a vertical colour scale over the rainbow palette with their cross-hairs; the vertical one extends its colours beyond the colour interval."},
            420, 280, [](TForm* f) {
              auto* h = new TColorScale(f);
              h->SetParent(f);
              h->SetBounds(10, 10, 300, 75);
              h->SetCaption("Temperature");
              h->SetCaptionPosY(2);
              h->SetCaptionSize(9);
              h->SetMarginTop(20);
              h->SetColorLow(-8);
              h->SetColorHigh(8);
              // The cross-hair stands at 3.5 within the colour interval of -8 to 8.
              h->CrossHair()->SetCrossHPosX(3.5);
              auto* v = new TColorScale(f);
              v->SetParent(f);
              v->SetBounds(320, 10, 90, 260);
              v->SetOrientation(TColScaleOrientation::csoVertical);
              v->SetMarginRight(50);
              v->SetMarginLeft(12);
              v->SetMarginTop(12);
              v->SetMarginBottom(12);
              v->SetColorLow(-5);
              v->SetColorHigh(5);
              v->SetExtendColors(true);
              v->CrossHair()->SetCrossHColor(clBlack);
              v->CrossHair()->SetCrossHLineType(TPenStyle::psSolid);
              // The cross-hair at -2 lies inside the vertical scale's interval of -5 to 5.
              v->CrossHair()->SetCrossHPosY(-2);
            });
#endif

  {
    // Drawing routines, not a control: marks and frames drawn on a bitmap.
    Entry e{"marks.png", "Marks and frame styles",
            "The 52 data-point marks of DrawMarkOnCanvas (codes 0 to 51, then the character marks 65, 200 and 209) and "
            "the six frame styles of DrawFrame in the black-white-gray colours."};
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf32bit);
    bmp.SetSize(470, 250);
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 470, 250));
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetSize(7);
    const uint8_t chars[] = {65, 200, 209};
    // 55 marks: i = 0..51 draw codes 0..51, and i = 52..54 take the three character codes from
    // chars. They are laid out 14 to a row, so the fourth row holds 13; for example, i = 53 is
    // column 11 of row 3, at x = 370 and y = 116, with code 200.
    for (int i = 0; i < 55; ++i) {
      const int col = i % 14, row = i / 14;
      const int x = 18 + col * 32, y = 14 + row * 34;
      const uint8_t code = i < 52 ? static_cast<uint8_t>(i) : chars[i - 52];
      c->Pen()->SetColor(clNavy);
      c->Brush()->SetColor(clYellow);
      // Each mark is drawn with the navy pen and yellow brush set just before, both set again
      // every time round the loop.
      DrawMarkOnCanvas(c, code, x, y);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      c->Font()->SetColor(clGray);
      const std::string num = std::to_string(code);
      // The number is centred under its mark by taking half its text width off x, and placed 8
      // pixels below the mark's point.
      c->TextOut(x - c->TextWidth(num) / 2, y + 8, num);
    }
    const char* names[] = {"fsNone", "fsSimple", "fsLowered", "fsRaised", "fsEmbossed", "fsEngraved"};
    c->Brush()->SetColor(clSilver);
    // A silver band over the lower 100 pixels, behind the frames.
    c->FillRect(Rect(0, 150, 470, 250));
    for (int i = 0; i < 6; ++i) {
      // Frames 66 wide, 76 apart, with lefts from 10 to 390; the last ends at 456, inside the
      // 470-wide bitmap.
      const int l = 10 + i * 76, t = 165;
      // The enum value is i itself, while the caption comes from names. The two match only while
      // the enum's first six values run in the order names lists.
      DrawFrame(c, static_cast<TFrameStyle>(i), l, t, l + 66, t + 60, clWhite, clSilver, clGray, clBlack, clBlack);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      c->Font()->SetColor(clBlack);
      c->TextOut(l + 33 - c->TextWidth(names[i]) / 2, t + 24, names[i]);
    }
    bmp.SaveToFile(dir + "/" + e.File);
    done.push_back(e);
  }


  ok &= add({"gradfill.png", "TGradFill", "Gradient panels: the default 16 horizontal bands, 8 vertical bands with a grid and a lowered frame, a mid band across and along with a raised frame, and flipped colours."},
            560, 140, [](TForm* f) {
              struct G {
                TGradType type;
                int32_t n;
                TGridMode grid;
                TFrameStyle frame;
                bool flipped;
              } gs[] = {
                  {TGradType::gtHoriz, 16, TGridMode::gmNone, TFrameStyle::fsNone, false},
                  {TGradType::gtVert, 8, TGridMode::gmVert, TFrameStyle::fsLowered, false},
                  {TGradType::gtMidBandHoriz, 16, TGridMode::gmNone, TFrameStyle::fsRaised, false},
                  {TGradType::gtMidBandVert, 32, TGridMode::gmNone, TFrameStyle::fsSimple, false},
                  {TGradType::gtHoriz, 6, TGridMode::gmBoth, TFrameStyle::fsEmbossed, true},
              };
              for (int i = 0; i < 5; ++i) {
                auto* g = new TGradFill(f);
                g->SetParent(f);
                // Panels 100 wide, 110 apart, with lefts from 8 to 448; the last ends at 548,
                // inside the 560-wide form.
                g->SetBounds(8 + i * 110, 8, 100, 121);
                g->SetFillType(gs[i].type);
                g->SetNrColors(gs[i].n);
                g->SetGridMode(gs[i].grid);
                g->SetFrameStyle(gs[i].frame);
                g->SetColorFlipped(gs[i].flipped);
              }
            });

  // The sections of the other packages.
  FormShots shots(dir, done);
  // The registered sections run after the pictures above, in the sorted order of their keys, so
  // their entries follow the built-in ones on the index page.
  for (auto& [key, run] : Sections()) run(shots);
  ok &= shots.Ok();

  // The index page.
  std::ofstream idx(dir + "/index.md");
  // Written whatever happened above; it lists only the entries in done, so a picture that failed
  // has no section here.
  idx << "# Gallery\n\nPictures of the library's controls, made by `scripts/gallery.sh` "
         "(the program `qyr_gallery`, run headless).  Each control adds its picture here.\n\n";
  // Each entry gets a heading, its text and an image link by bare file name, which resolves
  // because the pictures sit in the same folder as index.md.
  for (const auto& e : done) idx << "## " << e.Title << "\n\n" << e.Text << "\n\n![" << e.Title << "](" << e.File << ")\n\n";
  // Parsed as (ok && idx.good()) ? 0 : 1. The result is 0 only when every picture was written and
  // the index stream has not failed.
  return ok && idx.good() ? 0 : 1;
}
