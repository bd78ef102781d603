// orsival: the two clouds, the bars, point picking, the timed automatic rotation, the
// picture's outputs and the render events.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>

#include <cmath>
#include <filesystem>

#include "demos/orsival/Rot3data.h"
#include "demos/orsival/uinfo.h"
#include "gui/QYR_NumLab.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "plot3d/QYR_Rot3D.h"
#include "tests/demos/driver.h"
#include "tests/support/print_system.h"

using namespace qyr;
using demotest::TDriver;

namespace {

struct Orsival : ::testing::Test {
  void SetUp() override {
    form = new orsival::TForm1(nullptr);
    orsival::FrmInfo = new orsival::TFrmInfo(form);
    d = std::make_unique<TDriver>(form);
    r = form->Rot3D1;
  }
  void TearDown() override {
    d.reset();
    orsival::FrmInfo = nullptr;
  }
  orsival::TForm1* form = nullptr;
  TRot3D* r = nullptr;
  std::unique_ptr<TDriver> d;
};

}  // namespace

TEST_F(Orsival, TwoCloudsAndTheStartingView) {
  int blue = 0, green = 0;
  for (int k = 0; k < 150; ++k) {
    TRot3DItem it;
    r->GetDataItem(k, it);
    if (k < 100) {
      blue += it.Color == 0xFF0000 && it.Mark == 16 && it.X >= 0 && it.X < 200 &&
              std::abs(it.Z - ((it.X + it.Y) * (it.X + it.Y) / 1400 + 15)) <= 15;
    } else {
      green += it.Color == 0x008000 && it.Mark == 12 && it.X >= 2 && it.X < 9 && it.Y >= 10 && it.Y < 13 &&
               it.Z >= 120 && it.Z < 150;
    }
  }
  EXPECT_EQ(blue, 100);
  EXPECT_EQ(green, 50);
  TRot3DItem extra;
  EXPECT_THROW(r->GetDataItem(150, extra), EQYRRot3DError);
  // The view starts at the design angles, the labels at the bars' positions.
  EXPECT_EQ(r->ViewAngleX(), 180);
  EXPECT_EQ(r->ViewAngleY(), 150);
  EXPECT_EQ(r->ViewAngleZ(), 210);
  EXPECT_EQ(form->NLabAlpha->Value(), 170);
  EXPECT_EQ(form->NLabBeta->Value(), 350);
  EXPECT_EQ(form->NLabGamma->Value(), 15);
  EXPECT_EQ(form->PickedItem(), -1);
}

TEST_F(Orsival, BarsSetTheView) {
  form->SBAngX->SetPosition(40);
  form->SBAngY->SetPosition(50);
  form->SBAngZ->SetPosition(60);
  EXPECT_EQ(r->ViewAngleX(), 40);
  EXPECT_EQ(r->ViewAngleY(), 50);
  EXPECT_EQ(r->ViewAngleZ(), 60);
  EXPECT_EQ(form->NLabGamma->Value(), 60);
  form->ScrollBar4->SetPosition(95);
  EXPECT_NEAR(r->Magnification(), 0.1, 1e-3);
  EXPECT_NEAR(form->NumLab4->Value(), r->Magnification(), 1e-12);
  EXPECT_EQ(form->NumLab4->Precision(), 2);
  form->ScrollBar4->SetPosition(0);
  EXPECT_NEAR(r->Magnification(), 1.0, 1e-3);
  d->Click(form->RadioButton2);
  EXPECT_EQ(r->BoundBoxStyle(), TBoundingBox::bbFrame);
  d->Click(form->RGCoordSystem->Buttons(1));
  EXPECT_EQ(r->AxDir(), TAxDir::adRightHanded);
}

TEST_F(Orsival, InfoPicksAPointUntilTheRelease) {
  // Only in the "Info" mode does a press pick.
  const TPoint at = r->ElementPos(120);
  d->Press(r, at);
  d->Release(r, at);
  EXPECT_EQ(form->PickedItem(), -1);

  d->PopupChoice(r, "Info");
  ASSERT_EQ(r->MouseAction(), TMouseActMode::maNone);
  d->Move(r, at);
  d->Press(r, at);
  const int k = form->PickedItem();
  ASSERT_GE(k, 0);
  EXPECT_EQ(r->ElementPos(k), at);
  TRot3DItem it;
  r->GetDataItem(k, it);
  EXPECT_EQ(it.Color, 0x0000FF);
  ASSERT_TRUE(orsival::FrmInfo->Visible());
  EXPECT_EQ(orsival::FrmInfo->Left(), form->Left() + at.X + 30);
  EXPECT_EQ(orsival::FrmInfo->Top(), form->Top() + at.Y + 30);
  EXPECT_EQ(orsival::FrmInfo->NLXCoord->Value(), it.X);
  EXPECT_EQ(orsival::FrmInfo->NLYCoord->Value(), it.Y);
  EXPECT_EQ(orsival::FrmInfo->NLZCoord->Value(), it.Z);
  d->Release(r, at);
  r->GetDataItem(k, it);
  EXPECT_EQ(it.Color, k < 100 ? 0xFF0000 : 0x008000);
  EXPECT_FALSE(orsival::FrmInfo->Visible());
  EXPECT_EQ(form->PickedItem(), k);
}

