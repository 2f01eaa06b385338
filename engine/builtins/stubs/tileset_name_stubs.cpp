// "tileset_get_name": stand-in until the resource builtins are built.
#include "engine/builtins/resource_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetUndefined(result);
    StubCall("F_TilesetGetName");
}
