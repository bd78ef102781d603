// Structure drawing.
#include "chem/QYR_ChemGrph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>

#include "base/QYR_univconst.h"
#include "chem/QYR_CData.h"
#include "math/QYR_math1.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Bits of an atom's AtDispAtb word. Bit 31 selects the molecule colour instead of the atom's own.
// Bits 28..30 are bold, inverse and italic, and the low 26 bits hold the colour; bits 26 and 27
// are in neither mask. GetVisAttrib reads bits 28..30 as a value 0..7: bold 1, inverse 2, italic
// 4.
constexpr uint32_t DispNoColour = 0x80000000u;  // the atom takes ColorStructure
constexpr uint32_t DispItalic = 0x40000000u;
constexpr uint32_t DispInverse = 0x20000000u;
constexpr uint32_t DispBold = 0x10000000u;
constexpr uint32_t DispAttribs = 0x70000000u;
constexpr uint32_t DispColour = 0x03FFFFFFu;

constexpr int32_t CarbonNr = 6;
constexpr int32_t FitMargin = 16;  // pixels left free around a fitted structure

// Pixels further out than this are drawn at this distance: far outside every device,
// and still safe to add and subtract as 32-bit integers.
constexpr double PixelLimit = 1.0e9;

// The pixel of a transformed coordinate; false for a value that is no number (the atom is
// then not drawn).
bool ToPixel(double v, int32_t& p) {
  // NaN fails; infinities and huge values are clamped to ±PixelLimit, so the rounding below always
  // fits int32.
  if (std::isnan(v)) return false;
  v = std::clamp(v, -PixelLimit, PixelLimit);
  p = static_cast<int32_t>(std::nearbyint(v));
  return true;
}

int32_t RoundSmall(double v) {  // v is a small finite offset
  return static_cast<int32_t>(std::nearbyint(v));
}

// Moves the end (X, Y) of a bond that runs (dx, dy) towards its other end onto the border
// of a label box of half-width HW and half-height HH around it.
void CutBack(int32_t& X, int32_t& Y, double dx, double dy, int32_t HW, int32_t HH) {
  // Worked case: HW 20, HH 8, dx = dy = 30. |dy|·HW = 600 exceeds |dx|·HH = 240, so the bond
  // leaves through the bottom side: X moves by 30·8/30 = 8 and Y by 8, landing on the box edge
  // along the bond. Axis-parallel bonds are handled first so that neither division meets a zero.
  if (dx == 0.0) {
    Y += dy > 0 ? HH : -HH;
  } else if (dy == 0.0) {
    X += dx > 0 ? HW : -HW;
  } else if (std::fabs(dy) * HW > std::fabs(dx) * HH) {
    // Through the top or bottom side.
    X += RoundSmall(dx * HH / std::fabs(dy));
    Y += dy > 0 ? HH : -HH;
  } else {
    X += dx > 0 ? HW : -HW;
    Y += RoundSmall(dy * HW / std::fabs(dx));
  }
}

// A dashed line from (XA, YA) to (XB, YB) drawn with the canvas's wide solid pen (wide
// pens draw no dashes of their own): dashes and gaps of the screen's dashed pen, 18 and 6
// pixels, times K.  The pen's round ends reach half its width beyond each dash, so the
// dashes are drawn that much shorter and the ink keeps the screen's proportions.  Only the
// dashes that can reach the device are drawn.
void DashedLine(TCanvas* Canvas, int32_t XA, int32_t YA, int32_t XB, int32_t YB, double K, int32_t Width) {
  // Differences are taken in double, so clamped far-apart pixels do not overflow; a line of zero
  // length draws nothing.
  const double dx = static_cast<double>(XB) - XA, dy = static_cast<double>(YB) - YA;
  const double len = std::hypot(dx, dy);
  if (!(len > 0)) return;
  // With K 1 and Width 3: dash 18, period 24, cap 1.5. The ink runs from t + 1.5 to t + 16.5, and
  // the round ends stretch it back to t .. t + 18.
  const double dash = 18 * K, period = 24 * K, cap = Width / 2.0;
  // The part of the line (as lengths from its start) that lies within the device and a
  // margin of one period around it.
  double t0 = 0, t1 = len;
  const int32_t dw = Canvas->DeviceWidth(), dh = Canvas->DeviceHeight();
  // Only an unmapped canvas with a known device size is clipped; otherwise the dashes of the whole
  // line are drawn. Each side gives a bound p·t ≤ q on the line's parameter, which * len turns
  // into a length. Sides through which the line enters raise t0, and sides through which it leaves
  // lower t1; m widens the device by a period plus the pen width.
  if (!Canvas->Mapped() && dw > 0 && dh > 0) {
    const double m = period + Width;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {XA + m, dw + m - XA, YA + m, dh + m - YA};
    for (int i = 0; i < 4; ++i) {
      // A line parallel to a side lies wholly outside when its q is negative, and then nothing is
      // drawn.
      if (p[i] == 0) {
        if (q[i] < 0) return;
        continue;
      }
      const double r = q[i] / p[i] * len;
      if (p[i] < 0)
        t0 = std::max(t0, r);
      else
        t1 = std::min(t1, r);
    }
    // The line misses the widened device entirely.
    if (t0 > t1) return;
  }
  int64_t count = 0;
  // Starting at a multiple of the period keeps every dash where it would fall on the whole line,
  // however much of it is clipped; the count stops the loop after 2^20 dashes.
  for (double t = std::floor(t0 / period) * period; t < t1 && count < (1 << 20); t += period, ++count) {
    // b is held at or beyond a, so a dash shorter than its two caps, at the end of the line,
    // becomes a dot rather than a backward stroke.
    const double a = std::min(t + cap, len), b = std::max(a, std::min(t + dash, len) - cap);
    Canvas->MoveTo(static_cast<int32_t>(std::nearbyint(XA + dx * a / len)),
                   static_cast<int32_t>(std::nearbyint(YA + dy * a / len)));
    Canvas->LineTo(static_cast<int32_t>(std::nearbyint(XA + dx * b / len)),
                   static_cast<int32_t>(std::nearbyint(YA + dy * b / len)));
  }
}

