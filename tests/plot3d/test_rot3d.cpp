// Rotating point display: setters, preparation of the display, integer projection,
// marks and labels, nearest element, mouse, and picture, clipboard and printer output.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/QtGraphics.h"
#include "plot3d/QYR_Rot3D.h"
#include "tests/support/exception_message.h"
#include "tests/support/fine_screen.h"
#include "tests/support/print_system.h"

using namespace qyr;

namespace {

struct Rot : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 500, 360);
    r = new TRot3D(form);
    r->SetName("Rot3D1");
    r->SetParent(form);
    form->Show();
  }
  void TearDown() override { delete form; }
  TColor Px(int x, int y) const { return FromQRgb(r->BackingImage().pixel(x, y)); }
  QWidget* W() const { return r->Widget(); }
  // Nothing but the elements: no cube, no axes, no frame, the identity view.
  void Bare() {
    r->SetBoundBoxStyle(TBoundingBox::bbNone);
    r->SetShowAxes(false);
    r->SetFrameStyle(TFrameStyle::fsNone);
    r->SetViewAngles(0, 0, 0);
  }
  TForm* form = nullptr;
  TRot3D* r = nullptr;
};

}  // namespace

TEST_F(Rot, SetterRules) {
  EXPECT_EQ(r->Width(), 450);
  EXPECT_EQ(r->CentX(), 225);
  EXPECT_EQ(r->MagDivisor(), 5000);
  EXPECT_DOUBLE_EQ(r->Magnification(), 0.8);
  struct MagCase {
    double in;
    int32_t d;
  };
  for (MagCase c : {MagCase{0.8, 5000}, {3, 1333}, {0.01, 40000}, {9, 800}}) {
    r->SetMagnification(c.in);
    EXPECT_EQ(r->MagDivisor(), c.d) << c.in;
  }
  struct SizeCase {
    int32_t in, out;
  };
  for (SizeCase c : {SizeCase{9000, 4000}, {-5, 0}, {801, 800}, {800, 800}}) {
    r->SetBoundBoxSize(c.in);
    EXPECT_EQ(r->BoundBoxSize(), c.out) << c.in;
    r->SetAxSize(c.in);
  }
  r->SetAxSize(9000);
  EXPECT_EQ(r->AxSize(), 4000);
  r->SetAxSize(-1);
  EXPECT_EQ(r->AxSize(), 0);
  r->SetCentX(1000);
  EXPECT_EQ(r->CentX(), 450);
  r->SetCentY(-4);
  EXPECT_EQ(r->CentY(), 0);
  r->SetAllocSize(0);
  EXPECT_EQ(r->AllocSize(), 1000);
  r->SetAllocSize(1000001);
  EXPECT_EQ(r->AllocSize(), 1000);
  r->SetAllocSize(1);
  EXPECT_EQ(r->AllocSize(), 1);
}

TEST_F(Rot, DataItemsAreCheckedAndCopied) {
  TRot3DItem it;
  EXPECT_THROW(r->GetDataItem(0, it), EQYRRot3DError);
  r->SetAllocSize(1);
  r->SetDataColor(clRed);
  // The list grows geometrically whatever the allocation step.
  for (int k = 0; k < 100000; ++k) r->AddPoint(3, k, 2 * k, 3 * k);
  r->GetDataItem(99999, it);
  EXPECT_EQ(it.X, 99999);
  EXPECT_EQ(it.Z, 3 * 99999);
  EXPECT_EQ(it.Kind, 1);
  EXPECT_EQ(it.Mark, 3);
  EXPECT_EQ(it.Color, clRed);
  EXPECT_EQ(it.Reserved, 0);
  for (int bad : {-1, 100000}) {
    EXPECT_THROW(r->GetDataItem(bad, it), EQYRRot3DError) << bad;
    try {
      r->SetDataItem(bad, it);
      ADD_FAILURE();
    } catch (const EQYRRot3DError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Component \"Rot3D1\": ", 0), 0u) << e.what();
    }
  }
  // Kinds 0 and 5 are refused, others overwrite the record.
  TRot3DItem line = it;
  line.Kind = 3;
  line.X2 = -1;
  r->SetDataItem(5, line);
  for (uint8_t k : {0, 5}) {
    TRot3DItem x = it;
    x.Kind = k;
    r->SetDataItem(6, x);
    TRot3DItem back;
    r->GetDataItem(6, back);
    EXPECT_EQ(back.Kind, 1);
  }
  TRot3DItem back;
  r->GetDataItem(5, back);
  EXPECT_EQ(back.Kind, 3);
  EXPECT_EQ(back.X2, -1);
}

