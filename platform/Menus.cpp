// Menu items, main menus and popup menus over QMenu and QMenuBar.
#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QPixmap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/QtControls.h"
#include "platform/QtGraphics.h"

namespace qyr {

// ---------------------------------------------------------------- shortcuts

TShortCut ShortCut(Word Key, TShiftState Shift) {
  // Only keys in the low byte are accepted, because the high bits carry the modifier flags; for
  // example, 'S' with Ctrl gives 'S' | scCtrl.
  if ((Key & 0xFF00) != 0) return scNone;
  TShortCut s = Key;
  if (Shift.Contains(TShiftStateItem::ssShift)) s |= scShift;
  if (Shift.Contains(TShiftStateItem::ssCtrl)) s |= scCtrl;
  if (Shift.Contains(TShiftStateItem::ssAlt)) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift) {
  // Reverses ShortCut: the key is the low byte, and each flag bit adds one shift state.
  Key = ShortCut & 0xFF;
  Shift = TShiftState();
  if (ShortCut & scShift) Shift += TShiftStateItem::ssShift;
  if (ShortCut & scCtrl) Shift += TShiftStateItem::ssCtrl;
  if (ShortCut & scAlt) Shift += TShiftStateItem::ssAlt;
}

namespace {

struct KeyName {
  Word Key;
  const char* Name;
};
// Names for the keys that are neither letters nor digits; both ShortCutToText and TextToShortCut
// read this table.
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"},  {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},     {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},  {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

std::string KeyText(Word Key) {
  // Letters and digits name themselves, F1 to F12 become "F" plus the number (VK_F1 + 4 gives
  // "F5"), and other keys come from the table or give an empty string.
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return std::string(1, static_cast<char>(Key));
  if (Key >= VK_F1 && Key <= VK_F12) return "F" + std::to_string(Key - VK_F1 + 1);
  for (const auto& k : kKeyNames)
    if (k.Key == Key) return k.Name;
  return std::string();
}

}  // namespace

std::string ShortCutToText(TShortCut ShortCut) {
  std::string key = KeyText(ShortCut & 0xFF);
  // A key with no name gives empty text even when modifiers are set. The modifiers are always
  // written in the order Shift, Ctrl, Alt.
  if (key.empty()) return std::string();
  std::string s;
  if (ShortCut & scShift) s += "Shift+";
  if (ShortCut & scCtrl) s += "Ctrl+";
  if (ShortCut & scAlt) s += "Alt+";
  return s + key;
}

TShortCut TextToShortCut(const std::string& Text) {
  std::string rest = Text;
  TShortCut mods = 0;
  auto take = [&](const char* prefix, TShortCut flag) {
    size_t n = std::char_traits<char>::length(prefix);
    // A prefix is taken only when something follows it, and case is ignored; the loop below
    // removes prefixes in any order and repeats them.
    if (rest.size() > n && SameText(rest.substr(0, n), prefix)) {
      mods |= flag;
      rest.erase(0, n);
      return true;
    }
    return false;
  };
  while (take("Shift+", scShift) || take("Ctrl+", scCtrl) || take("Alt+", scAlt)) {
  }
  // Matches the rest against the name of every key code from 1 to 255. For example,
  // "ctrl+shift+F5" gives F5's code | scCtrl | scShift, and an unknown name gives scNone.
  for (Word k = 1; k < 256; ++k) {
    std::string t = KeyText(k);
    if (!t.empty() && SameText(t, rest)) return static_cast<TShortCut>(k | mods);
  }
  return scNone;
}

// Removes single '&' markers and turns "&&" into one '&': "Save &As" gives "Save As", "A&&B" gives
// "A&B", and a '&' at the very end is dropped.
std::string StripHotkey(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '&') {
      if (i + 1 < Text.size() && Text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += Text[i];
  }
  return out;
}

char GetHotkey(const std::string& Text) {
  // Returns the character after the first single '&', skipping "&&" pairs, or 0 if there is none.
  // "A&&B &Cut" gives 'C'.
  for (size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != '&') continue;
    if (Text[i + 1] == '&') {
      ++i;
      continue;
    }
    return Text[i + 1];
  }
  return 0;
}

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // Destroying() comes first so that each child's Remove call sees IsDestroying and does not fire
  // Changed. Each child's destructor takes it out of FItems, which ends the loop.
  Destroying();
  while (!FItems.empty()) delete FItems.back();
  if (FParent) FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("Menu index out of bounds (" + IntToStr(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

int32_t TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int32_t Value) {
  if (!FParent) return;
  TMenuItem* p = FParent;
  auto& v = p->FItems;
  // The item is removed before the clamp, so the index is kept within [0, count of the others]:
  // too large appends, and negative puts the item first. Without a parent, nothing happens.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(v.size()));
  v.insert(v.begin() + Value, this);
  p->Changed();
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int32_t Index, TMenuItem* Item) {
  if (!Item) return;
  // An item that already has a parent, or an item that is this item or one of its ancestors, is
  // rejected, so the tree can have no cycles. An Index equal to Count() appends.
  if (Item->FParent) throw EInvalidOperation("Menu inserted twice");
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EInvalidOperation("A menu item cannot hold itself");
  if (Index < 0 || Index > Count()) throw EListError("Menu index out of bounds (" + IntToStr(Index) + ")");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  // The owning menu is passed down to the whole inserted subtree, so Changed() on any item inside
  // it reaches that menu.
  Item->SetMenu(FMenu);
  Changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  // Asking to remove an item that is not a child does nothing. A removed item and its subtree lose
  // their menu.
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
  Item->SetMenu(nullptr);
  if (!IsDestroying()) Changed();
}

// Deleting the item is enough, because its destructor takes it out of this list.
void TMenuItem::Delete(int32_t Index) { delete Items(Index); }

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

int32_t TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
  // Only direct children are searched; the first whose caption matches, with case and hotkey
  // markers ignored, is returned.
  std::string want = StripHotkey(ACaption);
  for (TMenuItem* i : FItems)
    if (SameText(StripHotkey(i->FCaption), want)) return i;
  return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const { return FMenu; }

void TMenuItem::SetMenu(TMenu* Menu) {
  FMenu = Menu;
  for (TMenuItem* i : FItems) i->SetMenu(Menu);
}

void TMenuItem::Changed() {
  // A change is reported only when the item belongs to a menu that is not being destroyed.
  if (FMenu && !FMenu->IsDestroying()) FMenu->MenuChanged();
}

void TMenuItem::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed();
}

