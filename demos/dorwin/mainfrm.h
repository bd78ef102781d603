// dorwin: three straight lines built from four control points that the user drags in a
// chart.  L1 runs through P1 and P2, L2 through P3 perpendicular to L1, L3 through P4 in
// the direction set by a scroll bar; the chart shows the lines and their intersections.
#pragma once

#include <cstdint>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TVexa;
class TDorwin;
class TNumLab;
class TScrollBar;
class TMemo;
class TLabel;
class TPanel;
class TBitBtn;
}  // namespace qyr

namespace qyr::dorwin {

// The class of the control points' marks and texts in the chart; every other item has
// class 0.
inline constexpr uint8_t kControlPointClass = 99;

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TVexa* VX1;
  TPanel* Panel1;
  TLabel* LblCoords;
  TNumLab* NLabX;
  TNumLab* NLabY;
  TLabel* LblDirection;
  TScrollBar* SBarAngle;
  TNumLab* NLabDist;
  TMemo* Memo1;
  TBitBtn* BButExit;
  TDorwin* L1;
  TDorwin* L2;
  TDorwin* L3;

  // The control points: L1 runs through P1 and P2, L2 through P3, L3 through P4.
  TPointDouble P1, P2, P3, P4;

  void FormShow(TObject* Sender);
  void SBarAngleChange(TObject* Sender);
  void VX1MouseMoveInChart(TObject* Sender, bool InChart, TShiftState Shift, double rMousePosX, double rMousePosY);
  void BButExitClick(TObject* Sender);

 private:
  // L1 through P1 and P2, L2 perpendicular to it through P3, L3 through P4 at the scroll
  // bar's angle.
  void ComputeLines();
  // Draws the visible pieces of the lines, their intersections and the control points.
  void DrawLines();
  TPointDouble& ControlPoint(int32_t Number);
};

}  // namespace qyr::dorwin
