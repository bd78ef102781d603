#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "chem/QYR_ChemGrph.h"
#include "chem_build.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/Printers.h"
#include "platform/QtGraphics.h"
#include "platform/SysUtils.h"
#include "tests/support/test_files.h"

using namespace qyr;
using chemtest::B;
using DM = TCGDispMode;

namespace {

struct XY {
  float x, y;
};

// Loads atoms, bonds and coordinates with one repaint at the end.
void Load(TChemGraph* g, std::initializer_list<const char*> atoms, std::initializer_list<B> bonds,
          std::initializer_list<XY> xy) {
  g->SetSuppressPaint(true);
  chemtest::Build(*g->Structure, atoms, bonds);
  int i = 1;
  for (const XY& p : xy) {
    g->Structure->SetCoords(i, 1, p.x);
    g->Structure->SetCoords(i, 2, p.y);
    ++i;
  }
  g->SetSuppressPaint(false);
}

// Naphthalene: two hexagons of side 40 around (100, 100) and (100 + 40 sqrt 3, 100),
// atoms 1 and 6 shared.
void Naphthalene(TChemGraph* g) {
  const double r = 40, c1 = 100, c2 = 100 + 40 * std::sqrt(3.0);
  auto at = [&](double cx, double deg) {
    return XY{static_cast<float>(cx + r * std::cos(deg * M_PI / 180)), static_cast<float>(100 + r * std::sin(deg * M_PI / 180))};
  };
  Load(g, {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"},
       {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {6, 7, 4}, {7, 8, 4}, {8, 9, 4}, {9, 10, 4},
        {10, 1, 4}},
       {at(c1, 30), at(c1, 90), at(c1, 150), at(c1, 210), at(c1, 270), at(c1, 330), at(c2, 270), at(c2, 330),
        at(c2, 30), at(c2, 90)});
}

struct GraphFixture : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 340, 240);
    g = new TChemGraph(form);
    g->SetParent(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
  }
  void TearDown() override {
    SetModalHook(nullptr);
    delete form;
  }
  TColor Px(int x, int y) const { return FromQRgb(g->BackingImage().pixel(x, y)); }
  bool Ink(int x, int y) const { return Px(x, y) == TColor(0x000080); }
  // Bounding box of the pixels of one colour (Left > Right when there is none).
  TRect BoxOf(TColor c) const {
    const QImage& img = g->BackingImage();
    TRect r(img.width(), img.height(), -1, -1);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (FromQRgb(img.pixel(x, y)) == c) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  // The moves the control reports through OnMoveOverStruct.
  struct Report {
    int atom = -1;
    double dist = 0, x = 0, y = 0;
  };
  Report MoveTo(int x, int y) {
    Report r;
    g->OnMoveOverStruct = [&](TObject* s, int32_t a, double d, TShiftState, double mx, double my) {
      EXPECT_EQ(s, g);
      r = Report{a, d, mx, my};
    };
    QTest::mouseMove(g->Widget(), QPoint(x, y));
    g->OnMoveOverStruct = nullptr;
    return r;
  }
  TForm* form = nullptr;
  TChemGraph* g = nullptr;
};

// The text extent of a label in the control's font at a size, measured on a bitmap.
TSize LabelExtent(const TChemGraph* g, int size, const std::string& s, bool bold = false) {
  TBitmap b(10, 10);
  b.Canvas()->SetFont(g->Font());
  b.Canvas()->Font()->SetSize(size);
  if (bold) b.Canvas()->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  return b.Canvas()->TextExtent(s);
}

// The transformation Paint fits a structure with into a W x H area, from the extents
// and the mean bond length computed here.
struct Fit {
  double s, ox, oy;
  int font;
};
Fit FitOf(const TCTab& t, int W, int H, int MaxBond) {
  double minX = 10000, minY = 7000, maxX = 0, maxY = 0, sum = 0;
  int pairs = 0;
  for (int i = 1; i <= t.NAtoms(); ++i) {
    minX = std::min<double>(minX, t.GetCoords(i, 1));
    maxX = std::max<double>(maxX, t.GetCoords(i, 1));
    minY = std::min<double>(minY, t.GetCoords(i, 2));
    maxY = std::max<double>(maxY, t.GetCoords(i, 2));
    for (int c = 1; c <= MaxConn; ++c)
      if (int b = t.GetConnTo(i, c)) {
        sum += std::hypot(static_cast<double>(t.GetCoords(i, 1)) - t.GetCoords(b, 1),
                          static_cast<double>(t.GetCoords(i, 2)) - t.GetCoords(b, 2));
        ++pairs;
      }
  }
  const double bl = pairs ? sum / pairs : 0;
  double s = std::min(maxX > minX ? (W - 16) / (maxX - minX) : W - 16, maxY > minY ? (H - 16) / (maxY - minY) : H - 16);
  if (MaxBond > 0) s = std::min(s, bl > 0 ? MaxBond / bl : MaxBond);
  const int t5 = static_cast<int>(std::nearbyint(s * bl / 5));
  return Fit{s, W / 2 - s * (minX + maxX) / 2, H / 2 - s * (minY + maxY) / 2, std::min(t5 >= 4 ? t5 + 4 : 8, 20)};
}

int Pix(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TEST_F(GraphFixture, DefaultsAndTheOwnedStructure) {
  EXPECT_EQ(g->Width(), 300);
  EXPECT_EQ(g->Height(), 200);
  EXPECT_EQ(g->Font()->Name(), "Courier New");
  EXPECT_EQ(g->Font()->Size(), 14);
  EXPECT_TRUE(g->Font()->Style().Empty());
  EXPECT_FALSE(g->ParentFont());
  EXPECT_EQ(g->ColorBkg(), TColor(0xFF00000F));
  EXPECT_EQ(g->ColorStructure(), TColor(0x000080));
  EXPECT_EQ(g->ColorScheme(), TColorScheme::csBWG);
  EXPECT_EQ(g->MaxBondLeng(), 30);
  EXPECT_EQ(g->FrameStyle(), TFrameStyle::fsRaised);
  EXPECT_EQ(g->DisplayMode(), DM::dmSkeleton);
  EXPECT_FALSE(g->DrawUnscaled());
  EXPECT_FALSE(g->SuppressPaint());
  using D = TChemGraph::TDirection;
  EXPECT_EQ(g->ClipBoundary(D::diLeft), 0);
  EXPECT_EQ(g->ClipBoundary(D::diTop), 0);
  EXPECT_EQ(g->ClipBoundary(D::diRight), 800);
  EXPECT_EQ(g->ClipBoundary(D::diBottom), 600);
  g->SetClipBoundary(D::diRight, 120);
  EXPECT_EQ(g->GetClipBoundary(D::diRight), 120);
  ASSERT_NE(g->Structure, nullptr);
  EXPECT_EQ(g->Structure->NAtoms(), 0);
  EXPECT_EQ(g->Structure->Owner(), nullptr);
  // The control watches the structure apart from its OnChange, which is the program's.
  EXPECT_FALSE(static_cast<bool>(g->Structure->OnChange));
  EXPECT_TRUE(g->Structure->ChangeWatchers.Watched(g));
}

TEST_F(GraphFixture, AProgramsOnChangeLeavesTheRepaintInPlace) {
  g->SetDrawUnscaled(true);
  Load(g, {"C", "C"}, {{1, 2, 1}}, {{100, 50}, {200, 50}});
  int calls = 0;
  g->Structure->OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, g->Structure);
    ++calls;
  };
  // Moving both atoms down repaints the bond at its new row.
  g->Structure->SetCoords(1, 2, 120);
  g->Structure->SetCoords(2, 2, 120);
  EXPECT_EQ(calls, 2);
  for (int x = 102; x < 198; x += 8) {
    EXPECT_TRUE(Ink(x, 120)) << x;
    EXPECT_FALSE(Ink(x, 50)) << x;
  }
}

