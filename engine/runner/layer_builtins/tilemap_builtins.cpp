// Tile maps, tile map cells and cell words: the "layer_tilemap_*",
// "tilemap_*" and "tile_*" builtins. Every tile map builtin works on the
// target room and finds its element by id (last-found cache first).
#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/render/background.h"
#include "engine/runner/layer_builtins/layer_builtin_common.h"
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/layer_builtins/tilemap_cells.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

namespace {

CLayerTilemapElement* TilemapArg(const RValue& arg, CLayer** layer = nullptr) {
    return LayerElementAs<CLayerTilemapElement>(LayerTargetRoom(), arg, eLayerElementType_Tilemap, layer);
}

// Word results: the map getters give the stored word unsigned, the tile_set
// family signed.
void SetWordUnsigned(RValue& result, uint32_t word) {
    SetReal(result, (double)word);
}
void SetWordSigned(RValue& result, uint32_t word) {
    SetReal(result, (double)(int32_t)word);
}

// The shared head of the at-pixel builtins: the count (count arguments), the element on a
// layer, its cells and its tile set. name is the builtin's name; a missing
// map goes to the console, missing cells or tile set raise. suffix ends the
// two error texts (a newline for "tilemap_set_at_pixel").
struct PixelTarget {
    CLayerTilemapElement* map = nullptr;
    CLayer* layer = nullptr;
    CBackground* tileset = nullptr;
};
bool FindPixelTarget(int argc, RValue* args, int count, const char* name, const char* suffix,
                     PixelTarget* out) {
    if (!LayerArgsExactly(argc, count, name)) return false;
    out->map = TilemapArg(args[0], &out->layer);
    if (out->map == nullptr || out->layer == nullptr) {
        dbg_csol.Output("%s() - couldn't find specified tilemap\n", name);
        return false;
    }
    if (out->map->m_pTiles == nullptr) {
        OvError("%s() - tilemap element corrupted%s", name, suffix);
        return false;
    }
    out->tileset = Background_Data(out->map->m_tilesetIndex);
    if (out->tileset == nullptr) {
        OvError("%s() - could not find tileset for this map%s", name, suffix);
        return false;
    }
    return true;
}

// "tile index outside tile set ..." check of the two setters: the effective
// index of the word against the tile count.
bool IndexFitsTileset(const CLayerTilemapElement* map, const CBackground* tileset, uint32_t word) {
    const uint32_t index = CLayerManager::m_TiledataMask & map->m_mask & word & TILE_INDEX_MASK;
    return tileset == nullptr || (int64_t)index < (int64_t)tileset->m_tileCount;
}

// The builtins that read one field of a map: result -1 first, count 1, a
// missing map leaves -1 silently.
template <typename Read>
void TilemapGetter(RValue& result, int argc, RValue* args, const char* name, Read read) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, name)) return;
    if (CLayerTilemapElement* map = TilemapArg(args[0])) read(result, map);
}

// The builtins that write one field of a map: result -1, count 2, a missing
// map ignored.
template <typename Write>
void TilemapSetter(RValue& result, int argc, RValue* args, const char* name, Write write) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, name)) return;
    if (CLayerTilemapElement* map = TilemapArg(args[0])) write(map, args);
}

void TileSize(RValue& result, int argc, RValue* args, const char* name, bool height) {
    TilemapGetter(result, argc, args, name, [&](RValue& r, CLayerTilemapElement* map) {
        const CBackground* tileset = Background_Data(map->m_tilesetIndex);
        if (tileset == nullptr) {
            OvError("%s() - could not find tileset for this map", name);
            return;
        }
        SetReal(r, height ? tileset->m_tileHeight : tileset->m_tileWidth);
    });
}

// "tilemap_set_width" and "tilemap_set_height": registered with one argument,
// they need two.
void ResizeBuiltin(RValue& result, int argc, RValue* args, const char* name, bool height) {
    TilemapSetter(result, argc, args, name, [&](CLayerTilemapElement* map, RValue* a) {
        const int size = OvGetInt32(a, 1);
        const bool ok = height ? map->Resize(map->m_width, size) : map->Resize(size, map->m_height);
        if (!ok) OvError("%s() - tilemap size out of range", name);
    });
}

