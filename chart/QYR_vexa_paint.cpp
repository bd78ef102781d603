// Painting of the chart: the order of the steps, the whole-control picture (window colour,
// shadow, caption, scales), the background of the chart area and the grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/QYR_guards.h"
#include "chart/QYR_vexa.h"
#include "internal/QYR_liveguards.h"
#include "platform/Forms.h"
#include "platform/Printers.h"

namespace qyr {

namespace fs = std::filesystem;

bool TCustomVexa::PaintWaits() const { return IsLoading() || (FSuppressPaint && !(FPainting && !HandleAllocated())); }

void TCustomVexa::Paint() {
  if (!Visible() && !IsDesigning()) return;
  if (PaintWaits()) return;
  if (FPaintDepth > 0) {
    if (!FPaintingAgain) FPaintAgain = true;
    return;
  }
  if (!FPainting && CanPaint()) {
    // The platform sizes the control's picture first and calls back here.
    Repaint();
    return;
  }
  RunPaint([this] { DrawPicture(); });
}

void TCustomVexa::RunPaint(const std::function<void()>& Draw) {
  // The paint events may free the chart: then nothing of it is touched any more.
  const TAlive alive(this);
  FPaintAgain = false;
  {
    const detail::TOwnedRollback depth(this, FPaintDepth, FPaintDepth + 1);
    Draw();
  }
  if (alive.Gone() || !FPaintAgain) return;
  FPaintAgain = false;
  const detail::TOwnedRollback again(this, FPaintingAgain, true);
  Paint();
}

void TCustomVexa::DrawPicture() {
  const TAlive alive(this);
  // The pictures hold as many pixels per unit as the screen shows (the chart area of a
  // control that works it out pixel by pixel keeps its own ratio).
  FWholeBmp->SetPixelRatio(PixelRatio());
  FChartBmp->SetPixelRatio(ChartAreaPixelRatio());
  FWholeBmp->SetSize(Width(), Height());
  // Drawing into the whole picture while the control shows it would copy it first: the
  // paint draws every pixel anew (the window colour over a picture whose edges fall on
  // pixel edges) into the picture the control showed before.
  if (DrawnWhole()) FWholeBmp->TakeFormer();
  // The chart area's picture covers its part of the whole picture: the window colour goes
  // only beside it and a unit into it (the pixels along its edges, which a finer picture
  // shares between both, get it as ever).  Not so while a handler draws during the paint:
  // it sees the window colour there as ever.
  const TRect area = Bounds(FMarginLeft, FMarginTop, ChartWidth() + 1, ChartHeight() + 1);
  const bool handled =
      OnScaleTickDrawn || OnBeforeTickLabel || OnScalesRendered || OnBeforeRenderData || OnDataRendered;
  const TRect open = handled ? TRect() : TRect(area.Left + 1, area.Top + 1, area.Right - 1, area.Bottom - 1);
  const bool kept = DrawFrameAndScales(FWholeBmp->Canvas(), open);
  if (alive.Gone()) return;
  if (PaintsBackground()) RenderBackground(FChartBmp->Canvas(), 0, 0);
  if (alive.Gone()) return;
  RenderItems(FChartBmp.get(), 0, 0, false, false);
  if (alive.Gone()) return;
  TCanvas* whole = FWholeBmp->Canvas();
  if (kept && !(Bounds(FMarginLeft, FMarginTop, FChartBmp->Width(), FChartBmp->Height()) == area &&
                !FChartBmp->Transparent() && whole->CopyMode() == cmSrcCopy && !whole->Clipping() &&
                !whole->Mapped())) {
    // The chart's size or margins changed meanwhile (a paint follows), or the canvas's
    // settings: the chart area's picture may not cover the open part, which takes the
    // window colour first.
    TBrush* brush = whole->Brush();
    const TColor colour = brush->Color();
    const TBrushStyle style = brush->Style();
    brush->SetColor(FWindColor);
    brush->SetStyle(TBrushStyle::bsSolid);
    whole->FillRect(open);
    brush->SetColor(colour);
    brush->SetStyle(style);
  }
  DrawChartArea(whole);
  if (!FPainting) return;
  // The control shows the whole picture itself where the next paint draws every pixel of
  // it anew (into the picture the control shows now).
  if (!DrawnWhole() || !Canvas()->DrawWhole(FWholeBmp.get())) Canvas()->Draw(0, 0, FWholeBmp.get());
  XorShownBandFigure();
}

void TCustomVexa::DrawChartArea(TCanvas* Canvas) {
  Canvas->Draw(FMarginLeft, FMarginTop, FChartBmp.get());
  DrawCrossHairsOn(Canvas, 0, 0);
}

bool TCustomVexa::DrawnWhole() const {
  const double r = FWholeBmp->PixelRatio(), w = FWholeBmp->Width() * r, h = FWholeBmp->Height() * r;
  return w == std::floor(w) && h == std::floor(h);
}

TBitmap* TCustomVexa::ChartBitmap() const { return WholeBitmap() ? FChartBmp.get() : nullptr; }

TBitmap* TCustomVexa::WholeBitmap() const {
  // The pictures are a cache of what Paint draws: filling them is no change of the chart.
  // Asking for them paints also a chart whose painting waits for its window.
  auto* self = const_cast<TCustomVexa*>(this);
  if (!FPainting && !IsLoading() && Width() > 0 && Height() > 0 &&
      (FWholeBmp->Width() != Width() || FWholeBmp->Height() != Height())) {
    const TAlive alive(this);
    {
      const detail::TOwnedRollback paint(this, self->FSuppressPaint, false);
      self->Paint();
    }
    if (alive.Gone()) return nullptr;  // a paint handler freed the chart
  }
  return FWholeBmp.get();
}

void TCustomVexa::Redraw() {
  if (!Visible()) return;
  const TAlive alive(this);
  SyncSharedData();
  [this] {
    if (!FAutoRedraw) {
      Paint();
      return;
    }
    if (FSuppressPaint || IsLoading()) return;
    // The whole picture of the last paint stands for the screen's picture beside the chart
    // area (a copy to the clipboard draws another one into it).
    if (FPaintDepth > 0 || FNeedsPaint || !CanPaint() || Canvas()->DeviceWidth() != Width() ||
        Canvas()->DeviceHeight() != Height() || FWholeBmp->Width() != Width() || FWholeBmp->Height() != Height() ||
        FWholeBmp->PixelRatio() != PixelRatio() || FChartBmp->PixelRatio() != ChartAreaPixelRatio()) {
      Paint();
      return;
    }
    RunPaint([this] {
      const TAlive living(this);
      RenderBackground(FChartBmp->Canvas(), 0, 0);
      if (living.Gone()) return;
      RenderItems(FChartBmp.get(), 0, 0, false, false);
      if (living.Gone()) return;
      // A band's figure on the screen goes off first (also its pixels the new area does not
      // reach), then onto the new picture again.
      XorShownBandFigure();
      if (DrawnWhole()) {
        // The screen shows the whole picture pixel for pixel: the chart area goes onto it as
        // a paint puts it onto the whole picture.
        DrawChartArea(Canvas());
      } else {
        // The whole picture's edges fall inside pixels: the screen shows it through a
        // conversion of the whole picture to its pixels, which a chart area drawn onto the
        // screen alone would not go through.  A copy of the whole picture takes the new area
        // (the whole picture itself stays that of the last paint) and goes onto the screen
        // as a paint puts the whole picture there.
        TBitmap shown;
        shown.Assign(FWholeBmp.get());
        DrawChartArea(shown.Canvas());
        Canvas()->Draw(0, 0, &shown);
      }
      XorShownBandFigure();
      UpdateScreen();
    });
  }();
  if (alive.Gone()) return;  // a paint handler freed the chart
  // The charts that show the same list repaint too (each while it lives: a paint handler
  // may free another chart).
  TCustomVexa* owner = FUseDataOf ? FUseDataOf : this;
  std::array<TCustomVexa*, 5> others{};
  size_t n = 0;
  if (owner != this) others[n++] = owner;
  for (int32_t i = 0; i < owner->FNumUsers; ++i)
    if (owner->FUsers[static_cast<size_t>(i)] != this) others[n++] = owner->FUsers[static_cast<size_t>(i)];
  std::array<std::optional<TAlive>, 5> living;
  for (size_t i = 0; i < n; ++i) living[i].emplace(others[i]);
  for (size_t i = 0; i < n; ++i)
    if (!alive.Gone() && !living[i]->Gone()) others[i]->RedrawRule();
}

bool TCustomVexa::DrawFrameAndScales(TCanvas* Canvas, const TRect& Open) {
  const int32_t W = Width(), H = Height(), SW = FShadowWidth;
  FWholeBmp->SetSize(W, H);
  bool kept;
  {
    TCanvasBatch batch(Canvas);
    Canvas->Pen()->SetStyle(TPenStyle::psSolid);
    Canvas->Pen()->SetMode(TPenMode::pmCopy);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(FWindColor);
    Canvas->Brush()->SetColor(FWindColor);
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    kept = Open.Width() > 0 && Open.Height() > 0;
    if (kept) {
      // The same pixels as the rectangle below, but those of Open.
      Canvas->FillRect(TRect(0, 0, W, Open.Top));
      Canvas->FillRect(TRect(0, Open.Bottom, W, H));
      Canvas->FillRect(TRect(0, Open.Top, Open.Left, Open.Bottom));
      Canvas->FillRect(TRect(Open.Right, Open.Top, W, Open.Bottom));
    } else {
      Canvas->Rectangle(0, 0, W, H);
    }
    if (SW > 0) {
      Canvas->Pen()->SetColor(FShadowBakColor);
      Canvas->Brush()->SetColor(FShadowBakColor);
      Canvas->Rectangle(W - SW, 0, W, SW);
      Canvas->Rectangle(0, H - SW, SW, H);
      Canvas->Brush()->SetColor(FShadowColor);
      int32_t e;
      if (FShadowStyle == TShadowStyle::ssFlying) {
        Canvas->Pen()->SetColor(FShadowColor);
        e = SW - 1;
      } else {
        Canvas->Pen()->SetColor(clBlack);
        e = 0;
      }
      Canvas->Polygon({TPoint(e, H - SW), TPoint(SW - 1, H - 1), TPoint(W - 1, H - 1), TPoint(W - SW, H - SW)});
      Canvas->Polygon({TPoint(W - SW, H - SW), TPoint(W - 1, H - 1), TPoint(W - 1, SW - 1), TPoint(W - SW, e)});
      Canvas->Pen()->SetColor(clBlack);
      Canvas->Pen()->SetStyle(TPenStyle::psSolid);
      Canvas->Polyline({TPoint(0, 0), TPoint(W - SW, 0), TPoint(W - SW, H - SW), TPoint(0, H - SW), TPoint(0, 0)});
    }
    Canvas->Pen()->SetColor(FChartFrameColor);
    Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    Canvas->Font()->Assign(Font());
    if (!FCaption.empty()) {
      int32_t x = FCaptionPosX, y = FCaptionPosY;
      const int32_t cw = ChartWidth(), ch = ChartHeight();
      switch (FCaptionAnchorHoriz) {
        case TCaptionAnchorHoriz::cahControlLeft: break;
        case TCaptionAnchorHoriz::cahChartLeft: x += FMarginLeft; break;
        case TCaptionAnchorHoriz::cahChartCenter: x += FMarginLeft + cw / 2; break;
        case TCaptionAnchorHoriz::cahChartRight: x += W - FMarginRight - SW; break;
        case TCaptionAnchorHoriz::cahControlRight: x += W; break;
      }
      switch (FCaptionAnchorVert) {
        case TCaptionAnchorVert::cavControlTop: break;
        case TCaptionAnchorVert::cavChartTop: y += FMarginTop; break;
        case TCaptionAnchorVert::cavChartCenter: y += FMarginTop + ch / 2; break;
        case TCaptionAnchorVert::cavChartBottom: y += H - FMarginBottom; break;
        case TCaptionAnchorVert::cavControlBottom: y += H; break;
      }
      const int32_t tw = Canvas->TextWidth(FCaption);
      if (FCaptionAlignment == TAlignment::taRightJustify)
        x -= tw;
      else if (FCaptionAlignment == TAlignment::taCenter)
        x -= tw / 2;
      Canvas->TextOut(x, y, FCaption);
    }
  }
  CalcScaleFactors();
  // The scales raise the chart's tick events, whose handlers may free the chart.
  const TAlive alive(this);
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    ApplyScaleProps(FLayers[n].ScaleX, FLayers[n].PropsX.get());
    FLayers[n].ScaleX->ForcePaint();
    if (alive.Gone()) return kept;
  }
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    ApplyScaleProps(FLayers[n].ScaleY, FLayers[n].PropsY.get());
    FLayers[n].ScaleY->ForcePaint();
    if (alive.Gone()) return kept;
  }
  (void)RaiseEvent(this, OnScalesRendered, this, Canvas, 0, 0);
  return kept;
}

