// Tile-set texture builtins: stand-ins until the tile-set fields exist.
#include "engine/render/tileset_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetUndefined(result);
    StubCall("F_TilesetGetTexture");
}

void F_TilesetGetBaseUV(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetUndefined(result);
    StubCall("F_TilesetGetBaseUV");
}
