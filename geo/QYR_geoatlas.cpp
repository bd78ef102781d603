// The map atlas: registered maps, zooming from map to map, the command panel and the
// outlines of the other maps; its button and cursor pictures.
#include "geo/QYR_geoatlas.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "base/QYR_filesys.h"
#include "platform/Forms.h"

namespace qyr {

namespace {

// Sheet fills every picture with this colour, and the two cursor pictures declare it transparent,
// so only the pixels drawn over it show.
constexpr TColor kKey = 0x008080;  // the transparent colour of the pictures (olive)

// The magnifier with a plus in its lens: lens centre (cx, cy), radius r.
void Magnifier(TCanvas* C, int32_t cx, int32_t cy, int32_t r, TColor Ink, TColor Glass) {
  C->Pen()->SetColor(Ink);
  C->Brush()->SetColor(Glass);
  // Ellipse excludes its right and bottom edges, so the +1 gives a lens 2r+1 pixels across,
  // centred on (cx, cy); for cx = 7 and r = 5 it covers pixels 2..12.
  C->Ellipse(cx - r, cy - r, cx + r + 1, cy + r + 1);
  C->Pen()->SetColor(Ink);
  C->MoveTo(cx - r / 2, cy);
  // LineTo stops one pixel short of its end point, hence the +1: with r = 5 the horizontal bar of
  // the plus covers cx-2..cx+2.
  C->LineTo(cx + r / 2 + 1, cy);
  C->MoveTo(cx, cy - r / 2);
  C->LineTo(cx, cy + r / 2 + 1);
  // The handle: three parallel strokes from the lens outwards.
  const int32_t h0 = cx + r * 7 / 10 + 1, v0 = cy + r * 7 / 10 + 1, len = r;
  // Offsets d of -1, 0 and 1 shift each diagonal stroke sideways by one pixel, giving a handle
  // three pixels thick that runs down and to the right.
  for (int32_t d = -1; d <= 1; ++d) {
    C->MoveTo(h0 + d, v0 - d);
    C->LineTo(h0 + d + len, v0 - d + len);
  }
  // This stroke follows the middle of the handle and reaches one pixel further than the other
  // three.
  C->MoveTo(h0, v0);
  C->LineTo(h0 + len + 1, v0 + len + 1);
}

// x0 picks the 18-pixel cell; the pointer's tip sits at (x0+5, 1), so the calls at 0 and 18 fill
// the two cells of a 36-pixel glyph.
void Arrow(TCanvas* C, int32_t x0, TColor Ink, TColor Fill) {
  C->Pen()->SetColor(Ink);
  C->Brush()->SetColor(Fill);
  C->Polygon({TPoint{x0 + 5, 1}, TPoint{x0 + 5, 15}, TPoint{x0 + 8, 12}, TPoint{x0 + 10, 17}, TPoint{x0 + 12, 16},
              TPoint{x0 + 10, 11}, TPoint{x0 + 14, 11}});
}

// The 24-bit sheet is cleared to kKey before anything is drawn on it, and later drawing relies on
// the width-1 solid pen set here.
std::unique_ptr<TBitmap> Sheet(int32_t W, int32_t H) {
  auto b = std::make_unique<TBitmap>(W, H);
  b->SetPixelFormat(TPixelFormat::pf24bit);
  TCanvas* C = b->Canvas();
  C->Brush()->SetColor(kKey);
  C->FillRect(TRect(0, 0, W, H));
  C->Pen()->SetWidth(1);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  return b;
}

// Button glyphs are 36x18 strips of two cells: black on white, then grey on silver. Cursors are
// 32x32 and transparent, with their hot spot returned in HotX/HotY. Any other name gives an empty
// bitmap and a hot spot of (0, 0).
std::unique_ptr<TBitmap> MakePicture(const std::string& Name, int32_t& HotX, int32_t& HotY) {
  HotX = HotY = 0;
  if (Name == "POINTR") {
    auto b = Sheet(36, 18);
    Arrow(b->Canvas(), 0, clBlack, clWhite);
    Arrow(b->Canvas(), 18, clGray, clSilver);
    return b;
  }
  if (Name == "ZOOMIN") {
    auto b = Sheet(36, 18);
    Magnifier(b->Canvas(), 7, 7, 5, clBlack, clWhite);
    Magnifier(b->Canvas(), 25, 7, 5, clGray, clSilver);
    return b;
  }
  if (Name == "CURGEOZOOM") {
    auto b = Sheet(32, 32);
    Magnifier(b->Canvas(), 10, 10, 8, clBlack, clWhite);
    b->SetTransparentColor(kKey);
    b->SetTransparent(true);
    // The hot spot is the lens centre, so a zoom click acts at the middle of the lens.
    HotX = 10;
    HotY = 10;
    return b;
  }
  if (Name == "CURGEOHAND") {
    auto b = Sheet(32, 32);
    TCanvas* C = b->Canvas();
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clWhite);
    // Four fingers, the palm and the thumb.
    for (int32_t f = 0; f < 4; ++f) C->Rectangle(9 + 4 * f, f == 0 ? 3 : 5 + (f == 3 ? 3 : 0), 14 + 4 * f, 18);
    // The palm's top edge at y = 14 runs through the bottoms of the fingers.
    C->Rectangle(9, 14, 26, 27);
    C->Polygon({TPoint{9, 16}, TPoint{4, 12}, TPoint{2, 14}, TPoint{9, 24}});
    // The white line from x 10 to 24 erases that top edge between the palm's corners, so the
    // fingers join the palm.
    C->Pen()->SetColor(clWhite);
    C->MoveTo(10, 14);
    C->LineTo(25, 14);
    b->SetTransparentColor(kKey);
    b->SetTransparent(true);
    // (11, 3) lies on the top edge of the first finger, which is the only one starting at y = 3.
    HotX = 11;
    HotY = 3;
    return b;
  }
  return std::make_unique<TBitmap>();
}

// One cached picture and its cursor hot spot.
struct TStoredPicture {
  std::unique_ptr<TBitmap> Bmp;
  int32_t HotX = 0, HotY = 0;
};

// Each name is built once on first request and kept in a function-static map, unknown names
// included (as an empty bitmap). References into a std::map stay valid after later inserts, so
// callers may keep the returned bitmap.
const TStoredPicture& Picture(const std::string& Name) {
  static std::map<std::string, TStoredPicture> store;
  auto it = store.find(Name);
  if (it == store.end()) {
    TStoredPicture p;
    p.Bmp = MakePicture(Name, p.HotX, p.HotY);
    it = store.emplace(Name, std::move(p)).first;
  }
  return it->second;
}

// Whether two names give the same document: the same file on disk, or (for names that
// do not exist) the same text.
bool SameDocument(const std::string& A, const std::string& B) {
  // Equal text counts as the same document even when no such file exists.
  if (A == B) return true;
  std::error_code ec;
  // The error_code form never throws: a missing file or any other error makes the names count as
  // different.
  const bool same = std::filesystem::equivalent(A, B, ec);
  return !ec && same;
}

}  // namespace

