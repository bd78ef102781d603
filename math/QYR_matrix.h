// Matrices of the math package: the dense matrix of doubles TMatrix, the integer matrix
// TIntMatrix (dense or sparse), the three-dimensional TMat3D and the four-dimensional
// TMat4D with its binary file.
//
// All indices are 1-based, column first: element (c, r) is column c, row r.  Reading
// outside a matrix gives 0, writing outside is ignored.  Block arguments are normalised
// before use: a low and a high bound of 0 and 0 select the whole dimension, other
// bounds are clamped to 1..count and reversed bounds are exchanged.
//
// Every matrix keeps its elements in one contiguous block: TMatrix and TIntMatrix column
// by column (a column is contiguous), TMat3D with the layer index fastest, TMat4D in the
// order of its binary file (column fastest, then row, layer and time slot).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/TextFile.h"
#include "platform/Watchers.h"

// Defined and used by the implementation only (befriended below), so declared before
// the export region: it stays inside the library.
namespace qyr {
struct TMatrixAccess;
}  // namespace qyr

QYR_PUBLIC_BEGIN
namespace qyr {

class TVector;
class TIntVector;
class TMatrix;
class TIntMatrix;
class TMat3D;
class TMat4D;

// The exception class of the matrix unit.
class EQYRMatrixError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

enum class TEdgeOp { eopMin, eopMax, eopSum, eopMean };
enum class TNormType { ntColwise, ntRowwise, ntSpectral, ntFrobenius };
enum class TDistMode { dmJaccard, dmManhattan, dmEuclid, dmEuclidSqr, dmDice, dmUserDef };
// Tag words of the XML element of the matrices: "numcols", "numrows", "numplanes",
// "numtimeslots", "cell", "matrix", "/matrix" and "invalidtag".
enum class TMatXmlTag {
  xmlMatNumCols, xmlMatNumRows, xmlMatNumLayers, xmlMatNumTimeSlots, xmlMatCell, xmlMatBegin, xmlMatEnd,
  xmlInvalid
};

// Display names of the distance modes.
extern const std::array<std::string_view, 6> DistModeId;

// A user distance between rows Row1 and Row2 of the sender matrix.
using TOnCalcDistanceEvent = std::function<void(TObject* Sender, int32_t Row1, int32_t Row2, double& Distance)>;
// One element read from a four-dimensional matrix file.
using TOnReadMat4DElementEvent =
    std::function<void(TObject* Sender, int32_t ix, int32_t iy, int32_t il, int32_t it, double Value)>;

// One entry of the sparse list of an integer matrix.
struct TSpMatElemInt {
  int32_t colidx = 0;
  int32_t rowidx = 0;
  int32_t value = 0;
};

// Singular value decomposition A = U diag(W) V^T of an m x n matrix A.  A is overwritten
// by the m x n factor U; V (n x n) and W (n elements) must already have those sizes and
// receive V and the singular values (not sorted, all >= 0).
//
// With p = min(m, n), the matrix is brought to bidiagonal form by Householder
// transformations, which are then accumulated into U and V.  Below p = 100 the bidiagonal
// form is diagonalised by implicitly shifted QR sweeps (Golub and Reinsch, 1970; the
// algorithm of Numerical Recipes' svdcmp), at most 30 for each singular value.  From
// p = 100 on, its singular values and vectors are found by divide and conquer (halves
// solved in turn and merged through the roots of their secular equation, close or
// negligible entries deflated), and the accumulations apply their transformations in
// blocks through the product kernel.  Both ways take four passes of p steps and tick the
// progress counter once per step; O(m n p).
//
// A matrix with fewer rows than columns is decomposed through its transpose: U's first m
// columns are orthonormal and its last n - m columns zero (U has orthonormal rows), the
// last n - m values are 0, and V's last n - m columns complete its first m to an
// orthonormal basis.
//
// False when aborted through AbortMathProc, when a singular value did not converge within
// 30 sweeps, or when a result came out NaN or infinite; the outputs are then undefined.
// Non-finite input: a matrix with a NaN or infinite element is not decomposed, at any
// size: the answer is false with A, V and W left as they were (TMatrix::Norm(ntSpectral)
// and the solvers built on this decomposition fail in turn).  Lack of memory raises
// EQYRMatrixError "not enough memory on heap", the outputs then undefined.
bool SingValDecompose(TMatrix* A, TMatrix* V, TVector* W);

// ====================================================================== TMatrixTemplate

// The members the four matrix classes share, as the vectors share TVectorTemplate: the
// column and row counts with their range rule, the data identifier, the change
// notification, the error raised with the component's name and the six members of the
// XML element, which write and read through the class's own element text.  TDerived is
// the concrete class.
//
// Rules common to the four classes:
// - Resize answers true when the matrix has the asked size afterwards, also when it had
//   it already (nothing changes and nothing is notified then); false only when a count
//   is refused (a 3-D or 4-D count below 1), the matrix then unchanged.
// - ResizeAndClear clears (Fill(0)) exactly when Resize answers true, and returns its answer.
// - Clone copies size and elements (not DataID), notifying as the element writes of the
//   class do (once per element for TMatrix and TIntMatrix, whose SetVal notifies, and
//   skipped when nobody listens; a sparse TIntMatrix takes the triples at once), then
//   once at the end; cloning a matrix into itself notifies that once.
// - Fill notifies once.
// - SetVal given the value the element holds (HoldsValue: a NaN over a NaN too) stores
//   nothing and notifies no one, so a handler may write back what it reads.
// - A handler may free the matrix: the routine that raised the event stops there.
template <class TDerived>
class TMatrixTemplate : public TComponent, public TChangeNotifier {
 public:
  explicit TMatrixTemplate(TComponent* AOwner) : TComponent(AOwner) {}

