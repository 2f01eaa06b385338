// Native extensions as the loader meets them. Main thread.
#pragma once

#include <cstdint>

bool Extension_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                    uint32_t imageSize);
void Extension_PrePrepare();
