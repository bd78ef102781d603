// Colours, pens, brushes, fonts, the drawing canvas and the picture classes (bitmaps,
// JPEG images, metafiles) of the platform layer.  Drawing follows the pixel rules of the
// original graphics interface: lines leave out their end pixel, boxes exclude their right
// and bottom coordinates, pen modes are raster operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"

class QImage;
class QIODevice;
class QPainter;
class QPaintDevice;
class QPicture;
class QFont;
class QColor;
class QPoint;
class QPointF;
class QFontMetrics;

// Classes of the implementation, named by the friend declarations below: they stay
// inside the library.
namespace qyr {
class TCanvasPainter;
}  // namespace qyr

QYR_PUBLIC_BEGIN
namespace qyr {

QYR_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
QYR_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);

// ---------------------------------------------------------------- colours

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// System colours: $FF000000 plus the index into the fixed system colour table.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour: system colours come from the fixed table, every other value
// is returned unchanged (clNone and clDefault too).
TColor ColorToRGB(TColor Color);
// "clRed", "clBtnFace", ... for the named colours, otherwise "$00BBGGRR".
std::string ColorToString(TColor Color);
// The inverse of ColorToString; also takes decimal and "$"/"0x" hexadecimal numbers.
// Raises EConvertError for any other text.
TColor StringToColor(const std::string& S);
bool IdentToColor(const std::string& Ident, TColor& Color);
bool ColorToIdent(TColor Color, std::string& Ident);
// Calls Proc with every colour name, in table order.
void GetColorValues(const std::function<void(const std::string&)>& Proc);

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                             (static_cast<uint32_t>(b) << 16));
}
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(static_cast<uint32_t>(c) & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((static_cast<uint32_t>(c) >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((static_cast<uint32_t>(c) >> 16) & 0xFF); }

// ---------------------------------------------------------------- pens, brushes, fonts

// Base of pen, brush and font: a change notice (see TChangeNotifier) raised by every setter
// that changes a value.  The control that uses one watches its ChangeWatchers; OnChange is
// the program's.
class TGraphicsObject : public TPersistent, public TChangeNotifier {
 protected:
  void Changed();
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum class TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t Value);  // values below 1 become 1
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);
  void Assign(const TPersistent* Source) override;

 private:
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = TPenStyle::psSolid;
  TPenMode FMode = TPenMode::pmCopy;
};

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
 public:
  TColor Color() const { return FColor; }
  // Assigning a colour to a clear brush makes it solid.
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  void Assign(const TPersistent* Source) override;

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = TBrushStyle::bsSolid;
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
enum class TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };
using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset OEM_CHARSET = 255;

// The family drawn for a font name: the usual Windows faces map to the DejaVu fonts, the
// dialog faces (MS Sans Serif, Tahoma, ...) to the installed one of closest width.
std::string SubstituteFontName(const std::string& Name);
// True when the family drawn for Name is installed.
bool FontInstalled(const std::string& Name);
// True when the family drawn for Name is an outline (scalable) font, as TrueType and
// OpenType fonts are; false for bitmap fonts and for names that are not installed.
bool FontIsScalable(const std::string& Name);

