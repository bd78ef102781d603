// The chart's mouse: panning, zoom windows and zoom drags, rubber bands and selection
// rectangles, dragging cross-hairs and text labels, the world position under the mouse and
// the screen cursor.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/QYR_guards.h"
#include "chart/QYR_vexa.h"
#include "chart/internal/QYR_vexa_labels.h"
#include "chart/internal/QYR_vexa_spans.h"
#include "internal/QYR_gestures.h"
#include "platform/Forms.h"

namespace qyr {

namespace {

// A left press inside the chart area starts a band in each of these modes; MouseMove then follows
// its end and MouseUp finishes it.
bool IsBandAction(TMouseActMode m) {
  return m == TMouseActMode::maRubberBand || m == TMouseActMode::maZoomWind || m == TMouseActMode::maZoomWindPos ||
         m == TMouseActMode::maSelectRect;
}

// The pan modes share drag tracking with maZoomDrag: a press records an anchor, and every later
// step is measured from that anchor.
bool IsPanAction(TMouseActMode m) {
  return m == TMouseActMode::maPan || m == TMouseActMode::maPanHoriz || m == TMouseActMode::maPanVert ||
         m == TMouseActMode::maPanGrid;
}

// ln(High / Low) of two positive bounds, also where their quotient is no double.
double LogRatio(double Low, double High) {
  // If the quotient overflows or underflows, the difference of the logarithms is used. For
  // example, Low 1e-300 and High 1e300 give q = inf, so the result is ln 1e300 - ln 1e-300, about
  // 690.8 + 690.8 = 1381.6.
  const double q = High / Low;
  if (std::isnormal(q)) return std::log(q);
  return std::log(High) - std::log(Low);
}

// Int(v / Step) * Step, truncated toward zero; v itself for a step of 0 or below.
double SnapToGrid(double v, double Step) {
  // The negated test also returns v unchanged for a NaN step. For example, v -7.5 with step 2
  // gives trunc(-3.75) = -3, so -6. A quotient that overflows also leaves v as it is.
  if (!(Step > 0)) return v;
  const double q = std::trunc(v / Step);
  return std::isfinite(q) ? q * Step : v;
}

}  // namespace

// Both bounds are inclusive. The right and bottom limits leave out the shadow strip.
bool TCustomVexa::InChartArea(int32_t X, int32_t Y) const {
  return X >= FMarginLeft && X <= Width() - FMarginRight - FShadowWidth && Y >= FMarginTop &&
         Y <= Height() - FMarginBottom - FShadowWidth;
}

// ---------------------------------------------------------------- the band's figure

void TCustomVexa::XorBandFigure(const TPoint& From, const TPoint& To) {
  // The figure is drawn in XOR mode, so drawing the same figure twice erases it. Every show and
  // hide of the band goes through this method.
  TCanvas* c = Canvas();
  TCanvasBatch batch(c);
  detail::DrawXorFigure(c, false, [&](TCanvas* C) {
    if (FMouseAction == TMouseActMode::maRubberBand) {
      C->MoveTo(From.X, From.Y);
      C->LineTo(To.X, To.Y);
    } else {
      // Both corners belong to the frame.
      C->Rectangle(std::min(From.X, To.X), std::min(From.Y, To.Y), std::max(From.X, To.X) + 1,
                   std::max(From.Y, To.Y) + 1);
    }
  });
}

// The screen is updated straight after the XOR, so the figure appears or disappears while the
// mouse is still moving.
void TCustomVexa::DrawBandFigure(const TPoint& From, const TPoint& To) {
  XorBandFigure(From, To);
  UpdateScreen();
}

// The paint code calls this after putting a new picture on the screen, so a band that was visible
// comes back on top of it.
void TCustomVexa::XorShownBandFigure() {
  if (FBandActive && FBandShown) XorBandFigure(FBandStart, FBandShownEnd);
}

// The flag is cleared before the second XOR at the last shown end. Calling this when nothing is
// shown does nothing.
void TCustomVexa::EraseBandFigure() {
  if (!FBandShown) return;
  FBandShown = false;
  DrawBandFigure(FBandStart, FBandShownEnd);
}

// ---------------------------------------------------------------- handlers

void TCustomVexa::KeyDown(Word& Key, TShiftState Shift) {
  // If the inherited handler raises OnKeyDown, that handler may destroy the chart; the guard tells
  // whether it is still there.
  const TAlive alive(this);
  TCustomControl::KeyDown(Key, Shift);
  if (alive.Gone()) return;  // OnKeyDown freed the chart
  // Only a plain Tab or Shift+Tab is handled. Setting Key to 0 stops further handling, and Shift
  // reverses the direction of the focus move.
  if (Key != VK_TAB || Shift.Contains(TShiftStateItem::ssCtrl) || Shift.Contains(TShiftStateItem::ssAlt)) return;
  Key = 0;
  MoveFocusOn(!Shift.Contains(TShiftStateItem::ssShift));
}

void TCustomVexa::DblClick() {
  // The flag makes the next MouseDown or MouseUp, whichever comes first, return without doing
  // anything, and that call clears it again.
  FDblClicked = true;
  TCustomControl::DblClick();
}

void TCustomVexa::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FDblClicked) {
    FDblClicked = false;
    return;
  }
  const TAlive alive(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (alive.Gone()) return;  // OnMouseDown freed the chart
  // A new band starts only when none is active. Start and end are the same point, and nothing has
  // been drawn yet.
  if (IsBandAction(FMouseAction) && !FBandActive && Button == TMouseButton::mbLeft && InChartArea(X, Y)) {
    FBandActive = true;
    FBandShown = false;
    FBandStart = FBandEnd = TPoint(X, Y);
  }
}

