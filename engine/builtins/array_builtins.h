// The array builtins: lengths, element access forms used by compiled code
// and the interpreter (including the legacy 2D and pre/post forms),
// construction and copying, editing, sorting, equality, the functional
// builtins that call a function per element, and distinct values, reversal
// and combination. Registered by InitMathFunctions.
//
// New arrays belong to the current array owner; writes into an argument
// array run with that array's own owner as current owner, so they never copy
// it. Errors are script errors through OvError ("<name> :: ..."). Lengths and
// indices that would grow an array beyond kArrayMaxLength are refused with
// "<name> :: array size %lld is too large (limit %d)" before any allocation.
//
// Iteration rule of the functional builtins, array_unique(_ext) and
// array_reverse(_ext) (offset and length read as doubles, defaults 0 and n):
// s = offset clamped to [-n, n-1] toward zero, negative counting from the end;
// length >= 0 visits forward min(s + length, n) - s elements, length < 0
// visits backward min(s + 1, |length|) elements. A callback that shortens
// the array ends the visit at the first index no longer in it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CInstance;
class OvRValue;

// Largest element count a builtin grows an array to (1 GiB of values).
constexpr int kArrayMaxLength = 1 << 26;

// The visit of the iteration rule above.
struct ArrayVisit {
    int start;
    int count;
    int step; // 1 forward, -1 backward
};
// Offset from args[offsetArg], length from args[offsetArg + 1] when given.
ArrayVisit computeIterationValues(int argc, RValue* args, int offsetArg, int n);

#define FAROLT_ARRAY_BUILTIN(name)                                                                           \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// --- lengths and element access --------------------------------------------------
FAROLT_ARRAY_BUILTIN(F_ArrayLength);   // array_length, array_length_1d
FAROLT_ARRAY_BUILTIN(F_ArrayLength2D); // array_length_2d(a, i)
FAROLT_ARRAY_BUILTIN(F_ArrayHeight2D); // array_height_2d(a)
FAROLT_ARRAY_BUILTIN(F_ArrayGet);      // array_get(a, i [, prepare])
FAROLT_ARRAY_BUILTIN(F_ArraySet);      // array_set(a, i, v)
FAROLT_ARRAY_BUILTIN(F_ArraySetPre);   // array_set_pre: result the value written
FAROLT_ARRAY_BUILTIN(F_ArraySetPost);  // array_set_post: result the old element
FAROLT_ARRAY_BUILTIN(F_ArrayGet2D);    // array_get_2D(a, i, j)
FAROLT_ARRAY_BUILTIN(F_ArraySet2D);    // array_set_2D(a, i, j, v)
FAROLT_ARRAY_BUILTIN(F_ArraySet2DPre);
FAROLT_ARRAY_BUILTIN(F_ArraySet2DPost);
FAROLT_ARRAY_BUILTIN(F_ArraySetOwner); // @@array_set_owner@@(owner)

// --- construction, copying, comparison ---------------------------------------------
FAROLT_ARRAY_BUILTIN(F_ArrayCreate);    // array_create(n [, v])
FAROLT_ARRAY_BUILTIN(F_ArrayCreateExt); // array_create_ext(n, f): f(n-1) .. f(0)
FAROLT_ARRAY_BUILTIN(F_ArrayCopy);      // array_copy(dest, di, src, si, length)
FAROLT_ARRAY_BUILTIN(F_ArrayEquals);    // array_equals(a, b): bool, deep

// --- editing -------------------------------------------------------------------------
FAROLT_ARRAY_BUILTIN(F_ArrayResize);
FAROLT_ARRAY_BUILTIN(F_ArrayPush);
FAROLT_ARRAY_BUILTIN(F_ArrayPop);
FAROLT_ARRAY_BUILTIN(F_ArrayInsert);
FAROLT_ARRAY_BUILTIN(F_ArrayDelete);
FAROLT_ARRAY_BUILTIN(F_ArraySort); // array_sort(a, ascending | function)
FAROLT_ARRAY_BUILTIN(F_ArrayFirst);
FAROLT_ARRAY_BUILTIN(F_ArrayLast);

// --- functional -----------------------------------------------------------------------
FAROLT_ARRAY_BUILTIN(F_ArrayFindIndex);
FAROLT_ARRAY_BUILTIN(F_ArrayAny);
FAROLT_ARRAY_BUILTIN(F_ArrayAll);
FAROLT_ARRAY_BUILTIN(F_ArrayForEach);
FAROLT_ARRAY_BUILTIN(F_ArrayReduce);
FAROLT_ARRAY_BUILTIN(F_ArrayFilter);
FAROLT_ARRAY_BUILTIN(F_ArrayFilterExt);
FAROLT_ARRAY_BUILTIN(F_ArrayMap);
FAROLT_ARRAY_BUILTIN(F_ArrayMapExt);
FAROLT_ARRAY_BUILTIN(F_ArrayCopyWhile);

// --- distinct values, reversal, combination ---------------------------------------
FAROLT_ARRAY_BUILTIN(F_ArrayUnique);
FAROLT_ARRAY_BUILTIN(F_ArrayUniqueExt);
FAROLT_ARRAY_BUILTIN(F_ArrayReverse);
FAROLT_ARRAY_BUILTIN(F_ArrayReverseExt);
FAROLT_ARRAY_BUILTIN(F_ArrayConcat);
FAROLT_ARRAY_BUILTIN(F_ArrayUnion);
FAROLT_ARRAY_BUILTIN(F_ArrayIntersection);

#undef FAROLT_ARRAY_BUILTIN

// --- direct entries of compiled code -----------------------------------------------------
// array_get without the error for a non-array (undefined instead).
void OvFRL_array_get(RValue& result, RValue& a, int index, bool prepare);
void OvFRL_array_set(RValue& a, int index, RValue& value);
void OvFRL_array_set_2D(RValue& a, int i, int j, RValue& value);
