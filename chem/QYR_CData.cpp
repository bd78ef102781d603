// Element tables, CAS numbers and name compression.
#include "chem/QYR_CData.h"

#include <array>
#include <string_view>
#include <utility>

namespace qyr {

namespace {

// One element's entries, read through Row by every per-element lookup below: the mass number and
// exact mass of the isotope, the chemical weight (0.0 in the rows that give none), the outer
// electrons, and the configuration with its bracketed noble-gas core, which FullElectronConfig
// expands.
struct TElementRow {
  std::string_view Symbol;
  std::string_view Name;
  int32_t IntWeight;
  double ExactWeight;
  double ChemWeight;
  int32_t OuterElectrons;
  std::string_view Config;
};

// Indexed by atomic number - 1.  Names are kept exactly as the package has always
// spelled them.
constexpr std::array<TElementRow, MaxAtomicNumber> Elements = {{
    {"H", "hydrogen", 1, 1.007825, 1.00797, 1, "1s1"},
    {"He", "helium", 4, 4.002603, 4.0026, 2, "1s2"},
    {"Li", "litium", 7, 7.016005, 6.939, 1, "[He] 2s1"},
    {"Be", "beryllium", 9, 9.012183, 9.0122, 2, "[He] 2s2"},
    {"B", "boron", 11, 11.009305, 10.811, 3, "[He] 2s2 2p1"},
    {"C", "carbon", 12, 12.0, 12.01115, 4, "[He] 2s2 2p2"},
    {"N", "nitrogen", 14, 14.003074, 14.0067, 5, "[He] 2s2 2p3"},
    {"O", "oxygen", 16, 15.994915, 15.9994, 6, "[He] 2s2 2p4"},
    {"F", "flourine", 19, 18.998405, 18.9984, 7, "[He] 2s2 2p5"},
    {"Ne", "neon", 20, 19.99244, 20.183, 8, "[He] 2s2 2p6"},
    {"Na", "sodium", 23, 22.98977, 22.9898, 1, "[Ne] 3s1"},
    {"Mg", "magnesium", 24, 23.985044, 24.312, 2, "[Ne] 3s2"},
    {"Al", "aluminum", 27, 26.981541, 26.9815, 3, "[Ne] 3s2 3p1"},
    {"Si", "silicon", 28, 27.976929, 28.086, 4, "[Ne] 3s2 3p2"},
    {"P", "phosphorus", 31, 30.973763, 30.9738, 5, "[Ne] 3s2 3p3"},
    {"S", "sulfur", 32, 31.972073, 32.064, 6, "[Ne] 3s2 3p4"},
    {"Cl", "chlorine", 35, 34.968854, 35.453, 7, "[Ne] 3s2 3p5"},
    {"Ar", "argon", 40, 39.962384, 39.948, 8, "[Ne] 3s2 3p6"},
    {"K", "potassium", 39, 38.963709, 39.102, 1, "[Ar] 4s1"},
    {"Ca", "calcium", 40, 39.962592, 40.08, 2, "[Ar] 4s2"},
    {"Sc", "scandium", 45, 44.955917, 44.956, 2, "[Ar] 3d1 4s2"},
    {"Ti", "titanium", 48, 47.947949, 47.9, 2, "[Ar] 3d2 4s2"},
    {"V", "vanadin", 51, 50.943964, 50.942, 2, "[Ar] 3d3 4s2"},
    {"Cr", "chromium", 52, 51.94051, 51.996, 1, "[Ar] 3d5 4s1"},
    {"Mn", "manganese", 55, 54.938046, 54.938, 2, "[Ar] 3d5 4s2"},
    {"Fe", "iron", 56, 55.934934, 55.847, 2, "[Ar] 3d6 4s2"},
    {"Co", "cobalt", 59, 58.933188, 58.9332, 2, "[Ar] 3d7 4s2"},
    {"Ni", "nickel", 58, 57.935336, 58.71, 2, "[Ar] 3d8 4s2"},
    {"Cu", "copper", 63, 62.92959, 63.54, 1, "[Ar] 3d10 4s1"},
    {"Zn", "zinc", 64, 63.92914, 65.37, 2, "[Ar] 3d10 4s2"},
    {"Ga", "gallium", 69, 68.92558, 69.72, 3, "[Ar] 3d10 4s2 4p1"},
    {"Ge", "germanium", 74, 73.921179, 72.59, 4, "[Ar] 3d10 4s2 4p2"},
    {"As", "arsenic", 75, 74.9216, 74.9216, 5, "[Ar] 3d10 4s2 4p3"},
    {"Se", "selenium", 80, 79.916525, 78.96, 6, "[Ar] 3d10 4s2 4p4"},
    {"Br", "bromine", 79, 78.918332, 79.909, 7, "[Ar] 3d10 4s2 4p5"},
    {"Kr", "krypton", 84, 83.911505, 83.8, 8, "[Ar] 3d10 4s2 4p6"},
    {"Rb", "rubidium", 85, 84.911799, 85.47, 1, "[Kr] 5s1"},
    {"Sr", "strontium", 88, 87.905628, 87.62, 2, "[Kr] 5s2"},
    {"Y", "yttrium", 89, 88.905867, 88.905, 2, "[Kr] 4d1 5s2"},
    {"Zr", "zirconium", 90, 89.904711, 91.22, 2, "[Kr] 4d2 5s2"},
    {"Nb", "niobium", 93, 92.90638, 92.906, 1, "[Kr] 4d4 5s1"},
    {"Mo", "molybdenum", 98, 97.90541, 95.94, 1, "[Kr] 4d5 5s1"},
    {"Tc", "technetium", 97, 96.905, 0.0, 2, "[Kr] 4d6 5s1"},
    {"Ru", "ruthenium", 102, 101.904348, 101.07, 1, "[Kr] 4d7 5s1"},
    {"Rh", "rhodium", 103, 102.905512, 102.905, 1, "[Kr] 4d8 5s1"},
    {"Pd", "palladium", 106, 105.903487, 106.4, 0, "[Kr] 4d10"},
    {"Ag", "silver", 107, 106.905091, 107.87, 1, "[Kr] 4d10 5s1"},
    {"Cd", "cadmium", 114, 113.903367, 112.4, 2, "[Kr] 4d10 5s2"},
    {"In", "indium", 115, 114.903875, 114.82, 3, "[Kr] 4d10 5s2 5p1"},
    {"Sn", "tin", 120, 119.902207, 118.69, 4, "[Kr] 4d10 5s2 5p2"},
    {"Sb", "antimony", 121, 120.903822, 121.75, 5, "[Kr] 4d10 5s2 5p3"},
    {"Te", "tellurium", 130, 129.906232, 127.6, 6, "[Kr] 4d10 5s2 5p4"},
    {"I", "iodine", 127, 126.904476, 126.9044, 7, "[Kr] 4d10 5s2 5p5"},
    {"Xe", "xenon", 132, 131.904157, 131.3, 8, "[Kr] 4d10 5s2 5p6"},
    {"Cs", "cesium", 133, 132.905436, 132.905, 1, "[Xe] 6s1"},
    {"Ba", "barium", 138, 137.905235, 137.34, 2, "[Xe] 6s2"},
    {"La", "lanthanum", 139, 138.906403, 138.91, 2, "[Xe] 5d1 6s2"},
    {"Ce", "cerium", 140, 139.905484, 140.12, 2, "[Xe] 4f2 6s2"},
    {"Pr", "praseodymium", 141, 140.907698, 140.907, 2, "[Xe] 4f3 6s2"},
    {"Nd", "neodymium", 142, 141.907766, 144.24, 2, "[Xe] 4f4 6s2"},
    {"Pm", "prometium", 145, 144.907, 0.0, 2, "[Xe] 4f5 6s2"},
    {"Sm", "samarium", 152, 151.919755, 150.35, 2, "[Xe] 4f6 6s2"},
    {"Eu", "europium", 153, 152.92126, 151.96, 2, "[Xe] 4f7 6s2"},
    {"Gd", "gadolinium", 158, 157.924123, 157.25, 2, "[Xe] 4f7 5d1 6s2"},
    {"Tb", "terbium", 159, 158.925386, 158.924, 2, "[Xe] 4f9 6s2"},
    {"Dy", "dysprosium", 164, 163.929218, 162.5, 2, "[Xe] 4f10 6s2"},
    {"Ho", "holmium", 165, 164.930357, 164.93, 2, "[Xe] 4f11 6s2"},
    {"Er", "erbium", 166, 165.930324, 167.26, 2, "[Xe] 4f12 6s2"},
    {"Tm", "thulium", 169, 168.934245, 168.934, 2, "[Xe] 4f13 6s2"},
    {"Yb", "ytterbium", 174, 173.938881, 173.04, 2, "[Xe] 4f14 6s2"},
    {"Lu", "lutetium", 175, 174.940796, 174.97, 2, "[Xe] 4f14 5d1 6s2"},
    {"Hf", "hafnium", 180, 179.946575, 178.49, 2, "[Xe] 4f14 5d2 6s2"},
    {"Ta", "tantalum", 181, 180.948028, 180.948, 2, "[Xe] 4f14 5d3 6s2"},
    {"W", "tungsten", 184, 183.950975, 183.85, 2, "[Xe] 4f14 5d4 6s2"},
    {"Re", "rhenium", 187, 186.955791, 186.2, 2, "[Xe] 4f14 5d5 6s2"},
    {"Os", "osmium", 192, 191.961514, 190.2, 2, "[Xe] 4f14 5d6 6s2"},
    {"Ir", "iridium", 193, 192.962964, 192.2, 2, "[Xe] 4f14 5d7 6s2"},
    {"Pt", "platinum", 195, 194.964804, 195.09, 1, "[Xe] 4f14 5d9 6s1"},
    {"Au", "gold", 197, 196.966548, 196.967, 1, "[Xe] 4f14 5d10 6s1"},
    {"Hg", "mercury", 202, 201.970643, 200.59, 2, "[Xe] 4f14 5d10 6s2"},
    {"Tl", "thallium", 205, 204.974438, 204.37, 3, "[Xe] 4f14 5d10 6s2 6p1"},
    {"Pb", "lead", 208, 207.976658, 207.19, 4, "[Xe] 4f14 5d10 6s2 6p2"},
    {"Bi", "bismuth", 209, 208.980401, 208.98, 5, "[Xe] 4f14 5d10 6s2 6p3"},
    {"Po", "polonium", 209, 208.9825, 0.0, 6, "[Xe] 4f14 5d10 6s2 6p4"},
    {"At", "astatine", 211, 210.9875, 0.0, 7, "[Xe] 4f14 5d10 6s2 6p5"},
    {"Rn", "radon", 222, 222.0175, 0.0, 8, "[Xe] 4f14 5d10 6s2 6p6"},
    {"Fr", "francium", 223, 223.0198, 0.0, 1, "[Rn] 7s1"},
    {"Ra", "radium", 226, 226.0254, 0.0, 2, "[Rn] 7s2"},
    {"Ac", "actinum", 227, 227.0278, 0.0, 2, "[Rn] 6d1 7s2"},
    {"Th", "thorium", 232, 232.038074, 232.038, 2, "[Rn] 6d2 7s2"},
    {"Pa", "protactinium", 230, 230.0, 0.0, 2, "[Rn] 5f2 6d1 7s2"},
    {"U", "uranium", 238, 238.050816, 238.03, 2, "[Rn] 5f3 6d1 7s2"},
    {"Np", "neptunium", 237, 237.048, 0.0, 2, "[Rn] 5f4 6d1 7s2"},
    {"Pu", "plutonium", 244, 244.06, 0.0, 2, "[Rn] 5f6 7s2"},
    {"Am", "americium", 243, 243.0614, 0.0, 2, "[Rn] 5f7 7s2"},
    {"Cm", "curium", 247, 247.07, 0.0, 2, "[Rn] 5f7 6d1 7s2"},
    {"Bk", "berkelium", 247, 247.0702, 0.0, 2, "[Rn] 5f9 7s2"},
    {"Cf", "californium", 251, 251.079, 0.0, 2, "[Rn] 5f10 7s2"},
    {"Es", "einsteinium", 254, 254.0881, 0.0, 2, "[Rn] 5f11 7s2"},
    {"Fm", "fermium", 257, 257.093, 0.0, 2, "[Rn] 5f12 7s2"},
    {"Md", "mendelevium", 257, 257.094, 0.0, 2, "[Rn] 5f13 7s2"},
    {"No", "nobelium", 255, 255.02, 0.0, 2, "[Rn] 5f14 7s2"},
    {"Lr", "lawrencium", 256, 256.02, 0.0, 2, "[Rn] 5f14 6d1 7s2"},
}};

// Van der Waals radii in hundredths of an ångström, atomic numbers 1..53.
constexpr std::array<int16_t, 53> MakeVDWRadii() {
  // Starts all zero, so every atomic number up to 53 that the list below does not name keeps
  // radius 0, which VDWRadius passes on as 0.0.
  std::array<int16_t, 53> r{};
  constexpr std::pair<int, int16_t> known[] = {{1, 120},  {5, 98},   {6, 180},  {7, 150},  {8, 140},  {9, 135},
                                               {14, 138}, {15, 190}, {16, 185}, {17, 180}, {33, 200}, {34, 200},
                                               {35, 195}, {51, 220}, {52, 220}, {53, 215}};
  // z is an atomic number, hence the index z - 1; as VDWRadii is a constexpr built from this
  // function, the filling happens at compile time.
  for (const auto& [z, radius] : known) r[static_cast<std::size_t>(z - 1)] = radius;
  return r;
}
constexpr std::array<int16_t, 53> VDWRadii = MakeVDWRadii();

// The periodic table, 9 rows of 18 cells; rows 7 and 8 hold Ce..Lu and Th..Lr.
constexpr std::array<std::array<uint8_t, 18>, 9> PerSysGrid = {{
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 9, 10},
    {11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 14, 15, 16, 17, 18},
    {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36},
    {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54},
    {55, 56, 57, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86},
    {87, 88, 89, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71},
    {0, 0, 0, 0, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103},
}};

// Name fragments by decreasing length; fragment i (1..128) is coded by byte 127 + i.
constexpr std::array<std::string_view, 128> NameFragments = {
    "benzoyl", "deutero", "methoxy", "hydroxy", "bicyclo", "aldehyd", "phospho", "carboxy", "mercapt", "salicyl",
    "benzyl",  "methyl",  "propyl",  "naphth",  "ethoxy",  "sulfid",  "phenyl",  "acetyl",  "formyl",  "anthra",
    "chinon",  "pentyl",  "heptyl",  "saeure",  "nitril",  "nitrid",  "phosph",  "sulfon",  "pyrrol",  "phthal",
    "styrol",  "erythr",  "butyl",   "ethyl",   "indol",   "nitro",   "amino",   "chlor",   "ether",   "fluor",
    "allyl",   "tetra",   "penta",   "hepta",   "furan",   "hydro",   "cyano",   "hexyl",   "octyl",   "epoxy",
    "cyclo",   "ester",   "inden",   "pyren",   "lacto",   "menth",   "silic",   "quino",   "piper",   "malon",
    "stear",   "xanth",   "xylol",   "vinyl",   "ortho",   "ammon",   "thren",   "alpha",   "gamma",   "gluc",
    "brom",    "imid",    "mono",    "hexa",    "octa",    "nona",    "deca",    "glyc",    "thio",    "carb",
    "oxim",    "dien",    "semi",    "acid",    "tolu",    "tert",    "anil",    "para",    "meta",    "acet",
    "pyri",    "oxid",    "amid",    "amin",    "phen",    "benz",    "oxal",    "keto",    "prop",    "tere",
    "prog",    "terp",    "quin",    "meth",    "imin",    "fruc",    "ilid",    "hydr",    "beta",    "oxy",
    "per",     "ose",     "oyl",     "iod",     "lin",     "sil",     "tri",     "iso",     "oxo",     "bis",
    "azo",     "yl",      "on",      "en",      "an",      "ol",      "di",      "in"};

// The escape byte lies inside the escaped range (127 and up), so a literal 127 in a name is also
// written as two bytes and the decoder never takes a lone one for data.
constexpr unsigned char EscapeByte = 127;

// The range check shared by the lookups: nullptr for any number outside 1..MaxAtomicNumber, which
// the callers turn into an empty text or 0; otherwise a pointer into the constant table, valid for
// the whole run.
const TElementRow* Row(int32_t AtNum) {
  if (AtNum < 1 || AtNum > MaxAtomicNumber) return nullptr;
  return &Elements[static_cast<std::size_t>(AtNum - 1)];
}

}  // namespace

