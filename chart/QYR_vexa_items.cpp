// The chart's display-list operations, text labels, the clipboard copy and the cursors.
#include <algorithm>
#include <cmath>

#include "base/QYR_guards.h"
#include "chart/QYR_vexa.h"
#include "platform/Clipbrd.h"

namespace qyr {

// ================================================================ display list

int32_t TCustomVexa::KindCount(int32_t Kind) const {
  // Kinds outside 0..NumItemKinds-1 read as a count of 0 instead of indexing past the per-kind
  // array.
  return Kind >= 0 && Kind < NumItemKinds ? FList->KindCount[static_cast<size_t>(Kind)] : 0;
}

// Appends one item whose shared fields come from the chart's current settings (active layer,
// class, data colour, pen style, tag, line width); callers then set the kind's own fields on the
// returned reference. The reference lives only until the next append, since push_back may move the
// storage.
TChartItem& TCustomVexa::NewItem(uint8_t Kind, double X, double Y) {
  // Capacity is a logical count kept apart from the vector's own; with AllocSize 100 and a vector
  // holding 100, a full list goes to Capacity 200 and reserve(max(200, 200)); the next growth to
  // 300 reserves max(300, 400) = 400.
  if (FList->NumItems == FList->Capacity) {
    // The capacity grows by AllocSize; the storage itself grows geometrically.
    FList->Capacity += FAllocSize;
    if (static_cast<size_t>(FList->Capacity) > FList->Items.capacity())
      FList->Items.reserve(std::max(static_cast<size_t>(FList->Capacity), FList->Items.capacity() * 2));
  }
  // Copying one default item gives every field not set below (X2, Y2, Mark, Text, FillColor and
  // the rest) its default value.
  static const TChartItem blank;
  FList->Items.push_back(blank);  // one block copy, then the fields of this item
  TChartItem& it = FList->Items.back();
  it.X = X;
  it.Y = Y;
  it.Kind = Kind;
  it.Layer = FActiveLayer;
  it.ItemClass = FClassDefault;
  it.Color = FDataColor;
  it.PenStyle = FPenStyle;
  it.Tag = FItemTag;
  it.LineWidth = FLineWidth;
  ++FList->NumItems;
  // This per-kind count is what KindCount reports and what RemoveLastItem decrements.
  ++FList->KindCount[Kind];
  return it;
}

void TCustomVexa::AddMark(double X, double Y, uint8_t MarkType) {
  // The mark type goes into Mark; the renderer draws that mark and also uses the value as the key
  // in its duplicate-mark grid.
  NewItem(ikMark, X, Y).Mark = MarkType;
  SyncSharedData();
}

void TCustomVexa::AddLine(double X1, double Y1, double X2, double Y2) {
  TChartItem& it = NewItem(ikLine, X1, Y1);
  it.X2 = X2;
  it.Y2 = Y2;
  // The renderer takes its brush colour from FillColor, so line items carry the chart's current
  // fill.
  it.FillColor = FFillColor;
  SyncSharedData();
}

void TCustomVexa::AddLineTo(double X, double Y) {
  NewItem(ikLineTo, X, Y).FillColor = FFillColor;
  SyncSharedData();
}

void TCustomVexa::AddRect(double X1, double Y1, double X2, double Y2) {
  TChartItem& it = NewItem(ikRectangle, X1, Y1);
  it.X2 = X2;
  it.Y2 = Y2;
  it.FillColor = FFillColor;
  it.Hollow = FTransparentItems;
  SyncSharedData();
}

void TCustomVexa::AddText(double X, double Y, int32_t Size, const std::string& Text) {
  TChartItem& it = NewItem(ikText, X, Y);
  it.Param1 = Size;
  it.Text.Assign(Text, 15);
  // Alignment rides in Mark: the text renderer moves the text left by its whole width for 1
  // (ending at the anchor) and by half its width for 2 (centred on it).
  it.Mark = static_cast<uint8_t>(FTextAlignment);
  SyncSharedData();
}

void TCustomVexa::AddMoveTo(double X, double Y) {
  NewItem(ikMoveTo, X, Y);
  SyncSharedData();
}

// On an empty list this does nothing; the kind count drops only for a kind inside the counted
// range.
void TCustomVexa::RemoveLastItem() {
  if (FList->NumItems <= 0) return;
  const uint8_t k = FList->Items[static_cast<size_t>(FList->NumItems - 1)].Kind;
  if (k < NumItemKinds) --FList->KindCount[k];
  --FList->NumItems;
  // NumItems has already been decremented, so the line-run cache is cut at the removed item's
  // index.
  FList->CutLineRuns(FList->NumItems);
  FList->Items.pop_back();
  // When the last item goes, the storage is released and the counters and cache are reset, leaving
  // the same state ClearItems does.
  if (FList->NumItems == 0) {
    FList->Items = std::vector<TChartItem>();
    FList->Capacity = 0;
    FList->KindCount.fill(0);
    FList->LineRuns = TLineRunCache();
  }
  SyncSharedData();
}

void TCustomVexa::ClearItems() {
  // The background is painted over the chart bitmap first, so the visible chart empties along with
  // the list.
  RenderBackground(FChartBmp->Canvas(), 0, 0);
  FList->Items = std::vector<TChartItem>();
  FList->NumItems = 0;
  FList->Capacity = 0;
  FList->KindCount.fill(0);
  FList->LineRuns = TLineRunCache();
  SyncSharedData();
}

// An out-of-range index sets only Kind to ikNone; the rest of Item keeps what the caller had in
// it.
void TCustomVexa::GetItem(int32_t Index, TChartItem& Item) const {
  if (Index < 0 || Index >= FList->NumItems) {
    Item.Kind = ikNone;
    return;
  }
  Item = FList->Items[static_cast<size_t>(Index)];
}

void TCustomVexa::SetItem(int32_t Index, const TChartItem& Item) {
  if (Index < 0 || Index >= FList->NumItems) return;
  FList->Items[static_cast<size_t>(Index)] = Item;
  FList->CutLineRuns(Index);
}

// Distances are measured in pixels of the active layer for every item, whatever layer the item
// belongs to. Class 255 matches any class, ikAnyKind matches any kind, and ikAnyButMove excludes
// only ikMoveTo. Because the test is strict, the first of equal distances wins. Example: a query
// at pixel (0, 0) and an item at (3, 4) gives Dist 5. With no match the result is -1 and Dist is
// sqrt(1.7e308), about 1.3e154.
int32_t TCustomVexa::FindClosestItem(double X, double Y, uint8_t Kind, uint8_t Class, double& Dist) const {
  Dist = 1.7e308;
  int32_t best = -1;
  if (Kind == ikNone) return best;
  int32_t x0, y0;
  WorldToPixel(FActiveLayer, X, Y, x0, y0);
  double bestSq = 1.7e308;
  for (int32_t i = 0; i < FList->NumItems; ++i) {
    const TChartItem& it = FList->Items[static_cast<size_t>(i)];
    const bool kindOk = Kind == ikAnyKind || (Kind == ikAnyButMove ? it.Kind != ikMoveTo : it.Kind == Kind);
    if (!kindOk || (Class != 255 && it.ItemClass != Class)) continue;
    int32_t x, y;
    WorldToPixel(FActiveLayer, it.X, it.Y, x, y);
    // Converting to double before subtracting keeps the difference of two far-apart int32 pixels
    // from overflowing.
    const double ddx = static_cast<double>(x) - x0, ddy = static_cast<double>(y) - y0;
    const double sq = ddx * ddx + ddy * ddy;
    if (sq < bestSq) {
      bestSq = sq;
      best = i;
    }
  }
  Dist = std::sqrt(bestSq);
  return best;
}

// ================================================================ text labels

TTextLabel* TCustomVexa::TextLabel(int32_t Index) const {
  // Labels are numbered from 1; an index of 0 or above NumTextLabels throws.
  if (Index < 1 || Index > NumTextLabels)
    throw EQYRVexaError("Component \"" + Name() + "\": invalid index into TextLabel array");
  return FTextLabels[static_cast<size_t>(Index - 1)].get();
}

// The label taken is the first one whose mode is tlOff. The result is its 1-based index, or 0 when
// every label is in use. A template index outside 1..NumTextLabels is treated as no template.
int32_t TCustomVexa::AddTextLabel(double PosX, double PosY, TColor FontColor, const std::string& Text,
                                  int32_t Template) {
  int32_t idx = 0;
  for (int32_t i = 1; i <= NumTextLabels && idx == 0; ++i)
    if (FTextLabels[static_cast<size_t>(i - 1)]->Mode() == TTxtLblMode::tlOff) idx = i;
  if (idx == 0) return 0;
  TTextLabel* l = FTextLabels[static_cast<size_t>(idx - 1)].get();
  const TTextLabel* t = Template >= 1 && Template <= NumTextLabels ? FTextLabels[static_cast<size_t>(Template - 1)].get()
                                                                   : nullptr;
  // One repaint at the end, not one per setting.
  {
    const TChangeMute mute(*l);
    l->SetTxtLblPosX(PosX);
    l->SetTxtLblPosY(PosY);
    l->SetTxtLblLayer(FActiveLayer);
    l->SetTxtLblCaption(Text);
    l->Font()->SetColor(FontColor);
    if (t) {
      l->SetTxtLblScreenPos(t->AttachToData());
      l->SetTxtLblAlignment(t->Alignment());
      l->SetTxtLblShadowDx(t->ShadowDx());
      l->SetTxtLblShadowDy(t->ShadowDy());
      l->SetTxtLblColorShadow(t->ColorShadow());
      l->SetTxtLblColorBkg(t->ColorBkg());
      l->SetTxtLblColorBrd(t->ColorBorder());
      l->SetTxtLblTranspar(t->Transparent());
      // A template that is itself off gives tlsimple, because a label left in tlOff would be
      // handed out again by the next call.
      l->SetTxtLblMode(t->Mode() == TTxtLblMode::tlOff ? TTxtLblMode::tlsimple : t->Mode());
    } else {
      l->SetTxtLblScreenPos(TTxtLblAttachMode::tlamBoth);
      l->SetTxtLblAlignment(TAlignment::taCenter);
      l->SetTxtLblShadowDx(0);
      l->SetTxtLblShadowDy(0);
      l->SetTxtLblColorShadow(0x808080);
      l->SetTxtLblColorBkg(FChartColor);
      l->SetTxtLblColorBrd(FChartFrameColor);
      l->SetTxtLblTranspar(false);
      l->SetTxtLblMode(TTxtLblMode::tlsimple);
    }
  }
  // This runs after the mute has ended, so it is the one change that reaches the repaint.
  l->SetTxtLblVisible(true);
  return idx;
}

// ================================================================ clipboard

void TCustomVexa::CopyToClipboard(bool BlackWhite, bool WithCrossHairs) {
  // Everything changed here is put back on every way out, exceptions included, unless a
  // handler of the paint events freed the chart.  The colours of a black-and-white copy
  // are the copy's alone: the chart's font and the axis settings and their fonts take them
  // and give them back without telling anyone.
  struct Saved {
    TCustomVexa* V;
    bool Suppress;
    // V must stay declared before Alive, since Alive's initializer reads V.
    const TAlive Alive{V};
    bool Colours = false;
    TColor Wind{}, Chart{}, Frame{}, Font{}, Shadow{}, ShadowBak{};
    std::array<TColor, 2 * MaxLayers> ScaleColor{}, ScaleFont{};
    ~Saved() {
      if (Alive.Gone()) return;
      if (Colours) {
        V->FWindColor = Wind;
        V->FChartColor = Chart;
        V->FChartFrameColor = Frame;
        {
          const TChangeMute quiet(*V->Font());
          V->Font()->SetColor(Font);
        }
        V->FShadowColor = Shadow;
        V->FShadowBakColor = ShadowBak;
        for (int32_t n = 1; n <= MaxLayers; ++n) {
          for (int a = 0; a < 2; ++a) {
            TScaleProps* p = a ? static_cast<TScaleProps*>(V->FLayers[n].PropsY.get()) : V->FLayers[n].PropsX.get();
            {
              const TChangeMute mute(*p);
              const TChangeMute muteFont(*p->Font());
              p->SetColorScale(ScaleColor[2 * (n - 1) + a]);
              p->Font()->SetColor(ScaleFont[2 * (n - 1) + a]);
            }
            // An exception leaving a destructor, possibly during unwinding, would end the program,
            // so each scale's failure is swallowed here.
            try {
              V->ApplyScaleProps(a ? V->FLayers[n].ScaleY : V->FLayers[n].ScaleX, p);
            } catch (...) {  // a destructor putting the settings back: a scale that refuses them keeps its own
            }
          }
        }
      }
      V->FSuppressPaint = Suppress;
    }
  } saved{this, FSuppressPaint};
  // Painting stays suppressed while colours are swapped and the copy is drawn; Saved puts the
  // previous flag back.
  FSuppressPaint = true;
  TBitmap tmp;
  tmp.SetPixelFormat(TPixelFormat::pf32bit);
  // The bitmap is one pixel larger than the chart area in each direction; a negative width or
  // height, such as -5, becomes 0.
  tmp.SetSize(std::max(0, ChartWidth() + 1), std::max(0, ChartHeight() + 1));
  if (BlackWhite) {
    saved.Wind = FWindColor;
    saved.Chart = FChartColor;
    saved.Frame = FChartFrameColor;
    saved.Font = Font()->Color();
    saved.Shadow = FShadowColor;
    saved.ShadowBak = FShadowBakColor;
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      saved.ScaleColor[2 * (n - 1)] = FLayers[n].PropsX->ColorScale();
      saved.ScaleColor[2 * (n - 1) + 1] = FLayers[n].PropsY->ColorScale();
      saved.ScaleFont[2 * (n - 1)] = FLayers[n].PropsX->Font()->Color();
      saved.ScaleFont[2 * (n - 1) + 1] = FLayers[n].PropsY->Font()->Color();
    }
    // This is set only after every colour has been saved, so the destructor never restores values
    // it did not capture.
    saved.Colours = true;
    FWindColor = clWhite;
    FChartColor = clWhite;
    FChartFrameColor = clBlack;
    {
      const TChangeMute quiet(*Font());
      Font()->SetColor(clBlack);
    }
    FShadowColor = clSilver;
    FShadowBakColor = clWhite;
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      for (int a = 0; a < 2; ++a) {
        TScaleProps* p = a ? static_cast<TScaleProps*>(FLayers[n].PropsY.get()) : FLayers[n].PropsX.get();
        {
          const TChangeMute mute(*p);
          const TChangeMute muteFont(*p->Font());
          p->SetColorScale(clBlack);
          p->Font()->SetColor(clBlack);
        }
        // Unlike the restore, an exception here propagates, and Saved's destructor puts back
        // everything saved so far.
        ApplyScaleProps(a ? FLayers[n].ScaleY : FLayers[n].ScaleX, p);
      }
    }
  }
  FWholeBmp->SetPixelRatio(1.0);  // the copy has one pixel per unit, as the chart area
  DrawFrameAndScales(FWholeBmp->Canvas());
  // The frame, background and item drawing can fire paint handlers. After each one, a freed chart
  // means returning without touching any member.
  if (saved.Alive.Gone()) return;
  RenderBackground(tmp.Canvas(), 0, 0);
  if (saved.Alive.Gone()) return;
  RenderItems(&tmp, 0, 0, BlackWhite, false);
  if (saved.Alive.Gone()) return;
  if (WithCrossHairs) DrawCrossHairs(FMarginLeft, FMarginTop, &tmp);
  // The items bitmap is placed at the margins, over the frame and scales just drawn.
  FWholeBmp->Canvas()->Draw(FMarginLeft, FMarginTop, &tmp);
  Clipboard()->Assign(FWholeBmp.get());
}

