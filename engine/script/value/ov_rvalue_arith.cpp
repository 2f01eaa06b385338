// The compound assignments of OvRValue beyond the inline number fast paths.
#include <cmath>
#include <cstdint>

#include "engine/script/value/conversions.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"

namespace {

// Integer arithmetic is done on unsigned values so that overflow wraps in
// two's complement instead of being undefined.
int32_t Add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int64_t Add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// Division by -1 is negation: the one overflowing quotient (MIN / -1) wraps
// to MIN and its remainder is 0, where the hardware division would trap.
// Callers have already refused a zero divisor.
int32_t Div32(int32_t a, int32_t b) {
    return b == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a / b;
}
int32_t Mod32(int32_t a, int32_t b) {
    return b == -1 ? 0 : a % b;
}
int64_t Div64(int64_t a, int64_t b) {
    return b == -1 ? static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(a)) : a / b;
}
int64_t Mod64(int64_t a, int64_t b) {
    return b == -1 ? 0 : a % b;
}

const char* TextOf(const RValue& v) {
    return v.pRefString != nullptr ? v.pRefString->m_thing : nullptr;
}

void Concatenate(OvRValue* left, const OvRValue& right) {
    char* joined = OvFRL_AddString(TextOf(*left), TextOf(right));
    OvCreateString(left, joined);
    OvFree(joined);
}

void AddToString() {
    OvError("unable to add a number to string");
}
void DivideByZero() {
    OvError("divide by zero");
}
void ModByZero() {
    OvError("unable to mod by 0");
}

} // namespace

OvRValue& OvRValue::addValue(const OvRValue& rhs) {
    uint32_t rk = KindOf(rhs);
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val += rhs.asReal();
        break;
    case VALUE_STRING:
        if (rk == VALUE_STRING)
            Concatenate(this, rhs);
        else
            AddToString();
        break;
    case VALUE_INT32:
        if (rk == VALUE_REAL)
            SetRealKeepFlags(*this, v32 + rhs.val);
        else if (rk == VALUE_INT32)
            v32 = Add32(v32, rhs.v32);
        else // an int64 gives its low word
            v32 = Add32(v32, INT32_RValue(&rhs));
        break;
    case VALUE_INT64:
        if (rk == VALUE_REAL)
            SetRealKeepFlags(*this, static_cast<double>(v64) + rhs.val);
        else if (rk == VALUE_INT32)
            v64 = Add64(v64, rhs.v32);
        else if (rk == VALUE_INT64)
            v64 = Add64(v64, rhs.v64);
        else
            v64 = Add64(v64, INT64_RValue(&rhs));
        break;
    default:
        OvOpError("+=", this, &rhs);
        break;
    }
    return *this;
}

OvRValue& OvRValue::subValue(const OvRValue& rhs) {
    uint32_t rk = KindOf(rhs);
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val -= rhs.asReal();
        break;
    case VALUE_STRING: {
        double left = REAL_RValue_Ex(this);
        double r = rhs.asReal();
        SetRealKeepFlags(*this, left - r);
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_REAL)
            SetRealKeepFlags(*this, v32 - rhs.val);
        else if (rk == VALUE_INT32)
            v32 = Sub32(v32, rhs.v32);
        else
            v32 = Sub32(v32, INT32_RValue(&rhs));
        break;
    case VALUE_INT64:
        if (rk == VALUE_REAL)
            SetRealKeepFlags(*this, static_cast<double>(v64) - rhs.val);
        else if (rk == VALUE_INT32)
            v64 = Sub64(v64, rhs.v32);
        else if (rk == VALUE_INT64)
            v64 = Sub64(v64, rhs.v64);
        else
            v64 = Sub64(v64, INT64_RValue(&rhs));
        break;
    default:
        OvOpError("-=", this, &rhs);
        break;
    }
    return *this;
}

OvRValue& OvRValue::mulValue(const OvRValue& rhs) {
    uint32_t rk = KindOf(rhs);
    uint32_t lk = KindOf(*this);
    if ((lk == VALUE_REAL || lk == VALUE_BOOL || lk == VALUE_INT32 || lk == VALUE_INT64) &&
        rk == VALUE_STRING) {
        OvDuplicateMultiply(this, rhs);
        return *this;
    }
    switch (lk) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val *= rhs.asReal();
        break;
    case VALUE_INT32:
        if (rk == VALUE_INT32)
            v32 = Mul32(v32, rhs.v32);
        else if (rk == VALUE_INT64)
            SetInt64KeepFlags(*this, Mul64(v32, rhs.v64));
        else
            SetRealKeepFlags(*this, v32 * rhs.asReal());
        break;
    case VALUE_INT64:
        if (rk == VALUE_INT32)
            v64 = Mul64(v64, rhs.v32);
        else if (rk == VALUE_INT64)
            v64 = Mul64(v64, rhs.v64);
        else
            SetRealKeepFlags(*this, static_cast<double>(v64) * rhs.asReal());
        break;
    default: // strings included: only a count times a string repeats
        OvOpError("*=", this, &rhs);
        break;
    }
    return *this;
}

