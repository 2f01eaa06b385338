// Sprite loading as the data-file loader calls it: Sprite_Init before the
// chunks, Sprite_Load for the "SPRT" chunk, Sprite_InitTextures once the
// textures exist (sprite.h). Main thread; called during the full load and
// the graphics start.
#pragma once

#include <cstdint>

#include "engine/graphics/sprite/sprite.h"

// Reads the "SPRT" chunk: body of length bytes inside image [image, image + imageSize).
bool Sprite_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
