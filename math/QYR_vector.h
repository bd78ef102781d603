// One-dimensional arrays of doubles (TVector) and of 32-bit integers (TIntVector): 1-based
// element access that never fails (reading outside gives 0, writing outside is ignored),
// change and sort-exchange events, statistics, sorting, numerical integration, a checksum,
// and persistence to text files and binary streams.
//
// Both classes share their storage and every routine whose logic is the same through the
// template TVectorTemplate; the elements are kept in one contiguous std::vector.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/Watchers.h"

// Defined and used by the implementation only (befriended below), so declared before
// the export region: it stays inside the library.
namespace qyr {
struct TVectorAccess;
}  // namespace qyr

QYR_PUBLIC_BEGIN
namespace qyr {

// The unit's exception class (also raised by the data-analysis routines on vectors).
class EQYRVectorError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

enum class TIntegMethod { imSimple, imTrapezoidal, imSimpson };

// True when writing Value over Held changes nothing a reader can tell: the same number
// (of the same sign), or a NaN over a NaN.  The element setters of the vectors and
// matrices store nothing and tell no one then, so that a handler may write back what it
// reads.
template <class T>
constexpr bool HoldsValue(T Held, T Value) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(Held) || std::isnan(Value)) return std::isnan(Held) && std::isnan(Value);
    return Held == Value && std::signbit(Held) == std::signbit(Value);
  } else {
    return Held == Value;
  }
}

class TVector;
class TIntVector;

// Shared implementation of TVector (T = double) and TIntVector (T = int32_t).  TDerived is
// the concrete class, so that arguments and Assign take the same class as the vector.
template <class T, class TDerived>
class TVectorTemplate : public TComponent, public TChangeNotifier {
  static_assert(std::is_same_v<T, double> || std::is_same_v<T, int32_t>, "vectors hold doubles or integers");

 public:
  using TElem = T;
  // The type of Sum, DotProduct and Correlate: double for TVector, a 32-bit integer for
  // TIntVector.
  using TSumType = T;

  // One element of value 0; IsEmpty true.
  explicit TVectorTemplate(TComponent* AOwner);
  ~TVectorTemplate() override;

  // ---- storage and access
  int32_t NrOfElem() const { return FNElem; }
  bool IsEmpty() const { return FIsEmpty; }
  void SetIsEmpty(bool Value) { FIsEmpty = Value; }
  // NE = NrOfElem: true; NE <= 0: false; otherwise reallocates keeping the first values.
  bool Resize(int32_t NE);
  // Element Elem (1-based); 0 outside 1..NrOfElem.
  T GetVal(int32_t Elem) const {
    return (Elem >= 1 && Elem <= FNElem) ? FVec[static_cast<std::size_t>(Elem - 1)] : T(0);
  }
  // Stores Value inside 1..NrOfElem (IsEmpty false, OnChange); ignored outside, and
  // silent when the element holds Value already (HoldsValue) and the vector is not empty.
  void SetVal(int32_t Elem, T Value) {
    if (Elem < 1 || Elem > FNElem) return;
    T& e = FVec[static_cast<std::size_t>(Elem - 1)];
    if (!FIsEmpty && HoldsValue(e, Value)) return;
    e = Value;
    FIsEmpty = false;
    Changed();
  }
  // The indexed element property.
  T Elem(int32_t i) const { return GetVal(i); }
  void SetElem(int32_t i, T Value) { SetVal(i, Value); }
  void Fill(T value);
  void Clear();
  void Clone(const TDerived* VecSource);
  void CopyFrom(const TDerived* VecSource, int32_t SourceElemLo, int32_t SourceElemHi, int32_t DestElem);
  // Copies size, IsEmpty, elements and both event handlers of a vector of the same class,
  // without raising OnChange.
  void Assign(const TPersistent* Source) override;
  void MakeValidElemRange(int32_t& LowElem, int32_t& HighElem) const;
  // Tells the watchers, then OnChange (the program's).
  void Changed() { NotifyChange(this); }
  // Raises OnSortExchange; false when its handler freed the vector.
  bool SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last);

  // ---- arithmetic
  void Add(const TDerived* OtherVec);
  void Subtract(const TDerived* OtherVec);
  void SMult(T scalar);
  void AbsVal();
  TSumType DotProduct(const TDerived* OtherVec) const;
  double EuclideanDistance(const TDerived* OtherVec) const;
  TSumType Correlate(const TDerived* OtherVec, int32_t ElemShift) const;
  double PearsonCorrCoeff(const TDerived* OtherVec) const;
  double CalcVecLeng() const;
  double Leng() const { return CalcVecLeng(); }

  // ---- statistics (LowElem = HighElem = 0 selects the whole vector)
  void MinMax(int32_t LowElem, int32_t HighElem, T& Minimum, T& Maximum) const;
  void MinMax(int32_t LowElem, int32_t HighElem, T& Minimum, T& Maximum, int32_t& MinIx, int32_t& MaxIx) const;
  void MeanVar(int32_t LowElem, int32_t HighElem, double& Mean, double& Variance) const;
  TSumType Sum(int32_t LowElem, int32_t HighElem) const;
  double GeometricMean(int32_t LowElem, int32_t HighElem) const;
  double HarmonicMean(int32_t LowElem, int32_t HighElem) const;
  void SkewKurt(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis) const;
  void SkewKurtSample(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis) const;
  void SkewKurtIntern(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis, int32_t& NumData) const;
  // The order statistics (Mode, Percentile, Quartiles) of a range that holds a NaN are NaN.
  T Mode(int32_t LowElem, int32_t HighElem) const;
  // prob in percent, interpolated between the sorted values at (n - 1) prob / 100.
  double Percentile(double prob, int32_t LowElem, int32_t HighElem) const;
  // At the positions (n + 1) / 4, (n + 1) / 2, 3 (n + 1) / 4 of the sorted values.
  bool Quartiles(int32_t LowElem, int32_t HighElem, double& Q1, double& Q2, double& Q3) const;

  // ---- order and search
  void SortElems(bool Ascending, int32_t RangeFirst, int32_t RangeLast);
  void Mirror();
  // Puts the elements in a random order drawn from the process-wide generator.
  void ShuffleElems();
  int32_t Find(int32_t LowElem, int32_t HighElem, T value) const;
  int32_t FindInSortedVector(bool Ascending, T Value) const;

  // ---- checksum and streams
  std::string CRCofData() const;
  // Writes the stream record; a null memory stream is created here and handed back.
  void SaveToStream(TMemoryStream*& OutStream, int32_t LowElem, int32_t HighElem);
  void SaveToStream(TFileStream*& OutStream, int32_t LowElem, int32_t HighElem);
  bool LoadFromStream(TMemoryStream* InStream, bool AdjustVectorSize);
  bool LoadFromStream(TFileStream* InStream, bool AdjustVectorSize);

  TSortExchgEvent OnSortExchange;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  // The setter of NrOfElem: resizes when NE > 0 and differs from the size.
  void SetSize(int32_t NE);
  // "Component "Name": " + text.
  std::string CompMsg(const std::string& text) const;
  [[noreturn]] void RaiseDimensions() const;
  // this[i] := op(this[i], other[i]) for vectors of equal size; OnChange.
  template <class Op>
  void Combine(const TDerived* OtherVec, Op op);
  void WriteRecord(TStream* OutStream, int32_t LowElem, int32_t HighElem) const;
  bool ReadRecord(TStream* InStream, bool AdjustVectorSize);
  // Reads a text file of a header (first, last) and values.  Values are stored through
  // StoreValue.
  bool ReadTextFile(const std::string& FileName, bool AdjustVectorSize, bool AutoDetect);

  int32_t FNElem = 1;
  bool FIsEmpty = true;
  std::vector<T> FVec;

  friend struct TVectorAccess;  // block stores of the library's routines
};

