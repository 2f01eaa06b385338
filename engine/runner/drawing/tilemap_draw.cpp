// Tile map drawing: whole maps culled to the view and written straight into
// the batcher, single tiles, and the "draw_tilemap" / "draw_tile" builtins.
#include "engine/runner/drawing/tilemap_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"
#include "engine/graphics/world_transform.h"
#include "engine/render/background.h"
#include "engine/runner/drawing/element_draw.h"
#include "engine/runner/drawing/tilemap_draw_builtins.h"
#include "engine/runner/layer_builtins/layer_builtin_common.h"
#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/console.h"

namespace {

// The drawing parameters of one tile set, computed once per draw.
struct TileParams {
    RTexture* texture = nullptr;
    float uOffset = 0, vOffset = 0, tileU = 0, tileV = 0, uStride = 0, vStride = 0;
    float xScale = 1, yScale = 1;
    bool batchable = false;
};

// The tile set when it can draw tiles at all, else null: tiles of no size
// would divide the view by zero, and no frames per tile leaves no table.
CBackground* DrawableTileset(int index) {
    CBackground* tileset = Background_Data(index);
    if (tileset == nullptr || tileset->m_tileWidth <= 0 || tileset->m_tileHeight <= 0 ||
        tileset->m_framesPerTile <= 0 || tileset->m_pTileIds == nullptr || tileset->m_tileColumns == 0)
        return nullptr;
    return tileset;
}

TileParams ParamsOf(CBackground* tileset) {
    TileParams p;
    CalcLayerTilemapParams(tileset, &p.texture, p.uOffset, p.vOffset, p.tileU, p.tileV, p.uStride, p.vStride,
                           p.xScale, p.yScale, p.batchable);
    return p;
}

// The image tile a masked cell word shows at a frame; 0 for none (an empty
// cell, or an index or frame outside the tile set's table).
uint32_t ImageTile(const CBackground* tileset, uint32_t word, int frame) {
    const uint32_t index = word & TILE_INDEX_MASK;
    if (index == 0 || index >= (uint32_t)tileset->m_tileCount) return 0;
    const int64_t entry = (int64_t)index * tileset->m_framesPerTile + frame;
    if (entry < 0 || entry >= (int64_t)tileset->m_tileCount * tileset->m_framesPerTile) return 0;
    return tileset->m_pTileIds[entry];
}

// Corner choice per (M | F << 1 | R << 2): for top-left, top-right,
// bottom-left, bottom-right, bit 0 takes uR (else uL), bit 1 vB (else vT).
constexpr uint8_t kCorners[8][4] = {
    {0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0},
    {2, 0, 3, 1}, {3, 1, 2, 0}, {0, 2, 1, 3}, {1, 3, 0, 2},
};

// Writes one tile's six vertices.
void WriteTileQuad(SVertex_Float* v, const TileParams& p, const CBackground* tileset, uint32_t word,
                   uint32_t t, float left, float top, float z, uint32_t colour) {
    const float uL = (float)(t % tileset->m_tileColumns) * p.uStride + p.uOffset;
    const float vT = (float)(t / tileset->m_tileColumns) * p.vStride + p.vOffset;
    const float u[2] = {uL, uL + p.tileU}, vv[2] = {vT, vT + p.tileV};
    const int bits = ((word & TILE_MIRROR_BIT) != 0 ? 1 : 0) | ((word & TILE_FLIP_BIT) != 0 ? 2 : 0) |
                     ((word & TILE_ROTATE_BIT) != 0 ? 4 : 0);
    const uint8_t* c = kCorners[bits];
    const float right = left + (float)tileset->m_tileWidth, bottom = top + (float)tileset->m_tileHeight;
    const SVertex_Float tl{left, top, z, colour, u[c[0] & 1], vv[c[0] >> 1]};
    const SVertex_Float tr{right, top, z, colour, u[c[1] & 1], vv[c[1] >> 1]};
    const SVertex_Float bl{left, bottom, z, colour, u[c[2] & 1], vv[c[2] >> 1]};
    const SVertex_Float br{right, bottom, z, colour, u[c[3] & 1], vv[c[3] >> 1]};
    v[0] = tl;
    v[1] = tr;
    v[2] = bl;
    v[3] = bl;
    v[4] = tr;
    v[5] = br;
}

// One tile through the tile set's image entry, for an image trimmed on its
// page: the cell's part of the untrimmed image, mirrored, flipped and turned
// into the cell, at the drawing depth.
void DrawTileGeneral(CBackground* tileset, uint32_t word, uint32_t t, float x, float y, uint32_t colour,
                     float alpha) {
    const float tw = (float)tileset->m_tileWidth, th = (float)tileset->m_tileHeight;
    const float left = (float)(t % tileset->m_tileColumns) * (tw + 2.0f * (float)tileset->m_tileBorderX) +
                       (float)tileset->m_tileBorderX;
    const float top = (float)(t / tileset->m_tileColumns) * (th + 2.0f * (float)tileset->m_tileBorderY) +
                      (float)tileset->m_tileBorderY;
    const float xs = (word & TILE_MIRROR_BIT) != 0 ? -1.0f : 1.0f;
    const float ys = (word & TILE_FLIP_BIT) != 0 ? -1.0f : 1.0f;
    const bool rotate = (word & TILE_ROTATE_BIT) != 0;
    const float ox = rotate ? th / 2 + ys * th / 2 : tw / 2 - xs * tw / 2;
    const float oy = rotate ? tw / 2 - xs * tw / 2 : th / 2 - ys * th / 2;
    GR_Texture_Draw_Part_Color(tileset->GetTexture(), left, top, tw, th, x + ox, y + oy, xs, ys,
                               rotate ? -90.0f : 0.0f, colour, colour, colour, colour, alpha);
}

} // namespace

