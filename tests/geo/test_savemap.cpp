// Saving a map replaces its picture and its calibration document together or not at all:
// a failure at any call that changes the files (writing, bringing to the disk, closing,
// renaming, keeping the old files) leaves the old pair, or no pair, as it was; a save
// killed at any point is finished or taken back by the next load or save of the map.  A
// save goes through links into the files they point to, and takes names of any length.
// The record a save keeps is never written through what stands at its name, is found
// however the document's name is spelled, and is acted on only when it names the
// document's own pair; another user's record in a group's folder does not stop a save.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "geo/QYR_geomap.h"
#include "tests/support/disk_faults.h"
#include "tests/support/irregular_files.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

namespace fs = std::filesystem;

// The files of a folder by name, with their bytes (a folder reads as "<folder>").
std::map<std::string, std::string> FolderContent(const fs::path& Folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(Folder))
    files[e.path().filename().string()] = e.is_directory() ? "<folder>" : qyrtest::ReadAll(e.path().string());
  return files;
}

std::string Names(const std::map<std::string, std::string>& Files) {
  std::string s;
  for (const auto& [name, bytes] : Files) s += name + " ";
  return s;
}

// The map saved: a small generated map of one range; the old pair comes from another.
void MakeMap(TGeoMap& M, double LatLow) {
  M.CreateEmptyMapInMemory(LatLow, 10, LatLow + 2, 13, 0.5, 0.5, 160, 120, true, nullptr);
}

// What stands in the folder before the save.
enum class TBefore { OldPair, NoPair, OnlyPicture };

// Fills Folder as Before says, from the old pair saved in Source.
void Prepare(const fs::path& Folder, TBefore Before, const std::map<std::string, std::string>& Old) {
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  for (const auto& [name, bytes] : Old) {
    if (Before == TBefore::NoPair) continue;
    if (Before == TBefore::OnlyPicture && name != "area.jpg") continue;
    qyrtest::WriteText((Folder / name).string(), bytes);
  }
}

}  // namespace

// Each call that changes the files fails in turn (a full disk, an I/O error, a rename or
// link refused), for a folder holding the old pair, none, or an old picture alone: the save
// raises EInOutError naming the file and the folder holds what it held, byte for byte,
// nothing more, and the map keeps its image name.  Only a failure to bring the folder to
// the disk after both renames comes too late to take back; the save then ends with the new
// pair.  A write that writes part of its bytes is carried on.
TEST(SaveMap, AFailureAtAnyCallLeavesTheFilesAsTheyWere) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const fs::path source = root / "source", work = root / "work";
  fs::create_directories(source);
  {
    TGeoMap old(nullptr);
    MakeMap(old, 40);
    old.SaveMap((source / "area.bmp").string(), "old");
  }
  const std::map<std::string, std::string> oldPair = FolderContent(source);
  ASSERT_EQ(Names(oldPair), "area.jpg area.xml ");

  TGeoMap m(nullptr);
  MakeMap(m, 50);
  // A save that succeeds, counted: the calls it makes and the pair it leaves.
  std::vector<qyrtest::TDiskCall> calls;
  std::map<std::string, std::string> newPair;
  {
    Prepare(work, TBefore::OldPair, oldPair);
    qyrtest::TDiskFaults faults(work.string());
    m.SaveMap((work / "area.bmp").string(), "new");
    calls = faults.Calls();
    newPair = FolderContent(work);
  }
  ASSERT_EQ(Names(newPair), "area.jpg area.xml ");
  ASSERT_NE(newPair.at("area.jpg"), oldPair.at("area.jpg"));
  ASSERT_NE(newPair.at("area.xml"), oldPair.at("area.xml"));
  EXPECT_NE(newPair.at("area.xml").find("id=\"new\""), std::string::npos);
  // Both new files are on the disk before either is renamed into place.
  std::string order;
  for (const qyrtest::TDiskCall& c : calls) order += c.Text() + "\n";
  const auto at = [&](const std::string& What) { return order.find(What); };
  ASSERT_NE(at("rename " + (work / "area.jpg").string()), std::string::npos) << order;
  ASSERT_NE(at("rename " + (work / "area.xml").string()), std::string::npos) << order;
  EXPECT_LT(order.rfind("fsync " + (work / ".qyr").string()), at("rename " + (work / "area.jpg").string())) << order;
  EXPECT_LT(order.rfind("write " + (work / ".qyr").string()), at("rename ")) << order;
  EXPECT_NE(at("fsync " + work.string() + "\n"), std::string::npos) << order;

  // Links refused as well: the old files are then moved aside while the new ones go in.
  for (const bool links : {true, false})
    for (const TBefore before : {TBefore::OldPair, TBefore::NoPair, TBefore::OnlyPicture}) {
      SCOPED_TRACE(testing::Message() << (links ? "links" : "no links") << ", before: " << static_cast<int>(before));
      // The calls differ a little with what is there (nothing to keep, or one file).
      Prepare(work, before, oldPair);
      std::vector<qyrtest::TDiskCall> these;
      {
        TGeoMap probe(nullptr);
        MakeMap(probe, 50);
        qyrtest::TDiskFaults faults(work.string());
        if (!links) faults.FailEvery("link", EPERM);
        probe.SaveMap((work / "area.bmp").string(), "new");
        these = faults.Calls();
        EXPECT_TRUE(FolderContent(work) == newPair);
      }
      // Calls after the document took its place come too late to take back.
      std::size_t placed = 0;
      for (std::size_t n = 1; n <= these.size(); ++n)
        if (these[n - 1].Text() == "rename " + (work / "area.xml").string()) placed = n;
      ASSERT_GT(placed, 0u);
      for (std::size_t n = 1; n <= these.size(); ++n)
        for (const int error : {ENOSPC, EIO}) {
          if (!links && these[n - 1].What == "link") continue;
          SCOPED_TRACE(testing::Message() << "call " << n << " (" << these[n - 1].Text() << ") fails with " << error);
          Prepare(work, before, oldPair);
          const auto was = FolderContent(work);
          TGeoMap map(nullptr);
          MakeMap(map, 50);
          bool raised = false;
          std::string message;
          {
            qyrtest::TDiskFaults faults(work.string());
            if (!links) faults.FailEvery("link", EPERM);
            faults.FailCall(static_cast<int>(n), error);
            try {
              map.SaveMap((work / "area.bmp").string(), "new");
            } catch (const EInOutError& e) {
              raised = true;
              message = e.Message();
            }
            ASSERT_TRUE(faults.Failed());
          }
          if (n > placed) {
            // Bringing the folder to the disk, or closing the record of the save, which
            // is removed by then.
            EXPECT_TRUE(these[n - 1].Path == work.string() || these[n - 1].What == "close") << these[n - 1].Text();
            EXPECT_FALSE(raised) << message;
            EXPECT_TRUE(FolderContent(work) == newPair) << Names(FolderContent(work));
            EXPECT_EQ(map.MapImgFile(), "area.jpg");
            continue;
          }
          ASSERT_TRUE(raised);
          EXPECT_NE(message.find((work / "area.").string()), std::string::npos) << message;
          EXPECT_TRUE(FolderContent(work) == was) << Names(FolderContent(work));
          EXPECT_EQ(map.MapImgFile(), "$unknown$");
        }
      // A write that gives half its bytes is carried on to the end.
      for (std::size_t n = 1; n <= these.size(); ++n) {
        if (these[n - 1].What != "write") continue;
        SCOPED_TRACE(testing::Message() << "call " << n << " writes half");
        Prepare(work, before, oldPair);
        TGeoMap map(nullptr);
        MakeMap(map, 50);
        qyrtest::TDiskFaults faults(work.string());
        if (!links) faults.FailEvery("link", EPERM);
        faults.ShortenCall(static_cast<int>(n));
        map.SaveMap((work / "area.bmp").string(), "new");
        EXPECT_TRUE(FolderContent(work) == newPair);
      }
    }
}

