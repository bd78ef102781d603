// Painting of the axis scale: targets, background and frame, base line, the tick walks
// (linear, logarithmic, elapsed time, date and time), labels and caption.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "chart/QYR_Scale.h"
#include "internal/QYR_liveguards.h"
#include "math/QYR_math1.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

constexpr int32_t kMaxWalk = 10000;

bool StepMoves(double first, double step) {
  return std::isfinite(first) && std::isfinite(step) && step != 0.0 && first + step != first;
}

// The k-th tick after first.  On a range near the ends of the double range k * step alone
// may overflow though the tick itself lies inside: then the sum is formed in one rounding.
double NthTick(double first, int k, double step) {
  const double offset = k * step;
  return std::isfinite(offset) ? first + offset : std::fma(k, step, first);
}

const double kElapsedDist[29] = {0,    0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,   0.2,   0.5,
                                 1,    2,     5,     10,    20,   30,   60,   120,   180,   300,
                                 600,  1200,  1800,  3600,  7200, 14400, 21600, 43200, 86400};
const int kElapsedSub[29] = {0, 5, 4, 5, 5, 4, 5, 5, 4, 5, 5, 4, 5, 5, 4, 6, 6, 6, 6, 5, 5, 6, 6, 6, 4, 4, 6, 6, 6};

// Trailing zeros of a fixed-point label, and then its separator, go; an exponent form stays.
void TrimZeros(std::string& t) {
  const char sep = FormatSettings().DecimalSeparator;
  if (t.find(sep) == std::string::npos || t.find_first_of("eE") != std::string::npos) return;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == sep) t.pop_back();
}

}  // namespace

namespace detail {

// How far texts drawn on a canvas reach to the right of where they start, in units: their
// advance, or more where the glyphs drawn at the canvas's resolution (several pixels per
// unit, a fraction of one) cover pixels beyond it.  A text is drawn on a white picture of
// the canvas's kind, where it falls on the pixels as on the canvas (whole pixels away),
// and its pixels are read back one for one.  The pictures serve the texts of one drawing.
class TDrawnTexts {
 public:
  explicit TDrawnTexts(TCanvas* ACanvas) : FCanvas(ACanvas) {}

  int32_t Width(int32_t X, const std::string& Text, int32_t Advance) {
    if (!FCanvas->IsRaster() || X < 0 || Text.empty()) return Advance;
    const double r = FCanvas->Ratio();
    if (!FDrawn) {
      FPeriod = WholePixelPeriod(r);
      FDrawn = std::make_unique<TBitmap>(1, 1, r);
      FPlain = std::make_unique<TBitmap>(1, 1);
      FPlain->SetPixelFormat(TPixelFormat::pf32bit);
    }
    const int32_t at = FPeriod > 0 ? X % FPeriod : X;
    const int32_t h = std::max(FCanvas->TextHeight(Text), 1);
    const int32_t reach = at + 2 * Advance + 8;  // the picture's width in units
    TCanvas* d = FDrawn->Canvas();
    if (FDrawn->Width() < reach || FDrawn->Height() < h)
      FDrawn->SetSize(std::max(FDrawn->Width(), reach), std::max(FDrawn->Height(), h));
    d->Brush()->SetStyle(TBrushStyle::bsSolid);
    d->Brush()->SetColor(clWhite);
    d->FillRect(Rect(0, 0, FDrawn->Width(), FDrawn->Height()));
    d->Font()->Assign(FCanvas->Font());
    d->Font()->SetColor(clBlack);
    d->Brush()->SetStyle(TBrushStyle::bsClear);
    d->TextOut(at, 0, Text);
    // Its pixels onto a plain picture of one pixel per unit: the whole pixels the canvas
    // copies are those of floor(units * ratio), which the plain picture takes as they are.
    const int32_t w = FDrawn->Width(), ht = FDrawn->Height();
    const auto cols = static_cast<int32_t>(std::floor(w * r)), rows = static_cast<int32_t>(std::floor(ht * r));
    if (cols <= 0 || rows <= 0) return Advance;
    if (FPlain->Width() != cols || FPlain->Height() != rows) FPlain->SetSize(cols, rows);
    FPlain->Canvas()->StretchDraw(Rect(0, 0, cols, rows), FDrawn.get());
    const auto used = std::min(cols, static_cast<int32_t>(std::ceil(reach * r)));
    int32_t last = -1;
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* row = FPlain->ScanLine(y);
      for (int32_t x = used - 1; x > last; --x)
        if (row[4 * x] != 0xFF || row[4 * x + 1] != 0xFF || row[4 * x + 2] != 0xFF) {
          last = x;
          break;
        }
    }
    if (last < 0) return Advance;
    // The unit that holds the last pixel drawn ends the text.
    const auto end = static_cast<int32_t>(std::floor(last / r + 1e-9)) + 1;
    return std::max(Advance, end - at);
  }

