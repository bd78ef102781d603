// Molecular formulas and their display.
#include "chem/QYR_cform.h"

#include <cmath>
#include <map>
#include <utility>

#include "chem/QYR_CData.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

constexpr int32_t MaxField = 65535;  // largest mass number or count of an entry

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// Blank, comma and period separate a mass number from its symbol, or a symbol from its count. No
// other character does.
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '.'; }

// Adds a digit to a number that stops growing past any field's range, so that a long run
// of digits can never wrap.
void AddDigit(int32_t& v, char c) {
  // Once v passes MaxField no digit is added, so v never exceeds 655359 and cannot overflow.
  // Values above MaxField are turned away by the callers' range checks.
  if (v <= MaxField) v = v * 10 + (c - '0');
}

// The decimal number from position ix (1-based) on: blanks skipped, optional sign, 0 when
// no digit follows; ix is left behind it.  Large values stop at MaxField + 1.
int32_t ScanGroupCount(const std::string& s, int32_t& ix) {
  const auto len = static_cast<int32_t>(s.size());
  while (ix <= len && s[static_cast<std::size_t>(ix - 1)] == ' ') ++ix;
  bool neg = false;
  if (ix <= len && (s[static_cast<std::size_t>(ix - 1)] == '-' || s[static_cast<std::size_t>(ix - 1)] == '+')) {
    neg = s[static_cast<std::size_t>(ix - 1)] == '-';
    ++ix;
  }
  // A sign with no digits gives 0. "-4" gives -4, which makes a negative total that
  // ScanMolFormula's range check turns away.
  int32_t v = 0;
  while (ix <= len && IsAsciiDigit(s[static_cast<std::size_t>(ix - 1)])) AddDigit(v, s[static_cast<std::size_t>(ix++ - 1)]);
  return neg ? -v : v;
}

// The symbol of an upper-cased symbol text: the first element whose symbol matches
// without regard to case; 0 when none does.
int32_t ElementOfUpperSymbol(const std::string& sym) {
  // Linear search over atomic numbers 1..MaxAtomicNumber. The length test comes first so that "C"
  // cannot match the first letter of "CL".
  for (int32_t z = 1; z <= MaxAtomicNumber; ++z) {
    std::string e = CElemSymb(z);
    if (e.size() != sym.size()) continue;
    // Only the table symbol is upper-cased here, so sym must already be upper case, as
    // ScanNextFormPart builds it from UpCase characters.
    bool same = true;
    for (std::size_t i = 0; i < e.size(); ++i)
      if (UpCase(e[i]) != sym[i]) same = false;
    if (same) return z;
  }
  return 0;
}

}  // namespace

// A new control shows water: entry 1 is hydrogen of mass 1 and count 2, entry 2 oxygen of mass 16
// and count 1. This matches the default FBFLeng of 2 and the text "H2O".
TMolForm::TMolForm(TComponent* AOwner) : TGraphicControl(AOwner) {
  FAtNum[1] = 1;
  FAtWgt[1] = 1;
  FAtCnt[1] = 2;
  FAtNum[2] = 8;
  FAtWgt[2] = 16;
  FAtCnt[2] = 1;
  // The height follows the font (Paint sets it): Qt's layouts keep it.
  FControlStyle += TControlStyleItem::csFixedHeight;
  // The height set here is provisional: Paint resets it to twice the small font's text height.
  SetBounds(FLeft, FTop, 120, 28);
}

void TMolForm::RepaintFormula() {
  if (FTransparent)
    Invalidate();
  else
    Repaint();
}

void TMolForm::SetAlignment(TAlignment Value) {
  // Setting the value already held returns at once, so no repaint happens; the other setters
  // follow the same pattern.
  if (Value == FAlignment) return;
  FAlignment = Value;
  RepaintFormula();
}

void TMolForm::SetColorBkg(TColor Value) {
  if (Value == FColorBkg) return;
  FColorBkg = Value;
  // Colour changes paint at once with Repaint, even when the control is transparent, unlike the
  // setters that go through RepaintFormula.
  Repaint();
}

void TMolForm::SetColorTxt(TColor Value) {
  if (Value == FColorTxt) return;
  FColorTxt = Value;
  Repaint();
}

void TMolForm::SetIsotVis(TIsotVisib Value) {
  if (Value == FIsotVis) return;
  FIsotVis = Value;
  RepaintFormula();
}

