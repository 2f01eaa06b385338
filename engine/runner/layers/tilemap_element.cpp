// Resizing a tile map element's cells.
#include <algorithm>
#include <cstring>

#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/rooms/room.h"
#include "engine/support/memory/memory_manager.h"

bool CLayerTilemapElement::Resize(int width, int height) {
    if (width == m_width && height == m_height) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The product in 64 bits: two 32-bit sizes may overflow an int.
    const int64_t cells = (int64_t)width * (int64_t)height;
    if (cells > TILEMAP_MAX_CELLS) return false;
    auto* tiles = static_cast<uint32_t*>(OV_CALLOC((size_t)cells * sizeof(uint32_t)));
    if (m_pTiles != nullptr && m_width > 0 && m_height > 0) {
        const int rows = std::min(height, m_height);
        const int columns = std::min(width, m_width);
        for (int row = 0; row < rows; ++row)
            memcpy(tiles + (size_t)row * (size_t)width, m_pTiles + (size_t)row * (size_t)m_width,
                   (size_t)columns * sizeof(uint32_t));
    }
    if (m_pTiles != nullptr && !MemoryInWad(m_pTiles)) OV_FREE(m_pTiles);
    m_pTiles = tiles;
    m_width = width;
    m_height = height;
    return true;
}
