// The connection table of one chemical structure: up to 63 atoms, each with its element,
// mass number, charge, two marker bytes, up to 10 connections with their bond types and
// its coordinates.  Editing, hydrogen counts, formula and weight, CAS number, geometry,
// copying and merging; ring perception, atom attributes, fragment codes, functional group
// counts and the substructure search; readers and writers of structure files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Watchers.h"
#include "base/QYR_qyrbase.h"
#include "chem/QYR_cform_types.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Raised by the structure writers when a value does not fit its file field.
class EQYRCStructError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

constexpr int32_t MaxAtoms = 63;     // atoms of one table, numbered 1..63
constexpr int32_t MaxConn = 10;      // connections of one atom
constexpr int32_t MaxRings = 100;    // rings of one ring list
constexpr int32_t MaxProps = 20;     // named data items of one SD record

using BondListType = TOneBased<uint8_t, MaxConn>;
// One byte per atom number (the atoms matched by the substructure search).
using AtFlagType = TOneBased<uint8_t, MaxAtoms>;

struct AtListType {
  int32_t NrAtoms = 0;
  TOneBased<int32_t, MaxAtoms> AtList;
};

// One ring as its atoms in order around it (the last bonded to the first).
struct RingType {
  uint8_t RingSize = 0;
  TOneBased<uint8_t, 64> AtList;
};

struct RingListType {
  int32_t NrOfRings = 0;
  TOneBased<RingType, MaxRings> RList;
};

// A named numeric data item of an SD record; ID holds at most 15 bytes.
struct TPropRec {
  std::string ID;
  double Par = 0.0;
};
using TProps = TOneBased<TPropRec, MaxProps>;

enum class CoordUnitType { cuUnknown, cuPixel, cuNanoM, cuPicoM, cuAngstrom };

// The functional groups FragmentCount counts.
enum class FrgType {
  NSglBnd, NCCSgl, NDblBnd, NCCDbl, NTrplBnd, NCCTrpl, NAroBnd, NBranch, XCnt, COOH, COO, NO2, AnyCO, AroCl,
  AroBr, AnyOH, PhOH, NH2, NHR, NR2, NCON, CN, CONR2, CHO, COX, AnySO, OCH3, NO, NNH2
};

enum class SSSMode { smSkeleton, smAtoms, smBonds, smAtomAndBonds };

// One atom.  Connection slots are packed from slot 1; 0 marks an empty slot.  Bond types
// are 1 single, 2 double, 3 triple, 4 aromatic.
struct CTElem {
  uint8_t AtNum = 0;
  uint16_t AtWeight = 0;  // nominal mass number (some elements exceed 255)
  uint8_t AtFlag = 0;     // free marker: anchor labels, visited marks of the ring search
  uint8_t Attrib = 0;     // attribute bits of CalcAttributes
  int8_t Charge = 0;
  BondListType ConnTo;
  BondListType TypConn;
  TOneBased<float, 3> Coords;
  int32_t AtDispAtb = static_cast<int32_t>(0x80000000u);
  bool operator==(const CTElem&) const = default;
};

// Resets every field of the record; AtDispAtb becomes $80000000.
void ClearCTElem(CTElem& AtomRec);

// True when some ring of the list holds every atom of Ring.
bool RingInRingList(const RingType& Ring, const RingListType& RingList);
// The text form of a fragment code, "ERROR" for a negative code.
std::string FragmentStr(int32_t FrgCode);

// The trace of the substructure search: off while the name is empty (the default);
// otherwise every matching step appends four lines to that file.  Shared by all tables.
const std::string& SubStrucTraceFile();
void SetSubStrucTraceFile(const std::string& FileName);

// Every change raises the change notice (see TChangeNotifier): the controls that show a
// table watch its ChangeWatchers, OnChange is the program's.
class TCTab : public TComponent, public TChangeNotifier {
 public:
  explicit TCTab(TComponent* AOwner);

  // ---------------------------------------------------------------- properties
  std::string CASNr() const { return GetCASNr(); }
  std::string GetCASNr() const;
  // Takes a CAS text with a correct check digit; keeps the old number otherwise.
  void SetCASNr(const std::string& s);
  const std::string& StrucName() const { return FStrucName; }
  void SetStrucName(const std::string& Value) { FStrucName = Value; }

