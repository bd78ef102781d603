// Panels, radio groups, splitters and speed buttons.
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"
#include "platform/internal/CaptionExtent.h"

namespace qyr {

// ---------------------------------------------------------------- TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // The panel takes child controls and paints its whole area itself; by default it has a raised
  // outer bevel, no inner bevel and a size of 185 by 41 pixels.
  FControlStyle += TControlStyleItem::csAcceptsControls;
  FControlStyle += TControlStyleItem::csOpaque;
  SetBevelInner(TBevelCut::bvNone);
  SetBevelOuter(TBevelCut::bvRaised);
  SetBounds(0, 0, 185, 41);
}

// The 2-pixel inset on each side matches the two rings of lines that PaintNonClient draws for
// bsSingle; any other border style has no inset.
TRect TCustomPanel::ClientInsets() const {
  // Only the frame of BorderStyle lies outside the client area.
  return BorderStyle() == TBorderStyle::bsSingle ? TRect(2, 2, 2, 2) : TRect();
}

// For bsSingle it draws a sunken frame two pixels deep around the full bounds: shadow on top and
// left and highlight on bottom and right for the outer ring, then dark shadow and light for the
// ring one pixel inside it.
void TCustomPanel::PaintNonClient(QPainter& P) {
  if (BorderStyle() != TBorderStyle::bsSingle) return;
  QRect r(0, 0, Width(), Height());
  P.setPen(ToQColor(clBtnShadow));
  P.drawLine(r.left(), r.bottom(), r.left(), r.top());
  P.drawLine(r.left(), r.top(), r.right(), r.top());
  P.setPen(ToQColor(clBtnHighlight));
  P.drawLine(r.right(), r.top(), r.right(), r.bottom());
  P.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
  P.setPen(ToQColor(cl3DDkShadow));
  P.drawLine(r.left() + 1, r.bottom() - 1, r.left() + 1, r.top() + 1);
  P.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
  P.setPen(ToQColor(cl3DLight));
  P.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  P.drawLine(r.right() - 1, r.bottom() - 1, r.left() + 1, r.bottom() - 1);
}

// Children are laid out inside the border plus one BevelWidth for each bevel that is not bvNone.
// For example, BorderWidth 2 with both bevels at BevelWidth 1 gives d = 4, so (0,0,185,41) becomes
// (4,4,181,37).
void TCustomPanel::AdjustClientRect(TRect& Rect) const {
  int32_t d = BorderWidth();
  if (BevelOuter() != TBevelCut::bvNone) d += BevelWidth();
  if (BevelInner() != TBevelCut::bvNone) d += BevelWidth();
  Rect = TRect(Rect.Left + d, Rect.Top + d, Rect.Right - d, Rect.Bottom - d);
}

// The caption inside the bevels and the border.
TSize TCustomPanel::MinTextSize() const {
  // A hidden caption, or one whose measured width is 0, asks for no room at all.
  if (!FShowCaption) return TSize{0, 0};
  const TSize t = detail::CaptionExtent(this, FText);
  if (t.cx == 0) return t;
  const int32_t edge = (BevelOuter() != TBevelCut::bvNone ? BevelWidth() : 0) + BorderWidth() +
                       (BevelInner() != TBevelCut::bvNone ? BevelWidth() : 0);
  // The extra 4 pixels are added to the width only. For example, a 50 by 13 caption inside one
  // bevel of width 1 with no border gives 56 by 15.
  return TSize{t.cx + 2 * edge + 4, t.cy + 2 * edge};
}

