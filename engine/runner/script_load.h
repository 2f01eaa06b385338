// Scripts as the data-file loader reads and prepares them. Main thread.
#pragma once

#include <cstdint>

void Script_Init();
bool Script_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
bool Script_Prepare();