// A coordinate as stored in the table (beyond the range of Single it stays at its limit).
float ToCoord(double v) {
  // NaN is kept and everything else is clamped to the float range, so a large move never stores an
  // infinity.
  constexpr double lim = std::numeric_limits<float>::max();
  return std::isnan(v) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(std::clamp(v, -lim, lim));
}

int32_t ClampInt(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::max(lo, std::min(v, hi))); }

double Dist3(const TCTab& t, int32_t a, int32_t b) {
  const double dx = static_cast<double>(t.GetCoords(a, 1)) - t.GetCoords(b, 1);
  const double dy = static_cast<double>(t.GetCoords(a, 2)) - t.GetCoords(b, 2);
  const double dz = static_cast<double>(t.GetCoords(a, 3)) - t.GetCoords(b, 3);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The layout score of the random search: bonded pairs pulled to the ideal distance and
// their neighbours to the distance across a 120 degree angle, unbonded pairs pushed apart.
double ShapeScore(const TCTab& t, double Ideal) {
  const int32_t n = t.NAtoms();
  // Two bonds of length Ideal at 120 degrees leave their far ends √3·Ideal apart; for Ideal 20
  // that is about 34.6.
  const double across = 1.732 * Ideal;
  double s = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    for (int32_t j = i + 1; j <= n; ++j) {
      const double d = Dist3(t, i, j);
      // Unbonded pairs add their distance, so spreading them apart raises the score; bonded pairs
      // lose half their squared deviation from Ideal. OptimizeMolShape keeps higher scores.
      if (t.CheckConnect(i, j) == 0) {
        s += d;
        continue;
      }
      s -= (d - Ideal) * (d - Ideal) / 2;
      // Each further neighbour k of i is compared with j, the two of them spanning the angle at i;
      // the next loop does the same at j, so every angle is scored from each of its two bonds.
      for (int32_t c = 1; c <= MaxConn; ++c) {
        const int32_t k = t.GetConnTo(i, c);
        if (k >= 1 && k <= n && k != j) {
          const double e = Dist3(t, j, k);
          s -= (e - across) * (e - across) / 2;
        }
      }
      for (int32_t c = 1; c <= MaxConn; ++c) {
        const int32_t k = t.GetConnTo(j, c);
        if (k >= 1 && k <= n && k != i) {
          const double e = Dist3(t, i, k);
          s -= (e - across) * (e - across) / 2;
        }
      }
    }
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

TChemGraph::TChemGraph(TComponent* AOwner)
    : TGraphicControl(AOwner),
      Structure(new TCTab(nullptr)),
      FColorBakG(clBtnFace),
      FMolColor(TColor(0x000080)),
      FColBlackLine(TColor(0x000000)),
      FColGrayLine(TColor(0x808080)),
      FColWhiteLine(TColor(0xFFFFFF)) {
  // Painting stays suppressed while the font and bounds are set and the watcher is installed, so
  // none of these steps repaints a half-built control.
  try {
    FSuppressPaint = true;
    Font()->SetName("Courier New");
    Font()->SetSize(14);
    Font()->SetStyle(TFontStyles());
    SetBounds(FLeft, FTop, 300, 200);
    // The lambda captures this; the destructor removes the watch before deleting the structure, so
    // no change notice reaches a freed control.
    Structure->ChangeWatchers.Watch(this, [this](TObject* Sender) { StructureHasChanged(Sender); });
    FSuppressPaint = false;
  } catch (...) {  // any failure of the constructor: the structure it made goes too
    // A constructor that throws runs no destructor, so the structure is deleted here and the
    // exception passed on.
    delete Structure;
    throw;
  }
}

TChemGraph::~TChemGraph() {
  Structure->ChangeWatchers.Unwatch(this);
  delete Structure;
}

void TChemGraph::StructureHasChanged(TObject*) {
  if (!FSuppressPaint) Repaint();
}

// ---------------------------------------------------------------- properties

void TChemGraph::SetColorBakG(TColor Value) {
  // Each setter ignores an equal value, so assigning the current value costs no repaint.
  if (Value == FColorBakG) return;
  FColorBakG = Value;
  Repaint();
}

void TChemGraph::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // Only the gray and white line colours follow the scheme; the black line colour stays as the
  // constructor set it.
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  Repaint();
}

void TChemGraph::SetMolColor(TColor Value) {
  if (Value == FMolColor) return;
  FMolColor = Value;
  Repaint();
}

void TChemGraph::SetDispMode(TCGDispMode Value) {
  if (Value == FDispMode) return;
  FDispMode = Value;
  Repaint();
}

void TChemGraph::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Repaint();
}

void TChemGraph::SetMaxbondleng(int32_t Value) {
  if (Value == FMaxBondLeng) return;
  FMaxBondLeng = Value;
  Repaint();
}

void TChemGraph::SetDrawAsIs(bool Value) {
  if (Value == FDrawAsIs) return;
  FDrawAsIs = Value;
  Repaint();
}

void TChemGraph::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  // Switching suppression on never repaints; switching it off repaints once, which catches up on
  // changes made in the meantime.
  if (!Value) Repaint();
}

TColor TChemGraph::GetAtColor(int32_t AtIx) const {
  if (AtIx < 1 || AtIx > Structure->NAtoms()) return 0;
  // Returns only the 26 colour bits, whether or not bit 31 makes the atom draw in the molecule
  // colour.
  return static_cast<TColor>(static_cast<uint32_t>(Structure->GetAtomEntries(AtIx).AtDispAtb) & DispColour);
}

