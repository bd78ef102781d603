/*
 * Draws one row made of an optional left text, a framed box holding one number and an optional
 * right text. Each setter stores a new value only when it differs and then calls Changed, which
 * invalidates a transparent label or repaints an opaque one. Paint builds the whole picture in an
 * off-screen bitmap and asks NumberText for the box's text, which raises OnBeforeDisplay, so Paint
 * must stop at once if the handler freed the label. The bitmap is then copied to the control, with
 * white made see-through when the label is transparent. MouseMove records which of the three
 * regions the pointer is over.
 */
#include "gui/QYR_NumLab.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gui/internal/QYR_round.h"
#include "math/QYR_math1.h"
#include "platform/SysUtils.h"

namespace qyr {

using detail::RoundToInt64;

namespace {

// The last n characters of s (all of s when it is shorter).
std::string Tail(const std::string& s, int32_t n) {
  // A negative n counts as 0, so the result is then empty: Tail("00ff", 2) gives "ff", and
  // Tail("ff", 4) gives "ff" unchanged.
  const size_t k = static_cast<size_t>(std::max(0, n));
  return k >= s.size() ? s : s.substr(s.size() - k);
}

// The range of the hexadecimal, binary and octal display types: a 32-bit pattern read as
// signed or unsigned.
bool In32BitRange(double v) { return v >= -2147483648.0 && v <= 4294967295.0; }

}  // namespace

// The default size is 160 by 28 pixels, and the position the base class set is kept.
TNumLab::TNumLab(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(Left(), Top(), 160, 28); }

TNumLab::~TNumLab() = default;

void TNumLab::Changed() {
  if (FTransParent) Invalidate();
  else Repaint();
}

void TNumLab::SetLeftSpace(int32_t Value) {
  // The equality test runs before the limit is applied: on a control 160 wide, a value of 200 is
  // stored as 160.
  if (Value == FLeftSpace || Value < 0) return;
  FLeftSpace = std::min(Value, Width());
  Changed();
}

void TNumLab::SetEmpty(bool Value) {
  if (Value == FEmpty) return;
  FEmpty = Value;
  Changed();
}

void TNumLab::SetLabWidth(int32_t Value) {
  if (Value == FLabWidth) return;
  FLabWidth = Value;
  Changed();
}

void TNumLab::SetDecP(int32_t Value) {
  if (Value == FDecP || Value < 0) return;
  // Precision runs from 0 to 15: 20 is stored as 15.
  FDecP = std::min(Value, 15);
  Changed();
}

void TNumLab::SetFComma(bool Value) {
  if (Value == FComma) return;
  FComma = Value;
  Changed();
}

void TNumLab::SetFPlusSign(bool Value) {
  if (Value == FPlusSign) return;
  FPlusSign = Value;
  Changed();
}

void TNumLab::SetTransparent(bool Value) {
  if (Value == FTransParent) return;
  FTransParent = Value;
  SetTransparentBackground(Value);
  // Transparent: the parent repaints beneath the label (the control only invalidates).
  if (Value) Invalidate();
  else Repaint();
}

void TNumLab::SetLeftText(const std::string& Value) {
  if (Value == FLeftText) return;
  FLeftText = Value;
  Changed();
}

void TNumLab::SetRightText(const std::string& Value) {
  if (Value == FRightText) return;
  FRightText = Value;
  Changed();
}

void TNumLab::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Changed();
}

void TNumLab::SetStateText(const std::string& Value) {
  if (Value == FStateText) return;
  FStateText = Value;
  Changed();
}

void TNumLab::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Changed();
}

void TNumLab::SetLTAlignment(TAlignment Value) {
  if (Value == FLTAlignment) return;
  FLTAlignment = Value;
  Changed();
}

void TNumLab::SetRTAlignment(TAlignment Value) {
  if (Value == FRTAlignment) return;
  FRTAlignment = Value;
  Changed();
}

void TNumLab::SetOverFlowIndi(const std::string& Value) {
  if (Value == FOverFlowIndi) return;
  FOverFlowIndi = Value;
  Changed();
}

void TNumLab::SetLabValue(double Value) {
  // Compared bit for bit, so that NaN is stored (and shown) once like any other value.
  if (std::memcmp(&Value, &FLabValue, sizeof(double)) == 0) return;
  FLabValue = Value;
  Changed();
}

void TNumLab::SetEnabled(bool Value) {
  // There is no equality test here, so every call repaints; FEnabled is kept separately because
  // Paint reads it to choose the text colours.
  FEnabled = Value;
  TGraphicControl::SetEnabled(Value);
  Changed();
}

void TNumLab::SetColorLabBakG(TColor Value) {
  if (Value == FColorLabBakG) return;
  FColorLabBakG = Value;
  Changed();
}

