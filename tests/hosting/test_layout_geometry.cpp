// Every control class of the libraries in the Qt containers an ordinary Qt program puts it
// in: a box layout with the window sized before it is shown (the usual order), the same
// sized after it is shown, a splitter, a scroll area that resizes its widget, a main
// window's central widget, and a window shown maximized.  In each the geometry Qt gives
// the widget becomes the control's bounds, OnResize reports it, and the control paints at
// that size.  Also a control shown as a window of its own, and controls that keep another
// size than the one Qt gives.
//
// Where Qt places a widget depends only on the widget's size hints and policy, so a plain
// QWidget with the same hints in the same container, in a window of the same size, shows
// the cell Qt gives: the control's widget and its bounds must take exactly that cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "chart/QYR_ColorScale.h"
#include "chart/QYR_Scale.h"
#include "chart/QYR_boxplot.h"
#include "chart/QYR_urllab.h"
#include "chart/QYR_vexa.h"
#include "chart/QYR_vexa_contour.h"
#include "chart/QYR_vexa_smith.h"
#include "chem/QYR_ChemGrph.h"
#include "chem/QYR_cform.h"
#include "geo/QYR_geoatlas.h"
#include "geo/QYR_geomap.h"
#include "gui/QYR_Colsel.h"
#include "gui/QYR_FolderTree.h"
#include "gui/QYR_Meter.h"
#include "gui/QYR_MiniCal.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumIO_2.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_ProgBar.h"
#include "gui/QYR_RasterLab.h"
#include "gui/QYR_RotLab.h"
#include "gui/QYR_Thumbnails.h"
#include "gui/QYR_gradfl.h"
#include "gui/QYR_marksel.h"
#include "gui/QYR_ntabed.h"
#include "gui/QYR_onoffbut.h"
#include "gui/QYR_replist.h"
#include "gui/QYR_repsbut.h"
#include "gui/QYR_sevenseg.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TreeView.h"
#include "plot3d/QYR_Rot3D.h"
#include "plot3d/QYR_plot3d.h"

using namespace qyr;

// Readable failures: Google Test finds these beside Qt's types.
void PrintTo(const QRect& R, std::ostream* Os) {
  *Os << R.width() << " x " << R.height() << " at (" << R.x() << ", " << R.y() << ")";
}
void PrintTo(const QSize& S, std::ostream* Os) { *Os << S.width() << " x " << S.height(); }

namespace {

struct TControlClass {
  const char* Name;
  std::function<TControl*()> Make;
  // The control sets its height itself (from its font) and is of fixed height for Qt.
  bool OwnHeight = false;
  // Whether the control's picture is steady, for one that blinks a caret of its own: it
  // keeps the caret shown until its timer sees the focus gone.  Null: always steady.
  std::function<bool(TControl*)> Steady = nullptr;
};

// A control of class T; with a caption, which those that centre it must move along.
template <class T>
TControlClass ClassOf(const char* Name, const char* Caption = nullptr) {
  return {Name, [Caption] {
            auto* c = new T(nullptr);
            if (Caption) c->SetCaption(Caption);
            return static_cast<TControl*>(c);
          }};
}

// A plain widget with the size hints and policy of a control's widget.
class TStandIn : public QWidget {
 public:
  explicit TStandIn(const QWidget* Like) : hint_(Like->sizeHint()), minHint_(Like->minimumSizeHint()) {
    setSizePolicy(Like->sizePolicy());
    setMinimumSize(Like->minimumSize());
    setMaximumSize(Like->maximumSize());
  }
  QSize sizeHint() const override { return hint_; }
  QSize minimumSizeHint() const override { return minHint_; }

