// Pan steps and repaints of the chart on screens of several pixel ratios: every picture the
// control shows after a step, and its whole picture, are those of a chart made afresh in the
// same state, whatever the pictures of earlier paints held; handlers drawing on the whole
// picture see the window colour under them as ever.  Sequences of zooms and pans with the
// mouse give, after every step, the pictures fast drawing off gives (in the control and on
// its widget as Qt paints it), and at their end those of a chart made afresh.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "tests/support/mouse_drags.h"
#include "tests/support/ratio_screens.h"

using namespace qyr;

namespace {

// What a step changes: the X range, the margins and the size.
struct TStepState {
  double XLow;
  int32_t MarginLeft, MarginTop, Width, Height;
};

// The steps: pans, a paint with no change, new margins, a new size, and pans after them.
const std::vector<TStepState>& Steps() {
  static const std::vector<TStepState> steps{
      {0.0, 47, 21, 260, 190},  {0.37, 47, 21, 260, 190}, {0.91, 47, 21, 260, 190}, {0.91, 47, 21, 260, 190},
      {1.3, 61, 33, 260, 190},  {1.3, 61, 33, 267, 193},  {-0.4, 61, 33, 267, 193}, {0.2, 45, 19, 251, 187},
      {0.25, 45, 19, 251, 187},
  };
  return steps;
}

// The handler kinds: none, one that only watches (the chart draws every pixel of the whole
// picture as it did before any skipping), one that draws across the whole picture.
enum class THandler { None, Watching, Drawing };

// A chart with a line series, marks, a rectangle and text on a form on the screen of Ratio
// (with a caption where a handler draws).
struct TStepChart {
  TForm Form{nullptr};
  TVexa* Chart = new TVexa(&Form);
  // The colour each drawing handler found in the chart area before drawing.
  std::vector<TColor> Seen;

  TStepChart(double Ratio, THandler Handler, const TStepState& State) {
    Form.SetBounds(qyrtest::RatioScreenLeft(Ratio) + 10, 10, 320, 240);
    Chart->SetParent(&Form);
    Chart->SetSuppressPaint(true);
    if (Handler == THandler::Drawing) Chart->SetCaption("Steps");
    Chart->SetDataColor(clBlue);
    Chart->AddMoveTo(0, 0);
    for (int i = 1; i <= 40; ++i) Chart->AddLineTo(i * 0.25, (i % 7) * 1.3 - 4);
    for (int i = 0; i < 30; ++i) Chart->AddMark(i * 0.33, (i % 5) * 1.7 - 3, static_cast<uint8_t>(i % 20));
    Chart->AddRect(2, -2, 4.5, 1.5);
    Chart->AddText(6, 2, 0, "Ag 42");
    if (Handler == THandler::Watching) Chart->OnDataRendered = [](TObject*, TCanvas*, int32_t, int32_t) {};
    if (Handler == THandler::Drawing)
      Chart->OnScalesRendered = [this](TObject*, TCanvas* C, int32_t, int32_t) {
        Seen.push_back(C->Pixels(Chart->MarginLeft() + 20, Chart->MarginTop() + 15));
        C->Brush()->SetStyle(TBrushStyle::bsSolid);
        C->Brush()->SetColor(clYellow);
        C->FillRect(Rect(Chart->MarginLeft() + 10, Chart->MarginTop() + 10, Chart->MarginLeft() + 90, 120));
        C->Pen()->SetColor(clRed);
        C->MoveTo(0, 0);
        C->LineTo(Chart->Width(), Chart->Height());
      };
    Form.Show();
    Apply(State);
  }

  // Takes State and paints once, as a pan step does.
  void Apply(const TStepState& State) {
    Chart->SetSuppressPaint(true);
    Chart->SetBounds(5, 5, State.Width, State.Height);
    Chart->SetMarginLeft(State.MarginLeft);
    Chart->SetMarginTop(State.MarginTop);
    Chart->SetRange(1, State.XLow, -5, State.XLow + 10, 5);
    Chart->SetSuppressPaint(false);
  }

  QImage Shown() const { return Chart->BackingImage().copy(); }
  QImage Whole() const { return Chart->WholeBitmap()->Image().copy(); }
};

}  // namespace