TEST_F(GraphFixture, EmptyControlCentresItsMessageInARaisedFrame) {
  const TColor white(0xFFFFFF), black(0x000000), grey(0x808080);
  EXPECT_EQ(Px(1, 100), white);
  EXPECT_EQ(Px(150, 1), white);
  EXPECT_EQ(Px(1, 1), white);
  EXPECT_EQ(Px(299, 100), black);
  EXPECT_EQ(Px(150, 199), black);
  EXPECT_EQ(Px(299, 0), ColorToRGB(clBtnFace));  // the outer edge leaves out its end pixel
  EXPECT_EQ(Px(0, 100), grey);
  EXPECT_EQ(Px(150, 0), grey);
  EXPECT_EQ(Px(298, 100), grey);
  EXPECT_EQ(Px(150, 198), grey);

  const TSize ext = LabelExtent(g, 14, "no structure loaded");
  const int x0 = (300 - ext.cx) / 2 + 2, y0 = (200 - ext.cy) / 2;
  const TColor bkg = ColorToRGB(clBtnFace);
  int left = 1000, right = -1, top = 1000, bottom = -1;
  for (int y = 3; y < 196; ++y)
    for (int x = 3; x < 296; ++x)
      if (Px(x, y) != bkg) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no text drawn";
  EXPECT_GE(left, x0);
  EXPECT_LT(right, x0 + ext.cx);
  EXPECT_GE(top, y0);
  EXPECT_LT(bottom, y0 + ext.cy);
  // The ink spans the text: it starts and ends within a few pixels of the cell.
  EXPECT_LE(left - x0, 3);
  EXPECT_LE(x0 + ext.cx - 1 - right, 3);
}

TEST_F(GraphFixture, FrameStylesAndColourSchemes) {
  const TColor white(0xFFFFFF), black(0x000000), grey(0x808080), bkg = ColorToRGB(clBtnFace);
  struct Case {
    TFrameStyle style;
    TColorScheme scheme;
    TColor outline, inner, outer;  // at (0, y), (1, y), (w - 1, y)
  } cases[] = {
      {TFrameStyle::fsNone, TColorScheme::csBWG, bkg, bkg, bkg},
      {TFrameStyle::fsSimple, TColorScheme::csBWG, grey, bkg, grey},
      {TFrameStyle::fsLowered, TColorScheme::csBWG, grey, black, white},
      {TFrameStyle::fsRaised, TColorScheme::csBWG, grey, white, black},
      {TFrameStyle::fsEmbossed, TColorScheme::csBWG, white, grey, grey},
      {TFrameStyle::fsEngraved, TColorScheme::csBWG, grey, white, white},
      {TFrameStyle::fsRaised, TColorScheme::csSystem, ColorToRGB(clBtnShadow), ColorToRGB(clBtnHighlight), black},
      {TFrameStyle::fsEmbossed, TColorScheme::csSystem, ColorToRGB(clBtnHighlight), ColorToRGB(clBtnShadow),
       ColorToRGB(clBtnShadow)},
  };
  for (const Case& c : cases) {
    g->SetColorScheme(c.scheme);
    g->SetFrameStyle(c.style);
    const int s = static_cast<int>(c.style);
    EXPECT_EQ(Px(0, 100), c.outline) << s;
    EXPECT_EQ(Px(100, 0), c.outline) << s;
    EXPECT_EQ(Px(1, 100), c.inner) << s;
    EXPECT_EQ(Px(100, 1), c.inner) << s;
    EXPECT_EQ(Px(299, 100), c.outer) << s;
    EXPECT_EQ(Px(100, 199), c.outer) << s;
  }
  g->SetColorBkg(clYellow);
  g->SetFrameStyle(TFrameStyle::fsNone);
  EXPECT_EQ(Px(0, 0), clYellow);
  EXPECT_EQ(Px(299, 199), clYellow);
}

