// The standard controls.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/QtControls.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"
#include "platform/internal/CaptionExtent.h"

namespace qyr {

namespace {

// Byte offset in UTF-8 <-> index in a QString.
int32_t ByteOffsetOf(const QString& S, int Index) {
  return static_cast<int32_t>(S.left(std::clamp(Index, 0, static_cast<int>(S.size()))).toUtf8().size());
}
int IndexOfByte(const QString& S, int32_t Offset) {
  QByteArray u = S.toUtf8();
  Offset = std::clamp<int32_t>(Offset, 0, static_cast<int32_t>(u.size()));
  // Never split a character: step back to its first byte.
  while (Offset > 0 && Offset < u.size() && (static_cast<unsigned char>(u[Offset]) & 0xC0) == 0x80) --Offset;
  return static_cast<int>(QString::fromUtf8(u.left(Offset)).size());
}

int QtFlagsOf(uint32_t Flags) {
  int f = 0;
  if (Flags & DT_RIGHT)
    f |= Qt::AlignRight;
  else if (Flags & DT_CENTER)
    f |= Qt::AlignHCenter;
  else
    f |= Qt::AlignLeft;
  if (Flags & DT_SINGLELINE) {
    f |= Qt::TextSingleLine;
    if (Flags & DT_BOTTOM)
      f |= Qt::AlignBottom;
    else if (Flags & DT_VCENTER)
      f |= Qt::AlignVCenter;
    else
      f |= Qt::AlignTop;
  } else {
    f |= Qt::AlignTop;
  }
  if (Flags & DT_WORDBREAK) f |= Qt::TextWordWrap;
  if (Flags & DT_EXPANDTABS) f |= Qt::TextExpandTabs;
  if (!(Flags & DT_NOPREFIX)) f |= Qt::TextShowMnemonic;
  return f;
}

}  // namespace

int32_t DrawTextOnCanvas(TCanvas* Canvas, const std::string& Text, TRect& Rect, uint32_t Flags) {
  // Sizes are measured at 96 pixels per inch, the resolution of the backing images.
  static QImage screen = [] {
    QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
    i.setDotsPerMeterX(3780);
    i.setDotsPerMeterY(3780);
    return i;
  }();
  QFont f = ToQFont(*Canvas->Font(), &screen);
  QFontMetrics fm(f, &screen);
  QString s = ToQString(Text);
  int qf = QtFlagsOf(Flags);
  QRect box(Rect.Left, Rect.Top, std::max(0, Rect.Width()), std::max(0, Rect.Height()));
  if ((Flags & DT_END_ELLIPSIS) && (Flags & DT_SINGLELINE)) s = fm.elidedText(s, Qt::ElideRight, box.width(), qf);
  if (Flags & DT_CALCRECT) {
    int w = (Flags & DT_WORDBREAK) ? std::max(1, box.width()) : 0x3FFFFFF;
    QRect need = fm.boundingRect(QRect(0, 0, w, 0x3FFFFFF), qf & ~(Qt::AlignRight | Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter), s);
    Rect.Right = Rect.Left + need.width();
    Rect.Bottom = Rect.Top + need.height();
    return need.height();
  }
  if (box.isEmpty()) return 0;
  // The text goes onto a transparent layer that the canvas then draws: the canvas keeps
  // its own painter and clipping.  The layer has the canvas's pixels per unit, so that the
  // text comes out at the resolution of a high-resolution screen.
  QImage layer = RatioImage(box.size(), Canvas->Ratio(), QImage::Format_ARGB32_Premultiplied);
  layer.setDotsPerMeterX(3780);
  layer.setDotsPerMeterY(3780);
  layer.fill(Qt::transparent);
  QRect drawn;
  {
    QPainter p(&layer);
    p.setFont(f);
    p.setPen(ToQColor(Canvas->Font()->Color()));
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.drawText(QRect(0, 0, box.width(), box.height()), qf, s, &drawn);
  }
  Canvas->DrawImage(Rect, layer, TRect(0, 0, box.width(), box.height()));
  return drawn.height();
}

// ---------------------------------------------------------------- TCustomLabel

using detail::CaptionExtent;

// A wrapped caption needs its widest word on a line; any other its whole line.
TSize TCustomLabel::MinTextSize() const {
  if (!FWordWrap) return CaptionExtent(this, FText);
  TSize m{0, 0};
  size_t i = 0;
  while (i < FText.size()) {
    size_t j = FText.find_first_of(" \t\r\n", i);
    if (j == std::string::npos) j = FText.size();
    TSize w = CaptionExtent(this, FText.substr(i, j - i));
    m.cx = std::max(m.cx, w.cx);
    m.cy = std::max(m.cy, w.cy);
    i = j + 1;
  }
  return m;
}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FParentColor = true;
  FControlStyle += TControlStyleItem::csOpaque;
  SetBounds(0, 0, 65, 17);
}

std::string TCustomLabel::GetLabelText() const {
  std::string t = FText;
  if (t.empty() || (FShowAccelChar && t == "&")) t += " ";
  return t;
}

void TCustomLabel::DoDrawText(TRect& Rect, uint32_t Flags) {
  std::string text = GetLabelText();
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  TCanvas* c = Canvas();
  c->SetFont(Font());
  if (Flags & DT_CALCRECT) {
    DrawTextOnCanvas(c, text, Rect, Flags);
    return;
  }
  if (!Enabled()) {
    // Disabled text is embossed: a light copy one pixel down and right, the shadow on top.
    TRect r = Rect;
    r.Left += 1;
    r.Top += 1;
    r.Right += 1;
    r.Bottom += 1;
    c->Font()->SetColor(clBtnHighlight);
    DrawTextOnCanvas(c, text, r, Flags);
    c->Font()->SetColor(clBtnShadow);
    DrawTextOnCanvas(c, text, Rect, Flags);
    c->SetFont(Font());
    return;
  }
  DrawTextOnCanvas(c, text, Rect, Flags);
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas();
  if (FTransparent) {
    c->ReleasePainter();
    BackingImage().fill(Qt::transparent);
  } else {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
  }
  uint32_t flags = DT_EXPANDTABS;
  if (FWordWrap) flags |= DT_WORDBREAK;
  if (FAlignment == TAlignment::taRightJustify) flags |= DT_RIGHT;
  if (FAlignment == TAlignment::taCenter) flags |= DT_CENTER;
  TRect r = ClientRect();
  if (FLayout != TTextLayout::tlTop) {
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    int32_t h = calc.Height();
    if (FLayout == TTextLayout::tlBottom)
      r.Top = r.Bottom - h;
    else
      r.Top = (r.Top + r.Bottom - h) / 2;
  }
  DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize || IsLoading()) return;
  TRect r = ClientRect();
  uint32_t flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | DT_CALCRECT;
  DoDrawText(r, flags);
  int32_t x = Left();
  if (FAlignment == TAlignment::taRightJustify) x += Width() - r.Right;
  SetBounds(x, Top(), FWordWrap ? Width() : r.Right, r.Bottom);
}

void TCustomLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  AdjustBounds();
}
void TCustomLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Repaint();
}
void TCustomLabel::SetLayout(TTextLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Repaint();
}
void TCustomLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  SizeAndRepaint();
}
void TCustomLabel::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  SetTransparentBackground(Value);
  if (Value)
    FControlStyle -= TControlStyleItem::csOpaque;
  else
    FControlStyle += TControlStyleItem::csOpaque;
  Repaint();
}
void TCustomLabel::SetShowAccelChar(bool Value) {
  if (Value == FShowAccelChar) return;
  FShowAccelChar = Value;
  SizeAndRepaint();
}
void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (Value == FFocusControl) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}
void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}
void TCustomLabel::TextChanged() { SizeAndRepaint(); }

void TCustomLabel::SizeAndRepaint() {
  const TAlive alive(this);
  AdjustBounds();  // OnResize may free the label
  if (alive.Gone()) return;
  Repaint();
}
// Sized last: OnResize may free the label.
void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}
bool TCustomLabel::DialogChar(char Key) {
  if (!FShowAccelChar || !FFocusControl || !FFocusControl->CanFocus()) return false;
  char h = GetHotkey(FText);
  if (h == 0 || UpCase(h) != UpCase(Key)) return false;
  FFocusControl->SetFocus();
  return true;
}

// ---------------------------------------------------------------- button faces

