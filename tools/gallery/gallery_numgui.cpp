// Gallery pictures of the numeric controls: the numeric label and the numeric edit field.
#include "gallery.h"

#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumLab.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

using namespace qyr;

namespace {

// Creates a numeric label at x 8 with a fixed size of 250 x 28, a left space of 70 and a label
// width of 120, then sets the display type, precision, value and both texts. It returns the label
// so callers can change more, such as moving it into the second column.
TNumLab* Lab(TWinControl* Parent, int32_t Top, TDisplay Type, int32_t Precision, double Value,
             const std::string& LeftText, const std::string& RightText) {
  auto* l = new TNumLab(Parent);
  l->SetParent(Parent);
  l->SetBounds(8, Top, 250, 28);
  l->SetLeftSpace(70);
  l->SetLabWidth(120);
  l->SetDisplayType(Type);
  l->SetDecP(Precision);
  l->SetLabValue(Value);
  l->SetLeftText(LeftText);
  l->SetRightText(RightText);
  return l;
}

// The first column uses tops 8 to 136 in steps of 32, and the second column reuses tops 8, 40 and
// 72 with SetLeft(276).
gallery::Section numgui("50-numgui", [](gallery::Shots& g) {
  g.Form({"numlab.png", "TNumLab",
          "Numeric labels: fixed point, hexadecimal with a raised frame, exponent with an embossed frame, a date, "
          "degrees, minutes and seconds, a number too wide for its box (the overflow indicator), a state text "
          "with a simple frame, a disabled label and a transparent label on a coloured panel."},
         540, 190, [](TForm* f) {
           // The picture shows nine labels in dtFixP, dtHex, dtExp, dtDateTime, dtDegMinSec,
           // dtFloat and dtState types.
           Lab(f, 8, TDisplay::dtFixP, 3, 3.14159, "U", "V");
           Lab(f, 40, TDisplay::dtHex, 8, 48879, "addr", "")->SetFrameStyle(TFrameStyle::fsRaised);
           TNumLab* e = Lab(f, 72, TDisplay::dtExp, 4, 6.02214076e23, "NA", "1/mol");
           e->SetFrameStyle(TFrameStyle::fsEmbossed);
           e->SetColorLabBakG(clWhite);
           Lab(f, 104, TDisplay::dtDateTime, 2, EncodeDate(2026, 12, 14), "date", "");
           TNumLab* d = Lab(f, 136, TDisplay::dtDegMinSec, 1, 47.2625, "lat", "N");
           d->SetColorLabText(TColor(0x800000));
           // A third shown with 15 digits in the 120-pixel label width is the overflow case the
           // picture shows.
           TNumLab* o = Lab(f, 8, TDisplay::dtFloat, 15, 1.0 / 3.0, "ratio", "");
           o->SetLeft(276);
           o->SetAlignment(TAlignment::taLeftJustify);
           // In dtState the value 0 is passed, and the text shown comes from SetStateText.
           TNumLab* s = Lab(f, 40, TDisplay::dtState, 2, 0, "state", "");
           s->SetLeft(276);
           s->SetStateText("no signal");
           s->SetFrameStyle(TFrameStyle::fsSimple);
           TNumLab* x = Lab(f, 72, TDisplay::dtFixP, 1, -12.75, "off", "mV");
           x->SetLeft(276);
           x->SetEnabled(false);
           // The panel covers 272,104 to 532,174, and the label t made below is parented to it, so
           // the 8 and 20 that Lab sets are taken within the panel.
           auto* p = new TPanel(f);
           p->SetParent(f);
           p->SetBounds(272, 104, 260, 70);
           p->SetColor(TColor(0xB0E0FF));
           p->SetCaption("");
           TNumLab* t = Lab(p, 20, TDisplay::dtFixP, 2, 21.5, "temp", "deg C");
           t->SetColorLabBakG(TColor(0xE0FFFF));
           // The label background colour is set before transparency is switched on.
           t->SetTransparent(true);
         });
  g.Form({"numio.png", "TNumIO",
          "Numeric edit fields: a fixed point field with two decimals, a dynamic field holding a hexadecimal "
          "number, a number in exponent notation, a decimal comma field, and a read-only field."},
         320, 176, [](TForm* f) {
           // Each entry gives one row: the label caption, input format, decimal separator, numeric
           // value and read-only flag.
           struct F {
             const char* caption;
             TInFormat format;
             TDecPSep sep;
             double value;
             bool readOnly;
           } fields[] = {
               {"fixed point", TInFormat::itFixPoint, TDecPSep::dsDot, 12.5, false},
               {"dynamic", TInFormat::itDynamic, TDecPSep::dsDot, 0, false},
               {"exponent", TInFormat::itExp, TDecPSep::dsDot, 6.02214076e23, false},
               {"comma", TInFormat::itFloat, TDecPSep::dsComma, 0, false},
               {"read-only", TInFormat::itInt, TDecPSep::dsDot, 42, true},
           };
           int32_t top = 8;
           for (const auto& fd : fields) {
             auto* l = new TLabel(f);
             l->SetParent(f);
             // Each caption label sits 4 pixels below its 24-pixel field's top.
             l->SetBounds(8, top + 4, 90, 20);
             l->SetCaption(fd.caption);
             auto* io = new TNumIO(f);
             io->SetParent(f);
             io->SetBounds(110, top, 200, 24);
             // A range of plus or minus 1e30 is wide enough for the exponent field's 6.02e23.
             io->SetRangeHigh(1e30);
             io->SetRangeLow(-1e30);
             io->SetInputFormat(fd.format);
             io->SetDecPSep(fd.sep);
             // The dynamic and comma fields take their content as text in their own notation, a
             // $-prefixed hex number and a decimal comma; all other fields take the numeric value.
             if (fd.format == TInFormat::itDynamic) io->SetText("$1F40");
             else if (fd.format == TInFormat::itFloat) io->SetText("3,25");
             else io->SetLabValue(fd.value);
             // Read-only is applied last, after the field's content is in place.
             io->SetReadOnly(fd.readOnly);
             // Rows are 32 apart, at tops 8, 40, 72, 104 and 136, so the last field ends at 160
             // inside the 176-pixel form.
             top += 32;
           }
         });
});

}  // namespace
