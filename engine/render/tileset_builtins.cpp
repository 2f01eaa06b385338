// The tile-set texture builtins: a tile set's texture reference and the
// texture coordinates of its page entry.
#include "engine/render/tileset_builtins.h"

#include "engine/render/background.h"
#include "engine/render/texture_query_builtins.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"

namespace {

// The background the first argument names; raises and answers null when
// there is none.
CBackground* TilesetArg(int argc, RValue* args) {
    CBackground* background = argc >= 1 ? Background_Data(OvGetInt32(args, 0)) : nullptr;
    if (background == nullptr) OvError("Trying to get texture from non-existing background.");
    return background;
}

} // namespace

void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    CBackground* background = TilesetArg(argc, args);
    if (background == nullptr) return;
    // Data-file backgrounds own no texture: without an entry there is none (-1).
    if (OvTPageEntry* entry = background->GetTexture()) {
        SetUndefined(result);
        InitPtr(result, entry);
    }
}

void F_TilesetGetBaseUV(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    CBackground* background = TilesetArg(argc, args);
    if (background == nullptr) return;
    SetUVArray(result, background->GetTexture());
}
