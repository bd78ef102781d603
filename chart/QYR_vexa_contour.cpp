// The contour plot's model: pivot grid, settings, estimation, copying and the paint order.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "chart/QYR_vexa.h"
#include "chart/QYR_vexa_contour.h"
#include "chart/internal/QYR_vexa_contour_kernels.h"

namespace qyr {

// ================================================================ creation

TContourPlot::TContourPlot(TComponent* AOwner) : TCustomVexa(AOwner) {
  FColorArray = std::make_unique<TColorArray>(nullptr);
  // The plot watches its palette and text labels apart from their OnChange, which the
  // program may assign.
  FColorArray->ChangeWatchers.Watch(this, [this](TObject* s) { ColorArrayChanged(s); });
  FMaskColors = std::make_unique<TColorArray>(nullptr);
  FMaskColors->SetSize(255);
  const TColor ramp[] = {0x000000, 0xFF0000, 0x008000, 0x0000FF, 0x00FFFF, 0xFFFFFF};
  FMaskColors->FillByInterpolation(0, ramp);
  const TColor standard[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
                               clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};
  for (int32_t k = 0; k < 16; ++k) FMaskColors->SetColorElem(k + 1, standard[k]);
  FSurfaceBmp = std::make_unique<TBitmap>();
  FSurfaceBmp->SetPixelFormat(TPixelFormat::pf32bit);
  ResizeGrid(44, 30);

  FGridStyle = GridStyleType::gsPoints;
  FGridDx = 0;
  FGridDy = 0;
  FDataColor = clBlack;
  FIsometric = false;
  FPanGridDx = 1;
  FPanGridDy = 1;
  GetScalePropsX(1)->SetRangeHigh(5.2);
  GetScalePropsX(1)->SetRangeLow(-5.2);
  GetScalePropsY(1)->SetRangeHigh(5.2);
  GetScalePropsY(1)->SetRangeLow(-5.2);
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    GetScalePropsX(n)->SetVisible(n == 1);
    GetScalePropsY(n)->SetVisible(n == 1);
  }
  BindTextLabels();
  FRecalculate = true;
}

TContourPlot::~TContourPlot() {
  if (FAttachedColorScale) FAttachedColorScale->RemoveFreeNotification(this);
  FAttachedColorScale = nullptr;
}

void TContourPlot::CreateWnd() {
  TCustomVexa::CreateWnd();
  FSuppressPaint = false;
}

void TContourPlot::BindTextLabels() {
  // Under the same key as the chart's own watch, which this one replaces.
  for (auto& lbl : FTextLabels) lbl->ChangeWatchers.Watch(this, [this](TObject* s) { TextLabelChanged(s); });
}

void TContourPlot::ResizeGrid(int32_t NX, int32_t NY) {
  const size_t n = static_cast<size_t>(NX) * static_cast<size_t>(NY);
  FZ.assign(n, 0.0);
  FM.assign(n, 0);
  FPixFresh = false;
  FNumPivotsX = NX;
  FNumPivotsY = NY;
}

// ================================================================ copying

void TContourPlot::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TContourPlot*>(Source);
  if (!s) {
    TCustomVexa::Assign(Source);
    return;
  }
  if (s == this) return;
  FPlotMode = s->FPlotMode;
  FZ = s->FZ;
  FM = s->FM;
  FPixFresh = false;
  FNumPivotsX = s->FNumPivotsX;
  FNumPivotsY = s->FNumPivotsY;
  FIsoLow = s->FIsoLow;
  FIsoHigh = s->FIsoHigh;
  FIsoDist = s->FIsoDist;
  FLargestZ = s->FLargestZ;
  FSmallestZ = s->FSmallestZ;
  FRecalculate = s->FRecalculate;
  OnEstimateZVal = s->OnEstimateZVal;
  OnProgress = s->OnProgress;
  SetAttachedColorScale(s->FAttachedColorScale);
  // The surface picture is not copied: the next paint renders it from the copied grid.
  FHasSurface = false;
  const TAlive alive(this);
  TCustomVexa::Assign(Source);
  if (alive.Gone()) return;  // a handler of the chart's notices or paint freed the plot
  BindTextLabels();
  Paint();
}

