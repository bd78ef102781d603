// A molecule viewer: shows the structure of an MDL molfile given on the command line (or
// a built-in phenol), with its formula weight, and names the atom under the mouse.
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <numbers>
#include <string>

#include "chem/QYR_ChemGrph.h"
#include "chem/QYR_cstruct.h"
#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "../run_form.h"

using namespace qyr;

namespace {

// Phenol as an MDL molfile (V2000): a regular hexagon of bond length 1.4 and the oxygen
// at a greater y than its first atom.  The structure drawing keeps the file's y axis and
// draws it growing downwards, so the oxygen shows below the ring.
std::string PhenolMolfile() {
  std::string mol = "phenol\n  example\n\n  7  7  0  0  0  0  0  0  0  0999 V2000\n";
  char line[96];
  for (int i = 0; i < 6; ++i) {
    const double a = std::numbers::pi / 2 + i * std::numbers::pi / 3;
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f C   0  0  0  0  0  0  0  0  0  0  0  0\n",
                  1.4 * std::cos(a), 1.4 * std::sin(a), 0.0);
    mol += line;
  }
  mol += "    0.0000    2.8000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n";
  const int bonds[7][3] = {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, 1}, {1, 7, 1}};
  for (const auto& b : bonds) {
    std::snprintf(line, sizeof line, "%3d%3d%3d  0\n", b[0], b[1], b[2]);
    mol += line;
  }
  return mol + "M  END\n";
}

class TViewerForm : public TForm {
 public:
  TViewerForm(TComponent* AOwner, const std::string& MolFile) : TForm(AOwner) {
    SetCaption(MolFile.empty() ? "phenol" : MolFile);
    SetClientWidth(520);
    SetClientHeight(440);

    Status = new TLabel(this);
    Status->SetParent(this);
    Status->SetAlign(TAlign::alBottom);
    Status->SetHeight(20);

    Graph = new TChemGraph(this);
    Graph->SetName("Structure");
    Graph->SetParent(this);
    Graph->SetAlign(TAlign::alClient);
    Graph->SetDisplayMode(TCGDispMode::dmHeteroOnly);
    Graph->SetMaxBondLeng(60);  // pixels: small molecules are not blown up to the window

    bool read = false;
    if (MolFile.empty()) {
      TStringStream text(PhenolMolfile());
      read = Graph->Structure->ReadFromMDLMolStream(&text);
    } else {
      TTextFile f(MolFile);
      f.Reset();
      read = Graph->Structure->ReadFromMDLMolFile(f);
    }
    if (!read) throw EInOutError("no structure in " + (MolFile.empty() ? std::string("phenol") : MolFile));
    char text[80];
    std::snprintf(text, sizeof text, "%d atoms, %.2f g/mol", Graph->Structure->NAtoms(),
                  Graph->Structure->CalcChemMolWeight());
    Summary = text;
    Status->SetCaption(Summary);

    // An event holds one handler.  To add to a handler that is already there, keep it and
    // call it from the new one.
    TMoveOverStructEvent previous = Graph->OnMoveOverStruct;
    Graph->OnMoveOverStruct = [this, previous](TObject* Sender, int32_t Atom, double Dist, TShiftState Shift,
                                               double X, double Y) {
      if (previous) previous(Sender, Atom, Dist, Shift, X, Y);
      Status->SetCaption(Dist < 0.5 ? Summary + "; atom " + std::to_string(Atom) : Summary);
    };
  }

 private:
  TChemGraph* Graph;
  TLabel* Status;
  std::string Summary;
};

}  // namespace

int main(int argc, char** argv) {
  const examples::TCommandLine args = examples::ParseCommandLine(argc, argv);
  if (!args.Valid || args.Files.size() > 1) {
    std::fputs("usage: molecule_viewer [--screenshot FILE] [MOLFILE]\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  try {
    auto form = std::make_unique<TViewerForm>(nullptr, args.Files.empty() ? std::string() : args.Files[0]);
    return examples::RunForm(form.get(), args.Screenshot);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "molecule_viewer: %s\n", e.what());
    return 1;
  }
}
