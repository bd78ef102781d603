// The gallery's chemistry section: the structure drawing control in its display modes.
#include <cmath>

#include "tools/gallery/gallery.h"

#include "chem/QYR_CData.h"
#include "chem/QYR_ChemGrph.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

using namespace qyr;

namespace {

// A benzene ring fused to a tetrahydropyridine with one double bond, a carboxylate (one
// double bond, a charged oxygen) and a propynyl group (a triple bond).  The ring nitrogen
// has an inverse blue label, the charged oxygen a bold red one.
void LoadSample(TCTab* t) {
  struct Atom {
    const char* el;
    double x, y;
  };
  const double k = 40 * std::sqrt(3.0) / 2;  // half the width of a hexagon of side 40
  const Atom atoms[] = {
      {"C", 200 + k, 180}, {"C", 200, 200},     {"C", 200 - k, 180},     {"C", 200 - k, 140},  // 1..4 benzene
      {"C", 200, 120},     {"C", 200 + k, 140},                                                 // 5, 6
      {"C", 200 - 2 * k, 200}, {"C", 200 - 3 * k, 180}, {"N", 200 - 3 * k, 140},            // 7..9
      {"C", 200 - 2 * k, 120},                                                                // 10
      {"C", 200 + 2 * k, 120}, {"O", 200 + 2 * k, 80},  {"O", 200 + 3 * k, 140},            // 11..13 COO-
      {"C", 200 + 2 * k, 200}, {"C", 200 + 3 * k, 220}, {"C", 200 + 4 * k, 240},            // 14..16 C#C-CH3
  };
  struct Bond {
    int a, b, type;
  };
  const Bond bonds[] = {{1, 2, 4},  {2, 3, 4},   {3, 4, 4},   {4, 5, 4},   {5, 6, 4},   {6, 1, 4},
                        {3, 7, 1},  {7, 8, 2},   {8, 9, 1},   {9, 10, 1},  {10, 4, 1},  {6, 11, 1},
                        {11, 12, 2}, {11, 13, 1}, {1, 14, 1}, {14, 15, 3}, {15, 16, 1}};
  t->Clear();
  for (const Atom& a : atoms) {
    CTElem e;
    e.AtNum = static_cast<uint8_t>(AtomicNumber(a.el));
    e.AtWeight = static_cast<uint16_t>(IntAtWeight(e.AtNum));
    e.Coords[1] = static_cast<float>(a.x);
    e.Coords[2] = static_cast<float>(a.y);
    t->AddAtom(e);
  }
  for (const Bond& b : bonds) t->MakeConnection(b.a, b.b, static_cast<uint8_t>(b.type));
  t->SetCharge(13, -1);
}

gallery::Section chem("70-chem", [](gallery::Shots& g) {
  g.Form({"chemgraph.png", "TChemGraph",
          "One structure in the four display modes (skeleton, hetero atoms, all atoms, atom numbers): aromatic "
          "bonds dashed, a double and a triple bond, a charged oxygen in bold red and the ring nitrogen with an "
          "inverse blue label; raised frames."},
         630, 460, [](TForm* f) {
           const TCGDispMode modes[] = {TCGDispMode::dmSkeleton, TCGDispMode::dmHeteroOnly, TCGDispMode::dmAllAtoms,
                                        TCGDispMode::dmNumbers};
           const char* names[] = {"dmSkeleton", "dmHeteroOnly", "dmAllAtoms", "dmNumbers"};
           for (int i = 0; i < 4; ++i) {
             const int x = 10 + (i % 2) * 310, y = 10 + (i / 2) * 225;
             auto* l = new TLabel(f);
             l->SetParent(f);
             l->SetBounds(x, y, 300, 16);
             l->SetCaption(names[i]);
             auto* c = new TChemGraph(f);
             c->SetParent(f);
             c->SetBounds(x, y + 18, 300, 200);
             c->SetSuppressPaint(true);
             c->SetColorBkg(clWhite);
             c->SetMaxBondLeng(36);
             c->SetDisplayMode(modes[i]);
             LoadSample(c->Structure);
             c->SetAtColor(9, clBlue);
             c->SetVisAttrib(9, 2);
             c->SetAtColor(13, clRed);
             c->SetVisAttrib(13, 1);
             c->SetSuppressPaint(false);
           }
         });
});

}  // namespace