// The at-pixel readers: the cell's word, or its column or row.
enum class PixelRead { Word, Column, Row };
void AtPixel(RValue& result, int argc, RValue* args, const char* name, PixelRead what) {
    SetReal(result, -1.0);
    PixelTarget t;
    if (!FindPixelTarget(argc, args, 3, name, "", &t)) return;
    int cx = 0, cy = 0;
    if (!TilemapPixelToCell(*t.map, *t.layer, *t.tileset, OvGetFloat(args, 1), OvGetFloat(args, 2), &cx, &cy))
        return;
    switch (what) {
    case PixelRead::Word:
        TilemapClampCell(*t.map, &cx, &cy);
        SetWordUnsigned(result, t.map->m_pTiles[(size_t)cx + (size_t)cy * (size_t)t.map->m_width]);
        break;
    case PixelRead::Column:
        SetReal(result, cx);
        break;
    case PixelRead::Row:
        SetReal(result, cy);
        break;
    }
}

// The tile_set family: result -1 first, then the word with one change.
template <typename Change>
void TileWordSet(RValue& result, int argc, RValue* args, int count, const char* name, Change change) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, count, name)) return;
    SetWordSigned(result, change((uint32_t)OvGetInt32(args, 0)));
}

void TileFlagSet(RValue& result, int argc, RValue* args, const char* name, uint32_t bit) {
    TileWordSet(result, argc, args, 2, name, [&](uint32_t word) {
        word &= ~bit;
        return OvGetFloat(args, 1) > 0.5f ? word | bit : word;
    });
}

// The tile_get family: 1 or 0 (or the index) from the word. Their count
// messages carry a "tilemap_" prefix the script names lack.
template <typename Read>
void TileWordGet(RValue& result, int argc, RValue* args, const char* name, Read read) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, name)) return;
    SetReal(result, read((uint32_t)OvGetInt32(args, 0)));
}

double FlagOf(uint32_t word, uint32_t bit) {
    return (word & bit) != 0 ? 1.0 : 0.0;
}

} // namespace

bool TilemapPixelToCell(const CLayerTilemapElement& map, const CLayer& layer, const CBackground& tileset,
                        float x, float y, int* cx, int* cy) {
    const float rx = x - (map.m_x + layer.m_xoffset);
    const float ry = y - (map.m_y + layer.m_yoffset);
    const int tw = tileset.m_tileWidth, th = tileset.m_tileHeight;
    // A tile set without a tile size has no cells to hit; this also keeps the
    // reciprocals below finite.
    if (tw <= 0 || th <= 0) return false;
    const float right = (float)((int64_t)map.m_width * tw);
    const float bottom = (float)((int64_t)map.m_height * th);
    // Written so that a NaN coordinate is outside too.
    if (!(rx >= 0.0f && rx < right)) return false;
    if (!(ry >= 0.0f && ry < bottom)) return false;
    *cx = (int)floorf((1.0f / (float)tw) * rx);
    *cy = (int)floorf((1.0f / (float)th) * ry);
    return true;
}

void TilemapClampCell(const CLayerTilemapElement& map, int* cx, int* cy) {
    // Rounding of the reciprocal can land a point just inside the far edge on
    // the next cell.
    if (*cx > map.m_width - 1) *cx = map.m_width - 1;
    if (*cy > map.m_height - 1) *cy = map.m_height - 1;
    if (*cx < 0) *cx = 0;
    if (*cy < 0) *cy = 0;
}

void F_LayerTilemapGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    if (layer == nullptr) {
        dbg_csol.Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    if (layer->m_pName == nullptr) return;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_pName == nullptr || strcasecmp(e->m_pName, layer->m_pName) != 0) continue;
        if (e->m_type == eLayerElementType_Tilemap) SetReal(result, e->m_id);
        return;
    }
}

void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0.0);
    if (!LayerArgsExactly(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    if (layer == nullptr) {
        dbg_csol.Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    const int id = OvGetInt32(args, 1);
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_id != id) continue;
        if (e->m_type == eLayerElementType_Tilemap) SetReal(result, 1.0);
        return;
    }
}

