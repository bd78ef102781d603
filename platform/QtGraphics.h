// Qt side of the graphics classes, for the platform layer's own sources and for code
// that has to hand pictures to Qt: colour and font conversions.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "platform/Export.h"
#include "platform/Graphics.h"

class QPaintDevice;

QYR_PUBLIC_BEGIN
namespace qyr {

inline QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string FromQString(const QString& s) { return s.toUtf8().toStdString(); }

// The RGB colour of a TColor (system colours resolved through the fixed table).
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);
TColor FromQRgb(unsigned int Rgb);
// The QFont drawn for a TFont; Device (may be null) only decides the metrics used to
// size fonts with a positive (cell) height.
QFont ToQFont(const TFont& Font, QPaintDevice* Device = nullptr);
// Copies name, size, style and pitch of a QFont into a TFont.
void FromQFont(const QFont& QF, TFont& Font);
// An image of Size units for a device of Ratio pixels per unit (a high-resolution screen):
// Size times Ratio pixels, rounded up, with that device pixel ratio; Size pixels at ratio 1.
QImage RatioImage(QSize Size, double Ratio, QImage::Format Format);

}  // namespace qyr
QYR_PUBLIC_END
