// Names that are no regular files given to the base routines that read a file by name: a
// pipe no one writes to, the endless devices (the line count, the checksum and the
// template reader once read them until memory ran out, or for ever), the empty device, a
// folder, a link to a pipe.  Each refuses at once: with EInOutError naming the file, the
// file checksum with 0, the copy before its first callback.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/QYR_dstruct.h"
#include "base/QYR_filesys.h"
#include "base/QYR_htmlsupport.h"
#include "platform/Classes.h"
#include "tests/support/irregular_files.h"

using namespace qyr;

namespace {

int gIrregularCopyCalls = 0;
void CountIrregularCopyCall(int64_t, int64_t) { ++gIrregularCopyCalls; }

}  // namespace

TEST(IrregularFilesBase, FileReadersRefuseANameThatIsNoRegularFileAtOnce) {
  QTemporaryDir dir;
  const std::vector<qyrtest::TIrregularName> names = qyrtest::IrregularNames(dir.path().toStdString());
  ASSERT_FALSE(names.empty()) << "no pipe could be made";
  const std::string copy = dir.filePath("copy.txt").toStdString();
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> readers = {
      {"CountLinesInTextFile", [](const std::string& p) { (void)CountLinesInTextFile(p); }},
      {"SHA1FromFile", [](const std::string& p) { (void)SHA1FromFile(p); }},
      {"CheckTextFileType", [](const std::string& p) { (void)CheckTextFileType(p); }},
      {"DetectStringInFile", [](const std::string& p) { (void)DetectStringInFile(p, "x", false, 100); }},
      {"ReadHeaderOfASC",
       [](const std::string& p) {
         std::string title;
         int32_t cols = 0, rows = 0;
         bool a = false, b = false, c = false, d = false;
         (void)ReadHeaderOfASC(p, title, cols, rows, a, b, c, d);
       }},
      {"ReadTemplateFromFile",
       [](const std::string& p) {
         THtmlProducer h(nullptr);
         h.SetTemplate("kept");
         try {
           h.ReadTemplateFromFile(p);
         } catch (const EInOutError&) {
           EXPECT_EQ(h.Template(), "kept");
           throw;
         }
       }},
      {"FileCopyFeedBk",
       [&copy](const std::string& p) { (void)FileCopyFeedBk(p, copy, false, CountIrregularCopyCall); }},
  };
  for (const qyrtest::TIrregularName& n : names) {
    for (const auto& [name, read] : readers) {
      SCOPED_TRACE(testing::Message() << name << ", " << n.What);
      std::string message = "<nothing raised>";
      gIrregularCopyCalls = 0;
      qyrtest::CallWithin(qyrtest::kRefusalSeconds, std::string(name) + " of " + n.What, [&, read = read] {
        try {
          read(n.Path);
        } catch (const EInOutError& e) {
          message = e.Message();
        }
      });
      EXPECT_NE(message.find("\"" + n.Path + "\""), std::string::npos) << message;
      EXPECT_EQ(gIrregularCopyCalls, 0);
      EXPECT_FALSE(std::filesystem::exists(copy));
    }
    SCOPED_TRACE(n.What);
    int32_t crc = -1;
    qyrtest::CallWithin(qyrtest::kRefusalSeconds, "CalcCRC32ofFile of " + n.What, [&] { crc = CalcCRC32ofFile(n.Path); });
    EXPECT_EQ(crc, 0);
  }
  // A regular file still reads, also through a link.
  const std::string file = dir.filePath("three.txt").toStdString(), link = dir.filePath("three-link.txt").toStdString();
  WriteFileAtomically(file, "a\r\nb\r\nc");
  ASSERT_EQ(std::filesystem::is_regular_file(file), true);
  std::filesystem::create_symlink(file, link);
  EXPECT_EQ(CountLinesInTextFile(link), 3);
  EXPECT_EQ(CalcCRC32ofFile(link), CRC32ofBuffer("a\r\nb\r\nc", 7));
  EXPECT_EQ(FileCopyFeedBk(link, copy, false, nullptr), fcOK);
  EXPECT_EQ(ReadWholeFile(copy), "a\r\nb\r\nc");
}
