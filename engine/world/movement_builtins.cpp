// Movement builtins of the calling instance.
#include "engine/world/movement_builtins.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/collision/collision_queries.h"
#include "engine/runner/collision/motion_commands.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/support/random.h"
#include "engine/world/world_builtins.h"
#include "engine/world/world_query_values.h"

namespace {

constexpr int kMoveRandomTries = 100;
constexpr double kSnapTolerance = 0.001;
constexpr float kNoDistance = 1000000.0f;

void RefreshBox(CInstance* inst) {
    if (inst->m_Instflags & INSTFLAG_BBOX_DIRTY) inst->Compute_BoundingBox(true);
}

// One random coordinate of move_random: min plus a draw below |width| (no
// draw for width 0), snapped down to the cell when it is 1 or more.
float RandomCoordinate(float lo, int width, float snap) {
    float v = lo + (width == 0 ? 0.0f : static_cast<float>(OvRandom(width)));
    if (snap >= 1.0f) v = snap * std::floor(v / snap);
    return v;
}

bool OnGrid(double v, double cell) {
    if (!(cell > 0.0)) return true;
    const double n = std::round(v / cell);
    return std::fabs(v - n * cell) < kSnapTolerance;
}

// The gap along one axis between two spans, 0 when they overlap or touch.
float AxisGap(float callerLo, float callerHi, float otherLo, float otherHi) {
    if (callerHi < otherLo) return otherLo - callerHi;
    if (callerLo > otherHi) return otherHi - callerLo;
    return 0.0f;
}

// The argument readers with a short call padded (the readers name the gap).
template <int N> struct Args {
    BuiltinArgs<N> a;
    Args(int argc, RValue* args) : a(argc, args, N) {}
    float F(int i) const { return OvGetFloat(a.get(), i); }
    double D(int i) const { return OvGetReal(a.get(), i); }
    bool B(int i) const { return OvGetBool(a.get(), i); }
    int I(int i) const { return OvGetInt32(a.get(), i); }
};

} // namespace

void OvFRL_motion_set(CInstance* self, float direction, float speed) {
    CInstance* inst = CallerInstance(self);
    if (inst == nullptr) return;
    inst->SetDirection(direction);
    inst->SetSpeed(speed);
}

void OvFRL_move_snap(CInstance* self, float hsnap, float vsnap) {
    Command_Snap(self, hsnap, vsnap);
}

