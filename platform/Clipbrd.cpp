// The clipboard over QClipboard.
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>

#include "platform/Clipbrd.h"
#include "platform/QtGraphics.h"

namespace qyr {

namespace {
// MIME type under which metafiles travel as SVG; HasFormat, Assign and AssignTo all test or read
// this one key.
const char* const kSvgMime = "image/svg+xml";

// Every clipboard read and commit goes through here, so without a QGuiApplication (none, or only a
// QCoreApplication) each of them throws EComponentError instead of reaching
// QGuiApplication::clipboard.
QClipboard* Board() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw EComponentError("No application object: the clipboard is not available");
  return QGuiApplication::clipboard();
}
}  // namespace

// Content being built while the clipboard is open; Qt sees it only when the last Close commits it.
struct TClipboard::Pending {
  std::unique_ptr<QMimeData> Data = std::make_unique<QMimeData>();
};

// Opens nest: only the first one allocates the pending content. For example, Open, then SetAsText
// (its own Open/Close moves the count 1→2→1), then Close at count 0 commits the text together with
// anything else written in between.
void TClipboard::Open() {
  if (FOpenCount++ == 0) FPending = new Pending();
}

void TClipboard::Close() {
  // A Close with nothing open is ignored, so the count never goes below zero.
  if (FOpenCount == 0) return;
  if (--FOpenCount == 0) Commit();
}

void TClipboard::Commit() {
  Pending* p = FPending;
  FPending = nullptr;
  if (!p) return;
  // setMimeData takes ownership of the released QMimeData, so only the Pending shell is deleted
  // here.
  Board()->setMimeData(p->Data.release());
  delete p;
}

std::string TClipboard::AsText() const {
  const QMimeData* m = Board()->mimeData();
  // No clipboard data, or data without text, yields an empty string.
  if (!m || !m->hasText()) return std::string();
  return FromQString(m->text());
}

void TClipboard::SetAsText(const std::string& Value) {
  Open();
  FPending->Data->setText(ToQString(Value));
  Close();
}

// Answers from the board's current content, not from writes still pending. Both text codes map to
// text, both bitmap codes to an image, both metafile codes to SVG, CF_PICTURE to either one, and
// any other code to false.
bool TClipboard::HasFormat(Word Format) const {
  const QMimeData* m = Board()->mimeData();
  if (!m) return false;
  switch (Format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return m->hasText();
    case CF_BITMAP:
    case CF_DIB: return m->hasImage();
    case CF_METAFILEPICT:
    case CF_ENHMETAFILE: return m->hasFormat(kSvgMime);
    case CF_PICTURE: return m->hasImage() || m->hasFormat(kSvgMime);
    default: return false;
  }
}

void TClipboard::Clear() {
  // While the clipboard is open, only the pending writes are discarded; the board keeps its
  // content until Close commits the empty data.
  if (FPending) {
    FPending->Data = std::make_unique<QMimeData>();
    return;
  }
  Board()->clear();
}

void TClipboard::Assign(const TPersistent* Source) {
  // A picture forwards its graphic; a picture with no graphic puts nothing on the board.
  if (auto pic = dynamic_cast<const TPicture*>(Source)) {
    if (pic->Graphic()) Assign(pic->Graphic());
    return;
  }
  Open();
  try {
    if (auto b = dynamic_cast<const TBitmap*>(Source)) {
      FPending->Data->setImageData(b->Image().convertToFormat(QImage::Format_RGB32));
    } else if (auto j = dynamic_cast<const TJPEGImage*>(Source)) {
      FPending->Data->setImageData(j->Image());
    } else if (auto m = dynamic_cast<const TMetafile*>(Source)) {
      std::string svg = m->SvgText();
      FPending->Data->setData(kSvgMime, QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
      TBitmap bmp;  // programs that do not read SVG get the picture as a bitmap
      bmp.Assign(m);
      if (!bmp.Empty()) FPending->Data->setImageData(bmp.Image());
    } else {
      // The clipboard is closed first so the open count stays balanced whichever way the inherited
      // Assign ends.
      Close();
      TPersistent::Assign(Source);
      return;
    }
  } catch (...) {  // any failure: the clipboard is closed before it goes on
    Close();
    throw;
  }
  Close();
}

void TClipboard::AssignTo(TPersistent* Dest) const {
  const QMimeData* m = Board()->mimeData();
  if (auto b = dynamic_cast<TBitmap*>(Dest)) {
    if (!m || !m->hasImage()) throw EInvalidGraphic("The clipboard holds no picture");
    QImage img = qvariant_cast<QImage>(m->imageData());
    b->SetImage(img);
    return;
  }
  if (auto mf = dynamic_cast<TMetafile*>(Dest)) {
    if (!m || !m->hasFormat(kSvgMime)) throw EInvalidGraphic("The clipboard holds no metafile");
    QByteArray ba = m->data(kSvgMime);
    TMemoryStream ms;
    // The SVG bytes are copied into a stream and rewound so LoadFromStream reads from the start.
    ms.WriteBuffer(ba.constData(), ba.size());
    ms.SetPosition(0);
    mf->LoadFromStream(&ms);
    return;
  }
  if (auto pic = dynamic_cast<TPicture*>(Dest)) {
    // SVG wins when both formats are there, so a metafile put on the board by Assign comes back as
    // a metafile rather than as the bitmap beside it.
    if (m && m->hasFormat(kSvgMime)) {
      TMetafile mf;
      AssignTo(&mf);
      pic->Assign(&mf);
    } else {
      TBitmap b;
      AssignTo(&b);
      pic->Assign(&b);
    }
    return;
  }
  TPersistent::AssignTo(Dest);
}

TClipboard* Clipboard() {
  static TClipboard* c = new TClipboard();  // lives until the process ends
  return c;
}

}  // namespace qyr
