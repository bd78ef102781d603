// The charts, scales and colour scales watch the objects they hand to the program (cross-hairs,
// text labels, palettes, axis settings, date formats, fonts) apart from the objects' OnChange:
// a program that assigns one of those events still sees the control react, and hears the
// change after the control has.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "base/QYR_guards.h"
#include "chart/QYR_ColorScale.h"
#include "chart/QYR_Scale.h"
#include "chart/QYR_boxplot.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

// What one row hands to the common check: the object the program hooks, the change made to
// it, and what else the control must show afterwards (its repaints are counted in Paints).
struct TProbe {
  TChangeNotifier* Object;
  std::function<void()> Change;
  std::function<void()> Check;
};

struct TRow {
  const char* Name;
  std::function<TProbe(TForm* Form, int& Paints)> Make;
};

template <class TChart>
TChart* NewChart(TForm* Form, int& Paints) {
  auto* v = new TChart(Form);
  v->SetParent(Form);
  v->SetBounds(0, 0, 400, 300);
  v->OnScalesRendered = [&Paints](TObject*, TCanvas*, int32_t, int32_t) { ++Paints; };
  return v;
}

const TRow kRows[] = {
    {"chart cross-hair",
     [](TForm* f, int& p) {
       auto* v = NewChart<TVexa>(f, p);
       TCrossHair* c = v->CrossHair(2);
       return TProbe{c, [c] { c->SetCrossHColor(clLime); }, nullptr};
     }},
    {"chart text label",
     [](TForm* f, int& p) {
       auto* v = NewChart<TVexa>(f, p);
       TTextLabel* l = v->TextLabel(3);
       return TProbe{l, [l] { l->SetTxtLblCaption("moved"); }, nullptr};
     }},
    {"chart background",
     [](TForm* f, int& p) {
       auto* v = NewChart<TVexa>(f, p);
       TBakGndImg* b = v->BackGroundImg();
       return TProbe{b, [b] { b->SetAreaColor(clYellow); }, nullptr};
     }},
    {"chart joint layers",
     [](TForm* f, int& p) {
       auto* v = NewChart<TVexa>(f, p);
       TJointLayers* j = v->JointLayers();
       return TProbe{j, [j] { j->SetL16xControlledBy(1); }, nullptr};
     }},
    {"chart axis settings",
     [](TForm* f, int& p) {
       auto* v = NewChart<TVexa>(f, p);
       TScaleProps* s = v->GetScalePropsX(1);
       return TProbe{s, [s] { s->SetCaption("metres"); },
                     [v] { EXPECT_EQ(v->ScaleX(1)->Caption(), "metres"); }};
     }},
    {"chart axis date format",
     [](TForm* f, int& p) {
       auto* v = NewChart<TVexa>(f, p);
       TDTLabel* d = v->GetScalePropsY(1)->DateFormat();
       return TProbe{d, [d] { d->SetDateSeparator('/'); },
                     [v] { EXPECT_EQ(v->ScaleY(1)->DateFormat()->DateSeparator(), '/'); }};
     }},
    {"chart axis font",
     [](TForm* f, int& p) {
       auto* v = NewChart<TVexa>(f, p);
       TFont* font = v->GetScalePropsX(1)->Font();
       return TProbe{font, [font] { font->SetColor(clRed); },
                     [v] { EXPECT_EQ(v->ScaleX(1)->Font()->Color(), clRed); }};
     }},
    {"contour palette",
     [](TForm* f, int& p) {
       auto* v = NewChart<TContourPlot>(f, p);
       TColorArray* a = v->ColorArray();
       return TProbe{a, [a] { a->SetColorElem(1, clFuchsia); }, nullptr};
     }},
    {"contour text label",
     [](TForm* f, int& p) {
       auto* v = NewChart<TContourPlot>(f, p);
       TTextLabel* l = v->TextLabel(1);
       return TProbe{l, [l] { l->SetTxtLblCaption("peak"); }, nullptr};
     }},
    {"box plot labels",
     [](TForm* f, int& p) {
       auto* v = NewChart<TBoxPlot>(f, p);
       TBoxPlotLabel* l = v->Labels();
       return TProbe{l, [l] { l->SetPosition(-7); },
                     [v] { EXPECT_DOUBLE_EQ(v->TextLabel(1)->PosY(), v->MarginTop() + 7); }};
     }},
    {"colour scale palette",
     [](TForm* f, int& p) {
       auto* cs = new TColorScale(f);
       cs->SetParent(f);
       cs->OnDataRendered = [&p](TObject*, TCanvas*) { ++p; };
       TColorArray* a = cs->ColorArray();
       return TProbe{a, [a] { a->SetColorElem(2, clAqua); }, nullptr};
     }},
    {"colour scale cross-hair",
     [](TForm* f, int& p) {
       auto* cs = new TColorScale(f);
       cs->SetParent(f);
       cs->OnDataRendered = [&p](TObject*, TCanvas*) { ++p; };
       TCrossHair* c = cs->CrossHair();
       return TProbe{c, [c] { c->SetPos(0.5, 0.5); }, nullptr};
     }},
    {"scale date format",
     [](TForm* f, int& p) {
       auto* s = new TScale(f);
       s->SetParent(f);
       s->SetBounds(0, 0, 300, 40);
       s->OnAfterScaleRendered = [&p](TObject*, TCanvas*) { ++p; };
       TDTLabel* d = s->DateFormat();
       return TProbe{d, [d] { d->SetTimeSeparator('.'); }, nullptr};
     }},
};

}  // namespace