std::string CElemSymb(int32_t AtNum) {
  const TElementRow* r = Row(AtNum);
  return r ? std::string(r->Symbol) : std::string();
}

std::string CElemName(int32_t AtNum) {
  const TElementRow* r = Row(AtNum);
  return r ? std::string(r->Name) : std::string();
}

// A linear scan with an exact, case-sensitive comparison, so "CL" or "cl" gives 0; the first
// matching row wins, and its index plus one is the atomic number.
int32_t AtomicNumber(const std::string& Symbol) {
  for (int32_t i = 0; i < MaxAtomicNumber; ++i)
    if (Elements[static_cast<std::size_t>(i)].Symbol == Symbol) return i + 1;
  return 0;
}

int32_t IntAtWeight(int32_t AtNum) {
  const TElementRow* r = Row(AtNum);
  return r ? r->IntWeight : 0;
}

double ExactAtWeight(int32_t AtNum) {
  const TElementRow* r = Row(AtNum);
  return r ? r->ExactWeight : 0.0;
}

double ChemAtWeight(int32_t AtNum) {
  const TElementRow* r = Row(AtNum);
  return r ? r->ChemWeight : 0.0;
}

// Bounded by the 53 entries of VDWRadii rather than by MaxAtomicNumber; hundredths become
// ångström, so the stored 180 of atomic number 6 gives 1.80.
double VDWRadius(int32_t AtNum) {
  if (AtNum < 1 || AtNum > static_cast<int32_t>(VDWRadii.size())) return 0.0;
  return VDWRadii[static_cast<std::size_t>(AtNum - 1)] * 0.01;
}