void TMenuItem::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  // Checking a radio item unchecks its siblings that are radio items with the same group index.
  // Their fields are written directly, so a single Changed() covers them all.
  if (Value && FRadioItem && FParent)
    for (TMenuItem* i : FParent->FItems)
      if (i != this && i->FRadioItem && i->FGroupIndex == FGroupIndex) i->FChecked = false;
  Changed();
}

void TMenuItem::SetRadioItem(bool Value) {
  if (Value == FRadioItem) return;
  FRadioItem = Value;
  // FChecked is reset first because SetChecked returns early when the value is unchanged; this way
  // an item that was already checked still unchecks its group.
  if (Value && FChecked) {
    FChecked = false;
    SetChecked(true);
  }
  Changed();
}

void TMenuItem::SetGroupIndex(uint8_t Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  Changed();
}

void TMenuItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
}

void TMenuItem::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TMenuItem::SetDefault(bool Value) {
  if (Value == FDefault) return;
  FDefault = Value;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  FShortCut = Value;
  Changed();
}

void TMenuItem::SetBitmap(const TBitmap* Value) {
  // A null or empty bitmap removes the picture (with no event if there was none); otherwise the
  // item keeps its own TBitmap filled by Assign.
  if (!Value || Value->Empty()) {
    if (!FBitmap) return;
    FBitmap.reset();
  } else {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(Value);
    FBitmap = std::move(copy);
  }
  Changed();
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  // With AutoCheck, a radio item always becomes checked, and any other item toggles, before
  // OnClick runs. A disabled item does nothing at all.
  if (FAutoCheck) {
    // The menu changes with the check, and its form with it: a handler may free the item.
    const TAlive alive(this);
    SetChecked(FRadioItem ? true : !FChecked);
    if (alive.Gone()) return;
  }
  (void)RaiseEvent(this, OnClick, this);
}