TEST_F(GraphFixture, BondTypesDrawnUnscaledFromTheAtomPixels) {
  g->SetDrawUnscaled(true);
  struct Case {
    int type;
    std::vector<int> rows, empty;  // rows with ink all along, rows without any
  } cases[] = {
      {1, {50}, {47, 48, 49, 51, 52, 53}},
      {2, {48, 52}, {46, 47, 49, 50, 51, 53, 54}},
      {3, {47, 50, 53}, {46, 48, 49, 51, 52, 54}},
      {5, {}, {47, 48, 49, 50, 51, 52, 53}},
  };
  for (const Case& c : cases) {
    Load(g, {"C", "C"}, {{1, 2, c.type}}, {{100, 50}, {200, 50}});
    for (int row : c.rows)
      for (int x = 102; x < 198; ++x) ASSERT_TRUE(Ink(x, row)) << c.type << " " << x << "," << row;
    for (int row : c.empty)
      for (int x = 96; x < 205; ++x) ASSERT_FALSE(Ink(x, row)) << c.type << " " << x << "," << row;
  }
  // A single bond starts on the pixel of atom 1 and leaves out the one of atom 2.
  Load(g, {"C", "C"}, {{1, 2, 1}}, {{100, 50}, {200, 50}});
  EXPECT_TRUE(Ink(100, 50));
  EXPECT_TRUE(Ink(199, 50));
  EXPECT_FALSE(Ink(99, 50));
  EXPECT_FALSE(Ink(200, 50));
  // An aromatic bond alternates dashes and gaps along the axis, nothing beside it.
  Load(g, {"C", "C"}, {{1, 2, 4}}, {{100, 50}, {200, 50}});
  int changes = 0, inked = 0;
  for (int x = 100; x < 200; ++x) {
    inked += Ink(x, 50);
    if (x > 100 && Ink(x, 50) != Ink(x - 1, 50)) ++changes;
    EXPECT_FALSE(Ink(x, 49));
    EXPECT_FALSE(Ink(x, 51));
  }
  EXPECT_GE(changes, 6);
  EXPECT_GT(inked, 50);
  EXPECT_LT(inked, 95);
  // The pen is solid again after the dashes: a single bond drawn after it is whole.
  Load(g, {"C", "C", "C", "C"}, {{1, 2, 4}, {3, 4, 1}}, {{100, 50}, {200, 50}, {100, 120}, {200, 120}});
  for (int x = 100; x < 200; ++x) ASSERT_TRUE(Ink(x, 120)) << x;
}

TEST_F(GraphFixture, BondEndsStopAtTheLabelBox) {
  g->SetDrawUnscaled(true);
  g->SetDisplayMode(DM::dmHeteroOnly);
  // "OH": two characters; u = 14 div 2 + 1 = 8, so the box is 16 wide and 8 high each side.
  struct Case {
    XY c;
    int x, y;  // first pixel of the bond
  } cases[] = {
      {{200, 100}, 116, 100},  // horizontal: only x moves
      {{100, 200}, 100, 108},  // vertical: only y moves
      {{200, 200}, 108, 108},  // steep: out through the bottom side
      {{200, 130}, 116, 105},  // shallow: out through the right side, 30 * 16 / 100 = 4.8
  };
  for (const Case& c : cases) {
    Load(g, {"O", "C"}, {{1, 2, 1}}, {{100, 100}, c.c});
    g->SetAtColor(1, clRed);  // the label in red keeps the bond's colour apart
    EXPECT_TRUE(Ink(c.x, c.y)) << c.x << "," << c.y;
    const int sx = c.x > 100 ? 1 : 0, sy = c.y > 100 ? 1 : 0;
    EXPECT_FALSE(Ink(c.x - sx, c.y - sy)) << c.x << "," << c.y;
    EXPECT_NE(BoxOf(clRed).Right, -1);
  }
}

TEST_F(GraphFixture, ScaleAndOffsetsFitTheStructureIntoTheControl) {
  struct Case {
    XY a, b;
    int maxBond;
  } cases[] = {
      {{10, 20}, {50, 20}, 30},   // limited by the bond length: 0.75
      {{10, 20}, {50, 20}, 0},    // limited by the width
      {{10, 10}, {10, 110}, 0},   // limited by the height
      {{10, 10}, {10, 110}, -5},  // no limit below 0 either
  };
  for (const Case& c : cases) {
    g->SetMaxBondLeng(c.maxBond);
    Load(g, {"C", "C"}, {{1, 2, 1}}, {c.a, c.b});
    const Fit f = FitOf(*g->Structure, 300, 200, c.maxBond);
    const int xa = Pix(c.a.x * f.s + f.ox), ya = Pix(c.a.y * f.s + f.oy);
    const int xb = Pix(c.b.x * f.s + f.ox), yb = Pix(c.b.y * f.s + f.oy);
    EXPECT_TRUE(Ink(xa, ya)) << c.maxBond << " " << xa << "," << ya;
    const int dx = xb > xa ? 1 : 0, dy = yb > ya ? 1 : 0;
    EXPECT_TRUE(Ink(xb - dx, yb - dy)) << c.maxBond;
    EXPECT_FALSE(Ink(xb, yb)) << c.maxBond;
    EXPECT_FALSE(Ink(xa - dx, ya - dy)) << c.maxBond;
    EXPECT_GE(std::min(xa, xb), 7);
    EXPECT_LE(std::max(xa, xb), 292);
  }
}

TEST_F(GraphFixture, TooSmallForTheMarginDrawsOnlyTheFrameAndFindsNoAtom) {
  Load(g, {"C", "O"}, {{1, 2, 2}}, {{10, 20}, {50, 20}});
  for (int size : {12, 16}) {
    g->SetMaxBondLeng(0);
    g->SetBounds(0, 0, size, size);
    g->Repaint();
    const QImage& img = g->BackingImage();
    ASSERT_EQ(img.width(), size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) ASSERT_FALSE(Ink(x, y)) << size << " " << x << "," << y;
    EXPECT_EQ(Px(1, 3), TColor(0xFFFFFF));
    EXPECT_EQ(Px(size - 1, 3), TColor(0x000000));
    const Report r = MoveTo(size / 2, size / 2);
    EXPECT_EQ(r.atom, 0) << size;
  }
  // Grown again, the structure is found.
  g->SetBounds(0, 0, 300, 200);
  g->Repaint();
  const Fit f = FitOf(*g->Structure, 300, 200, 0);
  const Report r = MoveTo(Pix(50 * f.s + f.ox), Pix(20 * f.s + f.oy));
  EXPECT_EQ(r.atom, 2);
}