  // Destroys the matrix; Free(nullptr) does nothing.
  void Free() { delete this; }
  static void Free(TDerived* M) { delete M; }

  int32_t NrOfColumns() const { return FNCol; }
  int32_t NrOfRows() const { return FNRow; }
  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }
  // Tells the watchers, then OnChange.  The controls that show a matrix watch its
  // ChangeWatchers; OnChange is the program's.
  void Changed() { NotifyChange(this); }
  // The block rule of the matrices (0 and 0: all; clamped to 1..count; ordered).
  void MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const;
  void MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const;

  // ---- XML element (format in docs/matrix-files.md)
  //
  // The readers look for the element of this class whose identification is DataID (any
  // when DataID is empty), in a stream from its position, in an open text file from its
  // position or in a whole file; they answer false, with the matrix unchanged, when there
  // is none, it is invalid or its size cannot be allocated.  A null stream answers false.
  // The writers write the element with DataID (this matrix's DataID when empty),
  // CreateHeader adding the XML declaration; SaveAsXMLFile replaces the file only once the
  // whole text is written and raises the platform's file error when it cannot.
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  bool ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID);
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);
  void WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, const std::string& DataID) const;
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const;
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID) const;

 protected:
  // Raises EQYRMatrixError with the text prefixed by the component's name.
  [[noreturn]] void Fail(std::string_view Text) const;
  TDerived& Self() { return static_cast<TDerived&>(*this); }
  const TDerived& Self() const { return static_cast<const TDerived&>(*this); }

  int32_t FNCol = 1;
  int32_t FNRow = 1;
  std::string FDataID;
};

// ====================================================================== TMatrix

class TMatrix : public TMatrixTemplate<TMatrix> {
 public:
  explicit TMatrix(TComponent* AOwner);
  ~TMatrix() override;


  void Assign(const TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) const override;

  // ---- size, access, notification
  void SetNCols(int32_t Nc);
  void SetNRows(int32_t Nr);
  bool Resize(int32_t Nc, int32_t Nr);
  bool ResizeAndClear(int32_t Nc, int32_t Nr);
  void Clone(const TMatrix* MatSource);

  double GetVal(int32_t Nc, int32_t Nr) const {
    return (Nc >= 1 && Nc <= FNCol && Nr >= 1 && Nr <= FNRow) ? FMat[Idx(Nc, Nr)] : 0.0;
  }
  void SetVal(int32_t Nc, int32_t Nr, double Value);
  double Elem(int32_t Nc, int32_t Nr) const { return GetVal(Nc, Nr); }
  void SetElem(int32_t Nc, int32_t Nr, double Value) { SetVal(Nc, Nr, Value); }
  // The rows 1..NrOfRows() of column Nc (1..NrOfColumns()), contiguous, for loops that
  // read many elements; valid until the matrix is resized.
  const double* ColumnData(int32_t Nc) const { return ColPtr(Nc); }

  int32_t GetFPrecis(int32_t ix) const { return ix > 1 ? FPrecis[1] : FPrecis[0]; }
  void SetFPrecis(int32_t ix, int32_t value);
  int32_t Precision(int32_t ix) const { return GetFPrecis(ix); }
  void SetPrecision(int32_t ix, int32_t value) { SetFPrecis(ix, value); }

