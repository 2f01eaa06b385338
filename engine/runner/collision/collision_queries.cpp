// Collision queries over the current room, through the collision tree or
// instance by instance.
#include "engine/runner/collision/collision_queries.h"

#include <algorithm>

#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/collision/collision_targets.h"
#include "engine/runner/rooms/managed_objects.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/ds/ds_list.h"

namespace {

using Rect = CollisionTree::Rect;
using Line = CollisionTree::Line;

// The run-wide search context of the tree callbacks: the target searched, the
// first hit and the list receiving hits (null in first-hit mode; cleared
// after each search).
int s_searchTarget = kCollisionTargetAll;
CInstance* s_instancePtr = nullptr;
CDS_List* s_instanceList = nullptr;

// What a rectangle or line query hands its callback.
struct ShapeQuery {
    float x1, y1, x2, y2;
    bool precise;
    bool notMe;
    OvObjectBase* self;
};

// What a placement query hands its callback.
struct PlaceQuery {
    CInstance* self;
    bool hit;
};

// The common skips of the tree callbacks; true when found may be tested.
bool Candidate(CInstance* found) {
    return !CollisionIsRemoved(found) && CollisionIsInstance(found) && !CollisionInactive(found) &&
           CollisionInTarget(found, s_searchTarget);
}

// Appends a hit to a result list as a pointer value.
void AppendHit(CDS_List* list, CInstance* inst) {
    RValue v;
    InitPtr(v, inst);
    list->Add(&v);
}

// Stores a hit of a tree search; false when the search is to stop (first-hit
// mode).
bool Record(CInstance* inst) {
    if (s_instanceList == nullptr) {
        s_instancePtr = inst;
        return false;
    }
    AppendHit(s_instanceList, inst);
    return true;
}

// The instance-by-instance query: every active instance of target passing
// test, self skipped with notMe.
template <typename Test>
CInstance* QueryEach(OvObjectBase* self, int target, bool notMe, CDS_List* list, Test&& test) {
    if (notMe && target >= kCollisionTargetFirstId && CollisionIsInstance(self) &&
        static_cast<CInstance*>(self)->i_id == target)
        return nullptr;
    CInstance* first = nullptr;
    CollisionWalkTarget(target, [&](CInstance* inst) {
        if (CollisionInactive(inst) || (notMe && inst == self) || !test(inst)) return true;
        if (list == nullptr) {
            first = inst;
            return false;
        }
        AppendHit(list, inst);
        return true;
    });
    return first;
}

// Sets up the search context, runs search and returns the first hit.
template <typename Search> CInstance* TreeSearch(int target, CDS_List* list, Search&& search) {
    s_instancePtr = nullptr;
    s_instanceList = list;
    s_searchTarget = target;
    search();
    s_instanceList = nullptr;
    CInstance* first = s_instancePtr;
    s_instancePtr = nullptr;
    return list != nullptr ? nullptr : first;
}

// The answer of ShouldUseFastCollision, taking a missing tree (no room has
// run yet) as "one by one".
int Route(int target) {
    CObjectFr* obj = nullptr;
    int route = ShouldUseFastCollision(target, &obj);
    if (route == 1 && g_tree == nullptr) return 2;
    return route;
}

// Moves self to (x, y) with a refreshed tree entry, searches the tree with its
// box and moves it back: the placement searches of IsEmpty and IsFree.
bool PlaceSearchTree(CInstance* self, float x, float y, int target, CollisionTree::Callback callback) {
    UpdateTree();
    const float keptX = self->i_x, keptY = self->i_y;
    self->SetPosition(x, y);
    if (self->m_Instflags & INSTFLAG_BBOX_DIRTY) self->Compute_BoundingBox(true);
    PlaceQuery q = {self, false};
    s_searchTarget = target;
    int count = 0;
    g_tree->Search(CollisionBoxOf(self), count, callback, &q);
    self->SetPosition(keptX, keptY);
    return q.hit;
}

} // namespace

int ShouldUseFastCollision(int target, CObjectFr** object) {
    if (target >= 0 && target < kCollisionTargetFirstId && g_enableManagedObjects) {
        CObjectFr* managed = Object_Data(target);
        if (managed != nullptr && (managed->m_Flags & OBJ_FLAG_MANAGED)) return 2;
    }
    if (target >= kCollisionTargetFirstId) return 2;
    if (target == kCollisionTargetAll) {
        if (!g_fast_collision_add_all_objects) CollisionAdmitAllObjects();
        return 1;
    }
    CObjectFr* obj = Object_Data(target);
    if (object != nullptr) *object = obj;
    if (obj == nullptr) return -1;
    const int count = obj->m_Instances_Recursive.m_Count;
    if (count == 0) return -1;
    if (g_tree != nullptr && count < g_tree->Root()->m_level) return 2;
    if ((obj->m_Flags & (OBJ_FLAG_COLLISION_EVENTS | OBJ_FLAG_IN_COLLISION)) ||
        g_fast_collision_add_all_objects)
        return 1;
    CollisionAdmitObject(obj);
    return 1;
}