// A folder in the place of the picture or of the document: the save is refused naming it
// and the other file keeps its old bytes; the map keeps its image name.
TEST(SaveMap, AFolderInThePlaceOfOneFileLeavesTheOtherAsItWas) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  {
    TGeoMap old(nullptr);
    MakeMap(old, 40);
    old.SaveMap((root / "area.bmp").string(), "old");
  }
  const std::map<std::string, std::string> oldPair = FolderContent(root);
  for (const std::string blocked : {"area.jpg", "area.xml"}) {
    SCOPED_TRACE(blocked);
    Prepare(root / "work", TBefore::OldPair, oldPair);
    fs::remove(root / "work" / blocked);
    fs::create_directory(root / "work" / blocked);
    const auto was = FolderContent(root / "work");
    TGeoMap m(nullptr);
    MakeMap(m, 50);
    try {
      m.SaveMap((root / "work" / "area.bmp").string(), "new");
      ADD_FAILURE() << "saved over a folder";
    } catch (const EInOutError& e) {
      EXPECT_NE(e.Message().find((root / "work" / blocked).string()), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(FolderContent(root / "work") == was) << Names(FolderContent(root / "work"));
    EXPECT_EQ(m.MapImgFile(), "$unknown$");
  }
}

namespace {

// The short name of the record a save keeps beside the document Doc (a bare name) while
// it runs, and the letters of the files it names after it.
std::string SaveRecordOf(const std::string& Doc) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : Doc) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string(".qyrm") + hex;
}

// The record as a save writes it: for the picture and then the document the target, its
// new file and its kept file, all from the root; then the document's name as the save was
// given it; and whether the new files were complete.
std::string RecordFrom(const std::vector<std::string>& Names, bool Complete) {
  std::string s = std::string("qyrsave\n") + (Complete ? "1" : "0") + "\n";
  for (const std::string& n : Names) s += std::to_string(n.size()) + ":" + n;
  return s;
}

// The seven names of a save into Picture and Doc that was given the document name Given.
std::vector<std::string> PlanNames(const std::string& Picture, const std::string& Doc, const std::string& Given) {
  const std::string r = SaveRecordOf(Doc.substr(Doc.rfind('/') + 1));
  const auto beside = [&](const std::string& Of, const std::string& Name) { return Of.substr(0, Of.rfind('/') + 1) + Name; };
  return {Picture, beside(Picture, r + "i"), beside(Picture, r + "j"), Doc, beside(Doc, r + "n"), beside(Doc, r + "k"),
          Given};
}