TEST_F(GraphFixture, ElementLabelsFollowChargeAndBondSum) {
  struct Case {
    const char* el;
    int charge;
    std::vector<int> bonds;
    const char* label;
  } cases[] = {
      {"N", 0, {}, "NH3"},        {"N", 0, {1}, "NH2"},       {"N", 0, {2}, "NH"},
      {"N", 0, {3}, "N"},         {"N", 0, {4}, "N"},         {"N", 1, {}, "NH4+"},
      {"N", 1, {1}, "NH3+"},      {"N", 1, {1, 1}, "NH2+"},   {"N", 1, {2, 1}, "NH+"},
      {"N", 1, {1, 1, 1, 1}, "N+"}, {"N", -1, {1}, "NH-"},    {"N", -1, {2}, "N-"},
      {"N", -1, {3}, "N-"},       {"N", -1, {}, "N"},         {"P", 0, {1}, "PH2"},
      {"P", 1, {1, 1, 1, 1}, "P+"}, {"O", 0, {}, "O"},        {"O", 0, {1}, "OH"},
      {"O", 0, {2}, "O"},         {"O", 1, {1}, "OH2+"},      {"O", 1, {2}, "OH+"},
      {"O", 1, {1, 2}, "O"},      {"O", -1, {1}, "O-"},       {"O", -1, {2}, "O-"},
      {"S", 0, {1}, "SH"},        {"S", 0, {1, 1}, "S"},      {"C", 0, {1}, "C"},
      {"C", -1, {1, 1, 1}, "C-"}, {"C", 1, {}, "C+"},         {"C", 2, {}, "C"},
      {"Cl", 0, {1}, "Cl"},       {"Na", 1, {}, "Na+"},       {"Cl", -1, {}, "Cl-"},
  };
  for (const Case& c : cases) {
    TCTab& t = *g->Structure;
    chemtest::Build(t, {c.el}, {});
    for (int type : c.bonds) {
      CTElem e;
      e.AtNum = 6;
      e.AtWeight = 12;
      t.AddAtom(e);
      t.MakeConnection(1, t.NAtoms(), static_cast<uint8_t>(type));
    }
    t.SetCharge(1, c.charge);
    std::string s = "junk";
    EXPECT_EQ(g->ConstructElemSymb(1, s), static_cast<int>(std::string(c.label).size())) << c.label;
    EXPECT_EQ(s, c.label) << c.el << " " << c.charge;
  }
  std::string s = "junk";
  EXPECT_EQ(g->ConstructElemSymb(99, s), 0);
  EXPECT_EQ(s, "");
}

TEST_F(GraphFixture, EthanolLabelsInEachDisplayMode) {
  g->SetDrawUnscaled(true);
  Load(g, {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}}, {{60, 100}, {150, 60}, {240, 100}});
  const TColor colours[] = {clRed, clLime, clBlue};
  for (int i = 1; i <= 3; ++i) {
    g->SetAtColor(i, colours[i - 1]);
    g->SetVisAttrib(i, 2);  // inverse: a box of the label colour behind the label
  }
  const XY pos[] = {{60, 100}, {150, 60}, {240, 100}};
  struct Case {
    DM mode;
    const char* labels[3];  // nullptr: no label
  } cases[] = {
      {DM::dmSkeleton, {nullptr, nullptr, nullptr}},
      {DM::dmHeteroOnly, {nullptr, nullptr, "OH"}},
      {DM::dmAllAtoms, {"C", "C", "OH"}},
      {DM::dmNumbers, {"1", "2", "3"}},
  };
  for (const Case& c : cases) {
    g->SetDisplayMode(c.mode);
    for (int i = 0; i < 3; ++i) {
      const TRect box = BoxOf(colours[i]);
      if (!c.labels[i]) {
        EXPECT_EQ(box.Right, -1) << static_cast<int>(c.mode) << " atom " << i + 1;
        continue;
      }
      const TSize ext = LabelExtent(g, 14, c.labels[i]);
      EXPECT_EQ(box.Left, static_cast<int>(pos[i].x) - ext.cx / 2) << c.labels[i];
      EXPECT_EQ(box.Top, static_cast<int>(pos[i].y) - ext.cy / 2) << c.labels[i];
      EXPECT_EQ(box.Right - box.Left, ext.cx) << c.labels[i];
      EXPECT_EQ(box.Bottom - box.Top, ext.cy) << c.labels[i];
      // The label itself is written in the background colour inside the box.
      int glyph = 0;
      for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) glyph += Px(x, y) == ColorToRGB(clBtnFace);
      EXPECT_GT(glyph, 10) << c.labels[i];
    }
  }
}

TEST_F(GraphFixture, DisplayWordKeepsColourAndAttributesApart) {
  Load(g, {"C", "O"}, {{1, 2, 1}}, {{60, 100}, {160, 100}});
  EXPECT_EQ(g->AtColor(1), 0);  // a cleared record has no colour of its own
  EXPECT_EQ(g->AtVisAttrib(1), 0);
  int changes = 0;
  g->Structure->OnChange = [&](TObject*) { ++changes; };
  g->SetVisAttrib(1, 5);
  g->SetAtColor(1, clRed);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(g->AtColor(1), clRed);
  EXPECT_EQ(g->AtVisAttrib(1), 5);
  EXPECT_EQ(static_cast<uint32_t>(g->Structure->GetAtomEntries(1).AtDispAtb), 0x500000FFu);
  g->SetVisAttrib(1, 2 + 8);  // only three bits
  EXPECT_EQ(g->AtVisAttrib(1), 2);
  EXPECT_EQ(g->AtColor(1), clRed);
  g->SetAtColor(1, TColor(0x7FFFFFFF));  // bits beyond 25 are not colour
  EXPECT_EQ(static_cast<uint32_t>(g->GetAtColor(1)), 0x03FFFFFFu);
  EXPECT_EQ(g->GetVisAttrib(1), 2);
  // Atom numbers outside the table change nothing.
  changes = 0;
  for (int ix : {0, -1, 3, 64}) {
    g->SetAtColor(ix, clBlue);
    g->SetVisAttrib(ix, 1);
    EXPECT_EQ(g->GetAtColor(ix), 0);
    EXPECT_EQ(g->GetVisAttrib(ix), 0);
  }
  EXPECT_EQ(changes, 0);
  g->Structure->OnChange = nullptr;
}

TEST_F(GraphFixture, BoldLabelsCarryMoreInk) {
  g->SetDrawUnscaled(true);
  g->SetDisplayMode(DM::dmAllAtoms);
  Load(g, {"N"}, {}, {{150, 100}});
  g->SetAtColor(1, clRed);
  auto count = [&] {
    int n = 0;
    for (int y = 60; y < 140; ++y)
      for (int x = 80; x < 220; ++x) n += Px(x, y) == clRed;
    return n;
  };
  const int plain = count();
  g->SetVisAttrib(1, 1);
  const int bold = count();
  EXPECT_GT(plain, 20);
  EXPECT_GT(bold, plain);
}

