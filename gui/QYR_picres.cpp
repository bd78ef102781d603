/*
 * Draws the GUI's picture resources in code and hands out copies of them. Sheets maps each on/off
 * picture name to a full sheet size and a painter. DrawSheet paints the "on" state in the top-left
 * quarter and the "off" state in the top-right quarter, then writes a greyed copy of that top half
 * into the bottom half. Names not in Sheets go to DrawSegment and then DrawMenuBox. LoadGuiPicture
 * keeps the first drawing of each name in a mutex-guarded cache and returns a new bitmap assigned
 * from it. GuiPictureNames lists every name in a fixed order.
 */
#include "gui/QYR_picres.h"

#include <functional>
#include <map>
#include <mutex>

namespace qyr {

namespace {

using Painter = std::function<void(TCanvas* c, int32_t x, int32_t y, int32_t w, int32_t h, bool on)>;

// Every shape helper starts from a 1-pixel solid pen in copy mode and a solid brush, so no setting
// left on the canvas by an earlier shape carries over into the next one.
void Solid(TCanvas* c, TColor pen, TColor brush) {
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetWidth(1);
  c->Pen()->SetMode(TPenMode::pmCopy);
  c->Pen()->SetColor(pen);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(brush);
}

// l, t, r and b are offsets from the origin (x, y). A painter therefore draws in local
// coordinates, and the same painter serves the on half at x = 0 and the off half at x = w.
void Box(TCanvas* c, int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b, TColor pen, TColor brush) {
  Solid(c, pen, brush);
  c->Rectangle(x + l, y + t, x + r, y + b);
}

// Same offset scheme as Box, applied to the ellipse's bounding rectangle.
void Disc(TCanvas* c, int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b, TColor pen, TColor brush) {
  Solid(c, pen, brush);
  c->Ellipse(x + l, y + t, x + r, y + b);
}

// pts arrives by value, so shifting every point by (x, y) leaves the caller's list alone; the
// result is filled with brush and outlined with pen.
void Poly(TCanvas* c, int32_t x, int32_t y, std::vector<TPoint> pts, TColor pen, TColor brush) {
  for (auto& p : pts) p = TPoint(p.X + x, p.Y + y);
  Solid(c, pen, brush);
  c->Polygon(pts);
}

// Open polyline translated like Poly. The brush is set to the pen colour only so that Solid can be
// reused.
void Line(TCanvas* c, int32_t x, int32_t y, std::vector<TPoint> pts, TColor pen) {
  for (auto& p : pts) p = TPoint(p.X + x, p.Y + y);
  Solid(c, pen, pen);
  c->Polyline(pts);
}

// Colours shared by several painters; kGreen and kRed mark the on and off states of the coloured
// pictures.
constexpr TColor kDark = TColor(0x404040);
constexpr TColor kGreen = TColor(0x00C000);
constexpr TColor kRed = TColor(0x0000E0);

// Arrows in a square of side s pointing up, right, down or left.
std::vector<TPoint> Arrow(int32_t s, int dir) {
  // m is the centre, a is half the shaft width and e is the far inset. For s = 25 (the quarter
  // width of a 50-wide arrow sheet), m = 12, a = 4 and e = 22. The up arrow then has its tip at
  // (12, 2), its wings at (22, 12) and (2, 12), and a shaft running from x 8 to 16 down to y 22.
  const int32_t m = s / 2, a = s / 6, e = s - 3;
  std::vector<TPoint> up{{m, 2}, {e, m}, {m + a, m}, {m + a, e}, {m - a, e}, {m - a, m}, {2, m}};
  for (auto& p : up) {
    TPoint q = p;
    // (X, Y) becomes (s-1-Y, X). With s = 25 the tip (12, 2) moves to (22, 12), so dir 1 points
    // right, 2 down and 3 left.
    for (int k = 0; k < dir; ++k) q = TPoint(s - 1 - q.Y, q.X);  // a quarter turn clockwise
    p = q;
  }
  return up;
}

// Draws an 18-pixel face with two eye bars. The smile mouth has its ends higher than its middle;
// the other mouth has them lower.
void Smiley(TCanvas* c, int32_t x, int32_t y, TColor face, bool smile) {
  Disc(c, x, y, 1, 1, 17, 17, clBlack, face);
  Box(c, x, y, 5, 5, 7, 8, clBlack, clBlack);
  Box(c, x, y, 11, 5, 13, 8, clBlack, clBlack);
  if (smile)
    Line(c, x, y, {{4, 10}, {6, 13}, {11, 13}, {14, 9}}, clBlack);
  else
    Line(c, x, y, {{4, 14}, {6, 12}, {11, 12}, {14, 15}}, clBlack);
}

// Built once on first use as a function-local static. Each TSize is the whole sheet, and each
// painter draws one quarter. For CHECKBOX, 32 x 32 gives 16 x 16 pictures. Most painters ignore
// the w and h they are passed; the arrows use w.
const std::map<std::string, std::pair<TSize, Painter>>& Sheets() {
  static const std::map<std::string, std::pair<TSize, Painter>> sheets = {
      {"CHECKBOX", {TSize{32, 32}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // A grey outer frame around a darker inner frame gives the sunken white box.
         Box(c, x, y, 1, 1, 15, 15, TColor(0x808080), clWhite);
         Box(c, x, y, 2, 2, 14, 14, kDark, clWhite);
         // The tick is drawn three times, each one pixel lower, to make it three pixels thick.
         if (on)
           for (int32_t d = 0; d < 3; ++d) Line(c, x, y, {{4, 6 + d}, {6, 8 + d}, {11, 3 + d}}, clBlack);
       }}},
      {"RADIOBUT", {TSize{28, 28}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Disc(c, x, y, 1, 1, 13, 13, kDark, clWhite);
         if (on) Disc(c, x, y, 4, 4, 10, 10, clBlack, clBlack);
       }}},
      {"SLIDETOPBOT", {TSize{36, 60}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Box(c, x, y, 7, 2, 11, 28, kDark, TColor(0x808080));
         // In the 18 x 30 quarter the track spans y 2..28. The knob covers 2..12 when on and
         // 18..28 when off.
         const int32_t k = on ? 2 : 18;
         Box(c, x, y, 2, k, 16, k + 10, clBlack, clSilver);
         Line(c, x, y, {{4, k + 5}, {14, k + 5}}, kDark);
       }}},
      {"SLIDELFTRGT", {TSize{60, 36}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Box(c, x, y, 2, 7, 28, 11, kDark, TColor(0x808080));
         // Horizontal counterpart: the knob sits at x 18..28 when on and at 2..12 when off.
         const int32_t k = on ? 18 : 2;
         Box(c, x, y, k, 2, k + 10, 16, clBlack, clSilver);
         Line(c, x, y, {{k + 5, 4}, {k + 5, 14}}, kDark);
       }}},
      {"COLSLIDETB", {TSize{36, 60}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // The track fill shows the state as well as the knob position, which is 3..13 when on and
         // 17..27 when off.
         Box(c, x, y, 4, 1, 14, 29, clBlack, on ? kGreen : kRed);
         const int32_t k = on ? 3 : 17;
         Box(c, x, y, 1, k, 17, k + 10, clBlack, clSilver);
         Line(c, x, y, {{3, k + 5}, {15, k + 5}}, kDark);
       }}},
      {"COLSLIDELR", {TSize{60, 36}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Box(c, x, y, 1, 4, 29, 14, clBlack, on ? kGreen : kRed);
         const int32_t k = on ? 17 : 3;
         Box(c, x, y, k, 1, k + 10, 17, clBlack, clSilver);
         Line(c, x, y, {{k + 5, 3}, {k + 5, 15}}, kDark);
       }}},
      {"LEDREDGREEN", {TSize{28, 28}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Disc(c, x, y, 1, 1, 13, 13, TColor(0x202020), on ? kGreen : kRed);
         // The small white disc is drawn in both states.
         Disc(c, x, y, 4, 3, 7, 6, clWhite, clWhite);
       }}},
      {"ARROWTR", {TSize{50, 50}, [](TCanvas* c, int32_t x, int32_t y, int32_t w, int32_t, bool on) {
         // On points up (dir 0), off points right. ARROWUD uses up and down, and ARROWLR uses
         // right and left.
         Poly(c, x, y, Arrow(w, on ? 0 : 1), clBlack, on ? kGreen : kRed);
       }}},
      {"ARROWUD", {TSize{50, 50}, [](TCanvas* c, int32_t x, int32_t y, int32_t w, int32_t, bool on) {
         Poly(c, x, y, Arrow(w, on ? 0 : 2), clBlack, on ? kGreen : kRed);
       }}},
      {"ARROWLR", {TSize{50, 50}, [](TCanvas* c, int32_t x, int32_t y, int32_t w, int32_t, bool on) {
         Poly(c, x, y, Arrow(w, on ? 1 : 3), clBlack, on ? kGreen : kRed);
       }}},
      {"TRAFFICLGT", {TSize{62, 62}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // The housing is drawn first, then the two lamps, each filled with one of two colours
         // chosen by the state.
         Box(c, x, y, 7, 1, 24, 30, clBlack, TColor(0x303030));
         Disc(c, x, y, 10, 3, 21, 14, clBlack, on ? TColor(0x000040) : TColor(0x0000FF));
         Disc(c, x, y, 10, 16, 21, 27, clBlack, on ? TColor(0x00D000) : TColor(0x004000));
       }}},
      {"BEVELEDLED", {TSize{34, 34}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Disc(c, x, y, 0, 0, 17, 17, kDark, TColor(0x909090));
         Disc(c, x, y, 3, 3, 14, 14, TColor(0x202020), on ? TColor(0x00FF00) : TColor(0x004000));
         // The highlight appears only in the on state.
         if (on) Disc(c, x, y, 5, 5, 8, 8, clWhite, clWhite);
       }}},
      {"SMILEYS", {TSize{36, 36}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Smiley(c, x, y, TColor(0x00E0FF), on);
       }}},
      {"SMILEYRG", {TSize{36, 36}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Smiley(c, x, y, on ? kGreen : kRed, on);
       }}},
      {"BULB", {TSize{78, 98}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // The quarter is 39 x 49. Glass and neck share one fill; the wire, base and thread lines
         // follow in that order, so each later part is drawn over the earlier ones.
         Disc(c, x, y, 4, 2, 35, 33, kDark, on ? TColor(0x40FFFF) : TColor(0xE0E0E0));
         Poly(c, x, y, {{12, 29}, {26, 29}, {25, 36}, {13, 36}}, kDark, on ? TColor(0x40FFFF) : TColor(0xE0E0E0));
         const TColor wire = on ? TColor(0x0080FF) : TColor(0x707070);
         Line(c, x, y, {{15, 30}, {15, 17}, {19, 13}, {23, 17}, {23, 30}}, wire);
         Box(c, x, y, 12, 36, 27, 47, clBlack, TColor(0x909090));
         // Thread lines are drawn at y = 39, 42 and 45.
         for (int32_t k = 39; k < 46; k += 3) Line(c, x, y, {{13, k}, {26, k}}, kDark);
       }}},
      {"BUTLAMP", {TSize{98, 48}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // Light lines on the top and left edges and darker lines on the bottom and right edges
         // give a raised bevel around the lamp disc.
         Box(c, x, y, 1, 1, 48, 23, clBlack, clSilver);
         Line(c, x, y, {{2, 21}, {2, 2}, {47, 2}}, clWhite);
         Line(c, x, y, {{46, 3}, {46, 21}, {2, 21}}, TColor(0x808080));
         Disc(c, x, y, 18, 5, 31, 18, clBlack, on ? TColor(0x00FF00) : TColor(0x005000));
       }}},
      {"HDLEFT", {TSize{96, 32}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // The two halves swap their fills with the state, and when on, a green bar is drawn in
         // the left half.
         Box(c, x, y, 1, 0, 47, 16, clBlack, kDark);
         Box(c, x, y, 2, 2, 24, 14, clBlack, on ? TColor(0x202020) : TColor(0xA0A0A0));
         Box(c, x, y, 24, 2, 46, 14, clBlack, on ? TColor(0xA0A0A0) : TColor(0x202020));
         if (on) Box(c, x, y, 6, 6, 20, 10, kGreen, kGreen);
       }}},
      {"HDRIGHT", {TSize{96, 32}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // Mirror of HDLEFT, with the green bar in the right half.
         Box(c, x, y, 1, 0, 47, 16, clBlack, kDark);
         Box(c, x, y, 2, 2, 24, 14, clBlack, on ? TColor(0xA0A0A0) : TColor(0x202020));
         Box(c, x, y, 24, 2, 46, 14, clBlack, on ? TColor(0x202020) : TColor(0xA0A0A0));
         if (on) Box(c, x, y, 28, 6, 42, 10, kGreen, kGreen);
       }}},
      {"USER1", {TSize{48, 48}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // A power sign: a ring open at the top with a bar through the gap.
         const TColor col = on ? kGreen : TColor(0x606060);
         // Order matters: the inner disc filled with OnOffKeyColor hollows out the ring, the
         // key-coloured box then clears the gap at the top, and only after that is the bar drawn
         // through it.
         Disc(c, x, y, 2, 3, 22, 23, col, col);
         Disc(c, x, y, 6, 7, 18, 19, col, OnOffKeyColor);
         Box(c, x, y, 9, 1, 15, 10, OnOffKeyColor, OnOffKeyColor);
         Box(c, x, y, 11, 1, 13, 12, col, col);
       }}},
      {"USER2", {TSize{48, 48}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // Ten-point outline. When off it is filled with the key colour, so only the outline stays
         // opaque.
         Poly(c, x, y, {{12, 1}, {15, 9}, {23, 9}, {17, 14}, {19, 22}, {12, 17}, {5, 22}, {7, 14}, {1, 9}, {9, 9}},
              clBlack, on ? TColor(0x00D0FF) : OnOffKeyColor);
       }}},
      {"USER3", {TSize{48, 48}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // Same scheme as USER2: only the on state fills the shape.
         const TColor fill = on ? kRed : OnOffKeyColor;
         Poly(c, x, y, {{12, 7}, {15, 3}, {19, 3}, {22, 7}, {22, 11}, {12, 22}, {2, 11}, {2, 7}, {5, 3}, {9, 3}},
              clBlack, fill);
       }}},
      {"USER4", {TSize{48, 48}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         Box(c, x, y, 3, 3, 21, 21, clBlack, on ? TColor(0xC06000) : OnOffKeyColor);
         // When off, an inner frame in the on colour is drawn just inside the black border, with a
         // key-coloured fill.
         if (!on) Box(c, x, y, 4, 4, 20, 20, TColor(0xC06000), OnOffKeyColor);
       }}},
      {"USER5", {TSize{48, 48}, [](TCanvas* c, int32_t x, int32_t y, int32_t, int32_t, bool on) {
         // Four-point outline with a fill only in the on state.
         Poly(c, x, y, {{12, 1}, {23, 12}, {12, 23}, {1, 12}}, clBlack, on ? TColor(0x0080FF) : OnOffKeyColor);
       }}},
  };
  return sheets;
}

