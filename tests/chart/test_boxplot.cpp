// Box plot: statistics and boxes per column, the column labels, the settings' rules, the
// orientation, auto-ranging and the attached table (hooks, chaining, destruction).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/QYR_stringl.h"
#include "chart/QYR_boxplot.h"
#include "gui/QYR_ntabed.h"
#include "platform/Forms.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

struct BoxPlot : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 500, 400);
    bp = new TBoxPlot(form);
    bp->SetName("Box1");
    bp->SetParent(form);
    bp->SetBounds(0, 0, 400, 320);
    form->Show();
  }
  void TearDown() override { delete form; }
  // Pixel of the chart-area bitmap at control pixel (x, y).
  TColor At(int x, int y) const {
    return bp->ChartBitmap()->Canvas()->Pixels(x - bp->MarginLeft(), y - bp->MarginTop());
  }
  TPoint Map(double x, double y) const {
    int32_t px, py;
    bp->WorldToPixel(1, x, y, px, py);
    return TPoint(px, py);
  }
  // Column c of n values a, a + step, ...
  static void FillColumn(TDataTable* t, int c, double a, double step) {
    for (int r = 1; r <= t->NrOfRows(); ++r) t->SetElem(c, r, a + (r - 1) * step);
  }
  std::vector<TChartItem> ItemsOfKind(int kind) const {
    std::vector<TChartItem> v;
    for (int i = 0; i < bp->NumItems(); ++i) {
      TChartItem it;
      bp->GetItem(i, it);
      if (it.Kind == kind) v.push_back(it);
    }
    return v;
  }
  TForm* form = nullptr;
  TBoxPlot* bp = nullptr;
};

// Quartile of the sorted values x1..xn: k = trunc((n + 1) p), f its fraction.
double Quartile(const std::vector<double>& x, double p) {
  const int n = static_cast<int>(x.size());
  int k = static_cast<int>((n + 1) * p);
  double f = (n + 1) * p - k;
  if (k == 0) k = 1, f = 0;
  if (k > n - 1) k = n - 1, f = 0;
  return x[k - 1] + (x[k] - x[k - 1]) * f;
}

}  // namespace

// A new plot: one box over 100 random values, drawn at the pixels of the statistics
// computed here from the sorted column.
TEST_F(BoxPlot, NewPlotShowsOneBoxAtItsStatistics) {
  EXPECT_EQ(bp->Caption(), "BoxPlot");
  TDataTable* t = bp->Data();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->NrOfColumns(), 1);
  ASSERT_EQ(t->NrOfRows(), 100);
  std::vector<double> x;
  for (int r = 1; r <= 100; ++r) x.push_back(t->GetElem(1, r));
  std::sort(x.begin(), x.end());
  EXPECT_LT(x.front(), -1.0);  // spread like standard-normal values
  EXPECT_GT(x.back(), 1.0);
  const double q1 = Quartile(x, 0.25), q2 = Quartile(x, 0.5), q3 = Quartile(x, 0.75);
  EXPECT_DOUBLE_EQ(bp->StatMin(1), x.front());
  EXPECT_DOUBLE_EQ(bp->StatMax(1), x.back());
  EXPECT_DOUBLE_EQ(bp->StatQuartile(1, 1), q1);
  EXPECT_DOUBLE_EQ(bp->StatQuartile(1, 2), q2);
  EXPECT_DOUBLE_EQ(bp->StatQuartile(1, 3), q3);
  EXPECT_EQ(ItemsOfKind(4).size(), 1u);  // one box

  bp->AutoRange(10);
  bp->Redraw();
  const int left = Map(1 - 0.5 / 2, 0).X, right = Map(1 + 0.5 / 2, 0).X, mid = Map(1, 0).X;
  const int xq = Map(1 - 0.5 / 4, 0).X;  // inside the box, off the mean mark
  // box edges and median in the line colour, the body between them
  EXPECT_EQ(At(xq, Map(1, q1).Y), clBlack);
  EXPECT_EQ(At(xq, Map(1, q3).Y), clBlack);
  EXPECT_EQ(At(xq, Map(1, q2).Y), clBlack);
  EXPECT_EQ(At(left, (Map(1, q1).Y + Map(1, q2).Y) / 2), clBlack);
  EXPECT_EQ(At(right, (Map(1, q1).Y + Map(1, q2).Y) / 2), clBlack);
  const int bodyRow = (Map(1, q1).Y + Map(1, q2).Y) / 2;
  if (std::abs(Map(1, q1).Y - Map(1, q2).Y) > 4) {
    EXPECT_EQ(At(xq, bodyRow), TColor(0xE9E9E9));
  }
  // whiskers up to the extremes, nothing beside them
  const int wy = (Map(1, q3).Y + Map(1, x.back()).Y) / 2;
  EXPECT_EQ(At(mid, wy), clBlack);
  EXPECT_EQ(At(mid + 4, wy), clWhite);
  const int wl = (Map(1, q1).Y + Map(1, x.front()).Y) / 2;
  EXPECT_EQ(At(mid, wl), clBlack);
  // without the marks of the extremes the whiskers end there
  bp->SetShowMinMax(false);
  EXPECT_EQ(At(mid, Map(1, x.back()).Y + 1), clBlack);
  EXPECT_EQ(At(mid, Map(1, x.back()).Y - 2), clWhite);
  EXPECT_EQ(At(mid, Map(1, x.front()).Y - 1), clBlack);
}

