// The calibrated map control: construction, image, view state and zoom history.
#include "geo/QYR_geomap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "base/QYR_filesys.h"
#include "base/QYR_stringl.h"
#include "math/QYR_matrix.h"

namespace qyr {

namespace {

// Builds the prefix that each error message of this control starts with, naming the component in
// quotes.
std::string Quoted(const TComponent* c) { return "Component \"" + c->Name() + "\": "; }

// True only for a finite value that lies within the int32 range, so that Round32 can then be
// applied without overflow; NaN and the infinities fail the first test.
bool FitsInt32(double v) { return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0; }

}  // namespace

// Tests whether (Lat, Long) lies strictly inside the quadrilateral of the four corners. E is the
// cross product of the edge A→B with the point, taking longitude as x and latitude as y, so its
// sign tells on which side of the edge the point lies. The edges TL→TR→BR→BL→TL form one closed
// path, and each edge is compared with the sign F of the top edge, so either winding works. With
// corners TL(1,0), TR(1,1), BR(0,1) and BL(0,0) as (lat, long), the point (0.5,0.5) gives −0.5 on
// each edge and is inside. A point on an edge gives 0 and counts as outside.
bool PositionInMap(double Lat, double Long, const TCornerArray& Corners) {
  auto E = [&](TCorners a, TCorners b) {
    const TCoords& A = Corners[a];
    const TCoords& B = Corners[b];
    return (A.Longit - Long) * (B.Latit - A.Latit) + (B.Longit - A.Longit) * (Lat - A.Latit);
  };
  double F = E(TCorners::gcoTopLeft, TCorners::gcoTopRight);
  return E(TCorners::gcoBottomLeft, TCorners::gcoTopLeft) * F > 0.0 &&
         E(TCorners::gcoBottomRight, TCorners::gcoBottomLeft) * F > 0.0 &&
         E(TCorners::gcoTopRight, TCorners::gcoBottomRight) * F > 0.0;
}

TGeoMap::TGeoMap(TComponent* AOwner)
    : TCustomControl(AOwner),
      GrafBmp(std::make_unique<TBitmap>()),
      AuxBmp(std::make_unique<TBitmap>()),
      FImgCache(std::make_unique<TBitmap>()),
      FGratMat(std::make_unique<TMatrix>(nullptr)) {
  // Keeps the current position and sets the default size of 500 × 400.
  SetBounds(Left(), Top(), 500, 400);
  AuxBmp->SetPixelFormat(TPixelFormat::pf15bit);
  FImgCache->SetPixelFormat(TPixelFormat::pf15bit);
  FCacheAA = FAntiAlias;
  // The graticule matrix starts as a 5 × 1 column of zeros.
  FGratMat->Resize(5, 1);
  FGratMat->Fill(0.0);
  // Besides emptying the history, this stores the initial view as the first entry, unless the
  // component is loading.
  ClearZoomHistory();
  FLMClassVisible.fill(true);
  FDefaultLM.SymbolProps = TSymbolProperties{TLandMarkElement::lmCross, 7, 0xFF0000, 0xFFFFFF, false, 0, 10};
  FDefaultLM.Caption.Size = 8;
  FDefaultLM.Caption.FontName = "MS Sans Serif";
  FDefaultLM.Caption.FGColor = clBlack;
  FDefaultLM.Caption.BGColor = clWhite;
  FDefaultLM.Caption.Transparent = true;
  FDefaultLM.Caption.dy = 8;
  FDefaultLM.Caption.HAlignment = TAlignment::taCenter;
  FDefaultLM.Caption.VAlignment = TVerticalAlignment::vaTop;
}

TGeoMap::~TGeoMap() = default;

// Returns false only when a paint handler freed the control, so a caller must not touch members
// after false. With painting suppressed it returns true and does nothing.
bool TGeoMap::DoPaint() {
  if (FSuppressPaint) return true;
  // Without a window the picture is still composed, so that it is always current.
  if (!CanPaint()) return ConstructInternalMapImg();
  // TAlive notices whether the control is destroyed during Repaint.
  const TAlive alive(this);
  Repaint();
  return !alive.Gone();
}

// ---------------------------------------------------------------- simple setters

void TGeoMap::SetAntiAlias(bool Value) {
  FAntiAlias = Value;
  DoPaint();
}

// Clamps to 0..2/3; NaN and negatives become 0, and 0.9 becomes 2/3.
void TGeoMap::SetCacheMagLimit(double Value) {
  if (!(Value >= 0.0)) Value = 0.0;
  if (Value > 2.0 / 3.0) Value = 2.0 / 3.0;
  FCacheMagLimit = Value;
  if (FMagnify < 2.0 / 3.0) DoPaint();
}

// Changing the model triggers recalculation only; there is no direct repaint here.
void TGeoMap::SetCalibModel(TCalibModel Value) {
  FCalibModel = Value;
  RecalcCalibration();
}

void TGeoMap::SetColorBakGnd(TColor Value) {
  FColorBakGnd = Value;
  DoPaint();
}
void TGeoMap::SetColorGratPoints(TColor Value) {
  FColorGratPoints = Value;
  DoPaint();
}
void TGeoMap::SetColorFrame(TColor Value) {
  FFrameColor = Value;
  DoPaint();
}
void TGeoMap::SetColorGratLine(TColor Value) {
  FColorGratLine = Value;
  DoPaint();
}

// Enabling the confinement clamps the current view at once. This does not repaint.
void TGeoMap::SetConfinePan(bool Value) {
  FConfinePan = Value;
  if (Value) PanMapToFillWindow();
}

void TGeoMap::SetEmptyMsg(const std::string& Value) {
  FEmptyMsg = Value;
  DoPaint();
}

// An unchanged value returns early, so no repaint is made.
void TGeoMap::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  DoPaint();
}

