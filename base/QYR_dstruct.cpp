// Small containers: run-length coder, byte matrix, string accumulator, bit field, queue.
#include "base/QYR_dstruct.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace qyr {

namespace {

// Prefixes the component's name, so every error of this unit says which component raised it.
std::string ComponentMsg(const TComponent* c, const std::string& reason) {
  return "Component \"" + c->Name() + "\": " + reason;
}

[[noreturn]] void NoMemory(const TComponent* c) { throw EQYRDStructError(ComponentMsg(c, "not enough memory on heap")); }

// The "Not" operations apply the complement of the second operand; for example, loANDNot of 0b1100
// and 0b1010 gives 0b0100.
inline uint8_t Combine(uint8_t a, uint8_t b, TLogicOp op) {
  switch (op) {
    case TLogicOp::loAND: return a & b;
    case TLogicOp::loOR: return a | b;
    case TLogicOp::loXOR: return a ^ b;
    case TLogicOp::loANDNot: return static_cast<uint8_t>(a & ~b);
    case TLogicOp::loORNot: return static_cast<uint8_t>(a | ~b);
    case TLogicOp::loXORNot: return static_cast<uint8_t>(a ^ ~b);
  }
  return a;
}

}  // namespace

// ---------------------------------------------------------------- TRLEncoder

TRLEncoder::TRLEncoder(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // The buffer starts at four times BufLeng bytes, and EnsureRoom grows it further whenever
    // input needs more.
    FBuffer.assign(4 * static_cast<std::size_t>(FBufLeng), 0);
  } catch (const std::bad_alloc&) {
    NoMemory(this);
  }
}

void TRLEncoder::Fail(const std::string& reason) const { throw EQYRDStructError(ComponentMsg(this, reason)); }

void TRLEncoder::SetBufLeng(int32_t Value) {
  if (Value < 1) Fail("the buffer length must be at least 1 (not " + std::to_string(Value) + ")");
  if (Value == FBufLeng) return;
  // The new buffer must also hold every byte still waiting, even when the new BufLeng is smaller:
  // 700 bytes waiting with Value 100 give 700, not 400.
  const std::size_t want = std::max<std::size_t>(4 * static_cast<std::size_t>(Value), static_cast<std::size_t>(FBufPoi));
  try {
    std::vector<uint8_t> nb(want, 0);
    std::memcpy(nb.data(), FBuffer.data(), static_cast<std::size_t>(FBufPoi));  // waiting bytes are kept
    // Swapping only after the copy leaves the old buffer in place when allocation throws.
    FBuffer.swap(nb);
  } catch (const std::bad_alloc&) {
    NoMemory(this);
  }
  FBufLeng = Value;
}

// Drops the pending run and the decoding state but keeps BufLeng and the buffer's capacity.
void TRLEncoder::Reset() {
  FClosed = false;
  FBufPoi = 0;
  FCount = 0;
  FLastB = 0;
  FDecodeSt = TDecodeSt::rlData;
}

void TRLEncoder::EnsureRoom(std::size_t extra) {
  const std::size_t need = static_cast<std::size_t>(FBufPoi) + extra;
  if (need <= FBuffer.size()) return;
  // FBufPoi is an int32_t, so the waiting bytes are capped at INT32_MAX; past that the caller must
  // drain them with GetResult.
  if (need > static_cast<std::size_t>(INT32_MAX)) Fail("too many bytes waiting; fetch results with GetResult");
  try {
    // Growth at least doubles the buffer, so repeated single-byte appends cost amortized constant
    // time.
    FBuffer.resize(std::max(need, FBuffer.size() * 2));
  } catch (const std::bad_alloc&) {
    NoMemory(this);
  }
}

void TRLEncoder::Append(uint8_t b) {
  EnsureRoom(1);
  FBuffer[static_cast<std::size_t>(FBufPoi++)] = b;
}

void TRLEncoder::AppendRun(uint8_t count, uint8_t value) {
  EnsureRoom(3);
  uint8_t* p = FBuffer.data() + FBufPoi;
  // A run takes three bytes, lead-in, count and value; for example, five 7s become 165, 5, 7.
  p[0] = FLeadInByte;
  p[1] = count;
  p[2] = value;
  FBufPoi += 3;
}