// ---------------------------------------------------------------- background

namespace {

// Where a background picture name points to: the name itself when absolute; a relative name
// in the current folder, then beside the program.  Empty when no such file exists.
std::string ResolvePicture(const std::string& Name) {
  std::error_code ec;
  fs::path p(Name);
  if (p.is_absolute()) return fs::is_regular_file(p, ec) ? p.string() : std::string();
  if (fs::is_regular_file(p, ec)) return fs::absolute(p, ec).string();
  std::string exe = Application() ? Application()->ExeName() : std::string();
  if (!exe.empty()) {
    fs::path q = fs::path(exe).parent_path() / p;
    if (fs::is_regular_file(q, ec)) return q.string();
  }
  return {};
}

}  // namespace

// Decodes the background picture into the work bitmap, unless the file decoded last is the
// same (same path, size and modification time).  False when it cannot be read.
bool TCustomVexa::LoadBackgroundPicture() {
  const std::string path = ResolvePicture(FBackGroundImg->Name());
  if (path.empty()) return false;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return false;
  const auto time = fs::last_write_time(path, ec);
  if (ec) return false;
  const int64_t t = time.time_since_epoch().count();
  if (FBkgLoaded && path == FBkgPath && static_cast<int64_t>(size) == FBkgSize && t == FBkgTime) return true;
  FBkgLoaded = false;
  try {
    auto bmp = std::make_unique<TBitmap>();
    bmp->LoadFromFile(path);
    if (bmp->Empty()) return false;
    FWorkBmp = std::move(bmp);
  } catch (const Exception&) {
    return false;
  }
  FBkgPath = path;
  FBkgSize = static_cast<int64_t>(size);
  FBkgTime = t;
  FBkgLoaded = true;
  return true;
}

