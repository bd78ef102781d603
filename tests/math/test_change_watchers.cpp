// The data table watches its matrix apart from the matrix's OnChange: a program that
// assigns the matrix's event keeps the table informed, and bulk work is heard once.  The
// table's own notice: its watchers hear every event before the program, and a handler may
// free the table.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/QYR_guards.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"

using namespace qyr;

namespace {
struct TMatrixChange {
  const char* Name;
  std::function<void(TMatrix&)> Change;
};
}  // namespace

TEST(ChangeWatchers, TableHearsItsMatrixWhateverTheProgramAssigns) {
  const TMatrixChange changes[] = {
      {"SetVal", [](TMatrix& m) { m.SetVal(2, 3, 4.5); }},
      {"Fill", [](TMatrix& m) { m.Fill(1.0); }},
      {"Changed", [](TMatrix& m) { m.Changed(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Name);
    TDataTable t(nullptr);
    t.Resize(3, 4);
    int tableHeard = 0, programHeard = 0;
    t.OnChange = [&](TObject*) { ++tableHeard; };
    t.NumericData->OnChange = [&](TObject* s) {
      EXPECT_EQ(s, t.NumericData);
      ++programHeard;
    };
    c.Change(*t.NumericData);
    EXPECT_GE(programHeard, 1);
    EXPECT_EQ(tableHeard, programHeard);
  }
}

TEST(ChangeWatchers, BulkWorkIsHeardOnceNotPerElement) {
  TDataTable t(nullptr);
  t.Resize(4, 5);
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 5; ++r) t.SetElem(c, r, c * 10 + r);
  int tableHeard = 0, matrixHeard = 0;
  t.OnChange = [&](TObject*) { ++tableHeard; };
  t.NumericData->OnChange = [&](TObject*) { ++matrixHeard; };
  t.MeanCenterNumCellColumns(nullptr);
  EXPECT_EQ(tableHeard, 1);
  EXPECT_EQ(matrixHeard, 1);  // an edit through the table reaches the matrix's handler once
  EXPECT_DOUBLE_EQ(t.GetElem(1, 1), -2.0);

  // A muted matrix tells nobody, nested mutes included, and is heard again afterwards.
  int watched = 0;
  TMatrix m(nullptr);
  m.Resize(10, 10);
  m.ChangeWatchers.Watch(&watched, [&](TObject*) { ++watched; });
  {
    const TChangeMute quiet(m);
    {
      const TChangeMute inner(m);
      m.Fill(2.0);
    }
    for (int c = 1; c <= 10; ++c) m.SetVal(c, c, 1.0);
    EXPECT_FALSE(m.ChangeHeard());
  }
  EXPECT_EQ(watched, 0);
  m.SetVal(1, 2, 3.0);
  EXPECT_EQ(watched, 1);
}

TEST(ChangeWatchers, TableGoneBeforeItsMatrixIsNotCalled) {
  TMatrix m(nullptr);
  m.Resize(2, 2);
  int programHeard = 0;
  {
    TDataTable t(nullptr);
    t.AssignAnotherDataMatrix(&m);
    m.OnChange = [&](TObject*) { ++programHeard; };
    EXPECT_TRUE(m.ChangeWatchers.Watched(&t));
  }
  EXPECT_TRUE(m.ChangeWatchers.Empty());
  m.SetVal(1, 1, 5.0);
  EXPECT_EQ(programHeard, 1);

  // A copy takes the program's handler, never the watchers of its source.
  TDataTable t(nullptr);
  t.AssignAnotherDataMatrix(&m);
  TMatrix copy(nullptr);
  copy.Assign(&m);
  EXPECT_TRUE(copy.ChangeWatchers.Empty());
  EXPECT_TRUE(static_cast<bool>(copy.OnChange));
}

// An edit made through the table is heard once by the matrix's watchers and its OnChange,
// when the edit is done; the table does not hear its own edit twice.
TEST(ChangeWatchers, MatrixHearsEditsMadeThroughTheTableOnce) {
  const std::function<void(TDataTable&)> edits[] = {
      [](TDataTable& t) { t.InsertRow(2); },
      [](TDataTable& t) { t.RemoveColumn(1); },
      [](TDataTable& t) { t.ExchangeRows(1, 3); },
      [](TDataTable& t) { t.MirrorColumns(); },
      [](TDataTable& t) { t.Resize(5, 6); },
      [](TDataTable& t) { t.SortRowNames(false, 0, 0, 0, 0); },
      [](TDataTable& t) { t.StandardizeNumCellColumns(nullptr, nullptr); },
  };
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    SCOPED_TRACE(i);
    TDataTable t(nullptr);
    t.Resize(3, 4);
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 4; ++r) t.SetElem(c, r, c * r + r * r);
    int watched = 0, programHeard = 0, tableHeard = 0;
    t.NumericData->ChangeWatchers.Watch(&watched, [&](TObject*) { ++watched; });
    t.NumericData->OnChange = [&](TObject*) { ++programHeard; };
    t.OnChange = [&](TObject*) { ++tableHeard; };
    edits[i](t);
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(programHeard, 1);
    EXPECT_LE(tableHeard, 1);
  }
}