// ---------------------------------------------------------------- TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->SetMenu(this); }

TMenu::~TMenu() {
  // Destroying() comes before the root item is deleted, so the root's Changed calls stop here
  // instead of reaching MenuChanged.
  Destroying();
  delete FItems;
}

namespace {
// Depth-first search in item order. Hidden items and everything under them are skipped, and
// disabled ones too when NeedEnabled is set. Only items with no children can match, and the first
// match wins.
TMenuItem* FindShortCut(TMenuItem* Root, TShortCut S, bool NeedEnabled) {
  for (int32_t i = 0; i < Root->Count(); ++i) {
    TMenuItem* it = Root->Items(i);
    if (!it->Visible() || (NeedEnabled && !it->Enabled())) continue;
    if (it->ShortCut() == S && it->Count() == 0) return it;
    if (TMenuItem* sub = FindShortCut(it, S, NeedEnabled)) return sub;
  }
  return nullptr;
}
}  // namespace

// scNone is never searched for, so items with no shortcut are not found by it.
TMenuItem* TMenu::FindItem(TShortCut S) const { return S == scNone ? nullptr : FindShortCut(FItems, S, false); }

// Returns true whenever a visible, enabled leaf item has this shortcut, even if its Click then
// does nothing.
bool TMenu::IsShortCut(Word Key, TShiftState Shift) {
  TShortCut s = ShortCut(Key, Shift);
  if (s == scNone) return false;
  TMenuItem* it = FindShortCut(FItems, s, true);
  if (!it) return false;
  it->Click();
  return true;
}

// ---------------------------------------------------------------- TMainMenu

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TMainMenu::~TMainMenu() {
  Destroying();
  // The form is told to drop its menu, so it is not left holding this one.
  if (FForm) FForm->SetMenu(nullptr);
}

void TMainMenu::MenuChanged() {
  if (FForm) FForm->MenuChanged();
}

// ---------------------------------------------------------------- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() { Destroying(); }  // the popup component hears of it (its free notice)