// The disabled form of a picture: every colour becomes a light grey of its brightness.
TColor Greyed(TColor c) {
  // Rec. 601 weights sum to 1000, so lum stays within 0..255. It is then mapped onto 112..224:
  // black gives 112 and white gives 112 + 255*112/255 = 224.
  const int32_t lum = (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
  const auto g = static_cast<uint8_t>(112 + lum * 112 / 255);
  return RGB(g, g, g);
}

// w and h are half the sheet size, so each picture occupies one quarter: the on state top-left,
// the off state top-right, and greyed copies of both below them.
std::unique_ptr<TBitmap> DrawSheet(const TSize& size, const Painter& paint) {
  auto bmp = std::make_unique<TBitmap>(size.cx, size.cy);
  bmp->SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp->Canvas();
  const int32_t w = size.cx / 2, h = size.cy / 2;
  {
    // This block limits the batch to the drawing phase, so it ends before the pixel-by-pixel pass
    // below.
    TCanvasBatch batch(c);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(OnOffKeyColor);
    // Any pixel that no painter touches keeps OnOffKeyColor, which marks it transparent.
    c->FillRect(Rect(0, 0, size.cx, size.cy));
    // Clipping keeps each state's painter inside its own quarter, so a shape that overshoots
    // cannot spill into the other state.
    c->SetClipRect(Rect(0, 0, w, h));
    paint(c, 0, 0, w, h, true);
    c->SetClipRect(Rect(w, 0, 2 * w, h));
    paint(c, w, 0, w, h, false);
    c->ResetClip();
  }
  // Copies each pixel of the top half to the same position in the bottom half.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < 2 * w; ++x) {
      const TColor p = c->Pixels(x, y);
      // Key-coloured pixels are copied unchanged, so transparency survives in the greyed half. A
      // greyed pixel always has R = G = B, so it can never come out equal to the key colour.
      c->SetPixels(x, y + h, p == OnOffKeyColor ? OnOffKeyColor : Greyed(p));
    }
  return bmp;
}

