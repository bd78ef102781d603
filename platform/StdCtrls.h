// The standard controls: label, button, check box, radio button, group box (self-drawn,
// so no desktop theme changes their pixels), and the edit field, memo, combo box and
// scroll bar (native Qt widgets behind the library's events).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

// Classes of the implementation, named by the friend declarations below: they stay
// inside the library.
namespace qyr {
class TQtComboBox;
class TMemoLines;
}  // namespace qyr

QYR_PUBLIC_BEGIN
namespace qyr {

// Text drawing flags (DoDrawText, DrawTextOnCanvas).
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_WORDBREAK = 0x0010;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_EXPANDTABS = 0x0040;
constexpr uint32_t DT_NOCLIP = 0x0100;
constexpr uint32_t DT_CALCRECT = 0x0400;
constexpr uint32_t DT_NOPREFIX = 0x0800;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

// Draws Text into Rect on Canvas with the canvas font (a "&" underlines the next
// character unless DT_NOPREFIX; "&&" is one "&").  With DT_CALCRECT nothing is drawn and
// Rect's right and bottom edges receive the size the text needs.  Returns the height
// of the text.
int32_t DrawTextOnCanvas(TCanvas* Canvas, const std::string& Text, TRect& Rect, uint32_t Flags);

// ---------------------------------------------------------------- label

class TCustomLabel : public TGraphicControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arLabel; }
  TSize MinTextSize() const override;
  explicit TCustomLabel(TComponent* AOwner);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // A transparent label draws only its text: its parent shows through.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  // The control that gets the focus when the label's accelerator key is pressed.
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  bool DialogChar(char Key) override;

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Draws (or with DT_CALCRECT measures) the caption in Rect.
  virtual void DoDrawText(TRect& Rect, uint32_t Flags);
  // The caption as it is drawn ("" becomes a blank so that the label keeps a height).
  std::string GetLabelText() const;
  // Sets the size to the text when AutoSize is on.
  void AdjustBounds();
  // Sizes the label to its text (when AutoSize), then paints it.
  void SizeAndRepaint();

 private:
  bool FAutoSize = true;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  TTextLayout FLayout = TTextLayout::tlTop;
  bool FWordWrap = false;
  bool FTransparent = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
};

// ---------------------------------------------------------------- buttons

// A push button drawn by the library.  A click sets the form's ModalResult to the
// button's; Enter presses the Default button (or the focused one), Escape the Cancel one.
class TButton : public TCustomControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arButton; }
  TSize MinTextSize() const override;
  explicit TButton(TComponent* AOwner);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  void Click() override;
  bool DialogKey(Word Key, TShiftState Shift) override;
  bool DialogChar(char Key) override;
  // True while the button shows its pressed face.
  bool Pressed() const { return FPressed; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;
  void TextChanged() override;
  // Draws the face (frame, focus) and returns the area inside it.
  TRect DrawFace();
  // Draws the content (caption) into R.
  virtual void DrawContent(const TRect& R);
  bool FPressed = false;
  bool FMouseInside = false;

 private:
  TModalResult FModalResult = mrNone;
  bool FDefault = false;
  bool FCancel = false;
};

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using TNumGlyphs = int32_t;

// Places a glyph and a caption in R the way buttons do (Margin -1 centres the pair,
// Spacing is the gap between them); returns the glyph's top-left corner and sets
// TextRect to the caption's box.
TPoint LayoutGlyphAndText(TCanvas* Canvas, const TRect& R, const std::string& Caption, int32_t GlyphWidth,
                          int32_t GlyphHeight, TButtonLayout Layout, int32_t Margin, int32_t Spacing, TRect& TextRect);

// A button with a glyph.  Kind gives the standard caption, result and glyph.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  TSize MinTextSize() const override;
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* Value);
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int32_t Margin() const { return FMargin; }
  void SetMargin(int32_t Value);
  int32_t Spacing() const { return FSpacing; }
  void SetSpacing(int32_t Value);
  // The glyph holds NumGlyphs pictures side by side: up, disabled, down, exclusive.
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs Value);

 protected:
  void DrawContent(const TRect& R) override;

 private:
  std::unique_ptr<TBitmap> FGlyph;
  TBitBtnKind FKind = TBitBtnKind::bkCustom;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  int32_t FMargin = -1;
  int32_t FSpacing = 4;
  TNumGlyphs FNumGlyphs = 1;
};