// The outer bevel, the border in the panel colour and the inner bevel are drawn in that order,
// each through Frame3D on r. The fill and the caption then use r as those calls left it.
void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == TBevelCut::bvNone) return;
    // A lowered cut swaps the two edge colours. bvSpace paints both edges in the panel colour, so
    // it takes BevelWidth of space without showing an edge.
    TColor tl = cut == TBevelCut::bvLowered ? clBtnShadow : clBtnHighlight;
    TColor br = cut == TBevelCut::bvLowered ? clBtnHighlight : clBtnShadow;
    if (cut == TBevelCut::bvSpace) tl = br = Color();
    Frame3D(c, r, tl, br, BevelWidth());
  };
  bevel(BevelOuter());
  if (BorderWidth() > 0) Frame3D(c, r, Color(), Color(), BorderWidth());
  bevel(BevelInner());
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  // The background is filled before this return, so a hidden or empty caption still gets a painted
  // face.
  if (!FShowCaption || FText.empty()) return;
  c->SetFont(Font());
  uint32_t flags = DT_SINGLELINE | DT_EXPANDTABS;
  // Alignment chooses only the horizontal flag. The text is always drawn on one line and centred
  // vertically.
  flags |= FAlignment == TAlignment::taLeftJustify ? DT_LEFT : FAlignment == TAlignment::taRightJustify ? DT_RIGHT : DT_CENTER;
  flags |= DT_VCENTER;
  // The grey colour is set on the canvas font after the panel font has been assigned to it, so
  // disabled text is drawn in grey.
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  DrawTextOnCanvas(c, FText, r, flags);
}

// Each of these setters repaints only when the value actually changes.
void TCustomPanel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Repaint();
}
void TCustomPanel::SetShowCaption(bool Value) {
  if (Value == FShowCaption) return;
  FShowCaption = Value;
  Repaint();
}
void TCustomPanel::TextChanged() { Repaint(); }

// ---------------------------------------------------------------- TCustomRadioGroup

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
  // The group watches its items apart from their OnChange, which is the program's.
  FItems->ChangeWatchers.Watch(this, [this](TObject*) {
    // When items are removed, a selection past the new end is dropped. For example, ItemIndex 3
    // with Count falling to 2 becomes -1. The buttons are then rebuilt to match the list.
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    UpdateButtons();
  });
}

TCustomRadioGroup::~TCustomRadioGroup() {
  Destroying();
  // Unwatching stops later changes to the item list from calling UpdateButtons on a group that is
  // being destroyed.
  FItems->ChangeWatchers.Unwatch(this);
  // The buttons are children: the windowed control's destructor frees them.
}

void TCustomRadioGroup::SetItems(const TStrings* Value) { FItems->Assign(Value); }

