// Script arrays, element access, copy-on-write and property objects.
#include "engine/script/value/script_array.h"

#include <climits>
#include <cstring>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

int64_t g_CurrentArrayOwner = 0;
bool g_fCopyOnWriteEnabled = true;
bool g_fIndexOutOfRange = false;
int g_nIndexOutOfRange1 = 0;
int g_nIndexOutOfRange2 = 0;
int g_nMaxIndexRange1 = 0;
int g_nMaxIndexRange2 = 0;
OvObjectBase* g_pGetRValueContainer = nullptr;
OvObjectBase* g_pArraySetContainer = nullptr;

namespace {

constexpr char kImmutableError[] = "Unable to write to immutable array";

void ReportOutOfRange(int index, int length) {
    g_fIndexOutOfRange = true;
    g_nIndexOutOfRange1 = index;
    g_nIndexOutOfRange2 = 0;
    g_nMaxIndexRange1 = length;
    g_nMaxIndexRange2 = -1;
}

OvObjectBase* ContainerOr(OvObjectBase* container) {
    return container != nullptr ? container : g_pGlobal;
}

// Makes value (released first) an array value holding a new array of count 1.
RefDynamicArrayOfRValue* MakeArrayValue(RValue* value, int64_t owner, OvObjectBase* container) {
    FREE_RValue(value);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    array->m_Owner = owner;
    InitArray(*value, array);
    DeterminePotentialRoot(container, array);
    return array;
}

// Points value at a private copy of its array made for the current owner.
RefDynamicArrayOfRValue* CopyForCurrentOwner(RValue* value, OvObjectBase* container) {
    RefDynamicArrayOfRValue* copy = CopyRefArrayAndUnref(value->pRefArray, g_CurrentArrayOwner);
    value->pRefArray = copy;
    DeterminePotentialRoot(container, copy);
    return copy;
}

bool SharedUnderAnotherOwner(const RefDynamicArrayOfRValue* array) {
    return g_fCopyOnWriteEnabled && array->m_Owner != g_CurrentArrayOwner && array->m_refCount != 1;
}

// Grows the array to hold index; false when index + 1 is not a length.
bool GrowToHold(RefDynamicArrayOfRValue* array, int index) {
    if (index < array->length) return true;
    if (index == INT_MAX) return false;
    return Array_SetLength(array, index + 1);
}

RValue* PropertySlots(const RValue* value) {
    return value->pObj->m_pSlotValues;
}

// The self a property call runs with: its bound owner, else the access's self.
OvObjectBase* PropertySelf(const RValue* value, OvObjectBase* self) {
    OvObjectBase* owner = static_cast<OvObjectBase*>(PropertySlots(value)[0].ptr);
    return owner != nullptr ? owner : self;
}

} // namespace

