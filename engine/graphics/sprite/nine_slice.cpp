// Nine-slice records: the script object, its properties and the geometry
// cache's storage. Drawing is in nine_slice_draw.cpp.
#include "engine/graphics/sprite/nine_slice.h"

#include <climits>

#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/script_array.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

OvObjectBase* g_pNineSlicePrototype = nullptr;

// ---------------------------------------------------------------------------
// Geometry cache

CNineSliceCacheData::~CNineSliceCacheData() {
    FreeArrays();
}

void CNineSliceCacheData::FreeArrays() {
    MemoryManager::Free(positions);
    MemoryManager::Free(uvs);
    positions = uvs = nullptr;
    capacity = count = 0;
}

void CNineSliceCacheData::Reset(float w, float h, int sprite, int f) {
    width = w;
    height = h;
    spriteIndex = sprite;
    frame = f;
    count = 0;
    dirty = false;
}

bool CNineSliceCacheData::AddVert(float x, float y, float u, float v) {
    if (count >= capacity) {
        // Doubling past this would overflow the count.
        if (capacity > INT32_MAX / 2) return false;
        const int32_t grown = capacity == 0 ? 1 : capacity * 2;
        const size_t bytes = sizeof(float) * 2 * (size_t)grown;
        // Each array is replaced only once it has grown, so a failure leaves
        // both usable at the old capacity.
        void* p = MemoryManager::ReAlloc(positions, bytes, __FILE__, __LINE__, false);
        if (p == nullptr) return false;
        positions = static_cast<float*>(p);
        void* t = MemoryManager::ReAlloc(uvs, bytes, __FILE__, __LINE__, false);
        if (t == nullptr) return false;
        uvs = static_cast<float*>(t);
        capacity = grown;
    }
    positions[2 * count] = x;
    positions[2 * count + 1] = y;
    uvs[2 * count] = u;
    uvs[2 * count + 1] = v;
    ++count;
    return true;
}

// ---------------------------------------------------------------------------
// Properties

namespace {

// The record a property hook was called on; null when the hook is reached
// through something else (the prototype itself, or a struct that borrowed
// the hook), which must not be read as a record.
CNineSliceData* RecordOf(CInstance* self) {
    auto* obj = reinterpret_cast<OvObjectBase*>(self);
    if (obj == nullptr || obj->m_kind != NINESLICE_OBJECT_KIND) return nullptr;
    return static_cast<CNineSliceData*>(obj);
}

int64_t GetterIndex(int argc, const RValue* args) {
    return argc >= 1 && args != nullptr ? INT64_RValue(&args[0]) : (int64_t)ARRAY_INDEX_NO_INDEX;
}
int64_t SetterIndex(int argc, const RValue* args) {
    return argc >= 1 && args != nullptr ? INT64_RValue(&args[1]) : (int64_t)ARRAY_INDEX_NO_INDEX;
}

// Plain properties take no index.
bool RefuseIndex(int64_t index) {
    if (index == (int64_t)ARRAY_INDEX_NO_INDEX) return false;
    OvErrorC("trying to index a property which is not an array");
    return true;
}

bool ModeIndexValid(int64_t index) {
    if (index >= 0 && index < NINESLICE_NUM_TILEMODES) return true;
    OvError("trying to access index %d from an array with %d elements", (int)index, NINESLICE_NUM_TILEMODES);
    return false;
}

void GetBorder(int32_t CNineSliceData::*field, RValue& result, CInstance* self, int argc, RValue* args) {
    if (RefuseIndex(GetterIndex(argc, args))) return;
    if (CNineSliceData* record = RecordOf(self)) SetReal(result, (double)(record->*field));
}

void SetBorder(int32_t CNineSliceData::*field, CInstance* self, int argc, RValue* args) {
    if (RefuseIndex(SetterIndex(argc, args))) return;
    CNineSliceData* record = RecordOf(self);
    if (record == nullptr) return;
    record->*field = INT32_RValue(&args[0]);
    record->cache.dirty = true;
}

// Stores an array's first five modes; values outside 0..4 become stretch.
void SetModesFromArray(CNineSliceData* record, const RValue& value) {
    if ((value.kind & MASK_KIND_RVALUE) != VALUE_ARRAY || value.pRefArray == nullptr) return;
    const RefDynamicArrayOfRValue* array = value.pRefArray;
    if (array->length <= 0) {
        OvError("Array passed to tilemode property is too small - should have %d elements",
                NINESLICE_NUM_TILEMODES);
        return;
    }
    if (array->m_Array == nullptr) {
        OvErrorC("Invalid array passed to tilemode property");
        return;
    }
    if (array->length < NINESLICE_NUM_TILEMODES) {
        OvError("Array passed to tilemode property is too small - should have %d elements",
                NINESLICE_NUM_TILEMODES);
        return;
    }
    for (int i = 0; i < NINESLICE_NUM_TILEMODES; ++i) {
        int32_t mode = INT32_RValue(&array->m_Array[i]);
        if (mode < NINESLICE_TILE_STRETCH || mode > NINESLICE_TILE_HIDE) {
            dbg_csol.Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n",
                mode);
            mode = NINESLICE_TILE_STRETCH;
        }
        record->tilemode[i] = mode;
        record->cache.dirty = true;
    }
}

} // namespace

