// Menus: the items, the form's main menu (a menu bar) and popup menus.  Shortcuts of the
// items work through the key handling of the controls; a popup menu opens through the
// modal hook when one is installed, so tests and scripts choose its item.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Export.h"
#include "platform/Graphics.h"

QYR_PUBLIC_BEGIN
class QMenu;
class QMenuBar;
class QAction;

namespace qyr {

// A key with its modifiers: the virtual-key code in the low byte, scShift, scCtrl and
// scAlt above it.
using TShortCut = uint16_t;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(Word Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift);
// "Ctrl+S", "Shift+F10", "Alt+Ins"...; the empty text for scNone.
std::string ShortCutToText(TShortCut ShortCut);
// The inverse of ShortCutToText (case-insensitive); scNone for a text it does not know.
TShortCut TextToShortCut(const std::string& Text);
// The caption without its accelerator marks ("&&" stays as one "&").
std::string StripHotkey(const std::string& Text);
// The character after the single "&" of a caption (0 when there is none).
char GetHotkey(const std::string& Text);

class TMenu;

// One item of a menu; an item with items of its own opens a submenu.  A caption of "-"
// makes a separator.  An item frees its sub-items.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool Checked() const { return FChecked; }
  // Checking a radio item unchecks the other radio items of its group.
  void SetChecked(bool Value);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value);
  uint8_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(uint8_t Value);
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value) { FImageIndex = Value; }
  bool IsLine() const { return FCaption == "-"; }
  // The picture shown beside the caption (nullptr: none).  Setting keeps a copy of the
  // bitmap; nullptr or an empty bitmap removes the picture.
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(const TBitmap* Value);

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TMenuItem* Items(int32_t Index) const;
  TMenuItem* operator[](int32_t Index) const { return Items(Index); }
  TMenuItem* Parent() const { return FParent; }
  int32_t MenuIndex() const;
  void SetMenuIndex(int32_t Value);
  void Add(TMenuItem* Item);
  void Insert(int32_t Index, TMenuItem* Item);
  // Takes the item out (it is not freed).
  void Remove(TMenuItem* Item);
  // Frees the item at Index.
  void Delete(int32_t Index);
  // Frees every sub-item.
  void Clear();
  int32_t IndexOf(const TMenuItem* Item) const;
  // The sub-item with this caption (accelerator marks ignored), or nullptr.
  TMenuItem* Find(const std::string& ACaption) const;
  // The menu the item belongs to (through its parents), or nullptr.
  TMenu* GetParentMenu() const;

  // Runs the item's action: toggles an AutoCheck item, then raises OnClick.
  virtual void Click();
  TNotifyEvent OnClick;

 private:
  friend class TMenu;
  void Changed();
  void SetMenu(TMenu* Menu);
  std::string FCaption;
  bool FChecked = false;
  bool FRadioItem = false;
  uint8_t FGroupIndex = 0;
  bool FAutoCheck = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FDefault = false;
  TShortCut FShortCut = scNone;
  std::string FHint;
  int32_t FImageIndex = -1;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;
  std::unique_ptr<TBitmap> FBitmap;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  // The root item; the menu's entries are its sub-items.
  TMenuItem* Items() const { return FItems; }
  // Runs the enabled, visible item with this shortcut (searching submenus whose items
  // are enabled); true when one was found.
  bool IsShortCut(Word Key, TShiftState Shift);
  // The item with this shortcut, or nullptr.
  TMenuItem* FindItem(TShortCut ShortCut) const;
  // Called after an item changed; the menu rebuilds what it shows.
  virtual void MenuChanged() {}

 private:
  TMenuItem* FItems;
};

// The menu bar of a form (TForm::SetMenu).
class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  void MenuChanged() override;
  // The form showing this menu, or nullptr.
  TForm* Form() const { return FForm; }

 private:
  friend class TForm;
  TForm* FForm = nullptr;
};

enum class TPopupAlignment { paLeft, paRight, paCenter };

// A menu that opens at a point: from a control's PopupMenu by the right button or the
// menu key, or from Popup.  OnPopup runs before it opens.
class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  // Opens the menu at a screen point and runs the item chosen.  With a modal hook the
  // hook chooses (TModalKind::mkPopupMenu, Request.MenuItem); otherwise a Qt menu opens.
  virtual void Popup(int32_t X, int32_t Y);
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value);
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
  TPoint PopupPoint() const { return FPopupPoint; }
  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = TPopupAlignment::paLeft;
  TPoint FPopupPoint;
};

// Builds the Qt menu of an item's sub-items; triggering an entry runs the item.
void FillQtMenu(QMenu* Menu, TMenuItem* Item);
void FillQtMenuBar(QMenuBar* Bar, TMenuItem* Item);
// The item of an entry made by FillQtMenu or FillQtMenuBar.
TMenuItem* MenuItemOfAction(QAction* Action);

}  // namespace qyr
QYR_PUBLIC_END
