// A data-analysis window: a noisy signal and its moving average in a chart; the numeric
// field chooses the width of the averaging window (an odd number of points), and the
// labels show the mean and the standard deviation of the signal.
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

#include "chart/QYR_vexa.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumLab.h"
#include "math/QYR_math2.h"
#include "math/QYR_vector.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "../run_form.h"

using namespace qyr;

namespace {

constexpr int32_t kSamples = 400;
// The moving average takes an odd window of at least three points.
constexpr int32_t kWindowLow = 3, kWindowHigh = 99;

bool ValidWindow(int32_t W) { return W >= kWindowLow && W <= kWindowHigh && W % 2 == 1; }

class TAnalysisForm : public TForm {
 public:
  explicit TAnalysisForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Signal and moving average");
    SetClientWidth(720);
    SetClientHeight(440);

    // Every control has the form as its owner (the owner deletes it) and a parent (the
    // control it is shown in).
    auto* panel = new TPanel(this);
    panel->SetParent(this);
    panel->SetAlign(TAlign::alTop);
    panel->SetHeight(40);
    panel->SetCaption("");

    auto* label = new TLabel(this);
    label->SetParent(panel);
    label->SetBounds(12, 12, 110, 16);
    label->SetCaption("Window (points)");

    Window = new TNumIO(this);
    Window->SetName("Window");
    Window->SetParent(panel);
    Window->SetBounds(128, 8, 60, 24);
    Window->SetInputFormat(TInFormat::itInt);
    Window->SetRangeHigh(kWindowHigh);  // a field made at run time starts with the range 0..0
    Window->SetRangeLow(kWindowLow);
    Window->SetLabValue(15);

    Mean = MakeLabel(panel, 220, "Mean");
    StdDev = MakeLabel(panel, 420, "Std. dev.");

    Chart = new TVexa(this);
    Chart->SetName("Chart");
    Chart->SetParent(this);
    Chart->SetAlign(TAlign::alClient);

    Signal = new TVector(this);
    Signal->SetNrOfElem(kSamples);
    Signal->FillRandomGauss(0, 0.35);  // the noise; the library's generator is seeded
    for (int32_t i = 1; i <= kSamples; ++i)
      Signal->SetElem(i, Signal->Elem(i) + std::sin(2 * std::numbers::pi * i / 130.0));
    Smoothed = new TVector(this);
    Smoothed->SetNrOfElem(kSamples);

    double mean = 0, variance = 0;
    Signal->MeanVar(1, kSamples, mean, variance);
    Mean->SetLabValue(mean);
    StdDev->SetLabValue(std::sqrt(variance));

    // An event is one std::function slot: assigning replaces what was there.  While the
    // user types, the plot follows every valid window and passes over the values on the
    // way to one ("4" on the way to "41"); the value is checked when it is complete, at
    // Enter or when the field loses the focus.
    Window->OnChange = [this](TObject*) {
      if (ValidWindow(CurrentWindow())) Plot();
    };
    Window->OnKeyPress = [this](TObject*, char& Key) {
      if (Key == '\r') CheckWindow();
    };
    Window->OnExit = [this](TObject*) { CheckWindow(); };
    Plot();
  }

 private:
  TNumLab* MakeLabel(TWinControl* Parent, int32_t X, const char* Text) {
    auto* n = new TNumLab(this);
    n->SetParent(Parent);
    n->SetBounds(X, 8, 190, 24);
    n->SetLeftText(Text);
    n->SetLeftSpace(70);
    n->SetLabWidth(100);
    n->SetDisplayType(TDisplay::dtFixP);
    n->SetPrecision(3);
    return n;
  }

  int32_t CurrentWindow() const { return static_cast<int32_t>(Window->Value()); }

  // A complete value that the average cannot take is reported, and the field goes back
  // to the window the plot shows.
  void CheckWindow() {
    if (ValidWindow(CurrentWindow())) return;
    ShowMessage("The window must be an odd number of points from " + std::to_string(kWindowLow) + " to " +
                std::to_string(kWindowHigh) + ".");
    Window->SetLabValue(Shown);
  }

  void Plot() {
    const int32_t w = CurrentWindow();
    MovingAverageSmooth(Signal, 1, kSamples, Smoothed, w);
    Shown = w;
    Chart->ClearItems();
    Chart->SetDataColor(clGray);
    Chart->AddMoveTo(1, Signal->Elem(1));
    for (int32_t i = 2; i <= kSamples; ++i) Chart->AddLineTo(i, Signal->Elem(i));
    Chart->SetDataColor(clRed);
    Chart->AddMoveTo(1, Smoothed->Elem(1));
    for (int32_t i = 2; i <= kSamples; ++i) Chart->AddLineTo(i, Smoothed->Elem(i));
    Chart->AutoRange(0, 5);
    Chart->Redraw();
  }

  TNumIO* Window;
  int32_t Shown = 0;  // the window the plot shows
  TNumLab* Mean;
  TNumLab* StdDev;
  TVexa* Chart;
  TVector* Signal;
  TVector* Smoothed;
};

}  // namespace

int main(int argc, char** argv) {
  const examples::TCommandLine args = examples::ParseCommandLine(argc, argv);
  if (!args.Valid || !args.Files.empty()) {
    std::fputs("usage: data_analysis [--screenshot FILE]\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  // The form goes before the application object.
  auto form = std::make_unique<TAnalysisForm>(nullptr);
  return examples::RunForm(form.get(), args.Screenshot);
}
