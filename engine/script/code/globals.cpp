// Global variables, the scope chain and the save form of the globals.
#include "engine/script/code/globals.h"

#include <cstring>

#include "engine/builtins/buffer.h"
#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/scoped_block.h"
#include "engine/script/script_services.h"

OvObjectBase* g_pGlobal = nullptr;
OvObjectBase* g_pScopeHead = nullptr;
OvGlobalDeclTable globdecl = {0, nullptr};

namespace {

constexpr int kDeclInitialSize = 10000;
constexpr int kDeclGrowStep = 1000;
constexpr uint32_t kFirstValueFlags =
    RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
constexpr char kFormatChanged[] = "Save game format has changed";
constexpr char kDamaged[] = "Save game is damaged (global variables)";

bool HasValues(const OvObjectBase* obj) {
    return obj != nullptr && obj->m_numSlotValues > 0;
}

// The slot-array entry when the array reaches the slot; otherwise the map cell,
// created unset when missing (the object's initial kind is the unset marker).
RValue* Place(OvObjectBase* obj, int slot) {
    if (obj->m_pSlotValues != nullptr && slot >= 0 && (uint32_t)slot < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    RValue* cell = obj->InternalReadOvVar(slot);
    if (cell != nullptr) return cell;
    cell = obj->InternalGetOvVar(slot);
    InitUnset(*cell);
    return cell;
}

// The place when it exists, else null; creates nothing. Searches use it so
// that a lookup does not leave empty cells in every scope it passes.
RValue* PeekPlace(OvObjectBase* obj, int slot) {
    if (obj->m_pSlotValues != nullptr && slot >= 0 && (uint32_t)slot < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    return obj->InternalReadOvVar(slot);
}

bool IsAccessor(const RValue* v) {
    return (v->kind & MASK_KIND_RVALUE) == VALUE_OBJECT && v->pObj != nullptr &&
           v->pObj->m_kind == OBJECT_KIND_ACCESSOR;
}

// The method value of a function named like the slot's variable, when one exists.
bool FunctionFallback(int slot, RValue* result) {
    const char* name = Code_Variable_Find_Name(0, slot);
    if (name == nullptr) return false;
    FREE_RValue(result);
    InitUnset(*result);
    return g_ScriptServices.functionMethodForName(name, result);
}

// Stores value into place with the flag rule: 7 for a first value, else kept.
void StoreKeepingFlags(RValue* place, RValue* value, OvObjectBase* obj, int index) {
    bool wasUnset = KindOf(*place) == VALUE_UNSET;
    uint32_t flags = place->flags;
    {
        OvContextStackScope scope(obj);
        SET_RValue(place, value, obj, index);
    }
    place->flags = wasUnset ? kFirstValueFlags : flags;
}

bool ReadS32(IBuffer* buffer, int32_t* out) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_REAL;
    if (buffer->Read(eBuffer_S32, &v) != 0) return false;
    *out = v.v32;
    return true;
}

void WriteS32(IBuffer* buffer, int32_t n) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_INT32;
    v.v32 = n;
    buffer->Write(eBuffer_S32, &v);
}

int64_t BytesLeft(IBuffer* buffer) {
    return (int64_t)buffer->GetSize() - buffer->GetCursor();
}

} // namespace

// ---------------------------------------------------------------------------
// Declared globals

void Variable_Global_Init() {
    MemoryManager::Free(globdecl.flags);
    globdecl.flags = static_cast<uint8_t*>(OV_CALLOC(kDeclInitialSize));
    globdecl.size = globdecl.flags != nullptr ? kDeclInitialSize : 0;
}

void Variable_Global_Finalize() {
    MemoryManager::Free(globdecl.flags);
    globdecl.flags = nullptr;
    globdecl.size = 0;
}

bool Variable_Global_Declare(int slot) {
    if (slot < VARIABLE_SLOT_USER_BASE) return false;
    int n = slot - VARIABLE_SLOT_USER_BASE;
    if (n >= globdecl.size) {
        // Grow in whole steps until the slot fits: one step alone would leave a
        // slot far past the end outside the table.
        int64_t size = (int64_t)globdecl.size + kDeclGrowStep;
        while (size <= n)
            size += kDeclGrowStep;
        void* grown = MemoryManager::ReAlloc(globdecl.flags, (size_t)size, __FILE__, __LINE__, false);
        if (grown == nullptr) return false;
        // ReAlloc zero-fills what it adds.
        globdecl.flags = static_cast<uint8_t*>(grown);
        globdecl.size = (int32_t)size;
    }
    globdecl.flags[n] = 1;
    return true;
}

bool Variable_Global_Declared(int slot) {
    if (slot < VARIABLE_SLOT_USER_BASE) return false;
    int n = slot - VARIABLE_SLOT_USER_BASE;
    return n < globdecl.size && globdecl.flags[n] != 0;
}

