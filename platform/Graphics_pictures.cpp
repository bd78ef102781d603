// The picture classes: bitmaps, JPEG images, metafiles (recorded with QPicture, saved as
// SVG) and the picture holder.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPicture>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include <unistd.h>

#include "platform/QtGraphics.h"
#include "platform/internal/PictureKind.h"

namespace qyr {

// ---------------------------------------------------------------- size limit

namespace {
std::atomic<int64_t> gPictureLimit{DefaultPictureSizeLimit};

std::string Lower(const std::string& s) { return LowerCase(s); }

std::string Extension(const std::string& FileName) {
  return Lower(std::filesystem::path(FileName).extension().string());
}

void RaiseAllocationLimit(int64_t MaxPixels) {
  // The decoder's own guard (in megabytes) must admit every picture the limit admits;
  // 8 bytes per pixel leave room for the widest decoding format.
  int64_t mb = (MaxPixels * 8 + (1 << 20) - 1) >> 20;
  mb = std::clamp<int64_t>(mb, 256, INT32_MAX);
  if (QImageReader::allocationLimit() < mb) QImageReader::setAllocationLimit(static_cast<int>(mb));
}

// The limit that applies: MaxPixels, or the process-wide limit when it is 0 or less.
int64_t EffectiveLimit(int64_t MaxPixels) { return MaxPixels > 0 ? MaxPixels : gPictureLimit.load(); }

// The one check of a picture's extent against the limit (Limit from EffectiveLimit); What
// names the picture in the message (a file name or "stream").
void CheckPictureExtent(int64_t W, int64_t H, int64_t Limit, const std::string& What) {
  if (W * H > Limit)
    throw EInvalidGraphic("Picture \"" + What + "\" is too large: " + IntToStr(W) + " x " + IntToStr(H) +
                          " pixels, at most " + IntToStr(Limit) + " pixels can be loaded");
}

// The header of a BMP file, read and checked by one set of rules for every path that reads
// BMP files (a file, bytes, a stream), so that all of them take and refuse the same files.
// The information header has one of the sizes the decoder knows: 12 bytes (the oldest
// form: the extent in unsigned 16-bit fields, palette entries of 3 bytes, no compression)
// or 40, 64, 108 and 124 bytes (the extent in signed 32-bit fields, palette entries of 4
// bytes).  Qt's reader reports no size for a top-down picture (one with a negative height),
// so the size comes from here then.  Every bound is computed in 64 bits.
struct TBmpHeader {
  // The file header, a 40-byte information header and three colour masks.
  static constexpr int kBytes = 66;
  static constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
  int64_t FileSize = 0;  // as the file header gives it
  uint32_t OffBits = 0, InfoSize = 0, Compression = 0, ColorsUsed = 0;
  uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;  // with kBitFields
  int64_t Width = 0;   // as written: a damaged header may make it negative
  int64_t Height = 0;  // its magnitude
  bool TopDown = false;
  uint16_t Planes = 0, Bits = 0;

