// Stand-ins for the draw colour and the rectangle primitive
// (draw_primitives.h) until they are drawn: each accepts its call, draws
// nothing and reports it with its arguments (stub_log.h).
#include "engine/graphics/draw_primitives.h"

#include <cstdio>

#include "engine/support/stub_log.h"

void OvFRL_draw_set_colour(uint32_t colour) {
    char detail[16];
    snprintf(detail, sizeof detail, "%06x", (unsigned)(colour & 0xFFFFFF));
    StubCall("OvFRL_draw_set_colour", detail);
}

void OvFRL_draw_set_alpha(float alpha) {
    char detail[32];
    snprintf(detail, sizeof detail, "%g", alpha);
    StubCall("OvFRL_draw_set_alpha", detail);
}

void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t, uint32_t, uint32_t,
                           bool outline) {
    char detail[128];
    snprintf(detail, sizeof detail, "%g %g %g %g %06x %s", x1, y1, x2, y2, (unsigned)(c1 & 0xFFFFFF),
             outline ? "outline" : "filled");
    StubCall("GR_Draw_Rectangle_Ext", detail);
}
