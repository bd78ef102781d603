// Gallery pictures of the picture controls: on/off buttons in every style and state,
// seven-segment displays, the dot-matrix label with its raster font, and a slide strip.
#include <QColor>
#include <QImage>
#include <QPainter>

#include <string>

#include "tools/gallery/gallery.h"

#include "gui/QYR_RasterLab.h"
#include "gui/QYR_Thumbnails.h"
#include "gui/QYR_onoffbut.h"
#include "gui/QYR_picres.h"
#include "gui/QYR_sevenseg.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// The names are indexed by style number: StyleGrid casts index i to TOnOffButStyle and labels that
// button with kStyleNames[i], so the order here must follow the enum and the 24 entries match the
// loop's 24.
const char* const kStyleNames[] = {"User", "Checkbox", "RadioBut", "SlideTB", "SlideLR", "ColSlideTB",
                                   "ColSlideLR", "LedRedGreen", "ArrowTopRgt", "ArrowUpDown", "ArrowLeftRight",
                                   "TrafficLPed", "BeveledLed", "SmileyYellow", "SmileyRedGrn", "Bulb",
                                   "ButLamp", "HDLeft", "HDRight", "User1", "User2", "User3", "User4", "User5"};

// Every style in a grid, each in the state and enabled state given.
void StyleGrid(TForm* f, bool on, bool enabled) {
  // Six buttons per row, 120 x 90 on a 126 x 96 pitch: i = 7 sits at x 132, y 102, and four rows
  // fill the 762 x 390 form exactly with 6-pixel margins.
  for (int i = 0; i < 24; ++i) {
    auto* b = new TOnOffBut(f);
    b->SetParent(f);
    b->SetBounds(6 + (i % 6) * 126, 6 + (i / 6) * 96, 120, 90);
    b->SetButStyle(static_cast<TOnOffButStyle>(i));
    b->SetBottomText(kStyleNames[i]);
    b->SetTopText(on ? "on" : "off");
    // AutoCenter is turned off before the explicit spaces are set from the glyph size.
    b->SetAutoCenter(false);
    // The glyph is centred horizontally in 120 pixels and vertically in a 50-pixel band that
    // starts 20 down; a glyph 40 x 30 gives spaces of 40 and 30.
    b->SetLeftSpace((120 - b->GlyphWidth()) / 2);
    b->SetTopSpace(20 + (50 - b->GlyphHeight()) / 2);
    b->SetOnOff(on);
    b->SetEnabled(enabled);
  }
}

// Enlarges both sides by k with QImage::scaled, whose defaults ignore aspect ratio and use fast
// transformation, so each pixel becomes a k x k block; k = 1 keeps the size.
QImage Scaled(const QImage& img, int k) { return img.scaled(img.width() * k, img.height() * k); }

