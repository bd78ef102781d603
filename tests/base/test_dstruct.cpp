// Small containers, the string array, the associative array and combinatorics.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/QYR_dstruct.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "tests/support/bounded_memory.h"
#include "tests/support/test_files.h"
#include "tests/support/xml_documents.h"

using namespace qyr;

namespace {

std::vector<uint8_t> EncodeAll(const std::vector<uint8_t>& data, int32_t bufLeng, std::size_t chunk) {
  TRLEncoder rl(nullptr);
  rl.SetBufLeng(bufLeng);
  rl.Reset();
  std::vector<uint8_t> out, block(static_cast<std::size_t>(bufLeng));
  for (std::size_t i = 0; i < data.size(); i += chunk) {
    std::size_t n = std::min(chunk, data.size() - i);
    if (rl.Encode(std::span<const uint8_t>(data.data() + i, n), static_cast<int32_t>(n))) {
      while (rl.BytesWaiting() >= bufLeng) {
        rl.GetResult(block);
        out.insert(out.end(), block.begin(), block.end());
      }
    }
  }
  for (;;) {
    int32_t n = rl.Finish(block);
    out.insert(out.end(), block.begin(), block.begin() + n);
    if (n < bufLeng) break;
  }
  return out;
}

std::vector<uint8_t> DecodeAll(const std::vector<uint8_t>& packed, int32_t bufLeng) {
  TRLEncoder rl(nullptr);
  rl.SetBufLeng(bufLeng);
  std::vector<uint8_t> out, block(static_cast<std::size_t>(bufLeng));
  for (uint8_t b : packed) {
    if (rl.Decode(b)) {
      while (rl.BytesWaiting() >= bufLeng) {
        rl.GetResult(block);
        out.insert(out.end(), block.begin(), block.end());
      }
    }
  }
  for (int32_t n; (n = rl.GetRemainder(block)) > 0;) out.insert(out.end(), block.begin(), block.begin() + n);
  return out;
}

}  // namespace

TEST(RLEncoder, PackedFormat) {
  using V = std::vector<uint8_t>;
  EXPECT_EQ(EncodeAll({7, 7, 7, 7, 9}, 256, 100), (V{165, 4, 7, 165, 1, 9}));
  EXPECT_EQ(EncodeAll({165}, 256, 100), (V{165, 1, 165}));
  EXPECT_EQ(EncodeAll({3, 3, 4}, 256, 100), (V{3, 3, 165, 1, 4}));
  EXPECT_EQ(EncodeAll({165, 165, 1, 2}, 256, 100), (V{165, 2, 165, 1, 165, 1, 2}));
  EXPECT_EQ(EncodeAll(V(600, 5), 256, 1000), (V{165, 255, 5, 165, 255, 5, 165, 90, 5}));
  EXPECT_EQ(EncodeAll(V(510, 5), 256, 1000), (V{165, 255, 5, 165, 255, 5, 165, 0, 5}));
  EXPECT_EQ(DecodeAll({165, 0, 8}, 256), V{});
  EXPECT_EQ(DecodeAll({1, 165, 3, 9, 2}, 256), (V{1, 9, 9, 9, 2}));
}

TEST(RLEncoder, NoOverflowWithSmallBuffersOrLargeInput) {
  // Random data with runs and many lead-in bytes, fed in one block that is far larger
  // than the buffer, with delivery lengths down to one byte.
  std::vector<uint8_t> data;
  SetRandSeed(7);
  while (data.size() < 20000) {
    uint8_t v = Random(4) == 0 ? 165 : static_cast<uint8_t>(Random(256));
    int run = Random(3) == 0 ? Random(700) + 1 : 1;
    data.insert(data.end(), static_cast<std::size_t>(run), v);
  }
  for (int32_t bl : {1, 3, 7, 256}) {
    std::vector<uint8_t> packed = EncodeAll(data, bl, data.size());
    EXPECT_EQ(DecodeAll(packed, bl), data) << "BufLeng " << bl;
    EXPECT_EQ(EncodeAll(data, bl, 1000), packed);
  }
}

TEST(RLEncoder, BufLengChangesKeepWaitingBytes) {
  TRLEncoder rl(nullptr);
  for (uint8_t b : {1, 2, 3, 4, 5, 165, 3, 6}) rl.Decode(b);
  EXPECT_EQ(rl.BytesWaiting(), 8);
  rl.SetBufLeng(4);
  std::vector<uint8_t> block(4);
  rl.GetResult(block);
  EXPECT_EQ(block, (std::vector<uint8_t>{1, 2, 3, 4}));
  rl.GetResult(block);
  EXPECT_EQ(block, (std::vector<uint8_t>{5, 6, 6, 6}));
  EXPECT_EQ(rl.BytesWaiting(), 0);

  EXPECT_THROW(rl.SetBufLeng(-5), EQYRDStructError);
  EXPECT_THROW(rl.SetBufLeng(0), EQYRDStructError);
  EXPECT_EQ(rl.BufLeng(), 4);
  // A result buffer shorter than BufLeng is refused, not overrun.
  for (uint8_t b : {1, 2, 3, 4, 5}) rl.Decode(b);
  std::vector<uint8_t> small(2);
  EXPECT_THROW(rl.GetResult(small), EQYRDStructError);
  rl.SetName("Packer");
  try {
    rl.SetBufLeng(-1);
    FAIL();
  } catch (const EQYRDStructError& e) {
    EXPECT_EQ(e.Message().rfind("Component \"Packer\": ", 0), 0u) << e.Message();
  }
}

TEST(ByteMatrix, CellsBitsAndShape) {
  TByteMatrix m(nullptr);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_FALSE(m.Resize(1, 1));
  EXPECT_FALSE(m.Resize(0, 4));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(m.Resize(3, 2));
  EXPECT_EQ(changes, 1);
  m.SetByte(1, 1, 11);
  m.SetByte(3, 2, 32);
  m.SetByte(4, 1, 99);  // outside: nothing
  EXPECT_EQ(m.GetByte(4, 1), 0);
  m.SetNrRows(0);  // taken as 1
  EXPECT_EQ(m.NrOfRows(), 1);
  m.SetNrRows(3);
  EXPECT_EQ(m.GetByte(1, 1), 11);
  EXPECT_EQ(m.GetByte(3, 2), 0);  // lost by the shrink
  m.SetBit(2, 3, 7, true);
  m.SetBit(2, 3, 0, true);
  EXPECT_EQ(m.GetByte(2, 3), 129);
  EXPECT_TRUE(m.GetBit(2, 3, 7));
  EXPECT_FALSE(m.GetBit(2, 3, 8));
  m.ToggleBit(2, 3, 7);
  EXPECT_EQ(m.GetByte(2, 3), 1);
  m.MirrorColumns();
  EXPECT_EQ(m.GetByte(3, 1), 11);
  EXPECT_EQ(m.GetByte(2, 3), 1);
  m.MirrorRows();
  EXPECT_EQ(m.GetByte(3, 3), 11);
  EXPECT_EQ(m.GetByte(2, 1), 1);

  TByteMatrix o(nullptr);
  o.Assign(&m);
  EXPECT_EQ(o.NrOfColumns(), 3);
  EXPECT_EQ(o.GetByte(3, 3), 11);
  int before = changes;
  o.SetByte(1, 1, 5);  // the OnChange binding came along
  EXPECT_EQ(changes, before + 1);
  o.Fill(0x0F);
  m.Fill(0x3C);
  o.CombineWith(&m, TLogicOp::loANDNot);
  EXPECT_EQ(o.GetByte(2, 2), 0x03);
  o.CombineWith(&m, TLogicOp::loXORNot);
  EXPECT_EQ(o.GetByte(2, 2), static_cast<uint8_t>(0x03 ^ ~0x3C));
  TBitFld bf(nullptr);
  EXPECT_THROW(o.Assign(&bf), EConvertError);
}

