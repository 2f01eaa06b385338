// Resource builtins registered in other families' tables: "tileset_get_name"
// (the layer family). Main thread only.
#pragma once

class CInstance;
struct RValue;

void F_TilesetGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
