// Molecular formulas: the formula record that connection tables fill, and TMolForm, a
// graphic control that holds a formula of up to 20 entries (element, mass number, count),
// reads and writes it as text, computes its weights, compares formulas, searches the
// formulas that fit a mass and shows the formula with subscripted counts.
#pragma once

#include <cstdint>
#include <string>

#include "chem/QYR_cform_types.h"
#include "platform/Controls.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TMolForm : public TGraphicControl {
 public:
  explicit TMolForm(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TColor ColorBkg() const { return FColorBkg; }
  void SetColorBkg(TColor Value);
  TColor ColorTxt() const { return FColorTxt; }
  void SetColorTxt(TColor Value);
  TIsotVisib IsotopeVis() const { return FIsotVis; }
  void SetIsotopeVis(TIsotVisib Value) { SetIsotVis(Value); }
  void SetIsotVis(TIsotVisib Value);
  // Reading gives AsString(1); writing parses the text (bracket groups allowed).
  std::string MolFormula() const { return GetMolFormula(); }
  void SetMolFormula(const std::string& s);
  std::string GetMolFormula() const;
  bool ShowAsText() const { return FShowAsText; }
  void SetShowAsText(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool UseDeuterium() const { return FUseDeuterium; }
  void SetUseDeuterium(bool Value) { SetUseDeuter(Value); }
  void SetUseDeuter(bool Value);

  // Number of entries; writing accepts 1..20 only.
  int32_t NumAtoms() const { return GetNumAtoms(); }
  int32_t GetNumAtoms() const { return FBFLeng; }
  void SetNumAtoms(int32_t Value);
  // Entry idx (1..NumAtoms); 0 for other indexes.  The setters ignore other indexes,
  // atomic numbers outside 1..103 and mass numbers or counts outside 0..65535; they do
  // not repaint.
  int32_t AtNum(int32_t idx) const { return GetAtNum(idx); }
  int32_t AtWgt(int32_t idx) const { return GetAtWgt(idx); }
  int32_t AtCnt(int32_t idx) const { return GetAtCnt(idx); }
  int32_t GetAtNum(int32_t idx) const;
  int32_t GetAtWgt(int32_t idx) const;
  int32_t GetAtCnt(int32_t idx) const;
  void SetAtNum(int32_t idx, int32_t Value);
  void SetAtWgt(int32_t idx, int32_t Value);
  void SetAtCnt(int32_t idx, int32_t Value);

  // Parses a formula with bracket groups, as "(C H3)3 C Cl"; replaces the entries.
  void ScanMolFormula(const std::string& mform);
  // Parses a formula without bracket groups and appends its parts; the stored text stays.
  void ReadFromString(const std::string& Instring);
  // Reads one part (mass number, symbol, count) from position index (1-based) on and
  // leaves index on the character that ended it.  False when no valid part was read.
  bool ScanNextFormPart(const std::string& Instring, int32_t& index, int32_t& AtNr, int32_t& AtWt,
                        int32_t& AtNum) const;
  // The entries as text, each followed by one blank; format 1 puts the mass numbers in
  // front.  Empty when there are no entries.
  std::string AsString(int32_t fmt) const;
  // One entry as text: symbol ("D" for hydrogen of mass 2) and count above 1; format 1
  // puts the mass number in front and writes every count, so that the text reads back.
  // Empty for an unknown element or a count of 0.
  static std::string ChemElem(int32_t AtNum, int32_t AtWgt, int32_t AtCnt, uint8_t Fmt);

  double ChemMolWgt() const;
  double ExactMolWgt() const;
  // Sum of mass number x count (64 bits: 20 entries of 65535 x 65535 exceed 32).
  int64_t NominalMolWgt() const;
  // -2 when either formula is empty, 0 equal, 1 this one contains the other, 2 the other
  // contains this one, -1 neither.
  int32_t CompareTo(const TMolForm* OtherFormula) const;

  void Clear();
  void ShowIt() { RepaintFormula(); }
  void Assign(const TPersistent* Source) override;

  // The formula search: candidates take the elements and mass numbers of HighF, with the
  // count of each position running from HighF's down to LowF's.
  bool InitFindFormula(double mass, double tol, const TFormulaRec& LowF, const TFormulaRec& HighF);
  bool FindFormulaNominalMass(bool CheckPlausibility) { return FindFormulaIntern(true, CheckPlausibility); }
  bool FindFormulaExactMass(bool CheckPlausibility) { return FindFormulaIntern(false, CheckPlausibility); }

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void Paint() override;

 private:
  bool FindFormulaIntern(bool NominalMass, bool CheckPlausibility);
  void AppendEntry(int32_t atNum, int32_t atWgt, int32_t atCnt);
  // Invalidates when transparent, else paints at once.
  void RepaintFormula();

  TAlignment FAlignment = TAlignment::taCenter;
  TColor FColorBkg = clBtnFace;
  TColor FColorTxt = 0x000000;
  int32_t FBFLeng = 2;
  TOneBased<int32_t, MaxFormulaEntries> FPermutCnt;
  double FMassBForm = 0.0;
  double FTolBForm = 0.05;
  bool FUseDeuterium = true;
  bool FShowAsText = false;
  bool FTransparent = false;
  std::string FFormulStr = "H2O";
  TOneBased<uint8_t, MaxFormulaEntries> FAtNum;
  TOneBased<uint16_t, MaxFormulaEntries> FAtWgt;
  TOneBased<uint16_t, MaxFormulaEntries> FAtCnt;
  TIsotVisib FIsotVis = TIsotVisib::ivSpecial;
  TFormulaRec FLowBForm;
  TFormulaRec FHighBForm;
};

}  // namespace qyr
QYR_PUBLIC_END
