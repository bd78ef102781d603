// Text the controls take from outside: the table editor's extraction of numbers from the
// clipboard (the block size and the extraction into the selected cells), the numeric
// field's paste (Ctrl+V) and text in every input format, the number edit field's text and
// conversion, and the formula control's parsers.  The input is put on the clipboard where the control reads it from there.
#include <QApplication>
#include <cstdlib>
#include <string>

#include "chem/QYR_cform.h"
#include "fuzz/fuzz_support.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumIO_2.h"
#include "gui/QYR_ntabed.h"
#include "platform/Clipbrd.h"
#include "platform/Controls.h"

namespace {

using namespace qyr;

void TableEditor(const std::string& text, uint8_t mode) {
  Clipboard()->SetAsText(text);
  TNTabEd ed(nullptr);
  ed.SetBounds(0, 0, 300, 200);
  ed.SetNrCols(4 + (mode >> 4) % 4);
  ed.SetNrRows(5);
  int32_t nc = 0, nr = 0;
  QYR_FUZZ_GUARD(ed.GetClipMatrixSize(nc, nr));
  QYR_FUZZ_GUARD(ed.PopupMenuClickExtClip(&ed));
  QYR_FUZZ_GUARD(ed.Repaint());
}

void NumberField(const std::string& text, uint8_t mode) {
  Clipboard()->SetAsText(text);
  TNumIO2 n(nullptr);
  n.SetBounds(0, 0, 200, 24);
  n.SetInFormatType(static_cast<TInFormat>((mode >> 4) % 8));
  n.SetDecSep(static_cast<TDecPSep>((mode >> 1) % 4));
  QYR_FUZZ_GUARD(n.SetNioText(text));
  if (mode & 0x80) QYR_FUZZ_GUARD(n.SetNioValue(12.5));
  Word ctrl = VK_CONTROL, v = 'V';
  QYR_FUZZ_GUARD(n.KeyDown(ctrl, TShiftState{TShiftStateItem::ssCtrl}));
  QYR_FUZZ_GUARD(n.KeyDown(v, TShiftState{TShiftStateItem::ssCtrl}));
  QYR_FUZZ_GUARD(n.GetNioValue());
  QYR_FUZZ_GUARD(n.GetNioIntValue());
  QYR_FUZZ_GUARD(n.OutOfRange());
  QYR_FUZZ_GUARD(n.Repaint());
}

// The edit field for numbers takes typed or pasted text through its edit control and
// converts it by its format.
void EditNumberField(const std::string& text, uint8_t mode) {
  const auto format = static_cast<TInFormat>((mode >> 4) % 8);
  const auto sep = static_cast<TDecPSep>((mode >> 2) % 4);
  double x = 0;
  QYR_FUZZ_GUARD(ConvertNumText(text, format, sep, x));
  TNumIO n(nullptr);
  n.SetBounds(0, 0, 120, 24);
  n.SetInputFormat(format);
  n.SetDecPSep(sep);
  n.SetRangeLow(-1e300);
  n.SetRangeHigh(1e300);
  QYR_FUZZ_GUARD(n.SetText(text));
  QYR_FUZZ_GUARD(n.Value());
}

void Formula(const std::string& text, uint8_t mode) {
  TMolForm f(nullptr);
  f.SetBounds(0, 0, 200, 30);
  if (mode & 0x10) {
    QYR_FUZZ_GUARD(f.ReadFromString(text));
  } else {
    QYR_FUZZ_GUARD(f.SetMolFormula(text));
  }
  QYR_FUZZ_GUARD(f.ChemMolWgt(); f.ExactMolWgt(); f.NominalMolWgt());
  // The formula written with mass numbers reads back to the same entries, but for those
  // without a text (a group without a number gives its entries the count 0).
  std::string want;
  for (int32_t i = 1; i <= f.NumAtoms(); ++i) {
    const std::string e = TMolForm::ChemElem(f.AtNum(i), f.AtWgt(i), f.AtCnt(i), 1);
    if (!e.empty()) want += e + " ";
  }
  TMolForm b(nullptr);
  QYR_FUZZ_GUARD(b.SetMolFormula(f.AsString(1)));
  if (b.AsString(1) != want) fuzz::Finding("formula " + want, "read back as " + b.AsString(1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int n = 1;
  new QApplication(n, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string text(fuzz::AsText(Data, Size));
  switch (mode % 4) {
    case 0: TableEditor(text, mode); break;
    case 1: NumberField(text, mode); break;
    case 2: Formula(text, mode); break;
    default: EditNumberField(text, mode); break;
  }
  return 0;
}
