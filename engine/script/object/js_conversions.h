// The object model's conversions and comparisons (ToBoolean, ToNumber,
// ToPrimitive with [[DefaultValue]], ToInt32, ToUint32, ToInteger, ToString,
// the relational, equality and strict equality comparisons), adapted to the
// engine's value kinds; the shortest text of doubles; a UTF-8 code-point
// iterator, UTF-16 splitting and the radix-digit tables.
//
// Called by the interpreter's operators and by the value layer's number
// readers. Main thread only (the formatting and radix helpers are pure and
// may run anywhere).
//
// Kinds as these rules see them:
//   numbers     real (0), int32 (7), int64 (10), ref (15); bool (13) holds 1.0 / 0.0
//   primitives  real, string (1), undefined (5), int32, int64, null (12), bool, ref
//   objects     struct (6) only; array, ptr, vec3, vec4, vec44, accessor and
//               iterator are neither
// A struct value holding no object (the null struct) counts as null: it
// converts to false, 0, "null" and the null value, and is == null and
// undefined (it is === only another null struct).
//
// Result codes of the conversions and comparisons:
//   0 done   1 failed (an object gave no primitive value)
//   2 a script exception is unwinding (a called valueOf / toString threw in
//     the bytecode machine): nothing is written, pass 2 on at once.
// Reports go through OvError, which throws OvFRLException while errors throw;
// results described after a report apply while errors are suppressed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/value/rvalue.h"

class OvObjectBase;

// Hints of F_JS_Object_DefaultValue: 0, 7 or 10 ask for a number, 1 for a
// string, any other value for neither ("Date" objects then try toString first).
constexpr int JS_HINT_NUMBER = 0;
constexpr int JS_HINT_STRING = 1;
constexpr int JS_HINT_NONE = 2;

// --- conversions ------------------------------------------------------------------
// Numbers are false when zero or NaN; undefined and null false; a string true
// when it has a non-empty text; a struct holding an object true; a bool by its
// payload. Any other kind reports "unhandled type (%d) for JS_ToBoolean": false.
bool JS_ToBoolean(const RValue& v);

// Converts v to a number in out (a real, or an int64 for large hexadecimal
// texts). out's old content is not released: pass a temporary.
//   real, bool, int32, ref, int64, null: their value as a real; undefined: 0
//     (payload, flags and kind all zero);
//   string: white space (9-13, 32, 160, 8232, and from 161 up the Unicode
//     categories Zs, Zl, Zp, Cc, Cf, Cs, Co and Mc) around the number is
//     skipped; "0x"/"0X" and hexadecimal digits give a 64-bit value taken as
//     signed: a real when it fits int32 and prefer64 is false, else an int64;
//     "Infinity", "+Infinity", "-Infinity"; else what strtod reads from a text
//     led by a sign, '.' or a digit. Anything else left over gives NaN; an
//     empty text, no text or white space only gives 0;
//   struct: an instance gives its id; any other object is
//     made primitive by F_JS_Object_DefaultValue (hint 0) and converted (its
//     codes 1 and 2 are returned); the null struct gives 0;
//   array, ptr, vec3, vec4, vec44, accessor, iterator, unset: out untouched, 0.
int F_JS_ToNumber(RValue& out, const RValue& v, bool prefer64);

// A primitive is copied into out (old value released, a reference taken); a
// struct is made primitive by F_JS_Object_DefaultValue (the null struct gives
// null); any other kind reports "unhandled type for F_JS_ToPrimitive (%d)": 1.
int F_JS_ToPrimitive(RValue& out, const RValue& v, int hint);

// [[DefaultValue]]: calls obj's "valueOf" and "toString" methods (order by
// hint) with obj as self and other and no arguments; the first primitive
// result is moved into out (old value released): 0. 1 when neither gives a
// primitive, 2 when a call left a script exception unwinding. A member of a
// kind that is neither primitive nor struct reports
// "unhandled type for JS_IsCallable %d" and is passed over.
int F_JS_Object_DefaultValue(OvObjectBase* obj, RValue& out, int hint);

// ToInt32 / ToUint32: out (not released) becomes a real holding the 32-bit
// result; NaN, zeros, infinities and magnitudes of 2^63 or more give 0. A
// failed number conversion returns its code and leaves out alone.
int F_JS_ToInt32(RValue& out, const RValue& v);
int F_JS_ToUint32(RValue& out, const RValue& v);
// The integer part toward zero; NaN and failed conversions give 0, zeros and
// infinities are returned unchanged.
double F_JS_ToInteger(const RValue& v);

