// Pictures copied and enlarged through the rows on images of several pixels per unit, and
// drawings stamped from their recorded pixels: every copy gives the pixels the painter
// gives, every stamp the pixels of the drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Graphics.h"
#include "tests/platform/canvas_ratio_support.h"

using namespace qyr;
using namespace qyr::test;

// Copies between pictures of the same ratio, of the formats copied through the rows (and
// 15 into 32 bits), at places that fall on pixel edges and places that do not, whole and in
// part, inside the target and reaching over its edge.
TEST(CanvasRatioRows, CopiesOfTheSameRatioAreThePaintersPixels) {
  struct TFormats {
    TPixelFormat From, To;
    const char* Name;
  };
  const TFormats formats[] = {{TPixelFormat::pf32bit, TPixelFormat::pf32bit, "32 to 32"},
                              {TPixelFormat::pf15bit, TPixelFormat::pf15bit, "15 to 15"},
                              {TPixelFormat::pf15bit, TPixelFormat::pf32bit, "15 to 32"},
                              {TPixelFormat::pf24bit, TPixelFormat::pf24bit, "24 to 24"},
                              {TPixelFormat::pf16bit, TPixelFormat::pf16bit, "16 to 16"},
                              {TPixelFormat::pf24bit, TPixelFormat::pf15bit, "24 to 15"},
                              {TPixelFormat::pf32bit, TPixelFormat::pf15bit, "32 to 15"}};
  const TRect places[][2] = {
      {TRect(0, 0, 40, 30), TRect(0, 0, 40, 30)},    // whole
      {TRect(4, 6, 20, 18), TRect(2, 2, 18, 14)},    // even units
      {TRect(3, 5, 20, 18), TRect(1, 3, 18, 16)},    // odd units: off pixel edges at 1.25 and 1.5
      {TRect(30, 20, 50, 35), TRect(0, 0, 20, 15)},  // over the target's edge
      {TRect(5, 5, 15, 15), TRect(30, 25, 40, 35)},  // from beyond the source's edge
  };
  for (double r : kRowRatios)
    for (const TFormats& f : formats) {
      auto src = Speckled(40, 30, r, f.From, 7);
      for (const auto& p : places) {
        ExpectSameAsPainter(r, f.To, std::string("CopyRect ") + f.Name,
                            [&](TCanvas* c) { c->CopyRect(p[0], src->Canvas(), p[1]); });
        ExpectSameAsPainter(r, f.To, std::string("Draw ") + f.Name,
                            [&](TCanvas* c) { c->Draw(p[0].Left, p[0].Top, src.get()); });
      }
    }
}

// A plain picture (one pixel per unit) on a finer one: drawn at its size it is enlarged to
// the ratio, stretched without smoothing it is enlarged to the rectangle; both as the
// painter enlarges it, at places on and off pixel edges, inside and over the edge, from 32
// and 24 bits onto 32, 24 and 15.
TEST(CanvasRatioRows, PlainPicturesEnlargeAsThePainterDoes) {
  const TPoint places[] = {TPoint(0, 0), TPoint(2, 4), TPoint(1, 3), TPoint(3, 1), TPoint(30, 20)};
  // 10 x 4 stretched over 15 units puts pixel middles exactly on source edges.
  const TPoint sizes[] = {TPoint(1, 1), TPoint(7, 5), TPoint(10, 4), TPoint(13, 11), TPoint(40, 30)};
  for (double r : kRowRatios)
    for (const TPoint& size : sizes)
      for (TPixelFormat source : {TPixelFormat::pf32bit, TPixelFormat::pf24bit})
        for (TPixelFormat target : {TPixelFormat::pf32bit, TPixelFormat::pf15bit, TPixelFormat::pf24bit}) {
          auto plain = Speckled(size.X, size.Y, 1.0, source, 11);
          const std::string name = std::to_string(size.X) + " x " + std::to_string(size.Y) + ", " + RowsBitsOf(source) +
                                   " onto " + RowsBitsOf(target) + " bits";
          for (const TPoint& at : places) {
            ExpectSameAsPainter(r, target, "Draw " + name, [&](TCanvas* c) { c->Draw(at.X, at.Y, plain.get()); });
            for (const TPoint& stretch : {TPoint(2 * size.X + 1, size.Y + 3), TPoint(size.X + 5, 3 * size.Y)})
              ExpectSameAsPainter(r, target, "StretchDraw " + name + " over " + std::to_string(stretch.X),
                                  [&](TCanvas* c) {
                                    c->SetStretchBltMode(TStretchMode::smColorOnColor);
                                    c->StretchDraw(TRect(at.X, at.Y, at.X + stretch.X, at.Y + stretch.Y), plain.get());
                                  });
          }
        }
}