// Clamps to 0..60 degrees; NaN becomes 0.
void TGeoMap::SetGratLineDist(double Value) {
  if (!(Value >= 0.0)) Value = 0.0;
  if (Value > 60.0) Value = 60.0;
  FGratLineDist = Value;
  DoPaint();
}

void TGeoMap::SetShowGrat(TShowGrat Value) {
  if (Value == FShowGrat) return;
  FShowGrat = Value;
  DoPaint();
}

void TGeoMap::SetUTMGridDist(int32_t Value) {
  FUTMGridDist = std::clamp(Value, 0, 10000000);
  DoPaint();
}

// Zones outside 1..60 are ignored silently. There is no recalibration or repaint.
void TGeoMap::SetUTMZone(int32_t Value) {
  if (Value >= 1 && Value <= 60) FCalibData.UTMZone = Value;
}

THemisphere TGeoMap::GetUTMHemisphere() const {
  return FCalibData.UTMSouth ? THemisphere::hemiSouth : THemisphere::hemiNorth;
}

void TGeoMap::SetUTMHemisphere(THemisphere Value) { FCalibData.UTMSouth = Value == THemisphere::hemiSouth; }

// Returns 0 when CalcLatitude reports the click position as invalid, so 0 cannot be told apart
// from a real position on the equator.
double TGeoMap::GetLastMClickLatitude() const {
  bool valid;
  double v = CalcLatitude(FLastMClickPosX, FLastMClickPosY, valid);
  return valid ? v : 0.0;
}

double TGeoMap::GetLastMClickLongitude() const {
  bool valid;
  double v = CalcLongitude(FLastMClickPosX, FLastMClickPosY, valid);
  return valid ? v : 0.0;
}

// Clamps to 0.1..10; NaN becomes 0.1.
void TGeoMap::SetMagnification(double Value) {
  if (!(Value >= 0.1)) Value = 0.1;
  if (Value > 10.0) Value = 10.0;
  FMagnify = Value;
  DoPaint();
}

// Leaving suppression repaints once, to show the changes made in the meantime.
void TGeoMap::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) DoPaint();
}

// The position is stored as given. It is not passed through PanMapToFillWindow.
void TGeoMap::SetTopLeft(TPoint Value) {
  FTopLeft = Value;
  DoPaint();
}

// ---------------------------------------------------------------- the map image

