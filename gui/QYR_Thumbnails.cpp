#include "gui/QYR_Thumbnails.h"
#include "gui/internal/QYR_setters.h"
#include "internal/QYR_liveguards.h"

#include <algorithm>
#include <cmath>

namespace qyr {

namespace {
constexpr int32_t kStrip = 10;  // free strip along the top and bottom edge
// The colours of the slides' frames.
constexpr TColor kFrameHi = TColor(0xFFFFFF), kFrameLi = TColor(0xC0C0C0), kFrameSh = TColor(0x808080);

// Draws only inside a rectangle of a control's canvas for a scope; the clip ends with the
// scope while the control lives.
class TClipScope {
 public:
  TClipScope(const TControl* Owner, TCanvas* Canvas, const TRect& R) : FAlive(Owner), FCanvas(Canvas) {
    FCanvas->SetClipRect(R);
  }
  ~TClipScope() {
    if (!FAlive.Gone()) FCanvas->ResetClip();
  }
  TClipScope(const TClipScope&) = delete;
  TClipScope& operator=(const TClipScope&) = delete;

 private:
  TAlive FAlive;
  TCanvas* FCanvas;
};
}  // namespace

TThumbnails::TThumbnails(TComponent* AOwner) : TGraphicControl(AOwner) {
  FSelectedSlide = std::make_unique<TBitFld>(nullptr);
  ResizeSelection();
  SetBounds(Left(), Top(), 260, 400);
}

TThumbnails::~TThumbnails() = default;

void TThumbnails::ResizeSelection() {
  const int32_t bits = std::max(1, FMax - FMin);
  FSelectedSlide->SetSize(bits);
  for (int32_t i = FMax - FMin + 1; i <= FSelectedSlide->Size(); ++i) FSelectedSlide->SetBit(i, false);
}

bool TThumbnails::GetSelectedSlide(int32_t SlideNum) const {
  if (SlideNum < FMin || SlideNum > FMax) return false;
  return FSelectedSlide->GetBit(SlideNum - FMin);
}

void TThumbnails::SetSelectedSlide(int32_t SlideNum, bool Value) {
  if (SlideNum < FMin || SlideNum > FMax) return;
  if (FSelectedSlide->GetBit(SlideNum - FMin) == Value) return;
  FSelectedSlide->SetBit(SlideNum - FMin, Value);
  RepaintSlide(SlideNum);
}

// The picture is painted again where the slide shows, as a whole paint would paint it
// there: its place is cleared, the host is asked for the slide alone (between
// OnFirstImageRequest and OnLastImageRequest) and the strips and the frame of the control
// are drawn again over it.  What the host draws outside the slide stays.  The whole control
// is painted when its picture is not up to date or slides overlap (no distance between
// them).
void TThumbnails::RepaintSlide(int32_t SldNum) {
  if (FIsWorking) return;
  const int32_t W = Width(), H = Height(), cell = Cell();
  if (W <= 0 || H <= 0) return;
  const int32_t n = std::max(1, (W + FSLideDist - 2 * kStrip) / cell);
  if (FNeedsPaint || !CanPaint() || FSLideDist == 0 || n != FNumSldX || H / cell + 1 != FNumSldY ||
      Canvas()->DeviceWidth() != W || Canvas()->DeviceHeight() != H) {
    Repaint();
    return;
  }
  const int64_t k = SldNum - static_cast<int64_t>(std::trunc(FFirstThumbIx));
  if (k < 0 || k / n >= FNumSldY) return;
  int32_t x = 0, y = 0;
  CalcSlidePos(SldNum, x, y);
  const int32_t side = FThumbBaseSize + 2 * FSlideMargin;
  if (y >= H - kStrip || y + side < kStrip) return;
  {
    const detail::TOwnedRollback<bool> working(this, FIsWorking, true);
    TCanvas* c = Canvas();
    const detail::TLiveBatch batch(c);
    const TClipScope clip(this, c, Rect(x, y, x + side + 1, y + side + 1));
    c->SetFont(Font());
    c->SetCopyMode(cmSrcCopy);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FColorBG);
    c->FillRect(Rect(x, y, x + side + 1, y + side + 1));
    TBitmap ownBuffer;
    if (!RaiseEvent(this, OnFirstImageRequest, this)) return;
    if (!PaintSlide(ownBuffer, SldNum, x, y)) return;
    if (!RaiseEvent(this, OnLastImageRequest, this)) return;
    PaintEdges();
  }
  UpdateScreen();
}

