// The chart as a control: the standard layouts, setters of the published properties that
// paint or do not, and the events of entering and leaving.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "platform/QtGraphics.h"

using namespace qyr;

namespace {

// Fixture with a 600 x 400 form holding a 500 x 320 chart named Chart1; paints counts each
// OnScalesRendered call and stands for the number of paints, so tests reset it to 0 just before
// the step they measure.
struct Control : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 600, 400);
    v = new TVexa(form);
    v->SetName("Chart1");
    v->SetParent(form);
    v->SetBounds(0, 0, 500, 320);
    form->Show();
    v->OnScalesRendered = [this](TObject*, TCanvas*, int32_t, int32_t) { ++paints; };
  }
  // Only the form is deleted here; the chart, created with the form as owner, has no delete of its
  // own.
  void TearDown() override { delete form; }
  TForm* form = nullptr;
  TVexa* v = nullptr;
  int paints = 0;
};

// One axis of a preset: visible, far side (top / right), ScalePos, caption position,
// alignment and anchor.
struct Axis {
  bool visible;
  // far picks the axis's far side: slTop for an X axis, slRight for a Y axis, as the checks below
  // read it.
  bool far;
  int pos, capX, capY;
  TAlignment align;
  TScaleUnitAnchor anchor;
};
// Short aliases keep each axis of the preset table on one line.
constexpr auto L = TAlignment::taLeftJustify, R = TAlignment::taRightJustify, C = TAlignment::taCenter;
constexpr auto TL = TScaleUnitAnchor::uaSclTopLft, SC = TScaleUnitAnchor::uaSclCenter;
// HX and HY describe the hidden axes a preset leaves behind, with their caption settings still
// checked.
constexpr Axis HX{false, false, 0, 10, 100, C, SC};
constexpr Axis HY{false, false, 0, 10, 100, R, TL};
constexpr Axis X1{true, false, 0, 0, 22, C, SC};
// YL(pos) is a visible left Y axis at ScalePos pos; stacked presets use 0, 50, 100 and 150.
constexpr Axis YL(int pos) { return {true, false, pos, 0, -23, R, TL}; }

// The expected result of one SetStandardLayout call: margins left, right, top and bottom, the
// chart caption's position, alignment and horizontal anchor, and the settings of axes 1 to 4 on
// each side.
struct Preset {
  TvxLayout layout;
  int ml, mr, mt, mb;
  int capX, capY;
  TAlignment align;
  TCaptionAnchorHoriz ah;
  Axis x[4], y[4];
};

}  // namespace