void TPopupMenu::SetPopupComponent(TComponent* Value) {
  if (Value == FPopupComponent) return;
  // The link of free notices stays while the component still uses this menu.
  const auto* control = dynamic_cast<const TControl*>(FPopupComponent);
  // The old component keeps its free notice to this menu while it is a control whose PopupMenu is
  // still this menu; otherwise the link is removed. The new component is then registered.
  if (FPopupComponent && !(control && control->PopupMenu() == this)) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = Value;
  if (Value) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  // Clears the pointer when the popup component is freed, so it is never used after that.
  if (Operation == TOperation::opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

namespace {
// True when Item is among the items of Root (at any depth).
bool HoldsItem(const TMenuItem* Root, const TMenuItem* Item) {
  for (int32_t i = 0; i < Root->Count(); ++i)
    if (Root->Items(i) == Item || HoldsItem(Root->Items(i), Item)) return true;
  return false;
}
}  // namespace

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  // Every handler on the way (OnPopup, the hook or the menu's own loop, OnClose) may free
  // the menu: it stops there.
  const TAlive alive(this);
  FPopupPoint = TPoint(X, Y);
  // The popup stops here when RaiseEvent returns false.
  if (!RaiseEvent(this, OnPopup, this)) return;
  TMenuItem* chosen = nullptr;
  // With a modal hook, the hook shows the menu and reports the chosen item in r.MenuItem; the item
  // is used only when the result is neither mrCancel nor mrNone.
  if (ModalHook()) {
    TModalRequest r;
    r.Kind = TModalKind::mkPopupMenu;
    r.Sender = this;
    r.PopupPos = FPopupPoint;
    TModalResult res = ModalHook()(r);
    if (res != mrCancel && res != mrNone) chosen = r.MenuItem;
  } else {
    QMenu menu;
    FillQtMenu(&menu, Items());
    QPoint at(X, Y);
    // For a non-left alignment, the point moves left by the menu's full width for paRight and by
    // half of it otherwise.
    if (FAlignment != TPopupAlignment::paLeft) {
      int w = menu.sizeHint().width();
      at.rx() -= FAlignment == TPopupAlignment::paRight ? w : w / 2;
    }
    QAction* a = menu.exec(at);
    // The chosen item is read back from the pointer ActionOf stored in the action's data.
    if (a) chosen = static_cast<TMenuItem*>(a->data().value<void*>());
  }
  if (alive.Gone()) return;
  if (!RaiseEvent(this, OnClose, this)) return;
  // Only an enabled item of this menu runs (one still there).
  if (chosen && HoldsItem(Items(), chosen) && chosen->Enabled() && chosen->Count() == 0) chosen->Click();
}

// ---------------------------------------------------------------- Qt menus

namespace {

// The shortcut text follows the caption after a tab. The action can be checked when the item is
// checked, AutoCheck or a radio item, and a Default item is shown in bold. The item pointer is
// stored in the action's data.
QAction* ActionOf(QObject* Parent, TMenuItem* It) {
  auto* a = new QAction(ToQString(It->Caption()), Parent);
  std::string sc = ShortCutToText(It->ShortCut());
  if (!sc.empty()) a->setText(ToQString(It->Caption() + "\t" + sc));
  a->setEnabled(It->Enabled());
  a->setVisible(It->Visible());
  a->setCheckable(It->Checked() || It->AutoCheck() || It->RadioItem());
  a->setChecked(It->Checked());
  if (It->Default()) {
    QFont f = a->font();
    f.setBold(true);
    a->setFont(f);
  }
  if (It->Bitmap()) a->setIcon(QIcon(QPixmap::fromImage(It->Bitmap()->Image())));
  a->setData(QVariant::fromValue<void*>(It));
  return a;
}

// Hidden items are skipped. Separators are added only to a QMenu, so a menu bar drops them. An
// item with children becomes a submenu owned by Target, built recursively, with its enabled state
// but no shortcut text.
void Fill(QWidget* Target, TMenuItem* Item) {
  for (int32_t i = 0; i < Item->Count(); ++i) {
    TMenuItem* it = Item->Items(i);
    if (!it->Visible()) continue;
    if (it->IsLine()) {
      if (auto* m = dynamic_cast<QMenu*>(Target)) m->addSeparator();
      continue;
    }
    if (it->Count() > 0) {
      auto* sub = new QMenu(ToQString(it->Caption()), Target);
      sub->setEnabled(it->Enabled());
      Fill(sub, it);
      if (auto* m = dynamic_cast<QMenu*>(Target))
        m->addMenu(sub);
      else if (auto* b = dynamic_cast<QMenuBar*>(Target))
        b->addMenu(sub);
      continue;
    }
    Target->addAction(ActionOf(Target, it));
  }
}

}  // namespace

void FillQtMenu(QMenu* Menu, TMenuItem* Item) { Fill(Menu, Item); }

void FillQtMenuBar(QMenuBar* Bar, TMenuItem* Item) {
  // The bar is cleared first, so refilling it replaces the old entries instead of adding to them.
  Bar->clear();
  Fill(Bar, Item);
}

TMenuItem* MenuItemOfAction(QAction* Action) {
  // A null action gives null; otherwise the pointer stored by ActionOf is returned.
  return Action ? static_cast<TMenuItem*>(Action->data().value<void*>()) : nullptr;
}

}  // namespace qyr
