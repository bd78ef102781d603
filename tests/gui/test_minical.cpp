/*
 * Tests the TMiniCal calendar control and the free date helpers CalcEasterSunday and
 * WeekOfTheYear. The helpers are checked against integer tables from the test data directory and a
 * few spot dates. The CalTest fixture pins the clock to noon on 15 May 2024, puts a 300 x 180
 * calendar on a form and counts its OnChange calls. The tests then drive the calendar through
 * setters, clicks and repaints, and read back dates, holidays, hints and pixel colours.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/QYR_qyrcolors.h"
#include "gui/QYR_MiniCal.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "tests/gui/calsel_support.h"

using namespace qyr;
using calsel::FormFixture;

namespace {

// Reads one row of integers per line and skips lines that yield none. Reading a line stops at its
// first token that is not an integer. A missing file gives an empty vector, which the callers'
// row-count assertions catch.
std::vector<std::vector<int>> ReadTable(const char* Name) {
  std::ifstream f(std::string(QYR_TEST_DATA_DIR) + "/gui/" + Name);
  std::vector<std::vector<int>> rows;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::vector<int> r;
    int v;
    while (s >> v) r.push_back(v);
    if (!r.empty()) rows.push_back(r);
  }
  return rows;
}

// The calendar has a single border of 2 pixels: client coordinates start inside it.
constexpr int kBorder = 2;

struct CalTest : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    // The fixed clock makes 15 May 2024 "today" for the today mark and the "#" cell. Its 0.5 is
    // noon, and the "#" click tests expect that time to be kept.
    SetClockOverride([] { return EncodeDate(2024, 5, 15) + 0.5; });
    cal = Add<TMiniCal>(10, 10, 300, 180);
    // Counts every OnChange call; tests reset changes to 0 before the steps they count.
    cal->OnChange = [this](TObject*) { ++changes; };
  }
  void TearDown() override {
    SetClockOverride(nullptr);
    FormFixture::TearDown();
  }
  // Repaints first so that the pixel read reflects the calendar's current state.
  TColor At(int x, int y) {
    cal->Repaint();
    return calsel::Pixel(cal, x, y);
  }
  // Clicks the middle of the cell; for example, a cell spanning x 38 to 74 is clicked at x 56.
  void ClickCell(int col, int row) {
    TRect r = cal->CellRect(col, row);
    calsel::Click(cal, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, Qt::LeftButton, kBorder);
  }
  // True when the cell shows Text centred in Fg on Bg, as drawn here on a bitmap alone.
  bool CellShows(int col, int row, const std::string& Text, TColor Fg, TColor Bg) {
    // Compares every pixel of the cell with a reference bitmap of the same size, filled with Bg
    // and with Text drawn centred in the calendar's font. One differing pixel anywhere, such as a
    // mark or frame, returns false.
    cal->Repaint();
    TRect r = cal->CellRect(col, row);
    TBitmap bmp(r.Width(), r.Height());
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(Bg);
    c->FillRect(Rect(0, 0, r.Width(), r.Height()));
    c->SetFont(cal->Font());
    c->Font()->SetColor(Fg);
    // A clear brush keeps TextOut from painting a text background over the fill.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->TextOut((r.Width() - c->TextWidth(Text)) / 2, (r.Height() - c->TextHeight(Text)) / 2, Text);
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x)
        if (c->Pixels(x, y) != calsel::Pixel(cal, r.Left + x, r.Top + y)) return false;
    return true;
  }
  TMiniCal* cal = nullptr;
  int changes = 0;
};

}  // namespace

TEST(Easter, MatchesTheWesternRuleFrom1583To9999) {
  auto rows = ReadTable("easter.txt");
  // One row per year from 1583 to 9999, 8417 rows, each holding year, month and day in that order.
  ASSERT_EQ(rows.size(), 9999u - 1583u + 1u);
  for (const auto& r : rows) {
    int32_t d = 0, m = 0;
    // CalcEasterSunday fills the day before the month, the reverse of the table's column order.
    CalcEasterSunday(r[0], d, m);
    ASSERT_EQ(m, r[1]) << r[0];
    ASSERT_EQ(d, r[2]) << r[0];
  }
  struct Case {
    int y, m, d;
  } cases[] = {{2024, 3, 31}, {2025, 4, 20}, {1981, 4, 19}, {1954, 4, 18}, {1818, 3, 22}, {2038, 4, 25}};
  for (const auto& c : cases) {
    int32_t d = 0, m = 0;
    CalcEasterSunday(c.y, d, m);
    // The cases include the earliest possible date, 22 March 1818, and the latest, 25 April 2038.
    // Packing month and day gives one value per year, e.g. 331 for 2024.
    EXPECT_EQ(m * 100 + d, c.m * 100 + c.d) << c.y;
  }
}

TEST(IsoWeek, MatchesTheReferenceAroundEveryNewYear) {
  auto rows = ReadTable("isoweeks.txt");
  // Each row holds year, month, day and the expected week number.
  ASSERT_GT(rows.size(), 1500u);
  for (const auto& r : rows)
    ASSERT_EQ(WeekOfTheYear(EncodeDate(r[0], r[1], r[2])), r[3]) << r[0] << "-" << r[1] << "-" << r[2];
  EXPECT_EQ(WeekOfTheYear(EncodeDate(2024, 5, 15)), 20);
}

TEST_F(CalTest, HolidaysFixedMovableAndTheProgramsOwn) {
  // NumHolidays counts list entries; the movable feasts below are found by CheckHoliday on top of
  // these.
  EXPECT_EQ(cal->NumHolidays(), 8);
  struct Case {
    int m, d;
    const char* caption;
  } feasts2024[] = {{3, 31, "Easter Day"},  {4, 1, "Easter Monday"},   {5, 9, "Ascension Day"},   {5, 19, "Pentecost"},
                    {5, 20, "Whit Monday"}, {5, 30, "Corpus Christi"}, {12, 25, "Christmas Day"}, {5, 1, "Labor Day"}};
  std::string caption;
  for (const auto& f : feasts2024) {
    EXPECT_TRUE(cal->CheckHoliday(2024, f.m, f.d, caption)) << f.caption;
    EXPECT_EQ(caption, f.caption);
  }
  // A miss also empties the caption.
  EXPECT_FALSE(cal->CheckHoliday(2024, 5, 10, caption));
  EXPECT_EQ(caption, "");
  // Turning movable feasts off hides Easter Monday, while the fixed Labor Day still matches.
  cal->SetShowMovableHolidays(false);
  EXPECT_FALSE(cal->CheckHoliday(2024, 4, 1, caption));
  EXPECT_TRUE(cal->CheckHoliday(2024, 5, 1, caption));
  cal->SetShowMovableHolidays(true);

  // Arguments go day, month, year. The dated entry matches only 2025, while the repeat entry
  // matches any year, such as 1999.
  cal->AddHoliday(24, 12, 2025, "Eve");
  cal->AddRepeatHoliday(31, 10, "Reformation");
  EXPECT_TRUE(cal->CheckHoliday(2025, 12, 24, caption));
  EXPECT_FALSE(cal->CheckHoliday(2026, 12, 24, caption));
  EXPECT_TRUE(cal->CheckHoliday(1999, 10, 31, caption));
  int32_t d, m, y;
  bool every;
  std::string text;
  ASSERT_TRUE(cal->RetrieveHoliday(9, d, m, y, every, text));
  // Packs the three parts into one value: 240000 + 12000 + 2025.
  EXPECT_EQ(d * 10000 + m * 1000 + y, 24 * 10000 + 12 * 1000 + 2025);
  EXPECT_FALSE(every);
  EXPECT_EQ(text, "Eve");
  ASSERT_TRUE(cal->RetrieveHoliday(10, d, m, y, every, text));
  EXPECT_TRUE(every);
  EXPECT_EQ(y, TMiniCal::EveryYear);
  // List indices start at 1, so the two added entries are 9 and 10, and 0 and 11 fail.
  EXPECT_FALSE(cal->RetrieveHoliday(0, d, m, y, every, text));
  EXPECT_FALSE(cal->RetrieveHoliday(11, d, m, y, every, text));

  // A new language puts back the fixed feasts only.
  cal->SetLanguage(TLanguage::lgGerman);
  // The list is rebuilt at 8 entries, so the added Reformation entry no longer matches.
  EXPECT_EQ(cal->NumHolidays(), 8);
  EXPECT_FALSE(cal->CheckHoliday(1999, 10, 31, caption));
  EXPECT_TRUE(cal->CheckHoliday(2024, 12, 25, caption));
  EXPECT_EQ(caption, "Weihnachten");
  EXPECT_TRUE(cal->CheckHoliday(2024, 5, 20, caption));
  EXPECT_EQ(caption, "Pfingstmontag");
  // lgUnknown gives English captions.
  cal->SetLanguage(TLanguage::lgUnknown);
  EXPECT_TRUE(cal->CheckHoliday(2024, 12, 26, caption));
  EXPECT_EQ(caption, "Boxing Day");
  cal->ClearHolidayList();
  EXPECT_EQ(cal->NumHolidays(), 0);
  EXPECT_FALSE(cal->CheckHoliday(2024, 12, 25, caption));
}

TEST_F(CalTest, DateStepsAndRefusedParts) {
  cal->SetDate(EncodeDate(2024, 1, 31));
  changes = 0;
  cal->NextMonth();
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 2, 29));
  cal->NextYear();
  EXPECT_EQ(cal->Date(), EncodeDate(2025, 2, 28));
  // One change from NextMonth and two from NextYear.
  EXPECT_EQ(changes, 3);  // the day cut to 28, then the year
  cal->SetDate(EncodeDate(2024, 3, 31) + 0.25);
  cal->NextMonth();
  // The quarter-day time is gone after the step, since the date equals midnight of 30 April.
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 4, 30));
  // Each step clamps the day: 30 April becomes 30 March, then 29 February; it never returns to 31.
  cal->PrevMonth();
  cal->PrevMonth();
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 2, 29));
  cal->SetDate(EncodeDate(2024, 12, 10));
  cal->NextMonth();
  EXPECT_EQ(cal->Date(), EncodeDate(2025, 1, 10));
  cal->LastDayOfMonth();
  EXPECT_EQ(cal->Day(), 31);

  cal->SetDate(EncodeDate(2024, 2, 29));
  changes = 0;
  const int monOfs = cal->MonOfs();
  // Zero parts, and 29 February in a common year, throw EConvertError. They leave the date, MonOfs
  // and the change count untouched.
  EXPECT_THROW(cal->SetYear(0), EConvertError);
  EXPECT_THROW(cal->SetMonth(0), EConvertError);
  EXPECT_THROW(cal->SetDay(0), EConvertError);
  EXPECT_THROW(cal->SetYear(2025), EConvertError);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(cal->MonOfs(), monOfs);
  EXPECT_EQ(changes, 0);
  // Values outside the ranges keep the old part.
  cal->SetMonth(13);
  cal->SetDay(30);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 2, 29));
  // 2028 is a leap year, so 29 February survives the year change.
  cal->SetYear(2028);
  EXPECT_EQ(cal->Date(), EncodeDate(2028, 2, 29));
}

TEST_F(CalTest, LayoutPutsDayOneInItsWeekdayColumnAndWeekRowsKeepTheirNumber) {
  cal->SetIndicateHolidays(false);
  cal->SetMarkToday(false);
  const TDayOfWeek days[] = {TDayOfWeek::dwMon, TDayOfWeek::dwTue, TDayOfWeek::dwWed, TDayOfWeek::dwThu,
                             TDayOfWeek::dwFri, TDayOfWeek::dwSat, TDayOfWeek::dwSun};
  // January 2024 begins on a Monday, September 2024 on a Sunday, December 2020 on a Tuesday.
  struct Case {
    int y, m, isoDay1;
  } months[] = {{2024, 1, 1}, {2024, 9, 7}, {2020, 12, 2}, {2027, 1, 5}};
  for (const auto& mc : months) {
    for (TDayOfWeek f : days) {
      cal->SetFirstDayOfWeek(f);
      cal->SetDate(EncodeDate(mc.y, mc.m, 15));
      // col is the 1-based column of day 1 counted from the chosen first weekday.
      const int col = (mc.isoDay1 - 1 - static_cast<int>(f) + 7) % 7 + 1;
      // Worked case: May 2024 begins on a Wednesday and, with Monday first, has MonOfs -1, giving
      // (1 + 1) % 7 + 1 = 3.
      EXPECT_EQ((1 - cal->MonOfs()) % 7 + 1, col) << mc.y << "-" << mc.m << " first " << static_cast<int>(f);
      // A zero quotient keeps day 1 in the first week row, so MonOfs lies between -5 and 1.
      EXPECT_EQ((1 - cal->MonOfs()) / 7, 0);
      // Column 1 of row 2 holds day MonOfs; the week number is that of the row's Thursday.
      for (int row = 2; row < 8; ++row) {
        const int thuCol = (3 - static_cast<int>(f) + 7) % 7 + 1;
        // Day MonOfs is in column 1 of row 2, so each row adds 7 days and the Thursday's column
        // adds its offset. The assertion confirms the sum lands on a Thursday, numbered 5 by
        // DayOfWeek.
        const TDateTime thursday = EncodeDate(mc.y, mc.m, 1) + (7 * (row - 2) + thuCol - 1 + cal->MonOfs() - 1);
        ASSERT_EQ(DayOfWeek(thursday), 5);
        EXPECT_TRUE(CellShows(0, row, std::to_string(WeekOfTheYear(thursday)), clBlack, clSilver))
            << mc.y << "-" << mc.m << " row " << row << " first " << static_cast<int>(f);
      }
    }
  }
  cal->SetFirstDayOfWeek(TDayOfWeek::dwMon);
  cal->SetDate(EncodeDate(2024, 9, 15));
  EXPECT_TRUE(CellShows(7, 2, "1", clBlack, TColor(0xCCEEFF)));    // Sunday the 1st
  // Days of the neighbouring months are drawn in silver text, and the month's own days in black.
  EXPECT_TRUE(CellShows(1, 2, "26", clSilver, TColor(0xF8F8F8)));  // 26 August
  EXPECT_TRUE(CellShows(2, 7, "1", clSilver, TColor(0xF8F8F8)));   // 1 October
  EXPECT_TRUE(CellShows(1, 1, "Mon", clBlack, clSilver));
  cal->SetLanguage(TLanguage::lgGerman);
  cal->SetShowMonthShort(false);
  TRect title = cal->CellRect(5, 0);
  // Columns are DefaultColWidth wide with a 1-pixel line between them, so two columns back from
  // cell 5 is cell 3.
  title.Left -= 2 * cal->DefaultColWidth() + 2;
  EXPECT_EQ(title.Left, cal->CellRect(3, 0).Left);
}

TEST_F(CalTest, SelectedHolidayAndTodayColours) {
  cal->SetDate(EncodeDate(2024, 5, 9));  // Ascension Day, selected
  auto corner = [&](int col, int row) {
    TRect r = cal->CellRect(col, row);
    return At(r.Left + 1, r.Top + 1);
  };
  // May 2024 begins on a Wednesday: MonOfs = -1, day D in column (D + 1) mod 7 + 1.
  ASSERT_EQ(cal->MonOfs(), -1);
  // With MonOfs -1, day D lies D + 1 cells after column 1 of row 2. For D = 9: column 10 % 7 + 1 =
  // 4, row 10 / 7 + 2 = 3.
  auto cellOf = [](int D) { return std::pair<int, int>{(D + 1) % 7 + 1, (D + 1) / 7 + 2}; };
  auto [c9, r9] = cellOf(9);
  // A selected holiday mixes the selection colour with the holiday colour; the unselected holiday
  // on the 1st shows the holiday colour alone.
  EXPECT_EQ(corner(c9, r9), MeanColor(TColor(0xD0A040), TColor(0x9BD8F1)));
  auto [c1, r1] = cellOf(1);
  EXPECT_EQ(corner(c1, r1), TColor(0x9BD8F1));
  cal->SetDay(10);
  auto [c10, r10] = cellOf(10);
  EXPECT_EQ(corner(c10, r10), TColor(0xD0A040));
  EXPECT_EQ(corner(c9, r9), TColor(0x9BD8F1));
  auto [c11, r11] = cellOf(11);
  EXPECT_EQ(corner(c11, r11), TColor(0xBBDDEE));  // a Saturday
  // Today (15 May): the ellipse touches L + 2 and T + 2 and stays inside R - 2, B - 2.
  auto [ct, rt] = cellOf(15);
  TRect r = cal->CellRect(ct, rt);
  cal->Repaint();
  auto redIn = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (calsel::Pixel(cal, x, y) == clRed) return true;
    return false;
  };
  // redIn scans an inclusive rectangle. These four lines show the ellipse reaching 2 pixels in
  // from the left, top, right and bottom edges.
  EXPECT_TRUE(redIn(r.Left + 2, r.Top, r.Left + 2, r.Bottom - 1));
  EXPECT_TRUE(redIn(r.Left, r.Top + 2, r.Right - 1, r.Top + 2));
  EXPECT_TRUE(redIn(r.Right - 3, r.Top, r.Right - 3, r.Bottom - 1));
  EXPECT_TRUE(redIn(r.Left, r.Bottom - 3, r.Right - 1, r.Bottom - 3));
  // The outermost two pixel columns on each side and the top two rows hold no red.
  EXPECT_FALSE(redIn(r.Left, r.Top, r.Left + 1, r.Bottom - 1));
  EXPECT_FALSE(redIn(r.Right - 2, r.Top, r.Right - 1, r.Bottom - 1));
  EXPECT_FALSE(redIn(r.Left, r.Top, r.Right - 1, r.Top + 1));
  cal->SetMarkToday(false);
  cal->Repaint();
  EXPECT_FALSE(redIn(r.Left, r.Top, r.Right - 1, r.Bottom - 1));
  // The hint shows the selected day's holiday.
  cal->SetDay(20);
  // The hint follows the selected day's holiday caption, and a day without one gives an empty
  // hint.
  EXPECT_EQ(cal->Hint(), "Whit Monday");
  cal->SetDay(21);
  EXPECT_EQ(cal->Hint(), "");
}

TEST_F(CalTest, ClicksOnTheNavigationRowAndOnGreyDays) {
  cal->SetDate(EncodeDate(2024, 5, 9));
  struct Case {
    int col, y, m, d;
  } nav[] = {{1, 2023, 5, 9}, {2, 2023, 4, 9}, {6, 2023, 5, 9}, {7, 2024, 5, 9}, {4, 2024, 5, 9}};
  // Clicks apply in turn from 9 May 2024: column 1 goes back a year, 2 back a month, 6 forward a
  // month and 7 forward a year. The title in column 4 leaves the date.
  for (const auto& n : nav) {
    ClickCell(n.col, 0);
    EXPECT_EQ(cal->Date(), EncodeDate(n.y, n.m, n.d)) << n.col;
  }
  ClickCell(0, 1);  // "#": today and now
  // The result keeps the clock's noon, so "#" sets the time as well as the day.
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 5, 15) + 0.5);
  ClickCell(0, 0);  // the upper half of "#"
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 5, 15) + 0.5);
  // May 2024: row 6 column 7 holds 2 June, row 2 column 1 29 April.
  cal->SetAutoSwitch(false);
  changes = 0;
  // With AutoSwitch off, a grey day of the next month is ignored: no date change and no
  // notification.
  ClickCell(7, 6);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 5, 15) + 0.5);
  EXPECT_EQ(changes, 0);
  // Row 3, column 1 is Monday 6 May; choosing a day of the shown month fires once.
  ClickCell(1, 3);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 5, 6));  // the time of day is dropped
  EXPECT_EQ(changes, 1);
  cal->SetAutoSwitch(true);
  // With AutoSwitch on, the same grey cell switches to June.
  ClickCell(7, 6);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 6, 2));
  // June 2024 begins on a Saturday: column 1 of row 2 is 27 May.
  ClickCell(1, 2);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 5, 27));
  cal->SetDate(EncodeDate(2024, 1, 10));
  ClickCell(1, 2);  // 1 January 2024 is a Monday: column 1 is day 1 itself
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 1, 1));
  cal->SetFirstDayOfWeek(TDayOfWeek::dwTue);
  // With Tuesday first, column 1 of row 2 is the Tuesday before 1 January 2024.
  ClickCell(1, 2);  // 26 December 2023
  EXPECT_EQ(cal->Date(), EncodeDate(2023, 12, 26));
}

TEST_F(CalTest, ResizeSharesTheClientAreaAmongTheCells) {
  // 300 x 180 with a 2-pixel border: 296 x 176 of client area.
  EXPECT_EQ(cal->DefaultColWidth(), (296 - 7) / 8);
  EXPECT_EQ(cal->DefaultRowHeight(), (176 - 7) / 8);
  // Column 0 takes what is left: 302 - 7 * 38 = 36. For rows, 182 - 7 * 23 = 21.
  EXPECT_EQ(cal->ColWidths(0), 300 + 2 - 7 * (36 + 2));
  EXPECT_EQ(cal->RowHeights(0), 180 + 2 - 7 * (21 + 2));
  // The last cell ends on the last client pixel, 295 and 175.
  EXPECT_EQ(cal->CellRect(7, 7).Right, 296 - 1);
  EXPECT_EQ(cal->CellRect(7, 7).Bottom, 176 - 1);
  // The navigation buttons: a white top-left bevel and the dark line below.
  TRect r = cal->CellRect(1, 0);
  EXPECT_EQ(At(r.Left, r.Top + 3), TColor(0xFFFFFF));
  EXPECT_EQ(At(r.Left + 3, r.Bottom), TColor(0x686868));
  EXPECT_EQ(At(r.Left + 1, r.Top + 4), TColor(0xE6E2E2));
}

// A handler that sets the date shown (or a day colour it has) hears nothing more.
TEST_F(CalTest, SettersGivenTheHeldValueTellNobody) {
  cal->SetDate(EncodeDate(2024, 5, 15));
  const std::function<void()> writes[] = {
      [&] { cal->SetDate(cal->Date()); },
      [&] { cal->SetDay(cal->Day()); },
      [&] { cal->SetYear(cal->Year()); },
      [&] { cal->SetDayColors(TDayOfWeek::dwSun, cal->GetDayColors(TDayOfWeek::dwSun)); },
  };
  for (const auto& write : writes) {
    int depth = 0, deepest = 0;
    // Each write runs inside OnChange, re-entering up to depth 4. Because writing the held value
    // notifies nobody, deepest stays 1; a setter that notified would drive it to 5.
    cal->OnChange = [&](TObject*) {
      deepest = std::max(deepest, ++depth);
      if (depth < 5) write();
      --depth;
    };
    // NextMonth supplies the single change that starts each chain.
    cal->NextMonth();  // one change
    EXPECT_EQ(deepest, 1);
  }
}
