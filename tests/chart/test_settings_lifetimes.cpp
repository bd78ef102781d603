// The charts against handlers of their own settings objects (the axis settings of every
// layer with their fonts and date formats, the chart's font, the box plot's column labels
// and their settings): the routines that change several of them in a row (the layout
// presets, the isometric range, the fitted ranges, the black-and-white copy, the placing of
// the box plot's labels) meet, at every notice in turn, a handler that frees the chart or
// one that throws.
// - Freed, the routine stops there (the sanitizer build reports any later touch).
// - Thrown, the routine goes on: the chart ends as without the throw and paints again, and
//   the exception reaches the caller once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/QYR_boxplot.h"
#include "chart/QYR_vexa.h"
#include "chart/QYR_vexa_contour.h"
#include "chart/QYR_vexa_smith.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

enum class TMode { Free, Throw };

// Hears the change notices of every settings object of a chart; at the notice numbered At
// it frees the chart or throws.
struct TSettingsCalls {
  int Heard = 0;
  int At = 0;
  TMode Mode = TMode::Free;
  TCustomVexa* Chart = nullptr;

  void Hear() {
    if (++Heard != At) return;
    if (Mode == TMode::Throw) throw std::runtime_error("refused");
    TCustomVexa* c = Chart;
    Chart = nullptr;
    delete c;
  }
  void Hook(TCustomVexa* C) {
    Chart = C;
    const auto hear = [this](TObject*) { Hear(); };
    C->Font()->OnChange = hear;
    for (int32_t n = 1; n <= MaxLayers; ++n)
      for (TScaleProps* p :
           {static_cast<TScaleProps*>(C->GetScalePropsX(n)), static_cast<TScaleProps*>(C->GetScalePropsY(n))}) {
        p->OnChange = hear;
        p->Font()->OnChange = hear;
        p->DateFormat()->OnChange = hear;
      }
    for (int32_t i = 1; i <= NumTextLabels; ++i) C->TextLabel(i)->OnChange = hear;
    if (auto* b = dynamic_cast<TBoxPlot*>(C)) b->Labels()->OnChange = hear;
  }
};

// What the routines change: ranges, axis places and looks, margins, the box plot's labels.
std::string Shown(const TCustomVexa* C) {
  std::string s = std::to_string(C->MarginLeft()) + " " + std::to_string(C->MarginRight()) + " " +
                  std::to_string(C->MarginTop()) + " " + std::to_string(C->MarginBottom()) + " | ";
  for (int32_t n = 1; n <= MaxLayers; ++n)
    for (const TScaleProps* p :
         {static_cast<const TScaleProps*>(C->GetScalePropsX(n)), static_cast<const TScaleProps*>(C->GetScalePropsY(n))})
      s += std::to_string(p->RangeLow()) + ".." + std::to_string(p->RangeHigh()) + " " +
           std::to_string(static_cast<int>(p->ScaleType())) + " " + std::to_string(p->ScalePos()) + " " +
           std::to_string(p->CaptionPosY()) + (p->Visible() ? " v" : " -") + " " + std::to_string(p->Font()->Color()) +
           " " + std::to_string(p->ColorScale()) + "; ";
  s += "| font " + std::to_string(C->Font()->Color());
  for (int32_t i = 1; i <= 4; ++i) {
    const TTextLabel* l = C->TextLabel(i);
    s += " | " + l->Caption() + " " + std::to_string(l->PosX()) + "," + std::to_string(l->PosY()) +
         (l->Visible() ? " v" : " -");
  }
  return s;
}

struct TCase {
  std::string Name;
  std::function<TCustomVexa*(TForm*)> Make;
  std::function<void(TCustomVexa*)> Run;
};

// A chart of kind T without a window, painting into its own pictures, 300 x 220, showing
// 0..10 on layer 1 with a few marks; Isometric switches that on first.
template <class T>
std::function<TCustomVexa*(TForm*)> ChartMaker(bool Isometric = false) {
  return [Isometric](TForm* F) -> TCustomVexa* {
    auto* v = new T(F);
    v->SetBounds(0, 0, 300, 220);
    v->TCustomVexa::SetRange(1, 0, 0, 10, 10);
    v->AddMark(1, 2, 1);
    v->AddMark(7, 9, 1);
    if (Isometric) v->SetIsometric(true);
    v->SetSuppressPaint(false);
    return v;
  };
}

TBoxPlot* Box(TCustomVexa* C) { return static_cast<TBoxPlot*>(C); }

