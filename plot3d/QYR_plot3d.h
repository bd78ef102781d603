// The surface plot control: a matrix of Z values drawn as a shaded surface of filled
// cells inside a bounding cube, with three axis scales.  The user turns, zooms and shifts
// the view with the mouse; the cell under the mouse is reported.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "base/QYR_qyrcolors.h"
#include "math/QYR_matrix.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

namespace plot3d {
// The render event of the 3-D displays (the charts declare a render event of their own).
using TRenderEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;
}  // namespace plot3d

// Screen coordinates a projected node may take; a cell with a node beyond (or with a
// value that is no number) is not drawn.
constexpr int64_t kPlotCoordLimit = int64_t{1} << 29;

enum class TMeshKind { mkMesh, mkWaterfallHorz, mkWaterfallVert, mkWaterfallDiag, mkGrid };
enum class TColorCodingMode { ccmTwoColors, ccmThreeColors, ccmColorArray };
enum class TP3ScaleKind { skX, skY, skZ };

using TMouseActionEvent = std::function<void(TObject* Sender, int32_t& CenterX, int32_t& CenterY, double& RotXAngle,
                                             double& RotZAngle, double& Magnification, TShiftState Shift)>;
using TMouseMoveOverPlotEvent =
    std::function<void(TObject* Sender, bool OverPlot, TShiftState Shift, int32_t MouseCellX, int32_t MouseCellY)>;
using TBeforeRenderPolygonEvent = std::function<void(TObject* Sender, TCanvas* Canvas, bool& Handled, int32_t CellX,
                                                     int32_t CellY, TQuad quad, TColor& color)>;
using Tp3BeforeDrawScaleLabelEvent = std::function<void(TObject* Sender, TCanvas* Canvas, TP3ScaleKind ScaleType,
                                                        std::string& CurrentTickLabel, int32_t ChartX, int32_t ChartY)>;

class TPlot3D : public TCustomControl {
 public:
  explicit TPlot3D(TComponent* AOwner);
  ~TPlot3D() override;

  // The Z values: column i runs along X, row j along Y.  Resize and fill it through the
  // matrix; the control repaints on the next Paint (or when SuppressPaint goes off).  The
  // control watches the matrix's ChangeWatchers: its OnChange is the program's.
  TMatrix* GridMat() const { return FGridMat; }
  // The palette of ccmColorArray.
  TColorArray* ColorArray() const { return FColorArray; }

  // ---- view
  double ViewAngleX() const { return FViewAngleX; }
  void SetViewAngleX(double Value);
  double ViewAngleZ() const { return FViewAngleZ; }
  void SetViewAngleZ(double Value);
  double Magnification() const { return FMagnification; }
  void SetMagnification(double Value);
  // Screen pixels per plot unit in the last drawing: Magnification times the factor by
  // which a control too small for the cube and its scales at magnification 1 shrinks them
  // (1 in a control large enough).
  double ViewScale() const { return FMagnification * FFit; }
  double ScaleFactX() const { return FScaleFact[0]; }
  void SetScaleFactX(double Value);
  double ScaleFactY() const { return FScaleFact[1]; }
  void SetScaleFactY(double Value);
  double ScaleFactZ() const { return FScaleFact[2]; }
  void SetScaleFactZ(double Value);
  int32_t CentX() const { return FCentX; }
  void SetCentX(int32_t Value);
  int32_t CentY() const { return FCentY; }
  void SetCentY(int32_t Value);
  bool AutoCenter() const { return FAutoCenter; }
  void SetAutoCenter(bool Value);
  // Centre at half the size, scale factors 1, angles 66 and 135 degrees, magnification 1.
  void ResetView();
  // The rotation matrix of the view (rows and columns 1..3).
  double RotMat(int32_t Row, int32_t Col) const { return FRotMat[Row - 1][Col - 1]; }

