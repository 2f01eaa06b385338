// Collision and placement query builtins.
#include "engine/world/collision_query_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/collision/collision_queries.h"
#include "engine/runner/collision/collision_targets.h"
#include "engine/runner/collision/instance_commands.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/world/world_builtins.h"
#include "engine/world/world_query_values.h"

namespace {

constexpr int kTargetSelf = -1;
constexpr int kTargetOther = -2;
constexpr int kTargetNoone = -4;
constexpr const char* kNoSuchList = "Data structure with index does not exist.";

// -1 and -2 as the ids of the calling and the other instance, when present.
int ResolveSelfOther(int target, CInstance* self, CInstance* other) {
    if (target == kTargetSelf && CollisionIsInstance(self)) return self->i_id;
    if (target == kTargetOther && CollisionIsInstance(other)) return other->i_id;
    return target;
}

// The shape arguments (as floats), the target and the two flags of a
// collision builtin, read in argument order.
struct ShapeArgs {
    float v[4];
    int obj;
    bool prec, notme;
};
ShapeArgs ReadShape(const RValue* a, int shapeCount) {
    ShapeArgs s = {};
    for (int i = 0; i < shapeCount; ++i)
        s.v[i] = OvGetFloat(a, i);
    s.obj = OvGetInt32(a, shapeCount);
    s.prec = OvGetBool(a, shapeCount + 1);
    s.notme = OvGetBool(a, shapeCount + 2);
    return s;
}

// The search of each shape builtin: the query with the calling instance,
// first-hit (list null) or collecting into list.
CInstance* SearchPoint(CInstance* self, const ShapeArgs& s, CDS_List* list) {
    return Command_CollisionPoint(self, s.v[0], s.v[1], s.obj, s.prec, s.notme, list);
}
CInstance* SearchRectangle(CInstance* self, const ShapeArgs& s, CDS_List* list) {
    return Command_CollisionRectangle(self, s.v[0], s.v[1], s.v[2], s.v[3], s.obj, s.prec, s.notme, list);
}
CInstance* SearchCircle(CInstance* self, const ShapeArgs& s, CDS_List* list) {
    const float x = s.v[0], y = s.v[1], r = s.v[2];
    return Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, s.obj, s.prec, s.notme, list);
}
CInstance* SearchEllipse(CInstance* self, const ShapeArgs& s, CDS_List* list) {
    return Command_CollisionEllipse(self, s.v[0], s.v[1], s.v[2], s.v[3], s.obj, s.prec, s.notme, list);
}
CInstance* SearchLine(CInstance* self, const ShapeArgs& s, CDS_List* list) {
    return Command_CollisionLine(self, s.v[0], s.v[1], s.v[2], s.v[3], s.obj, s.prec, s.notme, list);
}

using ShapeSearch = CInstance* (*)(CInstance*, const ShapeArgs&, CDS_List*);

// A first-instance collision builtin over a shape of shapeCount numbers.
template <int kArgs>
void ShapeFirst(RValue& result, CInstance* self, int argc, RValue* args, int shapeCount, ShapeSearch search) {
    BuiltinArgs<kArgs> a(argc, args, kArgs);
    const ShapeArgs s = ReadShape(a.get(), shapeCount);
    SetFoundInstance(result, search(self, s, nullptr));
}

// The script list named by argument n, or null after the error.
CDS_List* ScriptListArg(const RValue* a, int n) {
    CDS_List* list = DsTableGet(thelists, listnumb, OvGetInt32(a, n));
    if (list == nullptr) OvError("%s", kNoSuchList);
    return list;
}

// The tail of every list variant: the count found as the result, the found
// instances appended to the script list; the temporary list is freed here.
void FinishList(RValue& result, CDS_List& found, CDS_List* list, float rx, float ry, bool ordered) {
    SetReal(result, static_cast<double>(found.Size()));
    AppendCollisionResults(&found, list, rx, ry, ordered);
}

// A list collision builtin: the list looked up first, then the shape, the
// search collecting every hit, and the results appended from the reference
// point that refPoint picks.
template <int kArgs, typename RefPoint>
void ShapeList(RValue& result, CInstance* self, int argc, RValue* args, int shapeCount, ShapeSearch search,
               RefPoint&& refPoint) {
    BuiltinArgs<kArgs> a(argc, args, kArgs);
    CDS_List* list = ScriptListArg(a.get(), shapeCount + 3);
    if (list == nullptr) return;
    const ShapeArgs s = ReadShape(a.get(), shapeCount);
    const bool ordered = OvGetBool(a.get(), shapeCount + 4);
    CDS_List found;
    search(self, s, &found);
    float rx, ry;
    refPoint(s, rx, ry);
    FinishList(result, found, list, rx, ry, ordered);
}

