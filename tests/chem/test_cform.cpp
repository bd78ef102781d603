// Molecular formulas: parsing, text, weights, comparison, the formula search, and the
// display control's pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "chem/QYR_CData.h"
#include "chem/QYR_cform.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

using namespace qyr;

namespace {

struct Entry {
  int z, mass, count;
};

std::vector<Entry> Entries(const TMolForm& f) {
  std::vector<Entry> v;
  for (int i = 1; i <= f.NumAtoms(); ++i) v.push_back({f.AtNum(i), f.AtWgt(i), f.AtCnt(i)});
  return v;
}

void ExpectEntries(const TMolForm& f, const std::vector<Entry>& want, const std::string& what) {
  auto got = Entries(f);
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].z, want[i].z) << what << " entry " << i + 1;
    EXPECT_EQ(got[i].mass, want[i].mass) << what << " entry " << i + 1;
    EXPECT_EQ(got[i].count, want[i].count) << what << " entry " << i + 1;
  }
}

}  // namespace

TEST(MolForm, DefaultsAreWater) {
  TMolForm f(nullptr);
  ExpectEntries(f, {{1, 1, 2}, {8, 16, 1}}, "default");
  EXPECT_EQ(f.Width(), 120);
  EXPECT_EQ(f.Alignment(), TAlignment::taCenter);
  EXPECT_EQ(f.IsotopeVis(), TIsotVisib::ivSpecial);
  EXPECT_TRUE(f.UseDeuterium());
  EXPECT_EQ(f.NominalMolWgt(), 18);
}

TEST(MolForm, ParsingTable) {
  struct Case {
    const char* text;
    std::vector<Entry> entries;
  } cases[] = {
      {"C6H12O6", {{6, 12, 6}, {1, 1, 12}, {8, 16, 6}}},
      {"C H3 Cl", {{6, 12, 1}, {1, 1, 3}, {17, 35, 1}}},
      {"cl2", {{17, 35, 2}}},
      {"CH4", {}},                                   // CH is no symbol
      {"(CH3)2CHOH", {}},
      {"(C H3)2 C H O H", {{6, 12, 2}, {1, 1, 6}, {6, 12, 1}, {1, 1, 1}, {8, 16, 1}, {1, 1, 1}}},
      {"(C H2) O", {{6, 12, 0}, {1, 1, 0}, {8, 16, 1}}},  // a group without a number counts 0
      {"2H2 O", {{1, 2, 2}, {8, 16, 1}}},
      {"D2O", {{1, 2, 2}, {8, 16, 1}}},
      {"13C O2", {{6, 13, 1}, {8, 16, 2}}},
      {"13,C", {{6, 13, 1}}},
      {"C-6 H+", {{6, 12, 6}, {1, 1, 1}}},         // charges are no part of a formula
      {"C0", {{6, 12, 1}}},                          // a count of 0 means 1
      {"C6 Xx2 O", {{6, 12, 6}}},                    // an unknown symbol ends the parsing
      {"C300H602", {{6, 12, 300}, {1, 1, 602}}},     // counts above 255
      {"Fm2", {{100, 257, 2}}},                      // mass numbers above 255
      {"C65535", {{6, 12, 65535}}},
      {"C65536 H2", {}},                             // no count wraps into its field
      {"C99999999999999999999", {}},
      {"(C H2)70000", {}},
      {"(C H2)40000", {{6, 12, 40000}}},  // the hydrogens would exceed their field
      {"(C H2)-2", {}},
      {"", {}},
      // Groups one after another, brackets that share one ")", and a "(" with none after it.
      {"(C)2(H)3 O", {{6, 12, 2}, {1, 1, 3}, {8, 16, 1}}},
      {"((C)2 H", {{6, 12, 2}, {1, 1, 1}}},
      {"(C (H)3 O", {{6, 12, 3}, {1, 1, 3}, {8, 16, 1}}},
      {"(C)2(H O", {{6, 12, 2}, {1, 1, 1}, {8, 16, 1}}},
      {"(C)2 O(N)4(H)", {{6, 12, 2}, {8, 16, 1}, {7, 14, 4}, {1, 1, 0}}},
      {"(C)2 (H)3", {{6, 12, 2}}},  // a blank behind a group's number ends the parsing
  };
  for (const Case& c : cases) {
    TMolForm f(nullptr);
    f.SetMolFormula(c.text);
    ExpectEntries(f, c.entries, c.text);
  }
  // A 21st part ends the parsing.
  std::string many;
  for (int i = 0; i < 25; ++i) many += i % 2 ? "C " : "H ";
  TMolForm f(nullptr);
  f.SetMolFormula(many);
  EXPECT_EQ(f.NumAtoms(), 20);
  // Many brackets in front of one group read as one group (in one pass over the text).
  f.SetMolFormula(std::string(400000, '(') + "C H2)3 O");
  ExpectEntries(f, {{6, 12, 3}, {1, 1, 6}, {8, 16, 1}}, "many brackets");
}

