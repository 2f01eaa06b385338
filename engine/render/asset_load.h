// Backgrounds, fonts, shaders and effect definitions as the data-file loader
// calls them. Main thread; called during the full load and the graphics start.
#pragma once

#include <cstdint>

void Background_Init();
bool Background_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                     uint32_t imageSize);
void Background_InitTextures();
void Font_Init();
bool Font_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
bool Shader_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
bool EffectDefs_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                     uint32_t imageSize);
