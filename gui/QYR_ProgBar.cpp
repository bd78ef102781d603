/*
 * Draws a progress bar: a margin colour, a track filled with a colour or a stretched picture, a
 * bar whose length is the value's share of the range, grid lines, an inner and an outer frame, and
 * an optional rotated value text. The bar has one colour or is drawn strip by strip from a
 * gradient table in one of three mappings. The value can advance by itself on timer 1: InitTimer
 * arms the start interval, and the first tick switches to the repeat interval through UpdateTimer;
 * each tick adds the step, repaints and raises OnAutoInc. Paint builds everything in an off-screen
 * bitmap; OnShowValue runs inside Paint and may free the bar.
 */
#include "gui/QYR_ProgBar.h"

#include <algorithm>
#include <cmath>

#include "base/QYR_qyrcolors.h"
#include "base/QYR_stringl.h"
#include "platform/SysUtils.h"
#include "gui/internal/QYR_setters.h"

namespace qyr {

namespace {

// Rounds a value that is known to be finite after limiting it to +-Limit.
int32_t RoundLimited(double x, double Limit) { return static_cast<int32_t>(Round(std::clamp(x, -Limit, Limit))); }

}  // namespace

// AuxBmp holds the background picture; it starts as a small empty-content bitmap, so it is never
// null.
TProgBar::TProgBar(TComponent* AOwner) : TGraphicControl(AOwner), AuxBmp(std::make_unique<TBitmap>(10, 10)) {
  // The default gradient runs linearly between the two fixed end colours, with i / 1023.0 as the
  // fraction.
  for (int32_t i = 0; i < NrBarColors; ++i)
    FBarColorArray[i] = InterpolateColor(TColor(0xFF0000), TColor(0x0000FF), i / 1023.0);
  SetBounds(Left(), Top(), 300, 28);
}

TProgBar::~TProgBar() {
  // Timer 1 is killed only when one was started.
  if (FTimerHandle) KillTimer(1);
}

void TProgBar::Assign(const TPersistent* Source) {
  const auto* src = dynamic_cast<const TProgBar*>(Source);
  if (!src) {
    TGraphicControl::Assign(Source);
    return;
  }
  FOuterFrameSt = src->FOuterFrameSt;
  FInnerFrameSt = src->FInnerFrameSt;
  FProgValue = src->FProgValue;
  FProgMin = src->FProgMin;
  FProgMax = src->FProgMax;
  FColorMargin = src->FColorMargin;
  FColBlackLine = src->FColBlackLine;
  FColGrayLine = src->FColGrayLine;
  FColWhiteLine = src->FColWhiteLine;
  FColorScheme = src->FColorScheme;
  FDirection = src->FDirection;
  FBarColorArray = src->FBarColorArray;
  FColorBakG = src->FColorBakG;
  FColorGrad = src->FColorGrad;
  FColorGrid = src->FColorGrid;
  FGridDist = src->FGridDist;
  FColorMapMode = src->FColorMapMode;
  FMarginLeft = src->FMarginLeft;
  FMarginRight = src->FMarginRight;
  FMarginTop = src->FMarginTop;
  FMarginBottom = src->FMarginBottom;
  // The copy gets the picture itself, not only its name.
  FBakGndFile = src->FBakGndFile;
  // The picture is copied into this bar's own bitmap; timer settings, the step and OnAutoInc are
  // not copied.
  AuxBmp->Assign(src->AuxBmp.get());
  FTextPosX = src->FTextPosX;
  FTextPosY = src->FTextPosY;
  FTextDecPlaces = src->FTextDecPlaces;
  FTextAngle = src->FTextAngle;
  FAlignment = src->FAlignment;
  OnShowValue = src->OnShowValue;
  FShowValue = src->FShowValue;
  Repaint();
}

void TProgBar::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TProgBar*>(Dest)) d->Assign(this);
  else TGraphicControl::AssignTo(Dest);
}

void TProgBar::SetRange(double min, double max) {
  // The two ends are ordered: SetRange(10, 0) stores 0 as min and 10 as max; SetPBarMin and
  // SetPBarMax store their value without ordering.
  FProgMin = std::min(min, max);
  FProgMax = std::max(min, max);
  Repaint();
}

void TProgBar::SetPBarValue(double Value) {
  if (Value == FProgValue) return;
  FProgValue = Value;
  Repaint();
}

void TProgBar::SetPBarMin(double Value) {
  if (Value == FProgMin) return;
  FProgMin = Value;
  Repaint();
}

void TProgBar::SetPBarMax(double Value) {
  if (Value == FProgMax) return;
  FProgMax = Value;
  Repaint();
}

