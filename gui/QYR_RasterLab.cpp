/*
 * Draws text as a dot-matrix display and can scroll it on a timer. CreateBitFont turns either a
 * platform font or the built-in table into a TRDCharMatrix. The label keeps that matrix in FCMat
 * and rebuilds it whenever its font changes. The setters store a field and then call Relayout,
 * Repaint or UpdateTimer. Paint builds the whole picture off-screen (background, raster gaps,
 * text, frame) and records the text width in FTextBitLength, which the next scroll step uses to
 * wrap. Timer 1 drives ScrollTimerEvent; because user events raised from the timer may free the
 * label, TAlive guards stop all member access once it is gone.
 */
#include "gui/QYR_RasterLab.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// The built-in font: codes 32..255, each first column, last column and rows 0..11.
constexpr uint8_t kRasterFont[224][14] = {
#include "gui/internal/QYR_RasterLab_font.inc"
#include "gui/internal/QYR_setters.h"
};

// Pixel width of each frame style: embossed and engraved draw two nested outlines, so 2; fsNone is
// 0; every other style draws a single line, so 1.
int32_t FrameWidthOf(TFrameStyle s) {
  switch (s) {
    case TFrameStyle::fsNone: return 0;
    case TFrameStyle::fsEmbossed:
    case TFrameStyle::fsEngraved: return 2;
    default: return 1;
  }
}

}  // namespace

// Font path: each code 32..255 is drawn in black on a white 65 x 65 bitmap, and only the top-left
// 32 x 32 pixels are scanned; every non-white pixel becomes a set bit. Codes 0..31 are never drawn
// and keep zero rows.
TRDCharMatrix CreateBitFont(const TFont* Font) {
  TRDCharMatrix m;
  if (Font && LowerCase(Font->Name()) != "default") {
    TBitmap bmp(65, 65);
    bmp.SetPixelFormat(TPixelFormat::pf32bit);
    TCanvas* c = bmp.Canvas();
    c->SetFont(Font);
    c->Font()->SetQuality(TFontQuality::fqNonAntialiased);
    c->Font()->SetColor(clBlack);
    m.FontWidth = 0;
    m.FontHeight = 0;
    for (int code = 32; code <= 255; ++code) {
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
      c->Brush()->SetColor(clWhite);
      c->FillRect(Rect(0, 0, 65, 65));
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      c->TextOut(0, 0, Cp1252ToUtf8(static_cast<uint8_t>(code)));
      // The start values let a glyph without dots leave right at -1, so its column bounds stay
      // untouched.
      int32_t left = 31, right = -1;
      for (int r = 0; r < 32; ++r) {
        uint32_t bits = 0;
        for (int j = 0; j < 32; ++j)
          if (ColorToRGB(c->Pixels(j, r)) != clWhite) bits |= 1u << j;
        m.BitData[code][r] = bits;
        if (bits) {
          // FontHeight is one more than the lowest row with a dot in any glyph; for example, dots
          // reaching row 10 give 11. Blank rows above the dots count toward it.
          m.FontHeight = std::max(m.FontHeight, r + 1);
          for (int j = 0; j < 32; ++j)
            if (bits >> j & 1u) {
              left = std::min(left, j);
              right = std::max(right, j);
            }
        }
      }
      if (right >= 0) {
        m.LeftMostBit[code] = static_cast<uint8_t>(left);
        m.RightMostBit[code] = static_cast<uint8_t>(right);
        // FontWidth is the widest used span, not counting leading blank columns; a glyph with dots
        // in columns 1..6 gives 6.
        m.FontWidth = std::max(m.FontWidth, right - left + 1);
      }
    }
  } else {
    m.FontHeight = 12;
    m.FontWidth = 7;
    for (int code = 32; code <= 255; ++code) {
      // Each table entry holds the first column, the last column and then 12 row bytes, and is
      // indexed by code minus 32.
      const uint8_t* e = kRasterFont[code - 32];
      m.LeftMostBit[code] = e[0];
      m.RightMostBit[code] = e[1];
      for (int r = 0; r < 12; ++r) m.BitData[code][r] = e[2 + r];
    }
  }
  // A code without dots spans the space's columns; the space itself keeps the built-in
  // font's full cell.
  for (int code = 0; code <= 255; ++code) {
    bool any = false;
    for (uint32_t row : m.BitData[code]) any = any || row != 0;
    // This covers every code with no dots, including 0..31, except the space of the built-in font.
    // With FontWidth 7 such a code spans columns 0..3, so in proportional mode it advances (3 - 0
    // + 2) x pitch.
    if (!any && !(code == 32 && !(Font && LowerCase(Font->Name()) != "default"))) {
      m.LeftMostBit[code] = 0;
      m.RightMostBit[code] = static_cast<uint8_t>(m.FontWidth / 2);
    }
  }
  return m;
}

