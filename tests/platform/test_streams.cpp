// Streams, string lists and the text file reader and writer.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Classes.h"
#include "platform/TextFile.h"

using namespace qyr;

namespace {
std::string Path(const QTemporaryDir& d, const char* name) { return d.filePath(name).toStdString(); }
}  // namespace

TEST(Streams, MemoryStreamRoundTripAndReadPastEnd) {
  TMemoryStream ms;
  int32_t v = -123456;
  double d = 3.25;
  ms.WriteBuffer(&v, 4);
  ms.WriteBuffer(&d, 8);
  EXPECT_EQ(ms.Size(), 12);
  ms.SetPosition(0);
  int32_t v2;
  double d2;
  ms.ReadBuffer(&v2, 4);
  ms.ReadBuffer(&d2, 8);
  EXPECT_EQ(v2, v);
  EXPECT_EQ(d2, d);
  char c;
  EXPECT_EQ(ms.Read(&c, 1), 0);
  EXPECT_THROW(ms.ReadBuffer(&c, 1), EReadError);
  ms.Seek(-4, TSeekOrigin::soEnd);
  EXPECT_EQ(ms.Position(), 8);
}

TEST(Streams, FileStreamRoundTripAndMissingFile) {
  QTemporaryDir dir;
  std::string name = Path(dir, "data.bin");
  {
    TFileStream fs(name, fmCreate);
    fs.WriteBuffer("hello world", 11);
  }
  {
    TFileStream fs(name, fmOpenReadWrite);
    EXPECT_EQ(fs.Size(), 11);
    fs.Seek(6, TSeekOrigin::soBeginning);
    char buf[5];
    fs.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    fs.Seek(0, TSeekOrigin::soBeginning);
    fs.WriteBuffer("J", 1);
  }
  EXPECT_EQ(ReadWholeFile(name), "Jello world");
  std::string missing = Path(dir, "nope.bin");
  try {
    TFileStream fs(missing, fmOpenRead);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(missing), std::string::npos);
  }
}

TEST(Streams, CreatedFileIsNotHalfWrittenWhenAnExceptionUnwinds) {
  QTemporaryDir dir;
  std::string name = Path(dir, "keep.txt");
  WriteFileAtomically(name, "old content");
  try {
    TFileStream fs(name, fmCreate);
    fs.WriteBuffer("new", 3);
    throw std::runtime_error("failure while writing");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ReadWholeFile(name), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                          std::filesystem::directory_iterator{}), 1);  // no temporary left
}