// Enlargements wider than the runs of 2048 pixels in which the painter works out anew where
// it is in the source (pictures of 24 bits), at fractional and whole ratios.
TEST(CanvasRatioRows, WideEnlargementsAreThePaintersPixels) {
  for (double r : kRowRatios) {
    auto plain = Speckled(700, 3, 1.0, TPixelFormat::pf24bit, 13);
    auto wide = Speckled(1750, 3, 1.0, TPixelFormat::pf24bit, 17);
    for (TPixelFormat target : {TPixelFormat::pf15bit, TPixelFormat::pf24bit}) {
      for (int32_t width : {1500, 1733})
        ExpectSameAsPainter(
            r, target, "StretchDraw over " + std::to_string(width),
            [&](TCanvas* c) {
              c->SetStretchBltMode(TStretchMode::smColorOnColor);
              c->StretchDraw(TRect(0, 1, width, 5), plain.get());
            },
            TPoint(1800, 6));
      for (int32_t x : {0, 4, 40})
        ExpectSameAsPainter(
            r, target, "Draw at " + std::to_string(x), [&](TCanvas* c) { c->Draw(x, 2, wide.get()); }, TPoint(1800, 6));
    }
  }
}

// Enlargements of 32-bit pictures drawn off the pixel edges, where the painter draws the
// enlarged picture: every pixel that of Qt's own enlargement (QImage::scaled) drawn there.
// A plain picture stretched, and a finer picture whose last pixels, which its units only
// partly cover, are left out and the rest enlarged back over its rectangle (a chart area).
TEST(CanvasRatioRows, EnlargementsOffPixelEdgesAreQtsOwn) {
  const TPoint places[] = {TPoint(1, 3), TPoint(3, 1), TPoint(5, 7)};
  for (double r : kRowRatios)
    for (const TPoint size : {TPoint(7, 5), TPoint(13, 11), TPoint(31, 23)})
      for (const TPoint& at : places) {
        SCOPED_TRACE(std::to_string(size.X) + " x " + std::to_string(size.Y) + " at " + std::to_string(at.X) + ", " +
                     std::to_string(at.Y) + ", ratio " + std::to_string(r));
        auto plain = Speckled(size.X, size.Y, 1.0, TPixelFormat::pf32bit, 21);
        auto finer = Speckled(size.X, size.Y, r, TPixelFormat::pf32bit, 23);
        const TPoint stretch(2 * size.X + 1, size.Y + 3);
        struct TCase {
          std::function<void(TCanvas*)> Draw;
          QImage Source;  // the pixels Qt enlarges
          TPoint Units;   // over this many units
        };
        const QImage& f = finer->Image();
        const TCase cases[] = {
            {[&](TCanvas* c) {
               c->SetStretchBltMode(TStretchMode::smColorOnColor);
               c->StretchDraw(TRect(at.X, at.Y, at.X + stretch.X, at.Y + stretch.Y), plain.get());
             },
             plain->Image(), stretch},
            {[&](TCanvas* c) { c->Draw(at.X, at.Y, finer.get()); },
             f.copy(0, 0, static_cast<int>(std::floor(size.X * r)), static_cast<int>(std::floor(size.Y * r))), size},
        };
        for (const TCase& k : cases) {
          const int sw = static_cast<int>(std::lround(k.Units.X * r)), sh = static_cast<int>(std::lround(k.Units.Y * r));
          if (sw == k.Source.width() && sh == k.Source.height()) continue;  // drawn as it is
          auto target = Speckled(40, 30, r, TPixelFormat::pf32bit, 99);
          QImage expected = target->Image().copy();
          {
            QImage enlarged = k.Source.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            enlarged.setDevicePixelRatio(r);
            QPainter p(&expected);
            p.drawImage(QPoint(at.X, at.Y), enlarged);
          }
          k.Draw(target->Canvas());
          EXPECT_TRUE(target->Image() == expected);
        }
      }
}

