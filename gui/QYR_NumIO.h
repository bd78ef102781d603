// Numeric entry: the input formats of the numeric fields and the conversion of their texts.
#pragma once

#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/StdCtrls.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Input format of a numeric field.
enum class TInFormat { itExp, itFloat, itFixPoint, itInt, itHex, itOct, itBin, itDynamic };

// Converts the text of a numeric field by its input format and accepted decimal separator
// (dsSystem: the comma when the system separator is the comma, else the point).  True
// when the whole text is a number of that format.  An empty text gives False and leaves
// Value unchanged; otherwise Value is first set to 0 and then holds what the scanner read,
// also when the text is rejected.  A text of blanks only gives True and 0; a blank after
// the first non-blank character gives False.  itDynamic chooses the format by the first
// character: "$" hexadecimal, "%" binary, "&" octal, else decimal with exponent.
bool ConvertNumText(const std::string& Instring, TInFormat Format, TDecPSep DecPSep, double& Value);

// The decimal separator a numeric field writes for its separator choice, so that the
// field reads back what it shows: the comma for dsComma, for dsSystem the comma when the
// system separator is the comma, else the point (dsDot, dsBoth and other systems).
char WrittenDecSeparator(TDecPSep DecPSep);

// A one-line edit field for numbers.  The edit field does the typing, caret and selection
// handling; after every change of the text the field checks the new text against its
// input format and range, keeps the last accepted text and puts it back (text and caret
// as before the rejected key, optionally with a beep) when the new text is not
// acceptable.  The empty text is accepted (the user may empty the field while editing);
// Value reads 0 from it.  OnChange follows accepted changes only, the empty text among
// them.
class TNumIO : public TCustomEdit {
 public:
  // The range is -uc_MaxDouble..uc_MaxDouble for a field made in the form designer and
  // 0..0 for one made at run time: a program that creates the field sets the range.
  explicit TNumIO(TComponent* AOwner);
  ~TNumIO() override;

  // Beep when a change is rejected.
  bool Beep() const { return FBeep; }
  void SetBeep(bool Value) { FBeep = Value; }
  TDecPSep DecPlaceSep() const { return FDecPSep; }
  void SetDecPSep(TDecPSep Value);
  void SetDecPlaceSep(TDecPSep Value) { SetDecPSep(Value); }
  // Decimals kept in the itFixPoint format, 1..8.
  int32_t FixPointDecPlaces() const { return FFixPDecPl; }
  void SetFixPDecPl(int32_t n);
  void SetFixPointDecPlaces(int32_t n) { SetFixPDecPl(n); }
  TInFormat InputFormat() const { return FInFormat; }
  void SetInputFormat(TInFormat Value);
  // The accepted range.  Setting one end beyond the other exchanges the ends, so that
  // RangeLow <= RangeHigh holds; 0 is accepted whatever the range.
  double RangeLow() const { return FMinimum; }
  void SetRangeLow(double x);
  double RangeHigh() const { return FMaximum; }
  void SetRangeHigh(double x);

  // The number of the text (0 when it does not convert); the text "3,5" reads 3.5 with
  // every separator choice.
  double GetLabValue() const;
  // Writes x formatted by the input format, with the separator the field accepts
  // (WrittenDecSeparator); the written text is not checked and becomes the accepted
  // text, which a rejected key puts back.  In the hexadecimal, octal and binary formats
  // the low 32 bits of the rounded value are written; a value outside the 64-bit range
  // (or NaN) leaves the text as it is.
  void SetLabValue(double x);
  double Value() const { return GetLabValue(); }
  void SetValue(double x) { SetLabValue(x); }

  // Converts a text by the field's input format and separator choice (see ConvertNumText).
  bool ConvertNumString(const std::string& Instring, double& Value) const;

  // Another TNumIO: InputFormat, Beep, the range and DecPlaceSep (not FixPointDecPlaces,
  // not the text).
  void Assign(const TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  // The edit field's change notification: checks the new text.
  void Change() override;
  // Writes a text of the field's own; the change it causes is not checked.
  void SetEditText(const std::string& Value);

 private:
  // A decimal text written with the field's separator in place of the point.
  std::string WithSeparator(std::string Text) const;
  // True (and New changed) when New is Old with one character typed in place of the
  // selection, and that character is the decimal separator the field does not take (the
  // keypad's comma of a German keyboard in a dot field, the point in a comma field): it
  // becomes the field's own separator.  Pasted texts are not touched.
  bool TypedOtherSeparator(const std::string& Old, std::string& New) const;


 private:
  TInFormat FInFormat = TInFormat::itDynamic;
  int32_t FFixPDecPl = 2;
  std::string FOldText;  // the last accepted text; empty while none was accepted
  bool FInternalChg = false;
  bool FBeep = false;
  double FMinimum = 0;
  double FMaximum = 0;
  TDecPSep FDecPSep = TDecPSep::dsSystem;
};

}  // namespace qyr
QYR_PUBLIC_END

// The self-drawn numeric field belongs to this unit too.
#include "gui/QYR_NumIO_2.h"
