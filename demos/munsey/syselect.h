// munsey's symbol dialog: a mark selector of 8 x 6 marks with an OK and a cancel button.
#pragma once

#include "platform/Forms.h"

namespace qyr {
class TMarkSel;
class TPanel;
class TSpeedButton;
}  // namespace qyr

namespace qyr::munsey {

class TFrmSySelect : public TForm {
 public:
  explicit TFrmSySelect(TComponent* AOwner);

  TPanel* Panel1;
  TSpeedButton* SBOK;
  TSpeedButton* SBCancel;
  TMarkSel* MarkSel1;

  void SBOKClick(TObject* Sender);
  void SBCancelClick(TObject* Sender);
  void MarkSel1MarkDblClick(TObject* Sender, int32_t X, int32_t Y, int32_t Mark);
};

}  // namespace qyr::munsey