 private:
  // The fewest units that make whole pixels at R pixels per unit (up to 64), 0 when none do.
  static int32_t WholePixelPeriod(double R) {
    for (int32_t n = 1; n <= 64; ++n)
      if (std::fabs(n * R - std::nearbyint(n * R)) < 1e-9) return n;
    return 0;
  }

  TCanvas* FCanvas;
  int32_t FPeriod = 0;
  std::unique_ptr<TBitmap> FDrawn, FPlain;
};

}  // namespace detail

// One drawing pass: the canvas, the base line position and the label helpers.
struct TScale::Walk {
  TScale* S;
  TCanvas* C;
  int32_t Base;
  bool Hor;
  int32_t ZeroHeight = 0;
  int32_t LabelCount = 0;
  double Dir;
  bool Stopped = false;  // a handler freed the scale

  // The control's left edge on the canvas (a vertical scale drawn into a target canvas
  // stands there; a horizontal one keeps its own x coordinates).
  int32_t Left = 0;
  detail::TDrawnTexts Drawn;

  Walk(TScale* s, TCanvas* c, int32_t base) : S(s), C(c), Base(base), Hor(s->Horizontal()), Drawn(c) {
    Dir = S->FRangeHigh > S->FRangeLow ? 1.0 : -1.0;
    ZeroHeight = C->TextHeight("0");
    if (!Hor) Left = Base - S->BasePosition(0, 0);
  }

  // A text that would reach beyond Limit when drawn at X: measured as drawn (in reach of
  // the limit only: elsewhere its advance serves).
  int32_t WidthBefore(int32_t X, const std::string& Text, int32_t Advance, int32_t Limit) {
    return X + Advance + 2 + Advance / 4 > Limit ? Drawn.Width(X, Text, Advance) : Advance;
  }
  // The x of a text of width W (its advance) that starts at X unless it would reach
  // beyond Limit, then ends there; never left of Lowest.  The text is measured again where
  // it lands (at a fraction of a pixel per unit a text may be drawn a pixel wider in one
  // place than in another).
  int32_t FitBefore(int32_t X, const std::string& Text, int32_t W, int32_t Limit, int32_t Lowest) {
    X = std::max(X, Lowest);
    for (int k = 0; k < 3 && X > Lowest; ++k) {
      const int32_t drawn = WidthBefore(X, Text, W, Limit);
      if (X + drawn <= Limit) break;
      X = std::max(Lowest, Limit - drawn);
    }
    return X;
  }
  // The x of a text of width W beside a vertical axis, wanted at X: moved in as far as it
  // takes to lie whole inside the control, 2 pixels from its edges.  One too wide for the
  // room on its side of the axis keeps its first characters in view: left of the axis it
  // starts 2 pixels inside the control's left edge, right of it 2 pixels right of the base
  // line (where a chart's area does not cover it).
  int32_t BesideAxis(int32_t X, const std::string& Text, int32_t W) {
    const int32_t lowest = S->FScaleType == TScaleType::sctYR ? Left + 2 : Base + 2;
    return FitBefore(X, Text, W, Left + S->Width() - 2, lowest);
  }

  // The pixel where the tick meets the base line.
  void TickAt(double v, int32_t len, int32_t& cx, int32_t& cy) {
    int32_t p = S->ValueToPixel(v);
    switch (S->FScaleType) {
      case TScaleType::sctXB: C->MoveTo(p, Base); C->LineTo(p, Base - len); cx = p; cy = Base; break;
      case TScaleType::sctXT: C->MoveTo(p, Base); C->LineTo(p, Base + len); cx = p; cy = Base; break;
      case TScaleType::sctYL: C->MoveTo(Base, p); C->LineTo(Base + len, p); cx = Base; cy = p; break;
      case TScaleType::sctYR: C->MoveTo(Base, p); C->LineTo(Base - len, p); cx = Base; cy = p; break;
    }
  }
  // The tick events.  A handler may free the scale (with a chart that owns it, and the
  // canvas it draws into): the event answers false, Stopped is set and the walk returns at
  // once, touching neither.
  bool Report(double v, int32_t cx, int32_t cy) {
    if (!RaiseEvent(S, S->OnScaleTickDrawn, S, C, S->FScaleType, v, cx, cy)) Stopped = true;
    return !Stopped;
  }
  int32_t ShortLen() const { return Hor ? 4 : (S->LogMapping() ? 6 : 4); }
  int32_t LongLen() const { return Hor ? 7 : 6; }