// Run by the test below on the screens of every ratio.
TEST(VexaSteps, OnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  for (double r : qyrtest::ScreenRatios()) {
    ASSERT_GE(qyrtest::RatioScreenLeft(r), 0);
    for (THandler handler : {THandler::None, THandler::Drawing}) {
      SCOPED_TRACE("ratio " + std::to_string(r) + (handler == THandler::Drawing ? ", drawing handler" : ""));
      TStepChart stepped(r, handler, Steps()[0]);
      ASSERT_EQ(stepped.Chart->PixelRatio(), r);
      for (size_t s = 0; s < Steps().size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        if (s > 0) stepped.Apply(Steps()[s]);
        const TStepChart fresh(r, handler, Steps()[s]);
        ASSERT_EQ(stepped.Shown().size(), fresh.Shown().size());
        EXPECT_TRUE(stepped.Shown() == fresh.Shown());
        EXPECT_TRUE(stepped.Whole() == fresh.Whole());
        if (handler == THandler::None) {
          // The window colour beside the chart area only gives the pixels it gave over the
          // whole picture.
          const TStepChart watched(r, THandler::Watching, Steps()[s]);
          EXPECT_TRUE(stepped.Shown() == watched.Shown());
        }
      }
      // The handler saw the window colour in the chart area at every paint.
      for (TColor c : stepped.Seen) EXPECT_EQ(c, ColorToRGB(stepped.Chart->WindColor()));

      // A chart that redraws its chart area only draws it onto the picture it shows: its
      // whole picture, which it may have shared with it so far, stays as it was.
      const QImage before = stepped.Whole();
      stepped.Chart->SetAutoRedraw(true);
      stepped.Chart->AddMark(5, 0, 17);
      stepped.Chart->Redraw();
      EXPECT_TRUE(stepped.Whole() == before);
      EXPECT_FALSE(stepped.Shown() == before);
      TStepChart fresh(r, handler, Steps().back());
      fresh.Chart->SetAutoRedraw(true);
      fresh.Chart->AddMark(5, 0, 17);
      fresh.Chart->Redraw();
      EXPECT_TRUE(stepped.Shown() == fresh.Shown());
    }
  }
}

TEST(VexaSteps, PicturesAfterPanStepsAreThoseOfAFreshChart) { qyrtest::RunOnRatioScreens("VexaSteps.OnEachScreen"); }

namespace {

// A chart of 120 items of every kind, mostly grey, on a form on the screen of Ratio, showing
// X 0..10 and Y -5..5: a mark of every code, lines, a polyline, filled and hollow rectangles
// and ellipses, arrows, bevelled rectangles, 3-D bars, pixel rectangles, error bars and texts.
struct TMouseChart {
  TForm Form{nullptr};
  TVexa* Chart = new TVexa(&Form);

  explicit TMouseChart(double Ratio) {
    Form.SetBounds(qyrtest::RatioScreenLeft(Ratio) + 10, 10, 350, 270);
    Chart->SetParent(&Form);
    Chart->SetSuppressPaint(true);
    Chart->SetBounds(5, 5, 321, 243);
    Chart->SetGridStyle(GridStyleType::gsDotLines);
    for (int i = 0; i < 120; ++i) {
      const double x = (i * 37 % 101) / 10.0, y = (i * 61 % 97) / 9.7 - 5;
      Chart->SetDataColor(i % 5 == 0 ? clBlue : clGray);
      Chart->SetFillColor(i % 7 == 0 ? clYellow : clGray);
      Chart->SetTransparentItems(i % 3 == 0);
      switch (i % 12) {
        case 0:
        case 1: Chart->AddMark(x, y, static_cast<uint8_t>(i % 52)); break;
        case 2: Chart->AddLine(x, y, x + 0.9, y - 0.6); break;
        case 3: Chart->AddRect(x, y, x + 0.5, y + 0.35); break;
        case 4: Chart->AddText(x, y, i % 24 == 4 ? 11 : 0, "Ag 12"); break;
        case 5:
          Chart->AddMoveTo(x, y);
          for (int k = 1; k <= 4; ++k) Chart->AddLineTo(x + 0.3 * k, y + (k % 2 ? 0.4 : -0.2));
          break;
        default: {
          // The kinds written over an appended rectangle.
          static constexpr uint8_t kinds[] = {ikEllipse, ikArrow, ikBevelRect, ikBar3D, ikPixelRect, ikErrorBar};
          const uint8_t kind = kinds[i % 12 - 6];
          Chart->AddRect(x, y, x + 0.6, y + 0.4);
          TChartItem it;
          Chart->GetItem(Chart->NumItems() - 1, it);
          it.Kind = kind;
          if (kind == ikEllipse || kind == ikErrorBar) it.X2 = it.Y2 = 0.3;
          if (kind == ikPixelRect) it.X2 = it.Y2 = 4;
          it.Param1 = kind == ikBar3D ? 45 : 6;
          it.Param2 = 4;
          it.FrameStyle = TFrameStyle::fsRaised;
          it.Mark = static_cast<uint8_t>(i % 52);
          Chart->SetItem(Chart->NumItems() - 1, it);
        }
      }
    }
    Form.Show();
    Chart->SetRange(1, 0, -5, 10, 5);
    Chart->SetSuppressPaint(false);
  }

