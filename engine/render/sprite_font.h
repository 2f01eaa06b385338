// Fonts drawn from the frames of a sprite: glyph i of the string map is frame
// i. Main thread.
#pragma once

#include <cstdint>
#include <vector>

class CFontFr;

// A new sprite font over the sprite with the map (UTF-8); not valid when the
// sprite does not exist or has no texture-page entries. A space is added
// after the mapped frames when the map has none, as wide as the widest glyph.
CFontFr* Font_CreateSprite(int sprite, const char* map, bool proportional, int separation);
// The same with the map first, first + 1, ... one character per frame.
CFontFr* Font_CreateSpriteRange(int sprite, int first, bool proportional, int separation);