TEST_F(Rot, PrepareDisplayScalesAndCodesColours) {
  // No points: nothing changes.
  r->PrepareDisplay();
  EXPECT_EQ(r->ElementCount(), 1);
  // All points with the same X: the X factor is 1.
  r->AddPoint(0, 5, 0, 0);
  r->AddPoint(0, 5, 2, 4);
  r->PrepareDisplay();
  EXPECT_EQ(r->ScaleFactor(0), 1.0);
  EXPECT_EQ(r->ScaleFactor(1), 500.0);
  EXPECT_EQ(r->ScaleFactor(2), 250.0);
  r->SetIsoMetric(true);
  EXPECT_EQ(r->ScaleFactor(0), 1.0);
  EXPECT_EQ(r->ScaleFactor(2), 1.0);
  r->SetIsoMetric(false);
  // 20 colours outside the fixed table: 16 get entries 16..31, the rest share entry 31.
  r->ClearData();
  Bare();
  r->SetAutoOrigin(false);
  for (int k = 0; k < 20; ++k) {
    r->SetDataColor(RGB(static_cast<uint8_t>(10 + k), 1, 2));
    r->AddPoint(0, k, k % 3, 0);
  }
  r->SetDataColor(0x0000FF);  // a fixed colour keeps its entry
  r->AddPoint(0, 20, 1, 0);
  r->PrepareDisplay();
  EXPECT_EQ(r->ColorsUsed(), 32);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(r->ColorTable(16 + k), RGB(static_cast<uint8_t>(10 + k), 1, 2));
  for (int k = 0; k < 21; ++k) {
    const TPoint p = r->ElementPos(k);
    const TColor want = k < 16 ? RGB(static_cast<uint8_t>(10 + k), 1, 2) : k < 20 ? r->ColorTable(31) : 0x0000FF;
    EXPECT_EQ(Px(p.X, p.Y), want) << k;
  }
}

TEST_F(Rot, IntegerProjectionAtAnglesZero) {
  form->SetBounds(0, 0, 500, 620);
  r->SetBounds(0, 0, 450, 580);
  r->SetCentY(280);
  Bare();
  r->SetAutoOrigin(false);
  r->SetMagnification(1.5);  // D = 2667
  EXPECT_EQ(r->MagDivisor(), 2667);
  r->SetDataColor(clRed);
  r->AddPoint(0, -1, -1, -1);
  r->AddPoint(0, 1, 0.5, 0.25);
  r->PrepareDisplay();
  for (int row = 1; row <= 3; ++row)
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(r->RotMat(row, col), row == col ? 1000 : 0);
  // Factors 500, 1000/1.5, 1000/1.25: the points are (-500, -667, -800) and (500, 333, 200);
  // projected x = 1000 * x div 2667, truncating toward zero.
  const int cx = r->CentX(), cy = r->CentY();
  const TPoint a{cx + (-500 * 1000) / 2667, cy + (-667 * 1000) / 2667};
  const TPoint b{cx + (500 * 1000) / 2667, cy + (333 * 1000) / 2667};
  EXPECT_EQ(a.X, cx - 187);
  EXPECT_EQ(r->ElementPos(0), a);
  EXPECT_EQ(r->ElementPos(1), b);
  EXPECT_EQ(Px(a.X, a.Y), ColorToRGB(clRed));
  EXPECT_EQ(Px(b.X, b.Y), ColorToRGB(clRed));
  EXPECT_EQ(Px(b.X + 1, b.Y), ColorToRGB(clWhite));
  double dist = 0;
  EXPECT_EQ(r->FindClosestItem(b.X + 3, b.Y + 4, 5, dist), 1);
  EXPECT_DOUBLE_EQ(dist, 5.0);
  EXPECT_EQ(r->FindClosestItem(a.X, a.Y, 1, dist), 0);
  EXPECT_EQ(dist, 0.0);
  EXPECT_EQ(r->FindClosestItem(a.X, a.Y, 2, dist), -1);
  // The right-handed system exchanges the first two columns: X and Y swap on screen.
  r->SetAxDir(TAxDir::adRightHanded);
  EXPECT_EQ(r->ElementPos(0), (TPoint{cx + (-667 * 1000) / 2667, cy + (-500 * 1000) / 2667}));
  // After ClearData the display keeps the prepared points.
  r->ClearData();
  r->Repaint();
  const TPoint c = r->ElementPos(1);
  EXPECT_EQ(Px(c.X, c.Y), ColorToRGB(clRed));
  EXPECT_EQ(r->FindClosestItem(c.X, c.Y, 5, dist), 1);
  EXPECT_EQ(r->FindClosestItem(c.X, c.Y, 1, dist), -1);  // its record is gone
}