TEST_F(Orsival, AutomaticRotationRunsOnATimerAndStops) {
  d->Click(form->SBAutoRot);
  ASSERT_TRUE(form->SBAutoRot->Down());
  ASSERT_TRUE(form->TimerAutoRot->Enabled());
  for (int i = 0; i < 200 && r->ViewAngleZ() != 90; ++i) TDriver::Wait(10);
  form->TimerAutoRot->SetEnabled(false);
  for (int i = 0; i < 3; ++i) form->TimerAutoRotTimer(form->TimerAutoRot);
  // Whole steps from 0: n x 0.97 about X and n x 0.67 about Y, Z at 90.
  const double n = std::round(r->ViewAngleX() / 0.97);
  EXPECT_GE(n, 4);
  EXPECT_NEAR(r->ViewAngleX(), n * 0.97, 1e-9);
  EXPECT_NEAR(r->ViewAngleY(), n * 0.67, 1e-9);
  EXPECT_EQ(r->ViewAngleZ(), 90);
  form->TimerAutoRot->SetEnabled(true);

  // A second click stops it and brings back the bars' angles.
  d->Click(form->SBAutoRot);
  EXPECT_FALSE(form->TimerAutoRot->Enabled());
  EXPECT_EQ(r->ViewAngleX(), 170);
  EXPECT_EQ(r->ViewAngleY(), 350);
  EXPECT_EQ(r->ViewAngleZ(), 15);
  TDriver::Wait(60);
  EXPECT_EQ(r->ViewAngleX(), 170);

  // "Exit" during a rotation closes the form; no tick follows.
  d->Click(form->SBAutoRot);
  TDriver::Wait(60);
  d->Click(form->BButExit);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->TimerAutoRot->Enabled());
  EXPECT_FALSE(form->SBAutoRot->Down());
  const double x = r->ViewAngleX();
  TDriver::Wait(80);
  EXPECT_EQ(r->ViewAngleX(), x);
}

TEST_F(Orsival, ClosingTheWindowStopsTheRotation) {
  d->Click(form->SBAutoRot);
  TDriver::Wait(50);
  d->Close();
  EXPECT_FALSE(form->TimerAutoRot->Enabled());
  const double x = r->ViewAngleX();
  TDriver::Wait(80);
  EXPECT_EQ(r->ViewAngleX(), x);
}

TEST_F(Orsival, PictureToClipboardBitmapSvgAndPrinter) {
  d->PopupChoice(r, "copy/To Clipboard");
  const QImage clip = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(clip.isNull());
  EXPECT_EQ(clip.width(), r->Width());

  // The save dialog comes with the mask "*.bmp" as its name; the chosen name's extension
  // becomes .bmp.  Confirmed with the mask left as the name, it writes nothing.
  TModalRequest seen;
  d->Expect(TModalKind::mkSaveFile, [](TModalRequest& R) {
    R.Files = {R.FileName};
    return mrOk;
  });
  d->PopupChoice(r, "copy/To BMP File");
  EXPECT_EQ(d->Pending(), 0u);
  d->ExpectFile(TModalKind::mkSaveFile, d->TempFile("data.xyz"), &seen);
  d->PopupChoice(r, "copy/To BMP File");
  EXPECT_EQ(seen.Filter, "Bitmap Files|*.bmp");
  EXPECT_EQ(seen.DefaultExt, "bmp");
  EXPECT_EQ(seen.FileName, "*.bmp");
  const QImage bmp(QString::fromStdString(d->TempFile("data.bmp")));
  ASSERT_FALSE(bmp.isNull());
  EXPECT_EQ(bmp.convertToFormat(QImage::Format_RGB32), clip.convertToFormat(QImage::Format_RGB32));
  EXPECT_FALSE(std::filesystem::exists(d->TempFile("*.bmp")));

  d->ExpectFile(TModalKind::mkSaveFile, d->TempFile("cloud.svg"), &seen);
  d->PopupChoice(r, "copy/To WMF");
  EXPECT_EQ(seen.Filter, "SVG Files|*.svg");
  EXPECT_EQ(seen.DefaultExt, "svg");
  EXPECT_EQ(seen.FileName, "*.svg");
  QSvgRenderer svg(QString::fromStdString(d->TempFile("cloud.svg")));
  EXPECT_TRUE(svg.isValid());

  // "Print It", confirmed, prints one page; cancelled, nothing.
  const std::string pdf = d->TempFile("out.pdf");
  Printer()->SetOutputFileName(pdf);
  d->Expect(TModalKind::mkPrint, [](TModalRequest&) { return mrCancel; });
  d->Click(form->BButPrintit);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  d->Expect(TModalKind::mkPrint, [](TModalRequest&) { return mrOk; });
  d->Click(form->BButPrintit);
  QFile f(QString::fromStdString(pdf));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray data = f.readAll();
  EXPECT_TRUE(data.startsWith("%PDF"));
  EXPECT_EQ(data.count("/Type /Page") - data.count("/Type /Pages"), 1);
  Printer()->SetOutputFileName("");
}