// out is overwritten as unset (not released) and becomes a new string:
// numbers by g_dfmt ("NaN", "Infinity", "-Infinity", "0" for either zero);
// a copy of a string; "undefined", "null", "true" / "false"; a struct through
// F_JS_Object_DefaultValue (hint 1; codes 1 and 2 are returned, out stays
// unset); the null struct "null"; any other kind "[[unknown]]".
int F_JS_ToString(RValue& out, const RValue* v);

// The payload's exponent bits are all ones (an infinity or NaN as a double).
bool ovisinf(const RValue& v);
// The kind (low 24 bits) is primitive.
bool F_JS_IsPrimitive(const RValue& v);
// Whether kinds a and b cannot be compared as numbers: false when equal; when
// a is real, int32, int64, bool or ref and b is at most 15, true unless b is
// one of those five too; true otherwise.
bool IsNotCompatibleKind(int a, int b);

// --- comparisons --------------------------------------------------------------------
// x < y. out's kind becomes real (1.0 true, 0.0 false), or undefined when a
// side converts to NaN; out is not released. Operands are made primitive (x
// first when leftFirst); a failure reports "Comparison failed to convert left
// argument to primitive value." and returns 1. Two strings compare by
// prefix, then by UTF-8 code points (malformed texts whose code points agree
// fall back to byte order); anything else compares as numbers.
int JS_Global_abstractRelationalComparison(RValue& out, const RValue& x, const RValue& y, bool leftFirst);
// x == y. Writes only out's payload (1.0 equal, 0.0 not; the caller sets the
// kind). Numbers of every numeric kind compare by value; number or bool
// against string, bool against anything, and number or string against struct
// convert and compare again. Failures report "Failed to convert left-hand-side
// of == to a primitive." (or right-hand-side, or "... to a number.") and return 1.
int JS_Global_abstractEqualityComparison(RValue& out, const RValue& x, const RValue& y);
// x === y. Kinds must match, except that real, int32, int64, bool and ref
// compare with each other by value (so true === 1); NaN is never equal.
bool JS_Global_abstractStrictEqualityComparison(const RValue& x, const RValue& y);

// --- text helpers -----------------------------------------------------------------
// The shortest text that reads back as *d, laid out as gdtoa's formatter does
// (ndig 0; a positive ndig keeps at most ndig significant digits):
//   digits d1..dn and decimal exponent e (value = 0.d1..dn x 10^e):
//   e <= -4 or e > n + 5   "d1.d2..dne+XX" / "d1e-XX": exponent signed, at least
//                          two digits (1e21 -> "1e+21", 1e-7 -> "1e-07")
//   e <= 0                 "." then -e zeros then the digits (0.1 -> ".1")
//   otherwise              the digits with '.' after the e-th, zeros padded
//                          (123456789012345680000 stays whole)
//   a leading '-' for negatives; "0" / "-0" for zeros; "Infinity",
//   "-Infinity", "NaN".
// Writes into buf (bufsize bytes) and returns the address of its terminating
// zero; null (buf untouched) when bufsize is too small. Any thread.
char* g_dfmt(char* buf, const double* d, int ndig, size_t bufsize);

// Code points of a UTF-8 text, decoded without validation: a byte below 0x80
// is itself; a lead byte with bit 4 set starts 4 bytes, else with bit 5 set 3
// bytes, else 2. A sequence cut short by the terminating zero ends there (its
// missing bytes count as zero bits); GetNext returns 0 at the end and then
// keeps returning 0.
class CCodepointIterator_UTF8 {
public:
    explicit CCodepointIterator_UTF8(const char* text);
    int GetNext();
    void Reset() { m_pos = m_start; }

    const char* m_start;
    const char* m_pos;
    size_t m_length; // bytes, strlen at construction
};

// The UTF-16 units of cp: above 0xFFFF a surrogate pair (returns 2), else
// first = cp (returns 1; second untouched).
int CodepointToUTF16(int cp, uint16_t& first, uint16_t& second);

// Digit tables of number parsing.
extern const char radixChars[];      // "0123456789abcdefghijklmnopqrstuvwxyz"
extern const char upperRadixChars[]; // "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
// The digit value of c below radix, or -1; the test form.
int getRadixChar(char c, int radix);
bool isValidRadixChar(char c, int radix);
