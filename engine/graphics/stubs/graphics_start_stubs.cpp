// Stand-ins for the rest of the graphics start (graphics_start.h) until their
// owners exist: saving the render states is accepted and reported
// (stub_log.h); the application-surface size is only stored.
#include "engine/graphics/graphics_start.h"

#include "engine/support/stub_log.h"

int g_ApplicationWidth = 0;
int g_ApplicationHeight = 0;

OV_STUB_VOID(RenderStateManager_SaveStates)