TEST_F(Control, StandardLayoutsSetMarginsCaptionsAndAxes) {
  using H = TCaptionAnchorHoriz;
  // Margins follow the axes, e.g. 50 left per stacked Y axis: one axis gives 50, four give 200.
  const Preset presets[] = {
      {TvxLayout::vxl_X1Bottom_Y1Left, 50, 20, 20, 40, 0, -16, R, H::cahChartRight,
       {X1, HX, HX, HX}, {{true, false, 0, 0, -16, L, TL}, HY, HY, HY}},
      {TvxLayout::vxl_X1Bottom_Y2Left, 100, 20, 24, 40, 0, -16, R, H::cahChartRight,
       {X1, HX, HX, HX}, {YL(0), YL(50), HY, HY}},
      {TvxLayout::vxl_X1Bottom_Y3Left, 150, 20, 24, 40, 0, -16, R, H::cahChartRight,
       {X1, HX, HX, HX}, {YL(0), YL(50), YL(100), HY}},
      {TvxLayout::vxl_X1Bottom_Y4Left, 200, 20, 24, 40, 0, -16, R, H::cahChartRight,
       {X1, HX, HX, HX}, {YL(0), YL(50), YL(100), YL(150)}},
      {TvxLayout::vxl_X1Bottom_Y2Both, 50, 50, 24, 40, 0, -20, C, H::cahChartCenter,
       {X1, HX, HX, HX}, {YL(0), {true, true, 0, 0, -23, L, TL}, HY, HY}},
      {TvxLayout::vxl_X2Bottom_Y2Left, 100, 20, 24, 70, 0, -16, R, H::cahChartRight,
       {{true, false, 0, -20, 7, R, TL}, {true, false, 30, -20, 7, R, TL}, HX, HX}, {YL(0), YL(50), HY, HY}},
      {TvxLayout::vxl_X2Both_Y2Both, 50, 50, 48, 40, 0, -46, C, H::cahChartCenter,
       {{true, false, 0, -20, 7, R, TL}, {true, true, 0, -20, -24, R, TL}, HX, HX},
       {{true, false, 0, 0, -40, R, TL}, {true, true, 0, 0, -40, L, TL}, {false, false, 0, 0, -23, R, TL},
        {false, false, 0, 0, -23, R, TL}}},
  };
  // Start from a state that differs from every preset.
  for (int n = 1; n <= 16; ++n) {
    // With all 16 layers visible, a preset's hidden axes pass only if SetStandardLayout hides them
    // itself.
    v->GetScalePropsX(n)->SetVisible(true);
    v->GetScalePropsY(n)->SetVisible(true);
  }
  for (const Preset& p : presets) {
    SCOPED_TRACE(static_cast<int>(p.layout));
    paints = 0;
    v->SetStandardLayout(p.layout);
    // Each layout change paints exactly once.
    EXPECT_EQ(paints, 1);
    // The property reads back vxl_X1Bottom_Y1Left after every preset, whichever one was applied.
    EXPECT_EQ(v->StandardLayout(), TvxLayout::vxl_X1Bottom_Y1Left);
    EXPECT_EQ(v->MarginLeft(), p.ml);
    EXPECT_EQ(v->MarginRight(), p.mr);
    EXPECT_EQ(v->MarginTop(), p.mt);
    EXPECT_EQ(v->MarginBottom(), p.mb);
    // RRim follows the right margin in every preset.
    EXPECT_EQ(v->RRim(), p.mr);
    EXPECT_EQ(v->CaptionPosX(), p.capX);
    EXPECT_EQ(v->CaptionPosY(), p.capY);
    EXPECT_EQ(v->CaptionAlignment(), p.align);
    EXPECT_EQ(v->CaptionAnchorHoriz(), p.ah);
    EXPECT_EQ(v->CaptionAnchorVert(), TCaptionAnchorVert::cavChartTop);
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE(n);
      const Axis& ax = p.x[n - 1];
      const TScalePropsHoriz* x = v->GetScalePropsX(n);
      EXPECT_EQ(x->Visible(), ax.visible);
      EXPECT_EQ(x->ScaleLocation(), ax.far ? TScaleLocationHoriz::slTop : TScaleLocationHoriz::slBottom);
      EXPECT_EQ(x->ScalePos(), ax.pos);
      EXPECT_EQ(x->CaptionPosX(), ax.capX);
      EXPECT_EQ(x->CaptionPosY(), ax.capY);
      EXPECT_EQ(x->CaptionAlignment(), ax.align);
      EXPECT_EQ(x->CaptionAnchor(), ax.anchor);
      const Axis& ay = p.y[n - 1];
      const TScalePropsVert* y = v->GetScalePropsY(n);
      EXPECT_EQ(y->Visible(), ay.visible);
      EXPECT_EQ(y->ScaleLocation(), ay.far ? TScaleLocationVert::slRight : TScaleLocationVert::slLeft);
      EXPECT_EQ(y->ScalePos(), ay.pos);
      EXPECT_EQ(y->CaptionPosX(), ay.capX);
      EXPECT_EQ(y->CaptionPosY(), ay.capY);
      EXPECT_EQ(y->CaptionAlignment(), ay.align);
      EXPECT_EQ(y->CaptionAnchor(), ay.anchor);
      // The embedded scales show what the settings say.
      EXPECT_EQ(v->ScaleX(n)->Visible(), ax.visible);
      EXPECT_EQ(v->ScaleY(n)->Visible(), ay.visible);
    }
    // Layers 5 to 16 end up hidden by every preset.
    for (int n = 5; n <= 16; ++n) {
      EXPECT_FALSE(v->GetScalePropsX(n)->Visible());
      EXPECT_FALSE(v->GetScalePropsY(n)->Visible());
    }
  }
  // Suppressed painting stays suppressed.
  v->SetSuppressPaint(true);
  paints = 0;
  // Under SuppressPaint the layout still changes but nothing paints, and the flag stays set.
  v->SetStandardLayout(TvxLayout::vxl_X1Bottom_Y2Left);
  EXPECT_EQ(paints, 0);
  EXPECT_TRUE(v->SuppressPaint());
  // Turned off again so the fixture's form is left painting normally.
  v->SetSuppressPaint(false);
}

TEST_F(Control, FourYAxesStandSideBySideLeftOfTheChart) {
  v->SetStandardLayout(TvxLayout::vxl_X1Bottom_Y4Left);
  for (int n = 1; n <= 4; ++n) v->GetScalePropsY(n)->SetColorScale(clRed);
  v->Paint();
  // Each axis line is a red column 50 pixels left of the one before; the first one lies on
  // the frame of the chart area at MarginLeft, which is drawn over it.
  const QImage& img = v->BackingImage();
  // Three pixels below the top margin, a row crossed by the axis lines but not by their ticks.
  const int y = v->MarginTop() + 3;  // between the ticks
  std::vector<int> redColumns;
  // Columns 0 to MarginLeft inclusive; with MarginLeft 200 the red columns are 50, 100 and 150,
  // while the fourth axis at 200 lies under the frame.
  for (int x = 0; x <= v->MarginLeft(); ++x)
    if (FromQRgb(img.pixel(x, y)) == clRed) redColumns.push_back(x);
  const int ml = v->MarginLeft();
  EXPECT_EQ(redColumns, (std::vector<int>{ml - 150, ml - 100, ml - 50}));
  EXPECT_EQ(FromQRgb(img.pixel(ml, y)), v->ChartFrameColor());
}