// Writers create their files with the rights the system gives a new file, without changing
// the process's umask: another thread creating a file meanwhile gets no rights the umask
// forbids, and the umask stays as it was.
TEST(Streams, WritersLeaveTheUmaskToOtherThreads) {
  QTemporaryDir dir;
  const mode_t saved = umask(022);
  // New files and replaced ones, each with the rights it must end with.
  {
    umask(027);
    WriteFileAtomically(Path(dir, "new.txt"), "a");
    umask(022);
    WriteFileAtomically(Path(dir, "kept.txt"), "b");
    chmod(Path(dir, "kept.txt").c_str(), 0604);
    WriteFileAtomically(Path(dir, "kept.txt"), "c");
    const struct {
      const char* name;
      mode_t mode;
    } files[] = {{"new.txt", 0640}, {"kept.txt", 0604}};
    for (const auto& f : files) {
      struct stat st {};
      ASSERT_EQ(stat(Path(dir, f.name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, f.mode) << f.name;
    }
  }
  std::atomic<bool> writing{true};
  std::atomic<int> tooOpen{0}, failed{0};
  // Two writers making temporary files beside their targets, as every writer does.
  std::vector<std::thread> threads;
  for (const char* target : {"one.dat", "two.dat"})
    threads.emplace_back([&, target] {
      for (int i = 0; i < 4000; ++i) {
        std::string temp;
        const int fd = CreateTempFileBeside(Path(dir, target), temp);
        if (fd < 0) {
          ++failed;
          continue;
        }
        ::close(fd);
        ::unlink(temp.c_str());
      }
    });
  // A third thread creating files of its own, as another part of the program would.
  threads.emplace_back([&] {
    const std::string name = Path(dir, "other.dat");
    while (writing) {
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd < 0) continue;
      struct stat st {};
      if (fstat(fd, &st) == 0 && (st.st_mode & 022) != 0) ++tooOpen;
      ::close(fd);
      ::unlink(name.c_str());
    }
  });
  threads[0].join();
  threads[1].join();
  writing = false;
  threads[2].join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(tooOpen.load(), 0);
  EXPECT_EQ(umask(saved), 022u);
  // Every temporary file went.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                          std::filesystem::directory_iterator{}), 2);
}

namespace {
// Pseudo-random operations: the same for every stream they are run on.
uint64_t NextOp(uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}
}  // namespace

// A file stream that only reads keeps a buffer of its own: every read, seek (inside the
// buffer, behind it, before it, from the end, past the end) and size gives what a memory
// stream holding the same bytes gives, across buffer ends and with reads longer than the
// buffer.
TEST(Streams, ReadingFileStreamAgreesWithAMemoryStream) {
  QTemporaryDir dir;
  const std::string name = Path(dir, "bytes.bin");
  std::string bytes(300000, '\0');
  uint64_t s = 0x2545F4914F6CDD1DULL;
  for (char& c : bytes) c = static_cast<char>(NextOp(s));
  WriteFileAtomically(name, bytes);
  TFileStream fs(name, fmOpenRead);
  TMemoryStream ms;
  ms.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  ms.SetPosition(0);
  const int64_t n = static_cast<int64_t>(bytes.size());
  std::vector<char> a(200000), b(200000);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const uint64_t r = NextOp(s);
    switch (r % 7) {
      case 0:
      case 1: {  // short reads, as a reader looking ahead makes them
        const int64_t k = static_cast<int64_t>(r >> 8) % 700;
        const int64_t got = fs.Read(a.data(), k);
        ASSERT_EQ(got, ms.Read(b.data(), k));
        ASSERT_EQ(std::memcmp(a.data(), b.data(), static_cast<std::size_t>(got)), 0);
        break;
      }
      case 2: {  // long reads, also longer than the buffer
        const int64_t k = static_cast<int64_t>(r >> 8) % 200000;
        const int64_t got = fs.Read(a.data(), k);
        ASSERT_EQ(got, ms.Read(b.data(), k));
        ASSERT_EQ(std::memcmp(a.data(), b.data(), static_cast<std::size_t>(got)), 0);
        break;
      }
      case 3: {  // a step back or ahead from here, as a reader gives back what it looked at
        const int64_t back = static_cast<int64_t>(r >> 8) % 5000 - 4000;
        const int64_t to = std::clamp<int64_t>(ms.Position() + back, 0, n + 10) - ms.Position();
        ASSERT_EQ(fs.Seek(to, TSeekOrigin::soCurrent), ms.Seek(to, TSeekOrigin::soCurrent));
        break;
      }
      case 4: {
        const int64_t to = static_cast<int64_t>(r >> 8) % (n + 100);
        ASSERT_EQ(fs.Seek(to, TSeekOrigin::soBeginning), ms.Seek(to, TSeekOrigin::soBeginning));
        break;
      }
      case 5: {
        const int64_t to = -(static_cast<int64_t>(r >> 8) % n);
        ASSERT_EQ(fs.Seek(to, TSeekOrigin::soEnd), ms.Seek(to, TSeekOrigin::soEnd));
        break;
      }
      default:
        ASSERT_EQ(fs.Size(), n);
        ASSERT_EQ(fs.Position(), ms.Position());
    }
    // Where the stream stands, the next byte is the same.
    char x = 0, y = 0;
    ASSERT_EQ(fs.Read(&x, 1), ms.Read(&y, 1));
    ASSERT_EQ(x, y);
  }
  EXPECT_THROW(fs.Seek(-1, TSeekOrigin::soBeginning), EInOutError);
  EXPECT_THROW(fs.WriteBuffer("x", 1), EInOutError);
  EXPECT_EQ(ReadWholeFile(name), bytes);
}