void FirstCorner(const ShapeArgs& s, float& rx, float& ry) {
    rx = s.v[0];
    ry = s.v[1];
}
void Centre(const ShapeArgs& s, float& rx, float& ry) {
    rx = (s.v[0] + s.v[2]) / 2.0f;
    ry = (s.v[1] + s.v[3]) / 2.0f;
}

// instance_position_list and instance_place_list: (x, y, obj, list, ordered)
// measured from (x, y).
template <typename Search> void PointList(RValue& result, int argc, RValue* args, Search&& search) {
    BuiltinArgs<5> a(argc, args, 5);
    CDS_List* list = ScriptListArg(a.get(), 3);
    if (list == nullptr) return;
    const float x = OvGetFloat(a.get(), 0), y = OvGetFloat(a.get(), 1);
    const int obj = OvGetInt32(a.get(), 2);
    const bool ordered = OvGetBool(a.get(), 4);
    CDS_List found;
    search(x, y, obj, &found);
    FinishList(result, found, list, x, y, ordered);
}

// (x, y, obj) of the three-argument finders.
struct PointTarget {
    float x, y;
    int obj;
};
PointTarget ReadPointTarget(int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    return {OvGetFloat(a.get(), 0), OvGetFloat(a.get(), 1), OvGetInt32(a.get(), 2)};
}

} // namespace

int SortFunc(float a, float b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

void AppendCollisionResults(CDS_List* found, CDS_List* list, float rx, float ry, bool ordered) {
    struct Entry {
        CInstance* inst;
        float d2;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(found->Size()));
    for (int i = 0; i < found->Size(); ++i) {
        CInstance* inst = static_cast<CInstance*>(found->GetValue(i)->ptr);
        const float dx = inst->i_x - rx, dy = inst->i_y - ry;
        entries.push_back({inst, dx * dx + dy * dy});
    }
    if (ordered)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return SortFunc(a.d2, b.d2) < 0; });
    for (const Entry& e : entries) {
        RValue ref;
        InitInstanceRef(ref, e.inst->i_id);
        list->Add(&ref);
    }
}

bool collisionResultPM(CInstance* instance, void* context) {
    PositionMeetingSearch& q = *static_cast<PositionMeetingSearch*>(context);
    if (CollisionIsRemoved(instance) || !CollisionIsInstance(instance) || CollisionInactive(instance) ||
        !CollisionInTarget(instance, q.target))
        return true;
    if (!instance->Collision_Point(q.x, q.y, true)) return true;
    q.found = true;
    return false;
}

bool OvFRL_position_meeting(CInstance* self, CInstance* other, float x, float y, int obj) {
    const int target = ResolveSelfOther(obj, self, other);
    CObjectFr* object = nullptr;
    const int route = ShouldUseFastCollision(target, &object);
    if (route == -1) return false;
    // Without a tree (no room has run yet) the instance walk answers alike.
    if (route == 2 || g_tree == nullptr) return Command_ObjectAt(x, y, target);
    UpdateTree();
    float qx = x, qy = y;
    if (g_Collision_Compatibility_Mode) {
        qx = std::trunc(qx);
        qy = std::trunc(qy);
    }
    PositionMeetingSearch q = {x, y, target, false};
    int count = 0;
    g_tree->Search(CollisionTree::Rect{qx, qy, qx, qy}, count, collisionResultPM, &q);
    return q.found;
}

bool OvFRL_place_free(CInstance* self, float x, float y) {
    return Command_IsFree(self, x, y);
}

COLLISION_QUERY_BUILTIN(F_CollisionPoint) {
    ShapeFirst<5>(result, self, argc, args, 2, SearchPoint);
}
COLLISION_QUERY_BUILTIN(F_CollisionRectangle) {
    ShapeFirst<7>(result, self, argc, args, 4, SearchRectangle);
}
COLLISION_QUERY_BUILTIN(F_CollisionCircle) {
    ShapeFirst<6>(result, self, argc, args, 3, SearchCircle);
}
COLLISION_QUERY_BUILTIN(F_CollisionEllipse) {
    ShapeFirst<7>(result, self, argc, args, 4, SearchEllipse);
}
COLLISION_QUERY_BUILTIN(F_CollisionLine) {
    ShapeFirst<7>(result, self, argc, args, 4, SearchLine);
}

COLLISION_QUERY_BUILTIN(F_CollisionPointList) {
    ShapeList<7>(result, self, argc, args, 2, SearchPoint, FirstCorner);
}
COLLISION_QUERY_BUILTIN(F_CollisionRectangleList) {
    ShapeList<9>(result, self, argc, args, 4, SearchRectangle, Centre);
}
COLLISION_QUERY_BUILTIN(F_CollisionCircleList) {
    ShapeList<8>(result, self, argc, args, 3, SearchCircle, FirstCorner);
}
COLLISION_QUERY_BUILTIN(F_CollisionEllipseList) {
    ShapeList<9>(result, self, argc, args, 4, SearchEllipse, Centre);
}
COLLISION_QUERY_BUILTIN(F_CollisionLineList) {
    ShapeList<9>(result, self, argc, args, 4, SearchLine, FirstCorner);
}