// Pictures of 15 and 16 bits, which the canvas hands to Qt in another format, on images of
// every ratio from 1 to 3 in steps of 1/20: a plain picture drawn at its size and
// stretched, and pictures of the image's own ratio whose last pixels their units only
// partly cover (the map view's picture onto the screen; a long one, whose enlargement by a
// row or column shows the difference), at places on and off pixel edges.  Every pixel is
// the one the painter gives for the picture itself: Qt's enlargement of the 15-bit picture
// drawn there, with fast drawing on and off.  (Of 32 bits, Qt would draw and scale them by
// other routines, which pick the neighbouring row or column here and there.)  A 16-bit
// picture drawn at its size too; Qt scales one of 16 bits by a routine of its own that
// reads beyond the picture's rows, which the canvas never uses.
TEST(CanvasRatioRows, PicturesOf15And16BitsAreThePaintersOwn) {
  const TPoint places[] = {TPoint(0, 0), TPoint(1, 3)};
  int compared = 0;
  for (int step = 0; step <= 40; ++step) {
    const double r = 1.0 + step / 20.0;
    for (TPixelFormat source : {TPixelFormat::pf15bit, TPixelFormat::pf16bit}) {
      auto plain = Speckled(13, 11, 1.0, source, 41);
      auto finer = Speckled(13, 11, r, source, 43);
      auto tall = Speckled(5, 221, r, source, 45);
      auto wide = Speckled(221, 5, r, source, 47);
      // The pixels of a picture of the image's ratio that its units wholly cover.
      const auto covered = [r](const TBitmap& B) {
        return B.Image().copy(0, 0, static_cast<int>(std::floor(B.Width() * r)),
                              static_cast<int>(std::floor(B.Height() * r)));
      };
      struct TCase {
        const char* Name;
        const TBitmap* Picture;
        QImage Pixels;  // what Qt enlarges or draws
        TPoint Units;   // over this many units; none: drawn as it is
        TPoint Target;  // the target's size
      };
      const TCase cases[] = {
          {"drawn at its size", plain.get(), plain->Image(), TPoint(), TPoint(40, 30)},
          {"stretched", plain.get(), plain->Image(), TPoint(20, 14), TPoint(40, 30)},
          {"of the image's ratio", finer.get(), covered(*finer), TPoint(13, 11), TPoint(40, 30)},
          {"tall, of the image's ratio", tall.get(), covered(*tall), TPoint(5, 221), TPoint(8, 226)},
          {"wide, of the image's ratio", wide.get(), covered(*wide), TPoint(221, 5), TPoint(226, 8)},
      };
      for (TPixelFormat target : {TPixelFormat::pf32bit, TPixelFormat::pf15bit})
        for (const TCase& k : cases) {
          if (source == TPixelFormat::pf16bit && k.Units.X > 0) continue;
          for (const TPoint& at : places) {
            // The painter's own pixels, on a copy of the target.
            QImage expected = Speckled(k.Target.X, k.Target.Y, r, target, 99)->Image().copy();
            {
              QImage drawn = k.Pixels;
              if (k.Units.X > 0) {
                const int sw = static_cast<int>(std::lround(k.Units.X * r)),
                          sh = static_cast<int>(std::lround(k.Units.Y * r));
                if (sw != drawn.width() || sh != drawn.height())
                  drawn = drawn.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                drawn.setDevicePixelRatio(r);
              }
              QPainter p(&expected);
              p.drawImage(QPoint(at.X, at.Y), drawn);
            }
            for (bool fast : {true, false}) {
              SCOPED_TRACE(std::string(k.Name) + ", " + (source == TPixelFormat::pf15bit ? "15" : "16") + " onto " +
                           RowsBitsOf(target) + " bits at " + std::to_string(at.X) + ", " + std::to_string(at.Y) +
                           ", ratio " + std::to_string(r) + (fast ? "" : ", fast drawing off"));
              std::optional<TPainterOnly> painter;
              if (!fast) painter.emplace();
              auto t = Speckled(k.Target.X, k.Target.Y, r, target, 99);
              TCanvas* c = t->Canvas();
              c->SetStretchBltMode(TStretchMode::smColorOnColor);
              if (k.Picture == plain.get() && k.Units.X > 0)
                c->StretchDraw(TRect(at.X, at.Y, at.X + k.Units.X, at.Y + k.Units.Y), k.Picture);
              else
                c->Draw(at.X, at.Y, k.Picture);
              ASSERT_TRUE(t->Image() == expected) << DifferingPixels(t->Image(), expected);
              ++compared;
            }
          }
        }
    }
  }
  EXPECT_EQ(compared, 41 * 2 * (5 + 1) * 2 * 2);
}