// Settings: clamping, ignored symbols, orientation switches, auto-range, null table.
TEST_F(BoxPlot, SettingsRules) {
  bp->SetBoxWidth(1.5);
  EXPECT_EQ(bp->BoxWidth(), 1.0);
  bp->SetBoxWidth(-0.2);
  EXPECT_EQ(bp->BoxWidth(), 0.0);
  bp->SetSymbolMean(60);
  EXPECT_EQ(bp->SymbolMean(), 5);
  bp->SetSymbolMean(51);
  EXPECT_EQ(bp->SymbolMean(), 51);
  // SymbolMedian 0 draws the median as a line; another code as a mark.
  const size_t lines = ItemsOfKind(2).size();
  bp->SetSymbolMedian(3);
  EXPECT_EQ(ItemsOfKind(2).size(), lines - 1);
  EXPECT_EQ(ItemsOfKind(1).size(), 4u);  // min, max, mean, median

  bp->SetRange(1, 0.5, -3, 1.5, 4);
  bp->SetOrientation(TBoxPlotOrientation::bpltHorizontal);
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeLow(), -3);
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeHigh(), 4);
  EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeLow(), 0.5);
  EXPECT_TRUE(bp->Scale1X()->Visible());
  EXPECT_FALSE(bp->Scale1Y()->Visible());
  EXPECT_EQ(bp->TextLabel(1)->AttachToData(), TTxtLblAttachMode::tlamYOnly);
  EXPECT_EQ(bp->TextLabel(1)->Alignment(), TAlignment::taRightJustify);
  EXPECT_DOUBLE_EQ(bp->TextLabel(1)->PosX(), bp->Width() - 8 - bp->MarginRight());
  // the box lies along X now
  auto box = ItemsOfKind(4).at(0);
  EXPECT_DOUBLE_EQ(box.Y, 1 - bp->BoxWidth() / 2);
  bp->SetOrientation(TBoxPlotOrientation::bpltVertical);
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeLow(), 0.5);
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeHigh(), 1.5);
  EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeLow(), -3);
  EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeHigh(), 4);
  EXPECT_FALSE(bp->Scale1X()->Visible());
  EXPECT_TRUE(bp->Scale1Y()->Visible());

  // Labels above the chart with a negative position.
  TBoxPlotLabel tpl;
  tpl.SetPosition(-5);
  bp->SetLabels(&tpl);
  EXPECT_DOUBLE_EQ(bp->TextLabel(1)->PosY(), bp->MarginTop() + 5);
  EXPECT_EQ(bp->TextLabel(1)->VerticalAlignment(), TVerticalAlignment::vaTop);

  // AutoRange(10) on data 0..50 in three columns.
  TDataTable t(nullptr);
  t.Resize(3, 11);
  FillColumn(&t, 1, 0, 5);
  FillColumn(&t, 2, 10, 1);
  FillColumn(&t, 3, 20, 2);
  bp->SetData(&t);
  bp->AutoRange(10);
  EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeLow(), -5);
  EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeHigh(), 55);
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeLow(), 0);
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeHigh(), 4);
  bp->SetOrientation(TBoxPlotOrientation::bpltHorizontal);
  bp->AutoRange(0);
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeLow(), 0);
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeHigh(), 50);
  EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeHigh(), 4);

  // No table: an error, nothing changed.
  const int items = bp->NumItems();
  try {
    bp->SetData(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EQYRVexaError& e) {
    EXPECT_EQ(e.Message(), "Component \"Box1\": no data table");
  }
  EXPECT_EQ(bp->Data(), &t);
  EXPECT_EQ(bp->NumItems(), items);
  bp->SetData(bp->Data());  // the same table again: still hooked once
  int changes = 0;
  bp->OnDataRendered = [&](TObject*, TCanvas*, int32_t, int32_t) { ++changes; };
  t.SetElem(1, 1, 1);
  EXPECT_EQ(changes, 1);
}