OvRValue& OvRValue::divValue(const OvRValue& rhs) {
    uint32_t rk = KindOf(rhs);
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (rk == VALUE_PTR)
            OvOpError("/=", this, &rhs);
        else
            val /= rhs.asReal(); // IEEE: x / 0 is an infinity or NaN, no report
        break;
    case VALUE_STRING: {
        double left = REAL_RValue_Ex(this);
        double r = rhs.asReal();
        SetRealKeepFlags(*this, left / r);
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_INT32) {
            if (rhs.v32 == 0)
                DivideByZero();
            else
                v32 = Div32(v32, rhs.v32);
        } else if (rk == VALUE_INT64) {
            if (rhs.v64 == 0)
                DivideByZero();
            else
                SetInt64KeepFlags(*this, Div64(v32, rhs.v64));
        } else {
            SetRealKeepFlags(*this, v32 / rhs.asReal());
        }
        break;
    case VALUE_INT64:
        if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            int64_t r = rk == VALUE_INT32 ? rhs.v32 : rhs.v64;
            if (r == 0)
                DivideByZero();
            else
                v64 = Div64(v64, r);
        } else if (rk == VALUE_PTR) {
            OvOpError("/=", this, &rhs);
        } else {
            SetRealKeepFlags(*this, static_cast<double>(v64) / rhs.asReal());
        }
        break;
    default:
        OvOpError("/=", this, &rhs);
        break;
    }
    return *this;
}

OvRValue& OvRValue::modValue(const OvRValue& rhs) {
    uint32_t rk = KindOf(rhs);
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (rk == VALUE_PTR) {
            OvOpError("%=", this, &rhs);
        } else {
            double r = rhs.asReal();
            if (r == 0.0 && rk != VALUE_STRING) ModByZero();
            val = std::fmod(val, r);
        }
        break;
    case VALUE_STRING: {
        double left = REAL_RValue_Ex(this);
        double r = rhs.asReal();
        if (r == 0.0) ModByZero();
        SetRealKeepFlags(*this, std::fmod(left, r));
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_INT32) {
            if (rhs.v32 == 0)
                ModByZero();
            else
                v32 = Mod32(v32, rhs.v32);
        } else if (rk == VALUE_INT64) {
            if (rhs.v64 == 0)
                ModByZero();
            else
                SetInt64KeepFlags(*this, Mod64(v32, rhs.v64));
        } else if (rk == VALUE_PTR) {
            OvOpError("%=", this, &rhs);
        } else {
            double r = rhs.asReal();
            if (r == 0.0 && rk == VALUE_REAL) ModByZero();
            SetRealKeepFlags(*this, std::fmod(static_cast<double>(v32), r));
        }
        break;
    case VALUE_INT64:
        if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            int64_t r = rk == VALUE_INT32 ? rhs.v32 : rhs.v64;
            if (r == 0)
                ModByZero();
            else
                v64 = Mod64(v64, r);
        } else if (rk == VALUE_PTR) {
            OvOpError("%=", this, &rhs);
        } else {
            SetRealKeepFlags(*this, std::fmod(static_cast<double>(v64), rhs.asReal()));
        }
        break;
    default:
        OvOpError("%=", this, &rhs);
        break;
    }
    return *this;
}

OvRValue& OvRValue::addInt(int n) {
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val += n;
        break;
    case VALUE_STRING:
        AddToString();
        break;
    case VALUE_INT32:
        v32 = Add32(v32, n);
        break;
    case VALUE_INT64:
        v64 = Add64(v64, n);
        break;
    default: {
        OvRValue right(n);
        OvOpError("+=", this, &right);
        break;
    }
    }
    return *this;
}

OvRValue& OvRValue::addReal(double x) {
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val += x;
        break;
    case VALUE_STRING:
        AddToString();
        break;
    case VALUE_INT32:
        SetRealKeepFlags(*this, v32 + x);
        break;
    case VALUE_INT64:
        SetRealKeepFlags(*this, static_cast<double>(v64) + x);
        break;
    default: {
        OvRValue right = Real(x);
        OvOpError("+=", this, &right);
        break;
    }
    }
    return *this;
}

OvRValue& OvRValue::operator++() {
    switch (KindOf(*this)) {
    case VALUE_REAL:
        val += 1.0;
        break;
    case VALUE_BOOL:
        val += 1.0;
        kind = VALUE_REAL;
        break;
    case VALUE_INT32:
        v32 = Add32(v32, 1);
        break;
    case VALUE_INT64:
        v64 = Add64(v64, 1);
        break;
    case VALUE_STRING: {
        double left = REAL_RValue_Ex(this);
        SetRealKeepFlags(*this, left + 1.0);
        break;
    }
    default:
        OvOpError("++", this, this);
        break;
    }
    return *this;
}