TColor TProgBar::GetBarColorElem(int32_t ix) const {
  // Any index outside the table throws EQYRProgBar naming the component.
  if (ix < 0 || ix >= NrBarColors)
    throw EQYRProgBar("Component \"" + Name() + "\": colour index " + IntToStr(ix) + " out of range");
  return FBarColorArray[ix];
}

void TProgBar::SetBarColorElem(int32_t ix, TColor Value) {
  if (ix < 0 || ix >= NrBarColors)
    throw EQYRProgBar("Component \"" + Name() + "\": colour index " + IntToStr(ix) + " out of range");
  FBarColorArray[ix] = Value;
}

void TProgBar::InterpolateBarColors() {
  // Both end entries stay as they are; every entry between is recomputed, so single colours set
  // before are overwritten.
  for (int32_t i = 1; i < NrBarColors - 1; ++i)
    FBarColorArray[i] = InterpolateColor(FBarColorArray[0], FBarColorArray[NrBarColors - 1], i / 1023.0);
}

void TProgBar::SetColorMin(TColor Value) {
  // No equality test: each call recomputes the gradient and repaints.
  FBarColorArray[0] = Value;
  InterpolateBarColors();
  Repaint();
}

void TProgBar::SetColorMax(TColor Value) {
  FBarColorArray[NrBarColors - 1] = Value;
  InterpolateBarColors();
  Repaint();
}

// ---------------------------------------------------------------- automatic increment

void TProgBar::InitTimer() {
  // FIsStart marks the first interval, so that DoTimer switches to the repeat interval after the
  // first tick.
  FIsStart = true;
  // Timer 1 is killed first, so at most one timer runs.
  KillTimer(1);
  FTimerHandle = false;
  if (FStartIv > 0 && FTimerEnabled) {
    // A failed SetTimer throws instead of leaving the bar silently without ticks.
    if (!SetTimer(1, static_cast<uint32_t>(FStartIv)))
      throw EQYRProgBar("Component \"" + Name() + "\": no timer available");
    FTimerHandle = true;
  }
}

void TProgBar::UpdateTimer() {
  FIsStart = false;
  KillTimer(1);
  FTimerHandle = false;
  if (FRepeatIv > 0 && FTimerEnabled) {
    if (!SetTimer(1, static_cast<uint32_t>(FRepeatIv)))
      throw EQYRProgBar("Component \"" + Name() + "\": no timer available");
    FTimerHandle = true;
  }
}

void TProgBar::SetAutoInc(bool Value) {
  if (Value == FTimerEnabled) return;
  FTimerEnabled = Value;
  // While designing, only the flag is stored and no timer runs.
  if (Designing()) return;
  if (Value) {
    InitTimer();
  } else {
    KillTimer(1);
    FTimerHandle = false;
  }
}

void TProgBar::SetAutoIncStep(double Value) {
  // A step of zero is ignored, as it would never move the bar.
  if (Value != 0 && Value != FAutoIncStep) FAutoIncStep = Value;
}

void TProgBar::SetRepeatIv(int32_t Value) {
  // Intervals below 10 are raised to 10: 3 is stored as 10.
  Value = std::max(Value, 10);
  if (Value == FRepeatIv) return;
  FRepeatIv = Value;
  // The timer restarts with the new repeat interval.
  if (!Designing()) UpdateTimer();
}

void TProgBar::SetStartIv(int32_t Value) {
  Value = std::max(Value, 10);
  if (Value == FStartIv) return;
  FStartIv = Value;
  // A new start interval restarts the sequence from the start interval.
  if (!Designing()) InitTimer();
}

void TProgBar::SetOnAutoInc(TNotifyEvent Value) {
  FOnAutoInc = std::move(Value);
  if (!Designing()) UpdateTimer();
}

void TProgBar::TimerFired(uint32_t TimerID) {
  // Only timer 1 belongs to the bar.
  if (TimerID == 1) DoTimer();
}

void TProgBar::AutoIncEvent() {
  FProgValue += FAutoIncStep;
  Repaint();
}

void TProgBar::DoTimer() {
  // The interval is switched before the work, so the repeat interval applies from the second tick
  // on.
  if (FIsStart) UpdateTimer();
  const TAlive alive(this);
  AutoIncEvent();  // the repaint raises OnShowValue, which may free the bar
  if (alive.Gone()) return;
  (void)RaiseEvent(this, FOnAutoInc, this);
}

// ---------------------------------------------------------------- other settings

