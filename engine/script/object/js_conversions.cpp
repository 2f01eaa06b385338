// Conversions and comparisons of the object model.
#include "engine/script/object/js_conversions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <utf8proc.h>

#include "engine/support/utf8.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"

const char radixChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char upperRadixChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsNumberKind(uint32_t k) {
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF;
}

bool IsNullStruct(const RValue& v) {
    return KindOf(v) == VALUE_OBJECT && v.pObj == nullptr;
}

const char* TextOf(const RValue& v) {
    const char* t = v.pRefString ? v.pRefString->m_thing : nullptr;
    return t ? t : "";
}

// The value of a number, int64 included, as a double.
double NumberValue(const RValue& v) {
    switch (KindOf(v)) {
    case VALUE_INT32:
    case VALUE_REF:
        return v.v32;
    case VALUE_INT64:
        return static_cast<double>(v.v64);
    default:
        return v.val;
    }
}

// A scratch value released when it goes out of scope, also when a report
// unwinds through the conversion.
struct Temp {
    RValue v;
    Temp() { InitUnset(v); }
    ~Temp() { FREE_RValue(&v); }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
};

// --- string to number ---------------------------------------------------------------

bool IsWhiteSpace(uint32_t cp) {
    if ((cp >= 9 && cp <= 13) || cp == 32 || cp == 160 || cp == 8232) return true;
    if (cp < 161 || cp > 0x10FFFF) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_MC:
        return true;
    default:
        return false;
    }
}

// utf8_extract_char never steps past the terminator, so a character cut short
// at the end of the text cannot walk off it.
const char* SkipWhiteSpace(const char* text) {
    for (;;) {
        const char* next = text;
        uint32_t cp = utf8_extract_char(&next);
        if (cp == 0 || !IsWhiteSpace(cp)) return text;
        text = next;
    }
}

void StringToNumber(RValue& out, const char* text, bool prefer64) {
    if (text == nullptr || *text == 0) return InitReal(out, 0.0);
    const char* p = SkipWhiteSpace(text);
    if (*p == 0) return InitReal(out, 0.0);

    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (getRadixChar(*p, 16) < 0) return InitReal(out, kNaN);
        uint64_t acc = 0; // wraps modulo 2^64 by design
        for (int d; *p != 0 && (d = getRadixChar(*p, 16)) >= 0; ++p)
            acc = acc * 16 + static_cast<uint64_t>(d);
        if (*SkipWhiteSpace(p) != 0) return InitReal(out, kNaN);
        auto value = static_cast<int64_t>(acc);
        if (!prefer64 && value >= INT32_MIN && value <= INT32_MAX)
            return InitReal(out, static_cast<double>(value));
        InitInt64(out, value);
        return;
    }

    double x = 0.0;
    const char* end = p;
    if (strncmp(p, "+Infinity", 9) == 0) {
        x = INFINITY;
        end = p + 9;
    } else if (strncmp(p, "-Infinity", 9) == 0) {
        x = -INFINITY;
        end = p + 9;
    } else if (strncmp(p, "Infinity", 8) == 0) {
        x = INFINITY;
        end = p + 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* stop = nullptr;
        x = strtod(p, &stop);
        end = stop;
    }
    if (end == p || *SkipWhiteSpace(end) != 0) return InitReal(out, kNaN);
    InitReal(out, x);
}

// Primitive for the comparisons: x or y made primitive into dst.
int ComparePrimitive(RValue& dst, const RValue& src) {
    static const char kFailed[] = "Comparison failed to convert left argument to primitive value.";
    uint32_t k = KindOf(src);
    if (F_JS_IsPrimitive(src)) {
        COPY_RValue(&dst, &src);
        return 0;
    }
    if (k == VALUE_OBJECT) {
        if (src.pObj == nullptr) {
            dst.kind = VALUE_NULL;
            dst.v64 = 0;
            return 0;
        }
        int code = F_JS_Object_DefaultValue(src.pObj, dst, JS_HINT_NUMBER);
        if (code == 2) return 2;
        if (code == 0) return 0;
        OvErrorC(kFailed);
        return 1;
    }
    OvError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(k));
    OvErrorC(kFailed);
    return 1;
}

