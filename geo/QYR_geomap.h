// The calibrated map control: a raster map image shown at a magnification and scroll
// position, tied to geographic positions by one of seven calibration models.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "geo/QYR_geobasics.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/TextFile.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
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

// The calibration models and the points each takes (AddCalibPoint), with the fewest
// points its conversions need:
//   cmParabolicIp        points on graticule lines; two parallels and two meridians of
//                        three points each, every line a parabola through its points
//   cmBiquadraticPn      latitude and longitude; 6 points, quadratic polynomials fitted
//                        separately in each direction (pixel to position, position to pixel)
//   cmConicConformal     latitude and longitude; 3 points.  The latitude is linear in the
//                        distance from the cone's apex and the longitude in the angle
//                        about it: an equidistant conic, not a conformal one
//   cmMillerCylindrical  latitude and longitude; 3 points
//   cmEquiRect           latitude and longitude; 3 points, affine in each direction
//   cmUTM                northing and easting in the zone and hemisphere set before; 3
//                        points, affine in each direction
//   cmUndefined          no points, no conversions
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

// ---------------------------------------------------------------- landmarks

// Font names as the platform knows them.
using TFontName = std::string;

enum class TLandMarkElement {
  lmPlus, lmSquare, lmTriangle, lmCircle, lmArrowFrom, lmArrowTo, lmCrossBox, lmSpade, lmCross, lmUserDef
};
enum class TLandMarkAction { lmaAdd, lmaRemove };
// Identifiers keep at most 15 characters, caption texts 80; longer texts are cut when stored.
using TLMIdentifier = std::string;
using TLMText = std::string;
constexpr int32_t MaxLMIdentifierLength = 15;
constexpr int32_t MaxLMTextLength = 80;
constexpr int32_t MaxSymbolNameLength = 40;

// The drawing properties of a landmark symbol.
struct TSymbolProperties {
  TLandMarkElement Kind = TLandMarkElement::lmPlus;
  int32_t Size = 0;  // half the symbol's extent in pixels
  TColor FGColor = 0;
  TColor BGColor = 0;
  bool Transparent = false;
  int32_t Direction = 0;  // degrees, 0 pointing up, clockwise
  int32_t Length = 0;     // arrow shaft in pixels
  bool operator==(const TSymbolProperties&) const = default;
};

// The caption of a landmark.
struct TLMTextProperties {
  TLMText Text;
  int32_t Size = 0;  // points
  TFontName FontName;
  TFontStyles FontStyles;
  TColor FGColor = 0;
  TColor BGColor = 0;
  bool Transparent = false;
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t Direction = 0;  // degrees, counter-clockwise
  TAlignment HAlignment = TAlignment::taLeftJustify;
  TVerticalAlignment VAlignment = TVerticalAlignment::vaTop;
  bool operator==(const TLMTextProperties&) const = default;
};

struct TLandMark {
  double Latitude = 0.0;
  double Longitude = 0.0;
  double Altitude = 0.0;
  uint8_t ClassFlag = 0;
  int32_t Tag = 0;
  TSymbolProperties SymbolProps;
  TLMTextProperties Caption;
  TLMIdentifier Identifier;
  TDateTime Time = 0.0;
  bool operator==(const TLandMark&) const = default;
};

using TLandMarkActionEvent =
    std::function<void(TObject* Sender, bool& Allowed, TLandMarkAction Action, const TLandMark& LandMarkData)>;
// Raised for every landmark the picture draws; a handler that sets Handled draws it
// itself on Canvas (the composed picture) at APoint (control coordinates).
using TDrawLandMarkEvent = std::function<void(TObject* Sender, bool& Handled, TCanvas* Canvas, TPoint APoint,
                                              const TLandMark& LandMarkData)>;

// Draws one landmark symbol centred at (x, y): Size is half its extent, Direction in
// degrees (0 up, clockwise), Length the arrow shaft.
void DrawLandMarkSymbolOnCanvas(TCanvas* Canvas, int32_t x, int32_t y, TLandMarkElement Element, TColor FGColor,
                                TColor BGColor, int32_t Size, int32_t Direction, int32_t Length, bool Transparent);

