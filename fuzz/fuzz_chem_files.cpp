// The structure file readers of the connection table: the MDL connection table, molfile
// and SD file (from files and streams) and the clear-text blocks "CONTAB" and "CTABG".
// The first byte chooses the reader; a table that was read is written again by every
// writer.
#include <string>

#include "chem/QYR_cstruct.h"
#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"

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
      while (!f.Eof()) QYR_FUZZ_GUARD(t.ReadFromMDLSDFile(f, props));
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
  // Whatever was read must write and read back without harm.
  TMemoryStream mol;
  std::string user = "FZ";
  QYR_FUZZ_GUARD(t.WriteToMDLMolStream(&mol, user, "fuzz", 1, "seed"));
  mol.SetPosition(0);
  TCTab back(nullptr);
  QYR_FUZZ_GUARD(back.ReadFromMDLMolStream(&mol));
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