void TMolForm::SetShowAsText(bool Value) {
  if (Value == FShowAsText) return;
  FShowAsText = Value;
  RepaintFormula();
}

void TMolForm::SetUseDeuter(bool Value) {
  if (Value == FUseDeuterium) return;
  FUseDeuterium = Value;
  RepaintFormula();
}

void TMolForm::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // The platform's transparent-background mode follows the flag before the repaint.
  SetTransparentBackground(Value);
  if (Value)
    Invalidate();
  else
    Repaint();
}

void TMolForm::SetMolFormula(const std::string& s) {
  // The text is kept as given for ShowAsText display, while the entries come from parsing it. A
  // text that fails part way keeps the entries read before the failure.
  FFormulStr = s;
  FBFLeng = 0;
  ScanMolFormula(s);
}

// Format 1 writes every entry with its mass number and count: the default water gives "1H2 16O1 ",
// which SetMolFormula reads back to the same entries.
std::string TMolForm::GetMolFormula() const { return AsString(1); }

void TMolForm::SetNumAtoms(int32_t Value) {
  // Raising the count exposes whatever the further slots hold, which is zeros after Clear. The
  // entries are not reset and no repaint follows.
  if (Value >= 1 && Value <= MaxFormulaEntries) FBFLeng = Value;
}

int32_t TMolForm::GetAtNum(int32_t idx) const { return idx >= 1 && idx <= FBFLeng ? FAtNum[idx] : 0; }
int32_t TMolForm::GetAtWgt(int32_t idx) const { return idx >= 1 && idx <= FBFLeng ? FAtWgt[idx] : 0; }
int32_t TMolForm::GetAtCnt(int32_t idx) const { return idx >= 1 && idx <= FBFLeng ? FAtCnt[idx] : 0; }

void TMolForm::SetAtNum(int32_t idx, int32_t Value) {
  // The range checks make the narrowing casts exact: atomic numbers fit the byte array, and masses
  // and counts up to 65535 fit 16 bits.
  if (idx >= 1 && idx <= FBFLeng && Value >= 1 && Value <= MaxAtomicNumber) FAtNum[idx] = static_cast<uint8_t>(Value);
}

void TMolForm::SetAtWgt(int32_t idx, int32_t Value) {
  if (idx >= 1 && idx <= FBFLeng && Value >= 0 && Value <= MaxField) FAtWgt[idx] = static_cast<uint16_t>(Value);
}

void TMolForm::SetAtCnt(int32_t idx, int32_t Value) {
  if (idx >= 1 && idx <= FBFLeng && Value >= 0 && Value <= MaxField) FAtCnt[idx] = static_cast<uint16_t>(Value);
}

// There is no bounds check: both callers stop before a 21st entry, and they keep mass and count
// within MaxField so that the casts hold.
void TMolForm::AppendEntry(int32_t atNum, int32_t atWgt, int32_t atCnt) {
  ++FBFLeng;
  FAtNum[FBFLeng] = static_cast<uint8_t>(atNum);
  FAtWgt[FBFLeng] = static_cast<uint16_t>(atWgt);
  FAtCnt[FBFLeng] = static_cast<uint16_t>(atCnt);
}

