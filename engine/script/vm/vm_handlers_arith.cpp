// The arithmetic, logic and conversion instructions (opcodes 7 to 20) and
// the combined int32-to-variable conversion.
//
// Typed mode: each operand's declared type is replaced by the effective type
// of what it holds (a variable by its kind), the operation is chosen by the
// effective pair (left x 16 + right) and the result is placed by the declared
// pair: a value entry when either side is declared a variable, 4 bytes for
// 0x22, 0x26 and 0x44, otherwise 8 bytes (the checker has refused every other
// pair). Integer arithmetic wraps (done unsigned), a division of the minimum
// by -1 wraps, and doubles become integers through OvTruncToInt64/32, so no
// operand can trap. Operands are released however the handler ends: popped
// variables and string records are owned by the handler.
//
// ECMAScript mode: operands become temporary values, convert through the
// object model's abstract operations and the result is always a value entry
// (a 4-byte bool for the logical not and the bool conversion). A throw that
// a bytecode handler catches returns here; the handler still pushes its
// result slot (undefined) so the stack keeps the shape the checker proved,
// and the run loop then resumes at the catch.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/script/code/ov_error.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/object/js_conversions.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/vm/vm_handlers.h"

double* ConvertStackEntryStringToDouble(unsigned char** entry, double* out, uint8_t* kind, uint8_t* kind2,
                                        uint8_t newKind, VMExec* exec, const char* message) {
    RefString* record = VM_PeekString(*entry);
    const char* text = record != nullptr && record->get() != nullptr ? record->get() : "";
    double value = 0.0;
    if (!tryParseDouble(text, value)) {
        OvError("unable to convert string \"%s\" to float", text);
        VMError(exec, "%s", message);
        return nullptr;
    }
    *out = value;
    *entry = reinterpret_cast<unsigned char*>(out);
    *kind = newKind;
    *kind2 = newKind;
    return out;
}

namespace {

// --- typed operands -------------------------------------------------------------------------------

// One operand of the typed mode. held owns what the entry owned (a popped
// variable, or a declared string as a string value) and is released on
// destruction.
struct Operand {
    uint32_t type = eVMT_Double; // effective type: 0, 1, 2, 3, 4, 6; 5 after a kind error
    double d = 0.0;              // double and float
    int64_t i = 0;               // int32 (sign-extended), int64, bool
    RValue held{};

