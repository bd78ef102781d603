// The forms of every program.
#include "tests/demos/programs.h"

#include "demos/brunol/mainfrm.h"
#include "demos/dorwin/mainfrm.h"
#include "demos/fenwist/mainfrm.h"
#include "demos/haldric/frmmain.h"
#include "demos/jorvel/ushared.h"
#include "demos/kestral/mainfrm.h"
#include "demos/launcher/QYR_launcher.h"
#include "demos/lumvar/umainfrm.h"
#include "demos/munsey/mainfrm.h"
#include "demos/nobrek/uplot3d.h"
#include "demos/orsival/Rot3data.h"
#include "demos/orsival/uinfo.h"
#include "demos/pentrix/mainfrm.h"
#include "demos/praxen/mainfrm.h"
#include "demos/quiba/frmquiba.h"
#include "demos/skelmor/mainfrm.h"
#include "demos/tolbric/mainform.h"
#include "demos/vardel/ukohonen.h"

namespace demotest {

using namespace qyr;

const std::vector<std::function<TForm*()>>& ProgramForms() {
  // The list is built once, on the first call, and the same list is returned after that. Each
  // entry creates a new form with no owner, so its caller, such as TDriver, must free it.
  static const std::vector<std::function<TForm*()>> forms = {
      [] { return new vardel::TFrmSOM(nullptr); },
      [] { return new munsey::TForm1(nullptr); },
      [] { return new tolbric::TFrmMap(nullptr); },
      [] { return new praxen::TForm1(nullptr); },
      [] { return new quiba::TForm1(nullptr); },
      [] { return new dorwin::TForm1(nullptr); },
      [] { return new skelmor::TForm1(nullptr); },
      [] { return new brunol::TForm1(nullptr); },
      [] { return new fenwist::TForm1(nullptr); },
      [] { return new haldric::TForm1(nullptr); },
      [] { return new jorvel::TFrmShared(nullptr); },
      [] { return new kestral::TForm1(nullptr); },
      [] { return new lumvar::TForm1(nullptr); },
      [] { return new nobrek::TForm1(nullptr); },
      [] {
        auto* f = new orsival::TForm1(nullptr);
        // The info form is created with the main form as its owner, so this one entry yields both
        // forms, and only the main form is returned.
        new orsival::TFrmInfo(f);
        return f;
      },
      [] { return new pentrix::TForm1(nullptr); },
      [] { return new demos::launcher::TLauncherForm(nullptr, "."); },
  };
  return forms;
}

}  // namespace demotest
