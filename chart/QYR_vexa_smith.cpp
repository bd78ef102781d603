// The Smith chart: its settings, the diagram drawn as background and the impedance read-out.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/QYR_univconst.h"
#include "chart/QYR_vexa.h"
#include "chart/internal/QYR_vexa_spans.h"
#include "internal/QYR_liveguards.h"
#include "platform/Printers.h"

namespace qyr {

namespace {

struct TSmithEntry {
  double Value;       // the normalised resistance or reactance
  int32_t Level;      // the label level from which its labels show
  double Gap;         // the gap of its resistance circle around (1, 0), radians
  double ArcEnd;      // where its reactance arcs end on the real axis
  bool Dark;          // drawn in the dark grid colour
};

constexpr TSmithEntry kSmith[20] = {
    {0.0, 1, 3.142, 0.0, true},    {0.1, 3, 0.829, 0.2, false},   {0.2, 1, 0.578, 0.33, true},
    {0.3, 3, 0.957, 0.498, false}, {0.4, 3, 1.019, 0.18, false},  {0.5, 1, 0.42, 0.819, true},
    {0.6, 5, 1.14, 0.15, false},   {0.7, 2, 0.801, 0.133, false}, {0.8, 5, 1.248, 0.48, false},
    {0.9, 5, 1.296, 0.084, false}, {1.0, 1, 0.395, 1.0, true},    {1.2, 3, 0.834, 0.45, false},
    {1.5, 2, 0.921, 0.645, false}, {2.0, 1, 1.073, 0.625, true},  {2.5, 4, 0.673, 0.81, false},
    {3.0, 3, 1.036, 0.558, false}, {4.0, 4, 0.92, 0.669, false},  {7.0, 4, 1.35, 0.7, false},
    {10.0, 1, 3.142, 1.0, true},   {5.0, 1, 3.142, 0.95, true},
};

std::string LabelText(double Value) {
  std::string t;
  const double frac = Value - std::trunc(Value);
  FormatScaleValue(1, std::fabs(frac) <= 0.01 ? 0 : 1, t, Value);
  return t;
}

}  // namespace

TSmithChart::TSmithChart(TComponent* AOwner) : TCustomVexa(AOwner) {
  const bool old = FSuppressPaint;
  FSuppressPaint = true;
  SetGridStyle(GridStyleType::gsPoints);
  SetGridDx(0);
  SetGridDy(0);
  SetPanGridDx(1.0);
  SetPanGridDy(1.0);
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    GetScalePropsX(n)->SetVisible(false);
    GetScalePropsY(n)->SetVisible(false);
  }
  TCustomVexa::SetRange(1, -1.2, -1.2, 1.2, 1.2);
  SetIsometric(true);
  FSuppressPaint = old;
}

void TSmithChart::CreateWnd() {
  TCustomVexa::CreateWnd();
  FSuppressPaint = false;  // released without painting, as the chart placed on forms
}

void TSmithChart::Assign(const TPersistent* Source) {
  const TAlive alive(this);
  TCustomVexa::Assign(Source);
  if (alive.Gone()) return;  // a handler of the chart's notices or paint freed it
  if (auto* s = dynamic_cast<const TSmithChart*>(Source)) {
    FGridColorLight = s->FGridColorLight;
    FGridColorDark = s->FGridColorDark;
    FDiagramColor = s->FDiagramColor;
    Paint();
  }
}

void TSmithChart::SetGridColorLight(TColor Value) {
  if (Value == FGridColorLight) return;
  FGridColorLight = Value;
  Paint();
}

void TSmithChart::SetGridColorDark(TColor Value) {
  if (Value == FGridColorDark) return;
  FGridColorDark = Value;
  Paint();
}

void TSmithChart::SetDiagramColor(TColor Value) {
  if (Value == FDiagramColor) return;
  FDiagramColor = Value;
  Paint();
}