TEST(ChartChangeWatchers, ControlsReactWhateverTheProgramAssigns) {
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    TForm form(nullptr);
    form.SetBounds(0, 0, 500, 400);
    form.Show();
    int paints = 0;
    const TProbe probe = row.Make(&form, paints);
    int heard = 0, paintsWhenHeard = -1;
    probe.Object->OnChange = [&](TObject* Sender) {
      EXPECT_EQ(dynamic_cast<TChangeNotifier*>(Sender), probe.Object);
      ++heard;
      paintsWhenHeard = paints;
    };
    paints = 0;
    probe.Change();
    EXPECT_EQ(heard, 1);
    // The control first, then the program.
    EXPECT_GE(paintsWhenHeard, 1);
    if (probe.Check) probe.Check();
  }
}

// A copy of a chart's sub-object (by Assign) takes the program's handler but not the chart:
// changing the copy repaints nothing, changing the chart's own object still does.
TEST(ChartChangeWatchers, AssignCopiesTheProgramsHandlerButNoWatchers) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 500, 400);
  form.Show();
  int paints = 0;
  TVexa* v = NewChart<TVexa>(&form, paints);
  int heard = 0;
  v->CrossHair(1)->OnChange = [&](TObject*) { ++heard; };
  TCrossHair copy;
  copy.Assign(v->CrossHair(1));
  paints = 0;
  copy.SetCrossHColor(clBlue);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(paints, 0);
  // Assigning a template keeps the chart watching its own cross-hair.
  TCrossHair pattern;
  v->SetCrossHair(1, &pattern);
  paints = 0;
  v->CrossHair(1)->SetCrossHColor(clGreen);
  EXPECT_GE(paints, 1);
}

// Bulk work on a watched object is heard once, at its end, not once per step.
TEST(ChartChangeWatchers, MutedWorkReachesNobody) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 500, 400);
  form.Show();
  int paints = 0;
  TVexa* v = NewChart<TVexa>(&form, paints);
  TCrossHair* c = v->CrossHair(1);
  int heard = 0;
  c->OnChange = [&](TObject*) { ++heard; };
  paints = 0;
  {
    const TChangeMute quiet(*c);
    for (int i = 0; i < 50; ++i) c->SetPos(i, i);
  }
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(heard, 0);
  c->SetCrossHColor(clRed);
  EXPECT_GE(paints, 1);
  EXPECT_EQ(heard, 1);
}

