// The gallery's pictures of the map control and of the atlas.
#include <QImage>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

#include "gallery.h"
#include "geo/QYR_geoatlas.h"
#include "geo/QYR_geomap.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

// Landmarks of every kind in a row, with captions in different alignments.
void AddLandmarks(TGeoMap* m, double LatLow, double LongLow, double LatHigh, double LongHigh) {
  // kinds and names are parallel arrays of nine entries, both indexed by i.
  const TLandMarkElement kinds[] = {
      TLandMarkElement::lmPlus,     TLandMarkElement::lmSquare,    TLandMarkElement::lmTriangle,
      TLandMarkElement::lmCircle,   TLandMarkElement::lmArrowFrom, TLandMarkElement::lmArrowTo,
      TLandMarkElement::lmCrossBox, TLandMarkElement::lmSpade,     TLandMarkElement::lmCross};
  const char* names[] = {"Plus",     "Square",    "Triangle", "Circle", "Arrow from",
                         "Arrow to", "Cross box", "Spade",    "Cross"};
  for (int i = 0; i < 9; ++i) {
    // Latitude alternates between 38% and 62% of the span. Longitude steps by 10.5% from 8%; for
    // example, i = 8 over 9.5..17.5 gives 9.5 + 8 * 0.92 = 16.86.
    const double lat = LatLow + (LatHigh - LatLow) * (i % 2 ? 0.62 : 0.38);
    const double lon = LongLow + (LongHigh - LongLow) * (0.08 + i * 0.105);
    // Odd i gets navy and even i maroon; i % 3 != 0 gets yellow, otherwise white. Only the circle
    // (i == 3) passes true for the flag argument.
    m->AddLandMark(lat, lon, 0, kinds[i], 0, "", 0, 0, i % 2 ? clNavy : clMaroon, i % 3 ? clYellow : clWhite, 6, i == 3,
                   45, 22);
    // The landmark just added is read at index NumLandMarks(), so landmark numbers here start at
    // 1, unlike the chart's NumItems() - 1. The changed record is written back to the same index.
    TLandMark L = m->GetLandMarkData(m->NumLandMarks());
    L.Caption.Text = names[i];
    L.Caption.FontName = "Arial";
    L.Caption.Size = 8;
    L.Caption.FGColor = clBlack;
    L.Caption.BGColor = clWhite;
    // Captions of even i are transparent.
    L.Caption.Transparent = i % 2 == 0;
    L.Caption.HAlignment = TAlignment::taCenter;
    L.Caption.VAlignment = TVerticalAlignment::vaTop;
    L.Caption.dy = 10;
    m->SetLandMarkData(m->NumLandMarks(), L);
  }
}

}  // namespace

// Two pictures: a single generated map, and an atlas of three maps saved to files first.
static gallery::Section mapSection("60-geomap", [](gallery::Shots& g) {
  g.Form({"geomap_view.png", "TGeoMap: map with graticule and landmarks",
          "A generated map (46.5..49 N, 9.5..17.5 E) shown at magnification 1.3 with the calibration points and the "
          "graticule lines of the fitted model (every degree), one landmark of each kind with its caption (left "
          "to right: plus, square, triangle, transparent circle, arrow from, arrow to, cross box, spade, cross) "
          "and the highlighted landmark in the highlight colours (the spade)."},
         620, 400, [](TForm* f) {
           auto* m = new TGeoMap(f);
           m->SetParent(f);
           m->SetBounds(10, 10, 600, 380);
           // Painting is suppressed from map creation until all settings are made.
           m->SetSuppressPaint(true);
           m->CreateEmptyMapInMemory(46.5, 9.5, 49, 17.5, 0.5, 1, 560, 330, true, nullptr);
           AddLandmarks(m, 46.5, 9.5, 49, 17.5);
           // With numbering from 1, landmark 8 is kinds[7], the spade named in the picture's text.
           m->SetHighLightLandMark(8);
           m->SetShowGrat(TShowGrat::sgPointsAndLines);
           m->SetMagnification(1.3);
           m->SetTopLeft(TPoint{50, 20});
           m->SetSuppressPaint(false);
         });
  g.Form({"geoatlas.png", "TGeoAtlas: atlas with the outlines of the other maps",
          "An atlas with three registered maps of about 10, 5 and 2 m per pixel around one position: the command "
          "panel with the pointer and zoom buttons and the map selector, the coarse map shown and the outlines of "
          "the two finer maps drawn over it in MapOutlineColor."},
         500, 360, [](TForm* f) {
           // The maps' documents, in a folder of this run's own, kept while the atlas shows them
           // and removed when the program ends.
           static QTemporaryDir folder;
           // The folder is static, so it is created once and reused on later calls; if it cannot
           // be created, the picture throws instead of saving documents.
           if (!folder.isValid()) throw std::runtime_error("Cannot create a temporary folder for the atlas's maps");
           const std::string dir = folder.path().toStdString();
           std::vector<std::string> docs;
           for (auto [name, res] : {std::pair{"Region (10 m)", 10.0}, {"District (5 m)", 5.0}, {"Town (2 m)", 2.0}}) {
             // Half of 300 by 400 pixels at res metres per pixel, in degrees: 111320 m per degree
             // of latitude, and 0.682 is cos 47° for longitude. At res 10: dLat is about 0.01347
             // and dLong about 0.02634.
             const double dLat = 150.0 * res / 111320.0, dLong = 200.0 * res / (111320.0 * 0.682);
             // The map has no owner and lives only on the stack, long enough to create the
             // document and save it.
             TGeoMap m(nullptr);
             m.CreateEmptyMapInMemory(47 - dLat, 15 - dLong, 47 + dLat, 15 + dLong, dLat / 2, dLong / 2, 400, 300, true,
                                      nullptr);
             m.SetMapCaption(name);
             // This gives map10.xml, map5.xml and map2.xml; the int cast keeps the names free of
             // decimals.
             const std::string file = dir + "/map" + std::to_string(static_cast<int>(res)) + ".xml";
             m.SaveMap(file, "");
             docs.push_back(file);
           }
           auto* a = new TGeoAtlas(f);
           a->SetParent(f);
           a->SetBounds(10, 10, 480, 340);
           // Maps are registered in the order of docs: 10, 5 and then 2 m per pixel.
           for (const std::string& d : docs) a->RegisterMap(d);
           a->SetMapOutlineColor(clRed);
           a->SelectMap(1);
         });
});
