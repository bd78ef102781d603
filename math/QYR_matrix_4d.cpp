// TMat4D: the four-dimensional array of doubles (columns, rows, layers, time slots) and
// its binary file of 4096-byte records.  The store is kept in the file's order: the
// column varies fastest, then the row, the layer and the time slot.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

#include "base/QYR_dstruct.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"
#include "math/internal/QYR_meanvar_impl.h"
#include "math/internal/QYR_order_impl.h"

namespace qyr {

using namespace matimpl;

namespace {

// A record holds 512 elements of 8 bytes, which makes 4096 bytes. Record 0 is the header, and the
// element data start at record 1.
constexpr int64_t RecSize = 4096;
constexpr int64_t ElemsPerRec = 512;

// Progress of (column, row) pairs: one tick whenever the count reaches a multiple of the
// step.
struct TPairTicker {
  int64_t step, count = 0;
  // For example, 50 columns by 4 rows give 200/100+1 = 3, a tick after every third pair. The +1
  // keeps the step at 1 or more for small blocks.
  TPairTicker(int32_t cols, int32_t rows) : step(static_cast<int64_t>(cols) * rows / 100 + 1) {}
  void Next() {
    if (++count % step == 0) ProgressStep();
  }
};

// A store of n zeros; n below 0 stands for a count beyond 64 bits and fails like an
// allocation.
std::vector<double> NewStore(int64_t n, const std::function<void()>& fail) {
  std::vector<double> v;
  try {
    // A negative count and a count beyond the vector's limit both reach the same fail callback as
    // a real allocation failure.
    if (n < 0 || static_cast<uint64_t>(n) > v.max_size()) throw std::bad_alloc();
    v.assign(static_cast<std::size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    fail();
  } catch (const std::length_error&) {
    fail();
  }
  return v;
}

// Writes Total elements from p in file order at the file's position through the record
// buffer rec, which already holds InBuf elements; the buffer is written whenever it is
// full and once more, whole, at the end.  Progress(count, Total) after every element; its
// false (the matrix written was freed) ends the writing, answered false.
template <class ProgressF>
bool WriteElems(TFileStream& f, std::vector<uint8_t>& rec, int64_t InBuf, const double* p, int64_t Total,
                ProgressF Progress) {
  // Each element is encoded at slot InBuf of the record, and a full record is written and cleared.
  // The closing write always emits one whole record, even an empty one when Total ends on a record
  // boundary. This is why a file has one record more than its elements fill.
  for (int64_t i = 0; i < Total; ++i) {
    PutF64(rec.data() + InBuf * 8, p[i]);
    if (++InBuf == ElemsPerRec) {
      f.WriteBuffer(rec.data(), RecSize);
      std::fill(rec.begin(), rec.end(), 0);
      InBuf = 0;
    }
    if (!Progress(i + 1, Total)) return false;
  }
  f.WriteBuffer(rec.data(), RecSize);
  return true;
}

struct THeader4D {
  int32_t nx = 0, ny = 0, nz = 0, nt = 0;
  std::string id;
  // Elements per time slot; -1 beyond 64 bits.
  int64_t PerSlot() const { return readlimits::Product({nx, ny, nz}); }
};

// Reads record 0; a file shorter than one record raises the platform's input/output error.
void ReadHeader4D(TFileStream& f, THeader4D& h, uint8_t* rec) {
  f.SetPosition(0);
  if (f.Size() < RecSize) throw EInOutError("File \"" + f.FileName() + "\" is shorter than one record");
  f.ReadBuffer(rec, RecSize);
  h.nx = GetI32(rec);
  h.ny = GetI32(rec + 4);
  h.nz = GetI32(rec + 8);
  h.nt = GetI32(rec + 12);
  // The identification is a length byte at offset 16 followed by that many bytes from offset 17,
  // so a length of at most 255 fits inside record 0.
  h.id = DecodeLegacyText(std::string_view(reinterpret_cast<const char*>(rec + 17), rec[16]));
}

// Byte offset of element sequence number s.
inline int64_t ElemOffset(int64_t s) { return (s / ElemsPerRec + 1) * RecSize + (s % ElemsPerRec) * 8; }

// The largest sequence number whose offset fits into 64 bits.
constexpr int64_t MaxSeq = (INT64_MAX - 2 * RecSize) / 8;

// The length of a file of Count elements as the writers leave it: record 0, the records
// the elements fill and the record written once more, whole, at the end; -1 when Count is
// below 0 (a number beyond 64 bits) or its offsets do not fit into 64 bits.
int64_t FileLength(int64_t Count) {
  if (Count < 0 || Count > MaxSeq) return -1;
  // For example, 1000 elements fill one record and leave 488 in the last, giving (1+2)*4096 =
  // 12288 bytes. 1024 elements fill two records and the closing write adds an empty one, giving
  // (2+2)*4096 = 16384.
  return (Count / ElemsPerRec + 2) * RecSize;
}

// A file whose length is not the one its header gives has lost or gained bytes somewhere,
// which would shift every element behind them: it is refused before anything is read.
void CheckLength(TFileStream& f, const THeader4D& h, const std::function<void(std::string_view)>& fail) {
  const int64_t want = FileLength(readlimits::Product({h.PerSlot(), h.nt})), have = f.Size();
  // A product that is negative or beyond MaxSeq makes want -1 and is reported as too short.
  // Shorter and longer files get separate messages.
  if (want < 0 || have < want) fail("matrix file is shorter than its header says");
  if (have > want) fail("matrix file is longer than its header says");
}

}  // namespace

TMat4D::TMat4D(TComponent* AOwner) : TMatrixTemplate(AOwner) {
  FMat = NewStore(1, [this] { Fail("not enough memory on heap"); });
}

TMat4D::~TMat4D() = default;

// Forwards progress to OnPercentDone only at multiples of Total/100, with a minimum of 1. For a
// Total of 250 that is every second count, and count 50 is reported as round(50*100/250) = 20.
// Without a handler, or with Total at or below 0, it answers true. Otherwise it answers
// RaiseEvent's result, whose false the callers take as the matrix having been freed.
bool TMat4D::Percent(int64_t Count, int64_t Total) const {
  if (!OnPercentDone || Total <= 0) return true;
  const int64_t every = std::max<int64_t>(1, Total / 100);
  if (Count % every != 0) return true;
  return RaiseEvent(this, OnPercentDone, const_cast<TMat4D*>(this),
                    static_cast<int32_t>(Round(static_cast<double>(Count) * 100.0 / Total)));
}

// Takes the store, all four sizes, the identification and the three event handlers from another
// TMat4D. Assigning itself does nothing, and any other source goes to TComponent::Assign. No
// change event is raised.
void TMat4D::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TMat4D*>(Source)) {
    if (s == this) return;
    FMat = s->FMat;
    FNCol = s->FNCol;
    FNRow = s->FNRow;
    FNumZ = s->FNumZ;
    FNumT = s->FNumT;
    FDataID = s->FDataID;
    OnChange = s->OnChange;
    OnPercentDone = s->OnPercentDone;
    OnReadElement = s->OnReadElement;
    return;
  }
  TComponent::Assign(Source);
}