// x < y for two texts: prefixes first, then code points side by side.
bool StringLess(const char* x, const char* y) {
    size_t nx = strlen(x), ny = strlen(y);
    if (ny <= nx && memcmp(x, y, ny) == 0) return false;
    if (nx < ny && memcmp(x, y, nx) == 0) return true;
    CCodepointIterator_UTF8 ix(x), iy(y);
    for (;;) {
        int cx = ix.GetNext(), cy = iy.GetNext();
        if (cx != cy) return cx < cy;
        // Decoding without validation drops bits of malformed continuation
        // bytes, so two different texts can decode alike; order them by bytes.
        if (cx == 0) return strcmp(x, y) < 0;
    }
}

bool NumbersEqual(const RValue& x, const RValue& y) {
    uint32_t kx = KindOf(x), ky = KindOf(y);
    bool ix = kx != VALUE_REAL, iy = ky != VALUE_REAL;
    if (ix && iy) {
        int64_t a = kx == VALUE_INT64 ? x.v64 : x.v32;
        int64_t b = ky == VALUE_INT64 ? y.v64 : y.v32;
        return a == b;
    }
    return NumberValue(x) == NumberValue(y); // NaN never equal
}

// Same kind (numbers counted as one kind).
bool SameKindEqual(const RValue& x, const RValue& y) {
    switch (KindOf(x)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return NumbersEqual(x, y);
    case VALUE_STRING:
        return strcmp(TextOf(x), TextOf(y)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return x.pObj == y.pObj;
    case VALUE_BOOL:
        return x.val == y.val;
    default:
        return false;
    }
}

enum class Side { Left, Right };

int ToNumberForEquality(RValue& dst, const RValue& src, Side side) {
    int code = F_JS_ToNumber(dst, src, false);
    if (code == 1)
        OvErrorC(side == Side::Left ? "Failed to convert left-hand-side of == to a number."
                                    : "Failed to convert right-hand-side of == to a number.");
    return code;
}

int ToPrimitiveForEquality(RValue& dst, OvObjectBase* obj, Side side) {
    int code = F_JS_Object_DefaultValue(obj, dst, JS_HINT_NUMBER);
    // A left-hand object gets a second chance: its methods run once more.
    if (code == 1 && side == Side::Left) code = F_JS_Object_DefaultValue(obj, dst, JS_HINT_NUMBER);
    if (code == 1)
        OvErrorC(side == Side::Left ? "Failed to convert left-hand-side of == to a primitive."
                                    : "Failed to convert right-hand-side of == to a primitive.");
    return code;
}

// Shortest round-trip digits and decimal exponent of a finite, non-zero |x|:
// value = 0.digits x 10^decpt. ndig > 0 limits the digits (trailing zeros dropped).
int ShortestDigits(double x, int ndig, char* digits, int* decpt) {
    char sci[64];
    std::to_chars_result r =
        ndig > 0 ? std::to_chars(sci, sci + sizeof sci - 1, x, std::chars_format::scientific, ndig - 1)
                 : std::to_chars(sci, sci + sizeof sci - 1, x, std::chars_format::scientific);
    *r.ptr = 0; // to_chars does not terminate; atoi below reads the exponent up to here
    const char* e = static_cast<const char*>(memchr(sci, 'e', static_cast<size_t>(r.ptr - sci)));
    int n = 0;
    for (const char* p = sci; p < e; ++p)
        if (*p >= '0' && *p <= '9') digits[n++] = *p;
    while (n > 1 && digits[n - 1] == '0')
        --n;
    digits[n] = 0;
    *decpt = atoi(e + 1) + 1;
    return n;
}

} // namespace

// --- conversions ------------------------------------------------------------------

