/*
 * Keeps one selected date and draws it as an 8 by 8 grid: row 0 holds the navigation buttons and
 * the month caption, row 1 the weekday names, rows 2 to 7 six weeks, and column 0 the ISO week
 * numbers. FMonOfs, set by UpdateCal, links cells and dates: the cell at column c and row r shows
 * day 7*(r-2)+c-1+FMonOfs, and DrawCell and MouseDown both use that formula. Every date change
 * ends in ShowAndTell or UpdateCal. Grid and OnChange handlers may free the calendar, so each
 * caller checks a TAlive guard before it touches members again.
 */
#include "gui/QYR_MiniCal.h"

#include <cmath>

#include "base/QYR_qyrcolors.h"
#include "internal/QYR_liveguards.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Captions by language: English, German, French, Spanish (lgUnknown uses English).
using TCaptions = std::array<const char*, 4>;

// A feast on the same day and month every year; Caption is indexed by LangIndex.
struct TFixedFeast {
  int32_t Day, Month;
  TCaptions Caption;
};

const std::array<TFixedFeast, 8> kFixedFeasts = {{
    {25, 12, {"Christmas Day", "Weihnachten", "Noël", "Navidad"}},
    {26, 12, {"Boxing Day", "Stephanitag", "Jour de boxe", "Día de San Esteban"}},
    {1, 1, {"New Year's Day", "Neujahrstag", "Nouvel An Jour", "Día de Año Nuevo"}},
    {6, 1, {"Epiphany", "Hl. Drei Könige", "Épiphanie", "Epifanía"}},
    {15, 8, {"Assumption of Mary", "Maria Himmelfahrt", "Assomption", "Asunción"}},
    {1, 11, {"All Saints", "Allerheiligen", "La Toussaint", "Día de Todos los Santos"}},
    {8, 12, {"Immaculate Conception", "Maria Empfängnis", "Immaculée Conception", "Inmaculada Concepción"}},
    {1, 5, {"Labor Day", "Tag der Arbeit", "Fête du Travail", "Día del Trabajo"}},
}};

// A feast a fixed number of days after Easter Sunday; Caption is indexed by LangIndex.
struct TMovableFeast {
  int32_t DaysAfterEaster;
  TCaptions Caption;
};

const std::array<TMovableFeast, 6> kMovableFeasts = {{
    {0, {"Easter Day", "Ostersonntag", "Le jour de Pâques", "Domingo de Resurrección"}},
    {1, {"Easter Monday", "Ostermontag", "Lundi de Pâques", "Lunes de Pascua"}},
    {39, {"Ascension Day", "Christi Himmelfahrt", "Ascension du Christ", "Ascensión de Cristo"}},
    {49, {"Pentecost", "Pfingstsonntag", "Dimanche de Pentecôte", "Domingo de Pentecostés"}},
    {50, {"Whit Monday", "Pfingstmontag", "Lundi de Pentecôte", "Lunes de Pentecostés"}},
    {60, {"Corpus Christi", "Fronleichnam", "Corpus Christi", "Corpus Cristi"}},
}};

// The column of a caption table: English and every language not named here, lgUnknown included,
// get 0.
size_t LangIndex(TLanguage L) {
  switch (L) {
    case TLanguage::lgGerman: return 1;
    case TLanguage::lgFrench: return 2;
    case TLanguage::lgSpanish: return 3;
    default: return 0;
  }
}

// The language of the name tables: lgUnknown shows the English names.
TLanguage NameLanguage(TLanguage L) { return L == TLanguage::lgUnknown ? TLanguage::lgEnglish : L; }

}  // namespace

