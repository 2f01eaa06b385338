// The game options and language chunks as the data-file loader reads them. Main thread.
#pragma once

#include <cstdint>

void Option_Init();
bool Option_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);

class CLangMan {
public:
    static bool Language_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                              uint32_t imageSize);
};
