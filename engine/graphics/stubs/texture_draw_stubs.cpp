// Stand-in for the texture-page drawing routine (texture_draw.h) until it
// draws: no texture is available, nothing is drawn; the call is reported with
// its placement (stub_log.h).
#include "engine/graphics/texture_draw.h"

#include <cstdio>

#include "engine/support/stub_log.h"

bool GR_Texture_Draw(const OvTPageEntry*, float, float, float x, float y, float xs, float ys, float, uint32_t,
                     float) {
    char detail[96];
    snprintf(detail, sizeof detail, "%g %g %g %g", x, y, xs, ys);
    StubCall("GR_Texture_Draw", detail);
    return false;
}
