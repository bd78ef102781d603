// Self-organising (Kohonen) map: a rectangular grid of SizeX x SizeY cells, each with a
// weight vector of NrOfInSens entries, trained on the rows of a data matrix with a
// shrinking neighbourhood and a decaying learning rate; ApplyIt maps an input vector to
// its best-matching cell.  The network is kept on disk as a small XML document
// (docs/kohonen-xml.md).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/TextFile.h"

QYR_PUBLIC_BEGIN
namespace qyr {

class EQYRKohonenError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// Element kinds of the network's XML document, in the order of the reader's tag list.
enum class TKohonenXMLTag {
  xmlSizeX, xmlSizeY, xmlComment, xmlNrInsens, xmlMaxNeighb, xmlMaxSteps, xmlMaxAlpha, xmlCurStep, xmlCyclic,
  xmlCell, xmlMeanStdDev, xmlEndKohonen, xmlInvalid
};

// Limits the XML reader checks before it sizes the storage of a network.
constexpr int32_t KohonenMaxMapSide = 100000;       // cells along x or y
constexpr int32_t KohonenMaxInSens = 1000000;       // sensors
constexpr int64_t KohonenMaxWeights = int64_t{1} << 26;  // SizeX * SizeY * NrOfInSens

class TKohonen : public TComponent {
 public:
  explicit TKohonen(TComponent* AOwner);
  ~TKohonen() override;

  // ---- published settings
  int32_t InitialNeighbors() const { return FMaxNeighb; }
  void SetInitialNeighbors(int32_t v) { FMaxNeighb = v; }
  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& v) { FComment = v; }
  // Number of training steps; values <= 0 are ignored (the schedule divides by it).
  int32_t NrOfTrnSteps() const { return FMaxSteps; }
  void SetNrOfTrnSteps(int32_t v);
  double InitialAlpha() const { return FMaxAlpha; }
  void SetInitialAlpha(double v) { FMaxAlpha = v; }
  int32_t SizeX() const { return FSizeX; }
  int32_t SizeY() const { return FSizeY; }
  void SetSizeX(int32_t n);
  void SetSizeY(int32_t n);
  int32_t NrOfInSens() const { return FNrInSens; }
  void SetNumInsens(int32_t n);
  void SetNrOfInSens(int32_t n) { SetNumInsens(n); }
  bool Cyclic() const { return FCyclic; }
  void SetCyclic(bool v) { FCyclic = v; }
  TOnPercentDoneEvent OnFeedback;

  // ---- state
  int32_t CurrentStep() const { return FCurStep; }
  int32_t CurrentNeighbors() const { return FCurNeighb; }
  double CurrentAlpha() const { return FCurAlpha; }
  int32_t NrOfTrnObj() const { return FNrTrnObj; }
  // The weight cube: cell (x, y), sensor z at (x, y, z), in the units of the training data
  // as trained (standardized when StandardizeData was called).
  TMat3D* KohMat() const { return FKohMat.get(); }
  // Per sensor: mean and standard deviation with which the training data were
  // standardized (0 until StandardizeData).
  TVector* MeanVec() const { return FMeanVec.get(); }
  TVector* StdDevVec() const { return FStdDevVec.get(); }

  // ---- training data: a private copy, one column per sensor, one row per object
  TMatrix* TrainData() const { return FDataMat.get(); }
  void SetDataMat(const TMatrix* Value);
  void SetTrainData(const TMatrix* Value) { SetDataMat(Value); }
  // Standardizes each column of the training data to mean 0 and deviation 1; a column of
  // one value throughout is only centred (deviation 0), and a column that holds a NaN or
  // an infinite value becomes NaN, its deviation NaN.
  void StandardizeData();

  // ---- training and use
  // The weight of cell (ix, iy) for sensor wi in the units of the input data.
  double GetWeight(int32_t ix, int32_t iy, int32_t wi) const;
  void SetWeigtsToRandom();
  void Trainit();
  void ContinueTraining();
  void AbortTraining() { FAbort = true; }
  // Raises OnFeedback; false when its handler freed the network.
  bool DoFeedback(int32_t PercentDone);
  // The cell whose weights lie nearest to InData (NrOfInSens values in the units of the
  // training data): each value is standardized with MeanVec and StdDevVec ((v - mean) /
  // deviation; v - mean where the deviation is 0, and so v itself while the data were
  // never standardized), and Distance is the squared Euclidean distance of the
  // standardized values from the best cell's weights (no square root).  Of equal
  // distances the first cell (x outer, y inner) wins.
  void ApplyIt(const TVector* InData, int32_t& BestIx, int32_t& BestIy, double& Distance) const;

  // ---- the network's XML document
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID) const;
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const;
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  void WriteToOpenXMLFile(TTextFile& f, bool CreateHeader, const std::string& DataID) const;
  bool ReadFromOpenXMLFile(TTextFile& f, const std::string& DataID);

 private:
  friend class TKohonenXMLReader;
  [[noreturn]] void Fail(const std::string& reason) const;
  void NewWeightCube();
  void NewStatVectors();
  void CheckTrainable() const;
  std::vector<std::string> XMLLines(bool CreateHeader, const std::string& DataID) const;

  int32_t FMaxNeighb = 2;
  std::string FComment;
  int32_t FCurNeighb = 0;
  int32_t FMaxSteps = 200;
  int32_t FCurStep = 0;
  double FMaxAlpha = 1.0;
  double FCurAlpha = 0.0;
  std::unique_ptr<TMat3D> FKohMat;
  int32_t FSizeX = 1;
  int32_t FSizeY = 1;
  int32_t FNrInSens = 1;
  int32_t FNrTrnObj = 1;
  std::unique_ptr<TVector> FMeanVec;
  std::unique_ptr<TVector> FStdDevVec;
  bool FCyclic = false;
  bool FAbort = false;
  bool FReserved = false;
  std::unique_ptr<TMatrix> FDataMat;
  // Set when a network has been read from a document: its training data are not part of
  // the document, so training refuses until new data are set.
  bool FNeedsData = false;
};


}  // namespace qyr
QYR_PUBLIC_END