void TNumLab::SetColorLabText(TColor Value) {
  if (Value == FColorLabText) return;
  FColorLabText = Value;
  Changed();
}

void TNumLab::SetColorOutBakG(TColor Value) {
  if (Value == FColorOutBakG) return;
  FColorOutBakG = Value;
  Changed();
}

void TNumLab::SetColorOutText(TColor Value) {
  if (Value == FColorOutText) return;
  FColorOutText = Value;
  Changed();
}

void TNumLab::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // Only the gray and white line colours follow the scheme; FColBlackLine keeps its value.
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  Changed();
}

void TNumLab::SetDisplayType(TDisplay Value) {
  if (Value == FDisplayType) return;
  FDisplayType = Value;
  Changed();
}

void TNumLab::SetDtFormat(const std::string& Value) {
  if (Value == FDtFormat) return;
  FDtFormat = Value;
  Changed();
}

void TNumLab::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // With FLeftSpace 35 and FLabWidth 80, X = 35 gives 0, X = 36 gives 1 and X = 116 gives 2, so
  // the box's left edge belongs to the left text.
  FMouseAreaCode = 0;
  if (X > FLeftSpace) FMouseAreaCode = 1;
  if (X > FLeftSpace + FLabWidth) FMouseAreaCode = 2;
  TGraphicControl::MouseMove(Shift, X, Y);
}

std::string TNumLab::NumberText(TCanvas* Canvas) {
  const double v = FLabValue;
  const int32_t p = FDecP;
  std::string t;
  bool fits = true;       // false: the value cannot be written in this display type
  bool ownSigns = true;   // the separator and the plus sign are set here
  int64_t r = 0;
  switch (FDisplayType) {
    case TDisplay::dtFloat:
      // Each printf-style case uses a minimum width of 1 and p as the precision: dtFixP with p = 2
      // and 3.14159 gives "3.14".
      t = Format("%*.*g", {1, p, v});
      break;
    case TDisplay::dtFixP:
      t = Format("%*.*f", {1, p, v});
      break;
    case TDisplay::dtExp:
      t = Format("%*.*e", {1, p, v});
      break;
    case TDisplay::dtHex: {
      ownSigns = false;
      // At most 8 hex digits; Tail keeps only the last q characters, so p = 2 and 4096 give "00"
      // from "1000".
      const int32_t q = std::min(p, 8);
      fits = In32BitRange(v) && RoundToInt64(v, r);
      if (fits) t = Tail(Format("%*.*x", {1, q, r}), q);
      break;
    }
    case TDisplay::dtZeroInt:
      // Halves round to even: 2147483647.5 would leave the 32-bit range.
      fits = v >= -2147483648.0 && v <= 2147483647.0 && RoundToInt64(v, r) && r >= INT32_MIN && r <= INT32_MAX;
      // The precision pads with zeros: p = 5 and 42 give "00042".
      if (fits) t = Format("%*.*d", {1, p, static_cast<int32_t>(r)});
      break;
    case TDisplay::dtInt:
      fits = RoundToInt64(v, r);
      // dtInt ignores the precision, and its range is limited only by RoundToInt64.
      if (fits) t = Format("%*.*d", {1, 0, r});
      break;
    case TDisplay::dtDateTime: {
      ownSigns = false;
      int y = 0, m = 0, d = 0;
      DecodeDate(v, y, m, d);  // 0/0/0 outside the years 1..9999
      // Year 0 is the marker for an undecodable date, so the overflow indicator is shown instead.
      fits = y != 0;
      if (fits) t = FormatDateTime(FDtFormat, v);
      break;
    }
    case TDisplay::dtState:
      ownSigns = false;
      t = FStateText;
      break;
    case TDisplay::dtBin: {
      ownSigns = false;
      const int32_t q = std::min(p, 32);
      fits = In32BitRange(v) && RoundToInt64(v, r);
      // Going through uint32_t passes the 32-bit pattern, so -1 and 4294967295 both show all ones;
      // q bits at most 32.
      if (fits) t = Tail(Bin(static_cast<int32_t>(static_cast<uint32_t>(r)), static_cast<Byte>(q)), q);
      break;
    }
    case TDisplay::dtOct: {
      const int32_t q = std::min(p, 12);
      fits = In32BitRange(v) && RoundToInt64(v, r);
      if (fits) t = Tail(Octal(static_cast<int32_t>(static_cast<uint32_t>(r)), static_cast<Byte>(q)), q);
      break;
    }
    case TDisplay::dtDeg:
      t = DegreeToStr(v, TDegreeFormat::dfDeg, p);
      // DegreeToStr signals a value it cannot write with an empty string, which is treated as
      // overflow.
      fits = !t.empty();
      break;
    case TDisplay::dtDegMin:
      t = DegreeToStr(v, TDegreeFormat::dfDegMin, p);
      fits = !t.empty();
      break;
    case TDisplay::dtDegMinSec:
      t = DegreeToStr(v, TDegreeFormat::dfDegMinSec, p);
      fits = !t.empty();
      break;
    case TDisplay::dtEEng:
      t = EEngStr(v, p);
      fits = !t.empty();
      break;
    case TDisplay::dtEEngNoDP:
      // This case differs from dtEEng only in passing the negated precision.
      t = EEngStr(v, -p);
      fits = !t.empty();
      break;
  }
  if (!fits) {
    t = FOverFlowIndi;
  } else if (ownSigns) {
    // The label keeps its own separator, whatever the system's is.
    std::replace(t.begin(), t.end(), FComma ? '.' : ',', FComma ? ',' : '.');
    // Only values above zero get the sign, so neither 0 nor NaN does.
    if (FPlusSign && v > 0) t.insert(0, 1, '+');
  }
  // The handler can change t; when it freed the label, nothing of the label is read after the
  // call, so the width check is skipped.
  if (!RaiseEvent(this, OnBeforeDisplay, this, t)) return t;  // the handler freed the label
  // The check runs after the handler, so its text is measured too; with FLabWidth 80, a text wider
  // than 74 pixels becomes the indicator.
  if (FDisplayType != TDisplay::dtState && Canvas->TextWidth(t) > FLabWidth - 6) t = FOverFlowIndi;
  return t;
}

