// Every form of every program: no caption or left text is wider than the room its control
// gives it, and no label's text runs under a control beside it.  The room of each
// kind of control is the one its painting leaves for the text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demos/munsey/mainfrm.h"
#include "demos/nobrek/uplot3d.h"
#include "demos/tolbric/mainform.h"
#include "gui/QYR_Colsel.h"
#include "gui/QYR_NumLab.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "tests/demos/driver.h"
#include "tests/demos/programs.h"

using namespace qyr;

namespace {

// The text as drawn: "&&" shows one ampersand, a single "&" marks the hot key.
std::string Shown(const std::string& Caption) {
  std::string out;
  for (std::size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == '&' && i + 1 < Caption.size()) ++i;
    out += Caption[i];
  }
  return out;
}

class TCaptionWalk {
 public:
  std::vector<std::string> Findings;
  // Also every name a colour selector may show (the programs with colour selectors are
  // walked for it on their own).
  bool ColourNames = false;

  void Form(TForm* F) {
    Walk(F, F->Name());
    for (int32_t i = 0; i < F->ComponentCount(); ++i)
      if (auto* other = dynamic_cast<TForm*>(F->Components(i))) Form(other);
  }

 private:
  int32_t Width(TControl* C, const std::string& Text) {
    FMeasure.Canvas()->SetFont(C->Font());
    return FMeasure.Canvas()->TextWidth(Shown(Text));
  }
  void Need(const std::string& Where, TControl* C, const std::string& Text, int32_t Need, int32_t Room) {
    if (Need > Room)
      Findings.push_back(Where + "." + C->Name() + ": \"" + Text + "\" needs " + std::to_string(Need) +
                         " pixels, has " + std::to_string(Room));
  }

  void Walk(TWinControl* Parent, const std::string& Where) {
    for (int32_t i = 0; i < Parent->ControlCount(); ++i) {
      TControl* c = Parent->Controls(i);
      Check(c, Where);
      if (auto* w = dynamic_cast<TWinControl*>(c)) Walk(w, Where);
    }
    Overlaps(Parent, Where);
  }

  void Check(TControl* C, const std::string& Where) {
    if (auto* cb = dynamic_cast<TCheckBox*>(C)) {
      // The mark and its gap take 17 pixels.
      if (!cb->WordWrap()) Need(Where, C, cb->Caption(), 17 + Width(C, cb->Caption()), C->ClientWidth());
    } else if (auto* rb = dynamic_cast<TRadioButton*>(C)) {
      if (!rb->WordWrap()) Need(Where, C, rb->Caption(), 17 + Width(C, rb->Caption()), C->ClientWidth());
    } else if (auto* gb = dynamic_cast<TCustomGroupBox*>(C)) {
      // The caption starts 8 pixels in and keeps the frame's corner free on the right.
      if (!gb->Caption().empty()) Need(Where, C, gb->Caption(), 16 + Width(C, gb->Caption()), C->ClientWidth());
    } else if (auto* l = dynamic_cast<TCustomLabel*>(C)) {
      if (!l->WordWrap() && !l->AutoSize()) Need(Where, C, l->Caption(), Width(C, l->Caption()), C->Width());
    } else if (auto* bb = dynamic_cast<TBitBtn*>(C)) {
      // A focused button's focus frame runs 4 pixels in from its edges (the default
      // frame, the bevels, a pixel): glyph and caption keep a pixel clear of it.
      const int32_t g = bb->Glyph()->Empty() ? 0 : bb->Glyph()->Width() / std::max<int32_t>(1, bb->NumGlyphs());
      const int32_t gap = g > 0 && !bb->Caption().empty() ? std::max(bb->Spacing(), 0) : 0;
      Need(Where, C, bb->Caption(), 12 + g + gap + Width(C, bb->Caption()), C->Width());
    } else if (auto* b = dynamic_cast<TButton*>(C)) {
      Need(Where, C, b->Caption(), 12 + Width(C, b->Caption()), C->Width());
    } else if (auto* sb = dynamic_cast<TSpeedButton*>(C)) {
      const int32_t g = sb->Glyph()->Empty() ? 0 : sb->Glyph()->Width() / std::max<int32_t>(1, sb->NumGlyphs());
      const int32_t gap = g > 0 && !sb->Caption().empty() ? std::max(sb->Spacing(), 0) : 0;
      Need(Where, C, sb->Caption(), 8 + g + gap + Width(C, sb->Caption()), C->Width());
    } else if (auto* cs = dynamic_cast<TColSel*>(C); cs && ColourNames) {
      // The closed box shows the selected name in its edit part, which keeps 3 pixels
      // on the left and 19 on the right for the frame and the arrow; the name starts 6
      // pixels after the colour bar.  Any of the entries may be chosen.
      for (int32_t i = 1; i <= cs->NumColors(); ++i) {
        const std::string name = cs->GetArrayColorName(i);
        Need(Where, C, name, cs->ColorBarWidth() + 6 + Width(C, name), C->Width() - 22);
      }
    } else if (auto* n = dynamic_cast<TNumLab*>(C)) {
      // The left text starts 7 pixels in, the box at the left space.
      if (!n->LeftText().empty() && n->LeftTextAlignment() == TAlignment::taLeftJustify)
        Need(Where, C, n->LeftText(), 8 + Width(C, n->LeftText()), n->LeftSpace());
    }
  }

