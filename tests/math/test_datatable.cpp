// Storage, sizes, names, attributes, scales, identifiers, values and cell states of the
// data table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "test_datatable_util.h"

using namespace qyr;
using dttest::EventLog;

TEST(DataTable, NewTableIsOneByOne) {
  TDataTable t(nullptr);
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.GetElem(1, 1), 0.0);
  EXPECT_EQ(t.GetCellState(1, 1), 0);
  EXPECT_EQ(t.GetColName(1), "C-1");
  EXPECT_EQ(t.GetRowName(1), "R-1");
  EXPECT_EQ(t.GetMScaleType(1), TMScaleType::stInterval);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 1);
  EXPECT_EQ(t.NumericData->NrOfRows(), 1);
  EXPECT_EQ(MScaleTypeNames[3], "Interval");
  EXPECT_EQ(CSVDelimiters[3], '\t');
  EXPECT_EQ(CSVDelimiters[4], '\0');
}

TEST(DataTable, GrowingKeepsOldCellsAndNamesNewOnes) {
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetElem(2, 2, 7.5);
  t.SetColName(1, "alpha");
  t.SetRowName(2, "second");
  t.SetCellState(1, 2, 64);
  t.SetColAttrib(2, 9);
  t.SetMScaleType(2, TMScaleType::stRatio);
  EventLog log;
  log.Bind(t);
  t.Resize(4, 3);
  ASSERT_EQ(log.ev, std::vector<std::string>{"Resize"});
  EXPECT_EQ(log.resizes[0], (std::vector<int>{2, 2, 4, 3}));
  EXPECT_EQ(t.GetElem(2, 2), 7.5);
  EXPECT_EQ(t.GetColName(1), "alpha");
  EXPECT_EQ(t.GetColName(3), "C-3");
  EXPECT_EQ(t.GetColName(4), "C-4");
  EXPECT_EQ(t.GetRowName(2), "second");
  EXPECT_EQ(t.GetRowName(3), "R-3");
  EXPECT_EQ(t.GetCellState(1, 2), 64);
  EXPECT_EQ(t.GetColAttrib(2), 9);
  EXPECT_EQ(t.GetMScaleType(2), TMScaleType::stRatio);
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(t.GetElem(c, 3), 0.0);
    EXPECT_EQ(t.GetCellState(c, 3), 0);
  }
  EXPECT_EQ(t.GetColAttrib(4), 0);
  EXPECT_EQ(t.GetMScaleType(4), TMScaleType::stInterval);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 4);
  EXPECT_EQ(t.NumericData->NrOfRows(), 3);
  log.ev.clear();
  t.Resize(4, 3);
  t.SetNrCols(4);
  EXPECT_TRUE(log.ev.empty());
  t.SetNrRows(1);  // shrinking keeps the block that remains
  EXPECT_EQ(log.resizes.back(), (std::vector<int>{4, 3, 4, 1}));
  EXPECT_EQ(t.GetCellState(1, 2), 0);
  EXPECT_EQ(t.GetColName(1), "alpha");
}

// Names longer than 50 characters are cut to 50. The longest row name here is a default of three
// characters, such as "R-1".
TEST(DataTable, NamesAreCutAndFoundWithoutCaseAndBlanks) {
  TDataTable t(nullptr);
  t.Resize(3, 2);
  t.SetColName(1, std::string(60, 'x'));
  EXPECT_EQ(t.GetColName(1), std::string(50, 'x'));
  EXPECT_EQ(t.MaxColNameLength(), 50);
  EXPECT_EQ(t.MaxRowNameLength(), 3);
  // A name of non-ASCII characters is cut after 50 characters, not 50 bytes.
  std::string u;
  for (int i = 0; i < 55; ++i) u += "\xC3\xA4";
  t.SetRowName(1, u);
  // 55 two-byte characters are cut to 50, which leaves 100 bytes.
  EXPECT_EQ(t.GetRowName(1).size(), 100u);
  // Lookup ignores surrounding blanks and letter case. 0 means no column or row has that name.
  EXPECT_EQ(t.FindColIndex("  c-2  "), 2);
  EXPECT_EQ(t.FindColIndex("C-3"), 3);
  EXPECT_EQ(t.FindColIndex("C-9"), 0);
  EXPECT_EQ(t.FindRowIndex("r-2"), 2);
  // Column 0 and row 3 (the table has two rows) lie outside, so both give an empty name.
  EXPECT_EQ(t.GetColName(0), "");
  EXPECT_EQ(t.GetRowName(3), "");
  int names = 0;
  t.OnChangeNames = [&](TObject*) { ++names; };
  t.SetColName(4, "none");  // outside: nothing, no event
  EXPECT_EQ(names, 0);
  t.SetRowName(2, "b");
  EXPECT_EQ(names, 1);
}

