// Chart controls freed from their own handlers (the chart, contour plot, box plot, Smith
// chart, axis scale, colour scale and hyperlink label): mouse presses, moves with every
// mouse action, releases, keys, resizes and the paint and render events, each raised as
// Qt delivers it or by the program's call.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "chart/QYR_ColorScale.h"
#include "chart/QYR_Scale.h"
#include "chart/QYR_boxplot.h"
#include "chart/QYR_urllab.h"
#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "tests/support/freed_by_handler.h"

using namespace qyr;
using qyrtest::Drag;
using qyrtest::FreeAt;
using qyrtest::MoveTo;
using qyrtest::Press;
using qyrtest::Release;
using qyrtest::TFreedCase;

namespace {

using TFree = std::function<void()>;

TCustomVexa* AsChart(TControl* C) { return static_cast<TCustomVexa*>(C); }

// A chart of one kind, 300 x 220, showing 0..10 on layer 1 with its X scale (the rubber
// band loop runs over two layers); without Shown it has no window and paints into its own
// pictures.
template <class T>
std::function<TControl*(TForm*)> NewChart(bool Shown) {
  return [Shown](TForm* F) -> TControl* {
    auto* v = new T(F);
    v->GetScalePropsX(1)->SetVisible(true);
    if (Shown) v->SetParent(F);
    v->SetBounds(0, 0, 300, 220);
    v->SetTabStop(true);
    if (!Shown) v->SetSuppressPaint(false);
    v->TCustomVexa::SetRange(1, 0, 0, 10, 10);
    v->SetMouseAffectsLayer(2, true);
    return v;
  };
}

// Points of the chart area of C (a drag between them stays inside it).
QPoint AreaPoint(TControl* C, int Dx, int Dy) {
  return QPoint(AsChart(C)->MarginLeft() + Dx, AsChart(C)->MarginTop() + Dy);
}

std::string ActionName(TMouseActMode M) {
  switch (M) {
    case TMouseActMode::maPan: return "pan";
    case TMouseActMode::maPanHoriz: return "horizontal pan";
    case TMouseActMode::maPanVert: return "vertical pan";
    case TMouseActMode::maPanGrid: return "grid pan";
    case TMouseActMode::maZoomDrag: return "zoom drag";
    case TMouseActMode::maRubberBand: return "rubber band";
    case TMouseActMode::maZoomWind: return "zoom window";
    case TMouseActMode::maZoomWindPos: return "positive zoom window";
    case TMouseActMode::maSelectRect: return "selection rectangle";
    case TMouseActMode::maDragCrossH: return "cross-hair drag";
    case TMouseActMode::maDragLabel: return "label drag";
    default: return "no action";
  }
}

// The events every 2-D chart kind raises, freed from each.  All the mouse actions and
// every way to a paint for the chart itself; for the kinds built on it (whose painting and
// suppression differ) one drag, one band and one way to each paint event.
std::vector<TFreedCase> ChartCases(const std::string& Kind, const std::function<TControl*(TForm*)>& Shown,
                                   const std::function<TControl*(TForm*)>& Unshown, bool Every) {
  std::vector<TFreedCase> v;
  auto add = [&](const std::string& Event, auto Arm, auto Drive, bool WithWindow = true, bool Focused = false) {
    v.push_back({Kind + ": " + Event, WithWindow ? Shown : Unshown, Arm, Drive, Focused});
  };
  using M = TMouseActMode;
  auto sampled = [Every](M m) { return Every || m == M::maPan || m == M::maRubberBand || m == M::maZoomWind; };
  // The plain mouse events of the control.
  add(
      "press (OnMouseDown)", [](TControl* C, const TFree& F) { FreeAt(C->OnMouseDown, 1, F); },
      [](TControl* C, QWidget* W, const bool& G) { Press(W, G, AreaPoint(C, 40, 30)); });
  add(
      "release (OnMouseUp)", [](TControl* C, const TFree& F) { FreeAt(C->OnMouseUp, 1, F); },
      [](TControl* C, QWidget* W, const bool& G) {
        Press(W, G, AreaPoint(C, 40, 30));
        Release(W, G, AreaPoint(C, 40, 30));
      });
  add(
      "move (OnMouseMove)", [](TControl* C, const TFree& F) { FreeAt(C->OnMouseMove, 1, F); },
      [](TControl* C, QWidget* W, const bool& G) { MoveTo(W, G, AreaPoint(C, 40, 30)); });
  if (Every)
    add(
        "double click (OnDblClick)", [](TControl* C, const TFree& F) { FreeAt(C->OnDblClick, 1, F); },
        [](TControl* C, QWidget* W, const bool&) { QTest::mouseDClick(W, Qt::LeftButton, {}, AreaPoint(C, 40, 30)); });
  // Drags: the event of the step, and the mouse position reported after the step.
  for (M m : {M::maPan, M::maPanHoriz, M::maPanVert, M::maPanGrid, M::maZoomDrag, M::maDragCrossH, M::maDragLabel}) {
    if (!sampled(m)) continue;
    const std::string a = ActionName(m);
    const char* event = m == M::maDragCrossH  ? "OnCrossHairMove"
                        : m == M::maDragLabel ? "OnTextLabelMove"
                                              : "OnZoomPan";
    auto drive = [](TControl* C, QWidget* W, const bool& G) {
      Drag(W, G, AreaPoint(C, 40, 30), AreaPoint(C, 100, 70));
    };
    add(
        a + " (" + event + ")",
        [m](TControl* C, const TFree& F) {
          TCustomVexa* c = AsChart(C);
          c->SetMouseAction(m);
          if (m == M::maDragCrossH)
            FreeAt(c->OnCrossHairMove, 1, F);
          else if (m == M::maDragLabel)
            FreeAt(c->OnTextLabelMove, 1, F);
          else
            FreeAt(c->OnZoomPan, 1, F);
        },
        drive);
    if (Every)
      add(
          a + " step (OnMouseMoveInChart)",
          [m](TControl* C, const TFree& F) {
            AsChart(C)->SetMouseAction(m);
            FreeAt(AsChart(C)->OnMouseMoveInChart, 2, F);
          },
          drive);
  }
  // Bands: the events at the release (OnRubberBand and OnSelectRect once per layer the
  // mouse affects), the reported position while drawing, the release itself.
  for (M m : {M::maRubberBand, M::maZoomWind, M::maZoomWindPos, M::maSelectRect}) {
    if (!sampled(m)) continue;
    const std::string a = ActionName(m);
    auto drive = [](TControl* C, QWidget* W, const bool& G) {
      Drag(W, G, AreaPoint(C, 100, 70), AreaPoint(C, 40, 30));
    };
    add(
        a + " release (OnZoomPan)",
        [m](TControl* C, const TFree& F) {
          AsChart(C)->SetMouseAction(m);
          FreeAt(AsChart(C)->OnZoomPan, 1, F);
        },
        drive);
    if (Every)
      add(
          a + " while drawn (OnMouseMoveInChart)",
          [m](TControl* C, const TFree& F) {
            AsChart(C)->SetMouseAction(m);
            FreeAt(AsChart(C)->OnMouseMoveInChart, 2, F);
          },
          drive);
    add(
        a + " release (OnMouseUp)",
        [m](TControl* C, const TFree& F) {
          AsChart(C)->SetMouseAction(m);
          FreeAt(C->OnMouseUp, 1, F);
        },
        drive);
    if (m == M::maRubberBand || m == M::maSelectRect)
      add(
          a + " release, first layer (" + (m == M::maRubberBand ? "OnRubberBand" : "OnSelectRect") + ")",
          [m](TControl* C, const TFree& F) {
            TCustomVexa* c = AsChart(C);
            c->SetMouseAction(m);
            FreeAt(m == M::maRubberBand ? c->OnRubberBand : c->OnSelectRect, 1, F);
          },
          drive);
  }
  // Tab, which the chart claims and passes on when the handler leaves it.
  add(
      "key Tab (OnKeyDown)", [](TControl* C, const TFree& F) { FreeAt(AsChart(C)->OnKeyDown, 1, F); },
      [](TControl*, QWidget*, const bool&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }, true, true);
  // Resizes: by the program and by the parent's alignment.
  add(
      "SetBounds (OnResize)", [](TControl* C, const TFree& F) { FreeAt(C->OnResize, 1, F); },
      [](TControl* C, QWidget*, const bool&) { C->SetBounds(0, 0, 320, 240); });
  add(
      "parent's alignment (OnResize)",
      [](TControl* C, const TFree& F) {
        C->SetAlign(TAlign::alClient);
        FreeAt(C->OnResize, 1, F);
      },
      [](TControl* C, QWidget*, const bool&) { C->Parent()->SetBounds(20, 20, 480, 380); });
  // The paint and render events of a chart without a window, which paints at once: from a
  // new range of every layer, from the picture asked for after a resize, from a copy.
  const std::vector<std::pair<std::string, std::function<void(TCustomVexa*, const TFree&)>>> paints = {
      {"OnScalesRendered", [](TCustomVexa* c, const TFree& F) { FreeAt(c->OnScalesRendered, 1, F); }},
      {"OnBeforeRenderData", [](TCustomVexa* c, const TFree& F) { FreeAt(c->OnBeforeRenderData, 1, F); }},
      {"OnDataRendered", [](TCustomVexa* c, const TFree& F) { FreeAt(c->OnDataRendered, 1, F); }},
      {"OnScaleTickDrawn", [](TCustomVexa* c, const TFree& F) { FreeAt(c->OnScaleTickDrawn, 1, F); }},
      {"OnBeforeTickLabel", [](TCustomVexa* c, const TFree& F) { FreeAt(c->OnBeforeTickLabel, 1, F); }},
  };
  for (const auto& [event, arm] : paints) {
    if (event == "OnBeforeRenderData" && Kind == "contour plot") continue;  // the surface has no such event
    add(
        "paint of every layer's range (" + event + ")", [arm](TControl* C, const TFree& F) { arm(AsChart(C), F); },
        [](TControl* C, QWidget*, const bool&) { AsChart(C)->SetRange(0, 0, 0, 5, 5); }, false);
    if (!Every) continue;
    add(
        "picture after a resize (" + event + ")", [arm](TControl* C, const TFree& F) { arm(AsChart(C), F); },
        [](TControl* C, QWidget*, const bool& G) {
          C->SetBounds(0, 0, 310, 230);
          if (!G) {
            EXPECT_EQ(AsChart(C)->ChartBitmap(), nullptr);
          }
        },
        false);
    add(
        "copy to the clipboard (" + event + ")", [arm](TControl* C, const TFree& F) { arm(AsChart(C), F); },
        [](TControl* C, QWidget*, const bool&) { AsChart(C)->CopyToClipboard(true); }, false);
  }
  return v;
}

}  // namespace

