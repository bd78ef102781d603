// munsey's symbol dialog.
#include "demos/munsey/syselect.h"
#include "demos/common/QYR_demoform.h"

#include "demos/common/QYR_glyphs.h"
#include "gui/QYR_marksel.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"

namespace qyr::munsey {

// Builds a fixed-size dialog with OK and Cancel speed buttons above a grid of marks; no mark is
// selected at first.
TFrmSySelect::TFrmSySelect(TComponent* AOwner) : TForm(AOwner) {
  SetName("FrmSySelect");
  SetCaption("Select a Symbol");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(261);
  SetClientHeight(234);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetHeight(34);
  Panel1->SetCaption("");

  SBOK = new TSpeedButton(this);
  SBOK->SetName("SBOK");
  SBOK->SetParent(Panel1);
  SBOK->SetBounds(6, 4, 26, 26);
  SBOK->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkOK).get());
  SBCancel = new TSpeedButton(this);
  SBCancel->SetName("SBCancel");
  SBCancel->SetParent(Panel1);
  SBCancel->SetBounds(36, 4, 26, 26);
  SBCancel->SetGlyph(demos::MakeGlyph(demos::TGlyphKind::gkCancel).get());

  MarkSel1 = new TMarkSel(this);
  MarkSel1->SetName("MarkSel1");
  MarkSel1->SetParent(this);
  MarkSel1->SetAlign(TAlign::alClient);
  // Eight columns of six rows give 48 cells for marks.
  MarkSel1->SetNrOfColumns(8);
  MarkSel1->SetNrOfRows(6);
  MarkSel1->SetFrameStyle(TFrameStyle::fsEngraved);
  // -1 means no mark selected; ChooseSymbol sets the selection again before each showing.
  MarkSel1->SetSelected(-1);

  SBOK->OnClick = [this](TObject* s) { SBOKClick(s); };
  SBCancel->OnClick = [this](TObject* s) { SBCancelClick(s); };
  MarkSel1->OnMarkDblClick = [this](TObject* s, int32_t x, int32_t y, int32_t m) { MarkSel1MarkDblClick(s, x, y, m); };
  // Escape cancels, as the Cancel button does (a speed button has no Cancel of its own).
  SetKeyPreview(true);
  OnKeyDown = [this](TObject* s, Word& Key, TShiftState) {
    if (Key != VK_ESCAPE) return;
    // Setting Key to 0 consumes the key, so no control handles Escape after the form.
    Key = 0;
    SBCancelClick(s);
  };
  LoadedAll(this);
}

// Setting the modal result ends ShowModal with that value, which ChooseSymbol checks for mrOk.
void TFrmSySelect::SBOKClick(TObject*) { SetModalResult(mrOk); }
void TFrmSySelect::SBCancelClick(TObject*) { SetModalResult(mrCancel); }
// A double-click on a mark accepts like OK; the caller then reads the selected mark through
// Selected.
void TFrmSySelect::MarkSel1MarkDblClick(TObject*, int32_t, int32_t, int32_t) { SetModalResult(mrOk); }

}  // namespace qyr::munsey
