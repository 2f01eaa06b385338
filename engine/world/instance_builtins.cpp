// Instance builtins: create, copy, destroy, find, count, change.
#include "engine/world/instance_builtins.h"

#include <cstdint>

#include "engine/runner/collision/instance_commands.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/managed_objects.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/console.h"
#include "engine/world/room_game_services.h"
#include "engine/world/world_builtins.h"

void SetInstanceRef(RValue& result, int32_t id) {
    FREE_RValue(&result);
    InitInstanceRef(result, id);
}

namespace {

CInstance* AsInstance(OvObjectBase* obj) {
    return obj != nullptr && obj->m_kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(obj) : nullptr;
}

bool ObjectManaged(const CInstance* instance) {
    return instance->m_pObject != nullptr && (instance->m_pObject->m_Flags & OBJ_FLAG_MANAGED) != 0;
}

// Calls fn on every instance the target yields that is outside the skip set,
// until fn answers false.
template <typename Fn> void ForEachLive(int target, CInstance* self, CInstance* other, Fn&& fn) {
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
        CInstance* inst = AsInstance(*it);
        if (inst != nullptr && !InstanceSkipped(inst) && !fn(inst)) return;
    }
}

bool AnyLive(int target, CInstance* self, CInstance* other) {
    bool found = false;
    ForEachLive(target, self, other, [&](CInstance*) {
        found = true;
        return false;
    });
    return found;
}

int CountLive(int target, CInstance* self, CInstance* other) {
    if (target == -1 || target == -2) {
        CInstance* inst = AsInstance(target == -1 ? self : other);
        return inst != nullptr && !InstanceSkipped(inst) ? 1 : 0;
    }
    return Command_InstanceNumber(target);
}

void ChangeSelf(CInstance* self, int object, bool performEvents) {
    if (self != nullptr && ObjectManaged(self) && g_nManagedObjectGuard != 0) {
        OvError("Unable to change managed object: %s", g_managedObjectGuardError);
        return;
    }
    Command_Change(self, object, performEvents);
}

// The struct argument of the create builtins: null when absent; an error for
// any other kind.
bool VariablesArg(int argc, RValue* args, OvObjectBase** out) {
    *out = nullptr;
    if (argc < 5) return true;
    if (KindOf(args[4]) != VALUE_OBJECT || args[4].pObj == nullptr ||
        args[4].pObj->m_kind != OBJECT_KIND_STRUCT) {
        OvError("argument 5 needs to be a struct");
        return false;
    }
    *out = args[4].pObj;
    return true;
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    OvObjectBase* vars = nullptr;
    if (!VariablesArg(argc, args, &vars)) return;
    const int object = OvGetInt32(a.get(), 3);
    CInstance* inst = nullptr;
    if (Run_Room != nullptr)
        inst = Command_Create_Depth(object, OvGetFloat(a.get(), 0), OvGetFloat(a.get(), 1),
                                    OvGetInt32(a.get(), 2), nullptr, vars);
    SetInstanceRef(result, inst != nullptr ? inst->i_id : -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    OvObjectBase* vars = nullptr;
    if (!VariablesArg(argc, args, &vars)) return;
    const float x = OvGetFloat(a.get(), 0);
    const float y = OvGetFloat(a.get(), 1);
    const int object = OvGetInt32(a.get(), 3);
    CInstance* inst = KindOf(a[2]) == VALUE_STRING
                          ? Command_Create_Layer(object, x, y, OvGetString(a.get(), 2), nullptr, vars)
                          : Command_Create_Layer(object, x, y, OvGetInt32(a.get(), 2), nullptr, vars);
    SetInstanceRef(result, inst != nullptr ? inst->i_id : -4);
}

// The copy takes the caller's whole state, then its own id. Cleared on the
// copy: the flags that describe where the caller is registered (layer
// element, collision tree, inactive list, pending object change), since the
// room registers the copy afresh, and those of the caller's destruction (a
// copy made in a destroy event is a new, live instance that a later destroy
// must reach, and a mark copied uncounted would upset the removal count).
void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const bool performEvent = OvGetBool(a.get(), 0);
    if (Run_Room == nullptr || self == nullptr) {
        SetReal(result, -1.0);
        return;
    }
    const int id = Room_Get_maxid() < INT32_MAX ? Room_Get_maxid() + 1 : INT32_MAX;
    Room_Set_maxid(id);
    CInstance* copy = CInstance::Alloc(self->i_x, self->i_y, id, self->i_objectindex, true);
    copy->Assign(self, true);
    copy->i_id = id;
    copy->m_Instflags &= ~(INSTFLAG_ON_LAYER | INSTFLAG_IN_COLLISION_TREE | INSTFLAG_IN_INACTIVE_LIST |
                           INSTFLAG_OBJECT_CHANGED | INSTFLAG_DESTROYED | INSTFLAG_DESTROY_PERFORMED |
                           INSTFLAG_PROVISIONALLY_DEAD | INSTFLAG_DESTROY_COMMAND);
    Run_Room->AddInstance(copy);
    if (performEvent) {
        Perform_Event(copy, copy, EVENT_PRE_CREATE, 0);
        Perform_Event(copy, copy, EVENT_CREATE, 0);
        copy->m_Instflags |= INSTFLAG_CREATED;
    } else {
        copy->m_Instflags &= ~INSTFLAG_CREATED;
    }
    SetInstanceRef(result, copy->i_id);
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int target = argc > 0 ? OvGetInt32(args, 0) : -1;
    const bool runEvent = argc > 1 ? OvGetBool(args, 1) : true;
    DoInstanceDestroy(self, other, target, runEvent, false);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1 || KindOf(args[0]) == VALUE_UNDEFINED) {
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, AnyLive(OvGetInt32(args, 0), self, other) ? 1.0 : 0.0);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, CountLive(OvGetInt32(a.get(), 0), self, other));
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const int target = OvGetInt32(a.get(), 0);
    int n = OvGetInt32(a.get(), 1);
    CInstance* found = nullptr;
    if (n >= 0) {
        ForEachLive(target, self, other, [&](CInstance* inst) {
            if (n-- > 0) return true;
            found = inst;
            return false;
        });
    }
    if (found != nullptr)
        SetInstanceRef(result, found->i_id);
    else
        SetReal(result, -4.0);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    ChangeSelf(self, OvGetInt32(a.get(), 0), OvGetBool(a.get(), 1));
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const int n = OvGetInt32(a.get(), 0);
    double answer = -4.0;
    if (Run_Room != nullptr && n >= 0 && n < Run_Room->m_ActiveCount) {
        CInstance* inst = Run_Room->m_pFirstActive;
        for (int i = 0; i < n && inst != nullptr; ++i)
            inst = inst->m_pNextInRoom;
        if (inst != nullptr) answer = inst->i_id;
    }
    SetReal(result, answer);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    Command_DestroyAt(OvGetFloat(a.get(), 0), OvGetFloat(a.get(), 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    Command_ChangeAt(OvGetFloat(a.get(), 0), OvGetFloat(a.get(), 1), OvGetInt32(a.get(), 2),
                     OvGetBool(a.get(), 3));
}

} // namespace