// The raised (or pressed) face of a push button, as a 3-D frame of two pixels.
TRect DrawButtonFace(TCanvas* C, TRect R, bool Down, bool Default, bool Flat, bool Hot) {
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  if (Default && !Flat) {
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
    R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  }
  if (Flat && !Down && !Hot) return TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
  if (Down) {
    if (Flat) {
      Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
      R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    } else {
      C->Brush()->SetColor(clBtnShadow);
      C->FrameRect(R);
      R = TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
    }
  } else if (Flat) {
    Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
    R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  } else {
    Frame3D(C, R, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(C, R, cl3DLight, clBtnShadow, 1);
  }
  return R;
}

TPoint LayoutGlyphAndText(TCanvas* Canvas, const TRect& R, const std::string& Caption, int32_t GlyphWidth,
                          int32_t GlyphHeight, TButtonLayout Layout, int32_t Margin, int32_t Spacing, TRect& TextRect) {
  TRect t(0, 0, R.Width(), 0);
  if (!Caption.empty()) DrawTextOnCanvas(Canvas, Caption, t, DT_CALCRECT | DT_SINGLELINE);
  int32_t tw = Caption.empty() ? 0 : t.Width(), th = Caption.empty() ? 0 : t.Height();
  bool horiz = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphRight;
  if (GlyphWidth == 0 || tw == 0) Spacing = 0;
  int32_t total = horiz ? GlyphWidth + Spacing + tw : GlyphHeight + Spacing + th;
  int32_t avail = horiz ? R.Width() : R.Height();
  int32_t start = Margin < 0 ? (avail - total) / 2 : Margin;
  TPoint g;
  if (horiz) {
    int32_t gy = R.Top + (R.Height() - GlyphHeight) / 2, ty = R.Top + (R.Height() - th) / 2;
    if (Layout == TButtonLayout::blGlyphLeft) {
      g = TPoint(R.Left + start, gy);
      TextRect = Bounds(R.Left + start + GlyphWidth + Spacing, ty, tw, th);
    } else {
      g = TPoint(R.Right - start - GlyphWidth, gy);
      TextRect = Bounds(R.Right - start - GlyphWidth - Spacing - tw, ty, tw, th);
    }
  } else {
    int32_t gx = R.Left + (R.Width() - GlyphWidth) / 2, tx = R.Left + (R.Width() - tw) / 2;
    if (Layout == TButtonLayout::blGlyphTop) {
      g = TPoint(gx, R.Top + start);
      TextRect = Bounds(tx, R.Top + start + GlyphHeight + Spacing, tw, th);
    } else {
      g = TPoint(gx, R.Bottom - start - GlyphHeight);
      TextRect = Bounds(tx, R.Bottom - start - GlyphHeight - Spacing - th, tw, th);
    }
  }
  return g;
}

// ---------------------------------------------------------------- TButton

// The caption inside the bevels and the focus frame.
TSize TButton::MinTextSize() const {
  TSize t = CaptionExtent(this, FText);
  if (t.cx == 0) return t;
  return TSize{t.cx + 12, t.cy + 8};
}

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle -= TControlStyleItem::csDoubleClicks;
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetClickFocus(true);
}

void TButton::SetDefault(bool Value) {
  if (Value == FDefault) return;
  FDefault = Value;
  Invalidate();
}

void TButton::Click() {
  if (TForm* f = GetParentForm(this)) f->SetModalResult(FModalResult);
  TCustomControl::Click();
}

bool TButton::DialogKey(Word Key, TShiftState Shift) {
  using S = TShiftStateItem;
  if (Shift.Contains(S::ssShift) || Shift.Contains(S::ssCtrl) || Shift.Contains(S::ssAlt) || !CanFocus()) return false;
  if (Key == VK_RETURN) {
    // The focused button, or the default button when no other button has the focus.
    TForm* f = GetParentForm(this);
    TWinControl* focus = f ? f->ActiveControl() : nullptr;
    bool otherButton = focus && focus != this && dynamic_cast<TButton*>(focus);
    if (focus == this || (FDefault && !otherButton)) {
      Click();
      return true;
    }
  }
  if (Key == VK_ESCAPE && FCancel) {
    Click();
    return true;
  }
  return false;
}

bool TButton::DialogChar(char Key) {
  char h = GetHotkey(FText);
  if (h == 0 || !CanFocus() || UpCase(h) != UpCase(Key)) return false;
  const TAlive alive(this);
  SetFocus();  // OnEnter and OnExit run
  if (!alive.Gone()) Click();
  return true;
}

