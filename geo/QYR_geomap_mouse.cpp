// The calibrated map control: the mouse (panning, zooming, rubber band, selection
// rectangle) and the modal mouse box.
#include <algorithm>
#include <cmath>

#include "geo/QYR_geomap.h"
#include "internal/QYR_gestures.h"
#include "platform/Forms.h"

namespace qyr {

namespace {

// The test v == v fails only for NaN, which gives 0; other values are clamped to the int32 range
// before rounding, so +infinity gives 2147483647.
int32_t ClampToInt(double v) {
  if (!(v == v)) return 0;
  return Round32(std::clamp(v, -2147483648.0, 2147483647.0));
}

bool PanMode(TMouseActMode m) {
  return m == TMouseActMode::maPan || m == TMouseActMode::maPanHoriz || m == TMouseActMode::maPanVert;
}

}  // namespace

// ControlToMapImage, held inside 32 bits.
TPoint TGeoMap::MapPixelOf(int32_t X, int32_t Y) const {
  // The control pixel is divided by the magnification, then the top-left is added. With X=200,
  // FMagnify=2 and FTopLeft.X=50, the result is 100+50 = 150.
  return TPoint{ClampToInt(ClampToInt(X / FMagnify) + static_cast<double>(FTopLeft.X)),
                ClampToInt(ClampToInt(Y / FMagnify) + static_cast<double>(FTopLeft.Y))};
}

void TGeoMap::XorRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool Dotted) {
  // The mouse routines erase a figure by drawing it again with the same coordinates.
  detail::DrawXorFigure(Canvas(), Dotted, [&](TCanvas* C) { C->Rectangle(x1, y1, x2, y2); });
  UpdateScreen();
}

void TGeoMap::XorLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  detail::DrawXorFigure(Canvas(), false, [&](TCanvas* C) {
    C->MoveTo(x1, y1);
    C->LineTo(x2, y2);
  });
  UpdateScreen();
}

void TGeoMap::RestoreMouseFigures() {
  // Each as its mouse routine keeps it: drawn from its anchor to the corner or end drawn
  // last (a figure from a point to itself draws nothing).
  if (FMouseBoxState == TMouseBoxState::msRectDraw)
    XorRect(FMouseBoxX1, FMouseBoxY1, FWindOldCornerX, FWindOldCornerY, false);
  if (FRubberBandOn) XorLine(FRubberBAnchorX, FRubberBAnchorY, FRubberBandOldX, FRubberBandOldY);
  if (FZoomState == TZoomState::zsDrawWin) XorRect(FWindAnchorX, FWindAnchorY, FWindOldCornerX, FWindOldCornerY, false);
  if (FSelectRectOn) XorRect(FWindAnchorX, FWindAnchorY, FWindOldCornerX, FWindOldCornerY, true);
}

