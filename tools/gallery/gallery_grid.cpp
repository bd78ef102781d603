// The platform's grid and tree view.
#include <string>

#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/TreeView.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

namespace {

// A grid whose "Unit" column picks from a list, with the editor always open.
class UnitGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;

 protected:
  // The row is ignored: every cell in column 3 ("Unit") gets a pick list, and every other column a
  // simple editor.
  TEditStyle GetEditStyle(int32_t ACol, int32_t) override {
    return ACol == 3 ? TEditStyle::esPickList : TEditStyle::esSimple;
  }
};

// Fills the header row 0 and rows 1 to RowCount() - 1 in columns 0..4 only, so it must run after
// SetRowCount; any further columns stay empty.
void Fill(TStringGrid* g) {
  const char* head[] = {"", "Sample", "Value", "Unit", "Flag"};
  const char* names[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa"};
  for (int c = 0; c < 5; ++c) g->SetCells(c, 0, head[c]);
  for (int r = 1; r < g->RowCount(); ++r) {
    g->SetCells(0, r, std::to_string(r));
    // Example row 12: names[1] "Beta", 444 % 100 gives "44.2", 12 % 3 == 0 gives "ppm", and 12 % 4
    // == 0 gives "X". Row 5 gives "Epsilon", "85.5", "mg/l" and an empty flag.
    g->SetCells(1, r, names[(r - 1) % 10]);
    g->SetCells(2, r, std::to_string(r * 37 % 100) + "." + std::to_string(r % 10));
    g->SetCells(3, r, r % 3 ? "mg/l" : "ppm");
    g->SetCells(4, r, r % 4 ? "" : "X");
  }
}

// Three pictures: the plain grid, the grid with its editor open, and the tree view.
gallery::Section gridSection("05-platform-grid", [](gallery::Shots& g) {
  g.Form({"grid.png", "TStringGrid",
          "A string grid with one fixed row and column, a widened column, a range of selected cells "
          "and both scroll bars."},
         360, 200, [](TForm* f) {
           auto* grid = new TStringGrid(f);
           grid->SetParent(f);
           grid->SetBounds(8, 8, 344, 184);
           // Row and column counts are set before Fill, which reads RowCount() to decide how many
           // rows to fill.
           grid->SetRowCount(30);
           grid->SetColCount(8);
           grid->SetColWidths(0, 32);
           grid->SetColWidths(1, 80);
           grid->SetDefaultRowHeight(20);
           Fill(grid);
           grid->SetSelection(TGridRect(1, 2, 2, 4));
         });
  g.Form({"grid_editor.png", "TStringGrid in-place editor",
          "goAlwaysShowEditor: the edit field stands over the current cell; a column with a pick "
          "list shows the drop-down button."},
         360, 160, [](TForm* f) {
           auto* grid = new UnitGrid(f);
           grid->SetParent(f);
           grid->SetBounds(8, 8, 344, 144);
           grid->SetRowCount(8);
           grid->SetDefaultRowHeight(20);
           grid->SetColWidths(0, 32);
           Fill(grid);
           // The two options are added to the existing options rather than replacing them. The
           // current cell is then put in column 3, the pick-list column of UnitGrid.
           grid->SetOptions(grid->Options() + TGridOption::goEditing + TGridOption::goAlwaysShowEditor);
           grid->SetCol(3);
           grid->SetRow(2);
         });
  g.Form({"treeview.png", "TTreeView",
          "A tree view with lines, buttons and a selected node; the collapsed nodes are filled "
          "when they are first expanded."},
         240, 200, [](TForm* f) {
           auto* t = new TTreeView(f);
           t->SetParent(f);
           t->SetBounds(8, 8, 224, 184);
           t->SetHideSelection(false);
           TTreeNodes* n = t->Items();
           TTreeNode* root = n->Add(nullptr, "Projects");
           TTreeNode* a = n->AddChild(root, "Calibration");
           n->AddChild(a, "run-01.dat");
           n->AddChild(a, "run-02.dat");
           TTreeNode* b = n->AddChild(root, "Spectra");
           // "Spectra" gets no child nodes, only the flag, and "Archive" is flagged the same way.
           b->SetHasChildren(true);
           TTreeNode* c = n->AddChild(root, "Reports");
           n->AddChild(c, "summary.txt");
           n->Add(nullptr, "Archive")->SetHasChildren(true);
           // Only "Projects" and "Calibration" are expanded. The selection is the first child of
           // "Calibration", "run-01.dat".
           root->Expand(false);
           a->Expand(false);
           t->SetSelected(a->GetFirstChild());
         });
});

}  // namespace
