// The printer over QPrinter, with PDF output when no system printer is used.  A document for
// a system printer is written to a file of our own and handed to the print system by us,
// so that a refused job is reported (Qt's print engine submits it without a word on the
// answer).
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Printers.h"
#include "platform/QtGraphics.h"
#include "platform/internal/FolderSync.h"

namespace qyr {

namespace {
// The default output file is the user's own: a fixed name in a folder others can write to
// could be taken (or planted as a link) by another user before the first print.
QString DefaultPdfFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return dir.isEmpty() ? QDir::homePath() : dir;
}
std::string DefaultPdfName() { return FromQString(QDir(DefaultPdfFolder()).filePath("qyr-print.pdf")); }

// The options Qt's print support gives a job, taken from the printer's settings, so that
// paper, copies, sides and orientation reach the queue as they did when Qt sent the job;
// then the options of the print dialog, which Qt keeps in the engine under this key.
const QPrintEngine::PrintEnginePropertyKey kDialogJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

TJobOptions JobOptions(QPrinter& P) {
  TJobOptions o;
  const QPageLayout layout = P.pageLayout();
  const bool landscape = layout.orientation() == QPageLayout::Landscape;
  o.emplace_back("media", layout.pageSize().key().toStdString());
  const int copies = P.copyCount();
  if (copies > 1) o.emplace_back("copies", std::to_string(copies));
  if (copies > 1 && P.collateCopies()) o.emplace_back("Collate", "True");
  switch (P.duplex()) {
    case QPrinter::DuplexNone: o.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
      o.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
      break;
    case QPrinter::DuplexLongSide: o.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: o.emplace_back("sides", "two-sided-short-edge"); break;
  }
  if (landscape) o.emplace_back("landscape", "");
  const QStringList dialog = P.printEngine()->property(kDialogJobOptions).toStringList();
  for (qsizetype i = 0; i + 1 < dialog.size(); i += 2)
    o.emplace_back(dialog[i].toStdString(), dialog[i + 1].toStdString());
  return o;
}

// A new file of our own in the temporary folder (readable by us alone) for a job.
int CreateJobFile(std::string& Name) {
  std::string pattern = QFile::encodeName(QDir::tempPath()).toStdString() + "/qyr-print-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) Name = pattern;
  return fd;
}

// The name under which Qt's PDF writer opens the file we hold open as Fd.  Through /proc it
// is that very file, whatever the bytes of its name (Qt decodes names as UTF-8 and would
// turn others into another name) and whatever happens to the name meanwhile; without /proc,
// the name itself when Qt spells it exactly; empty when it cannot.
QString QtNameOfOpenFile(int Fd, const std::string& Path) {
  const std::string proc = "/proc/self/fd/" + std::to_string(Fd);
  struct stat viaProc {}, held {};
  if (::stat(proc.c_str(), &viaProc) == 0 && ::fstat(Fd, &held) == 0 && viaProc.st_dev == held.st_dev &&
      viaProc.st_ino == held.st_ino)
    return QString::fromLatin1(proc.c_str());
  const QString name = QFile::decodeName(QByteArray::fromStdString(Path));
  return QFile::encodeName(name).toStdString() == Path ? name : QString();
}

std::vector<std::string> Queues() { return PrintSystem().Queues(); }
bool IsInstalled(const std::vector<std::string>& Queues, const std::string& Name) {
  return std::find(Queues.begin(), Queues.end(), Name) != Queues.end();
}

// A print system that does not answer lists no queue and takes no job: the words for it,
// so that a printer is not called missing when the scheduler is.
constexpr const char* kUnreachable = "the print system cannot be reached";
bool PrintSystemAnswers() {
  const TPrintSystem& ps = PrintSystem();
  return !ps.Reachable || ps.Reachable();
}
std::string CannotReach(const std::string& Queue) {
  return "Cannot print to \"" + Queue + "\": " + kUnreachable;
}

// Reads Count bytes at Offset of Fd; false when the file holds fewer.
bool ReadAt(int Fd, char* Buffer, std::size_t Count, off_t Offset) {
  while (Count > 0) {
    const ssize_t n = ::pread(Fd, Buffer, Count, Offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Buffer += n;
    Count -= static_cast<std::size_t>(n);
    Offset += n;
  }
  return true;
}

// Writes the whole content of From into To (both at their start); 0, or the error of the
// write that failed (a write that takes no byte counts as a full disk).
int CopyWhole(int From, int To) {
  std::vector<char> block(1 << 16);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(From, block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(To, block.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      if (w == 0) return ENOSPC;
      done += w;
    }
    at += n;
  }
}

// Whether the PDF document in the file Fd is whole.  Qt's PDF writer reports no failed
// write (a full disk): it stops writing at the first one and says the document ended
// well.  A whole document ends with "startxref", the offset of its cross-reference
// section and "%%EOF", and that offset holds the section; a document cut short lacks the
// end, and one that lost bytes on the way has the section elsewhere.
bool PdfComplete(int Fd) {
  struct stat st {};
  if (::fstat(Fd, &st) != 0 || st.st_size < 16) return false;
  const off_t size = st.st_size;
  std::string tail(static_cast<std::size_t>(std::min<off_t>(size, 256)), '\0');
  if (!ReadAt(Fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size()))) return false;
  const auto space = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
  std::size_t end = tail.size();
  while (end > 0 && space(tail[end - 1])) --end;
  if (end < 5 || tail.compare(end - 5, 5, "%%EOF") != 0) return false;
  end -= 5;
  while (end > 0 && space(tail[end - 1])) --end;
  std::size_t digits = end;
  while (digits > 0 && tail[digits - 1] >= '0' && tail[digits - 1] <= '9') --digits;
  if (digits == end || end - digits > 18) return false;
  const off_t offset = std::stoll(tail.substr(digits, end - digits));
  end = digits;
  while (end > 0 && space(tail[end - 1])) --end;
  if (end < 9 || tail.compare(end - 9, 9, "startxref") != 0 || offset >= size) return false;
  // A cross-reference table, or a cross-reference stream ("12 0 obj").
  char at[24] = {};
  const std::size_t n = static_cast<std::size_t>(std::min<off_t>(size - offset, off_t{sizeof at - 1}));
  if (!ReadAt(Fd, at, n, offset)) return false;
  const std::string head(at, n);
  if (head.compare(0, 4, "xref") == 0) return true;
  std::size_t i = 0;
  while (i < head.size() && head[i] >= '0' && head[i] <= '9') ++i;
  return i > 0 && head.find(" obj", i) != std::string::npos;
}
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

// A printer chosen by the program is printed to, or the document fails, even when no
// printer is left: the output never moves to a file unasked.
bool TPrinter::PrintsToFile() const {
  if (FExplicitFile) return true;
  return FPrinterName.empty() && Queues().empty();
}

void TPrinter::Configure() {
  if (PrintsToFile()) {
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
  } else {
    FPrinter->setOutputFormat(QPrinter::NativeFormat);
    FPrinter->setPrinterName(
        ToQString(FPrinterName.empty() ? PrintSystem().DefaultQueue() : FPrinterName));
  }
}

// The printer a document goes to: the one chosen, which must still be installed, or the
// default one.
std::string TPrinter::QueueToPrintTo() const {
  if (!FPrinterName.empty()) {
    if (!IsInstalled(Queues(), FPrinterName)) {
      if (!PrintSystemAnswers()) throw EPrinter(CannotReach(FPrinterName));
      throw EPrinter("Printer \"" + FPrinterName + "\" is not installed");
    }
    return FPrinterName;
  }
  std::string queue = PrintSystem().DefaultQueue();
  if (queue.empty()) throw EPrinter("No printer chosen and no default printer set");
  return queue;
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
  for (const std::string& n : Queues()) FPrinters->Add(n);
  return *FPrinters;
}

int32_t TPrinter::PrinterIndex() const {
  if (FPrinterName.empty()) return -1;
  const std::vector<std::string> queues = Queues();
  const auto it = std::find(queues.begin(), queues.end(), FPrinterName);
  return it == queues.end() ? -1 : static_cast<int32_t>(it - queues.begin());
}

void TPrinter::SetPrinterIndex(int32_t Value) {
  CheckNotPrinting("change the printer");
  const std::vector<std::string> queues = Queues();
  if (Value < -1 || Value >= static_cast<int32_t>(queues.size())) {
    const std::string message = "Printer index out of range (" + IntToStr(Value) + ")";
    // No printer listed because none answers the question: the reason, not only the number.
    if (Value >= 0 && !PrintSystemAnswers()) throw EPrinter(message + ": " + kUnreachable);
    throw EPrinter(message);
  }
  FPrinterName = Value < 0 ? std::string() : queues[static_cast<size_t>(Value)];
  Configure();
}

// Closes and removes the file of the document (nothing when it has been renamed).
void TPrinter::ReleaseJobFile() {
  if (FDocFd >= 0) ::close(FDocFd);
  FDocFd = -1;
  if (FTempFd >= 0) ::close(FTempFd);
  FTempFd = -1;
  if (!FTempFile.empty()) ::unlink(FTempFile.c_str());
  FTempFile.clear();
}

// Between documents Qt's printer names the output as before the document: the PDF file,
// or none for a system printer (its dialogs show this).
void TPrinter::RestoreOutputName() {
  FPrinter->setOutputFileName(FQueue.empty() ? ToQString(FOutputFileName) : QString());
}

void TPrinter::BeginDoc() {
  CheckNotPrinting("start a new document");
  Configure();
  const bool toFile = PrintsToFile();
  const std::string queue = toFile ? std::string() : QueueToPrintTo();
  const std::string target = toFile ? FOutputFileName : queue;
  FAborted = false;
  FPrinter->setDocName(ToQString(FTitle));
  // A PDF file is written as the savers write a file: to a new file of our own beside the
  // file the name leads to (through its links, under the savers' rule for links in shared
  // folders; created exclusively, so that no file or link is written through), renamed
  // over that file when the document is complete; the default folder is made when it is
  // missing.  A job is written to a new file in the temporary folder and handed to the
  // print system.
  if (toFile && !FExplicitFile) QDir().mkpath(DefaultPdfFolder());
  if (toFile) {
    try {
      FTarget = SaveTargetOf(FOutputFileName);
    } catch (const EInOutError& e) {
      throw EPrinter("Cannot start printing to \"" + target + "\": " + e.Message());
    }
  }
  FTempFd = toFile ? CreateTempFileBeside(FTarget, FTempFile) : CreateJobFile(FTempFile);
  if (FTempFd < 0) {
    const int err = errno;
    FTempFile.clear();
    throw EPrinter("Cannot start printing to \"" + target + "\": " + std::strerror(err));
  }
  FQueue = queue;
  // Qt's PDF writer reports no failed write, and after one it writes every later document
  // of the printer empty: it writes the document into memory of the printer's own (where a
  // write does not fail for a full disk), and EndDoc writes it into the file, checking
  // every write.  Without that memory (or without /proc to name it) Qt writes the file.
  FDocFd = ::memfd_create("qyr-print", MFD_CLOEXEC);
  QString qtName = FDocFd >= 0 ? QtNameOfOpenFile(FDocFd, std::string()) : QString();
  if (qtName.isEmpty()) {
    if (FDocFd >= 0) ::close(FDocFd);
    FDocFd = -1;
    qtName = QtNameOfOpenFile(FTempFd, FTempFile);
  }
  FPainter = std::make_unique<QPainter>();
  bool started = !qtName.isEmpty();
  if (started) {
    FPrinter->setOutputFileName(qtName);
    started = FPainter->begin(FPrinter.get());
  }
  if (!started) {
    FPainter.reset();
    ReleaseJobFile();
    RestoreOutputName();
    FQueue.clear();
    throw EPrinter("Cannot start printing to \"" + target + "\"");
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

// Makes sure that the document reached its file whole and the file is closed, before
// anything is done with it; else the reason (the file is then removed by the caller).
std::string TPrinter::FinishJobFile(bool Ended) {
  if (!Ended || !PdfComplete(FDocFd >= 0 ? FDocFd : FTempFd)) return "the document was not written whole";
  int e = FDocFd >= 0 ? CopyWhole(FDocFd, FTempFd) : 0;
  if (e == 0 && ::fsync(FTempFd) != 0) e = errno;
  const int fd = FTempFd;
  FTempFd = -1;
  if (::close(fd) != 0 && e == 0) e = errno;
  return e == 0 ? std::string() : std::string(std::strerror(e));
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter("Printer is not printing");
  FCanvas->ClearTarget();
  const bool ended = FPainter->end();
  FPainter.reset();
  FPrinting = false;
  FPageNumber = 0;
  RestoreOutputName();
  const std::string queue = std::move(FQueue);
  FQueue.clear();
  // The file of the document is gone when this returns, whatever the outcome.
  struct TRelease {
    TPrinter* P;
    ~TRelease() { P->ReleaseJobFile(); }
  } release{this};
  const std::string unwritten = FinishJobFile(ended);
  if (queue.empty()) {
    if (!unwritten.empty()) throw EPrinter("Cannot write \"" + FOutputFileName + "\": " + unwritten);
    if (::rename(FTempFile.c_str(), FTarget.c_str()) != 0)
      throw EPrinter("Cannot write \"" + FOutputFileName + "\": " + std::strerror(errno));
    FTempFile.clear();  // it is the target now
    detail::SyncFolderOf(FTarget);
    return;
  }
  if (!unwritten.empty()) throw EPrinter("Printing to \"" + queue + "\" failed: " + unwritten);
  const std::string refused = PrintSystem().Submit(queue, FTempFile, FTitle, JobOptions(*FPrinter));
  if (!refused.empty()) {
    // A scheduler that stopped lists no printer: it is named as such, and so is a printer
    // removed while the document was drawn, whose refusal is in the words of a missing
    // file.
    if (!PrintSystemAnswers()) throw EPrinter(CannotReach(queue));
    if (!IsInstalled(Queues(), queue)) throw EPrinter("Printer \"" + queue + "\" is not installed");
    throw EPrinter("Printer \"" + queue + "\" did not accept the job: " + refused);
  }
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
  ReleaseJobFile();
  RestoreOutputName();
  FQueue.clear();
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
