/*
 * Implements a two-state picture button. A style names a picture sheet whose four quarters become
 * the on/off × enabled/disabled pictures; the user style uses its own pictures instead. Paint
 * draws the current picture, up to four captions and a frame into an off-screen bitmap, and draws
 * a matching mask for transparent mode. A mouse press toggles the state. Buttons with the same
 * nonzero group index on one parent switch each other off through UpdateExclusive and
 * CMButtonPressed. While AutoCenter is on, the picture offsets are recomputed after each resize or
 * picture change.
 */
#include "gui/QYR_onoffbut.h"

#include <algorithm>

#include "gui/QYR_picres.h"
#include "gui/internal/QYR_setters.h"

namespace qyr {

namespace {

// Every picture and the mask are kept at 32 bits per pixel, so pixel reads and copies between them
// work in a single format.
std::unique_ptr<TBitmap> NewBitmap32(int32_t w, int32_t h) {
  auto b = std::make_unique<TBitmap>(w, h);
  b->SetPixelFormat(TPixelFormat::pf32bit);
  return b;
}

// A null source gives an empty bitmap rather than a null pointer, so later calls such as Width()
// on the copy still have an object.
std::unique_ptr<TBitmap> CopyOf(const TBitmap* b) {
  auto c = std::make_unique<TBitmap>();
  if (b) c->Assign(b);
  return c;
}

}  // namespace

// The table is indexed by the enum's ordinal, so its order must follow TOnOffButStyle. oobsUser
// (ordinal 0) maps to the empty name, and any ordinal past the table also gives "".
std::string OnOffButSheetName(TOnOffButStyle Style) {
  static const char* const names[] = {"",           "CHECKBOX",   "RADIOBUT",    "SLIDETOPBOT", "SLIDELFTRGT",
                                      "COLSLIDETB", "COLSLIDELR", "LEDREDGREEN", "ARROWTR",     "ARROWUD",
                                      "ARROWLR",    "TRAFFICLGT", "BEVELEDLED",  "SMILEYS",     "SMILEYRG",
                                      "BULB",       "BUTLAMP",    "HDLEFT",      "HDRIGHT",     "USER1",
                                      "USER2",      "USER3",      "USER4",       "USER5"};
  const auto i = static_cast<size_t>(Style);
  return i < std::size(names) ? names[i] : "";
}

TOnOffBut::TOnOffBut(TComponent* AOwner) : TGraphicControl(AOwner) {
  for (auto& row : FButImg)
    for (auto& b : row) b = NewBitmap32(1, 1);
  FMask = NewBitmap32(1, 1);
  // The user pictures: a circle for on, a cross for off, blank when disabled.
  for (int o = 0; o < 2; ++o)
    for (int e = 0; e < 2; ++e) {
      // Index [o][e] means o=0 on, o=1 off, e=0 enabled, e=1 disabled, the same layout
      // ExtractGlyphs produces from a sheet.
      FUserImg[o][e] = NewBitmap32(20, 20);
      TCanvas* c = FUserImg[o][e]->Canvas();
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
      c->Brush()->SetColor(clWhite);
      c->FillRect(Rect(0, 0, 20, 20));
      c->Pen()->SetColor(clBlack);
      if (e == 0 && o == 0) c->Ellipse(5, 5, 15, 15);
      if (e == 0 && o == 1) {
        c->MoveTo(0, 0);
        c->LineTo(20, 20);
        c->MoveTo(0, 20);
        c->LineTo(20, 0);
      }
    }
  // The user pictures are built before this call, because LoadGlyphs copies them whenever the
  // style is oobsUser.
  LoadGlyphs();
  SetBounds(Left(), Top(), 100, 50);
  OnResize = [this](TObject* Sender) { ProcessResize(Sender); };
}

TOnOffBut::~TOnOffBut() = default;

void TOnOffBut::ExtractGlyphs(const TBitmap* Sheet, std::unique_ptr<TBitmap> (&Dest)[2][2], bool TakeSize) {
  // Each quarter uses integer halves, so an odd last column or row is dropped. For example, a 41 ×
  // 30 sheet gives 20 × 15 pictures and its column 40 is never copied.
  const int32_t w = Sheet->Width() / 2, h = Sheet->Height() / 2;
  if (TakeSize) {
    FGlyphWidth = w;
    FGlyphHeight = h;
  }
  for (int o = 0; o < 2; ++o)
    for (int e = 0; e < 2; ++e) {
      auto b = NewBitmap32(w, h);
      // The on picture comes from the left column (x = 0) and the off picture from the right (x =
      // w); the enabled row is at y = 0 and the disabled row at y = h.
      b->Canvas()->CopyRect(Rect(0, 0, w, h), Sheet->Canvas(), Bounds(o * w, e * h, w, h));
      Dest[o][e] = std::move(b);
    }
}

void TOnOffBut::LoadGlyphs() {
  if (FButStyle == TOnOffButStyle::oobsUser) {
    for (int o = 0; o < 2; ++o)
      for (int e = 0; e < 2; ++e) FButImg[o][e] = CopyOf(FUserImg[o][e].get());
    // The pictures in use take the user pictures' size, so that painting copies
    // exactly them.
    FGlyphWidth = FUserImg[0][0]->Width();
    FGlyphHeight = FUserImg[0][0]->Height();
    return;
  }
  // Every style except oobsUser reads its named sheet, and the picture size is taken from that
  // sheet.
  auto sheet = LoadGuiPicture(OnOffButSheetName(FButStyle));
  ExtractGlyphs(sheet.get(), FButImg, true);
}

void TOnOffBut::SetUserGlyph(const TBitmap* Img) {
  if (!Img || Img->Width() < 2 || Img->Height() < 2)
    throw EQYRError("Component \"" + Name() + "\": the user picture sheet needs at least 2 x 2 pixels");
  // The input is copied into a local 32-bit sheet, so the caller's bitmap is left unchanged.
  // FUserImg is replaced even when another style is active; the visible pictures change only under
  // oobsUser.
  TBitmap sheet;
  sheet.Assign(Img);
  sheet.SetPixelFormat(TPixelFormat::pf32bit);
  ExtractGlyphs(&sheet, FUserImg, false);
  if (FButStyle == TOnOffButStyle::oobsUser) {
    LoadGlyphs();
    if (FAutoCenter) AdjustAutoCenter();
    Invalidate();
  }
}

void TOnOffBut::LoadUserGlyph(const std::string& FileName) {
  TBitmap b;
  b.LoadFromFile(FileName);
  SetUserGlyph(&b);
}

void TOnOffBut::AdjustAutoCenter() {
  // Worked example: a 100 × 50 control with a 30 × 14 picture gives FLeftSpace = (100 − 30) / 2 =
  // 35 and FTopSpace = (50 − 14) / 2 = 18. A picture larger than the control gives negative
  // offsets, which Paint clips.
  FLeftSpace = (Width() - FGlyphWidth) / 2;
  FTopSpace = (Height() - FGlyphHeight) / 2;
}

void TOnOffBut::RepaintNow() {
  // A transparent button only invalidates; an opaque one repaints at once.
  if (FTransParent)
    Invalidate();
  else
    Repaint();
}

void TOnOffBut::ProcessResize(TObject*) {
  // A button in a parent control or in a Qt container centres.
  if ((!Parent() && !InQtContainer()) || !FAutoCenter) return;
  AdjustAutoCenter();
  RepaintNow();
}

void TOnOffBut::SetAutoCenter(bool Value) {
  if (Value == FAutoCenter) return;
  FAutoCenter = Value;
  if (Value) AdjustAutoCenter();
  RepaintNow();
}

void TOnOffBut::SetButStyle(TOnOffButStyle Value) {
  if (Value == FButStyle) return;
  FButStyle = Value;
  LoadGlyphs();
  if (FAutoCenter) AdjustAutoCenter();
  Invalidate();
}

void TOnOffBut::SetLeftSpace(int32_t Value) {
  if (Value == FLeftSpace || Value < 0) return;
  // While AutoCenter is on, Value is not stored: the centred offset is recomputed instead.
  // Otherwise Value is capped at the control width.
  if (FAutoCenter)
    AdjustAutoCenter();
  else
    FLeftSpace = std::min(Value, Width());
  Invalidate();
}

void TOnOffBut::SetTopSpace(int32_t Value) {
  if (Value == FTopSpace || Value < 0) return;
  if (FAutoCenter)
    AdjustAutoCenter();
  else
    FTopSpace = std::min(Value, Height());
  Invalidate();
}

void TOnOffBut::SetOnOff(bool Value) {
  if (Value == FOnOff) return;
  // In a group without AllowAllOff, a button can only be switched off by another member of the
  // group turning on, through CMButtonPressed.
  if (!Value && FGroupIndex != 0 && !FAllowAllOff) return;
  FOnOff = Value;
  Repaint();
  // Only switching on notifies the group. The repaint comes first, so this button already shows on
  // while the others turn off.
  if (FOnOff) UpdateExclusive();
}

void TOnOffBut::SetGroupIndex(int32_t Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  // The group is notified even when this button is off. CMButtonPressed then only copies
  // AllowAllOff into the other members.
  UpdateExclusive();
}

void TOnOffBut::SetAllowAllOff(bool Value) {
  if (Value == FAllowAllOff) return;
  FAllowAllOff = Value;
  UpdateExclusive();
}

void TOnOffBut::SetButMode(TOOButMode Value) {
  FMode = Value;
  // A speed button is on only while held down, so switching to this mode drops any stored on
  // state.
  if (Value == TOOButMode::oobmSpeedBut) FOnOff = false;
  Invalidate();
}

void TOnOffBut::SetMouseAction(TOOButMouseAction Value) {
  if (Value == FMouseAction) return;
  FMouseAction = Value;
  Repaint();
}

void TOnOffBut::SetTransparent(bool Value) {
  if (Value == FTransParent) return;
  FTransParent = Value;
  SetTransparentBackground(Value);
  Invalidate();
}

void TOnOffBut::SetEnabled(bool Value) {
  TGraphicControl::SetEnabled(Value);
  Invalidate();
}

void TOnOffBut::SetColorText(TColor Value) {
  if (Value == FColorTxt) return;
  FColorTxt = Value;
  Repaint();
}

void TOnOffBut::SetColorBakG(TColor Value) {
  if (Value == FColorBakG) return;
  FColorBakG = Value;
  Repaint();
}

void TOnOffBut::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Repaint();
}

