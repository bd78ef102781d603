// The box plot: statistics per column, the boxes as chart items, the column labels.
#include "chart/QYR_boxplot.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/QYR_stringl.h"
#include "chart/internal/QYR_vexa_spans.h"
#include "math/QYR_math1.h"

namespace qyr {

namespace {

constexpr int32_t kMaxLabels = NumTextLabels;

bool SameValue(double A, double B) { return A == B || (std::isnan(A) && std::isnan(B)); }

}  // namespace

// ================================================================ TBoxPlotLabel

TBoxPlotLabel::TBoxPlotLabel() {
  SetTxtLblColorBkg(0xC0C0C0);
  SetTxtLblColorBrd(clBlack);
  SetTxtLblColorShadow(0x808080);
  Font()->SetColor(clBlack);
  SetTxtLblShadowDx(3);
  SetTxtLblShadowDy(2);
  SetTxtLblTranspar(false);
}

void TBoxPlotLabel::SetPosition(int32_t Value) {
  if (Value == FPosition) return;
  FPosition = Value;
  Changed();
}

void TBoxPlotLabel::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TBoxPlotLabel*>(Source)) FPosition = src->FPosition;
  TCustomTextLabel::Assign(Source);
}

// ================================================================ TBoxPlot

TBoxPlot::TBoxPlot(TComponent* AOwner) : TCustomVexa(AOwner) {
  // Painting stays suppressed until the window exists (CreateWnd) or the program switches
  // it on: the plot then shows the table.
  FLabels = std::make_unique<TBoxPlotLabel>();
  auto own = std::make_unique<TDataTable>(nullptr);
  own->Resize(1, 100);
  for (int32_t r = 1; r <= 100; ++r) own->SetElem(1, r, GRandom());
  FData = own.release();
  FOwnData = true;
  HookTable(FData);
  for (int32_t i = 1; i <= kMaxLabels; ++i) {
    TTextLabel* l = TextLabel(i);
    l->SetTxtLblPosX(i);
    l->SetTxtLblPosY(Height() - MarginBottom() - FLabels->Position());
    l->SetTxtLblCaption(i <= FData->NrOfColumns() ? ProcessHexChars(FData->GetColName(i)) : std::string());
    l->SetTxtLblScreenPos(TTxtLblAttachMode::tlamXOnly);
    l->SetTxtLblColorBkg(FLabels->ColorBkg());
    l->SetTxtLblColorBrd(FLabels->ColorBorder());
    l->Font()->SetColor(FLabels->Font()->Color());
    l->SetTxtLblVisible(FLabels->Visible());
    l->SetTxtLblTranspar(FLabels->Transparent());
    l->SetTxtLblAlignment(TAlignment::taCenter);
    l->SetTxtLblVertAlignment(TVerticalAlignment::vaBottom);
  }
  // The plot watches its label settings apart from their OnChange, which the program may
  // assign.
  FLabels->ChangeWatchers.Watch(this, [this](TObject*) { Refresh(); });
  Scale1X()->SetVisible(false);
  SetRange(1, 0, -1, 2, 1);
  SetMarginBottom(24);
  SetCaption("BoxPlot");
}

TBoxPlot::~TBoxPlot() {
  if (FData) {
    UnhookTable();
    if (FOwnData)
      delete FData;
    else
      FData->RemoveFreeNotification(this);
    FData = nullptr;
  }
}

// The plot watches its table apart from the table's events, which stay the program's: the
// values, and the notices of what else the boxes and labels show (names, size, structure,
// and the cell states, which decide the cells that count: an edited cell becomes undefined
// or a number again by its state alone).
void TBoxPlot::HookTable(TDataTable* Table) {
  Table->ChangeWatchers.Watch(this, [this](TObject*) { TableChanged(); });
  Table->NoticeWatchers.Watch(this, [this](TObject*, const TDataTableNotice& N) {
    switch (N.Kind) {
      case TDataTableNoticeKind::dtnNames:
        // Only the names of the shown columns count (not those of the rows).
        if (!CaptionsShown()) TableChanged();
        break;
      case TDataTableNoticeKind::dtnResize:
      case TDataTableNoticeKind::dtnSetup:
      case TDataTableNoticeKind::dtnCellState: TableChanged(); break;
      default: break;
    }
  });
}