void TCustomVexa::RenderBackground(TCanvas* Canvas, int32_t X, int32_t Y) {
  ResizeChartBitmap(IsPrinterCanvas(Canvas));
  const int32_t bw = FChartBmp->Width(), bh = FChartBmp->Height();
  TCanvasBatch batch(Canvas);
  Canvas->Pen()->SetStyle(TPenStyle::psSolid);
  Canvas->Pen()->SetMode(TPenMode::pmCopy);
  Canvas->Pen()->SetWidth(1);
  Canvas->Brush()->SetColor(FChartColor);
  Canvas->Pen()->SetColor(FChartFrameColor);
  if (!FBackGroundImg->Name().empty()) {
    if (!LoadBackgroundPicture()) {
      Canvas->Rectangle(X, Y, X + bw, Y + bh);
      FBackGroundImg->FName.clear();  // not tried again; no change event, so no nested paint
      FBkgLoaded = false;
      return;
    }
    const int32_t pw = FWorkBmp->Width(), ph = FWorkBmp->Height();
    switch (FBackGroundImg->FillMode()) {
      case TBkgFill::bfSimple:
        Canvas->Rectangle(0, 0, bw, bh);
        Canvas->Draw(0, 0, FWorkBmp.get());
        break;
      case TBkgFill::bfStretch: Canvas->StretchDraw(Rect(0, 0, bw, bh), FWorkBmp.get()); break;
      case TBkgFill::bfTile:
        if (pw > 0 && ph > 0 && bw > 0 && bh > 0)
          for (int32_t i = 0; i <= (bw - 1) / pw; ++i)
            for (int32_t j = 0; j <= (bh - 1) / ph; ++j)
              Canvas->StretchDraw(Rect(i * pw, j * ph, (i + 1) * pw, (j + 1) * ph), FWorkBmp.get());
        break;
    }
    return;
  }
  Canvas->Rectangle(X, Y, X + bw, Y + bh);
  const TBakGndImg& g = *FBackGroundImg;
  if (g.AreaMode() == TBGAreaMode::bamNone) return;
  Canvas->Pen()->SetColor(g.AreaColor());
  Canvas->Brush()->SetColor(g.AreaColor());
  int32_t l, t, r, b;
  WorldToPixel(FActiveLayer, g.AreaLeft(), g.AreaTop(), l, t);
  WorldToPixel(FActiveLayer, g.AreaRight(), g.AreaBottom(), r, b);
  ClipCoords(l, t);
  ClipCoords(r, b);
  l -= FMarginLeft;
  r -= FMarginLeft;
  t -= FMarginTop;
  b -= FMarginTop;
  auto box = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Canvas->Rectangle(x1 + X, y1 + Y, x2 + X, y2 + Y); };
  switch (g.AreaMode()) {
    case TBGAreaMode::bamNone: break;
    case TBGAreaMode::bamLeft: box(0, 0, l, bh); break;
    case TBGAreaMode::bamRight: box(r, 0, bw, bh); break;
    case TBGAreaMode::bamTop: box(0, 0, bw, t); break;
    case TBGAreaMode::bamBottom: box(0, b, bw, bh); break;
    case TBGAreaMode::bamVStripe: box(l, 0, r, bh); break;
    case TBGAreaMode::bamHStripe: box(0, t, bw, b); break;
    case TBGAreaMode::bamRect: box(l, t, r, b); break;
    case TBGAreaMode::bamRectInv:
      box(0, 0, bw, t);
      box(0, b, bw, bh);
      box(0, 0, l, bh);
      box(r, 0, bw, bh);
      break;
    case TBGAreaMode::bamVStripeInv:
      box(0, 0, l, bh);
      box(r, 0, bw, bh);
      break;
    case TBGAreaMode::bamHStripeInv:
      box(0, 0, bw, t);
      box(0, b, bw, bh);
      break;
  }
}