void TGeoMap::TakeImage(const std::string& Name, const std::string& File) {
  // Forms the product in 64 bits, since 50000 × 50000 = 2.5e9 would overflow int32.
  int64_t pixels = static_cast<int64_t>(GrafBmp->Width()) * GrafBmp->Height();
  if (pixels > MaxMapImagePixels)
    throw EQYRGeoMapError(Quoted(this) + "Cannot use map image, maximum of 38000000 pixels exceeded (size of map is " +
                          std::to_string(GrafBmp->Width()) + " x " + std::to_string(GrafBmp->Height()) + ")");
  FMapImgName = Name;
  // An empty file name gives an empty path rather than resolving to the current directory.
  FMapImgPath = File.empty() ? std::string() : RootPath(File);
  FMapImgWidth = GrafBmp->Width();
  FMapImgHeight = GrafBmp->Height();
  FTopLeft = TPoint{0, 0};
}

std::string TGeoMap::RootPath(const std::string& File) {
  std::error_code ec;
  // absolute makes the path absolute; weakly_canonical then resolves the parts that exist and
  // allows a tail that does not.
  const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(File, ec), ec);
  // When weakly_canonical reports an error, the result is an empty string.
  return ec ? std::string() : p.string();
}

// The name doubles as the file to load.
void TGeoMap::SetMapImgName(const std::string& Value) { LoadMapImage(Value, Value); }

void TGeoMap::LoadMapImage(const std::string& Value, const std::string& File) {
  std::string toLoad = File;
  // The request handler receives toLoad and may change the file to read. When RaiseEvent returns
  // false, nothing is changed.
  if (!RaiseEvent(this, OnMapImageRequest, this, toLoad)) return;
  // FCacheMag is zeroed whenever the map picture changes, as here, in SetMapBitMap and in
  // ResizeMap.
  FCacheMag = 0.0;
  std::error_code ec;
  // A missing or non-regular file clears the name, path and size but leaves the bitmap's pixels in
  // place.
  if (!toLoad.empty() && std::filesystem::is_regular_file(toLoad, ec)) {
    // Lower-casing the extension lets ".JPG" and ".BMP" match.
    std::string ext = LowerCase(std::filesystem::path(toLoad).extension().string());
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".bmp") {
      // The size is read from the header first, so that a picture beyond the limit is
      // refused before it is decoded.
      TSize sz = ReadPictureSize(toLoad);
      int64_t pixels = static_cast<int64_t>(sz.cx) * sz.cy;
      if (pixels > MaxMapImagePixels)
        throw EQYRGeoMapError(Quoted(this) +
                              "Cannot use map image, maximum of 38000000 pixels exceeded (size of map is " +
                              std::to_string(sz.cx) + " x " + std::to_string(sz.cy) + ")");
      // Straight into the map bitmap: its picture is replaced only once the file is
      // decoded, and no second copy of the picture is made.  OnDataLoading may free the
      // control, and the bitmap with it.
      const TAlive alive(this);
      {
        // Clears the progress handler when the block is left, also on an exception, but only while
        // the bitmap itself still exists.
        struct TProgressReset {
          TBitmap* B;
          TAlive Alive;
          explicit TProgressReset(TBitmap* Bmp) : B(Bmp), Alive(Bmp) {}
          ~TProgressReset() {
            if (!Alive.Gone()) B->OnProgress = nullptr;
          }
        } reset(GrafBmp.get());
        // OnDataLoading receives the decoder's progress while the file loads.
        GrafBmp->OnProgress = OnDataLoading;
        if (ext == ".bmp")
          GrafBmp->LoadFromFile(toLoad);
        else
          GrafBmp->LoadFromJPEGFile(toLoad);
      }
      // If the control was freed while loading, it returns without touching any member.
      if (alive.Gone()) return;
    }
    // The image is registered under File, not under toLoad, so a file swapped in by the handler
    // does not change the stored path.
    TakeImage(Value, File);
  } else {
    FMapImgName.clear();
    FMapImgPath.clear();
    FMapImgWidth = 0;
    FMapImgHeight = 0;
  }
  DoPaint();
}

