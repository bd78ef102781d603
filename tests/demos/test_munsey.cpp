// munsey: the box plot of the edited table, individual body colours, the orientation and
// the pop-up mouse actions, the symbol dialog, the cursor label, the clipboard and the link.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTextBrowser>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/QYR_stringl.h"
#include "chart/QYR_boxplot.h"
#include "chart/QYR_urllab.h"
#include "demos/munsey/mainfrm.h"
#include "demos/munsey/syselect.h"
#include "gui/QYR_Colsel.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_marksel.h"
#include "gui/QYR_ntabed.h"
#include "math/QYR_datatable.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/Services.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"

using namespace qyr;
using demotest::TDriver;

namespace {

// Quartile p of the column's values sorted as x1..xn: k = trunc((n + 1) p), f its
// fraction; k = 0 takes x1, k > n - 1 takes x(n-1), both without interpolation.
double Quartile(std::vector<double> x, double p) {
  std::sort(x.begin(), x.end());
  const int n = static_cast<int>(x.size());
  int k = static_cast<int>((n + 1) * p);
  double f = (n + 1) * p - k;
  if (k == 0) k = 1, f = 0;
  if (k > n - 1) k = n - 1, f = 0;
  return x[k - 1] + (x[k] - x[k - 1]) * f;
}

struct Munsey : ::testing::Test {
  void SetUp() override {
    form = new munsey::TForm1(nullptr);
    d = std::make_unique<TDriver>(form);
    bp = form->BoxPlot1;
  }
  void TearDown() override { d.reset(); }

  std::vector<double> Column(int c) const {
    std::vector<double> v;
    for (int r = 1; r <= 20; ++r) v.push_back(form->NTabEd1->Data->GetElem(c, r));
    return v;
  }
  TPoint Map(double x, double y) const {
    int32_t px, py;
    bp->WorldToPixel(1, x, y, px, py);
    return TPoint(px, py);
  }
  // The plot's pixel at control position P.
  TColor At(TPoint P) const { return bp->ChartBitmap()->Canvas()->Pixels(P.X - bp->MarginLeft(), P.Y - bp->MarginTop()); }
  // A point inside the body of box c, clear of the median line, the mean mark and the
  // box's frame: beside the centre line, in the middle of the longer half of the box.
  TPoint InBody(int c) const {
    const auto v = Column(c);
    const double q1 = Quartile(v, 0.25), q2 = Quartile(v, 0.5), q3 = Quartile(v, 0.75);
    const double y = (q2 - q1 > q3 - q2) ? (q1 + q2) / 2 : (q2 + q3) / 2;
    return Map(c - 0.12, y);
  }
  // "Zoom 1:1" from the plot's pop-up menu.
  void Zoom() { d->PopupChoice(bp, "Zoom 1:1"); }
  munsey::TForm1* form = nullptr;
  TBoxPlot* bp = nullptr;
  std::unique_ptr<TDriver> d;
};

bool SameBitmap(const TBitmap* a, const TBitmap* b) {
  if (!a || !b || a->Width() != b->Width() || a->Height() != b->Height()) return false;
  for (int y = 0; y < a->Height(); ++y)
    for (int x = 0; x < a->Width(); ++x)
      if (a->Canvas()->Pixels(x, y) != b->Canvas()->Pixels(x, y)) return false;
  return true;
}

}  // namespace