// A font.  Size is in points; Height in pixels at the font's PixelsPerInch (96 on screen,
// the device resolution on a printer canvas): Height = -Size * PixelsPerInch / 72, a
// negative height being the character height without internal leading.
class TFont : public TGraphicsObject {
 public:
  TFont();
  // The name as set by the program; SubstituteFontName gives the family drawn.
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  int32_t Size() const;
  void SetSize(int32_t Value);
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  // Rotation in tenths of a degree, counter-clockwise.
  int32_t Orientation() const { return FOrientation; }
  void SetOrientation(int32_t Value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  TFontQuality Quality() const { return FQuality; }
  void SetQuality(TFontQuality Value);
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  // Changes the resolution the height refers to; the height in pixels is kept.
  void SetPixelsPerInch(int32_t Value);
  // Copies the settings; between fonts of different resolution the point size is kept.
  void Assign(const TPersistent* Source) override;

 private:
  std::string FName = "Tahoma";
  int32_t FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  int32_t FOrientation = 0;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = TFontPitch::fpDefault;
  TFontQuality FQuality = TFontQuality::fqDefault;
  int32_t FPixelsPerInch = 96;
};

// ---------------------------------------------------------------- canvas

// Whether the canvas may set a drawing's pixels itself where they are exactly the ones the
// painter (QPainter) would draw, only sooner: boxes, short lines and small figures on a
// picture of several pixels per unit, stamps (TCanvasStamp), and pictures copied or
// enlarged row by row.  On unless the environment variable QYR_FAST_DRAWING is 0 when the
// program starts; off, the painter draws all of it (at one pixel per unit the canvas's own
// pixel rules for lines and outlines hold either way).  For comparing the two, in tests and
// benchmarks: the setting is the process's, so switch it only while nothing draws.
namespace detail {
extern std::atomic<bool> GFastDrawing;
}
inline bool FastDrawing() { return detail::GFastDrawing.load(std::memory_order_relaxed); }
inline void SetFastDrawing(bool On) { detail::GFastDrawing.store(On, std::memory_order_relaxed); }

class TGraphic;
class TBitmap;

enum class TFillStyle { fsSurface, fsBorder };
enum class TFillMode { fmAlternate, fmWinding };
// Stretch modes of StretchDraw and CopyRect: halftone averages, the others pick pixels.
enum class TStretchMode { smBlackOnWhite, smWhiteOnBlack, smColorOnColor, smHalftone };

using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

// Flags of TextRect with a format.
enum class TTextFormats {
  tfBottom, tfCalcRect, tfCenter, tfEndEllipsis, tfExpandTabs, tfLeft, tfNoClip, tfNoPrefix,
  tfRight, tfSingleLine, tfTop, tfVerticalCenter, tfWordBreak
};
using TTextFormat = Set<TTextFormats>;

// The canvas of a bitmap, a control, the printer or a metafile.  On an image it follows
// the raster rules exactly; on other devices (printer, SVG, recordings) it draws plain
// vector figures.
class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Targets.  An image target is drawn with a painter per operation, or with one painter
  // for all calls of a batch (TCanvasBatch); another device needs a painter that the
  // owner keeps active while the canvas draws on it.
  void SetImage(QImage* Image);
  void SetDevice(QPaintDevice* Device, QPainter* ActivePainter);
  void ClearTarget();
  QImage* Image() const { return FImage; }
  QPaintDevice* Device() const;
  QPainter* ActivePainter() const { return FPainter; }
  bool HandleAllocated() const { return FImage != nullptr || FPainter != nullptr; }
  // True for an image target: raster operations, pixels and flood fills work.
  bool IsRaster() const { return FImage != nullptr; }

  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TFont* Font() const { return FFont.get(); }
  void SetPen(const TPen* Value) { FPen->Assign(Value); }
  void SetBrush(const TBrush* Value) { FBrush->Assign(Value); }
  void SetFont(const TFont* Value) { FFont->Assign(Value); }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
  TFillMode PolyFillMode() const { return FFillMode; }
  void SetPolyFillMode(TFillMode Value) { FFillMode = Value; }
  TStretchMode StretchBltMode() const { return FStretchMode; }
  void SetStretchBltMode(TStretchMode Value) { FStretchMode = Value; }
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint Value) { FPenPos = Value; }

  // Isotropic mapping: logical coordinates are scaled by one factor for both axes (the
  // smaller of viewport extent / window extent, each axis keeping its sign) and the window
  // origin lands on the viewport origin.  Figures are then drawn as plain figures; the
  // one-pixel rules hold on unmapped image canvases.
  void SetMappingIsotropic(TPoint WindowOrg, TSize WindowExt, TPoint ViewportOrg, TSize ViewportExt);
  void ResetMapping();
  bool Mapped() const { return FMapped; }

  // Clipping: ClipRect is the clip rectangle, or the whole device when nothing is clipped.
  // A clip rectangle set while a mapping is active is in logical coordinates.
  TRect ClipRect() const;
  void SetClipRect(const TRect& R);
  void ExcludeClipRect(const TRect& R);
  void ResetClip();
  bool Clipping() const { return FClipping; }

  // Image pixels per unit of the canvas's coordinates: 1, or more on an image made for a
  // high-resolution screen (the figures then come out finer; coordinates stay units).
  double Ratio() const;
  // Device resolution (pixels per inch) and size in units.
  int32_t PixelsPerInchX() const;
  int32_t PixelsPerInchY() const;
  int32_t DeviceWidth() const;
  int32_t DeviceHeight() const;

  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  void Polyline(const std::vector<TPoint>& Points);
  void Polygon(const std::vector<TPoint>& Points);
  void PolyBezier(const std::vector<TPoint>& Points);
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  // Arcs run counter-clockwise from the ray through (X3, Y3) to the ray through (X4, Y4).
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void DrawFocusRect(const TRect& R);
  void FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle FillStyle);

  // Pixels outside the image read as -1 and are not written.
  TColor Pixels(int32_t X, int32_t Y) const;
  void SetPixels(int32_t X, int32_t Y, TColor Color);

  void TextOut(int32_t X, int32_t Y, const std::string& Text);
  void TextRect(const TRect& R, int32_t X, int32_t Y, const std::string& Text);
  // Draws Text inside R as the format says; with tfCalcRect only R is adjusted.
  void TextRect(TRect& R, std::string& Text, TTextFormat Format);
  int32_t TextWidth(const std::string& Text) const;
  int32_t TextHeight(const std::string& Text) const;
  TSize TextExtent(const std::string& Text) const;

  void Draw(int32_t X, int32_t Y, const TGraphic* Graphic);
  void StretchDraw(const TRect& R, const TGraphic* Graphic);
  void CopyRect(const TRect& Dest, const TCanvas* Source, const TRect& SourceRect);
  // Draws Picture at (X, Y) over what lies there, the darkness of Mask (of Picture's size)
  // giving each pixel's cover: white keeps what lies below, black puts the picture's pixel,
  // grey blends in the picture's pixel taken as drawn over black (a caption's soft edges).
  void DrawMasked(int32_t X, int32_t Y, const TBitmap& Picture, const TBitmap& Mask);
  // Draws a QImage as it is (used by the picture classes).  Notify false: the caller has
  // raised OnChanging already.
  void DrawImage(const TRect& Dest, const QImage& Img, const TRect& SourceRect, bool Transparent = false,
                 TColor TransparentColor = clNone, bool Notify = true);
  // Shows Bitmap's picture, opaque, over the whole image without copying its pixels: the
  // image shares them until either is written (which copies them first), and the picture
  // the image held before becomes Bitmap's former one (TBitmap::TakeFormer).  For a picture
  // of the image's size, pixel ratio, resolution and format (one of those that are drawn as
  // they are, without alpha), on a canvas that copies pictures as they are (copy mode
  // cmSrcCopy, neither clipped nor mapped); false, with nothing done, otherwise.
  bool DrawWhole(TBitmap* Bitmap);
  // Writes the rectangle R of a 32-bit image row by row through Fill(Y, Row), where Row
  // points at pixel (R.Left, Y) and takes R.Width() pixels 0xFFRRGGBB: for code that
  // makes whole rows itself.  Only on an unmapped, unclipped 32-bit image that contains R;
  // false otherwise, and nothing is written.  OnChanging and OnChange come around the rows.
  bool WriteRows32(const TRect& R, const std::function<void(int32_t Y, uint32_t* Row)>& Fill);
  // Lets Write change the pixels of the image target itself, of any format and pixel ratio
  // (for code that writes the image's pixels as the canvas would draw them).  OnChanging
  // and OnChange come around it; a batch's painter is closed first.  False, and nothing is
  // written, on any other target or when a handler of OnChanging freed the canvas.
  bool WriteImage(const std::function<void(QImage& Image)>& Write);

  // The font as a QFont for this device.
  QFont QtFont() const;

  // Batches (see TCanvasBatch): while one is open, the calls on an image share one painter
  // and the resolved font.  BeginBatch/EndBatch nest; the painter closes when the
  // outermost batch ends.
  void BeginBatch();
  void EndBatch();
  bool InBatch() const;
  // Closes the painter a batch keeps open on the image (the next call opens another).
  // Pixel access, row access and resizing of the image do this first.
  void ReleasePainter() const;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Raises OnChanging before a drawing call: false when the handler freed the canvas.
  [[nodiscard]] bool Changing();
  void Changed();

 private:
  friend class TCanvasPainter;
  friend class TCanvasStamp;
  struct HeldState;
  QPainter* HeldPainter() const;
  const QFont& ResolvedFont() const;
  const QFontMetrics& ResolvedMetrics() const;
  bool StrokeDirect(const std::vector<TPoint>& Points, bool Closed);
  bool StrokeDirect15(const std::vector<TPoint>& Points, bool Closed);
  void StrokePath(const std::vector<TPoint>& Points, bool Closed);
  void RasterRound(int Kind, const TRect& Box, bool Pen, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  bool RectangleFine(const TRect& Box, bool Pen);
  bool FigureRecordable() const;
  bool PolygonFromRecord(const std::vector<TPoint>& Points);
  bool FigureFromRecord(int32_t Kind, std::initializer_list<int32_t> Shape, int32_t X, int32_t Y, int32_t Reach,
                        const std::function<void(TCanvas* Canvas, int32_t X, int32_t Y)>& Draw);
  bool PutPixels(const std::vector<QPoint>& Points, TColor Color, TPenMode Mode);
  bool PixelExact() const { return FImage != nullptr && !FMapped && Ratio() == 1.0; }
  QPointF FigureShift() const;
  bool FarBeyondImage(TPoint A, TPoint B) const;
  void DrawShape(int Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                 int32_t Y4);

  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  QImage* FImage = nullptr;
  QPaintDevice* FDevice = nullptr;
  QPainter* FPainter = nullptr;
  TPoint FPenPos;
  TCopyMode FCopyMode = cmSrcCopy;
  TFillMode FFillMode = TFillMode::fmAlternate;
  TStretchMode FStretchMode = TStretchMode::smBlackOnWhite;
  bool FClipping = false;
  bool FMapped = false;
  double FMapScaleX = 1.0, FMapScaleY = 1.0, FMapDx = 0.0, FMapDy = 0.0;
  struct ClipData;
  std::unique_ptr<ClipData> FClip;
  std::unique_ptr<HeldState> FHeld;
};