TEST(MolForm, ScanNextFormPartLeavesIndexOnTheEndingCharacter) {
  TMolForm f(nullptr);
  struct Case {
    const char* text;
    int start;
    bool ok;
    int z, mass, count, index;
  } cases[] = {
      {"C6 H", 1, true, 6, 12, 6, 3},
      {"C6H12", 1, true, 6, 12, 6, 3},
      {"C6H12", 3, true, 1, 1, 12, 6},
      {"C H", 1, true, 6, 12, 1, 3},
      {"13C2)", 1, true, 6, 13, 2, 5},
      {"2 2C", 1, false, 0, 0, 1, 3},   // a digit after the mass number's blank ends the part
      {"   ", 1, false, 0, 0, 1, 4},
  };
  for (const Case& c : cases) {
    int ix = c.start, z = -1, m = -1, n = -1;
    EXPECT_EQ(f.ScanNextFormPart(c.text, ix, z, m, n), c.ok) << c.text;
    EXPECT_EQ(ix, c.index) << c.text;
    if (c.ok) {
      EXPECT_EQ(z, c.z) << c.text;
      EXPECT_EQ(m, c.mass) << c.text;
      EXPECT_EQ(n, c.count) << c.text;
    }
  }
}

TEST(MolForm, TextFormsWeightsAndRoundTrip) {
  TMolForm f(nullptr);
  f.SetMolFormula("C6H12O6");
  EXPECT_EQ(f.MolFormula(), "12C6 1H12 16O6 ");
  EXPECT_EQ(f.AsString(0), "C6 H12 O6 ");
  EXPECT_NEAR(f.ChemMolWgt(), 6 * 12.01115 + 12 * 1.00797 + 6 * 15.9994, 1e-9);
  EXPECT_NEAR(f.ExactMolWgt(), 6 * 12.0 + 12 * 1.007825 + 6 * 15.994915, 1e-9);
  EXPECT_EQ(f.NominalMolWgt(), 180);

  f.SetMolFormula("2H2 O");
  EXPECT_EQ(f.AsString(0), "D2 O ");
  EXPECT_EQ(f.NominalMolWgt(), 20);
  EXPECT_NEAR(f.ExactMolWgt(), 2 * 1.007825 + 15.994915, 1e-9);  // the element's weight

  f.SetMolFormula("Tc2 C");  // an element without chemical weight adds nothing
  EXPECT_NEAR(f.ChemMolWgt(), 12.01115, 1e-9);

  EXPECT_EQ(TMolForm::ChemElem(6, 12, 0, 0), "");
  EXPECT_EQ(TMolForm::ChemElem(104, 1, 1, 0), "");
  EXPECT_EQ(TMolForm::ChemElem(1, 2, 3, 1), "2D3");
  EXPECT_EQ(TMolForm::ChemElem(6, 12, 1, 0), "C");
  EXPECT_EQ(TMolForm::ChemElem(6, 12, 1, 1), "12C1");
  // Carbon dioxide reads back as itself, not as sixteen carbons.
  f.SetMolFormula("C O2");
  EXPECT_EQ(f.MolFormula(), "12C1 16O2 ");
  f.SetMolFormula(f.MolFormula());
  EXPECT_EQ(f.AsString(0), "C O2 ");

  // Format 1 text parses back to the same entries.
  for (int n = 0; n < 200; ++n) {
    TMolForm a(nullptr), b(nullptr);
    std::string text;
    const int parts = 1 + static_cast<int>(Random(20));
    for (int i = 0; i < parts; ++i) {
      const int z = 1 + static_cast<int>(Random(MaxAtomicNumber));
      const int mass = Random(4) == 0 ? 1 + static_cast<int>(Random(300)) : IntAtWeight(z);
      text += std::to_string(mass) + CElemSymb(z) + std::to_string(1 + Random(700)) + " ";
    }
    a.SetMolFormula(text);
    ASSERT_EQ(a.NumAtoms(), parts) << text;
    b.SetMolFormula(a.AsString(1));
    EXPECT_EQ(b.AsString(1), a.AsString(1)) << text;
    EXPECT_EQ(b.CompareTo(&a), 0) << text;
  }
}

