// Colours, pens, brushes and fonts.  The canvas is in Graphics_canvas.cpp, the picture
// classes in Graphics_pictures.cpp.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintDevice>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/QtGraphics.h"

namespace qyr {

namespace {

// The fixed system colour table (index = low byte of the system colour), RGB values of a
// plain light desktop.  Programs get the same colours on every machine.
constexpr TColor kSysColors[31] = {
    RGB(200, 200, 200),  // 0 scroll bar
    RGB(0, 0, 0),        // 1 background
    RGB(153, 180, 209),  // 2 active caption
    RGB(191, 205, 219),  // 3 inactive caption
    RGB(240, 240, 240),  // 4 menu
    RGB(255, 255, 255),  // 5 window
    RGB(100, 100, 100),  // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 window text
    RGB(0, 0, 0),        // 9 caption text
    RGB(180, 180, 180),  // 10 active border
    RGB(244, 247, 252),  // 11 inactive border
    RGB(171, 171, 171),  // 12 application work space
    RGB(0, 120, 215),    // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(240, 240, 240),  // 15 button face
    RGB(160, 160, 160),  // 16 button shadow
    RGB(109, 109, 109),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(0, 0, 0),        // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(105, 105, 105),  // 21 3-D dark shadow
    RGB(227, 227, 227),  // 22 3-D light
    RGB(0, 0, 0),        // 23 info text
    RGB(255, 255, 225),  // 24 info background
    RGB(0, 0, 0),        // 25 (unused)
    RGB(0, 102, 204),    // 26 hot light
    RGB(185, 209, 234),  // 27 gradient active caption
    RGB(215, 228, 242),  // 28 gradient inactive caption
    RGB(51, 153, 255),   // 29 menu highlight
    RGB(240, 240, 240),  // 30 menu bar
};

struct ColorName {
  TColor Value;
  const char* Name;
};
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

}  // namespace

TColor ColorToRGB(TColor Color) {
  if ((static_cast<uint32_t>(Color) & 0xFF000000u) == 0xFF000000u) {
    uint32_t idx = static_cast<uint32_t>(Color) & 0xFFu;
    return idx < std::size(kSysColors) ? kSysColors[idx] : clBlack;
  }
  return Color;
}

bool ColorToIdent(TColor Color, std::string& Ident) {
  for (const auto& n : kColorNames)
    if (n.Value == Color) {
      Ident = n.Name;
      return true;
    }
  return false;
}

bool IdentToColor(const std::string& Ident, TColor& Color) {
  for (const auto& n : kColorNames)
    if (SameText(Ident, n.Name)) {
      Color = n.Value;
      return true;
    }
  return false;
}

std::string ColorToString(TColor Color) {
  std::string s;
  if (ColorToIdent(Color, s)) return s;
  return "$" + IntToHex(static_cast<uint32_t>(Color), 8);
}

TColor StringToColor(const std::string& S) {
  TColor c;
  if (IdentToColor(Trim(S), c)) return c;
  try {
    int64_t v = StrToInt64(Trim(S));
    if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX)) throw EConvertError("");
    return static_cast<TColor>(static_cast<uint32_t>(v));
  } catch (const EConvertError&) {
    throw EConvertError("'" + S + "' is not a valid colour");
  }
}

void GetColorValues(const std::function<void(const std::string&)>& Proc) {
  for (const auto& n : kColorNames) Proc(n.Name);
}

QColor ToQColor(TColor Color) {
  uint32_t c = static_cast<uint32_t>(ColorToRGB(Color));
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& Color) {
  return RGB(static_cast<uint8_t>(Color.red()), static_cast<uint8_t>(Color.green()), static_cast<uint8_t>(Color.blue()));
}

TColor FromQRgb(unsigned int Rgb) {
  return RGB(static_cast<uint8_t>((Rgb >> 16) & 0xFF), static_cast<uint8_t>((Rgb >> 8) & 0xFF),
             static_cast<uint8_t>(Rgb & 0xFF));
}

