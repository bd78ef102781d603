/*
 * Draws a seven-segment style display: every glyph is built once at a fixed master size from
 * segment pictures, and all 21 are scaled into one horizontal strip cache sized to the current
 * digit cell. CreateImageCache colours the pictures, draws each glyph into DigImg with CreateDigit
 * and stretches it into its slot. Paint then only copies the slots for the caption's characters
 * into an off-screen bitmap. Setters that change size, colours, digit count, margin or spacing
 * rebuild the cache through Rebuild, while caption, frame and scheme changes only repaint.
 */
#include "gui/QYR_sevenseg.h"

#include <algorithm>

#include "gui/QYR_picres.h"

namespace qyr {

namespace {

// Master glyph size in pixels; the segment positions and the overlay positions in CreateDigit are
// given in this space.
constexpr int32_t kMasterW = 312, kMasterH = 432;
// The last slot holds the dot glyph, which Paint also uses as the source of decimal points.
constexpr int32_t kGlyphs = 21;

// The characters of the cache, in cache order (the degree sign as UTF-8).
const std::string kCacheChars[kGlyphs] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-",
                                          "+", ":", "\xC2\xB0", "A", "B", "C", "D", "E", "F", "."};

// Top-left corner of a segment picture in master coordinates, and whether the vertical or the
// horizontal picture is drawn there.
struct SegPlace {
  int32_t x, y;
  bool vertical;
};
// Segments 1..7: top, upper left, upper right, middle, lower left, lower right, bottom.
constexpr SegPlace kSegments[7] = {{94, 0, false},  {37, 23, true},   {244, 23, true}, {57, 197, false},
                                   {0, 220, true},  {207, 220, true}, {20, 394, false}};

// The segments of a character, as a bit set (bit k-1 = segment k); 0 for none.
int SegmentsOf(const std::string& ch) {
  // Multi-byte characters such as the degree sign have no segments; they and +, : and . are drawn
  // from their own pictures in CreateDigit.
  if (ch.size() != 1) return 0;
  static const std::pair<char, const char*> table[] = {
      {'0', "123567"}, {'1', "36"},    {'2', "13457"}, {'3', "13467"}, {'4', "2346"},    {'5', "12467"},
      {'6', "124567"}, {'7', "136"},   {'8', "1234567"}, {'9', "123467"}, {'-', "4"},     {'A', "123456"},
      {'B', "24567"},  {'C', "1257"},  {'D', "34567"}, {'E', "12457"}, {'F', "1245"}};
  // Lowercase hex letters use the uppercase entry, so 'b' draws the same segments as 'B'.
  const char c = UpCase(ch[0]);
  for (const auto& [k, segs] : table)
    if (k == c) {
      int bits = 0;
      // Each digit k in the string sets bit k-1: '7' with "136" gives 1 + 4 + 32 = 37.
      for (const char* s = segs; *s; ++s) bits |= 1 << (*s - '1');
      return bits;
    }
  return 0;
}

std::unique_ptr<TBitmap> SevenSegBitmap32(int32_t w, int32_t h) {
  auto b = std::make_unique<TBitmap>(w, h);
  b->SetPixelFormat(TPixelFormat::pf32bit);
  return b;
}

std::unique_ptr<TBitmap> SevenSegCopyOf(const TBitmap* b) {
  auto c = std::make_unique<TBitmap>();
  c->Assign(b);
  return c;
}

// One character of a UTF-8 text from position i (advanced past it).
std::string NextChar(const std::string& s, size_t& i) {
  // The lead byte picks the sequence length (0xC2 gives 2, as for the degree sign); ASCII and
  // stray continuation bytes count as one byte, and a sequence cut off by the end of the text is
  // shortened to what remains.
  size_t n = 1;
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= 0xF0) n = 4;
  else if (c >= 0xE0) n = 3;
  else if (c >= 0xC0) n = 2;
  n = std::min(n, s.size() - i);
  std::string r = s.substr(i, n);
  i += n;
  return r;
}

}  // namespace