TEST(DataTable, AttributesAndMasks) {
  TDataTable t(nullptr);
  t.Resize(3, 4);
  int att = 0;
  t.OnChangeAttrib = [&](TObject*) { ++att; };
  t.SetRowAttrib(2, -5);
  t.SetColAttrib(3, 1000);
  EXPECT_EQ(t.GetRowAttrib(2), -5);
  EXPECT_EQ(t.GetColAttrib(3), 1000);
  EXPECT_EQ(t.GetRowAttrib(5), 0);
  // The second argument is a bit mask: only masked bits take the new value. 0x0F0F with mask
  // 0x00FF and value 0x00F0 gives 0x0F00 | 0x00F0 = 0x0FF0 in every row.
  t.SetRowAttributes(0x0F0F);
  t.SetRowAttributes(0x00F0, 0x00FFu);  // low byte replaced, high byte kept
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(t.GetRowAttrib(r), 0x0FF0);
  // -1 sets every bit. The following call clears only the sign bit, leaving 0x7FFFFFFF.
  t.SetColAttributes(-1);
  t.SetColAttributes(0, 0x80000000u);
  EXPECT_EQ(t.GetColAttrib(1), 0x7FFFFFFF);
  // Six setter calls give six events, one per call, including each bulk call. The read of row 5
  // adds none.
  EXPECT_EQ(att, 6);
}

TEST(DataTable, NominalIdentifiers) {
  TDataTable t(nullptr);
  t.Resize(3, 2);
  int setup = 0;
  t.OnChangeSetup = [&](TObject*) { ++setup; };
  // An interval column never matches, so every added identifier takes a new slot; the
  // first one makes the column nominal.
  EXPECT_EQ(t.AddNominalID(2, "Red"), 1);
  EXPECT_EQ(t.GetMScaleType(2), TMScaleType::stNominal);
  EXPECT_EQ(t.AddNominalID(2, "green"), 2);
  // "RED" matches "Red" regardless of case, so it reuses slot 1 instead of taking a new one.
  EXPECT_EQ(t.AddNominalID(2, "RED"), 1);
  EXPECT_EQ(t.AddNominalID(9, "x"), 0);
  // Identifiers are cut to ten characters.
  EXPECT_EQ(t.AddNominalID(2, "abcdefghijk"), 3);
  EXPECT_EQ(t.GetNominalID(2, 3), "abcdefghij");
  // With the last argument false, lowercase "red" does not find "Red". An empty text finds
  // nothing.
  EXPECT_EQ(t.OrdinalOfNominalID(2, "red", true), 1);
  EXPECT_EQ(t.OrdinalOfNominalID(2, "red", false), 0);
  EXPECT_EQ(t.OrdinalOfNominalID(2, "", true), 0);
  // Column 2 is the only nominal column, so it is the only one listed.
  EXPECT_EQ(t.ListOfCategorialVars(), (TIntArray{2}));
  // Interval column: a matching slot text is not found, a non-empty identifier is refused
  // (with the event), an empty one clears the slot.
  t.SetMScaleType(2, TMScaleType::stInterval);
  EXPECT_EQ(t.OrdinalOfNominalID(2, "Red", true), 0);
  EXPECT_EQ(t.GetNominalID(2, 1), "");
  setup = 0;
  // The refusal still fires the setup event once. The later read of slot 4 shows nothing was
  // stored.
  t.SetNominalID(2, 4, "blue");
  EXPECT_EQ(setup, 1);
  t.SetMScaleType(2, TMScaleType::stOrdinal);
  EXPECT_EQ(t.GetNominalID(2, 4), "");
  EXPECT_EQ(t.GetNominalID(2, 1), "Red");  // the slots stayed through the scale change
  t.SetMScaleType(2, TMScaleType::stInterval);
  // On an interval column an empty identifier clears slot 1. The read after switching back to
  // ordinal shows it gone.
  t.SetNominalID(2, 1, "");
  t.SetMScaleType(2, TMScaleType::stOrdinal);
  EXPECT_EQ(t.GetNominalID(2, 1), "");
  setup = 0;
  // Slot 151 lies past the 150 slots and column 0 lies outside, so neither call changes anything
  // or fires an event.
  t.SetNominalID(2, 151, "x");
  t.SetNominalID(0, 1, "x");
  EXPECT_EQ(setup, 0);
  // Clearing empties the slots but leaves the scale type as it was.
  t.ClearNominalIDs(2);
  EXPECT_EQ(t.GetNominalID(2, 2), "");
  EXPECT_EQ(t.GetMScaleType(2), TMScaleType::stOrdinal);
  // Scale levels over ranges.
  t.SetMScaleType(1, TMScaleType::stRatio);
  t.SetMScaleType(3, TMScaleType::stUnknown);
  // The column range follows the same rule as MakeValidColRange: 0,0 means all columns and
  // reversed bounds are swapped, so (3,2) covers columns 2 and 3. With ratio, ordinal and unknown
  // columns, the highest is ratio and the lowest is unknown. A lone unknown column reports nominal
  // as highest.
  EXPECT_EQ(t.FindHighestMLevel(0, 0), TMScaleType::stRatio);
  EXPECT_EQ(t.FindHighestMLevel(3, 2), TMScaleType::stOrdinal);
  EXPECT_EQ(t.FindHighestMLevel(3, 3), TMScaleType::stNominal);
  EXPECT_EQ(t.FindLowestMLevel(0, 0), TMScaleType::stUnknown);
  EXPECT_EQ(t.FindLowestMLevel(1, 2), TMScaleType::stOrdinal);
}