void TChemGraph::SetAtColor(int32_t AtIx, TColor Value) {
  if (AtIx < 1 || AtIx > Structure->NAtoms()) return;
  CTElem e = Structure->GetAtomEntries(AtIx);
  // Keeps bold, inverse and italic but clears bit 31, so after this call the atom draws in Value
  // and no longer in MolColor.
  const uint32_t w = (static_cast<uint32_t>(e.AtDispAtb) & DispAttribs) | (static_cast<uint32_t>(Value) & DispColour);
  e.AtDispAtb = static_cast<int32_t>(w);
  Structure->SetAtomEntries(AtIx, e);
  Repaint();
}

uint8_t TChemGraph::GetVisAttrib(int32_t AtIx) const {
  if (AtIx < 1 || AtIx > Structure->NAtoms()) return 0;
  return static_cast<uint8_t>((static_cast<uint32_t>(Structure->GetAtomEntries(AtIx).AtDispAtb) >> 28) & 7u);
}

void TChemGraph::SetVisAttrib(int32_t AtIx, uint8_t Value) {
  if (AtIx < 1 || AtIx > Structure->NAtoms()) return;
  CTElem e = Structure->GetAtomEntries(AtIx);
  // Replaces bits 28..30 only and keeps bit 31 and the colour; bits of Value above bit 2 are
  // ignored.
  const uint32_t w = (static_cast<uint32_t>(e.AtDispAtb) & ~DispAttribs) | ((Value & 7u) << 28);
  e.AtDispAtb = static_cast<int32_t>(w);
  Structure->SetAtomEntries(AtIx, e);
  Repaint();
}

int32_t TChemGraph::GetClipBoundary(TDirection ix) const {
  const auto i = static_cast<std::size_t>(ix);
  // An index outside the four stored bounds reads as 0, and the setter ignores it.
  return i < FClipBounds.size() ? FClipBounds[i] : 0;
}

void TChemGraph::SetClipBoundary(TDirection ix, int32_t ClipVal) {
  const auto i = static_cast<std::size_t>(ix);
  if (i < FClipBounds.size()) FClipBounds[i] = ClipVal;
}

// ---------------------------------------------------------------- labels

int32_t TChemGraph::ConstructElemSymb(int32_t AtIx, std::string& Symb) const {
  const int32_t an = Structure->GetAtNum(AtIx);
  Symb = CElemSymb(an);
  const int32_t charge = Structure->GetCharge(AtIx);
  // v is ten times the charge plus the types of the atom's connections, and it picks the suffix. A
  // neutral N with one type-1 connection has v 1 and becomes "NH2"; N with charge +1 and four such
  // connections has v 14 and becomes "N+"; O with charge -1 and one has v -9 and becomes "O-".
  // Other elements get only "+" or "-", for a charge of ±1.
  int32_t v = 10 * charge;
  for (int32_t c = 1; c <= MaxConn; ++c)
    if (Structure->GetConnTo(AtIx, c) != 0) v += Structure->GetTypConn(AtIx, c);
  const char* suffix = "";
  if (an == 7 || an == 15) {  // nitrogen, phosphorus
    switch (v) {
      case 0: suffix = "H3"; break;
      case 1: suffix = "H2"; break;
      case 2: suffix = "H"; break;
      case 10: suffix = "H4+"; break;
      case 11: suffix = "H3+"; break;
      case 12: suffix = "H2+"; break;
      case 13: suffix = "H+"; break;
      case 14: suffix = "+"; break;
      case -9: suffix = "H-"; break;
      case -8:
      case -7: suffix = "-"; break;
      default: break;
    }
  } else if (an == 8 || an == 16) {  // oxygen, sulfur
    switch (v) {
      case 1: suffix = "H"; break;
      case 11: suffix = "H2+"; break;
      case 12: suffix = "H+"; break;
      case -9:
      case -8: suffix = "-"; break;
      default: break;
    }
  } else if (charge == -1) {
    suffix = "-";
  } else if (charge == 1) {
    suffix = "+";
  }
  Symb += suffix;
  // The length is the label's width in characters, which BondEndLabelLength uses to size the box
  // at which bonds stop.
  return static_cast<int32_t>(Symb.size());
}

// 0 means the bond runs to the atom's centre; otherwise the result is the number of characters in
// the label that the mode shows. FLabel is overwritten as scratch, so a label to be drawn must be
// built after this call.
int32_t TChemGraph::BondEndLabelLength(int32_t AtIx, TCGDispMode DispMode) {
  switch (DispMode) {
    case TCGDispMode::dmSkeleton:
      return Structure->GetCharge(AtIx) != 0 ? ConstructElemSymb(AtIx, FLabel) : 0;
    case TCGDispMode::dmHeteroOnly:
      return Structure->GetAtNum(AtIx) != CarbonNr || Structure->GetCharge(AtIx) != 0 ? ConstructElemSymb(AtIx, FLabel)
                                                                                      : 0;
    case TCGDispMode::dmAllAtoms:
      return ConstructElemSymb(AtIx, FLabel);
    case TCGDispMode::dmNumbers:
      // Number labels count as 1 character below 10 and 2 from 10 up.
      return AtIx < 10 ? 1 : 2;
  }
  return 0;
}

// ---------------------------------------------------------------- drawing