TEST_F(Rot, CoordinatesBeyondTheScreenAreClamped) {
  Bare();
  r->SetAutoOrigin(false);
  r->AddPoint(0, 0, 0, 0);
  r->AddPoint(0, 1e-3, 1e-3, 1e-3);
  r->PrepareDisplay();  // factors 1e6
  r->SetAutoScale(false);
  r->AddPoint(0, 1e6, -1e6, 0);
  r->AddPoint(0, NAN, INFINITY, 0);
  r->PrepareDisplay();
  EXPECT_EQ(r->ElementPos(2), (TPoint{30000, -30000}));
  double dist = 0;
  EXPECT_EQ(r->FindClosestItem(29990, -29990, 5, dist), 2);
  EXPECT_EQ(r->ElementCount(), 4);
  // An empty list leaves the display unchanged.
  r->ClearData();
  r->PrepareDisplay();
  EXPECT_EQ(r->ElementCount(), 4);
}

namespace {

// Every drawn mark code once, each followed by a line to a point beside it, which starts
// where the mark left the pen (or where the line before ended, for a mark that leaves the
// pen alone), after a move to the first place.
// Returns the items' kinds and marks.
std::vector<std::pair<uint8_t, uint8_t>> AddMarksAndLines(TRot3D* R) {
  R->SetDataColor(clNavy);
  std::vector<std::pair<uint8_t, uint8_t>> items;
  auto add = [&](uint8_t Kind, uint8_t Mark, double X, double Y) {
    R->AddPoint(Mark, X, Y, 0);
    const auto at = static_cast<int32_t>(items.size());
    items.push_back({Kind, Mark});
    if (Kind == 1) return;
    TRot3DItem it;
    R->GetDataItem(at, it);
    it.Kind = Kind;
    it.Mark = Kind == 2 ? 1 : 0;  // the line's width
    R->SetDataItem(at, it);
  };
  add(4, 0, -0.9, -0.9);
  for (int code = 0; code < MarkCount; ++code) {
    const double x = -0.9 + 0.16 * (code % 12), y = -0.9 + 0.4 * (code / 12) + 0.013 * code;
    add(1, static_cast<uint8_t>(code), x, y);
    add(2, 0, x + 0.05, y + 0.1);
  }
  add(1, 9, -1, -1);  // the corners of the data: they fix the scale
  add(1, 9, 1, 1);
  return items;
}

// The display's elements drawn on their own at ElementPos by the canvas: a move, a line to,
// a mark by DrawMarkOnCanvas (mark 0: the pixel), on the chart colour at Ratio pixels per unit.
QImage Rot3DCanvasPicture(TRot3D* R, const std::vector<std::pair<uint8_t, uint8_t>>& Items, double Ratio) {
  TBitmap ref(R->Width(), R->Height(), Ratio);
  ref.SetPixelFormat(TPixelFormat::pf32bit);
  TCanvas* c = ref.Canvas();
  c->Brush()->SetColor(R->ColorChart());
  c->FillRect(Rect(0, 0, R->Width(), R->Height()));
  c->Pen()->SetColor(clNavy);
  c->Brush()->SetColor(clNavy);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  for (size_t i = 0; i < Items.size(); ++i) {
    const auto [kind, mark] = Items[i];
    const TPoint p = R->ElementPos(static_cast<int32_t>(i));
    if (kind == 4)
      c->MoveTo(p.X, p.Y);
    else if (kind == 2)
      c->LineTo(p.X, p.Y);
    else if (mark == 0)
      c->SetPixels(p.X, p.Y, clNavy);
    else
      DrawMarkOnCanvas(c, mark, p.X, p.Y);
  }
  return ref.Image().convertToFormat(QImage::Format_RGB32);
}

// A form with the display of AddMarksAndLines, bare, shown.
struct TRot3DMarksForm {
  TForm Form{nullptr};
  TRot3D* R;
  std::vector<std::pair<uint8_t, uint8_t>> Items;
  TRot3DMarksForm() {
    Form.SetBounds(0, 0, 500, 360);
    R = new TRot3D(&Form);
    R->SetParent(&Form);
    R->SetBoundBoxStyle(TBoundingBox::bbNone);
    R->SetShowAxes(false);
    R->SetFrameStyle(TFrameStyle::fsNone);
    R->SetViewAngles(0, 0, 0);
    R->SetAutoOrigin(false);
    Form.Show();
    Items = AddMarksAndLines(R);
    R->PrepareDisplay();
  }
};

}  // namespace

// The marks (written from their stamps) and the lines after them come out as the canvas
// draws them one by one.
TEST_F(Rot, MarksAndTheLinesAfterThemAsTheCanvasDrawsThem) {
  TRot3DMarksForm f;
  EXPECT_EQ(f.R->BackingImage().convertToFormat(QImage::Format_RGB32), Rot3DCanvasPicture(f.R, f.Items, 1));
}

