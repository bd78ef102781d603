// Pan steps and repaints of the chart on screens of several pixel ratios: every picture the
// control shows after a step, and its whole picture, are those of a chart made afresh in the
// same state, whatever the pictures of earlier paints held; handlers drawing on the whole
// picture see the window colour under them as ever.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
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
