// The meter watches its caption font and needle layouts apart from their OnChange, and the
// report list's cell store tells its watchers and the program of a bulk change once, and
// keeps its watchers when a copy replaces it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>

#include "base/QYR_guards.h"
#include "gui/QYR_Meter.h"
#include "gui/QYR_replist.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

struct TMeterRow {
  const char* Name;
  std::function<TChangeNotifier*(TMeter*)> Object;
  std::function<void(TMeter*)> Change;
};

const TMeterRow kMeterRows[] = {
    {"caption font", [](TMeter* m) { return m->FontCaption(); },
     [](TMeter* m) { m->FontCaption()->SetColor(clRed); }},
    {"needle layout", [](TMeter* m) { return m->NeedleLayout(); },
     [](TMeter* m) { m->NeedleLayout()->SetColorBody(clBlue); }},
};

}  // namespace

TEST(GuiChangeWatchers, MeterRepaintsWhateverTheProgramAssigns) {
  for (const TMeterRow& row : kMeterRows) {
    SCOPED_TRACE(row.Name);
    TForm form(nullptr);
    form.SetBounds(50, 50, 400, 300);
    auto* meter = new TMeter(&form);
    meter->SetParent(&form);
    meter->SetCaption("VOLTS");
    meter->FontCaption()->SetSize(16);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    meter->Repaint();
    const QImage before = meter->BackingImage().copy();
    TChangeNotifier* object = row.Object(meter);
    int heard = 0;
    bool repaintedFirst = false;
    object->OnChange = [&](TObject*) {
      ++heard;
      repaintedFirst = meter->BackingImage() != before;
    };
    row.Change(meter);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(repaintedFirst);
  }
}

TEST(GuiChangeWatchers, ReportListStoreIsHeardOncePerBulkChangeAndKeepsItsWatchers) {
  TRLData data(nullptr);
  data.SetNrCols(3);
  data.SetNrRows(20);
  int watched = 0, heard = 0;
  data.Strings->ChangeWatchers.Watch(&watched, [&](TObject*) { ++watched; });
  data.Strings->OnChange = [&](TObject*) { ++heard; };
  data.Fill("x");
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(data.GetElem(3, 20), "x");

  // A batch inside a program's mute is heard by nobody, and the store is heard again after.
  {
    const TChangeMute quiet(*data.Strings);
    data.Clear();
  }
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(heard, 1);

  // Assign replaces the store: the new one has the program's OnChange and the watchers.
  TRLData source(nullptr);
  source.SetNrCols(2);
  source.SetNrRows(5);
  source.SetElem(1, 1, "copied");
  const TStringArray* old = data.Strings;
  data.Assign(&source);
  ASSERT_NE(data.Strings, old);
  EXPECT_EQ(data.GetElem(1, 1), "copied");
  watched = heard = 0;
  data.SetElem(2, 3, "new");
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(heard, 1);
  // The source's store took none of them.
  EXPECT_FALSE(source.Strings->ChangeWatchers.Watched(&watched));
  data.Strings->ChangeWatchers.Unwatch(&watched);
}