    Operand() { InitUndefined(held); }
    ~Operand() { FREE_RValue(&held); }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    RefString* Record() const { return KindOf(held) == VALUE_STRING ? held.pRefString : nullptr; }
    const char* Text() const {
        RefString* r = Record();
        return r != nullptr && r->get() != nullptr ? r->get() : "";
    }
    double Real() const { return type == eVMT_Double || type == eVMT_Float ? d : (double)i; }
    // The value as a 64-bit integer (doubles truncated).
    int64_t Int64() const { return type == eVMT_Double || type == eVMT_Float ? OvTruncToInt64(d) : i; }
    int32_t Int32() const {
        return type == eVMT_Double || type == eVMT_Float ? OvTruncToInt32(d) : (int32_t)i;
    }
};

// The handler names and how each words its variable-kind errors.
enum class Op { Mul, Div, Rem, Mod, Add, Sub, And, Or, Xor, Shl, Shr, Neg };

const char* NameOf(Op op) {
    static const char* const names[] = {"DoMul", "DoDiv", "DoRem", "DoMod", "DoAdd", "DoSub",
                                        "DoAnd", "DoOr",  "DoXor", "DoShl", "DoShr", "DoNeg"};
    return names[(int)op];
}

// side: 1 the right operand, 2 the left one.
void ReportKind(VMExec* exec, Op op, int side, uint32_t kind) {
    const char* what = kind == VALUE_ARRAY       ? "illegal array use"
                       : kind == VALUE_PTR       ? "illegal pointer use"
                       : kind == VALUE_UNDEFINED ? "undefined value"
                                                 : nullptr;
    if (op == Op::Mul) {
        VMError(exec, "%s", what != nullptr ? what : "Variable is malformed");
    } else if (op == Op::Shl && side == 1) {
        VMError(exec, "DoShl :: %s", what != nullptr ? what : "Malformed variable");
    } else {
        VMError(exec, "%s :%d: %s", NameOf(op), side, what != nullptr ? what : "Malformed variable");
    }
}

// Makes o from the typed entry at p declared as type; a variable becomes the
// effective type of its kind. False for a kind no operator takes (the type
// stays 5): the caller reports it once it holds every operand, so a report
// that throws leaves nothing unreleased on the stack.
bool Decode(Operand& o, uint32_t type, const unsigned char* p) {
    o.type = type;
    switch (type) {
    case eVMT_Double:
        o.d = VM_Peek<double>(p);
        return true;
    case eVMT_Float:
        o.d = VM_Peek<float>(p);
        return true;
    case eVMT_Int32:
    case eVMT_Bool:
        o.i = VM_Peek<int32_t>(p);
        return true;
    case eVMT_Int64:
        o.i = VM_Peek<int64_t>(p);
        return true;
    case eVMT_String:
        o.held.pRefString = VM_PeekString(p);
        o.held.kind = VALUE_STRING;
        return true;
    default:
        break;
    }
    o.held = VM_PeekValue(p);
    switch (KindOf(o.held)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        o.type = eVMT_Double;
        o.d = o.held.val;
        return true;
    case VALUE_STRING:
        o.type = eVMT_String;
        return true;
    case VALUE_INT32:
        o.type = eVMT_Int32;
        o.i = o.held.v32;
        return true;
    case VALUE_INT64:
        o.type = eVMT_Int64;
        o.i = o.held.v64;
        return true;
    default:
        return false;
    }
}

// Parses the string record at entry (a string entry, or a value's payload)
// as a double; a text that does not parse is reported with message, and 0.
double ParseEntry(const void* entry, const char* message, VMExec* exec) {
    unsigned char* at = static_cast<unsigned char*>(const_cast<void*>(entry));
    uint8_t kind = 0, kind2 = 0;
    double value = 0.0;
    ConvertStackEntryStringToDouble(&at, &value, &kind, &kind2, VALUE_REAL, exec, message);
    return value;
}

// The numeric use of a string operand: parsed as a double (the record is
// still released with the operand).
void StringToDouble(Operand& o, bool declared, Op op, int side, VMExec* exec) {
    char message[96];
    if (declared && (op == Op::Div || op == Op::Rem || op == Op::Mod))
        snprintf(message, sizeof message, "%s :%d: Execution Engine - Cannot operate on string type",
                 NameOf(op), side);
    else
        snprintf(message, sizeof message, "%s :: Execution Engine - Cannot operate on string type",
                 NameOf(op));
    o.d = ParseEntry(&o.held, message, exec);
    o.type = eVMT_Double;
}

// --- results ---------------------------------------------------------------------------------------

struct Result {
    uint32_t kind = VALUE_UNSET; // real, int32, int64, bool, string; unset: none (an error)
    double d = 0.0;
    int64_t i = 0;
    RefString* s = nullptr; // a new record owning one count
};

Result Real(double d) {
    Result r;
    r.kind = VALUE_REAL;
    r.d = d;
    return r;
}
Result Int32(uint32_t bits) {
    Result r;
    r.kind = VALUE_INT32;
    r.i = (int32_t)bits;
    return r;
}
Result Int64(uint64_t bits) {
    Result r;
    r.kind = VALUE_INT64;
    r.i = (int64_t)bits;
    return r;
}
Result Bool(bool b) {
    Result r;
    r.kind = VALUE_BOOL;
    r.i = b ? 1 : 0;
    return r;
}
Result Text(const std::string& text) {
    Result r;
    r.kind = VALUE_STRING;
    r.s = RefString::Create(text.c_str(), false);
    return r;
}
Result ExecutionError(VMExec* exec, const char* text) {
    VMError(exec, "%s", text);
    return Result();
}

bool IsVariablePair(uint32_t pair) {
    return (pair & 0xF) == eVMT_Variable || (pair >> 4) == eVMT_Variable;
}

// Pushes the result in the slot the declared pair gives it. A failed
// operation leaves the real 0 in a value slot and zero bytes elsewhere.
unsigned char* Place(unsigned char* sp, uint32_t pair, const Result& r) {
    if (IsVariablePair(pair)) {
        RValue v;
        switch (r.kind) {
        case VALUE_INT32:
            InitInt32(v, (int32_t)r.i);
            break;
        case VALUE_INT64:
            InitInt64(v, r.i);
            break;
        case VALUE_BOOL:
            InitBool(v, r.i != 0);
            break;
        case VALUE_STRING:
            InitKind(v, VALUE_STRING);
            v.pRefString = r.s;
            break;
        case VALUE_REAL:
            InitReal(v, r.d);
            break;
        default:
            InitReal(v, 0.0);
            break;
        }
        return VM_PushValue(sp, v);
    }
    if (pair == 0x22 || pair == 0x26 || pair == 0x44) return VM_Push<int32_t>(sp, (int32_t)r.i);
    switch (r.kind) {
    case VALUE_REAL:
        return VM_Push<double>(sp, r.d);
    case VALUE_STRING:
        return VM_Push<RefString*>(sp, r.s);
    case VALUE_UNSET:
        return VM_Push<int64_t>(sp, 0);
    default:
        return VM_Push<int64_t>(sp, r.i);
    }
}

// Effective pairs of the numeric families.
bool RealPair(uint32_t pair) {
    return pair == 0x00 || pair == 0x02 || pair == 0x03 || pair == 0x20 || pair == 0x30;
}
bool Int64Pair(uint32_t pair) {
    return pair == 0x23 || pair == 0x32 || pair == 0x33;
}

// Quotient and remainder that wrap where the hardware would trap.
int32_t Quot32(int32_t a, int32_t b) {
    return b == -1 ? (int32_t)(0u - (uint32_t)a) : a / b;
}
int64_t Quot64(int64_t a, int64_t b) {
    return b == -1 ? (int64_t)(0ull - (uint64_t)a) : a / b;
}
int32_t Rem32(int32_t a, int32_t b) {
    return b == -1 ? 0 : a % b;
}
int64_t Rem64(int64_t a, int64_t b) {
    return b == -1 ? 0 : a % b;
}

Result DivideByZero(VMExec* exec, Op op) {
    VMError(exec, "%s :: Divide by zero", NameOf(op));
    return Result();
}

std::string Repeat(const char* text, int32_t n) {
    std::string out;
    if (n <= 0) return out;
    size_t len = strlen(text);
    out.reserve(len * (size_t)n);
    for (int32_t k = 0; k < n; ++k)
        out.append(text, len);
    return out;
}

// --- the typed operations, by effective pair ------------------------------------------------------

Result Add(VMExec* exec, Op, uint32_t, uint32_t pair, const Operand& l, const Operand& r) {
    if (RealPair(pair)) return Real(l.Real() + r.Real());
    if (pair == 0x22) return Int32((uint32_t)l.i + (uint32_t)r.i);
    if (Int64Pair(pair)) return Int64((uint64_t)l.i + (uint64_t)r.i);
    switch (pair) {
    case 0x06:
        return Real(l.d + OvTruncToInt32(ConvertStringToDouble(r.Text(), true, nullptr)));
    case 0x26:
        return Int32((uint32_t)l.i + (uint32_t)(uint64_t)ConvertStringToInt64(r.Text(), true, nullptr));
    case 0x36:
        return Int64((uint64_t)l.i + (uint64_t)ConvertStringToInt64(r.Text(), true, nullptr));
    case 0x66: {
        std::string joined(l.Text());
        joined += r.Text();
        return Text(joined);
    }
    default:
        return ExecutionError(exec, "DoAdd :: Execution Error");
    }
}

Result Sub(VMExec* exec, Op, uint32_t, uint32_t pair, const Operand& l, const Operand& r) {
    if (RealPair(pair)) return Real(l.Real() - r.Real());
    if (pair == 0x22) return Int32((uint32_t)l.i - (uint32_t)r.i);
    if (Int64Pair(pair)) return Int64((uint64_t)l.i - (uint64_t)r.i);
    return ExecutionError(exec, "DoSub:: Execution Error");
}

Result Mul(VMExec* exec, Op, uint32_t, uint32_t pair, const Operand& l, const Operand& r) {
    if (RealPair(pair)) return Real(l.Real() * r.Real());
    if (pair == 0x22) return Int32((uint32_t)l.i * (uint32_t)r.i);
    if (Int64Pair(pair)) return Int64((uint64_t)l.i * (uint64_t)r.i);
    if (pair == 0x06 || pair == 0x26) {
        int32_t n = l.Int32();
        // A text longer than a string record can hold is refused, not made.
        if (n > 0 && (double)strlen(r.Text()) * n >= 2147483647.0)
            return ExecutionError(exec, "DoMul :: string repetition too long");
        return Text(Repeat(r.Text(), n));
    }
    return ExecutionError(exec, "DoMul :: Execution Error");
}

// The int32 and int64 pairs of div, rem (quotients) and mod (remainders).
bool IntegerPair(uint32_t pair) {
    return pair == 0x22 || Int64Pair(pair);
}
Result IntegerDivide(VMExec* exec, Op op, uint32_t pair, const Operand& l, const Operand& r) {
    if (r.i == 0) return DivideByZero(exec, op);
    const bool remainder = op == Op::Mod;
    if (pair == 0x22) {
        int32_t a = (int32_t)l.i, b = (int32_t)r.i;
        return Int32((uint32_t)(remainder ? Rem32(a, b) : Quot32(a, b)));
    }
    return Int64((uint64_t)(remainder ? Rem64(l.i, r.i) : Quot64(l.i, r.i)));
}

Result Div(VMExec* exec, Op, uint32_t, uint32_t pair, const Operand& l, const Operand& r) {
    if (RealPair(pair)) return Real(l.Real() / r.Real());
    if (IntegerPair(pair)) return IntegerDivide(exec, Op::Div, pair, l, r);
    return ExecutionError(exec, "DoDiv :: Execution Error");
}

// Integer division; a double divisor with a magnitude below 1 counts as zero.
Result Rem(VMExec* exec, Op, uint32_t, uint32_t pair, const Operand& l, const Operand& r) {
    if (IntegerPair(pair)) return IntegerDivide(exec, Op::Rem, pair, l, r);
    if (pair == 0x20) {
        int32_t b = r.Int32();
        if (b == 0) return DivideByZero(exec, Op::Rem);
        return Real(Quot32((int32_t)l.i, b));
    }
    if (!RealPair(pair)) return ExecutionError(exec, "DoRem :: Execution Error");
    int64_t b = r.Int64();
    if (b == 0) return DivideByZero(exec, Op::Rem);
    int64_t q = Quot64(l.Int64(), b);
    return pair == 0x03 ? Int64((uint64_t)q) : Real((double)q);
}

// Remainder with the dividend's sign; a double divisor below 1e-10 counts as zero.
Result Mod(VMExec* exec, Op, uint32_t, uint32_t pair, const Operand& l, const Operand& r) {
    if (IntegerPair(pair)) return IntegerDivide(exec, Op::Mod, pair, l, r);
    if (!RealPair(pair)) return ExecutionError(exec, "DoMod :: Execution Error");
    bool zero = r.type == eVMT_Double ? std::fabs(r.d) < 1e-10 : r.i == 0;
    if (zero) return DivideByZero(exec, Op::Mod);
    return Real(std::fmod(l.Real(), r.Real()));
}

// And, or and exclusive or; bool pairs 0x04 and 0x40 only for and and or.
Result Bitwise(VMExec* exec, Op op, uint32_t, uint32_t pair, const Operand& l, const Operand& r) {
    auto apply = [op](uint64_t a, uint64_t b) {
        return op == Op::And ? a & b : op == Op::Or ? a | b : a ^ b;
    };
    bool boolPair = (pair == 0x04 || pair == 0x40) && op != Op::Xor;
    if (RealPair(pair) || boolPair)
        return Real((double)(int64_t)apply((uint64_t)l.Int64(), (uint64_t)r.Int64()));
    if (pair == 0x22) return Int32((uint32_t)apply((uint32_t)l.i, (uint32_t)r.i));
    if (Int64Pair(pair)) return Int64(apply((uint64_t)l.i, (uint64_t)r.i));
    if (pair == 0x44) {
        bool a = l.i != 0, b = r.i != 0;
        return Bool(op == Op::And ? a && b : op == Op::Or ? a || b : a != b);
    }
    return ExecutionError(exec, op == Op::And  ? "DoAnd :: Execution Error"
                                : op == Op::Or ? "DoOr :: Execution Error"
                                               : "DoXor :: Execution Error");
}

// Shifts: the count masked to 63 (64-bit) or 31 (int32). The right shift is
// arithmetic; clearTop clears the top bit of the shifted value, and its
// results kept as reals read the shifted bits as unsigned.
Result Shift(VMExec* exec, Op op, uint32_t word, uint32_t pair, const Operand& l, const Operand& r) {
    const bool left = op == Op::Shl, clearTop = (word & 0x8000u) != 0;
    auto shift64 = [&](int64_t a, int64_t count) -> uint64_t {
        unsigned c = (unsigned)count & 63;
        if (left) return (uint64_t)a << c;
        uint64_t bits = (uint64_t)(a >> c);
        return clearTop ? bits & ~(uint64_t{1} << 63) : bits;
    };
    auto shift32 = [&](int32_t a, int64_t count) -> uint32_t {
        unsigned c = (unsigned)count & 31;
        if (left) return (uint32_t)a << c;
        uint32_t bits = (uint32_t)(a >> c);
        return clearTop ? bits & ~(1u << 31) : bits;
    };
    switch (pair) {
    case 0x00:
    case 0x02:
    case 0x03:
    case 0x30: {
        uint64_t bits = shift64(l.Int64(), r.Int64());
        return Real(left ? (double)(int64_t)bits : (double)bits);
    }
    case 0x20: {
        uint32_t bits = shift32((int32_t)l.i, r.Int64());
        return Real(left ? (double)(int32_t)bits : (double)bits);
    }
    case 0x22:
        return Int32(shift32((int32_t)l.i, r.i));
    case 0x23:
    case 0x32:
    case 0x33:
        return Int64(shift64(l.i, r.i));
    default:
        return ExecutionError(exec, left ? "DoShl :: Execution Error" : "DoShr :: Execution Error");
    }
}

// The operation of a typed operator on its effective pair.
using Operation = Result (*)(VMExec* exec, Op op, uint32_t word, uint32_t pair, const Operand& l,
                             const Operand& r);

// The typed mode of a two-operand operator.
unsigned char* TypedBinary(uint32_t word, unsigned char* sp, VMExec* exec, Op op, Operation operation) {
    const uint32_t rightType = VM_Type1(word), leftType = VM_Type2(word);
    Operand right, left;
    unsigned char* p = sp;
    bool rightKnown = Decode(right, rightType, p);
    p += ParamSizeOnStack((int)rightType);
    bool leftKnown = Decode(left, leftType, p);
    p += ParamSizeOnStack((int)leftType);
    if (!rightKnown) ReportKind(exec, op, 1, KindOf(right.held));
    if (!leftKnown) ReportKind(exec, op, 2, KindOf(left.held));

    // Strings are numbers to every operator but the join and the repetition.
    if (op != Op::Add && op != Op::Mul) {
        if (right.type == eVMT_String) StringToDouble(right, rightType == eVMT_String, op, 1, exec);
        if (left.type == eVMT_String) StringToDouble(left, leftType == eVMT_String, op, 2, exec);
    }
    const uint32_t pair = left.type * 16 + right.type;
    return Place(p, VM_TypePair(word), operation(exec, op, word, pair, left, right));
}

// --- ECMAScript mode ---------------------------------------------------------------------------------

// A temporary value released on destruction.
struct Temp {
    RValue v{};
    Temp() { InitUndefined(v); }
    ~Temp() { FREE_RValue(&v); }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
};

double NumberOf(const RValue& v) {
    return KindOf(v) == VALUE_INT64 ? (double)v.v64 : v.val;
}

// Texts of one operator's ReferenceErrors and TypeErrors (null: a TypeError
// without a text of its own).
struct ScriptTexts {
    const char* unsetLeft;
    const char* unsetRight;
    const char* failLeft;
    const char* failRight;
};

// Pops both operands into temporaries; false when a side is an unset
// variable (the ReferenceError has been raised).
bool LoadOperands(uint32_t word, unsigned char*& sp, Temp& left, Temp& right, const ScriptTexts& texts) {
    sp = boxType(right.v, (eVM_Type)VM_Type1(word), sp);
    sp = boxType(left.v, (eVM_Type)VM_Type2(word), sp);
    if (KindOf(left.v) == VALUE_UNSET) {
        JSThrowReferenceError(texts.unsetLeft);
        return false;
    }
    if (KindOf(right.v) == VALUE_UNSET) {
        JSThrowReferenceError(texts.unsetRight);
        return false;
    }
    return true;
}

// Converts with conv; on failure raises the TypeError (code 1) or passes an
// unwinding exception on (code 2). True when out holds the result.
template <typename Conv> bool Convert(Conv conv, RValue& out, const RValue& in, const char* failText) {
    int code = conv(out, in);
    if (code == 0) return true;
    if (code == 1) JSThrowTypeError(failText);
    return false;
}

int ToNumber(RValue& out, const RValue& in) {
    return F_JS_ToNumber(out, in, false);
}

unsigned char* PushReal(unsigned char* sp, double d) {
    RValue v;
    InitReal(v, d);
    return VM_PushValue(sp, v);
}
unsigned char* PushUndefined(unsigned char* sp) {
    RValue v;
    InitUndefined(v);
    return VM_PushValue(sp, v);
}

// Both operands to numbers, combined by fn into a real value.
template <typename Fn>
unsigned char* ScriptNumeric(uint32_t word, unsigned char* sp, const ScriptTexts& texts, Fn fn) {
    Temp left, right, a, b;
    if (!LoadOperands(word, sp, left, right, texts) || !Convert(ToNumber, a.v, left.v, texts.failLeft) ||
        !Convert(ToNumber, b.v, right.v, texts.failRight))
        return PushUndefined(sp);
    return PushReal(sp, fn(NumberOf(a.v), NumberOf(b.v)));
}

// Both operands through ToInt32 (the left one through ToUint32 when
// leftUnsigned, the right one when rightUnsigned), combined by fn.
template <typename Fn>
unsigned char* ScriptInteger(uint32_t word, unsigned char* sp, const ScriptTexts& texts, bool leftUnsigned,
                             bool rightUnsigned, Fn fn) {
    Temp left, right, a, b;
    if (!LoadOperands(word, sp, left, right, texts) ||
        !Convert(leftUnsigned ? F_JS_ToUint32 : F_JS_ToInt32, a.v, left.v, texts.failLeft) ||
        !Convert(rightUnsigned ? F_JS_ToUint32 : F_JS_ToInt32, b.v, right.v, texts.failRight))
        return PushUndefined(sp);
    // ToInt32 / ToUint32 give reals holding exact 32-bit values.
    return PushReal(sp, fn((int64_t)a.v.val, (int64_t)b.v.val));
}

// The ECMAScript '+': strings join when either primitive is a string.
unsigned char* ScriptAdd(uint32_t word, unsigned char* sp) {
    static const ScriptTexts texts = {"could not find variable before '+' operator",
                                      "could not find variable after '+' operator",
                                      "Could not convert left-hand-side of add operator to a number",
                                      "Could not convert right-hand-side of add operator to a number"};
    Temp left, right, pl, pr;
    if (!LoadOperands(word, sp, left, right, texts)) return PushUndefined(sp);
    auto primitive = [](RValue& out, const RValue& in) { return F_JS_ToPrimitive(out, in, JS_HINT_NONE); };
    if (!Convert(primitive, pl.v, left.v,
                 "Could not convert left-hand-side of add operator to a primitive") ||
        !Convert(primitive, pr.v, right.v,
                 "Could not convert right-hand-side of add operator to a primitive"))
        return PushUndefined(sp);
    if (KindOf(pl.v) == VALUE_STRING || KindOf(pr.v) == VALUE_STRING) {
        Temp sl, sr;
        auto text = [](RValue& out, const RValue& in) { return F_JS_ToString(out, &in); };
        if (!Convert(text, sl.v, pl.v, nullptr) || !Convert(text, sr.v, pr.v, nullptr))
            return PushUndefined(sp);
        auto of = [](const RValue& v) {
            return v.pRefString != nullptr && v.pRefString->get() != nullptr ? v.pRefString->get() : "";
        };
        std::string joined(of(sl.v));
        joined += of(sr.v);
        RValue v;
        InitKind(v, VALUE_STRING);
        v.pRefString = RefString::Create(joined.c_str(), false);
        return VM_PushValue(sp, v);
    }
    Temp a, b;
    if (!Convert(ToNumber, a.v, pl.v, texts.failLeft) || !Convert(ToNumber, b.v, pr.v, texts.failRight))
        return PushUndefined(sp);
    return PushReal(sp, NumberOf(a.v) + NumberOf(b.v));
}

// One operand of a unary ECMAScript form; false when it is an unset variable.
bool LoadOperand(uint32_t word, unsigned char*& sp, Temp& operand, const char* unsetText) {
    sp = boxType(operand.v, (eVM_Type)VM_Type1(word), sp);
    if (KindOf(operand.v) != VALUE_UNSET) return true;
    JSThrowReferenceError(unsetText);
    return false;
}

bool ScriptMode(uint32_t word, Op op) {
    uint32_t mode = VM_Mode(word);
    switch (op) {
    case Op::Add:
        return mode == 1 || mode == 2;
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
        return mode == 1;
    case Op::Rem:
        return false;
    default:
        return mode != 0;
    }
}

const char* RecordText(const RefString* record) {
    return record != nullptr && record->get() != nullptr ? record->get() : "";
}

// --- conversions -----------------------------------------------------------------------------------

// A conversion's source as its effective type: a variable by its kind
// (real and bool as double, int32 and ref as int32, ptr, struct and int64
// as int64). Undefined and null are only accepted on the way to bool.
// False after a reported kind error.
bool ConvSource(Operand& o, uint32_t type, const unsigned char* p, uint32_t to, VMExec* exec) {
    if (type != eVMT_Variable) {
        Decode(o, type, p); // a declared type is always one the operators take
        return true;
    }
    o.held = VM_PeekValue(p);
    const RValue& v = o.held;
    switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        o.type = eVMT_Double;
        o.d = v.val;
        return true;
    case VALUE_STRING:
        o.type = eVMT_String;
        return true;
    case VALUE_INT32:
    case VALUE_REF:
        o.type = eVMT_Int32;
        o.i = v.v32;
        return true;
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64:
        o.type = eVMT_Int64;
        o.i = v.v64;
        return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        if (to == eVMT_Bool) {
            o.type = eVMT_Bool;
            o.i = 0;
            return true;
        }
        VMError(exec, "DoConv :1: illegal undefined/null use");
        return false;
    case VALUE_UNSET:
        VMError(exec, "DoConv :1: Could not find variable");
        return false;
    case VALUE_ARRAY:
        VMError(exec, "DoConv :1: illegal array use");
        return false;
    default:
        VMError(exec, "DoConv :1: Malformed variable");
        return false;
    }
}