// Draws a series of calls on a canvas with one painter and one resolved font: a batch is
// open from construction to destruction (batches nest).  Calls on an image then cost what
// they cost on a painter held open by hand, and give the same pixels as without a batch.
// Reading pixels, row access and resizing close the painter first; a later call in the
// batch opens a new one.
class TCanvasBatch {
 public:
  explicit TCanvasBatch(TCanvas* ACanvas) : FCanvas(ACanvas) {
    if (!FCanvas) return;
    FAlive.emplace(FCanvas);
    FCanvas->BeginBatch();
  }
  // A canvas freed during the batch (with its control, by a handler) is left alone.
  ~TCanvasBatch() {
    if (FCanvas && !FAlive->Gone()) FCanvas->EndBatch();
  }
  TCanvasBatch(const TCanvasBatch&) = delete;
  TCanvasBatch& operator=(const TCanvasBatch&) = delete;

 private:
  TCanvas* FCanvas;
  std::optional<TAlive> FAlive;
};

// Drawing finer than a unit: from construction to destruction the canvas counts in its
// image's pixels (Ratio() of them per unit on a picture for a high-resolution screen), for
// the steps of a colour gradient and the like; ToPixels converts a coordinate in units.
// On a plain picture, and on a canvas that is mapped or clipped already (its mapping and
// clip count in units), nothing changes (Ratio 1).
class TDevicePixels {
 public:
  explicit TDevicePixels(TCanvas* ACanvas);
  ~TDevicePixels();
  TDevicePixels(const TDevicePixels&) = delete;
  TDevicePixels& operator=(const TDevicePixels&) = delete;
  double Ratio() const { return FRatio; }
  int32_t ToPixels(int32_t Units) const;