  // Draws a label for the tick at v.  Level 1 places a date line one text height further
  // from the base line (above a time label).
  bool DrawLabel(double v, std::string text, bool ownHeight, int level = 0) {
    if (!RaiseEvent(S, S->OnBeforeTickLabel, S, S->FScaleType, v, text)) {
      Stopped = true;
      return false;
    }
    if (text.empty()) return true;
    int32_t p = S->ValueToPixel(v);
    int32_t w = C->TextWidth(text);
    int32_t h = C->TextHeight(text);
    if (Hor) {
      // Centred on the tick, but never starting left of x = 2 nor ending (as drawn) beyond
      // 2 pixels before the right edge.
      const int32_t half = w / 2, right = S->Width() - 2;
      int32_t x = p - std::min(p - 2, half);
      if (p + half >= right) x = right - w;
      x = FitBefore(x, text, w, right, 2);
      int32_t y = S->FScaleType == TScaleType::sctXT ? Base + 7 + level * h : Base - h - 7 - level * h;
      C->TextOut(x, y, text);
    } else {
      const int32_t x = BesideAxis(S->FScaleType == TScaleType::sctYR ? Base - w - 8 : Base + 8, text, w);
      int32_t hh = ownHeight ? h : ZeroHeight;
      int32_t y = level == 0 ? p - hh / 2 : p - 3 * (h / 2);
      C->TextOut(x, y, text);
    }
    return true;
  }

  // ---- numbers along the walks
  std::string NumberText(double& v, int32_t d, bool linear) {
    std::string t;
    // Half the span: the whole one overflows on a range from near -max to near +max.
    const double halfSpan = 0.5 * S->FRangeHigh - 0.5 * S->FRangeLow;
    const double span = 2.0 * halfSpan;
    if (linear && std::fabs(v / halfSpan) < 2e-14) {
      v = 0.0;
      if (std::fabs(span) <= 100000.0)
        FormatScaleValue(1, d, t, 0.0);
      else
        t = d == 0 ? std::string("0") : std::string{'0', FormatSettings().DecimalSeparator, '0'};
    } else {
      FormatScaleValue(1, d, t, v);
    }
    if (t.size() > 14) t.resize(14);
    if (linear && S->FDecPlaces == 0 && std::fabs(v - std::nearbyint(v)) > 1e-6) t.clear();
    return t;
  }
  std::string Finish(std::string t) {
    ++LabelCount;
    if (S->FLabelType == TFigType::ftUserText) return ExtractUserTickText(S->FUserTickText, LabelCount);
    return ApplyScaleInscript(t, S->FScaleInscript);
  }

  void Linear() {
    long double first = 0, dist = 0;
    Word nsub = 1;
    CalcScalePars(S->FMinTicks, S->FRangeLow, S->FRangeHigh, first, dist, nsub);
    const double f = static_cast<double>(first), td = static_cast<double>(dist);
    if (!StepMoves(f, td)) return;
    const double rl = S->FRangeLow, rh = S->FRangeHigh;
    int32_t cx = 0, cy = 0;
    if (S->FShortTicks) {
      const int n = std::max<int>(nsub, 1);
      const double sd = td / n;
      // From one long step before the first long tick (which may lie outside the doubles).
      if (StepMoves(f, sd)) {
        for (int k = -n; k < kMaxWalk - n; ++k) {
          const double p = NthTick(f, k, sd);
          if (Dir * (p - rh) > 0.001 * std::fabs(sd)) break;
          if (Dir * rl > Dir * p) continue;
          S->RecordTick(p);
          TickAt(p, ShortLen(), cx, cy);
          if (!Report(p, cx, cy)) return;
        }
      }
    }
    const int32_t d = S->CalcAutoDecPlaces();
    for (int k = 0; k < kMaxWalk; ++k) {
      const double p = NthTick(f, k, td);
      if (Dir * (p - rh) > 0.001 * std::fabs(td)) break;
      TickAt(p, LongLen(), cx, cy);
      double v = p;
      std::string t;
      if (S->FLabelType != TFigType::ftNoFigs) t = Finish(NumberText(v, d, true));
      if (!Hor) {
        S->RecordTick(v);
        if (!Report(v, cx, cy)) return;
        if (S->FLabelType != TFigType::ftNoFigs && !DrawLabel(v, t, false)) return;
      } else {
        if (!S->FShortTicks) S->RecordTick(v);
        if (S->FLabelType != TFigType::ftNoFigs && !DrawLabel(v, t, false)) return;
        if (!Report(v, cx, cy)) return;
      }
    }
  }

