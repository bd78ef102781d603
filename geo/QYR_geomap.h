// The calibrated map control: a raster map image shown at a magnification and scroll
// position, tied to geographic positions by one of seven calibration models.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/QYR_qyrbase.h"
#include "geo/QYR_geobasics.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"

namespace qyr {

class TMatrix;

class EQYRGeoMapError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// A fixed array addressed from 1, as the calibration record's arrays are.
template <class T, int32_t N>
struct TArray1 {
  std::array<T, N> Items{};
  T& operator[](int32_t i) { return Items[static_cast<std::size_t>(i - 1)]; }
  const T& operator[](int32_t i) const { return Items[static_cast<std::size_t>(i - 1)]; }
};

enum class TCalibModel {
  cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect, cmUTM, cmUndefined
};
enum class TGratLineKind { gtlMeridian, gtlParallel };
enum class TCorners { gcoTopLeft, gcoBottomLeft, gcoBottomRight, gcoTopRight };
struct TCoords {
  double Latit = 0.0;
  double Longit = 0.0;
};
struct TCornerArray {
  std::array<TCoords, 4> Items{};
  TCoords& operator[](TCorners c) { return Items[static_cast<std::size_t>(c)]; }
  const TCoords& operator[](TCorners c) const { return Items[static_cast<std::size_t>(c)]; }
};

constexpr int32_t MaxCalPointsPerLine = 10;
constexpr int32_t MaxCalLines = 25;
constexpr int32_t MaxCalQuads = 200;
// Pixels beyond this many are refused when a map image is loaded or handed over.
constexpr int64_t MaxMapImagePixels = 38000000;

// One calibration point of the point models; for cmUTM Latitude holds the northing and
// Longitude the easting (metres).
struct TCalQuad {
  double Latitude = 0.0;
  double Longitude = 0.0;
  int32_t MapX = 0;
  int32_t MapY = 0;
};

// One calibrated graticule line of the model cmParabolicIp.
struct TCalibLine {
  TGratLineKind LineType = TGratLineKind::gtlMeridian;
  double LineValue = 0.0;
  int32_t NumPoints = 0;
  TArray1<TPoint, MaxCalPointsPerLine> CalPoints;
};

struct TCalibData {
  std::string MapFName;
  std::string Caption;
  TCornerArray Corners;
  double Resolution = 0.0;  // metres per pixel along the horizontal middle line
  int32_t NumCalLines = 0;
  TArray1<TCalibLine, MaxCalLines> CalLines;
  int32_t NumCalQuads = 0;
  TArray1<TCalQuad, MaxCalQuads> CalQuads;
  int32_t UTMZone = 0;
  bool UTMSouth = false;
  TGeoEllipsoid Ellipsoid = TGeoEllipsoid::gelWGS84;
};

struct TgmZoomStackEntry {
  int32_t Left = 0;
  int32_t Top = 0;
  double MagF = 0.0;
};

enum class TShowGrat { sgNone, sgPoints, sgLines, sgPointsAndLines, sgUTMGrid, sgPointsAndUTMGrid };

using TRenderEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;
using TMapImgRequestEvent = std::function<void(TObject* Sender, std::string& FileName)>;

// True when the position lies strictly inside the quadrilateral of the four corners.
bool PositionInMap(double Lat, double Long, const TCornerArray& Corners);

class TGeoMap : public TCustomControl {
 public:
  explicit TGeoMap(TComponent* AOwner);
  ~TGeoMap() override;

  void Assign(const TPersistent* Source) override;