// The pressed face is painted (OnPaint runs) before the handlers of the press: either may
// free the button.
void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  if (Button == TMouseButton::mbLeft && Enabled()) {
    FPressed = true;
    FMouseInside = true;
    Repaint();
    if (alive.Gone()) return;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  if (Shift.Contains(TShiftStateItem::ssLeft) && FMouseInside != ClientRect().Contains(TPoint(X, Y))) {
    FMouseInside = !FMouseInside;
    FPressed = FMouseInside;
    Repaint();
    if (alive.Gone()) return;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  if (Button == TMouseButton::mbLeft && FPressed) {
    FPressed = false;
    Repaint();
    if (alive.Gone()) return;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(Word& Key, TShiftState Shift) {
  const TAlive alive(this);
  if (Key == VK_SPACE && Shift.Empty() && !FPressed) {
    FPressed = true;
    Repaint();
    if (alive.Gone()) return;
  }
  TCustomControl::KeyDown(Key, Shift);
}

void TButton::KeyUp(Word& Key, TShiftState Shift) {
  bool click = Key == VK_SPACE && FPressed;
  const TAlive alive(this);
  TCustomControl::KeyUp(Key, Shift);
  if (alive.Gone()) return;
  if (click) {
    FPressed = false;
    Repaint();
    if (alive.Gone()) return;
    Click();
  }
}

void TButton::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}
void TButton::DoExit() {
  FPressed = false;
  Invalidate();
  TCustomControl::DoExit();
}
void TButton::TextChanged() { Repaint(); }

TRect TButton::DrawFace() {
  TCanvas* c = Canvas();
  bool isDefault = FDefault || Focused();
  TRect inner = DrawButtonFace(c, ClientRect(), FPressed, isDefault && Enabled(), false, false);
  if (Focused()) {
    TRect f(inner.Left + 1, inner.Top + 1, inner.Right - 1, inner.Bottom - 1);
    c->Brush()->SetColor(clBtnFace);
    c->DrawFocusRect(f);
  }
  if (FPressed) inner = TRect(inner.Left + 1, inner.Top + 1, inner.Right + 1, inner.Bottom + 1);
  return inner;
}

void TButton::DrawContent(const TRect& R) {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  TRect r = R;
  if (!Enabled()) {
    TRect s(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    c->Font()->SetColor(clBtnHighlight);
    DrawTextOnCanvas(c, FText, s, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    c->Font()->SetColor(clBtnShadow);
  }
  DrawTextOnCanvas(c, FText, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TButton::Paint() {
  TRect inner = DrawFace();
  DrawContent(inner);
}

// ---------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  // The button watches its glyph apart from the glyph's OnChange, which is the program's.
  FGlyph->ChangeWatchers.Watch(this, [this](TObject*) { Invalidate(); });
}
TSize TBitBtn::MinTextSize() const {
  const int32_t gw = FGlyph->Empty() ? 0 : FGlyph->Width() / std::max(1, FNumGlyphs);
  const int32_t gh = FGlyph->Empty() ? 0 : FGlyph->Height();
  return detail::GlyphButtonMinSize(CaptionExtent(this, FText), gw, gh,
                                    FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight,
                                    FSpacing, 12, 8);
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(const TBitmap* Value) {
  FGlyph->Assign(Value);
  if (Value && !Value->Empty() && FKind != TBitBtnKind::bkCustom) FKind = TBitBtnKind::bkCustom;
  Repaint();
}

void TBitBtn::SetKind(TBitBtnKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  if (Value == TBitBtnKind::bkCustom) return;
  static const struct {
    const char* Caption;
    TModalResult Result;
  } kinds[] = {{"", mrNone},      {"OK", mrOk},      {"Cancel", mrCancel}, {"&Help", mrNone},
               {"&Yes", mrYes},   {"&No", mrNo},     {"&Close", mrNone},   {"Abort", mrAbort},
               {"&Retry", mrRetry}, {"&Ignore", mrIgnore}, {"&All", mrAll}};
  const auto& k = kinds[static_cast<int>(Value)];
  const TAlive alive(this);
  SetCaption(k.Caption);  // repaints: OnPaint may free the button
  if (alive.Gone()) return;
  SetModalResult(k.Result);
  if (Value == TBitBtnKind::bkOK || Value == TBitBtnKind::bkYes) SetDefault(true);
  if (Value == TBitBtnKind::bkCancel || Value == TBitBtnKind::bkNo) SetCancel(true);
  StandardGlyph(Value, *FGlyph);
  FKind = Value;
  Repaint();
}

void TBitBtn::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Repaint();
}
void TBitBtn::SetMargin(int32_t Value) {
  if (Value == FMargin) return;
  FMargin = std::max(-1, Value);
  Repaint();
}
void TBitBtn::SetSpacing(int32_t Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Repaint();
}
void TBitBtn::SetNumGlyphs(TNumGlyphs Value) {
  Value = std::clamp<int32_t>(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Repaint();
}

void DrawButtonGlyph(TCanvas* C, const TBitmap& Glyph, int32_t NumGlyphs, int32_t Index, TPoint P, bool Enabled) {
  if (Glyph.Empty()) return;
  int32_t w = Glyph.Width() / std::max(1, NumGlyphs), h = Glyph.Height();
  if (Index >= NumGlyphs) Index = 0;
  QImage sheet = Glyph.Image().convertToFormat(QImage::Format_ARGB32);
  QImage pic = sheet.copy(Index * w, 0, w, h);
  // The bottom-left pixel is the transparent colour, as for glyph sheets generally.
  QRgb key = pic.pixel(0, h - 1) & 0xFFFFFF;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((pic.pixel(x, y) & 0xFFFFFF) == key) pic.setPixel(x, y, 0);
  if (!Enabled && !(NumGlyphs > 1 && Index == 1)) {
    QImage light(pic.size(), QImage::Format_ARGB32), dark(pic.size(), QImage::Format_ARGB32);
    light.fill(0);
    dark.fill(0);
    QRgb hi = ToQColor(clBtnHighlight).rgb(), sh = ToQColor(clBtnShadow).rgb();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        QRgb p = pic.pixel(x, y);
        if (qAlpha(p) == 0) continue;
        // Dark pixels of the picture make the silhouette.
        if (qGray(p) < 192) {
          if (x + 1 < w && y + 1 < h) light.setPixel(x + 1, y + 1, hi);
          dark.setPixel(x, y, sh);
        }
      }
    C->DrawImage(Bounds(P.X, P.Y, w, h), light, TRect(0, 0, w, h));
    C->DrawImage(Bounds(P.X, P.Y, w, h), dark, TRect(0, 0, w, h));
    return;
  }
  C->DrawImage(Bounds(P.X, P.Y, w, h), pic, TRect(0, 0, w, h));
}

void TBitBtn::DrawContent(const TRect& R) {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  int32_t gw = FGlyph->Empty() ? 0 : FGlyph->Width() / FNumGlyphs, gh = FGlyph->Empty() ? 0 : FGlyph->Height();
  TRect tr;
  TPoint g = LayoutGlyphAndText(c, R, FText, gw, gh, FLayout, FMargin, FSpacing, tr);
  int32_t index = !Enabled() ? 1 : (FPressed ? 2 : 0);
  DrawButtonGlyph(c, *FGlyph, FNumGlyphs, index, g, Enabled());
  if (!FText.empty()) {
    if (!Enabled()) {
      TRect s(tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1);
      c->Font()->SetColor(clBtnHighlight);
      DrawTextOnCanvas(c, FText, s, DT_SINGLELINE | DT_NOCLIP);
      c->Font()->SetColor(clBtnShadow);
    }
    DrawTextOnCanvas(c, FText, tr, DT_SINGLELINE | DT_NOCLIP);
  }
}

void StandardGlyph(TBitBtnKind Kind, TBitmap& Glyph) {
  if (Kind == TBitBtnKind::bkCustom) {
    Glyph.Assign(nullptr);
    return;
  }
  TBitmap b(18, 18);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect(Rect(0, 0, 18, 18));
  c->Pen()->SetWidth(2);
  auto line = [&](TColor col, std::initializer_list<TPoint> pts) {
    c->Pen()->SetColor(col);
    c->Polyline(std::vector<TPoint>(pts));
  };
  switch (Kind) {
    case TBitBtnKind::bkOK:
    case TBitBtnKind::bkYes:
    case TBitBtnKind::bkAll: line(clGreen, {{3, 9}, {7, 13}, {15, 4}}); break;
    case TBitBtnKind::bkCancel:
    case TBitBtnKind::bkNo:
    case TBitBtnKind::bkAbort:
      line(clRed, {{4, 4}, {14, 14}});
      line(clRed, {{14, 4}, {4, 14}});
      break;
    case TBitBtnKind::bkHelp:
      c->Font()->SetColor(clNavy);
      c->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      c->TextOut(5, 1, "?");
      break;
    case TBitBtnKind::bkClose:
      c->Pen()->SetWidth(1);
      c->Brush()->SetColor(clTeal);
      c->Rectangle(4, 2, 13, 16);
      c->Brush()->SetColor(clYellow);
      c->FillRect(Rect(10, 8, 12, 10));
      break;
    case TBitBtnKind::bkRetry: line(clGreen, {{4, 12}, {4, 5}, {13, 5}, {13, 12}, {8, 12}}); break;
    case TBitBtnKind::bkIgnore: line(clBlue, {{4, 14}, {9, 4}, {14, 14}}); break;
    default: break;
  }
  Glyph.Assign(&b);
}

// ---------------------------------------------------------------- check marks

void DrawCheckMark(TCanvas* C, int32_t X, int32_t Y, TCheckBoxState State, bool Enabled, bool Radio) {
  TColor face = Enabled && State != TCheckBoxState::cbGrayed ? clWindow : clBtnFace;
  TColor mark = Enabled ? (State == TCheckBoxState::cbGrayed ? clBtnShadow : clWindowText) : clBtnShadow;
  C->Pen()->SetWidth(1);
  C->Pen()->SetMode(TPenMode::pmCopy);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  if (Radio) {
    C->Brush()->SetStyle(TBrushStyle::bsSolid);
    C->Brush()->SetColor(face);
    C->Pen()->SetColor(clBtnShadow);
    C->Ellipse(X, Y, X + 12, Y + 12);
    C->Pen()->SetColor(cl3DDkShadow);
    C->Arc(X + 1, Y + 1, X + 11, Y + 11, X + 10, Y + 1, X + 1, Y + 10);
    if (State == TCheckBoxState::cbChecked) {
      C->Brush()->SetColor(mark);
      C->Pen()->SetColor(mark);
      C->Ellipse(X + 4, Y + 4, X + 8, Y + 8);
    }
    return;
  }
  TRect r = Bounds(X, Y, 13, 13);
  Frame3D(C, r, clBtnShadow, clBtnHighlight, 1);
  Frame3D(C, r, cl3DDkShadow, cl3DLight, 1);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(face);
  C->FillRect(r);
  if (State == TCheckBoxState::cbUnchecked) return;
  // The tick: seven columns, three pixels high each, falling then rising.
  int32_t x0 = X + 3, y0 = Y + 5;
  static const int dy[7] = {0, 1, 2, 1, 0, -1, -2};
  for (int i = 0; i < 7; ++i)
    for (int k = 0; k < 3; ++k) C->SetPixels(x0 + i, y0 + dy[i] + k, mark);
}

namespace {

// Paints a check box or radio button face: the mark beside the caption, a focus frame
// around the caption when focused.
void PaintCheckControl(TCustomControl* Ctl, TCanvas* C, TCheckBoxState State, bool Radio, TLeftRight Align,
                       bool WordWrap, const std::string& Caption, bool Focused) {
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(Ctl->Color());
  C->FillRect(Ctl->ClientRect());
  int32_t h = Ctl->ClientHeight(), w = Ctl->ClientWidth();
  int32_t by = (h - 13) / 2;
  bool boxLeft = Align == TLeftRight::taRightJustify;
  int32_t bx = boxLeft ? 0 : w - 13;
  DrawCheckMark(C, bx, by, State, Ctl->Enabled(), Radio);
  C->SetFont(Ctl->Font());
  TRect tr = boxLeft ? TRect(17, 0, w, h) : TRect(0, 0, w - 17, h);
  uint32_t flags = WordWrap ? DT_WORDBREAK | DT_VCENTER : DT_SINGLELINE | DT_VCENTER;
  if (!Ctl->Enabled()) C->Font()->SetColor(clGrayText);
  TRect calc = tr;
  DrawTextOnCanvas(C, Caption, calc, flags | DT_CALCRECT);
  if (WordWrap) tr.Top = (h - calc.Height()) / 2;
  DrawTextOnCanvas(C, Caption, tr, flags);
  if (Focused && !Caption.empty()) {
    int32_t ty = (h - calc.Height()) / 2;
    TRect f = boxLeft ? Bounds(16, ty - 1, calc.Width() + 2, calc.Height() + 2)
                      : Bounds(tr.Left - 1, ty - 1, calc.Width() + 2, calc.Height() + 2);
    C->Brush()->SetColor(Ctl->Color());
    C->DrawFocusRect(f);
  }
}

bool IsAccelFor(const std::string& Caption, char Key) {
  char h = GetHotkey(Caption);
  return h != 0 && UpCase(h) == UpCase(Key);
}

}  // namespace

// ---------------------------------------------------------------- TCheckBox

namespace {

// A check box or radio button: the 13-pixel mark, the gap and the caption.
TSize CheckControlMinSize(const TControl* C, const std::string& Caption) {
  TSize t = CaptionExtent(C, Caption);
  if (t.cx == 0) return t;
  return TSize{t.cx + 17 + 2, std::max(t.cy, 13) + 2};
}

}  // namespace

TSize TCheckBox::MinTextSize() const { return CheckControlMinSize(this, FText); }

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle -= TControlStyleItem::csDoubleClicks;
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
  SetClickFocus(true);
}

void TCheckBox::SetState(TCheckBoxState Value) {
  if (Value == FState) return;
  const TAlive alive(this);
  FState = Value;
  Repaint();
  if (alive.Gone()) return;
  if (!FClicking) TCustomControl::Click();
}

void TCheckBox::Toggle() {
  switch (FState) {
    case TCheckBoxState::cbUnchecked:
      SetState(FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
      break;
    case TCheckBoxState::cbChecked: SetState(TCheckBoxState::cbUnchecked); break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbChecked); break;
  }
}

void TCheckBox::Click() {
  // A click by the user toggles; the new state raises OnClick.
  Toggle();
}

void TCheckBox::KeyUp(Word& Key, TShiftState Shift) {
  bool space = Key == VK_SPACE && Shift.Empty();
  const TAlive alive(this);
  TCustomControl::KeyUp(Key, Shift);
  if (space && !alive.Gone()) Toggle();
}

bool TCheckBox::DialogChar(char Key) {
  if (!IsAccelFor(FText, Key) || !CanFocus()) return false;
  const TAlive alive(this);
  SetFocus();
  if (!alive.Gone()) Toggle();
  return true;
}

void TCheckBox::SetAlignment(TLeftRight Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Repaint();
}
void TCheckBox::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Repaint();
}
void TCheckBox::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}
void TCheckBox::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}
void TCheckBox::TextChanged() { Repaint(); }

void TCheckBox::Paint() { PaintCheckControl(this, Canvas(), FState, false, FAlignment, FWordWrap, FText, Focused()); }

// ---------------------------------------------------------------- TRadioButton

TSize TRadioButton::MinTextSize() const { return CheckControlMinSize(this, FText); }

TRadioButton::TRadioButton(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle -= TControlStyleItem::csDoubleClicks;
  SetBounds(0, 0, 113, 17);
  SetClickFocus(true);
}

void TRadioButton::SetChecked(bool Value) {
  if (Value == FChecked) return;
  // The siblings unchecked repaint (their OnPaint runs), this one too: a handler may free it.
  const TAlive alive(this);
  FChecked = Value;
  SetTabStop(Value);
  if (Value && Parent()) {
    for (int32_t i = 0; Parent() && i < Parent()->ControlCount(); ++i)
      if (auto r = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); r && r != this) {
        r->SetChecked(false);
        if (alive.Gone()) return;
      }
  }
  Repaint();
  if (alive.Gone()) return;
  if (Value) TCustomControl::Click();
}