int32_t NumOuterElectrons(int32_t AtNum) {
  const TElementRow* r = Row(AtNum);
  return r ? r->OuterElectrons : 0;
}

std::string ShortElectronConfig(int32_t AtNum) {
  const TElementRow* r = Row(AtNum);
  return r ? std::string(r->Config) : std::string();
}

// Replaces a leading bracketed core by its orbitals written out and keeps the rest, including the
// blank after the bracket: "[He] 2s2 2p2" becomes "1s2" + " 2s2 2p2".
std::string FullElectronConfig(int32_t AtNum) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> Cores = {{
      {"[He]", "1s2"},
      {"[Ne]", "1s2 2s2 2p6"},
      {"[Ar]", "1s2 2s2 2p6 3s2 3p6"},
      {"[Kr]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6"},
      {"[Xe]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6"},
      {"[Rn]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 4f14 5d10 6s2 6p6"},
  }};
  std::string s = ShortElectronConfig(AtNum);
  // Texts shorter than four characters (hydrogen's "1s1", helium's "1s2") have no core and come
  // back as they are, as does any text whose first four characters match no entry.
  if (s.size() >= 4)
    for (const auto& [core, full] : Cores)
      if (std::string_view(s).substr(0, 4) == core) return std::string(full) + s.substr(4);
  return s;
}