TEST_F(Munsey, StartsWithFiveBoxesAtTheTablesQuartiles) {
  EXPECT_EQ(form->Caption(), "Box and Whisker Plot");
  EXPECT_EQ(form->ClientWidth(), 881);
  EXPECT_EQ(form->ClientHeight(), 666);
  EXPECT_EQ(form->NTabEd1->NrOfColumns(), 5);
  EXPECT_EQ(form->NTabEd1->NrOfRows(), 20);
  ASSERT_EQ(bp->Data(), form->NTabEd1->Data);
  EXPECT_DOUBLE_EQ(bp->BoxWidth(), 0.4);
  EXPECT_EQ(bp->MouseAction(), TMouseActMode::maDragLabel);
  double lo = 1e300, hi = -1e300;
  for (int c = 1; c <= 5; ++c) {
    SCOPED_TRACE(c);
    const auto v = Column(c);
    // Column c scatters around c - r with r in [0, 1).
    double mean = 0;
    for (double x : v) mean += x / 20;
    EXPECT_GT(mean, c - 2.5);
    EXPECT_LT(mean, c + 1.5);
    ASSERT_EQ(bp->NumData(c), 20);
    EXPECT_NEAR(bp->StatQuartile(c, 1), Quartile(v, 0.25), 1e-12);
    EXPECT_NEAR(bp->StatQuartile(c, 2), Quartile(v, 0.5), 1e-12);
    EXPECT_NEAR(bp->StatQuartile(c, 3), Quartile(v, 0.75), 1e-12);
    lo = std::min(lo, *std::min_element(v.begin(), v.end()));
    hi = std::max(hi, *std::max_element(v.begin(), v.end()));
    // The body fills the box between the quartiles, nothing of it shows beyond them.
    EXPECT_EQ(At(InBody(c)), TColor(0xE9E9E9));
    const TPoint above = Map(c - 0.12, Quartile(v, 0.75));
    EXPECT_NE(At(TPoint(above.X, above.Y - 3)), TColor(0xE9E9E9));
    const TPoint below = Map(c - 0.12, Quartile(v, 0.25));
    EXPECT_NE(At(TPoint(below.X, below.Y + 3)), TColor(0xE9E9E9));
  }
  // The data axis holds the data with 10 percent margins.
  EXPECT_NEAR(bp->Scale1Y()->RangeLow(), lo - 0.1 * (hi - lo), 1e-9);
  EXPECT_NEAR(bp->Scale1Y()->RangeHigh(), hi + 0.1 * (hi - lo), 1e-9);
  // The symbol buttons show the plot's symbols.
  EXPECT_TRUE(SameBitmap(form->BButSymbMean->Glyph(), CreateMarkAsBitmap(5, clBlack, clBtnFace, 1).get()));
  EXPECT_TRUE(SameBitmap(form->BButSymbMinMax->Glyph(), CreateMarkAsBitmap(26, clBlack, clBtnFace, 1).get()));
  EXPECT_TRUE(SameBitmap(form->BButSymb90Perc->Glyph(), CreateMarkAsBitmap(0, clBlack, clBtnFace, 1).get()));
  // The box width bar.
  form->SBarBoxWid->SetPosition(75);
  EXPECT_DOUBLE_EQ(bp->BoxWidth(), 0.75);
}

TEST_F(Munsey, AnEditedCellMovesItsBox) {
  TNTabEd* ed = form->NTabEd1;
  // Type 42 into every cell of column 2, as a user does (Enter moves down a row).
  const TRect r = ed->CellRect(2 + ed->ColOffset(), 1 + ed->RowOffset());
  d->ClickAt(ed, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  for (int row = 1; row <= 20; ++row) {
    ASSERT_EQ(ed->Row(), row + ed->RowOffset());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(ed->EditorMode()) << row;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "42");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    TDriver::Wait(0);
  }
  for (int row = 1; row <= 20; ++row) ASSERT_EQ(ed->Data->GetElem(2, row), 42) << row;
  EXPECT_DOUBLE_EQ(bp->StatQuartile(2, 1), 42);
  EXPECT_DOUBLE_EQ(bp->StatQuartile(2, 3), 42);
  EXPECT_DOUBLE_EQ(bp->StatMax(2), 42);
  // A single cell changed through the editor.
  ed->SetElem(4, 7, -30);
  EXPECT_DOUBLE_EQ(bp->StatMin(4), -30);
  EXPECT_NEAR(bp->StatQuartile(4, 1), Quartile(Column(4), 0.25), 1e-12);
}

