// Streams, string lists and the text file reader and writer.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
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

namespace {
// The bytes of a file that was written with one pattern and then grown with another, so
// that a byte read shows which of the two it came from.
char ChangedFileByte(int64_t Offset, int64_t Written) {
  return static_cast<char>(Offset < Written ? Offset * 7 + 3 : Offset * 13 + 1);
}

std::string ChangedFileBytes(int64_t From, int64_t To, int64_t Written) {
  std::string s;
  for (int64_t o = From; o < To; ++o) s += ChangedFileByte(o, Written);
  return s;
}

// Cuts the file to Size or appends to it up to Size, in place, as another program would
// while a stream has it open.
void ChangeFileInPlace(const std::string& Name, int64_t Written, int64_t Size) {
  const auto now = static_cast<int64_t>(std::filesystem::file_size(Name));
  if (Size <= now) {
    ASSERT_EQ(::truncate(Name.c_str(), Size), 0);
    return;
  }
  const int fd = ::open(Name.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  const std::string more = ChangedFileBytes(now, Size, Written);
  EXPECT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
  ::close(fd);
}

// Reads from Stream in blocks of Block bytes while its position is below its size, and at
// most Limit bytes: false when the loop has not ended after as many rounds as the bytes
// there can be call for.  Every byte read must be the file's at its place.
bool ReadWhileBelowSize(TFileStream& Stream, int64_t Block, int64_t Limit, int64_t Written, int64_t MostBytes) {
  std::vector<char> buf(static_cast<std::size_t>(Block));
  int64_t rounds = MostBytes / Block + 3, read = 0;
  while (read < Limit && Stream.Position() < Stream.Size()) {
    if (--rounds < 0) return false;
    const int64_t at = Stream.Position();
    const int64_t n = Stream.Read(buf.data(), std::min(Block, Limit - read));
    EXPECT_EQ(std::string(buf.data(), static_cast<std::size_t>(n)), ChangedFileBytes(at, at + n, Written))
        << "read at " << at;
    read += n;
  }
  return true;
}
}  // namespace

// A file cut shorter or grown while a stream reads it, with the stream going on where it
// stands, rewound, stepped back further than its last read, or putting back part of a
// last read that came to the end: a loop reading while the position is below the size
// ends, Size gives the file's size once the stream stepped back, and CopyFrom(Stream, 0)
// and LoadFromStream copy the file as it is.  Blocks of 1000 bytes go through the
// stream's buffer, blocks of 70000 past it.
TEST(Streams, ReadingFileStreamFollowsAFileCutOrGrownUnderIt) {
  enum TStep { GoOn, Rewind, StepBack, PutBack };
  constexpr int64_t All = INT64_MAX;
  const struct {
    const char* What;
    int64_t Written, ReadBefore, Changed, Block;
    TStep Step;
  } cases[] = {
      {"cut behind the position, reading on", 200000, 60000, 50000, 1000, GoOn},
      {"cut behind the position, long reads", 200000, 140000, 50000, 70000, GoOn},
      {"cut behind the position, rewound", 200000, 60000, 50000, 1000, Rewind},
      {"cut behind the position, stepped back", 200000, 60000, 50000, 1000, StepBack},
      {"cut ahead of the position", 200000, 60000, 120000, 1000, GoOn},
      {"cut to nothing", 200000, 60000, 0, 1000, GoOn},
      {"cut to nothing, rewound", 200000, 60000, 0, 1000, Rewind},
      {"cut before anything was read", 200000, 0, 30000, 1000, GoOn},
      {"cut after reading to the end, rewound", 100000, All, 40000, 1000, Rewind},
      {"cut after reading just to the end, put back", 100000, 100000, 40000, 1000, PutBack},
      {"small file in the buffer, cut", 5000, 2000, 3000, 1000, GoOn},
      {"small file in the buffer, cut, rewound", 5000, 2000, 1000, 1000, Rewind},
      {"grown while reading", 100000, 30000, 150000, 1000, GoOn},
      {"grown while reading, rewound", 100000, 30000, 150000, 1000, Rewind},
      {"grown before anything was read", 100000, 0, 150000, 1000, GoOn},
      {"grown after reading to the end, reading on", 100000, All, 150000, 1000, GoOn},
      {"grown after reading to the end, rewound", 100000, All, 150000, 1000, Rewind},
      {"grown after reading to the end, stepped back", 100000, All, 150000, 1000, StepBack},
      {"grown after reading to the end, long reads, rewound", 140000, All, 210000, 70000, Rewind},
      {"small file grown after reading to the end, rewound", 3000, All, 4500, 1000, Rewind},
      {"small file grown after reading to the end, stepped back", 3000, All, 4500, 1000, StepBack},
      {"grown after reading just to the end, put back", 100000, 100000, 150000, 1000, PutBack},
      {"small file grown after reading just to the end, put back", 3000, 3000, 4500, 1000, PutBack},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string name = Path(dir, "changing.bin");
    WriteFileAtomically(name, ChangedFileBytes(0, c.Written, c.Written));
    TFileStream fs(name, fmOpenRead);
    const int64_t most = std::max(c.Written, c.Changed);
    EXPECT_EQ(fs.Size(), c.Written);
    ASSERT_TRUE(ReadWhileBelowSize(fs, c.Block, c.ReadBefore, c.Written, most));
    ChangeFileInPlace(name, c.Written, c.Changed);
    if (c.Step != GoOn) {
      if (c.Step == Rewind) fs.SetPosition(0);
      else fs.Seek(c.Step == StepBack ? -2500 : -500, TSeekOrigin::soCurrent);
      EXPECT_EQ(fs.Size(), c.Changed);
    }
    if (ReadWhileBelowSize(fs, c.Block, All, c.Written, most)) {
      EXPECT_EQ(fs.Size(), c.Changed);
      EXPECT_GE(fs.Position(), c.Changed);
      char x = 0;
      EXPECT_EQ(fs.Read(&x, 1), 0);
    } else {
      ADD_FAILURE() << "the loop reads on for ever";
    }

    const std::string now = ChangedFileBytes(0, c.Changed, c.Written);
    TMemoryStream copy, loaded;
    try {
      EXPECT_EQ(copy.CopyFrom(&fs, 0), c.Changed);
      EXPECT_TRUE(copy.Bytes() == std::vector<uint8_t>(now.begin(), now.end()));
      EXPECT_EQ(fs.Position(), c.Changed);
      EXPECT_EQ(fs.Size(), c.Changed);
      loaded.LoadFromStream(&fs);
      EXPECT_TRUE(loaded.Bytes() == copy.Bytes());
    } catch (const Exception& e) {
      ADD_FAILURE() << "the copy raised: " << e.Message();
    }
  }
}

// Pseudo-random reads, seeks and size questions on a file that is cut and grown in between
// (its bytes depend on their place only): every byte read is the file's; a read that gives
// less than asked, a step back to or before where the last read began and a seek from the
// end leave Size giving the file's size; a loop while the position is below the size ends;
// CopyFrom(Stream, 0) gives the whole file.
TEST(Streams, ReadingFileStreamKeepsToTheFileWhileItChanges) {
  QTemporaryDir dir;
  const std::string name = Path(dir, "moving.bin");
  constexpr int64_t Written = INT64_MAX;  // one pattern for every byte
  int64_t size = 150000;
  WriteFileAtomically(name, ChangedFileBytes(0, size, Written));
  TFileStream fs(name, fmOpenRead);
  uint64_t s = 0x9E3779B97F4A7C15ULL;
  std::vector<char> buf(140000);
  int64_t lastReadFrom = 0;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step << ", file of " << size);
    const uint64_t r = NextOp(s);
    const int64_t pos = fs.Position();
    bool sizeTaken = false;
    switch (r % 8) {
      case 0:
      case 1:
      case 2: {  // reads through the buffer and past it
        const int64_t k = r % 8 == 2 ? static_cast<int64_t>(r >> 8) % 140000 : static_cast<int64_t>(r >> 8) % 900 + 1;
        const int64_t got = fs.Read(buf.data(), k);
        ASSERT_EQ(std::string(buf.data(), static_cast<std::size_t>(got)), ChangedFileBytes(pos, pos + got, Written));
        lastReadFrom = pos;
        sizeTaken = got < k;
        break;
      }
      case 3: {  // a step back, inside the last read or before it
        const int64_t to = std::max<int64_t>(pos - static_cast<int64_t>(r >> 8) % 3000, 0);
        fs.Seek(to - pos, TSeekOrigin::soCurrent);
        sizeTaken = to < pos && to <= lastReadFrom;
        break;
      }
      case 4:
        fs.SetPosition(static_cast<int64_t>(r >> 8) % (size + 1000));
        sizeTaken = fs.Position() < pos && fs.Position() <= lastReadFrom;
        break;
      case 5:
        fs.Seek(-std::min<int64_t>(size, static_cast<int64_t>(r >> 8) % 5000), TSeekOrigin::soEnd);
        sizeTaken = true;
        break;
      case 6: {  // the file is cut or grown by another program
        const int64_t to = static_cast<int64_t>(r >> 8) % 250000;
        ASSERT_NO_FATAL_FAILURE(ChangeFileInPlace(name, Written, to));
        size = to;
        break;
      }
      default:
        if ((r >> 8) % 4 == 0) {
          int64_t rounds = size / 1000 + 3;
          while (fs.Position() < fs.Size()) {
            ASSERT_GE(--rounds, 0) << "the loop reads on for ever";
            const int64_t at = fs.Position(), got = fs.Read(buf.data(), 1000);
            ASSERT_EQ(std::string(buf.data(), static_cast<std::size_t>(got)), ChangedFileBytes(at, at + got, Written));
          }
          ASSERT_GE(fs.Position(), size);
          sizeTaken = true;
        } else {
          TMemoryStream copy;
          ASSERT_EQ(copy.CopyFrom(&fs, 0), size);
          const std::string whole = ChangedFileBytes(0, size, Written);
          ASSERT_TRUE(copy.Bytes() == std::vector<uint8_t>(whole.begin(), whole.end()));
          lastReadFrom = 0;
          sizeTaken = true;
        }
    }
    if (sizeTaken) {
      ASSERT_EQ(fs.Size(), size);
    }
  }
}