TEST_F(GraphFixture, MouseReportsTheNearestAtomInStructureCoordinates) {
  g->SetDisplayMode(DM::dmAllAtoms);
  Load(g, {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}}, {{10, 30}, {40, 10}, {70, 30}});
  const Fit f = FitOf(*g->Structure, 300, 200, 30);
  const XY at[] = {{10, 30}, {40, 10}, {70, 30}};
  for (int k = 0; k < 3; ++k) {
    const int px = Pix(at[k].x * f.s + f.ox) + 1, py = Pix(at[k].y * f.s + f.oy) - 1;
    const Report r = MoveTo(px, py);
    const double x = (px - f.ox) / f.s, y = (py - f.oy) / f.s;
    EXPECT_EQ(r.atom, k + 1);
    EXPECT_NEAR(r.x, x, 1e-6);
    EXPECT_NEAR(r.y, y, 1e-6);
    EXPECT_NEAR(r.dist, std::hypot(x - at[k].x, y - at[k].y), 1e-6);
  }
  // The inherited OnMouseMove still runs.
  int moves = 0;
  g->OnMouseMove = [&](TObject*, TShiftState, int32_t, int32_t) { ++moves; };
  MoveTo(20, 20);
  EXPECT_EQ(moves, 1);
  // Unscaled, structure coordinates are the mouse position.
  g->SetDrawUnscaled(true);
  const Report r = MoveTo(41, 12);
  EXPECT_EQ(r.atom, 2);
  EXPECT_DOUBLE_EQ(r.x, 41);
  EXPECT_DOUBLE_EQ(r.y, 12);
  EXPECT_NEAR(r.dist, std::hypot(1.0, 2.0), 1e-9);
}

