// Editing a data table: rows and columns, copying, sorting, serializing and filling.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "test_datatable_util.h"

using namespace qyr;
using dttest::EventLog;

namespace {

// A c x r table whose value (c, r) is 10 c + r, with state r, row attribute r and names
// "c<c>" / "r<r>".
void Grid(TDataTable& t, int cols, int rows) {
  t.Resize(cols, rows);
  for (int c = 1; c <= cols; ++c) {
    t.SetColName(c, "c" + std::to_string(c));
    t.SetColAttrib(c, 100 + c);
    for (int r = 1; r <= rows; ++r) {
      t.SetElem(c, r, 10 * c + r);
      t.SetCellState(c, r, static_cast<uint8_t>(4 * r));
    }
  }
  for (int r = 1; r <= rows; ++r) {
    t.SetRowName(r, "r" + std::to_string(r));
    t.SetRowAttrib(r, r);
  }
}

// An event sequence built from (event, repetitions) pairs.
std::vector<std::string> Seq(std::initializer_list<std::pair<std::string, int>> parts) {
  std::vector<std::string> v;
  for (const auto& [e, n] : parts) v.insert(v.end(), static_cast<std::size_t>(n), e);
  return v;
}

}  // namespace

TEST(DataTableEdit, InsertAndRemoveRows) {
  TDataTable t(nullptr);
  Grid(t, 2, 3);
  EventLog log;
  log.Bind(t);
  t.InsertRow(4);  // appending: empty name, zeros
  EXPECT_EQ(t.NrOfRows(), 4);
  EXPECT_EQ(t.GetRowName(4), "");
  EXPECT_EQ(t.GetElem(2, 4), 0.0);
  EXPECT_EQ(log.ev.front(), "Resize");
  EXPECT_EQ(log.ev.back(), "Setup");
  EXPECT_EQ(log.Count("Setup"), 1);
  log.ev.clear();
  t.InsertRow(2);
  EXPECT_EQ(log.Count("Change"), 0);  // the matrix's notification is detached
  EXPECT_EQ(t.GetRowName(2), "");
  EXPECT_EQ(t.GetRowAttrib(2), 0);
  EXPECT_EQ(t.GetElem(1, 2), 0.0);
  EXPECT_EQ(t.GetCellState(1, 2), 0);
  EXPECT_EQ(t.GetRowName(3), "r2");
  EXPECT_EQ(t.GetRowAttrib(3), 2);
  EXPECT_EQ(t.GetElem(2, 3), 22.0);
  EXPECT_EQ(t.GetCellState(2, 3), 8);
  t.InsertRow(0);
  t.InsertRow(7);
  EXPECT_EQ(t.NrOfRows(), 5);
  log.ev.clear();
  t.RemoveRow(1);
  EXPECT_EQ(t.NrOfRows(), 4);
  EXPECT_EQ(t.GetRowName(1), "");
  EXPECT_EQ(t.GetRowName(2), "r2");
  EXPECT_EQ(t.GetElem(2, 3), 23.0);
  EXPECT_EQ(log.ev.back(), "Setup");
  EXPECT_EQ(log.Count("Change"), 0);  // the matrix's notification is detached
  TDataTable one(nullptr);
  one.RemoveRow(1);
  one.RemoveColumn(1);
  EXPECT_EQ(one.NrOfRows(), 1);
  EXPECT_EQ(one.NrOfColumns(), 1);
}