TEST(StringAccu, CountsDistinctStrings) {
  TStringAccu a(nullptr);
  for (const char* s : {"a", "A", "a"}) a.Add(s);
  EXPECT_EQ(a.Size(), 2);
  EXPECT_EQ(a.Elem(1), "a");
  EXPECT_EQ(a.Count(1), 2);
  EXPECT_EQ(a.Elem(2), "A");
  EXPECT_EQ(a.Count(2), 1);
  EXPECT_EQ(a.Elem(3), "");
  EXPECT_EQ(a.Count(0), 0);
  a.Clear();
  EXPECT_EQ(a.Size(), 0);
  a.Add("a");
  EXPECT_EQ(a.Count(1), 1);
}

TEST(BitFld, AddressingAndCounting) {
  TBitFld f(nullptr);
  EXPECT_EQ(f.Size(), 1000);
  EXPECT_EQ(f.Bytes().size(), 127u);
  EXPECT_EQ(f.FirstTrueBit(), -1);
  f.SetSize(10);
  f.SetBit(10, true);
  f.SetBit(11, true);
  EXPECT_TRUE(f.GetBit(10));
  EXPECT_FALSE(f.GetBit(11));
  EXPECT_EQ(f.CountTrueBits(), 1);
  EXPECT_EQ(f.FirstTrueBit(), 10);
  f.SetBit(3, true);
  f.ToggleBit(4);
  TIntArray list;
  f.MakeListOfBits(list, true);
  EXPECT_EQ(list, (TIntArray{3, 4, 10}));
  f.MakeListOfBits(list, false);
  EXPECT_EQ(list.size(), 8u);
  f.Invert();
  EXPECT_EQ(f.CountTrueBits(), 8);
  TBitFld g(nullptr);
  g.Clone(&f);
  EXPECT_EQ(g.Size(), 10);
  EXPECT_EQ(g.CountTrueBits(), 8);
  g.CombineWith(&f, TLogicOp::loXOR);
  EXPECT_EQ(g.CountTrueBits(), 0);
  g.SetSize(12);
  g.CombineWith(&f, TLogicOp::loOR);  // different sizes: nothing
  EXPECT_EQ(g.CountTrueBits(), 0);
  g.SetSize(10);
  g.Assign(&f);
  EXPECT_EQ(g.CountTrueBits(), 8);
  g.Clear();
  EXPECT_EQ(g.FirstTrueBit(), -1);
}

TEST(BitFld, RandomFillSetsExactlyTheAskedNumber) {
  TBitFld f(nullptr);
  SetRandSeed(11);
  for (int32_t n : {0, 1, 400, 500, 501, 502, 999, 1000, 1001}) {
    f.RandomFill(n);
    EXPECT_EQ(f.CountTrueBits(), n) << n;
  }
  f.RandomFill(5000);  // clamped to the 1001 addressable bits
  EXPECT_EQ(f.CountTrueBits(), 1001);
  f.RandomFill(100.0);
  EXPECT_EQ(f.CountTrueBits(), 1001);  // every addressable bit
  f.RandomFill(0);
  EXPECT_EQ(f.CountTrueBits(), 0);
  f.RandomFill(37.5);
  EXPECT_EQ(f.CountTrueBits(), 375);  // round(0.375 * 1001)
  // No stray bits above Size after a fill from "all set".
  f.SetSize(9);
  f.RandomFill(9);
  f.SetSize(20);
  EXPECT_EQ(f.CountTrueBits(), 9);
}

TEST(Fifo, RingBehaviour) {
  TFifo q(nullptr);
  q.SetSize(4);
  EXPECT_TRUE(q.PutByte(1));
  EXPECT_TRUE(q.PutByte(2));
  EXPECT_TRUE(q.PutByte(3));
  EXPECT_FALSE(q.PutByte(4));
  EXPECT_EQ(q.CountBytes(), 3);
  // A full queue refuses a pushed-back byte and keeps its bytes.
  EXPECT_FALSE(q.LoadBack(9));
  EXPECT_EQ(q.CountBytes(), 3);
  EXPECT_TRUE(q.ForceByte(4));
  uint8_t b = 0;
  EXPECT_TRUE(q.SenseByte(0, b));
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(q.SenseByte(3, b));
  EXPECT_FALSE(q.SenseByte(-1, b));
  EXPECT_TRUE(q.GetByte(b));
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(q.ForceByte(5));  // room again: nothing dropped
  EXPECT_TRUE(q.GetByte(b));
  EXPECT_TRUE(q.LoadBack(8));  // wraps from the start of the buffer
  std::vector<uint8_t> rest;
  while (q.GetByte(b)) rest.push_back(b);
  EXPECT_EQ(rest, (std::vector<uint8_t>{8, 4, 5}));
  EXPECT_FALSE(q.GetByte(b));
  // A size change keeps the queued bytes in order.
  for (uint8_t v : {1, 2, 3}) q.PutByte(v);
  q.SetSize(16);
  EXPECT_EQ(q.CountBytes(), 3);
  q.SetSize(3);
  EXPECT_EQ(q.CountBytes(), 2);
  EXPECT_TRUE(q.GetByte(b));
  EXPECT_EQ(b, 1);
  q.Clear();
  EXPECT_EQ(q.CountBytes(), 0);
}

// ---------------------------------------------------------------- string array

