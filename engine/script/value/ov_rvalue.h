// OvRValue: the script value as the compiled game code holds it, with the
// operators that give arithmetic, comparison, indexing and assignment their
// script meaning; and the three records every compiled body uses (stack-trace
// frame, array-owner guard, switch case entry).
//
// Called by the compiled game code and the builtins, on the main thread only.
// Every report goes through OvError, which throws OvFRLException once the game
// data is loaded; while errors are suppressed the operation goes on as noted.
//
// Compound assignment (left is changed; r = right as a double: its payload when
// a number, else REAL_RValue_Ex). Integers wrap in two's complement; quotients
// truncate toward zero, remainders take the dividend's sign. A bool left stays
// a bool in += -= *= /= %= (only its double changes).
//
//  left       right        +=          -=          *=        /=            %=
//  num/bool   string       left+r      left-r      repeat    left/r        fmod
//  num/bool   ptr          left+r      left-r      left*r    op error      op error
//  num/bool   other        left+r      left-r      left*r    left/r IEEE   fmod, report 0
//  string     string       join        num         op error  num           num, report 0
//  string     other        (1)         num         op error  num           num, report 0
//  int32      number       num         num         num       num           num, report 0
//  int32      int32        i32         i32         i32       i32, rep. 0   i32, report 0
//  int32      int64        i32 (2)     i32 (2)     i64       i64, rep. 0   i64, report 0
//  int32      string       i32 INT32   i32 INT32   repeat    num           num
//  int32      ptr          i32 INT32   i32 INT32   num       num           op error
//  int32      other        i32 INT32   i32 INT32   num       num           num
//  int64      number       num         num         num       num           num
//  int64      int32/int64  i64         i64         i64       i64, rep. 0   i64, report 0
//  int64      string       i64 INT64   i64 INT64   repeat    num           num
//  int64      ptr          i64 INT64   i64 INT64   num       op error      op error
//  int64      other        i64 INT64   i64 INT64   num       num           num
//  other      any          op error (OvOpError) for every operator
//  (1) "unable to add a number to string", value unchanged. (2) the int64's low 32 bits.
//  "num" rows make the value a number (a string is released first); "repeat"
//  is OvDuplicateMultiply; "join" concatenates the two texts.
//
// Integer division or remainder by zero reports "divide by zero" / "unable to
// mod by 0"; when the report returns (errors suppressed) the value is left
// unchanged. INT_MIN / -1 wraps to INT_MIN and INT_MIN % -1 is 0 at both widths.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/script/value/rvalue.h"
#include "engine/script/value/value_compare.h"

class OvRValue;

// Reports "invalid type for <op> lhs=<text> (type=<kind>), rhs=<text> (type=<kind>)"
// with the text form of both operands. op is "+=", "-=", "*=", "/=", "%=" or "++".
void OvOpError(const char* op, const OvRValue* lhs, const OvRValue* rhs);

// String repetition, count x text: count becomes a string holding the text of
// str (empty without a record) repeated INT32_RValue(count) times; the empty
// text for a count of 0 or less. A result longer than the string builder can
// hold (about 1.4 GB) is reported and leaves count unchanged.
void OvDuplicateMultiply(OvRValue* count, const OvRValue& str);

// Three-way comparison with the maths epsilon, as OvCompareVal answers it
// (-1, 0, 1, -2 for values that cannot be ordered). strict: the ordering
// comparisons, which report incomparable kinds.
int OvCompareRValues(const OvRValue& lhs, const OvRValue& rhs, bool strict);

class OvRValue : public RValue {
public:
    // Unset (kind 0xFFFFFF), payload 0.
    OvRValue() { InitUnset(*this); }
    // The number n.
    OvRValue(int n) { InitReal(*this, n); }
    // A bool (kind 13) holding 1.0 or 0.0.
    OvRValue(bool b) { InitBool(*this, b); }
    // The copy rule (references counted, write barrier against the context-stack top).
    OvRValue(const OvRValue& other) { COPY_RValue(this, &other); }
    // Releases a reference kind.
    ~OvRValue() { FREE_RValue(this); }

