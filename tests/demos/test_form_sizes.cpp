// Every form of every program has a smallest size (its Constraints), and at that size each
// control lies whole inside its parent and every control that fills the rest of a form (a
// chart, a plot, a table) keeps a useful size: no panel, button or field is cut off.  The
// framed box of every read-out ends inside the read-out, there and at the design size.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "gui/QYR_NumLab.h"
#include "tests/demos/driver.h"
#include "tests/demos/programs.h"

using namespace qyr;

namespace {

// The least a control filling the rest of its parent keeps, either way.
constexpr int32_t kFillingControl = 120;

std::string SizeText(int32_t W, int32_t H) { return std::to_string(W) + " x " + std::to_string(H); }

// Controls of Parent (and inside them) that are cut by their parent, or squeezed.
void Walk(TWinControl* Parent, const std::string& Where, std::string& Found) {
  const int32_t cw = Parent->ClientWidth(), ch = Parent->ClientHeight();
  for (int32_t i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    if (!c->Visible()) continue;
    const TRect r = c->BoundsRect();
    const std::string name = Where + "." + (c->Name().empty() ? "(unnamed)" : c->Name());
    if (r.Left < 0 || r.Top < 0 || r.Right > cw || r.Bottom > ch)
      Found += name + " at " + std::to_string(r.Left) + "," + std::to_string(r.Top) + " size " +
               SizeText(c->Width(), c->Height()) + " is cut by its parent of " + SizeText(cw, ch) + "\n";
    if (c->Align() == TAlign::alClient && (c->Width() < kFillingControl || c->Height() < kFillingControl))
      Found += name + " is squeezed to " + SizeText(c->Width(), c->Height()) + "\n";
    if (auto* w = dynamic_cast<TWinControl*>(c)) Walk(w, Where, Found);
  }
}

// The form at its smallest size, and the forms it owns.
void Check(TForm* F, std::string& Found) {
  const int32_t minW = F->Constraints()->MinWidth(), minH = F->Constraints()->MinHeight();
  if (minW <= 0 || minH <= 0) Found += F->Name() + " has no smallest size\n";
  F->SetBounds(F->Left(), F->Top(), 1, 1);
  demotest::TDriver::Wait(0);
  if (F->Width() != minW || F->Height() != minH)
    Found += F->Name() + " is " + SizeText(F->Width(), F->Height()) + ", not its smallest " + SizeText(minW, minH) + "\n";
  Walk(F, F->Name(), Found);
  for (int32_t i = 0; i < F->ComponentCount(); ++i)
    if (auto* other = dynamic_cast<TForm*>(F->Components(i))) Check(other, Found);
}

// The colour of the right edge of a read-out's frame (its outer bevel), by frame style.
TColor RightEdgeColor(TFrameStyle Style) {
  switch (Style) {
    case TFrameStyle::fsLowered:
    case TFrameStyle::fsEngraved: return TColor(0xFFFFFF);
    case TFrameStyle::fsEmbossed: return TColor(0x808080);
    default: return clBlack;  // simple and raised frames
  }
}

// Read-outs of F (and of the forms it owns) whose framed box runs past their right edge,
// or whose frame's right edge is not drawn where it lies.
void CheckReadOuts(TForm* F, const std::string& When, std::string& Found) {
  for (int32_t i = 0; i < F->ComponentCount(); ++i) {
    if (auto* other = dynamic_cast<TForm*>(F->Components(i))) CheckReadOuts(other, When, Found);
    auto* n = dynamic_cast<TNumLab*>(F->Components(i));
    if (!n || !n->Visible() || n->FrameStyle() == TFrameStyle::fsNone) continue;
    const std::string name = F->Name() + "." + n->Name() + " (" + When + ")";
    const int32_t right = n->LeftSpace() + n->LabelWidth();  // the frame's right column
    if (right >= n->Width()) {
      Found += name + ": the frame's right edge at x = " + std::to_string(right) + " lies outside its width of " +
               std::to_string(n->Width()) + "\n";
      continue;
    }
    if (!n->Showing() || n->Transparent()) continue;
    n->Repaint();
    const TColor px = qyr::FromQRgb(n->BackingImage().pixel(right, n->Height() / 2));
    if (px != RightEdgeColor(n->FrameStyle()))
      Found += name + ": the frame's right edge at x = " + std::to_string(right) + " is not drawn\n";
  }
}

}  // namespace

TEST(FormSizes, EveryFormKeepsItsControlsWholeAtItsSmallestSize) {
  std::string all;
  for (const auto& make : demotest::ProgramForms()) {
    demotest::TDriver d(make());
    CheckReadOuts(d.Form(), "design size", all);
    Check(d.Form(), all);
    CheckReadOuts(d.Form(), "smallest size", all);
  }
  EXPECT_TRUE(all.empty()) << all;
}