// The record of a save of area.bmp in Folder.
std::string SaveRecordText(const fs::path& Folder, bool Complete) {
  const std::string doc = (Folder / "area.xml").string();
  return RecordFrom(PlanNames((Folder / "area.jpg").string(), doc, doc), Complete);
}

}  // namespace

// What a save killed at each of its steps leaves in the folder: the next load of the map,
// or the next save, finds the old pair while the new files were not complete and the new
// pair once they were, and no file of the killed save stays.
TEST(SaveMap, ASaveKilledAtAnyStepIsTakenBackOrFinishedByTheNextLoadOrSave) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  std::map<std::string, std::string> pair[2];  // old, new
  for (int i = 0; i < 2; ++i) {
    TGeoMap m(nullptr);
    MakeMap(m, i == 0 ? 40 : 50);
    fs::create_directories(root / (i == 0 ? "old" : "new"));
    m.SaveMap((root / (i == 0 ? "old" : "new") / "area.bmp").string(), i == 0 ? "old" : "new");
    pair[i] = FolderContent(root / (i == 0 ? "old" : "new"));
    ASSERT_EQ(Names(pair[i]), "area.jpg area.xml ");
  }
  const std::string r = SaveRecordOf("area.xml");
  // A file of the folder: o = the old one's bytes, n = the new one's, h = half the new one's.
  const auto bytes = [&](char Which, const std::string& Of) {
    const std::string& b = pair[Which == 'o' ? 0 : 1].at(Of);
    return Which == 'h' ? b.substr(0, b.size() / 2) : b;
  };
  const struct {
    const char* What;
    const char* Record;  // "" none, "empty", "cut", "started", "complete"
    const char* Picture;  // picture, its new file, its kept file: o, n, h or - (none)
    const char* Document;  // the same for the document
    int Finds;  // 0 the old pair, 1 the new one
    bool Saved = false;  // tried with a save as well as with a load
  } cases[] = {
      {"the record made, nothing in it", "empty", "o--", "o--", 0, true},
      {"the record cut short", "cut", "o--", "o--", 0},
      {"the record written", "started", "o--", "o--", 0},
      {"the new picture half written", "started", "oh-", "o--", 0},
      {"the new document half written", "started", "on-", "oh-", 0},
      {"the new files written", "started", "on-", "on-", 0},
      {"the old picture kept", "started", "ono", "on-", 0},
      {"both old files kept", "started", "ono", "ono", 0, true},
      {"the old picture moved aside (no links)", "started", "-no", "on-", 0},
      {"both old files moved aside (no links)", "started", "-no", "-no", 0, true},
      {"the new files complete", "complete", "ono", "ono", 1},
      {"the new files complete, the pictures moved aside", "complete", "-no", "-no", 1},
      {"the picture in place", "complete", "n-o", "ono", 1, true},
      {"the picture in place, no old document", "complete", "n-o", "-n-", 1},
      {"both in place", "complete", "n-o", "n-o", 1},
      {"both in place, the kept files gone", "complete", "n--", "n--", 1, true},
  };
  const fs::path work = root / "work";
  for (const bool bySave : {false, true})
    for (const auto& c : cases) {
      if (bySave && !c.Saved) continue;
      SCOPED_TRACE(testing::Message() << c.What << (bySave ? ", then a save" : ", then a load"));
      fs::remove_all(work);
      fs::create_directories(work);
      const std::string record = std::string(c.Record);
      if (record == "empty") qyrtest::WriteText((work / r).string(), "");
      if (record == "cut") qyrtest::WriteText((work / r).string(), SaveRecordText(work, false).substr(0, 30));
      if (record == "started" || record == "complete")
        qyrtest::WriteText((work / r).string(), SaveRecordText(work, record == "complete"));
      for (const auto& [file, kinds, letters] :
           {std::tuple{std::string("area.jpg"), c.Picture, "ij"}, std::tuple{std::string("area.xml"), c.Document, "nk"}}) {
        const std::string names[3] = {file, r + letters[0], r + letters[1]};
        for (int k = 0; k < 3; ++k)
          if (kinds[k] != '-') qyrtest::WriteText((work / names[k]).string(), bytes(kinds[k], file));
      }
      TGeoMap m(nullptr);
      if (!bySave) {
        // The document of the pair looked for names its picture, which is loaded.
        m.LoadCalDataFromXML((work / "area.xml").string(), c.Finds == 0 ? "old" : "new");
        EXPECT_EQ(m.MapImgWidth(), 160);
        EXPECT_TRUE(FolderContent(work) == pair[c.Finds]) << Names(FolderContent(work));
      } else {
        MakeMap(m, 50);
        m.SaveMap((work / "area.bmp").string(), "new");
        EXPECT_TRUE(FolderContent(work) == pair[1]) << Names(FolderContent(work));
      }
    }
}