bool JS_ToBoolean(const RValue& v) {
    switch (KindOf(v)) {
    case VALUE_REAL:
        return !(v.val == 0.0 || std::isnan(v.val));
    case VALUE_INT32:
    case VALUE_REF:
        return v.v32 != 0;
    case VALUE_INT64:
        return v.v64 != 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return false;
    case VALUE_STRING:
        return *TextOf(v) != 0;
    case VALUE_OBJECT:
        return v.pObj != nullptr;
    case VALUE_BOOL:
        return v.val != 0.0;
    default:
        OvError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(KindOf(v)));
        return false;
    }
}

int F_JS_ToNumber(RValue& out, const RValue& v, bool prefer64) {
    switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        InitReal(out, v.val);
        return 0;
    case VALUE_INT32:
    case VALUE_REF:
        InitReal(out, static_cast<double>(v.v32));
        return 0;
    case VALUE_INT64:
        InitReal(out, static_cast<double>(v.v64));
        return 0;
    case VALUE_NULL:
        InitReal(out, 0.0);
        return 0;
    case VALUE_UNDEFINED:
        InitReal(out, 0.0);
        return 0;
    case VALUE_STRING:
        StringToNumber(out, v.pRefString ? v.pRefString->m_thing : nullptr, prefer64);
        return 0;
    case VALUE_OBJECT: {
        OvObjectBase* obj = v.pObj;
        if (obj == nullptr) {
            InitReal(out, 0.0);
            return 0;
        }
        if (obj->m_kind == OBJECT_KIND_INSTANCE) {
            InitReal(out, static_cast<double>(static_cast<CInstance*>(obj)->i_id));
            return 0;
        }
        Temp prim;
        int code = F_JS_Object_DefaultValue(obj, prim.v, JS_HINT_NUMBER);
        if (code != 0) return code;
        return F_JS_ToNumber(out, prim.v, prefer64) == 1 ? 1 : 0;
    }
    default:
        return 0;
    }
}

int F_JS_ToPrimitive(RValue& out, const RValue& v, int hint) {
    if (F_JS_IsPrimitive(v)) {
        if (&out == &v) return 0;
        FREE_RValue(&out);
        COPY_RValue(&out, &v);
        return 0;
    }
    if (KindOf(v) == VALUE_OBJECT) {
        if (v.pObj == nullptr) {
            FREE_RValue(&out);
            InitKind(out, VALUE_NULL);
            return 0;
        }
        return F_JS_Object_DefaultValue(v.pObj, out, hint);
    }
    OvError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(KindOf(v)));
    return 1;
}

int F_JS_Object_DefaultValue(OvObjectBase* obj, RValue& out, int hint) {
    const char* order[2] = {"valueOf", "toString"};
    bool stringFirst = hint == JS_HINT_STRING;
    if (hint != 0 && hint != 1 && hint != 7 && hint != 10)
        stringFirst = obj->m_pClassName != nullptr && strcmp(obj->m_pClassName, "Date") == 0;
    if (stringFirst) std::swap(order[0], order[1]);

    for (const char* name : order) {
        RValue member;
        InitUnset(member);
        F_JS_Object_Get(obj, &member, name); // a raw copy: no reference to drop
        uint32_t k = KindOf(member);
        if (k == VALUE_OBJECT) {
            if (member.pObj == nullptr || member.pObj->m_kind != OBJECT_KIND_SCRIPTREF) continue;
            Temp result;
            result.v.kind = VALUE_UNDEFINED;
            int code = Call_ScriptRef(obj, obj, &result.v, static_cast<CScriptRef*>(member.pObj), 0, nullptr);
            if (code == 2) return 2;
            if (F_JS_IsPrimitive(result.v)) {
                FREE_RValue(&out);
                out = result.v; // moved: the temporary no longer owns it
                result.v.kind = VALUE_UNSET;
                return 0;
            }
            continue;
        }
        if (k == VALUE_UNSET || F_JS_IsPrimitive(member)) continue;
        OvError("unhandled type for JS_IsCallable %d", static_cast<int>(k));
    }
    return 1;
}

