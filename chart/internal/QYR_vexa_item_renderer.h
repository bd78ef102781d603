// The chart's item renderer: the state one RenderItems call keeps (remembered canvas
// properties, the polyline buffer, the duplicate-mark grid) and one drawing method per item
// kind.  RenderItems sets it up and hands it each visible item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "internal/QYR_markstamp.h"

namespace qyr::detail {

// A pixel position from a double: NaN gives 0, and the value is limited to +-1e9 first, so
// that offsets added to it cannot overflow.
int32_t RoundPixel(double V);

class TItemRenderer {
 public:
  // Makes the duplicate-mark grid when the chart asks for one; the canvas is not touched.
  TItemRenderer(const TCustomVexa& Chart, TBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, bool BlackWhite);
  // Gives the canvas the starting pen, brush and font.
  void Start();

  // A line-to item without a position: the curve breaks, the next line-to starts anew.
  void BreakCurve();
  // Takes the item's colours and pen width; every kind but line-to flushes the pending
  // polyline, and every kind but the pen moves takes the item's pen style.
  void BeginItem(const TChartItem& It);

  void Mark(const TChartItem& It);              // ikMark
  void Line(const TChartItem& It);              // ikLine
  void LineTo(const TChartItem& It);            // ikLineTo
  // Count line-to items drawn like It at the positions XY (X and Y in turn), as LineTo and
  // BreakCurve would draw them one by one.
  void LineToRun(const TChartItem& It, const double* XY, int32_t Count);
  void Rectangle(const TChartItem& It);         // ikRectangle
  void BevelledRectangle(const TChartItem& It); // ikBevelRect
  void Bar3D(const TChartItem& It);             // ikBar3D
  void Text(const TChartItem& It);              // ikText, ikTextOffset
  void MoveTo(const TChartItem& It);            // ikMoveTo
  void Ellipse(const TChartItem& It);           // ikEllipse
  void MoveBy(const TChartItem& It);            // ikMoveBy
  void LineBy(const TChartItem& It);            // ikLineBy
  void Arrow(const TChartItem& It);             // ikArrow
  void PixelRectangle(const TChartItem& It);    // ikPixelRect
  void ErrorBar(const TChartItem& It);          // ikErrorBar

  // Draws the pending polyline and leaves the pen one pixel wide.
  void Finish();

 private:
  void PenColor(TColor C);
  void PenStyle(TPenStyle S);
  void BrushColor(TColor C);
  void FontColor(TColor C);
  void Flush();
  void AddPoint(double StartX, double StartY, TPoint P);
  void PushPoint(TPoint P);
  void BufferPoint(TPoint P);
  void CloseColumn();
  void LineF(double X0, double Y0, double X1, double Y1);
  void TakeLinePen(const TChartItem& It);
  void LineToPixel(double PX, double PY);
  TPoint Shifted(double X, double Y) const;
  TPoint MapClip(int32_t Layer, double X, double Y) const;
  void MapF(int32_t Layer, double X, double Y, double& PX, double& PY) const;
  void BoxOrPixel(TPoint A, TPoint B, bool Ellipse);
  void StartMark(const TChartItem& It);
  void FigurePenAndBrush(const TChartItem& It);
  bool TextOutside(TPoint P, const std::string& Text, int32_t H) const;

  const TCustomVexa& FChart;
  TCanvas* FC;
  bool FPrinter;
  bool FBlackWhite;
  TMarkStamper FMarks;
  int32_t FDx, FDy;   // control pixels to bitmap pixels
  TRect FTextArea;    // texts wholly outside it are left out (bitmap pixels)
  // The colours of the current item.
  TColor FItemColor = clBlack, FItemFill = clBlack;
  // Remembered canvas properties: the canvas is told only of changes.
  int32_t FWidth = 1;
  TColor FPen = clBlack, FBrush = clBlack, FFont = clBlack;
  TPenStyle FStyle = TPenStyle::psSolid;
  // The polyline buffer (bitmap pixels) and positions (control pixels, unrounded).
  std::vector<TPoint> FBuf;
  double FLastX, FLastY;  // the point the next line-to starts from
  double FPenX, FPenY;    // the pen position
  // Points of the polyline in one pixel column: only the column's first, lowest, highest and
  // last point go into the buffer (FReduce), which lights the same pixels for a solid
  // one-pixel pen copying its colour.  FColumnCount counts the points after the first.
  bool FReduce = false;
  bool FColumnOpen = false;
  TPoint FColumnLow, FColumnHigh, FColumnLast;
  int64_t FColumnLowAt = 0, FColumnHighAt = 0, FColumnCount = 0;
  // The duplicate-mark grid: mark codes, -1 where empty; empty when not in use.
  std::vector<int16_t> FOcc;
  int64_t FGridW = 0, FGridH = 0;
  int32_t FGridD = 0;
};

}  // namespace qyr::detail