void TRadioButton::Click() { SetChecked(true); }

void TRadioButton::KeyUp(Word& Key, TShiftState Shift) {
  bool space = Key == VK_SPACE && Shift.Empty();
  const TAlive alive(this);
  TCustomControl::KeyUp(Key, Shift);
  if (space && !alive.Gone()) SetChecked(true);
}

bool TRadioButton::DialogChar(char Key) {
  if (!IsAccelFor(FText, Key) || !CanFocus()) return false;
  const TAlive alive(this);
  SetFocus();
  if (!alive.Gone()) SetChecked(true);
  return true;
}

void TRadioButton::SetAlignment(TLeftRight Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Repaint();
}
void TRadioButton::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Repaint();
}
void TRadioButton::DoEnter() {
  Invalidate();
  const TAlive alive(this);
  TCustomControl::DoEnter();
  if (alive.Gone()) return;
  if (FocusMovedByArrow() && !FChecked) SetChecked(true);
}
void TRadioButton::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}
void TRadioButton::TextChanged() { Repaint(); }

void TRadioButton::Paint() {
  PaintCheckControl(this, Canvas(), FChecked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked, true,
                    FAlignment, FWordWrap, FText, Focused());
}

// ---------------------------------------------------------------- TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle += TControlStyleItem::csAcceptsControls;
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) const {
  QFontMetrics fm(ToQFont(*Font()));
  Rect.Top += fm.height();
  Rect.Left += 2;
  Rect.Right -= 2;
  Rect.Bottom -= 2;
}

// The caption stands 8 pixels in from the frame's left edge.
TSize TCustomGroupBox::MinTextSize() const {
  TSize t = CaptionExtent(this, FText);
  if (t.cx == 0) return t;
  return TSize{t.cx + 18, t.cy + 4};
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->SetFont(Font());
  TRect t(0, 0, ClientWidth(), 0);
  std::string cap = FText.empty() ? std::string("0") : FText;
  DrawTextOnCanvas(c, cap, t, DT_CALCRECT | DT_SINGLELINE);
  int32_t th = t.Height();
  // The etched frame starts at the middle of the caption.
  TRect r(0, th / 2 - 1, ClientWidth(), ClientHeight());
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(clBtnHighlight);
  c->Rectangle(r.Left + 1, r.Top + 1, r.Right, r.Bottom);
  c->Pen()->SetColor(clBtnShadow);
  c->Rectangle(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
  if (!FText.empty()) {
    TRect cr(8, 0, 8 + t.Width(), th);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(TRect(cr.Left - 1, cr.Top, cr.Right + 1, cr.Bottom));
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    DrawTextOnCanvas(c, FText, cr, DT_SINGLELINE);
  }
}

void TCustomGroupBox::TextChanged() {
  const TAlive alive(this);
  Repaint();
  if (alive.Gone()) return;
  AlignControls();
}
void TCustomGroupBox::FontChanged() {
  const TAlive alive(this);
  TCustomControl::FontChanged();  // the children follow: their handlers may free the box
  if (alive.Gone()) return;
  AlignControls();
}

// ---------------------------------------------------------------- TCustomEdit

namespace {
QLineEdit* LineEdit(QWidget* w) { return static_cast<QLineEdit*>(w); }
}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clWindow;
  TNativeHost<QLineEdit> host(this);
  QLineEdit* e = host.get();
  e->setFrame(false);
  SetBorderStyle(TBorderStyle::bsSingle);
  SetTabStop(true);
  SetDlgCode(DLGC_WANTARROWS | DLGC_WANTCHARS);
  SetBounds(0, 0, 121, 21);
  // One line of text: Qt layouts keep the height.
  FControlStyle += TControlStyleItem::csFixedHeight;
  QObject::connect(e, &QLineEdit::textChanged, SignalReceiver(), [this](const QString&) {
    if (FSetting) return;
    CallFromQt(this, [&] { Change(); });
  });
  QObject::connect(e, &QLineEdit::textEdited, SignalReceiver(), [this](const QString& t) {
    FModified = true;
    if (FCharCase == TEditCharCase::ecNormal) return;
    QString c = FCharCase == TEditCharCase::ecUpperCase ? t.toUpper() : t.toLower();
    if (c != t) {
      QLineEdit* le = LineEdit(Edit());
      int pos = le->cursorPosition();
      le->setText(c);
      le->setCursorPosition(pos);
    }
  });
  ApplyFontToWidgets();
}

std::string TCustomEdit::Text() const { return FromQString(LineEdit(Edit())->text()); }

void TCustomEdit::SetText(const std::string& Value) {
  QString q = ToQString(Value);
  QLineEdit* e = LineEdit(Edit());
  if (e->text() == q) return;
  FText = Value;
  e->setText(q);
}

int32_t TCustomEdit::SelStart() const {
  QLineEdit* e = LineEdit(Edit());
  int s = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  return ByteOffsetOf(e->text(), s);
}
void TCustomEdit::SetSelStart(int32_t Value) {
  QLineEdit* e = LineEdit(Edit());
  e->deselect();
  e->setCursorPosition(IndexOfByte(e->text(), Value));
}
int32_t TCustomEdit::SelLength() const {
  QLineEdit* e = LineEdit(Edit());
  if (!e->hasSelectedText()) return 0;
  return ByteOffsetOf(e->text(), e->selectionEnd()) - ByteOffsetOf(e->text(), e->selectionStart());
}
void TCustomEdit::SetSelLength(int32_t Value) {
  QLineEdit* e = LineEdit(Edit());
  int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  int32_t startByte = ByteOffsetOf(e->text(), start);
  int end = IndexOfByte(e->text(), startByte + std::max(0, Value));
  e->setSelection(start, end - start);
}
std::string TCustomEdit::SelText() const { return FromQString(LineEdit(Edit())->selectedText()); }
void TCustomEdit::SetSelText(const std::string& Value) { LineEdit(Edit())->insert(ToQString(Value)); }
void TCustomEdit::SelectAll() { LineEdit(Edit())->selectAll(); }
void TCustomEdit::ClearSelection() {
  QLineEdit* e = LineEdit(Edit());
  if (e->hasSelectedText()) e->del();
}
void TCustomEdit::Clear() { SetText(std::string()); }
void TCustomEdit::CopyToClipboard() { LineEdit(Edit())->copy(); }
void TCustomEdit::CutToClipboard() { LineEdit(Edit())->cut(); }
void TCustomEdit::PasteFromClipboard() { LineEdit(Edit())->paste(); }

