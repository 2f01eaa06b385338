// Arguments objects, Array-class objects and the JSON form of structs.
#include "engine/script/object/object_model_arrays.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <json-c/json.h>

#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/script_services.h"

namespace {

constexpr uint32_t kElementFlags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE; // 6
constexpr uint32_t kArgumentFlags = 7;
// Elements stay addressable by a uint32 count.
constexpr double kMaxElementIndex = 4294967294.0;

bool ClassIs(const OvObjectBase* obj, const char* className) {
    return obj->m_pClassName != nullptr && strcmp(obj->m_pClassName, className) == 0;
}

// Only ASCII digits (the empty name included).
bool IsNumericName(const char* name) {
    for (const char* p = name; *p != 0; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Value n of an object: its slot-array entry when the array reaches it, else
// its variable-map cell n (null when missing; created when `create`).
RValue* ValueN(OvObjectBase* obj, int n, bool create) {
    if (obj->m_pSlotValues != nullptr && static_cast<uint32_t>(n) < obj->m_numSlotValues)
        return &obj->m_pSlotValues[n];
    return create ? obj->InternalGetOvVar(n) : obj->InternalReadOvVar(n);
}

// The backing object held in value 1, or null.
OvObjectBase* BackingOf(OvObjectBase* obj) {
    RValue* v = ValueN(obj, 1, false);
    if (v == nullptr || KindOf(*v) != VALUE_OBJECT) return nullptr;
    return v->pObj;
}

// Element i of a backing object, or null when outside its count or storage.
RValue* ElementOf(OvObjectBase* backing, uint64_t i) {
    if (backing == nullptr || backing->m_pSlotValues == nullptr) return nullptr;
    uint64_t count = backing->m_numSlotValues;
    if (count > backing->m_slotValuesCapacity) count = backing->m_slotValuesCapacity;
    return i < count ? &backing->m_pSlotValues[i] : nullptr;
}

// Replaces cell's value with a copy of value (references taken) and flags.
// The copy is made first so that value may live in the cell it replaces.
void StoreInto(OvObjectBase* container, RValue* cell, const RValue* value, uint32_t flags) {
    OvContextStackScope scope(container);
    RValue copy;
    COPY_RValue(&copy, value);
    FREE_RValue(cell);
    *cell = copy;
    cell->flags = flags;
}

RValue ObjectValue(OvObjectBase* obj) {
    RValue v;
    v.pObj = obj;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
}

// Resizes the slot array to exactly n values (n > 0), the new ones `fill`.
bool ResizeSlots(OvObjectBase* obj, uint32_t n, uint32_t fill) {
    uint32_t old = obj->m_pSlotValues != nullptr ? obj->m_slotValuesCapacity : 0;
    auto* block = static_cast<RValue*>(MemoryManager::ReAlloc(
        obj->m_pSlotValues, sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__, false));
    if (block == nullptr) return false;
    for (uint32_t j = old; j < n; ++j)
        InitKind(block[j], fill);
    obj->m_pSlotValues = block;
    obj->m_slotValuesCapacity = n;
    return true;
}

int g_encodeDepth = 0;

struct DepthScope {
    DepthScope() { ++g_encodeDepth; }
    ~DepthScope() { --g_encodeDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

} // namespace

// --- arguments objects --------------------------------------------------------------

void CreateArgumentsObject(RValue& result, OvObjectBase* callee, int argc, RValue* args, bool strict) {
    if (argc < 0) argc = 0;
    JS_StandardBuiltInObjectConstructor(result, nullptr, nullptr, 0, nullptr);
    OvObjectBase* obj = result.pObj;
    OvContextStackScope scope(obj);
    obj->m_pGetOwnProperty = JS_Argument_Get;
    obj->m_pClassName = "Arguments";
    obj->Add("length", argc, static_cast<int>(kElementFlags));

    double declared = 0.0;
    if (callee != nullptr) {
        RValue length;
        JS_GetProperty(callee, &length, "length");
        uint32_t k = KindOf(length);
        if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF || k == VALUE_BOOL)
            declared = REAL_RValue_Ex(&length);
    }
    int n = argc;
    if (declared > argc) n = declared < 2147483647.0 ? static_cast<int>(declared) : 2147483647;

    // Preallocated: the values must exist (undefined) before they are written.
    OvObjectBase* backing =
        OvObjectBase::Alloc(n, static_cast<int>(VALUE_UNDEFINED), OBJECT_KIND_STRUCT, true);
    // Alloc leaves a fresh slot array zeroed (the number 0) when asked for undefined.
    for (int i = 0; i < n && backing->m_pSlotValues != nullptr; ++i)
        InitUndefined(backing->m_pSlotValues[i]);
    RValue backingValue = ObjectValue(backing);
    StoreInto(obj, ValueN(obj, 1, true), &backingValue, 0);
    for (int i = argc - 1; i >= 0; --i)
        StoreInto(backing, &backing->m_pSlotValues[i], &args[i], kArgumentFlags);

    if (!strict && callee != nullptr) {
        RValue calleeValue = ObjectValue(callee);
        calleeValue.flags = kElementFlags;
        JS_DefineOwnProperty(obj, "callee", &calleeValue, false);
    }
}

void JS_Argument_Get(OvObjectBase* obj, RValue* out, const char* name) {
    if (IsNumericName(name)) {
        if (RValue* element = ElementOf(BackingOf(obj), strtoull(name, nullptr, 10))) {
            *out = *element;
            return;
        }
    }
    InitUnset(*out);
    if (obj->m_pVarMap == nullptr) return;
    int slot = Code_Variable_FindAlloc_Slot_From_Name(obj, name);
    if (RValue** cell = obj->m_pVarMap->Find(slot); cell != nullptr && *cell != nullptr) *out = **cell;
}

void JS_Argument_Put(OvObjectBase* obj, RValue* value, const char* name) {
    OvContextStackScope scope(obj);
    if (IsNumericName(name)) {
        OvObjectBase* backing = BackingOf(obj);
        if (RValue* element = ElementOf(backing, strtoull(name, nullptr, 10)))
            StoreInto(backing, element, value, value->flags);
        return;
    }
    JS_DefineOwnProperty(obj, name, value, false);
}

// --- Array-class objects -----------------------------------------------------------

bool JSArrayGet(RValue* object, RValue* index, RValue* out) {
    if (KindOf(*object) != VALUE_OBJECT || object->pObj == nullptr) return false;
    OvObjectBase* obj = object->pObj;
    if (ClassIs(obj, "Array")) {
        RValue* element = nullptr;
        if (KindOf(*index) != VALUE_UNDEFINED) {
            int32_t i = OvGetInt32(index, 0);
            if (i >= 0) element = ElementOf(BackingOf(obj), static_cast<uint64_t>(i));
        }
        if (element == nullptr) {
            SetUndefined(*out);
            return true;
        }
        RValue copy;
        COPY_RValue(&copy, element);
        FREE_RValue(out);
        *out = copy;
        return true;
    }
    if (KindOf(*index) != VALUE_STRING || index->pRefString == nullptr ||
        index->pRefString->m_thing == nullptr)
        return false;
    const char* name = index->pRefString->m_thing;
    if (!obj->HasValue(name)) return false;
    RValue* member = obj->FindValue(name);
    if (member == nullptr) return false;
    RValue copy;
    COPY_RValue(&copy, member);
    FREE_RValue(out);
    *out = copy;
    return true;
}

bool JSArrayPut(RValue* object, RValue* index, RValue* value) {
    if (KindOf(*object) != VALUE_OBJECT || object->pObj == nullptr) return false;
    OvObjectBase* obj = object->pObj;
    uint32_t k = KindOf(*index);
    if (ClassIs(obj, "Array") &&
        (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF)) {
        double i = REAL_RValue_Ex(index);
        // A negative, fractional or huge index has no element: growing to it
        // would wrap the size computation.
        if (!(i >= 0.0 && i <= kMaxElementIndex) || std::floor(i) != i) return false;
        OvObjectBase* backing = BackingOf(obj);
        if (backing == nullptr) return false;
        SetArrayEntry(backing, static_cast<unsigned long>(i), value);
        return true;
    }
    if (k == VALUE_STRING && index->pRefString != nullptr && index->pRefString->m_thing != nullptr)
        obj->Add(index->pRefString->m_thing, *value, 0);
    return false;
}

void SetArrayEntry(OvObjectBase* backing, unsigned long i, RValue* value) {
    if (i > static_cast<unsigned long>(kMaxElementIndex)) return;
    OvContextStackScope scope(backing);
    uint32_t index = static_cast<uint32_t>(i);
    uint32_t capacity = backing->m_pSlotValues != nullptr ? backing->m_slotValuesCapacity : 0;
    if (index >= capacity) {
        uint64_t grown = static_cast<uint64_t>(capacity) * 3 / 2;
        uint64_t want = grown > index + 1ull ? grown : index + 1ull;
        if (want > 0xFFFFFFFFull) want = 0xFFFFFFFFull;
        if (!ResizeSlots(backing, static_cast<uint32_t>(want), VALUE_UNSET)) return;
    }
    if (index >= backing->m_numSlotValues) {
        for (uint32_t j = backing->m_numSlotValues; j < index; ++j)
            if (KindOf(backing->m_pSlotValues[j]) == VALUE_UNSET) InitUndefined(backing->m_pSlotValues[j]);
        backing->m_numSlotValues = index + 1;
    }
    StoreInto(backing, &backing->m_pSlotValues[index], value, kElementFlags);
}

void JS_Array_GetOwnProperty(OvObjectBase* obj, RValue* out, const char* name) {
    if (IsNumericName(name)) {
        RValue* element = ElementOf(BackingOf(obj), strtoull(name, nullptr, 10));
        if (element != nullptr)
            *out = *element;
        else
            InitUndefined(*out);
        return;
    }
    JS_DefaultGetOwnProperty(obj, out, name);
}

int JS_Array_DefineOwnProperty(OvObjectBase* obj, const char* name, RValue* desc, bool throwFlag) {
    if (IsNumericName(name)) {
        RValue object = ObjectValue(obj);
        RValue index;
        index.val = static_cast<double>(strtoull(name, nullptr, 10));
        index.flags = 0;
        index.kind = VALUE_REAL;
        JSArrayPut(&object, &index, desc);
        return 1;
    }
    return JS_DefineOwnProperty_Internal(obj, name, desc, throwFlag);
}

void JS_Array_Put(OvObjectBase* obj, RValue* value, const char* name) {
    if (IsNumericName(name)) {
        JS_Array_DefineOwnProperty(obj, name, value, false);
        return;
    }
    JS_DefineOwnProperty(obj, name, value, false);
}

void F_JS_Array_isArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    bool is = argc > 0 && KindOf(args[0]) == VALUE_OBJECT && args[0].pObj != nullptr &&
              ClassIs(args[0].pObj, "Array");
    result.val = is ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void F_JS_Array_getLength(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* obj = reinterpret_cast<OvObjectBase*>(self);
    OvObjectBase* backing = obj != nullptr && ClassIs(obj, "Array") ? BackingOf(obj) : nullptr;
    result.val = backing != nullptr ? static_cast<double>(backing->m_numSlotValues) : 0.0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void F_JS_Array_setLength(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    auto* obj = reinterpret_cast<OvObjectBase*>(self);
    if (argc < 1 || obj == nullptr || !ClassIs(obj, "Array")) return;
    uint32_t length = OvGetUint32(args, 0);
    OvObjectBase* backing = BackingOf(obj);
    if (backing == nullptr) return;
    (void)result;
    uint32_t capacity = backing->m_pSlotValues != nullptr ? backing->m_slotValuesCapacity : 0;
    for (uint32_t j = length; j < capacity; ++j) {
        SetUnset(backing->m_pSlotValues[j]);
    }
    if (length != capacity) {
        if (length == 0) {
            MemoryManager::Free(backing->m_pSlotValues);
            backing->m_pSlotValues = nullptr;
            backing->m_slotValuesCapacity = 0;
        } else if (!ResizeSlots(backing, length, VALUE_UNDEFINED)) {
            return;
        }
    }
    // Values between the old count and the new length read as undefined.
    for (uint32_t j = backing->m_numSlotValues; j < length; ++j)
        if (KindOf(backing->m_pSlotValues[j]) == VALUE_UNSET) InitUndefined(backing->m_pSlotValues[j]);
    backing->m_numSlotValues = length;
}

// --- JSON form -------------------------------------------------------------------------

json_object* EncodeObject(OvObjectBase* obj) {
    if (g_encodeDepth >= kEncodeObjectMaxDepth) {
        OvError("EncodeObject: structs nested deeper than %d levels", kEncodeObjectMaxDepth);
        return nullptr;
    }
    DepthScope depth;
    json_object* json = json_object_new_object();
    // Released if a report unwinds through a member's conversion.
    struct Owner {
        json_object* p;
        ~Owner() {
            if (p != nullptr) json_object_put(p);
        }
    } owner{json};

    for (OvObjectBase* o = obj; o != nullptr; o = o->m_pPrototype) {
        OvVarMap* map = o->m_pVarMap;
        if (map == nullptr) continue;
        for (int i = 0; i < map->m_curSize; ++i) {
            auto& e = map->m_elements[i];
            if (e.hash == 0 || e.v == nullptr) continue;
            RValue* cell = e.v;
            uint32_t k = KindOf(*cell);
            if (k == VALUE_UNSET) continue;
            if (k == VALUE_OBJECT && cell->pObj != nullptr && cell->pObj->m_kind == OBJECT_KIND_SCRIPTREF)
                continue;
            const char* name = Code_Variable_Find_Name(-1, e.k);
            if (name == nullptr) continue;

            RValue value;
            InitUnset(value);
            GET_RValue(&value, cell, obj, ARRAY_INDEX_NO_INDEX, false, false);
            json_object* member = nullptr;
            try {
                member = g_ScriptServices.encodeValue(&value);
            } catch (...) {
                FREE_RValue(&value);
                throw;
            }
            FREE_RValue(&value);
            // A name met again further along the chain replaces the earlier
            // member and moves to the end.
            if (o != obj && json_object_object_get_ex(json, name, nullptr))
                json_object_object_del(json, name);
            json_object_object_add(json, name, member);
        }
    }
    owner.p = nullptr;
    return json;
}