void TMat4D::AssignTo(TPersistent* Dest) const {
  // Only a destination of exactly this dynamic type is filled through its Assign; every other
  // destination goes to TComponent::AssignTo.
  if (auto* d = dynamic_cast<TMat4D*>(Dest); d && typeid(*d) == typeid(*this)) {
    d->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

// The column runs fastest, then the row, layer and slot, so (x, y, z, t) sits at (((t-1)*Nl +
// (z-1))*Nr + (y-1))*Nc + (x-1). With 3 columns, 2 rows and 2 layers, (2, 1, 2, 1) is at
// ((0+1)*2+0)*3+1 = 7. Sizes below 1 answer false, and an unchanged shape answers true without
// Changed.
bool TMat4D::Resize(int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt) {
  if (Nc <= 0 || Nr <= 0 || Nl <= 0 || Nt <= 0) return false;
  if (Nc == FNCol && Nr == FNRow && Nl == FNumZ && Nt == FNumT) return true;
  // The new store is allocated before anything changes, so a failure leaves the matrix
  // as it was.
  std::vector<double> nm =
      NewStore(readlimits::Product({Nc, Nr, Nl, Nt}), [this] { Fail("not enough memory on heap"); });
  // Each (row, layer, slot) of the common extent is one contiguous run of columns, and its first
  // cx columns are copied. Everything outside the overlap stays zero.
  const int32_t cx = std::min(Nc, FNCol), cy = std::min(Nr, FNRow), cz = std::min(Nl, FNumZ),
                ct = std::min(Nt, FNumT);
  for (int32_t t = 1; t <= ct; ++t)
    for (int32_t z = 1; z <= cz; ++z)
      for (int32_t y = 1; y <= cy; ++y) {
        const double* src = FMat.data() + Idx(1, y, z, t);
        double* dst = nm.data() + ((static_cast<std::size_t>(t - 1) * Nl + (z - 1)) * Nr + (y - 1)) * Nc;
        std::copy(src, src + cx, dst);
      }
  FMat.swap(nm);
  FNCol = Nc;
  FNRow = Nr;
  FNumZ = Nl;
  FNumT = Nt;
  Changed();
  return true;
}

bool TMat4D::ResizeAndClear(int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt) {
  // A change handler run by Resize may destroy this object, and then the fill is skipped. The fill
  // also runs when Resize found the shape unchanged.
  const TAlive alive(this);
  const bool r = Resize(Nc, Nr, Nl, Nt);
  if (r && !alive.Gone()) Fill(0);
  return r;
}

// A size of 0 or below is taken as 1.
void TMat4D::SetNCols(int32_t Nc) { Resize(Nc <= 0 ? 1 : Nc, FNRow, FNumZ, FNumT); }
void TMat4D::SetNRows(int32_t Nr) { Resize(FNCol, Nr <= 0 ? 1 : Nr, FNumZ, FNumT); }
void TMat4D::SetNLayers(int32_t Nl) { Resize(FNCol, FNRow, Nl <= 0 ? 1 : Nl, FNumT); }
void TMat4D::SetNTSlots(int32_t Nt) { Resize(FNCol, FNRow, FNumZ, Nt <= 0 ? 1 : Nt); }

double TMat4D::MemoryConsumed() const {
  // Gives mebibytes at 8 bytes per element, computed in double so the product of four sizes cannot
  // overflow an integer.
  return static_cast<double>(FNCol) * FNRow * FNumZ * FNumT * 8.0 / 1048576.0;
}

// Builds a linear address in its own order rather than the store's: layer fastest, then column,
// then row. With 4 columns and 3 layers, (2, 1, 3) gives 2 + (1 + 0)*3 = 5. It answers -2 when the
// 3D count exceeds the int32 range, and -1 for an index outside the matrix.
int32_t TMat4D::Lin3DAddr(int32_t ix, int32_t iy, int32_t il) const {
  if (static_cast<int64_t>(FNCol) * FNRow * FNumZ > 2147483647) return -2;
  if (ix < 1 || ix > FNCol || iy < 1 || iy > FNRow || il < 1 || il > FNumZ) return -1;
  return (il - 1) + ((ix - 1) + (iy - 1) * FNCol) * FNumZ;
}

// Reverses Lin3DAddr. With 4 columns and 3 layers, 5 gives layer 5%3+1 = 3, column (5/3)%4+1 = 2
// and row 5/3/4+1 = 1. Addresses outside 0..count-1 answer false and leave the outputs untouched.
bool TMat4D::ConvertLinTo3DAddr(int32_t LinAddr, int32_t& ix, int32_t& iy, int32_t& il) const {
  if (LinAddr < 0 || static_cast<int64_t>(LinAddr) >= static_cast<int64_t>(FNCol) * FNRow * FNumZ) return false;
  il = LinAddr % FNumZ + 1;
  ix = (LinAddr / FNumZ) % FNCol + 1;
  iy = LinAddr / FNumZ / FNCol + 1;
  return true;
}

void TMat4D::Clone(const TMat4D* MatSource) {
  if (!MatSource) return;
  if (MatSource != this) {
    const TAlive alive(this);
    // Resize raises no event when the shapes already match, so the final Changed announces the
    // copied values. If a handler destroyed the object during Resize, nothing more is touched.
    Resize(MatSource->FNCol, MatSource->FNRow, MatSource->FNumZ, MatSource->FNumT);
    if (alive.Gone()) return;
    TPairTicker tick(FNCol, FNRow);
    for (int32_t x = 1; x <= FNCol; ++x)
      for (int32_t y = 1; y <= FNRow; ++y) {
        for (int32_t t = 1; t <= FNumT; ++t)
          for (int32_t z = 1; z <= FNumZ; ++z) FMat[Idx(x, y, z, t)] = MatSource->FMat[MatSource->Idx(x, y, z, t)];
        tick.Next();
      }
  }
  Changed();
}

void TMat4D::MakeValidLayerRange(int32_t& LowLayer, int32_t& HighLayer) const {
  NormRange(LowLayer, HighLayer, FNumZ);
}
void TMat4D::MakeValidTSlotRange(int32_t& LowTSlot, int32_t& HighTSlot) const {
  NormRange(LowTSlot, HighTSlot, FNumT);
}

TMat4D::TBlock4 TMat4D::MakeBlock(int32_t lc, int32_t hc, int32_t lr, int32_t hr, int32_t ll, int32_t hl, int32_t lt,
                                  int32_t ht) const {
  // Each range is normalized against its own axis, so callers can index the returned block
  // directly.
  MakeValidColRange(lc, hc);
  MakeValidRowRange(lr, hr);
  MakeValidLayerRange(ll, hl);
  MakeValidTSlotRange(lt, ht);
  return {lc, hc, lr, hr, ll, hl, lt, ht};
}

// ---------------------------------------------------------------- fills and copies

void TMat4D::Fill(double value) {
  // An empty store is left alone and raises no change. Zero swaps in a fresh zero store of equal
  // size, and other values are written in place.
  if (FMat.empty()) return;
  if (value == 0.0) {
    std::vector<double> nm = NewStore(static_cast<int64_t>(FMat.size()), [this] { Fail("not enough memory on heap"); });
    FMat.swap(nm);
  } else {
    std::fill(FMat.begin(), FMat.end(), value);
  }
  Changed();
}

void TMat4D::FillDiag(double value) {
  // The diagonal (i, i, i, i) stops at the shortest of the four axes.
  const int32_t n = std::min({FNCol, FNRow, FNumZ, FNumT});
  for (int32_t i = 1; i <= n; ++i) FMat[Idx(i, i, i, i)] = value;
  Changed();
}

void TMat4D::FillLayer(int32_t Layer, double value) {
  // A layer outside 1..FNumZ is ignored. Within each time slot the layer is one contiguous slab of
  // FNCol*FNRow elements.
  if (Layer < 1 || Layer > FNumZ) return;
  for (int32_t t = 1; t <= FNumT; ++t) {
    double* p = FMat.data() + Idx(1, 1, Layer, t);
    std::fill(p, p + static_cast<std::size_t>(FNCol) * FNRow, value);
  }
}

void TMat4D::FillRandomUniform(double RangeLow, double RangeHigh) {
  // Draws are taken in column, row, layer, slot order, not in store order. Reordering the loops
  // would change which element receives which draw for a given seed.
  for (int32_t x = 1; x <= FNCol; ++x)
    for (int32_t y = 1; y <= FNRow; ++y)
      for (int32_t z = 1; z <= FNumZ; ++z)
        for (int32_t t = 1; t <= FNumT; ++t) FMat[Idx(x, y, z, t)] = RangeLow + Random() * (RangeHigh - RangeLow);
  Changed();
}

void TMat4D::CopyFrom(const TMat4D* MatSource, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                      int32_t SrcHighRow, int32_t SrcLowLayer, int32_t SrcHighLayer, int32_t SrcLowTSlot,
                      int32_t SrcHighTSlot, int32_t DestCol, int32_t DestRow, int32_t DestLayer, int32_t DestTSlot) {
  if (!MatSource) return;
  const TBlock4 b = MatSource->MakeBlock(SrcLowCol, SrcHighCol, SrcLowRow, SrcHighRow, SrcLowLayer, SrcHighLayer,
                                         SrcLowTSlot, SrcHighTSlot);
  const TMat4D* src = MatSource;
  TMat4D copy(nullptr);
  // When copying from itself, the values are read from a snapshot, so a destination that overlaps
  // the source block still sees the original values. The snapshot's OnChange, copied by Assign, is
  // cleared.
  if (MatSource == this) {
    copy.Assign(this);
    copy.OnChange = nullptr;
    src = &copy;
  }
  TPairTicker tick(b.hc - b.lc + 1, b.hr - b.lr + 1);
  for (int32_t x = b.lc; x <= b.hc; ++x)
    for (int32_t y = b.lr; y <= b.hr; ++y) {
      // The block's low corner maps to (DestCol, DestRow, DestLayer, DestTSlot), and every value
      // goes through SetVal one element at a time.
      for (int32_t z = b.ll; z <= b.hl; ++z)
        for (int32_t t = b.lt; t <= b.ht; ++t)
          SetVal(x + DestCol - b.lc, y + DestRow - b.lr, z + DestLayer - b.ll, t + DestTSlot - b.lt,
                 src->FMat[src->Idx(x, y, z, t)]);
      tick.Next();
    }
  Changed();
}

void TMat4D::CopyLayerToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t Layer, int32_t TimeSlot) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // The layer and slot are tested before the null check, so a bad index goes to Fail even without
  // a destination.
  if (Layer < 1 || Layer > FNumZ) Fail("specified layer beyond data range");
  if (TimeSlot < 1 || TimeSlot > FNumT) Fail("specified time slot beyond data range");
  if (!DestMat) return;
  // The destination takes the block's size, with (LowCol, LowRow) landing at (1, 1).
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1);
  for (int32_t x = LowCol; x <= HighCol; ++x)
    for (int32_t y = LowRow; y <= HighRow; ++y)
      DestMat->SetVal(x - LowCol + 1, y - LowRow + 1, FMat[Idx(x, y, Layer, TimeSlot)]);
}