  // Raises OnSortExchange; false when its handler freed the matrix.
  bool SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last);

  // Told of every exchange a sort makes.  A data table binds it to its own matrix; Assign
  // leaves it as it is (a copy takes none of its source's bindings).
  TSortExchgEvent OnSortExchange;
  TOnCalcDistanceEvent OnCalcDistance;

  // ---- filling, copying, rearranging
  void Fill(double value);
  void FillDiag(double value);
  void FillRandomUniform(double RangeLow, double RangeHigh);
  void FillRandomGauss(double Mean, double StdDev);
  void CopyRowToVec(TVector* DestVec, int32_t Row, int32_t FirstCol, int32_t LastCol) const;
  void CopyColToVec(TVector* DestVec, int32_t Col, int32_t FirstRow, int32_t LastRow) const;
  void CopyFrom(const TMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t DestCol, int32_t DestRow);
  void CopyFrom(const TIntMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t DestCol, int32_t DestRow);
  void CopyFrom(const TMat3D* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t SourceLayer, int32_t DestCol, int32_t DestRow);
  void CopyFromVec(const TVector* VecSource, int32_t Source1stElem, int32_t SourceLastElem, int32_t DestCol,
                   int32_t DestRow);
  void CopyFromVec(TDims Dim, const TVector* VecSource, int32_t Source1stElem, int32_t SourceLastElem,
                   int32_t DestCol, int32_t DestRow);
  // Both exchanges raise EQYRMatrixError for an index outside the matrix.
  void ExchangeColumns(int32_t c1, int32_t c2);
  void ExchangeRows(int32_t r1, int32_t r2);
  void MirrorColumns();
  void MirrorRows();
  bool Transpose();
  void Diff(int32_t Order);
  std::string CRCofData() const;

  // ---- statistics and sorting
  void MinMax(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum,
              double& Maximum) const;
  double Sum(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  double Trace() const;
  void MeanVar(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
               double& Variance) const;
  void MeanVec(TDims Dim, TVector* Means) const;
  double GeometricMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  double HarmonicMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  void SkewKurtIntern(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                      double& Kurtosis, int32_t& NumData) const;
  void SkewKurt(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                double& Kurtosis) const;
  void SkewKurtSample(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                      double& Kurtosis) const;
  // Quartiles at the positions (n + 1) / 4, (n + 1) / 2, 3 (n + 1) / 4 of the sorted
  // values; Percentile the value at position round(n prob / 100) (0-based, at most n - 1),
  // without interpolation (of the sample, when SampleSize is smaller than the block).  NaN
  // when a value (of the sample) is NaN.
  bool Quartiles(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                 double& Q3) const;
  double Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  double Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                    int32_t SampleSize) const;
  int32_t CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double RangeLow,
                      double RangeHigh) const;
  bool Histogram(int32_t LoX, int32_t LoY, int32_t HiX, int32_t HiY, double FirstBin, double LastBin,
                 double BinWidth, TIntVector* Histo, int32_t& Underflow, int32_t& Overflow,
                 int32_t& MaxCnt) const;
  void Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, double Value, int32_t& ColIx,
            int32_t& RowIx) const;
  // Raises EQYRMatrixError for a column outside the matrix or a matrix without rows.
  int32_t FindInSortedColumn(int32_t Col, bool ColIsAscending, double Value) const;
  void EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector*& DestVec) const;
  void StandardizeColumns(TVector* Means, TVector* StdDevs);
  void StandardizeRows(TVector* Means, TVector* StdDevs);
  void MeanCenterColumns(TVector* Means);
  void MeanCenterRows(TVector* Means);
  void QNormalizeColumns(double RefQuant, TVector* Medians, TVector* QuantDiffs);
  void QNormalizeRows(double RefQuant, TVector* Medians, TVector* QuantDiffs);
  double Correlate(const TMatrix* OtherMat) const;
  // Raise EQYRMatrixError for a sort column (row) outside the matrix.  An OnSortExchange
  // that throws does not stop a sort half-way: the matrix ends sorted and tells its change,
  // and then the first exception goes on (at once when a handler freed the matrix).
  void SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                int32_t HighRow);
  void SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                int32_t HighRow);

  // ---- linear algebra and products
  //
  // The matrix is A with NrOfColumns() = n columns and NrOfRows() = m rows; indices are
  // 1-based.  Matrices passed in are owned by the caller and resized as needed; none is
  // allocated here.  Routines that run long tick the progress counter (ProcStat) and
  // stop, answering false, when AbortMathProc is set.  Lack of memory raises
  // EQYRMatrixError "not enough memory on heap" and leaves this matrix unchanged.

  // The largest column sum of |a_ij| (ntColwise), the largest row sum (ntRowwise), the
  // largest singular value (ntSpectral, through SingValDecompose, O(m n min(m, n)); raises
  // EQYRMatrixError "near singular covariance matrix" whenever the decomposition answers
  // false: not converged, aborted, or a NaN or infinite element) or sqrt of the sum of
  // squares (ntFrobenius).  0 for a matrix without elements.
  double Norm(TNormType nt) const;
  // LU decomposition of the square matrix by Crout's method with implicit scaling and
  // partial pivoting (Press et al., Numerical Recipes, ludcmp): MatU (resized to n x n)
  // receives the upper factor, MatL the unit lower factor, of the matrix with its rows
  // exchanged as the pivoting chose (the permutation itself is not returned).  False,
  // with both outputs undefined, for a matrix that is not square, a zero row, a zero
  // pivot, null or identical outputs, or MatL being this matrix.  O(n^3).
  // NaN and infinite elements are not refused: they pass through the arithmetic, the
  // answer stays true and the factors hold NaN or infinite values where they reach (a
  // NaN is never chosen as pivot while another row is left).  Only a row of nothing but
  // NaN and zeros counts as a zero row (the row scaling passes over a NaN).
  bool LUdecomposition(TMatrix*& MatL, TMatrix*& MatU) const;
  // The determinant from the same LU decomposition: the product of the pivots with the
  // sign of the row exchanges.  0 for a matrix that is not square, is empty or singular
  // (a zero row or pivot).  O(n^3); the matrix is not changed.  With a NaN or infinite
  // element the determinant is NaN or infinite as the decomposition carries it (0 for a
  // row of nothing but NaN and zeros, as for LUdecomposition).
  double Determinant() const;
  // Cholesky decomposition A = L L^T of a symmetric positive definite matrix; only the
  // diagonal and the lower triangle are read.  MatL (resized to n x n) receives L in its
  // lower triangle and diagonal; its upper triangle is left as it was.  This matrix keeps
  // its lower triangle and diagonal and receives L^T above the diagonal.  False for a
  // matrix that is not square, a null MatL or MatL being this matrix; false too when a
  // pivot is not positive (not positive definite), the factor then holding 0 on that
  // diagonal element.  A NaN or infinite element of the lower triangle or the diagonal
  // makes a pivot NaN or infinite, which fails the same way (false, 0 on the diagonal).
  // O(n^3 / 3).
  bool CholeskyDecomp(TMatrix*& MatL);
  // Replaces the square matrix by its inverse: LU decomposition with implicit scaling and
  // partial pivoting, then n forward and back substitutions with the unit vectors.
  // Works in a copy of the matrix, which becomes the inverse, and a row-wise copy of the
  // factors.
  // False, with the matrix unchanged, when it is not square or empty, has a zero row or a
  // zero pivot (singular), or the computation was aborted.  O(n^3).  NaN and infinite
  // elements pass through as in LUdecomposition: the answer is true and the inverse holds
  // NaN or infinite values where they reach (false for a row of nothing but NaN and zeros).
  bool Invert();
  // Balances the square matrix for an eigenvalue computation (Parlett and Reinsch, 1969):
  // similarity transforms D^-1 A D with diagonal D make the off-diagonal row and column
  // norms of each index nearly equal (to a factor 1.05); eigenvalues are unchanged.
  // False for a matrix that is not square.  Each sweep costs O(n^2).
  bool Balance();
  // MatRes := A B (n of A = m of B), A B^T (n of A = n of B) or A^T B (m of A = m of B);
  // MatRes is resized to the product's size and may be this matrix or MatB.  False, with
  // MatRes unchanged, for a null argument or sizes that do not match.  O(m n p), in a
  // cache-blocked kernel; every element of MatRes fires its OnChange when it has one.
  bool Multiply(TMatrix* MatB, TMatrix* MatRes);
  bool MultiplyTransposed(TMatrix* MatB, TMatrix* MatRes);
  bool TransposeAndMultiply(TMatrix* MatB, TMatrix* MatRes);
  // The product kernel behind the three products above: MatRes := op(A) op(MatB) with
  // op the transpose where TransA / TransB.  The operands are not checked here: the inner
  // sizes must agree and MatRes must be neither operand.
  bool ProductInto(TMatrix* MatB, TMatrix* MatRes, bool TransA, bool TransB);
  // VecRes := A VecB (VecB has n elements, VecRes gets m) or A^T VecB (m and n
  // exchanged).  False for a null argument or a length that does not match.  O(m n).
  bool Multiply(TVector* VecB, TVector* VecRes);
  bool TransposeAndMultiply(TVector* VecB, TVector* VecRes);
  // MatRes := the element-wise product of A and MatB (same size); false otherwise.
  bool EMult(TMatrix* MatB, TMatrix* MatRes);
  // MatRes (resized to n x n) := A^T A / Norm, the cross products of the columns (a
  // covariance matrix when the columns are centred and Norm is m - 1).  False for a null
  // MatRes or when aborted.  O(m n^2 / 2).
  bool Square(TMatrix* MatRes, double Norm);
  // A := A + MatB or A - MatB; false (A unchanged) when MatB is null or of another size.
  bool Add(const TMatrix* MatB);
  bool Subtract(const TMatrix* MatB);
  // Every element multiplied by, or increased by, Scalar.
  void SMult(double Scalar);
  void SAdd(double Scalar);

  // ---- distance matrices
  //
  // The rows are the objects and the columns their features.
  // The distance of rows obj1 and obj2 (1-based): dmManhattan sum |x - y|, dmEuclid the
  // Euclidean distance, dmEuclidSqr its square; dmJaccard and dmDice the similarity
  // coefficients xy / (xx + yy - xy) and 2 xy / (xx + yy) of the two rows' dot products
  // (1 for two rows of zeros); dmUserDef the value OnCalcDistance returns.  A row outside
  // the matrix counts as zeros.
  double DistanceOfObjects(TDistMode Mode, int32_t obj1, int32_t obj2) const;
  // Fills DMat (square, m x m, already sized by the caller) with the distances of all
  // pairs of rows; symmetric with a zero diagonal.  Returns 0, -1 when DMat is not square
  // or -2 when DMat is null or its size is not the number of rows; -3 when a handler (of
  // OnCalcDistance or of DMat) freed this matrix or DMat, which ends the filling.  O(m^2 n).
  int32_t CalcDistMat(TDistMode Mode, TMatrix* DMat) const;

  // ---- files (formats in docs/matrix-files.md)
  bool StoreOnFile(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR, const std::string& FileName) const;
  void SaveToStream(TMemoryStream*& OutStream, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  void SaveToStream(TFileStream*& OutStream, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  void SaveBinary(const std::string& FName) const;
  void LoadBinary(const std::string& FName);
  bool ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, std::string& DataID) const;
  bool LoadFromFile(const std::string& FileName, bool AdjustMatrixSize);
  bool LoadFromFile(const std::string& FileName, bool AdjustMatrixSize, bool AutoDetect);
  bool LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize);
  bool LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize);

 private:
  friend class TMatrixTemplate<TMatrix>;
  friend struct TMatrixAccess;
  friend class TIntMatrix;
  friend class TMat3D;
  friend class TMat4D;
  friend class TDataTable;
  friend bool SingValDecompose(TMatrix* A, TMatrix* V, TVector* W);

  // Exchanges size and elements with Other (nothing else, and tells no one): a data table
  // takes a content read into a matrix of its own without copying it.
  void SwapStore(TMatrix& Other) noexcept {
    FMat.swap(Other.FMat);
    std::swap(FLd, Other.FLd);
    std::swap(FNCol, Other.FNCol);
    std::swap(FNRow, Other.FNRow);
  }

  std::size_t Idx(int32_t c, int32_t r) const {
    return static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(FLd) + static_cast<std::size_t>(r - 1);
  }
  double* ColPtr(int32_t c) { return FMat.data() + static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(FLd); }
  const double* ColPtr(int32_t c) const {
    return FMat.data() + static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(FLd);
  }
  // The normalised block; false when the matrix has no element in it.
  bool Block(int32_t& LoC, int32_t& LoR, int32_t& HiC, int32_t& HiR) const;
  std::vector<double> BlockValues(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  template <class Get>
  void CopyElems(int32_t ColLo, int32_t RowLo, int32_t ColHi, int32_t RowHi, int32_t DestCol, int32_t DestRow,
                 Get Source);
  bool LUdecompositionP(TMatrix* MatL, TMatrix* MatU, int32_t& Parity) const;
  void StandardizeDim(bool Columns, TVector* Means, TVector* StdDevs);
  void MeanCenterDim(bool Columns, TVector* Means);
  void QNormalizeDim(bool Columns, double RefQuant, TVector* Medians, TVector* QuantDiffs);
  bool ReadMatrixText(std::string_view Text, bool AdjustMatrixSize, bool AutoDetect);
  std::string MatrixText(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  std::string XMLText(bool CreateHeader, const std::string& DataID) const;
  bool ReadXMLText(std::string_view Text, const std::string& DataID);

  int32_t FLd = 1;  // rows allocated per column: max(FNRow, 1)
  std::array<int32_t, 2> FPrecis{{15, -1}};
  std::vector<double> FMat;  // max(FNCol, 1) columns of FLd rows
};

// ====================================================================== TIntMatrix

class TIntMatrix : public TMatrixTemplate<TIntMatrix> {
 public:
  explicit TIntMatrix(TComponent* AOwner);
  // A sparse matrix growing its list in steps of at least AllocBy triples.
  static TIntMatrix* CreateSparse(TComponent* AOwner, int32_t AllocBy);
  ~TIntMatrix() override;

  void SetNCols(int32_t Nc);
  void SetNRows(int32_t Nr);
  bool IsSparse() const { return FIsSparse; }
  // Number of stored triples of a sparse matrix (0 for a dense one).
  int32_t SparseNumElem() const { return FIsSparse ? static_cast<int32_t>(FSpMat.size()) : 0; }
  // Stored triple Index (1..SparseNumElem); a zero triple outside.
  TSpMatElemInt SparseElem(int32_t Index) const;

  int32_t GetVal(int32_t Nc, int32_t Nr) const;
  void SetVal(int32_t Nc, int32_t Nr, int32_t Value);
  int32_t Elem(int32_t Nc, int32_t Nr) const { return GetVal(Nc, Nr); }
  void SetElem(int32_t Nc, int32_t Nr, int32_t Value) { SetVal(Nc, Nr, Value); }
  bool Resize(int32_t Nc, int32_t Nr);
  bool ResizeAndClear(int32_t Nc, int32_t Nr);
  void SparseToArray();
  void ArrayToSparse(int32_t AllocBy);
  // Copies size and elements; between a dense and a sparse matrix the elements are
  // converted into this matrix's representation.
  void Clone(const TIntMatrix* MatSource);
  // Raises OnSortExchange; false when its handler freed the matrix.
  bool SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last);
  void PercDone(TObject* Sender, int32_t Percent);

  TSortExchgEvent OnSortExchange;
  TOnPercentDoneEvent OnPercentDone;

  // ---- both representations
  void Fill(int32_t value);
  int32_t Sum(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  int32_t Trace() const;
  void MinMax(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, int32_t& Minimum,
              int32_t& Maximum) const;
  void MeanVar(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
               double& Variance) const;
  void SkewKurtIntern(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                      double& Kurtosis, int32_t& NumData) const;
  void SkewKurt(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                double& Kurtosis) const;
  void SkewKurtSample(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Skewness,
                      double& Kurtosis) const;
  void CopyRowToVec(TIntVector* DestVec, int32_t Row, int32_t FirstCol, int32_t LastCol) const;
  void CopyColToVec(TIntVector* DestVec, int32_t Col, int32_t FirstRow, int32_t LastRow) const;
  void CopyFrom(const TIntMatrix* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t DestCol, int32_t DestRow);
  bool Add(const TIntMatrix* MatB);
  bool Transpose();

  // ---- dense store only (a sparse matrix gives the neutral result or raises)
  void FillDiag(int32_t value);
  int32_t CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t RangeLow,
                      int32_t RangeHigh) const;
  int32_t CountMaskedZeros(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                           uint32_t Bitmask) const;
  void MeanVec(TDims Dim, TVector* Means) const;
  std::string CRCofData() const;
  int32_t FindInSortedColumn(int32_t Col, bool ColIsAscending, int32_t Value) const;
  void Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t Value, int32_t& ColIx,
            int32_t& RowIx) const;
  double GeometricMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  double HarmonicMean(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  bool Quartiles(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                 double& Q3) const;
  double Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  double Percentile(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                    int32_t SampleSize) const;
  bool Subtract(const TIntMatrix* MatB);
  void SMult(int32_t Scalar);
  void SAdd(int32_t Scalar);
  bool Multiply(TIntMatrix* MatB, TIntMatrix* MatRes);
  bool MultiplyTransposed(TIntMatrix* MatB, TIntMatrix* MatRes);
  bool TransposeAndMultiply(TIntMatrix* MatB, TIntMatrix* MatRes);
  bool EMult(TIntMatrix* MatB, TIntMatrix* MatRes);
  bool Multiply(TIntVector* VecB, TIntVector* VecRes);
  bool TransposeAndMultiply(TIntVector* VecB, TIntVector* VecRes);
  void SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                int32_t HighRow);
  void SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol,
                int32_t HighRow);
  void MirrorColumns();
  void MirrorRows();
  void ExchangeColumns(int32_t c1, int32_t c2);
  void ExchangeRows(int32_t r1, int32_t r2);
  void EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector*& DestVec) const;

  // ---- files (formats in docs/matrix-files.md)
  bool StoreOnFile(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR, const std::string& FileName) const;
  void SaveToStream(TMemoryStream*& OutStream, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  void SaveToStream(TFileStream*& OutStream, int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  bool LoadFromFile(const std::string& FileName, bool AdjustMatrixSize);
  bool LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize);
  bool LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize);
  void SaveBinary(const std::string& FName) const;
  void LoadBinary(const std::string& FName);
  bool ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, std::string& DataID) const;
  bool StoreSparseMat(const std::string& FileName) const;
  bool LoadSparseMat(const std::string& FileName);

 private:
  friend class TMatrixTemplate<TIntMatrix>;
  friend struct TMatrixAccess;
  friend class TMatrix;
  std::size_t Idx(int32_t c, int32_t r) const {
    return static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(FLd) + static_cast<std::size_t>(r - 1);
  }
  bool Block(int32_t& LoC, int32_t& LoR, int32_t& HiC, int32_t& HiR) const;
  bool HasDense() const { return !FIsSparse && !FMat.empty(); }
  void RequireDense(const char* Routine) const;
  // Position of the first triple not before (Nc, Nr), 0-based, in 0..size.
  std::size_t SparseSearch(int32_t Nc, int32_t Nr) const;
  void SparseReserve(std::size_t Needed);
  void SparseClear();
  void ResetBox();
  void BoxInclude(int32_t c, int32_t r);
  std::vector<double> BlockValues(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  std::string MatrixText(int32_t LoC, int32_t LoR, int32_t HiC, int32_t HiR) const;
  bool ReadMatrixText(std::string_view Text, bool AdjustMatrixSize);
  std::string XMLText(bool CreateHeader, const std::string& DataID) const;
  bool ReadXMLText(std::string_view Text, const std::string& DataID);

  int32_t FLd = 1;
  bool FIsSparse = false;
  int32_t FNumAllocated = 0;
  int32_t FAllocBy = 1;
  int32_t FSparseLowCol = 2147483647;
  int32_t FSparseHighCol = 1;
  int32_t FSparseLowRow = 2147483647;
  int32_t FSparseHighRow = 1;
  std::vector<TSpMatElemInt> FSpMat;  // the stored triples, sorted by column, then row
  std::vector<int32_t> FMat;          // the dense store, column by column
};