// E counts days from 1 March, so 32 is 1 April. For 2000: K=20, A=5, Q=15, M=24, S=-13, D=29, R=1,
// G=49, Z=5, E=49+7-44%7=54, which gives April 23.
void CalcEasterSunday(int32_t Year, int32_t& Day, int32_t& Month) {
  const int32_t K = Year / 100, A = Year % 19, Q = (3 * K + 3) / 4;
  const int32_t M = 15 + Q - (8 * K + 13) / 25, S = 2 - Q;
  const int32_t D = (19 * A + M) % 30, R = (D + A / 11) / 29, G = 21 + D - R;
  const int32_t Z = 7 - (Year + Year / 4 + S) % 7;
  const int32_t E = G + 7 - (G - Z) % 7;
  Month = 3;
  Day = E;
  if (E >= 32) {
    Month = 4;
    Day = E - 31;
  }
}

// Eight columns (week number plus seven days) and eight rows (buttons, weekday names, six weeks).
// FDate is set before SetLanguage because SetLanguage calls UpdateCal, which lays out that date.
TMiniCal::TMiniCal(TComponent* AOwner) : TCustomDrawGrid(AOwner) {
  SetColCount(8);
  SetRowCount(8);
  SetFixedCols(1);
  SetFixedRows(2);
  SetGridLineWidth(1);
  SetScrollBars(TScrollStyle::ssNone);
  SetBorderStyle(TBorderStyle::bsSingle);
  SetCtl3D(true);
  SetDefaultDrawing(false);
  SetDoubleBuffered(true);
  SetOptions(TGridOptions{TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine, TGridOption::goVertLine,
                          TGridOption::goHorzLine, TGridOption::goDrawFocusSelected});
  FDate = Now();
  SetLanguage(TLanguage::lgEnglish);
  SetBounds(Left(), Top(), 300, 180);
  Resize();
  UpdateCal();
}

// ---------------------------------------------------------------- dates

int32_t TMiniCal::Year() const {
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  return y;
}

int32_t TMiniCal::Month() const {
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  return m;
}

int32_t TMiniCal::Day() const {
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  return d;
}

int32_t TMiniCal::MonthLength() const { return DaysInAMonth(Year(), Month()); }

// The result of RaiseEvent is dropped; callers check their own TAlive guard afterwards.
void TMiniCal::Changed() { (void)RaiseEvent(this, OnChange, this); }

// The calendar shows the new date, then tells of it.  Both may free the calendar (the
// grid's cell event, OnChange): false then, and the caller returns at once.
bool TMiniCal::ShowAndTell() {
  const TAlive alive(this);
  if (!UpdateCal()) return false;
  Changed();
  return !alive.Gone();
}

// The date setters tell nobody when the date stays: a handler that sets the date shown
// does not hear itself without end.
void TMiniCal::SetDate(TDateTime Value) {
  if (Value == FDate) return;
  FDate = Value;
  (void)ShowAndTell();
}

// A date equal to the current one is true with no events. An invalid one raises from EncodeDate
// while FDate is still untouched.
bool TMiniCal::SetDateParts(int32_t y, int32_t m, int32_t d) {
  const TDateTime date = EncodeDate(y, m, d);  // raises before anything changed
  if (date == FDate) return true;
  FDate = date;
  return ShowAndTell();
}

void TMiniCal::SetYear(int32_t Value) {
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  // A negative Value keeps the current year.
  if (Value >= 0) y = Value;
  (void)SetDateParts(y, m, d);
}

void TMiniCal::SetMonth(int32_t Value) {
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  // Values above 12 or below 0 keep the month.
  if (Value >= 0 && Value <= 12) m = Value;
  (void)SetDateParts(y, m, d);
}

void TMiniCal::SetDay(int32_t Value) { (void)SetDayOf(Value); }

bool TMiniCal::SetDayOf(int32_t Value) {
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  // A day beyond the month's length, or a negative one, keeps the current day.
  if (Value >= 0 && Value <= DaysInAMonth(y, m)) d = Value;
  return SetDateParts(y, m, d);
}

// The wrap handles one month either way, the steps NextMonth and PrevMonth pass. The day is
// clamped to the target month: 31 March 2023 stepped back gives 28 February.
void TMiniCal::MonthStep(int32_t Step) {
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  m += Step;
  if (m < 1) {
    m = 12;
    --y;
  } else if (m > 12) {
    m = 1;
    ++y;
  }
  d = std::min(d, DaysInAMonth(y, m));
  SetDate(EncodeDate(y, m, d));
}