void TMat4D::CopyMatrixToLayer(const TMatrix* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                               int32_t SrcHighRow, int32_t Layer, int32_t TimeSlot, int32_t LayLowCol,
                               int32_t LayLowRow) {
  if (Layer < 1 || Layer > FNumZ) Fail("specified layer beyond data range");
  if (TimeSlot < 1 || TimeSlot > FNumT) Fail("specified time slot beyond data range");
  if (!SrcMat) return;
  MakeValidColRange(SrcLowCol, SrcHighCol);
  MakeValidRowRange(SrcLowRow, SrcHighRow);
  for (int32_t c = SrcLowCol; c <= SrcHighCol; ++c)
    for (int32_t r = SrcLowRow; r <= SrcHighRow; ++r)
      SetVal(LayLowCol + c - SrcLowCol, LayLowRow + r - SrcLowRow, Layer, TimeSlot, SrcMat->GetVal(c, r));
}

void TMat4D::CopyTimeSlotToMat3D(TMat3D* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                                 int32_t LowLay, int32_t HighLay, int32_t TimeSlot) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLay, HighLay);
  if (TimeSlot < 1 || TimeSlot > FNumT) Fail("specified time slot beyond data range");
  if (!DestMat) return;
  // The destination is resized to the block, with the low corner landing at (1, 1, 1).
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1, HighLay - LowLay + 1);
  for (int32_t x = LowCol; x <= HighCol; ++x)
    for (int32_t y = LowRow; y <= HighRow; ++y)
      for (int32_t z = LowLay; z <= HighLay; ++z)
        DestMat->SetVal(x - LowCol + 1, y - LowRow + 1, z - LowLay + 1, FMat[Idx(x, y, z, TimeSlot)]);
}

void TMat4D::CopyMat3DToTimeSlot(const TMat3D* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                                 int32_t SrcHighRow, int32_t SrcLowLay, int32_t SrcHighLay, int32_t TimeSlot,
                                 int32_t DestCol, int32_t DestRow, int32_t DestLayer) {
  if (TimeSlot < 1 || TimeSlot > FNumT) Fail("specified time slot beyond data range");
  if (!SrcMat) return;
  MakeValidColRange(SrcLowCol, SrcHighCol);
  MakeValidRowRange(SrcLowRow, SrcHighRow);
  MakeValidLayerRange(SrcLowLay, SrcHighLay);
  for (int32_t c = SrcLowCol; c <= SrcHighCol; ++c)
    for (int32_t r = SrcLowRow; r <= SrcHighRow; ++r)
      for (int32_t l = SrcLowLay; l <= SrcHighLay; ++l)
        SetVal(c + DestCol - SrcLowCol, r + DestRow - SrcLowRow, l + DestLayer - SrcLowLay, TimeSlot,
               SrcMat->GetVal(c, r, l));
}

void TMat4D::Copy1DArrayToPixel(const TDoubleArray& Src, int32_t Col, int32_t Row, int32_t FirstLayer,
                                int32_t TimeSlot) {
  if (Col < 1 || Col > FNCol) Fail("specified column beyond data range");
  if (Row < 1 || Row > FNRow) Fail("specified row beyond data range");
  if (FirstLayer < 1 || FirstLayer > FNumZ) Fail("specified layer beyond data range");
  if (TimeSlot < 1 || TimeSlot > FNumT) Fail("specified time slot beyond data range");
  // Src fills consecutive layers from FirstLayer and is cut at FNumZ. With 10 layers, FirstLayer 8
  // and 5 values, only layers 8 to 10 receive values 0 to 2. An empty Src gives last =
  // FirstLayer-1, so nothing is written. The 64-bit arithmetic keeps FirstLayer plus the size from
  // overflowing.
  const int64_t last =
      std::min<int64_t>(FNumZ, static_cast<int64_t>(FirstLayer) + static_cast<int64_t>(Src.size()) - 1);
  for (int64_t z = FirstLayer; z <= last; ++z)
    FMat[Idx(Col, Row, static_cast<int32_t>(z), TimeSlot)] = Src[static_cast<std::size_t>(z - FirstLayer)];
}