TEST(StringArray, CellsAndPools) {
  TStringArray sa(nullptr);
  EXPECT_EQ(sa.NrOfColumns(), 1);
  EXPECT_EQ(sa.NrOfRows(), 1);
  EXPECT_EQ(sa.NumBuffers(), 1);
  sa.SetString(0, 1, "zero");
  sa.SetString(1, 1, "one");
  EXPECT_EQ(sa.GetString(0, 1), "zero");
  EXPECT_EQ(sa.Elem(1, 1), "one");
  EXPECT_EQ(sa.GetString(2, 1), "");
  sa.Clear();
  EXPECT_EQ(sa.PoolFirstFree(1), 1);
  sa.SetString(1, 1, "abc");
  EXPECT_EQ(sa.PoolFirstFree(1), 5);
  sa.SetString(1, 1, "ab");  // fits into the old slot
  EXPECT_EQ(sa.PoolFirstFree(1), 5);
  sa.SetString(1, 1, "abcd");
  EXPECT_EQ(sa.PoolFirstFree(1), 10);
  EXPECT_EQ(sa.GetString(1, 1), "abcd");

  // The 128th text of 255 characters opens a second pool.
  ASSERT_TRUE(sa.Resize(1, 200));
  sa.Clear();
  const std::string t255(255, 'x');
  for (int r = 1; r <= 127; ++r) sa.SetString(1, r, t255);
  EXPECT_EQ(sa.NumBuffers(), 1);
  sa.SetString(1, 128, t255);
  EXPECT_EQ(sa.NumBuffers(), 2);
  // Long texts are cut to 255 bytes at a character boundary.
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "é";
  sa.SetString(0, 5, accents);
  EXPECT_EQ(sa.GetString(0, 5).size(), 254u);
  EXPECT_EQ(sa.GetString(0, 5), accents.substr(0, 254));

  // Garbage collection keeps every text and frees the idle slots.
  sa.Clear();
  for (int k = 0; k < 20; ++k)
    for (int r = 1; r <= 200; ++r) {
      sa.SetString(0, r, "c0-" + std::to_string(r) + std::string(static_cast<std::size_t>(k), '+'));
      sa.SetString(1, r, std::to_string(k));
    }
  const int32_t before = sa.PoolFirstFree(1);
  sa.GarbageCollection();
  EXPECT_LT(sa.PoolFirstFree(1), before);
  for (int r = 1; r <= 200; ++r) {
    EXPECT_EQ(sa.GetString(0, r), "c0-" + std::to_string(r) + std::string(19, '+'));
    EXPECT_EQ(sa.GetString(1, r), "19");
  }
}

TEST(StringArray, ResizeAndAttributes) {
  TStringArray sa(nullptr);
  int changes = 0;
  sa.OnChange = [&](TObject*) { ++changes; };
  EXPECT_TRUE(sa.Resize(1, 1));
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(sa.Resize(0, 5));
  EXPECT_TRUE(sa.Resize(2, 3));
  EXPECT_EQ(changes, 1);
  sa.SetString(2, 3, "x");
  sa.SetRowAttrib(3, 7);
  sa.SetColAttrib(2, 9);
  sa.SetColAttrib(0, 9);  // column 0 has no attribute
  EXPECT_EQ(sa.GetColAttrib(0), 0);
  EXPECT_EQ(sa.GetColAttrib(2), 9);
  EXPECT_EQ(sa.GetRowAttrib(3), 7);
  sa.SetNrRows(2);  // row 3 goes and comes back empty
  sa.SetNrRows(3);
  EXPECT_EQ(sa.GetString(2, 3), "");
  EXPECT_EQ(sa.GetRowAttrib(3), 0);
  EXPECT_EQ(sa.AddRow(), 4);
  EXPECT_THROW(sa.SetAllocRowsBy(0), EQYRDStructError);
  EXPECT_EQ(sa.AllocRowsBy(), 10);
  sa.SetAllocRowsBy(1);
  for (int i = 0; i < 30; ++i) sa.AddRow();
  EXPECT_EQ(sa.NrOfRows(), 34);
  sa.InsertRow(1);
  EXPECT_EQ(sa.NrOfRows(), 35);
  sa.SetString(1, 35, "last");
  EXPECT_EQ(sa.GetString(1, 35), "last");
  EXPECT_EQ(sa.GetColAttrib(2), 9);
  EXPECT_EQ(sa.GetSortOrder(0), -1);
  EXPECT_EQ(sa.GetSortOrder(5), 5);
}

TEST(StringArray, Numbers) {
  TStringArray sa(nullptr);
  sa.Resize(2, 2);
  sa.SetString(1, 1, " 1,5 ");
  EXPECT_DOUBLE_EQ(sa.GetAsNumber(1, 1), 1.5);
  EXPECT_DOUBLE_EQ(sa.GetAsNumber(2, 2), 0.0);
  sa.SetString(1, 1, "1.5x");
  try {
    sa.GetAsNumber(1, 1);
    FAIL();
  } catch (const EQYRDStructError& e) {
    EXPECT_EQ(e.Message(), "Class TStringArray: invalid numeric string: [1,1]: 1.5x");
  }
  for (const char* bad : {"inf", "nan", "1e", ".", "- 1", "0x10", "1e999"}) {
    sa.SetString(2, 1, bad);
    EXPECT_THROW(sa.GetAsNumber(2, 1), EQYRDStructError) << bad;
  }
  struct Case { const char* text; int32_t want; } cases[] = {
      {"2.5", 2}, {"3.5", 4}, {"1e12", 2147483647}, {"-1e12", -2147483647}, {"-2147483648", -2147483647},
      {"+7", 7}, {"-.5e1", -5},
  };
  for (const auto& c : cases) {
    sa.SetString(1, 2, c.text);
    EXPECT_EQ(sa.GetAsInteger(1, 2), c.want) << c.text;
  }
}

namespace {
void FillColumn(TStringArray& sa, int32_t col, const std::vector<std::string>& texts) {
  sa.Resize(std::max(sa.NrOfColumns(), col), static_cast<int32_t>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) sa.SetString(col, static_cast<int32_t>(i + 1), texts[i]);
}
std::vector<std::string> Column(const TStringArray& sa, int32_t col) {
  std::vector<std::string> r;
  for (int32_t i = 1; i <= sa.NrOfRows(); ++i) r.push_back(sa.GetString(col, i));
  return r;
}
}  // namespace

