// The world subsystem's installer and reset.
#include "engine/world/world_lifecycle.h"

#include "engine/graphics/graphics_services.h"
#include "engine/world/path.h"

void World_InstallServices() {
    g_GraphicsServices.pathDraw = [](int index, float x, float y, bool absolute) {
        CPath* path = Path_Data(index);
        if (path == nullptr) return false;
        path->Draw(x, y, absolute);
        return true;
    };
}

void World_Reset() {
    Path_FreeAll();
}