void TMiniCal::NextMonth() { MonthStep(1); }
void TMiniCal::PrevMonth() { MonthStep(-1); }

void TMiniCal::NextYear() {
  // 29 February is first moved to 28 so that SetYear does not raise for a common year; this raises
  // OnChange twice. A false result means the calendar was freed, so nothing more is done.
  if (Month() == 2 && Day() == 29 && !SetDayOf(28)) return;
  SetYear(Year() + 1);
}

void TMiniCal::PrevYear() {
  if (Month() == 2 && Day() == 29 && !SetDayOf(28)) return;
  SetYear(Year() - 1);
}

void TMiniCal::LastDayOfMonth() { SetDay(MonthLength()); }

// ---------------------------------------------------------------- settings

void TMiniCal::SetColorField(TColor& Field, TColor Value) {
  Field = Value;
  Invalidate();
}

// Changing the first weekday moves every day to another cell, so the layout is rebuilt and
// OnChange raised.
void TMiniCal::SetFirstDayOfWeek(TDayOfWeek Value) {
  if (Value == F1stDayWeek) return;
  F1stDayWeek = Value;
  (void)ShowAndTell();
}

void TMiniCal::SetDayColors(TDayOfWeek Day, TColor Value) {
  if (FDayColors[static_cast<size_t>(Day)] == Value) return;
  FDayColors[static_cast<size_t>(Day)] = Value;
  (void)ShowAndTell();
}

// FHDayList and FHDayCaptions are parallel: entry i of one belongs to entry i of the other. Fixed
// captions are copied in the language of this call; movable ones are looked up at query time.
void TMiniCal::SetLanguage(TLanguage Value) {
  FLanguage = Value;
  FHDayCaptions.clear();
  FHDayList.clear();
  const size_t l = LangIndex(Value);
  for (const auto& f : kFixedFeasts) {
    FHDayList.push_back({f.Day, f.Month, EveryYear});
    FHDayCaptions.emplace_back(f.Caption[l]);
  }
  UpdateCal();
}

void TMiniCal::SetIndicateHolidays(bool Value) {
  FIndicateHolid = Value;
  UpdateCal();
}

void TMiniCal::SetShowMovableHolidays(bool Value) {
  FShowMovHdays = Value;
  UpdateCal();
}

void TMiniCal::SetShowHolidayHint(bool Value) {
  FShowHDayHint = Value;
  // Turning the hint off leaves ShowHint as it was; only the text is cleared.
  SetHint("");
  if (Value) SetShowHint(true);
  UpdateCal();
}

void TMiniCal::SetMarkToday(bool Value) {
  FMarkToday = Value;
  Invalidate();
}

void TMiniCal::SetShowMonthShort(bool Value) {
  FMonthShort = Value;
  Invalidate();
}

// ---------------------------------------------------------------- holidays

bool TMiniCal::CheckHoliday(int32_t Year, int32_t Month, int32_t Day, std::string& Caption) const {
  Caption.clear();
  // The list is searched in order, so of two entries for one day the earlier caption wins.
  for (size_t i = 0; i < FHDayList.size(); ++i) {
    const THoliday& h = FHDayList[i];
    if (h.Day == Day && h.Month == Month && (h.Year == EveryYear || h.Year == Year)) {
      Caption = FHDayCaptions[i];
      return true;
    }
  }
  // The movable feasts fall between Easter Sunday (22 March at the earliest) and Corpus Christi
  // (60 days after an Easter of 25 April at the latest, 24 June), so other months skip the Easter
  // calculation.
  if (!FShowMovHdays || Month < 3 || Month > 6) return false;
  int32_t ed = 0, em = 0;
  CalcEasterSunday(Year, ed, em);
  // Both dates become day counts from 1 March. For 2000 Easter is 54; Ascension is 54+39=93, and 1
  // June is 1+92=93.
  const int32_t easter = em == 3 ? ed : ed + 31;
  static constexpr int32_t kMonthStart[] = {0, 31, 61, 92};  // March .. June from 1 March on
  const int32_t asked = Day + kMonthStart[Month - 3];
  for (const auto& f : kMovableFeasts)
    if (asked == easter + f.DaysAfterEaster) {
      Caption = f.Caption[LangIndex(FLanguage)];
      return true;
    }
  return false;
}

