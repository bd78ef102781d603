// The chart core: creation, copying, geometry, settings of the axes, mapping and ranges.
#include "chart/QYR_vexa.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <typeinfo>

#include "base/QYR_guards.h"
#include "chart/internal/QYR_vexa_spans.h"
#include "internal/QYR_liveguards.h"
#include "platform/Forms.h"

namespace qyr {

namespace {

// One colour per layer, indexed by the layer number less one; the constructor gives it to both
// axes of that layer.
constexpr TColor kLayerColors[MaxLayers] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                            0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                            0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A pixel from an unrounded mapping: NaN gives 0, the result is limited to the 32-bit range
// and rounded with halves to the even neighbour.
int32_t PixelOf(long double p) {
  // A NaN would make the conversion below undefined, so it maps to pixel 0.
  if (std::isnan(p)) return 0;
  // The clamp keeps the conversion to int32_t defined: an infinity becomes ±2147483647. nearbyint
  // follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives 4.
  p = std::clamp<long double>(p, -2147483647.0L, 2147483647.0L);
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(p)));
}

}  // namespace

// ================================================================ creation

TCustomVexa::TCustomVexa(TComponent* AOwner) : TCustomControl(AOwner) {
  // The chart is built with painting suppressed and AutoRedraw off, so the many setters called
  // below do not paint a half-made chart. AutoRedraw comes on at the end; painting is released
  // only by a CreateWnd that clears FSuppressPaint, as TVexa's does.
  FSuppressPaint = true;
  FAutoRedraw = false;
  // Every class and every layer starts visible; only layer 1 reacts to the mouse.
  FClassVisible.fill(true);
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    FLayers[n].Visible = true;
    FLayers[n].MouseAffected = n == 1;
  }
  // Four cross hairs: cross hair i + 1 sits on layer i + 1 and starts switched off.
  for (int32_t i = 0; i < 4; ++i) {
    auto ch = std::make_unique<TCrossHair>(MaxLayers);
    ch->SetCrossHPosX(0);
    ch->SetCrossHPosY(0);
    ch->SetCrossHLayer(i + 1);
    ch->SetCrossHColor(clBlack);
    ch->SetCrossHMode(TCrossHMode::chOff);
    ch->SetCrossHLineType(TPenStyle::psSolid);
    ch->SetCrossHLineWid(1);
    FCrossHair[i] = std::move(ch);
  }
  // Every text label starts hidden, switched off and on layer 1, using the chart's font.
  for (auto& lbl : FTextLabels) {
    lbl = std::make_unique<TTextLabel>();
    lbl->SetTxtLblPosX(0);
    lbl->SetTxtLblPosY(0);
    lbl->SetTxtLblLayer(1);
    lbl->SetTxtLblScreenPos(TTxtLblAttachMode::tlamBoth);
    lbl->SetTxtLblAlignment(TAlignment::taCenter);
    lbl->SetTxtLblVertAlignment(TVerticalAlignment::vaBottom);
    lbl->SetTxtLblColorBkg(0xFFFFFF);
    lbl->SetTxtLblColorBrd(0x000000);
    lbl->SetTxtLblShadowDx(3);
    lbl->SetTxtLblShadowDy(3);
    lbl->SetTxtLblColorShadow(0x808080);
    lbl->SetTxtLblTranspar(false);
    lbl->SetTxtLblCaption("");
    lbl->SetTxtLblFont(Font());
    lbl->SetTxtLblVisible(false);
    lbl->SetTxtLblMode(TTxtLblMode::tlOff);
  }
  FBackGroundImg = std::make_unique<TBakGndImg>();
  FJointLayers = std::make_unique<TJointLayers>(this);
  // Registers cursor images 1..4 with the screen under the same indices; MakeVexaCursorImage fills
  // in each hot spot.
  for (int32_t i = 1; i <= 4; ++i) {
    int32_t hx = 0, hy = 0;
    auto img = MakeVexaCursorImage(i, hx, hy);
    Screen()->SetCursors(i, *img, hx, hy);
  }
  FChartBmp = std::make_unique<TBitmap>();
  FChartBmp->SetPixelFormat(TPixelFormat::pf32bit);
  FWholeBmp = std::make_unique<TBitmap>();
  FWholeBmp->SetPixelFormat(TPixelFormat::pf32bit);
  // A small working bitmap; the chart and whole-control bitmaps are sized later, by
  // ResizeChartBitmap and elsewhere.
  FWorkBmp = std::make_unique<TBitmap>(10, 10);
  // Square pixels: both aspect terms equal.
  FAspectX = FAspectY = 36;
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    TLayerData& L = FLayers[n];
    L.ScaleX = new TScale(this);
    L.ScaleX->SetName("VX_FScale_X_" + std::to_string(n));
    L.ScaleX->SetSuppressPaint(true);
    L.ScaleX->SetEmbedded(true);
    // Each scale draws into the whole-control bitmap at its origin instead of onto a window of its
    // own.
    L.ScaleX->SetTargetCanvas(FWholeBmp->Canvas(), 0, 0);
    L.PropsX = std::make_unique<TScalePropsHoriz>();
    L.PropsX->SetColorScale(kLayerColors[n - 1]);
    L.PropsX->SetScaleType(n % 2 ? TScaleType::sctXT : TScaleType::sctXB);
    L.PropsX->SetScalePos(((n - 1) / 2) * 30);
    L.ScaleY = new TScale(this);
    L.ScaleY->SetName("VX_FScale_Y_" + std::to_string(n));
    L.ScaleY->SetSuppressPaint(true);
    L.ScaleY->SetEmbedded(true);
    L.ScaleY->SetTargetCanvas(FWholeBmp->Canvas(), 0, 0);
    L.PropsY = std::make_unique<TScalePropsVert>();
    L.PropsY->SetColorScale(kLayerColors[n - 1]);
    L.PropsY->SetScaleType(n % 2 ? TScaleType::sctYR : TScaleType::sctYL);
    L.PropsY->SetScalePos(((n - 1) / 2) * 50);
  }
  // Must come after every sub-object and scale exists, because it dereferences them all to attach
  // the chart's watchers and relays.
  BindSubObjects();
  // ScalePropsChanged returns at once until FConstructing is cleared at the end, so the notices
  // raised by sizing and layout here apply nothing early. SetBounds also raises the 280 x 200
  // request to the smallest size the margins allow.
  SetBounds(Left(), Top(), 280, 200);
  // Applies the preset margins, chart caption and axis placement; layers above 4 get hidden axes.
  SetStandardLayout(TvxLayout::vxl_X1Bottom_Y1Left);
  // Every scale is transparent, unframed and covers the whole control; its margins then decide
  // where its axis lies.
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    for (TScale* s : {FLayers[n].ScaleX, FLayers[n].ScaleY}) {
      s->SetTransparent(true);
      s->SetColorBackGnd(FWindColor);
      s->SetFrameStyle(TFrameStyle::fsNone);
      s->SetBounds(0, 0, Width(), Height());
    }
    ApplyScaleProps(FLayers[n].ScaleX, FLayers[n].PropsX.get());
    ApplyScaleProps(FLayers[n].ScaleY, FLayers[n].PropsY.get());
    SetScaleMargins(FLayers[n].ScaleX, FLayers[n].ScaleY);
  }
  // The pixel mapping is computed once the size, margins and ranges are final.
  CalcScaleFactors();
  FMouseAction = TMouseActMode::maNone;
  // From here, a setter repaints according to RedrawRule.
  FConstructing = false;
  FAutoRedraw = true;
}

