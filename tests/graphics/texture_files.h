// Texture files for the texture tests: PNG images made with libpng, "RAW "
// files, and copies in memory-manager blocks (file textures free their file
// with themselves).
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/support/memory/memory_manager.h"
#include "tools/datafile/image_encoders.h"

namespace texfiles {

// A PNG of w x h 32-bit RGBA pixels (red in the low byte).
inline std::vector<uint8_t> PNG(int w, int h, const std::vector<uint32_t>& pixels) {
    return EncodePNG(reinterpret_cast<const uint8_t*>(pixels.data()), w, h, PNG_FORMAT_RGBA);
}

// A PNG of one colour.
inline std::vector<uint8_t> SolidPNG(int w, int h, uint32_t colour) {
    return PNG(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), colour));
}

// A "RAW " file: header {tag, width, height, format}, then the row bytes.
inline std::vector<uint8_t> Raw(uint32_t w, uint32_t h, uint32_t format, const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> out(16 + rows.size());
    memcpy(out.data(), "RAW ", 4);
    memcpy(&out[4], &w, 4);
    memcpy(&out[8], &h, 4);
    memcpy(&out[12], &format, 4);
    if (!rows.empty()) memcpy(&out[16], rows.data(), rows.size());
    return out;
}

// The bytes in a new memory-manager block (the owner frees it).
inline unsigned char* Managed(const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
    memcpy(block, bytes.data(), bytes.size());
    return block;
}

} // namespace texfiles
