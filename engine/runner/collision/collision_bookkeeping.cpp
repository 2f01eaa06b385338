// The collision bookkeeping: tree membership, the dirty and test lists, lazy
// admission and the collision phase of the step.
#include "engine/runner/collision/collision_bookkeeping.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/runner/rooms/managed_objects.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/instance_collision.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/method_call.h"
#include "engine/script/script_services.h"

bool g_Collision_Compatibility_Mode = false;
bool g_fast_collision_add_all_objects = false;
CollisionTree* g_tree = nullptr;
uint32_t g_CollisionTestFlags = kCollisionTestFlagsDefault;
int32_t g_CollisionPass = 0;
CollisionHookStats g_CollisionHookStats = {};

namespace {

// The profiler's engine node kind; the collision phase is its node 0.
constexpr int kProfilerEngine = 6;

// An intrusive list of instances threaded through one of CInstance::m_Links.
// Linked entries have null at both ends and m_pList pointing at the header;
// an unlinked link points at itself.
struct InstanceList {
    CInstanceLink* head = nullptr;
    CInstanceLink* tail = nullptr;
    int linkIndex;
    ptrdiff_t linkOffset = 0;

    explicit InstanceList(int index) : linkIndex(index) {}

    CInstanceLink* LinkOf(CInstance* instance) {
        CInstanceLink* link = &instance->m_Links[linkIndex];
        linkOffset = reinterpret_cast<char*>(link) - reinterpret_cast<char*>(instance);
        return link;
    }
    CInstance* InstanceOf(CInstanceLink* link) const {
        return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - linkOffset);
    }
    bool Holds(CInstance* instance) { return LinkOf(instance)->m_pList == this; }
    void Unlink(CInstance* instance) {
        CInstanceLink* link = LinkOf(instance);
        if (link->m_pList != this) return;
        if (link->m_pPrev != nullptr)
            link->m_pPrev->m_pNext = link->m_pNext;
        else
            head = link->m_pNext;
        if (link->m_pNext != nullptr)
            link->m_pNext->m_pPrev = link->m_pPrev;
        else
            tail = link->m_pPrev;
        link->InitUnlinked();
    }
    void PushFront(CInstance* instance) {
        Unlink(instance);
        CInstanceLink* link = LinkOf(instance);
        link->m_pPrev = nullptr;
        link->m_pNext = head;
        if (head != nullptr)
            head->m_pPrev = link;
        else
            tail = link;
        head = link;
        link->m_pList = this;
    }
    void PushBack(CInstance* instance) {
        Unlink(instance);
        CInstanceLink* link = LinkOf(instance);
        link->m_pNext = nullptr;
        link->m_pPrev = tail;
        if (tail != nullptr)
            tail->m_pNext = link;
        else
            head = link;
        tail = link;
        link->m_pList = this;
    }
    CInstance* First() const { return head != nullptr ? InstanceOf(head) : nullptr; }
    void Clear() {
        while (head != nullptr)
            Unlink(InstanceOf(head));
    }
};

// Both lists use links that no other engine list takes (the with-statement
// list holds INSTANCE_LINK_WITH).
InstanceList s_test_list(INSTANCE_LINK_COLLISION_TEST);
InstanceList s_dirty_list(INSTANCE_LINK_COLLISION_DIRTY);

// One collected pair: the instance that searched, the one it found.
struct SCollision {
    CInstance* tested;
    CInstance* found;
};
std::vector<SCollision> s_collisions;

constexpr uint32_t kInactive = INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED | INSTFLAG_PROVISIONALLY_DEAD;

bool Participant(const CObjectFr* object) {
    return (object->m_Flags & OBJ_FLAG_COLLISION_EVENTS) != 0;
}
bool ParticipantOrQueried(const CObjectFr* object) {
    return (object->m_Flags & (OBJ_FLAG_COLLISION_EVENTS | OBJ_FLAG_IN_COLLISION)) != 0;
}
bool Solid(const CInstance* instance) {
    return (instance->m_Instflags & INSTFLAG_SOLID) != 0;
}
bool Inactive(const CInstance* instance) {
    return (instance->m_Instflags & kInactive) != 0;
}
bool ManagedAndEnabled(const CInstance* instance) {
    return g_enableManagedObjects && (instance->m_Instflags & INSTFLAG_MANAGED) != 0;
}