  // False when Head (the first kBytes of a file, or fewer) is no BMP header.
  bool Read(const QByteArray& Head) {
    if (Head.size() < 26 || Head[0] != 'B' || Head[1] != 'M') return false;
    const auto u = [&](int i) { return i < Head.size() ? static_cast<uint32_t>(static_cast<uint8_t>(Head[i])) : 0u; };
    const auto u16 = [&](int i) { return static_cast<uint16_t>(u(i) | u(i + 1) << 8); };
    const auto u32 = [&](int i) { return u(i) | u(i + 1) << 8 | u(i + 2) << 16 | u(i + 3) << 24; };
    FileSize = u32(2);
    OffBits = u32(10);
    InfoSize = u32(14);
    if (InfoSize == 12) {
      Width = u16(18);
      Height = u16(20);
      Planes = u16(22);
      Bits = u16(24);
      return true;
    }
    Width = static_cast<int32_t>(u32(18));
    const int64_t h = static_cast<int32_t>(u32(22));
    TopDown = h < 0;
    Height = std::abs(h);
    Planes = u16(26);
    Bits = u16(28);
    Compression = u32(30);
    ColorsUsed = u32(46);
    RedMask = u32(54);
    GreenMask = u32(58);
    BlueMask = u32(62);
    return true;
  }
  // An information header of a size the decoder reads.
  bool Known() const { return InfoSize == 12 || InfoSize == 40 || InfoSize == 64 || InfoSize == 108 || InfoSize == 124; }
  bool Uncompressed() const { return Compression == kRgb || Compression == kBitFields; }
  // Run-length pixels the decoder reads: 8-bit (BI_RLE8) or 4-bit (BI_RLE4).
  bool RunLength() const {
    return InfoSize != 12 && ((Compression == kRle8 && Bits == 8) || (Compression == kRle4 && Bits == 4));
  }
  // The picture's size; empty when the header gives none a picture can have.
  QSize Size() const {
    if (!Known() || Width <= 0 || Height <= 0 || Width > INT32_MAX || Height > INT32_MAX) return {};
    return QSize(static_cast<int>(Width), static_cast<int>(Height));
  }
  // Held to the limit by its magnitudes, as any decoder might take them.
  void CheckExtent(int64_t Limit, const std::string& What) const {
    CheckPictureExtent(std::abs(Width), Height, Limit, What);
  }
  // The pixel format of the file's pixels: 16-bit pixels are 5-6-5 with exactly those
  // colour masks, else 5-5-5.
  TPixelFormat PixelFormat() const {
    switch (Bits) {
      case 1: return TPixelFormat::pf1bit;
      case 4: return TPixelFormat::pf4bit;
      case 8: return TPixelFormat::pf8bit;
      case 16:
        return Compression == kBitFields && RedMask == 0xF800 && GreenMask == 0x07E0 && BlueMask == 0x001F
                   ? TPixelFormat::pf16bit
                   : TPixelFormat::pf15bit;
      case 24: return TPixelFormat::pf24bit;
      default: return TPixelFormat::pf32bit;
    }
  }
  // Where the pixel rows start: at OffBits, or behind the headers, the colour masks and the
  // palette when OffBits points into them (the decoder reads on from there then).
  int64_t DataStart() const {
    int64_t behind = 14 + int64_t{InfoSize};
    if (Compression == kBitFields && InfoSize < 108) behind += 12;
    if (Bits <= 8) {
      const int64_t colours = InfoSize == 12 || ColorsUsed == 0 ? int64_t{1} << Bits : int64_t{ColorsUsed};
      behind += colours * (InfoSize == 12 ? 3 : 4);
    }
    return std::max<int64_t>(OffBits, behind);
  }
  // The bytes an uncompressed file needs for all its pixel rows (rows of whole 32-bit
  // words); INT64_MAX beyond that range.
  int64_t DataEnd() const {
    const int64_t stride = (std::max<int64_t>(Width, 0) * Bits + 31) / 32 * 4;
    const int64_t start = DataStart();
    if (stride > 0 && Height > (INT64_MAX - start) / stride) return INT64_MAX;
    return start + stride * Height;
  }
  // Where a BMP file in a stream ends: at the size its file header gives, or at the end of
  // its pixel rows when they reach further.
  int64_t Length() const { return Known() && Uncompressed() ? std::max(FileSize, DataEnd()) : FileSize; }
  // Refuses (EInvalidGraphic) a file of Available bytes that the decoder does not read
  // whole: an information header of another size, or a file that ends before the pixel
  // rows its header announces (compressed pixels must at least start inside the file).
  void Check(int64_t Available, const std::string& What) const {
    if (!Known())
      throw EInvalidGraphic("Cannot read picture \"" + What + "\": a BMP header of " + IntToStr(InfoSize) +
                            " bytes is not supported");
    const int64_t end = Uncompressed() ? DataEnd() : DataStart() + 1;
    if (end > Available)
      throw EInvalidGraphic("Cannot read picture \"" + What + "\": the BMP file ends before its pixel data");
  }
};

// Reads the BMP header at the device's position into Bmp and checks it: its extent against
// Limit (from EffectiveLimit), then the file (TBmpHeader::Check) against the bytes the
// device holds from there.  False, with Bmp empty, for any other picture.
bool ReadBmpHeader(QIODevice& Dev, const std::string& What, int64_t Limit, TBmpHeader& Bmp) {
  Bmp = TBmpHeader();
  if (!Bmp.Read(Dev.peek(TBmpHeader::kBytes))) return false;
  // Every BMP is held to the limit by its own header's numbers, which the decoder may read
  // differently from the size it reports (or reports none for).
  Bmp.CheckExtent(Limit, What);
  Bmp.Check(Dev.isSequential() ? INT64_MAX : Dev.size() - Dev.pos(), What);
  return true;
}

// Where the decoder's reading of run-length records ends.
struct TRleWalk {
  bool Stops = false;  // at an end-of-bitmap record or behind the last row
  int64_t End = 0;     // then: the offset behind its last record (an end-of-bitmap record
                       // behind the last row included)
  int64_t Need = 0;    // otherwise: the bytes missing from the record the file ends inside
  bool AllRows = false;  // otherwise: the file ends behind the last row (End), where an
                         // end-of-bitmap record may still follow
};

// Walks the run-length records of a BMP file (File from its first byte, Bmp its header
// with RunLength()) as the decoder reads them.  The decoder fills an 8-bit picture whose
// rows are padded to 32 bits, bottom row first, and shortens a run or a literal run to the
// room left up to the end of the bottom row (the end of its memory), reading on behind the
// bytes it took; a move is held inside the picture.  So a literal run longer than its row
// is read as fewer bytes than it states when it lies in the bottom row, and the rest of its
// bytes are read as records: counting records by their stated lengths would not find where
// the decoder is when the file ends.
TRleWalk WalkRunLength(const QByteArray& File, const TBmpHeader& Bmp) {
  const auto* d = reinterpret_cast<const uint8_t*>(File.constData());
  const int64_t n = File.size(), w = Bmp.Width, h = Bmp.Height, bpl = (w + 3) / 4 * 4;
  const bool rle8 = Bmp.Compression == TBmpHeader::kRle8;
  if (w <= 0 || h <= 0) return {true, n, 0};
  int64_t i = Bmp.DataStart(), x = 0, y = 0;
  const auto cut = [&](int64_t Len) { return TRleWalk{false, n, std::max<int64_t>(i + Len - n, 0)}; };
  while (y < h) {
    if (i + 2 > n) return cut(i < n ? 2 : 0);
    const uint8_t count = d[i], value = d[i + 1];
    const int64_t room = y * bpl + w - x;
    if (count != 0) {  // a run
      x += std::min<int64_t>(count, room);
      i += 2;
    } else if (value == 0) {  // the end of a line
      x = 0;
      ++y;
      i += 2;
    } else if (value == 1) {  // the end of the bitmap
      return {true, i + 2, 0};
    } else if (value == 2) {  // a move, held inside the picture
      if (i + 4 > n) return cut(4);
      x = std::min(x + d[i + 2], w - 1);
      y = std::min(y + d[i + 3], h - 1);
      i += 4;
    } else {  // pixels as they are, padded to 16 bits
      const int64_t b = std::min<int64_t>(value, room);
      const int64_t bytes = rle8 ? b + (b & 1) : (b + 1) / 2 + ((((b & 3) + 1) & 2) == 2 ? 1 : 0);
      if (i + 2 + bytes > n) return cut(2 + bytes);
      x += b;
      i += 2 + bytes;
    }
  }
  // Behind the last row the decoder reads no more; an end-of-bitmap record there still
  // belongs to the file.
  if (i + 2 > n) return {false, i, 0, true};
  return {true, d[i] == 0 && d[i + 1] == 1 ? i + 2 : i, 0};
}

void PutLE(QByteArray& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A BMP file (File, from its first byte; Bmp its checked header) in the form Qt's decoder
// reads as the header means it, or an empty array when it reads the file as it is:
// - the oldest form (a 12-byte information header) becomes a 40-byte header with a palette
//   of 4-byte entries, since the decoder takes its 16-bit extents as signed and so reads
//   pictures of 32768 pixels and more in width or height wrongly or not at all;
// - run-length pixels that end inside a record (as the decoder reads the records,
//   WalkRunLength) get that record completed with zero bytes and an end-of-bitmap record,
//   since the decoder would refuse the file or take whatever its last read left for the
//   missing bytes, which differs between files and memory.
QByteArray BmpForDecoder(const QByteArray& File, const TBmpHeader& Bmp) {
  const int64_t start = Bmp.DataStart();
  if (start > File.size()) return {};
  if (Bmp.InfoSize == 12) {
    const int64_t colours = Bmp.Bits <= 8 ? int64_t{1} << Bmp.Bits : 0;
    if (26 + 3 * colours > File.size()) return {};
    QByteArray out;
    const int64_t offBits = 14 + 40 + 4 * colours;
    const int64_t pixels = File.size() - start;
    out.reserve(static_cast<qsizetype>(offBits + pixels));
    out.append("BM", 2);
    PutLE(out, static_cast<uint32_t>(std::min<int64_t>(offBits + pixels, UINT32_MAX)), 4);
    PutLE(out, 0, 4);
    PutLE(out, static_cast<uint32_t>(offBits), 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(Bmp.Width), 4);
    PutLE(out, static_cast<uint32_t>(Bmp.Height), 4);
    PutLE(out, Bmp.Planes, 2);
    PutLE(out, Bmp.Bits, 2);
    for (int i = 0; i < 6; ++i) PutLE(out, 0, 4);  // no compression, sizes and counts unset
    for (int64_t i = 0; i < colours; ++i) {
      out.append(File.constData() + 26 + 3 * i, 3);
      out.append('\0');
    }
    out.append(File.constData() + start, static_cast<qsizetype>(pixels));
    return out;
  }
  if (!Bmp.RunLength()) return {};
  const TRleWalk walk = WalkRunLength(File, Bmp);
  if (walk.Stops) return {};  // the decoder stops before the end of the file
  QByteArray out(File);
  out.append(QByteArray(static_cast<qsizetype>(walk.Need), '\0'));
  out.append("\0\1", 2);
  return out;
}

// Decodes a picture after checking its size in the header.  What names the picture in
// messages (a file name or "stream").  A picture comes in at its pixel size whatever its
// name (Qt's reader gives a file named "x@2x.png" a pixel ratio of 2) and is told by its
// content, not its name (Qt reads a file named "*.dib" as a BMP without its file header).
// Bmp: the header of a BMP file, empty for other pictures.
QImage DecodePicture(QIODevice* Dev, const std::string& What, int64_t MaxPixels, TBmpHeader* Bmp = nullptr) {
  const int64_t limit = EffectiveLimit(MaxPixels);
  TBmpHeader bmp;
  const bool isBmp = ReadBmpHeader(*Dev, What, limit, bmp);
  if (Bmp) *Bmp = bmp;
  QByteArray recast;
  QBuffer recastDev;
  if (isBmp && (bmp.InfoSize == 12 || !bmp.Uncompressed())) {
    recast = BmpForDecoder(Dev->isSequential() ? QByteArray() : Dev->peek(Dev->size() - Dev->pos()), bmp);
    if (!recast.isEmpty()) {
      recastDev.setBuffer(&recast);
      recastDev.open(QIODevice::ReadOnly);
      Dev = &recastDev;
    }
  }
  QImageReader r(Dev);
  r.setAutoTransform(false);
  r.setDecideFormatFromContent(true);
  QSize s = r.size();
  if (!s.isValid() && isBmp) s = bmp.Size();
  if (s.isValid()) CheckPictureExtent(s.width(), s.height(), limit, What);
  RaiseAllocationLimit(limit);
  QImage img;
  if (isBmp && !bmp.Uncompressed() && s.isValid()) {
    // Compressed rows may skip pixels or end early, and the decoder leaves those pixels as
    // the picture it writes into holds them: given one of its size and format, zeroed,
    // they are colour 0.
    img = QImage(s, r.imageFormat());
    if (!img.isNull()) img.fill(0);
  }
  if (!r.read(&img) || img.isNull())
    throw EInvalidGraphic("Cannot read picture \"" + What + "\": " + FromQString(r.errorString()));
  CheckPictureExtent(img.width(), img.height(), limit, What);
  img.setDevicePixelRatio(1.0);
  return img;
}

// An uncompressed 24-bit BMP file read row by row straight into a 24-bit picture (one
// copy of the pixels, no conversion).  False, with the device where it was, for any other
// kind of picture: those go through the general reader.  A BMP file the header check
// refuses is refused here.
bool ReadBmp24(QIODevice& F, const std::string& What, int64_t MaxPixels, QImage& Out) {
  TBmpHeader bmp;
  if (!ReadBmpHeader(F, What, EffectiveLimit(MaxPixels), bmp)) return false;
  if (bmp.Planes != 1 || bmp.Bits != 24 || bmp.Compression != TBmpHeader::kRgb) return false;
  if (bmp.Width <= 0 || bmp.Height == 0 || bmp.Height > INT32_MAX) return false;
  const int64_t w = bmp.Width, h = bmp.Height;
  const int64_t rowBytes = w * 3, stride = (rowBytes + 3) & ~int64_t{3};
  QImage img(static_cast<int>(w), static_cast<int>(h), QImage::Format_BGR888);
  if (img.isNull()) return false;
  const qint64 start = F.pos();
  if (!F.seek(start + bmp.DataStart())) return false;
  char pad[4];
  for (int64_t i = 0; i < h; ++i) {
    const int row = static_cast<int>(bmp.TopDown ? i : h - 1 - i);
    if (F.read(reinterpret_cast<char*>(img.scanLine(row)), rowBytes) != rowBytes ||
        (stride > rowBytes && F.read(pad, stride - rowBytes) != stride - rowBytes)) {
      F.seek(start);
      return false;
    }
  }
  Out = std::move(img);
  return true;
}

// Pixels of 32 bits (B, G, R, x) narrowed to 24 (B, G, R).  Dst may start at or before Src
// in the same memory: each byte is written only after the source bytes at and before it
// were read.
void Narrow32To24(const uchar* Src, uchar* Dst, int W, bool Overlap) {
  int x = 0;
  if (!Overlap) {
    // Four bytes a pixel moved at once; the fourth is overwritten by the next pixel.
    for (; x + 1 < W; ++x)
      std::memcpy(Dst + 3 * static_cast<std::ptrdiff_t>(x), Src + 4 * static_cast<std::ptrdiff_t>(x), 4);
  }
  for (; x < W; ++x) {
    Dst[3 * x] = Src[4 * x];
    Dst[3 * x + 1] = Src[4 * x + 1];
    Dst[3 * x + 2] = Src[4 * x + 2];
  }
}

// A colour JPEG file decoded straight into memory of 4 bytes a pixel, which is then
// narrowed in place to 24-bit rows (B, G, R) and shrunk: the picture exists once while it
// loads and no conversion copy is made.  False, with the file where it was, when the
// decoder would give anything but 32-bit colour (grey pictures): those take the general
// path.  Errors are those of DecodePicture.
bool ReadJpeg24(QFile& F, const std::string& What, int64_t MaxPixels, QImage& Out) {
  const QByteArray head = F.peek(2);
  if (head.size() < 2 || static_cast<uint8_t>(head[0]) != 0xFF || static_cast<uint8_t>(head[1]) != 0xD8) return false;
  const qint64 start = F.pos();
  QImageReader r(&F);
  r.setAutoTransform(false);
  r.setDecideFormatFromContent(true);
  const QSize s = r.size();
  if (!s.isValid() || s.isEmpty() || r.imageFormat() != QImage::Format_RGB32) {
    F.seek(start);
    return false;
  }
  const int64_t limit = EffectiveLimit(MaxPixels);
  const int w = s.width(), h = s.height();
  CheckPictureExtent(w, h, limit, What);
  RaiseAllocationLimit(limit);
  const std::size_t bpl4 = static_cast<std::size_t>(w) * 4,
                    bpl3 = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  auto release = [](void* q) { std::free(q); };
  std::unique_ptr<uchar, void (*)(void*)> mem(static_cast<uchar*>(std::malloc(bpl4 * static_cast<std::size_t>(h))),
                                              release);
  if (!mem) {
    F.seek(start);
    return false;
  }
  {
    QImage decoded(mem.get(), w, h, static_cast<qsizetype>(bpl4), QImage::Format_RGB32);
    if (!r.read(&decoded) || decoded.isNull())
      throw EInvalidGraphic("Cannot read picture \"" + What + "\": " + FromQString(r.errorString()));
    if (decoded.constBits() != mem.get()) {
      // The decoder chose memory of its own: converted as the general path does.
      CheckPictureExtent(decoded.width(), decoded.height(), limit, What);
      Out = decoded.convertToFormat(QImage::Format_BGR888);
      Out.setDevicePixelRatio(1.0);
      return true;
    }
  }
  uchar* p = mem.get();
  for (int y = 0; y < h; ++y) {
    // Row y's 24-bit form lies clear of its 32-bit form once rows are far enough down.
    const bool overlap = static_cast<std::size_t>(y) * (bpl4 - bpl3) < bpl3;
    Narrow32To24(p + static_cast<std::size_t>(y) * bpl4, p + static_cast<std::size_t>(y) * bpl3, w, overlap);
  }
  if (auto* shrunk = static_cast<uchar*>(std::realloc(p, bpl3 * static_cast<std::size_t>(h)))) {
    (void)mem.release();
    mem.reset(shrunk);
  }
  uchar* data = mem.release();
  Out = QImage(data, w, h, static_cast<qsizetype>(bpl3), QImage::Format_BGR888, release, data);
  return true;
}

// Opens a picture file for reading into F, by the rules of every file reader
// (OpenFileForReading): a name that is no regular file raises EInOutError at once.
void OpenPictureFile(QFile& F, const std::string& FileName) {
  const int fd = OpenFileForReading(FileName);
  if (!F.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw EInOutError("Cannot open file \"" + FileName + "\"");
  }
}

QByteArray ReadFileBytes(const std::string& FileName) {
  QFile f;
  OpenPictureFile(f, FileName);
  return f.readAll();
}

QImage::Format ImageFormatOf(TPixelFormat pf) {
  switch (pf) {
    case TPixelFormat::pf15bit: return QImage::Format_RGB555;
    case TPixelFormat::pf16bit: return QImage::Format_RGB16;
    case TPixelFormat::pf24bit: return QImage::Format_BGR888;
    default: return QImage::Format_RGB32;
  }
}

// The 16 colours of 4-bit pictures.
QList<QRgb> Palette16() {
  static const QList<QRgb> p = {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                                qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                                qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                                qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  return p;
}

// The picture reduced to the palette of a 1, 4 or 8-bit format (indexed), or as it is.
QImage IndexedForm(const QImage& img, TPixelFormat pf) {
  const auto flags = Qt::ThresholdDither | Qt::AvoidDither;
  switch (pf) {
    case TPixelFormat::pf1bit: return img.convertToFormat(QImage::Format_Mono, flags);
    case TPixelFormat::pf4bit: return img.convertToFormat(QImage::Format_Indexed8, Palette16(), flags);
    case TPixelFormat::pf8bit: return img.convertToFormat(QImage::Format_Indexed8, flags);
    default: return img;
  }
}

void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A bottom-up bitmap file in the bit depth of the pixel format: 1, 4, 8, 16 (pf15bit: 5-5-5,
// pf16bit: 5-6-5 with its colour masks, BI_BITFIELDS), 24 or 32 bits per pixel (any other
// format); every other depth is BI_RGB.  RowStep hears the progress in percent; when it
// answers false the writing stops (the text is then of no use).
std::string WriteBmp(const QImage& src, TPixelFormat Format, const std::function<bool(uint8_t)>& RowStep = {}) {
  static const int kBits[] = {32, 1, 4, 8, 16, 16, 24, 32, 32};
  const int bits = kBits[static_cast<int>(Format)];
  const bool rgb565 = Format == TPixelFormat::pf16bit;
  const int w = src.width(), h = src.height();
  QImage img;
  QList<QRgb> pal;
  if (bits == 4) {
    img = src.convertToFormat(QImage::Format_Indexed8, Palette16(), Qt::ThresholdDither | Qt::AvoidDither);
    pal = Palette16();
  } else if (bits == 1 || bits == 8) {
    img = src.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (bits == 1)
      img = src.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither)
                .convertToFormat(QImage::Format_Indexed8);
    pal = img.colorTable();
    if (bits == 1) pal.resize(2, qRgb(255, 255, 255));
  } else {
    img = src.convertToFormat(QImage::Format_RGB32);
  }
  const uint32_t rowBytes = ((static_cast<uint32_t>(w) * bits + 31) / 32) * 4;
  const uint32_t palBytes = static_cast<uint32_t>(pal.size()) * 4;
  const uint32_t maskBytes = rgb565 ? 12 : 0;
  const uint32_t offBits = 14 + 40 + maskBytes + palBytes;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(h);
  std::string s;
  s.reserve(offBits + imageBytes);
  s += "BM";
  Put32(s, offBits + imageBytes);
  Put32(s, 0);
  Put32(s, offBits);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(w));
  Put32(s, static_cast<uint32_t>(h));
  Put16(s, 1);
  Put16(s, static_cast<uint16_t>(bits));
  Put32(s, rgb565 ? TBmpHeader::kBitFields : TBmpHeader::kRgb);
  Put32(s, imageBytes);
  Put32(s, 3780);  // 96 pixels per inch
  Put32(s, 3780);
  Put32(s, static_cast<uint32_t>(pal.size()));
  Put32(s, 0);
  if (rgb565) {
    Put32(s, 0xF800);
    Put32(s, 0x07E0);
    Put32(s, 0x001F);
  }
  for (QRgb c : pal) {
    s += static_cast<char>(qBlue(c));
    s += static_cast<char>(qGreen(c));
    s += static_cast<char>(qRed(c));
    s += '\0';
  }
  std::string row(rowBytes, '\0');
  int lastPct = 0;
  for (int y = h - 1; y >= 0; --y) {
    int pct = static_cast<int>(100LL * (h - 1 - y) / h);
    if (RowStep && pct > lastPct) {
      lastPct = pct;
      if (!RowStep(static_cast<uint8_t>(pct))) return std::string();
    }
    std::fill(row.begin(), row.end(), '\0');
    const uchar* line = img.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (bits == 4) {
        uint8_t v = line[x] & 0x0F;
        row[x / 2] = static_cast<char>(row[x / 2] | ((x % 2 == 0) ? (v << 4) : v));
        continue;
      }
      if (bits == 8) {
        row[x] = static_cast<char>(line[x]);
        continue;
      }
      if (bits == 1) {
        if (line[x] & 1) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        continue;
      }
      QRgb c = reinterpret_cast<const QRgb*>(line)[x];
      if (bits == 16) {
        const uint16_t v = rgb565
                               ? static_cast<uint16_t>(((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3))
                               : static_cast<uint16_t>(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
        row[2 * x] = static_cast<char>(v & 0xFF);
        row[2 * x + 1] = static_cast<char>(v >> 8);
      } else {
        int b = bits / 8;
        row[b * x] = static_cast<char>(qBlue(c));
        row[b * x + 1] = static_cast<char>(qGreen(c));
        row[b * x + 2] = static_cast<char>(qRed(c));
        if (b == 4) row[b * x + 3] = '\0';
      }
    }
    s += row;
  }
  return s;
}

std::string ImageBytes(const QImage& img, const char* Format, int Quality = -1) {
  QByteArray ba;
  QBuffer buf(&ba);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, Format);
  if (Quality >= 0) w.setQuality(Quality);
  if (!w.write(img)) throw EInvalidGraphic("Cannot write picture: " + FromQString(w.errorString()));
  return std::string(ba.constData(), static_cast<size_t>(ba.size()));
}

// The pixel format of a decoded picture that is no BMP file.
TPixelFormat PixelFormatOfImage(const QImage& img) {
  switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return TPixelFormat::pf1bit;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: return img.colorCount() > 0 && img.colorCount() <= 16 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return TPixelFormat::pf24bit;
    default: return img.hasAlphaChannel() ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
  }
}
}  // namespace

int64_t PictureSizeLimit() { return gPictureLimit.load(); }

void SetPictureSizeLimit(int64_t MaxPixels) {
  if (MaxPixels <= 0) throw EInvalidGraphicOperation("The picture size limit must be positive");
  gPictureLimit.store(MaxPixels);
  RaiseAllocationLimit(MaxPixels);
}

TSize ReadPictureSize(const std::string& FileName) {
  QFile f;
  try {
    OpenPictureFile(f, FileName);
  } catch (const EInOutError&) {
    return TSize();  // no size for what cannot be read
  }
  QSize s;
  {
    QImageReader r(&f);
    r.setDecideFormatFromContent(true);
    s = r.size();
  }
  if (!s.isValid()) {
    TBmpHeader bmp;
    if (f.seek(0) && bmp.Read(f.read(TBmpHeader::kBytes))) s = bmp.Size();
  }
  TSize t;
  if (s.isValid()) {
    t.cx = s.width();
    t.cy = s.height();
  }
  return t;
}

// ---------------------------------------------------------------- TGraphic

void TGraphic::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

bool TGraphic::Progress(TProgressStage Stage, uint8_t PercentDone, const std::string& Msg) const {
  if (!OnProgress) return true;
  return RaiseEvent(this, OnProgress, const_cast<TGraphic*>(this), Stage, PercentDone, false,
                    TRect(0, 0, Width(), Height()), Msg);
}

void TGraphic::Changed() {
  FModified = true;
  NotifyChange(this);
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream fs(FileName, fmOpenRead);
  LoadFromStream(&fs);
}

void TGraphic::SaveToFile(const std::string& FileName) const {
  TMemoryStream ms;
  SaveToStream(&ms);
  ms.SaveToFile(FileName);
}

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap() : FImage(std::make_unique<QImage>()), FCanvas(std::make_unique<TCanvas>()) {
  FCanvas->SetImage(FImage.get());
}

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) : TBitmap() { SetSize(AWidth, AHeight); }

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight, double APixelRatio) : TBitmap() {
  SetPixelRatio(APixelRatio);
  SetSize(AWidth, AHeight);
}

