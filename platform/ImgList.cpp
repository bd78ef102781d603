// Image lists: pictures kept as ARGB images of the list's size.
#include "platform/ImgList.h"

#include <QImage>

#include "platform/Controls.h"
#include "platform/QtGraphics.h"
#include "platform/SysUtils.h"

namespace qyr {

// Each image is an ARGB32 QImage of the list's Width x Height at the time it was added.
struct TImageList::Impl {
  std::vector<QImage> Images;
};

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {}

TImageList::~TImageList() = default;

int32_t TImageList::Count() const { return static_cast<int32_t>(FImpl->Images.size()); }

void TImageList::SetWidth(int32_t Value) {
  // Sizes below 1 become 1. A real change clears the list, which fires OnChange only if it held
  // pictures.
  Value = std::max(1, Value);
  if (Value == FWidth) return;
  FWidth = Value;
  Clear();
}

void TImageList::SetHeight(int32_t Value) {
  Value = std::max(1, Value);
  if (Value == FHeight) return;
  FHeight = Value;
  Clear();
}

namespace {
// The top-left Width x Height pixels of a bitmap (transparent where it is smaller).
QImage Cut(const TBitmap* B, int32_t W, int32_t H) {
  // The result starts fully transparent, and only the overlap with the bitmap is copied. Each
  // copied pixel has its alpha forced to opaque, so the bitmap's own alpha is dropped.
  QImage out(W, H, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  if (!B) return out;
  QImage src = B->Image().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < std::min(H, src.height()); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < std::min(W, src.width()); ++x) d[x] = s[x] | 0xFF000000u;
  }
  return out;
}
}  // namespace

int32_t TImageList::Add(const TBitmap* Image, const TBitmap* Mask) {
  QImage img = Cut(Image, FWidth, FHeight);
  // A mask pixel whose RGB is pure white makes the matching picture pixel 0, which is fully
  // transparent. Mask areas outside the mask bitmap are transparent black, so they keep the
  // picture.
  if (Mask) {
    QImage m = Cut(Mask, FWidth, FHeight);
    for (int y = 0; y < FHeight; ++y) {
      const QRgb* ml = reinterpret_cast<const QRgb*>(m.constScanLine(y));
      QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < FWidth; ++x)
        if ((ml[x] & 0xFFFFFFu) == 0xFFFFFFu) d[x] = 0;
    }
  }
  FImpl->Images.push_back(img);
  // The index is taken before Changed(), because once the OnChange handler has run, the list may
  // be gone and Count() could not be read.
  const int32_t index = Count() - 1;
  Changed();  // OnChange may free the list
  return index;
}

int32_t TImageList::AddMasked(const TBitmap* Image, TColor MaskColor) {
  QImage img = Cut(Image, FWidth, FHeight);
  // Pixels are compared by RGB only, with alpha masked off on both sides, so a pixel matching the
  // colour becomes fully transparent.
  QRgb key = ToQColor(MaskColor).rgb() & 0xFFFFFFu;
  for (int y = 0; y < FHeight; ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < FWidth; ++x)
      if ((d[x] & 0xFFFFFFu) == key) d[x] = 0;
  }
  FImpl->Images.push_back(img);
  const int32_t index = Count() - 1;
  Changed();  // OnChange may free the list
  return index;
}

void TImageList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  FImpl->Images.erase(FImpl->Images.begin() + Index);
  Changed();
}

void TImageList::Clear() {
  if (FImpl->Images.empty()) return;
  FImpl->Images.clear();
  Changed();
}

void TImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled) const {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  // The greying works on a local QImage, and the stored picture is not written.
  QImage img = FImpl->Images[static_cast<size_t>(Index)];
  if (!Enabled) {
    for (int y = 0; y < img.height(); ++y) {
      QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        if (qAlpha(d[x]) == 0) continue;
        // Each visible pixel's grey is blended with 192 and made opaque: black gives (0 + 384) / 3
        // = 128, and white gives (255 + 384) / 3 = 213. Transparent pixels stay transparent.
        int g = (qGray(d[x]) + 2 * 192) / 3;
        d[x] = qRgb(g, g, g);
      }
    }
  }
  Canvas->DrawImage(Bounds(X, Y, FWidth, FHeight), img, TRect(0, 0, FWidth, FHeight));
}

void TImageList::Changed() { (void)RaiseEvent(this, OnChange, this); }

}  // namespace qyr