// A stream that read a file to its end and was rewound copies it as it is after every
// change: cut, grown again, cut to nothing, grown from nothing.
TEST(Streams, CopyingAReadingFileStreamAfterEachChangeCopiesTheFileAsItIs) {
  QTemporaryDir dir;
  const std::string name = Path(dir, "again.bin");
  constexpr int64_t Written = 90000;
  WriteFileAtomically(name, ChangedFileBytes(0, Written, Written));
  TFileStream fs(name, fmOpenRead);
  for (const int64_t size : {int64_t{90000}, int64_t{20000}, int64_t{80000}, int64_t{0}, int64_t{70000}}) {
    SCOPED_TRACE(size);
    ChangeFileInPlace(name, Written, size);
    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(&fs, 0), size);
    const std::string now = ChangedFileBytes(0, size, Written);
    EXPECT_TRUE(copy.Bytes() == std::vector<uint8_t>(now.begin(), now.end()));
    EXPECT_EQ(fs.Size(), size);
    fs.Seek(-std::min<int64_t>(size, 10), TSeekOrigin::soEnd);
  }
  // A count larger than what is there is still an error.
  fs.SetPosition(0);
  TMemoryStream copy;
  EXPECT_THROW(copy.CopyFrom(&fs, 70001), EReadError);
}

