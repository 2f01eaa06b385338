// Value conversions, string parsers and the builtins' argument readers.
#include "engine/script/value/conversions.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/script/code/function_table.h"
#include "engine/script/object/js_conversions.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/bytes/crc32.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/scoped_block.h"

RFunction* g_pFunction = nullptr;

namespace {

// The text of a string value, or null when it has no record or text.
const char* StringText(const RValue* v) {
    return v->pRefString ? v->pRefString->m_thing : nullptr;
}

// A string, struct or method converted by F_JS_ToNumber, as a fresh number
// value (real or int64). The temporary starts as NaN, and a conversion that
// gives anything but a number reads as NaN, so callers read it exactly once.
RValue AsNumberValue(const RValue* v, bool prefer64) {
    RValue tmp;
    InitReal(tmp, NAN);
    F_JS_ToNumber(tmp, *v, prefer64);
    uint32_t kind = tmp.kind & MASK_KIND_RVALUE;
    if (kind != VALUE_REAL && kind != VALUE_INT64) SetReal(tmp, NAN);
    return tmp;
}

} // namespace

// --- conversions ------------------------------------------------------------

int32_t INT32_RValue(const RValue* v) {
    switch (KindOf(*v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return OvTruncToInt32(v->val);
    case VALUE_STRING: {
        const char* text = StringText(v);
        if (text == nullptr) return 0;
        int n = 0;
        if (tryParseInt32(text, n)) return n;
        OvError("unable to convert string \"%s\" to integer", text);
        return 0;
    }
    case VALUE_ARRAY:
        OvError("I32 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT64:
        return static_cast<int32_t>(static_cast<uint32_t>(v->v64));
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_UNDEFINED:
        OvError("I32 argument is undefined");
        return 0;
    case VALUE_OBJECT: {
        RValue n = AsNumberValue(v, false);
        return INT32_RValue(&n);
    }
    case VALUE_UNSET:
        OvError("I32 argument is unset");
        return 0;
    default:
        OvError("I32 argument incorrect type %d", static_cast<int>(KindOf(*v)));
        return 0;
    }
}

int64_t INT64_RValue(const RValue* v) {
    switch (KindOf(*v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return OvTruncToInt64(v->val);
    case VALUE_STRING: {
        const char* text = StringText(v);
        if (text == nullptr) return 0;
        long long n = 0;
        if (tryParseInt64(text, n)) return n;
        OvError("unable to convert string \"%s\" to int64", text);
        return 0;
    }
    case VALUE_ARRAY:
        OvError("INT64 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT64:
        return v->v64;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_UNDEFINED:
        OvError("I64 argument is undefined");
        return 0;
    case VALUE_OBJECT: {
        RValue n = AsNumberValue(v, false);
        return INT64_RValue(&n);
    }
    case VALUE_UNSET:
        OvError("I64 argument is unset");
        return 0;
    default:
        OvError("I64 argument incorrect type %d", static_cast<int>(KindOf(*v)));
        return 0;
    }
}

double REAL_RValue_Ex(const RValue* v) {
    switch (KindOf(*v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->val;
    case VALUE_STRING: {
        const char* text = StringText(v);
        if (text == nullptr) return 0.0;
        double x = 0.0;
        if (tryParseDouble(text, x)) return x;
        OvError("unable to convert string \"%s\" to number", text);
        return 0.0;
    }
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
        return static_cast<double>(v->v64);
    case VALUE_OBJECT: {
        RValue n = AsNumberValue(v, false);
        return REAL_RValue_Ex(&n);
    }
    case VALUE_UNSET:
        OvError("REAL argument is unset");
        return 0.0;
    default:
        OvError("REAL argument incorrect type %s", KindName(v));
        return 0.0;
    }
}

bool BOOL_RValue(const RValue* v) {
    switch (KindOf(*v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->val > 0.5;
    case VALUE_STRING: {
        const char* text = StringText(v);
        if (text == nullptr) return false;
        bool b = false;
        if (tryParseBool(text, b)) return b;
        OvError("unable to convert string \"%s\" to bool", text);
        return false;
    }
    case VALUE_ARRAY:
        OvError("bool argument is array");
        return false;
    case VALUE_PTR:
    case VALUE_OBJECT:
        return v->ptr != nullptr;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32 > 0;
    case VALUE_INT64:
        return v->v64 > 0;
    case VALUE_UNSET:
        OvError("bool argument is unset");
        return false;
    default:
        OvError("bool argument incorrect type %d", static_cast<int>(KindOf(*v)));
        return false;
    }
}

intptr_t PTR_RValue(const RValue* v) {
    switch (KindOf(*v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<intptr_t>(OvTruncToInt64(v->val));
    case VALUE_STRING: {
        const char* text = StringText(v);
        return text ? static_cast<intptr_t>(strtoll(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64:
        return static_cast<intptr_t>(v->v64);
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_UNDEFINED:
        OvError("PTR argument is undefined");
        return 0;
    case VALUE_UNSET:
        OvError("PTR argument is unset");
        return 0;
    default:
        OvError("PTR argument incorrect type %d", static_cast<int>(KindOf(*v)));
        return 0;
    }
}

uint32_t HASH_RValue(const RValue* v) {
    switch (KindOf(*v)) {
    case VALUE_REAL:
        return static_cast<uint32_t>(OvTruncToInt32(v->val));
    case VALUE_STRING:
        return v->pRefString ? CalcCRC_string(v->pRefString->m_thing) : 0;
    case VALUE_ARRAY:
        return v->pRefArray ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->pRefArray->m_Array)) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_UNSET:
        OvError("HASH argument is unset");
        return static_cast<uint32_t>(v->v64);
    default:
        return static_cast<uint32_t>(v->v64);
    }
}

// --- string parsers -----------------------------------------------------------

bool tryParseDouble(const char* text, double& out) {
    if (text == nullptr) {
        out = 0.0;
        return false;
    }
    char* end = nullptr;
    out = strtod(text, &end);
    return end != text;
}

bool tryParseInt32(const char* text, int& out) {
    if (text == nullptr) {
        out = 0;
        return false;
    }
    char* end = nullptr;
    out = static_cast<int>(strtol(text, &end, 10));
    return end != text;
}

bool tryParseInt64(const char* text, long long& out) {
    if (text == nullptr) {
        out = 0;
        return false;
    }
    char* end = nullptr;
    out = strtoll(text, &end, 10);
    return end != text;
}

bool tryParseBool(const char* text, bool& out) {
    if (text == nullptr) return false;
    char* end = nullptr;
    double x = strtod(text, &end);
    if (end != text) {
        out = x > 0.5;
        return true;
    }
    if (strcasecmp(text, "true") == 0) {
        out = true;
        return true;
    }
    if (strcasecmp(text, "false") == 0) {
        out = false;
        return true;
    }
    return false;
}

namespace {

void ReportConvertFailure(const char* text, const char* target, bool report, bool* failed) {
    if (failed) *failed = true;
    if (report) OvError("unable to convert string \"%s\" to %s", text, target);
}

} // namespace

double ConvertStringToDouble(const char* text, bool report, bool* failed) {
    if (failed) *failed = false;
    if (text == nullptr) text = "";
    double x = 0.0;
    if (tryParseDouble(text, x)) return x;
    ReportConvertFailure(text, "float", report, failed);
    return 0.0;
}

int64_t ConvertStringToInt64(const char* text, bool report, bool* failed) {
    if (failed) *failed = false;
    if (text == nullptr) text = "";
    long long n = 0;
    if (tryParseInt64(text, n)) return n;
    ReportConvertFailure(text, "int64", report, failed);
    return 0;
}

bool ConvertStringToBool(const char* text, bool report, bool* failed) {
    if (failed) *failed = false;
    if (text == nullptr) text = "";
    bool b = false;
    if (tryParseBool(text, b)) return b;
    ReportConvertFailure(text, "bool", report, failed);
    return false;
}

// --- argument readers ---------------------------------------------------------
//
// Each reader first resolves the argument: a struct or method, and a string
// whose text is led by a digit (or "-" and a digit for OvGetFloat), are
// converted with F_JS_ToNumber into a temporary; the temporary is then read by
// the reader's kind rules once, without converting again. A refusal names the
// argument's original kind.

namespace {

enum class Lead { Digit, DigitOrMinus };

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when the argument resolved to a value the reader's kind table applies
// to (written to out); false when the string form is refused.
bool Resolve(const RValue& arg, RValue& out, bool prefer64, Lead lead) {
    uint32_t kind = arg.kind & MASK_KIND_RVALUE;
    if (kind == VALUE_STRING) {
        const char* text = arg.pRefString ? arg.pRefString->m_thing : nullptr;
        bool led =
            text && (IsDigit(text[0]) || (lead == Lead::DigitOrMinus && text[0] == '-' && IsDigit(text[1])));
        if (!led) return false;
        out = AsNumberValue(&arg, prefer64);
        return true;
    }
    if (kind == VALUE_OBJECT) {
        out = AsNumberValue(&arg, prefer64);
        return true;
    }
    out = arg;
    return true;
}

void Refuse(const RValue& arg, int n, const char* ending) {
    const char* name = (g_pFunction && g_pFunction->f_name[0]) ? g_pFunction->f_name : "<unknown>";
    OvError("%s argument %d incorrect type (%s) expecting a %s", name, n + 1, KindName(&arg), ending);
}

} // namespace

int32_t OvGetInt32(const RValue* args, int n) {
    const RValue& arg = args[n];
    RValue v;
    if (Resolve(arg, v, false, Lead::Digit)) {
        switch (v.kind & MASK_KIND_RVALUE) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return OvTruncToInt32(v.val);
        case VALUE_INT32:
        case VALUE_REF:
            return v.v32;
        case VALUE_INT64:
            return static_cast<int32_t>(static_cast<uint32_t>(v.v64));
        }
    }
    Refuse(arg, n, "Number (OvGI32)");
    return 0;
}

uint32_t OvGetUint32(const RValue* args, int n) {
    const RValue& arg = args[n];
    RValue v;
    if (Resolve(arg, v, false, Lead::Digit)) {
        switch (v.kind & MASK_KIND_RVALUE) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Negative numbers read as int32 and positive ones as the low word
            // of the 64-bit truncation: both are that low word.
            return static_cast<uint32_t>(OvTruncToInt32(v.val));
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<uint32_t>(v.v32);
        case VALUE_INT64:
            return static_cast<uint32_t>(v.v64);
        }
    }
    Refuse(arg, n, "Number (OvGU32)");
    return 0;
}

int64_t OvGetInt64(const RValue* args, int n) {
    const RValue& arg = args[n];
    RValue v;
    if (Resolve(arg, v, true, Lead::Digit)) {
        switch (v.kind & MASK_KIND_RVALUE) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return OvTruncToInt64(v.val);
        case VALUE_INT32:
        case VALUE_REF:
            return v.v32;
        case VALUE_INT64:
            return v.v64;
        }
    }
    Refuse(arg, n, "Number");
    return 0;
}

bool DirectReal(const RValue& v, double& out) {
    switch (v.kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
    case VALUE_BOOL:
        out = v.val;
        return true;
    case VALUE_INT32:
    case VALUE_REF:
        out = v.v32;
        return true;
    case VALUE_INT64:
        out = static_cast<double>(v.v64);
        return true;
    default:
        return false;
    }
}

namespace {

bool ReadDouble(const RValue& arg, Lead lead, double& out) {
    RValue v;
    if (!Resolve(arg, v, false, lead)) return false;
    return DirectReal(v, out);
}

} // namespace

double OvGetReal(const RValue* args, int n) {
    double x = 0.0;
    if (ReadDouble(args[n], Lead::Digit, x)) return x;
    Refuse(args[n], n, "Number (OvGR)");
    return 0.0;
}

float OvGetFloat(const RValue* args, int n) {
    double x = 0.0;
    if (ReadDouble(args[n], Lead::DigitOrMinus, x)) return static_cast<float>(x);
    Refuse(args[n], n, "Number (OvGF)");
    return 0.0f;
}

int64_t OvGetPtrOrInt(const RValue* args, int n) {
    const RValue& arg = args[n];
    switch (arg.kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
        return OvTruncToInt64(arg.val);
    case VALUE_INT32:
    case VALUE_REF:
        return arg.v32;
    case VALUE_INT64:
    case VALUE_PTR:
        return arg.v64;
    }
    Refuse(arg, n, "Number or Pointer");
    return -1;
}

void* OvGetPtr(const RValue* args, int n) {
    const RValue& arg = args[n];
    if ((arg.kind & MASK_KIND_RVALUE) == VALUE_PTR) return arg.ptr;
    Refuse(arg, n, "Pointer");
    return nullptr;
}

bool OvGetBool(const RValue* args, int n) {
    const RValue& arg = args[n];
    switch (arg.kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
        return arg.val > 0.5;
    case VALUE_BOOL:
        return arg.val != 0.0;
    case VALUE_OBJECT:
    case VALUE_PTR:
        return arg.ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
        return arg.v32 > 0;
    case VALUE_INT64:
        return arg.v64 > 0;
    case VALUE_UNDEFINED:
        return false;
    }
    Refuse(arg, n, "Boolean (OvGB)");
    return false;
}

const char* OvGetString(const RValue* args, int n) {
    const RValue& arg = args[n];
    switch (arg.kind & MASK_KIND_RVALUE) {
    case VALUE_STRING: {
        const char* text = arg.pRefString ? arg.pRefString->m_thing : nullptr;
        return text ? text : "";
    }
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        // Freed on every exit, including a report that unwinds.
        int capacity = 16;
        ScopedBlock<char> text(static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true)));
        char* pos = text.get();
        STRING_RValue(&pos, text.slot(), &capacity, &arg);
        size_t length = static_cast<size_t>(pos - text.get());
        auto* copy =
            length < INT_MAX ? static_cast<char*>(NurseryAlloc(static_cast<int>(length + 1))) : nullptr;
        if (copy == nullptr) return "";
        memcpy(copy, text.get(), length + 1);
        return copy;
    }
    }
    Refuse(arg, n, "String (OvGS)");
    return "";
}