TBitmap::~TBitmap() = default;

QImage& TBitmap::Image() { return *FImage; }
const QImage& TBitmap::Image() const { return *FImage; }

bool TBitmap::Empty() const { return FImage->isNull() || FImage->width() == 0 || FImage->height() == 0; }
int32_t TBitmap::Width() const { return FCanvas->DeviceWidth(); }
int32_t TBitmap::Height() const { return FCanvas->DeviceHeight(); }

namespace {
// A white picture for a bitmap of W x H (both above 0) at Ratio pixels per unit; raises
// EOutOfMemory, before anything changes, for one that is too large or cannot be made.
// The limit holds for the pixels the picture has at its ratio.
QImage BlankBitmapImage(int32_t W, int32_t H, double Ratio, QImage::Format Format) {
  const double r = Ratio > 0 && std::isfinite(Ratio) ? Ratio : 1.0;
  if (std::ceil(W * r) * std::ceil(H * r) > static_cast<double>((int64_t{1} << 31) / 4))
    throw EOutOfMemory("Bitmap of " + IntToStr(W) + " x " + IntToStr(H) + " pixels is too large" +
                       (r == 1.0 ? std::string() : " at its pixel ratio"));
  QImage img = RatioImage(QSize(W, H), Ratio, Format);
  if (img.isNull()) throw EOutOfMemory("Not enough memory for a bitmap of " + IntToStr(W) + " x " + IntToStr(H));
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  img.fill(Qt::white);
  return img;
}
}  // namespace

