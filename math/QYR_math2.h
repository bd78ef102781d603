// Numerical analysis of the math package: linear-algebra solvers and small numeric
// routines, curve fitting with rank correlations, mean angles and ASC files, and image
// correlation.  Filters, eigen analysis, clustering and plane geometry add their own
// sections below.
#pragma once

#include <cstdint>
#include <string>

#include "base/QYR_qyrbase.h"

namespace qyr {

class TMatrix;
class TVector;
class TIntVector;

// ============================================================================
// Unit-level declarations: exceptions, expression tokens, small routines
// ============================================================================

// The exception class of the unit.
class EQYRMath2Error : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// A second exception class of the unit's interface (no routine raises it).
class EQYRMathExp : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// Tokens of arithmetic expressions (50 values).
enum class TOperator {
  opNone, opNumber, opListElem, opAdd, opSubtract, opMultiply, opDivide, opMod, opPower,
  opGT, opGE, opLT, opLE, opEQ, opNE, opOpenParanth, opClosedParanth, opMinusSign,
  opPlusSign, opSine, opCosine, opTangens, opArcSin, opArcCos, opArcTan, opAbs, opSign,
  opSqrt, opSqr, opRound, opNDInt, opNDQuant, opNDDens, opSum, opMean, opVar, opPi,
  opTrue, opFalse, opExp, opLn, opLg, opGauss, opRand, opFrac, opInt, opAnd, opNot,
  opOr, opXor
};

// Fisher's separation quotient (Mean1 - Mean2)^2 / (StdDev1^2 + StdDev2^2); the
// denominator is replaced by 1e-6 when it is smaller.
double CalcFishQ(double Mean1, double Mean2, double StdDev1, double StdDev2);

// Checks the parentheses of an expression: 0 when balanced, the number of unclosed
// opening parentheses when positive, -p when a closing parenthesis at the 1-based
// position p has no partner.
int32_t CheckParanthInExp(const std::string& Expression);

// ============================================================================
// Linear-algebra solvers
// ============================================================================
// Matrices are addressed column first: M(c, r) is column c, row r.

// The singular value decomposition of the matrix unit: A (m rows, n columns, m >= n)
// is overwritten by U; V (n x n) and W (n elements) must already have their sizes.
bool SingValDecomp(TMatrix* A, TMatrix* V, TVector* W);
// Back-substitution x = V diag(1/w) U^T b with the factors of a decomposition (zero
// singular values contribute nothing).  X and, when given, StdDev must hold n elements;
// StdDev receives the standard deviations of the solution for unit error variance.
bool SingValEquSolve(TMatrix* U, TMatrix* V, TVector* W, TVector* B, TVector* X, TVector* StdDev);
// Least squares A x = B by singular value decomposition (A has m >= n rows and is
// overwritten by U).  Singular values below 1e-14 times the largest are dropped and
// NearSingular is set.  False when the decomposition fails or is aborted.  Used by the
// polynomial fits and the neighbour routines of this unit.
bool SolveBySingValDecomp(TMatrix* A, TVector* B, TVector* X, TVector* StdDev, bool& NearSingular);
// Moore-Penrose pseudo-inverse of InMat (m rows, n columns) into PInv (n rows, m
// columns; created without owner when nil).  Singular values not above Threshold are
// dropped; Threshold 0 means max(m, n) * largest singular value * 1.2e-16.
bool PseudoInverse(TMatrix* InMat, TMatrix*& PInv, double Threshold);
// sqrt(d^T InvCov d) with d = Vec1 - Vec2; raises EQYRVectorError for mismatched sizes
// and for a negative quadratic form.
double MahalanobisDistance(TVector* Vec1, TVector* Vec2, TMatrix* InvCov);

// Multiple linear regression y = b0 + b1 x1 + ... + bk xk over the rows of InMat (one
// column per variable).  Coeffs receives b0..bk (element 1 = b0) and DeltaCoeffs their
// standard errors; NearSingular tells that the design was rank deficient.  Fewer rows
// than k + 2 or a vector size other than the row count raise EQYRMath2Error.
void MultiLinReg(TMatrix* InMat, TVector* InVec, TVector* Coeffs, TVector* DeltaCoeffs, bool& NearSingular);
// Ridge regression with penalty RidgePar on the centred variables (the intercept is not
// penalised).  Coeffs receives b0..bk (element 1 = b0) and DeltaCoeffs the standard errors
// of the ridge estimator.
void RidgeReg(TMatrix* InMat, TVector* InVec, double RidgePar, TVector* Coeffs, TVector* DeltaCoeffs,
              bool& NearSingular);
// Ridge regression on standardized variables (mean 0, standard deviation 1): StdCoeffs
// receives the coefficients of the standardized variables, Coeffs the coefficients
// b0..bk in the original units (element 1 = b0), Means and StdDevs those of the columns.
void RidgeRegStd(TMatrix* InMat, TVector* InVec, double RidgePar, TVector* StdCoeffs, TVector* Coeffs,
                 TVector* Means, TVector* StdDevs, bool& NearSingular);
// SIMPLS partial least squares of YMat on XMat (rows are objects) with NumFactors
// factors; with Standardize the columns are scaled to unit variance, otherwise only
// centred.  Results (a = NumFactors): Weights (a columns, one row per x variable),
// XLoadings (a x px), YLoadings (a x py), XScores (a x objects), YScores (a x objects),
// Basis (a x px, the orthonormal basis of the x loadings), XMeans and YMeans of the
// columns, and RegCoeffs (py columns, px rows) in the original units, so that
// y = YMeans + (x - XMeans) * RegCoeffs.  The var matrices and vectors are created
// without owner when nil.
void SimPLS(TMatrix* XMat, TMatrix* YMat, int32_t NumFactors, bool Standardize, TMatrix*& Weights,
            TMatrix*& XLoadings, TMatrix*& YLoadings, TMatrix*& XScores, TMatrix*& YScores, TMatrix*& Basis,
            TVector*& XMeans, TVector*& YMeans, TMatrix*& RegCoeffs);
// Vertex component analysis: finds NumVertices objects (rows of DataMat) that span the
// simplex enclosing the data.  The data are projected onto the subspace of the
// NumVertices leading singular vectors (LowSNR: of the mean-centred data, with a
// constant added so that the vertices stay affinely independent); then vertices are
// picked one by one as the object farthest along a random direction orthogonal to the
// vertices found so far.  Vertices receives the vertices' original rows (one column per
// variable, one row per vertex), VertexIx their 1-based row numbers and Projected the
// projected data (NumVertices columns, one row per object).
void VertexCompAnalysis(TMatrix* DataMat, int32_t NumVertices, bool LowSNR, TMatrix*& Vertices,
                        TIntVector*& VertexIx, TMatrix*& Projected);

}  // namespace qyr