void TChemGraph::DrawConnections(int32_t AtIx, bool OnceOnly, TCGDispMode DispMode, double Scale, double OffsetX,
                                 double OffsetY, bool Clip, TCanvas* Canvas) {
  if (!Canvas || AtIx < 1 || AtIx > Structure->NAtoms()) return;
  // Gaps, the distances between the lines of a bond and the width of the lines are screen
  // pixels; on a device of higher resolution (the printer) they grow with it, as the labels
  // do, so that a print looks as the screen does.  The lines are solid, as wide as the
  // canvas's pen (one pixel on screen) times that factor; the pen is left as it was.
  const int32_t ppi = Canvas->PixelsPerInchY();
  // k is 1 on a 96-ppi screen; 600 ppi gives 6.25.
  const double k = ppi > 0 ? ppi / 96.0 : 1.0;
  // u is half the font size scaled by k, plus 1; it serves as the half-height of a label box and
  // as its half-width per character. Font size 14 at k 1 gives 8, so "NH2" stops bonds at a box 48
  // wide and 16 high.
  const int32_t u = static_cast<int32_t>(Canvas->Font()->Size() * k) / 2 + 1;
  TPen* pen = Canvas->Pen();
  const int32_t oldWidth = pen->Width();
  const TPenStyle oldStyle = pen->Style();
  // A pen width of 1 at 600 ppi becomes 6; the min keeps extreme widths from overflowing the
  // conversion.
  const int32_t width = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(std::min(oldWidth * k, 1.0e6))));
  if (width != oldWidth) pen->SetWidth(width);
  if (oldStyle != TPenStyle::psSolid) pen->SetStyle(TPenStyle::psSolid);
  for (int32_t c = 1; c <= MaxConn; ++c) {
    const int32_t b = Structure->GetConnTo(AtIx, c);
    // With OnceOnly each bond is drawn only from its lower-numbered atom, so DrawMolRaw's loop
    // over all atoms draws it once.
    if (b == 0 || b > Structure->NAtoms() || (OnceOnly && b <= AtIx)) continue;
    const int32_t la = BondEndLabelLength(AtIx, DispMode);
    const int32_t lb = BondEndLabelLength(b, DispMode);
    int32_t xa, ya, xb, yb;
    if (!ToPixel(Structure->GetCoords(AtIx, 1) * Scale + OffsetX, xa) ||
        !ToPixel(Structure->GetCoords(AtIx, 2) * Scale + OffsetY, ya) ||
        !ToPixel(Structure->GetCoords(b, 1) * Scale + OffsetX, xb) ||
        !ToPixel(Structure->GetCoords(b, 2) * Scale + OffsetY, yb))
      continue;
    // Both ends are cut back to their label boxes before clipping, along the unclipped direction;
    // coincident ends are skipped, as they have no direction.
    if (xa != xb || ya != yb) {
      const double dx = static_cast<double>(xb) - xa, dy = static_cast<double>(yb) - ya;
      if (la > 0) CutBack(xa, ya, dx, dy, la * u, u);
      if (lb > 0) CutBack(xb, yb, -dx, -dy, lb * u, u);
    }
    if (Clip) {
      // The clip bounds are widened to 64 bits before the 4-pixel inset. The ends are clamped, not
      // clipped, so a bond leaving the box runs along its edge.
      const int64_t l = static_cast<int64_t>(FClipBounds[0]) + 4, t = static_cast<int64_t>(FClipBounds[1]) + 4;
      const int64_t r = static_cast<int64_t>(FClipBounds[2]) - 4, btm = static_cast<int64_t>(FClipBounds[3]) - 4;
      xa = ClampInt(xa, l, r);
      xb = ClampInt(xb, l, r);
      ya = ClampInt(ya, t, btm);
      yb = ClampInt(yb, t, btm);
    }
    const int32_t type = Structure->GetTypConn(AtIx, c);
    const double dx = static_cast<double>(xb) - xa, dy = static_cast<double>(yb) - ya;
    const double len = std::hypot(dx, dy);
    // A perpendicular offset of length d: (-dy, dx) / len times d, rounded.
    auto offset = [&](double d, int32_t& ox, int32_t& oy) {
      ox = len > 0 ? RoundSmall(-dy / len * d) : 0;
      oy = len > 0 ? RoundSmall(dx / len * d) : 0;
    };
    auto line = [&](int32_t ox, int32_t oy) {
      Canvas->MoveTo(xa + ox, ya + oy);
      Canvas->LineTo(xb + ox, yb + oy);
    };
    switch (type) {
      case 1:
        line(0, 0);
        break;
      case 2: {
        int32_t ox, oy;
        offset(1.65 * k, ox, oy);
        line(ox, oy);
        line(-ox, -oy);
        break;
      }
      case 3: {
        int32_t ox, oy;
        offset(3.0 * k, ox, oy);
        line(0, 0);
        line(ox, oy);
        line(-ox, -oy);
        break;
      }
      // Type 4 is dashed: a one-pixel pen dashes through its style, and a wider pen through
      // DashedLine. Other types draw nothing.
      case 4:
        if (width == 1) {
          pen->SetStyle(TPenStyle::psDash);
          line(0, 0);
          pen->SetStyle(TPenStyle::psSolid);
        } else {
          DashedLine(Canvas, xa, ya, xb, yb, k, width);
        }
        break;
      default:
        break;
    }
  }
  // Width and style are reset only if they were changed, so the caller's pen comes back as it was.
  if (pen->Width() != oldWidth) pen->SetWidth(oldWidth);
  if (pen->Style() != oldStyle) pen->SetStyle(oldStyle);
}