namespace {

// A chart, the paint event a program hooks and a setting the hook writes (value n).
struct TPaintProbe {
  TCustomVexa* Chart;
  std::function<void(std::function<void()>)> Hook;
  std::function<void(int)> Write;
};

struct TPaintRow {
  const char* Name;
  std::function<TPaintProbe(TForm* Form)> Make;
};

template <class TChart>
TChart* NewPaintedChart(TForm* Form) {
  auto* v = new TChart(Form);
  v->SetParent(Form);
  v->SetBounds(0, 0, 400, 300);
  return v;
}

using THook = std::function<void()>;
auto OnScales(TCustomVexa* v) {
  return [v](THook h) { v->OnScalesRendered = [h](TObject*, TCanvas*, int32_t, int32_t) { h(); }; };
}
auto OnBefore(TCustomVexa* v) {
  return [v](THook h) { v->OnBeforeRenderData = [h](TObject*, TCanvas*, int32_t, int32_t) { h(); }; };
}
auto OnData(TCustomVexa* v) {
  return [v](THook h) { v->OnDataRendered = [h](TObject*, TCanvas*, int32_t, int32_t) { h(); }; };
}

const TPaintRow kPaintRows[] = {
    {"chart axis caption from the scales event",
     [](TForm* f) {
       auto* v = NewPaintedChart<TVexa>(f);
       return TPaintProbe{v, OnScales(v), [v](int n) { v->GetScalePropsX(1)->SetCaption("m" + std::to_string(n)); }};
     }},
    {"chart axis range from the data event",
     [](TForm* f) {
       auto* v = NewPaintedChart<TVexa>(f);
       return TPaintProbe{v, OnData(v), [v](int n) { v->GetScalePropsY(1)->SetRangeHigh(10 + n); }};
     }},
    {"chart cross-hair before the data",
     [](TForm* f) {
       auto* v = NewPaintedChart<TVexa>(f);
       return TPaintProbe{v, OnBefore(v), [v](int n) { v->CrossHair(1)->SetCrossHColor(static_cast<TColor>(n)); }};
     }},
    {"chart text label from the data event",
     [](TForm* f) {
       auto* v = NewPaintedChart<TVexa>(f);
       return TPaintProbe{v, OnData(v), [v](int n) { v->TextLabel(2)->SetTxtLblCaption("at " + std::to_string(n)); }};
     }},
    {"chart date format from the scales event",
     [](TForm* f) {
       auto* v = NewPaintedChart<TVexa>(f);
       return TPaintProbe{v, OnScales(v), [v](int n) {
                            v->GetScalePropsX(1)->DateFormat()->SetDateSeparator(static_cast<char>('a' + n));
                          }};
     }},
    {"contour axis caption from the scales event",
     [](TForm* f) {
       auto* v = NewPaintedChart<TContourPlot>(f);
       return TPaintProbe{v, OnScales(v), [v](int n) { v->ScaleY()->SetCaption("z" + std::to_string(n)); }};
     }},
    {"contour palette from the data event",
     [](TForm* f) {
       auto* v = NewPaintedChart<TContourPlot>(f);
       return TPaintProbe{v, OnData(v), [v](int n) { v->ColorArray()->SetColorElem(3, static_cast<TColor>(n)); }};
     }},
    {"box plot labels from the data event",
     [](TForm* f) {
       auto* v = NewPaintedChart<TBoxPlot>(f);
       return TPaintProbe{v, OnData(v), [v](int n) { v->Labels()->SetPosition(-n); }};
     }},
    {"box plot axis caption from the scales event",
     [](TForm* f) {
       auto* v = NewPaintedChart<TBoxPlot>(f);
       return TPaintProbe{v, OnScales(v), [v](int n) { v->GetScalePropsY(1)->SetCaption("v" + std::to_string(n)); }};
     }},
};

}  // namespace

// A setting changed from the chart's own paint events never paints inside the running
// paint: a new value repaints once after it, the value the setting already holds nothing.
// A hook that writes at every paint thus neither recurses nor repaints without end.
TEST(ChartChangeWatchers, ChangesFromPaintEventsRepaintAfterThePaint) {
  for (const TPaintRow& row : kPaintRows) {
    for (const bool newValues : {false, true}) {
      SCOPED_TRACE(std::string(row.Name) + (newValues ? ", a new value each paint" : ", the same value"));
      TForm form(nullptr);
      form.SetBounds(0, 0, 500, 400);
      form.Show();
      const TPaintProbe probe = row.Make(&form);
      probe.Write(0);
      int paints = 0, depth = 0, deepest = 0;
      bool armed = false;
      probe.Hook([&] {
        if (!armed) return;
        ++paints;
        const TRollback nested(depth, depth + 1);
        deepest = std::max(deepest, depth);
        // Bounded, so that a chart that paints inside its paint fails here instead of
        // overflowing the stack.
        if (depth <= 3 && paints < 20) probe.Write(newValues ? paints : 0);
      });
      armed = true;
      probe.Chart->Repaint();
      armed = false;
      EXPECT_EQ(deepest, 1);
      EXPECT_EQ(paints, newValues ? 2 : 1);
    }
  }
}

