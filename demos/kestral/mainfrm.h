// kestral: a chirp on a chart with a filled polygon drawn on the chart's canvas from its
// render events, below or on top of the chart's data.
#pragma once

#include <array>
#include <cstdint>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TVexa;
class TRadioGroup;
class TPanel;
class TBitBtn;
class TCanvas;
}  // namespace qyr

namespace qyr::kestral {

struct TCorner {
  double X, Y;
};

// The polygon's corners in world coordinates of layer 1, in drawing order.
inline constexpr std::array<TCorner, 10> PolygonCorners = {
    {{3, 3}, {4, 3}, {5, 5}, {6, 2}, {5, 1}, {4, -2}, {-2, -4}, {-2, -1}, {-1, 2}, {0, 1}}};

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel1;
  TVexa* Vexa1;
  TRadioGroup* RadioGroup1;
  TRadioGroup* RGzPos;
  TBitBtn* BButExit;

  void FormShow(TObject* Sender);
  void Vexa1BeforeRenderData(TObject* Sender, TCanvas* Canvas, int32_t Top, int32_t Left);
  void Vexa1DataRendered(TObject* Sender, TCanvas* Canvas, int32_t Top, int32_t Left);
  void RadioGroup1Click(TObject* Sender);
  void RGzPosClick(TObject* Sender);
  void BButExitClick(TObject* Sender);

 private:
  void DrawPolygon(TCanvas* Canvas, int32_t Top, int32_t Left);
};

}  // namespace qyr::kestral