// Run by the test below in a process of two pixels per unit.
TEST(Rot3DFine, ShowMarksOnTheFineScreen) {
  if (!qyrtest::InFineChild()) GTEST_SKIP() << "runs only as the child of the test below";
  TRot3DMarksForm f;
  ASSERT_TRUE(qyrtest::SaveFinePicture(f.R->Widget()));
}

// On a screen of two pixels per unit too.
TEST(Rot3DFine, OnAScreenOfTwoPixelsPerUnitMarksAndLinesAsTheCanvasDrawsThem) {
  const QImage fine = qyrtest::FinePicture("Rot3DFine.ShowMarksOnTheFineScreen");
  TRot3DMarksForm f;
  EXPECT_EQ(fine, Rot3DCanvasPicture(f.R, f.Items, 2));
}

TEST_F(Rot, MarksCharactersAndLabels) {
  Bare();
  r->SetAutoOrigin(false);
  r->SetAutoScale(false);
  r->Font()->SetColor(clBlack);
  // Same data twice, with the codes under test in the first and the reference in the second.
  auto picture = [&](uint8_t code) {
    r->ClearData();
    r->SetDataColor(clBlue);
    r->AddPoint(code, 0, 0, 0);
    r->PrepareDisplay();
    return r->BackingImage().copy(r->CentX() - 20, r->CentY() - 20, 40, 40);
  };
  // Codes from 52 on are characters in the display's font, centred on the point.
  auto text = [&](const std::string& s) {
    TBitmap ref(40, 40);
    TCanvas* c = ref.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 40));
    c->Font()->SetName(r->Font()->Name());
    c->Font()->SetSize(r->TextMarkSize());
    c->Font()->SetColor(clBlue);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    const TSize e = c->TextExtent(s);
    c->TextOut(20 - e.cx / 2, 20 - e.cy / 2, s);
    return ref.Image().convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_EQ(picture(205).convertToFormat(QImage::Format_RGB32), text("5"));
  EXPECT_EQ(picture(65).convertToFormat(QImage::Format_RGB32), text("A"));
  EXPECT_NE(picture(200), picture(201));
  // Mark 51 is drawn like DrawMarkOnCanvas draws it.
  const QImage got = picture(51);
  TBitmap ref(40, 40);
  ref.Canvas()->Brush()->SetColor(clWhite);
  ref.Canvas()->FillRect(Rect(0, 0, 40, 40));
  ref.Canvas()->Pen()->SetColor(clBlue);
  ref.Canvas()->Brush()->SetColor(clBlue);
  DrawMarkOnCanvas(ref.Canvas(), 51, 20, 20);
  EXPECT_EQ(got, ref.Image().convertToFormat(got.format()));

  // A label right- and bottom-aligned ends at the point.
  int calls = 0;
  r->OnLblRequest = [&](TObject*, int32_t obj, std::string& label, int32_t& dx, int32_t& dy, TAlignment& ha,
                        TVerticalAlignment& va, TFont* font) {
    ++calls;
    EXPECT_EQ(obj, 0);
    EXPECT_EQ(ha, TAlignment::taCenter);
    EXPECT_EQ(va, TVerticalAlignment::vaCenter);
    label = "WWW";
    dx = dy = 0;
    ha = TAlignment::taRightJustify;
    va = TVerticalAlignment::vaBottom;
    font->SetColor(clLime);
    font->SetSize(14);
  };
  picture(0);
  EXPECT_EQ(calls, 1);
  const int cx = r->CentX(), cy = r->CentY();
  int inside = 0, beyond = 0;
  const QImage& img = r->BackingImage();
  for (int y = cy - 40; y <= cy + 10; ++y)
    for (int x = cx - 80; x <= cx + 10; ++x) {
      if (FromQRgb(img.pixel(x, y)) != ColorToRGB(clLime)) continue;
      (x < cx && y < cy ? inside : beyond)++;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(beyond, 0);
}