// The table's watchers hear each event before the program's handler, with its arguments.
TEST(ChangeWatchers, TableWatchersHearEveryEventFirst) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  std::vector<std::string> heard;
  int key = 0;
  t.ChangeWatchers.Watch(&key, [&](TObject* s) {
    EXPECT_EQ(s, &t);
    heard.push_back("watcher values");
  });
  t.NoticeWatchers.Watch(&key, [&](TObject* s, const TDataTableNotice& n) {
    EXPECT_EQ(s, &t);
    heard.push_back("watcher " + std::to_string(static_cast<int>(n.Kind)));
    if (n.Kind == TDataTableNoticeKind::dtnResize)
      heard.push_back(std::to_string(n.OldColumns) + "x" + std::to_string(n.OldRows) + "->" +
                      std::to_string(n.NewColumns) + "x" + std::to_string(n.NewRows));
  });
  t.OnChange = [&](TObject*) { heard.push_back("program values"); };
  t.OnChangeSetup = [&](TObject*) { heard.push_back("program setup"); };
  t.OnChangeNames = [&](TObject*) { heard.push_back("program names"); };
  t.OnResize = [&](TObject*, int32_t, int32_t, int32_t, int32_t) { heard.push_back("program resize"); };
  t.SetElem(1, 1, 2.0);
  t.SetComment("c");
  t.SetColName(1, "x");
  t.Resize(3, 2);
  const std::vector<std::string> expected = {"watcher values", "program values", "watcher 0",
                                             "program setup",  "watcher 1",      "program names",
                                             "watcher 4",      "2x2->3x2",       "program resize"};
  EXPECT_EQ(heard, expected);
  t.ChangeWatchers.Unwatch(&key);
  t.NoticeWatchers.Unwatch(&key);
}

// A table freed by a handler of its own change: the change that raised it (here one made
// straight in its matrix, which the table hears) returns without touching either.
TEST(ChangeWatchers, TableFreedByItsOwnChangeHandler) {
  enum TWho { kOnChange, kWatcher };
  for (TWho who : {kOnChange, kWatcher}) {
    SCOPED_TRACE(who);
    auto* t = new TDataTable(nullptr);
    t->Resize(2, 2);
    TMatrix* m = t->NumericData;
    int key = 0, later = 0;
    auto free = [&t](TObject*) {
      delete t;
      t = nullptr;
    };
    if (who == kOnChange)
      t->OnChange = free;
    else
      t->ChangeWatchers.Watch(&key, free);
    m->ChangeWatchers.Watch(&later, [&](TObject*) { ++later; });
    m->SetVal(1, 1, 5);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(later, 0);
  }
}