 private:
  TCanvas* FCanvas;
  double FRatio = 1.0;
};

// The pixels a drawing leaves on a picture, recorded to be set again elsewhere: for a figure
// drawn many times over (a symbol, a mark, a short slanted line) on a picture of several
// pixels per unit, where the painter draws each figure at a cost many times its pixels.  The
// canvas draws with opaque colours and without smoothing, so a drawing in copy mode with a
// solid or clear brush sets pixels that depend only on the drawing, the pen's and brush's
// settings and where its origin falls within a pixel (its phase), not on what lies under
// it.  Record draws it twice on small pictures of the kind it will be stamped on: over two
// backgrounds, with two sets of pen and brush colours and at two places of the same phase.
// Each pixel it sets is kept as one in the pen's colour, in the brush's or in a colour of the
// drawing's own; a drawing that sets other pixels (one that combines its colours with what
// lies under it) or other pixels at the second place is refused.  Stamp sets the pixels at
// any origin of the same phase, those of the pen and brush in the colours the canvas has
// then, and leaves the canvas's pen (colour, width, style), brush and pen position as the
// drawing left them.  The drawing keeps the pen's mode and draws nothing but figures.
//
// Where the picture's edges cut a drawing, the painter may decide pixels of its figures
// otherwise than when it draws them whole (the flattening of a curve, an outline through
// the middle of a pixel at a fractional ratio), even pixels away from the edge.  So a stamp
// serves within a few pixels of an edge only on the axes it holds, where it was recorded at
// the drawing's very coordinate on a picture as large as the target along that axis (a mark
// beside the left edge, at every height of the same phase); and, at a whole number of pixels
// per unit, where the caller knows that the edges cut the drawing as they cut its stamp.
class alignas(64) TCanvasStamp {
 public:
  // The axes on which a stamp holds its drawing's coordinate; bits.
  enum THold : uint8_t { hoNone = 0, hoX = 1, hoY = 2 };
  friend constexpr THold operator|(THold A, THold B) { return static_cast<THold>(int{A} | int{B}); }
  using TDrawing = std::function<void(TCanvas* Canvas, int32_t X, int32_t Y)>;
  // How a drawing is recorded.
  struct TRecording {
    // The axes on which the stamp holds the drawing's coordinate.
    THold Hold = hoNone;
    // At a whole number of pixels per unit the picture's edges cut the drawing just as they
    // cut its stamp (small figures the caller has seen cut at every place, such as the marks).
    bool CutWhole = false;
    // The painter's pixels of the drawing may move by one here and there with its place (the
    // edge of a small round figure): the stamp keeps those of one place of the phase,
    // unchecked against a second.
    bool OnePlace = false;
  };

