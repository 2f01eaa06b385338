// The graphics subsystem's installer and reset.
#include "engine/graphics/graphics_lifecycle.h"

#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture_load.h"
#include "engine/graphics/window_glue.h"

void Graphics_InstallServices() {}

void Graphics_Reset() {
    Sprite_FreeAll();
    GR_Texture_FreeAll();
    g_ApplicationWidth = 0;
    g_ApplicationHeight = 0;
    WindowGlue_Reset();
}