CollisionTree::Rect NormalisedBox(const OvBBox& b) {
    return {std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
            std::max(b.top, b.bottom)};
}

CollisionTree* Tree() {
    if (g_tree == nullptr) g_tree = new CollisionTree();
    return g_tree;
}

// Takes the instance's entry out, searching with box and then, when the box
// no longer overlaps where the entry sits, with the whole tree's cover.
void RemoveEntry(CInstance* instance, const CollisionTree::Rect& box) {
    if (g_tree->RemoveRect(box, instance))
        g_tree->RemoveRect(CollisionTree::NodeCover(g_tree->Root()), instance);
}

// Inserts an admitted instance with its current (fresh) box.
void AdmitInstance(CInstance* instance) {
    Tree();
    if (instance->m_Instflags & INSTFLAG_BBOX_DIRTY) instance->Compute_BoundingBox(false);
    g_tree->InsertRect(CollisionBoxOf(instance), instance, 0);
    instance->m_Instflags |= INSTFLAG_IN_COLLISION_TREE;
}

bool Excluded(const CInstance* instance) {
    return (instance->m_Instflags & g_CollisionTestFlags) != 0;
}

void RestorePrevious(CInstance* instance) {
    instance->SetPosition(instance->i_xprevious, instance->i_yprevious);
    if (instance->pPath != nullptr) instance->pPath->i_pathposition = instance->pPath->i_pathpositionprevious;
}

void CollisionResponse(CInstance* a, CInstance* b, bool updateBoxes) {
    if (Solid(a) || Solid(b)) {
        RestorePrevious(a);
        RestorePrevious(b);
    }
    Perform_Event(a, b, EVENT_COLLISION, b->i_objectindex);
    Perform_Event(b, a, EVENT_COLLISION, a->i_objectindex);
    if (!Solid(a) && !Solid(b)) return;
    a->Adapt_Path();
    b->Adapt_Path();
    a->SetPosition(a->i_x + a->i_hspeed, a->i_y + a->i_vspeed);
    b->SetPosition(b->i_x + b->i_hspeed, b->i_y + b->i_vspeed);
    if (a->Collision_Instance(b, updateBoxes)) {
        RestorePrevious(a);
        RestorePrevious(b);
    }
}

// The collision response for every colliding instance pair of two objects
// joined by a collision event, when either is managed. Managed instances stay
// out of the tree, so these pairs are found here instead.
void ManagedPairPass() {
    for (uint64_t key : g_col_pairs) {
        CObjectFr* a = Object_Data((int)(uint32_t)key);
        CObjectFr* b = Object_Data((int)(uint32_t)(key >> 32));
        if (a == nullptr || b == nullptr) continue;
        if (((a->m_Flags | b->m_Flags) & OBJ_FLAG_MANAGED) == 0) continue;
        // Events may change the lists: walk copies.
        std::vector<CInstance*> as, bs;
        for (SLinkedListNode* n = a->m_Instances.m_pFirst; n != nullptr; n = n->m_pNext)
            as.push_back(n->m_pObj);
        for (SLinkedListNode* n = b->m_Instances.m_pFirst; n != nullptr; n = n->m_pNext)
            bs.push_back(n->m_pObj);
        for (CInstance* i : as) {
            for (CInstance* j : bs) {
                if (Inactive(i) || Inactive(j)) continue;
                if (i->Collision_Instance(j, true)) CollisionResponse(i, j, true);
            }
        }
    }
}

bool CollisionResultCallback(CInstance* found, void* context) {
    collisionResult(found, static_cast<CInstance*>(context));
    return true;
}

} // namespace

RTreeRect<float> CollisionBoxOf(const CInstance* instance) {
    return NormalisedBox(instance->i_bbox);
}

void CollisionMarkDirty(CInstance* instance) {
    ++g_CollisionHookStats.markDirty;
    g_CollisionHookStats.lastInstance = instance;
    const CObjectFr* object = instance->m_pObject;
    if (object == nullptr || (!ParticipantOrQueried(object) && !Solid(instance))) return;
    s_dirty_list.PushFront(instance);
    if (Participant(object)) s_test_list.PushFront(instance);
}

