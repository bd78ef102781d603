// Whether two pictures are of one kind, so that either can stand in for the other.
#pragma once

#include <QImage>

namespace qyr::detail {

// Same size, pixel format, pixel ratio and resolution.
inline bool SamePictureKind(const QImage& A, const QImage& B) {
  return A.size() == B.size() && A.format() == B.format() && A.devicePixelRatio() == B.devicePixelRatio() &&
         A.dotsPerMeterX() == B.dotsPerMeterX() && A.dotsPerMeterY() == B.dotsPerMeterY();
}

}  // namespace qyr::detail
