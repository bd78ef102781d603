// RenderItems, the text labels and the cross-hairs.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <limits>
#include <vector>

#include "chart/QYR_vexa.h"
#include "chart/internal/QYR_vexa_item_renderer.h"
#include "chart/internal/QYR_vexa_labels.h"
#include "internal/QYR_liveguards.h"
#include "platform/Printers.h"

namespace qyr {

namespace {

// Kinds that also read the second point X2/Y2. RenderItems drops such an item when either
// coordinate of that point is NaN.
bool UsesSecondPoint(uint8_t k) {
  return k == ikLine || k == ikRectangle || k == ikBevelRect || k == ikBar3D || k == ikEllipse || k == ikArrow ||
         k == ikTextOffset || k == ikPixelRect || k == ikErrorBar;
}

// Line-to items that draw alike: only their positions differ.
bool DrawnAlike(const TChartItem& A, const TChartItem& B) {
  // Kind and the positions X, Y are not compared. UpdateLineRuns calls this only with line-to
  // items, so the result decides whether two neighbouring line-to items share one run.
  return A.Layer == B.Layer && A.ItemClass == B.ItemClass && A.Color == B.Color && A.FillColor == B.FillColor &&
         A.PenStyle == B.PenStyle && A.LineWidth == B.LineWidth;
}

}  // namespace

// Extends the run cache from Covered up to NumItems rather than rebuilding it. Each line-to item
// either joins the last run or opens a new one, and its X and Y are appended to XY. Example:
// line-to items at 3 and 4 drawn alike, a mark at 5, a line-to at 6 give runs {First 3, Count 2,
// At 0} and {6, 1, 2}, with six doubles in XY.
void TChartItemList::UpdateLineRuns() {
  TLineRunCache& c = LineRuns;
  // If the list has shrunk below what the cache covers, the runs past its end are cut first, so no
  // run points beyond the items.
  if (c.Covered > NumItems) CutLineRuns(NumItems);
  for (int32_t i = c.Covered; i < NumItems; ++i) {
    const TChartItem& it = Items[static_cast<size_t>(i)];
    if (it.Kind != ikLineTo) continue;
    // A run continues only when this item directly follows its last one (First + Count == i) and
    // draws like its first item. Any item of another kind in between is never appended, so it
    // breaks the run.
    if (c.Runs.empty() || c.Runs.back().First + c.Runs.back().Count != i ||
        !DrawnAlike(Items[static_cast<size_t>(c.Runs.back().First)], it))
      c.Runs.push_back(TLineRun{i, 0, c.XY.size() / 2});
    // A new run starts with Count 0, so both paths count the item here.
    ++c.Runs.back().Count;
    c.XY.push_back(it.X);
    c.XY.push_back(it.Y);
  }
  c.Covered = NumItems;
}

// Drops the cached runs that start at or after Index and shortens the run that crosses it, so the
// next UpdateLineRuns resumes from Index. Example: run {First 3, Count 4, At 0} with Index 5 keeps
// Count 2, XY shrinks to four doubles and Covered becomes 5.
void TChartItemList::CutLineRuns(int32_t Index) {
  TLineRunCache& c = LineRuns;
  if (Index >= c.Covered) return;
  while (!c.Runs.empty() && c.Runs.back().First >= Index) c.Runs.pop_back();
  if (!c.Runs.empty()) {
    TLineRun& r = c.Runs.back();
    // The run may already end before Index; its count then stays unchanged.
    r.Count = std::min(r.Count, Index - r.First);
    // XY ends at the last kept run's At + Count pairs, which also drops the pairs of every removed
    // run.
    c.XY.resize(2 * (r.At + static_cast<size_t>(r.Count)));
  } else {
    c.XY.clear();
  }
  // A negative Index discards the whole cache and restarts coverage at 0.
  c.Covered = std::max(Index, 0);
}

// The layer is clamped into 1..MaxLayers, so an out-of-range layer reads the nearest layer's
// factor, offset and logarithmic flag for the chosen axis.
void TCustomVexa::PixelMap(int32_t Layer, bool IsY, long double& Factor, long double& Offset, bool& Log) const {
  const auto& L = FLayers[std::clamp(Layer, 1, MaxLayers)];
  Factor = IsY ? L.YFactor : L.XFactor;
  Offset = IsY ? L.YOffset : L.XOffset;
  Log = IsY ? L.PropsY->Logarithmic() : L.PropsX->Logarithmic();
}

void TCustomVexa::RenderItems(TBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, bool BlackWhite, bool SkipGrid) {
  if (!Bitmap) return;
  TCanvas* C = Bitmap->Canvas();
  // The render events may free the chart, and with it the bitmap it drew into.
  detail::TLiveBatch batch(C);
  // 1. the renderer with its occupancy grid of mark codes
  detail::TItemRenderer r(*this, Bitmap, OffsetX, OffsetY, BlackWhite);
  // 2. the event before rendering
  {
    // The canvas colours are saved around the before-render event and restored, so a handler's
    // colour changes do not reach the grid or the items. A false result from RaiseEvent stops
    // rendering at once.
    const TColor bc = C->Brush()->Color(), pc = C->Pen()->Color();
    if (!RaiseEvent(this, OnBeforeRenderData, this, C, FMarginTop - OffsetY, FMarginLeft - OffsetX)) return;
    C->Brush()->SetColor(bc);
    C->Pen()->SetColor(pc);
  }
  // 3. grid
  if (FGridStyle != GridStyleType::gsNone && !SkipGrid) DrawGrid(C, OffsetX, OffsetY);
  // 4. rendering state
  r.Start();
  // 5. the items; a run of line-to items drawn alike goes to the renderer in one piece
  FList->UpdateLineRuns();
  // Runs are stored in index order. nextRun therefore advances together with i, and one comparison
  // per item finds the run starting there.
  const TLineRunCache& runs = FList->LineRuns;
  size_t nextRun = 0;
  for (int32_t i = 0; i < FList->NumItems; ++i) {
    const TChartItem& it = FList->Items[static_cast<size_t>(i)];
    const TLineRun* run = nullptr;
    if (nextRun < runs.Runs.size() && runs.Runs[nextRun].First == i) run = &runs.Runs[nextRun++];
    if (!FClassVisible[it.ItemClass] || it.Layer < 1 || it.Layer > MaxLayers || !FLayers[it.Layer].Visible) {
      // A hidden run is skipped whole: its items share layer and class, so all of them are hidden.
      if (run) i += run->Count - 1;
      continue;
    }
    // A run of one item goes through the ordinary per-item path below, including its NaN check.
    // Longer runs are drawn in one call.
    if (run && run->Count > 1) {
      r.LineToRun(it, &runs.XY[2 * run->At], run->Count);
      i += run->Count - 1;
      continue;
    }
    const uint8_t kind = it.Kind;
    // Wildcard kinds and codes outside the kind range are not drawable and are passed over.
    if (kind == ikNone || kind == ikAnyKind || kind == ikAnyButMove || kind >= NumItemKinds) continue;
    const bool nanFirst = std::isnan(it.X) || std::isnan(it.Y);
    // A line-to without a position breaks the curve instead of being ignored, so the next line-to
    // does not join across the gap.
    if (kind == ikLineTo && nanFirst) {
      r.BreakCurve();
      continue;
    }
    // Any other item with a NaN first point, or a NaN second point where that point is used, is
    // dropped silently.
    if (nanFirst || (UsesSecondPoint(kind) && (std::isnan(it.X2) || std::isnan(it.Y2)))) continue;
    // BeginItem must come before the kind's drawing call: it flushes the pending polyline and sets
    // the item's pen and colours.
    r.BeginItem(it);
    switch (kind) {
      case ikMark: r.Mark(it); break;
      case ikLine: r.Line(it); break;
      case ikLineTo: r.LineTo(it); break;
      case ikRectangle: r.Rectangle(it); break;
      case ikBevelRect: r.BevelledRectangle(it); break;
      case ikBar3D: r.Bar3D(it); break;
      case ikText:
      case ikTextOffset: r.Text(it); break;
      case ikMoveTo: r.MoveTo(it); break;
      case ikEllipse: r.Ellipse(it); break;
      case ikMoveBy: r.MoveBy(it); break;
      case ikLineBy: r.LineBy(it); break;
      case ikArrow: r.Arrow(it); break;
      case ikPixelRect: r.PixelRectangle(it); break;
      case ikErrorBar: r.ErrorBar(it); break;
      default: break;
    }
  }
  // 6.
  r.Finish();
  // 7. text labels, label 1 on top
  DrawTextLabels(C, OffsetX, OffsetY);
  // 8.
  if (!RaiseEvent(this, OnDataRendered, this, C, FMarginTop - OffsetY, FMarginLeft - OffsetX)) return;
  // 9. frame of the chart area
  const int32_t cw = ChartWidth(), ch = ChartHeight();
  // The frame is drawn last with a solid one-pixel pen, so nothing drawn earlier covers it. The
  // polyline returns to its starting corner to close the rectangle.
  C->Pen()->SetColor(FChartFrameColor);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Pen()->SetWidth(1);
  C->Polyline({TPoint(OffsetX, OffsetY), TPoint(OffsetX + cw, OffsetY), TPoint(OffsetX + cw, OffsetY + ch),
               TPoint(OffsetX, OffsetY + ch), TPoint(OffsetX, OffsetY)});
}

void detail::LabelAnchor(const TCustomVexa& Chart, const TTextLabel* Lbl, int32_t Layer, int32_t& X, int32_t& Y) {
  int32_t mx = 0, my = 0;
  // Both candidate positions are computed: the label's world point mapped through Layer, and its
  // raw position rounded. AttachedCoords picks between them by AttachToData and leaves the result
  // in X and Y.
  Chart.WorldToPixel(Layer, Lbl->PosX(), Lbl->PosY(), mx, my);
  X = RoundPixel(Lbl->PosX());
  Y = RoundPixel(Lbl->PosY());
  AttachedCoords(Lbl->AttachToData(), X, Y, mx, my);
}

void TCustomVexa::DrawTextLabels(TCanvas* C, int32_t OffsetX, int32_t OffsetY) {
  // These convert the anchor from control pixels into bitmap pixels, taking the margins off and
  // adding the offset.
  const int32_t dx = OffsetX - FMarginLeft, dy = OffsetY - FMarginTop;
  // Labels are drawn from the last to the first, so label 1 ends on top.
  for (int32_t i = NumTextLabels; i >= 1; --i) {
    const TTextLabel* lbl = FTextLabels[static_cast<size_t>(i - 1)].get();
    if (lbl->Mode() == TTxtLblMode::tlOff || !lbl->Visible() || !LayerVisible(lbl->Layer())) continue;
    int32_t x = 0, y = 0;
    detail::LabelAnchor(*this, lbl, lbl->Layer(), x, y);
    // The sum is formed in 64 bits and limited to ±1e9, so the text sizes added later cannot
    // overflow int32.
    x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + dx, -1000000000, 1000000000));
    y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + dy, -1000000000, 1000000000));
    const detail::TLabelText text = detail::PrepareTextLabel(C, lbl);
    const int32_t n = static_cast<int32_t>(text.Lines.size());
    const int32_t w = text.Width, h = text.LineHeight;
    switch (lbl->VerticalAlignment()) {
      // Y is the bottom of the text block. vaTop moves it down by the block height so the block
      // hangs from the anchor. Example: three lines of 12 pixels under vaCenter give y += 18.
      case TVerticalAlignment::vaTop: y += h * n; break;
      case TVerticalAlignment::vaCenter: y += (h * n) / 2; break;
      case TVerticalAlignment::vaBottom: break;
    }
    if (lbl->Alignment() == TAlignment::taRightJustify)
      x -= w;
    else if (lbl->Alignment() == TAlignment::taCenter)
      x -= w / 2;
    detail::DrawTextLabelBody(C, lbl, text, x, y);
  }
}