// Labels: names of the first 30 columns; those beyond the table's columns are hidden.
// OnBeforeBoxDraw recolours one box.
TEST_F(BoxPlot, LabelsAndPerBoxColours) {
  TDataTable t(nullptr);
  t.Resize(35, 4);
  for (int c = 1; c <= 35; ++c) FillColumn(&t, c, c, 1);
  t.SetColName(2, "Weight\\0d");  // hex escapes are processed
  bp->SetData(&t);
  EXPECT_EQ(ItemsOfKind(4).size(), 35u);
  for (int i = 1; i <= 30; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(bp->TextLabel(i)->Visible());
    EXPECT_DOUBLE_EQ(bp->TextLabel(i)->PosX(), i);
  }
  EXPECT_EQ(bp->TextLabel(1)->Caption(), "C-1");
  EXPECT_EQ(bp->TextLabel(30)->Caption(), "C-30");
  EXPECT_EQ(bp->TextLabel(2)->Caption(), ProcessHexChars("Weight\\0d"));

  t.Resize(3, 11);
  for (int c = 1; c <= 3; ++c) FillColumn(&t, c, 0, 1);  // 0..10: quartiles 2, 5, 8
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(bp->TextLabel(i)->Visible()) << i;
  for (int i = 4; i <= 30; ++i) EXPECT_FALSE(bp->TextLabel(i)->Visible()) << i;

  std::vector<int> seen;
  bp->OnBeforeBoxDraw = [&](TObject* s, int32_t col, TColor&, TColor& body, TColor&, TColor&, TColor&, TColor&) {
    EXPECT_EQ(s, bp);
    seen.push_back(col);
    if (col == 2) body = clRed;
  };
  bp->SetRange(1, 0, -1, 4, 11);
  bp->Redraw();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  const auto boxes = ItemsOfKind(4);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].FillColor, TColor(0xE9E9E9));
  EXPECT_EQ(boxes[1].FillColor, clRed);
  EXPECT_EQ(boxes[2].FillColor, TColor(0xE9E9E9));
  for (int c = 1; c <= 3; ++c) {
    const TPoint p = Map(c - 0.1, 3.5);
    EXPECT_EQ(At(p.X, p.Y), c == 2 ? clRed : TColor(0xE9E9E9)) << c;
  }
  // A column without numbers gets no box but keeps its label.
  for (int r = 1; r <= 11; ++r) t.SetCellState(3, r, 1);
  t.ChangedData();  // a change notification (writing the value held would tell no one)
  EXPECT_EQ(ItemsOfKind(4).size(), 2u);
  EXPECT_TRUE(bp->TextLabel(3)->Visible());
  // Nor does a column one of whose numbers is NaN: its quartiles, percentiles and mean are
  // NaN, and nothing of it is drawn.
  t.SetElem(2, 5, std::nan(""));
  EXPECT_TRUE(std::isnan(bp->StatQuartile(2, 1)) && std::isnan(bp->StatQuartile(2, 2)) &&
              std::isnan(bp->StatQuartile(2, 3)));
  EXPECT_TRUE(std::isnan(bp->StatPercentile(2, false)) && std::isnan(bp->StatPercentile(2, true)));
  EXPECT_EQ(ItemsOfKind(4).size(), 1u);
  for (int i = 0; i < bp->NumItems(); ++i) {
    TChartItem it;
    bp->GetItem(i, it);
    EXPECT_FALSE(std::isnan(it.X) || std::isnan(it.Y) || std::isnan(it.X2) || std::isnan(it.Y2)) << i;
  }
  EXPECT_TRUE(bp->TextLabel(2)->Visible());
}