TEST_F(GraphFixture, RingNearestToAPoint) {
  Naphthalene(g);
  RingType ring;
  auto atomsOf = [](const RingType& r) {
    std::set<int> s;
    for (int k = 1; k <= r.RingSize; ++k) s.insert(r.AtList[k]);
    return s;
  };
  const double c2 = 100 + 40 * std::sqrt(3.0);
  struct Case {
    double x, y;
    std::set<int> ring;
  } cases[] = {
      {100, 100, {1, 2, 3, 4, 5, 6}},    {c2, 100, {1, 6, 7, 8, 9, 10}},  {98, 104, {1, 2, 3, 4, 5, 6}},
      {c2 + 3, 96, {1, 6, 7, 8, 9, 10}}, {40, 110, {1, 2, 3, 4, 5, 6}},  {230, 80, {1, 6, 7, 8, 9, 10}},
      {134, 101, {1, 2, 3, 4, 5, 6}},    {136, 99, {1, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    g->FindRingNextToCursor(static_cast<float>(c.x), static_cast<float>(c.y), ring);
    EXPECT_EQ(ring.RingSize, 6) << c.x << "," << c.y;
    EXPECT_EQ(atomsOf(ring), c.ring) << c.x << "," << c.y;
  }
  // No ring near a chain, and none in an empty table.
  Load(g, {"C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}}, {{10, 10}, {50, 10}, {90, 10}});
  ring.RingSize = 9;
  g->FindRingNextToCursor(50, 12, ring);
  EXPECT_EQ(ring.RingSize, 0);
  g->Structure->Clear();
  ring.RingSize = 9;
  g->FindRingNextToCursor(50, 12, ring);
  EXPECT_EQ(ring.RingSize, 0);
}

TEST_F(GraphFixture, ChainNearestToAPoint) {
  AtListType chain;
  auto list = [&] { return std::vector<int>(&chain.AtList[1], &chain.AtList[1] + chain.NrAtoms); };
  // Hexane numbered from the right: the chain still runs from the smaller x.
  Load(g, {"C", "C", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}},
       {{260, 100}, {220, 120}, {180, 100}, {140, 120}, {100, 100}, {60, 120}});
  for (float x : {160.f, 175.f, 62.f, 255.f}) {
    EXPECT_EQ(g->FindChainNexttoCursor(x, 110, chain), 6) << x;
    EXPECT_EQ(list(), (std::vector<int>{6, 5, 4, 3, 2, 1})) << x;
  }
  // Numbered from the left.
  Load(g, {"C", "C", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}},
       {{60, 120}, {100, 100}, {140, 120}, {180, 100}, {220, 120}, {260, 100}});
  EXPECT_EQ(g->FindChainNexttoCursor(160, 110, chain), 6);
  EXPECT_EQ(list(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // A branch point ends the chain and belongs to it; atoms with three bonds never start it.
  Load(g, {"C", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {2, 5, 1}},
       {{40, 100}, {80, 100}, {120, 100}, {160, 100}, {80, 140}});
  EXPECT_EQ(g->FindChainNexttoCursor(165, 100, chain), 3);
  EXPECT_EQ(list(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(g->FindChainNexttoCursor(81, 100, chain), 3);  // atom 2 is nearer, but branched
  EXPECT_EQ(list(), (std::vector<int>{2, 3, 4}));

  // A ring of atoms with two connections each ends where it closes, each atom once.
  chemtest::Ring(*g->Structure, 6, 1);
  for (int i = 1; i <= 6; ++i) {
    g->Structure->SetCoords(i, 1, static_cast<float>(100 + 40 * std::cos(i * M_PI / 3)));
    g->Structure->SetCoords(i, 2, static_cast<float>(100 + 40 * std::sin(i * M_PI / 3)));
  }
  EXPECT_EQ(g->FindChainNexttoCursor(140, 100, chain), 6);
  EXPECT_EQ(list(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // With a branch on the ring both walks meet at the branch point: still each atom once.
  CTElem methyl;
  methyl.AtNum = 6;
  methyl.AtWeight = 12;
  g->Structure->AddAtom(methyl);
  g->Structure->MakeConnection(1, 7, 1);
  g->Structure->SetCoords(7, 1, 130);
  g->Structure->SetCoords(7, 2, 170);
  EXPECT_EQ(g->FindChainNexttoCursor(60, 100, chain), 6);  // next to atom 3
  std::vector<int> l = list();
  EXPECT_EQ(std::set<int>(l.begin(), l.end()), (std::set<int>{1, 2, 3, 4, 5, 6}));
  // A lone atom is a chain of one; an empty table gives none.
  Load(g, {"N"}, {}, {{50, 50}});
  EXPECT_EQ(g->FindChainNexttoCursor(0, 0, chain), 1);
  EXPECT_EQ(chain.AtList[1], 1);
  g->Structure->Clear();
  EXPECT_EQ(g->FindChainNexttoCursor(0, 0, chain), 0);
  EXPECT_EQ(chain.NrAtoms, 0);
}

TEST_F(GraphFixture, ShowMoleculeInABoxFitsTheBoxAndLimitsTheBonds) {
  Naphthalene(g);
  TBitmap bmp(400, 300);
  TCanvas* c = bmp.Canvas();
  const double c2 = 100 + 40 * std::sqrt(3.0);
  const double rx = (c2 + 40 * std::cos(M_PI / 6)) - (100 - 40 * std::cos(M_PI / 6)), ry = 80;
  struct Case {
    int maxBond, font;
    double width;  // expected ink width: the scale times the x range
  } cases[] = {
      {20, 8, 0.5 * rx},
      {50, 14, 1.25 * rx},
      {10, 8, 0.25 * rx},
      {0, 20, std::min(304 / rx, 204 / ry) * rx},
  };
  for (const Case& k : cases) {
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 400, 300));
    // The lower-left corner has the larger y.
    g->ShowMoleculeInABox(c, DM::dmSkeleton, 40, 260, 360, 40, k.maxBond);
    EXPECT_EQ(c->Font()->Size(), k.font) << k.maxBond;
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if (c->Pixels(x, y) != clWhite) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0);
    EXPECT_GE(left, 40);
    EXPECT_LT(right, 360);
    EXPECT_GE(top, 40);
    EXPECT_LT(bottom, 260);
    EXPECT_NEAR(right - left, k.width, 1.0) << k.maxBond;
    // Centred in the box.
    EXPECT_NEAR((left + right + 1) / 2.0, 200, 1.5) << k.maxBond;
    EXPECT_NEAR((top + bottom + 1) / 2.0, 150, 1.5) << k.maxBond;
  }
  // The canvas keeps its other settings; the mouse now maps through the box's drawing.
  EXPECT_EQ(c->Brush()->Color(), clWhite);
  const Report r = MoveTo(200, 150);
  EXPECT_NEAR(r.x, (100 + c2) / 2, 2);
  EXPECT_NEAR(r.y, 100, 2);
  // A box without room for the margin draws nothing.
  c->FillRect(Rect(0, 0, 400, 300));
  g->ShowMoleculeInABox(c, DM::dmAllAtoms, 100, 110, 110, 100, 0);
  for (int y = 90; y < 120; ++y)
    for (int x = 90; x < 120; ++x) ASSERT_EQ(c->Pixels(x, y), clWhite);
  EXPECT_EQ(MoveTo(210, 140).atom, 0);
}

TEST_F(GraphFixture, ShowMoleculeInABoxPrintsToAPdfFile) {
  Naphthalene(g);
  g->Structure->SetCharge(3, 1);
  const std::string file = qyrtest::TempPath("chemgraph_print.pdf");
  std::filesystem::remove(file);
  TPrinter* p = Printer();
  p->SetOutputFileName(file);
  p->BeginDoc();
  g->ShowMoleculeInABox(p->Canvas(), DM::dmAllAtoms, 200, 1200, 1400, 200, 0);
  // The labels keep their size in points at the printer's resolution.
  EXPECT_EQ(p->Canvas()->Font()->Size(), 20);
  EXPECT_EQ(p->Canvas()->Font()->PixelsPerInch(), p->PixelsPerInchY());
  p->EndDoc();
  p->SetOutputFileName("");
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in.good());
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  in.close();
  std::filesystem::remove(file);
}

TEST_F(GraphFixture, BondSpacingAndGapsGrowWithTheDeviceResolution) {
  // A vector device of 192 dots per inch: the double bond's lines lie round(2 * 1.65) = 3
  // pixels beside the axis (2 on screen), and the bond from "OH" starts 2 * (14 * 2 div 2
  // + 1) = 30 pixels from the oxygen (16 on screen).  The drawing is recorded as SVG and
  // rendered 1:1 to look at it.
  Load(g, {"O", "C", "C", "C"}, {{1, 2, 1}, {3, 4, 2}}, {{100, 50}, {200, 50}, {100, 120}, {200, 120}});
  QBuffer svg;
  svg.open(QIODevice::WriteOnly);
  QSvgGenerator gen;
  gen.setOutputDevice(&svg);
  gen.setSize(QSize(300, 200));
  gen.setViewBox(QRect(0, 0, 300, 200));
  gen.setResolution(192);
  {
    TDeviceCanvas c(&gen);
    ASSERT_EQ(c.PixelsPerInchY(), 192);
    c.Font()->SetSize(14);
    g->DrawMolRaw(DM::dmHeteroOnly, 1, 0, 0, false, &c);
  }
  QImage img(300, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    QSvgRenderer(svg.data()).render(&p);
  }
  auto dark = [&](int x, int y) { return 255 - qGray(img.pixel(x, y)); };
  // Centre of the ink of each line of the double bond, across column 150.
  auto centre = [&](int y0, int y1) {
    double w = 0, m = 0;
    for (int y = y0; y <= y1; ++y) {
      w += dark(150, y);
      m += dark(150, y) * y;
    }
    return w > 0 ? m / w : 0.0;
  };
  EXPECT_NEAR(centre(112, 119), 117, 0.6);
  EXPECT_NEAR(centre(121, 128), 123, 0.6);
  for (int y = 119; y <= 121; ++y) EXPECT_LT(dark(150, y), 60) << y;
  // The gap after the label (the line, two pixels wide, ends in a round cap of radius 1).
  for (int x = 126; x <= 128; ++x) EXPECT_LT(dark(x, 50), 60) << x;
  EXPECT_GT(dark(131, 50), 60);
}

TEST_F(GraphFixture, PrintedBondsAreAsWideAsOnScreenOnPaper) {
  // A single, a double and an aromatic bond, 100 units long, printed in a box at 600 dots
  // per inch with a mean bond of at most 600 pixels: scale 6, the box's centre on the
  // structure's centre.  At 600 / 96 device pixels per screen pixel, every line is
  // round(6.25) = 6 pixels wide, the lines of the double bond lie round(1.65 * 6.25) = 10
  // pixels beside the axis, and the aromatic bond is dashed 18 * 6.25 on, 6 * 6.25 off.
  Load(g, {"C", "C", "C", "C", "C", "C"}, {{1, 2, 1}, {3, 4, 2}, {5, 6, 4}},
       {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {0, 200}, {100, 200}});
  constexpr int Dpi = 600, W = 1000, H = 1400;
  const double k = Dpi / 96.0, s = 600.0 / 100;
  const double offX = W / 2 - s * 50, offY = H / 2 - s * 100;
  const int width = static_cast<int>(std::lround(k)), apart = static_cast<int>(std::lround(1.65 * k));
  QBuffer svg;
  svg.open(QIODevice::WriteOnly);
  QSvgGenerator gen;
  gen.setOutputDevice(&svg);
  gen.setSize(QSize(W, H));
  gen.setViewBox(QRect(0, 0, W, H));
  gen.setResolution(Dpi);
  {
    TDeviceCanvas c(&gen);
    ASSERT_EQ(c.PixelsPerInchY(), Dpi);
    c.Pen()->SetStyle(TPenStyle::psDot);
    g->ShowMoleculeInABox(&c, DM::dmSkeleton, 0, H, W, 0, 600);
    // The canvas keeps its pen.
    EXPECT_EQ(c.Pen()->Width(), 1);
    EXPECT_EQ(c.Pen()->Style(), TPenStyle::psDot);
  }
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    QSvgRenderer(svg.data()).render(&p);
  }
  auto inked = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
  // The rows of ink across column x from y0 to y1 (exclusive), as runs [top, bottom).
  auto runs = [&](int x, int y0, int y1) {
    std::vector<std::pair<int, int>> r;
    for (int y = y0; y < y1; ++y)
      if (inked(x, y)) {
        if (r.empty() || r.back().second != y) r.push_back({y, y});
        r.back().second = y + 1;
      }
    return r;
  };
  const int x = static_cast<int>(offX + s * 30);  // across every bond, in a dash of the aromatic one
  const int y1 = static_cast<int>(offY), y2 = static_cast<int>(offY + s * 100), y3 = static_cast<int>(offY + s * 200);
  auto single = runs(x, y1 - 40, y1 + 40);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_NEAR(single[0].second - single[0].first, width, 1);
  EXPECT_NEAR((single[0].first + single[0].second) / 2.0, y1, 1);
  auto dbl = runs(x, y2 - 40, y2 + 40);
  ASSERT_EQ(dbl.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(dbl[static_cast<std::size_t>(i)].second - dbl[static_cast<std::size_t>(i)].first, width, 1) << i;
    EXPECT_NEAR((dbl[static_cast<std::size_t>(i)].first + dbl[static_cast<std::size_t>(i)].second) / 2.0,
                y2 + (i == 0 ? -apart : apart), 1)
        << i;
  }
  auto aro = runs(x, y3 - 40, y3 + 40);
  ASSERT_EQ(aro.size(), 1u);
  EXPECT_NEAR(aro[0].second - aro[0].first, width, 1);
  // Along the aromatic bond: ink for three quarters of each period, beginning at its start.
  const double x0 = offX, period = 24 * k;
  int ink = 0;
  for (int xx = static_cast<int>(x0); xx < static_cast<int>(x0 + s * 100); ++xx) ink += inked(xx, y3) ? 1 : 0;
  EXPECT_NEAR(ink / (s * 100), 0.75, 0.05);
  EXPECT_TRUE(inked(static_cast<int>(x0 + 9 * k), y3));                 // in the first dash
  EXPECT_FALSE(inked(static_cast<int>(x0 + 21 * k), y3));               // in the first gap
  EXPECT_TRUE(inked(static_cast<int>(x0 + period + 9 * k), y3));        // in the second dash
  EXPECT_FALSE(inked(static_cast<int>(x0 + period + 21 * k), y3));      // in the second gap
}

TEST_F(GraphFixture, ClippedDrawingKeepsInsideTheBoundaries) {
  using D = TChemGraph::TDirection;
  Load(g, {"O", "C"}, {{1, 2, 1}}, {{50, 50}, {300, 50}});
  g->SetAtColor(1, clRed);
  g->SetAtColor(2, clBlue);
  g->SetVisAttrib(1, 2);
  g->SetVisAttrib(2, 2);
  g->SetClipBoundary(D::diRight, 100);
  g->SetClipBoundary(D::diBottom, 100);
  TBitmap bmp(400, 120);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 400, 120));
  c->SetFont(g->Font());
  g->DrawMolRaw(DM::dmAllAtoms, 1, 0, 0, true, c);
  // The bond ends at right - 4 (the end pixel left out); the label of atom 2 lies outside
  // the boundaries shrunk by 40 and is not drawn, that of atom 1 is.
  EXPECT_EQ(c->Pixels(95, 50), TColor(0x000080));
  EXPECT_EQ(c->Pixels(96, 50), clWhite);
  bool red = false, blue = false;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 400; ++x) {
      red |= c->Pixels(x, y) == clRed;
      blue |= c->Pixels(x, y) == clBlue;
    }
  EXPECT_TRUE(red);
  EXPECT_FALSE(blue);
  // Unclipped, the bond reaches atom 2 and both labels show.
  c->FillRect(Rect(0, 0, 400, 120));
  g->DrawMolRaw(DM::dmAllAtoms, 1, 0, 0, false, c);
  EXPECT_EQ(c->Pixels(150, 50), TColor(0x000080));
  EXPECT_EQ(c->Pixels(300, 50), clBlue);
}