const TBitmap& AtlasGlyph(const std::string& Name) { return *Picture(Name).Bmp; }

const TBitmap& AtlasCursorImage(const std::string& Name, int32_t& HotX, int32_t& HotY) {
  const TStoredPicture& p = Picture(Name);
  HotX = p.HotX;
  HotY = p.HotY;
  return *p.Bmp;
}

TGeoAtlas::TGeoAtlas(TComponent* AOwner) : TCustomControl(AOwner) {
  // The atlas takes no child controls from a designer and has no caption; it is drawn framed and
  // opaque.
  SetControlStyle(
      (ControlStyle() - TControlStyle{TControlStyleItem::csAcceptsControls, TControlStyleItem::csSetCaption}) +
      TControlStyle{TControlStyleItem::csFramed, TControlStyleItem::csOpaque});
  SetBounds(100, 50, 480, 320);

  // The panel is top-aligned and 33 pixels high, which leaves room for the 26-pixel buttons at y =
  // 3.
  FCPanel = new TPanel(this);
  FCPanel->SetParent(this);
  FCPanel->SetHeight(33);
  FCPanel->SetAlign(TAlign::alTop);

  FSBPoint = new TSpeedButton(this);
  FSBPoint->SetParent(FCPanel);
  FSBPoint->SetBounds(3, 3, 26, 26);
  FSBPoint->SetFlat(true);
  // Both buttons share group 999, so pressing one releases the other; the pointer button starts
  // pressed.
  FSBPoint->SetGroupIndex(999);
  FSBPoint->SetGlyph(&AtlasGlyph("POINTR"));
  // Two glyphs match the two cells of the picture.
  FSBPoint->SetNumGlyphs(2);
  FSBPoint->SetDown(true);
  FSBPoint->OnClick = [this](TObject* Sender) { FSBPointClick(Sender); };

  FSBZoom = new TSpeedButton(this);
  FSBZoom->SetParent(FCPanel);
  FSBZoom->SetBounds(FSBPoint->Left() + FSBPoint->Width() + 3, 3, 26, 26);
  FSBZoom->SetFlat(true);
  FSBZoom->SetGroupIndex(999);
  FSBZoom->SetGlyph(&AtlasGlyph("ZOOMIN"));
  FSBZoom->SetNumGlyphs(2);
  FSBZoom->OnClick = [this](TObject* Sender) { FSBZoomClick(Sender); };

  FCboxMaps = new TComboBox(this);
  FCboxMaps->SetParent(FCPanel);
  // As a drop-down list, the selector only offers registered maps, whose item i is map number i+1.
  FCboxMaps->SetStyle(TComboBoxStyle::csDropDownList);
  FCboxMaps->SetBounds(FSBZoom->Left() + FSBZoom->Width() + 10, 5, 300, FCboxMaps->Height());
  FCboxMaps->OnChange = [this](TObject* Sender) { CBoxMapsChange(Sender); };

  // The map fills the client area below the panel, and its events are routed to the atlas handlers
  // below.
  FGeoMap = new TGeoMap(this);
  FGeoMap->SetParent(this);
  FGeoMap->SetAlign(TAlign::alClient);
  FGeoMap->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
    FGeoMapMouseDown(S, B, Sh, X, Y);
  };
  FGeoMap->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
    FGeoMapMouseUp(S, B, Sh, X, Y);
  };
  FGeoMap->OnMouseMove = [this](TObject* S, TShiftState Sh, int32_t X, int32_t Y) { FGeoMapMouseMove(S, Sh, X, Y); };
  FGeoMap->OnDataRendered = [this](TObject* S, TCanvas* C) { FGeoMapDataRendered(S, C); };
  FGeoMap->OnDblClick = [this](TObject* S) { FGeoMapDblClick(S); };
  FGeoMap->OnClick = [this](TObject* S) { FGeoMapClick(S); };
  FGeoMap->OnMapImageRequest = [this](TObject* S, std::string& F) { FGeoMapImgRequest(S, F); };

  // Both cursors are registered with the screen under crGeoZoom and crGeoHand, using the cached
  // pictures and their hot spots.
  for (const char* name : {"CURGEOZOOM", "CURGEOHAND"}) {
    int32_t hx, hy;
    const TBitmap& img = AtlasCursorImage(name, hx, hy);
    Screen()->SetCursors(std::string(name) == "CURGEOZOOM" ? crGeoZoom : crGeoHand, img, hx, hy);
  }
}