void TBoxPlot::UnhookTable() {
  if (!FData) return;
  FData->ChangeWatchers.Unwatch(this);
  FData->NoticeWatchers.Unwatch(this);
}

void TBoxPlot::SetData(TDataTable* Table) {
  if (!Table) throw EQYRVexaError("Component \"" + Name() + "\": no data table");
  if (Table == FData) return;
  if (FData) {
    UnhookTable();
    if (FOwnData)
      delete FData;
    else
      FData->RemoveFreeNotification(this);
  }
  FData = Table;
  FOwnData = false;
  FData->FreeNotification(this);
  HookTable(FData);
  Refresh();
}

void TBoxPlot::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomVexa::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FData && FData) {
    FData = nullptr;  // being destroyed, and its watchers with it
    FStats.clear();
    // No boxes, no labels: neither reads a table.
    (void)ChangeOnePaint([this] {
      THandlerErrors errors;
      if (PlaceLabels(errors)) errors.Call([this] { AddBoxes(); });
      errors.Rethrow();
    });
  }
}

void TBoxPlot::CreateWnd() {
  TCustomVexa::CreateWnd();
  const TAlive alive(this);
  SetSuppressPaint(false);
  if (!alive.Gone()) Refresh();
}

void TBoxPlot::SetSuppressPaint(bool Value) {
  if (Value || !SuppressPaint() || !FStale) {
    TCustomVexa::SetSuppressPaint(Value);
    return;
  }
  // What the table told while painting was suppressed is shown now: the boxes follow it
  // first, still without painting, then the plot paints.  A handler of the rebuild that
  // throws leaves the plot painting all the same; its exception goes on after the paint.
  const TAlive alive(this);
  FStale = false;
  THandlerErrors errors;
  errors.Call([this] { Rebuild(true); });
  if (!alive.Gone()) errors.Call([this] { TCustomVexa::SetSuppressPaint(false); });
  errors.Rethrow();
}

void TBoxPlot::Paint() {
  if (!Visible() && !IsDesigning()) return;
  if (IsLoading() || SuppressPaint()) return;
  TCustomVexa::Paint();
}

void TBoxPlot::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const TAlive alive(this);
  TCustomVexa::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (alive.Gone() || !FLabels) return;  // OnCanResize or OnResize freed the plot
  (void)ChangeOnePaint([this] {
    THandlerErrors errors;
    if (SetScaleVisibility(errors)) (void)PlaceLabels(errors);
    errors.Rethrow();
  });
}

// ---------------------------------------------------------------- statistics

void TBoxPlot::CalcStatistics() {
  FStats.clear();
  if (!FData) return;
  const int32_t nc = FData->NrOfColumns(), nr = FData->NrOfRows();
  FStats.resize(static_cast<size_t>(std::max(nc, 0)));
  for (int32_t i = 1; i <= nc; ++i) {
    TColStats& s = FStats[static_cast<size_t>(i - 1)];
    double lo = 0, hi = 0;
    s.Num = FData->MinMaxOfNumCells(i, 1, i, nr, lo, hi);
    if (s.Num > 0) {
      s.Min = lo;
      s.Max = hi;
    }
    int32_t n = 0;
    FData->QuartilesOfNumCells(i, 1, i, nr, s.Q1, s.Q2, s.Q3, n);
    s.P10 = FData->PercentileOfNumCells(10, i, 1, i, nr, n);
    s.P90 = FData->PercentileOfNumCells(90, i, 1, i, nr, n);
    double var = 0;
    FData->MeanVarOfNumCells(i, 1, i, nr, s.Mean, var);
  }
}