  void Logarithmic() {
    const double rl = S->FRangeLow, rh = S->FRangeHigh;
    const double D = std::fabs(std::log10(rh / rl));
    if (!(D >= 1.0)) {
      Linear();
      return;
    }
    const double upper = std::max(rl, rh), lower = std::min(rl, rh);
    const int32_t d = S->CalcLogAutoDecPlaces(upper, lower);
    const double base = std::pow(10.0, std::floor(std::log10(lower * 0.999999999)));
    double m = 1.0;
    int visits = 0;
    int32_t cx = 0, cy = 0;
    auto visit = [&](int i) {
      const bool labelled = i == 1 || i == 2 || i == 5;
      const double v = i * base * m;
      if (!(v / 0.999999999 > lower && 0.999999999 * v < upper)) return;
      if (!Hor) {
        if (!labelled && !S->FShortTicks) return;
        S->RecordTick(v);
        TickAt(v, LongLen(), cx, cy);
        if (!Report(v, cx, cy)) return;
      } else if (!labelled) {
        if (S->FShortTicks) {
          S->RecordTick(v);
          TickAt(v, ShortLen(), cx, cy);
        } else {
          int32_t px = S->ValueToPixel(v);
          cx = Hor ? px : Base;
          cy = Hor ? Base : px;
        }
        Report(v, cx, cy);
        return;
      } else {
        S->RecordTick(v);
        TickAt(v, LongLen(), cx, cy);
      }
      if (!labelled || S->FLabelType == TFigType::ftNoFigs) {
        if (Hor && !Report(v, cx, cy)) return;
        return;
      }
      std::string t;
      if (S->FDecPlaces == -3) {
        if (i == 1) FormatScaleValue(1, 0, t, std::nearbyint(std::log10(base * m)));
      } else {
        FormatScaleValue(1, d, t, v);
      }
      if (t.size() > 14) t.resize(14);
      if (S->FDecPlaces == -2) TrimZeros(t);
      if (!DrawLabel(v, Finish(t), false)) return;
      if (Hor && !Report(v, cx, cy)) return;
    };
    do {
      visit(1);
      if (Stopped) return;
      if (S->FMinTicks > D + 0.5)
        for (int i = 2; i <= 9; ++i) {
          visit(i);
          if (Stopped) return;
        }
      m *= 10.0;
      if (++visits > kMaxWalk / 10 || !std::isfinite(base * m)) break;
    } while (!(upper < 0.999999999 * base * m));
  }

  // False when the elapsed-time table has no entry for the range.
  bool Elapsed() {
    const double rl = S->FRangeLow, rh = S->FRangeHigh;
    const int32_t mt = S->FMinTicks == 0 ? 1 : S->FMinTicks;
    const double q = std::fabs(rh - rl) / mt;
    int idx = 28;
    while (idx > 0 && q < kElapsedDist[idx]) --idx;
    if (idx == 0 || idx == 28) return false;
    const double major = Dir * kElapsedDist[idx];
    const double minor = major / kElapsedSub[idx];
    const double nn = std::trunc((rh - rl) / minor) + 5;
    const int n = static_cast<int>(std::clamp(nn, 0.0, static_cast<double>(kMaxWalk)));
    const double first = std::trunc(rl / major / 0.999999999) * major;
    const double lower = rl >= 0 ? rl * 0.999999999 : rl / 0.999999999;
    const double upper = rh > 0 ? rh / 0.999999999 : rh * 0.999999999;
    auto inside = [&](double p) { return !(Dir * lower > Dir * p) && Dir * upper >= Dir * p; };
    int32_t cx = 0, cy = 0;
    if (S->FShortTicks)
      for (int k = 0; k <= n; ++k) {
        double p = first + k * minor;
        if (!inside(p)) continue;
        S->RecordTick(p);
        TickAt(p, ShortLen(), cx, cy);
        if (!Report(p, cx, cy)) return true;
      }
    for (int k = 0; k <= n; ++k) {
      double p = first + k * minor;
      double qq = p / major;
      if (std::fabs(qq - std::copysign(std::floor(std::fabs(qq) + 0.5), qq)) >= 0.01 || !inside(p)) continue;
      if (!Hor || !S->FShortTicks) S->RecordTick(p);
      TickAt(p, LongLen(), cx, cy);
      if (S->FLabelType != TFigType::ftNoFigs && !DrawLabel(p, FormatElapsedTime(p, idx <= 9), false)) return true;
      if (!Report(p, cx, cy)) return true;
    }
    return true;
  }