TGeoAtlas::~TGeoAtlas() {
  // The map goes first, so that none of its events reaches an atlas being taken apart.
  delete FGeoMap;
  FGeoMap = nullptr;
  delete FSBZoom;
  delete FSBPoint;
  delete FCboxMaps;
  delete FCPanel;
}

void TGeoAtlas::CreateWnd() {
  TCustomControl::CreateWnd();
  // The empty message is set once the window exists, after the base class has created it.
  FGeoMap->SetEmptyMsg("TGeoAtlas: Empty");
}

bool TGeoAtlas::GetCPnlVis() const { return FCPanel->Visible(); }
void TGeoAtlas::SetCPnlVis(bool Value) { FCPanel->SetVisible(Value); }

// The refresh repaints the map, and FGeoMapDataRendered then draws the outlines in the new colour.
void TGeoAtlas::SetMapOLColor(TColor Value) {
  FMapOLColor = Value;
  FGeoMap->Refresh();
}

void TGeoAtlas::SetMapOLVisible(bool Value) {
  FMapOLVisible = Value;
  FGeoMap->Refresh();
}

// The bound is the table size, not FNumRegMaps, so a number past the registered maps returns
// whatever its slot holds; UnregisterMap resets such slots to default.
TMapDefinition TGeoAtlas::GetMapDef(int32_t ix) const {
  if (ix < 1 || ix > MaxAtlasMaps) return TMapDefinition{};
  return FRegMaps[static_cast<std::size_t>(ix - 1)];
}

