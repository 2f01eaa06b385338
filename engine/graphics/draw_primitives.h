// The draw colour and alpha and the rectangle primitive, as the host's
// in-view message windows draw with them. Main thread only.
#pragma once

#include <cstdint>

// The draw colour: an engine colour (0xBBGGRR) with the current draw alpha.
void OvFRL_draw_set_colour(uint32_t colour);
// The draw alpha, 0..1 (clamped).
void OvFRL_draw_set_alpha(float alpha);
// The rectangle from (x1, y1) to (x2, y2), filled or outlined, with the
// corner colours TL, TR, BR, BL (engine colours) and the current draw alpha.
void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, bool outline);