TCustomVexa::~TCustomVexa() {
  // A hand or magnifier this chart put on the screen does not outlive it.
  RestoreScreenCursor();
  // Called before the scales are deleted below.
  EndDataSharing();
  // The scales draw into the whole-control bitmap: they go first.
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    // Pointers are cleared so that ApplyScaleProps and BindSubObjects, which skip null scales,
    // never reach a freed one.
    delete FLayers[n].ScaleX;
    delete FLayers[n].ScaleY;
    FLayers[n].ScaleX = FLayers[n].ScaleY = nullptr;
  }
}

// The chart owns these objects and watches them apart from their OnChange, which the
// program may assign.
void TCustomVexa::BindSubObjects() {
  // Every watcher is registered under this chart as key; the copied sub-objects of Assign are
  // bound again the same way.
  const auto redraw = [this](TObject* s) { RedrawOnChange(s); };
  for (auto& ch : FCrossHair) ch->ChangeWatchers.Watch(this, redraw);
  for (auto& lbl : FTextLabels) lbl->ChangeWatchers.Watch(this, redraw);
  FBackGroundImg->ChangeWatchers.Watch(this, redraw);
  FJointLayers->ChangeWatchers.Watch(this, redraw);
  const auto propsChanged = [this](TObject* s) { ScalePropsChanged(s); };
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    TLayerData& L = FLayers[n];
    for (TScaleProps* p : {static_cast<TScaleProps*>(L.PropsX.get()), static_cast<TScaleProps*>(L.PropsY.get())}) {
      p->ChangeWatchers.Watch(this, propsChanged);
      p->DateFormat()->ChangeWatchers.Watch(this, propsChanged);
    }
    for (TScale* s : {L.ScaleX, L.ScaleY}) {
      // Skips a layer whose scale does not exist.
      if (!s) continue;
      // The scales' tick events reach the program through the chart's own events, with the chart
      // as sender.
      s->OnScaleTickDrawn = [this](TObject* snd, TCanvas* c, TScaleType t, double v, int32_t x, int32_t y) {
        RelayScaleTickDrawn(snd, c, t, v, x, y);
      };
      s->OnBeforeTickLabel = [this](TObject* snd, TScaleType t, double v, std::string& text) {
        RelayBeforeTickLabel(snd, t, v, text);
      };
      // Retargets every scale at the whole-control bitmap of this chart, which matters after
      // Assign.
      s->SetTargetCanvas(FWholeBmp->Canvas(), 0, 0);
    }
  }
}

// A handler that frees the chart frees the scale that relays its event: the scale stops.
void TCustomVexa::RelayScaleTickDrawn(TObject*, TCanvas* Canvas, TScaleType ScaleType, double CurrentTickPos,
                                      int32_t ChartX, int32_t ChartY) {
  (void)RaiseEvent(this, OnScaleTickDrawn, this, Canvas, ScaleType, CurrentTickPos, ChartX, ChartY);
}

// TickLabel is passed on by reference, so a change the program's handler makes reaches the scale's
// label.
void TCustomVexa::RelayBeforeTickLabel(TObject*, TScaleType ScaleType, double CurrentTickPos, std::string& TickLabel) {
  (void)RaiseEvent(this, OnBeforeTickLabel, this, ScaleType, CurrentTickPos, TickLabel);
}

// Leaves painting suppressed; a derived control decides when to release it.
void TCustomVexa::CreateWnd() { TCustomControl::CreateWnd(); }

// FSuppressPaint is set directly instead of through SetSuppressPaint, so releasing it does not
// call Paint.
void TVexa::CreateWnd() {
  TCustomVexa::CreateWnd();
  FSuppressPaint = false;  // released without painting
}

// After streaming, every scale takes its settings, each settings object leaves its loading state,
// then the mapping is computed and the chart painted once.
void TCustomVexa::Loaded() {
  TCustomControl::Loaded();
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    ApplyScaleProps(FLayers[n].ScaleX, FLayers[n].PropsX.get());
    ApplyScaleProps(FLayers[n].ScaleY, FLayers[n].PropsY.get());
    FLayers[n].PropsX->SetLoadingFlag(false);
    FLayers[n].PropsY->SetLoadingFlag(false);
  }
  CalcScaleFactors();
  Paint();
}

void TCustomVexa::Assign(const TPersistent* Source) {
  // A source that is not a chart goes to the base class.
  auto* s = dynamic_cast<const TCustomVexa*>(Source);
  if (!s) {
    TCustomControl::Assign(Source);
    return;
  }
  // Assigning a chart to itself changes nothing.
  if (s == this) return;
  // Each copied setting tells the chart's watchers (which repaint) and the program's OnChange
  // of the sub-object: their handlers may free the chart.
  const TAlive alive(this);
  // The items are copied into a list of this chart's own (shared with its users, if it has
  // any); a chart that used another chart's data leaves it first.
  if (FUseDataOf) {
    // Leaves the other chart's data: it is told to drop this user, its free notice is removed and
    // this chart gets an empty list of its own.
    FUseDataOf->RemoveDataUser(this);
    RemoveFreeNotification(FUseDataOf);
    FUseDataOf = nullptr;
    FList = std::make_shared<TChartItemList>();
  }
  // When both charts already share one list, there is nothing to copy.
  if (FList != s->FList) *FList = *s->FList;
  FAllocSize = s->FAllocSize;
  FClassVisible = s->FClassVisible;
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    TLayerData& L = FLayers[n];
    const TLayerData& S = s->FLayers[n];
    // Only the settings objects are followed by a liveness check, since their Assign notifies this
    // chart's watchers and the program's OnChange.
    L.ScaleX->Assign(S.ScaleX);
    L.ScaleY->Assign(S.ScaleY);
    L.PropsX->Assign(S.PropsX.get());
    if (alive.Gone()) return;
    L.PropsY->Assign(S.PropsY.get());
    if (alive.Gone()) return;
    L.Visible = S.Visible;
    L.MouseAffected = S.MouseAffected;
    L.XFactor = S.XFactor;
    L.XOffset = S.XOffset;
    L.YFactor = S.YFactor;
    L.YOffset = S.YOffset;
  }
  if (alive.Gone()) return;
  FBackGroundImg->Assign(s->FBackGroundImg.get());
  if (alive.Gone()) return;
  for (int i = 0; i < 4; ++i) {
    FCrossHair[i]->Assign(s->FCrossHair[i].get());
    if (alive.Gone()) return;
  }
  for (int i = 0; i < NumTextLabels; ++i) {
    FTextLabels[i]->Assign(s->FTextLabels[i].get());
    if (alive.Gone()) return;
  }
  FJointLayers->Assign(s->FJointLayers.get());
  if (alive.Gone()) return;
  // Plain fields are copied without notices; the single repaint comes at the end.
  FGridStyle = s->FGridStyle;
  FGridColor = s->FGridColor;
  FGridDx = s->FGridDx;
  FGridDy = s->FGridDy;
  FMarginLeft = s->FMarginLeft;
  FMarginRight = s->FMarginRight;
  FMarginTop = s->FMarginTop;
  FMarginBottom = s->FMarginBottom;
  FShadowWidth = s->FShadowWidth;
  FShadowStyle = s->FShadowStyle;
  FShadowColor = s->FShadowColor;
  FShadowBakColor = s->FShadowBakColor;
  FMouseAction = s->FMouseAction;
  FChartFrameColor = s->FChartFrameColor;
  FChartColor = s->FChartColor;
  FWindColor = s->FWindColor;
  FDataColor = s->FDataColor;
  FFillColor = s->FFillColor;
  FPenStyle = s->FPenStyle;
  FLineWidth = s->FLineWidth;
  FTransparentItems = s->FTransparentItems;
  FCaption = s->FCaption;
  FCaptionPosX = s->FCaptionPosX;
  FCaptionPosY = s->FCaptionPosY;
  FCaptionAlignment = s->FCaptionAlignment;
  FCaptionAnchorHoriz = s->FCaptionAnchorHoriz;
  FCaptionAnchorVert = s->FCaptionAnchorVert;
  FClassDefault = s->FClassDefault;
  FActiveLayer = s->FActiveLayer;
  FItemTag = s->FItemTag;
  FMouseCursorFixed = s->FMouseCursorFixed;
  FAvoidDuplicateMarks = s->FAvoidDuplicateMarks;
  FMinDupMarkDist = s->FMinDupMarkDist;
  FAutoRedraw = s->FAutoRedraw;
  FTextFontStyle = s->FTextFontStyle;
  FTextBkStyle = s->FTextBkStyle;
  FTextBkColor = s->FTextBkColor;
  FTextAlignment = s->FTextAlignment;
  FIsometric = s->FIsometric;
  FAspectX = s->FAspectX;
  FAspectY = s->FAspectY;
  FSuppressPaint = s->FSuppressPaint;
  // The copied handlers call the same targets as the source's handlers.
  OnMouseMoveInChart = s->OnMouseMoveInChart;
  OnMouseEnter = s->OnMouseEnter;
  OnMouseLeave = s->OnMouseLeave;
  OnRubberBand = s->OnRubberBand;
  OnSelectRect = s->OnSelectRect;
  OnZoomPan = s->OnZoomPan;
  OnScaleTickDrawn = s->OnScaleTickDrawn;
  OnBeforeTickLabel = s->OnBeforeTickLabel;
  OnBeforeRenderData = s->OnBeforeRenderData;
  OnDataRendered = s->OnDataRendered;
  OnScalesRendered = s->OnScalesRendered;
  OnCrossHairMove = s->OnCrossHairMove;
  OnTextLabelMove = s->OnTextLabelMove;
  // The copied sub-objects notify this chart, never the source.
  BindSubObjects();
  // The margins and shadow width have changed, so the chart bitmap takes its new size.
  ResizeChartBitmap();
  // Pushes every copied settings object into its scale and reapplies every layer's range through
  // the joints, then paints.
  ScalePropsChanged(this);
  if (alive.Gone()) return;
  CalcScaleFactors();
  // A copy of a chart that uses another chart's data joins that chart (its refusals
  // apply); the source's own users are not copied.
  if (s->FUseDataOf && s->FUseDataOf != this) SetUseDataOf(s->FUseDataOf);
  if (alive.Gone()) return;
  // Called once the data list is settled, before the final paint.
  SyncSharedData();
  Paint();
}