// The button list matches the item count after each UpdateButtons, so indexes run from 0 to Count
// - 1.
TRadioButton* TCustomRadioGroup::Buttons(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(FButtons.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FButtons[static_cast<size_t>(Index)];
}

void TCustomRadioGroup::SetItemIndex(int32_t Value) {
  // Any value outside -1 to Count - 1 is treated as -1, which unchecks every button.
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  // FUpdating makes the buttons' OnClick handlers ignore the SetChecked calls below, so a change
  // made by the program never raises the group's Click.
  FUpdating = true;
  if (Value >= 0)
    FButtons[static_cast<size_t>(Value)]->SetChecked(true);
  else
    for (TRadioButton* b : FButtons) b->SetChecked(false);
  FUpdating = false;
}

void TCustomRadioGroup::SetColumns(int32_t Value) {
  // The value is clamped: 0 becomes 1 and 20 becomes 16. That keeps the divisions by FColumns in
  // ArrangeButtons valid.
  Value = std::clamp<int32_t>(Value, 1, 16);
  if (Value == FColumns) return;
  FColumns = Value;
  ArrangeButtons();
}

// The value is stored so that buttons created later by UpdateButtons get it too.
void TCustomRadioGroup::SetWordWrap(bool Value) {
  FWordWrap = Value;
  for (TRadioButton* b : FButtons) b->SetWordWrap(Value);
}

// Buttons are added and removed only at the end of the list, so the index captured in each OnClick
// stays right. Captions, wrapping and checked state are then refreshed for every button while
// FUpdating is true, and the layout is redone.
void TCustomRadioGroup::UpdateButtons() {
  FUpdating = true;
  while (static_cast<int32_t>(FButtons.size()) > FItems->Count()) {
    delete FButtons.back();
    FButtons.pop_back();
  }
  while (static_cast<int32_t>(FButtons.size()) < FItems->Count()) {
    // The button has no owner. Its parent is the group, whose windowed-control destructor frees
    // it.
    auto* b = new TRadioButton(nullptr);
    int32_t index = static_cast<int32_t>(FButtons.size());
    // A user click records this button's index as the selection and then raises the group's Click,
    // unless UpdateButtons or SetItemIndex is setting the check.
    b->OnClick = [this, index](TObject*) {
      if (FUpdating) return;
      FItemIndex = index;
      Click();
    };
    b->SetParent(this);
    FButtons.push_back(b);
  }
  for (size_t i = 0; i < FButtons.size(); ++i) {
    FButtons[i]->SetCaption(FItems->Get(static_cast<int32_t>(i)));
    FButtons[i]->SetWordWrap(FWordWrap);
    FButtons[i]->SetChecked(static_cast<int32_t>(i) == FItemIndex);
  }
  FUpdating = false;
  ArrangeButtons();
}

// Buttons fill each column from top to bottom, starting below a caption line. For example, 5
// buttons in 2 columns give perCol 3. With ClientWidth 210 and ClientHeight 100 at a font height
// of 13, top is 14, dx is 100 and dy is 27. Button 4 then lands at column 1, row 1, so x = 108 and
// y = 41. Both steps are at least 1.
void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  QFontMetrics fm(ToQFont(*Font()));
  int32_t top = fm.height() + 1;
  int32_t perCol = (static_cast<int32_t>(FButtons.size()) + FColumns - 1) / FColumns;
  int32_t dx = std::max(1, (ClientWidth() - 10) / FColumns);
  int32_t dy = std::max(1, (ClientHeight() - top - 5) / perCol);
  for (size_t i = 0; i < FButtons.size(); ++i) {
    int32_t k = static_cast<int32_t>(i);
    int32_t col = k / perCol, row = k % perCol;
    FButtons[i]->SetBounds(col * dx + 8, top + row * dy, dx - 8, dy);
  }
}

void TCustomRadioGroup::Resize() {
  const TAlive alive(this);
  // The base call runs first, and the buttons are laid out again only if the group survived its
  // handlers.
  TCustomGroupBox::Resize();  // OnResize may free the group
  if (alive.Gone()) return;
  ArrangeButtons();
}

void TCustomRadioGroup::FontChanged() {
  const TAlive alive(this);
  // A new font changes the caption height, and the button rows start below that height.
  TCustomGroupBox::FontChanged();
  if (alive.Gone()) return;
  ArrangeButtons();
}

// ---------------------------------------------------------------- TSplitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  // By default the splitter is aligned left, 3 pixels wide, shows the horizontal-split cursor and
  // raises no click events.
  SetAlign(TAlign::alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
  FControlStyle -= TControlStyleItem::csClickEvents;
}

// A top- or bottom-aligned splitter resizes heights; any other alignment resizes widths.
bool TSplitter::Horizontal() const { return Align() == TAlign::alTop || Align() == TAlign::alBottom; }

TControl* TSplitter::FindControl() const {
  if (!Parent()) return nullptr;
  // The visible control with the same alignment that touches the splitter's leading edge.
  TPoint p;
  // The probe point lies one pixel outside the leading edge. For example, a left-aligned splitter
  // at Left 100 probes X = 99, which falls in a left-aligned panel spanning 0 to 100.
  switch (Align()) {
    case TAlign::alLeft: p = TPoint(Left() - 1, Top()); break;
    case TAlign::alRight: p = TPoint(Left() + Width(), Top()); break;
    case TAlign::alTop: p = TPoint(Left(), Top() - 1); break;
    case TAlign::alBottom: p = TPoint(Left(), Top() + Height()); break;
    default: return nullptr;
  }
  for (int32_t i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    TRect r = c->BoundsRect();
    // Only the coordinate across the split is tested. The first matching control in the parent's
    // order wins.
    if (Horizontal()) {
      if (p.Y >= r.Top && p.Y < r.Bottom) return c;
    } else if (p.X >= r.Left && p.X < r.Right) {
      return c;
    }
  }
  return nullptr;
}

