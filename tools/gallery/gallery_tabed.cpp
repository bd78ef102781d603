// The table editor.
#include "gui/QYR_ntabed.h"
#include "platform/Forms.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

namespace {

gallery::Section tabedSection("40-gui-tabed", [](gallery::Shots& g) {
  g.Form({"tabed.png", "TNTabEd",
          "A table editor over a 5 x 8 data table: cells marked A (red), B (blue) and both (purple), "
          "a nominal column shown by its level identifiers, an empty and an undefined cell, and a "
          "selected block of cells; the corner shows the selection's top-left cell."},
         520, 250, [](TForm* f) {
           auto* ed = new TNTabEd(f);
           ed->SetParent(f);
           ed->SetBounds(0, 0, 520, 250);
           // This gives 5 columns by 8 rows, matching SetElem(column, row) in the loop below.
           ed->Redimension(5, 8);
           TDataTable* t = ed->Data;
           // Column 4 is nominal with IDs 1 to 3. The loop stores r % 3 + 1, which is always 1, 2
           // or 3, so every cell shows a level name (r = 1 gives 2, "medium").
           t->SetMScaleType(4, TMScaleType::stNominal);
           t->SetNominalID(4, 1, "low");
           t->SetNominalID(4, 2, "medium");
           t->SetNominalID(4, 3, "high");
           for (int r = 1; r <= 8; ++r) {
             ed->SetRowName(r, "Sample " + std::to_string(r));
             // The row attribute cycles 2, 3, 1 as r goes 1, 2, 3.
             ed->SetRowAttrib(r, static_cast<uint8_t>(r % 3 + 1));
             ed->SetElem(1, r, 0.25 * r * r);
             ed->SetElem(2, r, 100.0 / r);
             ed->SetElem(3, r, -3.5 + r);
             ed->SetElem(4, r, r % 3 + 1);
             ed->SetElem(5, r, 1e-4 * r);
           }
           ed->SetColName(1, "Area");
           ed->SetColName(2, "Flow");
           ed->SetColName(3, "Offset");
           ed->SetColName(4, "Level");
           ed->SetColName(5, "Rate");
           ed->SetDecPlaces(1, 2);
           ed->SetDecPlaces(3, 1);
           ed->SetDecPlaces(5, -1);
           ed->SetElemMarkedA(1, 2, true);
           ed->SetElemMarkedA(2, 3, true);
           ed->SetElemMarkedB(1, 5, true);
           // Cell (3, 4) gets both A and B, which the caption shows as purple.
           ed->SetElemMarkedA(3, 4, true);
           ed->SetElemMarkedB(3, 4, true);
           ed->SetIsEmpty(5, 2, true);
           ed->SetCellState(2, 7, csUndefined);
           ed->SetSelection(TGridRect{3, 5, 4, 7});
         });
});

}  // namespace
