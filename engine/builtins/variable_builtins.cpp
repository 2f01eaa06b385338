// The variable builtins.
#include "engine/builtins/variable_builtins.h"

#include <cstring>

#include "engine/script/code/builtin_args.h"
#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/instance/with_iteration.h"

namespace {

constexpr uint32_t kSkippedInstanceFlags = 0x100003; // destroyed, deactivated, awaiting destruction

OvObjectBase* Target(const RValue& v, CInstance* self, CInstance* other) {
    if (KindOf(v) == VALUE_OBJECT) return v.pObj;
    WithObjIterator it(INT32_RValue(&v), self, other, false);
    return *it;
}

// Built-in row, else the user slot (-1 for a name never seen).
int Resolve(const char* name) {
    int idx = Variable_BuiltIn_Find(name);
    return idx >= 0 ? idx : Code_Variable_Find_Slot_From_Name(nullptr, name);
}

int ResolveAlloc(const char* name) {
    int idx = Variable_BuiltIn_Find(name);
    return idx >= 0 ? idx : Code_Variable_FindAlloc_Slot_From_Name(nullptr, name);
}

bool IsInstanceBuiltIn(int idx) {
    return idx >= 0 && idx < VARIABLE_SLOT_USER_BASE && idx < g_nStartGlobalVariables;
}

RValue* OwnOrPrototypeCell(OvObjectBase* obj, int idx) {
    if (RValue* cell = obj->InternalReadOvVar(idx)) return cell;
    return obj->m_pPrototype != nullptr ? obj->m_pPrototype->InternalReadOvVar(idx) : nullptr;
}

// The name registered for a user slot, whichever name table the game's code
// layout fills.
const char* SlotName(int slot) {
    const char* name = Code_Variable_Find_Name(0, slot);
    if (strcmp(name, "<unknown variable>") != 0 || g_instanceVarLookup == nullptr) return name;
    for (int i = 0; i < g_instanceVarLookup->m_curSize; ++i) {
        const auto& e = g_instanceVarLookup->m_elements[i];
        if (e.hash != 0 && e.v == slot) return e.k;
    }
    return name;
}

void UnsetToUndefined(RValue& r) {
    if (r.kind == VALUE_UNSET) InitUndefined(r);
}

bool Passes(OvObjectBase* obj, int idx, const char* name) {
    if (obj->m_kind == OBJECT_KIND_INSTANCE) {
        RValue v;
        InitUnset(v);
        bool ok = Variable_GetValue_Direct(obj, idx, ARRAY_INDEX_NO_INDEX, &v, false, false) &&
                  v.kind != VALUE_UNSET;
        FREE_RValue(&v);
        return ok;
    }
    if (OwnOrPrototypeCell(obj, idx) != nullptr) return true;
    // A user variable may share its name with a built-in.
    int user = Code_Variable_Find_Slot_From_Name(nullptr, name);
    return user >= 0 && user != idx && OwnOrPrototypeCell(obj, user) != nullptr;
}

// The writes: false when nothing was written.
enum class Report { None, Before, After };
void Write(CInstance* self, CInstance* other, const RValue& targetArg, const char* name, RValue* value,
           RValue* result, Report report) {
    if (strncmp(name, "@@", 2) == 0) {
        OvError("illegal to use internal names (names that start with @@)");
        return;
    }
    OvObjectBase* target = Target(targetArg, self, other);
    if (target == nullptr) return;
    int idx = ResolveAlloc(name);
    if (target != g_pGlobal && idx > g_nStartGlobalVariables) {
        OvContextStackScope scope(target);
        RValue* cell = target->InternalGetOvVar(idx);
        if (report == Report::Before) {
            COPY_RValue(result, cell);
            UnsetToUndefined(*result);
        }
        SET_RValue(cell, value, target, ARRAY_INDEX_NO_INDEX);
    } else {
        if (report == Report::Before) {
            Variable_GetValue_Direct(target, idx, ARRAY_INDEX_NO_INDEX, result, false, false);
            UnsetToUndefined(*result);
        }
        Variable_SetValue_Direct(target, idx, ARRAY_INDEX_NO_INDEX, value);
    }
    if (report == Report::After) COPY_RValue(result, value);
}

} // namespace

// --- globals -----------------------------------------------------------------------

void F_VariableGlobalExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    int idx = Resolve(OvGetString(a.get(), 0));
    bool exists = false;
    if (idx >= 0 && g_pGlobal != nullptr) {
        RValue v;
        InitUnset(v);
        exists = Variable_GetValue_Direct(g_pGlobal, idx, ARRAY_INDEX_NO_INDEX, &v, false, false) &&
                 v.kind != VALUE_UNSET;
        FREE_RValue(&v);
    }
    InitBool(r, exists);
}

