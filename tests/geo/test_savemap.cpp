// Saving a map replaces its picture and its calibration document together or not at all:
// a failure at any call that changes the files (writing, bringing to the disk, closing,
// renaming, keeping the old files) leaves the old pair, or no pair, as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>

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
  EXPECT_LT(order.rfind("fsync " + (work / ".area.").string()), at("rename " + (work / "area.jpg").string())) << order;
  EXPECT_LT(order.rfind("write " + (work / ".area.").string()), at("rename ")) << order;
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
      // Calls after the document took its place (bringing the folder to the disk) come
      // too late to take back.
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
            EXPECT_EQ(these[n - 1].Path, work.string());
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