// Nothing is repainted here; the next UpdateCal or paint shows the change.
void TMiniCal::ClearHolidayList() {
  FHDayCaptions.clear();
  FHDayList.clear();
}

void TMiniCal::AddHoliday(int32_t day, int32_t mon, int32_t year, const std::string& Caption) {
  FHDayList.push_back({day, mon, year});
  FHDayCaptions.push_back(Caption);
  UpdateCal();
}

void TMiniCal::AddRepeatHoliday(int32_t day, int32_t mon, const std::string& Caption) {
  AddHoliday(day, mon, EveryYear, Caption);
}

bool TMiniCal::RetrieveHoliday(int32_t HDIndex, int32_t& Day, int32_t& Month, int32_t& Year, bool& IsRepeatHDay,
                               std::string& Description) const {
  // HDIndex is one-based.
  if (HDIndex < 1 || HDIndex > NumHolidays()) return false;
  const THoliday& h = FHDayList[static_cast<size_t>(HDIndex - 1)];
  Day = h.Day;
  Month = h.Month;
  Year = h.Year;
  IsRepeatHDay = h.Year == EveryYear;
  Description = FHDayCaptions[static_cast<size_t>(HDIndex - 1)];
  return true;
}

// ---------------------------------------------------------------- layout

bool TMiniCal::UpdateCal() {
  const TAlive alive(this);
  const detail::TOwnedRollback<bool> updating(this, FUpdating, true);
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  // The layout is computed only for positive years.
  if (y > 0) {
    // DayOfWeek counts Sunday as 1; the layout counts Monday as 1.
    const int32_t wd = (DayOfWeek(EncodeDate(y, m, 1)) + 5) % 7 + 1;
    const int32_t a = (wd - static_cast<int32_t>(F1stDayWeek) + 7) % 7;
    // Day 1 sits in column 2-FMonOfs of row 2; a=0 gives -5, which puts day 1 in column 7 rather
    // than in the week-number column. A month that begins on Sunday with Monday first shows -5 in
    // the first cell, the 26th of a 31-day previous month.
    FMonOfs = a == 0 ? -5 : 2 - a;
    // The inverse of the cell formula: day 1 with FMonOfs 1 gives k=0, column 1, row 2.
    const int32_t k = d - FMonOfs;
    MoveCurrent(k % 7 + 1, k / 7 + 2, true, false);  // the grid's cell event may free the calendar
    if (alive.Gone()) return false;
    if (FShowHDayHint) {
      std::string caption;
      if (FIndicateHolid && CheckHoliday(y, m, d, caption))
        SetHint(caption);
      else
        SetHint("");
    }
  }
  Invalidate();
  return true;
}

// The eight columns share the client width less seven grid lines. Column 0 and row 0 take what is
// left of the control's outer size, with e allowing for the border, so the grid fills the control.
// With client width 296 and width 300: (296-7)/8=36, and column 0 is 302-7*38=36.
void TMiniCal::Resize() {
  const TAlive alive(this);
  TCustomDrawGrid::Resize();  // OnResize may free the calendar
  if (alive.Gone()) return;
  const int32_t w = ClientWidth(), h = ClientHeight(), g = GridLineWidth();
  if (w <= 0 || h <= 0) return;
  SetDefaultColWidth(std::max(1, (w - 7 * g) / 8));
  SetDefaultRowHeight(std::max(1, (h - 7 * g) / 8));
  const int32_t e = Ctl3D() ? 2 : 5;
  SetRowHeights(0, std::max(1, Height() + e - 7 * (DefaultRowHeight() + g + 1)));
  SetColWidths(0, std::max(1, Width() + e - 7 * (DefaultColWidth() + g + 1)));
}

