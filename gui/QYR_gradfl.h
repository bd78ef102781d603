// A panel filled with a stepped colour gradient.
#pragma once

#include "base/QYR_qyrbase.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// gtHoriz: horizontal bands, the first colour at the top; gtVert: vertical bands, the
// first colour on the left; the mid-band types reach the last colour in the middle band
// and fall back.
enum class TGradType { gtHoriz, gtVert, gtMidBandHoriz, gtMidBandVert };
// Grid lines at the band borders: none, between rows, between columns, or both.
enum class TGridMode { gmNone, gmHoriz, gmVert, gmBoth };

class TGradFill : public TGraphicControl {
 public:
  explicit TGradFill(TComponent* AOwner);

  // Number of bands, 1..255.
  int32_t NrColors() const { return FNrColors; }
  void SetNrColors(int32_t Value);
  TGradType FillType() const { return FGradType; }
  void SeTGradType(TGradType Value);
  void SetFillType(TGradType Value) { SeTGradType(Value); }
  // The colours as drawn (exchanged while ColorFlipped is set).
  TColor ColorFirst() const { return FColorFirst; }
  void SetColorFirst(TColor Value);
  TColor ColorLast() const { return FColorLast; }
  void SetColorLast(TColor Value);
  bool ColorFlipped() const { return FColorsFlipped; }
  void SetColorFlipped(bool Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  TGridMode GridMode() const { return FGridMode; }
  void SetGridMode(TGridMode Value);
  TColor GridColor() const { return FGridColor; }
  void SetGridColor(TColor Value);

  // Draws the gradient, the grid and the frame over the whole bitmap.
  void DrawGradient(TBitmap& bmp) const;

 protected:
  // Draws into a bitmap of the control's size, copies it and raises OnPaint.
  void Paint() override;

 private:
  int32_t FNrColors = 16;
  TGradType FGradType = TGradType::gtHoriz;
  TColor FColorFirst = TColor(0x000080);
  TColor FColorLast = TColor(0x00FFFF);
  TColor FColFirstOrg = TColor(0x000080);
  TColor FColLastOrg = TColor(0x00FFFF);
  bool FColorsFlipped = false;
  TFrameStyle FFrameStyle = TFrameStyle::fsNone;
  TGridMode FGridMode = TGridMode::gmNone;
  TColor FGridColor = TColor(0x800000);
};

}  // namespace qyr
QYR_PUBLIC_END
