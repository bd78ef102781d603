// Painting of the report list view: data cells, header cells, the message of an empty
// table and the inter-row indicator.
#include <algorithm>
#include <cmath>

#include "base/QYR_stringl.h"
#include "gui/QYR_replist.h"

namespace qyr {

namespace {

// Bit masks on a row's or column's attribute byte: 128 marks a row or column selected and 64 marks
// a row disabled. The view's own code tests the same values.
constexpr uint8_t kRowSelected = 128;
constexpr uint8_t kRowDisabled = 64;
constexpr uint8_t kColSelected = 128;
// Every in-table cell of a password column is drawn as this fixed text. The drawn width therefore
// never depends on the stored value.
const char* const kPwdMask = "******";

// The first n bytes of s, cut back to a character boundary.
std::string HeadBytes(const std::string& s, std::size_t n) {
  // When n reaches the length, the whole string comes back, so an empty s gives an empty result
  // for any n.
  if (n >= s.size()) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  // s[n] is the first byte dropped. Stepping back while it is a continuation byte (top bits 10)
  // keeps a multi-byte character whole. For "aé" (bytes 'a', 0xC3, 0xA9) and n = 2, s[2] is a
  // continuation byte, the cut falls to 1, and the result is "a".
  return s.substr(0, n);
}

// The last n bytes of s, moved forward to a character boundary.
std::string TailBytes(const std::string& s, std::size_t n) {
  if (n >= s.size()) return s;
  // The cut starts at size - n and skips continuation bytes forward, so the tail can be shorter
  // than n. For "éa" (0xC3, 0xA9, 'a') and n = 2, from goes 1 → 2 and the result is "a".
  std::size_t from = s.size() - n;
  while (from < s.size() && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) ++from;
  return s.substr(from);
}

// Splits at every sep and keeps empty pieces. "a||b" gives "a", "", "b"; a trailing sep gives a
// trailing empty piece; an empty string gives one empty piece.
std::vector<std::string> SplitAt(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t p = s.find(sep, from);
    // When no further sep is found, the piece runs to the end of s.
    out.push_back(s.substr(from, p == std::string::npos ? std::string::npos : p - from));
    if (p == std::string::npos) break;
    from = p + 1;
  }
  return out;
}

}  // namespace

// The grid paints every cell through DrawCell first. Over that result this method draws the
// message of an empty table and the inter-row line, which belong to no cell.
void TReportListView::Paint() {
  // Painting stays suppressed from construction until CreateWnd, and while Quiet runs a body.
  // Nothing at all is drawn then.
  if (FSuppressPaint) return;
  const TAlive alive(this);
  TCustomDrawGrid::Paint();  // the cells' handlers may free the view
  if (alive.Gone()) return;
  TCanvas* cv = Canvas();
  const int32_t h = CountHeadRows();
  // With horizontal grid lines each row is followed by a line of GridLineWidth pixels. Without
  // them rows abut and line stays 0.
  const int32_t line = Options().Contains(TGridOption::goHorzLine) ? GridLineWidth() : 0;
  int32_t headSum = 0;
  // headSum is the pixel height of the header rows, without their lines.
  for (int32_t i = 0; i < h; ++i) headSum += RowHeights(i);
  if (NrOfRows() == 0) {
    const int32_t s = headSum + h * std::max(line, 1);
    cv->Brush()->SetStyle(TBrushStyle::bsSolid);
    cv->Brush()->SetColor(Color());
    // With no data rows the grid still keeps one placeholder data row (RecountRows). Clearing
    // everything below the headers hides it.
    cv->FillRect(TRect(0, s, ClientWidth(), ClientHeight()));
    if (!FEmptyMsg.empty()) {
      cv->Font()->Assign(Font());
      cv->Font()->SetColor(FColorEmptyMsg);
      cv->Brush()->SetStyle(TBrushStyle::bsClear);
      // '|' separates the lines of the empty-table message.
      const std::vector<std::string> lines = SplitAt(FEmptyMsg, '|');
      const int32_t n = static_cast<int32_t>(lines.size());
      // The height measured for the whole message serves as the pitch of every line.
      const int32_t th = cv->TextHeight(FEmptyMsg);
      for (int32_t i = 0; i < n; ++i) {
        const std::string& t = lines[static_cast<std::size_t>(i)];
        const int32_t x = (ClientWidth() - cv->TextWidth(t)) / 2;
        const int32_t y = s + ((ClientHeight() - s) + th * (n - 1)) / 2 + th * (i - n) - 2;
        cv->TextOut(x, y, t);
      }
      // The brush goes back to solid for the indicator and later drawing.
      cv->Brush()->SetStyle(TBrushStyle::bsSolid);
    }
  }
  // 0 means no indicator. A value p marks the boundary above data row p, so NrOfRows() + 1 is the
  // boundary below the last row.
  const int32_t p = FInterRowIndi;
  // Boundaries of rows scrolled above the top row are not drawn.
  if (p != 0 && p >= TopRow() && p <= NrOfRows() + 1) {
    // The boundary above data row p: the header rows, then one row pitch per row shown
    // above it.
    const int32_t y = headSum + h * line + (p - TopRow()) * (DefaultRowHeight() + line);
    cv->Pen()->SetColor(FInterRowColor);
    cv->Pen()->SetWidth(FInterRowWidth);
    cv->Pen()->SetStyle(TPenStyle::psSolid);
    cv->MoveTo(0, y);
    cv->LineTo(ClientWidth(), y);
    // The pen width goes back to 1 after the indicator's wider stroke.
    cv->Pen()->SetWidth(1);
  }
}

