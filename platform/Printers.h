// The printer.  Output goes to a system printer when one is installed and no output file
// is set; otherwise to a PDF file at printer resolution.  A document for a system printer
// is handed to the print system as a job by EndDoc, which raises EPrinter naming the
// printer when the print system does not take it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/Graphics.h"

class QPrinter;

QYR_PUBLIC_BEGIN
namespace qyr {

QYR_DECLARE_EXCEPTION(EPrinter, Exception);

enum class TPrinterOrientation { poPortrait, poLandscape };

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Starts a document; the canvas draws on page 1.  Raises EPrinter when a document is
  // already open or the output cannot be started.
  void BeginDoc();
  // Finishes the document.  A PDF file is written to a temporary file and renamed over
  // OutputFileName (the file it leads to through links) only when the whole document
  // reached the disk; EPrinter naming the file when it did not.  For a system printer the
  // whole document becomes a job of the print system; EPrinter, naming the printer, when
  // it is refused or could not be written.
  void EndDoc();
  void NewPage();
  // Drops the document: nothing is printed, no file is left.
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  int32_t PageNumber() const { return FPageNumber; }

  // The canvas of the printer.  It is the same object for the life of the printer, so
  // drawing code can recognise printer output by comparing canvases.
  TCanvas* Canvas() const { return FCanvas.get(); }

  // Printable area in device pixels.
  int32_t PageWidth() const;
  int32_t PageHeight() const;
  TPrinterOrientation Orientation() const;
  void SetOrientation(TPrinterOrientation Value);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  int32_t Copies() const;
  void SetCopies(int32_t Value);

  // Device resolution and paper geometry in device pixels.
  int32_t PixelsPerInchX() const;
  int32_t PixelsPerInchY() const;
  int32_t PhysicalWidth() const;
  int32_t PhysicalHeight() const;
  int32_t PhysicalOffsetX() const;
  int32_t PhysicalOffsetY() const;

  // Installed printers, and the one used (-1: the default printer).  The printer chosen is
  // kept by its name: PrinterIndex is its place in the list as it is now (-1 while it is
  // no longer installed), and a document started after it was removed raises EPrinter.
  const TStringList& Printers();
  int32_t PrinterIndex() const;
  void SetPrinterIndex(int32_t Value);
  // True when output goes to a PDF file.
  bool PrintsToFile() const;
  // The PDF file written when no system printer is used (default: "qyr-print.pdf" in
  // the user's documents folder).  Setting a name sends output to that file even when system
  // printers exist; an empty name returns to the default.
  const std::string& OutputFileName() const { return FOutputFileName; }
  void SetOutputFileName(const std::string& Value);

  QPrinter* QtPrinter() const { return FPrinter.get(); }

 private:
  void CheckNotPrinting(const char* What) const;
  void Configure();
  std::string QueueToPrintTo() const;
  void ReleaseJobFile();
  std::string FinishJobFile(bool Ended);
  void RestoreOutputName();
  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<QPainter> FPainter;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TStringList> FPrinters;
  std::string FTitle;
  std::string FOutputFileName;
  bool FExplicitFile = false;
  // The file the document is written to while printing (beside the target, or in the
  // temporary folder for a job), held open until it is renamed or removed.
  std::string FTempFile;
  int FTempFd = -1;
  int FDocFd = -1;  // the memory Qt writes the document into, while printing; -1: the file
  std::string FTarget;  // the file a PDF document replaces: OutputFileName, its links followed
  std::string FPrinterName;  // the printer chosen; empty: the default printer
  std::string FQueue;        // the printer of the document being printed; empty: a file
  bool FPrinting = false;
  bool FAborted = false;
  int32_t FPageNumber = 0;
};

// A document on a printer: begun when the job is made, sent by End.  A job left without End
// (a failure while drawing) is aborted, with the canvas's clipping and mapping reset, so
// that nothing half-drawn is printed and the next document starts as the first did.
class TPrintJob {
 public:
  explicit TPrintJob(TPrinter* APrinter) : FPrinter(APrinter) { FPrinter->BeginDoc(); }
  TPrintJob(const TPrintJob&) = delete;
  TPrintJob& operator=(const TPrintJob&) = delete;
  ~TPrintJob();
  void End() { FPrinter->EndDoc(); }

 private:
  TPrinter* FPrinter;
};

// What the printers ask of the print system: the queues there are, the default one, and
// taking a finished document as a job.  The system's own is CUPS (through libcups, the
// library Qt's print support uses as well); a program's tests can put a stand-in in its
// place, as they answer the dialogs through the modal hook.
using TJobOptions = std::vector<std::pair<std::string, std::string>>;  // name, value; in order

struct TPrintSystem {
  // The installed queues ("name" or "name/instance"), in the print system's order.
  std::function<std::vector<std::string>()> Queues;
  // The default queue; empty when none is set.
  std::function<std::string()> DefaultQueue;
  // Gives the document in the file File (PDF) to Queue as a job named Title.  Returns an
  // empty text when the print system made the job, otherwise its reason for refusing.
  std::function<std::string(const std::string& Queue, const std::string& File, const std::string& Title,
                            const TJobOptions& Options)>
      Submit;
  // Whether the print system answers (its scheduler runs and can be reached): one that
  // does not lists no queue and takes no job, and the printers then say so rather than
  // call a printer missing.  None given: it answers.
  std::function<bool()> Reachable;
};

// The print system the printers use now.
const TPrintSystem& PrintSystem();
// Puts System in place and returns the one it replaces.
TPrintSystem SetPrintSystem(TPrintSystem System);
// The system's own print system (CUPS).
TPrintSystem CupsPrintSystem();

// The printer, made at the first call (making it queries the print system).
TPrinter* Printer();
// True when Canvas is the printer's canvas.  It does not make the printer: while there is
// none, no canvas is the printer's.
bool IsPrinterCanvas(const TCanvas* Canvas);

}  // namespace qyr
QYR_PUBLIC_END