int32_t TThumbnails::FirstSelectedSlide() const {
  const int32_t b = FSelectedSlide->FirstTrueBit();
  return b < 0 ? FMin - 1 : b + FMin;
}

int32_t TThumbnails::NumSlidesSelected() const { return FSelectedSlide->CountTrueBits(); }

void TThumbnails::ResetAllSelections() {
  FSelectedSlide->Clear();
  Repaint();
}

void TThumbnails::SetSlideSelectMode(TSlideSelectMode Value) {
  if (Value == FSelectMode) return;
  FSelectMode = Value;
  ResetAllSelections();
}

void TThumbnails::SetFMax(int32_t Value) {
  Value = std::max(Value, 1);
  if (Value == FMax) return;
  FMax = Value;
  ResizeSelection();
  Repaint();
}

void TThumbnails::SetMin(int32_t Value) {
  if (Value == FMin) return;
  FMin = Value;
  ResizeSelection();
  Repaint();
}

void TThumbnails::SetBaseSize(int32_t Value) {
  Value = std::max(50, std::min(Value, Width()));
  if (Value == FThumbBaseSize) return;
  FThumbBaseSize = Value;
  Repaint();
}

void TThumbnails::SetSlideDist(int32_t Value) {
  Value = std::clamp(Value, 0, 100);
  if (Value == FSLideDist) return;
  FSLideDist = Value;
  Repaint();
}

void TThumbnails::SetSlideMargin(int32_t Value) {
  Value = std::clamp(Value, 0, 100);
  if (Value == FSlideMargin) return;
  FSlideMargin = Value;
  Repaint();
}

void TThumbnails::SetHiliteThickn(int32_t Value) {
  Value = std::clamp(Value, 0, 10);
  if (Value == FHiliteThickness) return;
  FHiliteThickness = Value;
  Repaint();
}

#define QYR_THUMBS_SETTER(Setter, Field, Type) QYR_CHANGE_SETTER(TThumbnails, Setter, Field, Type, Repaint())
QYR_THUMBS_SETTER(SetAntiAlias, FAntiAlias, bool)
QYR_THUMBS_SETTER(SetColorBG, FColorBG, TColor)
QYR_THUMBS_SETTER(SetColorCover, FColorCover, TColor)
QYR_THUMBS_SETTER(SetColorSelected, FColorSelected, TColor)
QYR_THUMBS_SETTER(SetColorHilite, FColorHilite, TColor)
QYR_THUMBS_SETTER(SetMarkColor, FMarkColor, TColor)
QYR_THUMBS_SETTER(SetFrameStyle, FFrameStyle, TFrameStyle)
QYR_THUMBS_SETTER(SetInnerFrameStyle, FInnerFrameStyle, TFrameStyle)
QYR_THUMBS_SETTER(SetOuterFrameStyle, FOuterFrameStyle, TFrameStyle)
#undef QYR_THUMBS_SETTER

void TThumbnails::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  Repaint();
}

double TThumbnails::Normalised(double Value, int32_t n) const {
  Value = std::clamp(Value, static_cast<double>(FMin), static_cast<double>(FMax));
  n = std::max(n, 1);
  const int64_t f = n * (static_cast<int64_t>(std::trunc(Value - 1)) / n) + 1;
  // A value whose integer part starts its row is normalised already: its fraction is the
  // part of the row scrolled out.
  if (static_cast<int64_t>(std::trunc(Value)) == f) return Value;
  return static_cast<double>(f) + (Value - static_cast<double>(f)) / n;
}

double TThumbnails::SlidePosition(double Value, int32_t n) {
  const double f = std::trunc(Value);
  return f + (Value - f) * std::max(n, 1);
}

void TThumbnails::SetFirstThumbIx(double Value) {
  if (std::isnan(Value)) return;
  const double v = Normalised(Value, FNumSldX);
  if (v == FFirstThumbIx) return;
  FFirstThumbIx = v;
  Repaint();
}

