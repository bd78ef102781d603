/*
 * Shows the marks as cells of a grid, highlights the mark nearest the mouse and selects the one
 * clicked. PlaceMarks recomputes the cell spacing from the control size and gives the visible
 * marks grid positions in index order, so Paint, NearestMark and MarkCoords each call it before
 * reading positions. Paint draws the whole grid into a bitmap through DrawCell. MouseMove and
 * MarkChosen redraw only the cells whose highlight changes, directly on the control's canvas.
 * Handlers raised by the base mouse methods or by the click events may free the control, so each
 * such call is followed by a TAlive check.
 */
#include "gui/QYR_marksel.h"

#include <limits>

#include "platform/Graphics.h"

namespace qyr {

TMarkSel::TMarkSel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Every mark starts visible.
  FMarkVis.fill(true);
  SetBounds(Left(), Top(), 236, 178);
}

void TMarkSel::SetNrOfColumns(int32_t Value) {
  // The current value and anything outside 1..51 are ignored, with no repaint.
  if (Value == FNrCols || Value < 1 || Value > 51) return;
  FNrCols = Value;
  Repaint();
}

void TMarkSel::SetNrOfRows(int32_t Value) {
  if (Value == FNrRows || Value < 1 || Value > 51) return;
  FNrRows = Value;
  Repaint();
}

void TMarkSel::SetColorBackGnd(TColor Value) {
  FColorBG = Value;
  Repaint();
}
void TMarkSel::SetColorMarks(TColor Value) {
  FColorFG = Value;
  Repaint();
}
void TMarkSel::SetColorHiLiteBG(TColor Value) {
  FColorHiLite = Value;
  Repaint();
}
void TMarkSel::SetColorHiLiteSymbol(TColor Value) {
  FColorHiSymb = Value;
  Repaint();
}
void TMarkSel::SetColorSelBG(TColor Value) {
  FColorSelBG = Value;
  Repaint();
}
void TMarkSel::SetColorSelFG(TColor Value) {
  FColorSelFG = Value;
  Repaint();
}

void TMarkSel::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Repaint();
}

void TMarkSel::SetSelected(int32_t Value) {
  // -1 clears the selection; any other value outside 0..MarkCount-1 is ignored.
  if (Value == FSelected || Value < -1 || Value >= MarkCount) return;
  FSelected = Value;
  Repaint();
}

void TMarkSel::SetShowZeroAsCross(bool Value) {
  FZeroAsCross = Value;
  Invalidate();
}

void TMarkSel::SetEnabled(bool Value) {
  TGraphicControl::SetEnabled(Value);
  Invalidate();
}

void TMarkSel::ShowAllMarks() {
  // The loop starts at 1, so mark 0 stays visible whatever this method or HideAllMarks does.
  for (int32_t i = 1; i < MarkCount; ++i) FMarkVis[static_cast<size_t>(i)] = true;
  Repaint();
}

void TMarkSel::HideAllMarks() {
  for (int32_t i = 1; i < MarkCount; ++i) FMarkVis[static_cast<size_t>(i)] = false;
  Repaint();
}

bool TMarkSel::GetVis(int32_t ix) const {
  // An out-of-range index reports the visibility of mark 0.
  if (ix < 0 || ix >= MarkCount) ix = 0;
  return FMarkVis[static_cast<size_t>(ix)];
}

void TMarkSel::SetVis(int32_t ix, bool Value) {
  if (ix < 1 || ix >= MarkCount) return;
  FMarkVis[static_cast<size_t>(ix)] = Value;
  Repaint();
}

TPoint TMarkSel::MarkCoords(int32_t ix) const {
  if (ix < 0 || ix >= MarkCount) return TPoint();
  // Positions are recomputed on each query because the size or the visibility may have changed
  // since the last paint; the const_cast lets this const query refresh them.
  const_cast<TMarkSel*>(this)->PlaceMarks();
  return FMarkCoords[static_cast<size_t>(ix)];
}

