// Saving a map replaces its picture and its calibration document together or not at all:
// a failure at any call that changes the files (writing, bringing to the disk, closing,
// renaming, keeping the old files) leaves the old pair, or no pair, as it was; a save
// killed at any point is finished or taken back by the next load or save of the map.  A
// save goes through links into the files they point to, and takes names of any length.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "geo/QYR_geomap.h"
#include "tests/support/disk_faults.h"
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

// The record as a save writes it: the picture and the document, each with its new and its
// kept file, and whether the new files were complete.
std::string SaveRecordText(const fs::path& Folder, bool Complete) {
  const std::string r = SaveRecordOf("area.xml");
  std::string s = std::string("qyrsave\n") + (Complete ? "1" : "0") + "\n";
  for (const std::string& n : {std::string("area.jpg"), r + "i", r + "j", std::string("area.xml"), r + "n", r + "k"}) {
    const std::string path = (Folder / n).string();
    s += std::to_string(path.size()) + ":" + path;
  }
  return s;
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

// A record that names files of no save's scheme (another file to be renamed over the
// document) is not acted on: the pair and that file stay, and the record goes.
TEST(SaveMap, ARecordNamingOtherFilesIsNotActedOn) {
  QTemporaryDir dir;
  const fs::path root = fs::canonical(dir.path().toStdString());
  TGeoMap m(nullptr);
  MakeMap(m, 40);
  m.SaveMap((root / "area.bmp").string(), "old");
  auto want = FolderContent(root);
  qyrtest::WriteText((root / "other.xml").string(), "other");
  want["other.xml"] = "other";
  std::string record = SaveRecordText(root, true);
  const std::string real = (root / (SaveRecordOf("area.xml") + "n")).string(), other = (root / "other.xml").string();
  record.replace(record.find(std::to_string(real.size()) + ":" + real), real.size() + 1 + std::to_string(real.size()).size(),
                 std::to_string(other.size()) + ":" + other);
  qyrtest::WriteText((root / SaveRecordOf("area.xml")).string(), record);
  TGeoMap back(nullptr);
  back.LoadCalDataFromXML((root / "area.xml").string(), "old");
  EXPECT_EQ(back.MapImgWidth(), 160);
  EXPECT_TRUE(FolderContent(root) == want) << Names(FolderContent(root));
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