    // The assignment rule; a value assigned to itself is left alone.
    OvRValue& operator=(const OvRValue& other) {
        ASSIGN_RValue(this, &other);
        return *this;
    }
    // As above from a value's address; a null address (an element read that
    // failed while errors are suppressed) leaves the value unchanged.
    OvRValue& operator=(const OvRValue* other) {
        if (other != nullptr) ASSIGN_RValue(this, other);
        return *this;
    }
    // Release, then the number. The flags word is left as it was.
    OvRValue& operator=(int n) { return setReal(n); }
    OvRValue& operator=(double x) { return setReal(x); }

    // INT32_RValue of the value.
    operator int() const;

    // The copy rule without releasing this value's old content.
    void __localCopy(const OvRValue& other) { COPY_RValue(this, &other); }

    // Reads element index: its address for 0 <= index < length (the array gets
    // the current owner when it has none); otherwise reports "index out of
    // bounds request %d maximum size is %d" and answers null. A value holding
    // no array reports "trying to index variable that is not an array" and
    // answers this value.
    OvRValue* operator[](int index);
    // Writes element index: ARRAY_LVAL_RValue, then the value's array is pushed
    // on the collector's context stack so that the caller's store into the
    // element runs the write barrier against it. The caller pops it
    // (PopContextStack(1)) after the store. Null for a negative index.
    OvRValue* operator()(int index);

    // Prefix increment: number + 1; bool becomes the number one more; int32 and
    // int64 + 1 in their width; string becomes the number REAL + 1; else op error.
    OvRValue& operator++();

    OvRValue& operator+=(const OvRValue& rhs) {
        if (kind == VALUE_REAL && rhs.kind == VALUE_REAL) {
            val += rhs.val;
            return *this;
        }
        return addValue(rhs);
    }
    OvRValue& operator-=(const OvRValue& rhs) {
        if (kind == VALUE_REAL && rhs.kind == VALUE_REAL) {
            val -= rhs.val;
            return *this;
        }
        return subValue(rhs);
    }
    OvRValue& operator*=(const OvRValue& rhs) {
        if (kind == VALUE_REAL && rhs.kind == VALUE_REAL) {
            val *= rhs.val;
            return *this;
        }
        return mulValue(rhs);
    }
    OvRValue& operator/=(const OvRValue& rhs) {
        if (kind == VALUE_REAL && rhs.kind == VALUE_REAL) {
            val /= rhs.val;
            return *this;
        }
        return divValue(rhs);
    }
    // Remainder with a number right operand of 0 reports "unable to mod by 0" first.
    OvRValue& operator%=(const OvRValue& rhs) {
        if (kind == VALUE_REAL && rhs.kind == VALUE_REAL && rhs.val != 0.0) {
            val = std::fmod(val, rhs.val);
            return *this;
        }
        return modValue(rhs);
    }
    // += with an int: number or bool + n; int32 and int64 stay integers; a
    // string reports "unable to add a number to string"; other kinds op error.
    OvRValue& operator+=(int n) {
        if (kind == VALUE_REAL) {
            val += n;
            return *this;
        }
        return addInt(n);
    }
    // += with a double: number or bool + x; int32 and int64 become numbers;
    // a string reports as above; other kinds op error.
    OvRValue& operator+=(double x) {
        if (kind == VALUE_REAL) {
            val += x;
            return *this;
        }
        return addReal(x);
    }