int32_t TBoxPlot::NumData(int32_t Col) const {
  return Col >= 1 && Col <= static_cast<int32_t>(FStats.size()) ? FStats[static_cast<size_t>(Col - 1)].Num : 0;
}

#define QYR_BOXPLOT_STAT(Expr)                                                                   \
  if (Col < 1 || Col > static_cast<int32_t>(FStats.size())) return 0;                           \
  const TColStats& s = FStats[static_cast<size_t>(Col - 1)];                                    \
  return Expr;

double TBoxPlot::StatMin(int32_t Col) const { QYR_BOXPLOT_STAT(s.Min) }
double TBoxPlot::StatMax(int32_t Col) const { QYR_BOXPLOT_STAT(s.Max) }
double TBoxPlot::StatQuartile(int32_t Col, int32_t Which) const {
  QYR_BOXPLOT_STAT(Which == 1 ? s.Q1 : Which == 2 ? s.Q2 : Which == 3 ? s.Q3 : 0.0)
}
double TBoxPlot::StatPercentile(int32_t Col, bool Upper) const { QYR_BOXPLOT_STAT(Upper ? s.P90 : s.P10) }
double TBoxPlot::StatMean(int32_t Col) const { QYR_BOXPLOT_STAT(s.Mean) }

#undef QYR_BOXPLOT_STAT

// ---------------------------------------------------------------- refresh and boxes

void TBoxPlot::Refresh() {
  if (SuppressPaint()) {
    FStale = true;
    return;
  }
  Rebuild(true);
}

void TBoxPlot::TableChanged() {
  if (SuppressPaint()) {
    FStale = true;  // shown when painting is switched on
    return;
  }
  Rebuild(false);
}

bool TBoxPlot::CaptionsShown() const {
  const int32_t nc = FData ? FData->NrOfColumns() : 0;
  if (static_cast<size_t>(nc) != FStats.size()) return false;
  for (int32_t i = 1; i <= std::min(nc, kMaxLabels); ++i)
    if (TextLabel(i)->Caption() != ProcessHexChars(FData->GetColName(i))) return false;
  return true;
}

void TBoxPlot::Rebuild(bool Always) {
  CalcStatistics();
  // Many notices of one change of the table cost one rebuild: the others find the
  // statistics and the names as shown.
  if (!Always && CaptionsShown() &&
      std::equal(FShown.begin(), FShown.end(), FStats.begin(), FStats.end(),
                 [](const TColStats& a, const TColStats& b) {
                   return a.Num == b.Num && SameValue(a.Min, b.Min) && SameValue(a.Max, b.Max) &&
                          SameValue(a.Q1, b.Q1) && SameValue(a.Q2, b.Q2) && SameValue(a.Q3, b.Q3) &&
                          SameValue(a.P10, b.P10) && SameValue(a.P90, b.P90) && SameValue(a.Mean, b.Mean);
                 }))
    return;
  // One repaint at the end.  The label notices may reach a handler that frees the plot,
  // and the rebuild stops there, or throws: the plot is rebuilt all the same, and the
  // exception goes on once it shows the boxes.
  (void)ChangeOnePaint([this] {
    const TAlive alive(this);
    THandlerErrors errors;
    const int32_t nc = FData ? FData->NrOfColumns() : 0;
    for (int32_t i = 1; i <= std::min(nc, kMaxLabels); ++i) {
      errors.Call([&] { TextLabel(i)->SetTxtLblCaption(ProcessHexChars(FData->GetColName(i))); });
      if (alive.Gone()) break;
    }
    if (!alive.Gone() && PlaceLabels(errors)) errors.Call([this] { AddBoxes(); });
    errors.Rethrow();
  });
}