// A new string record with printf-formatted text.
RefString* Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
RefString* Formatted(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return RefString::Create(text, false);
}

// Pushes src converted to type to. A string or variable the result passes on
// is taken out of src so that src's release leaves it alone.
unsigned char* PushConverted(unsigned char* sp, uint32_t to, Operand& src) {
    const uint32_t from = src.type;
    const bool isReal = from == eVMT_Double || from == eVMT_Float;
    const char* text = src.Text();
    switch (to) {
    case eVMT_Double: {
        double d = from == eVMT_Double   ? src.d
                   : from == eVMT_Float  ? (double)OvTruncToInt64(src.d)
                   : from == eVMT_Bool   ? (src.i != 0 ? 1.0 : 0.0)
                   : from == eVMT_String ? ConvertStringToDouble(text, true, nullptr)
                                         : (double)src.i;
        return VM_Push<double>(sp, d);
    }
    case eVMT_Float: {
        float f = isReal                ? (float)src.d
                  : from == eVMT_Bool   ? (src.i != 0 ? 1.0f : 0.0f)
                  : from == eVMT_String ? (float)ConvertStringToDouble(text, true, nullptr)
                                        : (float)src.i;
        return VM_Push<float>(sp, f);
    }
    case eVMT_Int32: {
        int32_t n = isReal              ? OvTruncToInt32(src.d)
                    : from == eVMT_Bool ? (src.i != 0 ? 1 : 0)
                    : from == eVMT_String
                        ? (int32_t)(uint32_t)(uint64_t)ConvertStringToInt64(text, true, nullptr)
                        : (int32_t)(uint32_t)(uint64_t)src.i;
        return VM_Push<int32_t>(sp, n);
    }
    case eVMT_Int64: {
        int64_t n = isReal                ? OvTruncToInt64(src.d)
                    : from == eVMT_Bool   ? (src.i != 0 ? 1 : 0)
                    : from == eVMT_String ? ConvertStringToInt64(text, true, nullptr)
                                          : src.i;
        return VM_Push<int64_t>(sp, n);
    }
    case eVMT_Bool: {
        bool b = isReal                ? src.d > 0.5
                 : from == eVMT_Bool   ? src.i != 0
                 : from == eVMT_String ? ConvertStringToBool(text, true, nullptr)
                                       : src.i > 0;
        return VM_Push<int32_t>(sp, b ? 1 : 0);
    }
    case eVMT_Variable: {
        RValue v;
        if (isReal || from == eVMT_Int32) {
            InitReal(v, isReal ? src.d : (double)src.i);
        } else if (from == eVMT_Int64) {
            InitInt64(v, src.i);
        } else if (from == eVMT_Bool) {
            InitBool(v, src.i != 0);
        } else {
            InitKind(v, VALUE_STRING);
            v.pRefString = src.Record();
            InitUndefined(src.held);
        }
        return VM_PushValue(sp, v);
    }
    default: { // string
        RefString* record;
        if (isReal) {
            record = Formatted("%g", src.d);
        } else if (from == eVMT_Int32) {
            record = Formatted("%d", (int32_t)src.i);
        } else if (from == eVMT_Int64) {
            record = Formatted("%lld", (long long)src.i);
        } else if (from == eVMT_Bool) {
            record = RefString::Create(src.i != 0 ? "true" : "false", false);
        } else {
            record = src.Record();
            InitUndefined(src.held);
        }
        return VM_Push<RefString*>(sp, record);
    }
    }
}