void TCustomVexa::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  // The raw position is saved before any clamping. The band branch below may move X and Y into the
  // chart area, but the world position and the cursor still use the real mouse position.
  FLastMouseX = X;
  FLastMouseY = Y;
  TCustomControl::MouseMove(Shift, X, Y);
  if (alive.Gone()) return;  // OnMouseMove freed the chart
  // A handler of the action that throws does not keep the mouse position, the cursor and
  // OnMouseMoveInChart from following the mouse; its exception goes on after them.
  THandlerErrors errors;
  errors.Call([&] {
    const TMouseActMode act = FMouseAction;
    if (IsPanAction(act) || act == TMouseActMode::maZoomDrag) {
      // The anchor stores the start ranges of every layer. Each step then works from these start
      // ranges instead of adding up small changes.
      const detail::TDragMove move = detail::TrackDrag(FDragging, Shift);
      if (move == detail::TDragMove::dmAnchor) {
        for (int32_t n = 1; n <= MaxLayers; ++n) {
          TDragStart& d = FDragStart[n];
          d.X = X;
          d.Y = Y;
          d.XLow = FLayers[n].PropsX->RangeLow();
          d.XHigh = FLayers[n].PropsX->RangeHigh();
          d.YLow = FLayers[n].PropsY->RangeLow();
          d.YHigh = FLayers[n].PropsY->RangeHigh();
        }
      } else if (move == detail::TDragMove::dmStep && InChartArea(X, Y)) {
        if (act == TMouseActMode::maZoomDrag)
          ZoomDragStep(X, Y);
        else
          PanStep(X, Y);
      }
    } else if (IsBandAction(act)) {
      if (FBandActive) {
        X = detail::ClampToSpan(X, FMarginLeft, Width() - FMarginRight - FShadowWidth);
        // An isometric zoom window is forced square: |dy| becomes |dx|, keeping the sign of the
        // mouse's dy. For example, start (100,100) and mouse (130,90) give dx 30 and a product of
        // -300, so Y = 70. A dy of 0 also takes the minus branch. The int64 product cannot
        // overflow.
        if (FIsometric && act != TMouseActMode::maRubberBand && act != TMouseActMode::maSelectRect) {
          const int32_t dx = X - FBandStart.X;
          Y = (int64_t{Y - FBandStart.Y} * dx >= 1) ? FBandStart.Y + dx : FBandStart.Y - dx;
        }
        Y = detail::ClampToSpan(Y, FMarginTop, Height() - FMarginBottom - FShadowWidth);
        // While MoveBandEnd redraws, FBandShown is false, so XorShownBandFigure treats the band as
        // not shown during that time.
        const bool shown = std::exchange(FBandShown, false);
        detail::MoveBandEnd(
            FBandStart.X, FBandStart.Y, FBandShownEnd.X, FBandShownEnd.Y, X, Y,
            [this](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { DrawBandFigure(TPoint(x1, y1), TPoint(x2, y2)); },
            shown);
        FBandShown = true;
        FBandEnd = TPoint(X, Y);
      }
    } else if (act == TMouseActMode::maDragCrossH || act == TMouseActMode::maDragLabel) {
      const detail::TDragMove move = detail::TrackDrag(FDragging, Shift);
      if (move == detail::TDragMove::dmAnchor) {
        for (int32_t n = 1; n <= MaxLayers; ++n) {
          FDragStart[n].X = X;
          FDragStart[n].Y = Y;
        }
        ChooseDragTarget(X, Y);
      } else if (move == detail::TDragMove::dmStep) {
        DragTargetStep(X, Y);
      }
    }
  });
  // If the chart was freed, the stored exception is rethrown without touching any member.
  if (alive.Gone()) {  // a handler of the action freed the chart
    errors.Rethrow();
    return;
  }
  // The world point is computed even outside the chart area, but FMousePos keeps its last value
  // inside the area. The event gets both the point and the inChart flag.
  double wx = 0, wy = 0;
  PixelToWorld(FActiveLayer, FLastMouseX, FLastMouseY, wx, wy);
  const bool inChart = InChartArea(FLastMouseX, FLastMouseY);
  if (inChart) {
    FMousePosX = wx;
    FMousePosY = wy;
  }
  SetScreenCursor(FLastMouseX, FLastMouseY);
  errors.Call([&] { (void)RaiseEvent(this, OnMouseMoveInChart, this, inChart, Shift, wx, wy); });
  errors.Rethrow();
}