void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = LayerTargetRoom();
    CLayer* layer = LayerFromArg(room, args[0]);
    if (layer == nullptr) {
        OvError("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const int width = OvGetInt32(args, 4);
    const int height = OvGetInt32(args, 5);
    // Refused rather than allocated: a negative size or a product past the
    // cell limit would give a cell array smaller than the size says.
    if (width < 0 || height < 0 || (int64_t)width * (int64_t)height > TILEMAP_MAX_CELLS) {
        OvError("layer_tilemap_create() - tilemap size out of range");
        return;
    }
    CLayerTilemapElement* map = CLayerManager::GetNewTilemapElement();
    map->m_tilesetIndex = OvGetInt32(args, 3);
    map->m_x = OvGetFloat(args, 1);
    map->m_y = OvGetFloat(args, 2);
    map->m_width = width;
    map->m_height = height;
    const size_t cells = (size_t)width * (size_t)height;
    if (cells > 0) map->m_pTiles = static_cast<uint32_t*>(OV_CALLOC(cells * sizeof(uint32_t)));
    SetReal(result, CLayerManager::AddNewElement(room, layer, map, room == Run_Room));
}

void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, "layer_tilemap_destroy")) return;
    if (CRoom* room = LayerTargetRoom()) CLayerManager::RemoveElement(room, OvGetInt32(args, 0), true, false);
}

void F_TilemapTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapSetter(result, argc, args, "tilemap_tileset",
                  [](CLayerTilemapElement* map, RValue* a) { map->m_tilesetIndex = OvGetInt32(a, 1); });
}

void F_TilemapX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapSetter(result, argc, args, "tilemap_x",
                  [](CLayerTilemapElement* map, RValue* a) { map->m_x = OvGetFloat(a, 1); });
}

void F_TilemapY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapSetter(result, argc, args, "tilemap_y",
                  [](CLayerTilemapElement* map, RValue* a) { map->m_y = OvGetFloat(a, 1); });
}

void F_TilemapSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (!LayerArgsExactly(argc, 4, "tilemap_set", "tilemap_set() - wrong number of arguments\n")) return;
    CLayerTilemapElement* map = TilemapArg(args[0]);
    if (map == nullptr) {
        dbg_csol.Output("tilemap_set() - couldn't find specified tilemap\n");
        return;
    }
    if (map->m_pTiles == nullptr) {
        dbg_csol.Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const uint32_t word = (uint32_t)OvGetInt32(args, 1);
    const int cx = OvGetInt32(args, 2), cy = OvGetInt32(args, 3);
    if (cx < 0 || cx >= map->m_width || cy < 0 || cy >= map->m_height) return;
    if (!IndexFitsTileset(map, Background_Data(map->m_tilesetIndex), word)) {
        dbg_csol.Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    map->m_pTiles[(size_t)cx + (size_t)cy * (size_t)map->m_width] = word;
    SetBool(result, true);
}

void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    PixelTarget t;
    if (!FindPixelTarget(argc, args, 4, "tilemap_set_at_pixel", "\n", &t)) return;
    int cx = 0, cy = 0;
    if (!TilemapPixelToCell(*t.map, *t.layer, *t.tileset, OvGetFloat(args, 2), OvGetFloat(args, 3), &cx, &cy))
        return;
    TilemapClampCell(*t.map, &cx, &cy);
    const uint32_t word = (uint32_t)OvGetInt32(args, 1);
    if (!IndexFitsTileset(t.map, t.tileset, word)) {
        dbg_csol.Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    t.map->m_pTiles[(size_t)cx + (size_t)cy * (size_t)t.map->m_width] = word;
    SetBool(result, true);
}

void F_TilemapGetTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapGetter(result, argc, args, "tilemap_get_tileset",
                  [](RValue& r, CLayerTilemapElement* map) { SetReal(r, map->m_tilesetIndex); });
}

void F_TilemapGetTileWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileSize(result, argc, args, "tilemap_get_tile_width", false);
}

void F_TilemapGetTileHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileSize(result, argc, args, "tilemap_get_tile_height", true);
}

void F_TilemapGetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapGetter(result, argc, args, "tilemap_get_width",
                  [](RValue& r, CLayerTilemapElement* map) { SetReal(r, map->m_width); });
}

void F_TilemapGetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapGetter(result, argc, args, "tilemap_get_height",
                  [](RValue& r, CLayerTilemapElement* map) { SetReal(r, map->m_height); });
}

void F_TilemapSetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ResizeBuiltin(result, argc, args, "tilemap_set_width", false);
}

void F_TilemapSetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ResizeBuiltin(result, argc, args, "tilemap_set_height", true);
}

void F_TilemapGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapGetter(result, argc, args, "tilemap_get_x",
                  [](RValue& r, CLayerTilemapElement* map) { SetReal(r, map->m_x); });
}

void F_TilemapGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapGetter(result, argc, args, "tilemap_get_y",
                  [](RValue& r, CLayerTilemapElement* map) { SetReal(r, map->m_y); });
}