void TCustomEdit::SetMaxLength(int32_t Value) {
  FMaxLength = std::max(0, Value);
  // Qt counts characters; a limit in bytes is at most that many characters, and the
  // validator below keeps the byte count.
  LineEdit(Edit())->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
  if (FMaxLength > 0) {
    QLineEdit* e = LineEdit(Edit());
    QObject::disconnect(e, &QLineEdit::textEdited, nullptr, nullptr);
    QObject::connect(e, &QLineEdit::textEdited, SignalReceiver(), [this](const QString& t) {
      FModified = true;
      QLineEdit* le = LineEdit(Edit());
      QString c = t;
      if (FCharCase == TEditCharCase::ecUpperCase) c = c.toUpper();
      if (FCharCase == TEditCharCase::ecLowerCase) c = c.toLower();
      while (FMaxLength > 0 && c.toUtf8().size() > FMaxLength && !c.isEmpty()) c.chop(1);
      if (c != t) {
        int pos = std::min(static_cast<int>(c.size()), le->cursorPosition());
        le->setText(c);
        le->setCursorPosition(pos);
      }
    });
  }
}

bool TCustomEdit::ReadOnly() const { return LineEdit(Edit())->isReadOnly(); }
void TCustomEdit::SetReadOnly(bool Value) { LineEdit(Edit())->setReadOnly(Value); }

void TCustomEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  QLineEdit* e = LineEdit(Edit());
  e->setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
  if (Value) e->setStyleSheet(QString("lineedit-password-character: %1").arg(static_cast<int>(static_cast<unsigned char>(Value))));
  else e->setStyleSheet(QString());
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  FCharCase = Value;
  if (Value == TEditCharCase::ecNormal) return;
  std::string t = Text();
  QString q = ToQString(t);
  SetText(FromQString(Value == TEditCharCase::ecUpperCase ? q.toUpper() : q.toLower()));
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) { TWinControl::SetBorderStyle(Value); }

void TCustomEdit::Change() {
  FText = Text();
  (void)RaiseEvent(this, OnChange, this);
}

void TCustomEdit::DoEnter() {
  if (FAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton)) SelectAll();
  TWinControl::DoEnter();
}

namespace {
// Keeps the selection of a line edit that loses the focus: the line edit drops it, so the
// focus-out event is delivered once more from here (through every filter, the control's
// own among them) and the selection is put back afterwards.  Installed after the
// control's filter, so it sees the event first.
class TKeepSelection : public QObject {
 public:
  explicit TKeepSelection(QLineEdit* Edit) : QObject(Edit), FEdit(Edit) { Edit->installEventFilter(this); }
  bool Keep = true;

 protected:
  bool eventFilter(QObject* Obj, QEvent* E) override {
    if (Obj != FEdit || E->type() != QEvent::FocusOut || !Keep || FForwarding || !FEdit->hasSelectedText())
      return false;
    const int start = FEdit->selectionStart(), length = FEdit->selectionLength();
    const bool backwards = FEdit->cursorPosition() == start;
    QPointer<QLineEdit> alive(FEdit);
    FForwarding = true;
    QCoreApplication::sendEvent(FEdit, E);
    if (!alive) return true;
    FForwarding = false;
    if (!FEdit->hasSelectedText()) {
      if (backwards) FEdit->setSelection(start + length, -length);
      else FEdit->setSelection(start, length);
    }
    return true;
  }

 private:
  QLineEdit* FEdit;
  bool FForwarding = false;
};
}  // namespace

void TCustomEdit::SetHideSelection(bool Value) {
  FHideSelection = Value;
  QLineEdit* e = LineEdit(Edit());
  TKeepSelection* k = nullptr;
  for (QObject* o : e->children())
    if (auto* f = dynamic_cast<TKeepSelection*>(o)) k = f;
  if (!k && !Value) k = new TKeepSelection(e);
  if (k) k->Keep = !Value;
}

// ---------------------------------------------------------------- TCustomMemo

namespace {
QPlainTextEdit* PlainEdit(QWidget* w) { return static_cast<QPlainTextEdit*>(w); }
}  // namespace

// The lines of a memo, read from and written to its widget.  The text's lines are the
// blocks of the widget's document, unless a block holds a character the text shows as a
// line break inside it (a line separator): while none does, a line is read from its block
// and a change of one line changes that line's block alone.  Otherwise, and for a text that
// would not stay one line, the lines come from the whole text and go back as a whole text.
// Either way the widget ends as setting the whole text leaves it: nothing to undo, the
// caret at the start.
class TMemoLines : public TStrings {
 public:
  explicit TMemoLines(TCustomMemo* M) : m_(M) {
    QObject::connect(E()->document(), &QTextDocument::contentsChange, &FContext,
                     [this](int From, int, int Added) { Scan(From, Added); });
  }
  QPlainTextEdit* E() const { return PlainEdit(m_->NativeWidget()); }
  QStringList All() const {
    QString t = E()->toPlainText();
    if (t.isEmpty()) return {};
    QStringList l = t.split(QChar('\n'));
    // A final line break does not start another line.
    if (!l.isEmpty() && l.back().isEmpty()) l.removeLast();
    return l;
  }
  void SetAll(const QStringList& L) {
    QString t = L.join(QChar('\n'));
    // A final empty line stands as a line break after the one before it, which All()
    // reads back as that line.
    if (!L.isEmpty() && L.back().isEmpty()) t += QChar('\n');
    E()->setPlainText(t);
  }
  int32_t Count() const override {
    if (!FOneBlockALine) return static_cast<int32_t>(All().size());
    // The last block is empty when the text is, or ends with a line break.
    const QTextDocument* d = E()->document();
    return d->blockCount() - (d->lastBlock().length() == 1 ? 1 : 0);
  }
  std::string Get(int32_t Index) const override {
    if (!FOneBlockALine) {
      QStringList l = All();
      if (Index < 0 || Index >= l.size()) IndexError(Index);
      return FromQString(l[Index]);
    }
    if (Index < 0 || Index >= Count()) IndexError(Index);
    // As the whole text reads: a no-break space as a space.
    return FromQString(Block(Index).text().replace(QChar::Nbsp, QChar(' ')));
  }
  void Put(int32_t Index, const std::string& S) override {
    const QString q = ToQString(S);
    if (!FOneBlockALine || !OneLine(q)) {
      QStringList l = All();
      if (Index < 0 || Index >= l.size()) IndexError(Index);
      l[Index] = q;
      SetAllAndTell(l);
      return;
    }
    const int32_t n = Count();
    if (Index < 0 || Index >= n) IndexError(Index);
    const int from = Block(Index).position();
    if (Index < n - 1)
      ReplaceAndTell(from, from + Block(Index).length() - 1, q);
    else
      ReplaceAndTell(from, End(), LastLine(q));
  }
  TObject* GetObject(int32_t) const override { return nullptr; }
  void PutObject(int32_t, TObject*) override {}
  void Insert(int32_t Index, const std::string& S) override {
    const QString q = ToQString(S);
    if (!FOneBlockALine || !OneLine(q)) {
      QStringList l = All();
      if (Index < 0 || Index > l.size()) IndexError(Index);
      l.insert(Index, q);
      SetAllAndTell(l);
      return;
    }
    const int32_t n = Count();
    if (Index < 0 || Index > n) IndexError(Index);
    if (Index < n) {
      const int at = Block(Index).position();
      ReplaceAndTell(at, at, q + QChar('\n'));
    } else {
      // After the last line: a line break first, unless the last line is empty (and so
      // already ends with one).
      const bool breakFirst = n > 0 && Block(n - 1).length() > 1;
      ReplaceAndTell(End(), End(), (breakFirst ? QStringLiteral("\n") : QString()) + LastLine(q));
    }
  }
  void Delete(int32_t Index) override {
    if (!FOneBlockALine) {
      QStringList l = All();
      if (Index < 0 || Index >= l.size()) IndexError(Index);
      l.removeAt(Index);
      SetAllAndTell(l);
      return;
    }
    const int32_t n = Count();
    if (Index < 0 || Index >= n) IndexError(Index);
    if (Index < n - 1) {
      ReplaceAndTell(Block(Index).position(), Block(Index + 1).position(), QString());
    } else if (n == 1) {
      ReplaceAndTell(0, End(), QString());
    } else {
      // The line before becomes the last: its line break stays when it is empty.
      const bool keepBreak = Block(n - 2).length() == 1;
      ReplaceAndTell(Block(Index).position() - (keepBreak ? 0 : 1), End(), QString());
    }
  }
  void Clear() override {
    const TAlive alive(this);
    E()->clear();  // the memo's OnChange may free the memo, and these lines with it
    if (!alive.Gone()) Changed();
  }
  // The widget's text change raises the memo's OnChange, which may free the memo (and these
  // lines with it); the lines' own notice follows when they are still there.
  void SetAllAndTell(const QStringList& L) {
    const TAlive alive(this);
    SetAll(L);
    if (!alive.Gone()) Changed();
  }