TRasterLab::TRasterLab(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The "default" font selects the built-in matrix. FConstructed is set last, so font changes made
  // during construction do not rebuild the matrix; it is built once, explicitly.
  SetBounds(Left(), Top(), 400, 68);
  Font()->SetName("default");
  Font()->SetSize(8);
  SetParentFont(false);
  FCMat = CreateBitFont(Font());
  FConstructed = true;
}

TRasterLab::~TRasterLab() { KillTimer(1); }

int32_t TRasterLab::FrameWidth() const { return FrameWidthOf(FFrameStyle); }

void TRasterLab::FontChanged() {
  TGraphicControl::FontChanged();
  // Before construction ends, FCMat is not rebuilt here.
  if (FConstructed) FontChangedNow();
}

void TRasterLab::FontChangedNow() {
  FCMat = CreateBitFont(Font());
  Relayout();
}

void TRasterLab::Relayout() {
  // A false result means OnResize freed the label, so nothing more may touch members.
  if (FAutoHeight && !FitAutoHeight()) return;
  if (FAutoCenter) AdjustAutoCenter();
  Repaint();
}

bool TRasterLab::FitAutoHeight() {
  const TAlive alive(this);
  AdjustAutoHeight();  // OnResize may free the label
  return !alive.Gone();
}

// Converts to Windows-1252 bytes and adds each character's advance, matching PaintString.
// Proportional: span plus one gap column; fixed: FontWidth + 1 columns. Example with pitch 4 and a
// glyph spanning columns 0..4: (4 - 0 + 2) x 4 = 24.
int32_t TRasterLab::CalcTextBitLength(const std::string& s) const {
  const std::string bytes = Utf8ToCp1252(s);
  const int32_t p = FDotSize + FDotSpacing;
  int32_t sum = 0;
  for (unsigned char ch : bytes)
    sum += FProportional ? (FCMat.RightMostBit[ch] - FCMat.LeftMostBit[ch] + 2) * p : (FCMat.FontWidth + 1) * p;
  return sum;
}

// Example: dot 3 and spacing 1 give a pitch of 4; a FontHeight of 12 and a lowered frame of width
// 1 give a height of 1 + 48 = 49.
void TRasterLab::AdjustAutoHeight() { SetHeight(FrameWidth() + (FDotSize + FDotSpacing) * FCMat.FontHeight); }

// Example: a width of 400 and a text length of 120 give 140 + FrameWidth() + 1.
void TRasterLab::AdjustAutoCenter() { FXPos = (Width() - CalcTextBitLength(FLabText)) / 2 + FrameWidth() + 1; }

void TRasterLab::UpdateTimer() {
  // The timer is always stopped first; it restarts only with a positive interval, a scroll mode
  // other than off and scrolling enabled. A refused timer raises EQYRRasterLabError.
  KillTimer(1);
  if (FScrollIv > 0 && FScrollMode != TRDScrollMode::rdsmOff && FScrTimerEnabled)
    if (!SetTimer(1, static_cast<uint32_t>(FScrollIv)))
      throw EQYRRasterLabError("Component \"" + Name() + "\": no timer available");
}

void TRasterLab::TimerFired(uint32_t TimerID) {
  if (TimerID == 1) DoTimer();
}

void TRasterLab::DoTimer() {
  const TAlive alive(this);
  ScrollTimerEvent();  // OnScrollLoopRestart and the repaint may free the label
  if (alive.Gone()) return;
  (void)RaiseEvent(this, FOnScrollTimer, this);
}

void TRasterLab::DoScrLoopRestart() { (void)RaiseEvent(this, OnScrollLoopRestart, this); }