// After a reported kind error (errors suppressed): the value's own reading
// for the numeric targets; a variable target keeps the value, a string
// target gets the empty text.
unsigned char* PushAfterKindError(unsigned char* sp, uint32_t to, Operand& src) {
    const RValue* value = &src.held;
    switch (to) {
    case eVMT_Double:
        return VM_Push<double>(sp, OvGetReal(value, 0));
    case eVMT_Float:
        return VM_Push<float>(sp, OvGetFloat(value, 0));
    case eVMT_Int32:
        return VM_Push<int32_t>(sp, OvGetInt32(value, 0));
    case eVMT_Int64:
        return VM_Push<int64_t>(sp, OvGetInt64(value, 0));
    case eVMT_Bool:
        return VM_Push<int32_t>(sp, OvGetBool(value, 0) ? 1 : 0);
    case eVMT_Variable: {
        RValue v = src.held;
        InitUndefined(src.held);
        return VM_PushValue(sp, v);
    }
    default:
        return VM_Push<RefString*>(sp, RefString::Create("", false));
    }
}

} // namespace

// --- handlers --------------------------------------------------------------------------------------

unsigned char* DoAdd(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    switch (VM_Mode(word)) {
    case 1:
        return ScriptAdd(word, sp);
    case 2: {
        static const ScriptTexts texts = {
            "could not find variable before '+'", "could not find variable after '+'",
            "Could not convert left-hand-side of add operator to a number # 2",
            "Could not convert right-hand-side of add operator to a number # 2"};
        return ScriptNumeric(word, sp, texts, [](double a, double b) { return a + b; });
    }
    default:
        return TypedBinary(word, sp, exec, Op::Add, Add);
    }
}