 private:
  QTextBlock Block(int32_t Index) const { return E()->document()->findBlockByNumber(Index); }
  // The position after the last character.
  int End() const { return E()->document()->characterCount() - 1; }
  // The text of the last line: an empty last line stands as a line break.
  static QString LastLine(const QString& Q) { return Q.isEmpty() ? QStringLiteral("\n") : Q; }
  // Whether the characters of Q stay one block in the document.
  static bool OneLine(const QString& Q) {
    return std::none_of(Q.begin(), Q.end(), [](QChar ch) { return ch == '\n' || ch == '\r' || BreaksInside(ch); });
  }
  // The characters inside a block that the whole text shows as a line break.
  static bool BreaksInside(QChar Ch) {
    return Ch == QChar::LineSeparator || Ch == QChar::ParagraphSeparator || Ch.unicode() == 0xFDD0 ||
           Ch.unicode() == 0xFDD1;
  }
  // Keeps FOneBlockALine: a change of the whole document looks at all of it, any other
  // change at what it added (a block may only lose such characters then).
  void Scan(int From, int Added) {
    QTextDocument* d = E()->document();
    const int end = d->characterCount() - 1;
    const bool whole = From == 0 && Added >= end;
    if (!whole && (!FOneBlockALine || Added <= 0)) return;
    QTextCursor c(d);
    c.setPosition(std::clamp(From, 0, end));
    c.setPosition(std::clamp(From + Added, 0, end), QTextCursor::KeepAnchor);
    // Between blocks the selected text holds a paragraph separator: not inside a block.
    const QString t = c.selectedText();
    FOneBlockALine =
        std::none_of(t.begin(), t.end(), [](QChar ch) { return ch != QChar::ParagraphSeparator && BreaksInside(ch); });
  }
  // The characters From..To become Q in one step of the document (one text change of the
  // memo), as a new text would: nothing to undo, the caret at the start.
  void ReplaceAndTell(int From, int To, const QString& Q) {
    if (From == To && Q.isEmpty()) {  // an empty line put in place of itself
      SetAllAndTell(All());
      return;
    }
    const TAlive alive(this);
    QPlainTextEdit* e = E();
    QTextDocument* d = e->document();
    const bool undo = d->isUndoRedoEnabled();
    d->setUndoRedoEnabled(false);
    {
      QTextCursor c(d);
      c.beginEditBlock();
      c.setPosition(From);
      c.setPosition(To, QTextCursor::KeepAnchor);
      c.insertText(Q);
      c.endEditBlock();  // the memo's OnChange: it may free the memo, and these lines
    }
    if (alive.Gone()) return;
    d->setUndoRedoEnabled(undo);
    e->setTextCursor(QTextCursor(d));
    Changed();
  }

  TCustomMemo* m_;
  QObject FContext;  // the document's signals reach these lines while they live
  bool FOneBlockALine = true;
};

TCustomMemo::TCustomMemo(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clWindow;
  TNativeHost<QPlainTextEdit> host(this);
  QPlainTextEdit* e = host.get();
  e->setFrameShape(QFrame::NoFrame);
  e->setTabChangesFocus(false);
  FLines = std::make_unique<TMemoLines>(this);
  SetBorderStyle(TBorderStyle::bsSingle);
  SetTabStop(true);
  SetBounds(0, 0, 185, 89);
  SetScrollBars(TScrollStyle::ssNone);
  SetWordWrap(true);
  QObject::connect(e, &QPlainTextEdit::textChanged, SignalReceiver(), [this] {
    if (FSetting) return;
    CallFromQt(this, [&] { Change(); });
  });
  ApplyFontToWidgets();
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::SetLines(const TStrings* Value) { FLines->Assign(Value); }

std::string TCustomMemo::Text() const {
  // Lines end with CR LF, as the text of string lists does.
  QString t = PlainEdit(NativeWidget())->toPlainText();
  return FromQString(t.replace(QChar('\n'), QStringLiteral("\r\n")));
}

void TCustomMemo::SetText(const std::string& Value) {
  QString q = ToQString(Value);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QChar('\r'), QChar('\n'));
  if (PlainEdit(NativeWidget())->toPlainText() == q) return;
  PlainEdit(NativeWidget())->setPlainText(q);
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  QPlainTextEdit* e = PlainEdit(NativeWidget());
  bool h = Value == TScrollStyle::ssHorizontal || Value == TScrollStyle::ssBoth;
  bool v = Value == TScrollStyle::ssVertical || Value == TScrollStyle::ssBoth;
  e->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  e->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // A horizontal scroll bar turns word wrap off, as lines then run on.
  SetWordWrap(FWordWrap);
}

void TCustomMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  bool h = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
  PlainEdit(NativeWidget())->setLineWrapMode(Value && !h ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetWantTabs(bool Value) { FWantTabs = Value; }

bool TCustomMemo::ReadOnly() const { return PlainEdit(NativeWidget())->isReadOnly(); }
void TCustomMemo::SetReadOnly(bool Value) {
  QPlainTextEdit* e = PlainEdit(NativeWidget());
  e->setReadOnly(Value);
  // A read-only memo keeps its caret, which shows the focus, and the keys move it.
  if (Value) e->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TCustomMemo::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  QTextOption o = PlainEdit(NativeWidget())->document()->defaultTextOption();
  o.setAlignment(Value == TAlignment::taRightJustify ? Qt::AlignRight
                 : Value == TAlignment::taCenter    ? Qt::AlignHCenter
                                                    : Qt::AlignLeft);
  PlainEdit(NativeWidget())->document()->setDefaultTextOption(o);
}

int32_t TCustomMemo::SelStart() const {
  QTextCursor c = PlainEdit(NativeWidget())->textCursor();
  return ByteOffsetOf(PlainEdit(NativeWidget())->toPlainText(), c.selectionStart());
}
void TCustomMemo::SetSelStart(int32_t Value) {
  QPlainTextEdit* e = PlainEdit(NativeWidget());
  QTextCursor c = e->textCursor();
  c.setPosition(IndexOfByte(e->toPlainText(), Value));
  e->setTextCursor(c);
}
int32_t TCustomMemo::SelLength() const {
  QPlainTextEdit* e = PlainEdit(NativeWidget());
  QTextCursor c = e->textCursor();
  QString t = e->toPlainText();
  return ByteOffsetOf(t, c.selectionEnd()) - ByteOffsetOf(t, c.selectionStart());
}
void TCustomMemo::SetSelLength(int32_t Value) {
  QPlainTextEdit* e = PlainEdit(NativeWidget());
  QTextCursor c = e->textCursor();
  QString t = e->toPlainText();
  int start = c.selectionStart();
  int end = IndexOfByte(t, ByteOffsetOf(t, start) + std::max(0, Value));
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  e->setTextCursor(c);
}
void TCustomMemo::SelectAll() { PlainEdit(NativeWidget())->selectAll(); }
void TCustomMemo::Clear() { PlainEdit(NativeWidget())->clear(); }

uint32_t TCustomMemo::GetDlgCode() const {
  uint32_t c = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (FWantReturns) c |= DLGC_WANTALLKEYS;
  if (FWantTabs) c |= DLGC_WANTTAB;
  return c;
}

void TCustomMemo::KeyPress(char& Key) {
  const TAlive alive(this);
  TWinControl::KeyPress(Key);
  if (alive.Gone()) return;
  // Without WantReturns, Enter does not break the line.
  if (Key == '\r' && !FWantReturns) Key = 0;
  if (Key == '\t' && !FWantTabs) Key = 0;
  // MaxLength: no further characters once the text holds that many bytes.
  if (Key != 0 && FMaxLength > 0 && static_cast<unsigned char>(Key) >= 32 &&
      PlainEdit(NativeWidget())->toPlainText().toUtf8().size() - SelLength() >= FMaxLength)
    Key = 0;
}

void TCustomMemo::Change() { (void)RaiseEvent(this, OnChange, this); }

// ---------------------------------------------------------------- TCustomComboBox

// An image of Size units for a device of Ratio pixels per unit (a high-resolution screen),
// for the owner's drawing, in the colour Ground: at a fractional ratio its last pixels,
// which the units cover only in part, are drawn beside the box and the owner may leave them.
static QImage OwnerDrawImage(QSize Size, qreal Ratio, const QColor& Ground) {
  QImage img = RatioImage(Size, Ratio, QImage::Format_RGB32);
  if (!img.isNull()) img.fill(Ground);
  return img;
}

// The combo box widget: owner-drawn items and the owner-drawn edit part go through the
// control's DrawItem.
class TQtComboBox : public QComboBox {
 public:
  explicit TQtComboBox(TCustomComboBox* c) : c_(c) {}
  TCustomComboBox* c_;
  bool OwnerDraw() const {
    return c_ && (c_->Style() == TComboBoxStyle::csOwnerDrawFixed || c_->Style() == TComboBoxStyle::csOwnerDrawVariable);
  }
  void showPopup() override {
    if (c_) CallFromQt(c_, [&] { c_->DropDown(); });
    if (c_) QComboBox::showPopup();  // not for a box that OnDropDown freed
  }
  // The owner's drawing of item Index onto Image (of Size units); false when a handler
  // freed the box.
  bool DrawItemOn(QImage& Image, QSize Size, int Index, TOwnerDrawState State) {
    return c_->DrawOnImage(Image, TRect(0, 0, Size.width(), Size.height()), Index, State);
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (c_) CallFromQt(c_, [&] { c_->CloseUp(); });
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!isEditable() && currentIndex() < 0 && !placeholderText().isEmpty()) {
      // A text set that is no item reads as the box's text, not as a greyed hint.
      QStylePainter painter(this);
      QStyleOptionComboBox opt;
      initStyleOption(&opt);
      painter.drawComplexControl(QStyle::CC_ComboBox, opt);
      opt.currentText = placeholderText();
      painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
      return;
    }
    QComboBox::paintEvent(e);
    if (!OwnerDraw() || currentIndex() < 0) return;
    // The edit part shows the current item drawn by the owner.
    QRect r = rect().adjusted(3, 3, -3 - 16, -3);
    QImage img = OwnerDrawImage(r.size(), devicePixelRatioF(), palette().color(QPalette::Base));
    TOwnerDrawState st{TOwnerDrawStateItem::odComboBoxEdit};
    if (hasFocus()) st += TOwnerDrawStateItem::odFocused, st += TOwnerDrawStateItem::odSelected;
    if (!DrawItemOn(img, r.size(), currentIndex(), st)) return;
    QPainter p(this);
    p.drawImage(r.topLeft(), img);
  }
};