bool TRLEncoder::Encode(std::span<const uint8_t> InBuf, int32_t NumBytes) {
  FClosed = false;
  const std::size_t n = NumBytes <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(NumBytes), InBuf.size());
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t b = InBuf[i];
    // FCount 0 means nothing is pending: at the start, after Reset, or after a full run of 255 has
    // been flushed.
    if (FCount == 0) {
      FCount = 1;
      FLastB = b;
    } else if (b == FLastB) {
      // A run is flushed at 255, the largest count a byte holds, and the next equal byte starts a
      // new run.
      if (++FCount == 255) {
        AppendRun(255, FLastB);
        FCount = 0;
      }
    } else {
      // Ones and twos are cheaper as literals than as 3-byte runs. The lead-in byte itself must
      // always go out as a run, or Decode would take it for the start of one: a single 165 becomes
      // 165, 1, 165.
      if (FCount == 1 && FLastB != FLeadInByte) {
        Append(FLastB);
      } else if (FCount == 2 && FLastB != FLeadInByte) {
        Append(FLastB);
        Append(FLastB);
      } else {
        AppendRun(FCount, FLastB);
      }
      FCount = 1;
      FLastB = b;
    }
  }
  // A true result tells the caller to fetch a block with GetResult.
  return FBufPoi >= FBufLeng;
}

bool TRLEncoder::Decode(uint8_t InByte) {
  // There are three states: plain data, just after a lead-in (a count is expected), and just after
  // the count (the value is expected).
  switch (FDecodeSt) {
    case TDecodeSt::rlData:
      if (InByte == FLeadInByte) {
        FDecodeSt = TDecodeSt::rlLeadin;
      } else {
        Append(InByte);
      }
      break;
    case TDecodeSt::rlLeadin:
      // A count of 0 is accepted and expands to nothing; Finish writes such a run when nothing is
      // pending.
      FCount = InByte;
      FDecodeSt = TDecodeSt::rlCnt;
      break;
    case TDecodeSt::rlCnt:
      // Up to 255 bytes may be added at once, so room is made before the memset.
      EnsureRoom(FCount);
      std::memset(FBuffer.data() + FBufPoi, InByte, FCount);
      FBufPoi += FCount;
      FCount = 0;
      FDecodeSt = TDecodeSt::rlData;
      break;
  }
  return FBufPoi >= FBufLeng;
}

int32_t TRLEncoder::HandOut(std::span<uint8_t> OutBuf, int32_t n) {
  if (OutBuf.size() < static_cast<std::size_t>(n))
    Fail("the output buffer holds " + std::to_string(OutBuf.size()) + " bytes, " + std::to_string(n) + " are needed");
  std::memcpy(OutBuf.data(), FBuffer.data(), static_cast<std::size_t>(n));
  // The remaining bytes move to the front; memmove is used because the source and target ranges
  // can overlap.
  std::memmove(FBuffer.data(), FBuffer.data() + n, static_cast<std::size_t>(FBufPoi - n));
  FBufPoi -= n;
  return n;
}

void TRLEncoder::GetResult(std::span<uint8_t> OutBuf) {
  // With fewer than BufLeng bytes waiting, nothing is handed out and OutBuf is left untouched.
  if (FBufPoi >= FBufLeng) HandOut(OutBuf, FBufLeng);
}

int32_t TRLEncoder::Finish(std::span<uint8_t> OutBuf) {
  // The closing run is added once per encoding; further calls only hand out what waits, so
  // that the calls come to an end for every BufLeng (a run per call would keep a buffer
  // of 3 bytes or less from ever emptying).
  if (!FClosed) {
    // When nothing is pending, this writes a run of count 0, which Decode expands to nothing, so
    // even an empty input gets its closing run.
    AppendRun(FCount, FLastB);
    FCount = 0;
    FClosed = true;
  }
  // The result is below BufLeng only when the buffer is drained, which ends the caller's loop; 600
  // bytes waiting with BufLeng 256 give 256, 256, then 88.
  return HandOut(OutBuf, std::min(FBufPoi, FBufLeng));
}

// Works like Finish but adds nothing, which suits decoded data, since it has no closing run.
int32_t TRLEncoder::GetRemainder(std::span<uint8_t> OutBuf) { return HandOut(OutBuf, std::min(FBufPoi, FBufLeng)); }

// ---------------------------------------------------------------- TByteMatrix

TByteMatrix::TByteMatrix(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // A new matrix has one cell, matching the FNrCols and FNrRows defaults of 1.
    FByteMat.assign(1, 0);
  } catch (const std::bad_alloc&) {
    NoMemory(this);
  }
}