TEST(MolForm, CompareToTable) {
  struct Case {
    const char *a, *b;
    int result;
  } cases[] = {
      {"C6H12O6", "C6H12O5", 1}, {"C6H12O5", "C6H12O6", 2}, {"C6H12O6", "C5H12O7", -1},
      {"C6H12O6", "O6 C6 H12", 0}, {"C6H12O6", "", -2},       {"", "C6", -2},
      {"C3 C3 H12 O6", "C6H12O6", 0},                           // entries of one element add up
      {"13C H4", "C H4", -1},                                   // isotopes count apart
  };
  for (const Case& c : cases) {
    TMolForm a(nullptr), b(nullptr);
    a.SetMolFormula(c.a);
    b.SetMolFormula(c.b);
    EXPECT_EQ(a.CompareTo(&b), c.result) << c.a << " / " << c.b;
  }
}

TEST(MolForm, SettersCheckTheirIndexesAndValues) {
  TMolForm f(nullptr);
  f.SetNumAtoms(0);
  EXPECT_EQ(f.NumAtoms(), 2);
  f.SetNumAtoms(21);
  EXPECT_EQ(f.NumAtoms(), 2);
  f.SetAtNum(1, 104);
  f.SetAtNum(3, 6);
  f.SetAtCnt(1, 70000);
  f.SetAtWgt(1, -1);
  ExpectEntries(f, {{1, 1, 2}, {8, 16, 1}}, "refused");
  f.SetAtNum(1, 6);
  f.SetAtWgt(1, 300);
  f.SetAtCnt(1, 1000);
  ExpectEntries(f, {{6, 300, 1000}, {8, 16, 1}}, "stored");
  EXPECT_EQ(f.AtNum(0), 0);
  EXPECT_EQ(f.AtCnt(3), 0);
  f.Clear();
  EXPECT_EQ(f.NumAtoms(), 0);
  EXPECT_EQ(f.AsString(1), "");
  TMolForm g(nullptr);
  EXPECT_EQ(f.CompareTo(&g), -2);
  // ReadFromString appends parts.
  g.ReadFromString("C2 N(");
  ExpectEntries(g, {{1, 1, 2}, {8, 16, 1}, {6, 12, 2}, {7, 14, 1}}, "appended");
}

