// The Smith chart, the box plot and the hyperlink label in the gallery.
#include <cmath>

#include "chart/QYR_boxplot.h"
#include "chart/QYR_urllab.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

namespace {

// A Smith chart of Width x Height with a curve of reflection coefficients: a load swept in
// frequency, a series resonance moving along a circle.
void SmithWithPoints(TForm* f, int W, int H) {
  auto* s = new TSmithChart(f);
  s->SetParent(f);
  s->SetBounds(5, 5, W, H);
  s->SetMarginLeft(10);
  s->SetMarginRight(10);
  s->SetMarginTop(10);
  s->SetMarginBottom(10);
  s->SetGridColor(0xC0C0C0);
  // Gamma = (z - 1) / (z + 1) of z = r + jx
  auto sweep = [s](double r, double x0, double dx, int n, uint8_t mark) {
    // The loop runs n + 1 times because it includes i = n. The red sweep covers x = −3 … +3 (−3 +
    // 40·0.15) and the blue one x = −1.5 … +1.5.
    for (int i = 0; i <= n; ++i) {
      const double x = x0 + i * dx;
      const double den = (r + 1) * (r + 1) + x * x;
      s->AddMark((r * r + x * x - 1) / den, 2 * x / den, mark);
    }
  };
  // The colour is set just before the sweep whose marks the caption shows in that colour.
  s->SetDataColor(clRed);
  sweep(0.6, -3, 0.15, 40, 3);
  s->SetDataColor(clBlue);
  sweep(2.5, -1.5, 0.1, 30, 2);
  s->Redraw();
}

// The table is 5 columns by 60 rows, addressed from 1 as (column, row).
void FiveColumnBoxPlot(TForm* f, TBoxPlotOrientation O) {
  auto* t = new TDataTable(f);
  t->Resize(5, 60);
  const char* names[] = {"Mon", "Tue", "Wed", "Thu", "Fri"};
  for (int c = 1; c <= 5; ++c) {
    t->SetColName(c, names[c - 1]);
    for (int r = 1; r <= 60; ++r) {
      // deterministic spread: a skewed sequence per column
      const double u = (r - 0.5) / 60.0;
      // Odd columns get a tan spread scaled by 6 and even columns by 3, and column 3 gets an extra
      // 4u² skew. Near u = 0.5 the tan term is about zero, so column 1 sits near 13 and column 5
      // near 25.
      t->SetElem(c, r, 10 + c * 3 + (c % 2 ? 6 : 3) * std::tan((u - 0.5) * 2.6) / 4 + (c == 3 ? 4 * u * u : 0));
    }
  }
  auto* b = new TBoxPlot(f);
  b->SetParent(f);
  b->SetBounds(5, 5, 430, 300);
  b->SetShow90Perc(true);
  b->SetGridStyle(TBoxPlotGridStyle::bpgsDotLines);
  b->SetData(t);
  b->SetOrientation(O);
  // Horizontal plots need a wider left margin for the column names. The labels are copied into l,
  // moved, and passed back through SetLabels.
  if (O == TBoxPlotOrientation::bpltHorizontal) {
    b->SetMarginLeft(60);
    TBoxPlotLabel l;
    l.Assign(b->Labels());
    l.SetPosition(-6);
    b->SetLabels(&l);
  }
  b->AutoRange(8);
  b->Redraw();
}

TUrlLab* Link(TForm* f, int Top, const char* Caption) {
  auto* l = new TUrlLab(f);
  l->SetParent(f);
  l->SetBounds(10, Top, 200, 20);
  l->SetCaption(Caption);
  l->SetURL("https://example.org/");
  l->Font()->SetColor(clNavy);
  l->Font()->SetSize(10);
  // The active font starts as a copy of the normal font, so only its colour and underline differ.
  TFont active;
  active.Assign(l->Font());
  active.SetColor(clBlue);
  active.SetStyle(TFontStyles{TFontStyle::fsUnderline});
  l->SetFontActive(&active);
  l->Loaded();
  return l;
}

}  // namespace

// Each shot gives a file name, class, caption, form width and height, and a builder. The forms are
// 10 pixels larger than the chart because it sits at (5, 5).
static gallery::Section smithBoxSection("31-smithbox", [](gallery::Shots& g) {
  g.Form({"smith-small.png", "TSmithChart",
          "A Smith chart 260 pixels wide: only the main labels; two loads swept in reactance (resistance 0.6 in red, 2.5 in blue)."},
         270, 270, [](TForm* f) { SmithWithPoints(f, 260, 260); });
  g.Form({"smith-large.png", "TSmithChart",
          "The same chart 560 pixels wide: more circles are labelled as the diagram grows."},
         570, 570, [](TForm* f) { SmithWithPoints(f, 560, 560); });
  g.Form({"boxplot-vertical.png", "TBoxPlot",
          "A box plot of five columns: whiskers to the extremes, 10th and 90th percentiles, median line and mean "
          "mark, dotted grid, column names below."},
         440, 310, [](TForm* f) { FiveColumnBoxPlot(f, TBoxPlotOrientation::bpltVertical); });
  g.Form({"boxplot-horizontal.png", "TBoxPlot", "The same plot in horizontal orientation, names at the left."},
         440, 310, [](TForm* f) { FiveColumnBoxPlot(f, TBoxPlotOrientation::bpltHorizontal); });
  g.Form({"urllab.png", "TUrlLab", "The hyperlink label, plain (above) and with the mouse over it (below)."}, 220,
         60, [](TForm* f) {
           Link(f, 8, "example.org");
           // MouseEnter puts the second label in its hover state, so the shot shows both looks.
           Link(f, 32, "example.org")->MouseEnter();
         });
});