TEST(FreedByHandler, Charts) {
  qyrtest::RunFreedCases(ChartCases("chart", NewChart<TVexa>(true), NewChart<TVexa>(false), true));
}

TEST(FreedByHandler, SmithCharts) {
  auto cases = ChartCases("Smith chart", NewChart<TSmithChart>(true), NewChart<TSmithChart>(false), false);
  // Its diagram makes a paint dear, and the paint events are the chart's: one of them here.
  std::erase_if(cases, [](const TFreedCase& c) {
    return c.Name.find("paint of every") != std::string::npos && c.Name.find("OnDataRendered") == std::string::npos;
  });
  qyrtest::RunFreedCases(cases);
}

TEST(FreedByHandler, ContourPlots) {
  auto cases = ChartCases("contour plot", NewChart<TContourPlot>(true), NewChart<TContourPlot>(false), false);
  // The estimation and its progress, from a paint of a plot without a window.
  auto plot = [](TControl* C) { return static_cast<TContourPlot*>(C); };
  cases.push_back({"contour plot: estimation (OnEstimateZVal)", NewChart<TContourPlot>(false),
                   [plot](TControl* C, const TFree& F) { FreeAt(plot(C)->OnEstimateZVal, 7, F); },
                   [plot](TControl* C, QWidget*, const bool&) { plot(C)->Recalculate(); }});
  for (int call : {1, 20, 90})
    cases.push_back({"contour plot: progress, call " + std::to_string(call) + " (OnProgress)",
                     NewChart<TContourPlot>(false),
                     [plot, call](TControl* C, const TFree& F) { FreeAt(plot(C)->OnProgress, call, F); },
                     [plot](TControl* C, QWidget*, const bool&) { plot(C)->Recalculate(); }});
  qyrtest::RunFreedCases(cases);
}