namespace {

// The current folder of the test, given back at the end of the scope.
struct TCurrentFolder {
  fs::path Was = fs::current_path();
  explicit TCurrentFolder(const fs::path& Now) { fs::current_path(Now); }
  ~TCurrentFolder() { fs::current_path(Was); }
  TCurrentFolder(const TCurrentFolder&) = delete;
  TCurrentFolder& operator=(const TCurrentFolder&) = delete;
};

// What a folder holds, by name, down through its subfolders: a file's bytes, a link's text,
// or what else stands there.  Nothing that is no file is opened.
std::map<std::string, std::string> TreeContent(const fs::path& Folder) {
  std::map<std::string, std::string> r;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(Folder)) {
    const std::string name = e.path().lexically_relative(Folder).string();
    const fs::file_status st = e.symlink_status();
    if (fs::is_symlink(st))
      r[name] = "<link to " + fs::read_symlink(e.path()).string() + ">";
    else if (fs::is_directory(st))
      r[name] = "<folder>";
    else if (fs::is_regular_file(st))
      r[name] = qyrtest::ReadAll(e.path().string());
    else
      r[name] = "<other>";
  }
  return r;
}

}  // namespace

// A record that names anything but the document's own pair and the hidden names a save of
// it derives (another picture, a file in another folder, the document as its own picture, a
// name with a zero byte, another file as a new one) is removed, and nothing else is touched:
// by a load, which loads the old pair, nor by a save, which writes the new pair.  Every name
// the record gives holds a file, so that a rename or removal would show; both states of the
// record are tried.
TEST(SaveMap, ARecordNamingOtherFilesIsRemovedAndNothingElseTouched) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const fs::path work = root / "work", other = root / "other";
  std::map<std::string, std::string> oldPair;
  {
    TGeoMap m(nullptr);
    MakeMap(m, 40);
    fs::create_directories(root / "source");
    m.SaveMap((root / "source" / "area.bmp").string(), "old");
    oldPair = FolderContent(root / "source");
  }
  const std::string w = work.string() + "/", o = other.string() + "/";
  const std::string doc = w + "area.xml", pic = w + "area.jpg";
  const std::string zero = std::string(w) + "other.jpg" + std::string(1, '\0') + "area.jpg";
  const struct {
    const char* What;
    std::vector<std::string> Names;
  } cases[] = {
      {"another picture", PlanNames(w + "other.jpg", doc, doc)},
      {"a picture in a subfolder", PlanNames(w + "sub/area.jpg", doc, doc)},
      {"the picture of a document in another folder", PlanNames(o + "area.jpg", doc, doc)},
      {"a document in another folder", PlanNames(o + "area.jpg", o + "area.xml", o + "area.xml")},
      {"the document as its own picture", PlanNames(doc, doc, doc)},
      {"a picture name holding a zero byte", PlanNames(zero, doc, doc)},
      {"another file as the document's new one",
       [&] {
         std::vector<std::string> n = PlanNames(pic, doc, doc);
         n[4] = w + "other.xml";
         return n;
       }()},
      {"another file as the picture's kept one",
       [&] {
         std::vector<std::string> n = PlanNames(pic, doc, doc);
         n[2] = o + "kept.jpg";
         return n;
       }()},
      {"a name given that is not the document's", PlanNames(pic, doc, w + "area.txt")},
      {"names not from the root", PlanNames("area.jpg", "area.xml", "area.xml")},
  };
  for (const auto& c : cases)
    for (const bool complete : {false, true})
      for (const bool bySave : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.What << (complete ? ", complete" : ", started")
                                        << (bySave ? ", then a save" : ", then a load"));
        for (const fs::path& f : {work, other}) {
          fs::remove_all(f);
          fs::create_directories(f / "sub");
        }
        for (const auto& [name, bytes] : oldPair) qyrtest::WriteText((work / name).string(), bytes);
        int k = 0;
        for (const std::string& n : c.Names) {
          // The name as a call would take it: up to a zero byte.
          const std::string file = n.substr(0, n.find('\0'));
          if (file.front() == '/' && !fs::exists(file)) qyrtest::WriteText(file, "decoy " + std::to_string(++k));
        }
        const std::string record = (work / SaveRecordOf("area.xml")).string();
        qyrtest::WriteText(record, RecordFrom(c.Names, complete));
        auto want = TreeContent(root);
        want.erase(fs::path(record).lexically_relative(root).string());
        TGeoMap m(nullptr);
        if (!bySave) {
          m.LoadCalDataFromXML(doc, "old");
          EXPECT_EQ(m.MapImgWidth(), 160);
        } else {
          MakeMap(m, 50);
          m.SaveMap(w + "area.bmp", "new");
          // The pair is the new one, and the save's own hidden names beside it are its own
          // (made and removed again); what else the record named is left as it was.
          for (const char* name : {"work/area.jpg", "work/area.xml"}) want[name] = TreeContent(root)[name];
          std::erase_if(want, [](const auto& e) { return e.first.rfind("work/.qyrm", 0) == 0; });
          EXPECT_NE(want["work/area.xml"].find("id=\"new\""), std::string::npos);
        }
        EXPECT_TRUE(TreeContent(root) == want) << Names(TreeContent(root));
      }
}

// A save whose picture's name is a link that leads to its own document (the document as
// its own picture) is refused naming the picture, and the pair stays as it was.
TEST(SaveMap, APictureNameLeadingToTheDocumentIsRefused) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  TGeoMap m(nullptr);
  MakeMap(m, 40);
  m.SaveMap((root / "area.bmp").string(), "old");
  fs::remove(root / "area.jpg");
  fs::create_symlink("area.xml", root / "area.jpg");
  const auto before = TreeContent(root);
  MakeMap(m, 50);
  try {
    m.SaveMap((root / "area.bmp").string(), "new");
    ADD_FAILURE() << "saved";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find((root / "area.jpg").string()), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(TreeContent(root) == before) << Names(TreeContent(root));
}