void TCustomVexa::AssignTo(TPersistent* Dest) const {
  // Only a destination of exactly the same dynamic type is filled through its Assign; any other
  // goes to the base class.
  if (auto* d = dynamic_cast<TCustomVexa*>(Dest); d && typeid(*d) == typeid(*this)) {
    d->Assign(this);
    return;
  }
  TCustomControl::AssignTo(Dest);
}

// ================================================================ change handling

void TCustomVexa::RedrawRule() {
  // Repaints when AutoRedraw is on or the chart is being designed; otherwise a change waits for
  // the next paint.
  if (FAutoRedraw || IsDesigning()) Paint();
}

void TCustomVexa::RedrawOnChange(TObject*) { RedrawRule(); }

void TCustomVexa::ScalePropsChanged(TObject*) {
  // While the chart is under construction, the constructor applies the settings itself.
  if (FConstructing) return;
  const TAlive alive(this);
  {
    const detail::TOwnedRollback keep(this, FSuppressPaint, true);
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      ApplyScaleProps(FLayers[n].ScaleX, FLayers[n].PropsX.get());
      ApplyScaleProps(FLayers[n].ScaleY, FLayers[n].PropsY.get());
    }
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      const TScaleProps* x = FLayers[n].PropsX.get();
      const TScaleProps* y = FLayers[n].PropsY.get();
      // Every layer's current range goes again through the joints, so that layers controlled by
      // another layer follow it.
      SetRangeJoined(n, false, false, x->RangeLow(), y->RangeLow(), x->RangeHigh(), y->RangeHigh());
      if (alive.Gone()) return;
    }
  }
  Paint();
}

void TCustomVexa::SetSuppressPaint(bool Value) {
  // Only a real change acts; releasing painting repaints at once.
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) Paint();
}

// ================================================================ axis settings

void TCustomVexa::ApplyScaleProps(TScale* Scale, TScaleProps* Settings) {
  // A missing scale or settings object is skipped.
  if (!Scale || !Settings) return;
  // The axis margin is measured from the far side of the plot area and moved by ScalePos. For
  // sctXB with H = 200, FMarginTop = 20 and ScalePos 30, the bottom margin is 30 + 200 - 20 - 1 =
  // 209.
  const int32_t W = Width(), H = Height(), p = Settings->ScalePos();
  Scale->SetScaleType(Settings->ScaleType());
  switch (Settings->ScaleType()) {
    case TScaleType::sctXB: Scale->SetMarginBottom(p + H - FMarginTop - 1); break;
    case TScaleType::sctXT: Scale->SetMarginTop(p + H - FMarginBottom - FShadowWidth); break;
    case TScaleType::sctYL: Scale->SetMarginLeft(p + W - FMarginRight - FShadowWidth); break;
    case TScaleType::sctYR: Scale->SetMarginRight(p + W - FMarginLeft - 1); break;
  }
  Scale->SetRangeLow(Settings->RangeLow());
  Scale->SetRangeHigh(Settings->RangeHigh());
  Scale->SetVisible(Settings->Visible());
  Scale->SetCaption(Settings->Caption());
  Scale->SetCaptionPosX(Settings->CaptionPosX());
  Scale->SetCaptionPosY(Settings->CaptionPosY());
  Scale->SetCaptionAlignment(Settings->CaptionAlignment());
  Scale->SetCaptionAnchor(Settings->CaptionAnchor());
  Scale->SetColorScale(Settings->ColorScale());
  Scale->SetDecPlaces(Settings->DecPlaces());
  Scale->SetLogarithmic(Settings->Logarithmic());
  Scale->SetLabelType(Settings->LabelType());
  Scale->SetShortTicks(Settings->ShortTicks());
  Scale->SetMinTicks(Settings->MinTicks());
  Scale->SetScaleInscript(Settings->ScaleInscript());
  Scale->SetUserTickText(Settings->UserTickText());
  Scale->SetFont(Settings->Font());
  Scale->Font()->SetColor(Settings->Font()->Color());
  Scale->SetDateFormat(Settings->DateFormat());
}

// A horizontal scale runs between the left margin and the right margin plus the shadow, less one
// pixel; a vertical scale does the same between top and bottom.
void TCustomVexa::SetScaleMargins(TScale* X, TScale* Y) {
  if (X) {
    X->SetMarginLeft(FMarginLeft);
    X->SetMarginRight(FMarginRight + FShadowWidth - 1);
  }
  if (Y) {
    Y->SetMarginTop(FMarginTop);
    Y->SetMarginBottom(FMarginBottom + FShadowWidth - 1);
  }
}

TScalePropsHoriz* TCustomVexa::GetScalePropsX(int32_t Layer) const {
  // An out-of-range layer falls back to layer 1, whereas ScaleX and ScaleY return null for it.
  if (Layer < 1 || Layer > MaxLayers) Layer = 1;
  return FLayers[Layer].PropsX.get();
}