// ---------------------------------------------------------------- drawing

void TMiniCal::DrawBtnFrame(TCanvas* C, const TRect& R) {
  const int32_t L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  C->Pen()->SetColor(clWhite);
  C->MoveTo(L, B - 1);
  C->LineTo(L, T);
  C->LineTo(Rt, T);
  C->Pen()->SetColor(TColor(0x686868));
  C->MoveTo(L, B);
  C->LineTo(Rt, B);
  C->LineTo(Rt, T);
  C->Pen()->SetColor(TColor(0x9CA0A5));
  C->MoveTo(L + 1, B - 1);
  C->LineTo(Rt - 1, B - 1);
  C->LineTo(Rt - 1, T);
  C->Pen()->SetColor(TColor(0xE6E2E2));
  C->MoveTo(L + 1, B - 2);
  C->LineTo(L + 1, T + 1);
  C->LineTo(Rt - 1, T + 1);
}

void TMiniCal::CellText(TCanvas* C, const TRect& R, const std::string& Text) {
  const int32_t tw = C->TextWidth(Text), th = C->TextHeight(Text);
  // A clear brush lets the filled cell colour show behind the text; solid is put back for the next
  // fill.
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  C->TextOut(R.Left + (R.Width() - tw) / 2, R.Top + (R.Height() - th) / 2, Text);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void TMiniCal::DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState) {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Pen()->SetMode(TPenMode::pmCopy);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  int y, m, d;
  DecodeDate(FDate, y, m, d);
  const TLanguage names = NameLanguage(FLanguage);
  const bool button = ARow == 0 || (ACol == 0 && ARow == 1);
  if (button) {
    TRect r = ARect;
    std::string text;
    if (ACol == 0) {
      // Cell (0,0) is left undrawn because the "#" button at (0,1) is stretched up to the top to
      // cover it.
      if (ARow == 0) return;  // drawn with the "#" cell below it
      r.Top = 0;
      text = "#";
    } else {
      static const char* kNav[] = {"", "<<", "<", "", "", "", ">", ">>"};
      text = kNav[ACol];
      // The month caption is drawn in column 5 over a rectangle widened two columns to the left,
      // so it spans columns 3 to 5 on top of their empty buttons.
      if (ACol == 5) {
        r.Left -= 2 * DefaultColWidth() + 2;
        text = std::string(FMonthShort ? MonthShort(names, m) : MonthLong(names, m)) + " " + std::to_string(y);
      }
    }
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    if (Ctl3D()) DrawBtnFrame(c, r);
    CellText(c, r, text);
    return;
  }
  const int32_t firstDay = static_cast<int32_t>(F1stDayWeek);
  if (ARow == 1) {
    c->Brush()->SetColor(FColorDayIdBg);
    c->FillRect(ARect);
    c->Font()->SetColor(FColorDayIdFg);
    CellText(c, ARect, std::string(WeekDayShort(names, (firstDay + ACol - 1) % 7 + 1)));
    return;
  }
  const TDateTime first = EncodeDate(y, m, 1);
  if (ACol == 0) {
    // Each row is labelled with the ISO week of its Thursday, so that a row keeps its
    // number whatever weekday the rows begin with.
    const int32_t thursdayCol = (3 - firstDay + 7) % 7 + 1;
    const int32_t dayNo = 7 * (ARow - 2) + thursdayCol - 1 + FMonOfs;
    c->Brush()->SetColor(FColorWknBg);
    c->FillRect(ARect);
    c->Font()->SetColor(FColorWknFg);
    // The date may lie outside the month; adding days to the first of the month still gives the
    // right week.
    CellText(c, ARect, std::to_string(WeekOfTheYear(first + (dayNo - 1))));
    return;
  }
  const int32_t D = 7 * (ARow - 2) + ACol - 1 + FMonOfs;
  const int32_t len = DaysInAMonth(y, m);
  // The background follows the weekday of the column, indexed as TDayOfWeek.
  TColor bg = FDayColors[static_cast<size_t>((ACol + firstDay - 1) % 7)];
  TColor fg = FColorInactMon;
  std::string text;
  if (D < 1) {
    // Days before the first count back from the end of the previous month; January takes
    // December's 31.
    text = std::to_string(D + (m == 1 ? 31 : DaysInAMonth(y, m - 1)));
  } else if (D > len) {
    text = std::to_string(D - len);
  } else {
    text = std::to_string(D);
    fg = FColorActMon;
    std::string caption;
    const bool holiday = FIndicateHolid && CheckHoliday(y, m, D, caption);
    if (holiday) {
      bg = FColorHdayBg;
      fg = FColorHdayFg;
    }
    if (D == d) {
      fg = FColorSelFg;
      // A selected holiday blends both backgrounds so that both marks stay visible.
      bg = holiday ? MeanColor(FColorSelBg, FColorHdayBg) : FColorSelBg;
    }
  }
  c->Brush()->SetColor(bg);
  c->FillRect(ARect);
  c->Font()->SetColor(fg);
  CellText(c, ARect, text);
  // Today is ringed only among the current month's days, not in the grey days of the neighbouring
  // months.
  if (FMarkToday && D >= 1 && D <= len) {
    int ty, tm, td;
    DecodeDate(Now(), ty, tm, td);
    if (ty == y && tm == m && td == D) {
      c->Pen()->SetColor(FColorToday);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      c->Ellipse(ARect.Left + 2, ARect.Top + 2, ARect.Right - 2, ARect.Bottom - 2);
      c->Brush()->SetStyle(TBrushStyle::bsSolid);
    }
  }
}