void DoDestroy(CInstance* instance, bool runEvent, bool forced) {
    if (instance == nullptr) return;
    if (instance->m_kind != OBJECT_KIND_INSTANCE) {
        OvError("not an instance");
        return;
    }
    if (ObjectManaged(instance) && g_nManagedObjectGuard != 0) {
        OvError("Unable to destroy managed object during draw or destroy event and before the rollback start "
                "event.");
        return;
    }
    if (instance->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED)) return;
    if (!forced && (instance->m_Instflags & INSTFLAG_MANAGED) != 0 &&
        g_RoomGameServices.inRollbackMultiplayer()) {
        if (instance->m_Instflags & INSTFLAG_PROVISIONALLY_DEAD) return;
        instance->m_Instflags |= INSTFLAG_PROVISIONALLY_DEAD;
        if (runEvent)
            instance->m_Instflags |= INSTFLAG_DESTROY_COMMAND;
        else
            instance->m_Instflags &= ~INSTFLAG_DESTROY_COMMAND;
        ++CInstance::ms_provisionallyDeadCount;
        instance->m_DestroyedAtFrame = g_CurrentRollbackFrame;
        return;
    }
    if (runEvent) {
        Command_Destroy(instance);
        return;
    }
    Perform_Event(instance, instance, EVENT_CLEANUP, 0);
    if ((instance->m_Instflags & INSTFLAG_DESTROYED) == 0) {
        instance->m_Instflags |= INSTFLAG_DESTROYED;
        ++CInstance::ms_markedCount;
    }
    g_ActiveListDirty = true;
}

void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool runEvent, bool forced) {
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
        OvObjectBase* obj = *it;
        if (obj->m_kind == OBJECT_KIND_INSTANCE)
            DoDestroy(static_cast<CInstance*>(obj), runEvent, forced);
        else
            OvError("not an instance");
    }
}

void OvFRL_instance_destroy(CInstance* self, CInstance* other, int argc, OvRValue** args) {
    const int target = argc > 0 ? INT32_RValue(args[0]) : -1;
    const bool runEvent = argc > 1 ? BOOL_RValue(args[1]) : true;
    DoInstanceDestroy(self, other, target, runEvent, false);
}

bool OvFRL_instance_exists(CInstance* self, CInstance* other, int target) {
    return AnyLive(target, self, other);
}

int OvFRL_instance_number(CInstance* self, CInstance* other, int target) {
    return CountLive(target, self, other);
}

int OvFRL_instance_create(float x, float y, int object) {
    CInstance* inst = Run_Room != nullptr ? Command_Create(object, x, y) : nullptr;
    return inst != nullptr ? inst->i_id : -1;
}

void OvFRL_instance_change(CInstance* self, int object, bool performEvents) {
    ChangeSelf(self, object, performEvents);
}

bool OvFRL_instance_waiting_for_activation(int object) {
    for (int i = 0; i < g_InstanceActivateDeactive.m_count; ++i) {
        CInstance* inst = g_InstanceActivateDeactive.m_pItems[i];
        if (InstanceSkipped(inst)) continue;
        if (inst->i_objectindex == object ||
            (inst->m_pObject != nullptr && inst->m_pObject->IsDecendentOf(object)))
            return true;
    }
    return false;
}

void RegisterInstanceBuiltins() {
    Function_Add("instance_create_depth", F_InstanceCreateDepth, 4, false);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, 4, false);
    Function_Add("instance_copy", F_InstanceCopy, 1, false);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, false);
    Function_Add("instance_exists", F_InstanceExists, 1, false);
    Function_Add("instance_number", F_InstanceNumber, 1, false);
    Function_Add("instance_find", F_InstanceFind, 2, false);
    Function_Add("instance_change", F_InstanceChange, 2, false);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, false);
    Function_Add("position_destroy", F_PositionDestroy, 2, false);
    Function_Add("position_change", F_PositionChange, 4, false);
}