  // A drag of the left button from (X0, Y0) to (X1, Y1) in Action.
  void Drag(TMouseActMode Action, int X0, int Y0, int X1, int Y1) {
    Chart->SetMouseAction(Action);
    Chart->MouseMove({}, X0, Y0);  // no button: a drag still in progress ends
    qyrtest::DragLeftButton(Chart->Widget(), X0, Y0, X1, Y1);
  }

  QImage Shown() const { return Chart->BackingImage().copy(); }
  QImage Whole() const { return Chart->WholeBitmap()->Image().copy(); }
  // What the widget shows, as Qt paints it.
  QImage Screen() const { return Chart->Widget()->grab().toImage(); }
};

// The ratios of the mouse sequences: those of laptop screens, the scales between them and
// those of 4K screens and phones.  From 2 on, fast drawing gives the painter's pictures after
// every step.  Below, a stamp of a slanted or round figure may differ from the painter's
// picture of it by a pixel of its outline at the picture's edge (a mark cut by the left edge of
// the chart area does in the first sequence at 1.25): there the sequences are compared with a
// chart made afresh only, and the programs' pictures with the painter's in tests/demos.
constexpr std::array<double, 6> kSequenceRatios{1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// A step of a sequence: the action and the drag's ends.
struct TMouseStep {
  TMouseActMode Action;
  int X0, Y0, X1, Y1;
};

// The sequences: a zoom window and three pans, then seeded mixtures of pans, zoom drags and
// zoom windows inside the chart area.
std::vector<std::vector<TMouseStep>> MouseSequences(const TVexa* V) {
  std::vector<std::vector<TMouseStep>> all{{{TMouseActMode::maZoomWind, 90, 60, 230, 150},
                                            {TMouseActMode::maPan, 150, 100, 171, 113},
                                            {TMouseActMode::maPan, 200, 130, 187, 121},
                                            {TMouseActMode::maPan, 120, 90, 143, 81}}};
  const int left = V->MarginLeft() + 2, top = V->MarginTop() + 2;
  const int width = V->Width() - V->MarginLeft() - V->MarginRight() - V->ShadowWidth() - 4;
  const int height = V->Height() - V->MarginTop() - V->MarginBottom() - V->ShadowWidth() - 4;
  for (int64_t seed : {11, 12}) {
    SetRandSeed(seed);
    std::vector<TMouseStep> steps;
    for (int k = 0; k < 4; ++k) {
      const int32_t a = Random(5);
      const TMouseActMode act = a == 0 ? TMouseActMode::maZoomDrag : a == 1 ? TMouseActMode::maZoomWind : TMouseActMode::maPan;
      steps.push_back({act, left + Random(width), top + Random(height), left + Random(width), top + Random(height)});
    }
    all.push_back(steps);
  }
  return all;
}

}  // namespace

// Run by the test below on the screens of every ratio.
TEST(VexaSteps, MouseSequencesOnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  // The chart's margins are the same at every ratio.
  std::vector<std::vector<TMouseStep>> sequences;
  {
    ASSERT_GE(qyrtest::RatioScreenLeft(kSequenceRatios[0]), 0);
    const TMouseChart probe(kSequenceRatios[0]);
    sequences = MouseSequences(probe.Chart);
  }
  for (double r : kSequenceRatios) {
    ASSERT_GE(qyrtest::RatioScreenLeft(r), 0);
    const bool compared = r >= 2;
    for (size_t q = 0; q < sequences.size(); ++q) {
      SCOPED_TRACE("ratio " + std::to_string(r) + ", sequence " + std::to_string(q));
      SetFastDrawing(true);
      TMouseChart fast(r);
      ASSERT_EQ(fast.Chart->PixelRatio(), r);
      std::optional<TMouseChart> painter;
      if (compared) {
        SetFastDrawing(false);
        painter.emplace(r);
      }
      for (size_t s = 0; s < sequences[q].size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        const TMouseStep& m = sequences[q][s];
        SetFastDrawing(true);
        fast.Drag(m.Action, m.X0, m.Y0, m.X1, m.Y1);
        if (!painter) continue;
        SetFastDrawing(false);
        painter->Drag(m.Action, m.X0, m.Y0, m.X1, m.Y1);
        ASSERT_TRUE(fast.Shown() == painter->Shown());
        ASSERT_TRUE(fast.Screen() == painter->Screen());
      }
      SetFastDrawing(true);
      // The sequence moved the view; a chart made afresh with its ranges shows the same.
      const TScaleProps* x = fast.Chart->GetScalePropsX(1);
      const TScaleProps* y = fast.Chart->GetScalePropsY(1);
      EXPECT_FALSE(x->RangeLow() == 0 && x->RangeHigh() == 10 && y->RangeLow() == -5 && y->RangeHigh() == 5);
      TMouseChart fresh(r);
      fresh.Chart->SetRange(1, x->RangeLow(), y->RangeLow(), x->RangeHigh(), y->RangeHigh());
      EXPECT_TRUE(fast.Shown() == fresh.Shown());
      EXPECT_TRUE(fast.Whole() == fresh.Whole());
    }
  }
  SetFastDrawing(true);
}

TEST(VexaSteps, MouseSequencesGiveThePaintersPicturesAndThoseOfAFreshChart) {
  qyrtest::RunOnRatioScreens("VexaSteps.MouseSequencesOnEachScreen", kSequenceRatios);
}

namespace {

// The layout of a chart whose sizes and margins fall on no even number of units (so that at
// 2.5 its chart area's edges lie in the middle of pixels), with a shadow and a grid.
struct TOddLayout {
  double Ratio;
  int32_t Width, Height, MarginLeft, MarginTop, MarginRight, MarginBottom, Shadow;
  GridStyleType Grid;
  int64_t Seed;
};

// One layout per ratio; at 2.5 the whole picture falls on pixel edges, its chart area does not.
constexpr TOddLayout kOddLayouts[] = {
    {2.0, 263, 201, 37, 13, 9, 29, 5, GridStyleType::gsLines, 3},
    {2.5, 290, 216, 41, 17, 11, 27, 3, GridStyleType::gsDotLines, 5},
    {3.0, 277, 205, 45, 19, 13, 31, 4, GridStyleType::gsDotLines, 7},
};

// A chart of Layout with 60 seeded items of every kind and colour, partly outside
// the chart area, on a form on the screen of Layout's ratio, showing X 0..10 and Y -5..5.
struct TOddChart {
  TForm Form{nullptr};
  TVexa* Chart = new TVexa(&Form);

