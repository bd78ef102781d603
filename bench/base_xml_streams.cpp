// The same XML document read through a file stream and through a memory stream holding
// its bytes: an associative array of 10^6 entries read whole (ReadFromXMLStream), and a
// document of 10^6 elements side by side read tag by tag as a program does (asking the
// stream for its position and size before each tag), and a small document of 10^3 such
// elements read so 10^3 times, opened anew each time; and a document of 3*10^4 elements
// (some 1 MB, across 16 buffer ends of the file stream) read byte by byte with a look-ahead before each byte (a byte read, the stream stepped back to
// where that read began, the byte read again), as parsers peek.  Each file is written once to the
// temporary folder; the system keeps it in its cache, so the file stream's reads cost
// copies, not the disk.  The ratios, file / memory (CPU-time medians of interleaved
// repetitions), are printed at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/QYR_dstruct.h"
#include "base/QYR_streams.h"
#include "bench/bench_main.h"
#include "platform/Classes.h"

using namespace qyr;

namespace {

constexpr int kEntries = 1000000;

struct TDocument {
  std::string Path;
  std::unique_ptr<TMemoryStream> Memory;
};

std::string TempName(const char* Stem) {
  return (std::filesystem::temp_directory_path() / ("qyr_bench_" + std::to_string(::getpid()) + "_" + Stem)).string();
}

TDocument MakeDocument(const char* Stem, TMemoryStream* Bytes) {
  TDocument d;
  d.Path = TempName(Stem);
  Bytes->SaveToFile(d.Path);
  d.Memory.reset(Bytes);
  return d;
}

// The document of an associative array of 10^6 entries of texts and numbers, in the form
// its writer gives (docs/assocarray-xml.md).
const TDocument& Assoc() {
  static const TDocument d = [] {
    std::string s = "<?xml version=\"1.0\"?>\r\n\r\n<!-- TAssocArray -->\r\n"
                    "<assocarray sig=\"Korvantix\" vers=\"1.0\" id=\"bench\">\r\n"
                    "  <options ignorecase=1 granularity=1024 dataid=\"bench\" />\r\n";
    for (int i = 0; i < kEntries; ++i)
      s += "  <entry key=\"key" + std::to_string(i) + "\" type=" +
           (i % 2 ? "int>" + std::to_string(i * 3) : "string>value " + std::to_string(i)) + "</entry>\r\n";
    s += "</assocarray>\r\n";
    auto* ms = new TMemoryStream();
    ms->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
    return MakeDocument("assoc.xml", ms);
  }();
  return d;
}

// Elements side by side, each with an attribute and a short content.
TDocument FlatDocument(const char* Stem, int Elements) {
  std::string s = "<?xml version=\"1.0\"?>\r\n";
  for (int i = 0; i < Elements; ++i)
    s += "<item n=\"" + std::to_string(i) + "\">" + std::to_string(i * 7) + "</item>\r\n";
  auto* ms = new TMemoryStream();
  ms->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
  return MakeDocument(Stem, ms);
}

// 10^6 elements.
const TDocument& Flat() {
  static const TDocument d = FlatDocument("flat.xml", kEntries);
  return d;
}

// 10^3 elements, some 30 kB: the whole document lies in the file stream's buffer after its
// first read, and its end is met at once.
constexpr int kSmallEntries = 1000, kSmallDocuments = 1000;
const TDocument& Small() {
  static const TDocument d = FlatDocument("small.xml", kSmallEntries);
  return d;
}

// 3*10^4 elements, some 1 MB.
const TDocument& Peek() {
  static const TDocument d = FlatDocument("peek.xml", 30000);
  return d;
}

bool ReadAssoc(TStream* S) {
  TAssocArray a(nullptr);
  return a.ReadFromXMLStream(S, "bench") && a.NumEntries() == kEntries;
}

int64_t ReadTags(TStream* S) {
  const std::vector<std::string> tags = {"item", "?"};
  std::string attribs, content;
  int64_t n = 0;
  while (S->Position() < S->Size())
    if (ReadNextTagInStream(S, tags, attribs, content) == 0) ++n;
  return n;
}

// Every byte looked at first (read, then given back by a step back to where that read
// began) and then taken; the sum of the bytes.
int64_t PeekEachByte(TStream* S) {
  int64_t sum = 0;
  unsigned char c = 0;
  while (S->Read(&c, 1) == 1) {
    S->Seek(-1, TSeekOrigin::soCurrent);
    if (S->Read(&c, 1) != 1) return -1;
    sum += c;
  }
  return sum;
}

int64_t ByteSum(const TDocument& D) {
  int64_t sum = 0;
  for (uint8_t b : D.Memory->Bytes()) sum += b;
  return sum;
}

void BM_AssocFromFile(benchmark::State& st) {
  for (auto _ : st) {
    TFileStream fs(Assoc().Path, fmOpenRead);
    if (!ReadAssoc(&fs)) st.SkipWithError("array not read");
  }
}

void BM_AssocFromMemory(benchmark::State& st) {
  for (auto _ : st) {
    Assoc().Memory->SetPosition(0);
    if (!ReadAssoc(Assoc().Memory.get())) st.SkipWithError("array not read");
  }
}

void BM_TagsFromFile(benchmark::State& st) {
  for (auto _ : st) {
    TFileStream fs(Flat().Path, fmOpenRead);
    if (ReadTags(&fs) != kEntries) st.SkipWithError("tags not read");
  }
}

void BM_TagsFromMemory(benchmark::State& st) {
  for (auto _ : st) {
    Flat().Memory->SetPosition(0);
    if (ReadTags(Flat().Memory.get()) != kEntries) st.SkipWithError("tags not read");
  }
}

// The small document read 10^3 times, the file opened anew each time.
void BM_SmallFromFile(benchmark::State& st) {
  for (auto _ : st)
    for (int k = 0; k < kSmallDocuments; ++k) {
      TFileStream fs(Small().Path, fmOpenRead);
      if (ReadTags(&fs) != kSmallEntries) st.SkipWithError("tags not read");
    }
}

void BM_SmallFromMemory(benchmark::State& st) {
  for (auto _ : st)
    for (int k = 0; k < kSmallDocuments; ++k) {
      Small().Memory->SetPosition(0);
      if (ReadTags(Small().Memory.get()) != kSmallEntries) st.SkipWithError("tags not read");
    }
}

void BM_PeekFromFile(benchmark::State& st) {
  const int64_t want = ByteSum(Peek());
  for (auto _ : st) {
    TFileStream fs(Peek().Path, fmOpenRead);
    if (PeekEachByte(&fs) != want) st.SkipWithError("bytes not read");
  }
}

void BM_PeekFromMemory(benchmark::State& st) {
  const int64_t want = ByteSum(Peek());
  for (auto _ : st) {
    Peek().Memory->SetPosition(0);
    if (PeekEachByte(Peek().Memory.get()) != want) st.SkipWithError("bytes not read");
  }
}

BENCHMARK(BM_AssocFromFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AssocFromMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TagsFromFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TagsFromMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallFromFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallFromMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeekFromFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeekFromMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(argc, argv);
  bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const std::vector<bench::TRatio> rows = {
      {"associative array of 10^6 entries, whole", "BM_AssocFromFile", "BM_AssocFromMemory"},
      {"10^6 elements, tag by tag", "BM_TagsFromFile", "BM_TagsFromMemory"},
      {"10^3 documents of 10^3 elements, tag by tag", "BM_SmallFromFile", "BM_SmallFromMemory"},
      {"3*10^4 elements, each byte looked at, given back and read", "BM_PeekFromFile", "BM_PeekFromMemory"},
  };
  bench::PrintRatios(rep, "file stream / memory stream, CPU time (medians)", rows, bench::TClock::Cpu);
  bench::PrintRatios(rep, "file stream / memory stream, wall clock (medians)", rows, bench::TClock::Real);
  std::remove(Assoc().Path.c_str());
  std::remove(Flat().Path.c_str());
  std::remove(Small().Path.c_str());
  std::remove(Peek().Path.c_str());
  benchmark::Shutdown();
  return 0;
}