double TBitmap::PixelRatio() const { return FPixelRatio; }

void TBitmap::SetPixelRatio(double Value) {
  if (!(Value > 0) || !std::isfinite(Value)) throw EInvalidGraphicOperation("A bitmap needs a positive pixel ratio");
  if (Value == FPixelRatio) return;
  const int32_t w = Width(), h = Height();
  // The new (white) picture is made first: one that cannot be made leaves the bitmap as
  // it was.
  QImage img;
  if (w > 0 && h > 0) img = BlankBitmapImage(w, h, Value, ImageFormatOf(FPixelFormat));
  FCanvas->ReleasePainter();
  *FImage = std::move(img);
  FFormer.reset();
  FPixelRatio = Value;
  if (w > 0 && h > 0) Changed();
}
void TBitmap::SetWidth(int32_t Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int32_t Value) { SetSize(Width(), Value); }

QImage RatioImage(QSize Size, double Ratio, QImage::Format Format) {
  if (!(Ratio > 0) || !std::isfinite(Ratio) || Ratio == 1.0) return QImage(Size, Format);
  QImage img(static_cast<int>(std::ceil(Size.width() * Ratio)), static_cast<int>(std::ceil(Size.height() * Ratio)),
             Format);
  img.setDevicePixelRatio(Ratio);
  return img;
}

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  FCanvas->ReleasePainter();
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  if (AWidth == Width() && AHeight == Height()) return;
  FFormer.reset();  // a picture of another size
  if (AWidth == 0 || AHeight == 0) {
    *FImage = QImage();
    Changed();
    return;
  }
  QImage::Format fmt = FImage->isNull() ? ImageFormatOf(FPixelFormat) : FImage->format();
  QImage img = BlankBitmapImage(AWidth, AHeight, FPixelRatio, fmt);
  if (!FImage->isNull()) {
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, *FImage);
  }
  *FImage = std::move(img);
  Changed();
}