// Both outputs are zeroed first so that an unknown number leaves them at 0; the 9 x 18 grid is
// then scanned row by row, stopping at the first cell that holds AtNum. Hydrogen's cell is column
// 0, row 0, the same pair the out-of-range case gives.
void PerSysCoord(int32_t AtNum, int32_t& Column, int32_t& Row) {
  Column = 0;
  Row = 0;
  if (AtNum < 1 || AtNum > MaxAtomicNumber) return;
  for (int32_t r = 0; r < 9; ++r)
    for (int32_t c = 0; c < 18; ++c)
      if (PerSysGrid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == AtNum) {
        Column = c;
        Row = r;
        return;
      }
}

// The last digit is the check digit; the other digits, read from the right, are weighted 1, 2, 3,
// ... and their sum modulo 10 must equal it. For 1230: check 0, rest 123, sum 3·1 + 2·2 + 1·3 =
// 10, and 10 % 10 = 0, so true; 1234 gives false. A negative number is always false.
bool CheckCASNr(int64_t CASNr) {
  if (CASNr < 0) return false;
  int64_t check = CASNr % 10;
  int64_t rest = CASNr / 10;
  int64_t sum = 0;
  for (int64_t weight = 1; rest > 0; ++weight, rest /= 10) sum += (rest % 10) * weight;
  return sum % 10 == check;
}