void CollisionMarkTest(CInstance* instance) {
    if (instance->m_pObject != nullptr && Participant(instance->m_pObject)) s_test_list.PushFront(instance);
}

void CollisionInsert(CInstance* instance) {
    Tree();
    instance->Compute_BoundingBox(true);
    CollisionMarkTest(instance);
}

void CollisionUpdate(CInstance* instance, const OvBBox& oldBox) {
    ++g_CollisionHookStats.update;
    g_CollisionHookStats.lastInstance = instance;
    const bool inTree = (instance->m_Instflags & INSTFLAG_IN_COLLISION_TREE) != 0;
    if (!inTree && Inactive(instance)) return;
    const CObjectFr* object = instance->m_pObject;
    if (object == nullptr || (object->m_Flags & OBJ_FLAG_DEFAULT) == 0) return;
    if (!g_fast_collision_add_all_objects && !ParticipantOrQueried(object) && !Solid(instance)) return;
    if (ManagedAndEnabled(instance)) return;
    Tree();
    if (inTree) RemoveEntry(instance, NormalisedBox(oldBox));
    g_tree->InsertRect(CollisionBoxOf(instance), instance, 0);
    instance->m_Instflags |= INSTFLAG_IN_COLLISION_TREE;
}

void CollisionRemove(CInstance* instance) {
    ++g_CollisionHookStats.remove;
    g_CollisionHookStats.lastInstance = instance;
    if (g_tree != nullptr && (instance->m_Instflags & INSTFLAG_IN_COLLISION_TREE)) {
        RemoveEntry(instance, CollisionBoxOf(instance));
        instance->m_Instflags &= ~INSTFLAG_IN_COLLISION_TREE;
    }
    s_dirty_list.Unlink(instance);
    s_test_list.Unlink(instance);
}

bool CollisionIsRemoved(CInstance*) {
    return false;
}

bool CollisionOnLists(CInstance* instance) {
    return s_dirty_list.Holds(instance) || s_test_list.Holds(instance);
}

void CleanCollisions() {
    ++g_CollisionHookStats.treeDelete;
    delete g_tree;
    g_tree = new CollisionTree();
    s_dirty_list.Clear();
    s_test_list.Clear();
}

void RebuildTree(bool clearQueried) {
    ++g_CollisionHookStats.treeRebuild;
    delete g_tree;
    g_tree = new CollisionTree();
    if (Run_Room == nullptr) return;
    if (clearQueried) {
        for (int i = 0; i < g_ObjectArrayCount; ++i)
            if (g_ObjectArray[i] != nullptr) g_ObjectArray[i]->m_Flags &= ~OBJ_FLAG_IN_COLLISION;
    }
    for (CInstance* p = Run_Room->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom) {
        p->m_Instflags = (p->m_Instflags & ~INSTFLAG_IN_COLLISION_TREE) | INSTFLAG_BBOX_DIRTY;
        CollisionMarkDirty(p);
        if (!Excluded(p) && p->m_pObject != nullptr && (p->m_pObject->m_Flags & OBJ_FLAG_DEFAULT))
            p->Compute_BoundingBox(true);
    }
    for (CInstance* p = Run_Room->m_pFirstInactive; p != nullptr; p = p->m_pNextInRoom)
        p->m_Instflags &= ~INSTFLAG_IN_COLLISION_TREE;
}

void UpdateTree() {
    while (CInstance* instance = s_dirty_list.First()) {
        if (!Inactive(instance)) {
            if (instance->m_pSkeletonAnimation != nullptr) {
                OvBBox copy = instance->i_bbox;
                if (!Instance_PoseSkeletonBox(instance)) instance->Compute_BoundingBox(true);
                CollisionUpdate(instance, copy);
            } else {
                instance->Compute_BoundingBox(true);
            }
        }
        s_dirty_list.Unlink(instance);
    }
}

void collisionResult(CInstance* found, CInstance* tested) {
    if (found == tested || found->m_CollisionPass == g_CollisionPass) return;
    CObjectFr* testedObject = tested->m_pObject;
    CObjectFr* foundObject = found->m_pObject;
    if ((testedObject == nullptr ||
         testedObject->GetEventRecursive(EVENT_COLLISION, found->i_objectindex) == nullptr) &&
        (foundObject == nullptr ||
         foundObject->GetEventRecursive(EVENT_COLLISION, tested->i_objectindex) == nullptr))
        return;
    s_collisions.push_back({tested, found});
}