TEST_F(Rot, CubeAndAxesAreDrawnAroundTheCentre) {
  r->SetFrameStyle(TFrameStyle::fsNone);
  r->SetViewAngles(0, 0, 0);
  r->SetMagnification(4);  // D = 1000: one unit per pixel
  r->SetBoundBoxSize(200);
  r->SetAxSize(150);
  r->SetColorCubeFaceLow(0x202020);
  r->SetColorCubeFaceHigh(0xA0A0A0);
  r->SetColorCubeFrame(0x0000C0);
  r->SetColorCubeHidLin(0x00C000);
  const int cx = r->CentX(), cy = r->CentY();
  // Depths are the Z signs: kmin = 0 (Z = -100), so the face Z = -100 fills the square
  // with G = 400 and its edges from corner 0 are the front frame.
  EXPECT_EQ(Px(cx + 50, cy + 50), 0xA0A0A0);
  EXPECT_EQ(Px(cx - 100, cy + 50), 0x0000C0);
  EXPECT_EQ(Px(cx + 50, cy - 100), 0x0000C0);
  EXPECT_EQ(Px(cx + 100, cy + 50), 0x00C000);
  // The X axis: hidden colour to the cube, frame colour beyond it.
  EXPECT_EQ(Px(cx + 120, cy), 0x0000C0);
  EXPECT_EQ(Px(cx + 151, cy), ColorToRGB(clWhite));
}

