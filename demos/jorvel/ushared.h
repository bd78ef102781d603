// jorvel: a long noisy signal drawn once into an overview chart and shown by two detail
// charts that use the overview's item list.  The overview's four vertical cross-hairs
// mark the two detail windows: moving a cross-hair changes a detail chart's range, and
// panning a detail chart moves its pair of cross-hairs.
#pragma once

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TVexa;
class TScrollBar;
class TLabel;
class TPanel;
class TSplitter;
class TBitBtn;
}  // namespace qyr

namespace qyr::jorvel {

// The signal's number of points (x = 1 .. kNumPoints).
inline constexpr int32_t kNumPoints = 1000;

// The signal at x = i without noise (i = 2 .. kNumPoints; the first point is
// cos(0.081) sin(0.06) + 0.001): an oscillation with Gaussian peaks of heights 5 at
// x = 350 and 7 at x = 700.
double CleanSignal(int32_t i);

class TFrmShared : public TForm {
 public:
  explicit TFrmShared(TComponent* AOwner);

  TPanel* PanelTop;
  TVexa* Vexa1;
  TPanel* PanelBottom;
  TVexa* Vexa2;
  TSplitter* Splitter1;
  TVexa* Vexa3;
  TPanel* PanelControls;
  TBitBtn* Exit;
  TLabel* LblNoise;
  TScrollBar* SBNoise;

  void FormShow(TObject* Sender);
  void SBNoiseChange(TObject* Sender);
  void Vexa1CrossHairMove(TObject* Sender, TCrossHair* WhichCrossHair);
  void Vexa2ZoomPan(TObject* Sender);
  void Vexa3ZoomPan(TObject* Sender);
  void ExitClick(TObject* Sender);

 private:
  // Draws the signal with noise up to 0.02 x SBNoise's position into the overview.
  void GenerateSignal();
};

}  // namespace qyr::jorvel
