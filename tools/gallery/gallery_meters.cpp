// The gallery's pictures of the numeric entry field, the panel meter and the bar indicator.
#include "tools/gallery/gallery.h"

#include <string>

#include "gui/QYR_Meter.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_ProgBar.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

gallery::Section meters("50-meters", [](gallery::Shots& g) {
  g.Form({"numio2.png", "TNumIO2",
          "Self-drawn numeric fields: left and right texts, spin buttons, a gauge below the box, a value out of "
          "range in the warning colours, a hexadecimal field and a disabled one."},
         440, 200, [](TForm* f) {
           // Every field is 200 pixels wide and parented to the form, so only the position and the
           // height vary: 40 for the two fields with a gauge (b and e), 28 for the rest.
           auto field = [&](int x, int y, int h) {
             auto* n = new TNumIO2(f);
             n->SetParent(f);
             n->SetBounds(x, y, 200, h);
             return n;
           };
           // Fields sit in two columns at x 10 and x 225, with rows at y 10, 50 and 100 in each.
           auto* a = field(10, 10, 28);
           a->SetLeftText("U =");
           a->SetRightText("V");
           a->SetValue(12.5);
           auto* b = field(10, 50, 40);
           b->SetLeftText("f =");
           b->SetRightText("Hz");
           b->SetButVisible(true);
           // A button height of 28 inside the 40-pixel field leaves the rest of the height below
           // it.
           b->SetButHeight(28);
           b->SetGaugeVisible(true);
           b->SetValue(640);
           auto* c = field(10, 100, 28);
           c->SetLeftText("T =");
           c->SetRightText("K");
           // No range is set on c, so the value 2000 is held against whatever range a new TNumIO2
           // starts with.
           c->SetValue(2000);
           auto* d = field(225, 10, 28);
           d->SetInputFormat(TInFormat::itHex);
           d->SetLeftSpace(20);
           d->SetLeftText("$");
           d->SetButVisible(true);
           // The upper bound of 65535 is given before the value 48879, which lies below it.
           d->SetRangeHigh(65535);
           d->SetValue(48879);
           auto* e = field(225, 50, 40);
           e->SetInputFormat(TInFormat::itFixPoint);
           e->SetFixPointDecPlaces(3);
           e->SetAlignment(TAlignment::taRightJustify);
           e->SetFrameStyle(TFrameStyle::fsRaised);
           e->SetGaugeVisible(true);
           e->SetGaugeFrameStyle(TFrameStyle::fsSimple);
           e->SetGaugeColor(TColor(0x008000));
           // As with d, the upper bound is set before the value, and 3.142 lies below it.
           e->SetRangeHigh(10);
           e->SetValue(3.142);
           e->SetLeftText("x =");
           auto* h = field(225, 100, 28);
           h->SetLeftText("off");
           h->SetValue(7);
           // The field is disabled only after its text and value are set.
           h->SetEnabled(false);
         });

  g.Form({"meters.png", "TMeter",
          "Panel meters in the six layouts (90, 120, 180, 270, 300 and 360 degrees) with the default rims, "
          "scales of three to five intervals and captions."},
         900, 420, [](TForm* f) {
           // layouts and names are parallel arrays of six entries, and index i picks one from
           // each.
           const TMeterLayout layouts[] = {TMeterLayout::mlCirc90,  TMeterLayout::mlCirc120,
                                           TMeterLayout::mlCirc180, TMeterLayout::mlCirc270,
                                           TMeterLayout::mlCirc300, TMeterLayout::mlCirc360};
           const char* names[] = {"90", "120", "180", "270", "300", "360"};
           for (int i = 0; i < 6; ++i) {
             auto* m = new TMeter(f);
             m->SetParent(f);
             // Three meters per row, each 297 x 209 with 2-pixel gaps: column i % 3 and row i / 3,
             // so i = 4 lands at x 2 + 299 = 301, y 2 + 211 = 213.
             m->SetBounds(2 + (i % 3) * 299, 2 + (i / 3) * 211, 297, 209);
             m->SetMeterLayout(layouts[i]);
             m->SetMeterMaxValue(100);
             // The high threshold equals the maximum, 100.
             m->SetThresholdHigh(100);
             // 3 + i % 3 gives 3, 4 and 5 ticks along each row, and the second row repeats the
             // pattern.
             m->SetMeterNrTicks(3 + i % 3);
             m->SetMeterDecPlaces(0);
             m->SetCaption(std::string(names[i]) + " degrees");
             // Needle values rise in steps of 12, from 20 on the 90-degree meter to 80 on the
             // 360-degree one.
             m->SetValue(20 + 12 * i);
           }
         });

  g.Form({"meter_log.png", "TMeter, logarithmic",
          "A logarithmic meter from 1 to 1000 with the low, normal and high bands, a second needle, shadowed "
          "needles with a head opening of 40 degrees and the high lamp lit."},
         320, 230, [](TForm* f) {
           auto* m = new TMeter(f);
           m->SetParent(f);
           m->SetBounds(10, 10, 297, 209);
           m->SetMeterLayout(TMeterLayout::mlCirc270);
           m->SetMeterMaxValue(1000);
           // The scale runs from 1 to 1000, and its lower end stays above zero, where a logarithm
           // is not defined.
           m->SetMeterMinValue(1);
           m->SetLogarithmic(true);
           m->SetMeterDecPlaces(0);
           m->SetScaleBkVisible(true);
           m->SetScaleBkWidth(12);
           // Thresholds 5 and 300 bound the low and high bands, so the main value of 500 lies in
           // the high band and the second value of 20 in the normal one.
           m->SetThresholdLow(5);
           m->SetThresholdHigh(300);
           m->SetCaption("mbar");
           m->SetFrameStyle(TFrameStyle::fsEmbossed);
           // The main needle casts its shadow at an offset of (3, -3); the second needle gets only
           // a horizontal offset of 2.
           m->NeedleLayout()->SetShadowDx(3);
           m->NeedleLayout()->SetShadowDy(-3);
           m->NeedleLayout()->SetThickness(4);
           m->NeedleLayout()->SetHeadAngle(40);
           m->NeedleLayout()->SetColorBody(TColor(0x0000C0));
           // The second needle must be made visible, and its value comes from SetValueSec, not
           // SetValue.
           m->NeedleLayoutSec()->SetVisible(true);
           m->NeedleLayoutSec()->SetPercentNeedleLength(70);
           m->NeedleLayoutSec()->SetShadowDx(2);
           m->NeedleLayoutSec()->SetColorBody(TColor(0xC08000));
           m->SetValueSec(20);
           m->SetValue(500);
         });

  g.Form({"progbars.png", "TProgBar",
          "Bar indicators: the default bar, a gradient laid over the track (cover), stretched over the bar "
          "(stretch) and moving with the tip (move), each at 60 percent with a grid and rotated value texts; "
          "bars growing upward, downward and leftward."},
         520, 250, [](TForm* f) {
           // This works like the field helper above, but width and height are both passed in.
           auto bar = [&](int x, int y, int w, int h) {
             auto* b = new TProgBar(f);
             b->SetParent(f);
             b->SetBounds(x, y, w, h);
             return b;
           };
           // The first bar keeps every default setting.
           bar(10, 10, 300, 28);
           // maps[i] gives the three gradient bars cover, stretch and move, at y 50, 90 and 130.
           const TColorMapping maps[] = {TColorMapping::cgmCover, TColorMapping::cgmStretch, TColorMapping::cgmMove};
           for (int i = 0; i < 3; ++i) {
             auto* b = bar(10, 50 + 40 * i, 300, 28);
             b->SetShowColorGradient(true);
             b->SetColorMapMode(maps[i]);
             b->SetValue(60);
             b->SetGridDist(20);
             // 150 is the middle of the 300-pixel bar.
             b->SetTextPosX(150);
             b->SetTextDecPlaces(1);
             // The outer frame is raised for cover, embossed for stretch and simple for move.
             b->SetFrameStyleOuter(i == 0 ? TFrameStyle::fsRaised : i == 1 ? TFrameStyle::fsEmbossed : TFrameStyle::fsSimple);
           }
           auto* l = bar(10, 180, 300, 28);
           l->SetDirection(TDirection::dirLeftward);
           l->SetColorMin(TColor(0x00A000));
           l->SetValue(35);
           // With right-justified text, 290 puts the text 10 pixels in from the right end of the
           // 300-pixel bar.
           l->SetTextPosX(290);
           l->SetTextAlignment(TAlignment::taRightJustify);
           // Three vertical 40 x 230 bars stand at x 340, 400 and 460, and text positions 20 and
           // 115 are half the width and half the height.
           auto* u = bar(340, 10, 40, 230);
           u->SetDirection(TDirection::dirUpward);
           u->SetShowColorGradient(true);
           u->SetColorMapMode(TColorMapping::cgmCover);
           u->SetValue(75);
           u->SetTextPosX(20);
           u->SetTextPosY(115);
           u->SetTextAngle(90);
           auto* d = bar(400, 10, 40, 230);
           d->SetDirection(TDirection::dirDownward);
           // The gradient of this bar runs from white at its minimum colour to black at its
           // maximum.
           d->SetColorMin(clWhite);
           d->SetColorMax(clBlack);
           d->SetShowColorGradient(true);
           d->SetValue(90);
           d->SetFrameStyleInner(TFrameStyle::fsEngraved);
           d->SetTextVisible(false);
           auto* e = bar(460, 10, 40, 230);
           e->SetDirection(TDirection::dirUpward);
           e->SetValue(150);  // beyond Max: drawn past the track
           e->SetTextPosX(20);
           e->SetTextPosY(200);
         });
});

}  // namespace