// Segment pictures: black shapes on white.
std::unique_ptr<TBitmap> Segment(int32_t w, int32_t h, const std::function<void(TCanvas*)>& paint) {
  // Segment pictures are opaque: a white background, with the pen and brush preset to black so
  // that each painter only calls shape functions.
  auto bmp = std::make_unique<TBitmap>(w, h);
  bmp->SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp->Canvas();
  TCanvasBatch batch(c);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, w, h));
  Solid(c, clBlack, clBlack);
  paint(c);
  return bmp;
}

// Returns nullptr for any name it does not know, which lets LoadGuiPicture go on to DrawMenuBox.
std::unique_ptr<TBitmap> DrawSegment(const std::string& name) {
  if (name == "SEGVERT")  // a slanted bar with pointed ends, upper end further right
    return Segment(68, 190, [](TCanvas* c) {
      c->Polygon({{51, 2}, {66, 17}, {32, 173}, {17, 188}, {2, 173}, {36, 17}});
    });
  if (name == "SEGHORZ")
    return Segment(200, 38, [](TCanvas* c) {
      // Six points give a horizontal bar with pointed ends.
      c->Polygon({{4, 19}, {21, 2}, {179, 2}, {196, 19}, {179, 36}, {21, 36}});
    });
  // A single filled disc.
  if (name == "SEGDOT") return Segment(38, 38, [](TCanvas* c) { c->Ellipse(4, 4, 35, 35); });
  if (name == "SEGPLUS")  // inside columns 0..189, which lie within the master image
    return Segment(200, 190, [](TCanvas* c) {
      // The horizontal bar is drawn first, then the vertical bar over it.
      c->Rectangle(20, 80, 160, 111);
      c->Rectangle(75, 22, 106, 169);
    });
  if (name == "SEGCOLON")  // two dots on a slant, around (18, h - 18) and (w - 18, 18)
    return Segment(68, 190, [](TCanvas* c) {
      // The lower-left dot is drawn first, then the upper-right one.
      c->Ellipse(3, 157, 34, 188);
      c->Ellipse(34, 2, 65, 33);
    });
  if (name == "SEGDEG")  // a ring; a narrow slit at the bottom lets the background fill reach its hole
    return Segment(160, 138, [](TCanvas* c) {
      // The outer black disc comes first; the white inner disc then cuts the hole.
      c->Ellipse(12, 8, 149, 131);
      // The pen also turns white, so the hole gets no black outline.
      c->Brush()->SetColor(clWhite);
      c->Pen()->SetColor(clWhite);
      c->Ellipse(44, 38, 117, 101);
      // A 5-pixel-wide white strip runs from the hole down to the bottom edge.
      c->FillRect(Rect(78, 98, 83, 138));
    });
  return nullptr;
}