  explicit TOddChart(const TOddLayout& L) {
    SetRandSeed(L.Seed);
    Form.SetBounds(qyrtest::RatioScreenLeft(L.Ratio) + 10, 10, L.Width + 20, L.Height + 20);
    Chart->SetParent(&Form);
    Chart->SetSuppressPaint(true);
    Chart->SetBounds(7, 3, L.Width, L.Height);
    Chart->SetMarginLeft(L.MarginLeft);
    Chart->SetMarginTop(L.MarginTop);
    Chart->SetMarginRight(L.MarginRight);
    Chart->SetMarginBottom(L.MarginBottom);
    Chart->SetShadowWidth(L.Shadow);
    Chart->SetGridStyle(L.Grid);
    static constexpr TColor colours[] = {clBlue, clGray, clYellow, clRed, clSilver, clGreen};
    static constexpr uint8_t kinds[] = {ikEllipse, ikArrow, ikBevelRect, ikBar3D, ikPixelRect, ikErrorBar};
    for (int i = 0; i < 60; ++i) {
      const double x = Random() * 11 - 0.5, y = Random() * 11 - 5.5;
      Chart->SetDataColor(colours[Random(6)]);
      Chart->SetFillColor(colours[Random(6)]);
      Chart->SetTransparentItems(Random(3) == 0);
      const int32_t k = Random(12);
      switch (k) {
        case 0:
        case 1: Chart->AddMark(x, y, static_cast<uint8_t>(Random(52))); break;
        case 2: Chart->AddLine(x, y, x + Random() * 2 - 1, y + Random() * 2 - 1); break;
        case 3: Chart->AddRect(x, y, x + Random() * 1.5, y + Random()); break;
        case 4: Chart->AddText(x, y, Random(2) ? 11 : 0, "Ag 12"); break;
        case 5:
          Chart->AddMoveTo(x, y);
          for (int j = 1; j <= 4; ++j) Chart->AddLineTo(x + 0.3 * j, y + Random() - 0.5);
          break;
        default: {
          Chart->AddRect(x, y, x + Random() * 1.2, y + Random() * 0.8);
          TChartItem it;
          Chart->GetItem(Chart->NumItems() - 1, it);
          it.Kind = kinds[k - 6];
          if (it.Kind == ikEllipse || it.Kind == ikErrorBar) it.X2 = it.Y2 = Random() * 0.6;
          if (it.Kind == ikPixelRect) it.X2 = it.Y2 = 1 + Random(8);
          it.Param1 = it.Kind == ikBar3D ? 45 : 1 + Random(10);
          it.Param2 = 1 + Random(6);
          it.FrameStyle = static_cast<TFrameStyle>(Random(3));
          it.Mark = static_cast<uint8_t>(Random(52));
          Chart->SetItem(Chart->NumItems() - 1, it);
        }
      }
    }
    Form.Show();
    Chart->SetRange(1, 0, -5, 10, 5);
    Chart->SetSuppressPaint(false);
  }