  int32_t NAtoms() const { return FNumValidAtoms; }
  // Changes the count only; values outside 0..63 are refused.
  void SetNAtoms(int32_t Value);
  int64_t BinCASNr() const { return FCASNr; }
  void SetBinCASNr(int64_t Value) { FCASNr = Value; }
  CoordUnitType CoordUnits() const { return FCoordUnit; }
  void SetCoordUnits(CoordUnitType Value) { FCoordUnit = Value; }
  bool CoordinatesPresent() const { return GetCoordsPresent(); }
  void SetCoordinatesPresent(bool Value) { SetCoordsPresent(Value); }
  bool GetCoordsPresent() const;
  void SetCoordsPresent(bool Value);

  // Atom fields of atom AtIx (1..NAtoms).  Getters give 0 for other atoms, connection
  // indexes outside 1..10 and dimensions outside 1..3; setters then change nothing.
  int32_t AtNum(int32_t AtIx) const { return GetAtNum(AtIx); }
  int32_t AtWeight(int32_t AtIx) const { return GetAtWeight(AtIx); }
  int32_t AtFlag(int32_t AtIx) const { return GetAtFlag(AtIx); }
  int32_t AtAttrib(int32_t AtIx) const { return GetAttrib(AtIx); }
  int32_t AtCharge(int32_t AtIx) const { return GetCharge(AtIx); }
  int32_t AtConnTo(int32_t AtIx, int32_t ConnIx) const { return GetConnTo(AtIx, ConnIx); }
  int32_t AtTypConn(int32_t AtIx, int32_t ConnIx) const { return GetTypConn(AtIx, ConnIx); }
  float AtCoords(int32_t AtIx, int32_t DimIx) const { return GetCoords(AtIx, DimIx); }
  CTElem AtomEntries(int32_t AtIx) const { return GetAtomEntries(AtIx); }
  int32_t NBonds(int32_t AtIx) const { return GetNBonds(AtIx); }
  void SetAtAttrib(int32_t AtIx, int32_t Value) { SetAttrib(AtIx, Value); }
  void SetAtCharge(int32_t AtIx, int32_t Value) { SetCharge(AtIx, Value); }
  void SetAtConnTo(int32_t AtIx, int32_t ConnIx, int32_t Value) { SetConnTo(AtIx, ConnIx, Value); }
  void SetAtTypConn(int32_t AtIx, int32_t ConnIx, int32_t Value) { SetTypConn(AtIx, ConnIx, Value); }
  void SetAtCoords(int32_t AtIx, int32_t DimIx, float Value) { SetCoords(AtIx, DimIx, Value); }

  int32_t GetAtNum(int32_t AtIx) const;
  int32_t GetAtWeight(int32_t AtIx) const;
  int32_t GetAtFlag(int32_t AtIx) const;
  int32_t GetAttrib(int32_t AtIx) const;
  int32_t GetCharge(int32_t AtIx) const;
  int32_t GetConnTo(int32_t AtIx, int32_t ConnIx) const;
  int32_t GetTypConn(int32_t AtIx, int32_t ConnIx) const;
  float GetCoords(int32_t AtIx, int32_t DimIx) const;
  CTElem GetAtomEntries(int32_t AtIx) const;
  int32_t GetNBonds(int32_t AtIx) const;
  // Values that do not fit the field (atomic number outside 1..103, a byte field
  // outside 0..255, a mass number outside 0..65535, a charge outside -128..127) are
  // not stored.  Each setter that stores ends with Changed.
  void SetAtNum(int32_t AtIx, int32_t Value);
  void SetAtWeight(int32_t AtIx, int32_t Value);
  void SetAtFlag(int32_t AtIx, int32_t Value);
  void SetAttrib(int32_t AtIx, int32_t Value);
  void SetCharge(int32_t AtIx, int32_t Value);
  void SetConnTo(int32_t AtIx, int32_t ConnIx, int32_t Value);
  void SetTypConn(int32_t AtIx, int32_t ConnIx, int32_t Value);
  void SetCoords(int32_t AtIx, int32_t DimIx, float Value);
  void SetAtomEntries(int32_t AtIx, const CTElem& AE);

