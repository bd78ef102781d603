// Names that are no regular files met by the chemistry readers.  An SD file read through an
// open text file tells where a number is missed by reading the file again by its name; when
// the name has come to stand for a pipe no one writes to (opening it waited for a writer),
// an endless device, the empty device or a folder, the error comes at once, without the
// place, instead of a place counted in other bytes or no error at all.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

#include "chem/QYR_cstruct.h"
#include "platform/TextFile.h"
#include "tests/support/irregular_files.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// One SD record whose first atom has no number where its x coordinate belongs (line 5).
const char* const kSDRecordWithBadAtom =
    "Bad atom\n  test    0101261200\n\n"
    "  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    x.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "M  END\n$$$$\n";

// The message of the error reading the record from F gives, or "<nothing raised>".
std::string SDRecordError(TTextFile& F) {
  TCTab t(nullptr);
  TProps props;
  try {
    t.ReadFromMDLSDFile(F, props);
  } catch (const EInOutError& e) {
    return e.Message();
  }
  return "<nothing raised>";
}

}  // namespace

TEST(IrregularFilesChem, TheSDFilesPlaceIsNotReadFromANameThatIsNoRegularFile) {
  QTemporaryDir dir;
  const std::vector<qyrtest::TIrregularName> names = qyrtest::IrregularNames(dir.path().toStdString());
  ASSERT_FALSE(names.empty()) << "no pipe could be made";
  const std::string bad = "Invalid numeric input \"x.0000\" ";

  // A regular file: the place is told.
  const std::string regular = dir.filePath("bad.sdf").toStdString();
  qyrtest::WriteText(regular, kSDRecordWithBadAtom);
  TTextFile f(regular);
  f.Reset();
  const std::string told = SDRecordError(f);
  EXPECT_NE(told.find(bad + "in record 1, line 5 of file \"" + regular + "\""), std::string::npos) << told;

  for (const qyrtest::TIrregularName& n : names) {
    SCOPED_TRACE(n.What);
    // The file is open when its name is given to something else.
    const std::string path = dir.filePath("renamed.sdf").toStdString();
    std::filesystem::remove(path);
    qyrtest::WriteText(path, kSDRecordWithBadAtom);
    TTextFile g(path);
    g.Reset();
    std::filesystem::remove(path);
    std::filesystem::create_symlink(n.Path, path);
    std::string message;
    qyrtest::CallWithin(qyrtest::kRefusalSeconds, "the SD reader's place of " + n.What,
                        [&] { message = SDRecordError(g); });
    EXPECT_NE(message.find(bad + "in line \""), std::string::npos) << message;
    EXPECT_EQ(message.find("in record"), std::string::npos) << message;
  }
}