TEST(DataTableEdit, InsertAndRemoveColumnsCarryTheirTypes) {
  TDataTable t(nullptr);
  Grid(t, 3, 2);
  t.SetMScaleType(2, TMScaleType::stNominal);
  t.SetNominalID(2, 1, "yes");
  t.SetNominalID(2, 2, "no");
  t.InsertColumn(2);
  EXPECT_EQ(t.NrOfColumns(), 4);
  EXPECT_EQ(t.GetColName(2), "");
  EXPECT_EQ(t.GetMScaleType(2), TMScaleType::stInterval);
  EXPECT_EQ(t.GetColName(3), "c2");
  EXPECT_EQ(t.GetColAttrib(3), 102);
  EXPECT_EQ(t.GetMScaleType(3), TMScaleType::stNominal);
  EXPECT_EQ(t.GetNominalID(3, 2), "no");
  EXPECT_EQ(t.GetElem(4, 2), 32.0);
  EXPECT_EQ(t.GetCellState(4, 2), 8);
  // Removing a column left of an interval column: the moved interval column arrives with
  // the identifier list the target position had.
  TDataTable u(nullptr);
  Grid(u, 3, 2);
  u.SetMScaleType(2, TMScaleType::stNominal);
  u.SetNominalID(2, 1, "kept");
  u.RemoveColumn(1);
  EXPECT_EQ(u.GetColName(1), "c2");
  EXPECT_EQ(u.GetNominalID(1, 1), "kept");
  u.RemoveColumn(1);  // now column 1 is the old interval column 3
  EXPECT_EQ(u.GetColName(1), "c3");
  EXPECT_EQ(u.GetMScaleType(1), TMScaleType::stInterval);
  u.SetMScaleType(1, TMScaleType::stNominal);
  EXPECT_EQ(u.GetNominalID(1, 1), "kept");
  EXPECT_EQ(u.GetElem(1, 2), 32.0);
}

TEST(DataTableEdit, ExchangesCheckTheirIndices) {
  TDataTable t(nullptr);
  t.SetName("Tab");
  Grid(t, 3, 3);
  EventLog log;
  log.Bind(t);
  for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 4}, std::pair{-7, 2}}) {
    EXPECT_THROW(t.ExchangeRows(a, b), EQYRDataTableError);
    EXPECT_THROW(t.ExchangeColumns(b, a), EQYRDataTableError);
  }
  try {
    t.ExchangeRows(1, 4);
  } catch (const EQYRDataTableError& e) {
    EXPECT_EQ(e.Message(), "Component \"Tab\": row index out of range (1, 4; 1..3)");
  }
  EXPECT_TRUE(log.ev.empty());
  EXPECT_EQ(t.GetCellState(1, 3), 12);
  EXPECT_EQ(t.GetElem(1, 1), 11.0);
  t.ExchangeRows(1, 3);
  // The setters' events as the attributes, names and the three differing states move, then
  // the final events.
  EXPECT_EQ(log.ev, Seq({{"Attrib", 2}, {"Names", 2}, {"CellState", 6}, {"Change", 1}, {"CellState", 1},
                         {"Attrib", 1}, {"Names", 1}, {"Setup", 1}}));
  EXPECT_EQ(t.GetElem(2, 1), 23.0);
  EXPECT_EQ(t.GetCellState(2, 1), 12);
  EXPECT_EQ(t.GetRowName(1), "r3");
  EXPECT_EQ(t.GetRowAttrib(3), 1);
  t.SetMScaleType(3, TMScaleType::stOrdinal);
  t.SetNominalID(3, 5, "five");
  t.ExchangeColumns(3, 1);
  EXPECT_EQ(t.GetColName(1), "c3");
  EXPECT_EQ(t.GetColAttrib(3), 101);
  EXPECT_EQ(t.GetMScaleType(1), TMScaleType::stOrdinal);
  EXPECT_EQ(t.GetNominalID(1, 5), "five");
  EXPECT_EQ(t.GetElem(1, 1), 33.0);
}