void TSmithChart::SetRangeBound(int32_t Which, double Value) {
  if (!std::isfinite(Value)) return;
  double xl = RangeXLow(), xh = RangeXHigh(), yl = RangeYLow(), yh = RangeYHigh();
  if (Which == 0) xl = Value;
  if (Which == 1) xh = Value;
  if (Which == 2) yl = Value;
  // The isometric Y range tells the program (OnChange of the axis settings), which may free
  // the chart or throw.
  THandlerErrors errors;
  {
    const detail::TOwnedRollback quiet(this, FSuppressPaint, true);
    SetRangeJoined(1, false, false, xl, yl, xh, yh);
    if (!ApplyIsometric(1, errors)) {
      errors.Rethrow();
      return;
    }
    CalcScaleFactors();
  }
  errors.Call([this] { Paint(); });
  errors.Rethrow();
}

void TSmithChart::SetRangeXLow(double Value) { SetRangeBound(0, Value); }
void TSmithChart::SetRangeXHigh(double Value) { SetRangeBound(1, Value); }
void TSmithChart::SetRangeYLow(double Value) { SetRangeBound(2, Value); }

void TSmithChart::CenterOrigin() {
  // Halves of the spans: those of the widest ranges are doubles too.
  const double w = detail::HalfSpan(RangeXLow(), RangeXHigh()), h = detail::HalfSpan(RangeYLow(), RangeYHigh());
  const TAlive alive(this);
  SetRangeJoined(1, false, false, -w, -h, w, h);  // a paint: its handlers may free the chart
  if (!alive.Gone()) RedrawRule();
}

namespace {

// Far from the unit circle the squares of the reflection coefficient are no doubles: the
// impedance is then taken with every term in units of S, the larger of |1 - Re| and |Im|.
bool SmithSquaresOverflow(double Re, double Im) {
  return !std::isfinite((1 - Re) * (1 - Re) + Im * Im) || !std::isfinite(Re * Re + Im * Im);
}

}  // namespace

double TSmithChart::NormResistance(double Re, double Im) const {
  const double d = (1 - Re) * (1 - Re) + Im * Im;
  if (d == 0) return static_cast<double>(uc_MaxReal);
  if (!SmithSquaresOverflow(Re, Im)) return (1 - Re * Re - Im * Im) / d;
  const double s = std::max(std::fabs(1 - Re), std::fabs(Im)), a = (1 - Re) / s, b = Im / s, r = Re / s;
  return (1 / s / s - r * r - b * b) / (a * a + b * b);
}

double TSmithChart::NormReactance(double Re, double Im) const {
  const double d = (1 - Re) * (1 - Re) + Im * Im;
  if (d == 0) return static_cast<double>(uc_MaxReal);
  if (!SmithSquaresOverflow(Re, Im)) return 2 * Im / d;
  const double s = std::max(std::fabs(1 - Re), std::fabs(Im)), a = (1 - Re) / s, b = Im / s;
  return 2 * b / (a * a + b * b) / s;
}