// ---------------------------------------------------------------- pen, brush, font

void TGraphicsObject::Changed() { NotifyChange(this); }

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}
void TPen::SetWidth(int32_t Value) {
  Value = std::max(1, Value);
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}
void TPen::Assign(const TPersistent* Source) {
  if (auto p = dynamic_cast<const TPen*>(Source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
  if (Value == FColor && FStyle != TBrushStyle::bsClear) return;
  FColor = Value;
  if (FStyle == TBrushStyle::bsClear) FStyle = TBrushStyle::bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TBrush::Assign(const TPersistent* Source) {
  if (auto b = dynamic_cast<const TBrush*>(Source)) {
    FColor = b->FColor;
    FStyle = b->FStyle;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

namespace {
bool FamilyInstalled(const QString& Family) {
  for (const QString& f : QFontDatabase::families())
    if (f.compare(Family, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The family drawn for the dialog faces (MS Sans Serif, Tahoma and their kin), in which
// forms are laid out.  It is chosen by its metrics: at 8 points (11 pixels) the dialog
// faces have a 13-pixel cell and an average character width of about 5.8 pixels.  Of the
// Debian fonts, DejaVu Sans Condensed has the same cell and averages 6.1 pixels over the
// letters; DejaVu Sans has the cell too but averages 6.9, so that captions laid out for
// the dialog faces do not fit (Liberation Sans averages 6.4 with a 12-pixel cell).  The
// first installed family of the list is taken.
const std::string& DialogFaceSubstitute() {
  static const std::string name = [] {
    static const char* const kByFit[] = {"DejaVu Sans Condensed", "DejaVu Sans"};
    if (QGuiApplication::instance() == nullptr) return std::string(kByFit[0]);
    for (const char* f : kByFit)
      if (FamilyInstalled(QString::fromLatin1(f))) return std::string(f);
    return std::string(kByFit[std::size(kByFit) - 1]);
  }();
  return name;
}
}  // namespace

std::string SubstituteFontName(const std::string& Name) {
  static const char* const kDialog[] = {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "MS Shell Dlg",
                                        "MS Shell Dlg 2"};
  for (const char* n : kDialog)
    if (SameText(Name, n)) return DialogFaceSubstitute();
  static const char* const kSans[] = {"Arial", "Segoe UI", "Verdana"};
  for (const char* n : kSans)
    if (SameText(Name, n)) return "DejaVu Sans";
  if (SameText(Name, "Courier New") || SameText(Name, "Courier") || SameText(Name, "Consolas")) return "DejaVu Sans Mono";
  if (SameText(Name, "Times New Roman") || SameText(Name, "Times")) return "DejaVu Serif";
  return Name;
}

bool FontInstalled(const std::string& Name) { return FamilyInstalled(ToQString(SubstituteFontName(Name))); }

bool FontIsScalable(const std::string& Name) {
  if (!FontInstalled(Name)) return false;
  return QFontDatabase::isSmoothlyScalable(ToQString(SubstituteFontName(Name)));
}

namespace {
int32_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  // a * b / c rounded half away from zero, as the integer scaling of font sizes does.
  int64_t n = a * b;
  int64_t q = (std::llabs(n) * 2 + std::llabs(c)) / (2 * std::llabs(c));
  return static_cast<int32_t>(((n < 0) != (c < 0)) ? -q : q);
}
}  // namespace

TFont::TFont() { FHeight = -MulDivRound(8, FPixelsPerInch, 72); }

void TFont::SetName(const std::string& Value) {
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Changed();
}
int32_t TFont::Size() const { return -MulDivRound(FHeight, 72, FPixelsPerInch); }
void TFont::SetSize(int32_t Value) { SetHeight(-MulDivRound(Value, FPixelsPerInch, 72)); }
void TFont::SetHeight(int32_t Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}
void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}
void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TFont::SetOrientation(int32_t Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  Changed();
}
void TFont::SetCharset(TFontCharset Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Changed();
}
void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  Changed();
}
void TFont::SetQuality(TFontQuality Value) {
  if (Value == FQuality) return;
  FQuality = Value;
  Changed();
}
void TFont::SetPixelsPerInch(int32_t Value) {
  if (Value <= 0) throw EInvalidGraphicOperation("Font resolution must be positive");
  FPixelsPerInch = Value;
}
void TFont::Assign(const TPersistent* Source) {
  if (auto f = dynamic_cast<const TFont*>(Source)) {
    FName = f->FName;
    FColor = f->FColor;
    FStyle = f->FStyle;
    FOrientation = f->FOrientation;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    FQuality = f->FQuality;
    if (f->FPixelsPerInch != FPixelsPerInch)
      FHeight = -MulDivRound(f->Size(), FPixelsPerInch, 72);
    else
      FHeight = f->FHeight;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

QFont ToQFont(const TFont& Font, QPaintDevice* Device) {
  QFont f(ToQString(SubstituteFontName(Font.Name())));
  f.setBold(Font.Style().Contains(TFontStyle::fsBold));
  f.setItalic(Font.Style().Contains(TFontStyle::fsItalic));
  f.setUnderline(Font.Style().Contains(TFontStyle::fsUnderline));
  f.setStrikeOut(Font.Style().Contains(TFontStyle::fsStrikeOut));
  if (Font.Pitch() == TFontPitch::fpFixed) {
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
  }
  // Glyphs advance by whole pixels, one glyph per character, without kerning or ligatures:
  // the width of a text is then the sum of the widths of its characters, so caret positions
  // built from prefix widths never drift from the drawn text.
  int strategy = QFont::PreferNoShaping;
  switch (Font.Quality()) {
    case TFontQuality::fqDraft:
    case TFontQuality::fqNonAntialiased:
      strategy |= QFont::NoAntialias;
      break;
    case TFontQuality::fqAntialiased:
    case TFontQuality::fqClearType:
    case TFontQuality::fqClearTypeNatural:
      strategy |= QFont::PreferAntialias;
      break;
    default:
      break;
  }
  f.setStyleStrategy(static_cast<QFont::StyleStrategy>(strategy));
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  int32_t h = Font.Height();
  if (h < 0) {
    f.setPixelSize(std::max(1, -h));
  } else if (h > 0) {
    // A positive height is the cell height (ascent + descent): scale the em size to it.
    f.setPixelSize(std::max(1, h));
    QFontMetrics fm = Device ? QFontMetrics(f, Device) : QFontMetrics(f);
    int cell = std::max(1, fm.height());
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * h / cell))));
  } else {
    f.setPixelSize(std::max(1, MulDivRound(8, Font.PixelsPerInch(), 72)));
  }
  return f;
}

void FromQFont(const QFont& QF, TFont& Font) {
  Font.SetName(FromQString(QF.family()));
  if (QF.pixelSize() > 0)
    Font.SetHeight(-QF.pixelSize());
  else if (QF.pointSizeF() > 0)
    Font.SetSize(static_cast<int32_t>(std::lround(QF.pointSizeF())));
  TFontStyles st;
  if (QF.bold()) st += TFontStyle::fsBold;
  if (QF.italic()) st += TFontStyle::fsItalic;
  if (QF.underline()) st += TFontStyle::fsUnderline;
  if (QF.strikeOut()) st += TFontStyle::fsStrikeOut;
  Font.SetStyle(st);
  Font.SetPitch(QF.fixedPitch() ? TFontPitch::fpFixed : TFontPitch::fpDefault);
}

// ---------------------------------------------------------------- fast drawing

std::atomic<bool> detail::GFastDrawing{true};

namespace {
// QYR_FAST_DRAWING=0 switches it off from the start.
const bool kFastDrawingFromEnvironment = [] {
  const char* v = std::getenv("QYR_FAST_DRAWING");
  if (v && std::string_view(v) == "0") SetFastDrawing(false);
  return true;
}();
}  // namespace

}  // namespace qyr
