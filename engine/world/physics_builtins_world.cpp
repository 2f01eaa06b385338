// The physics world and fixture-definition builtins, and the family's
// registration routine.
#include "engine/world/physics_builtins.h"

#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/support/threads/timing.h"
#include "engine/world/builtin_families.h"
#include "engine/world/instance_builtins.h"
#include "engine/world/physics.h"

const char kPhysicsNoWorld[] = "The current room does not have a physics world representation";

namespace {

const char kNoRoom[] = "No room is available to create a physics world for";
const char kNoFixture[] = "The physics fixture does not exist";
const char kNoBindWorld[] = "Cannot bind a fixture if no physics world exists for the current room";
const char kBadPoint[] =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

#define PHYSICS_BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// The room's world for the settings builtins: E-room, then E-world.
CPhysicsWorld* RoomWorld() {
    if (Run_Room == nullptr) {
        OvErrorC(kNoRoom);
        return nullptr;
    }
    if (Run_Room->m_pPhysicsWorld == nullptr) OvErrorC(kPhysicsNoWorld);
    return Run_Room->m_pPhysicsWorld;
}

// The definition named by argument 0; null after E-fixture.
CPhysicsFixture* FixtureArg(RValue* args) {
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::FindFixture(OvGetInt32(args, 0));
    if (fixture == nullptr) OvErrorC(kNoFixture);
    return fixture;
}

// --- world ------------------------------------------------------------------------------------

PHYSICS_BUILTIN(F_PhysicsCreateWorld) {
    (void)result, (void)self, (void)other;
    if (Run_Room == nullptr) {
        OvErrorC(kNoRoom);
        return;
    }
    BuiltinArgs<1> a(argc, args, 1);
    const float scale = OvGetFloat(a.get(), 0);
    // A world of scale 0 or below (or not a number) cannot convert units.
    if (!(scale > 0.0f)) {
        OvError("physics_world_create: the pixel-to-metre scale must be greater than 0 (%g given)",
                (double)scale);
        return;
    }
    const int speed = g_isTarsel ? (int)g_GameTimer.GetFPS() : Run_Room->m_speed;
    if (CPhysicsWorld* world = Run_Room->m_pPhysicsWorld) {
        world->SetPixelToMetreScale(scale);
        world->SetUpdateSpeed(speed);
        return;
    }
    Run_Room->SetPhysicsWorld(new CPhysicsWorld(scale, speed));
}

// A world setting: E-room, then E-world; `call` reads the arguments through `a`.
#define WORLD_SETTING(fn, count, call)                                                                       \
    PHYSICS_BUILTIN(fn) {                                                                                    \
        (void)result, (void)self, (void)other;                                                               \
        CPhysicsWorld* world = RoomWorld();                                                                  \
        if (world == nullptr) return;                                                                        \
        BuiltinArgs<count> a(argc, args, count);                                                             \
        world->call;                                                                                         \
    }
WORLD_SETTING(F_PhysicsSetGravity, 2, SetGravity(OvGetFloat(a.get(), 0), OvGetFloat(a.get(), 1)))
WORLD_SETTING(F_PhysicsSetUpdateSpeed, 1, SetUpdateSpeed(OvGetInt32(a.get(), 0)))
WORLD_SETTING(F_PhysicsSetUpdateIterations, 1, SetIterations(OvGetInt32(a.get(), 0)))
#undef WORLD_SETTING

PHYSICS_BUILTIN(F_PhysicsDebugRenderAll) {
    (void)result, (void)self, (void)other;
    CPhysicsWorld* world = Physics_WorldOrError();
    if (world == nullptr) return;
    BuiltinArgs<1> a(argc, args, 1);
    world->DebugRender((int)OvGetUint32(a.get(), 0));
}

PHYSICS_BUILTIN(F_PhysicsPause) {
    (void)result, (void)self, (void)other;
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        OvError("physics_pause_enable() %s", kPhysicsNoWorld);
        return;
    }
    BuiltinArgs<1> a(argc, args, 1);
    world->SetPaused(OvGetBool(a.get(), 0));
}

// --- fixture definitions ---------------------------------------------------------------------

PHYSICS_BUILTIN(F_PhysicsCreateFixture) {
    (void)self, (void)other, (void)argc, (void)args;
    SetReal(result, (double)CPhysicsFixtureFactory::CreateFixture()->Id());
}

// A definition setter: finds the definition (argument 0), then reads its
// value (argument 1) in `call`.
#define FIXTURE_SETTER(fn, call)                                                                             \
    PHYSICS_BUILTIN(fn) {                                                                                    \
        (void)result, (void)self, (void)other;                                                               \
        BuiltinArgs<2> a(argc, args, 2);                                                                     \
        if (CPhysicsFixture* f = FixtureArg(a.get())) f->call;                                               \
    }
