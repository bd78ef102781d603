// The box plot: one box-and-whisker figure per column of a data table, drawn as ordinary
// items of a chart on layer 1, with the column names as text labels beside the boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "chart/QYR_vexa.h"
#include "math/QYR_datatable.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

enum class TBoxPlotOrientation { bpltHorizontal, bpltVertical };
enum class TBoxPlotGridStyle { bpgsNone, bpgsLines, bpgsDotLines };

using TOnBeforeBoxDrawEvent =
    std::function<void(TObject* Sender, int32_t Column, TColor& ColorLines, TColor& ColorBody, TColor& ColorMinMax,
                       TColor& Color90Perc, TColor& ColorMean, TColor& ColorMedian)>;

// The settings the column labels of a box plot take: those of a text label and Position,
// the distance of the labels from the edge of the control in pixels (a negative value puts
// them at the opposite edge, top or left).
class TBoxPlotLabel : public TCustomTextLabel {
 public:
  TBoxPlotLabel();
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t Value);
  void Assign(const TPersistent* Source) override;

 private:
  int32_t FPosition = 8;
};

class TBoxPlot : public TCustomVexa {
 public:
  explicit TBoxPlot(TComponent* AOwner);
  ~TBoxPlot() override;

  using TCustomVexa::AutoRange;
  using TCustomVexa::CopyToClipboard;

  // The table shown: the plot's own until another is attached.  Null after an attached
  // table was destroyed, until another is attached.
  TDataTable* Data() const { return FData; }
  // Shows Table (which stays the caller's); the plot's own table is freed.  A null table
  // raises EQYRVexaError and changes nothing.
  void SetData(TDataTable* Table);
  // Rebuilds the boxes from the statistics (and repaints).
  void Redraw();
  // Fits the value axis of layer 1 to the smallest minimum and the largest maximum of the
  // columns, widened by MarginPercent of their span on both sides, and the column axis to
  // 0 .. NrOfColumns + 1.
  void AutoRange(double MarginPercent);

  void Paint() override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // Switching painting on shows the table as it is now (what it told meanwhile included).
  void SetSuppressPaint(bool Value) override;

  // ---- published settings
  TBoxPlotOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TBoxPlotOrientation Value);
  double BoxWidth() const { return FBoxWidth; }
  void SetBoxWidth(double Value);
  TBoxPlotGridStyle GridStyle() const { return FGridStyle; }
  void SetGridStyle(TBoxPlotGridStyle Value);
  bool ShowMinMax() const { return FShowMinMax; }
  void SetShowMinMax(bool Value);
  bool ShowMedian() const { return FShowMedian; }
  void SetShowMedian(bool Value);
  bool ShowMean() const { return FShowMean; }
  void SetShowMean(bool Value);
  bool Show90Perc() const { return FShow90Perc; }
  void SetShow90Perc(bool Value);
  uint8_t SymbolMin() const { return FSymbolMin; }
  void SetSymbolMin(uint8_t Value);
  uint8_t SymbolMax() const { return FSymbolMax; }
  void SetSymbolMax(uint8_t Value);
  uint8_t SymbolMean() const { return FSymbolMean; }
  void SetSymbolMean(uint8_t Value);
  uint8_t SymbolMedian() const { return FSymbolMedian; }
  void SetSymbolMedian(uint8_t Value);
  uint8_t Symbol90Perc() const { return FSymbol90Perc; }
  void SetSymbol90Perc(uint8_t Value);
  TColor ColorBody() const { return FColorBody; }
  void SetColorBody(TColor Value);
  TColor ColorLines() const { return FColorLines; }
  void SetColorLines(TColor Value);
  TColor ColorMedian() const { return FColorMedian; }
  void SetColorMedian(TColor Value);
  TColor ColorMean() const { return FColorMean; }
  void SetColorMean(TColor Value);
  TColor Color90Perc() const { return FColor90Perc; }
  void SetColor90Perc(TColor Value);
  TColor ColorMinMax() const { return FColorMinMax; }
  void SetColorMinMax(TColor Value);
  TBoxPlotLabel* Labels() const { return FLabels.get(); }
  void SetLabels(const TBoxPlotLabel* Value);

  TOnBeforeBoxDrawEvent OnBeforeBoxDraw;

  // ---- the statistics of column Col (1-based), as last computed; 0 outside
  int32_t NumData(int32_t Col) const;
  double StatMin(int32_t Col) const;
  double StatMax(int32_t Col) const;
  double StatQuartile(int32_t Col, int32_t Which) const;  // Which 1..3: lower, median, upper
  double StatPercentile(int32_t Col, bool Upper) const;    // the 10th or the 90th
  double StatMean(int32_t Col) const;

 protected:
  void CreateWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void HookTable(TDataTable* Table);
  void UnhookTable();
  // Statistics, captions, labels and boxes again (once painting is on), then one repaint.
  void Refresh();
  // The same for a notice of the table: nothing is rebuilt when the statistics and the
  // names come out as shown.
  void TableChanged();
  void Rebuild(bool Always);
  // True when the labels show the names of the table's columns (and the statistics cover
  // as many columns as it has).
  bool CaptionsShown() const;
  void CalcStatistics();
  // The boxes again, with one repaint; AddBoxes builds them (inside a paint of its caller).
  void BuildBoxes();
  void AddBoxes();
  // False (as AddBoxes stops) when a handler of a notice or event freed the plot; the
  // exceptions of throwing handlers are left in Errors.
  bool PlaceLabels(THandlerErrors& Errors);
  bool SetScaleVisibility(THandlerErrors& Errors);
  // Stores Field = Value when it differs, then rebuilds the boxes.
  template <class T>
  void Change(T& Field, T Value);

  TDataTable* FData = nullptr;
  bool FOwnData = true;
  std::unique_ptr<TBoxPlotLabel> FLabels;

  struct TColStats {
    int32_t Num = 0;
    double Min = 0, Max = 0, Q1 = 0, Q2 = 0, Q3 = 0, P10 = 0, P90 = 0, Mean = 0;
  };
  std::vector<TColStats> FStats;
  std::vector<TColStats> FShown;  // what the boxes were built from
  bool FStale = true;             // the table told of a change while painting was suppressed

  TBoxPlotOrientation FOrientation = TBoxPlotOrientation::bpltVertical;
  double FBoxWidth = 0.5;
  TBoxPlotGridStyle FGridStyle = TBoxPlotGridStyle::bpgsNone;
  bool FShowMinMax = true, FShowMedian = true, FShowMean = true, FShow90Perc = false;
  uint8_t FSymbolMin = 26, FSymbolMax = 26, FSymbolMean = 5, FSymbolMedian = 0, FSymbol90Perc = 0;
  TColor FColorBody = 0xE9E9E9, FColorLines = clBlack, FColorMedian = clBlack, FColorMean = 0xFF0000,
         FColor90Perc = 0xFF0000, FColorMinMax = clBlack;
};

}  // namespace qyr
QYR_PUBLIC_END