void TChemGraph::DispElemSymb(int32_t AtIx, TCGDispMode DispMode, double Scale, double OffsetX, double OffsetY,
                              bool Clip, TCanvas* Canvas) {
  if (!Canvas || AtIx < 1 || AtIx > Structure->NAtoms()) return;
  int32_t x, y;
  if (!ToPixel(Structure->GetCoords(AtIx, 1) * Scale + OffsetX, x) ||
      !ToPixel(Structure->GetCoords(AtIx, 2) * Scale + OffsetY, y))
    return;
  if (Clip) {
    // A label is dropped, not clamped, unless its centre lies strictly more than 40 pixels inside
    // the clip bounds.
    const int64_t l = static_cast<int64_t>(FClipBounds[0]) + 40, t = static_cast<int64_t>(FClipBounds[1]) + 40;
    const int64_t r = static_cast<int64_t>(FClipBounds[2]) - 40, b = static_cast<int64_t>(FClipBounds[3]) - 40;
    if (!(x > l && x < r && y > t && y < b)) return;
  }
  if (DispMode == TCGDispMode::dmNumbers) {
    FLabel = std::to_string(AtIx);
  } else {
    ConstructElemSymb(AtIx, FLabel);
  }
  const uint32_t w = static_cast<uint32_t>(Structure->GetAtomEntries(AtIx).AtDispAtb);
  // With bit 31 set the atom takes the molecule colour; otherwise it takes its own colour bits.
  const TColor colour = (w & DispNoColour) != 0 ? FMolColor : static_cast<TColor>(w & DispColour);
  TFontStyles style;
  if (w & DispBold) style.Include(TFontStyle::fsBold);
  if (w & DispItalic) style.Include(TFontStyle::fsItalic);
  TFont* f = Canvas->Font();
  if (f->Style() != style) f->SetStyle(style);
  // Inverse swaps the roles: the colour fills the label's background and the text takes the
  // control's background colour.
  if (w & DispInverse) {
    Canvas->Brush()->SetColor(colour);
    f->SetColor(FColorBakG);
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  } else {
    f->SetColor(colour);
    Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
  }
  // The font and brush are set even when the label is not shown. dmSkeleton never shows a label
  // here, because DrawMolRaw passes dmAllAtoms for the atoms it labels.
  const bool show = DispMode == TCGDispMode::dmAllAtoms || DispMode == TCGDispMode::dmNumbers ||
                    (DispMode == TCGDispMode::dmHeteroOnly && Structure->GetAtNum(AtIx) != CarbonNr);
  if (!show) return;
  const TSize ext = Canvas->TextExtent(FLabel);
  // The label is centred on the atom by its measured extent.
  Canvas->TextOut(x - ext.cx / 2, y - ext.cy / 2, FLabel);
}

void TChemGraph::DrawMolRaw(TCGDispMode DispMode, double Scale, double OffsetX, double OffsetY, bool Clip,
                            TCanvas* Canvas) {
  // Stored even without a canvas, because MouseMove maps the cursor back through this transform.
  FTransForm = TTransForm{Scale, OffsetX, OffsetY};
  if (!Canvas) return;
  TCanvasBatch batch(Canvas);
  const TBrushStyle oldBrushStyle = Canvas->Brush()->Style();
  const TColor oldPenColor = Canvas->Pen()->Color();
  const TColor oldBrushColor = Canvas->Brush()->Color();
  const TColor oldFontColor = Canvas->Font()->Color();
  const TPenMode oldPenMode = Canvas->Pen()->Mode();
  Canvas->Pen()->SetColor(FMolColor);
  Canvas->Font()->SetColor(FMolColor);
  Canvas->Pen()->SetMode(TPenMode::pmCopy);
  Canvas->Brush()->SetStyle(TBrushStyle::bsClear);

  const int32_t n = Structure->NAtoms();
  switch (DispMode) {
    case TCGDispMode::dmSkeleton:
      // Skeleton mode: an atom with no bonds or with a charge passes dmHeteroOnly, so bonds to it
      // stop at its label box. All bonds are drawn before any label, so labels lie over the lines.
      for (int32_t i = 1; i <= n; ++i) {
        const bool labelled = Structure->GetNBonds(i) == 0 || Structure->GetCharge(i) != 0;
        DrawConnections(i, true, labelled ? TCGDispMode::dmHeteroOnly : TCGDispMode::dmSkeleton, Scale, OffsetX,
                        OffsetY, Clip, Canvas);
      }
      for (int32_t i = 1; i <= n; ++i)
        if (Structure->GetNBonds(i) == 0 || Structure->GetCharge(i) != 0)
          DispElemSymb(i, TCGDispMode::dmAllAtoms, Scale, OffsetX, OffsetY, Clip, Canvas);
      break;
    case TCGDispMode::dmHeteroOnly:
      for (int32_t i = 1; i <= n; ++i)
        DrawConnections(i, true, TCGDispMode::dmHeteroOnly, Scale, OffsetX, OffsetY, Clip, Canvas);
      // Carbon atoms are labelled only when isolated or charged.
      for (int32_t i = 1; i <= n; ++i)
        if (Structure->GetAtNum(i) != CarbonNr || Structure->GetNBonds(i) == 0 || Structure->GetCharge(i) != 0)
          DispElemSymb(i, TCGDispMode::dmAllAtoms, Scale, OffsetX, OffsetY, Clip, Canvas);
      break;
    case TCGDispMode::dmAllAtoms:
    case TCGDispMode::dmNumbers:
      // In these modes bonds and label are drawn atom by atom, so a later atom's bonds can cross
      // an earlier label.
      for (int32_t i = 1; i <= n; ++i) {
        DrawConnections(i, true, DispMode, Scale, OffsetX, OffsetY, Clip, Canvas);
        DispElemSymb(i, DispMode, Scale, OffsetX, OffsetY, Clip, Canvas);
      }
      break;
  }

  Canvas->Pen()->SetColor(oldPenColor);
  Canvas->Pen()->SetMode(oldPenMode);
  Canvas->Brush()->SetColor(oldBrushColor);
  Canvas->Brush()->SetStyle(oldBrushStyle);
  Canvas->Font()->SetColor(oldFontColor);
}