std::string FormatCASNr(int64_t CASNr) {
  bool negative = CASNr < 0;
  // The magnitude through unsigned arithmetic, so that the smallest value has one too.
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(CASNr) : static_cast<uint64_t>(CASNr);
  std::string s = std::to_string(mag);
  // Left-pads with zeros to four digits so that the three substrings below always exist: 58
  // becomes "0058" and then "0-05-8".
  if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
  const std::size_t n = s.size();
  // n - 3 leading digits, then two, then the check digit: 1230 gives "1-23-0".
  s = s.substr(0, n - 3) + "-" + s.substr(n - 3, 2) + "-" + s.substr(n - 1);
  return negative ? "-" + s : s;
}

bool ConvertStrToCASNr(const std::string& Instring, int64_t& CASNr) {
  // Only blanks (' ') are trimmed; an empty or all-blank text fails here.
  std::size_t b = Instring.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  std::size_t e = Instring.find_last_not_of(' ');
  std::string s = Instring.substr(b, e - b + 1);
  std::size_t d1 = s.find('-');
  if (d1 == std::string::npos) return false;
  std::size_t d2 = s.find('-', d1 + 1);
  if (d2 == std::string::npos || s.find('-', d2 + 1) != std::string::npos) return false;
  // Shape check: exactly two dashes, the second one three characters after the first (two digits
  // between them) and one character after the second. " 1-23-0 " trims to "1-23-0", with dashes at
  // positions 1 and 4 of 6.
  if (d2 != d1 + 3 || d2 + 2 != s.size()) return false;
  // Joins the three groups without dashes: "1-23-0" gives "1230".
  std::string digits = s.substr(0, d1) + s.substr(d1 + 1, 2) + s.substr(d2 + 1);
  // Eighteen digits always fit into the 64-bit number.
  if (digits.size() > 18) return false;
  int64_t v = 0;
  for (char c : digits) {
    // Any non-digit, such as a sign or an inner blank, fails before CASNr is written.
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // From here on CASNr is set even when the check digit is wrong; the result then only reports
  // CheckCASNr.
  CASNr = v;
  return CheckCASNr(v);
}

std::string CompressChemName(const std::string& Name) {
  std::string s;
  s.reserve(Name.size() * 2);
  // First pass: each byte of 127 and up gets 127 in front of it, and only ASCII A..Z are
  // lower-cased, so the text can grow to at most twice its size, which the reserve covers.
  for (char ch : Name) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= EscapeByte) {
      s += static_cast<char>(EscapeByte);
      s += ch;
    } else if (c >= 'A' && c <= 'Z') {
      s += static_cast<char>(c - 'A' + 'a');
    } else {
      s += ch;
    }
  }
  // Each fragment replaces its occurrences from left to right.  Fragments are plain
  // letters, so neither the code bytes put in nor the escaped bytes are ever part of a
  // later match.
  for (std::size_t i = 0; i < NameFragments.size(); ++i) {
    // Fragment index i is written as byte 128 + i, so "benzoyl" (index 0) gives 128 and the last
    // fragment gives 255. Going through the dictionary in order replaces longer fragments before
    // the shorter ones inside them: "methylamin" first loses "methyl" (index 11, byte 139), then
    // "amin" (index 93, byte 221), leaving two bytes.
    std::string_view frag = NameFragments[i];
    const char code = static_cast<char>(128 + i);
    // A fragment absent from the name costs one search and no copy.
    std::size_t pos = s.find(frag);
    if (pos == std::string::npos) continue;
    std::string out;
    out.reserve(s.size());
    std::size_t from = 0;
    // Occurrences are replaced left to right without overlap, because each search resumes past the
    // last match: "anan" with "an" gives two code bytes.
    while (pos != std::string::npos) {
      out.append(s, from, pos - from);
      out += code;
      from = pos + frag.size();
      pos = s.find(frag, from);
    }
    out.append(s, from, std::string::npos);
    // The rebuilt text replaces s, so the later, shorter fragments search text that is already
    // compressed.
    s.swap(out);
  }
  return s;
}

std::string DeCompressChemName(const std::string& Name) {
  std::string s;
  // A single byte can stand for up to seven letters, so the output may be much longer than the
  // input; the reserve of four times the size is only a starting capacity.
  s.reserve(Name.size() * 4);
  for (std::size_t i = 0; i < Name.size(); ++i) {
    auto c = static_cast<unsigned char>(Name[i]);
    // An escape byte passes the byte after it through unchanged, whatever its value; an escape at
    // the very end has nothing after it and is dropped.
    if (c == EscapeByte) {
      if (i + 1 < Name.size()) s += Name[++i];
    } else if (c >= 128) {
      s += NameFragments[c - 128];
    } else {
      s += Name[i];
    }
  }
  return s;
}

}  // namespace qyr