gallery::Section section("52-pictures", [](gallery::Shots& g) {
  g.Form({"onoffbut_on.png", "TOnOffBut",
          "All 24 button styles switched on, enabled: the picture in the middle, captions above and below."},
         762, 390, [](TForm* f) { StyleGrid(f, true, true); });
  g.Form({"onoffbut_off.png", "TOnOffBut", "The same styles switched off."}, 762, 390,
         [](TForm* f) { StyleGrid(f, false, true); });
  g.Form({"onoffbut_disabled.png", "TOnOffBut",
          "Disabled buttons, on in the top rows, off below: grey pictures and engraved captions."},
         762, 390, [](TForm* f) {
           StyleGrid(f, true, false);
           // Starting from all on, controls indexed below 12 stay on and the rest are switched
           // off; dynamic_cast skips any control that is not a TOnOffBut.
           for (int32_t i = 0; i < f->ControlCount(); ++i)
             if (auto* b = dynamic_cast<TOnOffBut*>(f->Controls(i))) {
               b->SetOnOff(i < 12);
               b->SetTopText(i < 12 ? "on" : "off");
             }
         });
  g.Form({"onoffbut_group.png", "TOnOffBut",
          "Captions on all four sides, a group of radio buttons (one on) and a transparent button over a "
          "coloured panel."},
         520, 130, [](TForm* f) {
           auto* a = new TOnOffBut(f);
           a->SetParent(f);
           a->SetBounds(6, 6, 200, 110);
           a->SetButStyle(TOnOffButStyle::oobsLedRedGreen);
           a->SetLeftText("left");
           a->SetRightText("right");
           a->SetTopText("top");
           a->SetBottomText("bottom");
           // Buttons start on, and one switched on turns the others of its group off: the
           // group is formed first and then one of them switched on.
           TOnOffBut* radios[3];
           for (int i = 0; i < 3; ++i) {
             auto* r = radios[i] = new TOnOffBut(f);
             r->SetParent(f);
             r->SetBounds(212, 6 + i * 38, 110, 34);
             r->SetButStyle(TOnOffButStyle::oobsRadioBut);
             r->SetAutoCenter(false);
             r->SetLeftSpace(8);
             r->SetTopSpace(9);
             r->SetRightText(std::string("Channel ") + char('A' + i));
             r->SetGroupIndex(1);
             r->SetFrameStyle(TFrameStyle::fsNone);
           }
           radios[1]->SetOnOff(true);
           auto* panel = new TPanel(f);
           panel->SetParent(f);
           panel->SetBounds(330, 6, 180, 110);
           panel->SetCaption("");
           panel->SetColor(TColor(0x0060C0));  // a dark orange, so that white captions read
           auto* tb = new TOnOffBut(f);
           // The form owns tb, but tb's parent is the panel, so 10,10 is measured within the
           // panel.
           tb->SetParent(panel);
           tb->SetBounds(10, 10, 160, 90);
           tb->SetButStyle(TOnOffButStyle::oobsSmileyYellow);
           tb->SetColorText(clWhite);
           tb->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
           tb->Font()->SetSize(11);
           tb->SetTransparent(true);
           tb->SetTopText("transparent");
           tb->SetBottomText("over a panel");
         });
  {
    // The sheets, three times enlarged, on a neutral grey.
    const auto names = GuiPictureNames();
    // 640 is only working height; the result is cropped to the rows actually used before it is
    // handed on.
    QImage out(900, 640, QImage::Format_RGB32);
    out.fill(QColor(200, 200, 200));
    QPainter p(&out);
    int x = 8, y = 8, rowH = 0;
    for (const auto& n : names) {
      // rfind at position 0 tests for the prefix, so every picture whose name starts with "SEG" is
      // left to the segments picture below.
      if (n.rfind("SEG", 0) == 0) continue;
      auto bmp = LoadGuiPicture(n);
      const QImage img = Scaled(bmp->Image(), 3);
      // Wrap when the next image would come within 8 pixels of the right edge: at x 700 a 210-wide
      // image (700 + 210 > 892) moves to x 8 on a new row.
      if (x + img.width() > out.width() - 8) {
        x = 8;
        // The 22 added below the tallest image of the row leaves room for the name drawn 14 below
        // each picture.
        y += rowH + 22;
        rowH = 0;
      }
      p.drawImage(x, y, img);
      p.setPen(Qt::black);
      p.drawText(x, y + img.height() + 14, QString::fromStdString(n));
      // The step is at least 90 + 12 so a narrow picture still leaves room for its name.
      x += std::max(img.width(), 90) + 12;
      rowH = std::max(rowH, img.height());
    }
    p.end();
    // The height y + rowH + 24 ends just below the last row's names.
    g.Image({"onoffbut_sheets.png", "TOnOffBut artwork",
             "The picture sheets, three times enlarged: on left, off right, enabled above, disabled below; "
             "the pink key colour $EBBEEB is transparent."},
            out.copy(0, 0, 900, y + rowH + 24));
  }

  g.Form({"sevenseg.png", "TSevenSeg",
          "Seven-segment displays: the default \"8.8.8.8.\", \"-1.5\", a time, a temperature with the degree "
          "sign, the hexadecimal letters and a plus sign, in several colours."},
         460, 260, [](TForm* f) {
           // Each entry gives the text, digit count, foreground and background colours and bounds
           // of one display, in two columns at x 6 and 232.
           struct S { const char* text; int digits; TColor fg, bg; int x, y, w, h; } ss[] = {
               {"8.8.8.8.", 4, clRed, TColor(0x333333), 6, 6, 216, 76},
               {"-1.5", 4, clLime, TColor(0x202020), 232, 6, 216, 76},
               {"12:34", 5, TColor(0x00A0FF), clBlack, 6, 90, 216, 76},
               {"21.5\xC2\xB0" "C", 6, clYellow, TColor(0x303030), 232, 90, 216, 76},
               {"AbCdEF", 6, TColor(0xFFC080), TColor(0x402000), 6, 174, 216, 76},
               {"+0.25", 5, clRed, clWhite, 232, 174, 216, 76},
           };
           for (const auto& s : ss) {
             auto* d = new TSevenSeg(f);
             d->SetParent(f);
             d->SetBounds(s.x, s.y, s.w, s.h);
             d->SetNumDigits(s.digits);
             d->SetColorText(s.fg);
             d->SetColorBackGnd(s.bg);
             d->SetCaption(s.text);
           }
         });
  {
    QImage out(800, 450, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    int x = 8;
    for (const char* n : {"SEGVERT", "SEGHORZ", "SEGDOT", "SEGPLUS", "SEGCOLON", "SEGDEG"}) {
      auto bmp = LoadGuiPicture(n);
      const int y = 8;
      // The loop stops at the first picture that would pass x 792, so no picture after it is
      // drawn.
      if (x + bmp->Width() > 792) break;
      p.drawImage(x, y, bmp->Image());
      p.setPen(QColor(160, 160, 160));
      // The grey frame is drawn one pixel outside the picture on every side.
      p.drawRect(x - 1, y - 1, bmp->Width() + 1, bmp->Height() + 1);
      p.setPen(Qt::black);
      p.drawText(x, y + bmp->Height() + 16, n);
      x += bmp->Width() + 12;
    }
    // The master image of an eight with its point, as the display builds it.
    TSevenSeg seg(nullptr);
    // seg has no owner and lives on the stack only to build digit images; its text colour is set
    // before the first CreateDigit.
    seg.SetColorText(clRed);
    // After each CreateDigit call, DigitImage is drawn before the next call replaces what it
    // shows.
    seg.CreateDigit("8", true);
    // Scaled with k = 1 keeps the size, and all four images are stretched to 156 x 216, placed 168
    // apart from x 8.
    p.drawImage(8, 230, Scaled(seg.DigitImage()->Image(), 1).scaled(156, 216));
    seg.CreateDigit("\xC2\xB0", false);
    p.drawImage(176, 230, seg.DigitImage()->Image().scaled(156, 216));
    seg.CreateDigit("+", false);
    p.drawImage(344, 230, seg.DigitImage()->Image().scaled(156, 216));
    seg.CreateDigit(":", false);
    p.drawImage(512, 230, seg.DigitImage()->Image().scaled(156, 216));
    p.end();
    g.Image({"sevenseg_segments.png", "TSevenSeg artwork",
             "The six segment pictures (black shapes on white, flood-filled with the text colour), and the "
             "master images of an eight with its point, the degree sign, the plus sign and the colon at half size."},
            out);
  }

  g.Form({"rasterlab.png", "TRasterLab",
          "Dot-matrix labels: the default, a bigger text in amber without the block separation, the full raster, "
          "lit dots only, a platform font rendered into the matrix, and a text scrolled half out."},
         620, 330, [](TForm* f) {
           // add captures the form by value and makes every label 608 wide at x 6, with only top,
           // height and text varying.
           auto add = [f](int y, int h, const std::string& text) {
             auto* l = new TRasterLab(f);
             l->SetParent(f);
             l->SetBounds(6, y, 608, h);
             l->SetText(text);
             return l;
           };
           add(6, 52, "Text");
           auto* b = add(62, 52, "Uptime 12:34:56");
           b->SetColorDotOn(TColor(0x00B0FF));
           b->SetCharBlockMode(TRDBlockMode::rdbmRaster);
           auto* c = add(118, 40, "abc xyz g\xC3\xA4rtner \xC3\x84\xC3\x96\xC3\x9C \xE2\x82\xAC 100,-");
           c->SetDotSize(2);
           c->SetColorDotOn(clWhite);
           c->SetColorDotOff(TColor(0x303030));
           auto* d = add(162, 40, "lit dots only, fsRaised");
           d->SetDotSize(2);
           d->SetCharBlockMode(TRDBlockMode::rdbmOff);
           d->SetFrameStyle(TFrameStyle::fsRaised);
           d->SetColorDotOn(clRed);
           auto* e = add(206, 60, "DejaVu Sans 10");
           e->Font()->SetName("DejaVu Sans");
           e->Font()->SetSize(10);
           e->SetDotSize(2);
           e->SetDotSpacing(1);
           auto* s = add(270, 52, "scrolling");
           // The text of this last label starts at position 500 of its 608-pixel width.
           s->SetPosX(500);
         });
  g.Form({"rasterlab_font.png", "TRasterLab font",
          "The built-in 7 x 12 raster font, codes 32 to 255 (Windows-1252) in rows of 32, fixed width."},
         820, 7 * 40 + 12, [](TForm* f) {
           // Row r holds codes 32 + 32r to 63 + 32r, so seven rows cover 32 to 255, and the form
           // height 7 * 40 + 12 fits the last row, which ends at 284.
           for (int row = 0; row < 7; ++row) {
             std::string text;
             for (int code = 32 + row * 32; code < 64 + row * 32; ++code) text += Cp1252ToUtf8(static_cast<uint8_t>(code));
             auto* l = new TRasterLab(f);
             l->SetParent(f);
             l->SetBounds(6, 6 + row * 40, 808, 38);
             l->SetDotSize(2);
             l->SetDotSpacing(1);
             // Fixed width lines up the characters in columns from row to row.
             l->SetProportional(false);
             l->SetPosY(2);
             l->SetText(text);
           }
         });

  g.Form({"thumbnails.png", "TThumbnails",
          "A slide strip: pictures supplied by the host (landscape and portrait), empty numbered slides, a "
          "selected slide, a slide shown as its frame only, one left out but marked, and marks on pictures."},
         574, 330, [](TForm* f) {
           // The strip fills the whole 574 x 330 form.
           auto* t = new TThumbnails(f);
           t->SetParent(f);
           t->SetBounds(0, 0, 574, 330);
           t->SetSlideSize(110);
           t->SetFirstThumbIdx(1);
           t->SetSelectedSlide(3, true);
           t->SetColorMark(clRed);
           // The host is asked for each slide by id and answers through how, mark and buf.
           t->OnImageRequest = [](TObject*, int32_t id, TImageRequestProcessing& how, int32_t& mark, TBitmap*& buf) {
             // Ids 5 and 6 are answered before the drawing path below.
             if (id == 5) {
               how = TImageRequestProcessing::irpShowFrameOnly;
               return;
             }
             if (id == 6) {
               how = TImageRequestProcessing::irpShowNothing;
               mark = 1;
               return;
             }
             // Ids 3, 7, 11 and so on return without setting how or touching buf.
             if (id % 4 == 3) return;  // empty numbered slides
             how = TImageRequestProcessing::irpShowSlide;
             // Even ids get a 60 x 90 portrait picture, odd ids a 90 x 60 landscape one.
             const bool portrait = id % 2 == 0;
             buf->SetSize(portrait ? 60 : 90, portrait ? 90 : 60);
             TCanvas* c = buf->Canvas();
             for (int y = 0; y < buf->Height(); ++y) {
               // One horizontal line per pixel row: green climbs from 0 at the top to nearly 255
               // at the bottom, and for id 2 red is 80 and blue 170; the uint8_t casts wrap once
               // 40 + 20 * id passes 255, from id 11 on.
               c->Pen()->SetColor(RGB(static_cast<uint8_t>(40 + 20 * id), static_cast<uint8_t>(y * 255 / buf->Height()),
                                      static_cast<uint8_t>(200 - 15 * id)));
               c->MoveTo(0, y);
               c->LineTo(buf->Width(), y);
             }
             c->Brush()->SetColor(clYellow);
             c->Pen()->SetColor(clBlack);
             // The yellow ellipse fills the middle third of the picture in both directions.
             c->Ellipse(buf->Width() / 3, buf->Height() / 3, buf->Width() * 2 / 3, buf->Height() * 2 / 3);
             // Only slide 2 gets mark 4, after its picture is drawn.
             if (id == 2) mark = 4;
           };
         });
});

}  // namespace