// ---------------------------------------------------------------- mouse

void TMiniCal::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomDrawGrid::MouseDown(Button, Shift, X, Y);  // the grid's and the program's handlers may free it
  if (alive.Gone()) return;
  if (Button != TMouseButton::mbLeft) return;
  const TGridCoord cell = MouseCoord(X, Y);
  const int32_t col = cell.X, row = cell.Y;
  if (col < 0 || row < 0) return;
  if (col >= 1 && row >= 2) {
    int y, m, d;
    DecodeDate(FDate, y, m, d);
    // The same cell formula as DrawCell, so a click maps to the day drawn there.
    int32_t D = 7 * (row - 2) + col - 1 + FMonOfs;
    // With AutoSwitch a grey day moves the selection into the previous or next month. Without it
    // such a day fails the range check below and only UpdateCal runs.
    if (FAutoSwitch) {
      if (D <= 0) {
        if (--m < 1) {
          m = 12;
          --y;
        }
        D += DaysInAMonth(y, m);
      } else if (D > DaysInAMonth(y, m)) {
        D -= DaysInAMonth(y, m);
        if (++m > 12) {
          m = 1;
          ++y;
        }
      }
    }
    if (D >= 1 && D <= DaysInAMonth(y, m)) {
      // The date is set with no equality check, so clicking the selected day still raises
      // OnChange. OnChange runs before the layout is rebuilt, unlike ShowAndTell.
      FDate = EncodeDate(y, m, D);
      Changed();
      if (alive.Gone()) return;
    }
    (void)UpdateCal();
    return;
  }
  // Cells (0,0) and (0,1) both select today; the caption columns 3 to 5 do nothing.
  if (row == 0 || (col == 0 && row == 1)) {
    switch (col) {
      case 0: SetDate(Now()); break;
      case 1: PrevYear(); break;
      case 2: PrevMonth(); break;
      case 6: NextMonth(); break;
      case 7: NextYear(); break;
      default: break;
    }
  }
}

void TMiniCal::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Nothing of the calendar's own; the grid only ends the press it began.
  TCustomDrawGrid::MouseUp(Button, Shift, X, Y);
}

}  // namespace qyr
