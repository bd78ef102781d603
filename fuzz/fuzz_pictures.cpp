// The platform's picture loading: bitmaps from bytes, streams and files (bytes, file and
// stream must agree, and what was read must read back after a BMP save and be refused
// when that save is cut short; a run-length BMP must read as the same file followed by
// zero bytes and an end-of-bitmap record), the size read from a file's header, JPEG
// pictures, metafiles (SVG) and the picture holder.
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qyr::fuzz::EnsureGuiApp();
  // A small limit keeps every decoded picture small.
  qyr::SetPictureSizeLimit(1 << 20);
  return 0;
}

namespace {

// A run-length BMP with a 40-byte or larger information header: its height and where its
// pixel data start (behind the headers and the palette, or further where the header
// says); a height of 0 for any other input.
struct TRunLength {
  uint32_t Height = 0;
  uint64_t DataStart = 0;
};

TRunLength RunLength(const std::string& b) {
  if (b.size() < 50 || b[0] != 'B' || b[1] != 'M') return {};
  const auto u32 = [&](std::size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8 |
                                 static_cast<uint8_t>(b[i + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(b[i + 3])) << 24);
  };
  const uint32_t info = u32(14), compression = u32(30), bits = u32(28) & 0xFFFF, colours = u32(46);
  if (info == 12 || (compression != 1 && compression != 2)) return {};
  const int32_t h = static_cast<int32_t>(u32(22));
  const uint64_t palette = bits <= 8 ? (colours ? uint64_t{colours} : uint64_t{1} << bits) * 4 : 0;
  return {h < 0 ? 0 : static_cast<uint32_t>(h), std::max<uint64_t>(u32(10), 14 + uint64_t{info} + palette)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  static const char* const kExt[] = {".bmp", ".png", ".jpg", ".svg", ".gif", ".ppm"};
  switch (mode % 6) {
    case 0: {
      // The same bytes as bytes and from a file give one bitmap or one refusal; what was
      // read, saved as BMP, reads back in its pixel format (and with its pixels where the
      // format holds them as they are).
      const std::string bytes(fuzz::AsText(Data, Size));
      TBitmap b, f;
      bool fromBytes = false, fromFile = false;
      QYR_FUZZ_GUARD(b.LoadFromBytes(bytes); fromBytes = true);
      QYR_FUZZ_GUARD(f.LoadFromFile(fuzz::InputFile(Data, Size, ".bmp")); fromFile = true);
      if (fromBytes != fromFile) fuzz::Finding("bytes and file disagree", fromBytes ? "file refused" : "bytes refused");
      if (const TRunLength rl = RunLength(bytes); rl.Height > 0 && rl.Height <= 4096 && bytes.size() > rl.DataStart) {
        // Zero bytes complete a record the file cuts short and then end every row.
        TBitmap z;
        bool padded = false;
        QYR_FUZZ_GUARD(z.LoadFromBytes(bytes + std::string(2 * rl.Height + 600, '\0') + std::string("\0\1", 2));
                       padded = true);
        if (padded != fromBytes || (padded && (z.PixelFormat() != b.PixelFormat() || z.Image() != b.Image())))
          fuzz::Finding("run-length file", "differs from the file followed by zero bytes");
      }
      if (!fromBytes) break;
      if (b.PixelFormat() != f.PixelFormat() || b.Image() != f.Image())
        fuzz::Finding("bytes and file disagree", "different bitmaps");
      {
        TBitmap m;
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        s.SetPosition(0);
        bool fromStream = false;
        QYR_FUZZ_GUARD(m.LoadFromStream(&s); fromStream = true);
        if (!fromStream || m.PixelFormat() != b.PixelFormat() || m.Image() != b.Image())
          fuzz::Finding("bytes and stream disagree", fromStream ? "different bitmaps" : "stream refused");
      }
      const std::string saved = b.SaveToBytes("bmp");
      {
        TBitmap cut(2, 2);
        bool loaded = false;
        QYR_FUZZ_GUARD(cut.LoadFromBytes(saved.substr(0, saved.size() - 1 - Size % 64 % saved.size())); loaded = true);
        if (loaded) fuzz::Finding("BMP saved and cut short", "loaded");
      }
      TBitmap back;
      back.LoadFromBytes(saved);
      if (back.PixelFormat() != b.PixelFormat()) fuzz::Finding("BMP round trip", "pixel format");
      const bool direct = !b.Image().hasAlphaChannel() &&
                          (b.PixelFormat() == TPixelFormat::pf15bit || b.PixelFormat() == TPixelFormat::pf16bit ||
                           b.PixelFormat() == TPixelFormat::pf24bit);
      if (direct && back.Image() != b.Image()) fuzz::Finding("BMP round trip", "pixels");
      break;
    }
    case 1: {
      TBitmap b;
      TMemoryStream s;
      s.WriteBuffer(Data, static_cast<int64_t>(Size));
      s.SetPosition(0);
      QYR_FUZZ_GUARD(b.LoadFromStream(&s));
      break;
    }
    case 2: {
      QYR_FUZZ_GUARD(ReadPictureSize(fuzz::InputFile(Data, Size, kExt[mode / 8 % 6])));
      break;
    }
    case 3: {
      TJPEGImage j;
      TMemoryStream s;
      s.WriteBuffer(Data, static_cast<int64_t>(Size));
      s.SetPosition(0);
      QYR_FUZZ_GUARD(j.LoadFromStream(&s));
      break;
    }
    case 4: {
      TMetafile m;
      TMemoryStream s;
      s.WriteBuffer(Data, static_cast<int64_t>(Size));
      s.SetPosition(0);
      QYR_FUZZ_GUARD(m.LoadFromStream(&s));
      break;
    }
    default: {
      TPicture p;
      QYR_FUZZ_GUARD(p.LoadFromFile(fuzz::InputFile(Data, Size, kExt[mode / 8 % 6])));
      break;
    }
  }
  return 0;
}