void TMat4D::MirrorColumns() {
  for (int32_t t = 1; t <= FNumT; ++t)
    for (int32_t z = 1; z <= FNumZ; ++z)
      for (int32_t y = 1; y <= FNRow; ++y) {
        // The columns of each (row, layer, slot) are contiguous, so reversing that run mirrors
        // them.
        double* p = FMat.data() + Idx(1, y, z, t);
        std::reverse(p, p + FNCol);
      }
  Changed();
}

void TMat4D::MirrorRows() {
  for (int32_t t = 1; t <= FNumT; ++t)
    for (int32_t z = 1; z <= FNumZ; ++z)
      for (int32_t a = 1, b = FNRow; a < b; ++a, --b)
        std::swap_ranges(FMat.data() + Idx(1, a, z, t), FMat.data() + Idx(1, a, z, t) + FNCol,
                         FMat.data() + Idx(1, b, z, t));
  Changed();
}

void TMat4D::MirrorLayers() {
  // A layer within a slot is one contiguous slab, so the layers swap as whole slabs from both
  // ends.
  const std::size_t slab = static_cast<std::size_t>(FNCol) * FNRow;
  for (int32_t t = 1; t <= FNumT; ++t)
    for (int32_t a = 1, b = FNumZ; a < b; ++a, --b)
      std::swap_ranges(FMat.data() + Idx(1, 1, a, t), FMat.data() + Idx(1, 1, a, t) + slab,
                       FMat.data() + Idx(1, 1, b, t));
  Changed();
}

void TMat4D::MirrorTimeSlots() {
  // Each time slot is one contiguous cube, and the cubes swap pairwise from the ends.
  const std::size_t cube = static_cast<std::size_t>(FNCol) * FNRow * FNumZ;
  for (int32_t a = 1, b = FNumT; a < b; ++a, --b)
    std::swap_ranges(FMat.data() + Idx(1, 1, 1, a), FMat.data() + Idx(1, 1, 1, a) + cube,
                     FMat.data() + Idx(1, 1, 1, b));
  Changed();
}

// ---------------------------------------------------------------- block statistics

void TMat4D::Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                  int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double Value, int32_t& ColIx,
                  int32_t& RowIx, int32_t& LayerIx, int32_t& TimeSlotIx) const {
  // The indices stay 0 when no distance falls below MaxDoubleConst. Only a strictly smaller
  // distance wins, so ties keep the first hit in column, row, layer, slot order.
  ColIx = RowIx = LayerIx = TimeSlotIx = 0;
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  double best = MaxDoubleConst;
  for (int32_t x = b.lc; x <= b.hc; ++x)
    for (int32_t y = b.lr; y <= b.hr; ++y)
      for (int32_t z = b.ll; z <= b.hl; ++z)
        for (int32_t t = b.lt; t <= b.ht; ++t) {
          const double d = std::fabs(FMat[Idx(x, y, z, t)] - Value);
          if (d < best) {
            best = d;
            ColIx = x;
            RowIx = y;
            LayerIx = z;
            TimeSlotIx = t;
          }
        }
}

int32_t TMat4D::CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                            int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double RangeLow,
                            double RangeHigh) const {
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  int32_t n = 0;
  // Walks in store order, reading each row's columns through a pointer. The bounds are inclusive,
  // a NaN element fails both comparisons and is never counted, and RangeLow above RangeHigh counts
  // nothing.
  for (int32_t t = b.lt; t <= b.ht; ++t)
    for (int32_t z = b.ll; z <= b.hl; ++z)
      for (int32_t y = b.lr; y <= b.hr; ++y) {
        const double* p = FMat.data() + Idx(1, y, z, t);
        for (int32_t x = b.lc; x <= b.hc; ++x)
          if (RangeLow <= p[x - 1] && p[x - 1] <= RangeHigh) ++n;
      }
  return n;
}

void TMat4D::MinMax(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double& Minimum,
                    double& Maximum) const {
  // An empty store answers the inverted limits MaxDbl and -MaxDbl.
  Minimum = MaxDbl;
  Maximum = -MaxDbl;
  if (FMat.empty()) return;
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  TPairTicker tick(b.hc - b.lc + 1, b.hr - b.lr + 1);
  for (int32_t x = b.lc; x <= b.hc; ++x)
    for (int32_t y = b.lr; y <= b.hr; ++y) {
      for (int32_t z = b.ll; z <= b.hl; ++z)
        for (int32_t t = b.lt; t <= b.ht; ++t) {
          const double v = FMat[Idx(x, y, z, t)];
          if (v < Minimum) Minimum = v;
          if (v > Maximum) Maximum = v;
        }
      tick.Next();
    }
}

void TMat4D::MeanVar(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                     int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double& Mean,
                     double& Variance) const {
  Mean = 0.0;
  Variance = 0.0;
  if (FMat.empty()) return;
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  const int32_t bx = b.hc - b.lc + 1;
  TPairTicker tick(bx, b.hr - b.lr + 1);
  // Row by row, each row's columns of every layer and time slot as one run (or gathered
  // when the rows are short); the first of the passes ticks once per (column, row) pair.
  bool first = true;
  // rowsOf hands run the address of row y's first block column, once for every layer and slot of
  // the block.
  const auto rowsOf = [&](int32_t y, auto&& run) {
    for (int32_t t = b.lt; t <= b.ht; ++t)
      for (int32_t z = b.ll; z <= b.hl; ++z) run(&FMat[Idx(b.lc, y, z, t)]);
  };
  const auto block = [&](auto& sink) {
    for (int32_t y = b.lr; y <= b.hr; ++y) {
      if (bx >= 16)
        rowsOf(y, [&](const double* p) { sink.Run(bx, [p](std::ptrdiff_t k) { return p[k]; }); });
      else
        meanvarimpl::Gathered([&](auto put) {
          rowsOf(y, [&](const double* p) {
            for (int32_t k = 0; k < bx; ++k) put(p[k]);
          });
        })(sink);
      if (first)
        for (int32_t x = 0; x < bx; ++x) tick.Next();
    }
    first = false;
  };
  // Both results stay 0 for an empty store, which returned above; otherwise they come from the
  // two-moment sums that block feeds.
  const meanvarimpl::TSums m = meanvarimpl::Moments<2>(block);
  Mean = m.Mean();
  Variance = m.VarianceOr1();
}

double TMat4D::Sum(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                   int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // The running sum follows column, row, layer, slot order, with a tick per (column, row) pair.
  TPairTicker tick(b.hc - b.lc + 1, b.hr - b.lr + 1);
  double s = 0.0;
  for (int32_t x = b.lc; x <= b.hc; ++x)
    for (int32_t y = b.lr; y <= b.hr; ++y) {
      for (int32_t z = b.ll; z <= b.hl; ++z)
        for (int32_t t = b.lt; t <= b.ht; ++t) s += FMat[Idx(x, y, z, t)];
      tick.Next();
    }
  return s;
}

double TMat4D::SquaredSum(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                          int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // Sums the squares in the same order and with the same ticks as Sum.
  TPairTicker tick(b.hc - b.lc + 1, b.hr - b.lr + 1);
  double s = 0.0;
  for (int32_t x = b.lc; x <= b.hc; ++x)
    for (int32_t y = b.lr; y <= b.hr; ++y) {
      for (int32_t z = b.ll; z <= b.hl; ++z)
        for (int32_t t = b.lt; t <= b.ht; ++t) {
          const double v = FMat[Idx(x, y, z, t)];
          s += v * v;
        }
      tick.Next();
    }
  return s;
}