 private:
  QSize hint_, minHint_;
};

enum class THostKind { hkLayoutSizedFirst, hkSplitter, hkLayoutSizedAfter, hkScrollArea, hkCentral, hkMaximized };

struct THost {
  const char* Name;
  THostKind Kind;
};

// One control goes through them all, in this order, so that each cell differs from the
// one before (the first takes the control as it was made).
const THost kHosts[] = {
    {"box layout, window sized before it is shown", THostKind::hkLayoutSizedFirst},
    {"splitter", THostKind::hkSplitter},
    {"box layout, window sized after it is shown", THostKind::hkLayoutSizedAfter},
    {"scroll area that resizes its widget", THostKind::hkScrollArea},
    {"main window's central widget", THostKind::hkCentral},
    {"box layout, window shown maximized", THostKind::hkMaximized},
};

// The window size the program gives: the cells are larger than most controls' design
// sizes and smaller than the largest ones.
const QSize kWindowSize(400, 300);
const int kListWidth = 120;

// A top-level window holding W the way Kind says, not yet shown.
std::unique_ptr<QWidget> WindowAround(THostKind Kind, QWidget* W) {
  switch (Kind) {
    case THostKind::hkSplitter: {
      auto s = std::make_unique<QSplitter>();
      s->addWidget(new QListWidget);
      s->addWidget(W);
      s->setStretchFactor(1, 1);
      return s;
    }
    case THostKind::hkScrollArea: {
      auto a = std::make_unique<QScrollArea>();
      a->setWidgetResizable(true);
      a->setWidget(W);
      return a;
    }
    case THostKind::hkCentral: {
      auto m = std::make_unique<QMainWindow>();
      m->setCentralWidget(W);
      return m;
    }
    default: {
      // A list of fixed width beside the widget, which takes the rest.
      auto top = std::make_unique<QWidget>();
      auto* lay = new QHBoxLayout(top.get());
      auto* list = new QListWidget;
      list->setFixedWidth(kListWidth);
      lay->addWidget(list);
      lay->addWidget(W, 1);
      return top;
    }
  }
}

// Shows the window the way Kind says and lets Qt place everything.
void ShowSized(THostKind Kind, QWidget* Top) {
  if (Kind == THostKind::hkMaximized) {
    Top->showMaximized();
  } else {
    if (Kind != THostKind::hkLayoutSizedAfter) Top->resize(kWindowSize);
    Top->show();
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Top));
  QApplication::processEvents();
  if (Kind == THostKind::hkLayoutSizedAfter) {
    Top->resize(kWindowSize);
    QApplication::processEvents();
  }
}

// Where the pictures differ, for the failure message.
std::string PictureDifference(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return "sizes differ";
  if (A == B) return "";
  QRect where;
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if (A.pixel(x, y) != B.pixel(x, y)) {
        where |= QRect(x, y, 1, 1);
        ++n;
      }
  if (n == 0) return "";
  return std::to_string(n) + " pixels differ within " + std::to_string(where.width()) + " x " +
         std::to_string(where.height()) + " at (" + std::to_string(where.x()) + ", " + std::to_string(where.y()) + ")";
}

// The same seed before each control is made: controls that start with random data (the
// box plot) start with the same.
const int64_t kMakeSeed = 4711;