// Reads one part with a small state machine. The states are 0 start, 1 mass digits, 2 separator
// after the mass, 3 symbol letters, 4 separator after the symbol and 5 count digits. Example "13C2
// H" from index 1: "13" gives mass 13, "C" the symbol and "2" the count. The blank in state 5 then
// ends the part with index left on it, giving carbon of mass 13, count 2.
bool TMolForm::ScanNextFormPart(const std::string& Instring, int32_t& index, int32_t& AtNr, int32_t& AtWt,
                                int32_t& AtNum) const {
  const auto len = static_cast<int32_t>(Instring.size());
  if (index < 1) index = 1;
  int state = 0;
  int32_t mass = 0, count = 0;
  bool haveMass = false;
  std::string sym;
  bool done = false;
  while (!done && index <= len) {
    char c = UpCase(Instring[static_cast<std::size_t>(index - 1)]);
    // Brackets end a part without being consumed, so ScanMolFormula sees them. With index on a
    // bracket and no symbol read, the call returns false.
    if (c == '(' || c == ')') break;
    const bool digit = IsAsciiDigit(c), letter = IsAsciiLetter(c), sep = IsSeparator(c);
    switch (state) {
      case 0:
        if (digit) {
          AddDigit(mass, c);
          haveMass = true;
          state = 1;
        } else if (letter) {
          sym += c;
          state = 3;
        }
        break;
      case 1:
        if (digit) {
          AddDigit(mass, c);
        } else if (letter) {
          // Letters in a row form one symbol, so elements must be split by a digit or separator:
          // "CO" reads as Co, and "CH4" as the unknown "CH", which fails.
          sym += c;
          state = 3;
        } else if (sep) {
          state = 2;
        }
        break;
      case 2:
        if (letter) {
          sym += c;
          state = 3;
        } else if (digit) {
          // A digit after a mass and a separator starts the next part. So "13 C" reads, but "13
          // 14" ends the part with no symbol and returns false.
          done = true;
        }
        break;
      case 3:
        if (letter) {
          // No symbol is longer than two letters; a longer run is kept as invalid.
          if (sym.size() < 3) sym += c;
        } else if (digit) {
          AddDigit(count, c);
          state = 5;
        } else if (sep) {
          state = 4;
        }
        break;
      case 4:
        if (digit) {
          AddDigit(count, c);
          state = 5;
        } else if (letter) {
          // A letter after "C " begins the next part, so "C H" gives carbon with count 1 and
          // leaves index on the H.
          done = true;
        }
        break;
      default:  // 5
        if (digit)
          AddDigit(count, c);
        else if (letter || sep)
          done = true;
        break;
    }
    if (!done) ++index;
  }
  AtNr = 0;
  AtWt = 0;
  // A missing count means 1. An explicit 0 also becomes 1, because a count of 0 cannot be told
  // from no count.
  AtNum = count == 0 ? 1 : count;
  if (sym.empty()) return false;
  // D stands for hydrogen of mass 2 unless a mass is given, so "3D" is still hydrogen, with mass
  // 3.
  if (sym == "D") {
    AtNr = 1;
    AtWt = haveMass ? mass : 2;
  } else {
    AtNr = ElementOfUpperSymbol(sym);
    if (AtNr == 0) return false;
    AtWt = haveMass ? mass : IntAtWeight(AtNr);
  }
  // Mass and count may have run up to 655359 in AddDigit. Values above MaxField make the part
  // invalid even though AtNr, AtWt and AtNum are already set.
  return AtWt <= MaxField && AtNum <= MaxField;
}

void TMolForm::ReadFromString(const std::string& Instring) {
  // Appends after any entries present. Reading ends at 20 entries, at the first invalid part, or
  // at a bracket, which ScanNextFormPart does not pass.
  int32_t ix = 1, z = 0, m = 0, n = 0;
  while (FBFLeng < MaxFormulaEntries && ScanNextFormPart(Instring, ix, z, m, n)) AppendEntry(z, m, n);
  RepaintFormula();
}

void TMolForm::ScanMolFormula(const std::string& mform) {
  FBFLeng = 0;
  int32_t multiplier = 1;
  int32_t ix = 1;
  const auto len = static_cast<int32_t>(mform.size());
  // The first ")" behind a "(" and the count behind that ")" serve every "(" in front of
  // it: they are looked up again only once the position has passed them, so a text of many
  // "(" is read in one pass.
  std::size_t close = 0;
  bool searched = false;
  int32_t closeCount = 0;
  while (ix <= len) {
    char c = mform[static_cast<std::size_t>(ix - 1)];
    if (c == '(') {
      // A new search is made only when none was made yet, or when the cached ")" lies behind this
      // "(". When no ")" exists at all, the search is not repeated and the multiplier keeps its
      // value.
      if (!searched || (close != std::string::npos && close < static_cast<std::size_t>(ix))) {
        searched = true;
        close = mform.find(')', static_cast<std::size_t>(ix));
        if (close != std::string::npos) {
          // close is 0-based, so close + 2 is the 1-based position after ")". For "(C H3)3", close
          // is 5, and scanning from 7 reads the count 3.
          auto after = static_cast<int32_t>(close) + 2;
          closeCount = ScanGroupCount(mform, after);
        }
      }
      // Groups do not multiply one another: an inner "(" takes the count of the first ")", and the
      // next ")" resets the multiplier to 1.
      if (close != std::string::npos) multiplier = closeCount;
      ++ix;
    } else if (c == ')') {
      multiplier = 1;
      ++ix;
      // The count behind ")" was already used for the group; here it is only skipped.
      ScanGroupCount(mform, ix);
    } else {
      int32_t z = 0, m = 0, n = 0;
      if (!ScanNextFormPart(mform, ix, z, m, n)) break;
      // A 21st part, or a count that does not fit its field, ends the parsing.
      const int64_t total = static_cast<int64_t>(n) * multiplier;
      if (FBFLeng >= MaxFormulaEntries || total < 0 || total > MaxField) break;
      // Entries are not merged: "(C H3)3 C Cl" gives C3, H9, C1 and Cl1 as four entries.
      AppendEntry(z, m, static_cast<int32_t>(total));
    }
  }
  RepaintFormula();
}

