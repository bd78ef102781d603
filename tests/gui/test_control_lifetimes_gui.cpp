// Every control kind of the GUI package freed from each of its own handlers, as the
// program or Qt raises the event (see tests/support/free_from_handler.h): the routine that
// raised it stops there.  These cases show a fault only in the sanitizer build.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/QYR_Colsel.h"
#include "gui/QYR_FolderTree.h"
#include "gui/QYR_Meter.h"
#include "gui/QYR_MiniCal.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumIO_2.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_ProgBar.h"
#include "gui/QYR_RasterLab.h"
#include "gui/QYR_RotLab.h"
#include "gui/QYR_Thumbnails.h"
#include "gui/QYR_gradfl.h"
#include "gui/QYR_marksel.h"
#include "gui/QYR_onoffbut.h"
#include "gui/QYR_replist.h"
#include "gui/QYR_repsbut.h"
#include "gui/QYR_sevenseg.h"
#include "platform/SysUtils.h"
#include "tests/support/free_from_handler.h"
#include "tests/support/test_files.h"

using namespace qyr;
using namespace qyr::test;

namespace {

// ---------------------------------------------------------------- the meter

TControl* MakeMeter(TWinControl* p) {
  // The value 0.5 starts between the low threshold 0.2 and the high threshold 0.8, so each range
  // case below starts from a known position relative to both thresholds.
  auto* m = As<TMeter>(Place<TMeter>(p, 297, 209));
  m->SetThresholdLow(0.2);
  m->SetThresholdHigh(0.8);
  m->SetValue(0.5);
  return m;
}

// Cases in cases.Now are armed by setting one handler to call the freeing function f, then driven
// by a call or by input sent to the widget; AddCommonCases adds the cases shared by all graphic
// controls.
void AddMeterCases(TCases& cases) {
  auto& v = cases.Now;
  // The pointer to a TNotifyEvent member lets one helper arm OnOverFlow, OnNormalRange or
  // OnUnderFlow; the driver receives the control already cast to TMeter.
  auto range = [&v](const std::string& name, TNotifyEvent TMeter::*event, std::function<void(TMeter*)> drive) {
    v.push_back({"meter", name, MakeMeter,
                 [event](TControl* c, const TFreeIt& f) { As<TMeter>(c)->*event = [f](TObject*) { f(); }; },
                 [drive](TControl* c, QWidget*) { drive(As<TMeter>(c)); }});
  };
  // 2 lies above the high threshold of 0.8 set in MakeMeter.
  range("OnOverFlow by SetValue", &TMeter::OnOverFlow, [](TMeter* m) { m->SetValue(2); });
  // 0.6 lies between 0.2 and 0.8, inside the band the case name calls the normal range.
  range("OnNormalRange by SetValue", &TMeter::OnNormalRange, [](TMeter* m) { m->SetValue(0.6); });
  // 0.1 lies below the low threshold of 0.2.
  range("OnUnderFlow by SetValue", &TMeter::OnUnderFlow, [](TMeter* m) { m->SetValue(0.1); });
  // The second needle's layout is made visible before SetValue2 moves that needle to 0.9, above
  // the 0.8 threshold.
  range("OnOverFlow by SetValue2", &TMeter::OnOverFlow, [](TMeter* m) {
    m->NeedleLayoutSec()->SetVisible(true);
    m->SetValue2(0.9);
  });
  // The value stays at 0.5, and lowering the high threshold from 0.8 to 0.4 puts that value above
  // it.
  range("OnOverFlow by SetThresholdHigh", &TMeter::OnOverFlow, [](TMeter* m) { m->SetThresholdHigh(0.4); });
  // The value stays at 0.5, and raising the low threshold from 0.2 to 0.7 puts that value below
  // it.
  range("OnUnderFlow by SetThresholdLow", &TMeter::OnUnderFlow, [](TMeter* m) { m->SetThresholdLow(0.7); });
  // OnMouseMoveInMeter takes more arguments than a TNotifyEvent, so this case is written out
  // instead of going through the range helper.
  v.push_back({"meter", "OnMouseMoveInMeter by a move", MakeMeter,
               [](TControl* c, const TFreeIt& f) {
                 // The handler ignores the shift state and the double it is given; any call frees
                 // the meter.
                 As<TMeter>(c)->OnMouseMoveInMeter = [f](TObject*, bool, TShiftState, double) { f(); };
               },
               [](TControl* c, QWidget* w) { Move(w, QPoint(As<TMeter>(c)->OriginX(), 40)); }});
  // TKindOf::Graphic selects the common cases that suit a control without its own window.
  AddCommonCases(cases, "meter", MakeMeter, TKindOf::Graphic);
}

// ---------------------------------------------------------------- the report list

TControl* MakeReportList(TWinControl* p) {
  // The grid gets 3 columns and 6 rows, filled below.
  auto* v = As<TReportListView>(Place<TReportListView>(p, 420, 260));
  v->SetNrOfColumns(3);
  v->SetNrOfRows(6);
  // Each cell holds its column letter and 7 minus its row, e.g. column 1 row 1 holds "a6" and
  // column 3 row 6 holds "c1", so the column's values fall from top to bottom.
  for (int32_t r = 1; r <= 6; ++r)
    for (int32_t c = 1; c <= 3; ++c)
      v->SetElem(c, r, std::string(1, static_cast<char>('a' + c - 1)) + std::to_string(7 - r));
  // Column 2 shows check boxes; the check-box cases below click inside that column.
  v->SetColCheckMode(2, TCheckMode::cmBox);
  return v;
}

// Widget coordinates of a point of data cell (c, r) (row 0: the column header), dx pixels
// from its left edge (the middle when negative).
QPoint ListCell(TControl* c, int32_t col, int32_t row, int32_t dx = -1) {
  // ListCell takes one-based data columns, while CellRect takes a zero-based column index.
  auto* v = As<TReportListView>(c);
  // Adding CountHeadRows() - 1 skips the header rows; with one header row, ListCell(c, 1, 3) asks
  // for CellRect(0, 3), and row 0 asks for index 0, the header itself.
  const TRect r = v->CellRect(col - 1, row + v->CountHeadRows() - 1);
  // The cell's x is its middle or Left + dx, and its y is always the vertical middle; ClientPoint
  // maps the cell coordinates to the point Press receives.
  return ClientPoint(c, dx < 0 ? (r.Left + r.Right) / 2 : r.Left + dx, (r.Top + r.Bottom) / 2);
}

// Each case here uses the kind name "report list", so AddCommonCases below files its shared cases
// under the same name.
void AddReportListCases(TCases& cases) {
  auto& v = cases.Now;
  const std::string k = "report list";
  // notify builds the arming step for any TNotifyEvent member of TReportListView, so the cases
  // below differ only in the member they name.
  auto notify = [](TNotifyEvent TReportListView::*event) {
    return [event](TControl* c, const TFreeIt& f) { As<TReportListView>(c)->*event = [f](TObject*) { f(); }; };
  };
  // Row 3 of column 1 is clicked.
  v.push_back({k, "OnSelectedChange by a click on a row", MakeReportList, notify(&TReportListView::OnSelectedChange),
               [](TControl* c, QWidget* w) { Press(w, ListCell(c, 1, 3)); }});
  v.push_back({k, "OnChange by a click on a row", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget* w) { Press(w, ListCell(c, 1, 3)); }});
  // ListCell(c, 2, 2, 8) presses 8 pixels in from the left edge of row 2 in column 2, the
  // check-box column.
  v.push_back({k, "OnBeforeCheckedChange by a click on a check box", MakeReportList,
               [](TControl* c, const TFreeIt& f) {
                 // This event's handler takes a bool& and two indices; the handler frees the list
                 // without touching them.
                 As<TReportListView>(c)->OnBeforeCheckedChange = [f](TObject*, bool&, int32_t, int32_t) { f(); };
               },
               [](TControl* c, QWidget* w) { Press(w, ListCell(c, 2, 2, 8)); }});
  v.push_back({k, "OnCheckedChange by a click on a check box", MakeReportList,
               [](TControl* c, const TFreeIt& f) {
                 As<TReportListView>(c)->OnCheckedChange = [f](TObject*, bool&, int32_t, int32_t) { f(); };
               },
               [](TControl* c, QWidget* w) { Press(w, ListCell(c, 2, 2, 8)); }});
  v.push_back({k, "OnChange by a click on a check box", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget* w) { Press(w, ListCell(c, 2, 2, 8)); }});
  // Row 0 is the column header, so this press lands on the header of column 1.
  v.push_back({k, "OnBeforeSortExchange by a click on a column header", MakeReportList,
               [](TControl* c, const TFreeIt& f) {
                 As<TReportListView>(c)->OnBeforeSortExchange = [f](TObject*, const std::string&, std::string&) {
                   f();
                 };
               },
               [](TControl* c, QWidget* w) { Press(w, ListCell(c, 1, 0)); }});
  // The same header press as above, with OnPercentDone armed instead.
  v.push_back(
      {k, "OnPercentDone by a click on a column header", MakeReportList,
       [](TControl* c, const TFreeIt& f) { As<TReportListView>(c)->OnPercentDone = [f](TObject*, int32_t) { f(); }; },
       [](TControl* c, QWidget* w) { Press(w, ListCell(c, 1, 0)); }});
  v.push_back({k, "OnSelectedChange by an arrow key", MakeReportList, notify(&TReportListView::OnSelectedChange),
               [](TControl* c, QWidget* w) {
                 // The list must have the focus first, or the key reaches another widget.
                 As<TWinControl>(c)->SetFocus();
                 Key(w, Qt::Key_Down);
               }});
  // SetElem writes cell (1, 1) with no input event; the handler is raised from inside the call.
  v.push_back({k, "OnChange by SetElem", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget*) { As<TReportListView>(c)->SetElem(1, 1, "new"); }});
  v.push_back({k, "OnChange by InsertRow", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget*) { As<TReportListView>(c)->InsertRow(2); }});
  v.push_back({k, "OnChange by RemoveRow", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget*) { As<TReportListView>(c)->RemoveRow(2); }});
  v.push_back({k, "OnChange by Clear", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget*) { As<TReportListView>(c)->Clear(); }});
  v.push_back({k, "OnChange by SetColName", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget*) { As<TReportListView>(c)->SetColName(1, "name"); }});
  v.push_back({k, "OnChange by SelectAllColumns", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget*) { As<TReportListView>(c)->SelectAllColumns(); }});
  // Growing the rows from 6 to 9 is the change this case expects to raise OnChangeSetup.
  v.push_back({k, "OnChangeSetup by SetNrOfRows", MakeReportList, notify(&TReportListView::OnChangeSetup),
               [](TControl* c, QWidget*) { As<TReportListView>(c)->SetNrOfRows(9); }});
  // SetNrOfRows(0) removes all six rows.
  v.push_back({k, "OnChange by SetNrOfRows", MakeReportList, notify(&TReportListView::OnChange),
               [](TControl* c, QWidget*) { As<TReportListView>(c)->SetNrOfRows(0); }});
  v.push_back({k, "OnBeforeFilter by FilterAndSort", MakeReportList,
               [](TControl* c, const TFreeIt& f) {
                 As<TReportListView>(c)->OnBeforeFilter = [f](TObject*, int32_t, bool&, TLogicOp&) { f(); };
               },
               [](TControl* c, QWidget*) {
                 // The filter case passes "a" as the first argument; the sort case below passes an
                 // empty string with the other arguments unchanged.
                 As<TReportListView>(c)->FilterAndSort("a", {}, true, TFilterMode::fmSimple, 1, true);
               }});
  v.push_back({k, "OnBeforeSortExchange by FilterAndSort", MakeReportList,
               [](TControl* c, const TFreeIt& f) {
                 As<TReportListView>(c)->OnBeforeSortExchange = [f](TObject*, const std::string&, std::string&) {
                   f();
                 };
               },
               [](TControl* c, QWidget*) {
                 As<TReportListView>(c)->FilterAndSort("", {}, true, TFilterMode::fmSimple, 1, true);
               }});
  v.push_back({k, "OnBeforeHTMLExport by ExportHTMLTable", MakeReportList,
               [](TControl* c, const TFreeIt& f) {
                 As<TReportListView>(c)->OnBeforeHTMLExport = [f](TObject*, std::string&, int32_t, int32_t) { f(); };
               },
               [](TControl* c, QWidget*) {
                 // The file goes in the test's temporary folder.
                 const std::string file = qyrtest::TempPath("freed_list.html");
                 // The export covers columns 1 to 3 and rows 1 to 6, the whole grid made by
                 // MakeReportList.
                 As<TReportListView>(c)->ExportHTMLTable(file, 1, 1, 3, 6, {}, 1, 0, 0, true, "", "", "");
                 EXPECT_FALSE(std::filesystem::exists(file));  // the export stopped with the list
               }});
  // The list gets the common cases for a grid.
  AddCommonCases(cases, k, MakeReportList, TKindOf::Grid);
}