unsigned char* DoSub(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::Sub)) return TypedBinary(word, sp, exec, Op::Sub, Sub);
    static const ScriptTexts texts = {
        "could not find variable before '-'", "could not find variable after '-'",
        "Could not convert left-hand-side of subtraction operator to a number",
        "Could not convert right-hand-side of subtraction operator to a number"};
    return ScriptNumeric(word, sp, texts, [](double a, double b) { return a - b; });
}

unsigned char* DoMul(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::Mul)) return TypedBinary(word, sp, exec, Op::Mul, Mul);
    static const ScriptTexts texts = {"could not find lhs variable on multiply",
                                      "could not find lhs variable on multiply",
                                      "Could not convert left-hand-side of '*' operator to a number",
                                      "Could not convert right-hand-side of '*' operator to a number"};
    return ScriptNumeric(word, sp, texts, [](double a, double b) { return a * b; });
}

unsigned char* DoDiv(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::Div)) return TypedBinary(word, sp, exec, Op::Div, Div);
    static const ScriptTexts texts = {"could not find lhs variable on div",
                                      "could not find lhs variable on div", nullptr, nullptr};
    return ScriptNumeric(word, sp, texts, [](double a, double b) { return a / b; });
}

unsigned char* DoRem(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    return TypedBinary(word, sp, exec, Op::Rem, Rem);
}