// A null bitmap empties the picture to 0 × 0. The limit is checked before Assign, so a bitmap that
// is too large leaves the old picture untouched. The image is then named "$unknown$" with no path.
void TGeoMap::SetMapBitMap(const TBitmap* Value) {
  FCacheMag = 0.0;
  if (Value) {
    int64_t pixels = static_cast<int64_t>(Value->Width()) * Value->Height();
    if (pixels > MaxMapImagePixels)
      throw EQYRGeoMapError(Quoted(this) +
                            "Cannot use map image, maximum of 38000000 pixels exceeded (size of map is " +
                            std::to_string(Value->Width()) + " x " + std::to_string(Value->Height()) + ")");
    GrafBmp->Assign(Value);
  } else {
    GrafBmp->SetSize(0, 0);
  }
  TakeImage("$unknown$", std::string());
  DoPaint();
}

// Treats FMapImgName as a file path. The new base name is reduced to 8.3-compliant characters and
// stripped of its path and extension, while the old directory and extension are kept. It returns
// true without acting when the target equals the current file.
bool TGeoMap::RenameMapImg(const std::string& Name) {
  if (FMapImgName.empty() || Name.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FMapImgName, ec)) return false;
  std::string base = StripExtension(StripPath(ReduceStringToFN83CompliantChars(Name)));
  if (base.empty()) return false;
  std::filesystem::path cur(FMapImgName);
  std::filesystem::path target = cur.parent_path() / (base + cur.extension().string());
  if (target == cur) return true;
  // Never replace an existing file: link the new name first, then drop the old one.
  if (::link(cur.c_str(), target.c_str()) != 0) return false;
  std::filesystem::remove(cur, ec);
  // If the old name cannot be removed, the new link is dropped again, so the file keeps a single
  // name.
  if (ec) {
    std::filesystem::remove(target, ec);
    return false;
  }
  FMapImgName = target.string();
  if (!FMapImgPath.empty())
    FMapImgPath = (std::filesystem::path(FMapImgPath).parent_path() / target.filename()).string();
  return true;
}

void TGeoMap::ResizeMap(double Magnification) {
  if (FMapImgWidth < 1 || FMapImgHeight < 1 || !(Magnification > 0.0) || !std::isfinite(Magnification)) return;
  double w = FMapImgWidth * Magnification;
  double h = FMapImgHeight * Magnification;
  if (!FitsInt32(w) || !FitsInt32(h) || std::nearbyint(w) * std::nearbyint(h) > static_cast<double>(MaxMapImagePixels))
    throw EQYRGeoMapError(Quoted(this) + "Cannot use map image, maximum of 38000000 pixels exceeded (size of map is " +
                          (FitsInt32(w) ? std::to_string(Round32(w)) : std::string("?")) + " x " +
                          (FitsInt32(h) ? std::to_string(Round32(h)) : std::string("?")) + ")");
  int32_t nw = Round32(w), nh = Round32(h);
  // A tiny result can round to zero, for instance 3 px × 0.1 = 0.3 → 0. That case returns before
  // any state is changed.
  if (nw < 1 || nh < 1) return;
  FCacheMag = 0.0;
  TBitmap scaled(nw, nh);
  // Halftone stretching smooths the result when anti-aliasing is on; colour-on-colour is cruder.
  scaled.Canvas()->SetStretchBltMode(FAntiAlias ? TStretchMode::smHalftone : TStretchMode::smColorOnColor);
  scaled.Canvas()->StretchDraw(TRect(0, 0, nw, nh), GrafBmp.get());
  GrafBmp->Assign(&scaled);
  // A coordinate whose scaled value is not representable keeps its unscaled value.
  auto scale = [Magnification](int32_t v) {
    double s = Magnification * v;
    return FitsInt32(s) ? Round32(s) : v;
  };
  // The calibration lines, their points and the quads are indexed from 1.
  for (int32_t i = 1; i <= FCalibData.NumCalLines; ++i) {
    TCalibLine& L = FCalibData.CalLines[i];
    for (int32_t k = 1; k <= L.NumPoints; ++k) L.CalPoints[k] = TPoint{scale(L.CalPoints[k].X), scale(L.CalPoints[k].Y)};
  }
  for (int32_t i = 1; i <= FCalibData.NumCalQuads; ++i) {
    FCalibData.CalQuads[i].MapX = scale(FCalibData.CalQuads[i].MapX);
    FCalibData.CalQuads[i].MapY = scale(FCalibData.CalQuads[i].MapY);
  }
  FMapImgWidth = nw;
  FMapImgHeight = nh;
  FTopLeft = TPoint{0, 0};
  // The calibration is refitted to the scaled pixel coordinates.
  RecalcCalibration();
}