void TContourPlot::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TContourPlot*>(Dest);
      d && (typeid(*d) == typeid(*this) || typeid(*d) == typeid(TContourPlot))) {
    d->Assign(this);
    return;
  }
  TCustomVexa::AssignTo(Dest);
}

// ================================================================ the colour scale

void TContourPlot::SetAttachedColorScale(TColorScale* Value) {
  if (Value == FAttachedColorScale) return;
  if (FAttachedColorScale) FAttachedColorScale->RemoveFreeNotification(this);
  FAttachedColorScale = Value;
  if (Value) Value->FreeNotification(this);
}

void TContourPlot::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomVexa::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent && AComponent == FAttachedColorScale)
    FAttachedColorScale = nullptr;
}

bool TContourPlot::UpdateColorScale() {
  // Each step repaints the colour scale: a handler of its paint may free it (which clears
  // the pointer) or this plot.
  const TAlive alive(this);
  if (FAttachedColorScale) FAttachedColorScale->ColorArray()->CopyFrom(FColorArray.get(), 1, FColorArray->Size(), 1);
  if (!alive.Gone() && FAttachedColorScale) FAttachedColorScale->SetColorLow(FIsoLow);
  if (!alive.Gone() && FAttachedColorScale) FAttachedColorScale->SetColorHigh(FIsoHigh);
  return !alive.Gone();
}

// ================================================================ change handlers

void TContourPlot::TextLabelChanged(TObject*) {
  FRecalculate = true;
  RedrawRule();
}

void TContourPlot::ColorArrayChanged(TObject*) {
  if (!UpdateColorScale()) return;
  FRecalculate = true;
  RedrawRule();
}

void TContourPlot::ZoomPanChanged(TObject*) { FRecalculate = true; }
void TContourPlot::ResizeChanged(TObject*) { FRecalculate = true; }

void TContourPlot::RecalcAndPaint() {
  FRecalculate = true;
  RedrawRule();
}

// ================================================================ settings

void TContourPlot::SetPlotMode(TContourPlotMode Value) {
  if (Value == FPlotMode) return;
  FPlotMode = Value;
  RecalcAndPaint();
}

void TContourPlot::SetIsoLow(double Value) {
  // The palette spans IsoLow..IsoHigh: only finite bounds keep that interval meaningful.
  if (Value == FIsoLow || !std::isfinite(Value)) return;
  FIsoLow = Value;
  if (!(FIsoHigh > Value)) {
    FIsoHigh = Value + 1;
    if (!(FIsoHigh > Value)) FIsoHigh = std::nextafter(Value, HUGE_VAL);
  }
  FRecalculate = true;
  if (UpdateColorScale()) RedrawRule();
}

void TContourPlot::SetIsoHigh(double Value) {
  if (Value == FIsoHigh || !std::isfinite(Value)) return;
  FIsoHigh = Value;
  if (!(Value > FIsoLow)) {
    FIsoLow = Value - 1;
    if (!(Value > FIsoLow)) FIsoLow = std::nextafter(Value, -HUGE_VAL);
  }
  FRecalculate = true;
  if (UpdateColorScale()) RedrawRule();
}

void TContourPlot::SetIsoDist(double Value) {
  if (Value == FIsoDist) return;
  FIsoDist = Value;
  RecalcAndPaint();
}

void TContourPlot::SetNumPivotsX(int32_t Value) {
  ResizeGrid(std::clamp(Value, 2, 1000), FNumPivotsY);
  RecalcAndPaint();
}

void TContourPlot::SetNumPivotsY(int32_t Value) {
  ResizeGrid(FNumPivotsX, std::clamp(Value, 2, 1000));
  RecalcAndPaint();
}