void CalcLayerTilemapParams(CBackground* tileset, RTexture** texture, float& uOffset, float& vOffset,
                            float& tileU, float& tileV, float& uStride, float& vStride, float& xScale,
                            float& yScale, bool& batchable) {
    if (texture == nullptr) return;
    *texture = nullptr;
    batchable = false;
    // Tile sets draw from their image's texture-page entry; they have no
    // textures of their own.
    OvTPageEntry* entry = tileset != nullptr ? tileset->GetTexture() : nullptr;
    if (entry == nullptr) return;
    if (!GR_Texture_Exists(entry->tp, false, false, false, true)) return;
    RTexture* page = GR_Texture_Get_NoLoad(entry->tp);
    if (page == nullptr) return;
    *texture = page;
    const float iw = page->texelW, ih = page->texelH;
    const float hb = (float)tileset->m_tileBorderX, vb = (float)tileset->m_tileBorderY;
    const bool untrimmed =
        entry->xoff == 0 && entry->yoff == 0 && entry->cropw == entry->ow && entry->croph == entry->oh;
    if (!untrimmed) {
        xScale = entry->ow != 0 ? (float)entry->w / (float)entry->ow : 1.0f;
        yScale = entry->oh != 0 ? (float)entry->h / (float)entry->oh : 1.0f;
        return;
    }
    xScale = entry->cropw != 0 ? (float)entry->w / (float)entry->cropw : 1.0f;
    yScale = entry->croph != 0 ? (float)entry->h / (float)entry->croph : 1.0f;
    tileU = (float)tileset->m_tileWidth * iw * xScale;
    tileV = (float)tileset->m_tileHeight * ih * yScale;
    uOffset = (float)entry->x * iw + hb * iw * xScale;
    vOffset = (float)entry->y * ih + vb * ih * yScale;
    uStride = 2.0f * hb * iw * xScale + tileU;
    vStride = 2.0f * vb * ih * yScale + tileV;
    batchable = true;
}

