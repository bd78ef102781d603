// Image lists: pictures of one size, drawn by index (the node pictures of a tree view).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner);
  ~TImageList() override;
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Changing the size empties the list.
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  int32_t Count() const;
  // Adds a picture (its top-left Width x Height pixels); with a mask, the mask's white
  // pixels are transparent.  Returns the index.
  int32_t Add(const TBitmap* Image, const TBitmap* Mask);
  // Adds a picture whose pixels of MaskColor are transparent.
  int32_t AddMasked(const TBitmap* Image, TColor MaskColor);
  void Delete(int32_t Index);
  void Clear();
  // Draws picture Index with its top-left corner at X, Y; a disabled picture is drawn
  // grey.  An index outside the list draws nothing.
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled = true) const;
  TNotifyEvent OnChange;

 private:
  void Changed();
  int32_t FWidth = 16, FHeight = 16;
  // The pictures, Width x Height each, with their transparency.
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace qyr
QYR_PUBLIC_END
