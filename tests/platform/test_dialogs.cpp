// The file-save dialog with file types and its type-change handler, through the modal hook
// and as the real dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/Printers.h"
#include "tests/support/settings_guards.h"

using namespace qyr;

namespace {

// A type-change handler that puts the new type's extension on the typed name, as a
// program's save dialog does.
void FollowType(TFileSaveDialog& d) {
  d.OnTypeChange = [&d](TObject*) {
    const std::string mask = d.FileTypes()->Items(d.FileTypeIndex() - 1).FileMask;  // "*.csv"
    std::string name = std::filesystem::path(d.FileName()).filename().string();
    if (name.empty()) return;
    d.SetFileName(std::filesystem::path(name).replace_extension(mask.substr(1)).string());
  };
}

}  // namespace

TEST(FileSaveDialog, RequestTypeChangeAndErrorThroughTheHook) {
  TFileSaveDialog d(nullptr);
  d.FileTypes()->Add("Text", "*.txt");
  TFileTypeItem& csv = d.FileTypes()->Add();
  csv.DisplayName = "Comma separated";
  csv.FileMask = "*.csv";
  d.SetTitle("Export table");
  d.SetDefaultFolder("/data/exports");
  d.SetFileName("report.txt");
  FollowType(d);
  struct Case {
    const char* what;
    int32_t pickType;  // 0: no type change
    const char* typed;
    const char* rewritten;  // the edit field after the handler
    TModalResult reply;
    int32_t error;
    bool result;
    const char* fileName;
    int32_t typeIndex;
  } cases[] = {
      {"accepted as shown", 0, "", "", mrOk, 0, true, "report.txt", 1},
      {"type changed: the handler rewrites the typed name", 2, "/tmp/report.txt", "report.csv", mrOk, 0, true,
       "report.csv", 2},
      {"type changed back", 1, "report.csv", "report.txt", mrOk, 0, true, "report.txt", 1},
      {"cancelled after a type change keeps the old values", 2, "other.txt", "other.csv", mrCancel, 0, false,
       "report.txt", 1},
      {"a failing dialog reports its error number", 0, "", "", mrCancel, 0x3002, false, "report.txt", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string seenInHandler;
    int hookCalls = 0;
    qyrtest::ScopedHook h([&](TModalRequest& r) -> TModalResult {
      ++hookCalls;
      EXPECT_EQ(r.Kind, TModalKind::mkSaveFile);
      EXPECT_EQ(r.Sender, &d);
      EXPECT_EQ(r.Caption, "Export table");
      EXPECT_EQ(r.InitialDir, "/data/exports");
      EXPECT_EQ(r.Filter, "Text|*.txt|Comma separated|*.csv");
      EXPECT_FALSE(r.Options.Contains(TOpenOption::ofOverwritePrompt));
      EXPECT_EQ(r.FileName, d.FileName());  // while shown, the dialog reads the edit field
      EXPECT_EQ(r.FilterIndex, d.FileTypeIndex());
      if (c.pickType) {
        r.FilterIndex = c.pickType;
        r.FileName = c.typed;
        EXPECT_TRUE(static_cast<bool>(r.TypeChange));
        r.TypeChange();
        seenInHandler = r.FileName;
      }
      r.ErrorNumber = c.error;
      return c.reply;
    });
    EXPECT_EQ(d.Execute(), c.result);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(d.FileName(), c.fileName);
    EXPECT_EQ(d.FileTypeIndex(), c.typeIndex);
    EXPECT_EQ(d.ErrorNumber(), c.error);
    EXPECT_EQ(seenInHandler, c.rewritten);
  }
  EXPECT_THROW(d.FileTypes()->Items(2), EListError);
}

TEST(FileSaveDialog, OpenAndSaveDialogsRaiseTypeChangeToo) {
  TSaveDialog d(nullptr);
  d.SetFilter("Text|*.txt|Data|*.dat");
  d.SetFileName("a.txt");
  d.OnTypeChange = [&d](TObject*) {
    EXPECT_EQ(d.FilterIndex(), 2);
    EXPECT_EQ(d.FileName(), "typed.txt");
    d.SetFileName("typed.dat");
  };
  qyrtest::ScopedHook h([&](TModalRequest& r) -> TModalResult {
    r.FilterIndex = 2;
    r.FileName = "typed.txt";
    r.TypeChange();
    EXPECT_EQ(r.FileName, "typed.dat");
    r.FileName = "/tmp/typed.dat";
    return mrOk;
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName(), "/tmp/typed.dat");
  EXPECT_EQ(d.FilterIndex(), 2);
}

// The real dialog: Qt's own file dialog, no overwrite question, a type picked in its list
// raising OnTypeChange, which rewrites the name in the edit field.
// Where the open and save dialogs open, and which name they offer there: the folder of the
// file chosen last, and only a name that fits that folder and the file type.
TEST(FileDialogs, OpenInTheFolderLastUsedWithANameThatFits) {
  QTemporaryDir samples, other;
  const std::string s = samples.path().toStdString(), o = other.path().toStdString();
  for (const std::string& f : {s + "/map.xml", s + "/blank.bmp", o + "/data.asc"}) WriteFileAtomically(f, "x");
  struct Case {
    const char* what;
    bool save;
    std::string fileName, filter, initialDir;
    std::string folder, offered;  // what the dialog is asked to show
  } cases[] = {
      {"a file chosen in another folder: that folder, that file", false, o + "/data.asc", "Data Files|*.asc", s, o,
       o + "/data.asc"},
      {"a file of another type is not offered", false, s + "/map.xml", "Map Images|*.bmp;*.jpg", s, s, ""},
      {"a file of the type, in either case", false, s + "/blank.bmp", "Map Images|*.BMP;*.jpg", "", s,
       s + "/blank.bmp"},
      {"a name without folder opens in InitialDir", false, "blank.bmp", "Map Images|*.bmp;*.jpg", s, s,
       s + "/blank.bmp"},
      {"a name that does not exist there is not offered", false, "gone.asc", "Data Files|*.asc", o, o, ""},
      {"a name to save under need not exist", true, "result.asc", "Data Files|*.asc", o, o, o + "/result.asc"},
      {"but keeps to the type", true, s + "/map.xml", "Data Files|*.asc", "", s, ""},
      {"a mask is offered as it is", true, "*.bmp", "Bitmap Files|*.bmp", s, s, "*.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOpenDialog open(nullptr);
    TSaveDialog save(nullptr);
    TOpenDialog& d = c.save ? save : open;
    d.SetFileName(c.fileName);
    d.SetFilter(c.filter);
    d.SetInitialDir(c.initialDir);
    TModalRequest seen;
    qyrtest::ScopedHook h([&](TModalRequest& r) {
      seen = r;
      return mrCancel;
    });
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(seen.InitialDir, c.folder);
    EXPECT_EQ(seen.FileName, c.offered);
  }
  // A dialog given a mask each time (as a picture export is) opens where the last file went.
  TSaveDialog d(nullptr);
  d.SetFilter("Bitmap Files|*.bmp");
  std::vector<std::string> folders;
  qyrtest::ScopedHook h([&](TModalRequest& r) {
    folders.push_back(r.InitialDir);
    r.FileName = o + "/picture.bmp";
    return mrOk;
  });
  for (int i = 0; i < 2; ++i) {
    d.SetFileName("*.bmp");
    EXPECT_TRUE(d.Execute());
  }
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], "");
  EXPECT_EQ(folders[1], o);
}

TEST(FileSaveDialog, RealDialogRaisesTypeChangeAndNeverAsksToOverwrite) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  WriteFileAtomically(folder + "/summary.csv", "exists");
  TFileSaveDialog d(nullptr);
  d.FileTypes()->Add("Text", "*.txt");
  d.FileTypes()->Add("Comma separated", "*.csv");
  d.SetDefaultFolder(folder);
  d.SetFileName("report.txt");
  int changes = 0;
  d.OnTypeChange = [&](TObject*) {
    ++changes;
    EXPECT_EQ(d.FileTypeIndex(), 2);
    EXPECT_EQ(std::filesystem::path(d.FileName()).stem(), "report");  // the name typed so far
    d.SetFileName("summary.csv");
  };
  qyrtest::ScopedHook none(TModalHook{});
  bool driven = false;
  QTimer::singleShot(0, [&] {
    auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(fd, nullptr);
    EXPECT_TRUE(fd->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(fd->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
    auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
    auto* types = fd->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(types, nullptr);
    edit->setText("report.txt");
    types->setCurrentIndex(1);
    // The user picks the second type: the list's signals in their order.
    emit types->activated(1);
    emit types->textActivated(types->itemText(1));
    EXPECT_EQ(edit->text(), "summary.csv");
    driven = true;
    QMetaObject::invokeMethod(fd, "accept");
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_TRUE(driven);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(d.FileName(), folder + "/summary.csv");  // an existing file: the program decides
  EXPECT_EQ(d.FileTypeIndex(), 2);
  EXPECT_EQ(d.ErrorNumber(), 0);
}

TEST(Printer, IsPrinterCanvasRecognisesOnlyThePrinters) {
  TCanvas other;
  EXPECT_FALSE(IsPrinterCanvas(nullptr));
  EXPECT_FALSE(IsPrinterCanvas(&other));
  EXPECT_TRUE(IsPrinterCanvas(Printer()->Canvas()));
  EXPECT_FALSE(IsPrinterCanvas(&other));
}
