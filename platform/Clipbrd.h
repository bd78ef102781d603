// The clipboard: text, bitmaps and metafiles (as SVG with a bitmap beside it).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/Graphics.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// Clipboard formats that HasFormat knows.
constexpr Word CF_TEXT = 1;
constexpr Word CF_BITMAP = 2;
constexpr Word CF_METAFILEPICT = 3;
constexpr Word CF_DIB = 8;
constexpr Word CF_UNICODETEXT = 13;
constexpr Word CF_ENHMETAFILE = 14;
constexpr Word CF_PICTURE = 0xC000;  // any picture: bitmap or metafile

class TClipboard : public TPersistent {
 public:
  std::string AsText() const;
  void SetAsText(const std::string& Value);
  bool HasFormat(Word Format) const;
  void Clear();
  // Open/Close bracket several writes into one clipboard content.
  void Open();
  void Close();
  // Puts a bitmap, JPEG image, metafile or picture on the clipboard.
  void Assign(const TPersistent* Source) override;

 protected:
  // Reads the clipboard picture into a TBitmap (or TPicture).
  void AssignTo(TPersistent* Dest) const override;

 private:
  int FOpenCount = 0;
  struct Pending;
  Pending* FPending = nullptr;
  void Commit();
};

TClipboard* Clipboard();

}  // namespace qyr
QYR_PUBLIC_END
