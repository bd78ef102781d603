// Shared vocabulary of the library: value records, dynamic arrays, enumerations and
// their XML name tables, event and callback types, the base exception class, the
// progress and abort hooks of long computations, and the language name tables.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/Types.h"
#include "platform/Variants.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// ---------------------------------------------------------------- value records

struct TPointDouble {
  double X = 0.0;
  double Y = 0.0;
  bool operator==(const TPointDouble&) const = default;
};

// A rectangle of doubles, also addressable as its two corner points.
struct TRectDouble {
  double Left = 0.0;
  double Top = 0.0;
  double Right = 0.0;
  double Bottom = 0.0;
  TPointDouble TopLeft() const { return {Left, Top}; }
  TPointDouble BottomRight() const { return {Right, Bottom}; }
  void SetTopLeft(TPointDouble p) { Left = p.X; Top = p.Y; }
  void SetBottomRight(TPointDouble p) { Right = p.X; Bottom = p.Y; }
  bool operator==(const TRectDouble&) const = default;
};

struct TColoredPoint {
  double X = 0.0;
  double Y = 0.0;
  uint16_t Flag = 0;
  TColor Color = 0;
  bool operator==(const TColoredPoint&) const = default;
};

struct TQuad {
  std::array<TPoint, 4> P{};
  TPoint& operator[](std::size_t i) { return P[i]; }
  const TPoint& operator[](std::size_t i) const { return P[i]; }
};

// ---------------------------------------------------------------- dynamic arrays

using TPDblArray = std::vector<TPointDouble>;
using TDoubleArray = std::vector<double>;
using TSingleArray = std::vector<float>;
using TDouble2DArray = std::vector<TDoubleArray>;
using TDouble3DArray = std::vector<TDouble2DArray>;
using TIntArray = std::vector<int32_t>;
using TInt2DArray = std::vector<TIntArray>;
using TBoolArray = std::vector<bool>;
using TBool2DArray = std::vector<TBoolArray>;
using TStrArray = std::vector<std::string>;
using TVariantArray = std::vector<Variant>;
using TBytes = std::vector<uint8_t>;

using TBuf4096 = std::array<uint8_t, 4096>;
using TBuf16K = std::array<uint8_t, 16384>;
// Untyped memory addressed byte by byte.
using TDataBuffer = uint8_t;
using PDataBuffer = uint8_t*;

// ---------------------------------------------------------------- enumerations

enum class TBkgFill { bfSimple, bfStretch, bfTile };
enum class TBoundingBox { bbNone, bbFrame, bbFaces };
enum class TColorScheme { csBWG, csSystem };
enum class TDecPSep { dsSystem, dsDot, dsComma, dsBoth };
enum class TFigType { ftNoFigs, ftNum, ftTime, ftDateTime, ftUserText };
enum class TScaleType { sctXB, sctXT, sctYL, sctYR };
enum class TVerticalAlignment { vaTop, vaCenter, vaBottom };
enum class TYearLength { ylNone, ylYY, ylYYYY };
enum class TDateOrder { doMMDDYY, doDDMMYY, doYYMMDD };
enum class TDateForTime { dtNone, dtOnePerChart, dtOnePerDay, dtAllTicks };
enum class TShadowStyle { ssFlying, ssBox };
enum class TFrameStyle { fsNone, fsSimple, fsLowered, fsRaised, fsEmbossed, fsEngraved };