  void Message(bool invalid) {
    const double c = S->ValueToPixel(0.5 * S->FRangeLow + 0.5 * S->FRangeHigh);
    const int32_t h = C->TextHeight("T");
    if (Hor) {
      std::string t = invalid ? "invalid DateTime scale" : "DateTime range is below 1 second";
      int32_t w = C->TextWidth(t);
      C->TextOut(static_cast<int32_t>(c) - w / 2, Base + 7, t);
      return;
    }
    std::vector<std::string> lines = invalid ? std::vector<std::string>{"invalid", "DateTime", "scale"}
                                             : std::vector<std::string>{"DateTime", "range is", "below 1", "second"};
    int32_t y = static_cast<int32_t>(c) - h;
    for (const auto& l : lines) {
      const int32_t w = C->TextWidth(l);
      C->TextOut(BesideAxis(S->FScaleType == TScaleType::sctYR ? Base - w - 2 : Base + 2, l, w), y, l);
      y += h;
    }
  }

  std::string Sep(char c) { return std::string("\"") + c + "\""; }
  std::string MonthPart() { return S->FDateFormat->MonthName() ? "mmm" : "mm"; }
  std::string YearPart() {
    switch (S->FDateFormat->YearLength()) {
      case TYearLength::ylYYYY: return "yyyy";
      case TYearLength::ylYY: return "yy";
      default: return "";
    }
  }
  // Pattern of a date: with the day (day ticks, date lines) or without (month ticks).
  std::string BuildDateLabelPattern(bool withDay) {
    const std::string s = Sep(S->FDateFormat->DateSeparator());
    const std::string mo = MonthPart(), y = YearPart();
    std::vector<std::string> parts;
    switch (S->FDateFormat->DateOrder()) {
      case TDateOrder::doMMDDYY: parts = {mo, withDay ? "dd" : "", y}; break;
      case TDateOrder::doDDMMYY: parts = {withDay ? "dd" : "", mo, y}; break;
      case TDateOrder::doYYMMDD: parts = {y, mo, withDay ? "dd" : ""}; break;
    }
    if (!withDay && y.empty()) return mo;
    if (y.empty() && S->FDateFormat->DateOrder() == TDateOrder::doYYMMDD) parts = {mo, "dd"};
    std::string r;
    for (const auto& p : parts) {
      if (p.empty()) continue;
      if (!r.empty()) r += s;
      r += p;
    }
    return r;
  }

  void DateTime() {
    const double rl = S->FRangeLow, rh = S->FRangeHigh;
    if (!(rh >= rl && rl >= -693593.0 && rh <= 3000000.0)) {
      Message(true);
      return;
    }
    const int32_t mt = S->FMinTicks == 0 ? 1 : S->FMinTicks;
    const double q = (rh - rl) / mt;
    if (q <= 1.1574074074074074e-07 || (Hor && q <= 1.1574e-05)) {
      Message(false);
      return;
    }
    if (q <= 1.1574074074074073e-05) TimeOfDay(3, q);
    else if (q <= (Hor ? 0.00069444 : 0.0006944444444444445)) TimeOfDay(2, q);
    else if (q <= 0.041667) TimeOfDay(1, q);
    else if (q <= 1) TimeOfDay(0, q);
    else if (q <= 30) Days(q);
    else if (q > 366) Years();
    else Months();
  }

