// A grid of the library's data-point marks: the mark nearest to the mouse is
// highlighted, a click selects it.
#pragma once

#include <array>
#include <functional>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

using TMarkClickEvent = std::function<void(TObject* Sender, int32_t X, int32_t Y, int32_t Mark)>;

// Mark visibility and positions are arrays indexed by mark number, from 0 to MarkCount-1.
class TMarkSel : public TGraphicControl {
 public:
  explicit TMarkSel(TComponent* AOwner);

  // Grid size, 1..51 each.
  int32_t NrOfColumns() const { return FNrCols; }
  // Values outside 1..51 are ignored, with no clamping.
  void SetNrOfColumns(int32_t Value);
  int32_t NrOfRows() const { return FNrRows; }
  void SetNrOfRows(int32_t Value);
  TColor ColorBackGnd() const { return FColorBG; }
  void SetColorBackGnd(TColor Value);
  TColor ColorMarks() const { return FColorFG; }
  void SetColorMarks(TColor Value);
  TColor ColorHiLiteBG() const { return FColorHiLite; }
  void SetColorHiLiteBG(TColor Value);
  TColor ColorHiLiteSymbol() const { return FColorHiSymb; }
  void SetColorHiLiteSymbol(TColor Value);
  TColor ColorSelBG() const { return FColorSelBG; }
  void SetColorSelBG(TColor Value);
  TColor ColorSelFG() const { return FColorSelFG; }
  void SetColorSelFG(TColor Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  // The selected mark, -1 for none.
  int32_t Selected() const { return FSelected; }
  // Values below -1, or beyond the last mark, are ignored.
  void SetSelected(int32_t Value);
  bool ShowZeroAsCross() const { return FZeroAsCross; }
  void SetShowZeroAsCross(bool Value);
  void SetEnabled(bool Value) override;

  // Marks 1..51 shown or hidden (mark 0 always shows).
  void ShowAllMarks();
  void HideAllMarks();
  // An out-of-range index reads the flag of mark 0, which stays true.
  bool GetVis(int32_t ix) const;
  // Index 0 and out-of-range indices are ignored, so mark 0 cannot be hidden.
  void SetVis(int32_t ix, bool Value);
  // The mark under the highlight.
  int32_t HighLighted() const { return FLastHiLite; }
  // Where mark ix stands (its position computed as for drawing; shown marks only).
  TPoint MarkCoords(int32_t ix) const;

  // Raised with the click position and the nearest mark, which is already the selection when the
  // handler runs.
  TMarkClickEvent OnMarkClick;
  TMarkClickEvent OnMarkDblClick;

 protected:
  void Paint() override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  // Must run before FMarkCoords or the spacing fields are read; Paint, NearestMark and MarkCoords
  // call it first.
  void PlaceMarks();
  int32_t NearestMark(int32_t X, int32_t Y);
  // Uses the coordinates and spacing from the last PlaceMarks.
  void DrawCell(TCanvas* C, int32_t Mark, bool HiLite);
  void MarkChosen(int32_t X, int32_t Y, bool Double);
  void Colors(TColor& Bg, TColor& Fg, TColor& SelBg, TColor& SelFg) const;

  std::array<bool, MarkCount> FMarkVis{};
  // Meaningful only for visible marks, as of the last PlaceMarks.
  std::array<TPoint, MarkCount> FMarkCoords{};
  TColor FColorBG = clBtnFace;
  TColor FColorFG = clBlack;
  TColor FColorSelFG = clNavy;
  TColor FColorSelBG = clWhite;
  // -1 means no mark is selected.
  int32_t FSelected = -1;
  TFrameStyle FFrameStyle = TFrameStyle::fsEngraved;
  // Stays 0 until the mouse first moves to a different mark.
  int32_t FLastHiLite = 0;
  TColor FColorHiLite = clRed;
  TColor FColorHiSymb = clWhite;
  int32_t FNrCols = 8;
  int32_t FNrRows = 6;
  bool FZeroAsCross = true;
  int32_t FMarkMarginHorz = 0;
  int32_t FMarkMarginVert = 0;
  // Pixel spacing between cell centres, overwritten by PlaceMarks from the control size.
  int32_t FMarkDistHorz = 1;
  int32_t FMarkDistVert = 1;
};

}  // namespace qyr
QYR_PUBLIC_END