// The grey and the white line of a colour scheme's 3-D frames: plain grey and white, or
// the system's button shadow and highlight.
struct TSchemeLines {
  TColor Gray;
  TColor White;
};
inline TSchemeLines SchemeLineColors(TColorScheme Scheme) {
  return Scheme == TColorScheme::csSystem ? TSchemeLines{clBtnShadow, clBtnHighlight} : TSchemeLines{clGray, clWhite};
}
enum class TTimeFormat { tfHHMMSS, tfHHhMM, tfAMPM };
enum class TDirection { dirUpward, dirDownward, dirLeftward, dirRightward };
enum class TOrientation { orVert, orHoriz };
enum class TAxis { atXAxis, atYAxis, atZAxis };
enum class TDims { dimX, dimY, dimL, dimT };
enum class TCrossHMode { chOff, chHoriz, chVert, chBoth, chCrossBox, chBox };
enum class TTxtLblAttachMode { tlamNone, tlamXOnly, tlamYOnly, tlamBoth };
enum class TTxtLblMode { tlOff, tlsimple, tlBox, tlUnderline, tlShadow };
enum class TDegreeFormat { dfDeg, dfDegMin, dfDegMinSec, dfNumeric };
enum class TLanguage { lgUnknown, lgEnglish, lgGerman, lgFrench, lgSpanish };
enum class TVarKind { rnum, dnum, snum, inum, lnum, Bool, strg };
enum class TMouseBoxState { msNormal, msFirstCorner, msRectDraw, msFinished };
enum class TMouseActMode {
  maNone, maPan, maPanHoriz, maPanVert, maPanGrid, maRubberBand, maZoom, maZoomWind, maZoomWindPos,
  maZoomDrag, maDragCrossH, maDragLabel, maRotate, maRotAndZoom, maRotXOnly, maRotZOnly,
  maSelectRect, maDrawMTrace, maZoomPanColors
};
enum class TZoomState { zsNormal, zsDrawWin };

// ---------------------------------------------------------------- events and callbacks

using TOnPercentDoneEvent = std::function<void(TObject* Sender, int32_t PercentDone)>;
using TOnCheckAbortEvent = std::function<void(TObject* Sender, bool& Abort)>;
using TSortExchgEvent = std::function<void(TObject* Sender, uint8_t ExchgWhat, int32_t index1, int32_t index2,
                                           int32_t first, int32_t last)>;
using TZoomPanEvent = std::function<void(TObject* Sender)>;
using TSelectRectEvent = std::function<void(TObject* Sender, int32_t Layer, double LoX, double LoY, double HiX, double HiY)>;
using TOnRubberBandActionEvent = std::function<void(TObject* Sender, TPoint APoint)>;
using FeedBackProcType = void (*)(double StateCnt);
using TFeedbackProc = void (*)(TObject* Sender, double StateCnt, double PercentDone);

// ---------------------------------------------------------------- exceptions