void CheckInEveryHost(const std::vector<TControlClass>& Classes) {
  for (const TControlClass& k : Classes) {
    SCOPED_TRACE(k.Name);
    SetRandSeed(kMakeSeed);
    std::unique_ptr<TControl> c(k.Make());
    // The program's handler comes after the control's own.
    QSize resized;
    TNotifyEvent own = c->OnResize;
    c->OnResize = [&, own](TObject* Sender) {
      if (own) own(Sender);
      resized = QSize(c->Width(), c->Height());
    };
    // The reference: a control of the class on one of the library's forms, sized by the
    // program, beside a field that has the focus.
    TForm form(nullptr);
    auto* decoy = new TEdit(&form);
    decoy->SetParent(&form);
    decoy->SetBounds(0, 0, 20, 20);
    form.SetActiveControl(decoy);
    SetRandSeed(kMakeSeed);
    std::unique_ptr<TControl> ref(k.Make());
    ref->SetParent(&form);
    ref->SetAlign(TAlign::alNone);
    form.Show();

    // A control that sets its own height when it paints (from its font) has done so
    // before Qt sees its hints.
    c->Widget()->grab();

    for (const THost& h : kHosts) {
      SCOPED_TRACE(h.Name);
      const QSize before(c->Width(), c->Height());
      QWidget* w = c->Widget();
      // Qt's cell for a widget with these hints.
      auto* standIn = new TStandIn(w);
      std::unique_ptr<QWidget> standInWindow = WindowAround(h.Kind, standIn);
      ShowSized(h.Kind, standInWindow.get());
      resized = QSize();
      std::unique_ptr<QWidget> window = WindowAround(h.Kind, w);
      ShowSized(h.Kind, window.get());
      if (testing::Test::HasFatalFailure()) return;
      QRect cell = standIn->geometry();
      // A splitter and a main window give their full height also to a widget of fixed
      // height; the control keeps its own.
      if (k.OwnHeight) cell.setHeight(w->sizeHint().height());
      ASSERT_NE(cell.size(), before) << "the control keeps its size: the case shows nothing";

      EXPECT_EQ(w->geometry(), cell);
      EXPECT_EQ(QRect(c->Left(), c->Top(), c->Width(), c->Height()), cell);
      EXPECT_EQ(resized, cell.size()) << "OnResize did not report the new size";
      EXPECT_TRUE(c->Showing());
      // The picture is the one of this size, not a stale one of the former size.
      if (!c->BackingImage().isNull()) {
        EXPECT_EQ(c->BackingImage().size(), QSize(c->ClientWidth(), c->ClientHeight()) * c->PixelRatio());
      }
      // Without the focus, as the reference is.
      if (QWidget* f = window->focusWidget()) f->clearFocus();
      QApplication::processEvents();
      if (k.Steady) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return k.Steady(c.get()) && k.Steady(ref.get()); }, 5000))
            << "the caret still blinks without the focus";
      }
      const QImage shown = w->grab().toImage();
      ref->SetBounds(0, 0, cell.width(), cell.height());
      QApplication::processEvents();
      const QImage expected = ref->Widget()->grab().toImage();
      EXPECT_EQ(PictureDifference(shown, expected), "") << "against the picture painted at " << cell.width() << " x "
                                                         << cell.height();
      // The control leaves the window for the next one.
      w->setParent(nullptr);
    }
    c.reset();
    ref.reset();
  }
}

}  // namespace

// Every control class a program places, of every library, in the four tests below.  Left
// out: the form (a window, not a widget for a layout), the tab sheet (it lives in its page
// control) and the grid's in-place editors (the grid makes them).

// The platform's controls, including the bases a program derives its own from.
TEST(LayoutGeometry, PlatformControls) {
  CheckInEveryHost({
      ClassOf<TCustomControl>("TCustomControl"),
      ClassOf<TGraphicControl>("TGraphicControl"),
      ClassOf<TLabel>("TLabel", "Label"),
      ClassOf<TButton>("TButton", "&Run"),
      ClassOf<TBitBtn>("TBitBtn", "&Close"),
      ClassOf<TCheckBox>("TCheckBox", "Log"),
      ClassOf<TRadioButton>("TRadioButton", "Fast"),
      ClassOf<TGroupBox>("TGroupBox", "Group"),
      ClassOf<TEdit>("TEdit"),
      ClassOf<TMemo>("TMemo"),
      ClassOf<TComboBox>("TComboBox"),
      ClassOf<TScrollBar>("TScrollBar"),
      ClassOf<TDateTimePicker>("TDateTimePicker"),
      ClassOf<TPageControl>("TPageControl"),
      ClassOf<TPanel>("TPanel", "Panel"),
      ClassOf<TRadioGroup>("TRadioGroup"),
      ClassOf<TSplitter>("TSplitter"),
      ClassOf<TSpeedButton>("TSpeedButton"),
      ClassOf<TDrawGrid>("TDrawGrid"),
      ClassOf<TStringGrid>("TStringGrid"),
      ClassOf<TTreeView>("TTreeView"),
  });
}

TEST(LayoutGeometry, GuiControls) {
  CheckInEveryHost({
      ClassOf<TColSel>("TColSel"),
      ClassOf<TFolderTree>("TFolderTree"),
      ClassOf<TMeter>("TMeter"),
      ClassOf<TMiniCal>("TMiniCal"),
      ClassOf<TNumIO>("TNumIO"),
      {"TNumIO2", [] { return static_cast<TControl*>(new TNumIO2(nullptr)); }, false,
       [](TControl* c) { return !static_cast<TNumIO2*>(c)->CaretVisible(); }},
      ClassOf<TNumLab>("TNumLab"),
      ClassOf<TProgBar>("TProgBar"),
      ClassOf<TRasterLab>("TRasterLab"),
      ClassOf<TRotLab>("TRotLab", "Rotated"),
      ClassOf<TThumbnails>("TThumbnails"),
      ClassOf<TGradFill>("TGradFill"),
      ClassOf<TMarkSel>("TMarkSel"),
      ClassOf<TNTabEd>("TNTabEd"),
      ClassOf<TOnOffBut>("TOnOffBut"),
      ClassOf<TReportListView>("TReportListView"),
      ClassOf<TRepSpeedButton>("TRepSpeedButton"),
      ClassOf<TSevenSeg>("TSevenSeg"),
  });
}

