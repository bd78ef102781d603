// haldric: scatters random points in the square 0 .. 10, draws their convex hull as a
// closed outline with numbered corners and shows the hull's area.
#pragma once

#include "platform/Forms.h"

namespace qyr {
class TVexa;
class TNumLab;
class TScrollBar;
class TButton;
class TBitBtn;
class TPanel;
}  // namespace qyr

namespace qyr::haldric {

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel1;
  TButton* ButNewPoints;
  TScrollBar* SBarNPoints;
  TNumLab* NLabPoints;
  TNumLab* NLabArea;
  TBitBtn* BButExit;
  TVexa* Vexa1;

  void FormShow(TObject* Sender);
  void ButNewPointsClick(TObject* Sender);
  void SBarNPointsChange(TObject* Sender);
  void BButExitClick(TObject* Sender);
};

}  // namespace qyr::haldric