TScalePropsVert* TCustomVexa::GetScalePropsY(int32_t Layer) const {
  if (Layer < 1 || Layer > MaxLayers) Layer = 1;
  return FLayers[Layer].PropsY.get();
}

TScale* TCustomVexa::ScaleX(int32_t Layer) const {
  return Layer >= 1 && Layer <= MaxLayers ? FLayers[Layer].ScaleX : nullptr;
}
TScale* TCustomVexa::ScaleY(int32_t Layer) const {
  return Layer >= 1 && Layer <= MaxLayers ? FLayers[Layer].ScaleY : nullptr;
}

// A null value or a layer outside 1..MaxLayers is ignored.
void TCustomVexa::SetScaleProps(int32_t Layer, bool IsX, const TScaleProps* Value) {
  if (!Value || Layer < 1 || Layer > MaxLayers) return;
  TScaleProps* own = IsX ? static_cast<TScaleProps*>(FLayers[Layer].PropsX.get()) : FLayers[Layer].PropsY.get();
  const TAlive alive(this);
  // The value is copied into the chart's own settings, whose notices reach the watchers and may
  // free the chart.
  own->Assign(Value);
  if (alive.Gone()) return;  // the notice's handler freed the chart
  BindSubObjects();
  if (IsDesigning()) Paint();
}

// ================================================================ geometry

void TCustomVexa::ResizeChartBitmap(bool Printer) {
  // On screen the bitmap is one pixel larger in each direction than the chart area; for a printer
  // it is exact. A negative size becomes 0.
  const int32_t d = Printer ? 0 : 1;
  FChartBmp->SetSize(std::max(0, ChartWidth() + d), std::max(0, ChartHeight() + d));
}

double TCustomVexa::IsometricHalfSpan(double XLow, double XHigh) const {
  const double half = detail::HalfSpan(XLow, XHigh), h = ChartHeight() + 1.0, w = ChartWidth() + 1.0;
  // Takes the Y half span that makes a unit the same number of pixels on both axes, weighted by
  // the aspect terms. With an X half span of 5, a chart area of 199 x 99 and equal aspect terms,
  // the Y half span is 5 * 100 / 200 = 2.5.
  const double y = half * h / w * static_cast<double>(FAspectY) / FAspectX;
  // Near the largest double the products overflow where the quotient does not.
  return std::isfinite(y) ? y : half * (h / w * (static_cast<double>(FAspectY) / FAspectX));
}

// The Y range takes both bounds (through the setters and their rules) before its settings
// tell anyone, once: their watchers (the chart, which repaints) and the program's OnChange.
bool TCustomVexa::ApplyIsometric(int32_t Layer, THandlerErrors& Errors) {
  // The Y range is centred on its current midpoint. A non-finite result leaves it as it is and
  // counts as success.
  const TAlive alive(this);
  const TScaleProps* x = FLayers[Layer].PropsX.get();
  TScaleProps* y = FLayers[Layer].PropsY.get();
  const double half = IsometricHalfSpan(x->RangeLow(), x->RangeHigh());
  const double c = detail::MidPoint(y->RangeLow(), y->RangeHigh());
  if (!std::isfinite(half) || !std::isfinite(c - half) || !std::isfinite(c + half)) return true;
  const double low = y->RangeLow(), high = y->RangeHigh();
  {
    const TChangeMute quiet(*y);
    y->SetRangeHigh(c + half);
    y->SetRangeLow(c - half);
  }
  // An unchanged range sends no notice.
  if (y->RangeLow() == low && y->RangeHigh() == high) return true;
  // Errors keeps the exception of a throwing handler so that the caller can finish first. The
  // result is false only when the chart was freed.
  Errors.Call([y] { (void)y->Changed(); });
  return !alive.Gone();
}

void TCustomVexa::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // OnCanResize, OnResize and the notices of the settings may free the chart or throw (the
  // chart takes its size all the same, and the first exception goes on).
  const TAlive alive(this);
  THandlerErrors errors;
  {
    const detail::TOwnedRollback keep(this, FSuppressPaint, true);
    // Keeps at least 80 x 20 pixels of plot area. With margins 50, 20, 20 and 40 and no shadow,
    // the smallest size is 150 x 80.
    AHeight = std::max(AHeight, FMarginTop + FMarginBottom + FShadowWidth + 20);
    AWidth = std::max(AWidth, FMarginLeft + FMarginRight + FShadowWidth + 80);
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (alive.Gone()) return;
    // The bitmap is resized only once it exists.
    if (FChartBmp) ResizeChartBitmap();
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      TLayerData& L = FLayers[n];
      // Layers whose scale or settings are not built yet are skipped.
      if (!L.ScaleX || !L.PropsX) continue;
      // Runs after the base class took the new size, because the isometric span depends on the
      // chart area's width and height.
      if (FIsometric && !ApplyIsometric(n, errors)) {
        errors.Rethrow();
        return;
      }
      L.ScaleX->SetBounds(L.ScaleX->Left(), L.ScaleX->Top(), Width(), Height());
      if (alive.Gone()) return;
      L.ScaleY->SetBounds(L.ScaleY->Left(), L.ScaleY->Top(), Width(), Height());
      if (alive.Gone()) return;
      ApplyScaleProps(L.ScaleX, L.PropsX.get());
      ApplyScaleProps(L.ScaleY, L.PropsY.get());
      SetScaleMargins(L.ScaleX, L.ScaleY);
    }
    // The mapping is computed only once layer 1's settings exist.
    if (FLayers[1].PropsX) CalcScaleFactors();
  }
  // The platform repaints after a change of size.
  if (HandleAllocated()) Invalidate();
  errors.Rethrow();
}

// SetBounds keeps the margins and the shadow around a plot area of at least 80 x 20: Qt's
// layouts see that as the chart's smallest size.
TSize TCustomVexa::MinTextSize() const {
  // Must stay in step with the minimum that SetBounds enforces.
  return TSize{FMarginLeft + FMarginRight + FShadowWidth + 80, FMarginTop + FMarginBottom + FShadowWidth + 20};
}

// An isometric chart adapts each layer's Y range, which tells the chart (a repaint) and the
// program: their handlers may free the chart, or throw (the margin is set all the same,
// and the first exception goes on).
#define QYR_MARGIN_SETTER(Name, Field, Along)                      \
  void TCustomVexa::Name(int32_t Value) {                          \
    THandlerErrors errors;                                         \
    Field = Value;                                                 \
    UpdateSizePolicy(); /* a new smallest size for Qt's layouts */ \
    ResizeChartBitmap();                                           \
    for (int32_t n = 1; n <= MaxLayers; ++n) {                     \
      if (FIsometric && !ApplyIsometric(n, errors)) {              \
        errors.Rethrow();                                          \
        return;                                                    \
      }                                                            \
      ApplyScaleProps(FLayers[n].ScaleX, FLayers[n].PropsX.get()); \
      ApplyScaleProps(FLayers[n].ScaleY, FLayers[n].PropsY.get()); \
      Along;                                                       \
    }                                                              \
    CalcScaleFactors();                                            \
    errors.Call([this] { RedrawRule(); });                         \
    errors.Rethrow();                                              \
  }
// Along gives the new margin to the one scale per layer that runs along it: left and right go to
// the X scale, top and bottom to the Y scale. Right and bottom include the shadow less one pixel,
// as in SetScaleMargins.
QYR_MARGIN_SETTER(SetMarginLeft, FMarginLeft, FLayers[n].ScaleX->SetMarginLeft(FMarginLeft))
QYR_MARGIN_SETTER(SetMarginRight, FMarginRight, FLayers[n].ScaleX->SetMarginRight(FMarginRight + FShadowWidth - 1))
QYR_MARGIN_SETTER(SetMarginTop, FMarginTop, FLayers[n].ScaleY->SetMarginTop(FMarginTop))
QYR_MARGIN_SETTER(SetMarginBottom, FMarginBottom,
                  FLayers[n].ScaleY->SetMarginBottom(FMarginBottom + FShadowWidth - 1))