namespace {
// Draws the items of an owner-drawn box through its control, while the control is there
// (the box's widget names it; a freed control has left it).
class TComboDelegate : public QStyledItemDelegate {
 public:
  explicit TComboDelegate(TQtComboBox* Box) : QStyledItemDelegate(Box), box_(Box) {}
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (!box_->c_) return QStyledItemDelegate::paint(p, o, i);
    QImage img = OwnerDrawImage(o.rect.size(), p->device()->devicePixelRatioF(), o.palette.color(QPalette::Base));
    if (img.isNull()) return;
    TOwnerDrawState st;
    if (o.state & QStyle::State_Selected) st += TOwnerDrawStateItem::odSelected;
    if (o.state & QStyle::State_HasFocus) st += TOwnerDrawStateItem::odFocused;
    if (!(o.state & QStyle::State_Enabled)) st += TOwnerDrawStateItem::odDisabled;
    if (!box_->DrawItemOn(img, o.rect.size(), i.row(), st)) return;
    p->drawImage(o.rect.topLeft(), img);
  }
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    TCustomComboBox* c = box_->c_;
    if (!c) return QStyledItemDelegate::sizeHint(o, i);
    int32_t h = c->ItemHeight();
    const int32_t width = o.rect.width() > 0 ? o.rect.width() : c->Width();
    if (c->Style() == TComboBoxStyle::csOwnerDrawVariable) CallFromQt(c, [&] { c->MeasureItem(i.row(), h); });
    return QSize(width, std::max(1, h));
  }

 private:
  TQtComboBox* box_;
};

TQtComboBox* Combo(QWidget* w) { return static_cast<TQtComboBox*>(w); }
}  // namespace

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TStringList>()), FCanvas(std::make_unique<TCanvas>()) {
  FColor = clWindow;
  TNativeHost<TQtComboBox> host(this, this);
  TQtComboBox* cb = host.get();
  cb->setEditable(true);
  cb->setInsertPolicy(QComboBox::NoInsert);
  cb->setMaxVisibleItems(FDropDownCount);
  SetTabStop(true);
  FControlStyle += TControlStyleItem::csFixedHeight;
  SetDlgCode(DLGC_WANTARROWS | DLGC_WANTCHARS);
  SetBounds(0, 0, 145, 21);
  // The box watches its items apart from their OnChange, which is the program's.
  FItems->ChangeWatchers.Watch(this, [this](TObject*) { SyncItems(); });
  QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), SignalReceiver(), [this](int) {
    CallFromQt(this, [&] {
      const TAlive alive(this);
      TControl::Click();
      if (!alive.Gone()) Select();
    });
  });
  ConnectEditor();
  ApplyFontToWidgets();
}

void TCustomComboBox::ConnectEditor() {
  if (QLineEdit* le = Combo(NativeWidget())->lineEdit())
    QObject::connect(le, &QLineEdit::textEdited, SignalReceiver(),
                     [this](const QString&) { CallFromQt(this, [&] { Change(); }); });
}

bool TCustomComboBox::DrawOnImage(QImage& Image, const TRect& R, int32_t Index, TOwnerDrawState State) {
  TCanvas* cv = FCanvas.get();
  cv->SetImage(&Image);
  cv->SetFont(Font());
  const TAlive alive(this);
  CallFromQt(this, [&] { DrawItem(Index, R, State); });
  if (alive.Gone()) return false;
  // The focus frame around the item that has the focus (the edit part of a focused box,
  // the current item of the list), whatever the owner drew.
  if (State.Contains(TOwnerDrawStateItem::odFocused)) cv->DrawFocusRect(R);
  cv->SetImage(nullptr);
  return true;
}

TCustomComboBox::~TCustomComboBox() {
  if (NativeWidget()) Combo(NativeWidget())->c_ = nullptr;
  FItems->ChangeWatchers.Unwatch(this);
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  TQtComboBox* cb = Combo(NativeWidget());
  std::string text = Text();
  bool editable = Value == TComboBoxStyle::csDropDown || Value == TComboBoxStyle::csSimple;
  cb->setEditable(editable);
  if (editable) {
    ConnectEditor();
    if (QLineEdit* le = cb->lineEdit()) le->setText(ToQString(text));
  }
  bool owner = Value == TComboBoxStyle::csOwnerDrawFixed || Value == TComboBoxStyle::csOwnerDrawVariable;
  if (owner)
    cb->setItemDelegate(new TComboDelegate(cb));
  else
    cb->setItemDelegate(new QStyledItemDelegate(cb));
  cb->update();
}

void TCustomComboBox::SetItems(const TStrings* Value) { FItems->Assign(Value); }

// The Qt box follows the items change by change: the one change it has not yet taken in
// is made in the box alone; anything else (a batch, a sort) fills the box anew.  Either
// way the box ends as a fill would leave it: the item index kept by number (none when it
// no longer exists), the typed text of an editable box kept.
void TCustomComboBox::SyncItems() {
  TQtComboBox* cb = Combo(NativeWidget());
  FSetting = true;
  QSignalBlocker block(cb);
  QString text = cb->isEditable() ? cb->currentText() : QString();
  int index = cb->currentIndex();
  if (!TakeItemChange(cb)) {
    cb->clear();
    for (int32_t i = 0; i < FItems->Count(); ++i) cb->addItem(ToQString(FItems->Get(i)));
  }
  FItemsSeen = FItems->ChangeCount();
  if (index >= cb->count()) index = -1;
  cb->setCurrentIndex(cb->isEditable() ? -1 : index);
  if (cb->isEditable()) cb->setEditText(text);
  FSetting = false;
}

bool TCustomComboBox::TakeItemChange(TQtComboBox* Box) const {
  const TStringsChange& c = FItems->LastChange();
  const int32_t n = FItems->Count();
  if (FItemsSeen == FItems->ChangeCount()) return Box->count() == n;
  if (c.Before != FItemsSeen || c.After != FItems->ChangeCount()) return false;
  // An index of the items (and, but for an insertion, of the box as it stands).
  const auto valid = [&](int32_t i, bool InBox) { return i >= 0 && i < n && (!InBox || i < Box->count()); };
  const auto text = [&](int32_t i) { return ToQString(FItems->Get(i)); };
  switch (c.Kind) {
    case TStringsChangeKind::sckInserted:
      if (!valid(c.Index, false)) return false;
      Box->insertItem(c.Index, text(c.Index));
      break;
    case TStringsChangeKind::sckDeleted:
      if (c.Index < 0 || c.Index >= Box->count()) return false;
      Box->removeItem(c.Index);
      break;
    case TStringsChangeKind::sckPut:
      if (!valid(c.Index, true)) return false;
      Box->setItemText(c.Index, text(c.Index));
      break;
    case TStringsChangeKind::sckExchanged:
      if (!valid(c.Index, true) || !valid(c.Index2, true)) return false;
      Box->setItemText(c.Index, text(c.Index));
      Box->setItemText(c.Index2, text(c.Index2));
      break;
    case TStringsChangeKind::sckMoved:
      if (!valid(c.Index, true) || !valid(c.Index2, true)) return false;
      Box->removeItem(c.Index);
      Box->insertItem(c.Index2, text(c.Index2));
      break;
    case TStringsChangeKind::sckObject: break;
    case TStringsChangeKind::sckCleared: Box->clear(); break;
    default: return false;
  }
  return Box->count() == n;
}