// The check boxes of menu items, 16 x 16: a sunken white box, with a tick when checked.
std::unique_ptr<TBitmap> DrawMenuBox(const std::string& name) {
  // Only the two menu names are drawn here; any other name gives nullptr.
  if (name != "CHECKEDBOX" && name != "EMPTYBOX") return nullptr;
  auto bmp = std::make_unique<TBitmap>(16, 16);
  bmp->SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp->Canvas();
  TCanvasBatch batch(c);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  // The background is clBtnFace rather than the key colour, so these pictures are opaque.
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, 16, 16));
  Box(c, 0, 0, 1, 1, 15, 15, TColor(0x808080), clWhite);
  Box(c, 0, 0, 2, 2, 14, 14, kDark, clWhite);
  // The same three-pixel tick as the CHECKBOX sheet.
  if (name == "CHECKEDBOX")
    for (int32_t d = 0; d < 3; ++d) Line(c, 0, 0, {{4, 6 + d}, {6, 8 + d}, {11, 3 + d}}, clBlack);
  return bmp;
}

const std::vector<std::string>& SegmentNames() {
  // GuiPictureNames reports segments from this list, so it has to stay in step with the names
  // DrawSegment accepts.
  static const std::vector<std::string> names{"SEGVERT", "SEGHORZ", "SEGDOT", "SEGPLUS", "SEGCOLON", "SEGDEG"};
  return names;
}

}  // namespace

