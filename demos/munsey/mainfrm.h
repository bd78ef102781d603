// munsey: the box plot of the columns of a table that the user edits beside it, with the
// plot's colours, symbols, grid, box width, orientation and mouse actions on a panel.
#pragma once

#include <cstdint>

#include "base/QYR_qyrbase.h"
#include "platform/Forms.h"

namespace qyr {
class TBoxPlot;
class TNTabEd;
class TNumLab;
class TUrlLab;
class TColSel;
class TScrollBar;
class TRadioGroup;
class TCheckBox;
class TLabel;
class TPanel;
class TGroupBox;
class TBitBtn;
class TPopupMenu;
class TMenuItem;
}  // namespace qyr

namespace qyr::munsey {

class TFrmSySelect;

// The address the hyperlink label opens.
inline constexpr const char* kBoxPlotInfoURL = "https://en.wikipedia.org/wiki/Box_plot";

// The body colour of column Column with individual body colours (columns outside 1 .. 5
// take the nearest of them).
TColor IndividualBodyColor(int32_t Column);

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);
  ~TForm1() override;

  TNTabEd* NTabEd1;
  TPanel* Panel1;
  TBitBtn* BButExit;
  TNumLab* NLabCursor;
  TUrlLab* UrlLab1;
  TPanel* Panel2;
  TBoxPlot* BoxPlot1;
  TLabel* LblBoxWid;
  TScrollBar* SBarBoxWid;
  TRadioGroup* RGOrient;
  TRadioGroup* RGGrid;
  TCheckBox* CBoxShortTicks;
  TCheckBox* CBoxLabels;
  TGroupBox* GroupBox1;
  TColSel* CSelFrame;
  TColSel* CSelBody;
  TLabel* LblBodyColor;
  TColSel* CSelBkg;
  TColSel* CSelGrid;
  TCheckBox* CBoxIndivColors;
  TCheckBox* CBoxPerc90;
  TCheckBox* CboxMean;
  TCheckBox* CBoxMedian;
  TCheckBox* CBoxMinMax;
  TBitBtn* BButSymb90Perc;
  TBitBtn* BButSymbMean;
  TBitBtn* BButSymbMedian;
  TBitBtn* BButSymbMinMax;
  TColSel* CSel90Perc;
  TColSel* CSelMean;
  TColSel* CSelMedian;
  TColSel* CSelMinMax;
  TPopupMenu* PopupMenu1;
  TMenuItem* Zoom111;
  TMenuItem* ZoomWindow1;
  TMenuItem* Pan1;
  TMenuItem* PanData1;
  TMenuItem* MoveCrosshair1;
  TMenuItem* MoveLabels1;
  TMenuItem* CopytoClipboard1;
  // The symbol dialog (owned by this form).
  TFrmSySelect* FrmSySelect;

  void FormShow(TObject* Sender);
  void BButExitClick(TObject* Sender);
  void SBarBoxWidChange(TObject* Sender);
  void RGOrientClick(TObject* Sender);
  void RGGridClick(TObject* Sender);
  void CBoxPerc90Click(TObject* Sender);
  void CboxMeanClick(TObject* Sender);
  void CBoxMedianClick(TObject* Sender);
  void CBoxMinMaxClick(TObject* Sender);
  void CSel90PercChange(TObject* Sender);
  void CSelMeanChange(TObject* Sender);
  void CSelMedianChange(TObject* Sender);
  void CSelMinMaxChange(TObject* Sender);
  void CSelBodyChange(TObject* Sender);
  void CSelFrameChange(TObject* Sender);
  void CSelGridChange(TObject* Sender);
  void CSelBkgChange(TObject* Sender);
  void CBoxShortTicksClick(TObject* Sender);
  void CBoxLabelsClick(TObject* Sender);
  void CBoxIndivColorsClick(TObject* Sender);
  void BoxPlot1BeforeBoxDraw(TObject* Sender, int32_t Column, TColor& ColorLines, TColor& ColorBody,
                             TColor& ColorMinMax, TColor& Color90Perc, TColor& ColorMean, TColor& ColorMedian);
  void BoxPlot1MouseMoveInChart(TObject* Sender, bool InChart, TShiftState Shift, double rMousePosX,
                                double rMousePosY);
  void Zoom111Click(TObject* Sender);
  void ZoomWindow1Click(TObject* Sender);
  void Pan1Click(TObject* Sender);
  void PanData1Click(TObject* Sender);
  void MoveCrosshair1Click(TObject* Sender);
  void MoveLabels1Click(TObject* Sender);
  void CopytoClipboard1Click(TObject* Sender);
  void BButSymb90PercClick(TObject* Sender);
  void BButSymbMeanClick(TObject* Sender);
  void BButSymbMedianClick(TObject* Sender);
  void BButSymbMinMaxClick(TObject* Sender);

 private:
  // Shows the symbol dialog with Current preselected; true with the chosen mark in Mark
  // when it closed with OK.
  bool ChooseSymbol(uint8_t Current, uint8_t& Mark);
  // Glyph of a symbol button: the mark in black on the button face.
  void SetSymbolGlyph(TBitBtn* Button, uint8_t Mark);
  void SetCrossHair1Mode(TCrossHMode Mode);
  // The table changed: when its smallest or largest value moved past what it was and out
  // of the data axis's range, the plot fits its range to the data again (as "Zoom 1:1").
  void TableChanged();
  // The smallest and largest value of the table after its last change.
  double FDataLow = 0;
  double FDataHigh = 0;
  bool FWatching = false;
};

}  // namespace qyr::munsey