void TCustomVexa::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FDblClicked) {
    FDblClicked = false;
    return;
  }
  const TAlive alive(this);
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (alive.Gone()) return;  // OnMouseUp freed the chart
  const TMouseActMode act = FMouseAction;
  // A button release finishes a band only in a band mode while a band is active.
  if (!IsBandAction(act) || !FBandActive) return;
  FBandActive = false;
  // Every end of a band takes its figure off the screen first, also when nothing else
  // happens (another button, a band without width or height) or painting is suppressed.
  EraseBandFigure();
  // A release with another button, or a band with zero width or zero height, ends the band without
  // any zoom or event.
  if (Button != TMouseButton::mbLeft || FBandStart.X == FBandEnd.X || FBandStart.Y == FBandEnd.Y) return;
  // Every layer's event and OnZoomPan are raised also after a handler that throws; the
  // chart then shows its new ranges and the first exception goes on.
  (void)ChangeOnePaint([&] {
    THandlerErrors errors;
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      if (!FLayers[n].MouseAffected) continue;
      double x0, y0, x1, y1;
      // Each layer converts the corners with its own scales, so the same band gives different
      // world corners on different layers.
      PixelToWorld(n, FBandStart.X, FBandStart.Y, x0, y0);
      PixelToWorld(n, FBandEnd.X, FBandEnd.Y, x1, y1);
      // The corners are put in the same order as the range's direction. For example, with the
      // range 0..10 and a drag from right to left giving x0 8 and x1 2, they are swapped to 2 and
      // 8. Rubber bands and plain zoom windows keep the order of the drag.
      if (act == TMouseActMode::maZoomWindPos || act == TMouseActMode::maSelectRect) {
        const TScaleProps* px = FLayers[n].PropsX.get();
        const TScaleProps* py = FLayers[n].PropsY.get();
        if ((px->RangeLow() <= px->RangeHigh()) != (x0 <= x1)) std::swap(x0, x1);
        if ((py->RangeLow() <= py->RangeHigh()) != (y0 <= y1)) std::swap(y0, y1);
      }
      if (act == TMouseActMode::maRubberBand)
        errors.Call([&] { (void)RaiseEvent(this, OnRubberBand, this, n, x0, y0, x1, y1); });
      else if (act == TMouseActMode::maSelectRect)
        errors.Call([&] { (void)RaiseEvent(this, OnSelectRect, this, n, x0, y0, x1, y1); });
      else
        SetRangeJoined(n, false, false, x0, y0, x1, y1);
      if (alive.Gone()) break;  // the band's handler freed the chart
    }
    // OnZoomPan is raised after every finished band, including rubber bands and select rectangles,
    // which do not change any range.
    if (!alive.Gone()) errors.Call([&] { (void)RaiseEvent(this, OnZoomPan, this); });
    errors.Rethrow();
  });
}

