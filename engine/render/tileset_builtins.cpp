// The tile-set texture builtins: a tile set's texture reference and the
// texture coordinates of its page entry.
#include "engine/render/tileset_builtins.h"

#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/background.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"

namespace {

// The background the first argument names; raises and answers null when
// there is none.
CBackground* TilesetArg(int argc, RValue* args) {
    CBackground* background = argc >= 1 ? Background_Data(OvGetInt32(args, 0)) : nullptr;
    if (background == nullptr) OvError("Trying to get texture from non-existing background.");
    return background;
}

} // namespace

// A background's image is its texture-page entry from the data file.
OvTPageEntry* CBackground::GetTexture() const {
    return m_pTexture;
}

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
    // [left, top, right, bottom, x offset, y offset, width ratio, height ratio];
    // the neutral array without an entry or a loaded page.
    double uv[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const OvTPageEntry* e = background->GetTexture();
    const RTexture* page = e != nullptr ? GR_Texture_Get_NoLoad(e->tp) : nullptr;
    if (page != nullptr && page->texture != nullptr) {
        uv[0] = e->x * page->texelW;
        uv[1] = e->y * page->texelH;
        uv[2] = (e->x + e->cropw) * page->texelW;
        uv[3] = (e->y + e->croph) * page->texelH;
        uv[4] = e->xoff;
        uv[5] = e->yoff;
        uv[6] = e->ow != 0 ? (double)e->w / e->ow : 1.0;
        uv[7] = e->oh != 0 ? (double)e->h / e->oh : 1.0;
    }
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetLength(array, 8);
    for (int i = 0; i < 8; ++i)
        InitReal(*Array_GetEntry(array, i), uv[i]);
    SetArray(result, array);
}
