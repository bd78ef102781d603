// The date-time picker (over QDateTimeEdit) and page controls with their tab sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TDateTimeKind { dtkDate, dtkTime };
enum class TDTDateMode { dmComboBox, dmUpDown };
enum class TDTDateFormat { dfShort, dfLong };

// A date or time field.  Format uses the picker's letters: d dd ddd dddd (day),
// M MM MMM MMMM (month), y yy yyyy (year), h hh (12-hour), H HH (24-hour), m mm
// (minutes), s ss (seconds), t tt (AM/PM) and text in single quotes; an empty Format
// shows the platform's short date form (or hours, minutes and seconds for dtkTime).
class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* AOwner);
  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind Value);
  TDateTime DateTime() const;
  void SetDateTime(TDateTime Value);
  // The date part (whole days) and the time part (the fraction).
  TDateTime Date() const;
  void SetDate(TDateTime Value);
  TDateTime Time() const;
  void SetTime(TDateTime Value);
  const std::string& Format() const { return FFormat; }
  void SetFormat(const std::string& Value);
  TDTDateMode DateMode() const { return FDateMode; }
  void SetDateMode(TDTDateMode Value);
  TDTDateFormat DateFormat() const { return FDateFormat; }
  void SetDateFormat(TDTDateFormat Value);
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime Value);
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime Value);
  bool ShowCheckbox() const { return FShowCheckbox; }
  void SetShowCheckbox(bool Value) { FShowCheckbox = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  // The Qt display format a picker format turns into.
  static std::string QtFormatOf(const std::string& PickerFormat);
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void UpdateFormat();

 private:
  TDateTimeKind FKind = TDateTimeKind::dtkDate;
  std::string FFormat;
  TDTDateMode FDateMode = TDTDateMode::dmComboBox;
  TDTDateFormat FDateFormat = TDTDateFormat::dfShort;
  TDateTime FMinDate = 0, FMaxDate = 0;
  bool FShowCheckbox = false;
  bool FChecked = true;
  bool FSetting = false;
};

class TPageControl;

// One page of a page control; its Caption is the tab's text.
class TTabSheet : public TCustomControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return FPageControl; }
  // Moves the sheet into a page control (its parent).
  void SetPageControl(TPageControl* Value);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  // The position among the sheets, and among the visible tabs (-1 when hidden).
  int32_t PageIndex() const;
  void SetPageIndex(int32_t Value);
  int32_t TabIndex() const;
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value) { FImageIndex = Value; }
  void SetParent(TWinControl* AParent) override;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void TextChanged() override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  int32_t FImageIndex = -1;
};

enum class TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Pages with tabs (a QTabBar above the pages).  Clicking a tab asks OnChanging (which may
// refuse), shows the page and raises OnChange; setting ActivePage raises neither.
// Ctrl+Tab and Ctrl+Shift+Tab move to the next and previous page.
class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int32_t PageCount() const { return static_cast<int32_t>(FPages.size()); }
  TTabSheet* Pages(int32_t Index) const;
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Value);
  int32_t ActivePageIndex() const;
  void SetActivePageIndex(int32_t Value);
  // The index of the selected tab among the visible tabs (-1: none).
  int32_t TabIndex() const;
  void SetTabIndex(int32_t Value);
  TTabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(TTabPosition Value);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value) { FMultiLine = Value; }
  // The next (or previous) page with a visible tab after CurrentPage, wrapping around.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  // Moves to the next page as a tab click would (OnChanging, OnChange).
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
  bool DialogKey(Word Key, TShiftState Shift) override;
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  friend class TTabSheet;
  virtual bool CanChange();
  virtual void Change();
  TRect ClientInsets() const override;
  void LayoutNative() override;
  void PaintNonClient(QPainter& P) override;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void UpdateTabs();
  // A tab was chosen by the user.
  void TabChosen(int32_t Tab);

 private:
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  TTabPosition FTabPosition = TTabPosition::tpTop;
  bool FMultiLine = false;
  bool FUpdating = false;
};

}  // namespace qyr
QYR_PUBLIC_END
