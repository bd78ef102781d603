// brunol: the S11 marks and frequency texts on the Smith chart, the cross-hair read-out,
// the zoom bar and "Zoom 1:1", removing items, text labels (also when none is free), the
// drawing of the render event, the diagram's fill and the clipboard picture.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <memory>
#include <string>

#include "chart/QYR_vexa.h"
#include "demos/brunol/mainfrm.h"
#include "gui/QYR_NumLab.h"
#include "platform/ExtCtrls.h"
#include "platform/QtGraphics.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

struct Brunol : ::testing::Test {
  void SetUp() override {
    form = new brunol::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    sc = form->MySc;
  }
  void TearDown() override { d.reset(); }

  TPoint Map(double x, double y) const {
    int32_t px, py;
    sc->WorldToPixel(x, y, px, py);
    return TPoint(px, py);
  }
  // The chart-area pixel at control position P.
  TColor At(TPoint P) const { return sc->ChartBitmap()->Canvas()->Pixels(P.X - sc->MarginLeft(), P.Y - sc->MarginTop()); }
  // The chart's ranges, x then y, low then high.
  void ExpectRanges(double XLow, double XHigh, double YLow, double YHigh, double Tol) const {
    EXPECT_NEAR(sc->RangeXLow(), XLow, Tol);
    EXPECT_NEAR(sc->RangeXHigh(), XHigh, Tol);
    EXPECT_NEAR(sc->RangeYLow(), YLow, Tol);
    EXPECT_NEAR(sc->RangeYHigh(), YHigh, Tol);
  }
  double Cw() const { return sc->Width() - sc->MarginLeft() - sc->MarginRight() - sc->ShadowWidth(); }
  double Ch() const { return sc->Height() - sc->MarginTop() - sc->MarginBottom() - sc->ShadowWidth(); }
  // A point of the reflection coefficient of row r (0-based).
  static void Gamma(int r, double& x, double& y) {
    const brunol::TS11Row& row = brunol::S11Data[r];
    const double m = std::pow(10.0, row.Magnitude / 20);
    x = m * std::cos(row.Phase);
    y = m * std::sin(row.Phase);
  }
  brunol::TForm1* form = nullptr;
  TSmithChart* sc = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Brunol, ShowsTheMarksOfTheTableAndFiveFrequencyTexts) {
  EXPECT_EQ(form->Caption(), "Application of TSmithChart");
  ASSERT_EQ(brunol::S11Data.size(), 27u);
  ASSERT_EQ(sc->NumItems(), 32);
  const char* texts[] = {" ----0.79MHz", " ----2.51MHz", " ----7.94MHz", " ----25.11MHz", " ----177.80MHz"};
  int k = 0;
  for (int r = 0; r < 27; ++r) {
    SCOPED_TRACE(r);
    double x, y;
    Gamma(r, x, y);
    TChartItem it;
    sc->GetItem(k++, it);
    EXPECT_EQ(it.Kind, 1);
    EXPECT_EQ(it.Mark, 24);
    EXPECT_EQ(it.Color, clRed);
    EXPECT_NEAR(it.X, x, 1e-12);
    EXPECT_NEAR(it.Y, y, 1e-12);
    if ((r + 1) % 5 == 0) {
      sc->GetItem(k++, it);
      EXPECT_EQ(it.Kind, 7);
      EXPECT_EQ(it.Color, clMaroon);
      EXPECT_EQ(it.Text.Str(), texts[r / 5]);
      EXPECT_NEAR(it.X, x, 1e-12);
      EXPECT_NEAR(it.Y, y, 1e-12);
    }
  }
  // The marks are drawn: the centre pixel of a mark far from the others is red.
  double x, y;
  Gamma(14, x, y);
  EXPECT_EQ(At(Map(x, y)), clRed);
  // The diagram spans -1.2 .. 1.2 in x, its y range is derived round the centre.
  EXPECT_DOUBLE_EQ(sc->RangeXLow(), -1.2);
  EXPECT_DOUBLE_EQ(sc->RangeXHigh(), 1.2);
  EXPECT_NEAR(sc->RangeYLow(), -1.2 * (Ch() + 1) / (Cw() + 1), 1e-9);
}