namespace {

// The 64-bit integer of a finite, non-zero number (int64 taken exactly), or
// INT64_MIN (low bits 0) for magnitudes of 2^63 and more.
bool IntegerOf(const RValue& n, int64_t& out) {
    if (KindOf(n) == VALUE_INT64) {
        out = n.v64;
        return out != 0;
    }
    double x = n.val;
    if (std::isnan(x) || std::isinf(x) || x == 0.0) return false;
    double t = std::trunc(x);
    out = (t >= -9223372036854775808.0 && t < 9223372036854775808.0) ? static_cast<int64_t>(t) : INT64_MIN;
    return true;
}

int ToInt32Or64(RValue& out, const RValue& v, bool isSigned) {
    Temp n;
    int code = F_JS_ToNumber(n.v, v, false);
    if (code != 0) return code;
    InitReal(out, 0.0);
    int64_t i = 0;
    if (!IntegerOf(n.v, i)) return 0;
    uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(i));
    if (isSigned)
        out.val = u >= 2147483648u ? static_cast<double>(u) - 4294967296.0 : static_cast<double>(u);
    else
        out.val = static_cast<double>(u);
    return 0;
}

} // namespace

int F_JS_ToInt32(RValue& out, const RValue& v) {
    return ToInt32Or64(out, v, true);
}

int F_JS_ToUint32(RValue& out, const RValue& v) {
    return ToInt32Or64(out, v, false);
}

double F_JS_ToInteger(const RValue& v) {
    Temp n;
    if (F_JS_ToNumber(n.v, v, false) != 0) return 0.0;
    uint32_t k = KindOf(n.v);
    if (k != VALUE_REAL && k != VALUE_INT64) return 0.0; // no number came out
    double x = NumberValue(n.v);
    if (std::isnan(x)) return 0.0;
    if (x == 0.0 || std::isinf(x)) return x;
    return std::trunc(x);
}

int F_JS_ToString(RValue& out, const RValue* v) {
    InitUnset(out);
    uint32_t k = KindOf(*v);
    switch (k) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: {
        double x = NumberValue(*v);
        char text[256];
        if (x == 0.0) x = 0.0; // -0 prints as "0"
        g_dfmt(text, &x, 0, sizeof text);
        OvCreateString(&out, text);
        return 0;
    }
    case VALUE_STRING:
        COPY_RValue(&out, v);
        return 0;
    case VALUE_UNDEFINED:
        OvCreateString(&out, "undefined");
        return 0;
    case VALUE_NULL:
        OvCreateString(&out, "null");
        return 0;
    case VALUE_BOOL:
        OvCreateString(&out, v->val == 0.0 ? "false" : "true");
        return 0;
    case VALUE_OBJECT: {
        if (v->pObj == nullptr) {
            OvCreateString(&out, "null");
            return 0;
        }
        Temp prim;
        int code = F_JS_Object_DefaultValue(v->pObj, prim.v, JS_HINT_STRING);
        if (code != 0) return code;
        if (F_JS_ToString(out, &prim.v) != 0) return 1;
        return 0;
    }
    default:
        OvCreateString(&out, "[[unknown]]");
        return 0;
    }
}

bool ovisinf(const RValue& v) {
    return ((static_cast<uint64_t>(v.v64) >> 52) & 0x7FF) == 0x7FF;
}

bool F_JS_IsPrimitive(const RValue& v) {
    return RValueIsPrimitiveKind(KindOf(v));
}

bool IsNotCompatibleKind(int a, int b) {
    if (a == b) return false;
    if (RValueIsNumericKind(static_cast<uint32_t>(a)) && b >= 0 && b <= 15)
        return !RValueIsNumericKind(static_cast<uint32_t>(b));
    return true;
}

// --- comparisons --------------------------------------------------------------------