#define QYR_PB_SETTER(Name, Field, Type) QYR_CHANGE_SETTER(TProgBar, Name, Field, Type, Repaint())
// Each line defines a setter through QYR_CHANGE_SETTER, with Repaint() as the action.
QYR_PB_SETTER(SetDirection, FDirection, TDirection)
QYR_PB_SETTER(SetColorMapMode, FColorMapMode, TColorMapping)
QYR_PB_SETTER(SetAlignment, FAlignment, TAlignment)
QYR_PB_SETTER(SetColorMargin, FColorMargin, TColor)
QYR_PB_SETTER(SetColorBakG, FColorBakG, TColor)
QYR_PB_SETTER(SetColorGrid, FColorGrid, TColor)
QYR_PB_SETTER(SetGridDist, FGridDist, int32_t)
QYR_PB_SETTER(SetMarginTop, FMarginTop, int32_t)
QYR_PB_SETTER(SetMarginRight, FMarginRight, int32_t)
QYR_PB_SETTER(SetMarginLeft, FMarginLeft, int32_t)
QYR_PB_SETTER(SetMarginBottom, FMarginBottom, int32_t)
QYR_PB_SETTER(SetColorGrad, FColorGrad, bool)
QYR_PB_SETTER(SetOuterFrameStyle, FOuterFrameSt, TFrameStyle)
QYR_PB_SETTER(SetInnerFrameStyle, FInnerFrameSt, TFrameStyle)
#undef QYR_PB_SETTER

void TProgBar::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // Only the gray and white line colours follow the scheme; FColBlackLine keeps its value.
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  Repaint();
}

void TProgBar::SetBakGndFile(const std::string& Value) {
  if (Value.empty()) {
    // Only the name is cleared; Paint draws no picture while the name is empty, although AuxBmp
    // keeps it.
    FBakGndFile.clear();
  } else {
    // The file is loaded into a new bitmap, so AuxBmp and the name change only after a successful
    // load.
    auto bmp = std::make_unique<TBitmap>();
    try {
      bmp->LoadFromFile(Value);
    } catch (const Exception&) {
      return;  // an unreadable picture keeps the old one
    }
    AuxBmp = std::move(bmp);
    FBakGndFile = Value;
  }
  Repaint();
}

void TProgBar::SetTextPosX(int32_t Value) {
  // The upper limit is at least 0, so std::clamp never gets a high bound below its low one on a
  // zero-sized control.
  FTextPosX = std::clamp(Value, 0, std::max(0, Width()));
  Repaint();
}

void TProgBar::SetTextPosY(int32_t Value) {
  FTextPosY = std::clamp(Value, 0, std::max(0, Height()));
  Repaint();
}

void TProgBar::SetTextDecPl(int32_t Value) {
  // From -2 to 10 decimal places.
  FTextDecPlaces = std::clamp(Value, -2, 10);
  Repaint();
}

void TProgBar::SetTextAngle(int32_t Value) {
  // From 0 to 360 degrees.
  FTextAngle = std::clamp(Value, 0, 360);
  Repaint();
}

void TProgBar::SetShowValue(bool Value) {
  FShowValue = Value;
  Repaint();
}

// ---------------------------------------------------------------- drawing

std::string TProgBar::ValueText() const {
  // The settings -1 and -2 are exchanged before strff is called; other values pass unchanged, with
  // a width of 1.
  int32_t d = FTextDecPlaces;
  if (d == -1) d = -2;
  else if (d == -2) d = -1;
  return strff(FProgValue, 1, d);
}

int32_t TProgBar::BarLength() const {
  const bool vertical = FDirection == TDirection::dirUpward || FDirection == TDirection::dirDownward;
  const int32_t T = vertical ? Height() - FMarginTop - FMarginBottom : Width() - FMarginLeft - FMarginRight;
  double f;
  // An empty range shows a full bar once the value reaches max and no bar otherwise; with a track
  // of 280 and the range 0 to 100, the value 25 gives f = 0.25 and a length of 70.
  if (FProgMax == FProgMin) f = FProgValue >= FProgMax ? 1.0 : 0.0;
  else f = (FProgValue - FProgMin) / (FProgMax - FProgMin);
  // NaN, which also results from infinite ends, draws no bar.
  if (std::isnan(f)) return 0;
  // A value far outside the range draws past the track, but never further than the
  // control reaches.
  const double extent = std::max(vertical ? Height() : Width(), 1);
  // The value 1000 in the range 0 to 100 gives 2800, limited to a width of 300; a negative result
  // draws no bar, since Paint needs L > 0.
  return RoundLimited(T * f, extent);
}