TEST(DataTableEdit, ExchangesRaiseTheSetterEventsAsElementsMove) {
  TDataTable t(nullptr);
  Grid(t, 3, 2);
  t.SetCellState(1, 2, csMarkA);  // row 2 now differs between columns 1 and 3
  // Column 1 is an interval column that keeps an identifier from its nominal days.
  t.SetMScaleType(1, TMScaleType::stNominal);
  t.SetNominalID(1, 1, "hidden");
  t.SetMScaleType(1, TMScaleType::stInterval);
  t.SetMScaleType(3, TMScaleType::stOrdinal);
  t.SetNominalID(3, 2, "two");
  EventLog log;
  log.Bind(t);
  // Each setter event fires with its element already in place.
  std::vector<std::string> seen;
  t.OnChangeNames = [&](TObject*) {
    log.ev.push_back("Names");
    seen.push_back(t.GetColName(1) + "|" + t.GetColName(3));
  };
  t.ExchangeColumns(1, 3);
  EXPECT_EQ(log.ev, Seq({{"Attrib", 2}, {"Names", 2}, {"CellState", 2}, {"Change", 1}, {"CellState", 1},
                         {"Attrib", 1}, {"Names", 1}, {"Setup", 1}}));
  EXPECT_EQ(seen, (std::vector<std::string>{"c3|c3", "c3|c1", "c3|c1"}));
  EXPECT_EQ(t.GetCellState(3, 2), csMarkA);
  EXPECT_EQ(t.GetCellState(1, 2), 8);
  EXPECT_EQ(t.GetMScaleType(1), TMScaleType::stOrdinal);
  EXPECT_EQ(t.GetNominalID(1, 2), "two");
  // The whole identifier list travels, also the slots an interval column keeps.
  EXPECT_EQ(t.GetMScaleType(3), TMScaleType::stInterval);
  t.SetMScaleType(3, TMScaleType::stNominal);
  EXPECT_EQ(t.GetNominalID(3, 1), "hidden");
  EXPECT_EQ(t.GetElem(1, 2), 32.0);
  // Exchanging a row with itself moves nothing: only the final events.
  log.ev.clear();
  t.ExchangeRows(2, 2);
  EXPECT_EQ(log.ev, (std::vector<std::string>{"Change", "CellState", "Attrib", "Names", "Setup"}));
}

TEST(DataTableEdit, MirrorsRaiseTheSetterEventsForEveryPair) {
  TDataTable t(nullptr);
  Grid(t, 2, 5);
  t.SetCellState(2, 2, 16);  // the same state as (2, 4): no event for that cell
  EventLog log;
  log.Bind(t);
  t.MirrorRows();  // pairs (1, 5) and (2, 4); row 3 stays
  EXPECT_EQ(log.ev, Seq({{"Attrib", 2}, {"Names", 2}, {"CellState", 4}, {"Attrib", 2}, {"Names", 2},
                         {"CellState", 2}, {"Change", 1}, {"CellState", 1}, {"Attrib", 1}, {"Names", 1},
                         {"Setup", 1}}));
  EXPECT_EQ(t.GetRowAttrib(1), 5);
  EXPECT_EQ(t.GetCellState(1, 4), 8);
  EXPECT_EQ(t.GetCellState(2, 4), 16);
  TDataTable u(nullptr);
  Grid(u, 3, 2);  // equal states along every row: no state event
  u.SetMScaleType(1, TMScaleType::stRatio);
  log.ev.clear();
  log.Bind(u);
  u.MirrorColumns();
  EXPECT_EQ(log.ev, Seq({{"Attrib", 2}, {"Names", 2}, {"Change", 1}, {"CellState", 1}, {"Attrib", 1},
                         {"Names", 1}, {"Setup", 1}}));
  EXPECT_EQ(u.GetColName(1), "c3");
  EXPECT_EQ(u.GetMScaleType(3), TMScaleType::stRatio);
  EXPECT_EQ(u.GetElem(1, 2), 32.0);
}

TEST(DataTableEdit, MirrorAndClear) {
  TDataTable t(nullptr);
  Grid(t, 2, 5);
  t.MirrorRows();
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(t.GetRowName(r), "r" + std::to_string(6 - r));
    EXPECT_EQ(t.GetElem(1, r), 10 + 6 - r);
    EXPECT_EQ(t.GetCellState(2, r), 4 * (6 - r));
  }
  t.MirrorColumns();
  EXPECT_EQ(t.GetColName(1), "c2");
  EXPECT_EQ(t.GetElem(1, 1), 25.0);
  t.SetComment("note");
  t.SetMScaleType(1, TMScaleType::stNominal);
  t.SetNominalID(1, 1, "x");
  EventLog log;
  log.Bind(t);
  t.Clear();
  EXPECT_EQ(log.ev, (std::vector<std::string>{"Change", "Names", "Attrib", "CellState", "Setup"}));
  EXPECT_EQ(t.NrOfRows(), 5);
  EXPECT_EQ(t.GetColName(2), "C-2");
  EXPECT_EQ(t.GetRowName(5), "R-5");
  EXPECT_EQ(t.GetElem(2, 3), 0.0);
  EXPECT_EQ(t.GetCellState(2, 3), 0);
  EXPECT_EQ(t.GetRowAttrib(2), 0);
  EXPECT_EQ(t.Comment(), "");
  EXPECT_EQ(t.GetMScaleType(1), TMScaleType::stInterval);
  t.SetMScaleType(1, TMScaleType::stNominal);
  EXPECT_EQ(t.GetNominalID(1, 1), "");
}

