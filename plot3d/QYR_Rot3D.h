// The rotating point display: a cloud of 3-D points and simple lines inside a bounding
// cube with three axes, turned, zoomed and shifted with the mouse.  Points are added,
// PrepareDisplay scales them to integer units once, and every drawing projects them with
// an integer rotation matrix in thousandths.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "plot3d/QYR_plot3d.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRRot3DError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

enum class TAxDir { adLeftHanded, adRightHanded };

// One record of the point list.  Kind: 1 point with mark, 2 line from the current pen
// position to the point, 3 line from the point to the second point, 4 pen move to the
// point, 0 an empty record.  Mark: the mark code of kind 1, the pen width of kinds 2, 3.
struct TRot3DItem {
  double X = 0.0, Y = 0.0, Z = 0.0;
  TColor Color = 0;
  int32_t Reserved = 0;
  uint8_t Kind = 0;
  double X2 = 0.0, Y2 = 0.0, Z2 = 0.0;
  uint8_t Mark = 0;
};

using TLblRequestEvent = std::function<void(TObject* Sender, int32_t obj, std::string& LblText, int32_t& dx,
                                            int32_t& dy, TAlignment& HAlign, TVerticalAlignment& VAlign,
                                            TFont* LblFont)>;

// Scaled coordinates are kept within this magnitude, so that every projection fits in
// 64 bits before it is clamped to the screen range of +-30000.
constexpr int32_t kRot3DCoordLimit = 1000000000;

class TRot3D : public TCustomControl {
 public:
  explicit TRot3D(TComponent* AOwner);
  ~TRot3D() override;

  // ---- data
  int32_t AllocSize() const { return FAllocSize; }
  void SetAllocSize(int32_t Value);
  // Clears the display bitmap and empties the point list; the display keeps the prepared
  // elements until the next PrepareDisplay.
  void ClearData();
  void SetDataColor(TColor Color) { FDataColor = Color; }
  void AddPoint(uint8_t Mark, double X, double Y, double Z);
  // Record Index (0-based); EQYRRot3DError outside the list.
  void GetDataItem(int32_t Index, TRot3DItem& Item) const;
  // Overwrites record Index unless Item's Kind is 0 or 5; EQYRRot3DError outside the list.
  void SetDataItem(int32_t Index, const TRot3DItem& Item);
  void PrepareDisplay();

  // ---- view
  double ViewAngleX() const { return FViewAngle[0]; }
  void SetViewAngleX(double Value) { SetViewAngle(0, Value); }
  double ViewAngleY() const { return FViewAngle[1]; }
  void SetViewAngleY(double Value) { SetViewAngle(1, Value); }
  double ViewAngleZ() const { return FViewAngle[2]; }
  void SetViewAngleZ(double Value) { SetViewAngle(2, Value); }
  void SetViewAngles(double AngleX, double AngleY, double AngleZ);
  double Magnification() const { return 4000.0 / FMagDiv; }
  void SetMagnification(double Value);
  // The divisor of the projection (Magnification = 4000 / divisor).
  int32_t MagDivisor() const { return FMagDiv; }
  int32_t CentX() const { return FCentX; }
  void SetCentX(int32_t Value);
  int32_t CentY() const { return FCentY; }
  void SetCentY(int32_t Value);
  double OriginX() const { return FOrigin[0]; }
  void SetOriginX(double Value) { SetOrigin(0, Value); }
  double OriginY() const { return FOrigin[1]; }
  void SetOriginY(double Value) { SetOrigin(1, Value); }
  double OriginZ() const { return FOrigin[2]; }
  void SetOriginZ(double Value) { SetOrigin(2, Value); }
  bool AutoOrigin() const { return FAutoOrigin; }
  void SetAutoOrigin(bool Value);
  bool AutoScale() const { return FAutoScale; }
  void SetAutoScale(bool Value);
  bool IsoMetric() const { return FIsoMetric; }
  void SetIsoMetric(bool Value);
  // The factors from data units to display units of axis 0..2 (X, Y, Z), set by
  // PrepareDisplay when AutoScale is on and kept by it when off.
  double ScaleFactor(int32_t Axis) const { return FScaleFact[Axis]; }
  // The rotation matrix in thousandths (rows and columns 1..3).
  int32_t RotMat(int32_t Row, int32_t Col) const { return FRotMat[Row - 1][Col - 1]; }
  // The projected screen point of display element Index (0-based) and its count.
  TPoint ElementPos(int32_t Index) const;
  int32_t ElementCount() const { return static_cast<int32_t>(FElemX.size()); }
  // The colour table (entries 0..31) and the number of entries in use.
  TColor ColorTable(int32_t Index) const { return FColorTab[static_cast<std::size_t>(Index & 31)]; }
  int32_t ColorsUsed() const { return FColorsUsed; }