// Each caption text and alignment setter generated here gets Invalidate() as its change action.
#define QYR_ONOFF_SETTER(Setter, Field, Type) QYR_CHANGE_SETTER(TOnOffBut, Setter, Field, Type, Invalidate())
QYR_ONOFF_SETTER(SetLeftText, FLeftText, const std::string&)
QYR_ONOFF_SETTER(SetRightText, FRightText, const std::string&)
QYR_ONOFF_SETTER(SetTopText, FTopText, const std::string&)
QYR_ONOFF_SETTER(SetBottomText, FBottomText, const std::string&)
QYR_ONOFF_SETTER(SetLTAlignment, FLTAlignment, TAlignment)
QYR_ONOFF_SETTER(SetRTAlignment, FRTAlignment, TAlignment)
QYR_ONOFF_SETTER(SetTTAlignment, FTTAlignment, TAlignment)
QYR_ONOFF_SETTER(SetBTAlignment, FBTAlignment, TAlignment)
#undef QYR_ONOFF_SETTER

void TOnOffBut::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // Only the gray and white line colours follow the scheme; the black line colour is left as set.
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  Invalidate();
}

void TOnOffBut::UpdateExclusive() {
  // A speed button is on only while pressed and leaves its group alone.
  if (FGroupIndex == 0 || !Parent() || FMode == TOOButMode::oobmSpeedBut) return;
  TWinControl* p = Parent();
  // Collect first: a handler reached from a button may change the parent's controls.
  std::vector<TOnOffBut*> group;
  for (int32_t i = 0; i < p->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TOnOffBut*>(p->Controls(i))) group.push_back(b);
  // This button is in the list too, but CMButtonPressed ignores it because Sender == this.
  for (TOnOffBut* b : group) b->CMButtonPressed(FGroupIndex, this);
}

