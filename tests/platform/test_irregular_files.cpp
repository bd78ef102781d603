// Names that are no regular files given to every reader of the platform that opens a file
// by name: a pipe no one writes to (opening it waited for a writer), the endless devices
// (read until memory ran out), the empty device, a folder, a link to a pipe.  Each reader
// refuses at once with EInOutError naming the file; the picture size reader gives no size.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/TextFile.h"
#include "tests/support/irregular_files.h"

using namespace qyr;

namespace {

struct TPlatformReader {
  const char* Name;
  std::function<void(const std::string&)> Read;
};

std::vector<TPlatformReader> PlatformReaders() {
  return {
      {"TFileStream", [](const std::string& p) { TFileStream fs(p, fmOpenRead); }},
      {"TFileStream, share flags", [](const std::string& p) { TFileStream fs(p, fmOpenRead | fmShareDenyWrite); }},
      {"TTextFile", [](const std::string& p) {
         TTextFile f(p);
         f.Reset();
       }},
      {"TStringList", [](const std::string& p) {
         TStringList sl;
         sl.LoadFromFile(p);
       }},
      {"TMemoryStream", [](const std::string& p) {
         TMemoryStream ms;
         ms.LoadFromFile(p);
       }},
      {"ReadWholeFile", [](const std::string& p) { (void)ReadWholeFile(p); }},
      {"TBitmap", [](const std::string& p) {
         TBitmap b;
         b.LoadFromFile(p);
       }},
      {"TBitmap, JPEG", [](const std::string& p) {
         TBitmap b;
         b.LoadFromJPEGFile(p, 0);
       }},
      {"TJPEGImage", [](const std::string& p) {
         TJPEGImage j;
         j.LoadFromFile(p);
       }},
      {"TMetafile", [](const std::string& p) {
         TMetafile m;
         m.LoadFromFile(p);
       }},
  };
}

}  // namespace

TEST(IrregularFiles, EveryPlatformReaderRefusesANameThatIsNoRegularFileAtOnce) {
  QTemporaryDir dir;
  const std::vector<qyrtest::TIrregularName> names = qyrtest::IrregularNames(dir.path().toStdString());
  ASSERT_FALSE(names.empty()) << "no pipe could be made";
  for (const qyrtest::TIrregularName& n : names)
    for (const TPlatformReader& r : PlatformReaders()) {
      SCOPED_TRACE(testing::Message() << r.Name << ", " << n.What);
      std::string message = "<nothing raised>";
      qyrtest::CallWithin(qyrtest::kRefusalSeconds, std::string(r.Name) + " of " + n.What, [&] {
        try {
          r.Read(n.Path);
        } catch (const EInOutError& e) {
          message = e.Message();
        }
      });
      EXPECT_NE(message.find("\"" + n.Path + "\""), std::string::npos) << message;
    }
  // The picture holder picks the class by the extension: links named as pictures.
  for (const qyrtest::TIrregularName& n : names)
    for (const char* ext : {".bmp", ".png", ".jpg", ".svg"}) {
      const std::string link = dir.filePath(QString("named") + ext).toStdString();
      std::filesystem::remove(link);
      ASSERT_EQ(symlink(n.Path.c_str(), link.c_str()), 0);
      SCOPED_TRACE(testing::Message() << n.What << " as " << ext);
      TPicture pic;
      qyrtest::CallWithin(qyrtest::kRefusalSeconds, "TPicture of " + n.What,
                          [&] { EXPECT_THROW(pic.LoadFromFile(link), EInOutError); });
      EXPECT_EQ(pic.Graphic(), nullptr);
      TSize s{1, 1};
      qyrtest::CallWithin(qyrtest::kRefusalSeconds, "ReadPictureSize of " + n.What, [&] { s = ReadPictureSize(link); });
      EXPECT_EQ(s, TSize{});
    }
}

// A refused name leaves the reader's object as it was; a link to a regular file still
// reads, and a file stream that writes may still be opened on a device.
TEST(IrregularFiles, RefusalKeepsTheObjectAndRegularFilesStillRead) {
  QTemporaryDir dir;
  const std::vector<qyrtest::TIrregularName> names = qyrtest::IrregularNames(dir.path().toStdString());
  ASSERT_FALSE(names.empty());
  TStringList sl;
  sl.Add("kept");
  TBitmap b(4, 2);
  b.Canvas()->SetPixels(0, 0, clLime);
  TTextFile open(dir.filePath("open.txt").toStdString());
  WriteFileAtomically(open.FileName(), "first\r\nsecond\r\n");
  open.Reset();
  (void)open.ReadLine();
  for (const qyrtest::TIrregularName& n : names) {
    SCOPED_TRACE(n.What);
    qyrtest::CallWithin(qyrtest::kRefusalSeconds, "readers of " + n.What, [&] {
      EXPECT_THROW(sl.LoadFromFile(n.Path), EInOutError);
      EXPECT_THROW(b.LoadFromFile(n.Path), EInOutError);
    });
    EXPECT_EQ(sl.Text(), "kept\r\n");
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clLime);
  }
  EXPECT_EQ(open.ReadLine(), "second");

  const std::string file = dir.filePath("plain.txt").toStdString(), link = dir.filePath("link.txt").toStdString();
  WriteFileAtomically(file, "a\r\nb\r\n");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  TStringList viaLink;
  viaLink.LoadFromFile(link);
  EXPECT_EQ(viaLink.Count(), 2);
  TFileStream fs(link, fmOpenRead);
  EXPECT_EQ(fs.Size(), 6);
  if (access("/dev/null", W_OK) == 0) {
    TFileStream out("/dev/null", fmOpenWrite);
    EXPECT_NO_THROW(out.WriteBuffer("x", 1));
  }
}