bool TChemGraph::FitIntoBox(int32_t X0, int32_t Y0, int32_t W, int32_t H, int32_t MaxBond, double& Scale,
                            double& OffX, double& OffY, int32_t& FontSize) const {
  double minX, minY, maxX, maxY, centX, centY;
  // The value b returned by CalcMolExtents is what MaxBond is compared with: the scale may not
  // exceed MaxBond / b.
  const double b = Structure->CalcMolExtents(minX, minY, maxX, maxY, centX, centY);
  const double rx = maxX - minX, ry = maxY - minY;
  // A zero extent, as for a single atom, uses the box size minus the margin as the scale. W 200
  // and an x range of 10 give 184 / 10 = 18.4.
  const double sx = rx != 0 ? (W - FitMargin) / rx : W - FitMargin;
  const double sy = ry != 0 ? (H - FitMargin) / ry : H - FitMargin;
  double s = std::min(sx, sy);
  if (MaxBond > 0) {
    const double limit = b > 0 ? MaxBond / b : MaxBond;
    if (limit < s) s = limit;
  }
  // A box too small for the margin leaves no scale to draw with.
  if (!(s > 0) || !std::isfinite(s)) return false;
  // The font size follows s·b. At s·b 40, tv is 8, which gives size 12. When tv rounds below 4 the
  // size is 8, and from 16 on it is capped at 20. When tv is 100 or more, or NaN (which fails tv <
  // 100), the size is 20.
  const double tv = s * b / 5;
  if (!(tv < 100)) {
    FontSize = 20;
  } else {
    const auto t = static_cast<int32_t>(std::nearbyint(tv));
    FontSize = t >= 4 ? std::min(t + 4, 20) : 8;
  }
  Scale = s;
  // Centres the structure on the box: X0 0, W 200, s 18.4 and x from 0 to 10 give OffX = 100 − 92
  // = 8, placing x 0 at pixel 8 and x 10 at 192, with the 16-pixel margin split in two.
  OffX = X0 + W / 2 - s * (minX + maxX) / 2;
  OffY = Y0 + H / 2 - s * (minY + maxY) / 2;
  // Huge coordinates can still make the offsets infinite, and then nothing is drawn.
  return std::isfinite(OffX) && std::isfinite(OffY);
}

void TChemGraph::PaintFrame(TCanvas* C, int32_t W, int32_t H) {
  TColor pen = FColGrayLine;
  // fsNone draws the border in the background colour, so it does not show, and fsSimple draws it
  // gray. The bevelled styles draw a rectangle one pixel smaller, then a top-left line in the
  // inner colour and a bottom-right line in the outer one: lowered is black over white and raised
  // is white over black.
  if (FFrameStyle == TFrameStyle::fsNone)
    pen = FColorBakG;
  else if (FFrameStyle == TFrameStyle::fsEmbossed)
    pen = FColWhiteLine;
  C->Pen()->SetColor(pen);
  if (FFrameStyle == TFrameStyle::fsNone || FFrameStyle == TFrameStyle::fsSimple) {
    C->Rectangle(0, 0, W, H);
    return;
  }
  C->Rectangle(0, 0, W - 1, H - 1);
  TColor inner = FColWhiteLine, outer = FColWhiteLine;
  switch (FFrameStyle) {
    case TFrameStyle::fsLowered:
      inner = FColBlackLine;
      outer = FColWhiteLine;
      break;
    case TFrameStyle::fsRaised:
      inner = FColWhiteLine;
      outer = FColBlackLine;
      break;
    case TFrameStyle::fsEmbossed:
      inner = FColGrayLine;
      outer = FColGrayLine;
      break;
    default:  // fsEngraved
      break;
  }
  C->Pen()->SetColor(inner);
  C->MoveTo(1, H - 3);
  C->LineTo(1, 1);
  C->LineTo(W - 2, 1);
  C->Pen()->SetColor(outer);
  C->MoveTo(1, H - 1);
  C->LineTo(W - 1, H - 1);
  C->LineTo(W - 1, 0);
}

void TChemGraph::Paint() {
  if (FSuppressPaint) return;
  const int32_t w = ClientWidth(), h = ClientHeight();
  if (w <= 0 || h <= 0) return;
  // The bitmap is made once and kept. It is resized only when the client size changes, and it
  // takes the control canvas's pixel ratio on every paint.
  if (!FOffscreen) {
    FOffscreen = std::make_unique<TBitmap>();
    FOffscreen->SetPixelFormat(TPixelFormat::pf32bit);
  }
  FOffscreen->SetPixelRatio(Canvas()->Ratio());
  if (FOffscreen->Width() != w || FOffscreen->Height() != h) FOffscreen->SetSize(w, h);
  TCanvas* c = FOffscreen->Canvas();
  {
    TCanvasBatch batch(c);
    // Every paint resets the font, pen and brush, so settings left behind by DrawMolRaw or
    // DispElemSymb do not carry over.
    c->SetFont(Font());
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(TPenMode::pmCopy);
    c->Pen()->SetColor(FColorBakG);
    c->Brush()->SetColor(FColorBakG);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(Rect(0, 0, w, h));
    c->Font()->SetColor(FMolColor);
    PaintFrame(c, w, h);
    // An empty structure shows a centred notice, and drawing goes on as usual below.
    if (Structure->NAtoms() == 0) {
      static const std::string empty = "no structure loaded";
      const TSize ext = c->TextExtent(empty);
      c->TextOut((w - ext.cx) / 2 + 2, (h - ext.cy) / 2, empty);
    }
    if (FDrawAsIs) {
      // As-is mode: coordinates are pixels, with scale 1 and no offset, and the font keeps the
      // control's size.
      DrawMolRaw(FDispMode, 1, 0, 0, false, c);
    } else {
      double s = 0, ox = 0, oy = 0;
      int32_t size = 8;
      if (FitIntoBox(0, 0, w, h, FMaxBondLeng, s, ox, oy, size)) {
        c->Font()->SetSize(size);
        DrawMolRaw(FDispMode, s, ox, oy, false, c);
      } else {
        FTransForm = TTransForm{0, 0, 0};  // nothing drawn: the mouse finds no atom
      }
    }
  }
  // The finished picture reaches the control in a single draw.
  Canvas()->Draw(0, 0, FOffscreen.get());
}