void TSmithChart::RenderBackground(TCanvas* Canvas, int32_t OffsetX, int32_t OffsetY) {
  TCustomVexa::RenderBackground(Canvas, OffsetX, OffsetY);
  TCanvasBatch batch(Canvas);
  const int32_t sx = OffsetX - FMarginLeft, sy = OffsetY - FMarginTop;
  auto pix = [&](double X, double Y, int32_t& PX, int32_t& PY) {
    TCustomVexa::WorldToPixel(1, X, Y, PX, PY);
    ClipCoords(PX, PY);
    PX += sx;
    PY += sy;
  };
  Canvas->Pen()->SetStyle(TPenStyle::psSolid);
  Canvas->Pen()->SetMode(TPenMode::pmCopy);
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetColor(FGridColorDark);
  Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->Brush()->SetColor(FDiagramColor);
  Canvas->Font()->Assign(Font());
  if (IsPrinterCanvas(Canvas)) {
    const int32_t size = Font()->Size();
    Canvas->Font()->SetPixelsPerInch(Canvas->PixelsPerInchY());
    Canvas->Font()->SetSize(size);
  }

  // 1. the unit circle and the real axis
  int32_t x1, y1, x2, y2, x3, y3, x4, y4;
  pix(-1, 1, x1, y1);
  pix(1, -1, x2, y2);
  Canvas->Ellipse(x1, y1, x2, y2);
  pix(-1, 0, x1, y1);
  pix(1, 0, x2, y2);
  Canvas->MoveTo(x1, y1);
  Canvas->LineTo(x2, y2);

  // 2. how many labels fit
  const int32_t d = x2 - x1;
  int32_t level = 1;
  if (d > 300) level = 2;
  if (d > 500) level = 3;
  if (d > 750) level = 4;
  if (d > 900) level = 5;

  // 3. resistance circles, open around (1, 0) by the entry's gap angle
  Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
  for (const TSmithEntry& e : kSmith) {
    const double r = e.Value, c = r / (r + 1), rad = 1 / (r + 1);
    Canvas->Pen()->SetColor(e.Dark ? FGridColorDark : FGridColorLight);
    pix(c - rad, rad, x1, y1);
    pix(c + rad, -rad, x2, y2);
    pix(c + std::cos(e.Gap), std::sin(e.Gap), x3, y3);
    pix(c + std::cos(e.Gap), -std::sin(e.Gap), x4, y4);
    Canvas->Arc(x1, y1, x2, y2, x3, y3, x4, y4);
  }

  // 5. reactance arcs with their labels, 10 pixels outside the unit circle
  int32_t ox, oy;
  pix(0, 0, ox, oy);
  const int32_t th = Canvas->TextHeight("0");
  auto label = [&](const std::string& Text, double X, double Y, double Sign) {
    int32_t mx, my;
    pix(X, Y, mx, my);
    double lx = mx, ly = my;
    if (mx == ox) {
      ly += Sign * -10;
    } else {
      const double dx = mx - ox, dy = my - oy, len = std::hypot(dx, dy);
      lx += 10 * dx / len;
      ly += 10 * dy / len;
    }
    const int32_t tx = static_cast<int32_t>(std::nearbyint(lx)), ty = static_cast<int32_t>(std::nearbyint(ly));
    Canvas->TextOut(tx - Canvas->TextWidth(Text) / 2, ty - th / 2, Text);
  };
  for (int32_t i = 1; i < 20; ++i) {
    const TSmithEntry& e = kSmith[i];
    const double x = e.Value, w = 1 / x, q = e.ArcEnd;
    const double mx = (1 - w * w) / (1 + w * w), my = 2 * w / (1 + w * w);
    Canvas->Pen()->SetColor(e.Dark ? FGridColorDark : FGridColorLight);
    // positive reactance: centre (1, w)
    pix(1 - w, 2 * w, x1, y1);
    pix(1 + w, 0, x2, y2);
    pix(mx, my, x3, y3);
    pix(q, 0, x4, y4);
    Canvas->Arc(x1, y1, x2, y2, x3, y3, x4, y4);
    if (level >= e.Level) label(LabelText(x), mx, my, 1);
    // negative reactance: centre (1, -w)
    pix(1 - w, 0, x1, y1);
    pix(1 + w, -2 * w, x2, y2);
    pix(q, 0, x3, y3);
    pix(mx, -my, x4, y4);
    Canvas->Arc(x1, y1, x2, y2, x3, y3, x4, y4);
    if (level >= e.Level) label(LabelText(-x), mx, -my, -1);
  }

  // 6. resistance labels on the real axis, at the left end of their circles
  Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->Brush()->SetColor(FDiagramColor);
  for (const TSmithEntry& e : kSmith) {
    if (level < e.Level) continue;
    const double r = e.Value;
    const std::string t = LabelText(r);
    pix((r - 1) / (r + 1), 0, x1, y1);
    Canvas->TextOut(x1 - Canvas->TextWidth(t) / 2, y1 - th / 2, t);
  }
}

}  // namespace qyr