TEST(LayoutGeometry, ChartAndPlotControls) {
  CheckInEveryHost({
      ClassOf<TVexa>("TVexa"),
      ClassOf<TContourPlot>("TContourPlot"),
      ClassOf<TSmithChart>("TSmithChart"),
      ClassOf<TBoxPlot>("TBoxPlot"),
      ClassOf<TScale>("TScale"),
      ClassOf<TColorScale>("TColorScale"),
      ClassOf<TUrlLab>("TUrlLab", "Site"),
      ClassOf<TPlot3D>("TPlot3D"),
      ClassOf<TRot3D>("TRot3D"),
  });
}

TEST(LayoutGeometry, MapAndChemistryControls) {
  CheckInEveryHost({
      ClassOf<TGeoMap>("TGeoMap"),
      ClassOf<TGeoAtlas>("TGeoAtlas"),
      ClassOf<TChemGraph>("TChemGraph"),
      {"TMolForm", [] { return static_cast<TControl*>(new TMolForm(nullptr)); }, true},
  });
}

// A control shown as a window of its own, placed and sized through Qt before it is shown
// and resized afterwards: its bounds follow the window (Left and Top are the frame's
// corner, as for a form).
TEST(LayoutGeometry, OwnWindowPlacedBeforeShow) {
  for (const TControlClass& k : {ClassOf<TPanel>("TPanel", "Panel"), ClassOf<TEdit>("TEdit"), ClassOf<TVexa>("TVexa")}) {
    SCOPED_TRACE(k.Name);
    std::unique_ptr<TControl> c(k.Make());
    QWidget* w = c->Widget();
    w->move(120, 80);
    w->resize(410, 230);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    EXPECT_EQ(w->size(), QSize(410, 230));
    EXPECT_EQ(QRect(c->Left(), c->Top(), c->Width(), c->Height()), QRect(w->pos(), QSize(410, 230)));
    w->resize(330, 190);
    QApplication::processEvents();
    EXPECT_EQ(QRect(c->Left(), c->Top(), c->Width(), c->Height()), QRect(w->pos(), QSize(330, 190)));
  }
}

// A control that keeps another size than its cell (its constraints, or OnCanResize
// refusing) shows exactly its bounds at the cell's corner, not a widget of the cell's
// size around a smaller picture.
TEST(LayoutGeometry, ControlKeepingAnotherSizeShowsItsBounds) {
  struct Case {
    const char* Name;
    std::function<void(TControl*)> Limit;
    QSize Kept;
  };
  const Case cases[] = {
      {"constraints", [](TControl* c) { c->Constraints()->SetMaxWidth(150); }, QSize(150, kWindowSize.height())},
      {"OnCanResize", [](TControl* c) { c->OnCanResize = [](TObject*, int32_t&, int32_t&, bool& r) { r = false; }; },
       QSize(185, 41)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto c = std::make_unique<TPanel>(nullptr);
    ASSERT_EQ(QSize(c->Width(), c->Height()), QSize(185, 41));  // the panel's design size
    k.Limit(c.get());
    QWidget* w = c->Widget();
    std::unique_ptr<QWidget> window = WindowAround(THostKind::hkLayoutSizedFirst, w);
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->layout()->setSpacing(0);
    ShowSized(THostKind::hkLayoutSizedFirst, window.get());
    if (testing::Test::HasFatalFailure()) return;
    // Shown, then the window made larger: the control keeps its size both times.
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(step);
      EXPECT_EQ(QSize(c->Width(), c->Height()), k.Kept);
      EXPECT_EQ(w->geometry(), QRect(QPoint(c->Left(), c->Top()), k.Kept));
      EXPECT_EQ(c->Left(), kListWidth);
      window->resize(kWindowSize + QSize(60, 0));
      QApplication::processEvents();
    }
    w->setParent(nullptr);
  }
}