void TSplitter::SetBeveled(bool Value) {
  if (Value == FBeveled) return;
  FBeveled = Value;
  Repaint();
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  if (FBeveled) {
    TRect r = ClientRect();
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
  }
}

int32_t TSplitter::NewSizeFor(int32_t X, int32_t Y) const {
  // The offset is measured from the press position. It is negated for right and bottom alignment,
  // because dragging toward the parent's centre shrinks those controls.
  int32_t delta = Horizontal() ? Y - FDownPos.Y : X - FDownPos.X;
  if (Align() == TAlign::alRight || Align() == TAlign::alBottom) delta = -delta;
  int32_t size = FStartSize + delta;
  // The control keeps MinSize and so does the space left for the client-aligned rest.
  int32_t room = 0;
  if (Parent()) {
    TRect cr = Parent()->ClientRect();
    int32_t used = 0;
    for (int32_t i = 0; i < Parent()->ControlCount(); ++i) {
      TControl* k = Parent()->Controls(i);
      if (!k->Visible() || k == FControl) continue;
      if (Horizontal() && (k->Align() == TAlign::alTop || k->Align() == TAlign::alBottom)) used += k->Height();
      if (!Horizontal() && (k->Align() == TAlign::alLeft || k->Align() == TAlign::alRight)) used += k->Width();
    }
    // The room is the parent's client extent minus every other visible control on the same axis
    // (the splitter itself included) and minus MinSize kept for the rest. It can be negative,
    // which the final max turns into 0.
    room = (Horizontal() ? cr.Height() : cr.Width()) - used - FMinSize;
  }
  if (size > room) size = room;
  // With MinSize 30 and AutoSnap on, a size of 12 (below 15) snaps to 0, while 20 becomes 30.
  // Without AutoSnap, any size below MinSize becomes MinSize.
  if (size < FMinSize) size = FAutoSnap && size < FMinSize / 2 ? 0 : FMinSize;
  return std::max(0, size);
}

// The pmNot pen inverts pixels, so drawing the same band twice restores the parent's canvas. That
// is how MouseMove and MouseUp erase it. A FLinePos of -1 means no band is shown.
void TSplitter::DrawLine() {
  auto* p = dynamic_cast<TCustomControl*>(Parent());
  if (!p || FLinePos < 0) return;
  TCanvas* c = p->Canvas();
  c->Pen()->SetMode(TPenMode::pmNot);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  TRect r = Horizontal() ? TRect(Left(), FLinePos, Left() + Width(), FLinePos + Height())
                         : TRect(FLinePos, Top(), FLinePos + Width(), Top() + Height());
  // One line is drawn for each pixel of the splitter's thickness, so the band is as thick as the
  // splitter.
  for (int32_t k = 0; k < (Horizontal() ? r.Height() : r.Width()); ++k) {
    if (Horizontal()) {
      c->MoveTo(r.Left, r.Top + k);
      c->LineTo(r.Right, r.Top + k);
    } else {
      c->MoveTo(r.Left + k, r.Top);
      c->LineTo(r.Left + k, r.Bottom);
    }
  }
  c->Pen()->SetMode(TPenMode::pmCopy);
  p->UpdateScreen();
}