// A stream that stands at the start with its buffer full (it read a byte and stepped back)
// when the file is cut: a whole copy takes only what the file holds now, not the kept
// bytes beyond its new end; the same for loading a memory stream from it.
TEST(Streams, WholeCopyOfAFileCutWhileTheStreamStoodAtItsStart) {
  QTemporaryDir dir;
  const std::string name = Path(dir, "cut.bin");
  constexpr int64_t Written = 200000;
  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "LoadFromStream" : "CopyFrom");
    WriteFileAtomically(name, ChangedFileBytes(0, Written, Written));
    TFileStream fs(name, fmOpenRead);
    char c = 0;
    ASSERT_EQ(fs.Read(&c, 1), 1);
    fs.SetPosition(0);
    ASSERT_EQ(fs.Size(), Written);
    ChangeFileInPlace(name, Written, 100);
    TMemoryStream copy;
    if (load)
      copy.LoadFromStream(&fs);
    else
      EXPECT_EQ(copy.CopyFrom(&fs, 0), 100);
    const std::string now = ChangedFileBytes(0, 100, Written);
    EXPECT_TRUE(copy.Bytes() == std::vector<uint8_t>(now.begin(), now.end()));
    EXPECT_EQ(fs.Position(), 100);
  }
}

// A reader that looks at each byte before it takes it (reads one byte, steps back to where
// that read began, reads it again), on a file cut or grown right after one such look: the
// size it asks for after the step back is the file's, the bytes it reads are the file's,
// and its loop while the position is below the size ends at the file's new end.
TEST(Streams, ALookAheadReaderFollowsAFileCutOrGrownUnderIt) {
  const struct {
    const char* What;
    int64_t Written, At, Changed;
  } cases[] = {
      {"cut ahead of the position", 200000, 1000, 50000},
      {"cut behind the position", 200000, 60000, 50000},
      {"cut to nothing", 200000, 70000, 0},
      {"grown in the middle", 100000, 30000, 150000},
      {"grown at the last byte", 100000, 99999, 150000},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string name = Path(dir, "peeked.bin");
    WriteFileAtomically(name, ChangedFileBytes(0, c.Written, c.Written));
    TFileStream fs(name, fmOpenRead);
    int64_t rounds = std::max(c.Written, c.Changed) + 3;
    bool changed = false;
    while (fs.Position() < fs.Size()) {
      ASSERT_GE(--rounds, 0) << "the loop reads on for ever";
      const int64_t at = fs.Position();
      char looked = 0, taken = 0;
      ASSERT_EQ(fs.Read(&looked, 1), 1);
      ASSERT_EQ(looked, ChangedFileByte(at, c.Written)) << "at " << at;
      if (!changed && at == c.At) {
        ChangeFileInPlace(name, c.Written, c.Changed);
        changed = true;
        fs.Seek(-1, TSeekOrigin::soCurrent);
        ASSERT_EQ(fs.Size(), c.Changed);
      } else {
        fs.Seek(-1, TSeekOrigin::soCurrent);
      }
      if (fs.Read(&taken, 1) == 0) break;
      ASSERT_EQ(taken, ChangedFileByte(at, c.Written)) << "at " << at;
    }
    EXPECT_TRUE(changed);
    EXPECT_GE(fs.Position(), c.Changed);
    EXPECT_EQ(fs.Size(), c.Changed);
    char x = 0;
    EXPECT_EQ(fs.Read(&x, 1), 0);
  }
}