    // Binary operators: a copy of the left operand (or the number holding a
    // left int, double or float) with the compound assignment applied. A right
    // int or double is made a number first, except for addition, which uses
    // += with an int or a double: an int32 plus an int stays an int32, while an
    // int32 minus an int becomes a number.
    OvRValue operator+(const OvRValue& rhs) const {
        OvRValue r(*this);
        r += rhs;
        return r;
    }
    OvRValue operator+(int n) const {
        OvRValue r(*this);
        r += n;
        return r;
    }
    OvRValue operator+(double x) const {
        OvRValue r(*this);
        r += x;
        return r;
    }
    OvRValue operator-(const OvRValue& rhs) const {
        OvRValue r(*this);
        r -= rhs;
        return r;
    }
    OvRValue operator-(int n) const {
        OvRValue r(*this);
        r -= OvRValue(n);
        return r;
    }
    OvRValue operator-(double x) const {
        OvRValue r(*this);
        r -= Real(x);
        return r;
    }
    OvRValue operator*(const OvRValue& rhs) const {
        OvRValue r(*this);
        r *= rhs;
        return r;
    }
    OvRValue operator*(int n) const {
        OvRValue r(*this);
        r *= OvRValue(n);
        return r;
    }
    OvRValue operator*(double x) const {
        OvRValue r(*this);
        r *= Real(x);
        return r;
    }
    OvRValue operator/(const OvRValue& rhs) const {
        OvRValue r(*this);
        r /= rhs;
        return r;
    }
    OvRValue operator/(double x) const {
        OvRValue r(*this);
        r /= Real(x);
        return r;
    }
    OvRValue operator%(const OvRValue& rhs) const {
        OvRValue r(*this);
        r %= rhs;
        return r;
    }
    OvRValue operator%(int n) const {
        OvRValue r(*this);
        r %= OvRValue(n);
        return r;
    }

    friend OvRValue operator+(int n, const OvRValue& rhs) {
        OvRValue r(n);
        r += rhs;
        return r;
    }
    friend OvRValue operator+(double x, const OvRValue& rhs) {
        OvRValue r = Real(x);
        r += rhs;
        return r;
    }
    friend OvRValue operator-(int n, const OvRValue& rhs) {
        OvRValue r(n);
        r -= rhs;
        return r;
    }
    friend OvRValue operator-(double x, const OvRValue& rhs) {
        OvRValue r = Real(x);
        r -= rhs;
        return r;
    }
    friend OvRValue operator-(float x, const OvRValue& rhs) {
        OvRValue r = Real(x);
        r -= rhs;
        return r;
    }
    friend OvRValue operator*(int n, const OvRValue& rhs) {
        OvRValue r(n);
        r *= rhs;
        return r;
    }
    friend OvRValue operator*(double x, const OvRValue& rhs) {
        OvRValue r = Real(x);
        r *= rhs;
        return r;
    }
    friend OvRValue operator/(double x, const OvRValue& rhs) {
        OvRValue r = Real(x);
        r /= rhs;
        return r;
    }

    // Comparisons through OvCompareVal with g_FRLMathEpsilon: == and != in the
    // equality mode (no reports), the orderings in the ordering mode. An answer
    // of -2 (cannot be ordered) is neither less nor greater.
    bool operator==(const OvRValue& rhs) const { return compare(rhs, false) == 0; }
    bool operator!=(const OvRValue& rhs) const { return compare(rhs, false) != 0; }
    bool operator<(const OvRValue& rhs) const { return IsLess(compare(rhs, true)); }
    bool operator<=(const OvRValue& rhs) const { return IsLessEqual(compare(rhs, true)); }
    bool operator>(const OvRValue& rhs) const { return compare(rhs, true) > 0; }
    bool operator>=(const OvRValue& rhs) const { return compare(rhs, true) >= 0; }
    bool operator==(int n) const { return compare(OvRValue(n), false) == 0; }
    bool operator!=(int n) const { return compare(OvRValue(n), false) != 0; }
    bool operator<(int n) const { return IsLess(compare(OvRValue(n), true)); }
    bool operator<=(int n) const { return IsLessEqual(compare(OvRValue(n), true)); }
    bool operator>(int n) const { return compare(OvRValue(n), true) > 0; }
    bool operator>=(int n) const { return compare(OvRValue(n), true) >= 0; }
    bool operator<(double x) const { return IsLess(compare(Real(x), true)); }
    bool operator<=(double x) const { return IsLessEqual(compare(Real(x), true)); }
    bool operator>(double x) const { return compare(Real(x), true) > 0; }
    bool operator>=(double x) const { return compare(Real(x), true) >= 0; }
    friend bool operator<(int n, const OvRValue& rhs) { return IsLess(OvRValue(n).compare(rhs, true)); }

private:
    static OvRValue Real(double x) {
        OvRValue v;
        v.val = x;
        v.kind = VALUE_REAL;
        return v;
    }
    OvRValue& setReal(double x) {
        SetRealKeepFlags(*this, x);
        return *this;
    }
    static bool IsLess(int c) { return c < 0 && c != -2; }
    static bool IsLessEqual(int c) { return c <= 0 && c != -2; }