TSevenSeg::TSevenSeg(TComponent* AOwner) : TGraphicControl(AOwner) {
  DigImg = SevenSegBitmap32(kMasterW, kMasterH);
  ImgCache = SevenSegBitmap32(1, 1);
  SegVert = LoadGuiPicture("SEGVERT");
  SegHorz = LoadGuiPicture("SEGHORZ");
  SegDot = LoadGuiPicture("SEGDOT");
  SegPlus = LoadGuiPicture("SEGPLUS");
  SegColon = LoadGuiPicture("SEGCOLON");
  SegDeg = LoadGuiPicture("SEGDEG");
  // Default size is 216 by 76; OnResize is set only afterwards, so the cache is built explicitly
  // once at the end.
  SetBounds(Left(), Top(), 216, 76);
  OnResize = [this](TObject* Sender) { ProcessResize(Sender); };
  CreateImageCache();
}

TSevenSeg::~TSevenSeg() = default;

// a is the pitch from one digit to the next and g the glyph width left after the gap: a width of
// 216, margin 8, 4 digits and gap 6 give a = 50 and g = 44.
void TSevenSeg::Pitch(int32_t& a, int32_t& g) const {
  a = (Width() - 2 * FMargin) / FNumDigits;
  g = a - FInterDigDist;
}

void TSevenSeg::ColorizeSegments(TColor Color) {
  Color = ColorToRGB(Color);
  // Pure white is nudged to near white because CreateDigit floods white with the background, so
  // white segments would vanish.
  if (Color == TColor(0xFFFFFF)) Color = TColor(0xFEFEFE);
  // Flood-fills the shape under (x, y) with the text colour; the pictures change in place, so the
  // next call starts from the previous text colour.
  auto fill = [Color](TBitmap* b, int32_t x, int32_t y) {
    TCanvas* c = b->Canvas();
    const TColor old = c->Pixels(x, y);
    if (old == Color) return;
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color);
    c->FloodFill(x, y, old, TFillStyle::fsSurface);
  };
  for (TBitmap* b : {SegVert.get(), SegHorz.get(), SegDot.get(), SegPlus.get()})
    fill(b, b->Width() / 2, b->Height() / 2);
  // The colon picture has two dots, filled near opposite corners; the degree picture is filled at
  // x 25 on its middle line.
  fill(SegColon.get(), 18, SegColon->Height() - 18);
  fill(SegColon.get(), SegColon->Width() - 18, 18);
  fill(SegDeg.get(), 25, SegDeg->Height() / 2);
}

void TSevenSeg::CreateDigit(const std::string& Ch, bool WithDot) {
  TCanvas* c = DigImg->Canvas();
  TCanvasBatch batch(c);
  c->SetCopyMode(cmSrcCopy);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(clWhite);
  // The master is cleared to white before each glyph, because the pictures are combined with AND
  // and would otherwise keep the previous glyph.
  c->FillRect(Rect(0, 0, kMasterW, kMasterH));
  // Pictures are combined with AND, which leaves the coloured shapes on white.  Drawing
  // clips every picture to the master.
  c->SetCopyMode(cmSrcAnd);
  const int segs = SegmentsOf(Ch);
  for (int k = 0; k < 7; ++k)
    if (segs & (1 << k)) c->Draw(kSegments[k].x, kSegments[k].y, kSegments[k].vertical ? SegVert.get() : SegHorz.get());
  if (Ch == "+") c->Draw(122, 121, SegPlus.get());
  if (Ch == ":") c->Draw(150, 0, SegColon.get());
  if (Ch == "\xC2\xB0") c->Draw(57, 120, SegDeg.get());
  if (Ch == "." || Ch == "," || WithDot) c->Draw(269, 394, SegDot.get());
  c->SetCopyMode(cmSrcCopy);
  c->Brush()->SetColor(FColorBakG);
  // The white area connected to the corner becomes the background colour, leaving the coloured
  // segments.
  c->FloodFill(1, 1, clWhite, TFillStyle::fsSurface);
}