void TMarkSel::PlaceMarks() {
  // Two pixels are left on each side: a width of 236 with 8 columns gives (236-4)/8 = 29 pixels
  // per cell, and each mark sits 14 pixels in from its cell's left edge.
  FMarkDistHorz = (Width() - 4) / FNrCols;
  FMarkDistVert = (Height() - 4) / FNrRows;
  FMarkMarginHorz = FMarkDistHorz / 2;
  FMarkMarginVert = FMarkDistVert / 2;
  int32_t k = 0;
  for (int32_t i = 0; i < MarkCount; ++i) {
    // Hidden marks keep their old coordinates and take no slot; k counts only visible marks, so
    // the visible ones close up and fill row by row.
    if (!FMarkVis[static_cast<size_t>(i)]) continue;
    // With 8 columns, the tenth visible mark (k = 9) lands in column 1 of row 1.
    FMarkCoords[static_cast<size_t>(i)] =
        TPoint(FMarkMarginHorz + FMarkDistHorz * (k % FNrCols), FMarkMarginVert + (k / FNrCols) * FMarkDistVert);
    ++k;
  }
}

void TMarkSel::Colors(TColor& Bg, TColor& Fg, TColor& SelBg, TColor& SelFg) const {
  // A disabled selector ignores the configured colours and shows fixed greys.
  if (Enabled()) {
    Bg = FColorBG;
    Fg = FColorFG;
    SelBg = FColorSelBG;
    SelFg = FColorSelFG;
  } else {
    Bg = clSilver;
    Fg = clGray;
    SelBg = TColor(0xDEDEDE);
    SelFg = clGray;
  }
}

// One mark with its cell: plain, selected or under the highlight.
void TMarkSel::DrawCell(TCanvas* C, int32_t Mark, bool HiLite) {
  TColor bg, fg, selBg, selFg;
  Colors(bg, fg, selBg, selFg);
  const TPoint p = FMarkCoords[static_cast<size_t>(Mark)];
  const int32_t w2 = FMarkDistHorz / 2, h2 = FMarkDistVert / 2;
  TColor markColor = fg, cellColor = bg;
  C->Pen()->SetMode(TPenMode::pmCopy);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  if (HiLite) {
    C->Pen()->SetColor(FColorHiLite);
    C->Brush()->SetColor(FColorHiLite);
    C->Rectangle(p.X - w2 + 4, p.Y - h2 + 4, p.X + w2 + 2, p.Y + h2 + 2);
    markColor = cellColor = FColorHiLite;
    markColor = FColorHiSymb;
  } else if (Mark == FSelected) {
    C->Pen()->SetColor(selFg);
    C->Brush()->SetColor(selBg);
    C->Rectangle(p.X - w2 + 3, p.Y - h2 + 3, p.X + w2 + 3, p.Y + h2 + 3);
    markColor = selFg;
    cellColor = selBg;
  } else {
    C->Pen()->SetColor(bg);
    C->Brush()->SetColor(bg);
    C->Rectangle(p.X - w2 + 3, p.Y - h2 + 3, p.X + w2 + 3, p.Y + h2 + 3);
  }
  if (HiLite) cellColor = FColorHiLite;
  C->Pen()->SetColor(markColor);
  C->Brush()->SetColor(cellColor);
  // Mark 0 cannot be hidden and is placed first, so its cell is always the top-left one; the cross
  // is drawn there from fixed corner coordinates rather than from p.
  if (Mark == 0 && FZeroAsCross) {
    C->MoveTo(4, 4);
    C->LineTo(FMarkDistHorz + 1, FMarkDistVert + 1);
    C->MoveTo(4, FMarkDistVert);
    C->LineTo(FMarkDistHorz + 1, 3);
  } else {
    // The 2-pixel offset matches the border that PlaceMarks leaves around the grid.
    DrawMarkOnCanvas(C, static_cast<uint8_t>(Mark), p.X + 2, p.Y + 2);
  }
}