int JS_Global_abstractRelationalComparison(RValue& out, const RValue& x, const RValue& y, bool leftFirst) {
    out.kind = VALUE_REAL;
    Temp px, py;
    if (leftFirst) {
        if (int code = ComparePrimitive(px.v, x)) return code;
        if (int code = ComparePrimitive(py.v, y)) return code;
    } else {
        if (int code = ComparePrimitive(py.v, y)) return code;
        if (int code = ComparePrimitive(px.v, x)) return code;
    }

    bool less;
    if (KindOf(px.v) == VALUE_STRING && KindOf(py.v) == VALUE_STRING) {
        less = StringLess(TextOf(px.v), TextOf(py.v));
    } else {
        Temp tx, ty;
        F_JS_ToNumber(tx.v, px.v, false);
        F_JS_ToNumber(ty.v, py.v, false);
        double nx = NumberValue(tx.v), ny = NumberValue(ty.v);
        if (std::isnan(nx) || std::isnan(ny)) {
            out.kind = VALUE_UNDEFINED;
            return 0;
        }
        if (nx == ny || nx == INFINITY)
            less = false;
        else if (ny == INFINITY)
            less = true;
        else if (ny == -INFINITY)
            less = false;
        else if (nx == -INFINITY)
            less = true;
        else
            less = nx < ny;
    }
    out.val = less ? 1.0 : 0.0;
    return 0;
}

int JS_Global_abstractEqualityComparison(RValue& out, const RValue& xIn, const RValue& yIn) {
    // The null struct takes part as null.
    RValue nullValue;
    InitKind(nullValue, VALUE_NULL);
    const RValue& x = IsNullStruct(xIn) ? nullValue : xIn;
    const RValue& y = IsNullStruct(yIn) ? nullValue : yIn;
    uint32_t kx = KindOf(x), ky = KindOf(y);

    if (kx == ky || (IsNumberKind(kx) && IsNumberKind(ky))) {
        out.val = SameKindEqual(x, y) ? 1.0 : 0.0;
        return 0;
    }
    if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) {
        out.val = 1.0;
        return 0;
    }
    Temp t;
    if (IsNumberKind(kx) && ky == VALUE_STRING) {
        if (int code = ToNumberForEquality(t.v, y, Side::Right)) return code;
        return JS_Global_abstractEqualityComparison(out, x, t.v);
    }
    if (kx == VALUE_STRING && IsNumberKind(ky)) {
        if (int code = ToNumberForEquality(t.v, x, Side::Left)) return code;
        return JS_Global_abstractEqualityComparison(out, t.v, y);
    }
    if (kx == VALUE_BOOL) {
        if (int code = ToNumberForEquality(t.v, x, Side::Left)) return code;
        return JS_Global_abstractEqualityComparison(out, t.v, y);
    }
    if (ky == VALUE_BOOL) {
        if (int code = ToNumberForEquality(t.v, y, Side::Right)) return code;
        return JS_Global_abstractEqualityComparison(out, x, t.v);
    }
    if ((IsNumberKind(kx) || kx == VALUE_STRING) && ky == VALUE_OBJECT) {
        if (int code = ToPrimitiveForEquality(t.v, y.pObj, Side::Right)) return code;
        return JS_Global_abstractEqualityComparison(out, x, t.v);
    }
    if (kx == VALUE_OBJECT && (IsNumberKind(ky) || ky == VALUE_STRING)) {
        if (int code = ToPrimitiveForEquality(t.v, x.pObj, Side::Left)) return code;
        return JS_Global_abstractEqualityComparison(out, t.v, y);
    }
    out.val = 0.0;
    return 0;
}

bool JS_Global_abstractStrictEqualityComparison(const RValue& x, const RValue& y) {
    uint32_t kx = KindOf(x), ky = KindOf(y);
    if (kx != ky && !(RValueIsNumericKind(kx) && RValueIsNumericKind(ky))) return false;
    switch (kx) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        if (ky != VALUE_REAL && ky != VALUE_BOOL) return NumbersEqual(x, y);
        return NumberValue(x) == y.val;
    case VALUE_STRING:
        return strcmp(TextOf(x), TextOf(y)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return x.pObj == y.pObj;
    case VALUE_BOOL:
        return x.val == NumberValue(y);
    default:
        return false;
    }
}