// Item i always mirrors FRegMaps[i], falling back to the file name when there is no caption.
// Rebuilding clears the selection.
void TGeoAtlas::RebuildSelector() {
  TStringList items;
  for (int32_t i = 0; i < FNumRegMaps; ++i) {
    const TMapDefinition& d = FRegMaps[static_cast<std::size_t>(i)];
    items.Add(d.Caption.empty() ? d.MapFName : d.Caption);
  }
  FCboxMaps->SetItems(&items);
  FCboxMaps->SetItemIndex(-1);
}

bool TGeoAtlas::RegisterMap(const std::string& MapFName) {
  auto cal = std::make_unique<TCalibData>();
  TCalibModel model = TCalibModel::cmUndefined;
  // The document is parsed before any slot is touched, so a failure leaves the atlas unchanged.
  if (!ParseCalibData(MapFName, "", *cal, model)) return false;
  int32_t slot = -1;
  for (int32_t i = 0; i < FNumRegMaps && slot < 0; ++i)
    if (SameDocument(FRegMaps[static_cast<std::size_t>(i)].MapFName, MapFName)) slot = i;
  // A document registered before keeps its slot and number; only a new one is appended, while a
  // slot is free.
  if (slot < 0) {
    if (FNumRegMaps >= MaxAtlasMaps) return false;
    slot = FNumRegMaps++;
  }
  TMapDefinition& d = FRegMaps[static_cast<std::size_t>(slot)];
  d.MapFName = MapFName;
  d.Caption = cal->Caption;
  d.Resolution = cal->Resolution;
  d.Corners = cal->Corners;
  RebuildSelector();
  return true;
}

void TGeoAtlas::UnregisterMap(int32_t index) {
  if (index < 1 || index > FNumRegMaps) return;
  // This is read before RebuildSelector, which resets the item index to -1.
  const bool selected = index == FCboxMaps->ItemIndex() + 1;
  // Later maps shift down one place. Example: with five maps, removing map 2 while map 4 is shown
  // moves that map to number 3.
  for (int32_t i = index; i < FNumRegMaps; ++i)
    FRegMaps[static_cast<std::size_t>(i - 1)] = FRegMaps[static_cast<std::size_t>(i)];
  FRegMaps[static_cast<std::size_t>(FNumRegMaps - 1)] = TMapDefinition{};
  --FNumRegMaps;
  // The number of the map shown keeps naming the same map.
  if (FCurrentMapIdx > index)
    --FCurrentMapIdx;
  else if (FCurrentMapIdx == index)
    FCurrentMapIdx = 0;
  RebuildSelector();
  // The map that now holds the removed number is selected. When the last map was removed,
  // SelectMap refuses the number and nothing is selected.
  if (selected)
    SelectMap(index);
  else
    FGeoMap->Refresh();
}