void TOnOffBut::CMButtonPressed(int32_t GroupIdx, TOnOffBut* Sender) {
  // A button with a negative group index never reacts to group messages, although it can still
  // send them.
  if (FGroupIndex < 0 || GroupIdx != FGroupIndex || Sender == this || !Sender) return;
  // Only a sender that is on switches this button off. AllowAllOff is copied every time, so the
  // whole group ends up sharing the sender's setting.
  if (Sender->FOnOff && FOnOff) {
    FOnOff = false;
    Repaint();
  }
  FAllowAllOff = Sender->FAllowAllOff;
}

bool TOnOffBut::MouseApplies(TMouseButton Button, int32_t X, int32_t Y) const {
  if (FMouseAction == TOOButMouseAction::oomaNone || Button != TMouseButton::mbLeft) return false;
  if (FMouseAction == TOOButMouseAction::oomaFocused)
    return FLeftSpace < X && X < FLeftSpace + FGlyphWidth && FTopSpace < Y && Y < FTopSpace + FGlyphHeight;
  return true;
}

// OnMouseDown and OnMouseUp may free the button: the press or the release ends there.
void TOnOffBut::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // The inherited call can run user handlers that free this object, so no member is touched once
  // alive reports it gone.
  if (alive.Gone() || !MouseApplies(Button, X, Y)) return;
  // This is the same rule SetOnOff keeps: a pressed button that is on stays on in a group without
  // AllowAllOff.
  if (FOnOff && FGroupIndex != 0 && !FAllowAllOff) return;
  FOnOff = !FOnOff;
  RepaintNow();
  if (FOnOff) UpdateExclusive();
}

