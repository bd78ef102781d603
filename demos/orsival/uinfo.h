// orsival's point information window: the X, Y and Z of the picked point.
#pragma once

#include "platform/Forms.h"

namespace qyr {
class TNumLab;
}

namespace qyr::orsival {

class TFrmInfo : public TForm {
 public:
  explicit TFrmInfo(TComponent* AOwner);

  TNumLab* NLXCoord;
  TNumLab* NLYCoord;
  TNumLab* NLZCoord;
};

extern TFrmInfo* FrmInfo;

}  // namespace qyr::orsival
