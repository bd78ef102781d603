// The universal save dialog, answered through the modal hook.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/QYR_filesys.h"
#include "platform/Dialogs.h"
#include "tests/support/exception_message.h"

using namespace qyr;

namespace {

// One answer of the save dialog: the result and the name and file type it leaves.
struct Reply {
  // The result the hook returns for this dialog.
  TModalResult result;
  std::string fileName;
  // The 1-based file type written back into the request.
  int32_t filterIndex = 1;
};

// Installs a hook that answers save dialogs from a script and records every request.
class ScriptedDialogs {
 public:
  // Each save-file request takes the next scripted reply. Every request is copied into requests
  // first. Other request kinds, and requests after the script runs out, get mrCancel. The previous
  // hook is kept in old_ and put back by the destructor, because the lambda refers to this object.
  explicit ScriptedDialogs(std::vector<Reply> replies) : replies_(replies.begin(), replies.end()) {
    old_ = SetModalHook([this](TModalRequest& r) -> TModalResult {
      requests.push_back(r);
      if (r.Kind != TModalKind::mkSaveFile || replies_.empty()) return mrCancel;
      const Reply a = replies_.front();
      replies_.pop_front();
      r.FileName = a.fileName;
      r.FilterIndex = a.filterIndex;
      return a.result;
    });
  }
  ~ScriptedDialogs() { SetModalHook(old_); }
  // Tests expect 0, which shows that every scripted dialog was shown.
  std::size_t Left() const { return replies_.size(); }
  std::vector<TModalRequest> requests;

 private:
  std::deque<Reply> replies_;
  TModalHook old_;
};

// Exposes the folder test.
class TestDialog : public TUnivSaveDialog {
 public:
  // The name "SaveDlg" is what appears in the exception messages as Component "SaveDlg".
  TestDialog() : TUnivSaveDialog(nullptr) { SetName("SaveDlg"); }
  using TUnivSaveDialog::IsForbiddenDir;
};

// Creates the file with one byte, so that it exists on disk.
void Touch(const std::string& name) { std::ofstream(name) << "x"; }

}  // namespace

TEST(UnivSaveDialog, Defaults) {
  TUnivSaveDialog d(nullptr);
  EXPECT_TRUE(d.UseStandardDialog());
  EXPECT_EQ(d.FilterIndex(), 1);
  EXPECT_EQ(d.ForbiddenDir(), "");
  EXPECT_FALSE(d.OnFileSelect || d.OnFileCheck || d.OnOverwrite || d.OnForbiddenDir);
}

// Keys are matched without regard to case, and quoted values may hold '|' and blanks. A decimal
// comma and an exponent are both read. A missing key gives "" as a text, but the number readers
// throw EQYRFileSysError, and so does the empty value for a double.
TEST(UnivSaveDialog, Parameters) {
  TestDialog d;
  d.SetParameters("filter=\"Text|*.txt\" count=12 ratio=2,5 scale=1.5E3 empty=\"\" ext=csv");
  EXPECT_EQ(d.ExtractParamAsString("filter"), "Text|*.txt");
  EXPECT_EQ(d.ExtractParamAsString("EXT"), "csv");
  EXPECT_EQ(d.ExtractParamAsString("absent"), "");
  EXPECT_EQ(d.ExtractParamAsInt("count"), 12);
  EXPECT_DOUBLE_EQ(d.ExtractParamAsDouble("ratio"), 2.5);
  EXPECT_DOUBLE_EQ(d.ExtractParamAsDouble("scale"), 1500.0);
  EXPECT_EQ(MessageOf<EQYRFileSysError>([&] { d.ExtractParamAsInt("absent"); }),
            "Component \"SaveDlg\": absent is not specified in property Parameters");
  EXPECT_EQ(MessageOf<EQYRFileSysError>([&] { d.ExtractParamAsDouble("empty"); }),
            "Component \"SaveDlg\": empty is not specified in property Parameters");
}

TEST(UnivSaveDialog, ForbiddenFoldersByWholeNames) {
  // Whole folder names are compared, so "/database" is not inside "/data". Case is ignored, and
  // ".", ".." and "//" are resolved on both sides. An empty value on either side is never
  // forbidden, "/" forbids every absolute path, and a relative folder matches only relative paths.
  struct Case { const char* forbidden; const char* path; bool want; } cases[] = {
      {"/data", "/data/", true},
      {"/data", "/data/sub/", true},
      {"/data/", "/data", true},
      {"/data", "/database/", false},
      {"/data", "/dat/", false},
      {"/Data", "/data/sub/", true},  // letter case is ignored
      {"/data", "/other/../data/x/", true},
      {"/data", "/data/../other/", false},
      {"/data/./sub//", "/data/sub/deeper/", true},
      {"/data/sub", "/data/", false},
      {"", "/data/", false},
      {"/data", "", false},
      {"/", "/anything/", true},
      {"data", "data/x/", true},
      {"data", "/data/x/", false},
  };
  for (const auto& c : cases) {
    TestDialog d;
    d.SetForbiddenDir(c.forbidden);
    EXPECT_EQ(d.IsForbiddenDir(c.path), c.want) << "\"" << c.forbidden << "\" / \"" << c.path << "\"";
  }
}