double TMat4D::Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                          int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {
  // Computes the exact percentile. A candidate is first guessed from five random draws. The full
  // pass then gathers every value and counts L values below the candidate and q equal to it. If
  // the wanted position k lies in [L, L+q), the candidate is the answer and SelectKth is skipped:
  // with L = 40, q = 25 and k = 50, the candidate is returned.
  prob = std::clamp(prob, 0.0, 100.0);
  if (FMat.empty()) return 0.0;
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  const int32_t bx = b.hc - b.lc + 1, by = b.hr - b.lr + 1, bz = b.hl - b.ll + 1, bt = b.ht - b.lt + 1;
  const int64_t n = static_cast<int64_t>(bx) * by * bz * bt;
  // A candidate: the first of five random draws that equals another draw.
  double draws[5];
  for (double& d : draws) {
    const int32_t co = Random(bx);
    const int32_t ro = Random(by);
    const int32_t lo = Random(bz);
    const int32_t to = Random(bt);
    d = FMat[Idx(b.lc + co, b.lr + ro, b.ll + lo, b.lt + to)];
  }
  double cand = 0.0;
  for (int i = 0; i < 5; ++i) {
    // same counts draw i itself, so 2 means at least one other draw equals it. With no repeat
    // among the five, the candidate stays 0.0 and is still counted against.
    int same = 0;
    for (int j = 0; j < 5; ++j)
      if (draws[j] == draws[i]) ++same;
    if (same >= 2) {
      cand = draws[i];
      break;
    }
  }
  std::vector<double> v;
  try {
    v.reserve(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("not enough memory on heap");
  }
  int64_t q = 0, L = 0;
  bool nan = false;
  for (int32_t x = b.lc; x <= b.hc; ++x)
    for (int32_t y = b.lr; y <= b.hr; ++y)
      for (int32_t z = b.ll; z <= b.hl; ++z)
        for (int32_t t = b.lt; t <= b.ht; ++t) {
          const double e = FMat[Idx(x, y, z, t)];
          v.push_back(e);
          if (e == cand)
            ++q;
          else if (e < cand)
            ++L;
          // e != e holds only for NaN.
          nan |= e != e;
        }
  if (nan) return orderimpl::kNaN;  // values with a NaN have no order
  const int64_t k = PercentilePos(n, prob);
  if (L <= k && k < L + q) return cand;
  return SelectKth(v, k);
}

double TMat4D::Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                          int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot,
                          int32_t SampleSize) const {
  prob = std::clamp(prob, 0.0, 100.0);
  if (FMat.empty()) return 0.0;
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  const int32_t bx = b.hc - b.lc + 1, by = b.hr - b.lr + 1, bz = b.hl - b.ll + 1, bt = b.ht - b.lt + 1;
  const int64_t n = static_cast<int64_t>(bx) * by * bz * bt;
  // A negative size goes to Fail. A size of 0, or one at least the block's count, falls back to
  // the exact percentile over the already normalized block.
  if (SampleSize < 0) Fail("not enough memory on heap");
  if (SampleSize == 0 || SampleSize >= n)
    return Percentile(prob, b.lc, b.hc, b.lr, b.hr, b.ll, b.hl, b.lt, b.ht);
  // The sample comes from the shared generator as the host program seeded it.
  std::vector<double> s;
  try {
    s.resize(static_cast<std::size_t>(SampleSize));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  // Each sample draws one offset per axis independently, so the sampling is with replacement.
  for (double& d : s) {
    const int32_t co = Random(bx);
    const int32_t ro = Random(by);
    const int32_t lo = Random(bz);
    const int32_t to = Random(bt);
    d = FMat[Idx(b.lc + co, b.lr + ro, b.ll + lo, b.lt + to)];
  }
  return SelectPercentile(s, prob);
}

// Kind: 0 mean, 1 maximum, 2 minimum, 3 standard deviation.
void TMat4D::LayersToMatrix(int Kind, TMatrix* DestMat, const TBlock4& b) const {
  // Builds one statistic per (column, row) over the block's layers and time slots. DestMat is
  // sized to the block's columns and rows and zeroed first, and nothing happens without a
  // destination.
  if (!DestMat) return;
  const int32_t bx = b.hc - b.lc + 1, by = b.hr - b.lr + 1;
  DestMat->Resize(bx, by);
  DestMat->Fill(0);
  TPairTicker tick(bx, by);
  for (int32_t x = b.lc; x <= b.hc; ++x)
    for (int32_t y = b.lr; y <= b.hr; ++y) {
      // The values of pixel (x, y) in the layers and time slots of the block.
      const auto pixel = [&](auto put) {
        for (int32_t t = b.lt; t <= b.ht; ++t)
          for (int32_t z = b.ll; z <= b.hl; ++z) put(FMat[Idx(x, y, z, t)]);
      };
      double r = 0.0;
      switch (Kind) {
        case 0: r = meanvarimpl::Moments<1>(meanvarimpl::Gathered(pixel)).Mean(); break;
        case 1:
          // The maximum starts at -MaxDbl and the minimum at MaxDbl. A NaN fails the comparison
          // and never replaces r.
          r = -MaxDbl;
          pixel([&](double v) { r = v > r ? v : r; });
          break;
        case 2:
          r = MaxDbl;
          pixel([&](double v) { r = v < r ? v : r; });
          break;
        default: r = meanvarimpl::Moments<2>(meanvarimpl::Gathered(pixel)).StdDev(true); break;
      }
      DestMat->SetVal(x - b.lc + 1, y - b.lr + 1, r);
      tick.Next();
    }
}

void TMat4D::MeanOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                                  int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                                  int32_t HighTimeSlot) const {
  // The four public forms only normalize the block and choose the Kind.
  LayersToMatrix(0, DestMat,
                 MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot));
}
void TMat4D::MaximumOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                                     int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                                     int32_t HighTimeSlot) const {
  LayersToMatrix(1, DestMat,
                 MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot));
}
void TMat4D::MinimumOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                                     int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                                     int32_t HighTimeSlot) const {
  LayersToMatrix(2, DestMat,
                 MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot));
}
void TMat4D::StdDevOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                                    int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                                    int32_t HighTimeSlot) const {
  LayersToMatrix(3, DestMat,
                 MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot));
}

// ---------------------------------------------------------------- restructuring

