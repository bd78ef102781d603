// The printer's jobs on system printers (a stand-in print system: queues refuse jobs, are
// removed or change places, the scheduler stops) and its PDF files under names of any
// bytes, through links, and on a disk that fails.
#include <gtest/gtest.h>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Printers.h"
#include "tests/support/exception_message.h"
#include "tests/support/disk_faults.h"
#include "tests/support/print_system.h"
#include "tests/support/shared_links.h"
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
  std::string Path() const { return std::filesystem::canonical(FDir.path().toStdString()).string(); }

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
// file of its own that is renamed over the target: an existing file is replaced, a link
// saved through as the savers do (the link stays, the file it leads to gets the
// document), and no temporary file is left, also when the document fails or is dropped.
TEST(PrinterJobs, ThePdfFileHasExactlyTheNameGiven) {
  struct Case {
    const char* Name;
    std::string Folder;  // inside the test's folder
    std::string File;
    const char* Before;  // "file", "link", "relative link" or nullptr
    bool Abort;
  };
  const Case cases[] = {
      {"plain name", "", "chart.pdf", nullptr, false},
      {"name not UTF-8", "", "chart\xff\xfe.pdf", nullptr, false},
      {"folder not UTF-8", "run\xe9", "out.pdf", nullptr, false},
      {"over a file", "", "chart\xff.pdf", "file", false},
      {"through a link", "", "chart\xff.pdf", "link", false},
      {"through a relative link", "", "chart\xff.pdf", "relative link", false},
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
    const std::string before = c.Before ? c.Before : "";
    const bool link = before == "link" || before == "relative link";
    if (before == "file") qyrtest::WriteText(target, "old");
    if (link) {
      qyrtest::WriteText(victim, "keep");
      const std::string text = before == "link" ? victim : "victim";  // beside it
      ASSERT_EQ(::symlink(text.c_str(), target.c_str()), 0);
      expected.push_back("victim");
      std::sort(expected.begin(), expected.end());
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
      // A link stays a link, and the file it leads to holds the document.
      EXPECT_EQ(std::filesystem::is_symlink(target), link);
      EXPECT_EQ(PdfPages(qyrtest::ReadAll(target)), 1);
    }
    EXPECT_EQ(FilesIn(folder), expected);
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

// A PDF file is saved through links as the savers save a file: in a folder every user may
// write to that has the sticky bit, only through the printing user's own links and those
// of the folder's owner; another user's link is an error naming it, and nothing changes.
TEST(PrinterJobs, APdfGoesThroughAnotherUsersLinkInASharedFolderNever) {
  QTemporaryDir dir;
  const std::filesystem::path root = std::filesystem::canonical(dir.path().toStdString());
  if (!qyrtest::MayGiveLinksAway(root)) GTEST_SKIP() << qyrtest::kNoLinksOfOthers;
  TStandInPrintSystem ps({}, "");  // no system printer
  TPrinter p;
  qyrtest::CheckSharedLinkCases(root, {[&](const std::string& Name) {
                                         return qyrtest::RefusalOf<EPrinter>([&] {
                                           p.SetOutputFileName(Name);
                                           PrintOnePage(p);
                                         });
                                       },
                                       [](const std::string& Content) {
                                         return Content.compare(0, 5, "%PDF-") == 0 && PdfPages(Content) == 1;
                                       }});
  EXPECT_FALSE(p.Printing());
}

// The document must reach its file whole, and the file the disk, before it replaces the
// old file or becomes a job: a write that fails (the disk full), a write cut short with
// the disk full, a failed fsync or close, or a refused rename is an EPrinter naming the
// file or the printer; the old file stays, no job is made and no file is left.  A write
// cut short and written on is no fault.  The calls are found by their order in a print
// that goes well.
TEST(PrinterJobs, ADocumentNotWrittenWholeIsAnErrorAndNothingIsPrinted) {
  enum class TPick { First, Last, AfterFsync };
  const struct {
    const char* What;
    const char* Call;
    TPick Pick;
    int Error;     // 0: none
    bool Shorten;  // the call writes only half its bytes (an error then fails the next)
    bool Printed;
  } faults[] = {
      {"the disk fills at the last write", "write", TPick::Last, ENOSPC, false, false},
      {"the last write is cut short and the disk is full", "write", TPick::Last, ENOSPC, true, false},
      {"the disk fills at the first write", "write", TPick::First, ENOSPC, false, false},
      {"a write cut short and written on", "write", TPick::Last, 0, true, true},
      {"the file does not reach the disk", "fsync", TPick::First, EIO, false, false},
      {"closing the file fails", "close", TPick::AfterFsync, EIO, false, false},
      {"the rename is refused", "rename", TPick::First, EXDEV, false, false},
  };
  const auto pick = [](const std::vector<qyrtest::TDiskCall>& Calls, const std::string& What, TPick How) {
    int found = 0, fsync = 0;
    for (int i = 1; i <= static_cast<int>(Calls.size()); ++i) {
      const std::string& w = Calls[static_cast<size_t>(i - 1)].What;
      if (w == "fsync" && fsync == 0) fsync = i;
      if (w != What || (How == TPick::AfterFsync && (fsync == 0 || i < fsync))) continue;
      if (How == TPick::Last || found == 0) found = i;
    }
    return found;
  };
  // A picture of noise makes the document large enough to be written in several parts.
  QImage noise(400, 400, QImage::Format_RGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  const auto print = [&](TPrinter& P) {
    PrintOnePage(P, false, [&] { P.Canvas()->DrawImage(TRect{0, 0, 4000, 4000}, noise, TRect{0, 0, 400, 400}); });
  };
  for (const bool job : {false, true}) {
    for (const auto& f : faults) {
      if (job && std::string(f.Call) == "rename") continue;  // a job's file is handed over as it is
      SCOPED_TRACE(std::string(job ? "job, " : "PDF file, ") + f.What);
      QTemporaryDir dir;
      TOwnTempFolder temp;
      TStandInPrintSystem ps(job ? std::vector<std::string>{"office"} : std::vector<std::string>{}, job ? "office" : "");
      const std::string folder = std::filesystem::canonical(dir.path().toStdString()).string();
      const std::string target = folder + "/chart.pdf";
      const std::string watched = job ? temp.Path() : folder;
      TPrinter p;
      if (!job) p.SetOutputFileName(target);
      ASSERT_EQ(p.PrintsToFile(), !job);
      // A print that goes well, for the order of the calls.
      qyrtest::WriteText(target, "old");
      std::vector<qyrtest::TDiskCall> calls;
      {
        qyrtest::TDiskFaults counting(watched);
        print(p);
        calls = counting.Calls();
      }
      const int n = pick(calls, f.Call, f.Pick);
      ASSERT_GT(n, 0) << "no " << f.Call;
      ps.Jobs.clear();
      qyrtest::WriteText(target, "old");
      std::string message;
      {
        qyrtest::TDiskFaults faults(watched);
        if (f.Shorten) faults.ShortenCall(n);
        if (f.Error != 0) faults.FailCall(f.Shorten ? n + 1 : n, f.Error);
        message = qyrtest::RefusalOf<EPrinter>([&] { print(p); });
        EXPECT_TRUE(faults.Failed());
      }
      EXPECT_FALSE(p.Printing());
      EXPECT_TRUE(temp.Entries().empty());
      if (f.Printed) {
        EXPECT_EQ(message, "");
        const std::string pdf = job ? (ps.Jobs.empty() ? std::string() : ps.Jobs[0].Document) : qyrtest::ReadAll(target);
        EXPECT_EQ(PdfPages(pdf), 1);
        EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
        EXPECT_EQ(ps.Jobs.size(), job ? 1u : 0u);
      } else {
        const std::string named = job ? "Printing to \"office\" failed" : "Cannot write \"" + target + "\"";
        EXPECT_NE(message.find(named), std::string::npos) << message;
        EXPECT_TRUE(ps.Jobs.empty());
        EXPECT_EQ(qyrtest::ReadAll(target), "old");
      }
      EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"chart.pdf"});
      // The printer goes on: the next document is printed whole.
      PrintOnePage(p);
      EXPECT_EQ(PdfPages(job ? ps.Jobs.back().Document : qyrtest::ReadAll(target)), 1);
    }
  }
}

// A print system that does not answer (its scheduler stopped, or none installed) is named
// as such: a printer it no longer lists is not called missing, and a printer index is not
// only out of range.  The old words stay where they are right: a queue removed, an index
// out of range, no default printer, with the scheduler running.  Without a scheduler the
// default output is still a PDF file.
TEST(PrinterJobs, AStoppedSchedulerIsNamedAsSuch) {
  const std::string unreachable = "Cannot print to \"office\": the print system cannot be reached";
  const struct {
    const char* What;
    bool Choose;            // office chosen while the scheduler runs
    bool StopBefore;        // the scheduler stops before the document
    bool StopWhileDrawing;  // ... or while it is drawn
    bool RemoveWhileDrawing;
    int Index;              // chosen after the stop (-2: none)
    const char* Error;
  } cases[] = {
      {"stopped after the printer was chosen", true, true, false, false, -2, unreachable.c_str()},
      {"stopped while the document is drawn", true, false, true, false, -2, unreachable.c_str()},
      {"stopped while drawing for the default printer", false, false, true, false, -2, unreachable.c_str()},
      {"no scheduler when a printer is chosen", false, true, false, false, 0,
       "Printer index out of range (0): the print system cannot be reached"},
      {"the queue removed while drawing, the scheduler running", true, false, false, true, -2,
       "Printer \"office\" is not installed"},
      {"an index out of range, the scheduler running", false, false, false, false, 2, "Printer index out of range (2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TOwnTempFolder temp;
    TStandInPrintSystem ps({"lab", "office"}, "office");
    TPrinter p;
    if (c.Choose) p.SetPrinterIndex(1);
    if (c.StopBefore) ps.Unreachable = true;
    std::string message;
    if (c.Index != -2) {
      message = MessageOf<EPrinter>([&] { p.SetPrinterIndex(c.Index); });
    } else {
      message = MessageOf<EPrinter>([&] {
        PrintOnePage(p, false, [&] {
          ps.Unreachable = c.StopWhileDrawing;
          if (c.RemoveWhileDrawing) ps.Queues = {"lab"};
        });
      });
    }
    EXPECT_EQ(message, c.Error);
    EXPECT_TRUE(ps.Jobs.empty());
    EXPECT_FALSE(p.Printing());
    EXPECT_TRUE(temp.Entries().empty());
  }
  // No scheduler and no printer chosen: the default output, a PDF file, as before.
  TStandInPrintSystem ps({"office"}, "office");
  ps.Unreachable = true;
  TPrinter p;
  EXPECT_TRUE(p.PrintsToFile());
  QTemporaryDir dir;
  const std::string target = dir.path().toStdString() + "/out.pdf";
  p.SetOutputFileName(target);
  PrintOnePage(p);
  EXPECT_EQ(PdfPages(qyrtest::ReadAll(target)), 1);
}

// The system's own print system tells a scheduler that cannot be reached (no socket, or one
// no one listens on) from one that answers, whatever queues there are.  The scheduler is
// named through CUPS_SERVER, read by a thread that has not asked CUPS anything yet.
TEST(PrinterJobs, CupsTellsAStoppedSchedulerFromARunningOne) {
  QTemporaryDir dir;
  const std::string root = std::filesystem::canonical(dir.path().toStdString()).string();
  const std::string none = root + "/none.sock", deaf = root + "/deaf.sock", listening = root + "/cups.sock";
  const auto bound = [](const std::string& Path, bool Listen) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    Path.copy(a.sun_path, sizeof a.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << Path;
    if (Listen) EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
  };
  if (root.size() + 10 >= sizeof(sockaddr_un{}.sun_path)) GTEST_SKIP() << "the test folder's name is too long for a socket";
  const int deafFd = bound(deaf, false), listeningFd = bound(listening, true);
  const struct {
    const std::string& Server;
    bool Reachable;
  } cases[] = {{none, false}, {deaf, false}, {listening, true}};
  const char* old = std::getenv("CUPS_SERVER");
  const std::string kept = old ? old : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Server);
    ::setenv("CUPS_SERVER", c.Server.c_str(), 1);
    bool reachable = !c.Reachable;
    std::vector<std::string> queues = {"<not asked>"};
    std::thread([&] {
      const TPrintSystem cups = CupsPrintSystem();
      reachable = cups.Reachable();
      if (!c.Reachable) queues = cups.Queues();  // one that listens would not answer
    }).join();
    EXPECT_EQ(reachable, c.Reachable);
    if (!c.Reachable) {
      EXPECT_TRUE(queues.empty());
    }
  }
  if (old)
    ::setenv("CUPS_SERVER", kept.c_str(), 1);
  else
    ::unsetenv("CUPS_SERVER");
  ::close(deafFd);
  ::close(listeningFd);
}