// ====================================================================== TMat3D

class TMat3D : public TMatrixTemplate<TMat3D> {
 public:
  explicit TMat3D(TComponent* AOwner);
  ~TMat3D() override;

  int32_t NrOfLayers() const { return FNumZ; }
  void SetNCols(int32_t Nc);
  void SetNRows(int32_t Nr);
  void SetNLayers(int32_t Nl);

  double GetVal(int32_t Nx, int32_t Ny, int32_t Nz) const {
    return (Nx >= 1 && Nx <= FNCol && Ny >= 1 && Ny <= FNRow && Nz >= 1 && Nz <= FNumZ) ? FMat[Idx(Nx, Ny, Nz)]
                                                                                      : 0.0;
  }
  void SetVal(int32_t Nx, int32_t Ny, int32_t Nz, double Value) {
    if (Nx >= 1 && Nx <= FNCol && Ny >= 1 && Ny <= FNRow && Nz >= 1 && Nz <= FNumZ) FMat[Idx(Nx, Ny, Nz)] = Value;
  }
  double Elem(int32_t Nx, int32_t Ny, int32_t Nz) const { return GetVal(Nx, Ny, Nz); }
  void SetElem(int32_t Nx, int32_t Ny, int32_t Nz, double Value) { SetVal(Nx, Ny, Nz, Value); }
  bool Resize(int32_t Nc, int32_t Nr, int32_t Nl);
  bool ResizeAndClear(int32_t Nc, int32_t Nr, int32_t Nl);
  void Clone(const TMat3D* MatSource);
  void MakeValidLayerRange(int32_t& LowLayer, int32_t& HighLayer) const;