void TMat4D::Cut(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                 int32_t HighLayer, int32_t LowTimeslot, int32_t HighTimeslot) {
  // Keeps only the block. Each row of nx columns in every (layer, slot) is copied into a new
  // store, and progress counts the (layer, slot) pairs twice. With 3 layers and 2 slots the total
  // is 12: the copy reaches 6 and the loop after the swap the other 6.
  const TBlock4 b = MakeBlock(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeslot, HighTimeslot);
  const int32_t nx = b.hc - b.lc + 1, ny = b.hr - b.lr + 1, nz = b.hl - b.ll + 1, nt = b.ht - b.lt + 1;
  std::vector<double> nm =
      NewStore(readlimits::Product({nx, ny, nz, nt}), [this] { Fail("not enough memory on heap"); });
  const int64_t pairs = static_cast<int64_t>(nz) * nt, total = 2 * pairs;
  int64_t count = 0;
  // Copying out and copying back: the new store simply replaces the old one, both passes
  // are counted.
  for (int32_t t = b.lt; t <= b.ht; ++t)
    for (int32_t z = b.ll; z <= b.hl; ++z) {
      for (int32_t y = b.lr; y <= b.hr; ++y) {
        const double* src = FMat.data() + Idx(b.lc, y, z, t);
        std::copy(src, src + nx,
                  nm.data() + ((static_cast<std::size_t>(t - b.lt) * nz + (z - b.ll)) * ny + (y - b.lr)) * nx);
      }
      // A false here returns before the swap, so the matrix keeps its store and sizes.
      if (!Percent(++count, total)) return;
    }
  FMat.swap(nm);
  FNCol = nx;
  FNRow = ny;
  FNumZ = nz;
  FNumT = nt;
  // After the swap the second half is only counted; a false return then skips Changed.
  for (int64_t i = 0; i < pairs; ++i)
    if (!Percent(++count, total)) return;
  Changed();
}

// Keeps every XDiv-th column from the offset, and likewise every YDiv-th row, ZDiv-th layer and
// TDiv-th slot. With Average, each point takes instead the sum over its XDiv×YDiv×ZDiv×TDiv block
// divided by that full volume. A divisor below 1 goes to Fail.
void TMat4D::Resample(int32_t XDiv, int32_t XOffset, int32_t YDiv, int32_t YOffset, int32_t ZDiv, int32_t ZOffset,
                      int32_t TDiv, int32_t TOffset, bool Average) {
  if (XDiv < 1 || YDiv < 1 || ZDiv < 1 || TDiv < 1) Fail("Resample: divisor below 1");
  // Offsets are brought into 0..d-1, negative ones included: off(-1, 4) = ((-1 % 4) + 4) % 4 = 3.
  auto off = [](int32_t o, int32_t d) { return ((o % d) + d) % d; };
  XOffset = off(XOffset, XDiv);
  YOffset = off(YOffset, YDiv);
  ZOffset = off(ZOffset, ZDiv);
  TOffset = off(TOffset, TDiv);
  // The new sizes count the sample points from offset+1 on. For example, 10 columns with XDiv 3
  // and offset 1 give (10-1-1)/3+1 = 3, at columns 2, 5 and 8.
  const int32_t nx = (FNCol - XOffset - 1) / XDiv + 1, ny = (FNRow - YOffset - 1) / YDiv + 1,
                nz = (FNumZ - ZOffset - 1) / ZDiv + 1, nt = (FNumT - TOffset - 1) / TDiv + 1;
  std::vector<double> nm =
      NewStore(readlimits::Product({nx, ny, nz, nt}), [this] { Fail("not enough memory on heap"); });
  const double blockSize = static_cast<double>(XDiv) * YDiv * ZDiv * TDiv;
  const int64_t total = static_cast<int64_t>(nt) * nz;
  int64_t count = 0;
  for (int32_t t2 = 1; t2 <= nt; ++t2)
    for (int32_t z2 = 1; z2 <= nz; ++z2) {
      const int32_t t0 = (t2 - 1) * TDiv + TOffset + 1, z0 = (z2 - 1) * ZDiv + ZOffset + 1;
      for (int32_t y2 = 1; y2 <= ny; ++y2) {
        const int32_t y0 = (y2 - 1) * YDiv + YOffset + 1;
        for (int32_t x2 = 1; x2 <= nx; ++x2) {
          const int32_t x0 = (x2 - 1) * XDiv + XOffset + 1;
          double v;
          if (!Average) {
            v = GetVal(x0, y0, z0, t0);
          } else {
            double s = 0.0;
            // Each averaging block is clipped at the matrix's far edges, since every bound is
            // checked next to the step count.
            for (int32_t t = t0; t < t0 + TDiv && t <= FNumT; ++t)
              for (int32_t z = z0; z < z0 + ZDiv && z <= FNumZ; ++z)
                for (int32_t y = y0; y < y0 + YDiv && y <= FNRow; ++y)
                  for (int32_t x = x0; x < x0 + XDiv && x <= FNCol; ++x) s += FMat[Idx(x, y, z, t)];
            v = s / blockSize;
          }
          nm[((static_cast<std::size_t>(t2 - 1) * nz + (z2 - 1)) * ny + (y2 - 1)) * nx + (x2 - 1)] = v;
        }
      }
      // A false from Percent returns before the swap, so the old store and sizes remain.
      if (!Percent(++count, total)) return;
    }
  FMat.swap(nm);
  FNCol = nx;
  FNRow = ny;
  FNumZ = nz;
  FNumT = nt;
  Changed();
}

// Exchanges columns and rows in every layer and time slot: old (x, y) becomes new (y, x), and the
// new column count is the old row count. Progress counts (column, row) pairs twice, once during
// the copy and once after the swap.
bool TMat4D::Transpose() {
  const int32_t nx = FNRow, ny = FNCol;
  std::vector<double> nm = NewStore(static_cast<int64_t>(FMat.size()), [this] { Fail("not enough memory on heap"); });
  const int64_t total = 2 * static_cast<int64_t>(FNCol) * FNRow;
  int64_t count = 0;
  // First pass: every column of the old arrangement, checked against the abort flag.
  for (int32_t x = 1; x <= FNCol; ++x) {
    if (AbortMathProc) return false;  // nothing has changed yet
    for (int32_t y = 1; y <= FNRow; ++y) {
      for (int32_t t = 1; t <= FNumT; ++t)
        for (int32_t z = 1; z <= FNumZ; ++z)
          nm[((static_cast<std::size_t>(t - 1) * FNumZ + (z - 1)) * ny + (x - 1)) * nx + (y - 1)] =
              FMat[Idx(x, y, z, t)];
      // A false before the swap answers false with the matrix unchanged.
      if (!Percent(++count, total)) return false;
    }
  }
  // Second pass: the new arrangement replaces the old one.
  FMat.swap(nm);
  FNCol = nx;
  FNRow = ny;
  // After the swap, a false still answers false; the new arrangement is then in place but Changed
  // is not raised.
  for (int64_t i = 0; i < static_cast<int64_t>(nx) * ny; ++i)
    if (!Percent(++count, total)) return false;
  Changed();
  return true;
}

// ---------------------------------------------------------------- binary file

void TMat4D::SaveBinary(const std::string& FileName, int32_t TSlotStart, int32_t TSlotEnd) const {
  // A start beyond FNumT goes to Fail, and a start or end of 0 or below selects every slot. An end
  // beyond FNumT is cut to it. An end before the start gives nsel 0, which produces a header plus
  // one empty record.
  if (TSlotStart > FNumT) Fail("specified time slot beyond data range");
  if (TSlotStart <= 0 || TSlotEnd <= 0) {
    TSlotStart = 1;
    TSlotEnd = FNumT;
  } else if (TSlotEnd > FNumT) {
    TSlotEnd = FNumT;
  }
  const int32_t nsel = std::max(0, TSlotEnd - TSlotStart + 1);
  std::vector<uint8_t> rec(RecSize, 0);
  TFileStream f(FileName, fmCreate);
  PutI32(rec.data(), FNCol);
  PutI32(rec.data() + 4, FNRow);
  PutI32(rec.data() + 8, FNumZ);
  PutI32(rec.data() + 12, nsel);
  // The identification passes through Utf8Truncate with 255 before its length is stored in byte
  // 16.
  const std::string id = Utf8Truncate(FDataID, 255);
  rec[16] = static_cast<uint8_t>(id.size());
  std::memcpy(rec.data() + 17, id.data(), id.size());
  f.WriteBuffer(rec.data(), RecSize);
  std::fill(rec.begin(), rec.end(), 0);
  const int64_t perSlot = static_cast<int64_t>(FNCol) * FNRow * FNumZ;
  const int64_t total = perSlot * nsel;
  // Time slots are contiguous cubes in the store, so the selection is one run of perSlot*nsel
  // elements already in file order.
  const double* p = nsel > 0 ? FMat.data() + Idx(1, 1, 1, TSlotStart) : nullptr;
  // A handler that frees the matrix ends the writing; the file is then not replaced.
  if (WriteElems(f, rec, 0, p, total, [this](int64_t c, int64_t t) { return Percent(c, t); })) f.Commit();
}