unsigned char* DoMod(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::Mod)) return TypedBinary(word, sp, exec, Op::Mod, Mod);
    static const ScriptTexts texts = {"could not find lhs variable on mod",
                                      "could not find lhs variable on mod",
                                      "Could not convert left-hand-side of '%' operator to a number",
                                      "Could not convert right-hand-side of '%' operator to a number"};
    return ScriptNumeric(word, sp, texts, [](double a, double b) { return std::fmod(a, b); });
}

unsigned char* DoAnd(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::And)) return TypedBinary(word, sp, exec, Op::And, Bitwise);
    static const ScriptTexts texts = {"could not find variable before '&'",
                                      "could not find variable after '&'", nullptr, nullptr};
    return ScriptInteger(word, sp, texts, false, false,
                         [](int64_t a, int64_t b) { return (double)(int32_t)(a & b); });
}

unsigned char* DoOr(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::Or)) return TypedBinary(word, sp, exec, Op::Or, Bitwise);
    static const ScriptTexts texts = {
        "could not find variable before '|'", "could not find variable after '|'",
        "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
    return ScriptInteger(word, sp, texts, false, false,
                         [](int64_t a, int64_t b) { return (double)(int32_t)(a | b); });
}

unsigned char* DoXor(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::Xor)) return TypedBinary(word, sp, exec, Op::Xor, Bitwise);
    static const ScriptTexts texts = {
        "could not find variable before '^'", "could not find variable after '^'",
        "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"};
    return ScriptInteger(word, sp, texts, false, false,
                         [](int64_t a, int64_t b) { return (double)(int32_t)(a ^ b); });
}