  void Fill(double value);
  void FillDiag(double value);
  void FillRandomUniform(double RangeLow, double RangeHigh);
  void FillRandomGauss(double Mean, double StdDev);
  void CopyLayerToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                         int32_t Layer) const;
  void CopyMatrixToLayer(const TMatrix* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                         int32_t SrcHighRow, int32_t Layer, int32_t LayLowCol, int32_t LayLowRow);
  void Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
            double Value, int32_t& ColIx, int32_t& RowIx, int32_t& LayerIx) const;
  void MinMax(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
              int32_t HighLayer, double& Minimum, double& Maximum) const;
  double Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                    int32_t LowLayer, int32_t HighLayer) const;
  double Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                    int32_t LowLayer, int32_t HighLayer, int32_t SampleSize) const;
  std::string CRCofData() const;


 private:
  friend class TMatrixTemplate<TMat3D>;
  friend struct TMatrixAccess;
  friend class TMatrix;
  friend class TMat4D;
  std::size_t Idx(int32_t x, int32_t y, int32_t z) const {
    return (static_cast<std::size_t>(x - 1) * static_cast<std::size_t>(FNRow) + static_cast<std::size_t>(y - 1)) *
               static_cast<std::size_t>(FNumZ) +
           static_cast<std::size_t>(z - 1);
  }
  std::string XMLText(bool CreateHeader, const std::string& DataID) const;
  bool ReadXMLText(std::string_view Text, const std::string& DataID);

  int32_t FNumZ = 1;
  std::vector<double> FMat;
};