// The standard dialog's replies and the folder and overwrite questions.
TEST(UnivSaveDialog, StandardDialogReplies) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString() + "/";
  const std::string existing = base + "old.txt", fresh = base + "new.txt";
  Touch(existing);
  // The forbidden folder must exist so the dialog's answer lies inside a real folder.
  const std::string forbidden = base + "locked/";
  std::filesystem::create_directory(forbidden);

  struct Case {
    const char* what;
    std::vector<Reply> replies;
    // Each call takes the next entry, so a list of two replies means the handler is called twice.
    std::vector<TModalResult> overwrite;  // replies of OnOverwrite, in order; empty: unbound
    std::vector<TModalResult> folder;     // replies of OnForbiddenDir; empty: unbound
    bool result;
    std::string fileName;
    std::string error;
  };
  // The rows show what the code requires. A name that exists needs OnOverwrite, or the call
  // throws. mrNo shows the dialog again, and mrOk from that handler is an error. A forbidden
  // folder with no handler is accepted. Any folder reply other than Yes or Cancel, mrIgnore
  // included, shows the dialog again. A cancelled dialog keeps the preset name.
  const std::vector<Case> cases = {
      {"new name", {{mrOk, fresh}}, {}, {}, true, fresh, ""},
      {"cancelled", {{mrCancel, fresh, 2}}, {}, {}, false, base + "start.txt", ""},
      {"existing, no handler", {{mrOk, existing}}, {}, {}, false, existing,
       "Component \"SaveDlg\": Overwrite dialog is not assigned"},
      {"overwrite yes", {{mrOk, existing}}, {mrYes}, {}, true, existing, ""},
      {"overwrite cancel", {{mrOk, existing}}, {mrCancel}, {}, false, existing, ""},
      {"overwrite no, then a new name", {{mrOk, existing}, {mrOk, fresh}}, {mrNo}, {}, true, fresh, ""},
      {"overwrite no, then cancel", {{mrOk, existing}, {mrCancel, existing}}, {mrNo}, {}, false, existing, ""},
      {"overwrite answered OK", {{mrOk, existing}}, {mrOk}, {}, false, existing,
       "Component \"SaveDlg\": Invalid reply argument from overwrite dialog"},
      {"forbidden folder, no handler", {{mrOk, forbidden + "a.txt"}}, {}, {}, true, forbidden + "a.txt", ""},
      {"forbidden folder accepted", {{mrOk, forbidden + "a.txt"}}, {}, {mrYes}, true, forbidden + "a.txt", ""},
      {"forbidden folder refused", {{mrOk, forbidden + "a.txt"}}, {}, {mrCancel}, false, forbidden + "a.txt", ""},
      {"forbidden folder, choose again", {{mrOk, forbidden + "a.txt"}, {mrOk, fresh}}, {}, {mrNo}, true, fresh, ""},
      {"forbidden folder, choose again on any reply", {{mrOk, forbidden + "a.txt"}, {mrOk, fresh}}, {}, {mrIgnore},
       true, fresh, ""},
  };
  for (const auto& c : cases) {
    ScriptedDialogs hook(c.replies);
    TestDialog d;
    d.SetForbiddenDir(forbidden);
    d.SetFileName(base + "start.txt");
    // ow and fd count the handler calls. They are compared with the scripted lists, so each
    // handler runs exactly as often as scripted.
    std::size_t ow = 0, fd = 0;
    if (!c.overwrite.empty())
      d.OnOverwrite = [&](TObject* s, const std::string& name, TModalResult& reply) {
        EXPECT_EQ(s, &d);
        EXPECT_EQ(reply, mrNo);  // arrives as No
        EXPECT_EQ(name, existing);
        reply = c.overwrite[ow++];
      };
    if (!c.folder.empty())
      d.OnForbiddenDir = [&](TObject*, const std::string& path, TModalResult& reply) {
        EXPECT_EQ(reply, mrYes);  // arrives as Yes
        EXPECT_EQ(path, forbidden);
        reply = c.folder[fd++];
      };
    bool result = false;
    // MessageOf gives "<no exception>" when Execute does not throw. After a throw, result keeps
    // false, so it is checked only when no error is expected.
    const std::string error = MessageOf<EQYRFileSysError>([&] { result = d.Execute(); });
    EXPECT_EQ(error, c.error.empty() ? "<no exception>" : c.error) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(result, c.result) << c.what;
    }
    EXPECT_EQ(d.FileName(), c.fileName) << c.what;
    EXPECT_EQ(hook.Left(), 0u) << c.what;
    EXPECT_EQ(ow, c.overwrite.size()) << c.what;
    EXPECT_EQ(fd, c.folder.size()) << c.what;
    // A dialog shown again starts from the name chosen last.
    ASSERT_FALSE(hook.requests.empty());
    // The first request shows the preset name, and each later request shows the name from the
    // reply before it.
    EXPECT_EQ(hook.requests[0].FileName, base + "start.txt") << c.what;
    for (std::size_t i = 1; i < hook.requests.size(); ++i)
      EXPECT_EQ(hook.requests[i].FileName, c.replies[i - 1].fileName) << c.what;
  }
}

