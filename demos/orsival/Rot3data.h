// orsival: two point clouds in the rotating point display, turned by scroll bars, the
// mouse or a continuous rotation; a picked point's coordinates in a small window; the
// picture to the clipboard, a bitmap, a vector file or the printer.
#pragma once

#include <cstdint>

#include "platform/Forms.h"

namespace qyr {
class TRot3D;
class TNumLab;
class TScrollBar;
class TRadioButton;
class TRadioGroup;
class TGroupBox;
class TCheckBox;
class TLabel;
class TSpeedButton;
class TBitBtn;
class TSaveDialog;
class TPrintDialog;
class TPopupMenu;
class TMenuItem;
class TTimer;
}  // namespace qyr

namespace qyr::orsival {

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);
  ~TForm1() override;

  TLabel* Label1;
  TLabel* Label2;
  TRot3D* Rot3D1;
  TScrollBar* SBAngX;
  TNumLab* NLabAlpha;
  TScrollBar* SBAngY;
  TNumLab* NLabBeta;
  TScrollBar* SBAngZ;
  TNumLab* NLabGamma;
  TScrollBar* ScrollBar4;
  TNumLab* NumLab4;
  TGroupBox* GroupBox1;
  TRadioButton* RadioButton1;
  TRadioButton* RadioButton2;
  TRadioButton* RadioButton3;
  TScrollBar* SBBBSize;
  TCheckBox* CheckBox1;
  TCheckBox* CBIsoMetric;
  TScrollBar* SBAxSize;
  TRadioGroup* RGCoordSystem;
  TCheckBox* CboxEvents;
  TSpeedButton* SBAutoRot;
  TBitBtn* BButPrintit;
  TBitBtn* BButExit;
  TSaveDialog* SaveDialog1;
  TPrintDialog* PrintDialog1;
  TPopupMenu* PopupMenu1;
  TMenuItem* Rotate1;
  TMenuItem* Zoom1;
  TMenuItem* Pan1;
  TMenuItem* copy1;
  TMenuItem* ToClipboard1;
  TMenuItem* ToBMPFile1;
  TMenuItem* ToClipBdWMF;
  TMenuItem* Info1;
  // Drives the automatic rotation while SBAutoRot is down.
  TTimer* TimerAutoRot;

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void SBAngXChange(TObject* Sender);
  void SBAngYChange(TObject* Sender);
  void SBAngZChange(TObject* Sender);
  void ScrollBar4Change(TObject* Sender);
  void RadioButton1Click(TObject* Sender);
  void RadioButton2Click(TObject* Sender);
  void RadioButton3Click(TObject* Sender);
  void SBBBSizeChange(TObject* Sender);
  void SBAxSizeChange(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
  void CBIsoMetricClick(TObject* Sender);
  void RGCoordSystemClick(TObject* Sender);
  void CboxEventsClick(TObject* Sender);
  void Rotate1Click(TObject* Sender);
  void Zoom1Click(TObject* Sender);
  void Pan1Click(TObject* Sender);
  void Info1Click(TObject* Sender);
  void ToClipboard1Click(TObject* Sender);
  void ToBMPFile1Click(TObject* Sender);
  void ToClipBdWMFClick(TObject* Sender);
  void BButPrintitClick(TObject* Sender);
  void BButExitClick(TObject* Sender);
  void SBAutoRotClick(TObject* Sender);
  void TimerAutoRotTimer(TObject* Sender);
  void Rot3D1MouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void Rot3D1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void Rot3D1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void Rot3D1BeforeDataRender(TObject* Sender, TCanvas* Canvas);
  void Rot3D1DataRendered(TObject* Sender, TCanvas* Canvas);

  // The point picked for the information window (-1: none yet).
  int32_t PickedItem() const { return FPickedItem; }

 private:
  // Ends the automatic rotation (if it runs) and returns the view to the bars' angles.
  void StopAutoRotation();

  double FAutoAngleX = 0.0;
  double FAutoAngleY = 0.0;
  double FStepX = 0.0;
  double FStepY = 0.0;
  int32_t FPickedItem = -1;
  TColor FPickedColor = 0;
};

}  // namespace qyr::orsival