bool TBitmap::TakeFormer() {
  const std::unique_ptr<QImage> former = std::move(FFormer);
  const QImage& own = *FImage;
  if (!former || own.isNull() || own.isDetached() || !former->isDetached() || !detail::SamePictureKind(*former, own))
    return false;
  FCanvas->ReleasePainter();
  FImage->swap(*former);
  return true;
}

void TBitmap::Reformat(TPixelFormat Format) {
  FCanvas->ReleasePainter();
  if (FImage->isNull()) return;
  QImage img = FImage->convertToFormat(ImageFormatOf(Format));
  if (Format == TPixelFormat::pf1bit || Format == TPixelFormat::pf4bit || Format == TPixelFormat::pf8bit)
    img = IndexedForm(img, Format).convertToFormat(QImage::Format_RGB32);
  *FImage = std::move(img);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FPixelFormat = Value;
  Reformat(Value);
  Changed();
}

TColor TBitmap::TransparentColor() const {
  if (FTransparentColor == clDefault || FTransparentMode == TTransparentMode::tmAuto) {
    if (Empty()) return clDefault;
    return FromQRgb(FImage->pixel(0, FImage->height() - 1));
  }
  return FTransparentColor;
}

void TBitmap::SetTransparentColor(TColor Value) {
  FTransparentColor = Value;
  FTransparentMode = Value == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  FTransparentMode = Value;
  if (Value == TTransparentMode::tmAuto) FTransparentColor = clDefault;
  Changed();
}