// The same row copies on a 32-bit target through a raster operation, a transparent
// picture, a mapped canvas and a picture of another ratio keep to the painter (their
// pixels are the painter's by construction; here they must still come out as before).
TEST(CanvasRatioRows, OtherCopiesStayWithThePainter) {
  for (double r : kRowRatios) {
    auto src = Speckled(20, 15, r, TPixelFormat::pf32bit, 3);
    auto other = Speckled(20, 15, r == 2.0 ? 1.5 : 2.0, TPixelFormat::pf32bit, 5);
    ExpectSameAsPainter(r, TPixelFormat::pf32bit, "cmSrcInvert", [&](TCanvas* c) {
      c->SetCopyMode(cmSrcInvert);
      c->CopyRect(TRect(2, 2, 22, 17), src->Canvas(), TRect(0, 0, 20, 15));
    });
    ExpectSameAsPainter(r, TPixelFormat::pf32bit, "transparent", [&](TCanvas* c) {
      src->SetTransparent(true);
      c->Draw(4, 4, src.get());
      src->SetTransparent(false);
    });
    ExpectSameAsPainter(r, TPixelFormat::pf32bit, "another ratio", [&](TCanvas* c) { c->Draw(2, 2, other.get()); });
    ExpectSameAsPainter(r, TPixelFormat::pf32bit, "halftone", [&](TCanvas* c) {
      c->SetStretchBltMode(TStretchMode::smHalftone);
      c->StretchDraw(TRect(1, 1, 35, 29), src.get());
    });
  }
}

// WriteImage hands out the image itself at any ratio between the two notices, and nothing
// to a canvas whose handler of OnChanging freed it.
TEST(CanvasRatioRows, WriteImageComesBetweenTheNotices) {
  for (double r : kRowRatios) {
    TBitmap b(10, 10, r);
    TCanvas* c = b.Canvas();
    std::string order;
    c->OnChanging = [&](TObject*) { order += "<"; };
    c->OnChange = [&](TObject*) { order += ">"; };
    EXPECT_TRUE(c->WriteImage([&](QImage& Img) {
      order += "w";
      EXPECT_EQ(&Img, c->Image());
      EXPECT_EQ(Img.devicePixelRatio(), r);
      Img.setPixel(Img.width() - 1, Img.height() - 1, qRgb(1, 2, 3));
    }));
    EXPECT_EQ(order, "<w>");
    EXPECT_EQ(b.Image().pixel(b.Image().width() - 1, b.Image().height() - 1) & 0xFFFFFFu, 0x010203u);
  }
  auto b = std::make_unique<TBitmap>(10, 10, 2.0);
  TCanvas* c = b->Canvas();
  c->OnChanging = [&b](TObject*) { b.reset(); };
  bool written = false;
  EXPECT_FALSE(c->WriteImage([&](QImage&) { written = true; }));
  EXPECT_FALSE(written);
  TCanvas unbound;
  EXPECT_FALSE(unbound.WriteImage([&](QImage&) { written = true; }));
  EXPECT_FALSE(written);
}