// ====================================================================== TMat4D

class TMat4D : public TMatrixTemplate<TMat4D> {
 public:
  explicit TMat4D(TComponent* AOwner);
  ~TMat4D() override;

  void Assign(const TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) const override;

  int32_t NrOfLayers() const { return FNumZ; }
  int32_t NrOfTimeSlots() const { return FNumT; }
  void SetNCols(int32_t Nc);
  void SetNRows(int32_t Nr);
  void SetNLayers(int32_t Nl);
  void SetNTSlots(int32_t Nt);

  double GetVal(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt) const {
    return Inside(Nx, Ny, Nz, Nt) ? FMat[Idx(Nx, Ny, Nz, Nt)] : 0.0;
  }
  void SetVal(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt, double Value) {
    if (Inside(Nx, Ny, Nz, Nt)) FMat[Idx(Nx, Ny, Nz, Nt)] = Value;
  }
  double Elem(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt) const { return GetVal(Nx, Ny, Nz, Nt); }
  void SetElem(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt, double Value) { SetVal(Nx, Ny, Nz, Nt, Value); }
  bool Resize(int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt);
  bool ResizeAndClear(int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt);
  double MemoryConsumed() const;
  int32_t Lin3DAddr(int32_t ix, int32_t iy, int32_t il) const;
  bool ConvertLinTo3DAddr(int32_t LinAddr, int32_t& ix, int32_t& iy, int32_t& il) const;
  void Clone(const TMat4D* MatSource);
  void MakeValidLayerRange(int32_t& LowLayer, int32_t& HighLayer) const;
  void MakeValidTSlotRange(int32_t& LowTSlot, int32_t& HighTSlot) const;