  // kind 0 hours, 1 minutes, 2 seconds, 3 hundredths.
  void TimeOfDay(int kind, double q) {
    static const int steps[4][6] = {{1, 2, 3, 6, 8, 12}, {1, 2, 5, 10, 20, 30}, {1, 2, 5, 10, 20, 30}, {1, 2, 5, 10, 20, 50}};
    static const int shorts[4][6] = {{1, 1, 1, 2, 2, 3}, {1, 1, 1, 2, 5, 10}, {1, 1, 1, 2, 5, 10}, {1, 1, 1, 5, 10, 10}};
    static const double units[4] = {24.0, 1440.0, 86400.0, 8640000.0};
    const double u = units[kind];
    int si = 0;
    for (int i = 0; i < 6; ++i)
      if (steps[kind][i] <= u * q) si = i;
    const double major = steps[kind][si] / u, minor = shorts[kind][si] / u;
    const double rl = S->FRangeLow, rh = S->FRangeHigh;
    const double midnight = std::floor(rl);
    double first = midnight + std::ceil((rl - midnight) / major - 1e-9) * major;
    if (S->FShortTicks)
      while (first - minor >= rl - 1e-12 && first > rl) first -= minor;
    const double step = S->FShortTicks ? minor : major;
    const char ts = S->FDateFormat->TimeSeparator();
    const std::string sep = Sep(ts);
    std::string pat;
    switch (S->FDateFormat->TimeFormat()) {
      case TTimeFormat::tfHHMMSS: {
        const char* p[4] = {"hh~nn", "hh~nn", "hh~nn~ss", "hh~nn~ss.zz"};
        pat = p[kind];
        break;
      }
      case TTimeFormat::tfHHhMM: {
        const char* p[4] = {"h\"h\"", "h\"h\"nn", "h\"h\"nn~ss", "h\"h\"nn~ss.zz"};
        pat = p[kind];
        break;
      }
      case TTimeFormat::tfAMPM: {
        const char* p[4] = {"ham/pm", "h~nn am/pm", "h~nn\".\"ss am/pm", "h~nn\".\"ss.zz am/pm"};
        pat = p[kind];
        break;
      }
    }
    std::string full;
    for (char c : pat) full += c == '~' ? sep : std::string(1, c);
    const std::string datePat = BuildDateLabelPattern(true);
    const TDateForTime dft = S->FDateFormat->DateForTime();
    int lastDay = -1;
    bool anyDate = false;
    int32_t cx = 0, cy = 0;
    if (!StepMoves(first, step)) return;
    for (int k = 0; k < kMaxWalk; ++k) {
      const double p = first + k * step;
      if (!(p - rh < 1e-8)) break;
      if (p < rl - 1e-12) continue;
      S->RecordTick(p);
      const bool labelled = !S->FShortTicks || std::fabs(p / major - std::nearbyint(p / major)) <= 0.1;
      TickAt(p, labelled ? LongLen() : ShortLen(), cx, cy);
      if (labelled && S->FLabelType != TFigType::ftNoFigs) {
        if (!DrawLabel(p, FormatScaleDateTime(full, p), true)) return;
        int y = 0, mo = 0, d = 0;
        DecodeDate(std::floor(p), y, mo, d);
        bool date = dft == TDateForTime::dtAllTicks || (dft == TDateForTime::dtOnePerChart && !anyDate) ||
                    (dft == TDateForTime::dtOnePerDay && d != lastDay);
        if (date) {
          if (!DrawLabel(p, FormatScaleDateTime(datePat, p), true, 1)) return;
          lastDay = d;
          anyDate = true;
        }
      }
      if (!Report(p, cx, cy)) return;
    }
  }

  void Days(double q) {
    static const int steps[6] = {1, 2, 3, 7, 14, 28};
    int si = 0;
    for (int i = 0; i < 6; ++i)
      if (steps[i] <= q) si = i;
    const int step = steps[si];
    const int shortStep = si < 4 ? 1 : 7;
    const double rl = S->FRangeLow, rh = S->FRangeHigh;
    int y = 0, mo = 0, d = 0;
    DecodeDate(std::floor(rl), y, mo, d);
    if (y == 0) return;
    const double jan1 = EncodeDate(y, 1, 1);
    const double first = jan1 + step * std::trunc((rl - jan1) / step);
    auto mod = [&](double v) {
      long long r = static_cast<long long>(std::nearbyint(v)) % step;
      return r < 0 ? r + step : r;
    };
    const long long residue = mod(first);
    const double walk = S->FShortTicks ? shortStep : step;
    const std::string pat = BuildDateLabelPattern(true);
    int32_t cx = 0, cy = 0;
    for (int k = 0; k < kMaxWalk; ++k) {
      const double p = first + k * walk;
      if (!(p - rh < 1e-8)) break;
      if (p < rl) continue;
      S->RecordTick(p);
      const bool labelled = !S->FShortTicks || mod(p) == residue;
      TickAt(p, labelled ? LongLen() : ShortLen(), cx, cy);
      if (labelled && S->FLabelType != TFigType::ftNoFigs && !DrawLabel(p, FormatScaleDateTime(pat, p), true)) return;
      if (!Report(p, cx, cy)) return;
    }
  }