  // ---- axes
  double RangeXLow() const { return FRange[0][0]; }
  void SetRangeXLow(double Value) { SetRange(0, 0, Value); }
  double RangeXHigh() const { return FRange[0][1]; }
  void SetRangeXHigh(double Value) { SetRange(0, 1, Value); }
  double RangeYLow() const { return FRange[1][0]; }
  void SetRangeYLow(double Value) { SetRange(1, 0, Value); }
  double RangeYHigh() const { return FRange[1][1]; }
  void SetRangeYHigh(double Value) { SetRange(1, 1, Value); }
  double RangeZLow() const { return FRange[2][0]; }
  void SetRangeZLow(double Value) { SetRange(2, 0, Value); }
  double RangeZHigh() const { return FRange[2][1]; }
  void SetRangeZHigh(double Value) { SetRange(2, 1, Value); }
  int32_t MinTickX() const { return FMinTick[0]; }
  void SetMinTickX(int32_t Value) { SetMinTick(0, Value); }
  int32_t MinTickY() const { return FMinTick[1]; }
  void SetMinTickY(int32_t Value) { SetMinTick(1, Value); }
  int32_t MinTickZ() const { return FMinTick[2]; }
  void SetMinTickZ(int32_t Value) { SetMinTick(2, Value); }
  // Decimals of the tick labels, -2..12; -2 chooses them from the range.
  int32_t DecPlaceX() const { return FDecPlace[0]; }
  void SetDecPlaceX(int32_t Value) { SetDecPlace(0, Value); }
  int32_t DecPlaceY() const { return FDecPlace[1]; }
  void SetDecPlaceY(int32_t Value) { SetDecPlace(1, Value); }
  int32_t DecPlaceZ() const { return FDecPlace[2]; }
  void SetDecPlaceZ(int32_t Value) { SetDecPlace(2, Value); }
  int32_t LabDistX() const { return FLabDist[0]; }
  void SetLabDistX(int32_t Value) { SetLabDist(0, Value); }
  int32_t LabDistY() const { return FLabDist[1]; }
  void SetLabDistY(int32_t Value) { SetLabDist(1, Value); }
  int32_t LabDistZ() const { return FLabDist[2]; }
  void SetLabDistZ(int32_t Value) { SetLabDist(2, Value); }
  const std::string& CaptionX() const { return FCaption[0]; }
  void SetCaptionX(const std::string& Value) { SetAxCaption(0, Value); }
  const std::string& CaptionY() const { return FCaption[1]; }
  void SetCaptionY(const std::string& Value) { SetAxCaption(1, Value); }
  const std::string& CaptionZ() const { return FCaption[2]; }
  void SetCaptionZ(const std::string& Value) { SetAxCaption(2, Value); }
  bool VisibleXCoords() const { return FVisibleCoords[0]; }
  void SetVisibleXCoords(bool Value) { SetVisibleCoords(0, Value); }
  bool VisibleYCoords() const { return FVisibleCoords[1]; }
  void SetVisibleYCoords(bool Value) { SetVisibleCoords(1, Value); }
  bool VisibleZCoords() const { return FVisibleCoords[2]; }
  void SetVisibleZCoords(bool Value) { SetVisibleCoords(2, Value); }

  // ---- surface and colours
  TBoundingBox BoundBoxStyle() const { return FBoundBoxStyle; }
  void SetBoundBoxStyle(TBoundingBox Value);
  TMeshKind MeshKind() const { return FMeshKind; }
  void SetMeshKind(TMeshKind Value);
  bool MeshVisible() const { return FMeshVisible; }
  void SetMeshVisible(bool Value);
  TColorCodingMode ColorCodingMode() const { return FColorCodingMode; }
  void SetColorCodingMode(TColorCodingMode Value);
  bool ColorCodeAvg() const { return FColorCodeAvg; }
  void SetColorCodeAvg(bool Value);
  double ColorScaleLow() const { return FColorScaleLow; }
  void SetColorScaleLow(double Value);
  double ColorScaleHigh() const { return FColorScaleHigh; }
  void SetColorScaleHigh(double Value);
  TColor ColorLow() const { return FColorLow; }
  void SetColorLow(TColor Value) { StoreColor(FColorLow, Value); }
  TColor ColorMid() const { return FColorMid; }
  void SetColorMid(TColor Value) { StoreColor(FColorMid, Value); }
  TColor ColorHigh() const { return FColorHigh; }
  void SetColorHigh(TColor Value) { StoreColor(FColorHigh, Value); }
  TColor ColorMesh() const { return FColorMesh; }
  void SetColorMesh(TColor Value) { StoreColor(FColorMesh, Value); }
  TColor ColorBakGnd() const { return FColorBakGnd; }
  void SetColorBakGnd(TColor Value) { StoreColor(FColorBakGnd, Value); }
  TColor ColorFrame() const { return FColorFrame; }
  void SetColorFrame(TColor Value) { StoreColor(FColorFrame, Value); }
  TColor ColorXCoords() const { return FColorCoords[0]; }
  void SetColorXCoords(TColor Value) { StoreColor(FColorCoords[0], Value); }
  TColor ColorYCoords() const { return FColorCoords[1]; }
  void SetColorYCoords(TColor Value) { StoreColor(FColorCoords[1], Value); }
  TColor ColorZCoords() const { return FColorCoords[2]; }
  void SetColorZCoords(TColor Value) { StoreColor(FColorCoords[2], Value); }
  TColor ColorCubeFrame() const { return FColorCubeFrame; }
  void SetColorCubeFrame(TColor Value) { StoreColor(FColorCubeFrame, Value); }
  TColor ColorCubeHidLin() const { return FColorCubeHidLin; }
  void SetColorCubeHidLin(TColor Value) { StoreColor(FColorCubeHidLin, Value); }
  TColor ColorCubeFaceLow() const { return FColorCubeFaceLow; }
  void SetColorCubeFaceLow(TColor Value) { StoreColor(FColorCubeFaceLow, Value); }
  TColor ColorCubeFaceHigh() const { return FColorCubeFaceHigh; }
  void SetColorCubeFaceHigh(TColor Value) { StoreColor(FColorCubeFaceHigh, Value); }
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TMouseActMode MouseAction() const { return FMouseAction; }
  void SetMouseAction(TMouseActMode Value) { FMouseAction = Value; }