#undef QYR_MARGIN_SETTER

void TCustomVexa::SetShadowWidth(int32_t Value) {
  // The shadow is limited to 0..32 pixels.
  FShadowWidth = std::clamp(Value, 0, 32);
  UpdateSizePolicy();  // a new smallest size for Qt's layouts
  ResizeChartBitmap();
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    ApplyScaleProps(FLayers[n].ScaleX, FLayers[n].PropsX.get());
    ApplyScaleProps(FLayers[n].ScaleY, FLayers[n].PropsY.get());
    // Only the right and bottom margins include the shadow, matching SetScaleMargins.
    FLayers[n].ScaleX->SetMarginRight(FMarginRight + FShadowWidth - 1);
    FLayers[n].ScaleY->SetMarginBottom(FMarginBottom + FShadowWidth - 1);
  }
  CalcScaleFactors();
  RedrawRule();
}

// ================================================================ mapping

namespace {

// The mapping of lo..hi (values, or their logarithms) onto the pixels From..To: Factor
// pixels per unit and the pixel Offset of 0.  A span that overflows (from near -max to near
// +max where long double is no wider than double) is taken by its half.  False without a
// span.
bool AxisMapping(long double lo, long double hi, long double From, long double To, long double& Factor,
                 long double& Offset) {
  // Factor and Offset make pixel = v * Factor + Offset, sending lo to From and hi to To. With lo
  // 0, hi 10, From 50 and To 250, Factor is 20 and Offset is (50 * 10 - 250 * 0) / 10 = 50.
  const long double span = hi - lo;
  // A zero or NaN span has no mapping.
  if (span == 0 || std::isnan(span)) return false;
  if (std::isfinite(span)) {
    Factor = (To - From) / span;
    Offset = (From * hi - To * lo) / span;
    return true;
  }
  // Halving each bound before subtracting keeps the span finite; Offset is then derived from lo so
  // that nothing overflows.
  const long double half = hi / 2 - lo / 2;
  if (!std::isfinite(half)) return false;
  Factor = ((To - From) / 2) / half;
  Offset = From - lo * Factor;
  return true;
}

}  // namespace

void TCustomVexa::CalcScaleFactors() {
  // Skipped while loading; Loaded computes the mapping afterwards.
  if (IsLoading()) return;
  const int32_t W = Width(), H = Height();
  const int32_t cw = ChartWidth(), ch = ChartHeight();
  // The plot area spans from the left margin to the width less the right margin and the shadow;
  // top and bottom are formed the same way.
  const long double left = FMarginLeft, right = W - FMarginRight - FShadowWidth;
  const long double top = FMarginTop, bottom = H - FMarginBottom - FShadowWidth;
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    TLayerData& L = FLayers[n];
    const TScaleProps* px = L.PropsX.get();
    const TScaleProps* py = L.PropsY.get();
    long double lo = px->RangeLow(), hi = px->RangeHigh();
    if (px->Logarithmic()) {
      // A logarithmic axis needs both bounds above zero: zero, negative and NaN bounds throw
      // before any layer after this one is mapped.
      if (!(lo > 0) || !(hi > 0)) throw EQYRVexaError("Logarithmic axis must not be negative.");
      lo = std::log(lo);
      hi = std::log(hi);
    }
    // With no chart width or no span, the factor is 0 and every value maps to the middle pixel;
    // PixelToWorld then returns the centre of the range.
    if (!(cw > 0 && AxisMapping(lo, hi, left, right, L.XFactor, L.XOffset))) {
      L.XFactor = 0;
      L.XOffset = W / 2;
    }
    lo = py->RangeLow();
    hi = py->RangeHigh();
    if (py->Logarithmic()) {
      if (!(lo > 0) || !(hi > 0)) throw EQYRVexaError("Logarithmic axis must not be negative.");
      lo = std::log(lo);
      hi = std::log(hi);
    }
    // From is the bottom pixel, so Y values grow upward on screen.
    if (!(ch > 0 && AxisMapping(lo, hi, bottom, top, L.YFactor, L.YOffset))) {
      L.YFactor = 0;
      L.YOffset = H / 2;
    }
  }
}

void TCustomVexa::WorldToPixelF(int32_t Layer, double X, double Y, double& PixX, double& PixY) const {
  // Like PixelToWorld, it clamps the layer instead of rejecting it.
  Layer = std::clamp(Layer, 1, MaxLayers);
  const auto& L = FLayers[Layer];
  const TScaleProps* px = L.PropsX.get();
  const TScaleProps* py = L.PropsY.get();
  long double x, y;
  if (px->Logarithmic()) {
    // On a logarithmic axis, values at or below 1e-100 (zero and negatives included) map to the
    // low end: pixel 0 on a rising X axis, Width on a falling one.
    if (X > 1e-100)
      x = std::log(static_cast<long double>(X)) * L.XFactor + L.XOffset;
    else
      x = px->RangeHigh() >= px->RangeLow() ? 0 : Width();
  } else {
    x = X * L.XFactor + L.XOffset;
  }
  if (py->Logarithmic()) {
    // For Y, the low end of a rising axis is the bottom, Height; of a falling one, 0.
    if (Y > 1e-100)
      y = std::log(static_cast<long double>(Y)) * L.YFactor + L.YOffset;
    else
      y = py->RangeHigh() >= py->RangeLow() ? Height() : 0;
  } else {
    y = Y * L.YFactor + L.YOffset;
  }
  // A NaN becomes 0; an infinity is passed on and limited later by PixelOf.
  PixX = std::isnan(static_cast<double>(x)) ? 0.0 : static_cast<double>(x);
  PixY = std::isnan(static_cast<double>(y)) ? 0.0 : static_cast<double>(y);
}

void TCustomVexa::WorldToPixel(int32_t Layer, double X, double Y, int32_t& PixX, int32_t& PixY) const {
  double x, y;
  WorldToPixelF(Layer, X, Y, x, y);
  // The rounding and limiting of PixelOf turn any mapped value into a usable pixel.
  PixX = PixelOf(x);
  PixY = PixelOf(y);
}

void TCustomVexa::PixelToWorld(int32_t Layer, int32_t PixX, int32_t PixY, double& X, double& Y) const {
  Layer = std::clamp(Layer, 1, MaxLayers);
  const auto& L = FLayers[Layer];
  const TScaleProps* px = L.PropsX.get();
  const TScaleProps* py = L.PropsY.get();
  // Formed so that no product or sum of the bounds overflows.
  auto centre = [](const TScaleProps* p) {
    // A logarithmic axis with positive bounds has its geometric mean as centre. For 1..100 that is
    // sqrt(1) * sqrt(100) = 10.
    if (p->Logarithmic() && p->RangeLow() > 0 && p->RangeHigh() > 0)
      return std::sqrt(p->RangeLow()) * std::sqrt(p->RangeHigh());
    return 0.5 * p->RangeLow() + 0.5 * p->RangeHigh();
  };
  // A zero factor, set by CalcScaleFactors when there is no span or chart width, has no inverse.
  if (L.XFactor == 0) {
    X = centre(px);
  } else {
    X = static_cast<double>((PixX - L.XOffset) / L.XFactor);
    // On a logarithmic axis the mapping was of logarithms, so the result is exponentiated.
    if (px->Logarithmic()) X = std::exp(X);
  }
  if (L.YFactor == 0) {
    Y = centre(py);
  } else {
    Y = static_cast<double>((PixY - L.YOffset) / L.YFactor);
    if (py->Logarithmic()) Y = std::exp(Y);
  }
}

