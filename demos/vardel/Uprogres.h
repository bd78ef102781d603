// vardel's progress form: a meter showing how far the training has come, the choice to
// redraw the map while it runs, and the button that aborts it.
#pragma once

#include "platform/Forms.h"

namespace qyr {
class TMeter;
class TCheckBox;
class TBitBtn;
}  // namespace qyr

namespace qyr::vardel {

class TFrmSOM;

class TFrmProgress : public TForm {
 public:
  TFrmProgress(TComponent* AOwner, TFrmSOM* Main);

  TMeter* Meter;
  TCheckBox* CBShowTraining;
  TBitBtn* BButAbort;

  void BButAbortClick(TObject* Sender);
  // Closing the window while training runs means "Abort".
  void FormClose(TObject* Sender, TCloseAction& Action);

 private:
  TFrmSOM* FFrmSOM;
};

}  // namespace qyr::vardel
