// vardel's main form: a data table (loaded from an ASC file or generated), a
// self-organising map trained on it, and the chart placing every row on the map.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TBitBtn;
class TNumIO;
class TNumLab;
class TScrollBar;
class TPanel;
class TPageControl;
class TTabSheet;
class TNTabEd;
class TVexa;
class TOpenDialog;
class TSaveDialog;
class TKohonen;
class TVector;
class TLabel;
}  // namespace qyr

namespace qyr::vardel {

class TFrmProgress;

// The numbers of training steps the steps bar (1 .. 19) chooses from.
extern const std::array<int32_t, 20> StepTable;  // index 0 unused
// The colours of the classes (row attribute modulo 16).
extern const std::array<TColor, 16> ClassColors;
// The colour of a row attribute: ClassColors[((a mod 16) + 16) mod 16].
TColor ClassColor(int32_t Attrib);

class TFrmSOM : public TForm {
 public:
  explicit TFrmSOM(TComponent* AOwner);

  TPanel* Panel1;
  TBitBtn* BButExit;
  TBitBtn* BButLoad;
  TBitBtn* BButGenerate;
  TBitBtn* BButLoadNet;
  TBitBtn* BButStoreNet;
  TBitBtn* BButContTrain;
  TBitBtn* BButTrainIt;
  TNumIO* NIOxsize;
  TNumIO* NIOysize;
  TNumIO* NIONeighb;
  TScrollBar* SBAlpha;
  TNumLab* NLAlpha;
  TScrollBar* SBSteps;
  TNumLab* NLSteps;
  TPageControl* NoteBk;
  TTabSheet* PageData;
  TTabSheet* PageMap;
  TNTabEd* TEData;
  TVexa* VXVardel;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  TKohonen* Vardel1;
  TVector* RowVect;
  TFrmProgress* FrmProgress;

  void BButExitClick(TObject* Sender);
  void BButLoadClick(TObject* Sender);
  void BButGenerateClick(TObject* Sender);
  void BButTrainItClick(TObject* Sender);
  void BButContTrainClick(TObject* Sender);
  void BButStoreNetClick(TObject* Sender);
  void BButLoadNetClick(TObject* Sender);
  void SBAlphaChange(TObject* Sender);
  void SBStepsChange(TObject* Sender);
  void Vardel1Feedback(TObject* Sender, int32_t PercentDone);

  // True while a training run lasts.
  bool Training() const { return FTraining; }

 private:
  void DrawKohonenMap();
  // Reads a map setting from a field: a positive integer up to Max, or a message and false.
  bool ReadCount(TNumIO* Field, const std::string& What, int32_t Max, int32_t& Value);
  // Runs Work with the progress form shown and the main form disabled; afterwards (also
  // when Work fails) the main form and the two bars are enabled again.
  template <class F>
  void RunWithProgress(F Work);
  bool FTraining = false;
};

// The gallery's picture: a generated table and a 6 x 6 map trained for 200 steps.
void GenerateAndTrain(TFrmSOM* Form);

}  // namespace qyr::vardel