int32_t TContourPlot::GetPivotResolution() const { return 5 * std::max(FNumPivotsX, FNumPivotsY); }

void TContourPlot::SetPivotResolution(int32_t Value) {
  Value = std::clamp(Value, 10, 5000);
  const int32_t a = Width() - FMarginLeft - FMarginRight;
  const int32_t b = Height() - FMarginTop - FMarginBottom;
  int32_t nx, ny;
  if (a <= 0 || b <= 0) {
    nx = ny = Value / 5 + 1;
  } else if (a < b) {
    ny = Value / 5 + 1;
    nx = Round32(Value / 5.0 * a / b) + 1;
  } else {
    nx = Value / 5 + 1;
    ny = Round32(Value / 5.0 * b / a) + 1;
  }
  ResizeGrid(nx, ny);
  RecalcAndPaint();
}

void TContourPlot::SetEnabled(bool Value) {
  if (Value == FPlotEnabled) return;
  FPlotEnabled = Value;
  RedrawRule();
}

void TContourPlot::SetCrossHair(const TCrossHair* Value) {
  TCustomVexa::SetCrossHair(1, Value);
  BindTextLabels();
}

#define QYR_CONTOUR_GEOMETRY_SETTER(Name, Field)  \
  void TContourPlot::Name(int32_t Value) {       \
    if (Value == Field) return;                  \
    FRecalculate = true;                         \
    TCustomVexa::Name(Value);                    \
  }
QYR_CONTOUR_GEOMETRY_SETTER(SetMarginLeft, FMarginLeft)
QYR_CONTOUR_GEOMETRY_SETTER(SetMarginRight, FMarginRight)
QYR_CONTOUR_GEOMETRY_SETTER(SetMarginTop, FMarginTop)
QYR_CONTOUR_GEOMETRY_SETTER(SetMarginBottom, FMarginBottom)
QYR_CONTOUR_GEOMETRY_SETTER(SetShadowWidth, FShadowWidth)
#undef QYR_CONTOUR_GEOMETRY_SETTER

void TContourPlot::SetChartColor(TColor Value) {
  if (Value == FChartColor) return;
  FRecalculate = true;
  TCustomVexa::SetChartColor(Value);
}

void TContourPlot::SetChartFrameColor(TColor Value) {
  if (Value == FChartFrameColor) return;
  FRecalculate = true;
  TCustomVexa::SetChartFrameColor(Value);
}

// ================================================================ operations

void TContourPlot::Recalculate() {
  FRecalculate = true;
  Paint();
}

void TContourPlot::SetRange(double XLow, double YLow, double XHigh, double YHigh) {
  FRecalculate = true;
  TCustomVexa::SetRange(1, XLow, YLow, XHigh, YHigh);
}

void TContourPlot::WorldToPixel(double X, double Y, int32_t& PixX, int32_t& PixY) const {
  TCustomVexa::WorldToPixel(1, X, Y, PixX, PixY);
}

void TContourPlot::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) {
    FRecalculate = true;
    Paint();
  }
}

// ================================================================ estimation

TContourPlot::TEstimateKey TContourPlot::CurrentKey() const {
  TEstimateKey k;
  const TScaleProps* px = GetScalePropsX(1);
  const TScaleProps* py = GetScalePropsY(1);
  k.XLow = px->RangeLow();
  k.XHigh = px->RangeHigh();
  k.YLow = py->RangeLow();
  k.YHigh = py->RangeHigh();
  k.XLog = px->Logarithmic();
  k.YLog = py->Logarithmic();
  k.Width = ChartWidth();
  k.Height = ChartHeight();
  k.MarginLeft = FMarginLeft;
  k.MarginTop = FMarginTop;
  k.NX = FNumPivotsX;
  k.NY = FNumPivotsY;
  return k;
}

bool TContourPlot::NeedsRecalculation() const { return FRecalculate || !FHasSurface || !(CurrentKey() == FLastKey); }