bool TGeoAtlas::SelectMap(int32_t Index) {
  if (Index < 1 || Index > FNumRegMaps) return false;
  // Set before loading so that FGeoMapImgRequest resolves images against this document. It stays
  // set even when loading fails.
  FCurrentMapIdx = Index;
  const std::string& doc = FRegMaps[static_cast<std::size_t>(Index - 1)].MapFName;
  // The calibration reader answers whether a graticule was read, which maps calibrated by
  // points never have: the map counts as selected when its document was read.
  auto probe = std::make_unique<TCalibData>();
  TCalibModel model = TCalibModel::cmUndefined;
  const bool readable = ParseCalibData(doc, "", *probe, model);
  // The map's handlers (its image request, its drawing) may free the atlas.
  const TAlive alive(this);
  const bool ok = FGeoMap->LoadCalDataFromXML(doc, "") || readable;
  if (alive.Gone()) return false;
  // The selector follows only a successful selection.
  if (ok) FCboxMaps->SetItemIndex(Index - 1);
  return ok;
}

bool TGeoAtlas::Choose(int32_t Best, double Lat, double Long) {
  // 0 means no candidate was found; nothing changes.
  if (Best == 0) return false;
  const TAlive alive(this);
  SelectMap(Best);
  if (alive.Gone()) return false;
  FGeoMap->BringLocationToCenter(Lat, Long);
  return true;
}

bool TGeoAtlas::ZoomIn(double CurrentLat, double CurrentLong, double CurrentResolution) {
  int32_t best = 0;
  double bestRes = 0.0;
  for (int32_t i = 1; i <= FNumRegMaps; ++i) {
    const TMapDefinition& d = FRegMaps[static_cast<std::size_t>(i - 1)];
    if (!PositionInMap(CurrentLat, CurrentLong, d.Corners)) continue;
    // A candidate must contain the position and be finer by more than FMinResDiff percent; the
    // coarsest of those wins. Example: current 100 m/px with a 10% limit, and maps at 95, 85 and
    // 50 give 5%, 15% and 50%, so 85 is chosen.
    if ((CurrentResolution - d.Resolution) / CurrentResolution > FMinResDiff / 100.0 && d.Resolution > bestRes) {
      best = i;
      bestRes = d.Resolution;
    }
  }
  return Choose(best, CurrentLat, CurrentLong);
}

bool TGeoAtlas::ZoomOut(double CurrentLat, double CurrentLong, double CurrentResolution) {
  int32_t best = 0;
  double bestRes = 1e10;
  for (int32_t i = 1; i <= FNumRegMaps; ++i) {
    const TMapDefinition& d = FRegMaps[static_cast<std::size_t>(i - 1)];
    if (!PositionInMap(CurrentLat, CurrentLong, d.Corners)) continue;
    // Any containing map coarser than the current one qualifies, with no minimum step, and the
    // finest of them wins. Example: current 100, maps 150 and 400 give 150.
    if (d.Resolution > CurrentResolution && d.Resolution < bestRes) {
      best = i;
      bestRes = d.Resolution;
    }
  }
  return Choose(best, CurrentLat, CurrentLong);
}

// ---------------------------------------------------------------- handlers

void TGeoAtlas::FGeoMapMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TAlive alive(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);  // the atlas's OnMouseDown may free it
  // Clicks only change maps while the zoom button is down: the left button zooms in, any other
  // button zooms out.
  if (alive.Gone() || !FSBZoom->Down()) return;
  const double lat = FGeoMap->LastClickLatitude(), lon = FGeoMap->LastClickLongitude();
  const double res = FGeoMap->CalibData().Resolution;
  if (Button == TMouseButton::mbLeft)
    ZoomIn(lat, lon, res);
  else
    ZoomOut(lat, lon, res);
}

void TGeoAtlas::FGeoMapMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The map's mouse and click events are passed on as the atlas's own, so the owner sees them on
  // the atlas.
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TGeoAtlas::FGeoMapMouseMove(TObject*, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
}

void TGeoAtlas::FGeoMapClick(TObject*) { TCustomControl::Click(); }

void TGeoAtlas::FGeoMapDblClick(TObject*) { TCustomControl::DblClick(); }