// ---------------------------------------------------------------------------
// Array record

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue()
    : OvObjectBase(0, VALUE_UNSET), m_refCount(0), m_arrayFlags(0), m_Array(nullptr), m_Owner(0), length(0) {
    m_kind = OBJECT_KIND_ARRAY;
    TakeCollectorSlot();
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue() {
    for (int i = 0; i < length; ++i) {
        SetUndefined(m_Array[i]);
    }
    OvStrFree(reinterpret_cast<const char*>(m_Array));
    m_Array = nullptr;
    length = 0;
}

bool RefDynamicArrayOfRValue::Mark4GC(uint32_t* bitmap, int bitCount) {
    bool newlyMarked = OvObjectBase::Mark4GC(bitmap, bitCount);
    if (newlyMarked)
        for (int i = 0; i < length; ++i)
            AddGCRefRValue(&m_Array[i], this);
    return newlyMarked;
}

void RefDynamicArrayOfRValue::Free(bool reuse) {
    OvObjectBase::FreeVars(this, reuse, nullptr);
    delete this;
}

void RefDynamicArrayOfRValue::ThreadFree(bool reuse, GCContext* ctx) {
    OvObjectBase::FreeVars(this, reuse, ctx);
    for (int i = 0; i < length; ++i) {
        RValue* element = &m_Array[i];
        uint32_t kind = element->kind & MASK_KIND_RVALUE;
        // String counts and array counts are changed on the main thread only;
        // the context carries those elements back to it.
        if (ctx != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
            ctx->AddRelease(element, false);
            continue;
        }
        SetUndefined(*element);
    }
    length = 0;
    if (ctx == nullptr) {
        delete this;
        return;
    }
    // The release list points into this block, so the array outlives the main
    // thread's pass over it and is deleted at the thread's next pass.
    if (ctx->m_arrayCount >= ctx->m_arrayCapacity) {
        int capacity = ctx->m_arrayCapacity > 0 ? ctx->m_arrayCapacity * 2 : 1;
        ctx->m_ppArrays = static_cast<RefDynamicArrayOfRValue**>(
            OV_REALLOC(ctx->m_ppArrays, sizeof(RefDynamicArrayOfRValue*) * static_cast<size_t>(capacity)));
        ctx->m_arrayCapacity = capacity;
    }
    ctx->m_ppArrays[ctx->m_arrayCount++] = this;
}

RefDynamicArrayOfRValue* ARRAY_RefAlloc() {
    RefDynamicArrayOfRValue* array = new RefDynamicArrayOfRValue();
    array->m_refCount = 1;
    return array;
}

bool Array_SetLength(RefDynamicArrayOfRValue* a, int newLength) {
    if (newLength < 0) return false;
    int old = a->length;
    for (int i = newLength; i < old; ++i)
        FREE_RValue(&a->m_Array[i]);
    if (newLength == 0) {
        OvStrFree(reinterpret_cast<const char*>(a->m_Array));
        a->m_Array = nullptr;
        a->length = 0;
        return true;
    }
    void* block = a->m_Array;
    MemoryManager::SetLength(&block, sizeof(RValue) * static_cast<size_t>(newLength), __FILE__, __LINE__);
    if (block == nullptr) return false;
    a->m_Array = static_cast<RValue*>(block);
    // New elements are the number 0: all-zero bytes.
    if (newLength > old)
        memset(static_cast<void*>(a->m_Array + old), 0,
               sizeof(RValue) * static_cast<size_t>(newLength - old));
    a->length = newLength;
    return true;
}

RefDynamicArrayOfRValue* CopyRefArrayAndUnref(RefDynamicArrayOfRValue* source, int64_t owner) {
    if (source == nullptr) return nullptr;
    RefDynamicArrayOfRValue* copy = ARRAY_RefAlloc();
    copy->m_Owner = owner;
    if (source->length > 0 && Array_SetLength(copy, source->length)) {
        OvContextStackScope scope(copy);
        for (int i = 0; i < source->length; ++i) {
            FREE_RValue(&copy->m_Array[i]);
            COPY_RValue(&copy->m_Array[i], &source->m_Array[i]);
        }
    }
    Array_DecRef(source);
    return copy;
}

// ---------------------------------------------------------------------------
// Element access for compiled code

RValue* ARRAY_LVAL_RValue(RValue* value, int index) {
    RefDynamicArrayOfRValue* array;
    if ((value->kind & MASK_KIND_RVALUE) != VALUE_ARRAY || value->pRefArray == nullptr) {
        array = MakeArrayValue(value, g_CurrentArrayOwner, ContainerOr(GetContextStackTop()));
    } else {
        array = value->pRefArray;
        if (SharedUnderAnotherOwner(array))
            array = CopyForCurrentOwner(value, ContainerOr(GetContextStackTop()));
    }
    if ((array->m_arrayFlags & RefDynamicArrayOfRValue::kFlagImmutable) != 0) OvErrorC(kImmutableError);
    if (index < 0 || !GrowToHold(array, index)) return nullptr;
    return &array->m_Array[index];
}

RValue* ARRAY_RVAL_RValue(const RValue* value, int index) {
    if ((value->kind & MASK_KIND_RVALUE) == VALUE_UNSET) {
        OvErrorC("ARRAY argument is unset");
        return nullptr;
    }
    if ((value->kind & MASK_KIND_RVALUE) != VALUE_ARRAY || value->pRefArray == nullptr) return nullptr;
    RefDynamicArrayOfRValue* array = value->pRefArray;
    if (index < 0 || index >= array->length) return nullptr;
    return &array->m_Array[index];
}

// ---------------------------------------------------------------------------
// Element access for the interpreter, variables and builtins

bool GET_RValue(RValue* result, RValue* value, OvObjectBase* self, int index, bool prepare, bool partOfSet) {
    bool isArray = (value->kind & MASK_KIND_RVALUE) == VALUE_ARRAY;
    if (!isArray) {
        if (index == ARRAY_INDEX_NO_INDEX || !prepare) {
            if (index != ARRAY_INDEX_NO_INDEX && !RValue_IsProperty(value))
                OvErrorC("trying to index a variable which is not an array");
            GET_RValue_Property(result, value, self, index);
            return true;
        }
        MakeArrayValue(value, 0, ContainerOr(g_pGetRValueContainer));
    } else if (index == ARRAY_INDEX_NO_INDEX) {
        if (value->pRefArray != nullptr) Array_SetOwner(value->pRefArray);
        ASSIGN_RValue(result, value);
        return true;
    }

    RefDynamicArrayOfRValue* array = value->pRefArray;
    if (array != nullptr) Array_SetOwner(array);
    bool grow = prepare && partOfSet;
    // An empty array has no block; when the read is to grow it, it grows like
    // any other array that is too short.
    if (index < 0 || array == nullptr || (array->m_Array == nullptr && !grow)) {
        ReportOutOfRange(index, array != nullptr ? array->length : 0);
        SetReal(*result, 0.0);
        return false;
    }
    if (grow) {
        // Copy before growing so that other holders of a shared array never see
        // it lengthen.
        if (g_fCopyOnWriteEnabled && array->m_Owner != g_CurrentArrayOwner)
            array = CopyForCurrentOwner(value, ContainerOr(g_pGetRValueContainer));
        GrowToHold(array, index);
    }
    if (index >= array->length) {
        ReportOutOfRange(index, array->length);
        SetReal(*result, 0.0);
        return false;
    }
    RValue* element = &array->m_Array[index];
    if (!prepare) {
        GET_RValue_Property(result, element, self, index);
        g_pArraySetContainer = nullptr;
        return true;
    }
    if ((element->kind & MASK_KIND_RVALUE) != VALUE_ARRAY) MakeArrayValue(element, 0, array);
    FREE_RValue(result);
    InitPtr(*result, element);
    g_pArraySetContainer = array;
    return true;
}

void SET_RValue(RValue* target, RValue* source, OvObjectBase* self, int index) {
    uint32_t kind = target->kind & MASK_KIND_RVALUE;
    if ((kind != VALUE_ARRAY && index == ARRAY_INDEX_NO_INDEX) || RValue_IsProperty(target)) {
        SET_RValue_Property(target, source, self, index);
        return;
    }
    if (kind == VALUE_ARRAY && index == ARRAY_INDEX_NO_INDEX) {
        if ((source->kind & MASK_KIND_RVALUE) == VALUE_ARRAY && source->pRefArray != nullptr)
            Array_SetOwner(source->pRefArray);
        ASSIGN_RValue(target, source);
        return;
    }
    if (kind == VALUE_ARRAY && target->pRefArray != nullptr) {
        RefDynamicArrayOfRValue* array = target->pRefArray;
        if (SharedUnderAnotherOwner(array))
            array = CopyForCurrentOwner(target, ContainerOr(GetContextStackTop()));
        Array_SetOwner(array);
        SET_RValue_Array(target, source, self, index);
        return;
    }
    // The target becomes a new array; keep the source alive if it is the target.
    RValue held;
    bool same = source == target;
    if (same) {
        COPY_RValue(&held, source);
        source = &held;
    }
    MakeArrayValue(target, g_CurrentArrayOwner, GetContextStackTop());
    SET_RValue_Array(target, source, self, index);
    if (same) FREE_RValue(&held);
}

void SET_RValue_Array(RValue* target, RValue* source, OvObjectBase* self, int index) {
    memLogPushContext("Array Set Value");
    RefDynamicArrayOfRValue* array = target->pRefArray;
    if ((array->m_arrayFlags & RefDynamicArrayOfRValue::kFlagImmutable) != 0) OvErrorC(kImmutableError);
    if (index < 0) {
        ReportOutOfRange(index, array->length);
        memLogPopContext();
        return;
    }
    if (index >= array->length) {
        // The source may be an element of this array: re-address it into the
        // block, which may move as it grows.
        RValue* oldBlock = array->m_Array;
        bool inside = oldBlock != nullptr && source >= oldBlock && source < oldBlock + array->length;
        ptrdiff_t offset = inside ? source - oldBlock : 0;
        if (!GrowToHold(array, index)) {
            ReportOutOfRange(index, array->length);
            memLogPopContext();
            return;
        }
        if (inside) source = array->m_Array + offset;
    }
    {
        OvContextStackScope scope(array);
        SET_RValue_Property(&array->m_Array[index], source, self, index);
    }
    memLogPopContext();
}

// ---------------------------------------------------------------------------
// Property objects

bool RValue_IsProperty(const RValue* value) {
    return (value->kind & MASK_KIND_RVALUE) == VALUE_OBJECT && value->pObj != nullptr &&
           value->pObj->m_kind == OBJECT_KIND_PROPERTY && value->pObj->m_pSlotValues != nullptr &&
           value->pObj->m_numSlotValues >= 3;
}

OvObjectBase* CreateProperty(OvObjectBase* owner, OvBuiltinFn getter, OvBuiltinFn setter) {
    OvObjectBase* prop = OvObjectBase::Alloc(3, VALUE_UNSET, OBJECT_KIND_PROPERTY, true);
    prop->m_pPrototype = nullptr;
    prop->m_pClassName = "Property";
    prop->m_flags |= OBJ_FLAG_EXTENSIBLE;
    // The object-model hooks join when the object model exists.
    prop->m_pGetOwnProperty = nullptr;
    prop->m_pDeleteProperty = nullptr;
    prop->m_pDefineOwnProperty = nullptr;
    InitPtr(prop->m_pSlotValues[0], owner);
    InitPtr(prop->m_pSlotValues[1], reinterpret_cast<void*>(getter));
    InitPtr(prop->m_pSlotValues[2], reinterpret_cast<void*>(setter));
    return prop;
}

RValue* RValue_AssignProperty(RValue* value, OvObjectBase* owner, OvBuiltinFn getter, OvBuiltinFn setter) {
    OvObjectBase* prop = CreateProperty(owner, getter, setter);
    InitObject(*value, prop);
    return &prop->m_pSlotValues[2];
}

void GET_RValue_Property(RValue* result, RValue* value, OvObjectBase* self, int index) {
    if (!RValue_IsProperty(value)) {
        ASSIGN_RValue(result, value);
        return;
    }
    OvBuiltinFn getter = reinterpret_cast<OvBuiltinFn>(PropertySlots(value)[1].ptr);
    if (getter == nullptr) {
        OvErrorC("Unable to get property");
        return;
    }
    OvObjectBase* callSelf = PropertySelf(value, self);
    if (callSelf == nullptr) {
        OvErrorC("Dynamically bound property called with NULL self");
        return;
    }
    RValue arg;
    InitInt64(arg, index);
    SetUndefined(*result);
    CInstance* inst = reinterpret_cast<CInstance*>(callSelf);
    getter(*result, inst, inst, 1, &arg);
    if (RValueIsCollectableKind(KindOf(*result)) && result->pObj != nullptr)
        DeterminePotentialRoot(GetContextStackTop(), result->pObj);
}

void SET_RValue_Property(RValue* target, RValue* source, OvObjectBase* self, int index) {
    if (!RValue_IsProperty(target)) {
        ASSIGN_RValue(target, source);
        return;
    }
    OvBuiltinFn setter = reinterpret_cast<OvBuiltinFn>(PropertySlots(target)[2].ptr);
    if (setter == nullptr) {
        OvErrorC("Unable to set property");
        return;
    }
    OvObjectBase* callSelf = PropertySelf(target, self);
    if (callSelf == nullptr) {
        OvErrorC("Dynamically bound property called with NULL self");
        return;
    }
    RValue args[2];
    memcpy(static_cast<void*>(&args[0]), source, sizeof(RValue));
    InitInt64(args[1], index);
    RValue scratch;
    InitReal(scratch, 0.0);
    CInstance* inst = reinterpret_cast<CInstance*>(callSelf);
    setter(scratch, inst, inst, 1, args);
    FREE_RValue(&scratch);
}