// ================================================================ cursors

std::unique_ptr<TBitmap> MakeVexaCursorImage(int32_t Index, int32_t& HotX, int32_t& HotY) {
  // Builds a 32x32 cursor. Index 1 is a hand with its hot spot at (15, 15); 2, 3 and any other
  // index are magnifiers with the hot spot at (11, 11), holding a plus, arrows or a dot. The
  // fuchsia fill is made the transparent colour at the end.
  auto bmp = std::make_unique<TBitmap>(32, 32);
  bmp->SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp->Canvas();
  TCanvasBatch batch(c);
  c->Pen()->SetColor(clFuchsia);
  c->Brush()->SetColor(clFuchsia);
  c->Rectangle(0, 0, 32, 32);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clWhite);
  if (Index == 1) {
    // An open hand: palm and four fingers, the thumb on the left.
    HotX = 15;
    HotY = 15;
    c->RoundRect(8, 14, 25, 30, 8, 8);
    for (int32_t f = 0; f < 4; ++f) c->RoundRect(9 + 4 * f, 4 + (f == 0 || f == 3 ? 3 : 0), 14 + 4 * f, 18, 5, 5);
    c->RoundRect(3, 15, 11, 21, 5, 5);
    // A white line on row 17, the fingers' last row because their bottom edge of 18 is exclusive,
    // covers their lower outlines where they overlap the palm.
    c->Pen()->SetColor(clWhite);
    c->MoveTo(9, 17);
    c->LineTo(24, 17);
  } else {
    // A magnifier: a lens and a handle; a plus (zoom window), an arrow pair (drag zoom) or
    // a dot (zoom at a position) inside.
    HotX = 11;
    HotY = 11;
    c->Ellipse(2, 2, 21, 21);
    // The handle is drawn three pixels wide; the width goes back to 1 for the symbols inside the
    // lens.
    c->Pen()->SetWidth(3);
    c->MoveTo(18, 18);
    c->LineTo(29, 29);
    c->Pen()->SetWidth(1);
    if (Index == 2) {
      c->MoveTo(7, 11);
      c->LineTo(16, 11);
      c->MoveTo(11, 7);
      c->LineTo(11, 16);
    } else if (Index == 3) {
      c->MoveTo(7, 11);
      c->LineTo(16, 11);
      c->Polygon({TPoint(7, 11), TPoint(9, 9), TPoint(9, 13)});
      c->Polygon({TPoint(15, 11), TPoint(13, 9), TPoint(13, 13)});
    } else {
      c->Brush()->SetColor(clBlack);
      c->Ellipse(9, 9, 14, 14);
    }
  }
  // Fuchsia is the transparent colour, so only the drawn shapes show in the cursor.
  bmp->SetTransparentColor(clFuchsia);
  bmp->SetTransparent(true);
  return bmp;
}

}  // namespace qyr