// ---------------------------------------------------------------- grid

namespace {

// log10 as ln x / ln 10, and the mantissa digit m with the exponent e of a positive value.
void MantExp(double v, bool SnapToInteger, double& e, double& m) {
  double L = std::log(v) / std::log(10.0);
  if (SnapToInteger && std::fabs(L - std::nearbyint(L)) < 1e-14) L = std::nearbyint(L);
  e = std::floor(L);
  m = std::nearbyint(std::pow(10.0, L - e));
}

}  // namespace

double TCustomVexa::NextGridValue(bool IsLogarithmic, int32_t Index, bool IsY, double Step, double Current) const {
  const double inf = std::numeric_limits<double>::infinity();
  if (Step != 0 && (!IsLogarithmic || Step > 0)) return Current + std::fabs(Step);
  if (Step != 0) {
    // Logarithmic axis: a value at or below 0 has no successor and ends the grid.
    if (!(Current > 0) || !std::isfinite(Current)) return inf;
    if (Step == -1) return Current * 10;
    double e, m;
    MantExp(Current, true, e, m);
    const double p = std::pow(10.0, e);
    if (Step == -2) {
      if (m < 2) return 2 * p;
      if (m < 5) return 5 * p;
      return 10 * p;
    }
    return (m + 1) * p;
  }
  const int32_t layer = FActiveLayer;
  const TScale* s = IsY ? FLayers[layer].ScaleY : FLayers[layer].ScaleX;
  const TScaleProps* pr = IsY ? static_cast<const TScaleProps*>(FLayers[layer].PropsY.get()) : FLayers[layer].PropsX.get();
  if (Index >= 1 && Index <= s->NumTicks()) return s->GetTickPos(Index);
  return std::max(pr->RangeLow(), pr->RangeHigh());
}