// --- shape queries ---------------------------------------------------------------

CInstance* Command_CollisionPoint(OvObjectBase* self, float x, float y, int target, bool precise, bool notMe,
                                  CDS_List* list) {
    if (Run_Room == nullptr) return nullptr;
    return QueryEach(self, target, notMe, list,
                     [&](CInstance* inst) { return inst->Collision_Point(x, y, precise); });
}

CInstance* Command_CollisionEllipse(OvObjectBase* self, float x1, float y1, float x2, float y2, int target,
                                    bool precise, bool notMe, CDS_List* list) {
    if (Run_Room == nullptr) return nullptr;
    return QueryEach(self, target, notMe, list,
                     [&](CInstance* inst) { return inst->Collision_Ellipse(x1, y1, x2, y2, precise); });
}

bool command_collision_rectangle_callback(CInstance* found, void* context) {
    const ShapeQuery& q = *static_cast<const ShapeQuery*>(context);
    if (!Candidate(found) || (q.notMe && found == q.self)) return true;
    if (!found->Collision_Rectangle(q.x1, q.y1, q.x2, q.y2, q.precise)) return true;
    return Record(found);
}

bool command_collision_line_callback(CInstance* found, void* context) {
    const ShapeQuery& q = *static_cast<const ShapeQuery*>(context);
    if (!Candidate(found) || (q.notMe && found == q.self)) return true;
    if (!found->Collision_Line(q.x1, q.y1, q.x2, q.y2, q.precise)) return true;
    return Record(found);
}

namespace {

// A rectangle or line query: nothing on answer -1, one by one with exact on
// answer 2, else through the tree with search (handed the query's record).
template <typename Exact, typename Search>
CInstance* ShapeQueryRun(const ShapeQuery& q, int target, CDS_List* list, Exact&& exact, Search&& search) {
    if (Run_Room == nullptr) return nullptr;
    const int route = Route(target);
    if (route == -1) return nullptr;
    if (route == 2) return QueryEach(q.self, target, q.notMe, list, exact);
    UpdateTree();
    return TreeSearch(target, list, search);
}

} // namespace

CInstance* Command_CollisionRectangle(OvObjectBase* self, float x1, float y1, float x2, float y2, int target,
                                      bool precise, bool notMe, CDS_List* list) {
    ShapeQuery q = {x1, y1, x2, y2, precise, notMe, self};
    return ShapeQueryRun(
        q, target, list, [&](CInstance* inst) { return inst->Collision_Rectangle(x1, y1, x2, y2, precise); },
        [&] {
            const Rect r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            int count = 0;
            g_tree->Search(r, count, command_collision_rectangle_callback, &q);
        });
}

CInstance* Command_CollisionLine(OvObjectBase* self, float x1, float y1, float x2, float y2, int target,
                                 bool precise, bool notMe, CDS_List* list) {
    ShapeQuery q = {x1, y1, x2, y2, precise, notMe, self};
    return ShapeQueryRun(
        q, target, list, [&](CInstance* inst) { return inst->Collision_Line(x1, y1, x2, y2, precise); },
        [&] {
            // The tree's segments run from their left end point.
            const Line line = x1 < x2 ? Line{x1, y1, x2 - x1, y2 - y1} : Line{x2, y2, x1 - x2, y1 - y2};
            int count = 0;
            g_tree->SearchLine(line, count, command_collision_line_callback, &q);
        });
}

CInstance* Command_InstancePosition(float x, float y, int target, CDS_List* list) {
    return Command_CollisionPoint(nullptr, x, y, target, true, false, list);
}

// --- placement queries -------------------------------------------------------------

bool command_instance_place_callback(CInstance* found, void* context) {
    PlaceQuery& q = *static_cast<PlaceQuery*>(context);
    if (found == q.self || !Candidate(found)) return true;
    if (!found->Collision_Instance(q.self, false)) return true;
    q.hit = true;
    return Record(found);
}