// Draws a button face (a raised frame, or a pressed one; a default button gets a dark
// outline; a flat button shows a thin frame only when hot or down) and returns the area
// inside the frame.
TRect DrawButtonFace(TCanvas* Canvas, TRect R, bool Down, bool Default, bool Flat, bool Hot);
// Draws picture Index of a glyph sheet of NumGlyphs pictures (up, disabled, down,
// exclusive) at P; the bottom-left pixel's colour is transparent.  A disabled button
// without a disabled picture shows an embossed silhouette.
void DrawButtonGlyph(TCanvas* Canvas, const TBitmap& Glyph, int32_t NumGlyphs, int32_t Index, TPoint P, bool Enabled);

// The standard glyph of a button kind (our own artwork, 18 by 18 pixels on a clOlive
// transparent colour); empty for bkCustom.
void StandardGlyph(TBitBtnKind Kind, TBitmap& Glyph);

// ---------------------------------------------------------------- check box, radio button

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum class TLeftRight { taLeftJustify, taRightJustify };

// Draws the check box picture (13 by 13 pixels) at X, Y.
void DrawCheckMark(TCanvas* Canvas, int32_t X, int32_t Y, TCheckBoxState State, bool Enabled, bool Radio);

// A check box drawn by the library: the box left of the caption (Alignment
// taRightJustify, the default) or right of it.  Changing the state (by the user or by a
// program) raises OnClick.
class TCheckBox : public TCustomControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arCheckBox; }
  TSize MinTextSize() const override;
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const { return FState == TCheckBoxState::cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  TLeftRight Alignment() const { return FAlignment; }
  void SetAlignment(TLeftRight Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool DialogChar(char Key) override;

 protected:
  // The next state of a click: unchecked, checked, grayed (when allowed).
  virtual void Toggle();
  void Paint() override;
  void Click() override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;
  void TextChanged() override;
  bool FClicking = false;

 private:
  TCheckBoxState FState = TCheckBoxState::cbUnchecked;
  bool FAllowGrayed = false;
  TLeftRight FAlignment = TLeftRight::taRightJustify;
  bool FWordWrap = false;
};

// A radio button: checking it unchecks the radio buttons of the same parent.  It is
// checked by a click, by Space, or when the arrow keys move the focus onto it.
class TRadioButton : public TCustomControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arRadioButton; }
  TSize MinTextSize() const override;
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  TLeftRight Alignment() const { return FAlignment; }
  void SetAlignment(TLeftRight Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool DialogChar(char Key) override;

 protected:
  void Paint() override;
  void Click() override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;
  void TextChanged() override;

 private:
  bool FChecked = false;
  bool FClicking = false;
  TLeftRight FAlignment = TLeftRight::taRightJustify;
  bool FWordWrap = false;
};

// A frame with a caption around a group of controls.
class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  void AdjustClientRect(TRect& Rect) const override;
  TSize MinTextSize() const override;

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
};

class TGroupBox : public TCustomGroupBox {
 public:
  using TCustomGroupBox::TCustomGroupBox;
};

// ---------------------------------------------------------------- edit fields

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A one-line edit field over QLineEdit.  Positions (SelStart, SelLength) count bytes of
// the UTF-8 text, 0-based.  OnChange follows every change of the text, by the user or by
// a program.
class TCustomEdit : public TWinControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arEdit; }
  explicit TCustomEdit(TComponent* AOwner);
  std::string Text() const override;
  void SetText(const std::string& Value) override;
  int32_t SelStart() const;
  void SetSelStart(int32_t Value);
  int32_t SelLength() const;
  void SetSelLength(int32_t Value);
  std::string SelText() const;
  void SetSelText(const std::string& Value);
  void SelectAll();
  void ClearSelection();
  void Clear();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  int32_t MaxLength() const { return FMaxLength; }
  // The most bytes the user may type (0: no limit).
  void SetMaxLength(int32_t Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  char PasswordChar() const { return FPasswordChar; }
  // Shows every character as this one (0: plain text).
  void SetPasswordChar(char Value);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  void SetBorderStyle(TBorderStyle Value) override;
  // True (the default): a field that loses the focus drops its selection, so none is
  // shown; false keeps the selection, shown also while another control has the focus.
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void DoEnter() override;
  QWidget* Edit() const { return NativeWidget(); }

 private:
  int32_t FMaxLength = 0;
  char FPasswordChar = 0;
  TEditCharCase FCharCase = TEditCharCase::ecNormal;
  bool FAutoSelect = true;
  bool FModified = false;
  bool FSetting = false;
  bool FHideSelection = true;
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line edit field over QPlainTextEdit; Lines reads and writes its lines.
class TCustomMemo : public TWinControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arEdit; }
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  TStrings* Lines() const { return FLines.get(); }
  void SetLines(const TStrings* Value);
  std::string Text() const override;
  void SetText(const std::string& Value) override;
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = std::max(0, Value); }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  int32_t SelStart() const;
  void SetSelStart(int32_t Value);
  int32_t SelLength() const;
  void SetSelLength(int32_t Value);
  void SelectAll();
  void Clear();
  uint32_t GetDlgCode() const override;
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void KeyPress(char& Key) override;

 private:
  friend class TMemoLines;
  std::unique_ptr<TStrings> FLines;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
  int32_t FMaxLength = 0;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FSetting = false;
};