// A box plot of three named columns.
std::function<TCustomVexa*(TForm*)> NewBoxPlot(bool Suppressed = false, bool Isometric = false) {
  return [Suppressed, Isometric](TForm* F) -> TCustomVexa* {
    auto* b = static_cast<TBoxPlot*>(ChartMaker<TBoxPlot>(Isometric)(F));
    TDataTable* t = b->Data();
    t->Resize(3, 10);
    for (int32_t c = 1; c <= 3; ++c) {
      t->SetColName(c, "col" + std::to_string(c));
      for (int32_t r = 1; r <= 10; ++r) t->SetElem(c, r, c * r);
    }
    if (Suppressed) {
      b->SetSuppressPaint(true);
      t->SetColName(2, "renamed");
      t->SetElem(2, 4, 99);
    }
    return b;
  };
}

std::vector<TCase> Cases() {
  std::vector<TCase> v;
  // Every routine on the chart; on the kinds built on it (whose painting differs) those
  // that reach their own routines.
  auto every = [&v](const std::string& Kind, bool All,
                    const std::function<std::function<TCustomVexa*(TForm*)>(bool)>& Make) {
    v.push_back({Kind + ": standard layout", Make(false),
                 [](TCustomVexa* c) { c->SetStandardLayout(TvxLayout::vxl_X2Both_Y2Both); }});
    v.push_back({Kind + ": isometric switched on", Make(false), [](TCustomVexa* c) { c->SetIsometric(true); }});
    v.push_back({Kind + ": margin of an isometric chart", Make(true), [](TCustomVexa* c) { c->SetMarginLeft(90); }});
    const auto make = Make(false);
    v.push_back({Kind + ": black-and-white copy",
                 [make](TForm* F) {
                   TCustomVexa* c = make(F);
                   c->Font()->SetColor(clRed);
                   c->GetScalePropsX(1)->Font()->SetColor(clBlue);
                   return c;
                 },
                 [](TCustomVexa* c) { c->CopyToClipboard(true); }});
    if (!All) return;
    v.push_back({Kind + ": standard layout of an isometric chart", Make(true),
                 [](TCustomVexa* c) { c->SetStandardLayout(TvxLayout::vxl_X1Bottom_Y4Left); }});
    v.push_back(
        {Kind + ": resize of an isometric chart", Make(true), [](TCustomVexa* c) { c->SetBounds(0, 0, 340, 300); }});
    v.push_back({Kind + ": fitted ranges", Make(false), [](TCustomVexa* c) { c->AutoRange(0, 5); }});
    v.push_back(
        {Kind + ": fitted range of an isometric layer", Make(true), [](TCustomVexa* c) { c->AutoRange(1, 5); }});
    v.push_back({Kind + ": fitted Y range", Make(true), [](TCustomVexa* c) { c->AutoRangeY(1, 5); }});
    v.push_back({Kind + ": joined range", Make(false),
                 [](TCustomVexa* c) { c->SetRangeJoined(1, true, false, -3, -2, 4, 5); }});
  };
  every("chart", true, [](bool I) { return ChartMaker<TVexa>(I); });
  every("contour plot", false, [](bool I) { return ChartMaker<TContourPlot>(I); });
  every("Smith chart", false, [](bool I) { return ChartMaker<TSmithChart>(I); });
  every("box plot", false, [](bool I) { return NewBoxPlot(false, I); });
  v.push_back({"Smith chart: range bound", ChartMaker<TSmithChart>(),
               [](TCustomVexa* c) { static_cast<TSmithChart*>(c)->SetRangeXLow(-1.6); }});
  v.push_back({"box plot: label position", NewBoxPlot(), [](TCustomVexa* c) { Box(c)->Labels()->SetPosition(-7); }});
  v.push_back({"box plot: label settings", NewBoxPlot(), [](TCustomVexa* c) {
                 TBoxPlotLabel l;
                 l.SetPosition(5);
                 l.SetTxtLblColorBkg(clYellow);
                 Box(c)->SetLabels(&l);
               }});
  v.push_back({"box plot: orientation", NewBoxPlot(),
               [](TCustomVexa* c) { Box(c)->SetOrientation(TBoxPlotOrientation::bpltHorizontal); }});
  v.push_back({"box plot: column names", NewBoxPlot(), [](TCustomVexa* c) { Box(c)->Data()->SetColName(1, "first"); }});
  v.push_back({"box plot: resize", NewBoxPlot(), [](TCustomVexa* c) { c->SetBounds(0, 0, 360, 260); }});
  v.push_back({"box plot: painting switched on", NewBoxPlot(true), [](TCustomVexa* c) { c->SetSuppressPaint(false); }});
  return v;
}