// A seek whose target lies beyond the last position there can be (the sum of the position
// or size and the offset overflows) is refused by every stream alike, with EInOutError,
// and leaves the position where it was.
TEST(Streams, ASeekBeyondTheLastPositionIsRefusedByEveryStream) {
  QTemporaryDir dir;
  const std::string name = Path(dir, "sixteen.bin");
  WriteFileAtomically(name, "0123456789abcdef");
  TMemoryStream memory;
  memory.WriteBuffer("0123456789abcdef", 16);
  TFileStream reading(name, fmOpenRead), writing(name, fmOpenReadWrite);
  const std::string tooLarge = std::strerror(EOVERFLOW);
  const struct {
    TStream* Stream;
    std::string Refusal;
  } streams[] = {
      {&memory, "Cannot seek in memory stream. " + tooLarge},
      {&reading, "Cannot seek in file \"" + name + "\". " + tooLarge},
      {&writing, "Cannot seek in file \"" + name + "\". " + tooLarge},
  };
  const struct {
    TSeekOrigin Origin;
    int64_t Offset;
  } seeks[] = {{TSeekOrigin::soCurrent, INT64_MAX},
               {TSeekOrigin::soCurrent, INT64_MAX - 5},
               {TSeekOrigin::soEnd, INT64_MAX},
               {TSeekOrigin::soEnd, INT64_MAX - 15}};
  for (const auto& s : streams)
    for (const auto& k : seeks) {
      SCOPED_TRACE(testing::Message() << s.Stream->ClassName() << ", origin " << static_cast<int>(k.Origin)
                                      << ", offset " << k.Offset);
      s.Stream->SetPosition(10);
      std::string message = "<nothing raised>";
      try {
        s.Stream->Seek(k.Offset, k.Origin);
      } catch (const EInOutError& e) {
        message = e.Message();
      }
      EXPECT_EQ(message, s.Refusal);
      EXPECT_EQ(s.Stream->Position(), 10);
      char c = 0;
      EXPECT_EQ(s.Stream->Read(&c, 1), 1);
      EXPECT_EQ(c, 'a');
    }
  // A memory stream may stand at the last position; nothing is written behind it.
  EXPECT_EQ(memory.Seek(INT64_MAX - 3, TSeekOrigin::soBeginning), INT64_MAX - 3);
  EXPECT_THROW(memory.Seek(4, TSeekOrigin::soCurrent), EInOutError);
  EXPECT_EQ(memory.Seek(3, TSeekOrigin::soCurrent), INT64_MAX);
  EXPECT_THROW(memory.WriteBuffer("xy", 2), EWriteError);
  EXPECT_EQ(memory.Size(), 16);
  EXPECT_EQ(std::string(memory.Bytes().begin(), memory.Bytes().end()), "0123456789abcdef");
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
