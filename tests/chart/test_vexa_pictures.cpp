// The chart's pictures: those of a chart that is never shown (report pictures), and the
// chart on a screen of two pixels per unit, drawn at the screen's resolution.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "chart/QYR_vexa.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Printers.h"
#include "tests/support/exception_message.h"
#include "tests/support/fine_screen.h"
#include "tests/support/print_system.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// A chart with a caption, a slanted line, a rectangle, marks and text.
std::unique_ptr<TVexa> ReportChart() {
  auto v = std::make_unique<TVexa>(nullptr);
  v->SetBounds(0, 0, 320, 220);
  v->SetCaption("Report");
  v->SetRange(1, 0, 0, 10, 10);
  v->SetDataColor(clBlue);
  v->AddMoveTo(1, 1);
  v->AddLineTo(9, 7);
  v->AddRect(2, 5, 4, 8);
  for (int i = 1; i < 9; ++i) v->AddMark(i, 0.8 * i + 1, 2);
  v->AddText(6, 3, 10, "Ag 42");
  return v;
}

int Colours(const QImage& Img) {
  std::set<QRgb> seen;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x) seen.insert(Img.pixel(x, y) & 0xFFFFFFu);
  return static_cast<int>(seen.size());
}

}  // namespace

TEST(VexaPictures, AChartNeverShownHoldsItsPictureOnceItHasASize) {
  auto v = ReportChart();
  TBitmap* whole = v->WholeBitmap();
  ASSERT_EQ(whole->Width(), 320);
  ASSERT_EQ(whole->Height(), 220);
  EXPECT_GT(Colours(whole->Image()), 3);
  EXPECT_GT(v->ChartBitmap()->Width(), 100);
  const std::string file = qyrtest::TempPath("report_chart.png");
  EXPECT_NO_THROW(whole->SaveToFile(file));
  QImage saved(QString::fromStdString(file));
  std::filesystem::remove(file);
  EXPECT_EQ(saved.size(), QSize(320, 220));

  // Qt's picture of the widget is the chart too, the same as the bitmap.
  const QImage grabbed = v->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(grabbed, whole->Image().convertToFormat(QImage::Format_RGB32));

  // A new size gives a new picture of that size.
  v->SetBounds(0, 0, 400, 260);
  EXPECT_EQ(v->WholeBitmap()->Width(), 400);
  EXPECT_GT(Colours(v->WholeBitmap()->Image()), 3);
}

namespace {

// The report chart shown on a form of its own.
struct TShownChart {
  TShownChart() {
    Form.SetBounds(0, 0, 340, 240);
    Chart->SetParent(&Form);
    Form.Show();
    QCoreApplication::processEvents();
  }
  TForm Form{nullptr};
  std::unique_ptr<TVexa> Chart = ReportChart();
};

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(VexaPictures, ShowOnTheFineScreen) {
  if (!qyrtest::InFineChild()) GTEST_SKIP() << "runs only as the child of the test below";
  const TShownChart shown;
  ASSERT_EQ(shown.Chart->PixelRatio(), 2.0);
  ASSERT_TRUE(qyrtest::SaveFinePicture(shown.Chart->Widget()));
}

TEST(VexaPictures, OnAScreenOfTwoPixelsPerUnitTheChartIsDrawnFiner) {
  const QImage fine = qyrtest::FinePicture("VexaPictures.ShowOnTheFineScreen");
  const TShownChart shown;
  const QImage plain = shown.Chart->Widget()->grab().toImage();
  ASSERT_EQ(plain.size(), QSize(320, 220));
  // Text and slanted edges differ; the rest of the chart lies in the same places.
  qyrtest::ExpectFinerPictureOfTheSame(fine, plain, 100, 95);
}

namespace {

// The chart printed as the chart's guide shows it: its picture scaled onto the printer's
// canvas, the document dropped when drawing fails.
void PrintChartAsTheGuideDoes(TVexa* chart) {
  chart->Paint();
  const TBitmap* pic = chart->WholeBitmap();
  TPrinter* prn = Printer();
  prn->SetTitle("Chart");
  prn->BeginDoc();
  try {
    const double f = prn->PixelsPerInchX() / 96.0;
    prn->Canvas()->StretchDraw(Rect(0, 0, static_cast<int32_t>(pic->Width() * f),
                                    static_cast<int32_t>(pic->Height() * f)), pic);
  } catch (...) {
    prn->Abort();
    throw;
  }
  prn->EndDoc();
}

}  // namespace

// Printed on a system printer the chart is one page of a job; a printer that refuses jobs
// raises the printer error naming it, and no job is made.
TEST(VexaPictures, APrintedChartIsAJobOrThePrinterError) {
  auto v = ReportChart();
  qyrtest::TStandInPrintSystem ps({"office"}, "office");
  Printer()->SetOutputFileName("");
  PrintChartAsTheGuideDoes(v.get());
  ASSERT_EQ(ps.Jobs.size(), 1u);
  EXPECT_EQ(ps.Jobs[0].Title, "Chart");
  EXPECT_NE(ps.Jobs[0].Document.find("/Image"), std::string::npos);  // the picture is on it
  ps.Refusing.insert("office");
  const std::string msg = MessageOf<EPrinter>([&] { PrintChartAsTheGuideDoes(v.get()); });
  EXPECT_NE(msg.find("Printer \"office\" did not accept the job"), std::string::npos) << msg;
  EXPECT_EQ(ps.Jobs.size(), 1u);
  EXPECT_FALSE(Printer()->Printing());
}