std::string TMolForm::ChemElem(int32_t AtNum, int32_t AtWgt, int32_t AtCnt, uint8_t Fmt) {
  if (AtNum < 1 || AtNum > MaxAtomicNumber || AtCnt <= 0) return {};
  // Hydrogen of mass 2 is written "D" in every format, and format 1 still puts the mass in front,
  // giving "2D1", which reads back as mass 2.
  std::string s = AtNum == 1 && AtWgt == 2 ? std::string("D") : CElemSymb(AtNum);
  // With mass numbers in front a count of 1 is written too: "12C 16O2" would read back
  // as sixteen carbons, since digits after a symbol and a blank are its count.
  if (AtCnt > 1 || Fmt == 1) s += std::to_string(AtCnt);
  if (Fmt == 1) s = std::to_string(AtWgt) + s;
  return s;
}

std::string TMolForm::AsString(int32_t fmt) const {
  std::string s;
  if (FBFLeng < 1 || FBFLeng > MaxFormulaEntries) return s;
  // The blank after every entry separates the parts for ScanNextFormPart when the text is read
  // back.
  for (int32_t i = 1; i <= FBFLeng; ++i)
    s += ChemElem(FAtNum[i], FAtWgt[i], FAtCnt[i], static_cast<uint8_t>(fmt)) + " ";
  return s;
}

double TMolForm::ChemMolWgt() const {
  double w = 0.0;
  // Uses average element weights by atomic number only, so a mass-13 carbon weighs the same as any
  // other carbon. NominalMolWgt is the one that uses the stored mass numbers.
  for (int32_t i = 1; i <= FBFLeng; ++i) w += ChemAtWeight(FAtNum[i]) * FAtCnt[i];
  return w;
}

double TMolForm::ExactMolWgt() const {
  double w = 0.0;
  for (int32_t i = 1; i <= FBFLeng; ++i) w += ExactAtWeight(FAtNum[i]) * FAtCnt[i];
  return w;
}

int64_t TMolForm::NominalMolWgt() const {
  int64_t w = 0;
  // Default water: 1 x 2 + 16 x 1 = 18.
  for (int32_t i = 1; i <= FBFLeng; ++i) w += static_cast<int64_t>(FAtWgt[i]) * FAtCnt[i];
  return w;
}

int32_t TMolForm::CompareTo(const TMolForm* OtherFormula) const {
  if (!OtherFormula || FBFLeng == 0 || OtherFormula->FBFLeng == 0) return -2;
  // Counts are summed per (element, mass number) pair, so repeated entries merge, and carbons of
  // different mass are different keys. first holds this formula's total and second the other's.
  std::map<std::pair<int, int>, std::pair<int64_t, int64_t>> counts;
  for (int32_t i = 1; i <= FBFLeng; ++i) counts[{FAtNum[i], FAtWgt[i]}].first += FAtCnt[i];
  for (int32_t i = 1; i <= OtherFormula->FBFLeng; ++i)
    counts[{OtherFormula->FAtNum[i], OtherFormula->FAtWgt[i]}].second += OtherFormula->FAtCnt[i];
  bool more = false, less = false;
  for (const auto& [key, c] : counts) {
    // Example: C2 H6 O against C2 H6 differs only in oxygen, 1 against 0, so the result is 1.
    if (c.first > c.second) more = true;
    if (c.first < c.second) less = true;
  }
  if (!more && !less) return 0;
  if (more && !less) return 1;
  if (less && !more) return 2;
  return -1;
}

void TMolForm::Clear() {
  FFormulStr.clear();
  FBFLeng = 0;
  // Clear leaves no entries and an empty text, unlike the constructor's water.
  FAtNum.Fill(0);
  FAtWgt.Fill(0);
  FAtCnt.Fill(0);
  RepaintFormula();
}