TEST(FreedByHandler, BoxPlots) {
  auto cases = ChartCases("box plot", NewChart<TBoxPlot>(true), NewChart<TBoxPlot>(false), false);
  // OnBeforeBoxDraw, at the second of three boxes: from a change of the table, a new box
  // width, a redraw of a plot without a window.
  auto box = [](TControl* C) { return static_cast<TBoxPlot*>(C); };
  auto arm = [box](TControl* C, const TFree& F) {
    box(C)->Data()->Resize(3, 10);
    box(C)->Data()->SetElem(1, 1, 0.5);  // three boxes
    FreeAt(box(C)->OnBeforeBoxDraw, 2, F);
  };
  cases.push_back({"box plot: table change (OnBeforeBoxDraw)", NewChart<TBoxPlot>(true), arm,
                   [box](TControl* C, QWidget*, const bool&) { box(C)->Data()->SetElem(2, 3, 7); }});
  cases.push_back({"box plot: box width (OnBeforeBoxDraw)", NewChart<TBoxPlot>(true), arm,
                   [box](TControl* C, QWidget*, const bool&) { box(C)->SetBoxWidth(0.3); }});
  cases.push_back(
      {"box plot: orientation (OnBeforeBoxDraw)", NewChart<TBoxPlot>(true), arm,
       [box](TControl* C, QWidget*, const bool&) { box(C)->SetOrientation(TBoxPlotOrientation::bpltHorizontal); }});
  cases.push_back({"box plot: redraw without a window (OnBeforeBoxDraw)", NewChart<TBoxPlot>(false), arm,
                   [box](TControl* C, QWidget*, const bool&) { box(C)->Redraw(); }});
  qyrtest::RunFreedCases(cases);
}