void TRasterLab::ScrollTimerEvent() {
  // OnScrollLoopRestart may free the label: the step ends there.
  const TAlive alive(this);
  // The vertical wrap distance, which is the full text height in pixels.
  const int32_t textH = FCMat.FontHeight * (FDotSize + FDotSpacing);
  switch (FScrollMode) {
    case TRDScrollMode::rdsmOff:
      FScrTimerEnabled = false;
      FScrollPosX = 0;
      FScrollPosY = 0;
      break;
    case TRDScrollMode::rdsmRight:
      FScrollPosX += FScrollInc;
      // Past the right edge, the offset jumps to minus the last painted text width, so the text
      // re-enters from the left fully hidden. Without looping, the offset keeps growing.
      if (FScrollLoop && FScrollPosX > Width()) {
        FScrollPosX = -FTextBitLength;
        DoScrLoopRestart();
        if (alive.Gone()) return;
      }
      break;
    case TRDScrollMode::rdsmLeft:
      FScrollPosX -= FScrollInc;
      if (FScrollLoop && FScrollPosX < -FTextBitLength) {
        FScrollPosX = Width();
        DoScrLoopRestart();
        if (alive.Gone()) return;
      }
      break;
    case TRDScrollMode::rdsmDown:
      FScrollPosY += FScrollInc;
      if (FScrollLoop && FScrollPosY > Height()) {
        FScrollPosY = -textH;
        DoScrLoopRestart();
        if (alive.Gone()) return;
      }
      break;
    case TRDScrollMode::rdsmUp:
      FScrollPosY -= FScrollInc;
      if (FScrollLoop && FScrollPosY < -textH) {
        FScrollPosY = Height();
        DoScrLoopRestart();
        if (alive.Gone()) return;
      }
      break;
  }
  Repaint();
}

void TRasterLab::SetScrollMode(TRDScrollMode Value) {
  if (Value == FScrollMode) return;
  FScrollMode = Value;
  // At design time the enable flag and the timer are left as they are.
  if (!IsDesigning()) {
    FScrTimerEnabled = Value != TRDScrollMode::rdsmOff;
    UpdateTimer();
  }
  if (Value == TRDScrollMode::rdsmOff) {
    FScrollPosX = 0;
    FScrollPosY = 0;
    Repaint();
  }
}

void TRasterLab::SetScrollIv(int32_t Value) {
  // Intervals below 10 ms become 10; for example, 5 becomes 10.
  Value = std::max(Value, 10);
  if (Value == FScrollIv) return;
  FScrollIv = Value;
  UpdateTimer();
}

void TRasterLab::SetScrollInc(int32_t Value) {
  if (Value == 0) Value = 1;
  // Zero becomes 1 and negatives become their magnitude (-3 gives 3); INT32_MIN has no positive
  // counterpart, so it maps to INT32_MAX.
  Value = Value == INT32_MIN ? INT32_MAX : std::abs(Value);
  if (Value == FScrollInc) return;
  FScrollInc = Value;
  UpdateTimer();
}

void TRasterLab::SetOnScrollTimer(const TNotifyEvent& Value) {
  FOnScrollTimer = Value;
  UpdateTimer();
}

void TRasterLab::SetScrollLoop(bool Value) {
  FScrollLoop = Value;
  Repaint();
}

void TRasterLab::SetDotSize(int32_t Value) {
  Value = std::clamp(Value, 1, 32);
  if (Value == FDotSize) return;
  FDotSize = Value;
  Relayout();
}

void TRasterLab::SetDotSpacing(int32_t Value) {
  Value = std::clamp(Value, 0, 3);
  if (Value == FDotSpacing) return;
  FDotSpacing = Value;
  Relayout();
}

void TRasterLab::SetAutoHeight(bool Value) {
  if (Value == FAutoHeight) return;
  FAutoHeight = Value;
  // Enabling resizes at once; disabling keeps the current height.
  if (Value && !FitAutoHeight()) return;
  Repaint();
}

void TRasterLab::SetAutoCenter(bool Value) {
  if (Value == FAutoCenter) return;
  FAutoCenter = Value;
  if (Value)
    AdjustAutoCenter();
  else
    FXPos = 1;
  Repaint();
}

void TRasterLab::SetLabText(const std::string& Value) {
  if (Value == FLabText) return;
  FLabText = Value;
  if (FAutoCenter) AdjustAutoCenter();
  Repaint();
}