bool TByteMatrix::Resize(int32_t NrColumns, int32_t NrRows) {
  // An unchanged size or a non-positive dimension leaves the matrix and its listeners untouched
  // and returns false.
  if ((NrColumns == FNrCols && NrRows == FNrRows) || NrColumns <= 0 || NrRows <= 0) return false;
  std::vector<uint8_t> nm;
  try {
    nm.assign(static_cast<std::size_t>(NrColumns) * static_cast<std::size_t>(NrRows), 0);
  } catch (const std::bad_alloc&) {
    NoMemory(this);
  } catch (const std::length_error&) {
    // length_error is caught as well, for products beyond the vector's maximum size.
    NoMemory(this);
  }
  // Only the overlap of the old and new sizes is copied, and added cells are 0. Storage runs
  // column after column, so each column's rows form one block: going from 3 by 4 to 2 by 5 copies
  // 4 bytes of column 2 from offset 4 to offset 5.
  const int32_t cc = std::min(NrColumns, FNrCols), rr = std::min(NrRows, FNrRows);
  for (int32_t c = 0; c < cc; ++c)
    std::memcpy(nm.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(NrRows),
                FByteMat.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(FNrRows),
                static_cast<std::size_t>(rr));
  FByteMat.swap(nm);
  FNrCols = NrColumns;
  FNrRows = NrRows;
  Changed();
  return true;
}

// Values of 0 or below become 1, so these setters never hand Resize a size it refuses.
void TByteMatrix::SetNrCols(int32_t Value) { Resize(Value <= 0 ? 1 : Value, FNrRows); }
void TByteMatrix::SetNrRows(int32_t Value) { Resize(FNrCols, Value <= 0 ? 1 : Value); }

void TByteMatrix::Changed() {
  if (OnChange) OnChange(this);
}

void TByteMatrix::Fill(uint8_t value) {
  std::fill(FByteMat.begin(), FByteMat.end(), value);
  Changed();
}

// Cells out of range read as 0, and writes to them are ignored.
uint8_t TByteMatrix::GetByte(int32_t ix, int32_t iy) const { return Valid(ix, iy) ? FByteMat[Idx(ix, iy)] : 0; }

void TByteMatrix::SetByte(int32_t ix, int32_t iy, uint8_t value) {
  if (!Valid(ix, iy)) return;
  FByteMat[Idx(ix, iy)] = value;
  Changed();
}

bool TByteMatrix::GetBit(int32_t ix, int32_t iy, int32_t ixBit) const {
  if (!Valid(ix, iy) || ixBit < 0 || ixBit > 7) return false;
  return (FByteMat[Idx(ix, iy)] >> ixBit) & 1;
}

void TByteMatrix::SetBit(int32_t ix, int32_t iy, int32_t ixBit, bool value) {
  if (!Valid(ix, iy) || ixBit < 0 || ixBit > 7) return;
  uint8_t& cell = FByteMat[Idx(ix, iy)];
  cell = value ? static_cast<uint8_t>(cell | (1u << ixBit)) : static_cast<uint8_t>(cell & ~(1u << ixBit));
  Changed();
}

void TByteMatrix::ToggleBit(int32_t col, int32_t row, int32_t ixBit) {
  if (!Valid(col, row) || ixBit < 0 || ixBit > 7) return;
  FByteMat[Idx(col, row)] ^= static_cast<uint8_t>(1u << ixBit);
  Changed();
}

void TByteMatrix::MirrorColumns() {
  // Columns i and NrCols + 1 - i swap whole; with 5 columns, 1 and 5 trade places, then 2 and 4,
  // and column 3 stays.
  for (int32_t i = 1; i <= FNrCols / 2; ++i)
    std::swap_ranges(FByteMat.begin() + static_cast<std::ptrdiff_t>(Idx(i, 1)),
                     FByteMat.begin() + static_cast<std::ptrdiff_t>(Idx(i, 1)) + FNrRows,
                     FByteMat.begin() + static_cast<std::ptrdiff_t>(Idx(FNrCols + 1 - i, 1)));
  Changed();
}

void TByteMatrix::MirrorRows() {
  for (int32_t c = 1; c <= FNrCols; ++c) {
    // The rows of one column are contiguous, so reversing that block mirrors the rows.
    auto b = FByteMat.begin() + static_cast<std::ptrdiff_t>(Idx(c, 1));
    std::reverse(b, b + FNrRows);
  }
  Changed();
}