// ================================================================ ranges

void TCustomVexa::PushZoomHistory() {
  if (IsLoading()) return;
  // FZoomHist is a ring: each entry holds four values per layer at 4 * (n - 1): X low, X high, Y
  // low, Y high.
  auto& e = FZoomHist[static_cast<size_t>(FZoomNext)];
  for (int32_t n = 1; n <= MaxLayers; ++n) {
    const auto& L = FLayers[n];
    e[4 * (n - 1) + 0] = L.PropsX->RangeLow();
    e[4 * (n - 1) + 1] = L.PropsX->RangeHigh();
    e[4 * (n - 1) + 2] = L.PropsY->RangeLow();
    e[4 * (n - 1) + 3] = L.PropsY->RangeHigh();
  }
  // After ZoomHistorySize pushes, the oldest entry is overwritten; the count stops at the
  // capacity.
  FZoomNext = (FZoomNext + 1) % ZoomHistorySize;
  FZoomCount = std::min(FZoomCount + 1, ZoomHistorySize);
}

void TCustomVexa::SetLayerRange(int32_t Layer, bool SaveHistory, bool /*ApplyPanLimits*/, double XLow, double YLow,
                                double XHigh, double YHigh) {
  // No pan limits are defined, so ApplyPanLimits changes nothing.
  if (Layer < 1 || Layer > MaxLayers) return;
  TLayerData& L = FLayers[Layer];
  bool changed = false;
  auto take = [&](TScaleProps* p, double lo, double hi) {
    // A non-finite bound leaves that axis unchanged.
    if (!std::isfinite(lo) || !std::isfinite(hi)) return;
    // A span smaller than MinRange is refused for that axis. The absolute value lets a reversed
    // range through.
    if (std::fabs(hi - lo) < p->MinRange()) return;
    double nlo = p->RangeLow(), nhi = p->RangeHigh();
    if (p->Logarithmic()) {
      // On a logarithmic axis each bound is checked on its own: lo 0 with hi 100 keeps the old low
      // and takes 100.
      if (lo >= 1e-100) nlo = lo;
      if (hi >= 1e-100) nhi = hi;
    } else {
      nlo = lo;
      nhi = hi;
    }
    // changed only decides whether the history grows; the scales and the mapping are updated in
    // either case.
    if (nlo != p->RangeLow() || nhi != p->RangeHigh()) changed = true;
    p->StoreRange(nlo, nhi);
  };
  take(L.PropsX.get(), XLow, XHigh);
  take(L.PropsY.get(), YLow, YHigh);
  if (SaveHistory && changed) PushZoomHistory();
  ApplyScaleProps(L.ScaleX, L.PropsX.get());
  ApplyScaleProps(L.ScaleY, L.PropsY.get());
  CalcScaleFactors();
}

void TCustomVexa::SetRangeJoined(int32_t Layer, bool SaveHistory, bool ApplyPanLimits, double XLow, double YLow,
                                 double XHigh, double YHigh) {
  if (Layer < 1 || Layer > MaxLayers) return;
  // The earlier state decides whether a single paint follows once all layers have been set.
  const bool saved = FSuppressPaint;
  {
    // The scales take the new ranges meanwhile: a handler they reach may free the chart.
    const detail::TOwnedRollback restore(this, FSuppressPaint, true);
    const int32_t cx = FJointLayers->GetXControlledBy(Layer), cy = FJointLayers->GetYControlledBy(Layer);
    // A layer whose X range is controlled by another layer keeps its own X range, so the XLow and
    // XHigh passed in are ignored; Y is treated the same way.
    if (cx != Layer) {
      XLow = FLayers[Layer].PropsX->RangeLow();
      XHigh = FLayers[Layer].PropsX->RangeHigh();
    }
    if (cy != Layer) {
      YLow = FLayers[Layer].PropsY->RangeLow();
      YHigh = FLayers[Layer].PropsY->RangeHigh();
    }
    SetLayerRange(Layer, SaveHistory, ApplyPanLimits, XLow, YLow, XHigh, YHigh);
    // Every other layer whose X or Y is controlled by Layer takes its X range from its X
    // controller and its Y range from its Y controller, without history.
    for (int32_t i = 1; i <= MaxLayers; ++i) {
      if (i == Layer) continue;
      const int32_t ix = FJointLayers->GetXControlledBy(i), iy = FJointLayers->GetYControlledBy(i);
      if (ix != Layer && iy != Layer) continue;
      const TScaleProps* px = FLayers[ix].PropsX.get();
      const TScaleProps* py = FLayers[iy].PropsY.get();
      SetLayerRange(i, false, ApplyPanLimits, px->RangeLow(), py->RangeLow(), px->RangeHigh(), py->RangeHigh());
    }
  }
  FSuppressPaint = !saved;  // so that restoring is a change exactly when painting was on
  // When painting was on, this is a real change and paints once; when it was off, it only stores
  // true.
  SetSuppressPaint(saved);
}

void TCustomVexa::SetRangeChecked(int32_t Layer, double XLow, double YLow, double XHigh, double YHigh) {
  if (Layer < 1 || Layer > MaxLayers) return;
  const TScaleProps* px = FLayers[Layer].PropsX.get();
  const TScaleProps* py = FLayers[Layer].PropsY.get();
  // Equal bounds are widened. A linear axis gets MinRange / 2 on each side, so 5..5 with MinRange
  // 1 becomes 4.5..5.5. A logarithmic axis gets a factor of 1.1 each way, so 10..10 becomes about
  // 9.09..11.
  if (XLow == XHigh) {
    if (px->Logarithmic()) {
      XHigh *= 1.1;
      XLow /= 1.1;
    } else {
      XHigh += px->MinRange() / 2;
      XLow -= px->MinRange() / 2;
    }
  }
  if (YLow == YHigh) {
    if (py->Logarithmic()) {
      YHigh *= 1.1;
      YLow /= 1.1;
    } else {
      YHigh += py->MinRange() / 2;
      YLow -= py->MinRange() / 2;
    }
  }
  // An isometric chart ignores the Y bounds passed in: the Y range comes from the X range, centred
  // on the current Y midpoint.
  if (FIsometric) {
    const double half = IsometricHalfSpan(XLow, XHigh), c = detail::MidPoint(py->RangeLow(), py->RangeHigh());
    YLow = c - half;
    YHigh = c + half;
  }
  SetRangeJoined(Layer, false, false, XLow, YLow, XHigh, YHigh);
}

void TCustomVexa::SetRange(int32_t Layer, double XLow, double YLow, double XHigh, double YHigh) {
  // Layer 0 stands for every layer in turn.
  if (Layer < 0 || Layer > MaxLayers) return;
  // Each layer's range repaints the chart: a paint handler may free it.
  const TAlive alive(this);
  for (int32_t n = Layer == 0 ? 1 : Layer; n <= (Layer == 0 ? MaxLayers : Layer); ++n) {
    SetRangeChecked(n, XLow, YLow, XHigh, YHigh);
    if (alive.Gone()) return;
  }
  // While loading, the ranges are stored without a repaint.
  if (!IsLoading()) RedrawRule();
}

