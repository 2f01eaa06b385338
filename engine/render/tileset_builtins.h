// The tile-set texture builtins ("tileset_get_texture", "tileset_get_uvs"),
// registered in the layer family's table. Main thread only.
#pragma once

class CInstance;
struct RValue;

void F_TilesetGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetBaseUV(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