  // While on, nothing is painted and changes of GridMat are not taken up; switching it
  // off takes up GridMat and repaints.
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);

  // The colour the coding gives a cell value.
  TColor CellColor(double Value) const;
  // The cell under a screen point by the last drawing: true and the cell's column and
  // row, or false and 0, 0.
  bool CellAtPos(int32_t X, int32_t Y, int32_t& CellX, int32_t& CellY) const;

  TMouseActionEvent OnMouseAction;
  TZoomPanEvent OnZoomPan;
  TMouseMoveOverPlotEvent OnMouseMoveOverPlot;
  TBeforeRenderPolygonEvent OnBeforeRenderPolygon;
  Tp3BeforeDrawScaleLabelEvent OnBeforeDrawScaleLabel;
  plot3d::TRenderEvent OnDataRendered;

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

 protected:
  void Paint() override;
  void Resize() override;

 private:
  void PaintNow();
  void CalcRotMatrix();
  void DataChanged();
  void SetRange(int ax, int hi, double Value);
  void SetMinTick(int ax, int32_t Value);
  void SetDecPlace(int ax, int32_t Value);
  void SetLabDist(int ax, int32_t Value);
  void SetAxCaption(int ax, const std::string& Value);
  void SetVisibleCoords(int ax, bool Value);
  void StoreColor(TColor& Field, TColor Value);
  void CalcZMapping();
  // Draws the plot (cube, surface, scales) on the canvas.  False when a handler of its
  // events freed the plot, as for DrawScale.
  bool DrawPlot(TCanvas* c);
  void FitToControl(TCanvas* c);
  // The decimals of the tick labels of axis ax (0..2): DecPlace, or chosen from the range.
  int32_t ScaleDecimals(int ax) const;
  // Draws one axis scale; Drawn holds the label boxes of the scales drawn before and takes
  // this scale's.
  bool DrawScale(TCanvas* c, TP3ScaleKind Kind, TPoint L, TPoint H, double Low, double High, std::vector<TRect>& Drawn);
  bool Project(double x, double y, double z, TPoint& P) const;
  TPoint CornerPoint(int k) const;
  double CornerDepth(int k) const;
  void ResizeBuffers();

  TMatrix* FGridMat = nullptr;
  TIntMatrix* FScrX = nullptr;
  TIntMatrix* FScrY = nullptr;
  TIntMatrix* FOrder = nullptr;
  // One flag per cell: drawn (projected) since the buffers were sized.
  std::vector<uint8_t> FCellDrawn;
  TColorArray* FColorArray = nullptr;
  std::unique_ptr<TBitmap> FBitmap;

  double FViewAngleX = 60.0, FViewAngleY = 0.0, FViewAngleZ = 15.0;
  double FMagnification = 1.0;
  double FFit = 1.0;  // see ViewScale
  int32_t FCentX = 325, FCentY = 250;
  bool FAutoCenter = true;
  std::array<double, 3> FScaleFact{{1.0, 1.0, 1.0}};
  double FRotMat[3][3] = {};
  double FZFact = 150.0, FZOffset = 0.0;
  double FCorners[8][3] = {};
  double FRange[3][2] = {{-1, 1}, {-1, 1}, {-1, 1}};
  std::array<int32_t, 3> FMinTick{{3, 3, 3}};
  std::array<int32_t, 3> FDecPlace{{1, 1, 2}};
  std::array<int32_t, 3> FLabDist{{40, 40, 20}};
  std::array<std::string, 3> FCaption{{"X", "Y", "Z"}};
  std::array<bool, 3> FVisibleCoords{{true, true, true}};
  TBoundingBox FBoundBoxStyle = TBoundingBox::bbFaces;
  TMeshKind FMeshKind = TMeshKind::mkMesh;
  bool FMeshVisible = true;
  TColorCodingMode FColorCodingMode = TColorCodingMode::ccmTwoColors;
  bool FColorCodeAvg = false;
  double FColorScaleLow = 0.0, FColorScaleHigh = 100.0;
  TColor FColorLow = clBlack, FColorMid = clBlue, FColorHigh = clYellow;
  TColor FColorMesh = clBlack, FColorBakGnd = clWhite, FColorFrame = clBlack;
  std::array<TColor, 3> FColorCoords{{clRed, clBlue, clBlack}};
  TColor FColorCubeFrame = 0x404040, FColorCubeHidLin = 0xB0B0B0;
  TColor FColorCubeFaceLow = 0xC0C0C0, FColorCubeFaceHigh = 0xFEEEEE;
  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  TColorScheme FColorScheme = TColorScheme::csSystem;
  TMouseActMode FMouseAction = TMouseActMode::maRotate;
  bool FSuppressPaint = true;

  // The mouse anchor: taken at every move with neither the left nor the right button held.
  int32_t FAnchorX = 0, FAnchorY = 0, FAnchorCentX = 0, FAnchorCentY = 0;
  double FAnchorMag = 1.0, FAnchorAngleX = 0.0, FAnchorAngleZ = 0.0;
};

}  // namespace qyr
QYR_PUBLIC_END
