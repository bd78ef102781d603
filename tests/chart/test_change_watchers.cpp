// The charts, scales and colour scales watch the objects they hand to the program (cross-hairs,
// text labels, palettes, axis settings, date formats, fonts) apart from the objects' OnChange:
// a program that assigns one of those events still sees the control react, and hears the
// change after the control has.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
