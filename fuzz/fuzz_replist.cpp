// The report list's readers: the document from a string, a stream, an open text file and
// a file (data and view, first document or one with an id), the document check of a file
// and of a stream, and the line import (data and view).  A table that was read writes a
// document that reads back to the same text and refuses it cut short; a refused document
// leaves the table as it was.
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gui/QYR_replist.h"
#include "platform/Classes.h"
#include "platform/Dialogs.h"
#include "platform/TextFile.h"

namespace {

using namespace qyr;

[[noreturn]] void Fail(const char* what) { fuzz::Finding("report list", what); }

// A small table the readers start from, so that a refusal can be checked.
void Prepare(TRLData& d) {
  d.SetNrCols(2);
  d.SetNrRows(2);
  d.SetColName(1, "first");
  d.SetColCheckMode(2, TCheckMode::cmBox);
  d.SetElem(1, 1, "kept");
  d.SetCommonHeader("before");
}

// What the table shows of the cells of a read document: the column formats decide the
// default values and the check marks.
void Probe(const TRLData& d) {
  const int32_t nc = std::min(d.NrOfColumns(), 8), nr = std::min(d.NrOfRows(), 3);
  for (int32_t c = 0; c <= nc; ++c)
    for (int32_t r = 1; r <= nr; ++r) {
      QYR_FUZZ_GUARD(d.GetCellDefaultValue(c, r));
      QYR_FUZZ_GUARD(d.GetAsNumber(c, r));
      QYR_FUZZ_GUARD(d.GetElemChecked(c, r));
    }
  QYR_FUZZ_GUARD(d.ClipboardText(0, 1, nc, nr, true, true));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int n = 1;
  new QApplication(n, *argv);
  (void)argc;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string text(fuzz::AsText(Data, Size));
  const std::string id = (mode & 8) ? "R1" : "";
  const std::string& name = fuzz::InputFile(Data, Size, ".xml");
  TRLData d(nullptr);
  Prepare(d);
  const std::string before = d.XMLText(false, "x");
  bool ok = false;
  switch (mode % 8) {
    case 0: QYR_FUZZ_GUARD(ok = d.ReadFromXMLString(text, id)); break;
    case 1: {
      TStringStream s(text);
      QYR_FUZZ_GUARD(ok = d.ReadFromXMLStream(&s, id));
      break;
    }
    case 2: {
      QYR_FUZZ_GUARD({
        TTextFile f(name);
        f.Reset();
        ok = d.ReadFromOpenXMLFile(f, id);
        f.CloseFile();
      });
      break;
    }
    case 3: QYR_FUZZ_GUARD(ok = d.LoadFromXMLFile(name, id)); break;
    case 4: {
      QYR_FUZZ_GUARD(CheckIfValidReplist(name, id));
      TStringStream s(text);
      QYR_FUZZ_GUARD(CheckIfValidReplist(&s, id));
      return 0;
    }
    case 5: {
      // The lines go into a column of a small table from a row the option byte chooses.
      const int32_t col = (mode >> 4) % 4, row = 1 + ((mode >> 6) & 3) * 3;
      QYR_FUZZ_GUARD(d.LoadLinesFromFile(col, row, name));
      QYR_FUZZ_GUARD(d.XMLText(false, "x"));
      return 0;
    }
    default: {
      // The view's readers forward to its data and then set up the grid.
      TReportListView v(nullptr);
      v.SetBounds(0, 0, 200, 120);
      if (mode % 8 == 6) {
        QYR_FUZZ_GUARD(ok = v.ReadFromXMLString(text, id));
      } else if (mode & 16) {
        QYR_FUZZ_GUARD(ok = v.LoadLinesFromFile(1, 1 + ((mode >> 5) & 3), name) > 0);
      } else {
        QYR_FUZZ_GUARD(ok = v.LoadFromXMLFile(name, id));
      }
      if (!ok) return 0;
      QYR_FUZZ_GUARD(v.Repaint());
      for (int32_t c = 1; c <= std::min(v.NrOfColumns(), 8); ++c) {
        QYR_FUZZ_GUARD(v.GetColAlignment(c); v.GetColumnEditable(c); v.GetColumnIsPwd(c));
      }
      // The row editor builds its fields from the column formats of the document; it is
      // accepted at once, so that every field writes its text back into the row.
      if (v.NrOfColumns() <= 32 && v.NrOfRows() >= 1) {
        SetModalHook([](TModalRequest&) -> TModalResult { return mrOk; });
        QYR_FUZZ_GUARD(v.EditRowEntries(1, 0, 0));
        SetModalHook(nullptr);
        QYR_FUZZ_GUARD(v.Repaint());
      }
      return 0;
    }
  }
  if (!ok) {
    if (d.XMLText(false, "x") != before) Fail("a refused document changed the table");
    return 0;
  }
  Probe(d);
  // Written again, the table reads back to the same document, and refuses it cut short.
  const std::string doc = d.XMLText(true, d.DataID());
  TRLData b(nullptr);
  if (!b.ReadFromXMLString(doc, d.DataID())) Fail("document not read back");
  if (b.XMLText(true, b.DataID()) != doc) Fail("document differs after reading back");
  fuzz::CheckCutsRefused(
      "report list", doc, "replist", [&](const std::string& cut) { return b.ReadFromXMLString(cut, ""); },
      [&] { return b.XMLText(true, b.DataID()); });
  return 0;
}
