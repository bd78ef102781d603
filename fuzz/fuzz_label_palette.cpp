// The base package's small documents: the text label's element "custtextlbl" (first
// element or one with an id) and the colour array's palette text file (with and without
// AdjustSize, on a small and on the default palette).  What was read is written again (the
// label also with its caption as its font's name) and must read back to the same settings.
#include <string>

#include "base/QYR_qyrbase.h"
#include "base/QYR_qyrcolors.h"
#include "fuzz/fuzz_support.h"
#include "platform/Graphics.h"
#include "platform/TextFile.h"

namespace {

using namespace qyr;

[[noreturn]] void Fail(const char* what) { fuzz::Finding("round trip", what); }

void Label(const std::string& name, const std::string& out, bool withId, bool fontFromCaption) {
  TCustomTextLabel l;
  bool ok = false;
  QYR_FUZZ_GUARD({
    TTextFile f(name);
    f.Reset();
    ok = l.ReadFromOpenXMLFile(f, withId ? "L1" : "");
    f.CloseFile();
  });
  if (!ok) return;
  // The caption as the font's name too: no text may change another field.
  if (fontFromCaption) l.Font()->SetName(l.Caption());
  // Write and read back: every setting the element carries must come back as it was.
  {
    TTextFile w(out);
    w.Rewrite();
    l.WriteToOpenXMLFile(w, true, "L1", 2);
    w.CloseFile();
  }
  TCustomTextLabel b;
  TTextFile r(out);
  r.Reset();
  if (!b.ReadFromOpenXMLFile(r, "l1")) Fail("label not read back");
  r.CloseFile();
  if (b.Caption() != l.Caption()) Fail("caption");
  if (b.Layer() != l.Layer() || b.ShadowDx() != l.ShadowDx() || b.ShadowDy() != l.ShadowDy()) Fail("integers");
  if (b.Transparent() != l.Transparent() || b.Visible() != l.Visible()) Fail("flags");
  if (b.Alignment() != l.Alignment() || b.VerticalAlignment() != l.VerticalAlignment()) Fail("alignment");
  if ((b.ColorBkg() & 0xFFFFFF) != (l.ColorBkg() & 0xFFFFFF)) Fail("colour");
}

void Palette(const std::string& name, const std::string& out, uint8_t mode) {
  TColorArray a(nullptr);
  if (mode & 2) a.Resize(16);
  const bool adjust = mode & 1;
  bool ok = false;
  QYR_FUZZ_GUARD(ok = a.LoadFromFile(name, adjust));
  if (!ok) return;
  // The whole palette is written and read back with AdjustSize into a palette of another
  // size: it must come back equal.
  if (!a.StoreOnFile(1, a.Size(), out)) Fail("palette not written");
  TColorArray b(nullptr);
  b.Resize(a.Size() == 7 ? 8 : 7);
  if (!b.LoadFromFile(out, true)) Fail("palette not read back");
  if (!b.IsEqual(&a)) Fail("palette differs");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureGuiApp();  // fonts of the label
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string& name = fuzz::InputFile(Data, Size, ".txt");
  const std::string out = name + ".out";
  if (mode & 8)
    Palette(name, out, mode);
  else
    Label(name, out, mode & 1, mode & 2);
  return 0;
}
