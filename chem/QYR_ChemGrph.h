// Structure drawing: TChemGraph, a graphic control that owns a connection table and draws
// it as a structure diagram (single, double, triple and dashed aromatic bonds, atom labels
// with implicit hydrogens and charges, per-atom colours, bold, italic and inverse labels),
// scaled to fit the control or a given box.  It reports the atom under the mouse, finds the
// ring or the unbranched chain nearest to a point, and improves a 2-D layout by random
// search.  Every change of the owned table repaints the control at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/QYR_qyrbase.h"
#include "chem/QYR_cstruct.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Which atoms are labelled: the skeleton formula (atoms without bonds and charged atoms
// only), hetero atoms (every atom but carbon, plus those of the skeleton formula), all
// atoms, or the atom numbers instead of symbols.
enum class TCGDispMode { dmSkeleton, dmHeteroOnly, dmAllAtoms, dmNumbers };

// The atom nearest to the mouse, its distance and the mouse position, both in structure
// coordinates.
using TMoveOverStructEvent = std::function<void(TObject* Sender, int32_t ClosestAtom, double Dist,
                                                TShiftState Shift, double rMousePosX, double rMousePosY)>;

class TChemGraph : public TGraphicControl {
 public:
  // Index of the clip boundaries.
  enum class TDirection { diLeft, diTop, diRight, diBottom };

  explicit TChemGraph(TComponent* AOwner);
  ~TChemGraph() override;
  TChemGraph(const TChemGraph&) = delete;
  TChemGraph& operator=(const TChemGraph&) = delete;

  // The structure shown.  The control creates it (without owner), frees it, and repaints
  // on every change of it: it watches the structure's ChangeWatchers, so Structure's
  // OnChange is the program's.
  TCTab* const Structure;

  // ---------------------------------------------------------------- properties
  TColor ColorBkg() const { return FColorBakG; }
  void SetColorBkg(TColor Value) { SetColorBakG(Value); }
  void SetColorBakG(TColor Value);
  TColorScheme ColorScheme() const { return FColorScheme; }
  // csBWG draws the frames with grey $808080 and white; csSystem with the system's button
  // shadow and highlight colours.
  void SetColorScheme(TColorScheme Value);
  // Colour of bonds, and of the labels of atoms without a colour of their own.
  TColor ColorStructure() const { return FMolColor; }
  void SetColorStructure(TColor Value) { SetMolColor(Value); }
  void SetMolColor(TColor Value);
  TCGDispMode DisplayMode() const { return FDispMode; }
  void SetDisplayMode(TCGDispMode Value) { SetDispMode(Value); }
  void SetDispMode(TCGDispMode Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  // Upper limit of the mean bond length in pixels; 0 or less: no limit.
  int32_t MaxBondLeng() const { return FMaxBondLeng; }
  void SetMaxBondLeng(int32_t Value) { SetMaxbondleng(Value); }
  void SetMaxbondleng(int32_t Value);
  // Draws the coordinates as pixels, without scaling.
  bool DrawUnscaled() const { return FDrawAsIs; }
  void SetDrawUnscaled(bool Value) { SetDrawAsIs(Value); }
  void SetDrawAsIs(bool Value);
  // While set, nothing is painted; switching it off repaints.
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);

  // Per-atom display: the label colour (bits 0..25 of the atom's display word) and the
  // visual attributes (1 bold, 2 inverse, 4 italic, combinable).  Atom numbers outside
  // the table are ignored by the setters and give 0 from the getters.
  TColor AtColor(int32_t AtIx) const { return GetAtColor(AtIx); }
  TColor GetAtColor(int32_t AtIx) const;
  void SetAtColor(int32_t AtIx, TColor Value);
  uint8_t AtVisAttrib(int32_t AtIx) const { return GetVisAttrib(AtIx); }
  uint8_t GetVisAttrib(int32_t AtIx) const;
  void SetAtVisAttrib(int32_t AtIx, uint8_t Value) { SetVisAttrib(AtIx, Value); }
  void SetVisAttrib(int32_t AtIx, uint8_t Value);
  // The clip boundaries in pixels (left 0, top 0, right 800, bottom 600 at first), used
  // by the drawing routines when they are asked to clip.
  int32_t ClipBoundary(TDirection ix) const { return GetClipBoundary(ix); }
  int32_t GetClipBoundary(TDirection ix) const;
  void SetClipBoundary(TDirection ix, int32_t ClipVal);

  TMoveOverStructEvent OnMoveOverStruct;

