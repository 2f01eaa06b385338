// The physics particle builtins: single particles, particle groups built in
// three calls (begin, shape, end), deletion by index, region or group, flags,
// sprite drawing, the export of particle data into a buffer and the
// world-wide particle settings. Every row first needs the current room's
// world; the no-world error names the row's message name. Rows that answer
// -1 set it before that check and keep it when they have nothing to return.
#include <cstdint>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/world/physics.h"
#include "engine/world/particles/particle_system.h"
#include "engine/world/physics_builtins.h"

namespace {

const char kIllegalBuffer[] = "Illegal Buffer Index";
const char kNoList[] = "Data structure with index does not exist.";
// A polygon needs 3 to 8 points; fewer, or a coordinate without its partner,
// cannot be built and is refused before anything changes.
const char kBadPolygon[] = "() The polygon needs an even number of values and at least 3 points";

// The current room's world; null after "<message>() The current room does
// not have a physics world representation".
CPhysicsWorld* ParticleWorld(const char* message) {
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) OvError("%s() %s", message, kPhysicsNoWorld);
    return world;
}

// The buffer of argument n; null after "Illegal Buffer Index".
IBuffer* BufferArg(const RValue* a, int n) {
    IBuffer* buffer = GetIBuffer(OvGetInt32(a, n));
    if (buffer == nullptr) OvErrorC(kIllegalBuffer);
    return buffer;
}

#define PHYSICS_BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// A particle row: the answer -1 first when minusOne, the world check under
// message, then `body` with the world `world` and the arguments `a`.
#define PARTICLE_BUILTIN(fn, message, count, minusOne, body)                                                 \
    PHYSICS_BUILTIN(fn) {                                                                                    \
        (void)self, (void)other;                                                                             \
        if (minusOne) SetReal(result, -1.0);                                                                 \
        CPhysicsWorld* world = ParticleWorld(message);                                                       \
        if (world == nullptr) return;                                                                        \
        BuiltinArgs<((count) > 0 ? (count) : 1)> a(argc, args, count);                                       \
        (void)a;                                                                                             \
        body;                                                                                                \
    }
#define F(n) OvGetFloat(a.get(), n)
#define I(n) OvGetInt32(a.get(), n)
#define U(n) OvGetUint32(a.get(), n)
#define C(n) static_cast<uint32_t>(OvGetInt32(a.get(), n))
#define ANSWER(value) SetReal(result, static_cast<double>(value))

// --- particles ----------------------------------------------------------------------------

PARTICLE_BUILTIN(F_PhysicsCreateParticle, "physics_particle_create", 8, true,
                 ANSWER(world->CreateParticle(U(0), F(1), F(2), F(3), F(4), C(5), F(6), I(7))))
PARTICLE_BUILTIN(F_PhysicsDestroyParticle, "physics_particle_delete", 1, false, world->DeleteParticle(I(0)))
PARTICLE_BUILTIN(F_PhysicsDestroyParticleRegionCircle, "physics_particle_delete_region_circle", 3, false,
                 world->DeleteParticleCircleRegion(F(0), F(1), F(2)))
PARTICLE_BUILTIN(F_PhysicsDestroyParticleRegionBox, "physics_particle_delete_region_box", 4, false,
                 world->DeleteParticleBoxRegion(F(0), F(1), F(2), F(3)))

PHYSICS_BUILTIN(F_PhysicsDestroyParticleRegionPoly) {
    (void)result, (void)self, (void)other;
    static const char kName[] = "physics_particle_delete_region_poly";
    CPhysicsWorld* world = ParticleWorld(kName);
    if (world == nullptr) return;
    BuiltinArgs<1> a(argc, args, 1);
    CDS_List* list = DsTableGet(thelists, listnumb, I(0));
    if (list == nullptr) {
        OvErrorC(kNoList);
        return;
    }
    const int n = list->Size();
    if (n == 0) return;
    if (n % 2 != 0 || n < 6) {
        OvError("%s%s", kName, kBadPolygon);
        return;
    }
    std::vector<float> points((size_t)n);
    for (int i = 0; i < n; ++i)
        points[(size_t)i] = static_cast<float>(REAL_RValue_Ex(list->GetValue(i)));
    world->DeleteParticlePolyRegion(points.data(), n / 2);
}

PARTICLE_BUILTIN(F_PhysicsSetParticleFlags, "physics_particle_set_flags", 2, false,
                 world->SetParticleFlags(I(0), U(1)))
PARTICLE_BUILTIN(F_PhysicsSetParticleCategoryFlags, "physics_particle_set_category_flags", 2, false,
                 world->SetParticleCategoryFlags(I(0), U(1)))
PARTICLE_BUILTIN(F_PhysicsDrawParticles, "physics_particles_draw", 4, false,
                 if (Sprite_Data(I(2)) != nullptr) world->DrawParticles(U(0), I(1), I(2), I(3)))