void TMarkSel::Paint() {
  PlaceMarks();
  TColor bg, fg, selBg, selFg;
  Colors(bg, fg, selBg, selFg);
  TBitmap bmp(Width(), Height());
  TCanvas* c = bmp.Canvas();
  {
    TCanvasBatch batch(c);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(bg);
    c->FillRect(Rect(0, 0, Width(), Height()));
    // Only visible marks get a cell; the rest of the face keeps the background fill.
    for (int32_t i = 0; i < MarkCount; ++i)
      if (FMarkVis[static_cast<size_t>(i)]) DrawCell(c, i, false);
    // The frame's last colour is the mark colour, so the frame greys out together with the marks
    // when the control is disabled.
    DrawFrame(c, FFrameStyle, 0, 0, Width() - 1, Height() - 1, clWhite, clSilver, clGray, clBlack, fg);
  }
  Canvas()->Draw(0, 0, &bmp);
  (void)RaiseEvent(this, OnPaint, this);
}

int32_t TMarkSel::NearestMark(int32_t X, int32_t Y) {
  PlaceMarks();
  // Mark 0 is always visible, so starting at 0 gives a real candidate; ties go to the lower index
  // because only a strictly smaller distance replaces the best.
  int32_t best = 0;
  int64_t bestDist = std::numeric_limits<int64_t>::max();
  for (int32_t i = 0; i < MarkCount; ++i) {
    if (!FMarkVis[static_cast<size_t>(i)]) continue;
    const TPoint p = FMarkCoords[static_cast<size_t>(i)];
    // Squared distances are held in 64 bits, which avoids overflow and any square root.
    const int64_t dx = int64_t(X) - p.X, dy = int64_t(Y) - p.Y;
    const int64_t d = dx * dx + dy * dy;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

void TMarkSel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseMove(Shift, X, Y);  // OnMouseMove may free the selector
  if (alive.Gone()) return;
  const int32_t m = NearestMark(X, Y);
  // While the mouse stays within the same mark's nearest region, nothing is redrawn.
  if (m == FLastHiLite) return;
  TCanvas* c = Canvas();
  {
    TCanvasBatch batch(c);
    // The old highlight is redrawn plain, showing selection colours if that mark is selected, but
    // only if the mark is still visible.
    if (FMarkVis[static_cast<size_t>(FLastHiLite)]) DrawCell(c, FLastHiLite, false);
    FLastHiLite = m;
    DrawCell(c, m, true);
  }
  UpdateScreen();
}

void TMarkSel::MarkChosen(int32_t X, int32_t Y, bool Double) {
  // (-1, -1) counts as no position, and nothing is chosen.
  if (X == -1 && Y == -1) return;
  const int32_t m = NearestMark(X, Y);
  // The selection is set directly, without SetSelected's range check and repaint, so the click
  // handler already sees the new Selected.
  FSelected = m;
  // A false result from RaiseEvent means the handler freed the selector, so nothing more may touch
  // it.
  if (!RaiseEvent(this, Double ? OnMarkDblClick : OnMarkClick, this, X, Y, m)) return;
  const TAlive alive(this);
  // The full repaint shows the new selection; the highlight is then drawn over it so the chosen
  // mark stays highlighted.
  Repaint();  // OnPaint may free the selector
  if (alive.Gone()) return;
  FLastHiLite = m;
  TCanvas* c = Canvas();
  {
    TCanvasBatch batch(c);
    DrawCell(c, m, true);
  }
  UpdateScreen();
}

void TMarkSel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);  // OnMouseUp may free the selector
  if (alive.Gone()) return;
  // Only a release of the left button selects a mark.
  if (Button == TMouseButton::mbLeft) MarkChosen(X, Y, false);
}

void TMarkSel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);  // OnMouseDown may free the selector
  if (alive.Gone()) return;
  // A double-click is handled on the left button's second press and raises OnMarkDblClick instead
  // of OnMarkClick.
  if (Button == TMouseButton::mbLeft && Shift.Contains(TShiftStateItem::ssDouble)) MarkChosen(X, Y, true);
}

}  // namespace qyr