  // ---- cube and axes
  TBoundingBox BoundBoxStyle() const { return FBoundBoxStyle; }
  void SetBoundBoxStyle(TBoundingBox Value);
  int32_t BoundBoxSize() const { return 2 * FCubeHalf; }
  void SetBoundBoxSize(int32_t Value);
  int32_t AxSize() const { return FAxSize; }
  void SetAxSize(int32_t Value);
  TAxDir AxDir() const { return FAxDir; }
  void SetAxDir(TAxDir Value);
  const std::string& AxNameX() const { return FAxName[0]; }
  void SetAxNameX(const std::string& Value) { SetAxName(0, Value); }
  const std::string& AxNameY() const { return FAxName[1]; }
  void SetAxNameY(const std::string& Value) { SetAxName(1, Value); }
  const std::string& AxNameZ() const { return FAxName[2]; }
  void SetAxNameZ(const std::string& Value) { SetAxName(2, Value); }
  bool ShowAxes() const { return FShowAxes; }
  void SetShowAxes(bool Value);
  TMouseActMode MouseAction() const { return FMouseAction; }
  void SetMouseAction(TMouseActMode Value) { FMouseAction = Value; }
  bool MouseRot3Axes() const { return FMouseRot3Axes; }
  void SetMouseRot3Axes(bool Value);

  // ---- colours and text
  TColor ColorFrame() const { return FColorFrame; }
  void SetColorFrame(TColor Value) { StoreColor(FColorFrame, Value); }
  TColor ColorChart() const { return FColorChart; }
  void SetColorChart(TColor Value) { StoreColor(FColorChart, Value); }
  TColor ColorCubeFrame() const { return FColorCubeFrame; }
  void SetColorCubeFrame(TColor Value) { StoreColor(FColorCubeFrame, Value); }
  TColor ColorCubeHidLin() const { return FColorCubeHidLin; }
  void SetColorCubeHidLin(TColor Value) { StoreColor(FColorCubeHidLin, Value); }
  TColor ColorCubeFaceLow() const { return FColorCubeFaceLow; }
  void SetColorCubeFaceLow(TColor Value) { StoreColor(FColorCubeFaceLow, Value); }
  TColor ColorCubeFaceHigh() const { return FColorCubeFaceHigh; }
  void SetColorCubeFaceHigh(TColor Value) { StoreColor(FColorCubeFaceHigh, Value); }
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  TFontStyles TextFontStyle() const { return FTextFontStyle; }
  void SetTextFontStyle(TFontStyles Value);
  uint8_t TextMarkSize() const { return FTextMarkSize; }
  void SetTextMarkSize(uint8_t Value);

  // ---- output
  // The source record of the display element nearest to (X, Y) among those of record
  // kind Kind (5: any kind), or -1; Dist receives the distance in pixels.
  int32_t FindClosestItem(int32_t X, int32_t Y, uint8_t Kind, double& Dist) const;
  void CopyToClipboard(bool WithFrame);
  // Writes the picture as <name up to its first dot>.bmp beside FileName.
  void CopyToBMP(const std::string& FileName, bool WithFrame);
  // Writes the picture as a vector drawing, <name up to its first dot>.svg.
  void CopyToWMF(const std::string& FileName, bool WithFrame);
  // Prints the display on one page, Scale screen pixels per printer pixel per inch ratio.
  void PrintIt(bool BlackWhite, bool WithFrame, double Scale);