  // Records Draw(canvas, X, Y) as it would draw on Like at (X, Y), the whole drawing within
  // Reach units of (X, Y), as How says (by default at two places, holding no axis).  False
  // when it cannot be recorded: Like is no unmapped, unclipped picture of 15, 16, 24 or 32
  // bits whose phases repeat within 64 units, its pen does not copy or its brush has a
  // pattern, Reach exceeds 64, How holds both axes (the drawing would have no second
  // place), the drawing is refused, or fast drawing is off (FastDrawing).
  bool Record(const TCanvas& Like, int32_t X, int32_t Y, int32_t Reach, const TDrawing& Draw);
  bool Record(const TCanvas& Like, int32_t X, int32_t Y, int32_t Reach, const TDrawing& Draw, const TRecording& How);
  bool Recorded() const { return FRecorded; }
  // Sets the recorded pixels with the drawing's origin at (X, Y) of Canvas (none when they
  // lie wholly outside the picture), between its OnChanging and OnChange, and gives the
  // canvas the pen, brush and pen position the drawing left.  Canvas's pen and brush are
  // set as Like's were, but for their colours.  False, with nothing done, when
  // Canvas is not like the recorded one, (X, Y) has another phase or another coordinate on
  // a held axis, fast drawing is off, or the drawing comes near an edge of the picture where
  // the stamp may not stand for it; then *NearEdges (when given) tells the axes of those edges, which a stamp
  // holding them may serve.
  bool Stamp(TCanvas* Canvas, int32_t X, int32_t Y, THold* NearEdges = nullptr) const;
  // The units after which the phases of a picture of Ratio pixels per unit repeat: the
  // fewest that make whole pixels, a power of two; 0 when no count up to 64 does.
  static int32_t Period(double Ratio);
  // The bits per pixel of Canvas's picture when stamps can be recorded for it and written
  // into it (15, 16, 24 or 32); 0 for any other canvas.
  static int32_t PixelBits(const TCanvas& Canvas);
  // The image pixels of Canvas's picture across and down (0 x 0 without one): a stamp that
  // holds an axis serves pictures of its pixels along that axis.
  static TSize PicturePixels(const TCanvas& Canvas);