TSize TNumLab::MinTextSize() const {
  // A 1x1 bitmap supplies a canvas, so text can be measured in the control's font without drawing
  // on screen.
  TBitmap probe(1, 1);
  TCanvas* c = probe.Canvas();
  c->SetFont(Font());
  int32_t w = FLeftSpace + FLabWidth;
  if (!FRightText.empty()) w += c->TextWidth(FRightText) + 13;
  // The sample mixes tall, descending and accented glyphs, so the height covers the tallest line
  // the font can produce; 4 pixels are added as margin.
  return TSize{w, c->TextHeight("(8g]}\u00DC\u00C4\u00A7") + 4};
}

void TNumLab::Paint() {
  const int32_t w = Width(), h = Height();
  // A zero-sized control cannot hold a bitmap, so nothing is drawn.
  if (w <= 0 || h <= 0) return;
  const int32_t ls = FLeftSpace, lw = FLabWidth;
  TBitmap bmp(w, h);
  TCanvas* c = bmp.Canvas();
  {
    TCanvasBatch batch(c);
    c->SetFont(Font());
    // A transparent label starts from white, because white is the colour made see-through at the
    // end.
    c->Brush()->SetColor(FTransParent ? clWhite : FColorOutBakG);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(TRect(0, 0, w, h));
    // The texts are centred vertically: a height of 28 and a text height of 16 give ty = 6.
    const int32_t ty = (h - c->TextHeight("(8g]}\u00DC\u00C4\u00A7")) / 2;
    // The texts are drawn without a background of their own: the bitmap has it.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    // A disabled text is drawn twice, first in white one pixel down and right, then in the shadow
    // colour on top, giving an etched look.
    auto sideText = [&](const std::string& s, int32_t x) {
      if (FEnabled) {
        c->Font()->SetColor(FColorOutText);
      } else {
        c->Font()->SetColor(clWhite);
        c->TextOut(x + 1, ty + 1, s);
        c->Font()->SetColor(clBtnShadow);
      }
      c->TextOut(x, ty, s);
    };
    if (!FLeftText.empty()) {
      const int32_t tw = c->TextWidth(FLeftText);
      int32_t x = 7;
      // With FLeftSpace 35 and a 20-pixel text, right justification gives x = 10 and centring
      // gives x = 7; left justification stays at 7.
      if (FLTAlignment == TAlignment::taRightJustify) x = ls - tw - 5;
      else if (FLTAlignment == TAlignment::taCenter) x = (ls - tw) / 2;
      sideText(FLeftText, x);
    }
    if (!FRightText.empty()) {
      const int32_t tw = c->TextWidth(FRightText);
      int32_t x = ls + lw + 7;
      // With width 160, FLeftSpace 35, FLabWidth 80 and a 20-pixel text, x is 122 by default, 134
      // when right-justified and 128 when centred in the space right of the box.
      if (FRTAlignment == TAlignment::taRightJustify) x = w - tw - 6;
      else if (FRTAlignment == TAlignment::taCenter) x = (w - ls - lw - tw) / 2 + ls + lw + 1;
      sideText(FRightText, x);
    }
    // The box: filled in its background (the outline in the pen's colour lies under the
    // frame), then the frame.
    if (FFrameStyle == TFrameStyle::fsNone) c->Pen()->SetColor(FColorLabBakG);
    else if (FFrameStyle == TFrameStyle::fsEmbossed) c->Pen()->SetColor(FColWhiteLine);
    else c->Pen()->SetColor(FColGrayLine);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Brush()->SetColor(FColorLabBakG);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Rectangle(ls + 1, 0, ls + lw + 1, h - 1);
    // The frame uses fixed colours here, while only the pen outline beneath it follows the scheme.
    DrawFrame(c, FFrameStyle, ls + 1, 0, ls + lw, h - 2, TColor(0xFFFFFF), TColor(0xC0C0C0), TColor(0x808080),
              clBlack, clBlack);
    if (!FEmpty) {
      // OnBeforeDisplay may free the label: nothing of it is touched then.
      const TAlive alive(this);
      const std::string t = NumberText(c);
      if (alive.Gone()) return;
      const int32_t tw = c->TextWidth(t);
      // Centred by default: FLeftSpace 35, FLabWidth 80 and a 30-pixel text give x = 62; left
      // justification gives 39 and right justification gives 83.
      int32_t x = ls + (lw - tw) / 2 + 2;
      if (FAlignment == TAlignment::taLeftJustify) x = ls + 4;
      else if (FAlignment == TAlignment::taRightJustify) x = ls + lw - tw - 2;
      c->Font()->SetColor(FEnabled ? FColorLabText : clBtnShadow);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      // Clipping to the box interior keeps a text that is too long, such as a dtState text or one
      // from the handler, inside the frame.
      c->TextRect(TRect(ls + 3, 2, ls + lw - 1, h - 3), x, ty, t);
    }
  }
  if (!FTransParent) {
    Canvas()->Draw(0, 0, &bmp);
    return;
  }
  // Transparent: the white surroundings let the parent show through; the box area is
  // opaque, combined (AND) with white, or with the box colour when the number is black.
  const TRect box(ls + 2, 2, ls + lw, h - 2);
  // The box is empty when FLabWidth is 2 or less or the height is 4 or less.
  const bool hasBox = box.Right > box.Left && box.Bottom > box.Top;
  // Merge copy ANDs each pixel with the brush, so white pixels inside the box take the box colour
  // and black digits stay black.
  if (hasBox && FColorLabText == clBlack) {
    TBitmap part(box.Width(), box.Height());
    part.Canvas()->Brush()->SetColor(FColorLabBakG);
    part.Canvas()->SetCopyMode(cmMergeCopy);
    part.Canvas()->CopyRect(TRect(0, 0, box.Width(), box.Height()), c, box);
    c->CopyRect(box, part.Canvas(), TRect(0, 0, box.Width(), box.Height()));
  }
  TControl::Paint();  // clears the transparent backing
  bmp.SetTransparentColor(clWhite);
  bmp.SetTransparent(true);
  Canvas()->Draw(0, 0, &bmp);
  // Transparency is switched off again so that the plain copy of the box that follows uses this
  // bitmap's pixels unchanged.
  bmp.SetTransparent(false);
  // The box is copied opaque over the transparent draw, so white inside it does not let the parent
  // show through.
  if (hasBox) Canvas()->CopyRect(box, c, box);
}

