// Surface transfers of the byte buffer: pixels read into a buffer row by row
// and written back into a whole surface.
#include "engine/builtins/buffer.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// The texture of a surface with its size, or null.
void* SurfaceTexture(int surface, int* width, int* height) {
    const RSurface* record = GR_Surface_Get(surface);
    if (record == nullptr || record->width <= 0 || record->height <= 0) return nullptr;
    *width = record->width;
    *height = record->height;
    return GR_Texture_Get_Surface(record->texture);
}

} // namespace

void IBuffer::GetSurface(int surface) {
    int width = 0, height = 0;
    void* texture = SurfaceTexture(surface, &width, &height);
    if (texture == nullptr) return;
    unsigned char* pixels = Graphics::Surface_GrabRect(texture, 0, 0, width, height);
    if (pixels == nullptr) return;
    // One write per row: a buffer that cannot hold a row skips it.
    const int64_t rowBytes = static_cast<int64_t>(width) * 4;
    if (rowBytes <= INT32_MAX)
        for (int row = 0; row < height; ++row)
            WriteArray(eBuffer_U8, pixels + row * rowBytes, static_cast<int>(rowBytes));
    MemoryManager::Free(pixels);
}

void IBuffer::SetSurface(int surface, int offset) {
    int width = 0, height = 0;
    void* texture = SurfaceTexture(surface, &width, &height);
    if (texture == nullptr || offset < 0) return;
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    if (static_cast<int64_t>(offset) + bytes > m_Size) return;
    Graphics::Surface_SetRect(texture, 0, 0, width, height, m_pData + offset);
}