// What stands at the name of a save's record is never opened for writing: a link (to a file
// of root's own in a folder of its own, to a missing file, to a folder), a FIFO, a folder
// or a socket there makes a save refuse, naming the record and saying what is there, before
// anything is written; a load reads the pair and leaves it.  A second name (a hard link) of
// another file there is no record: it is removed, the save goes on, and that file keeps its
// bytes.
TEST(SaveMap, NothingIsWrittenThroughWhatStandsAtTheRecordsName) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const fs::path work = root / "work", other = root / "other";
  std::map<std::string, std::string> oldPair;
  {
    TGeoMap m(nullptr);
    MakeMap(m, 40);
    fs::create_directories(root / "source");
    m.SaveMap((root / "source" / "area.bmp").string(), "old");
    oldPair = FolderContent(root / "source");
  }
  const std::string record = (work / SaveRecordOf("area.xml")).string();
  const std::string secret = (other / "secret").string();
  const struct {
    const char* What;
    const char* Said;  // in the message; "" the save goes on
    std::function<int()> Make;
  } cases[] = {
      {"a link to another file", "It is a symbolic link, not a file",
       [&] { return ::symlink(secret.c_str(), record.c_str()); }},
      {"a link to a missing file", "It is a symbolic link, not a file",
       [&] { return ::symlink((other / "missing").c_str(), record.c_str()); }},
      {"a link to a folder", "It is a symbolic link, not a file",
       [&] { return ::symlink(other.c_str(), record.c_str()); }},
      {"a FIFO", "It is a FIFO (a named pipe), not a file", [&] { return ::mkfifo(record.c_str(), 0666); }},
      {"a folder", "It is a folder, not a file", [&] { return ::mkdir(record.c_str(), 0777); }},
      {"a socket", "It is a socket, not a file",
       [&] {
         // Bound by its name in its folder, which fits whatever the folder's path.
         const TCurrentFolder cwd(work);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", SaveRecordOf("area.xml").c_str());
         const int r = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
         ::close(fd);
         return r;
       }},
      {"a second name of another file", "", [&] { return ::link(secret.c_str(), record.c_str()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (const fs::path& f : {work, other}) {
      fs::remove_all(f);
      fs::create_directories(f);
    }
    for (const auto& [name, bytes] : oldPair) qyrtest::WriteText((work / name).string(), bytes);
    qyrtest::WriteText(secret, "root's own");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(other, fs::perms::owner_all);
    ASSERT_EQ(c.Make(), 0) << std::strerror(errno);
    auto before = TreeContent(root);
    // A FIFO or a folder read or written as a file would stall: refused at once instead.
    qyrtest::CallWithin(qyrtest::kRefusalSeconds, c.What, [&] {
      TGeoMap back(nullptr);
      back.LoadCalDataFromXML((work / "area.xml").string(), "old");
      EXPECT_EQ(back.MapImgWidth(), 160);
      // A file there that is no record of a save is removed.
      if (!*c.Said) before.erase(fs::path(record).lexically_relative(root).string());
      EXPECT_TRUE(TreeContent(root) == before) << Names(TreeContent(root));
      TGeoMap m(nullptr);
      MakeMap(m, 50);
      if (!*c.Said) {
        m.SaveMap((work / "area.bmp").string(), "new");
        EXPECT_EQ(Names(FolderContent(work)), "area.jpg area.xml ");
        EXPECT_NE(qyrtest::ReadAll((work / "area.xml").string()).find("id=\"new\""), std::string::npos);
        EXPECT_EQ(qyrtest::ReadAll(secret), "root's own");
        return;
      }
      try {
        m.SaveMap((work / "area.bmp").string(), "new");
        ADD_FAILURE() << "saved";
      } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find("\"" + record + "\""), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(c.Said), std::string::npos) << e.Message();
      }
      EXPECT_EQ(m.MapImgFile(), "$unknown$");
      EXPECT_TRUE(TreeContent(root) == before) << Names(TreeContent(root));
    });
  }
}

namespace {

// Runs Fn in a child process of its own and gives its exit code (-1 when it did not end by
// itself) and the message of a library exception it ended with (code 91).  The child
// leaves at once, running nothing of this program's end.
std::pair<int, std::string> InChild(const std::function<int()>& Fn) {
  int out[2];
  if (::pipe(out) != 0) return {-1, "no pipe"};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    int code = 90;
    try {
      code = Fn();
    } catch (const Exception& e) {
      const std::string m = e.Message();
      (void)!::write(out[1], m.data(), m.size());
      code = 91;
    } catch (...) {
      code = 92;
    }
    ::_exit(code);
  }
  ::close(out[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;)
    if (n > 0) message.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, message};
}

}  // namespace

