// The 2-D chart in the gallery: items of every kind over a grid, text labels and cross-hairs.
#include <cmath>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

// All items go onto one TVexa in the order added; several items are altered after adding by
// reading back the last item, changing fields and writing it back.
static gallery::Section chartSection("30-chart", [](gallery::Shots& g) {
  g.Form({"chart.png", "TVexa",
          "A chart with a dotted grid, a shaded stripe of the background, a curve of line-to items, marks with "
          "error bars, rectangles, a bevelled box, a 3-D bar, an ellipse, an arrow, text items, two text labels "
          "and two cross-hairs."},
         520, 360, [](TForm* f) {
           auto* v = new TVexa(f);
           v->SetParent(f);
           v->SetBounds(10, 10, 500, 340);
           v->SetCaption("Measured signal");
           v->Scale1X()->SetCaption("time [s]");
           v->Scale1Y()->SetCaption("amplitude");
           // The curve below has t in 0..10 and |y| at most 1, so it lies inside the range 0..10
           // by -1.5..1.5 given here.
           v->SetRange(1, 0, -1.5, 10, 1.5);
           v->SetGridStyle(GridStyleType::gsDotLines);
           v->SetGridColor(clSilver);
           v->BackGroundImg()->SetAreaColor(0xF0F0E0);
           // The stripe runs from 6 to 8, the span named by the text "shaded: 6..8 s" added
           // further down.
           v->BackGroundImg()->SetAreaLeft(6);
           v->BackGroundImg()->SetAreaRight(8);
           v->BackGroundImg()->SetAreaMode(TBGAreaMode::bamVStripe);
           v->SetDataColor(clNavy);
           // The curve starts at (0, 0), which is the curve's own value at t = 0. There are 400
           // steps of 0.025; for example, i = 400 gives t = 10 and y = sin(17) * exp(-1.25).
           v->AddMoveTo(0, 0);
           for (int i = 1; i <= 400; ++i) {
             const double t = i * 10.0 / 400;
             v->AddLineTo(t, std::sin(t * 1.7) * std::exp(-t / 8));
           }
           v->SetDataColor(clRed);
           for (int i = 1; i <= 9; ++i) {
             const double t = i;
             v->AddMark(t, std::sin(t * 1.7) * std::exp(-t / 8), 3);
             TChartItem it;
             // NumItems() - 1 is the index of the last item, so this read-modify-write on the mark
             // just added relies on AddMark appending at the end.
             v->GetItem(v->NumItems() - 1, it);
             it.Kind = 17;
             it.X2 = 0.12;
             it.Y2 = 0.2;
             v->SetItem(v->NumItems() - 1, it);
           }
           v->SetDataColor(clGreen);
           v->SetFillColor(0xC0FFC0);
           v->AddRect(0.5, -1.3, 1.5, -0.8);
           // Transparency is a current setting read by AddRect, and it is switched on only around
           // the second rectangle.
           v->SetTransparentItems(true);
           v->AddRect(2, -1.3, 3, -0.8);
           v->SetTransparentItems(false);
           v->AddRect(3.5, -1.3, 4.5, -0.8);
           TChartItem it;
           v->GetItem(v->NumItems() - 1, it);
           it.Kind = 5;
           it.FillColor = clSilver;
           it.FrameColor1 = 0x404040;
           it.FrameColor2 = clWhite;
           it.FrameStyle = TFrameStyle::fsRaised;
           v->SetItem(v->NumItems() - 1, it);
           v->SetDataColor(clBlack);
           v->SetFillColor(0x40A0FF);
           v->AddRect(5, -1.3, 5.6, -0.4);
           v->GetItem(v->NumItems() - 1, it);
           it.Kind = 6;
           it.Param1 = 45;
           it.Param2 = 8;
           v->SetItem(v->NumItems() - 1, it);
           v->SetDataColor(clPurple);
           v->SetFillColor(0xFFC0FF);
           v->AddRect(8.6, 0.9, 0.6, 0.3);
           v->GetItem(v->NumItems() - 1, it);
           it.Kind = 9;
           v->SetItem(v->NumItems() - 1, it);
           v->SetDataColor(clMaroon);
           v->SetFillColor(clMaroon);
           v->AddLine(6.2, 1.2, 7.3, 0.4);
           v->GetItem(v->NumItems() - 1, it);
           it.Kind = 14;
           it.Param1 = 10;
           v->SetItem(v->NumItems() - 1, it);
           v->SetDataColor(clBlack);
           // Alignment is likewise a current setting, so it is set before each AddText that needs
           // it.
           v->SetTextAlignment(TAlignment::taLeftJustify);
           v->AddText(6.1, 1.3, 9, "maximum?");
           v->SetTextAlignment(TAlignment::taCenter);
           v->AddText(7, -1.05, 8, "shaded: 6..8 s");
           // AddTextLabel returns the label's index, which TextLabel(a) uses to style that label
           // afterwards.
           const int a = v->AddTextLabel(2.3, 0.9, clNavy, "damped\nsine", 0);
           v->TextLabel(a)->SetTxtLblMode(TTxtLblMode::tlShadow);
           v->TextLabel(a)->SetTxtLblColorBkg(0xE0FFFF);
           v->TextLabel(a)->SetTxtLblColorBrd(clNavy);
           v->TextLabel(a)->SetTxtLblShadowDx(3);
           v->TextLabel(a)->SetTxtLblShadowDy(3);
           const int b = v->AddTextLabel(9.5, -0.6, clBlack, "tail", 0);
           v->TextLabel(b)->SetTxtLblMode(TTxtLblMode::tlBox);
           v->TextLabel(b)->SetTxtLblColorBrd(clBlack);
           v->CrossHair1()->SetCrossHColor(clRed);
           v->CrossHair1()->SetCrossHLineType(TPenStyle::psDash);
           v->CrossHair1()->SetCrossHMode(TCrossHMode::chBoth);
           // exp(-0.5) equals exp(-4/8), so this y is the curve's value at t = 4 and the
           // cross-hair sits on the curve.
           v->CrossHair1()->SetPos(4.0, std::sin(4 * 1.7) * std::exp(-0.5));
           v->CrossHair2()->SetCrossHLayer(1);
           v->CrossHair2()->SetCrossHMode(TCrossHMode::chCrossBox);
           v->CrossHair2()->SetCrossHColor(clBlue);
           v->CrossHair2()->SetPos(8.5, 0.6);
           // One explicit redraw follows all the additions and changes.
           v->Redraw();
         });
});