  void Months() {
    static const int steps[5] = {1, 2, 3, 4, 6};
    const double rl = S->FRangeLow, rh = S->FRangeHigh;
    const int32_t mt = S->FMinTicks == 0 ? 1 : S->FMinTicks;
    const double q2 = (rh - rl) / 30.4375 / mt;
    int step = 1;
    for (int s : steps)
      if (s <= q2) step = s;
    int y = 0, mo = 0, d = 0;
    DecodeDate(std::floor(rl), y, mo, d);
    if (y == 0) return;
    if (step > 1 && !S->FShortTicks) {
      do {
        if (++mo > 12) { mo = 1; ++y; }
      } while (mo % step != 1);
    }
    const std::string pat = BuildDateLabelPattern(false);
    int32_t cx = 0, cy = 0;
    for (int k = 0; k < kMaxWalk && y <= 9999; ++k) {
      const double p = EncodeDate(y, mo, 1);
      if (!(p - rh < 1e-8)) break;
      if (p >= rl) {
        S->RecordTick(p);
        const bool labelled = !S->FShortTicks || step <= 1 || mo % step == 1;
        TickAt(p, labelled ? LongLen() : ShortLen(), cx, cy);
        if (labelled && S->FLabelType != TFigType::ftNoFigs && !DrawLabel(p, FormatScaleDateTime(pat, p), true)) return;
        if (!Report(p, cx, cy)) return;
      }
      mo += S->FShortTicks ? 1 : step;
      while (mo > 12) { mo -= 12; ++y; }
    }
  }

  void Years() {
    const double rl = S->FRangeLow, rh = S->FRangeHigh;
    const int32_t mt = S->FMinTicks == 0 ? 1 : S->FMinTicks;
    double a = std::max((rh - rl) / 365.25 / mt, 1.0);
    const double la = std::log10(a);
    const double mant = std::pow(10.0, la - std::trunc(la));
    const int f = mant >= 5 ? 5 : mant >= 2 ? 2 : 1;
    const long long Y = std::llround(std::trunc(std::pow(10.0, std::trunc(la))) * f);
    long long w = Y;
    if (S->FShortTicks && Y > 1) w = f == 5 ? Y / 5 : Y / 2;
    if (w < 1) w = 1;
    int y0 = 0, mo = 0, d = 0;
    DecodeDate(std::floor(rl), y0, mo, d);
    if (y0 == 0) y0 = rl < 0 ? 1 : 9999;
    long long fy = ((y0 + w - 1) / w) * w;
    if (fy == y0 && rl > EncodeDate(y0, 1, 1)) fy += w;
    int32_t cx = 0, cy = 0;
    const std::string yp = S->FDateFormat->YearLength() == TYearLength::ylYY ? "yy" : "yyyy";
    for (int k = 0; k < kMaxWalk; ++k) {
      long long yr = fy + k * w;
      bool last = yr > 9999;
      const double p = last ? EncodeDate(9999, 12, 31) : EncodeDate(static_cast<int>(yr), 1, 1);
      if (!(p - rh < 1e-8)) break;
      S->RecordTick(p);
      const bool labelled = !S->FShortTicks || yr % Y == 0;
      TickAt(p, labelled ? LongLen() : ShortLen(), cx, cy);
      if (labelled && S->FLabelType != TFigType::ftNoFigs) {
        std::string t;
        if (S->FDateFormat->YearLength() != TYearLength::ylNone) {
          t = FormatScaleDateTime(yp, p);
          if (yp == "yyyy") {
            auto nz = t.find_first_not_of('0');
            t = nz == std::string::npos ? "0" : t.substr(nz);
          }
        }
        if (!DrawLabel(p, t, true)) return;
      }
      if (!Report(p, cx, cy)) return;
      if (last) break;
    }
  }
};