// The handlers the mouse reaches (the rubber band's, OnZoomPan, OnSelectRect, the drawing
// handlers of a repaint and the platform's mouse events) may free the map: the mouse
// routine ends there.
void TGeoMap::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The map-pixel position is recorded before any mode handling, so handlers see the latest click.
  const TPoint mp = MapPixelOf(X, Y);
  FLastMClickPosX = mp.X;
  FLastMClickPosY = mp.Y;
  // While MouseBox waits, the right button cancels the box and MouseBox returns false; any other
  // button anchors the first corner.
  if (FMouseBoxState == TMouseBoxState::msFirstCorner) {
    if (Button == TMouseButton::mbRight) {
      FMouseBoxState = TMouseBoxState::msNormal;
    } else {
      FMouseBoxX1 = X;
      FMouseBoxY1 = Y;
      FWindOldCornerX = X;
      FWindOldCornerY = Y;
      FMouseBoxState = TMouseBoxState::msRectDraw;
    }
  }
  const bool left = Button == TMouseButton::mbLeft;
  switch (FMouseAction) {
    case TMouseActMode::maZoomWind:
      // A zoom window starts only on a left press inside the control, edges included.
      if (FZoomState == TZoomState::zsNormal && left && X >= 0 && X <= Width() && Y >= 0 && Y <= Height()) {
        FZoomState = TZoomState::zsDrawWin;
        FWindAnchorX = FWindOldCornerX = X;
        FWindAnchorY = FWindOldCornerY = Y;
      }
      break;
    case TMouseActMode::maSelectRect:
      if (left) {
        FWindAnchorX = FWindOldCornerX = X;
        FWindAnchorY = FWindOldCornerY = Y;
        FSelectRectOn = true;
        // A false return means the handler freed the map; the inherited MouseDown is then skipped.
        if (!RaiseEvent(this, OnBeginRubberBand, this, mp)) return;
      }
      break;
    case TMouseActMode::maRubberBand:
      if (!left) break;
      if (Shift.Contains(TShiftStateItem::ssCtrl) && FRubberBandOn) {
        // The drawn piece stays; the band continues from the press (its end starts there
        // too, so the next move erases only what it drew).
        FRubberBAnchorX = FRubberBandOldX = X;
        FRubberBAnchorY = FRubberBandOldY = Y;
        if (!RaiseEvent(this, OnContinueRubberBand, this, mp)) return;
      } else if (FRubberBandOn) {
        XorLine(FRubberBAnchorX, FRubberBAnchorY, FRubberBandOldX, FRubberBandOldY);
        FRubberBandOn = false;
        if (!RaiseEvent(this, OnEndRubberBand, this, mp)) return;
      } else {
        FRubberBandOn = true;
        FRubberBAnchorX = FRubberBandOldX = X;
        FRubberBAnchorY = FRubberBandOldY = Y;
        if (!RaiseEvent(this, OnBeginRubberBand, this, mp)) return;
      }
      break;
    default: break;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TGeoMap::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TPoint mp = MapPixelOf(X, Y);
  FLastMMousePosX = mp.X;
  FLastMMousePosY = mp.Y;
  const int32_t W = Width(), H = Height();
  const auto solidRect = [this](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { XorRect(x1, y1, x2, y2, false); };
  if (FMouseBoxState == TMouseBoxState::msRectDraw)
    detail::MoveBandEnd(FMouseBoxX1, FMouseBoxY1, FWindOldCornerX, FWindOldCornerY, detail::ClampToSpan(X, 1, W),
                        detail::ClampToSpan(Y, 1, H), solidRect);
  const TMouseActMode act = FMouseAction;
  if (PanMode(act) || act == TMouseActMode::maZoomDrag) {
    const detail::TDragMove move = detail::TrackDrag(FLButtonWasDown, Shift);
    // An anchor records the pointer and top-left; each later step is measured from that anchor
    // rather than from the previous move, so rounding does not add up.
    if (move == detail::TDragMove::dmAnchor) {
      MouseAnchorX = X;
      MouseAnchorY = Y;
      FTopLeftXAnchor = FTopLeft.X;
      FTopLeftYAnchor = FTopLeft.Y;
    } else if (move == detail::TDragMove::dmStep && X >= 0 && X <= W && Y >= 0 && Y <= H) {
      if (PanMode(act)) {
        if (act != TMouseActMode::maPanVert)
          FTopLeft.X = ClampToInt(std::nearbyint((MouseAnchorX - X) / FMagnify) + FTopLeftXAnchor);
        if (act != TMouseActMode::maPanHoriz)
          FTopLeft.Y = ClampToInt(std::nearbyint((MouseAnchorY - Y) / FMagnify) + FTopLeftYAnchor);
        if (FConfinePan) PanMapToFillWindow();
      } else {
        const double m = FMagnify;
        double m2 =
            m * (1.0 - (static_cast<double>(MouseAnchorX - X) / W) * 0.05 + static_cast<double>(MouseAnchorY - Y) / H);
        // The negated test sends NaN to the lower limit of 0.1 as well.
        if (!(m2 >= 0.1)) m2 = 0.1;
        if (m2 > 10.0) m2 = 10.0;
        // Keeps the centre fixed: with W=500, going from m=1 to m2=2 changes the half-width from
        // 250 to 125, so FTopLeft.X grows by 125.
        FTopLeft.X = ClampToInt(FTopLeft.X + std::nearbyint(W / m / 2.0) - std::nearbyint(W / m2 / 2.0));
        FTopLeft.Y = ClampToInt(FTopLeft.Y + std::nearbyint(H / m / 2.0) - std::nearbyint(H / m2 / 2.0));
        FMagnify = m2;
      }
      // A false result from either call means the map was freed.
      if (!DoPaint() || !DoZoomPanEvent()) return;
    }
  } else if (act == TMouseActMode::maRubberBand) {
    if (FRubberBandOn)
      detail::MoveBandEnd(FRubberBAnchorX, FRubberBAnchorY, FRubberBandOldX, FRubberBandOldY, X, Y,
                          [this](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { XorLine(x1, y1, x2, y2); });
  } else if (act == TMouseActMode::maZoomWind) {
    if (FZoomState == TZoomState::zsDrawWin)
      detail::MoveBandEnd(FWindAnchorX, FWindAnchorY, FWindOldCornerX, FWindOldCornerY, detail::ClampToSpan(X, 0, W),
                          detail::ClampToSpan(Y, 0, H), solidRect);
  } else if (act == TMouseActMode::maSelectRect) {
    // The selection rectangle follows only while the left button is held.
    if (FSelectRectOn && Shift.Contains(TShiftStateItem::ssLeft))
      detail::MoveBandEnd(FWindAnchorX, FWindAnchorY, FWindOldCornerX, FWindOldCornerY, detail::ClampToSpan(X, 0, W),
                          detail::ClampToSpan(Y, 0, H),
                          [this](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { XorRect(x1, y1, x2, y2, true); });
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TGeoMap::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  // The inherited handler runs first, and TAlive tells whether the platform's mouse events freed
  // the control.
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (alive.Gone()) return;
  const bool left = Button == TMouseButton::mbLeft;
  if (FMouseBoxState == TMouseBoxState::msRectDraw) {
    // The box is erased before its state changes. The right button cancels it, so MouseBox returns
    // false.
    XorRect(FMouseBoxX1, FMouseBoxY1, FWindOldCornerX, FWindOldCornerY, false);
    if (Button == TMouseButton::mbRight) {
      FMouseBoxState = TMouseBoxState::msNormal;
    } else {
      FMouseBoxX2 = X;
      FMouseBoxY2 = Y;
      FMouseBoxState = TMouseBoxState::msFinished;
    }
  }
  if (FMouseAction == TMouseActMode::maSelectRect && left && FSelectRectOn) {
    FSelectRectOn = false;
    XorRect(FWindAnchorX, FWindAnchorY, FWindOldCornerX, FWindOldCornerY, true);
    // The event gets longitude and latitude of the anchor and then of the release point, with kind
    // 1. If any conversion is invalid, it gets the map pixels instead, with kind 0.
    const TPoint a = MapPixelOf(FWindAnchorX, FWindAnchorY), r = MapPixelOf(X, Y);
    bool valid = false;
    double v[4] = {0, 0, 0, 0};
    v[0] = CalcLongitude(a.X, a.Y, valid);
    if (valid) v[1] = CalcLatitude(a.X, a.Y, valid);
    if (valid) v[2] = CalcLongitude(r.X, r.Y, valid);
    if (valid) v[3] = CalcLatitude(r.X, r.Y, valid);
    if (!(valid ? DoSelectRectEvent(1, v[0], v[1], v[2], v[3]) : DoSelectRectEvent(0, a.X, a.Y, r.X, r.Y))) return;
  }
  if (FMouseAction == TMouseActMode::maZoomWind && FZoomState == TZoomState::zsDrawWin) {
    if (Button == TMouseButton::mbRight) {
      XorRect(FWindAnchorX, FWindAnchorY, FWindOldCornerX, FWindOldCornerY, false);
      FZoomState = TZoomState::zsNormal;
    } else if (left) {
      // The rectangle goes in any case: a zoom repaints, a rectangle without area stays
      // no longer on the picture.
      XorRect(FWindAnchorX, FWindAnchorY, FWindOldCornerX, FWindOldCornerY, false);
      FZoomState = TZoomState::zsNormal;
      if (FWindAnchorX != FWindOldCornerX && FWindAnchorY != FWindOldCornerY) {
        const TPoint lo = MapPixelOf(std::min(FWindAnchorX, X), std::min(FWindAnchorY, Y));
        const TPoint hi = MapPixelOf(std::max(FWindAnchorX, X), std::max(FWindAnchorY, Y));
        if (lo.X != hi.X && lo.Y != hi.Y) {
          const double dx = std::fabs(static_cast<double>(hi.X) - lo.X),
                       dy = std::fabs(static_cast<double>(hi.Y) - lo.Y);
          // The longer side fills the control. A 200x100 map-pixel window on a 600x400 control
          // gives m = 600/200 = 3. X then keeps lo.X, and Y moves to lo.Y + round((100-133.3)/2) =
          // lo.Y-17, which centres the window.
          double m = dy < dx ? Width() / dx : Height() / dy;
          if (!(m >= 0.1)) m = 0.1;
          if (m > 10.0) m = 10.0;
          FMagnify = m;
          FTopLeft = TPoint{ClampToInt(lo.X + std::nearbyint((hi.X - static_cast<double>(lo.X) - Width() / m) / 2.0)),
                            ClampToInt(lo.Y + std::nearbyint((hi.Y - static_cast<double>(lo.Y) - Height() / m) / 2.0))};
          if (!DoPaint() || !DoZoomPanEvent()) return;
        }
      }
    }
  }
  // Every release in a pan or drag-zoom mode calls ZoomStateOnStack, even without movement.
  if (PanMode(FMouseAction) || FMouseAction == TMouseActMode::maZoomDrag) ZoomStateOnStack();
}

// Modal: mouse actions are off until the box is finished or cancelled. On true, the control-pixel
// corners come back ordered low to high. It returns false after a right-button cancel,
// MouseBoxAbort or application termination. If the control is freed, it also returns false, with
// the outputs untouched and nothing restored.
bool TGeoMap::MouseBox(int32_t& xLo, int32_t& yLo, int32_t& xHi, int32_t& yHi) {
  const TMouseActMode saved = FMouseAction;
  FMouseAction = TMouseActMode::maNone;
  FMouseBoxState = TMouseBoxState::msFirstCorner;
  const TAlive alive(this);
  TApplication* app = Application();
  try {
    // Waits for the user without using the processor: every event (the mouse, paints,
    // timers, other controls) is handled meanwhile.
    while (FMouseBoxState != TMouseBoxState::msFinished && FMouseBoxState != TMouseBoxState::msNormal &&
           !app->Terminated()) {
      // When the control is freed meanwhile, its fields must not be touched, so the method leaves
      // at once.
      app->HandleMessage();
      if (alive.Gone()) return false;
    }
  } catch (...) {  // any failure of a handler meanwhile: the box is taken off the map, then it goes on
    if (!alive.Gone()) {
      if (FMouseBoxState == TMouseBoxState::msRectDraw)
        XorRect(FMouseBoxX1, FMouseBoxY1, FWindOldCornerX, FWindOldCornerY, false);
      FMouseBoxState = TMouseBoxState::msNormal;
      FMouseAction = saved;
    }
    throw;
  }
  const bool finished = FMouseBoxState == TMouseBoxState::msFinished;
  if (finished) {
    xLo = std::min(FMouseBoxX1, FMouseBoxX2);
    xHi = std::max(FMouseBoxX1, FMouseBoxX2);
    yLo = std::min(FMouseBoxY1, FMouseBoxY2);
    yHi = std::max(FMouseBoxY1, FMouseBoxY2);
  } else if (FMouseBoxState == TMouseBoxState::msRectDraw) {
    // Ended by the application: the box drawn so far goes.
    XorRect(FMouseBoxX1, FMouseBoxY1, FWindOldCornerX, FWindOldCornerY, false);
  }
  FMouseBoxState = TMouseBoxState::msNormal;
  FMouseAction = saved;
  return finished;
}

// Setting msNormal also ends a waiting MouseBox loop, which then returns false.
void TGeoMap::MouseBoxAbort() {
  if (FMouseBoxState == TMouseBoxState::msRectDraw)
    XorRect(FMouseBoxX1, FMouseBoxY1, FWindOldCornerX, FWindOldCornerY, false);
  FMouseBoxState = TMouseBoxState::msNormal;
}

}  // namespace qyr