// False when a handler (OnCanResize, or one of the resized control's) freed the splitter.
bool TSplitter::ApplySize(int32_t Size) {
  // A true result only means the splitter still exists. OnCanResize may clear accept, or a handler
  // may clear FControl, and then nothing is resized.
  if (!FControl) return true;
  bool accept = true;
  if (!RaiseEvent(this, OnCanResize, this, Size, accept)) return false;
  if (!accept || !FControl) return true;
  const TAlive alive(this);
  switch (Align()) {
    case TAlign::alLeft: FControl->SetWidth(Size); break;
    // Right- and bottom-aligned controls keep their far edge fixed. For example, Left 300 and
    // Width 100 resized to 150 moves Left to 250.
    case TAlign::alRight: FControl->SetBounds(FControl->Left() + FControl->Width() - Size, FControl->Top(), Size, FControl->Height()); break;
    case TAlign::alTop: FControl->SetHeight(Size); break;
    case TAlign::alBottom: FControl->SetBounds(FControl->Left(), FControl->Top() + FControl->Height() - Size, FControl->Width(), Size); break;
    default: break;
  }
  if (alive.Gone()) return false;
  if (FControl && Size == 0) FControl->SetVisible(true);
  return !alive.Gone();
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // Only a left-button press on a splitter that survived the base handlers starts a drag.
  if (alive.Gone() || Button != TMouseButton::mbLeft) return;
  TControl* c = FindControl();
  // The neighbour is looked up again on every press. A free notification is kept only on the
  // current one, so Notification clears FControl if that control is freed.
  if (c != FControl) {
    if (FControl) FControl->RemoveFreeNotification(this);
    FControl = c;
    if (c) c->FreeNotification(this);
  }
  if (!FControl) return;
  FDragging = true;
  FDownPos = TPoint(X, Y);
  FStartSize = Horizontal() ? FControl->Height() : FControl->Width();
  FNewSize = FStartSize;
  // The line styles show the band at the splitter's own position at once.
  if (FResizeStyle == TResizeStyle::rsLine || FResizeStyle == TResizeStyle::rsPattern) {
    FLinePos = Horizontal() ? Top() : Left();
    DrawLine();
  }
}

void TSplitter::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseMove(Shift, X, Y);
  if (alive.Gone() || !FDragging || !FControl) return;
  int32_t size = NewSizeFor(X, Y);
  // Nothing happens until the clamped size changes.
  if (size == FNewSize) return;
  int32_t shift = size - FNewSize;
  FNewSize = size;
  if (FResizeStyle == TResizeStyle::rsUpdate) {
    (void)ApplySize(size);
  } else if (FResizeStyle != TResizeStyle::rsNone) {
    DrawLine();
    // For a trailing splitter the band moves opposite to the size change. For example, an alRight
    // control growing by 10 moves the band 10 pixels left.
    bool trailing = Align() == TAlign::alRight || Align() == TAlign::alBottom;
    FLinePos += trailing ? -shift : shift;
    DrawLine();
  }
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FDragging && Button == TMouseButton::mbLeft) {
    FDragging = false;
    // The second inverted draw erases the band, and -1 marks it as gone.
    if (FResizeStyle == TResizeStyle::rsLine || FResizeStyle == TResizeStyle::rsPattern) {
      DrawLine();
      FLinePos = -1;
    }
    // rsUpdate has already applied each size during the drag; every other style, rsNone included,
    // applies the final size here. ApplySize and RaiseEvent return false when a handler freed the
    // splitter, and then nothing else may touch it.
    if (FControl && FResizeStyle != TResizeStyle::rsUpdate && !ApplySize(FNewSize)) return;
    if (!RaiseEvent(this, OnMoved, this)) return;
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSplitter::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // This drops the pointer to a neighbour that is being freed, so a later drag does not use it.
  if (Operation == TOperation::opRemove && AComponent == FControl) FControl = nullptr;
}

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  // The button watches its glyph apart from the glyph's OnChange, which is the program's.
  FGlyph->ChangeWatchers.Watch(this, [this](TObject*) { Invalidate(); });
  // The default size is 23 by 22 pixels, and double clicks are not reported.
  SetBounds(0, 0, 23, 22);
  FControlStyle -= TControlStyleItem::csDoubleClicks;
  // The button raises its click itself, after its state changed (MouseUp).
  FControlStyle -= TControlStyleItem::csClickEvents;
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGroupIndex(int32_t Value) {
  if (Value == FGroupIndex) return;
  // Joining a group passes this button's AllowAllUp to the other buttons in it and raises them if
  // this button is down.
  FGroupIndex = Value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
  // A button outside any group (index 0) can never stay down.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  if (FDown && !FAllowAllUp) {
    // The down button of a group without AllowAllUp stays down until another goes down.
    bool other = false;
    if (Parent())
      for (int32_t i = 0; i < Parent()->ControlCount(); ++i)
        if (auto b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)); b && b != this && b->FGroupIndex == FGroupIndex && b->FDown)
          other = true;
    // If no other button in the group is down, the request to raise the button is ignored.
    if (!other && !Value) return;
  }
  FDown = Value;
  const TAlive alive(this);
  // Lowering the button raises the others in its group.
  if (Value) UpdateExclusive();
  if (alive.Gone()) return;
  Repaint();
}