void TCustomVexa::MouseLeave() {
  RestoreScreenCursor();
  TCustomControl::MouseLeave();
}

// ---------------------------------------------------------------- drags

bool TCustomVexa::ChangeOnePaint(const std::function<void()>& Change) {
  // Change runs with painting suppressed, and the previous setting is restored afterwards. The
  // changes made by Change therefore reach the screen in one paint.
  const TAlive alive(this);
  const bool saved = FSuppressPaint;
  FSuppressPaint = true;
  // What Change throws goes on once the chart shows what Change did.
  THandlerErrors errors;
  errors.Call(Change);
  if (!alive.Gone()) {
    FSuppressPaint = !saved;  // so that restoring is a change exactly when painting was on
    SetSuppressPaint(saved);
  }
  errors.Rethrow();
  // Callers raise their follow-up event only when this returns true.
  return !alive.Gone();
}

void TCustomVexa::PanStep(int32_t X, int32_t Y) {
  const TMouseActMode act = FMouseAction;
  const double cw = ChartWidth(), ch = ChartHeight();
  // With no chart width or height, the pixel offsets below would be divided by zero.
  if (cw <= 0 || ch <= 0) return;
  const bool alive = ChangeOnePaint([&] {
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      if (!FLayers[n].MouseAffected) continue;
      const TDragStart& d = FDragStart[n];
      const TScaleProps* px = FLayers[n].PropsX.get();
      const TScaleProps* py = FLayers[n].PropsY.get();
      // Grid panning skips any layer that has a logarithmic axis.
      if (act == TMouseActMode::maPanGrid && (px->Logarithmic() || py->Logarithmic())) continue;
      double xlo = px->RangeLow(), xhi = px->RangeHigh(), ylo = py->RangeLow(), yhi = py->RangeHigh();
      // A range moved beyond the largest double keeps its place (the bound is no double).
      if (act != TMouseActMode::maPanVert) {
        if (px->Logarithmic()) {
          // A logarithmic axis pans by a factor. For example, with the range 1..100, a width of
          // 400 and the mouse 100 px left of the anchor, f = exp(4.605 * 0.25), about 3.162, so
          // the range becomes 3.162..316.2.
          const double f = std::exp(LogRatio(xlo, xhi) * (d.X - X) / cw);
          xlo = d.XLow * f;
          xhi = d.XHigh * f;
        } else {
          // The current bounds go in as lo and hi. xlo and xhi, reset to the start bounds, are the
          // values MoveRange moves by the pixel offset.
          const double lo = xlo, hi = xhi;
          xlo = d.XLow;
          xhi = d.XHigh;
          detail::MoveRange(lo, hi, d.X - X, cw, xlo, xhi);
        }
      }
      if (act != TMouseActMode::maPanHoriz) {
        if (py->Logarithmic()) {
          const double f = std::exp(LogRatio(ylo, yhi) * (Y - d.Y) / ch);
          ylo = d.YLow * f;
          yhi = d.YHigh * f;
        } else {
          const double lo = ylo, hi = yhi;
          ylo = d.YLow;
          yhi = d.YHigh;
          // The Y offset has the opposite sign to X because screen y grows downward.
          detail::MoveRange(lo, hi, Y - d.Y, ch, ylo, yhi);
        }
      }
      if (act == TMouseActMode::maPanGrid) {
        // The low bound snaps to the grid, and the high bound moves by the same amount to keep the
        // span. For example, 3.7..13.7 with step 2 becomes 2..12.
        const double gx = SnapToGrid(xlo, FPanGridDx), gy = SnapToGrid(ylo, FPanGridDy);
        xhi += gx - xlo;
        xlo = gx;
        yhi += gy - ylo;
        ylo = gy;
      }
      SetRangeJoined(n, false, false, xlo, ylo, xhi, yhi);
    }
  });
  if (alive) (void)RaiseEvent(this, OnZoomPan, this);
}

