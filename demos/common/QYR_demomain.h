// The main block shared by the demonstration programs, and what they have in common: the
// folder of a program's samples and the glyphs of their buttons (QYR_glyphs.h).
#pragma once

#include <functional>
#include <string>

namespace qyr {
class TForm;
}

namespace qyr::demos {

// One program: its name, the creation of its forms (the main form is returned; the
// others it creates in their order, owned by the main form) and the steps that prepare
// the picture the gallery shows (empty: the form as started).
struct TDemoProgram {
  std::string Name;
  std::function<TForm*()> CreateForms;
  std::function<void(TForm* MainForm)> GallerySteps;
};

// Runs the program: initialises the application, creates the forms and runs the message
// loop until the main form closes.  With "--screenshot FILE" the main form is shown, the
// gallery steps run, the form's picture is saved as FILE (PNG) and the program ends with
// status 0 (1 when the picture cannot be written, 2 for a wrong command line).
int DemoMain(int argc, char** argv, const TDemoProgram& Program);

// Saves the picture of a shown form; false when the file cannot be written.
bool SaveFormPicture(TForm* Form, const std::string& FileName);

// Lets pending paint, timer and input events run a few times, so that a form just shown
// or changed has its final picture.
void SettleEvents();

// The folder holding the samples of program Name: share/qyr/demos/<Name> beside the
// installed program, else the source tree's demos/<Name>/samples; empty when neither
// exists.
std::string SampleDir(const std::string& Name);

}  // namespace qyr::demos
