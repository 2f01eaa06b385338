// The texture-page drawing routine that places a frame of a texture page, as
// the host's in-view message windows draw backgrounds with it. Main thread
// only.
#pragma once

#include <cstdint>

struct OvTPageEntry;

// Draws the entry's image with its origin (xo, yo) at (x, y), scaled by
// (xs, ys) and turned by angle radians, tinted with an engine colour and
// alpha. False, and nothing drawn, when the entry's texture is not available.
bool GR_Texture_Draw(const OvTPageEntry* entry, float xo, float yo, float x, float y, float xs, float ys,
                     float angle, uint32_t colour, float alpha);