// The element names of the landmark and symbol documents.
extern const std::array<std::string_view, 10> LMTypeNames;

// ---------------------------------------------------------------- documents

// The tags of the calibration, landmark and symbol documents, indexed by TGeoMapXmlTag;
// the last one stands for every other tag and for the end of the input.
enum class TGeoMapXmlTag : int32_t {
  xmlGeoMap, xmlGeoMapEnd, xmlCalLine, xmlCorners, xmlResolution, xmlLandmarks, xmlLandmarksEnd, xmlLandmark,
  xmlCalQuads, xmlSymbols, xmlSymbolsEnd, xmlSymbol, xmlUTMZone, xmlUTMSouth, xmlEllipsoid, xmlInvalid
};
extern const std::vector<std::string> GeoMapXMLTags;
// The model names of the calibration document, indexed by TCalibModel.
extern const std::array<std::string_view, 7> CalibModelNames;

// Writes one calibration document of the record (the empty line before the comment is
// written in any case, the declaration only when asked for).
void WriteRawCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID, const TCalibData& CalDat,
                                  TCalibModel Model);
// Reads the calibration document with the identifier DataID (any case; empty: the first)
// into CalDat and Model without a map control: true when its root element was found.
// Fields the document does not set keep their values; on an error nothing is changed.
bool ParseCalibData(const std::string& FName, const std::string& DataID, TCalibData& CalDat, TCalibModel& Model);
bool ParseCalibData(TMemoryStream* InStream, const std::string& DataID, TCalibData& CalDat, TCalibModel& Model);

// Draws the application's data on a generated empty map.
using TOnDrawMapDataEvent = void (*)(TObject* Sender, TCanvas* MapCanvas, double LatLow, double LongLow, double LatHigh,
                                     double LongHigh, int32_t Wid, int32_t Hgt);

// ---------------------------------------------------------------- symbol repository

struct TSymbol {
  TSymbolProperties Properties;
  std::string Name;  // at most 40 characters
  int32_t Category = 0;
  bool operator==(const TSymbol&) const = default;
};

// Cross, size 8, black on red, direction 90, length 40, no name, category 0.
TSymbol DefaultSymbolRecord();

// A list of named landmark symbols with a backup copy, stored as an "lmsymbols" document.
class TSymbolRepository : public TComponent {
 public:
  explicit TSymbolRepository(TComponent* AOwner);
  ~TSymbolRepository() override;

  void Assign(const TPersistent* Source) override;

  int32_t NumEntries() const { return FNEntries; }
  // n >= 0: n entries, new ones all zero; negative values are ignored.
  void SetNEntries(int32_t n);
  void SetNumEntries(int32_t n) { SetNEntries(n); }
  // Length of the entry array (at least the count).
  int32_t Capacity() const { return static_cast<int32_t>(FSymbols.size()); }

  void Backup();
  void Restore();
  // Every entry becomes the default symbol; the count stays.
  void Clear();
  // Entry ix (1-based); the default symbol outside 1..NumEntries.
  TSymbol GetValues(int32_t ix) const;
  // Outside 1..NumEntries nothing is stored; names are cut to 40 characters.
  void SetValues(int32_t ix, const TSymbol& Value);
  TSymbol Symbols(int32_t ix) const { return GetValues(ix); }
  void SetSymbols(int32_t ix, const TSymbol& Value) { SetValues(ix, Value); }

  void StoreOnFile(const std::string& FName, const std::string& DataID) const;
  bool ReadFromOpenXMLFile(TTextFile& F, const std::string& DataID);
  bool LoadFromFile(const std::string& FName, const std::string& DataID);

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  std::vector<TSymbol> FSymbols;
  int32_t FNEntries = 0;
  std::vector<TSymbol> FSymbolsBak;
  int32_t FNEntriesBak = 0;
};

// True when the position lies strictly inside the quadrilateral of the four corners.
bool PositionInMap(double Lat, double Long, const TCornerArray& Corners);

namespace detail {
class TSymbolStampCache;
}

class TGeoMap : public TCustomControl {
 public:
  explicit TGeoMap(TComponent* AOwner);
  ~TGeoMap() override;