TEST(DataTable, FullIdentifierListRaises) {
  TDataTable t(nullptr);
  t.SetName("Tab");
  t.SetMScaleType(1, TMScaleType::stNominal);
  // Every one of the 150 slots is filled, so any new identifier has nowhere to go.
  for (int k = 1; k <= 150; ++k) t.SetNominalID(1, k, "v" + std::to_string(k));
  t.SetElem(1, 1, 3);
  try {
    // The throw leaves the cell at its earlier value 3. The message names the table by the name
    // set above.
    t.SetElemNominal(1, 1, "new");
    FAIL();
  } catch (const EQYRDataTableError& e) {
    EXPECT_EQ(e.Message(), "Component \"Tab\": number of available nominal values exceeded");
  }
  EXPECT_EQ(t.GetElem(1, 1), 3.0);
  EXPECT_THROW(t.AddNominalID(1, "new"), EQYRDataTableError);
  // An identifier already present is found ignoring case, so no slot is needed and no error is
  // raised.
  EXPECT_EQ(t.AddNominalID(1, "V7"), 7);
}

TEST(DataTable, ElementsOfNominalColumnsRoundHalfToEven) {
  TDataTable t(nullptr);
  t.Resize(2, 4);
  int changes = 0;
  t.OnChange = [&](TObject*) { ++changes; };
  t.SetMScaleType(1, TMScaleType::stNominal);
  // On the nominal column, 2.5 reads back as 2 and 3.5 as 4. The matrix still holds the unrounded
  // 2.5. Column 2 is interval and returns 2.5 unchanged.
  t.SetElem(1, 1, 2.5);
  t.SetElem(1, 2, 3.5);
  t.SetElem(2, 1, 2.5);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(t.GetElem(1, 1), 2.0);
  EXPECT_EQ(t.GetElem(1, 2), 4.0);
  EXPECT_EQ(t.NumericData->GetVal(1, 1), 2.5);
  EXPECT_EQ(t.GetElem(2, 1), 2.5);
  t.SetElem(3, 1, 1.0);  // outside: ignored
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(t.GetElem(3, 1), 0.0);
  // Identifier cells.
  t.SetNominalID(1, 1, "low");
  t.SetNominalID(1, 2, "high");
  // 1.6 rounds to 2, which is the slot holding "high".
  t.SetElem(1, 3, 1.6);
  EXPECT_EQ(t.GetElemNominal(1, 3), "high");
  // 151 has no slot and is shown as its number. Empty slot 5 gives "". The large negative value is
  // cut to ten characters, "-123456789".
  t.SetElem(1, 3, 151);
  EXPECT_EQ(t.GetElemNominal(1, 3), "151");
  t.SetElem(1, 3, 5);
  EXPECT_EQ(t.GetElemNominal(1, 3), "");
  t.SetElem(1, 3, -123456789012.0);
  EXPECT_EQ(t.GetElemNominal(1, 3), "-123456789");
  EXPECT_EQ(t.GetElemNominal(2, 1), "");
  // "LOW" finds slot 1 ignoring case. "mid" is unknown and is added in the first free slot, 3.
  t.SetElemNominal(1, 4, "LOW");
  EXPECT_EQ(t.GetElem(1, 4), 1.0);
  t.SetElemNominal(1, 4, "mid");
  EXPECT_EQ(t.GetElem(1, 4), 3.0);
  EXPECT_EQ(t.GetNominalID(1, 3), "mid");
}

