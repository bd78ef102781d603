// The chart as a control in the gallery: one picture per standard layout, each with a
// curve on every layer whose axes the layout shows.
#include <algorithm>
#include <cmath>
#include <string>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

namespace {

// One entry per standard layout; XAxes and YAxes count the axes the layout shows, and the larger
// of the two decides how many layers get a curve.
struct LayoutShot {
  TvxLayout Layout;
  const char* File;
  const char* Name;
  const char* Text;
  int32_t XAxes, YAxes;
};

const LayoutShot kShots[] = {
    {TvxLayout::vxl_X1Bottom_Y1Left, "chart_layout_x1bottom_y1left.png", "vxl_X1Bottom_Y1Left",
     "One X axis below and one Y axis left of the chart area.", 1, 1},
    {TvxLayout::vxl_X1Bottom_Y2Left, "chart_layout_x1bottom_y2left.png", "vxl_X1Bottom_Y2Left",
     "Two Y axes side by side on the left, one per layer, sharing the X axis.", 1, 2},
    {TvxLayout::vxl_X1Bottom_Y3Left, "chart_layout_x1bottom_y3left.png", "vxl_X1Bottom_Y3Left",
     "Three Y axes on the left.", 1, 3},
    {TvxLayout::vxl_X1Bottom_Y4Left, "chart_layout_x1bottom_y4left.png", "vxl_X1Bottom_Y4Left",
     "Four Y axes on the left at 0, 50, 100 and 150 pixels; the left margin is 200 pixels.", 1, 4},
    {TvxLayout::vxl_X1Bottom_Y2Both, "chart_layout_x1bottom_y2both.png", "vxl_X1Bottom_Y2Both",
     "A Y axis on each side of the chart area, the caption centred above it.", 1, 2},
    {TvxLayout::vxl_X2Bottom_Y2Left, "chart_layout_x2bottom_y2left.png", "vxl_X2Bottom_Y2Left",
     "Two X axes below and two Y axes on the left.", 2, 2},
    {TvxLayout::vxl_X2Both_Y2Both, "chart_layout_x2both_y2both.png", "vxl_X2Both_Y2Both",
     "X axes below and above, Y axes left and right.", 2, 2},
};

}  // namespace

static gallery::Section chartCtlSection("31-chartctl", [](gallery::Shots& g) {
  for (const LayoutShot& s : kShots) {
    g.Form({s.File, std::string("TVexa, ") + s.Name, s.Text}, 520, 330, [&s](TForm* f) {
      auto* v = new TVexa(f);
      v->SetParent(f);
      v->SetBounds(10, 10, 500, 310);
      v->SetStandardLayout(s.Layout);
      v->SetCaption(s.Name);
      v->SetGridStyle(GridStyleType::gsDotLines);
      v->SetGridColor(clSilver);
      // For example, vxl_X1Bottom_Y4Left gives 4 layers, each with its own Y axis, while only
      // layer 1 has an X axis.
      const int32_t layers = std::max(s.XAxes, s.YAxes);
      for (int32_t n = 1; n <= layers; ++n) {
        // The active layer is switched before the colour is set and the points are added, so each
        // curve goes to layer n.
        v->SetActiveLayer(n);
        // Each curve in the colour of its layer's axes.
        v->SetDataColor(v->GetScalePropsY(n)->ColorScale());
        // sin + 1.2 spans 0.2..2.2, so layer 1 spans 0.2..2.2 and layer 3 spans 20..220, giving
        // each Y axis a clearly different range.
        const double scale = std::pow(10.0, n - 1);
        // In the X2 layouts, layer 2 runs x from 0 to 20; in vxl_X1Bottom_Y4Left, layers 2 to 4
        // keep 0..10 on the shared X axis.
        const double xs = n <= s.XAxes ? n : 1;  // a layer with an X axis of its own has its own X unit
        for (int32_t i = 0; i <= 200; ++i) {
          // t runs from 0 to 10 in steps of 0.05 (201 points), with frequency 0.6 + 0.3n per
          // layer.
          const double t = i / 20.0, y = scale * (std::sin(t * (0.6 + 0.3 * n)) + 1.2);
          if (i == 0)
            v->AddMoveTo(xs * t, y);
          else
            v->AddLineTo(xs * t, y);
        }
        v->GetScalePropsY(n)->SetCaption("y" + std::to_string(n));
        if (n <= s.XAxes) v->GetScalePropsX(n)->SetCaption("x" + std::to_string(n));
        // AutoRange is called after the layer's curve is complete, so the range is fitted to data
        // that is already there.
        v->AutoRange(n, 5);
      }
      // Layer 1 is made active again after the loop has left layer n active.
      v->SetActiveLayer(1);
    });
  }
});