COLLISION_QUERY_BUILTIN(F_InstancePosition) {
    const PointTarget p = ReadPointTarget(argc, args);
    SetFoundInstance(result, Command_InstancePosition(p.x, p.y, p.obj, nullptr));
}
COLLISION_QUERY_BUILTIN(F_InstancePositionList) {
    PointList(result, argc, args,
              [](float x, float y, int obj, CDS_List* found) { Command_InstancePosition(x, y, obj, found); });
}
COLLISION_QUERY_BUILTIN(F_InstancePlace) {
    const PointTarget p = ReadPointTarget(argc, args);
    SetFoundInstance(result, Command_InstancePlace(self, p.x, p.y, p.obj, nullptr));
}
COLLISION_QUERY_BUILTIN(F_InstancePlaceList) {
    PointList(result, argc, args, [self](float x, float y, int obj, CDS_List* found) {
        Command_InstancePlace(self, x, y, obj, found);
    });
}
COLLISION_QUERY_BUILTIN(F_InstanceNearest) {
    const PointTarget p = ReadPointTarget(argc, args);
    SetFoundInstance(result, Command_InstanceNearest(p.x, p.y, p.obj));
}
COLLISION_QUERY_BUILTIN(F_InstanceFurthest) {
    const PointTarget p = ReadPointTarget(argc, args);
    SetFoundInstance(result, Command_InstanceFurthest(p.x, p.y, p.obj));
}

COLLISION_QUERY_BUILTIN(F_PlaceFree) {
    BuiltinArgs<2> a(argc, args, 2);
    const float x = OvGetFloat(a.get(), 0), y = OvGetFloat(a.get(), 1);
    SetReal(result, OvFRL_place_free(self, x, y) ? 1.0 : 0.0);
}
COLLISION_QUERY_BUILTIN(F_PlaceEmpty) {
    BuiltinArgs<2> a(argc, args, 2);
    const float x = OvGetFloat(a.get(), 0), y = OvGetFloat(a.get(), 1);
    const int obj = argc == 3 ? OvGetInt32(args, 2) : kCollisionTargetAll;
    SetReal(result, Command_IsEmpty(self, x, y, obj) ? 1.0 : 0.0);
}
COLLISION_QUERY_BUILTIN(F_PlaceMeeting) {
    const PointTarget p = ReadPointTarget(argc, args);
    const int target = ResolveSelfOther(p.obj, self, other);
    SetReal(result, target != kTargetNoone && Command_IsMeeting(self, target, p.x, p.y) ? 1.0 : 0.0);
}
COLLISION_QUERY_BUILTIN(F_PositionEmpty) {
    BuiltinArgs<2> a(argc, args, 2);
    const float x = OvGetFloat(a.get(), 0), y = OvGetFloat(a.get(), 1);
    SetReal(result, Command_ObjectAt(x, y, kCollisionTargetAll) ? 0.0 : 1.0);
}
COLLISION_QUERY_BUILTIN(F_PositionMeeting) {
    const PointTarget p = ReadPointTarget(argc, args);
    SetBool(result, OvFRL_position_meeting(self, other, p.x, p.y, p.obj));
}

void RegisterCollisionQueryBuiltins() {
    Function_Add("collision_point", F_CollisionPoint, 5, true);
    Function_Add("collision_rectangle", F_CollisionRectangle, 7, true);
    Function_Add("collision_circle", F_CollisionCircle, 6, true);
    Function_Add("collision_ellipse", F_CollisionEllipse, 7, true);
    Function_Add("collision_line", F_CollisionLine, 7, true);
    Function_Add("collision_point_list", F_CollisionPointList, 7, true);
    Function_Add("collision_rectangle_list", F_CollisionRectangleList, 9, true);
    Function_Add("collision_circle_list", F_CollisionCircleList, 8, true);
    Function_Add("collision_ellipse_list", F_CollisionEllipseList, 9, true);
    Function_Add("collision_line_list", F_CollisionLineList, 9, true);
    Function_Add("instance_position", F_InstancePosition, 3, true);
    Function_Add("instance_position_list", F_InstancePositionList, 5, true);
    Function_Add("instance_place", F_InstancePlace, 3, true);
    Function_Add("instance_place_list", F_InstancePlaceList, 5, true);
    Function_Add("instance_nearest", F_InstanceNearest, 3, true);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, true);
    Function_Add("place_free", F_PlaceFree, 2, true);
    Function_Add("place_empty", F_PlaceEmpty, 2, true);
    Function_Add("place_meeting", F_PlaceMeeting, 3, true);
    Function_Add("position_empty", F_PositionEmpty, 2, true);
    Function_Add("position_meeting", F_PositionMeeting, 3, true);
}