// Example: a 3000 × 2000 image with 1500 gives magnification 0.5, so the result is 1500 × 1000.
void TGeoMap::ResizeMap(int32_t LongerEdgeLength) {
  int32_t longer = std::max(FMapImgWidth, FMapImgHeight);
  if (longer < 1 || LongerEdgeLength <= 0) return;
  ResizeMap(static_cast<double>(LongerEdgeLength) / longer);
}

// Bitmap pixels are kept; zeroing the recorded size makes ResizeMap and ZoomFitPage do nothing.
void TGeoMap::Clear() {
  const TAlive alive(this);
  ClearCalibData();  // repaints: a drawing handler may free the map
  if (alive.Gone()) return;
  FCalibModel = TCalibModel::cmUndefined;
  FModelFitted = false;
  FCalibData.MapFName.clear();
  FCalibData.Caption.clear();
  FMapImgName.clear();
  FMapImgPath.clear();
  FMapImgWidth = 0;
  FMapImgHeight = 0;
  DoPaint();
}

// ---------------------------------------------------------------- view position

void TGeoMap::PanMapToFillWindow() {
  // a is the largest left edge that still fills the window. Example: a map 2000 wide in a
  // 500-pixel window at 0.5 shows 1000 map pixels, so X is at most 1000. A map narrower than the
  // window gives a negative bound, and the following lower clamp sets 0, so the upper clamp must
  // come first.
  double a = FMapImgWidth - Width() / FMagnify;
  if (FTopLeft.X > a) FTopLeft.X = Round32(a);
  double b = FMapImgHeight - Height() / FMagnify;
  if (FTopLeft.Y > b) FTopLeft.Y = Round32(b);
  if (FTopLeft.X < 0) FTopLeft.X = 0;
  if (FTopLeft.Y < 0) FTopLeft.Y = 0;
}

void TGeoMap::BringMapPixelToCenter(TPoint APoint) {
  // The top-left is the pixel minus half the visible extent in map pixels.
  FTopLeft = TPoint{APoint.X - Round32(Width() / FMagnify / 2.0), APoint.Y - Round32(Height() / FMagnify / 2.0)};
  PanMapToFillWindow();
  DoPaint();
}

void TGeoMap::BringLocationToCenter(double Latitude, double Longitude) {
  int32_t px, py;
  // A position that cannot be converted to pixels leaves the view unchanged.
  if (!CalcPixelCoords(Latitude, Longitude, px, py)) return;
  int32_t a = Round32(Width() / FMagnify / 2.0);
  int32_t b = Round32(Height() / FMagnify / 2.0);
  int64_t x = static_cast<int64_t>(px) - a;
  // The bounds use GrafBmp's size and twice the rounded half extent; 64-bit arithmetic avoids
  // overflow near the int32 limits.
  if (x > GrafBmp->Width() - 2 * a) x = GrafBmp->Width() - 2 * a;
  int64_t y = static_cast<int64_t>(py) - b;
  if (y > GrafBmp->Height() - 2 * b) y = GrafBmp->Height() - 2 * b;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  FTopLeft = TPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  DoPaint();
}

void TGeoMap::ZoomFitPage() {
  if (FMapImgWidth < 1 || FMapImgHeight < 1) return;
  // The smaller ratio shows the whole image. Example: a 500 × 400 window with a 2000 × 1000 image
  // gives min(0.4, 0.25) = 0.25. FMagnify is set directly, so the 0.1..10 limits of
  // SetMagnification don't apply. SetTopLeft then repaints.
  FMagnify = std::min(static_cast<double>(Height()) / FMapImgHeight, static_cast<double>(Width()) / FMapImgWidth);
  SetTopLeft(TPoint{0, 0});
}

