// Structure files: MDL connection tables, molfiles and SD files, the clear-text blocks,
// and the writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "chem/QYR_CData.h"
#include "chem/QYR_cstruct.h"
#include "chem_build.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"
#include "tests/support/test_files.h"

using namespace qyr;
using chemtest::B;
using chemtest::Build;
using chemtest::CheckLists;

namespace {

// A file of this process alone: the shards of the program run side by side, and several
// tests write files of the same name.
std::string TempFile(const std::string& name) { return qyrtest::TempPath("chem_files_" + name); }

// Writes text to a file and opens it for reading.
void OpenText(TTextFile& f, const std::string& name, const std::string& text) {
  const std::string path = TempFile(name);
  std::ofstream(path, std::ios::binary) << text;
  f.AssignFile(path);
  f.Reset();
}

std::string AtomLine(double x, double y, double z, const char* sym, int diff = 0, int code = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %-3s%2d%3d  0  0  0  0  0  0  0  0  0  0", x, y, z, sym, diff, code);
  return buf;
}

std::string BondLine(int a, int b, int t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3d%3d%3d  0  0  0  0", a, b, t);
  return buf;
}

std::string Counts(int atoms, int bonds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3d%3d  0  0  0  0  0  0  0  0999 V2000", atoms, bonds);
  return buf;
}

// Ethanol-like molfile: C-C-O, coordinates spread in x and y.
std::string Molfile(const std::string& name = "Ethanol") {
  return name + "\n  test    0101261200\n\n" + Counts(3, 2) + "\n" + AtomLine(-1.5, 0.5, 0, "C") + "\n" +
         AtomLine(0.0, 1.25, 0, "C") + "\n" + AtomLine(1.0, -0.25, 0, "O") + "\n" + BondLine(1, 2, 1) + "\n" +
         BondLine(2, 3, 1) + "\nM  END\n";
}

}  // namespace

TEST(MDLFiles, MolfileReadsAndRescales) {
  TCTab t(nullptr);
  TTextFile f;
  OpenText(f, "a.mol", Molfile());
  ASSERT_TRUE(t.ReadFromMDLMolFile(f));
  EXPECT_EQ(t.StrucName(), "Ethanol");
  ASSERT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(CheckLists(t), "");
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(3, 2), 1);
  // x spans 2.5, y 1.5: factors 320 and 400, the larger wins.
  EXPECT_EQ(t.GetCoords(1, 1), 0.0f);
  EXPECT_EQ(t.GetCoords(3, 1), 1000.0f);
  EXPECT_EQ(t.GetCoords(3, 2), 0.0f);
  EXPECT_EQ(t.GetCoords(2, 2), 600.0f);
  EXPECT_EQ(t.GetCoords(1, 2), 300.0f);
  EXPECT_EQ(t.GetAtWeight(3), 16);
}

TEST(MDLFiles, AtomFieldsTable) {
  struct Case {
    const char* sym;
    int diff, code;
    int atNum, weight, charge;
  } cases[] = {
      {"C", 0, 3, 6, 12, 1},   {"C", 0, 4, 6, 12, 0},  {"C", 0, 0, 6, 12, 0},  {"N", 0, 1, 7, 14, 3},
      {"O", 0, 5, 8, 16, -1},  {"O", 0, 7, 8, 16, -3}, {"Cl", 2, 0, 17, 37, 0}, {"C", -1, 0, 6, 11, 0},
      {"Xx", 0, 0, 0, 0, 0},   {"Fm", 0, 0, 100, 257, 0}, {"C", 0, 999, 6, 12, 127},
  };
  for (const Case& c : cases) {
    TCTab t(nullptr);
    TTextFile f;
    OpenText(f, "atom.ctab",
             Counts(2, 1) + "\n" + AtomLine(0, 0, 0, c.sym, c.diff, c.code) + "\n" + AtomLine(2, 0, 0, "C") + "\n" +
                 BondLine(1, 2, 1) + "\n");
    ASSERT_TRUE(t.ReadFromMDLCTabFile(f)) << c.sym << " " << c.code;
    EXPECT_EQ(t.GetAtNum(1), c.atNum) << c.sym;
    EXPECT_EQ(t.GetAtWeight(1), c.weight) << c.sym << " " << c.diff;
    EXPECT_EQ(t.GetCharge(1), c.charge) << c.sym << " " << c.code;
    // Two atoms apart by 2.0 in x only end at 0 and 800.
    EXPECT_EQ(t.GetCoords(1, 1), 0.0f);
    EXPECT_EQ(t.GetCoords(2, 1), 800.0f);
    EXPECT_EQ(t.GetCoords(2, 2), 0.0f);
  }
  // A field that is no number reads 0.
  TCTab t(nullptr);
  TTextFile f;
  OpenText(f, "bad.ctab", Counts(1, 0) + "\n    1.0000    abcdef    0.0000 Cl xx  3\n");
  ASSERT_TRUE(t.ReadFromMDLCTabFile(f));
  EXPECT_EQ(t.GetAtWeight(1), 35);
  EXPECT_EQ(t.GetCharge(1), 1);
}

TEST(MDLFiles, FaultsGiveFalse) {
  TCTab keep(nullptr);
  Build(keep, {"N", "O"}, {{1, 2, 2}});
  keep.SetStrucName("kept");
  struct Case {
    const char* what;
    std::string text;
    bool result;
    bool unchanged;
    int atoms;
  } cases[] = {
      {"64 atoms", Counts(64, 0) + "\n", false, true, 2},
      {"0 atoms", Counts(0, 0) + "\n", false, true, 2},
      {"count is no number", "abc\n", false, true, 2},
      {"bond type 8", Counts(2, 1) + "\n" + AtomLine(0, 0, 0, "C") + "\n" + AtomLine(1, 0, 0, "C") + "\n" + BondLine(1, 2, 8) + "\n", false, false, 2},
      {"bond to atom 3 of 2", Counts(2, 1) + "\n" + AtomLine(0, 0, 0, "C") + "\n" + AtomLine(1, 0, 0, "C") + "\n" + BondLine(1, 3, 1) + "\n", false, false, 2},
      {"bond to itself", Counts(2, 1) + "\n" + AtomLine(0, 0, 0, "C") + "\n" + AtomLine(1, 0, 0, "C") + "\n" + BondLine(2, 2, 1) + "\n", false, false, 2},
      {"ends in the atoms", Counts(3, 0) + "\n" + AtomLine(0, 0, 0, "C") + "\n", false, false, 3},
      {"ends in the bonds", Counts(2, 2) + "\n" + AtomLine(0, 0, 0, "C") + "\n" + AtomLine(1, 0, 0, "C") + "\n" + BondLine(1, 2, 1) + "\n", false, false, 2},
      {"empty", "", false, true, 2},
  };
  for (const Case& c : cases) {
    TCTab t(nullptr);
    t.CopyFrom(&keep);
    TTextFile f;
    OpenText(f, "fault.ctab", c.text);
    EXPECT_EQ(t.ReadFromMDLCTabFile(f), c.result) << c.what;
    EXPECT_EQ(t.CompareWith(&keep) == 0, c.unchanged) << c.what;
    EXPECT_EQ(t.NAtoms(), c.atoms) << c.what;
    EXPECT_EQ(CheckLists(t), "") << c.what;
  }
  // The bond of type 8 is entered as a single bond.
  TCTab t(nullptr);
  TTextFile f;
  OpenText(f, "q.ctab", Counts(2, 1) + "\n" + AtomLine(0, 0, 0, "C") + "\n" + AtomLine(1, 0, 0, "C") + "\n" +
                            BondLine(1, 2, 8) + "\n");
  EXPECT_FALSE(t.ReadFromMDLCTabFile(f));
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(2, 1), 1);
  // An eleventh bond of one atom finds no slot: skipped, False.
  std::string text = Counts(12, 11) + "\n";
  for (int i = 0; i < 12; ++i) text += AtomLine(i, 0, 0, "C") + "\n";
  for (int i = 2; i <= 12; ++i) text += BondLine(1, i, 1) + "\n";
  OpenText(f, "full.ctab", text);
  EXPECT_FALSE(t.ReadFromMDLCTabFile(f));
  EXPECT_EQ(t.GetNBonds(1), 10);
  EXPECT_EQ(t.GetNBonds(12), 0);
  EXPECT_EQ(CheckLists(t), "");
}