TEST_F(Control, PublishedSettersThatPaintAndThatDoNot) {
  // Writing an axis setting at run time takes it over without painting.
  TScalePropsHoriz x;
  x.SetCaption("given");
  x.SetVisible(true);
  paints = 0;
  // The chart copies the given settings: the caption arrives, but the chart keeps its own object,
  // checked on the next lines.
  v->SetScale2X(&x);
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(v->Scale2X()->Caption(), "given");
  EXPECT_NE(v->Scale2X(), &x);
  TScalePropsVert y;
  y.SetCaption("y given");
  v->SetScale4Y(&y);
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(v->Scale4Y()->Caption(), "y given");
  // Store-only settings do not paint; the look's setters do under the redraw rule.
  v->SetDataColor(clRed);
  v->SetFillColor(clBlue);
  v->SetLineWidth(3);
  v->SetPenStyle(TPenStyle::psDash);
  EXPECT_EQ(paints, 0);
  v->SetChartColor(clYellow);
  v->SetCaption("caption");
  // SetChartColor and SetCaption paint once each while AutoRedraw is on.
  EXPECT_EQ(paints, 2);
  v->SetAutoRedraw(false);
  // With AutoRedraw off a look setter stores without painting.
  v->SetGridColor(clRed);
  EXPECT_EQ(paints, 2);
  v->SetAutoRedraw(true);
  // Cross-hairs: the chart's object takes the given settings.
  TCrossHair ch(16);
  ch.SetCrossHMode(TCrossHMode::chBoth);
  ch.SetPos(0.5, 0.25);
  // Taking over a cross-hair paints, raising the count from 2 to 3.
  v->SetCrossHair3(&ch);
  EXPECT_NE(v->CrossHair3(), &ch);
  EXPECT_EQ(v->CrossHair3()->Mode(), TCrossHMode::chBoth);
  EXPECT_EQ(paints, 3);
  // The rules of the limited settings.
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<bool()> holds;
  } cases[] = {
      {"GridDx -4 ignored", [&] { v->SetGridDx(-4); }, [&] { return v->GridDx() == 0; }},
      {"GridDx -3 kept", [&] { v->SetGridDx(-3); }, [&] { return v->GridDx() == -3; }},
      {"GridDy -3.5 ignored", [&] { v->SetGridDy(-3.5); }, [&] { return v->GridDy() == 0; }},
      {"ClassDefault 254", [&] { v->SetClassDefault(254); }, [&] { return v->ClassDefault() == 254; }},
      {"ClassDefault 255 ignored", [&] { v->SetClassDefault(255); }, [&] { return v->ClassDefault() == 254; }},
      {"MinDupMarkDist 0", [&] { v->SetMinDupMarkDist(0); }, [&] { return v->MinDupMarkDist() == 1; }},
      {"MinDupMarkDist 7", [&] { v->SetMinDupMarkDist(7); }, [&] { return v->MinDupMarkDist() == 3; }},
      {"AllocSize 0 ignored", [&] { v->SetAllocSize(0); }, [&] { return v->AllocSize() == 1000; }},
      {"AllocSize 1000000", [&] { v->SetAllocSize(1000000); }, [&] { return v->AllocSize() == 1000000; }},
  };
  // Cases run in table order on one chart, so each sees what the previous left: ClassDefault 255
  // is refused and keeps the 254 set just before, MinDupMarkDist 0 reads 1 and 7 reads 3.
  for (const Case& c : cases) {
    c.set();
    EXPECT_TRUE(c.holds()) << c.what;
  }
}

TEST_F(Control, EnterAndLeaveEventsAndTheDefaults) {
  std::vector<std::string> seen;
  v->OnMouseEnter = [&](TObject* s) { seen.push_back(s == v ? "enter" : "?"); };
  v->OnMouseLeave = [&](TObject* s) { seen.push_back(s == v ? "leave" : "?"); };
  // Local, window and screen positions are all (5, 5); the events go straight to the widget, not
  // through a real mouse.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(v->Widget(), &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(v->Widget(), &leave);
  // Each handler got the chart as sender, in the order the events were sent.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave"}));
  // Defaults of a new chart.
  EXPECT_EQ(v->MouseAction(), TMouseActMode::maNone);
  EXPECT_TRUE(v->MouseCursorFixed());
  EXPECT_EQ(v->PanGridDx(), 1.0);
  EXPECT_EQ(v->PanGridDy(), 1.0);
  // A new chart's fill colour is the RGB value 0xC0C0C0, not a named system colour.
  EXPECT_EQ(v->FillColor(), 0xC0C0C0);
  EXPECT_EQ(v->WindColor(), clBtnFace);
  EXPECT_EQ(v->ShadowColor(), clGrayText);
  EXPECT_EQ(v->TextAlignment(), TAlignment::taCenter);
  EXPECT_EQ(v->CaptionAlignment(), TAlignment::taRightJustify);
  EXPECT_EQ(v->UseDataOf(), nullptr);
}
