// vardel's progress form.
#include "demos/vardel/Uprogres.h"
#include "demos/common/QYR_demoform.h"

#include "demos/vardel/ukohonen.h"
#include "gui/QYR_Meter.h"
#include "math/QYR_kohonen.h"
#include "platform/StdCtrls.h"

namespace qyr::vardel {

// Builds the progress dialog: a meter with its caption "%" and a 0..100 scale, a "show training"
// check box and an Abort button; Main is kept so that aborting can reach the training form's
// network and buttons.
TFrmProgress::TFrmProgress(TComponent* AOwner, TFrmSOM* Main) : TForm(AOwner), FFrmSOM(Main) {
  SetName("FrmProgress");
  SetCaption("working ....");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(232);
  SetClientHeight(229);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);

  Meter = new TMeter(this);
  Meter->SetName("Meter");
  Meter->SetParent(this);
  Meter->SetBounds(16, 8, 200, 160);
  Meter->SetCaption("%");
  Meter->SetMaxValue(100);
  Meter->SetDecPlaces(0);
  Meter->SetNrTicks(3);
  Meter->SetMeterLayout(TMeterLayout::mlCirc120);
  Meter->SetShortTicks(true);
  Meter->SetScaleLine(true);
  Meter->SetFrameStyle(TFrameStyle::fsRaised);
  Meter->SetColorBakG(clWhite);
  Meter->NeedleLayout()->SetColorBody(clLime);
  Meter->NeedleLayout()->SetColorOutline(clNavy);
  Meter->NeedleLayoutSec()->SetVisible(false);
  Meter->SetLimWatHighOn(true);
  Meter->SetHighThreshold(1);

  CBShowTraining = new TCheckBox(this);
  CBShowTraining->SetName("CBShowTraining");
  CBShowTraining->SetParent(this);
  CBShowTraining->SetBounds(16, 180, 110, 18);
  CBShowTraining->SetCaption("show training");

  BButAbort = new TBitBtn(this);
  BButAbort->SetName("BButAbort");
  BButAbort->SetParent(this);
  BButAbort->SetBounds(136, 176, 80, 28);
  BButAbort->SetCaption("Abort");
  BButAbort->OnClick = [this](TObject* s) { BButAbortClick(s); };
  // Closing the window goes through FormClose, so a training still running is not left going
  // without its dialog.
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// Stops the training on the main form, then enables BButContTrain and BButStoreNet there.
void TFrmProgress::BButAbortClick(TObject*) {
  FFrmSOM->Vardel1->AbortTraining();
  FFrmSOM->BButContTrain->SetEnabled(true);
  FFrmSOM->BButStoreNet->SetEnabled(true);
}

// Aborts only while training is still running; caHide keeps the form alive so it can be shown
// again.
void TFrmProgress::FormClose(TObject* Sender, TCloseAction& Action) {
  if (FFrmSOM->Training()) BButAbortClick(Sender);
  Action = TCloseAction::caHide;
}

}  // namespace qyr::vardel