  TOnPercentDoneEvent OnPercentDone;
  TOnReadMat4DElementEvent OnReadElement;

  // ---- fills and copies
  void Fill(double value);
  void FillDiag(double value);
  void FillLayer(int32_t Layer, double value);
  void FillRandomUniform(double RangeLow, double RangeHigh);
  void FillRandomGauss(double Mean, double StdDev);
  void CopyFrom(const TMat4D* MatSource, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                int32_t SrcHighRow, int32_t SrcLowLayer, int32_t SrcHighLayer, int32_t SrcLowTSlot,
                int32_t SrcHighTSlot, int32_t DestCol, int32_t DestRow, int32_t DestLayer, int32_t DestTSlot);
  void CopyLayerToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                         int32_t Layer, int32_t TimeSlot) const;
  void CopyMatrixToLayer(const TMatrix* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                         int32_t SrcHighRow, int32_t Layer, int32_t TimeSlot, int32_t LayLowCol, int32_t LayLowRow);
  void CopyTimeSlotToMat3D(TMat3D* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                           int32_t LowLay, int32_t HighLay, int32_t TimeSlot) const;
  void CopyMat3DToTimeSlot(const TMat3D* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                           int32_t SrcHighRow, int32_t SrcLowLay, int32_t SrcHighLay, int32_t TimeSlot,
                           int32_t DestCol, int32_t DestRow, int32_t DestLayer);
  void Copy1DArrayToPixel(const TDoubleArray& Src, int32_t Col, int32_t Row, int32_t FirstLayer, int32_t TimeSlot);
  void MirrorColumns();
  void MirrorRows();
  void MirrorLayers();
  void MirrorTimeSlots();

  // ---- block statistics (LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer,
  //      LowTimeSlot, HighTimeSlot)
  void Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
            int32_t LowTimeSlot, int32_t HighTimeSlot, double Value, int32_t& ColIx, int32_t& RowIx,
            int32_t& LayerIx, int32_t& TimeSlotIx) const;
  int32_t CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                      int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double RangeLow,
                      double RangeHigh) const;
  void MinMax(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
              int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double& Minimum,
              double& Maximum) const;
  void MeanVar(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
               int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double& Mean, double& Variance) const;
  double Sum(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
             int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  double SquaredSum(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  double Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                    int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  double Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                    int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot,
                    int32_t SampleSize) const;
  void MeanOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                            int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  void MaximumOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                               int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                               int32_t HighTimeSlot) const;
  void MinimumOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                               int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                               int32_t HighTimeSlot) const;
  void StdDevOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                              int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                              int32_t HighTimeSlot) const;
  std::string CRCofData() const;

  // ---- restructuring
  void Cut(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
           int32_t LowTimeslot, int32_t HighTimeslot);
  // Raises EQYRMatrixError for a divisor below 1.
  void Resample(int32_t XDiv, int32_t XOffset, int32_t YDiv, int32_t YOffset, int32_t ZDiv, int32_t ZOffset,
                int32_t TDiv, int32_t TOffset, bool Average);
  bool Transpose();

  // ---- binary file (4096-byte records; see docs/matrix-files.md)
  void SaveBinary(const std::string& FName, int32_t TSlotStart, int32_t TSlotEnd) const;
  void AppendToBinaryFile(const std::string& FName, int32_t TSlotStart, int32_t TSlotEnd) const;
  void LoadBinary(const std::string& FName, int32_t TSlotStart, int32_t TSlotEnd);
  void ReadBinary(const std::string& FName, int32_t TSlotStart, int32_t TSlotEnd);
  void ReadLayer(const std::string& FName, int32_t Layer, int32_t TSlot);
  void ReadLayer(const std::string& FName, int32_t Layer, int32_t TSlot, TDouble2DArray& Data);
  bool ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, int32_t& NrLayers,
                        int32_t& NrTimeSlots, std::string& DataID) const;


 private:
  friend class TMatrixTemplate<TMat4D>;
  friend struct TMatrixAccess;
  bool Inside(int32_t x, int32_t y, int32_t z, int32_t t) const {
    return x >= 1 && x <= FNCol && y >= 1 && y <= FNRow && z >= 1 && z <= FNumZ && t >= 1 && t <= FNumT;
  }
  std::size_t Idx(int32_t x, int32_t y, int32_t z, int32_t t) const {
    return ((static_cast<std::size_t>(t - 1) * static_cast<std::size_t>(FNumZ) + static_cast<std::size_t>(z - 1)) *
                static_cast<std::size_t>(FNRow) +
            static_cast<std::size_t>(y - 1)) *
               static_cast<std::size_t>(FNCol) +
           static_cast<std::size_t>(x - 1);
  }
  // Raises OnPercentDone for about every hundredth Count; false when its handler freed
  // the matrix (the routine then ends at once).
  bool Percent(int64_t Count, int64_t Total) const;
  struct TBlock4 {
    int32_t lc, hc, lr, hr, ll, hl, lt, ht;
  };
  TBlock4 MakeBlock(int32_t lc, int32_t hc, int32_t lr, int32_t hr, int32_t ll, int32_t hl, int32_t lt,
                    int32_t ht) const;
  void LayersToMatrix(int Kind, TMatrix* DestMat, const TBlock4& b) const;
  std::string XMLText(bool CreateHeader, const std::string& DataID) const;
  bool ReadXMLText(std::string_view Text, const std::string& DataID);

  int32_t FNumZ = 1;
  int32_t FNumT = 1;
  std::vector<double> FMat;
};

}  // namespace qyr
QYR_PUBLIC_END