// ---------------------------------------------------------------- the calendar

TControl* MakeCalendar(TWinControl* p) {
  // The calendar shows 15 May 2024 before each case.
  auto* m = As<TMiniCal>(Place<TMiniCal>(p, 300, 180));
  m->SetDate(EncodeDate(2024, 5, 15));
  return m;
}

QPoint CalendarCell(TControl* c, int32_t col, int32_t row) {
  // CellRect takes the column and row as given; the point pressed is the middle of that cell.
  const TRect r = As<TMiniCal>(c)->CellRect(col, row);
  return ClientPoint(c, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void AddCalendarCases(TCases& cases) {
  auto& v = cases.Now;
  const std::string k = "calendar";
  auto onChange = [](TControl* c, const TFreeIt& f) { As<TMiniCal>(c)->OnChange = [f](TObject*) { f(); }; };
  // Cell (3, 4) is clicked as a day.
  v.push_back({k, "OnChange by a click on a day", MakeCalendar, onChange,
               [](TControl* c, QWidget* w) { Press(w, CalendarCell(c, 3, 4)); }});
  // Cell (6, 0) is clicked; the case name says it leads to the next month.
  v.push_back({k, "OnChange by a click on the next month", MakeCalendar, onChange,
               [](TControl* c, QWidget* w) { Press(w, CalendarCell(c, 6, 0)); }});
  // leapDay reuses MakeCalendar and then moves to 29 February 2024, so NextYear must land in 2025,
  // a year without that day.
  const TMake leapDay = [](TWinControl* p) {
    auto* m = As<TMiniCal>(MakeCalendar(p));
    m->SetDate(EncodeDate(2024, 2, 29));
    return m;
  };
  v.push_back({k, "OnChange by NextYear from 29 February", leapDay, onChange,
               [](TControl* c, QWidget*) { As<TMiniCal>(c)->NextYear(); }});
  // Changing the first day of the week to Sunday is the change this case drives.
  v.push_back({k, "OnChange by SetFirstDayOfWeek", MakeCalendar, onChange,
               [](TControl* c, QWidget*) { As<TMiniCal>(c)->SetFirstDayOfWeek(TDayOfWeek::dwSun); }});
  AddCommonCases(cases, k, MakeCalendar, TKindOf::Grid);
}

// ---------------------------------------------------------------- the colour selector

void AddColourSelectorCases(TCases& cases) {
  auto& v = cases.Now;
  const std::string k = "colour selector";
  // The selector needs no setup beyond its place and size of 200 by 24.
  const TMake make = [](TWinControl* p) { return Place<TColSel>(p, 200, 24); };
  // OnColorNameChange passes the name by std::string&; the handler frees the selector without
  // reading it.
  auto arm = [](TControl* c, const TFreeIt& f) {
    As<TColSel>(c)->OnColorNameChange = [f](TObject*, std::string&) { f(); };
  };
  v.push_back({k, "OnColorNameChange by SetSelColor", make, arm,
               [](TControl* c, QWidget*) { As<TColSel>(c)->SetSelColor(clRed); }});
  // Entry 3 of the colour array is set to a fixed colour value.
  v.push_back({k, "OnColorNameChange by SetArrayColor", make, arm,
               [](TControl* c, QWidget*) { As<TColSel>(c)->SetArrayColor(3, TColor(0x123456)); }});
  v.push_back({k, "OnColorNameChange by LoadStandardPalette", make, arm,
               [](TControl* c, QWidget*) { As<TColSel>(c)->LoadStandardPalette(); }});
  // The selector gets the common cases for a windowed control.
  AddCommonCases(cases, k, make, TKindOf::Windowed);
}

// ---------------------------------------------------------------- the numeric fields

TControl* MakeNumField(TWinControl* p) {
  // The gauge and spin button are shown so the gauge and button cases have something to hit.
  auto* n = As<TNumIO2>(Place<TNumIO2>(p, 200, 40));
  n->SetGaugeVisible(true);
  n->SetButVisible(true);
  // The range 0 to 100 with integer input admits the digit 5 typed below.
  n->SetRangeLow(0);
  n->SetRangeHigh(100);
  n->SetInputFormat(TInFormat::itInt);
  return n;
}

// A point of the field's gauge strip at the given fraction of its width.
QPoint GaugePoint(TControl* c, double f) {
  auto* n = As<TNumIO2>(c);
  // The fraction is scaled to the gauge width and truncated, e.g. a margin of 10 and a width of
  // 100 put 0.2 at x = 30; y = Height() - 4 lies 4 pixels above the field's bottom edge.
  const int32_t x = n->GaugeLeftMargin() + static_cast<int32_t>(f * n->GaugeWidth());
  return ClientPoint(c, x, n->Height() - 4);
}

void AddNumFieldCases(TCases& cases) {
  auto& v = cases.Now;
  const std::string k = "numeric field";
  // OnChange is armed the same way for every OnChange case of this field.
  auto onChange = [](TControl* c, const TFreeIt& f) { As<TNumIO2>(c)->OnChange = [f](TObject*) { f(); }; };
  v.push_back({k, "OnChange by typing", MakeNumField, onChange, [](TControl* c, QWidget* w) {
                 // The field takes the focus first so that Key reaches it.
                 As<TNumIO2>(c)->SetFocus();
                 Key(w, Qt::Key_5);
               }});
  v.push_back({k, "OnChange by the spin button", MakeNumField, onChange, [](TControl* c, QWidget* w) {
                 auto* n = As<TNumIO2>(c);
                 // The text box and the gaps before and after it are skipped, and half the
                 // button's width is added, giving the middle of the spin button; y = 4 lies near
                 // the top of the field.
                 const int32_t x = n->LeftSpace() + n->TextBoxWidth() + n->ButSpace() + n->ButWidth() / 2;
                 Press(w, ClientPoint(c, x, 4));
               }});
  v.push_back({k, "OnGaugeChange by a drag on the gauge", MakeNumField,
               [](TControl* c, const TFreeIt& f) {
                 As<TNumIO2>(c)->OnGaugeChange = [f](TObject*, TShiftState, double) { f(); };
               },
               [](TControl* c, QWidget* w) { Drag(w, GaugePoint(c, 0.2), GaugePoint(c, 0.6)); }});
  v.push_back(
      {k, "OnChange by the release after a drag on the gauge", MakeNumField, onChange, [](TControl* c, QWidget* w) {
         // The release is sent at the drag's end point, a separate step after the drag itself.
         const QPoint to = GaugePoint(c, 0.6);
         Drag(w, GaugePoint(c, 0.2), to);
         Release(w, to);
       }});
  v.push_back({k, "OnEnter by a click", MakeNumField,
               [](TControl* c, const TFreeIt& f) { As<TNumIO2>(c)->OnEnter = [f](TObject*) { f(); }; },
               [](TControl* c, QWidget* w) {
                 // Moving the focus away first means the click below gives the field the focus
                 // again.
                 FocusElsewhere(c);
                 Click(w, ClientPoint(c, 60, 10));
               }});
  // OnResize belongs to TControl, so no cast is needed to arm it; the height changes from 40 to
  // 60.
  v.push_back({k, "OnResize by SetHeight", MakeNumField,
               [](TControl* c, const TFreeIt& f) { c->OnResize = [f](TObject*) { f(); }; },
               [](TControl* c, QWidget*) { As<TNumIO2>(c)->SetHeight(60); }});
  AddCommonCases(cases, k, MakeNumField, TKindOf::Windowed);

  // The numeric edit field TNumIO is a separate kind with its own common cases.
  const TMake edit = [](TWinControl* p) { return Place<TNumIO>(p, 120, 24); };
  v.push_back({"numeric edit field", "OnChange by typing", edit,
               [](TControl* c, const TFreeIt& f) { As<TNumIO>(c)->OnChange = [f](TObject*) { f(); }; },
               [](TControl* c, QWidget*) {
                 As<TWinControl>(c)->SetFocus();
                 // The keys go to QApplication::focusWidget(), whichever widget took the focus
                 // after SetFocus, rather than to the widget w passed in.
                 QTest::keyClicks(QApplication::focusWidget(), "0");  // 0 passes whatever the range
               }});
  AddCommonCases(cases, "numeric edit field", edit, TKindOf::Windowed);
}

// ---------------------------------------------------------------- labels and bars

void AddLabelAndBarCases(TCases& cases) {
  auto& v = cases.Now;
  // The numeric label shows 1.5; it has no case of its own in cases.Now, only the common ones.
  const TMake numLab = [](TWinControl* p) {
    auto* l = As<TNumLab>(Place<TNumLab>(p, 160, 28));
    l->SetLabValue(1.5);
    return l;
  };
  AddCommonCases(cases, "numeric label", numLab, TKindOf::Graphic);

  // SetAutoInc(true) is set in the maker for both bar cases; FireTimer(1) then fires the bar's
  // timer with id 1 directly, with no wait.
  const TMake bar = [](TWinControl* p) {
    auto* b = As<TProgBar>(Place<TProgBar>(p, 300, 28));
    b->SetAutoInc(true);
    return b;
  };
  v.push_back({"progress bar", "OnAutoInc by its timer", bar,
               [](TControl* c, const TFreeIt& f) { As<TProgBar>(c)->SetOnAutoInc([f](TObject*) { f(); }); },
               [](TControl* c, QWidget*) { c->FireTimer(1); }});
  AddCommonCases(cases, "progress bar", bar, TKindOf::Graphic);

  // The raster label scrolls "AB" left in a loop with a scroll increment of 400, more than the
  // label's width of 300.
  const TMake raster = [](TWinControl* p) {
    auto* l = As<TRasterLab>(Place<TRasterLab>(p, 300, 40));
    l->SetLabText("AB");
    l->SetScrollLoop(true);
    l->SetScrollIncrement(400);
    l->SetScrollMode(TRDScrollMode::rdsmLeft);
    return l;
  };
  v.push_back({"raster label", "OnScrollLoopRestart by its timer", raster,
               [](TControl* c, const TFreeIt& f) { As<TRasterLab>(c)->OnScrollLoopRestart = [f](TObject*) { f(); }; },
               [](TControl* c, QWidget*) { c->FireTimer(1); }});
  v.push_back({"raster label", "OnScrollTimer by its timer", raster,
               [](TControl* c, const TFreeIt& f) { As<TRasterLab>(c)->SetOnScrollTimer([f](TObject*) { f(); }); },
               [](TControl* c, QWidget*) { c->FireTimer(1); }});
  v.push_back({"raster label", "OnResize by larger dots", raster,
               [](TControl* c, const TFreeIt& f) {
                 // AutoCenter and AutoHeight are set while arming, before the handler is set, so
                 // only the driver's SetDotSize(4) is left to resize the label.
                 As<TRasterLab>(c)->SetAutoCenter(true);
                 As<TRasterLab>(c)->SetAutoHeight(true);
                 c->OnResize = [f](TObject*) { f(); };
               },
               [](TControl* c, QWidget*) { As<TRasterLab>(c)->SetDotSize(4); }});
  AddCommonCases(cases, "raster label", raster, TKindOf::Graphic);

  // These three controls get only the common cases, each with the size given here.
  AddCommonCases(
      cases, "seven-segment display", [](TWinControl* p) { return Place<TSevenSeg>(p, 216, 76); }, TKindOf::Graphic);
  AddCommonCases(
      cases, "gradient fill", [](TWinControl* p) { return Place<TGradFill>(p, 121, 121); }, TKindOf::Graphic);
  AddCommonCases(
      cases, "rotated label", [](TWinControl* p) { return Place<TRotLab>(p, 200, 200); }, TKindOf::Graphic);
}

// ---------------------------------------------------------------- pictures and buttons

void AddPictureAndButtonCases(TCases& cases) {
  auto& v = cases.Now;
  const std::string th = "thumbnails";
  // The thumbnails control needs no setup beyond its place and size.
  const TMake thumbs = [](TWinControl* p) { return Place<TThumbnails>(p, 300, 300); };
  // The first slide lies at (10, 12) and is 134 pixels square.
  const QPoint slide(60, 60);
  // The slide point is captured by value, so the drivers still hold it after this function
  // returns.
  v.push_back({th, "OnFocusChange by a move", thumbs,
               [](TControl* c, const TFreeIt& f) { As<TThumbnails>(c)->OnFocusChange = [f](TObject*) { f(); }; },
               [slide](TControl*, QWidget* w) { Move(w, slide); }});
  v.push_back({th, "OnImageClick by a click", thumbs,
               [](TControl* c, const TFreeIt& f) {
                 As<TThumbnails>(c)->OnImageClick = [f](TObject*, int32_t, int32_t, int32_t) { f(); };
               },
               [slide](TControl*, QWidget* w) { Click(w, slide); }});
  v.push_back({th, "OnImageDblClick by a double click", thumbs,
               [](TControl* c, const TFreeIt& f) {
                 As<TThumbnails>(c)->OnImageDblClick = [f](TObject*, int32_t, int32_t, int32_t) { f(); };
               },
               [slide](TControl*, QWidget* w) { DoubleClick(w, slide); }});
  AddCommonCases(cases, th, thumbs, TKindOf::Graphic);

  const TMake onOff = [](TWinControl* p) {
    // The plain mouse action is set before the click case presses the button's middle at (50, 25).
    auto* b = As<TOnOffBut>(Place<TOnOffBut>(p, 100, 50));
    b->SetMouseAction(TOOButMouseAction::oomaPlain);
    return b;
  };
  v.push_back({"on/off button", "OnClick by a click", onOff,
               [](TControl* c, const TFreeIt& f) { c->OnClick = [f](TObject*) { f(); }; },
               [](TControl*, QWidget* w) { Click(w, QPoint(50, 25)); }});
  AddCommonCases(cases, "on/off button", onOff, TKindOf::Graphic);

  // Clicks at (30, 30) fall near the top-left corner of the 244 by 184 selector.
  const TMake marks = [](TWinControl* p) { return Place<TMarkSel>(p, 244, 184); };
  v.push_back({"mark selector", "OnMarkClick by a click", marks,
               [](TControl* c, const TFreeIt& f) {
                 As<TMarkSel>(c)->OnMarkClick = [f](TObject*, int32_t, int32_t, int32_t) { f(); };
               },
               [](TControl*, QWidget* w) { Click(w, QPoint(30, 30)); }});
  v.push_back({"mark selector", "OnMarkDblClick by a double click", marks,
               [](TControl* c, const TFreeIt& f) {
                 As<TMarkSel>(c)->OnMarkDblClick = [f](TObject*, int32_t, int32_t, int32_t) { f(); };
               },
               [](TControl*, QWidget* w) { DoubleClick(w, QPoint(30, 30)); }});
  AddCommonCases(cases, "mark selector", marks, TKindOf::Graphic);

  const TMake repeat = [](TWinControl* p) { return Place<TRepSpeedButton>(p, 60, 30); };
  v.push_back({"repeat button", "OnRepeatClick by its timer", repeat,
               [](TControl* c, const TFreeIt& f) { As<TRepSpeedButton>(c)->SetOnRepeatClick([f](TObject*) { f(); }); },
               [](TControl* c, QWidget* w) {
                 // The button is held down first, and the repeat timer is then fired by its
                 // TimerID.
                 Press(w, QPoint(30, 15));
                 c->FireTimer(TRepSpeedButton::TimerID);
               }});
  // (30, 15) is the middle of the 60 by 30 button.
  v.push_back({"repeat button", "OnClick by a click", repeat,
               [](TControl* c, const TFreeIt& f) { c->OnClick = [f](TObject*) { f(); }; },
               [](TControl*, QWidget* w) { Click(w, QPoint(30, 15)); }});
  v.push_back({"repeat button", "OnMouseLeave while held", repeat,
               [](TControl* c, const TFreeIt& f) { c->OnMouseLeave = [f](TObject*) { f(); }; },
               [](TControl*, QWidget* w) {
                 // The button is held, then the pointer moves to x = 200, past its 60-pixel width,
                 // with the left button still down.
                 Press(w, QPoint(30, 15));
                 Move(w, QPoint(200, 15), Qt::LeftButton);
               }});
  // TKindOf::SpeedButton selects the common cases for this kind of button.
  AddCommonCases(cases, "repeat button", repeat, TKindOf::SpeedButton);
}

// ---------------------------------------------------------------- the folder tree

void AddFolderTreeCases(TCases& cases) {
  auto& v = cases.Now;
  const std::string k = "folder tree";
  const TMake tree = [](TWinControl* p) { return Place<TFolderTree>(p, 300, 300); };
  // The temporary folder's path is computed once here and captured by value in each case.
  const std::string dir = std::filesystem::temp_directory_path().string();
  auto dirChanged = [](TControl* c, const TFreeIt& f) { As<TFolderTree>(c)->OnDirChanged = [f](TObject*) { f(); }; };
  v.push_back({k, "OnDirChanged by SelectPath", tree, dirChanged,
               [dir](TControl* c, QWidget*) { As<TFolderTree>(c)->SelectPath(dir); }});
  v.push_back({k, "OnClick by SelectPath", tree,
               [](TControl* c, const TFreeIt& f) { c->OnClick = [f](TObject*) { f(); }; },
               [dir](TControl* c, QWidget*) { As<TFolderTree>(c)->SelectPath(dir); }});
  // Reset must be what raises OnDirChanged here, so the path is selected first.
  v.push_back({k, "OnDirChanged by Reset", tree, dirChanged, [dir](TControl* c, QWidget*) {
                 auto* t = As<TFolderTree>(c);
                 // The armed handler is kept aside and cleared while SelectPath runs, so that call
                 // cannot free the tree before Reset; it is then put back.
                 const TNotifyEvent free = t->OnDirChanged;
                 t->OnDirChanged = nullptr;
                 t->SelectPath(dir);
                 t->OnDirChanged = free;
                 t->Reset();
               }});
  // The tree gets the common cases for a grid.
  AddCommonCases(cases, k, tree, TKindOf::Grid);
}

// ---------------------------------------------------------------- painting

// The drawing events, raised by a paint event of the widget and by the repaint a change
// makes.
void AddPaintCases(TCases& cases) {
  // These cases go to cases.ThroughPlatform instead of cases.Now.
  auto& v = cases.ThroughPlatform;
  // Invalidate marks the control for drawing before PaintEvent delivers a paint event to the
  // widget.
  auto paint = [](TControl* c, QWidget* w) {
    c->Invalidate();
    PaintEvent(w);
  };
  v.push_back({"meter", "OnBeforeDrawScaleLabel by a paint event", MakeMeter,
               [](TControl* c, const TFreeIt& f) {
                 As<TMeter>(c)->OnBeforeDrawScaleLabel = [f](TObject*, TCanvas*, std::string&, int32_t, int32_t) {
                   f();
                 };
               },
               paint});
  v.push_back({"meter", "OnBeforeDrawNeedle by a paint event", MakeMeter,
               [](TControl* c, const TFreeIt& f) {
                 As<TMeter>(c)->OnBeforeDrawNeedle = [f](TObject*, TCanvas*, bool&) { f(); };
               },
               paint});
  v.push_back({"meter", "OnMeterRendered by a paint event", MakeMeter,
               [](TControl* c, const TFreeIt& f) { As<TMeter>(c)->OnMeterRendered = [f](TObject*, TCanvas*) { f(); }; },
               paint});
  // No paint event is sent here: the repaint comes from SetValue moving the needle to 0.9.
  v.push_back({"meter", "OnBeforeDrawNeedle by SetValue", MakeMeter,
               [](TControl* c, const TFreeIt& f) {
                 As<TMeter>(c)->OnBeforeDrawNeedle = [f](TObject*, TCanvas*, bool&) { f(); };
               },
               [](TControl* c, QWidget*) { As<TMeter>(c)->SetValue(0.9); }});
  v.push_back({"report list", "OnBeforeRenderCell by a paint event", MakeReportList,
               [](TControl* c, const TFreeIt& f) {
                 // The handler receives several values by reference and leaves them all unchanged.
                 As<TReportListView>(c)->OnBeforeRenderCell = [f](TObject*, int32_t, int32_t, TColor&, TColor&, TColor&,
                                                                  TFontStyles&, std::string&) { f(); };
               },
               paint});
  // Unlike the label made for cases.Now, this one keeps its default value.
  const TMake numLab = [](TWinControl* p) { return Place<TNumLab>(p, 160, 28); };
  auto beforeDisplay = [](TControl* c, const TFreeIt& f) {
    As<TNumLab>(c)->OnBeforeDisplay = [f](TObject*, std::string&) { f(); };
  };
  v.push_back({"numeric label", "OnBeforeDisplay by a paint event", numLab, beforeDisplay, paint});
  v.push_back({"numeric label", "OnBeforeDisplay by SetLabValue", numLab, beforeDisplay,
               [](TControl* c, QWidget*) { As<TNumLab>(c)->SetLabValue(2.5); }});
  const TMake bar = [](TWinControl* p) {
    auto* b = As<TProgBar>(Place<TProgBar>(p, 300, 28));
    // SetShowValue(true) is set so the bar draws a value text for OnShowValue.
    b->SetShowValue(true);
    b->SetAutoInc(true);
    return b;
  };
  auto showValue = [](TControl* c, const TFreeIt& f) {
    As<TProgBar>(c)->OnShowValue = [f](TObject*, std::string&) { f(); };
  };
  v.push_back({"progress bar", "OnShowValue by a paint event", bar, showValue, paint});
  // SetPBarValue(40) changes the bar, and the repaint that follows raises the handler.
  v.push_back({"progress bar", "OnShowValue by SetPBarValue", bar, showValue,
               [](TControl* c, QWidget*) { As<TProgBar>(c)->SetPBarValue(40); }});
  v.push_back(
      {"progress bar", "OnShowValue by its timer", bar, showValue, [](TControl* c, QWidget*) { c->FireTimer(1); }});
  // OnPaint is reached through a separate class on each control, so the caller passes a
  // captureless lambda that converts to a plain function returning a reference to that control's
  // OnPaint member.
  auto onPaint = [](TNotifyEvent& (*slot)(TControl*)) {
    return [slot](TControl* c, const TFreeIt& f) { slot(c) = [f](TObject*) { f(); }; };
  };
  v.push_back({"numeric field", "OnPaint by a paint event", MakeNumField,
               onPaint([](TControl* c) -> TNotifyEvent& { return As<TNumIO2>(c)->OnPaint; }), paint});
  // Taking the focus repaints the field (its caret shows): the handler waits until the
  // field has the focus, so that the key's repaint raises it.
  v.push_back({"numeric field", "OnPaint by typing", MakeNumField,
               onPaint([](TControl* c) -> TNotifyEvent& { return As<TNumIO2>(c)->OnPaint; }),
               [](TControl* c, QWidget* w) {
                 auto* n = As<TNumIO2>(c);
                 // The handler is kept aside while SetFocus runs and is put back before the key is
                 // sent.
                 const TNotifyEvent free = n->OnPaint;
                 n->OnPaint = nullptr;
                 n->SetFocus();
                 n->OnPaint = free;
                 Key(w, Qt::Key_5);
               }});
  // Here the repaint from taking the focus is itself the trigger.
  v.push_back({"numeric field", "OnPaint by SetFocus", MakeNumField,
               onPaint([](TControl* c) -> TNotifyEvent& { return As<TNumIO2>(c)->OnPaint; }),
               [](TControl* c, QWidget*) { As<TNumIO2>(c)->SetFocus(); }});
  const TMake thumbs = [](TWinControl* p) { return Place<TThumbnails>(p, 300, 300); };
  auto imageRequest = [](TControl* c, const TFreeIt& f) {
    // OnImageRequest takes several out-parameters; the handler frees the control without filling
    // them.
    As<TThumbnails>(c)->OnImageRequest = [f](TObject*, int32_t, TImageRequestProcessing&, int32_t&, TBitmap*&) { f(); };
  };
  v.push_back({"thumbnails", "OnFirstImageRequest by a paint event", thumbs,
               [](TControl* c, const TFreeIt& f) { As<TThumbnails>(c)->OnFirstImageRequest = [f](TObject*) { f(); }; },
               paint});
  v.push_back({"thumbnails", "OnImageRequest by a paint event", thumbs, imageRequest, paint});
  v.push_back({"thumbnails", "OnSlideRendered by a paint event", thumbs,
               [](TControl* c, const TFreeIt& f) {
                 As<TThumbnails>(c)->OnSlideRendered = [f](TObject*, TCanvas*, int32_t, int32_t, int32_t) { f(); };
               },
               paint});
  v.push_back({"thumbnails", "OnLastImageRequest by a paint event", thumbs,
               [](TControl* c, const TFreeIt& f) { As<TThumbnails>(c)->OnLastImageRequest = [f](TObject*) { f(); }; },
               paint});
  // The click lands on the first slide at (60, 60), the same point the cases in cases.Now use.
  v.push_back({"thumbnails", "OnImageRequest by the repaint after a click", thumbs, imageRequest,
               [](TControl*, QWidget* w) { Click(w, QPoint(60, 60)); }});
  const TMake marks = [](TWinControl* p) { return Place<TMarkSel>(p, 244, 184); };
  v.push_back({"mark selector", "OnPaint by a paint event", marks,
               onPaint([](TControl* c) -> TNotifyEvent& { return As<TMarkSel>(c)->OnPaint; }), paint});
  // The click at (30, 30) matches the mark selector's cases in cases.Now.
  v.push_back({"mark selector", "OnPaint by the repaint after a click", marks,
               onPaint([](TControl* c) -> TNotifyEvent& { return As<TMarkSel>(c)->OnPaint; }),
               [](TControl*, QWidget* w) { Click(w, QPoint(30, 30)); }});
  v.push_back({"gradient fill", "OnPaint by a paint event",
               [](TWinControl* p) { return Place<TGradFill>(p, 121, 121); },
               onPaint([](TControl* c) -> TNotifyEvent& { return As<TGradFill>(c)->OnPaint; }), paint});
  // AddRepaintTwins is called last, after every paint case above is in v.
  AddRepaintTwins(v);
}

// The Add functions run in a fixed order, which sets the order of the cases within cases.Now and
// within cases.ThroughPlatform.
TCases GuiCases() {
  TCases cases;
  AddMeterCases(cases);
  AddReportListCases(cases);
  AddCalendarCases(cases);
  AddColourSelectorCases(cases);
  AddNumFieldCases(cases);
  AddLabelAndBarCases(cases);
  AddPictureAndButtonCases(cases);
  AddFolderTreeCases(cases);
  AddPaintCases(cases);
  return cases;
}

}  // namespace

// The macro receives the whole case set under the name GuiControlFreedFromHandler.
QYR_FREE_FROM_HANDLER_TESTS(GuiControlFreedFromHandler, GuiCases());