  // ---- published properties
  bool AllowPan() const { return FMouseAction == TMouseActMode::maPan; }
  void SetAllowPan(bool Value) { FMouseAction = Value ? TMouseActMode::maPan : TMouseActMode::maNone; }
  bool AntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool Value);
  double CacheMagLimit() const { return FCacheMagLimit; }
  void SetCacheMagLimit(double Value);
  TCalibModel CalibModel() const { return FCalibModel; }
  void SetCalibModel(TCalibModel Value);
  TColor ColorBackGnd() const { return FColorBakGnd; }
  void SetColorBakGnd(TColor Value);
  void SetColorBackGnd(TColor Value) { SetColorBakGnd(Value); }
  TColor ColorCalibPoints() const { return FColorGratPoints; }
  void SetColorGratPoints(TColor Value);
  void SetColorCalibPoints(TColor Value) { SetColorGratPoints(Value); }
  TColor ColorFrame() const { return FFrameColor; }
  void SetColorFrame(TColor Value);
  TColor ColorGraticule() const { return FColorGratLine; }
  void SetColorGratLine(TColor Value);
  void SetColorGraticule(TColor Value) { SetColorGratLine(Value); }
  bool ConfinePanToMapImage() const { return FConfinePan; }
  void SetConfinePan(bool Value);
  void SetConfinePanToMapImage(bool Value) { SetConfinePan(Value); }
  const std::string& EmptyMsg() const { return FEmptyMsg; }
  void SetEmptyMsg(const std::string& Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  double GratLineDist() const { return FGratLineDist; }
  void SetGratLineDist(double Value);
  TMouseActMode MouseAction() const { return FMouseAction; }
  void SetMouseAction(TMouseActMode Value) { FMouseAction = Value; }
  TShowGrat ShowGraticule() const { return FShowGrat; }
  void SetShowGrat(TShowGrat Value);
  void SetShowGraticule(TShowGrat Value) { SetShowGrat(Value); }
  int32_t UTMGridDist() const { return FUTMGridDist; }
  void SetUTMGridDist(int32_t Value);
  int32_t UTMZone() const { return GetUTMZone(); }
  int32_t GetUTMZone() const { return FCalibData.UTMZone; }
  void SetUTMZone(int32_t Value);
  THemisphere UTMHemisphere() const { return GetUTMHemisphere(); }
  THemisphere GetUTMHemisphere() const;
  void SetUTMHemisphere(THemisphere Value);

  // ---- public properties
  const TCalibData& CalibData() const { return FCalibData; }
  void SetCalibData(const TCalibData& Value) { FCalibData = Value; }
  const std::string& CalibDataFile() const { return FCalDatName; }
  void SetCalDatName(const std::string& Value);
  void SetCalibDataFile(const std::string& Value) { SetCalDatName(Value); }
  // The caption of the map is the calibration record's.
  const std::string& Caption() const { return GetMapCaption(); }
  const std::string& GetMapCaption() const { return FCalibData.Caption; }
  void SetMapCaption(const std::string& Value) { FCalibData.Caption = Value; }
  void SetCaption(const std::string& Value) override { SetMapCaption(Value); }
  double LastClickLatitude() const { return GetLastMClickLatitude(); }
  double LastClickLongitude() const { return GetLastMClickLongitude(); }
  double GetLastMClickLatitude() const;
  double GetLastMClickLongitude() const;
  int32_t LastClickPosX() const { return FLastMClickPosX; }
  int32_t LastClickPosY() const { return FLastMClickPosY; }
  int32_t LastMousePosX() const { return FLastMMousePosX; }
  int32_t LastMousePosY() const { return FLastMMousePosY; }
  double Magnification() const { return FMagnify; }
  void SetMagnification(double Value);
  TBitmap* MapBitmap() const { return GrafBmp.get(); }
  void SetMapBitMap(const TBitmap* Value);
  void SetMapBitmap(const TBitmap* Value) { SetMapBitMap(Value); }
  const std::string& MapImgFile() const { return FMapImgName; }
  void SetMapImgName(const std::string& Value);
  void SetMapImgFile(const std::string& Value) { SetMapImgName(Value); }
  int32_t MapImgWidth() const { return FMapImgWidth; }
  int32_t MapImgHeight() const { return FMapImgHeight; }
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);
  TPoint TopLeft() const { return FTopLeft; }
  void SetTopLeft(TPoint Value);
  TZoomState ZoomState() const { return FZoomState; }
  // The composed picture of the control (it follows the control's size).
  TBitmap* AuxBitmap() const { return AuxBmp.get(); }