int32_t TCustomComboBox::ItemIndex() const {
  TQtComboBox* cb = Combo(NativeWidget());
  if (cb->isEditable()) {
    // The index of the item the edit text names, as the list shows it.
    int i = cb->currentIndex();
    if (i >= 0 && cb->itemText(i) == cb->currentText()) return i;
    return FItems->IndexOf(FromQString(cb->currentText()));
  }
  return cb->currentIndex();
}

void TCustomComboBox::SetItemIndex(int32_t Value) {
  TQtComboBox* cb = Combo(NativeWidget());
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  QSignalBlocker block(cb);
  cb->setPlaceholderText(QString());
  cb->setCurrentIndex(Value);
  if (cb->isEditable()) cb->setEditText(Value >= 0 ? cb->itemText(Value) : QString());
  cb->update();
}

std::string TCustomComboBox::Text() const {
  TQtComboBox* cb = Combo(NativeWidget());
  if (!cb->isEditable() && cb->currentIndex() < 0) return FromQString(cb->placeholderText());
  return FromQString(cb->currentText());
}

void TCustomComboBox::SetText(const std::string& Value) {
  TQtComboBox* cb = Combo(NativeWidget());
  QSignalBlocker block(cb);
  if (cb->isEditable()) {
    cb->setEditText(ToQString(Value));
    int i = FItems->IndexOf(Value);
    if (i >= 0) cb->setCurrentIndex(i);
  } else {
    // A text that is no item shows with no item selected, until an item is chosen.
    const int i = FItems->IndexOf(Value);
    cb->setCurrentIndex(i);
    cb->setPlaceholderText(i < 0 ? ToQString(Value) : QString());
  }
}

void TCustomComboBox::SetDropDownCount(int32_t Value) {
  FDropDownCount = std::max(1, Value);
  Combo(NativeWidget())->setMaxVisibleItems(FDropDownCount);
}

void TCustomComboBox::SetItemHeight(int32_t Value) {
  FItemHeight = std::max(1, Value);
  Combo(NativeWidget())->update();
}

void TCustomComboBox::SetSorted(bool Value) {
  FSorted = Value;
  FItems->SetSorted(Value);
}

void TCustomComboBox::SetMaxLength(int32_t Value) {
  FMaxLength = std::max(0, Value);
  if (QLineEdit* le = Combo(NativeWidget())->lineEdit()) le->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

bool TCustomComboBox::DroppedDown() const {
  auto* v = Combo(NativeWidget())->view();
  return v && v->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool Value) {
  if (Value)
    Combo(NativeWidget())->showPopup();
  else
    Combo(NativeWidget())->hidePopup();
}

void TCustomComboBox::Clear() {
  FItems->Clear();
  SetText(std::string());
}

void TCustomComboBox::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    (void)RaiseEvent(this, OnDrawItem, this, Index, Rect, State);
    return;
  }
  bool sel = State.Contains(TOwnerDrawStateItem::odSelected);
  FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  FCanvas->Brush()->SetColor(sel ? clHighlight : Color());
  FCanvas->FillRect(Rect);
  if (Index >= 0 && Index < FItems->Count()) {
    FCanvas->Font()->SetColor(sel ? clHighlightText : Font()->Color());
    TRect r(Rect.Left + 2, Rect.Top, Rect.Right, Rect.Bottom);
    DrawTextOnCanvas(FCanvas.get(), FItems->Get(Index), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

void TCustomComboBox::MeasureItem(int32_t Index, int32_t& Height) {
  (void)RaiseEvent(this, OnMeasureItem, this, Index, Height);
}

void TCustomComboBox::Change() { (void)RaiseEvent(this, OnChange, this); }

void TCustomComboBox::Select() {
  if (OnSelect)
    (void)RaiseEvent(this, OnSelect, this);
  else
    Change();
}

void TCustomComboBox::DropDown() { (void)RaiseEvent(this, OnDropDown, this); }
void TCustomComboBox::CloseUp() { (void)RaiseEvent(this, OnCloseUp, this); }

// ---------------------------------------------------------------- TScrollBar

namespace {
QScrollBar* Bar(QWidget* w) { return static_cast<QScrollBar*>(w); }

// A scroll bar that shows when it has the focus: the style draws no mark of it, so a Tab
// stop on a bar would not be seen.  The thumb of a focused bar carries a dotted frame.
class TQtScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QScrollBar::paintEvent(e);
    if (!hasFocus()) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(thumb.adjusted(2, 2, -3, -3));
  }
  void focusInEvent(QFocusEvent* e) override {
    QScrollBar::focusInEvent(e);
    update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QScrollBar::focusOutEvent(e);
    update();
  }
};
}  // namespace

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  TNativeHost<TQtScrollBar> host(this, Qt::Horizontal);
  QScrollBar* b = host.get();
  SetTabStop(true);
  SetDlgCode(DLGC_WANTARROWS);
  SetBounds(0, 0, 121, 17);
  UpdateBar();
  QObject::connect(b, &QAbstractSlider::actionTriggered, SignalReceiver(), [this](int action) {
    if (FSetting) return;
    QScrollBar* qb = Bar(NativeWidget());
    TScrollCode code = TScrollCode::scPosition;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::scLineDown; break;
      case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::scLineUp; break;
      case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::scPageDown; break;
      case QAbstractSlider::SliderPageStepSub: code = TScrollCode::scPageUp; break;
      case QAbstractSlider::SliderToMinimum: code = TScrollCode::scTop; break;
      case QAbstractSlider::SliderToMaximum: code = TScrollCode::scBottom; break;
      case QAbstractSlider::SliderMove: code = TScrollCode::scTrack; break;
      default: return;
    }
    int32_t pos = qb->sliderPosition();
    CallFromQt(this, [&] {
      Scroll(code, pos);
      if (pos != qb->sliderPosition()) qb->setSliderPosition(pos);
    });
  });
  QObject::connect(b, &QAbstractSlider::sliderReleased, SignalReceiver(), [this] {
    int32_t pos = FPosition;
    const TAlive alive(this);
    CallFromQt(this, [&] { Scroll(TScrollCode::scPosition, pos); });
    if (!alive.Gone()) CallFromQt(this, [&] { Scroll(TScrollCode::scEndScroll, pos); });
  });
  QObject::connect(b, &QAbstractSlider::valueChanged, SignalReceiver(), [this](int v) {
    if (FSetting || v == FPosition) return;
    FPosition = v;
    CallFromQt(this, [&] { Change(); });
  });
}

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  Bar(NativeWidget())->setOrientation(Value == TScrollBarKind::sbHorizontal ? Qt::Horizontal : Qt::Vertical);
  if (!IsLoading()) SetBounds(Left(), Top(), Height(), Width());
}

void TScrollBar::SetParams(int32_t APosition, int32_t AMin, int32_t AMax) {
  if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
  int32_t top = FPageSize > 0 ? std::max(AMin, AMax - FPageSize + 1) : AMax;
  APosition = std::clamp(APosition, AMin, top);
  bool changed = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  UpdateBar();
  if (changed) Change();
}

void TScrollBar::SetSmallChange(int32_t Value) {
  FSmallChange = std::max(1, Value);
  UpdateBar();
}
void TScrollBar::SetLargeChange(int32_t Value) {
  FLargeChange = std::max(1, Value);
  UpdateBar();
}
void TScrollBar::SetPageSize(int32_t Value) {
  if (Value < 0 || Value > FMax - FMin + 1) throw EInvalidOperation("Scroll bar property out of range");
  FPageSize = Value;
  const TAlive alive(this);
  SetParams(FPosition, FMin, FMax);  // OnChange may free the bar
  if (alive.Gone()) return;
  UpdateBar();
}

void TScrollBar::UpdateBar() {
  QScrollBar* b = Bar(NativeWidget());
  FSetting = true;
  int32_t top = FPageSize > 0 ? std::max(FMin, FMax - FPageSize + 1) : FMax;
  b->setRange(FMin, top);
  b->setSingleStep(FSmallChange);
  b->setPageStep(FPageSize > 0 ? FPageSize : FLargeChange);
  b->setValue(FPosition);
  FSetting = false;
}

void TScrollBar::Change() { (void)RaiseEvent(this, OnChange, this); }

void TScrollBar::Scroll(TScrollCode ScrollCode, int32_t& ScrollPos) {
  (void)RaiseEvent(this, OnScroll, this, ScrollCode, ScrollPos);
}

}  // namespace qyr
