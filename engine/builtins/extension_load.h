// Native extensions as the loader meets them, and the pre-graphics calls of
// native libraries named in "options.ini". Main thread.
#pragma once

#include <cstdint>

bool Extension_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                    uint32_t imageSize);
void Extension_PrePrepare();
// Calls the named function of a native library with a text argument.
void DLL_CallInitFunctionMulti(const char* files, const char* function, const char* argument);