TEST(MDLFiles, StreamsReadAsFiles) {
  TCTab a(nullptr), b(nullptr);
  TTextFile f;
  OpenText(f, "s.mol", Molfile());
  ASSERT_TRUE(a.ReadFromMDLMolFile(f));
  TStringStream s(Molfile());
  ASSERT_TRUE(b.ReadFromMDLMolStream(&s));
  EXPECT_EQ(a.CompareWith(&b), 0);
  // CR LF lines read the same.
  std::string crlf;
  for (char c : Molfile()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TStringStream s2(crlf);
  TCTab c(nullptr);
  ASSERT_TRUE(c.ReadFromMDLMolStream(&s2));
  EXPECT_EQ(a.CompareWith(&c), 0);
  TStringStream s3(Counts(1, 0) + "\n" + AtomLine(0, 0, 0, "S") + "\n");
  ASSERT_TRUE(c.ReadFromMDLCTabStream(&s3));
  EXPECT_EQ(c.GetAtNum(1), 16);
  // The name is taken also when the table part fails.
  TStringStream s4("Named\n\n\n" + Counts(70, 0) + "\n");
  EXPECT_FALSE(c.ReadFromMDLMolStream(&s4));
  EXPECT_EQ(c.StrucName(), "Named");
  EXPECT_EQ(c.NAtoms(), 1);
}

namespace {

// A formula as text: each entry as its symbol and count, the mass number in brackets in
// front where it is not the element's usual one ("[13C]1").
std::string FormulaText(const TFormulaRec& f) {
  std::string s;
  for (int i = 1; i <= f.FLeng; ++i) {
    const std::string sym = CElemSymb(f.AtNum[i]);
    s += f.AtWgt[i] != IntAtWeight(f.AtNum[i]) ? "[" + std::to_string(f.AtWgt[i]) + sym + "]" : sym;
    s += std::to_string(f.AtCnt[i]);
  }
  return s;
}

int NominalWeight(const TFormulaRec& f) {
  int w = 0;
  for (int i = 1; i <= f.FLeng; ++i) w += f.AtWgt[i] * f.AtCnt[i];
  return w;
}

struct TAtomSpec {
  const char* Sym;
  int Diff, Code;  // as written in the atom block
};

// A molfile of the atoms (on a line, 1.5 apart), the bonds and the property lines.
std::string MolText(const std::string& name, std::initializer_list<TAtomSpec> atoms, std::initializer_list<B> bonds,
                    const std::string& props) {
  std::string s = name + "\n  other   0101261200\n\n" + Counts(static_cast<int>(atoms.size()), static_cast<int>(bonds.size())) + "\n";
  double x = 0;
  for (const TAtomSpec& a : atoms) {
    s += AtomLine(x, 0.5 * (static_cast<int>(x) % 2), 0, a.Sym, a.Diff, a.Code) + "\n";
    x += 1.5;
  }
  for (const B& b : bonds) s += BondLine(b.a, b.b, b.type) + "\n";
  return s + props + "M  END\n";
}

}  // namespace

// Other programs give charges and isotopes only in the charge and isotope lines (0 in the
// atom block); the library's own files give those the atom block can hold there.  Both
// read to the same atoms, formula and weight, through the molfile and the SD reader.
TEST(MDLFiles, ChargeAndIsotopeLinesGiveTheAtomsTheyList) {
  const double C = ChemAtWeight(6), H = ChemAtWeight(1), N = ChemAtWeight(7), O = ChemAtWeight(8);
  struct TCase {
    const char* What;
    std::string Text;
    std::vector<int> Charges, Masses;  // of every atom
    const char* Formula;
    double Weight;
    int Nominal;
  };
  const auto acetate = [](int code, const std::string& props) {
    return MolText("Acetate", {{"C", 0, 0}, {"C", 0, 0}, {"O", 0, 0}, {"O", 0, code}}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}},
                   props);
  };
  // Ethanol with a carbon-13 and a deuterated methyl group, its deuterium atoms in the table.
  const auto labelled = [](int diff13, int diffD, const std::string& props) {
    return MolText("Ethanol-d3", {{"C", 0, 0}, {"C", diff13, 0}, {"O", 0, 0}, {"H", diffD, 0}, {"H", diffD, 0}, {"H", diffD, 0}},
                   {{1, 2, 1}, {2, 3, 1}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1}}, props);
  };
  const std::vector<int> acetateMasses = {12, 12, 16, 16}, ethanolMasses = {12, 13, 16, 2, 2, 2};
  const double acetateWeight = 2 * C + 3 * H + 2 * O, ethanolWeight = 2 * C + 6 * H + O;
  const TCase cases[] = {
      {"acetate, charge line", acetate(0, "M  CHG  1   4  -1\n"), {0, 0, 0, -1}, acetateMasses, "C2H3O2", acetateWeight, 59},
      {"acetate, atom block", acetate(5, ""), {0, 0, 0, -1}, acetateMasses, "C2H3O2", acetateWeight, 59},
      {"acetate, alias and value lines first", acetate(0, "A    1\nMe\nV    1 methyl\nM  CHG  1   4  -1\n"),
       {0, 0, 0, -1}, acetateMasses, "C2H3O2", acetateWeight, 59},
      {"ammonium, charge line", MolText("Ammonium", {{"N", 0, 0}}, {}, "M  CHG  1   1   1\n"), {1}, {14}, "H4N1",
       N + 4 * H, 18},
      {"ammonium, atom block", MolText("Ammonium", {{"N", 0, 3}}, {}, ""), {1}, {14}, "H4N1", N + 4 * H, 18},
      // The lines take precedence where the atom block says otherwise; atoms they do not
      // list keep the atom block's values: glycine as a zwitterion.
      {"glycine, both", MolText("Glycine", {{"N", 0, 3}, {"C", 0, 0}, {"C", 0, 0}, {"O", 0, 0}, {"O", 0, 3}},
                                {{1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {3, 5, 1}}, "M  CHG  1   5  -1\n"),
       {1, 0, 0, 0, -1}, {14, 12, 12, 16, 16}, "C2H5N1O2", 2 * C + 5 * H + N + 2 * O, 75},
      {"labelled, isotope lines", labelled(0, 0, "M  ISO  4   2  13   4   2   5   2   6   2\n"), {0, 0, 0, 0, 0, 0},
       ethanolMasses, "C1[13C]1H3[2H]3O1", ethanolWeight, 50},
      {"labelled, atom block", labelled(1, 1, ""), {0, 0, 0, 0, 0, 0}, ethanolMasses, "C1[13C]1H3[2H]3O1",
       ethanolWeight, 50},
      {"labelled, isotope line over the atom block", labelled(2, 1, "M  ISO  1   2  13\n"), {0, 0, 0, 0, 0, 0},
       ethanolMasses, "C1[13C]1H3[2H]3O1", ethanolWeight, 50},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    for (bool sd : {false, true}) {
      TTextFile f;
      OpenText(f, "props.mol", c.Text + (sd ? "> <MELTP>\n12\n\n$$$$\n" : ""));
      TCTab t(nullptr);
      TProps props;
      ASSERT_TRUE(sd ? t.ReadFromMDLSDFile(f, props) : t.ReadFromMDLMolFile(f)) << sd;
      if (sd) {
        EXPECT_EQ(props[1].ID, "MELTP");
      }
      ASSERT_EQ(t.NAtoms(), static_cast<int>(c.Charges.size()));
      for (int i = 1; i <= t.NAtoms(); ++i) {
        EXPECT_EQ(t.GetCharge(i), c.Charges[static_cast<std::size_t>(i - 1)]) << "atom " << i;
        EXPECT_EQ(t.GetAtWeight(i), c.Masses[static_cast<std::size_t>(i - 1)]) << "atom " << i;
      }
      TFormulaRec form;
      ASSERT_TRUE(t.CalcMolecularFormula(form));
      EXPECT_EQ(FormulaText(form), c.Formula);
      EXPECT_EQ(NominalWeight(form), c.Nominal);
      EXPECT_NEAR(t.CalcChemMolWeight(), c.Weight, 1e-9);
    }
  }
}

