// TMat3D: the three-dimensional array of doubles (columns, rows, layers; the layer index
// runs fastest in the store).
#include <algorithm>
#include <cmath>
#include <new>

#include "base/QYR_dstruct.h"
#include "math/QYR_matrix.h"
#include "math/internal/QYR_matrix_impl.h"

namespace qyr {

using namespace matimpl;

// The store starts as a single zero element, and a failed allocation is reported through Fail.
TMat3D::TMat3D(TComponent* AOwner) : TMatrixTemplate(AOwner) {
  try {
    FMat.assign(1, 0.0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
}

TMat3D::~TMat3D() = default;

// Keeps the overlap of the old and new shapes and zeroes the rest. Layers run fastest: element (x,
// y, z) sits at ((x-1)*Nr + (y-1))*Nl + (z-1), so with 3 rows and 4 layers, (2, 1, 3) is at
// (3+0)*4+2 = 14. A size below 1 answers false and changes nothing, and an unchanged shape answers
// true without Changed.
bool TMat3D::Resize(int32_t Nc, int32_t Nr, int32_t Nl) {
  if (Nc <= 0 || Nr <= 0 || Nl <= 0) return false;
  if (Nc == FNCol && Nr == FNRow && Nl == FNumZ) return true;
  std::vector<double> nm;
  try {
    const int64_t total = readlimits::Product({Nc, Nr, Nl});
    // A negative product means a count beyond 64 bits. It is treated like a failed allocation, as
    // is a count the vector cannot hold.
    if (total < 0 || static_cast<uint64_t>(total) > nm.max_size()) throw std::bad_alloc();
    nm.assign(static_cast<std::size_t>(total), 0.0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("not enough memory on heap");
  }
  // Each (column, row) pair owns one contiguous run of layers, and its first cz layers are copied.
  // Shrinking from 5 layers to 3 keeps layers 1 to 3, and growing leaves the new layers zero.
  const int32_t cx = std::min(Nc, FNCol), cy = std::min(Nr, FNRow), cz = std::min(Nl, FNumZ);
  for (int32_t x = 1; x <= cx; ++x)
    for (int32_t y = 1; y <= cy; ++y) {
      const double* src = FMat.data() + Idx(x, y, 1);
      double* dst = nm.data() + (static_cast<std::size_t>(x - 1) * Nr + static_cast<std::size_t>(y - 1)) * Nl;
      std::copy(src, src + cz, dst);
    }
  // The store and sizes are replaced only after the copy, so an allocation failure above leaves
  // the old matrix as it was.
  FMat.swap(nm);
  FNCol = Nc;
  FNRow = Nr;
  FNumZ = Nl;
  Changed();
  return true;
}

bool TMat3D::ResizeAndClear(int32_t Nc, int32_t Nr, int32_t Nl) {
  // Resize can raise the change event, and its handler may destroy this object; in that case the
  // fill is skipped. The fill also runs when Resize found the shape unchanged and left the
  // elements alone.
  const TAlive alive(this);
  const bool r = Resize(Nc, Nr, Nl);
  if (r && !alive.Gone()) Fill(0);
  return r;
}

void TMat3D::SetNCols(int32_t Nc) { Resize(Nc <= 0 ? 1 : Nc, FNRow, FNumZ); }
void TMat3D::SetNRows(int32_t Nr) { Resize(FNCol, Nr <= 0 ? 1 : Nr, FNumZ); }
void TMat3D::SetNLayers(int32_t Nl) { Resize(FNCol, FNRow, Nl <= 0 ? 1 : Nl); }

// A null source is ignored, and cloning itself only raises Changed. Resize raises no event when
// the shapes already match, so the final Changed is what announces the copied values.
void TMat3D::Clone(const TMat3D* MatSource) {
  if (!MatSource) return;
  if (MatSource != this) {
    const TAlive alive(this);
    Resize(MatSource->FNCol, MatSource->FNRow, MatSource->FNumZ);
    if (alive.Gone()) return;
    FMat = MatSource->FMat;
  }
  Changed();
}

void TMat3D::MakeValidLayerRange(int32_t& LowLayer, int32_t& HighLayer) const {
  NormRange(LowLayer, HighLayer, FNumZ);
}

void TMat3D::Fill(double value) {
  // Zero builds a fresh zero-filled store of the same size and swaps it in; any other value is
  // written over the existing elements.
  if (value == 0.0) {
    std::vector<double> nm;
    try {
      nm.assign(FMat.size(), 0.0);
    } catch (const std::bad_alloc&) {
      Fail("not enough memory on heap");
    }
    FMat.swap(nm);
  } else {
    std::fill(FMat.begin(), FMat.end(), value);
  }
  Changed();
}

void TMat3D::FillDiag(double value) {
  // The diagonal stops at the shortest axis: a 4×3×5 matrix gets (1,1,1) to (3,3,3).
  const int32_t n = std::min({FNCol, FNRow, FNumZ});
  for (int32_t i = 1; i <= n; ++i) FMat[Idx(i, i, i)] = value;
  Changed();
}

void TMat3D::FillRandomUniform(double RangeLow, double RangeHigh) {
  // Elements take the generator's draws in store order, each mapped to RangeLow plus the draw
  // times the range width.
  for (double& v : FMat) v = RangeLow + Random() * (RangeHigh - RangeLow);
  Changed();
}

void TMat3D::CopyLayerToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t Layer) const {
  // Column and row ranges are normalized, but a layer outside 1..FNumZ goes to Fail. The
  // destination is resized to the block, with (LowCol, LowRow) landing at (1, 1).
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (Layer < 1 || Layer > FNumZ) Fail("specified layer beyond data range");
  if (!DestMat) return;
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1);
  for (int32_t x = LowCol; x <= HighCol; ++x)
    for (int32_t y = LowRow; y <= HighRow; ++y) DestMat->SetVal(x - LowCol + 1, y - LowRow + 1, GetVal(x, y, Layer));
}

void TMat3D::CopyMatrixToLayer(const TMatrix* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                               int32_t SrcHighRow, int32_t Layer, int32_t LayLowCol, int32_t LayLowRow) {
  if (Layer < 1 || Layer > FNumZ) Fail("specified layer beyond data range");
  if (!SrcMat) return;
  // The source ranges are taken as given. Each cell that would land outside the layer is skipped,
  // so a block partly beyond the edge copies only its overlap.
  for (int32_t c = SrcLowCol; c <= SrcHighCol; ++c) {
    const int32_t x = LayLowCol + c - SrcLowCol;
    if (x < 1 || x > FNCol) continue;
    for (int32_t r = SrcLowRow; r <= SrcHighRow; ++r) {
      const int32_t y = LayLowRow + r - SrcLowRow;
      if (y < 1 || y > FNRow) continue;
      FMat[Idx(x, y, Layer)] = SrcMat->GetVal(c, r);
    }
  }
}

void TMat3D::Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                  int32_t HighLayer, double Value, int32_t& ColIx, int32_t& RowIx, int32_t& LayerIx) const {
  // Only a strictly smaller distance replaces the best, so ties keep the first hit in column, row,
  // layer order. If no distance falls below MaxDoubleConst, as with all NaN, the indices stay 0.
  ColIx = RowIx = LayerIx = 0;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  double best = MaxDoubleConst;
  for (int32_t x = LowCol; x <= HighCol; ++x)
    for (int32_t y = LowRow; y <= HighRow; ++y) {
      const double* p = FMat.data() + Idx(x, y, 1);
      for (int32_t z = LowLayer; z <= HighLayer; ++z) {
        const double d = std::fabs(p[z - 1] - Value);
        if (d < best) {
          best = d;
          ColIx = x;
          RowIx = y;
          LayerIx = z;
        }
      }
    }
}

void TMat3D::MinMax(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, double& Minimum, double& Maximum) const {
  // An empty store answers the inverted limits MaxDbl and -MaxDbl.
  Minimum = MaxDbl;
  Maximum = -MaxDbl;
  if (FMat.empty()) return;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  // Progress ticks about a hundred times over the (column, row) pairs. For example, 10 by 20 pairs
  // give 200/100+1 = 3, a tick every third pair.
  const int64_t step = static_cast<int64_t>(HighCol - LowCol + 1) * (HighRow - LowRow + 1) / 100 + 1;
  int64_t count = 0;
  for (int32_t x = LowCol; x <= HighCol; ++x)
    for (int32_t y = LowRow; y <= HighRow; ++y) {
      const double* p = FMat.data() + Idx(x, y, 1);
      for (int32_t z = LowLayer; z <= HighLayer; ++z) {
        const double v = p[z - 1];
        if (v < Minimum) Minimum = v;
        if (v > Maximum) Maximum = v;
      }
      if (++count % step == 0) ProgressStep();
    }
}

double TMat3D::Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                          int32_t LowLayer, int32_t HighLayer) const {
  prob = std::clamp(prob, 0.0, 100.0);
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  std::vector<double> v;
  try {
    // Room for the whole block is reserved first. Each (column, row) pair then appends its
    // contiguous run from LowLayer to HighLayer.
    v.reserve(static_cast<std::size_t>(HighCol - LowCol + 1) * (HighRow - LowRow + 1) * (HighLayer - LowLayer + 1));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  for (int32_t x = LowCol; x <= HighCol; ++x)
    for (int32_t y = LowRow; y <= HighRow; ++y) {
      const double* p = FMat.data() + Idx(x, y, 1);
      v.insert(v.end(), p + (LowLayer - 1), p + HighLayer);
    }
  return SelectPercentile(v, prob);
}

double TMat3D::Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                          int32_t LowLayer, int32_t HighLayer, int32_t SampleSize) const {
  prob = std::clamp(prob, 0.0, 100.0);
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  const int32_t bx = HighCol - LowCol + 1, by = HighRow - LowRow + 1, bz = HighLayer - LowLayer + 1;
  const int64_t n = static_cast<int64_t>(bx) * by * bz;
  // A negative size goes to Fail. A size of 0, or one at least the block's element count, falls
  // back to the exact percentile.
  if (SampleSize < 0) Fail("not enough memory on heap");
  if (SampleSize == 0 || SampleSize >= n) return Percentile(prob, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  // The sample comes from the shared generator as the host program seeded it.
  std::vector<double> s;
  try {
    s.resize(static_cast<std::size_t>(SampleSize));
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  // Each sample takes an independent offset per axis from the block's low corner, so an element
  // may be drawn more than once.
  for (auto& x : s) {
    const int32_t co = Random(bx);
    const int32_t ro = Random(by);
    const int32_t lo = Random(bz);
    x = FMat[Idx(LowCol + co, LowRow + ro, LowLayer + lo)];
  }
  return SelectPercentile(s, prob);
}

}  // namespace qyr

namespace qyr {
std::string TMat3D::CRCofData() const {
  TCRCLanes crc(8);
  crc.AddBlock(FMat.data(), static_cast<int64_t>(FMat.size()));  // column by column, row by row, layer by layer
  return crc.Digits();
}
}  // namespace qyr