bool TGeoMap::IsPositionWithinMap(double Latit, double Longit) const {
  return PositionInMap(Latit, Longit, FCalibData.Corners);
}

// ---------------------------------------------------------------- zoom history

void TGeoMap::ZoomStateOnStack() {
  if (ComponentState().Contains(TComponentStateItem::csLoading)) return;
  FZoomStack[static_cast<std::size_t>(FZStackPoi - 1)] = TgmZoomStackEntry{FTopLeft.X, FTopLeft.Y, FMagnify};
  ++FZStackPoi;
  if (FZStackPoi > 16) FZStackPoi = 1;
}

void TGeoMap::ClearZoomHistory() {
  FZoomStack.fill(TgmZoomStackEntry{});
  FZStackPoi = 1;
  ZoomStateOnStack();
}

// Index 0 is the newest entry, one slot below FZStackPoi. Example: with FZStackPoi = 3, index 0
// gives slot 2, and −2 gives 0 + 16 = slot 16. Inputs in −15..0 map onto 1..16.
int32_t TGeoMap::ZoomSlot(int32_t Index) const {
  int32_t s = FZStackPoi + Index - 1;
  if (s < 1) s += 16;
  return s;
}

void TGeoMap::ZoomHistory(int32_t Index) {
  if (Index < -15 || Index > 0) return;
  const TgmZoomStackEntry& e = FZoomStack[static_cast<std::size_t>(ZoomSlot(Index) - 1)];
  // An all-zero entry is an unused slot left by ClearZoomHistory. Restoring a view does not push
  // it again or move the pointer.
  if (e.Left == 0 && e.Top == 0 && e.MagF == 0.0) return;
  FTopLeft = TPoint{e.Left, e.Top};
  FMagnify = e.MagF;
  DoPaint();
}

TgmZoomStackEntry TGeoMap::GetZoomStackEntry(int32_t StackIx) const {
  // An out-of-range index gives the all-zero entry, which is the same form as an unused slot.
  if (StackIx < -15 || StackIx > 0) return TgmZoomStackEntry{};
  return FZoomStack[static_cast<std::size_t>(ZoomSlot(StackIx) - 1)];
}

bool TGeoMap::DoZoomPanEvent() { return RaiseEvent(this, OnZoomPan, this); }

bool TGeoMap::DoSelectRectEvent(int32_t Layer, double LoX, double LoY, double HiX, double HiY) {
  return RaiseEvent(this, OnSelectRect, this, Layer, LoX, LoY, HiX, HiY);
}

// ---------------------------------------------------------------- copying

