// The structure file readers of the connection table: the MDL connection table, molfile
// and SD file (from files and streams) and the clear-text blocks "CONTAB" and "CTABG".
// The first byte chooses the reader; a table that was read is written again by every
// writer, and the MDL molfile read back must give its charges and mass numbers.  An SD record read with data items is written again (molfile and items) and cut
// inside its last item: it must read as a damaged record.  The hydrogen count of what was
// read is never below 0, the formula holds that many hydrogens, and the MOLCONN file lists
// no negative count and adds up to it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "chem/QYR_cstruct.h"
#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"

namespace {

// The formula and the MOLCONN file hold the hydrogen count of the table.
void HydrogensAgree(const qyr::TCTab& t, const std::string& out) {
  using namespace qyr;
  const int32_t h = t.CalcMissingH();
  if (h < 0) fuzz::Finding("hydrogen count", "below 0");
  TFormulaRec form;
  if (t.CalcMolecularFormula(form)) {
    int32_t inFormula = 0;
    for (int32_t i = 1; i <= form.FLeng; ++i)
      if (form.AtNum[i] == 1) inFormula += form.AtCnt[i];
    if (inFormula != std::min(h, 65535))
      fuzz::Finding("hydrogen count", "the formula holds " + std::to_string(inFormula) + ", CalcMissingH " +
                                          std::to_string(h));
  }
  bool written = false;
  QYR_FUZZ_GUARD({
    TTextFile w(out);
    w.Rewrite();
    t.WriteToMolConnXFile(7, w);
    w.CloseFile();
    written = true;
  });
  if (!written) return;
  std::ifstream in(out);
  std::string line;
  int32_t sum = 0, n = 0;
  for (; std::getline(in, line); ++n) {
    if (n < 2) continue;
    const int32_t c = line.size() >= 11 ? std::stoi(line.substr(8, 3)) : -1;
    if (c < 0) fuzz::Finding("MOLCONN writer", "a hydrogen count below 0: " + line);
    sum += c;
  }
  if (sum != h) fuzz::Finding("MOLCONN writer", "the counts add up to " + std::to_string(sum) + ", not " + std::to_string(h));
}

void CutRecordIsDamaged(const qyr::TCTab& t, const qyr::TProps& props) {
  using namespace qyr;
  std::string items;
  for (int32_t i = 1; i <= MaxProps; ++i)
    if (!props[i].ID.empty()) {
      char value[64];
      std::snprintf(value, sizeof value, "%.9g", props[i].Par);
      items += "> <" + props[i].ID + ">\r\n" + value + "\r\n\r\n";
    }
  if (items.empty()) return;
  TMemoryStream mol;
  std::string user = "FZ";
  bool written = false;
  QYR_FUZZ_GUARD(t.WriteToMDLMolStream(&mol, user, "fuzz", 1, "seed"); written = true);
  if (!written) return;
  // Without the blank line that ends the last item, and without the record's end.
  const std::string text =
      std::string(reinterpret_cast<const char*>(mol.Memory()), static_cast<std::size_t>(mol.Size())) +
      items.substr(0, items.size() - 2);
  const std::string& name = fuzz::InputFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), ".cut.sdf");
  TTextFile f(name);
  f.Reset();
  TCTab back(nullptr);
  TProps p;
  bool r = false;
  QYR_FUZZ_GUARD(r = back.ReadFromMDLSDFile(f, p));
  if (r) fuzz::Finding("SD record cut inside a data item", "read as whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string& name = fuzz::InputFile(Data, Size, ".mol");
  TCTab t(nullptr);
  switch (mode % 7) {
    case 0: {
      TTextFile f(name);
      f.Reset();
      QYR_FUZZ_GUARD(t.ReadFromMDLCTabFile(f));
      break;
    }
    case 1: {
      TTextFile f(name);
      f.Reset();
      QYR_FUZZ_GUARD(t.ReadFromMDLMolFile(f));
      break;
    }
    case 2: {
      // Every record: each call reads at least the four lines of a record's head.
      TTextFile f(name);
      f.Reset();
      TProps props;
      while (!f.Eof()) {
        bool r = false;
        QYR_FUZZ_GUARD(r = t.ReadFromMDLSDFile(f, props));
        if (r) CutRecordIsDamaged(t, props);
      }
      break;
    }
    case 3: {
      TStringStream s(fuzz::AsText(Data, Size));
      QYR_FUZZ_GUARD(t.ReadFromMDLMolStream(&s));
      break;
    }
    case 4: {
      TStringStream s(fuzz::AsText(Data, Size));
      QYR_FUZZ_GUARD(t.ReadFromMDLCTabStream(&s));
      break;
    }
    case 5: {
      TTextFile f(name);
      f.Reset();
      QYR_FUZZ_GUARD(t.ReadFromClearTextFile(f));
      break;
    }
    default: {
      TTextFile f(name);
      f.Reset();
      QYR_FUZZ_GUARD(t.ReadFromClearTextFileCTABG(f));
      break;
    }
  }
  // Whatever charges and connection lists were read, the hydrogen count is not negative and
  // the formula and the MOLCONN file agree with it.
  HydrogensAgree(t, name + ".mcx");
  // Whatever was read must write and read back without harm, with its charges and mass
  // numbers (a mass number of 0 is written as none).
  TMemoryStream mol;
  std::string user = "FZ";
  bool written = false;
  QYR_FUZZ_GUARD(t.WriteToMDLMolStream(&mol, user, "fuzz", 1, "seed"); written = true);
  mol.SetPosition(0);
  TCTab back(nullptr);
  QYR_FUZZ_GUARD(back.ReadFromMDLMolStream(&mol));
  if (written && t.NAtoms() > 0) {
    if (back.NAtoms() != t.NAtoms()) fuzz::Finding("MDL writer", "the atoms written do not read back");
    for (int32_t i = 1; i <= t.NAtoms(); ++i)
      if (back.GetCharge(i) != t.GetCharge(i) || (t.GetAtWeight(i) != 0 && back.GetAtWeight(i) != t.GetAtWeight(i)))
        fuzz::Finding("MDL writer", "the charge or mass number of atom " + std::to_string(i) + " reads back changed");
  }
  const std::string out = name + ".out";
  QYR_FUZZ_GUARD({
    TTextFile w(out);
    w.Rewrite();
    t.WriteToClearTextFile(w);
    t.WriteToMolConnXFile(7, w);
    w.CloseFile();
    TTextFile r(out);
    r.Reset();
    back.ReadFromClearTextFile(r);
  });
  return 0;
}
