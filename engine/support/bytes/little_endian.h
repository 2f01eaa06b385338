// Little-endian fields of files and headers in memory, read byte by byte so
// that any alignment is fine. Any thread.
#pragma once

#include <cstdint>

inline uint32_t ReadLE16(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t ReadLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
