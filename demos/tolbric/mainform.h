// tolbric's main form: a raster map that the user calibrates with the mouse, reads
// latitude and longitude from, zooms, stores and loads with its calibration, and marks
// with landmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TGeoMap;
class TNumLab;
class TColSel;
class TComboBox;
class TBitBtn;
class TSpeedButton;
class TRadioGroup;
class TCheckBox;
class TScrollBar;
class TLabel;
class TPanel;
class TOpenDialog;
class TSaveDialog;
enum class TCalibModel;
}  // namespace qyr

namespace qyr::tolbric {

class TFrmGratPoint;

// The calibration models in the order of the model list ("parabol. interpolation",
// "biquad. polynomial", "conic conformal", "Miller cylindrical"); -1 for a model the list
// does not hold.
int32_t CalibModelItem(TCalibModel Model);

class TFrmMap : public TForm {
 public:
  explicit TFrmMap(TComponent* AOwner);
  ~TFrmMap() override;

  TGeoMap* GM;
  TPanel* Panel2;
  TNumLab* NLabLat;
  TNumLab* NLabLong;
  TNumLab* NLabX;
  TNumLab* NLabY;
  TLabel* LblMouseAct;
  TComboBox* CBoxMouseAct;
  TBitBtn* BButClearMap;
  TBitBtn* BButLoadMap;
  TBitBtn* BButStoreMap;
  TBitBtn* BButLoadMapImg;
  TRadioGroup* RGShowGrat;
  TLabel* LblCalibModel;
  TComboBox* CBoxCalibModel;
  TSpeedButton* SBAddCalib;
  TSpeedButton* SBRemoveCalib;
  TSpeedButton* SBMoveCalibPoint;
  TSpeedButton* SBOops;
  TLabel* LblMag;
  TSpeedButton* SBZoomOut;
  TNumLab* NLabMag;
  TSpeedButton* SBZoomIn;
  TLabel* LblLandmarks;
  TSpeedButton* SBAddLandmark;
  TSpeedButton* SBRemoveLM;
  TBitBtn* BButLoadLM;
  TBitBtn* BButSaveLM;
  TNumLab* NLabLMSize;
  TScrollBar* SBarSize;
  TRadioGroup* RGLMType;
  TCheckBox* CBoxTransp;
  TNumLab* NLabHeadSize;
  TScrollBar* SBarHead;
  TNumLab* NLabAngle;
  TScrollBar* SBarAngle;
  TLabel* LblForegnd;
  TColSel* CSelForegnd;
  TLabel* LblBackGnd;
  TColSel* CSelBackGnd;
  TBitBtn* BButExit;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  // The calibration point dialog (owned by this form).
  TFrmGratPoint* FrmGratPoint;

  void BButExitClick(TObject* Sender);
  void BButLoadMapImgClick(TObject* Sender);
  void ButLoadMapClick(TObject* Sender);
  void ButStoreMapClick(TObject* Sender);
  void BButClearMapClick(TObject* Sender);
  void BButSaveLMClick(TObject* Sender);
  void BButLoadLMClick(TObject* Sender);
  void RGShowGratClick(TObject* Sender);
  void CBoxCalibModelChange(TObject* Sender);
  void CBoxMouseActChange(TObject* Sender);
  void SBAddCalibClick(TObject* Sender);
  void SBRemoveCalibClick(TObject* Sender);
  void SBMoveCalibPointClick(TObject* Sender);
  void SBOopsClick(TObject* Sender);
  void SBAddLandmarkClick(TObject* Sender);
  void RGLMTypeClick(TObject* Sender);
  void SBarSizeChange(TObject* Sender);
  void SBarHeadChange(TObject* Sender);
  void SBarAngleChange(TObject* Sender);
  void SBZoomInClick(TObject* Sender);
  void SBZoomOutClick(TObject* Sender);
  void NLabMagClick(TObject* Sender);
  void GMMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void GMMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void GMMouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void GMZoomPan(TObject* Sender);

  // What a click on the map does at map-image pixel (PixX, PixY), once the click has
  // ended: a calibration point added (through the dialog) or removed, a landmark added or
  // removed, depending on the button that is down.
  void GMClick(int32_t PixX, int32_t PixY);

  // Load Map and Load Landmarks without their dialogs: false (after a message naming the
  // file) when the file could not be read, or when the map image a document names was not
  // found.
  bool LoadMapFile(const std::string& FileName);
  bool LoadLandmarkFile(const std::string& FileName);

 private:
  // The model list shows the map's calibration model.
  void ShowCalibModel();
  // Magnification Mag with the map pixel at the control's centre kept there.
  void ZoomTo(double Mag);
  // The press that GMClick handles once the map has seen the release.
  bool FClickPending = false;
  int32_t FClickX = 0;
  int32_t FClickY = 0;
  // Cleared by the destructor, so that a queued click finds the form gone.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The gallery's picture: the calibrated sample map from Folder with its landmarks.
void LoadSample(TFrmMap* Form, const std::string& Folder);

}  // namespace qyr::tolbric