void TByteMatrix::CombineWith(const TByteMatrix* SecondByteMatrix, TLogicOp Operation) {
  // A null matrix or one of a different shape leaves this one unchanged; this method raises no
  // change notice.
  if (!SecondByteMatrix || SecondByteMatrix->FNrCols != FNrCols || SecondByteMatrix->FNrRows != FNrRows) return;
  for (std::size_t i = 0; i < FByteMat.size(); ++i)
    FByteMat[i] = Combine(FByteMat[i], SecondByteMatrix->FByteMat[i], Operation);
}

void TByteMatrix::Assign(const TPersistent* Source) {
  // Copies the content, the size and the OnChange handler without raising a change notice; any
  // source that is not a TByteMatrix goes to the base class.
  if (auto* src = dynamic_cast<const TByteMatrix*>(Source)) {
    if (src == this) return;
    try {
      FByteMat = src->FByteMat;
    } catch (const std::bad_alloc&) {
      NoMemory(this);
    }
    FNrCols = src->FNrCols;
    FNrRows = src->FNrRows;
    OnChange = src->OnChange;
    return;
  }
  TComponent::Assign(Source);
}

void TByteMatrix::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TByteMatrix*>(Dest)) {
    // Copying into another matrix uses that matrix's Assign.
    d->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

// ---------------------------------------------------------------- TStringAccu

TStringAccu::TStringAccu(TComponent* AOwner) : TComponent(AOwner) {}

void TStringAccu::Clear() {
  FSize = 0;
  FStrArray.clear();
  FCntArray.clear();
  FIndex.clear();
}

void TStringAccu::Add(const std::string& AString) {
  // Each string is looked up by hash first, and a repeat only raises its count.
  auto it = FIndex.find(AString);
  if (it != FIndex.end()) {
    ++FCntArray[static_cast<std::size_t>(it->second)];
    return;
  }
  try {
    FStrArray.push_back(AString);
    FCntArray.push_back(1);
    FIndex.emplace(AString, FSize);
  } catch (const std::bad_alloc&) {
    // On allocation failure both vectors are cut back to FSize, so strings and counts stay in step
    // before the error is thrown.
    FStrArray.resize(static_cast<std::size_t>(FSize));
    FCntArray.resize(static_cast<std::size_t>(FSize));
    NoMemory(this);
  }
  ++FSize;
}

std::string TStringAccu::GetString(int32_t ix) const {
  // Indexes are 1-based; outside 1..Size an empty string comes back, and GetCount gives 0.
  return ix >= 1 && ix <= FSize ? FStrArray[static_cast<std::size_t>(ix - 1)] : std::string();
}

int32_t TStringAccu::GetCount(int32_t ix) const {
  return ix >= 1 && ix <= FSize ? FCntArray[static_cast<std::size_t>(ix - 1)] : 0;
}

// ---------------------------------------------------------------- TBitFld

namespace {
// The table holds the number of set bits of every byte value, for CountTrueBits.
constexpr std::array<uint8_t, 256> MakeBitCounts() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(i)));
  return t;
}
constexpr std::array<uint8_t, 256> kBitCounts = MakeBitCounts();
}  // namespace

TBitFld::TBitFld(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // Size/8 + 2 bytes are allocated: bit Size lies in byte Size/8, and one spare byte follows;
    // for the default Size of 1000 that makes 127 bytes.
    FBitArray.assign(static_cast<std::size_t>(FSize / 8 + 2), 0);
  } catch (const std::bad_alloc&) {
    NoMemory(this);
  }
}

void TBitFld::SetSize(int32_t size) {
  // Non-positive sizes are ignored. Growing adds zero bytes, while shrinking drops only whole
  // bytes and keeps the bits above the new Size in its last byte.
  if (size <= 0 || size == FSize) return;
  try {
    FBitArray.resize(static_cast<std::size_t>(size / 8 + 2), 0);
  } catch (const std::bad_alloc&) {
    NoMemory(this);
  }
  FSize = size;
}

bool TBitFld::GetBit(int32_t ix) const {
  // Valid indexes run from 0 to Size inclusive.
  if (ix < 0 || ix > FSize) return false;
  return (FBitArray[static_cast<std::size_t>(ix >> 3)] >> (ix & 7)) & 1;
}

void TBitFld::SetBit(int32_t ix, bool value) {
  if (ix < 0 || ix > FSize) return;
  uint8_t& b = FBitArray[static_cast<std::size_t>(ix >> 3)];
  b = value ? static_cast<uint8_t>(b | (1u << (ix & 7))) : static_cast<uint8_t>(b & ~(1u << (ix & 7)));
}