 private:
  // Count pixels from (X, Y) relative to the pixel of the origin's period, in the pen's
  // colour, the brush's, or colours of the drawing's own (their bytes follow those of the
  // runs before in FBytes).
  enum TInk : uint8_t { inBrush, inPen, inOwn };
  struct TRun {
    int16_t X, Y, Count;
    TInk Ink;
  };
  // A colour the drawing leaves the pen or brush: the pen's before it, the brush's, or its own.
  struct TColorAfter {
    TInk From = inOwn;
    TColor Color = clBlack;
  };
  // Where the pixels go for the drawing's origin at (X, Y) of a picture: its pixel of the
  // origin's period, nothing to set when they lie wholly outside the picture.
  struct TPlace {
    QImage* Image = nullptr;
    int64_t Width = 0, Height = 0;  // the picture's pixels
    int64_t X = 0, Y = 0;
    bool Outside = false;
    bool Inside = false;  // every pixel inside the picture
  };
  friend class TCanvas;  // its figures are set from stamps within its own notices (SetPixels)
  // True when Canvas draws on Img, a picture like the recorded one.
  bool Fits(const TCanvas& Canvas, const QImage* Img) const;
  // The place of the drawing at (X, Y) of Canvas; false as for Stamp.
  bool PlaceOn(const TCanvas& Canvas, int32_t X, int32_t Y, TPlace& At, THold* NearEdges) const;
  // Sets the pixels at At, those of the pen and brush in these colours.
  void Write(const TPlace& At, TColor Pen, TColor Brush) const;
  // The pixels of Stamp alone, without notices and leaving the canvas's settings as they
  // are: for a figure the canvas draws between its own notices.
  bool SetPixels(TCanvas& Canvas, int32_t X, int32_t Y) const;

  // What every Stamp reads, together at the start.
  double FRatio = 0;
  std::vector<TRun> FRuns;
  int32_t FAtX = 0, FAtY = 0;  // the phase on a free axis, the coordinate on a held one
  int32_t FPeriodPixels = 0;   // the image pixels of a period of 1 << FShift units
  int16_t FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;  // the pixels covered, relative
  uint8_t FBits = 0, FShift = 0;
  // The image pixels beside the drawing's within which an edge of the picture on that axis
  // keeps the stamp from standing for it (0: the edges cut it as they cut the drawing).
  uint8_t FMarginX = 0, FMarginY = 0;
  THold FHold = hoNone;
  bool FRecorded = false;
  bool FPlainRuns = false;    // 32 bits, every run in the pen's or the brush's colour
  bool FLeavesAlone = false;  // the drawing leaves the pen, brush and pen position as it found them
  bool FKeepsColors = false;  // it leaves the pen's and the brush's colours as they were
  bool FKeepsPen = false;     // it leaves the pen's width and style as they were
  bool FMovesPen = false;
  // What the drawing leaves otherwise.
  TColorAfter FPenColor, FBrushColor;
  int32_t FPenWidth = 1;
  TPenStyle FPenStyle = TPenStyle::psSolid;
  TBrushStyle FBrushStyle = TBrushStyle::bsSolid;
  TPoint FPenPos;                      // relative to the origin, when the drawing moved it
  int32_t FExtentX = 0, FExtentY = 0;  // the picture's pixels along a held axis
  std::vector<uint8_t> FBytes;
};

// A canvas on any paint device (an SVG generator, a QPicture, a printer of the caller's
// own) with a painter of its own, open for the life of the canvas.
class TDeviceCanvas : public TCanvas {
 public:
  explicit TDeviceCanvas(QPaintDevice* ADevice);
  ~TDeviceCanvas() override;