void TChemGraph::ShowMoleculeInABox(TCanvas* Canvas, TCGDispMode DispMode, int32_t llx, int32_t lly, int32_t urx,
                                    int32_t ury, int32_t MaxBondLeng) {
  if (!Canvas) return;
  // The corners may come in any order. Differences taken in 64 bits cannot overflow, and sizes
  // beyond int32 are capped.
  const int64_t bw = std::llabs(static_cast<int64_t>(urx) - llx), bh = std::llabs(static_cast<int64_t>(lly) - ury);
  const auto w = static_cast<int32_t>(std::min<int64_t>(bw, std::numeric_limits<int32_t>::max()));
  const auto h = static_cast<int32_t>(std::min<int64_t>(bh, std::numeric_limits<int32_t>::max()));
  double s = 0, ox = 0, oy = 0;
  int32_t size = 8;
  if (!FitIntoBox(std::min(llx, urx), std::min(lly, ury), w, h, MaxBondLeng, s, ox, oy, size)) {
    FTransForm = TTransForm{0, 0, 0};
    return;
  }
  // The canvas keeps the fitted font size after the call.
  Canvas->Font()->SetSize(size);
  DrawMolRaw(DispMode, s, ox, oy, false, Canvas);
}

// ---------------------------------------------------------------- mouse

void TChemGraph::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The guard tells whether the inherited handler's event destroyed this control; if it did, no
  // member may be touched.
  const TAlive alive(this);
  TGraphicControl::MouseMove(Shift, X, Y);  // OnMouseMove may free the drawing
  if (alive.Gone()) return;
  const TTransForm t = FTransForm;
  // With no valid transform (nothing drawn yet, or the last fit failed), the event reports atom 0
  // at the largest distance.
  if (!(t.Scale > 0) || !std::isfinite(t.Scale)) {
    MoveOverStruct(0, static_cast<double>(uc_MaxDouble), Shift, 0, 0);
    return;
  }
  // The inverse of the drawing transform: Scale 20, OffsetX 100 and X 140 give the structure
  // coordinate x 2.
  const double x = (X - t.OffsetX) / t.Scale, y = (Y - t.OffsetY) / t.Scale;
  int32_t closest = 0;
  double dist = 0;
  Structure->FindClosestAtom(x, y, 0, closest, dist);
  MoveOverStruct(closest, dist, Shift, x, y);
}

void TChemGraph::MoveOverStruct(int32_t ClosestAtom, double Dist, TShiftState Shift, double rMousePosX,
                                double rMousePosY) {
  (void)RaiseEvent(this, OnMoveOverStruct, this, ClosestAtom, Dist, Shift, rMousePosX, rMousePosY);
}

// ---------------------------------------------------------------- queries

void TChemGraph::FindRingNextToCursor(float x, float y, RingType& Ring) {
  // Ring is reset first, so when no ring is found the caller gets the empty ring.
  Ring = RingType();
  std::array<double, 6> dist;
  // dist and atoms move in step: the index that SortIntoArray returns for a squared distance is
  // where the atom number is inserted, keeping up to six atoms, and atoms[0] is then taken as the
  // nearest. 2e9 marks an empty slot, whose atom stays 0.
  dist.fill(2.0e9);
  std::array<int32_t, 6> atoms{};
  for (int32_t i = 1; i <= Structure->NAtoms(); ++i) {
    const double dx = static_cast<double>(x) - Structure->GetCoords(i, 1);
    const double dy = static_cast<double>(y) - Structure->GetCoords(i, 2);
    const int32_t ix = SortIntoArray(std::span<double>(dist), dx * dx + dy * dy, true, true);
    if (ix >= 0) InsertIntoArray(std::span<int32_t>(atoms), i, ix);
  }
  RingListType rings;
  const int32_t n = Structure->FindShortestRings(static_cast<uint16_t>(atoms[0]), rings);
  // When the nearest atom lies in at most one smallest ring, that settles it at once.
  if (n < 2) {
    if (n == 1) Ring = rings.RList[1];
    return;
  }
  RingListType all;
  all.NrOfRings = 0;
  // Otherwise the smallest rings of all six atoms are pooled without duplicates, up to MaxRings.
  for (int32_t a : atoms) {
    if (a == 0) continue;
    const int32_t m = Structure->FindShortestRings(static_cast<uint16_t>(a), rings);
    for (int32_t r = 1; r <= m; ++r)
      if (all.NrOfRings < MaxRings && !RingInRingList(rings.RList[r], all)) all.RList[++all.NrOfRings] = rings.RList[r];
  }
  int32_t best = 0;
  double bestSum = 0;
  for (int32_t r = 1; r <= all.NrOfRings; ++r) {
    const RingType& ring = all.RList[r];
    double sum = 0;
    // Each ring scores the sum of its atoms' x and y distances from the cursor; the lowest sum
    // wins, and on a tie the first ring found.
    for (int32_t k = 1; k <= ring.RingSize; ++k)
      sum += std::fabs(Structure->GetCoords(ring.AtList[k], 1) - x) + std::fabs(Structure->GetCoords(ring.AtList[k], 2) - y);
    if (best == 0 || sum < bestSum) {
      best = r;
      bestSum = sum;
    }
  }
  if (best > 0) Ring = all.RList[best];
}