void TCustomVexa::DrawGrid(TCanvas* Canvas, int32_t OffsetX, int32_t OffsetY) {
  if (FGridStyle == GridStyleType::gsNone) return;
  const int32_t layer = FActiveLayer;
  const TScaleProps* px = FLayers[layer].PropsX.get();
  const TScaleProps* py = FLayers[layer].PropsY.get();
  const double x0 = std::min(px->RangeLow(), px->RangeHigh()), x1 = std::max(px->RangeLow(), px->RangeHigh());
  const double y0 = std::min(py->RangeLow(), py->RangeHigh()), y1 = std::max(py->RangeLow(), py->RangeHigh());
  const int32_t dx = OffsetX - FMarginLeft, dy = OffsetY - FMarginTop;
  Canvas->Brush()->SetColor(FChartColor);
  Canvas->Pen()->SetColor(FGridColor);

  auto first = [&](bool isY) -> double {
    const TScaleProps* p = isY ? py : px;
    const double step = isY ? FGridDy : FGridDx, lo = isY ? y0 : x0;
    if (step != 0 && (!p->Logarithmic() || step > 0)) return std::ceil(lo / step) * step;
    if (step != 0) {
      if (!(lo > 0)) return std::numeric_limits<double>::infinity();
      const double L = std::log(lo) / std::log(10.0);
      double e, m;
      MantExp(lo, false, e, m);
      const double pe = std::pow(10.0, e);
      if (step == -1) return std::pow(10.0, std::ceil(L));
      if (step == -2) return m <= 2 ? pe * 2 : (m <= 5 ? pe * 5 : pe * 10);
      if (step == -3) return pe * m;
      return lo;
    }
    return lo;  // a scale without ticks: one line at the low end
  };
  // The values of one direction below the upper bound, at most Max of them.
  auto values = [&](bool isY, size_t Max) {
    std::vector<double> v;
    const TScaleProps* p = isY ? py : px;
    const double step = isY ? FGridDy : FGridDx, hi = isY ? y1 : x1;
    const TScale* s = isY ? FLayers[layer].ScaleY : FLayers[layer].ScaleX;
    if (step == 0 && s->NumTicks() >= 1) {
      // At the scale's ticks, which run downwards on a reversed range (a vertical scale
      // lists its long ticks again after the short ones).
      for (int32_t i = 1; i <= s->NumTicks(); ++i) {
        const double t = s->GetTickPos(i);
        if (std::isfinite(t) && t < hi && !(p->Logarithmic() && !(t > 0))) v.push_back(t);
      }
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
      if (v.size() > Max) v.resize(Max);
      return v;
    }
    double g = first(isY);
    int32_t index = 1;
    while (std::isfinite(g) && g < hi && v.size() < Max) {
      if (p->Logarithmic() && !(g > 0)) break;
      v.push_back(g);
      const double next = NextGridValue(p->Logarithmic(), ++index, isY, step, g);
      if (!(next > g)) break;  // a step too small to move on ends the walk
      g = next;
    }
    return v;
  };

  TCanvasBatch batch(Canvas);
  if (FGridStyle == GridStyleType::gsPoints) {
    const std::vector<double> xs = values(false, 1000), ys = values(true, 1000);
    int32_t count = 0;
    for (double gx : xs)
      for (double gy : ys) {
        if (count++ >= 1000) return;
        int32_t x, y;
        WorldToPixel(layer, gx, gy, x, y);
        Canvas->SetPixels(x + dx, y + dy, FGridColor);
      }
    return;
  }
  const bool dotted = FGridStyle == GridStyleType::gsHorizDotLines || FGridStyle == GridStyleType::gsVertDotLines ||
                      FGridStyle == GridStyleType::gsDotLines;
  const bool vert = FGridStyle == GridStyleType::gsVertLines || FGridStyle == GridStyleType::gsLines ||
                    FGridStyle == GridStyleType::gsVertDotLines || FGridStyle == GridStyleType::gsDotLines;
  const bool horiz = FGridStyle == GridStyleType::gsHorizLines || FGridStyle == GridStyleType::gsLines ||
                     FGridStyle == GridStyleType::gsHorizDotLines || FGridStyle == GridStyleType::gsDotLines;
  Canvas->Pen()->SetStyle(dotted ? TPenStyle::psDot : TPenStyle::psSolid);
  if (vert)
    for (double gx : values(false, 1000)) {
      int32_t xa, ya, xb, yb;
      WorldToPixel(layer, gx, py->RangeLow(), xa, ya);
      WorldToPixel(layer, gx, py->RangeHigh(), xb, yb);
      Canvas->MoveTo(xa + dx, ya + dy);
      Canvas->LineTo(xb + dx, yb + dy);
    }
  if (horiz)
    for (double gy : values(true, 1000)) {
      int32_t xa, ya, xb, yb;
      WorldToPixel(layer, px->RangeLow(), gy, xa, ya);
      WorldToPixel(layer, px->RangeHigh(), gy, xb, yb);
      Canvas->MoveTo(xa + dx, ya + dy);
      Canvas->LineTo(xb + dx, yb + dy);
    }
  Canvas->Pen()->SetStyle(TPenStyle::psSolid);
}

}  // namespace qyr
