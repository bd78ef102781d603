// The contour plot: a function z = f(x, y) of the application, asked for at every point
// of a regular grid of pivots over the visible range of layer 1, shown as a colour surface
// (interpolated or one colour per pivot) or as dots on iso levels.  Pivots can be masked:
// a masked pivot is drawn as a rectangle in its mask colour.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "base/QYR_qyrcolors.h"
#include "chart/QYR_ColorScale.h"
#include "chart/QYR_vexa.h"
#include "platform/Export.h"
#include "platform/Graphics.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TContourPlotMode { cpmDots, cpmMonoDots, cpmColorSurface, cpmColorSurfNoIp };

// Asked once for every pivot (pivx, pivy) at world position (x, y): z comes in as 0 and
// Mask as the pivot's current mask byte (0 = part of the surface, 1..255 = masked).
using TEstimateZValEvent =
    std::function<void(TObject* Sender, double x, double y, int32_t pivx, int32_t pivy, double& z, uint8_t& Mask)>;

class TContourPlot : public TCustomVexa {
 public:
  explicit TContourPlot(TComponent* AOwner);
  ~TContourPlot() override;

  void Assign(const TPersistent* Source) override;
  // Renders the surface into Bitmap at (OffsetX, OffsetY); BlackWhite and SkipGrid have no
  // meaning for the plot.
  void RenderItems(TBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, bool BlackWhite, bool SkipGrid) override;
  void SetSuppressPaint(bool Value) override;

  // ---- operations
  void Recalculate();
  using TCustomVexa::SetRange;
  void SetRange(double XLow, double YLow, double XHigh, double YHigh);
  using TCustomVexa::WorldToPixel;
  void WorldToPixel(double X, double Y, int32_t& PixX, int32_t& PixY) const;
  // Copies the palette into the attached colour scale (from its element 1 on) and sets the
  // scale's ColorLow and ColorHigh to IsoLow and IsoHigh; nothing without one.  False when a
  // handler of the scale's repaint freed this plot.
  bool UpdateColorScale();

  // ---- the surface
  TContourPlotMode PlotMode() const { return FPlotMode; }
  void SetPlotMode(TContourPlotMode Value);
  double IsoLow() const { return FIsoLow; }
  void SetIsoLow(double Value);
  double IsoHigh() const { return FIsoHigh; }
  void SetIsoHigh(double Value);
  double IsoDist() const { return FIsoDist; }
  void SetIsoDist(double Value);
  int32_t NumPivotsX() const { return FNumPivotsX; }
  void SetNumPivotsX(int32_t Value);
  int32_t NumPivotsY() const { return FNumPivotsY; }
  void SetNumPivotsY(int32_t Value);
  int32_t PivotResolution() const { return GetPivotResolution(); }
  int32_t GetPivotResolution() const;
  void SetPivotResolution(int32_t Value);
  // OnEstimateZVal is asked only while the plot is enabled; the control itself stays
  // enabled for the mouse.
  bool Enabled() const { return FPlotEnabled; }
  void SetEnabled(bool Value) override;
  // The z value and the mask byte of pivot (i, j) from the last estimation (0 outside
  // the grid).
  double ZValue(int32_t i, int32_t j) const;
  uint8_t MaskByte(int32_t i, int32_t j) const;
  // Extremes of the z values of the last estimation.
  double LargestZ() const { return FLargestZ; }
  double SmallestZ() const { return FSmallestZ; }
  // The surface palette and the 255 colours of masked pivots.
  TColorArray* ColorArray() const { return FColorArray.get(); }
  TColorArray* MaskColors() const { return FMaskColors.get(); }
  // A colour scale that shows the plot's colours (not owned; cleared when it is destroyed).
  // Attaching copies nothing: call UpdateColorScale() after attaching.  From then on every
  // change of the palette, IsoLow or IsoHigh copies them again.  The numbers the bar's axis
  // reads are the colour scale's own (TColorScale::SetScaleRangeLow/SetScaleRangeHigh): set
  // them to the values the bar is to show, usually IsoLow and IsoHigh.
  TColorScale* AttachedColorScale() const { return FAttachedColorScale; }
  void SetAttachedColorScale(TColorScale* Value);

