// fenwist: a growing sine on layer 1 and a Lissajous figure on layer 2 of one chart, each
// layer with its own scales; the user chooses the axis layout, the layers the mouse moves,
// the mouse action and the layer the grid follows.
#pragma once

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TVexa;
class TCheckBox;
class TRadioGroup;
class TPanel;
class TBitBtn;
}  // namespace qyr

namespace qyr::fenwist {

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel1;
  TVexa* VX1;
  TCheckBox* CBoxMouseAffectsLayer1;
  TCheckBox* CBoxMouseAffectsLayer2;
  TRadioGroup* RGLayout;
  TRadioGroup* RGMouseAction;
  TRadioGroup* RGGrid;
  TBitBtn* BButZoom11;
  TBitBtn* BButExit;

  void FormShow(TObject* Sender);
  void CBoxMouseAffectsLayer1Click(TObject* Sender);
  void CBoxMouseAffectsLayer2Click(TObject* Sender);
  void RGLayoutClick(TObject* Sender);
  void RGMouseActionClick(TObject* Sender);
  void RGGridClick(TObject* Sender);
  void BButZoom11Click(TObject* Sender);
  void BButExitClick(TObject* Sender);
};

}  // namespace qyr::fenwist