void NineSlice_prop_GetLeft(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    GetBorder(&CNineSliceData::left, result, self, argc, args);
}
void NineSlice_prop_SetLeft(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    SetBorder(&CNineSliceData::left, self, argc, args);
}
void NineSlice_prop_GetTop(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    GetBorder(&CNineSliceData::top, result, self, argc, args);
}
void NineSlice_prop_SetTop(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    SetBorder(&CNineSliceData::top, self, argc, args);
}
void NineSlice_prop_GetRight(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    GetBorder(&CNineSliceData::right, result, self, argc, args);
}
void NineSlice_prop_SetRight(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    SetBorder(&CNineSliceData::right, self, argc, args);
}
void NineSlice_prop_GetBottom(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    GetBorder(&CNineSliceData::bottom, result, self, argc, args);
}
void NineSlice_prop_SetBottom(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    SetBorder(&CNineSliceData::bottom, self, argc, args);
}

void NineSlice_prop_GetEnabled(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (RefuseIndex(GetterIndex(argc, args))) return;
    if (CNineSliceData* record = RecordOf(self)) SetReal(result, record->enabled ? 1.0 : 0.0);
}

void NineSlice_prop_SetEnabled(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (RefuseIndex(SetterIndex(argc, args))) return;
    if (CNineSliceData* record = RecordOf(self)) record->enabled = BOOL_RValue(&args[0]);
}

void NineSlice_prop_GetTilemode(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CNineSliceData* record = RecordOf(self);
    if (record == nullptr) return;
    const int64_t index = GetterIndex(argc, args);
    if (index != (int64_t)ARRAY_INDEX_NO_INDEX) {
        if (ModeIndexValid(index)) SetReal(result, (double)record->tilemode[index]);
        return;
    }
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(result, array);
    if (!Array_SetLength(array, NINESLICE_NUM_TILEMODES)) return;
    for (int i = 0; i < NINESLICE_NUM_TILEMODES; ++i)
        InitReal(*Array_GetEntry(array, i), (double)record->tilemode[i]);
}

void NineSlice_prop_SetTilemode(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    CNineSliceData* record = RecordOf(self);
    if (record == nullptr) return;
    const int64_t index = SetterIndex(argc, args);
    if (index == (int64_t)ARRAY_INDEX_NO_INDEX) {
        SetModesFromArray(record, args[0]);
        return;
    }
    if (!ModeIndexValid(index)) return;
    record->tilemode[index] = INT32_RValue(&args[0]);
    record->cache.dirty = true;
}

// ---------------------------------------------------------------------------
// The record

namespace {

PropListEntry s_nineSliceProps[] = {
    {"left", NineSlice_prop_GetLeft, NineSlice_prop_SetLeft},
    {"top", NineSlice_prop_GetTop, NineSlice_prop_SetTop},
    {"right", NineSlice_prop_GetRight, NineSlice_prop_SetRight},
    {"bottom", NineSlice_prop_GetBottom, NineSlice_prop_SetBottom},
    {"enabled", NineSlice_prop_GetEnabled, NineSlice_prop_SetEnabled},
    {"tilemode", NineSlice_prop_GetTilemode, NineSlice_prop_SetTilemode},
};

} // namespace

CNineSliceData::CNineSliceData() : OvObjectBase(0, VALUE_UNSET) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = NINESLICE_OBJECT_KIND;
    JS_SharedPrototypeObjectConstructor(this, &g_pNineSlicePrototype, "NineSlice", "NineSlicePrototype",
                                        s_nineSliceProps,
                                        (int)(sizeof s_nineSliceProps / sizeof s_nineSliceProps[0]));
}

CNineSliceData::~CNineSliceData() {
    // The collector empties the slot before it frees a record; a record
    // deleted by its owner (collection off) must not stay in the table.
    if (m_slot >= 0 && m_slot < g_slotObjects.m_capacity && g_slotObjects.m_pObjects != nullptr &&
        g_slotObjects.m_pObjects[m_slot] == this) {
        g_slotObjects.freeSlot(m_slot);
        m_slot = -1;
    }
}

void CNineSliceData::Free(bool reuse) {
    // Weak references to the record are cleared as for any object freed on
    // the main thread; the collector's thread path has done it already.
    PreFree();
    FreeVars(this, reuse, nullptr);
    delete this;
}

void CNineSliceData::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}

bool CNineSliceData::UsesCache() const {
    for (int32_t mode : tilemode)
        if (mode != NINESLICE_TILE_STRETCH) return true;
    return false;
}

void NineSlice_Reset() {
    g_pNineSlicePrototype = nullptr;
}
