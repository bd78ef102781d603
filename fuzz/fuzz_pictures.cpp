// The platform's picture loading: bitmaps from bytes, streams and files, the size read
// from a file's header, JPEG pictures, metafiles (SVG) and the picture holder.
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
      TBitmap b;
      QYR_FUZZ_GUARD(b.LoadFromBytes(std::string(fuzz::AsText(Data, Size))));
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