  // ---- calibration
  bool AddCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX, int32_t PixPosY);
  bool AddCalibPoint(double Latit, double Longit, int32_t PixPosX, int32_t PixPosY);
  bool AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere, int32_t PixPosX,
                     int32_t PixPosY);
  bool RemoveCalibPoint(int32_t PixPosX, int32_t PixPosY);
  bool RemoveCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX, int32_t PixPosY);
  void RestoreLastDeletedCalPoint();
  void ClearCalibData();
  void RecalcCalibration();
  double CalcLatitude(int32_t x, int32_t y, bool& valid) const;
  double CalcLatitude(TPoint APoint, bool& valid) const { return CalcLatitude(APoint.X, APoint.Y, valid); }
  double CalcLongitude(int32_t x, int32_t y, bool& valid) const;
  double CalcLongitude(TPoint APoint, bool& valid) const { return CalcLongitude(APoint.X, APoint.Y, valid); }
  bool CalcPixelCoords(double Lat, double Long, int32_t& x, int32_t& y) const;
  bool CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x, int32_t& y) const;
  void CalcExtentsAndResolution();
  void CalibQuality(double& QualX, double& QualY) const;
  TPoint ControlToMapImage(const TPoint& APoint) const;
  TPoint MapImageToControl(const TPoint& APoint) const;

  // ---- image and view
  void Clear();
  void ResizeMap(double Magnification);
  void ResizeMap(int32_t LongerEdgeLength);
  bool RenameMapImg(const std::string& Name);
  void PanMapToFillWindow();
  void BringMapPixelToCenter(TPoint APoint);
  void BringLocationToCenter(double Latitude, double Longitude);
  void ZoomFitPage();
  bool IsPositionWithinMap(double Latit, double Longit) const;
  void ZoomHistory(int32_t Index);
  void ClearZoomHistory();

  // ---- events
  TProgressEvent OnDataLoading;
  TRenderEvent OnBeforeRenderData;
  TRenderEvent OnDataRendered;
  TMapImgRequestEvent OnMapImageRequest;
  TZoomPanEvent OnZoomPan;
  TOnRubberBandActionEvent OnBeginRubberBand;
  TOnRubberBandActionEvent OnContinueRubberBand;
  TOnRubberBandActionEvent OnEndRubberBand;
  TSelectRectEvent OnSelectRect;

  // ---- used by the map's drawing and mouse handling
  bool RecalcGratMat();
  void CalcBiquadraticCalibration();
  void CalcConicCalibration();
  void CalcMillerCylCalibration();
  void CalcEquiRectCalibration();
  // The pixel row where the northing line crosses column x (nothing when the line cannot
  // be placed there).
  std::optional<int32_t> CalcUTMyFromNorthingX(double Northing, int32_t x) const;
  // The pixel column where the easting line crosses row y.
  std::optional<int32_t> CalcUTMxFromEastingY(double Easting, int32_t y) const;
  void ZoomStateOnStack();
  TgmZoomStackEntry GetZoomStackEntry(int32_t StackIx) const;
  void DoZoomPanEvent();
  void DoSelectRectEvent(int32_t Layer, double LoX, double LoY, double HiX, double HiY);
  const TMatrix* GratMat() const { return FGratMat.get(); }
  bool ModelFitted() const { return FModelFitted; }

 protected:
  void AssignTo(TPersistent* Dest) const override;
  // Paints now unless SuppressPaint is set.
  void DoPaint();

 private:
  void UTMAddQuad(double Lat, double Long, int32_t x, int32_t y, bool& Result);
  bool AddQuad(const TCalQuad& Quad);
  void RunModelFit();
  void RemoveLinePoint(int32_t Line, int32_t Point);
  void TakeImage(const std::string& Name);
  int32_t ZoomSlot(int32_t Index) const;

  std::unique_ptr<TBitmap> GrafBmp;
  std::unique_ptr<TBitmap> AuxBmp;
  std::unique_ptr<TBitmap> FImgCache;
  double FCacheMag = 0.0;
  bool FCacheAA = true;
  double FCacheMagLimit = 2.0 / 3.0;
  std::string FMapImgName;
  int32_t FMapImgWidth = 0;
  int32_t FMapImgHeight = 0;
  double FMagnify = 1.0;
  TPoint FTopLeft{0, 0};
  bool FConfinePan = true;
  std::array<TgmZoomStackEntry, 16> FZoomStack{};
  int32_t FZStackPoi = 1;
  TColor FColorBakGnd = clSilver;
  TColor FFrameColor = clBlack;
  TColor FColorGratLine = clBlue;
  TColor FColorGratPoints = clRed;
  TColor FColBlackLine = 0x000000;
  TColor FColGrayLine = 0x808080;
  TColor FColWhiteLine = 0xFFFFFF;
  TFrameStyle FFrameStyle = TFrameStyle::fsSimple;
  std::string FEmptyMsg = "GeoMap: empty";
  TShowGrat FShowGrat = TShowGrat::sgNone;
  double FGratLineDist = 0.0;
  int32_t FUTMGridDist = 0;
  bool FAntiAlias = true;
  bool FSuppressPaint = false;
  TMouseActMode FMouseAction = TMouseActMode::maPan;
  TZoomState FZoomState = TZoomState::zsNormal;
  int32_t FLastMClickPosX = 0, FLastMClickPosY = 0;
  int32_t FLastMMousePosX = 0, FLastMMousePosY = 0;

  // calibration
  TCalibModel FCalibModel = TCalibModel::cmUndefined;
  TCalibData FCalibData;
  std::unique_ptr<TMatrix> FGratMat;
  std::array<std::array<double, 3>, 2> FEquRectPLSP{};
  std::array<std::array<double, 3>, 2> FEquRectSPPL{};
  std::array<std::array<double, 6>, 2> FCalParsPLSP{};
  std::array<std::array<double, 6>, 2> FCalParsSPPL{};
  std::array<double, 4> FMillercylPar{};
  std::array<double, 6> FConicPars{};
  TCalQuad FBiQuadOops;
  bool FRestoreBiQuadOK = false;
  TCalibLine FParaIpOops;
  bool FRestoreParaIpOK = false;
  std::string FCalDatName;
  // Whether the current model's parameters were fitted from enough points.
  bool FModelFitted = false;
};

}  // namespace qyr