TEST_F(GraphFixture, ChangesOfTheStructureRepaintUnlessSuppressed) {
  g->SetDrawUnscaled(true);
  Load(g, {"C", "C"}, {{1, 2, 1}}, {{100, 50}, {200, 50}});
  EXPECT_TRUE(Ink(150, 50));
  g->Structure->SetCoords(2, 2, 150);  // repainted at once
  EXPECT_FALSE(Ink(150, 50));
  EXPECT_TRUE(Ink(100, 50));
  g->SetSuppressPaint(true);
  g->Structure->SetCoords(1, 2, 120);
  EXPECT_TRUE(Ink(100, 50));
  g->SetSuppressPaint(false);
  EXPECT_FALSE(Ink(100, 50));
  EXPECT_TRUE(Ink(100, 120));
  // Setters repaint too.
  g->SetColorStructure(clRed);
  EXPECT_EQ(Px(100, 120), clRed);
}

TEST_F(GraphFixture, RightClickOpensThePopupMenu) {
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Copy structure");
  menu->Items()->Add(item);
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  g->SetPopupMenu(menu);
  TPoint where;
  SetModalHook([&](TModalRequest& R) -> TModalResult {
    EXPECT_EQ(R.Kind, TModalKind::mkPopupMenu);
    where = R.PopupPos;
    R.MenuItem = item;
    return mrOk;
  });
  QTest::mouseClick(g->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(where, g->ClientToScreen(TPoint(40, 30)));
  delete menu;
  EXPECT_EQ(g->PopupMenu(), nullptr);
}

TEST_F(GraphFixture, RightClickShowsTheMenuAtTheMouseWithoutAHook) {
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Copy structure");
  menu->Items()->Add(item);
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  g->SetPopupMenu(menu);
  bool shown = false;
  QPoint at;
  // While the menu runs, look at it and choose its first item from the keyboard.
  QTimer::singleShot(50, [&] {
    if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      shown = m->isVisible();
      at = m->pos();
      QTest::keyClick(m, Qt::Key_Down);
      QTest::keyClick(m, Qt::Key_Return);
    }
  });
  QTimer::singleShot(3000, [] {
    if (QWidget* w = QApplication::activePopupWidget()) w->close();
  });
  QTest::mouseClick(g->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
  EXPECT_TRUE(shown);
  const TPoint mouse = g->ClientToScreen(TPoint(40, 30));
  EXPECT_NEAR(at.x(), mouse.X, 2);
  EXPECT_NEAR(at.y(), mouse.Y, 2);
  EXPECT_EQ(clicks, 1);
}

namespace {

// The layout score, straight from its definition.
double Score(const TCTab& t, double ideal) {
  auto d3 = [&](int a, int b) {
    double s = 0;
    for (int k = 1; k <= 3; ++k) s += std::pow(static_cast<double>(t.GetCoords(a, k)) - t.GetCoords(b, k), 2);
    return std::sqrt(s);
  };
  auto nbrs = [&](int a) {
    std::vector<int> v;
    for (int c = 1; c <= MaxConn; ++c)
      if (int b = t.GetConnTo(a, c)) v.push_back(b);
    return v;
  };
  double s = 0;
  for (int i = 1; i <= t.NAtoms(); ++i)
    for (int j = i + 1; j <= t.NAtoms(); ++j) {
      const auto ni = nbrs(i);
      if (std::find(ni.begin(), ni.end(), j) == ni.end()) {
        s += d3(i, j);
        continue;
      }
      s -= std::pow(d3(i, j) - ideal, 2) / 2;
      for (int k : ni)
        if (k != j) s -= std::pow(d3(j, k) - 1.732 * ideal, 2) / 2;
      for (int k : nbrs(j))
        if (k != i) s -= std::pow(d3(i, k) - 1.732 * ideal, 2) / 2;
    }
  return s;
}

void Crowded(TChemGraph* g) {
  Load(g, {"C", "C", "C", "C", "O", "N"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 1}, {2, 6, 1}},
       {{100, 100}, {104, 101}, {103, 106}, {98, 104}, {101, 99}, {106, 103}});
}

}  // namespace