// The nitrogen of an isocyanide R-N#C gives back the hydrogen that the rule gives its
// terminal carbon; nitriles, HCN and cyanide, where nothing is given, keep every
// hydrogen, and no atom but that nitrogen ever counts less than none.
TEST(MDLFiles, CyanidesAndIsocyanidesCountTheirHydrogens) {
  const double C = ChemAtWeight(6), H = ChemAtWeight(1), N = ChemAtWeight(7), K = ChemAtWeight(19),
               O = ChemAtWeight(8);
  struct TCase {
    const char* What;
    std::string Text;
    std::vector<int> Hydrogens;  // NrHAtoms of every atom
    const char* Formula;  // the charge is the atoms', not the formula's
    int Charge;
    double Weight;
  };
  const TCase cases[] = {
      {"methyl isocyanide", MolText("MeNC", {{"C", 0, 0}, {"N", 0, 0}, {"C", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {3, -1, 1}, "C2H3N1", 0, 2 * C + 3 * H + N},
      {"methyl isocyanide, charges in the atom block",
       MolText("MeNC", {{"C", 0, 5}, {"N", 0, 3}, {"C", 0, 0}}, {{1, 2, 3}, {2, 3, 1}}, ""), {0, 0, 3}, "C2H3N1", 0,
       2 * C + 3 * H + N},
      {"methyl isocyanide, charge line", MolText("MeNC", {{"C", 0, 0}, {"N", 0, 0}, {"C", 0, 0}}, {{1, 2, 3}, {2, 3, 1}},
                                                 "M  CHG  2   1  -1   2   1\n"),
       {0, 0, 3}, "C2H3N1", 0, 2 * C + 3 * H + N},
      {"acetonitrile", MolText("MeCN", {{"C", 0, 0}, {"C", 0, 0}, {"N", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {3, 0, 0}, "C2H3N1", 0, 2 * C + 3 * H + N},
      {"HCN, hydrogen left out", MolText("HCN", {{"C", 0, 0}, {"N", 0, 0}}, {{1, 2, 3}}, ""), {1, 0}, "C1H1N1", 0,
       C + H + N},
      {"HCN, hydrogen as an atom", MolText("HCN", {{"H", 0, 0}, {"C", 0, 0}, {"N", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {0, 1, 0}, "C1H1N1", 0, C + H + N},
      // The nitrogen's own hydrogen atom stays counted while it balances the carbon.
      {"HNC, hydrogen as an atom", MolText("HNC", {{"H", 0, 0}, {"N", 0, 0}, {"C", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {0, 0, 1}, "C1H1N1", 0, C + H + N},
      {"cyanide", MolText("Cyanide", {{"C", 0, 5}, {"N", 0, 0}}, {{1, 2, 3}}, ""), {0, 0}, "C1N1", -1, C + N},
      {"potassium cyanide, ions", MolText("KCN", {{"K", 0, 3}, {"C", 0, 5}, {"N", 0, 0}}, {{2, 3, 3}}, ""), {0, 0, 0},
       "C1N1K1", 0, C + N + K},
      {"potassium cyanide, bonded", MolText("KCN", {{"K", 0, 0}, {"C", 0, 0}, {"N", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {0, 0, 0}, "C1N1K1", 0, C + N + K},
      // More negative charge than valences left: none, not fewer than none.
      {"oxygen 3-", MolText("O3-", {{"O", 0, 7}}, {}, ""), {0}, "O1", -3, O},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTextFile f;
    OpenText(f, "cyanides.mol", c.Text);
    TCTab t(nullptr);
    ASSERT_TRUE(t.ReadFromMDLMolFile(f));
    ASSERT_EQ(t.NAtoms(), static_cast<int>(c.Hydrogens.size()));
    int total = 0, charge = 0;
    for (int i = 1; i <= t.NAtoms(); ++i) {
      EXPECT_EQ(t.NrHAtoms(i), c.Hydrogens[static_cast<std::size_t>(i - 1)]) << "atom " << i;
      total += c.Hydrogens[static_cast<std::size_t>(i - 1)];
      charge += t.GetCharge(i);
    }
    EXPECT_EQ(t.CalcMissingH(), total);
    EXPECT_EQ(charge, c.Charge);
    TFormulaRec form;
    ASSERT_TRUE(t.CalcMolecularFormula(form));
    EXPECT_EQ(FormulaText(form), c.Formula);
    EXPECT_NEAR(t.CalcChemMolWeight(), c.Weight, 1e-9);
  }
}

namespace {

// A structure read from a molfile with the hydrogen counts each atom must have, the counts
// its MOLCONN file must list, its formula and weight.
struct THydrogenCase {
  const char* What;
  std::string Text;
  std::vector<int> Hydrogens;  // NrHAtoms of every atom
  std::vector<int> Written;    // the MOLCONN count of every non-hydrogen atom
  const char* Formula;
  double Weight;
};

// The lines of a MOLCONN file written of t under the identifier Id.
std::vector<std::string> MolConnLines(const TCTab& t, int32_t Id = 1) {
  const std::string out = TempFile("hcount.mcx");
  TTextFile w(out);
  w.Rewrite();
  t.WriteToMolConnXFile(Id, w);
  w.CloseFile();
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The counts, the formula, the weight and the MOLCONN file tell one hydrogen count.
void CheckHydrogens(const THydrogenCase& c) {
  SCOPED_TRACE(c.What);
  TTextFile f;
  OpenText(f, "hcount.mol", c.Text);
  TCTab t(nullptr);
  ASSERT_TRUE(t.ReadFromMDLMolFile(f));
  ASSERT_EQ(t.NAtoms(), static_cast<int>(c.Hydrogens.size()));
  int total = 0;
  for (int i = 1; i <= t.NAtoms(); ++i) {
    EXPECT_EQ(t.NrHAtoms(i), c.Hydrogens[static_cast<std::size_t>(i - 1)]) << "atom " << i;
    total += c.Hydrogens[static_cast<std::size_t>(i - 1)];
  }
  EXPECT_EQ(t.CalcMissingH(), total);
  TFormulaRec form;
  ASSERT_TRUE(t.CalcMolecularFormula(form));
  EXPECT_EQ(FormulaText(form), c.Formula);
  int formulaH = 0;
  for (int i = 1; i <= form.FLeng; ++i)
    if (form.AtNum[i] == 1) formulaH += form.AtCnt[i];
  EXPECT_EQ(formulaH, total);
  EXPECT_NEAR(t.CalcChemMolWeight(), c.Weight, 1e-9);
  const std::vector<std::string> lines = MolConnLines(t);
  ASSERT_EQ(lines.size(), c.Written.size() + 2);
  int written = 0;
  for (std::size_t k = 0; k < c.Written.size(); ++k) {
    const int n = std::stoi(lines[k + 2].substr(8, 3));
    EXPECT_EQ(n, c.Written[k]) << lines[k + 2];
    written += n;
  }
  EXPECT_EQ(written, formulaH);
}

}  // namespace

// The MOLCONN file holds no negative count: the hydrogen that the rule gives the terminal
// carbon of an isocyanide and its nitrogen takes back is written on neither, and a
// hydrogen atom of the nitrogen stays on it.
TEST(Writers, MolConnCountsOfIsocyanidesAddUpToTheFormula) {
  const double C = ChemAtWeight(6), H = ChemAtWeight(1), N = ChemAtWeight(7);
  const THydrogenCase cases[] = {
      {"methyl isocyanide", MolText("MeNC", {{"C", 0, 0}, {"N", 0, 0}, {"C", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {3, -1, 1}, {3, 0, 0}, "C2H3N1", 2 * C + 3 * H + N},
      {"methyl isocyanide, methyl hydrogens as atoms",
       MolText("MeNC", {{"C", 0, 0}, {"N", 0, 0}, {"C", 0, 0}, {"H", 0, 0}, {"H", 0, 0}, {"H", 0, 0}},
               {{1, 2, 1}, {2, 3, 3}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1}}, ""),
       {3, -1, 1, 0, 0, 0}, {3, 0, 0}, "C2H3N1", 2 * C + 3 * H + N},
      {"methyl isocyanide, charges in the atom block",
       MolText("MeNC", {{"C", 0, 5}, {"N", 0, 3}, {"C", 0, 0}}, {{1, 2, 3}, {2, 3, 1}}, ""), {0, 0, 3}, {0, 0, 3},
       "C2H3N1", 2 * C + 3 * H + N},
      {"HNC, hydrogen as an atom", MolText("HNC", {{"H", 0, 0}, {"N", 0, 0}, {"C", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {0, 0, 1}, {1, 0}, "C1H1N1", C + H + N},
      {"DNC, deuterium as an atom", MolText("DNC", {{"H", 1, 0}, {"N", 0, 0}, {"C", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {0, 0, 1}, {1, 0}, "C1[2H]1N1", C + H + N},
      {"1,2-diisocyanoethane",
       MolText("CNCCNC", {{"C", 0, 0}, {"N", 0, 0}, {"C", 0, 0}, {"C", 0, 0}, {"N", 0, 0}, {"C", 0, 0}},
               {{1, 2, 3}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 3}}, ""),
       {1, -1, 2, 2, -1, 1}, {0, 0, 2, 2, 0, 0}, "C4H4N2", 4 * C + 4 * H + 2 * N},
      {"phenyl isocyanide",
       MolText("PhNC", {{"C", 0, 0}, {"C", 0, 0}, {"C", 0, 0}, {"C", 0, 0}, {"C", 0, 0}, {"C", 0, 0}, {"N", 0, 0}, {"C", 0, 0}},
               {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {1, 7, 1}, {7, 8, 3}}, ""),
       {0, 1, 1, 1, 1, 1, -1, 1}, {0, 1, 1, 1, 1, 1, 0, 0}, "C7H5N1", 7 * C + 5 * H + N},
      {"acetonitrile", MolText("MeCN", {{"C", 0, 0}, {"C", 0, 0}, {"N", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""),
       {3, 0, 0}, {3, 0, 0}, "C2H3N1", 2 * C + 3 * H + N},
  };
  for (const THydrogenCase& c : cases) CheckHydrogens(c);
}

// Only an uncharged nitrogen takes back the hydrogen of a terminal carbon: a charged one
// triple-bonded to a CH is counted as it stands.
TEST(MDLFiles, ChargedNitrogenKeepsTheTerminalCarbonsHydrogen) {
  const double C = ChemAtWeight(6), H = ChemAtWeight(1), N = ChemAtWeight(7), O = ChemAtWeight(8);
  const auto oxide = [](int codeN, int codeO, const std::string& props) {
    return MolText("HCNO", {{"C", 0, 0}, {"N", 0, codeN}, {"O", 0, codeO}}, {{1, 2, 3}, {2, 3, 1}}, props);
  };
  const THydrogenCase cases[] = {
      {"formonitrile oxide, charge line", oxide(0, 0, "M  CHG  2   2   1   3  -1\n"), {1, 0, 0}, {1, 0, 0},
       "C1H1N1O1", C + H + N + O},
      {"formonitrile oxide, atom block", oxide(3, 5, ""), {1, 0, 0}, {1, 0, 0}, "C1H1N1O1", C + H + N + O},
      {"fulminic acid, hydrogen as an atom",
       MolText("HCNO", {{"H", 0, 0}, {"C", 0, 0}, {"N", 0, 3}, {"O", 0, 5}}, {{1, 2, 1}, {2, 3, 3}, {3, 4, 1}}, ""),
       {0, 1, 0, 0}, {1, 0, 0}, "C1H1N1O1", C + H + N + O},
      {"protonated methyl isocyanide, charge line",
       MolText("MeNCH+", {{"C", 0, 0}, {"N", 0, 0}, {"C", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, "M  CHG  1   2   1\n"),
       {3, 0, 1}, {3, 0, 1}, "C2H4N1", 2 * C + 4 * H + N},
      {"protonated methyl isocyanide, atom block",
       MolText("MeNCH+", {{"C", 0, 0}, {"N", 0, 3}, {"C", 0, 0}}, {{1, 2, 1}, {2, 3, 3}}, ""), {3, 0, 1}, {3, 0, 1},
       "C2H4N1", 2 * C + 4 * H + N},
  };
  for (const THydrogenCase& c : cases) CheckHydrogens(c);
}

// A negative charge beyond the valences left takes the count down to the hydrogen atoms
// bonded to the atom, never below them.
TEST(MDLFiles, LargeNegativeChargeKeepsTheHydrogenAtoms) {
  const double C = ChemAtWeight(6), H = ChemAtWeight(1), N = ChemAtWeight(7), O = ChemAtWeight(8);
  const THydrogenCase cases[] = {
      {"N3- with a deuterium atom, charge line",
       MolText("ND", {{"N", 0, 0}, {"H", 1, 0}}, {{1, 2, 1}}, "M  CHG  1   1  -3\n"), {1, 0}, {1}, "[2H]1N1", N + H},
      {"N3- with a deuterium atom, atom block", MolText("ND", {{"N", 0, 7}, {"H", 1, 0}}, {{1, 2, 1}}, ""), {1, 0},
       {1}, "[2H]1N1", N + H},
      {"N3- with a hydrogen and a deuterium atom",
       MolText("NHD", {{"N", 0, 7}, {"H", 0, 0}, {"H", 1, 0}}, {{1, 2, 1}, {1, 3, 1}}, ""), {2, 0, 0}, {2},
       "H1[2H]1N1", N + 2 * H},
      {"O3- with a hydrogen atom", MolText("OH", {{"O", 0, 7}, {"H", 0, 0}}, {{1, 2, 1}}, ""), {1, 0}, {1}, "H1O1",
       O + H},
      {"C5- with a methyl and two hydrogen atoms",
       MolText("C2H5", {{"C", 0, 0}, {"C", 0, 0}, {"H", 0, 0}, {"H", 0, 0}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}},
               "M  CHG  1   1  -5\n"),
       {2, 3, 0, 0}, {2, 3}, "C2H5", 2 * C + 5 * H},
      // Without hydrogen atoms there is nothing to keep.
      {"N3- alone", MolText("N", {{"N", 0, 7}}, {}, ""), {0}, {0}, "N1", N},
  };
  for (const THydrogenCase& c : cases) CheckHydrogens(c);
}

namespace {

// Charges and mass numbers as a program reads them that takes them from the charge and
// isotope lines alone when the file has any (all other atoms then have none), and from
// the atom block otherwise.
struct TLinesOnlyAtom {
  int Charge = 0, Mass = 0;
};
std::vector<TLinesOnlyAtom> ReadAsLinesOnly(const std::string& ctab) {
  std::istringstream in(ctab);
  std::string line;
  std::getline(in, line);
  const int n = std::stoi(line.substr(0, 3)), bonds = std::stoi(line.substr(3, 3));
  std::vector<TLinesOnlyAtom> atoms(static_cast<std::size_t>(n));
  std::vector<int> z(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::getline(in, line);
    const std::size_t k = static_cast<std::size_t>(i);
    std::string sym = line.substr(31, 3);
    sym.erase(sym.find_last_not_of(' ') + 1);
    z[k] = AtomicNumber(sym);
    const int code = std::stoi(line.substr(36, 3));
    atoms[k].Charge = code >= 1 && code <= 7 ? 4 - code : 0;
    atoms[k].Mass = IntAtWeight(z[k]) + std::stoi(line.substr(34, 2));
  }
  for (int i = 0; i < bonds; ++i) std::getline(in, line);
  bool chg = false, iso = false;
  while (std::getline(in, line) && line.rfind("M  END", 0) != 0) {
    const bool c = line.rfind("M  CHG", 0) == 0, s = line.rfind("M  ISO", 0) == 0;
    if (!c && !s) continue;
    if (c && !chg)
      for (auto& a : atoms) a.Charge = 0;
    if (s && !iso)
      for (int i = 0; i < n; ++i) atoms[static_cast<std::size_t>(i)].Mass = IntAtWeight(z[static_cast<std::size_t>(i)]);
    chg |= c;
    iso |= s;
    std::istringstream fields(line.substr(6));
    int count = 0;
    fields >> count;
    for (int k = 0; k < count; ++k) {
      int a = 0, v = 0;
      fields >> a >> v;
      (c ? atoms[static_cast<std::size_t>(a - 1)].Charge : atoms[static_cast<std::size_t>(a - 1)].Mass) = v;
    }
  }
  return atoms;
}

}  // namespace

// What the writer writes reads back the same through the library's readers and through a
// program that takes charges and isotopes from the charge and isotope lines alone whenever
// a file has them.
TEST(Writers, ChargeAndIsotopeLinesListEveryAtomWhenWritten) {
  struct TCase {
    const char* What;
    std::vector<int> Charges, Masses;  // 0: the element's own mass number
    bool ChargeLines, IsotopeLines;
  } cases[] = {
      {"codes only", {1, -1, 0, 3, 0, 0}, {13, 0, 0, 0, 18, 0}, false, false},
      {"one charge beyond the codes", {1, -1, 0, 4, 0, 0}, {13, 0, 0, 0, 0, 0}, true, false},
      {"one mass beyond the codes", {0, -2, 0, 0, 0, 0}, {13, 0, 0, 0, 0, 300}, false, true},
      {"both beyond", {-5, -1, 2, 0, 0, 0}, {20, 2, 0, 0, 18, 250}, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TCTab a(nullptr);
    Build(a, {"C", "H", "N", "O", "O", "Fm"}, {{1, 2, 1}, {1, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}});
    a.SetStrucName("Labelled");
    for (int i = 1; i <= 6; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      a.SetCharge(i, c.Charges[k]);
      if (c.Masses[k] != 0) a.SetAtWeight(i, c.Masses[k]);
      a.SetCoords(i, 1, static_cast<float>(i % 3) * 400.0f);
      a.SetCoords(i, 2, static_cast<float>(i / 3) * 300.0f);
    }
    TMemoryStream ms;
    a.WriteToMDLCTabStream(&ms);
    const std::string text(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
    EXPECT_EQ(text.find("M  CHG") != std::string::npos, c.ChargeLines) << text;
    EXPECT_EQ(text.find("M  ISO") != std::string::npos, c.IsotopeLines) << text;
    ms.SetPosition(0);
    TCTab b(nullptr);
    ASSERT_TRUE(b.ReadFromMDLCTabStream(&ms));
    b.SetStrucName(a.StrucName());
    EXPECT_EQ(a.CompareWith(&b), 0);
    const std::vector<TLinesOnlyAtom> other = ReadAsLinesOnly(text);
    ASSERT_EQ(other.size(), 6u);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_EQ(other[static_cast<std::size_t>(i - 1)].Charge, a.GetCharge(i)) << "atom " << i;
      EXPECT_EQ(other[static_cast<std::size_t>(i - 1)].Mass, a.GetAtWeight(i)) << "atom " << i;
    }
  }
}

TEST(SDFiles, RecordsItemsAndCASNumbers) {
  const std::string sd = Molfile("First") + "> <MELTP>\n123.5\n\n> <CAS_RN>\n64-17-5\n\n> <MELTP> (7)\n99\n\n" +
                         "> <boilp>\n99\n\n> <BOILP>\n78.3 C\n\n$$$$\n" + Molfile("Second") +
                         "> <CASREGNR>\n64-17-6\n\n$$$$\n" + "Third\n\n\n" + Counts(64, 0) + "\n> <DIPOL>\n1.5\n$$$$\n";
  TTextFile f;
  OpenText(f, "two.sdf", sd);
  TCTab t(nullptr);
  TProps props;
  props[5].ID = "OLD";
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "First");
  EXPECT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.BinCASNr(), 64175);
  EXPECT_EQ(props[1].ID, "MELTP");
  EXPECT_DOUBLE_EQ(props[1].Par, 123.5);
  EXPECT_EQ(props[2].ID, "BOILP");
  EXPECT_DOUBLE_EQ(props[2].Par, 78.3);
  EXPECT_EQ(props[3].ID, "");  // headers with more text or other case are not items
  EXPECT_EQ(props[5].ID, "");
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "Second");
  EXPECT_EQ(t.BinCASNr(), 0);  // a wrong check digit sets no number
  EXPECT_EQ(props[1].ID, "");
  TCTab before(nullptr);
  before.CopyFrom(&t);
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));  // 64 atoms: the record is still consumed
  EXPECT_EQ(t.CompareWith(&before), 0);
  EXPECT_EQ(props[1].ID, "DIPOL");
  EXPECT_TRUE(f.Eof());
}

TEST(SDFiles, ARecordEndingEarlyLeavesTheNextOneWhole) {
  const std::string sd = "Short\n\n\n" + Counts(3, 2) + "\n" + AtomLine(0, 0, 0, "C") + "\n$$$$\n" + Molfile("Next") +
                         "$$$$\n";
  TTextFile f;
  OpenText(f, "short.sdf", sd);
  TCTab t(nullptr);
  TProps props;
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "Short");
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "Next");
  EXPECT_EQ(t.NAtoms(), 3);
}

TEST(SDFiles, TextWhereANumberBelongsRaisesAndKeepsTheTable) {
  const std::string sd = "Bad\n\n\n" + Counts(1, 0) + "\n    x.0000    0.0000    0.0000 C   0  0\n$$$$\n" +
                         Molfile("Good") + "$$$$\n" + Molfile("BadItem") + "> <MELTP>\nhigh\n\n$$$$\n";
  TTextFile f;
  OpenText(f, "bad.sdf", sd);
  TCTab t(nullptr);
  Build(t, {"N"}, {});
  TCTab before(nullptr);
  before.CopyFrom(&t);
  TProps props;
  EXPECT_THROW(t.ReadFromMDLSDFile(f, props), EInOutError);
  EXPECT_EQ(t.CompareWith(&before), 0);
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "Good");
  before.CopyFrom(&t);
  EXPECT_THROW(t.ReadFromMDLSDFile(f, props), EInOutError);
  EXPECT_EQ(t.CompareWith(&before), 0);
  EXPECT_TRUE(f.Eof());
}

// A text where a number belongs names itself, the record and the line of the file (both
// counted from 1) and the line's content, with every kind of line end and beyond the
// first 64 KiB of the file; the next call reads the next record.
TEST(SDFiles, ANumberMissedIsToldWithItsRecordAndLine) {
  struct TBad {
    std::string Token, Content;
    std::size_t Offset;  // of the line in the text
    int Record;
  };
  constexpr int Lead = 250;  // records of about 340 bytes in front
  std::string sd;
  for (int i = 0; i < Lead; ++i) sd += Molfile("Lead " + std::to_string(i)) + "$$$$\n";
  std::vector<TBad> bad;
  const auto add = [&](const std::string& before, const std::string& token, const std::string& content,
                       const std::string& after) {
    sd += before;
    bad.push_back({token, content, sd.size(), 0});
    sd += content + "\n" + after + "$$$$\n";
  };
  sd += Molfile("Good") + "> <MELTP>\n1.5\n\n$$$$\n";
  add("Atom\n\n\n" + Counts(2, 1) + "\n" + AtomLine(0, 0, 0, "C") + "\n", "x.0000",
      "    x.0000    0.0000    0.0000 C   0  0", BondLine(1, 2, 1) + "\nM  END\n");
  sd += Molfile("Good again") + "$$$$\n";
  add("Bond\n\n\n" + Counts(2, 1) + "\n" + AtomLine(0, 0, 0, "C") + "\n" + AtomLine(1, 0, 0, "O") + "\n", "x",
      "  1  x  1", "M  END\n");
  add(Molfile("Item") + "> <BOILP>\n78.5\n\n> <MELTP>\n", "high", "high", "\n");
  ASSERT_GT(bad[0].Offset, 65536u);
  bad[0].Record = Lead + 2;
  bad[1].Record = Lead + 4;
  bad[2].Record = Lead + 5;
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(eol[1] ? "CR LF" : eol[0] == '\r' ? "CR" : "LF");
    std::string text;
    for (char ch : sd) text += ch == '\n' ? std::string(eol) : std::string(1, ch);
    TTextFile f;
    OpenText(f, "where.sdf", text);
    TCTab t(nullptr);
    TProps props;
    for (int i = 0; i <= Lead; ++i) ASSERT_TRUE(t.ReadFromMDLSDFile(f, props)) << i;
    for (std::size_t k = 0; k < bad.size(); ++k) {
      const TBad& b = bad[k];
      const int line = 1 + static_cast<int>(std::count(sd.begin(), sd.begin() + static_cast<std::ptrdiff_t>(b.Offset), '\n'));
      try {
        t.ReadFromMDLSDFile(f, props);
        ADD_FAILURE() << "no error for record " << b.Record;
      } catch (const EInOutError& e) {
        const std::string& m = e.Message();
        EXPECT_NE(m.find("\"" + b.Token + "\""), std::string::npos) << m;
        EXPECT_NE(m.find("in record " + std::to_string(b.Record) + ", line " + std::to_string(line) + " of file \"" +
                         TempFile("where.sdf") + "\""),
                  std::string::npos)
            << m;
        EXPECT_NE(m.find(": \"" + b.Content + "\""), std::string::npos) << m;
      }
      if (k == 0) {
        ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
        EXPECT_EQ(t.StrucName(), "Good again");
      }
    }
    EXPECT_TRUE(f.Eof());
  }
}

// A record whose table is not read still hands over its CAS number; a data header on the
// file's last line is an item the file cuts off: the record is damaged (False), its
// structure read, the item not stored.
TEST(SDFiles, CASNumberOfAnUnreadTableAndAHeaderAtTheEnd) {
  TTextFile f;
  OpenText(f, "cas.sdf",
           Molfile("First") + "> <CAS_RN>\n64-17-5\n\n$$$$\n" + "Big\n\n\n" + Counts(64, 0) +
               "\n> <CAS_RN>\n50-00-0\n\n$$$$\n" + "None\n\n\n" + Counts(0, 0) + "\n$$$$\n");
  TCTab t(nullptr);
  TProps props;
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.BinCASNr(), 64175);
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "First");
  EXPECT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.BinCASNr(), 50000);
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));  // no CAS item: the number stays
  EXPECT_EQ(t.BinCASNr(), 50000);

  for (const char* end : {"> <MELTP>", "> <MELTP>\n", "> <CAS_RN>"}) {
    TTextFile g;
    OpenText(g, "last.sdf", Molfile("Last") + end);
    TCTab u(nullptr);
    TProps p;
    p[1].ID = "OLD";
    bool r = false;
    EXPECT_NO_THROW(r = u.ReadFromMDLSDFile(g, p)) << end;
    EXPECT_FALSE(r) << end;
    EXPECT_EQ(u.StrucName(), "Last") << end;
    EXPECT_EQ(u.NAtoms(), 3) << end;
    EXPECT_EQ(p[1].ID, "") << end;
    EXPECT_TRUE(g.Eof()) << end;
  }
}

// An SD record as the molfile writer and a caller's data items give it, cut and changed:
// the file ending inside a data item makes the record damaged (False, as a record cut in
// its table is), and only the items that ended are stored.  Every case reads into a table
// and properties that hold other content.
TEST(SDFiles, ARecordCutInsideItsDataItemsIsDamaged) {
  TCTab source(nullptr);
  Build(source, {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}});
  source.SetStrucName("Ethanol");
  TMemoryStream ms;
  std::string user = "QY";
  source.WriteToMDLMolStream(&ms, user, "test", 0, "");
  const std::string mol(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
  const std::string items = "> <MELTP>\r\n-114.1\r\n\r\n> <CAS_RN>\r\n64-17-5\r\n\r\n> <BOILP>\r\n78.3\r\n\r\n";
  const std::string whole = mol + items + "$$$$\r\n";
  // Offsets into the items: where a text first occurs, plus a few bytes.
  const auto at = [&](const char* text, std::size_t plus) { return mol.size() + items.find(text) + plus; };
  // The offset behind line k (0-based) of the molfile.
  const auto behindLine = [&](int k) {
    std::size_t o = 0;
    for (int i = 0; i <= k; ++i) o = mol.find("\r\n", o) + 2;
    return o;
  };
  enum TResult { rTrue, rFalse, rThrows };
  struct TCase {
    const char* What;
    std::string Text;
    TResult Result;
    std::vector<std::string> Items;  // the names stored, in order
    int64_t CAS;
    bool TableRead;  // else the table is as it was
  };
  const int64_t kept = 50000, ethanol = 64175;
  const std::string changed = whole.substr(0, at("78.3", 1)) + "x" + whole.substr(at("78.3", 2));
  const std::string unended = whole.substr(0, whole.size() - 4) + "x\r\n";  // "$$x"
  const TCase cases[] = {
      {"the whole record", whole, rTrue, {"MELTP", "BOILP"}, ethanol, true},
      {"the item end cut off", whole.substr(0, at("78.3", 6)), rFalse, {"MELTP"}, ethanol, true},
      {"a value cut", whole.substr(0, at("78.3", 2)), rFalse, {"MELTP"}, ethanol, true},
      {"cut behind a header", whole.substr(0, at("78.3", 0)), rFalse, {"MELTP"}, ethanol, true},
      {"a header cut", whole.substr(0, at("> <BOILP>", 5)), rFalse, {"MELTP"}, ethanol, true},
      {"a CAS number cut", whole.substr(0, at("64-17-5", 4)), rFalse, {"MELTP"}, 0, true},
      {"the first value cut", whole.substr(0, at("-114.1", 3)), rFalse, {}, 0, true},
      // Between two items the file may as well end there: the items before it read.
      {"cut behind an item", whole.substr(0, at("> <CAS_RN>", 0)), rTrue, {"MELTP"}, 0, true},
      {"cut behind the table", mol, rTrue, {}, 0, true},
      {"cut inside the atom block", mol.substr(0, behindLine(5)), rFalse, {}, 0, true},
      {"a value changed", changed, rThrows, {"OLD"}, kept, false},
      {"the end of the record changed", unended, rTrue, {"MELTP", "BOILP"}, ethanol, true},
      {"an empty file", "", rFalse, {}, kept, false},
      {"the head alone", mol.substr(0, behindLine(3)), rFalse, {}, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTextFile f;
    OpenText(f, "cut.sdf", c.Text);
    TCTab t(nullptr);
    Build(t, {"N", "O"}, {{1, 2, 2}});
    t.SetStrucName("kept");
    t.SetBinCASNr(kept);
    TCTab before(nullptr);
    before.CopyFrom(&t);
    TProps props;
    props[1].ID = "OLD";
    props[1].Par = 1;
    bool r = false;
    if (c.Result == rThrows) {
      EXPECT_THROW(t.ReadFromMDLSDFile(f, props), EInOutError);
    } else {
      ASSERT_NO_THROW(r = t.ReadFromMDLSDFile(f, props));
      EXPECT_EQ(r, c.Result == rTrue);
    }
    if (c.TableRead) {
      EXPECT_EQ(t.StrucName(), "Ethanol");
      EXPECT_EQ(t.NAtoms(), 3);
    } else {
      EXPECT_EQ(t.CompareWith(&before), 0);
      EXPECT_EQ(t.StrucName(), "kept");
    }
    EXPECT_EQ(t.BinCASNr(), c.CAS);
    for (int i = 1; i <= MaxProps; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      EXPECT_EQ(props[i].ID, k < c.Items.size() ? c.Items[k] : "") << i;
    }
    if (!c.Items.empty()) {
      EXPECT_DOUBLE_EQ(props[1].Par, c.Result == rThrows ? 1 : -114.1);
    }
  }
}

TEST(ClearText, ContabBlocks) {
  // LineCount 5 with 2 atoms: one name line.
  const std::string text =
      "some text / other words\n/CONTAB 5 2\n Water-\n1 8 16 0 0 0.5 1.5 2.5 2 2 2 1 1\n"
      "2 1 1 0 0 1.5 1.5 2.5 1 1 1\n";
  TTextFile f;
  OpenText(f, "a.txt", text);
  TCTab t(nullptr);
  ASSERT_TRUE(t.ReadFromClearTextFile(f));
  EXPECT_EQ(t.StrucName(), "Water-");
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetAtNum(1), 8);
  EXPECT_EQ(t.GetCoords(1, 3), 2.5f);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.GetNBonds(1), 1);  // the second slot named atom 2 again

  struct Case {
    const char* what;
    std::string text;
    bool result;
    int atoms;
  } cases[] = {
      {"no keyword", "CONTAB 3 1\n", false, 0},
      {"line count 0", "/CONTAB 0 1\n1 6 12 0 0 0 0 0 0\n", false, 0},
      {"connection beyond the atoms", "/CONTAB 2 1\n1 6 12 0 0 0 0 0 1 2 1\n", false, 1},
      {"eleven connections", "/CONTAB 2 1\n1 6 12 0 0 0 0 0 11 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", false, 1},
      {"atomic number beyond a byte", "/CONTAB 2 1\n1 300 12 0 0 0 0 0 0\n", false, 1},
      {"ends early", "/CONTAB 4 2\n1 6 12 0 0 0 0 0 0\n", false, 1},
      {"64 atoms", "/CONTAB 128 64\n" + [] {
         std::string s;
         for (int i = 1; i <= 64; ++i) s += std::to_string(i) + " 6 12 0 0 0 0 0 0\n";
         return s;
       }(), false, 63},
  };
  for (const Case& c : cases) {
    TTextFile g;
    OpenText(g, "c.txt", c.text);
    TCTab u(nullptr);
    EXPECT_EQ(u.ReadFromClearTextFile(g), c.result) << c.what;
    EXPECT_EQ(u.NAtoms(), c.atoms) << c.what;
    for (int i = 1; i <= u.NAtoms(); ++i)
      for (int j = 1; j <= MaxConn; ++j) EXPECT_LE(u.GetConnTo(i, j), u.NAtoms()) << c.what;
  }
  TTextFile g;
  OpenText(g, "d.txt", "/CONTAB 2 1\n1 6 12 0 0 zero 0 0 0\n");
  TCTab u(nullptr);
  Build(u, {"S"}, {});
  EXPECT_THROW(u.ReadFromClearTextFile(g), EInOutError);
  EXPECT_EQ(u.GetAtNum(1), 16);
  // A coordinate beyond the single range is told as it reads, in every locale.
  TTextFile h;
  OpenText(h, "e.txt", "/CONTAB 2 1\n1 6 12 0 0 1e40 0 0 0\n");
  try {
    u.ReadFromClearTextFile(h);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find("\"1e+40\""), std::string::npos) << e.Message();
  }
  EXPECT_EQ(u.GetAtNum(1), 16);
}

TEST(ClearText, CtabgBlocks) {
  const std::string text = "/CTABG 3 2\n Methanol\n6 12 1 0 10 20 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n"
                           "8 16 1 -1 30 40 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n";
  TTextFile f;
  OpenText(f, "g.txt", text);
  TCTab t(nullptr);
  ASSERT_TRUE(t.ReadFromClearTextFileCTABG(f));
  EXPECT_EQ(t.StrucName(), "Methanol");
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetCharge(2), -1);
  EXPECT_EQ(t.GetAttrib(1), 1);
  EXPECT_EQ(t.GetCoords(2, 2), 40.0f);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(2, 1), 1);
}

TEST(Writers, MolfileRoundTrip) {
  TCTab a(nullptr);
  TTextFile f;
  OpenText(f, "rt.mol", Molfile("Round trip"));
  ASSERT_TRUE(a.ReadFromMDLMolFile(f));
  a.SetCharge(3, -1);
  a.SetAtWeight(1, 13);
  a.MakeConnection(1, 2, 2);
  const std::string out = TempFile("out.mol");
  TTextFile w(out);
  w.Rewrite();
  std::string user = "ABCD";
  a.WriteToMDLMolFile(w, user, "qyrchemistry", 42, "comment");
  w.CloseFile();
  EXPECT_EQ(user, "AB");
  TCTab b(nullptr);
  TTextFile r(out);
  r.Reset();
  ASSERT_TRUE(b.ReadFromMDLMolFile(r));
  EXPECT_EQ(a.CompareWith(&b), 0);
  // The header's second line: initials, program name cut to eight, 2-D, registry number.
  std::ifstream in(out);
  std::string l1, l2;
  std::getline(in, l1);
  std::getline(in, l2);
  if (!l2.empty() && l2.back() == '\r') l2.pop_back();
  EXPECT_EQ(l2.substr(0, 10), "ABqyrchemi");
  EXPECT_EQ(l2.substr(20, 2), "2D");
  EXPECT_EQ(l2.substr(l2.size() - 6), "    42");

  // Stream writer and reader.
  TMemoryStream ms;
  a.WriteToMDLMolStream(&ms, user, "p", 0, "");
  ms.SetPosition(0);
  TCTab c(nullptr);
  ASSERT_TRUE(c.ReadFromMDLMolStream(&ms));
  EXPECT_EQ(a.CompareWith(&c), 0);
  TMemoryStream cs;
  a.WriteToMDLCTabStream(&cs);
  cs.SetPosition(0);
  ASSERT_TRUE(c.ReadFromMDLCTabStream(&cs));
  c.SetStrucName(a.StrucName());
  EXPECT_EQ(a.CompareWith(&c), 0);
}

TEST(Writers, MolfileCarriesWhatItsBlocksHold) {
  TCTab a(nullptr);
  Build(a, {"C", "N", "O", "Fm"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 3}});
  a.SetCharge(2, 4);     // beyond the atom block: property line only
  a.SetAtWeight(4, 300); // beyond the two columns: property line only
  for (int i = 1; i <= 4; ++i) a.SetCoords(i, 1, static_cast<float>(i) * 100.0f);
  TMemoryStream ms;
  a.WriteToMDLCTabStream(&ms);
  std::string text(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
  EXPECT_NE(text.find("M  CHG  1   2   4"), std::string::npos) << text;
  EXPECT_NE(text.find("M  ISO  1   4 300"), std::string::npos) << text;
  EXPECT_NE(text.find("M  END"), std::string::npos);
  ms.SetPosition(0);
  TCTab b(nullptr);
  ASSERT_TRUE(b.ReadFromMDLCTabStream(&ms));
  EXPECT_EQ(b.GetCharge(2), 4);  // the reader takes what the atom block cannot hold
  EXPECT_EQ(b.GetAtWeight(4), 300);
  EXPECT_EQ(b.CheckConnect(3, 4), 3);
  // A coordinate beyond the field raises before anything is written.
  a.SetCoords(1, 1, 1e7f);
  TMemoryStream bad;
  EXPECT_THROW(a.WriteToMDLCTabStream(&bad), EQYRCStructError);
  EXPECT_EQ(bad.Size(), 0);
}

// Charges and mass numbers beyond the atom block's codes come back through every MDL
// reader.
TEST(Writers, PropertyLinesReadBackThroughEveryReader) {
  TCTab a(nullptr);
  Build(a, {"C", "N", "O", "Cl", "Fm", "S", "C", "C", "C", "C"},
        {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 9, 1}, {9, 10, 1}});
  a.SetStrucName("Ions");
  const int charges[] = {8, -4, 4, 127, -128, 6, -5, 9, 5, -7};
  const int masses[] = {20, 9, 16, 30, 300, 36, 12, 100, 0, 0};
  for (int i = 1; i <= 10; ++i) {
    a.SetCharge(i, charges[i - 1]);
    if (masses[i - 1] != 0) a.SetAtWeight(i, masses[i - 1]);
    a.SetCoords(i, 1, static_cast<float>(i % 4) * 200.0f);
    a.SetCoords(i, 2, static_cast<float>(i / 4) * 200.0f);
  }
  // Ten charges beyond the codes: two charge lines.
  std::string user = "QY";
  auto text = [](TMemoryStream& m) {
    return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
  };
  TMemoryStream ms, cs;
  a.WriteToMDLMolStream(&ms, user, "test", 0, "");
  a.WriteToMDLCTabStream(&cs);
  const std::string mol = text(ms), ctab = text(cs);
  ASSERT_NE(ctab.find("M  CHG  8"), std::string::npos) << ctab;
  ASSERT_NE(ctab.find("M  CHG  2"), std::string::npos) << ctab;
  ASSERT_NE(ctab.find("M  ISO"), std::string::npos) << ctab;

  struct Reader {
    const char* Name;
    std::function<bool(TCTab&)> Read;
  } readers[] = {
      {"molfile", [&](TCTab& t) { TTextFile f; OpenText(f, "p.mol", mol); return t.ReadFromMDLMolFile(f); }},
      {"mol stream", [&](TCTab& t) { TStringStream s(mol); return t.ReadFromMDLMolStream(&s); }},
      {"ctab file", [&](TCTab& t) { TTextFile f; OpenText(f, "p.ctab", ctab); return t.ReadFromMDLCTabFile(f); }},
      {"ctab stream", [&](TCTab& t) { TStringStream s(ctab); return t.ReadFromMDLCTabStream(&s); }},
      {"sd file",
       [&](TCTab& t) {
         TTextFile f;
         OpenText(f, "p.sdf", mol + "> <MELTP>\n12.5\n\n$$$$\n");
         TProps props;
         const bool r = t.ReadFromMDLSDFile(f, props);
         EXPECT_EQ(props[1].ID, "MELTP");
         return r;
       }},
  };
  for (const Reader& r : readers) {
    TCTab b(nullptr);
    ASSERT_TRUE(r.Read(b)) << r.Name;
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(b.GetCharge(i), a.GetCharge(i)) << r.Name << " atom " << i;
      EXPECT_EQ(b.GetAtWeight(i), a.GetAtWeight(i)) << r.Name << " atom " << i;
    }
  }

  // The property lines give the atoms they list their values, also values the atom block
  // could hold and over the atom block's own; atoms they do not list keep the atom
  // block's values; atom numbers outside the table and fields that are no numbers are
  // passed over.
  const std::string other = Counts(3, 0) + "\n" + AtomLine(0, 0, 0, "C", 1, 3) + "\n" + AtomLine(1, 0, 0, "Cl") +
                            "\n" + AtomLine(2, 0, 0, "O") + "\nM  CHG  3   1   2   9   5   2  -6\n" +
                            "M  ISO  2   2  40   3  xx\nM  END\n";
  TStringStream s(other);
  TCTab c(nullptr);
  ASSERT_TRUE(c.ReadFromMDLCTabStream(&s));
  EXPECT_EQ(c.GetCharge(1), 2);
  EXPECT_EQ(c.GetAtWeight(1), 13);
  EXPECT_EQ(c.GetCharge(3), 0);
  EXPECT_EQ(c.GetCharge(2), -6);
  EXPECT_EQ(c.GetAtWeight(2), 40);
  EXPECT_EQ(c.GetAtWeight(3), 16);

  // Reading stops at the first line that is no property line: two tables in one file,
  // the first without its end line, read one after the other.
  TTextFile f;
  OpenText(f, "two.ctab", Counts(1, 0) + "\n" + AtomLine(0, 0, 0, "S") + "\nM  CHG  1   1   5\n" + Counts(1, 0) +
                              "\n" + AtomLine(0, 0, 0, "P") + "\nM  END\n");
  TCTab d(nullptr);
  ASSERT_TRUE(d.ReadFromMDLCTabFile(f));
  EXPECT_EQ(d.GetAtNum(1), 16);
  EXPECT_EQ(d.GetCharge(1), 5);
  ASSERT_TRUE(d.ReadFromMDLCTabFile(f));
  EXPECT_EQ(d.GetAtNum(1), 15);
  EXPECT_EQ(d.GetCharge(1), 0);
}

TEST(Writers, ContabRoundTrip) {
  TCTab a(nullptr);
  Build(a, {"C", "C", "O", "N", "Fm"}, {{1, 2, 4}, {2, 3, 1}, {3, 4, 2}, {1, 5, 1}});
  a.SetStrucName(std::string("A long name \xC3\xA4 ") + std::string(150, 'x'));
  a.SetCharge(3, -2);
  a.SetAtWeight(5, 300);
  a.SetAttrib(2, 0xB8);
  for (int i = 1; i <= 5; ++i) {
    a.SetCoords(i, 1, 0.1f * static_cast<float>(i));
    a.SetCoords(i, 2, -1.0f / 3.0f * static_cast<float>(i));
    a.SetCoords(i, 3, 1e-7f * static_cast<float>(i));
  }
  const std::string out = TempFile("out.txt");
  TTextFile w(out);
  w.Rewrite();
  w.WriteLn("header text");
  a.WriteToClearTextFile(w);
  w.CloseFile();
  TTextFile r(out);
  r.Reset();
  TCTab b(nullptr);
  ASSERT_TRUE(b.ReadFromClearTextFile(r));
  EXPECT_EQ(a.CompareWith(&b), 0);
  EXPECT_EQ(b.StrucName(), a.StrucName());
}

TEST(Writers, MolConnInput) {
  TCTab a(nullptr);
  // Methanol with its hydrogens as atoms: they enter the hydrogen counts.
  Build(a, {"C", "H", "O", "H", "H", "H"}, {{1, 2, 1}, {1, 3, 1}, {3, 4, 1}, {1, 5, 1}, {1, 6, 1}});
  a.SetStrucName("Methanol");
  const std::vector<std::string> lines = MolConnLines(a, 17);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "        17  Methanol");
  EXPECT_EQ(lines[1], "    2");
  EXPECT_EQ(lines[2], "    1 C   3    2 1");
  EXPECT_EQ(lines[3], "    2 O   1    1 1");
}