TEST(MolForm, AssignCopiesTheFormulaAndSettings) {
  TMolForm a(nullptr), b(nullptr);
  a.SetMolFormula("C2 H6 O");
  a.SetAlignment(TAlignment::taRightJustify);
  a.SetColorTxt(0x0000FF);
  a.SetIsotVis(TIsotVisib::ivAlways);
  b.Assign(&a);
  EXPECT_EQ(b.MolFormula(), a.MolFormula());
  EXPECT_EQ(b.Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(b.ColorTxt(), 0x0000FF);
  EXPECT_EQ(b.IsotopeVis(), TIsotVisib::ivAlways);
}

TEST(MolForm, FormulaSearch) {
  auto bounds = [](std::vector<Entry> hi, std::vector<int> lo, TFormulaRec& L, TFormulaRec& H) {
    H.FLeng = L.FLeng = static_cast<int>(hi.size());
    for (std::size_t i = 0; i < hi.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      H.AtNum[k] = L.AtNum[k] = static_cast<uint8_t>(hi[i].z);
      H.AtWgt[k] = L.AtWgt[k] = static_cast<uint16_t>(hi[i].mass);
      H.AtCnt[k] = static_cast<uint16_t>(hi[i].count);
      L.AtCnt[k] = static_cast<uint16_t>(lo[i]);
    }
  };
  TMolForm f(nullptr);
  TFormulaRec lo, hi;
  bounds({{6, 12, 2}, {7, 14, 2}, {8, 16, 1}, {1, 1, 4}}, {0, 0, 0, 0}, lo, hi);
  ASSERT_TRUE(f.InitFindFormula(28.0, 0.05, lo, hi));
  const std::vector<std::vector<Entry>> expected = {
      {{6, 12, 2}, {7, 14, 0}, {8, 16, 0}, {1, 1, 4}},
      {{6, 12, 1}, {7, 14, 1}, {8, 16, 0}, {1, 1, 2}},
      {{6, 12, 1}, {7, 14, 0}, {8, 16, 1}, {1, 1, 0}},
      {{6, 12, 0}, {7, 14, 2}, {8, 16, 0}, {1, 1, 0}},
  };
  for (const auto& e : expected) {
    ASSERT_TRUE(f.FindFormulaNominalMass(false));
    ExpectEntries(f, e, "nominal 28");
  }
  EXPECT_FALSE(f.FindFormulaNominalMass(false));
  ExpectEntries(f, expected.back(), "kept after the end");
  // After the end the search starts again from the upper counts.
  ASSERT_TRUE(f.FindFormulaNominalMass(false));
  ExpectEntries(f, expected.front(), "restarted");

  // Exact mass: C O and N2 and C2 H4 are all 28 nominally; only C2 H4 is 28.0313.
  ASSERT_TRUE(f.InitFindFormula(28.0313, 0.001, lo, hi));
  ASSERT_TRUE(f.FindFormulaExactMass(false));
  ExpectEntries(f, expected[0], "exact");
  EXPECT_FALSE(f.FindFormulaExactMass(false));

  // The plausibility test refuses C H6 for 18 and finds H2 O.
  bounds({{6, 12, 1}, {8, 16, 1}, {1, 1, 6}}, {0, 0, 0}, lo, hi);
  ASSERT_TRUE(f.InitFindFormula(18.0, 0.05, lo, hi));
  ASSERT_TRUE(f.FindFormulaNominalMass(false));
  ExpectEntries(f, {{6, 12, 1}, {8, 16, 0}, {1, 1, 6}}, "implausible");
  ASSERT_TRUE(f.InitFindFormula(18.0, 0.05, lo, hi));
  ASSERT_TRUE(f.FindFormulaNominalMass(true));
  ExpectEntries(f, {{6, 12, 0}, {8, 16, 1}, {1, 1, 2}}, "plausible");

  TFormulaRec bad;
  bad.FLeng = 21;
  EXPECT_FALSE(f.InitFindFormula(18.0, 0.05, lo, bad));
}

// ---------------------------------------------------------------- display

namespace {

// The text pixels of a control painted on a white background in black.
struct Ink {
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  int count = 0;
  void Add(int x, int y) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    ++count;
  }
};

Ink InkOf(const QImage& img, int x0, int x1, QRgb background) {
  Ink ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
      if (img.pixel(x, y) != background) ink.Add(x, y);
  return ink;
}

int TextWidthOf(TMolForm& f, const std::string& s, bool small) {
  TBitmap bmp;
  bmp.SetWidth(10);
  bmp.SetHeight(10);
  bmp.Canvas()->SetFont(f.Font());
  if (small) bmp.Canvas()->Font()->SetSize(static_cast<int>(std::nearbyint(0.8 * f.Font()->Size())) + 1);
  return bmp.Canvas()->TextWidth(s);
}

int SmallSize(TMolForm& f) { return static_cast<int>(std::nearbyint(0.8 * f.Font()->Size())) + 1; }

}  // namespace

