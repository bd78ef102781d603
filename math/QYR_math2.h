// Numerical analysis of the math package: linear-algebra solvers and small numeric
// routines, curve fitting with rank correlations, mean angles and ASC files, and image
// correlation.  Filters, eigen analysis, clustering and plane geometry add their own
// sections below.
#pragma once

#include <cstdint>
#include <string>

#include "base/QYR_qyrbase.h"

namespace qyr {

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

}  // namespace qyr
