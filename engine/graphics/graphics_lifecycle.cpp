// The graphics subsystem's installer and reset.
#include "engine/graphics/graphics_lifecycle.h"

#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/stubs/device_stubs.h"
#include "engine/graphics/texture_load.h"

void Graphics_InstallServices() {}

void Graphics_Reset() {
    Sprite_FreeAll();
    GR_Texture_FreeAll();
    g_ApplicationWidth = 0;
    g_ApplicationHeight = 0;
    // Formats first: their shutdown flushes the batcher.
    VertexFormats_Reset();
    VertexBatcher_Reset();
    g_States = RenderStateManager();
    KeptRenderStates_Reset();
    Textures_Reset();
    g_DefaultTextureStage = 0;
    g_GraphicsInitialised = false;
    g_InterpolatePixels = true;
    g_SupportVBOs = true;
}