// ---------------------------------------------------------------------------
// Globals

bool Variable_Global_SetVar(int slot, int index, RValue* value) {
    if (!HasValues(g_pGlobal)) return false;
    StoreKeepingFlags(Place(g_pGlobal, slot), value, g_pGlobal, index);
    return true;
}

bool Variable_Global_GetVar(int slot, int index, RValue* result, bool prepare, bool grow) {
    if (!HasValues(g_pGlobal)) return false;
    RValue* place = Place(g_pGlobal, slot);
    if (prepare && (place->kind & MASK_KIND_RVALUE) != VALUE_ARRAY) {
        FREE_RValue(place);
        uint32_t flags = place->flags;
        place->kind = VALUE_ARRAY;
        place->pRefArray = ARRAY_RefAlloc();
        place->flags = flags;
        DeterminePotentialRoot(g_pGlobal, place->pRefArray);
    }
    OvObjectBase* savedContainer = g_pGetRValueContainer;
    g_pGetRValueContainer = g_pGlobal;
    bool ok;
    try {
        ok = GET_RValue(result, place, g_pGlobal, index, prepare, grow);
    } catch (...) {
        g_pGetRValueContainer = savedContainer;
        throw;
    }
    g_pGetRValueContainer = savedContainer;
    if (KindOf(*result) == VALUE_UNSET && FunctionFallback(slot, result)) return true;
    return ok;
}

// ---------------------------------------------------------------------------
// Scope chain

bool Variable_Scope_GetVar(int slot, int index, RValue* result, bool prepare, bool grow) {
    (void)prepare;
    (void)grow;
    FREE_RValue(result);
    InitUnset(*result);
    for (OvObjectBase* obj = g_pScopeHead; obj != nullptr; obj = obj->m_pPrev) {
        if (!HasValues(obj)) continue;
        RValue* place = PeekPlace(obj, slot);
        if (place == nullptr) continue;
        GET_RValue(result, place, obj, index, false, false);
        if (KindOf(*result) == VALUE_UNSET) continue;
        if (IsAccessor(result)) {
            RValue accessor = *result;
            InitUnset(*result);
            Call_Accessor_Get(obj, result, &accessor);
            if (KindOf(*result) == VALUE_UNSET) break;
        }
        return true;
    }
    return FunctionFallback(slot, result);
}

bool Variable_Scope_SetVar(int slot, int index, RValue* value) {
    OvObjectBase* owner = nullptr;
    RValue* target = nullptr;
    for (OvObjectBase* obj = g_pScopeHead; obj != nullptr; obj = obj->m_pPrev) {
        if (!HasValues(obj)) continue;
        RValue* place = PeekPlace(obj, slot);
        if (place != nullptr && KindOf(*place) != VALUE_UNSET) {
            owner = obj;
            target = place;
            break;
        }
    }
    if (target == nullptr) {
        if (!HasValues(g_pScopeHead)) return false;
        owner = g_pScopeHead;
        target = Place(owner, slot);
    }
    if (IsAccessor(target)) {
        // The setter runs for the scope object that holds the accessor.
        Call_Accessor_Set(owner, value, target);
        return true;
    }
    StoreKeepingFlags(target, value, owner, index);
    return true;
}

