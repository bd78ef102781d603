// A text label that acts as a hyperlink: while the mouse is over it the label shows a
// second font, and a click opens a web or mail address with the desktop's handler or
// starts a program with parameters.
#pragma once

#include <memory>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRURLLabError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// The label.  URL is either an address ("http://", "https://" or "mailto:", the scheme in
// any case) or the file name of an executable program; a program is started with
// TaskParams split into arguments (blanks separate, double quotes group) and never through
// a shell, so the parameters cannot become commands.
class TUrlLab : public TCustomLabel {
 public:
  explicit TUrlLab(TComponent* AOwner);
  ~TUrlLab() override;

  void Loaded() override;

  const std::string& URL() const { return FURL; }
  void SetURL(const std::string& Value);
  const std::string& TaskParams() const { return FTaskParams; }
  void SetTaskParams(const std::string& Value);
  TFont* FontActive() const { return FFontActive.get(); }
  void SetFontActive(const TFont* Value);
  // The font shown when the mouse is not over the label (a copy of Font taken when the
  // label was loaded from its form; a default font for a label made at run time).
  TFont* FontNormal() const { return FFontNormal.get(); }

  void Click() override;
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  // False when the label was freed by the events processed while it opened the address.
  bool OpenAddress();
  void StartExecutable();

  std::string FURL;
  std::string FTaskParams;
  std::unique_ptr<TFont> FFontActive;
  std::unique_ptr<TFont> FFontNormal;
};

}  // namespace qyr
QYR_PUBLIC_END
