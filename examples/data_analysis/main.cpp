// A data-analysis window: a noisy signal and its moving average in a chart; the numeric
// field chooses the width of the averaging window, and the labels show the mean and the
// standard deviation of the signal.
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "chart/QYR_vexa.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumLab.h"
#include "math/QYR_math2.h"
#include "math/QYR_vector.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "../run_form.h"

using namespace qyr;

namespace {

constexpr int32_t kSamples = 400;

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
    Window->SetRangeHigh(99);  // a field made at run time starts with the range 0..0
    Window->SetRangeLow(1);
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

    // An event is one std::function slot: assigning replaces what was there.
    Window->OnChange = [this](TObject*) { Plot(); };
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

  void Plot() {
    const int32_t w = static_cast<int32_t>(Window->Value());
    if (w < 1) return;  // the field is empty or being edited
    MovingAverageSmooth(Signal, 1, kSamples, Smoothed, w);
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