// A value typed beyond the data axis takes the plot with it: the range fits the data again
// (10 percent margins), so the whisker and its mark stay on the chart.  A value typed
// within the data's extremes leaves a zoomed view as it is.
TEST_F(Munsey, AValueTypedBeyondTheAxisRescalesThePlot) {
  TNTabEd* ed = form->NTabEd1;
  auto type = [&](int c, int r, const std::string& text) {
    const TRect cell = ed->CellRect(c + ed->ColOffset(), r + ed->RowOffset());
    d->ClickAt(ed, TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text.c_str());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    TDriver::Wait(0);
  };
  // A zoomed view inside the data: a value inside the data's extremes keeps it.
  bp->SetRange(1, 0.5, 1, 5.5, 3);
  type(3, 5, strff(bp->StatQuartile(3, 2), 1, 3));
  EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeLow(), 1);
  EXPECT_DOUBLE_EQ(bp->Scale1Y()->RangeHigh(), 3);
  // A value 3 above the axis's end.
  Zoom();
  const double top = bp->Scale1Y()->RangeHigh() + 3;
  type(1, 1, strff(top, 1, 3));
  ASSERT_DOUBLE_EQ(ed->Data->GetElem(1, 1), std::round(top * 1000) / 1000);
  double lo = 1e300, hi = -1e300;
  for (int c = 1; c <= 5; ++c)
    for (double x : Column(c)) lo = std::min(lo, x), hi = std::max(hi, x);
  EXPECT_DOUBLE_EQ(hi, ed->Data->GetElem(1, 1));
  EXPECT_NEAR(bp->Scale1Y()->RangeLow(), lo - 0.1 * (hi - lo), 1e-9);
  EXPECT_NEAR(bp->Scale1Y()->RangeHigh(), hi + 0.1 * (hi - lo), 1e-9);
  // The maximum's mark is drawn inside the chart, in the min/max colour.
  const TPoint mark = Map(1, hi);
  EXPECT_GT(mark.Y, bp->MarginTop());
  EXPECT_EQ(At(mark), clBlack);
}

// A text that is not a number makes the cell undefined ("-nan-", the table editor's mark of a
// cell without a value) and keeps its old value hidden; the box of its column is drawn from
// the other nineteen values at once, the plot following the cell's state as well as values.
TEST_F(Munsey, TextThatIsNoNumberLeavesTheCellOutOfThePlot) {
  TNTabEd* ed = form->NTabEd1;
  const double old = ed->Data->GetElem(2, 7);
  std::vector<double> rest = Column(2);
  rest.erase(rest.begin() + 6);
  double mean = 0;
  for (double x : rest) mean += x;
  mean /= static_cast<double>(rest.size());
  const TRect cell = ed->CellRect(2 + ed->ColOffset(), 7 + ed->RowOffset());
  d->ClickAt(ed, TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
  QTest::keyClicks(QApplication::focusWidget(), "abc");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  TDriver::Wait(0);
  EXPECT_EQ(ed->Data->GetCellState(2, 7), csUndefined);
  EXPECT_FALSE(ed->Data->GetIsNumber(2, 7));
  EXPECT_EQ(ed->Data->GetElem(2, 7), old);
  EXPECT_NEAR(bp->StatMean(2), mean, 1e-12);
  EXPECT_EQ(bp->StatMin(2), *std::min_element(rest.begin(), rest.end()));
  EXPECT_EQ(bp->StatMax(2), *std::max_element(rest.begin(), rest.end()));
  EXPECT_NEAR(bp->StatQuartile(2, 2), Quartile(rest, 0.5), 1e-12);
  // A number typed into the undefined cell counts again (its state changes after its value).
  ed->SetRow(7 + ed->RowOffset());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "42");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  TDriver::Wait(0);
  ASSERT_TRUE(ed->Data->GetIsNumber(2, 7));
  EXPECT_EQ(bp->StatMax(2), 42);
  EXPECT_NEAR(bp->StatMean(2), (mean * 19 + 42) / 20, 1e-12);
}