TEST_F(Brunol, TheCrossHairAtTheCentreReadsAMatchedLoad) {
  EXPECT_EQ(sc->CrossHair1()->Mode(), TCrossHMode::chBoth);
  d->Click(form->RGMouse->Buttons(3));
  ASSERT_EQ(sc->MouseAction(), TMouseActMode::maDragCrossH);
  const TPoint from = Map(-0.5, 0.5), to = Map(0, 0);
  sc->MouseMove({}, from.X, from.Y);  // no button: a drag still in progress ends
  d->Press(sc, from);
  d->Move(sc, from);
  d->Move(sc, to);
  d->Release(sc, to);
  const double cx = sc->CrossHair1()->PosX(), cy = sc->CrossHair1()->PosY();
  // Within half a pixel of the centre.
  EXPECT_LE(std::abs(cx), 1.2 / Cw() + 1e-9);
  EXPECT_LE(std::abs(cy), 1.2 / Cw() + 1e-9);
  const double den = (1 - cx) * (1 - cx) + cy * cy;
  EXPECT_DOUBLE_EQ(form->NLabX->Value(), cx);
  EXPECT_DOUBLE_EQ(form->NLabY->Value(), cy);
  EXPECT_NEAR(form->NLabR->Value(), (1 - cx * cx - cy * cy) / den, 1e-12);
  EXPECT_NEAR(form->NLabImag->Value(), 2 * cy / den, 1e-12);
  EXPECT_NEAR(form->NLabR->Value(), 1.0, 0.005);
  EXPECT_NEAR(form->NLabImag->Value(), 0.0, 0.005);
  // At (0, 0) itself the read-out is exactly a matched load.
  sc->CrossHair1()->SetPos(0, 0);
  form->MyScCrossHairMove(sc, sc->CrossHair1());
  EXPECT_DOUBLE_EQ(form->NLabR->Value(), 1);
  EXPECT_DOUBLE_EQ(form->NLabImag->Value(), 0);
}

TEST_F(Brunol, ZoomBarAndZoomOneToOne) {
  const double xc = (sc->RangeXLow() + sc->RangeXHigh()) / 2, yc = (sc->RangeYLow() + sc->RangeYHigh()) / 2;
  form->SBarZoom->SetPosition(20);
  const double h = 0.2 * (Ch() + 1) / (Cw() + 1);
  ExpectRanges(xc - 0.2, xc + 0.2, yc - h, yc + h, 1e-12);
  // A pan moves the centre; the bar keeps the new one.
  const TPoint from(sc->MarginLeft() + 100, sc->MarginTop() + 100);
  sc->MouseMove({}, from.X, from.Y);  // no button: a drag still in progress ends
  d->Press(sc, from);
  d->Move(sc, from);
  d->Move(sc, TPoint(from.X + 30, from.Y - 10));
  d->Release(sc, TPoint(from.X + 30, from.Y - 10));
  const double xc2 = (sc->RangeXLow() + sc->RangeXHigh()) / 2, yc2 = (sc->RangeYLow() + sc->RangeYHigh()) / 2;
  EXPECT_NEAR(xc2, xc - 0.4 * 30 / Cw(), 1e-9);
  form->SBarZoom->SetPosition(150);
  EXPECT_NEAR(sc->RangeXLow(), xc2 - 1.5, 1e-12);
  EXPECT_NEAR(sc->RangeXHigh(), xc2 + 1.5, 1e-12);
  EXPECT_NEAR(sc->RangeYLow(), yc2 - 1.5 * (Ch() + 1) / (Cw() + 1), 1e-12);
  d->Click(form->ButZoom11);
  const double hy = 1.1 * (Ch() + 1) / (Cw() + 1);
  ExpectRanges(-1.1, 1.1, -hy, hy, 1e-12);
}