  // ---- settings of the chart the plot watches
  using TCustomVexa::CrossHair;
  using TCustomVexa::SetCrossHair;
  TCrossHair* CrossHair() const { return GetCrossHair1(); }
  TCrossHair* GetCrossHair1() const { return CrossHair1(); }
  void SetCrossHair(const TCrossHair* Value);
  void SetMarginLeft(int32_t Value);
  void SetMarginRight(int32_t Value);
  void SetMarginTop(int32_t Value);
  void SetMarginBottom(int32_t Value);
  void SetShadowWidth(int32_t Value);
  void SetChartColor(TColor Value);
  void SetChartFrameColor(TColor Value);
  // Layer 1's axis settings.
  using TCustomVexa::ScaleX;
  using TCustomVexa::ScaleY;
  TScalePropsHoriz* ScaleX() const { return GetScalePropsX(1); }
  TScalePropsVert* ScaleY() const { return GetScalePropsY(1); }
  void SetScaleX(const TScalePropsHoriz* Value) { SetScaleProps(1, true, Value); }
  void SetScaleY(const TScalePropsVert* Value) { SetScaleProps(1, false, Value); }

  // ---- change handlers (each marks the surface for recomputation)
  void TextLabelChanged(TObject* Sender);
  void ColorArrayChanged(TObject* Sender);
  // Available for an application's own OnZoomPan and OnResize handlers; the plot also
  // recomputes by itself whenever the range of layer 1 or the chart area's size changed.
  void ZoomPanChanged(TObject* Sender);
  void ResizeChanged(TObject* Sender);

  // ---- steps of the renderer
  // Both raise OnEstimateZVal and OnProgress and answer false when a handler freed the plot.
  bool EstimateGrid();
  bool RenderSurface(TBitmap* Bitmap, int32_t X, int32_t Y);
  void RenderTextLabels(TCanvas* Canvas, int32_t X, int32_t Y);

  // ---- events
  TEstimateZValEvent OnEstimateZVal;
  TOnPercentDoneEvent OnProgress;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  bool PaintsBackground() override;
  double ChartAreaPixelRatio() const override;
  void CreateWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The pixel rows of a 32-bit bitmap and the part of it the renderer may write.
  struct TPixelTarget {
    uint8_t* Base = nullptr;
    ptrdiff_t Stride = 0;
    int64_t L = 0, T = 0, R = -1, B = -1;  // the writable pixels, edges included
    // Fills the pixels between two corners, edges included, in either order.
    void Fill(int64_t c0, int64_t r0, int64_t c1, int64_t r1, uint32_t Pixel) const;
    void Put(int64_t c, int64_t r, uint32_t Pixel) const;
  };
  TPixelTarget PixelTarget(TBitmap* Bitmap, int32_t X, int32_t Y) const;
  size_t Pivot(int32_t i, int32_t j) const {
    return static_cast<size_t>(i - 1) * static_cast<size_t>(FNumPivotsY) + static_cast<size_t>(j - 1);
  }
  // What the last estimation saw; a paint recomputes when any of it differs.
  struct TEstimateKey {
    double XLow = 0, XHigh = 0, YLow = 0, YHigh = 0;
    bool XLog = false, YLog = false;
    int32_t Width = -1, Height = -1, MarginLeft = 0, MarginTop = 0, NX = 0, NY = 0;
    bool operator==(const TEstimateKey&) const = default;
  };
  TEstimateKey CurrentKey() const;
  bool NeedsRecalculation() const;
  void ResizeGrid(int32_t NX, int32_t NY);
  void RecalcAndPaint();
  void BindTextLabels();
  // Pixel values of the palette's elements 0..max(Size, 1).
  void PalettePixels(std::vector<uint32_t>& Out) const;
  int32_t ValueColorIndex(double z) const;
  // The world coordinates of pivot column I and pivot row J.
  double PivotX(int32_t I) const;
  double PivotY(int32_t J) const;
  // True when no iso level of the L levels can lie strictly between the values of any
  // sample line of a cell with these corners: the cell has no dot.
  bool BetweenTwoLevels(double z00, double z10, double z01, double z11, int64_t L) const;
  int32_t LevelColorIndex(double Q) const;
  // False when a handler of OnProgress freed the plot, as for the steps below.
  bool RenderOwnCells(const TPixelTarget& T);
  void FillCell(const TPixelTarget& Target, int32_t i, int32_t j, bool OwnOnly);
  // Iso level k (0-based).
  double IsoLevel(int64_t k) const { return FIsoLow + static_cast<double>(k) * FIsoDist; }
  void CountIsoLevels();
  void DrawIsoDots(const TPixelTarget& T, int32_t i, int32_t j);
  bool DrawMasks(const TPixelTarget& T);
  void MapHalfCells();
  // Raises OnProgress; false when its handler freed the plot.
  bool Progress(int32_t Percent);