void TBitFld::ToggleBit(int32_t ix) {
  if (ix < 0 || ix > FSize) return;
  FBitArray[static_cast<std::size_t>(ix >> 3)] ^= static_cast<uint8_t>(1u << (ix & 7));
}

void TBitFld::Clear() { std::fill(FBitArray.begin(), FBitArray.end(), 0); }

void TBitFld::Clone(const TBitFld* Source) {
  if (!Source || Source == this) return;
  SetSize(Source->FSize);
  // Copying the whole byte vector also brings its length in line with Source.
  FBitArray = Source->FBitArray;
}

void TBitFld::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TBitFld*>(Source)) {
    Clone(src);
    return;
  }
  TComponent::Assign(Source);
}

void TBitFld::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TBitFld*>(Dest)) {
    d->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

int32_t TBitFld::CountTrueBits() const {
  const int32_t full = FSize / 8;  // bytes 0..full-1 hold bits below 8*full <= Size
  int32_t n = 0;
  for (int32_t i = 0; i < full; ++i) n += kBitCounts[FBitArray[static_cast<std::size_t>(i)]];
  // Bits from 8*full up to Size are counted one by one, so bits above Size in the last byte never
  // count; with Size 10, byte 0 goes through the table and bits 8, 9 and 10 are read singly.
  for (int32_t ix = full * 8; ix <= FSize; ++ix) n += GetBit(ix);
  return n;
}

int32_t TBitFld::FirstTrueBit() const {
  if (FBitArray.empty()) return -1;
  for (int32_t i = 0; i <= FSize / 8; ++i) {
    uint8_t b = FBitArray[static_cast<std::size_t>(i)];
    if (b) {
      // The first nonzero byte decides. Its lowest set bit can lie past Size only in the last
      // byte, and that case means there is no true bit.
      int32_t ix = i * 8 + std::countr_zero(static_cast<unsigned>(b));
      return ix <= FSize ? ix : -1;
    }
  }
  return -1;
}

void TBitFld::MakeListOfBits(TIntArray& BitList, bool State) const {
  BitList.clear();
  int32_t n = CountTrueBits();
  // The list length is known in advance: n set bits, or Size + 1 - n clear ones.
  BitList.reserve(static_cast<std::size_t>(State ? n : FSize + 1 - n));
  for (int32_t ix = 0; ix <= FSize; ++ix)
    if (GetBit(ix) == State) BitList.push_back(ix);
}

void TBitFld::Invert() {
  // Whole bytes flip, including the bits above Size in the last byte; GetBit and CountTrueBits
  // never read those bits.
  for (int32_t i = 0; i <= FSize / 8; ++i) FBitArray[static_cast<std::size_t>(i)] ^= 0xFF;
}

void TBitFld::CombineWith(const TBitFld* SecondBArray, TLogicOp Operation) {
  // A null field or one of a different Size leaves this one unchanged.
  if (!SecondBArray || SecondBArray->FSize != FSize) return;
  for (int32_t i = 0; i <= FSize / 8; ++i)
    FBitArray[static_cast<std::size_t>(i)] =
        Combine(FBitArray[static_cast<std::size_t>(i)], SecondBArray->FBitArray[static_cast<std::size_t>(i)], Operation);
}

void TBitFld::ClearBeyondSize() {
  // Bits above Size in the last used byte, and the spare byte, carry no meaning: clear them.
  const int32_t last = FSize / 8;
  // The mask keeps bits 0..Size mod 8 of the last byte: for Size 10 it is (2 << 2) - 1 = 7, which
  // keeps bits 8, 9 and 10.
  FBitArray[static_cast<std::size_t>(last)] &= static_cast<uint8_t>((2u << (FSize & 7)) - 1);
  for (std::size_t i = static_cast<std::size_t>(last) + 1; i < FBitArray.size(); ++i) FBitArray[i] = 0;
}

void TBitFld::RandomFill(double Percent) {
  if (!(Percent > 0)) Percent = 0;  // NaN counts as 0
  if (Percent > 100) Percent = 100;
  // Percent applies to Size + 1 bits, so 10 % of a field with Size 999 asks for 100 bits.
  SetRandBitsIntern(static_cast<int32_t>(Round(Percent * 0.01 * (static_cast<double>(FSize) + 1.0))));
}

void TBitFld::RandomFill(int32_t NBits) { SetRandBitsIntern(std::clamp(NBits, 0, FSize + 1)); }

void TBitFld::SetRandBitsIntern(int32_t n) {
  const int32_t bits = FSize + 1;  // addressable bits 0..Size
  n = std::clamp(n, 0, bits);
  // Works from whichever side needs fewer changes, so the retry loop never has to search for the
  // last few untouched bits among mostly taken ones.
  if (n > bits / 2) {
    // Start from all bits set and clear bits - n of them.
    std::fill(FBitArray.begin(), FBitArray.end(), 0xFF);
    // Without this step, the 0xFF fill would leave bits above Size set in the bytes that Bytes
    // exposes.
    ClearBeyondSize();
    for (int32_t cleared = 0; cleared < bits - n;) {
      int32_t ix = Random(bits);
      // Only picks that actually change a bit are counted, so a repeated pick is simply drawn
      // again.
      if (GetBit(ix)) {
        SetBit(ix, false);
        ++cleared;
      }
    }
  } else {
    Clear();
    for (int32_t set = 0; set < n;) {
      int32_t ix = Random(bits);
      if (!GetBit(ix)) {
        SetBit(ix, true);
        ++set;
      }
    }
  }
}

// ---------------------------------------------------------------- TFifo

TFifo::TFifo(TComponent* AOwner) : TComponent(AOwner) {
  try {
    FData.assign(static_cast<std::size_t>(FLength), 0);
  } catch (const std::bad_alloc&) {
    throw EQYRDStructError(ComponentMsg(this, "FIFO structure too large"));
  }
}

void TFifo::SetSize(int32_t length) {
  if (length <= 0 || length == FLength) return;
  std::vector<uint8_t> nd;
  try {
    nd.assign(static_cast<std::size_t>(length), 0);
  } catch (const std::bad_alloc&) {
    throw EQYRDStructError(ComponentMsg(this, "FIFO structure too large"));
  }
  // One slot must stay free, so the new queue holds at most length - 1 bytes. The oldest bytes are
  // kept in order, starting at position 0.
  const int32_t keep = std::min(CountBytes(), length - 1);
  for (int32_t i = 0; i < keep; ++i) nd[static_cast<std::size_t>(i)] = FData[static_cast<std::size_t>((FOutPoi + i) % FLength)];
  FData.swap(nd);
  FLength = length;
  FOutPoi = 0;
  FInPoi = keep;
}

void TFifo::Clear() { FInPoi = FOutPoi = 0; }

// The double modulo keeps the result non-negative after wrap-around: in 2, out 250 and length 256
// give (-248 % 256 + 256) % 256 = 8.
int32_t TFifo::CountBytes() const { return ((FInPoi - FOutPoi) % FLength + FLength) % FLength; }

bool TFifo::PutByte(uint8_t InByte) {
  // The queue is full at Size - 1 bytes, because one slot stays empty so that equal pointers
  // always mean an empty queue.
  if (CountBytes() >= FLength - 1) return false;
  FData[static_cast<std::size_t>(FInPoi)] = InByte;
  FInPoi = (FInPoi + 1) % FLength;
  return true;
}

bool TFifo::ForceByte(uint8_t InByte) {
  bool dropped = false;
  if (CountBytes() >= FLength - 1) {
    // With Size 1 nothing can ever be stored, so dropping a byte would not make room.
    if (FLength == 1) return false;  // a queue of Size 1 holds nothing
    // The oldest byte is dropped by advancing the read pointer, after which PutByte succeeds.
    FOutPoi = (FOutPoi + 1) % FLength;
    dropped = true;
  }
  PutByte(InByte);
  return dropped;
}

bool TFifo::LoadBack(uint8_t InByte) {
  if (CountBytes() >= FLength - 1) return false;  // a full queue refuses, as PutByte does
  // The read pointer moves back one slot, wrapping from 0 to Size - 1, and the byte becomes the
  // next one read.
  FOutPoi = FOutPoi == 0 ? FLength - 1 : FOutPoi - 1;
  FData[static_cast<std::size_t>(FOutPoi)] = InByte;
  return true;
}

bool TFifo::GetByte(uint8_t& OutByte) {
  if (FInPoi == FOutPoi) return false;
  OutByte = FData[static_cast<std::size_t>(FOutPoi)];
  FOutPoi = (FOutPoi + 1) % FLength;
  return true;
}

bool TFifo::SenseByte(int32_t ix, uint8_t& OutByte) const {
  if (ix < 0 || ix >= CountBytes()) return false;
  // ix counts from the oldest byte, which is read without being removed.
  OutByte = FData[static_cast<std::size_t>((FOutPoi + ix) % FLength)];
  return true;
}

}  // namespace qyr