uint8_t* TBitmap::ScanLine(int32_t Row) {
  switch (FPixelFormat) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
    case TPixelFormat::pfCustom:
      throw EInvalidGraphicOperation("Scan lines of 1, 4 and 8-bit bitmaps are not available");
    default: break;
  }
  if (FPixelRatio != 1.0)
    throw EInvalidGraphicOperation("Scan lines of a bitmap of several pixels per unit are not available");
  if (Row < 0 || Row >= Height()) throw EInvalidGraphicOperation("Scan line index out of range");
  FCanvas->ReleasePainter();
  return FImage->scanLine(Row);
}

const uint8_t* TBitmap::ScanLine(int32_t Row) const { return const_cast<TBitmap*>(this)->ScanLine(Row); }

void TBitmap::SetImage(const QImage& Img) {
  FCanvas->ReleasePainter();
  QImage img = Img;
  TPixelFormat pf = PixelFormatOfImage(img);
  if (img.format() == QImage::Format_ARGB32 || img.format() == QImage::Format_ARGB32_Premultiplied ||
      img.hasAlphaChannel())
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  else
    img = img.convertToFormat(ImageFormatOf(pf));
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  FPixelRatio = img.devicePixelRatio();
  *FImage = std::move(img);
  FPixelFormat = pf;
  Changed();
}

void TBitmap::LoadFromFile(const std::string& FileName) { LoadFromFile(FileName, 0); }

void TBitmap::LoadFromFile(const std::string& FileName, int64_t MaxPixels) {
  QFile f;
  OpenPictureFile(f, FileName);
  // The handlers of the progress and of the change may free the picture: it stops there.
  const TAlive alive(this);
  if (!Progress(TProgressStage::psStarting, 0, "Loading")) return;
  LoadPicture(f, FileName, MaxPixels);
  if (alive.Gone()) return;
  FModified = false;
  (void)Progress(TProgressStage::psEnding, 100, "Loading");
}

// The one way a file, bytes and a stream are read: the same bytes give the same bitmap or
// the same refusal.  An uncompressed 24-bit BMP goes straight into the rows; any other
// picture is decoded, takes the pixel format its BMP header gives (or its own) and comes
// in at its pixel size.
void TBitmap::LoadPicture(QIODevice& Dev, const std::string& What, int64_t MaxPixels) {
  QImage direct;
  if (ReadBmp24(Dev, What, MaxPixels, direct)) {
    FCanvas->ReleasePainter();
    direct.setDotsPerMeterX(3780);
    direct.setDotsPerMeterY(3780);
    *FImage = std::move(direct);
    FPixelFormat = TPixelFormat::pf24bit;
    FPixelRatio = 1.0;
    Changed();
    return;
  }
  TBmpHeader bmp;
  QImage img = DecodePicture(&Dev, What, MaxPixels, &bmp);
  const TPixelFormat pf = bmp.Known() ? bmp.PixelFormat() : PixelFormatOfImage(img);
  const TAlive alive(this);
  SetImage(img);  // its change notice may free the picture
  if (alive.Gone()) return;
  if (pf != FPixelFormat) {
    FPixelFormat = pf;
    if (!img.hasAlphaChannel()) Reformat(pf);
  }
}

void TBitmap::LoadFromJPEGFile(const std::string& FileName, int64_t MaxPixels) {
  QFile f;
  OpenPictureFile(f, FileName);
  const TAlive alive(this);
  if (!Progress(TProgressStage::psStarting, 0, "Loading")) return;
  QImage direct;
  if (!ReadJpeg24(f, FileName, MaxPixels, direct)) {
    SetImage(DecodePicture(&f, FileName, MaxPixels).convertToFormat(QImage::Format_RGB32));
  } else {
    FCanvas->ReleasePainter();
    direct.setDotsPerMeterX(3780);
    direct.setDotsPerMeterY(3780);
    *FImage = std::move(direct);
    FPixelFormat = TPixelFormat::pf24bit;
    Changed();
  }
  if (alive.Gone()) return;
  FModified = false;
  (void)Progress(TProgressStage::psEnding, 100, "Loading");
}

void TBitmap::LoadFromBytes(const std::string& Bytes, int64_t MaxPixels) {
  QByteArray ba = QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  QBuffer buf(&ba);
  buf.open(QIODevice::ReadOnly);
  LoadPicture(buf, "stream", MaxPixels);
}

void TBitmap::LoadFromStream(TStream* Stream) {
  // A BMP file ends where its header says (TBmpHeader::Length; for run-length pixels see
  // below); other pictures take the rest of the stream.
  const int64_t start = Stream->Position();
  const int64_t total = std::max<int64_t>(Stream->Size() - start, 0);
  std::string bytes(static_cast<size_t>(std::min<int64_t>(total, TBmpHeader::kBytes)), '\0');
  int64_t got = std::max<int64_t>(Stream->Read(bytes.data(), static_cast<int64_t>(bytes.size())), 0);
  bytes.resize(static_cast<size_t>(got));
  // The bytes from the file's start up to Want (at most the rest of the stream).
  const auto readTo = [&](int64_t Want) {
    if (Want <= got) return;
    bytes.resize(static_cast<size_t>(Want));
    Stream->ReadBuffer(bytes.data() + got, Want - got);
    got = Want;
  };
  int64_t length = total;
  TBmpHeader bmp;
  if (bmp.Read(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
    const int64_t says = bmp.Length();
    if (says >= 14 && says <= total) length = says;
    if (says < total && bmp.Known() && bmp.RunLength()) {
      // Run-length records may run on behind the size the header gives.  A size that
      // leaves no room for pixel data is none: the file ends where its records stop, or
      // with the stream.  Any other size is where the file ends: what follows in the
      // stream is not the file's, not even for a record the file cuts short - unless the
      // stream holds nothing else, that is, the records end right where the stream ends
      // (a whole file whose header gives too small a size).
      const bool sized = says > bmp.DataStart();
      for (int64_t want = std::min(total, std::max<int64_t>(sized ? says : 0, 4096));;
           want = std::min(total, 2 * want)) {
        readTo(want);
        const TRleWalk walk = WalkRunLength(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(got)), bmp);
        if (walk.Stops) {
          if (!sized || walk.End == total) length = walk.End;
          break;
        }
        if (want == total) {
          if (!sized || (walk.AllRows && walk.End == total)) length = total;
          break;
        }
      }
    }
  }
  readTo(length);
  if (length < got) {
    // What follows the file in the stream is not its own.
    bytes.resize(static_cast<size_t>(length));
    Stream->SetPosition(start + length);
  }
  LoadFromBytes(bytes);
}

std::string TBitmap::SaveToBytes(const char* Format) const {
  if (Empty()) throw EInvalidGraphic("Cannot save an empty bitmap");
  std::string fmt = Lower(Format);
  if (fmt == "png") return ImageBytes(IndexedForm(*FImage, FPixelFormat), "png");
  if (fmt == "jpg" || fmt == "jpeg") return ImageBytes(FImage->convertToFormat(QImage::Format_RGB32), "jpeg", 90);
  return WriteBmp(*FImage, FPixelFormat);
}