// Adds time slots of this matrix behind those already in the file. The file's column, row and
// layer sizes must match. Its length must be exactly what its header gives, and the grown count
// must stay within MaxSeq elements and the int32 range of slots.
void TMat4D::AppendToBinaryFile(const std::string& FileName, int32_t TSlotStart, int32_t TSlotEnd) const {
  TFileStream f(FileName, fmOpenReadWrite);
  std::vector<uint8_t> hdr(RecSize, 0), rec(RecSize, 0);
  THeader4D h;
  ReadHeader4D(f, h, hdr.data());
  if (h.nx != FNCol || h.ny != FNRow || h.nz != FNumZ) Fail("X,Y,Z of matrices do not match");
  if (h.nt < 0) Fail("AppendToBinaryFile: invalid file header");
  if (TSlotStart > FNumT) Fail("specified time slot beyond data range");
  if (TSlotStart <= 0 || TSlotEnd <= 0) {
    TSlotStart = 1;
    TSlotEnd = FNumT;
  } else if (TSlotEnd > FNumT) {
    TSlotEnd = FNumT;
  }
  const int32_t nsel = std::max(0, TSlotEnd - TSlotStart + 1);
  const int64_t perSlot = h.PerSlot();
  const int64_t slotsAfter = static_cast<int64_t>(h.nt) + nsel;
  const int64_t e = readlimits::Product({perSlot, h.nt}), after = readlimits::Product({perSlot, slotsAfter});
  if (slotsAfter > INT32_MAX || after < 0 || after > MaxSeq)
    Fail("AppendToBinaryFile: the file cannot hold more time slots");
  const int64_t size = f.Size();
  if (size < FileLength(e)) Fail("AppendToBinaryFile: file is shorter than its header says");
  if (size > FileLength(e)) Fail("AppendToBinaryFile: file is longer than its header says");
  // The first new element e lies in record recNo at slot inBuf. With e = 1000 that is record 2,
  // slot 488: the record is read back and writing resumes inside it. With e = 1024, inBuf is 0,
  // and record 3, the empty closing record, is overwritten from a cleared buffer.
  const int64_t recNo = e / ElemsPerRec + 1;
  const int64_t inBuf = e % ElemsPerRec;
  if (inBuf != 0) {
    f.SetPosition(recNo * RecSize);
    f.ReadBuffer(rec.data(), RecSize);
  }
  const std::vector<uint8_t> old = rec;  // the file's last record, which the writing overwrites
  const int64_t total = perSlot * nsel;
  const double* p = nsel > 0 ? FMat.data() + Idx(1, 1, 1, TSlotStart) : nullptr;
  // A writing that fails or that a handler ends (it freed the matrix) takes the file back
  // to its old length and last record, so that it reads as before.
  const auto takeBack = [&] {
    f.SetSize(size);
    f.SetPosition(recNo * RecSize);
    f.WriteBuffer(old.data(), RecSize);
  };
  // Writing restarts at the beginning of record recNo: rec rewrites its earlier elements before
  // the new ones follow.
  f.SetPosition(recNo * RecSize);
  bool written = false;
  try {
    written = WriteElems(f, rec, inBuf, p, total, [this](int64_t c, int64_t t) { return Percent(c, t); });
  } catch (const std::exception&) {  // the writing's failure or a handler's exception
    try {
      takeBack();
    } catch (const Exception&) {  // the first failure is the one to report
    }
    throw;
  }
  if (!written) {
    takeBack();
    return;
  }
  // The header is rewritten last: until then the file describes its old content.
  PutI32(hdr.data() + 12, h.nt + nsel);
  f.SetPosition(0);
  f.WriteBuffer(hdr.data(), RecSize);
}

namespace {
// Opens the file, reads and checks its header and selects its time slots.  The file must
// hold every element of the selected slots.
struct TOpen4D {
  TFileStream f;
  THeader4D h;
  // t0 = 1 and t1 = 0 select no slot until Select4D sets them.
  int32_t t0 = 1, t1 = 0;
  TOpen4D(const std::string& FName) : f(FName, fmOpenRead) {}
};

// All four header sizes must be positive. The slot selection follows SaveBinary's rules against
// the file's slot count, and the length check comes last, before any element is read.
void Select4D(TOpen4D& o, int32_t TSlotStart, int32_t TSlotEnd, const std::function<void(std::string_view)>& fail) {
  std::vector<uint8_t> rec(RecSize);
  ReadHeader4D(o.f, o.h, rec.data());
  if (o.h.nx <= 0 || o.h.ny <= 0 || o.h.nz <= 0 || o.h.nt <= 0) fail("invalid header of matrix file");
  if (TSlotStart > o.h.nt) fail("specified time slot beyond data range");
  if (TSlotStart <= 0 || TSlotEnd <= 0) {
    TSlotStart = 1;
    TSlotEnd = o.h.nt;
  } else if (TSlotEnd > o.h.nt) {
    TSlotEnd = o.h.nt;
  }
  o.t0 = TSlotStart;
  o.t1 = TSlotEnd;
  CheckLength(o.f, o.h, fail);
}

// Reads Count elements from sequence number First on, handing each to Put; Put's false
// (the matrix was freed by a handler) ends the reading, answered false.
template <class F>
bool ReadElems(TFileStream& f, int64_t First, int64_t Count, F Put) {
  // Reads in pieces that end at record boundaries, each offset past the header record. Starting at
  // element 500, 30 elements come as 12 from data record 0 at 4096 + 500*8 and 18 from the next at
  // 8192. Put receives indices counted from First.
  std::vector<uint8_t> rec(RecSize);
  int64_t s = First, done = 0;
  while (done < Count) {
    const int64_t r = s / ElemsPerRec, off = s % ElemsPerRec;
    const int64_t n = std::min(ElemsPerRec - off, Count - done);
    f.SetPosition((r + 1) * RecSize + off * 8);
    f.ReadBuffer(rec.data(), n * 8);
    for (int64_t i = 0; i < n; ++i)
      if (!Put(done + i, GetF64(rec.data() + i * 8))) return false;
    done += n;
    s += n;
  }
  return true;
}
}  // namespace

