// A one-month calendar: navigation row, weekday names, six week rows with ISO week
// numbers, colours per weekday, today and the selected day marked, and holidays in four
// languages (fixed feasts, the feasts that depend on Easter, and the program's own).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"
#include "platform/Grids.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TDayOfWeek { dwMon, dwTue, dwWed, dwThu, dwFri, dwSat, dwSun };
using TDayColors = std::array<TColor, 7>;

// Easter Sunday of a Gregorian year (Gauss's rule in Lichtenberg's form).
void CalcEasterSunday(int32_t Year, int32_t& Day, int32_t& Month);

class TMiniCal : public TCustomDrawGrid {
 public:
  // The year of the holidays that repeat every year.
  static constexpr int32_t EveryYear = -99999;

  explicit TMiniCal(TComponent* AOwner);

  bool AutoSwitch() const { return FAutoSwitch; }
  void SetAutoSwitch(bool Value) { FAutoSwitch = Value; }
  TColor ColorActiveMonth() const { return FColorActMon; }
  void SetColorActiveMonth(TColor Value) { SetColorField(FColorActMon, Value); }
  TColor ColorInactiveMonth() const { return FColorInactMon; }
  void SetColorInactiveMonth(TColor Value) { SetColorField(FColorInactMon, Value); }
  TColor ColorWeekNoBg() const { return FColorWknBg; }
  void SetColorWeekNoBg(TColor Value) { SetColorField(FColorWknBg, Value); }
  TColor ColorWeekNoFg() const { return FColorWknFg; }
  void SetColorWeekNoFg(TColor Value) { SetColorField(FColorWknFg, Value); }
  TColor ColorDayIdBg() const { return FColorDayIdBg; }
  void SetColorDayIdBg(TColor Value) { SetColorField(FColorDayIdBg, Value); }
  TColor ColorDayIdFg() const { return FColorDayIdFg; }
  void SetColorDayIdFg(TColor Value) { SetColorField(FColorDayIdFg, Value); }
  TColor ColorSelectedBg() const { return FColorSelBg; }
  void SetColorSelectedBg(TColor Value) { SetColorField(FColorSelBg, Value); }
  TColor ColorSelectedFg() const { return FColorSelFg; }
  void SetColorSelectedFg(TColor Value) { SetColorField(FColorSelFg, Value); }
  TColor ColorHolidayBg() const { return FColorHdayBg; }
  void SetColorHolidayBg(TColor Value) { SetColorField(FColorHdayBg, Value); }
  TColor ColorHolidayFg() const { return FColorHdayFg; }
  void SetColorHolidayFg(TColor Value) { SetColorField(FColorHdayFg, Value); }
  TColor ColorToday() const { return FColorToday; }
  void SetColorToday(TColor Value) { SetColorField(FColorToday, Value); }

  // The selected date.
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime Value);
  // Parts of the selected date.  A part that makes no valid date (0, or 29 February
  // carried into a common year) raises EConvertError and leaves the date as it was.
  int32_t Day() const;
  void SetDay(int32_t Value);
  int32_t Month() const;
  void SetMonth(int32_t Value);
  int32_t Year() const;
  void SetYear(int32_t Value);

  TDayOfWeek FirstDayOfWeek() const { return F1stDayWeek; }
  void SetFirstDayOfWeek(TDayOfWeek Value);
  bool IndicateHolidays() const { return FIndicateHolid; }
  void SetIndicateHolidays(bool Value);
  // Setting the language puts back the eight fixed feasts with their captions in it;
  // holidays added by the program are dropped.
  TLanguage Language() const { return FLanguage; }
  void SetLanguage(TLanguage Value);
  bool MarkToday() const { return FMarkToday; }
  void SetMarkToday(bool Value);
  bool ShowHolidayHint() const { return FShowHDayHint; }
  void SetShowHolidayHint(bool Value);
  bool ShowMonthShort() const { return FMonthShort; }
  void SetShowMonthShort(bool Value);
  bool ShowMovableHolidays() const { return FShowMovHdays; }
  void SetShowMovableHolidays(bool Value);
  TColor GetDayColors(TDayOfWeek Day) const { return FDayColors[static_cast<size_t>(Day)]; }
  void SetDayColors(TDayOfWeek Day, TColor Value);
  // The day number shown in the first day cell of the first week row.
  int32_t MonOfs() const { return FMonOfs; }

  int32_t NumHolidays() const { return static_cast<int32_t>(FHDayList.size()); }
  bool CheckHoliday(int32_t Year, int32_t Month, int32_t Day, std::string& Caption) const;
  void ClearHolidayList();
  void AddHoliday(int32_t day, int32_t mon, int32_t year, const std::string& Caption);
  void AddRepeatHoliday(int32_t day, int32_t mon, const std::string& Caption);
  // Entry HDIndex (1..NumHolidays); false outside.
  bool RetrieveHoliday(int32_t HDIndex, int32_t& Day, int32_t& Month, int32_t& Year, bool& IsRepeatHDay,
                       std::string& Description) const;

  void NextMonth();
  void PrevMonth();
  void NextYear();
  void PrevYear();
  void LastDayOfMonth();

  TNotifyEvent OnChange;

 protected:
  void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Resize() override;
  virtual void Changed();

  // Shows the date; false when a handler (the grid's cell event) freed the calendar.
  bool UpdateCal();
  void MonthStep(int32_t Step);
  void DrawBtnFrame(TCanvas* Canvas, const TRect& Rect);

 private:
  struct THoliday {
    int32_t Day, Month, Year;
  };
  void SetColorField(TColor& Field, TColor Value);
  // These answer false when a handler freed the calendar.
  bool ShowAndTell();
  bool SetDateParts(int32_t y, int32_t m, int32_t d);
  bool SetDayOf(int32_t Value);
  int32_t MonthLength() const;
  void CellText(TCanvas* C, const TRect& R, const std::string& Text);

  bool FAutoSwitch = true;
  TColor FColorActMon = clBlack;
  TColor FColorInactMon = clSilver;
  TColor FColorWknBg = clSilver;
  TColor FColorWknFg = clBlack;
  TColor FColorDayIdBg = clSilver;
  TColor FColorDayIdFg = clBlack;
  TColor FColorSelBg = TColor(0xD0A040);
  TColor FColorSelFg = clWhite;
  TColor FColorHdayBg = TColor(0x9BD8F1);
  TColor FColorHdayFg = TColor(0x0000C0);
  TColor FColorToday = clRed;
  bool FShowHDayHint = true;
  bool FIndicateHolid = true;
  bool FShowMovHdays = true;
  std::vector<THoliday> FHDayList;
  std::vector<std::string> FHDayCaptions;
  TDateTime FDate = 0;
  TDayColors FDayColors{TColor(0xF8F8F8), TColor(0xF8F8F8), TColor(0xF8F8F8), TColor(0xF8F8F8),
                        TColor(0xF8F8F8), TColor(0xBBDDEE), TColor(0xCCEEFF)};
  TLanguage FLanguage = TLanguage::lgEnglish;
  bool FMarkToday = true;
  int32_t FMonOfs = 1;
  bool FMonthShort = true;
  bool FUpdating = false;
  TDayOfWeek F1stDayWeek = TDayOfWeek::dwMon;
};

}  // namespace qyr
QYR_PUBLIC_END