#define QYR_RASTERLAB_SETTER(Setter, Field, Type) QYR_CHANGE_SETTER(TRasterLab, Setter, Field, Type, Repaint())
QYR_RASTERLAB_SETTER(SetColorDotOn, FColorDotOn, TColor)
QYR_RASTERLAB_SETTER(SetColorDotOff, FColorDotOff, TColor)
QYR_RASTERLAB_SETTER(SetColorLabBakG, FColorLabBakG, TColor)
QYR_RASTERLAB_SETTER(SetFrameStyle, FFrameStyle, TFrameStyle)
QYR_RASTERLAB_SETTER(SetCharBlockMode, FCharBlockMode, TRDBlockMode)
QYR_RASTERLAB_SETTER(SetProportional, FProportional, bool)
QYR_RASTERLAB_SETTER(SetXPos, FXPos, int32_t)
QYR_RASTERLAB_SETTER(SetYPos, FYPos, int32_t)
#undef QYR_RASTERLAB_SETTER

void TRasterLab::SetCharMatrix(const TRDCharMatrix& Value) {
  // Only repaints; auto height and centring are not recomputed for the new matrix.
  FCMat = Value;
  Repaint();
}

void TRasterLab::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // Only the gray and white frame colours follow the scheme; the black line keeps its value.
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  Repaint();
}

void TRasterLab::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TRasterLab*>(Dest)) {
    d->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

void TRasterLab::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TRasterLab*>(Source);
  if (!s) {
    TGraphicControl::Assign(Source);
    return;
  }
  // Copies the frame, text and colours only; dot size, scrolling, position and the matrix stay as
  // they are.
  FFrameStyle = s->FFrameStyle;
  FLabText = s->FLabText;
  FColorLabBakG = s->FColorLabBakG;
  FColorDotOn = s->FColorDotOn;
  FColorDotOff = s->FColorDotOff;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  Repaint();
}

int32_t TRasterLab::PaintChar(TCanvas* Canvas, const TRDCharMatrix& CMat, int32_t X, int32_t Y, uint8_t Ch,
                              int32_t DotSize, int32_t DotSpacing, TColor ColorOn, TColor, TColor,
                              bool FixedWidth) const {
  const int32_t p = DotSize + DotSpacing;
  // Fixed width uses the whole cell, columns 0..FontWidth-1, so glyphs keep their place within it.
  // Proportional uses the glyph's own span, shifted so its first used column lands at X. Columns
  // are bounded to 0..31 and rows to 32.
  const int32_t l = FixedWidth ? 0 : CMat.LeftMostBit[Ch];
  const int32_t r = FixedWidth ? CMat.FontWidth - 1 : CMat.RightMostBit[Ch];
  Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->Brush()->SetColor(ColorOn);
  const int32_t rows = std::clamp(CMat.FontHeight, 0, 32);
  for (int32_t i = 0; i < rows; ++i) {
    const uint32_t bits = CMat.BitData[Ch][i];
    if (!bits) continue;
    for (int32_t col = std::max(l, 0); col <= std::min(r, 31); ++col)
      if (bits >> col & 1u) {
        // Example: pitch 4, l = 1 and col = 3 put the dot at X + 8.
        const int32_t x = X + (col - l) * p, y = Y + i * p;
        if (DotSize == 1)
          Canvas->SetPixels(x, y, ColorOn);
        else
          Canvas->FillRect(Rect(x, y, x + DotSize, y + DotSize));
      }
  }
  return (r - l + 1) * p;
}

void TRasterLab::PaintString(TCanvas* Canvas, const TRDCharMatrix& CMat, int32_t X, int32_t Y,
                             const std::string& Text, int32_t DotSize, int32_t DotSpacing, TColor ColorOn,
                             TColor ColorOff, TColor ColorBakG, TRDBlockMode BlockMode, bool Proportional,
                             int32_t& Width) const {
  const int32_t p = DotSize + DotSpacing;
  const int32_t H = Height();
  int32_t x = X;
  // With rdbmOn, this fills the one-pitch-wide column just left of x with the background colour,
  // covering the gap before the first character and after each one.
  auto stripe = [&] {
    if (BlockMode != TRDBlockMode::rdbmOn) return;
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(ColorBakG);
    Canvas->FillRect(Rect(x - p, 0, x, H));
  };
  stripe();
  for (unsigned char ch : Utf8ToCp1252(Text)) {
    const int32_t w = PaintChar(Canvas, CMat, x, Y, ch, DotSize, DotSpacing, ColorOn, ColorOff, ColorBakG, !Proportional);
    // Example with pitch 4: a glyph 5 dots wide advances 20 + 4 = 24; fixed width with FontWidth 7
    // advances 32.
    x += Proportional ? w + p : (CMat.FontWidth + 1) * p;
    stripe();
  }
  Width = x - X + 1;
}

