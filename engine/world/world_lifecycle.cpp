// The world subsystem's installer and reset.
#include "engine/world/world_lifecycle.h"

#include "engine/graphics/graphics_services.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/world/gamepad_mapping.h"
#include "engine/world/keyboard_mouse_builtins.h"
#include "engine/world/motion_step.h"
#include "engine/world/particle_systems.h"
#include "engine/world/path.h"
#include "engine/world/physics_builtins.h"
#include "engine/world/physics_debug_draw.h"
#include "engine/world/physics_joint.h"
#include "engine/world/physics_world.h"
#include "engine/world/world_services.h"

void World_InstallServices() {
    WorldServices_Install();
    PhysicsVariables_InstallServices();
    g_GraphicsServices.pathDraw = [](int index, float x, float y, bool absolute) {
        CPath* path = Path_Data(index);
        if (path == nullptr) return false;
        path->Draw(x, y, absolute);
        return true;
    };
    g_RunnerDataServices.newPhysicsWorld = PhysicsWorld_New;
    g_RunnerDataServices.copyPhysicsWorld = PhysicsWorld_Copy;
    g_RunnerDataServices.deletePhysicsWorld = PhysicsWorld_Delete;
    CPhysicsWorld::ms_pDeleteLibraryJoint = CPhysicsJointFactory::DestroyLibraryJoint;
    CPhysicsWorld::ms_pMakeDebugRender = PhysicsDebugRender_Make;
}

void World_Reset() {
    Path_FreeAll();
    CPhysicsJointFactory::Reset();
    CPhysicsFixtureFactory::Reset();
    Particles_Reset();
    SGamepadMapping::ClearDatabase();
    g_DoubleClickIsRightButton = false;
    FINALIZE_Motion_Grid();
    Motion_Potential_Settings(30.0f, 10.0f, 3.0f, true);
}
