// Variable access by target: target resolution, built-in dispatch, user
// variables in the objects' maps and the read failure reports.
//
// Design notes:
// - Target codes are resolved to instances once per call; the value forms
//   convert their target once and reuse the number forms.
// - Only instances (object kind 1) reach the instance built-in rows through
//   the Direct calls: a struct with a built-in slot number keeps a plain
//   variable under that slot.
// - Negative codes other than the ones a call accepts never reach an object:
//   they answer before anything is looked up, so a code such as -9 is never
//   taken for an object pointer.
#include "engine/script/code/variable_access.h"

#include <cstring>

#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/managed_objects.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/script_services.h"
#include "engine/script/vm/vm_exec.h"

bool g_fInstanceNotFound = false;

namespace {

constexpr int kTargetGlobal = -5;
constexpr int kTargetNobody = -4;
constexpr int kTargetAll = -3;
constexpr int kMaxBuiltinSlot = 9999;
constexpr uint32_t kDeadById = INSTFLAG_DESTROYED | INSTFLAG_PROVISIONALLY_DEAD;

bool IsLive(const CInstance* inst) {
    return (inst->m_Instflags & INSTFLAG_NO_EVENTS) == 0;
}
bool IsObjectIndex(int target) {
    return target >= 0 && target < VARIABLE_SLOT_USER_BASE;
}

// Whether the instance's object is objectIndex or one of its descendants.
bool BelongsTo(const CInstance* inst, int objectIndex) {
    for (const CObjectFr* def = inst->m_pObject; def != nullptr; def = def->m_pParent)
        if (def->m_ID == objectIndex) return true;
    return false;
}

// The instance of an id when it counts for id access (deactivated included).
CInstance* FindById(int id) {
    CInstance* inst = Instance_Find(id);
    if (inst == nullptr || (inst->m_Instflags & kDeadById) != 0) return nullptr;
    return inst;
}

template <typename Fn> void ForEachRecursive(int objectIndex, Fn&& fn) {
    CObjectFr* def = Object_Data(objectIndex);
    if (def == nullptr) return;
    for (SLinkedListNode* node = def->m_Instances_Recursive.m_pFirst; node != nullptr; node = node->m_pNext) {
        if (node->m_pObj == nullptr) break;
        fn(node->m_pObj);
    }
}

template <typename Fn> void ForEachChanged(const CInstanceChangeList& list, int objectIndex, Fn&& fn) {
    for (int i = 0; i < list.m_count; ++i) {
        CInstance* inst = list.m_pItems[i];
        if (inst != nullptr && BelongsTo(inst, objectIndex)) fn(inst);
    }
}

// The first live instance of an object's recursive list, or null. The walk
// stops there: a read by object index looks at no more than it takes.
CInstance* FirstLiveRecursive(int objectIndex) {
    CObjectFr* def = Object_Data(objectIndex);
    if (def == nullptr) return nullptr;
    for (SLinkedListNode* node = def->m_Instances_Recursive.m_pFirst; node != nullptr; node = node->m_pNext) {
        if (node->m_pObj == nullptr) break;
        if (IsLive(node->m_pObj)) return node->m_pObj;
    }
    return nullptr;
}

// The first live instance of a change list that belongs to the object, or null.
CInstance* FirstLiveChanged(const CInstanceChangeList& list, int objectIndex) {
    for (int i = 0; i < list.m_count; ++i) {
        CInstance* inst = list.m_pItems[i];
        if (inst != nullptr && IsLive(inst) && BelongsTo(inst, objectIndex)) return inst;
    }
    return nullptr;
}

// The first live candidate of an object: its recursive list, then the two
// change lists of the step.
CInstance* FirstLiveCandidate(int objectIndex) {
    if (CInstance* inst = FirstLiveRecursive(objectIndex)) return inst;
    if (CInstance* inst = FirstLiveChanged(g_InstanceChangeArray, objectIndex)) return inst;
    return FirstLiveChanged(g_InstanceActivateDeactive, objectIndex);
}

CInstance* FirstLiveInRoom() {
    if (Run_Room == nullptr) return nullptr;
    for (CInstance* inst = Run_Room->m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom)
        if (IsLive(inst)) return inst;
    return nullptr;
}

bool IsInstanceBuiltin(const OvObjectBase* obj, int slot) {
    return slot >= 0 && slot <= kMaxBuiltinSlot && obj->m_kind == OBJECT_KIND_INSTANCE &&
           slot < g_nStartGlobalVariables && slot < builtin_numb;
}

// The cell of a variable in the object itself, or null; creates nothing.
RValue* OwnCell(OvObjectBase* obj, int slot) {
    if (obj->m_pSlotValues != nullptr && slot >= 0 && (uint32_t)slot < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    return obj->InternalReadOvVar(slot);
}

// The cell to write in the object itself, created when missing.
RValue* OwnCellForWrite(OvObjectBase* obj, int slot) {
    if (obj->m_pSlotValues != nullptr && slot >= 0 && (uint32_t)slot < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    return obj->InternalGetOvVar(slot);
}

// The variable in the object, else in its prototype; holder gets the object
// that holds it.
RValue* FindWithPrototype(OvObjectBase* obj, int slot, OvObjectBase** holder) {
    if (RValue* cell = OwnCell(obj, slot)) {
        *holder = obj;
        return cell;
    }
    if (obj->m_pPrototype != nullptr) {
        if (RValue* cell = OwnCell(obj->m_pPrototype, slot)) {
            *holder = obj->m_pPrototype;
            return cell;
        }
    }
    return nullptr;
}

// GET_RValue with the holder announced as the container of arrays it makes.
bool ReadCell(RValue* result, RValue* cell, OvObjectBase* holder, OvObjectBase* self, int index, bool prepare,
              bool grow) {
    g_pGetRValueContainer = holder;
    bool ok = GET_RValue(result, cell, self, index, prepare, grow);
    g_pGetRValueContainer = nullptr;
    return ok;
}

// Creates the variable in obj itself as a new empty array and reads it.
bool CreateArrayAndRead(OvObjectBase* obj, int slot, int index, RValue* result, bool prepare, bool grow) {
    RValue* cell = OwnCellForWrite(obj, slot);
    FREE_RValue(cell);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    cell->kind = VALUE_ARRAY;
    cell->flags = 0;
    cell->pRefArray = array;
    DeterminePotentialRoot(obj, array);
    return ReadCell(result, cell, obj, obj, index, prepare, grow);
}

// The object's name for a report: "(null)" when it has none.
const char* ObjectNameForReport(int index) {
    const char* name = Object_NameOrNull(index);
    return name != nullptr ? name : "(null)";
}

// Rules 1 and 2 of the read report; false when neither applies.
bool ReportFlaggedFailure(int number, int slot, int index) {
    if (g_fIndexOutOfRange) {
        OvError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_nIndexOutOfRange1,
                g_nMaxIndexRange1, number, slot, slot, index);
        return true;
    }
    if (g_fInstanceNotFound) {
        OvError("Unable to find any instance for object index '%d' name '%s'", number, Object_Name(number));
        return true;
    }
    return false;
}

void ReportGetFailure(int target, int slot, int index, bool replaceSelf) {
    if (ReportFlaggedFailure(target, slot, index)) return;
    if (replaceSelf && target == -1) {
        if (CInstance* self = VM_CurrentSelf()) target = self->i_id;
    }
    OvError("Variable Get %d (%d, %d)", target, slot, index);
}

// A write of the compiled fast family: no setter, no managed checks.
void StoreUser(CInstance* inst, int slot, int index, RValue* value) {
    PushContextStack(inst);
    RValue* cell = OwnCellForWrite(inst, slot);
    SET_RValue(cell, value, inst, index);
    PopContextStack(1);
}

bool IsManaged(const CInstance* inst) {
    return inst->m_pObject != nullptr && (inst->m_pObject->m_Flags & OBJ_FLAG_MANAGED) != 0;
}

// Managed-object rules of a write; true when the write is refused (reported).
bool RefuseManagedWrite(OvObjectBase* obj, int slot, const RValue* value) {
    if (!g_enableManagedObjects || obj->m_kind != OBJECT_KIND_INSTANCE) return false;
    CInstance* inst = static_cast<CInstance*>(obj);
    if (!IsManaged(inst)) return false;
    const char* objectName = inst->m_pObject->m_pName != nullptr ? inst->m_pObject->m_pName : "";
    if (g_nManagedObjectGuard > 0) {
        OvError("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                Code_Variable_Find_Name(0, slot), objectName, g_managedObjectGuardError);
        return true;
    }
    if ((value->kind & MASK_KIND_RVALUE) == VALUE_REF && value->v32 >= 0) {
        CInstance* ref = Instance_Find(value->v32);
        if (ref != nullptr && (ref->m_Instflags & INSTFLAG_MANAGED) == 0) {
            OvError("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                    Object_Name(ref->i_objectindex), Code_Variable_Find_Name(0, slot), objectName);
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// One object

bool Variable_GetValue_Direct(OvObjectBase* obj, int slot, int index, RValue* result, bool prepare,
                              bool grow) {
    SetUnset(*result);
    if (obj == nullptr) return false;
    if (IsInstanceBuiltin(obj, slot)) {
        OvBuiltinVarFn getter = builtin_variables[slot].getter;
        return getter != nullptr && getter(static_cast<CInstance*>(obj), index, result);
    }
    OvObjectBase* holder = nullptr;
    RValue* cell = FindWithPrototype(obj, slot, &holder);
    if (cell == nullptr) {
        if (OvObjectBase* statics = VM_CurrentStatic()) {
            cell = OwnCell(statics, slot);
            holder = statics;
        }
    }
    if (cell != nullptr) return ReadCell(result, cell, holder, obj, index, prepare, grow);
    if (prepare) return CreateArrayAndRead(obj, slot, index, result, prepare, grow);
    return false;
}

bool Variable_SetValue_Direct(OvObjectBase* obj, int slot, int index, RValue* value) {
    if (obj == nullptr) return false;
    if (RefuseManagedWrite(obj, slot, value)) return true;
    if (IsInstanceBuiltin(obj, slot)) {
        const BuiltinVariableRow& row = builtin_variables[slot];
        if (row.settable && row.setter != nullptr)
            return row.setter(static_cast<CInstance*>(obj), index, value);
        OvError("unable to set built in variable %s\n", Variable_BuiltIn_Find_Name(slot));
        return false;
    }
    PushContextStack(obj);
    RValue* place = OwnCell(obj, slot);
    if (place == nullptr && obj->m_pPrototype != nullptr) {
        // An engine property held by the prototype takes the write, so that
        // its setter runs instead of a plain variable shadowing it.
        RValue* protoCell = OwnCell(obj->m_pPrototype, slot);
        if (protoCell != nullptr && (protoCell->kind & MASK_KIND_RVALUE) == VALUE_OBJECT &&
            protoCell->pObj != nullptr && protoCell->pObj->m_kind == OBJECT_KIND_PROPERTY)
            place = protoCell;
    }
    if (place == nullptr) place = OwnCellForWrite(obj, slot);
    SET_RValue(place, value, obj, index);
    PopContextStack(1);
    return true;
}

bool Variable_GetBuiltIn_Direct(OvObjectBase* obj, int slot, int index, RValue* result) {
    if ((unsigned)slot > (unsigned)kMaxBuiltinSlot || slot >= builtin_numb) return false;
    OvBuiltinVarFn getter = builtin_variables[slot].getter;
    if (getter == nullptr) return false;
    SetUnset(*result);
    return getter(static_cast<CInstance*>(obj), index, result);
}

bool Variable_SetBuiltIn_Direct(OvObjectBase* obj, int slot, int index, RValue* value) {
    if ((unsigned)slot > (unsigned)kMaxBuiltinSlot || slot >= builtin_numb) return false;
    const BuiltinVariableRow& row = builtin_variables[slot];
    if (!row.settable || row.setter == nullptr) return false;
    return row.setter(static_cast<CInstance*>(obj), index, value);
}

// ---------------------------------------------------------------------------
// By target, interpreted style

bool Variable_GetValue_OBJTYPE(int objectIndex, int slot, int index, RValue* result, bool prepare,
                               bool grow) {
    CInstance* inst = FirstLiveCandidate(objectIndex);
    if (inst == nullptr) {
        g_fInstanceNotFound = true;
        return false;
    }
    return Variable_GetValue_Direct(inst, slot, index, result, prepare, grow);
}

bool Variable_GetValue(int target, int slot, int index, RValue* result, bool prepare, bool grow) {
    g_fInstanceNotFound = false;
    if (IsObjectIndex(target)) return Variable_GetValue_OBJTYPE(target, slot, index, result, prepare, grow);
    CInstance* inst = nullptr;
    if (target == kTargetAll)
        inst = FirstLiveInRoom();
    else if (target >= VARIABLE_SLOT_USER_BASE)
        inst = FindById(target);
    if (inst == nullptr) {
        g_fInstanceNotFound = true;
        return false;
    }
    return Variable_GetValue_Direct(inst, slot, index, result, prepare, grow);
}

bool Variable_SetValue(int target, int slot, int index, RValue* value) {
    bool answer = false;
    if (target == kTargetAll) {
        if (Run_Room == nullptr) return false;
        bool any = false;
        for (CInstance* inst = Run_Room->m_pFirstActive; inst != nullptr;) {
            // The next link is read first: a setter may move the instance.
            CInstance* next = inst->m_pNextInRoom;
            if (IsLive(inst)) {
                any = true;
                answer = Variable_SetValue_Direct(inst, slot, index, value);
            }
            inst = next;
        }
        if (!any) OvError("Unable to find any instance for object index '%d'", target);
        return answer;
    }
    if (target < 0) return false;
    if (target >= VARIABLE_SLOT_USER_BASE) {
        CInstance* inst = Instance_Find(target);
        if (inst == nullptr) {
            OvError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        if ((inst->m_Instflags & kDeadById) != 0) return false;
        return Variable_SetValue_Direct(inst, slot, index, value);
    }
    bool found = false;
    auto write = [&](CInstance* inst) {
        found = true;
        if (IsLive(inst)) answer = Variable_SetValue_Direct(inst, slot, index, value);
    };
    ForEachRecursive(target, [&](CInstance* inst) {
        if (IsLive(inst)) write(inst);
    });
    ForEachChanged(g_InstanceChangeArray, target, write);
    ForEachChanged(g_InstanceActivateDeactive, target, write);
    if (!found)
        OvError("Unable to find any instance for object index '%d' name '%s'", target,
                ObjectNameForReport(target));
    return answer;
}

bool Variable_SetValue(const RValue& target, int slot, int index, RValue* value) {
    uint32_t kind = target.kind & MASK_KIND_RVALUE;
    if (kind == VALUE_OBJECT) return Variable_SetValue_Direct(target.pObj, slot, index, value);
    if (RValueIsNumericKind(kind)) return Variable_SetValue(INT32_RValue(&target), slot, index, value);
    return false;
}

bool OvFRL_ErrCheck_Variable_GetValue(int target, int slot, int index, RValue* result) {
    if (Variable_GetValue(target, slot, index, result, false, false)) return true;
    ReportGetFailure(target, slot, index, false);
    return false;
}

bool OvFRL_ErrCheck_Variable_GetValue(const RValue& target, int slot, int index, RValue* result) {
    uint32_t kind = target.kind & MASK_KIND_RVALUE;
    if (RValueIsNumericKind(kind))
        return OvFRL_ErrCheck_Variable_GetValue(INT32_RValue(&target), slot, index, result);
    if (kind == VALUE_OBJECT) return Variable_GetValue_Direct(target.pObj, slot, index, result, false, false);
    return false;
}

// ---------------------------------------------------------------------------
// By target, compiled fast family

namespace {
// Step 5 of the compiled read, shared by object indices and ids.
bool ReadUserVariable(CInstance* inst, int slot, int index, RValue* result, bool prepare, bool grow) {
    OvObjectBase* holder = nullptr;
    if (RValue* cell = FindWithPrototype(inst, slot, &holder))
        return ReadCell(result, cell, holder, inst, index, prepare, grow);
    if (prepare) return CreateArrayAndRead(inst, slot, index, result, prepare, grow);
    return false;
}

bool FastGet(int target, int slot, int index, RValue* result, bool prepare, bool grow) {
    if (target == kTargetGlobal)
        return Variable_GetValue_Direct(g_pGlobal, slot, index, result, prepare, grow);
    if (target == kTargetNobody) {
        FREE_RValue(result);
        result->kind = VALUE_UNDEFINED;
        result->flags = 0;
        result->v64 = 0;
        return true;
    }
    if (target == kTargetAll) {
        bool any = false;
        for (CInstance* inst = Run_Room->m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom) {
            if (!IsLive(inst)) continue;
            OvObjectBase* holder = nullptr;
            if (RValue* cell = FindWithPrototype(inst, slot, &holder))
                any = ReadCell(result, cell, holder, inst, index, prepare, grow);
        }
        return any;
    }
    if (target < 0) return false;
    if (target < VARIABLE_SLOT_USER_BASE) {
        CInstance* inst = FirstLiveCandidate(target);
        return inst == nullptr || ReadUserVariable(inst, slot, index, result, prepare, grow);
    }
    CInstance* inst = FindById(target);
    return inst == nullptr || ReadUserVariable(inst, slot, index, result, prepare, grow);
}
} // namespace

bool OvFRL_Variable_GetValue(int target, int slot, int index, RValue* result, bool prepare, bool grow) {
    if (target == kTargetAll && Run_Room == nullptr) return false;
    if (FastGet(target, slot, index, result, prepare, grow)) return true;
    ReportGetFailure(target, slot, index, true);
    return false;
}

bool OvFRL_Variable_GetValue_OBJTYPE(int target, int slot, int index, RValue* result, bool prepare,
                                     bool grow) {
    return OvFRL_Variable_GetValue(target, slot, index, result, prepare, grow);
}

bool OvFRL_Variable_GetValue_INSTANCE_ID(int target, int slot, int index, RValue* result, bool prepare,
                                         bool grow) {
    return OvFRL_Variable_GetValue(target, slot, index, result, prepare, grow);
}

bool OvFRL_Variable_GetValue(const RValue& target, int slot, int index, RValue* result, bool prepare,
                             bool grow) {
    uint32_t kind = target.kind & MASK_KIND_RVALUE;
    int number;
    const void* object;
    if (kind == VALUE_OBJECT) {
        OvObjectBase* obj = target.pObj;
        if (Variable_GetValue_Direct(obj, slot, index, result, prepare, grow)) return true;
        number = obj != nullptr && obj->m_kind == OBJECT_KIND_INSTANCE
                     ? static_cast<CInstance*>(obj)->i_objectindex
                     : -1;
        object = obj;
    } else {
        number = INT32_RValue(&target);
        if (OvFRL_Variable_GetValue(number, slot, index, result, prepare, grow)) return true;
        object = VM_CurrentSelf();
    }
    if (!ReportFlaggedFailure(number, slot, index))
        OvError("Unable to get variable %s from object %p\n", Code_Variable_Find_Name(0, slot), object);
    return false;
}

bool OvFRL_Variable_SetValue(int target, int slot, int index, RValue* value) {
    if (target == kTargetAll) {
        if (Run_Room == nullptr) return true;
        for (CInstance* inst = Run_Room->m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom)
            if (IsLive(inst)) StoreUser(inst, slot, index, value);
        return true;
    }
    if (target < 0) return false;
    if (target < VARIABLE_SLOT_USER_BASE) {
        auto store = [&](CInstance* inst) {
            if (IsLive(inst)) StoreUser(inst, slot, index, value);
        };
        ForEachRecursive(target, store);
        ForEachChanged(g_InstanceChangeArray, target, store);
        return true;
    }
    if (CInstance* inst = FindById(target)) StoreUser(inst, slot, index, value);
    return true;
}

bool OvFRL_Variable_SetValue(const RValue& target, int slot, int index, RValue* value) {
    if ((target.kind & MASK_KIND_RVALUE) == VALUE_OBJECT)
        return Variable_SetValue_Direct(target.pObj, slot, index, value);
    return OvFRL_Variable_SetValue(INT32_RValue(&target), slot, index, value);
}

CInstance* OvFRL_FindInstance(int target) {
    if (IsObjectIndex(target)) {
        if (CInstance* taken = FirstLiveRecursive(target)) {
            if (CInstance* changed = FirstLiveChanged(g_InstanceChangeArray, target)) taken = changed;
            if (CInstance* activated = FirstLiveChanged(g_InstanceActivateDeactive, target)) return activated;
            return taken;
        }
    }
    if (target >= 0) {
        if (CInstance* inst = Instance_Find(target)) return inst;
    }
    OvError("Unable to find any instance for object index '%d' name '%s'", target,
            ObjectNameForReport(target));
    return nullptr;
}

// ---------------------------------------------------------------------------
// Names for messages

namespace {
// The first object a with-walk over target yields.
OvObjectBase* FirstWithTarget(CInstance* self, CInstance* other, int target) {
    switch (target) {
    case -1:
        return self;
    case -2:
        return other;
    case kTargetAll:
        return FirstLiveInRoom();
    default:
        break;
    }
    if (IsObjectIndex(target)) return FirstLiveCandidate(target);
    if (target >= VARIABLE_SLOT_USER_BASE) {
        CInstance* inst = Instance_Find(target);
        return inst != nullptr && IsLive(inst) ? inst : nullptr;
    }
    return nullptr;
}
} // namespace

const char* Variable_GetObjectName(CInstance* self, CInstance* other, int target, int number) {
    (void)number;
    static const char kUnknown[] = "<unknown_object>";
    static const char kPrefix[] = "frl_Script_";
    static const char kStructPrefix[] = "___struct___";
    OvObjectBase* obj = FirstWithTarget(self, other, target);
    const char* name = nullptr;
    if (obj != nullptr) {
        if (obj->m_kind == OBJECT_KIND_SCRIPTREF) return "function";
        if (obj->m_kind == OBJECT_KIND_ACCESSOR) return "accessor";
        if (obj->m_kind == OBJECT_KIND_INSTANCE) {
            CObjectFr* def = static_cast<CInstance*>(obj)->m_pObject;
            name = def != nullptr ? def->m_pName : nullptr;
        } else if ((name = obj->m_pClassName) != nullptr) {
            if (strncmp(name, kPrefix, sizeof(kPrefix) - 1) == 0) name += sizeof(kPrefix) - 1;
            if (strncmp(name, kStructPrefix, sizeof(kStructPrefix) - 1) == 0) return "struct";
        }
    }
    if (name == nullptr) {
        g_fInstanceNotFound = true;
        return kUnknown;
    }
    return name;
}