// A real save killed between its steps, under one spelling of the map's name (relative or
// from the root, through "." or a folder's link, from another current folder), is finished
// or taken back by a load that spells the name another way: killed with the document's new
// file not yet on the disk, the old pair comes back; killed between the two renames, the
// new pair is completed.  No hidden file stays, and the loaded map has its picture.
TEST(SaveMap, AKilledSaveIsPutRightWhateverSpellingTheLoadGives) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const fs::path work = root / "work";
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink("work", root / "alias");
  std::map<std::string, std::string> pair[2];  // old, new
  for (int i = 0; i < 2; ++i) {
    TGeoMap m(nullptr);
    MakeMap(m, i == 0 ? 40 : 50);
    const fs::path f = root / (i == 0 ? "old" : "new");
    fs::create_directories(f);
    m.SaveMap((f / "area.bmp").string(), i == 0 ? "old" : "new");
    pair[i] = FolderContent(f);
  }
  const std::string hidden = SaveRecordOf("area.xml");
  const struct {
    const char* SaveFrom;  // the current folder of the save, under root
    std::string Saved;     // the name the save is given
    const char* LoadFrom;
    std::string Loaded;    // the document's name the load is given
  } cases[] = {
      {"", (work / "area.bmp").string(), "", "work/area.xml"},
      {"", "work/area.bmp", "", (work / "area.xml").string()},
      {"", "work/area.bmp", "elsewhere", "../work/area.xml"},
      {"elsewhere", "../work/area.bmp", "work", "area.xml"},
      {"", "work/./area.bmp", "", "./work//area.xml"},
      {"", (work / "area.bmp").string(), "", "alias/area.xml"},
      {"", "alias/area.bmp", "", (work / "." / "area.xml").string()},
  };
  for (const auto& c : cases)
    for (const bool completed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "saved as " << c.Saved << " from /" << c.SaveFrom << ", loaded as "
                                      << c.Loaded << " from /" << c.LoadFrom << (completed ? ", killed between the renames"
                                                                                           : ", killed before the new document is on the disk"));
      const auto reset = [&] {
        fs::remove_all(work);
        fs::create_directories(work);
        for (const auto& [name, bytes] : pair[0]) qyrtest::WriteText((work / name).string(), bytes);
      };
      // The step to be killed at, found in a save that runs to its end.  Calls on names are
      // seen under the folder as the save spells it, calls on open files under its own name.
      const fs::path saved(c.Saved);
      const std::string watched =
          completed ? (saved.is_absolute() ? saved : root / c.SaveFrom / saved).parent_path().string() : work.string();
      reset();
      std::vector<qyrtest::TDiskCall> calls;
      {
        const TCurrentFolder cwd(root / c.SaveFrom);
        qyrtest::TDiskFaults faults(watched);
        TGeoMap m(nullptr);
        MakeMap(m, 50);
        m.SaveMap(c.Saved, "new");
        calls = faults.Calls();
      }
      ASSERT_TRUE(FolderContent(work) == pair[1]);
      int at = 0;
      for (std::size_t n = 0; n < calls.size() && at == 0; ++n) {
        // The name as the save spells it.
        const std::string name = fs::path(calls[n].Path).filename().string();
        if (completed ? calls[n].What == "rename" && name == "area.xml" : calls[n].What == "fsync" && name == hidden + "n")
          at = static_cast<int>(n) + 1;
      }
      ASSERT_GT(at, 0);
      reset();
      const auto [code, message] = InChild([&] {
        if (::chdir((root / c.SaveFrom).c_str()) != 0) return 3;
        qyrtest::TDiskFaults faults(watched);
        faults.BeforeCall(at, [] { ::_exit(0); });
        TGeoMap m(nullptr);
        MakeMap(m, 50);
        m.SaveMap(c.Saved, "new");
        return 4;  // not killed
      });
      ASSERT_EQ(code, 0) << message;
      // Left as the kill left it: a mixed pair, or the new files beside the old pair.
      ASSERT_TRUE(fs::exists(work / hidden));
      TGeoMap back(nullptr);
      {
        const TCurrentFolder cwd(root / c.LoadFrom);
        back.LoadCalDataFromXML(c.Loaded, completed ? "new" : "old");
      }
      EXPECT_EQ(back.MapImgWidth(), 160);
      EXPECT_TRUE(FolderContent(work) == pair[completed ? 1 : 0]) << Names(FolderContent(work));
    }
}

namespace {

// A user and a group the system does not know, from From on: the files of other users.
uid_t UnknownUser(uid_t From) {
  while (::getpwuid(From)) ++From;
  return From;
}
gid_t UnknownGroup(gid_t From) {
  while (::getgrgid(From)) ++From;
  return From;
}

// Becomes User, member of Group alone (a process that is root).
bool BecomeUser(uid_t User, gid_t Group) {
  return ::setgroups(1, &Group) == 0 && ::setgid(Group) == 0 && ::setuid(User) == 0;
}

}  // namespace

