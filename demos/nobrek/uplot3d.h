// nobrek: the surface plot on a computed 40 x 40 surface, with its view and colour
// settings on a panel beside it.
#pragma once

#include <cstdint>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TPlot3D;
class TNumLab;
class TColSel;
class TScrollBar;
class TRadioGroup;
class TCheckBox;
class TLabel;
class TPanel;
class TSpeedButton;
class TBitBtn;
class TPopupMenu;
class TMenuItem;
}  // namespace qyr

namespace qyr::nobrek {

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  // The value the program gives node (i, j) of the surface.
  static double SurfaceValue(int32_t i, int32_t j);

  TPlot3D* Plot3D1;
  TPanel* Panel1;
  TScrollBar* ScrBarAngleX;
  TNumLab* NLabX;
  TScrollBar* ScrBarAngleZ;
  TNumLab* NLabZ;
  TScrollBar* ScrBarMagnif;
  TNumLab* NLabMag;
  TScrollBar* ScrBarSclX;
  TScrollBar* ScrBarSclY;
  TScrollBar* ScrBarSclZ;
  TRadioGroup* RGFrameMode;
  TCheckBox* CBoxGridCursor;
  TNumLab* NLabCellX;
  TNumLab* NLabCellY;
  TColSel* CSelHigh;
  TColSel* CselMid;
  TLabel* LblColMid;
  TColSel* CSelLow;
  TColSel* CSelGrid;
  TCheckBox* CBoxMesh;
  TCheckBox* CBox3colmod;
  TScrollBar* ScrBarColorHigh;
  TColSel* ColSelX;
  TColSel* ColSelY;
  TColSel* ColSelZ;
  TCheckBox* CBoxXCoords;
  TCheckBox* CBoxYCoords;
  TCheckBox* CBoxZcoords;
  TSpeedButton* SBReset;
  TBitBtn* BButExit;
  TPopupMenu* popMenMouse;
  TMenuItem* Rotate1;
  TMenuItem* Pan1;
  TMenuItem* Zoom1;
  TMenuItem* RotateandZoom1;
  TMenuItem* RotXOnly1;
  TMenuItem* RotZOnly1;

  void FormShow(TObject* Sender);
  void ScrBarAngleXChange(TObject* Sender);
  void ScrBarAngleZChange(TObject* Sender);
  void ScrBarMagnifChange(TObject* Sender);
  void ScrBarSclXChange(TObject* Sender);
  void ScrBarSclYChange(TObject* Sender);
  void ScrBarSclZChange(TObject* Sender);
  void ScrBarColorHighChange(TObject* Sender);
  void CSelHighChange(TObject* Sender);
  void CSelLowChange(TObject* Sender);
  void CselMidChange(TObject* Sender);
  void CSelGridChange(TObject* Sender);
  void ColSelXChange(TObject* Sender);
  void ColSelYChange(TObject* Sender);
  void ColSelZChange(TObject* Sender);
  void CBoxMeshClick(TObject* Sender);
  void CBoxZcoordsClick(TObject* Sender);
  void CBox3colmodClick(TObject* Sender);
  void RGFrameModeClick(TObject* Sender);
  void SBResetClick(TObject* Sender);
  void BButExitClick(TObject* Sender);
  void Plot3D1MouseAction(TObject* Sender, int32_t& CenterX, int32_t& CenterY, double& RotXAngle,
                          double& RotZAngle, double& Magnification, TShiftState Shift);
  void Plot3D1MouseMoveOverPlot(TObject* Sender, bool OverPlot, TShiftState Shift, int32_t MouseCellX,
                                int32_t MouseCellY);
  void Plot3D1BeforeRenderPolygon(TObject* Sender, TCanvas* Canvas, bool& Handled, int32_t CellX, int32_t CellY,
                                  TQuad quad, TColor& color);
  void Plot3D1DataRendered(TObject* Sender, TCanvas* Canvas);

 private:
  // The angle and magnification read-outs show the view, and the bars move to it, without
  // their change handlers acting (a mouse turn or Reset changed the view).
  void ShowView(double AngleX, double AngleZ, double Magnification);
  bool FFollowingPlot = false;
  // The cell under the mouse, as the plot reported it last.
  int32_t FCellX = 0;
  int32_t FCellY = 0;
};

// The gallery's picture: "Cell Cursor" checked and the mouse over the centre cell (20, 20).
void ShowCellCursorAtCentre(TForm1* Form);

}  // namespace qyr::nobrek