// Vector of doubles.
class TVector : public TVectorTemplate<double, TVector> {
 public:
  explicit TVector(TComponent* AOwner);
  ~TVector() override;

  void SetVecSize(int32_t NE) { SetSize(NE); }
  void SetNrOfElem(int32_t NE) { SetSize(NE); }
  // Setter of Leng: scales the vector to the length x; a vector of length 0 raises.
  void SetVecLeng(double x);
  void SetLeng(double x) { SetVecLeng(x); }

  void Standardize(double& mean, double& stddev);
  void QNormalize(double RefQuant, double& Median, double& QuantDiff);
  double MeanCenter();
  void FillRandomUniform(double RangeLow, double RangeHigh);
  void FillRandomGauss(double Mean, double StdDev);
  double Integrate(double BoundLow, double BoundHigh, TIntegMethod Method) const;
  // Counts the values of FirstElem..LastElem in bins of BinWidth from FirstBin; a value
  // that falls into no bin counts as overflow.  More than 500 bins: false; BinWidth <= 0
  // raises EQYRVectorError.
  bool Histogram(int32_t FirstElem, int32_t LastElem, double FirstBin, double LastBin, double BinWidth,
                 TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const;

  bool StoreOnFile(int32_t FirstElem, int32_t LastElem, int32_t Precision, const std::string& FileName) const;
  bool LoadFromFile(const std::string& FileName, bool AdjustVectorSize);
  bool LoadFromFile(const std::string& FileName, bool AdjustVectorSize, bool AutoDetect);
};

// Vector of 32-bit signed integers.
class TIntVector : public TVectorTemplate<int32_t, TIntVector> {
 public:
  explicit TIntVector(TComponent* AOwner);
  ~TIntVector() override;

  void SetIntVecSize(int32_t NE) { SetSize(NE); }
  void SetNrOfElem(int32_t NE) { SetSize(NE); }

  // Integer bins of BinWidth from FirstBin to LastBin; a value that falls into no bin
  // counts as overflow.  BinWidth <= 0 counts as 1; a bin count outside 1..500 raises
  // EQYRVectorError.
  bool Histogram(int32_t FirstElem, int32_t LastElem, int32_t FirstBin, int32_t LastBin, int32_t BinWidth,
                 TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const;

  bool StoreOnFile(int32_t FirstElem, int32_t LastElem, const std::string& FileName) const;
  bool LoadFromFile(const std::string& FileName, bool AdjustVectorSize);
};

extern template class TVectorTemplate<double, TVector>;
extern template class TVectorTemplate<int32_t, TIntVector>;

}  // namespace qyr
QYR_PUBLIC_END
