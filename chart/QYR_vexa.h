// The 2-D chart: a display list of items in world coordinates drawn over 16 layers, each
// with an X and a Y axis, with a grid, a background, 30 text labels and four cross-hairs.
// TCustomVexa is the base of every 2-D chart; TVexa is the form the programs place.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "chart/QYR_Scale.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRVexaError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

class TCustomVexa;

constexpr int32_t MaxLayers = 16;
constexpr int32_t NumTextLabels = 30;
constexpr int32_t NumItemKinds = 18;
// The number of range sets the zoom history keeps.
constexpr int32_t ZoomHistorySize = 16;
// Cursor numbers of the chart's cursors with the platform's screen object.
constexpr TCursor crVexaHand = 1;
constexpr TCursor crVexaZoomWin = 2;
constexpr TCursor crVexaZoomDrag = 3;
constexpr TCursor crVexaZoomPos = 4;

// ---------------------------------------------------------------- the item record

// The text of an item: a length byte and 17 character bytes inside the record.
struct TItemText {
  uint8_t Len = 0;
  char Chars[17] = {};
  std::string Str() const { return std::string(Chars, Len > 17 ? 17 : Len); }
  // Keeps at most MaxLen bytes (at most 17), cut at a UTF-8 character boundary.
  void Assign(std::string_view S, int32_t MaxLen = 17);
};

// The kinds of item, the values of TChartItem::Kind.  ikAnyKind and ikAnyButMove are never
// stored: the item search takes them as "any kind" and "any kind but pen moves".
enum TChartItemKind : uint8_t {
  ikNone = 0,         // an empty record
  ikMark = 1,
  ikLine = 2,
  ikLineTo = 3,
  ikRectangle = 4,
  ikBevelRect = 5,    // bevelled rectangle
  ikBar3D = 6,
  ikText = 7,
  ikMoveTo = 8,
  ikEllipse = 9,
  ikAnyKind = 10,
  ikAnyButMove = 11,
  ikMoveBy = 12,      // relative move, in pixels
  ikLineBy = 13,      // relative line, in pixels
  ikArrow = 14,
  ikTextOffset = 15,  // text with a pixel offset
  ikPixelRect = 16,   // rectangle of pixel half-sizes
  ikErrorBar = 17     // mark with an error bar
};

// One entry of the display list (a plain record, copied byte for byte); Kind holds a
// TChartItemKind.
struct TChartItem {
  double X = 0, Y = 0, X2 = 0, Y2 = 0;
  TColor Color = clBlack;
  TColor FillColor = clSilver;
  TColor FrameColor1 = clBlack;
  TColor FrameColor2 = clBlack;
  TPenStyle PenStyle = TPenStyle::psSolid;
  int32_t Tag = 0;
  int32_t LineWidth = 1;
  uint8_t ItemClass = 0;
  uint8_t Kind = 0;
  int32_t Layer = 1;
  bool Hollow = false;
  TFrameStyle FrameStyle = TFrameStyle::fsNone;
  TItemText Text;
  int32_t Param1 = 0;
  int32_t Param2 = 0;
  uint8_t Mark = 0;
};

// Limits both coordinates of a pixel point to -30000..30000.
void ClipCoords(int32_t& X, int32_t& Y);

// ---------------------------------------------------------------- enumerations and events

enum class GridStyleType { gsNone, gsPoints, gsVertLines, gsHorizLines, gsLines, gsHorizDotLines, gsVertDotLines, gsDotLines };
enum class TBGAreaMode {
  bamNone, bamLeft, bamRight, bamTop, bamBottom, bamVStripe, bamHStripe, bamRect, bamRectInv, bamVStripeInv, bamHStripeInv
};
enum class TCaptionAnchorHoriz { cahControlLeft, cahChartLeft, cahChartCenter, cahChartRight, cahControlRight };
enum class TCaptionAnchorVert { cavControlTop, cavChartTop, cavChartCenter, cavChartBottom, cavControlBottom };
enum class TTextBkg { tbClear, tbSolid };
enum class TScaleLocationHoriz { slTop, slBottom };
enum class TScaleLocationVert { slLeft, slRight };
enum class TvxLayout {
  vxl_X1Bottom_Y1Left, vxl_X1Bottom_Y2Left, vxl_X1Bottom_Y3Left, vxl_X1Bottom_Y4Left, vxl_X1Bottom_Y2Both,
  vxl_X2Bottom_Y2Left, vxl_X2Both_Y2Both
};

class TTextLabel;

// The chart's render event: Top and Left are the control point that lands on the canvas's
// origin, so a handler draws control pixel (px, py) at (px - Left, py - Top).  The colour
// scale has a render event of its own (qyr::TRenderEvent); this one is also reachable as
// TCustomVexa::TRenderEvent.
using TVexaRenderEvent = std::function<void(TObject* Sender, TCanvas* Canvas, int32_t Top, int32_t Left)>;
using TMouseMoveInChartEvent =
    std::function<void(TObject* Sender, bool InChart, TShiftState Shift, double rMousePosX, double rMousePosY)>;
using TCrossHairMoveEvent = std::function<void(TObject* Sender, TCrossHair* WhichCrossHair)>;
using TTextLabelMoveEvent = std::function<void(TObject* Sender, TTextLabel* WhichTextLabel)>;

// ---------------------------------------------------------------- axis settings

