// Tile-map drawing builtins: stand-ins until room drawing is built.
#include "engine/runner/drawing/tilemap_draw_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

void F_DrawTilemap(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetUndefined(result);
    StubCall("F_DrawTilemap");
}

void F_DrawTile(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetUndefined(result);
    StubCall("F_DrawTile");
}