TEST(UnivSaveDialog, StandardDialogSettingsAndExtension) {
  // The folder in the reply does not exist, and the name is still accepted. The second reply's
  // type 3 must not be taken over, because that dialog is cancelled.
  ScriptedDialogs hook({{mrOk, "/tmp/qyr-no-such-folder/report.txt", 2}, {mrCancel, "/tmp/x/other.dat", 3}});
  TestDialog d;
  // The unpaired last filter entry is left out of the request, and ext=csv replaces the extension
  // of the accepted name.
  d.SetParameters(
      "filter=\"Text (*.txt)|*.txt|Comma separated|*.csv|unpaired\" ext=csv caption=\"Save the report\" "
      "initialdir=/tmp/start");
  d.SetFilterIndex(2);
  d.SetFileName("draft");
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName(), "/tmp/qyr-no-such-folder/report.csv");  // the extension of "ext"
  EXPECT_EQ(d.FilterIndex(), 2);
  ASSERT_EQ(hook.requests.size(), 1u);
  const TModalRequest& r = hook.requests[0];
  EXPECT_EQ(r.Kind, TModalKind::mkSaveFile);
  EXPECT_EQ(r.Filter, "Text (*.txt)|*.txt|Comma separated|*.csv");
  EXPECT_EQ(r.Caption, "Save the report");
  EXPECT_EQ(r.InitialDir, "/tmp/start");
  EXPECT_EQ(r.FilterIndex, 2);
  EXPECT_EQ(r.FileName, "draft");
  // A cancelled dialog leaves the name and file type it was shown with.
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(d.FileName(), "/tmp/qyr-no-such-folder/report.csv");
  EXPECT_EQ(d.FilterIndex(), 2);
  ASSERT_EQ(hook.requests.size(), 2u);
  EXPECT_EQ(hook.requests[1].FileName, "/tmp/qyr-no-such-folder/report.csv");
}

// Choosing another file type while the dialog is shown gives the typed name that type's
// extension.
TEST(UnivSaveDialog, FileTypeChangeRenamesTheTypedName) {
  // Types are 1-based pairs of the filter: 2 is csv, 3 is the "*.htm;*.html" list and 4 is all
  // files.
  struct Case { const char* typed; int32_t type; const char* want; } cases[] = {
      {"report.txt", 2, "report.csv"},
      {"/home/me/data/report.txt", 2, "report.csv"},  // the folder part is dropped
      {"report", 2, "report.csv"},
      {"report.tar.gz", 2, "report.csv"},
      {".config", 2, ".config.csv"},                  // a hidden name has no extension
      {"report.txt", 3, "report.htm"},                // the first mask of a list
      {"report.txt", 4, "report.txt"},                // every file: no change
      {"", 2, ""},                                    // nothing typed: nothing to change
      {"report.txt", 9, "report.txt"},                // no such type
  };
  for (const auto& c : cases) {
    std::string seen;
    // The hook plays a user who types a name and picks a type. It calls TypeChange, which rewrites
    // r.FileName, and records the result before cancelling.
    TModalHook old = SetModalHook([&](TModalRequest& r) -> TModalResult {
      if (r.Kind != TModalKind::mkSaveFile) return mrCancel;
      EXPECT_TRUE(static_cast<bool>(r.TypeChange));
      r.FileName = c.typed;
      r.FilterIndex = c.type;
      r.TypeChange();
      seen = r.FileName;
      return mrCancel;
    });
    TestDialog d;
    d.SetParameters("filter=\"Text|*.txt|Comma separated|*.csv|Web page|*.htm;*.html|All files|*.*\"");
    EXPECT_FALSE(d.Execute());
    // The earlier hook is put back inside the loop, so the next case installs its own on a clean
    // state.
    SetModalHook(old);
    EXPECT_EQ(seen, c.want) << c.typed << " / type " << c.type;
  }
}