TEST(DataTable, CellStatesAndTheirEvents) {
  TDataTable t(nullptr);
  t.Resize(3, 3);
  EventLog log;
  log.Bind(t);
  t.SetCellState(2, 2, 0);  // unchanged: no event
  EXPECT_TRUE(log.ev.empty());
  t.SetCellState(2, 2, 64);
  // Column 4 lies outside the 3-by-3 table, so it is ignored and only one event was logged.
  t.SetCellState(4, 1, 1);
  EXPECT_EQ(log.ev, std::vector<std::string>{"CellState"});
  EXPECT_EQ(t.GetCellState(4, 1), 0);
  log.ev.clear();
  // Setting a cell empty fires both a cell-state and a value-change event.
  t.SetIsEmpty(1, 1, true);
  EXPECT_EQ(log.ev, (std::vector<std::string>{"CellState", "Change"}));
  EXPECT_TRUE(t.GetIsEmpty(1, 1));
  EXPECT_FALSE(t.GetIsNumber(1, 1));
  t.SetIsImputed(1, 1, true);
  // Empty together with imputed gives state 34. Clearing empty keeps imputed, and the cell counts
  // as a number again.
  EXPECT_EQ(t.GetCellState(1, 1), 34);
  t.SetIsEmpty(1, 1, false);
  EXPECT_TRUE(t.GetIsImputed(1, 1));
  EXPECT_TRUE(t.GetIsNumber(1, 1));
  // Outside the table no cell holds a number.
  EXPECT_FALSE(t.GetIsNumber(0, 1));
  EXPECT_FALSE(t.GetIsNumber(1, 4));
  t.SetCellState(3, 1, 128);
  EXPECT_TRUE(t.IfRowHasCellState(1, 128));
  EXPECT_FALSE(t.IfRowHasCellState(2, 128));
  EXPECT_FALSE(t.IfRowHasCellState(9, 255));
  EXPECT_TRUE(t.IfColHasCellState(2, 64));
  EXPECT_FALSE(t.IfColHasCellState(0, 255));
  // Row 1 holds the imputed cell (1,1) with 32 and cell (3,1) with 128, so two cells match the
  // mask.
  EXPECT_EQ(t.CountMarkedCellsInRow(1, 32 | 128), 2);
  EXPECT_EQ(t.CountMarkedCellsInColumn(2, 64), 1);
  // Markings: 64 <-> 128, 192 stays, bits 0..5 stay.
  t.SetCellState(1, 3, 192 | 5);
  t.SetCellState(2, 3, 64 | 2);
  log.ev.clear();
  t.ExchangeMarkings();
  EXPECT_EQ(log.ev, std::vector<std::string>{"CellState"});
  // (2,2) goes from 64 to 128 and (3,1) from 128 to 64. 192 has both marks and stays. In 64|2 only
  // the mark moves, giving 128|2.
  EXPECT_EQ(t.GetCellState(2, 2), 128);
  EXPECT_EQ(t.GetCellState(3, 1), 64);
  EXPECT_EQ(t.GetCellState(1, 3), 192 | 5);
  EXPECT_EQ(t.GetCellState(2, 3), 128 | 2);
  // Unmarking clears bits 64 and 128 only: 192|5 becomes 5.
  t.UnmarkAllCells();
  EXPECT_EQ(t.GetCellState(1, 3), 5);
  // The argument is XORed into every cell, so a zero cell becomes 0x21.
  t.InvertCellStates(0x21);
  EXPECT_EQ(t.GetCellState(1, 3), 5 ^ 0x21);
  EXPECT_EQ(t.GetCellState(3, 3), 0x21);
  t.SetAllCellStates(2);
  EXPECT_EQ(t.GetCellState(3, 2), 2);
}

