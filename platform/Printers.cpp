// The printer over QPrinter, with PDF output when no system printer is used.
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "platform/Printers.h"
#include "platform/QtGraphics.h"

namespace qyr {

namespace {
// The default output file is the user's own: a fixed name in a folder others can write to
// could be taken (or planted as a link) by another user before the first print.
QString DefaultPdfFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return dir.isEmpty() ? QDir::homePath() : dir;
}
std::string DefaultPdfName() { return FromQString(QDir(DefaultPdfFolder()).filePath("qyr-print.pdf")); }
}  // namespace

TPrinter::TPrinter()
    : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)), FCanvas(std::make_unique<TCanvas>()),
      FOutputFileName(DefaultPdfName()) {
  FPrinter->setFullPage(false);
  Configure();
}

TPrinter::~TPrinter() {
  if (FPrinting) {
    try {
      Abort();
    } catch (...) {  // a destructor cannot report a failed abort
    }
  }
}

void TPrinter::CheckNotPrinting(const char* What) const {
  if (FPrinting) throw EPrinter(std::string("Printing in progress: cannot ") + What);
}

bool TPrinter::PrintsToFile() const {
  if (FExplicitFile) return true;
  return QPrinterInfo::availablePrinterNames().isEmpty();
}

void TPrinter::Configure() {
  if (PrintsToFile()) {
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
  } else {
    FPrinter->setOutputFormat(QPrinter::NativeFormat);
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (FPrinterIndex >= 0 && FPrinterIndex < names.size())
      FPrinter->setPrinterName(names[FPrinterIndex]);
    else
      FPrinter->setPrinterName(QPrinterInfo::defaultPrinterName());
  }
}

void TPrinter::SetOutputFileName(const std::string& Value) {
  CheckNotPrinting("change the output file");
  FExplicitFile = !Value.empty();
  FOutputFileName = Value.empty() ? DefaultPdfName() : Value;
  Configure();
}

const TStringList& TPrinter::Printers() {
  if (!FPrinters) FPrinters = std::make_unique<TStringList>();
  FPrinters->Clear();
  for (const QString& n : QPrinterInfo::availablePrinterNames()) FPrinters->Add(FromQString(n));
  return *FPrinters;
}

void TPrinter::SetPrinterIndex(int32_t Value) {
  CheckNotPrinting("change the printer");
  int32_t n = static_cast<int32_t>(QPrinterInfo::availablePrinterNames().size());
  if (Value < -1 || Value >= n) throw EPrinter("Printer index out of range (" + IntToStr(Value) + ")");
  FPrinterIndex = Value;
  Configure();
}

void TPrinter::BeginDoc() {
  CheckNotPrinting("start a new document");
  Configure();
  FAborted = false;
  FPrinter->setDocName(ToQString(FTitle));
  if (PrintsToFile()) {
    // Written to a new file of our own beside the target (created exclusively, so that no
    // existing file or link of that name is written through) and renamed over the target
    // when the document is complete.  The default folder is made when it is missing.
    if (!FExplicitFile) QDir().mkpath(DefaultPdfFolder());
    int fd = CreateTempFileBeside(FOutputFileName, FTempFile);
    if (fd < 0) {
      FTempFile.clear();
      throw EPrinter("Cannot start printing to \"" + FOutputFileName + "\": " + std::strerror(errno));
    }
    ::close(fd);
    FPrinter->setOutputFileName(ToQString(FTempFile));
  } else {
    FTempFile.clear();
    FPrinter->setOutputFileName(QString());
  }
  FPainter = std::make_unique<QPainter>();
  if (!FPainter->begin(FPrinter.get())) {
    FPainter.reset();
    if (!FTempFile.empty()) QFile::remove(ToQString(FTempFile));
    throw EPrinter("Cannot start printing" + (PrintsToFile() ? " to \"" + FOutputFileName + "\"" : std::string()));
  }
  FPrinting = true;
  FPageNumber = 1;
  FCanvas->SetDevice(FPrinter.get(), FPainter.get());
  // Fonts keep their point size at the printer's resolution.
  FCanvas->Font()->SetPixelsPerInch(FPrinter->logicalDpiY());
  FCanvas->Font()->SetSize(8);
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter("Printer is not printing");
  if (!FPrinter->newPage()) throw EPrinter("Cannot start a new page");
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter("Printer is not printing");
  FCanvas->ClearTarget();
  bool ok = FPainter->end();
  FPainter.reset();
  FPrinting = false;
  FPageNumber = 0;
  if (FTempFile.empty()) {
    if (!ok) throw EPrinter("Printing failed");
    return;
  }
  QString tmp = ToQString(FTempFile), dst = ToQString(FOutputFileName);
  FTempFile.clear();
  if (!ok) {
    QFile::remove(tmp);
    throw EPrinter("Cannot write \"" + FOutputFileName + "\"");
  }
  std::error_code ec;
  std::filesystem::rename(tmp.toStdString(), FOutputFileName, ec);
  if (ec) {
    QFile::remove(tmp);
    throw EInOutError("Cannot write \"" + FOutputFileName + "\": " + ec.message());
  }
  (void)dst;
}

void TPrinter::Abort() {
  if (!FPrinting) return;
  FCanvas->ClearTarget();
  FPrinter->abort();
  if (FPainter->isActive()) FPainter->end();
  FPainter.reset();
  FPrinting = false;
  FAborted = true;
  FPageNumber = 0;
  if (!FTempFile.empty()) {
    QFile::remove(ToQString(FTempFile));
    FTempFile.clear();
  }
}

TPrintJob::~TPrintJob() {
  if (!FPrinter->Printing()) return;
  FPrinter->Canvas()->ResetClip();
  FPrinter->Canvas()->ResetMapping();
  FPrinter->Abort();
}

int32_t TPrinter::PageWidth() const { return FPrinter->width(); }
int32_t TPrinter::PageHeight() const { return FPrinter->height(); }

TPrinterOrientation TPrinter::Orientation() const {
  return FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                        : TPrinterOrientation::poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckNotPrinting("change the orientation");
  FPrinter->setPageOrientation(Value == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
}

int32_t TPrinter::Copies() const { return FPrinter->copyCount(); }
void TPrinter::SetCopies(int32_t Value) { FPrinter->setCopyCount(Value < 1 ? 1 : Value); }

int32_t TPrinter::PixelsPerInchX() const { return FPrinter->logicalDpiX(); }
int32_t TPrinter::PixelsPerInchY() const { return FPrinter->logicalDpiY(); }
int32_t TPrinter::PhysicalWidth() const {
  return FPrinter->pageLayout().fullRectPixels(FPrinter->resolution()).width();
}
int32_t TPrinter::PhysicalHeight() const {
  return FPrinter->pageLayout().fullRectPixels(FPrinter->resolution()).height();
}
int32_t TPrinter::PhysicalOffsetX() const {
  return FPrinter->pageLayout().paintRectPixels(FPrinter->resolution()).left();
}
int32_t TPrinter::PhysicalOffsetY() const {
  return FPrinter->pageLayout().paintRectPixels(FPrinter->resolution()).top();
}

namespace {
std::atomic<TPrinter*> gPrinter{nullptr};
}  // namespace

TPrinter* Printer() {
  static TPrinter* p = [] {
    auto* q = new TPrinter();  // lives until the process ends
    gPrinter.store(q);
    return q;
  }();
  return p;
}

bool IsPrinterCanvas(const TCanvas* Canvas) {
  TPrinter* p = gPrinter.load();
  return Canvas != nullptr && p != nullptr && p->Canvas() == Canvas;
}

}  // namespace qyr