FIXTURE_SETTER(F_PhysicsFixtureSetKinematic, SetKinematic(true))
FIXTURE_SETTER(F_PhysicsFixtureSetPolygonShape, SetPolygonShape())
FIXTURE_SETTER(F_PhysicsFixtureSetAwake, SetAwake(OvGetBool(a.get(), 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetDensity, SetDensity(OvGetFloat(a.get(), 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, SetRestitution(OvGetFloat(a.get(), 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetFriction, SetFriction(OvGetFloat(a.get(), 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup, SetCollisionGroup(OvGetInt32(a.get(), 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetSensor, SetSensor(OvGetBool(a.get(), 1)))
FIXTURE_SETTER(F_PhysicsFixtureLinearDamping, SetLinearDamping(OvGetFloat(a.get(), 1)))
FIXTURE_SETTER(F_PhysicsFixtureAngularDamping, SetAngularDamping(OvGetFloat(a.get(), 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetChainShape, SetChainShape(OvGetBool(a.get(), 1)))
#undef FIXTURE_SETTER

// A box needs an area the library can compute a mass from (it stops the
// program on a box without one as soon as the box has density): half extents
// that are not positive, or a box too small to measure, are refused.
void SetBoxShape(CPhysicsFixture* fixture, float halfWidth, float halfHeight) {
    if (halfWidth > 0.0f && halfHeight > 0.0f && 4.0f * halfWidth * halfHeight > 2.0f * b2_epsilon) {
        fixture->SetBoxShape(halfWidth, halfHeight);
        return;
    }
    OvError("physics_fixture_set_box_shape: the box of fixture %d needs a half width and half height above 0 "
            "(%g and %g metres given)",
            fixture->Id(), (double)halfWidth, (double)halfHeight);
}

// A shape builtin that converts pixels: the definition (argument 0), then
// the world; `call` reads the further arguments and scales them by `s`.
#define FIXTURE_SCALED(fn, count, call)                                                                      \
    PHYSICS_BUILTIN(fn) {                                                                                    \
        (void)result, (void)self, (void)other;                                                               \
        BuiltinArgs<count> a(argc, args, count);                                                             \
        CPhysicsFixture* f = FixtureArg(a.get());                                                            \
        if (f == nullptr) return;                                                                            \
        CPhysicsWorld* world = Physics_WorldOrError();                                                       \
        if (world == nullptr) return;                                                                        \
        const float s = Physics_Scale(world);                                                                \
        call;                                                                                                \
    }
// Argument n in metres.
#define METRES(n) (OvGetFloat(a.get(), n) * s)
FIXTURE_SCALED(F_PhysicsFixtureSetCircleShape, 2, f->SetCircleShape(METRES(1)))
FIXTURE_SCALED(F_PhysicsFixtureSetBoxShape, 3, SetBoxShape(f, METRES(1), METRES(2)))
FIXTURE_SCALED(F_PhysicsFixtureSetEdgeShape, 5, f->SetEdgeShape(METRES(1), METRES(2), METRES(3), METRES(4)))
FIXTURE_SCALED(F_PhysicsFixtureAddShapePoint, 3,
               if (!f->AddShapePoint(METRES(1), METRES(2))) OvErrorC(kBadPoint))
#undef METRES
#undef FIXTURE_SCALED

PHYSICS_BUILTIN(F_PhysicsBindFixture) {
    (void)other;
    BuiltinArgs<2> a(argc, args, 2);
    SetReal(result, Physics_BindFixture(self, OvGetInt32(a.get(), 0), OvGetInt32(a.get(), 1), 0.0f, 0.0f));
}

PHYSICS_BUILTIN(F_PhysicsBindFixtureExt) {
    (void)other;
    BuiltinArgs<4> a(argc, args, 4);
    SetReal(result, Physics_BindFixture(self, OvGetInt32(a.get(), 0), OvGetInt32(a.get(), 1),
                                        OvGetFloat(a.get(), 2), OvGetFloat(a.get(), 3)));
}

PHYSICS_BUILTIN(F_PhysicsDeleteFixture) {
    (void)result, (void)self, (void)other;
    BuiltinArgs<1> a(argc, args, 1);
    CPhysicsFixtureFactory::DestroyFixture(OvGetInt32(a.get(), 0));
}

const BuiltinRow kRows[] = {
    {"physics_world_create", F_PhysicsCreateWorld, 1},
    {"physics_world_gravity", F_PhysicsSetGravity, 2},
    {"physics_world_update_speed", F_PhysicsSetUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsSetUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsDebugRenderAll, 1},
    {"physics_pause_enable", F_PhysicsPause, 1},
    {"physics_fixture_create", F_PhysicsCreateFixture, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddShapePoint, 3},
    {"physics_fixture_bind", F_PhysicsBindFixture, 2},
    {"physics_fixture_bind_ext", F_PhysicsBindFixtureExt, 4},
    {"physics_fixture_delete", F_PhysicsDeleteFixture, 1},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 25, "the world and fixture rows are 25");

} // namespace

CPhysicsWorld* Physics_CurrentWorld() {
    return Run_Room != nullptr ? Run_Room->m_pPhysicsWorld : nullptr;
}

CPhysicsWorld* Physics_WorldOrError() {
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) OvErrorC(kPhysicsNoWorld);
    return world;
}

float Physics_Scale(const CPhysicsWorld* world) {
    return world->GetPixelToMetreScale();
}

int Physics_BindFixture(CInstance* self, int definition, int target, float xOffset, float yOffset) {
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::FindFixture(definition);
    if (fixture == nullptr) {
        OvErrorC(kNoFixture);
        return -1;
    }
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        OvErrorC(kNoBindWorld);
        return -1;
    }
    int index = -1;
    // The caller stands for other as well: the keyword other binds to it.
    for (WithObjIterator it(target, self, self, false); OvObjectBase* object = *it; it.Next()) {
        if (object->m_kind != OBJECT_KIND_INSTANCE) continue;
        auto* instance = static_cast<CInstance*>(object);
        if (InstanceSkipped(instance)) continue;
        index = world->CreateBody(fixture, instance, xOffset, yOffset, false);
    }
    return index;
}

void RegisterPhysicsWorldBuiltins() {
    Function_AddRows(kRows, true);
}

void InitPhysicsFunctions() {
    RegisterPhysicsWorldBuiltins();
    RegisterPhysicsBodyBuiltins();
    RegisterPhysicsJointBuiltins();
    RegisterPhysicsParticleBuiltins();
}