unsigned char* DoShl(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::Shl)) return TypedBinary(word, sp, exec, Op::Shl, Shift);
    static const ScriptTexts texts = {"could not find variable before '<<'",
                                      "could not find variable after '<<'", nullptr, nullptr};
    return ScriptInteger(word, sp, texts, false, false, [](int64_t a, int64_t b) {
        return (double)(int32_t)((uint32_t)a << ((uint32_t)b & 31));
    });
}

unsigned char* DoShr(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (!ScriptMode(word, Op::Shr)) return TypedBinary(word, sp, exec, Op::Shr, Shift);
    static const ScriptTexts texts = {"could not find variable before '>>'",
                                      "could not find variable after '>>'", nullptr, nullptr};
    bool unsignedShift = (word & 0x8000u) != 0;
    return ScriptInteger(word, sp, texts, unsignedShift, true, [unsignedShift](int64_t a, int64_t b) {
        unsigned c = (uint32_t)b & 31;
        return unsignedShift ? (double)((uint32_t)a >> c) : (double)((int32_t)a >> c);
    });
}

unsigned char* DoNeg(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    const uint32_t mode = VM_Mode(word), type = VM_Type1(word);
    if (mode == 1 || mode == 2) {
        Temp operand, number;
        if (!LoadOperand(word, sp, operand,
                         mode == 2 ? "could not find lhs variable in unary - #2"
                                   : "could not find lhs variable in unary-") ||
            !Convert(ToNumber, number.v, operand.v, "Unary - could not convert expr to a number"))
            return PushUndefined(sp);
        double x = NumberOf(number.v);
        if (mode == 2) return PushReal(sp, x);
        RValue v;
        InitReal(v, -x);
        if (std::isnan(v.val)) v.v64 = 0x7FFFFFFFFFFFFFFFll;
        return VM_PushValue(sp, v);
    }
    static const char* const kStringText = "DoNeg :: Execution Engine - Cannot operate on string type";
    switch (type) {
    case eVMT_Double:
        VM_Poke<double>(sp, -VM_Peek<double>(sp));
        return sp;
    case eVMT_Float:
        VM_Poke<float>(sp, -VM_Peek<float>(sp));
        return sp;
    case eVMT_Int32:
    case eVMT_Bool:
        VM_Poke<uint32_t>(sp, 0u - VM_Peek<uint32_t>(sp));
        return sp;
    case eVMT_Int64:
        VM_Poke<uint64_t>(sp, 0ull - VM_Peek<uint64_t>(sp));
        return sp;
    case eVMT_String: {
        Temp record; // the entry's count, given up however the parse ends
        InitKind(record.v, VALUE_STRING);
        record.v.pRefString = VM_PeekString(sp);
        double x = ParseEntry(sp, kStringText, exec);
        VM_Poke<double>(sp, -x);
        return sp;
    }
    case eVMT_Variable:
        break;
    default:
        return sp; // no entry: left alone
    }
    RValue v = VM_PeekValue(sp);
    switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        v.val = -v.val;
        break;
    case VALUE_INT32:
        v.v32 = (int32_t)(0u - (uint32_t)v.v32);
        break;
    case VALUE_INT64:
        v.v64 = (int64_t)(0ull - (uint64_t)v.v64);
        break;
    case VALUE_STRING: {
        double x = ParseEntry(&v, kStringText, exec);
        FREE_RValue(&v);
        InitReal(v, -x);
        break;
    }
    default:
        ReportKind(exec, Op::Neg, 1, KindOf(v));
        return sp;
    }
    VM_Poke<RValue>(sp, v);
    return sp;
}