  virtual void CalcRotMatrixXZ();
  virtual void CalcRotMatrixXYZ();
  void CalcRotMatrix();

  plot3d::TRenderEvent OnBeforeRenderData;
  plot3d::TRenderEvent OnDataRendered;
  TLblRequestEvent OnLblRequest;

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

 protected:
  void Paint() override;

 private:
  void PaintNow();
  void SetViewAngle(int ax, double Value);
  void SetOrigin(int ax, double Value);
  void SetAxName(int ax, const std::string& Value);
  void StoreColor(TColor& Field, TColor Value);
  void MakeCorners();
  TPoint ProjectInt(int64_t x, int64_t y, int64_t z) const;
  int32_t CornerDepth(int k) const;
  // Draws the display (cube, axes, elements, names) on a canvas; BlackWhite draws every
  // element in black.  False when a handler of its events freed the display, as for
  // RenderBitmap.
  bool DrawDisplay(TCanvas* c, bool BlackWhite);
  // Background, display and optional frame into the display bitmap.
  bool RenderBitmap(bool WithFrame);

  std::unique_ptr<TBitmap> FBitmap;
  std::vector<TRot3DItem> FItems;
  int32_t FAllocSize = 1000;
  TColor FDataColor = clBlack;

  // Display buffers, one entry per display element.  Flag: bits 0..4 the colour index,
  // bits 5..6 the type (1 move, 2 line to, 3 mark), bit 7 (kPlaceless) set for a point with
  // a coordinate that is no number, which is not drawn and lifts the pen.
  static constexpr uint8_t kPlaceless = 0x80;
  std::vector<int32_t> FElemX, FElemY, FElemZ;
  std::vector<uint8_t> FElemFlag, FElemMark, FElemWidth;
  std::vector<int32_t> FElemSource;

  std::array<TColor, 32> FColorTab{};
  int32_t FColorsUsed = 16;

  double FViewAngle[3] = {110.0, 150.0, 210.0};
  int32_t FRotMat[3][3] = {};
  int32_t FMagDiv = 5000;
  int32_t FCentX = 225, FCentY = 150;
  double FOrigin[3] = {0.0, 0.0, 0.0};
  bool FAutoOrigin = true, FAutoScale = true, FIsoMetric = false;
  double FScaleFact[3] = {1.0, 1.0, 1.0};
  int32_t FBoundsLo[3] = {0, 0, 0}, FBoundsHi[3] = {0, 0, 0};
  int32_t FCubeHalf = 400;
  int32_t FCorners[8][3] = {};
  TBoundingBox FBoundBoxStyle = TBoundingBox::bbFaces;
  int32_t FAxSize = 700;
  TAxDir FAxDir = TAxDir::adLeftHanded;
  std::array<std::string, 3> FAxName{{"X", "Y", "Z"}};
  bool FShowAxes = true;
  TMouseActMode FMouseAction = TMouseActMode::maRotate;
  bool FMouseRot3Axes = false;
  TColor FColorFrame = clBlack, FColorChart = clWhite;
  TColor FColorCubeFrame = 0x404040, FColorCubeHidLin = 0xB0B0B0;
  TColor FColorCubeFaceLow = 0xC0C0C0, FColorCubeFaceHigh = 0xEEEEEE;
  TColorScheme FColorScheme = TColorScheme::csSystem;
  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  TFontStyles FTextFontStyle;
  uint8_t FTextMarkSize = 8;

  // The mouse anchor (the angle setters move its angles too).
  int32_t FAnchorX = 0, FAnchorY = 0, FAnchorCentX = 0, FAnchorCentY = 0;
  double FAnchorMag = 0.8;
  double FAnchorAngle[3] = {110.0, 150.0, 210.0};
};

}  // namespace qyr
QYR_PUBLIC_END