namespace {

// A small drawing of several figures about (X, Y), leaving the pen green and moved.
void StampFigures(TCanvas* C, int32_t X, int32_t Y) {
  C->Pen()->SetColor(clRed);
  C->Brush()->SetColor(clBlue);
  C->MoveTo(X - 5, Y - 3);
  C->LineTo(X + 6, Y + 4);
  C->Polygon({TPoint(X, Y - 5), TPoint(X + 5, Y + 2), TPoint(X - 4, Y + 3)});
  C->Ellipse(X - 3, Y - 3, X + 4, Y + 4);
  C->Pen()->SetColor(clLime);
  C->Rectangle(X - 6, Y - 6, X - 2, Y - 2);
}

// A drawing in the colours of the canvas's pen and brush (a line, a filled and a hollow
// figure, a dashed line whose gaps take the brush's colour, a box filled in the pen's
// colour as the filled marks are), with one stroke in a colour of its own; it leaves the
// pen's colour as it found it and the brush solid.
void InkFigures(TCanvas* C, int32_t X, int32_t Y) {
  const TColor pen = C->Pen()->Color(), brush = C->Brush()->Color();
  C->MoveTo(X - 5, Y - 4);
  C->LineTo(X + 5, Y - 1);
  C->Polygon({TPoint(X - 4, Y), TPoint(X + 1, Y + 5), TPoint(X + 5, Y)});
  C->Pen()->SetStyle(TPenStyle::psDash);
  C->MoveTo(X - 6, Y + 6);
  C->LineTo(X + 6, Y + 6);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  C->Brush()->SetColor(pen);
  C->Rectangle(X - 6, Y - 6, X - 3, Y - 3);
  C->Brush()->SetColor(brush);
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  C->Ellipse(X + 1, Y - 6, X + 6, Y - 1);
  C->Pen()->SetColor(clFuchsia);
  C->MoveTo(X - 6, Y + 4);
  C->LineTo(X - 1, Y + 4);
  C->Pen()->SetColor(pen);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
}

// Figures along the axes and the diagonals, as the marks have them: lines, a box and a
// diamond, in the pen's colour and the brush's.
void SquareFigures(TCanvas* C, int32_t X, int32_t Y) {
  C->MoveTo(X - 5, Y - 1);
  C->LineTo(X + 6, Y - 1);
  C->MoveTo(X + 1, Y - 6);
  C->LineTo(X + 1, Y + 5);
  C->MoveTo(X - 5, Y - 5);
  C->LineTo(X + 5, Y + 5);
  C->Rectangle(X - 6, Y + 2, X - 2, Y + 6);
  C->Polygon({TPoint(X + 4, Y - 6), TPoint(X + 6, Y - 4), TPoint(X + 4, Y - 2), TPoint(X + 2, Y - 4)});
}

// The stamps of one drawing, recorded once per phase as its places come.
class TStampsPerPhase {
 public:
  TStampsPerPhase(double Ratio, TCanvasStamp::TDrawing Draw) : q_(TCanvasStamp::Period(Ratio)), draw_(std::move(Draw)) {}
  // Sets the drawing at P of C from the stamp of P's phase, recorded there first when there
  // is none yet; false when recording or stamping fails.
  bool Stamp(TCanvas* C, TPoint P) {
    auto it = std::find_if(stamps_.begin(), stamps_.end(),
                           [&](const auto& s) { return (s.first.X - P.X) % q_ == 0 && (s.first.Y - P.Y) % q_ == 0; });
    if (it == stamps_.end()) {
      it = stamps_.emplace(stamps_.end(), P, TCanvasStamp());
      if (!it->second.Record(*C, P.X, P.Y, 8, draw_)) return false;
    }
    return it->second.Stamp(C, P.X, P.Y);
  }
  size_t Count() const { return stamps_.size(); }

 private:
  int32_t q_;
  TCanvasStamp::TDrawing draw_;
  std::vector<std::pair<TPoint, TCanvasStamp>> stamps_;
};

}  // namespace

