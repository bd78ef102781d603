// The report list view and its row editor.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "gui/QYR_replist.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "tools/gallery/gallery.h"

using namespace qyr;

namespace {

// Both the list picture and the row editor use this fill, with columns 1 to 5 and rows 1 to 9
// counted from 1.
void FillParts(TReportListView* v) {
  v->SetNrOfColumns(5);
  v->SetNrOfRows(9);
  v->SetCommonHeaderVisible(true);
  v->SetCommonHeader("Parts in stock");
  v->SetColName(1, "Part");
  v->SetColName(2, "Ordered");
  v->SetColName(3, "Site");
  v->SetColName(4, "Count");
  v->SetColName(5, "Key");
  v->SetColCheckMode(2, TCheckMode::cmBox);
  v->SetColCheckMode(3, TCheckMode::cmRadio);
  v->SetColAlignment(4, TAlignment::taRightJustify);
  v->SetColumnIsPwd(5, true);
  v->SetColumnFormat(1, "[s][160]");
  v->SetColumnFormat(2, "[l:3][100]yes|no");
  v->SetColumnFormat(3, "[c][120]north|south|east");
  v->SetColumnFormat(4, "[i][60]rix3");
  v->SetColumnFormat(5, "[#s][80]");
  const char* parts[] = {"bearing 6204", "gasket DN50", "hex bolt M8x40", "o-ring 32x3", "pressure gauge 0-16 bar",
                         "shaft seal", "spring washer", "thermocouple type K with a long lead", "valve seat"};
  const char* sites[] = {"north", "south", "east"};
  // Each row r gets part r - 1, "urgent" in rows 3, 6 and 9, site sites[r % 3] (south for row 1,
  // north for row 3), the count r * 37 % 500 and key "k" plus r.
  for (int r = 1; r <= 9; ++r) {
    v->SetElem(1, r, parts[r - 1]);
    v->SetElem(2, r, r % 3 == 0 ? "urgent" : "");
    v->SetElem(3, r, sites[r % 3]);
    // The counts run from 37 to 333 and all stay under 500, so the modulo never wraps here.
    v->SetElem(4, r, std::to_string(r * 37 % 500));
    v->SetElem(5, r, "k" + std::to_string(r));
  }
  // Two of the three urgent rows are ticked in the check-box column, and row 4 gets the radio
  // mark.
  v->SetElemChecked(2, 3, true);
  v->SetElemChecked(2, 6, true);
  v->SetElemChecked(3, 4, true);
  v->SetColWidths(1, 170);
  v->SetColWidths(2, 90);
  v->SetColWidths(3, 80);
  v->SetColWidths(4, 60);
  v->SetColWidths(5, 70);
  v->SetRowEnabled(7, false);
  // The sort comes after all cells and row states are set.
  v->Sort(4, -1, true);
  v->SetRowSelect(2, true);
  v->SetInterRowIndicatorPos(6);
}

gallery::Section replistSection("40-gui-replist", [](gallery::Shots& g) {
  g.Form({"replist.png", "TReportListView",
          "A report list of nine parts under a common header: alternating row bands, a check-box "
          "column, a radio column, a right-aligned count column (sorted ascending, see its "
          "triangle), a password column, a cut text with \"...\", a selected row, a disabled row "
          "in grey and the red inter-row indicator above row 6."},
         500, 270, [](TForm* f) {
           auto* v = new TReportListView(f);
           v->SetParent(f);
           v->SetBounds(0, 0, 500, 270);
           FillParts(v);
         });
  g.Form({"replist-empty.png", "TReportListView (empty)",
          "The same view without rows: its two-line empty message, centred below the headers."},
         400, 160, [](TForm* f) {
           auto* v = new TReportListView(f);
           v->SetParent(f);
           v->SetBounds(0, 0, 400, 160);
           v->SetNrOfColumns(3);
           v->SetNrOfRows(0);
           // The '|' divides the message into the two lines the picture shows.
           v->SetEmptyMessage("No parts found|change the filter to see more");
           v->SetColorEmptyMsg(0x804000);
         });
  // The row editor of row 4, grabbed while it runs.
  TForm host(nullptr);
  // host is a form on the stack that is never shown itself; it only carries the list whose editor
  // is grabbed.
  host.SetBounds(0, 0, 500, 270);
  auto* v = new TReportListView(&host);
  v->SetParent(&host);
  v->SetBounds(0, 0, 500, 270);
  FillParts(v);
  // Row 4's count cell is emptied so the editor opens with an empty count field.
  v->SetElem(4, 4, "");
  // SetModalHook returns the hook it replaces, and the lambda captures g by reference, which holds
  // only while EditRowEntries runs below.
  TModalHook old = SetModalHook([&](TModalRequest& r) -> TModalResult {
    r.Form->Show();
    // Five rounds of event processing let the shown editor paint before its widget is grabbed.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    g.Image({"replist-editor.png", "TReportListView row editor",
             "The row editor of row 4: a text field, a fixed choice list, a choice list with free text, "
             "an empty count field showing the row number with three digits (rix3) and a read-only "
             "password field, masked."},
            r.Form->Widget()->grab().toImage());
    r.Form->Hide();
    // Returning mrCancel closes the editor without keeping its entries and lets EditRowEntries
    // return.
    return mrCancel;
  });
  v->EditRowEntries(4, 100, 100);
  // The earlier hook is put back once the editor has been grabbed.
  SetModalHook(old);
});

}  // namespace
