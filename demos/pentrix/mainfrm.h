// pentrix: a surface with a square hole cut by the per-cell event, turning on a timer.
#pragma once

#include <cstdint>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TPlot3D;
class TTimer;
}  // namespace qyr

namespace qyr::pentrix {

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);
  ~TForm1() override;

  TPlot3D* Plot3D1;
  TTimer* Timer1;

  void FormCreate(TObject* Sender);
  void Plot3D1BeforeRenderPolygon(TObject* Sender, TCanvas* Canvas, bool& Handled, int32_t CellX, int32_t CellY,
                                  TQuad quad, TColor& color);
  void Timer1Timer(TObject* Sender);
  // Closing the form stops the turning.
  void FormClose(TObject* Sender, TCloseAction& Action);
};

}  // namespace qyr::pentrix