int32_t TChemGraph::FindChainNexttoCursor(float x, float y, AtListType& ChainAtoms) const {
  ChainAtoms.NrAtoms = 0;
  const int32_t n = Structure->NAtoms();
  int32_t start = 0;
  double best = 0;
  for (int32_t i = 1; i <= n; ++i) {
    // Only atoms with at most two bonds can start a chain. The first such atom is taken unless its
    // distance is NaN, and a later one only when it is strictly nearer.
    if (Structure->GetNBonds(i) > 2) continue;
    const double dx = static_cast<double>(x) - Structure->GetCoords(i, 1);
    const double dy = static_cast<double>(y) - Structure->GetCoords(i, 2);
    const double d = dx * dx + dy * dy;
    if (start == 0 ? !std::isnan(d) : d < best) {
      start = i;
      best = d;
    }
  }
  if (start == 0) return 0;

  // The first two neighbours of an atom (0 where there is none).
  auto neighbours = [&](int32_t a, int32_t& n1, int32_t& n2) {
    n1 = n2 = 0;
    for (int32_t c = 1; c <= MaxConn; ++c) {
      const int32_t b = Structure->GetConnTo(a, c);
      if (b == 0) continue;
      if (n1 == 0)
        n1 = b;
      else if (n2 == 0)
        n2 = b;
    }
  };
  // Every atom enters the chain once: a walk ends before an atom already in it, so that
  // a ring of atoms with two connections each closes at the start atom and a walk round a
  // ring to a branch point met from the other side stops there.
  std::array<bool, MaxAtoms + 1> inChain{};
  inChain[static_cast<std::size_t>(start)] = true;
  auto walk = [&](int32_t first, std::array<int32_t, MaxAtoms>& side) {
    int32_t count = 0, prev = start, cur = first;
    // A walk follows atoms with exactly two bonds and leaves each by the neighbour it did not come
    // from. It includes the first atom with another bond count and stops before an atom already
    // listed.
    while (cur >= 1 && cur <= n && !inChain[static_cast<std::size_t>(cur)]) {
      side[static_cast<std::size_t>(count++)] = cur;
      inChain[static_cast<std::size_t>(cur)] = true;
      if (Structure->GetNBonds(cur) != 2) break;
      int32_t a, b;
      neighbours(cur, a, b);
      const int32_t next = a == prev ? b : a;
      prev = cur;
      cur = next;
    }
    return count;
  };
  int32_t s1, s2;
  neighbours(start, s1, s2);
  std::array<int32_t, MaxAtoms> side1{}, side2{};
  // An end atom has one neighbour, and so only one side.
  const int32_t n1 = s1 != 0 ? walk(s1, side1) : 0;
  const int32_t n2 = s2 != 0 ? walk(s2, side2) : 0;

  int32_t& cnt = ChainAtoms.NrAtoms;
  // Side 1 reversed, then the start, then side 2. On a chain 1-2-3-4-5 started at 3, with 2 as its
  // first neighbour, side1 is 2,1 and side2 is 4,5, giving the list 1..5.
  for (int32_t k = n1 - 1; k >= 0; --k) ChainAtoms.AtList[++cnt] = side1[static_cast<std::size_t>(k)];
  ChainAtoms.AtList[++cnt] = start;
  for (int32_t k = 0; k < n2; ++k) ChainAtoms.AtList[++cnt] = side2[static_cast<std::size_t>(k)];
  const int32_t end1 = n1 > 0 ? side1[static_cast<std::size_t>(n1 - 1)] : start;
  const int32_t end2 = n2 > 0 ? side2[static_cast<std::size_t>(n2 - 1)] : start;
  // The list is reversed when side 2's end lies left of side 1's, so the chain always begins at
  // the end with the smaller x.
  if (Structure->GetCoords(end2, 1) < Structure->GetCoords(end1, 1))
    for (int32_t i = 1, j = cnt; i < j; ++i, --j) std::swap(ChainAtoms.AtList[i], ChainAtoms.AtList[j]);
  return cnt;
}

void TChemGraph::OptimizeMolShape(int32_t IdealDist) {
  const int32_t n = Structure->NAtoms();
  if (n < 1) return;
  const double ideal = IdealDist;
  // Offsets come from Random(range) - IdealDist; range is clamped so that 2·IdealDist cannot
  // overflow int32.
  const auto range = static_cast<int32_t>(std::clamp<int64_t>(2 * static_cast<int64_t>(IdealDist), 0,
                                                              std::numeric_limits<int32_t>::max()));
  // keep holds the best layout so far, and a worse move is undone by copying it back.
  std::unique_ptr<TCTab> keep(new TCTab(nullptr));
  keep->CopyFrom(Structure);
  double best = ShapeScore(*Structure, ideal);
  auto move = [&](double f) {
    const int32_t a = Random(n) + 1;
    const double dx = (static_cast<double>(Random(range)) - IdealDist) * f;
    const double dy = (static_cast<double>(Random(range)) - IdealDist) * f;
    Structure->SetCoords(a, 1, ToCoord(Structure->GetCoords(a, 1) + dx));
    Structure->SetCoords(a, 2, ToCoord(Structure->GetCoords(a, 2) + dy));
  };
  const int32_t steps = 100 * n;
  for (int32_t i = 1; i <= steps; ++i) {
    // The step factor shrinks by 0.01 per step: 1.09 at step 1 and 0 at step 110.
    const double f = (110.0 - i) / 100.0;
    move(f);
    // Every second step moves two atoms before scoring.
    if (i % 2 == 0) move(f);
    const double s = ShapeScore(*Structure, ideal);
    // Ties are accepted, so the layout can drift between equally good shapes.
    if (s >= best) {
      keep->CopyFrom(Structure);
      best = s;
    } else {
      Structure->CopyFrom(keep.get());
    }
  }
}

}  // namespace qyr