void TOnOffBut::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (alive.Gone() || !MouseApplies(Button, X, Y)) return;
  // A speed button was switched on by MouseDown and goes back off on release, so it shows on only
  // while held.
  if (FMode == TOOButMode::oobmSpeedBut) {
    FOnOff = false;
    RepaintNow();
  }
  (void)RaiseEvent(this, OnClick, this);
}

void TOnOffBut::Click() {}

void TOnOffBut::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TOnOffBut*>(Dest)) {
    // Copying into another TOnOffBut goes through that button's own Assign, so every copied field
    // lands at once.
    d->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

void TOnOffBut::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TOnOffBut*>(Source);
  if (!s) {
    TGraphicControl::Assign(Source);
    return;
  }
  // GroupIndex, Mode and AllowAllOff are not copied, so the target stays in its own group with its
  // own behaviour. The pictures are deep-copied, so the two buttons share no bitmap.
  if (s == this) return;
  FLeftSpace = s->FLeftSpace;
  FTopSpace = s->FTopSpace;
  FAutoCenter = s->FAutoCenter;
  FLeftText = s->FLeftText;
  FRightText = s->FRightText;
  FTopText = s->FTopText;
  FBottomText = s->FBottomText;
  FLTAlignment = s->FLTAlignment;
  FRTAlignment = s->FRTAlignment;
  FTTAlignment = s->FTTAlignment;
  FBTAlignment = s->FBTAlignment;
  FFrameStyle = s->FFrameStyle;
  FColorBakG = s->FColorBakG;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  FOnOff = s->FOnOff;
  for (int o = 0; o < 2; ++o)
    for (int e = 0; e < 2; ++e) {
      FButImg[o][e] = CopyOf(s->FButImg[o][e].get());
      FUserImg[o][e] = CopyOf(s->FUserImg[o][e].get());
    }
  FButStyle = s->FButStyle;
  FMouseAction = s->FMouseAction;
  FColorTxt = s->FColorTxt;
  FGlyphWidth = s->FGlyphWidth;
  FGlyphHeight = s->FGlyphHeight;
  if (FTransParent != s->FTransParent) {
    FTransParent = s->FTransParent;
    SetTransparentBackground(FTransParent);
  }
  // The base setter is called directly, so this class's SetEnabled adds no second invalidation
  // before the one below.
  TGraphicControl::SetEnabled(s->Enabled());
  Invalidate();
}