// Focus starts in the table; Tab moves from cell to cell and leaves after the last one,
// so "Exit" is reached with the keyboard alone, and Space on it ends the program.
TEST_F(Munsey, TabLeavesTheTableAndReachesExit) {
  TNTabEd* ed = form->NTabEd1;
  form->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  ed->SetFocus();
  TDriver::Wait(0);
  ASSERT_TRUE(ed->Focused());
  for (int i = 0; i < 99; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(ed->Focused());
  EXPECT_EQ(ed->Col() - ed->ColOffset(), 5);
  EXPECT_EQ(ed->Row() - ed->RowOffset(), 20);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_FALSE(ed->Focused());
  int presses = 0;
  while (!form->BButExit->Focused() && presses < 60) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ++presses;
  }
  ASSERT_TRUE(form->BButExit->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  TDriver::Wait(0);
  EXPECT_FALSE(form->Visible());
}

TEST_F(Munsey, IndividualBodyColours) {
  d->Click(form->CBoxIndivColors);
  ASSERT_TRUE(form->CBoxIndivColors->Checked());
  EXPECT_FALSE(form->CSelBody->Enabled());
  EXPECT_FALSE(form->LblBodyColor->Enabled());
  EXPECT_EQ(At(InBody(1)), clRed);
  EXPECT_EQ(At(InBody(2)), TColor(0x55EEEE));
  EXPECT_EQ(At(InBody(3)), clLime);
  EXPECT_EQ(At(InBody(4)), clYellow);
  EXPECT_EQ(At(InBody(5)), TColor(0x55EEDD));
  for (auto [col, color] : {std::pair{0, 0x0000FF}, {-4, 0x0000FF}, {6, 0x55EEDD}, {40, 0x55EEDD}})
    EXPECT_EQ(munsey::IndividualBodyColor(col), TColor(color)) << col;
  d->Click(form->CBoxIndivColors);
  EXPECT_TRUE(form->CSelBody->Enabled());
  EXPECT_TRUE(form->LblBodyColor->Enabled());
  EXPECT_EQ(At(InBody(1)), TColor(0xE9E9E9));
}

TEST_F(Munsey, PopupMouseActionsFollowTheOrientation) {
  d->PopupChoice(bp, "Pan Data Axis");
  EXPECT_EQ(bp->MouseAction(), TMouseActMode::maPanVert);
  d->Click(form->RGOrient->Buttons(0));
  EXPECT_EQ(bp->Orientation(), TBoxPlotOrientation::bpltHorizontal);
  EXPECT_EQ(bp->MouseAction(), TMouseActMode::maPanHoriz);
  d->Click(form->RGOrient->Buttons(1));
  EXPECT_EQ(bp->MouseAction(), TMouseActMode::maPanVert);
  d->PopupChoice(bp, "Move Crosshair");
  EXPECT_EQ(bp->MouseAction(), TMouseActMode::maDragCrossH);
  EXPECT_EQ(bp->CrossHair1()->Mode(), TCrossHMode::chBoth);
  // Other actions do not follow the orientation, and turn the cross-hair off.
  d->Click(form->RGOrient->Buttons(0));
  EXPECT_EQ(bp->MouseAction(), TMouseActMode::maDragCrossH);
  const struct {
    const char* Item;
    TMouseActMode Mode;
  } cases[] = {{"Zoom Window", TMouseActMode::maZoomWindPos},
               {"Pan", TMouseActMode::maPan},
               {"Pan Data Axis", TMouseActMode::maPanHoriz},
               {"Move Labels", TMouseActMode::maDragLabel}};
  for (const auto& c : cases) {
    d->PopupChoice(form->BoxPlot1, "Move Crosshair");
    d->PopupChoice(bp, c.Item);
    EXPECT_EQ(bp->MouseAction(), c.Mode) << c.Item;
    EXPECT_EQ(bp->CrossHair1()->Mode(), TCrossHMode::chOff) << c.Item;
  }
  // Grid type and "Zoom 1:1".
  d->Click(form->RGGrid->Buttons(1));
  EXPECT_EQ(bp->GridStyle(), TBoxPlotGridStyle::bpgsLines);
  d->Click(form->RGGrid->Buttons(0));
  EXPECT_EQ(bp->GridStyle(), TBoxPlotGridStyle::bpgsNone);
  const double low = bp->Scale1X()->RangeLow();
  bp->SetRange(1, -50, 0, 50, 6);
  d->PopupChoice(bp, "Zoom 1:1");
  EXPECT_DOUBLE_EQ(bp->Scale1X()->RangeLow(), low);
}

// The symbol dialog: a double-clicked mark is taken, Cancel changes nothing.
TEST_F(Munsey, SymbolDialogSetsSymbolAndGlyph) {
  auto dialog = [this](int Mark, bool Ok) {
    d->Expect(TModalKind::mkForm, [this, Mark, Ok](TModalRequest& R) {
      auto* f = dynamic_cast<munsey::TFrmSySelect*>(R.Form);
      EXPECT_EQ(f, form->FrmSySelect);
      if (!f) return mrCancel;
      f->Show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(f->Widget()));
      const TPoint p = f->MarkSel1->MarkCoords(Mark);
      if (Ok) {
        QTest::mouseDClick(f->MarkSel1->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(p.X, p.Y));
        // A double click ends with the button let go; Qt's test click leaves it held.
        QTest::mouseRelease(f->MarkSel1->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(p.X, p.Y));
      } else {
        d->ClickAt(f->MarkSel1, p);
        d->Click(f->SBCancel);
      }
      TDriver::Wait(0);
      f->Hide();
      return f->ModalResult();
    });
  };
  // Mean: the dialog preselects the current symbol.
  d->Expect(TModalKind::mkForm, [this](TModalRequest& R) {
    EXPECT_EQ(static_cast<munsey::TFrmSySelect*>(R.Form)->MarkSel1->Selected(), 5);
    return mrCancel;
  });
  d->Click(form->BButSymbMean);
  dialog(9, true);
  d->Click(form->BButSymbMean);
  EXPECT_EQ(bp->SymbolMean(), 9);
  EXPECT_TRUE(SameBitmap(form->BButSymbMean->Glyph(), CreateMarkAsBitmap(9, clBlack, clBtnFace, 1).get()));
  dialog(3, false);
  d->Click(form->BButSymbMean);
  EXPECT_EQ(bp->SymbolMean(), 9);
  EXPECT_TRUE(SameBitmap(form->BButSymbMean->Glyph(), CreateMarkAsBitmap(9, clBlack, clBtnFace, 1).get()));
  // Minimum/maximum: both symbols.
  dialog(12, true);
  d->Click(form->BButSymbMinMax);
  EXPECT_EQ(bp->SymbolMin(), 12);
  EXPECT_EQ(bp->SymbolMax(), 12);
  EXPECT_TRUE(SameBitmap(form->BButSymbMinMax->Glyph(), CreateMarkAsBitmap(12, clBlack, clBtnFace, 1).get()));
  dialog(7, true);
  d->Click(form->BButSymb90Perc);
  EXPECT_EQ(bp->Symbol90Perc(), 7);
  dialog(2, true);
  d->Click(form->BButSymbMedian);
  EXPECT_EQ(bp->SymbolMedian(), 2);
}

