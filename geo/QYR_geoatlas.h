// The map atlas: one calibrated map shown at a time, chosen among registered maps by
// clicks (finer or coarser maps around the clicked position) or from a list.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "geo/QYR_geomap.h"
#include "platform/Export.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// A registered map: its calibration document and what the atlas needs of it.
struct TMapDefinition {
  std::string MapFName;  // the calibration document, as registered
  std::string Caption;
  double Resolution = 0.0;  // metres per pixel; smaller is finer
  TCornerArray Corners;
};

constexpr int32_t MaxAtlasMaps = 200;
// The cursors the atlas registers with the screen.
constexpr TCursor crGeoZoom = 1000;
constexpr TCursor crGeoHand = 1001;

// The button pictures (two glyphs side by side: up and disabled) and the cursor pictures
// of the atlas, drawn at first use.
const TBitmap& AtlasGlyph(const std::string& Name);
const TBitmap& AtlasCursorImage(const std::string& Name, int32_t& HotX, int32_t& HotY);

class TGeoAtlas : public TCustomControl {
 public:
  explicit TGeoAtlas(TComponent* AOwner);
  ~TGeoAtlas() override;

  // ---- published properties
  bool CmdPanelVisible() const { return GetCPnlVis(); }
  void SetCmdPanelVisible(bool Value) { SetCPnlVis(Value); }
  bool GetCPnlVis() const;
  void SetCPnlVis(bool Value);
  TColor MapOutlineColor() const { return FMapOLColor; }
  void SetMapOLColor(TColor Value);
  void SetMapOutlineColor(TColor Value) { SetMapOLColor(Value); }
  bool MapOutlineVisible() const { return FMapOLVisible; }
  void SetMapOLVisible(bool Value);
  void SetMapOutlineVisible(bool Value) { SetMapOLVisible(Value); }
  double MinResDiff() const { return FMinResDiff; }
  void SetMinResDiff(double Value) { FMinResDiff = Value; }

  // ---- public properties: the embedded controls
  TPanel* CmdPanel() const { return FCPanel; }
  TGeoMap* CurrentMap() const { return FGeoMap; }
  TComboBox* MapSelector() const { return FCboxMaps; }
  TSpeedButton* PointerButton() const { return FSBPoint; }
  TSpeedButton* ZoomButton() const { return FSBZoom; }
  int32_t NumRegMaps() const { return FNumRegMaps; }
  // Number of the map shown (1-based), 0 before any selection.
  int32_t CurrentMapIndex() const { return FCurrentMapIdx; }

  // Registers the map of a calibration document; a document registered before (the same
  // file, by whatever name) is read again.  False when the document cannot be read or
  // when 200 maps are registered already.
  bool RegisterMap(const std::string& MapFName);
  void UnregisterMap(int32_t index);
  bool SelectMap(int32_t Index);
  // Selects the map of the next finer (coarser) resolution around the position.
  bool ZoomIn(double CurrentLat, double CurrentLong, double CurrentResolution);
  bool ZoomOut(double CurrentLat, double CurrentLong, double CurrentResolution);
  // A copy of definition ix (1..200); an empty one otherwise.
  TMapDefinition GetMapDef(int32_t ix) const;

  TNotifyEvent OnZoomButClick;
  TNotifyEvent OnPointerButClick;
  TNotifyEvent OnCBoxMapsChange;

 protected:
  void CreateWnd() override;
  void FSBZoomClick(TObject* Sender);
  void FSBPointClick(TObject* Sender);
  void CBoxMapsChange(TObject* Sender);
  void FGeoMapDataRendered(TObject* Sender, TCanvas* Canvas);
  void FGeoMapMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void FGeoMapMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void FGeoMapMouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void FGeoMapImgRequest(TObject* Sender, std::string& FileName);
  void FGeoMapClick(TObject* Sender);
  void FGeoMapDblClick(TObject* Sender);

 private:
  void RebuildSelector();
  void ButtonsChanged();
  bool Choose(int32_t Best, double Lat, double Long);

  TGeoMap* FGeoMap = nullptr;
  TPanel* FCPanel = nullptr;
  TSpeedButton* FSBPoint = nullptr;
  TSpeedButton* FSBZoom = nullptr;
  TComboBox* FCboxMaps = nullptr;
  TColor FMapOLColor = clBlue;
  bool FMapOLVisible = true;
  double FMinResDiff = 10.0;
  int32_t FNumRegMaps = 0;
  std::array<TMapDefinition, MaxAtlasMaps> FRegMaps;
  int32_t FCurrentMapIdx = 0;
};

}  // namespace qyr
QYR_PUBLIC_END