bool TBoxPlot::SetScaleVisibility(THandlerErrors& Errors) {
  const TAlive alive(this);
  const bool vertical = FOrientation == TBoxPlotOrientation::bpltVertical;
  Errors.Call([&] { Scale1X()->SetVisible(!vertical); });
  if (alive.Gone()) return false;
  Errors.Call([&] { Scale1Y()->SetVisible(vertical); });
  return !alive.Gone();
}

bool TBoxPlot::PlaceLabels(THandlerErrors& Errors) {
  // Each setting tells the label's watchers and its OnChange, whose handler may free the
  // plot (the placing stops there) or throw (the labels are placed all the same, and the
  // exception is left in Errors).
  const TAlive alive(this);
  const int32_t pos = FLabels->Position();
  const bool vertical = FOrientation == TBoxPlotOrientation::bpltVertical;
  const int32_t nc = FData ? FData->NrOfColumns() : 0;
  for (int32_t i = 1; i <= kMaxLabels; ++i) {
    TTextLabel* l = TextLabel(i);
    auto set = [&](auto Setter, auto Value) {
      Errors.Call([&] { (l->*Setter)(Value); });
      return !alive.Gone();
    };
    const bool placed =
        vertical
            ? set(&TTextLabel::SetTxtLblPosX, static_cast<double>(i)) &&
                  set(&TTextLabel::SetTxtLblScreenPos, TTxtLblAttachMode::tlamXOnly) &&
                  set(&TTextLabel::SetTxtLblAlignment, TAlignment::taCenter) &&
                  (pos < 0 ? set(&TTextLabel::SetTxtLblPosY, static_cast<double>(MarginTop() - pos)) &&
                                 set(&TTextLabel::SetTxtLblVertAlignment, TVerticalAlignment::vaTop)
                           : set(&TTextLabel::SetTxtLblPosY, static_cast<double>(Height() - pos - MarginBottom())) &&
                                 set(&TTextLabel::SetTxtLblVertAlignment, TVerticalAlignment::vaBottom))
            : set(&TTextLabel::SetTxtLblPosY, static_cast<double>(i)) &&
                  set(&TTextLabel::SetTxtLblScreenPos, TTxtLblAttachMode::tlamYOnly) &&
                  set(&TTextLabel::SetTxtLblVertAlignment, TVerticalAlignment::vaCenter) &&
                  (pos < 0 ? set(&TTextLabel::SetTxtLblPosX, static_cast<double>(MarginLeft() - pos)) &&
                                 set(&TTextLabel::SetTxtLblAlignment, TAlignment::taLeftJustify)
                           : set(&TTextLabel::SetTxtLblPosX, static_cast<double>(Width() - pos - MarginRight())) &&
                                 set(&TTextLabel::SetTxtLblAlignment, TAlignment::taRightJustify));
    if (!placed) return false;
    const bool styled = i <= nc ? set(&TTextLabel::SetTxtLblVisible, FLabels->Visible()) &&
                                      set(&TTextLabel::SetTxtLblTranspar, FLabels->Transparent()) &&
                                      set(&TTextLabel::SetTxtLblShadowDx, FLabels->ShadowDx()) &&
                                      set(&TTextLabel::SetTxtLblShadowDy, FLabels->ShadowDy()) &&
                                      set(&TTextLabel::SetTxtLblMode, FLabels->Mode()) &&
                                      set(&TTextLabel::SetTxtLblFont, static_cast<const TFont*>(FLabels->Font())) &&
                                      set(&TTextLabel::SetTxtLblColorBkg, FLabels->ColorBkg()) &&
                                      set(&TTextLabel::SetTxtLblColorBrd, FLabels->ColorBorder()) &&
                                      set(&TTextLabel::SetTxtLblColorShadow, FLabels->ColorShadow())
                                : set(&TTextLabel::SetTxtLblVisible, false);
    if (!styled) return false;
  }
  return true;
}

void TBoxPlot::BuildBoxes() {
  (void)ChangeOnePaint([this] { AddBoxes(); });
}

