// Instance commands: creation, destruction, change of object, at-point
// commands, sprite, count, nearest and furthest.
#include "engine/runner/collision/instance_commands.h"

#include <cfloat>

#include "engine/runner/collision/collision_queries.h"
#include "engine/runner/collision/collision_targets.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/script_ref.h"
#include "engine/support/console.h"

namespace {

// The three flags of an instance owned by a sequence instance.
constexpr uint32_t kSequenceOwnedFlags = 0x10000 | INSTFLAG_IN_SEQUENCE | 0x800000;

// Steps 5 to 9 of every creation: ownership, pre-create event, variables,
// create event, created flag.
CInstance* FinishCreation(CInstance* inst, OvObjectBase* sequenceInstance, OvObjectBase* variables) {
    if (inst == nullptr) return nullptr;
    if (sequenceInstance != nullptr) {
        inst->m_Instflags |= kSequenceOwnedFlags;
        inst->m_pSequenceInstance = sequenceInstance;
        DeterminePotentialRoot(inst, sequenceInstance);
    }
    Perform_Event(inst, inst, EVENT_PRE_CREATE, 0);
    ShallowCopyVars(inst, variables);
    Perform_Event(inst, inst, EVENT_CREATE, 0);
    inst->m_Instflags |= INSTFLAG_CREATED;
    return inst;
}

bool ObjectMissing(int object) {
    if (Object_Exists(object)) return false;
    OvError("Creating instance for non-existing object: %d", object);
    return true;
}

// A new method with the same function and settings as `method`, bound to self.
void RebindMethod(RValue* out, const CScriptRef* method, OvObjectBase* self) {
    OvSetScriptRef(out);
    auto* fresh = static_cast<CScriptRef*>(out->pObj);
    fresh->m_pClassName = method->m_pClassName;
    fresh->m_flags = method->m_flags;
    fresh->m_pScript = method->m_pScript;
    fresh->m_pBuiltin = method->m_pBuiltin;
    fresh->m_pCompiledFunction = method->m_pCompiledFunction;
    COPY_RValue(&fresh->m_scope, &method->m_scope);
    fresh->m_pStatic = method->m_pStatic;
    fresh->m_pHasInstance = method->m_pHasInstance;
    fresh->m_pConstruct = method->m_pConstruct;
    fresh->m_pCode = method->m_pCode;
    InitObject(fresh->m_boundSelf, self);
    DeterminePotentialRoot(fresh, self);
}

// The instance of target whose squared distance to (x, y) is best by
// `better`, starting from `start`; the first of equal ones wins.
template <typename Better> CInstance* Extreme(float x, float y, int target, float start, Better better) {
    if (Run_Room == nullptr || target >= kCollisionTargetFirstId) return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    CollisionWalkTarget(target, [&](CInstance* inst) {
        if (CollisionInactive(inst)) return true;
        const float dx = inst->i_x - x, dy = inst->i_y - y;
        const float d = dx * dx + dy * dy;
        if (better(d, bestDistance)) {
            bestDistance = d;
            best = inst;
        }
        return true;
    });
    return best;
}

} // namespace

// --- creation ------------------------------------------------------------------------

CInstance* Command_Create(int object, float x, float y) {
    if (Run_Room == nullptr || ObjectMissing(object)) return nullptr;
    return FinishCreation(Run_Room->AddInstance(x, y, object), nullptr, nullptr);
}

CInstance* Command_Create_Depth(int object, float x, float y, int depth, OvObjectBase* sequenceInstance,
                                OvObjectBase* variables) {
    if (Run_Room == nullptr || ObjectMissing(object)) return nullptr;
    return FinishCreation(Run_Room->AddInstance(x, y, depth, object), sequenceInstance, variables);
}

CInstance* Command_Create_Layer(int object, float x, float y, int layerID, OvObjectBase* sequenceInstance,
                                OvObjectBase* variables) {
    if (ObjectMissing(object)) return nullptr;
    CLayer* layer = Run_Room != nullptr ? CLayerManager::GetLayerFromID(Run_Room, layerID) : nullptr;
    if (layer == nullptr) {
        dbg_csol.Output("Specified layer does not exist\n");
        return nullptr;
    }
    return FinishCreation(Run_Room->AddInstance(x, y, layer, object), sequenceInstance, variables);
}

CInstance* Command_Create_Layer(int object, float x, float y, const char* layerName,
                                OvObjectBase* sequenceInstance, OvObjectBase* variables) {
    if (ObjectMissing(object)) return nullptr;
    CLayer* layer = Run_Room != nullptr && layerName != nullptr
                        ? CLayerManager::GetLayerFromName(Run_Room, layerName)
                        : nullptr;
    if (layer == nullptr) {
        OvError("instance_create_layer :: specified layer \"%s\" does not exist",
                layerName != nullptr ? layerName : "");
        return nullptr;
    }
    return FinishCreation(Run_Room->AddInstance(x, y, layer, object), sequenceInstance, variables);
}