TEST(FreedByHandler, Scales) {
  // A scale drawing into a canvas of the program's, which outlives it.
  auto target = std::make_shared<TBitmap>(400, 300);
  auto make = [target](bool Transparent) {
    return [target, Transparent](TForm* F) -> TControl* {
      auto* s = new TScale(F);
      s->SetParent(F);
      s->SetBounds(0, 0, 400, 80);
      s->SetTransparent(Transparent);
      s->SetTargetCanvas(target->Canvas(), 0, 0);
      s->SetEmbedded(true);  // drawn at once into the target
      return s;
    };
  };
  auto paint = [](TControl* C, QWidget*, const bool&) { static_cast<TScale*>(C)->ForcePaint(); };
  std::vector<TFreedCase> cases;
  for (bool transparent : {true, false}) {
    const std::string kind = transparent ? "transparent scale: " : "scale: ";
    auto scale = [](TControl* C) { return static_cast<TScale*>(C); };
    cases.push_back({kind + "paint (OnBeforeScaleRendered)", make(transparent),
                     [scale](TControl* C, const TFree& F) { FreeAt(scale(C)->OnBeforeScaleRendered, 1, F); }, paint});
    cases.push_back({kind + "paint (OnAfterScaleRendered)", make(transparent),
                     [scale](TControl* C, const TFree& F) { FreeAt(scale(C)->OnAfterScaleRendered, 1, F); }, paint});
    for (int call : {1, 3})
      cases.push_back({kind + "tick " + std::to_string(call) + " (OnScaleTickDrawn)", make(transparent),
                       [scale, call](TControl* C, const TFree& F) { FreeAt(scale(C)->OnScaleTickDrawn, call, F); },
                       paint});
    // Labels on every kind of walk: numbers, logarithmic, elapsed time, dates.
    for (TFigType type : {TFigType::ftNum, TFigType::ftTime, TFigType::ftDateTime})
      for (bool log : {false, true}) {
        if (log && type != TFigType::ftNum) continue;
        cases.push_back({kind + "label 2 of a " +
                             (log                        ? "logarithmic"
                              : type == TFigType::ftNum  ? "number"
                              : type == TFigType::ftTime ? "time"
                                                         : "date") +
                             " walk (OnBeforeTickLabel)",
                         make(transparent),
                         [scale, type, log](TControl* C, const TFree& F) {
                           TScale* s = scale(C);
                           s->SetLabelType(type);
                           s->SetRangeLow(log ? 1 : type == TFigType::ftDateTime ? 45000 : 0);
                           s->SetRangeHigh(log ? 10000 : type == TFigType::ftDateTime ? 45060 : 100);
                           s->SetLogarithmic(log);
                           FreeAt(s->OnBeforeTickLabel, 2, F);
                         },
                         paint});
      }
  }
  cases.push_back({"scale: SetBounds (OnResize)", make(true),
                   [](TControl* C, const TFree& F) { FreeAt(C->OnResize, 1, F); },
                   [](TControl* C, QWidget*, const bool&) { C->SetBounds(0, 0, 380, 90); }});
  cases.push_back({"scale: move (OnMouseMove)", make(true),
                   [](TControl* C, const TFree& F) { FreeAt(C->OnMouseMove, 1, F); },
                   [](TControl*, QWidget* W, const bool& G) { MoveTo(W, G, QPoint(50, 40)); }});
  qyrtest::RunFreedCases(cases);
}

// A colour scale whose painting a derived control may run itself, as the platform runs it
// for the window.
struct TPaintedColorScale : TColorScale {
  using TColorScale::Paint;
  using TColorScale::TColorScale;
};