// In a window wider than high "Zoom 1:1" shows the whole diagram: the y range spans
// -1.1 .. 1.1 and the x range the rest of the width, so the circle is whole and round.
TEST_F(Brunol, ZoomOneToOneInAWideWindowShowsTheWholeDiagram) {
  form->SetWidth(1300);
  TDriver::Wait(0);
  ASSERT_GT(Cw(), Ch());
  d->Click(form->ButZoom11);
  const double hx = 1.1 * (Cw() + 1) / (Ch() + 1);
  ExpectRanges(-hx, hx, -1.1, 1.1, 1e-9);
  // The top, bottom, left and right of the unit circle lie inside the chart area.
  for (const TPoint p : {Map(0, 1), Map(0, -1), Map(-1, 0), Map(1, 0)}) {
    EXPECT_GT(p.Y, sc->MarginTop());
    EXPECT_LT(p.Y, sc->MarginTop() + Ch());
    EXPECT_GT(p.X, sc->MarginLeft());
    EXPECT_LT(p.X, sc->MarginLeft() + Cw());
  }
}

// Panned so that the point of "This text sticks to the chart" lies a little inside the
// right edge, the text ends at its point, whole.
TEST_F(Brunol, StickyTextMovesLeftOfItsPointNearTheRightEdge) {
  const TBitmap* b = sc->ChartBitmap();
  const int32_t textWidth = b->Canvas()->TextWidth("This text sticks to the chart");
  const TPoint before = Map(0.8, 0.4);
  // Where the point goes: half the text's width inside the right edge.
  const int32_t target = sc->MarginLeft() + b->Width() - textWidth / 2;
  const TPoint from(sc->MarginLeft() + 100, sc->MarginTop() + 100);
  const TPoint to(from.X + target - before.X, from.Y);
  sc->MouseMove({}, from.X, from.Y);
  d->Press(sc, from);
  d->Move(sc, from);
  d->Move(sc, to);
  d->Release(sc, to);
  const TPoint t = Map(0.8, 0.4);
  ASSERT_NEAR(t.X, target, 1);
  int32_t first = t.X - 1;
  while (At(TPoint(first - 1, t.Y)) == TColor(0xC0DCC0)) --first;
  EXPECT_EQ(t.X - first, textWidth);
  EXPECT_NE(At(TPoint(t.X, t.Y)), TColor(0xC0DCC0));
}

TEST_F(Brunol, RemoveLastItemRemovesInReverseOrder) {
  TChartItem last;
  for (int n = 32; n > 25; --n) {
    SCOPED_TRACE(n);
    sc->GetItem(n - 2, last);
    d->Click(form->ButRemoveItem);
    ASSERT_EQ(sc->NumItems(), n - 1);
    TChartItem it;
    sc->GetItem(n - 2, it);
    EXPECT_EQ(it.Kind, last.Kind);
    EXPECT_EQ(it.X, last.X);
    EXPECT_EQ(it.Y, last.Y);
  }
  // The last row's mark is gone from the picture: row 25 (0-based) had a text after it.
  double x, y;
  Gamma(26, x, y);
  EXPECT_NE(At(Map(x, y)), clRed);
  while (sc->NumItems() > 1) sc->RemoveLastItem();
  d->Click(form->ButRemoveItem);
  EXPECT_EQ(sc->NumItems(), 0);
  d->Click(form->ButRemoveItem);  // an empty list stays empty
  EXPECT_EQ(sc->NumItems(), 0);
}

TEST_F(Brunol, AddsTextLabelsUntilNoneIsFree) {
  form->EdLabel->SetText("Marker");
  const auto addByButton = [&](int n) {
    d->Click(form->ButAddLabel);
    TTextLabel* l = sc->TextLabel(n);
    ASSERT_EQ(l->Mode(), TTxtLblMode::tlBox) << n;
    EXPECT_EQ(l->Caption(), "Marker");
    EXPECT_EQ(l->ColorBkg(), TColor(0x00FFFF));
    EXPECT_EQ(l->Font()->Color(), clBlue);
    EXPECT_DOUBLE_EQ(l->PosX(), -0.5);
    EXPECT_DOUBLE_EQ(l->PosY(), 0);
  };
  // Labels 1, 2 and 30 come from the button, 3 .. 29 from the chart itself.
  addByButton(1);
  addByButton(2);
  sc->SetSuppressPaint(true);
  for (int n = 3; n <= 29; ++n) EXPECT_EQ(sc->AddTextLabel(0.1, 0.1, clBlack, "Other", 0), n);
  sc->SetSuppressPaint(false);
  addByButton(30);
  // The labels' yellow boxes show around (-0.5, 0).
  const TPoint p = Map(-0.5, 0);
  int yellow = 0;
  for (int y = p.Y - 30; y <= p.Y + 30; ++y)
    for (int x = p.X - 60; x <= p.X + 60; ++x) yellow += At(TPoint(x, y)) == TColor(0x00FFFF);
  EXPECT_GT(yellow, 100);
  // The 31st: a message, and no label changes.
  form->EdLabel->SetText("Other");
  sc->TextLabel(30)->SetTxtLblPosX(0.25);
  std::string text;
  d->ExpectMessage(mrOk, &text);
  d->Click(form->ButAddLabel);
  EXPECT_EQ(text, brunol::kNoFreeLabel);
  EXPECT_EQ(sc->TextLabel(30)->Caption(), "Marker");
  EXPECT_DOUBLE_EQ(sc->TextLabel(30)->PosX(), 0.25);
  EXPECT_EQ(sc->TextLabel(1)->Caption(), "Marker");
}