bool TCustomVexa::LayerVisible(int32_t Layer) const {
  return Layer >= 1 && Layer <= MaxLayers && FLayers[Layer].Visible;
}
// Unlike the setters below, the layer, class and mouse settings only store their value and do not
// repaint.
void TCustomVexa::SetLayerVisible(int32_t Layer, bool Value) {
  if (Layer >= 1 && Layer <= MaxLayers) FLayers[Layer].Visible = Value;
}
void TCustomVexa::SetClassVisible(uint8_t Class, bool Value) { FClassVisible[Class] = Value; }
bool TCustomVexa::MouseAffectsLayer(int32_t Layer) const {
  return Layer >= 1 && Layer <= MaxLayers && FLayers[Layer].MouseAffected;
}
void TCustomVexa::SetMouseAffectsLayer(int32_t Layer, bool Enabled) {
  if (Layer >= 1 && Layer <= MaxLayers) FLayers[Layer].MouseAffected = Enabled;
}

// ================================================================ published setters

#define QYR_STORE_REDRAW(Name, Type, Field) \
  void TCustomVexa::Name(Type Value) {      \
    Field = Value;                          \
    RedrawRule();                           \
  }
// These store without comparing, so RedrawRule repaints even when the value is unchanged.
QYR_STORE_REDRAW(SetChartFrameColor, TColor, FChartFrameColor)
QYR_STORE_REDRAW(SetChartColor, TColor, FChartColor)
QYR_STORE_REDRAW(SetWindColor, TColor, FWindColor)
QYR_STORE_REDRAW(SetGridColor, TColor, FGridColor)
QYR_STORE_REDRAW(SetGridStyle, GridStyleType, FGridStyle)
QYR_STORE_REDRAW(SetCaptionPosX, int32_t, FCaptionPosX)
QYR_STORE_REDRAW(SetCaptionPosY, int32_t, FCaptionPosY)
QYR_STORE_REDRAW(SetCaptionAlignment, TAlignment, FCaptionAlignment)
QYR_STORE_REDRAW(SetCaptionAnchorHoriz, TCaptionAnchorHoriz, FCaptionAnchorHoriz)
QYR_STORE_REDRAW(SetCaptionAnchorVert, TCaptionAnchorVert, FCaptionAnchorVert)
QYR_STORE_REDRAW(SetShadowStyle, TShadowStyle, FShadowStyle)
QYR_STORE_REDRAW(SetShadowColor, TColor, FShadowColor)
QYR_STORE_REDRAW(SetShadowBakColor, TColor, FShadowBakColor)
QYR_STORE_REDRAW(SetTextFontStyle, TFontStyles, FTextFontStyle)
QYR_STORE_REDRAW(SetTextBkStyle, TTextBkg, FTextBkStyle)
QYR_STORE_REDRAW(SetTextBkColor, TColor, FTextBkColor)
QYR_STORE_REDRAW(SetTextAlignment, TAlignment, FTextAlignment)
#undef QYR_STORE_REDRAW

void TCustomVexa::SetCaption(const std::string& Value) {
  FCaption = Value;
  RedrawRule();
}

void TCustomVexa::SetAllocSize(int32_t Value) {
  // A value outside 1..1000000 is ignored.
  if (Value >= 1 && Value <= 1000000) FAllocSize = Value;
}

void TCustomVexa::SetAvoidDuplicateMarks(bool Value) {
  if (Value == FAvoidDuplicateMarks) return;
  FAvoidDuplicateMarks = Value;
  // Paints directly, whatever AutoRedraw says.
  Paint();
}

void TCustomVexa::SetMinDupMarkDist(int32_t Value) {
  // The comparison is made before clamping. With a stored 3, a Value of 7 passes, is clamped back
  // to 3 and still repaints.
  if (Value == FMinDupMarkDist) return;
  FMinDupMarkDist = std::clamp(Value, 1, 3);
  Paint();
}

void TCustomVexa::SetClassDefault(uint8_t Value) {
  // 255 is refused and the default stays as it was.
  if (Value != 255) FClassDefault = Value;
}

void TCustomVexa::SetGridDx(double Value) {
  // The negated comparison also refuses NaN; values below -3 and infinities are ignored.
  if (!(Value >= -3) || !std::isfinite(Value)) return;
  FGridDx = Value;
  RedrawRule();
}

void TCustomVexa::SetGridDy(double Value) {
  if (!(Value >= -3) || !std::isfinite(Value)) return;
  FGridDy = Value;
  RedrawRule();
}

// Each layer's Y range adapted tells its settings' watchers and OnChange: a handler may
// free the chart, or throw (every layer is adapted all the same, and the first exception
// goes on once the chart shows them).
void TCustomVexa::SetIsometric(bool Value) {
  // Stored first, so the isometric span applies at once. Switching off only repaints.
  FIsometric = Value;
  THandlerErrors errors;
  if (Value) {
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      if (!ApplyIsometric(n, errors)) {
        errors.Rethrow();
        return;
      }
    }
    // The adapted ranges go into the history each time the chart is made isometric, whether or not
    // they changed.
    PushZoomHistory();
  }
  errors.Call([this] { RedrawRule(); });
  errors.Rethrow();
}

void TCustomVexa::SetActiveLayer(int32_t Layer) {
  // A layer outside 1..MaxLayers is ignored.
  if (Layer < 1 || Layer > MaxLayers) return;
  FActiveLayer = Layer;
  RedrawRule();
}

TCrossHair* TCustomVexa::CrossHair(int32_t Index) const {
  // Cross hairs are numbered 1..4 here, while FCrossHair is 0-based.
  return Index >= 1 && Index <= 4 ? FCrossHair[static_cast<size_t>(Index - 1)].get() : nullptr;
}

void TCustomVexa::SetCrossHair(int32_t Index, const TCrossHair* Value) {
  if (Index < 1 || Index > 4 || !Value) return;
  const TAlive alive(this);
  // The value is copied into the chart's own cross hair, whose notice may free the chart.
  FCrossHair[static_cast<size_t>(Index - 1)]->Assign(Value);
  if (alive.Gone()) return;  // the notice's handler freed the chart
  BindSubObjects();
  RedrawRule();
}

void TCustomVexa::SetBackGroundImg(const TBakGndImg* Value) {
  if (!Value) return;
  const TAlive alive(this);
  FBackGroundImg->Assign(Value);
  if (alive.Gone()) return;  // the notice's handler freed the chart
  BindSubObjects();
  RedrawRule();
}

void TCustomVexa::SetJointLayers(const TJointLayers* Value) {
  if (!Value) return;
  const TAlive alive(this);
  FJointLayers->Assign(Value);
  if (alive.Gone()) return;  // the notice's handler freed the chart
  BindSubObjects();
  RedrawRule();
}

// ================================================================ standard layouts

