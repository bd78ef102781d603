// The printer's jobs on system printers (a stand-in print system: queues refuse jobs, are
// removed or change places) and its PDF files under names of any bytes.
#include <gtest/gtest.h>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Printers.h"
#include "tests/support/exception_message.h"
#include "tests/support/print_system.h"
#include "tests/support/test_files.h"

using namespace qyr;
using qyrtest::TStandInPrintSystem;

namespace {

// The names in Folder, sorted.
std::vector<std::string> FilesIn(const std::string& Folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The temporary folder (TMPDIR) is a folder of the test's own while this lives, so that a
// job's file left behind is seen.
class TOwnTempFolder {
 public:
  TOwnTempFolder() : FOld(qgetenv("TMPDIR")), FHad(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", FDir.path().toUtf8());
  }
  ~TOwnTempFolder() {
    if (FHad)
      qputenv("TMPDIR", FOld);
    else
      qunsetenv("TMPDIR");
  }
  std::vector<std::string> Entries() const { return FilesIn(FDir.path().toStdString()); }

 private:
  QTemporaryDir FDir;
  QByteArray FOld;
  bool FHad;
};

int PdfPages(const std::string& Pdf) {
  int pages = 0;
  for (size_t at = Pdf.find("/Type /Page"); at != std::string::npos; at = Pdf.find("/Type /Page", at + 1))
    if (Pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return pages;
}

// One page with a rectangle, begun and ended on P; or through a print job when Job is set.
void PrintOnePage(TPrinter& P, bool Job = false, const std::function<void()>& WhileDrawing = {}) {
  if (Job) {
    TPrintJob job(&P);
    P.Canvas()->Rectangle(100, 100, 1000, 1000);
    if (WhileDrawing) WhileDrawing();
    job.End();
    return;
  }
  P.BeginDoc();
  P.Canvas()->Rectangle(100, 100, 1000, 1000);
  if (WhileDrawing) WhileDrawing();
  P.EndDoc();
}

// Removes the folder with its files when the test leaves it; QTemporaryDir does not remove
// names that are not UTF-8.
struct TRemoveFolder {
  std::string Path;
  ~TRemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};


}  // namespace

// A job the print system refuses, or whose printer goes while the page is drawn, is an
// error naming the printer, never a success; a job taken is the whole document.  The job's
// file is gone in every outcome.
TEST(PrinterJobs, TheJobIsPrintedOrThePrinterErrorNamesTheQueue) {
  struct Case {
    const char* Name;
    bool Job;             // through TPrintJob rather than BeginDoc/EndDoc
    bool Refuse;          // the queue refuses jobs
    bool RemoveWhileDrawing;
    const char* Error;    // expected in the message; nullptr: printed
  };
  const Case cases[] = {
      {"taken", false, false, false, nullptr},
      {"taken, print job", true, false, false, nullptr},
      {"refused", false, true, false, "Printer \"office\" did not accept the job: Destination \"office\" is not accepting jobs."},
      {"refused, print job", true, true, false, "Printer \"office\" did not accept the job"},
      {"removed while drawing", false, false, true, "Printer \"office\" is not installed"},
      {"removed while drawing, print job", true, false, true, "Printer \"office\" is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnTempFolder temp;
    TStandInPrintSystem ps({"lab", "office"}, "office");
    if (c.Refuse) ps.Refusing.insert("office");
    TPrinter p;
    ASSERT_FALSE(p.PrintsToFile());
    p.SetTitle("Spectrum 7");
    const auto remove = [&] {
      if (c.RemoveWhileDrawing) ps.Queues = {"lab"};
    };
    if (c.Error) {
      const std::string msg = MessageOf<EPrinter>([&] { PrintOnePage(p, c.Job, remove); });
      EXPECT_NE(msg.find(c.Error), std::string::npos) << msg;
      EXPECT_TRUE(ps.Jobs.empty());
    } else {
      PrintOnePage(p, c.Job, remove);
      ASSERT_EQ(ps.Jobs.size(), 1u);
      EXPECT_EQ(ps.Jobs[0].Queue, "office");
      EXPECT_EQ(ps.Jobs[0].Title, "Spectrum 7");
      EXPECT_EQ(ps.Jobs[0].Document.substr(0, 5), "%PDF-");
      EXPECT_EQ(PdfPages(ps.Jobs[0].Document), 1);
      EXPECT_NE(ps.Jobs[0].Document.find("%%EOF"), std::string::npos);  // complete
    }
    EXPECT_FALSE(p.Printing());
    EXPECT_TRUE(temp.Entries().empty()) << temp.Entries().front();
    // The printer is ready for the next document, which the queue takes once it accepts.
    ps.Refusing.clear();
    ps.Queues = {"lab", "office"};
    PrintOnePage(p);
    EXPECT_EQ(ps.Jobs.size(), c.Error ? 1u : 2u);
  }
  // A dropped document is no job and leaves no file.
  TOwnTempFolder temp;
  TStandInPrintSystem ps({"office"}, "office");
  TPrinter p;
  p.BeginDoc();
  p.Canvas()->Rectangle(100, 100, 1000, 1000);
  EXPECT_FALSE(temp.Entries().empty());  // the job's file, while the page is drawn
  p.Abort();
  EXPECT_TRUE(ps.Jobs.empty());
  EXPECT_TRUE(temp.Entries().empty());
}

// The printer's settings reach the queue as the job's options.
TEST(PrinterJobs, SettingsReachTheQueueAsOptions) {
  struct Case {
    int Copies;
    bool Collate;
    TPrinterOrientation Orientation;
    QPageSize::PageSizeId Size;
    const char* CopiesOption;
    const char* CollateOption;
    const char* Landscape;
  };
  const Case cases[] = {
      {1, true, TPrinterOrientation::poPortrait, QPageSize::A5, "<none>", "<none>", "<none>"},
      {3, true, TPrinterOrientation::poLandscape, QPageSize::Letter, "3", "True", ""},
      {2, false, TPrinterOrientation::poPortrait, QPageSize::A4, "2", "<none>", "<none>"},
  };
  TOwnTempFolder temp;
  TStandInPrintSystem ps({"plotter"}, "plotter");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Copies);
    TPrinter p;
    p.QtPrinter()->setPageSize(QPageSize(c.Size));
    p.SetCopies(c.Copies);
    p.QtPrinter()->setCollateCopies(c.Collate);
    p.SetOrientation(c.Orientation);
    ps.Jobs.clear();
    PrintOnePage(p);
    ASSERT_EQ(ps.Jobs.size(), 1u);
    const qyrtest::TTakenJob& job = ps.Jobs[0];
    // The paper by the printer's name for it (a system printer may have its own).
    EXPECT_EQ(p.QtPrinter()->pageLayout().pageSize().id(), c.Size);
    EXPECT_EQ(job.Option("media"), p.QtPrinter()->pageLayout().pageSize().key().toStdString());
    EXPECT_EQ(job.Option("copies"), c.CopiesOption);
    EXPECT_EQ(job.Option("Collate"), c.CollateOption);
    EXPECT_EQ(job.Option("landscape"), c.Landscape);
  }
}

// A printer chosen by its index stays the printer chosen when the list changes; when it
// is gone, printing fails naming it rather than going to another printer or a file.
TEST(PrinterJobs, TheChosenPrinterIsKeptByName) {
  struct Case {
    const char* Name;
    int Chosen;                          // index into {alpha, beta, gamma}; -1 the default
    std::vector<std::string> QueuesThen;  // the queues when the document starts
    const char* DefaultThen;
    const char* PrintedTo;               // nullptr: an error
    int IndexThen;
    const char* Error;
  };
  const Case cases[] = {
      {"another removed before it", 1, {"alpha", "gamma", "beta"}, "alpha", "beta", 2, nullptr},
      {"one added before it", 1, {"aardvark", "alpha", "beta", "gamma"}, "alpha", "beta", 2, nullptr},
      {"it is removed", 1, {"alpha", "gamma"}, "alpha", nullptr, -1, "Printer \"beta\" is not installed"},
      {"every printer is removed", 1, {}, "", nullptr, -1, "Printer \"beta\" is not installed"},
      {"the default moved", -1, {"alpha", "gamma"}, "gamma", "gamma", -1, nullptr},
      {"no default", -1, {"alpha", "gamma"}, "", nullptr, -1, "no default printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnTempFolder temp;
    TStandInPrintSystem ps({"alpha", "beta", "gamma"}, "alpha");
    TPrinter p;
    p.SetPrinterIndex(c.Chosen);
    EXPECT_EQ(p.PrinterIndex(), c.Chosen);
    ps.Queues = c.QueuesThen;
    ps.Default = c.DefaultThen;
    EXPECT_EQ(p.PrinterIndex(), c.IndexThen);
    EXPECT_FALSE(p.PrintsToFile());
    if (c.PrintedTo) {
      PrintOnePage(p);
      ASSERT_EQ(ps.Jobs.size(), 1u);
      EXPECT_EQ(ps.Jobs[0].Queue, c.PrintedTo);
    } else {
      const std::string msg = MessageOf<EPrinter>([&] { PrintOnePage(p); });
      EXPECT_NE(msg.find(c.Error), std::string::npos) << msg;
      EXPECT_TRUE(ps.Jobs.empty());
      EXPECT_FALSE(p.Printing());
    }
    EXPECT_TRUE(temp.Entries().empty());
  }
}

// The PDF file is written under exactly the name given, whatever its bytes, through a new
// file of its own that is renamed over the target: an existing file or link of the name
// is replaced, never written through, and no temporary file is left, also when the
// document fails or is dropped.
TEST(PrinterJobs, ThePdfFileHasExactlyTheNameGiven) {
  struct Case {
    const char* Name;
    std::string Folder;  // inside the test's folder
    std::string File;
    const char* Before;  // "file", "link" or nullptr
    bool Abort;
  };
  const Case cases[] = {
      {"plain name", "", "chart.pdf", nullptr, false},
      {"name not UTF-8", "", "chart\xff\xfe.pdf", nullptr, false},
      {"folder not UTF-8", "run\xe9", "out.pdf", nullptr, false},
      {"over a file", "", "chart\xff.pdf", "file", false},
      {"over a link", "", "chart\xff.pdf", "link", false},
      {"dropped", "", "chart\xff.pdf", "file", true},
  };
  TStandInPrintSystem ps({}, "");  // no system printer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const TRemoveFolder cleanup{root};
    const std::string folder = c.Folder.empty() ? root : root + "/" + c.Folder;
    std::filesystem::create_directory(folder);
    const std::string target = folder + "/" + c.File, victim = root + "/victim";
    std::vector<std::string> expected = {c.File};
    if (c.Before && std::string(c.Before) == "file") qyrtest::WriteText(target, "old");
    if (c.Before && std::string(c.Before) == "link") {
      qyrtest::WriteText(victim, "keep");
      ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
      expected.push_back("victim");
    }
    TPrinter p;
    p.SetOutputFileName(target);
    p.BeginDoc();
    p.Canvas()->Rectangle(100, 100, 1000, 1000);
    if (c.Abort) {
      p.Abort();
      EXPECT_EQ(qyrtest::ReadAll(target), "old");
    } else {
      p.EndDoc();
      EXPECT_FALSE(std::filesystem::is_symlink(target));
      EXPECT_EQ(PdfPages(qyrtest::ReadAll(target)), 1);
    }
    EXPECT_EQ(FilesIn(folder), expected);
    if (c.Before && std::string(c.Before) == "link") {
      EXPECT_EQ(qyrtest::ReadAll(victim), "keep");
    }
  }
  // A folder that does not exist: an error naming the file, and nothing made.
  QTemporaryDir dir;
  const TRemoveFolder cleanup{dir.path().toStdString()};
  const std::string target = dir.path().toStdString() + "/missing\xff/out.pdf";
  TPrinter p;
  p.SetOutputFileName(target);
  const std::string msg = MessageOf<EPrinter>([&] { p.BeginDoc(); });
  EXPECT_NE(msg.find("Cannot start printing to \"" + target + "\""), std::string::npos) << msg;
  EXPECT_TRUE(FilesIn(dir.path().toStdString()).empty());
}