void TThumbnails::CalcSlidePos(int32_t SldNum, int32_t& XPos, int32_t& YPos) const {
  const int32_t cell = Cell();
  const int32_t n = std::max(FNumSldX, 1);
  const auto a = static_cast<int32_t>(std::trunc(FFirstThumbIx));
  const double fr = FFirstThumbIx - std::trunc(FFirstThumbIx);
  XPos = cell * ((SldNum - a) % n) + kStrip;
  YPos = cell * ((SldNum - a) / n) + FSLideDist - static_cast<int32_t>(Round(fr * cell)) + kStrip;
}

int32_t TThumbnails::CalcSlideIndex(int32_t XPos, int32_t YPos) const {
  const int32_t cell = Cell();
  const int32_t side = FThumbBaseSize + 2 * FSlideMargin;
  const int32_t n = std::max(FNumSldX, 1);
  if (XPos < kStrip || XPos > Width() - kStrip) return 0;
  const int32_t kx = (XPos - kStrip) / cell;
  if (!(cell * kx + kStrip <= XPos && XPos <= cell * kx + side + kStrip)) return 0;
  const int32_t col = kx + 1;
  if (col > n) return 0;
  if (YPos < kStrip || YPos > Height() - kStrip) return 0;
  const double fr = FFirstThumbIx - std::trunc(FFirstThumbIx);
  const auto d = static_cast<int32_t>(Round(fr * cell));
  const int32_t ky = (YPos + d - FSLideDist - kStrip) / cell;
  const int32_t t = cell * ky + FSLideDist - d + kStrip;
  if (!(t <= YPos && YPos <= t + side)) return 0;
  const int32_t row = ky + 1;
  const int64_t s = static_cast<int64_t>(std::trunc(FFirstThumbIx)) + static_cast<int64_t>(row - 1) * n + col - 1;
  return s < FMin || s > FMax ? 0 : static_cast<int32_t>(s);
}

void TThumbnails::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TThumbnails*>(Dest)) {
    d->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

void TThumbnails::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TThumbnails*>(Source);
  if (!s) {
    TGraphicControl::Assign(Source);
    return;
  }
  if (s == this) return;
  FFrameStyle = s->FFrameStyle;
  FInnerFrameStyle = s->FInnerFrameStyle;
  FOuterFrameStyle = s->FOuterFrameStyle;
  FColorBG = s->FColorBG;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  // The scroll position is copied as it is, with the row length it was normalised for.
  FFirstThumbIx = s->FFirstThumbIx;
  FMin = s->FMin;
  FMax = s->FMax;
  ResizeSelection();
  FNumSldX = s->FNumSldX;
  FNumSldY = s->FNumSldY;
  FThumbBaseSize = s->FThumbBaseSize;
  FSLideDist = s->FSLideDist;
  FSlideMargin = s->FSlideMargin;
  OnImageRequest = s->OnImageRequest;
  OnSlideRendered = s->OnSlideRendered;
  OnImageClick = s->OnImageClick;
  OnImageDblClick = s->OnImageDblClick;
  OnFocusChange = s->OnFocusChange;
  OnFirstImageRequest = s->OnFirstImageRequest;
  OnLastImageRequest = s->OnLastImageRequest;
  FAntiAlias = s->FAntiAlias;
  FColorCover = s->FColorCover;
  FColorSelected = s->FColorSelected;
  FColorHilite = s->FColorHilite;
  FMarkColor = s->FMarkColor;
  FLastHiLite = s->FLastHiLite;
  FHiliteThickness = s->FHiliteThickness;
  Repaint();
}