  // A label's text under a windowed control beside it (which paints over it), and two
  // windowed controls beside each other that overlap.
  void Overlaps(TWinControl* Parent, const std::string& Where) {
    std::vector<TControl*> shown;
    for (int32_t i = 0; i < Parent->ControlCount(); ++i)
      if (Parent->Controls(i)->Visible() && Parent->Controls(i)->Align() == TAlign::alNone)
        shown.push_back(Parent->Controls(i));
    auto meets = [](const TRect& a, const TRect& b) {
      return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
    };
    for (TControl* a : shown) {
      TRect ra = a->BoundsRect();
      auto* la = dynamic_cast<TCustomLabel*>(a);
      if (la) {
        if (la->Caption().empty()) continue;
        ra.Right = ra.Left + std::min(Width(a, la->Caption()), a->Width());
      }
      for (TControl* b : shown) {
        if (a == b || dynamic_cast<TWinControl*>(b) == nullptr) continue;
        if (!la && (dynamic_cast<TWinControl*>(a) == nullptr || a > b)) continue;
        if (meets(ra, b->BoundsRect()))
          Findings.push_back(Where + "." + a->Name() + " runs under " + b->Name());
      }
    }
  }

  TBitmap FMeasure{1, 1};
};

// Walks the forms the makers build and gives the findings, one per line.
std::string WalkPrograms(const std::vector<std::function<TForm*()>>& Programs, bool ColourNames) {
  TCaptionWalk walk;
  walk.ColourNames = ColourNames;
  for (const auto& make : Programs) {
    std::unique_ptr<TForm> f(make());
    walk.Form(f.get());
  }
  std::string all;
  for (const auto& s : walk.Findings) all += s + "\n";
  return all;
}

TEST(Captions, EveryFormGivesEachCaptionItsRoom) {
  const std::string all = WalkPrograms(demotest::ProgramForms(), false);
  EXPECT_TRUE(all.empty()) << all;
}

// The colour selectors of the box plot, map and 3D surface programs show each of their
// names whole.
TEST(Captions, ColourSelectorsShowEveryName) {
  const std::vector<std::function<TForm*()>> programs = {
      [] { return new munsey::TForm1(nullptr); },
      [] { return new tolbric::TFrmMap(nullptr); },
      [] { return new nobrek::TForm1(nullptr); },
  };
  const std::string all = WalkPrograms(programs, true);
  EXPECT_TRUE(all.empty()) << all;
}

// The walk itself finds what it looks for: a check box too narrow for its caption, a
// label whose text runs under the field beside it, a colour name cut by its selector.
TEST(Captions, TheWalkReportsACutCaptionAndACoveredLabel) {
  TForm f(nullptr);
  f.SetName("Probe");
  auto* cb = new TCheckBox(&f);
  cb->SetName("Narrow");
  cb->SetParent(&f);
  cb->SetBounds(0, 0, 40, 18);
  cb->SetCaption("Show Short Tickmarks");
  auto* l = new TLabel(&f);
  l->SetName("Lbl");
  l->SetParent(&f);
  l->SetBounds(0, 40, 20, 16);
  l->SetCaption("x size:");
  auto* e = new TEdit(&f);
  e->SetName("Field");
  e->SetParent(&f);
  e->SetBounds(20, 38, 60, 21);
  // A colour selector whose short names fit and whose longest does not.
  auto* cs = new TColSel(&f);
  cs->SetName("Colours");
  cs->SetParent(&f);
  cs->SetBounds(0, 80, 110, 22);
  TCaptionWalk walk;
  walk.ColourNames = true;
  walk.Form(&f);
  std::string all;
  for (const auto& s : walk.Findings) all += s + "\n";
  auto found = [&](const std::string& what) { return all.find(what) != std::string::npos; };
  EXPECT_TRUE(found("Probe.Narrow: \"Show Short Tickmarks\"")) << all;
  EXPECT_TRUE(found("Probe.Lbl runs under Field\n")) << all;
  EXPECT_TRUE(found("Probe.Colours: \"clMoneyGreen\"")) << all;
  EXPECT_FALSE(found("Probe.Colours: \"clRed\"")) << all;
}

}  // namespace
