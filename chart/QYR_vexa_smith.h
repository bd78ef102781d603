// The Smith chart: a chart whose background is the Smith diagram of normalised impedances
// (the unit circle of the reflection coefficient, circles of constant resistance and arcs
// of constant reactance, with value labels).  Reflection coefficients are added as ordinary
// items on layer 1, as points (Re, Im).
#pragma once

#include "chart/QYR_vexa.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TSmithChart : public TCustomVexa {
 public:
  explicit TSmithChart(TComponent* AOwner);

  void Assign(const TPersistent* Source) override;
  void RenderBackground(TCanvas* Canvas, int32_t OffsetX, int32_t OffsetY) override;

  TColor GridColorLight() const { return FGridColorLight; }
  void SetGridColorLight(TColor Value);
  TColor GridColorDark() const { return FGridColorDark; }
  void SetGridColorDark(TColor Value);
  TColor DiagramColor() const { return FDiagramColor; }
  void SetDiagramColor(TColor Value);

  // The ranges of layer 1.  Writing a bound keeps the diagram circular: the Y range is
  // derived again around its centre from the X span.
  double RangeXLow() const { return Scale1X()->RangeLow(); }
  void SetRangeXLow(double Value);
  double RangeXHigh() const { return Scale1X()->RangeHigh(); }
  void SetRangeXHigh(double Value);
  double RangeYLow() const { return Scale1Y()->RangeLow(); }
  void SetRangeYLow(double Value);
  double RangeYHigh() const { return Scale1Y()->RangeHigh(); }

  // Layer 1's mapping and range, beside the chart's forms with a layer number.
  using TCustomVexa::WorldToPixel;
  using TCustomVexa::SetRange;
  void WorldToPixel(double X, double Y, int32_t& PixX, int32_t& PixY) const { WorldToPixel(1, X, Y, PixX, PixY); }
  void SetRange(double XLow, double YLow, double XHigh, double YHigh) { SetRange(1, XLow, YLow, XHigh, YHigh); }
  // Puts the origin in the middle of layer 1, keeping both spans.
  void CenterOrigin();

  // The normalised resistance and reactance of the reflection coefficient Re + j Im;
  // 1.7e38 at Re + j Im = 1.
  double NormResistance(double Re, double Im) const;
  double NormReactance(double Re, double Im) const;

 protected:
  void CreateWnd() override;

 private:
  void SetRangeBound(int32_t Which, double Value);

  TColor FGridColorLight = 0xDBDBDB;
  TColor FGridColorDark = 0xA7A7A7;
  TColor FDiagramColor = 0xF8E8E8;
};

}  // namespace qyr
QYR_PUBLIC_END