TEST_F(Munsey, CursorLabelShowsTheDataValueUnderTheMouse) {
  const TPoint p = Map(2.5, 1.25);
  d->Move(bp, p);
  TDriver::Wait(0);
  // One pixel's worth of the data axis.
  const double perPixel = (bp->Scale1Y()->RangeHigh() - bp->Scale1Y()->RangeLow()) / 100.0;
  EXPECT_NEAR(form->NLabCursor->Value(), 1.25, perPixel);
  d->Click(form->RGOrient->Buttons(0));
  const TPoint q = Map(-0.75, 3);
  d->Move(bp, q);
  TDriver::Wait(0);
  EXPECT_NEAR(form->NLabCursor->Value(), -0.75, (bp->Scale1X()->RangeHigh() - bp->Scale1X()->RangeLow()) / 100.0);
}

TEST_F(Munsey, ColoursAndCheckBoxesReachThePlot) {
  // Each selector's next colour, chosen with the keyboard, reaches the plot.
  const struct {
    TColSel* Sel;
    std::function<TColor()> Plot;
  } sels[] = {{form->CSelBkg, [this] { return bp->ChartColor(); }},
              {form->CSelMean, [this] { return bp->ColorMean(); }},
              {form->CSel90Perc, [this] { return bp->Color90Perc(); }},
              {form->CSelMedian, [this] { return bp->ColorMedian(); }},
              {form->CSelMinMax, [this] { return bp->ColorMinMax(); }},
              {form->CSelBody, [this] { return bp->ColorBody(); }},
              {form->CSelFrame, [this] { return bp->ColorLines(); }},
              {form->CSelGrid, [this] { return bp->GridColor(); }}};
  for (const auto& c : sels) {
    const TColor before = c.Sel->SelColor();
    QWidget* host = c.Sel->Widget();
    QWidget* combo = qobject_cast<QComboBox*>(host) ? host : host->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    TDriver::Wait(0);
    EXPECT_NE(c.Sel->SelColor(), before) << c.Sel->Name();
    EXPECT_EQ(c.Plot(), c.Sel->SelColor()) << c.Sel->Name();
  }
  d->Click(form->CBoxPerc90);
  EXPECT_TRUE(bp->Show90Perc());
  d->Click(form->CboxMean);
  EXPECT_FALSE(bp->ShowMean());
  d->Click(form->CBoxShortTicks);
  EXPECT_FALSE(bp->Scale1X()->ShortTicks());
  EXPECT_FALSE(bp->Scale1Y()->ShortTicks());
  d->Click(form->CBoxLabels);
  EXPECT_FALSE(bp->Labels()->Visible());
  EXPECT_FALSE(bp->TextLabel(1)->Visible());
}

