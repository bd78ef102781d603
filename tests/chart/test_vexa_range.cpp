// The data range of a chart layer and the fitting of the ranges to the data: margins,
// minimum spans, logarithmic axes, joint layers, isometric charts and the zoom history.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

struct Range : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    v = new TVexa(form);
    v->SetParent(form);
    v->SetBounds(0, 0, 270, 160);
    form->Show();
  }
  void TearDown() override { delete form; }
  // Appends an item of any kind at the given points.
  void Item(uint8_t kind, double x, double y, double x2 = 0, double y2 = 0) {
    v->AddMark(x, y, 1);
    TChartItem it;
    v->GetItem(v->NumItems() - 1, it);
    it.Kind = kind;
    it.X2 = x2;
    it.Y2 = y2;
    v->SetItem(v->NumItems() - 1, it);
  }
  struct R {
    double xl, yl, xh, yh;
  };
  R Data(int layer, double margin = 0, double minSpan = 0) const {
    R r{};
    v->DataRange(layer, margin, minSpan, r.xl, r.yl, r.xh, r.yh);
    return r;
  }
  R Now(int layer) const {
    return {v->GetScalePropsX(layer)->RangeLow(), v->GetScalePropsY(layer)->RangeLow(),
            v->GetScalePropsX(layer)->RangeHigh(), v->GetScalePropsY(layer)->RangeHigh()};
  }
  static void Expect(const R& got, const R& want, double tol = 1e-9) {
    EXPECT_NEAR(got.xl, want.xl, tol);
    EXPECT_NEAR(got.yl, want.yl, tol);
    EXPECT_NEAR(got.xh, want.xh, tol);
    EXPECT_NEAR(got.yh, want.yh, tol);
  }
  TForm* form = nullptr;
  TVexa* v = nullptr;
};

}  // namespace

TEST_F(Range, AutoRangeCases) {
  const double f = std::pow(10.0, 0.2);  // exp(0.1 * ln 100)
  struct Case {
    const char* what;
    std::vector<std::array<double, 2>> marks;
    bool logX;
    double margin, minSpan;
    R want;
  } cases[] = {
      {"one mark", {{2, 3}}, false, 0, 0, {1, 2, 3, 4}},
      {"margin 10 linear", {{0, 0}, {100, 100}}, false, 10, 0, {-10, -10, 110, 110}},
      {"margin 10 logarithmic", {{1, 0}, {100, 100}}, true, 10, 0, {1 / f, -10, 100 * f, 110}},
      {"empty layer", {}, false, 5, 5, {-1, -1, 1, 1}},
      {"minimum span", {{100, -101}, {101, -100}}, false, 0, 10, {100 - 10.05, -101, 101 + 10.05, -100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    v->ClearItems();
    v->Scale1X()->SetLogarithmic(false);
    v->SetRange(1, 1, 0, 100, 1);
    v->Scale1X()->SetLogarithmic(c.logX);
    for (const auto& m : c.marks) v->AddMark(m[0], m[1], 1);
    v->AutoRange(1, c.margin, c.minSpan);
    Expect(Now(1), c.want);
  }
  EXPECT_NEAR(1 / f, 0.631, 1e-3);
  EXPECT_NEAR(100 * f, 158.5, 0.1);
  v->Scale1X()->SetLogarithmic(false);
  // DataRange itself: an empty layer gives zeros.
  Expect(Data(3), {0, 0, 0, 0});
}

TEST_F(Range, WhichItemsAndPointsCount) {
  Item(7, 5, 5);      // a text: its position counts, not its extent
  Item(2, 1, 6, 8, 7);  // a line: both ends
  Item(9, 3, 3, 1, 4);  // an ellipse: the box around its centre
  Item(12, -50, -50);   // a relative move: no world position
  Item(16, 60, 60);     // a box of pixel half sizes: none either
  Item(10, 70, 70);     // no item kind at all
  const double inf = std::numeric_limits<double>::infinity();
  Item(1, inf, 2);  // one infinite point would make every range infinite
  Item(1, 2, std::numeric_limits<double>::quiet_NaN());
  Item(4, 4, 4, -inf, 4);  // the finite corner of a rectangle counts
  Expect(Data(1), {1, -1, 8, 7});
  // Items of other layers do not count.
  v->SetActiveLayer(2);
  v->AddMark(100, 100, 1);
  Expect(Data(1), {1, -1, 8, 7});
  Expect(Data(2), {100, 100, 100, 100});
  Expect(Data(2, 10, 0), {100, 100, 100, 100});
  Expect(Data(17), {0, 0, 0, 0});
}

TEST_F(Range, AllLayersMergeJointLayersWithoutHistory) {
  v->AddMark(0, 0, 1);
  v->AddMark(10, 5, 1);
  v->SetActiveLayer(2);
  v->AddMark(20, 100, 1);
  v->AddMark(30, 200, 1);
  v->JointLayers()->SetXControlledBy(2, 1);
  const int history = v->ZoomHistoryCount();
  v->AutoRange(0, 0);
  Expect(Now(1), {0, 0, 30, 5});
  Expect(Now(2), {0, 100, 30, 200});
  Expect(Now(3), {-1, -1, 1, 1});
  EXPECT_EQ(v->ZoomHistoryCount(), history);
  v->AutoRange(0, 10);
  Expect(Now(1), {-3, -0.5, 33, 5.5});
  Expect(Now(2), {-3, 90, 33, 210});
  // A hidden layer does not widen its controller.
  v->SetLayerVisible(2, false);
  v->AutoRange(0, 0);
  Expect(Now(1), {0, 0, 10, 5});
  // One layer saves the history.
  v->AutoRange(1, 10);
  EXPECT_EQ(v->ZoomHistoryCount(), history + 1);
}

TEST_F(Range, OnlyYAndIsometric) {
  v->AddMark(0, 0, 1);
  v->AddMark(10, 20, 1);
  v->SetRange(1, -5, 0, 5, 1);
  v->SetIsometric(true);
  v->AutoRange(1, 0);
  // The chart area is 200 x 100 pixels: the Y span follows the X span, centred on the data.
  const double span = 10 * 101.0 / 201.0;
  Expect(Now(1), {0, 10 - span / 2, 10, 10 + span / 2});
  v->SetRange(1, -5, 0, 5, 1);
  v->AutoRangeY(1, 0);
  EXPECT_FALSE(v->Isometric());
  Expect(Now(1), {-5, 0, 5, 20});
  v->SetRange(1, -5, 0, 5, 1);
  v->AutoRangeY(0, 0);
  Expect(Now(1), {-5, 0, 5, 20});
  // Values outside 0..16 change nothing.
  v->AutoRange(17, 0);
  v->AutoRangeY(-1, 0);
  Expect(Now(1), {-5, 0, 5, 20});
}

TEST_F(Range, OneRepaintPerAutoRange) {
  v->AddMark(1, 1, 1);
  v->AddMark(2, 3, 1);
  int paints = 0;
  v->OnScalesRendered = [&](TObject*, TCanvas*, int32_t, int32_t) { ++paints; };
  v->AutoRange(1, 5);
  EXPECT_EQ(paints, 1);
  paints = 0;
  v->AutoRange(0, 5);
  EXPECT_EQ(paints, 1);
}
