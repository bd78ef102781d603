// A file stream that only reads (fmOpenRead, with its own buffer and the size it keeps)
// against a memory stream holding the same bytes, and against the file itself while the
// file is cut shorter, grown and rewritten under the stream.
//
// The input: three bytes giving the file's size (little-endian, up to kMaxFile), a byte
// giving the length of a pattern (below 64) and the pattern; the file's byte at offset i
// is the pattern's byte at i modulo its length mixed with a value of i, so that a byte
// read from the wrong place shows.  Then operations, one byte each (kind in the low four
// bits, a variant in the high four) followed by their arguments (counts and offsets, see
// Script::Count and Script::SeekOffset).
//
// While the file is as it was when the stream was opened, every result (bytes, counts,
// positions, sizes, exceptions by class) must be the memory stream's, seeks beyond the end
// included, but for a seek before the start (the memory stream goes to 0, the file stream
// refuses it, as the system does) and one so far beyond the end that the file system
// refuses it.  Once the file has changed, the promises of the class
// are checked:
// - every byte read is one the file held at its place since the stream was opened (kept
//   bytes of a place written again may be old ones);
// - a read that gives less than asked has come to the file's end;
// - Size gives the file's size where the stream keeps no size (after a short read, a
//   size at or below the position, coming to the size kept, a step back other than into
//   the bytes of the last read) and otherwise the size it keeps or the file's;
// - a seek goes where it is sent (from the file's size for a seek from the end), or is
//   refused with EInOutError, leaving the position, where the target lies before the
//   start or beyond the last position there can be, or far beyond the end where the file
//   system refuses it;
// - a loop reading while Position() < Size() ends, at the end of the file;
// - CopyFrom(Stream, 0) copies as many bytes as the file holds.
#include <fcntl.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