void DrawLayerTilemapElement(tagOvRECT* rect, CLayer* layer, CLayerTilemapElement* element, float x, float y,
                             float depth) {
    if (element == nullptr || element->m_pTiles == nullptr || element->m_width <= 0 || element->m_height <= 0)
        return;
    CBackground* tileset = DrawableTileset(element->m_tilesetIndex);
    if (tileset == nullptr) return;
    const TileParams p = ParamsOf(tileset);
    if (p.texture == nullptr) return;
    const float px = layer != nullptr ? element->m_x + layer->m_xoffset : x;
    const float py = layer != nullptr ? element->m_y + layer->m_yoffset : y;
    const float z = layer != nullptr ? GR_Depth : depth;
    const uint32_t mask = element->m_mask & CLayerManager::m_TiledataMask;
    const int frame = (int)element->m_frame;
    const float tw = (float)tileset->m_tileWidth, th = (float)tileset->m_tileHeight;

    if (!p.batchable) {
        const uint32_t colour = 0xFFFFFFFFu;
        for (int cy = 0; cy < element->m_height; ++cy)
            for (int cx = 0; cx < element->m_width; ++cx) {
                const uint32_t word = element->m_pTiles[cx + (int64_t)cy * element->m_width] & mask;
                const uint32_t t = ImageTile(tileset, word, frame);
                if (t != 0)
                    DrawTileGeneral(tileset, word, t, px + (float)cx * tw, py + (float)cy * th, colour, 1.0f);
            }
        return;
    }
    if (rect == nullptr) return;

    // The window of cells that can meet the view, from the map's corner
    // truncated to whole pixels.
    const double ix = std::trunc((double)px), iy = std::trunc((double)py);
    auto cellOf = [](double offset, double size, int limit) {
        return (int)std::clamp(std::trunc(offset / size), 0.0, (double)limit);
    };
    const int firstCol = cellOf((double)rect->left - ix, tw, element->m_width);
    const int firstRow = cellOf((double)rect->top - iy, th, element->m_height);
    const int endCol = cellOf((double)rect->right - ix + tw, tw, element->m_width);
    const int endRow = cellOf((double)rect->bottom - iy + th, th, element->m_height);
    if (endCol <= firstCol || endRow <= firstRow) return;

    const int maxQuads = Graphics::GetMaxDynamicVertexCount() / 6;
    int64_t unvisited = (int64_t)(endRow - firstRow) * (endCol - firstCol);
    SVertex_Float* v = nullptr;
    int free = 0;
    for (int cy = firstRow; cy < endRow; ++cy) {
        const uint32_t* row = element->m_pTiles + (int64_t)cy * element->m_width;
        const float top = (float)cy * th + py;
        for (int cx = firstCol; cx < endCol; ++cx, --unvisited) {
            const uint32_t word = row[cx] & mask;
            const uint32_t t = ImageTile(tileset, word, frame);
            if (t == 0) continue;
            if (free == 0) {
                free = (int)std::min<int64_t>(unvisited, maxQuads);
                v = static_cast<SVertex_Float*>(
                    Graphics::AllocVerts(kPrimTriangleList, p.texture->texture, 24, free * 6));
            }
            WriteTileQuad(v, p, tileset, word, t, (float)cx * tw + px, top, z, 0xFFFFFFFFu);
            v += 6;
            --free;
        }
    }
    if (free > 0) Graphics::FreeVerts(free * 6);
}

void DrawTile(tagOvRECT* rect, CBackground* tileset, unsigned int word, int frame, float x, float y,
              float depth) {
    if (rect == nullptr || tileset == nullptr) return;
    if (tileset->m_tileWidth <= 0 || tileset->m_tileHeight <= 0 || tileset->m_framesPerTile <= 0 ||
        tileset->m_pTileIds == nullptr || tileset->m_tileColumns == 0)
        return;
    const TileParams p = ParamsOf(tileset);
    const int fi = frame % tileset->m_framesPerTile;
    if (p.texture == nullptr) return;
    const uint32_t e = word & CLayerManager::m_TiledataMask;
    const uint32_t t = ImageTile(tileset, e, fi);
    if (t == 0) return;
    if (p.batchable) {
        auto* v =
            static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimTriangleList, p.texture->texture, 24, 6));
        WriteTileQuad(v, p, tileset, e, t, x, y, depth, Draw_Color);
        return;
    }
    DrawTileGeneral(tileset, e, t, x, y, Draw_Color, (float)Draw_Alpha / 255.0f);
}

namespace {

// The depth the drawing builtins draw at: the forced depth, else the
// calling instance's.
float BuiltinDepth(CInstance* self) {
    if (CLayerManager::m_ForceDepth) return CLayerManager::m_ForcedDepth;
    return ClampDepth(OvObjectBase::GetInstanceDepth(self));
}

tagOvRECT RoomExtentsRect() {
    return tagOvRECT{g_roomExtents.left, g_roomExtents.top, g_roomExtents.right, g_roomExtents.bottom};
}

} // namespace

void F_DrawTilemap(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 3, "draw_tilemap")) return;
    auto* map = LayerElementAs<CLayerTilemapElement>(LayerTargetRoom(), args[0], eLayerElementType_Tilemap);
    if (map == nullptr) {
        dbg_csol.Output("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    if (map->m_pTiles == nullptr) {
        OvError("draw_tilemap() - tilemap element corrupted");
        return;
    }
    const float x = (float)OvGetReal(args, 1), y = (float)OvGetReal(args, 2);
    tagOvRECT rect = RoomExtentsRect();
    DrawLayerTilemapElement(&rect, nullptr, map, x, y, BuiltinDepth(self));
}

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 5, "draw_tile")) return;
    CBackground* tileset = Background_Data(OvGetInt32(args, 0));
    if (tileset == nullptr) {
        dbg_csol.Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t word = (uint32_t)OvGetInt64(args, 1);
    if ((word & TILE_INDEX_MASK) >= (uint32_t)std::max(tileset->m_tileCount, 0)) {
        dbg_csol.Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int frame = OvGetInt32(args, 2);
    const float x = (float)OvGetReal(args, 3), y = (float)OvGetReal(args, 4);
    tagOvRECT rect = RoomExtentsRect();
    DrawTile(&rect, tileset, word, frame, x, y, BuiltinDepth(self));
}