// The same through the chart's quick redraw of its data (AutoRedraw), which raises the data
// events outside a paint of the control.
TEST(ChartChangeWatchers, ChangesFromARedrawRepaintAfterIt) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 500, 400);
  form.Show();
  auto* v = NewPaintedChart<TVexa>(&form);
  v->SetAutoRedraw(true);
  v->Repaint();
  int paints = 0, depth = 0, deepest = 0;
  v->OnDataRendered = [&](TObject*, TCanvas*, int32_t, int32_t) {
    ++paints;
    const TRollback nested(depth, depth + 1);
    deepest = std::max(deepest, depth);
    if (depth <= 3 && paints < 20) v->TextLabel(1)->SetTxtLblPosX(paints);
  };
  v->Redraw();
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(paints, 2);
}

// A setter given the value its object already holds tells no one, also where the setter
// first limits or cleans the value.
TEST(ChartChangeWatchers, SettingTheHeldValueIsNoChange) {
  struct TSetRow {
    const char* Name;
    std::function<void(TForm*, std::function<void(TChangeNotifier*, std::function<void()>)>)> Run;
  };
  const TSetRow rows[] = {
      {"axis settings",
       [](TForm* f, auto check) {
         auto* v = NewPaintedChart<TVexa>(f);
         TScaleProps* s = v->GetScalePropsX(1);
         check(s, [s] { s->SetCaption("volts"); });
         check(s, [s] { s->SetDecPlaces(99); });  // kept as 12
         check(s, [s] { s->SetRangeHigh(42); });
         check(s, [s] { s->SetLabelType(TFigType::ftTime); });
         check(s, [s] { s->SetVisible(false); });
         check(s, [s] { s->SetScalePos(7); });
       }},
      {"cross-hair",
       [](TForm* f, auto check) {
         TCrossHair* c = NewPaintedChart<TVexa>(f)->CrossHair(1);
         check(c, [c] { c->SetCrossHLayer(99); });  // kept as 16
         check(c, [c] { c->SetCrossHPosX(2.5); });
         check(c, [c] { c->SetCrossHMode(TCrossHMode::chBoth); });
       }},
      {"text label",
       [](TForm* f, auto check) {
         TTextLabel* l = NewPaintedChart<TVexa>(f)->TextLabel(1);
         check(l, [l] { l->SetTxtLblCaption("a\tb"); });  // kept as "a b"
         check(l, [l] { l->SetTxtLblPosY(3); });
         check(l, [l] { l->SetTxtLblScreenPos(TTxtLblAttachMode::tlamYOnly); });
       }},
      {"date format",
       [](TForm* f, auto check) {
         TDTLabel* d = NewPaintedChart<TVexa>(f)->GetScalePropsY(1)->DateFormat();
         check(d, [d] { d->SetDAteOrder(TDateOrder::doYYMMDD); });
         check(d, [d] { d->SetTimeFormat(TTimeFormat::tfAMPM); });
       }},
      {"palette and background",
       [](TForm* f, auto check) {
         auto* v = NewPaintedChart<TContourPlot>(f);
         TColorArray* a = v->ColorArray();
         check(a, [a] { a->SetColorElem(4, clNavy); });
         TBakGndImg* b = v->BackGroundImg();
         check(b, [b] { b->SetAreaMode(TBGAreaMode::bamRect); });
       }},
  };
  for (const TSetRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TForm form(nullptr);
    form.SetBounds(0, 0, 500, 400);
    form.Show();
    row.Run(&form, [](TChangeNotifier* Object, std::function<void()> Set) {
      int heard = 0;
      Object->OnChange = [&heard](TObject*) { ++heard; };
      Set();
      EXPECT_EQ(heard, 1);
      Set();
      EXPECT_EQ(heard, 1);
      Object->OnChange = nullptr;
    });
  }
}
