/*
 * Keeps up to 47 colour entries in arrays indexed from 1, slot 0 unused; the first NumColors of
 * them are the combo's items, item i − 1 standing for entry i. Every renaming goes through NameOf,
 * which lets OnColorNameChange rewrite the name and reports whether the selector outlived the
 * handler, and callers return at once on false. FSelColorIx is the item index plus one, kept in
 * step by Select and the setters. DropDown uses the pointer position noted by MouseMove to open
 * the colour dialog for an editable entry before the list drops down.
 */
#include "gui/QYR_Colsel.h"

#include <cmath>
#include <memory>
#include <utility>

#include "base/QYR_qyrcolors.h"
#include "platform/Dialogs.h"

namespace qyr {

TColSel::TColSel(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetStyle(TComboBoxStyle::csOwnerDrawFixed);
  SetSorted(false);
  // All 47 slots are filled from the 0-based predefined table (hence i − 1) without raising
  // OnColorNameChange; only the first FNumColors, 20 by default, become items.
  for (int32_t i = 1; i <= MaxColors; ++i) {
    FColors[static_cast<size_t>(i)] = PredefinedColors[static_cast<size_t>(i - 1)];
    FColorNames[static_cast<size_t>(i)] = ColorToString(FColors[static_cast<size_t>(i)]);
  }
  LoadColorsIntoComboList();
}

void TColSel::Loaded() {
  TCustomComboBox::Loaded();
  LoadColorsIntoComboList();
}

void TColSel::RefreshList() { Invalidate(); }

bool TColSel::NameOf(TColor Value, std::string& Name) {
  std::string name = ColorToString(Value);
  // The handler may rewrite name; Name is left as it was when the handler freed the selector.
  if (!RaiseEvent(this, OnColorNameChange, this, name)) return false;
  Name = std::move(name);
  return true;
}

void TColSel::SetColorBarWidth(int32_t Value) {
  if (Value == FColorBarWidth || Value < 0) return;
  FColorBarWidth = Value;
  RefreshList();
}

void TColSel::SetNumColors(int32_t Value) {
  // The entries keep their colours; only the count offered changes, and the selection goes back to
  // entry 1.
  if (Value < 1 || Value > MaxColors) return;
  FNumColors = Value;
  FSelColorIx = 1;
  LoadColorsIntoComboList();
}

void TColSel::LoadColorsIntoComboList() {
  Items()->Clear();
  for (int32_t i = 1; i <= FNumColors; ++i) Items()->Add(FColorNames[static_cast<size_t>(i)]);
  SetItemIndex(FSelColorIx - 1);
}

void TColSel::LoadPalette(int32_t Count, int32_t First) {
  FSelColorIx = 1;
  FNumColors = Count;
  for (int32_t i = 1; i <= Count; ++i) {
    // First is a 1-based position in the predefined table: 27 from 21 takes table entries 21..47
    // into entries 1..27, so First + Count − 1 must stay within MaxColors.
    FColors[static_cast<size_t>(i)] = PredefinedColors[static_cast<size_t>(First + i - 2)];
    if (!NameOf(FColors[static_cast<size_t>(i)], FColorNames[static_cast<size_t>(i)])) return;
  }
  LoadColorsIntoComboList();
}

void TColSel::LoadBasicVGAPalette() { LoadPalette(16, 1); }
void TColSel::LoadExtendedPalette() { LoadPalette(20, 1); }
void TColSel::LoadStandardPalette() { LoadPalette(47, 1); }
void TColSel::LoadWindowsSystemPalette() { LoadPalette(27, 21); }

void TColSel::SetAllColorEditFlags() {
  FIsUserEditable.fill(true);
  RefreshList();
}

void TColSel::ResetAllColorEditFlags() {
  FIsUserEditable.fill(false);
  RefreshList();
}

// The range is 1..NumColors, not MaxColors, so entries past the offered count read as 0.
TColor TColSel::GetArrayColor(int32_t Index) const { return InRange(Index) ? FColors[static_cast<size_t>(Index)] : 0; }

void TColSel::SetArrayColor(int32_t Index, TColor Value) {
  if (!InRange(Index)) return;
  FColors[static_cast<size_t>(Index)] = Value;
  if (!NameOf(Value, FColorNames[static_cast<size_t>(Index)])) return;
  // The item may not exist yet, for example before the list is loaded; the name is kept for the
  // next LoadColorsIntoComboList.
  if (Index - 1 < Items()->Count()) Items()->Put(Index - 1, FColorNames[static_cast<size_t>(Index)]);
  RefreshList();
}

std::string TColSel::GetArrayColorName(int32_t Index) const {
  return InRange(Index) ? FColorNames[static_cast<size_t>(Index)] : std::string();
}

void TColSel::SetArrayColorName(int32_t Index, const std::string& Value) {
  if (!InRange(Index)) return;
  FColorNames[static_cast<size_t>(Index)] = Value;
  if (Index - 1 < Items()->Count()) Items()->Put(Index - 1, Value);
  RefreshList();
}

bool TColSel::GetArrayAllowEdit(int32_t Index) const {
  return InRange(Index) && FIsUserEditable[static_cast<size_t>(Index)];
}

void TColSel::SetArrayAllowEdit(int32_t Index, bool Value) {
  if (!InRange(Index)) return;
  FIsUserEditable[static_cast<size_t>(Index)] = Value;
  RefreshList();
}

TColor TColSel::SelColor() const { return FColors[static_cast<size_t>(FSelColorIx)]; }

std::string TColSel::SelColorID() const {
  return ItemIndex() < 0 ? std::string() : FColorNames[static_cast<size_t>(FSelColorIx)];
}

void TColSel::SetSelColor(TColor Value) {
  // Colours compare by RGB value, so a system colour matches an entry of the same RGB; the loop
  // stops at the first match.
  const TColor rgb = ColorToRGB(Value);
  int32_t found = 0;
  for (int32_t i = 1; i <= FNumColors && !found; ++i)
    if (ColorToRGB(FColors[static_cast<size_t>(i)]) == rgb) found = i;
  if (found) {
    FSelColorIx = found;
    if (!NameOf(FColors[static_cast<size_t>(found)], FColorNames[static_cast<size_t>(found)])) return;
  } else {
    // With no match, the selected entry takes Value as given but is named after its RGB value.
    FColors[static_cast<size_t>(FSelColorIx)] = Value;
    if (!NameOf(rgb, FColorNames[static_cast<size_t>(FSelColorIx)])) return;
  }
  Items()->Put(FSelColorIx - 1, FColorNames[static_cast<size_t>(FSelColorIx)]);
  SetItemIndex(FSelColorIx - 1);
  RefreshList();
}

void TColSel::SetEnabled(bool Value) {
  const TAlive alive(this);
  TCustomComboBox::SetEnabled(Value);  // a focused control that loses the focus raises OnExit
  if (alive.Gone()) return;
  RefreshList();
}

void TColSel::Select() {
  // FSelColorIx follows the item before the base call, so SelColor already gives the picked entry
  // during it.
  if (ItemIndex() >= 0) FSelColorIx = ItemIndex() + 1;
  TCustomComboBox::Select();
}

void TColSel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // 1 marks the pointer left of the bar width; DropDown reads it, so a click there on an editable
  // entry opens the dialog.
  FMouseAreaCode = X < FColorBarWidth ? 1 : 0;
  TCustomComboBox::MouseMove(Shift, X, Y);
}