// Draws the frame of the rectangle from (l, t) to (r, b), with the right and bottom edges
// exclusive.
void TProgBar::DrawBarFrame(TCanvas* c, TFrameStyle Style, int32_t l, int32_t t, int32_t r, int32_t b) const {
  TPen* pen = c->Pen();
  auto outline = [&](TColor col, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    pen->SetColor(col);
    DrawRectangle(c, x1, y1, x2, y2);
  };
  // Bevel lines run one pixel inside, top-left first and bottom-right second, and a gray outline
  // closes the frame.
  auto bevel = [&](TColor topLeft, TColor bottomRight) {
    pen->SetColor(topLeft);
    c->MoveTo(l + 1, b - 2);
    c->LineTo(l + 1, t + 1);
    c->LineTo(r - 1, t + 1);
    pen->SetColor(bottomRight);
    c->MoveTo(l + 2, b - 2);
    c->LineTo(r - 2, b - 2);
    c->LineTo(r - 2, t + 1);
    outline(FColGrayLine, l, t, r - 1, b - 1);
  };
  switch (Style) {
    case TFrameStyle::fsNone:
      // fsNone and fsSimple return before the corner pixels are set.
      return;
    case TFrameStyle::fsSimple:
      outline(FColGrayLine, l, t, r - 1, b - 1);
      return;
    case TFrameStyle::fsLowered:
      bevel(FColBlackLine, FColWhiteLine);
      break;
    case TFrameStyle::fsRaised:
      bevel(FColWhiteLine, FColBlackLine);
      break;
    case TFrameStyle::fsEmbossed:
      outline(FColGrayLine, l + 1, t + 1, r, b);
      outline(FColWhiteLine, l, t, r - 1, b - 1);
      break;
    case TFrameStyle::fsEngraved:
      outline(FColWhiteLine, l + 1, t + 1, r, b);
      outline(FColGrayLine, l, t, r - 1, b - 1);
      break;
  }
  // The bottom-left and top-right corner pixels take the margin colour.
  c->SetPixels(l, b - 1, FColorMargin);
  c->SetPixels(r - 1, t, FColorMargin);
}

