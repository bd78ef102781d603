// The self-drawn numeric entry field: a text box that keeps its own text, caret and
// selection, checks every key stroke against its input format, with optional left and
// right texts, spin buttons and a gauge bar below.  A value outside the range is shown in
// warning colours instead of being refused.
#pragma once

// TInFormat comes from the unit's main header, which includes this one at its end.
#include "gui/QYR_NumIO.h"

#include <functional>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRNumIO2Error : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

using TOnGaugeChangeEvent = std::function<void(TObject* Sender, TShiftState Shift, double GaugeValue)>;

class TNumIO2 : public TCustomControl {
 public:
  // An edit field to screen readers.
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::arEdit; }
  // Starts the caret timer; EQYRNumIO2Error when no timer is available.  The field is a
  // tab stop.  Keys: Left and Up move the caret back, Right and Down forward, Home and End
  // to the ends; Tab moves the focus to the next control, Shift+Tab to the previous one.
  explicit TNumIO2(TComponent* AOwner);
  ~TNumIO2() override;

  void Assign(const TPersistent* Source) override;

  // ---- value and text
  // The number the text denotes (0 for an empty text).  itHex, itOct and itBin read the
  // digits as a 32-bit two's complement number ("FFFFFFFF" is -1).
  double GetNioValue() const;
  double Value() const { return GetNioValue(); }
  // Writes the text in the field's format (no OnChange).
  void SetNioValue(double x);
  void SetValue(double x) { SetNioValue(x); }
  // The value rounded; EQYRNumIO2Error "integer overflow" outside 32 bits.
  int32_t GetNioIntValue() const;
  int32_t IntegerValue() const { return GetNioIntValue(); }
  // The text being edited.  The user may empty it (Backspace, Delete, or typing over a
  // selection of the whole text); an empty text reads 0 and its change raises OnChange.
  std::string Text() const override { return FInBuffer; }
  // An empty or valid text replaces the buffer (caret and selection to 0); others are
  // ignored.
  void SetNioText(const std::string& s);
  void SetText(const std::string& s) override { SetNioText(s); }
  bool CheckValidity(const std::string& Instring) const;
  bool OutOfRange() const;
  // Raises OnChange; false when the handler freed the field.
  bool Changed();

  // ---- caret and selection
  int32_t CaretPos() const { return FCaretPos; }
  bool CaretVisible() const { return FCaretVisib; }
  int32_t SelBegin() const { return FSelBegin; }
  void SetSelBegin(int32_t n);
  int32_t SelEnd() const { return FSelEnd; }
  void SetSelEnd(int32_t n);
  // Area under the mouse: 0 left text, 1 text box, 2 right of the box.
  int32_t MouseAreaCode() const { return FMouseAreaCode; }
  // The x coordinate of the caret in front of character n, and the character position
  // nearest to x.
  int32_t CharPosToXCoords(int32_t n) const;
  int32_t XCoordsToCharPos(int32_t x) const;

  // ---- format
  TInFormat InputFormat() const { return FInputFormat; }
  void SetInFormatType(TInFormat Value);
  void SetInputFormat(TInFormat Value) { SetInFormatType(Value); }
  TDecPSep DecPlaceSep() const { return FDecPSep; }
  void SetDecSep(TDecPSep Value);
  void SetDecPlaceSep(TDecPSep Value) { SetDecSep(Value); }
  int32_t FixPointDecPlaces() const { return FDecP; }
  void SetDecP(int32_t Value);
  void SetFixPointDecPlaces(int32_t Value) { SetDecP(Value); }
  int32_t SignificantDigits() const { return FSigDig; }
  void SetSigDig(int32_t Value);
  void SetSignificantDigits(int32_t Value) { SetSigDig(Value); }
  double RangeLow() const { return FMinimum; }
  void SetRangeLow(double x);
  double RangeHigh() const { return FMaximum; }
  void SetRangeHigh(double x);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadonly(bool Value);
  void SetReadOnly(bool Value) { SetReadonly(Value); }
  bool Beep() const { return FBeep; }
  void SetBeep(bool Value) { FBeep = Value; }

  // ---- layout and look
  void SetEnabled(bool Value) override;
  // At least 18; the buttons shrink with it.
  void SetHeight(int32_t Value);
  int32_t LeftSpace() const { return FLeftSpace; }
  void SetLeftSpace(int32_t Value);
  int32_t TextBoxWidth() const { return FTextBoxWidth; }
  void SetTextBoxWidth(int32_t Value);
  const std::string& LeftText() const { return FLeftText; }
  void SetLeftText(const std::string& Value);
  const std::string& RightText() const { return FRightText; }
  void SetRightText(const std::string& Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TAlignment LeftTextAlignment() const { return FLTAlignment; }
  void SetLTAlignment(TAlignment Value);
  void SetLeftTextAlignment(TAlignment Value) { SetLTAlignment(Value); }
  TAlignment RightTextAlignment() const { return FRTAlignment; }
  void SetRTAlignment(TAlignment Value);
  void SetRightTextAlignment(TAlignment Value) { SetRTAlignment(Value); }
  bool HideSelection() const { return FHideSel; }
  void SetHideSel(bool Value);
  void SetHideSelection(bool Value) { SetHideSel(Value); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TColor ColorBoxBG() const { return FColorBoxBG; }
  void SetColorBoxBG(TColor Value);
  TColor ColorBoxText() const { return FColorBoxText; }
  void SetColorBoxText(TColor Value);
  TColor ColorOutBG() const { return FColorOutBG; }
  void SetColorOutBG(TColor Value);
  TColor ColorOutText() const { return FColorOutText; }
  void SetColorOutText(TColor Value);
  TColor ColorWarnBG() const { return FColorWarnBG; }
  void SetColorWarnBG(TColor Value);
  TColor ColorWarnText() const { return FColorWarnTxt; }
  void SetColorWarnBoxText(TColor Value);
  void SetColorWarnText(TColor Value) { SetColorWarnBoxText(Value); }
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);

  // ---- spin buttons
  int32_t ButWidth() const { return FButWidth; }
  void SetButWidth(int32_t Value);
  int32_t ButHeight() const { return FButHeight; }
  void SetButHeight(int32_t Value);
  int32_t ButSpace() const { return FButSpace; }
  void SetButSpace(int32_t Value);
  double ButIncrem() const { return FButIncrem; }
  void SetButIncrement(double Value);
  void SetButIncrem(double Value) { SetButIncrement(Value); }
  bool ButVisible() const { return FButVisible; }
  void SetButVis(bool Value);
  void SetButVisible(bool Value) { SetButVis(Value); }
  bool But3D() const { return FBut3D; }
  void SetBut3D(bool Value);
  TColor ButColor() const { return FButColor; }
  void SetButColor(TColor Value);

  // ---- gauge
  bool GaugeVisible() const { return FGaugeVisib; }
  void SetGaugeVisib(bool Value);
  void SetGaugeVisible(bool Value) { SetGaugeVisib(Value); }
  int32_t GaugeHeight() const { return FGaugeHeight; }
  void SetGaugeHeight(int32_t Value);
  int32_t GaugeWidth() const { return FGaugeWidth; }
  void SetGaugeWidth(int32_t Value);
  int32_t GaugeLeftMargin() const { return FGaugeLeftMarg; }
  void SetGaugeLeftMarg(int32_t Value);
  void SetGaugeLeftMargin(int32_t Value) { SetGaugeLeftMarg(Value); }
  int32_t GaugeTopMargin() const { return FGaugeTopMarg; }
  void SetGaugeTopMarg(int32_t Value);
  void SetGaugeTopMargin(int32_t Value) { SetGaugeTopMarg(Value); }
  TColor GaugeColor() const { return FGaugeColor; }
  void SetGaugeColor(TColor Value);
  TColor GaugeColorBg() const { return FGaugeColorBg; }
  void SetGaugeColorBg(TColor Value);
  TColor GaugeColorFrame() const { return FGaugeColorFrm; }
  void SetGaugeColorFrm(TColor Value);
  void SetGaugeColorFrame(TColor Value) { SetGaugeColorFrm(Value); }
  TFrameStyle GaugeFrameStyle() const { return FGaugeFrameSt; }
  void SetGaugeFrameStyle(TFrameStyle Value);

  // The values the spin buttons and the gauge snap to; empty: plain stepping.
  TDoubleArray ButtonPivots;

  TNotifyEvent OnChange;
  TOnGaugeChangeEvent OnGaugeChange;

  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Click() override;
  void DoEnter() override;
  // Takes the focus and restarts the caret unless read-only.
  void SetFocus();
  // The focus shows as a dotted frame inside the text box.
  TRect FocusFrame() const override;
  // The text box, the buttons and the right text side by side, one line of text (or the
  // buttons) high, and the gauge below.
  TSize MinTextSize() const override;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  void CreateWnd() override;
  void Paint() override;
  void TimerFired(uint32_t TimerID) override;
  // The field's own key handling, after OnKeyDown.
  void CNKeyDown(Word Key);
  void CNKeyUp(Word Key);
  void CaretTimerEvent();
  void FontChanged() override;

 private:
  void UpdateTimer();
  // These answer false when a handler (OnPaint, OnResize, OnChange) freed the field.
  bool RepaintNow();
  bool ApplyAutoSize();
  // Gives a fixed-point number begun in an empty field its separator and decimals.
  void CompleteFixPoint();
  void DeleteSelection();
  double GaugeValueAt(int32_t x) const;
  bool ApplyGauge(int32_t x);
  bool SpinButton(bool up);
  int32_t GaugeStrip() const;
  void DrawBoxFrame(TCanvas* c, TFrameStyle Style, int32_t l, int32_t t, int32_t r, int32_t b, TColor fill) const;
  void DrawSideText(TCanvas* c, const std::string& s, int32_t x, int32_t y) const;

  int32_t FLeftSpace = 35;
  bool FSuppressPaint = true;
  int32_t FTextBoxWidth = 80;
  bool FValueChanged = false;
  int32_t FDecP = 2;
  int32_t FSigDig = 6;
  int32_t FButWidth = 18;
  int32_t FButSpace = 3;
  double FButIncrem = 1.0;
  bool FButVisible = false;
  bool FBut3D = true;
  int32_t FButHeight = 28;
  TColor FButColor = clSilver;
  bool FCaretTimerH = false;  // the caret timer runs
  std::string FInBuffer;
  int32_t FCaretPos = 0;
  bool FCaretVisib = true;
  bool FGaugeVisib = false;
  int32_t FGaugeHeight = 8;
  int32_t FGaugeWidth = 82;
  int32_t FGaugeLeftMarg = 35;
  int32_t FGaugeTopMarg = 3;
  TColor FGaugeColor = clNavy;
  TColor FGaugeColorBg = clSilver;
  TColor FGaugeColorFrm = clGray;
  TFrameStyle FGaugeFrameSt = TFrameStyle::fsLowered;
  std::string FLeftText;
  std::string FRightText;
  TFrameStyle FFrameStyle = TFrameStyle::fsLowered;
  TAlignment FAlignment = TAlignment::taCenter;
  TAlignment FLTAlignment = TAlignment::taRightJustify;
  TAlignment FRTAlignment = TAlignment::taLeftJustify;
  int32_t FMouseAreaCode = 0;
  TColor FColorBoxBG = clWhite;
  TColor FColorBoxText = clBlack;
  TColor FColorOutBG = clBtnFace;
  TColor FColorOutText = clBlack;
  TColor FColBlackLine = clBlack;
  TColor FColGrayLine = clGray;
  TColor FColWhiteLine = clWhite;
  TColor FColorWarnBG = TColor(0x6088FFF0);
  TColor FColorWarnTxt = clRed;
  TColorScheme FColorScheme = TColorScheme::csBWG;
  int32_t FSelBegin = 0, FSelEnd = 0;
  TDecPSep FDecPSep = TDecPSep::dsBoth;
  TInFormat FInputFormat = TInFormat::itFloat;
  bool FKeyShifted = false, FKeyCntrl = false;
  bool FHideSel = true;
  double FMaximum = 1000;
  double FMinimum = 0;
  bool FOnlineCheck = true;
  bool FBeep = false;
  bool FReadOnly = false;
  bool FAutoSize = false;
};

}  // namespace qyr
QYR_PUBLIC_END
