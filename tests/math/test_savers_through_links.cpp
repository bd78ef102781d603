// The data table, the Kohonen map and the matrix saved through a symbolic link write into
// the file it points to and the link stays; a name of 255 bytes, the longest the file
// system takes, is saved as well.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>

#include "math/QYR_datatable.h"
#include "math/QYR_kohonen.h"
#include "math/QYR_matrix.h"
#include "tests/support/test_files.h"

using namespace qyr;

TEST(SaversThroughLinks, TheLinkedFileTakesTheSaveAndLongNamesAreSaved) {
  QTemporaryDir dir;
  const std::filesystem::path root = std::filesystem::canonical(dir.path().toStdString());
  TDataTable table(nullptr);
  table.SetNrCols(2);
  table.SetNrRows(2);
  table.SetElem(1, 1, 1.5);
  table.SetElem(2, 2, -3.25);
  TKohonen kohonen(nullptr);
  TMatrix matrix(nullptr);
  matrix.Resize(2, 2);
  matrix.SetElem(1, 2, 7.0);
  const struct {
    const char* What;
    std::function<void(const std::string&)> Save;
  } savers[] = {
      {"data table as XML", [&](const std::string& N) { table.SaveAsXMLFile(N, 3, "t"); }},
      {"data table as ASC", [&](const std::string& N) { table.ExportAsASC(N, 3); }},
      {"Kohonen map", [&](const std::string& N) { kohonen.SaveAsXMLFile(N, "k"); }},
      {"matrix", [&](const std::string& N) { ASSERT_TRUE(matrix.StoreOnFile(1, 1, 2, 2, N)); }},
  };
  for (const auto& s : savers) {
    SCOPED_TRACE(s.What);
    std::filesystem::remove_all(root / "w");
    std::filesystem::create_directories(root / "w" / "real");
    const std::string plain = (root / "w" / "plain").string();
    s.Save(plain);
    const std::string want = qyrtest::ReadAll(plain);
    ASSERT_FALSE(want.empty());
    const std::string file = (root / "w" / "real" / "data").string(), link = (root / "w" / "link").string();
    qyrtest::WriteText(file, "old");
    std::filesystem::create_symlink("real/data", link);
    s.Save(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(qyrtest::ReadAll(file), want);
    const std::string longName = (root / "w" / std::string(255, 'l')).string();
    s.Save(longName);
    s.Save(longName);
    EXPECT_EQ(qyrtest::ReadAll(longName), want);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(root / "w")) ++entries;
    EXPECT_EQ(entries, 5);  // plain, real, real/data, link, the long name
  }
}
