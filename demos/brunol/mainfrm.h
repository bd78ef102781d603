// brunol: a measured reflection coefficient (S11 over frequency) on a Smith chart, with a
// cross-hair read-out of the coefficient and of the normalised impedance, text labels,
// zoom, pan and a picture on the clipboard.
#pragma once

#include <array>
#include <cstdint>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TSmithChart;
class TNumLab;
class TScrollBar;
class TRadioGroup;
class TPanel;
class TLabel;
class TButton;
class TEdit;
class TPopupMenu;
class TMenuItem;
class TCanvas;
class TCrossHair;
}  // namespace qyr

namespace qyr::brunol {

// One measurement: frequency in Hz, magnitude in dB, phase in radians.
struct TS11Row {
  double Frequency;
  double Magnitude;
  double Phase;
};

// The measured S11 parameter, 27 rows in rising frequency.
inline constexpr std::array<TS11Row, 27> S11Data = {{
    {10000, -5.376, 3.139},      {158400, -5.38, 3.102},      {398100, -5.397, 3.042},
    {630900, -5.429, 2.983},     {794300, -5.459, 2.942},     {1000000, -5.509, 2.889},
    {1258000, -5.588, 2.821},    {1584000, -5.716, 2.733},    {1995000, -5.924, 2.615},
    {2511000, -6.269, 2.456},    {3162000, -6.849, 2.228},    {3981000, -7.81, 1.878},
    {5011000, -9.168, 1.29},     {6309000, -9.512, 0.324},    {7943000, -7.0, -0.7},
    {10000000, -4.443, -1.42},   {12580000, -3.064, -1.89},   {15840000, -2.416, -2.21},
    {19950000, -2.106, -2.44},   {25110000, -1.948, -2.6},    {31620000, -1.863, -2.72},
    {39810000, -1.815, -2.81},   {63090000, -1.77, -2.93},    {89120000, -1.756, -2.99},
    {177800000, -1.746, -3.06},  {446600000, -1.743, -3.11},  {1000000000, -1.743, -3.12},
}};

// The message when all text labels of the chart are in use.
inline constexpr const char* kNoFreeLabel = "No text label is free: all 30 text labels of the chart are in use.";

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel1;
  TPanel* Panel2;
  TSmithChart* MySc;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TNumLab* NLabX;
  TNumLab* NLabY;
  TNumLab* NLabR;
  TNumLab* NLabImag;
  TButton* ButAddLabel;
  TEdit* EdLabel;
  TButton* ButRemoveItem;
  TRadioGroup* RGMouse;
  TScrollBar* SBarZoom;
  TButton* ButZoom11;
  TPopupMenu* PopMenSc;
  TMenuItem* CopyToClipboard1;

  void FormShow(TObject* Sender);
  void MyScCrossHairMove(TObject* Sender, TCrossHair* WhichCrossHair);
  void MyScDataRendered(TObject* Sender, TCanvas* Canvas, int32_t Top, int32_t Left);
  void ButAddLabelClick(TObject* Sender);
  void ButRemoveItemClick(TObject* Sender);
  void RGMouseClick(TObject* Sender);
  void SBarZoomChange(TObject* Sender);
  void ButZoom11Click(TObject* Sender);
  void CopyToClipboard1Click(TObject* Sender);

 private:
  // Height over width of the chart area (each plus one pixel), in which the chart keeps
  // the diagram round.
  double AreaProportion() const;
};

}  // namespace qyr::brunol