// --- text helpers -----------------------------------------------------------------

char* g_dfmt(char* buf, const double* d, int ndig, size_t bufsize) {
    double x = *d;
    char text[64];
    char* b = text;
    if (std::isnan(x)) {
        strcpy(b, "NaN");
        b += 3;
    } else {
        if (std::signbit(x)) *b++ = '-';
        if (std::isinf(x)) {
            strcpy(b, "Infinity");
            b += 8;
        } else if (x == 0.0) {
            *b++ = '0';
        } else {
            char digits[32];
            int decpt = 0;
            int n = ShortestDigits(std::fabs(x), ndig, digits, &decpt);
            const char* s = digits;
            if (decpt <= -4 || decpt > n + 5) {
                *b++ = *s++;
                if (*s) {
                    *b++ = '.';
                    while (*s)
                        *b++ = *s++;
                }
                // The exponent has a sign and at least two digits: 1e21 is
                // "1e+21", 1e6 "1e+06", 1e-7 "1e-07".
                *b++ = 'e';
                int e = decpt - 1;
                if (e < 0) {
                    *b++ = '-';
                    e = -e;
                } else {
                    *b++ = '+';
                }
                if (e < 10) *b++ = '0';
                auto r = std::to_chars(b, text + sizeof text, e);
                b = r.ptr;
            } else if (decpt <= 0) {
                *b++ = '.';
                for (; decpt < 0; ++decpt)
                    *b++ = '0';
                while (*s)
                    *b++ = *s++;
            } else {
                while (*s) {
                    *b++ = *s++;
                    if (--decpt == 0 && *s) *b++ = '.';
                }
                for (; decpt > 0; --decpt)
                    *b++ = '0';
            }
        }
    }
    *b = 0;
    size_t len = static_cast<size_t>(b - text);
    if (buf == nullptr || bufsize < len + 1) return nullptr;
    memcpy(buf, text, len + 1);
    return buf + len;
}

CCodepointIterator_UTF8::CCodepointIterator_UTF8(const char* text)
    : m_start(text), m_pos(text), m_length(text ? strlen(text) : 0) {}

int CCodepointIterator_UTF8::GetNext() {
    if (m_pos == nullptr) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(m_pos);
    unsigned b0 = p[0];
    if (b0 == 0) return 0; // stays on the terminator
    if (b0 < 0x80) {
        ++m_pos;
        return static_cast<int>(b0);
    }
    int size = (b0 & 0x10) ? 4 : (b0 & 0x20) ? 3 : 2;
    // Continuation bytes up to the terminator; the missing ones read as zero.
    unsigned c[4] = {b0, 0, 0, 0};
    int used = 1;
    for (; used < size && p[used] != 0; ++used)
        c[used] = p[used];
    m_pos += used;
    switch (size) {
    case 4:
        return static_cast<int>((c[0] & 7) << 18 | (c[1] & 0x3F) << 12 | (c[2] & 0x3F) << 6 | (c[3] & 0x3F));
    case 3:
        return static_cast<int>((c[0] & 0xF) << 12 | (c[1] & 0x3F) << 6 | (c[2] & 0x3F));
    default:
        return static_cast<int>((c[0] & 0x1F) << 6 | (c[1] & 0x3F));
    }
}

int CodepointToUTF16(int cp, uint16_t& first, uint16_t& second) {
    if (cp > 0xFFFF) {
        first = static_cast<uint16_t>(0xD800 | (((cp - 0x10000) >> 10) & 0x3FF));
        second = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
        return 2;
    }
    first = static_cast<uint16_t>(cp);
    return 1;
}

int getRadixChar(char c, int radix) {
    for (int i = 0; i < radix && i < 36; ++i)
        if (radixChars[i] == c || upperRadixChars[i] == c) return i;
    return -1;
}

bool isValidRadixChar(char c, int radix) {
    return getRadixChar(c, radix) >= 0;
}
