// The documents of the calibrated map control: the calibration document (the control's
// readers from a file, an open text file and a stream, and ParseCalibData with the
// atlas's registration that uses it), the landmark document and the symbol repository.
// The first byte chooses:
//   bits 0-2: 0 LoadCalDataFromXML (file); 1 LoadCalDataFromXML (stream);
//             2 ReadCalDataFromOpenXMLFile; 3 ParseCalibData (file and stream) and the
//             atlas's RegisterMap and SelectMap; 4 ReadLandMarksFromOpenXMLFile;
//             5 LoadLandMarks; 6 the repository's ReadFromOpenXMLFile; 7 its LoadFromFile
//   bit 3:    the document identifier "m1" instead of the first document
//   bit 4:    a map image the document names is a small picture of the harness (else none);
//             landmarks are read into a control that shows a calibrated map, so that they
//             are drawn, and the first one is highlighted
// A document that was read is written by the matching writer and read again: that must
// succeed and give as many landmarks or symbols as before.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "geo/QYR_geoatlas.h"
#include "geo/QYR_geomap.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/TextFile.h"

namespace {

using namespace qyr;

// A small picture every map image request of the harness is answered with.
const std::string& SmallImage() {
  static const std::string name = [] {
    const std::string& n = fuzz::InputFile(nullptr, 0, "_map.bmp");
    TBitmap b(24, 16);
    b.Canvas()->SetPixels(3, 4, clRed);
    b.SaveToFile(n);
    return n;
  }();
  return name;
}

void Answer(TGeoMap& m, bool WithImage) {
  m.OnMapImageRequest = [WithImage](TObject*, std::string& File) { File = WithImage ? SmallImage() : std::string(); };
}

std::unique_ptr<TGeoMap> NewMap(bool WithImage) {
  auto m = std::make_unique<TGeoMap>(nullptr);
  m->SetName("FuzzMap");
  m->SetBounds(0, 0, 48, 32);
  Answer(*m, WithImage);
  return m;
}

// A calibration document of the small picture: 40..50 N, 10..20 E on its 24 x 16 pixels.
const std::string& CalibratedDocument() {
  static const std::string name = [] {
    const std::string& n = fuzz::InputFile(nullptr, 0, "_base.xml");
    TCalibData d;
    d.MapFName = "base.bmp";
    d.Corners[TCorners::gcoTopLeft] = {50.0, 10.0};
    d.Corners[TCorners::gcoBottomLeft] = {40.0, 10.0};
    d.Corners[TCorners::gcoBottomRight] = {40.0, 20.0};
    d.Corners[TCorners::gcoTopRight] = {50.0, 20.0};
    int k = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) d.CalQuads[++k] = TCalQuad{40.0 + 5.0 * i, 10.0 + 5.0 * j, 12 * j, 16 - 8 * i};
    d.NumCalQuads = k;
    TTextFile w(n);
    w.Rewrite();
    WriteRawCalDataToOpenXMLFile(w, true, "base", d, TCalibModel::cmBiquadraticPn);
    w.CloseFile();
    return n;
  }();
  return name;
}

