// The library's self-drawn controls on a screen of two pixels per unit: texts, scales,
// marks, digits and gradients come out at the screen's resolution, in the places they have
// on an ordinary screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "gui/QYR_Meter.h"
#include "gui/QYR_NumIO_2.h"
#include "gui/QYR_NumLab.h"
#include "gui/QYR_ProgBar.h"
#include "gui/QYR_marksel.h"
#include "gui/QYR_onoffbut.h"
#include "gui/QYR_sevenseg.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/support/fine_screen.h"

using namespace qyr;

namespace {

struct TGuiForm {
  TForm Form{nullptr};
  std::vector<std::pair<std::string, TControl*>> Controls;

  template <class T>
  T* Add(const std::string& Name, TWinControl* Parent, int32_t L, int32_t T_, int32_t W, int32_t H) {
    auto* c = new T(&Form);
    c->SetParent(Parent);
    c->SetBounds(L, T_, W, H);
    Controls.emplace_back(Name, c);
    return c;
  }
  std::vector<qyrtest::TFineArea> Areas() {
    std::vector<qyrtest::TFineArea> a;
    for (auto& [name, c] : Controls) a.push_back({name, qyrtest::AreaIn(Form.Widget(), c->Widget())});
    return a;
  }

  TGuiForm() {
    Form.SetBounds(0, 0, 640, 420);
    auto* lab = Add<TNumLab>("numeric label", &Form, 8, 8, 250, 28);
    lab->SetLeftSpace(70);
    lab->SetLabWidth(120);
    lab->SetLabValue(3.14159);
    lab->SetLeftText("U gy");
    lab->SetRightText("V");
    // A transparent one on a coloured panel: its texts and box are combined with the panel.
    auto* panel = new TPanel(&Form);
    panel->SetParent(&Form);
    panel->SetBounds(8, 40, 260, 44);
    panel->SetColor(TColor(0xB0E0FF));
    panel->SetCaption("");
    auto* seen = Add<TNumLab>("transparent numeric label", panel, 4, 8, 250, 28);
    seen->SetLeftSpace(70);
    seen->SetLabWidth(120);
    seen->SetLabValue(21.5);
    seen->SetLeftText("temp");
    seen->SetRightText("deg C");
    seen->SetTransparent(true);
    auto* field = Add<TNumIO2>("numeric field", &Form, 8, 92, 250, 24);
    field->SetLeftText("Value");
    field->SetNioValue(42.5);
    // The bar of praxen: a gradient without text.
    auto* bar = Add<TProgBar>("gradient bar", &Form, 8, 124, 300, 18);
    bar->SetRange(0, 100);
    bar->SetPBarValue(80);
    bar->SetColorMin(clBlue);
    bar->SetColorMax(clRed);
    bar->SetColorGrad(true);
    bar->SetShowValue(false);
    auto* valued = Add<TProgBar>("bar with its value", &Form, 8, 150, 300, 24);
    valued->SetRange(0, 100);
    valued->SetPBarValue(60);
    Add<TMeter>("meter", &Form, 320, 8, 300, 210);
    Add<TSevenSeg>("seven segments", &Form, 8, 182, 216, 76)->SetCaption("12.5");
    auto* button = Add<TOnOffBut>("on/off button", &Form, 8, 266, 150, 40);
    button->SetButStyle(TOnOffButStyle::oobsLedRedGreen);
    button->SetRightText("Pump gy");
    auto* clear = Add<TOnOffBut>("transparent on/off button", &Form, 166, 266, 150, 40);
    clear->SetButStyle(TOnOffButStyle::oobsCheckbox);
    clear->SetRightText("Valve Qj");
    clear->SetTransparent(true);
    Add<TMarkSel>("mark selector", &Form, 320, 226, 300, 120);
    Form.Show();
    QCoreApplication::processEvents();
  }
};

}  // namespace

// Run by the test below in a process of two pixels per unit.
TEST(GuiControlsFine, ShowOnTheFineScreen) { qyrtest::SaveFineForm<TGuiForm>(); }

TEST(GuiControlsFine, OnAScreenOfTwoPixelsPerUnitTheControlsAreDrawnFiner) {
  qyrtest::ExpectFineForm<TGuiForm>("GuiControlsFine.ShowOnTheFineScreen");
}