  // A slow drag of the left button in Action from (X0, Y0) by (DX, DY) in Moves moves.
  void Drag(TMouseActMode Action, int X0, int Y0, int DX, int DY, int Moves) {
    Chart->SetMouseAction(Action);
    Chart->MouseMove({}, X0, Y0);  // no button: a drag still in progress ends
    qyrtest::DragLeftButtonSlowly(Chart->Widget(), X0, Y0, X0 + DX, Y0 + DY, Moves);
  }

  QImage Shown() const { return Chart->BackingImage().copy(); }
  QImage Screen() const { return Chart->Widget()->grab().toImage(); }
};

// A slow drag from (X, Y) of the chart area by (DX, DY) in Moves moves.
struct TSlowDrag {
  TMouseActMode Action;
  int X, Y, DX, DY, Moves;
};

// A zoom window, then pans of a unit or a few, along one axis only (before and after a zoom
// drag that changes the scale), and a long one.
constexpr TSlowDrag kSlowDrags[] = {
    {TMouseActMode::maZoomWind, 20, 15, 150, 110, 2}, {TMouseActMode::maPan, 50, 40, 1, 0, 1},
    {TMouseActMode::maPan, 60, 30, -2, 3, 2},         {TMouseActMode::maPanHoriz, 40, 60, 17, 5, 1},
    {TMouseActMode::maZoomDrag, 90, 70, 9, -7, 1},    {TMouseActMode::maPanVert, 80, 45, -4, -13, 1},
    {TMouseActMode::maPan, 100, 60, -23, 11, 2},
};

}  // namespace

// Run by the test below on the screens of the ratios of the layouts.
TEST(VexaSteps, SlowDragsOnEachScreen) {
  if (!qyrtest::InRatioScreensChild()) GTEST_SKIP() << "runs only as the child of the test below";
  for (const TOddLayout& layout : kOddLayouts) {
    SCOPED_TRACE("ratio " + std::to_string(layout.Ratio));
    ASSERT_GE(qyrtest::RatioScreenLeft(layout.Ratio), 0);
    SetFastDrawing(true);
    TOddChart fast(layout);
    SetFastDrawing(false);
    TOddChart painter(layout);
    ASSERT_EQ(fast.Chart->PixelRatio(), layout.Ratio);
    for (size_t s = 0; s < std::size(kSlowDrags); ++s) {
      SCOPED_TRACE("drag " + std::to_string(s));
      const TSlowDrag& d = kSlowDrags[s];
      const int x = layout.MarginLeft + d.X, y = layout.MarginTop + d.Y;
      SetFastDrawing(true);
      fast.Drag(d.Action, x, y, d.DX, d.DY, d.Moves);
      SetFastDrawing(false);
      painter.Drag(d.Action, x, y, d.DX, d.DY, d.Moves);
      ASSERT_TRUE(fast.Shown() == painter.Shown());
      ASSERT_TRUE(fast.Screen() == painter.Screen());
    }
    // The drags moved the view.
    const TScaleProps* px = fast.Chart->GetScalePropsX(1);
    EXPECT_FALSE(px->RangeLow() == 0 && px->RangeHigh() == 10);
  }
  SetFastDrawing(true);
}

TEST(VexaSteps, SlowDragsOfOddChartsGiveThePaintersPictures) {
  static constexpr double ratios[] = {2.0, 2.5, 3.0};
  qyrtest::RunOnRatioScreens("VexaSteps.SlowDragsOnEachScreen", ratios);
}
