// Tile maps, tile map cells and cell words: stand-ins until built.
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

#define LAYER_BUILTIN_STUB(fn)                                                                               \
    void fn(RValue& result, CInstance*, CInstance*, int, RValue*) {                                          \
        SetUndefined(result);                                                                                \
        StubCall(#fn);                                                                                       \
    }

LAYER_BUILTIN_STUB(F_LayerTilemapGetID)
LAYER_BUILTIN_STUB(F_LayerTilemapExists)
LAYER_BUILTIN_STUB(F_LayerTilemapCreate)
LAYER_BUILTIN_STUB(F_LayerTilemapDestroy)
LAYER_BUILTIN_STUB(F_TilemapTileset)
LAYER_BUILTIN_STUB(F_TilemapX)
LAYER_BUILTIN_STUB(F_TilemapY)
LAYER_BUILTIN_STUB(F_TilemapSet)
LAYER_BUILTIN_STUB(F_TilemapSetAtPixel)
LAYER_BUILTIN_STUB(F_TilemapGetTileset)
LAYER_BUILTIN_STUB(F_TilemapGetTileWidth)
LAYER_BUILTIN_STUB(F_TilemapGetTileHeight)
LAYER_BUILTIN_STUB(F_TilemapGetWidth)
LAYER_BUILTIN_STUB(F_TilemapGetHeight)
LAYER_BUILTIN_STUB(F_TilemapSetWidth)
LAYER_BUILTIN_STUB(F_TilemapSetHeight)
LAYER_BUILTIN_STUB(F_TilemapGetX)
LAYER_BUILTIN_STUB(F_TilemapGetY)
LAYER_BUILTIN_STUB(F_TilemapGet)
LAYER_BUILTIN_STUB(F_TilemapGetAtPixel)
LAYER_BUILTIN_STUB(F_TilemapGetCellXAtPixel)
LAYER_BUILTIN_STUB(F_TilemapGetCellYAtPixel)
LAYER_BUILTIN_STUB(F_TilemapClear)
LAYER_BUILTIN_STUB(F_TilemapSetGlobalMask)
LAYER_BUILTIN_STUB(F_TilemapGetGlobalMask)
LAYER_BUILTIN_STUB(F_TilemapSetMask)
LAYER_BUILTIN_STUB(F_TilemapGetMask)
LAYER_BUILTIN_STUB(F_TilemapGetFrame)
LAYER_BUILTIN_STUB(F_TileSetEmpty)
LAYER_BUILTIN_STUB(F_TileSetIndex)
LAYER_BUILTIN_STUB(F_TileSetFlip)
LAYER_BUILTIN_STUB(F_TileSetMirror)
LAYER_BUILTIN_STUB(F_TileSetRotate)
LAYER_BUILTIN_STUB(F_TilemapTileGetEmpty)
LAYER_BUILTIN_STUB(F_TilemapTileGetIndex)
LAYER_BUILTIN_STUB(F_TilemapTileGetFlip)
LAYER_BUILTIN_STUB(F_TilemapTileGetMirror)
LAYER_BUILTIN_STUB(F_TilemapTileGetRotate)