PARTICLE_BUILTIN(F_PhysicsDrawParticlesExt, "physics_particles_draw", 9, false,
                 if (Sprite_Data(I(2)) != nullptr)
                     world->DrawParticlesExt(U(0), I(1), I(2), I(3), F(4), F(5),
                                             Physics_DegreesToRadians(F(6)), C(7), F(8)))
PARTICLE_BUILTIN(F_PhysicsParticleCount, "physics_particle_count", 0, true, ANSWER(world->GetParticleCount()))
PARTICLE_BUILTIN(F_PhysicsParticleData, "physics_particle_data", 2, true,
                 if (IBuffer* buffer = BufferArg(a.get(), 0)) world->GetParticleData(buffer, U(1)))
PARTICLE_BUILTIN(F_PhysicsParticleDataParticle, "physics_particle_get_data_particle", 3, true,
                 if (IBuffer* buffer = BufferArg(a.get(), 1))
                     world->GetParticleDataParticle(I(0), buffer, U(2)))

// --- groups -------------------------------------------------------------------------------

PARTICLE_BUILTIN(F_PhysicsBeginParticleGroup, "physics_particle_group_begin", 12, false,
                 world->BeginParticleGroup(U(0), U(1), F(2), F(3), F(4), F(5), F(6), F(7), C(8), F(9), F(10),
                                           I(11)))
PARTICLE_BUILTIN(F_PhysicsParticleGroupSetCircle, "physics_particle_group_circle", 1, false,
                 world->ParticleGroupCircle(F(0)))
PARTICLE_BUILTIN(F_PhysicsParticleGroupSetBox, "physics_particle_group_box", 2, false,
                 world->ParticleGroupBox(F(0), F(1)))
PARTICLE_BUILTIN(F_PhysicsParticleGroupSetPoly, "physics_particle_group_polygon", 0, false,
                 world->ParticleGroupPoly())
PARTICLE_BUILTIN(F_PhysicsParticleGroupAddPoint, "physics_particle_group_add_point", 2, false,
                 world->ParticleGroupAddPoint(F(0), F(1)))

PHYSICS_BUILTIN(F_PhysicsEndParticleGroup) {
    (void)self, (void)other, (void)argc, (void)args;
    static const char kName[] = "physics_particle_group_end";
    SetReal(result, -1.0);
    CPhysicsWorld* world = ParticleWorld(kName);
    if (world == nullptr) return;
    const ParticleGroupShape& shape = world->GetParticleGroupDef().shape;
    if (shape.kind == ParticleShapeKind::Polygon && shape.pointCount < 3) {
        OvError("%s%s", kName, kBadPolygon);
        return;
    }
    ANSWER(world->EndParticleGroup());
}

PARTICLE_BUILTIN(F_PhysicsJoinParticleGroups, "physics_particle_group_join", 2, false,
                 world->JoinParticleGroups(I(0), I(1)))
PARTICLE_BUILTIN(F_PhysicsDeleteParticleGroup, "physics_particle_group_delete", 1, false,
                 world->DeleteParticleGroup(I(0)))
PARTICLE_BUILTIN(F_PhysicsParticleGroupCount, "physics_particle_group_count", 1, true,
                 ANSWER(world->GetParticleGroupCount(I(0))))
PARTICLE_BUILTIN(F_PhysicsParticleDataGroup, "physics_particle_group_get_data", 3, true,
                 if (IBuffer* buffer = BufferArg(a.get(), 1)) world->GetParticleDataGroup(I(0), buffer, U(2)))

// A group getter: -1, the world check, then the getter's answer for the group.
#define GROUP_GETTER(fn, message, getter) PARTICLE_BUILTIN(fn, message, 1, true, ANSWER(world->getter(I(0))))
GROUP_GETTER(F_PhysicsParticleGroupMass, "physics_particle_group_get_mass", GetParticleGroupMass)
GROUP_GETTER(F_PhysicsParticleGroupInertia, "physics_particle_group_get_inertia", GetParticleGroupInertia)
GROUP_GETTER(F_PhysicsParticleGroupCentreX, "physics_particle_group_get_centre_x", GetParticleGroupCentreX)
GROUP_GETTER(F_PhysicsParticleGroupCentreY, "physics_particle_group_get_centre_y", GetParticleGroupCentreY)
GROUP_GETTER(F_PhysicsParticleGroupVelX, "physics_particle_group_get_vel_x", GetParticleGroupVelocityX)
GROUP_GETTER(F_PhysicsParticleGroupVelY, "physics_particle_group_get_vel_y", GetParticleGroupVelocityY)
GROUP_GETTER(F_PhysicsParticleGroupAngVel, "physics_particle_group_get_ang_vel", GetParticleGroupOmega)
GROUP_GETTER(F_PhysicsParticleGroupX, "physics_particle_group_get_x", GetParticleGroupX)
GROUP_GETTER(F_PhysicsParticleGroupY, "physics_particle_group_get_y", GetParticleGroupY)
GROUP_GETTER(F_PhysicsParticleGroupAngle, "physics_particle_group_get_angle", GetParticleGroupAngle)
GROUP_GETTER(F_PhysicsGetParticleGroupFlags, "physics_particle_get_group_flags", GetParticleGroupFlags)
PARTICLE_BUILTIN(F_PhysicsSetParticleGroupFlags, "physics_particle_set_group_flags", 2, false,
                 world->SetParticleGroupFlags(I(0), U(1)))