bool Variable_Scope_DeleteVar(int slot, int index) {
    for (OvObjectBase* obj = g_pScopeHead; obj != nullptr; obj = obj->m_pPrev) {
        if (!HasValues(obj)) continue;
        RValue* place = PeekPlace(obj, slot);
        if (place == nullptr) continue;
        RValue temp;
        InitUnset(temp);
        GET_RValue(&temp, place, obj, index, false, false);
        bool unset = KindOf(temp) == VALUE_UNSET;
        uint32_t flags = temp.flags;
        FREE_RValue(&temp);
        if (unset) continue;
        if ((flags & RVALUE_FLAG_CONFIGURABLE) == 0) return false;
        RValue none;
        InitUnset(none);
        OvContextStackScope scope(obj);
        SET_RValue(place, &none, obj, index);
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Save form

int Variable_Global_Slot(int i) {
    // The loader binds the game module's global i to a user slot under the name
    // at position i of the global-name table; that slot is where the compiled
    // code and the interpreter keep the value.
    if (i >= 0 && i < g_VarNamesGlobal.Count && g_VarNamesGlobal.pArray[i] != nullptr) {
        int slot =
            Code_Variable_Find_Slot_From_Name(nullptr, static_cast<const char*>(g_VarNamesGlobal.pArray[i]));
        if (slot >= VARIABLE_SLOT_USER_BASE) return slot;
    }
    return VARIABLE_SLOT_USER_BASE + i;
}

void Variable_Global_Serialise(IBuffer* buffer) {
    int n = g_nGlobalVariables > 0 ? g_nGlobalVariables : 0;
    WriteS32(buffer, n);
    RValue unset;
    InitUnset(unset);
    for (int i = 0; i < n; ++i) {
        const RValue* place = g_pGlobal != nullptr ? PeekPlace(g_pGlobal, Variable_Global_Slot(i)) : nullptr;
        (place != nullptr ? place : &unset)->Serialise(buffer);
    }
    WriteS32(buffer, globdecl.size);
    for (int i = 0; i < globdecl.size; ++i)
        WriteS32(buffer, globdecl.flags[i] != 0 ? 1 : 0);
}

namespace {

// The save form read whole into scratch storage (values and declared flags),
// nothing replaced yet. Released by its destructor unless taken.
struct GlobalForm {
    int32_t n = 0;
    int32_t f = 0;
    ScopedBlock<RValue> values{nullptr};
    ScopedBlock<uint8_t> flags{nullptr};
    GlobalForm() = default;
    GlobalForm(const GlobalForm&) = delete;
    GlobalForm& operator=(const GlobalForm&) = delete;
    ~GlobalForm() {
        if (values.get() != nullptr)
            for (int i = 0; i < n; ++i)
                FREE_RValue(&values.get()[i]);
    }
};

// Reads and checks the save form into form; raises the error (or, given
// error, puts its text there) and answers false for a form that cannot be
// taken.
bool ReadGlobalForm(IBuffer* buffer, GlobalForm& form, const char** error) {
    auto fail = [error](const char* message) {
        if (error != nullptr)
            *error = message;
        else
            OvErrorC(message);
        return false;
    };
    int32_t n = 0;
    if (!ReadS32(buffer, &n)) return fail(kDamaged);
    if (n != g_nGlobalVariables || (n > 0 && g_pGlobal == nullptr)) {
        return fail(kFormatChanged);
    }
    // Every value takes at least a 4-byte kind word and every flag 4 bytes:
    // counts the buffer cannot hold are refused before anything is allocated.
    if (n < 0 || (int64_t)n * 4 > BytesLeft(buffer)) {
        return fail(kDamaged);
    }
    *form.values.slot() = n > 0 ? static_cast<RValue*>(OV_CALLOC(sizeof(RValue) * (size_t)n)) : nullptr;
    RValue* values = form.values.get();
    int32_t f = 0;
    int read = 0;
    bool ok = n == 0 || values != nullptr;
    for (; ok && read < n; ++read)
        ok = values[read].DeSerialise(buffer);
    // Values past the last one read stay zero (a real 0), which frees as nothing.
    form.n = values != nullptr ? read : 0;
    ok = ok && ReadS32(buffer, &f) && f >= 0 && (int64_t)f * 4 <= BytesLeft(buffer);
    if (ok && f > 0) {
        *form.flags.slot() = static_cast<uint8_t*>(OV_CALLOC((size_t)f));
        ok = form.flags.get() != nullptr;
        RValue v;
        InitUnset(v);
        for (int i = 0; ok && i < f; ++i) {
            ok = buffer->Read(eBuffer_S32, &v) == 0;
            if (ok) form.flags.get()[i] = OvGetBool(&v, 0) ? 1 : 0;
        }
    }
    if (!ok) {
        return fail(kDamaged);
    }
    form.f = f;
    return true;
}

} // namespace

bool Variable_Global_Check(IBuffer* buffer, const char** error) {
    GlobalForm form;
    return ReadGlobalForm(buffer, form, error);
}

bool Variable_Global_DeSerialise(IBuffer* buffer) {
    // Everything is read into scratch storage first, so a save that breaks off
    // half way replaces nothing.
    GlobalForm form;
    if (!ReadGlobalForm(buffer, form, nullptr)) return false;
    const int32_t n = form.n;
    RValue* values = form.values.get();

    for (int i = 0; i < n; ++i) {
        RValue* place = Place(g_pGlobal, Variable_Global_Slot(i));
        bool wasUnset = KindOf(*place) == VALUE_UNSET;
        uint32_t kept = place->flags & ~RVALUE_FLAG_OWNED_PTR;
        FREE_RValue(place);
        {
            // The copy runs the write barrier with the global object as container.
            OvContextStackScope scope(g_pGlobal);
            COPY_RValue(place, &values[i]);
        }
        FREE_RValue(&values[i]);
        place->flags = (wasUnset && KindOf(*place) != VALUE_UNSET) ? kFirstValueFlags : kept;
    }
    form.n = 0; // every value was moved out
    MemoryManager::Free(globdecl.flags);
    globdecl.flags = form.flags.release();
    globdecl.size = form.f;
    return true;
}