TEST(DataTable, RangeRule) {
  TDataTable t(nullptr);
  t.Resize(4, 10);
  struct Case {
    int lo, hi, elo, ehi;
  };
  // Each case gives input bounds and expected bounds for 10 rows. 0,0 means all rows, reversed
  // bounds are swapped, bounds outside are clipped to 1..10, and 12,11 clips to 10,10.
  for (Case c : {Case{0, 0, 1, 10}, Case{5, 2, 2, 5}, Case{-3, 99, 1, 10}, Case{0, 4, 1, 4}, Case{12, 11, 10, 10}}) {
    int lo = c.lo, hi = c.hi;
    t.MakeValidRowRange(lo, hi);
    EXPECT_EQ(lo, c.elo) << c.lo << " " << c.hi;
    EXPECT_EQ(hi, c.ehi) << c.lo << " " << c.hi;
  }
  int lo = 0, hi = 0;
  t.MakeValidColRange(lo, hi);
  EXPECT_EQ(hi, 4);
  // An empty dimension gives an empty range.
  t.SetNrRows(0);
  lo = 3;
  hi = 7;
  t.MakeValidRowRange(lo, hi);
  EXPECT_LT(hi, lo);
  EXPECT_EQ(t.CountValidCells(0, 0, 0, 0), 0);
}

TEST(DataTable, CommentDropsControlCharacters) {
  TDataTable t(nullptr);
  int setup = 0;
  t.OnChangeSetup = [&](TObject*) { ++setup; };
  // CR, LF and tab are dropped, not replaced. The setup event fires once.
  t.SetFComment("line 1\r\nline\t2");
  EXPECT_EQ(t.Comment(), "line 1line2");
  EXPECT_EQ(setup, 1);
}

TEST(DataTable, AttachedMatrixStaysTheCallers) {
  auto* m = new TMatrix(nullptr);
  m->Resize(3, 2);
  m->SetVal(3, 2, 4.5);
  {
    TDataTable t(nullptr);
    // Attaching a matrix resets the scale type of column 1 from nominal to interval.
    t.SetMScaleType(1, TMScaleType::stNominal);
    EventLog log;
    log.Bind(t);
    t.AssignAnotherDataMatrix(m);
    EXPECT_EQ(t.NumericData, m);
    EXPECT_EQ(t.NrOfColumns(), 3);
    EXPECT_EQ(t.NrOfRows(), 2);
    EXPECT_EQ(t.GetElem(3, 2), 4.5);
    EXPECT_EQ(t.GetMScaleType(1), TMScaleType::stInterval);
    // The resize is told once, with the sizes before and after.
    EXPECT_EQ(log.ev, (std::vector<std::string>{"Resize", "Change", "Setup", "Names", "Attrib", "CellState"}));
    EXPECT_EQ(log.resizes, (std::vector<std::vector<int>>{{1, 1, 3, 2}}));
    log.ev.clear();
    m->SetVal(1, 1, 2.0);  // changes of the matrix reach the table
    EXPECT_EQ(log.ev, std::vector<std::string>{"Change"});
  }
  // The table is gone, the matrix lives on without its bindings.
  EXPECT_FALSE(m->OnChange);
  EXPECT_FALSE(m->OnSortExchange);
  EXPECT_EQ(m->GetVal(3, 2), 4.5);
  delete m;
}

TEST(DataTable, AttachedMatrixFreedFirstIsReplaced) {
  TDataTable t(nullptr);
  auto* m = new TMatrix(nullptr);
  m->Resize(2, 2);
  t.AssignAnotherDataMatrix(m);
  delete m;
  // After the caller deletes the attached matrix, the table still holds a usable matrix of the
  // same 2-by-2 size.
  ASSERT_NE(t.NumericData, nullptr);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 2);
  t.SetElem(2, 2, 1.5);
  EXPECT_EQ(t.GetElem(2, 2), 1.5);
}