unsigned char* DoNot(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    const uint32_t mode = VM_Mode(word);
    if (mode == 2) {
        Temp operand, number;
        if (!LoadOperand(word, sp, operand, "could not find lhs variable in binary not") ||
            !Convert(F_JS_ToInt32, number.v, operand.v, "Unary ~ could not convert expr to a number"))
            return PushUndefined(sp);
        return PushReal(sp, (double)~(int32_t)number.v.val);
    }
    if (mode == 1) {
        Temp operand;
        if (!LoadOperand(word, sp, operand, "could not find lhs variable in logical not"))
            return VM_Push<int32_t>(sp, 0);
        return VM_Push<int32_t>(sp, JS_ToBoolean(operand.v) ? 0 : 1);
    }
    switch (VM_Type1(word)) {
    case eVMT_Double:
        VM_Poke<double>(sp, (double)~OvTruncToInt64(VM_Peek<double>(sp)));
        return sp;
    case eVMT_Float:
        VM_Poke<float>(sp, (float)~OvTruncToInt32(VM_Peek<float>(sp)));
        return sp;
    case eVMT_Int32:
        VM_Poke<int32_t>(sp, ~VM_Peek<int32_t>(sp));
        return sp;
    case eVMT_Int64:
        VM_Poke<int64_t>(sp, ~VM_Peek<int64_t>(sp));
        return sp;
    case eVMT_Bool:
        VM_Poke<int32_t>(sp, VM_Peek<int32_t>(sp) == 0 ? 1 : 0);
        return sp;
    case eVMT_Variable:
        break;
    default:
        return sp;
    }
    RValue v = VM_PeekValue(sp);
    switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        InitReal(v, (double)~OvTruncToInt64(v.val));
        break;
    case VALUE_INT32:
        v.v32 = ~v.v32;
        break;
    case VALUE_INT64:
        v.v64 = ~v.v64;
        break;
    case VALUE_STRING: {
        double x = ConvertStringToDouble(RecordText(v.pRefString), true, nullptr);
        FREE_RValue(&v);
        InitReal(v, (double)~OvTruncToInt64(x));
        break;
    }
    case VALUE_ARRAY:
        VMError(exec, "DoNot :: illegal array use");
        return sp;
    default:
        VMError(exec, "DoNot :: Malformed variable");
        return sp;
    }
    VM_Poke<RValue>(sp, v);
    return sp;
}

unsigned char* DoConv(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if ((word & 0x100u) != 0) {
        Temp operand;
        sp = boxType(operand.v, (eVM_Type)VM_Type1(word), sp);
        return VM_Push<int32_t>(sp, JS_ToBoolean(operand.v) ? 1 : 0);
    }
    if ((word & 0x200u) != 0) {
        Temp operand, number;
        if (!LoadOperand(word, sp, operand, "could not find lhs variable on conv") ||
            !Convert(ToNumber, number.v, operand.v, "DoConv - could not convert expr to a number"))
            return PushUndefined(sp);
        return PushReal(sp, NumberOf(number.v));
    }
    const uint32_t from = VM_Type1(word), to = VM_Type2(word);
    // Variable to variable is a copy, as every other type to itself: the
    // effective-type reading would turn structs and pointers into integers.
    if (from == eVMT_Variable && to == eVMT_Variable) return sp;
    Operand src;
    bool known = ConvSource(src, from, sp, to, exec);
    sp += ParamSizeOnStack((int)from);
    return known ? PushConverted(sp, to, src) : PushAfterKindError(sp, to, src);
}

unsigned char* DoConvIntToVariable(uint32_t, unsigned char* sp, const unsigned char*, VMExec*) {
    RValue v;
    InitReal(v, (double)VM_Peek<int32_t>(sp));
    return VM_PushValue(sp + 4, v);
}

// --- typed fast forms --------------------------------------------------------------------------------

namespace {

// Real operands give a real result: a value when either type is variable,
// else a double entry (as Place does for the real pairs).
template <uint32_t R, uint32_t L, typename Fn>
unsigned char* FastReal(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec, Fn fn,
                        VMHandler general) {
    double right, left;
    if (!VM_FastNumber<R>(sp, &right) || !VM_FastNumber<L>(sp + VM_FastBytes(R), &left))
        return general(word, sp, operand, exec);
    sp += VM_FastBytes(R) + VM_FastBytes(L);
    if constexpr (R == eVMT_Variable || L == eVMT_Variable) {
        RValue v;
        InitReal(v, fn(left, right));
        return VM_PushValue(sp, v);
    } else {
        return VM_Push<double>(sp, fn(left, right));
    }
}

template <uint32_t R, uint32_t L> struct FastAdd {
    static unsigned char* Run(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
        return FastReal<R, L>(
            word, sp, operand, exec, [](double a, double b) { return a + b; }, DoAdd);
    }
};
template <uint32_t R, uint32_t L> struct FastSub {
    static unsigned char* Run(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
        return FastReal<R, L>(
            word, sp, operand, exec, [](double a, double b) { return a - b; }, DoSub);
    }
};
template <uint32_t R, uint32_t L> struct FastMul {
    static unsigned char* Run(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
        return FastReal<R, L>(
            word, sp, operand, exec, [](double a, double b) { return a * b; }, DoMul);
    }
};

} // namespace

VMHandler VM_FastArithmetic(uint32_t word) {
    if (VM_Mode(word) != 0) return nullptr; // the script modes keep their own rules
    switch (VM_Opcode(word)) {
    case eVMO_Add:
        return VM_PickFast<FastAdd>(VM_Type1(word), VM_Type2(word));
    case eVMO_Sub:
        return VM_PickFast<FastSub>(VM_Type1(word), VM_Type2(word));
    case eVMO_Mul:
        return VM_PickFast<FastMul>(VM_Type1(word), VM_Type2(word));
    default:
        return nullptr;
    }
}