// The cache keeps one master bitmap per name for the life of the program, and callers only ever
// get new bitmaps assigned from it.
std::unique_ptr<TBitmap> LoadGuiPicture(const std::string& Name) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<TBitmap>> cache;
  // The lock is held while drawing as well as during lookup, so two threads cannot draw the same
  // name at once or insert it twice.
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(Name);
  if (it == cache.end()) {
    std::unique_ptr<TBitmap> made;
    auto s = Sheets().find(Name);
    // Lookup goes sheets first, then segments, then menu boxes; a name found in an earlier set is
    // never looked for in a later one.
    if (s != Sheets().end())
      made = DrawSheet(s->second.first, s->second.second);
    else if (!(made = DrawSegment(Name)))
      made = DrawMenuBox(Name);
    // Throws before anything is cached, so an unknown name throws again on every call.
    if (!made) throw EQYRError("Picture resource \"" + Name + "\" not found");
    it = cache.emplace(Name, std::move(made)).first;
  }
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(it->second.get());
  // The 32-bit format is set again after Assign, so the copy is 32-bit as the header promises.
  copy->SetPixelFormat(TPixelFormat::pf32bit);
  return copy;
}

std::vector<std::string> GuiPictureNames() {
  // std::map keeps its keys sorted alphabetically, so this array fixes the order in which sheets
  // are reported. It must list the same names as Sheets.
  static const char* const order[] = {"CHECKBOX", "RADIOBUT", "SLIDETOPBOT", "SLIDELFTRGT", "COLSLIDETB",
                                      "COLSLIDELR", "LEDREDGREEN", "ARROWTR", "ARROWUD", "ARROWLR",
                                      "TRAFFICLGT", "BEVELEDLED", "SMILEYS", "SMILEYRG", "BULB",
                                      "BUTLAMP", "HDLEFT", "HDRIGHT", "USER1", "USER2",
                                      "USER3", "USER4", "USER5"};
  std::vector<std::string> names(std::begin(order), std::end(order));
  // Segments come after the sheets, and the two menu boxes are added last.
  for (const auto& n : SegmentNames()) names.push_back(n);
  names.push_back("CHECKEDBOX");
  names.push_back("EMPTYBOX");
  return names;
}

}  // namespace qyr
