// Stand-in for reading a texture rectangle back (Graphics::Texture_GrabRect,
// device.h) until the device reads textures: it copies from the texture's
// CPU-side pixels when it has them, and reports the call (stub_log.h).
#include <cstring>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/textures.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"

unsigned char* Graphics::Texture_GrabRect(void* texture, int x, int y, int w, int h) {
    StubCall("Graphics::Texture_GrabRect");
    const Texture* t = static_cast<const Texture*>(texture);
    if (t == nullptr || t->pixelBlock == nullptr || w <= 0 || h <= 0 || x < 0 || y < 0 ||
        (int64_t)x + w > t->width || (int64_t)y + h > t->height)
        return nullptr;
    auto* out = static_cast<unsigned char*>(
        MemoryManager::Alloc((size_t)w * (size_t)h * 4, __FILE__, __LINE__, false));
    for (int row = 0; row < h; ++row)
        memcpy(out + (size_t)row * w * 4, t->pixelBlock + (((size_t)(y + row) * t->width) + x) * 4,
               (size_t)w * 4);
    return out;
}