TEST(StringArray, SortingAndRowOperations) {
  TStringArray sa(nullptr);
  std::vector<int32_t> percents;
  int changes = 0;
  sa.OnPercentDone = [&](TObject*, int32_t p) { percents.push_back(p); };
  sa.OnChange = [&](TObject*) { ++changes; };
  sa.Sort(1, 0, true);  // one row: progress but no change
  EXPECT_EQ(percents, (std::vector<int32_t>{0, 100}));
  EXPECT_EQ(changes, 0);

  sa.Resize(2, 3);
  FillColumn(sa, 1, {"b", "A", "c"});
  percents.clear();
  sa.Sort(1, 0, true);
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"A", "b", "c"}));
  ASSERT_GE(percents.size(), 3u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  sa.Sort(1, 0, false);
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"c", "b", "A"}));

  // Rows whose first keys differ only in case are ordered by the second column.
  FillColumn(sa, 1, {"x", "X", "a", "x"});
  FillColumn(sa, 2, {"3", "1", "9", "2"});
  sa.Sort(1, 2, true);
  EXPECT_EQ(Column(sa, 2), (std::vector<std::string>{"9", "1", "2", "3"}));

  // Insert and remove keep the logical order of the other rows.
  FillColumn(sa, 1, {"d", "b", "a", "c"});
  sa.SetRowAttrib(1, 44);  // the row of "d"
  sa.Sort(1, 0, true);
  sa.InsertRow(1);
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"", "a", "b", "c", "d"}));
  EXPECT_EQ(sa.GetRowAttrib(5), 44);
  sa.InsertRow(4);
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"", "a", "b", "", "c", "d"}));
  sa.RemoveRow(2);
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"", "b", "", "c", "d"}));
  sa.RemoveRow(1);
  sa.RemoveRow(2);
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(sa.GetRowAttrib(3), 44);
  // CommitSorting makes the physical order the sorted one.
  FillColumn(sa, 1, {"q", "o", "p"});
  sa.Sort(1, 0, true);
  sa.CommitSorting();
  EXPECT_EQ(sa.GetSortOrder(1), 1);
  sa.UnSort();
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"o", "p", "q"}));
  sa.CopyRow(1, 3);
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"o", "p", "o"}));
  sa.RemoveRow(1);
  sa.RemoveRow(1);
  sa.RemoveRow(1);  // the last row is emptied, not removed
  EXPECT_EQ(sa.NrOfRows(), 1);
  EXPECT_EQ(sa.GetString(1, 1), "");
}