namespace {

// Where one axis goes: Far puts it on the far side, Pos becomes its ScalePos, and CapX, CapY,
// Align and Anchor place its caption.
struct AxisPreset {
  bool Visible;
  bool Far;  // top for X, right for Y
  int32_t Pos, CapX, CapY;
  TAlignment Align;
  TScaleUnitAnchor Anchor;
};
// The margins L, R, T and B, the chart caption's placement, and the axes of layers 1..4.
struct LayoutPreset {
  int32_t L, R, T, B;
  int32_t CapX, CapY;
  TAlignment Align;
  TCaptionAnchorHoriz AH;
  TCaptionAnchorVert AV;
  AxisPreset X[4], Y[4];
};

constexpr TAlignment taL = TAlignment::taLeftJustify, taR = TAlignment::taRightJustify, taC = TAlignment::taCenter;
constexpr TScaleUnitAnchor uTL = TScaleUnitAnchor::uaSclTopLft, uC = TScaleUnitAnchor::uaSclCenter;
constexpr AxisPreset kHidX{false, false, 0, 10, 100, taC, uC};
constexpr AxisPreset kHidY{false, false, 0, 10, 100, taR, uTL};
constexpr AxisPreset kX1{true, false, 0, 0, 22, taC, uC};
// A visible left Y axis moved by pos pixels. The layouts with two, three or four such axes widen
// the left margin by 50 for each one: 100, 150 and 200 pixels.
constexpr AxisPreset kYl(int32_t pos) { return {true, false, pos, 0, -23, taR, uTL}; }

// Indexed by the value of TvxLayout, so the entries follow that enum's order.
const LayoutPreset kLayouts[7] = {
    {50, 20, 20, 40, 0, -16, taR, TCaptionAnchorHoriz::cahChartRight, TCaptionAnchorVert::cavChartTop,
     {kX1, kHidX, kHidX, kHidX}, {{true, false, 0, 0, -16, taL, uTL}, kHidY, kHidY, kHidY}},
    {100, 20, 24, 40, 0, -16, taR, TCaptionAnchorHoriz::cahChartRight, TCaptionAnchorVert::cavChartTop,
     {kX1, kHidX, kHidX, kHidX}, {kYl(0), kYl(50), kHidY, kHidY}},
    {150, 20, 24, 40, 0, -16, taR, TCaptionAnchorHoriz::cahChartRight, TCaptionAnchorVert::cavChartTop,
     {kX1, kHidX, kHidX, kHidX}, {kYl(0), kYl(50), kYl(100), kHidY}},
    {200, 20, 24, 40, 0, -16, taR, TCaptionAnchorHoriz::cahChartRight, TCaptionAnchorVert::cavChartTop,
     {kX1, kHidX, kHidX, kHidX}, {kYl(0), kYl(50), kYl(100), kYl(150)}},
    {50, 50, 24, 40, 0, -20, taC, TCaptionAnchorHoriz::cahChartCenter, TCaptionAnchorVert::cavChartTop,
     {kX1, kHidX, kHidX, kHidX}, {kYl(0), {true, true, 0, 0, -23, taL, uTL}, kHidY, kHidY}},
    {100, 20, 24, 70, 0, -16, taR, TCaptionAnchorHoriz::cahChartRight, TCaptionAnchorVert::cavChartTop,
     {{true, false, 0, -20, 7, taR, uTL}, {true, false, 30, -20, 7, taR, uTL}, kHidX, kHidX},
     {kYl(0), kYl(50), kHidY, kHidY}},
    {50, 50, 48, 40, 0, -46, taC, TCaptionAnchorHoriz::cahChartCenter, TCaptionAnchorVert::cavChartTop,
     {{true, false, 0, -20, 7, taR, uTL}, {true, true, 0, -20, -24, taR, uTL}, kHidX, kHidX},
     {{true, false, 0, 0, -40, taR, uTL},
      {true, true, 0, 0, -40, taL, uTL},
      {false, false, 0, 0, -23, taR, uTL},
      {false, false, 0, 0, -23, taR, uTL}}},
};

}  // namespace

// The margins of an isometric chart adapt its Y ranges, and each axis's settings tell
// their watchers and the program's OnChange once they hold the preset (once for the
// axis): a handler may free the chart, and the layout stops there, or throw, and the
// layout is finished first and the first exception goes on.
void TCustomVexa::SetStandardLayout(TvxLayout Layout) {
  const auto idx = static_cast<size_t>(Layout);
  // A layout outside the table is ignored.
  if (idx >= 7) return;
  const LayoutPreset& p = kLayouts[idx];
  const TAlive alive(this);
  const bool saved = FSuppressPaint;
  THandlerErrors errors;
  // The fields the presets set; comparing them before and after decides whether an axis sends a
  // notice.
  auto state = [](const TScaleProps* s) {
    return std::tuple(s->ScaleType(), s->CaptionPosX(), s->CaptionPosY(), s->CaptionAlignment(), s->CaptionAnchor(),
                      s->ScalePos(), s->Visible());
  };
  // Set's changes of S, told once; false when a handler freed the chart.
  auto axis = [&](TScaleProps* S, const std::function<void()>& Set) {
    const auto before = state(S);
    {
      // Holds the axis's notices while Set runs, so the axis tells its watchers at most once.
      const TChangeMute quiet(*S);
      Set();
    }
    if (state(S) != before) errors.Call([S] { (void)S->Changed(); });
    return !alive.Gone();
  };
  {
    // Painting stays off for the whole layout.
    const detail::TOwnedRollback restore(this, FSuppressPaint, true);
    for (const auto& [setter, value] :
         {std::pair{&TCustomVexa::SetMarginLeft, p.L}, std::pair{&TCustomVexa::SetMarginRight, p.R},
          std::pair{&TCustomVexa::SetMarginTop, p.T}, std::pair{&TCustomVexa::SetMarginBottom, p.B}}) {
      // Each margin setter runs inside errors.Call, so a throw is kept and the layout goes on. The
      // pair's members are copied into the lambda by init-capture.
      errors.Call([&, setter = setter, value = value] { (this->*setter)(value); });
      if (alive.Gone()) {
        errors.Rethrow();
        return;
      }
    }
    SetCaptionPosX(p.CapX);
    SetCaptionPosY(p.CapY);
    SetCaptionAlignment(p.Align);
    SetCaptionAnchorHoriz(p.AH);
    SetCaptionAnchorVert(p.AV);
    bool living = true;
    for (int32_t n = 1; n <= MaxLayers && living; ++n) {
      TScalePropsHoriz* x = FLayers[n].PropsX.get();
      TScalePropsVert* y = FLayers[n].PropsY.get();
      // The axes of layers above 4 are only hidden.
      if (n > 4) {
        living = axis(x, [x] { x->SetVisible(false); }) && axis(y, [y] { y->SetVisible(false); });
        continue;
      }
      const AxisPreset& ax = p.X[n - 1];
      const AxisPreset& ay = p.Y[n - 1];
      // The && skips the Y axis once the X axis's notice has freed the chart.
      living = axis(x,
                    [x, &ax] {
                      x->SetScaleLocation(ax.Far ? TScaleLocationHoriz::slTop : TScaleLocationHoriz::slBottom);
                      x->SetCaptionPosX(ax.CapX);
                      x->SetCaptionPosY(ax.CapY);
                      x->SetCaptionAlignment(ax.Align);
                      x->SetCaptionAnchor(ax.Anchor);
                      x->SetScalePos(ax.Pos);
                      x->SetVisible(ax.Visible);
                    }) &&
               axis(y, [y, &ay] {
                 y->SetScaleLocation(ay.Far ? TScaleLocationVert::slRight : TScaleLocationVert::slLeft);
                 y->SetCaptionPosX(ay.CapX);
                 y->SetCaptionPosY(ay.CapY);
                 y->SetCaptionAlignment(ay.Align);
                 y->SetCaptionAnchor(ay.Anchor);
                 y->SetScalePos(ay.Pos);
                 y->SetVisible(ay.Visible);
               });
    }
    if (!living) {
      errors.Rethrow();
      return;
    }
    // The scales take the final settings before painting is restored.
    for (int32_t n = 1; n <= MaxLayers; ++n) {
      ApplyScaleProps(FLayers[n].ScaleX, FLayers[n].PropsX.get());
      ApplyScaleProps(FLayers[n].ScaleY, FLayers[n].PropsY.get());
    }
  }
  // As in SetRangeJoined, the flip makes the restore a change exactly when painting was on, so it
  // paints once. The paint runs through errors.Call because a paint handler may throw.
  FSuppressPaint = !saved;
  errors.Call([&] { SetSuppressPaint(saved); });
  errors.Rethrow();
}

}  // namespace qyr
