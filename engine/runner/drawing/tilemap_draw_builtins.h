// The tile-map drawing builtins ("draw_tilemap", "draw_tile"), registered in
// the layer family's table. Main thread only.
#pragma once

class CInstance;
struct RValue;

void F_DrawTilemap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
