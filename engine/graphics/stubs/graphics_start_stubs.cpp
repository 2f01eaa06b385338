// Stand-ins for the graphics back-end start (graphics_start.h) until the back
// end exists: each accepts its call and reports it (stub_log.h); the
// application-surface size is only stored.
#include "engine/graphics/graphics_start.h"

#include "engine/support/stub_log.h"

int g_ApplicationWidth = 0;
int g_ApplicationHeight = 0;

bool GR_D3D_Init(void*, int, int, unsigned) {
    StubCall("GR_D3D_Init");
    return true;
}

OV_STUB_VOID(Graphics_EndInit)
