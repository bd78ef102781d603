// The calibrated map control: pictures for the clipboard, for bitmaps and for the printer.
#include <algorithm>
#include <cmath>

#include "geo/QYR_geomap.h"
#include "platform/Clipbrd.h"
#include "platform/Printers.h"

namespace qyr {

namespace {

// Prefix for error messages, naming the component.
std::string OutputQuoted(const TComponent* c) { return "Component \"" + c->Name() + "\": "; }

// True only for finite values from 0 to the int32 maximum; NaN fails the test.
bool FitsPositive(double v) { return std::isfinite(v) && v >= 0.0 && v <= 2147483647.0; }

// Printer pixels of Pixels map pixels at Scale percent: 100 prints a map pixel at the size
// of a screen pixel (1/96 inch).
int32_t PrintedLength(int64_t Pixels, int32_t Scale, int32_t PrinterPPI) {
  // For example, 500 map pixels at scale 100 on a 600-ppi printer give 500*600/96 = 3125; a result
  // out of range gives 0.
  const double v = static_cast<double>(Pixels) * Scale / 100.0 * PrinterPPI / 96.0;
  return FitsPositive(std::fabs(v)) ? Round32(std::fabs(v)) : 0;
}

}  // namespace

void TGeoMap::CopyToClipboard() {
  const int32_t W = Width(), H = Height();
  // For a control of 4 pixels or less in either direction, the picture gets only the frame.
  if (W <= 0 || H <= 0) return;
  TBitmap bmp(W, H);
  bmp.SetPixelFormat(TPixelFormat::pf24bit);
  TCanvas* c = bmp.Canvas();
  if (W > 4 && H > 4) {
    c->SetCopyMode(cmSrcCopy);
    // The picture comes from AuxBmp, inset by 2 pixels; the black frame is drawn one pixel in from
    // the edge.
    c->CopyRect(TRect(2, 2, W - 2, H - 2), AuxBmp->Canvas(), TRect(2, 2, W - 2, H - 2));
  }
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetMode(TPenMode::pmCopy);
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Polyline({TPoint{1, 1}, TPoint{W - 2, 1}, TPoint{W - 2, H - 2}, TPoint{1, H - 2}, TPoint{1, 1}});
  Clipboard()->Assign(&bmp);
}

void TGeoMap::CopyToBMP(TBitmap* DestBmp, TPoint TopLeft, double MagFact, int32_t PosHoriz, int32_t PosVert,
                        int32_t Width, int32_t Height) {
  // A size of zero or less falls back to the control's size, and an invalid magnification to the
  // current one. The picture is composed into a bitmap of its own, then copied to DestBmp at
  // PosHoriz, PosVert. DestBmp is grown but never shrunk.
  if (!DestBmp) return;
  if (Width <= 0 || Height <= 0) {
    Width = this->Width();
    Height = this->Height();
  }
  if (Width <= 0 || Height <= 0) return;
  if (!(MagFact > 0.0) || !std::isfinite(MagFact)) MagFact = FMagnify;
  TBitmap pic(Width, Height);
  pic.SetPixelFormat(TPixelFormat::pf15bit);
  // The drawing handlers may free the control: the copy then ends there.
  const TAlive alive(this);
  {
    // The picture is composed with the view asked for; the control's own view comes back
    // whatever happens (while the control exists).
    struct TRestore {
      TGeoMap* M;
      TPoint TL;
      double Mag;
      const TAlive& Alive;
      // Runs on every exit from the block, exceptions included, but not once the control is gone.
      ~TRestore() {
        if (Alive.Gone()) return;
        M->FTopLeft = TL;
        M->FMagnify = Mag;
        M->FComposeTarget = nullptr;
      }
    } restore{this, FTopLeft, FMagnify, alive};
    FComposeTarget = &pic;
    const bool sameView = MagFact == FMagnify;
    FTopLeft = TopLeft;
    FMagnify = MagFact;
    // A false result ends the copy, and DestBmp stays untouched.
    if (!ComposeInto(pic.Canvas(), Width, Height, sameView)) return;
  }
  // Negative positions count as 0 when sizing: PosHoriz -10 with Width 100 needs a width of only
  // 100.
  const int64_t needW = static_cast<int64_t>(std::max(PosHoriz, 0)) + Width;
  const int64_t needH = static_cast<int64_t>(std::max(PosVert, 0)) + Height;
  if (needW > 2147483647 || needH > 2147483647)
    throw EQYRGeoMapError(OutputQuoted(this) + "the picture does not fit into a bitmap");
  if (DestBmp->Width() < needW || DestBmp->Height() < needH)
    DestBmp->SetSize(std::max<int32_t>(DestBmp->Width(), static_cast<int32_t>(needW)),
                     std::max<int32_t>(DestBmp->Height(), static_cast<int32_t>(needH)));
  TCanvas* c = DestBmp->Canvas();
  c->SetCopyMode(cmSrcCopy);
  c->CopyRect(TRect(PosHoriz, PosVert, PosHoriz + Width, PosVert + Height), pic.Canvas(), TRect(0, 0, Width, Height));
}

void TGeoMap::CopyEntireMapToClipboard() {
  if (FMapImgWidth <= 0 || FMapImgHeight <= 0) return;
  TBitmap bmp;
  bmp.SetPixelFormat(TPixelFormat::pf24bit);
  const TAlive alive(this);
  // The whole map image, at magnification 1 from its origin.
  CopyToBMP(&bmp, TPoint{0, 0}, 1.0, 0, 0, FMapImgWidth, FMapImgHeight);
  if (alive.Gone()) return;
  Clipboard()->Assign(&bmp);
}

// Draws the picture composed for TopLeft and Mag (W x H control pixels) into Target of
// the printer's canvas.
void TGeoMap::PrintPicture(TCanvas* Dest, const TRect& Target, TPoint TopLeft, double Mag, int32_t W, int32_t H) {
  if (W <= 0 || H <= 0 || Target.Width() <= 0 || Target.Height() <= 0) return;
  TBitmap pic;
  pic.SetPixelFormat(TPixelFormat::pf24bit);
  const TAlive alive(this);
  CopyToBMP(&pic, TopLeft, Mag, 0, 0, W, H);
  if (alive.Gone()) return;
  Dest->SetCopyMode(cmSrcCopy);
  // Halftone stretching is used when anti-aliasing is on.
  Dest->SetStretchBltMode(FAntiAlias ? TStretchMode::smHalftone : TStretchMode::smColorOnColor);
  Dest->StretchDraw(Target, &pic);
}

void TGeoMap::CopyToOpenPrinter(int32_t& x, int32_t& y, double ScaleF) {
  TPrinter* prn = Printer();
  // Needs a print job already open, as PrintIt provides.
  if (!prn->Printing()) throw EQYRGeoMapError(OutputQuoted(this) + "no print job open");
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  if (!(ScaleF > 0.0) || !std::isfinite(ScaleF))
    ScaleF = std::min(static_cast<double>(prn->PageWidth() - x) / W, static_cast<double>(prn->PageHeight() - y) / H);
  const double pw = W * ScaleF, ph = H * ScaleF;
  if (!FitsPositive(pw + x) || !FitsPositive(ph + y)) throw EQYRGeoMapError(OutputQuoted(this) + "print scale out of range");
  const TRect target(x, y, x + Round32(pw), y + Round32(ph));
  PrintPicture(prn->Canvas(), target, FTopLeft, FMagnify, W, H);
  // x and y are left at the bottom-right of the printed picture, for placing the next output.
  x = target.Right;
  y = target.Bottom;
}

void TGeoMap::CalcExtentsOfPrint(const TRect& MapWindow, int32_t Scale, int32_t& Width, int32_t& Height) const {
  TPrinter* prn = Printer();
  Width = PrintedLength(static_cast<int64_t>(MapWindow.Right) - MapWindow.Left, Scale, prn->PixelsPerInchX());
  Height = PrintedLength(static_cast<int64_t>(MapWindow.Bottom) - MapWindow.Top, Scale, prn->PixelsPerInchY());
}

void TGeoMap::CopyToOpenPrinter(const TRect& MapWindow, int32_t Scale, int32_t PosHoriz, int32_t PosVert) {
  TPrinter* prn = Printer();
  if (!prn->Printing()) throw EQYRGeoMapError(OutputQuoted(this) + "no print job open");
  const int32_t l = std::min(MapWindow.Left, MapWindow.Right), t = std::min(MapWindow.Top, MapWindow.Bottom);
  const int64_t w = std::llabs(static_cast<int64_t>(MapWindow.Right) - MapWindow.Left);
  const int64_t h = std::llabs(static_cast<int64_t>(MapWindow.Bottom) - MapWindow.Top);
  if (w <= 0 || h <= 0 || Scale <= 0) return;
  // The window, after ordering its corners, must not exceed MaxMapImagePixels in area; it is
  // printed at magnification 1.
  if (w * h > MaxMapImagePixels) throw EQYRGeoMapError(OutputQuoted(this) + "print window too large");
  int32_t pw, ph;
  CalcExtentsOfPrint(MapWindow, Scale, pw, ph);
  if (pw <= 0 || ph <= 0) return;
  PrintPicture(prn->Canvas(), TRect(PosHoriz, PosVert, PosHoriz + pw, PosVert + ph), TPoint{l, t}, 1.0,
               static_cast<int32_t>(w), static_cast<int32_t>(h));
}

void TGeoMap::CopyToOpenPrinter(TPoint TopLeft, int32_t Scale, int32_t PosHoriz, int32_t PosVert, int32_t Width,
                                int32_t Height) {
  const int64_t r = static_cast<int64_t>(TopLeft.X) + Width, b = static_cast<int64_t>(TopLeft.Y) + Height;
  // A size of zero or less, or a right or bottom edge beyond int32, prints nothing.
  if (Width <= 0 || Height <= 0 || r > 2147483647 || b > 2147483647) return;
  CopyToOpenPrinter(TRect(TopLeft.X, TopLeft.Y, static_cast<int32_t>(r), static_cast<int32_t>(b)), Scale, PosHoriz,
                    PosVert);
}

void TGeoMap::PrintIt(double ScaleF) {
  TPrinter* prn = Printer();
  // The job title is the calibration caption, or "Map" when that is empty.
  prn->SetTitle(FCalibData.Caption.empty() ? std::string("Map") : FCalibData.Caption);
  TPrintJob job(prn);
  int32_t x = 0, y = 0;
  CopyToOpenPrinter(x, y, ScaleF);
  job.End();
}

}  // namespace qyr