void TOnOffBut::Paint() {
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  // In transparent mode the background is black, so the OR step in DrawMasked adds nothing where
  // the drawing is background.
  const TColor bkg = FTransParent ? clBlack : ColorToRGB(FColorBakG);
  TBitmap bmp(W, H, Canvas()->Ratio());
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  FMask->SetPixelRatio(bmp.PixelRatio());
  FMask->SetSize(W, H);
  TCanvas* c = bmp.Canvas();
  TCanvas* m = FMask->Canvas();
  {
    TCanvasBatch b1(c);
    TCanvasBatch b2(m);
    c->SetFont(Font());
    m->SetFont(Font());
    m->Brush()->SetStyle(TBrushStyle::bsSolid);
    m->Brush()->SetColor(clWhite);
    m->FillRect(Rect(0, 0, W, H));
    m->Font()->SetColor(clBlack);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(bkg);
    c->FillRect(Rect(0, 0, W, H));

    // Captions.
    const int32_t th = c->TextHeight("(8g]}\xC3\x9C\xC3\x84\xC2\xA7");
    const int32_t LS = FLeftSpace, TS = FTopSpace, GW = FGlyphWidth, GH = FGlyphHeight;
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    m->Brush()->SetStyle(TBrushStyle::bsClear);
    auto caption = [&](const std::string& text, int32_t x, int32_t y) {
      if (text.empty()) return;
      // A disabled caption is drawn as a white copy one pixel down and right, with grey text on
      // top. The mask gets both copies, so each stays visible in transparent mode.
      if (Enabled()) {
        c->Font()->SetColor(FColorTxt);
        c->TextOut(x, y, text);
      } else {
        c->Font()->SetColor(clWhite);
        c->TextOut(x + 1, y + 1, text);
        c->Font()->SetColor(TColor(0x808080));
        c->TextOut(x, y, text);
        m->TextOut(x + 1, y + 1, text);
      }
      m->TextOut(x, y, text);
    };
    if (!FLeftText.empty()) {
      const int32_t tw = c->TextWidth(FLeftText);
      // Right-justified left text ends 3 pixels before the picture. With LS = 35 and a text width
      // of 20, it starts at x = 12.
      const int32_t x = FLTAlignment == TAlignment::taLeftJustify    ? 4
                        : FLTAlignment == TAlignment::taRightJustify ? LS - tw - 3
                                                                     : (LS - tw) / 2;
      caption(FLeftText, x, TS + (GH - th) / 2);
    }
    if (!FRightText.empty()) {
      const int32_t tw = c->TextWidth(FRightText);
      // Centred right text sits in the space after the picture. With W = 100, a text width of 20,
      // LS = 35 and GW = 30, x = (100 − 20 − 65) / 2 + 66 = 73.
      const int32_t x = FRTAlignment == TAlignment::taLeftJustify    ? LS + GW + 4
                        : FRTAlignment == TAlignment::taRightJustify ? W - tw - 4
                                                                     : (W - tw - LS - GW) / 2 + LS + GW + 1;
      caption(FRightText, x, TS + (GH - th) / 2);
    }
    auto vertical = [&](const std::string& text, TAlignment al, int32_t y) {
      if (text.empty()) return;
      const int32_t tw = c->TextWidth(text);
      const int32_t x = al == TAlignment::taLeftJustify    ? 4
                        : al == TAlignment::taRightJustify ? W - tw - 4
                                                           : LS + (GW - tw) / 2;
      caption(text, x, y);
    };
    vertical(FTopText, FTTAlignment, TS - th - 4);
    vertical(FBottomText, FBTAlignment, TS + GH + 4);
  }
  // Picture: key-colour pixels show the background, every other pixel is opaque.
  const TBitmap* pic = Glyph(FOnOff, Enabled());
  const TCanvas* pc = pic->Canvas();
  for (int32_t y = 0; y < pic->Height(); ++y) {
    // The picture is drawn one pixel right of and below the space offsets, and any pixel that
    // falls outside the control is skipped.
    const int32_t dy = FTopSpace + 1 + y;
    if (dy < 0 || dy >= H) continue;
    for (int32_t x = 0; x < pic->Width(); ++x) {
      const int32_t dx = FLeftSpace + 1 + x;
      if (dx < 0 || dx >= W) continue;
      const TColor p = pc->Pixels(x, y);
      // Key-colour pixels take the background and stay white in the mask, so under transparency
      // they show what lies beneath.
      if (p == OnOffKeyColor) {
        c->SetPixels(dx, dy, bkg);
        m->SetPixels(dx, dy, clWhite);
      } else {
        c->SetPixels(dx, dy, p);
        m->SetPixels(dx, dy, clBlack);
      }
    }
  }
  // Frame, on the mask in black.
  DrawFrame(c, FFrameStyle, 0, 0, W - 1, H - 1, TColor(0xFFFFFF), TColor(0xC0C0C0), TColor(0x808080), clBlack,
            clBlack);
  // The frame is black in the mask, so it stays opaque when the button is transparent.
  DrawFrame(m, FFrameStyle, 0, 0, W - 1, H - 1, clBlack, clBlack, clBlack, clBlack, clBlack);

  if (!FTransParent) {
    // Opaque mode copies the whole bitmap; the mask was still drawn but is not used here.
    Canvas()->Draw(0, 0, &bmp);
    return;
  }
  // Transparent: the mask's darkness is the cover of each pixel, so that what lies below
  // is kept where the mask is white and the drawing replaces it where the mask is black
  // (the mask ANDed with what lies below, then the drawing ORed in), and the grey edges of
  // the captions, drawn over black in the bitmap, blend in with their own share.
  TControl::Paint();
  Canvas()->DrawMasked(0, 0, bmp, *FMask);
}

}  // namespace qyr
