// TCanvas: drawing with QPainter following the raster rules of the original graphics
// interface.  On an image every operation opens its own painter, unless a batch is open:
// then one painter on the image's pixels serves all calls.  One-pixel lines on 32-bit
// images need no painter at all: their pixels are written straight into the image.
#include <QBitmap>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/QtGraphics.h"
#include "platform/internal/PictureKind.h"

namespace qyr {

struct TCanvas::ClipData {
  QRegion Region;
  uint64_t Version = 0;  // counts changes, so a held painter knows when to take the clip again
};

// Small slanted and round figures on an image of several pixels per unit, which the painter
// draws at a cost many times their pixels: a figure drawn a second time at the same place
// within a pixel (its phase) is recorded as a stamp (TCanvasStamp), which pixels its pen and
// its brush cover, and set from the stamp from then on.  Without smoothing the painter's
// pixels of a figure of whole and half units depend only on its shape and phase (but for a
// pixel of a round figure's edge here and there).
struct TFigureKey {
  int32_t Kind = 0, PhaseX = 0, PhaseY = 0;
  int32_t V[8] = {};
  bool operator==(const TFigureKey&) const = default;
};
struct TFigureKeyHash {
  size_t operator()(const TFigureKey& K) const {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](int32_t v) { h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull; };
    mix(K.Kind);
    mix(K.PhaseX);
    mix(K.PhaseY);
    for (int32_t v : K.V) mix(v);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};
struct TFigureRecord {
  bool Recorded = false;  // false: seen once
  TCanvasStamp Stamp;     // when not recorded, the figure is left to the painter
};
using TFigureCache = std::unordered_map<TFigureKey, TFigureRecord, TFigureKeyHash>;

// The painter a batch keeps open, and the font resolved for the current TFont.  The painter
// draws on an image of our own that shares the target's pixels (never the target object
// itself), so that a target replaced, resized or copied behind the canvas's back is noticed
// before the next call and no painter is ever left on a freed image.
struct TCanvas::HeldState {
  int Depth = 0;
  QImage Target;
  QPainter Painter;
  const uchar* Bits = nullptr;
  qsizetype Bpl = 0;
  int W = 0, H = 0;
  QImage::Format Fmt = QImage::Format_Invalid;
  // State last given to the painter.
  uint64_t ClipVersion = ~uint64_t{0};
  bool ClipOn = false;
  bool MapOn = false;
  double MapSx = 1, MapSy = 1, MapDx = 0, MapDy = 0;
  // The font: key and result.
  struct FontKey {
    std::string Name;
    int32_t Height = 0, Ppi = 0, DpiX = 0, DpiY = 0;
    TFontStyles Style;
    TFontPitch Pitch = TFontPitch::fpDefault;
    TFontQuality Quality = TFontQuality::fqDefault;
    const QPaintDevice* Device = nullptr;
    bool operator==(const FontKey&) const = default;
  };
  bool FontValid = false;
  uint64_t FontSerial = 0;          // counts the fonts resolved
  uint64_t PainterFont = ~uint64_t{0};  // the one the held painter has
  FontKey Key;
  QFont Font;
  std::optional<QFontMetrics> Metrics;
  int32_t AsciiAdvance[128];  // widths of the printable ASCII characters, -1 until measured
  // The figures seen and recorded on an image of several pixels per unit, for the ratio they
  // were recorded at.
  TFigureCache Figures;
  double FiguresRatio = 0;
  std::vector<uint8_t> SegmentDone;  // of the path being stroked
};

namespace {

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// A box with left <= right and top <= bottom.
TRect Normalized(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

// Prepares a normalised box for drawing: on an unmapped image (Img set) a box reaching
// beyond it is cut to the image plus Margin pixels, where its cut edges cannot show; any
// box must keep its width and height within 32 bits.  False when nothing is to be drawn.
bool CutBox(TRect& b, const QImage* Img, int32_t Margin) {
  if (Img) {
    b.Left = static_cast<int32_t>(std::max<int64_t>(b.Left, -int64_t{Margin}));
    b.Top = static_cast<int32_t>(std::max<int64_t>(b.Top, -int64_t{Margin}));
    b.Right = static_cast<int32_t>(std::min<int64_t>(b.Right, int64_t{Img->width()} + Margin));
    b.Bottom = static_cast<int32_t>(std::min<int64_t>(b.Bottom, int64_t{Img->height()} + Margin));
  }
  const int64_t w = int64_t{b.Right} - b.Left, h = int64_t{b.Bottom} - b.Top;
  return w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX;
}

QPainter::CompositionMode PenModeOp(TPenMode m) {
  switch (m) {
    case TPenMode::pmBlack: return QPainter::RasterOp_ClearDestination;
    case TPenMode::pmWhite: return QPainter::RasterOp_SetDestination;
    case TPenMode::pmNot: return QPainter::RasterOp_NotDestination;
    case TPenMode::pmNotCopy: return QPainter::RasterOp_NotSource;
    case TPenMode::pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case TPenMode::pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case TPenMode::pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case TPenMode::pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case TPenMode::pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case TPenMode::pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case TPenMode::pmMask: return QPainter::RasterOp_SourceAndDestination;
    case TPenMode::pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case TPenMode::pmXor: return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// On/off run lengths in pixels of the styled one-pixel pens.
const std::vector<int>& DashPattern(TPenStyle s) {
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3},
      alternate{1, 1};
  switch (s) {
    case TPenStyle::psDash: return dash;
    case TPenStyle::psDot: return dot;
    case TPenStyle::psDashDot: return dashdot;
    case TPenStyle::psDashDotDot: return dashdotdot;
    case TPenStyle::psAlternate: return alternate;
    default: return solid;
  }
}

bool IsStyled(TPenStyle s) { return !DashPattern(s).empty(); }

Qt::BrushStyle QtBrushStyle(TBrushStyle s) {
  switch (s) {
    case TBrushStyle::bsSolid: return Qt::SolidPattern;
    case TBrushStyle::bsClear: return Qt::NoBrush;
    case TBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TBrushStyle::bsVertical: return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::bsCross: return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

QBrush MakeQBrush(const TBrush& b) { return QBrush(ToQColor(b.Color()), QtBrushStyle(b.Style())); }

QPen MakeQPen(const TPen& pen) {
  if (pen.Style() == TPenStyle::psClear) return QPen(Qt::NoPen);
  QPen qp(ToQColor(pen.Color()));
  if (pen.Width() <= 1) {
    qp.setWidth(1);
    qp.setCapStyle(Qt::FlatCap);
    qp.setJoinStyle(Qt::MiterJoin);
    const auto& pat = DashPattern(pen.Style());
    if (!pat.empty()) {
      QList<qreal> d;
      for (int v : pat) d.append(v);
      qp.setDashPattern(d);
    }
  } else {
    // Wide pens are solid with round ends and joins.
    qp.setWidth(pen.Width());
    qp.setCapStyle(Qt::RoundCap);
    qp.setJoinStyle(Qt::RoundJoin);
  }
  return qp;
}

// Gives the painter the pen of a figure's outline (the caller sets the figure's brush after).
// Qt's raster engine keeps one thing from the outlines it strokes, and keeps it from one
// painter to the next on the same image: whether the last solid outline of its general
// stroker (a pen wider than a pixel) was an open polyline.  The dashes of a later styled
// outline are stroked as open or closed accordingly, so that a dash running round the point
// where a small figure closes has the pen's join there or not, depending on which calls
// reached the painter since (those the canvas draws itself do not).  Before a styled pen of
// more than a pixel the painter therefore strokes an empty closed outline with a solid pen,
// which puts that state where a new engine has it and covers no pixel: a styled figure's
// pixels depend on nothing drawn before it.  Not needed where the painter traces the pen
// pixel by pixel (a pen of at most a pixel), nor with an opaque background, whose solid
// stroke of the figure itself comes first and sets that state.
void SetOutlinePen(QPainter& P, const QPen& Pen) {
  const QPaintEngine* e = P.paintEngine();
  if (Pen.style() != Qt::SolidLine && Pen.style() != Qt::NoPen && P.backgroundMode() == Qt::TransparentMode && e &&
      e->type() == QPaintEngine::Raster) {
    const QTransform t = P.deviceTransform();
    const double lo = std::min(std::fabs(t.m11()), std::fabs(t.m22())),
                 hi = std::max(std::fabs(t.m11()), std::fabs(t.m22()));
    if (hi * Pen.widthF() > 1 && lo > 0 && t.m12() == 0 && t.m21() == 0) {
      P.setPen(QPen(QBrush(Qt::black), 2 / lo, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      P.setBrush(Qt::NoBrush);
      P.drawRect(QRectF(QPointF((-4096 - t.dx()) / t.m11(), (-4096 - t.dy()) / t.m22()), QSizeF(0, 0)));
    }
  }
  P.setPen(Pen);
}

}  // namespace

// Opens a painter on the canvas's target with clipping, raster operation and the
// background mode of the current brush; restores a shared painter when done.  In a batch
// it takes the held painter and gives it only the state that changed.  Isolated: the caller
// changes the painter's transform, clip or hints, which are put back afterwards.
class TCanvasPainter {
 public:
  explicit TCanvasPainter(const TCanvas& c, bool UsePenMode = true, bool Isolated = false) : c_(c) {
    if (c.FImage) {
      if (c.FImage->isNull()) return;
      if (c.FHeld->Depth > 0) {
        p_ = c.HeldPainter();
        if (!p_) return;
        held_ = true;
        ApplyHeld(UsePenMode);
        if (Isolated) {
          p_->save();
          restore_ = true;
        }
        return;
      }
      own_.emplace(c.FImage);
      p_ = &*own_;
      if (!p_->isActive()) {
        p_ = nullptr;
        return;
      }
    } else if (c.FPainter) {
      p_ = c.FPainter;
      if (!p_->isActive()) throw EInvalidGraphicOperation("Canvas does not allow drawing");
      p_->save();
      restore_ = true;
    } else {
      throw EInvalidGraphicOperation("Canvas does not allow drawing");
    }
    p_->setRenderHint(QPainter::Antialiasing, false);
    p_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (c.FMapped)
      p_->setTransform(QTransform(c.FMapScaleX, 0, 0, c.FMapScaleY, c.FMapDx, c.FMapDy), restore_);
    if (c.FClipping) {
      p_->setBackgroundMode(Qt::TransparentMode);  // see ApplyHeld
      p_->setClipRegion(c.FClip->Region, restore_ ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    if (c.FBrush->Style() == TBrushStyle::bsSolid) {
      p_->setBackgroundMode(Qt::OpaqueMode);
      p_->setBackground(QBrush(ToQColor(c.FBrush->Color())));
    } else {
      p_->setBackgroundMode(Qt::TransparentMode);
    }
    p_->setBrushOrigin(0, 0);
    if (UsePenMode && c.IsRaster()) p_->setCompositionMode(PenModeOp(c.FPen->Mode()));
  }
  ~TCanvasPainter() {
    if (restore_ && p_) p_->restore();
  }
  TCanvasPainter(const TCanvasPainter&) = delete;
  TCanvasPainter& operator=(const TCanvasPainter&) = delete;
  // False when there is nothing to draw on (an empty image) or the pen mode is "no
  // operation".
  bool Ok() const { return p_ != nullptr; }
  bool Nop() const { return c_.IsRaster() && c_.FPen->Mode() == TPenMode::pmNop; }
  QPainter& P() { return *p_; }
  // Gives the painter the canvas's font (the held painter only when it changed).
  void SetFont() {
    const QFont& f = c_.ResolvedFont();
    TCanvas::HeldState& h = *c_.FHeld;
    if (held_ && !restore_) {
      if (h.PainterFont == h.FontSerial) return;
      h.PainterFont = h.FontSerial;
    }
    p_->setFont(f);
  }

 private:
  void ApplyHeld(bool UsePenMode) {
    TCanvas::HeldState& h = *c_.FHeld;
    QPainter& p = *p_;
    // Clipping ends by going back to the state saved when the painter was opened (no clip,
    // no transform, the default font), never with setClipping(false): after that Qt's
    // raster engine keeps its clip data switched off, and an empty region or one of several
    // rectangles set next (with a transparent background) restricts nothing.
    if (!c_.FClipping && h.ClipOn) {
      p.restore();
      p.save();
      h.ClipOn = false;
      h.MapOn = false;
      h.PainterFont = ~uint64_t{0};
    }
    bool mapChanged = false;
    if (c_.FMapped) {
      if (!h.MapOn || h.MapSx != c_.FMapScaleX || h.MapSy != c_.FMapScaleY || h.MapDx != c_.FMapDx ||
          h.MapDy != c_.FMapDy) {
        p.setTransform(QTransform(c_.FMapScaleX, 0, 0, c_.FMapScaleY, c_.FMapDx, c_.FMapDy));
        h.MapOn = true;
        h.MapSx = c_.FMapScaleX;
        h.MapSy = c_.FMapScaleY;
        h.MapDx = c_.FMapDx;
        h.MapDy = c_.FMapDy;
        mapChanged = true;
      }
    } else if (h.MapOn) {
      p.resetTransform();
      h.MapOn = false;
      mapChanged = true;
    }
    // A clip region is taken in the coordinates of the transform in force, and with a
    // transparent background, as a new painter takes it: with an opaque one (left by the call
    // before) Qt takes a region of several rectangles as an outline, which gives a pixel whose
    // middle lies on an edge of the region (a half-unit edge on a finer image) to the other side.
    if (c_.FClipping) {
      if (!h.ClipOn || h.ClipVersion != c_.FClip->Version || mapChanged) {
        if (p.backgroundMode() != Qt::TransparentMode) p.setBackgroundMode(Qt::TransparentMode);
        p.setClipRegion(c_.FClip->Region, Qt::ReplaceClip);
        h.ClipOn = true;
        h.ClipVersion = c_.FClip->Version;
      }
    }
    if (c_.FBrush->Style() == TBrushStyle::bsSolid) {
      p.setBackgroundMode(Qt::OpaqueMode);
      p.setBackground(QBrush(ToQColor(c_.FBrush->Color())));
    } else {
      p.setBackgroundMode(Qt::TransparentMode);
    }
    const QPainter::CompositionMode m = UsePenMode ? PenModeOp(c_.FPen->Mode()) : QPainter::CompositionMode_SourceOver;
    if (p.compositionMode() != m) p.setCompositionMode(m);
  }

  const TCanvas& c_;
  std::optional<QPainter> own_;
  QPainter* p_ = nullptr;
  bool restore_ = false;
  bool held_ = false;
};

TCanvas::TCanvas()
    : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()),
      FClip(std::make_unique<ClipData>()), FHeld(std::make_unique<HeldState>()) {}

TCanvas::~TCanvas() { ReleasePainter(); }

// ---------------------------------------------------------------- batches

void TCanvas::BeginBatch() { ++FHeld->Depth; }

void TCanvas::EndBatch() {
  if (FHeld->Depth > 0 && --FHeld->Depth == 0) ReleasePainter();
}

bool TCanvas::InBatch() const { return FHeld->Depth > 0; }

void TCanvas::ReleasePainter() const {
  HeldState& h = *FHeld;
  if (h.Painter.isActive()) {
    h.Painter.restore();  // the state saved when it was opened
    h.Painter.end();
  }
  h.Target = QImage();
  h.Bits = nullptr;
}

// ---------------------------------------------------------------- whole pictures

bool TCanvas::DrawWhole(TBitmap* Bitmap) {
  // Drawn 1:1, such a picture's pixels would be copied as they are.
  const auto fits = [this](const QImage& P) {
    const QImage::Format f = P.format();
    return FImage && !FImage->isNull() && detail::SamePictureKind(P, *FImage) &&
           (f == QImage::Format_RGB32 || f == QImage::Format_RGB555 || f == QImage::Format_RGB16 ||
            f == QImage::Format_BGR888 || f == QImage::Format_RGB888) &&
           FCopyMode == cmSrcCopy && !FClipping && !FMapped;
  };
  if (!FastDrawing() || !Bitmap || !fits(Bitmap->Image())) return false;
  // Shared copies first: the pixels stay whatever a handler of the notice does to the
  // bitmap (frees it, paints on it).
  const QImage shown = Bitmap->Image();
  Bitmap->FFormer = std::make_unique<QImage>(*FImage);
  const int32_t w = DeviceWidth(), h = DeviceHeight();
  if (!Changing()) return true;  // the handler freed the canvas
  if (!fits(shown)) {
    // The handler replaced the image or set the canvas up otherwise: the picture is drawn.
    DrawImage(TRect(0, 0, w, h), shown, TRect(0, 0, w, h), false, clNone, false);
    return true;
  }
  ReleasePainter();
  *FImage = shown;
  Changed();
  return true;
}

// The painter of the open batch on the image's pixels, opened again when the image was
// replaced, resized or shares its pixels with a copy since the last call.
QPainter* TCanvas::HeldPainter() const {
  HeldState& h = *FHeld;
  QImage& img = *FImage;
  if (h.Painter.isActive()) {
    if (img.isDetached() && img.constBits() == h.Bits && img.width() == h.W && img.height() == h.H &&
        img.bytesPerLine() == h.Bpl && img.format() == h.Fmt)
      return &h.Painter;
    ReleasePainter();
  }
  if (img.isNull()) return nullptr;
  uchar* bits = img.bits();  // detached from any copy first
  h.Target = QImage(bits, img.width(), img.height(), img.bytesPerLine(), img.format());
  h.Target.setDotsPerMeterX(img.dotsPerMeterX());
  h.Target.setDotsPerMeterY(img.dotsPerMeterY());
  h.Target.setDevicePixelRatio(img.devicePixelRatio());
  if (!h.Painter.begin(&h.Target)) {
    h.Target = QImage();
    return nullptr;
  }
  h.Bits = bits;
  h.W = img.width();
  h.H = img.height();
  h.Bpl = img.bytesPerLine();
  h.Fmt = img.format();
  h.Painter.setRenderHint(QPainter::Antialiasing, false);
  h.Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  h.Painter.setBrushOrigin(0, 0);
  h.Painter.save();  // the state without clip that ApplyHeld goes back to
  h.ClipOn = false;
  h.ClipVersion = ~uint64_t{0};
  h.MapOn = false;
  h.PainterFont = ~uint64_t{0};
  return &h.Painter;
}

TDeviceCanvas::TDeviceCanvas(QPaintDevice* ADevice) : FOwnPainter(std::make_unique<QPainter>()) {
  if (!ADevice || !FOwnPainter->begin(ADevice)) throw EInvalidGraphicOperation("Cannot draw on this device");
  if (ADevice->devType() == QInternal::Image) {
    FOwnPainter->end();  // images are drawn with a painter per operation
    SetImage(static_cast<QImage*>(ADevice));
  } else {
    SetDevice(ADevice, FOwnPainter.get());
    if (ADevice->logicalDpiY() > 0) Font()->SetPixelsPerInch(ADevice->logicalDpiY());
  }
}

TDeviceCanvas::~TDeviceCanvas() {
  ClearTarget();
  if (FOwnPainter->isActive()) FOwnPainter->end();
}

void TCanvas::SetImage(QImage* Image) {
  ReleasePainter();
  FImage = Image;
  FDevice = nullptr;
  FPainter = nullptr;
}

void TCanvas::SetDevice(QPaintDevice* Device, QPainter* ActivePainter) {
  ReleasePainter();
  FImage = nullptr;
  FDevice = Device;
  FPainter = ActivePainter;
}

void TCanvas::ClearTarget() {
  ReleasePainter();
  FImage = nullptr;
  FDevice = nullptr;
  FPainter = nullptr;
}

QPaintDevice* TCanvas::Device() const { return FImage ? static_cast<QPaintDevice*>(FImage) : FDevice; }

bool TCanvas::Changing() { return RaiseEvent(this, OnChanging, this); }
void TCanvas::Changed() { (void)RaiseEvent(this, OnChange, this); }

int32_t TCanvas::PixelsPerInchX() const {
  if (FImage || !FDevice) return 96;
  return FDevice->logicalDpiX();
}
int32_t TCanvas::PixelsPerInchY() const {
  if (FImage || !FDevice) return 96;
  return FDevice->logicalDpiY();
}
// An image of a high-resolution screen holds Ratio() pixels per unit: the canvas still
// counts in units, and the painter draws at the image's resolution.
// (Such an image has at least Ratio() times as many pixels as units, each way.)
static int32_t UnitsOf(int Pixels, double Ratio) {
  return Ratio == 1.0 ? Pixels : static_cast<int32_t>(std::floor(Pixels / Ratio + 1e-9));
}
int32_t TCanvas::DeviceWidth() const {
  if (FImage) return UnitsOf(FImage->width(), FImage->devicePixelRatio());
  QPaintDevice* d = Device();
  return d ? d->width() : 0;
}
int32_t TCanvas::DeviceHeight() const {
  if (FImage) return UnitsOf(FImage->height(), FImage->devicePixelRatio());
  QPaintDevice* d = Device();
  return d ? d->height() : 0;
}

double TCanvas::Ratio() const { return FImage && !FImage->isNull() ? FImage->devicePixelRatio() : 1.0; }

QPointF TCanvas::FigureShift() const {
  if (Ratio() == 1.0) return QPointF();
  // On an image of several pixels per unit a one-unit pen covers the unit to the right of and
  // below its coordinate, as a one-pixel pen covers that pixel on a plain image: the figure
  // moves by half a unit (of the mapped coordinates when a mapping is in force).
  if (FMapped) return QPointF(0.5 / FMapScaleX, 0.5 / FMapScaleY);
  return QPointF(0.5, 0.5);
}

// ---------------------------------------------------------------- mapping

void TCanvas::SetMappingIsotropic(TPoint WindowOrg, TSize WindowExt, TPoint ViewportOrg, TSize ViewportExt) {
  if (WindowExt.cx == 0 || WindowExt.cy == 0)
    throw EInvalidGraphicOperation("The window extent of a mapping must not be zero");
  double sx = static_cast<double>(ViewportExt.cx) / WindowExt.cx;
  double sy = static_cast<double>(ViewportExt.cy) / WindowExt.cy;
  // Isotropic: both axes take the smaller magnitude, each keeps its sign.
  double m = std::min(std::fabs(sx), std::fabs(sy));
  FMapScaleX = sx < 0 ? -m : m;
  FMapScaleY = sy < 0 ? -m : m;
  FMapDx = ViewportOrg.X - WindowOrg.X * FMapScaleX;
  FMapDy = ViewportOrg.Y - WindowOrg.Y * FMapScaleY;
  FMapped = true;
}

void TCanvas::ResetMapping() {
  FMapped = false;
  FMapScaleX = FMapScaleY = 1.0;
  FMapDx = FMapDy = 0.0;
}

TDevicePixels::TDevicePixels(TCanvas* ACanvas) : FCanvas(ACanvas) {
  if (!FCanvas || FCanvas->Mapped() || FCanvas->Clipping() || !FCanvas->IsRaster()) return;
  FRatio = FCanvas->Ratio();
  if (FRatio == 1.0) return;
  // A unit of the mapping is one pixel of the image: the scale 1 / Ratio.
  constexpr int32_t kExt = 1 << 16;
  const auto w = static_cast<int32_t>(std::lround(FRatio * kExt));
  FCanvas->SetMappingIsotropic(TPoint(0, 0), TSize{w, w}, TPoint(0, 0), TSize{kExt, kExt});
}

TDevicePixels::~TDevicePixels() {
  if (FRatio != 1.0) FCanvas->ResetMapping();
}

int32_t TDevicePixels::ToPixels(int32_t Units) const {
  return FRatio == 1.0 ? Units : static_cast<int32_t>(std::lround(Units * FRatio));
}

// ---------------------------------------------------------------- clipping

TRect TCanvas::ClipRect() const {
  TRect dev(0, 0, DeviceWidth(), DeviceHeight());
  if (!FClipping) return dev;
  QRect b = FClip->Region.boundingRect();
  if (dev.Right > 0 && dev.Bottom > 0) b = b.intersected(ToQRect(dev));
  if (b.isEmpty()) return TRect();
  return TRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
}

void TCanvas::SetClipRect(const TRect& R) {
  FClip->Region = QRegion(ToQRect(Normalized(R.Left, R.Top, R.Right, R.Bottom)));
  ++FClip->Version;
  FClipping = true;
}

void TCanvas::ExcludeClipRect(const TRect& R) {
  if (!FClipping) FClip->Region = QRegion(QRect(-0x3FFFFFFF / 2, -0x3FFFFFFF / 2, 0x3FFFFFFF, 0x3FFFFFFF));
  FClip->Region -= QRegion(ToQRect(Normalized(R.Left, R.Top, R.Right, R.Bottom)));
  ++FClip->Version;
  FClipping = true;
}

void TCanvas::ResetClip() {
  FClip->Region = QRegion();
  ++FClip->Version;
  FClipping = false;
}

// ---------------------------------------------------------------- lines

// The pixels of a one-pixel line from (X0, Y0) to (X1, Y1) without its end pixel, by
// Bresenham's algorithm; DashPos carries the position in the dash pattern along a path.
// Lit pixels go to On, the gaps of a styled pen to Off.
static void BresenhamPixels(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const std::vector<int>& Pattern, int& DashPos,
                            std::vector<QPoint>& On, std::vector<QPoint>& Off) {
  int64_t dx = std::llabs(static_cast<int64_t>(X1) - X0), dy = -std::llabs(static_cast<int64_t>(Y1) - Y0);
  int sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = X0, y = Y0;
  int period = 0;
  for (int v : Pattern) period += v;
  while (!(x == X1 && y == Y1)) {
    bool lit = true;
    if (period > 0) {
      int p = DashPos % period, acc = 0;
      for (size_t i = 0; i < Pattern.size(); ++i) {
        acc += Pattern[i];
        if (p < acc) {
          lit = (i % 2) == 0;
          break;
        }
      }
      ++DashPos;
    }
    (lit ? On : Off).emplace_back(static_cast<int>(x), static_cast<int>(y));
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The raster operation of a pen mode on 24-bit RGB values.
static inline uint32_t Rop2(TPenMode m, uint32_t s, uint32_t d) {
  switch (m) {
    case TPenMode::pmBlack: return 0;
    case TPenMode::pmWhite: return 0xFFFFFF;
    case TPenMode::pmNop: return d;
    case TPenMode::pmNot: return ~d;
    case TPenMode::pmCopy: return s;
    case TPenMode::pmNotCopy: return ~s;
    case TPenMode::pmMergePenNot: return s | ~d;
    case TPenMode::pmMaskPenNot: return s & ~d;
    case TPenMode::pmMergeNotPen: return ~s | d;
    case TPenMode::pmMaskNotPen: return ~s & d;
    case TPenMode::pmMerge: return s | d;
    case TPenMode::pmNotMerge: return ~(s | d);
    case TPenMode::pmMask: return s & d;
    case TPenMode::pmNotMask: return ~(s & d);
    case TPenMode::pmXor: return s ^ d;
    case TPenMode::pmNotXor: return ~(s ^ d);
  }
  return s;
}

// True when the segment from A to B is far longer than the image is wide or high.
bool TCanvas::FarBeyondImage(TPoint A, TPoint B) const {
  if (!FImage) return false;
  const int64_t major = std::max(std::llabs(static_cast<int64_t>(B.X) - A.X), std::llabs(static_cast<int64_t>(B.Y) - A.Y));
  return major > 4 * static_cast<int64_t>(std::max(FImage->width(), FImage->height())) + 4096;
}

// The raster operations that keep the alpha of a pixel of a transparent (premultiplied)
// image, as the painter's own raster operations do: drawing such a figure twice leaves a
// transparent pixel transparent.  Every other operation makes the pixel opaque.
static inline bool KeepsAlpha(TPenMode m) {
  return m == TPenMode::pmNot || m == TPenMode::pmMaskNotPen || m == TPenMode::pmMask || m == TPenMode::pmXor ||
         m == TPenMode::pmNotXor;
}

namespace {
// Writes pixels of one colour and raster operation straight into a 32-bit image, inside
// the clip region when there is one: the same bytes the painter's raster operations give.
class TPixelWriter {
 public:
  TPixelWriter(QImage& Img, const QRegion* Clip, uint32_t Src, TPenMode Mode)
      : w_(Img.width()), h_(Img.height()), bpl_(Img.bytesPerLine()), bits_(Img.bits()), clip_(Clip), src_(Src),
        mode_(Mode), keep_(Img.format() == QImage::Format_ARGB32_Premultiplied && KeepsAlpha(Mode)) {}
  bool Inside(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return false;
    if (!clip_) return true;
    for (const QRect& r : *clip_)
      if (r.contains(x, y)) return true;
    return false;
  }
  void Put(int x, int y) {
    if (!Inside(x, y)) return;
    uint32_t* px = reinterpret_cast<uint32_t*>(bits_ + y * bpl_) + x;
    const uint32_t d = *px;
    *px = (keep_ ? (d & 0xFF000000u) : 0xFF000000u) | (Rop2(mode_, src_, d & 0xFFFFFFu) & 0xFFFFFFu);
  }
  // A run along a row or a column, from First to Last inclusive (either order).
  void Run(bool Horizontal, int Across, int64_t First, int64_t Last) {
    if (First > Last) std::swap(First, Last);
    First = std::max<int64_t>(First, 0);
    Last = std::min<int64_t>(Last, (Horizontal ? w_ : h_) - 1);
    for (int64_t i = First; i <= Last; ++i)
      if (Horizontal)
        Put(static_cast<int>(i), Across);
      else
        Put(Across, static_cast<int>(i));
  }

 private:
  int w_, h_;
  qsizetype bpl_;
  uchar* bits_;
  const QRegion* clip_;
  uint32_t src_;
  TPenMode mode_;
  bool keep_;
};

bool DirectFormat(const QImage* Img) {
  return Img && !Img->isNull() && Img->devicePixelRatio() == 1.0 &&
         (Img->format() == QImage::Format_RGB32 || Img->format() == QImage::Format_ARGB32_Premultiplied);
}

// Boxes of one colour written straight into the rows of a 32-bit image of several pixels per
// unit, with the pixels the painter gives the axis-parallel figures there: fills, the brush of
// a rectangle, a one-unit pen's band along a level or upright line and around a rectangle.
// Without smoothing the painter puts an edge at E image pixels between the pixels whose middles
// lie up to E and those after it: a box from E0 to E1 covers the pixels from floor(E0 + 1/2)
// up to, without, floor(E1 + 1/2).  Where the ratio is a multiple of 1/64 the edges, whole and
// half units times the ratio, are exact.
class TFineBoxes {
 public:
  // Coordinates, in units, beyond which the painter draws (its own limits decide there).
  static constexpr double kLimit = 1 << 20;

  // The writer of the canvas's image, when its figures can go straight into the rows: an
  // unmapped, unclipped 32-bit image of a ratio other than 1, a multiple of 1/64 up to 16.
  static std::optional<TFineBoxes> Of(QImage* Img, bool Mapped, bool Clipping) {
    if (!FastDrawing() || !Img || Img->isNull() || Mapped || Clipping ||
        (Img->format() != QImage::Format_RGB32 && Img->format() != QImage::Format_ARGB32_Premultiplied))
      return std::nullopt;
    const double r = Img->devicePixelRatio();
    if (r == 1.0 || !(r > 0 && r <= 16) || std::floor(r * 64) != r * 64) return std::nullopt;
    return TFineBoxes(*Img, r);
  }
  static bool Fits(int64_t Units) { return Units >= -kLimit && Units <= kLimit; }
  static bool Fits(const TRect& B) { return Fits(B.Left) && Fits(B.Top) && Fits(B.Right) && Fits(B.Bottom); }

  // The pixel edge of a coordinate in units (whole or half).
  int64_t Edge(double Units) const { return static_cast<int64_t>(std::floor(Units * r_ + 0.5)); }
  // Whether the pixel edge of a coordinate in units falls on the middle of a pixel, where
  // the painter decides which side the pixel goes to by its own rounding.
  bool Tie(double Units) const {
    const double e = Units * r_;
    return e - std::floor(e) == 0.5;
  }
  // Whether a one-unit pen's band from A to B (see Run) has the pixels the painter gives it:
  // where an end of a level band falls on a pixel's middle, the painter's rounding gives the
  // pixel to one side or the other with the band's length.
  bool RunExact(TPoint A, TPoint B) const {
    if (A.Y != B.Y) return true;
    const int64_t from = A.X < B.X ? A.X : int64_t{B.X} + 1, to = A.X < B.X ? B.X : int64_t{A.X} + 1;
    return !Tie(static_cast<double>(from)) && !Tie(static_cast<double>(to));
  }
  // The pixels [L, R) x [T, B), as far as they lie in the image, take Value.
  void Pixels(int64_t L, int64_t T, int64_t R, int64_t B, uint32_t Value) {
    L = std::max<int64_t>(L, 0);
    T = std::max<int64_t>(T, 0);
    R = std::min<int64_t>(R, w_);
    B = std::min<int64_t>(B, h_);
    if (L >= R) return;
    if (!bits_) bits_ = img_->bits();  // detached from any copy first
    for (int64_t y = T; y < B; ++y) std::fill_n(reinterpret_cast<uint32_t*>(bits_ + y * bpl_) + L, R - L, Value);
  }
  // The box from (L, T) to (R, B) in units.
  void Box(double L, double T, double R, double B, uint32_t Value) { Pixels(Edge(L), Edge(T), Edge(R), Edge(B), Value); }
  // The ring between the box Outer and the box Inner (in units): the whole box where Inner
  // covers no pixel.
  void Ring(const TRect& Outer, const TRect& Inner, uint32_t Value) {
    const int64_t l = Edge(Outer.Left), t = Edge(Outer.Top), r = Edge(Outer.Right), b = Edge(Outer.Bottom);
    const int64_t il = Edge(Inner.Left), it = Edge(Inner.Top), ir = Edge(Inner.Right), ib = Edge(Inner.Bottom);
    if (il >= ir || it >= ib) {
      Pixels(l, t, r, b, Value);
      return;
    }
    Pixels(l, t, r, it, Value);
    Pixels(l, it, il, ib, Value);
    Pixels(ir, it, r, ib, Value);
    Pixels(l, ib, r, b, Value);
  }
  // A one-unit pen's band from unit A to unit B along a row or a column, without B's unit
  // (the units B + 1 .. A when B lies before A).
  void Run(TPoint A, TPoint B, uint32_t Value) {
    if (A.Y == B.Y) {
      const int64_t from = A.X < B.X ? A.X : int64_t{B.X} + 1, to = A.X < B.X ? B.X : int64_t{A.X} + 1;
      Box(static_cast<double>(from), A.Y, static_cast<double>(to), A.Y + 1.0, Value);
    } else {
      const int64_t from = A.Y < B.Y ? A.Y : int64_t{B.Y} + 1, to = A.Y < B.Y ? B.Y : int64_t{A.Y} + 1;
      Box(A.X, static_cast<double>(from), A.X + 1.0, static_cast<double>(to), Value);
    }
  }

 private:
  TFineBoxes(QImage& Img, double Ratio)
      : img_(&Img), r_(Ratio), w_(Img.width()), h_(Img.height()), bpl_(Img.bytesPerLine()) {}
  QImage* img_;
  double r_;
  int64_t w_, h_;
  qsizetype bpl_;
  uchar* bits_ = nullptr;
};

// Bresenham's walk from (X0, Y0) towards (X1, Y1) without the end pixel, calling Visit(x, y,
// lit) for each pixel; DashPos carries the position in the dash pattern along a path.
template <class F>
void WalkLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const std::vector<int>& Pattern, int period,
              int& DashPos, F&& Visit) {
  int64_t dx = std::llabs(static_cast<int64_t>(X1) - X0), dy = -std::llabs(static_cast<int64_t>(Y1) - Y0);
  int sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = X0, y = Y0;
  while (!(x == X1 && y == Y1)) {
    bool lit = true;
    if (period > 0) {
      int p = DashPos % period, acc = 0;
      for (size_t i = 0; i < Pattern.size(); ++i) {
        acc += Pattern[i];
        if (p < acc) {
          lit = (i % 2) == 0;
          break;
        }
      }
      ++DashPos;
    }
    Visit(x, y, lit);
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}
}  // namespace

// Writes single pixels straight into a 32-bit image (honouring the clip region) with the
// raster operation of Mode.  Returns false when the image has another format; the caller
// then draws through the painter.
bool TCanvas::PutPixels(const std::vector<QPoint>& Points, TColor Color, TPenMode Mode) {
  if (!DirectFormat(FImage)) return false;
  TPixelWriter w(*FImage, FClipping ? &FClip->Region : nullptr, ToQColor(Color).rgb() & 0xFFFFFFu, Mode);
  for (const QPoint& pt : Points) w.Put(pt.x(), pt.y());
  return true;
}

namespace {
// LineTo's one-pixel segment from A to B written straight into a 32-bit image: the pixels
// StrokeDirect gives for the path {A, B}, with no painter and no allocation.  False when the
// segment needs the painter (another format, or a segment reaching far beyond the image).
bool LineDirect(QImage* Img, const TPen& Pen, const TBrush& Brush, const QRegion* Clip, TPoint A, TPoint B) {
  if (!DirectFormat(Img)) return false;
  const auto& pattern = DashPattern(Pen.Style());
  const bool run = pattern.empty() && (A.X == B.X || A.Y == B.Y);
  if (!run) {
    const int64_t major =
        std::max(std::llabs(static_cast<int64_t>(B.X) - A.X), std::llabs(static_cast<int64_t>(B.Y) - A.Y));
    if (major > 4 * static_cast<int64_t>(std::max(Img->width(), Img->height())) + 4096) return false;
  }
  if (Pen.Mode() == TPenMode::pmNop) return true;
  if (pattern.empty() && Pen.Mode() == TPenMode::pmCopy && !Clip) {
    // The common case, a solid pen copying its colour: each pixel becomes the opaque colour.
    const int w = Img->width(), h = Img->height();
    const qsizetype bpl = Img->bytesPerLine();
    uchar* bits = Img->bits();
    const uint32_t value = ToQColor(Pen.Color()).rgb();
    auto put = [&](int64_t x, int64_t y) {
      if (x >= 0 && y >= 0 && x < w && y < h) reinterpret_cast<uint32_t*>(bits + y * bpl)[x] = value;
    };
    if (run) {
      if (A.X == B.X && A.Y == B.Y) return true;
      const bool horiz = A.Y == B.Y;
      int64_t s0 = horiz ? A.X : A.Y, s1 = horiz ? B.X : B.Y;
      s1 = s0 < s1 ? s1 - 1 : s1 + 1;
      if (s0 > s1) std::swap(s0, s1);
      s0 = std::max<int64_t>(s0, 0);
      s1 = std::min<int64_t>(s1, (horiz ? w : h) - 1);
      for (int64_t i = s0; i <= s1; ++i) horiz ? put(i, A.Y) : put(A.X, i);
      return true;
    }
    int dash = 0;
    WalkLine(A.X, A.Y, B.X, B.Y, pattern, 0, dash, [&](int64_t x, int64_t y, bool) { put(x, y); });
    return true;
  }
  TPixelWriter on(*Img, Clip, ToQColor(Pen.Color()).rgb() & 0xFFFFFFu, Pen.Mode());
  if (run) {
    if (A.X == B.X && A.Y == B.Y) return true;
    const bool horiz = A.Y == B.Y;
    const int64_t s0 = horiz ? A.X : A.Y, s1 = horiz ? B.X : B.Y;
    on.Run(horiz, horiz ? A.Y : A.X, s0, s0 < s1 ? s1 - 1 : s1 + 1);
    return true;
  }
  int period = 0;
  for (int v : pattern) period += v;
  int dash = 0;
  WalkLine(A.X, A.Y, B.X, B.Y, pattern, period, dash, [&](int64_t x, int64_t y, bool lit) {
    if (lit) on.Put(static_cast<int>(x), static_cast<int>(y));
  });
  if (period > 0 && Brush.Style() == TBrushStyle::bsSolid) {
    TPixelWriter off(*Img, Clip, ToQColor(Brush.Color()).rgb() & 0xFFFFFFu, Pen.Mode());
    dash = 0;
    WalkLine(A.X, A.Y, B.X, B.Y, pattern, period, dash, [&](int64_t x, int64_t y, bool lit) {
      if (!lit) off.Put(static_cast<int>(x), static_cast<int>(y));
    });
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------- 15-bit images

namespace {
// Writes pixels of one colour and raster operation straight into a 15-bit image
// (xRRRRRGGGGGBBBBB), inside the clip region when there is one.  The destination is
// widened to 8 bits a channel as the painter reads it, combined, and cut back to 5 bits
// as the painter stores it: the same words the painter gives.
class TPixelWriter15 {
 public:
  TPixelWriter15(QImage& Img, const QRegion* Clip, uint32_t Src, TPenMode Mode)
      : w_(Img.width()), h_(Img.height()), bpl_(Img.bytesPerLine()), bits_(Img.bits()), clip_(Clip), src_(Src),
        mode_(Mode) {}
  void Put(int x, int y) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    if (clip_) {
      bool in = false;
      for (const QRect& r : *clip_)
        if (r.contains(x, y)) {
          in = true;
          break;
        }
      if (!in) return;
    }
    uint16_t* px = reinterpret_cast<uint16_t*>(bits_ + y * bpl_) + x;
    const uint32_t d = *px;
    const uint32_t r5 = (d >> 10) & 0x1F, g5 = (d >> 5) & 0x1F, b5 = d & 0x1F;
    const uint32_t d24 = (((r5 << 3) | (r5 >> 2)) << 16) | (((g5 << 3) | (g5 >> 2)) << 8) | ((b5 << 3) | (b5 >> 2));
    const uint32_t v = Rop2(mode_, src_, d24);
    *px = static_cast<uint16_t>(((v >> 9) & 0x7C00) | ((v >> 6) & 0x03E0) | ((v >> 3) & 0x001F));
  }
  void Run(bool Horizontal, int Across, int64_t First, int64_t Last) {
    if (First > Last) std::swap(First, Last);
    First = std::max<int64_t>(First, 0);
    Last = std::min<int64_t>(Last, (Horizontal ? w_ : h_) - 1);
    if (mode_ == TPenMode::pmCopy && !clip_) {
      CopyRun(Horizontal, Across, First, Last);
      return;
    }
    for (int64_t i = First; i <= Last; ++i)
      if (Horizontal)
        Put(static_cast<int>(i), Across);
      else
        Put(Across, static_cast<int>(i));
  }

 private:
  // A copied colour without clipping: every pixel of the run takes the same word, whatever
  // it held (the word Put gives for pmCopy).
  void CopyRun(bool Horizontal, int Across, int64_t First, int64_t Last) {
    if (Across < 0 || Across >= (Horizontal ? h_ : w_)) return;
    const auto word = static_cast<uint16_t>(((src_ >> 9) & 0x7C00) | ((src_ >> 6) & 0x03E0) | ((src_ >> 3) & 0x001F));
    for (int64_t i = First; i <= Last; ++i) {
      const int64_t x = Horizontal ? i : Across, y = Horizontal ? Across : i;
      reinterpret_cast<uint16_t*>(bits_ + y * bpl_)[x] = word;
    }
  }

  int w_, h_;
  qsizetype bpl_;
  uchar* bits_;
  const QRegion* clip_;
  uint32_t src_;
  TPenMode mode_;
};
}  // namespace

namespace {
// The walk both direct strokes share; Writer puts the pixels of the image's format.  Far
// tells whether a segment reaches far beyond the image (then the painter must draw it).
template <class Writer, class FarFn>
bool WalkPathDirect(QImage& Img, const QRegion* Clip, const TPen& Pen, const TBrush& Brush,
                    const std::vector<TPoint>& Points, bool Closed, FarFn Far) {
  const size_t n = Points.size();
  const size_t segs = Closed ? n : n - 1;
  const auto& pattern = DashPattern(Pen.Style());
  for (size_t i = 0; i < segs; ++i) {
    const TPoint a = Points[i], b = Points[(i + 1) % n];
    if (!(pattern.empty() && (a.X == b.X || a.Y == b.Y)) && Far(a, b)) return false;
  }
  if (Pen.Mode() == TPenMode::pmNop) return true;
  int period = 0;
  for (int v : pattern) period += v;
  Writer on(Img, Clip, ToQColor(Pen.Color()).rgb() & 0xFFFFFFu, Pen.Mode());
  int dash = 0;
  for (size_t i = 0; i < segs; ++i) {
    const TPoint a = Points[i], b = Points[(i + 1) % n];
    if (pattern.empty() && (a.X == b.X || a.Y == b.Y)) {
      if (a.X == b.X && a.Y == b.Y) continue;
      const bool horiz = a.Y == b.Y;
      const int64_t s0 = horiz ? a.X : a.Y, s1 = horiz ? b.X : b.Y;
      on.Run(horiz, horiz ? a.Y : a.X, s0, s0 < s1 ? s1 - 1 : s1 + 1);
      continue;
    }
    WalkLine(a.X, a.Y, b.X, b.Y, pattern, period, dash, [&](int64_t x, int64_t y, bool lit) {
      if (lit) on.Put(static_cast<int>(x), static_cast<int>(y));
    });
  }
  if (period > 0 && Brush.Style() == TBrushStyle::bsSolid) {
    Writer off(Img, Clip, ToQColor(Brush.Color()).rgb() & 0xFFFFFFu, Pen.Mode());
    dash = 0;
    for (size_t i = 0; i < segs; ++i) {
      const TPoint a = Points[i], b = Points[(i + 1) % n];
      WalkLine(a.X, a.Y, b.X, b.Y, pattern, period, dash, [&](int64_t x, int64_t y, bool lit) {
        if (!lit) off.Put(static_cast<int>(x), static_cast<int>(y));
      });
    }
  }
  return true;
}
}  // namespace

// A path of one-pixel segments written straight into a 32-bit image: no painter and no
// allocation.  The pixels and their order are those of the painter path below: solid
// axis-parallel runs and traced pixels all take the same operation (so their order does not
// matter), and the gaps of a styled pen are written after the dashes.  False when the path
// needs the painter (another format, or a segment reaching far beyond the image).
bool TCanvas::StrokeDirect(const std::vector<TPoint>& Points, bool Closed) {
  if (!DirectFormat(FImage)) return false;
  return WalkPathDirect<TPixelWriter>(*FImage, FClipping ? &FClip->Region : nullptr, *FPen, *FBrush, Points, Closed,
                                      [this](TPoint A, TPoint B) { return FarBeyondImage(A, B); });
}

// A path of one-pixel segments written straight into a 15-bit image, as StrokeDirect does
// for 32-bit images (many short lines, such as map symbols, need no painter).  False when
// the image has another format or a segment reaches far beyond it.
bool TCanvas::StrokeDirect15(const std::vector<TPoint>& Points, bool Closed) {
  if (!FImage || FImage->isNull() || FImage->format() != QImage::Format_RGB555) return false;
  return WalkPathDirect<TPixelWriter15>(*FImage, FClipping ? &FClip->Region : nullptr, *FPen, *FBrush, Points, Closed,
                                        [this](TPoint A, TPoint B) { return FarBeyondImage(A, B); });
}

// Strokes a path of one-pixel segments on an image (each segment without its end pixel),
// or of plain lines on other devices.  Closed paths return to the first point.
void TCanvas::StrokePath(const std::vector<TPoint>& Points, bool Closed) {
  if (Points.size() < 2 || FPen->Style() == TPenStyle::psClear) return;
  if (PixelExact() && FPen->Width() <= 1 && StrokeDirect(Points, Closed)) return;
  if (PixelExact() && FPen->Width() <= 1 && StrokeDirect15(Points, Closed)) return;
  // On a finer image the level and upright segments of a solid one-unit pen that copies its
  // colour go straight into the rows, short slanted ones come from their records where they
  // have them, and the painter draws the others (all of one colour, so the order does not
  // matter).
  std::optional<TFineBoxes> fine;
  if (FPen->Width() <= 1 && !IsStyled(FPen->Style()) && FPen->Mode() == TPenMode::pmCopy)
    fine = TFineBoxes::Of(FImage, FMapped, FClipping);
  std::vector<uint8_t>& done = FHeld->SegmentDone;  // the segments drawn without the painter
  if (fine) {
    const uint32_t value = ToQColor(FPen->Color()).rgb();
    bool rest = false;
    const size_t n = Points.size(), segs = Closed ? n : n - 1;
    done.assign(segs, 1);
    for (size_t i = 0; i < segs; ++i) {
      const TPoint a = Points[i], b = Points[(i + 1) % n];
      if (!TFineBoxes::Fits(a.X) || !TFineBoxes::Fits(a.Y) || !TFineBoxes::Fits(b.X) || !TFineBoxes::Fits(b.Y)) {
        done[i] = 0;
      } else if (a.X == b.X || a.Y == b.Y) {
        if (!fine->RunExact(a, b))
          done[i] = 0;
        else if (!(a == b))
          fine->Run(a, b, value);
      } else {
        const int32_t dx = b.X - a.X, dy = b.Y - a.Y, reach = std::max(std::abs(dx), std::abs(dy)) + 1;
        done[i] = FigureFromRecord(1, {dx, dy}, a.X, a.Y, reach, [dx, dy](TCanvas* C, int32_t X, int32_t Y) {
          C->MoveTo(X, Y);
          C->LineTo(X + dx, Y + dy);
        });
      }
      rest = rest || !done[i];
    }
    if (!rest) return;
  }
  TCanvasPainter cp(*this);
  if (!cp.Ok() || cp.Nop()) return;
  QPainter& p = cp.P();
  if (!PixelExact() || FPen->Width() > 1) {
    const QPointF d = FigureShift();
    if (!d.isNull() && FPen->Width() <= 1) {
      // Each segment covers the units from its start up to its end, without the end, as
      // the one-pixel segments do: it starts half a unit back along its main direction.
      // (Single lines, open whatever state the painter keeps: see SetOutlinePen.)
      p.setPen(MakeQPen(*FPen));
      p.setBrush(Qt::NoBrush);
      const size_t n = Points.size();
      for (size_t i = 0; i < (Closed ? n : n - 1); ++i) {
        const TPoint a = Points[i], b = Points[(i + 1) % n];
        const int64_t dx = int64_t{b.X} - a.X, dy = int64_t{b.Y} - a.Y;
        if ((dx == 0 && dy == 0) || (fine && done[i])) continue;
        const QPointF back = std::llabs(dx) >= std::llabs(dy) ? QPointF(dx > 0 ? d.x() : -d.x(), 0)
                                                              : QPointF(0, dy > 0 ? d.y() : -d.y());
        p.drawLine(QPointF(a.X, a.Y) + d - back, QPointF(b.X, b.Y) + d - back);
      }
      return;
    }
    SetOutlinePen(p, MakeQPen(*FPen));
    p.setBrush(Qt::NoBrush);
    if (!d.isNull()) {
      QPolygonF poly;
      for (const auto& pt : Points) poly << QPointF(pt.X, pt.Y) + d;
      if (Closed)
        p.drawPolygon(poly);
      else
        p.drawPolyline(poly);
      return;
    }
    QPolygon poly;
    for (const auto& pt : Points) poly << QPoint(pt.X, pt.Y);
    if (Closed)
      p.drawPolygon(poly);
    else
      p.drawPolyline(poly);
    return;
  }
  const auto& pattern = DashPattern(FPen->Style());
  QColor pc = ToQColor(FPen->Color());
  // Solid axis-parallel segments are filled as one-pixel rectangles; everything else is
  // collected as single pixels and drawn in one call.
  std::vector<QPoint> on, off;
  int dash = 0;
  size_t n = Points.size();
  size_t segs = Closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    const TPoint a = Points[i], b = Points[(i + 1) % n];
    if (pattern.empty() && (a.X == b.X || a.Y == b.Y)) {
      if (a.X == b.X && a.Y == b.Y) continue;
      // The pixels from the start up to the end, without it, cut to the image (in 64 bits:
      // the length of a segment between far-apart points does not fit 32).
      const bool horiz = a.Y == b.Y;
      const int32_t across = horiz ? a.Y : a.X;
      if (across < 0 || across >= (horiz ? FImage->height() : FImage->width())) continue;
      const int64_t s0 = horiz ? a.X : a.Y, s1 = horiz ? b.X : b.Y;
      int64_t lo = s0 < s1 ? s0 : s1 + 1, hi = s0 < s1 ? s1 - 1 : s0;
      lo = std::max<int64_t>(lo, -1);
      hi = std::min<int64_t>(hi, horiz ? FImage->width() : FImage->height());
      if (hi < lo) continue;
      const int l = static_cast<int>(lo), len = static_cast<int>(hi - lo + 1);
      p.fillRect(horiz ? QRect(l, a.Y, len, 1) : QRect(a.X, l, 1, len), pc);
      continue;
    }
    if (FarBeyondImage(a, b)) {
      // A segment many times longer than the image is mostly outside it: tracing it pixel
      // by pixel would take time and memory in proportion to its length, so the painter,
      // which clips, draws it.
      p.setPen(MakeQPen(*FPen));
      p.drawLine(a.X, a.Y, b.X, b.Y);
      continue;
    }
    BresenhamPixels(a.X, a.Y, b.X, b.Y, pattern, dash, on, off);
  }
  QPen pointPen(pc, 1, Qt::SolidLine, Qt::SquareCap);
  if (!on.empty() && !PutPixels(on, FPen->Color(), FPen->Mode())) {
    p.setPen(pointPen);
    p.drawPoints(on.data(), static_cast<int>(on.size()));
  }
  // The gaps of a styled pen take the background colour when the brush is solid.
  if (!off.empty() && FBrush->Style() == TBrushStyle::bsSolid && !PutPixels(off, FBrush->Color(), FPen->Mode())) {
    pointPen.setColor(ToQColor(FBrush->Color()));
    p.setPen(pointPen);
    p.drawPoints(off.data(), static_cast<int>(off.size()));
  }
}

void TCanvas::MoveTo(int32_t X, int32_t Y) { FPenPos = TPoint(X, Y); }

void TCanvas::LineTo(int32_t X, int32_t Y) {
  if (!Changing()) return;
  if (!(PixelExact() && FPen->Width() <= 1 && FPen->Style() != TPenStyle::psClear &&
        LineDirect(FImage, *FPen, *FBrush, FClipping ? &FClip->Region : nullptr, FPenPos, TPoint(X, Y))))
    StrokePath({FPenPos, TPoint(X, Y)}, false);
  FPenPos = TPoint(X, Y);
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  if (!Changing()) return;
  StrokePath(Points, false);
  Changed();
}

void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
  if (Points.size() < 4) return;
  if (!Changing()) return;
  // Flattened into short segments, then drawn with the line rules.
  std::vector<TPoint> pts{Points[0]};
  for (size_t i = 0; i + 3 < Points.size(); i += 3) {
    const TPoint p0 = Points[i], p1 = Points[i + 1], p2 = Points[i + 2], p3 = Points[i + 3];
    double len = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                 std::hypot(p3.X - p2.X, p3.Y - p2.Y);
    int steps = std::clamp(static_cast<int>(len / 4), 2, 256);
    for (int s = 1; s <= steps; ++s) {
      double t = static_cast<double>(s) / steps, u = 1 - t;
      double x = u * u * u * p0.X + 3 * u * u * t * p1.X + 3 * u * t * t * p2.X + t * t * t * p3.X;
      double y = u * u * u * p0.Y + 3 * u * u * t * p1.Y + 3 * u * t * t * p2.Y + t * t * t * p3.Y;
      TPoint q(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)));
      if (!(q == pts.back())) pts.push_back(q);
    }
  }
  StrokePath(pts, false);
  Changed();
}

// Whether a figure of this canvas's pen and brush can come from a record (see
// FigureFromRecord): a pen of one unit or none that copies its colour, a solid or clear brush.
bool TCanvas::FigureRecordable() const {
  const TBrushStyle bs = FBrush->Style();
  return FPen->Width() <= 1 && !IsStyled(FPen->Style()) && FPen->Mode() == TPenMode::pmCopy &&
         (bs == TBrushStyle::bsSolid || bs == TBrushStyle::bsClear);
}

// A small triangle or quadrangle on a finer image from its record (see FigureFromRecord).
bool TCanvas::PolygonFromRecord(const std::vector<TPoint>& Points) {
  const size_t n = Points.size();
  if (n < 3 || n > 4 || !FigureRecordable() || !TFineBoxes::Of(FImage, FMapped, FClipping)) return false;
  std::array<TPoint, 4> rel{};
  int32_t reach = 0;
  for (size_t i = 1; i < n; ++i) {
    const int64_t dx = int64_t{Points[i].X} - Points[0].X, dy = int64_t{Points[i].Y} - Points[0].Y;
    if (std::llabs(dx) > 30 || std::llabs(dy) > 30) return false;
    rel[i] = TPoint(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
    reach = std::max(reach, static_cast<int32_t>(std::max(std::llabs(dx), std::llabs(dy))));
  }
  // The mitred corners of the pen reach beyond the points.
  const int32_t flags = (FFillMode == TFillMode::fmWinding) | (FPen->Style() != TPenStyle::psClear) << 1 |
                        (FBrush->Style() == TBrushStyle::bsSolid) << 2 | static_cast<int32_t>(n) << 3;
  const TFillMode mode = FFillMode;
  return FigureFromRecord(3, {flags, rel[1].X, rel[1].Y, rel[2].X, rel[2].Y, rel[3].X, rel[3].Y}, Points[0].X,
                          Points[0].Y, reach + 4, [rel, n, mode](TCanvas* C, int32_t X, int32_t Y) {
                            std::vector<TPoint> pts;
                            for (size_t i = 0; i < n; ++i) pts.emplace_back(X + rel[i].X, Y + rel[i].Y);
                            C->SetPolyFillMode(mode);
                            C->Polygon(pts);
                          });
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  if (!Changing()) return;
  if (PolygonFromRecord(Points)) {
    Changed();
    return;
  }
  {
    TCanvasPainter cp(*this);
    if (cp.Ok() && !cp.Nop()) {
      QPainter& p = cp.P();
      Qt::FillRule rule = FFillMode == TFillMode::fmWinding ? Qt::WindingFill : Qt::OddEvenFill;
      bool rasterOutline = PixelExact() && FPen->Width() <= 1;
      SetOutlinePen(p, rasterOutline ? QPen(Qt::NoPen) : MakeQPen(*FPen));
      p.setBrush(MakeQBrush(*FBrush));
      if (rasterOutline) {
        // The fill takes the pixels whose own coordinates lie inside the polygon, as the
        // outline's pixels do; Qt tests pixel centres, so the polygon moves by half a
        // pixel.  Otherwise a pixel between the fill and a slanted edge stays empty.
        QPolygonF poly;
        for (const auto& pt : Points) poly << QPointF(pt.X + 0.5, pt.Y + 0.5);
        p.drawPolygon(poly, rule);
      } else if (const QPointF d = FigureShift(); !d.isNull()) {
        QPolygonF poly;
        for (const auto& pt : Points) poly << QPointF(pt.X, pt.Y) + d;
        p.drawPolygon(poly, rule);
      } else {
        QPolygon poly;
        for (const auto& pt : Points) poly << QPoint(pt.X, pt.Y);
        p.drawPolygon(poly, rule);
      }
    }
  }
  if (PixelExact() && FPen->Width() <= 1) StrokePath(Points, true);
  Changed();
}

// ---------------------------------------------------------------- boxes

// Figure Kind of the given Shape with its origin at (X, Y), its pixels within Reach units of
// it, set from its stamp on a finer image (see TFigureCache), recorded first when it has been
// seen at this phase before: Draw draws it on a canvas like this one.  The pen is of one unit
// or none and copies its colour, the brush is solid or clear.  False, with nothing done, when
// the painter must draw it here: seen for the first time, too large, refused by the stamp or
// near the image's edge.
bool TCanvas::FigureFromRecord(int32_t Kind, std::initializer_list<int32_t> Shape, int32_t X, int32_t Y,
                               int32_t Reach, const std::function<void(TCanvas* Canvas, int32_t X, int32_t Y)>& Draw) {
  const double r = Ratio();
  const int32_t q = TCanvasStamp::Period(r);
  if (!TFineBoxes::Of(FImage, FMapped, FClipping) || q == 0 || Reach > 32 || Shape.size() > 8 ||
      !TFineBoxes::Fits(X) || !TFineBoxes::Fits(Y))
    return false;
  TFigureKey key;
  key.Kind = Kind;
  key.PhaseX = X & (q - 1);
  key.PhaseY = Y & (q - 1);
  std::copy(Shape.begin(), Shape.end(), key.V);
  HeldState& h = *FHeld;
  if (h.FiguresRatio != r) {
    h.Figures.clear();
    h.FiguresRatio = r;
  }
  auto it = h.Figures.find(key);
  if (it == h.Figures.end()) {
    if (h.Figures.size() >= 4096) h.Figures.clear();
    h.Figures.emplace(key, TFigureRecord());
    return false;
  }
  TFigureRecord& f = it->second;
  if (!f.Recorded) {
    // Where it is drawn first on the stamp's picture: a round figure's edge may move by a
    // pixel with the place, which the records leave as they find it.
    f.Recorded = true;
    (void)f.Stamp.Record(*this, X, Y, Reach, Draw, {.OnePlace = true});
  }
  return f.Stamp.SetPixels(*this, X, Y);
}

// A rectangle of a one-unit pen (or none) that copies its colour, with a solid or clear brush,
// written straight into the rows of a finer image, as the painter draws it there: the brush
// over the box from half a unit in, the pen's band over the unit along the box's edge.  False,
// with nothing done, where the painter must draw it.
bool TCanvas::RectangleFine(const TRect& B, bool Pen) {
  const TBrushStyle bs = FBrush->Style();
  if ((bs != TBrushStyle::bsSolid && bs != TBrushStyle::bsClear) || FPen->Mode() != TPenMode::pmCopy ||
      IsStyled(FPen->Style()) || !TFineBoxes::Fits(B))
    return false;
  auto fine = TFineBoxes::Of(FImage, FMapped, FClipping);
  if (!fine) return false;
  if (Pen && (B.Width() == 1 || B.Height() == 1)) {
    // The outline of a box one unit across is a line there and back, whose mitred turns
    // reach two units (the miter limit) beyond its ends; a box of one unit has none.
    const uint32_t value = ToQColor(FPen->Color()).rgb();
    if (B.Width() > 1)
      fine->Box(B.Left - 1.5, B.Top, B.Right + 1.5, B.Bottom, value);
    else if (B.Height() > 1)
      fine->Box(B.Left, B.Top - 1.5, B.Right, B.Bottom + 1.5, value);
    return true;
  }
  if (!Pen) {
    if (bs == TBrushStyle::bsSolid)
      fine->Box(B.Left + 0.5, B.Top + 0.5, B.Right - 0.5, B.Bottom - 0.5, ToQColor(FBrush->Color()).rgb());
    return true;
  }
  const TRect inner(B.Left + 1, B.Top + 1, B.Right - 1, B.Bottom - 1);
  // The brush shows inside the pen's band.
  if (bs == TBrushStyle::bsSolid && inner.Width() > 0 && inner.Height() > 0)
    fine->Box(inner.Left, inner.Top, inner.Right, inner.Bottom, ToQColor(FBrush->Color()).rgb());
  fine->Ring(B, inner, ToQColor(FPen->Color()).rgb());
  return true;
}

void TCanvas::DrawShape(int Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                        int32_t Y4) {
  // Kind: 0 rectangle, 1 ellipse, 2 round rectangle, 3 arc, 4 chord, 5 pie.
  TRect b = Normalized(X1, Y1, X2, Y2);
  // Only a rectangle may be cut to the image: the other figures' outlines depend on the
  // whole box.
  if (!CutBox(b, Kind == 0 && PixelExact() ? FImage : nullptr, FPen->Width() + 1)) return;
  int32_t w = b.Width(), h = b.Height();
  if (!Changing()) return;
  bool pen = FPen->Style() != TPenStyle::psClear;
  bool narrow = FPen->Width() <= 1;
  if (Kind == 0 && narrow && RectangleFine(b, pen)) {
    Changed();
    return;
  }
  if (Kind == 0 && PixelExact() && narrow) {
    // Rectangles on images: interior filled with the brush, outline pixel by pixel, so
    // that every outline pixel is drawn exactly once (exclusive-or figures erase cleanly).
    bool whole = false;  // a box of at most two pixels across: the pen covers it
    {
      TCanvasPainter cp(*this);
      if (!cp.Ok() || cp.Nop()) return;
      QRect inner = pen ? QRect(b.Left + 1, b.Top + 1, w - 2, h - 2) : QRect(b.Left, b.Top, w - 1, h - 1);
      if (FBrush->Style() != TBrushStyle::bsClear && inner.width() > 0 && inner.height() > 0)
        cp.P().fillRect(inner, MakeQBrush(*FBrush));
      if (pen && (w <= 2 || h <= 2) && !IsStyled(FPen->Style())) {
        cp.P().fillRect(QRect(b.Left, b.Top, w, h), ToQColor(FPen->Color()));
        whole = true;
      }
    }
    if (pen && !whole)
      StrokePath({TPoint(b.Left, b.Top), TPoint(b.Right - 1, b.Top), TPoint(b.Right - 1, b.Bottom - 1),
                  TPoint(b.Left, b.Bottom - 1)},
                 true);
    Changed();
    return;
  }
  // Boxes far larger than the image (a figure around a point far outside) are drawn by the
  // painter, which clips, instead of rasterising every row of the box.
  const int64_t imageArea = PixelExact() ? static_cast<int64_t>(FImage->width()) * FImage->height() : 0;
  const bool boxFits = static_cast<int64_t>(w) * h <= std::max<int64_t>(4 * imageArea, int64_t{1} << 20);
  if (Kind >= 1 && PixelExact() && narrow && !IsStyled(FPen->Style()) && boxFits) {
    // Without a pen the figure is one pixel smaller, as a pen-less rectangle is.
    TRect eb = pen ? b : TRect(b.Left, b.Top, b.Right - 1, b.Bottom - 1);
    if (eb.Width() > 0 && eb.Height() > 0 && (pen || Kind != 3)) RasterRound(Kind, eb, pen, X3, Y3, X4, Y4);
    Changed();
    return;
  }
  if (Kind == 1 && narrow && FigureRecordable() && w <= 30 && h <= 30 &&
      FigureFromRecord(2, {w, h, pen, FBrush->Style() == TBrushStyle::bsSolid}, b.Left, b.Top, std::max(w, h) + 1,
                       [w, h](TCanvas* C, int32_t X, int32_t Y) { C->Ellipse(X, Y, X + w, Y + h); })) {
    Changed();
    return;
  }
  {
    TCanvasPainter cp(*this);
    if (!cp.Ok() || cp.Nop()) return;
    QPainter& p = cp.P();
    QPen qp = MakeQPen(*FPen);
    QRect r(b.Left, b.Top, w - 1, h - 1);
    if (pen && FPen->Style() == TPenStyle::psInsideFrame && FPen->Width() > 1) {
      int d = FPen->Width() / 2;
      r.adjust(d, d, -d, -d);
    }
    if (!pen) r = QRect(b.Left, b.Top, w - 1, h - 1);
    SetOutlinePen(p, qp);
    p.setBrush(Kind == 3 ? QBrush(Qt::NoBrush) : MakeQBrush(*FBrush));
    const QPointF d = FigureShift();
    const QRectF rf = QRectF(r).translated(d);
    switch (Kind) {
      case 0:
        if (d.isNull())
          p.drawRect(r);
        else
          p.drawRect(rf);
        break;
      case 1:
        if (d.isNull())
          p.drawEllipse(r);
        else
          p.drawEllipse(rf);
        break;
      case 2: p.drawRoundedRect(rf, X3 / 2.0, Y3 / 2.0, Qt::AbsoluteSize); break;
      default: {
        double cx = (b.Left + b.Right) / 2.0, cy = (b.Top + b.Bottom) / 2.0;
        double a1 = std::atan2(-(Y3 - cy), X3 - cx) * 180.0 / std::numbers::pi;
        double a2 = std::atan2(-(Y4 - cy), X4 - cx) * 180.0 / std::numbers::pi;
        double span = a2 - a1;
        while (span <= 0) span += 360.0;
        if (span > 360.0) span -= 360.0;
        int start = static_cast<int>(std::lround(a1 * 16)), sp = static_cast<int>(std::lround(span * 16));
        if (Kind == 3)
          p.drawArc(rf, start, sp);
        else if (Kind == 4)
          p.drawChord(rf, start, sp);
        else
          p.drawPie(rf, start, sp);
      }
    }
  }
  Changed();
}

// Ellipses, round rectangles, arcs, chords and pies on an image with a one-pixel pen.
// Every row of the box gets the span of the figure through the pixel centres (the middle
// row of an ellipse spans the whole box width, so the figure touches all four sides); the
// outline joins the span ends of neighbouring rows; arcs, chords and pies keep the part of
// the outline and interior their angles select and add their straight edges.  Each pixel
// is drawn once, so exclusive-or figures erase cleanly.
namespace {
void EllipseSpans(int32_t Left, int32_t Top, int32_t w, int32_t h, std::vector<int32_t>& xl, std::vector<int32_t>& xr) {
  const double cx = Left + (w - 1) / 2.0, cy = Top + (h - 1) / 2.0;
  const double ra = (w - 1) / 2.0, rb = (h - 1) / 2.0;
  xl.assign(h, 0);
  xr.assign(h, 0);
  for (int32_t i = 0; i < h; ++i) {
    // Pixel centres inside the ellipse whose half axes reach the outer pixel edges; the
    // middle row (two for an even height) spans the whole box width.
    double dy = Top + i - cy;
    double t = 1.0 - (dy / (rb + 0.5)) * (dy / (rb + 0.5));
    double hw = (ra + 0.5) * std::sqrt(std::max(0.0, t));
    int32_t l = static_cast<int32_t>(std::ceil(cx - hw - 1e-9)), r = static_cast<int32_t>(std::floor(cx + hw + 1e-9));
    if (std::fabs(dy) <= 0.5) {
      l = Left;
      r = Left + w - 1;
    }
    if (l > r) {
      l = static_cast<int32_t>(std::floor(cx));
      r = static_cast<int32_t>(std::ceil(cx));
    }
    xl[i] = l;
    xr[i] = r;
  }
}
}  // namespace

void TCanvas::RasterRound(int Kind, const TRect& b, bool Pen, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  const int32_t w = b.Width(), h = b.Height();
  std::vector<int32_t> xl, xr;
  if (Kind == 2) {
    // Round rectangle: the corners are the quarters of an X3 x Y3 ellipse.
    int32_t ew = std::clamp(X3, 0, w), eh = std::clamp(Y3, 0, h);
    xl.assign(h, b.Left);
    xr.assign(h, b.Right - 1);
    if (ew >= 2 && eh >= 2) {
      std::vector<int32_t> el, er;
      EllipseSpans(0, 0, ew, eh, el, er);
      for (int32_t i = 0; i < h; ++i) {
        int32_t k = -1;
        if (i < eh / 2)
          k = i;
        else if (i >= h - eh / 2)
          k = eh - (h - i);
        if (k < 0) continue;
        xl[i] = b.Left + el[k];
        xr[i] = b.Right - 1 - (ew - 1 - er[k]);
      }
    }
  } else {
    EllipseSpans(b.Left, b.Top, w, h, xl, xr);
  }
  // 1 = outline, 2 = interior, per pixel of the box.
  std::vector<uint8_t> grid(static_cast<size_t>(w) * h, 0);
  auto at = [&](int32_t x, int32_t y) -> uint8_t& { return grid[static_cast<size_t>(y - b.Top) * w + (x - b.Left)]; };
  for (int32_t i = 0; i < h; ++i) {
    int32_t y = b.Top + i;
    if (!Pen) {
      for (int32_t x = xl[i]; x <= xr[i]; ++x) at(x, y) = 2;
      continue;
    }
    // The outline runs inward until it meets the span end of the narrower neighbour row;
    // the first and last rows are outline throughout.
    int32_t nl = xl[i], nr = xr[i];
    for (int32_t j : {i - 1, i + 1})
      if (j >= 0 && j < h) {
        nl = std::max(nl, xl[j]);
        nr = std::min(nr, xr[j]);
      }
    int32_t leftEnd = std::max(xl[i], nl - 1), rightStart = std::min(xr[i], nr + 1);
    for (int32_t x = xl[i]; x <= xr[i]; ++x)
      at(x, y) = (i == 0 || i == h - 1 || x <= leftEnd || x >= rightStart) ? 1 : 2;
  }
  if (Kind >= 3) {
    const double cx = b.Left + (w - 1) / 2.0, cy = b.Top + (h - 1) / 2.0;
    const double ra = std::max(0.5, (w - 1) / 2.0), rb = std::max(0.5, (h - 1) / 2.0);
    const double deg = 180.0 / std::numbers::pi;
    double a1 = std::atan2(-(Y3 - cy), X3 - cx) * deg, a2 = std::atan2(-(Y4 - cy), X4 - cx) * deg;
    if (X3 == cx && Y3 == cy) a1 = 0;
    if (X4 == cx && Y4 == cy) a2 = 0;
    double span = a2 - a1;
    while (span <= 1e-9) span += 360.0;
    if (span < 360.0 - 1e-9) {
      // Where the ray at angle a (degrees) leaves the ellipse.
      auto edge = [&](double a) {
        double dx = std::cos(a / deg), dy = -std::sin(a / deg);
        double t = 1.0 / std::sqrt((dx / ra) * (dx / ra) + (dy / rb) * (dy / rb));
        return QPoint(static_cast<int>(std::lround(cx + t * dx)), static_cast<int>(std::lround(cy + t * dy)));
      };
      auto inSector = [&](int32_t x, int32_t y) {
        if (x == cx && y == cy) return true;
        double d = std::fmod(std::atan2(-(y - cy), x - cx) * deg - a1 + 720.0, 360.0);
        return d <= span + 1e-9;
      };
      QPoint p1 = edge(a1), p2 = edge(a1 + span), mid = edge(a1 + span / 2);
      auto side = [&](double x, double y) {
        return (p2.x() - p1.x()) * (y - p1.y()) - (p2.y() - p1.y()) * (x - p1.x());
      };
      double arcSide = side(mid.x(), mid.y());
      for (int32_t y = b.Top; y < b.Bottom; ++y)
        for (int32_t x = b.Left; x < b.Right; ++x) {
          uint8_t& g = at(x, y);
          if (!g) continue;
          if (g == 1) {
            if (!inSector(x, y)) g = 0;
          } else if (Kind == 3) {
            g = 0;
          } else if (Kind == 5) {
            if (!inSector(x, y)) g = 0;
          } else if (side(x, y) * arcSide <= 0) {
            g = 0;
          }
        }
      if (Pen && Kind != 3) {
        // The straight edges: two radii for a pie, the chord for a chord.
        std::vector<QPoint> on, off;
        std::vector<int> solid;
        int dash = 0;
        QPoint c(static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy)));
        auto line = [&](QPoint a, QPoint e) {
          BresenhamPixels(a.x(), a.y(), e.x(), e.y(), solid, dash, on, off);
          on.push_back(e);
        };
        if (Kind == 5) {
          line(c, p1);
          line(c, p2);
        } else {
          line(p1, p2);
        }
        for (const QPoint& q : on)
          if (q.x() >= b.Left && q.x() < b.Right && q.y() >= b.Top && q.y() < b.Bottom) at(q.x(), q.y()) = 1;
      }
    }
  }
  TCanvasPainter cp(*this);
  if (!cp.Ok() || cp.Nop()) return;
  QPainter& p = cp.P();
  std::vector<QPoint> outline;
  QBrush brush = MakeQBrush(*FBrush);
  bool fill = FBrush->Style() != TBrushStyle::bsClear && Kind != 3;
  for (int32_t y = b.Top; y < b.Bottom; ++y) {
    int32_t run = -1;
    for (int32_t x = b.Left; x <= b.Right; ++x) {
      uint8_t g = x < b.Right ? at(x, y) : 0;
      if (g == 1) outline.emplace_back(x, y);
      if (g == 2 && run < 0) run = x;
      if (g != 2 && run >= 0) {
        if (fill) p.fillRect(QRect(run, y, x - run, 1), brush);
        run = -1;
      }
    }
  }
  if (!outline.empty() && !PutPixels(outline, FPen->Color(), FPen->Mode())) {
    p.setPen(QPen(ToQColor(FPen->Color()), 1, Qt::SolidLine, Qt::SquareCap));
    p.drawPoints(outline.data(), static_cast<int>(outline.size()));
  }
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { DrawShape(0, X1, Y1, X2, Y2, 0, 0, 0, 0); }
void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { DrawShape(1, X1, Y1, X2, Y2, 0, 0, 0, 0); }
void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
  DrawShape(2, X1, Y1, X2, Y2, X3, Y3, 0, 0);
}
void TCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  DrawShape(3, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}
void TCanvas::Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  DrawShape(4, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}
void TCanvas::Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  DrawShape(5, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TCanvas::FillRect(const TRect& R) {
  TRect b = Normalized(R.Left, R.Top, R.Right, R.Bottom);
  if (!CutBox(b, PixelExact() ? FImage : nullptr, 1) || FBrush->Style() == TBrushStyle::bsClear) return;
  if (!Changing()) return;
  if (auto fine = TFineBoxes::Of(FImage, FMapped, FClipping);
      fine && FBrush->Style() == TBrushStyle::bsSolid && TFineBoxes::Fits(b)) {
    fine->Box(b.Left, b.Top, b.Right, b.Bottom, ToQColor(FBrush->Color()).rgb());
  } else {
    TCanvasPainter cp(*this, false);
    if (cp.Ok()) cp.P().fillRect(ToQRect(b), MakeQBrush(*FBrush));
  }
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  TRect b = Normalized(R.Left, R.Top, R.Right, R.Bottom);
  if (!CutBox(b, PixelExact() ? FImage : nullptr, 1)) return;
  if (!Changing()) return;
  const TBrushStyle bs = FBrush->Style();
  if (auto fine = TFineBoxes::Of(FImage, FMapped, FClipping);
      fine && (bs == TBrushStyle::bsSolid || bs == TBrushStyle::bsClear) && TFineBoxes::Fits(b)) {
    // The frame is the box less its inside one unit in, when there is one.
    const TRect inner = b.Width() > 2 && b.Height() > 2 ? TRect(b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1) : TRect();
    fine->Ring(b, inner, ToQColor(FBrush->Color()).rgb());
  } else {
    TCanvasPainter cp(*this, false);
    if (cp.Ok()) {
      QBrush br(ToQColor(FBrush->Color()), FBrush->Style() == TBrushStyle::bsClear ? Qt::SolidPattern
                                                                                    : QtBrushStyle(FBrush->Style()));
      QRegion frame(ToQRect(b));
      if (b.Width() > 2 && b.Height() > 2) frame -= QRegion(QRect(b.Left + 1, b.Top + 1, b.Width() - 2, b.Height() - 2));
      for (const QRect& r : frame) cp.P().fillRect(r, br);
    }
  }
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  // A dotted frame that inverts every other pixel: drawing it again removes it.
  TRect b = Normalized(R.Left, R.Top, R.Right, R.Bottom);
  if (b.Width() <= 0 || b.Height() <= 0 || !IsRaster()) return;
  if (!Changing()) return;
  {
    TCanvasPainter cp(*this, false);
    if (!cp.Ok()) return;
    std::vector<QPoint> on, off;
    std::vector<int> pat{1, 1};
    int dash = 0;
    std::vector<TPoint> pts{TPoint(b.Left, b.Top), TPoint(b.Right - 1, b.Top), TPoint(b.Right - 1, b.Bottom - 1),
                            TPoint(b.Left, b.Bottom - 1)};
    for (size_t i = 0; i < 4; ++i) BresenhamPixels(pts[i].X, pts[i].Y, pts[(i + 1) % 4].X, pts[(i + 1) % 4].Y, pat, dash, on, off);
    if (!on.empty() && !PutPixels(on, clBlack, TPenMode::pmNot)) {
      cp.P().setCompositionMode(QPainter::RasterOp_NotDestination);
      cp.P().setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap));
      if (const QPointF d = FigureShift(); !d.isNull()) {
        std::vector<QPointF> shifted(on.begin(), on.end());
        for (QPointF& q : shifted) q += d;
        cp.P().drawPoints(shifted.data(), static_cast<int>(shifted.size()));
      } else {
        cp.P().drawPoints(on.data(), static_cast<int>(on.size()));
      }
    }
  }
  Changed();
}

// ---------------------------------------------------------------- pixels and flood fill

// The image pixel at the middle of unit (X, Y): the pixel itself on a plain image.
static QPoint PixelOfUnit(const QImage& Img, int32_t X, int32_t Y) {
  const double r = Img.devicePixelRatio();
  if (r == 1.0) return QPoint(X, Y);
  return QPoint(static_cast<int>(std::floor((X + 0.5) * r)), static_cast<int>(std::floor((Y + 0.5) * r)));
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) const {
  if (FHeld->Depth > 0) ReleasePainter();
  if (!FImage || X < 0 || Y < 0 || X >= DeviceWidth() || Y >= DeviceHeight()) return -1;
  const QPoint q = PixelOfUnit(*FImage, X, Y);
  if (!FImage->valid(q)) return -1;
  return FromQRgb(FImage->pixel(q));
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Color) {
  if (!FImage) {
    if (!FPainter) return;
    if (!Changing()) return;
    {
      TCanvasPainter cp(*this, false);
      cp.P().setPen(QPen(ToQColor(Color), 1, Qt::SolidLine, Qt::SquareCap));
      cp.P().drawPoint(X, Y);
    }
    Changed();
    return;
  }
  if (FHeld->Depth > 0) ReleasePainter();
  if (X < 0 || Y < 0 || X >= DeviceWidth() || Y >= DeviceHeight()) return;
  if (FClipping && !FClip->Region.contains(QPoint(X, Y))) return;
  if (!Changing()) return;
  const uint32_t c = static_cast<uint32_t>(ColorToRGB(Color));
  const QRgb v =
      qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
  const double r = FImage->devicePixelRatio();
  if (r == 1.0) {
    FImage->setPixel(X, Y, v);
  } else {
    // Every image pixel of the unit.
    const int x0 = static_cast<int>(std::floor(X * r)),
              x1 = std::min(FImage->width(), static_cast<int>(std::floor((X + 1) * r)));
    const int y0 = static_cast<int>(std::floor(Y * r)),
              y1 = std::min(FImage->height(), static_cast<int>(std::floor((Y + 1) * r)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) FImage->setPixel(x, y, v);
  }
  Changed();
}

void TCanvas::FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle FillStyle) {
  if (!FImage || X < 0 || Y < 0 || X >= DeviceWidth() || Y >= DeviceHeight() || FBrush->Style() == TBrushStyle::bsClear)
    return;
  // On an image of several pixels per unit the fill runs over the image's pixels from the
  // middle of the unit.
  const double ratio = FImage->devicePixelRatio();
  {
    const QPoint q = PixelOfUnit(*FImage, X, Y);
    X = q.x();
    Y = q.y();
  }
  if (!FImage->valid(X, Y)) return;
  const int w = FImage->width(), h = FImage->height();
  QImage work = FImage->convertToFormat(QImage::Format_RGB32);
  work.setDevicePixelRatio(1.0);
  const QRgb ref = ToQColor(Color).rgb() & 0xFFFFFFu;
  auto px = [&](int x, int y) { return reinterpret_cast<const QRgb*>(work.constScanLine(y))[x] & 0xFFFFFFu; };
  auto fillable = [&](int x, int y) {
    bool same = px(x, y) == ref;
    return FillStyle == TFillStyle::fsSurface ? same : !same;
  };
  if (!fillable(X, Y)) return;
  if (!Changing()) return;
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
  int minX = X, maxX = X, minY = Y, maxY = Y;
  // Scan-line fill with an explicit stack of seeds.
  std::vector<QPoint> stack{QPoint(X, Y)};
  while (!stack.empty()) {
    QPoint s = stack.back();
    stack.pop_back();
    int y = s.y();
    int x = s.x();
    if (mask[static_cast<size_t>(y) * w + x] || !fillable(x, y)) continue;
    int l = x, r = x;
    while (l > 0 && !mask[static_cast<size_t>(y) * w + l - 1] && fillable(l - 1, y)) --l;
    while (r < w - 1 && !mask[static_cast<size_t>(y) * w + r + 1] && fillable(r + 1, y)) ++r;
    for (int i = l; i <= r; ++i) mask[static_cast<size_t>(y) * w + i] = 1;
    minX = std::min(minX, l);
    maxX = std::max(maxX, r);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool inRun = false;
      for (int i = l; i <= r; ++i) {
        bool f = !mask[static_cast<size_t>(ny) * w + i] && fillable(i, ny);
        if (f && !inRun) stack.emplace_back(i, ny);
        inRun = f;
      }
    }
  }
  // The brush painted over the bounding box, kept where the mask is set.
  QRect box(minX, minY, maxX - minX + 1, maxY - minY + 1);
  QImage overlay(box.size(), QImage::Format_ARGB32_Premultiplied);
  overlay.fill(Qt::transparent);
  {
    QPainter op(&overlay);
    op.setBrushOrigin(-box.left(), -box.top());
    op.fillRect(QRect(QPoint(0, 0), box.size()), MakeQBrush(*FBrush));
  }
  for (int y = 0; y < box.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
    const uint8_t* m = &mask[static_cast<size_t>(y + box.top()) * w + box.left()];
    for (int x = 0; x < box.width(); ++x)
      if (!m[x]) line[x] = 0;
  }
  {
    TCanvasPainter cp(*this, false, ratio != 1.0);
    if (cp.Ok()) {
      if (ratio != 1.0) cp.P().setWorldTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio));
      cp.P().drawImage(box.topLeft(), overlay);
    }
  }
  Changed();
}

// ---------------------------------------------------------------- text

QFont TCanvas::QtFont() const { return ResolvedFont(); }

// The QFont and metrics of the current TFont on this device, made again only when the font
// or the device's resolution changed.
const QFont& TCanvas::ResolvedFont() const {
  HeldState& h = *FHeld;
  QPaintDevice* d = Device();
  HeldState::FontKey k;
  k.Name = FFont->Name();
  k.Height = FFont->Height();
  k.Ppi = FFont->PixelsPerInch();
  k.Style = FFont->Style();
  k.Pitch = FFont->Pitch();
  k.Quality = FFont->Quality();
  k.Device = d;
  if (d) {
    k.DpiX = d->logicalDpiX();
    k.DpiY = d->logicalDpiY();
  }
  if (!h.FontValid || !(k == h.Key)) {
    h.Font = ToQFont(*FFont, d);
    h.Metrics.reset();
    h.Metrics.emplace(d ? QFontMetrics(h.Font, d) : QFontMetrics(h.Font));
    h.Key = std::move(k);
    h.FontValid = true;
    ++h.FontSerial;
    std::fill(std::begin(h.AsciiAdvance), std::end(h.AsciiAdvance), -1);
  }
  return h.Font;
}

const QFontMetrics& TCanvas::ResolvedMetrics() const {
  ResolvedFont();
  return *FHeld->Metrics;
}

// The advance of a text: glyphs advance by whole pixels, one per character, so a text of
// printable ASCII characters is as wide as the sum of its characters (measured once per
// font); other texts are laid out.
static int32_t TextAdvance(const QFontMetrics& fm, int32_t* Ascii, const std::string& Text, const QString* Q) {
  int32_t sum = 0;
  for (unsigned char ch : Text) {
    if (ch < 0x20 || ch >= 0x7F) return fm.horizontalAdvance(Q ? *Q : ToQString(Text));
    if (Ascii[ch] < 0) Ascii[ch] = fm.horizontalAdvance(QChar(ch));
    sum += Ascii[ch];
  }
  return sum;
}

TSize TCanvas::TextExtent(const std::string& Text) const {
  const QFontMetrics& fm = ResolvedMetrics();
  TSize s;
  s.cx = TextAdvance(fm, FHeld->AsciiAdvance, Text, nullptr);
  s.cy = fm.height();
  return s;
}
int32_t TCanvas::TextWidth(const std::string& Text) const { return TextExtent(Text).cx; }
int32_t TCanvas::TextHeight(const std::string&) const { return ResolvedMetrics().height(); }

void TCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  if (!Changing()) return;
  QString s = ToQString(Text);
  int32_t advance = 0;
  {
    // Turned text turns its cell about the anchor; level text is drawn in place (the same
    // pixels as a translation to the anchor).
    const bool turned = FFont->Orientation() != 0;
    TCanvasPainter cp(*this, false, turned);
    if (cp.Ok()) {
      QPainter& p = cp.P();
      cp.SetFont();
      const QFontMetrics& fm = ResolvedMetrics();
      advance = TextAdvance(fm, FHeld->AsciiAdvance, Text, &s);
      int32_t x = X, y = Y;
      if (turned) {
        p.translate(X, Y);
        p.rotate(-FFont->Orientation() / 10.0);
        x = y = 0;
      }
      if (FBrush->Style() == TBrushStyle::bsSolid) p.fillRect(QRect(x, y, advance, fm.height()), ToQColor(FBrush->Color()));
      p.setBackgroundMode(Qt::TransparentMode);
      p.setPen(ToQColor(FFont->Color()));
      p.drawText(x, y + fm.ascent(), s);
    }
  }
  FPenPos = TPoint(X + advance, Y);
  Changed();
}

void TCanvas::TextRect(const TRect& R, int32_t X, int32_t Y, const std::string& Text) {
  if (!Changing()) return;
  {
    TCanvasPainter cp(*this, false, true);
    if (cp.Ok()) {
      QPainter& p = cp.P();
      QRect box = ToQRect(Normalized(R.Left, R.Top, R.Right, R.Bottom));
      p.setClipRect(box, Qt::IntersectClip);
      if (FBrush->Style() == TBrushStyle::bsSolid) p.fillRect(box, ToQColor(FBrush->Color()));
      cp.SetFont();
      const QFontMetrics& fm = ResolvedMetrics();
      p.setBackgroundMode(Qt::TransparentMode);
      p.setPen(ToQColor(FFont->Color()));
      p.drawText(X, Y + fm.ascent(), ToQString(Text));
    }
  }
  Changed();
}

void TCanvas::TextRect(TRect& R, std::string& Text, TTextFormat Format) {
  const QFont f = ResolvedFont();
  const QFontMetrics fm = ResolvedMetrics();
  int flags = 0;
  if (Format.Contains(TTextFormats::tfRight))
    flags |= Qt::AlignRight;
  else if (Format.Contains(TTextFormats::tfCenter))
    flags |= Qt::AlignHCenter;
  else
    flags |= Qt::AlignLeft;
  if (Format.Contains(TTextFormats::tfSingleLine)) {
    flags |= Qt::TextSingleLine;
    if (Format.Contains(TTextFormats::tfBottom))
      flags |= Qt::AlignBottom;
    else if (Format.Contains(TTextFormats::tfVerticalCenter))
      flags |= Qt::AlignVCenter;
    else
      flags |= Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
  }
  if (Format.Contains(TTextFormats::tfWordBreak)) flags |= Qt::TextWordWrap;
  if (Format.Contains(TTextFormats::tfExpandTabs)) flags |= Qt::TextExpandTabs;
  QRect box = ToQRect(Normalized(R.Left, R.Top, R.Right, R.Bottom));
  QString s = ToQString(Text);
  if (Format.Contains(TTextFormats::tfEndEllipsis) && Format.Contains(TTextFormats::tfSingleLine))
    s = fm.elidedText(s, Qt::ElideRight, box.width());
  if (Format.Contains(TTextFormats::tfCalcRect)) {
    QRect need = fm.boundingRect(QRect(box.left(), box.top(), Format.Contains(TTextFormats::tfWordBreak) ? box.width() : 0x3FFFFFF, 0x3FFFFFF),
                                 flags & ~(Qt::AlignRight | Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter), s);
    R.Right = R.Left + need.width();
    R.Bottom = R.Top + need.height();
    return;
  }
  if (!Changing()) return;
  {
    TCanvasPainter cp(*this, false, true);
    if (cp.Ok()) {
      QPainter& p = cp.P();
      if (!Format.Contains(TTextFormats::tfNoClip)) p.setClipRect(box, Qt::IntersectClip);
      p.setFont(f);
      p.setBackgroundMode(Qt::TransparentMode);
      p.setPen(ToQColor(FFont->Color()));
      p.drawText(box, flags, s);
    }
  }
  Changed();
}

// ---------------------------------------------------------------- pictures

void TCanvas::Draw(int32_t X, int32_t Y, const TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Graphic->Draw(this, TRect(X, Y, X + Graphic->Width(), Y + Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& R, const TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Graphic->Draw(this, R);
}

// Whether the pixels of Source can be copied into Dest row by row as the painter draws
// them 1:1: the same format row by row, 15 bits into 32 bits pixel by pixel (each channel
// widened as the painter widens it), 24 or 32 bits into 15 (each channel cut to its top
// five bits, as the painter cuts it).
static bool RowsCopyable(const QImage& Source, const QImage& Dest) {
  const QImage::Format sf = Source.format(), df = Dest.format();
  const bool same = sf == df && (sf == QImage::Format_RGB32 || sf == QImage::Format_RGB555 ||
                                 sf == QImage::Format_RGB16 || sf == QImage::Format_BGR888 ||
                                 sf == QImage::Format_RGB888);
  return same || (sf == QImage::Format_RGB555 && df == QImage::Format_RGB32) ||
         ((sf == QImage::Format_RGB32 || sf == QImage::Format_BGR888) && df == QImage::Format_RGB555);
}

// Widens N pixels of 15 bits into 32 (alpha 255), each channel c as (c << 3) | (c >> 2), as
// the painter widens them.  In blocks of 16, which the compiler turns into vector code.
static void Widen15Row(const uint16_t* __restrict Src, uint32_t* __restrict Dst, int N) {
  const auto widen = [](uint32_t v) {
    const uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
  };
  int x = 0;
  for (; x + 16 <= N; x += 16)
    for (int k = 0; k < 16; ++k) Dst[x + k] = widen(Src[x + k]);
  for (; x < N; ++x) Dst[x] = widen(Src[x]);
}

// Copies the pixels Area of Source to Dest with their top left pixel at At; both lie inside
// their images and RowsCopyable holds.
static void CopyPixelRows(const QImage& Source, const QRect& Area, QImage& Dest, QPoint At) {
  const bool same = Source.format() == Dest.format();
  const int bpp = Source.depth() / 8;
  for (int y = 0; y < Area.height(); ++y) {
    const uchar* src = Source.constScanLine(Area.top() + y) + static_cast<std::ptrdiff_t>(Area.left()) * bpp;
    uchar* dst = Dest.scanLine(At.y() + y);
    if (same) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(At.x()) * bpp, src, static_cast<std::size_t>(Area.width()) * bpp);
      continue;
    }
    if (Dest.format() == QImage::Format_RGB555) {
      // Bytes blue, green, red of either source format.
      auto* d16 = reinterpret_cast<uint16_t*>(dst) + At.x();
      for (int x = 0; x < Area.width(); ++x) {
        const uchar* px = src + x * bpp;
        d16[x] = static_cast<uint16_t>(((px[2] >> 3) << 10) | ((px[1] >> 3) << 5) | (px[0] >> 3));
      }
      continue;
    }
    Widen15Row(reinterpret_cast<const uint16_t*>(src), reinterpret_cast<uint32_t*>(dst) + At.x(), Area.width());
  }
}

// Which source column and row each pixel of an enlargement shows: the painter's choice
// when it enlarges a picture without smoothing.
struct TEnlargement {
  std::vector<int> Columns, Rows;
};

// The painter's scaling of whole rows (pictures of 32 bits): from half a step, in steps of
// StepX and StepY pixels in 16.16 fixed point, over W x H pixels.
static TEnlargement ScaledRows(int W, int H, int64_t StepX, int64_t StepY) {
  TEnlargement e;
  e.Columns.resize(static_cast<size_t>(W));
  e.Rows.resize(static_cast<size_t>(H));
  for (int i = 0; i < W; ++i) e.Columns[static_cast<size_t>(i)] = static_cast<int>((StepX / 2 + i * StepX) >> 16);
  for (int j = 0; j < H; ++j) e.Rows[static_cast<size_t>(j)] = static_cast<int>((StepY / 2 + j * StepY) >> 16);
  return e;
}

// The painter's step through a picture of From pixels drawn over To pixels.
static int64_t EnlargeStep(double From, double To) { return static_cast<int64_t>(0x10000 / (To / From)); }

// The painter's general fetch (pictures of 24 bits) when it enlarges a picture of SW x SH
// pixels over the W x H device pixels from Origin on, ToDevice mapping the picture's pixels
// to the device's: it maps the middle of a device pixel back through the inverse of
// ToDevice nudged by 1/65536 of a pixel, anew for every run of up to 2048 pixels of a row,
// and steps along the run in 16.16 fixed point.
static TEnlargement FetchedRows(const QTransform& ToDevice, QPoint Origin, int W, int H, int SW, int SH) {
  QTransform nudge;
  nudge.translate(1.0 / 65536, 1.0 / 65536);
  const QTransform inv = (nudge * ToDevice).inverted();
  constexpr double kFixed = 65536.0;
  constexpr int kRun = 2048;
  TEnlargement e;
  e.Columns.resize(static_cast<size_t>(W));
  e.Rows.resize(static_cast<size_t>(H));
  const int step = static_cast<int>(inv.m11() * kFixed);
  int fx = 0;
  for (int i = 0; i < W; ++i, fx += step) {
    if (i % kRun == 0) fx = static_cast<int>((inv.m11() * (Origin.x() + i + 0.5) + inv.dx()) * kFixed);
    e.Columns[static_cast<size_t>(i)] = std::clamp(fx >> 16, 0, SW - 1);
  }
  for (int j = 0; j < H; ++j) {
    const int fy = static_cast<int>((inv.m22() * (Origin.y() + j + 0.5) + inv.dy()) * kFixed);
    e.Rows[static_cast<size_t>(j)] = std::clamp(fy >> 16, 0, SH - 1);
  }
  return e;
}

// Source (32 or 24 bits) enlarged as E says into Dest with its top left pixel at At, inside
// Dest, of the same format or of 15 bits (each pixel as CopyPixelRows writes it).
static void EnlargeRows(const QImage& Source, const TEnlargement& E, QImage& Dest, QPoint At) {
  const int W = static_cast<int>(E.Columns.size()), sbpp = Source.depth() / 8, dbpp = Dest.depth() / 8;
  const bool same = Source.format() == Dest.format();
  // The runs of pixels that show source columns side by side: a picture enlarged by a few
  // pixels (drawn at a fractional ratio) is copied run by run.
  std::vector<std::pair<int, int>> runs;  // first pixel, its source column
  if (same)
    for (int i = 0; i < W && runs.size() <= static_cast<size_t>(W / 64); ++i)
      if (i == 0 || E.Columns[static_cast<size_t>(i)] != E.Columns[static_cast<size_t>(i) - 1] + 1)
        runs.emplace_back(i, E.Columns[static_cast<size_t>(i)]);
  const bool byRuns = same && runs.size() <= static_cast<size_t>(W / 64);
  if (byRuns) runs.emplace_back(W, 0);
  int last = -1;
  for (int j = 0; j < static_cast<int>(E.Rows.size()); ++j) {
    const int sy = E.Rows[static_cast<size_t>(j)];
    uchar* dst = Dest.scanLine(At.y() + j) + static_cast<std::ptrdiff_t>(At.x()) * dbpp;
    if (sy == last) {
      std::memcpy(dst, Dest.constScanLine(At.y() + j - 1) + static_cast<std::ptrdiff_t>(At.x()) * dbpp,
                  static_cast<size_t>(W) * dbpp);
      continue;
    }
    last = sy;
    const uchar* src = Source.constScanLine(sy);
    if (byRuns) {
      for (size_t k = 0; k + 1 < runs.size(); ++k)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(runs[k].first) * dbpp,
                    src + static_cast<std::ptrdiff_t>(runs[k].second) * sbpp,
                    static_cast<size_t>(runs[k + 1].first - runs[k].first) * dbpp);
    } else if (same && sbpp == 4) {
      const auto* s32 = reinterpret_cast<const uint32_t*>(src);
      auto* d32 = reinterpret_cast<uint32_t*>(dst);
      for (int i = 0; i < W; ++i) d32[i] = s32[E.Columns[static_cast<size_t>(i)]];
    } else if (same) {
      for (int i = 0; i < W; ++i) std::memcpy(dst + i * dbpp, src + E.Columns[static_cast<size_t>(i)] * sbpp, sbpp);
    } else {
      auto* d16 = reinterpret_cast<uint16_t*>(dst);
      for (int i = 0; i < W; ++i) {
        const uchar* px = src + E.Columns[static_cast<size_t>(i)] * sbpp;
        d16[i] = static_cast<uint16_t>(((px[2] >> 3) << 10) | ((px[1] >> 3) << 5) | (px[0] >> 3));
      }
    }
  }
}

// The pixels of a unit coordinate on an image of Ratio pixels per unit, when it falls on a
// pixel's edge.
static std::optional<int64_t> WholePixels(int32_t Units, double Ratio) {
  const double v = Units * Ratio;
  if (v != std::floor(v) || std::fabs(v) > 1e9) return std::nullopt;
  return static_cast<int64_t>(v);
}

// Where a 1:1 copy of SourceRect of Source to Dest can go straight through the rows: the
// pixels of the source and the top left pixel they go to.  Both pictures hold the same
// number of pixels per unit, the rectangles fall on pixel edges and lie inside the images.
struct TDirectCopy {
  QRect From;
  QPoint To;
};
static std::optional<TDirectCopy> DirectCopyFits(const TCanvas& C, const TRect& Dest, const QImage& Source,
                                                 const TRect& SourceRect) {
  const QImage* di = C.Image();
  if (!FastDrawing() || !di || C.Mapped() || C.Clipping() || C.CopyMode() != cmSrcCopy || di->isNull())
    return std::nullopt;
  const double r = di->devicePixelRatio();
  if (Source.devicePixelRatio() != r || !RowsCopyable(Source, *di)) return std::nullopt;
  const int64_t w = int64_t{Dest.Right} - Dest.Left, h = int64_t{Dest.Bottom} - Dest.Top;
  if (w <= 0 || h <= 0 || int64_t{SourceRect.Right} - SourceRect.Left != w ||
      int64_t{SourceRect.Bottom} - SourceRect.Top != h)
    return std::nullopt;
  const auto sl = WholePixels(SourceRect.Left, r), st = WholePixels(SourceRect.Top, r),
             sr = WholePixels(SourceRect.Right, r), sb = WholePixels(SourceRect.Bottom, r),
             dl = WholePixels(Dest.Left, r), dt = WholePixels(Dest.Top, r);
  if (!sl || !st || !sr || !sb || !dl || !dt) return std::nullopt;
  const QRect from(static_cast<int>(*sl), static_cast<int>(*st), static_cast<int>(*sr - *sl),
                   static_cast<int>(*sb - *st));
  const QRect to(static_cast<int>(*dl), static_cast<int>(*dt), from.width(), from.height());
  if (!Source.rect().contains(from) || !di->rect().contains(to)) return std::nullopt;
  return TDirectCopy{from, to.topLeft()};
}

// A 1:1 copy between images straight through the rows.  False when the copy needs the
// painter: then nothing was told or done.
static bool CopyRowsDirect(TCanvas& C, const TRect& Dest, const TCanvas* Source, const TRect& SourceRect) {
  if (Source == &C || !DirectCopyFits(C, Dest, *Source->Image(), SourceRect)) return false;
  // A shared copy of the source's pixels: they stay whatever a handler of the notice does
  // to the source (frees it, paints on it).
  const QImage si = *Source->Image();
  if (!RaiseEvent(&C, C.OnChanging, &C)) return true;  // the canvas was freed: nothing more is done
  // The handler may have resized or replaced the picture under the canvas, or changed its
  // settings: the painter copies what still fits.
  const auto fit = DirectCopyFits(C, Dest, si, SourceRect);
  if (!fit) {
    C.DrawImage(Dest, si, SourceRect, false, clNone, false);
    return true;
  }
  C.ReleasePainter();
  CopyPixelRows(si, fit->From, *C.Image(), fit->To);
  (void)RaiseEvent(&C, C.OnChange, &C);
  return true;
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas* Source, const TRect& SourceRect) {
  if (!Source) return;
  if (!Source->FImage) throw EInvalidGraphicOperation("CopyRect needs a canvas on an image as its source");
  if (CopyRowsDirect(*this, Dest, Source, SourceRect)) return;
  TRect s = Normalized(SourceRect.Left, SourceRect.Top, SourceRect.Right, SourceRect.Bottom);
  DrawImage(Dest, *Source->FImage, s);
}

bool TCanvas::WriteRows32(const TRect& R, const std::function<void(int32_t Y, uint32_t* Row)>& Fill) {
  const auto fits = [&] {
    return FImage && !FMapped && !FClipping && FImage->format() == QImage::Format_RGB32 && Ratio() == 1.0 &&
           R.Right > R.Left && R.Bottom > R.Top && FImage->rect().contains(ToQRect(R));
  };
  if (!fits()) return false;
  if (!Changing()) return true;  // freed: nothing is written
  // A handler of the notice may have resized or replaced the picture: then nothing is written.
  if (!fits()) return false;
  ReleasePainter();
  for (int32_t y = R.Top; y < R.Bottom; ++y) Fill(y, reinterpret_cast<uint32_t*>(FImage->scanLine(y)) + R.Left);
  Changed();
  return true;
}

bool TCanvas::WriteImage(const std::function<void(QImage& Image)>& Write) {
  if (!FImage || FImage->isNull()) return false;
  // A handler of the notice may have freed the canvas, or taken its image away.
  if (!Changing() || !FImage || FImage->isNull()) return false;
  ReleasePainter();
  Write(*FImage);
  Changed();
  return true;
}

void TCanvas::DrawMasked(int32_t X, int32_t Y, const TBitmap& Picture, const TBitmap& Mask) {
  const int32_t W = Picture.Width(), H = Picture.Height();
  if (W <= 0 || H <= 0) return;
  const TCanvas* c = Picture.Canvas();
  const TCanvas* m = Mask.Canvas();
  // The cover of a pixel of the picture (red, green, blue) under a mask pixel of green G.
  const auto covered = [](int R, int G, int B, int MaskG) -> QRgb {
    const int cover = 255 - MaskG;
    return cover == 0 ? 0 : qRgba(std::min(R, cover), std::min(G, cover), std::min(B, cover), cover);
  };
  const QImage& pi = Picture.Image();
  const QImage& mi = Mask.Image();
  if (pi.size() == mi.size() && pi.devicePixelRatio() == mi.devicePixelRatio()) {
    c->ReleasePainter();
    m->ReleasePainter();
    // Pixel by pixel: the pictures of a high-resolution screen keep every pixel.
    QImage over(pi.size(), QImage::Format_ARGB32_Premultiplied);
    over.setDevicePixelRatio(pi.devicePixelRatio());
    for (int y = 0; y < pi.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(over.scanLine(y));
      for (int x = 0; x < pi.width(); ++x) {
        const QRgb p = pi.pixel(x, y);
        row[x] = covered(qRed(p), qGreen(p), qBlue(p), qGreen(mi.pixel(x, y)));
      }
    }
    DrawImage(Rect(X, Y, X + W, Y + H), over, Rect(0, 0, W, H));
    return;
  }
  QImage over(W, H, QImage::Format_ARGB32_Premultiplied);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = reinterpret_cast<QRgb*>(over.scanLine(y));
    for (int32_t x = 0; x < W; ++x) {
      const auto col = static_cast<uint32_t>(ColorToRGB(c->Pixels(x, y)));
      const auto part = [&](int shift) { return static_cast<int>(col >> shift & 0xFF); };
      row[x] = covered(part(0), part(8), part(16), ColorToRGB(m->Pixels(x, y)) >> 8 & 0xFF);
    }
  }
  DrawImage(Rect(X, Y, X + W, Y + H), over, Rect(0, 0, W, H));
}