void F_VariableGlobalGet(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    int idx = Resolve(OvGetString(a.get(), 0));
    if (idx >= 0 && !IsInstanceBuiltIn(idx) && g_pGlobal != nullptr)
        Variable_GetValue_Direct(g_pGlobal, idx, ARRAY_INDEX_NO_INDEX, &r, false, false);
    UnsetToUndefined(r);
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const char* name = OvGetString(a.get(), 0);
    int idx = Variable_BuiltIn_Find(name);
    if (IsInstanceBuiltIn(idx)) return;
    if (idx >= 0) {
        if (g_pGlobal != nullptr) Variable_SetValue_Direct(g_pGlobal, idx, ARRAY_INDEX_NO_INDEX, &a[1]);
        return;
    }
    Variable_Global_SetVar(Code_Variable_FindAlloc_Slot_From_Name(nullptr, name), ARRAY_INDEX_NO_INDEX,
                           &a[1]);
}

// --- instances and structs -----------------------------------------------------------

void F_VariableInstanceExists(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const char* name = OvGetString(a.get(), 1);
    InitBool(r, false);
    int idx = Resolve(name);
    if (idx < 0) return;
    if (KindOf(a[0]) == VALUE_OBJECT) {
        InitBool(r, a[0].pObj != nullptr && Passes(a[0].pObj, idx, name));
        return;
    }
    for (WithObjIterator it(INT32_RValue(&a[0]), self, other, false); *it != nullptr; it.Next()) {
        OvObjectBase* obj = *it;
        if (obj->m_kind == OBJECT_KIND_INSTANCE &&
            (static_cast<CInstance*>(obj)->m_Instflags & kSkippedInstanceFlags) != 0)
            continue;
        if (Passes(obj, idx, name)) {
            InitBool(r, true);
            return;
        }
    }
}

void F_VariableInstanceGet(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int idx = Resolve(OvGetString(a.get(), 1));
    OvObjectBase* target = Target(a[0], self, other);
    InitUnset(r);
    if (target != nullptr && idx >= 0) {
        if (target == g_pGlobal) {
            Variable_GetValue_Direct(target, idx, ARRAY_INDEX_NO_INDEX, &r, false, false);
        } else if (idx > g_nStartGlobalVariables) {
            if (RValue* cell = OwnOrPrototypeCell(target, idx))
                GET_RValue(&r, cell, target, ARRAY_INDEX_NO_INDEX, false, false);
        } else {
            Variable_GetValue_Direct(target, idx, ARRAY_INDEX_NO_INDEX, &r, false, false);
        }
    }
    UnsetToUndefined(r);
}

void OvFRL_variable_struct_set(CInstance* self, CInstance* other, RValue& target, const char* name,
                               RValue& value) {
    Write(self, other, target, name, &value, nullptr, Report::None);
}

void F_VariableInstanceSet(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    OvFRL_variable_struct_set(self, other, a[0], OvGetString(a.get(), 1), a[2]);
}

void F_VariableInstanceSetPre(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    Write(self, other, a[0], OvGetString(a.get(), 1), &a[2], &r, Report::After);
}

void F_VariableInstanceSetPost(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    Write(self, other, a[0], OvGetString(a.get(), 1), &a[2], &r, Report::Before);
}

void F_VariableInstanceGetNames(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    OvObjectBase* target = Target(a[0], self, other);
    RefDynamicArrayOfRValue* arr = ARRAY_RefAlloc();
    Array_SetOwner(arr);
    InitArray(r, arr);
    if (target == nullptr || target->m_pVarMap == nullptr) return;
    OvVarMap* map = target->m_pVarMap;
    int n = 0;
    for (int i = 0; i < map->m_curSize; ++i)
        if (map->m_elements[i].hash != 0) {
            RValue name;
            OvSetString(&name, SlotName(map->m_elements[i].k));
            name.flags = 0;
            SET_RValue_Array(&r, &name, nullptr, n++);
            FREE_RValue(&name);
        }
}

void F_VariableInstanceNamesCount(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    OvObjectBase* target = Target(a[0], self, other);
    if (target == nullptr)
        InitReal(r, -1);
    else
        InitReal(r, target->m_pVarMap != nullptr ? target->m_pVarMap->m_numUsed : 0);
}

void OvFRL_variable_struct_remove(CInstance* self, CInstance* other, RValue& targetArg, const char* name) {
    int idx = Resolve(name);
    OvObjectBase* target = Target(targetArg, self, other);
    if (idx < 0 || target == nullptr || target->m_pVarMap == nullptr) return;
    OvVarMap* map = target->m_pVarMap;
    int key = idx;
    RValue** found = map->Find(key);
    if (found == nullptr) {
        key = Code_Variable_Find_Slot_From_Name(nullptr, name);
        found = key >= 0 ? map->Find(key) : nullptr;
    }
    if (found == nullptr) return;
    RValue* cell = *found;
    SetUndefined(*cell);
    FreeRValueCell(cell);
    map->Delete(key);
}

void F_VariableInstanceRemove(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    OvFRL_variable_struct_remove(self, other, a[0], OvGetString(a.get(), 1));
}
