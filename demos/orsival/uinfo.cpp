// orsival's point information window.
#include "demos/orsival/uinfo.h"
#include "demos/common/QYR_demoform.h"

#include "gui/QYR_NumLab.h"
#include "platform/Graphics.h"

namespace qyr::orsival {

TFrmInfo* FrmInfo = nullptr;

TFrmInfo::TFrmInfo(TComponent* AOwner) : TForm(AOwner) {
  SetName("FrmInfo");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetBorderIcons(TBorderIcons());
  SetColor(clWhite);
  SetClientWidth(118);
  SetClientHeight(86);
  demos::KeepSize(this);
  // The three labels are built in one loop; labs holds the addresses of the member fields so each
  // new label lands in its own field, stacked 26 pixels apart with tops at 8, 34 and 60 and a
  // height of 22, so the last ends at 82, inside the client height of 86.
  TNumLab** labs[] = {&NLXCoord, &NLYCoord, &NLZCoord};
  const char* names[] = {"NLXCoord", "NLYCoord", "NLZCoord"};
  const char* texts[] = {"X:", "Y:", "Z:"};
  for (int k = 0; k < 3; ++k) {
    auto* l = new TNumLab(this);
    l->SetName(names[k]);
    l->SetParent(this);
    l->SetBounds(8, 8 + 26 * k, 100, 22);
    l->SetLeftText(texts[k]);
    l->SetDisplayType(TDisplay::dtFixP);
    l->SetPrecision(2);
    l->SetLabWidth(60);
    l->SetLeftSpace(35);
    l->SetColorOutBakG(clWhite);
    *labs[k] = l;
  }
  LoadedAll(this);
}

}  // namespace qyr::orsival