 private:
  std::unique_ptr<QPainter> FOwnPainter;
};

// ---------------------------------------------------------------- pictures

// The size limit of pictures read from files and streams, in pixels (width * height).
// Reading a larger picture raises EInvalidGraphic before anything is decoded.
constexpr int64_t DefaultPictureSizeLimit = 38000000;
int64_t PictureSizeLimit();
void SetPictureSizeLimit(int64_t MaxPixels);
// Reads only the header of a picture file: its size in pixels (cx = cy = 0 when the file
// is not a readable picture).
TSize ReadPictureSize(const std::string& FileName);

// Progress of a picture load or save: psStarting with 0, psRunning steps, psEnding with 100.
enum class TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                                          bool RedrawNow, const TRect& R, const std::string& Msg)>;

// A picture.  Every change raises the change notice (see TChangeNotifier): the control that
// shows a picture watches its ChangeWatchers, OnChange is the program's.
class TGraphic : public TPersistent, public TChangeNotifier {
 public:
  virtual bool Empty() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  virtual void LoadFromFile(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName) const;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) const = 0;
  // Draws the picture scaled into R of the canvas.
  virtual void Draw(TCanvas* ACanvas, const TRect& R) const = 0;
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // Raised while a picture is loaded from or saved to a file or stream.
  TProgressEvent OnProgress;

 protected:
  void Changed();
  // Raises OnProgress: false when the handler freed the picture.
  [[nodiscard]] bool Progress(TProgressStage Stage, uint8_t PercentDone, const std::string& Msg) const;
  bool FTransparent = false;
  bool FModified = false;
};

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TTransparentMode { tmAuto, tmFixed };

// A bitmap: an image with its own canvas.  The pixel format decides the bits per pixel
// of the image in memory and in saved files; 15, 16, 24 and 32-bit bitmaps are drawn
// directly, 1, 4 and 8-bit ones are drawn in full colour and reduced to their palette
// when the format is set and when they are saved.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int32_t AWidth, int32_t AHeight);
  // A picture of APixelRatio image pixels per unit (see PixelRatio): a control's drawing
  // buffer made with its canvas's Ratio() is as fine as the screen it is shown on.
  TBitmap(int32_t AWidth, int32_t AHeight, double APixelRatio);
  ~TBitmap() override;

  bool Empty() const override;
  int32_t Width() const override;
  int32_t Height() const override;
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  // New size; the kept part of the picture stays, new pixels are white.
  void SetSize(int32_t AWidth, int32_t AHeight);
  // Image pixels per unit, 1 unless set: a control's picture made for a high-resolution
  // screen keeps Width and Height in units while its canvas draws at the screen's
  // resolution; saving writes every pixel.  A new ratio keeps the size and starts a white
  // picture.  Such a bitmap has no row access (EInvalidGraphicOperation).
  double PixelRatio() const;
  void SetPixelRatio(double Value);
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat Value);
  TCanvas* Canvas() const { return FCanvas.get(); }
  // The colour shown as transparent: clDefault (tmAuto) means the bottom-left pixel.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);
  bool Monochrome() const { return FPixelFormat == TPixelFormat::pf1bit; }

  // The bytes of row Row (0 = top) in the layout of the pixel format: 15 bits xRRRRRGGGGGBBBBB
  // in 16-bit words, 24 bits B, G, R, 32 bits B, G, R, x.  1, 4 and 8-bit bitmaps have no
  // row access (EInvalidGraphicOperation).
  uint8_t* ScanLine(int32_t Row);
  const uint8_t* ScanLine(int32_t Row) const;

  using TGraphic::LoadFromFile;
  // Reads a BMP, PNG or JPEG file; MaxPixels (0 = the platform limit) bounds its size.
  void LoadFromFile(const std::string& FileName) override;
  void LoadFromFile(const std::string& FileName, int64_t MaxPixels);
  // Writes BMP, PNG or JPEG as the extension says (BMP for any other extension).
  void SaveToFile(const std::string& FileName) const override;
  // Streams carry BMP files.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void LoadFromBytes(const std::string& Bytes, int64_t MaxPixels = 0);
  // Reads a JPEG file into a 24-bit bitmap: the picture a TJPEGImage loaded from the file
  // and assigned to the bitmap would give, decoded into memory that then becomes the
  // bitmap's rows (one copy of the pixels while loading).
  void LoadFromJPEGFile(const std::string& FileName, int64_t MaxPixels = 0);
  std::string SaveToBytes(const char* Format) const;
  void Draw(TCanvas* ACanvas, const TRect& R) const override;
  // Copies another bitmap, a JPEG image, a metafile (rendered at its size) or the
  // clipboard's picture.
  void Assign(const TPersistent* Source) override;
  void Dormant() {}
  void FreeImage() {}

  // The image itself, for platform code.
  QImage& Image();
  const QImage& Image() const;
  void SetImage(const QImage& Img);
  // Makes the former picture (the one a canvas showed before it showed this bitmap's, see
  // TCanvas::DrawWhole) this bitmap's picture again while the canvas still shows its own,
  // when the former is of the same kind and held by no one else: for a caller that then
  // draws every pixel anew (they are an earlier picture's).  True when it did; the former
  // picture is let go either way.
  bool TakeFormer();

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  friend class TCanvas;
  void Reformat(TPixelFormat Format);
  void LoadPicture(QIODevice& Dev, const std::string& What, int64_t MaxPixels);
  std::unique_ptr<QImage> FImage;
  std::unique_ptr<QImage> FFormer;
  std::unique_ptr<TCanvas> FCanvas;
  TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
  double FPixelRatio = 1.0;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
};