void TColSel::DropDown() {
  // Only the selected entry is edited, and the list still drops down after the dialog closes.
  if (FMouseAreaCode == 1 && FIsUserEditable[static_cast<size_t>(FSelColorIx)]) {
    // While the dialog is shown, and in OnColorNameChange, a handler may free the selector.
    const TAlive alive(this);
    auto dlg = std::make_unique<TColorDialog>(nullptr);
    dlg->SetColor(FColors[static_cast<size_t>(FSelColorIx)]);
    const bool picked = dlg->Execute();
    if (alive.Gone()) return;
    if (picked) {
      const TColor c = dlg->Color();
      FColors[static_cast<size_t>(FSelColorIx)] = c;
      if (!NameOf(ColorToRGB(c), FColorNames[static_cast<size_t>(FSelColorIx)])) return;
      Items()->Put(FSelColorIx - 1, FColorNames[static_cast<size_t>(FSelColorIx)]);
      SetItemIndex(FSelColorIx - 1);
    }
    dlg.reset();
    RefreshList();
  }
  TCustomComboBox::DropDown();
}

void TColSel::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState) {
  const int32_t entry = Index + 1;
  if (entry < 1 || entry > MaxColors) return;
  TCanvas* c = Canvas();
  // Brush and font colours are restored at the end; the pen is reset to black after the disabled
  // outline instead.
  const TColor oldBrush = c->Brush()->Color(), oldFont = c->Font()->Color();
  const int32_t L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  const int32_t w = FColorBarWidth;
  const bool enabled = Enabled();
  const TColor bkg = enabled ? Color() : clSilver;
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(bkg);
  c->FillRect(Rect);
  if (w > 0) {
    if (enabled) {
      c->Brush()->SetColor(FColors[static_cast<size_t>(entry)]);
      c->Rectangle(L + 3, T + 2, L + 3 + w, B - 2);
    } else {
      c->Brush()->SetColor(clSilver);
      c->FillRect(TRect(L - 1, T - 1, L + w + 3, B + 1));
      c->Pen()->SetColor(clGray);
      c->Rectangle(L + 3, T + 2, L + 3 + w, B - 2);
      c->Pen()->SetColor(clBlack);
    }
  }
  // The edit mark reaches x = L + 11, so it is drawn only on bars wider than 11 pixels.
  if (FIsUserEditable[static_cast<size_t>(entry)] && enabled && w > 11) {
    const TColor rgb = ColorToRGB(FColors[static_cast<size_t>(entry)]);
    const double r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    // Green weighs double: white gives sqrt(4·255²)/2 = 255 and a black mark, pure red 127.5 and a
    // white one, pure green about 180.3, just over 180, a black one.
    const double bright = std::sqrt(r * r + 2 * g * g + b * b) / 2;
    const TColor oldPen = c->Pen()->Color();
    c->Pen()->SetColor(bright > 180 ? clBlack : clWhite);
    c->Polyline({TPoint(L + 5, T + 4), TPoint(L + 5, B - 5), TPoint(L + 8, B - 5), TPoint(L + 11, B - 8),
                 TPoint(L + 11, T + 7), TPoint(L + 8, T + 4), TPoint(L + 5, T + 4)});
    c->Pen()->SetColor(oldPen);
  }
  const std::string& name = FColorNames[static_cast<size_t>(entry)];
  c->Brush()->SetColor(bkg);
  c->Font()->SetColor(enabled ? clBlack : clGray);
  // Centred vertically: an 18-pixel row with 14-pixel text gives y = T + 2.
  const int32_t y = T + (B - T - c->TextHeight(name)) / 2;
  c->TextRect(TRect(L + w + 6, T, R, B), L + w + 6, y, name);
  c->Brush()->SetColor(oldBrush);
  c->Font()->SetColor(oldFont);
}

}  // namespace qyr