class TMemo : public TCustomMemo {
 public:
  using TCustomMemo::TCustomMemo;
};

// ---------------------------------------------------------------- combo box

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum class TOwnerDrawStateItem {
  odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
  odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
using TOwnerDrawState = Set<TOwnerDrawStateItem>;
using TDrawItemEvent = std::function<void(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int32_t Index, int32_t& Height)>;

// A combo box over QComboBox.  The owner-drawn styles draw each item through DrawItem
// (OnDrawItem) on Canvas; csOwnerDrawVariable asks MeasureItem (OnMeasureItem) for each
// item's height.  A choice by the user raises OnClick, then OnSelect (or OnChange when
// OnSelect is not set); typing into the edit part raises OnChange.
class TCustomComboBox : public TWinControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arComboBox; }
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  TStrings* Items() const { return FItems.get(); }
  void SetItems(const TStrings* Value);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t Value);
  std::string Text() const override;
  void SetText(const std::string& Value) override;
  int32_t DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t Value);
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value);
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  void Clear();
  // The canvas owner-drawn items are drawn on (valid inside DrawItem).
  TCanvas* Canvas() const { return FCanvas.get(); }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  // Draws item Index in Rect of Canvas (the default: the text, highlighted when
  // selected; OnDrawItem when set).
  virtual void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State);
  virtual void MeasureItem(int32_t Index, int32_t& Height);

 protected:
  friend class TQtComboBox;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  void SyncItems();
  // Makes the one change of the items the box has not taken in yet in Box; false when
  // the box must be filled anew.
  bool TakeItemChange(TQtComboBox* Box) const;
  // Hears the typing in the edit part (when the style has one).
  void ConnectEditor();
  // Draws item Index (-1: none) in R of Image through DrawItem, with the focus frame of
  // a focused item; false when a handler freed the box.
  bool DrawOnImage(QImage& Image, const TRect& R, int32_t Index, TOwnerDrawState State);

 private:
  std::unique_ptr<TStringList> FItems;
  std::unique_ptr<TCanvas> FCanvas;
  TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
  int32_t FDropDownCount = 8;
  int32_t FItemHeight = 16;
  bool FSorted = false;
  int32_t FMaxLength = 0;
  bool FSetting = false;
  // The number of changes of the items the Qt box has taken in.
  uint64_t FItemsSeen = 0;
};

class TComboBox : public TCustomComboBox {
 public:
  using TCustomComboBox::TCustomComboBox;
};

// ---------------------------------------------------------------- scroll bar

enum class TScrollBarKind { sbHorizontal, sbVertical };
enum class TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos)>;

// A scroll bar over QScrollBar.  Position runs from Min to Max - PageSize + 1 when a page
// size is set (to Max otherwise).  A user action raises OnScroll with its code (the
// handler may change the position), then OnChange when the position changed.
class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  int32_t Min() const { return FMin; }
  void SetMin(int32_t Value) { SetParams(FPosition, Value, FMax); }
  int32_t Max() const { return FMax; }
  void SetMax(int32_t Value) { SetParams(FPosition, FMin, Value); }
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t Value) { SetParams(Value, FMin, FMax); }
  // Sets all three at once; raises EInvalidOperation when Max < Min.
  void SetParams(int32_t APosition, int32_t AMin, int32_t AMax);
  int32_t SmallChange() const { return FSmallChange; }
  void SetSmallChange(int32_t Value);
  int32_t LargeChange() const { return FLargeChange; }
  void SetLargeChange(int32_t Value);
  int32_t PageSize() const { return FPageSize; }
  void SetPageSize(int32_t Value);
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, int32_t& ScrollPos);
  void UpdateBar();

 private:
  TScrollBarKind FKind = TScrollBarKind::sbHorizontal;
  int32_t FMin = 0, FMax = 100, FPosition = 0;
  int32_t FSmallChange = 1, FLargeChange = 1, FPageSize = 0;
  bool FSetting = false;
};

}  // namespace qyr
QYR_PUBLIC_END