bool TScale::DrawScale(TCanvas* Canvas, int32_t Base) {
  if (IsPrinterCanvas(Canvas)) {
    // Labels keep the control font's point size on paper.
    Canvas->Font()->Assign(Font());
    SetCanvasFontSizeScaled(Canvas, Font()->Size());
  }
  Canvas->Brush()->SetStyle(FTransparent ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
  if (Horizontal() && FMinTicks != 0) FMinTicks = std::clamp(FMinTicks, 2, 20);
  FNumTicks = 0;
  FTickList.assign(250, 0.0);
  Walk w(this, Canvas, Base);
  bool logUsable = LogMapping() && std::isfinite(FRangeLow) && std::isfinite(FRangeHigh) && FRangeLow > 0 &&
                   FRangeHigh > 0;
  if (FLabelType == TFigType::ftDateTime)
    w.DateTime();
  else if (FLabelType == TFigType::ftTime && w.Elapsed()) {
  } else if (logUsable)
    w.Logarithmic();
  else
    w.Linear();
  if (w.Stopped) return false;
  if (!FCaption.empty()) DrawCaption(Canvas, Base);
  return true;
}

void TScale::DrawVertScale(TCanvas* Canvas, int32_t BaseX) { DrawScale(Canvas, BaseX); }
void TScale::DrawHorizScale(TCanvas* Canvas, int32_t BaseY) { DrawScale(Canvas, BaseY); }

void TScale::DrawCaption(TCanvas* Canvas, int32_t Base) {
  const int32_t w = Canvas->TextWidth(FCaption);
  int32_t x, y;
  if (Horizontal()) {
    x = FCaptionAnchor == TScaleUnitAnchor::uaSclTopLft  ? FMarginLeft
        : FCaptionAnchor == TScaleUnitAnchor::uaSclCenter ? FMarginLeft + (Width() - FMarginLeft - FMarginRight) / 2
                                                          : Width() - FMarginRight;
    x += FCaptionPosX;
    y = Base + FCaptionPosY;
  } else {
    y = FCaptionAnchor == TScaleUnitAnchor::uaSclTopLft  ? FMarginTop
        : FCaptionAnchor == TScaleUnitAnchor::uaSclCenter ? FMarginTop + (Height() - FMarginTop - FMarginBottom) / 2
                                                          : Height() - FMarginBottom;
    y += FCaptionPosY;
    x = Base + FCaptionPosX;
  }
  if (FCaptionAlignment == TAlignment::taRightJustify)
    x -= w;
  else if (FCaptionAlignment == TAlignment::taCenter)
    x -= w / 2;
  Canvas->TextOut(x, y, FCaption);
}

int32_t TScale::BasePosition(int32_t dx, int32_t dy) const {
  switch (FScaleType) {
    case TScaleType::sctXB: return dy + Height() - FMarginBottom - 1;
    case TScaleType::sctXT: return dy + FMarginTop;
    case TScaleType::sctYL: return dx + FMarginLeft;
    default: return dx + Width() - FMarginRight - 1;
  }
}

void TScale::DrawBaseLine(TCanvas* Canvas, int32_t Base) {
  if (!FShowBaseLine) return;
  if (Horizontal()) {
    Canvas->MoveTo(FMarginLeft, Base);
    Canvas->LineTo(Width() - FMarginRight - 1, Base);
  } else {
    Canvas->MoveTo(Base, FMarginTop);
    Canvas->LineTo(Base, Height() - FMarginBottom - 1);
  }
}

void TScale::Paint() {
  if (!Visible() && (FEmbedded || !IsDesigning())) return;
  if (IsLoading() || FSuppressPaint) return;
  TCanvas* target = FTargetCanvas ? FTargetCanvas : Canvas();
  const int32_t tx = FTargetCanvas ? FTargetX : 0, ty = FTargetCanvas ? FTargetY : 0;
  if (!target) return;
  if (!FTargetCanvas && !target->HandleAllocated()) return;
  target->Font()->Assign(Font());
  // The render and tick events may free the scale, with the chart or colour scale that owns
  // it and the canvas it draws into: then nothing of them is touched any more.
  if (!RaiseEvent(this, OnBeforeScaleRendered, this, target)) return;
  if (FTransparent) {
    if (!FTargetCanvas) TControl::Paint();  // a clear backing image
    const detail::TLiveBatch batch(target);
    target->Pen()->SetColor(FColorScale);
    const int32_t base = BasePosition(tx, ty);
    if (!DrawScale(target, base)) return;
    DrawBaseLine(target, base);
    (void)RaiseEvent(this, OnAfterScaleRendered, this, target);
    return;
  }
  if (Width() <= 0 || Height() <= 0) return;
  TBitmap bmp(Width(), Height(), target->Ratio());
  TCanvas* c = bmp.Canvas();
  {
    TCanvasBatch batch(c);
    c->Font()->Assign(Font());
    c->Pen()->SetColor(FColorBackGnd);
    c->Brush()->SetColor(FColorBackGnd);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Rectangle(0, 0, Width(), Height());
    c->Pen()->SetColor(FColorScale);
    const int32_t base = BasePosition(0, 0);
    if (!DrawScale(c, base)) return;
    DrawBaseLine(c, base);
    if (!RaiseEvent(this, OnAfterScaleRendered, this, c)) return;
    DrawFrame(c, FFrameStyle, 0, 0, Width() - 1, Height() - 1, FColorFrameHighlight, clSilver, FColorFrameShadow,
              FColorFrameDark, FColorFrameDark);
  }
  target->Draw(tx, ty, &bmp);
}

}  // namespace qyr