void TGeoMap::Assign(const TPersistent* Source) {
  // A source that is not a TGeoMap goes to the base class, and assigning to itself does nothing.
  auto src = dynamic_cast<const TGeoMap*>(Source);
  if (!src) {
    TCustomControl::Assign(Source);
    return;
  }
  if (src == this) return;
  // The landmarks are copied first, so that a failed copy leaves the control as it was.
  std::vector<TLandMark> landMarks;
  try {
    landMarks = src->FLandMarks;
  } catch (const std::bad_alloc&) {
    throw EQYRGeoMapError(Quoted(this) + "insufficient memory");
  }
  AuxBmp->Assign(src->AuxBmp.get());
  FImgCache->Assign(src->FImgCache.get());
  GrafBmp->Assign(src->GrafBmp.get());
  FCacheMag = src->FCacheMag;
  FCacheAA = src->FCacheAA;
  FCacheMagLimit = src->FCacheMagLimit;
  FMapImgName = src->FMapImgName;
  FMapImgPath = src->FMapImgPath;
  FMapImgWidth = src->FMapImgWidth;
  FMapImgHeight = src->FMapImgHeight;
  FMagnify = src->FMagnify;
  FTopLeft = src->FTopLeft;
  FConfinePan = src->FConfinePan;
  FZoomStack = src->FZoomStack;
  FZStackPoi = src->FZStackPoi;
  FColorBakGnd = src->FColorBakGnd;
  FFrameColor = src->FFrameColor;
  FColorGratLine = src->FColorGratLine;
  FColorGratPoints = src->FColorGratPoints;
  FColBlackLine = src->FColBlackLine;
  FColGrayLine = src->FColGrayLine;
  FColWhiteLine = src->FColWhiteLine;
  FFrameStyle = src->FFrameStyle;
  FEmptyMsg = src->FEmptyMsg;
  FShowGrat = src->FShowGrat;
  FGratLineDist = src->FGratLineDist;
  FUTMGridDist = src->FUTMGridDist;
  FAntiAlias = src->FAntiAlias;
  FSuppressPaint = src->FSuppressPaint;
  FMouseAction = src->FMouseAction;
  FZoomState = src->FZoomState;
  FLastMClickPosX = src->FLastMClickPosX;
  FLastMClickPosY = src->FLastMClickPosY;
  FLastMMousePosX = src->FLastMMousePosX;
  FLastMMousePosY = src->FLastMMousePosY;
  FMouseBoxState = src->FMouseBoxState;
  FMouseBoxX1 = src->FMouseBoxX1;
  FMouseBoxY1 = src->FMouseBoxY1;
  FMouseBoxX2 = src->FMouseBoxX2;
  FMouseBoxY2 = src->FMouseBoxY2;
  FWindAnchorX = src->FWindAnchorX;
  FWindAnchorY = src->FWindAnchorY;
  FWindOldCornerX = src->FWindOldCornerX;
  FWindOldCornerY = src->FWindOldCornerY;
  FRubberBandOn = src->FRubberBandOn;
  FSelectRectOn = src->FSelectRectOn;
  FRubberBAnchorX = src->FRubberBAnchorX;
  FRubberBAnchorY = src->FRubberBAnchorY;
  FRubberBandOldX = src->FRubberBandOldX;
  FRubberBandOldY = src->FRubberBandOldY;
  FLButtonWasDown = src->FLButtonWasDown;
  MouseAnchorX = src->MouseAnchorX;
  MouseAnchorY = src->MouseAnchorY;
  FTopLeftXAnchor = src->FTopLeftXAnchor;
  FTopLeftYAnchor = src->FTopLeftYAnchor;
  FCalibModel = src->FCalibModel;
  FCalibData = src->FCalibData;
  FGratMat->Assign(src->FGratMat.get());
  FEquRectPLSP = src->FEquRectPLSP;
  FEquRectSPPL = src->FEquRectSPPL;
  FCalParsPLSP = src->FCalParsPLSP;
  FCalParsSPPL = src->FCalParsSPPL;
  FMillercylPar = src->FMillercylPar;
  FConicPars = src->FConicPars;
  FBiQuadOops = src->FBiQuadOops;
  FRestoreBiQuadOK = src->FRestoreBiQuadOK;
  FParaIpOops = src->FParaIpOops;
  FRestoreParaIpOK = src->FRestoreParaIpOK;
  FCalDatName = src->FCalDatName;
  FModelFitted = src->FModelFitted;
  FLandMarks = std::move(landMarks);
  FNumLandMarks = src->FNumLandMarks;
  // The capacity is rounded up to a multiple of 1000, at least 1000: 2345 gives 3000, and 0 gives
  // 1000.
  FLMCapacity = std::max(1000, (FNumLandMarks + 999) / 1000 * 1000);
  FDefaultLM = src->FDefaultLM;
  FLMClassVisible = src->FLMClassVisible;
  FLMRandSampleLimit = src->FLMRandSampleLimit;
  FHighLM = src->FHighLM;
  FHighLMColFG = src->FHighLMColFG;
  FHighLMColBG = src->FHighLMColBG;
  FHighLMTrans = src->FHighLMTrans;
}

// Copying into a TGeoMap is done by the destination's Assign, so the field list lives in one
// place.
void TGeoMap::AssignTo(TPersistent* Dest) const {
  if (auto d = dynamic_cast<TGeoMap*>(Dest)) {
    d->Assign(this);
    return;
  }
  TCustomControl::AssignTo(Dest);
}

}  // namespace qyr