void TThumbnails::Paint() {
  if (FIsWorking) return;
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  // Every handler below may free the control: the picture then ends there, and nothing of
  // the control (its flag, its canvas) is touched again.
  const detail::TOwnedRollback<bool> working(this, FIsWorking, true);

  // The backing image is the off-screen bitmap: the widget shows it in one step.
  TCanvas* c = Canvas();
  const detail::TLiveBatch batch(c);
  c->SetFont(Font());
  c->SetCopyMode(cmSrcCopy);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorBG);
  c->FillRect(Rect(0, 0, W, H));
  // The control's own buffer for the host; a handler may hand back a bitmap of its own
  // instead, which is only read.
  TBitmap ownBuffer;

  const int32_t cell = Cell();
  const int32_t side = FThumbBaseSize + 2 * FSlideMargin;
  const int32_t n = std::max(1, (W + FSLideDist - 2 * kStrip) / cell);
  if (n != FNumSldX) {
    // Keep the slide at the top where it was: re-normalise through the slide position
    // the value stands for with the old row length.
    const double pos = SlidePosition(FFirstThumbIx, FNumSldX);
    FNumSldX = n;
    FFirstThumbIx = Normalised(pos, n);
  }
  FNumSldY = H / cell + 1;
  if (!RaiseEvent(this, OnFirstImageRequest, this)) return;

  const auto first = static_cast<int64_t>(std::trunc(FFirstThumbIx));
  const int32_t shift = static_cast<int32_t>(Round((FFirstThumbIx - std::trunc(FFirstThumbIx)) * cell));
  for (int32_t col = 1; col <= n; ++col)
    for (int32_t row = 1; row <= FNumSldY; ++row) {
      const int64_t s64 = first + static_cast<int64_t>(row - 1) * n + col - 1;
      if (s64 < FMin || s64 > FMax) continue;
      const auto s = static_cast<int32_t>(s64);
      const int32_t x = (col - 1) * cell + kStrip;
      const int32_t y = (row - 1) * cell + FSLideDist - shift + kStrip;
      const int32_t y2 = y + side;
      // Slides hidden under the strips or below the control are not asked for.
      if (y >= H - kStrip || y2 < kStrip) continue;
      if (!PaintSlide(ownBuffer, s, x, y)) return;
    }
  if (!RaiseEvent(this, OnLastImageRequest, this)) return;
  PaintEdges();
}

// Slide s at (x, y) on the canvas: asks the host what to show and draws it; false when a
// handler freed the control.
bool TThumbnails::PaintSlide(TBitmap& OwnBuffer, int32_t s, int32_t x, int32_t y) {
  TCanvas* c = Canvas();
  const int32_t x2 = x + FThumbBaseSize + 2 * FSlideMargin, y2 = y + FThumbBaseSize + 2 * FSlideMargin;
  TImageRequestProcessing how = TImageRequestProcessing::irpShowEmpty;
  int32_t markIt = -1;
  TBitmap* buffer = &OwnBuffer;
  if (!RaiseEvent(this, OnImageRequest, this, s, how, markIt, buffer)) return false;
  if (how != TImageRequestProcessing::irpShowNothing) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(GetSelectedSlide(s) ? FColorSelected : FColorCover);
    c->FillRect(Rect(x, y, x2 + 1, y2 + 1));
    DrawFrame(c, FOuterFrameStyle, x, y, x2, y2, kFrameHi, kFrameLi, kFrameSh, clBlack, clBlack);
  }
  if (how == TImageRequestProcessing::irpShowEmpty) {
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetMode(TPenMode::pmCopy);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clWhite);
    c->Rectangle(x + FSlideMargin, y + FSlideMargin + 20, x2 - FSlideMargin, y2 - FSlideMargin - 20);
    const std::string num = std::to_string(s);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Font()->SetColor(clBlack);
    c->TextOut((x + x2) / 2 - c->TextWidth(num) / 2, (y + y2) / 2 - c->TextHeight(num) / 2, num);
  } else if (how == TImageRequestProcessing::irpShowSlide && buffer && !buffer->Empty()) {
    const int32_t iw = buffer->Width(), ih = buffer->Height(), S = FThumbBaseSize;
    TRect r;
    if (ih > iw) {
      const int32_t w = static_cast<int32_t>(Round(static_cast<double>(iw) * S / ih));
      r = Bounds(x + FSlideMargin + (S - w) / 2, y + FSlideMargin, w, S);
    } else {
      const int32_t h = static_cast<int32_t>(Round(static_cast<double>(ih) * S / iw));
      r = Bounds(x + FSlideMargin, y + FSlideMargin + (S - h) / 2, S, h);
    }
    c->SetStretchBltMode(TStretchMode::smColorOnColor);
    c->StretchDraw(r, buffer);
    DrawFrame(c, FInnerFrameStyle, r.Left, r.Top, r.Right - 1, r.Bottom - 1, kFrameHi, kFrameLi, kFrameSh, clBlack,
              clBlack);
  }
  if (markIt != -1 && markIt >= 0 && markIt <= 255) {
    c->Pen()->SetColor(FMarkColor);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FMarkColor);
    DrawMarkOnCanvas(c, static_cast<uint8_t>(markIt), x + 10, y + 12);
  }
  return RaiseEvent(this, OnSlideRendered, this, c, x, y, s);
}