void ShallowCopyVars(OvObjectBase* destination, OvObjectBase* source) {
    if (destination == nullptr || source == nullptr || source->m_pVarMap == nullptr) return;
    OvVarMap* map = source->m_pVarMap;
    for (int i = 0; i < map->m_curSize; ++i) {
        const auto& e = map->m_elements[i];
        if (e.hash == 0 || e.v == nullptr) continue;
        const int slot = e.k;
        if (!Variable_SetValue_Direct(destination, slot, ARRAY_INDEX_NO_INDEX, e.v)) continue;
        if (destination->m_pVarMap == nullptr) continue;
        RValue** cell = destination->m_pVarMap->Find(slot);
        if (cell == nullptr || *cell == nullptr) continue;
        const CScriptRef* method = MethodOfValue(**cell);
        if (method == nullptr || KindOf(method->m_boundSelf) != VALUE_OBJECT ||
            method->m_boundSelf.pObj != source)
            continue;
        RValue rebound;
        RebindMethod(&rebound, method, destination);
        Variable_SetValue_Direct(destination, slot, ARRAY_INDEX_NO_INDEX, &rebound);
        FREE_RValue(&rebound);
    }
}

// --- destruction and change ------------------------------------------------------------

void Command_Destroy(OvObjectBase* object) {
    if (object == nullptr) return;
    if (!CollisionIsInstance(object)) {
        OvError("not an instance");
        return;
    }
    auto* instance = static_cast<CInstance*>(object);
    if (instance->m_Instflags & INSTFLAG_DESTROY_PERFORMED) return;
    instance->m_Instflags |= INSTFLAG_DESTROY_PERFORMED;
    Perform_Event(instance, instance, EVENT_DESTROY, 0);
    Perform_Event(instance, instance, EVENT_CLEANUP, 0);
    // Counted once: an instance already marked (provisional death) is not
    // counted again, or the room's removal would expect one more.
    if ((instance->m_Instflags & INSTFLAG_DESTROYED) == 0) {
        instance->m_Instflags |= INSTFLAG_DESTROYED;
        ++CInstance::ms_markedCount;
    }
    if (instance->m_Instflags & INSTFLAG_DEACTIVATED)
        g_DeactiveListDirty = true;
    else
        g_ActiveListDirty = true;
}

void Command_Change(OvObjectBase* object, int objectIndex, bool runEvents) {
    if (!Object_Exists(objectIndex)) {
        OvError("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    if (object == nullptr) return;
    if (!CollisionIsInstance(object)) {
        OvError("not an instance");
        return;
    }
    auto* instance = static_cast<CInstance*>(object);
    if (instance->i_objectindex == objectIndex) return;
    if (!runEvents) {
        instance->ChangeObjectIndex(objectIndex);
        return;
    }
    if ((instance->m_Instflags & INSTFLAG_DESTROY_PERFORMED) == 0) {
        Perform_Event(instance, instance, EVENT_DESTROY, 0);
        Perform_Event(instance, instance, EVENT_CLEANUP, 0);
    }
    instance->ChangeObjectIndex(objectIndex);
    Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
    Perform_Event(instance, instance, EVENT_CREATE, 0);
}

void Command_DestroyAt(float x, float y) {
    if (Run_Room == nullptr) return;
    CollisionWalkTarget(kCollisionTargetAll, [&](CInstance* inst) {
        if (inst->Collision_Point(x, y, true)) Command_Destroy(inst);
        return true;
    });
}

void Command_ChangeAt(float x, float y, int object, bool runEvents) {
    if (!Object_Exists(object)) {
        OvError("Asking to change into non-existing object: %d", object);
        return;
    }
    if (Run_Room == nullptr) return;
    CollisionWalkTarget(kCollisionTargetAll, [&](CInstance* inst) {
        if (inst->Collision_Point(x, y, true)) Command_Change(inst, object, runEvents);
        return true;
    });
}

bool Command_ObjectAt(float x, float y, int target) {
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

void Command_SetSprite(CInstance* instance, int sprite) {
    if (instance == nullptr) return;
    if (g_RunnerDataServices.spriteExists(sprite))
        instance->SetSpriteIndex(sprite);
    else
        OvError("Setting instance to non-existing sprite: %d", sprite);
}

// --- count and search ------------------------------------------------------------------

int Command_InstanceNumber(int target) {
    if (Run_Room == nullptr) return 0;
    int count = 0;
    if (target == kCollisionTargetAll) {
        for (CInstance* inst = Run_Room->m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom)
            if (!CollisionInactive(inst)) ++count;
        return count;
    }
    if (target >= kCollisionTargetFirstId) {
        CInstance* inst = Instance_Find(target);
        return inst != nullptr && !CollisionInactive(inst) ? 1 : 0;
    }
    CObjectFr* obj = Object_Data(target);
    if (obj == nullptr) return 0;
    for (SLinkedListNode* node = obj->m_Instances_Recursive.m_pFirst; node != nullptr; node = node->m_pNext)
        if (node->m_pObj != nullptr &&
            (node->m_pObj->m_Instflags & (INSTFLAG_NO_EVENTS | INSTFLAG_OBJECT_CHANGED)) == 0)
            ++count;
    // Instances that changed object this step sit in their old object's
    // lists until the step ends; they count for their new object.
    for (int i = 0; i < g_InstanceChangeArray.m_count; ++i) {
        CInstance* inst = g_InstanceChangeArray.m_pItems[i];
        if (!CollisionInactive(inst) && CollisionInTarget(inst, target)) ++count;
    }
    // Instances activated this step are still stored in the inactive list.
    for (int i = 0; i < g_InstanceActivateDeactive.m_count; ++i) {
        CInstance* inst = g_InstanceActivateDeactive.m_pItems[i];
        if (!CollisionInactive(inst) && (inst->m_Instflags & INSTFLAG_IN_INACTIVE_LIST) &&
            CollisionInTarget(inst, target))
            ++count;
    }
    return count;
}

CInstance* Command_InstanceNearest(float x, float y, int target) {
    return Extreme(x, y, target, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int target) {
    return Extreme(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}