namespace {

// Every text and row attribute of the array, row by row in the order it shows them.
std::string Content(const TStringArray& sa) {
  std::string s = std::to_string(sa.NrOfColumns()) + "x" + std::to_string(sa.NrOfRows()) + ":";
  for (int32_t r = 1; r <= sa.NrOfRows(); ++r) {
    s += " [" + std::to_string(sa.GetRowAttrib(r)) + "]";
    for (int32_t c = 0; c <= sa.NrOfColumns(); ++c) s += " " + sa.GetString(c, r);
  }
  return s;
}

// 2 x 4, its texts naming their cells, sorted descending so that the rows it shows are
// not the rows it stores; room for exactly four rows, so that an insert allocates.
TStringArray* NewArray(int32_t Rows = 4) {
  auto* sa = new TStringArray(nullptr);
  sa->SetAllocRowsBy(4);
  sa->Resize(2, Rows);
  for (int32_t r = 1; r <= Rows; ++r) {
    for (int32_t c = 0; c <= 2; ++c) sa->SetString(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    sa->SetRowAttrib(r, static_cast<uint8_t>(10 + r));
  }
  sa->Sort(1, 0, false);
  return sa;
}

}  // namespace

// The row operations of the string array tell their change once the array holds the
// result: every handler (a watcher, OnChange) sees the array as it ends.  A handler that
// frees the array at any notice ends the operation there (the sanitizer build reports any
// later touch); one that throws leaves the array as it ends without the throw, and the
// exception reaches the caller once.
TEST(StringArray, HandlersMayFreeOrThrowAtEveryNotice) {
  struct TOp {
    const char* Name;
    std::function<void(TStringArray&)> Run;
    int32_t Rows = 4;
  };
  // A file of another size, read in place of the array.
  const std::string file = qyrtest::TempPath("sa_notices.xml");
  {
    TStringArray other(nullptr);
    other.Resize(3, 2);
    other.SetString(3, 2, "read");
    other.SetRowAttrib(1, 7);
    other.SaveAsXMLFile(file, "");
  }
  const TOp ops[] = {
      {"insert a row", [](TStringArray& a) { a.InsertRow(2); }},
      {"insert the first row", [](TStringArray& a) { a.InsertRow(1); }},
      {"insert a row with room", [](TStringArray& a) { a.InsertRow(3); }, 3},
      {"remove a row", [](TStringArray& a) { a.RemoveRow(2); }},
      {"remove the last row", [](TStringArray& a) { a.RemoveRow(4); }},
      {"remove the only row", [](TStringArray& a) { a.RemoveRow(1); }, 1},
      {"add a row", [](TStringArray& a) { a.AddRow(); }},
      {"copy a row", [](TStringArray& a) { a.CopyRow(1, 3); }},
      {"fill", [](TStringArray& a) { a.Fill("all"); }},
      {"fill with nothing (clear)", [](TStringArray& a) { a.Fill(""); }},
      {"set a text", [](TStringArray& a) { a.SetString(2, 3, "new"); }},
      {"read a file", [&file](TStringArray& a) { EXPECT_TRUE(a.LoadFromXMLFile(file, "")); }},
  };
  enum class TMode { None, Free, Throw };
  // One run: the calls heard (a watcher's and OnChange's), the array as each saw it, the
  // array afterwards ("" when it went) and the exceptions that reached the caller.
  struct TRun {
    std::vector<std::string> Seen;
    std::string After;
    int Exceptions = 0;
  };
  auto run = [](const TOp& Op, TMode Mode, int At) {
    TRun res;
    TStringArray* sa = NewArray(Op.Rows);
    auto hear = [&](const char* Who) {
      res.Seen.push_back(std::string(Who) + " " + Content(*sa));
      if (static_cast<int>(res.Seen.size()) != At) return;
      if (Mode == TMode::Throw) throw std::runtime_error("refused");
      delete sa;
      sa = nullptr;
    };
    sa->ChangeWatchers.Watch(&res, [&](TObject*) { hear("watcher"); });
    sa->OnChange = [&](TObject*) { hear("OnChange"); };
    try {
      Op.Run(*sa);
    } catch (const std::runtime_error&) {
      ++res.Exceptions;
    }
    if (sa) {
      res.After = Content(*sa);
      delete sa;
    }
    return res;
  };
  for (const TOp& op : ops) {
    SCOPED_TRACE(op.Name);
    const TRun plain = run(op, TMode::None, 0);
    // Told once (the watcher, then OnChange), with the array as it ends.
    EXPECT_EQ(plain.Seen.size(), 2u);
    if (plain.Seen.size() != 2u) continue;
    EXPECT_EQ(plain.Seen[0], "watcher " + plain.After);
    EXPECT_EQ(plain.Seen[1], "OnChange " + plain.After);
    for (int at = 1; at <= 2; ++at) {
      const TRun freed = run(op, TMode::Free, at);
      EXPECT_EQ(freed.Seen.size(), static_cast<std::size_t>(at)) << "freed at call " << at;
      EXPECT_EQ(freed.After, "");
      const TRun thrown = run(op, TMode::Throw, at);
      EXPECT_EQ(thrown.Exceptions, 1) << "thrown at call " << at;
      EXPECT_EQ(thrown.Seen, plain.Seen) << "thrown at call " << at;
      EXPECT_EQ(thrown.After, plain.After) << "thrown at call " << at;
    }
  }
  std::filesystem::remove(file);
}

TEST(StringArray, SortByColumnOutsideTheTableComparesEmptyTexts) {
  TStringArray sa(nullptr);
  FillColumn(sa, 1, {"c", "b", "a"});
  FillColumn(sa, 2, {"3", "2", "1"});
  for (int32_t col : {-1, 3, 99}) {
    sa.Sort(col, 0, true);  // every key is empty: nothing moves
    EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"c", "b", "a"})) << col;
  }
  sa.Sort(99, 2, true);  // equal (empty) first keys: the second column decides
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StringArray, SortOrdersTextsSharingLongPrefixesByteWise) {
  // Keys that agree in their first eight (or more) bytes, differ only after them, end
  // inside them, or carry bytes above 0x7F: the order is that of the lower-cased texts
  // compared byte for byte (unsigned), the second column deciding between equal keys.
  const std::vector<std::string> keys = {"abcdefgh2", "abcdefgh10", "ABCDEFGH", "abcdefg", "abcdefgh\xC3\xA9",
                                         "abcdefgh",  "zz",         "\xC3\x84x", "",         "abcdefgh1",
                                         "Abcdefgh1", "abcdefgh\x7F", "a"};
  TStringArray sa(nullptr);
  sa.Resize(2, static_cast<int32_t>(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    sa.SetString(1, static_cast<int32_t>(i + 1), keys[i]);
    sa.SetString(2, static_cast<int32_t>(i + 1), std::to_string(100 - i));
  }
  auto lower = [](std::string t) {
    for (char& ch : t)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return t;
  };
  for (bool ascending : {true, false}) {
    std::vector<std::pair<std::string, std::string>> want;
    for (int32_t r = 1; r <= sa.NrOfRows(); ++r) want.emplace_back(lower(sa.GetString(1, r)), sa.GetString(2, r));
    std::sort(want.begin(), want.end());
    if (!ascending) std::reverse(want.begin(), want.end());
    sa.Sort(1, 2, ascending);
    for (int32_t r = 1; r <= sa.NrOfRows(); ++r) {
      EXPECT_EQ(lower(sa.GetString(1, r)), want[static_cast<std::size_t>(r - 1)].first) << ascending << " row " << r;
      EXPECT_EQ(sa.GetString(2, r), want[static_cast<std::size_t>(r - 1)].second) << ascending << " row " << r;
    }
  }
}

TEST(StringArray, ChangeRowAttribBitsSparesOneLogicalRow) {
  TStringArray sa(nullptr);
  FillColumn(sa, 1, {"c", "a", "d", "b"});
  for (int32_t r = 1; r <= 4; ++r) sa.SetRowAttrib(r, static_cast<uint8_t>(0x10 * r | 0x01));
  sa.Sort(1, 0, true);  // logical order a, b, c, d: physical rows 2, 4, 1, 3
  int changes = 0;
  sa.OnChange = [&](TObject*) { ++changes; };
  EXPECT_TRUE(sa.ChangeRowAttribBits(0x01, false, 2));  // spares logical row 2, the row of "b"
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(sa.GetRowAttrib(1), 0x20);
  EXPECT_EQ(sa.GetRowAttrib(2), 0x41);
  EXPECT_EQ(sa.GetRowAttrib(3), 0x10);
  EXPECT_EQ(sa.GetRowAttrib(4), 0x30);
  EXPECT_FALSE(sa.ChangeRowAttribBits(0x01, false, 2));  // nothing left to change
  EXPECT_TRUE(sa.ChangeRowAttribBits(0x02, true));
  for (int32_t r = 1; r <= 4; ++r) EXPECT_TRUE(sa.GetRowAttrib(r) & 0x02) << r;
  EXPECT_EQ(changes, 0);  // the caller sends the notification
  sa.OnChange = nullptr;
}

TEST(StringArray, Searching) {
  TStringArray sa(nullptr);
  sa.Resize(3, 3);
  sa.Fill("x");
  sa.SetString(2, 2, "Needle in");
  sa.SetString(0, 3, "needle");
  int32_t c = -1, r = -1;
  EXPECT_TRUE(sa.FindCell("NEEDLE", false, -1, -1, -1, -1, c, r));
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 2);
  EXPECT_TRUE(sa.FindCellExact("NEEDLE", false, -1, -1, -1, -1, c, r));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 3);
  EXPECT_FALSE(sa.FindCell("NEEDLE", true, -1, -1, -1, -1, c, r));
  EXPECT_FALSE(sa.FindCell("", false, -1, -1, -1, -1, c, r));
  EXPECT_TRUE(sa.FindCell("needle", true, 3, 0, 9, 0, c, r));  // bounds clamped and exchanged
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 3);
  EXPECT_FALSE(sa.ColumnEmpty(1));
  sa.SetString(1, 1, "  ");
  sa.SetString(1, 2, "");
  sa.SetString(1, 3, " ");
  EXPECT_TRUE(sa.ColumnEmpty(1));
  EXPECT_FALSE(sa.RowEmpty(1));
  sa.Fill("");
  EXPECT_TRUE(sa.RowEmpty(3));
}

TEST(StringArray, BinarySearchFindsWhatTheSortPlaced) {
  TStringArray sa(nullptr);
  int32_t row = 0;
  FillColumn(sa, 1, {"a", "b"});
  EXPECT_TRUE(sa.FindCellInSortedColumn("b", false, 1, -1, -1, true, row));
  EXPECT_EQ(row, 2);
  sa.Resize(1, 1);
  sa.SetString(1, 1, "only");
  EXPECT_TRUE(sa.FindCellInSortedColumn("ONLY", false, 1, -1, -1, true, row));
  EXPECT_EQ(row, 1);
  FillColumn(sa, 1, {"a", "m", "m", "m", "z"});
  EXPECT_TRUE(sa.FindCellInSortedColumn("m", false, 1, -1, -1, true, row));
  EXPECT_EQ(row, 2);
  EXPECT_FALSE(sa.FindCellInSortedColumn("n", false, 1, -1, -1, true, row));

  // Mixed case: the sort ignores case, and so does the navigation of the search; every
  // row is found, with and without MatchCase, in both directions.
  const std::vector<std::string> words = {"cherry", "Banana", "apple", "Date", "eLDER", "fig", "Grape", "_x", "Zeta",
                                          "kiwi", "Lime", "mango", "Apple"};
  for (bool asc : {true, false}) {
    FillColumn(sa, 1, words);
    sa.Sort(1, 0, asc);
    for (const std::string& w : words) {
      EXPECT_TRUE(sa.FindCellInSortedColumn(w, true, 1, -1, -1, asc, row)) << w << (asc ? " asc" : " desc");
      EXPECT_EQ(sa.GetString(1, row), w);
      EXPECT_TRUE(sa.FindCellInSortedColumn(LowerCase(w), false, 1, -1, -1, asc, row)) << w;
    }
    EXPECT_FALSE(sa.FindCellInSortedColumn("APPLE", true, 1, -1, -1, asc, row));
  }
  // A hook that makes numbers sort by value: the search orders the same way.
  sa.OnBeforeSortExchange = [](TObject*, const std::string& in, std::string& out) {
    out = std::string(10 - std::min<std::size_t>(10, in.size()), '0') + in;
  };
  FillColumn(sa, 1, {"100", "9", "25", "3", "1000"});
  sa.Sort(1, 0, true);
  EXPECT_EQ(Column(sa, 1), (std::vector<std::string>{"3", "9", "25", "100", "1000"}));
  EXPECT_TRUE(sa.FindCellInSortedColumn("25", true, 1, -1, -1, true, row));
  EXPECT_EQ(row, 3);
}

