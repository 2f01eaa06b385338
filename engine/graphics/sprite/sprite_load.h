// Sprite loading as the data-file loader calls it.
// Main thread; called during the full load and the graphics start.
#pragma once

#include <cstdint>

void Sprite_Init();
// Reads the "SPRT" chunk: body of length bytes inside image [image, image + imageSize).
bool Sprite_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
void Sprite_InitTextures();