TEST_F(Munsey, CopiesThePlotToTheClipboard) {
  QGuiApplication::clipboard()->clear();
  d->PopupChoice(bp, "Copy to Clipboard");
  const QImage img = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), bp->Width());
  EXPECT_EQ(img.height(), bp->Height());
}

TEST_F(Munsey, LinkOpensThePageOnBoxPlots) {
  QTextBrowser receiver;
  QDesktopServices::setUrlHandler("https", &receiver, "setSource");
  d->Expect(TModalKind::mkOpenURL, [](TModalRequest& R) { return RunServiceRequest(R); });
  d->Click(form->UrlLab1);
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_EQ(receiver.source().toString().toStdString(), munsey::kBoxPlotInfoURL);
  EXPECT_EQ(form->UrlLab1->Caption(), "background information on box plots");

  // With nothing to open the page (no browser), the click is reported, not lost.
  std::string text;
  d->Expect(TModalKind::mkOpenURL, [](TModalRequest&) { return mrCancel; });
  d->ExpectMessage(mrOk, &text);
  d->Click(form->UrlLab1);
  EXPECT_EQ(d->Pending(), 0u);
  EXPECT_EQ(text, "Component \"UrlLab1\": Cannot open \"" + std::string(munsey::kBoxPlotInfoURL) + "\".");
}

// After a zoom the column labels stand under their boxes at the zoomed column positions,
// their lower edge a fixed distance above the bottom of the chart area.
TEST_F(Munsey, ColumnLabelsFollowAZoom) {
  d->PopupChoice(bp, "Zoom Window");
  d->Drag(bp, Map(1.5, 4), Map(3.5, 0));
  TDriver::Wait(0);
  ASSERT_NEAR(bp->Scale1X()->RangeLow(), 1.5, 0.05);
  const int32_t y = bp->Height() - bp->Labels()->Position() - bp->MarginBottom();
  for (int c = 2; c <= 3; ++c) {
    const int32_t x = Map(c, 0).X;
    EXPECT_EQ(At(TPoint(x, y + 1)), clBlack) << c;                     // the box's lower edge
    EXPECT_EQ(At(TPoint(x, y + 3)), TColor(0x808080)) << c;            // its shadow
    EXPECT_NE(At(TPoint(x, y + 5)), TColor(0x808080)) << c;            // the chart below
  }
}

// The symbol dialog closes on Escape as on its Cancel button.
TEST(MunseySymbolDialog, EscapeCancels) {
  auto* f = new munsey::TFrmSySelect(nullptr);
  TDriver d(f);
  f->Widget()->activateWindow();
  TDriver::Wait(5);
  f->SetModalResult(mrNone);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f->Widget(), Qt::Key_Escape);
  EXPECT_EQ(f->ModalResult(), mrCancel);
}
