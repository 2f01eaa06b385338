// Paths and the particle system's embedded images as the loader calls them. Main thread.
#pragma once

#include <cstdint>

void Path_Init();
bool Path_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
void Path_Quit();
void Part_SetupEmbeddedImages();