  // Repaints (the structure's change handler).
  void StructureHasChanged(TObject* Sender);

  // ---------------------------------------------------------------- drawing
  // Draws all bonds and labels onto Canvas: pixel = Round(coordinate * Scale + offset).
  // Stores the transformation for the mouse handling.
  void DrawMolRaw(TCGDispMode DispMode, double Scale, double OffsetX, double OffsetY, bool Clip, TCanvas* Canvas);
  // Draws the bonds of one atom (with OnceOnly only those to higher-numbered partners).
  // Gaps, line distances, dashes and the width of the lines (the canvas's pen width) are
  // screen pixels, scaled by the canvas's resolution / 96 (on the printer); the lines are
  // solid or dashed whatever the pen's style, which is given back with its width.
  void DrawConnections(int32_t AtIx, bool OnceOnly, TCGDispMode DispMode, double Scale, double OffsetX,
                       double OffsetY, bool Clip, TCanvas* Canvas);
  // Draws the label of one atom.
  void DispElemSymb(int32_t AtIx, TCGDispMode DispMode, double Scale, double OffsetX, double OffsetY, bool Clip,
                    TCanvas* Canvas);
  // The atom's label (symbol, implicit hydrogens, charge); returns its length.
  int32_t ConstructElemSymb(int32_t AtIx, std::string& Symb) const;
  // Draws bonds and labels fitted into the box from the lower-left corner (llx, lly) to
  // the upper-right corner (urx, ury) on any canvas, the mean bond length at most
  // MaxBondLeng pixels (when above 0), the labels 8 to 20 points on that canvas.  Stores
  // the transformation.
  void ShowMoleculeInABox(TCanvas* Canvas, TCGDispMode DispMode, int32_t llx, int32_t lly, int32_t urx, int32_t ury,
                          int32_t MaxBondLeng);

  // ---------------------------------------------------------------- queries
  // The smallest ring nearest to (x, y) in structure coordinates; RingSize 0 when none.
  void FindRingNextToCursor(float x, float y, RingType& Ring);
  // The unbranched chain nearest to (x, y), from the end with the smaller x; each atom
  // is listed once (a ring of atoms with two connections each ends where it closes).
  // Returns the number of atoms, also stored in ChainAtoms.NrAtoms.
  int32_t FindChainNexttoCursor(float x, float y, AtListType& ChainAtoms) const;
  // Improves the 2-D layout by a random search of 100 * NAtoms steps on the platform's
  // random generator, repainting at every change.
  void OptimizeMolShape(int32_t IdealDist);

  // The WM_MOUSEMOVE handling: after the inherited handling, reports the atom nearest to
  // the mouse through MoveOverStruct.  When the last drawing had no usable scale (the
  // control too small for its margin), atom 0 is reported.
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

 protected:
  // Raises OnMoveOverStruct.
  virtual void MoveOverStruct(int32_t ClosestAtom, double Dist, TShiftState Shift, double rMousePosX,
                              double rMousePosY);
  void Paint() override;

 private:
  struct TTransForm {
    double Scale = 1.0;
    double OffsetX = 0.0;
    double OffsetY = 0.0;
  };
  // Length of the label of an atom's bond end as the drawing mode sees it.
  int32_t BondEndLabelLength(int32_t AtIx, TCGDispMode DispMode);
  // Fits the structure into a box of W x H pixels at (X0, Y0): the scale, the offsets and
  // the label size in points.  False when the box leaves no room for the margin.
  bool FitIntoBox(int32_t X0, int32_t Y0, int32_t W, int32_t H, int32_t MaxBond, double& Scale, double& OffX,
                  double& OffY, int32_t& FontSize) const;
  void PaintFrame(TCanvas* C, int32_t W, int32_t H);

  TColor FColorBakG;
  TColor FMolColor;
  TColor FColBlackLine;
  TColor FColGrayLine;
  TColor FColWhiteLine;
  TColorScheme FColorScheme = TColorScheme::csBWG;
  TTransForm FTransForm;
  int32_t FMaxBondLeng = 30;
  TFrameStyle FFrameStyle = TFrameStyle::fsRaised;
  std::array<int32_t, 4> FClipBounds{0, 0, 800, 600};
  TCGDispMode FDispMode = TCGDispMode::dmSkeleton;
  bool FSuppressPaint = false;
  bool FDrawAsIs = false;
  // The off-screen picture of Paint and the label text, kept between paints.
  std::unique_ptr<TBitmap> FOffscreen;
  std::string FLabel;
};

}  // namespace qyr
QYR_PUBLIC_END