TEST_F(Brunol, RenderEventTextsDiagramFillAndClipboard) {
  // The first text's cell at (50, 30) of the chart area, the second at the pixel of (0.8, 0.4);
  // the second cell's top row lies above every glyph.
  const TBitmap* b = sc->ChartBitmap();
  EXPECT_EQ(b->Canvas()->Pixels(51, 31), TColor(0xC0DCC0));
  // The second text would run past the chart's right edge from there: it ends at the
  // point instead, whole, its cell one run of the fill colour in its top row.
  const TPoint t = Map(0.8, 0.4);
  const int32_t textWidth = b->Canvas()->TextWidth("This text sticks to the chart");
  ASSERT_GT(t.X - sc->MarginLeft() + textWidth, b->Width());
  int32_t first = t.X - 1;
  while (At(TPoint(first - 1, t.Y)) == TColor(0xC0DCC0)) --first;
  EXPECT_EQ(t.X - first, textWidth);
  EXPECT_NE(At(TPoint(t.X, t.Y)), TColor(0xC0DCC0));
  EXPECT_NE(At(TPoint(t.X - 2, t.Y - 2)), TColor(0xC0DCC0));
  // A point inside the unit circle clear of every circle and arc of the diagram, of the
  // cross-hair, the marks and the labels shows the diagram colour.
  const double values[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 7.0, 10.0, 5.0};
  const double pix = Cw() / (sc->RangeXHigh() - sc->RangeXLow());  // pixels per unit
  int found = 0;
  for (double gx = -0.8; gx <= 0.5 && found < 3; gx += 0.013)
    for (double gy = 0.2; gy <= 0.8 && found < 3; gy += 0.017) {
      if (gx * gx + gy * gy > 0.7) continue;
      if (std::abs(gx + 0.5) * pix < 6 || std::abs(gy - 0.5) * pix < 6) continue;  // cross-hair lines
      bool clear = true;
      for (double r : values) {
        // resistance circle: centre (r/(r+1), 0), radius 1/(r+1); reactance circles:
        // centre (1, +-1/r), radius 1/r.
        const double dr = std::hypot(gx - r / (r + 1), gy) - 1 / (r + 1);
        const double dxp = std::hypot(gx - 1, gy - 1 / r) - 1 / r;
        const double dxn = std::hypot(gx - 1, gy + 1 / r) - 1 / r;
        if (std::abs(dr) * pix < 4 || std::abs(dxp) * pix < 4 || std::abs(dxn) * pix < 4) clear = false;
      }
      for (int r = 0; r < 27 && clear; ++r) {
        double x, y;
        Gamma(r, x, y);
        if (std::hypot(gx - x, gy - y) * pix < 14) clear = false;
      }
      if (!clear) continue;
      ++found;
      EXPECT_EQ(At(Map(gx, gy)), TColor(0xF8E8E8)) << gx << "," << gy;
    }
  EXPECT_GT(found, 0);
  // The clipboard gets the whole chart.
  QGuiApplication::clipboard()->clear();
  d->PopupChoice(sc, "Copy To Clipboard", TPoint(sc->MarginLeft() + 10, sc->MarginTop() + 10));
  const QImage img = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), sc->Width());
  EXPECT_EQ(img.height(), sc->Height());
  EXPECT_EQ(FromQRgb(img.pixel(t.X - 2, t.Y)), TColor(0xC0DCC0));
}