void TSevenSeg::CreateImageCache() {
  int32_t a = 0, g = 0;
  Pitch(a, g);
  // ch is the glyph height: the control height less both margins.
  const int32_t ch = Height() - 2 * FMargin;
  // A glyph width or height of zero or less, e.g. a gap at least as wide as the pitch, marks the
  // cache invalid, and Paint then draws no glyphs.
  FCacheValid = g > 0 && ch > 0;
  if (!FCacheValid) {
    // No glyph fits: the control shows its background and frame only.
    ImgCache->SetSize(1, 1);
    return;
  }
  // The glyphs are made as fine as the screen shows them.
  ImgCache->SetPixelRatio(Canvas()->Ratio());
  ImgCache->SetSize(kGlyphs * g, ch);
  TCanvas* c = ImgCache->Canvas();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(FColorBakG);
  c->FillRect(Rect(0, 0, kGlyphs * g, ch));
  // The pictures are recoloured before the glyphs are built, so every glyph carries the current
  // text colour.
  ColorizeSegments(FColorTxt);
  c->SetStretchBltMode(TStretchMode::smHalftone);
  for (int32_t k = 1; k <= kGlyphs; ++k) {
    CreateDigit(kCacheChars[k - 1], false);
    // Glyph k goes into slot k-1 at x = g*(k-1); Paint's lookup and the dot overlay rely on this
    // order of kCacheChars.
    c->StretchDraw(Bounds(g * (k - 1), 0, g, ch), DigImg.get());
  }
}

void TSevenSeg::Rebuild() {
  CreateImageCache();
  Repaint();
}

void TSevenSeg::ProcessResize(TObject*) {
  // OnResize may fire without a size change; the cache is rebuilt only when the width or height
  // really changed.
  if (Width() == FWidth && Height() == FHeight) return;
  FWidth = Width();
  FHeight = Height();
  Rebuild();
}

void TSevenSeg::SetColorText(TColor Value) {
  if (Value == FColorTxt) return;
  FColorTxt = Value;
  Rebuild();
}

void TSevenSeg::SetColorBakG(TColor Value) {
  if (Value == FColorBakG) return;
  FColorBakG = Value;
  Rebuild();
}

void TSevenSeg::SetNumDigits(int32_t Value) {
  // Values outside 1..32 are ignored rather than clamped.
  if (Value == FNumDigits || Value < 1 || Value > 32) return;
  FNumDigits = Value;
  Rebuild();
}

void TSevenSeg::SetMargin(int32_t Value) {
  if (Value == FMargin) return;
  // Clamped so the margins leave at least two pixels of glyph height: with a height of 76 the
  // margin is at most 37.
  FMargin = std::max(0, std::min(Value, Height() / 2 - 1));
  Rebuild();
}

void TSevenSeg::SetInterDigDist(int32_t Value) {
  // A gap at least as large as the pitch leaves no glyph width, and the cache then becomes
  // invalid.
  Value = std::clamp(Value, 0, 255);
  if (Value == FInterDigDist) return;
  FInterDigDist = Value;
  Rebuild();
}

void TSevenSeg::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  // The caption is drawn from the existing cache, so a repaint is enough.
  Repaint();
}

void TSevenSeg::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Invalidate();
}

void TSevenSeg::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // Only the gray and white line colours follow the scheme.
  const TSchemeLines lines = SchemeLineColors(Value);
  FColGrayLine = lines.Gray;
  FColWhiteLine = lines.White;
  Invalidate();
}