void TCustomVexa::ZoomDragStep(int32_t X, int32_t Y) {
  const double W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  const bool alive = ChangeOnePaint([&] {
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      if (!FLayers[n].MouseAffected) continue;
      const TDragStart& d = FDragStart[n];
      // Dragging right by a quarter of the control width gives gx 0.75, so the span shrinks to
      // 75%. Dragging left, or dragging down for gy, enlarges the span. Isometric mode uses the
      // horizontal factor on both axes.
      const double gx = 1 - (X - d.X) / W;
      const double gy = FIsometric ? gx : 1 + (Y - d.Y) / H;
      // Halves of the spans: those of the widest ranges are doubles too.
      const double cx = detail::MidPoint(d.XLow, d.XHigh), hx = detail::HalfSpan(d.XLow, d.XHigh) * gx;
      const double cy = detail::MidPoint(d.YLow, d.YHigh), hy = detail::HalfSpan(d.YLow, d.YHigh) * gy;
      // The zoom is centred on the midpoint of the start range.
      SetRangeJoined(n, false, false, cx - hx, cy - hy, cx + hx, cy + hy);
    }
  });
  if (alive) (void)RaiseEvent(this, OnZoomPan, this);
}

void TCustomVexa::ChooseDragTarget(int32_t X, int32_t Y) {
  // The start value is close to the largest double, so the first candidate always wins.
  double best = 1.7e308;
  if (FMouseAction == TMouseActMode::maDragCrossH) {
    // Cross-hair 1 is the default when no cross-hair has a mode that counts.
    FDragCrossHair = 1;
    for (int32_t i = 1; i <= 4; ++i) {
      const TCrossHair* c = FCrossHair[static_cast<size_t>(i - 1)].get();
      const TCrossHMode m = c->Mode();
      int32_t px, py;
      WorldToPixel(c->Layer(), c->PosX(), c->PosY(), px, py);
      // Vertical lines are measured by horizontal distance only, and horizontal lines by vertical
      // distance only. The full modes test each distance separately, and the smaller one competes.
      const bool full = m == TCrossHMode::chBoth || m == TCrossHMode::chCrossBox || m == TCrossHMode::chBox;
      if (m == TCrossHMode::chVert || full) {
        const double d = static_cast<double>(px - X) * (px - X);
        if (d < best) {
          best = d;
          FDragCrossHair = i;
        }
      }
      if (m == TCrossHMode::chHoriz || full) {
        const double d = static_cast<double>(py - Y) * (py - Y);
        if (d < best) {
          best = d;
          FDragCrossHair = i;
        }
      }
    }
    return;
  }
  // Labels compete by squared distance to their anchor. Labels that are off or hidden are skipped,
  // and label 1 is the default.
  FDragTextLabel = 1;
  for (int32_t i = 1; i <= NumTextLabels; ++i) {
    const TTextLabel* l = FTextLabels[static_cast<size_t>(i - 1)].get();
    if (l->Mode() == TTxtLblMode::tlOff || !l->Visible()) continue;
    int32_t x = 0, y = 0;
    detail::LabelAnchor(*this, l, l->Layer(), x, y);
    const double d = static_cast<double>(x - X) * (x - X) + static_cast<double>(y - Y) * (y - Y);
    if (d < best) {
      best = d;
      FDragTextLabel = i;
    }
  }
}