void F_TilemapGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 3, "tilemap_get")) return;
    CLayerTilemapElement* map = TilemapArg(args[0]);
    if (map == nullptr) {
        dbg_csol.Output("tilemap_get() - couldn't find specified tilemap\n");
        return;
    }
    if (map->m_pTiles == nullptr) {
        OvError("tilemap_get() - tilemap element corrupted");
        return;
    }
    const int cx = OvGetInt32(args, 1), cy = OvGetInt32(args, 2);
    if (cx < 0 || cx >= map->m_width || cy < 0 || cy >= map->m_height) return;
    SetWordUnsigned(result, map->m_pTiles[(size_t)cx + (size_t)cy * (size_t)map->m_width]);
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    AtPixel(result, argc, args, "tilemap_get_at_pixel", PixelRead::Word);
}

void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    AtPixel(result, argc, args, "tilemap_get_cell_x_at_pixel", PixelRead::Column);
}

void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    AtPixel(result, argc, args, "tilemap_get_cell_y_at_pixel", PixelRead::Row);
}

void F_TilemapClear(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, "tilemap_clear")) return;
    CLayer* layer = nullptr;
    CLayerTilemapElement* map = TilemapArg(args[0], &layer);
    if (map == nullptr || layer == nullptr) return;
    if (map->m_pTiles == nullptr) {
        OvError("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const uint32_t word = (uint32_t)OvGetInt32(args, 1);
    const size_t cells = (size_t)map->m_width * (size_t)map->m_height;
    for (size_t i = 0; i < cells; ++i)
        map->m_pTiles[i] = word;
}

void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, "tilemap_set_global_mask")) return;
    CLayerManager::m_TiledataMask = OvGetUint32(args, 0);
}

void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetWordUnsigned(result, CLayerManager::m_TiledataMask);
}

void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, "tilemap_set_mask")) return;
    CLayerTilemapElement* map = TilemapArg(args[0]);
    if (map == nullptr) {
        dbg_csol.Output("tilemap_set_mask() - couldn't find specified tilemap\n");
        return;
    }
    map->m_mask = OvGetUint32(args, 1);
}

void F_TilemapGetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TilemapGetter(result, argc, args, "tilemap_get_mask",
                  [](RValue& r, CLayerTilemapElement* map) { SetWordUnsigned(r, map->m_mask); });
}

void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, "tilemap_get_frame")) return;
    CLayerTilemapElement* map = TilemapArg(args[0]);
    if (map == nullptr) {
        dbg_csol.Output("tilemap_get_frame() - couldn't find specified tilemap\n");
        return;
    }
    SetReal(result, map->m_frame);
}

void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileWordSet(result, argc, args, 1, "tile_set_empty",
                [](uint32_t word) { return word & ~TILE_INDEX_MASK; });
}

void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The index is not masked: its bits above 18 land in the word too.
    TileWordSet(result, argc, args, 2, "tile_set_index",
                [&](uint32_t word) { return (word & ~TILE_INDEX_MASK) | (uint32_t)OvGetInt32(args, 1); });
}

void F_TileSetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileFlagSet(result, argc, args, "tile_set_flip", TILE_FLIP_BIT);
}

void F_TileSetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileFlagSet(result, argc, args, "tile_set_mirror", TILE_MIRROR_BIT);
}

void F_TileSetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileFlagSet(result, argc, args, "tile_set_rotate", TILE_ROTATE_BIT);
}

void F_TilemapTileGetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileWordGet(result, argc, args, "tilemap_tile_get_empty",
                [](uint32_t word) { return (word & TILE_INDEX_MASK) == 0 ? 1.0 : 0.0; });
}

void F_TilemapTileGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileWordGet(result, argc, args, "tilemap_tile_get_index",
                [](uint32_t word) { return (double)(word & TILE_INDEX_MASK); });
}

void F_TilemapTileGetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileWordGet(result, argc, args, "tilemap_tile_get_flip",
                [](uint32_t word) { return FlagOf(word, TILE_FLIP_BIT); });
}

void F_TilemapTileGetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileWordGet(result, argc, args, "tilemap_tile_get_mirror",
                [](uint32_t word) { return FlagOf(word, TILE_MIRROR_BIT); });
}

void F_TilemapTileGetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileWordGet(result, argc, args, "tilemap_tile_get_rotate",
                [](uint32_t word) { return FlagOf(word, TILE_ROTATE_BIT); });
}
