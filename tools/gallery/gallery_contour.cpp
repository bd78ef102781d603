// The contour plot in the gallery: its four plot modes, each with masked pivots, a text
// label, a cross-hair and an attached colour scale.
#include <cmath>
#include <string>

#include "chart/QYR_ColorScale.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

namespace {

// Builds one contour plot and its colour scale for one mode; each picture calls it with its own
// mode and title.
void ContourForm(TForm* f, TContourPlotMode Mode, const std::string& Title) {
  auto* p = new TContourPlot(f);
  p->SetParent(f);
  p->SetBounds(10, 10, 420, 330);
  p->SetCaption(Title);
  p->ScaleX()->SetCaption("x");
  p->ScaleY()->SetCaption("y");
  // The mode without interpolation gets the coarser pivot resolution, 110 instead of 300.
  p->SetPivotResolution(Mode == TContourPlotMode::cpmColorSurfNoIp ? 110 : 300);
  p->SetIsoLow(-1.2);
  p->SetIsoHigh(1.2);
  // Between -1.2 and 1.2, an IsoDist of 0.1 gives 24 intervals for mono dots; the other modes use
  // 0.2, which gives 12.
  p->SetIsoDist(Mode == TContourPlotMode::cpmMonoDots ? 0.1 : 0.2);
  const TColor ramp[] = {clNavy, clBlue, clAqua, clLime, clYellow, clRed, clMaroon};
  p->ColorArray()->FillByInterpolation(0, ramp);
  p->SetPlotMode(Mode);
  // A disc of masked pivots (mask colour 8, gray) with a ring in colour 13 (blue) round
  // it, and a square patch in colour 10 (red).
  p->OnEstimateZVal = [](TObject*, double x, double y, int32_t, int32_t, double& z, uint8_t& m) {
    // At the cross-hair position (1.57, 0): sin(1.57) * cos(0) + 0 is about 1.
    z = std::sin(x) * std::cos(y * 0.7) + 0.05 * x * y;
    const double r = std::hypot(x - 2.6, y - 2.4);
    // For example, (2.6, 3.4) has r = 1.0 and so gets mask 13. The patch test comes after and
    // would override, but the patch (x < -3.2) never meets the disc around (2.6, 2.4).
    m = r < 0.9 ? 8 : r < 1.1 ? 13 : 0;
    if (x > -4.4 && x < -3.2 && y > -4.4 && y < -3.2) m = 10;
  };
  TTextLabel* l = p->TextLabel(1);
  l->SetTxtLblCaption("saddle");
  l->SetTxtLblMode(TTxtLblMode::tlShadow);
  l->SetTxtLblColorBkg(0xE0FFFF);
  l->SetTxtLblScreenPos(TTxtLblAttachMode::tlamBoth);
  l->SetTxtLblPosX(-1.6);
  l->SetTxtLblPosY(0.4);
  l->SetTxtLblVisible(true);
  // The cross-hair is configured as a local object and handed over by address with SetCrossHair.
  TCrossHair ch(MaxLayers);
  ch.SetCrossHMode(TCrossHMode::chBoth);
  ch.SetCrossHColor(clBlack);
  ch.SetCrossHLineType(TPenStyle::psSolid);
  ch.SetCrossHLineWid(1);
  ch.SetCrossHLayer(1);
  ch.SetCrossHPosX(1.57);
  ch.SetCrossHPosY(0);
  p->SetCrossHair(&ch);
  auto* cs = new TColorScale(f);
  cs->SetParent(f);
  cs->SetBounds(440, 10, 130, 330);
  cs->SetOrientation(TColScaleOrientation::csoVertical);
  // The scale uses the same -1.2..1.2 as the iso range, so its colours line up with the plot's
  // levels.
  cs->SetScaleRangeLow(-1.2);
  cs->SetScaleRangeHigh(1.2);
  cs->SetCaption("z");
  cs->SetMarginTop(30);
  cs->SetMarginLeft(12);
  cs->SetMarginRight(56);
  // The scale is attached before UpdateColorScale, and Recalculate runs last, after every setting
  // is made.
  p->SetAttachedColorScale(cs);
  p->UpdateColorScale();
  p->Recalculate();
}

}  // namespace

// Four pictures, one per plot mode, all built by ContourForm.
static gallery::Section contourSection("31-contour", [](gallery::Shots& g) {
  struct Pic { const char* file; TContourPlotMode mode; const char* title; const char* text; } pics[] = {
      {"contour_surface.png", TContourPlotMode::cpmColorSurface, "cpmColorSurface",
       "The colour surface, interpolated bilinearly between the pivots; masked pivots as rectangles in their "
       "mask colours, a shadowed text label, a cross-hair and the attached colour scale."},
      {"contour_nointerp.png", TContourPlotMode::cpmColorSurfNoIp, "cpmColorSurfNoIp",
       "One colour per pivot on a coarser grid (pivot resolution 110): each pivot's rectangle in its value colour."},
      {"contour_dots.png", TContourPlotMode::cpmDots, "cpmDots",
       "Iso dots in the colours of their levels (IsoDist 0.2 between -1.2 and 1.2)."},
      {"contour_monodots.png", TContourPlotMode::cpmMonoDots, "cpmMonoDots",
       "Iso dots in the palette's first colour (IsoDist 0.1)."},
  };
  for (const Pic& pic : pics) {
    // Mode and title are copied into locals and captured by value, so the lambda holds its own
    // copies rather than a reference to pic.
    const TContourPlotMode mode = pic.mode;
    const std::string title = pic.title;
    g.Form({pic.file, "TContourPlot", pic.text}, 580, 350, [mode, title](TForm* f) { ContourForm(f, mode, title); });
  }
});