// The size of a file stream: a stream that only reads sees the file grow once it has read
// up to the size it took; one that writes gives the size with what it wrote.
TEST(Streams, FileStreamSizeAfterGrowthAndWrites) {
  QTemporaryDir dir;
  const std::string name = Path(dir, "grow.txt");
  WriteFileAtomically(name, "abc");
  TFileStream in(name, fmOpenRead);
  EXPECT_EQ(in.Size(), 3);
  char buf[8] = {};
  EXPECT_EQ(in.Read(buf, 8), 3);
  {
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "defg", 4), 4);
    ::close(fd);
  }
  EXPECT_EQ(in.Size(), 7);
  EXPECT_EQ(in.Read(buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "defg");

  TFileStream rw(name, fmOpenReadWrite);
  rw.Seek(0, TSeekOrigin::soEnd);
  rw.WriteBuffer("hij", 3);
  EXPECT_EQ(rw.Size(), 10);
  rw.SetPosition(1);
  EXPECT_EQ(rw.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "bcd");
  rw.WriteBuffer("X", 1);
  EXPECT_EQ(rw.Size(), 10);
  TFileStream created(Path(dir, "new.bin"), fmCreate);
  created.WriteBuffer("12345", 5);
  EXPECT_EQ(created.Size(), 5);
  EXPECT_EQ(created.Position(), 5);
}

TEST(TextFiles, LineEndsCrLfLfCrAndReadPastEnd) {
  QTemporaryDir dir;
  std::string name = Path(dir, "lines.txt");
  WriteFileAtomically(name, "one\r\ntwo\nthree\rfour\r\n\r\nlast");
  TTextFile f(name);
  f.Reset();
  std::vector<std::string> lines;
  while (!f.Eof()) lines.push_back(f.ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
  EXPECT_EQ(f.ReadLine(), "");  // past the end: empty, no error
  char c;
  f.Read(c);
  EXPECT_EQ(c, 26);
  f.CloseFile();
}

TEST(TextFiles, WriterUsesCrLfAndNumbersReadBack) {
  QTemporaryDir dir;
  std::string name = Path(dir, "out.txt");
  {
    TTextFile f(name);
    f.Rewrite();
    f.WriteLn("3.5  -2");
    f.Write("x");
    f.CloseFile();
  }
  EXPECT_EQ(ReadWholeFile(name), "3.5  -2\r\nx");
  TTextFile f(name);
  f.Reset();
  double d;
  int32_t i;
  f.Read(d);
  f.Read(i);
  EXPECT_EQ(d, 3.5);
  EXPECT_EQ(i, -2);
  EXPECT_THROW(f.Read(d), EInOutError);  // "x" is not a number
}

TEST(TextFiles, MissingFileRaisesWithName) {
  QTemporaryDir dir;
  std::string name = Path(dir, "missing.txt");
  TTextFile f(name);
  try {
    f.Reset();
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(name), std::string::npos);
  }
}

TEST(StringLists, SortedFindDuplicatesTextAndValues) {
  TStringList sl;
  sl.SetSorted(true);
  sl.Add("pear");
  sl.Add("Apple");
  sl.Add("fig");
  sl.Add("apple");  // ignored duplicate (case-insensitive)
  EXPECT_EQ(sl.Count(), 3);
  EXPECT_EQ(sl[0], "Apple");
  int32_t idx;
  EXPECT_TRUE(sl.Find("FIG", idx));
  EXPECT_EQ(idx, 1);
  sl.Duplicates = TDuplicates::dupError;
  EXPECT_THROW(sl.Add("Pear"), EListError);
  EXPECT_THROW(sl.Get(3), EListError);

  TStringList t;
  t.SetText("a=1\nb=2\r\nc");
  EXPECT_EQ(t.Count(), 3);
  EXPECT_EQ(t.Values("B"), "2");
  t.SetValues("a", "9");
  EXPECT_EQ(t.Text(), "a=9\r\nb=2\r\nc\r\n");
  t.SetCommaText("x, \"y z\",\"q\"\"q\"");
  EXPECT_EQ(t.Count(), 3);
  EXPECT_EQ(t[1], "y z");
  EXPECT_EQ(t[2], "q\"q");
  EXPECT_EQ(t.CommaText(), "x,\"y z\",\"q\"\"q\"");
}

TEST(StringLists, AFirstLineStartingWithByteOrderMarkReadsBackWhole) {
  // The reader takes one mark at the start of a file for the file's own; text that starts
  // with U+FEFF keeps it through a file and a stream.
  QTemporaryDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string& first : {bom + "first", bom, bom + bom + "x", std::string("plain")}) {
    TStringList sl;
    sl.Add(first);
    sl.Add("second");
    sl.SaveToFile(Path(dir, "bom.txt"));
    TStringList back;
    back.LoadFromFile(Path(dir, "bom.txt"));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[0], first);
    EXPECT_EQ(back[1], "second");
    TMemoryStream ms;
    sl.SaveToStream(&ms);
    ms.SetPosition(0);
    TStringList viaStream;
    viaStream.LoadFromStream(&ms);
    ASSERT_EQ(viaStream.Count(), 2);
    EXPECT_EQ(viaStream[0], first);
  }
}

