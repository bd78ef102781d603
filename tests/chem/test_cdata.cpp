// Element data, CAS numbers and the compression of chemical names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "chem/QYR_CData.h"
#include "platform/SysUtils.h"

using namespace qyr;

// Each lookup takes a symbol only in its exact case, so "CL" and "cl" find nothing and give 0,
// just as the empty string does.
TEST(ElementData, LookupsAndTheirBounds) {
  EXPECT_EQ(AtomicNumber("Cl"), 17);
  EXPECT_EQ(AtomicNumber("CL"), 0);
  EXPECT_EQ(AtomicNumber("cl"), 0);
  EXPECT_EQ(AtomicNumber("C"), 6);
  EXPECT_EQ(AtomicNumber("Lr"), 103);
  EXPECT_EQ(AtomicNumber(""), 0);
  EXPECT_EQ(CElemSymb(26), "Fe");
  EXPECT_EQ(CElemName(9), "flourine");
  // Element 43 has an exact weight but no chemical weight, so the two lookups differ for it.
  EXPECT_EQ(ChemAtWeight(43), 0.0);
  EXPECT_DOUBLE_EQ(ExactAtWeight(43), 96.905);
  EXPECT_EQ(IntAtWeight(53), 127);
  EXPECT_DOUBLE_EQ(ChemAtWeight(6), 12.01115);
  EXPECT_DOUBLE_EQ(VDWRadius(6), 1.8);
  EXPECT_DOUBLE_EQ(VDWRadius(53), 2.15);
  EXPECT_DOUBLE_EQ(VDWRadius(33), 2.0);
  EXPECT_EQ(VDWRadius(54), 0.0);
  EXPECT_EQ(NumOuterElectrons(46), 0);
  EXPECT_EQ(NumOuterElectrons(8), 6);
  // Mass numbers above 255 stay whole.
  EXPECT_EQ(IntAtWeight(100), 257);
  // Weights of the heaviest elements pass 255, so IntAtWeight must return them without truncating
  // to a byte.
  EXPECT_EQ(IntAtWeight(101), 257);
  EXPECT_EQ(IntAtWeight(103), 256);
  // Numbers outside 1..MaxAtomicNumber, zero and negative included, give an empty string or zero
  // from every lookup.
  for (int z : {0, -1, 104, 1000}) {
    EXPECT_EQ(CElemSymb(z), "") << z;
    EXPECT_EQ(CElemName(z), "") << z;
    EXPECT_EQ(IntAtWeight(z), 0) << z;
    EXPECT_EQ(ExactAtWeight(z), 0.0) << z;
    EXPECT_EQ(ChemAtWeight(z), 0.0) << z;
    EXPECT_EQ(NumOuterElectrons(z), 0) << z;
    EXPECT_EQ(ShortElectronConfig(z), "") << z;
    EXPECT_EQ(FullElectronConfig(z), "") << z;
  }
  // Every symbol finds its own number.
  for (int z = 1; z <= MaxAtomicNumber; ++z) EXPECT_EQ(AtomicNumber(CElemSymb(z)), z) << z;
}

TEST(ElementData, ElectronConfigurations) {
  struct Case {
    int z;
    const char* full;
  } cases[] = {
      {26, "1s2 2s2 2p6 3s2 3p6 3d6 4s2"},
      {1, "1s1"},
      {2, "1s2"},
      {6, "1s2 2s2 2p2"},
      {11, "1s2 2s2 2p6 3s1"},
      {36, "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6"},
      {46, "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10"},
      {55, "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 6s1"},
      {103, "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 4f14 5d10 6s2 6p6 5f14 6d1 7s2"},
  };
  // The heaviest case fills the 4f and 5f shells, so the string follows filling order rather than
  // shell number.
  for (const Case& c : cases) EXPECT_EQ(FullElectronConfig(c.z), c.full) << c.z;
  // The short form replaces the filled inner shells with the bracketed noble gas.
  EXPECT_EQ(ShortElectronConfig(6), "[He] 2s2 2p2");
}

TEST(ElementData, PeriodicTablePositions) {
  struct Case {
    int z, col, row;
  } cases[] = {{1, 0, 0},  {2, 17, 0}, {5, 12, 1},  {18, 17, 2}, {57, 2, 5},   {58, 4, 7},  {71, 17, 7},
               {72, 3, 5}, {86, 17, 5}, {89, 2, 6}, {90, 4, 8},  {103, 17, 8}, {0, 0, 0},   {104, 0, 0}};
  for (const Case& c : cases) {
    // Both outputs start at -5, so a call that left them untouched would fail; numbers 0 and 104
    // must write (0, 0).
    int col = -5, row = -5;
    PerSysCoord(c.z, col, row);
    EXPECT_EQ(col, c.col) << c.z;
    EXPECT_EQ(row, c.row) << c.z;
  }
  // Every element has exactly one cell, and no two share one.
  std::set<std::pair<int, int>> cells;
  // Any cell given to two elements would already be in the set, and insert would return false.
  for (int z = 1; z <= MaxAtomicNumber; ++z) {
    int col, row;
    PerSysCoord(z, col, row);
    EXPECT_TRUE(cells.insert({col, row}).second) << z;
  }
}