// One run of a case; the chart is freed afterwards when it lives.  Heard: the notices the
// run made; After: what the chart shows afterwards ("" when it went).
struct TRun {
  int Heard = 0;
  int Exceptions = 0;
  bool Suppressed = false;
  std::string After;
};

TRun RunCase(const TCase& Case, TMode Mode, int At) {
  TForm form(nullptr);
  TCustomVexa* c = Case.Make(&form);
  TSettingsCalls calls;
  calls.Mode = Mode;
  calls.At = At;
  calls.Hook(c);
  TRun run;
  try {
    Case.Run(c);
  } catch (const std::runtime_error&) {
    ++run.Exceptions;
  }
  run.Heard = calls.Heard;
  calls.At = 0;
  if (TCustomVexa* live = calls.Chart) {
    run.After = Shown(live);
    run.Suppressed = live->SuppressPaint();
    // It paints and hears its settings again.
    int paints = 0;
    live->OnDataRendered = [&paints](TObject*, TCanvas*, int32_t, int32_t) { ++paints; };
    live->GetScalePropsY(1)->SetCaption("again");
    EXPECT_GT(paints, 0) << Case.Name << " at " << At;
    delete live;
  }
  return run;
}

// The notices a case is run to meet, of the Heard of a plain run: the first ones, then some
// spread over the rest, and the last (a case may raise hundreds).
std::vector<int> Notices(int Heard) {
  std::vector<int> v;
  for (int at = 1; at <= Heard; ++at)
    if (at <= 3 || at == Heard || at % std::max(4, Heard / 3) == 0) v.push_back(at);
  return v;
}

}  // namespace

// A notice of every case in turn frees the chart: the routine stops there.
TEST(ChartSettingsLifetimes, ARoutineStopsWhereAHandlerFreesTheChart) {
  for (const TCase& c : Cases()) {
    for (const int at : Notices(RunCase(c, TMode::Free, 0).Heard)) {
      const TRun run = RunCase(c, TMode::Free, at);
      EXPECT_EQ(run.After, "") << c.Name << ": the handler at notice " << at << " did not free the chart";
      EXPECT_EQ(run.Heard, at) << c.Name << ": heard after the chart went, at notice " << at;
    }
  }
}

// A notice of every case in turn throws: the routine finishes, the chart shows what it
// shows without the throw and paints again, and the exception reaches the caller once.
TEST(ChartSettingsLifetimes, AThrowingHandlerLeavesTheChartFinishedAndPainting) {
  for (const TCase& c : Cases()) {
    const TRun plain = RunCase(c, TMode::Throw, 0);
    EXPECT_FALSE(plain.Suppressed) << c.Name;
    for (const int at : Notices(plain.Heard)) {
      const TRun run = RunCase(c, TMode::Throw, at);
      EXPECT_EQ(run.Exceptions, 1) << c.Name << " at notice " << at;
      EXPECT_FALSE(run.Suppressed) << c.Name << " at notice " << at;
      EXPECT_EQ(run.After, plain.After) << c.Name << " at notice " << at;
    }
  }
}

// The notices of a preset: each axis whose settings it changes tells once, after it holds
// them all; the black-and-white copy tells no one of the colours it borrows.
TEST(ChartSettingsLifetimes, APresetTellsEachAxisOnceAndTheCopyTellsNoOne) {
  TForm form(nullptr);
  TCustomVexa* c = ChartMaker<TVexa>()(&form);
  std::vector<std::string> heard;
  for (int32_t n = 1; n <= 2; ++n) {
    TScalePropsHoriz* x = c->GetScalePropsX(n);
    x->OnChange = [&heard, x, n](TObject*) {
      heard.push_back("X" + std::to_string(n) + (x->ScaleType() == TScaleType::sctXB ? " top" : " bottom") +
                      (x->Visible() ? " shown" : " hidden"));
    };
  }
  c->SetStandardLayout(TvxLayout::vxl_X2Both_Y2Both);
  EXPECT_EQ(heard, (std::vector<std::string>{"X1 bottom shown", "X2 top shown"}));
  heard.clear();
  c->SetStandardLayout(TvxLayout::vxl_X2Both_Y2Both);  // as it is: nobody hears
  EXPECT_TRUE(heard.empty());
  int fonts = 0;
  c->Font()->OnChange = [&fonts](TObject*) { ++fonts; };
  c->GetScalePropsX(1)->Font()->OnChange = [&fonts](TObject*) { ++fonts; };
  c->Font()->SetColor(clRed);
  fonts = 0;
  c->CopyToClipboard(true);
  EXPECT_EQ(fonts, 0);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(c->Font()->Color(), clRed);
}