TEST_F(GraphFixture, OptimizeMolShapeRaisesTheScoreAndRepeatsWithTheSeed) {
  for (int64_t seed : {1, 77, 4242}) {
    Crowded(g);
    const double before = Score(*g->Structure, 40);
    int changes = 0;
    g->Structure->OnChange = [&](TObject*) { ++changes; };
    SetRandSeed(seed);
    g->OptimizeMolShape(40);
    g->Structure->OnChange = nullptr;
    const double after = Score(*g->Structure, 40);
    EXPECT_GT(after, before) << seed;
    // Every step moves two or four coordinates, each change repainted.
    EXPECT_GE(changes, 3 * 600) << seed;
    // The picture on screen is that of the final layout.
    const QImage shown = g->BackingImage().copy();
    g->Repaint();
    EXPECT_TRUE(shown == g->BackingImage()) << seed;

    // The same seed gives the same layout, painted or not.
    std::vector<float> first;
    for (int i = 1; i <= 6; ++i)
      for (int k = 1; k <= 2; ++k) first.push_back(g->Structure->GetCoords(i, k));
    Crowded(g);
    g->SetSuppressPaint(true);
    SetRandSeed(seed);
    g->OptimizeMolShape(40);
    g->SetSuppressPaint(false);
    std::vector<float> second;
    for (int i = 1; i <= 6; ++i)
      for (int k = 1; k <= 2; ++k) second.push_back(g->Structure->GetCoords(i, k));
    EXPECT_EQ(first, second) << seed;
  }
}

TEST_F(GraphFixture, OptimizeMolShapeFollowsTheRandomSearch) {
  // The search replayed here on a copy of the coordinates: the same moves from the same
  // generator, kept when the score does not fall.
  Crowded(g);
  TCTab ref(nullptr);
  ref.CopyFrom(g->Structure);
  TCTab best(nullptr);
  best.CopyFrom(&ref);
  const int n = ref.NAtoms(), ideal = 30;
  SetRandSeed(99);
  double bestScore = Score(ref, ideal);
  double lastAccepted = bestScore;
  for (int i = 1; i <= 100 * n; ++i) {
    const double f = (110.0 - i) / 100.0;
    for (int m = 0; m < (i % 2 == 0 ? 2 : 1); ++m) {
      const int a = Random(n) + 1;
      const double dx = (Random(2 * ideal) - ideal) * f, dy = (Random(2 * ideal) - ideal) * f;
      ref.SetCoords(a, 1, static_cast<float>(ref.GetCoords(a, 1) + dx));
      ref.SetCoords(a, 2, static_cast<float>(ref.GetCoords(a, 2) + dy));
    }
    const double s = Score(ref, ideal);
    if (s >= bestScore) {
      best.CopyFrom(&ref);
      EXPECT_GE(s, lastAccepted);
      bestScore = lastAccepted = s;
    } else {
      ref.CopyFrom(&best);
    }
  }
  SetRandSeed(99);
  g->OptimizeMolShape(ideal);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(g->Structure->GetCoords(i, k), ref.GetCoords(i, k)) << i << "," << k;
  EXPECT_DOUBLE_EQ(Score(*g->Structure, ideal), bestScore);
}