TEST_F(Rot, MouseTurnsFromTheAnchor) {
  Bare();
  r->SetViewAngles(10, 20, 30);
  const double Wd = r->Width(), H = r->Height();
  QTest::mouseMove(W(), QPoint(100, 100));
  QTest::mousePress(W(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(W(), QPoint(130, 90));
  EXPECT_NEAR(r->ViewAngleZ(), (100 - 130) * 360.0 / Wd + 30, 1e-9);
  EXPECT_NEAR(r->ViewAngleX(), (H + 90 - 100) * 360.0 / H + 10, 1e-9);
  // The next step starts from the same anchor, not from the last step.
  QTest::mouseMove(W(), QPoint(160, 80));
  EXPECT_NEAR(r->ViewAngleZ(), (100 - 160) * 360.0 / Wd + 30, 1e-9);
  // A program's angle setter moves the anchor.
  r->SetViewAngleZ(5);
  QTest::mouseMove(W(), QPoint(150, 80));
  EXPECT_NEAR(r->ViewAngleZ(), (100 - 150) * 360.0 / Wd + 5, 1e-9);
  // Outside the control nothing changes.
  QTest::mouseMove(W(), QPoint(-2, 80));
  EXPECT_NEAR(r->ViewAngleZ(), (100 - 150) * 360.0 / Wd + 5, 1e-9);
  QTest::mouseRelease(W(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));

  r->SetMouseAction(TMouseActMode::maZoom);
  r->SetMagnification(3);
  QTest::mouseMove(W(), QPoint(100, 200));
  QTest::mousePress(W(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
  QTest::mouseMove(W(), QPoint(100, 170));
  EXPECT_EQ(r->MagDivisor(), static_cast<int32_t>(std::nearbyint(4000 / (3 + 4.9 * 30 / H))));
  QTest::mouseMove(W(), QPoint(100, 0));  // limited to 5
  EXPECT_EQ(r->MagDivisor(), 800);
  QTest::mouseRelease(W(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 0));

  r->SetMouseAction(TMouseActMode::maPan);
  QTest::mouseMove(W(), QPoint(100, 100));
  QTest::mousePress(W(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  const int cx = r->CentX(), cy = r->CentY();
  QTest::mouseMove(W(), QPoint(90, 130));
  EXPECT_EQ(r->CentX(), cx - 10);
  EXPECT_EQ(r->CentY(), cy + 30);
  QTest::mouseRelease(W(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 130));

  // A control without area ignores the mouse.
  r->SetMouseAction(TMouseActMode::maRotate);
  const double z = r->ViewAngleZ();
  r->SetBounds(0, 0, 0, 0);
  r->MouseMove(TShiftState{TShiftStateItem::ssLeft}, 0, 0);
  EXPECT_EQ(r->ViewAngleZ(), z);
}

TEST_F(Rot, PictureFilesAndClipboard) {
  r->SetViewAngles(30, 0, 40);
  r->SetDataColor(clRed);
  for (int k = 0; k < 50; ++k) r->AddPoint(static_cast<uint8_t>(k % 5), std::sin(k), std::cos(k), k * 0.1);
  r->PrepareDisplay();
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString() + "/plot.v2.png";
  r->CopyToBMP(base, true);
  const std::string bmp = dir.path().toStdString() + "/plot.bmp";
  ASSERT_TRUE(std::filesystem::exists(bmp));
  QImage saved(QString::fromStdString(bmp));
  ASSERT_FALSE(saved.isNull());
  const QImage shown = r->BackingImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), shown);

  r->CopyToWMF(base, true);
  const std::string svg = dir.path().toStdString() + "/plot.svg";
  ASSERT_TRUE(std::filesystem::exists(svg));
  QSvgRenderer rs(QString::fromStdString(svg));
  ASSERT_TRUE(rs.isValid());
  QImage drawn(r->Width() + 1, r->Height() + 1, QImage::Format_RGB32);
  drawn.fill(Qt::black);
  {
    QPainter pp(&drawn);
    rs.render(&pp, QRectF(0, 0, drawn.width(), drawn.height()));
  }
  // The background matches, and nearly every pixel of the picture (lines may be smoothed).
  for (QPoint q : {QPoint(5, 5), QPoint(r->Width() - 6, r->Height() - 6)})
    EXPECT_EQ(drawn.pixel(q) & 0xFFFFFF, shown.pixel(q) & 0xFFFFFF) << q.x() << "," << q.y();
  int same = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) same += (drawn.pixel(x, y) & 0xFFFFFF) == (shown.pixel(x, y) & 0xFFFFFF);
  EXPECT_GT(same, shown.width() * shown.height() * 9 / 10);

  r->CopyToClipboard(false);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TBitmap clip;
  clip.Assign(Clipboard());
  EXPECT_EQ(clip.Width(), r->Width());
  EXPECT_EQ(FromQRgb(clip.Image().pixel(0, 0)), ColorToRGB(r->ColorChart()));
}

// The page descriptions of a PDF file: its compressed streams, inflated.
QByteArray PdfContent(const QByteArray& pdf) {
  QByteArray out;
  qsizetype at = 0;
  while ((at = pdf.indexOf("stream\n", at)) >= 0) {
    at += 7;
    const qsizetype end = pdf.indexOf("endstream", at);
    if (end < 0) break;
    const QByteArray raw = pdf.mid(at, end - at);
    at = end;
    if (raw.size() < 2 || static_cast<unsigned char>(raw[0]) != 0x78) continue;  // not a zlib stream
    const quint32 hint = static_cast<quint32>(raw.size()) * 64 + 1024;
    QByteArray framed;
    framed.append(static_cast<char>(hint >> 24)).append(static_cast<char>(hint >> 16));
    framed.append(static_cast<char>(hint >> 8)).append(static_cast<char>(hint));
    out += qUncompress(framed + raw);
  }
  return out;
}

TEST_F(Rot, PrintItWritesOnePage) {
  r->SetDataColor(clRed);
  r->SetColorChart(0xE0FFFF);
  r->AddPoint(1, 0, 0, 0);
  r->AddPoint(1, 1, 1, 1);
  r->PrepareDisplay();
  QTemporaryDir dir;
  const std::string pdf = dir.path().toStdString() + "/out.pdf";
  Printer()->SetOutputFileName(pdf);
  std::vector<bool> printed;
  r->OnDataRendered = [&](TObject*, TCanvas* c) { printed.push_back(IsPrinterCanvas(c)); };
  for (bool bw : {true, false}) {
    std::filesystem::remove(pdf);
    r->PrintIt(bw, true, 1.0);
    QFile f(QString::fromStdString(pdf));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(data.startsWith("%PDF"));
    EXPECT_EQ(data.count("/Type /Page") - data.count("/Type /Pages"), 1) << bw;
    EXPECT_EQ(Printer()->Title(), "Rot3D1");
    // Black and white: a white background and no red; in colour the chart's own
    // background and the red points.
    const QByteArray page = PdfContent(data);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(page.contains("1 0 0 scn") || page.contains("1 0 0 SCN"), !bw) << bw;
    EXPECT_EQ(page.contains("1 1 1 scn"), bw) << bw;
    EXPECT_EQ(page.contains("0 0 0 SCN"), true) << bw;
  }
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_TRUE(printed[0]);
  EXPECT_TRUE(printed[1]);
  EXPECT_THROW(r->PrintIt(false, false, NAN), EQYRRot3DError);
  EXPECT_FALSE(Printer()->Printing());
  Printer()->SetOutputFileName("");
}

// On a system printer the picture is a job named after the component; a printer that
// refuses jobs raises the printer error naming it, and nothing is printed.
TEST_F(Rot, PrintItOnASystemPrinterIsAJobOrThePrinterError) {
  r->AddPoint(1, 0, 0, 0);
  r->PrepareDisplay();
  qyrtest::TStandInPrintSystem ps({"lab", "plotter"}, "plotter");
  Printer()->SetOutputFileName("");
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    ps.Jobs.clear();
    if (refuse) ps.Refusing.insert("plotter");
    if (refuse) {
      EXPECT_NE(MessageOf<EPrinter>([&] { r->PrintIt(false, true, 1.0); }).find("Printer \"plotter\""),
                std::string::npos);
    } else {
      r->PrintIt(false, true, 1.0);
    }
    ASSERT_EQ(ps.Jobs.size(), refuse ? 0u : 1u);
    if (!refuse) {
      EXPECT_EQ(ps.Jobs[0].Title, "Rot3D1");
      EXPECT_EQ(ps.Jobs[0].Document.substr(0, 4), "%PDF");
    }
    EXPECT_FALSE(Printer()->Printing());
  }
}

namespace {

// 400 points on a sphere of radius 1 about (2, -1, 0.5), as a spiral from pole to pole.
std::vector<std::array<double, 3>> Rot3DSphere() {
  std::vector<std::array<double, 3>> pts;
  const double turn = std::numbers::pi * (3.0 - std::sqrt(5.0));
  for (int k = 0; k < 400; ++k) {
    const double z = 1.0 - (k + 0.5) / 200.0, rho = std::sqrt(1.0 - z * z);
    pts.push_back({2.0 + rho * std::cos(turn * k), -1.0 + rho * std::sin(turn * k), 0.5 + z});
  }
  return pts;
}

}  // namespace

// A point with a coordinate that is no number moves none of the others: the cloud is drawn
// as the same cloud without that point, which is not drawn and not found.
TEST_F(Rot, APointWithoutPlaceMovesNoOtherPoint) {
  r->SetFrameStyle(TFrameStyle::fsNone);
  r->SetBoundBoxStyle(TBoundingBox::bbNone);
  r->SetShowAxes(false);
  r->SetDataColor(clNavy);
  const auto sphere = Rot3DSphere();
  constexpr int kBad = 17;
  auto show = [&](bool WithBad, double X, double Y, double Z) {
    r->ClearData();
    for (int k = 0; k < 400; ++k) {
      if (k == kBad) {
        if (WithBad) r->AddPoint(3, X, Y, Z);
      } else {
        r->AddPoint(3, sphere[k][0], sphere[k][1], sphere[k][2]);
      }
    }
    r->PrepareDisplay();
    std::vector<TPoint> at;
    for (int e = 0; e < r->ElementCount(); ++e)
      if (!WithBad || e != kBad) at.push_back(r->ElementPos(e));
    return std::make_pair(r->BackingImage().copy(), at);
  };
  const double x = sphere[kBad][0], y = sphere[kBad][1], z = sphere[kBad][2];
  struct Case {
    const char* what;
    double X, Y, Z;
  };
  for (const Case c : {Case{"NaN X", NAN, y, z},
                       {"NaN Y", x, NAN, z},
                       {"NaN Z", x, y, NAN},
                       {"+inf X", INFINITY, y, z},
                       {"-inf Y", x, -INFINITY, z},
                       {"+inf Z", x, y, INFINITY},
                       {"all NaN", NAN, NAN, NAN}}) {
    SCOPED_TRACE(c.what);
    for (const bool iso : {false, true}) {
      r->SetIsoMetric(iso);
      const auto [with, withAt] = show(true, c.X, c.Y, c.Z);
      const auto [ref, refAt] = show(false, 0, 0, 0);
      EXPECT_EQ(with, ref) << "iso " << iso;
      EXPECT_EQ(withAt, refAt) << "iso " << iso;
      show(true, c.X, c.Y, c.Z);
      double dist = 0;
      const TPoint there = r->ElementPos(kBad);
      EXPECT_NE(r->FindClosestItem(there.X, there.Y, 5, dist), kBad);
    }
  }
  // The cloud without the point is a sphere, not a disc: it reaches far in both directions
  // on the screen (a flattened one is a line in the default view).
  r->SetIsoMetric(false);
  const auto at = show(false, 0, 0, 0).second;
  int x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (const TPoint& p : at) {
    x0 = std::min(x0, p.X), x1 = std::max(x1, p.X), y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
  }
  EXPECT_GT(x1 - x0, 100);
  EXPECT_GT(y1 - y0, 100);
}

// Lines to and from a point without place are left out, and the line after it starts anew
// at the next point: the same picture as a move there.  A line between two points of which
// one has no place is not drawn.
TEST_F(Rot, LinesThroughAPointWithoutPlaceLeaveAGap) {
  Bare();
  auto setKind = [&](int Index, uint8_t Kind, double X2 = 0, double Y2 = 0) {
    TRot3DItem it;
    r->GetDataItem(Index, it);
    it.Kind = Kind;
    it.Mark = Kind == 4 ? 0 : 2;
    it.X2 = X2;
    it.Y2 = Y2;
    it.Z2 = 0;
    r->SetDataItem(Index, it);
  };
  // Kinds and points of a path; NaN marks the point without place.
  struct Step {
    uint8_t Kind;
    double X, Y;
  };
  auto picture = [&](const std::vector<Step>& Path) {
    r->ClearData();
    r->SetDataColor(clRed);
    for (std::size_t k = 0; k < Path.size(); ++k) {
      r->AddPoint(0, Path[k].X, Path[k].Y, 0);
      setKind(static_cast<int>(k), Path[k].Kind);
    }
    r->PrepareDisplay();
    return r->BackingImage().copy();
  };
  const std::vector<Step> gap = {{4, -1, -1}, {2, -0.5, 1}, {2, NAN, 0}, {2, 0.5, 1}, {2, 1, -1}};
  const std::vector<Step> moved = {{4, -1, -1}, {2, -0.5, 1}, {4, 0.5, 1}, {2, 1, -1}};
  const QImage a = picture(gap), b = picture(moved);
  EXPECT_EQ(a, b);
  // The path is there: its first line runs from (-1, -1) to (-0.5, 1) in data units, the
  // points at -500 and -250 display units in X, +-500 in Y; its middle point is on it.
  const int cx = r->CentX(), cy = r->CentY();
  EXPECT_EQ(FromQRgb(a.pixel(cx - 375 / 5, cy)), ColorToRGB(clRed));
  EXPECT_EQ(FromQRgb(a.pixel(cx, cy + 100)), ColorToRGB(clWhite));  // no line at the gap
  // A move to a point without place lifts the pen too, and a two-point line with an end
  // without place is not drawn.
  const QImage c = picture({{4, -1, -1}, {2, -0.5, 1}, {4, INFINITY, 0}, {2, 0.5, 1}, {2, 1, -1}});
  EXPECT_EQ(c, b);
  r->ClearData();
  r->SetDataColor(clRed);
  r->AddPoint(0, -1, -1, 0);
  r->AddPoint(0, 1, 1, 0);
  r->AddPoint(0, -1, 1, 0);
  setKind(2, 3, NAN, -1);
  r->AddPoint(0, NAN, 0, 0);
  setKind(3, 3, 1, -1);
  r->PrepareDisplay();
  // Drawn, both lines would end at the centre, where an end without place is kept.
  EXPECT_EQ(FromQRgb(r->BackingImage().pixel(cx, cy)), ColorToRGB(clWhite));
  const TPoint mark = r->ElementPos(0);
  EXPECT_EQ(FromQRgb(r->BackingImage().pixel(mark.X, mark.Y)), ColorToRGB(clRed));
}

// Points between 1e307 and 1.7e308, whose sums and spans exceed the range of a double,
// keep their places: the mean and factors computed here with long doubles put each where
// it is drawn.
TEST_F(Rot, HugeCoordinatesKeepTheirPlaces) {
  Bare();
  r->SetDataColor(clRed);
  constexpr int kN = 200;
  const long double lo = 1e307L, hi = 1.7e308L;
  std::array<std::vector<long double>, 3> v;
  for (int k = 0; k < kN; ++k) {
    const long double t = static_cast<long double>(k) / (kN - 1);
    v[0].push_back(static_cast<double>(lo + t * (hi - lo)));
    v[1].push_back(static_cast<double>(hi - t * (hi - lo)));
    v[2].push_back(static_cast<double>(lo + ((k * 7) % kN) * (hi - lo) / (kN - 1)));
    r->AddPoint(0, static_cast<double>(v[0][k]), static_cast<double>(v[1][k]), static_cast<double>(v[2][k]));
  }
  r->PrepareDisplay();
  int32_t scaled[3][kN];
  for (int a = 0; a < 3; ++a) {
    long double sum = 0, mn = v[a][0], mx = v[a][0];
    for (long double x : v[a]) sum += x, mn = std::min(mn, x), mx = std::max(mx, x);
    const long double mean = sum / kN, fact = 1000.0L / (mx - mn);
    EXPECT_NEAR(r->ScaleFactor(a) * 1e300, static_cast<double>(fact * 1e300L),
                1e-9 * static_cast<double>(fact * 1e300L));
    for (int k = 0; k < kN; ++k)
      scaled[a][k] = static_cast<int32_t>(std::lround(static_cast<double>((v[a][k] - mean) * fact)));
  }
  // The identity view: screen = 1000 x scaled div D + centre.
  const int64_t D = r->MagDivisor();
  std::set<std::pair<int, int>> places;
  int misplaced = 0;
  for (int k = 0; k < kN; ++k) {
    const TPoint want{static_cast<int32_t>(1000 * int64_t{scaled[0][k]} / D + r->CentX()),
                      static_cast<int32_t>(1000 * int64_t{scaled[1][k]} / D + r->CentY())};
    places.insert({want.X, want.Y});
    const TPoint got = r->ElementPos(k);
    misplaced += std::abs(got.X - want.X) > 1 || std::abs(got.Y - want.Y) > 1;
    EXPECT_EQ(Px(got.X, got.Y), ColorToRGB(clRed)) << k;
  }
  EXPECT_EQ(misplaced, 0);
  EXPECT_GE(places.size(), 190u);  // not one pixel
}