void processCollision(CInstance* a, CInstance* b) {
    if (!a->Collision_Instance(b, false) || (a->m_Instflags & INSTFLAG_DEACTIVATED) ||
        (b->m_Instflags & INSTFLAG_DEACTIVATED))
        return;
    if (b->m_pObject != nullptr && Participant(b->m_pObject)) s_test_list.PushFront(b);
    CollisionResponse(a, b, false);
}

void HandleCollision() {
    const bool profiling = g_bProfile;
    if (profiling) g_ScriptServices.profilerPush(kProfilerEngine, 0);
    s_collisions.clear();
    // Precise instances with animated masks search again next phase even at
    // rest: their frame may change the overlap without moving the box.
    std::vector<CInstance*> keep;
    if (g_tree != nullptr) {
        UpdateTree();
        while (CInstance* instance = s_test_list.First()) {
            s_test_list.Unlink(instance);
            if (Inactive(instance)) continue;
            int count = 0;
            g_tree->Search(CollisionBoxOf(instance), count, CollisionResultCallback, instance);
            if ((instance->m_Instflags & INSTFLAG_PRECISE) && Instance_MaskFrames(instance) >= 2)
                keep.push_back(instance);
            instance->m_CollisionPass = g_CollisionPass;
        }
    }
    ++g_CollisionPass;
    s_test_list.Clear();
    for (CInstance* instance : keep)
        s_test_list.PushBack(instance);
    // Events may destroy instances: processCollision and the instance tests
    // skip those marked, and freeing waits for the end of the step.
    for (size_t i = 0; i < s_collisions.size(); ++i)
        processCollision(s_collisions[i].tested, s_collisions[i].found);
    if (g_enableManagedObjects) ManagedPairPass();
    if (profiling) g_ScriptServices.profilerPop();
}

void CollisionAdmitObject(CObjectFr* object) {
    if (object == nullptr || ParticipantOrQueried(object) || g_fast_collision_add_all_objects) return;
    object->SetInCollisionRecursive();
    for (SLinkedListNode* n = object->m_Instances_Recursive.m_pFirst; n != nullptr; n = n->m_pNext)
        if (!Excluded(n->m_pObj)) AdmitInstance(n->m_pObj);
}

void CollisionAdmitAllObjects() {
    if (g_fast_collision_add_all_objects) return;
    g_fast_collision_add_all_objects = true;
    for (int i = 0; i < g_ObjectArrayCount; ++i) {
        CObjectFr* object = g_ObjectArray[i];
        if (object == nullptr) break;
        if (ParticipantOrQueried(object)) continue;
        object->m_Flags |= OBJ_FLAG_IN_COLLISION;
        if (object->m_Instances.m_Count <= 0 || object->m_Instances_Recursive.m_Count <= 0) continue;
        for (SLinkedListNode* n = object->m_Instances.m_pFirst; n != nullptr; n = n->m_pNext) {
            CInstance* instance = n->m_pObj;
            if (!Excluded(instance) && Instance_MaskFrames(instance) >= 0) AdmitInstance(instance);
        }
    }
}

void Runner_StartRollbackMultiplayerGame() {
    g_CollisionTestFlags |= INSTFLAG_MANAGED;
    RebuildTree(true);
}

void Runner_EndRollbackMultiplayerGame() {
    g_CollisionTestFlags &= ~INSTFLAG_MANAGED;
    RebuildTree(true);
}

void Collision_Reset() {
    s_dirty_list.Clear();
    s_test_list.Clear();
    delete g_tree;
    g_tree = nullptr;
    s_collisions.clear();
    s_collisions.shrink_to_fit();
    g_CollisionPass = 0;
    g_CollisionTestFlags = kCollisionTestFlagsDefault;
    g_Collision_Compatibility_Mode = false;
    g_fast_collision_add_all_objects = false;
    CollisionHooks_Reset();
}

void CollisionHooks_Reset() {
    g_CollisionHookStats = {};
}