bool command_is_empty_callback(CInstance* found, void* context) {
    PlaceQuery& q = *static_cast<PlaceQuery*>(context);
    if (!Candidate(found) || found->i_id == q.self->i_id) return true;
    if (!found->Collision_Instance(q.self, false)) return true;
    q.hit = true;
    return false;
}

bool command_is_free_callback(CInstance* found, void* context) {
    PlaceQuery& q = *static_cast<PlaceQuery*>(context);
    if (CollisionIsRemoved(found) || !CollisionIsInstance(found) || CollisionInactive(found) ||
        found->i_id == q.self->i_id || (found->m_Instflags & INSTFLAG_SOLID) == 0)
        return true;
    if (!found->Collision_Instance(q.self, false)) return true;
    q.hit = true;
    return false;
}

CInstance* Command_InstancePlace(OvObjectBase* selfObject, float x, float y, int target, CDS_List* list) {
    if (Run_Room == nullptr) return nullptr;
    if (!CollisionIsInstance(selfObject)) {
        OvError("current self is not an instance");
        return nullptr;
    }
    CInstance* self = static_cast<CInstance*>(selfObject);
    const int route = Route(target);
    if (route == -1) return nullptr;
    const float keptX = self->i_x, keptY = self->i_y;
    if (route == 2) {
        self->SetPosition(x, y);
        CInstance* first = QueryEach(self, target, false, list,
                                     [&](CInstance* inst) { return inst->Collision_Instance(self, true); });
        self->SetPosition(keptX, keptY);
        return first;
    }
    UpdateTree();
    if (self->m_Instflags & INSTFLAG_BBOX_DIRTY) self->Compute_BoundingBox(true);
    // The box and tree entry stay as they are: the caller is only moved for
    // the search, and its kept box is put back afterwards.
    const OvBBox keptBox = self->i_bbox;
    const uint32_t keptDirty = self->m_Instflags & INSTFLAG_BBOX_DIRTY;
    self->SetPosition(x, y);
    if (self->m_Instflags & INSTFLAG_BBOX_DIRTY) self->Compute_BoundingBox(false);
    PlaceQuery q = {self, false};
    CInstance* first = TreeSearch(target, list, [&] {
        int count = 0;
        g_tree->Search(CollisionBoxOf(self), count, command_instance_place_callback, &q);
    });
    self->i_x = keptX;
    self->i_y = keptY;
    self->i_bbox = keptBox;
    self->m_Instflags = (self->m_Instflags & ~INSTFLAG_BBOX_DIRTY) | keptDirty;
    return first;
}

bool Command_IsMeeting(OvObjectBase* self, int target, float x, float y) {
    if (!CollisionIsInstance(self)) {
        OvError("current self is not an instance");
        return false;
    }
    return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Command_IsEmpty(OvObjectBase* selfObject, float x, float y, int target) {
    if (Run_Room == nullptr) return true;
    if (!CollisionIsInstance(selfObject)) {
        OvError("current self is not an instance");
        return true;
    }
    CInstance* self = static_cast<CInstance*>(selfObject);
    if (Route(target) == 1) return !PlaceSearchTree(self, x, y, target, command_is_empty_callback);
    if (target >= 0 && target < kCollisionTargetFirstId && Object_Data(target) == nullptr) return true;
    const float keptX = self->i_x, keptY = self->i_y;
    self->SetPosition(x, y);
    bool empty = true;
    CollisionWalkTarget(target, [&](CInstance* inst) {
        if (CollisionInactive(inst) || !inst->Collision_Instance(self, true)) return true;
        empty = false;
        return false;
    });
    self->SetPosition(keptX, keptY);
    return empty;
}

bool Command_IsFree(OvObjectBase* selfObject, float x, float y) {
    if (!CollisionIsInstance(selfObject)) {
        OvError("current self is not an instance");
        return true;
    }
    CInstance* self = static_cast<CInstance*>(selfObject);
    if (g_enableManagedObjects || g_tree == nullptr) {
        // Managed instances may be out of the tree: test the room's list.
        if (Run_Room == nullptr) return true;
        const float keptX = self->i_x, keptY = self->i_y;
        self->SetPosition(x, y);
        bool free = true;
        CollisionWalkTarget(kCollisionTargetAll, [&](CInstance* inst) {
            if (CollisionInactive(inst) || (inst->m_Instflags & INSTFLAG_SOLID) == 0 ||
                !inst->Collision_Instance(self, true))
                return true;
            free = false;
            return false;
        });
        self->SetPosition(keptX, keptY);
        return free;
    }
    return !PlaceSearchTree(self, x, y, kCollisionTargetAll, command_is_free_callback);
}