  TContourPlotMode FPlotMode = TContourPlotMode::cpmColorSurface;
  // z values and mask bytes of the pivots, column after column (pivot (i, j) at
  // (i - 1) * NumPivotsY + j - 1).
  std::vector<double> FZ;
  std::vector<uint8_t> FM;
  int32_t FNumPivotsX = 44, FNumPivotsY = 30;
  double FIsoLow = -1, FIsoHigh = 1, FIsoDist = 0.1;
  double FLargestZ = -1.7e308, FSmallestZ = 1.7e308;
  bool FPlotEnabled = true;
  bool FRecalculate = true;
  TColorScale* FAttachedColorScale = nullptr;
  std::unique_ptr<TColorArray> FColorArray;
  std::unique_ptr<TColorArray> FMaskColors;
  // The surface with masks and labels as last rendered, copied into the chart bitmap at
  // every paint before OnDataRendered.
  std::unique_ptr<TBitmap> FSurfaceBmp;
  TEstimateKey FLastKey;
  bool FHasSurface = false;
  // Per render: pixel columns and rows of the pivots (bitmap positions), and the
  // bitmap's pixel value of every pivot's value colour (column after column).
  std::vector<int64_t> FPivCol, FPivRow;
  std::vector<uint32_t> FPivPixel;
  // What FPivPixel was taken with (palette pixels, iso range), and whether it belongs to
  // the z values of the grid.
  std::vector<uint32_t> FPixPal;
  double FPixLow = 0, FPixHigh = 0;
  bool FPixFresh = false;
  // The y of every pivot row (per estimation).
  std::vector<double> FPivY;
  // Pixel values of the palette's elements 0..Size and of the 256 mask colours.
  std::vector<uint32_t> FPalPixel, FMaskPixel;
  // Per render, kept to spare allocations: the cell or pivot that owns each pixel column
  // and row of the chart area.
  std::vector<size_t> FColOff;
  std::vector<uint8_t> FColSmall;
  std::vector<int32_t> FRowCell, FBigRows;
  // The pixels half a pivot step either side of every pivot column and row, and per pixel
  // column and row of the area the first and last pivot whose half-step range holds it.
  std::vector<int64_t> FHalfLo, FHalfHi, FHalfTop, FHalfBot;
  std::vector<int32_t> FCoverX[2], FCoverY[2];
  int32_t FOffsetX = 0, FOffsetY = 0;
  // The pivot steps, and their halves (finite also where a step of a range wider than the
  // doubles is not).
  double FDx = 0, FDy = 0, FHalfDx = 0, FHalfDy = 0;
  // The iso levels of the current rendering (CountIsoLevels): their number, 0 when there
  // is none, and 1 / IsoDist.
  int64_t FLevelCount = 0;
  double FPerIsoDist = 0;
};

}  // namespace qyr
QYR_PUBLIC_END