TEST(DataTableEdit, CopyContentsFromMakesACopy) {
  TDataTable src(nullptr), dst(nullptr);
  Grid(src, 3, 4);
  src.SetComment("source");
  src.SetMScaleType(2, TMScaleType::stNominal);
  src.SetNominalID(2, 3, "three");
  EventLog log;
  log.Bind(dst);
  dst.CopyContentsFrom(&src);
  // The resize is told once, at the end, with the sizes before and after.
  EXPECT_EQ(log.ev, (std::vector<std::string>{"Change", "CellState", "Setup", "Names", "Attrib", "Resize"}));
  EXPECT_EQ(log.resizes, (std::vector<std::vector<int>>{{1, 1, 3, 4}}));
  EXPECT_EQ(dst.Comment(), "source");
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(dst.GetColName(c), src.GetColName(c));
    EXPECT_EQ(dst.GetColAttrib(c), src.GetColAttrib(c));
    EXPECT_EQ(dst.GetMScaleType(c), src.GetMScaleType(c));
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(dst.GetCellState(c, r), src.GetCellState(c, r));
  }
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(dst.GetRowName(r), src.GetRowName(r));
    EXPECT_EQ(dst.GetRowAttrib(r), src.GetRowAttrib(r));
  }
  EXPECT_EQ(dst.GetNominalID(2, 3), "three");
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(dst.NumericData->GetVal(c, r), src.NumericData->GetVal(c, r));
  // Cell states alone.
  TDataTable other(nullptr);
  EXPECT_FALSE(other.CopyCellStatesFrom(&src));
  other.Resize(3, 4);
  EXPECT_TRUE(other.CopyCellStatesFrom(&src));
  EXPECT_EQ(other.GetCellState(3, 4), 16);
}

TEST(DataTableEdit, CopyFromClampsAndCutsTheBlock) {
  TDataTable src(nullptr), dst(nullptr);
  Grid(src, 3, 3);
  dst.Resize(4, 4);
  EventLog log;
  log.Bind(dst);
  dst.CopyFrom(&src, 0, 9, 2, 2, 3, 1);  // columns 1..2, rows 2..3 -> (3..4, 1..2)
  EXPECT_EQ(log.ev, (std::vector<std::string>{"Change", "CellState"}));
  EXPECT_EQ(dst.GetElem(3, 1), 12.0);
  EXPECT_EQ(dst.GetElem(4, 2), 23.0);
  EXPECT_EQ(dst.GetCellState(4, 2), 12);
  EXPECT_EQ(dst.GetElem(1, 1), 0.0);
  EXPECT_EQ(dst.GetColName(3), "C-3");  // names are not copied
  dst.CopyFrom(&src, 1, 1, 3, 3, 3, 3);  // runs past the edge: cut
  EXPECT_EQ(dst.GetElem(4, 4), 22.0);
  dst.CopyFrom(nullptr, 1, 1, 1, 1, 1, 1);
  // A table copied onto itself with overlap reads the old block.
  Grid(src, 3, 3);
  src.CopyFrom(&src, 1, 1, 2, 2, 2, 2);
  EXPECT_EQ(src.GetElem(2, 2), 11.0);
  EXPECT_EQ(src.GetElem(3, 3), 22.0);
  EXPECT_EQ(src.GetElem(3, 2), 21.0);
}