// The base class of every exception the library raises itself (but for the straight-line
// geometry's own class).
class EQYRError : public Exception {
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------- progress hooks

// One of each per process, shared by every routine on every thread: any thread may read
// and set them while another computes (`ProcStat = 0`, `AbortMathProc = true`,
// `MathFeedBackProc = &Hook` and reading `ProcStat` are written as for plain variables).
// One abort flag serves every running routine: setting it stops them all, and a routine
// that clears it when it starts clears it for all of them.
extern std::atomic<double> ProcStat;
extern std::atomic<double> LastProcStat;
extern std::atomic<FeedBackProcType> MathFeedBackProc;
extern std::atomic<bool> AbortMathProc;

// One step of a long computation: counts ProcStat up and calls MathFeedBackProc, on the
// computing thread, with the count of this step when the host program has set it.
inline void ProgressStep() {
  const double count = ProcStat.fetch_add(1.0, std::memory_order_relaxed) + 1.0;
  if (const FeedBackProcType hook = MathFeedBackProc.load(std::memory_order_relaxed)) hook(count);
}

// ---------------------------------------------------------------- name tables

// A table of short texts indexed by language and a number Lo..Hi.  Indices outside the
// table give an empty text.
template <int Lo, int Hi>
struct TLangNameTable {
  std::array<std::array<std::string_view, Hi - Lo + 1>, 5> Entries;
  std::string_view operator()(TLanguage lg, int i) const {
    int l = static_cast<int>(lg);
    if (l < 0 || l > 4 || i < Lo || i > Hi) return {};
    return Entries[static_cast<std::size_t>(l)][static_cast<std::size_t>(i - Lo)];
  }
};

extern const TLangNameTable<1, 12> MonthShort;    // capacity 4
extern const TLangNameTable<1, 12> MonthLong;     // capacity 10
extern const TLangNameTable<1, 7> WeekDayShort;   // Monday first; capacity 3
extern const TLangNameTable<1, 7> WeekDayLong;    // capacity 10
extern const TLangNameTable<0, 12> NumWords;      // capacity 6

// LanguageID(WrittenIn, Named): the name of language Named written in language WrittenIn.
struct TLanguageIDTable {
  std::array<std::array<std::string_view, 5>, 5> Entries;
  std::string_view operator()(TLanguage WrittenIn, TLanguage Named) const {
    int w = static_cast<int>(WrittenIn), n = static_cast<int>(Named);
    if (w < 0 || w > 4 || n < 0 || n > 4) return {};
    return Entries[static_cast<std::size_t>(w)][static_cast<std::size_t>(n)];
  }
};
extern const TLanguageIDTable LanguageID;

extern const std::array<std::string_view, 5> ISO639_2Char;
extern const std::array<std::string_view, 5> ISO639_3Char;

// HTML 4 entity of the Latin-1 character codes 160..255; other codes give an empty text.
struct THTMLLat1Table {
  std::array<std::string_view, 96> Entries;
  std::string_view operator[](int code) const {
    return code >= 160 && code <= 255 ? Entries[static_cast<std::size_t>(code - 160)] : std::string_view();
  }
};
extern const THTMLLat1Table HTMLLat1Entities;

// Value names of the enumerations, in declaration order, as the XML documents spell them.
extern const std::array<std::string_view, 3> xmlVerticalAlignment;
extern const std::array<std::string_view, 3> xmlBkgFill;
extern const std::array<std::string_view, 3> xmlBoundingBox;
extern const std::array<std::string_view, 2> xmlColorScheme;
extern const std::array<std::string_view, 5> xmlFigType;
extern const std::array<std::string_view, 4> xmlScaleType;
extern const std::array<std::string_view, 3> xmlYearLength;
extern const std::array<std::string_view, 3> xmlDateOrder;
extern const std::array<std::string_view, 4> xmlDateForTime;
extern const std::array<std::string_view, 2> xmlShadowStyle;
extern const std::array<std::string_view, 6> xmlFrameStyle;
extern const std::array<std::string_view, 3> xmlTimeFormat;
extern const std::array<std::string_view, 4> xmlDirection;
extern const std::array<std::string_view, 5> xmlLanguage;
extern const std::array<std::string_view, 4> xmlMouseBoxState;
extern const std::array<std::string_view, 19> xmlMouseActMode;
extern const std::array<std::string_view, 2> xmlZoomState;
extern const std::array<std::string_view, 6> xmlCrossHMode;
extern const std::array<std::string_view, 5> xmlTxtLblMode;
extern const std::array<std::string_view, 4> xmlTxtLblAttachMode;
extern const std::array<std::string_view, 7> xmlVarKind;
extern const std::array<std::string_view, 3> xmlAlignment;
extern const std::array<std::string_view, 4> xmlFontStyle;

// The XML name of an enumeration value (empty when the ordinal is outside the table).
template <class E, std::size_t N>
std::string_view XmlEnumName(const std::array<std::string_view, N>& table, E value) {
  auto i = static_cast<std::size_t>(value);
  return i < N ? table[i] : std::string_view();
}

// Looks Name up in the table, ignoring ASCII case; true and the value when found.
template <class E, std::size_t N>
bool XmlEnumValue(const std::array<std::string_view, N>& table, std::string_view Name, E& value) {
  for (std::size_t i = 0; i < N; ++i)
    if (SameText(table[i], Name)) {
      value = static_cast<E>(i);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- drawing primitives and marks
//
// The drawing routines keep no state; they draw on the canvas handed in.  The printer's
// canvas is told apart from screen and bitmap canvases, as a few marks are drawn as
// strokes there.

// The outline through (x1, y1), (x1, y2), (x2, y2), (x2, y1) with the current pen; all
// four corners are covered, nothing is filled.
void DrawRectangle(TCanvas* Canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A frame: fsSimple one outline in ColorLine; the bevel styles two nested bevels from the
// four 3-D colours; fsNone nothing.
void DrawFrame(TCanvas* Canvas, TFrameStyle FrameStyle, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
               TColor ColorHighlight, TColor ColorLight, TColor ColorShadow, TColor ColorDkShadow, TColor ColorLine);
// Number of drawn marks; codes from MarkCount on draw a character (200..209 the digits).
constexpr int32_t MarkCount = 52;
// Mark MarkType in the pen colour around (x, y).  Marks 0..51 keep the brush colour.
void DrawMarkOnCanvas(TCanvas* Canvas, uint8_t MarkType, int32_t x, int32_t y);
// A new bitmap of side 2 * Size + 7 (Size clamped to 0..255) in BkgColor with the mark in
// its centre.
std::unique_ptr<TBitmap> CreateMarkAsBitmap(uint8_t MarkType, TColor MarkColor, TColor BkgColor, int32_t Size);
// Draws the bitmap on the printer's canvas at (X, Y), one printer pixel per bitmap pixel.
void PrintBitmap(const TBitmap* Bitmap, int32_t X, int32_t Y);
// The canvas font gets Size points at the font's own resolution (so printer canvases
// print the point size on paper).
void SetCanvasFontSizeScaled(TCanvas* Canvas, int32_t Size);
// True when the font drawn for FontName is an outline font; EQYRError when it is not
// installed.
bool FontIsTrueType(const std::string& FontName);

// ---------------------------------------------------------------- cross-hair and date-time label

// The settings of one cross-hair of a chart or colour scale.  Every field starts at zero;
// the owner sets its defaults.  Layer takes values 1..MaxLayer (2 unless the owner asks
// for more; the charts use 16).
// Every change raises the change notice (see TChangeNotifier): the control that shows it
// watches its ChangeWatchers, OnChange is the program's.
class TCrossHair : public TPersistent, public TChangeNotifier {
 public:
  explicit TCrossHair(int32_t MaxLayer = 2);

  double PosX() const { return FPosX; }
  void SetCrossHPosX(double Value);
  double PosY() const { return FPosY; }
  void SetCrossHPosY(double Value);
  TColor Color() const { return FColor; }
  void SetCrossHColor(TColor Value);
  int32_t Layer() const { return FLayer; }
  // Values below 1 become 1, above MaxLayer become MaxLayer.
  void SetCrossHLayer(int32_t Value);
  int32_t MaxLayer() const { return FMaxLayer; }
  TCrossHMode Mode() const { return FMode; }
  void SetCrossHMode(TCrossHMode Value);
  TPenStyle LineType() const { return FLineType; }
  void SetCrossHLineType(TPenStyle Value);
  int32_t LineWid() const { return FLineWid; }
  void SetCrossHLineWid(int32_t Value);

  // Stores both and calls Changed once, unless the position is the same.
  void SetPos(double xpos, double ypos);
  void Changed();
  // Copies every setting and the OnChange binding (not the watchers) from another
  // cross-hair, silently.
  void Assign(const TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  double FPosX = 0.0;
  double FPosY = 0.0;
  TColor FColor = 0;
  int32_t FLayer = 0;
  TCrossHMode FMode = TCrossHMode::chOff;
  TPenStyle FLineType = TPenStyle::psSolid;
  int32_t FLineWid = 0;
  int32_t FMaxLayer = 2;
};

// The format of date and time tick labels of an axis.  Every field starts at zero.
// Every change raises the change notice (see TChangeNotifier): the control that shows it
// watches its ChangeWatchers, OnChange is the program's.
class TDTLabel : public TPersistent, public TChangeNotifier {
 public:
  TDTLabel() = default;

  TTimeFormat TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TTimeFormat Value);
  char DateSeparator() const { return FDateSeparator; }
  void SetDateSeparator(char Value);
  char TimeSeparator() const { return FTimeSeparator; }
  void SetTimeSeparator(char Value);
  TYearLength YearLength() const { return FYearLength; }
  void SetYearLength(TYearLength Value);
  // Months shown by name instead of number.
  bool MonthName() const { return FMonthName; }
  void SetMonthName(bool Value);
  TDateOrder DateOrder() const { return FDateOrder; }
  void SetDAteOrder(TDateOrder Value);
  TDateForTime DateForTime() const { return FDateForTime; }
  void SetDateForTime(TDateForTime Value);

  void Changed();
  // Copies every field and the OnChange binding (not the watchers), silently.
  void Assign(const TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  TTimeFormat FTimeFormat = TTimeFormat::tfHHMMSS;
  char FDateSeparator = '\0';
  char FTimeSeparator = '\0';
  TYearLength FYearLength = TYearLength::ylNone;
  bool FMonthName = false;
  TDateOrder FDateOrder = TDateOrder::doMMDDYY;
  TDateForTime FDateForTime = TDateForTime::dtNone;
};

// ---------------------------------------------------------------- text label

// The data of a chart's text label: anchor, layer, attachment to the data, colours,
// shadow, alignment, font, caption, style and visibility, and its XML element
// "custtextlbl" (docs/textlabel-xml.md).  Drawing belongs to the owner.
// Every change raises the change notice (see TChangeNotifier): the control that shows it
// watches its ChangeWatchers, OnChange is the program's.
class TCustomTextLabel : public TPersistent, public TChangeNotifier {
 public:
  TCustomTextLabel();
  ~TCustomTextLabel() override;
  TCustomTextLabel(const TCustomTextLabel&) = delete;
  TCustomTextLabel& operator=(const TCustomTextLabel&) = delete;

  double PosX() const { return FPosX; }
  void SetTxtLblPosX(double Value);
  double PosY() const { return FPosY; }
  void SetTxtLblPosY(double Value);
  int32_t Layer() const { return FLayer; }
  // Only 1..16 are taken; other values change nothing.
  void SetTxtLblLayer(int32_t Value);
  TTxtLblAttachMode AttachToData() const { return FAttachToData; }
  void SetTxtLblScreenPos(TTxtLblAttachMode Value);
  TColor ColorBkg() const { return FColorBkg; }
  void SetTxtLblColorBkg(TColor Value);
  TColor ColorBorder() const { return FColorBorder; }
  void SetTxtLblColorBrd(TColor Value);
  TColor ColorShadow() const { return FColorShadow; }
  void SetTxtLblColorShadow(TColor Value);
  int32_t ShadowDx() const { return FShadowDx; }
  void SetTxtLblShadowDx(int32_t Value);
  int32_t ShadowDy() const { return FShadowDy; }
  void SetTxtLblShadowDy(int32_t Value);
  bool Transparent() const { return FTransparent; }
  void SetTxtLblTranspar(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetTxtLblAlignment(TAlignment Value);
  TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
  void SetTxtLblVertAlignment(TVerticalAlignment Value);
  // The label's own font; SetTxtLblFont copies the given font's settings into it.
  TFont* Font() const { return FFont.get(); }
  void SetTxtLblFont(const TFont* Value);
  TTxtLblMode Mode() const { return FMode; }
  void SetTxtLblMode(TTxtLblMode Value);
  const std::string& Caption() const { return FCaption; }
  // Control characters other than the line feed become blanks.
  void SetTxtLblCaption(const std::string& Value);
  bool Visible() const { return FVisible; }
  void SetTxtLblVisible(bool Value);

  void Changed();
  void Assign(const TPersistent* Source) override;

  // Writes the element to a text file open for writing: the XML declaration first when
  // CreateHeader is true; every line indented by Indent blanks (1..255).
  void WriteToOpenXMLFile(TTextFile& TextFile, bool CreateHeader, const std::string& ID, int32_t Indent) const;
  // Reads the first element with the given id (any case; an empty ID takes the first
  // element) from a text file open for reading; true when the whole element was read.
  bool ReadFromOpenXMLFile(TTextFile& TextFile, const std::string& ID);

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  double FPosX = 100.0;
  double FPosY = 10.0;
  int32_t FLayer = 1;
  TTxtLblAttachMode FAttachToData = TTxtLblAttachMode::tlamNone;
  TColor FColorBkg = 0xC0C0C0;
  TColor FColorBorder = 0;
  TColor FColorShadow = 0x808080;
  int32_t FShadowDx = 0;
  int32_t FShadowDy = 0;
  bool FTransparent = false;
  TAlignment FAlignment = TAlignment::taCenter;
  TVerticalAlignment FVerticalAlignment = TVerticalAlignment::vaBottom;
  std::unique_ptr<TFont> FFont;
  TTxtLblMode FMode = TTxtLblMode::tlsimple;
  std::string FCaption;
  bool FVisible = true;
};

}  // namespace qyr
QYR_PUBLIC_END
