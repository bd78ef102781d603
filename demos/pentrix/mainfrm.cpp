// pentrix's main form.
#include "demos/pentrix/mainfrm.h"
#include "demos/common/QYR_demoform.h"

#include <cmath>

#include "math/QYR_matrix.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "plot3d/QYR_plot3d.h"

namespace qyr::pentrix {

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Demo shows how to create a hole in the surface");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(663);
  SetClientHeight(517);
  demos::KeepSize(this);

  Plot3D1 = new TPlot3D(this);
  Plot3D1->SetName("Plot3D1");
  Plot3D1->SetParent(this);
  Plot3D1->SetBounds(8, 8, 650, 500);
  Plot3D1->SetAutoCenter(true);
  Plot3D1->SetBoundBoxStyle(TBoundingBox::bbFaces);
  Plot3D1->SetCaptionX("X");
  Plot3D1->SetCaptionY("Y");
  Plot3D1->SetCaptionZ("Z");
  Plot3D1->SetColorBakGnd(clWhite);
  Plot3D1->SetColorCubeFrame(0x404040);
  Plot3D1->SetColorCubeHidLin(0xB0B0B0);
  Plot3D1->SetColorCubeFaceLow(clSilver);
  Plot3D1->SetColorCubeFaceHigh(0xFEEEEE);
  Plot3D1->SetColorMesh(clBlack);
  Plot3D1->SetColorMid(clBlue);
  Plot3D1->SetColorCodingMode(TColorCodingMode::ccmTwoColors);
  Plot3D1->SetColorCodeAvg(false);
  Plot3D1->SetColorScheme(TColorScheme::csSystem);
  Plot3D1->SetDecPlaceX(1);
  Plot3D1->SetDecPlaceY(1);
  Plot3D1->SetDecPlaceZ(2);
  Plot3D1->SetFrameStyle(TFrameStyle::fsLowered);
  Plot3D1->SetLabDistX(40);
  Plot3D1->SetLabDistY(40);
  Plot3D1->SetLabDistZ(20);
  Plot3D1->SetMeshVisible(true);
  Plot3D1->SetMeshKind(TMeshKind::mkMesh);
  Plot3D1->SetMagnification(1);
  Plot3D1->SetMouseAction(TMouseActMode::maRotate);
  Plot3D1->SetMinTickX(3);
  Plot3D1->SetMinTickY(3);
  Plot3D1->SetMinTickZ(3);
  Plot3D1->SetRangeXLow(-1);
  Plot3D1->SetRangeXHigh(1);
  Plot3D1->SetRangeYLow(-1);
  Plot3D1->SetRangeYHigh(1);
  Plot3D1->SetRangeZLow(-1);
  Plot3D1->SetRangeZHigh(1);
  Plot3D1->SetScaleFactX(1);
  Plot3D1->SetScaleFactY(1);
  Plot3D1->SetScaleFactZ(1);
  Plot3D1->SetViewAngleX(60);
  Plot3D1->SetViewAngleZ(15);
  Plot3D1->SetVisibleXCoords(false);
  Plot3D1->SetVisibleYCoords(false);
  Plot3D1->SetVisibleZCoords(false);
  // Every cell polygon passes through this handler before it is drawn; setting Handled there is
  // how the hole is cut.
  Plot3D1->OnBeforeRenderPolygon = [this](TObject* s, TCanvas* c, bool& h, int32_t x, int32_t y, TQuad q,
                                          TColor& col) { Plot3D1BeforeRenderPolygon(s, c, h, x, y, q, col); };

  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  // A tick every 100 ms that turns the view by one degree gives ten degrees per second.
  Timer1->SetInterval(100);
  Timer1->SetEnabled(true);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  LoadedAll(this);
}

TForm1::~TForm1() {
  // No tick reaches a form being taken apart.
  Timer1->SetEnabled(false);
}

void TForm1::FormCreate(TObject*) {
  // The grid is 30 by 30 and the loop fills it with indices 1 to 30, so i*j runs from 1 to 900 and
  // the sine argument from 0.01 to 9. For example, i = j = 10 gives sin(1), about 0.84. The values
  // stay inside -1 to 1, the Z range set in the constructor.
  Plot3D1->GridMat()->Resize(30, 30);
  for (int32_t i = 1; i <= 30; ++i)
    for (int32_t j = 1; j <= 30; ++j) Plot3D1->GridMat()->SetVal(i, j, std::sin(0.01 * i * j));
  Plot3D1->SetColorLow(clFuchsia);
  Plot3D1->SetColorHigh(clBlue);
  // 1 is the largest value the sine can reach, and the same as RangeZHigh.
  Plot3D1->SetColorScaleHigh(1);
}

void TForm1::Plot3D1BeforeRenderPolygon(TObject*, TCanvas*, bool& Handled, int32_t CellX, int32_t CellY, TQuad,
                                        TColor&) {
  // Cells 6 to 14 inclusive in both directions, a 9 by 9 block, are marked handled, so the plot
  // leaves them empty and the square hole shows. All other cells keep Handled untouched and are
  // drawn as usual.
  if (CellX >= 6 && CellX <= 14 && CellY >= 6 && CellY <= 14) Handled = true;
}

// The angle only counts down by one per tick; nothing here wraps it back into a range.
void TForm1::Timer1Timer(TObject*) { Plot3D1->SetViewAngleZ(Plot3D1->ViewAngleZ() - 1); }

// The destructor disables the timer as well, so no tick arrives whichever way the form goes away.
void TForm1::FormClose(TObject*, TCloseAction&) { Timer1->SetEnabled(false); }

}  // namespace qyr::pentrix
