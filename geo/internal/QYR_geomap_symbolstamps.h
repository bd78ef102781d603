// The map view's landmark symbols on a picture of several pixels per unit (not part of its
// interface): stamps of the symbols kept from one paint to the next, within a fixed bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "geo/QYR_geomap.h"
#include "platform/Export.h"
#include "platform/Graphics.h"

namespace qyr::detail {

// A landmark symbol, as DrawLandMarkSymbolOnCanvas takes it.
struct TSymbolLook {
  TLandMarkElement Element = TLandMarkElement::lmCross;
  TColor FGColor = clBlack, BGColor = clWhite;
  int32_t Size = 0, Direction = 0, Length = 0;
  bool Transparent = false;
  bool operator==(const TSymbolLook&) const = default;
};

// How the map views draw their symbols on a picture of several pixels per unit, for all
// views of the process: ssKept, from stamps kept from paint to paint (their way); for
// comparisons of speed, ssOnePaint, from stamps each recorded where a paint first meets its
// symbol and dropped at the end of the paint, and ssFigures, figure by figure.
enum class TSymbolStamping : uint8_t { ssKept, ssOnePaint, ssFigures };
QYR_API void SetSymbolStamping(TSymbolStamping Value);
QYR_API TSymbolStamping SymbolStamping();

// The stamps of one map view's symbols.  On a picture of several pixels per unit the
// painter draws each figure of a symbol at a cost many times that of the same symbol on a
// plain picture, whose lines go straight into the rows.  A symbol's pixels depend only on
// the symbol, the pen's and brush's settings other than their colours, the picture's pixel
// ratio and kind, and where its origin falls within a pixel (its phase): a symbol met a
// second time (in this paint or in one before) is recorded there once (TCanvasStamp, which
// draws it twice) and stamped wherever it comes again.  A symbol met once is drawn figure
// by figure, as a stamp would not pay for its recording.
//
// The stamps stay from paint to paint, as a pan moves the symbols by whole units: at most
// kMaxStamps of them, taking at most kMaxBytes by an estimate from each symbol's figures
// (the pixels they cover and the runs of the rows, about what a stamp holds).
// When they are full, the stamp used longest ago makes room, unless it was used in one of
// the last kKeptPaints paints (the symbols in view): the symbol is then drawn figure by
// figure, so that a map of more symbols than the stamps hold costs no more than the
// figures would.
class QYR_API TSymbolStampCache {
 public:
  static constexpr std::size_t kMaxStamps = 8192;
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
  static constexpr uint32_t kKeptPaints = 3;

  TSymbolStampCache();
  ~TSymbolStampCache();
  TSymbolStampCache(const TSymbolStampCache&) = delete;
  TSymbolStampCache& operator=(const TSymbolStampCache&) = delete;

  // Begins a paint: the stamps used before it age by one paint.
  void BeginPaint();
  // Draws S with its origin at (X, Y) of Canvas as DrawLandMarkSymbolOnCanvas does, giving
  // the same pixels and leaving the same pen and brush; from a stamp where one serves.
  // Canvas's notices are raised as for the figures, and their handlers may free the view
  // that holds this object (whose owner keeps it for the call).
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y, const TSymbolLook& S);
  // The stamps held (a symbol that cannot be recorded holds its place too), and the memory
  // they take by the estimate.
  std::size_t Count() const;
  std::size_t Bytes() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

}  // namespace qyr::detail