  // ---------------------------------------------------------------- editing
  void Clear();
  void Changed();
  // Appends an atom with the connections of its record (entered on its own side only);
  // false when the table is full.
  bool AddAtom(const CTElem& AtomRec);
  // Enters (or retypes) the bond to Connto in the list of atom AtIx only.  Atom numbers
  // outside 1..63 are ignored; a full list stays unchanged.
  void EnterConn(int32_t AtIx, int32_t Connto, int32_t TypConn);
  // Bonds both atoms (CType 1..4) or removes their bond (CType 0).
  bool MakeConnection(int32_t At1, int32_t At2, uint8_t CType);
  // Enters every bond into the list of its partner too.
  void MakeSymmetricConnections();
  uint8_t CheckConnect(int32_t At1, int32_t At2) const;
  // Deletes an atom, bonding its neighbours to each other; the last atom takes its number.
  void DeleteAtom(int32_t AtomNr);
  void RemoveHydrogen();
  int32_t MaxNBonds(int32_t& AtIx) const;
  bool ContainsUnconnectedAtom() const;
  int32_t AtomCount(uint8_t AtNum) const;
  int32_t FindNextEndAtom(int32_t AtIx) const;

  // ---------------------------------------------------------------- hydrogens, formula
  // The hydrogen count of a non-hydrogen atom (0 for hydrogen), one rule for all
  // elements: with v the standard valence (H, F, Cl, Br, I 1; O, S 2; B, N, P 3; C, Si,
  // Ge 4; else 0) and order the sum of the bond types (aromatic bonds 1 each, plus 1 when
  // there is any), v - order + Charge + the hydrogen atoms bonded to it while order < v
  // (never fewer than those hydrogen atoms, however negative the charge); otherwise those
  // hydrogen atoms only (phosphorus of bond order 4 one more; the uncharged nitrogen of an
  // isocyanide R-N#C one fewer, -1 without hydrogen atoms, balancing the hydrogen that its
  // terminal carbon gets when that carbon gets one).  The charge is thus added as for N,
  // O, S and P: ammonium gives 4, but a pyridinium nitrogen 0, a carbocation with three
  // bonds 2 and borohydride 2 (docs/chem-files.md lists more).  The sum over the atoms is
  // never negative and never fewer than the hydrogen atoms bonded to heavy atoms.
  int32_t NrHAtoms(int32_t AtIx) const;
  // The sum of NrHAtoms over all atoms.
  int32_t CalcMissingH() const;
  // Heavy atoms by element and mass number, hydrogens by CalcMissingH (hydrogen atoms of
  // the table with a mass number of their own under that number); C, H, N, O, S, P, F,
  // Cl, Br, I first.  False (BForm unchanged) when more than 20 entries are needed.
  bool CalcMolecularFormula(TFormulaRec& BForm) const;
  // Chemical weights of the heavy atoms and of CalcMissingH hydrogens; mass numbers do
  // not enter.
  double CalcChemMolWeight() const;
  bool CheckCASNr(int64_t CASNr) const;

  // ---------------------------------------------------------------- geometry
  void CalcMolCenter(double& spx, double& spy, double& spz) const;
  double CalcMolExtents(double& MinX, double& MinY, double& MaxX, double& MaxY, double& CentX,
                        double& CentY) const;
  int32_t FindAtomInBox(double x, double y, double z, double XRange, double YRange, double ZRange) const;
  void FindClosestAtom(double x, double y, double z, int32_t& ClosestAtom, double& Dist) const;
  void RotateWithPCA();

  // ---------------------------------------------------------------- copying, merging
  void CopyFrom(const TCTab* CTabSource);
  void JoinFragment(const TCTab* CTabSource);
  void LinkFragment(const TCTab* CtabSource);
  // 0 when both tables agree, else the OR of: $1 NAtoms, $2 StrucName (case of A..Z
  // ignored), $4 CoordUnits, $8 BinCASNr, and over all 63 atom records $10 AtNum, $20
  // AtWeight, $40 AtFlag, $80 Attrib, $100 Charge, $200/$400/$800 x/y/z, $1000 any
  // connection slot (the order of a list counts), $2000 any bond type slot.  AtDispAtb is
  // not compared.  $FFFF for a null source.
  uint16_t CompareWith(const TCTab* CTabSource) const;
  void ClearAttributes();

