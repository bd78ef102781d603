// The surface plot control: drawing of cube, surface, scales and frame.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/QYR_stringl.h"
#include "internal/QYR_liveguards.h"
#include "math/QYR_math1.h"
#include "plot3d/QYR_plot3d.h"
#include "plot3d/internal/cube3d.h"

namespace qyr {

namespace {

// A projected coordinate as an integer: false for values that are no numbers or lie
// beyond the projection limit.
inline bool ToScreen(double v, int32_t& out) {
  const double r = std::nearbyint(v);
  if (!(r >= -static_cast<double>(kPlotCoordLimit) && r <= static_cast<double>(kPlotCoordLimit))) return false;
  out = static_cast<int32_t>(r);
  return true;
}

// round(v) for a finite value within int32_t, else 0.
inline int32_t SafeRound(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0;
  return static_cast<int32_t>(r);
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

bool OverlapsAny(const TRect& r, const std::vector<TRect>& Others) {
  return std::any_of(Others.begin(), Others.end(), [&](const TRect& o) { return Overlap(r, o); });
}

// (v - Low) / (High - Low), also where a difference exceeds the range of a double: then
// both are taken of the halves, which changes nothing in the quotient.
double ScaleFraction(double v, double Low, double High) {
  const double num = v - Low, den = High - Low;
  if (std::isfinite(num) && std::isfinite(den)) return num / den;
  return (v * 0.5 - Low * 0.5) / (High * 0.5 - Low * 0.5);
}

// |v| / |High - Low| as above.
double ScaleRatio(double v, double Low, double High) {
  const double den = High - Low;
  if (std::isfinite(den)) return std::fabs(v / den);
  return std::fabs((v * 0.5) / (High * 0.5 - Low * 0.5));
}

}  // namespace

bool TPlot3D::Project(double x, double y, double z, TPoint& P) const {
  x *= FScaleFact[0];
  y *= FScaleFact[1];
  z *= FScaleFact[2];
  const double m = FMagnification * FFit;
  const double sx = (FRotMat[0][0] * x + FRotMat[0][1] * y + FRotMat[0][2] * z) * m + FCentX;
  const double sy = (FRotMat[1][0] * x + FRotMat[1][1] * y + FRotMat[1][2] * z) * m + FCentY;
  return ToScreen(sx, P.X) && ToScreen(sy, P.Y);
}

TPoint TPlot3D::CornerPoint(int k) const {
  TPoint p;
  if (!Project(FCorners[k][0], FCorners[k][1], FCorners[k][2], p)) p = TPoint{FCentX, FCentY};
  return p;
}

double TPlot3D::CornerDepth(int k) const {
  const double sx = (k & 4) ? 1.0 : -1.0, sy = (k & 2) ? 1.0 : -1.0, sz = (k & 1) ? 1.0 : -1.0;
  return FRotMat[2][0] * sx + FRotMat[2][1] * sy + FRotMat[2][2] * sz;
}

void TPlot3D::Paint() {
  if (FSuppressPaint || !Visible()) return;
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  FBitmap->SetPixelRatio(PixelRatio());  // as many pixels per unit as the screen shows
  FBitmap->SetSize(W, H);
  TCanvas* c = FBitmap->Canvas();
  {
    // The render events may free the plot, and the bitmap with it.
    const detail::TLiveBatch batch(c);
    c->SetCopyMode(cmSrcCopy);
    c->Pen()->SetMode(TPenMode::pmCopy);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(FColorBakGnd);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FColorBakGnd);
    c->FillRect(Rect(0, 0, W, H));
    if (IsDesigning()) {
      const TColor bg = ColorToRGB(FColorBakGnd);
      const int64_t r = GetRValue(bg), g = GetGValue(bg), b = GetBValue(bg);
      c->Font()->SetColor(r * r + g * g + b * b > 50000 ? clBlack : clWhite);
      c->Brush()->SetStyle(TBrushStyle::bsClear);
      c->TextOut(10, 10, "Plot3D");
    } else if (!DrawPlot(c)) {
      return;
    }
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Pen()->SetWidth(1);
    DrawFrame(c, FFrameStyle, 0, 0, W - 1, H - 1, clWhite, 0xC0C0C0, 0x808080, clBlack, FColorFrame);
  }
  Canvas()->Draw(0, 0, FBitmap.get());
}

int32_t TPlot3D::ScaleDecimals(int ax) const {
  const int32_t dec = FDecPlace[ax];
  if (dec != -2) return dec;
  const double span = std::fabs(FRange[ax][1] - FRange[ax][0]);
  if (!(span < 1000000.0) || span <= 0.0001) return -1;
  if (span >= 100.0) return 0;
  return 2 - SafeRound(std::log(span) / 2.5);
}

// The cube at magnification 1 with its scales must fit the control (the scales reach out
// from the cube by their ticks, labels and captions); in a control too small for them the
// plot is drawn smaller.
void TPlot3D::FitToControl(TCanvas* c) {
  int32_t reachXY = 0, reachZ = 0, h = 0;
  if (FVisibleCoords[0] || FVisibleCoords[1] || FVisibleCoords[2]) {
    SetCanvasFontSizeScaled(c, 8);
    h = c->TextHeight("0");
    for (int ax = 0; ax < 3; ++ax) {
      if (!FVisibleCoords[ax]) continue;
      const int32_t dec = ScaleDecimals(ax);
      const int32_t label = std::max(c->TextWidth(strff(FRange[ax][0], 1, dec)), c->TextWidth(strff(FRange[ax][1], 1, dec)));
      const int32_t caption = c->TextWidth(FCaption[ax]);
      if (ax == 2)
        reachZ = 8 + 3 + label + 4 + caption;
      else
        reachXY = std::max(reachXY, std::max(FLabDist[ax], 8 + h + 2) + std::max(caption / 2, h));
    }
  }
  const int32_t marginH = 4 + std::max(reachXY, reachZ), marginV = 4 + std::max(reachXY, h);
  // The cube's half extent about the centre at magnification 1.
  double wide = 0, high = 0;
  for (int k = 0; k < 8; ++k) {
    const double x = FCorners[k][0] * FScaleFact[0], y = FCorners[k][1] * FScaleFact[1], z = FCorners[k][2] * FScaleFact[2];
    wide = std::max(wide, std::fabs(FRotMat[0][0] * x + FRotMat[0][1] * y + FRotMat[0][2] * z));
    high = std::max(high, std::fabs(FRotMat[1][0] * x + FRotMat[1][1] * y + FRotMat[1][2] * z));
  }
  double fit = 1.0;
  if (wide > 0) fit = std::min(fit, (Width() / 2 - marginH) / wide);
  if (high > 0) fit = std::min(fit, (Height() / 2 - marginV) / high);
  FFit = std::isfinite(fit) ? std::max(fit, 0.05) : 1.0;
}

bool TPlot3D::DrawPlot(TCanvas* c) {
  FitToControl(c);
  // The cube's corners by depth.
  int kmin = 0;
  for (int k = 1; k < 8; ++k)
    if (CornerDepth(k) < CornerDepth(kmin)) kmin = k;
  const int kmax = 7 - kmin;
  const bool cube = FBoundBoxStyle != TBoundingBox::bbNone;
  TPoint corner[8];
  for (int k = 0; k < 8; ++k) corner[k] = CornerPoint(k);

  // 1. Faces through the far corner kmax (the plot's depth grows away from the viewer).
  if (cube) {
    c->Pen()->SetColor(FColorCubeFrame);
    for (int f = 0; f < 3; ++f) {
      const auto& face = cube3d::Faces[kmax][f];
      double sum = 0.0;
      for (int q = 0; q < 4; ++q) sum += CornerDepth(face[q]);
      const int32_t G = std::clamp(SafeRound(50.0 * sum), 0, 200);
      c->Brush()->SetColor(cube3d::FaceColor(FColorCubeFaceLow, FColorCubeFaceHigh, G, 200));
      c->Brush()->SetStyle(FBoundBoxStyle == TBoundingBox::bbFrame ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
      c->Polygon({corner[face[0]], corner[face[1]], corner[face[2]], corner[face[3]]});
    }
    // 2. Hidden edges.
    c->Pen()->SetColor(FColorCubeHidLin);
    for (int n : cube3d::Neighbours[kmin]) {
      c->MoveTo(corner[kmin].X, corner[kmin].Y);
      c->LineTo(corner[n].X, corner[n].Y);
    }
  }

  // 3. The surface, back to front.
  const int32_t NC = FGridMat->NrOfColumns(), NR = FGridMat->NrOfRows();
  if (FScrX->NrOfColumns() != NC || FScrX->NrOfRows() != NR) ResizeBuffers();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorHigh);
  c->Pen()->SetColor(FColorMesh);
  if (NC >= 2 && NR >= 2) {
    const double dx = 300.0 / (NC - 1), dy = 300.0 / (NR - 1);
    const double VX = FViewAngleX, VZ = FViewAngleZ;
    const bool rowsUp = (VX > 180.0) != (VZ < 90.0 || VZ > 270.0);
    const bool colsUp = (VX > 180.0) == (VZ > 180.0);
    // Projects every node once; a node that is no number or lands beyond the limit is
    // marked and its cells are left out.
    std::vector<TPoint> node(static_cast<std::size_t>(NC) * NR);
    std::vector<uint8_t> ok(node.size());
    for (int32_t i = 1; i <= NC; ++i) {
      const double x = dx * (i - NC / 2.0 - 0.5);
      for (int32_t j = 1; j <= NR; ++j) {
        const double v = FGridMat->GetVal(i, j);
        const double y = dy * (j - NR / 2.0 - 0.5);
        const double z = v * FZFact + FZOffset;
        const std::size_t ix = static_cast<std::size_t>(j - 1) * NC + (i - 1);
        ok[ix] = std::isfinite(v) && std::isfinite(z) && Project(x, y, z, node[ix]);
      }
    }
    std::fill(FCellDrawn.begin(), FCellDrawn.end(), uint8_t{0});
    std::vector<TPoint> poly(4);
    int32_t m = 0;
    for (int32_t jj = 0; jj < NR - 1; ++jj) {
      const int32_t j = rowsUp ? jj + 1 : NR - 1 - jj;
      ++m;
      int32_t r = 0;
      for (int32_t ii = 0; ii < NC - 1; ++ii) {
        const int32_t i = colsUp ? ii + 1 : NC - 1 - ii;
        ++r;
        const std::size_t i1 = static_cast<std::size_t>(j - 1) * NC + (i - 1), i2 = i1 + 1, i4 = i1 + NC, i3 = i4 + 1;
        if (!(ok[i1] && ok[i2] && ok[i3] && ok[i4])) continue;
        const TPoint P1 = node[i1], P2 = node[i2], P3 = node[i3], P4 = node[i4];
        FScrX->SetVal(i, j, P1.X);
        FScrY->SetVal(i, j, P1.Y);
        FScrX->SetVal(i + 1, j, P2.X);
        FScrY->SetVal(i + 1, j, P2.Y);
        FScrX->SetVal(i + 1, j + 1, P3.X);
        FScrY->SetVal(i + 1, j + 1, P3.Y);
        FScrX->SetVal(i, j + 1, P4.X);
        FScrY->SetVal(i, j + 1, P4.Y);
        FOrder->SetVal(i, j, (m - 1) * NC + r);
        FOrder->SetVal(i + 1, j, (m - 1) * NC + r + 1);
        FOrder->SetVal(i + 1, j + 1, m * NC + r + 1);
        FOrder->SetVal(i, j + 1, m * NC + r);
        FCellDrawn[static_cast<std::size_t>(j - 1) * (NC - 1) + (i - 1)] = 1;

        const double v1 = FGridMat->GetVal(i, j), v2 = FGridMat->GetVal(i + 1, j), v3 = FGridMat->GetVal(i + 1, j + 1),
                     v4 = FGridMat->GetVal(i, j + 1);
        const double cv = FColorCodeAvg ? (v1 + v2 + v3 + v4) / 4.0 : std::max(std::max(v1, v2), std::max(v3, v4));
        TColor colour = CellColor(cv);
        bool handled = false;
        if (OnBeforeRenderPolygon) {
          TQuad quad;
          quad[0] = P1;
          quad[1] = P2;
          quad[2] = P3;
          quad[3] = P4;
          if (!RaiseEvent(this, OnBeforeRenderPolygon, this, c, handled, i, j, quad, colour)) return false;
        }
        if (handled) continue;
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(colour);
        if (!FMeshVisible) c->Pen()->SetColor(colour);
        poly[0] = P1;
        poly[1] = P2;
        poly[2] = P3;
        poly[3] = P4;
        auto line = [c](TPoint a, TPoint b) {
          c->MoveTo(a.X, a.Y);
          c->LineTo(b.X, b.Y);
        };
        switch (FMeshKind) {
          case TMeshKind::mkMesh:
            c->Polygon(poly);
            break;
          case TMeshKind::mkWaterfallHorz:
            c->Pen()->SetColor(colour);
            c->Polygon(poly);
            c->Pen()->SetColor(FColorMesh);
            line(P1, P4);
            line(P3, P2);
            break;
          case TMeshKind::mkWaterfallVert:
            c->Pen()->SetColor(colour);
            c->Polygon(poly);
            c->Pen()->SetColor(FColorMesh);
            line(P1, P2);
            line(P3, P4);
            break;
          case TMeshKind::mkWaterfallDiag:
            c->Pen()->SetColor(colour);
            c->Polygon(poly);
            c->Pen()->SetColor(FColorMesh);
            line(P1, P3);
            break;
          case TMeshKind::mkGrid:
            c->Pen()->SetColor(colour);
            c->Polygon(poly);
            c->SetPixels(P1.X, P1.Y, FColorMesh);
            c->SetPixels(P2.X, P2.Y, FColorMesh);
            c->SetPixels(P4.X, P4.Y, FColorMesh);
            c->SetPixels(P3.X, P3.Y, FColorMesh);
            break;
        }
      }
    }
  }

  // 4. Front edges at kmax.
  if (cube) {
    c->Pen()->SetColor(FColorCubeFrame);
    for (int n : cube3d::Neighbours[kmax]) {
      c->MoveTo(corner[kmax].X, corner[kmax].Y);
      c->LineTo(corner[n].X, corner[n].Y);
    }
  }

  // 5., 6. The X and Y scales along the edges next to the near bottom corner.
  std::vector<TRect> drawn;  // the tick labels of all scales
  for (int ax = 0; ax < 2; ++ax) {
    if (!FVisibleCoords[ax]) continue;
    int a = kmax ^ 1;
    int b = a ^ (ax == 0 ? 4 : 2);
    if (FCorners[a][ax] > FCorners[b][ax]) std::swap(a, b);
    if (!DrawScale(c, ax == 0 ? TP3ScaleKind::skX : TP3ScaleKind::skY, corner[a], corner[b], FRange[ax][0],
                   FRange[ax][1], drawn))
      return false;
  }
  // 7. The Z scale at the corner furthest to the right.
  if (FVisibleCoords[2]) {
    int cz = 0;
    double best = -INFINITY;
    for (int k = 0; k < 8; ++k) {
      const double sx = (k & 4) ? 1.0 : -1.0, sy = (k & 2) ? 1.0 : -1.0, sz = (k & 1) ? 1.0 : -1.0;
      const double w = FRotMat[0][0] * sx + FRotMat[0][1] * sy + FRotMat[0][2] * sz;
      if (w > best) {
        best = w;
        cz = k;
      }
    }
    if (!DrawScale(c, TP3ScaleKind::skZ, corner[cz], corner[cz ^ 1], FRange[2][0], FRange[2][1], drawn)) return false;
  }
  // 8.
  return RaiseEvent(this, OnDataRendered, this, c);
}

bool TPlot3D::DrawScale(TCanvas* c, TP3ScaleKind Kind, TPoint L, TPoint H, double Low, double High,
                        std::vector<TRect>& Drawn) {
  const int ax = static_cast<int>(Kind);
  SetCanvasFontSizeScaled(c, 8);
  c->Pen()->SetColor(FColorCoords[ax]);
  c->Font()->SetColor(FColorCoords[ax]);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  const double span = std::fabs(High - Low);
  const int32_t dec = ScaleDecimals(ax);
  const double VX = FViewAngleX, VZ = FViewAngleZ;
  const bool tickUp = (VX > 90.0 && VX <= 180.0) || VX > 270.0;
  const double vz = VZ * std::numbers::pi / 180.0;
  const int32_t K = VX > 180.0 ? -1 : 1;
  const int32_t h = c->TextHeight("0");

  long double first = 0, dist = 0;
  Word nsub = 0;
  CalcScalePars(FMinTick[ax], Low, High, first, dist, nsub);
  const double s = High > Low ? 1.0 : -1.0;
  double v = static_cast<double>(first);
  std::vector<TRect> labels;  // this scale's labels, which its caption keeps clear of
  // At most 1000 ticks; a tick distance of 0, or one that does not move the value, ends
  // the scale after its first tick.
  for (int n = 0; n < 1000; ++n) {
    const double f = ScaleFraction(v, Low, High);
    const TPoint P{L.X + SafeRound(f * (H.X - L.X)), L.Y + SafeRound(f * (H.Y - L.Y))};
    TPoint T = P;
    if (Kind == TP3ScaleKind::skZ)
      T.X += 8;
    else
      T.Y += tickUp ? -8 : 8;
    c->MoveTo(P.X, P.Y);
    c->LineTo(T.X, T.Y);
    std::string text;
    if (ScaleRatio(v, Low, High) < 1e-14) {
      if (span <= 100000.0)
        text = strff(0.0L, 1, dec);
      else
        text = dec != 0 ? "0.0" : "0";
    } else {
      text = strff(v, 1, dec);
    }
    if (text.size() > 14) text.resize(14);
    if (!RaiseEvent(this, OnBeforeDrawScaleLabel, this, c, Kind, text, P.X, P.Y)) return false;
    const int32_t w = c->TextWidth(text) / 2;
    int32_t left, top;
    if (Kind == TP3ScaleKind::skZ) {
      left = T.X + 3;
      top = T.Y - h / 2;
    } else {
      top = T.Y + (tickUp ? -h : 0);
      if (Kind == TP3ScaleKind::skX) {
        const int32_t e = SafeRound(std::sin(vz) * w);
        left = (VZ <= 90.0 || VZ > 270.0) ? T.X - w - K * e : T.X - w + K * e;
      } else {
        const int32_t e = SafeRound(std::cos(vz) * w);
        left = VZ > 180.0 ? T.X - w - K * e : T.X - w + K * e;
      }
    }
    // A label that would overlap one drawn before, of this scale or another (the labels of
    // an axis seen end-on fall on top of each other, and the X and Y scales share a corner),
    // is left out; its tick stays.  An empty text covers nothing.
    if (!text.empty()) {
      const TRect box = Bounds(left, top, c->TextWidth(text), c->TextHeight(text));
      if (!OverlapsAny(box, Drawn)) {
        c->TextOut(left, top, text);
        labels.push_back(box);
        Drawn.push_back(box);
      }
    }

    if (!(dist != 0 && std::isfinite(static_cast<double>(dist)))) break;
    const double next = v + static_cast<double>(dist);
    if (next == v || !std::isfinite(next)) break;
    if (!(s * (next - High) <= s * 0.001 * static_cast<double>(dist))) break;
    v = next;
  }

  // The caption beside the middle of the axis.
  const double ddx = H.X - L.X, ddy = H.Y - L.Y;
  const double lambda = std::sqrt(ddx * ddx + ddy * ddy);
  if (lambda == 0.0) return true;
  const TPoint mid{static_cast<int32_t>((static_cast<int64_t>(L.X) + H.X) / 2),
                   static_cast<int32_t>((static_cast<int64_t>(L.Y) + H.Y) / 2)};
  const std::string& cap = FCaption[ax];
  const int32_t cw = c->TextWidth(cap), ch = c->TextHeight(cap);
  // The caption keeps clear of the tick labels: moved away from the axis until none is
  // under it.
  if (Kind == TP3ScaleKind::skZ) {
    TRect r = Bounds(L.X + FLabDist[2], mid.Y - 8, cw, ch);
    for (bool moved = true; moved;) {
      moved = false;
      for (const TRect& l : labels)
        if (Overlap(r, l)) {
          r = Bounds(l.Right + 4, r.Top, cw, ch);
          moved = true;
        }
    }
    c->TextOut(r.Left, r.Top, cap);
    return true;
  }
  const double D = tickUp ? 1.0 : -1.0;
  const bool firstCase = Kind == TP3ScaleKind::skX ? (VZ <= 90.0 || VZ > 270.0) : VZ > 180.0;
  TRect r;
  for (int32_t extra = 0; extra <= 400; extra += 2) {
    const double F = D * (FLabDist[ax] + extra);
    TPoint ctr;
    if (firstCase)
      ctr = {mid.X + SafeRound(ddy * F / lambda), mid.Y - SafeRound(F * ddx / lambda)};
    else
      ctr = {mid.X - SafeRound(ddy * F / lambda), mid.Y + SafeRound(F * ddx / lambda)};
    r = Bounds(ctr.X - cw / 2, ctr.Y - ch / 2, cw, ch);
    if (!OverlapsAny(r, labels)) break;
  }
  c->TextOut(r.Left, r.Top, cap);
  return true;
}

}  // namespace qyr