// A JPEG picture: kept decoded, written with CompressionQuality (1..100).
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  bool Empty() const override;
  int32_t Width() const override;
  int32_t Height() const override;
  void SetWidth(int32_t) override;
  void SetHeight(int32_t) override;
  int32_t CompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int32_t Value);
  bool Grayscale() const { return FGrayscale; }
  void SetGrayscale(bool Value) { FGrayscale = Value; }
  using TGraphic::LoadFromFile;
  void LoadFromFile(const std::string& FileName) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void Draw(TCanvas* ACanvas, const TRect& R) const override;
  void Assign(const TPersistent* Source) override;
  const QImage& Image() const;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  std::unique_ptr<QImage> FImage;
  int32_t FQuality = 90;
  bool FGrayscale = false;
};

// A vector picture recorded through a TMetafileCanvas; saving writes SVG.
class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  bool Empty() const override;
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  // Size in 0.01 mm at 96 pixels per inch.
  int32_t MMWidth() const;
  int32_t MMHeight() const;
  void SetMMWidth(int32_t Value);
  void SetMMHeight(int32_t Value);
  bool Enhanced() const { return true; }
  void Clear();
  // SVG files.
  void LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName) const override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  std::string SvgText() const;
  void Draw(TCanvas* ACanvas, const TRect& R) const override;
  void Assign(const TPersistent* Source) override;
  QPicture& Picture() const;

 private:
  friend class TMetafileCanvas;
  std::unique_ptr<QPicture> FPicture;
  std::string FSvg;  // a loaded SVG document, drawn when nothing was recorded
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

// Records drawing into a metafile; the recording is complete when the canvas is destroyed.
class TMetafileCanvas : public TCanvas {
 public:
  explicit TMetafileCanvas(TMetafile* AMetafile, TCanvas* ReferenceDevice = nullptr);
  ~TMetafileCanvas() override;

 private:
  TMetafile* FMetafile;
  std::unique_ptr<QPicture> FRecording;
  std::unique_ptr<QPainter> FRecPainter;
};

// Holds one picture of any kind; LoadFromFile picks the class from the extension.
class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;
  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(const TGraphic* Value);
  // The picture as a bitmap (a bitmap picture is made when the picture is empty).
  TBitmap* Bitmap();
  int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }
  // .bmp and .png give a TBitmap, .jpg/.jpeg a TJPEGImage, .svg a TMetafile.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  void Assign(const TPersistent* Source) override;
  TNotifyEvent OnChange;

 private:
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace qyr
QYR_PUBLIC_END