void TRasterLab::Paint() {
  const int32_t W = Width(), H = Height();
  // A zero or negative size draws nothing.
  if (W <= 0 || H <= 0) return;
  TBitmap bmp(W, H);
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp.Canvas();
  {
    TCanvasBatch batch(c);
    c->SetFont(Font());
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    // With a block mode, everything starts in the dot-off colour, and the gap lines below cut it
    // into a raster of unlit dots.
    c->Brush()->SetColor(FCharBlockMode != TRDBlockMode::rdbmOff ? FColorDotOff : FColorLabBakG);
    if (FFrameStyle != TFrameStyle::fsNone)
      c->FillRect(Rect(1, 1, W - 1, H - 1));
    else
      c->FillRect(Rect(0, 0, W, H));
    const int32_t p = FDotSize + FDotSpacing;
    if (FCharBlockMode != TRDBlockMode::rdbmOff && FDotSpacing > 0) {
      c->Brush()->SetColor(FColorLabBakG);
      // The raster is offset by the text position modulo the pitch so it moves with the text.
      // Example: FXPos 1, no scroll, pitch 4, spacing 1 gives ox = 1 and gap columns at 0, 4, 8,
      // while dots fill 1..3, 5..7.
      const int32_t oy = (FYPos + FScrollPosY) % p, ox = (FXPos + FScrollPosX) % p;
      for (int32_t b = 0; b <= H / p + 1; ++b)
        for (int32_t i = 1; i <= FDotSpacing; ++i) {
          const int32_t y = oy + b * p + i - FDotSpacing - 1;
          c->FillRect(Rect(0, y, W, y + 1));
        }
      for (int32_t b = 0; b <= W / p + 1; ++b)
        for (int32_t i = 1; i <= FDotSpacing; ++i) {
          const int32_t x = ox + b * p + i - FDotSpacing - 1;
          c->FillRect(Rect(x, 0, x + 1, H));
        }
    }
    // This call also stores the painted width in FTextBitLength for the next scroll wrap.
    PaintString(c, FCMat, FXPos + FScrollPosX, FYPos + FScrollPosY, FLabText, FDotSize, FDotSpacing, FColorDotOn,
                FColorDotOff, FColorLabBakG, FCharBlockMode, FProportional, FTextBitLength);
    // Frame.
    TPen* pen = c->Pen();
    pen->SetStyle(TPenStyle::psSolid);
    pen->SetWidth(1);
    pen->SetMode(TPenMode::pmCopy);
    auto line = [&](TColor col, std::initializer_list<TPoint> pts) {
      pen->SetColor(col);
      c->Polyline(std::vector<TPoint>(pts));
    };
    auto outline = [&](TColor col, int32_t l, int32_t t, int32_t r, int32_t b) {
      pen->SetColor(col);
      DrawRectangle(c, l, t, r, b);
    };
    switch (FFrameStyle) {
      case TFrameStyle::fsNone: break;
      case TFrameStyle::fsSimple: outline(FColGrayLine, 0, 0, W - 1, H - 1); break;
      case TFrameStyle::fsLowered:
        line(FColBlackLine, {{1, H - 3}, {1, 1}, {W - 2, 1}});
        line(FColWhiteLine, {{2, H - 1}, {W - 1, H - 1}, {W - 1, 0}});
        outline(FColGrayLine, 0, 0, W - 2, H - 2);
        break;
      case TFrameStyle::fsRaised:
        line(FColWhiteLine, {{1, H - 3}, {1, 1}, {W - 2, 1}});
        line(FColBlackLine, {{0, H - 1}, {W - 1, H - 1}, {W - 1, 0}});
        outline(FColGrayLine, 0, 0, W - 2, H - 2);
        break;
      case TFrameStyle::fsEmbossed:
        outline(FColGrayLine, 1, 1, W - 1, H - 1);
        outline(FColWhiteLine, 0, 0, W - 2, H - 2);
        break;
      case TFrameStyle::fsEngraved:
        outline(FColWhiteLine, 1, 1, W - 1, H - 1);
        outline(FColGrayLine, 0, 0, W - 2, H - 2);
        break;
    }
  }
  // The finished picture reaches the control in one copy.
  Canvas()->Draw(0, 0, &bmp);
}

}  // namespace qyr