// Controls paint once they sit in a shown window.
class MolFormDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 420, 300);
    Form->Show();
  }
  TMolForm& Make(TWinControl* parent = nullptr) {
    auto* m = new TMolForm(Form.get());
    m->SetParent(parent ? parent : Form.get());
    m->SetBounds(10, 10, 120, 28);
    return *m;
  }
  std::unique_ptr<TForm> Form;
};

TEST_F(MolFormDisplay, LayoutOfSymbolsCountsAndMassNumbers) {
  TMolForm& f = Make();
  f.SetWidth(200);
  f.SetColorBkg(0xFFFFFF);
  f.SetColorTxt(0x000000);
  f.SetAlignment(TAlignment::taLeftJustify);
  f.SetMolFormula("13C6");
  f.Repaint();
  const QImage& img = f.BackingImage();
  // The height is twice that of "M" in the small size.
  TBitmap bmp;
  bmp.SetWidth(10);
  bmp.SetHeight(10);
  bmp.Canvas()->SetFont(f.Font());
  bmp.Canvas()->Font()->SetSize(SmallSize(f));
  const int h = 2 * bmp.Canvas()->TextHeight("M");
  EXPECT_EQ(f.Height(), h);
  ASSERT_EQ(img.height(), h);

  const QRgb white = qRgb(255, 255, 255);
  const int wMass = TextWidthOf(f, "13", true), wSym = TextWidthOf(f, "C", false);
  const Ink all = InkOf(img, 0, img.width(), white);
  const Ink mass = InkOf(img, 0, 1 + wMass, white);
  const Ink sym = InkOf(img, 1 + wMass, 1 + wMass + wSym, white);
  const Ink cnt = InkOf(img, 1 + wMass + wSym, img.width(), white);
  ASSERT_GT(mass.count, 0);
  ASSERT_GT(sym.count, 0);
  ASSERT_GT(cnt.count, 0);
  // Left-aligned text starts at x = 1.
  EXPECT_GE(all.minX, 1);
  EXPECT_LE(all.minX, 3);
  // Mass numbers from the top row, symbols from height div 5, counts from
  // height div 4 + the small size: counts sit below the symbols.
  EXPECT_GE(sym.minY, h / 5);
  EXPECT_GE(cnt.minY, h / 4 + SmallSize(f));
  EXPECT_GT(cnt.maxY, sym.maxY);
  EXPECT_LT(mass.maxY, sym.maxY);
  EXPECT_LT(mass.minY, sym.minY);

  // Shown as text, the stored text is drawn as it is, in one size.
  f.SetShowAsText(true);
  const Ink text = InkOf(f.BackingImage(), 0, f.Width(), white);
  EXPECT_GE(text.minX, 1);
  EXPECT_GE(text.minY, h / 5);
}

