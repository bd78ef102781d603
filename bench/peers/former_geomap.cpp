// The entry points of bench/peers/former_geomap.h, compiled with the former version's
// sources: its include folder comes first, so that "geo/QYR_geomap.h" is that version's.
#include "bench/peers/former_geomap.h"

#include "geo/QYR_geomap.h"
#include "platform/Forms.h"

namespace qyr::bench::former {

// Holds the picture the map draws from, the form and the map placed on it. FreeMapView deletes
// only the form and then this struct, which destroys Image with it.
struct TFormerMapView {
  TBitmap Image;
  TForm* Form = nullptr;
  TGeoMap* Map = nullptr;
};

TFormerMapView* ShowMapView(int ScreenLeft, int W, int H, const QImage& Image, double LatLow, double LongLow,
                            double LatHigh, double LongHigh, const std::vector<TLandmarkSpec>& Landmarks, int Left,
                            int Top) {
  auto* v = new TFormerMapView;
  v->Image.SetImage(Image);
  v->Image.SetPixelFormat(TPixelFormat::pf24bit);
  v->Form = new TForm(nullptr);
  v->Form->SetBounds(ScreenLeft, 0, W + 20, H + 20);
  v->Map = new TGeoMap(v->Form);
  v->Map->SetParent(v->Form);
  v->Map->SetBounds(0, 0, W, H);
  v->Form->Show();
  // Painting stays off while the map is generated and every landmark is added, and is switched
  // back on after the last landmark.
  v->Map->SetSuppressPaint(true);
  // The generated map covers the given latitude and longitude range with the image's own width and
  // height in pixels.
  v->Map->CreateEmptyMapInMemory(LatLow, LongLow, LatHigh, LongHigh, 1, 1, Image.width(), Image.height(), false,
                                 nullptr);
  v->Map->SetMapBitMap(&v->Image);
  v->Map->SetTopLeft(TPoint{Left, Top});
  for (const TLandmarkSpec& s : Landmarks)
    v->Map->AddLandMark(s.Lat, s.Long, 0, static_cast<TLandMarkElement>(s.Element), 0, "", 0, 0,
                        static_cast<TColor>(s.FG), static_cast<TColor>(s.BG), s.Size, s.Transparent, s.Direction,
                        s.Length);
  v->Map->SetSuppressPaint(false);
  return v;
}

void PanTo(TFormerMapView* View, int Left, int Top) { View->Map->SetTopLeft(TPoint{Left, Top}); }

// QImage::copy gives the caller a deep copy that does not share the map's backing image.
QImage Picture(const TFormerMapView* View) { return View->Map->BackingImage().copy(); }

void FreeMapView(TFormerMapView* View) {
  delete View->Form;
  delete View;
}

}  // namespace qyr::bench::former
