// tolbric's calibration point dialog.
#include "demos/tolbric/graticule.h"

#include "base/QYR_univconst.h"
#include "demos/common/QYR_demoform.h"
#include "demos/common/QYR_glyphs.h"
#include "gui/QYR_NumIO.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace qyr::tolbric {

namespace {

// A 130 by 22 float field on the dialog that takes a dot as decimal separator.
TNumIO* MakeNumIO(TFrmGratPoint* f, const char* Name, int32_t X, int32_t Y) {
  auto* n = demos::Place<TNumIO>(f, f, Name, X, Y, 130, 22);
  n->SetInputFormat(TInFormat::itFloat);
  n->SetDecPlaceSep(TDecPSep::dsDot);
  // The whole range of numbers, as a field placed in the designer has.
  n->SetRangeLow(-static_cast<double>(uc_MaxDouble));
  n->SetRangeHigh(static_cast<double>(uc_MaxDouble));
  return n;
}

TLabel* MakeLabel(TFrmGratPoint* f, const char* Name, int32_t X, int32_t Y, int32_t W, const std::string& Text) {
  auto* l = demos::Place<TLabel>(f, f, Name, X, Y, W, 16);
  l->SetCaption(Text);
  return l;
}

}  // namespace

TFrmGratPoint::TFrmGratPoint(TComponent* AOwner) : TForm(AOwner) {
  SetName("FrmGratPoint");
  SetCaption("Graticule Calibration Point");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(393);
  SetClientHeight(155);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-13);

  RGGratType = new TRadioGroup(this);
  RGGratType->SetName("RGGratType");
  RGGratType->SetParent(this);
  RGGratType->SetBounds(8, 6, 160, 64);
  RGGratType->SetCaption("Type of Graticule Line ");
  RGGratType->Items()->Add("Meridian");
  RGGratType->Items()->Add("Parallel");
  // Meridian is selected first, which fits the "Longitude" caption LblLongLat starts with.
  RGGratType->SetItemIndex(0);

  LblLatit = MakeLabel(this, "LblLatit", 180, 15, 70, "Latitude");
  // Hidden at first; the main form shows the latitude field and its label for every model but
  // parabolic interpolation, and hides the type group instead.
  LblLatit->SetVisible(false);
  NIOLat = MakeNumIO(this, "NIOLat", 254, 12);
  NIOLat->SetVisible(false);
  LblLongLat = MakeLabel(this, "LblLongLat", 180, 45, 70, "Longitude");
  // The one field used by all models: a longitude, or for a parallel a latitude.
  NIOVal = MakeNumIO(this, "NIOVal", 254, 42);

  LblHintLong = MakeLabel(this, "LblHintLong", 8, 78, 377, "Longitudes:  negative values = west, positive values = east");
  LblHintLat = MakeLabel(this, "LblHintLat", 8, 96, 377, "Latitudes: negative values = south, positive values = north");
  // The two hints in a smaller font, so that they fit the dialog's width.
  for (TLabel* l : {LblHintLong, LblHintLat}) l->Font()->SetHeight(-11);

  BButOK = new TBitBtn(this);
  BButOK->SetName("BButOK");
  BButOK->SetParent(this);
  BButOK->SetBounds(196, 121, 90, 27);
  BButOK->SetCaption("OK");
  BButOK->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkOK).get());
  BButCancel = new TBitBtn(this);
  BButCancel->SetName("BButCancel");
  BButCancel->SetParent(this);
  BButCancel->SetBounds(294, 121, 90, 27);
  BButCancel->SetCaption("Cancel");
  BButCancel->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkCancel).get());
  BButCancel->SetCancel(true);  // Escape cancels the dialog

  // Both number fields share NIOValKeyPress, so pressing Enter in either closes the dialog as OK.
  RGGratType->OnClick = [this](TObject* s) { RGGratTypeClick(s); };
  BButOK->OnClick = [this](TObject* s) { BButOKClick(s); };
  BButCancel->OnClick = [this](TObject* s) { BButCancelClick(s); };
  NIOVal->OnKeyPress = [this](TObject* s, char& k) { NIOValKeyPress(s, k); };
  NIOLat->OnKeyPress = [this](TObject* s, char& k) { NIOValKeyPress(s, k); };
  LoadedAll(this);
}

void TFrmGratPoint::RGGratTypeClick(TObject*) {
  // Item 1 (Parallel) makes the value a latitude; item 0 and no selection at all (-1) both show
  // "Longitude".
  LblLongLat->SetCaption(RGGratType->ItemIndex() == 1 ? "Latitude" : "Longitude");
}

// Setting the modal result ends ShowModal in the main form with mrOk, and the main form then reads
// the fields.
void TFrmGratPoint::BButOKClick(TObject*) { SetModalResult(mrOk); }

void TFrmGratPoint::NIOValKeyPress(TObject*, char& Key) {
  // Key 13 is the carriage return that Enter produces; other keys reach the field unchanged.
  if (Key == 13) SetModalResult(mrOk);
}

// With mrCancel the main form adds no point.
void TFrmGratPoint::BButCancelClick(TObject*) { SetModalResult(mrCancel); }

}  // namespace qyr::tolbric
