// The data table watches its matrix apart from the matrix's OnChange: a program that
// assigns the matrix's event keeps the table informed, and bulk work is heard once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
  EXPECT_EQ(matrixHeard, 0);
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