TEST(DataTableEdit, MatrixSortsCarryStatesAndHeaders) {
  TDataTable t(nullptr);
  Grid(t, 2, 4);
  const double key[] = {3, 1, 4, 2};
  for (int r = 0; r < 4; ++r) t.SetElem(1, r + 1, key[r]);
  EventLog log;
  log.Bind(t);
  t.SortRows(1, true, 0, 0, 0, 0, true);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(t.GetElem(1, r), r);
  const int from[] = {2, 4, 1, 3};  // original row now at position r
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(t.GetRowName(r + 1), "r" + std::to_string(from[r]));
    EXPECT_EQ(t.GetCellState(2, r + 1), 4 * from[r]);
    EXPECT_EQ(t.GetElem(2, r + 1), 20 + from[r]);
  }
  EXPECT_GT(log.Count("Exchange"), 0);
  EXPECT_EQ(log.exchanges.front()[0], 2);
  EXPECT_EQ(log.ev.back(), "Attrib");
  // Without headers the names stay where they are, the states still move.
  Grid(t, 2, 4);
  for (int r = 0; r < 4; ++r) t.SetElem(1, r + 1, key[r]);
  t.SortRows(1, false, 0, 0, 0, 0, false);
  EXPECT_EQ(t.GetRowName(1), "r1");
  EXPECT_EQ(t.GetElem(1, 1), 4.0);
  EXPECT_EQ(t.GetCellState(1, 1), 12);
  // Columns by a row; the whole variable type travels.
  Grid(t, 3, 2);
  t.SetElem(1, 1, 99);
  t.SetMScaleType(1, TMScaleType::stRatio);
  t.SortCols(1, true, 0, 0, 0, 0, true);
  EXPECT_EQ(t.GetColName(3), "c1");
  EXPECT_EQ(t.GetMScaleType(3), TMScaleType::stRatio);
  EXPECT_EQ(t.GetElem(3, 2), 12.0);
  EXPECT_EQ(t.GetCellState(3, 2), 8);
}

TEST(DataTableEdit, MatrixSortEventSequences) {
  TDataTable t(nullptr);
  Grid(t, 2, 3);
  const double key[] = {2, 1, 3};
  for (int r = 0; r < 3; ++r) t.SetElem(1, r + 1, key[r]);
  EventLog log;
  log.Bind(t);
  // One exchange of rows 1 and 2: headers and the states of both columns move through their
  // setters before the exchange is passed on; the matrix reports the values at the end.
  t.SortRows(1, true, 0, 0, 0, 0, true);
  EXPECT_EQ(log.ev, Seq({{"Attrib", 2}, {"Names", 2}, {"CellState", 4}, {"Exchange", 1}, {"Change", 1},
                         {"Names", 1}, {"Attrib", 1}}));
  EXPECT_EQ(log.exchanges, (std::vector<std::vector<int>>{{2, 1, 2, 1, 2}}));
  EXPECT_EQ(t.GetRowName(1), "r2");
  EXPECT_EQ(t.GetRowAttrib(2), 1);
  // Without headers only the states move.
  Grid(t, 2, 3);
  for (int r = 0; r < 3; ++r) t.SetElem(1, r + 1, key[r]);
  log.ev.clear();
  t.SortRows(1, true, 0, 0, 0, 0, false);
  EXPECT_EQ(log.ev, Seq({{"CellState", 4}, {"Exchange", 1}, {"Change", 1}}));
  EXPECT_EQ(t.GetRowName(1), "r1");
  EXPECT_EQ(t.GetCellState(2, 1), 8);
  // Columns: two exchanges; the states agree along each row, so no state event, and the
  // variable type travels whole without a setup event.
  Grid(t, 3, 2);
  t.SetElem(1, 1, 99);
  t.SetMScaleType(1, TMScaleType::stRatio);
  log.ev.clear();
  log.exchanges.clear();
  t.SortCols(1, true, 0, 0, 0, 0, true);
  EXPECT_EQ(log.ev, Seq({{"Attrib", 2}, {"Names", 2}, {"Exchange", 1}, {"Attrib", 2}, {"Names", 2},
                         {"Exchange", 1}, {"Change", 1}, {"Names", 1}, {"Attrib", 1}}));
  EXPECT_EQ(log.exchanges, (std::vector<std::vector<int>>{{1, 1, 2, 1, 2}, {1, 2, 3, 1, 2}}));
  EXPECT_EQ(t.GetMScaleType(3), TMScaleType::stRatio);
  EXPECT_EQ(t.GetColAttrib(3), 101);
}