void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent()) return;
  // The others of the group repaint (their OnPaint runs): a handler may free this button.
  const TAlive alive(this);
  // Parent() is checked on every pass, since a repaint handler may detach this button from its
  // parent.
  for (int32_t i = 0; Parent() && i < Parent()->ControlCount(); ++i) {
    auto b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    if (!b || b == this || b->FGroupIndex != FGroupIndex) continue;
    // AllowAllUp is shared by the whole group: the last button to set it, or to join the group,
    // passes its value to all the others.
    b->FAllowAllUp = FAllowAllUp;
    if (FDown && b->FDown) {
      b->FDown = false;
      b->Repaint();
      if (alive.Gone()) return;
    }
  }
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Repaint();
}
void TSpeedButton::SetGlyph(const TBitmap* Value) {
  FGlyph->Assign(Value);
  Repaint();
}
void TSpeedButton::SetNumGlyphs(TNumGlyphs Value) {
  // The glyph bitmap holds 1 to 4 images side by side. Out-of-range values are clamped.
  Value = std::clamp<int32_t>(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Repaint();
}
void TSpeedButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Repaint();
}
void TSpeedButton::SetMargin(int32_t Value) {
  if (Value == FMargin) return;
  // Values below -1 become -1.
  FMargin = std::max(-1, Value);
  Repaint();
}
void TSpeedButton::SetSpacing(int32_t Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Repaint();
}
void TSpeedButton::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Repaint();
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (alive.Gone()) return;
  if (Button == TMouseButton::mbLeft && Enabled()) {
    // Only an enabled button pressed with the left button is drawn pressed.
    FPressed = true;
    FInside = true;
    Repaint();
  }
}

void TSpeedButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseMove(Shift, X, Y);
  if (alive.Gone() || !FPressed) return;
  // While the button is pressed, sliding off it shows the up face and returning shows the pressed
  // face; a repaint happens only when this changes.
  bool inside = ClientRect().Contains(TPoint(X, Y));
  if (inside != FInside) {
    FInside = inside;
    Repaint();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Both values are taken before the base MouseUp, whose handlers may free the button.
  bool wasPressed = FPressed && Button == TMouseButton::mbLeft;
  bool inside = ClientRect().Contains(TPoint(X, Y));
  // OnMouseUp, the repaints (OnPaint) and OnClick may each free the button.
  const TAlive alive(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (alive.Gone()) return;
  if (wasPressed) {
    FPressed = false;
    // In a group, a release inside toggles the latch. A down button goes up only with AllowAllUp,
    // an up button goes down, and a down button without AllowAllUp stays down.
    if (inside && FGroupIndex != 0) {
      if (FDown && FAllowAllUp)
        SetDown(false);
      else if (!FDown)
        SetDown(true);
      if (alive.Gone()) return;
    }
    Repaint();
    if (alive.Gone()) return;
    // The click comes after the button went down or up, so that OnClick sees its new
    // state.
    if (inside) Click();
  }
}

void TSpeedButton::MouseEnter() {
  // Only flat buttons change their look when hot, and a disabled flat button is not repainted on
  // entry.
  FHot = true;
  const TAlive alive(this);
  if (FFlat && Enabled()) Repaint();
  if (alive.Gone()) return;
  TGraphicControl::MouseEnter();
}

void TSpeedButton::MouseLeave() {
  // The flat face is repainted on leave even when the button is disabled.
  FHot = false;
  const TAlive alive(this);
  if (FFlat) Repaint();
  if (alive.Gone()) return;
  TGraphicControl::MouseLeave();
}

void TSpeedButton::TextChanged() { Repaint(); }

namespace {
// The face of a speed button held down by its group (flat or not): a sunken edge two
// lines deep around a dithered face, so that the latched button stands out from the
// plain faces of the buttons that are up.  The dither mixes the highlight and shadow
// colours: on the light button face a mix with the highlight alone would hardly show.
TRect DrawLatchedFace(TCanvas* C, TRect R) {
  // The face is filled first, then the two one-pixel frames are drawn. The returned rectangle is R
  // as the two Frame3D calls left it, and the checkerboard covers it.
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
  Frame3D(C, R, cl3DDkShadow, cl3DLight, 1);
  const TColor light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
  // A pixel whose x + y is odd takes the shadow colour, the others take the highlight. For
  // example, (0,0) is light and (1,0) is dark. Both colours are resolved to RGB once, before the
  // loop.
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x) C->SetPixels(x, y, ((x + y) & 1) ? dark : light);
  return R;
}
}  // namespace

// The caption and the glyph inside the button's frame.
TSize TSpeedButton::MinTextSize() const {
  // Each image is the bitmap's width divided by NumGlyphs. For example, a 64-pixel-wide bitmap
  // with 4 glyphs gives 16. Glyphs placed left or right of the caption count as a horizontal
  // layout.
  const int32_t gw = FGlyph->Empty() ? 0 : FGlyph->Width() / std::max(1, FNumGlyphs);
  const int32_t gh = FGlyph->Empty() ? 0 : FGlyph->Height();
  return detail::GlyphButtonMinSize(detail::CaptionExtent(this, FText), gw, gh,
                                    FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight,
                                    FSpacing, 4, 4);
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  // The button is drawn sunken when it is latched down, or when it is held with the pointer over
  // it.
  bool down = FDown || (FPressed && FInside);
  // The dithered latched face appears only when the button is not being pressed at that moment;
  // while pressed, the ordinary sunken face is used.
  TRect inner = FDown && !FPressed ? DrawLatchedFace(c, ClientRect())
                                     : DrawButtonFace(c, ClientRect(), down, false, FFlat, FHot && Enabled());
  // When sunken, the glyph and caption are shifted one pixel right and down.
  if (down) inner = TRect(inner.Left + 1, inner.Top + 1, inner.Right + 1, inner.Bottom + 1);
  c->SetFont(Font());
  int32_t gw = FGlyph->Empty() ? 0 : FGlyph->Width() / FNumGlyphs, gh = FGlyph->Empty() ? 0 : FGlyph->Height();
  TRect tr;
  TPoint g = LayoutGlyphAndText(c, inner, FText, gw, gh, FLayout, FMargin, FSpacing, tr);
  // Image 1 is used when disabled, image 3 when latched down with 4 images, image 2 for any other
  // down state, and image 0 otherwise.
  int32_t index = !Enabled() ? 1 : (FDown && FNumGlyphs > 3 ? 3 : (down ? 2 : 0));
  DrawButtonGlyph(c, *FGlyph, FNumGlyphs, index, g, Enabled());
  if (!FText.empty()) {
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    DrawTextOnCanvas(c, FText, tr, DT_SINGLELINE | DT_NOCLIP);
  }
}

}  // namespace qyr