void TNumLab::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TNumLab*>(Source)) {
    FLeftSpace = src->FLeftSpace;
    FEmpty = src->FEmpty;
    FLabWidth = src->FLabWidth;
    FDecP = src->FDecP;
    FLeftText = src->FLeftText;
    FRightText = src->FRightText;
    FFrameStyle = src->FFrameStyle;
    FAlignment = src->FAlignment;
    FLTAlignment = src->FLTAlignment;
    FRTAlignment = src->FRTAlignment;
    FOverFlowIndi = src->FOverFlowIndi;
    FLabValue = src->FLabValue;
    FStateText = src->FStateText;
    // The platform backing is switched only on a change, as SetTransparent does.
    if (FTransParent != src->FTransParent) {
      FTransParent = src->FTransParent;
      SetTransparentBackground(FTransParent);
    }
    FColorLabBakG = src->FColorLabBakG;
    FColorLabText = src->FColorLabText;
    FColorOutBakG = src->FColorOutBakG;
    FColorOutText = src->FColorOutText;
    FColBlackLine = src->FColBlackLine;
    FColGrayLine = src->FColGrayLine;
    FColWhiteLine = src->FColWhiteLine;
    FColorScheme = src->FColorScheme;
    FDisplayType = src->FDisplayType;
    // All fields are copied first so that there is a single repaint at the end.
    Changed();
    return;
  }
  // Any other source is left to the base class.
  TGraphicControl::Assign(Source);
}

void TNumLab::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TNumLab*>(Dest)) {
    // Copying to another TNumLab goes through its Assign, so both directions copy the same fields.
    d->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

}  // namespace qyr