void TMat4D::LoadBinary(const std::string& FileName, int32_t TSlotStart, int32_t TSlotEnd) {
  TOpen4D o(FileName);
  Select4D(o, TSlotStart, TSlotEnd, [this](std::string_view t) { Fail(t); });
  const int32_t nt = o.t1 - o.t0 + 1;
  // An end before the start leaves nt at 0 or below.
  if (nt <= 0) {
    // No slot selected (an end before the start): the matrix keeps its size and elements
    // and takes only the file's identification.
    FDataID = o.h.id;
    return;
  }
  // Slot t0 starts at element perSlot*(t0-1). The file order equals the store's layout, so the
  // elements go straight to their positions.
  const int64_t perSlot = o.h.PerSlot(), total = perSlot * nt;
  // The elements are read into a new store; the matrix changes only when all arrived.
  std::vector<double> nm = NewStore(total, [this] { Fail("cannot resize, memory low"); });
  try {
    if (!ReadElems(o.f, perSlot * (o.t0 - 1), total, [&](int64_t i, double v) {
          nm[static_cast<std::size_t>(i)] = v;
          return Percent(i + 1, total);
        }))
      return;
  } catch (const EQYRMatrixError&) {
    throw;
  } catch (const Exception&) {
    Fail("cannot resize, memory low");
  }
  // The change event fires only when the shape differs, so loading same-shaped data raises none.
  const bool sizeChanged = o.h.nx != FNCol || o.h.ny != FNRow || o.h.nz != FNumZ || nt != FNumT;
  FMat.swap(nm);
  FNCol = o.h.nx;
  FNRow = o.h.ny;
  FNumZ = o.h.nz;
  FNumT = nt;
  FDataID = o.h.id;
  if (sizeChanged) Changed();
}

// Streams the selected slots to OnReadElement without storing them, decoding each position into
// 1-based coordinates. The slot is counted from the first selected slot, so with TSlotStart 3 the
// elements of file slot 3 report slot 1. Reading stops at the first false from the handler or from
// Percent.
void TMat4D::ReadBinary(const std::string& FileName, int32_t TSlotStart, int32_t TSlotEnd) {
  TOpen4D o(FileName);
  Select4D(o, TSlotStart, TSlotEnd, [this](std::string_view t) { Fail(t); });
  // No slot selected (an end before the start): nothing is read.  Otherwise the file was
  // found to hold every selected slot, so the products below stay within 64 bits.
  const int32_t nt = o.t1 - o.t0 + 1;
  if (nt <= 0) return;
  const int64_t perSlot = o.h.PerSlot(), total = perSlot * nt;
  const int32_t nx = o.h.nx, ny = o.h.ny, nz = o.h.nz;
  ReadElems(o.f, perSlot * (o.t0 - 1), total, [&](int64_t i, double v) {
    int64_t s = i;
    const int32_t x = static_cast<int32_t>(s % nx) + 1;
    s /= nx;
    const int32_t y = static_cast<int32_t>(s % ny) + 1;
    s /= ny;
    const int32_t z = static_cast<int32_t>(s % nz) + 1;
    const int32_t it = static_cast<int32_t>(s / nz) + 1;
    return RaiseEvent(this, OnReadElement, this, x, y, z, it, v) && Percent(i + 1, total);
  });
}

namespace {
// Reads the header for a layer read and checks the time slot, then the layer (also against
// MaxLayer), the header and that the file holds the layer.  The layer's first element has
// the sequence number First, and it has Count elements.
void OpenLayer(TOpen4D& o, int32_t Layer, int32_t TSlot, int32_t MaxLayer, int64_t& First, int64_t& Count,
               const std::function<void(std::string_view)>& fail) {
  // The time slot is tested first, then the layer, which must also be within MaxLayer. The
  // matrix-filling ReadLayer passes its own layer count here.
  std::vector<uint8_t> rec(RecSize);
  ReadHeader4D(o.f, o.h, rec.data());
  if (TSlot < 1 || TSlot > o.h.nt) fail("specified time slot beyond data range");
  if (Layer < 1 || Layer > o.h.nz || Layer > MaxLayer) fail("specified layer beyond data range");
  if (o.h.nx <= 0 || o.h.ny <= 0) fail("invalid header of matrix file");
  CheckLength(o.f, o.h, fail);
  // The file holds every element its header gives, so these fit into 64 bits.
  Count = static_cast<int64_t>(o.h.nx) * o.h.ny;
  // For example, with 4 columns, 3 rows and 5 layers, layer 3 of slot 2 starts at ((2-1)*5 +
  // 3-1)*12 = 84.
  First = ((static_cast<int64_t>(TSlot) - 1) * o.h.nz + Layer - 1) * Count;
}
}  // namespace

void TMat4D::ReadLayer(const std::string& FileName, int32_t Layer, int32_t TSlot) {
  TOpen4D o(FileName);
  int64_t first, n;
  OpenLayer(o, Layer, TSlot, FNumZ, first, n, [this](std::string_view t) { Fail(t); });
  const int32_t nx = o.h.nx;
  ReadElems(o.f, first, n, [&](int64_t i, double v) {
    // The column and row come from the file's column count, and each element goes through SetVal.
    SetVal(static_cast<int32_t>(i % nx) + 1, static_cast<int32_t>(i / nx) + 1, Layer, TSlot, v);
    return Percent(i + 1, n);
  });
}

void TMat4D::ReadLayer(const std::string& FileName, int32_t Layer, int32_t TSlot, TDouble2DArray& Data) {
  TOpen4D o(FileName);
  int64_t first, n;
  OpenLayer(o, Layer, TSlot, INT32_MAX, first, n, [this](std::string_view t) { Fail(t); });
  // Data is indexed [column][row] and is replaced only when the whole layer has arrived. It stays
  // as it was when a handler stops the reading.
  TDouble2DArray d;
  try {
    d.assign(static_cast<std::size_t>(o.h.nx), TDoubleArray(static_cast<std::size_t>(o.h.ny), 0.0));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  const int32_t nx = o.h.nx;
  if (!ReadElems(o.f, first, n, [&](int64_t i, double v) {
        d[static_cast<std::size_t>(i % nx)][static_cast<std::size_t>(i / nx)] = v;
        return Percent(i + 1, n);
      }))
    return;
  Data.swap(d);
}

bool TMat4D::ReadBinaryHeader(const std::string& FileName, int32_t& NrColumns, int32_t& NrRows, int32_t& NrLayers,
                              int32_t& NrTimeSlots, std::string& DataID) const {
  TFileStream f(FileName, fmOpenRead);
  std::vector<uint8_t> rec(RecSize);
  THeader4D h;
  ReadHeader4D(f, h, rec.data());
  NrColumns = h.nx;
  NrRows = h.ny;
  NrLayers = h.nz;
  NrTimeSlots = h.nt;
  DataID = h.id;
  // Answers true when the layers and slots are positive; columns and rows are not tested.
  return h.nz > 0 && h.nt > 0;
}

}  // namespace qyr

namespace qyr {
std::string TMat4D::CRCofData() const {
  TCRCLanes crc(8);
  // Feeds the elements one by one in column, row, layer, slot order rather than store order, with
  // one progress step per (column, row) pair.
  const int64_t total = static_cast<int64_t>(FNCol) * FNRow;
  int64_t count = 0;
  for (int32_t x = 1; x <= FNCol; ++x)
    for (int32_t y = 1; y <= FNRow; ++y) {
      for (int32_t z = 1; z <= FNumZ; ++z)
        for (int32_t t = 1; t <= FNumT; ++t) crc.Add(&FMat[Idx(x, y, z, t)]);
      // A handler that frees the matrix leaves no checksum to give.
      if (!Percent(++count, total)) return std::string();
    }
  return crc.Digits();
}
}  // namespace qyr