void TCanvas::DrawImage(const TRect& Dest, const QImage& Img, const TRect& SourceRect, bool Transparent,
                        TColor TransparentColor, bool Notify) {
  TRect d = Dest;
  int dw = std::abs(d.Width()), dh = std::abs(d.Height());
  if (dw == 0 || dh == 0 || Img.isNull()) return;
  // A shared copy of the pixels: they stay whatever a handler of the notice does to the
  // picture they belong to (frees it, paints on it).
  QImage held = Img;
  if (Notify && !Changing()) return;
  // SourceRect counts in the picture's units: an image of a high-resolution screen holds
  // several pixels per unit.
  const double sratio = held.devicePixelRatio();
  QRect sr = ToQRect(SourceRect);
  if (sratio != 1.0)
    sr =
        QRect(QPoint(static_cast<int>(std::floor(sr.left() * sratio)), static_cast<int>(std::floor(sr.top() * sratio))),
              QPoint(static_cast<int>(std::floor((sr.right() + 1) * sratio)) - 1,
                     static_cast<int>(std::floor((sr.bottom() + 1) * sratio)) - 1));
  const bool fast = FastDrawing();
  const bool flipH = d.Width() < 0, flipV = d.Height() < 0;
  QImage src;
  // A part of another picture that only the rows below read is read where it lies (the
  // picture stays held meanwhile).  Qt's own routines are never given such a part: they
  // take an image over foreign bytes for one with rows of its own width.
  bool inPlace = false;
  if (sr == held.rect()) {
    src = held;
  } else if (fast && !flipH && !flipV && !Transparent && IsRaster() && FCopyMode == cmSrcCopy && !FMapped &&
             !FClipping && held.depth() >= 16 && held.rect().contains(sr) && FImage &&
             held.constBits() != FImage->constBits()) {
    src = QImage(held.constBits() + sr.top() * held.bytesPerLine() + sr.left() * (held.depth() / 8), sr.width(),
                 sr.height(), held.bytesPerLine(), held.format());
    src.setDevicePixelRatio(sratio);
    inPlace = true;
  } else {
    src = held.copy(sr);
    held = QImage();  // a copy onto its own canvas then paints without copying the whole picture
  }
  // The part as a picture for Qt's own routines: of its own, and of 24 bits where it has 15
  // or 16.  The painter scaling a picture of 16 bits onto one of 16 reads a pixel beyond
  // its rows and puts whatever lies there into the target; 24 bits hold every colour of
  // either exactly, and Qt scales and draws them as it does a picture of 15 bits, pixel for
  // pixel and never beyond its edges (of 32 bits it would scale them by another routine
  // that picks a neighbouring row or column here and there, and reads beyond too).
  const auto ownPart = [&] {
    if (inPlace) {
      src = held.copy(sr);
      held = QImage();
      inPlace = false;
    }
    if (src.format() == QImage::Format_RGB16 || src.format() == QImage::Format_RGB555)
      src = src.convertToFormat(QImage::Format_BGR888);
  };
  if (src.isNull()) return;
  if (flipH || flipV) src = src.mirrored(flipH, flipV);
  TRect nd = Normalized(d.Left, d.Top, d.Right, d.Bottom);
  if (Transparent) {
    src = src.convertToFormat(QImage::Format_ARGB32);
    QRgb key = ToQColor(TransparentColor).rgb() & 0xFFFFFFu;
    for (int y = 0; y < src.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(src.scanLine(y));
      for (int x = 0; x < src.width(); ++x)
        if ((line[x] & 0xFFFFFFu) == key) line[x] = 0;
    }
  }
  QRect target(nd.Left, nd.Top, dw, dh);
  if (!IsRaster()) {
    // Vector devices scale the picture themselves (a printer at its full resolution).
    {
      TCanvasPainter cp(*this, false, true);
      if (!cp.Ok()) return;
      cp.P().setRenderHint(QPainter::SmoothPixmapTransform, FStretchMode == TStretchMode::smHalftone);
      cp.P().drawImage(target, src);
    }
    Changed();
    return;
  }
  // Where a picture of W x H pixels as fine as the canvas goes 1:1 into the image, as the
  // painter would copy it: its top left pixel, when the unit falls on a pixel's edge.
  const auto directAt = [&](int W, int H, double PictureRatio, const QImage& Like) -> std::optional<QPoint> {
    if (!fast || Transparent || FCopyMode != cmSrcCopy || FMapped || FClipping || PictureRatio != Ratio() ||
        !RowsCopyable(Like, *FImage))
      return std::nullopt;
    const auto x = WholePixels(nd.Left, Ratio()), y = WholePixels(nd.Top, Ratio());
    if (!x || !y || !FImage->rect().contains(QRect(static_cast<int>(*x), static_cast<int>(*y), W, H)))
      return std::nullopt;
    return QPoint(static_cast<int>(*x), static_cast<int>(*y));
  };
  if (src.width() != static_cast<int>(std::lround(dw * sratio)) ||
      src.height() != static_cast<int>(std::lround(dh * sratio))) {
    // A stretched plain picture is made at the canvas's resolution, so that on a
    // high-resolution screen it comes out at the screen's pixels; a finer picture at its
    // own.  Drawn at its own size, a picture is drawn as it is.
    const double fine = sratio == 1.0 ? Ratio() : sratio;
    bool smooth = FStretchMode == TStretchMode::smHalftone;
    const int sw = static_cast<int>(std::lround(dw * fine)), sh = static_cast<int>(std::lround(dh * fine));
    const bool rgb32 = src.format() == QImage::Format_RGB32, bgr24 = src.format() == QImage::Format_BGR888;
    QImage enlarged;
    if (fast && !smooth && (rgb32 || bgr24) && sw >= src.width() && sh >= src.height()) {
      // Enlarged pixel by pixel (a plain chart area or a map on a finer screen): the pixels
      // the enlarged picture would have.  QImage::scaled draws the picture scaled onto a
      // new one with the painter.
      const auto at = directAt(sw, sh, fine, src);
      if (at || rgb32) {
        const QTransform scale =
            QTransform::fromScale(static_cast<double>(sw) / src.width(), static_cast<double>(sh) / src.height());
        const TEnlargement e = rgb32 ? ScaledRows(sw, sh, EnlargeStep(src.width(), sw), EnlargeStep(src.height(), sh))
                                     : FetchedRows(scale, QPoint(0, 0), sw, sh, src.width(), src.height());
        if (at) {
          // Straight into the image.
          ReleasePainter();
          EnlargeRows(src, e, *FImage, *at);
          Changed();
          return;
        }
        // The painter draws it (off the pixel edges): enlarged here first.
        enlarged = QImage(sw, sh, QImage::Format_RGB32);
        if (!enlarged.isNull()) EnlargeRows(src, e, enlarged, QPoint(0, 0));
      }
    }
    if (enlarged.isNull()) ownPart();
    src = !enlarged.isNull() ? std::move(enlarged)
                             : src.scaled(sw, sh, Qt::IgnoreAspectRatio,
                                          smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    held = QImage();
    inPlace = false;
    src.setDevicePixelRatio(fine);
  } else if (const bool rgb32 = src.format() == QImage::Format_RGB32 && FImage->format() == QImage::Format_RGB32;
             sratio == 1.0 && Ratio() != 1.0 && (rgb32 || src.format() == QImage::Format_BGR888) &&
             std::floor(Ratio() * 64) == Ratio() * 64) {
    // A plain picture on a finer image: the painter enlarges it over the pixels whose
    // middles lie in its rectangle, scaling whole rows of 32 bits, fetching others.  (The
    // ratio a multiple of 1/64, so that every product here is exact.)
    const int sw = static_cast<int>(std::floor(src.width() * Ratio() + 0.5)),
              sh = static_cast<int>(std::floor(src.height() * Ratio() + 0.5));
    if (const auto at = directAt(sw, sh, Ratio(), src)) {
      ReleasePainter();
      QTransform toDevice = QTransform::fromScale(Ratio(), Ratio());
      toDevice.translate(nd.Left, nd.Top);
      EnlargeRows(src,
                  rgb32 ? ScaledRows(sw, sh, EnlargeStep(1.0, Ratio()), EnlargeStep(1.0, Ratio()))
                        : FetchedRows(toDevice, *at, sw, sh, src.width(), src.height()),
                  *FImage, *at);
      Changed();
      return;
    }
  }
  if (const auto at = directAt(src.width(), src.height(), src.devicePixelRatio(), src)) {
    // A picture as fine as the canvas: the painter would copy its pixels 1:1, the rows do
    // the same.
    ReleasePainter();
    CopyPixelRows(src, src.rect(), *FImage, *at);
    Changed();
    return;
  }
  ownPart();
  {
    TCanvasPainter cp(*this, false, true);
    if (!cp.Ok()) return;
    QPainter& p = cp.P();
    QColor brush = ToQColor(FBrush->Color());
    switch (FCopyMode) {
      case cmBlackness: p.fillRect(target, Qt::black); break;
      case cmWhiteness: p.fillRect(target, Qt::white); break;
      case cmDstInvert:
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(target, Qt::black);
        break;
      case cmPatCopy: p.fillRect(target, MakeQBrush(*FBrush)); break;
      case cmPatInvert:
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(target, brush);
        break;
      case cmMergeCopy: {  // source AND brush
        QImage t = src.convertToFormat(QImage::Format_RGB32);
        {
          QPainter tp(&t);
          tp.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
          tp.fillRect(t.rect(), brush);
        }
        p.drawImage(target.topLeft(), t);
        break;
      }
      case cmPatPaint: {  // brush OR (NOT source) OR destination
        QImage t = src.convertToFormat(QImage::Format_RGB32);
        t.invertPixels();
        {
          QPainter tp(&t);
          tp.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
          tp.fillRect(t.rect(), brush);
        }
        p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        p.drawImage(target.topLeft(), t);
        break;
      }
      default: {
        QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
        switch (FCopyMode) {
          case cmSrcPaint: m = QPainter::RasterOp_SourceOrDestination; break;
          case cmSrcAnd: m = QPainter::RasterOp_SourceAndDestination; break;
          case cmSrcInvert: m = QPainter::RasterOp_SourceXorDestination; break;
          case cmSrcErase: m = QPainter::RasterOp_SourceAndNotDestination; break;
          case cmNotSrcCopy: m = QPainter::RasterOp_NotSource; break;
          case cmNotSrcErase: m = QPainter::RasterOp_NotSourceAndNotDestination; break;
          case cmMergePaint: m = QPainter::RasterOp_NotSourceOrDestination; break;
          default: break;
        }
        if (m != QPainter::CompositionMode_SourceOver && src.hasAlphaChannel() && !Transparent)
          src = src.convertToFormat(QImage::Format_RGB32);
        if (Transparent && m != QPainter::CompositionMode_SourceOver) {
          // Raster operations only on the opaque pixels of a transparent picture.
          QImage mask = src.createAlphaMask();
          QImage t = src.convertToFormat(QImage::Format_RGB32);
          p.setClipRegion(QRegion(QBitmap::fromImage(mask)).translated(target.topLeft()), Qt::IntersectClip);
          src = t;
        }
        p.setCompositionMode(m);
        p.drawImage(target.topLeft(), src);
      }
    }
  }
  Changed();
}

}  // namespace qyr