void TGeoAtlas::FGeoMapImgRequest(TObject*, std::string& FileName) {
  // With no valid current map the requested name is left as it is.
  if (FCurrentMapIdx < 1 || FCurrentMapIdx > FNumRegMaps) return;
  // Images are looked up beside their calibration document.
  const std::filesystem::path doc(FRegMaps[static_cast<std::size_t>(FCurrentMapIdx - 1)].MapFName);
  FileName = (doc.parent_path() / StripPath(FileName)).string();
}

// Outlines every registered map except the one selected in the list, in FMapOLColor, over the
// rendered map.
void TGeoAtlas::FGeoMapDataRendered(TObject*, TCanvas* Canvas) {
  if (!FMapOLVisible || !Canvas) return;
  Canvas->Pen()->SetColor(FMapOLColor);
  Canvas->Pen()->SetStyle(TPenStyle::psSolid);
  Canvas->Pen()->SetMode(TPenMode::pmCopy);
  const int32_t selected = FCboxMaps->ItemIndex() + 1;
  using enum TCorners;
  for (int32_t i = 1; i <= FNumRegMaps; ++i) {
    if (i == selected) continue;
    const TMapDefinition& d = FRegMaps[static_cast<std::size_t>(i - 1)];
    std::vector<TPoint> pts;
    // The first corner is repeated so that the polyline closes the outline.
    for (TCorners c : {gcoTopRight, gcoTopLeft, gcoBottomLeft, gcoBottomRight, gcoTopRight}) {
      int32_t x, y;
      // Corners the map cannot project are skipped, so an outline may be partial.
      if (!FGeoMap->CalcPixelCoords(d.Corners[c].Latit, d.Corners[c].Longit, x, y)) continue;
      // Map pixels become control coordinates with the magnification.
      const double cx = (static_cast<double>(x) - FGeoMap->TopLeft().X) * FGeoMap->Magnification();
      const double cy = (static_cast<double>(y) - FGeoMap->TopLeft().Y) * FGeoMap->Magnification();
      // The negated test also rejects NaN, and the bound keeps Round32 inside the 32-bit range.
      if (!(std::fabs(cx) < 1e8 && std::fabs(cy) < 1e8)) continue;
      pts.push_back(TPoint{Round32(cx), Round32(cy)});
    }
    if (pts.size() >= 2) Canvas->Polyline(pts);
  }
}

void TGeoAtlas::ButtonsChanged() {
  // Zoom mode turns off panning so that clicks reach the zoom handler. Click raises the atlas's
  // OnClick.
  if (FSBZoom->Down()) {
    SetCursor(crGeoZoom);
    FGeoMap->SetAllowPan(false);
  } else {
    SetCursor(crHandPoint);
    FGeoMap->SetAllowPan(true);
  }
  Click();
}

// OnClick (from ButtonsChanged) and the map's handlers may free the atlas.
void TGeoAtlas::FSBZoomClick(TObject*) {
  const TAlive alive(this);
  ButtonsChanged();
  if (alive.Gone()) return;
  (void)RaiseEvent(this, OnZoomButClick, this);
}

void TGeoAtlas::FSBPointClick(TObject*) {
  const TAlive alive(this);
  ButtonsChanged();
  if (alive.Gone()) return;
  (void)RaiseEvent(this, OnPointerButClick, this);
}

void TGeoAtlas::CBoxMapsChange(TObject*) {
  // Item index -1 gives 0 and skips loading. The event is raised either way.
  const int32_t ix = FCboxMaps->ItemIndex() + 1;
  if (ix >= 1 && ix <= FNumRegMaps) {
    FCurrentMapIdx = ix;
    const TAlive alive(this);
    FGeoMap->LoadCalDataFromXML(FRegMaps[static_cast<std::size_t>(ix - 1)].MapFName, "");
    if (alive.Gone()) return;
  }
  (void)RaiseEvent(this, OnCBoxMapsChange, this);
}

}  // namespace qyr