  // ---------------------------------------------------------------- rings, fragments
  // Bonds - atoms + connected pieces: the number of independent rings.
  int32_t RingsInMolecule() const;
  int32_t FindShortestRings(uint16_t AtomIx, RingListType& RingList);
  int32_t FindSSSR(RingListType& RingList);
  int32_t CalcAttributes();
  int32_t StripfromChains();
  int32_t FragmentCode(int32_t AtIx, int32_t& NOuterBonds) const;
  // The number of a functional group, found by the atoms' connections as the table holds
  // them (hydrogen atoms of the table count as connections; charges are not looked at
  // except by NO2).  COOH counts carbons with =O and an -O without further partner: acids
  // and their anions alike; COO those whose -O has a further partner (esters).  The
  // definitions of all groups are in docs/chem-files.md.
  int32_t FragmentCount(FrgType FrgCode) const;
  bool SumForContained(const TCTab* CTabSmall) const;
  bool SearchSubStruc(const TCTab* CTabSmall, AtFlagType& MatchedAtoms, bool CompareBonds) const;
  void MatchAtomTemplate(int8_t An, int8_t Nb, const BondListType& TypB, AtListType& AtomsMatched) const;

  // ---------------------------------------------------------------- files
  // The MDL readers take charges and mass numbers from the atom block, and from the
  // "M  CHG" and "M  ISO" lines for every atom those list.  They rescale the coordinates
  // (by the larger of 800 / x range and 600 / y range, each axis starting at 0) and keep
  // no stereo marks.  A text where the SD reader expects a number raises EInOutError naming
  // the text, the record and line of the file and the line's content.
  bool ReadFromMDLSDFile(TTextFile& f, TProps& Props);
  bool ReadFromMDLMolFile(TTextFile& f);
  bool ReadFromMDLCTabFile(TTextFile& f);
  bool ReadFromMDLMolStream(TStream* InStream);
  bool ReadFromMDLCTabStream(TStream* InStream);
  bool ReadFromClearTextFile(TTextFile& f);
  bool ReadConnTabBody(TTextFile& f);
  bool ReadFromClearTextFileCTABG(TTextFile& f);

  // The MDL writers write the coordinates as the table holds them (rescaled, for a table
  // read from an MDL file) and 0 in every stereo field.  When a charge (mass difference)
  // does not fit the atom block's code, "M  CHG" ("M  ISO") lines list every charged
  // (isotope-labelled) atom; the atom block keeps the codes it can hold.
  void WriteToMDLCTabFile(TTextFile& f) const;
  void WriteToMDLCTabStream(TStream* OutStream) const;
  // User is cut to its two initials; ProgName to eight characters; Regnum (0..999999)
  // goes into the registry-number field of the header's second line.
  void WriteToMDLMolFile(TTextFile& f, std::string& User, const std::string& ProgName, int32_t Regnum,
                         const std::string& comment) const;
  void WriteToMDLMolStream(TStream* OutStream, std::string& User, const std::string& ProgName, int32_t Regnum,
                           const std::string& comment) const;
  void WriteToClearTextFile(TTextFile& f) const;
  // The MOLCONN input form (docs/chem-files.md); CompoundID is the compound's number on
  // its first line.
  void WriteToMolConnXFile(int32_t CompoundID, TTextFile& f) const;

 private:
  bool ValidAtom(int32_t AtIx) const { return AtIx >= 1 && AtIx <= FNumValidAtoms; }
  // The terminal carbon whose hydrogen the neutral isocyanide nitrogen AtIx takes back in
  // NrHAtoms; 0 when AtIx balances none.
  int32_t BalancedIsocyanideCarbon(int32_t AtIx) const;
  // True when every bond is listed by both of its atoms.
  bool ListsSymmetric() const;
  int32_t ShortestRings(int32_t AtomIx, RingListType& RingList, bool Symmetric);
  // The lines of a connection table (counts, atoms, bonds, end line) for both MDL writers.
  std::string MDLCTabText() const;
  std::string MDLHeaderText(std::string& User, const std::string& ProgName, int32_t Regnum,
                            const std::string& comment) const;
  // Replaces the content by that of a table read from a file (keeping nothing of ours).
  void TakeContent(const TCTab& Work);

  int32_t FNumValidAtoms = 0;
  std::string FStrucName;
  int64_t FCASNr = 0;
  CoordUnitType FCoordUnit = CoordUnitType::cuUnknown;
  TOneBased<CTElem, MaxAtoms> FAtomEntries;
};

}  // namespace qyr
QYR_PUBLIC_END