namespace {

// The string array's whole document, as SaveAsXMLFile writes it.
std::string StringArrayXml(TStringArray& sa, const std::string& Id) {
  const std::string name = qyrtest::TempPath("sa_doc.xml");
  sa.SaveAsXMLFile(name, Id);
  const std::string text = ReadWholeFile(name);
  std::filesystem::remove(name);
  return text;
}

bool LoadStringArrayXml(TStringArray& sa, const std::string& Doc, const std::string& Id) {
  const std::string name = qyrtest::TempPath("sa_in.xml");
  WriteFileAtomically(name, Doc);
  const bool ok = sa.LoadFromXMLFile(name, Id);
  std::filesystem::remove(name);
  return ok;
}

void FillStringArray(TStringArray& sa) {
  sa.Resize(3, 4);
  sa.SetString(0, 1, "row <one> & \"two\"");
  sa.SetString(3, 4, "Grüße\tTab");
  sa.SetString(2, 2, "  blanks  ");
  sa.SetRowAttrib(2, 200);
  sa.SetColAttrib(3, 17);
}

}  // namespace

TEST(StringArray, XmlRoundTrip) {
  TStringArray sa(nullptr);
  FillStringArray(sa);
  const std::string name = qyrtest::TempPath("sa.xml");
  sa.SaveAsXMLFile(name, "Table1");
  TStringArray back(nullptr);
  EXPECT_FALSE(back.LoadFromXMLFile(name, "other"));
  ASSERT_TRUE(back.LoadFromXMLFile(name, "TABLE1"));
  EXPECT_EQ(back.NrOfColumns(), 3);
  EXPECT_EQ(back.NrOfRows(), 4);
  for (int r = 1; r <= 4; ++r)
    for (int c = 0; c <= 3; ++c) EXPECT_EQ(back.GetString(c, r), sa.GetString(c, r)) << c << "," << r;
  EXPECT_EQ(back.GetRowAttrib(2), 200);
  EXPECT_EQ(back.GetColAttrib(3), 17);
  std::string text = ReadWholeFile(name);
  EXPECT_NE(text.find("<!-- TStringArray / QYR Component Suite -->"), std::string::npos);
  EXPECT_NE(text.find("sig=\"Korvantix\""), std::string::npos);
  // An invalid element leaves the table as it was.
  WriteFileAtomically(name, "<stringarray sig=\"Korvantix\" id=\"x\">\r\n<size cols=2 rows=2 />\r\n"
                            "<cell c=1 r=1>ok</cell>\r\n<cell c=1 r=3>outside</cell>\r\n</stringarray>\r\n");
  EXPECT_FALSE(back.LoadFromXMLFile(name, ""));
  EXPECT_EQ(back.NrOfColumns(), 3);
  EXPECT_EQ(back.GetString(3, 4), "Grüße\tTab");
  std::filesystem::remove(name);
  EXPECT_FALSE(back.LoadFromXMLFile(name, ""));
}


// A document cut short, with a lost ">", with a letter for a digit of an attribute or
// with a tag inside a cell's text is refused, and the array holding other content keeps
// it and hears nothing; the whole document reads.
TEST(StringArray, DamagedXmlLeavesTheArrayAlone) {
  TStringArray src(nullptr);
  FillStringArray(src);
  const std::string doc = StringArrayXml(src, "t");
  std::vector<qyrtest::TDamagedDocument> cases = qyrtest::DamagedCopies(doc, "stringarray");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"val=17", "val=1x"}, {"<cell c=2 r=2>", "<cell c=x r=2>"}, {"rows=4", "rows=x"},
           {"<cell c=2 r=2>  blanks", "<cell c=2 r=2><b>  blanks"}}) {
    std::string t = doc;
    t.replace(t.find(from), from.size(), to);
    cases.push_back({to, t});
  }
  for (const auto& c : cases) {
    TStringArray sa(nullptr);
    sa.Resize(2, 2);
    sa.SetString(1, 1, "kept");
    const std::string before = StringArrayXml(sa, "t");
    int changes = 0;
    sa.OnChange = [&](TObject*) { ++changes; };
    EXPECT_FALSE(LoadStringArrayXml(sa, c.Text, "")) << c.What;
    EXPECT_EQ(StringArrayXml(sa, "t"), before) << c.What;
    EXPECT_EQ(changes, 0) << c.What;
  }
  TStringArray back(nullptr);
  int changes = 0;
  back.OnChange = [&](TObject*) { ++changes; };
  ASSERT_TRUE(LoadStringArrayXml(back, doc.substr(0, doc.size() - 2), ""));
  EXPECT_EQ(StringArrayXml(back, "t"), doc);
  EXPECT_EQ(changes, 1);
}

// Names and the signature in upper case read as the document does, in any locale.
TEST(StringArray, XmlNamesInUpperCase) {
  TStringArray src(nullptr);
  FillStringArray(src);
  const std::string doc = StringArrayXml(src, "Id");
  qyrtest::InEveryLocale([&](const std::string& locale) {
    TStringArray back(nullptr);
    ASSERT_TRUE(LoadStringArrayXml(back, qyrtest::UpperCaseMarkup(doc), "ID")) << locale;
    EXPECT_EQ(StringArrayXml(back, "Id"), doc) << locale;
  });
}

// ---------------------------------------------------------------- associative array