TEST(CASNumbers, CheckFormatAndParse) {
  // The check digit is the sum of the other digits, each multiplied by its place counted from the
  // right, modulo 10; for 7732-18-5 that is 8·1+1·2+2·3+3·4+7·5+7·6 = 105, giving 5.
  EXPECT_TRUE(CheckCASNr(7732185));   // water
  EXPECT_TRUE(CheckCASNr(50000));     // formaldehyde
  EXPECT_TRUE(CheckCASNr(64175));     // ethanol
  EXPECT_FALSE(CheckCASNr(7732186));
  EXPECT_FALSE(CheckCASNr(-7732185));
  EXPECT_EQ(FormatCASNr(7732185), "7732-18-5");
  EXPECT_EQ(FormatCASNr(50000), "50-00-0");
  // The two middle and last groups are zero-padded, so small numbers keep the dashed layout.
  EXPECT_EQ(FormatCASNr(0), "0-00-0");
  EXPECT_EQ(FormatCASNr(5), "0-00-5");
  // Ten-digit numbers (CAS numbers reach them) stay whole.
  EXPECT_EQ(FormatCASNr(1234567890LL), "1234567-89-0");

  struct Case {
    const char* text;
    bool result;
    bool stored;
    int64_t value;
  } cases[] = {
      {"  7732-18-5 ", true, true, 7732185},
      {"7732-18-6", false, true, 7732186},  // number taken, check digit wrong
      {"773-218-5", false, false, 0},
      {"7732185", false, false, 0},
      {"7732-18-55", false, false, 0},
      {"77-32-18-5", false, false, 0},
      {"77a2-18-5", false, false, 0},
      {"", false, false, 0},
      {"99999999999999999-99-9", false, false, 0},  // more digits than the number holds
      {"1234567-89-1", false, true, 1234567891LL},
  };
  for (const Case& c : cases) {
    // nr starts at -1 so each case shows whether the parser stored a number; a bad check digit
    // still stores it yet returns false.
    int64_t nr = -1;
    EXPECT_EQ(ConvertStrToCASNr(c.text, nr), c.result) << c.text;
    EXPECT_EQ(nr, c.stored ? c.value : -1) << c.text;
  }
  int64_t nr = 0;
  // Text from FormatCASNr must parse back to the same number.
  ASSERT_TRUE(ConvertStrToCASNr(FormatCASNr(7732185), nr));
  EXPECT_EQ(nr, 7732185);
}

TEST(NameCompression, FragmentsAndExamples) {
  const std::string c = CompressChemName("Methylbenzoate");
  // Two fragment bytes replace "Methylbenz" and the unmatched tail stays as plain text,
  // lower-cased.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(c[0]), 139);
  EXPECT_EQ(static_cast<unsigned char>(c[1]), 223);
  EXPECT_EQ(c.substr(2), "oate");
  EXPECT_EQ(DeCompressChemName(c), "methylbenzoate");
  // Longer fragments win over the shorter ones they contain.
  EXPECT_EQ(CompressChemName("benzoyl"), std::string(1, static_cast<char>(128)));
  // Even a two-letter fragment becomes a single byte.
  EXPECT_EQ(CompressChemName("in"), std::string(1, static_cast<char>(255)));
  // Text with no fragment is kept letter for letter, lower-cased.
  EXPECT_EQ(CompressChemName("XYZ"), "xyz");
}

TEST(NameCompression, RoundTripsOfRandomNames) {
  const std::string ascii = "abcdefghijklmnopqrstuvwxyz0123456789-,()[] '";
  const char* utf8[] = {"\xC3\xA4", "\xC3\x9F", "\xE2\x80\x93", "\xCE\xB1", "\xF0\x9F\x98\x80", "\x7F"};
  // Odd rounds add multibyte sequences to test that bytes outside ASCII survive; the output may be
  // at most twice the input's length.
  for (int n = 0; n < 400; ++n) {
    std::string name;
    const int len = 1 + static_cast<int>(Random(40));
    for (int i = 0; i < len; ++i) {
      if (n % 2 == 1 && Random(6) == 0)
        name += utf8[Random(6)];
      else
        name += ascii[static_cast<std::size_t>(Random(static_cast<int32_t>(ascii.size())))];
    }
    const std::string c = CompressChemName(name);
    EXPECT_EQ(DeCompressChemName(c), name) << name;
    EXPECT_LE(c.size(), 2 * name.size()) << name;
  }
  // Upper-case ASCII letters come back in lower case; all other bytes unchanged.
  EXPECT_EQ(DeCompressChemName(CompressChemName("2-Chlor\xC3\x84thanol")), "2-chlor\xC3\x84thanol");
  // Only ASCII capitals are lower-cased, so the multibyte letter comes back unchanged.
  EXPECT_EQ(DeCompressChemName(CompressChemName("Sch\xC3\xB6nbein")), "sch\xC3\xB6nbein");
}