void TSevenSeg::AssignTo(TPersistent* Dest) const {
  // Assigning to another seven-segment control is done by the target's Assign.
  if (auto* d = dynamic_cast<TSevenSeg*>(Dest)) {
    d->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

void TSevenSeg::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TSevenSeg*>(Source);
  if (!s) {
    TGraphicControl::Assign(Source);
    return;
  }
  if (s == this) return;
  FColorBakG = s->FColorBakG;
  FColorTxt = s->FColorTxt;
  FNumDigits = s->FNumDigits;
  FCaption = s->FCaption;
  FFrameStyle = s->FFrameStyle;
  FColBlackLine = s->FColBlackLine;
  FColGrayLine = s->FColGrayLine;
  FColWhiteLine = s->FColWhiteLine;
  FColorScheme = s->FColorScheme;
  FMargin = s->FMargin;
  FInterDigDist = s->FInterDigDist;
  // The pictures are copied rather than shared, since ColorizeSegments changes them in place and
  // each control colours its own.
  DigImg = SevenSegCopyOf(s->DigImg.get());
  SegHorz = SevenSegCopyOf(s->SegHorz.get());
  SegVert = SevenSegCopyOf(s->SegVert.get());
  SegDot = SevenSegCopyOf(s->SegDot.get());
  SegPlus = SevenSegCopyOf(s->SegPlus.get());
  SegColon = SevenSegCopyOf(s->SegColon.get());
  SegDeg = SevenSegCopyOf(s->SegDeg.get());
  // The cache was scaled for the source's size; this control's own size decides.
  CreateImageCache();
  Invalidate();
}

void TSevenSeg::Paint() {
  const int32_t W = Width(), H = Height();
  // A change of pixel ratio rebuilds a valid cache before drawing.
  if (FCacheValid && ImgCache->PixelRatio() != Canvas()->Ratio()) CreateImageCache();
  // Drawing goes to an off-screen bitmap at the canvas's ratio, which is copied to the control in
  // one step at the end.
  TBitmap bmp(W, H, Canvas()->Ratio());
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = bmp.Canvas();
  {
    TCanvasBatch batch(c);
    c->SetFont(Font());
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FColorBakG);
    c->FillRect(Rect(0, 0, W, H));
    int32_t a = 0, g = 0;
    Pitch(a, g);
    const int32_t ch = ImgCache->Height();
    // A strip whose width no longer equals 21 glyph widths was built for other settings and is not
    // used, leaving only the background and the frame.
    if (FCacheValid && ImgCache->Width() == kGlyphs * g) {
      const TCanvas* src = ImgCache->Canvas();
      size_t i = 0;
      // Each pass fills one digit slot; a caption needing more than FNumDigits slots is cut off.
      for (int32_t j = 0; j < FNumDigits && i < FCaption.size(); ++j) {
        std::string cur = NextChar(FCaption, i);
        bool point = false;
        // A lone point or comma takes a slot of its own with only the dot; one right after a
        // character joins that character's slot, so "1.5" fills two slots: 1 with a dot, then 5.
        if (cur == "." || cur == ",") {
          point = true;
          cur.clear();
        } else if (i < FCaption.size() && (FCaption[i] == '.' || FCaption[i] == ',')) {
          point = true;
          ++i;
        }
        const int32_t x = FMargin + a * j;
        if (!cur.empty()) {
          std::string up = cur.size() == 1 ? std::string(1, UpCase(cur[0])) : cur;
          // Only the first 20 slots are searched, since the dot glyph in slot 20 is drawn by the
          // point branch; a character not in the cache leaves its slot empty.
          for (int32_t k = 1; k <= kGlyphs - 1; ++k)
            if (kCacheChars[k - 1] == up) {
              c->CopyRect(Rect(x, FMargin, x + g, H - FMargin), src, Rect(g * (k - 1), 0, g * k, ch));
              break;
            }
        }
        if (point) {
          // Only the lower right corner of the dot glyph, from 5/6 of its width and height, is
          // copied, so the glyph already in the slot stays visible; with g = 44 and ch = 60 it
          // starts at x 36 and y 50.
          const int32_t px = (g * 5) / 6, py = (ch * 5) / 6;
          c->CopyRect(Rect(x + px, py + FMargin, x + g, H - FMargin), src, Rect(g * 20 + px, py, g * 21, ch));
        }
      }
    }
    // The frame is drawn last so it lies over any glyph pixels at the edges.
    DrawFrame(c, FFrameStyle, 0, 0, W - 1, H - 1, TColor(0xFFFFFF), TColor(0xC0C0C0), TColor(0x808080), clBlack,
              clBlack);
  }
  Canvas()->Draw(0, 0, &bmp);
}

}  // namespace qyr