void TCustomVexa::DragTargetStep(int32_t X, int32_t Y) {
  const TAlive alive(this);
  if (FMouseAction == TMouseActMode::maDragCrossH) {
    TCrossHair* c = FCrossHair[static_cast<size_t>(FDragCrossHair - 1)].get();
    double wx, wy;
    PixelToWorld(c->Layer(), X, Y, wx, wy);
    // One repaint for the move, not one per coordinate.
    {
      const TChangeMute mute(*c);
      c->SetPos(wx, wy);
    }
    // The event is raised only if the chart survived the paint.
    Paint();
    if (!alive.Gone()) (void)RaiseEvent(this, OnCrossHairMove, this, c);
    return;
  }
  TTextLabel* l = FTextLabels[static_cast<size_t>(FDragTextLabel - 1)].get();
  double wx, wy;
  PixelToWorld(l->Layer(), X, Y, wx, wy);
  // nx and ny start as the pixel point. AttachedCoords takes whether the label is attached to
  // data, together with the world point, and decides which position is stored.
  double nx = X, ny = Y;
  detail::AttachedCoords(l->AttachToData(), nx, ny, wx, wy);
  {
    const TChangeMute mute(*l);
    l->SetTxtLblPosX(nx);
    l->SetTxtLblPosY(ny);
  }
  Paint();
  if (!alive.Gone()) (void)RaiseEvent(this, OnTextLabelMove, this, l);
}

// ---------------------------------------------------------------- cursor

void TCustomVexa::SetScreenCursor(int32_t X, int32_t Y) {
  TCursor c = crDefault;
  // Outside the chart area, or when the cursor is fixed, the default cursor is used.
  if (InChartArea(X, Y) && !FMouseCursorFixed) {
    switch (FMouseAction) {
      case TMouseActMode::maNone: c = crCross; break;
      case TMouseActMode::maPan:
      case TMouseActMode::maPanHoriz:
      case TMouseActMode::maPanVert:
      case TMouseActMode::maPanGrid: c = crVexaHand; break;
      case TMouseActMode::maZoomWind: c = crVexaZoomWin; break;
      case TMouseActMode::maZoomDrag: c = crVexaZoomDrag; break;
      case TMouseActMode::maZoomWindPos: c = crVexaZoomPos; break;
      case TMouseActMode::maRubberBand:
      case TMouseActMode::maDragCrossH:
      case TMouseActMode::maDragLabel:
      case TMouseActMode::maSelectRect: c = crDefault; break;
      // Unlisted modes leave both the screen cursor and FCursorSet unchanged.
      default: return;  // the screen cursor stays as it is
    }
  }
  Screen()->SetCursor(c);
  // The remembered cursor lets RestoreScreenCursor undo only what this chart set.
  FCursorSet = c != crDefault;
  FCursorValue = c;
}

void TCustomVexa::RestoreScreenCursor() {
  if (!FCursorSet) return;
  FCursorSet = false;
  // Only the cursor this chart set is taken back; one set since by the program stays.
  if (Screen() && Screen()->Cursor() == FCursorValue) Screen()->SetCursor(crDefault);
}

}  // namespace qyr
