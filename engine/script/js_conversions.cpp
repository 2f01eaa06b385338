// ToNumber for the value conversions: primitives here, objects through a hook.
#include "engine/script/js_conversions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <utf8proc.h>

#include "engine/builtins/utf8.h"
#include "engine/script/ref_string.h"

OvObjectToNumberFn g_pObjectToNumberHook = nullptr;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// White space of the conversion: 9-13, 32, 160, 8232, and from 161 up the
// separator, control, format, surrogate, private-use and spacing-mark categories.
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

const char* SkipWhiteSpace(const char* text) {
    for (;;) {
        const char* next = text;
        uint32_t cp = utf8_extract_char(&next); // stops at the terminator
        if (cp == 0 || !IsWhiteSpace(cp)) return text;
        text = next;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void SetReal(RValue& out, double x) {
    out.val = x;
    out.kind = VALUE_REAL;
}

void StringToNumber(RValue& out, const char* text, bool prefer64) {
    if (text == nullptr || *text == 0) return SetReal(out, 0.0);
    const char* p = SkipWhiteSpace(text);
    if (*p == 0) return SetReal(out, 0.0);

    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (HexDigit(*p) < 0) return SetReal(out, kNaN);
        uint64_t acc = 0;
        for (int d; (d = HexDigit(*p)) >= 0; ++p)
            acc = acc * 16 + static_cast<uint64_t>(d);
        if (*SkipWhiteSpace(p) != 0) return SetReal(out, kNaN);
        auto value = static_cast<int64_t>(acc);
        if (!prefer64 && value >= INT32_MIN && value <= INT32_MAX)
            return SetReal(out, static_cast<double>(value));
        out.v64 = value;
        out.kind = VALUE_INT64;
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
    if (end == p || *SkipWhiteSpace(end) != 0) return SetReal(out, kNaN);
    SetReal(out, x);
}

} // namespace

int F_JS_ToNumber(RValue& out, const RValue& v, bool prefer64) {
    switch (v.kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
    case VALUE_BOOL:
        SetReal(out, v.val);
        return 0;
    case VALUE_INT32:
    case VALUE_REF:
        SetReal(out, static_cast<double>(v.v32));
        return 0;
    case VALUE_INT64:
        SetReal(out, static_cast<double>(v.v64));
        return 0;
    case VALUE_NULL:
        SetReal(out, 0.0);
        return 0;
    case VALUE_UNDEFINED:
        out.v64 = 0;
        out.flags = 0;
        out.kind = VALUE_REAL;
        return 0;
    case VALUE_STRING:
        StringToNumber(out, v.pRefString ? v.pRefString->m_thing : nullptr, prefer64);
        return 0;
    case VALUE_OBJECT:
        if (g_pObjectToNumberHook) return g_pObjectToNumberHook(out, v, prefer64);
        SetReal(out, kNaN);
        return 0;
    default:
        return 0;
    }
}