void TBoxPlot::AddBoxes() {
  const TAlive alive(this);
  // OnBeforeBoxDraw may free the table (which empties the statistics) or the plot.
  std::optional<TAlive> table;
  if (FData) table.emplace(FData);
  ClearItems();
  const bool vertical = FOrientation == TBoxPlotOrientation::bpltVertical;
  switch (FGridStyle) {
    case TBoxPlotGridStyle::bpgsNone: TCustomVexa::SetGridStyle(GridStyleType::gsNone); break;
    case TBoxPlotGridStyle::bpgsLines:
      TCustomVexa::SetGridStyle(vertical ? GridStyleType::gsHorizLines : GridStyleType::gsVertLines);
      break;
    case TBoxPlotGridStyle::bpgsDotLines:
      TCustomVexa::SetGridStyle(vertical ? GridStyleType::gsHorizDotLines : GridStyleType::gsVertDotLines);
      break;
  }
  // (column position c, value v) as a chart point
  auto px = [vertical](double c, double v) { return vertical ? c : v; };
  auto py = [vertical](double c, double v) { return vertical ? v : c; };
  auto line = [&](double c1, double v1, double c2, double v2) { AddLine(px(c1, v1), py(c1, v1), px(c2, v2), py(c2, v2)); };
  auto mark = [&](double c, double v, uint8_t m) { AddMark(px(c, v), py(c, v), m); };
  const double w = FBoxWidth;
  // A handler that throws keeps neither the other boxes from being built nor the plot from
  // showing them: its exception goes on after the paint.
  THandlerErrors errors;
  for (int32_t i = 1; i <= static_cast<int32_t>(FStats.size()); ++i) {
    const TColStats s = FStats[static_cast<size_t>(i - 1)];
    // A column without numbers has no box, nor has one whose numbers include a NaN (its
    // quartiles, percentiles and mean are NaN).
    if (s.Num <= 0 || std::isnan(s.Q2)) continue;
    TColor cLines = FColorLines, cBody = FColorBody, cMinMax = FColorMinMax, c90 = FColor90Perc, cMean = FColorMean,
           cMedian = FColorMedian;
    errors.Call([&] { (void)RaiseEvent(this, OnBeforeBoxDraw, this, i, cLines, cBody, cMinMax, c90, cMean, cMedian); });
    if (alive.Gone() || (table && table->Gone())) break;
    const double c = i;
    SetDataColor(cMinMax);
    line(c, s.Q1, c, s.Min);
    line(c, s.Q3, c, s.Max);
    if (FShowMinMax) {
      mark(c, s.Min, FSymbolMin);
      mark(c, s.Max, FSymbolMax);
    }
    SetFillColor(cBody);
    SetDataColor(cLines);
    AddRect(px(c - w / 2, s.Q1), py(c - w / 2, s.Q1), px(c + w / 2, s.Q3), py(c + w / 2, s.Q3));
    if (FShow90Perc) {
      SetDataColor(c90);
      for (double p : {s.P10, s.P90}) {
        if (FSymbol90Perc != 0)
          mark(c, p, FSymbol90Perc);
        else
          line(c - w / 4, p, c + w / 4, p);
      }
    }
    if (FShowMedian) {
      SetDataColor(cMedian);
      if (FSymbolMedian != 0)
        mark(c, s.Q2, FSymbolMedian);
      else
        line(c - w / 2, s.Q2, c + w / 2, s.Q2);
    }
    if (FShowMean) {
      SetDataColor(cMean);
      if (FSymbolMean != 0)
        mark(c, s.Mean, FSymbolMean);
      else
        line(c - w / 2, s.Mean, c + w / 2, s.Mean);
    }
  }
  if (!alive.Gone()) FShown = FStats;
  errors.Rethrow();
}

void TBoxPlot::Redraw() { BuildBoxes(); }

