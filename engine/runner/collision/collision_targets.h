// What the collision queries and the instance commands share about targets:
// -3 every instance of the current room, 100000 and above an instance id,
// anything else an object index meaning the object and its descendants.
// Main thread only.
#pragma once

#include "engine/runner/collision/collision_queries.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"

inline bool CollisionIsInstance(const OvObjectBase* obj) {
    return obj != nullptr && obj->m_kind == OBJECT_KIND_INSTANCE;
}

// Marked for deletion, deactivated or destroyed provisionally: never a hit.
inline bool CollisionInactive(const CInstance* inst) {
    return (inst->m_Instflags & INSTFLAG_NO_EVENTS) != 0;
}

// Whether the instance belongs to target.
inline bool CollisionInTarget(CInstance* inst, int target) {
    if (target == kCollisionTargetAll) return true;
    if (target >= kCollisionTargetFirstId) return inst->i_id == target;
    return inst->i_objectindex == target ||
           (inst->m_pObject != nullptr && inst->m_pObject->IsDecendentOf(target));
}

// Calls fn on every instance target names, in walk order (the room's active
// list, the id's instance, or the object's recursive list), until it answers
// false. The next instance is taken before fn runs, so fn may destroy or
// create instances. Inactive instances are passed too; fn skips them.
template <typename Fn> void CollisionWalkTarget(int target, Fn&& fn) {
    if (target == kCollisionTargetAll) {
        if (Run_Room == nullptr) return;
        for (CInstance* inst = Run_Room->m_pFirstActive; inst != nullptr;) {
            CInstance* next = inst->m_pNextInRoom;
            if (!fn(inst)) return;
            inst = next;
        }
        return;
    }
    if (target >= kCollisionTargetFirstId) {
        if (CInstance* inst = Instance_Find(target)) fn(inst);
        return;
    }
    CObjectFr* obj = Object_Data(target);
    if (obj == nullptr) return;
    for (SLinkedListNode* node = obj->m_Instances_Recursive.m_pFirst; node != nullptr;) {
        SLinkedListNode* next = node->m_pNext;
        if (node->m_pObj != nullptr && !fn(node->m_pObj)) return;
        node = next;
    }
}
