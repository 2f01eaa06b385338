// OvCompareVal, the data-structure tolerance and DoOperation.
#include "engine/script/value/value_compare.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/script/value/conversions.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"

double theprec = 0.00000001;
double g_FRLMathEpsilon = 0.00001;

namespace {

// Kind bits, for set tests: bit k stands for kind k (the unset marker, 0xFFFFFF,
// has a bit of its own).
constexpr uint32_t kUnsetBit = 1u << 16;
constexpr uint32_t Bit(uint32_t kind) {
    return kind == VALUE_UNSET ? kUnsetBit : (kind < 16 ? 1u << kind : 0u);
}

constexpr uint32_t kNumberLike = Bit(VALUE_REAL) | Bit(VALUE_OBJECT) | Bit(VALUE_INT32) | Bit(VALUE_INT64) |
                                 Bit(VALUE_BOOL) | Bit(VALUE_REF);
constexpr uint32_t kUnsetClash = kNumberLike | kUnsetBit | Bit(VALUE_ARRAY);

// One switch key per kind pair; codes above 15 (unset, unknown) share key 31
// and so fall to the default rule.
constexpr uint32_t Pair(uint32_t l, uint32_t r) {
    return ((l < 16 ? l : 31) << 5) | (r < 16 ? r : 31);
}

template <typename T> int Order(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// -1 for a negative d, else 1 (a NaN d counts as not negative).
int SignOf(double d) {
    return d < 0 ? -1 : 1;
}

int WithinTolerance(double d, double tolerance) {
    return std::fabs(d) <= tolerance ? 0 : SignOf(d);
}

const char* TextOf(const RValue& v) {
    const char* text = v.pRefString ? v.pRefString->m_thing : nullptr;
    return text ? text : "";
}

int CompareNumberString(double number, const RValue& str, bool numberLeft, bool strict) {
    bool failed = false;
    double read = ConvertStringToDouble(TextOf(str), strict, &failed);
    if (failed) return 1;
    double d = numberLeft ? number - read : read - number;
    if (std::isnan(d) && std::isinf(number) && std::isinf(read)) return 0;
    return d == 0.0 ? 0 : SignOf(d);
}

int CompareStrings(const RValue& lhs, const RValue& rhs) {
    const char* a = lhs.pRefString ? lhs.pRefString->m_thing : nullptr;
    const char* b = rhs.pRefString ? rhs.pRefString->m_thing : nullptr;
    // A string without text equals an empty one and merely differs from others.
    if (a == nullptr || b == nullptr) {
        const char* other = a ? a : b;
        return (other == nullptr || *other == 0) ? 0 : 1;
    }
    int c = strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int OvCompareVal(const RValue& lhs, const RValue& rhs, double tolerance, bool strict) {
    const uint32_t L = lhs.kind & MASK_KIND_RVALUE;
    const uint32_t R = rhs.kind & MASK_KIND_RVALUE;

    if ((L == VALUE_UNSET && (Bit(R) & kUnsetClash)) || (R == VALUE_UNSET && (Bit(L) & kUnsetClash))) {
        OvError("Cannot compare unset variables");
        return 0;
    }
    if ((L == VALUE_ARRAY && (Bit(R) & kNumberLike)) || (R == VALUE_ARRAY && (Bit(L) & kNumberLike))) {
        if (strict) OvError("Illegal array use");
        return 1;
    }
    if ((L == VALUE_UNDEFINED && (Bit(R) & kNumberLike)) || (R == VALUE_UNDEFINED && (Bit(L) & kNumberLike)))
        return -2;

    switch (Pair(L, R)) {
    case Pair(VALUE_REAL, VALUE_REAL):
    case Pair(VALUE_REAL, VALUE_BOOL):
    case Pair(VALUE_BOOL, VALUE_REAL):
    case Pair(VALUE_BOOL, VALUE_BOOL):
        return OvCompareNumbers(lhs.val, rhs.val, tolerance);
    case Pair(VALUE_REAL, VALUE_INT64):
        return WithinTolerance(lhs.val - static_cast<double>(rhs.v64), tolerance);
    case Pair(VALUE_INT64, VALUE_REAL):
        return WithinTolerance(static_cast<double>(lhs.v64) - rhs.val, tolerance);

    // A number against a 32-bit integer is compared in single precision.
    case Pair(VALUE_REAL, VALUE_INT32):
    case Pair(VALUE_REAL, VALUE_REF): {
        float d = static_cast<float>(lhs.val) - static_cast<float>(rhs.v32);
        return WithinTolerance(d, tolerance);
    }
    case Pair(VALUE_INT32, VALUE_REAL):
    case Pair(VALUE_REF, VALUE_REAL): {
        float d = static_cast<float>(lhs.v32) - static_cast<float>(rhs.val);
        return WithinTolerance(d, tolerance);
    }

    case Pair(VALUE_REAL, VALUE_STRING):
        return CompareNumberString(lhs.val, rhs, true, strict);
    case Pair(VALUE_STRING, VALUE_REAL):
        return CompareNumberString(rhs.val, lhs, false, strict);

    case Pair(VALUE_STRING, VALUE_STRING):
        return CompareStrings(lhs, rhs);

    case Pair(VALUE_STRING, VALUE_INT32):
    case Pair(VALUE_STRING, VALUE_REF): {
        bool failed = false;
        auto read =
            static_cast<int32_t>(static_cast<uint32_t>(ConvertStringToInt64(TextOf(lhs), strict, &failed)));
        return failed ? 1 : Order(read, rhs.v32);
    }
    case Pair(VALUE_INT32, VALUE_STRING):
    case Pair(VALUE_REF, VALUE_STRING): {
        bool failed = false;
        auto read =
            static_cast<int32_t>(static_cast<uint32_t>(ConvertStringToInt64(TextOf(rhs), strict, &failed)));
        return failed ? 1 : Order(lhs.v32, read);
    }
    case Pair(VALUE_STRING, VALUE_INT64): {
        bool failed = false;
        int64_t read = ConvertStringToInt64(TextOf(lhs), strict, &failed);
        return failed ? 1 : Order(read, rhs.v64);
    }
    case Pair(VALUE_INT64, VALUE_STRING): {
        bool failed = false;
        int64_t read = ConvertStringToInt64(TextOf(rhs), strict, &failed);
        return failed ? 1 : Order(lhs.v64, read);
    }
    case Pair(VALUE_STRING, VALUE_BOOL): {
        bool failed = false;
        int64_t read = ConvertStringToBool(TextOf(lhs), strict, &failed) ? 1 : 0;
        return failed ? 1 : Order(read, OvTruncToInt64(rhs.val));
    }
    case Pair(VALUE_BOOL, VALUE_STRING): {
        bool failed = false;
        int64_t read = ConvertStringToBool(TextOf(rhs), strict, &failed) ? 1 : 0;
        return failed ? 1 : Order(OvTruncToInt64(lhs.val), read);
    }

    case Pair(VALUE_INT32, VALUE_INT32):
        return Order(lhs.v32, rhs.v32);
    case Pair(VALUE_INT64, VALUE_INT64):
    case Pair(VALUE_REF, VALUE_REF):
        return Order(lhs.v64, rhs.v64);
    case Pair(VALUE_INT32, VALUE_INT64):
    case Pair(VALUE_REF, VALUE_INT64):
        return Order(static_cast<int64_t>(lhs.v32), rhs.v64);
    case Pair(VALUE_INT64, VALUE_INT32):
    case Pair(VALUE_INT64, VALUE_REF):
        return Order(lhs.v64, static_cast<int64_t>(rhs.v32));
    case Pair(VALUE_INT32, VALUE_BOOL):
    case Pair(VALUE_REF, VALUE_BOOL):
        return Order(lhs.v32, OvTruncToInt32(rhs.val));
    case Pair(VALUE_BOOL, VALUE_INT32):
    case Pair(VALUE_BOOL, VALUE_REF):
        return Order(OvTruncToInt32(lhs.val), rhs.v32);
    case Pair(VALUE_INT64, VALUE_BOOL):
        return Order(lhs.v64, OvTruncToInt64(rhs.val));
    case Pair(VALUE_BOOL, VALUE_INT64):
        return Order(OvTruncToInt64(lhs.val), rhs.v64);

    case Pair(VALUE_ARRAY, VALUE_ARRAY):
        return (lhs.pRefArray != nullptr && lhs.pRefArray == rhs.pRefArray) ? 0 : 1;
    case Pair(VALUE_ARRAY, VALUE_UNDEFINED):
        return lhs.pRefArray == nullptr ? 0 : 1;
    case Pair(VALUE_UNDEFINED, VALUE_ARRAY):
        return rhs.pRefArray == nullptr ? 0 : 1;

    // Addresses order in reverse: a lower left address gives 1.
    case Pair(VALUE_PTR, VALUE_PTR):
    case Pair(VALUE_OBJECT, VALUE_OBJECT): {
        auto a = reinterpret_cast<uintptr_t>(lhs.ptr), b = reinterpret_cast<uintptr_t>(rhs.ptr);
        return a == b ? 0 : (a < b ? 1 : -1);
    }
    case Pair(VALUE_UNDEFINED, VALUE_UNDEFINED):
        return 0;
    default:
        return L == VALUE_REAL ? -1 : 1;
    }
}

double DS_SetPrecision(double x) {
    theprec = std::fabs(x);
    return theprec;
}

namespace {

void SetCell(RValue* cell, const RValue* operand) {
    if (cell == operand) return;
    // Snapshot first: the operand may live inside what the cell releases.
    RValue copy = *operand;
    FREE_RValue(cell);
    COPY_RValue(cell, &copy);
}

} // namespace

void DoOperation(int op, RValue* cell, const RValue* operand) {
    const bool cellString = cell->kind == VALUE_STRING;
    const bool operandString = operand->kind == VALUE_STRING;
    switch (op) {
    case 1:
        SetCell(cell, operand);
        return;
    case 2: {
        if (cellString && operandString) {
            // The joined text is kept whole.
            char* joined = OvFRL_AddString(TextOf(*cell), TextOf(*operand));
            OvCreateString(cell, joined);
            OvFree(joined);
            return;
        }
        if (cellString || operandString || (cell->kind & MASK_KIND_RVALUE) == VALUE_OBJECT ||
            (operand->kind & MASK_KIND_RVALUE) == VALUE_OBJECT) {
            SetCell(cell, operand);
            return;
        }
        double sum = cell->asReal() + operand->asReal();
        SetRealKeepFlags(*cell, sum);
        return;
    }
    case 3: {
        if (cellString || operandString) return;
        double product = cell->asReal() * operand->asReal();
        SetRealKeepFlags(*cell, product);
        return;
    }
    default:
        return;
    }
}