void TBoxPlot::AutoRange(double MarginPercent) {
  CalcStatistics();
  double lo = 0, hi = 0;
  bool any = false;
  for (const TColStats& s : FStats) {
    if (s.Num <= 0) continue;
    lo = any ? std::min(lo, s.Min) : s.Min;
    hi = any ? std::max(hi, s.Max) : s.Max;
    any = true;
  }
  // The margins of data near the ends of the doubles stop there.
  detail::WidenInsideDoubles(lo, hi, MarginPercent / 100);
  const double cols = FData ? FData->NrOfColumns() + 1.0 : 1.0;
  if (FOrientation == TBoxPlotOrientation::bpltVertical)
    SetRange(1, 0, lo, cols, hi);
  else
    SetRange(1, lo, 0, hi, cols);
}

// ---------------------------------------------------------------- settings

template <class T>
void TBoxPlot::Change(T& Field, T Value) {
  if (Field == Value) return;
  Field = Value;
  BuildBoxes();
}

void TBoxPlot::SetOrientation(TBoxPlotOrientation Value) {
  if (Value == FOrientation) return;
  (void)ChangeOnePaint([&] {
    const TAlive alive(this);
    FOrientation = Value;
    const TScaleProps* x = Scale1X();
    const TScaleProps* y = Scale1Y();
    const double xl = x->RangeLow(), xh = x->RangeHigh(), yl = y->RangeLow(), yh = y->RangeHigh();
    SetRange(1, yl, xl, yh, xh);
    if (alive.Gone()) return;
    THandlerErrors errors;
    if (SetScaleVisibility(errors) && PlaceLabels(errors)) errors.Call([this] { AddBoxes(); });
    errors.Rethrow();
  });
}

void TBoxPlot::SetBoxWidth(double Value) {
  if (std::isnan(Value)) return;
  Change(FBoxWidth, std::clamp(Value, 0.0, 1.0));
}

void TBoxPlot::SetGridStyle(TBoxPlotGridStyle Value) { Change(FGridStyle, Value); }
void TBoxPlot::SetShowMinMax(bool Value) { Change(FShowMinMax, Value); }
void TBoxPlot::SetShowMedian(bool Value) { Change(FShowMedian, Value); }
void TBoxPlot::SetShowMean(bool Value) { Change(FShowMean, Value); }
void TBoxPlot::SetShow90Perc(bool Value) { Change(FShow90Perc, Value); }
void TBoxPlot::SetSymbolMin(uint8_t Value) {
  if (Value <= 51) Change(FSymbolMin, Value);
}
void TBoxPlot::SetSymbolMax(uint8_t Value) {
  if (Value <= 51) Change(FSymbolMax, Value);
}
void TBoxPlot::SetSymbolMean(uint8_t Value) {
  if (Value <= 51) Change(FSymbolMean, Value);
}
void TBoxPlot::SetSymbolMedian(uint8_t Value) {
  if (Value <= 51) Change(FSymbolMedian, Value);
}
void TBoxPlot::SetSymbol90Perc(uint8_t Value) {
  if (Value <= 51) Change(FSymbol90Perc, Value);
}
void TBoxPlot::SetColorBody(TColor Value) { Change(FColorBody, Value); }
void TBoxPlot::SetColorLines(TColor Value) { Change(FColorLines, Value); }
void TBoxPlot::SetColorMedian(TColor Value) { Change(FColorMedian, Value); }
void TBoxPlot::SetColorMean(TColor Value) { Change(FColorMean, Value); }
void TBoxPlot::SetColor90Perc(TColor Value) { Change(FColor90Perc, Value); }
void TBoxPlot::SetColorMinMax(TColor Value) { Change(FColorMinMax, Value); }

void TBoxPlot::SetLabels(const TBoxPlotLabel* Value) {
  if (!Value || Value == FLabels.get()) return;
  const TAlive alive(this);
  FLabels->Assign(Value);
  if (!alive.Gone()) Refresh();
}

}  // namespace qyr