void TMolForm::Assign(const TPersistent* Source) {
  if (const auto* src = dynamic_cast<const TMolForm*>(Source)) {
    FAlignment = src->FAlignment;
    FColorBkg = src->FColorBkg;
    FColorTxt = src->FColorTxt;
    FBFLeng = src->FBFLeng;
    FPermutCnt = src->FPermutCnt;
    FMassBForm = src->FMassBForm;
    FTolBForm = src->FTolBForm;
    FUseDeuterium = src->FUseDeuterium;
    FShowAsText = src->FShowAsText;
    // The background mode is switched only when the flag really changes.
    if (FTransparent != src->FTransparent) {
      FTransparent = src->FTransparent;
      SetTransparentBackground(FTransparent);
    }
    FFormulStr = src->FFormulStr;
    FAtNum = src->FAtNum;
    FAtWgt = src->FAtWgt;
    FAtCnt = src->FAtCnt;
    FIsotVis = src->FIsotVis;
    FLowBForm = src->FLowBForm;
    FHighBForm = src->FHighBForm;
    RepaintFormula();
    return;
  }
  TGraphicControl::Assign(Source);
}

void TMolForm::AssignTo(TPersistent* Dest) const {
  if (auto* dst = dynamic_cast<TMolForm*>(Dest)) {
    // Copying into another TMolForm is done by the destination's Assign, so both directions copy
    // the same fields.
    dst->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

bool TMolForm::InitFindFormula(double mass, double tol, const TFormulaRec& LowF, const TFormulaRec& HighF) {
  // A record claiming more entries than it has would lead the search outside it.
  if (HighF.FLeng < 0 || HighF.FLeng > MaxFormulaEntries) return false;
  FMassBForm = mass;
  FTolBForm = tol;
  FLowBForm = LowF;
  FHighBForm = HighF;
  FPermutCnt.Fill(0);
  // The search starts from the upper counts. LowF is read by position up to HighF's length, so its
  // entries must line up with HighF's.
  for (int32_t i = 1; i <= HighF.FLeng; ++i) FPermutCnt[i] = HighF.AtCnt[i];
  return true;
}

bool TMolForm::FindFormulaIntern(bool NominalMass, bool CheckPlausibility) {
  const int32_t n = FHighBForm.FLeng;
  // The nominal search compares with the mass rounded to an integer, so 46.04 becomes 46. The
  // exact search uses FMassBForm within FTolBForm.
  const double target = std::nearbyint(FMassBForm);
  bool found = false, exhausted = false;
  TOneBased<int32_t, MaxFormulaEntries> hit;
  while (!found && !exhausted) {
    bool fits;
    if (NominalMass) {
      int64_t sum = 0;
      for (int32_t i = 1; i <= n; ++i) sum += static_cast<int64_t>(FHighBForm.AtWgt[i]) * FPermutCnt[i];
      // Sums of mass number x count are integers, so comparing them as doubles with the rounded
      // target is exact.
      fits = static_cast<double>(sum) == target;
    } else {
      double sum = 0.0;
      for (int32_t i = 1; i <= n; ++i) sum += ExactAtWeight(FHighBForm.AtNum[i]) * FPermutCnt[i];
      fits = std::fabs(sum - FMassBForm) < FTolBForm;
    }
    if (fits && CheckPlausibility) {
      // The test 2 + N + 2C >= H + halogens requires a ring-and-double-bond count that is not
      // negative. C2 H6 gives 6 >= 6 and passes; C2 H8 gives 6 < 8 and is rejected.
      int64_t lhs = 2, rhs = 0;
      for (int32_t i = 1; i <= n; ++i) {
        switch (FHighBForm.AtNum[i]) {
          case 7: lhs += FPermutCnt[i]; break;
          case 6: lhs += 2 * static_cast<int64_t>(FPermutCnt[i]); break;
          case 1: case 9: case 17: case 35: case 53: rhs += FPermutCnt[i]; break;
          default: break;
        }
      }
      fits = lhs >= rhs;
    }
    if (fits) {
      found = true;
      // The hit is saved here because the counter still steps on below after a hit.
      hit = FPermutCnt;
    }
    // On to the next candidate: the last position counts down first.
    int32_t i = n;
    // Steps like an odometer: the last position drops by one, and below its lower bound it returns
    // to its upper bound while the position before it drops. The next call therefore resumes with
    // the candidate after a hit. Once the last candidate is passed, all counts are back at
    // HighF's, so a further call starts over.
    for (;;) {
      if (i < 1) {
        exhausted = true;
        break;
      }
      if (--FPermutCnt[i] >= FLowBForm.AtCnt[i]) break;
      FPermutCnt[i] = FHighBForm.AtCnt[i];
      --i;
    }
  }
  // On failure the held entries stay as they were; only a hit replaces them.
  if (found) {
    FBFLeng = n;
    for (int32_t i = 1; i <= n; ++i) {
      FAtNum[i] = FHighBForm.AtNum[i];
      FAtWgt[i] = FHighBForm.AtWgt[i];
      FAtCnt[i] = static_cast<uint16_t>(hit[i]);
    }
  }
  RepaintFormula();
  return found;
}

void TMolForm::Paint() {
  if (!Visible()) return;
  TCanvas* cv = Canvas();
  // The small font is 0.8 of the control's font size, rounded, plus 1: size 10 gives 9.
  const int32_t smallSize = static_cast<int32_t>(std::nearbyint(0.8 * Font()->Size())) + 1;
  cv->SetFont(Font());
  cv->Font()->SetSize(smallSize);
  const int32_t h = 2 * cv->TextHeight("M");
  // The height follows the font: twice the small text height of "M".
  if (h != Height()) SetHeight(h);
  if (Width() <= 0 || Height() <= 0) return;

  // The pieces of text with their size (true = small) and row.
  struct Piece {
    std::string Text;
    bool Small;
    int32_t Y;
  };
  std::vector<Piece> pieces;
  // Mass numbers sit at the top, symbols a fifth of the height down, and counts a quarter of the
  // height plus the small size down.
  const int32_t ySymbol = h / 5, yMass = 0, yCount = h / 4 + smallSize;
  if (FShowAsText) {
    // As text, the stored string is drawn as typed, not the entries.
    pieces.push_back({FFormulStr, false, ySymbol});
  } else {
    for (int32_t i = 1; i <= FBFLeng; ++i) {
      if (FAtCnt[i] == 0) continue;
      const bool deuterium = FUseDeuterium && FAtNum[i] == 1 && FAtWgt[i] == 2;
      // ivSpecial shows the mass only where it differs from the element's IntAtWeight value.
      bool showMass = FIsotVis == TIsotVisib::ivAlways ||
                      (FIsotVis == TIsotVisib::ivSpecial && FAtWgt[i] != IntAtWeight(FAtNum[i]));
      // Hydrogen of mass 2 drawn as D never carries a mass number. With FUseDeuterium off it is
      // drawn as H, with its mass shown according to FIsotVis.
      if (deuterium) showMass = false;
      if (showMass) pieces.push_back({std::to_string(FAtWgt[i]), true, yMass});
      pieces.push_back({deuterium ? std::string("D") : CElemSymb(FAtNum[i]), false, ySymbol});
      if (FAtCnt[i] > 1) pieces.push_back({std::to_string(FAtCnt[i]), true, yCount});
    }
  }
  std::vector<int32_t> widths;
  int32_t total = 0;
  // Each piece is measured at its own size, so the strip's total width is right for alignment.
  for (const Piece& p : pieces) {
    cv->SetFont(Font());
    if (p.Small) cv->Font()->SetSize(smallSize);
    widths.push_back(cv->TextWidth(p.Text));
    total += widths.back();
  }

  if (FTransparent) {
    TControl::Paint();  // a clear transparent image
  } else {
    cv->Brush()->SetStyle(TBrushStyle::bsSolid);
    cv->Brush()->SetColor(FColorBkg);
    cv->FillRect(ClientRect());
  }
  // The strip of text starts at x = 1 when left-aligned.
  int32_t x = 1;
  // Centring example: a width of 120 and a strip 40 wide start the text at x = 40.
  if (FAlignment == TAlignment::taRightJustify)
    x = Width() - total;
  else if (FAlignment == TAlignment::taCenter)
    x = (Width() - total) / 2;
  // With a clear brush the text draws no box over the filled or transparent background.
  cv->Brush()->SetStyle(TBrushStyle::bsClear);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    cv->SetFont(Font());
    if (pieces[k].Small) cv->Font()->SetSize(smallSize);
    cv->Font()->SetColor(FColorTxt);
    cv->TextOut(x, pieces[k].Y, pieces[k].Text);
    x += widths[k];
  }
}

}  // namespace qyr