// The table's change event holds one handler: the plot keeps the one it found (a table
// editor's), calls it after its own and puts it back when it lets go.  A destroyed table
// is dropped and never read again.
TEST_F(BoxPlot, AttachedTableKeepsItsEditorAndMayBeDestroyed) {
  auto* ed = new TNTabEd(form);
  ed->SetParent(form);
  ed->SetBounds(0, 320, 400, 80);
  ed->Data->Resize(2, 5);
  int edits = 0;
  ed->OnChange = [&](TObject*) { ++edits; };
  bp->SetData(ed->Data);
  ed->Data->SetElem(1, 1, 42);
  EXPECT_EQ(edits, 1);
  EXPECT_DOUBLE_EQ(bp->StatMax(1), 42);

  // Another table: the editor's handler is back on its table, alone.
  TDataTable other(nullptr);
  other.Resize(1, 3);
  bp->SetData(&other);
  ed->Data->SetElem(1, 2, 7);
  EXPECT_EQ(edits, 2);
  EXPECT_DOUBLE_EQ(bp->StatMax(1), 0);  // the plot follows the other table now

  // The editor's table destroyed under the plot.
  bp->SetData(ed->Data);
  auto* t = new TDataTable(nullptr);
  t->Resize(2, 5);
  ed->AssignAnotherDataMatrix(t);  // frees the editor's own table
  EXPECT_EQ(bp->Data(), nullptr);
  EXPECT_EQ(bp->NumItems(), 0);
  for (int i = 1; i <= 30; ++i) EXPECT_FALSE(bp->TextLabel(i)->Visible()) << i;
  bp->Redraw();
  bp->AutoRange(5);
  bp->Paint();
  bp->SetData(t);
  EXPECT_EQ(ItemsOfKind(4).size(), 2u);
  EXPECT_TRUE(bp->TextLabel(2)->Visible());
  delete t;
  EXPECT_EQ(bp->Data(), nullptr);

  // A table shared with an editor that lets go of it first: the plot keeps the editor's
  // hook and puts it back when it lets go too, but that hook calls no editor any more.
  TDataTable shared(nullptr);
  shared.Resize(1, 4);
  ed->AssignAnotherDataMatrix(&shared);
  bp->SetData(&shared);
  delete ed;  // the plot's hook stays on the table
  shared.SetElem(1, 2, 5);
  EXPECT_DOUBLE_EQ(bp->StatMax(1), 5);  // the plot still follows the table
  TDataTable last(nullptr);
  bp->SetData(&last);
  shared.SetElem(1, 1, 3);  // reaches no one (the sanitizers see a call of the deleted editor)
}