// In a folder of a group (set-group-ID, writable by the group) where one member's save was
// killed and left its record (0644) and files, another member loads the map without acting
// on that record, and saves it: the save writes over the record and the files left and
// stores the new pair.  Where the folder is sticky the other member may not remove the
// record: the save is refused naming it, and nothing changes.
TEST(SaveMap, AGroupMemberSavesOverAnotherMembersKilledSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may act as two other users";
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const uid_t first = UnknownUser(61000), second = UnknownUser(first + 1);
  const gid_t group = UnknownGroup(61000);
  std::map<std::string, std::string> pair[2];  // old, new
  for (int i = 0; i < 2; ++i) {
    TGeoMap m(nullptr);
    MakeMap(m, i == 0 ? 40 : 50);
    const fs::path f = root / (i == 0 ? "old" : "new");
    fs::create_directories(f);
    m.SaveMap((f / "area.bmp").string(), i == 0 ? "old" : "new");
    pair[i] = FolderContent(f);
  }
  const std::string r = SaveRecordOf("area.xml");
  const fs::path shared = root / "shared";
  const struct {
    const char* What;
    const char* Record;    // "empty", "started" or "complete"
    const char* Picture;   // picture, its new file, its kept file: o, n, h or - (none)
    const char* Document;  // the same for the document
    bool Sticky = false;
  } cases[] = {
      {"the record made, nothing in it", "empty", "o--", "o--"},
      {"the new picture half written", "started", "oh-", "o--"},
      {"the picture in place", "complete", "n-o", "ono"},
      {"the picture in place, the folder sticky", "complete", "n-o", "ono", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(shared);
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), first, group), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.Sticky ? 03775 : 02775), 0);
    // What the first member's killed save left, the first member's own.
    const auto put = [&](const std::string& Name, const std::string& Bytes, mode_t Mode) {
      qyrtest::WriteText((shared / Name).string(), Bytes);
      ASSERT_EQ(::chown((shared / Name).c_str(), first, group), 0);
      ASSERT_EQ(::chmod((shared / Name).c_str(), Mode), 0);
    };
    put(r, std::string(c.Record) == "empty" ? std::string() : SaveRecordText(shared, std::string(c.Record) == "complete"),
        0644);
    for (const auto& [file, kinds, letters] :
         {std::tuple{std::string("area.jpg"), c.Picture, "ij"}, std::tuple{std::string("area.xml"), c.Document, "nk"}}) {
      const std::string names[3] = {file, r + letters[0], r + letters[1]};
      for (int k = 0; k < 3; ++k) {
        if (kinds[k] == '-') continue;
        const std::string& b = pair[kinds[k] == 'o' ? 0 : 1].at(file);
        put(names[k], kinds[k] == 'h' ? b.substr(0, b.size() / 2) : b, 0664);
      }
    }
    const auto before = TreeContent(shared);
    const auto load = InChild([&] {
      if (!BecomeUser(second, group)) return 3;
      TGeoMap m(nullptr);
      m.LoadCalDataFromXML((shared / "area.xml").string(), "");
      return m.MapImgWidth() == 160 ? 0 : 4;
    });
    EXPECT_EQ(load.first, 0) << load.second;
    EXPECT_TRUE(TreeContent(shared) == before) << Names(TreeContent(shared));
    const auto save = InChild([&] {
      if (!BecomeUser(second, group)) return 3;
      TGeoMap m(nullptr);
      MakeMap(m, 50);
      m.SaveMap((shared / "area.bmp").string(), "new");
      return 0;
    });
    if (c.Sticky) {
      EXPECT_EQ(save.first, 91);
      EXPECT_NE(save.second.find("\"" + (shared / r).string() + "\""), std::string::npos) << save.second;
      EXPECT_TRUE(TreeContent(shared) == before) << Names(TreeContent(shared));
    } else {
      EXPECT_EQ(save.first, 0) << save.second;
      EXPECT_TRUE(FolderContent(shared) == pair[1]) << Names(FolderContent(shared));
    }
  }
}

// A map saved under a name that is a link (to a document in a subfolder or another folder,
// through a chain of links, to a missing document, with the picture's name a link as well)
// loads with its picture both by the name it was saved under and by its file's own name.
// Pictures of another size lie where a lookup from the wrong folder would find one.
TEST(SaveMap, AMapSavedUnderALinkLoadsItsPictureByEitherName) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const fs::path work = root / "work";
  std::string decoy;
  {
    TGeoMap m(nullptr);
    m.CreateEmptyMapInMemory(40, 10, 42, 13, 0.5, 0.5, 80, 60, true, nullptr);
    fs::create_directories(root / "decoy");
    m.SaveMap((root / "decoy" / "area.bmp").string(), "decoy");
    decoy = qyrtest::ReadAll((root / "decoy" / "area.jpg").string());
  }
  const struct {
    const char* What;
    std::vector<std::pair<std::string, std::string>> Links;  // name under root, its text
    const char* Document;  // where the document is stored, under root
    bool Existing;         // a document is there before the save
  } cases[] = {
      {"a link to a document in a subfolder", {{"work/area.xml", "sub/area.xml"}}, "work/sub/area.xml", true},
      {"a link to a document in another folder",
       {{"work/area.xml", (root / "real" / "area.xml").string()}},
       "real/area.xml",
       true},
      {"a chain of links",
       {{"work/area.xml", "chain.xml"}, {"work/chain.xml", "../real/deep/doc.xml"}},
       "real/deep/doc.xml",
       true},
      {"a link to a missing document", {{"work/area.xml", "../real/doc.xml"}}, "real/doc.xml", false},
      {"a link to a missing document in a subfolder", {{"work/area.xml", "sub/new.xml"}}, "work/sub/new.xml", false},
      {"the picture's name a link to a missing file as well",
       {{"work/area.xml", "../real/doc.xml"}, {"work/area.jpg", "../pics/p.jpg"}},
       "real/doc.xml",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (const char* f : {"work/sub", "real/deep", "pics"}) {
      fs::remove_all(root / fs::path(f).begin()->string());
      fs::create_directories(root / f);
    }
    for (const auto& [name, text] : c.Links) fs::create_symlink(text, root / name);
    if (c.Existing) qyrtest::WriteText((root / c.Document).string(), "old document\r\n");
    for (const char* place : {"area.jpg", "real/area.jpg", "real/deep/area.jpg", "work/sub/area.jpg"})
      qyrtest::WriteText((root / place).string(), decoy);
    TGeoMap m(nullptr);
    MakeMap(m, 50);
    m.SaveMap((work / "area.bmp").string(), "new");
    ASSERT_NE(qyrtest::ReadAll((root / c.Document).string()).find("id=\"new\""), std::string::npos);
    for (const fs::path& name : {work / "area.xml", root / c.Document}) {
      SCOPED_TRACE(name.string());
      TGeoMap back(nullptr);
      back.LoadCalDataFromXML(name.string(), "new");
      EXPECT_EQ(back.MapImgWidth(), 160);
    }
  }
}

