// tolbric's dialog for the geographic value of a calibration point: the kind and value of
// a graticule line (parabolic interpolation) or a latitude and longitude (other models).
#pragma once

#include "platform/Forms.h"

namespace qyr {
class TBitBtn;
class TLabel;
class TNumIO;
class TRadioGroup;
}  // namespace qyr

namespace qyr::tolbric {

class TFrmGratPoint : public TForm {
 public:
  explicit TFrmGratPoint(TComponent* AOwner);

  TRadioGroup* RGGratType;
  TLabel* LblLatit;
  TNumIO* NIOLat;
  TLabel* LblLongLat;
  TNumIO* NIOVal;
  TLabel* LblHintLong;
  TLabel* LblHintLat;
  TBitBtn* BButOK;
  TBitBtn* BButCancel;

  void RGGratTypeClick(TObject* Sender);
  void BButOKClick(TObject* Sender);
  void NIOValKeyPress(TObject* Sender, char& Key);
  void BButCancelClick(TObject* Sender);
};

}  // namespace qyr::tolbric
