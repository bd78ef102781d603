// Panels, radio groups, splitters and speed buttons: self-drawn controls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/StdCtrls.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// A panel: an outer and an inner bevel with BorderWidth between them, drawn by the
// library, and a caption centred vertically.  Aligned children fill the area inside the bevels.
class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool Value) { FFullRepaint = Value; }
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value) { FParentBackground = Value; }
  void AdjustClientRect(TRect& Rect) const override;
  TSize MinTextSize() const override;

 protected:
  void Paint() override;
  void TextChanged() override;
  // The panel draws its bevels and BorderWidth inside its client area.
  TRect ClientInsets() const override;
  void PaintNonClient(QPainter& P) override;

 private:
  TAlignment FAlignment = TAlignment::taCenter;
  bool FShowCaption = true;
  bool FFullRepaint = true;
  bool FParentBackground = true;
};

class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
};

// A group box of radio buttons made from Items, in Columns.  ItemIndex is the checked
// button (-1: none); a choice by the user raises OnClick.
class TCustomRadioGroup : public TCustomGroupBox {
 public:
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;
  TStrings* Items() const { return FItems.get(); }
  void SetItems(const TStrings* Value);
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t Value);
  int32_t Columns() const { return FColumns; }
  void SetColumns(int32_t Value);
  // The radio button of item Index.
  TRadioButton* Buttons(int32_t Index) const;
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

 protected:
  void Resize() override;
  void FontChanged() override;
  void UpdateButtons();
  void ArrangeButtons();

 private:
  std::unique_ptr<TStringList> FItems;
  std::vector<TRadioButton*> FButtons;
  int32_t FItemIndex = -1;
  int32_t FColumns = 1;
  bool FWordWrap = false;
  bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
 public:
  using TCustomRadioGroup::TCustomRadioGroup;
};

enum class TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TSplitterCanResizeEvent = std::function<void(TObject* Sender, int32_t& NewSize, bool& Accept)>;

// A bar between aligned controls that resizes the control before it (the one on its
// left, or above it) when dragged.
class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  int32_t MinSize() const { return FMinSize; }
  void SetMinSize(int32_t Value) { FMinSize = std::max(1, Value); }
  bool AutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool Value) { FAutoSnap = Value; }
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool Value);
  TResizeStyle ResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle Value) { FResizeStyle = Value; }
  // The control the splitter resizes (found when a drag starts), or nullptr.
  TControl* FindControl() const;
  // OnCanResize of a splitter asks about the new size of the control it resizes.
  TSplitterCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool Horizontal() const;
  int32_t NewSizeFor(int32_t X, int32_t Y) const;
  void DrawLine();
  [[nodiscard]] bool ApplySize(int32_t Size);
  TControl* FControl = nullptr;
  TPoint FDownPos;
  int32_t FStartSize = 0;
  int32_t FNewSize = 0;
  int32_t FLinePos = -1;
  bool FDragging = false;
  int32_t FMinSize = 30;
  bool FAutoSnap = true;
  bool FBeveled = false;
  TResizeStyle FResizeStyle = TResizeStyle::rsPattern;
};

// A tool button drawn by the library.  With a GroupIndex it stays down; one button of a
// group (the siblings with the same GroupIndex) is down at a time, and AllowAllUp lets
// the down one come up again.  Flat buttons show their frame only under the mouse.
class TSpeedButton : public TGraphicControl {
 public:
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arButton; }
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* Value);
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int32_t Margin() const { return FMargin; }
  void SetMargin(int32_t Value);
  int32_t Spacing() const { return FSpacing; }
  void SetSpacing(int32_t Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  void Click() override;
  // True while the mouse holds the button.
  bool Pressed() const { return FPressed; }
  TSize MinTextSize() const override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void TextChanged() override;
  // Other buttons of the group go up when this one goes down.
  void UpdateExclusive();

 private:
  std::unique_ptr<TBitmap> FGlyph;
  int32_t FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FFlat = false;
  bool FPressed = false;
  bool FInside = false;
  bool FHot = false;
  TNumGlyphs FNumGlyphs = 1;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  int32_t FMargin = -1;
  int32_t FSpacing = 4;
  bool FTransparent = false;
};

}  // namespace qyr
QYR_PUBLIC_END