// Through links, for the picture, the document or both (into another folder, relative or
// absolute): the files the links point to receive the pair and the links stay; the
// document read through its link finds the new picture.
TEST(SaveMap, LinksAreSavedThroughAndStayLinks) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  const fs::path work = root / "work", real = root / "real";
  const struct {
    const char* What;
    const char* PictureLink;  // "" the picture is no link
    const char* DocumentLink;
  } cases[] = {
      {"the document a relative link", "", "../real/area.xml"},
      {"the picture an absolute link", "<real>/area.jpg", ""},
      {"both links, one to a missing file", "../real/pic.jpg", "<real>/doc.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(work);
    fs::remove_all(real);
    fs::create_directories(work);
    fs::create_directories(real);
    qyrtest::WriteText((real / "area.xml").string(), "old document\r\n");
    qyrtest::WriteText((real / "area.jpg").string(), "old picture");
    const auto text = [&](std::string t) { return t.rfind("<real>", 0) == 0 ? real.string() + t.substr(6) : t; };
    if (*c.PictureLink) fs::create_symlink(text(c.PictureLink), work / "area.jpg");
    if (*c.DocumentLink) fs::create_symlink(text(c.DocumentLink), work / "area.xml");
    TGeoMap m(nullptr);
    MakeMap(m, 50);
    m.SaveMap((work / "area.bmp").string(), "new");
    for (const auto& [name, link] : {std::pair{"area.jpg", c.PictureLink}, std::pair{"area.xml", c.DocumentLink}}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(fs::is_symlink(work / name), *link != 0);
      if (*link) {
        EXPECT_EQ(fs::read_symlink(work / name).string(), text(link));
      }
    }
    EXPECT_NE(qyrtest::ReadAll((work / "area.xml").string()).find("id=\"new\""), std::string::npos);
    EXPECT_EQ(qyrtest::ReadAll((work / "area.jpg").string()).substr(0, 2), "\xFF\xD8");
    int entries = 0;
    for (const fs::path& f : {work, real})
      for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(f)) ++entries;
    // The two names in work, the old pair in real, and the files made where links led.
    EXPECT_EQ(entries, 4 + (std::string(c.PictureLink) == "../real/pic.jpg" ? 1 : 0) +
                           (std::string(c.DocumentLink) == "<real>/doc.xml" ? 1 : 0));
    // The document read through its link names the new picture, which is loaded.
    TGeoMap back(nullptr);
    back.LoadCalDataFromXML((work / "area.xml").string(), "new");
    EXPECT_EQ(back.MapImgWidth(), 160);
  }
}

// Names of 243 to 255 bytes, the longest the file system takes, for the picture and the
// document: saved anew and over an old pair, with nothing left beside.
TEST(SaveMap, NamesUpToTheLongestAreSaved) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  for (const std::size_t length : {243u, 244u, 250u, 255u}) {
    SCOPED_TRACE(testing::Message() << length << " bytes");
    const fs::path work = root / std::to_string(length);
    fs::create_directories(work);
    const std::string stem = std::string(length - 4, 'm');
    for (const double lat : {40.0, 50.0}) {
      TGeoMap m(nullptr);
      MakeMap(m, lat);
      m.SaveMap((work / (stem + ".bmp")).string(), "id");
    }
    EXPECT_EQ(Names(FolderContent(work)), stem + ".jpg " + stem + ".xml ");
    TGeoMap back(nullptr);
    back.LoadCalDataFromXML((work / (stem + ".xml")).string(), "id");
    EXPECT_EQ(back.MapImgWidth(), 160);
  }
}

// Another user's pair saved again by root keeps its owner, group and permission bits.
TEST(SaveMap, AnotherUsersPairKeepsItsOwnerWhenRootSavesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  TGeoMap m(nullptr);
  MakeMap(m, 40);
  m.SaveMap((root / "area.bmp").string(), "old");
  for (const char* name : {"area.jpg", "area.xml"}) {
    ASSERT_EQ(::chown((root / name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((root / name).c_str(), 0640), 0);
  }
  MakeMap(m, 50);
  m.SaveMap((root / "area.bmp").string(), "new");
  for (const char* name : {"area.jpg", "area.xml"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::stat((root / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  EXPECT_NE(qyrtest::ReadAll((root / "area.xml").string()).find("id=\"new\""), std::string::npos);
}
