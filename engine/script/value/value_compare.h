// The three-way comparison of script values, the data-structure tolerance and
// the cell operation of the grid builtins.
//
// Result codes of OvCompareVal:
//   -1  lhs orders before rhs
//    0  equal (numbers within the tolerance)
//    1  lhs orders after rhs, or the two merely differ where no order exists
//   -2  not comparable (undefined against a number-like value); ordering
//       callers treat it as neither less nor greater
//
// Main thread only.
#pragma once

#include <cmath>

#include "engine/script/value/rvalue.h"

// Data-structure tolerance: every comparison a data structure makes passes it
// with strict = false. 1e-8 at start.
extern double theprec;
// Tolerance of the script comparison operators; 1e-5 at start, changed only by
// the builtin that sets the maths epsilon.
extern double g_FRLMathEpsilon;

// Compares two values. strict (the ordering comparisons) reports strings that
// do not read as the other side's kind and arrays against number-like values
// ("Illegal array use"); unset operands always report "Cannot compare unset
// variables". After a report that does not unwind the rule's result is returned.
int OvCompareVal(const RValue& lhs, const RValue& rhs, double tolerance, bool strict);

// The number-against-number rule of OvCompareVal (numbers and bools): the
// difference within the tolerance is 0, else its sign (-1 or 1). A NaN
// difference is 0 for two infinities and 1 otherwise (the two merely differ).
inline int OvCompareNumbers(double lhs, double rhs, double tolerance) {
    double d = lhs - rhs;
    if (std::isnan(d)) d = (std::isinf(lhs) && std::isinf(rhs)) ? 0.0 : 2.0 * tolerance;
    // Arithmetic rather than branches: sorting compares unpredictable data.
    int beyond = !(std::fabs(d) <= tolerance);
    int negative = d < 0;
    return beyond * (1 - 2 * negative);
}

// Sets theprec to |x| and returns it.
double DS_SetPrecision(double x);

// Applies op to cell with operand: 1 set (cell takes a copy), 2 add (strings
// join, numbers sum, a string or struct on either side sets), 3 multiply
// (numbers only; a string on either side leaves the cell alone). Other ops do
// nothing. The caller makes the cell's container the top of the collector's
// context stack so that stored references pass the write barrier.
void DoOperation(int op, RValue* cell, const RValue* operand);
