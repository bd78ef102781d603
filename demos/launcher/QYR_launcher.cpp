// The launcher's form.
#include "demos/launcher/QYR_launcher.h"
#include "demos/common/QYR_demoform.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "demos/common/QYR_glyphs.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/Services.h"
#include "platform/StdCtrls.h"

namespace qyr::demos::launcher {

// Each Name is used both as the button caption and as the file name of the program started from
// the launcher's folder.
const std::array<TDemoEntry, kDemoCount> kDemos = {{
    {"vardel", "Kohonen map"},
    {"munsey", "box plot"},
    {"tolbric", "geographic map"},
    {"praxen", "contour plot"},
    {"quiba", "Fourier spectrum"},
    {"dorwin", "line intersections"},
    {"skelmor", "wavelets"},
    {"brunol", "Smith chart"},
    {"fenwist", "two chart layers"},
    {"haldric", "convex hull"},
    {"jorvel", "charts sharing data"},
    {"kestral", "filled polygons"},
    {"lumvar", "Fourier synthesis"},
    {"nobrek", "3-D surface"},
    {"orsival", "3-D rotation"},
    {"pentrix", "3-D surface with a hole"},
}};

namespace {

// Vertical pitch of the rows; the 26-pixel buttons leave 4 pixels between rows.
constexpr int kRowHeight = 30;

}  // namespace

TLauncherForm::TLauncherForm(TComponent* AOwner, std::string ProgramDir)
    : TForm(AOwner), FProgramDir(std::move(ProgramDir)) {
  SetName("LauncherForm");
  SetCaption("qyr demonstration programs");
  SetBorderStyle(TFormBorderStyle::bsSingle);
  SetClientWidth(330);
  // Room for every row plus 12 pixels: 12 + 16 × 30 = 492.
  SetClientHeight(12 + kDemoCount * kRowHeight);
  demos::KeepSize(this);
  SetPosition(TPosition::poScreenCenter);
  for (int i = 0; i < kDemoCount; ++i) {
    const std::string name = kDemos[static_cast<size_t>(i)].Name;
    auto* b = new TButton(this);
    b->SetName("Btn_" + name);
    b->SetParent(this);
    b->SetBounds(8, 6 + i * kRowHeight, 110, 26);
    b->SetCaption(name);
    // i is captured by value, so each button starts the program of its own row.
    b->OnClick = [this, i](TObject*) { StartDemo(i); };
    auto* l = new TLabel(this);
    l->SetName("Lbl_" + name);
    l->SetParent(this);
    // The label's top is 6 pixels below its button's, so the 18-pixel text sits about level with
    // the 26-pixel button.
    l->SetBounds(128, 12 + i * kRowHeight, 194, 18);
    l->SetCaption(kDemos[static_cast<size_t>(i)].Text);
    Buttons[static_cast<size_t>(i)] = b;
    Labels[static_cast<size_t>(i)] = l;
  }
  LoadedAll(this);
}

bool TLauncherForm::StartDemo(int Index) {
  if (Index < 0 || Index >= kDemoCount) return false;
  const std::string name = kDemos[static_cast<size_t>(Index)].Name;
  // Example: index 9 with folder F gives the path F/haldric.
  const std::string path = FProgramDir + "/" + name;
  int32_t error = 0;
  if (StartProgram(path, std::vector<std::string>(), error)) return true;
  // A missing file (ENOENT) gets its own explanation; any other error code is shown as the
  // system's text for it.
  const std::string why = error == ENOENT ? std::string("it is not built or not installed")
                                          : std::string(std::strerror(error));
  MessageDlg("The program \"" + name + "\" cannot be started (" + path + "): " + why + ".", TMsgDlgType::mtError,
             TMsgDlgButtons{TMsgDlgBtn::mbOK});
  // Reached only after the message has been shown.
  return false;
}

}  // namespace qyr::demos::launcher