// A drawing recorded once per phase and stamped at many places gives the pixels, pen, brush
// and pen position of the drawing itself, over any background, at every ratio.
// The ratios whose phases repeat within a few units, for which stamps are recorded (see
// StampsRefuseWhatTheyCannotHold for the others).
constexpr double kStampRatios[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

TEST(CanvasRatioRows, StampsAreTheDrawingsPixels) {
  const TPoint places[] = {TPoint(8, 8),   TPoint(9, 8),   TPoint(10, 11), TPoint(17, 13), TPoint(20, 9),
                           TPoint(25, 21), TPoint(31, 20), TPoint(12, 19), TPoint(28, 10)};
  for (double r : kStampRatios)
    for (TPixelFormat format : {TPixelFormat::pf32bit, TPixelFormat::pf15bit}) {
      SCOPED_TRACE("ratio " + std::to_string(r) + ", " + RowsBitsOf(format) + " bits");
      auto drawn = Speckled(40, 30, r, format, 21);
      auto stamped = Speckled(40, 30, r, format, 21);
      const int32_t q = TCanvasStamp::Period(r);
      ASSERT_GT(q, 0);
      TStampsPerPhase stamps(r, StampFigures);
      for (const TPoint& p : places) {
        StampFigures(drawn->Canvas(), p.X, p.Y);
        ASSERT_TRUE(stamps.Stamp(stamped->Canvas(), p));
      }
      EXPECT_TRUE(drawn->Image() == stamped->Image());
      EXPECT_EQ(stamped->Canvas()->Pen()->Color(), drawn->Canvas()->Pen()->Color());
      EXPECT_EQ(stamped->Canvas()->Brush()->Color(), drawn->Canvas()->Brush()->Color());
      EXPECT_EQ(stamped->Canvas()->PenPos(), drawn->Canvas()->PenPos());
      EXPECT_LE(stamps.Count(), static_cast<size_t>(q * q));
    }
}

// What a stamp cannot hold is refused: a pen that combines with what lies under it, a
// patterned brush, a drawing beyond its reach, another phase, another kind of picture.
TEST(CanvasRatioRows, StampsRefuseWhatTheyCannotHold) {
  auto b = Speckled(40, 30, 1.5, TPixelFormat::pf32bit, 3);
  TCanvas* c = b->Canvas();
  TCanvasStamp s;
  c->Pen()->SetMode(TPenMode::pmXor);
  EXPECT_FALSE(s.Record(*c, 10, 10, 8, StampFigures));
  c->Pen()->SetMode(TPenMode::pmCopy);
  c->Brush()->SetStyle(TBrushStyle::bsCross);
  EXPECT_FALSE(s.Record(*c, 10, 10, 8, StampFigures));
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  // Figures that change what lies under them within the drawing.
  EXPECT_FALSE(s.Record(*c, 10, 10, 8, [](TCanvas* C, int32_t X, int32_t Y) {
    C->Pen()->SetMode(TPenMode::pmNot);
    C->MoveTo(X, Y);
    C->LineTo(X + 5, Y);
    C->Pen()->SetMode(TPenMode::pmCopy);
  }));
  EXPECT_FALSE(s.Record(*c, 10, 10, 3, StampFigures));
  EXPECT_FALSE(s.Recorded());
  ASSERT_TRUE(s.Record(*c, 10, 10, 8, StampFigures));
  const QImage before = b->Image().copy();
  EXPECT_FALSE(s.Stamp(c, 11, 10));  // half a pixel off at 1.5 pixels per unit
  EXPECT_FALSE(s.Stamp(c, 1, 10));   // beyond the picture's edge
  auto other = Speckled(40, 30, 1.5, TPixelFormat::pf15bit, 3);
  EXPECT_FALSE(s.Stamp(other->Canvas(), 12, 12));
  auto finer = Speckled(40, 30, 2.0, TPixelFormat::pf32bit, 3);
  EXPECT_FALSE(s.Stamp(finer->Canvas(), 12, 12));
  EXPECT_TRUE(b->Image() == before);
  EXPECT_TRUE(s.Stamp(c, 12, 14));
  EXPECT_FALSE(b->Image() == before);
  // Ratios whose phases repeat within 64 units, and those that do not.
  EXPECT_EQ(TCanvasStamp::Period(1.0), 1);
  EXPECT_EQ(TCanvasStamp::Period(1.25), 4);
  EXPECT_EQ(TCanvasStamp::Period(1.5), 2);
  EXPECT_EQ(TCanvasStamp::Period(3.0), 1);
  EXPECT_EQ(TCanvasStamp::Period(4.0 / 3.0), 0);
}

// A stamp holds which pixels take the pen's colour and which the brush's: recorded once per
// phase, it gives the drawing's pixels in whatever colours the canvas has when it is
// stamped (colours that every kind of picture cuts to its own bits), and leaves the pen and
// brush as the drawing does, on pictures of 15, 16, 24 and 32 bits at every ratio.
TEST(CanvasRatioRows, StampsTakeTheColoursOfTheCanvasPenAndBrush) {
  const TPoint places[] = {TPoint(8, 8), TPoint(9, 9), TPoint(14, 17), TPoint(19, 10), TPoint(25, 21), TPoint(30, 14)};
  const TColor pens[] = {RGB(0x13, 0x57, 0x9B), clBlack, RGB(0xFE, 0x01, 0x7F), clWhite, RGB(0x8C, 0x8D, 0x8E)};
  const TColor brushes[] = {RGB(0xE4, 0x2A, 0x06), clYellow, RGB(0x07, 0xF9, 0x44), RGB(0x88, 0x87, 0x86), clBlack};
  for (double r : kStampRatios)
    for (TPixelFormat format :
         {TPixelFormat::pf32bit, TPixelFormat::pf24bit, TPixelFormat::pf16bit, TPixelFormat::pf15bit}) {
      SCOPED_TRACE("ratio " + std::to_string(r) + ", format " + std::to_string(static_cast<int>(format)));
      auto drawn = Speckled(40, 30, r, format, 5);
      auto stamped = Speckled(40, 30, r, format, 5);
      TStampsPerPhase stamps(r, InkFigures);
      for (size_t i = 0; i < std::size(places); ++i) {
        const TPoint p = places[i];
        for (TBitmap* b : {drawn.get(), stamped.get()}) {
          b->Canvas()->Pen()->SetColor(pens[i % std::size(pens)]);
          b->Canvas()->Brush()->SetColor(brushes[(i + 2) % std::size(brushes)]);
        }
        InkFigures(drawn->Canvas(), p.X, p.Y);
        TCanvas* c = stamped->Canvas();
        ASSERT_TRUE(stamps.Stamp(c, p));
        EXPECT_EQ(c->Pen()->Color(), drawn->Canvas()->Pen()->Color());
        EXPECT_EQ(c->Brush()->Color(), drawn->Canvas()->Brush()->Color());
        EXPECT_EQ(c->Brush()->Style(), drawn->Canvas()->Brush()->Style());
        EXPECT_EQ(c->Pen()->Style(), drawn->Canvas()->Pen()->Style());
      }
      EXPECT_TRUE(drawn->Image() == stamped->Image());
    }
}

// Where the picture's edges cut a drawing, the painter may set other pixels than the stamp
// has (a slanting line or a curve cut otherwise), so a stamp refuses places near an edge and
// tells the edge's axis, unless the recording said the edges cut the drawing as its stamp
// (figures along the axes and diagonals) at a whole ratio.  Every place gives the drawing's
// pixels, from the stamp or drawn.  At a fractional ratio a stamp recorded holding an axis at
// a place beside an edge serves there, and along the edge at every place of its phase, and
// nowhere else.
TEST(CanvasRatioRows, StampsAtThePicturesEdges) {
  const int32_t xs[] = {-13, -4, -1, 2, 20, 36, 39, 44, 52}, ys[] = {-12, -3, 1, 15, 27, 30, 41};
  for (double r : {1.0, 2.0, 3.0})
    for (TPixelFormat format : {TPixelFormat::pf32bit, TPixelFormat::pf15bit})
      for (bool cutWhole : {false, true}) {
        SCOPED_TRACE("ratio " + std::to_string(r) + ", " + RowsBitsOf(format) + " bits" +
                     (cutWhole ? ", figures cut as their stamp" : ""));
        const auto figures = cutWhole ? SquareFigures : StampFigures;
        auto drawn = Speckled(40, 30, r, format, 8);
        auto stamped = Speckled(40, 30, r, format, 8);
        TCanvasStamp s;
        ASSERT_TRUE(s.Record(*stamped->Canvas(), 20, 15, 8, figures, {.CutWhole = cutWhole}));
        for (int32_t x : xs)
          for (int32_t y : ys) {
            figures(drawn->Canvas(), x, y);
            TCanvasStamp::THold near = TCanvasStamp::hoNone;
            if (s.Stamp(stamped->Canvas(), x, y, &near)) continue;
            // Only beside an edge, which the figures reach within 6 units of (x, y).
            EXPECT_FALSE(cutWhole) << x << ", " << y;
            EXPECT_NE(near, TCanvasStamp::hoNone) << x << ", " << y;
            EXPECT_EQ(near & TCanvasStamp::hoX, x < 9 || x > 30 ? TCanvasStamp::hoX : 0) << x << ", " << y;
            EXPECT_EQ(near & TCanvasStamp::hoY, y < 9 || y > 20 ? TCanvasStamp::hoY : 0) << x << ", " << y;
            figures(stamped->Canvas(), x, y);
          }
        EXPECT_TRUE(drawn->Image() == stamped->Image());
      }
  for (double r : {1.25, 1.5}) {
    SCOPED_TRACE("ratio " + std::to_string(r));
    auto b = Speckled(40, 30, r, TPixelFormat::pf32bit, 8);
    TCanvas* c = b->Canvas();
    TCanvasStamp s;
    ASSERT_TRUE(s.Record(*c, 20, 15, 8, StampFigures));
    const QImage before = b->Image().copy();
    struct TNear {
      TPoint At;
      TCanvasStamp::THold Axes;
    };
    for (const TNear& n : {TNear{TPoint(4, 15), TCanvasStamp::hoX}, TNear{TPoint(36, 11), TCanvasStamp::hoX},
                           TNear{TPoint(20, 3), TCanvasStamp::hoY}, TNear{TPoint(24, 27), TCanvasStamp::hoY},
                           TNear{TPoint(4, 3), TCanvasStamp::hoX | TCanvasStamp::hoY}}) {
      TCanvasStamp::THold near = TCanvasStamp::hoNone;
      EXPECT_FALSE(s.Stamp(c, n.At.X, n.At.Y, &near)) << n.At.X << ", " << n.At.Y;
      EXPECT_EQ(near, n.Axes) << n.At.X << ", " << n.At.Y;
    }
    // Wholly outside: nothing to set.
    EXPECT_TRUE(s.Stamp(c, -40, 15));
    EXPECT_TRUE(b->Image() == before);

    // Held across the left edge at X = 4.
    TCanvasStamp held;
    ASSERT_TRUE(held.Record(*c, 4, 15, 8, StampFigures, {.Hold = TCanvasStamp::hoX}));
    auto drawn = Speckled(40, 30, r, TPixelFormat::pf32bit, 8);
    for (int32_t y : {15, 19, 11}) {
      StampFigures(drawn->Canvas(), 4, y);
      ASSERT_TRUE(held.Stamp(c, 4, y)) << y;
    }
    EXPECT_TRUE(drawn->Image() == b->Image());
    EXPECT_FALSE(held.Stamp(c, 8, 15));   // another coordinate across the edge
    EXPECT_FALSE(held.Stamp(c, 4, 16));   // another phase along it
    auto wider = Speckled(41, 30, r, TPixelFormat::pf32bit, 8);
    EXPECT_FALSE(held.Stamp(wider->Canvas(), 4, 15));
    EXPECT_FALSE(held.Record(*c, 4, 3, 8, StampFigures, {.Hold = TCanvasStamp::hoX | TCanvasStamp::hoY}));
  }
}

// A drawing tied to a place of the picture, not to its origin, gives other pixels at the
// recording's second place and is refused.
TEST(CanvasRatioRows, StampsRefuseADrawingTiedToAPlace) {
  auto b = Speckled(40, 30, 2.0, TPixelFormat::pf32bit, 3);
  TCanvasStamp s;
  EXPECT_FALSE(s.Record(*b->Canvas(), 20, 15, 8, [](TCanvas* C, int32_t X, int32_t Y) {
    C->MoveTo(X, Y);
    C->LineTo(X + 3, Y);
    C->Rectangle(12, 12, 15, 14);
  }));
  EXPECT_FALSE(s.Recorded());
}