TEST_F(MolFormDisplay, AlignmentAndIsotopeVisibility) {
  TMolForm& f = Make();
  f.SetWidth(150);
  f.SetColorBkg(0xFFFFFF);
  f.SetMolFormula("C O2");
  const QRgb white = qRgb(255, 255, 255);
  f.SetAlignment(TAlignment::taRightJustify);
  Ink right = InkOf(f.BackingImage(), 0, f.Width(), white);
  EXPECT_GE(right.maxX, f.Width() - 3);
  EXPECT_LT(right.maxX, f.Width());
  f.SetAlignment(TAlignment::taCenter);
  Ink centre = InkOf(f.BackingImage(), 0, f.Width(), white);
  EXPECT_NEAR((centre.minX + centre.maxX) / 2.0, f.Width() / 2.0, 3.0);
  f.SetAlignment(TAlignment::taLeftJustify);
  const int plainWidth = InkOf(f.BackingImage(), 0, f.Width(), white).maxX;
  // Usual mass numbers appear only when always shown.
  f.SetIsotVis(TIsotVisib::ivAlways);
  EXPECT_GT(InkOf(f.BackingImage(), 0, f.Width(), white).maxX,
            plainWidth + TextWidthOf(f, "12", true) + TextWidthOf(f, "16", true) - 3);
  f.SetIsotVis(TIsotVisib::ivSpecial);
  EXPECT_EQ(InkOf(f.BackingImage(), 0, f.Width(), white).maxX, plainWidth);
  // Hydrogen of mass 2 is a D without mass number under UseDeuterium.
  f.SetMolFormula("2H2");
  const int dWidth = InkOf(f.BackingImage(), 0, f.Width(), white).maxX;
  f.SetUseDeuter(false);
  EXPECT_GT(InkOf(f.BackingImage(), 0, f.Width(), white).maxX, dWidth);
}

TEST_F(MolFormDisplay, TransparentOneChangesOnlyTextPixels) {
  TMolForm& opaque = Make();
  TMolForm& clear = Make();
  for (TMolForm* f : {&opaque, &clear}) {
    f->SetWidth(140);
    f->SetColorBkg(0xFFFFFF);
    f->SetColorTxt(0x0000FF);
    f->SetMolFormula("C6 H12 O6");
  }
  clear.SetTransparent(true);
  clear.Repaint();
  opaque.Repaint();
  const QImage& a = opaque.BackingImage();
  const QImage& b = clear.BackingImage();
  ASSERT_EQ(a.size(), b.size());
  int text = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const bool ink = a.pixel(x, y) != qRgb(255, 255, 255);
      const bool drawn = qAlpha(b.pixel(x, y)) != 0;
      EXPECT_EQ(ink, drawn) << x << "," << y;
      if (ink) ++text;
      if (drawn) {
        EXPECT_EQ(qGreen(b.pixel(x, y)), 0) << x << "," << y;
        EXPECT_EQ(qBlue(b.pixel(x, y)), 0) << x << "," << y;
      }
    }
  EXPECT_GT(text, 20);
}

TEST_F(MolFormDisplay, FollowsTheParentsFontUntilGivenOne) {
  auto* p = new TPanel(Form.get());
  p->SetParent(Form.get());
  p->SetBounds(0, 0, 300, 100);
  TPanel& panel = *p;
  TMolForm* f = &Make(p);
  f->SetMolFormula("C6H12O6");
  EXPECT_TRUE(f->ParentFont());
  panel.Font()->SetSize(20);
  EXPECT_EQ(f->Font()->Size(), 20);
  f->Repaint();
  const int big = f->Height();
  TBitmap bmp;
  bmp.SetWidth(10);
  bmp.SetHeight(10);
  bmp.Canvas()->SetFont(panel.Font());
  bmp.Canvas()->Font()->SetSize(SmallSize(*f));
  EXPECT_EQ(big, 2 * bmp.Canvas()->TextHeight("M"));
  // A font of its own ends the following.
  f->Font()->SetSize(8);
  EXPECT_FALSE(f->ParentFont());
  panel.Font()->SetSize(24);
  EXPECT_EQ(f->Font()->Size(), 8);
  f->Repaint();
  EXPECT_LT(f->Height(), big);
  // The stored members of the control model are there as well.
  f->SetParentShowHint(false);
  EXPECT_FALSE(f->ParentShowHint());
}
