// skelmor: one Daubechies wavelet at a time, made by the inverse wavelet transform of a
// single coefficient set to 1, for a chosen order and coefficient index.
#pragma once

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TScrollBar;
class TNumLab;
class TBitBtn;
class TLabel;
class TPanel;
class TVexa;
class TWavelet1D;
}  // namespace qyr

namespace qyr::skelmor {

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel1;
  TLabel* Label1;
  TScrollBar* SBarOrder;
  TNumLab* NLabOrder;
  TLabel* Label2;
  TScrollBar* SBarCoeff;
  TNumLab* NLabCoeff;
  TBitBtn* BButExit;
  TVexa* VX1;
  TWavelet1D* DWT1;

  void FormShow(TObject* Sender);
  void SBarOrderChange(TObject* Sender);
  void SBarCoeffChange(TObject* Sender);
  void BButExitClick(TObject* Sender);

 private:
  // Shows the wavelet of the chosen order and coefficient.
  void ShowWavelet();
};

}  // namespace qyr::skelmor