// Grid row h (the first after h header rows) is data row 1; with h = 2, grid row 5 is data row 4.
// The grid column is mapped through the column order to a 1-based data column.
void TReportListView::DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) {
  const int32_t h = CountHeadRows();
  if (ARow >= h) {
    // A false answer means the render event freed the view. Nothing more is touched then, not even
    // the grid's own DrawCell.
    if (!DrawDataCell(DataCol(ACol), ARow - h + 1, ARect, ACol < FixedCols())) return;
  } else {
    // Header cells have no data row; ARow selects the common band or the column headers.
    DrawHeaderCell(ACol, ARow, ARect);
  }
  // The grid's own step runs after the custom painting, since the constructor turns default
  // drawing off.
  TCustomDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// Draws a raised edge: white on the left and top, gray on the bottom and right. RightX lets the
// common band end at the right edge of its last shown column instead of R.Right.
void TReportListView::RaisedFrame(const TRect& R, int32_t RightX) {
  TCanvas* cv = Canvas();
  cv->Pen()->SetWidth(1);
  cv->Pen()->SetColor(clWhite);
  cv->MoveTo(R.Left, R.Bottom - 1);
  cv->LineTo(R.Left, R.Top);
  cv->LineTo(RightX, R.Top);
  cv->Pen()->SetColor(clGray);
  cv->MoveTo(R.Left, R.Bottom - 1);
  cv->LineTo(RightX - 1, R.Bottom - 1);
  cv->MoveTo(RightX - 1, R.Top);
  cv->LineTo(RightX - 1, R.Bottom);
}

// c is the 1-based data column and r the 1-based data row. A row outside 1..NrOfRows() (the
// placeholder row of an empty table) draws with empty text and no attributes. The result is false
// only when the render event freed the view.
bool TReportListView::DrawDataCell(int32_t c, int32_t r, const TRect& R, bool FixedCell) {
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  const bool inTable = r >= 1 && r <= NrOfRows();
  std::string text = inTable ? FRLData->Strings->GetString(c, r) : std::string();
  if (inTable && GetColumnIsPwd(c)) text = kPwdMask;
  TColor font = FColorNormal;
  TColor bkgd = FRColorNormal;
  // Banding: FRowColPattern rows shaded, then as many normal. With pattern 2, rows 1–2 are shaded,
  // 3–4 normal and 5–6 shaded again.
  if (FRowColPattern > 0 && r >= 1) bkgd = ((r - 1) / FRowColPattern) % 2 == 0 ? FRColorShaded : FRColorNormal;
  TFontStyles styles = Font()->Style();
  const uint8_t ra = inTable ? FRLData->Strings->GetRowAttrib(r) : 0;
  const bool disabledRow = (ra & kRowDisabled) != 0;
  // Selection, disabled and highlight colours apply only while the view is enabled and the row is
  // in the table. A disabled row takes its own colours instead of any selection.
  if (FEnabled && inTable) {
    if (disabledRow) {
      bkgd = FDisabledBkgdColor;
      font = FDisabledTextColor;
    } else {
      const bool rs = (ra & kRowSelected) != 0;
      const bool cs = (FRLData->Strings->GetColAttrib(c) & kColSelected) != 0;
      // Priority: row and column both selected, then the column alone, then the row alone.
      if (rs && cs) {
        bkgd = FSelBothColor;
        font = FSelBothTextColor;
      } else if (cs) {
        bkgd = FSelColColor;
        font = FSelColTextColor;
      } else if (rs) {
        bkgd = FSelRowColor;
        font = FSelRowTextColor;
      }
    }
    // The highlighted row or column overrides both the selection and the disabled colours.
    if (r == FHiLgtRow || c == FHiLgtColumn) {
      bkgd = FHiLgtColor;
      font = FHiLgtTextColor;
      if (FHiLgtBold) styles.Include(TFontStyle::fsBold);
    }
  }
  // A fixed first column always takes the column-header background, whatever its state.
  if (FixedCell) bkgd = FColHdColor;
  if (!FEnabled) font = clInactiveCaption;
  // Pen and brush start as the background colour. The render event may set them apart; the pen
  // then outlines the check box of a disabled row.
  TColor pen = bkgd, brush = bkgd;
  // The event may change the colours, the font styles and the text before anything is drawn.
  if (!RaiseEvent(this, OnBeforeRenderCell, this, c, r, pen, brush, font, styles, text)) return false;
  cv->Font()->SetStyle(styles);
  cv->Font()->SetColor(font);

  // In a check column the first character holds the mark: a blank means unchecked and any other
  // character means checked. The rest is the visible text.
  const TCheckMode mode = FRLData->GetColCheckMode(c);
  const bool checkCol = mode != TCheckMode::cmNone;
  const int32_t colWidth = R.Width();
  // Shortening: measured without the first character (a check mark or the text's own).
  {
    const std::string rest = text.empty() ? std::string() : text.substr(1);
    const int32_t tw = cv->TextWidth(rest);
    // 9 pixels of margins are kept, or 25 when a check box sits at the left.
    const int32_t avail = colWidth - (checkCol ? 25 : 9);
    if (tw > avail && tw > 0) {
      // Bytes kept, in proportion to the room: with avail 90, a measured width of 180 and 40
      // bytes, 90 / 180 × 40 - 4 = 16 bytes stay. At least 1 byte always stays.
      const int32_t t = std::max<int32_t>(
          1, static_cast<int32_t>(std::lround(static_cast<double>(avail) / tw * static_cast<double>(text.size()) - 4)));
      // Right-aligned text keeps its first character (the mark in a check column) and its tail, so
      // the end of a value stays visible. Other text keeps its head.
      if (GetColAlignment(c) == TAlignment::taRightJustify)
        text = text.substr(0, 1) + "..." + TailBytes(text, static_cast<std::size_t>(t));
      else
        text = HeadBytes(text, static_cast<std::size_t>(t)) + "...";
    }
  }
  // Background.
  cv->Brush()->SetStyle(TBrushStyle::bsSolid);
  cv->Brush()->SetColor(brush);
  cv->Pen()->SetWidth(1);
  cv->Pen()->SetColor(brush);
  // Without vertical or horizontal grid lines the fill reaches one pixel further, so no unpainted
  // seam remains between cells.
  const int32_t wider = Options().Contains(TGridOption::goVertLine) ? 0 : 1;
  const int32_t higher = Options().Contains(TGridOption::goHorzLine) ? 0 : 1;
  cv->FillRect(TRect(R.Left, R.Top, R.Right + wider, R.Bottom + higher));
  cv->Pen()->SetColor(pen);

  // Text area: 4 pixels left, 2 top and 5 right inside the cell.
  TRect inner(R.Left + 4, R.Top + 2, R.Right - 5, R.Bottom);
  auto drawText = [&](const std::string& t) {
    int32_t tw = cv->TextWidth(t);
    // Italic glyphs overhang their measured width; 2 extra pixels keep right-aligned italic text
    // from being clipped.
    if (styles.Contains(TFontStyle::fsItalic)) tw += 2;
    int32_t x = inner.Left;
    switch (GetColAlignment(c)) {
      case TAlignment::taRightJustify: x = inner.Right - tw; break;
      case TAlignment::taCenter: x = (inner.Left + inner.Right) / 2 - tw / 2; break;
      default: break;
    }
    cv->Brush()->SetStyle(TBrushStyle::bsClear);
    // TextRect clips to the inner area; the baseline position starts 1 pixel below the cell top.
    cv->TextRect(inner, x, R.Top + 1, t);
    cv->Brush()->SetStyle(TBrushStyle::bsSolid);
  };
  if (!checkCol) {
    drawText(text);
  } else if (text.size() > 1 || FShowEmptyCBx) {
    // The text starts after the 16-pixel box area.
    inner.Left += 16;
    const bool checked = !text.empty() && text[0] != ' ';
    drawText(text.empty() ? text : text.substr(1));
    if (!FROCheckMarks) {
      TColor outline = disabledRow ? pen : clBtnShadow;
      if (!FEnabled) outline = clInactiveCaption;
      cv->Pen()->SetColor(outline);
      cv->Brush()->SetColor(brush);
      const int32_t L = R.Left, T = R.Top;
      // Box or circle spans 11 pixels from (4, 4) inside the cell.
      if (mode == TCheckMode::cmRadio)
        cv->Ellipse(L + 4, T + 4, L + 15, T + 15);
      else
        cv->Rectangle(L + 4, T + 4, L + 15, T + 15);
      if (checked) {
        cv->Pen()->SetColor(FEnabled ? font : clInactiveCaption);
        if (mode == TCheckMode::cmRadio) {
          // A filled dot made of five short lines, from T+7 to T+11, the middle three one pixel
          // wider on each side.
          cv->MoveTo(L + 8, T + 7);
          cv->LineTo(L + 11, T + 7);
          for (int32_t i = 0; i < 3; ++i) {
            cv->MoveTo(L + 7, T + 8 + i);
            cv->LineTo(L + 12, T + 8 + i);
          }
          cv->MoveTo(L + 8, T + 11);
          cv->LineTo(L + 11, T + 11);
        } else {
          // The check mark is three stacked strokes, each going down 3 pixels from (6, 8+i) and
          // then up to (13, 5+i).
          for (int32_t i = 0; i < 3; ++i) {
            cv->MoveTo(L + 6, T + 8 + i);
            cv->LineTo(L + 9, T + 11 + i);
            cv->LineTo(L + 13, T + 5 + i);
          }
        }
      }
    }
  }
  // A fixed column's cells get the same raised frame as the headers.
  if (FixedCell) RaisedFrame(R, R.Right);
  return true;
}

void TReportListView::DrawHeaderCell(int32_t ACol, int32_t ARow, const TRect& R) {
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  const bool italic = Font()->Style().Contains(TFontStyle::fsItalic);
  // Row 0 is the common band only while it is visible; otherwise row 0 holds the column headers.
  const bool common = FComHdVis && ARow == 0;
  if (common) {
    // One band over all columns that show: from 0 to the right edge of the last one.
    int32_t rightEdge = R.Right;
    // Hidden columns (zero width) do not extend the band, and it never ends left of this cell's
    // right edge.
    for (int32_t j = 0; j < ColCount(); ++j) {
      const TRect cr = CellRect(j, 0);
      if (cr.Right > cr.Left) rightEdge = std::max(rightEdge, cr.Right);
    }
    const TRect band(0, R.Top, rightEdge, R.Bottom);
    cv->Brush()->SetStyle(TBrushStyle::bsSolid);
    cv->Brush()->SetColor(FComHdColor);
    // The fill runs one pixel past rightEdge, where the black separator is drawn afterwards.
    cv->FillRect(TRect(0, R.Top, rightEdge + 1, R.Bottom));
    cv->Font()->SetColor(FComHdTxtColor);
    cv->Brush()->SetStyle(TBrushStyle::bsClear);
    const std::vector<std::string> lines = SplitAt(CommonHeader(), '\n');
    // "X" is measured for an empty header so the line pitch never becomes 0.
    const int32_t th = cv->TextHeight(CommonHeader().empty() ? std::string("X") : CommonHeader());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& t = lines[i];
      const int32_t tw = cv->TextWidth(t);
      int32_t x = 4;
      // Alignment uses the whole band: right-aligned text ends 5 pixels before rightEdge, and
      // centred text centres on half of it.
      if (FHeaderAlignment == TAlignment::taRightJustify) x = rightEdge - tw - 5;
      else if (FHeaderAlignment == TAlignment::taCenter) x = rightEdge / 2 - tw / 2;
      const int32_t y = R.Top + 2 + static_cast<int32_t>(i) * th;
      TRect clip = band;
      // The first line clips to the whole band. Each later line clips to its own strip, cut at the
      // cell bottom, so a line that does not fit is cut off.
      if (i > 0) clip = TRect(0, y, rightEdge, std::min(R.Bottom, y + th));
      cv->TextRect(clip, x, y, t);
    }
    cv->Brush()->SetStyle(TBrushStyle::bsSolid);
    // The black line at rightEdge separates the band from the empty area right of the last column.
    RaisedFrame(band, rightEdge);
    cv->Pen()->SetColor(clBlack);
    cv->MoveTo(rightEdge, R.Top);
    cv->LineTo(rightEdge, R.Bottom);
    return;
  }
  // Column header.
  const int32_t c = DataCol(ACol);
  cv->Brush()->SetStyle(TBrushStyle::bsSolid);
  cv->Brush()->SetColor(FColHdColor);
  cv->FillRect(R);
  cv->Font()->SetColor(FColHdTxtColor);
  // The column the list was last sorted by reserves 13 pixels for the direction arrow.
  const bool sorted = c == LastSortColumn();
  const int32_t reserve = sorted ? 13 : 0;
  const int32_t colWidth = R.Width();
  const std::vector<std::string> lines = SplitAt(GetColName(c), '\n');
  const int32_t th = cv->TextHeight(GetColName(c).empty() ? std::string("X") : GetColName(c));
  const TRect inner(R.Left + 4, R.Top + 2, R.Right - 5, R.Bottom);
  int32_t arrow = 0;
  cv->Brush()->SetStyle(TBrushStyle::bsClear);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string t = lines[i];
    int32_t tw = cv->TextWidth(t);
    const int32_t avail = colWidth - reserve - 9;
    if (tw > avail && tw > 0) {
      // With avail 60, a width of 120 and 20 bytes: 60 / 120 × 20 - 3 = 7 bytes are kept, then
      // "..." is appended.
      const int32_t n = std::max<int32_t>(
          1, static_cast<int32_t>(std::lround(static_cast<double>(avail) / tw * static_cast<double>(t.size()) - 3)));
      t = HeadBytes(t, static_cast<std::size_t>(n)) + "...";
      tw = cv->TextWidth(t);
    }
    if (italic) tw += 2;
    int32_t x = inner.Left;
    const TAlignment al = GetColAlignment(c);
    if (al == TAlignment::taRightJustify) x = inner.Right - tw;
    else if (al == TAlignment::taCenter) x = (inner.Left + inner.Right) / 2 - tw / 2;
    if (i == 0) {
      const int32_t iw = inner.Width();
      // The arrow's offset from inner.Left comes from the first line only. Right-aligned: 11
      // pixels left of the text. Otherwise: 10 pixels right of it. A left-aligned 40-pixel title
      // puts it at 50. It is capped at colWidth - 11 so it stays in the cell.
      if (al == TAlignment::taRightJustify) arrow = iw - tw - 11;
      else if (al == TAlignment::taCenter) arrow = iw / 2 + tw / 2 + 10;
      else arrow = tw + 10;
      arrow = std::min(arrow, colWidth - 11);
    }
    const int32_t y = R.Top + 2 + static_cast<int32_t>(i) * th;
    TRect clip = inner;
    if (i > 0) clip = TRect(inner.Left, y, inner.Right, std::min(R.Bottom, y + th));
    cv->TextRect(clip, x, y, t);
  }
  cv->Brush()->SetStyle(TBrushStyle::bsSolid);
  if (sorted) {
    // The arrow centres on the middle of the first text line.
    const int32_t x0 = R.Left + 4 + arrow, y0 = R.Top + 2 + th / 2;
    cv->Pen()->SetWidth(1);
    // LastSortOrder true draws a triangle with its apex up; false draws one with its apex down.
    // Gray and white edges give a sunken look.
    if (LastSortOrder()) {
      cv->Pen()->SetColor(clGray);
      cv->MoveTo(x0 - 4, y0 + 3);
      cv->LineTo(x0, y0 - 3);
      cv->Pen()->SetColor(clWhite);
      cv->LineTo(x0 + 4, y0 + 3);
      cv->LineTo(x0 - 4, y0 + 3);
    } else {
      cv->Pen()->SetColor(clWhite);
      cv->MoveTo(x0 + 4, y0 - 3);
      cv->LineTo(x0, y0 + 3);
      cv->Pen()->SetColor(clGray);
      cv->LineTo(x0 - 4, y0 - 3);
      cv->LineTo(x0 + 4, y0 - 3);
    }
  }
  RaisedFrame(R, R.Right);
}

}  // namespace qyr