TEST(DataTableEdit, CombSortEventSequences) {
  TDataTable t(nullptr);
  Grid(t, 2, 3);
  const int att[] = {3, 1, 2};
  for (int r = 0; r < 3; ++r) t.SetRowAttrib(r + 1, att[r]);
  EventLog log;
  log.Bind(t);
  // Exchanges (1, 2) and (2, 3); each moves names, attributes, and the values and states of
  // both columns, the values without an event.
  t.SortRowAttributes(true, 0, 0, 0, 0);
  const auto one = Seq({{"Names", 2}, {"Attrib", 2}, {"CellState", 4}, {"Exchange", 1}});
  auto expected = one;
  expected.insert(expected.end(), one.begin(), one.end());
  expected.push_back("Change");
  expected.push_back("Attrib");
  EXPECT_EQ(log.ev, expected);
  EXPECT_EQ(log.exchanges, (std::vector<std::vector<int>>{{2, 1, 2, 1, 2}, {2, 2, 3, 1, 2}}));
  EXPECT_EQ(t.GetRowName(3), "r1");
  EXPECT_EQ(t.GetElem(2, 3), 21.0);
  EXPECT_EQ(t.GetCellState(2, 3), 4);
  // Columns by name over row 2 only: row 1 keeps its values and states.
  TDataTable u(nullptr);
  Grid(u, 2, 2);
  u.SetCellState(1, 1, csMarkB);
  u.SetCellState(2, 2, csMarkA);
  u.SetMScaleType(1, TMScaleType::stNominal);
  u.SetNominalID(1, 1, "one");
  log.ev.clear();
  log.exchanges.clear();
  log.Bind(u);
  u.SortColNames(false, 0, 2, 0, 2);
  EXPECT_EQ(log.ev, Seq({{"Names", 2}, {"Attrib", 2}, {"CellState", 2}, {"Exchange", 1}, {"Change", 1},
                         {"Names", 1}}));
  EXPECT_EQ(log.exchanges, (std::vector<std::vector<int>>{{1, 1, 2, 2, 2}}));
  EXPECT_EQ(u.GetColName(1), "c2");
  EXPECT_EQ(u.GetColAttrib(2), 101);
  EXPECT_EQ(u.GetNominalID(2, 1), "one");
  EXPECT_EQ(u.GetElem(1, 2), 22.0);
  EXPECT_EQ(u.GetElem(2, 2), 12.0);
  EXPECT_EQ(u.GetCellState(1, 2), csMarkA);
  EXPECT_EQ(u.GetCellState(2, 2), 8);
  EXPECT_EQ(u.GetElem(1, 1), 11.0);
  EXPECT_EQ(u.GetCellState(1, 1), csMarkB);
}

TEST(DataTableEdit, SortingByAttributesAndNames) {
  TDataTable t(nullptr);
  Grid(t, 2, 3);
  const int att[] = {3, -1000, 2};
  for (int r = 0; r < 3; ++r) t.SetRowAttrib(r + 1, att[r]);
  t.SetRowAttrib(1, 70000);
  EventLog log;
  log.Bind(t);
  t.SortRowAttributes(true, 0, 0, 0, 0);
  EXPECT_EQ(t.GetRowAttrib(1), -1000);
  EXPECT_EQ(t.GetRowAttrib(2), 2);
  EXPECT_EQ(t.GetRowAttrib(3), 70000);
  EXPECT_EQ(t.GetRowName(1), "r2");
  EXPECT_EQ(t.GetElem(2, 1), 22.0);
  EXPECT_EQ(t.GetCellState(1, 3), 4);
  EXPECT_EQ(log.ev.back(), "Attrib");
  EXPECT_EQ(log.ev[log.ev.size() - 2], "Change");
  ASSERT_GT(log.Count("Exchange"), 0);
  EXPECT_EQ(log.exchanges.front(), (std::vector<int>{2, 1, 2, 1, 2}));
  // Values outside the column range stay in place while names move.
  Grid(t, 2, 3);
  const int att2[] = {3, 1, 2};
  for (int r = 0; r < 3; ++r) t.SetRowAttrib(r + 1, att2[r]);
  t.SortRowAttributes(true, 2, 0, 2, 0);
  EXPECT_EQ(t.GetRowName(1), "r2");
  EXPECT_EQ(t.GetElem(1, 1), 11.0);
  EXPECT_EQ(t.GetElem(2, 1), 22.0);
  // Names: case-sensitive by code, or with A..Z folded.
  t.SetColName(1, "beta");
  t.SetColName(2, "Alpha");
  t.SortColNames(true, 0, 0, 0, 0);
  EXPECT_EQ(t.GetColName(1), "Alpha");
  t.SortColNames(true, true, 0, 0, 0, 0);
  EXPECT_EQ(t.GetColName(1), "Alpha");
  t.SortColNames(false, true, 0, 0, 0, 0);
  EXPECT_EQ(t.GetColName(1), "beta");
  t.SetRowName(1, "b");
  t.SetRowName(2, "C");
  t.SetRowName(3, "a");
  t.SortRowNames(true, 0, 0, 0, 0);
  EXPECT_EQ(t.GetRowName(1), "C");
  t.SortRowNames(true, true, 0, 0, 0, 0);
  EXPECT_EQ(t.GetRowName(1), "a");
  EXPECT_EQ(t.GetRowName(3), "C");
  t.SortColAttributes(false, 0, 0, 0, 0);
  // A sort over a single row raises nothing.
  log.ev.clear();
  t.SortRowAttributes(true, 0, 2, 0, 2);
  t.SortColNames(true, 1, 0, 1, 0);
  EXPECT_TRUE(log.ev.empty());
}