namespace {
struct TCounted : TObject {
  static inline int Alive = 0;
  TCounted() { ++Alive; }
  ~TCounted() override { --Alive; }
};
}  // namespace

TEST(StringLists, MoveKeepsItemsAndOwnedObjects) {
  {
    TStringList sl;
    sl.OwnsObjects = true;
    for (const char* s : {"a", "b", "c", "d"}) sl.AddObject(s, new TCounted);
    TObject* b = sl.Objects(1);
    sl.Move(1, 3);  // the owned object moves along and stays alive
    EXPECT_EQ(sl.CommaText(), "a,c,d,b");
    EXPECT_EQ(sl.Objects(3), b);
    EXPECT_EQ(TCounted::Alive, 4);
    sl.Move(3, 0);
    EXPECT_EQ(sl.CommaText(), "b,a,c,d");
    EXPECT_EQ(sl.Objects(0), b);
    // A bad target raises and loses nothing.
    EXPECT_THROW(sl.Move(1, 4), EListError);
    EXPECT_THROW(sl.Move(-1, 0), EListError);
    EXPECT_EQ(sl.CommaText(), "b,a,c,d");
    sl.SetSorted(true);
    EXPECT_THROW(sl.Move(0, 2), EListError);
    EXPECT_EQ(sl.CommaText(), "a,b,c,d");
    EXPECT_EQ(TCounted::Alive, 4);
  }
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST(StringLists, CopyingAnOwningListFreesEachObjectOnce) {
  {
    TStringList owner;
    owner.OwnsObjects = true;
    owner.AddObject("x", new TCounted);
    owner.AddObject("y", new TCounted);
    TStringList target;
    target.OwnsObjects = true;
    target.AddObject("old", new TCounted);
    target = owner;  // the target's own object goes; the copies stay the owner's
    EXPECT_EQ(TCounted::Alive, 2);
    EXPECT_FALSE(target.OwnsObjects);
    EXPECT_EQ(target.Objects(1), owner.Objects(1));
  }
  EXPECT_EQ(TCounted::Alive, 0);  // and no object was freed twice
}

TEST(StringLists, DelimitedTextRoundTripsAwkwardItems) {
  const std::vector<std::string> items{"plain", "", "two words", "line\nbreak", "tab\there", "a,b", "say \"hi\"", ""};
  TStringList sl;
  for (const auto& s : items) sl.Add(s);
  TStringList back;
  back.SetCommaText(sl.CommaText());
  ASSERT_EQ(back.Count(), static_cast<int32_t>(items.size())) << sl.CommaText();
  for (int32_t i = 0; i < back.Count(); ++i) EXPECT_EQ(back[i], items[static_cast<std::size_t>(i)]) << i;
  back.Delimiter = ';';
  back.SetDelimitedText("x;y z; \"q;r\"");
  EXPECT_EQ(back.Count(), 4);  // a blank separates unquoted items
  EXPECT_EQ(back[3], "q;r");
}

TEST(StringLists, LoadDecodesEachLineOnItsOwn) {
  // A UTF-8 file with one line from an 8-bit program: only that line is Windows-1252.
  TStringStream in("caf\xC3\xA9\r\nna\xEFve\n\xE2\x82\xAC 5\r\x80 6");
  TStringList sl;
  sl.LoadFromStream(&in);
  EXPECT_EQ(sl.Count(), 4);
  EXPECT_EQ(sl.Text(), "caf\xC3\xA9\r\nna\xC3\xAFve\r\n\xE2\x82\xAC 5\r\n\xE2\x82\xAC 6\r\n");
  // The same text read through the text file reader gives the same lines.
  QTemporaryDir dir;
  std::string name = Path(dir, "mixed.txt");
  WriteFileAtomically(name, in.DataString());
  TTextFile f(name);
  f.Reset();
  for (int32_t i = 0; i < sl.Count(); ++i) EXPECT_EQ(f.ReadLine(), sl[i]);
  EXPECT_TRUE(f.Eof());
}