TEST(AssocArray, KeysValuesAndRemoval) {
  TAssocArray aa(nullptr);
  aa.Add("Width", Variant(5));
  aa.Add("WIDTH", Variant(7));
  EXPECT_EQ(aa.NumEntries(), 1);
  EXPECT_EQ(aa.Keys(1), "width");
  EXPECT_EQ(aa.Resolve("wIdTh").AsInt64(), 7);
  aa.SetIgnoreCase(false);
  aa.Add("Width", Variant(1));
  EXPECT_EQ(aa.NumEntries(), 2);
  aa.SetIgnoreCase(true);
  aa.Add("c", Variant(std::string("2,5")));
  aa.Add("b", Variant(true));
  EXPECT_DOUBLE_EQ(aa.ResolveAsNumber("c"), 2.5);
  EXPECT_DOUBLE_EQ(aa.ResolveAsNumber("b"), 0.0);
  EXPECT_DOUBLE_EQ(aa.ResolveAsNumber("missing"), 0.0);
  EXPECT_DOUBLE_EQ(aa.ResolveAsNumber("width"), 7.0);
  EXPECT_EQ(aa.ResolveAsString("width"), "7");
  EXPECT_EQ(aa.ResolveAsString("missing"), "");
  EXPECT_TRUE(aa.Resolve("missing").IsNull());
  EXPECT_EQ(aa.GetValues(0).VarType(), TVarType::varString);
  EXPECT_EQ(aa.GetValues(0).AsString(), "");
  EXPECT_TRUE(aa.Remove("WIDTH"));  // the first entry; the last moves into its place
  EXPECT_EQ(aa.NumEntries(), 3);
  EXPECT_EQ(aa.Keys(1), "b");
  EXPECT_TRUE(aa.Remove("width"));  // the entry "Width" added while case counted
  EXPECT_FALSE(aa.Remove("width"));
  EXPECT_EQ(aa.NumEntries(), 2);
  aa.SetKeys(1, "BIG");
  EXPECT_EQ(aa.Keys(1), "BIG");
  EXPECT_TRUE(aa.Resolve("big").AsBoolean());
  aa.Clear();
  EXPECT_EQ(aa.NumEntries(), 0);
}

TEST(AssocArray, GranularityBelowOneStillGrows) {
  for (int32_t g : {0, -5, 1}) {
    TAssocArray aa(nullptr);
    aa.SetGranularity(g);
    aa.Clear();
    for (int i = 0; i < 100; ++i) aa.Add("k" + std::to_string(i), Variant(i));
    EXPECT_EQ(aa.NumEntries(), 100);
    EXPECT_EQ(aa.Resolve("k99").AsInt64(), 99);
  }
}

TEST(AssocArray, XmlAttributesAndStream) {
  TAssocArray aa(nullptr);
  EXPECT_EQ(aa.AddXMLAttributes("x=1.5 Name=\"two words\" flag=yes"), 3);
  EXPECT_EQ(aa.ResolveAsString("name"), "two words");
  EXPECT_DOUBLE_EQ(aa.ResolveAsNumber("X"), 1.5);
  aa.Add("int", Variant(-3));
  aa.Add("big", Variant(static_cast<int64_t>(1) << 40));
  aa.Add("dbl", Variant(0.1));
  aa.Add("null", Variant::Null());
  aa.Add("date", Variant::FromDate(45000.25));
  aa.Add("text", Variant(std::string("a <b> & \"c\"\r\nd")));
  aa.SetDataID("set A");
  TMemoryStream ms;
  aa.WriteToXMLStream(&ms, true, "ID7");
  ms.SetPosition(0);
  TAssocArray back(nullptr);
  EXPECT_FALSE(back.ReadFromXMLStream(&ms, "other"));
  ms.SetPosition(0);
  ASSERT_TRUE(back.ReadFromXMLStream(&ms, "id7"));
  ASSERT_EQ(back.NumEntries(), aa.NumEntries());
  for (int i = 1; i <= aa.NumEntries(); ++i) {
    EXPECT_EQ(back.Keys(i), aa.Keys(i));
    EXPECT_TRUE(back.Values(i) == aa.Values(i)) << aa.Keys(i);
  }
  EXPECT_EQ(back.DataID(), "set A");
  // A document asking for an absurd growth step is refused and changes nothing.
  TStringStream bad("<assocarray sig=\"Korvantix\">\r\n<options ignorecase=0 granularity=2000000000 />\r\n"
                    "<entry key=\"k\" type=int>1</entry>\r\n</assocarray>\r\n");
  EXPECT_FALSE(back.ReadFromXMLStream(&bad, ""));
  EXPECT_EQ(back.NumEntries(), aa.NumEntries());
  EXPECT_EQ(back.Granularity(), 1024);
  EXPECT_TRUE(back.IgnoreCase());
}

// ---------------------------------------------------------------- combinatorics