TEST(DataTableEdit, FillMarkedCells) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  int changes = 0;
  t.OnChange = [&](TObject*) { ++changes; };
  EXPECT_EQ(t.FillMarkedCells(5, csMarkA), 0);
  EXPECT_EQ(changes, 0);
  t.SetCellState(1, 2, csMarkA | csEmpty);
  t.SetCellState(2, 2, csMarkB);
  EXPECT_EQ(t.FillMarkedCells(5, csMarkA), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(t.GetElem(1, 2), 5.0);
  EXPECT_EQ(t.GetElem(2, 2), 0.0);
  EXPECT_EQ(t.GetCellState(1, 2), csMarkA | csEmpty);
}

TEST(DataTableEdit, SerializeTurnsTheTableIntoOneColumn) {
  TDataTable t(nullptr);
  Grid(t, 2, 3);
  t.SetMScaleType(2, TMScaleType::stRatio);
  EventLog log;
  log.Bind(t);
  t.Serialize(true, true);
  EXPECT_EQ(log.ev.back(), "Change");
  EXPECT_EQ(log.Count("Change"), 1);
  // The setters' events fire during the work.
  EXPECT_EQ(log.ev.front(), "Resize");
  for (const char* e : {"Setup", "Names", "Attrib", "CellState"}) EXPECT_GT(log.Count(e), 0) << e;
  ASSERT_EQ(t.NrOfColumns(), 4);
  ASSERT_EQ(t.NrOfRows(), 6);
  EXPECT_EQ(t.GetColName(1), "(column)");
  EXPECT_EQ(t.GetColName(2), "(col. index)");
  EXPECT_EQ(t.GetColName(3), "(row index)");
  EXPECT_EQ(t.GetColName(4), "(data)");
  EXPECT_EQ(t.GetMScaleType(1), TMScaleType::stNominal);
  EXPECT_EQ(t.GetMScaleType(4), TMScaleType::stRatio);
  EXPECT_EQ(t.GetNominalID(1, 2), "2:c2");
  EXPECT_EQ(t.GetElemNominal(1, 4), "2:c2");
  EXPECT_EQ(t.GetElem(1, 4), 2.0);
  EXPECT_EQ(t.GetElem(2, 4), 2.0);
  EXPECT_EQ(t.GetElem(3, 4), 1.0);
  EXPECT_EQ(t.GetElem(4, 4), 21.0);
  EXPECT_EQ(t.GetCellState(4, 4), 4);
  EXPECT_EQ(t.GetRowName(4), "r1");
  EXPECT_EQ(t.GetRowAttrib(6), 3);
  TDataTable u(nullptr);
  Grid(u, 2, 2);
  u.Serialize(false, false);
  ASSERT_EQ(u.NrOfColumns(), 1);
  EXPECT_EQ(u.GetElem(1, 3), 21.0);
  EXPECT_EQ(u.GetColName(1), "(data)");
  // More than 150 columns: the first 150 get identifiers, column 1 still holds the number.
  TDataTable w(nullptr);
  w.Resize(152, 1);
  w.Serialize(true, false);
  EXPECT_EQ(w.GetElem(1, 152), 152.0);
  EXPECT_EQ(w.GetElemNominal(1, 150), "150:C-150");
  EXPECT_EQ(w.GetElemNominal(1, 152), "152");
}
