// praxen: a contour plot of one of four functions, asked for pivot by pivot, with its
// colour scale, the plot type, colour map, pivot resolution, iso range and mouse action
// chosen on the form and a progress bar following each calculation.
#pragma once

#include <cstdint>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TContourPlot;
class TColorScale;
class TProgBar;
class TNumLab;
class TScrollBar;
class TRadioGroup;
class TPanel;
class TSpeedButton;
class TBitBtn;
}  // namespace qyr

namespace qyr::praxen {

// The functions of the "Function" group, by its item index (0 .. 3); other indices give 0.
// Index 3 is the saddle with a Gaussian dip of depth 5 at (2, 4).
double FunctionValue(int32_t Index, double x, double y);

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel1;
  TPanel* Panel2;
  TRadioGroup* RGMouseAction;
  TSpeedButton* SpeedButton1;
  TBitBtn* BButExit;
  TRadioGroup* RadioGroup1;
  TRadioGroup* RGPivotNum;
  TRadioGroup* RGColorMap;
  TRadioGroup* RGFunction;
  TProgBar* PBar1;
  TScrollBar* SBarIsoDist;
  TNumLab* NLabIsoDist;
  TContourPlot* CP1;
  TColorScale* ColScl;
  TScrollBar* SBarIsoHigh;
  TNumLab* NLabHighCol;
  TScrollBar* SBarIsoStart;
  TNumLab* NLabLowCol;

  void FormShow(TObject* Sender);
  void CP1EstimateZVal(TObject* Sender, double x, double y, int32_t pivx, int32_t pivy, double& z, uint8_t& Mask);
  void CP1Progress(TObject* Sender, int32_t PercentDone);
  void RadioGroup1Click(TObject* Sender);
  void RGColorMapClick(TObject* Sender);
  void RGPivotNumClick(TObject* Sender);
  void RGFunctionClick(TObject* Sender);
  void SBarIsoStartChange(TObject* Sender);
  void SBarIsoHighChange(TObject* Sender);
  void SBarIsoDistChange(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void RGMouseActionClick(TObject* Sender);
  void BButExitClick(TObject* Sender);

 private:
  // Both iso labels show the plot's bounds (moving one bound can move the other).
  void ShowIsoBounds();
};

}  // namespace qyr::praxen