TEST(FreedByHandler, ColourScales) {
  auto make = [](TForm* F) -> TControl* {
    auto* s = new TPaintedColorScale(F);
    s->SetParent(F);
    s->SetBounds(0, 0, 300, 75);
    return s;
  };
  auto cs = [](TControl* C) { return static_cast<TColorScale*>(C); };
  auto drag = [](TControl*, QWidget* W, const bool& G) { Drag(W, G, QPoint(60, 30), QPoint(200, 30)); };
  std::vector<TFreedCase> cases = {
      {"colour scale: move (OnMouseMove)", make, [](TControl* C, const TFree& F) { FreeAt(C->OnMouseMove, 1, F); },
       [](TControl*, QWidget* W, const bool& G) { MoveTo(W, G, QPoint(60, 30)); }},
      {"colour scale: move (OnMouseMoveInScale)", make,
       [cs](TControl* C, const TFree& F) { FreeAt(cs(C)->OnMouseMoveInScale, 1, F); },
       [](TControl*, QWidget* W, const bool& G) { MoveTo(W, G, QPoint(60, 30)); }},
      {"colour scale: cross-hair drag (OnCrossHairMove)", make,
       [cs](TControl* C, const TFree& F) {
         cs(C)->SetMouseAction(TMouseActMode::maDragCrossH);
         FreeAt(cs(C)->OnCrossHairMove, 1, F);
       },
       drag},
      {"colour scale: cross-hair drag step (OnMouseMoveInScale)", make,
       [cs](TControl* C, const TFree& F) {
         cs(C)->SetMouseAction(TMouseActMode::maDragCrossH);
         FreeAt(cs(C)->OnMouseMoveInScale, 2, F);
       },
       drag},
      {"colour scale: paint (OnDataRendered)", make,
       [cs](TControl* C, const TFree& F) { FreeAt(cs(C)->OnDataRendered, 1, F); },
       [](TControl* C, QWidget*, const bool&) { static_cast<TPaintedColorScale*>(C)->Paint(); }},
      {"colour scale: paint, a tick of its scale (OnScaleTickDrawn of the scale)", make,
       [cs](TControl* C, const TFree& F) { FreeAt(cs(C)->Scale()->OnScaleTickDrawn, 3, F); },
       [](TControl* C, QWidget*, const bool&) { static_cast<TPaintedColorScale*>(C)->Paint(); }},
      {"colour scale: SetBounds (OnResize)", make, [](TControl* C, const TFree& F) { FreeAt(C->OnResize, 1, F); },
       [](TControl* C, QWidget*, const bool&) { C->SetBounds(0, 0, 320, 90); }},
      {"colour scale: its scale's resize (OnResize of the scale)", make,
       [cs](TControl* C, const TFree& F) { FreeAt(cs(C)->Scale()->OnResize, 1, F); },
       [](TControl* C, QWidget*, const bool&) { C->SetBounds(0, 0, 320, 90); }},
      {"colour scale: parent's alignment (OnResize)", make,
       [](TControl* C, const TFree& F) {
         C->SetAlign(TAlign::alClient);
         FreeAt(C->OnResize, 1, F);
       },
       [](TControl* C, QWidget*, const bool&) { C->Parent()->SetBounds(20, 20, 480, 380); }},
  };
  qyrtest::RunFreedCases(cases);
}

TEST(FreedByHandler, HyperlinkLabels) {
  auto make = [](TForm* F) -> TControl* {
    auto* l = new TUrlLab(F);
    l->SetParent(F);
    l->SetBounds(10, 10, 120, 20);
    l->SetCaption("a link");
    return l;
  };
  auto enter = [](TControl*, QWidget* W, const bool&) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(W->mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(W, &e);
  };
  auto leave = [](TControl*, QWidget* W, const bool&) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(W, &e);
  };
  qyrtest::RunFreedCases({
      {"hyperlink label: enter (OnMouseEnter)", make,
       [](TControl* C, const TFree& F) { FreeAt(C->OnMouseEnter, 1, F); }, enter},
      {"hyperlink label: leave (OnMouseLeave)", make,
       [](TControl* C, const TFree& F) { FreeAt(C->OnMouseLeave, 1, F); }, leave},
      {"hyperlink label: click (OnClick)", make, [](TControl* C, const TFree& F) { FreeAt(C->OnClick, 1, F); },
       [](TControl*, QWidget* W, const bool&) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(20, 10)); }},
  });
}