  void Assign(const TPersistent* Source) override;
  // Composes the picture into AuxBitmap and copies it onto the control.
  void Paint() override;
  // Composes the picture of the control into AuxBitmap.  False when a drawing handler
  // freed the control.
  bool ConstructInternalMapImg();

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
  // Loads the map image from a file whose name ends in .bmp, .jpg or .jpeg (any case).
  // A missing file empties MapImgFile and the size; an existing file of another extension
  // is taken by name with the picture the map already holds.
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
  // Each overload takes the points of its models (TCalibModel) and raises
  // EQYRGeoMapError under any other model; set CalibModel first.  False when the table
  // is full (25 lines of 10 points, 200 points).
  bool AddCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX, int32_t PixPosY);
  bool AddCalibPoint(double Latit, double Longit, int32_t PixPosX, int32_t PixPosY);
  bool AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere, int32_t PixPosX,
                     int32_t PixPosY);
  bool RemoveCalibPoint(int32_t PixPosX, int32_t PixPosY);
  bool RemoveCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX, int32_t PixPosY);
  void RestoreLastDeletedCalPoint();
  void ClearCalibData();
  void RecalcCalibration();
  // Positions on the map image (pixels of the image at magnification 1, as the calibration
  // points are given), not on the control: a mouse position goes through
  // ControlToMapImage first, and CalcPixelCoords' answer through MapImageToControl.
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

  // ---- mouse
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // Lets the user draw a box with the mouse and returns its corners (control coordinates,
  // sorted).  False when the box was cancelled (right button, MouseBoxAbort), the
  // application terminates or the control is destroyed while it waits (then nothing of
  // the control is touched any more).
  bool MouseBox(int32_t& xLo, int32_t& yLo, int32_t& xHi, int32_t& yHi);
  void MouseBoxAbort();
  TMouseBoxState MouseBoxState() const { return FMouseBoxState; }

  // ---- copies and printing
  // The last composed picture within a black outline, as a bitmap on the clipboard.
  void CopyToClipboard();
  // The whole map image at its own size with the overlays of the current settings.
  void CopyEntireMapToClipboard();
  // DestBmp receives a picture of Width x Height composed as the control would show it
  // with TopLeft and MagFact (MagFact <= 0: the current magnification), placed at
  // (PosHoriz, PosVert); DestBmp is enlarged when it is too small.  Width or Height <= 0:
  // the control's size.
  void CopyToBMP(TBitmap* DestBmp, TPoint TopLeft, double MagFact, int32_t PosHoriz, int32_t PosVert, int32_t Width,
                 int32_t Height);
  // Prints the current view on a page of its own at ScaleF printer pixels per control
  // pixel (ScaleF <= 0: as large as fits the page).
  void PrintIt(double ScaleF);
  // Prints the current view on the open printer document at (x, y) with ScaleF printer
  // pixels per control pixel; x and y come back as the bottom-right corner of the print.
  void CopyToOpenPrinter(int32_t& x, int32_t& y, double ScaleF);
  // Prints the map window (map-image pixels) at Scale percent of screen size (100: a map
  // pixel printed as large as a screen pixel, 1/96 inch) at (PosHoriz, PosVert) printer
  // pixels.
  void CopyToOpenPrinter(const TRect& MapWindow, int32_t Scale, int32_t PosHoriz, int32_t PosVert);
  // Prints Width x Height map pixels from TopLeft in the same units.
  void CopyToOpenPrinter(TPoint TopLeft, int32_t Scale, int32_t PosHoriz, int32_t PosVert, int32_t Width,
                         int32_t Height);
  // The printed size in printer pixels of a map window at Scale percent.
  void CalcExtentsOfPrint(const TRect& MapWindow, int32_t Scale, int32_t& Width, int32_t& Height) const;

  // ---- calibration document
  // Corners and resolution are recalculated and the image name copied into the record
  // before it is written.  A document written to a named file names the image so that it
  // is found from the document's folder: by its bare name when it lies there, else by the
  // path from that folder.
  void WriteCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID);
  void SaveCalDataAsXML(const std::string& FileName, const std::string& DataID);
  void SaveCalDataAsXML(TStream* OutStream, const std::string& DataID);
  // Saves the map image as FileName's name with ".jpg" and its calibration document with
  // ".xml" in FileName's folder; MapImgFile becomes the bare image name.  The two files
  // replace the old ones together or not at all: on failure EInOutError is raised, the
  // old pair is left byte for byte and MapImgFile keeps its value.
  void SaveMap(const std::string& FileName, const std::string& DataID);
  bool LoadCalDataFromXML(const std::string& FName, const std::string& DataID);
  bool LoadCalDataFromXML(TMemoryStream* InStream, const std::string& DataID);
  bool ReadCalDataFromOpenXMLFile(TTextFile& F, const std::string& DataID);

  // ---- landmarks (numbered from 1)
  int32_t NumLandMarks() const { return FNumLandMarks; }
  // Length of the landmark array: a multiple of 1000, at least 1000.
  int32_t LandMarkCapacity() const { return FLMCapacity; }
  const TLandMark& LandMarkDefault() const { return FDefaultLM; }
  void SetLandMarkDefault(const TLandMark& Value) { FDefaultLM = Value; }
  int32_t HighLightLandMark() const { return FHighLM; }
  void SetHighLM(int32_t Value);
  void SetHighLightLandMark(int32_t Value) { SetHighLM(Value); }
  int32_t LMRandomDisplayThreshold() const { return FLMRandSampleLimit; }
  void SetRandSampleLimit(int32_t Value);
  void SetLMRandomDisplayThreshold(int32_t Value) { SetRandSampleLimit(Value); }
  TColor HighLightColorFG() const { return FHighLMColFG; }
  TColor HighLightColorBG() const { return FHighLMColBG; }
  bool HighLightTransparent() const { return FHighLMTrans; }

  void AddLandMark(double Lat, double Long, double Altitude);
  void AddLandMark(double Lat, double Long, double Altitude, const TLMIdentifier& Identifier, TDateTime Time);
  void AddLandMark(double Lat, double Long, double Altitude, const std::string& CaptionText, int32_t CaptionSize,
                   TColor CaptionColor);
  void AddLandMark(double Lat, double Long, double Altitude, const TLMIdentifier& Identifier, TDateTime Time,
                   const std::string& CaptionText, int32_t CaptionSize, TColor CaptionColor);
  void AddLandMark(double Lat, double Long, double Altitude, TLandMarkElement Element, uint8_t ClassFlag,
                   const TLMIdentifier& Identifier, TDateTime Time, int32_t Tag, TColor ColorFG, TColor ColorBG,
                   int32_t Size, bool Transparent, int32_t Direction, int32_t Length);
  // ClassFlag: one class 0..255, -1 (and any value outside 0..255) all classes.
  int32_t FindLandMark(double Lat, double Long, int32_t ClassFlag) const;
  int32_t RemoveLandMark(double Lat, double Long, int32_t ClassFlag, double Radius);
  int32_t RemoveLandMark(const TRectDouble& Rect, int32_t ClassFlag);
  // The number the removed landmark had; 0 when none was removed.
  int32_t RemoveLandMark(double Lat, double Long, int32_t ClassFlag);
  int32_t RemoveLandMark(int32_t LmIndex);
  void RemoveLastLandMark();
  void RemoveAllLandMarks(uint8_t ClassFlag);
  void RemoveAllLandMarks();
  // The default landmark outside 1..NumLandMarks.
  TLandMark GetLandMarkData(int32_t i) const;
  void SetLandMarkData(int32_t i, const TLandMark& LandMark);
  bool GetClassVisibility(uint8_t i) const { return FLMClassVisible[i]; }
  void SetClassVisibility(uint8_t i, bool Value);
  void SetHighLightProperties(TColor ColorFG, TColor ColorBG, bool Transparent);
  void WriteLandMarksToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID) const;
  void SaveLandmarks(const std::string& FileName, const std::string& DataID) const;
  bool ReadLandMarksFromOpenXMLFile(TTextFile& F, const std::string& DataID);
  bool LoadLandMarks(const std::string& FName, const std::string& DataID);

  // ---- generated maps
  // Any finite spacing draws at most one graticule line a pixel row (column) of the frame,
  // and only lines that can fall inside it are visited (docs/map-view.md).
  void CreateAndLoadEmptyMap(const std::string& FName, double LatLow, double LongLow, double LatHigh, double LongHigh,
                             double dLat, double dLong, int32_t Wid, int32_t Hgt, TOnDrawMapDataEvent OnDrawMapData);
  void CreateEmptyMapInMemory(double LatLow, double LongLow, double LatHigh, double LongHigh, double dLat,
                              double dLong, int32_t Wid, int32_t Hgt, bool ShowGrid,
                              TOnDrawMapDataEvent OnDrawMapData);

  // ---- events
  TLandMarkActionEvent OnLandMarkAction;
  TProgressEvent OnDataLoading;
  TRenderEvent OnBeforeRenderData;
  TRenderEvent OnDataRendered;
  TMapImgRequestEvent OnMapImageRequest;
  TZoomPanEvent OnZoomPan;
  TOnRubberBandActionEvent OnBeginRubberBand;
  TOnRubberBandActionEvent OnContinueRubberBand;
  TOnRubberBandActionEvent OnEndRubberBand;
  TSelectRectEvent OnSelectRect;
  TDrawLandMarkEvent OnDrawLandmark;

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
  // Raise OnZoomPan and OnSelectRect; false when the handler freed the control.
  bool DoZoomPanEvent();
  bool DoSelectRectEvent(int32_t Layer, double LoX, double LoY, double HiX, double HiY);
  const TMatrix* GratMat() const { return FGratMat.get(); }
  bool ModelFitted() const { return FModelFitted; }

 protected:
  void AssignTo(TPersistent* Dest) const override;
  // Paints now unless SuppressPaint is set.  False when a drawing handler freed the control.
  bool DoPaint();

 private:
  void UTMAddQuad(double Lat, double Long, int32_t x, int32_t y, bool& Result);
  bool AddQuad(const TCalQuad& Quad);
  void RunModelFit();
  void RemoveLinePoint(int32_t Line, int32_t Point);
  // Takes GrafBmp as the image of this name, read from File (empty for a picture handed
  // over in memory).
  void TakeImage(const std::string& Name, const std::string& File);
  // The name of the image in a calibration document written to DocFile.
  std::string ImageNameFor(const std::string& DocFile) const;
  // File from the root with links resolved (empty when that fails).
  static std::string RootPath(const std::string& File);
  // Loads the image file ToLoad (after OnMapImageRequest) and keeps Requested as its name.
  void LoadMapImage(const std::string& Requested, const std::string& ToLoad);
  bool ReadCalDataIntern(TTextFile* F, TStream* Stream, const std::string& DataID);
  void StoreLandMark(const TLandMark& LM, bool WithEvent);
  // Asks OnLandMarkAction; false when the handler freed the map.
  bool AllowLandMarkAction(TLandMarkAction Action, const TLandMark& LM, bool& Allowed);
  void LandMarksEmptied();
  int32_t RemoveMarked(std::vector<bool>& Marked, int32_t NumMarked);
  TCalibData EmptyMapRecord(double LatLow, double LongLow, double LatHigh, double LongHigh, int32_t Wid, int32_t Hgt,
                            bool Framed) const;
  // False when OnDrawMapData freed the control.
  bool DrawEmptyMap(TBitmap& Bmp, double LatLow, double LongLow, double LatHigh, double LongHigh, double dLat,
                    double dLong, bool Framed, TOnDrawMapDataEvent OnDrawMapData);
  int32_t ZoomSlot(int32_t Index) const;
  // Picture composition (each step of ConstructInternalMapImg).  The drawing handlers may
  // free the control: ComposeInto and DrawLandMarks answer false then.
  bool ComposeInto(TCanvas* C, int32_t W, int32_t H, bool UseCache);
  void DrawMapImage(TCanvas* C, int32_t W, int32_t H, bool UseCache);
  void DrawGraticule(TCanvas* C, int32_t W, int32_t H);
  void DrawCalibMarker(TCanvas* C, int32_t x, int32_t y);
  bool DrawLandMarks(TCanvas* C, int32_t W, int32_t H);
  void DrawLandMarkCaption(TCanvas* C, TPoint P, const TLMTextProperties& T);
  // MapImageToControl without the risk of a result beyond 32 bits (false then).
  bool MapToControl(int32_t x, int32_t y, TPoint& P) const;
  // Mouse figures in exclusive-or mode on the control's canvas.
  void XorRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool Dotted);
  void XorLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Puts the composed picture onto the control's canvas; false when nothing was put there
  // (the picture could not be composed, or a drawing handler freed the control).
  bool PaintPicture();
  // A paint put a new picture, without the mouse figures, onto the control's canvas: the
  // figures on screen (the mouse box, the rubber band, the zoom and selection rectangles)
  // go onto it again, so that their next move and their end take them off as ever.
  void RestoreMouseFigures();
  TPoint MapPixelOf(int32_t X, int32_t Y) const;
  void PrintPicture(TCanvas* Dest, const TRect& Target, TPoint TopLeft, double Mag, int32_t W, int32_t H);

  std::unique_ptr<TBitmap> GrafBmp;
  std::unique_ptr<TBitmap> AuxBmp;
  std::unique_ptr<TBitmap> FImgCache;
  double FCacheMag = 0.0;
  bool FCacheAA = true;
  double FCacheMagLimit = 2.0 / 3.0;
  std::string FMapImgName;
  std::string FMapImgPath;  // the file FMapImgName named when it was read, from the root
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
  TMouseBoxState FMouseBoxState = TMouseBoxState::msNormal;
  int32_t FMouseBoxX1 = 0, FMouseBoxY1 = 0, FMouseBoxX2 = 0, FMouseBoxY2 = 0;
  int32_t FWindAnchorX = 0, FWindAnchorY = 0;
  int32_t FWindOldCornerX = 0, FWindOldCornerY = 0;
  bool FRubberBandOn = false;
  bool FSelectRectOn = false;
  int32_t FRubberBAnchorX = 0, FRubberBAnchorY = 0;
  int32_t FRubberBandOldX = 0, FRubberBandOldY = 0;
  bool FLButtonWasDown = false;
  int32_t MouseAnchorX = 0, MouseAnchorY = 0;
  int32_t FTopLeftXAnchor = 0, FTopLeftYAnchor = 0;
  // The bitmap a picture is composed into other than the control's own (CopyToBMP).
  TBitmap* FComposeTarget = nullptr;
  // While Paint composes with nothing expected over the image: the control's canvas, into
  // which the image step writes the screen's rows in the same pass as the picture's.
  // FScreenDone is the rectangle so written; it is emptied again when anything is drawn
  // over the image after all (the frame aside).
  TCanvas* FScreenRows = nullptr;
  TRect FScreenDone;
  // Whether the last composition of the control's own picture drew anything over the
  // image (the frame aside): landmarks in view are likely drawn again after a pan, and
  // the next paint then takes the plain road at once.
  bool FDrawnOverImage = false;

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

  // landmarks: FLandMarks holds the FNumLandMarks landmarks in use; FLMCapacity is the
  // array length the landmark functions report (the storage itself grows geometrically)
  std::vector<TLandMark> FLandMarks;
  int32_t FNumLandMarks = 0;
  int32_t FLMCapacity = 1000;
  TLandMark FDefaultLM;
  std::array<bool, 256> FLMClassVisible{};
  int32_t FLMRandSampleLimit = 20000;
  int32_t FHighLM = 0;
  TColor FHighLMColFG = clBlue;
  TColor FHighLMColBG = clYellow;
  bool FHighLMTrans = false;
  // The stamps of the landmark symbols on a picture of several pixels per unit, kept from
  // paint to paint (made when the landmarks are first drawn).  A paint holds them too, for
  // a handler may free the control while they draw.
  std::shared_ptr<detail::TSymbolStampCache> FSymbolStamps;
};

}  // namespace qyr
QYR_PUBLIC_END