void TCustomVexa::DrawCrossHairs(int32_t OffsetX, int32_t OffsetY, TBitmap* Bitmap) {
  if (Bitmap) DrawCrossHairsOn(Bitmap->Canvas(), OffsetX, OffsetY);
}

void TCustomVexa::DrawCrossHairsOn(TCanvas* C, int32_t OffsetX, int32_t OffsetY) {
  bool any = false;
  for (const auto& ch : FCrossHair) any = any || ch->Mode() != TCrossHMode::chOff;
  if (!any) return;
  TCanvasBatch batch(C);
  const TColor pc = C->Pen()->Color();
  const int32_t pw = C->Pen()->Width();
  const TPenStyle ps = C->Pen()->Style();
  const TBrushStyle bs = C->Brush()->Style();
  const int32_t W = Width(), H = Height(), a = OffsetX, b = OffsetY;
  // These are the inner right and bottom edges of the chart area, with margin and shadow removed.
  const int32_t right = W - FMarginRight - FShadowWidth, bottom = H - FMarginBottom - FShadowWidth;
  for (const auto& ch : FCrossHair) {
    const TCrossHMode m = ch->Mode();
    if (m == TCrossHMode::chOff) continue;
    int32_t px, py;
    WorldToPixel(ch->Layer(), ch->PosX(), ch->PosY(), px, py);
    // Half the line width keeps a thick line from spilling over the margin edges.
    const int32_t d = ch->LineWid() / 2;
    C->Pen()->SetColor(ch->Color());
    C->Pen()->SetWidth(ch->LineWid());
    C->Pen()->SetStyle(ch->LineType());
    C->Brush()->SetColor(FChartColor);
    // The comparisons are strict: a cross-hair within d of an edge, or outside the area, is not
    // drawn.
    const bool inY = FMarginTop + d < py && py < bottom - d;
    const bool inX = FMarginLeft + d < px && px < right - d;
    // Subtracting a and b turns control pixels into canvas pixels.
    auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
      C->MoveTo(x0 - a, y0 - b);
      C->LineTo(x1 - a, y1 - b);
    };
    if ((m == TCrossHMode::chHoriz || m == TCrossHMode::chBoth) && inY) line(FMarginLeft + d + 1, py, right - d, py);
    if ((m == TCrossHMode::chVert || m == TCrossHMode::chBoth) && inX) line(px, FMarginTop + d + 1, px, bottom - d);
    if (m == TCrossHMode::chCrossBox && inX && inY) {
      // Cross-box mode draws a 27-pixel cross, then a white square outline with a black one just
      // inside it.
      line(px - 13, py, px + 14, py);
      line(px, py - 13, px, py + 14);
      C->Brush()->SetStyle(TBrushStyle::bsClear);
      C->Pen()->SetStyle(TPenStyle::psSolid);
      C->Pen()->SetColor(clWhite);
      C->Rectangle(px - 3 - a, py - 3 - b, px + 4 - a, py + 4 - b);
      C->Pen()->SetColor(clBlack);
      C->Rectangle(px - 2 - a, py - 2 - b, px + 3 - a, py + 3 - b);
    }
    if (m == TCrossHMode::chBox && inX && inY) {
      C->Brush()->SetStyle(TBrushStyle::bsClear);
      C->Rectangle(px - 4 - a, py - 4 - b, px + 5 - a, py + 5 - b);
    }
  }
  C->Pen()->SetColor(pc);
  C->Pen()->SetWidth(pw);
  C->Pen()->SetStyle(ps);
  C->Brush()->SetStyle(bs);
}

