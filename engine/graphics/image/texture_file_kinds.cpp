// Telling texture file kinds apart and reading the raw and PVR headers.
#include "engine/graphics/image/texture_file_kinds.h"

#include <cstring>

#include "engine/graphics/image/image_local.h"

using namespace image_detail;

namespace {
constexpr size_t kRawHeaderSize = 16;
constexpr size_t kPVRTagAt = 44;
constexpr size_t kPVRHeaderSize = 52;
} // namespace

TextureFileKind GetTextureFileKind(const void* data, size_t size) {
    if (data == nullptr || size < 4) return TextureFileKind::Unknown;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (std::memcmp(bytes, "RAW ", 4) == 0) return TextureFileKind::Raw;
    if (std::memcmp(bytes, "\x89PNG", 4) == 0) return TextureFileKind::PNG;
    if (std::memcmp(bytes, "fioq", 4) == 0) return TextureFileKind::QOIF;
    if (std::memcmp(bytes, "2zoq", 4) == 0) return TextureFileKind::PackedQOIF;
    if (size >= kPVRTagAt + 4 && std::memcmp(bytes + kPVRTagAt, "PVR!", 4) == 0) return TextureFileKind::PVR;
    return TextureFileKind::Unknown;
}

bool ReadRawTextureHeader(const void* data, size_t size, RawTextureFile* out) {
    if (GetTextureFileKind(data, size) != TextureFileKind::Raw || size < kRawHeaderSize) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const uint32_t w = ReadLE32(bytes + 4), h = ReadLE32(bytes + 8);
    const bool is4444 = ReadLE32(bytes + 12) == 1;
    if (!SizeAllowed(w, h) || uint64_t(w) * h * (is4444 ? 2 : 4) > size - kRawHeaderSize) return false;
    *out = {int(w), int(h), is4444, bytes + kRawHeaderSize};
    return true;
}

bool ReadPVRTextureSize(const void* data, size_t size, int* width, int* height) {
    if (GetTextureFileKind(data, size) != TextureFileKind::PVR || size < kPVRHeaderSize) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const uint32_t headerSize = ReadLE32(bytes), h = ReadLE32(bytes + 4), w = ReadLE32(bytes + 8);
    if (headerSize < kPVRHeaderSize || headerSize > size || !SizeAllowed(w, h)) return false;
    *width = int(w);
    *height = int(h);
    return true;
}