namespace {

using namespace qyr;

constexpr int64_t kBlock = 65536;         // the buffer of a stream that reads
constexpr int64_t kMaxFile = 512 * 1024;  // files and what is appended stay below this
constexpr int64_t kMaxRead = 1 << 20;     // the largest count of a single read
constexpr int kMaxOps = 96;
// Offsets from here on may be beyond what the file system takes (ext4 refuses 2^44).
constexpr int64_t kFarOffset = int64_t{1} << 40;
constexpr std::size_t kMaxChanges = 10;  // changes of the file while one stream has it open
constexpr std::size_t kMaxAllChanges = 40;

// The harness's loops over every byte of a file stay out of the coverage the fuzzing
// engine follows: traced, they would take most of its time and tell it nothing.
#if defined(__clang__)
#define QYR_FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define QYR_FUZZ_UNTRACED
#endif

// Sums and differences of counts and positions, held at the ends of the range.
int64_t Plus(int64_t A, int64_t B) {
  int64_t r = 0;
  return __builtin_add_overflow(A, B, &r) ? (B > 0 ? INT64_MAX : INT64_MIN) : r;
}
int64_t Minus(int64_t A, int64_t B) {
  int64_t r = 0;
  return __builtin_sub_overflow(A, B, &r) ? (B < 0 ? INT64_MAX : INT64_MIN) : r;
}

// The file's bytes: the pattern's byte at Offset mixed with a value of Offset and of the
// generation Gen that wrote it (every change writes a new one).
constexpr uint32_t kMixStep = 0x9E3779B1u, kMixGen = 0x85EBCA77u;

char FileByte(const std::string& Pattern, int64_t Offset, uint32_t Gen) {
  const auto mix = static_cast<uint32_t>(Offset) * kMixStep + Gen * kMixGen;
  const char p = Pattern.empty() ? 0 : Pattern[static_cast<std::size_t>(Offset) % Pattern.size()];
  return static_cast<char>(p ^ static_cast<char>(mix >> 24));
}

// FileByte for the offsets From up to To, into Dest (indexed by offset).
QYR_FUZZ_UNTRACED void FillFileBytes(char* Dest, const std::string& Pattern, int64_t From, int64_t To, uint32_t Gen) {
  const std::size_t n = Pattern.size();
  std::size_t j = n ? static_cast<std::size_t>(From) % n : 0;
  uint32_t mix = static_cast<uint32_t>(From) * kMixStep + Gen * kMixGen;
  for (int64_t i = From; i < To; ++i, mix += kMixStep) {
    Dest[i] = static_cast<char>((n ? Pattern[j] : 0) ^ static_cast<char>(mix >> 24));
    if (n && ++j == n) j = 0;
  }
}

enum class Kind { Read, ReadBuffer, Seek, Position, Size, CopyCount, CopyWhole, Loop, Append, Cut, Rewrite, Reopen };

const char* KindName(Kind K) {
  static const char* const names[] = {"Read",        "ReadBuffer", "Seek",   "Position", "Size",    "CopyFrom(n)",
                                      "CopyFrom(0)", "read loop",  "append", "cut",      "rewrite", "reopen"};
  return names[static_cast<int>(K)];
}

struct Op {
  Kind K = Kind::Position;
  int64_t N = 0;       // the count; the block of a loop; the bytes appended, cut or rewritten
  int64_t Offset = 0;  // of a seek; the bytes a rewrite grows by
  TSeekOrigin Origin = TSeekOrigin::soBeginning;
  bool Load = false;  // CopyWhole: TMemoryStream::LoadFromStream instead of CopyFrom(Stream, 0)
};

// What an operation gave on one stream.
struct Outcome {
  int64_t Value = 0;                       // a count, a position or a size
  const std::type_info* Raised = nullptr;  // the class of the library's exception raised
  std::string Bytes;                       // what was read or copied
  int64_t PosBefore = 0, PosAfter = 0;
  std::vector<std::pair<int64_t, int64_t>> Reads;  // a loop's reads: where each began, what it gave
  bool Ended = true;                               // a loop ended within its rounds
};

std::string OriginName(TSeekOrigin O) {
  return O == TSeekOrigin::soBeginning ? "soBeginning" : O == TSeekOrigin::soCurrent ? "soCurrent" : "soEnd";
}

std::string Describe(int Index, const Op& O) {
  std::string s = "operation " + std::to_string(Index) + " (" + KindName(O.K);
  if (O.K == Kind::Seek)
    s += " " + std::to_string(O.Offset) + " from " + OriginName(O.Origin);
  else if (O.K == Kind::Rewrite)
    s += " the last " + std::to_string(O.N) + ", grown by " + std::to_string(O.Offset);
  else if (O.K == Kind::CopyWhole)
    s += O.Load ? " by LoadFromStream" : "";
  else if (O.K != Kind::Position && O.K != Kind::Size && O.K != Kind::Reopen)
    s += " " + std::to_string(O.N);
  return s + ")";
}

std::vector<char>& ReadBuffer() {
  static std::vector<char> buf(static_cast<std::size_t>(kMaxRead));
  return buf;
}

std::string BytesOf(const TMemoryStream& S) { return {reinterpret_cast<const char*>(S.Memory()), S.Bytes().size()}; }

// Runs O on S (no file changes here).  Only the library's exceptions may leave a stream;
// their class is kept.
Outcome Apply(TStream& S, const Op& O, int64_t LoopRounds) {
  Outcome r;
  r.PosBefore = S.Position();
  char* buf = ReadBuffer().data();
  try {
    switch (O.K) {
      case Kind::Read:
        r.Value = S.Read(buf, O.N);
        if (r.Value > 0) r.Bytes.assign(buf, static_cast<std::size_t>(r.Value));
        break;
      case Kind::ReadBuffer: try { S.ReadBuffer(buf, O.N);
        } catch (const Exception&) {
          const int64_t got = S.Position() - r.PosBefore;
          if (got > 0 && got <= O.N) r.Bytes.assign(buf, static_cast<std::size_t>(got));
          throw;
        }
        if (O.N > 0) r.Bytes.assign(buf, static_cast<std::size_t>(O.N));
        break;
      case Kind::Seek: r.Value = S.Seek(O.Offset, O.Origin); break;
      case Kind::Position: r.Value = S.Position(); break;
      case Kind::Size: r.Value = S.Size(); break;
      case Kind::CopyCount:
      case Kind::CopyWhole: {
        TMemoryStream to;
        try {
          if (O.K == Kind::CopyCount) {
            r.Value = to.CopyFrom(&S, O.N);
          } else if (O.Load) {
            to.LoadFromStream(&S);
            r.Value = to.Size();
          } else {
            r.Value = to.CopyFrom(&S, 0);
          }
        } catch (const Exception&) {
          r.Bytes = BytesOf(to);
          throw;
        }
        r.Bytes = BytesOf(to);
        break;
      }
      case Kind::Loop:
        r.Ended = false;
        for (int64_t round = 0; round <= LoopRounds; ++round) {
          if (S.Position() >= S.Size()) {
            r.Ended = true;
            break;
          }
          const int64_t at = S.Position();
          const int64_t got = S.Read(buf, O.N);
          r.Reads.emplace_back(at, got);
          if (got > 0) r.Bytes.append(buf, static_cast<std::size_t>(got));
        }
        r.Value = static_cast<int64_t>(r.Reads.size());
        break;
      default: break;
    }
  } catch (const Exception& e) {
    r.Raised = &typeid(e);
  } catch (const std::exception& e) {
    fuzz::Finding("file_stream", std::string(KindName(O.K)) + " raised a foreign exception: " + e.what());
  }
  r.PosAfter = S.Position();
  return r;
}

std::string RaisedName(const Outcome& R) {
  if (!R.Raised) return "nothing";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(R.Raised->name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? name.get() : R.Raised->name();
}

// Where the stream stands, the file's size, the size the stream keeps as far as known
// (else the file's) and where the last read began and ended: the places counts and seeks
// are given relative to.
struct Places {
  int64_t Pos = 0, End = 0, KeptSize = 0, LastFrom = 0, LastEnd = 0;
};

class Script {
 public:
  Script(const uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}

  bool Empty() const { return FSize == 0; }
  uint8_t Byte() { return fuzz::TakeByte(FData, FSize); }
  int64_t Bytes(int N) {
    int64_t v = 0;
    for (int i = 0; i < N; ++i) v |= static_cast<int64_t>(Byte()) << (8 * i);
    return v;
  }
  int64_t SignedByte() { return static_cast<int8_t>(Byte()); }

  // A count: small, 8, 16 or 24 bits wide, near a multiple of the buffer, near the
  // distance from the position to the file's end or the size kept, to the next multiple
  // of the buffer's size or to the end of the buffer the last read may have filled, or a
  // special value.
  int64_t Count(const Places& P) {
    const uint8_t s = Byte();
    switch (s & 7) {
      case 0: return s >> 3;
      case 1: return Byte();
      case 2: return Bytes(2);
      case 3: return Bytes(3);
      case 4: return kBlock * ((s >> 3) & 7) + SignedByte();
      case 5: return Plus(Minus((s >> 3) & 1 ? P.KeptSize : P.End, P.Pos), SignedByte());
      case 6:
        return Plus((s >> 3) & 1 ? kBlock - P.Pos % kBlock : Minus(Plus(P.LastFrom, kBlock), P.Pos), SignedByte());
      default: {
        static const int64_t special[] = {
            -1,         0,         1,         -kBlock,       kBlock - 1,       kBlock,           kBlock + 1,
            2 * kBlock, INT64_MAX, INT64_MIN, INT64_MAX / 2, int64_t{1} << 44, int64_t{1} << 62, -(int64_t{1} << 40)};
        return special[(s >> 3) % std::size(special)];
      }
    }
  }

  // The offset of a seek from Base (0, the position or the file's size): a small or 24-bit
  // step, a target given as a count or near the last read (its start, its end, the end of
  // the buffer it may have filled), or a value at the ends of the range.
  int64_t SeekOffset(int64_t Base, const Places& P) {
    const uint8_t s = Byte();
    switch (s & 3) {
      case 0: return SignedByte();
      case 1: return (Bytes(3) << 40) >> 40;
      case 2: {
        const int64_t near[] = {P.LastFrom, P.LastEnd, Plus(P.LastFrom, kBlock)};
        const int sub = (s >> 2) & 3;
        return Minus(sub == 3 ? Count(P) : Plus(near[sub], SignedByte()), Base);
      }
      default: {
        // Targets just before the start, at the start, beyond the end, at and beyond the last
        // position there can be, and offsets at the ends of the range.
        const int64_t special[] = {INT64_MAX,
                                   INT64_MIN,
                                   -Base - 1,
                                   -Base,
                                   P.End - Base + kMaxFile,
                                   (int64_t{1} << 44) - Base,
                                   (int64_t{1} << 62) - Base,
                                   INT64_MAX - Base,
                                   Base > 0 ? INT64_MAX - (Base - 1) : INT64_MAX,
                                   INT64_MIN + 1,
                                   -(int64_t{1} << 40)};
        return special[(s >> 2) % std::size(special)];
      }
    }
  }

 private:
  const uint8_t* FData;
  std::size_t FSize;
};

// The file, the stream reading it, the memory stream holding what the file holds, and
// what is known of the stream from outside.
class Harness {
 public:
  Harness(int64_t Size, std::string Pattern) : FPattern(std::move(Pattern)) {
    FMemory.SetSize(Size);
    FillFileBytes(Content(), FPattern, 0, Size, 0);
    FChanges.push_back({0, Size, 0, Size});
    FName = fuzz::InputFile(FMemory.Memory(), static_cast<std::size_t>(Size), ".stream");
    Reopen();
  }

  int64_t Pos() const { return FPos; }
  // The file's size; the memory stream holds what the file holds.
  int64_t End() const { return static_cast<int64_t>(FMemory.Bytes().size()); }
  Places Where() const { return {FPos, End(), FKeptSize.value_or(End()), FLastFrom, FLastEnd}; }

  void Run(int Index, const Op& O) {
    FIndex = Index;
    FOp = O;
    switch (O.K) {
      case Kind::Append: ChangeFile(End(), End() + std::clamp<int64_t>(O.N, 0, kMaxFile - End())); break;
      case Kind::Cut: ChangeFile(End() - std::clamp<int64_t>(O.N, End() > 0 ? 1 : 0, End()), -1); break;
      case Kind::Rewrite:
        ChangeFile(End() - std::clamp<int64_t>(O.N, 0, End()),
                   End() + std::clamp<int64_t>(O.Offset, 0, kMaxFile - End()));
        break;
      case Kind::Reopen: Reopen(); break;
      default: Operate(O);
    }
    if (FStream->Position() != FPos)
      Fail("the stream stands at " + std::to_string(FStream->Position()) + ", not at " + std::to_string(FPos));
  }

 private:
  // A change of the file: bytes of generation Gen written from From up to To, or the file
  // cut to From (To < 0); Size is the file's size after it.
  struct Change {
    int64_t From, To;
    uint32_t Gen;
    int64_t Size;
  };

  [[noreturn]] void Fail(const std::string& What) const {
    fuzz::Finding("file_stream", Describe(FIndex, FOp) + (FChanged ? " on a changed file of " : " on a file of ") +
                                     std::to_string(End()) + " bytes at " + std::to_string(FPos) + ": " + What);
  }

  char* Content() { return reinterpret_cast<char*>(FMemory.Memory()); }
  const char* Content() const { return reinterpret_cast<const char*>(FMemory.Memory()); }

  void Reopen() {
    FStream.reset();
    FStream = std::make_unique<TFileStream>(FName, fmOpenRead);
    FOpened = FChanges.size() - 1;
    FChanged = false;
    KeepNone();
    FPos = FLastFrom = FLastEnd = 0;
    FMemory.SetPosition(0);
  }

  // Writes bytes of a new generation from From up to To, or cuts the file to From (To < 0),
  // in place, as another program would while the stream has it open.
  void ChangeFile(int64_t From, int64_t To) {
    if (FChanges.size() - FOpened > kMaxChanges || FChanges.size() >= kMaxAllChanges) return;
    const auto gen = static_cast<uint32_t>(FChanges.size());
    if (To < 0) {
      if (::truncate(FName.c_str(), static_cast<off_t>(From)) != 0) Fail("cannot cut the file");
      FMemory.SetSize(From);
    } else {
      if (To > End()) FMemory.SetSize(To);
      FillFileBytes(Content(), FPattern, From, To, gen);
      const int fd = ::open(FName.c_str(), O_WRONLY);
      bool written = fd >= 0;
      for (int64_t at = From; written && at < To;) {
        const ssize_t n = ::pwrite(fd, Content() + at, static_cast<std::size_t>(To - at), at);
        written = n > 0;
        at += n;
      }
      if (fd >= 0) ::close(fd);
      if (!written) Fail("cannot write the file");
    }
    FChanges.push_back({From, To, gen, End()});
    FMemory.SetPosition(FPos);
    FChanged = true;
  }

  // B was the file's byte at At at some time since the stream was opened.
  QYR_FUZZ_UNTRACED bool Held(int64_t At, char B) const {
    bool there = false;
    uint32_t gen = 0;
    for (std::size_t c = 0; c < FChanges.size(); ++c) {
      const Change& ch = FChanges[c];
      if (ch.To < 0) {
        there = there && At < ch.From;
      } else if (At >= ch.From && At < ch.To) {
        there = true;
        gen = ch.Gen;
      }
      if (c >= FOpened && there && FileByte(FPattern, At, gen) == B) return true;
    }
    return false;
  }

  // The bytes B read from position From are bytes the file held at their places since
  // the stream was opened (the file's bytes now, where it has not changed).
  QYR_FUZZ_UNTRACED bool FromTheFile(int64_t From, const std::string& B) const {
    const auto n = static_cast<int64_t>(B.size());
    if (n == 0 || (From + n <= End() && std::memcmp(B.data(), Content() + From, B.size()) == 0)) return true;
    for (int64_t i = 0; i < n; ++i)
      if (!(From + i < End() && Content()[From + i] == B[i]) && !Held(From + i, B[i])) return false;
    return true;
  }

  // Size may give Value: the file's size; above the position, also a size the stream may
  // keep.
  bool SizeMayBe(int64_t Value) const {
    if (Value == End()) return true;
    if (Value <= FPos) return false;
    if (FKeptSize == Value) return true;
    return FKeptSince && std::any_of(FChanges.begin() + static_cast<std::ptrdiff_t>(*FKeptSince), FChanges.end(),
                                     [&](const Change& c) { return c.Size == Value; });
  }

  std::string KeptText() const {
    std::string s;
    if (FKeptSize) s += " nor the size kept, " + std::to_string(*FKeptSize);
    if (FKeptSince) s += " nor one the file had since change " + std::to_string(*FKeptSince);
    return s;
  }

  void Operate(const Op& O) {
    // A loop reads in blocks large enough to end in a few hundred rounds.
    int64_t most = 0;
    for (std::size_t c = FOpened; c < FChanges.size(); ++c) most = std::max(most, FChanges[c].Size);
    Op op = O;
    int64_t rounds = 0;
    if (op.K == Kind::Loop) {
      op.N = std::clamp<int64_t>(op.N, std::max<int64_t>(most - FPos, 0) / 512 + 1, kMaxRead);
      rounds = std::max<int64_t>(most - FPos, 0) / op.N + 3;
      FOp = op;
    }
    const Target target = TargetOf(op);
    const Outcome f = Apply(*FStream, op, rounds);
    if (f.PosBefore != FPos) Fail("the stream stood elsewhere before");
    if (!FChanged) {
      const Outcome m = Apply(FMemory, op, rounds);
      if (!SeekEachRefusesItsOwnWay(op, target, f, m)) Agree(f, m);
    } else {
      Keep(op, f, target);
    }
    Follow(op, f, target);
    FMemory.SetPosition(FPos);
  }

  // Where a seek goes (from the file's size for a seek from the end).
  struct Target {
    int64_t At = 0;
    bool Overflows = false;
  };
  Target TargetOf(const Op& O) const {
    Target t;
    if (O.K != Kind::Seek) return t;
    const int64_t base = O.Origin == TSeekOrigin::soBeginning ? 0 : O.Origin == TSeekOrigin::soCurrent ? FPos : End();
    t.Overflows = __builtin_add_overflow(base, O.Offset, &t.At);
    return t;
  }

  // Seeks the two streams answer each in its own way: before the start the memory stream
  // goes to 0 and the file stream refuses (as the system does); far beyond the end the
  // file system may refuse an offset the memory stream takes.  A refusal leaves the file
  // stream where it was.
  bool SeekEachRefusesItsOwnWay(const Op& O, const Target& T, const Outcome& F, const Outcome& M) const {
    if (O.K != Kind::Seek || T.Overflows) return false;
    const bool before = T.At < 0, far = T.At >= kFarOffset;
    if (!before && !far) return false;
    if (!F.Raised && !before) return false;  // taken: the memory stream's answer holds
    if (F.Raised != &typeid(EInOutError) || F.PosAfter != FPos)
      Fail("a seek to " + std::to_string(T.At) + " raised " + RaisedName(F) + " and went to " +
           std::to_string(F.PosAfter));
    if (before && (M.Raised || M.PosAfter != 0)) Fail("the memory stream did not go to 0 on a seek before the start");
    return true;
  }

  // The file is as it was opened: everything is the memory stream's.
  void Agree(const Outcome& F, const Outcome& M) const {
    if (F.Raised != M.Raised) Fail("the file stream raised " + RaisedName(F) + ", the memory stream " + RaisedName(M));
    if (F.Value != M.Value)
      Fail("the file stream gave " + std::to_string(F.Value) + ", the memory stream " + std::to_string(M.Value));
    if (F.Bytes != M.Bytes)
      Fail("the bytes differ (" + std::to_string(F.Bytes.size()) + " and " + std::to_string(M.Bytes.size()) + ")");
    if (F.PosAfter != M.PosAfter)
      Fail("the file stream went to " + std::to_string(F.PosAfter) + ", the memory stream to " +
           std::to_string(M.PosAfter));
    if (F.Ended != M.Ended || F.Reads != M.Reads) Fail("the read loops differ");
    if (!F.Ended) Fail("the read loop does not end");
  }

  // A short read has come to the end of the file.
  void ShortReadAtEnd(int64_t At, int64_t Got) const {
    if (At + Got < End())
      Fail("a read from " + std::to_string(At) + " gave " + std::to_string(Got) + " bytes, short of the file's end");
  }

  void BytesFromTheFile(int64_t At, const std::string& B) const {
    if (!FromTheFile(At, B))
      Fail(std::to_string(B.size()) + " bytes read from " + std::to_string(At) + " were never the file's there");
  }

  // The file has changed since the stream was opened: what the class promises then.
  void Keep(const Op& O, const Outcome& F, const Target& T) {
    const bool expectRaise = O.K == Kind::Seek && (T.Overflows || T.At < 0);
    const bool mayFail = O.K == Kind::ReadBuffer || O.K == Kind::CopyCount;  // with EReadError
    // The file system may refuse an offset far beyond the end.
    const bool mayBeRefused = O.K == Kind::Seek && !T.Overflows && T.At >= kFarOffset;
    if (F.Raised && mayBeRefused) {
      if (F.Raised != &typeid(EInOutError) || F.PosAfter != FPos)
        Fail("a seek far beyond the end raised " + RaisedName(F) + " and went to " + std::to_string(F.PosAfter));
      return;
    }
    if (F.Raised && !expectRaise && !(mayFail && F.Raised == &typeid(EReadError))) Fail("raised " + RaisedName(F));
    if (expectRaise && (F.Raised != &typeid(EInOutError) || F.PosAfter != FPos))
      Fail("a seek that overflows or goes before the start raised " + RaisedName(F) + " and went to " +
           std::to_string(F.PosAfter));
    switch (O.K) {
      case Kind::Read:
        if (F.Value < 0 || F.Value > std::max<int64_t>(O.N, 0)) Fail("gave " + std::to_string(F.Value));
        BytesFromTheFile(FPos, F.Bytes);
        if (F.Value < O.N) ShortReadAtEnd(FPos, F.Value);
        if (F.PosAfter != FPos + F.Value) Fail("went to " + std::to_string(F.PosAfter));
        break;
      case Kind::ReadBuffer:
      case Kind::CopyCount:
        BytesFromTheFile(FPos, F.Bytes);
        if (F.Raised) {
          if (F.PosAfter < FPos || F.PosAfter - FPos >= O.N)
            Fail("a refused read went to " + std::to_string(F.PosAfter));
          ShortReadAtEnd(FPos, F.PosAfter - FPos);
        } else {
          const int64_t n = std::max<int64_t>(O.N, 0);
          if (static_cast<int64_t>(F.Bytes.size()) != n || F.PosAfter != FPos + n)
            Fail("gave " + std::to_string(F.Bytes.size()) + " bytes and went to " + std::to_string(F.PosAfter));
        }
        break;
      case Kind::Seek:
        if (!expectRaise && (F.Value != T.At || F.PosAfter != T.At))
          Fail("gave " + std::to_string(F.Value) + " and went to " + std::to_string(F.PosAfter));
        break;
      case Kind::Size:
        if (F.PosAfter != FPos) Fail("Size moved the stream to " + std::to_string(F.PosAfter));
        if (!SizeMayBe(F.Value))
          Fail("gave the size " + std::to_string(F.Value) + ", not the file's " + std::to_string(End()) + KeptText());
        break;
      case Kind::Position:
        if (F.Value != FPos) Fail("Position gave " + std::to_string(F.Value));
        break;
      case Kind::CopyWhole:
        if (static_cast<int64_t>(F.Bytes.size()) != End() || F.Value != End())
          Fail("copied " + std::to_string(F.Bytes.size()) + " bytes of a file of " + std::to_string(End()));
        BytesFromTheFile(0, F.Bytes);
        if (F.PosAfter != End()) Fail("a whole copy left the stream at " + std::to_string(F.PosAfter));
        break;
      case Kind::Loop: {
        if (!F.Ended) Fail("the read loop does not end after " + std::to_string(F.Reads.size()) + " rounds");
        if (F.PosAfter != FPos + static_cast<int64_t>(F.Bytes.size()))
          Fail("the read loop went to " + std::to_string(F.PosAfter));
        for (std::size_t i = 0, at = 0; i < F.Reads.size(); ++i) {
          const auto [from, got] = F.Reads[i];
          if (got < 0 || got > O.N) Fail("a read of the loop gave " + std::to_string(got));
          BytesFromTheFile(from, F.Bytes.substr(at, static_cast<std::size_t>(got)));
          if (got < O.N) ShortReadAtEnd(from, got);
          at += static_cast<std::size_t>(got);
        }
        // The loop ended where the size was taken anew: the stream stands at the end.
        char c = 0;
        if (FStream->Size() != End() || FStream->Position() < End() || FStream->Read(&c, 1) != 0)
          Fail("after the read loop the stream stands at " + std::to_string(FStream->Position()) + " of a size of " +
               std::to_string(FStream->Size()) + " and reads on");
        break;
      }
      default: break;
    }
  }

  // What is known of the stream after O: its position, the bytes of its last read and the
  // sizes it may keep (from what the class tells: where it may have taken the size
  // without that showing here, every size the file had since then is allowed).
  void Follow(const Op& O, const Outcome& F, const Target& T) {
    const int64_t from = FPos;
    const std::size_t now = FChanges.size() - 1;
    FPos = F.PosAfter;
    switch (O.K) {
      case Kind::Read:
      case Kind::ReadBuffer:
      case Kind::CopyCount:
        if (O.N <= 0) break;
        FLastFrom = from;  // for a copy in blocks: the span of all its reads
        FLastEnd = FPos;
        if (FPos - from < O.N) {
          KeepNone();  // the last read came to the end of the file
        } else {
          // Coming to the size kept, the stream keeps none; a read that met the end of the
          // file, or handed out kept bytes while none was kept, took the file's size, which
          // it keeps if it stopped below it.
          if (FKeptSize && FPos >= *FKeptSize) FKeptSize.reset();
          if (!FKeptSince && FPos < End()) FKeptSince = now;
        }
        break;
      case Kind::CopyWhole:  // read until a read gave nothing
        FLastFrom = FLastEnd = FPos;
        KeepNone();
        break;
      case Kind::Loop:  // ended where the size taken anew was not above the position
        if (FChanged) {
          FLastFrom = FLastEnd = FPos;  // the read of one byte after the loop
        } else if (!F.Reads.empty()) {
          FLastFrom = F.Reads.back().first;
          FLastEnd = FLastFrom + F.Reads.back().second;
        }
        KeepNone();
        break;
      case Kind::Size:
        KeepNone();
        if (F.Value > from) FKeptSize = F.Value;
        break;
      case Kind::Seek:
        if (F.Raised) {
          // A refused seek from the end has taken the size, one before the start may have
          // dropped it.
          if ((O.Origin == TSeekOrigin::soEnd || (!T.Overflows && (T.At < 0 || T.At >= kFarOffset))) && !FKeptSince)
            FKeptSince = now;
          break;
        }
        if (O.Origin == TSeekOrigin::soEnd) {
          KeepNone();
          if (from < End()) FKeptSize = End();
        }
        if (T.At < from && !(FLastFrom < T.At && T.At <= FLastEnd)) {
          KeepNone();
          FLastFrom = FLastEnd = 0;
        }
        break;
      default: break;
    }
  }

  void KeepNone() {
    FKeptSize.reset();
    FKeptSince.reset();
  }

  std::string FPattern, FName;
  std::unique_ptr<TFileStream> FStream;
  TMemoryStream FMemory;
  std::vector<Change> FChanges;  // since the file was written, the writing first
  std::size_t FOpened = 0;       // the change after which the stream was opened
  bool FChanged = false;         // the file changed since the stream was opened
  // The sizes the stream may keep: FKeptSize, and those the file had since the change
  // FKeptSince.  With neither, it keeps none: the next question takes the file's size.
  std::optional<int64_t> FKeptSize;
  std::optional<std::size_t> FKeptSince;
  int64_t FPos = 0, FLastFrom = 0, FLastEnd = 0;
  int FIndex = 0;
  Op FOp;
};

Op NextOp(Script& S, const Harness& H) {
  const uint8_t c = S.Byte();
  const int variant = c >> 4;
  const Places p = H.Where();
  Op o;
  switch (c & 15) {
    case 0:
    case 1: o.K = Kind::Read, o.N = std::min(S.Count(p), kMaxRead); break;
    case 2: o.K = Kind::ReadBuffer, o.N = std::min(S.Count(p), kMaxRead); break;
    case 3:
    case 4: {
      o.K = Kind::Seek;
      o.Origin = static_cast<TSeekOrigin>(variant % 3);
      const int64_t base = o.Origin == TSeekOrigin::soBeginning ? 0
                           : o.Origin == TSeekOrigin::soCurrent ? p.Pos
                                                                : p.End;
      o.Offset = S.SeekOffset(base, p);
      break;
    }
    case 5: o.K = Kind::Position; break;
    case 6: o.K = Kind::Size; break;
    case 7:  // a count of 0 copies the whole stream
      o.N = S.Count(p);
      o.K = o.N == 0 ? Kind::CopyWhole : Kind::CopyCount;
      break;
    case 8: o.K = Kind::CopyWhole, o.Load = variant & 1; break;
    case 9: o.K = Kind::Loop, o.N = S.Count(p); break;
    case 10: o.K = Kind::Append, o.N = S.Count(p); break;
    case 11: o.K = Kind::Cut, o.N = S.Count(p); break;
    case 12: o.K = Kind::Rewrite, o.N = S.Count(p), o.Offset = S.Count(p); break;
    case 13: o.K = Kind::Reopen; break;
    case 14: o.K = Kind::Read, o.N = variant + 1; break;  // a reader looking ahead
    default:                                              // and giving back what it did not use
      o.K = Kind::Seek, o.Origin = TSeekOrigin::soCurrent, o.Offset = -std::min<int64_t>(variant, p.Pos);
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  Script s(Data, Size);
  const int64_t fileSize = s.Bytes(3) % (kMaxFile + 1);
  std::string pattern(s.Byte() % 64, '\0');
  for (char& c : pattern) c = static_cast<char>(s.Byte());
  Harness h(fileSize, pattern);
  for (int i = 0; i < kMaxOps && !s.Empty(); ++i) h.Run(i, NextOp(s, h));
  return 0;
}