void TProgBar::Paint() {
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  TBitmap bmp(W, H);
  {
  TCanvas* c = bmp.Canvas();
  TCanvasBatch batch(c);
  const int32_t ml = FMarginLeft, mr = FMarginRight, mt = FMarginTop, mb = FMarginBottom;
  const TRect track(ml, mt, W - mr, H - mb);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorMargin);
  // The whole control gets the margin colour, and then the track is filled with the background
  // colour.
  c->FillRect(Rect(0, 0, W, H));
  c->Brush()->SetColor(FColorBakG);
  c->FillRect(track);
  if (!FBakGndFile.empty() && !AuxBmp->Empty()) {
    try {
      c->StretchDraw(track, AuxBmp.get());
    } catch (const Exception&) {
      // If the picture cannot be drawn, the track is filled again with the background brush that
      // is still set.
      c->FillRect(track);
    }
  }

  const bool vertical = FDirection == TDirection::dirUpward || FDirection == TDirection::dirDownward;
  const int32_t T = vertical ? H - mt - mb : W - ml - mr;
  const int32_t L = BarLength();
  if (L > 0) {
    // The rectangle the bar covers.
    TRect bar;
    switch (FDirection) {
      // The bar grows from the track edge given by the direction: from the bottom for dirUpward,
      // from the right for dirLeftward.
      case TDirection::dirUpward: bar = TRect(ml, H - mb - L, W - mr, H - mb); break;
      case TDirection::dirDownward: bar = TRect(ml, mt, W - mr, mt + L); break;
      case TDirection::dirLeftward: bar = TRect(W - mr - L, mt, W - mr, H - mb); break;
      case TDirection::dirRightward: bar = TRect(ml, mt, ml + L, H - mb); break;
    }
    if (!FColorGrad) {
      // Without a gradient, the bar uses the first table entry.
      c->Brush()->SetColor(FBarColorArray[0]);
      c->FillRect(bar);
    } else {
      // scaleT maps a track pixel to a colour index: a track of 280 gives about 3.654.
      const double scaleT = T != 0 ? 1023.0 / T : 0.0;
      const int32_t tipShift = RoundLimited((L - 1) * scaleT, 1e9);
      for (int32_t d = 0; d < L; ++d) {
        double k;
        switch (FColorMapMode) {
          // cgmCover ties colours to track positions, so the bar uncovers a fixed gradient;
          // cgmStretch squeezes the whole gradient into the current length.
          case TColorMapping::cgmCover: k = Round(d * scaleT); break;
          case TColorMapping::cgmStretch: k = Round(d * 1023.0 / L); break;
          // Otherwise the gradient is shifted so the tip (d = L - 1) always gets index 1023: with
          // a track of 280 and L = 70, tipShift is 252 and d = 0 gets 771.
          default: k = static_cast<double>(RoundLimited(d * scaleT, 1e9)) - tipShift + 1023; break;
        }
        // The index is clamped to the table in case rounding leaves its range.
        c->Brush()->SetColor(FBarColorArray[std::clamp(static_cast<int32_t>(k), 0, NrBarColors - 1)]);
        switch (FDirection) {
          // Each pass fills a one-pixel strip across the track at distance d from the bar's start.
          case TDirection::dirUpward: c->FillRect(TRect(ml, H - mb - 1 - d, W - mr, H - mb - d)); break;
          case TDirection::dirDownward: c->FillRect(TRect(ml, mt + d, W - mr, mt + d + 1)); break;
          case TDirection::dirLeftward: c->FillRect(TRect(W - mr - 1 - d, mt, W - mr - d, H - mb)); break;
          case TDirection::dirRightward: c->FillRect(TRect(ml + d, mt, ml + d + 1, H - mb)); break;
        }
      }
    }
    // Lines are drawn every FGridDist pixels from the bar's start, and only inside the bar: L = 70
    // and a distance of 20 give lines at 0, 20, 40 and 60.
    if (FGridDist > 1) {
      c->Pen()->SetStyle(TPenStyle::psSolid);
      c->Pen()->SetWidth(1);
      c->Pen()->SetMode(TPenMode::pmCopy);
      c->Pen()->SetColor(FColorGrid);
      for (int32_t i = 0;; ++i) {
        const int32_t step = i * FGridDist;
        if (step >= L) break;
        switch (FDirection) {
          case TDirection::dirUpward:
            c->MoveTo(ml, H - mb - 1 - step);
            c->LineTo(W - mr, H - mb - 1 - step);
            break;
          case TDirection::dirDownward:
            c->MoveTo(ml, mt + step);
            c->LineTo(W - mr, mt + step);
            break;
          case TDirection::dirLeftward:
            c->MoveTo(W - mr - step, mt);
            c->LineTo(W - mr - step, H - mb);
            break;
          case TDirection::dirRightward:
            c->MoveTo(ml + step, mt);
            c->LineTo(ml + step, H - mb);
            break;
        }
      }
    }
  }

  // The pen is reset here because the grid settings are skipped when there is no bar or no grid.
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetWidth(1);
  c->Pen()->SetMode(TPenMode::pmCopy);
  // The inner frame lies two pixels outside the track, and the outer frame covers the whole
  // control.
  DrawBarFrame(c, FInnerFrameSt, ml - 2, mt - 2, W - mr + 2, H - mb + 2);
  DrawBarFrame(c, FOuterFrameSt, 0, 0, W, H);

  if (FShowValue) {
    std::string text = ValueText();
    if (!RaiseEvent(this, OnShowValue, this, text)) return;  // the handler freed the bar
    c->Font()->Assign(Font());
    // Font orientation is given in tenths of a degree: 90 degrees becomes 900.
    c->Font()->SetOrientation(FTextAngle * 10);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    const double a = FTextAngle * M_PI / 180.0;
    const double w = c->TextWidth(text) / 2.0, h = c->TextHeight(text) / 2.0;
    const double sa = std::sin(a), ca = std::cos(a);
    int32_t x, y;
    // FTextPosX and FTextPosY are the text's left end, right end or centre at half height, turned
    // by the angle, and TextOut needs the rotated top-left corner; unrotated and centred, a 40 by
    // 16 text at (150, 14) starts at (130, 6).
    switch (FAlignment) {
      case TAlignment::taLeftJustify:
        x = static_cast<int32_t>(Round(-h * sa)) + FTextPosX;
        y = static_cast<int32_t>(Round(-h * ca)) + FTextPosY;
        break;
      case TAlignment::taRightJustify:
        x = static_cast<int32_t>(Round(-2 * w * ca - h * sa)) + FTextPosX;
        y = static_cast<int32_t>(Round(2 * w * sa - h * ca)) + FTextPosY;
        break;
      default:
        x = static_cast<int32_t>(Round(-w * ca - h * sa)) + FTextPosX;
        y = static_cast<int32_t>(Round(w * sa - h * ca)) + FTextPosY;
        break;
    }
    c->TextOut(x, y, text);
  }
  }
  // The finished bitmap is copied to the control in a single draw.
  Canvas()->Draw(0, 0, &bmp);
}

}  // namespace qyr
