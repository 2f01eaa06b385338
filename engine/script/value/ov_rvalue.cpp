// OvRValue element access, conversion, comparison and error helpers, and the
// compiled-code records.
#include "engine/script/value/ov_rvalue.h"

#include <cstring>

#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/value/value_compare.h"

SOvStackTrace* SOvStackTrace::s_pStart = nullptr;

SOvArrayOwner::SOvArrayOwner() : m_owner(g_CurrentArrayOwner) {}

namespace {

// Frees the builders' buffers also when the report throws.
struct BuilderPair {
    OvStrBuilder a{};
    OvStrBuilder b{};
    BuilderPair() = default;
    BuilderPair(const BuilderPair&) = delete;
    BuilderPair& operator=(const BuilderPair&) = delete;
    ~BuilderPair() {
        OvFree(a.m_buf);
        OvFree(b.m_buf);
    }
};

// Largest repeated text whose builder growth ((length + n) * 3 / 2) still
// fits the builder's 32-bit capacity.
constexpr int64_t kMaxRepeatBytes = INT32_MAX / 3 * 2;

} // namespace

OvRValue::operator int() const {
    return INT32_RValue(this);
}

OvRValue* OvRValue::operator[](int index) {
    if ((kind & MASK_KIND_RVALUE) != VALUE_ARRAY || pRefArray == nullptr) {
        OvError("trying to index variable that is not an array");
        return this;
    }
    RefDynamicArrayOfRValue* array = pRefArray;
    Array_SetOwner(array);
    int length = Array_GetLength(array);
    if (index < 0 || index >= length) {
        OvError("index out of bounds request %d maximum size is %d", index, length);
        return nullptr;
    }
    // Array elements are RValues; OvRValue has the same layout and adds no fields.
    return static_cast<OvRValue*>(Array_GetEntry(array, index));
}

OvRValue* OvRValue::operator()(int index) {
    RValue* element = ARRAY_LVAL_RValue(this, index);
    PushContextStack(pRefArray);
    return static_cast<OvRValue*>(element);
}

int OvCompareRValues(const OvRValue& lhs, const OvRValue& rhs, bool strict) {
    return OvCompareVal(lhs, rhs, g_FRLMathEpsilon, strict);
}

void OvOpError(const char* op, const OvRValue* lhs, const OvRValue* rhs) {
    BuilderPair text;
    text.a << *lhs;
    text.b << *rhs;
    OvError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, text.a.text(),
            static_cast<int>(lhs->kind & MASK_KIND_RVALUE), text.b.text(),
            static_cast<int>(rhs->kind & MASK_KIND_RVALUE));
}

void OvDuplicateMultiply(OvRValue* count, const OvRValue& str) {
    int times = INT32_RValue(count);
    const char* text = nullptr;
    if ((str.kind & MASK_KIND_RVALUE) == VALUE_STRING && str.pRefString != nullptr)
        text = str.pRefString->m_thing;

    BuilderPair result;
    if (times > 0 && text != nullptr) {
        int64_t len = static_cast<int64_t>(strlen(text));
        if (len * times + 1 > kMaxRepeatBytes) {
            OvError("string repetition too long (%d x %lld bytes)", times, static_cast<long long>(len));
            return;
        }
        // An empty text repeated is still empty; skip the appends.
        for (int i = 0; len > 0 && i < times; ++i) {
            char* at = result.a.ensureSpace(static_cast<int>(len) + 1);
            memcpy(at, text, static_cast<size_t>(len) + 1);
            result.a.m_len += static_cast<int32_t>(len);
        }
    }
    FREE_RValue(count);
    count->v64 = 0;
    count->kind = VALUE_UNDEFINED;
    OvCreateString(count, result.a.text());
}
