// Gallery pictures of the 3-D plots: the surface plot and the rotating point display.
#include <cmath>

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "plot3d/QYR_Rot3D.h"
#include "plot3d/QYR_plot3d.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

namespace {

gallery::Section plot3dSection("50-plot3d", [](gallery::Shots& g) {
  g.Form({"plot3d_surface.png", "TPlot3D",
          "A 40 x 40 surface coloured from a palette, in the bounding cube with its three scales; the view "
          "turned to 60 and 25 degrees."},
         660, 510, [](TForm* f) {
           auto* p = new TPlot3D(f);
           p->SetParent(f);
           p->SetBounds(5, 5, 650, 500);
           // Painting is held off while the grid and settings are loaded and turned back on as the
           // last step.
           p->SetSuppressPaint(true);
           // The grid is 40 x 40, indexed from 1, as the loops below use it.
           p->GridMat()->Resize(40, 40);
           for (int i = 1; i <= 40; ++i)
             for (int j = 1; j <= 40; ++j) {
               // x and y run from -3.25 at index 1 to 3.25 at index 40; i = 30, j = 21 gives x
               // 1.583, y 0.083 and a height of about 0.879.
               const double x = (i - 20.5) / 6.0, y = (j - 20.5) / 6.0;
               // sin times cos times a factor of at most 1 stays within [-1, 1], the Z range and
               // colour scale set below.
               p->GridMat()->SetVal(i, j, std::sin(x) * std::cos(y) * std::exp(-(x * x + y * y) / 20.0));
             }
           p->SetRangeZLow(-1);
           p->SetRangeZHigh(1);
           p->SetRangeXLow(0);
           p->SetRangeXHigh(40);
           p->SetRangeYLow(0);
           p->SetRangeYHigh(40);
           p->SetDecPlaceX(0);
           p->SetDecPlaceY(0);
           p->SetColorScaleLow(-1);
           p->SetColorScaleHigh(1);
           const TColor ramp[] = {0x7F0000, 0xFF8000, 0x00FF80, 0x00C0FF, 0x0000C0};
           p->ColorArray()->FillByInterpolation(0, ramp);
           // The colour coding mode switches to the colour array after the array is filled.
           p->SetColorCodingMode(TColorCodingMode::ccmColorArray);
           p->SetColorMesh(0x404040);
           p->SetCaptionX("Column");
           p->SetCaptionY("Row");
           p->SetCaptionZ("Height");
           p->SetLabDistZ(50);
           p->SetMagnification(0.85);
           p->SetViewAngleX(60);
           p->SetViewAngleZ(25);
           p->SetSuppressPaint(false);
         });
  g.Form({"plot3d_rot3d.png", "TRot3D",
          "Two point clouds with marks and digit marks, a line between their centres, the shaded cube and "
          "the axes, turned to 110, 0 and 210 degrees."},
         460, 310, [](TForm* f) {
           auto* r = new TRot3D(f);
           r->SetParent(f);
           r->SetBounds(5, 5, 450, 300);
           // The fixed seed draws the same cloud every run.
           SetRandSeed(12345);
           const TColor colours[] = {0x0000C0, 0x008000, 0xC06000};
           for (int k = 0; k < 300; ++k) {
             // k % 3 picks the cloud: c = 0 centred at x -1, c = 1 at x +1, c = 2 at (0, 0, 1.2).
             const int c = k % 3;
             r->SetDataColor(colours[c]);
             const double cx = c == 0 ? -1.0 : c == 1 ? 1.0 : 0.0;
             const double cz = c == 2 ? 1.2 : 0.0;
             // The first argument is 1 or 2 for the first two clouds and 200 to 209 for the third;
             // each coordinate is the centre plus (Random() - 0.5) * 2 times a spread of 0.45, 0.6
             // or 0.4.
             r->AddPoint(static_cast<uint8_t>(c == 2 ? 200 + k % 10 : c + 1), cx + 0.45 * (Random() - 0.5) * 2,
                         0.6 * (Random() - 0.5) * 2, cz + 0.4 * (Random() - 0.5) * 2);
           }
           r->SetDataColor(clBlack);
           // After 300 points this black point is item 300, starting at (-1, 0, 0), the centre of
           // cloud c = 0.
           r->AddPoint(0, -1, 0, 0);
           TRot3DItem it;
           // The item is read, given the kind 3, an end point (1, 0, 0) at the centre of cloud c =
           // 1 and mark 2, then written back.
           r->GetDataItem(300, it);
           it.Kind = 3;
           it.X2 = 1;
           it.Y2 = 0;
           it.Z2 = 0;
           it.Mark = 2;
           r->SetDataItem(300, it);
           r->SetTextMarkSize(7);
           r->SetMagnification(0.9);
           r->SetBoundBoxSize(1100);
           r->SetAxSize(580);
           // PrepareDisplay comes after all the data and settings.
           r->PrepareDisplay();
         });
});

}  // namespace