void Movement_MoveRandom(CInstance* self, float hsnap, float vsnap) {
    if (Run_Room == nullptr) return;
    float minX = 0.0f, maxX = static_cast<float>(Run_Room->m_width);
    float minY = 0.0f, maxY = static_cast<float>(Run_Room->m_height);
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        RefreshBox(self);
        const OvBBox& b = self->i_bbox;
        minX = std::nearbyint(self->i_x - b.left);
        maxX = std::nearbyint(static_cast<float>(Run_Room->m_width) + self->i_x - b.right);
        minY = std::nearbyint(self->i_y - b.top);
        maxY = std::nearbyint(static_cast<float>(Run_Room->m_height) + self->i_y - b.bottom);
    }
    const int width = static_cast<int>(maxX - minX), height = static_cast<int>(maxY - minY);
    for (int i = 0; i < kMoveRandomTries; ++i) {
        const float x = RandomCoordinate(minX, width, hsnap);
        const float y = RandomCoordinate(minY, height, vsnap);
        if (Command_IsFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

bool Movement_PlaceSnapped(float x, float y, double hsnap, double vsnap) {
    return OnGrid(static_cast<double>(x), hsnap) && OnGrid(static_cast<double>(y), vsnap);
}

MOVEMENT_BUILTIN(F_MotionSet) {
    Args<2> a(argc, args);
    OvFRL_motion_set(self, a.F(0), a.F(1));
}

MOVEMENT_BUILTIN(F_MotionAdd) {
    Args<2> a(argc, args);
    if (CInstance* inst = CallerInstance(self)) inst->AddTo_Speed(a.F(0), a.F(1));
}

MOVEMENT_BUILTIN(F_MoveRandom) {
    Args<2> a(argc, args);
    if (CInstance* inst = CallerInstance(self)) Movement_MoveRandom(inst, a.F(0), a.F(1));
}

MOVEMENT_BUILTIN(F_PlaceSnapped) {
    Args<2> a(argc, args);
    CInstance* inst = CallerInstance(self);
    const bool snapped = inst != nullptr && Movement_PlaceSnapped(inst->i_x, inst->i_y, a.D(0), a.D(1));
    SetReal(result, snapped ? 1.0 : 0.0);
}

MOVEMENT_BUILTIN(F_MoveSnap) {
    Args<2> a(argc, args);
    OvFRL_move_snap(self, a.F(0), a.F(1));
}

MOVEMENT_BUILTIN(F_MoveTowardsPoint) {
    Args<3> a(argc, args);
    if (CInstance* inst = CallerInstance(self)) Command_MoveTowards(inst, a.F(0), a.F(1), a.F(2));
}

MOVEMENT_BUILTIN(F_MoveBounceSolid) {
    Args<1> a(argc, args);
    Command_Bounce(self, a.B(0), false);
}

MOVEMENT_BUILTIN(F_MoveBounceAll) {
    Args<1> a(argc, args);
    Command_Bounce(self, a.B(0), true);
}

MOVEMENT_BUILTIN(F_MoveContactSolid) {
    Args<2> a(argc, args);
    Command_MoveContact(self, a.F(0), a.F(1), false);
}

MOVEMENT_BUILTIN(F_MoveContactAll) {
    Args<2> a(argc, args);
    Command_MoveContact(self, a.F(0), a.F(1), true);
}

MOVEMENT_BUILTIN(F_MoveOutsideSolid) {
    Args<2> a(argc, args);
    Command_MoveOutside(self, a.F(0), a.F(1), false);
}

MOVEMENT_BUILTIN(F_MoveOutsideAll) {
    Args<2> a(argc, args);
    Command_MoveOutside(self, a.F(0), a.F(1), true);
}

MOVEMENT_BUILTIN(F_MoveWrap) {
    Args<3> a(argc, args);
    const bool hor = a.B(0), vert = a.B(1);
    const float margin = a.F(2);
    CInstance* inst = CallerInstance(self);
    if (inst == nullptr || Run_Room == nullptr) return;
    // Below the near edge wraps first; the far-edge test then sees the new value.
    auto wrap = [margin](float v, float size) {
        if (v < -margin) v = v + size + 2.0f * margin;
        if (v > size + margin) v = v - size - 2.0f * margin;
        return v;
    };
    if (hor) {
        const float x = wrap(inst->i_x, static_cast<float>(Run_Room->m_width));
        if (x != inst->i_x) inst->SetPosition(x, inst->i_y);
    }
    if (vert) {
        const float y = wrap(inst->i_y, static_cast<float>(Run_Room->m_height));
        if (y != inst->i_y) inst->SetPosition(inst->i_x, y);
    }
}

MOVEMENT_BUILTIN(F_DistanceToPoint) {
    Args<2> a(argc, args);
    const double px = a.D(0), py = a.D(1);
    CInstance* inst = CallerInstance(self);
    if (inst == nullptr) return;
    RefreshBox(inst);
    const OvBBox& b = inst->i_bbox;
    const double dx = px < b.left ? px - b.left : px > b.right ? px - b.right : 0.0;
    const double dy = py < b.top ? py - b.top : py > b.bottom ? py - b.bottom : 0.0;
    SetReal(result, std::sqrt(dx * dx + dy * dy));
}

MOVEMENT_BUILTIN(F_DistanceToObject) {
    Args<1> a(argc, args);
    const int target = a.I(0);
    CInstance* inst = CallerInstance(self);
    if (inst == nullptr) return;
    float best = kNoDistance;
    bool refreshed = false;
    WithObjIterator it(target, self, other, false);
    while (OvObjectBase* p = *it) {
        it.Next();
        if (!CollisionIsInstance(p)) continue;
        CInstance* o = static_cast<CInstance*>(p);
        if (o == inst || CollisionInactive(o)) continue;
        if (!refreshed) {
            RefreshBox(inst);
            refreshed = true;
        }
        RefreshBox(o);
        const OvBBox &c = inst->i_bbox, &b = o->i_bbox;
        const float gx = AxisGap(c.left, c.right, b.left, b.right);
        const float gy = AxisGap(c.top, c.bottom, b.top, b.bottom);
        best = std::min(best, std::sqrt(gx * gx + gy * gy));
    }
    SetReal(result, best);
}

MOVEMENT_BUILTIN(F_PathStart) {
    Args<4> a(argc, args);
    const int path = a.I(0);
    const float speed = a.F(1);
    const int endAction = a.I(2);
    const bool absolute = a.B(3);
    if (CInstance* inst = CallerInstance(self))
        inst->Assign_Path(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

MOVEMENT_BUILTIN(F_PathEnd) {
    if (CInstance* inst = CallerInstance(self)) inst->Assign_Path(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

void RegisterMovementBuiltins() {
    Function_Add("motion_set", F_MotionSet, 2, true);
    Function_Add("motion_add", F_MotionAdd, 2, true);
    Function_Add("move_random", F_MoveRandom, 2, true);
    Function_Add("place_snapped", F_PlaceSnapped, 2, true);
    Function_Add("move_snap", F_MoveSnap, 2, true);
    Function_Add("move_towards_point", F_MoveTowardsPoint, 3, true);
    Function_Add("move_bounce_solid", F_MoveBounceSolid, 1, true);
    Function_Add("move_bounce_all", F_MoveBounceAll, 1, true);
    Function_Add("move_contact_solid", F_MoveContactSolid, 2, true);
    Function_Add("move_contact_all", F_MoveContactAll, 2, true);
    Function_Add("move_outside_solid", F_MoveOutsideSolid, 2, true);
    Function_Add("move_outside_all", F_MoveOutsideAll, 2, true);
    Function_Add("move_wrap", F_MoveWrap, 3, true);
    Function_Add("distance_to_point", F_DistanceToPoint, 2, true);
    Function_Add("distance_to_object", F_DistanceToObject, 1, true);
    Function_Add("path_start", F_PathStart, 4, true);
    Function_Add("path_end", F_PathEnd, 0, true);
}