    // Two numbers are compared inline by the number rule of OvCompareVal; every
    // other pair goes to the full comparison.
    int compare(const OvRValue& rhs, bool strict) const;

    // Out-of-line halves of the compound assignments (every case but number
    // with number).
    OvRValue& addValue(const OvRValue& rhs);
    OvRValue& subValue(const OvRValue& rhs);
    OvRValue& mulValue(const OvRValue& rhs);
    OvRValue& divValue(const OvRValue& rhs);
    OvRValue& modValue(const OvRValue& rhs);
    OvRValue& addInt(int n);
    OvRValue& addReal(double x);
};
static_assert(sizeof(OvRValue) == 16, "OvRValue adds no fields to RValue");

inline int OvRValue::compare(const OvRValue& rhs, bool strict) const {
    if (kind == VALUE_REAL && rhs.kind == VALUE_REAL) {
        // The number rule: a NaN difference is 0 between two infinities and
        // twice the tolerance otherwise.
        double tolerance = g_FRLMathEpsilon;
        double d = val - rhs.val;
        if (std::isnan(d)) d = (std::isinf(val) && std::isinf(rhs.val)) ? 0.0 : 2.0 * tolerance;
        if (std::fabs(d) <= tolerance) return 0;
        return d < 0.0 ? -1 : 1;
    }
    return OvCompareRValues(*this, rhs, strict);
}

// The frame of one running compiled body, kept on that body's stack. The
// newest frame is SOvStackTrace::s_pStart; error reports walk the chain.
// The line is assigned by the body before the statements of each line.
struct SOvStackTrace {
    SOvStackTrace* m_pPrev; // the calling body's frame
    const char* m_pName;    // full name of the script or event
    int32_t m_line;         // source line being run

    // Stores name and line and makes this frame the head.
    SOvStackTrace(const char* name, int line) : m_pPrev(s_pStart), m_pName(name), m_line(line) {
        s_pStart = this;
    }
    // Makes the calling body's frame the head again (also while an exception
    // passes, so the chain follows the nesting exactly).
    ~SOvStackTrace() { s_pStart = m_pPrev; }
    SOvStackTrace(const SOvStackTrace&) = delete;
    SOvStackTrace& operator=(const SOvStackTrace&) = delete;

    // The innermost running body's frame; null when no compiled code runs.
    static SOvStackTrace* s_pStart;
};

// Remembers the array owner that was current when made. The owner is not
// restored when the guard goes: bodies set g_CurrentArrayOwner themselves.
struct SOvArrayOwner {
    SOvArrayOwner();
    int64_t m_owner;
};

// One case of a switch whose case values are not plain integers: the case
// value and its number (0 for the first case). Tables of them are built once,
// as function-local statics, and release their values at exit.
struct SOvCaseEntry {
    OvRValue m_value;
    int32_t m_case;
};
