// The platform's picture loading: bitmaps from bytes, streams and files (bytes and file
// must agree, and what was read must read back after a BMP save), the size read from a
// file's header, JPEG pictures, metafiles (SVG) and the picture holder.
#include <QImage>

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
      if (!fromBytes) break;
      if (b.PixelFormat() != f.PixelFormat() || b.Image() != f.Image())
        fuzz::Finding("bytes and file disagree", "different bitmaps");
      TBitmap back;
      back.LoadFromBytes(b.SaveToBytes("bmp"));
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