// The strips along the top and the bottom edge and the control's frame, over the slides.
void TThumbnails::PaintEdges() {
  TCanvas* c = Canvas();
  const int32_t W = Width(), H = Height();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorBG);
  c->FillRect(Rect(0, 0, W, kStrip));
  c->FillRect(Rect(0, H - kStrip, W, H));
  DrawFrame(c, FFrameStyle, 0, 0, W - 2, H - 2, kFrameHi, kFrameLi, kFrameSh, clBlack, clBlack);
}

void TThumbnails::DrawFocusFrame(int32_t SldNum, TColor Color) {
  if (SldNum < FMin || SldNum > FMax || FHiliteThickness <= 0) return;
  int32_t x = 0, y = 0;
  CalcSlidePos(SldNum, x, y);
  TCanvas* c = Canvas();
  TCanvasBatch batch(c);
  const int32_t xs = x + 2, ys = std::max(y + 2, 2);
  const int32_t bottom = std::min(Height() - 3, y + 2 * FSlideMargin + FThumbBaseSize - 2);
  c->Pen()->SetColor(Color);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetMode(TPenMode::pmCopy);
  c->Pen()->SetWidth(1);
  for (int32_t i = 1; i <= FHiliteThickness; ++i)
    DrawRectangle(c, xs + i - 1, ys + i - 1, x + 2 * FSlideMargin + FThumbBaseSize - i - 1, bottom - i + 1);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorBG);
  c->FillRect(Rect(2, 2, Width() - 2, kStrip));
  c->FillRect(Rect(2, Height() - kStrip, Width() - 2, Height() - 2));
}

void TThumbnails::HiLite(int32_t SldNum) {
  DrawFocusFrame(SldNum, FColorHilite);
  UpdateScreen();
}

void TThumbnails::ResetLastHiLite() {
  DrawFocusFrame(FLastHiLite, GetSelectedSlide(FLastHiLite) ? FColorSelected : FColorCover);
  UpdateScreen();
}

// The mouse handlers stop when a handler they reach (the platform's mouse events, the
// repaint's image requests, their own events) freed the control.
void TThumbnails::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseMove(Shift, X, Y);
  if (alive.Gone()) return;
  if (FHiliteThickness == 0) return;
  const int32_t s = CalcSlideIndex(X, Y);
  if (s == FLastHiLite) return;
  ResetLastHiLite();
  HiLite(s);
  FLastHiLite = s;
  (void)RaiseEvent(this, OnFocusChange, this);
}

void TThumbnails::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (alive.Gone()) return;
  // The second press of a double click carries the position of the double click.
  if (Button == TMouseButton::mbLeft && Shift.Contains(TShiftStateItem::ssDouble))
    (void)RaiseEvent(this, OnImageDblClick, this, X, Y, CalcSlideIndex(X, Y));
}

void TThumbnails::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (alive.Gone()) return;
  if (Button != TMouseButton::mbLeft || (X == -1 && Y == -1)) return;
  const int32_t s = CalcSlideIndex(X, Y);
  if (FSelectMode == TSlideSelectMode::ssmSingle) {
    FSelectedSlide->Clear();
    if (s != 0) FSelectedSlide->SetBit(s - FMin, true);
    FLastClickedSlide = s;
    Repaint();
  } else if (FSelectMode == TSlideSelectMode::ssmMultiple) {
    if (s != 0) FSelectedSlide->ToggleBit(s - FMin);
    FLastClickedSlide = s;
    Repaint();
  }
  if (alive.Gone()) return;
  (void)RaiseEvent(this, OnImageClick, this, X, Y, s);
}

}  // namespace qyr