// --- world-wide settings ------------------------------------------------------------------

PARTICLE_BUILTIN(F_PhysicsParticleMaxCount, "physics_particle_max_count", 0, true,
                 ANSWER(world->GetParticleMaxCount()))
PARTICLE_BUILTIN(F_PhysicsParticleRadius, "physics_particle_radius", 0, true,
                 ANSWER(world->GetParticleRadius() / Physics_Scale(world)))
PARTICLE_BUILTIN(F_PhysicsParticleDensity, "physics_particle_density", 0, true,
                 ANSWER(world->GetParticleDensity()))
PARTICLE_BUILTIN(F_PhysicsParticleDamping, "physics_particle_damping", 0, true,
                 ANSWER(world->GetParticleDamping()))
PARTICLE_BUILTIN(F_PhysicsParticleGravityScale, "physics_particle_gravity_scale", 0, true,
                 ANSWER(world->GetParticleGravityScale()))
PARTICLE_BUILTIN(F_PhysicsParticleSetMaxCount, "physics_particle_set_max_count", 1, false,
                 world->SetParticleMaxCount(I(0)))
PARTICLE_BUILTIN(F_PhysicsParticleSetRadius, "physics_particle_set_radius", 1, false,
                 world->SetParticleRadius(F(0) * Physics_Scale(world)))
PARTICLE_BUILTIN(F_PhysicsParticleSetDensity, "physics_particle_set_density", 1, false,
                 world->SetParticleDensity(F(0)))
PARTICLE_BUILTIN(F_PhysicsParticleSetDamping, "physics_particle_set_damping", 1, false,
                 world->SetParticleDamping(F(0)))
PARTICLE_BUILTIN(F_PhysicsParticleSetGravityScale, "physics_particle_set_gravity_scale", 1, false,
                 world->SetParticleGravityScale(F(0)))

#undef GROUP_GETTER
#undef ANSWER
#undef C
#undef U
#undef I
#undef F
#undef PARTICLE_BUILTIN

const BuiltinRow kRows[] = {
    {"physics_particle_create", F_PhysicsCreateParticle, 8},
    {"physics_particle_delete", F_PhysicsDestroyParticle, 1},
    {"physics_particle_delete_region_circle", F_PhysicsDestroyParticleRegionCircle, 3},
    {"physics_particle_delete_region_box", F_PhysicsDestroyParticleRegionBox, 4},
    {"physics_particle_delete_region_poly", F_PhysicsDestroyParticleRegionPoly, 1},
    {"physics_particle_set_flags", F_PhysicsSetParticleFlags, 2},
    {"physics_particle_set_category_flags", F_PhysicsSetParticleCategoryFlags, 2},
    {"physics_particle_draw", F_PhysicsDrawParticles, 4},
    {"physics_particle_draw_ext", F_PhysicsDrawParticlesExt, 9},
    {"physics_particle_count", F_PhysicsParticleCount, 0},
    {"physics_particle_get_data", F_PhysicsParticleData, 2},
    {"physics_particle_get_data_particle", F_PhysicsParticleDataParticle, 3},
    {"physics_particle_group_begin", F_PhysicsBeginParticleGroup, 12},
    {"physics_particle_group_circle", F_PhysicsParticleGroupSetCircle, 2},
    {"physics_particle_group_box", F_PhysicsParticleGroupSetBox, 3},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupSetPoly, 1},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3},
    {"physics_particle_group_end", F_PhysicsEndParticleGroup, 0},
    {"physics_particle_group_join", F_PhysicsJoinParticleGroups, 2},
    {"physics_particle_group_delete", F_PhysicsDeleteParticleGroup, 1},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1},
    {"physics_particle_group_get_data", F_PhysicsParticleDataGroup, 3},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupMass, 1},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupInertia, 1},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupCentreX, 1},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupCentreY, 1},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupVelX, 1},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupVelY, 1},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupAngVel, 1},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupX, 1},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupY, 1},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupAngle, 1},
    {"physics_particle_set_group_flags", F_PhysicsSetParticleGroupFlags, 2},
    {"physics_particle_get_group_flags", F_PhysicsGetParticleGroupFlags, 1},
    {"physics_particle_get_max_count", F_PhysicsParticleMaxCount, 0},
    {"physics_particle_get_radius", F_PhysicsParticleRadius, 0},
    {"physics_particle_get_density", F_PhysicsParticleDensity, 0},
    {"physics_particle_get_damping", F_PhysicsParticleDamping, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGravityScale, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 44, "the particle rows are 44");

} // namespace

void RegisterPhysicsParticleBuiltins() {
    Function_AddRows(kRows, true);
}
