// Resolving a script's texture argument.
#include "engine/render/script_texture.h"

#include <climits>

#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_entries.h"

namespace {

bool TextureExists(int64_t id) {
    return id >= 0 && id <= INT_MAX && GR_Texture_Exists((int)id, false, true, false, true);
}

} // namespace

ScriptTexture ScriptTexture_Resolve(int64_t value) {
    if (value == -1) return {};
    if (TextureExists(value)) return {ScriptTextureKind::kTexture, (int)value};
    if (const OvTPageEntry* entry = TextureEntry_FromScript(value))
        return {ScriptTextureKind::kEntry, entry->tp};
    return {};
}

RTexture* ScriptTexture_Slot(const ScriptTexture& texture) {
    if (texture.kind == ScriptTextureKind::kNone || !TextureExists(texture.id)) return nullptr;
    return GR_Texture_Get(texture.id, false, false, false, true);
}