TEST(Combinatorics, CombinationsAndPermutations) {
  TCombination c{};
  c[0] = 2;
  c[1] = 1;
  c[2] = 2;
  std::vector<std::string> seen = {"12"};
  while (NextCombination(c, 4)) seen.push_back(std::to_string(c[1]) + std::to_string(c[2]));
  EXPECT_EQ(seen, (std::vector<std::string>{"12", "13", "14", "23", "24", "34"}));
  EXPECT_EQ(c[1], 3);
  EXPECT_EQ(c[2], 4);
  TCombination bad{};
  bad[0] = 2;
  bad[1] = 3;
  bad[2] = 3;
  EXPECT_FALSE(NextCombination(bad, 4));
  bad[0] = 0;
  EXPECT_FALSE(NextCombination(bad, 4));

  TCombination p{};
  p[0] = 3;
  p[1] = 1;
  p[2] = 2;
  p[3] = 3;
  std::vector<std::string> perms = {"123"};
  while (NextPermutation(p)) perms.push_back(std::to_string(p[1]) + std::to_string(p[2]) + std::to_string(p[3]));
  EXPECT_EQ(perms, (std::vector<std::string>{"123", "213", "231", "132", "312", "321"}));
  EXPECT_EQ(p[1], 3);

  TCombination q{};
  q[0] = 4;
  for (int i = 1; i <= 4; ++i) q[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  int count = 0;
  std::set<std::string> distinct;
  while (NextPermutation(q)) {
    ++count;
    distinct.insert(std::string(q.begin() + 1, q.begin() + 5));
  }
  EXPECT_EQ(count, 23);
  EXPECT_EQ(distinct.size(), 23u);
  q[1] = q[2];
  EXPECT_FALSE(NextPermutation(q));
}

TEST(Combinatorics, NearestValue) {
  EXPECT_EQ(IndexOfNearestArrayValue(2.5, std::vector<double>{1, 2, 3}), 1);
  EXPECT_EQ(IndexOfNearestArrayValue(2.6, std::vector<double>{1, 2, 3}), 2);
  EXPECT_EQ(IndexOfNearestArrayValue(2.5, std::vector<double>{}), -1);
  EXPECT_EQ(IndexOfNearestArrayValue(5, std::vector<int32_t>{1, 9, 4}), 2);
  // Differences beyond the 32-bit range are measured correctly.
  EXPECT_EQ(IndexOfNearestArrayValue(INT32_MIN, std::vector<int32_t>{INT32_MAX, INT32_MIN + 5}), 1);
  EXPECT_EQ(IndexOfNearestArrayValue(INT32_MAX, std::vector<int32_t>{INT32_MIN, 2147483000}), 1);
  EXPECT_EQ(IndexOfNearestArrayValue(0, std::vector<int32_t>{}), -1);
}

namespace {

std::string AssocXml(TAssocArray& aa) {
  TStringStream s;
  aa.WriteToXMLStream(&s, true, "set");
  return s.DataString();
}

bool ReadAssocXml(TAssocArray& aa, const std::string& Doc) {
  TStringStream s(Doc);
  return aa.ReadFromXMLStream(&s, "");
}

}  // namespace

// A document cut short, with a lost ">" or a letter for a digit of the growth step is
// refused and the array holding other entries keeps them; the whole document reads,
// doubles that are not finite included.
TEST(AssocArray, DamagedXmlLeavesTheArrayAlone) {
  TAssocArray src(nullptr);
  src.SetGranularity(64);
  src.Add("width", Variant(7));
  src.Add("ratio", Variant(0.1));
  src.Add("missing", Variant(std::nan("")));
  src.Add("far", Variant(-HUGE_VAL));
  src.Add("title", Variant(std::string("a <b>")));
  src.Add("on", Variant(true));
  const std::string doc = AssocXml(src);
  std::vector<qyrtest::TDamagedDocument> cases = qyrtest::DamagedCopies(doc, "assocarray");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"granularity=64", "granularity=6x"}, {"ignorecase=1", "ignorecase=x"}, {">7<", ">7x<"},
           {"type=bool>1<", "type=bool>x<"}, {"key=\"ratio\"", "kex=\"ratio\""}}) {
    std::string t = doc;
    ASSERT_NE(t.find(from), std::string::npos) << from;
    t.replace(t.find(from), from.size(), to);
    cases.push_back({to, t});
  }
  for (const auto& c : cases) {
    TAssocArray aa(nullptr);
    aa.Add("kept", Variant(1));
    aa.SetIgnoreCase(false);
    const std::string before = AssocXml(aa);
    EXPECT_FALSE(ReadAssocXml(aa, c.Text)) << c.What;
    EXPECT_EQ(AssocXml(aa), before) << c.What;
    EXPECT_EQ(aa.Granularity(), 1024) << c.What;
  }
  TAssocArray back(nullptr);
  ASSERT_TRUE(ReadAssocXml(back, doc.substr(0, doc.size() - 2)));
  EXPECT_EQ(AssocXml(back), doc);
  EXPECT_TRUE(std::isnan(back.Resolve("missing").AsDouble()));
  EXPECT_EQ(back.Resolve("far").AsDouble(), -HUGE_VAL);
  EXPECT_EQ(back.Granularity(), 64);
}

TEST(AssocArray, XmlNamesInUpperCase) {
  TAssocArray src(nullptr);
  src.Add("Width", Variant(7));
  src.Add("text", Variant(std::string("Some Text")));
  src.SetDataID("dID");
  const std::string doc = AssocXml(src);
  qyrtest::InEveryLocale([&](const std::string& locale) {
    TAssocArray back(nullptr);
    ASSERT_TRUE(ReadAssocXml(back, qyrtest::UpperCaseMarkup(doc))) << locale;
    EXPECT_EQ(AssocXml(back), doc) << locale;
  });
}

// A Boolean entry's text is trimmed like every other type's: blanks and line ends around
// "1" or "0" read as the value, anything else is refused with the whole document.
TEST(AssocArray, XmlBooleansWithBlanksAround) {
  struct Case {
    const char* text;
    bool ok, value;
  };
  for (const Case& c : {Case{"1", true, true}, Case{" 1 ", true, true}, Case{"\r\n    1\r\n  ", true, true},
                        Case{"\t0\t", true, false}, Case{"\r\n0\r\n", true, false}, Case{"1 1", false, false},
                        Case{"", false, false}, Case{" true ", false, false}}) {
    std::string doc = "<assocarray sig=\"Korvantix\" vers=\"1.0\" id=\"\">\r\n"
                      "  <entry key=\"width\" type=int>7</entry>\r\n  <entry key=\"on\" type=bool>";
    doc.append(c.text).append("</entry>\r\n</assocarray>\r\n");
    TAssocArray aa(nullptr);
    aa.Add("kept", Variant(1));
    EXPECT_EQ(ReadAssocXml(aa, doc), c.ok) << c.text;
    if (c.ok) {
      ASSERT_EQ(aa.NumEntries(), 2) << c.text;
      EXPECT_EQ(aa.Values(2).VarType(), TVarType::varBoolean) << c.text;
      EXPECT_EQ(aa.Values(2).AsBoolean(), c.value) << c.text;
    } else {
      EXPECT_EQ(aa.NumEntries(), 1) << c.text;
      EXPECT_EQ(aa.Keys(1), "kept") << c.text;
    }
  }
}

// A document of a few hundred bytes asking for the largest growth step reads without
// allocating it: the arrays hold the entries read, and the step stays the array's for the
// entries added later.
TEST(AssocArrayDeathTest, XmlGrowthStepIsNotAllocatedByReading) {
  const auto doc = [](int32_t granularity) {
    return "<?xml version=\"1.0\"?>\r\n\r\n<!-- TAssocArray / QYR Component Suite -->\r\n"
           "<assocarray sig=\"Korvantix\" vers=\"1.0\" id=\"\">\r\n  <options ignorecase=1 granularity=" +
           std::to_string(granularity) +
           " dataid=\"\" />\r\n  <entry key=\"a\" type=int>1</entry>\r\n  <entry key=\"b\" type=int>2</entry>\r\n"
           "</assocarray>\r\n";
  };
  // The step read is the array's, and the array grows on from the entries read.
  TAssocArray aa(nullptr);
  ASSERT_TRUE(ReadAssocXml(aa, doc(3)));
  EXPECT_EQ(aa.Granularity(), 3);
  for (int i = 0; i < 10; ++i) aa.Add("k" + std::to_string(i), Variant(i));
  EXPECT_EQ(aa.NumEntries(), 12);
  EXPECT_EQ(aa.Resolve("b").AsInt64(), 2);
  EXPECT_EQ(aa.Resolve("k9").AsInt64(), 9);
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  // One step of 2^20 entries takes some 80 MB; the read must do with 32 MB.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string big = doc(1048576);
  EXPECT_EXIT(
      {
        qyrtest::LimitAddressSpace(32u << 20);
        TAssocArray r(nullptr);
        const bool ok = ReadAssocXml(r, big);
        std::exit(ok && r.NumEntries() == 2 && r.Granularity() == 1048576 ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}