// The print dialog's choice is where the page goes, and the axis names F1..F3 have on the
// page the size they have on the screen (a 13-pixel font is 13/96 inch high).
TEST_F(Orsival, PrintItGoesToTheChosenFileWithLabelsAtTheirSize) {
  const std::string before = d->TempFile("before.pdf"), chosen = d->TempFile("chosen.pdf");
  Printer()->SetOutputFileName(before);
  TModalRequest seen;
  d->Expect(TModalKind::mkPrint, [&](TModalRequest& R) {
    seen = R;
    R.FileName = chosen;
    return mrOk;
  });
  // The label's height as drawn on the printer's canvas, in the picture's own (screen)
  // pixels, taken when the display has drawn its axis names.
  const int32_t screenHeight = [&] {
    TBitmap b(1, 1);
    b.Canvas()->Font()->Assign(r->Font());
    return b.Canvas()->TextHeight("F1");
  }();
  int32_t printedHeight = 0;
  r->OnDataRendered = [&](TObject*, TCanvas* c) {
    if (IsPrinterCanvas(c)) printedHeight = c->TextHeight("F1");
  };
  d->Click(form->BButPrintit);
  EXPECT_EQ(seen.FileName, before);  // the dialog shows where output goes now
  EXPECT_FALSE(std::filesystem::exists(before));
  QFile f(QString::fromStdString(chosen));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("%PDF"));
  EXPECT_EQ(Printer()->OutputFileName(), chosen);
  EXPECT_NEAR(printedHeight, screenHeight, 1);  // hinted on the screen, not on the printer
  Printer()->SetOutputFileName("");
}

// "Print It" on a system printer: the page is a job of the printer; a printer that refuses
// jobs is named in the error shown, and nothing is printed.
TEST_F(Orsival, PrintItOnASystemPrinterReportsARefusedJob) {
  qyrtest::TStandInPrintSystem ps({"lab"}, "lab");
  Printer()->SetOutputFileName("");
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    ps.Jobs.clear();
    ps.Refusing.clear();
    if (refuse) ps.Refusing.insert("lab");
    std::string shown;
    d->Expect(TModalKind::mkPrint, [](TModalRequest&) { return mrOk; });
    if (refuse) d->ExpectMessage(mrOk, &shown);
    d->Click(form->BButPrintit);
    EXPECT_EQ(d->Pending(), 0u);
    EXPECT_EQ(ps.Jobs.size(), refuse ? 0u : 1u);
    if (refuse) {
      EXPECT_NE(shown.find("Printer \"lab\" did not accept the job"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(ps.Jobs[0].Queue, "lab");
      EXPECT_EQ(ps.Jobs[0].Document.substr(0, 4), "%PDF");
    }
  }
}

TEST_F(Orsival, DrawPlanesFromTheRenderEvents) {
  EXPECT_NE(d->Pixel(r, 295, 295), static_cast<TColor>(0xDDDDDD));
  d->Click(form->CboxEvents);
  EXPECT_EQ(d->Pixel(r, 295, 295), static_cast<TColor>(0xDDDDDD));
  // The back plane shows where the top plane does not cover it.
  EXPECT_EQ(d->Pixel(r, 120, 240), static_cast<TColor>(0xBBBBBB));
  d->Click(form->CboxEvents);
  EXPECT_NE(d->Pixel(r, 295, 295), static_cast<TColor>(0xDDDDDD));
}