// The settings of one axis of a layer, copied by the chart into its scale control.
// Every change raises the change notice (see TChangeNotifier): the chart watches its
// ChangeWatchers, OnChange is the program's.
class TScaleProps : public TPersistent, public TChangeNotifier {
 public:
  TScaleProps();
  ~TScaleProps() override;
  TScaleProps(const TScaleProps&) = delete;
  TScaleProps& operator=(const TScaleProps&) = delete;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  int32_t CaptionPosX() const { return FCaptionPosX; }
  void SetCaptionPosX(int32_t Value);
  int32_t CaptionPosY() const { return FCaptionPosY; }
  void SetCaptionPosY(int32_t Value);
  TAlignment CaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(TAlignment Value);
  TScaleUnitAnchor CaptionAnchor() const { return FCaptionAnchor; }
  void SetCaptionAnchor(TScaleUnitAnchor Value);
  TColor ColorScale() const { return FColorScale; }
  void SetColorScale(TColor Value);
  TDTLabel* DateFormat() const { return FDateFormat.get(); }
  void SetDateFormat(const TDTLabel* Value);
  int32_t DecPlaces() const { return FDecPlaces; }
  void SetDecPlaces(int32_t Value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value);
  bool Logarithmic() const { return FLogarithmic; }
  void SetLogarithmic(bool Value);
  TFigType LabelType() const { return FLabelType; }
  void SetLabelType(TFigType Value);
  int32_t MinTicks() const { return FMinTicks; }
  void SetMinTicks(int32_t Value);
  double MinRange() const { return FMinRange; }
  void SetMinRange(double Value);
  double RangeLow() const { return FRangeLow; }
  void SetRangeLow(double Value);
  double RangeHigh() const { return FRangeHigh; }
  void SetRangeHigh(double Value);
  bool ShortTicks() const { return FShortTicks; }
  void SetShortTicks(bool Value);
  const std::string& ScaleInscript() const { return FScaleInscript; }
  void SetScaleInscript(const std::string& Value);
  int32_t ScalePos() const;
  int32_t GetScalePos() const { return ScalePos(); }
  void SetScalePos(int32_t Value);
  const std::string& UserTickText() const { return FUserTickText; }
  void SetUserTickText(const std::string& Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TScaleType ScaleType() const { return FScaleType; }
  void SetScaleType(TScaleType Value);
  bool LoadingFlag() const { return FLoadingFlag; }
  void SetLoadingFlag(bool Value) { FLoadingFlag = Value; }

  // Stores both bounds without the setters' rules and without OnChange (the chart's range
  // operations do their own checks).
  void StoreRange(double Low, double High);

  // Raises the change notice: false when a handler freed these settings (and the chart
  // that holds them).
  bool Changed();
  void Assign(const TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  void FontChanged(TObject* Sender);

  std::string FCaption;
  int32_t FCaptionPosX = 0, FCaptionPosY = 0;
  TAlignment FCaptionAlignment = TAlignment::taCenter;
  TScaleUnitAnchor FCaptionAnchor = TScaleUnitAnchor::uaSclTopLft;
  TColor FColorScale = clBlack;
  std::unique_ptr<TDTLabel> FDateFormat;
  int32_t FDecPlaces = -2;
  std::unique_ptr<TFont> FFont;
  bool FLogarithmic = false;
  TFigType FLabelType = TFigType::ftNum;
  int32_t FMinTicks = 3;
  double FMinRange = 1e-10;
  double FRangeLow = 0.0, FRangeHigh = 1.0;
  bool FShortTicks = true;
  std::string FScaleInscript;
  std::string FUserTickText;
  bool FVisible = false;
  TScaleType FScaleType = TScaleType::sctXT;
  int32_t FXPos = 0, FYPos = 0;
  bool FLoadingFlag = true;
};

class TScalePropsHoriz : public TScaleProps {
 public:
  TScaleLocationHoriz ScaleLocation() const { return FScaleLocation; }
  void SetScaleLocation(TScaleLocationHoriz Value);

 private:
  TScaleLocationHoriz FScaleLocation = TScaleLocationHoriz::slBottom;
};

class TScalePropsVert : public TScaleProps {
 public:
  TScaleLocationVert ScaleLocation() const { return FScaleLocation; }
  void SetScaleLocation(TScaleLocationVert Value);

 private:
  TScaleLocationVert FScaleLocation = TScaleLocationVert::slLeft;
};

// Which layer controls the X and the Y range of each layer.
// Every change raises the change notice (see TChangeNotifier): the chart watches its
// ChangeWatchers, OnChange is the program's.
class TJointLayers : public TPersistent, public TChangeNotifier {
 public:
  explicit TJointLayers(TCustomVexa* Chart);

  int32_t GetXControlledBy(int32_t Layer) const;
  int32_t GetYControlledBy(int32_t Layer) const;
  void SetXControlledBy(int32_t Layer, int32_t Dest);
  void SetYControlledBy(int32_t Layer, int32_t Dest);
  // The published form of the controllers: L<layer><axis>ControlledBy.
  int32_t L01xControlledBy() const { return GetXControlledBy(1); }
  void SetL01xControlledBy(int32_t Value) { SetXControlledBy(1, Value); }
  int32_t L01yControlledBy() const { return GetYControlledBy(1); }
  void SetL01yControlledBy(int32_t Value) { SetYControlledBy(1, Value); }
  int32_t L02xControlledBy() const { return GetXControlledBy(2); }
  void SetL02xControlledBy(int32_t Value) { SetXControlledBy(2, Value); }
  int32_t L02yControlledBy() const { return GetYControlledBy(2); }
  void SetL02yControlledBy(int32_t Value) { SetYControlledBy(2, Value); }
  int32_t L03xControlledBy() const { return GetXControlledBy(3); }
  void SetL03xControlledBy(int32_t Value) { SetXControlledBy(3, Value); }
  int32_t L03yControlledBy() const { return GetYControlledBy(3); }
  void SetL03yControlledBy(int32_t Value) { SetYControlledBy(3, Value); }
  int32_t L04xControlledBy() const { return GetXControlledBy(4); }
  void SetL04xControlledBy(int32_t Value) { SetXControlledBy(4, Value); }
  int32_t L04yControlledBy() const { return GetYControlledBy(4); }
  void SetL04yControlledBy(int32_t Value) { SetYControlledBy(4, Value); }
  int32_t L05xControlledBy() const { return GetXControlledBy(5); }
  void SetL05xControlledBy(int32_t Value) { SetXControlledBy(5, Value); }
  int32_t L05yControlledBy() const { return GetYControlledBy(5); }
  void SetL05yControlledBy(int32_t Value) { SetYControlledBy(5, Value); }
  int32_t L06xControlledBy() const { return GetXControlledBy(6); }
  void SetL06xControlledBy(int32_t Value) { SetXControlledBy(6, Value); }
  int32_t L06yControlledBy() const { return GetYControlledBy(6); }
  void SetL06yControlledBy(int32_t Value) { SetYControlledBy(6, Value); }
  int32_t L07xControlledBy() const { return GetXControlledBy(7); }
  void SetL07xControlledBy(int32_t Value) { SetXControlledBy(7, Value); }
  int32_t L07yControlledBy() const { return GetYControlledBy(7); }
  void SetL07yControlledBy(int32_t Value) { SetYControlledBy(7, Value); }
  int32_t L08xControlledBy() const { return GetXControlledBy(8); }
  void SetL08xControlledBy(int32_t Value) { SetXControlledBy(8, Value); }
  int32_t L08yControlledBy() const { return GetYControlledBy(8); }
  void SetL08yControlledBy(int32_t Value) { SetYControlledBy(8, Value); }
  int32_t L09xControlledBy() const { return GetXControlledBy(9); }
  void SetL09xControlledBy(int32_t Value) { SetXControlledBy(9, Value); }
  int32_t L09yControlledBy() const { return GetYControlledBy(9); }
  void SetL09yControlledBy(int32_t Value) { SetYControlledBy(9, Value); }
  int32_t L10xControlledBy() const { return GetXControlledBy(10); }
  void SetL10xControlledBy(int32_t Value) { SetXControlledBy(10, Value); }
  int32_t L10yControlledBy() const { return GetYControlledBy(10); }
  void SetL10yControlledBy(int32_t Value) { SetYControlledBy(10, Value); }
  int32_t L11xControlledBy() const { return GetXControlledBy(11); }
  void SetL11xControlledBy(int32_t Value) { SetXControlledBy(11, Value); }
  int32_t L11yControlledBy() const { return GetYControlledBy(11); }
  void SetL11yControlledBy(int32_t Value) { SetYControlledBy(11, Value); }
  int32_t L12xControlledBy() const { return GetXControlledBy(12); }
  void SetL12xControlledBy(int32_t Value) { SetXControlledBy(12, Value); }
  int32_t L12yControlledBy() const { return GetYControlledBy(12); }
  void SetL12yControlledBy(int32_t Value) { SetYControlledBy(12, Value); }
  int32_t L13xControlledBy() const { return GetXControlledBy(13); }
  void SetL13xControlledBy(int32_t Value) { SetXControlledBy(13, Value); }
  int32_t L13yControlledBy() const { return GetYControlledBy(13); }
  void SetL13yControlledBy(int32_t Value) { SetYControlledBy(13, Value); }
  int32_t L14xControlledBy() const { return GetXControlledBy(14); }
  void SetL14xControlledBy(int32_t Value) { SetXControlledBy(14, Value); }
  int32_t L14yControlledBy() const { return GetYControlledBy(14); }
  void SetL14yControlledBy(int32_t Value) { SetYControlledBy(14, Value); }
  int32_t L15xControlledBy() const { return GetXControlledBy(15); }
  void SetL15xControlledBy(int32_t Value) { SetXControlledBy(15, Value); }
  int32_t L15yControlledBy() const { return GetYControlledBy(15); }
  void SetL15yControlledBy(int32_t Value) { SetYControlledBy(15, Value); }
  int32_t L16xControlledBy() const { return GetXControlledBy(16); }
  void SetL16xControlledBy(int32_t Value) { SetXControlledBy(16, Value); }
  int32_t L16yControlledBy() const { return GetYControlledBy(16); }
  void SetL16yControlledBy(int32_t Value) { SetYControlledBy(16, Value); }

  void Changed();
  void Assign(const TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  void SetControlledBy(bool IsX, int32_t Layer, int32_t Dest);
  TCustomVexa* FChart;
  std::array<int32_t, MaxLayers + 1> FX{}, FY{};
};

// The background of the chart area: a picture file or an area in world coordinates.
// Every change raises the change notice (see TChangeNotifier): the chart watches its
// ChangeWatchers, OnChange is the program's.
class TBakGndImg : public TPersistent, public TChangeNotifier {
 public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  bool IncludePath() const { return FIncludePath; }
  void SetIncludePath(bool Value);
  TBkgFill FillMode() const { return FFillMode; }
  void SetFillMode(TBkgFill Value);
  TBGAreaMode AreaMode() const { return FAreaMode; }
  void SetAreaMode(TBGAreaMode Value);
  TColor AreaColor() const { return FAreaColor; }
  void SetAreaColor(TColor Value);
  double AreaLeft() const { return FAreaLeft; }
  void SetAreaLeft(double Value);
  double AreaRight() const { return FAreaRight; }
  void SetAreaRight(double Value);
  double AreaTop() const { return FAreaTop; }
  void SetAreaTop(double Value);
  double AreaBottom() const { return FAreaBottom; }
  void SetAreaBottom(double Value);

  void Assign(const TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  friend class TCustomVexa;
  void Changed();
  std::string FName;
  bool FIncludePath = false;
  TBkgFill FFillMode = TBkgFill::bfStretch;
  TBGAreaMode FAreaMode = TBGAreaMode::bamNone;
  TColor FAreaColor = 0xDDDDDD;
  double FAreaLeft = -1, FAreaRight = 1, FAreaTop = 1, FAreaBottom = -1;
};

// A text label of a chart.
class TTextLabel : public TCustomTextLabel {
 public:
  TTextLabel() = default;
};

// ---------------------------------------------------------------- the chart

// A stretch of consecutive line-to items drawn alike (same layer, class, colours, pen style
// and width): items First .. First + Count - 1, their positions at XY[2 * At] onwards.
struct TLineRun {
  int32_t First = 0;
  int32_t Count = 0;
  size_t At = 0;
};

// The positions of the line-to items kept beside the list, so that drawing walks a dense
// array instead of the items: drawing brings it up to date with the items appended since,
// and every other change of the list cuts it back to the items before the change.
struct TLineRunCache {
  std::vector<TLineRun> Runs;
  std::vector<double> XY;  // X and Y of each run's items in turn, run after run
  int32_t Covered = 0;     // items 0 .. Covered - 1 are accounted for
};

// The display list: the items, their count, the capacity and one counter per item kind.
// Charts that share data hold the same list object.
struct TChartItemList {
  std::vector<TChartItem> Items;
  int32_t NumItems = 0;
  int32_t Capacity = 0;
  std::array<int32_t, NumItemKinds> KindCount{};
  TLineRunCache LineRuns;
  // Brings LineRuns up to date with the items appended since it was last brought up to date.
  void UpdateLineRuns();
  // Forgets what LineRuns knows of item Index and of the items after it.
  void CutLineRuns(int32_t Index);
};

class TCustomVexa : public TCustomControl {
 public:
  using TRenderEvent = TVexaRenderEvent;

  explicit TCustomVexa(TComponent* AOwner);
  ~TCustomVexa() override;

  // ---- creation, copying
  void Assign(const TPersistent* Source) override;
  void Loaded() override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  // ---- the four operations of every chart
  virtual void CalcScaleFactors();
  virtual void RenderBackground(TCanvas* Canvas, int32_t OffsetX, int32_t OffsetY);
  virtual void RenderItems(TBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, bool BlackWhite, bool SkipGrid);
  virtual void SetSuppressPaint(bool Value);
  bool SuppressPaint() const { return FSuppressPaint; }

  // ---- painting
  void Paint() override;
  // The window colour, frame, shadow, caption and scales of the whole picture.  Open, a part
  // the caller covers afterwards, is left as it is (true then).
  bool DrawFrameAndScales(TCanvas* Canvas, const TRect& Open = TRect());
  void DrawGrid(TCanvas* Canvas, int32_t OffsetX, int32_t OffsetY);
  double NextGridValue(bool IsLogarithmic, int32_t Index, bool IsY, double Step, double Current) const;
  void DrawCrossHairs(int32_t OffsetX, int32_t OffsetY, TBitmap* Bitmap);
  void DrawBitmapWithCrossHairs(int32_t OffsetX, int32_t OffsetY, TCanvas* Canvas, TBitmap* Bitmap);
  // Renders background and items again and shows them (the program calls it after a batch
  // of item operations).
  void Redraw();
  // Puts the whole chart on the clipboard as a bitmap; BlackWhite draws it black on white.
  void CopyToClipboard(bool BlackWhite, bool WithCrossHairs);
  void CopyToClipboard(bool BlackWhite) { CopyToClipboard(BlackWhite, false); }
  // The picture of the whole control and of the chart area, as last painted.  A chart that
  // has a size but has not been painted at that size (one that is never shown, for a
  // report picture) paints both first; null when a handler of that paint freed the chart.
  TBitmap* ChartBitmap() const;
  TBitmap* WholeBitmap() const;

  // ---- settings and mapping
  void ApplyScaleProps(TScale* Scale, TScaleProps* Settings);
  TScalePropsHoriz* GetScalePropsX(int32_t Layer) const;
  TScalePropsVert* GetScalePropsY(int32_t Layer) const;
  TScale* ScaleX(int32_t Layer) const;
  TScale* ScaleY(int32_t Layer) const;
  void WorldToPixel(int32_t Layer, double X, double Y, int32_t& PixX, int32_t& PixY) const;
  // The mapping without rounding (NaN gives 0, a logarithmic axis the edge as above).
  void WorldToPixelF(int32_t Layer, double X, double Y, double& PixX, double& PixY) const;
  // The straight map behind it on one axis: pixel = v * Factor + Offset, v being the value
  // or, on a logarithmic axis (Log), its natural logarithm.
  void PixelMap(int32_t Layer, bool IsY, long double& Factor, long double& Offset, bool& Log) const;
  void PixelToWorld(int32_t Layer, int32_t PixX, int32_t PixY, double& X, double& Y) const;
  void SetRange(int32_t Layer, double XLow, double YLow, double XHigh, double YHigh);
  void SetRangeChecked(int32_t Layer, double XLow, double YLow, double XHigh, double YHigh);
  void SetRangeJoined(int32_t Layer, bool SaveHistory, bool ApplyPanLimits, double XLow, double YLow, double XHigh,
                      double YHigh);
  void SetLayerRange(int32_t Layer, bool SaveHistory, bool ApplyPanLimits, double XLow, double YLow, double XHigh,
                     double YHigh);
  void PushZoomHistory();
  // Number of range sets in the zoom history (at most ZoomHistorySize).
  int32_t ZoomHistoryCount() const { return FZoomCount; }
  bool LayerVisible(int32_t Layer) const;
  void SetLayerVisible(int32_t Layer, bool Value);
  bool ClassVisible(uint8_t Class) const { return FClassVisible[Class]; }
  void SetClassVisible(uint8_t Class, bool Value);
  bool MouseAffectsLayer(int32_t Layer) const;
  void SetMouseAffectsLayer(int32_t Layer, bool Enabled);

  // ---- change handlers of the sub-objects
  void RedrawOnChange(TObject* Sender);
  void ScalePropsChanged(TObject* Sender);

  // ---- display list
  int32_t NumItems() const { return FList->NumItems; }
  int32_t Capacity() const { return FList->Capacity; }
  int32_t KindCount(int32_t Kind) const;
  void AddMark(double X, double Y, uint8_t MarkType);
  void AddLine(double X1, double Y1, double X2, double Y2);
  void AddLineTo(double X, double Y);
  void AddRect(double X1, double Y1, double X2, double Y2);
  void AddText(double X, double Y, int32_t Size, const std::string& Text);
  void AddMoveTo(double X, double Y);
  void RemoveLastItem();
  void ClearItems();
  void GetItem(int32_t Index, TChartItem& Item) const;
  void SetItem(int32_t Index, const TChartItem& Item);
  int32_t FindClosestItem(double X, double Y, uint8_t Kind, uint8_t Class, double& Dist) const;
  int32_t ItemTag() const { return FItemTag; }
  void SetItemTag(int32_t Tag) { FItemTag = Tag; }
  double GetMousePosX() const { return FMousePosX; }
  double GetMousePosY() const { return FMousePosY; }
  int32_t ActiveLayer() const { return FActiveLayer; }
  void SetActiveLayer(int32_t Layer);

  // ---- data range and auto-range
  // The range of the items of a layer (1..16), widened by Margin percent of its span and
  // to at least MinSpan percent of its centre; all four 0 when the layer has no item.
  // Only stored kinds with finite coordinates count.
  void DataRange(int32_t Layer, double Margin, double MinSpan, double& XLow, double& YLow, double& XHigh,
                 double& YHigh) const;
  // Fits the X and Y ranges of a layer (1..16), or of all layers (0), to the data.
  void AutoRange(int32_t Layer, double Margin, double MinSpan);
  void AutoRange(int32_t Layer, double Margin) { AutoRange(Layer, Margin, 0); }
  // Fits only the Y ranges; the X ranges stay.
  void AutoRangeY(int32_t Layer, double Margin, double MinSpan);
  void AutoRangeY(int32_t Layer, double Margin) { AutoRangeY(Layer, Margin, 0); }

  // ---- data shared between charts
  // The chart whose item list this chart shows (nullptr: its own).  Setting it shares the
  // list of that chart, or of the chart that one uses; at most four charts use one list.
  // Refusals are shown in an information message box.  Setting nullptr gives the chart a
  // copy of what it showed as its own list.
  TCustomVexa* UseDataOf() const { return FUseDataOf; }
  void SetUseDataOf(TCustomVexa* Value);
  // The charts that use this chart's list (0..4 of them).
  int32_t NumDataUsers() const { return FNumUsers; }
  TCustomVexa* DataUser(int32_t Index) const;
  // Hands the item list on to every chart sharing it; the item operations call it.
  void SyncSharedData();

  // ---- text labels
  TTextLabel* TextLabel(int32_t Index) const;
  int32_t AddTextLabel(double PosX, double PosY, TColor FontColor, const std::string& Text, int32_t Template);

  // ---- published properties
  int32_t AllocSize() const { return FAllocSize; }
  void SetAllocSize(int32_t Value);
  bool AutoRedraw() const { return FAutoRedraw; }
  void SetAutoRedraw(bool Value) { FAutoRedraw = Value; }
  bool AvoidDuplicateMarks() const { return FAvoidDuplicateMarks; }
  void SetAvoidDuplicateMarks(bool Value);
  int32_t MinDupMarkDist() const { return FMinDupMarkDist; }
  void SetMinDupMarkDist(int32_t Value);
  int32_t MarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(int32_t Value);
  int32_t MarginRight() const { return FMarginRight; }
  void SetMarginRight(int32_t Value);
  int32_t MarginTop() const { return FMarginTop; }
  void SetMarginTop(int32_t Value);
  int32_t MarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(int32_t Value);
  // The smallest size the chart takes: its margins and shadow around a plot area of
  // 80 x 20 (the widget's minimumSizeHint in Qt's layouts).
  TSize MinTextSize() const override;
  int32_t LRim() const { return FMarginLeft; }
  void SetLRim(int32_t Value) { SetMarginLeft(Value); }
  int32_t RRim() const { return FMarginRight; }
  void SetRRim(int32_t Value) { SetMarginRight(Value); }
  int32_t TRim() const { return FMarginTop; }
  void SetTRim(int32_t Value) { SetMarginTop(Value); }
  int32_t BRim() const { return FMarginBottom; }
  void SetBRim(int32_t Value) { SetMarginBottom(Value); }
  TBakGndImg* BackGroundImg() const { return FBackGroundImg.get(); }
  void SetBackGroundImg(const TBakGndImg* Value);
  uint8_t ClassDefault() const { return FClassDefault; }
  void SetClassDefault(uint8_t Value);
  GridStyleType GridStyle() const { return FGridStyle; }
  void SetGridStyle(GridStyleType Value);
  double GridDx() const { return FGridDx; }
  void SetGridDx(double Value);
  double GridDy() const { return FGridDy; }
  void SetGridDy(double Value);
  bool Isometric() const { return FIsometric; }
  void SetIsometric(bool Value);
  TColor DataColor() const { return FDataColor; }
  void SetDataColor(TColor Value) { FDataColor = Value; }
  TPenStyle PenStyle() const { return FPenStyle; }
  void SetPenStyle(TPenStyle Value) { FPenStyle = Value; }
  TColor ChartFrameColor() const { return FChartFrameColor; }
  void SetChartFrameColor(TColor Value);
  TColor FillColor() const { return FFillColor; }
  void SetFillColor(TColor Value) { FFillColor = Value; }
  bool TransparentItems() const { return FTransparentItems; }
  void SetTransparentItems(bool Value) { FTransparentItems = Value; }
  TColor ChartColor() const { return FChartColor; }
  void SetChartColor(TColor Value);
  TColor WindColor() const { return FWindColor; }
  void SetWindColor(TColor Value);
  TColor GridColor() const { return FGridColor; }
  void SetGridColor(TColor Value);
  TJointLayers* JointLayers() const { return FJointLayers.get(); }
  void SetJointLayers(const TJointLayers* Value);
  uint8_t LineWidth() const { return FLineWidth; }
  void SetLineWidth(uint8_t Value) { FLineWidth = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) override;
  int32_t CaptionPosX() const { return FCaptionPosX; }
  void SetCaptionPosX(int32_t Value);
  int32_t CaptionPosY() const { return FCaptionPosY; }
  void SetCaptionPosY(int32_t Value);
  TAlignment CaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(TAlignment Value);
  TCaptionAnchorHoriz CaptionAnchorHoriz() const { return FCaptionAnchorHoriz; }
  void SetCaptionAnchorHoriz(TCaptionAnchorHoriz Value);
  TCaptionAnchorVert CaptionAnchorVert() const { return FCaptionAnchorVert; }
  void SetCaptionAnchorVert(TCaptionAnchorVert Value);
  TCrossHair* CrossHair(int32_t Index) const;  // 1..4
  TCrossHair* CrossHair1() const { return FCrossHair[0].get(); }
  TCrossHair* CrossHair2() const { return FCrossHair[1].get(); }
  TCrossHair* CrossHair3() const { return FCrossHair[2].get(); }
  TCrossHair* CrossHair4() const { return FCrossHair[3].get(); }
  void SetCrossHair1(const TCrossHair* Value) { SetCrossHair(1, Value); }
  void SetCrossHair2(const TCrossHair* Value) { SetCrossHair(2, Value); }
  void SetCrossHair3(const TCrossHair* Value) { SetCrossHair(3, Value); }
  void SetCrossHair4(const TCrossHair* Value) { SetCrossHair(4, Value); }
  void SetCrossHair(int32_t Index, const TCrossHair* Value);
  TMouseActMode MouseAction() const { return FMouseAction; }
  void SetMouseAction(TMouseActMode Value) { FMouseAction = Value; }
  bool MouseCursorFixed() const { return FMouseCursorFixed; }
  void SetMouseCursorFixed(bool Value) { FMouseCursorFixed = Value; }
  double PanGridDx() const { return FPanGridDx; }
  void SetPanGridDx(double Value) { FPanGridDx = Value; }
  double PanGridDy() const { return FPanGridDy; }
  void SetPanGridDy(double Value) { FPanGridDy = Value; }
  TScalePropsHoriz* Scale1X() const { return GetScalePropsX(1); }
  TScalePropsHoriz* Scale2X() const { return GetScalePropsX(2); }
  TScalePropsHoriz* Scale3X() const { return GetScalePropsX(3); }
  TScalePropsHoriz* Scale4X() const { return GetScalePropsX(4); }
  TScalePropsVert* Scale1Y() const { return GetScalePropsY(1); }
  TScalePropsVert* Scale2Y() const { return GetScalePropsY(2); }
  TScalePropsVert* Scale3Y() const { return GetScalePropsY(3); }
  TScalePropsVert* Scale4Y() const { return GetScalePropsY(4); }
  void SetScale1X(const TScalePropsHoriz* Value) { SetScaleProps(1, true, Value); }
  void SetScale2X(const TScalePropsHoriz* Value) { SetScaleProps(2, true, Value); }
  void SetScale3X(const TScalePropsHoriz* Value) { SetScaleProps(3, true, Value); }
  void SetScale4X(const TScalePropsHoriz* Value) { SetScaleProps(4, true, Value); }
  void SetScale1Y(const TScalePropsVert* Value) { SetScaleProps(1, false, Value); }
  void SetScale2Y(const TScalePropsVert* Value) { SetScaleProps(2, false, Value); }
  void SetScale3Y(const TScalePropsVert* Value) { SetScaleProps(3, false, Value); }
  void SetScale4Y(const TScalePropsVert* Value) { SetScaleProps(4, false, Value); }
  // Reading gives vxl_X1Bottom_Y1Left: the chart does not record the preset applied last.
  TvxLayout StandardLayout() const { return TvxLayout::vxl_X1Bottom_Y1Left; }
  void SetStandardLayout(TvxLayout Layout);
  int32_t ShadowWidth() const { return FShadowWidth; }
  void SetShadowWidth(int32_t Value);
  TShadowStyle ShadowStyle() const { return FShadowStyle; }
  void SetShadowStyle(TShadowStyle Value);
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value);
  TColor ShadowBakColor() const { return FShadowBakColor; }
  void SetShadowBakColor(TColor Value);
  TFontStyles TextFontStyle() const { return FTextFontStyle; }
  void SetTextFontStyle(TFontStyles Value);
  TTextBkg TextBkStyle() const { return FTextBkStyle; }
  void SetTextBkStyle(TTextBkg Value);
  TColor TextBkColor() const { return FTextBkColor; }
  void SetTextBkColor(TColor Value);
  TAlignment TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(TAlignment Value);
  // The device aspect (pixel width and height ratio terms); square pixels here.
  int32_t AspectX() const { return FAspectX; }
  int32_t AspectY() const { return FAspectY; }

  // ---- events
  TMouseMoveInChartEvent OnMouseMoveInChart;
  TSelectRectEvent OnRubberBand;
  TSelectRectEvent OnSelectRect;
  TZoomPanEvent OnZoomPan;
  TScaleTickDrawnEvent OnScaleTickDrawn;
  TBeforeTickLabelEvent OnBeforeTickLabel;
  TRenderEvent OnBeforeRenderData;
  TRenderEvent OnDataRendered;
  TRenderEvent OnScalesRendered;
  TCrossHairMoveEvent OnCrossHairMove;
  TTextLabelMoveEvent OnTextLabelMove;

  // ---- mouse and keys
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  void MouseLeave() override;
  // The chart claims the arrow keys and Tab: a focused chart gets KeyDown for them.
  uint32_t GetDlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTTAB; }
  // OnKeyDown sees Tab first; a Tab it leaves moves the focus on (Shift+Tab back).
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The focus shows as a dotted frame just inside the control's edge.
  TRect FocusFrame() const override { return Rect(2, 2, Width() - 2, Height() - 2); }
  // True when the control pixel (X, Y) lies in the chart area (its frame included).
  bool InChartArea(int32_t X, int32_t Y) const;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void CreateWnd() override;
  // The redraw rule: paints when AutoRedraw is set or the component is being designed.
  void RedrawRule();
  // True while painting waits: loading, or painting suppressed, except that Qt asking for
  // the picture of a chart without a window (grab) gets it.
  bool PaintWaits() const;
  void SetScaleProps(int32_t Layer, bool IsX, const TScaleProps* Value);
  void RelayScaleTickDrawn(TObject* Sender, TCanvas* Canvas, TScaleType ScaleType, double CurrentTickPos,
                           int32_t ChartX, int32_t ChartY);
  void RelayBeforeTickLabel(TObject* Sender, TScaleType ScaleType, double CurrentTickPos, std::string& TickLabel);
  // Binds every sub-object's change event to this chart again.
  void BindSubObjects();
  // Geometry of the chart area.
  int32_t ChartWidth() const { return Width() - FMarginLeft - FMarginRight - FShadowWidth; }
  int32_t ChartHeight() const { return Height() - FMarginTop - FMarginBottom - FShadowWidth; }
  void ResizeChartBitmap(bool Printer = false);
  // Fits the Y range of an isometric layer to its X range and tells it once; false when a
  // handler of the notice freed the chart.  The handlers' exceptions are left in Errors.
  bool ApplyIsometric(int32_t Layer, THandlerErrors& Errors);
  // Half the Y span that shows XLow..XHigh at the same scale (aspect taken into account).
  double IsometricHalfSpan(double XLow, double XHigh) const;
  void SetScaleMargins(TScale* X, TScale* Y);
  // Appends an item of the kind with the current item attributes and counts it.
  TChartItem& NewItem(uint8_t Kind, double X, double Y);
  void DrawTextLabels(TCanvas* C, int32_t Dx, int32_t Dy);
  bool LoadBackgroundPicture();

  struct TLayerData {
    TScale* ScaleX = nullptr;  // owned through the component tree
    TScale* ScaleY = nullptr;
    std::unique_ptr<TScalePropsHoriz> PropsX;
    std::unique_ptr<TScalePropsVert> PropsY;
    long double XFactor = 0, XOffset = 0, YFactor = 0, YOffset = 0;
    bool Visible = true;
    bool MouseAffected = false;
  };
  std::array<TLayerData, MaxLayers + 1> FLayers;  // index 1..16

  // display list
  // The item list, shared with the charts that show it (see UseDataOf).
  std::shared_ptr<TChartItemList> FList = std::make_shared<TChartItemList>();
  int32_t FAllocSize = 1000;
  std::array<bool, 256> FClassVisible{};
  int32_t FActiveLayer = 1;
  int32_t FItemTag = 0;

  std::array<std::unique_ptr<TCrossHair>, 4> FCrossHair;
  std::array<std::unique_ptr<TTextLabel>, NumTextLabels> FTextLabels;
  std::unique_ptr<TBakGndImg> FBackGroundImg;
  std::unique_ptr<TJointLayers> FJointLayers;
  std::unique_ptr<TBitmap> FChartBmp, FWholeBmp, FWorkBmp;
  // The picture last decoded into the work bitmap: its resolved path, size and file time.
  std::string FBkgPath;
  int64_t FBkgSize = -1;
  int64_t FBkgTime = 0;
  bool FBkgLoaded = false;

  int32_t FMarginLeft = 50, FMarginRight = 20, FMarginTop = 20, FMarginBottom = 40;
  int32_t FShadowWidth = 0;
  TShadowStyle FShadowStyle = TShadowStyle::ssFlying;
  TColor FShadowColor = clGrayText, FShadowBakColor = clBtnFace;
  TColor FChartFrameColor = clBlack, FChartColor = clWhite, FWindColor = clBtnFace, FGridColor = clBlack;
  TColor FDataColor = clBlack, FFillColor = clSilver;
  TPenStyle FPenStyle = TPenStyle::psSolid;
  uint8_t FLineWidth = 1;
  uint8_t FClassDefault = 0;
  bool FTransparentItems = false;
  GridStyleType FGridStyle = GridStyleType::gsNone;
  double FGridDx = 0, FGridDy = 0;
  double FPanGridDx = 1.0, FPanGridDy = 1.0;
  bool FIsometric = false;
  bool FAvoidDuplicateMarks = false;
  int32_t FMinDupMarkDist = 1;
  std::string FCaption;
  int32_t FCaptionPosX = 0, FCaptionPosY = -16;
  TAlignment FCaptionAlignment = TAlignment::taRightJustify;
  TCaptionAnchorHoriz FCaptionAnchorHoriz = TCaptionAnchorHoriz::cahChartRight;
  TCaptionAnchorVert FCaptionAnchorVert = TCaptionAnchorVert::cavChartTop;
  TFontStyles FTextFontStyle;
  TTextBkg FTextBkStyle = TTextBkg::tbClear;
  TColor FTextBkColor = clWhite;
  TAlignment FTextAlignment = TAlignment::taCenter;
  TMouseActMode FMouseAction = TMouseActMode::maNone;
  bool FMouseCursorFixed = true;
  bool FSuppressPaint = true;
  // A change made while the chart paints (from its paint events) does not paint inside the
  // running paint: it asks for one more paint after it (see RunPaint).
  int32_t FPaintDepth = 0;
  bool FPaintAgain = false;
  bool FPaintingAgain = false;
  // Runs Draw as one paint; when a change asked for a paint meanwhile, paints once more
  // afterwards (a change made during that repaint asks for nothing more).
  void RunPaint(const std::function<void()>& Draw);
  // The steps of one paint of the whole picture.
  void DrawPicture();
  // True when the whole bitmap's edges fall on pixel edges: a figure over all of it covers
  // every pixel.
  bool DrawnWhole() const;
  // Puts the chart area's picture and the cross-hairs onto Canvas, a picture of the whole
  // control, as every paint does.
  void DrawChartArea(TCanvas* Canvas);
  // The cross-hairs drawn onto Canvas, whose top left corner is the control's (OffsetX,
  // OffsetY).
  void DrawCrossHairsOn(TCanvas* Canvas, int32_t OffsetX, int32_t OffsetY);
  // Asked by each paint before the items: true when the background is rendered first.
  virtual bool PaintsBackground() { return true; }
  // Pixels per unit of the chart area's picture: the screen's.
  virtual double ChartAreaPixelRatio() const { return PixelRatio(); }
  bool FAutoRedraw = false;
  bool FConstructing = true;  // the settings are applied once at the end of the constructor
  int32_t FAspectX = 36, FAspectY = 36;
  double FMousePosX = 0, FMousePosY = 0;
  // zoom history: per entry, per layer XLow, XHigh, YLow, YHigh
  std::array<std::array<double, 4 * MaxLayers>, ZoomHistorySize> FZoomHist{};
  int32_t FZoomNext = 0;
  int32_t FZoomCount = 0;

  void Notification(TComponent* AComponent, TOperation Operation) override;

  // ---- data sharing
  void RemoveDataUser(TCustomVexa* User);
  // Ends every sharing of this chart: leaves its owner; its users keep copies.
  void EndDataSharing();
  TCustomVexa* FUseDataOf = nullptr;
  std::array<TCustomVexa*, 4> FUsers{};
  int32_t FNumUsers = 0;

  // ---- auto-range
  void AutoRangeLayers(bool OnlyY, double Margin, double MinSpan);
  void AutoRangeOne(int32_t Layer, bool OnlyY, double Margin, double MinSpan);

  // ---- mouse state
  // Draws the band's figure in xor mode onto the control's picture (drawing it again
  // erases it) and puts the picture on the screen.
  void DrawBandFigure(const TPoint& From, const TPoint& To);
  // The same, without putting the picture on the screen.
  void XorBandFigure(const TPoint& From, const TPoint& To);
  // Erases the band's figure when it is on screen.
  void EraseBandFigure();
  // Draws the figure of a band on screen once more in xor mode.  After a paint put a new
  // picture, without the band, onto the control's picture, this puts the figure onto it
  // again, so that the band's next move and its end take it off as ever.  A paint that
  // puts a new picture onto a part of the control's picture only calls it before too: the
  // figure goes off whole first, also where the new picture does not reach.
  void XorShownBandFigure();
  // Runs Change (new ranges of the layers, new items) with painting suppressed, then paints
  // once when painting was on before; what Change throws goes on after that paint, so the
  // chart shows what Change did.  False when a handler freed the chart.
  bool ChangeOnePaint(const std::function<void()>& Change);
  void PanStep(int32_t X, int32_t Y);
  void ZoomDragStep(int32_t X, int32_t Y);
  void ChooseDragTarget(int32_t X, int32_t Y);
  void DragTargetStep(int32_t X, int32_t Y);
  void SetScreenCursor(int32_t X, int32_t Y);
  void RestoreScreenCursor();
  struct TDragStart {
    int32_t X = 0, Y = 0;
    double XLow = 0, XHigh = 0, YLow = 0, YHigh = 0;
  };
  bool FDblClicked = false;
  bool FDragging = false;
  std::array<TDragStart, MaxLayers + 1> FDragStart{};
  bool FBandActive = false;
  bool FBandShown = false;
  TPoint FBandStart, FBandEnd, FBandShownEnd;
  int32_t FDragCrossHair = 1;
  int32_t FDragTextLabel = 1;
  int32_t FLastMouseX = 0, FLastMouseY = 0;
  // The screen cursor this chart set last, when it set one other than the default.
  bool FCursorSet = false;
  TCursor FCursorValue = crDefault;
};

// The chart placed on forms.
class TVexa : public TCustomVexa {
 public:
  explicit TVexa(TComponent* AOwner) : TCustomVexa(AOwner) {}
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override {
    TCustomVexa::SetBounds(ALeft, ATop, AWidth, AHeight);
  }

 protected:
  void CreateWnd() override;
};

// Makes the chart's four cursors (a hand and three magnifiers), side 32 pixels; Index 1..4.
// The images are opaque black and white figures on the colour clFuchsia, which marks the
// transparent pixels.
std::unique_ptr<TBitmap> MakeVexaCursorImage(int32_t Index, int32_t& HotX, int32_t& HotY);

}  // namespace qyr
QYR_PUBLIC_END

// The contour plot and the Smith chart belong to this unit.
#include "chart/QYR_vexa_contour.h"
#include "chart/QYR_vexa_smith.h"