TEST(UnivSaveDialog, StandardDialogErrorNumber) {
  // A cancelled dialog with a nonzero ErrorNumber throws, showing the number in hex after '$'.
  // ErrorNumber 0 is an ordinary cancel, and an accepted name wins over any error number.
  struct Case { TModalResult result; int32_t error; std::string message; } cases[] = {
      {mrCancel, 0x3002, "Component \"SaveDlg\": Error in standard dialog (errnum = $3002)."},
      {mrCancel, 0xFFFF, "Component \"SaveDlg\": Error in standard dialog (errnum = $FFFF)."},
      {mrCancel, 0, "<no exception>"},
      {mrOk, 0x3002, "<no exception>"},  // an accepted name is taken
  };
  for (const auto& c : cases) {
    TModalHook old = SetModalHook([&](TModalRequest& r) -> TModalResult {
      r.FileName = "/tmp/qyr-no-such-folder/e.txt";
      r.ErrorNumber = c.error;
      return c.result;
    });
    TestDialog d;
    d.SetFileName("before.txt");
    const std::string msg = MessageOf<EQYRFileSysError>([&] { d.Execute(); });
    SetModalHook(old);
    EXPECT_EQ(msg, c.message) << c.error;
    // After an error the name is the one chosen last.
    if (c.result != mrOk) {
      EXPECT_EQ(d.FileName(), "before.txt");
    }
  }
}

TEST(UnivSaveDialog, HostSelection) {
  QTemporaryDir dir;
  const std::string name = dir.path().toStdString() + "/host.txt";
  {
    TestDialog d;
    d.SetUseStandardDialog(false);
    // Without the standard dialog, OnFileSelect must be bound or Execute throws.
    EXPECT_EQ(MessageOf<EQYRFileSysError>([&] { d.Execute(); }), "Component \"SaveDlg\": File select dialog is not assigned");
  }
  struct Case {
    const char* what;
    TModalResult action;
    int existsAnswer;  // -1 OnFileCheck unbound, else its answer
    bool overwriteBound;
    bool result;
    std::string error;
  } cases[] = {
      {"accepted, no check", mrOk, -1, false, true, ""},
      {"accepted, does not exist", mrOk, 0, false, true, ""},
      {"exists, no overwrite handler", mrOk, 1, false, false, "Component \"SaveDlg\": Overwrite dialog is not assigned"},
      {"exists, overwrite yes", mrOk, 1, true, true, ""},
      {"cancelled", mrCancel, 1, true, false, ""},
      {"other action", mrAbort, -1, false, false, ""},
  };
  // The file really exists, yet "accepted, does not exist" still succeeds, so existence is decided
  // by OnFileCheck alone.
  Touch(name);  // the file system is not asked without the standard dialog
  for (const auto& c : cases) {
    TestDialog d;
    d.SetUseStandardDialog(false);
    d.SetParameters("caption=x");
    d.SetFileName("before.txt");
    d.OnFileSelect = [&](TObject* s, const std::string& params, TModalResult& action, std::string& file) {
      EXPECT_EQ(s, &d);
      EXPECT_EQ(params, "caption=x");
      EXPECT_EQ(action, mrCancel);  // arrives as Cancel
      EXPECT_EQ(file, "before.txt");
      action = c.action;
      file = name;
    };
    if (c.existsAnswer >= 0)
      d.OnFileCheck = [&](TObject*, const std::string& file, bool& exists) {
        EXPECT_FALSE(exists);  // arrives false
        EXPECT_EQ(file, name);
        exists = c.existsAnswer == 1;
      };
    if (c.overwriteBound) d.OnOverwrite = [](TObject*, const std::string&, TModalResult& r) { r = mrYes; };
    bool result = false;
    const std::string error = MessageOf<EQYRFileSysError>([&] { result = d.Execute(); });
    EXPECT_EQ(error, c.error.empty() ? "<no exception>" : c.error) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(result, c.result) << c.what;
    }
    // Every row, cancelled and failed ones too, keeps the name that OnFileSelect returned.
    EXPECT_EQ(d.FileName(), name) << c.what;
  }
}