void TBitmap::SaveToStream(TStream* Stream) const {
  std::string b = SaveToBytes("bmp");
  Stream->WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

void TBitmap::SaveToFile(const std::string& FileName) const {
  std::string ext = Extension(FileName);
  const char* fmt = ext == ".png" ? "png" : (ext == ".jpg" || ext == ".jpeg") ? "jpeg" : "bmp";
  // A progress handler that frees the picture ends the saving: no file is written.
  const TAlive alive(this);
  if (!Progress(TProgressStage::psStarting, 0, "Saving")) return;
  std::string bytes;
  if (fmt[0] == 'b' && !Empty()) {
    bytes = WriteBmp(*FImage, FPixelFormat,
                     [this](uint8_t pct) { return Progress(TProgressStage::psRunning, pct, "Saving"); });
    if (alive.Gone()) return;
  } else {
    bytes = SaveToBytes(fmt);
  }
  WriteFileAtomically(FileName, bytes);
  (void)Progress(TProgressStage::psEnding, 100, "Saving");
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R) const {
  if (Empty() || !ACanvas) return;
  ACanvas->DrawImage(R, *FImage, TRect(0, 0, Width(), Height()), Transparent(), TransparentColor());
}

void TBitmap::Assign(const TPersistent* Source) {
  if (Source == this) return;
  FCanvas->ReleasePainter();
  if (auto b = dynamic_cast<const TBitmap*>(Source)) {
    *FImage = b->FImage->copy();
    FPixelFormat = b->FPixelFormat;
    FPixelRatio = b->FPixelRatio;
    FTransparent = b->FTransparent;
    FTransparentColor = b->FTransparentColor;
    FTransparentMode = b->FTransparentMode;
    Changed();
    return;
  }
  if (auto j = dynamic_cast<const TJPEGImage*>(Source)) {
    SetImage(j->Image());
    return;
  }
  if (auto m = dynamic_cast<const TMetafile*>(Source)) {
    // The picture is made at the metafile's size before anything changes: a size the
    // bitmap cannot take raises and leaves the bitmap as it was.
    QImage img;
    if (m->Width() > 0 && m->Height() > 0)
      img = BlankBitmapImage(m->Width(), m->Height(), FPixelRatio, ImageFormatOf(TPixelFormat::pf24bit));
    *FImage = std::move(img);
    FPixelFormat = TPixelFormat::pf24bit;
    if (!Empty()) m->Draw(FCanvas.get(), TRect(0, 0, Width(), Height()));
    Changed();
    return;
  }
  if (auto p = dynamic_cast<const TPicture*>(Source)) {
    if (!p->Graphic()) {
      SetSize(0, 0);
      return;
    }
    Assign(p->Graphic());
    return;
  }
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  TPersistent::Assign(Source);
}

void TBitmap::AssignTo(TPersistent* Dest) const {
  if (auto j = dynamic_cast<TJPEGImage*>(Dest)) {
    j->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------- TJPEGImage

TJPEGImage::TJPEGImage() : FImage(std::make_unique<QImage>()) {}
TJPEGImage::~TJPEGImage() = default;
bool TJPEGImage::Empty() const { return FImage->isNull(); }
int32_t TJPEGImage::Width() const { return FImage->isNull() ? 0 : FImage->width(); }
int32_t TJPEGImage::Height() const { return FImage->isNull() ? 0 : FImage->height(); }
void TJPEGImage::SetWidth(int32_t) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int32_t) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
const QImage& TJPEGImage::Image() const { return *FImage; }

void TJPEGImage::SetCompressionQuality(int32_t Value) { FQuality = std::clamp(Value, 1, 100); }

void TJPEGImage::LoadFromFile(const std::string& FileName) {
  QFile f;
  OpenPictureFile(f, FileName);
  if (!Progress(TProgressStage::psStarting, 0, "Loading")) return;
  *FImage = DecodePicture(&f, FileName, 0).convertToFormat(QImage::Format_RGB32);
  FModified = false;
  if (!Progress(TProgressStage::psEnding, 100, "Loading")) return;
  Changed();
}

void TJPEGImage::LoadFromStream(TStream* Stream) {
  int64_t n = Stream->Size() - Stream->Position();
  QByteArray ba(static_cast<qsizetype>(std::max<int64_t>(n, 0)), '\0');
  if (n > 0) Stream->ReadBuffer(ba.data(), n);
  QBuffer buf(&ba);
  buf.open(QIODevice::ReadOnly);
  *FImage = DecodePicture(&buf, "stream", 0).convertToFormat(QImage::Format_RGB32);
  Changed();
}

void TJPEGImage::SaveToStream(TStream* Stream) const {
  if (Empty()) throw EInvalidGraphic("Cannot save an empty JPEG image");
  QImage img = FGrayscale ? FImage->convertToFormat(QImage::Format_Grayscale8) : *FImage;
  if (!Progress(TProgressStage::psStarting, 0, "Saving")) return;
  std::string b = ImageBytes(img, "jpeg", FQuality);
  Stream->WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
  (void)Progress(TProgressStage::psEnding, 100, "Saving");
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& R) const {
  if (Empty() || !ACanvas) return;
  ACanvas->DrawImage(R, *FImage, TRect(0, 0, Width(), Height()));
}

void TJPEGImage::Assign(const TPersistent* Source) {
  if (auto b = dynamic_cast<const TBitmap*>(Source)) {
    *FImage = b->Image().convertToFormat(QImage::Format_RGB32);
    Changed();
    return;
  }
  if (auto j = dynamic_cast<const TJPEGImage*>(Source)) {
    *FImage = *j->FImage;
    FQuality = j->FQuality;
    FGrayscale = j->FGrayscale;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest) const {
  if (auto b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------- TMetafile

TMetafile::TMetafile() : FPicture(std::make_unique<QPicture>()) {}
TMetafile::~TMetafile() = default;

QPicture& TMetafile::Picture() const { return *FPicture; }

bool TMetafile::Empty() const { return FPicture->isNull() && FSvg.empty(); }

void TMetafile::SetWidth(int32_t Value) {
  FWidth = std::max(0, Value);
  Changed();
}
void TMetafile::SetHeight(int32_t Value) {
  FHeight = std::max(0, Value);
  Changed();
}
// 0.01 mm at 96 pixels per inch: one pixel is 2540/96 hundredths of a millimetre.
int32_t TMetafile::MMWidth() const { return static_cast<int32_t>(std::lround(FWidth * 2540.0 / 96.0)); }
int32_t TMetafile::MMHeight() const { return static_cast<int32_t>(std::lround(FHeight * 2540.0 / 96.0)); }
void TMetafile::SetMMWidth(int32_t Value) { SetWidth(static_cast<int32_t>(std::lround(Value * 96.0 / 2540.0))); }
void TMetafile::SetMMHeight(int32_t Value) { SetHeight(static_cast<int32_t>(std::lround(Value * 96.0 / 2540.0))); }

void TMetafile::Clear() {
  *FPicture = QPicture();
  FSvg.clear();
  FWidth = FHeight = 0;
  Changed();
}

std::string TMetafile::SvgText() const {
  if (FPicture->isNull() && !FSvg.empty()) return FSvg;
  QByteArray ba;
  QBuffer buf(&ba);
  buf.open(QIODevice::WriteOnly);
  QSvgGenerator gen;
  gen.setOutputDevice(&buf);
  int w = std::max(1, FWidth), h = std::max(1, FHeight);
  gen.setSize(QSize(w, h));
  gen.setViewBox(QRect(0, 0, w, h));
  gen.setResolution(96);
  {
    QPainter p(&gen);
    if (!FPicture->isNull()) p.drawPicture(0, 0, *FPicture);
  }
  return std::string(ba.constData(), static_cast<size_t>(ba.size()));
}

void TMetafile::SaveToFile(const std::string& FileName) const { WriteFileAtomically(FileName, SvgText()); }

void TMetafile::SaveToStream(TStream* Stream) const {
  std::string s = SvgText();
  Stream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

namespace {
// The size of an SVG document: its view box, else its default size.  A view box beyond
// the integer range is refused (it would not convert to pixels).
QSize SvgSize(const QSvgRenderer& r, const std::string& What) {
  if (!r.viewBoxF().isValid()) return r.defaultSize();
  const QSizeF f = r.viewBoxF().size();
  const auto inRange = [](double v) { return v >= 0.0 && v <= 2147483647.0; };
  if (!inRange(f.width()) || !inRange(f.height()))
    throw EInvalidGraphic("Cannot read metafile" + What + ": its size is out of range");
  return QSize(static_cast<int>(std::lround(f.width())), static_cast<int>(std::lround(f.height())));
}
}  // namespace

void TMetafile::LoadFromFile(const std::string& FileName) {
  QByteArray ba = ReadFileBytes(FileName);
  QSvgRenderer r(ba);
  if (!r.isValid()) throw EInvalidGraphic("Cannot read metafile \"" + FileName + "\": not an SVG document");
  const QSize s = SvgSize(r, " \"" + FileName + "\"");
  *FPicture = QPicture();
  FSvg.assign(ba.constData(), static_cast<size_t>(ba.size()));
  FWidth = s.width();
  FHeight = s.height();
  Changed();
}

void TMetafile::LoadFromStream(TStream* Stream) {
  int64_t n = Stream->Size() - Stream->Position();
  std::string s(static_cast<size_t>(std::max<int64_t>(n, 0)), '\0');
  if (n > 0) Stream->ReadBuffer(s.data(), n);
  QByteArray ba(s.data(), static_cast<qsizetype>(s.size()));
  QSvgRenderer r(ba);
  if (!r.isValid()) throw EInvalidGraphic("Cannot read metafile: not an SVG document");
  const QSize sz = SvgSize(r, "");
  *FPicture = QPicture();
  FSvg = std::move(s);
  FWidth = sz.width();
  FHeight = sz.height();
  Changed();
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& R) const {
  if (Empty() || !ACanvas) return;
  int w = std::max(1, FWidth), h = std::max(1, FHeight);
  auto paint = [&](QPainter& p) {
    p.save();
    p.translate(R.Left, R.Top);
    p.scale(static_cast<double>(R.Width()) / w, static_cast<double>(R.Height()) / h);
    if (!FPicture->isNull()) {
      p.drawPicture(0, 0, *FPicture);
    } else {
      QSvgRenderer r(QByteArray(FSvg.data(), static_cast<qsizetype>(FSvg.size())));
      r.render(&p, QRectF(0, 0, w, h));
    }
    p.restore();
  };
  if (ACanvas->Image()) {
    QPainter p(ACanvas->Image());
    paint(p);
  } else if (ACanvas->ActivePainter()) {
    paint(*ACanvas->ActivePainter());
  }
}

void TMetafile::Assign(const TPersistent* Source) {
  if (auto m = dynamic_cast<const TMetafile*>(Source)) {
    *FPicture = *m->FPicture;
    FSvg = m->FSvg;
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, TCanvas* /*ReferenceDevice*/)
    : FMetafile(AMetafile), FRecording(std::make_unique<QPicture>()) {
  if (!AMetafile) throw EInvalidGraphicOperation("TMetafileCanvas needs a metafile");
  FRecPainter = std::make_unique<QPainter>(FRecording.get());
  SetDevice(FRecording.get(), FRecPainter.get());
}

TMetafileCanvas::~TMetafileCanvas() {
  ClearTarget();
  FRecPainter->end();
  if (FMetafile->FWidth <= 0 || FMetafile->FHeight <= 0) {
    QRect b = FRecording->boundingRect();
    if (FMetafile->FWidth <= 0) FMetafile->FWidth = std::max(0, b.right() + 1);
    if (FMetafile->FHeight <= 0) FMetafile->FHeight = std::max(0, b.bottom() + 1);
  }
  *FMetafile->FPicture = *FRecording;
  FMetafile->FSvg.clear();
  FMetafile->NotifyChange(FMetafile);
}

// ---------------------------------------------------------------- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* Value) {
  if (!Value) {
    FGraphic.reset();
  } else {
    std::unique_ptr<TGraphic> g;
    if (dynamic_cast<const TBitmap*>(Value))
      g = std::make_unique<TBitmap>();
    else if (dynamic_cast<const TJPEGImage*>(Value))
      g = std::make_unique<TJPEGImage>();
    else if (dynamic_cast<const TMetafile*>(Value))
      g = std::make_unique<TMetafile>();
    else
      throw EInvalidGraphic("Unknown picture class " + Value->ClassName());
    g->Assign(Value);
    FGraphic = std::move(g);
  }
  (void)RaiseEvent(this, OnChange, this);
}

TBitmap* TPicture::Bitmap() {
  if (auto b = dynamic_cast<TBitmap*>(FGraphic.get())) return b;
  auto b = std::make_unique<TBitmap>();
  if (FGraphic) b->Assign(FGraphic.get());
  FGraphic = std::move(b);
  return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string ext = Extension(FileName);
  std::unique_ptr<TGraphic> g;
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif")
    g = std::make_unique<TJPEGImage>();
  else if (ext == ".svg" || ext == ".emf" || ext == ".wmf")
    g = std::make_unique<TMetafile>();
  else if (ext == ".bmp" || ext == ".dib" || ext == ".png")
    g = std::make_unique<TBitmap>();
  else
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  g->LoadFromFile(FileName);
  FGraphic = std::move(g);
  (void)RaiseEvent(this, OnChange, this);
}

void TPicture::SaveToFile(const std::string& FileName) const {
  if (!FGraphic) throw EInvalidGraphic("Cannot save an empty picture");
  FGraphic->SaveToFile(FileName);
}

void TPicture::Assign(const TPersistent* Source) {
  if (auto p = dynamic_cast<const TPicture*>(Source)) {
    SetGraphic(p->Graphic());
    return;
  }
  if (auto g = dynamic_cast<const TGraphic*>(Source)) {
    SetGraphic(g);
    return;
  }
  if (!Source) {
    SetGraphic(nullptr);
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace qyr
