// Stand-ins for the physics particle builtins until the world's particle
// simulation exists: every row is registered under its name and argument
// count, answers its default (-1 for the rows that answer -1 without a world,
// else nothing) and reports its first call on the debug console and through
// the stand-in log (StubDefault).
#include "engine/script/code/function_table.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"
#include "engine/world/physics_builtins.h"

namespace {

void ParticleDefault(RValue& result, const char* name, bool minusOne) {
    if (minusOne) SetReal(result, -1.0);
    StubDefault(name);
}

#define PARTICLE_ROW(name, args, minusOne)                                                                   \
    {                                                                                                        \
        name,                                                                                                \
            [](RValue& result, CInstance*, CInstance*, int, RValue*) {                                       \
                ParticleDefault(result, name, minusOne);                                                     \
            },                                                                                               \
            args                                                                                             \
    }

const BuiltinRow kRows[] = {
    PARTICLE_ROW("physics_particle_create", 8, true),
    PARTICLE_ROW("physics_particle_delete", 1, false),
    PARTICLE_ROW("physics_particle_delete_region_circle", 3, false),
    PARTICLE_ROW("physics_particle_delete_region_box", 4, false),
    PARTICLE_ROW("physics_particle_delete_region_poly", 1, false),
    PARTICLE_ROW("physics_particle_set_flags", 2, false),
    PARTICLE_ROW("physics_particle_set_category_flags", 2, false),
    PARTICLE_ROW("physics_particle_draw", 4, false),
    PARTICLE_ROW("physics_particle_draw_ext", 9, false),
    PARTICLE_ROW("physics_particle_count", 0, true),
    PARTICLE_ROW("physics_particle_get_data", 2, true),
    PARTICLE_ROW("physics_particle_get_data_particle", 3, true),
    PARTICLE_ROW("physics_particle_group_begin", 12, false),
    PARTICLE_ROW("physics_particle_group_circle", 2, false),
    PARTICLE_ROW("physics_particle_group_box", 3, false),
    PARTICLE_ROW("physics_particle_group_polygon", 1, false),
    PARTICLE_ROW("physics_particle_group_add_point", 3, false),
    PARTICLE_ROW("physics_particle_group_end", 0, true),
    PARTICLE_ROW("physics_particle_group_join", 2, false),
    PARTICLE_ROW("physics_particle_group_delete", 1, false),
    PARTICLE_ROW("physics_particle_group_count", 1, true),
    PARTICLE_ROW("physics_particle_group_get_data", 3, true),
    PARTICLE_ROW("physics_particle_group_get_mass", 1, true),
    PARTICLE_ROW("physics_particle_group_get_inertia", 1, true),
    PARTICLE_ROW("physics_particle_group_get_centre_x", 1, true),
    PARTICLE_ROW("physics_particle_group_get_centre_y", 1, true),
    PARTICLE_ROW("physics_particle_group_get_vel_x", 1, true),
    PARTICLE_ROW("physics_particle_group_get_vel_y", 1, true),
    PARTICLE_ROW("physics_particle_group_get_ang_vel", 1, true),
    PARTICLE_ROW("physics_particle_group_get_x", 1, true),
    PARTICLE_ROW("physics_particle_group_get_y", 1, true),
    PARTICLE_ROW("physics_particle_group_get_angle", 1, true),
    PARTICLE_ROW("physics_particle_set_group_flags", 2, false),
    PARTICLE_ROW("physics_particle_get_group_flags", 1, true),
    PARTICLE_ROW("physics_particle_get_max_count", 0, true),
    PARTICLE_ROW("physics_particle_get_radius", 0, true),
    PARTICLE_ROW("physics_particle_get_density", 0, true),
    PARTICLE_ROW("physics_particle_get_damping", 0, true),
    PARTICLE_ROW("physics_particle_get_gravity_scale", 0, true),
    PARTICLE_ROW("physics_particle_set_max_count", 1, false),
    PARTICLE_ROW("physics_particle_set_radius", 1, false),
    PARTICLE_ROW("physics_particle_set_density", 1, false),
    PARTICLE_ROW("physics_particle_set_damping", 1, false),
    PARTICLE_ROW("physics_particle_set_gravity_scale", 1, false),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 44, "the particle rows are 44");

#undef PARTICLE_ROW

} // namespace

void RegisterPhysicsParticleBuiltins() {
    Function_AddRows(kRows, true);
}
