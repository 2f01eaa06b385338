// The world subsystem's installer and reset.
#include "engine/world/world_lifecycle.h"

#include "engine/world/path.h"

void World_InstallServices() {}

void World_Reset() {
    Path_FreeAll();
}
