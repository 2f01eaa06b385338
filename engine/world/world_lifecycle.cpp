// The world subsystem's installer and reset.
#include "engine/world/world_lifecycle.h"

#include "engine/world/motion_step.h"
#include "engine/world/path.h"

void World_InstallServices() {}

void World_Reset() {
    Path_FreeAll();
    FINALIZE_Motion_Grid();
    Motion_Potential_Settings(30.0f, 10.0f, 3.0f, true);
}