bool TContourPlot::Progress(int32_t Percent) { return RaiseEvent(this, OnProgress, this, Percent); }

bool TContourPlot::EstimateGrid() {
  FLargestZ = -1.7e308;
  FSmallestZ = 1.7e308;
  FPixFresh = false;
  const int32_t nx = FNumPivotsX, ny = FNumPivotsY;
  // The y of every pivot row, computed once for all columns.
  FPivY.resize(static_cast<size_t>(ny));
  for (int32_t j = 1; j <= ny; ++j) FPivY[static_cast<size_t>(j - 1)] = PivotY(j);
  // The value colour of every pivot is taken while its column is at hand, with the
  // palette and iso range of now; the renderer checks that they still hold.
  PalettePixels(FPixPal);
  FPixLow = FIsoLow;
  FPixHigh = FIsoHigh;
  const detail::TValueColours colours = detail::ValueColoursOf(FPixLow, FPixHigh, FColorArray->Size(), FPixPal.data());
  FPivPixel.resize(FZ.size());
  // A copy for the whole grid: the handler may assign another one while it runs (or free
  // the plot, which ends the estimation at once).
  const TEstimateZValEvent estimate = FPlotEnabled ? OnEstimateZVal : TEstimateZValEvent();
  const bool ask = static_cast<bool>(estimate);
  const TAlive alive(this);
  double largest = -1.7e308, smallest = 1.7e308;
  for (int32_t i = 1; i <= nx; ++i) {
    if (!Progress(Round32(i * 30.0 / nx))) return false;
    detail::ContourCleanVectorState();
    const double x = PivotX(i);
    double* zc = FZ.data() + Pivot(i, 1);
    uint8_t* mc = FM.data() + Pivot(i, 1);
    if (ask) {
      const double* ys = FPivY.data();
      for (int32_t j = 1; j <= ny; ++j) {
        double z = 0;
        uint8_t m = mc[j - 1];
        estimate(this, x, ys[j - 1], i, j, z, m);
        if (alive.Gone()) return false;
        // A handler may change the pivot counts: the grid is then a new one.
        if (nx != FNumPivotsX || ny != FNumPivotsY) {
          FLargestZ = std::max(largest, z);
          FSmallestZ = std::min(smallest, z);
          return true;
        }
        zc[j - 1] = z;
        mc[j - 1] = m;
      }
      // The handler's code may have left the vector registers in use.
      detail::ContourCleanVectorState();
    } else {
      std::fill(zc, zc + ny, 0.0);
    }
    // The extremes and the colours of the column once it is complete (kept out of the
    // loop above, where the handler's call would keep them in memory).
    detail::ContourExtremes(zc, static_cast<size_t>(ny), largest, smallest);
    detail::ContourValuePixels(zc, static_cast<size_t>(ny), colours, FPivPixel.data() + Pivot(i, 1));
  }
  FLargestZ = largest;
  FSmallestZ = smallest;
  FPixFresh = true;
  return true;
}

double TContourPlot::ZValue(int32_t i, int32_t j) const {
  return i >= 1 && i <= FNumPivotsX && j >= 1 && j <= FNumPivotsY ? FZ[Pivot(i, j)] : 0.0;
}

uint8_t TContourPlot::MaskByte(int32_t i, int32_t j) const {
  return i >= 1 && i <= FNumPivotsX && j >= 1 && j <= FNumPivotsY ? FM[Pivot(i, j)] : 0;
}

// ================================================================ painting

// The surface covers the chart area: the background is rendered only under a new surface.
bool TContourPlot::PaintsBackground() {
  if (!NeedsRecalculation()) return false;
  FRecalculate = true;
  return true;
}

// The chart area keeps one pixel per unit, as the surface is worked out pixel by pixel; the
// frame and the scales take the screen's resolution.
double TContourPlot::ChartAreaPixelRatio() const { return 1.0; }

}  // namespace qyr