void TCustomVexa::DrawBitmapWithCrossHairs(int32_t OffsetX, int32_t OffsetY, TCanvas* Canvas, TBitmap* Bitmap) {
  // The cross-hairs are drawn into the bitmap before the bitmap is copied to the canvas at the
  // offset.
  DrawCrossHairs(OffsetX, OffsetY, Bitmap);
  if (Canvas && Bitmap) Canvas->Draw(OffsetX, OffsetY, Bitmap);
}

namespace detail {

// The font, pen and brush set here remain in force for DrawTextLabelBody. The caption is split at
// each '\n', so a trailing newline adds an empty last line.
TLabelText PrepareTextLabel(TCanvas* C, const TTextLabel* Lbl) {
  C->Font()->Assign(Lbl->Font());
  C->Pen()->SetColor(Lbl->ColorBorder());
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Brush()->SetColor(Lbl->ColorBkg());
  C->Brush()->SetStyle(Lbl->Transparent() ? TBrushStyle::bsClear : TBrushStyle::bsSolid);
  const std::string& cap = Lbl->Caption();
  TLabelText t;
  for (size_t s = 0;;) {
    const size_t e = cap.find('\n', s);
    t.Lines.push_back(cap.substr(s, e == std::string::npos ? std::string::npos : e - s));
    if (e == std::string::npos) break;
    s = e + 1;
  }
  // Width is that of the widest line; if every line measures 0, the whole caption's width is used
  // instead. Line height is measured on the whole caption.
  for (const auto& l : t.Lines) t.Width = std::max(t.Width, C->TextWidth(l));
  if (t.Width == 0) t.Width = C->TextWidth(cap);
  t.LineHeight = C->TextHeight(cap);
  return t;
}

void DrawTextLabelBody(TCanvas* C, const TTextLabel* Lbl, const TLabelText& T, int32_t X, int32_t Y) {
  const int32_t n = static_cast<int32_t>(T.Lines.size()), w = T.Width, h = T.LineHeight;
  // The box extends 4 pixels left and right and 2 pixels above and below the text block, whose
  // bottom is Y.
  const TRect box(X - 4, Y - h * n - 2, X + w + 4, Y + 2);
  switch (Lbl->Mode()) {
    case TTxtLblMode::tlsimple:
    case TTxtLblMode::tlUnderline:
      // When the label is not transparent, the box is filled with a pen in the background colour,
      // so no border shows. The border colour is then restored for the underline.
      if (!Lbl->Transparent()) {
        C->Pen()->SetColor(Lbl->ColorBkg());
        C->Rectangle(box);
        C->Pen()->SetColor(Lbl->ColorBorder());
      }
      if (Lbl->Mode() == TTxtLblMode::tlUnderline) {
        C->MoveTo(X, Y);
        C->LineTo(X + w, Y);
      }
      break;
    case TTxtLblMode::tlBox: C->Rectangle(box); break;
    case TTxtLblMode::tlShadow:
      C->Pen()->SetColor(Lbl->ColorShadow());
      C->Brush()->SetColor(Lbl->ColorShadow());
      // The shadow rectangle is drawn first, shifted by ShadowDx and ShadowDy, and the box is
      // drawn over it.
      C->Rectangle(box.Left + Lbl->ShadowDx(), box.Top + Lbl->ShadowDy(), box.Right + Lbl->ShadowDx(),
                   box.Bottom + Lbl->ShadowDy());
      C->Pen()->SetColor(Lbl->ColorBorder());
      C->Brush()->SetColor(Lbl->ColorBkg());
      C->Rectangle(box);
      break;
    default: break;
  }
  if (n == 1) {
    // With a single line, its width equals w, so no alignment shift is needed.
    C->TextOut(X, Y - h, T.Lines[0]);
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    const std::string& txt = T.Lines[static_cast<size_t>(k)];
    const int32_t lw = C->TextWidth(txt);
    int32_t lx = X;
    if (Lbl->Alignment() == TAlignment::taRightJustify)
      lx += w - lw;
    else if (Lbl->Alignment() == TAlignment::taCenter)
      lx += (w - lw) / 2;
    // The top of line k is Y - h·(n - k). Example: with n = 3, h = 12 and Y = 100, the lines start
    // at 64, 76 and 88.
    C->TextOut(lx, Y - h * (n - k), txt);
  }
}

}  // namespace detail
}  // namespace qyr