// The calibration document written by the control's writers reads back, with the same
// model and the same answer (whether the graticule lines give a calibration).
void CalRoundTrip(TGeoMap& m, bool Fitted, bool WithImage, const std::string& Out) {
  TMemoryStream s;
  m.SaveCalDataAsXML(&s, "rt");
  s.SetPosition(0);
  auto back = NewMap(WithImage);
  if (back->LoadCalDataFromXML(&s, "rt") != Fitted || back->CalibModel() != m.CalibModel()) std::abort();
  m.SaveCalDataAsXML(Out, "rt");
  auto back2 = NewMap(WithImage);
  if (back2->LoadCalDataFromXML(Out, "rt") != Fitted || back2->CalibModel() != m.CalibModel()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  fuzz::EnsureGuiApp();
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  const std::string id = (mode & 8) ? "m1" : "";
  const bool withImage = (mode & 16) != 0;
  const std::string& name = fuzz::InputFile(Data, Size, ".xml");
  const std::string out = name + ".out.xml";
  switch (mode & 7) {
    case 0:
    case 1:
    case 2: {
      auto m = NewMap(withImage);
      bool fitted = false, read = false;
      if ((mode & 7) == 0) {
        QYR_FUZZ_GUARD(fitted = m->LoadCalDataFromXML(name, id); read = true);
      } else if ((mode & 7) == 1) {
        TMemoryStream s;
        s.WriteBuffer(Data, static_cast<int64_t>(Size));
        s.SetPosition(0);
        QYR_FUZZ_GUARD(fitted = m->LoadCalDataFromXML(&s, id); read = true);
      } else {
        TTextFile f(name);
        f.Reset();
        QYR_FUZZ_GUARD(fitted = m->ReadCalDataFromOpenXMLFile(f, id); read = true);
        f.CloseFile();
      }
      if (read) CalRoundTrip(*m, fitted, withImage, out);
      break;
    }
    case 3: {
      TCalibData cal;
      TCalibModel model = TCalibModel::cmUndefined;
      bool ok = false;
      QYR_FUZZ_GUARD(ok = ParseCalibData(name, id, cal, model));
      TMemoryStream s;
      s.WriteBuffer(Data, static_cast<int64_t>(Size));
      s.SetPosition(0);
      TCalibData cal2;
      TCalibModel model2 = TCalibModel::cmUndefined;
      bool ok2 = false;
      QYR_FUZZ_GUARD(ok2 = ParseCalibData(&s, id, cal2, model2));
      (void)ok2;
      if (ok) {
        {
          TTextFile w(out);
          w.Rewrite();
          WriteRawCalDataToOpenXMLFile(w, true, "rt", cal, model);
          w.CloseFile();
        }
        // The raw writer's document parses again, to the same model, file name and caption.
        TCalibData cal3;
        TCalibModel model3 = TCalibModel::cmUndefined;
        if (!ParseCalibData(out, "rt", cal3, model3)) std::abort();
        if (model3 != model || cal3.MapFName != cal.MapFName || cal3.Caption != cal.Caption) std::abort();
      }
      static TGeoAtlas* atlas = [] {
        auto* a = new TGeoAtlas(nullptr);
        a->SetBounds(0, 0, 80, 60);
        return a;
      }();
      Answer(*atlas->CurrentMap(), withImage);
      bool reg = false;
      QYR_FUZZ_GUARD(reg = atlas->RegisterMap(name));
      if (reg) QYR_FUZZ_GUARD(atlas->SelectMap(1));
      QYR_FUZZ_GUARD(atlas->ZoomIn(45.0, 10.0, 100.0));
      QYR_FUZZ_GUARD(atlas->ZoomOut(45.0, 10.0, 1.0));
      // The next input starts with no map registered.
      for (int32_t i = atlas->NumRegMaps(); i > 0; --i) QYR_FUZZ_GUARD(atlas->UnregisterMap(i));
      break;
    }
    case 4:
    case 5: {
      auto m = NewMap(withImage);
      if (withImage) m->LoadCalDataFromXML(CalibratedDocument(), "base");
      bool ok = false;
      if ((mode & 7) == 4) {
        TTextFile f(name);
        f.Reset();
        QYR_FUZZ_GUARD(ok = m->ReadLandMarksFromOpenXMLFile(f, id));
        f.CloseFile();
      } else {
        QYR_FUZZ_GUARD(ok = m->LoadLandMarks(name, id));
      }
      if (ok) {
        if (withImage) m->SetHighLM(1);
        m->SaveLandmarks(out, "rt");
        auto back = NewMap(false);
        if (!back->LoadLandMarks(out, "rt") || back->NumLandMarks() != m->NumLandMarks()) std::abort();
      }
      break;
    }
    default: {
      TSymbolRepository r(nullptr);
      bool ok = false;
      if ((mode & 7) == 6) {
        TTextFile f(name);
        f.Reset();
        QYR_FUZZ_GUARD(ok = r.ReadFromOpenXMLFile(f, id));
        f.CloseFile();
      } else {
        QYR_FUZZ_GUARD(ok = r.LoadFromFile(name, id));
      }
      if (ok) {
        r.StoreOnFile(out, "rt");
        TSymbolRepository back(nullptr);
        if (!back.LoadFromFile(out, "rt") || back.NumEntries() != r.NumEntries()) std::abort();
      }
      break;
    }
  }
  return 0;
}
