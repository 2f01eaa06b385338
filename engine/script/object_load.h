// Object definitions as the data-file loader reads and prepares them. Main thread.
#pragma once

#include <cstdint>

void Object_Init();
bool Object_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
bool Object_Prepare();