// Several controls on one table, freed in any order: the ones left follow the table, and
// the program's handler, set at any time, is called on every change (the sanitizer build
// reports a call of a freed plot or editor).
TEST_F(BoxPlot, ControlsSharingATableMayGoInAnyOrder) {
  struct TCase {
    const char* Name;
    bool EditorFirst;  // the editor attached before the plots
    int Freed;         // 0: the first plot, 1: the editor
  };
  const TCase cases[] = {{"two plots, then an editor; the first plot freed", false, 0},
                         {"an editor, then two plots; the first plot freed", true, 0},
                         {"an editor, then two plots; the editor freed", true, 1},
                         {"two plots, then an editor; the editor freed", false, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDataTable table(nullptr);
    table.Resize(1, 4);
    int program = 0;
    table.OnChange = [&](TObject*) { ++program; };
    TNTabEd* ed = nullptr;
    auto attachEditor = [&] {
      ed = new TNTabEd(form);
      ed->SetParent(form);
      ed->AssignAnotherDataMatrix(&table);
    };
    if (c.EditorFirst) attachEditor();
    auto* first = new TBoxPlot(form);
    first->SetParent(form);
    first->SetBounds(0, 0, 200, 150);
    first->SetData(&table);
    bp->SetData(&table);
    if (!c.EditorFirst) attachEditor();
    if (c.Freed == 0)
      delete first;
    else
      delete ed;
    table.SetElem(1, 2, 9);
    EXPECT_EQ(program, 1);
    EXPECT_DOUBLE_EQ(bp->StatMax(1), 9);
    if (c.Freed == 0) {
      EXPECT_DOUBLE_EQ(ed->Elem(1, 2), 9);
      delete ed;
    } else {
      EXPECT_DOUBLE_EQ(first->StatMax(1), 9);
      delete first;
    }
    table.SetElem(1, 3, 11);
    EXPECT_EQ(program, 2);
    EXPECT_DOUBLE_EQ(bp->StatMax(1), 11);
    TDataTable other(nullptr);
    bp->SetData(&other);
  }
}

// The plot follows its table's names and size, also where the values move without a
// change of values being told (a column removed, a row inserted, a resize): the labels
// take the names, the boxes the statistics of the columns now there.
TEST_F(BoxPlot, FollowsTheNamesAndTheSizeOfItsTable) {
  TDataTable t(nullptr);
  t.Resize(3, 11);
  for (int c = 1; c <= 3; ++c) FillColumn(&t, c, 10 * c, 1);  // column c holds 10c .. 10c + 10
  bp->SetData(&t);
  bp->SetRange(1, 0, -5, 4, 45);
  t.SetColName(2, "Weight");
  EXPECT_EQ(bp->TextLabel(2)->Caption(), "Weight");
  // Without column 1 the columns 20..30 and 30..40 are columns 1 and 2: two labels, two
  // boxes, the first from 22 to 28.
  t.RemoveColumn(1);
  EXPECT_EQ(bp->TextLabel(1)->Caption(), "Weight");
  EXPECT_EQ(bp->TextLabel(2)->Caption(), "C-3");
  EXPECT_FALSE(bp->TextLabel(3)->Visible());
  EXPECT_EQ(ItemsOfKind(4).size(), 2u);
  EXPECT_DOUBLE_EQ(bp->StatQuartile(1, 1), 22);
  EXPECT_DOUBLE_EQ(bp->StatQuartile(1, 3), 28);
  const int inBox = Map(1 - 0.1, 0).X;
  EXPECT_EQ(At(inBox, Map(0, 23.5).Y), TColor(0xE9E9E9));
  // A row of zeros inserted: the lower whisker reaches 0.
  t.InsertRow(1);
  EXPECT_DOUBLE_EQ(bp->StatMin(1), 0);
  EXPECT_EQ(At(Map(1, 0).X, Map(0, 10).Y), clBlack);
  // Nine more rows of zeros: ten zeros and 20..30 put the box from 0 to 25.5.
  t.Resize(2, 21);
  EXPECT_DOUBLE_EQ(bp->StatQuartile(1, 1), 0);
  EXPECT_DOUBLE_EQ(bp->StatQuartile(1, 3), 25.5);
  EXPECT_EQ(At(inBox, Map(0, 10).Y), TColor(0xE9E9E9));
  // A third column: its label and box.
  t.Resize(3, 21);
  EXPECT_TRUE(bp->TextLabel(3)->Visible());
  EXPECT_EQ(bp->TextLabel(3)->Caption(), "C-3");
  EXPECT_EQ(ItemsOfKind(4).size(), 3u);
  // Names read with the values of an ASC file.
  const std::string file = qyrtest::TempPath("boxplot_names.asc");
  qyrtest::WriteText(file,
                     "named columns\n2\t;nr. of columns\n3\t;nr. of rows\n"
                     "FALSE TRUE FALSE FALSE\t;row attributes, column names, row names\n"
                     "Height Load\n1 10\n2 20\n3 30\n");
  ASSERT_EQ(t.ReadFromASC(file, 1, 1, true), 0);
  std::filesystem::remove(file);
  EXPECT_EQ(bp->TextLabel(1)->Caption(), "Height");
  EXPECT_EQ(bp->TextLabel(2)->Caption(), "Load");
  EXPECT_EQ(bp->TextLabel(3)->Caption(), "C-3");
}

// Only number cells count, and a cell stops or starts counting by its state alone: an
// undefined or empty cell leaves the box at once, a number again comes back.
TEST_F(BoxPlot, FollowsTheStatesOfItsCells) {
  TDataTable t(nullptr);
  t.Resize(1, 11);
  FillColumn(&t, 1, 0, 1);  // 0 .. 10
  bp->SetData(&t);
  t.SetCellState(1, 11, csUndefined);
  EXPECT_DOUBLE_EQ(bp->StatMax(1), 9);
  EXPECT_DOUBLE_EQ(bp->StatMean(1), 4.5);
  t.SetIsEmpty(1, 1, true);
  EXPECT_DOUBLE_EQ(bp->StatMin(1), 1);
  EXPECT_DOUBLE_EQ(bp->StatMean(1), 5);
  t.SetCellState(1, 11, 0);
  t.SetIsEmpty(1, 1, false);
  EXPECT_DOUBLE_EQ(bp->StatMin(1), 0);
  EXPECT_DOUBLE_EQ(bp->StatMax(1), 10);
  EXPECT_DOUBLE_EQ(bp->StatMean(1), 5);
}

// Switching painting on shows the table as it is then: a value and a name set while
// painting was suppressed are in the statistics, the labels and the picture.
TEST_F(BoxPlot, ShowsWhatItsTableToldWhilePaintingWasSuppressed) {
  TDataTable t(nullptr);
  t.Resize(1, 11);
  FillColumn(&t, 1, 81, 1);  // 81 .. 91
  bp->SetData(&t);
  bp->SetRange(1, 0, 0, 2, 1000);
  const TPoint whisker = Map(1, 500);
  EXPECT_EQ(At(whisker.X, whisker.Y), clWhite);
  int paints = 0;
  bp->OnDataRendered = [&](TObject*, TCanvas*, int32_t, int32_t) { ++paints; };
  bp->SetSuppressPaint(true);
  t.SetElem(1, 11, 999);
  t.SetColName(1, "Load");
  EXPECT_EQ(paints, 0);
  bp->SetSuppressPaint(false);
  EXPECT_EQ(paints, 1);
  EXPECT_DOUBLE_EQ(bp->StatMax(1), 999);
  EXPECT_EQ(bp->TextLabel(1)->Caption(), "Load");
  EXPECT_EQ(At(whisker.X, whisker.Y), clBlack);  // the upper whisker up to 999
  EXPECT_EQ(At(whisker.X + 6, whisker.Y), clWhite);
}

// A handler that throws while the plot catches up on its table (the box event, or a
// column label's notice) leaves it painting: switching painting on shows the table as it
// is then, the exception comes once, and the plot follows its table from then on.
TEST_F(BoxPlot, PaintsAgainAfterAThrowingHandlerWhenPaintingIsSwitchedOn) {
  for (const bool fromLabel : {false, true}) {
    SCOPED_TRACE(fromLabel ? "label notice" : "box event");
    TDataTable t(nullptr);
    t.Resize(2, 11);
    FillColumn(&t, 1, 81, 1);  // 81 .. 91
    FillColumn(&t, 2, 1, 1);
    bp->SetData(&t);
    bp->SetRange(1, 0, 0, 3, 1000);
    int paints = 0;
    bp->OnDataRendered = [&](TObject*, TCanvas*, int32_t, int32_t) { ++paints; };
    bool refuse = true;
    if (fromLabel)
      bp->TextLabel(1)->OnChange = [&](TObject*) {
        if (refuse) throw std::runtime_error("refused");
      };
    else
      bp->OnBeforeBoxDraw = [&](TObject*, int32_t, TColor&, TColor&, TColor&, TColor&, TColor&, TColor&) {
        if (refuse) throw std::runtime_error("refused");
      };
    bp->SetSuppressPaint(true);
    t.SetElem(1, 11, 999);
    t.SetColName(1, fromLabel ? "Load" : "Mass");
    EXPECT_THROW(bp->SetSuppressPaint(false), std::runtime_error);
    EXPECT_FALSE(bp->SuppressPaint());
    EXPECT_EQ(paints, 1);
    EXPECT_DOUBLE_EQ(bp->StatMax(1), 999);
    EXPECT_EQ(bp->TextLabel(1)->Caption(), fromLabel ? "Load" : "Mass");
    EXPECT_EQ(ItemsOfKind(ikRectangle).size(), 2u);  // both boxes
    refuse = false;
    t.SetElem(1, 11, 500);
    EXPECT_EQ(paints, 2);
    EXPECT_DOUBLE_EQ(bp->StatMax(1), 500);
    bp->OnDataRendered = nullptr;
    bp->OnBeforeBoxDraw = nullptr;
    bp->TextLabel(1)->OnChange = nullptr;
  }
}

// A column from -1.5e308 to 1.5e308, whose span is no double: AutoRange widens it by the
// margin up to the ends of the doubles (a margin beyond them stops there), and the box is
// drawn at its quartiles.
TEST_F(BoxPlot, AutoRangeOfDataWiderThanTheDoubles) {
  TDataTable t(nullptr);
  t.Resize(1, 11);
  for (int r = 1; r <= 11; ++r) t.SetElem(1, r, (r - 6) * 3e307);
  bp->SetData(&t);
  for (const auto& [margin, high] : {std::pair{5.0, 1.65e308}, std::pair{10.0, DBL_MAX}, std::pair{0.0, 1.5e308}}) {
    SCOPED_TRACE(margin);
    bp->AutoRange(margin);
    EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeLow(), -high);
    EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeHigh(), high);
    EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeHigh(), 2);
  }
  bp->AutoRange(5);
  bp->Redraw();
  const double q1 = bp->StatQuartile(1, 1), q3 = bp->StatQuartile(1, 3);
  EXPECT_EQ(q1, -3 * 3e307);  // the 3rd and the 9th of 11 values
  EXPECT_EQ(q3, 3 * 3e307);
  const int xq = Map(1 - 0.5 / 4, 0).X;
  EXPECT_EQ(At(xq, Map(1, q1).Y), clBlack);
  EXPECT_EQ(At(xq, Map(1, q3).Y), clBlack);
  EXPECT_NE(At(xq, Map(1, q3).Y - 3), clBlack);
}
